/*
 * Opens, makes, lists, renames and removes single entries of a folder held by descriptor, through
 * the *at system calls. Opens go through one helper that adds close-on-exec and repeats
 * interrupted calls, and names given by callers are checked before the system sees them. Removing
 * a tree builds on the smaller calls: list a folder, unlink what can be unlinked, open the folders
 * left, empty them, then remove them. The functions share no state but errno, which carries the
 * reason of a failure to the caller.
 */
#include "platform/rtl/FolderAt.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The source gives up its descriptor before the old one here is closed, so two objects never own
// the same number.
TDescriptor& TDescriptor::operator=(TDescriptor&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int TDescriptor::Release()
{
    return std::exchange(m_fd, -1);
}

void TDescriptor::Reset(int fd)
{
    if (m_fd >= 0) {
        // close may change errno, and an object destroyed on a failure path would hide the reason
        // its caller is about to read.
        const int error = errno;
        ::close(m_fd);
        errno = error;
    }
    m_fd = fd;
}

namespace {

int OpenAt(int folder, const char* name, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A name given for one entry: anything else would let a call reach beyond the folder it holds.
bool Entry(const char* name)
{
    if (IsEntryName(name))
        return true;
    errno = EINVAL;
    return false;
}

// Whether the entry `name` of `folder` belongs to another user: such a file is not the user's to
// replace or write into, whatever the folder and its mode allow. It would keep its owner, who
// could then read and change what the user put there, or lose what they kept there.
bool AnotherUsersEntry(int folder, const char* name)
{
    // When nothing is found under the name the answer is false, and the rename that follows
    // reports its own error.
    struct stat st = {};
    return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
           st.st_uid != ::geteuid();
}

} // namespace

bool IsEntryName(const char* name)
{
    // The null test must stay first, as the others read the string. Only the exact dot names are
    // refused: "..." and "..a" pass.
    return name != nullptr && *name != 0 && std::strchr(name, '/') == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

int OpenNamedFolder(const char* path)
{
    return OpenAt(AT_FDCWD, path, O_RDONLY | O_DIRECTORY);
}

int ReopenFolder(int folder)
{
    // A new open of "." has its own reading position and access mode, so listing does not disturb
    // the caller's descriptor.
    return OpenAt(folder, ".", O_RDONLY | O_DIRECTORY);
}

int OpenFolderAt(int folder, const char* name)
{
    if (!Entry(name))
        return -1;
    return OpenAt(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

bool MakeFolderAt(int folder, const char* name, mode_t mode)
{
    return Entry(name) && ::mkdirat(folder, name, mode) == 0;
}

int CreateFileAt(int folder, const char* name, mode_t mode)
{
    if (!Entry(name))
        return -1;
    return OpenAt(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

// The checks are made on the open descriptor, so the file judged is the file written even if the
// name changes meanwhile. O_NONBLOCK serves the open alone and is cleared once the file has
// passed.
int OpenFileForWritingAt(int folder, const char* name, bool truncate, mode_t mode)
{
    if (!Entry(name))
        return -1;
    // Not emptied before it is known to be a regular file: O_TRUNC would reach a device too.
    const int fd = OpenAt(folder, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0)
        return -1;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int CreateFreshFileAt(int folder, const std::string& prefix, mode_t mode, std::string& name)
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8] = {};
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        // Started again from the prefix, or the letters of a failed attempt would stay in the
        // name.
        name = prefix;
        // sizeof counts the closing zero, hence the minus one: 62 letters, so a byte of 200 gives
        // index 14, "O".
        for (unsigned char r : random)
            name.push_back(Letters[r % (sizeof Letters - 1)]);
        const int fd = CreateFileAt(folder, name.c_str(), mode);
        // Only a taken name is worth another attempt; a prefix with "/" ends here at once with
        // EINVAL.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool RemoveFileAt(int folder, const char* name)
{
    return Entry(name) && ::unlinkat(folder, name, 0) == 0;
}

bool RemoveFolderAt(int folder, const char* name)
{
    return Entry(name) && ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

bool ListFolderAt(int folder, std::vector<std::string>& names)
{
    names.clear();
    // closedir closes the descriptor given to fdopendir, so the caller's own is not handed over.
    const int listed = ReopenFolder(folder);
    if (listed < 0)
        return false;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        const int error = errno;
        ::close(listed);
        errno = error;
        return false;
    }
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    return true;
}

void EmptyFolderAt(int folder, int depth)
{
    std::vector<std::string> names;
    if (!ListFolderAt(folder, names))
        return;
    for (const std::string& name : names) {
        // Unlinking comes first, so files and links go even at depth 0 and only folders need
        // depth. With depth 1 on a/b/c, b is emptied of files but folder c stays, so b and a stay
        // too.
        if (::unlinkat(folder, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM) || depth <= 0)
            continue;
        const int inner = OpenFolderAt(folder, name.c_str());
        if (inner < 0)
            continue;
        EmptyFolderAt(inner, depth - 1);
        ::close(inner);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

bool RemoveTreeAt(int folder, const char* name, int depth)
{
    if (!Entry(name))
        return false;
    if (::unlinkat(folder, name, 0) == 0)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    const int inner = OpenFolderAt(folder, name);
    if (inner < 0)
        return false;
    EmptyFolderAt(inner, depth);
    ::close(inner);
    // EmptyFolderAt reports nothing; whatever it left makes this last removal fail, which tells
    // the caller.
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

bool RemoveOwnStaleFileAt(int folder, const char* name, time_t minimumAge)
{
    if (!Entry(name))
        return false;
    const int fd = OpenAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st = {};
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       st.st_nlink == 1 && std::time(nullptr) - st.st_mtime >= minimumAge;
    // Removed while it is held open: the name is checked to lead to the file that was judged.
    struct stat named = {};
    // While the descriptor is open the inode number cannot be given to another file, so equal
    // device and inode mean the same file.
    const bool removed = stale && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                         named.st_dev == st.st_dev && named.st_ino == st.st_ino &&
                         ::unlinkat(folder, name, 0) == 0;
    ::close(fd);
    return removed;
}

bool RenameAt(int fromFolder, const char* from, int toFolder, const char* to, bool replace)
{
    if (!Entry(from) || !Entry(to))
        return false;
    if (replace) {
        if (AnotherUsersEntry(toFolder, to)) {
            errno = EACCES;
            return false;
        }
        return ::renameat(fromFolder, from, toFolder, to) == 0;
    }
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return true;
    // Other errors, EEXIST among them, are final. In the fallback the new name is made before the
    // old one goes, so the file is never without a name.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a second name refuses an existing one too.
    if (::linkat(fromFolder, from, toFolder, to, 0) != 0)
        return false;
    ::unlinkat(fromFolder, from, 0);
    return true;
}
