/*
 * Drives the hand-over of a file and a command to another running window, first against fake
 * services that only record what is asked of them, then over a real Unix socket. Tests set
 * windows, dialog state and reply first, call SendRemoteCommand, then read the recorded lists.
 * Where a call does not wait, work goes on in the background, so the fakes lock their records and
 * the slow variants hold a step open until the test releases it. The socket tests talk to a small
 * listener that decodes the message itself.
 */
#include "common/unreferenced/HandOver.h"

#include "platform/sys/SysEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {


struct TSentCommand
{
    QString Target;
    quint32 DwData = 0;
    QByteArray Payload;
};

// Windows by caption, a dialog flag and a program start that is only recorded.
class TFakeServices : public TRemoteWindowServices
{
public:
    // Guards the recorded lists, which a hand-over still under way may fill while the test looks.
    // Once a waiting call has returned or RemoteCommandBusy is false, the tests read them without
    // it.
    std::mutex Mutex;
    std::map<QString, QString> Windows; // caption -> endpoint
    bool DialogShown = false;
    QString Program = u"/opt/kurvex/Kurvex"_qs;
    std::vector<TSentCommand> Sent;
    QStringList Started;
    QStringList Searched;
    int Reply = 1;

    // Captions must match exactly, and each look is noted even when it finds nothing; an empty
    // string means no such window.
    QString FindMainWindow(const QString& caption) override
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Searched << caption;
        const auto it = Windows.find(caption);
        return it == Windows.end() ? QString() : it->second;
    }
    bool DialogInFront(const QString&) override { return DialogShown; }
    int SendCommand(const QString& target, quint32 dwData, const QByteArray& payload) override
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Sent.push_back({target, dwData, payload});
        return Reply;
    }
    QString AssociatedProgram() override { return Program; }
    bool StartProgram(const QString& commandLine) override
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Started << commandLine;
        return true;
    }
};

class HandOverTest : public ::testing::Test
{
protected:
    kvtest::TempDir dir;
    QString file = dir.Write(u"My Graph.kvx"_qs, "[main]\r\n");
    std::shared_ptr<TFakeServices> fake = std::make_shared<TFakeServices>();

    void SetUp() override { SetRemoteWindowServices(fake); }
    void TearDown() override
    {
        // A hand-over that was not waited for may still call the services, so they stay installed
        // until it is done.
        EXPECT_TRUE(kvtest::PollUntil([] { return !RemoteCommandBusy(); }));
        SetRemoteWindowServices(nullptr);
    }
};

TEST_F(HandOverTest, MissingFileDoesNothing)
{
    fake->Windows[u"Kurvex"_qs] = u"w"_qs;
    EXPECT_FALSE(SendRemoteCommand(dir.File(u"missing.kvx"_qs), "x", 1, false, true, true));
    EXPECT_TRUE(fake->Searched.isEmpty());
    EXPECT_TRUE(fake->Sent.empty());
    EXPECT_TRUE(fake->Started.isEmpty());
    EXPECT_FALSE(RemoteCommandBusy());
}

TEST_F(HandOverTest, TheWindowOfTheFileGetsTheCommandAndTheWholePayload)
{
    fake->Windows[u"Kurvex - My Graph.kvx"_qs] = u"project"_qs;
    // The length is given because the bytes contain zeros: taken as a C string the payload would
    // end after the a.
    const QByteArray payload("a\0b\0\0\0", 6);
    EXPECT_TRUE(SendRemoteCommand(file, payload, 101, false, false, true));
    ASSERT_EQ(fake->Sent.size(), 1u);
    EXPECT_EQ(fake->Sent[0].Target, u"project"_qs);
    // The command number travels with 1000 added: 101 becomes 1101.
    EXPECT_EQ(fake->Sent[0].DwData, 1101u);
    EXPECT_EQ(fake->Sent[0].Payload, payload);

    fake->Reply = 0; // the window could not do it
    EXPECT_FALSE(SendRemoteCommand(file, payload, 101, false, false, true));
}

// Only a window with the plain program caption is open, none for the file. Commands 2, 3 and 5 go
// to it, while 1 and 4 pass it by and start the program if startIfMissing allows it; command 1
// without that permission does nothing and returns false.
TEST_F(HandOverTest, WhichCommandsFallBackOrStartTheProgram)
{
    fake->Windows[u"Kurvex"_qs] = u"empty window"_qs;
    const struct
    {
        int command;
        bool startIfMissing;
        bool sent;
        bool started;
    } cases[] = {
        {3, true, true, false},   {2, false, true, false}, {5, true, true, false},
        {1, false, false, false}, {1, true, false, true},  {4, true, false, true},
    };
    for (const auto& c : cases) {
        fake->Sent.clear();
        fake->Started.clear();
        EXPECT_TRUE(SendRemoteCommand(file, "p", c.command, false, c.startIfMissing, true) ==
                    (c.sent || c.started))
            << c.command;
        EXPECT_EQ(fake->Sent.size(), c.sent ? 1u : 0u) << c.command;
        if (c.sent) {
            EXPECT_EQ(fake->Sent[0].Target, u"empty window"_qs);
        }
        ASSERT_EQ(fake->Started.size(), c.started ? 1 : 0) << c.command;
        if (c.started) {
            EXPECT_EQ(fake->Started[0], u"/opt/kurvex/Kurvex \""_qs + file + u"\""_qs);
        }
    }
    // Without a payload the fallback window is not looked for.
    fake->Searched.clear();
    SendRemoteCommand(file, QByteArray(), 3, false, true, true);
    EXPECT_EQ(fake->Searched, QStringList{u"Kurvex - My Graph.kvx"_qs});
}

