/*
 * Exercises queries about the environment, build date, executables, fonts and help, as well as the
 * search for programs and the start of the one associated with a file type. Outside facts are
 * replaced by hooks: environment lookups, the program path, the clock, the help viewer and the
 * desktop command. Where a program has to be started, a small shell script stands for it and
 * writes its arguments to a file, which the test then compares. The hooks outlast a single call,
 * so the tests and fixtures put them back at their end.
 */
#include "common/unreferenced/ProgramSearch.h"
#include "common/unreferenced/SystemQueries.h"

#include "common/FileQuery.h"
#include "common/Process.h"
#include "common/SysFacts.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/sys/SysEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <map>

namespace {

using TEnvMap = std::map<QString, QString>;

// The lookup holds its own copy of the map, since callers pass temporaries that are gone by the
// time a variable is read.
TScopedEnv EnvOf(const TEnvMap& values)
{
    return TScopedEnv([values](const QString& name) -> std::optional<QString> {
        const auto it = values.find(name);
        // No value means the variable is not set, which differs from one set to an empty text.
        if (it == values.end())
            return std::nullopt;
        return it->second;
    });
}

// A file that cannot be opened reads as empty, so code polling for output treats "not there yet"
// and "nothing written yet" alike.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SystemQueries, EnvironmentFolders)
{
    {
        // Folders come back with exactly one closing slash, whether the variable has one or not.
        // USERNAME is preferred to USER when both are set.
        TScopedEnv env = EnvOf({{u"WINDIR"_qs, u"/win"_qs},
                                {u"SYSTEMROOT"_qs, u"/root/"_qs},
                                {u"COMPUTERNAME"_qs, u"box"_qs},
                                {u"USERNAME"_qs, u"ann"_qs},
                                {u"USER"_qs, u"x"_qs}});
        EXPECT_EQ(GetWinDir(), u"/win/"_qs);
        EXPECT_EQ(GetSystemRootDir(), u"/root/"_qs);
        EXPECT_EQ(GetEnvComputerName(), u"box"_qs);
        EXPECT_EQ(GetEnvUserName(), u"ann"_qs);
    }
    // Without the variables the folders shrink to "/", and the user name falls back to USER.
    TScopedEnv env = EnvOf({{u"USER"_qs, u"bob"_qs}});
    EXPECT_EQ(GetWinDir(), u"/"_qs);
    EXPECT_EQ(GetSystemRootDir(), u"/"_qs);
    EXPECT_EQ(GetEnvUserName(), u"bob"_qs);
    EXPECT_FALSE(GetEnvComputerName().isEmpty()); // the host name
}

TEST(SystemQueries, BuildDateFromCompilerText)
{
    // The texts have the form of __DATE__, with a blank before a one-digit day. Each unreadable
    // part gets its own substitute: month 12, day 1, year 2009.
    const struct
    {
        QString text;
        int year, month, day;
    } cases[] = {
        {u"Jul  5 2020"_qs, 2020, 7, 5},  {u"Dec 12 2026"_qs, 2026, 12, 12}, {u"Jan 31 1999"_qs, 1999, 1, 31},
        {u"Xyz  5 2020"_qs, 2020, 12, 5}, {u"Feb ?? 20x1"_qs, 2009, 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildDateFromText(c.text), EncodeDate(c.year, c.month, c.day)) << c.text.toStdString();
    EXPECT_GT(GetBuildDate(), EncodeDate(2020, 1, 1));
}

TEST(SystemQueries, Exe64BitFromThePortableExecutableHeader)
{
    kvtest::TempDir dir;
    // After 64 filler bytes come the signature and the machine type, low byte first. The explicit
    // length of 6 is required because the literal contains zero bytes, at which it would otherwise
    // be cut.
    QByteArray x64(64, 'M');
    x64 += QByteArray("PE\0\0\x64\x86", 6);
    QByteArray x86(64, 'Z');
    x86 += QByteArray("PE\0\0\x4C\x01", 6);
    EXPECT_TRUE(IsExe64Bit(dir.Write(u"x64.exe"_qs, x64)));
    EXPECT_FALSE(IsExe64Bit(dir.Write(u"x86.exe"_qs, x86)));
    // The letters "PE" alone are not enough; the two zero bytes must follow.
    EXPECT_FALSE(IsExe64Bit(dir.Write(u"text.txt"_qs, "PEople Everywhere, nothing else\n")));
    // A file that ends inside the signature is simply not a 64-bit program, whereas a missing one
    // raises an exception.
    EXPECT_FALSE(IsExe64Bit(dir.Write(u"short.exe"_qs, QByteArray("PE\0", 3))));
    // The signature beyond the bytes the scan looks at is not seen.
    EXPECT_FALSE(
        IsExe64Bit(dir.Write(u"far.exe"_qs, QByteArray(600, 'x') + QByteArray("PE\0\0\x64\x86", 6))));
    EXPECT_THROW(IsExe64Bit(dir.File(u"missing.exe"_qs)), EFileError);
}

TEST(SystemQueries, ModernFontTakesAFaceThatExists)
{
    kvtest::EnsureApp();
    QWidget widget;
    QFont font(u"DejaVu Sans"_qs);
    font.setPointSize(9);
    widget.setFont(font);
    ApplyModernUIFont(&widget);
    // QFontInfo tells which face is really used, so the expected result follows the fonts
    // installed on the machine.
    const bool hasModern = QFontInfo(QFont(u"メイリオ"_qs)).family() == u"メイリオ";
    EXPECT_EQ(widget.font().family(), hasModern ? u"メイリオ"_qs : u"Tahoma"_qs);
    EXPECT_EQ(widget.font().pointSize(), hasModern ? 10 : 9);

    // A widget that already has the modern face keeps its own size instead of being set to 10.
    QFont modern(u"メイリオ"_qs);
    modern.setPointSize(11);
    widget.setFont(modern);
    ApplyModernUIFont(&widget);
    EXPECT_EQ(widget.font().pointSize(), 11);
}

TEST(SystemQueries, HelpOnAWebServerOpensTheTopicAddress)
{
    EXPECT_TRUE(IsHttpAddress(u"https://x"_qs));
    // The scheme is compared with case.
    EXPECT_FALSE(IsHttpAddress(u"HTTP://x"_qs));
    std::vector<std::pair<QString, int>> shown;
    // The viewer refers to a local vector, so it must be removed before this test returns.
    SetHelpViewer([&shown](const QString& file, int context) {
        shown.emplace_back(file, context);
        return true;
    });
    SetApplicationHelpFile(u"/opt/kurvex/Kurvex.html"_qs);
    // For a local help file the topic name plays no part; the viewer receives the file and the
    // context number.
    EXPECT_TRUE(ShowHelpTopic(0, u"ignored.html"_qs, nullptr));
    EXPECT_TRUE(ShowHelpTopic(42, u"ignored.html"_qs, nullptr));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], std::make_pair(u"/opt/kurvex/Kurvex.html"_qs, 42));

