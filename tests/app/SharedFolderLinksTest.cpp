// What another user can make of a folder on the way of the program's writes: a link in a shared
// folder to a folder of the user's, planted before an export or swapped in for a project's
// folder while the project is open.
#include "tests/app/HostileRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void OwnAndMode(const QString& path, uid_t owner, mode_t mode)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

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
