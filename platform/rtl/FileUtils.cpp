#include "platform/rtl/FileUtils.h"

#include "platform/rtl/SafePath.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Days from 1 March of year 0 style civil date arithmetic, exact for the proleptic Gregorian
// calendar; the date serial counts from 30 December 1899.
qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

void CivilFromDays(qint64 z, int& year, int& month, int& day)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

const qint64 kSerialEpoch = DaysFromCivil(1899, 12, 30);

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

bool LocalTimeOf(const QString& fileName, struct tm& local)
{
    struct stat st {};
    if (::stat(Native(fileName).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    time_t t = st.st_mtime;
    return ::localtime_r(&t, &local) != nullptr;
}

// Renames without replacing: the kernel's no-replace rename where the file system offers it,
// else a hard link plus unlink, which also refuses an existing target.
bool RenameNoReplaceAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to)
{
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::linkat(fromDir, from.constData(), toDir, to.constData(), 0) != 0)
        return false;
    ::unlinkat(fromDir, from.constData(), 0);
    return true;
}

// Walks to the folder of a name that is itself worked on (renamed, replaced, removed): a link
// in the last part is that name, not followed.
bool WalkToName(const QString& path, TJudgedPath& at)
{
    return WalkToEntry(path, TPathTrust::Named, at);
}

bool CopyContent(int in, int out)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// The reason a path that holds something else than a regular file is refused.
QString NotRegularReason(mode_t mode)
{
    return S_ISDIR(mode) ? SystemReason(EISDIR) : QStringLiteral("It is not a regular file.");
}

// Writes everything or fails with errno set; a write that takes no byte counts as a full disk.
bool WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t w = ::write(fd, data, static_cast<size_t>(std::min<qint64>(size, qint64(1) << 30)));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return false;
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        data += w;
        size -= w;
    }
    return true;
}

// The temporary files of a save are hidden beside their target: "." + name + ".save-" + a
// random number in base 36.
QByteArray TempPrefix(const QByteArray& base)
{
    return '.' + base + ".save-";
}

bool IsTempSuffix(const char* suffix)
{
    if (*suffix == 0)
        return false;
    for (; *suffix; ++suffix)
        if (!((*suffix >= '0' && *suffix <= '9') || (*suffix >= 'a' && *suffix <= 'z')))
            return false;
    return true;
}

// A temporary file older than this that nobody holds is what a killed save left behind.
constexpr time_t StaleTempSeconds = 60;

// Removes the temporaries that earlier saves of `base` in the folder left when they were
// killed. A live save holds a lock on its temporary file from the moment it is made until it is
// renamed or removed; the age keeps the one that was just made and not locked yet. Only regular
// files of this user with the save's own name are looked at, never through a link, and only in
// the folder the save walked to.
void RemoveStaleTemps(int folder, const QByteArray& base)
{
    const QByteArray prefix = TempPrefix(base);
    const int dirFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return;
    }
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.constData(), static_cast<size_t>(prefix.size())) != 0 ||
            !IsTempSuffix(entry->d_name + prefix.size()))
            continue;
        const int fd =
            ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            now - st.st_mtime >= StaleTempSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still locked while it goes, so that no save can take it up in between.
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// A fresh file beside `base` in the folder under a name of its own: the new content is written
// there and then renamed over the file. It is made the user's alone (0600: a default access list
// of the folder, which the new file takes for its own, then has an empty mask and gives nobody
// anything) and is given its readers on its descriptor afterwards, before anything is written. The
// file is created, never opened through a link, and locked for as long as the save lives.
int CreateSibling(int folder, const QByteArray& base, QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TempPrefix(base) + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        int fd = -1;
        do {
            fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST)
            return fd;
    }
    return -1;
}

// The attribute in which the kernel keeps a file's access list: a version word (2), then
// entries of a 16-bit tag, 16-bit permissions and a 32-bit id, all little-endian.
constexpr const char kAccessListAttribute[] = "system.posix_acl_access";
constexpr quint32 kAccessListVersion = 2;
constexpr quint16 kUserObjTag = 0x01;
constexpr quint16 kUserTag = 0x02;
constexpr quint16 kGroupOwnerTag = 0x04;
constexpr quint16 kGroupTag = 0x08;
constexpr quint16 kMaskTag = 0x10;
constexpr quint16 kOtherTag = 0x20;

// The file system keeps no access lists at all.
bool KeepsNoAccessLists(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

quint16 HalfAt(const QByteArray& bytes, qsizetype at)
{
    return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8;
}

quint32 WordAt(const QByteArray& bytes, qsizetype at)
{
    return quint32(HalfAt(bytes, at)) | quint32(HalfAt(bytes, at + 2)) << 16;
}

// Who may use a file: its owner, its mode, its group and its access list (empty: none, the mode
// says it all).
struct TReaders
{
    uid_t Owner = 0;
    mode_t Mode = 0;
    gid_t Group = 0;
    QByteArray AccessList;

    bool operator==(const TReaders&) const = default;
};

// The readers of the file open at fd. False with errno set when they cannot be told, or the
// list is not one this program understands: a replace then does not guess.
bool ReadReaders(int fd, TReaders& readers)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    readers.Owner = st.st_uid;
    readers.Mode = st.st_mode & 07777;
    readers.Group = st.st_gid;
    readers.AccessList.clear();
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, kAccessListAttribute, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || KeepsNoAccessLists(errno);
        QByteArray list(size, '\0');
        const ssize_t got = ::fgetxattr(fd, kAccessListAttribute, list.data(), static_cast<size_t>(size));
        if (got < 0 && errno == ERANGE)
            continue; // it grew in between
        if (got < 0)
            return false;
        list.resize(got);
        if (list.size() < 4 || (list.size() - 4) % 8 != 0 || WordAt(list, 0) != kAccessListVersion) {
            errno = EINVAL;
            return false;
        }
        readers.AccessList = list;
        return true;
    }
}

