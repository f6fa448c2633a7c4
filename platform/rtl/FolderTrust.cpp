#include "platform/rtl/FolderTrust.h"

#include "platform/rtl/FolderAt.h"
#include "platform/rtl/SafePath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The access list as the kernel keeps it in an extended attribute: a 4-byte header holding the
// version, then entries of a 16-bit tag, 16-bit permissions and a 32-bit id, all little-endian.
constexpr char kAccessListName[] = "system.posix_acl_access";
// The list a folder hands to what is made in it (folders keep it beside their own).
constexpr char kDefaultListName[] = "system.posix_acl_default";
constexpr quint32 kAccessListVersion = 2;
constexpr quint16 kTagUserObj = 0x01;
constexpr quint16 kTagUser = 0x02;
constexpr quint16 kTagGroupObj = 0x04;
constexpr quint16 kTagGroup = 0x08;
constexpr quint16 kTagMask = 0x10;
constexpr quint16 kTagOther = 0x20;
constexpr quint16 kPermWrite = 2;
constexpr quint16 kPermAll = 7;

struct TAccessEntry
{
    quint16 Tag = 0;
    quint16 Perm = 0;
    quint32 Id = 0;
};

quint32 LittleEndian(const char* bytes, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The attribute's bytes, asked of the folder through a name that leads to the descriptor itself:
// an O_PATH descriptor serves no fgetxattr, and the folder's path may lead elsewhere by now.
// Without /proc the folder is opened again through its descriptor. False with errno's value in
// `error` (ENODATA: the folder has no access list).
bool AccessListBytes(int folder, std::vector<char>& bytes, int& error, const char* list = kAccessListName)
{
    const QByteArray through = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(folder);
    int reopened = -1;
    const auto get = [&](char* buffer, size_t size) {
        return reopened >= 0 ? ::fgetxattr(reopened, list, buffer, size)
                             : ::getxattr(through.constData(), list, buffer, size);
    };
    ssize_t size = get(nullptr, 0);
    if (size < 0 && errno == ENOENT) {
        reopened = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        size = reopened >= 0 ? get(nullptr, 0) : -1;
    }
    // The list may grow between asking its size and reading it: asked again a few times.
    bool read = false;
    error = size < 0 ? errno : 0;
    for (int round = 0; size >= 0 && !read && round < 8; ++round) {
        bytes.resize(static_cast<size_t>(size));
        const ssize_t got = get(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            read = true;
        } else if (errno == ERANGE) {
            size = get(nullptr, 0);
            error = size < 0 ? errno : ERANGE;
        } else {
            error = errno;
            size = -1;
        }
    }
    if (reopened >= 0)
        ::close(reopened);
    return read;
}

bool ParseAccessList(const std::vector<char>& bytes, std::vector<TAccessEntry>& entries)
{
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0 ||
        LittleEndian(bytes.data(), 4) != kAccessListVersion)
        return false;
    for (size_t at = 4; at < bytes.size(); at += 8) {
        TAccessEntry entry;
        entry.Tag = static_cast<quint16>(LittleEndian(bytes.data() + at, 2));
        entry.Perm = static_cast<quint16>(LittleEndian(bytes.data() + at + 2, 2));
        entry.Id = LittleEndian(bytes.data() + at + 4, 4);
        entries.push_back(entry);
    }
    return true;
}

QString UserName(uid_t uid)
{
    std::vector<char> buffer(4096);
    passwd entry = {};
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found != nullptr && found->pw_name != nullptr ? QString::fromLocal8Bit(found->pw_name)
                                                         : QString::number(uid);
}

// The user of a name in a group's member list; false when the system knows no such user.
bool UserOfName(const char* name, uid_t& uid)
{
    std::vector<char> buffer(4096);
    passwd entry = {};
    passwd* found = nullptr;
    while (::getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr)
        return false;
    uid = found->pw_uid;
    return true;
}

// The enumeration of the user database is one stream for the whole process.
std::mutex UserListMutex;