    // The browser gets the help address with the topic appended, as one argument.
    kvtest::TempDir dir;
    const QString out = dir.File(u"args.txt"_qs);
    // Each argument is printed on a line of its own, so an address split in two would show.
    const QString script =
        dir.Write(u"browser.sh"_qs, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetDesktopCommandLookup([script](const QString&) { return script + u" %u"_qs; });
    SetApplicationHelpFile(u"https://example.org/help/"_qs);
    EXPECT_TRUE(ShowHelpTopic(3, u"index.html"_qs, nullptr));
    // The script runs as a separate process, and its output may not be there when the call
    // returns.
    kvtest::PollUntil([&out] { return !ReadAll(out).isEmpty(); });
    EXPECT_EQ(ReadAll(out), QByteArray("https://example.org/help/index.html\n"));
    SetDesktopCommandLookup(nullptr);
    SetHelpViewer(nullptr);
    SetApplicationHelpFile(QString());
}

TEST(SystemQueries, LoadDllTakesBareNamesFromTheProgramFolderOnly)
{
    kvtest::TempDir dir;
    // The program folder is an empty temporary one, so a bare name can only be found by looking
    // elsewhere.
    SetProgramPathOverride(dir.File(u"Kurvex"_qs));
    // A system library by bare name is not searched for anywhere else.
    EXPECT_EQ(LoadDll(u"libc.so.6"_qs), nullptr);
    EXPECT_EQ(LoadDll(QString()), nullptr);
    SetProgramPathOverride(QString());
    // A name with a folder is loaded from that place, even outside the program folder.
    EXPECT_NE(LoadDll(kvtest::BinDir() + u"/libZantor.so"_qs), nullptr);
}

// Gives every search place its own temporary folder, so the path returned shows which place
// supplied the file.
class SearchFileInPathTest : public ::testing::Test
{
protected:
    kvtest::TempDir program, root, win, path1, path2, current;
    QString savedCurrent = QDir::currentPath();

