// A new project made from a data file beside a project file of the same name: macro.xlsx beside
// the macro.kvx the user made earlier from macro.csv. The name is the user's to give away (the
// old file stays as it is until the user says yes), and the new project starts as a new project
// does, not from another file's axes, equations and panels. Every road a new project is started
// by, as the user meets it: the command line, another process's command, File > New Project and
// a drop on the window.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "app/RemoteCommands.h"
#include "platform/rtl/IniFile.h"
#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/RemoteClient.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using kvtest::FileBytes;
using kvtest::ProgramRun;

const QByteArray MacroCsv = "elapsed,millivolts,amps\r\n0,1,5\r\n1,2,6\r\n2,4,7\r\n";

// The project the user made from macro.csv and worked on: titles of its own, a user equation
// on the second panel, the current on the first. Its data-file lists name the file it is for.
QByteArray MacroProject(const QString& dataFile = QStringLiteral("macro.csv"))
{
    const QByteArray list =
        dataFile.isEmpty() ? QByteArray("Count=0\r\n") : "Count=1\r\n0=" + dataFile.toUtf8() + "\r\n";
    return "[Kurvex]\r\nVersion=4.2.0.0\r\n\r\n"
           "[History]\r\n" +
           list +
           "\r\n"
           "[LastOpen]\r\nbool=1\r\n" +
           list +
           "\r\n"
           "[Axis Setting]\r\nRowX=5\r\nRowY1=7\r\nRowY2=0\r\nUserEqu0=%2*1000\r\n\r\n"
           "[Axis]\r\nCount=8\r\n"
           "0=A,Y2,\"Power (mW)\",1,0,15,0,0,0,0,0,0,0,0\r\n"
           "5=1,X,\"Elapsed (s)\",1,0,15,0,0,0,0,0,0,0,0\r\n"
           "6=2,,\"Voltage (mV)\",1,0,15,0,0,0,0,0,1,0,0\r\n"
           "7=3,Y1,\"Current (A)\",1,0,15,0,0,0,0,0,2,0,0\r\n";
}

// The book the new project is made from: three columns, as many as macro.csv has, under names
// of their own.
QString WriteMacroBook(const QString& folder)
{
    QByteArray rows = "<row><c t=\"inlineStr\"><is><t>hour</t></is></c>"
                      "<c t=\"inlineStr\"><is><t>load</t></is></c>"
                      "<c t=\"inlineStr\"><is><t>spare</t></is></c></row>";
    for (int hour = 1; hour <= 4; ++hour)
        rows += "<row><c><v>" + QByteArray::number(hour) + "</v></c><c><v>" + QByteArray::number(hour * 3) +
                "</v></c><c><v>1</v></c></row>";
    const QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData>" +
                             rows + "</sheetData></worksheet>";
    QFile out(folder + QStringLiteral("/macro.xlsx"));
    const QByteArray book = xlsxtest::MakeBook({{QStringLiteral("Data"), sheet}}).Zip();
    if (!out.open(QIODevice::WriteOnly) || out.write(book) != book.size())
        return QString();
    return out.fileName();
}

QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A folder of the test's own holding macro.csv, the project made from it (unless `project` is
// empty) and macro.xlsx; the path of the book.
QString MacroFolder(const QString& folder, const QByteArray& project = MacroProject())
{
    if (!QDir().mkpath(folder) || WriteFile(folder + QStringLiteral("/macro.csv"), MacroCsv).isEmpty())
        return QString();
    if (!project.isEmpty() && WriteFile(folder + QStringLiteral("/macro.kvx"), project).isEmpty())
        return QString();
    return WriteMacroBook(folder);
}

QString Question(const QString& folder)
{
    return folder +
           QStringLiteral("/macro.kvx already exists.\nDo you want to replace it with the new project?\n"
                          "With No, the new project is named macro(2).kvx.");
}

// ---------------------------------------------------------------------------------------------
// The program in a process of its own, started by the test as a user starts it. Nobody sees its
// screen, so the question stays unanswered, and unanswered it keeps the old project.

enum class TRoad
{
    CommandLine,
    Ansi,
    Wide
};

// The program started on the book in `folder` by `road`: once its error output shows the format
// dialog nobody was there to answer, the project is saved with command 2, which ends the
// program. The program's error output, or why the run failed.
struct TRoadRun
{
    QString Failure;
    QString Said;
};