// How a user other than `user` and root belongs to group `gid`: a phrase naming the group and
// one such member, empty when the group has none. Asked of the system at every call: the
// databases may change while the program runs, and a folder is judged when it is used.
QString OtherGroupMember(gid_t gid, uid_t user)
{
    std::vector<char> buffer(4096);
    group entry = {};
    group* found = nullptr;
    int failed = 0;
    while ((failed = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr) {
        // Nobody can tell who is in it.
        return QStringLiteral("group %1, whose members are not known").arg(gid);
    }
    const QString group =
        found->gr_name != nullptr ? QString::fromLocal8Bit(found->gr_name) : QString::number(gid);
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
        uid_t uid = 0;
        if (!UserOfName(*member, uid) || (uid != user && uid != 0))
            return QStringLiteral("group %1, of which %2 is a member")
                .arg(group, QString::fromLocal8Bit(*member));
    }
    // Members by their primary group are not listed in the group's entry.
    std::lock_guard<std::mutex> lock(UserListMutex);
    QString other;
    std::vector<char> userBuffer(4096);
    ::setpwent();
    for (;;) {
        passwd account = {};
        passwd* next = nullptr;
        const int error = ::getpwent_r(&account, userBuffer.data(), userBuffer.size(), &next);
        if (error == ERANGE && userBuffer.size() < (1u << 20)) {
            userBuffer.resize(userBuffer.size() * 2);
            continue;
        }
        if (error != 0 || next == nullptr)
            break;
        if (next->pw_gid == gid && next->pw_uid != user && next->pw_uid != 0) {
            other = QStringLiteral("group %1, of which %2 is a member")
                        .arg(group, QString::fromLocal8Bit(next->pw_name));
            break;
        }
    }
    ::endpwent();
    return other;
}

QString ModeText(const struct stat& st)
{
    return QStringLiteral("mode %1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

QString OthersAccessToFolder(int folder, const struct stat& st, uid_t user, TFolderAccess access)
{
    const bool change = access == TFolderAccess::Change;
    const mode_t otherBits = change ? S_IWOTH : S_IRWXO;
    const mode_t groupBits = change ? S_IWGRP : S_IRWXG;
    const quint16 asked = change ? kPermWrite : kPermAll;
    if ((st.st_mode & otherBits) != 0)
        return ModeText(st);
    // With an access list the mode's group bits are its mask, which limits every entry but the
    // owner's and the others': without those bits no entry can grant what is asked.
    if ((st.st_mode & groupBits) == 0)
        return QString();
    std::vector<char> bytes;
    int error = 0;
    if (!AccessListBytes(folder, bytes, error)) {
        // No access list (or a file system that keeps none): the mode's group bits are the group's.
        if (error == ENODATA || error == ENOTSUP)
            return OtherGroupMember(st.st_gid, user);
        return QStringLiteral("its access list cannot be read (%1)").arg(SystemReason(error));
    }
    std::vector<TAccessEntry> entries;
    if (!ParseAccessList(bytes, entries))
        return QStringLiteral("its access list is of a form not known here");
    quint16 mask = kPermAll;
    for (const TAccessEntry& entry : entries)
        if (entry.Tag == kTagMask)
            mask = entry.Perm;
    for (const TAccessEntry& entry : entries) {
        const bool grants = (entry.Perm & mask & asked) != 0;
        switch (entry.Tag) {
        case kTagUser:
            if (grants && entry.Id != user && entry.Id != 0)
                return QStringLiteral("an access list entry for user %1").arg(UserName(entry.Id));
            break;
        case kTagGroupObj:
            if (grants) {
                const QString member = OtherGroupMember(st.st_gid, user);
                if (!member.isEmpty())
                    return member;
            }
            break;
        case kTagGroup:
            if (grants) {
                const QString member = OtherGroupMember(entry.Id, user);
                if (!member.isEmpty())
                    return QStringLiteral("an access list entry for ") + member;
            }
            break;
        case kTagUserObj:
        case kTagMask:
        case kTagOther: // the mode's bits for others, looked at above
            break;
        default:
            return QStringLiteral("its access list is of a form not known here");
        }
    }
    return QString();
}

QString OthersDefaultAccessInFolder(int folder, const struct stat& st, uid_t user)
{
    std::vector<char> bytes;
    int error = 0;
    if (!AccessListBytes(folder, bytes, error, kDefaultListName)) {
        // No default list: what is made takes the mode it is made with.
        if (error == ENODATA || error == ENOTSUP)
            return QString();
        return QStringLiteral("its default access list cannot be read (%1)").arg(SystemReason(error));
    }
    std::vector<TAccessEntry> entries;
    if (!ParseAccessList(bytes, entries))
        return QStringLiteral("its default access list is of a form not known here");
    quint16 mask = kPermAll;
    for (const TAccessEntry& entry : entries)
        if (entry.Tag == kTagMask)
            mask = entry.Perm;
    // What is made takes the folder's group where the folder hands it on, else the maker's.
    const gid_t newGroup = (st.st_mode & S_ISGID) != 0 ? st.st_gid : ::getegid();
    for (const TAccessEntry& entry : entries) {
        const bool grants = (entry.Perm & mask & kPermWrite) != 0;
        switch (entry.Tag) {
        case kTagUser:
            if (grants && entry.Id != user && entry.Id != 0)
                return QStringLiteral("a default access list entry for user %1").arg(UserName(entry.Id));
            break;
        case kTagGroupObj:
            if (grants) {
                const QString member = OtherGroupMember(newGroup, user);
                if (!member.isEmpty())
                    return QStringLiteral("a default access list entry for its ") + member;
            }
            break;
        case kTagGroup:
            if (grants) {
                const QString member = OtherGroupMember(entry.Id, user);
                if (!member.isEmpty())
                    return QStringLiteral("a default access list entry for ") + member;
            }
            break;
        case kTagOther: // not limited by the mask
            if ((entry.Perm & kPermWrite) != 0)
                return QStringLiteral("a default access list entry for all other users");
            break;
        case kTagUserObj:
        case kTagMask:
            break;
        default:
            return QStringLiteral("its default access list is of a form not known here");
        }
    }
    return QString();
}

bool OthersMayChangeFolder(int folder, const struct stat& st, uid_t user)
{
    if (st.st_uid != 0 && st.st_uid != user)
        return true;
    return !OthersAccessToFolder(folder, st, user, TFolderAccess::Change).isEmpty();
}

TPrivateFolder::~TPrivateFolder()
{
    Close();
}

TPrivateFolder::TPrivateFolder(TPrivateFolder&& other) noexcept
{
    *this = std::move(other);
}

TPrivateFolder& TPrivateFolder::operator=(TPrivateFolder&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_stat = other.m_stat;
    }
    return *this;
}

void TPrivateFolder::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_stat = {};
}