    void SetUp() override
    {
        // Each folder is looked at however long the look takes: the clock its limit is measured
        // with stands still (a slow look under load is no missing file).
        SetTickSource([] { return 0u; });
        SetProgramPathOverride(program.File(u"Kurvex"_qs));
        QDir().mkpath(win.File(u"System"_qs));
        QDir::setCurrent(current.Path());
    }
    void TearDown() override
    {
        // The current folder is left before the fixture's temporary folders are destroyed.
        QDir::setCurrent(savedCurrent);
        SetProgramPathOverride(QString());
        SetTickSource({});
    }
    TScopedEnv Env() const
    {
        // PATH holds empty entries, a quoted folder and one with a closing slash. The empty
        // entries must not count as the current folder, or it would win over the two folders
        // behind them.
        return EnvOf({{u"SYSTEMROOT"_qs, root.Path()},
                      {u"WINDIR"_qs, win.Path()},
                      {u"PATH"_qs, u"::\""_qs + path1.Path() + u"\":"_qs + path2.Path() + u"/"_qs}});
    }
};

TEST_F(SearchFileInPathTest, FixedFoldersThenPathThenTheCurrentFolder)
{
    // Kept in a local so that the replaced environment lasts for the whole test.
    TScopedEnv env = Env();
    EXPECT_EQ(SearchFileInPath(QString(), QString()), QString());
    // The places are filled from the last searched to the first. Each new file must win over all
    // those written before it, which pins the whole order down to the program folder.
    current.Write(u"tool"_qs, "planted");
    EXPECT_EQ(SearchFileInPath(u"tool"_qs, QString()), current.File(u"tool"_qs));
    path2.Write(u"tool"_qs, "2");
    EXPECT_EQ(SearchFileInPath(u"tool"_qs, QString()), path2.Path() + u"/tool"_qs);
    path1.Write(u"tool"_qs, "1");
    EXPECT_EQ(SearchFileInPath(u"tool"_qs, QString()), path1.File(u"tool"_qs));
    win.Write(u"tool"_qs, "w");
    EXPECT_EQ(SearchFileInPath(u"tool"_qs, QString()), win.File(u"tool"_qs));
    win.Write(u"System/tool"_qs, "ws");
    EXPECT_EQ(SearchFileInPath(u"tool"_qs, QString()), win.File(u"System/tool"_qs));
    root.Write(u"tool"_qs, "r");
    EXPECT_EQ(SearchFileInPath(u"tool"_qs, QString()), root.File(u"tool"_qs));
    program.Write(u"tool"_qs, "p");
    EXPECT_EQ(SearchFileInPath(u"tool"_qs, QString()), program.File(u"tool"_qs));
    // The folder is joined as given.
    program.Write(u"apptool"_qs, "a");
    // "app" and "tool" give "apptool", as no slash is put between them.
    EXPECT_EQ(SearchFileInPath(u"tool"_qs, program.File(u"app"_qs)), program.File(u"apptool"_qs));
    EXPECT_EQ(SearchFileInPath(u"none"_qs, QString()), QString());
}

// Registers a viewer script for plain text only; other types get an empty command, which means no
// program.
class AssociatedProgramTest : public ::testing::Test
{
protected:
    kvtest::TempDir dir;
    QString out = dir.File(u"args.txt"_qs);

    void SetUp() override
    {
        kvtest::EnsureApp();
        // The brackets show where each argument begins and ends, even when it contains blanks.
        const QString script =
            dir.Write(u"viewer.sh"_qs, "#!/bin/sh\nprintf '<%s>' \"$@\" > '" + out.toUtf8() + "'\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetDesktopCommandLookup([script](const QString& mime) {
            return mime == u"text/plain" ? u"\""_qs + script + u"\" --view %f"_qs : QString();
        });
    }
    void TearDown() override { SetDesktopCommandLookup(nullptr); }
    QByteArray Args() const { return ReadAll(out); }
};

TEST_F(AssociatedProgramTest, OpensTheFileAsOneArgument)
{
    // Percent signs and quotes in a file name must arrive unchanged, not be expanded as part of
    // the command. A leading dash gets "./" in front so that the viewer cannot take the name for
    // an option.
    const struct
    {
        QString file;
        QByteArray args;
    } cases[] = {
        {u"/data/My Data/a.txt"_qs, "<--view></data/My Data/a.txt>"},
        {u"/data/plain.txt"_qs, "<--view></data/plain.txt>"},
        {u"/data/100%1 \"x\".txt"_qs, "<--view></data/100%1 \"x\".txt>"},
        {u"-rf.txt"_qs, "<--view><./-rf.txt>"},
    };
    for (const auto& c : cases) {
        // Output left from the previous case would otherwise hide a program that never started.
        QFile::remove(out);
        EXPECT_TRUE(OpenWithAssociatedProgram(c.file, true, QString(), nullptr)) << c.file.toStdString();
        // The output is read without polling, so the call above has to return only after the
        // viewer has finished.
        EXPECT_EQ(Args(), c.args) << c.file.toStdString();
    }
    QFile::remove(out);
    // The name has no extension, so the type comes from the third argument, here without a dot.
    EXPECT_TRUE(OpenWithAssociatedProgram(u"/data/readme"_qs, true, u"txt"_qs, nullptr));
    EXPECT_EQ(Args(), QByteArray("<--view></data/readme>"));
}

TEST_F(AssociatedProgramTest, NothingToStart)
{
    EXPECT_FALSE(OpenWithAssociatedProgram(QString(), true, u".txt"_qs, nullptr));
    EXPECT_FALSE(OpenWithAssociatedProgram(u"/data/readme"_qs, true, QString(), nullptr));
    EXPECT_FALSE(OpenWithAssociatedProgram(u"/data/a.png"_qs, true, QString(), nullptr)); // no program for it
    EXPECT_FALSE(RunAssociatedProgram(u".png"_qs, 5, nullptr));
    // No file is given, so the viewer receives a literal "%1" in its place. This call does not
    // wait, hence the polling.
    EXPECT_TRUE(RunAssociatedProgram(u"txt"_qs, 5, nullptr));
    kvtest::PollUntil([this] { return !Args().isEmpty(); });
    EXPECT_EQ(Args(), QByteArray("<--view><%1>"));
}

} // namespace
