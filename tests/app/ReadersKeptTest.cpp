// Who may read a file the started program replaces: a picture exported over the user's own file
// and the project saved over itself keep the old file's readers, through its access list, its
// group and its mode, and give nobody else a read, whatever the folder hands to new files.

#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using kvtest::TAccessEntry;
using kvtest::TAccount;

struct stat StatOf(const QString& path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The access list of the old files as "setfacl -m" would leave it: the owner's entry, named
// users, the group's entry, named groups, the mask, all others.
std::vector<TAccessEntry> ListOf(std::vector<TAccessEntry> named, unsigned short group, unsigned short mask,
                                 unsigned short others = 0)
{
    std::vector<TAccessEntry> entries{{TAccessEntry::UserObj, 6}};
    for (const TAccessEntry& e : named)
        if (e.Tag == TAccessEntry::User)
            entries.push_back(e);
    entries.push_back({TAccessEntry::GroupObj, group});
    for (const TAccessEntry& e : named)
        if (e.Tag == TAccessEntry::Group)
            entries.push_back(e);
    entries.push_back({TAccessEntry::Mask, mask});
    entries.push_back({TAccessEntry::Other, others});
    return entries;
}

} // namespace

// The user (not the superuser, in no group but their own) has a project with its data and
// pictures of every kind the export writes, all 0640, in a folder of their own; each case gives
// them an access list, another group or the folder a default list or another group of its own.
// The program started on the project exports each picture over itself and saves the project
// over itself. Every file is replaced (a new file under the name), and each of the accounts
// below may read the new file exactly when it could read the old one; where the old file's group
// cannot be given to the new one (a group the user is not in), nobody reads the new file who
// could not read the old, those who read it as all others still read it (its new group gets what
// they had), and the program says that the group changed. A replaced file's access list is the
// old one, or none where it had none.
TEST(ReadersKept, AnExportAndAProjectSaveKeepWhoMayReadTheFile)
{
    if (kvtest::AsAnotherUser([] { return 0; }) < 0)
        GTEST_SKIP() << "running the program as another user and reading as others needs the superuser's rights";
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    if (!QFileInfo(setpriv).isExecutable())
        GTEST_SKIP() << "no setpriv to start the program as another user";
    // The user and their group are the other user of the suite; the rest are ids nobody holds:
    // a colleague, someone else, and groups of the test's own.
    const uid_t user = kvtest::kOtherUser;
    const gid_t usersGroup = kvtest::kOtherUser;
    const std::vector<unsigned int> ids = kvtest::UnusedIds(7);
    ASSERT_EQ(ids.size(), 7u) << "no free ids for the test's own users and groups";
    const uid_t colleague = ids[0], someone = ids[1];
    const gid_t team = ids[2], foreign = ids[3], folderGroup = ids[4], colleaguesGroup = ids[5], nobodysGroup = ids[6];
    const struct
    {
        const char* who;
        TAccount account;
    } readers[] = {
        {"the colleague", {colleague, colleaguesGroup, {}}},
        {"a member of the team group", {someone, team, {}}},
        {"a member of the user's group", {someone, usersGroup, {}}},
        {"a member of the old file's foreign group", {someone, foreign, {}}},
        {"a member of the folder's group", {someone, folderGroup, {}}},
        {"someone else", {someone, nobodysGroup, {}}},
    };

    struct Case
    {
        const char* what;
        gid_t fileGroup;
        std::vector<TAccessEntry> list;          // the old files' access list; empty: none
        gid_t folderGroupId;                     // the folder's group
        mode_t folderMode;                       // with the set-group bit: new files take its group
        std::vector<TAccessEntry> folderDefault; // what the folder hands to new files; empty: nothing
        bool groupKept;                          // the user may give the new file the old one's group
        mode_t fileMode = 0640;                  // the old files'
        bool sameReaders = false;                // where the group is not kept, the same accounts read
        const char* barred = nullptr;            // a reader who cannot read the old files
    };
    const std::vector<Case> cases = {
        {"an access list with a named user", usersGroup,
         ListOf({{TAccessEntry::User, 4, colleague}}, 0, 4), usersGroup, 0755, {}, true},
        {"an access list with a named group", usersGroup,
         ListOf({{TAccessEntry::Group, 4, team}}, 0, 4), usersGroup, 0755, {}, true},
        {"a default list of the folder naming the colleague", usersGroup, {}, usersGroup, 0755,
         {{TAccessEntry::UserObj, 7},
          {TAccessEntry::User, 7, colleague},
          {TAccessEntry::GroupObj, 5},
          {TAccessEntry::Mask, 7},
          {TAccessEntry::Other, 5}},
         true},
        {"a group the user is not in", foreign, {}, usersGroup, 0755, {}, false},
        {"a group the user is not in, in a folder handing on its own group", foreign, {}, folderGroup, 02755, {},
         false},
        {"a named user and a group the user is not in, in a folder handing on its own group", foreign,
         ListOf({{TAccessEntry::User, 4, colleague}}, 4, 4), folderGroup, 02755, {}, false},
        {"the user's own group, in a folder handing on another group", usersGroup, {}, folderGroup, 02755, {}, true},
        {"no list and the user's own group", usersGroup, {}, usersGroup, 0755, {}, true},
        // The members of the user's group read it as all others; its new group is theirs.
        {"a file all may read of a group the user is not in", foreign, {}, usersGroup, 0755, {}, false, 0664, true},
        {"a file all may read of a group the user is not in, in a folder handing on its own group", foreign, {},
         folderGroup, 02755, {}, false, 0664, true},
        // The mask grants nothing, so the kernel reads the mode alone: the members of the file's
        // group, which the list names too, read nothing, all others read it. In a new file of the
        // user's group they would be all others, and the list naming them, its mask as empty, would
        // not be looked at either.
        {"a file all others may read of a group the user is not in, which its list with an empty mask names, in a "
         "folder whose default list names it",
         foreign, ListOf({{TAccessEntry::Group, 4, foreign}}, 4, 0, 4), usersGroup, 0755,
         {{TAccessEntry::UserObj, 7},
          {TAccessEntry::GroupObj, 5},
          {TAccessEntry::Group, 5, foreign},
          {TAccessEntry::Mask, 7},
          {TAccessEntry::Other, 5}},
         false, 0604, false, "a member of the old file's foreign group"},
    };
    const QStringList pictures = {QStringLiteral("page.png"), QStringLiteral("page.jpg"), QStringLiteral("page.bmp"),
                                  QStringLiteral("page.emf"), QStringLiteral("page.wmf")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
        // The user's home, with the program's settings and run-time folder.
        const QString home = dir.File(QStringLiteral("home"));
        const QString config = home + QStringLiteral("/.config");
        const QString runtime = home + QStringLiteral("/run");
        ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/VESTRA")));
        ASSERT_TRUE(QDir().mkpath(runtime));
        dir.Write(QStringLiteral("home/.config/VESTRA/Kurvex.ini"),
                  "[Kurvex]\r\nVersion=4.2.0.0\r\n[option]\r\nUpdateCheck=0\r\n");
        for (const QString& path :
             {home, config, config + QStringLiteral("/VESTRA"), config + QStringLiteral("/VESTRA/Kurvex.ini"), runtime})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, usersGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);

        // The user's folder with the project, its data and the pictures.
        const QString work = dir.File(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(work));
        ASSERT_EQ(::chown(QFile::encodeName(work).constData(), user, c.folderGroupId), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(work).constData(), c.folderMode), 0);
        if (!c.folderDefault.empty() && !kvtest::SetDefaultAccessList(work, c.folderDefault))
            GTEST_SKIP() << "the file system of " << work.toStdString() << " keeps no access lists";
        const QString project = work + QStringLiteral("/plan.kvx");
        ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + QStringLiteral("/sample.kvx"), project));
        const QString data = work + QStringLiteral("/weather.csv");
        ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + QStringLiteral("/weather.csv"), data));
        ASSERT_EQ(::chown(QFile::encodeName(data).constData(), user, usersGroup), 0);
        QStringList replaced = {project};
        for (const QString& name : pictures)
            replaced << dir.Write(QStringLiteral("work/") + name, "the old picture");
        for (const QString& path : replaced) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, c.fileGroup), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
            // What the folder's default list gave the file when it was made goes, as "setfacl -b".
            ::removexattr(QFile::encodeName(path).constData(), "system.posix_acl_access");
            if (!c.list.empty() && !kvtest::SetAccessList(path, c.list))
                GTEST_SKIP() << "the file system of " << work.toStdString() << " keeps no access lists";
        }
        // Who may read each old file, as the system answers each account.
        struct Before
        {
            QString path;
            struct stat st;
            QByteArray list;
            std::vector<bool> reads;
        };
        std::vector<Before> before;
        for (const QString& path : replaced) {
            Before b{path, StatOf(path), kvtest::AccessListBytes(path), {}};
            for (const auto& r : readers)
                b.reads.push_back(kvtest::MayRead(path, r.account));
            before.push_back(b);
        }
        EXPECT_EQ(before.front().list.isEmpty(), c.list.empty());
        for (size_t i = 0; c.barred != nullptr && i < std::size(readers); ++i) {
            if (QLatin1String(readers[i].who) != QLatin1String(c.barred))
                continue;
            for (const Before& b : before) {
                ASSERT_FALSE(b.reads[i]) << c.barred << " reads " << b.path.toStdString();
            }
        }

        kvtest::TRunningKurvex program;
        program.Launcher = {setpriv, QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(usersGroup),
                            QStringLiteral("--clear-groups")};
        ASSERT_TRUE(program.Start(
            {project}, "offscreen", nullptr,
            {QStringLiteral("QT_LOGGING_RULES=*.warning=false"), QStringLiteral("HOME=") + home,
             QStringLiteral("XDG_CONFIG_HOME=") + config, QStringLiteral("XDG_RUNTIME_DIR=") + runtime}))
            << program.Failure().toStdString();
        const QString socket = runtime + QStringLiteral("/kurvex.sock");
        for (const QString& name : pictures) {
            SCOPED_TRACE(name.toStdString());
            int answer = 2;
            ASSERT_TRUE(kvtest::PollUntil([&] {
                answer = kvtest::SendAsAnotherUser(socket, 1100, kvtest::Utf16(work + u'/' + name));
                return answer != 2 || !program.Running();
            })) << program.Stderr().toStdString();
            EXPECT_EQ(answer, 1) << program.Stderr().toStdString();
        }
        // Saved, and the program closes.
        EXPECT_EQ(kvtest::SendAsAnotherUser(socket, 2, QByteArray()), 1) << program.Stderr().toStdString();
        int status = 0;
        EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Failure().toStdString();

        for (const Before& b : before) {
            SCOPED_TRACE(QFileInfo(b.path).fileName().toStdString());
            const struct stat now = StatOf(b.path);
            ASSERT_NE(now.st_ino, b.st.st_ino) << "the file was not replaced";
            EXPECT_EQ(now.st_uid, user);
            for (size_t i = 0; i < std::size(readers); ++i) {
                const bool reads = kvtest::MayRead(b.path, readers[i].account);
                if (c.groupKept || c.sameReaders)
                    EXPECT_EQ(reads, bool(b.reads[i])) << readers[i].who << (reads ? " reads" : " cannot read");
                else
                    EXPECT_TRUE(!reads || b.reads[i]) << readers[i].who << " reads what they could not read";
            }
            if (c.groupKept) {
                EXPECT_EQ(now.st_gid, b.st.st_gid);
                EXPECT_EQ(now.st_mode & 07777, b.st.st_mode & 07777) << std::oct << (now.st_mode & 07777);
                EXPECT_EQ(kvtest::AccessListBytes(b.path).toHex().toStdString(), b.list.toHex().toStdString());
            } else {
                EXPECT_EQ(kvtest::AccessListBytes(b.path).isEmpty(), b.list.isEmpty());
                // Said on the status bar and the error output, naming the file.
                EXPECT_TRUE(program.Stderr().contains(QStringLiteral("\"%1\" now belongs to the group").arg(b.path)))
                    << program.Stderr().toStdString();
            }
        }
    }
}
