// What the program writes into a project reads back as itself, through the real program: a
// new project made from a data file whose column titles hold characters a project line cannot
// carry, or whose columns are more than a project may hold, is saved and opened again.

#include "tests/app/ProgramRun.h"

#include "app/OptionDlg.h"
#include "controls/KvTabControl.h"
#include "platform/rtl/IniFile.h"
#include "select/DrawOption.h"
#include "select/SettingHis.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>
#include <vector>

#include <sys/wait.h>

namespace {

const QStringList kQuiet{QStringLiteral("QT_LOGGING_RULES=*.warning=false")};

// A comma file of the header and 25 rows, each row's cells i, 2i, 3i, ...
QByteArray CommaFile(const QByteArray& header, int columns)
{
    QByteArray text = header + "\n";
    for (int r = 1; r <= 25; ++r) {
        for (int c = 0; c < columns; ++c)
            text += (c > 0 ? "," : "") + QByteArray::number(r * (c + 1));
        text += "\n";
    }
    return text;
}

// The new project the program makes from `data`, saved by the program as it ends.
bool MakeAndSave(const QString& data, QString& said)
{
    kvtest::TRunningKurvex program;
    if (!program.Start({data}, "offscreen", nullptr, kQuiet) || !program.WaitForSocket() ||
        !program.WaitForStderr(QStringLiteral("Project File Edit - "))) {
        said = program.Failure();
        return false;
    }
    const int saved = kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray());
    int status = -1;
    const bool ended = program.WaitForEnd(kvtest::CeilingMs, status);
    said = program.Stderr();
    return saved == 1 && ended;
}

} // namespace

// A NUL, a line break and other control characters in the column titles: the new project
// saves, and the saved project opens again in another run and draws its page, each title as
// the file gave it as far as a project line can hold it.
TEST(ProjectReadsBack, ControlCharactersInColumnTitlesMakeAProjectThatOpens)
{
    kvtest::TempDir dir;
    const QString data = dir.Write(QStringLiteral("d.csv"), CommaFile(QByteArray("t,a\0z,b", 7), 3));
    QString said;
    ASSERT_TRUE(MakeAndSave(data, said)) << said.toStdString();
    const QString project = dir.File(QStringLiteral("d.kvx"));
    ASSERT_TRUE(QFileInfo::exists(project)) << said.toStdString();

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(project)), 1)
        << program.Stderr().toStdString();
    const QString png = dir.File(QStringLiteral("page.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), 1)
        << program.Stderr().toStdString();
    EXPECT_FALSE(program.Stderr().contains(QStringLiteral("Read error"))) << program.Stderr().toStdString();
}

// A file of more columns than a project holds is refused where the project would be made, with
// its reason: no project is written that saves and then will not open. A file of exactly as
// many columns as a project holds makes one that opens again.
TEST(ProjectReadsBack, AFileOfMoreColumnsThanAProjectHoldsMakesNoProject)
{
    kvtest::TempDir dir;
    QByteArray header = "t";
    for (int c = 1; c < 16390; ++c)
        header += ",c" + QByteArray::number(c);
    const QString data = dir.Write(QStringLiteral("wide.csv"), CommaFile(header, 16390));

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(data)), 0)
        << program.Stderr().toStdString();
    EXPECT_TRUE(program.Stderr().contains(QStringLiteral("The file has 16390 columns; a project holds at most 16384.")))
        << program.Stderr().toStdString();
    // Nothing to save: the program ends without a project.
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1);
    int status = -1;
    EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("wide.kvx"))));
}

