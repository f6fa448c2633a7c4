#include "platform/rtl/FolderTrust.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/JudgedFolder.h"
#include "platform/rtl/SafePath.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <iostream>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace {

using kvtest::TAccessEntry;

constexpr gid_t kOtherGroup = 65534;

// A user other than the one the test runs as.
uid_t OtherUser()
{
    return ::geteuid() == kvtest::kOtherUser ? kvtest::kOtherUser - 1 : kvtest::kOtherUser;
}

// Whether the group has no member but root: nobody named in its list, nobody else has it as
// primary group. Group 0 is so on a usual system; the cases that need it say when it is not.
bool GroupOfRootAlone(gid_t gid)
{
    const group* entry = ::getgrgid(gid);
    if (entry == nullptr || (entry->gr_mem != nullptr && entry->gr_mem[0] != nullptr))
        return false;
    bool alone = true;
    ::setpwent();
    while (const passwd* account = ::getpwent())
        alone = alone && (account->pw_gid != gid || account->pw_uid == 0);
    ::endpwent();
    return alone;
}

// Whether the other user has the other group as primary group, as "nobody" and "nogroup" are.
bool OtherUserInOtherGroup()
{
    const passwd* account = ::getpwuid(kvtest::kOtherUser);
    return account != nullptr && account->pw_gid == kOtherGroup;
}

QString NameOfUser(uid_t uid)
{
    const passwd* account = ::getpwuid(uid);
    return account != nullptr ? QString::fromLocal8Bit(account->pw_name) : QString::number(uid);
}

QString NameOfGroup(gid_t gid)
{
    const group* entry = ::getgrgid(gid);
    return entry != nullptr ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// An access list with the owner's rwx, the given named entries, the owning group's `group`, the
// mask and nothing for others.
std::vector<TAccessEntry> AccessList(const std::vector<TAccessEntry>& named, unsigned short group,
                                     unsigned short mask)
{
    std::vector<TAccessEntry> entries{{TAccessEntry::UserObj, 7}};
    for (const TAccessEntry& e : named)
        if (e.Tag == TAccessEntry::User)
            entries.push_back(e);
    entries.push_back({TAccessEntry::GroupObj, group});
    for (const TAccessEntry& e : named)
        if (e.Tag == TAccessEntry::Group)
            entries.push_back(e);
    entries.push_back({TAccessEntry::Mask, mask});
    entries.push_back({TAccessEntry::Other, 0});
    return entries;
}

constexpr long kAsMade = -1;

struct TFolderSetUp
{
    mode_t Mode = 0700;
    long Owner = kAsMade;
    long Group = kAsMade;
    // None when empty.
    std::vector<TAccessEntry> Access = {};
};

// Gives the folder its owner, group, mode and access list; false (the test skips) where the
// file system keeps no access lists.
bool PrepareFolder(const QString& folder, const TFolderSetUp& s)
{
    const QByteArray native = QFile::encodeName(folder);
    const uid_t owner = s.Owner == kAsMade ? ::geteuid() : uid_t(s.Owner);
    const gid_t group = s.Group == kAsMade ? ::getegid() : gid_t(s.Group);
    EXPECT_EQ(::chown(native.constData(), owner, group), 0);
    EXPECT_EQ(::chmod(native.constData(), s.Mode), 0);
    if (!s.Access.empty() && !kvtest::SetAccessList(folder, s.Access)) {
        EXPECT_EQ(errno, EOPNOTSUPP) << "the access list was refused";
        return false;
    }
    return true;
}

} // namespace

