// What another user can make of a folder on the way of the program's writes: a link in a shared
// folder to a folder of the user's, planted before an export or swapped in for a project's
// folder while the project is open.
#include "tests/app/HostileRun.h"
#include "tests/support/OtherUserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::Bytes;
using kvtest::Entries;
using kvtest::OwnAndMode;
using kvtest::PlantedByAnotherUser;

// A link that another user made: planted by the superuser and given to them.
void PlantLink(const QString& target, const QString& link)
{
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
}

} // namespace

// In a folder open to all, another user makes `team` a link to the user's private folder; a
// remote export to "shared/team/report.png" answers 0 (the status bar says why) and leaves the
// user's picture as it was. A file named straight in the same shared folder is still written.
TEST(SharedFolderLinks, AnExportDoesNotFollowAnotherUsersFolderLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to plant a link as another user";
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QString privateDir = dir.File(QStringLiteral("private"));
    ASSERT_TRUE(QDir().mkdir(privateDir));
    OwnAndMode(privateDir, 0, 0700);
    const QString report = dir.Write(QStringLiteral("private/report.png"), "the user's picture");
    const QString shared = dir.File(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    OwnAndMode(shared, 0, 0777);
    PlantLink(privateDir, shared + QStringLiteral("/team"));

    kvtest::TRunningKurvex program;
    kvtest::StartOn(program, {sample});
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(shared + QStringLiteral("/team/report.png"))),
              0);
    EXPECT_EQ(Bytes(report), QByteArray("the user's picture"));
    EXPECT_EQ(Entries(privateDir), QStringList{QStringLiteral("report.png")});

    const QString own = shared + QStringLiteral("/own.png");
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(own)), 1);
    EXPECT_FALSE(QImage(own).isNull());
}

// A project opened from the user's folder inside a shared one; another user then renames that
// folder aside and puts a link in its place. The save of command 2 goes nowhere the link leads:
// not over another project of the user's, not as a new file into the other user's folder.
TEST(SharedFolderLinks, AProjectFolderSwappedForALinkIsNotSavedThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to plant a link as another user";
    struct Case
    {
        const char* what;
        bool othersFolder; // the link leads into a folder of the other user's, open to all
    };
    for (const Case& c : {Case{"into another folder of the user's holding another project", false},
                          Case{"into the other user's folder open to all", true}}) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        ASSERT_FALSE(kvtest::CopySamples(dir).isEmpty());
        const QString shared = dir.File(QStringLiteral("shared"));
        const QString project = shared + QStringLiteral("/project");
        ASSERT_TRUE(QDir().mkpath(project));
        OwnAndMode(shared, 0, 0777);
        for (const QString& name : Entries(dir.Path())) {
            if (QFileInfo(dir.File(name)).isFile()) {
                ASSERT_TRUE(QFile::rename(dir.File(name), project + u'/' + name));
            }
        }
        const QString opened = project + QStringLiteral("/sample.kvx");

        const QString target = dir.File(QStringLiteral("target"));
        ASSERT_TRUE(QDir().mkdir(target));
        QByteArray anotherProject;
        if (c.othersFolder) {
            OwnAndMode(target, kvtest::kOtherUser, 0777);
        } else {
            anotherProject = Bytes(opened).replace("Version=", "Version=another;");
            dir.Write(QStringLiteral("target/sample.kvx"), anotherProject);
        }
        const QStringList targetBefore = Entries(target);

        kvtest::TRunningKurvex program;
        kvtest::StartOn(program, {opened});
        // The other user's swap, once the project is open.
        ASSERT_TRUE(QFile::rename(project, shared + QStringLiteral("/project.old")));
        PlantLink(target, project);

        // Whether the save is refused on the way or the program has already found its project
        // gone, the answer comes once the command is done: judged by what is on disk then.
        kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray());
        EXPECT_EQ(Entries(target), targetBefore) << program.Stderr().toStdString();
        EXPECT_EQ(Entries(shared), (QStringList{QStringLiteral("project"), QStringLiteral("project.old")}));
        if (!c.othersFolder) {
            EXPECT_EQ(Bytes(target + QStringLiteral("/sample.kvx")), anotherProject);
        }
        EXPECT_TRUE(QFileInfo(project).isSymLink());
    }
}

namespace {

// The effective group a process runs in, as its status in /proc tells.
long EffectiveGroupOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Gid:"))
            return line.mid(4).simplified().split(' ').value(1).toLong();
    return -1;
}

} // namespace

