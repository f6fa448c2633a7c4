// The remote-command socket under a flood of connections: the window serves a bounded number
// at once and pauses when the system runs out of descriptors, instead of spinning. And senders
// that take their time: the window's patience counts only the time it was free to listen.

#include "app/RemoteServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int Connect(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A whole command, small enough to sit in the socket's buffer until the window reads it.
int ConnectAndSend(const QString& path, quint32 dwData, const QByteArray& payload)
{
    const int fd = Connect(path);
    if (fd < 0)
        return -1;
    QByteArray message;
    for (quint32 v : {dwData, quint32(payload.size())})
        for (int i = 0; i < 4; ++i)
            message.append(char((v >> (8 * i)) & 0xFF));
    message += payload;
    if (::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Serves events until the reply is there; the reply, or -1 after `limitMs`.
int AwaitReply(int fd, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, 5) > 0) {
            unsigned char reply[4] = {};
            return ::recv(fd, reply, sizeof reply, MSG_WAITALL) == 4 ? reply[0] : -1;
        }
    }
    return -1;
}

// Processor time this thread spent while serving events for `ms`.
double BusyMsWhileServing(int ms)
{
    timespec before = {}, after = {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    // An event loop that sleeps while nothing happens.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    return double(after.tv_sec - before.tv_sec) * 1000 + double(after.tv_nsec - before.tv_nsec) / 1e6;
}

// Takes every free descriptor below a lowered limit, as thousands of connections would; the
// old limit and the descriptors come back when it goes.
class DescriptorsUsedUp
{
public:
    DescriptorsUsedUp()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_old);
        // A few descriptors above the lowest free one: quick to use up.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit low = m_old;
        low.rlim_cur = std::min<rlim_t>(m_old.rlim_cur, rlim_t(lowestFree) + 64);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::dup(0)) >= 0;)
            m_taken.push_back(fd);
        Full = errno == EMFILE;
    }
    ~DescriptorsUsedUp() { Release(); }
    void Release()
    {
        for (int fd : m_taken)
            ::close(fd);
        m_taken.clear();
        ::setrlimit(RLIMIT_NOFILE, &m_old);
    }
    bool Full = false;

private:
    rlimit m_old = {};
    std::vector<int> m_taken;
};

// With no descriptor left, a waiting sender cannot be taken: the window pauses and serves it
// once descriptors are free again, instead of trying again without end.
TEST(RemoteFlood, OutOfDescriptorsTheWindowPausesAndServesLater)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks (whether memory can be read, behind every virtual call they
    // test) open a pipe: with no descriptor left they report sound objects as broken.
    GTEST_SKIP() << "needs descriptors the sanitizer run-time takes for itself";
#endif
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    int heard = 0;
    TRemoteCommandServer server([&heard](quint32, const QByteArray&) { return ++heard > 0; });
    ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("s.sock"))));
    const int sender = ConnectAndSend(server.Path(), 1, "x");
    ASSERT_GE(sender, 0);
    {
        DescriptorsUsedUp used;
        ASSERT_TRUE(used.Full);
        // Spinning on the refused accept keeps the thread busy the whole time.
        EXPECT_LT(BusyMsWhileServing(600), 100.0);
        EXPECT_EQ(heard, 0);
    }
    EXPECT_EQ(AwaitReply(sender, kvtest::CeilingMs), 1);
    EXPECT_EQ(heard, 1);
    ::close(sender);
}

// Connections that send nothing take at most the window's limit; the others wait in the queue
// and are served as places free up.
TEST(RemoteFlood, ConnectionsServedAtOnceAreBounded)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    int heard = 0;
    TRemoteCommandServer server([&heard](quint32, const QByteArray&) { return ++heard > 0; });
    server.ConnectionLimit = 3;
    server.ReceiveTimeoutMs = 60000;
    ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("s.sock"))));
    std::vector<int> idle;
    for (int i = 0; i < 6; ++i) {
        idle.push_back(Connect(server.Path()));
        ASSERT_GE(idle.back(), 0);
    }
    const int sender = ConnectAndSend(server.Path(), 1, "x");
    ASSERT_GE(sender, 0);
    // The window has taken as many as it may; a few more rounds would show one too many.
    EXPECT_TRUE(kvtest::WaitUntil([&server] { return server.ServedConnections() >= 3; }));
    BusyMsWhileServing(200);
    EXPECT_EQ(server.ServedConnections(), 3);
    EXPECT_EQ(heard, 0);
    // The idle senders give up; the one with a command is served.
    for (int fd : idle)
        ::close(fd);
    EXPECT_EQ(AwaitReply(sender, kvtest::CeilingMs), 1);
    EXPECT_EQ(heard, 1);
    ::close(sender);
    EXPECT_TRUE(kvtest::WaitUntil([&server] { return server.ServedConnections() == 0; }));
}

