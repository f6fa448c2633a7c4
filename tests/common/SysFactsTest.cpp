/*
 * Checks how version texts, the program's path, a number read as a switch and the network source
 * of a path are found, with scripted sources and made-up files as input. LangEnv answers for the
 * language and BlockFile builds a file whose strings hang on a translation code; the version tests
 * write such files, may name one as the program, and then ask for a string. The program path, the
 * current folder and the mount source outlive a single test, so whoever sets one has to put it
 * back.
 */
#include "common/SysFacts.h"

#include "platform/sys/SysEnv.h"
#include "platform/sys/VersionBlock.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

namespace {

// The text is copied into the returned function, so it may be called after the caller's pointer is
// gone. Names other than LANG count as unset, which keeps the machine's own language settings out
// of the result.
std::function<std::optional<QString>(const QString&)> LangEnv(const char* lang)
{
    const QString value = QString::fromLatin1(lang);
    return [value](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("LANG"))
            return value;
        return std::nullopt;
    };
}

// A file that carries a version block with the given translations and strings, amid other bytes.
QByteArray BlockFile(const QByteArray& translations, const QByteArray& strings)
{
    // The literal is split after \x7f because E is a hex digit and would be read as part of the
    // escape. The length is given by hand: one byte, the three letters and three more make 7.
    QByteArray bytes("\x7f" "ELF\x02\x01\x01", 7);
    bytes += QByteArray(64, '\0');
    bytes += '\x7f';
    bytes += "KVVERSIONBLOCK\nTranslation=" + translations + "\n" + strings;
    // Added as a single character for the same reason: written in one literal with END, the escape
    // would take in the E.
    bytes += '\x7f';
    bytes += "END\n";
    bytes += QByteArray(16, '\0');
    return bytes;
}

class SysFactsTest : public ::testing::Test
{
protected:
    // An empty override brings the real program path back, even when a test stops early at a
    // failed ASSERT.
    void TearDown() override { SetProgramPathOverride(QString()); }
    kvtest::TempDir m_dir;
};

TEST_F(SysFactsTest, OwnVersionStrings)
{
    TScopedEnv env(LangEnv("en_US.UTF-8"));
    EXPECT_EQ(GetVersionInfoText(), QStringLiteral(KURVEX_FILE_VERSION));
    EXPECT_EQ(GetVersionInfoText(QStringLiteral("ProductName")), QStringLiteral("Kurvex"));
    EXPECT_EQ(GetVersionInfoText(QStringLiteral("CompanyName")), QStringLiteral("VESTRA"));
    EXPECT_EQ(GetVersionInfoText(QStringLiteral("NoSuchKey")), QStringLiteral("???"));
}

TEST_F(SysFactsTest, VersionStringsOfOtherFiles)
{
    // Each string line starts with the code of its translation and a backslash, and that code must
    // also stand in the Translation list.
    const QString app = m_dir.Write(QStringLiteral("App"), BlockFile("040904b0", "040904b0\\FileDescription=App itself\n"));
    m_dir.Write(QStringLiteral("App.jpn"), BlockFile("041104b0", "041104b0\\FileDescription=Japanese resources\n"));
    // The order of the two codes matters: the first one listed is what de_DE falls back to.
    const QString two = m_dir.Write(QStringLiteral("Two.so"),
                                    BlockFile("040904b0 041104b0", "040904b0\\FileDescription=English\n"
                                                                   "041104b0\\FileDescription=Japanese\n"));
    // Bare.so and notes.txt hold the same bytes, so only the file name can account for their
    // different answers.
    const QString bare = m_dir.Write(QStringLiteral("Bare.so"), "no block");
    const QString text = m_dir.Write(QStringLiteral("notes.txt"), "no block");
    const QString other = m_dir.Write(QStringLiteral("Other"), BlockFile("040904b0", "040904b0\\FileDescription=Other\n"));
    // The sibling is chosen by language before anyone looks for a block in it. Under ja_JP the
    // answer is therefore the program's text, not the "Other" that the main file itself could
    // give.
    m_dir.Write(QStringLiteral("Other.jpn"), "no block either");
    // Has to come before the loop, since the cases that borrow a version take it from this file.
    SetProgramPathOverride(app);

    struct Case { const char* lang; QString file; const char* expected; };
    const Case cases[] = {
        {"en_US", app, "App itself"},
        {"ja_JP", app, "Japanese resources"},      // the .jpn sibling stands in
        {"ja_JP", other, "App itself"},            // a sibling without a block: the program's
        {"en_US", two, "English"},
        {"ja_JP", two, "Japanese"},
        {"de_DE", two, "English"},                 // no match: the first translation
        {"en_US", bare, "???"},                    // a library without a block has no version
        {"en_US", text, "App itself"},             // any other file borrows the program's
        {"en_US", m_dir.File(QStringLiteral("missing.so")), "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.file.toStdString());
        // Lives for one round only, so each case starts from its own language.
        TScopedEnv env(LangEnv(c.lang));
        EXPECT_EQ(GetVersionInfoText(QStringLiteral("FileDescription"), c.file), QString::fromUtf8(c.expected));
    }
}

TEST_F(SysFactsTest, TheBuiltProgramCarriesItsVersionBlock)
{
    TScopedEnv env(LangEnv("en_US.UTF-8"));
    const QString program = kvtest::BinDir() + QStringLiteral("/Kurvex");
    // Stops the test here, as the texts below say something about the built program only if its
    // file is there.
    ASSERT_TRUE(QFileInfo(program).isFile()) << program.toStdString();
    EXPECT_EQ(GetVersionInfoText(QStringLiteral("ProductName"), program), QStringLiteral("Kurvex"));
    EXPECT_EQ(GetVersionInfoText(QString(), program), QStringLiteral(KURVEX_FILE_VERSION));
    EXPECT_EQ(GetVersionInfoText(QStringLiteral("CompanyName"), program), QStringLiteral("VESTRA"));
}

// The program's file gone or giving no block: the program still says the version it was built
// as, for itself and for a file that borrows its version, never "???".
TEST_F(SysFactsTest, TheProgramKnowsItsVersionWhenItsFileGivesNone)
{
    TScopedEnv env(LangEnv("en_US.UTF-8"));
    const QString text = m_dir.Write(QStringLiteral("notes.txt"), "no block");
    // Three ways to give nothing: a path that does not exist, a script without a block, and a
    // block that breaks off before its END line.
    const QString programs[] = {
        m_dir.File(QStringLiteral("gone/Kurvex")),
        m_dir.Write(QStringLiteral("Kurvex"), "#!/bin/sh\nexit 0\n"),
        m_dir.Write(QStringLiteral("Cut"), QByteArray("\x7f"
                                                      "KVVERSIONBLOCK\nTranslation=040904b0\n")),
    };
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        SetProgramPathOverride(program);
        // The empty name asks about the program itself, the text file about one that borrows from
        // it.
        for (const QString& file : {QString(), text}) {
            EXPECT_EQ(GetVersionInfoText(QString(), file), QStringLiteral(KURVEX_FILE_VERSION));
            EXPECT_EQ(GetVersionInfoText(QStringLiteral("ProductName"), file), QStringLiteral("Kurvex"));
            EXPECT_EQ(GetVersionInfoText(QStringLiteral("FileDescription"), file),
                      QStringLiteral("Kurvex graph plotter"));
        }
    }
}