// One entry of an access list: its tag, its permissions (4 read, 2 write, 1 search) and, for a
// named user or group, the id.
struct TListEntry
{
    quint16 Tag = 0;
    quint16 Perm = 0;
    quint32 Id = 0;
};

// The entries that decide for everyone but the owner, as the kernel reads them. A file without a
// list has the two its mode stands for, and so has one whose list's mask (the mode's group bits)
// grants nothing: the kernel then does not look at the list at all, and a named user or a member
// of a named group is judged as all others are, by the mode alone.
std::vector<TListEntry> EntriesOf(const TReaders& readers)
{
    if (readers.AccessList.isEmpty() || (readers.Mode & S_IRWXG) == 0)
        return {{kGroupOwnerTag, quint16(readers.Mode >> 3 & 7), 0}, {kOtherTag, quint16(readers.Mode & 7), 0}};
    std::vector<TListEntry> entries;
    const QByteArray& list = readers.AccessList;
    for (qsizetype at = 4; at + 8 <= list.size(); at += 8)
        entries.push_back({HalfAt(list, at), HalfAt(list, at + 2), WordAt(list, at + 4)});
    return entries;
}

// The requests that permissions grant, one bit for each combination of read, write and search
// asked at once.
unsigned Requests(unsigned perm)
{
    unsigned granted = 0;
    for (unsigned request = 0; request < 8; ++request)
        if ((request & ~perm) == 0)
            granted |= 1u << request;
    return granted;
}

// What an account other than the file's owner may do with it, decided as the kernel decides it:
// its entry as a named user, else every entry of a group it is in (any one of them may grant a
// request), else the entry of all others; the mask bounds all but the owner's and the others'.
// `user` is the account's id, none when no entry names it.
unsigned GrantedRequests(const std::vector<TListEntry>& entries, gid_t fileGroup, std::optional<quint32> user,
                         const std::vector<quint32>& groups)
{
    const auto member = [&groups](quint32 group) { return std::find(groups.begin(), groups.end(), group) != groups.end(); };
    unsigned mask = 7;
    for (const TListEntry& e : entries)
        if (e.Tag == kMaskTag)
            mask = e.Perm;
    for (const TListEntry& e : entries)
        if (e.Tag == kUserTag && user && e.Id == *user)
            return Requests(e.Perm & mask);
    bool matched = false;
    unsigned granted = 0;
    for (const TListEntry& e : entries) {
        if ((e.Tag == kGroupOwnerTag && member(fileGroup)) || (e.Tag == kGroupTag && member(e.Id))) {
            matched = true;
            granted |= Requests(e.Perm & mask);
        }
    }
    if (matched)
        return granted;
    for (const TListEntry& e : entries)
        if (e.Tag == kOtherTag)
            return Requests(e.Perm);
    return Requests(0);
}

// Whether nobody may do more with a file of the readers `now` than with one of `before`: the
// same owner, no set-id bit more, and every account that either list names, or neither, in
// every combination of the groups either file names, granted nothing more by the one than by
// the other. False too when there are too many groups to weigh.
bool NobodyGetsMore(const TReaders& now, const TReaders& before)
{
    if (now == before)
        return true;
    if (now.Owner != before.Owner || (now.Mode & ~before.Mode & (S_ISUID | S_ISGID)) != 0)
        return false;
    const std::vector<TListEntry> nowEntries = EntriesOf(now), beforeEntries = EntriesOf(before);
    std::vector<std::optional<quint32>> users = {std::nullopt};
    std::vector<quint32> groups = {now.Group, before.Group};
    for (const std::vector<TListEntry>* entries : {&nowEntries, &beforeEntries}) {
        for (const TListEntry& e : *entries) {
            if (e.Tag == kUserTag && e.Id != now.Owner)
                users.push_back(e.Id);
            else if (e.Tag == kGroupTag)
                groups.push_back(e.Id);
        }
    }
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    if (groups.size() > 12)
        return false;
    for (const std::optional<quint32>& user : users) {
        for (unsigned combination = 0; combination < 1u << groups.size(); ++combination) {
            std::vector<quint32> in;
            for (size_t i = 0; i < groups.size(); ++i)
                if (combination >> i & 1)
                    in.push_back(groups[i]);
            if ((GrantedRequests(nowEntries, now.Group, user, in) &
                 ~GrantedRequests(beforeEntries, before.Group, user, in)) != 0)
                return false;
        }
    }
    return true;
}

// The old file's readers for a new file of another group, one the user could not give it the
// old one's (a group the user is not in): the members of that group, who were not in the old
// one, read the old file as all others did, and get what both the old group and all others had
// (the less of the two), or with `nothing` no more than nothing. The set-group bit goes: the
// group is none the user chose.
TReaders WithGroup(const TReaders& old, gid_t group, bool nothing)
{
    TReaders readers = old;
    readers.Group = group;
    readers.Mode &= ~static_cast<mode_t>(S_ISGID);
    if (readers.AccessList.isEmpty()) {
        const mode_t kept = nothing ? 0 : (old.Mode >> 3) & old.Mode & 7;
        readers.Mode = (readers.Mode & ~static_cast<mode_t>(S_IRWXG)) | kept << 3;
        return readers;
    }
    // In a list the group's entry says it; the mode's group bits are the mask, which stays.
    quint16 others = 0;
    for (const TListEntry& e : EntriesOf(old))
        if (e.Tag == kOtherTag)
            others = e.Perm;
    QByteArray& list = readers.AccessList;
    for (qsizetype at = 4; at + 8 <= list.size(); at += 8) {
        if (HalfAt(list, at) == kGroupOwnerTag) {
            const quint16 kept = nothing ? 0 : HalfAt(list, at + 2) & others;
            list[at + 2] = char(kept & 0xFF);
            list[at + 3] = 0;
        }
    }
    return readers;
}