TEST_F(HandOverTest, NothingIsSentWhenThereIsNothingOrADialogIsInFront)
{
    fake->Windows[u"Kurvex - My Graph.kvx"_qs] = u"w"_qs;
    // With the window found, an empty payload counts as success though nothing is sent.
    EXPECT_TRUE(SendRemoteCommand(file, QByteArray(), 1, false, false, true));
    EXPECT_TRUE(fake->Sent.empty());

    fake->DialogShown = true;
    EXPECT_FALSE(SendRemoteCommand(file, "x", 1, false, false, true));
    EXPECT_TRUE(fake->Sent.empty());
    EXPECT_TRUE(SendRemoteCommand(file, "x", 3, false, false, true)); // only 1 and 4 look
    // The fourth argument overrides the dialog check, so this call and the one with command 3 make
    // up the two sent.
    EXPECT_TRUE(SendRemoteCommand(file, "x", 1, true, false, true));
    EXPECT_EQ(fake->Sent.size(), 2u);
}

// A program start that takes as long as the test wants.
class TSlowStartServices : public TFakeServices
{
public:
    std::atomic<bool> Release{false};
    bool StartProgram(const QString& commandLine) override
    {
        // Recorded before the wait, and the base has let go of Mutex by then, so the test can see
        // the start while it hangs.
        TFakeServices::StartProgram(commandLine);
        kvtest::PollUntil([this] { return Release.load(); });
        return true;
    }
};

TEST_F(HandOverTest, TwoHandOversOfOneFileStartTheProgramOnce)
{
    auto slow = std::make_shared<TSlowStartServices>();
    SetRemoteWindowServices(slow);
    EXPECT_TRUE(SendRemoteCommand(file, "x", 1, false, true, false));
    ASSERT_TRUE(kvtest::PollUntil([&slow] {
        std::lock_guard<std::mutex> lock(slow->Mutex);
        return !slow->Started.isEmpty();
    }));
    // While the first start is under way, a second hand-over of the file starts nothing.
    EXPECT_FALSE(SendRemoteCommand(file, "x", 1, false, true, true));
    slow->Release = true;
    EXPECT_TRUE(kvtest::PollUntil([] { return !RemoteCommandBusy(); }));
    EXPECT_EQ(slow->Started.size(), 1);
    // Once the first start has settled, the file may be started again.
    EXPECT_TRUE(SendRemoteCommand(file, "x", 1, false, true, true));
    EXPECT_EQ(slow->Started.size(), 2);
}

TEST_F(HandOverTest, TextPayloadIsUtf16WithItsZero)
{
    fake->Windows[u"Kurvex - My Graph.kvx"_qs] = u"w"_qs;
    EXPECT_TRUE(SendRemoteCommandText(file, QString(), 101, false, false, true));
    EXPECT_TRUE(SendRemoteCommandText(file, u"aé"_qs, 102, false, false, true));
    ASSERT_EQ(fake->Sent.size(), 2u);
    EXPECT_EQ(fake->Sent[0].Payload, QByteArray(2, '\0'));
    // Little-endian UTF-16: a is 61 00, é is E9 00, then the two-byte terminator, six bytes in
    // all.
    EXPECT_EQ(fake->Sent[1].Payload, QByteArray("a\0\xE9\0\0\0", 6));
}

// A window that answers when the test lets it; it counts the commands that wait for it.
class TSlowServices : public TFakeServices
{
public:
    std::atomic<bool> Release{false};
    std::atomic<int> Waiting{0};
    int SendCommand(const QString& target, quint32 dwData, const QByteArray& payload) override
    {
        // Counted before the wait and never counted down, so 2 means that both commands have
        // arrived. No lock is held here, so two commands can wait side by side.
        ++Waiting;
        kvtest::PollUntil([this] { return Release.load(); });
        return TFakeServices::SendCommand(target, dwData, payload);
    }
};