// The rule every judgement of a folder rests on, asked of real folders: which mode bits, groups
// and access list entries let another user change the folder or reach into it, and what the
// answer says of how. Root and the user themselves never count as others.
TEST(FolderTrust, WhoElseMayChangeOrEnterAFolder)
{
    const bool root = ::geteuid() == 0;
    const uid_t me = ::geteuid();
    const uid_t other = OtherUser();
    const QString nobody = NameOfUser(other);
    const QString otherGroup = NameOfGroup(kOtherGroup);
    // Which of its other members is named depends on the order of the user database.
    const QString otherGroupPhrase = QStringLiteral("group %1, of which ").arg(otherGroup);
    std::vector<TAccessEntry> mineAndRoots{{TAccessEntry::User, 7, 0}};
    if (me != 0)
        mineAndRoots.push_back({TAccessEntry::User, 7, me});
    struct Case
    {
        const char* what;
        TFolderSetUp setUp;
        bool changes;   // OthersMayChangeFolder
        QString enters; // OthersAccessToFolder(..., Enter): how (its start), or "" for nobody
        bool needsRoot = false;
        bool needsRootsGroupAlone = false;
    };
    const std::vector<Case> cases = {
        {"the owner's alone", {0700}, false, ""},
        {"others may look in", {0755}, false, "mode 0755"},
        {"open to all", {0777}, true, "mode 0777"},
        {"sticky and open to all: the caller weighs the sticky bit", {01777}, true, "mode 1777"},
        {"another user's folder, closed to all but them", {0700, other}, true, "", true},
        {"group write, the group root's alone", {0770, kAsMade, 0}, false, "", true, true},
        {"group write, the group has another member",
         {0770, kAsMade, kOtherGroup},
         true,
         otherGroupPhrase,
         true},
        {"the group with another member may only look in",
         {0750, kAsMade, kOtherGroup},
         false,
         otherGroupPhrase,
         true},
        {"an access list entry lets another user write",
         {0700, kAsMade, kAsMade, AccessList({{TAccessEntry::User, 7, other}}, 0, 7)},
         true,
         QStringLiteral("an access list entry for user ") + nobody},
        {"another user's entry limited by the mask",
         {0700, kAsMade, kAsMade, AccessList({{TAccessEntry::User, 7, other}}, 0, 5)},
         false,
         QStringLiteral("an access list entry for user ") + nobody},
        {"another user's entry with nothing left by the mask",
         {0700, kAsMade, kAsMade, AccessList({{TAccessEntry::User, 7, other}}, 0, 0)},
         false,
         ""},
        {"another user may only search the folder",
         {0700, kAsMade, kAsMade, AccessList({{TAccessEntry::User, 1, other}}, 0, 7)},
         false,
         QStringLiteral("an access list entry for user ") + nobody},
        {"entries of the user's own and of root",
         {0700, kAsMade, kAsMade, AccessList(mineAndRoots, 0, 7)},
         false,
         ""},
        {"an entry for a group with another member",
         {0700, kAsMade, kAsMade, AccessList({{TAccessEntry::Group, 7, kOtherGroup}}, 0, 7)},
         true,
         QStringLiteral("an access list entry for ") + otherGroupPhrase},
        {"an entry for a group root's alone",
         {0700, kAsMade, 0, AccessList({{TAccessEntry::Group, 7, 0}}, 0, 7)},
         false,
         "",
         true,
         true},
        {"the owning group with another member, its write taken by the mask",
         {0700, kAsMade, kOtherGroup, AccessList({{TAccessEntry::User, 7, 0}}, 7, 5)},
         false,
         otherGroupPhrase,
         true},
        {"the owning group with another member, the mask leaving its write",
         {0700, kAsMade, kOtherGroup, AccessList({{TAccessEntry::User, 5, 0}}, 7, 7)},
         true,
         otherGroupPhrase,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) {
            std::cout << "[  SKIPPED ] " << c.what << ": needs the superuser to give the folder away\n";
            continue;
        }
        if (c.needsRootsGroupAlone && !GroupOfRootAlone(0)) {
            std::cout << "[  SKIPPED ] " << c.what << ": group 0 has members besides root here\n";
            continue;
        }
        if (c.enters.contains(otherGroup) && !OtherUserInOtherGroup()) {
            std::cout << "[  SKIPPED ] " << c.what << ": " << nobody.toStdString() << " is not in group "
                      << otherGroup.toStdString() << " here\n";
            continue;
        }
        kvtest::TempDir dir;
        const QString folder = dir.File(QStringLiteral("team"));
        ASSERT_TRUE(QDir().mkdir(folder));
        if (!PrepareFolder(folder, c.setUp))
            GTEST_SKIP() << "the file system keeps no access lists";
        const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st = {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        EXPECT_EQ(OthersMayChangeFolder(fd, st, me), c.changes);
        const QString how = OthersAccessToFolder(fd, st, me, TFolderAccess::Enter);
        EXPECT_TRUE(c.enters.isEmpty() ? how.isEmpty() : how.startsWith(c.enters)) << how.toStdString();
        ::close(fd);
    }
}

// A private folder is a real folder of the user's that no other user may enter or change, on a
// way nobody else can change: the temporary files and the socket go only into such a one, and
// the reason names what is wrong.
TEST(FolderTrust, APrivateFolderIsTheUsersAloneOnAWayNobodyElseCanChange)
{
    const bool root = ::geteuid() == 0;
    const QString nobody = NameOfUser(OtherUser());
    struct Case
    {
        const char* what;
        mode_t parentMode;
        TFolderSetUp setUp;
        const char* made; // "folder", "link" or "" (nothing there)
        QString told;     // after the folder's path; "" when it serves
        bool needsRoot = false;
    };
    const std::vector<Case> cases = {
        {"the user's alone", 0755, {0700}, "folder", ""},
        {"in root's sticky folder, as in /tmp", 01777, {0700}, "folder", ""},
        {"others may look in", 0755, {0755}, "folder", " is open to other users (mode 0755)."},
        {"an access list lets another user search it",
         0755,
         {0700, kAsMade, kAsMade, AccessList({{TAccessEntry::User, 1, OtherUser()}}, 0, 7)},
         "folder",
         QStringLiteral(" is open to other users (an access list entry for user %1).").arg(nobody)},
        {"its group root's alone may look in", 0755, {0750, kAsMade, 0}, "folder", "", true},
        {"another user's", 0755, {0700, kvtest::kOtherUser}, "folder", " belongs to another user.", true},
        {"a link to a private folder", 0755, {}, "link", " is a link, not a folder of its own."},
        {"missing", 0755, {}, "", " does not exist."},
        {"in a folder others may change",
         0777,
         {0700},
         "folder",
         "<parent> is a folder that other users can change."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root)
            continue;
        if (c.setUp.Group == 0 && !GroupOfRootAlone(0))
            continue;
        kvtest::TempDir dir;
        const QString parent = dir.File(QStringLiteral("parent"));
        const QString folder = parent + QStringLiteral("/run");
        ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("elsewhere"))));
        ASSERT_TRUE(QDir().mkdir(parent));
        ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), c.parentMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.File(QStringLiteral("elsewhere"))).constData(), 0700), 0);
        if (std::string(c.made) == "folder") {
            ASSERT_TRUE(QDir().mkdir(folder));
            if (!PrepareFolder(folder, c.setUp))
                GTEST_SKIP() << "the file system keeps no access lists";
        } else if (std::string(c.made) == "link") {
            ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("elsewhere")), folder));
        }
        TPrivateFolder held;
        QString problem;
        const bool open = held.Open(folder, &problem);
        QString told = c.told;
        told = told.startsWith(u'<') ? told.replace(QStringLiteral("<parent>"), parent) : folder + told;
        EXPECT_EQ(problem.toStdString(), c.told.isEmpty() ? std::string() : told.toStdString());
        EXPECT_EQ(open, c.told.isEmpty());
        EXPECT_EQ(held.IsOpen(), open);
        EXPECT_EQ(PrivateFolderProblem(folder), problem);
        if (open) {
            struct stat st = {};
            ASSERT_EQ(::fstat(held.Fd(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(held.Path(), folder);
        }
        // Made where it stands already, a folder of the user's own that others may look into is
        // closed to them, and then serves; one of the user's alone keeps its mode.
        if (std::string(c.made) == "folder" && c.setUp.Owner == kAsMade && c.parentMode == 0755) {
            struct stat before = {};
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &before), 0);
            EXPECT_TRUE(MakePrivateFolder(folder, &problem)) << problem.toStdString();
            struct stat after = {};
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, before.st_mode & 0700);
            if ((before.st_mode & 077) != 0 && c.setUp.Access.empty()) {
                EXPECT_EQ(PrivateFolderProblem(folder), QString());
            }
        }
        // Made where it is missing, only where it could serve.
        if (std::string(c.made).empty() || std::string(c.what) == "in a folder others may change") {
            if (!std::string(c.made).empty()) {
                ASSERT_TRUE(QDir().rmdir(folder));
            }
            const bool made = held.Make(folder, &problem);
            EXPECT_EQ(made, c.parentMode != 0777) << problem.toStdString();
            EXPECT_EQ(QFileInfo::exists(folder), made);
            struct stat st = {};
            if (made && ::stat(QFile::encodeName(folder).constData(), &st) == 0) {
                EXPECT_EQ(st.st_mode & 07777, 0700u);
            }
            // Made anew by the program's own folders' way, it is private from the start.
            if (made && c.parentMode == 0755) {
                ASSERT_TRUE(QDir().rmdir(folder));
                EXPECT_TRUE(MakePrivateFolder(folder, &problem)) << problem.toStdString();
                ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0700u);
                EXPECT_EQ(PrivateFolderProblem(folder), QString());
            }
        }
    }
}