// The old file's readers for a new file of another group, the old group named in its list: its
// members keep what they had of the old file (less than all others, say, which they would get as
// members of no named group), the new group gets the less of the old group's and all others' as
// WithGroup gives it, and every other entry gives what it gave, as the kernel read the old file
// (EntriesOf). The mask grants what the entries give; where they give nothing it still grants
// read, which no entry has, as the kernel ignores a list whose mask is empty.
TReaders WithGroupNamed(const TReaders& old, gid_t group)
{
    quint16 mask = 7, others = 0, oldGroup = 0;
    std::vector<TListEntry> users, groups;
    const std::vector<TListEntry> entries = EntriesOf(old);
    for (const TListEntry& e : entries)
        if (e.Tag == kMaskTag)
            mask = e.Perm;
    for (const TListEntry& e : entries) {
        if (e.Tag == kOtherTag)
            others = e.Perm;
        else if (e.Tag == kGroupOwnerTag)
            oldGroup = e.Perm & mask;
        else if (e.Tag == kUserTag)
            users.push_back({e.Tag, quint16(e.Perm & mask), e.Id});
        else if (e.Tag == kGroupTag)
            groups.push_back({e.Tag, quint16(e.Perm & mask), e.Id});
    }
    const auto named =
        std::find_if(groups.begin(), groups.end(), [&](const TListEntry& e) { return e.Id == old.Group; });
    if (named != groups.end())
        named->Perm |= oldGroup;
    else
        groups.push_back({kGroupTag, oldGroup, old.Group});
    const auto byId = [](const TListEntry& a, const TListEntry& b) { return a.Id < b.Id; };
    std::sort(users.begin(), users.end(), byId);
    std::sort(groups.begin(), groups.end(), byId);
    const quint16 owner = quint16(old.Mode >> 6 & 7), groupEntry = oldGroup & others;
    quint16 grants = groupEntry;
    for (const std::vector<TListEntry>* list : {&users, &groups})
        for (const TListEntry& e : *list)
            grants |= e.Perm;
    if (grants == 0)
        grants = 4;

    TReaders readers = old;
    readers.Group = group;
    readers.Mode =
        (old.Mode & ~static_cast<mode_t>(S_ISGID | 0777)) | mode_t(owner) << 6 | mode_t(grants) << 3 | others;
    QByteArray& list = readers.AccessList;
    list.clear();
    const auto put = [&list](quint16 tag, quint16 perm, quint32 id) {
        for (const quint32 value : {quint32(tag) | quint32(perm) << 16, id})
            for (int i = 0; i < 4; ++i)
                list += char(value >> (8 * i) & 0xFF);
    };
    for (int i = 0; i < 4; ++i)
        list += char(kAccessListVersion >> (8 * i) & 0xFF);
    constexpr quint32 kNoId = 0xFFFFFFFFu;
    put(kUserObjTag, owner, kNoId);
    for (const TListEntry& e : users)
        put(kUserTag, e.Perm, e.Id);
    put(kGroupOwnerTag, groupEntry, kNoId);
    for (const TListEntry& e : groups)
        put(kGroupTag, e.Perm, e.Id);
    put(kMaskTag, grants, kNoId);
    put(kOtherTag, others, kNoId);
    return readers;
}

// The first step that the file system refused, for the reason of a save that cannot go on.
void NoteRefusal(bool done, int& refused)
{
    if (!done && refused == 0)
        refused = errno != 0 ? errno : EPERM;
}

// Gives the file at fd the access list and mode of `want`, the list first: its mode grants
// nobody anything until the list is what it will be, so that no entry a default list of the
// folder gave it is ever live (the mask that the mode's group bits are opens only with the
// final list). A step the file system refuses (it keeps no modes or lists, or only the one its
// mount gives every file) is noted in `refused` and the rest still done: what the file is in
// the end is judged afterwards.
void SetListAndMode(int fd, const TReaders& want, int& refused)
{
    if (want.AccessList.isEmpty()) {
        const bool removed = ::fremovexattr(fd, kAccessListAttribute) == 0 || errno == ENODATA ||
                             KeepsNoAccessLists(errno);
        NoteRefusal(removed, refused);
    } else {
        // The list sets the mode's permission bits too (the group's bits show its mask).
        NoteRefusal(::fsetxattr(fd, kAccessListAttribute, want.AccessList.constData(),
                                static_cast<size_t>(want.AccessList.size()), 0) == 0,
                    refused);
    }
    NoteRefusal(::fchmod(fd, want.Mode) == 0, refused);
}

