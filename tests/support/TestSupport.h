#pragma once

#include <cstddef>
#include <utility>

#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

class QApplication;
class QWidget;
class QMessageBox;
class TStringList;

namespace kvtest {

// The one application object of a test program, made on first use.
QApplication& EnsureApp();

// How long a test waits for what is to happen before it calls it a hang. It guards against a
// test that never ends; it is never a measure of speed: on a busy machine a dialog may take
// many seconds to become active and a process a minute to end.
// The instrumented build of scripts/sanitize runs several times slower still: reading hundreds
// of megabytes there, with every core busy, takes longer than five minutes, and its tests wait
// four times as long (below the test runner's own limit of 25 minutes).
#ifdef KURVEX_SANITIZE
inline constexpr int CeilingMs = 20 * 60 * 1000;
#else
inline constexpr int CeilingMs = 5 * 60 * 1000;
#endif

// Turns this thread's event loop until `done` holds, or the ceiling has passed; whether it holds.
bool WaitUntil(const std::function<bool()>& done, int ceilingMs = CeilingMs);
// The same for a thread whose events are not to be processed (another thread's condition,
// a file, a process): looks again every few milliseconds.
bool PollUntil(const std::function<bool()>& done, int ceilingMs = CeilingMs);
// Waits until `window` is the active window and the keyboard focus has arrived in it (a
// window is activated first and given its focus after, each in events of its own).
bool WaitForFocusIn(QWidget* window, int ceilingMs = CeilingMs);

// The source tree this build was made from (samples, scripts and fixtures are read there).
QString SourceDir();
// The folders of the program and its libraries, under SourceDir().
QStringList ProductFolders();
// Every .cpp and .h of those folders, by its path below SourceDir() ("select/Select.h").
QStringList ProductSources();

// Folder of the built program and its run-time libraries.
QString BinDir();

// The folders this build was configured with (a generated source, the only test object that
// names them).
QString DefaultSourceDir();
QString DefaultBinDir();

// How many of the memory pages holding `bytes` at `data` are in memory, and how many pages
// there are.
std::pair<std::size_t, std::size_t> ResidentPages(const void* data, std::size_t bytes);

// Path of a fixture file: tests/fixtures/<folder>/<name>.
QString FixturePath(const QString& folder, const QString& name);

// A fresh folder under the temporary folder, removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const QString& Path() const { return m_path; }
    // Path of a name inside the folder.
    QString File(const QString& name) const;
    // Writes bytes to a name inside the folder and returns its path.
    QString Write(const QString& name, const QByteArray& bytes) const;

private:
    QString m_path;
};

// Copies the bundled sample projects with their data files into `dir`, so a program may write
// beside them; the path of the copy of sample.kvx, empty when a file could not be copied.
QString CopySamples(const TempDir& dir);

// The entries of a string list, in order.
QStringList Entries(const TStringList& list);

// Makes the ANSI code page the given one for the life of the object, then the locale's again.
class ScopedAnsi
{
public:
    explicit ScopedAnsi(int codePage);
    ~ScopedAnsi();
    ScopedAnsi(const ScopedAnsi&) = delete;
    ScopedAnsi& operator=(const ScopedAnsi&) = delete;
};

// Sets (or, given no value, clears) a variable of the process environment for the life of the
// object, then puts back what was there. For code that reads the real environment; code that
// reads it through GetEnv takes a TScopedEnv instead.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::optional<QString>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Runs `probe` on the message box once it is up (it is asked for with
// DialogSeam::ShowForReal), so a test can read what the box shows and answer it.
void WhenBoxShown(std::function<void(QMessageBox*)> probe);

// Makes every write of this process past the given file size fail (EFBIG, the signal that
// would end the program ignored) while the object lives: a write failure that the file
// system would only report when a buffer is flushed, injected without a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    qint64 m_softBefore = 0;
    void (*m_handlerBefore)(int) = nullptr;
};

