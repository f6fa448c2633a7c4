#include "platform/rtl/SafePath.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/FolderTrust.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// As many links as the kernel follows in one path.
constexpr int MaxLinkHops = 40;

long FollowerUidOverride = -1;
std::function<void()> AfterWalkHook;

QString Joined(const QString& folder, const QByteArray& name)
{
    return (folder.endsWith(u'/') ? folder : folder + u'/') + QFile::decodeName(name);
}

// A link's target as it is stored, read from the link that was judged.
bool ReadLinkAt(int linkFd, const struct stat& st, QByteArray& target)
{
    size_t size = static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1;
    for (;;) {
        std::vector<char> buffer(size);
        const ssize_t n = ::readlinkat(linkFd, "", buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            target = QByteArray(buffer.data(), n);
            return true;
        }
        // The link was made anew with a longer target since it was looked at.
        if (size > 65536) {
            errno = ENAMETOOLONG;
            return false;
        }
        size *= 2;
    }
}

std::deque<QByteArray> PartsOf(const QByteArray& path)
{
    std::deque<QByteArray> parts;
    for (const QByteArray& part : path.split('/'))
        if (!part.isEmpty())
            parts.push_back(part);
    return parts;
}

} // namespace

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

uid_t LinkFollowerUid()
{
    return FollowerUidOverride >= 0 ? static_cast<uid_t>(FollowerUidOverride) : ::geteuid();
}

void SetLinkFollowerUidForTests(long uid)
{
    FollowerUidOverride = uid;
}

void SetAfterWalkHookForTests(std::function<void()> hook)
{
    AfterWalkHook = std::move(hook);
}

void RunAfterWalkHook()
{
    if (AfterWalkHook)
        AfterWalkHook();
}

TJudgedPath::~TJudgedPath()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

TJudgedPath::TJudgedPath(TJudgedPath&& other) noexcept
{
    *this = std::move(other);
}

TJudgedPath& TJudgedPath::operator=(TJudgedPath&& other) noexcept
{
    if (this != &other) {
        if (m_folder >= 0)
            ::close(m_folder);
        m_folder = std::exchange(other.m_folder, -1);
        m_name = std::move(other.m_name);
        m_folderPath = std::move(other.m_folderPath);
        m_exists = other.m_exists;
        m_folderMissing = other.m_folderMissing;
        m_throughLink = other.m_throughLink;
        m_stat = other.m_stat;
    }
    return *this;
}

QString TJudgedPath::FilePath() const
{
    return Joined(m_folderPath, m_name);
}

struct TPathWalker
{
    struct TFolder
    {
        int Fd = -1;
        struct stat Stat
        {
        };
        QString Path;
        // Whether another user may change it, once asked (-1 before): the answer may cost a
        // look at the group and user databases.
        mutable int OpenToOthers = -1;
    };

    TWalkOptions Options;
    uid_t Me = LinkFollowerUid();
    // The folders from the root to where the walk stands, as they are on disk: ".." steps back
    // to the one before, which is where the kernel's ".." leads too.
    std::vector<TFolder> Stack;
    std::deque<QByteArray> Parts;
    QString Problem;
    // A folder that the program's own files may not lie in. Said only when no link on the way is
    // refused first (a planted link is the worse news), and the walk makes nothing after it.
    QString FolderProblem;
    bool Refused = false;
    bool LastWasLink = false;

    ~TPathWalker()
    {
        for (const TFolder& folder : Stack)
            ::close(folder.Fd);
    }

    bool Own() const { return Options.Trust != TPathTrust::Named; }

    bool OthersMayChange(const TFolder& folder) const
    {
        if (folder.OpenToOthers < 0)
            folder.OpenToOthers = OthersMayChangeFolder(folder.Fd, folder.Stat, Me) ? 1 : 0;
        return folder.OpenToOthers == 1;
    }

    bool Fail(const QString& path, int error)
    {
        Problem = QStringLiteral("%1 cannot be looked at (%2).").arg(path, SystemReason(error));
        errno = error;
        return false;
    }

    bool Refuse(const QString& why)
    {
        Problem = why;
        Refused = true;
        errno = EACCES;
        return false;
    }

    // Every folder on the way to a file of the program's own belongs to root or the user, and
    // only a sticky one may be open to others.
    void JudgeFolder(const TFolder& folder)
    {
        if (!Own() || !FolderProblem.isEmpty())
            return;
        if (folder.Stat.st_uid != 0 && folder.Stat.st_uid != Me)
            FolderProblem = QStringLiteral("%1 belongs to another user.").arg(folder.Path);
        else if (OthersMayChange(folder) && (folder.Stat.st_mode & S_ISVTX) == 0)
            FolderProblem = QStringLiteral("%1 is a folder that other users can change.").arg(folder.Path);
    }