bool TPrivateFolder::Open(const QString& path, QString* problem)
{
    return Judge(path, false, problem);
}

bool TPrivateFolder::Make(const QString& path, QString* problem)
{
    return Judge(path, true, problem);
}

bool TPrivateFolder::Judge(const QString& path, bool make, QString* problem)
{
    Close();
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const auto fail = [problem](const QString& why) {
        if (problem != nullptr)
            *problem = why;
        return false;
    };
    // The way as to a file of the program's own, the folder itself as its last part and not
    // followed when it is a link; the folder it lies in may be sticky as /tmp is.
    TWalkOptions options;
    options.Trust = TPathTrust::OwnInSticky;
    options.FollowLast = false;
    TJudgedPath at;
    QString why;
    if (!WalkPath(folder, options, at, &why))
        return fail(why);
    if (!at.Exists() && make) {
        if (!MakeFolderAt(at.Folder(), at.Name().constData(), 0700) && errno != EEXIST)
            return fail(QStringLiteral("%1 cannot be made (%2).").arg(folder, SystemReason(errno)));
        // Judged as anything found there is, whoever made it.
        if (!WalkPath(folder, options, at, &why))
            return fail(why);
    }
    if (!at.Exists())
        return fail(QStringLiteral("%1 does not exist.").arg(folder));
    if (S_ISLNK(at.Stat().st_mode))
        return fail(QStringLiteral("%1 is a link, not a folder of its own.").arg(folder));
    if (!S_ISDIR(at.Stat().st_mode))
        return fail(QStringLiteral("%1 is not a folder.").arg(folder));
    const int fd =
        ::openat(at.Folder(), at.Name().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("%1 cannot be opened (%2).").arg(folder, SystemReason(errno)));
    struct stat st = {};
    QString wrong;
    const uid_t user = LinkFollowerUid();
    if (::fstat(fd, &st) != 0 || !SameFile(st, at.Stat())) {
        wrong = QStringLiteral("%1 was replaced while it was looked at.").arg(folder);
    } else if (st.st_uid != user) {
        wrong = QStringLiteral("%1 belongs to another user.").arg(folder);
    } else if (const QString how = OthersAccessToFolder(fd, st, user, TFolderAccess::Enter); !how.isEmpty()) {
        wrong = QStringLiteral("%1 is open to other users (%2).").arg(folder, how);
    }
    if (!wrong.isEmpty()) {
        ::close(fd);
        return fail(wrong);
    }
    m_fd = fd;
    m_path = folder;
    m_stat = st;
    if (problem != nullptr)
        problem->clear();
    return true;
}

QString PrivateFolderProblem(const QString& folder)
{
    TPrivateFolder held;
    QString problem;
    held.Open(folder, &problem);
    return problem;
}