TRoadRun NewProjectSavedByRoad(TRoad road, const QString& folder)
{
    const QString book = folder + QStringLiteral("/macro.xlsx");
    kvtest::TRunningKurvex program;
    if (!program.Start(road == TRoad::CommandLine ? QStringList{book} : QStringList{}, "offscreen") ||
        !program.WaitForSocket())
        return {program.Failure(), QString()};
    if (road == TRoad::Ansi && kvtest::SendRemoteCommand(program.Socket(), 1, book.toUtf8()) != 1)
        return {QStringLiteral("command 1 failed"), program.Stderr()};
    if (road == TRoad::Wide && kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(book)) != 1)
        return {QStringLiteral("command 1001 failed"), program.Stderr()};
    // The command waits for the new project to be read.
    if (!program.WaitForStderr(QStringLiteral("Microsoft Excel Book")))
        return {program.Failure(), program.Stderr()};
    if (kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()) != 1)
        return {QStringLiteral("command 2 failed"), program.Stderr()};
    int status = -1;
    if (!program.WaitForEnd(kvtest::CeilingMs, status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {QStringLiteral("the program did not end well"), program.Stderr()};
    return {QString(), program.Stderr()};
}

TEST(NewProjectName, EveryRoadKeepsAnotherProjectOfTheNameAndStartsFresh)
{
    kvtest::TempDir dir;
    const struct
    {
        const char* Name;
        TRoad Road;
    } roads[] = {
        {"a data file named on the command line", TRoad::CommandLine},
        {"command 1", TRoad::Ansi},
        {"command 1001", TRoad::Wide},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        // What the same road saves where nothing has the name yet: what a new project has.
        const QString freshFolder = dir.File(QStringLiteral("fresh, ") + QString::fromLatin1(road.Name));
        ASSERT_FALSE(MacroFolder(freshFolder, QByteArray()).isEmpty());
        const TRoadRun made = NewProjectSavedByRoad(road.Road, freshFolder);
        ASSERT_TRUE(made.Failure.isEmpty()) << (made.Failure + u'\n' + made.Said).toStdString();
        const QByteArray fresh = FileBytes(freshFolder + QStringLiteral("/macro.kvx"));
        // Nothing of the old project: no title, equation or panel of its own.
        for (const char* old : {"Elapsed (s)", "Current (A)", "%2*1000"}) {
            ASSERT_FALSE(fresh.contains(old)) << old;
        }

        const QString folder = dir.File(QString::fromLatin1(road.Name));
        ASSERT_FALSE(MacroFolder(folder).isEmpty());
        const TRoadRun saved = NewProjectSavedByRoad(road.Road, folder);
        ASSERT_TRUE(saved.Failure.isEmpty()) << (saved.Failure + u'\n' + saved.Said).toStdString();
        // Asked, where nobody could answer.
        EXPECT_TRUE(saved.Said.contains(Question(folder))) << saved.Said.toStdString();
        EXPECT_EQ(FileBytes(folder + QStringLiteral("/macro.kvx")), MacroProject());
        EXPECT_EQ(FileBytes(folder + QStringLiteral("/macro(2).kvx")), fresh);
    }
}

// ---------------------------------------------------------------------------------------------
// The program's windows as its entry runs them, the user's answers given through the seam.

class NewProjectInWindow : public ProgramRun
{
protected:
    // The project a new project from macro.xlsx saves where nothing has the name macro.kvx yet,
    // made the same way as the cases: File > New Project, then Project Save.
    QByteArray Fresh()
    {
        QByteArray saved;
        const QString book = MacroFolder(Dir.File(QStringLiteral("fresh")), QByteArray());
        Run(
            [&](TFormMain& main) {
                DialogSeam::Reset();
                FileChooserSeam::PushAnswer({book});
                DialogSeam::PushAnswer(mrOk); // the format as detected
                main.Actions.ActionNewKVX->trigger();
                main.Actions.ActionSaveKVX->trigger();
                saved = FileBytes(Dir.File(QStringLiteral("fresh/macro.kvx")));
            },
            false);
        return saved;
    }
};

// File > New Project and a drop on the window, each answered No and Yes; the Yes of the menu
// is given in the box itself, as the user gives it.
TEST_F(NewProjectInWindow, TheNameOfAnotherProjectIsTakenOnlyWithTheUsersYes)
{
    const QByteArray fresh = Fresh();
    ASSERT_FALSE(fresh.isEmpty());
    const struct
    {
        const char* Name;
        bool Drop;
        int Answer;
        bool InTheBox;
    } cases[] = {
        {"menu, No", false, mrNo, false},
        {"menu, Yes", false, mrYes, true},
        {"drop, No", true, mrNo, false},
        {"drop, Yes", true, mrYes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = Dir.File(QString::fromLatin1(c.Name));
        const QString book = MacroFolder(folder);
        ASSERT_FALSE(book.isEmpty());
        QString boxText;
        QString boxDefault;
        Run(
            [&](TFormMain& main) {
                DialogSeam::Reset();
                DialogSeam::PushAnswer(mrOk); // the format as detected
                if (c.InTheBox) {
                    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
                    kvtest::WhenBoxShown([&](QMessageBox* box) {
                        boxText = box->text();
                        if (box->defaultButton() != nullptr)
                            boxDefault = box->defaultButton()->text();
                        for (QAbstractButton* button : box->buttons())
                            if (box->buttonRole(button) == QMessageBox::YesRole)
                                button->click();
                    });
                } else {
                    DialogSeam::PushAnswer(c.Answer);
                }
                if (c.Drop) {
                    main.Remote.JvDragDrop1Drop({book});
                } else {
                    FileChooserSeam::PushAnswer({book});
                    main.Actions.ActionNewKVX->trigger();
                }
                const QString name =
                    c.Answer == mrYes ? QStringLiteral("macro.kvx") : QStringLiteral("macro(2).kvx");
                EXPECT_EQ(main.windowTitle(), QStringLiteral("Kurvex - ") + name);
                EXPECT_TRUE(DialogSeam::ShownTexts().contains(Question(folder)))
                    << DialogSeam::ShownTexts().join(u'|').toStdString();
                // Nothing is written before the user saves.
                EXPECT_EQ(FileBytes(folder + QStringLiteral("/macro.kvx")), MacroProject());
                ASSERT_TRUE(main.Actions.ActionSaveKVX->isEnabled());
                main.Actions.ActionSaveKVX->trigger();
                EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled());
            },
            false);
        if (c.InTheBox) {
            EXPECT_EQ(boxText, Question(folder));
            // Enter keeps the old file.
            EXPECT_EQ(boxDefault, QStringLiteral("&No"));
        }
        if (c.Answer == mrYes) {
            EXPECT_EQ(FileBytes(folder + QStringLiteral("/macro.kvx")), fresh);
            EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/macro(2).kvx")));
        } else {
            EXPECT_EQ(FileBytes(folder + QStringLiteral("/macro.kvx")), MacroProject());
            EXPECT_EQ(FileBytes(folder + QStringLiteral("/macro(2).kvx")), fresh);
        }
    }
}

// Another user's project of the name, beside the data, is one the save would refuse to replace:
// the user is not asked whether to replace it, the new project takes the first free name, and
// their file keeps its bytes and owner.
TEST_F(NewProjectInWindow, AnotherUsersProjectOfTheNameIsNotOfferedForReplacing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give a file to another user";
    const QString folder = Dir.File(QStringLiteral("shared"));
    const QString book = MacroFolder(folder);
    ASSERT_FALSE(book.isEmpty());
    const QString theirs = folder + QStringLiteral("/macro.kvx");
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
    Run(
        [&](TFormMain& main) {
            DialogSeam::Reset();
            FileChooserSeam::PushAnswer({book});
            // The format as detected, then a yes to whatever is asked.
            DialogSeam::PushAnswers({mrOk, mrYes});
            main.Actions.ActionNewKVX->trigger();
            EXPECT_EQ(main.windowTitle(), QStringLiteral("Kurvex - macro(2).kvx"));
            EXPECT_TRUE(DialogSeam::ShownTexts().filter(QStringLiteral("already exists")).isEmpty())
                << DialogSeam::ShownTexts().join(u'|').toStdString();
            main.Actions.ActionSaveKVX->trigger();
            EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled());
        },
        false);
    EXPECT_EQ(FileBytes(theirs), MacroProject());
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kvtest::kOtherUser);
    EXPECT_TRUE(FileBytes(folder + QStringLiteral("/macro(2).kvx")).startsWith("[Kurvex]"));
}

