/*
 * Checks that %NAME% tokens expand to folder paths and that paths fold back into tokens, under
 * environments made up by the tests. The fixture swaps the variable lookup and empties the folder
 * cache, so a test first calls Use() and then expands or folds. Expected paths come from the
 * variables given there, from built-in folders such as /usr, or from the install prefix of the
 * build.
 */
#include "common/EnvFolders.h"

#include "platform/sys/SysEnv.h"

#include "KvVersion.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class EnvFoldersTest : public ::testing::Test
{
protected:
    void Use(std::map<QString, QString> vars)
    {
        m_env = std::make_unique<TScopedEnv>([vars](const QString& name) -> std::optional<QString> {
            const auto it = vars.find(name);
            if (it == vars.end())
                return std::nullopt;
            return it->second;
        });
        // Folders read under an earlier environment would still be answered if the cache were kept
        // once the new lookup is in place.
        ResetEnvFolderCache();
    }
    void TearDown() override
    {
        // Lookup first, cache second: nothing read from this test's variables may reach the next
        // test.
        m_env.reset();
        ResetEnvFolderCache();
    }
    std::unique_ptr<TScopedEnv> m_env;
};

const QString kPrefix = QStringLiteral(KURVEX_INSTALL_PREFIX);

TEST_F(EnvFoldersTest, ExpandAndFoldWithTheUsualFolders)
{
    Use({{"HOME", "/home/u"}, {"TMPDIR", "/home/u/.cache/tmp"}});
    // A true expand turns tokens into folders, a false one turns folders into tokens.
    struct Case { QString path; bool expand; QString result; };
    const Case cases[] = {
        {"%APPDATA%/VESTRA/k.ini", true, "/home/u/.config/VESTRA/k.ini"},
        {"%appdata%/k", true, "/home/u/.config/k"},                       // case ignored
        {"%SystemRoot%/bin/ls", true, "/usr/bin/ls"},
        {"%TEMP%/a %TMP%/b", true, "/home/u/.cache/tmp/a /home/u/.cache/tmp/b"},
        {"%LOCALAPPDATA%/x", true, "/home/u/.local/share/x"},
        {"%PROGRAMFILES%/bin/Kurvex", true, kPrefix + "/bin/Kurvex"},
        {"%USERPROFILE%", true, "/home/u"},
        {"%PUBLIC%/doc", true, "/usr/share/doc"},
        {"/no/tokens %UNKNOWN%", true, "/no/tokens %UNKNOWN%"},
        // Folding: the longer folder comes first in the table and wins.
        {"/home/u/.config/k", false, "%APPDATA%/k"},
        {"/HOME/U/.CONFIG/k", false, "%APPDATA%/k"},
        {"/home/u/Documents/a.kvx", false, "%USERPROFILE%/Documents/a.kvx"},
        {"/home/u/.cache/tmp/f", false, "%TEMP%/f"},
        {"/home/u/.local/share/x", false, "%LOCALAPPDATA%/x"},
        {kPrefix + "/lib/x", false, "%COMMONPROGRAMFILES(x86)%/x"},
        {kPrefix + "/bin/x", false, "%PROGRAMFILES(X86)%/bin/x"},
        {"/var/lib/k", false, "%PROGRAMDATA%/k"},
        // Plain text, no folder boundaries.
        {"/home/u2/x", false, "%USERPROFILE%2/x"},
        {"relative/path", false, "relative/path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ReplaceEnvFolders(c.path, c.expand), c.result);
    }
    EXPECT_EQ(ExpandEnvFolders(QStringLiteral("%windir%/x")), QStringLiteral("/usr/x"));
}

TEST_F(EnvFoldersTest, UnknownFoldersExpandToNothingAndNeverFold)
{
    // Without HOME the user's folders are empty: they expand to nothing, and folding must pass
    // them over, since an empty text would match anywhere. The temporary folder still has a value,
    // /tmp.
    Use({{"XDG_CONFIG_HOME", "/cfg"}});
    EXPECT_EQ(ExpandEnvFolders(QStringLiteral("%USERPROFILE%/x")), QStringLiteral("/x"));
    EXPECT_EQ(ExpandEnvFolders(QStringLiteral("%LOCALAPPDATA%/x")), QStringLiteral("/x"));
    EXPECT_EQ(ReplaceEnvFolders(QStringLiteral("/cfg/x"), false), QStringLiteral("%APPDATA%/x"));
    EXPECT_EQ(ReplaceEnvFolders(QStringLiteral("/tmp/x"), false), QStringLiteral("%TEMP%/x"));
}

TEST_F(EnvFoldersTest, FoldersAreReadOncePerRun)
{
    Use({{"HOME", "/home/first"}});
    EXPECT_EQ(ExpandEnvFolders(QStringLiteral("%USERPROFILE%")), QStringLiteral("/home/first"));
    // The second environment is laid over the first with no cache reset, so the folder read
    // earlier must still be the answer. It ends with the test body, before TearDown() drops the
    // outer one.
    TScopedEnv later([](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("HOME"))
            return QStringLiteral("/home/second");
        return std::nullopt;
    });
    EXPECT_EQ(ExpandEnvFolders(QStringLiteral("%USERPROFILE%")), QStringLiteral("/home/first"));
}

} // namespace
