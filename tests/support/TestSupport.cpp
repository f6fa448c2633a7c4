/*
 * Gives the tests their shared tools: waiting on conditions, finding the source tree and samples,
 * and changing process or machine state for the life of an object. The scoped types change
 * something in the constructor and undo it in the destructor, so that a test that returns early
 * still cleans up. The two mounted disks do not throw when the mount fails; they keep a reason,
 * which the test reads after asking Mounted(). Access tests go through AsAccount, which forks so
 * that the loss of superuser rights stays in the child. Access lists are written as raw extended
 * attributes by one encoder, SetList.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/Samples.h"
#include "tests/support/AsUser.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QMessageBox>
#include <QTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace kvtest {

QApplication& EnsureApp()
{
    // QApplication keeps references to argc and argv for its whole life, so both must be static,
    // not locals of this call.
    static int argc = 1;
    static char arg0[] = "kurvex-test";
    static char* argv[] = {arg0, nullptr};
    // Left alive on purpose: destroyed from the exit handlers, after Qt's own globals have
    // gone, the application object crashes the test program on its way out.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

std::pair<std::size_t, std::size_t> ResidentPages(const void* data, std::size_t bytes)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // mincore takes only an address at the start of a page, so the start is rounded down and the
    // length grows by the same amount. With 4096-byte pages, 100 bytes at 0x1234 become first
    // 0x1000 and length 664, which rounds up to one page.
    const std::uintptr_t first = std::uintptr_t(data) & ~(page - 1);
    const std::size_t length = std::uintptr_t(data) + bytes - first;
    std::vector<unsigned char> in((length + page - 1) / page);
    // A failed query counts no page as resident but still gives the number of pages.
    if (mincore(reinterpret_cast<void*>(first), length, in.data()) != 0)
        return {0, in.size()};
    std::size_t resident = 0;
    // Only the lowest bit of each byte has a defined meaning; the other bits are reserved and must
    // be masked off.
    for (unsigned char flag : in)
        resident += flag & 1;
    return {resident, in.size()};
}

bool WaitUntil(const std::function<bool()>& done, int ceilingMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is asked before the clock, so one that already holds succeeds even with a
    // ceiling of 0. It may be asked twice in one turn, so `done` must bear being called
    // repeatedly.
    while (!done()) {
        if (clock.elapsed() > ceilingMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A loop that finds nothing to do gives the processor back instead of spinning.
        if (!done())
            QThread::msleep(1);
    }
    return true;
}

bool PollUntil(const std::function<bool()>& done, int ceilingMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ceilingMs)
            return false;
        // Sleeps without turning the event loop: a condition that depends on this thread's own
        // events or timers would never come true here.
        QThread::msleep(5);
    }
    return true;
}

bool WaitForFocusIn(QWidget* window, int ceilingMs)
{
    return WaitUntil(
        [window] {
            // Fetched anew at each look: it may still be null, or belong to another window, while
            // the activation is under way.
            QWidget* focus = QApplication::focusWidget();
            return window->isActiveWindow() && focus != nullptr && window->isAncestorOf(focus);
        },
        ceilingMs);
}

QString SourceDir()
{
    // A variable that is set but empty counts as not set. SamplesDir and BinDir follow the same
    // rule.
    const QByteArray env = qgetenv("KURVEX_SOURCE_DIR");
    return env.isEmpty() ? DefaultSourceDir() : QString::fromLocal8Bit(env);
}

QString SamplesDir()
{
    const QByteArray env = qgetenv("KURVEX_SAMPLES");
    return env.isEmpty() ? DefaultSamplesDir() : QString::fromLocal8Bit(env);
}

QStringList ProductFolders()
{
    return {QStringLiteral("app"),      QStringLiteral("assoc"),    QStringLiteral("common"),
            QStringLiteral("controls"), QStringLiteral("data"),     QStringLiteral("dialogs"),
            QStringLiteral("draw"),     QStringLiteral("encoding"), QStringLiteral("fit"),
            QStringLiteral("model"),    QStringLiteral("platform"), QStringLiteral("scale"),
            QStringLiteral("select"),   QStringLiteral("sheet"),    QStringLiteral("unlha"),
            QStringLiteral("update"),   QStringLiteral("zantor")};
}

QStringList ProductSources()
{
    const QString root = SourceDir();
    QStringList sources;
    for (const QString& folder : ProductFolders()) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        // Cuts off the root and the slash after it: with the root "/src", "/src/select/Select.h"
        // loses five characters and becomes "select/Select.h".
        while (it.hasNext())
            sources << it.next().mid(root.size() + 1);
    }
    // A directory iterator promises no order; sorting gives the same list on every machine.
    sources.sort();
    return sources;
}

QString BinDir()
{
    const QByteArray env = qgetenv("KURVEX_BIN_DIR");
    return env.isEmpty() ? DefaultBinDir() : QString::fromLocal8Bit(env);
}

QString FixturePath(const QString& folder, const QString& name)
{
    const QByteArray env = qgetenv("KURVEX_FIXTURES");
    const QString root = env.isEmpty() ? SourceDir() + QStringLiteral("/tests/fixtures") : QString::fromLocal8Bit(env);
    return root + QLatin1Char('/') + folder + QLatin1Char('/') + name;
}

QString CopySamples(const TempDir& dir)
{
    const QDir samples(SamplesDir());
    const QStringList names = samples.entryList(QDir::Files);
    if (names.isEmpty())
        return {};
    for (const QString& name : names) {
        // QFile::copy never overwrites, so a name already present in `dir` ends the copying with
        // an empty result. Files copied before that stay there.
        if (!QFile::copy(samples.filePath(name), dir.File(name)))
            return {};
    }
    return dir.File(QStringLiteral("sample.kvx"));
}

TempDir::TempDir()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kurvex-test-XXXXXX"));
    if (!dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // Without this the local object would delete the folder at the end of the constructor. From
    // here on the destructor of TempDir is what removes it.
    dir.setAutoRemove(false);
    m_path = dir.path();
}

TempDir::~TempDir()
{
    QDir(m_path).removeRecursively();
}

QString TempDir::File(const QString& name) const
{
    return m_path + QLatin1Char('/') + name;
}

QString TempDir::Write(const QString& name, const QByteArray& bytes) const
{
    const QString path = File(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a test file");
    return path;
}

QStringList Entries(const TStringList& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list[i];
    return out;
}

ScopedAnsi::ScopedAnsi(int codePage)
{
    // The destructor sets 0 and not an earlier override, so these objects must not be nested: the
    // end of the inner one also ends the outer one's code page.
    SetAnsiCodePageOverride(codePage);
}

ScopedAnsi::~ScopedAnsi()
{
    SetAnsiCodePageOverride(0);
}

ScopedEnv::ScopedEnv(const char* name, const char* value)
    : ScopedEnv(name, value ? std::optional<QString>(QString::fromLocal8Bit(value)) : std::optional<QString>())
{
}

// Only the pointer to the name is kept, so the name must outlive the object; a string literal
// does. An empty value sets the variable to an empty string, which differs from no value, which
// removes it.
ScopedEnv::ScopedEnv(const char* name, const std::optional<QString>& value) : m_name(name)
{
    // Copied into a string before the change, because setenv or unsetenv may invalidate what
    // getenv returned.
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        setenv(name, value->toLocal8Bit().constData(), 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        setenv(m_name, m_old->c_str(), 1);
    else
        unsetenv(m_name);
}

// Call this before the box is opened: its exec then turns a loop of its own, in which the timer
// fires. Modal widgets of other kinds are passed over, and the timer goes on looking until a
// message box is the active one.
void WhenBoxShown(std::function<void(QMessageBox*)> probe)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, probe] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before the probe runs, so that a probe that turns events is not called a
            // second time. The deletion is deferred because this function object belongs to the
            // timer's connection and is still running.
            poll->stop();
            poll->deleteLater();
            probe(box);
        }
    });
    poll->start();
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_softBefore = static_cast<qint64>(limit.rlim_cur);
    // The signal is ignored before the limit is lowered, so no write in between can end the
    // process.
    m_handlerBefore = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, which lets a process without privileges
    // raise the soft one again in the destructor.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The limit goes back before the signal handler, the reverse of the constructor, so the signal
    // stays ignored for as long as the low limit holds.
    limit.rlim_cur = static_cast<rlim_t>(m_softBefore);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_handlerBefore);
}

TinyFileSystem::TinyFileSystem(int kilobytes)
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a file system needs the superuser");
        return;
    }
    // The size is given in the mount option's own notation: 64 becomes "size=64k".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(m_dir.Path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_reason = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

TinyFileSystem::~TinyFileSystem()
{
    // Runs before m_dir is destroyed, so the folder is already bare when it is removed. The lazy
    // unmount succeeds even while a file on it is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.Path()).constData(), MNT_DETACH);
}

// Each step needs the one before it: an image file, a FAT file system in it, a folder to mount on,
// then the mount. The first step that fails records its reason and returns, leaving m_mounted
// false, so the destructor has nothing to unmount.
TFatDisk::TFatDisk(uid_t owner, gid_t group, int umask)
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a FAT disk through FUSE needs the superuser");
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_reason = QStringLiteral("this machine has no /dev/fuse to mount a FAT disk with");
        return;
    }
    const QString image = m_dir.File(QStringLiteral("stick.img"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(32 * 1024 * 1024)) {
        m_reason = QStringLiteral("cannot make the disk's image");
        return;
    }
    file.close();
    const auto run = [](const QString& program, const QStringList& args, QString& output) {
        QProcess process;
        // Error output is merged in, so the reason kept for a failure includes what the tool
        // printed.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        // fusefat returns once the disk is mounted, leaving its server behind.
        const bool ended = process.waitForFinished(CeilingMs);
        output = QString::fromLocal8Bit(process.readAll());
        return process.error() != QProcess::FailedToStart && ended && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    QString output;
    if (!run(QStringLiteral("/usr/sbin/mkfs.vfat"), {image}, output)) {
        m_reason = QStringLiteral("mkfs.vfat (dosfstools) cannot make a FAT disk: ") + output;
        return;
    }
    ::chmod(QFile::encodeName(m_dir.Path()).constData(), 0755);
    // The folder above was opened to 0755 just before, because a temporary folder starts with
    // access for its owner only and `owner` could not reach the disk through it.
    if (!QDir().mkdir(Root())) {
        m_reason = QStringLiteral("cannot make the folder to mount the disk on");
        return;
    }
    // FUSE admits only the user who mounted, here the superuser, unless allow_other is given.
    QString options = QStringLiteral("rw+,allow_other,uid=%1,gid=%2").arg(owner).arg(group);
    // Written as four octal digits: 022, which is 18, becomes "0022". A negative value leaves the
    // option out.
    if (umask >= 0)
        options += QStringLiteral(",umask=%1").arg(umask, 4, 8, QLatin1Char('0'));
    if (!run(QStringLiteral("/usr/bin/fusefat"), {QStringLiteral("-o"), options, image, Root()}, output)) {
        m_reason = QStringLiteral("fusefat cannot mount a FAT disk: ") + output;
        return;
    }
    m_mounted = true;
}

TFatDisk::~TFatDisk()
{
    // Must come before m_dir removes its folder, or the removal would descend into the mounted
    // disk.
    if (m_mounted)
        ::umount2(QFile::encodeName(Root()).constData(), MNT_DETACH);
}

// Call it only when Mounted() is true: on the bare folder it would fill the disk that holds the
// temporary folder.
void TinyFileSystem::FillUp() const
{
    const int fd = ::open(QFile::encodeName(File(QStringLiteral("filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create the filler file");
    const QByteArray block(4096, 'x');
    // Whole blocks, then single bytes for what a block no longer fits into.
    while (::write(fd, block.constData(), block.size()) > 0) {
    }
    while (::write(fd, block.constData(), 1) > 0) {
    }
    ::close(fd);
}

bool TinyFileSystem::MakeReadOnly()
{
    // A remount replaces the flags, so the two from the first mount are repeated. It fails while a
    // file on the disk is open for writing.
    if (m_mounted && ::mount("tmpfs", QFile::encodeName(m_dir.Path()).constData(), "tmpfs",
                             MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0)
        return true;
    // A disk that was never mounted keeps the constructor's reason.
    m_reason = m_mounted ? QStringLiteral("cannot mount the tmpfs read-only: ") +
                               QString::fromLocal8Bit(std::strerror(errno))
                         : m_reason;
    return false;
}

// The space comes back with the name alone, since FillUp has closed its descriptor.
void TinyFileSystem::Free() const
{
    ::unlink(QFile::encodeName(File(QStringLiteral("filler"))).constData());
}

int AsAnotherUser(const std::function<int()>& body)
{
    return AsAccount(TAccount{kOtherUser, kOtherUser, {}}, body);
}

int AsUser(uid_t uid, const std::function<int()>& body)
{
    return AsAccount(TAccount{uid, gid_t(uid), {}}, body);
}

// The result is the low eight bits of what `body` returns, so 256 reads as 0. The values 120 (the
// ids could not be taken) and 121 (the child did not exit normally) are used here, so `body`
// should return others; -1 cannot come from a child.
int AsAccount(const TAccount& who, const std::function<int()>& body)
{
    if (::geteuid() != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // The user id goes last, because without superuser rights the groups could no longer be
        // changed. An empty group list drops the superuser's further groups. Real, effective and
        // saved ids are all set, so the child cannot go back. Leaving by _exit skips the exit
        // handlers and buffers inherited from the test program.
        if (::setgroups(who.Groups.size(), who.Groups.data()) != 0 ||
            ::setresgid(who.Gid, who.Gid, who.Gid) != 0 || ::setresuid(who.Uid, who.Uid, who.Uid) != 0)
            ::_exit(120);
        ::_exit(body());
    }
    int status = 0;
    // A signal may interrupt the wait; without the retry, `status` would be read before the child
    // had ended.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 121;
}

namespace {

// Builds a four-byte header holding 2, then eight bytes for each entry, lowest byte first. The tag
// User with permission 4 for id 47000 (0xB798) becomes 02 00 04 00 98 B7 00 00. Entries are
// written in the order given, without sorting or checking.
bool SetList(const QString& path, const std::vector<TAccessEntry>& entries, const char* attribute)
{
    QByteArray bytes;
    const auto put = [&bytes](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += char((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const TAccessEntry& entry : entries) {
        put(entry.Tag, 2);
        put(entry.Perm, 2);
        put(entry.Id, 4);
    }
    return ::setxattr(QFile::encodeName(path).constData(), attribute, bytes.constData(), size_t(bytes.size()), 0) ==
           0;
}

} // namespace

bool MayRead(const QString& path, const TAccount& who)
{
    // Encoded before the fork, so the child only hands finished bytes to the system call.
    const QByteArray native = QFile::encodeName(path);
    return AsAccount(who, [&] {
               // A symbolic link as the last part of the path is refused, not followed, and a FIFO
               // without a writer does not block the child. The result is false as well when no
               // child could become `who`, so a test needs the superuser for a false to mean "no
               // access".
               const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
               if (fd < 0)
                   return 1;
               ::close(fd);
               return 0;
           }) == 0;
}

std::vector<unsigned int> UnusedIds(int count)
{
    std::vector<unsigned int> ids;
    // Counts up from 47000 and stops below 60000, so the result may hold fewer than `count` ids.
    // An id must be free both as a user and as a group, since a test may use it as either.
    for (unsigned int id = 47000; int(ids.size()) < count && id < 60000; ++id)
        if (::getpwuid(id) == nullptr && ::getgrgid(id) == nullptr)
            ids.push_back(id);
    return ids;
}

QByteArray AccessListBytes(const QString& path)
{
    // Room for the header and 511 entries (4 + 511 * 8 = 4092 bytes). A longer list makes the call
    // fail and reads as empty, as does a missing one.
    QByteArray bytes(4096, '\0');
    const ssize_t got = ::getxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", bytes.data(),
                                   size_t(bytes.size()));
    return got > 0 ? bytes.left(got) : QByteArray();
}

bool SetAccessList(const QString& path, const std::vector<TAccessEntry>& entries)
{
    return SetList(path, entries, "system.posix_acl_access");
}

bool SetDefaultAccessList(const QString& path, const std::vector<TAccessEntry>& entries)
{
    return SetList(path, entries, "system.posix_acl_default");
}

} // namespace kvtest