// The data's own project beside it (one that lists this very file, or a graph kept for data of
// its name that lists none) still gives the new project its graph, under either name; one made
// from another file gives nothing. The user's No keeps the file as it was.
TEST_F(NewProjectInWindow, OnlyTheDatasOwnProjectLendsItsGraph)
{
    const struct
    {
        const char* Name;
        const char* Lists;
        bool Lends;
    } cases[] = {
        {"made from the book", "macro.xlsx", true},
        {"made from the book, named from elsewhere", "../made from the book, named from elsewhere/macro.xlsx",
         true},
        {"a graph for any data", "", true},
        {"made from the text file", "macro.csv", false},
        {"made from a book elsewhere", "../elsewhere/macro.xlsx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = Dir.File(QString::fromLatin1(c.Name));
        const QByteArray project = MacroProject(QString::fromUtf8(c.Lists));
        const QString book = MacroFolder(folder, project);
        ASSERT_FALSE(book.isEmpty());
        Run(
            [&](TFormMain& main) {
                DialogSeam::Reset();
                FileChooserSeam::PushAnswer({book});
                DialogSeam::PushAnswers({mrOk, mrNo});
                main.Actions.ActionNewKVX->trigger();
                ASSERT_EQ(main.windowTitle(), QStringLiteral("Kurvex - macro(2).kvx"));
                main.Actions.ActionSaveKVX->trigger();
            },
            false);
        EXPECT_EQ(FileBytes(folder + QStringLiteral("/macro.kvx")), project);
        const TMemIniFile saved(folder + QStringLiteral("/macro(2).kvx"));
        const QString equation =
            saved.ReadString(QStringLiteral("Axis Setting"), QStringLiteral("UserEqu0"), QString());
        const QString xTitle = saved.ReadString(QStringLiteral("Axis"), QStringLiteral("5"), QString());
        if (c.Lends) {
            EXPECT_EQ(equation, QStringLiteral("%2*1000"));
            EXPECT_TRUE(xTitle.contains(QStringLiteral("Elapsed (s)"))) << xTitle.toStdString();
        } else {
            EXPECT_EQ(equation, QString());
            EXPECT_TRUE(xTitle.contains(QStringLiteral("hour"))) << xTitle.toStdString();
        }
        // The saved project lists the book it was made from.
        EXPECT_EQ(saved.ReadString(QStringLiteral("LastOpen"), QStringLiteral("0"), QString()),
                  QStringLiteral("macro.xlsx"));
    }
}

// A data file whose format cannot be set up makes no new project, and the project open before
// keeps its own name: Edit Project Properties confirmed as it stands and the next save go to
// that project's file, not to the data's name, where another project lies.
TEST_F(NewProjectInWindow, AFailedNewProjectLeavesTheOpenProjectItsName)
{
    const QString folder = Dir.File(QStringLiteral("records"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Binary records of one value each: too few values for a graph.
    const QString records = WriteFile(folder + QStringLiteral("/macro.bin"), QByteArray(64, '\x01'));
    const QString other = WriteFile(folder + QStringLiteral("/macro.kvx"), MacroProject());
    ASSERT_FALSE(records.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    const QByteArray sampleBefore = FileBytes(Dir.File(ProjectName));
    Run([&](TFormMain& main) {
        DialogSeam::Reset();
        FileChooserSeam::PushAnswer({records});
        DialogSeam::PushAnswer(mrOk); // the format dialog, its one value left as it is
        DialogSeam::PushAnswer(mrOk); // the word that nothing was opened
        main.Actions.ActionNewKVX->trigger();
        ASSERT_EQ(main.windowTitle(), QStringLiteral("Kurvex - sample.kvx"));
        EXPECT_TRUE(DialogSeam::ShownTexts().join(u'|').contains(
            QStringLiteral("macro.bin was not opened: its records, as laid out, hold fewer than two values")))
            << DialogSeam::ShownTexts().join(u'|').toStdString();
        DialogSeam::PushAnswer(mrOk);
        main.Actions.ActionEditKVX->trigger();
        EXPECT_EQ(main.windowTitle(), QStringLiteral("Kurvex - sample.kvx"));
        // A change of the sample's, saved.
        main.Actions.ActionLastDatafilesOpen->toggle();
        ASSERT_TRUE(main.Actions.ActionSaveKVX->isEnabled());
        main.Actions.ActionSaveKVX->trigger();
    });
    EXPECT_EQ(FileBytes(other), MacroProject());
    EXPECT_NE(FileBytes(Dir.File(ProjectName)), sampleBefore);
}

} // namespace
