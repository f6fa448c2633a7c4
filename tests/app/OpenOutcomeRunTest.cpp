// Data files opened as a new project through the program started as `main` starts it, by
// another process (command 1001) and from the command line: each open answers and reports what
// its own read came to, wherever in the file the read failed. A file that cannot be read, or
// that gives no row, makes no project: the sender has 0, the reason is on the error output, no
// page is there to export, and the save as the program ends writes no project file. A file that
// gives rows makes its project, drawn and saved.

#include "data/InPlaceReader.h"
#include "dialogs/FormatFileDlg.h"
#include "select/Select.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace {

using kvtest::ProgramRun;

const QStringList kQuiet{QStringLiteral("QT_LOGGING_RULES=*.warning=false")};

// A comma file whose line 251 is `longLine` characters of "1,", past 250 lines of rows: the
// detection looks at the first 201 lines, the read finds the long one. In `encoding`.
QByteArray LateLongLine(QStringConverter::Encoding encoding, qsizetype longLine)
{
    QString text = QStringLiteral("t,v\n");
    for (int i = 1; i < 250; ++i)
        text += QStringLiteral("%1,%2\n").arg(i).arg(i * 2);
    QStringEncoder encoder(encoding);
    QByteArray bytes = encoder.encode(text);
    bytes += encoder.encode(QStringLiteral("1,").repeated(longLine / 2));
    bytes += encoder.encode(QStringLiteral("\n7,8\n"));
    return bytes;
}

// Records of two little-endian floats, a logger's binary file: none of its first thousand
// bytes is zero, so it reads as text, of no number.
QByteArray FloatRecords()
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < 8192; ++i) {
        const float values[2] = {1.1f + float(i) * 0.013f, 2.7f - float(i) * 0.007f};
        QByteArray record(sizeof values, '\0');
        std::memcpy(record.data(), values, sizeof values);
        if (bytes.size() < 1000 && record.contains('\0'))
            continue;
        bytes += record;
    }
    return bytes;
}

struct TOpenCase
{
    const char* Name;
    QByteArray Bytes;
    int Answer;
    const char* Says; // on the error output; null for a file that opens
};

std::vector<TOpenCase> OpenCases()
{
    const QString rows = QStringLiteral("t,volts\r\n1,2.5\r\n2,3.5\r\n3,4.5\r\n");
    return {
        {"late.csv", LateLongLine(QStringConverter::Utf8, qsizetype(66) << 20), 0,
         "A line of the file is longer than 64 MiB"},
        // The bound counts bytes in every encoding: 66 MiB of UTF-16 are 33 Mi characters.
        {"late16.csv", LateLongLine(QStringConverter::Utf16LE, qsizetype(33) << 20), 0,
         "A line of the file is longer than 64 MiB"},
        {"records.dat", FloatRecords(), 0, "No row of data was read"},
        {"semicolons.csv", "Time; Volts; Amps\r\n0.0; 1.5; 0.2\r\n0.1; 1.6; 0.3\r\n", 0,
         "No row of data was read"},
        // UTF-32 as iconv writes it, without a mark, in either byte order.
        {"utf32le.csv", QStringEncoder(QStringConverter::Utf32LE).encode(rows), 1, nullptr},
        {"utf32be.csv", QStringEncoder(QStringConverter::Utf32BE).encode(rows), 1, nullptr},
    };
}

} // namespace

TEST(OpenOutcome, ANewProjectIsMadeOnlyOfAFileThatGivesRows)
{
    kvtest::TempDir dir;
    for (const TOpenCase& c : OpenCases()) {
        const QString data = dir.Write(QString::fromLatin1(c.Name), c.Bytes);
        const QString project = dir.File(QFileInfo(data).completeBaseName() + QStringLiteral(".kvx"));
        for (const bool commandLine : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (commandLine ? " from the command line" : " sent"));
            QFile::remove(project);
            kvtest::TRunningKurvex program;
            ASSERT_TRUE(program.Start(commandLine ? QStringList{data} : QStringList{}, "offscreen", nullptr, kQuiet))
                << program.Failure().toStdString();
            ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
            if (!commandLine) {
                EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(data)), c.Answer)
                    << program.Stderr().left(2000).toStdString();
            }
            if (c.Says != nullptr) {
                EXPECT_TRUE(program.WaitForStderr(QString::fromLatin1(c.Says)))
                    << program.Stderr().left(2000).toStdString();
            }
            // A page to export only where a project was made.
            const QString png = dir.File(QStringLiteral("page.png"));
            QFile::remove(png);
            EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), c.Answer)
                << program.Stderr().left(2000).toStdString();
            EXPECT_EQ(QFileInfo(png).size() > 0, c.Answer == 1);
            // Saved as it ends: a project only where one was made.
            EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1);
            int status = -1;
            EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
            EXPECT_EQ(QFileInfo::exists(project), c.Answer == 1) << program.Stderr().left(2000).toStdString();
        }
        QFile::remove(data);
    }
}

