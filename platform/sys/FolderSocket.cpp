#include "platform/sys/FolderSocket.h"

#include "platform/rtl/FolderAt.h"
#include "platform/rtl/SafePath.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The address of `name` in the held folder. A socket is bound and reached by a path alone: the
// folder's name through its own descriptor (/proc/self/fd/N) leads into the folder judged
// whatever its path leads to by now; where the system offers no such name, the path the folder
// was judged under serves, which lies on a way no other user can change.
bool AddressIn(const TPrivateFolder& folder, const QByteArray& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const QByteArray through = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(folder.Fd());
    struct stat st = {};
    const bool viaDescriptor = ::stat(through.constData(), &st) == 0 && SameFile(st, folder.Stat());
    const QByteArray path = (viaDescriptor ? through : QFile::encodeName(folder.Path())) + '/' + name;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// True when a listener answers at the address.
bool SomeoneListens(const sockaddr_un& address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

} // namespace

TFolderSocket::~TFolderSocket()
{
    Close();
}

void TFolderSocket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        // Another window may have taken the name since (this one was given up for dead).
        struct stat st = {};
        if (m_folder.IsOpen() &&
            ::fstatat(m_folder.Fd(), m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISSOCK(st.st_mode) && st.st_dev == m_dev && st.st_ino == m_ino)
            RemoveFileAt(m_folder.Fd(), m_name.constData());
    }
    m_folder.Close();
    m_name.clear();
    m_path.clear();
}

bool TFolderSocket::Listen(const QString& path, QString* error, const std::function<void()>& bound)
{
    Close();
    const auto fail = [this, error](const QString& why) {
        Close();
        if (error != nullptr)
            *error = why;
        return false;
    };
    const qsizetype slash = path.lastIndexOf(u'/');
    const QByteArray name = QFile::encodeName(path.mid(slash + 1));
    if (slash < 0 || name.isEmpty() || name == "." || name == "..")
        return fail(QStringLiteral("No usable socket path."));
    QString why;
    if (!m_folder.Open(slash == 0 ? QStringLiteral("/") : path.left(slash), &why))
        return fail(why);
    m_name = name;
    sockaddr_un address;
    if (!AddressIn(m_folder, name, address))
        return fail(QStringLiteral("No usable socket path."));
    // A socket left by a window that ended is replaced; a living window keeps its own.
    if (SomeoneListens(address))
        return fail(QStringLiteral("Another window already listens on ") + path);
    const QByteArray stagedName = name + '.' + QByteArray::number(::getpid());
    sockaddr_un staging;
    const bool staged = AddressIn(m_folder, stagedName, staging);
    const QByteArray& boundName = staged ? stagedName : name;
    RemoveFileAt(m_folder.Fd(), boundName.constData());
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return fail(SystemReason(errno));
    // Only the user may connect, whatever the folder allows.
    const mode_t old = ::umask(077);
    const sockaddr_un& bindAt = staged ? staging : address;
    const bool made = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&bindAt), sizeof bindAt) == 0;
    ::umask(old);
    struct stat st = {};
    const bool found = made &&
                       ::fstatat(m_folder.Fd(), boundName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISSOCK(st.st_mode);
    if (made && bound)
        bound();
    if (!found || ::listen(m_fd, SOMAXCONN) != 0 ||
        (staged && !RenameAt(m_folder.Fd(), stagedName.constData(), m_folder.Fd(), name.constData(), true))) {
        const QString reason =
            found || !made ? SystemReason(errno) : QStringLiteral("the socket was not made");
        if (made)
            RemoveFileAt(m_folder.Fd(), boundName.constData());
        return fail(reason);
    }
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_path = path;
    return true;
}