    // The file's own folder: for the program's own files nobody else may add or rename there,
    // unless the caller makes its file itself in a sticky folder.
    bool JudgeFileFolder()
    {
        const TFolder& folder = Stack.back();
        if (Own() && FolderProblem.isEmpty() && OthersMayChange(folder) &&
            ((folder.Stat.st_mode & S_ISVTX) == 0 || Options.Trust != TPathTrust::OwnInSticky))
            FolderProblem = QStringLiteral("%1 is a folder that other users can change.").arg(folder.Path);
        // Nor may its default access list hand what the program makes there to anyone else.
        if (Own() && FolderProblem.isEmpty()) {
            const QString how = OthersDefaultAccessInFolder(folder.Fd, folder.Stat, Me);
            if (!how.isEmpty())
                FolderProblem =
                    QStringLiteral("%1 is a folder that lets other users change what is made in it (%2).")
                        .arg(folder.Path, how);
        }
        if (!FolderProblem.isEmpty())
            return Refuse(FolderProblem);
        return true;
    }

    // A link is taken for the user's only where nobody else chose the name it lies under. In a
    // folder others may change, another user could have made it there, or renamed the user's
    // own link to the name the user now names. A sticky folder of root's or the user's lets
    // others add names but not rename or remove what the user or root made there; a second name
    // of the link, though, anyone could have given it there (a hard link of someone else's where
    // the system does not stop that), so the link is followed only while it has one name.
    bool MayFollow(const TFolder& folder, const struct stat& link) const
    {
        if (!OthersMayChange(folder))
            return true;
        const bool stickyOfOurs =
            (folder.Stat.st_mode & S_ISVTX) != 0 && (folder.Stat.st_uid == 0 || folder.Stat.st_uid == Me);
        return !Own() && stickyOfOurs && (link.st_uid == Me || link.st_uid == 0) && link.st_nlink == 1;
    }

    bool Enter(int fd, const struct stat& st, const QString& path)
    {
        Stack.push_back({fd, st, path});
        JudgeFolder(Stack.back());
        return true;
    }

    bool Finish(TJudgedPath& out, const QByteArray& name, bool exists, const struct stat* st, bool missing)
    {
        if (!JudgeFileFolder())
            return false;
        TFolder folder = Stack.back();
        Stack.pop_back();
        out.m_folder = folder.Fd;
        out.m_folderPath = folder.Path;
        out.m_name = name;
        out.m_exists = exists;
        out.m_folderMissing = missing;
        out.m_throughLink = LastWasLink;
        if (st)
            out.m_stat = *st;
        return true;
    }

    bool Walk(const QString& path, TJudgedPath& out)
    {
        if (path.isEmpty()) {
            Problem = QStringLiteral("no file is named.");
            errno = ENOENT;
            return false;
        }
        const QString absolute = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
        Parts = PartsOf(QFile::encodeName(absolute));
        if (!EnterRoot())
            return false;
        if (Parts.empty()) {
            Problem = QStringLiteral("%1 is a folder, not a file.").arg(absolute);
            errno = EISDIR;
            return false;
        }
        int hops = 0;
        int makes = 0;
        while (!Parts.empty()) {
            const QByteArray name = Parts.front();
            Parts.pop_front();
            const bool last = Parts.empty();
            if (name == "." || name == "..") {
                if (name == ".." && Stack.size() > 1) {
                    ::close(Stack.back().Fd);
                    Stack.pop_back();
                }
                if (last) {
                    Problem = QStringLiteral("%1 is a folder, not a file.").arg(Stack.back().Path);
                    errno = EISDIR;
                    return false;
                }
                continue;
            }
            const TFolder& here = Stack.back();
            const QString at = Joined(here.Path, name);
            int fd = -1;
            do {
                fd = ::openat(here.Fd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                const int error = errno;
                if (error != ENOENT)
                    return Fail(at, error);
                if (last)
                    return Finish(out, name, false, nullptr, false);
                if (Options.StopAtMissing && !Options.MakeFolders)
                    return Finish(out, name, false, nullptr, true);
                if (!Options.MakeFolders)
                    return Fail(at, error);
                // Nothing is made in a folder that was found wanting.
                if (!JudgeFileFolder())
                    return false;
                if (::mkdirat(here.Fd, name.constData(), 0777) != 0 && errno != EEXIST) {
                    const int made = errno;
                    Problem = QStringLiteral("%1 cannot be made (%2).").arg(at, SystemReason(made));
                    errno = made;
                    return false;
                }
                // Looked at again as anything found there is, whoever made it in between.
                if (++makes > 1000)
                    return Fail(at, ELOOP);
                Parts.push_front(name);
                continue;
            }
            struct stat st
            {
            };
            if (::fstat(fd, &st) != 0) {
                const int error = errno;
                ::close(fd);
                return Fail(at, error);
            }
            if (S_ISLNK(st.st_mode)) {
                if (last && !Options.FollowLast) {
                    ::close(fd);
                    return Finish(out, name, true, &st, false);
                }
                if (!MayFollow(here, st)) {
                    ::close(fd);
                    return Refuse(
                        QStringLiteral("%1 is a link in %2, a folder that other users can change.").arg(at, here.Path));
                }
                QByteArray target;
                const bool read = ++hops <= MaxLinkHops && ReadLinkAt(fd, st, target);
                const int error = hops > MaxLinkHops ? ELOOP : errno;
                ::close(fd);
                if (!read)
                    return Fail(at, error);
                LastWasLink = LastWasLink || last;
                std::deque<QByteArray> next = PartsOf(target);
                Parts.insert(Parts.begin(), next.begin(), next.end());
                if (target.startsWith('/')) {
                    while (Stack.size() > 1) {
                        ::close(Stack.back().Fd);
                        Stack.pop_back();
                    }
                }
                if (Parts.empty()) {
                    // A link to "/" names a folder.
                    Problem = QStringLiteral("%1 is a folder, not a file.").arg(at);
                    errno = EISDIR;
                    return false;
                }
                continue;
            }
            if (last) {
                ::close(fd);
                return Finish(out, name, true, &st, false);
            }
            if (!S_ISDIR(st.st_mode)) {
                ::close(fd);
                return Fail(at, ENOTDIR);
            }
            Enter(fd, st, at);
        }
        return false; // not reached: the last part always finishes the walk
    }

    bool EnterRoot()
    {
        const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat st
        {
        };
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            return Fail(QStringLiteral("/"), error);
        }
        return Enter(fd, st, QStringLiteral("/"));
    }
};

