#include "platform/rtl/SafePath.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

void MakeFolder(const QString& path, mode_t mode, uid_t owner = 0)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void MakeLink(const QString& target, const QString& link, uid_t owner)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), owner, owner), 0);
}

} // namespace

// A folder of the path, not only its last part, may be a link another user put there:
// "shared/team -> private" aims a save of "shared/team/report.png" at the user's own folder.
// Such a link is followed only where nobody else could have made it or given it its name; a
// shared folder that is no link stays usable. A folder counts as one others may change by its
// mode, by an access list entry and by a group that has another member. The program's own files
// (TrustedPathProblem) take the stricter view of the same walk: no link at all in a folder others
// may change.
TEST(SafePath, EveryLinkOnTheWayIsJudgedByTheFolderItLiesIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to plant folders and links as another user";
    const uid_t other = kvtest::kOtherUser;
    using kvtest::TAccessEntry;
    struct Case
    {
        const char* what;
        mode_t sharedMode;
        uid_t sharedOwner;
        uid_t linkOwner;
        bool followed; // by a save of a path the user named
        bool trusted;  // by the judgement of the program's own files
        gid_t sharedGroup = 0;
        std::vector<TAccessEntry> access = {};
        // The link has a second name beside it ("also"), as a hard link of it gives it.
        bool secondName = false;
    };
    const std::vector<Case> cases = {
        {"another user's link in a folder open to all", 0777, 0, other, false, false},
        // Anyone may have renamed it to the name the user names.
        {"the user's own link in a folder open to all", 0777, 0, 0, false, false},
        {"another user's link in a sticky folder open to all", 01777, 0, other, false, false},
        {"the user's own link in root's sticky folder, as in /tmp", 01777, 0, 0, true, false},
        {"the user's own link in another user's sticky folder", 01777, other, 0, false, false},
        {"another user's link in a folder of theirs only they may write", 0755, other, other, false, false},
        {"a link in the user's own private folder", 0700, 0, 0, true, true},
        {"another user's link in a folder only the user may change", 0755, 0, other, true, true},
        {"another user's link in a folder whose access list lets them write", 0750, 0, other, false, false, 0,
         {{TAccessEntry::UserObj, 7},
          {TAccessEntry::User, 7, other},
          {TAccessEntry::GroupObj, 5},
          {TAccessEntry::Mask, 7},
          {TAccessEntry::Other, 0}}},
        {"another user's link in a folder of a group they are in", 0770, 0, other, false, false, 65534},
        // Anyone may have given the user's link that second name, where the system lets anyone
        // make a hard link of a file they do not own.
        {"the user's own link with a second name in root's sticky folder", 01777, 0, 0, false, false, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        const QString privateDir = dir.File(QStringLiteral("private"));
        MakeFolder(privateDir, 0700);
        const QString report = dir.Write(QStringLiteral("private/report.png"), "the user's picture");
        const QString shared = dir.File(QStringLiteral("shared"));
        MakeFolder(shared, c.sharedMode, c.sharedOwner);
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), c.sharedOwner, c.sharedGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.sharedMode), 0);
        if (!c.access.empty() && !kvtest::SetAccessList(shared, c.access))
            GTEST_SKIP() << "the file system keeps no access lists";
        MakeLink(privateDir, shared + QStringLiteral("/team"), c.linkOwner);
        QStringList sharedEntries{QStringLiteral("team")};
        if (c.secondName) {
            ASSERT_EQ(::linkat(AT_FDCWD, QFile::encodeName(shared + QStringLiteral("/team")).constData(), AT_FDCWD,
                               QFile::encodeName(shared + QStringLiteral("/also")).constData(), 0),
                      0);
            sharedEntries.prepend(QStringLiteral("also"));
        }
        const QString named = shared + QStringLiteral("/team/report.png");

        QString error;
        EXPECT_EQ(SaveFileBytes(named, "exported", &error), c.followed) << error.toStdString();
        EXPECT_EQ(Bytes(report), c.followed ? QByteArray("exported") : QByteArray("the user's picture"));
        if (!c.followed) {
            EXPECT_EQ(error, QStringLiteral("Cannot write file \"%1\". %2/team is a link in %2, a folder that "
                                            "other users can change.")
                                 .arg(named, shared));
        }
        // Nothing is left beside either the link or the file it would have led to.
        EXPECT_EQ(Entries(privateDir), QStringList{QStringLiteral("report.png")});
        EXPECT_EQ(Entries(shared), sharedEntries);

        const QString problem = TrustedPathProblem(named);
        EXPECT_EQ(problem, c.trusted ? QString()
                                     : QStringLiteral("%1/team is a link in %1, a folder that other users can change.")
                                           .arg(shared));
    }
}