// A folder's default access list is what every file and folder made in it takes for its own
// list. An entry in it that gives another user, a group with another member, or all others
// write is said, and a folder with one holds no file of the program's own; an entry the default
// mask leaves without write, the user's own and root's are not. The owning group's entry goes to
// the group what is made takes: the folder's where it hands its group on, else the maker's.
TEST(FolderTrust, ADefaultAccessListThatHandsNewFilesToOthersIsSaid)
{
    const uid_t me = ::geteuid();
    const uid_t other = OtherUser();
    const QString nobody = NameOfUser(other);
    const bool root = me == 0;
    const auto defaults = [](const std::vector<TAccessEntry>& named, unsigned short mask, unsigned short others,
                             unsigned short group = 5) {
        std::vector<TAccessEntry> entries = AccessList(named, group, mask);
        entries.back().Perm = others;
        return entries;
    };
    const QString otherGroupPhrase = QStringLiteral("group %1, of which ").arg(NameOfGroup(kOtherGroup));
    std::vector<TAccessEntry> mineAndRoots{{TAccessEntry::User, 7, 0}};
    if (me != 0)
        mineAndRoots.push_back({TAccessEntry::User, 7, me});
    struct Case
    {
        const char* what;
        std::vector<TAccessEntry> list; // none when empty
        QString told;                   // its start, or "" for nobody
        bool needsOtherGroup = false;
        // The folder's own group and mode: with the set-group-id bit what is made in it takes
        // the folder's group, else the group of the user who makes it.
        long group = kAsMade;
        mode_t mode = 0755;
        bool needsMakersGroupAlone = false;
    };
    const std::vector<Case> cases = {
        {"no default list", {}, ""},
        {"a named user's entry with write",
         defaults({{TAccessEntry::User, 7, other}}, 7, 0),
         QStringLiteral("a default access list entry for user ") + nobody},
        {"a named group's entry with write, the group with another member",
         defaults({{TAccessEntry::Group, 7, kOtherGroup}}, 7, 0),
         QStringLiteral("a default access list entry for group %1, of which ").arg(NameOfGroup(kOtherGroup)),
         true},
        {"the entry for all others with write", defaults({}, 7, 7),
         QStringLiteral("a default access list entry for all other users")},
        {"a named user's write taken by the default mask", defaults({{TAccessEntry::User, 7, other}}, 5, 5), ""},
        {"others may only read what is made", defaults({}, 7, 5), ""},
        {"the user's own entry and root's", defaults(mineAndRoots, 7, 0), ""},
        {"a named group's entry without write, the group with another member",
         defaults({{TAccessEntry::Group, 5, kOtherGroup}}, 7, 0), "", true},
        {"a named group's entry with write, the group root's alone",
         defaults({{TAccessEntry::Group, 7, 0}}, 7, 0), "", false, kAsMade, 0755, true},
        {"the owning group's write, what is made taking the maker's group, which has no other member",
         defaults({}, 7, 0, 7), "", false, kAsMade, 0755, true},
        {"the owning group's write, the folder handing on its group with another member",
         defaults({}, 7, 0, 7), QStringLiteral("a default access list entry for its ") + otherGroupPhrase, true,
         kOtherGroup, 02755},
        {"the owning group's write, the folder's group with another member not handed on",
         defaults({}, 7, 0, 7), "", true, kOtherGroup, 0755, true},
        {"the owning group without write, the folder handing on its group with another member",
         defaults({}, 7, 0, 5), "", true, kOtherGroup, 02755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsOtherGroup && !OtherUserInOtherGroup()) {
            std::cout << "[  SKIPPED ] " << c.what << ": " << nobody.toStdString() << " is not in group "
                      << NameOfGroup(kOtherGroup).toStdString() << " here\n";
            continue;
        }
        if (c.group != kAsMade && !root) {
            std::cout << "[  SKIPPED ] " << c.what << ": needs the superuser to give the folder another group\n";
            continue;
        }
        if (c.needsMakersGroupAlone && !GroupOfRootAlone(::getegid())) {
            std::cout << "[  SKIPPED ] " << c.what << ": group " << ::getegid() << " has other members here\n";
            continue;
        }
        kvtest::TempDir dir;
        const QString folder = dir.File(QStringLiteral("team"));
        ASSERT_TRUE(QDir().mkdir(folder));
        if (c.group != kAsMade) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), me, gid_t(c.group)), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        if (!c.list.empty() && !kvtest::SetDefaultAccessList(folder, c.list))
            GTEST_SKIP() << "the file system keeps no access lists";
        const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st = {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        const QString how = OthersDefaultAccessInFolder(fd, st, me);
        EXPECT_TRUE(c.told.isEmpty() ? how.isEmpty() : how.startsWith(c.told)) << how.toStdString();
        // The folder itself stays closed: only what is made in it is handed on.
        EXPECT_FALSE(OthersMayChangeFolder(fd, st, me));
        ::close(fd);

        const QString own = TrustedPathProblem(folder + QStringLiteral("/Kurvex.ini"));
        if (c.told.isEmpty()) {
            EXPECT_TRUE(own.isEmpty()) << own.toStdString();
        } else {
            EXPECT_TRUE(own.startsWith(folder + QStringLiteral(" is a folder that lets other users change what is "
                                                                "made in it (") +
                                       c.told))
                << own.toStdString();
        }
    }
}