// A team folder of the user's that the other user may change though its mode does not say so
// to others: through an entry of its access list, or through its group, which is the program's
// own group and has the other user as a member too. The other user makes "team/out" a link to
// the user's private folder: an export there answers 0 and the user's picture stays as it was,
// while a picture named straight in the team folder is still written.
TEST(SharedFolderLinks, AFolderSharedThroughItsAccessListOrItsGroupIsNotTrustedWithALink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to plant a link as another user";
    struct Case
    {
        const char* what;
        mode_t mode;
        gid_t group;
        bool accessEntry;
        // The program started with the team's group as its own.
        QStringList launcher;
    };
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    const std::vector<Case> cases = {
        {"an access list entry for the other user", 0750, 0, true, {}},
        {"a group of two members, the program's own", 0770, 65534, false,
         {setpriv, QStringLiteral("--regid=65534"), QStringLiteral("--keep-groups")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.launcher.isEmpty() && !QFileInfo(c.launcher.front()).isExecutable()) {
            std::cout << "[  SKIPPED ] " << c.what << ": no setpriv to start the program in another group\n";
            continue;
        }
        kvtest::TempDir dir;
        kvtest::TPrivateAndTeam folders;
        ASSERT_NO_FATAL_FAILURE(
            kvtest::MakePrivateAndTeam(dir, QStringLiteral("plot.png"), "the user's picture", c.mode, folders));
        const QString sample = kvtest::CopySamples(dir);
        ASSERT_FALSE(sample.isEmpty());
        const QString& privateDir = folders.Private;
        const QString& picture = folders.File;
        const QString& team = folders.Team;
        ASSERT_EQ(::chown(QFile::encodeName(team).constData(), 0, c.group), 0);
        if (c.accessEntry && !kvtest::SetAccessList(team, kvtest::OtherUserMayWrite()))
            GTEST_SKIP() << "the file system keeps no access lists";
        ASSERT_TRUE(PlantedByAnotherUser(privateDir, team + QStringLiteral("/out")));

        kvtest::TRunningKurvex program;
        program.Launcher = c.launcher;
        kvtest::StartOn(program, {sample});
        if (!c.launcher.isEmpty()) {
            EXPECT_TRUE(EffectiveGroupOf(program.Pid()) == c.group) << "the program runs in the team's group";
        }
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(team + QStringLiteral("/out/plot.png"))),
                  0)
            << program.Stderr().toStdString();
        EXPECT_EQ(Bytes(picture), QByteArray("the user's picture"));
        EXPECT_EQ(Entries(privateDir), QStringList{QStringLiteral("plot.png")});

        const QString own = team + QStringLiteral("/own.png");
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(own)), 1);
        EXPECT_FALSE(QImage(own).isNull());
    }
}

// The settings folder (XDG_CONFIG_HOME) is a team folder whose access list lets the other user
// change it; they make the program's folder in it a link to the user's private folder, which
// holds a settings file of the user's. The settings are neither read nor saved there (the start
// says why), and closing the program writes nothing through the link.
TEST(SharedFolderLinks, SettingsAreNotSavedThroughALinkInAFolderSharedThroughItsAccessList)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to plant a link as another user";
    kvtest::TempDir dir;
    const QByteArray usersFile = "[Kurvex]\r\nVersion=4.2.0.0\r\n[option]\r\nUpdateCheck=0\r\n[notes]\r\nmine=1\r\n";
    kvtest::TPrivateAndTeam folders;
    ASSERT_NO_FATAL_FAILURE(kvtest::MakePrivateAndTeam(dir, QStringLiteral("Kurvex.ini"), usersFile, 0750, folders));
    const QString& privateDir = folders.Private;
    const QString& settings = folders.File;
    const QString& team = folders.Team;
    if (!kvtest::SetAccessList(team, kvtest::OtherUserMayWrite()))
        GTEST_SKIP() << "the file system keeps no access lists";
    ASSERT_TRUE(PlantedByAnotherUser(privateDir, team + QStringLiteral("/VESTRA")));

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", nullptr,
                              {QStringLiteral("QT_LOGGING_RULES=*.warning=false"),
                               QStringLiteral("XDG_CONFIG_HOME=") + team}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_TRUE(program.WaitForStderr(QStringLiteral("The settings are neither read nor saved: ") + team))
        << program.Stderr().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 3, QByteArray()), 1);
    int status = -1;
    ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
    EXPECT_EQ(Bytes(settings), usersFile);
    EXPECT_EQ(Entries(privateDir), QStringList{QStringLiteral("Kurvex.ini")});
}

