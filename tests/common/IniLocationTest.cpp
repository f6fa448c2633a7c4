/*
 * Checks which settings file GetIniFileName picks, what it copies or moves on the way, and which
 * paths SettingsPathProblem refuses. The fixture builds a program folder in a temporary tree and
 * redirects the program path and the environment there. A test then lays out files, calls the
 * function and compares both the returned path and what is left on disk. The program path,
 * environment, mount table and account lookup are replaced through process-wide hooks. The fixture
 * undoes the first two, and a test that sets one of the others must clear it itself.
 */
#include "common/IniLocation.h"

#include "common/SysFacts.h"
#include "platform/sys/SysEnv.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// Gives a marker text instead of an empty array when the file cannot be opened, so a comparison
// can tell a missing file from an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A program in <tmp>/prog/Kurvex with its per-user folders under <tmp>/cfg.
class IniLocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creates the program folder but not the per-user one, so a test starts as on a first
        // start unless it makes cfg/VESTRA itself.
        QDir(m_dir.Path()).mkpath(QStringLiteral("prog"));
        SetProgramPathOverride(ProgDir() + QStringLiteral("/Kurvex"));
        UseEnv({{"XDG_CONFIG_HOME", Cfg()}, {"HOME", m_dir.File("home")}});
    }
    void TearDown() override
    {
        // Drops the fake environment while m_dir still exists, then clears the program path, which
        // would otherwise point the next test into a deleted folder.
        m_env.reset();
        SetProgramPathOverride(QString());
    }
    // Replaces the whole environment the code under test sees: a name missing from vars reads as
    // unset, so nothing from the real machine leaks in. A second call does not add to the first.
    // Giving HOME alone also takes XDG_CONFIG_HOME away.
    void UseEnv(std::map<QString, QString> vars)
    {
        // The old object must go before the new one is made. A plain assignment would construct
        // the new one first and destroy the old one after it, so their lifetimes would overlap in
        // the wrong order.
        m_env.reset();
        m_env = std::make_unique<TScopedEnv>([vars](const QString& name) -> std::optional<QString> {
            const auto it = vars.find(name);
            if (it == vars.end())
                return std::nullopt;
            return it->second;
        });
    }
    QString Cfg() const { return m_dir.File(QStringLiteral("cfg")); }
    QString ProgDir() const { return m_dir.File(QStringLiteral("prog")); }
    QString Beside() const { return ProgDir() + QStringLiteral("/Kurvex.ini"); }
    QString PerUser() const { return Cfg() + QStringLiteral("/VESTRA/Kurvex.ini"); }
    // Writes the switch file that all programs of the maker share. The section name inside it
    // tells which program a switch is meant for.
    void WriteCommon(const QByteArray& text)
    {
        QDir().mkpath(Cfg() + QStringLiteral("/VESTRA"));
        m_dir.Write(QStringLiteral("cfg/VESTRA/_CommonSetting.ini"), text);
    }

    // Declared before m_env, so it is destroyed after it.
    kvtest::TempDir m_dir;
    std::unique_ptr<TScopedEnv> m_env;
};

TEST_F(IniLocationTest, FirstStartCopiesTheFileBesideTheProgramAndKeepsIt)
{
    m_dir.Write(QStringLiteral("prog/Kurvex.ini"), "[Main]\nA=1\n");
    EXPECT_EQ(GetIniFileName(false, kMakerFolder, false), PerUser());
    EXPECT_EQ(ReadAll(PerUser()), QByteArray("[Main]\nA=1\n"));
    EXPECT_TRUE(QFileInfo(Beside()).isFile());

    // Second start: the per-user file is there, a newer file beside the program is not copied.
    m_dir.Write(QStringLiteral("prog/Kurvex.ini"), "[Main]\nA=2\n");
    // The maker's folder may also come with a trailing backslash; the resulting path is the same.
    EXPECT_EQ(GetIniFileName(false, QStringLiteral("VESTRA\\"), false), PerUser());
    EXPECT_EQ(ReadAll(PerUser()), QByteArray("[Main]\nA=1\n"));
}

TEST_F(IniLocationTest, FirstStartWithoutAnyFileCreatesTheFolderOnly)
{
    EXPECT_EQ(GetIniFileName(false, kMakerFolder, false), PerUser());
    EXPECT_TRUE(QFileInfo(Cfg() + QStringLiteral("/VESTRA")).isDir());
    EXPECT_FALSE(QFileInfo::exists(PerUser()));
}