// The same at the window, with no project open: File > New Project and a file dropped on the
// window make no project of a file that gives no row, nor of one whose read fails past the
// lines the detection looks at (a long line 251, the bound shown small); the box says why, and
// the status bar keeps it.
TEST_F(ProgramRun, NoProjectIsMadeAtTheWindowOfAFileThatGivesNoRow)
{
    constexpr int Longest = 4096;
    SetLongestLine(Longest);
    const auto restore = qScopeGuard([] { SetLongestLine(0); });
    Run(
        [&](TFormMain& main) {
            const struct
            {
                const char* Name;
                QByteArray Bytes;
                const char* Says;
            } cases[] = {
                {"semicolons.csv", "Time; Volts; Amps\r\n0.0; 1.5; 0.2\r\n0.1; 1.6; 0.3\r\n",
                 "No row of data was read"},
                {"late.csv", LateLongLine(QStringConverter::Utf8, 2 * Longest), "A line of the file is longer than"},
            };
            QAction* newProject = kvtest::MenuItem(
                main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&New Project(KVX)...")});
            ASSERT_NE(newProject, nullptr);
            for (const auto& c : cases) {
                const QString data = Dir.Write(QString::fromLatin1(c.Name), c.Bytes);
                for (const bool dropped : {false, true}) {
                    SCOPED_TRACE(std::string(c.Name) + (dropped ? " dropped" : " through the menu"));
                    DialogSeam::Reset();
                    // The format dialog's OK, then the box that says why.
                    DialogSeam::PushAnswers({mrOk, mrOk});
                    main.SetStatusText(QString());
                    if (dropped) {
                        main.Remote.JvDragDrop1Drop({data});
                    } else {
                        FileChooserSeam::PushAnswer({data});
                        newProject->trigger();
                    }
                    EXPECT_FALSE(main.Project.IsOpen());
                    EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled());
                    EXPECT_EQ(main.windowTitle(), QStringLiteral("Kurvex"));
                    const QString shown = DialogSeam::ShownTexts().join(u'|');
                    EXPECT_TRUE(shown.contains(QStringLiteral("Read error!!  ") + QString::fromLatin1(c.Name)) &&
                                shown.contains(QString::fromLatin1(c.Says)))
                        << shown.toStdString();
                    const QString status = main.StatusPanels[0]->text();
                    EXPECT_TRUE(status.contains(QString::fromLatin1(c.Name)) &&
                                status.contains(QString::fromLatin1(c.Says)))
                        << status.toStdString();
                }
            }
        },
        false);
}

// A new project that fails leaves nothing of its file behind: the selection window shows the
// axis rows it showed before (a sample's, or none with no project open), with the axes where they
// were, and the format dialog's preview holds the cells it held, none of the file's. A file that
// gives no row, opened by another process with no project open and from File > New Project over
// the open sample (which it closes); and binary records laid out with one value, which a graph
// cannot take, over the sample, which stays open as it was.
TEST_F(ProgramRun, ANewProjectThatFailsLeavesNoAxisRowsAndNoPreviewCells)
{
    const QString semicolons = Dir.Write(QStringLiteral("semicolons.csv"),
                                         "Time; Volts; Amps\r\n0.0; 1.5; 0.2\r\n0.1; 1.6; 0.3\r\n");
    const QString records = Dir.Write(QStringLiteral("records.bin"), QByteArray(64, '\x01'));
    const struct
    {
        const char* What;
        const QString& Data;
        bool Sent; // else through the menu, over the sample
        bool StaysOpen;
    } cases[] = {
        {"no row, sent with no project open", semicolons, true, false},
        {"no row, File > New Project over the sample", semicolons, false, false},
        {"one value a record, File > New Project over the sample", records, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Run(
            [&](TFormMain& main) {
                TGraphModel& model = main.Project.Model();
                if (!c.Sent) {
                    // The format dialog shown for the sample fills its preview.
                    DialogSeam::PushAnswer(mrCancel);
                    main.Actions.ActionEditKVX->trigger();
                    DialogSeam::Reset();
                }
                const auto previewRows = [&main] {
                    const TStringGridModel& grid = main.FormatFileDlg->StrGrid1->Table();
                    std::vector<QStringList> rows;
                    for (int r = 0; r < grid.RowCount(); ++r)
                        rows.push_back(grid.RowCells(r));
                    return rows;
                };
                const auto fields = [&model] {
                    return std::vector<int>{model.RowX, model.RowY[0], model.RowY[1], model.RowR[0], model.RowZ};
                };
                const std::vector<QStringList> axisBefore = model.AxisRows();
                const std::vector<int> fieldsBefore = fields();
                const std::vector<QStringList> previewBefore = previewRows();
                ASSERT_EQ(axisBefore.size(), c.Sent ? 5u : 10u);
                if (!c.Sent) {
                    ASSERT_GE(fieldsBefore[0], 5);
                }

                // The format dialog takes the file's columns (its preview shows them); the read
                // finds no row, or the records are refused.
                DialogSeam::Reset();
                DialogSeam::PushAnswers({mrOk, mrOk});
                if (c.Sent) {
                    // The command as the window's socket hands it over.
                    EXPECT_FALSE(main.Remote.HandleCopyData(1001, kvtest::Utf16(c.Data)));
                } else {
                    FileChooserSeam::PushAnswer({c.Data});
                    kvtest::MenuItem(main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&New Project(KVX)...")})
                        ->trigger();
                }
                ASSERT_TRUE(std::any_of(DialogSeam::Shown().begin(), DialogSeam::Shown().end(),
                                        [](const TShownDialog& d) {
                                            return d.Caption.startsWith(QStringLiteral("Project File Edit"));
                                        }))
                    << "the format dialog was not shown";
                ASSERT_EQ(main.Project.IsOpen(), c.StaysOpen);
                if (c.StaysOpen) {
                    EXPECT_EQ(main.Project.File.Format.ProjectName, QStringLiteral("sample.kvx"));
                    EXPECT_FALSE(main.Project.Modified());
                }
                EXPECT_EQ(model.AxisRows(), axisBefore);
                EXPECT_EQ(fields(), fieldsBefore);
                EXPECT_EQ(previewRows(), previewBefore);
                // The table shown is the model's.
                EXPECT_EQ(SelectWindow->StrGridAxis->RowCount(), static_cast<int>(axisBefore.size()));
            },
            !c.Sent);
    }
}