bool WalkPath(const QString& path, const TWalkOptions& options, TJudgedPath& out, QString* problem, bool* refused)
{
    TPathWalker walker;
    walker.Options = options;
    out = TJudgedPath();
    const bool ok = walker.Walk(path, out);
    const int error = errno;
    if (problem)
        *problem = ok ? QString() : walker.Problem;
    if (refused)
        *refused = !ok && walker.Refused;
    errno = error;
    return ok;
}

int OpenJudgedFile(const QString& path, TPathTrust trust, int flags, mode_t mode, QString* problem, bool* refused)
{
    TJudgedPath at;
    TWalkOptions options;
    options.Trust = trust;
    // O_NOFOLLOW stands for the last part too: a link there is judged, not taken as the file.
    options.FollowLast = (flags & O_NOFOLLOW) == 0;
    if (!WalkPath(path, options, at, problem, refused))
        return -1;
    // A file opened to be written is emptied only once it is judged the user's own: another
    // user's file would keep its owner, who could then read and change what the user wrote.
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0;
    int fd = -1;
    do {
        fd = ::openat(at.Folder(), at.Name().constData(), (writes ? flags & ~O_TRUNC : flags) | O_NOFOLLOW | O_CLOEXEC,
                      mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && writes) {
        struct stat st {};
        QString why;
        int error = 0;
        if (::fstat(fd, &st) != 0) {
            error = errno;
            why = QStringLiteral("%1 cannot be opened (%2).").arg(at.FilePath(), SystemReason(error));
        } else if (S_ISREG(st.st_mode) && st.st_uid != LinkFollowerUid()) {
            error = EACCES;
            why = QStringLiteral("%1 belongs to another user.").arg(at.FilePath());
            if (refused)
                *refused = true;
        } else if ((flags & O_TRUNC) != 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
            error = errno;
            why = QStringLiteral("%1 cannot be opened (%2).").arg(at.FilePath(), SystemReason(error));
        }
        if (error != 0) {
            ::close(fd);
            if (problem)
                *problem = why;
            errno = error;
            return -1;
        }
    }
    if (fd < 0 && problem) {
        const int error = errno;
        *problem = QStringLiteral("%1 cannot be opened (%2).").arg(at.FilePath(), SystemReason(error));
        errno = error;
    }
    return fd;
}

bool WalkToEntry(const QString& path, TPathTrust trust, TJudgedPath& out, QString* problem)
{
    TWalkOptions options;
    options.Trust = trust;
    options.FollowLast = false;
    return WalkPath(path, options, out, problem);
}

bool RemoveJudgedFile(const QString& path, TPathTrust trust, QString* problem)
{
    TJudgedPath at;
    if (!WalkToEntry(path, trust, at, problem))
        return false;
    if (::unlinkat(at.Folder(), at.Name().constData(), 0) != 0) {
        const int error = errno;
        if (problem)
            *problem = QStringLiteral("%1 cannot be removed (%2).").arg(at.FilePath(), SystemReason(error));
        errno = error;
        return false;
    }
    return true;
}

bool CanCreateFileIn(const QString& folder, QString* problem, bool* refused)
{
    TJudgedPath at;
    const QString probe = (folder.endsWith(u'/') ? folder : folder + u'/') +
                          QStringLiteral(".kv-probe-%1-%2").arg(::getpid()).arg(QRandomGenerator::global()->generate(), 0, 36);
    if (!WalkPath(probe, TWalkOptions{}, at, problem, refused))
        return false;
    const int fd = ::openat(at.Folder(), at.Name().constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlinkat(at.Folder(), at.Name().constData(), 0);
    return true;
}