// Gives the file at fd, not yet in the old file's place, the old file's readers: its group, its
// mode and its access list whole (named users and groups, mask, group entry), or no list where
// the old file had none, whatever the folder's default list gave the new one when it was made.
// The file is first closed to all but its owner, and its list is set or removed before its mode
// grants anything (SetListAndMode). Where the user may not give the file the old group (a group
// the user is not in), the group it has gets what its members had of the old file (WithGroup),
// and *groupChanged says so. Where the file system refuses a step, the file as it made it is
// judged: it goes on when it gives nobody more than the old one gave. False with the reason
// otherwise: the new file then never takes the old one's place.
bool HandOnReaders(int fd, const TReaders& old, bool* groupChanged, QString* why)
{
    int refused = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *why = SystemReason(errno);
        return false;
    }
    if ((st.st_mode & 077) != 0)
        NoteRefusal(::fchmod(fd, st.st_mode & 0700) == 0, refused);
    const bool groupGiven = st.st_gid == old.Group || ::fchown(fd, static_cast<uid_t>(-1), old.Group) == 0;
    // The mode after the change of group, which would drop its set-id bits. Where the group is
    // another, it gets its share of the old readers; where that would still give someone more
    // (the old group's members read less than all others, or an entry of a named group gave its
    // members less than all others had), the old group is named in the list with what its
    // members had, or else the new group gets nothing. Only readers that give nobody more than
    // the old file are ever given, and the file is closed again before the next are tried.
    std::vector<TReaders> wants;
    if (groupGiven) {
        wants.push_back(old);
    } else {
        for (const TReaders& want : {WithGroup(old, st.st_gid, false), WithGroupNamed(old, st.st_gid),
                                     WithGroup(old, st.st_gid, true)})
            if (NobodyGetsMore(want, old))
                wants.push_back(want);
    }
    for (const TReaders& want : wants) {
        SetListAndMode(fd, want, refused);
        TReaders made;
        if (!ReadReaders(fd, made)) {
            *why = QStringLiteral("Who may read the new file cannot be told: ") + SystemReason(errno);
            return false;
        }
        if (NobodyGetsMore(made, old)) {
            *groupChanged = made.Group != old.Group;
            return true;
        }
        NoteRefusal(::fchmod(fd, st.st_mode & 0700) == 0, refused);
    }
    *why = refused != 0 ? QStringLiteral("The new file cannot be given who may read the old one (%1), and as the "
                                         "file system made it, others could do more with it than with the old one.")
                              .arg(SystemReason(refused))
                        : QStringLiteral("The new file cannot be given who may read the old one.");
    return false;
}

// The name of a group as the user knows it, else its number.
QString GroupName(gid_t group)
{
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(group);
}

std::mutex saveNoticeLock;
std::function<void(const QString&)> saveNoticeSink;

// Tells the user of what a save did that they did not ask for.
void TellSaveNotice(const QString& text)
{
    std::function<void(const QString&)> sink;
    {
        const std::lock_guard<std::mutex> hold(saveNoticeLock);
        sink = saveNoticeSink;
    }
    if (sink) {
        sink(text);
    } else {
        std::fprintf(stderr, "Kurvex: %s\n", qPrintable(text));
        std::fflush(stderr);
    }
}

// Says that the file now at the name has another group than `oldGroup`, the old file's, which
// the user could not give it: its members may do with it what all others could.
void TellGroupChanged(const QString& fileName, int folder, const QByteArray& name, gid_t oldGroup)
{
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_gid == oldGroup)
        return;
    TellSaveNotice(QStringLiteral("\"%1\" now belongs to the group %2, not %3 (a group you are not in): %2 may do "
                                  "with it what both %3 and all others could.")
                       .arg(fileName, GroupName(st.st_gid), GroupName(oldGroup)));
}

std::set<QString> foldersTold;

// Says, once for each folder while the program runs, that the files saved in it have the mode
// `made` that its disk gives every file, where that lets other accounts (the file's group or all
// others) read or change more than the mode `asked` the program gives such a file would.
void TellFolderGivesMore(const QString& folder, mode_t made, mode_t asked)
{
    const mode_t gained = made & ~asked & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    if (gained == 0 || folder.isEmpty())
        return;
    {
        const std::lock_guard<std::mutex> hold(saveNoticeLock);
        if (!foldersTold.insert(folder).second)
            return;
    }
    const bool read = (gained & (S_IRGRP | S_IROTH)) != 0, change = (gained & (S_IWGRP | S_IWOTH)) != 0;
    const QString what = read && change ? QStringLiteral("read and change")
                         : read         ? QStringLiteral("read")
                                        : QStringLiteral("change");
    TellSaveNotice(
        QStringLiteral("Files saved in %1 get the mode %2 that its disk gives every file, not %3: other "
                       "users can %4 them.")
            .arg(folder, QString::number(made & 07777, 8).rightJustified(4, u'0'),
                 QString::number(asked & 07777, 8).rightJustified(4, u'0'), what));
}

// The readers of the regular file of the name in the folder, opened to read them: for reading,
// or, where its owner took that away, for writing (a file a save replaces is writable). It must
// be the file that was judged (`judged`, when given): another one that came to the name
// meanwhile is not taken for it. The reason as the user reads it when they cannot be told.
QString ReadReplacedReaders(int folder, const QByteArray& name, const struct stat* judged, TReaders& readers)
{
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folder, name.constData(), O_RDONLY | flags);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(folder, name.constData(), O_WRONLY | flags);
    if (fd < 0)
        return SystemReason(errno);
    QString reason;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        reason = SystemReason(errno);
    else if (!S_ISREG(st.st_mode) ||
             (judged != nullptr && (st.st_dev != judged->st_dev || st.st_ino != judged->st_ino)))
        reason = QStringLiteral("Another file came to its name meanwhile.");
    else if (!ReadReaders(fd, readers))
        reason = QStringLiteral("Who may read it cannot be told: ") + SystemReason(errno);
    ::close(fd);
    return reason;
}