// An idle connection is dropped when its time is up, which frees its place.
TEST(RemoteFlood, AnIdleConnectionIsDroppedInTime)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    TRemoteCommandServer server([](quint32, const QByteArray&) { return true; });
    server.ConnectionLimit = 1;
    server.ReceiveTimeoutMs = 200;
    ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("s.sock"))));
    const int idle = Connect(server.Path());
    const int sender = ConnectAndSend(server.Path(), 1, "x");
    ASSERT_GE(sender, 0);
    EXPECT_EQ(AwaitReply(sender, kvtest::CeilingMs), 1);
    ::close(idle);
    ::close(sender);
}

// Bytes the sender has sent that the window has not yet taken in.
int Unread(int fd)
{
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

// A message of dwData 1 and a payload of `size` bytes.
QByteArray Message(int size)
{
    QByteArray message(8, '\0');
    message[0] = 1;
    for (int i = 0; i < 4; ++i)
        message[4 + i] = char((size >> (8 * i)) & 0xFF);
    return message + QByteArray(size, 'x');
}

// Whether the window has closed the connection without a word.
bool ClosedUnanswered(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&p, 1, 0) > 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// A sender whose message waits while the window is busy (a read under way, a command running)
// waits for its turn: however long that takes on the window's clock, it is served once the
// window is free again, not dropped as stalled or too slow.
TEST(RemoteFlood, ASenderWaitingForItsTurnIsServed)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    int heard = 0;
    bool reading = true;
    qint64 now = 0;
    int looks = 0;
    TRemoteCommandServer server([&heard](quint32, const QByteArray&) { return ++heard > 0; });
    // The clock stands still but for the hour the test moves it on; the server looks at it
    // every few milliseconds of its own.
    server.ReceiveTimeoutMs = 20;
    server.Clock = [&] {
        ++looks;
        return now;
    };
    server.HoldCommands = [&reading] { return reading; };
    ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("s.sock"))));
    const QByteArray message = Message(1000);
    const int sender = Connect(server.Path());
    ASSERT_GE(sender, 0);
    ASSERT_EQ(::send(sender, message.constData(), 500, MSG_NOSIGNAL), 500);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Unread(sender) == 0; }));
    // An hour of the read passes; the window looks at its clock now and then meanwhile.
    now += 3600 * 1000;
    const int before = looks;
    EXPECT_TRUE(kvtest::WaitUntil([&] { return looks >= before + 3 || ClosedUnanswered(sender); }));
    EXPECT_FALSE(ClosedUnanswered(sender));
    // The read ends; the rest of the message comes.
    reading = false;
    ASSERT_EQ(::send(sender, message.constData() + 500, size_t(message.size() - 500), MSG_NOSIGNAL),
              message.size() - 500);
    EXPECT_EQ(AwaitReply(sender, kvtest::CeilingMs), 1);
    EXPECT_EQ(heard, 1);
    ::close(sender);
}

// With the window free, a sender that stops half-way is dropped once its patience is used up,
// and one that drips bytes in is dropped after twelve times that, each on the window's clock.
TEST(RemoteFlood, AStallingOrDrippingSenderIsDropped)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    int heard = 0;
    qint64 now = 0;
    int looks = 0;
    TRemoteCommandServer server([&heard](quint32, const QByteArray&) { return ++heard > 0; });
    server.ReceiveTimeoutMs = 1000;
    server.Clock = [&] {
        ++looks;
        return now;
    };
    ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("s.sock"))));
    const QByteArray message = Message(100);

    // Stops after half the message: kept within its patience, dropped past it.
    const int staller = Connect(server.Path());
    ASSERT_GE(staller, 0);
    ASSERT_EQ(::send(staller, message.constData(), 50, MSG_NOSIGNAL), 50);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Unread(staller) == 0; }));
    now += 900;
    const int before = looks;
    EXPECT_TRUE(kvtest::WaitUntil([&] { return looks >= before + 3 || ClosedUnanswered(staller); }));
    EXPECT_FALSE(ClosedUnanswered(staller));
    now += 200;
    EXPECT_TRUE(kvtest::WaitUntil([&] { return ClosedUnanswered(staller); }));
    ::close(staller);

    // A byte every 900 ms: never quiet for long, but not whole after 12 s.
    const int dripper = Connect(server.Path());
    ASSERT_GE(dripper, 0);
    int sent = 0;
    bool dropped = false;
    for (; sent < message.size() && !dropped; ++sent) {
        ASSERT_EQ(::send(dripper, message.constData() + sent, 1, MSG_NOSIGNAL), 1);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return Unread(dripper) == 0 || ClosedUnanswered(dripper); }));
        dropped = ClosedUnanswered(dripper);
        now += 900;
    }
    // Within 12 s a fourteenth byte comes: the drop falls after it.
    EXPECT_TRUE(dropped || kvtest::WaitUntil([&] { return ClosedUnanswered(dripper); }));
    EXPECT_LE(sent, 15);
    EXPECT_EQ(heard, 0);
    ::close(dripper);
}