// The user's own link in a shared folder, "shared/mylink -> precious", renamed by the other user
// to "shared/teamdir" after they moved the real team folder of that name aside: in a folder open
// to all, or in a sticky one that belongs to the other user, they chose the name it lies under.
// An export to "shared/teamdir/plot.bmp" answers 0 and puts nothing into the user's folder; the
// real team folder under its new name still takes the picture.
TEST(SharedFolderLinks, TheUsersOwnLinkRenamedByAnotherUserIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to act as another user";
    struct Case
    {
        const char* what;
        mode_t mode;
        uid_t owner;
    };
    for (const Case& c : {Case{"a folder open to all", 0777, 0},
                          Case{"another user's sticky folder", 01777, kvtest::kOtherUser}}) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        OwnAndMode(dir.Path(), 0, 0755);
        const QString sample = kvtest::CopySamples(dir);
        ASSERT_FALSE(sample.isEmpty());
        const QString precious = dir.File(QStringLiteral("precious"));
        ASSERT_TRUE(QDir().mkdir(precious));
        OwnAndMode(precious, 0, 0700);
        dir.Write(QStringLiteral("precious/notes.txt"), "the user's notes");
        const QString shared = dir.File(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkdir(shared));
        OwnAndMode(shared, c.owner, c.mode);
        ASSERT_TRUE(QFile::link(precious, shared + QStringLiteral("/mylink")));
        const QByteArray teamdir = QFile::encodeName(shared + QStringLiteral("/teamdir"));
        const QByteArray aside = QFile::encodeName(shared + QStringLiteral("/teamdir.old"));
        const QByteArray mylink = QFile::encodeName(shared + QStringLiteral("/mylink"));
        ASSERT_EQ(kvtest::AsAnotherUser([&] {
                      if (::mkdir(teamdir.constData(), 0777) != 0 || ::chmod(teamdir.constData(), 0777) != 0)
                          return 1;
                      if (::rename(teamdir.constData(), aside.constData()) != 0)
                          return 2;
                      return ::rename(mylink.constData(), teamdir.constData()) == 0 ? 0 : 3;
                  }),
                  0);

        kvtest::TRunningKurvex program;
        kvtest::StartOn(program, {sample});
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100,
                                            kvtest::Utf16(shared + QStringLiteral("/teamdir/plot.bmp"))),
                  0)
            << program.Stderr().toStdString();
        EXPECT_EQ(Entries(precious), QStringList{QStringLiteral("notes.txt")});
        EXPECT_EQ(Bytes(precious + QStringLiteral("/notes.txt")), QByteArray("the user's notes"));

        const QString real = QString::fromLocal8Bit(aside) + QStringLiteral("/plot.bmp");
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(real)), 1);
        EXPECT_FALSE(QImage(real).isNull());
    }
}

// In a shared sticky folder another user leaves "pic.png", open to all; the user exports the
// page to that name through the remote command: the export answers 0 and says whose the file is,
// and their file keeps its bytes, owner and mode. The user's own picture beside it is replaced
// by the page and keeps the mode the user gave it.
TEST(SharedFolderLinks, AnExportOverAnotherUsersFileLeavesItTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to leave a file as another user";
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QString shared = dir.File(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    OwnAndMode(shared, 0, 01777);
    const QString theirs = dir.Write(QStringLiteral("shared/pic.png"), "their picture");
    OwnAndMode(theirs, kvtest::kOtherUser, 0666);
    const QString mine = dir.Write(QStringLiteral("shared/mine.png"), "the user's old picture");
    OwnAndMode(mine, 0, 0640);

    kvtest::TRunningKurvex program;
    kvtest::StartOn(program, {sample});
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(theirs)), 0);
    EXPECT_TRUE(program.WaitForStderr(theirs + QStringLiteral(" belongs to another user.")))
        << program.Stderr().toStdString();
    EXPECT_EQ(Bytes(theirs), QByteArray("their picture"));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kvtest::kOtherUser);
    EXPECT_EQ(st.st_mode & 07777, 0666u);

    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(mine)), 1);
    EXPECT_FALSE(QImage(mine).isNull());
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(shared), (QStringList{QStringLiteral("mine.png"), QStringLiteral("pic.png")}));
}