// Matches one name character against the mask element at mi ("?", a "[...]" set or a plain
// character) and gives the position of the next element.
bool MatchOne(const QString& mask, qsizetype mi, QChar c, qsizetype& next)
{
    const QChar m = mask[mi];
    if (m == u'?') {
        next = mi + 1;
        return true;
    }
    if (m == u'[') {
        const qsizetype close = mask.indexOf(u']', mi + 1);
        if (close > mi + 1) {
            qsizetype p = mi + 1;
            const bool negate = mask[p] == u'!';
            if (negate)
                ++p;
            bool in = false;
            while (p < close) {
                const QChar lo = mask[p].toCaseFolded();
                QChar hi = lo;
                if (p + 2 < close && mask[p + 1] == u'-') {
                    hi = mask[p + 2].toCaseFolded();
                    p += 3;
                } else {
                    ++p;
                }
                if (c >= lo && c <= hi)
                    in = true;
            }
            next = close + 1;
            return in != negate;
        }
        // An unclosed "[" is a plain character.
    }
    next = mi + 1;
    return m.toCaseFolded() == c;
}

// One mask against the whole name. Only the latest "*" is ever retried, which keeps the work
// proportional to name length times mask length however many stars the mask holds.
bool MaskMatches(const QString& name, const QString& mask)
{
    qsizetype ni = 0, mi = 0, starMi = -1, starNi = 0;
    while (ni < name.size()) {
        if (mi < mask.size() && mask[mi] == u'*') {
            while (mi < mask.size() && mask[mi] == u'*')
                ++mi;
            starMi = mi;
            starNi = ni;
            continue;
        }
        qsizetype next = 0;
        if (mi < mask.size() && MatchOne(mask, mi, name[ni].toCaseFolded(), next)) {
            ++ni;
            mi = next;
            continue;
        }
        if (starMi < 0)
            return false;
        mi = starMi;
        ni = ++starNi;
    }
    while (mi < mask.size() && mask[mi] == u'*')
        ++mi;
    return mi == mask.size();
}

} // namespace

bool FileExists(const QString& fileName, bool followLink)
{
    if (fileName.isEmpty())
        return false;
    struct stat st {};
    const QByteArray path = Native(fileName);
    int rc = followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    return rc == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const QString& directory, bool followLink)
{
    if (directory.isEmpty())
        return false;
    struct stat st {};
    const QByteArray path = Native(directory);
    int rc = followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    return rc == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const QString& directory)
{
    if (directory.isEmpty())
        return false;
    if (DirectoryExists(directory))
        return true;
    // Each level is made through the folder judged before it, never through a link that
    // another user could have planted on the way.
    TJudgedPath at;
    TWalkOptions options;
    options.MakeFolders = true;
    if (!WalkPath(directory, options, at))
        return false;
    if (at.Exists())
        return S_ISDIR(at.Stat().st_mode);
    return ::mkdirat(at.Folder(), at.Name().constData(), 0777) == 0 || errno == EEXIST;
}

bool DeleteFile(const QString& fileName)
{
    if (fileName.isEmpty() || DirectoryExists(fileName, false))
        return false;
    return RemoveJudgedFile(fileName, TPathTrust::Named);
}