// A read (of a data file, say) that starts and ends between two of the window's looks at a
// half-sent message is the sender's wait for its turn: neither the stretch that ended busy nor
// the one that began busy counts against the sender, however long the read took.
TEST(RemoteFlood, AReadBetweenTwoLooksDoesNotDropAWaitingSender)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    int heard = 0;
    bool reading = false;
    qint64 now = 0;
    int looks = 0;
    TRemoteCommandServer server([&heard](quint32, const QByteArray&) { return ++heard > 0; });
    // Short, so the window's own looks come quickly; the read lasts many times as long.
    constexpr int Patience = 100;
    server.ReceiveTimeoutMs = Patience;
    server.Clock = [&] {
        ++looks;
        return now;
    };
    server.HoldCommands = [&reading] { return reading; };
    ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("s.sock"))));
    const QByteArray message = Message(4);
    const int sender = Connect(server.Path());
    ASSERT_GE(sender, 0);
    ASSERT_EQ(::send(sender, message.constData(), 6, MSG_NOSIGNAL), 6);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Unread(sender) == 0; }));
    // The window was free when it took the first bytes in. The test changes `reading` and the
    // clock only between the window's looks: it runs them on this thread.
    const auto aLookLater = [&] {
        const int before = looks;
        return kvtest::WaitUntil([&] { return looks > before || ClosedUnanswered(sender); });
    };
    struct
    {
        const char* Name;
        bool Reading;
    } const steps[] = {
        {"a read starts between two looks and goes on", true},
        {"the read goes on over a look", true},
        {"the read ends between two looks", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        now += 50 * Patience;
        reading = step.Reading;
        EXPECT_TRUE(aLookLater());
        EXPECT_FALSE(ClosedUnanswered(sender));
    }
    // The rest comes at once after the read: the sender is served.
    ASSERT_EQ(::send(sender, message.constData() + 6, size_t(message.size() - 6), MSG_NOSIGNAL),
              message.size() - 6);
    EXPECT_EQ(AwaitReply(sender, kvtest::CeilingMs), 1);
    EXPECT_EQ(heard, 1);
    ::close(sender);
}

// A sender that drips its message in, a byte every 900 ms against a patience of 1,000 ms, is
// never quiet for too long and is whole well before twelve times the patience: it is served.
// The pace is kept on the window's clock, which the test holds, so a busy machine that delays
// this thread or the window's timers moves neither the pace nor the verdict.
TEST(RemoteFlood, ASteadySlowSenderIsServed)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    QByteArray heard;
    qint64 now = 0;
    TRemoteCommandServer server([&heard](quint32, const QByteArray& payload) {
        heard = payload;
        return true;
    });
    server.ReceiveTimeoutMs = 1000;
    server.Clock = [&now] { return now; };
    ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("s.sock"))));
    // Ten bytes: nine gaps of 900 ms, 8.1 s in all.
    const QByteArray message = Message(2);
    const int sender = Connect(server.Path());
    ASSERT_GE(sender, 0);
    for (int i = 0; i < message.size() && !ClosedUnanswered(sender); ++i) {
        if (i > 0)
            now += 900;
        ASSERT_EQ(::send(sender, message.constData() + i, 1, MSG_NOSIGNAL), 1);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return Unread(sender) == 0; }));
    }
    EXPECT_EQ(AwaitReply(sender, kvtest::CeilingMs), 1);
    EXPECT_EQ(heard, QByteArray("xx"));
    ::close(sender);
}