// Runs each case against the same fixture folders, so the loop has to undo what the case before it
// left. The second case also differs in letter case and has spaces round the equals sign, and must
// still count as on.
TEST_F(IniLocationTest, SameFolderSwitch)
{
    struct Case { const char* name; QByteArray common; bool removeProgramFolder; bool beside; };
    // Builds little-endian UTF-16 from ASCII: the two mark bytes, then each character followed by
    // a zero byte, so "[K" becomes 5B 00 4B 00. The length 2 is explicit for the mark, and the
    // text itself must be plain ASCII.
    const auto Utf16Le = [](const char* ascii) {
        QByteArray bytes("\xFF\xFE", 2);
        for (const char* p = ascii; *p; ++p)
            bytes.append(*p).append('\0');
        return bytes;
    };
    const Case cases[] = {
        {"switch on", "[Kurvex]\ninisamedir=1\n", false, true},
        {"any non-zero integer", "[kurvex]\nINISAMEDIR = 2\n", false, true},
        {"switch off", "[Kurvex]\ninisamedir=0\n", false, false},
        {"not an integer", "[Kurvex]\ninisamedir=yes\n", false, false},
        {"another program's section", "[Other]\ninisamedir=1\n[Kurvex]\nx=1\n", false, false},
        {"program folder not writable", "[Kurvex]\ninisamedir=1\n", true, false},
        {"no switch file", "", false, false},
        // Files saved by the program's own ini writer carry a byte-order mark.
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[Kurvex]\r\ninisamedir=1\r\n", false, true},
        {"UTF-16 with byte-order mark", Utf16Le("[Kurvex]\r\ninisamedir=1\r\n"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the switch file of the previous case. Without this, "no switch file" would
        // still see the UTF-16 or plain text written before it.
        QFile::remove(Cfg() + QStringLiteral("/VESTRA/_CommonSetting.ini"));
        if (!c.common.isEmpty())
            WriteCommon(c.common);
        // This folder is never created, so nothing can be written beside the program, and the
        // switch must give way to the per-user file.
        if (c.removeProgramFolder)
            SetProgramPathOverride(m_dir.File(QStringLiteral("gone/Kurvex")));
        const QString expectedBeside = c.removeProgramFolder ? m_dir.File(QStringLiteral("gone/Kurvex.ini")) : Beside();
        EXPECT_EQ(GetIniFileName(false, kMakerFolder, false), c.beside ? expectedBeside : PerUser());
        SetProgramPathOverride(ProgDir() + QStringLiteral("/Kurvex"));
    }
    // The caller's default stands when the switch file says nothing.
    QFile::remove(Cfg() + QStringLiteral("/VESTRA/_CommonSetting.ini"));
    // The same call with false gave the per-user path in the "no switch file" case, so the third
    // argument alone decides here.
    EXPECT_EQ(GetIniFileName(false, kMakerFolder, true), Beside());
}

TEST_F(IniLocationTest, ProgramOnANetworkShareNeverKeepsItsSettingsThere)
{
    // Two lines in the format of Linux mountinfo: the root file system, and an NFS mount (id 40,
    // parent 22) placed exactly on the program folder. Both mount points contain the program's
    // path, so the deeper one has to win for the share to be noticed.
    const QString mounts = QStringLiteral("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 22 0:50 / ") + ProgDir() +
                           QStringLiteral(" rw - nfs4 server:/apps rw\n");
    SetMountInfoSource([mounts] { return mounts; });
    WriteCommon("[Kurvex]\ninisamedir=1\n");
    m_dir.Write(QStringLiteral("prog/Kurvex.ini"), "from the share");
    EXPECT_EQ(GetDriveUNCName(Beside()), QStringLiteral("server:/apps"));
    // The switch is on and the folder is writable, yet the per-user path is returned. The file on
    // the share still serves as the source of the first copy.
    EXPECT_EQ(GetIniFileName(false, kMakerFolder, false), PerUser());
    EXPECT_EQ(ReadAll(PerUser()), QByteArray("from the share"));
    // TearDown does not clear this hook. The checks above are EXPECTs, which go on after a
    // failure, so this line is reached in either case.
    SetMountInfoSource({});
}

// Without HOME and XDG_CONFIG_HOME (a service, a cron job) the settings live in the home
// folder of the account's entry in the user database, never in the shared temporary folder;
// without any home there are none.
TEST_F(IniLocationTest, PerUserBaseFallsBackToHomeThenTheAccountsHome)
{
    // XDG_CONFIG_HOME is gone now, so the base becomes .config under HOME.
    UseEnv({{"HOME", m_dir.File("home")}});
    EXPECT_EQ(GetIniFileName(false, kMakerFolder, false), m_dir.File(QStringLiteral("home/.config/VESTRA/Kurvex.ini")));
    // The lookup captures the fixture, so it must be replaced before the test ends.
    SetAccountHomeLookup([this] { return m_dir.File("account"); });
    UseEnv({{"TMPDIR", m_dir.File("tmp")}});
    EXPECT_EQ(GetIniFileName(false, kMakerFolder, false), m_dir.File(QStringLiteral("account/.config/VESTRA/Kurvex.ini")));
    // The folder part after the maker's name is dropped: the switch file lies directly in the
    // maker's folder, whatever subfolder the program itself uses.
    EXPECT_EQ(GetCommonSettingIniPath(QStringLiteral("VESTRA\\C__App\\")),
              m_dir.File(QStringLiteral("account/.config/VESTRA/_CommonSetting.ini")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.File("tmp/VESTRA")));

    SetAccountHomeLookup([] { return QString(); });
    QString problem;
    // An empty path is the sign that there is no place for settings, and the optional last
    // argument receives the reason. A caller must handle the empty result rather than open it.
    EXPECT_EQ(GetIniFileName(false, kMakerFolder, false, &problem), QString());
    EXPECT_TRUE(problem.startsWith(QStringLiteral("there is no home folder"))) << problem.toStdString();
    EXPECT_EQ(GetCommonSettingIniPath(kMakerFolder), QString());
    SetAccountHomeLookup({});
}

// A settings file that another user could choose or swap is neither read nor written: a
// folder on the way that others may change (unless sticky above the file's own), a folder of
// another user, a link in a folder others may write. The user's own links in private folders
// are followed.
TEST_F(IniLocationTest, SettingsPathProblemRefusesWhatOthersCouldChoose)
{
    // Giving a file to another user needs root, so the cases that do so run only then.
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char* what;
        std::function<void(const kvtest::TempDir&)> spoil;
        const char* told; // the end of the reason after the path; "" none
        bool needsRoot = false;
    };
    // Returns a step that sets the mode of one path in the case's folder. An ASSERT in it ends
    // just that step, not the test around it.
    const auto chmodAt = [](const char* name, mode_t mode) {
        return [name, mode](const kvtest::TempDir& dir) {
            ASSERT_EQ(::chmod(QFile::encodeName(dir.File(QString::fromUtf8(name))).constData(), mode), 0);
        };
    };
    // Swaps the settings file for a link to a file of the same name in another folder. The real
    // file is removed first because QFile::link does not overwrite. The link dangles until the
    // last line writes its target.
    const auto linkAt = [](const char* folder) {
        return [folder](const kvtest::TempDir& dir) {
            const QString at = dir.File(QString::fromUtf8(folder));
            QDir().mkpath(at);
            QFile::remove(dir.File("cfg/VESTRA/Kurvex.ini"));
            ASSERT_TRUE(QFile::link(at + QStringLiteral("/Kurvex.ini"), dir.File("cfg/VESTRA/Kurvex.ini")));
            dir.Write(QString::fromUtf8(folder) + QStringLiteral("/Kurvex.ini"), "[a]\n");
        };
    };
    const Case cases[] = {
        {"a private folder", {}, ""},
        {"the file's folder open to all", chmodAt("cfg/VESTRA", 0777), " is a folder that other users can change."},
        {"the file's folder open to all but sticky", chmodAt("cfg/VESTRA", 01777),
         " is a folder that other users can change."},
        {"a folder above open to all", chmodAt("cfg", 0777), " is a folder that other users can change."},
        {"a sticky folder above open to all", chmodAt("cfg", 01777), ""},
        {"the user's own link in a private folder", linkAt("elsewhere"), ""},
        {"a link in a folder open to all",
         [&](const kvtest::TempDir& dir) {
             // Link first, sticky mode second. The expected text shows that the link is reported
             // here, although the same mode with a plain file is reported as an open folder.
             linkAt("elsewhere")(dir);
             chmodAt("cfg/VESTRA", 01777)(dir);
         },
         " is a link in "},
        {"a folder of another user",
         [](const kvtest::TempDir& dir) {
             ASSERT_EQ(::chown(QFile::encodeName(dir.File("cfg/VESTRA")).constData(), kvtest::kOtherUser,
                               kvtest::kOtherUser),
                       0);
         },
         " belongs to another user.", true},
        {"the maker's folder a link, in a folder of another user that only they may write",
         [](const kvtest::TempDir& dir) {
             ASSERT_TRUE(QDir().mkpath(dir.File("mine")));
             dir.Write(QStringLiteral("mine/Kurvex.ini"), "[a]\n");
             QFile::remove(dir.File("cfg/VESTRA/Kurvex.ini"));
             ASSERT_TRUE(QDir().rmdir(dir.File("cfg/VESTRA")));
             ASSERT_TRUE(QFile::link(dir.File("mine"), dir.File("cfg/VESTRA")));
             // lchown changes the owner of the link itself; chown would follow it and change the
             // folder "mine" instead.
             ASSERT_EQ(::lchown(QFile::encodeName(dir.File("cfg/VESTRA")).constData(), kvtest::kOtherUser,
                                kvtest::kOtherUser),
                       0);
             // The folder keeps mode 0755, so no write bit for group or others gives it away. That
             // its owner is someone else is what lets the link be swapped.
             ASSERT_EQ(::chown(QFile::encodeName(dir.File("cfg")).constData(), kvtest::kOtherUser,
                               kvtest::kOtherUser),
                       0);
         },
         "/cfg/VESTRA is a link in ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root)
            continue;
        // A fresh tree for each case, as the spoiling steps change modes, owners and links that
        // would spoil the next one.
        kvtest::TempDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.File("cfg/VESTRA")));
        // Sets the modes outright, because those mkpath gives depend on the umask: with 002 the
        // folders would come out as 0775, writable by the group.
        for (const char* folder : {"cfg", "cfg/VESTRA"})
            ::chmod(QFile::encodeName(dir.File(QString::fromUtf8(folder))).constData(), 0755);
        const QString file = dir.Write(QStringLiteral("cfg/VESTRA/Kurvex.ini"), "[a]\n");
        if (c.spoil)
            c.spoil(dir);
        const QString problem = SettingsPathProblem(file);
        const QString told = QString::fromUtf8(c.told);
        // An empty expectation demands an empty result. Otherwise just a fragment is compared,
        // since the path in the message differs with each temporary folder.
        if (told.isEmpty())
            EXPECT_EQ(problem, QString());
        else
            EXPECT_TRUE(problem.contains(told)) << problem.toStdString();
    }
}