bool RenameFile(const QString& oldName, const QString& newName)
{
    if (oldName.isEmpty() || newName.isEmpty())
        return false;
    TJudgedPath from, to;
    if (!WalkToName(oldName, from) || !WalkToName(newName, to))
        return false;
    if (::renameat2(from.Folder(), from.Name().constData(), to.Folder(), to.Name().constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::fstatat(to.Folder(), to.Name().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return false;
    return ::renameat(from.Folder(), from.Name().constData(), to.Folder(), to.Name().constData()) == 0;
}

bool ReplaceFile(const QString& source, const QString& target)
{
    if (source.isEmpty() || target.isEmpty())
        return false;
    TJudgedPath from, to;
    if (!WalkToName(source, from) || !WalkToName(target, to))
        return false;
    // Another user's file at the name stays theirs, as a save leaves it.
    if (to.Exists() && to.Stat().st_uid != LinkFollowerUid()) {
        errno = EACCES;
        return false;
    }
    // A file in place of the user's own gets its readers first, as a save's new file does.
    if (to.Exists() && S_ISREG(to.Stat().st_mode)) {
        TReaders readers;
        if (!ReadReplacedReaders(to.Folder(), to.Name(), &to.Stat(), readers).isEmpty()) {
            errno = EBUSY;
            return false;
        }
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::openat(from.Folder(), from.Name().constData(), O_RDONLY | flags);
        if (fd < 0 && errno == EACCES)
            fd = ::openat(from.Folder(), from.Name().constData(), O_WRONLY | flags);
        if (fd < 0)
            return false;
        struct stat st {};
        bool groupChanged = false;
        QString unfit;
        const bool given =
            ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && HandOnReaders(fd, readers, &groupChanged, &unfit);
        ::close(fd);
        if (!given) {
            errno = S_ISREG(st.st_mode) ? EPERM : EINVAL;
            return false;
        }
        if (::renameat(from.Folder(), from.Name().constData(), to.Folder(), to.Name().constData()) != 0)
            return false;
        if (groupChanged)
            TellGroupChanged(target, to.Folder(), to.Name(), readers.Group);
        return true;
    }
    return ::renameat(from.Folder(), from.Name().constData(), to.Folder(), to.Name().constData()) == 0;
}

bool MoveFile(const QString& source, const QString& destination)
{
    if (source.isEmpty() || destination.isEmpty())
        return false;
    struct stat st {};
    const QByteArray from = Native(source), to = Native(destination);
    if (::lstat(from.constData(), &st) != 0 || ::lstat(to.constData(), &st) == 0)
        return false;
    if (RenameFile(source, destination))
        return true;
    if (errno != EXDEV || !FileExists(source))
        return false;
    // Another file system: copy, then remove the source only when the copy is complete.
    if (!CopyFile(source, destination, false))
        return false;
    RemoveJudgedFile(source, TPathTrust::Named);
    return true;
}

qint32 PackFileDate(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1980 || year > 2107)
        return -1;
    quint32 date = static_cast<quint32>((year - 1980) << 9 | month << 5 | day);
    quint32 time = static_cast<quint32>(hour << 11 | minute << 5 | second / 2);
    return static_cast<qint32>(date << 16 | time);
}

qint32 FileAge(const QString& fileName)
{
    struct tm local {};
    if (!LocalTimeOf(fileName, local))
        return -1;
    return PackFileDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

bool FileAge(const QString& fileName, double& dateTime)
{
    struct tm local {};
    if (!LocalTimeOf(fileName, local))
        return false;
    const qint64 days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                      static_cast<unsigned>(local.tm_mday)) -
                        kSerialEpoch;
    const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
    dateTime = static_cast<double>(days) + seconds / 86400.0;
    return true;
}

double FileDateToDateTime(qint32 fileDate)
{
    const quint32 packed = static_cast<quint32>(fileDate);
    const int year = static_cast<int>(packed >> 25) + 1980;
    const int month = static_cast<int>(packed >> 21 & 0xF);
    const int day = static_cast<int>(packed >> 16 & 0x1F);
    const int hour = static_cast<int>(packed >> 11 & 0x1F);
    const int minute = static_cast<int>(packed >> 5 & 0x3F);
    const int second = static_cast<int>(packed & 0x1F) * 2;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return 0.0;
    const qint64 days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kSerialEpoch;
    return static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

qint32 DateTimeToFileDate(double dateTime)
{
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3.0e6)
        return 0;
    // Days count down for negative values while the time of day still counts forward.
    double whole = std::trunc(dateTime);
    double fraction = std::fabs(dateTime - whole);
    qint64 ms = std::llround(fraction * 86400000.0);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        days += dateTime < 0 ? -1 : 1;
    }
    int year = 0, month = 0, day = 0;
    CivilFromDays(days + kSerialEpoch, year, month, day);
    const int seconds = static_cast<int>(ms / 1000);
    const qint32 packed = PackFileDate(year, month, day, seconds / 3600, seconds / 60 % 60, seconds % 60);
    // Dates from 2044 on set the top bit, so only -1 (an impossible month 15) means failure.
    return packed == -1 ? 0 : packed;
}

bool MatchesMask(const QString& fileName, const QString& masks)
{
    for (const QString& raw : masks.split(u';')) {
        const QString mask = raw.trimmed();
        if (!mask.isEmpty() && MaskMatches(fileName, mask))
            return true;
    }
    return false;
}

QString GetEnvironmentVariable(const QString& name)
{
    if (name.isEmpty())
        return {};
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

bool SetEnvironmentVariable(const QString& name, const QString& value)
{
    if (name.isEmpty() || name.contains(u'='))
        return false;
    const QByteArray key = name.toLocal8Bit();
    if (value.isEmpty())
        return qunsetenv(key.constData());
    return qputenv(key.constData(), value.toLocal8Bit());
}

namespace {

// The reason of a failed save as the user reads it, naming the file.
QString SaveFailure(const QString& what, const QString& fileName, const QString& reason)
{
    return QStringLiteral("%1 \"%2\". %3").arg(what, fileName, reason);
}

// The mode the process's file-creation mask leaves of 0666, as the system tells it: asking
// with umask() would change the mask for every thread for a moment. Where it cannot be told,
// 0644, what the usual mask gives.
mode_t MaskedDocumentMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(0666 & ~mask);
            }
        }
    }
    return static_cast<mode_t>(0644);
}

// Why nothing can be saved under a name in a folder that does not let the user make a file in it:
// a save makes its new file beside the old one, so the folder must, whatever the file itself
// allows; the file there stays as it was.
QString FolderRefusal(const TJudgedPath& at, int error)
{
    return QStringLiteral("The folder %1 does not let you make a new file in it (%2)%3")
        .arg(at.FolderPath(), SystemReason(error),
             at.Exists() ? QStringLiteral("; the file there was left as it was.") : QStringLiteral("."));
}