// A long message is given the time its bytes take while they keep coming, past twelve times
// the patience; one that comes in pieces too small for their pace is still dropped. The clock
// is the test's, so the verdict does not follow how fast the machine runs.
TEST(RemoteFlood, ALongMessageWhoseBytesKeepComingIsServed)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    const struct
    {
        const char* Name;
        int Piece;
        bool Served;
    } cases[] = {
        // 16 KiB every 200 ms: 80 KB a second, 20 s for the whole message.
        {"steady pieces", 16 * 1024, true},
        // 1 KiB every 200 ms: 5 KB a second, a trickle.
        {"a trickle", 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int heard = 0;
        qint64 now = 0;
        TRemoteCommandServer server([&heard](quint32, const QByteArray&) { return ++heard > 0; });
        server.ReceiveTimeoutMs = 1000;
        server.Clock = [&now] { return now; };
        ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("%1.sock").arg(c.Piece))));
        const QByteArray message = Message(100 * 16 * 1024);
        const int sender = Connect(server.Path());
        ASSERT_GE(sender, 0);
        bool dropped = false;
        for (int sent = 0; sent < message.size() && !dropped;) {
            if (sent > 0)
                now += 200;
            const int n = std::min(c.Piece, int(message.size()) - sent);
            ASSERT_EQ(::send(sender, message.constData() + sent, size_t(n), MSG_NOSIGNAL), n);
            sent += n;
            // Once whole the message is answered: the answer is read below, not here.
            if (sent == message.size())
                break;
            EXPECT_TRUE(kvtest::WaitUntil([&] { return Unread(sender) == 0 || ClosedUnanswered(sender); }));
            dropped = ClosedUnanswered(sender);
        }
        if (c.Served) {
            EXPECT_FALSE(dropped);
            EXPECT_EQ(AwaitReply(sender, kvtest::CeilingMs), 1);
            EXPECT_EQ(heard, 1);
        } else {
            EXPECT_TRUE(dropped);
            EXPECT_EQ(heard, 0);
        }
        ::close(sender);
    }
}

// A command that comes just after the user's modal window closed, while a command that came
// under the window still waits for the window's next look, runs after that one: commands run
// in the order they came.
TEST(RemoteFlood, ACommandAfterTheModalWindowClosesRunsBehindTheOneWaiting)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    std::vector<quint32> heard;
    bool modal = true;
    int modalLooks = 0;
    TRemoteCommandServer server([&heard](quint32 dwData, const QByteArray&) {
        heard.push_back(dwData);
        return true;
    });
    server.ModalShown = [&] {
        ++modalLooks;
        return modal;
    };
    // Long, so that the window closing and the next command's coming fall between two looks.
    server.ModalPollMs = 1000;
    ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("s.sock"))));
    const int first = ConnectAndSend(server.Path(), 101, "a");
    ASSERT_GE(first, 0);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return server.HeldCommands() == 1 || !heard.empty(); }));
    // The second sender is heard but for its last byte while the window is still up.
    QByteArray second = Message(1);
    second[0] = char(102);
    const int late = Connect(server.Path());
    ASSERT_GE(late, 0);
    ASSERT_EQ(::send(late, second.constData(), size_t(second.size() - 1), MSG_NOSIGNAL), second.size() - 1);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Unread(late) == 0; }));
    // Just after a look, the window closes and the last byte comes.
    const int looked = modalLooks;
    EXPECT_TRUE(kvtest::WaitUntil([&] { return modalLooks > looked; }));
    modal = false;
    ASSERT_EQ(::send(late, second.constData() + second.size() - 1, 1, MSG_NOSIGNAL), 1);
    EXPECT_EQ(AwaitReply(first, kvtest::CeilingMs), 1);
    EXPECT_EQ(AwaitReply(late, kvtest::CeilingMs), 1);
    EXPECT_EQ(heard, (std::vector<quint32>{101, 102}));
    ::close(first);
    ::close(late);
}

// A sender that finds the socket file (a script that waits for it to appear) is heard: the file
// is there only once the window listens, and a file left by a window that ended is replaced.
TEST(RemoteFlood, TheSocketFileAppearsOnlyOnceTheWindowListens)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    const QString path = dir.File(QStringLiteral("s.sock"));
    const QByteArray name = QFile::encodeName(path);
    const QByteArray kept = QFile::encodeName(path + QStringLiteral(".kept"));
    {
        TRemoteCommandServer first([](quint32, const QByteArray&) { return true; });
        int refusedAtTheFile = 0;
        first.Bound = [&] {
            // Between the bind and the listen: a file at the path must answer.
            if (::access(name.constData(), F_OK) == 0) {
                const int fd = Connect(path);
                refusedAtTheFile += fd < 0;
                if (fd >= 0)
                    ::close(fd);
            }
        };
        ASSERT_TRUE(first.Listen(path));
        EXPECT_EQ(refusedAtTheFile, 0);
        // Kept aside, the file outlives its window, as when the window was killed.
        ASSERT_EQ(::rename(name.constData(), kept.constData()), 0);
    }
    ASSERT_EQ(::rename(kept.constData(), name.constData()), 0);
    ASSERT_LT(Connect(path), 0);

    int heard = 0;
    TRemoteCommandServer server([&heard](quint32, const QByteArray&) { return ++heard > 0; });
    ASSERT_TRUE(server.Listen(path));
    const int sender = ConnectAndSend(path, 1, "x");
    ASSERT_GE(sender, 0);
    EXPECT_EQ(AwaitReply(sender, kvtest::CeilingMs), 1);
    EXPECT_EQ(heard, 1);
    ::close(sender);
    // Nothing but the socket is left in the folder.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("s.sock")});
}

} // namespace