// A user who is not root, with a group of their own: the user is no other member of their own
// group, whether they have it as their primary group or are named in its member list, and root
// is none of root's group. Such a folder of theirs, open to the group, is closed to everyone
// else. Judged for users of the system's own database that have such a group.
TEST(FolderTrust, AUsersOwnGroupHasNoOtherMember)
{
    // Every account's user and primary group, and the named members of every group.
    std::vector<std::pair<uid_t, gid_t>> accounts;
    ::setpwent();
    while (const passwd* account = ::getpwent())
        accounts.emplace_back(account->pw_uid, account->pw_gid);
    ::endpwent();
    const auto listed = [](gid_t gid) {
        std::vector<uid_t> members;
        if (const group* entry = ::getgrgid(gid); entry != nullptr && entry->gr_mem != nullptr) {
            for (char** name = entry->gr_mem; *name != nullptr; ++name) {
                const passwd* account = ::getpwnam(*name);
                members.push_back(account != nullptr ? account->pw_uid : uid_t(-1));
            }
        }
        return members;
    };
    // Whether `gid` has no member but `user` (and root), by primary group or by name.
    const auto alone = [&](gid_t gid, uid_t user) {
        for (const auto& [uid, primary] : accounts)
            if (primary == gid && uid != user && uid != 0)
                return false;
        for (const uid_t uid : listed(gid))
            if (uid != user && uid != 0)
                return false;
        return ::getgrgid(gid) != nullptr;
    };
    struct TFound
    {
        const char* what;
        uid_t user = 0;
        gid_t gid = 0;
        bool found = false;
    };
    TFound primary{"the user's primary group"};
    TFound named{"a group that names the user alone"};
    for (const auto& [uid, gid] : accounts) {
        if (uid == 0)
            continue;
        if (!primary.found && gid != 0 && alone(gid, uid))
            primary = {primary.what, uid, gid, true};
        if (named.found)
            continue;
        ::setgrent();
        while (const group* entry = ::getgrent()) {
            const std::vector<uid_t> members = listed(entry->gr_gid);
            if (entry->gr_gid != 0 && members.size() == 1 && members[0] == uid && alone(entry->gr_gid, uid)) {
                named = {named.what, uid, entry->gr_gid, true};
                break;
            }
        }
        ::endgrent();
    }
    // Root is no other member either: a folder of the user's given root's group.
    TFound rootsGroup{"root's group, root its only member"};
    if (primary.found && GroupOfRootAlone(0))
        rootsGroup = {rootsGroup.what, primary.user, 0, true};
    for (const TFound& f : {primary, named, rootsGroup}) {
        SCOPED_TRACE(f.what);
        if (!f.found) {
            std::cout << "[  SKIPPED ] " << f.what << ": no such user here\n";
            continue;
        }
        for (const mode_t mode : {mode_t(0775), mode_t(0770)}) {
            kvtest::TempDir dir;
            const QString folder = dir.File(QStringLiteral("own"));
            ASSERT_TRUE(QDir().mkdir(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
            const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            struct stat st = {};
            ASSERT_EQ(::fstat(fd, &st), 0);
            // The folder as the user has it (given to them where the test may, else as told).
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), f.user, f.gid), 0);
                ASSERT_EQ(::fstat(fd, &st), 0);
            } else {
                st.st_uid = f.user;
                st.st_gid = f.gid;
            }
            EXPECT_FALSE(OthersMayChangeFolder(fd, st, f.user));
            const QString how = OthersAccessToFolder(fd, st, f.user, TFolderAccess::Enter);
            EXPECT_EQ(how.toStdString(), mode == 0775 ? "mode 0775" : "");
            // Anyone else in the user's place finds the group holds another member.
            const uid_t someoneElse =
                f.user == kvtest::kOtherUser ? kvtest::kOtherUser - 1 : kvtest::kOtherUser;
            if (f.gid != 0) {
                EXPECT_TRUE(OthersAccessToFolder(fd, st, someoneElse, TFolderAccess::Change)
                                .startsWith(QStringLiteral("group ")));
            }
            ::close(fd);
        }
    }
}