// Whether a folder refused to take a new file.
bool FolderRefused(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// The judgement of a save before anything is written: the path walked part by part, and what
// the walk ends on fit to be replaced. False with the reason in *error.
bool JudgeSaveTarget(const QString& fileName, TPathTrust trust, TJudgedPath& at, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = SaveFailure(QStringLiteral("Cannot write file"), fileName, reason);
        return false;
    };
    if (fileName.isEmpty()) {
        if (error)
            *error = QStringLiteral("No file name.");
        return false;
    }
    // Every folder on the way is judged as it is reached, and everything after this happens in
    // the folder the walk ends in, through its descriptor: a folder swapped for a link after this
    // point cannot send the save anywhere else.
    TWalkOptions options;
    options.Trust = trust;
    QString problem;
    bool refused = false;
    if (!WalkPath(fileName, options, at, &problem, &refused))
        return fail(refused ? problem : SystemReason(errno));
    const bool exists = at.Exists();
    const struct stat& old = at.Stat();
    // A link to nothing: there is no file to replace, and the link is not replaced by one.
    if (!exists && at.ThroughLink())
        return fail(SystemReason(ENOENT));
    if (exists && !S_ISREG(old.st_mode))
        return fail(NotRegularReason(old.st_mode));
    // A file of another user's is neither handed the user's bytes (it would keep its owner, who
    // could then read and change them, and its mode, which may let everyone write it) nor taken
    // away from them: the user chose a name that someone else holds.
    if (exists && old.st_uid != LinkFollowerUid())
        return fail(QStringLiteral("%1 belongs to another user.").arg(at.FilePath()));
    // A file the user made read-only stays as it is, although the folder would allow the rename.
    if (exists && ::faccessat(at.Folder(), at.Name().constData(), W_OK, 0) != 0)
        return fail(SystemReason(errno));
    const int folderError = ::faccessat(at.Folder(), ".", W_OK | X_OK, 0) == 0 ? 0 : errno;
    if (FolderRefused(folderError))
        return fail(FolderRefusal(at, folderError));
    return true;
}

} // namespace

bool GiveNewFileMode(int fd, mode_t mode, QString* why, const QString& folder)
{
    if (::fchmod(fd, mode & 07777) == 0)
        return true;
    const int refused = errno;
    // The file system keeps no modes of its own, or only the one its mount gives every file:
    // the file as it made it is what counts.
    TReaders made;
    if (!ReadReaders(fd, made)) {
        if (why)
            *why = QStringLiteral("Who may read the new file cannot be told: ") + SystemReason(errno);
        return false;
    }
    const TReaders asked{::geteuid(), mode & 07777, made.Group, {}};
    if (NobodyGetsMore(made, asked))
        return true;
    // It made the file with more than the program asked for (it was made the user's alone) and
    // lets no mode be set: the mode is the one the disk gives every file there, the folder's
    // rule as much as its owner's and mode are, which every other program's file there gets too.
    // The file is the user's and sets no id; the user hears once for the folder what others may
    // do with what is saved there.
    if (made.Owner == ::geteuid() && made.AccessList.isEmpty() && (made.Mode & (S_ISUID | S_ISGID)) == 0) {
        TellFolderGivesMore(folder, made.Mode, mode & 07777);
        return true;
    }
    if (why)
        *why = QStringLiteral("Its mode cannot be set to %1 (%2), and as the file system made it (%3), others could "
                              "do more with it.")
                   .arg(QString::number(mode & 07777, 8).rightJustified(4, u'0'), SystemReason(refused),
                        QString::number(made.Mode, 8).rightJustified(4, u'0'));
    return false;
}

void SetSaveNoticeSink(std::function<void(const QString&)> sink)
{
    const std::lock_guard<std::mutex> hold(saveNoticeLock);
    saveNoticeSink = std::move(sink);
}

mode_t NewFileMode(TPathTrust trust, mode_t mode)
{
    if (mode != kModeByTrust)
        return mode & 07777;
    return trust == TPathTrust::Named ? MaskedDocumentMode() : static_cast<mode_t>(0600);
}

QString SaveFileRefusal(const QString& fileName, bool* exists, TPathTrust trust)
{
    TJudgedPath at;
    QString error;
    const bool fit = JudgeSaveTarget(fileName, trust, at, &error);
    if (exists)
        *exists = fit && at.Exists();
    return fit ? QString() : error;
}

namespace {

// The write of a save or a copy once its target is judged (JudgeSaveTarget): what `fill` puts
// into a fresh file beside the name takes the name only when all of it is written, flushed and
// closed, in one rename in the folder that was judged. A file replaced keeps its mode and group;
// a new one gets `newMode`. Without `replace` a file that came to the name meanwhile stays.
bool WriteJudged(const QString& fileName, const TJudgedPath& at, mode_t newMode, bool replace,
                 const std::function<bool(int fd)>& fill, QString* error)
{
    auto fail = [&](const QString& what, const QString& reason) {
        if (error)
            *error = SaveFailure(what, fileName, reason);
        return false;
    };
    RunAfterWalkHook();
    const int folder = at.Folder();
    const QByteArray& name = at.Name();
    const bool exists = at.Exists();
    const struct stat& old = at.Stat();

    // The file replaced is the user's own (JudgeSaveTarget): whoever may read it now may read
    // the new one, and nobody else.
    TReaders readers;
    if (exists) {
        const QString unknown = ReadReplacedReaders(folder, name, &old, readers);
        if (!unknown.isEmpty())
            return fail(QStringLiteral("Cannot write file"), unknown);
    }
    RemoveStaleTemps(folder, name);
    QByteArray temp;
    // A file that replaces another is the user's alone until it has the old one's readers.
    const int fd = CreateSibling(folder, name, temp);
    if (fd < 0) {
        const int error = errno;
        return FolderRefused(error) ? fail(QStringLiteral("Cannot write file"), FolderRefusal(at, error))
                                    : fail(QStringLiteral("Cannot create file"), SystemReason(error));
    }
    bool groupChanged = false;
    QString unfit;
    if (exists ? !HandOnReaders(fd, readers, &groupChanged, &unfit)
               : !GiveNewFileMode(fd, newMode, &unfit, at.FolderPath())) {
        ::close(fd);
        ::unlinkat(folder, temp.constData(), 0);
        return fail(QStringLiteral("Cannot write file"), unfit);
    }
    // Every step is checked before the rename: a buffered write that seemed to succeed could
    // still fail when flushed, and the empty file would then replace the old one.
    bool ok = fill(fd) && ::fsync(fd) == 0;
    int reason = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok && !(replace ? ::renameat(folder, temp.constData(), folder, name.constData()) == 0
                        : RenameNoReplaceAt(folder, temp, folder, name))) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        ::unlinkat(folder, temp.constData(), 0);
        return fail(QStringLiteral("Cannot write file"), SystemReason(reason));
    }
    // The rename itself reaches the disk with the folder's entry; a failure here loses nothing
    // that the file system has not already promised.
    const int dirFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (groupChanged)
        TellGroupChanged(fileName, folder, name, readers.Group);
    return true;
}

} // namespace