TEST_F(IniLocationTest, PerFolderMovesTheParentFileDown)
{
    QDir().mkpath(Cfg() + QStringLiteral("/VESTRA"));
    m_dir.Write(QStringLiteral("cfg/VESTRA/Kurvex.ini"), "parent");
    m_dir.Write(QStringLiteral("prog/Kurvex.ini"), "beside");
    // The per-folder name is the program's folder with each slash turned into an underscore:
    // /tmp/x/prog becomes _tmp_x_prog. Programs installed in different places thus get separate
    // settings.
    QString install = ProgDir();
    install.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString target = Cfg() + QStringLiteral("/VESTRA/") + install + QStringLiteral("/Kurvex.ini");
    EXPECT_EQ(GetIniFileName(true, kMakerFolder, false), target);
    // Both candidates exist, and the parent's text arrives: it takes precedence over the file
    // beside the program. It is moved, not copied, so it is gone from its old place afterwards.
    EXPECT_EQ(ReadAll(target), QByteArray("parent"));
    EXPECT_FALSE(QFileInfo::exists(Cfg() + QStringLiteral("/VESTRA/Kurvex.ini")));
}

TEST_F(IniLocationTest, AFailedCopyNeverDeletesTheFoundFile)
{
    QDir().mkpath(Cfg() + QStringLiteral("/VESTRA"));
    m_dir.Write(QStringLiteral("cfg/VESTRA/Kurvex.ini"), "parent");
    QString install = ProgDir();
    install.replace(QLatin1Char('/'), QLatin1Char('_'));
    // A folder where the target file should go: the copy cannot succeed.
    const QString target = Cfg() + QStringLiteral("/VESTRA/") + install + QStringLiteral("/Kurvex.ini");
    ASSERT_TRUE(QDir().mkpath(target));
    // The target path is returned even though nothing could be put there. What matters is that the
    // source is deleted only after a copy that worked.
    EXPECT_EQ(GetIniFileName(true, kMakerFolder, false), target);
    EXPECT_EQ(ReadAll(Cfg() + QStringLiteral("/VESTRA/Kurvex.ini")), QByteArray("parent"));
}

TEST_F(IniLocationTest, WriteProbeLeavesTheUsersFilesAlone)
{
    // A file of the user's with a name that a write test might pick for itself. The probe must
    // neither overwrite nor delete it.
    const QString userFile = m_dir.Write(QStringLiteral("prog/~~temp~~.$$temp$$"), "mine");
    EXPECT_TRUE(IsFolderWritable(ProgDir()));
    EXPECT_TRUE(IsFolderWritable(ProgDir() + QStringLiteral("/")));
    EXPECT_EQ(ReadAll(userFile), QByteArray("mine"));
    // Hidden files are listed too, so a probe file left behind under a dotted name would show up.
    EXPECT_EQ(QDir(ProgDir()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("~~temp~~.$$temp$$")}));
    EXPECT_FALSE(IsFolderWritable(m_dir.File(QStringLiteral("no-such-folder"))));
    EXPECT_FALSE(IsFolderWritable(userFile)); // a file is no folder
}

} // namespace