// A folder that cannot be made is said with the reason the system gives, whether the way to it
// fails (a file where a folder should be, a name longer than a folder entry may be) or the
// making itself (the process file system, where not even the superuser makes a folder, stands
// for a folder the user may not write to). Asked without a place for the reason, the call gives
// the same reason in errno.
TEST(FolderTrust, AFolderThatCannotBeMadeIsSaidWithTheSystemsReason)
{
    kvtest::TempDir dir;
    const QString file = dir.Write(QStringLiteral("file"), "a file");
    const QString tooLong = dir.File(QString(NAME_MAX + 1, u'n'));
    const QString inProc = QStringLiteral("/proc/kv-folder");
    struct statfs fs = {};
    const bool proc = ::statfs("/proc", &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
    int procError = 0;
    if (proc) {
        ASSERT_NE(::mkdir(QFile::encodeName(inProc).constData(), 0700), 0);
        procError = errno;
    } else {
        std::cout << "[  SKIPPED ] no process file system at /proc\n";
    }
    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    const struct
    {
        const char* What;
        QString Path;
        int Error;
        QString Told;
    } cases[] = {
        {"under a file", file + QStringLiteral("/sub"), ENOTDIR,
         file + QStringLiteral(" cannot be looked at (") + reason(ENOTDIR) + QStringLiteral(").")},
        {"a name too long", tooLong, ENAMETOOLONG,
         tooLong + QStringLiteral(" cannot be looked at (") + reason(ENAMETOOLONG) + QStringLiteral(").")},
        {"where nothing can be made", inProc, procError,
         inProc + QStringLiteral(" cannot be made (") + reason(procError) + QStringLiteral(").")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Error == 0)
            continue;
        QString problem;
        errno = 0;
        EXPECT_FALSE(MakePrivateFolder(c.Path, &problem));
        EXPECT_EQ(errno, c.Error);
        EXPECT_EQ(problem.toStdString(), c.Told.toStdString());
        errno = 0;
        EXPECT_FALSE(MakePrivateFolder(c.Path));
        EXPECT_EQ(errno, c.Error);
        EXPECT_FALSE(QFileInfo::exists(c.Path));
    }
}