// The helpers that copy, rename, remove and make folders walk the same way: none of them acts
// through another user's link to a folder.
TEST(SafePath, FileOperationsDoNotWorkThroughAnotherUsersFolderLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to plant a link as another user";
    struct Case
    {
        const char* what;
        std::function<bool(const QString& team, const QString& mine)> act;
    };
    const std::vector<Case> cases = {
        {"copy over a file", [](const QString& team, const QString& mine) {
             return CopyFile(mine, team + QStringLiteral("/report.png"), true);
         }},
        {"copy to a new name", [](const QString& team, const QString& mine) {
             return CopyFile(mine, team + QStringLiteral("/new.png"), false);
         }},
        {"rename to a new name", [](const QString& team, const QString& mine) {
             return RenameFile(mine, team + QStringLiteral("/new.png"));
         }},
        {"replace", [](const QString& team, const QString& mine) {
             return ReplaceFile(mine, team + QStringLiteral("/report.png"));
         }},
        {"remove", [](const QString& team, const QString&) { return DeleteFile(team + QStringLiteral("/report.png")); }},
        {"make a folder", [](const QString& team, const QString&) {
             return ForceDirectories(team + QStringLiteral("/made/deeper"));
         }},
        {"a file stream made anew", [](const QString& team, const QString&) {
             try {
                 TFileStream stream(team + QStringLiteral("/report.png"), fmCreate);
                 return true;
             } catch (const EFileError&) {
                 return false;
             }
         }},
        {"open for writing", [](const QString& team, const QString&) {
             const int fd = OpenJudgedFile(team + QStringLiteral("/report.png"), TPathTrust::Named, O_WRONLY | O_TRUNC, 0);
             if (fd >= 0)
                 ::close(fd);
             return fd >= 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        const QString privateDir = dir.File(QStringLiteral("private"));
        MakeFolder(privateDir, 0700);
        const QString report = dir.Write(QStringLiteral("private/report.png"), "the user's picture");
        const QString mine = dir.Write(QStringLiteral("mine.png"), "another picture");
        const QString shared = dir.File(QStringLiteral("shared"));
        MakeFolder(shared, 0777);
        MakeLink(privateDir, shared + QStringLiteral("/team"), kvtest::kOtherUser);
        EXPECT_FALSE(c.act(shared + QStringLiteral("/team"), mine));
        EXPECT_EQ(Bytes(report), QByteArray("the user's picture"));
        EXPECT_EQ(Entries(privateDir), QStringList{QStringLiteral("report.png")});
        EXPECT_EQ(Bytes(mine), QByteArray("another picture"));
    }
}

// How a walk goes, for anyone: ".." after a link leads to the folder the link led into, as the
// kernel takes it, not to the folder the link lies in; a link aimed at itself is refused
// without end; a missing folder stops a save; a link in the last part is followed and its
// target replaced, while the link stays.
TEST(SafePath, WalkFollowsLinksAsTheKernelDoes)
{
    kvtest::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("real/sub"))));
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("real/sub")), dir.File(QStringLiteral("via"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop"), dir.File(QStringLiteral("loop"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("real/target.txt"), dir.File(QStringLiteral("last.txt"))));
    dir.Write(QStringLiteral("real/target.txt"), "old");
    struct Case
    {
        const char* path;
        bool saved;
        const char* landsIn; // the file that then holds the bytes
    };
    const std::vector<Case> cases = {
        {"via/../physical.txt", true, "real/physical.txt"},
        {"via/./inside.txt", true, "real/sub/inside.txt"},
        {"loop/x.txt", false, nullptr},
        {"missing/x.txt", false, nullptr},
        {"last.txt", true, "real/target.txt"},
        {"real/sub/..", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QString error;
        EXPECT_EQ(SaveFileBytes(dir.File(QString::fromLatin1(c.path)), "written", &error), c.saved)
            << error.toStdString();
        if (c.landsIn) {
            EXPECT_EQ(Bytes(dir.File(QString::fromLatin1(c.landsIn))), QByteArray("written"));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("physical.txt"))));
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("last.txt"))).isSymLink());
    EXPECT_EQ(Entries(dir.Path()), (QStringList{QStringLiteral("last.txt"), QStringLiteral("loop"),
                                                QStringLiteral("real"), QStringLiteral("via")}));

    // A relative path is walked from the current folder.
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.File(QStringLiteral("real"))));
    const bool relative = SaveFileBytes(QStringLiteral("sub/rel.txt"), "here");
    QDir::setCurrent(old);
    EXPECT_TRUE(relative);
    EXPECT_EQ(Bytes(dir.File(QStringLiteral("real/sub/rel.txt"))), QByteArray("here"));
}