bool SaveFileBytes(const QString& fileName, const QByteArray& bytes, QString* error, TPathTrust trust, mode_t newMode)
{
    TJudgedPath at;
    if (!JudgeSaveTarget(fileName, trust, at, error))
        return false;
    return WriteJudged(fileName, at, NewFileMode(trust, newMode), true,
                       [&](int fd) { return WriteAll(fd, bytes.constData(), bytes.size()); }, error);
}

bool CopyFile(const QString& source, const QString& destination, bool overwrite, QString* error)
{
    if (source.isEmpty() || destination.isEmpty()) {
        if (error)
            *error = QStringLiteral("No file name.");
        return false;
    }
    const int in = OpenRegularFile(source, error);
    if (in < 0)
        return false;
    struct stat st {};
    ::fstat(in, &st);
    // The destination is judged as a save judges it: the same walk, and another user's file
    // at the name is never replaced.
    TJudgedPath at;
    bool ok = JudgeSaveTarget(destination, TPathTrust::Named, at, error);
    if (ok && !overwrite && at.Exists()) {
        if (error)
            *error = SaveFailure(QStringLiteral("Cannot write file"), destination, SystemReason(EEXIST));
        ok = false;
    }
    // A new copy takes the source's mode before a byte of it is written.
    if (ok)
        ok = WriteJudged(destination, at, st.st_mode & 07777, overwrite, [&](int out) { return CopyContent(in, out); },
                         error);
    ::close(in);
    return ok;
}

QString NotAFileReason(const QString& path)
{
    struct stat st
    {
    };
    if (path.isEmpty())
        return QStringLiteral(" is not exist.");
    if (::stat(Native(path).constData(), &st) != 0) {
        // Only a name that leads nowhere is missing; a loop of links, a folder the user may not
        // enter or a name too long is said as the system says it.
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return QStringLiteral(" is not exist.");
        return QStringLiteral(" cannot be opened: ") + SystemReason(err) + u'.';
    }
    if (S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral(" is a folder, not a file.");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral(" is a device, not a file.");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral(" is a named pipe, not a file.");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral(" is a socket, not a file.");
    return QStringLiteral(" is not a regular file.");
}

int OpenRegularFile(const QString& fileName, QString* error)
{
    const QByteArray path = Native(fileName);
    int fd = -1;
    // Without waiting: a named pipe would otherwise block the open until a writer came.
    do {
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, SystemReason(err));
        errno = err;
        return -1;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int err = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2")
                         .arg(fileName, known ? NotRegularReason(st.st_mode) : SystemReason(err));
        errno = err;
        return -1;
    }
    // A regular file never makes a read wait; the flag only kept the open from waiting.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

QString ReadFailureReason(const QString& path)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return QStringLiteral(" cannot be opened: ") + SystemReason(errno);
    char byte = 0;
    ssize_t got = -1;
    do {
        got = ::read(fd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    const int err = errno;
    struct stat st {};
    const bool sized = ::fstat(fd, &st) == 0 && st.st_size > 0;
    ::close(fd);
    if (got < 0)
        return QStringLiteral(" cannot be read: ") + SystemReason(err);
    // A file of the system (under /proc or /sys) says it holds nothing, yet gives bytes made
    // as it is read, different at every read: there is no file to read twice alike.
    if (got > 0 && !sized)
        return QStringLiteral(" cannot be read as data: it gives bytes though its size is 0 "
                              "(a file the system makes as it is read).");
    return QString();
}

bool OpenRegularFile(QFile& file, const QString& fileName, QString* error, bool unbuffered)
{
    const int fd = OpenRegularFile(fileName, error);
    if (fd < 0)
        return false;
    file.setFileName(fileName);
    QIODevice::OpenMode mode = QIODevice::ReadOnly;
    if (unbuffered)
        mode |= QIODevice::Unbuffered;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

QString TrustedPathProblem(const QString& path, bool stickyFolderAllowed)
{
    // The same walk as every write, with the stricter judgement; folders still to be made are
    // made later by the program itself, in the nearest folder that exists, judged here.
    TJudgedPath at;
    TWalkOptions options;
    options.Trust = stickyFolderAllowed ? TPathTrust::OwnInSticky : TPathTrust::Own;
    options.StopAtMissing = true;
    QString problem;
    WalkPath(path, options, at, &problem);
    return problem;
}

bool ForceTrustedDirectories(const QString& fileName, QString* problem)
{
    // The folders are made one by one through the descriptor of the folder judged before, never
    // by path: a link planted on the way is judged as it is met, not followed by a mkdir.
    TJudgedPath at;
    TWalkOptions options;
    options.Trust = TPathTrust::Own;
    options.MakeFolders = true;
    QString why;
    WalkPath(fileName, options, at, &why);
    if (problem)
        *problem = why;
    return why.isEmpty();
}
