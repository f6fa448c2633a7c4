/*
 * Runs the Kurvex program as a child process and speaks to it over its Unix socket. A command is
 * an eight-byte header and a payload, answered by four bytes. Start lays out the folders, the
 * environment and the arguments before it spawns the child, and the Wait methods then look every
 * 20 ms until their time is up. They share m_pid, which is above zero while a child has still to
 * be reaped: Running and WaitForEnd set it to 0 once they have collected it, so no later signal
 * goes to a process number the system may have reused.
 */
#include "tests/support/RemoteClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kvtest {

namespace {

void PutUInt32(QByteArray& bytes, quint32 value)
{
    // Lowest byte first whatever the machine's order: 0x0102 goes out as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

int Connect(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    // A name as long as sun_path is refused too, since the zeroed address must keep one byte to
    // end it.
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits for the descriptor to be ready for `events` until the deadline.
bool Ready(int fd, short events, const QElapsedTimer& clock, int timeoutMs)
{
    // A poll cut short by a signal goes round again with only the time that is left. An error or
    // hang-up on the descriptor also counts as ready, so the send or recv that follows is what
    // reports it.
    for (;;) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p = {fd, events, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

int SendRemoteCommand(const QString& socket, quint32 dwData, const QByteArray& payload, int timeoutMs)
{
    // One clock serves every Ready call below, so sending and waiting draw on the same time: after
    // 300 of 1000 ms spent sending, 700 remain for the reply.
    QElapsedTimer clock;
    clock.start();
    // The header and the payload go as they are, one after the other: a sender that copied a
    // large payload after connecting would spend the window's patience on its own work.
    QByteArray header;
    PutUInt32(header, dwData);
    PutUInt32(header, quint32(payload.size()));
    const int fd = Connect(socket);
    if (fd < 0)
        return -1;
    const QByteArray* const parts[] = {&header, &payload};
    for (const QByteArray* part : parts) {
        qsizetype sent = 0;
        while (sent < part->size()) {
            if (!Ready(fd, POLLOUT, clock, timeoutMs))
                break;
            // Without MSG_NOSIGNAL, a window that has closed its end would kill the test process
            // with SIGPIPE instead of giving an error here.
            const ssize_t n = ::send(fd, part->constData() + sent, size_t(part->size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            // A window that refuses answers without reading: the answer still decides.
            if (n <= 0)
                break;
            sent += n;
        }
        // After a part that went out incomplete, the next one would be read at the wrong offset,
        // so sending stops and only the reply is awaited.
        if (sent < part->size())
            break;
    }
    unsigned char reply[4] = {};
    size_t got = 0;
    // A stream may deliver the four bytes in pieces, so they are gathered until complete; a
    // connection closed earlier leaves got short and gives -1.
    while (got < sizeof reply && Ready(fd, POLLIN, clock, timeoutMs)) {
        const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    if (got < sizeof reply)
        return -1;
    return reply[0] == 1 && reply[1] == 0 && reply[2] == 0 && reply[3] == 0 ? 1 : 0;
}

int SendAsAnotherUser(const QString& socketPath, quint32 command, const QByteArray& payload)
{
    const QByteArray path = QFile::encodeName(socketPath);
    // Header and payload are joined here, before the switch of user, so that one send carries
    // them: a payload of 3 bytes makes a message of 11.
    QByteArray message;
    for (const quint32 v : {command, quint32(payload.size())})
        for (int i = 0; i < 4; ++i)
            message.append(char((v >> (8 * i)) & 0xFF));
    message.append(payload);
    return kvtest::AsAnotherUser([&] {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return 2;
        // A ceiling against a hang, never a measure: a save on a busy machine may take long.
        const timeval ceiling = {kvtest::CeilingMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &ceiling, sizeof ceiling);
        if (::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size())
            return 3;
        unsigned char reply[4] = {};
        size_t got = 0;
        while (got < sizeof reply) {
            const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
            // Only an interrupted call is repeated. When the receive timeout runs out, recv fails
            // with another error and the result is 3.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return 3;
            got += size_t(n);
        }
        return reply[0] == 1 ? 1 : 0;
    });
}

// The child is waited for after the kill, so it leaves no zombie and is gone before m_dir is
// destroyed, which happens after this body.
TRunningKurvex::~TRunningKurvex()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool TRunningKurvex::Start(const QStringList& args, const char* platform, const TRunningKurvex* sameUserAs,
                           const QStringList& extraEnv)
{
    // With sameUserAs the other object must have been started already, as its folders are used and
    // none are made here. The error output still goes to this object's own m_dir, so the two
    // programs' texts stay apart.
    m_home = sameUserAs != nullptr ? sameUserAs->m_home : m_dir.File(QStringLiteral("home"));
    const QString config = m_home + QStringLiteral("/.config");
    const QString runtime = m_home + QStringLiteral("/run");
    m_socket = runtime + QStringLiteral("/kurvex.sock");
    m_settings = config + QStringLiteral("/VESTRA/Kurvex.ini");
    m_stderr = m_dir.File(QStringLiteral("stderr.txt"));
    if (sameUserAs == nullptr) {
        // This comes first because it also creates the home folder, and the mkdir below makes a
        // single level only. That mkdir fails on an existing folder, so a second Start on the same
        // object needs sameUserAs. The chmod is needed because the umask may cut the mode given to
        // mkdir.
        QDir().mkpath(config + QStringLiteral("/VESTRA"));
        if (::mkdir(QFile::encodeName(runtime).constData(), 0700) != 0 ||
            ::chmod(QFile::encodeName(runtime).constData(), RuntimeMode) != 0) {
            m_failure = QStringLiteral("cannot make ") + runtime;
            return false;
        }
        // The file object ends with this block, which flushes and closes the settings before the
        // program is started.
        QFile settings(m_settings);
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write("[Kurvex]\r\nVersion=4.2.0.0\r\n[option]\r\nUpdateCheck=0\r\n") < 0) {
            m_failure = QStringLiteral("cannot write ") + m_settings;
            return false;
        }
    }

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        const bool given = std::any_of(extraEnv.begin(), extraEnv.end(), [&name](const QString& e) {
            return e.section(u'=', 0, 0).toStdString() == name;
        });
        // Variables that are set again below are left out of the copy, since with two entries of
        // one name the program could see the inherited one. Names are compared whole, up to the
        // equals sign.
        if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_RUNTIME_DIR" && name != "QT_QPA_PLATFORM" &&
            !given)
            env.push_back(entry);
    }
    // A folder of the run's own, unless the test names another.
    const auto ownUnlessGiven = [&](const char* name, const std::string& value) {
        const bool given = std::any_of(extraEnv.begin(), extraEnv.end(), [name](const QString& e) {
            return e.section(u'=', 0, 0) == QLatin1String(name);
        });
        if (!given)
            env.push_back(std::string(name) + '=' + value);
    };
    ownUnlessGiven("HOME", m_home.toStdString());
    ownUnlessGiven("XDG_CONFIG_HOME", config.toStdString());
    ownUnlessGiven("XDG_RUNTIME_DIR", runtime.toStdString());
    env.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    for (const QString& e : extraEnv)
        env.push_back(e.toStdString());
    // The pointers lead into the strings of env, so they are taken only after the last entry is
    // added: a growing vector would move the strings. The same holds for argv and argStrings.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string program =
        (ProgramFile.isEmpty() ? BinDir() + QStringLiteral("/Kurvex") : ProgramFile).toStdString();
    std::vector<std::string> argStrings;
    for (const QString& part : Launcher)
        argStrings.push_back(part.toStdString());
    argStrings.push_back(program);
    // The first string is what gets spawned: the launcher if there is one, with the program among
    // its arguments, otherwise the program itself. posix_spawn does not search PATH, hence the
    // need for a full path.
    const std::string exe = argStrings.front();
    for (const QString& a : args)
        argStrings.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errPath = m_stderr.toStdString();
    // Descriptor 2 is opened in the child alone, and the file is emptied, so Stderr holds nothing
    // from an earlier start.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // A failed spawn leaves the process number unspecified, and the destructor would kill
        // whatever it named.
        m_pid = 0;
        m_failure = QStringLiteral("cannot start ") + QString::fromStdString(exe);
        return false;
    }
    return true;
}

// Asking also reaps a child that has ended, and its wait status is dropped. A test that needs the
// status must let WaitForEnd see the end first, without calling Running, Signal or WaitForSocket
// in between.
bool TRunningKurvex::Running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = 0;
        return false;
    }
    return true;
}

bool TRunningKurvex::Signal(int signal)
{
    return Running() && ::kill(m_pid, signal) == 0;
}

bool TRunningKurvex::WaitForSocket(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // A real connection is the test, since the socket file alone does not prove that anyone
        // listens. Under sameUserAs the path is shared, so the first program may be the one that
        // accepts.
        const int fd = Connect(m_socket);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (!Running()) {
            m_failure = QStringLiteral("the program ended before it listened");
            return false;
        }
        QThread::msleep(20);
    }
    m_failure = QStringLiteral("nothing listened on ") + m_socket;
    return false;
}

bool TRunningKurvex::WaitForStderr(const QString& text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The whole file is read afresh each round, and the child's state is not asked, so text from a
    // program that has already ended is still found.
    while (clock.elapsed() < timeoutMs) {
        if (Stderr().contains(text))
            return true;
        QThread::msleep(20);
    }
    m_failure = QStringLiteral("the program did not say \"") + text + u'"';
    return false;
}

bool TRunningKurvex::WaitForEnd(int timeoutMs, int& status)
{
    QElapsedTimer clock;
    clock.start();
    // The status is filled in only when this returns true; with no child left to wait for, the
    // loop is skipped.
    while (m_pid > 0 && clock.elapsed() < timeoutMs) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            return true;
        }
        QThread::msleep(20);
    }
    m_failure = QStringLiteral("the program kept running");
    return false;
}

qint64 TRunningKurvex::PeakMemory() const
{
    if (m_pid <= 0)
        return -1;
    QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The label is six characters long and the figure is in kB: "VmHWM: 1234 kB" gives 1234 *
        // 1024 = 1263616 bytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return -1;
}

QString TRunningKurvex::Stderr() const
{
    QFile file(m_stderr);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString TRunningKurvex::Failure() const
{
    return m_failure + QStringLiteral("\nprogram output:\n") + Stderr();
}

} // namespace kvtest