// A shared project folder swapped for a link once the save has judged the way: the save goes
// on in the folder it judged (now under another name), and the folder the link names is not
// touched, whatever it holds.
TEST(SafePath, AFolderSwappedForALinkAfterTheWalkChangesNothing)
{
    struct Case
    {
        const char* what;
        bool targetHoldsTheFile;
    };
    for (const Case& c : {Case{"a folder holding another project of the same name", true},
                          Case{"an empty folder open to all", false}}) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("shared/project"))));
        ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("elsewhere"))));
        const QString project = dir.Write(QStringLiteral("shared/project/p.kvx"), "old project");
        if (c.targetHoldsTheFile)
            dir.Write(QStringLiteral("elsewhere/p.kvx"), "another project");
        const QString swappedAside = dir.File(QStringLiteral("shared/project.aside"));
        bool swapped = false;
        SetAfterWalkHookForTests([&] {
            swapped = QFile::rename(dir.File(QStringLiteral("shared/project")), swappedAside) &&
                      QFile::link(dir.File(QStringLiteral("elsewhere")), dir.File(QStringLiteral("shared/project")));
        });
        const bool saved = SaveFileBytes(project, "new project");
        SetAfterWalkHookForTests({});
        ASSERT_TRUE(swapped);
        EXPECT_TRUE(saved);
        EXPECT_EQ(Bytes(swappedAside + QStringLiteral("/p.kvx")), QByteArray("new project"));
        EXPECT_EQ(Entries(swappedAside), QStringList{QStringLiteral("p.kvx")});
        EXPECT_EQ(Entries(dir.File(QStringLiteral("elsewhere"))),
                  c.targetHoldsTheFile ? QStringList{QStringLiteral("p.kvx")} : QStringList{});
        if (c.targetHoldsTheFile) {
            EXPECT_EQ(Bytes(dir.File(QStringLiteral("elsewhere/p.kvx"))), QByteArray("another project"));
        }
    }
}

// Folders of the program's own files are made one by one through the folder judged before;
// a link planted on the way in a folder others may change is refused before anything is made
// where it leads.
TEST(SafePath, TrustedFoldersAreMadeThroughTheWalk)
{
    kvtest::TempDir dir;
    const QString base = dir.File(QStringLiteral("cfg"));
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0700), 0);
    QString problem;
    EXPECT_TRUE(ForceTrustedDirectories(base + QStringLiteral("/a/b/settings.ini"), &problem))
        << problem.toStdString();
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/a/b")).isDir());
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/a/b/settings.ini")));

    const QString open = dir.File(QStringLiteral("open"));
    const QString target = dir.File(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(target, open + QStringLiteral("/link")));
    EXPECT_FALSE(ForceTrustedDirectories(open + QStringLiteral("/link/made/settings.ini"), &problem));
    EXPECT_EQ(problem, QStringLiteral("%1/link is a link in %1, a folder that other users can change.").arg(open));
    EXPECT_EQ(Entries(target), QStringList{});
}