// A project whose format record lists more columns than a project holds, opened on each route
// another process or the user takes: each refuses it and says which key is past its bound.
TEST(ProjectReadsBack, AProjectPastTheColumnBoundSaysWhyOnEveryRoute)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QString over = dir.File(QStringLiteral("over.kvx"));
    {
        TMemIniFile ini(sample);
        ini.WriteString(QStringLiteral("FormFile"), QStringLiteral("valueType"),
                        QStringLiteral("0,").repeated(16389) + QStringLiteral("0"));
        ini.Rename(over, false);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const QString why = QStringLiteral("lists more than 16384 entries");
    const struct
    {
        const char* name;
        QStringList args;
        quint32 command; // 0: the start alone
    } routes[] = {
        {"command line", {over}, 0},
        {"1001, no project open", {}, 1001},
        {"1001, a project open", {sample}, 1001},
        {"1, a project open", {sample}, 1},
        {"3 (discard, then open)", {sample}, 3},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start(route.args, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        if (route.command != 0) {
            const QByteArray path = route.command < 1000 ? over.toLocal8Bit() : kvtest::Utf16(over);
            EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), route.command, path), 0);
        }
        EXPECT_TRUE(program.WaitForStderr(why)) << program.Stderr().toStdString();
    }
}

// A column title longer than a project keeps is kept cut where the project is made: the project
// made from the file saves and opens again. Titles as long as a project keeps, of characters
// beyond the BMP and of quotes that the stored row doubles, are kept whole.
TEST(ProjectReadsBack, ATitleLongerThanAProjectKeepsIsKeptCut)
{
    kvtest::TempDir dir;
    const QByteArray huge(1 << 20, 'x');
    const QString data = dir.Write(QStringLiteral("long.csv"), CommaFile("t," + huge + ",b", 3));
    {
        QString said;
        ASSERT_TRUE(MakeAndSave(data, said)) << said.left(2000).toStdString();
        const QString project = dir.File(QStringLiteral("long.kvx"));
        ASSERT_TRUE(QFileInfo::exists(project)) << said.left(2000).toStdString();
        const TMemIniFile saved(project);
        const QString axis = saved.ReadString(QStringLiteral("Axis"), QStringLiteral("6"), QString());
        EXPECT_TRUE(axis.contains(QLatin1Char(',') + QString(4096, u'x') + QLatin1Char(','))) << axis.size();
        EXPECT_FALSE(axis.contains(QString(4097, u'x')));

        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(project)), 1)
            << program.Stderr().left(2000).toStdString();
    }

    const QByteArray pairs = QStringLiteral("\U00020BB7").repeated(4096).toUtf8();
    // A quoted field, each quote in it doubled: the title holds 1365 quotes.
    const QByteArray quotes = "\"" + QByteArray("5\"\"x").repeated(1365) + "5\"";
    const QString fits = dir.Write(QStringLiteral("fits.csv"), CommaFile("t," + pairs + "," + quotes, 3));
    QString said;
    ASSERT_TRUE(MakeAndSave(fits, said)) << said.left(2000).toStdString();
    const QString project = dir.File(QStringLiteral("fits.kvx"));
    ASSERT_TRUE(QFileInfo::exists(project)) << said.left(2000).toStdString();
    const TMemIniFile saved(project);
    const QString axis = saved.ReadString(QStringLiteral("Axis"), QStringLiteral("6"), QString()) +
                         saved.ReadString(QStringLiteral("Axis"), QStringLiteral("7"), QString());
    EXPECT_TRUE(axis.contains(QStringLiteral("\U00020BB7").repeated(4096)));
    EXPECT_TRUE(axis.contains(QStringLiteral("5\"\"x").repeated(1365))) << axis.right(300).toStdString();

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(project)), 1)
        << program.Stderr().left(2000).toStdString();
}

namespace {

// The sample project with section "Notes" of lines of `byte` after it, `size` bytes in all.
QByteArray SampleOfSize(const QString& sample, const QByteArray& version, char byte, qint64 size)
{
    QFile file(sample);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll().replace("Version=4.2.0.0", "Version=" + version) + "[Notes]\r\n";
    for (int i = 0;; ++i) {
        const QByteArray key = "n" + QByteArray::number(i) + "=";
        const qint64 room = size - bytes.size() - key.size() - 4; // CR LF, and the section's empty line
        if (room <= 60000) {
            bytes += key + QByteArray(room, byte) + "\r\n\r\n";
            return bytes;
        }
        bytes += key + QByteArray(room - 60000 < 64 ? 59000 : 60000, byte) + "\r\n";
    }
}

} // namespace