// A real, tiny file system (a tmpfs of the given size) mounted on a fresh folder and
// unmounted with it. Mounting needs the superuser: Mounted() is false elsewhere, and the
// test then skips. FillUp() takes every free byte, so the next write meets a full disk.
class TinyFileSystem
{
public:
    explicit TinyFileSystem(int kilobytes);
    ~TinyFileSystem();
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why it is not mounted.
    const QString& Reason() const { return m_reason; }
    const QString& Path() const { return m_dir.Path(); }
    QString File(const QString& name) const { return m_dir.File(name); }
    QString Write(const QString& name, const QByteArray& bytes) const { return m_dir.Write(name, bytes); }
    // Writes a filler file until the file system is full; removing it frees the space.
    void FillUp() const;
    void Free() const;
    // Mounts it again read-only: nothing on it can be written any more, by the superuser
    // neither; false, with Reason() saying why, when it could not be.
    bool MakeReadOnly();

private:
    TempDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

// A FAT file system (a stick) on an image of its own, mounted through FUSE with fusefat, for
// reading and writing, on a folder `Root()` and unmounted with it. Its files and folders are
// `owner`'s with `group`, as a desktop mounts a stick for its user, and all have one mode: 0700
// (fusefat's own), or 0777 less `umask` where one is given. It keeps no modes, owners or access
// lists: a change of mode or owner is answered "Function not implemented". Mounting needs the
// superuser, /dev/fuse and the packages fusefat and dosfstools; where one is missing,
// Mounted() is false and Reason() says which, for the test to skip with.
class TFatDisk
{
public:
    TFatDisk(uid_t owner, gid_t group, int umask = -1);
    ~TFatDisk();
    TFatDisk(const TFatDisk&) = delete;
    TFatDisk& operator=(const TFatDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const QString& Reason() const { return m_reason; }
    // The folder the disk is mounted on; the folder above it is open to all to enter.
    QString Root() const { return m_dir.File(QStringLiteral("stick")); }
    QString File(const QString& name) const { return Root() + u'/' + name; }

private:
    TempDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

// Another local user, for tests of what such a user can do to this user's files: the
// unprivileged account "nobody" (uid and gid 65534).
inline constexpr uid_t kOtherUser = 65534;
// Runs `body` in a child process that has become kOtherUser and gives its exit code; -1 when
// this process cannot become another user (it is not the superuser), and the test then skips.
// The child calls only plain system calls: `body` must not use Qt or the test's objects'
// threads.
int AsAnotherUser(const std::function<int()>& body);

// An account a test acts as, by its ids alone: a user, its group and further groups. The kernel
// judges access by these numbers; no entry of the machine's account files is needed for them.
struct TAccount
{
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::vector<gid_t> Groups;
};
// Runs `body` in a child process that has become `who` and gives its exit code; -1 when this
// process cannot become another user (it is not the superuser). As AsAnotherUser.
int AsAccount(const TAccount& who, const std::function<int()>& body);
// Whether `who` may open the file at `path` for reading, as the kernel answers them.
bool MayRead(const QString& path, const TAccount& who);
// `count` ids that neither an account nor a group of this machine holds, the same ones from run
// to run: users and groups a test makes for itself, which meet nobody else's files or rights.
std::vector<unsigned int> UnusedIds(int count);
// The file's access list as the kernel keeps it ("system.posix_acl_access"); empty when it has
// none.
QByteArray AccessListBytes(const QString& path);

// One entry of a file's access list as the kernel keeps it in "system.posix_acl_access": a tag,
// the permissions (4 read, 2 write, 1 search) and, for a named user or group, its id.
struct TAccessEntry
{
    enum : unsigned short
    {
        UserObj = 0x01,
        User = 0x02,
        GroupObj = 0x04,
        Group = 0x08,
        Mask = 0x10,
        Other = 0x20,
    };
    unsigned short Tag = 0;
    unsigned short Perm = 0;
    unsigned int Id = 0xFFFFFFFFu;
};
// Gives the file at `path` that access list (entries in the kernel's order: by tag, then id);
// false with errno set where the file system keeps none or refuses it.
bool SetAccessList(const QString& path, const std::vector<TAccessEntry>& entries);
// Gives the folder at `path` that default access list ("system.posix_acl_default"), which what
// is made in it takes for its own.
bool SetDefaultAccessList(const QString& path, const std::vector<TAccessEntry>& entries);

} // namespace kvtest
