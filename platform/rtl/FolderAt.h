#pragma once

#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

// The last step of every change the program makes to the file system. Each call works inside a
// folder the caller holds open by its descriptor, on one entry of that folder (a name without
// "/"), and never follows a link in that entry: a link is made, renamed or removed as a link.
// What the descriptor stands for was settled by whoever opened it (a judged walk, SafePath.h);
// nothing here is reached by a path, so a folder renamed or swapped for a link meanwhile changes
// nothing. Plain POSIX without Qt, so that the archive library does its writing the same way.
// Failures give false or -1 with errno set.

// A descriptor closed when the object goes.
class TDescriptor
{
public:
    TDescriptor() = default;
    explicit TDescriptor(int fd) : m_fd(fd) {}
    ~TDescriptor() { Reset(); }
    TDescriptor(TDescriptor&& other) noexcept : m_fd(other.Release()) {}
    TDescriptor& operator=(TDescriptor&& other) noexcept;
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    int Release();
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// A name that stands for one entry of a folder: not empty, no "/", neither "." nor "..".
bool IsEntryName(const char* name);

// A folder the caller names by its path, opened for listing and as the folder of the calls
// below. For the archive library, which is told its target folder as text: the program names
// its own folder through the descriptor it holds (/proc/self/fd/N).
int OpenNamedFolder(const char* path);
// The folder held at `folder` (also one held with O_PATH) opened again for listing.
int ReopenFolder(int folder);
// The folder `name` in `folder`, opened for listing; a link there is not followed.
int OpenFolderAt(int folder, const char* name);

// Makes the folder `name` in `folder` with `mode` (the umask applies); EEXIST when anything is
// there already.
bool MakeFolderAt(int folder, const char* name, mode_t mode);
// Creates `name` in `folder` for writing, exclusively: anything under that name, a link that
// leads nowhere too, makes it fail with EEXIST.
int CreateFileAt(int folder, const char* name, mode_t mode);
// Opens `name` in `folder` for writing, made when missing; with `truncate` emptied first. A link
// under the name is refused (ELOOP), anything but a regular file too (a named pipe is not waited
// on), and so is another user's file (EACCES), which is left as it was.
int OpenFileForWritingAt(int folder, const char* name, bool truncate, mode_t mode);
// Creates a fresh file `prefix` followed by random letters and digits in `folder` (as
// CreateFileAt); its name goes to `name`.
int CreateFreshFileAt(int folder, const std::string& prefix, mode_t mode, std::string& name);

// Removes the entry `name` of `folder` (a link as a link; a folder is not removed).
bool RemoveFileAt(int folder, const char* name);
// Removes the empty folder `name` of `folder`.
bool RemoveFolderAt(int folder, const char* name);
// Removes every entry of `folder`: files and links, and folders with their content, each opened
// from the descriptor of the folder holding it. Folders nested deeper than `depth` are left.
void EmptyFolderAt(int folder, int depth);
// Removes the entry `name` of `folder`, a folder with everything in it (as EmptyFolderAt).
bool RemoveTreeAt(int folder, const char* name, int depth);
// Removes `name` from `folder` only when it is a regular file of this user with no other name,
// last modified at least `minimumAge` seconds ago; a link or anything else under the name stays.
bool RemoveOwnStaleFileAt(int folder, const char* name, time_t minimumAge);

// Renames the entry `from` of `fromFolder` to `to` in `toFolder`. Without `replace` an entry
// already under the new name makes it fail with EEXIST and stays as it is; with it, only an entry
// of the user's own is replaced (another user's makes it fail with EACCES).
bool RenameAt(int fromFolder, const char* from, int toFolder, const char* to, bool replace);

// The names of the entries of `folder`, "." and ".." left out.
bool ListFolderAt(int folder, std::vector<std::string>& names);