TEST_F(HandOverTest, WaitingFollowsTheOwnHandOverAndTheCallersPayloadMayGo)
{
    auto slow = std::make_shared<TSlowServices>();
    slow->Windows[u"Kurvex - My Graph.kvx"_qs] = u"w"_qs;
    SetRemoteWindowServices(slow);
    {
        QByteArray payload("temporary");
        EXPECT_TRUE(SendRemoteCommand(file, payload, 101, false, false, false)); // returns at once
        // Overwritten and dropped while the hand-over still runs: it must deliver "temporary" from
        // data of its own.
        payload.fill('#');
        payload.clear();
    }
    EXPECT_TRUE(RemoteCommandBusy());
    // The window answers once both commands wait for it: the second caller waits meanwhile.
    std::thread release([&slow] {
        // A thread of its own has to release the window, since the test itself is blocked in the
        // second call below.
        kvtest::PollUntil([&slow] { return slow->Waiting.load() == 2; });
        slow->Release = true;
    });
    EXPECT_TRUE(SendRemoteCommand(file, "second", 101, false, false, true));
    release.join();
    EXPECT_TRUE(kvtest::PollUntil([] { return !RemoteCommandBusy(); }));
    EXPECT_FALSE(RemoteCommandBusy());
    ASSERT_EQ(slow->Sent.size(), 2u);
    // Which of the two commands arrives first is not fixed, so the payloads are compared sorted.
    QList<QByteArray> payloads{slow->Sent[0].Payload, slow->Sent[1].Payload};
    std::sort(payloads.begin(), payloads.end());
    EXPECT_EQ(payloads, (QList<QByteArray>{"second", "temporary"}));
}

// ---- the socket on this system ------------------------------------------------------------

// A listener that answers one message with a reply and keeps what it got.
class TTestListener
{
public:
    explicit TTestListener(const QString& path, qint32 reply) : m_reply(reply)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
    }
    ~TTestListener() { ::close(m_fd); }

    // Serves connections until one carried a message.
    QByteArray ServeOne()
    {
        while (true) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return QByteArray();
            QByteArray got;
            char buffer[256];
            while (true) {
                // Eight bytes of header come first, the last four being the payload length with
                // the low byte first. Three payload bytes make the message complete at 11; since a
                // stream may deliver it in pieces, reading goes on until then.
                if (got.size() >= 8) {
                    const quint32 size = quint32(quint8(got[4])) | quint32(quint8(got[5])) << 8 |
                                         quint32(quint8(got[6])) << 16 | quint32(quint8(got[7])) << 24;
                    if (quint32(got.size()) >= 8 + size)
                        break;
                }
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                got.append(buffer, n);
            }
            // A connection that closes without a byte is not a message and gets no reply, so a
            // mere check for a listener does not use up the one that is served.
            if (!got.isEmpty()) {
                const char reply[4] = {char(m_reply & 0xFF), char((m_reply >> 8) & 0xFF),
                                       char((m_reply >> 16) & 0xFF), char((m_reply >> 24) & 0xFF)};
                ::send(client, reply, 4, MSG_NOSIGNAL);
            }
            ::close(client);
            if (!got.isEmpty())
                return got;
        }
    }

private:
    int m_fd = -1;
    qint32 m_reply;
};

TEST(SocketWindowServices, SpeaksTheRemoteCommandFormat)
{
    kvtest::TempDir dir;
    const QString path = dir.File(u"kurvex.sock"_qs);
    SetRemoteCommandSocketPathOverride(path);
    TSocketWindowServices services;
    EXPECT_EQ(services.FindMainWindow(u"Kurvex"_qs), QString()); // nobody listens
    // -1 tells a failed connection from the reply 0 of a window that could not do it.
    EXPECT_EQ(services.SendCommand(path, 1001, "x"), -1);

    // Both rounds bind the same path. Closing a socket leaves its file behind, so it is unlinked
    // after each round, or the next bind would fail.
    for (const qint32 reply : {1, 0}) {
        TTestListener listener(path, reply);
        QByteArray got;
        // Serving needs a thread because SendCommand waits for the reply; got is read only after
        // the join.
        std::thread server([&] { got = listener.ServeOne(); });
        EXPECT_EQ(services.FindMainWindow(u"Kurvex - a.kvx"_qs), path);
        EXPECT_EQ(services.SendCommand(path, 1102, QByteArray("hi\0", 3)), reply);
        server.join();
        // 1102 is 0x44E, sent as 4E 04 00 00, followed by the length 3 and the payload with its
        // zero.
        EXPECT_EQ(got, QByteArray("\x4E\x04\0\0\x03\0\0\0hi\0", 11));
        ::unlink(QFile::encodeName(path).constData());
    }
    // The override is shared state, and the next test needs the path worked out from the
    // environment.
    SetRemoteCommandSocketPathOverride(QString());
}

TEST(SocketWindowServices, TheSocketFolderMustBeTheUsersOwn)
{
    kvtest::TempDir dir;
    QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        TScopedEnv env([&dir](const QString& name) -> std::optional<QString> {
            if (name == u"XDG_RUNTIME_DIR")
                return dir.Path();
            return std::nullopt;
        });
        EXPECT_EQ(RemoteCommandSocketPath(), dir.Path() + u"/kurvex.sock"_qs);
        QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        EXPECT_NE(RemoteCommandSocketPath(), dir.Path() + u"/kurvex.sock"_qs); // open to others
    }
}

} // namespace