TEST_F(SysFactsTest, ProgramPathDropsDotFolders)
{
    // The doubled folder matters: replacing "/./" by "/" in a single pass turns "/kurvex/././bin"
    // into "/kurvex/./bin", which still has one left.
    SetProgramPathOverride(QStringLiteral("/opt/./kurvex/././bin/Kurvex"));
    EXPECT_EQ(GetProgramPath(), QStringLiteral("/opt/kurvex/bin/Kurvex"));
    SetProgramPathOverride(QString());
    // Without an override the path is that of the running test executable, so this line depends on
    // its name, test_common.
    EXPECT_TRUE(GetProgramPath().endsWith(QLatin1String("test_common")));
}

TEST_F(SysFactsTest, UserAccountControlIsOffUnlessAPositiveIntegerSaysOtherwise)
{
    // The optional keeps a value that is absent apart from one that is there but empty; both must
    // give false.
    struct Case { std::optional<QString> value; bool enabled; };
    const Case cases[] = {
        {std::nullopt, false}, // no value: off, and no error escapes
        {QStringLiteral(""), false},
        {QStringLiteral("on"), false},
        {QStringLiteral("0"), false},
        {QStringLiteral("-1"), false},
        {QStringLiteral("1"), true},
        {QStringLiteral(" 2 "), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(UACEnabledFromValue(c.value), c.enabled);
    }
    EXPECT_FALSE(IsUACEnabled());
}

// The mount table is searched with the path as the program would open it: a relative path
// counts from the current folder.
TEST_F(SysFactsTest, NetworkSourceOfARelativePathIsThatOfTheFolderItLiesIn)
{
    // Links are resolved first because the current folder is reported without them; a mount point
    // spelled through a link would not match it.
    const QString share = QFileInfo(m_dir.Path()).canonicalFilePath();
    // Both mount points contain the share's files, as everything lies under "/". The expected
    // answer shows that the deeper mount wins, while /usr/share/b.csv falls to the local disk and
    // gives an empty name.
    const QString mounts = QStringLiteral("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 22 0:50 / ") + share +
                           QStringLiteral(" rw - nfs4 server:/export rw\n");
    SetMountInfoSource([mounts] { return mounts; });
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(share));
    // Neither the runs folder nor the file is ever made: the answer comes from the path alone.
    EXPECT_EQ(GetDriveUNCName(QStringLiteral("runs/a.csv")), QStringLiteral("server:/export"));
    EXPECT_EQ(GetDriveUNCName(share + QStringLiteral("/b.csv")), QStringLiteral("server:/export"));
    EXPECT_EQ(GetDriveUNCName(QStringLiteral("/usr/share/b.csv")), QString());
    // The same relative path now means /runs/a.csv, outside the share.
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/")));
    EXPECT_EQ(GetDriveUNCName(QStringLiteral("runs/a.csv")), QString());
    // Done before the fixture removes its folder, so that the process is not left standing in a
    // folder that is gone.
    QDir::setCurrent(before);
    SetMountInfoSource({});
}

} // namespace