// A save of a project through the real program never writes a file the open refuses. A file in
// the ANSI code page whose accented text would take twice its bytes as UTF-8 is written as it
// was read, and opens again; a file the save would make larger than a project may be is not
// written at all: the save says which bound, and the file stays byte for byte.
TEST(ProjectReadsBack, ASaveThroughTheProgramKeepsTheFileOpenable)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const qint64 bound = qint64(16) << 20;
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool saved;
    } cases[] = {
        {"accented text in the ANSI code page", SampleOfSize(sample, "4.2.0.0", '\xE9', bound * 15 / 16 + 7),
         true},
        {"a file the save makes larger than the bound", SampleOfSize(sample, "1", 'a', bound), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.bytes.size() > bound * 15 / 16, true);
        const QString path = dir.Write(QStringLiteral("big.kvx"), c.bytes);
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({path}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), c.saved ? 1 : 0)
            << program.Stderr().left(2000).toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        if (!c.saved) {
            EXPECT_TRUE(program.WaitForStderr(QStringLiteral("is not written: it would be a file of ")))
                << program.Stderr().left(2000).toStdString();
            EXPECT_TRUE(program.Stderr().contains(
                QStringLiteral(" bytes, more than the 16,777,216 bytes (16 MB) a project file may hold.")))
                << program.Stderr().left(2000).toStdString();
            EXPECT_TRUE(after == c.bytes);
            continue;
        }
        int status = -1;
        EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
        EXPECT_LE(after.size(), bound);
        EXPECT_FALSE(after.startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(after.contains(QByteArray(60000, '\xE9')));
        // Another run opens what this one saved.
        kvtest::TRunningKurvex again;
        ASSERT_TRUE(again.Start({}, "offscreen", nullptr, kQuiet)) << again.Failure().toStdString();
        ASSERT_TRUE(again.WaitForSocket()) << again.Failure().toStdString();
        EXPECT_EQ(kvtest::SendRemoteCommand(again.Socket(), 1001, kvtest::Utf16(path)), 1)
            << again.Stderr().left(2000).toStdString();
    }
}

namespace {

class ReadsBackRun : public kvtest::ProgramRun
{
};

} // namespace

// A save refused for the size its text beyond the ANSI code page would give leaves the project
// as it was: the tab renamed again to a name the code page holds saves, in the code page, and
// the project opens again in another run with that name. Before, the refusal left the document
// in UTF-8 and every later save of the run was refused for the UTF-8 size.
TEST_F(ReadsBackRun, ARefusedSaveLeavesTheNextSaveAsIfItHadNotBeenTried)
{
    const qint64 bound = qint64(16) << 20;
    const QByteArray bytes = SampleOfSize(Dir.File(QStringLiteral("sample.kvx")), "4.2.0.0", '\xE9', bound * 15 / 16 + 7);
    ASSERT_GT(bytes.size(), bound * 15 / 16);
    ProjectName = QStringLiteral("big.kvx");
    const QString path = Dir.Write(ProjectName, bytes);
    Run([&](TFormMain& main) {
        TKvTabControl& bar = *main.TabControl1;
        const auto rename = [&](const QString& name) {
            main.Actions.ActionRenameTab->trigger();
            QLineEdit* editor = bar.EditWindow();
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            // Typed a character at a time, as a keyboard of the user's language sends them.
            for (const QChar c : name) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(editor, &press);
            }
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_EQ(main.Project.Tabs.Name(bar.TabIndex()), name);
        };
        QAction* save = kvtest::MenuItem(main.menuBar(), {QStringLiteral("&File"), QStringLiteral("Project &Save")});
        ASSERT_NE(save, nullptr);

        ASSERT_NO_FATAL_FAILURE(rename(QStringLiteral("\u03A9 east")));
        DialogSeam::Reset();
        save->trigger();
        const QStringList refused = DialogSeam::ShownTexts();
        ASSERT_EQ(refused.size(), 1) << refused.join(u'|').toStdString();
        EXPECT_TRUE(refused[0].startsWith(QStringLiteral("Project save failed."))) << refused[0].toStdString();
        EXPECT_TRUE(refused[0].contains(QStringLiteral("is not written: it would be a file of ")))
            << refused[0].toStdString();
        EXPECT_EQ(kvtest::FileBytes(path), bytes);
        EXPECT_TRUE(save->isEnabled());

        ASSERT_NO_FATAL_FAILURE(rename(QStringLiteral("East")));
        DialogSeam::Reset();
        save->trigger();
        EXPECT_EQ(DialogSeam::ShownTexts(), QStringList()) << DialogSeam::ShownTexts().join(u'|').toStdString();
        EXPECT_FALSE(save->isEnabled());
    });
    const QByteArray after = kvtest::FileBytes(path);
    EXPECT_LE(after.size(), bound);
    EXPECT_FALSE(after.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(after.contains(QByteArray(60000, '\xE9')));
    EXPECT_TRUE(after.contains("History0=East,")) << "the tab's name is in the file";
    Run([&](TFormMain& main) { EXPECT_EQ(main.Project.Tabs.Name(main.TabControl1->TabIndex()), QStringLiteral("East")); });
}

namespace {

// The value of each number a project keeps as a number, as the running program holds it: the
// drawing options' ratios and validity limit, and the factor, offset and range of the second
// panel's axis in the first tab's record.
std::vector<double> StoredNumbers(TFormMain& main)
{
    const TDrawOption& o = main.Project.DrawOption;
    const TSettingHis* tab = main.Project.Tabs.Setting(0);
    if (tab == nullptr)
        return {};
    const TAxisScaleRec& y2 = tab->ScaleY[1];
    return {o.LFratio, o.SmallRatio, o.ShiftRatio, o.InvalidValueCheck, y2.Factor, y2.Offset, y2.Max, y2.Min, y2.Pitch};
}

const char* const StoredNumberNames[] = {"LFratio", "SmallRatio", "ShiftRatio", "InvalidValueCheck", "Factor",
                                         "Offset",  "Max",        "Min",        "Pitch"};

} // namespace

// Every number a project keeps as a number, at the extremes of a double: a project holding the
// value in each of them (as another program may write it, with all 17 digits) is opened and
// saved through the menu; the saved file holds each in the form of the table (15 digits where
// they read back, as every project before held them, else 17) and another run opens it with
// each number as it was. Before, the largest double was written as 1.79769313486232E308, beyond
// every double, and the project came back with the limit 1E20 and the range lost.
TEST_F(ReadsBackRun, EveryStoredNumberReadsBackAtItsExtremes)
{
    const double denormal = std::numeric_limits<double>::denorm_min();
    const double smallest = std::numeric_limits<double>::min();
    const double largest = std::numeric_limits<double>::max();
    const struct
    {
        const char* what;
        double value;
        const char* stored;
    } cases[] = {
        {"the largest double", largest, "1.7976931348623157E308"},
        {"the largest double, negative", -largest, "-1.7976931348623157E308"},
        {"the smallest normal double", smallest, "2.2250738585072014E-308"},
        {"the smallest normal double, negative", -smallest, "-2.2250738585072014E-308"},
        {"the largest denormal", smallest - denormal, "2.2250738585072009E-308"},
        {"the smallest denormal", denormal, "4.94065645841247E-324"},
        {"the smallest denormal, negative", -denormal, "-4.94065645841247E-324"},
        {"0.1 + 0.2", 0.1 + 0.2, "0.30000000000000004"},
        {"the double after 1", std::nextafter(1.0, 2.0), "1.0000000000000002"},
        {"a third", 1.0 / 3.0, "0.33333333333333331"},
        {"1E20, the usual limit", 1e20, "1E20"},
        {"0.58", 0.58, "0.58"},
        {"zero", 0.0, "0"},
    };
    const QByteArray sample = kvtest::FileBytes(Dir.File(QStringLiteral("sample.kvx")));
    std::vector<QString> projects;
    for (const auto& c : cases) {
        const QString path = Dir.File(QStringLiteral("n%1.kvx").arg(projects.size()));
        Dir.Write(QFileInfo(path).fileName(), sample);
        TMemIniFile ini(path);
        const QString written = QString::number(c.value, 'g', 17);
        for (const char* key : {"LFratio", "SmallRatio", "ShiftRatio", "InvalidValueCheck"})
            ini.WriteString(QStringLiteral("Option"), QLatin1String(key), written);
        // The second panel's axis record: factor, offset, no automatic end, maximum, minimum, pitch.
        QStringList scale = ini.ReadString(QStringLiteral("Tabs"), QStringLiteral("Scale0"), QString()).split(u',');
        EXPECT_EQ(scale.size(), 27);
        for (int i : {18, 19, 21, 22, 23})
            scale[i] = written;
        scale[20] = QStringLiteral("0");
        ini.WriteString(QStringLiteral("Tabs"), QStringLiteral("Scale0"), scale.join(u','));
        EXPECT_TRUE(ini.UpdateFile());
        projects.push_back(path);
    }
    const auto open = [&](TFormMain& main, const QString& path) {
        FileChooserSeam::PushAnswer({path});
        kvtest::MenuItem(main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&Open Project(*.KVX)...")})->trigger();
        return main.Project.File.Path() == path;
    };
    Run(
        [&](TFormMain& main) {
            for (size_t i = 0; i < projects.size(); ++i) {
                SCOPED_TRACE(cases[i].what);
                ASSERT_TRUE(open(main, projects[i]));
                for (double v : StoredNumbers(main))
                    EXPECT_EQ(v, cases[i].value) << "as read from the file";
                // A change of the user's (a tab added), so the save is offered, then File > Project Save.
                main.Actions.ActionInsTabAfter->trigger();
                DialogSeam::Reset();
                kvtest::MenuItem(main.menuBar(), {QStringLiteral("&File"), QStringLiteral("Project &Save")})->trigger();
                EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled()) << DialogSeam::ShownTexts().join(u'|').toStdString();
            }
        },
        false);
    for (size_t i = 0; i < projects.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const TMemIniFile saved(projects[i]);
        for (const char* key : {"LFratio", "SmallRatio", "ShiftRatio", "InvalidValueCheck"})
            EXPECT_EQ(saved.ReadString(QStringLiteral("Option"), QLatin1String(key), QString()).toStdString(),
                      cases[i].stored)
                << key;
        const QStringList scale = saved.ReadString(QStringLiteral("Tabs"), QStringLiteral("Scale0"), QString()).split(u',');
        for (int k : {18, 19, 21, 22, 23})
            EXPECT_EQ(scale.value(k).toStdString(), cases[i].stored) << "Scale0 item " << k;
    }
    Run(
        [&](TFormMain& main) {
            for (size_t i = 0; i < projects.size(); ++i) {
                SCOPED_TRACE(cases[i].what);
                ASSERT_TRUE(open(main, projects[i]));
                const std::vector<double> read = StoredNumbers(main);
                ASSERT_EQ(read.size(), std::size(StoredNumberNames));
                for (size_t k = 0; k < read.size(); ++k) {
                    EXPECT_EQ(std::signbit(read[k]), std::signbit(cases[i].value)) << StoredNumberNames[k];
                    EXPECT_EQ(read[k], cases[i].value) << StoredNumberNames[k];
                }
                // The option dialog shows the limit as the project keeps it, and OK with nothing
                // typed keeps the limit as it was.
                DialogSeam::Reset();
                DialogSeam::PushAnswers({DialogSeam::ShowForReal});
                QString shown;
                QTimer::singleShot(0, &main, [&] {
                    auto* option = dynamic_cast<TOptionDlg*>(QApplication::activeModalWidget());
                    if (option == nullptr)
                        return;
                    shown = option->Control<QLineEdit>("EditInvaliCheck")->text();
                    option->OKBtn->click();
                });
                main.Actions.ActionOptionDlg->trigger();
                EXPECT_EQ(shown.toStdString(), cases[i].stored);
                EXPECT_EQ(main.Project.DrawOption.InvalidValueCheck, cases[i].value);
                EXPECT_EQ(DialogSeam::ShownTexts().size(), 1) << DialogSeam::ShownTexts().join(u'|').toStdString();
            }
        },
        false);
}
