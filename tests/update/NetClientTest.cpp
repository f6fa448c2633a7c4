#include "update/NetClient.h"
#include "update/OrgNetwork.h"
#include "update/WebUpdate.h"

#include "common/MessageDlg.h"
#include "tests/support/MessageSinks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The socket of this process whose own port is `port`; -1 when there is none (any more).
int OwnSocketOnPort(quint16 port, int besides)
{
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        if (fd != besides && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 &&
            a.sin_family == AF_INET && ntohs(a.sin_port) == port)
            return fd;
    }
    return -1;
}

// Whether the client, a socket of this very process at the other end of `connection`, has read
// everything sent to it: nothing is left unacknowledged on the way and nothing waits unread in
// its receive queue. Also true when it has closed its socket.
bool ClientHasReadAll(int connection)
{
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
        return true;
    int unacknowledged = 0;
    if (::ioctl(connection, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged > 0)
        return false;
    const int client = OwnSocketOnPort(ntohs(peer.sin_port), connection);
    int unread = 0;
    return client < 0 || (::ioctl(client, FIONREAD, &unread) == 0 && unread == 0);
}

// A one-connection server on the loopback: it reads the request, then writes the chunks, each
// once the client has read the one before, so each reaches the client's reads on its own, and
// closes (unless told to hold the connection open: then until Stop()).
class TTinyServer
{
public:
    explicit TTinyServer(std::vector<QByteArray> chunks, bool holdOpen = false)
        : m_chunks(std::move(chunks)), m_holdOpen(holdOpen)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        Port = ntohs(a.sin_port);
        ::listen(m_listen, 1);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TTinyServer()
    {
        Stop();
        ::close(m_listen);
    }
    // Lets a held connection close and waits for the server to end; Request is whole then.
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    quint16 Port = 0;
    QByteArray Request;

private:
    void Serve()
    {
        const int c = ::accept(m_listen, nullptr, nullptr);
        if (c < 0)
            return;
        char buf[4096];
        while (!Request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            Request.append(buf, n);
        }
        for (size_t i = 0; i < m_chunks.size(); ++i) {
            if (i > 0)
                kvtest::PollUntil([c] { return ClientHasReadAll(c); });
            ::send(c, m_chunks[i].constData(), static_cast<size_t>(m_chunks[i].size()), MSG_NOSIGNAL);
        }
        // Held until the test is done with the client; the ceiling only guards against a client
        // that never gives up (it then gets its answer whole, and its test fails).
        if (m_holdOpen)
            kvtest::PollUntil([this] { return m_stop.load(); });
        ::close(c);
    }
    std::vector<QByteArray> m_chunks;
    bool m_holdOpen;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct GetResult
{
    bool Ok = false;
    QByteArray Body;
    QStringList Head;
};

// The client's receive limit is the ceiling unless a test asks for less: a slow answer is no
// failure.
GetResult Get(TTinyServer& server, unsigned limitMs = kvtest::CeilingMs)
{
    GetResult r;
    r.Ok = HttpGetFrom(QStringLiteral("127.0.0.1"), server.Port, QStringLiteral("/kv/VersionInfo.txt"), &r.Body,
                       &r.Head, limitMs);
    return r;
}

TEST(HttpGet, SendsOneHttp10RequestAndSplitsTheHeadAcrossChunks)
{
    // The head's end falls across two chunks.
    TTinyServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r", "\n\r\nKurvex=4.3", ".0.0\r\n"});
    const GetResult r = Get(server);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Body, QByteArray("Kurvex=4.3.0.0\r\n"));
    EXPECT_EQ(r.Head, (QStringList{u"HTTP/1.0 200 OK"_qs, u"Content-Type: text/plain"_qs, QString(), QString()}));
    EXPECT_EQ(server.Request,
              "GET /kv/VersionInfo.txt HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(server.Port) + "\r\n\r\n");
}

TEST(HttpGet, AnswersThatAreNoVersionFileFail)
{
    struct Case
    {
        const char* name;
        std::vector<QByteArray> chunks;
        QByteArray body;
    };
    const Case cases[] = {
        {"empty body", {"HTTP/1.0 200 OK\r\n\r\n"}, ""},
        // An error page is not a version file, however long its body.
        {"not found", {"HTTP/1.0 404 Not Found\r\n\r\n<html>gone</html>"}, "<html>gone</html>"},
        {"no status line", {"hello\r\n\r\nKurvex=9"}, "Kurvex=9"},
        {"no head end", {"HTTP/1.0 200 OK\r\nKurvex=9"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTinyServer server(c.chunks);
        const GetResult r = Get(server);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Body, c.body);
    }
    TTinyServer headless({"HTTP/1.0 200 OK\r\nKurvex=9"});
    EXPECT_EQ(Get(headless).Head, (QStringList{u"HTTP/1.0 200 OK"_qs, u"Kurvex=9"_qs}));
}

TEST(HttpGet, ServerThatNeverClosesOrSendsTooMuchCannotHoldTheProgram)
{
    // The server holds the connection until the client has given up.
    TTinyServer silent({"HTTP/1.0 200 OK\r\n\r\nKurvex=1"}, true);
    const GetResult gaveUp = Get(silent, 300);
    EXPECT_FALSE(gaveUp.Ok);
    EXPECT_TRUE(gaveUp.Body.isEmpty());
    silent.Stop();
    EXPECT_TRUE(silent.Request.endsWith("\r\n\r\n")) << "given up while it waited for the answer's end";
    TTinyServer flood({"HTTP/1.0 200 OK\r\n\r\n", QByteArray(1100 * 1024, 'x')});
    EXPECT_FALSE(Get(flood).Ok);
}

TEST(HttpGet, AddressesItDoesNotFetch)
{
    QByteArray body;
    // Never fetched as plain HTTP.
    EXPECT_FALSE(HttpGet(u"https://127.0.0.1/VersionInfo.txt"_qs, &body));
    // A port after the host is part of the host name, which does not resolve.
    EXPECT_FALSE(HttpGet(u"http://127.0.0.1:1/VersionInfo.txt"_qs, &body));
    EXPECT_FALSE(HttpGet(u"http://no-such-host.invalid/VersionInfo.txt"_qs, &body));
    EXPECT_TRUE(body.isEmpty());
}

TEST(Ping, HostNameOfAShareOrACommentedLine)
{
    EXPECT_EQ(PingHostName(u"\\\\server\\share\\dir"_qs), u"server"_qs);
    EXPECT_EQ(PingHostName(u"files.example\tthe file server"_qs), u"files.example"_qs);
    EXPECT_EQ(PingHostName(u"10.1.2.3"_qs), u"10.1.2.3"_qs);
}

TEST(Ping, UnresolvedNamesAndTheLoopback)
{
    EXPECT_EQ(PingHost(u"no-such-host.invalid"_qs, 200), PingResult::NotResolved);
    EXPECT_EQ(PingHost(u"255.255.255.255"_qs, 200), PingResult::NotResolved);
    // The loopback answers, unless the system lets this user send no echo at all.
    const int loop = PingHost(u"127.0.0.1"_qs, kvtest::CeilingMs);
    EXPECT_TRUE(loop >= 0 || loop == PingResult::NoEchoSocket) << loop;
}

TEST(LocalAddresses, IndexPastTheEndAndTheOwnNetwork)
{
    QList<TIpv4> list;
    const int count = GetLocalAddresses(list);
    EXPECT_EQ(GetLocalAddress(static_cast<unsigned>(count)), 0u);
    EXPECT_TRUE(GetLocalAddressText(static_cast<unsigned>(count)).isEmpty());
    if (count > 0) {
        EXPECT_EQ(FindLocalAddressInNet(list[0], 0xFFFF), list[0]);
        QStringList texts;
        ListLocalAddressTexts(texts);
        EXPECT_EQ(texts.front(), AddressText(list[0]));
        TIpv4 parsed = 0;
        ASSERT_TRUE(ParseAddressPrefix(texts.front(), parsed));
        EXPECT_EQ(parsed, list[0]);
    }
    TIpv4 prefix = 0;
    EXPECT_TRUE(ParseAddressPrefix(u"10.20"_qs, prefix));
    EXPECT_EQ(AddressText(prefix), u"10.20.0.0"_qs);
    for (const char* bad : {"", "10.256", "a.b", "1.2.3.4.5"})
        EXPECT_FALSE(ParseAddressPrefix(QString::fromLatin1(bad), prefix)) << bad;
}

TEST(Organisation, LocalBlockOrAProbeHostInTheBlock)
{
    struct TReset
    {
        ~TReset() { SetOrganisation({}); }
    } reset;
    SetOrganisation({});
    EXPECT_FALSE(IsInOrganisationNetwork());
    TIpv4 loopback = 0, elsewhere = 0;
    ASSERT_TRUE(ParseAddressPrefix(u"127.0"_qs, loopback));
    ASSERT_TRUE(ParseAddressPrefix(u"203.0"_qs, elsewhere));
    // The probe host counts only when it resolves into the organisation's block: any resolver
    // may answer for a name it does not know.
    const struct {
        TIpv4 block;
        const char* host;
        bool inside;
    } probes[] = {
        {loopback, "no-such-host.invalid", false},
        {loopback, "localhost", true},
        {elsewhere, "localhost", false},
        {0, "localhost", false},
    };
    for (const auto& p : probes) {
        SetOrganisation({p.block, QString::fromLatin1(p.host)});
        EXPECT_EQ(IsInOrganisationNetwork(), p.inside) << AddressText(p.block).toStdString() << " " << p.host;
    }
    QList<TIpv4> list;
    if (GetLocalAddresses(list) > 0) {
        SetOrganisation({list[0] & 0xFFFF, QString()});
        EXPECT_TRUE(IsInOrganisationNetwork());
    }
}

TEST(WebUpdate, NewerVersions)
{
    struct Case
    {
        const char* latest;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.10", "1.2.9", true},  {"1.3", "1.2.9.9", true},   {"1.2", "1.2.5", false},
        {"1.2.1", "1.2", true},     {"1.02", "1.2", false},     {"1.2.beta", "1.2.0", false},
        {"", "1.0", false},         {"4.2.0.0", "4.2.0.0", false}, {"5", "???", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.latest), QString::fromLatin1(c.current)), c.newer)
            << c.latest << " against " << c.current;
}

TEST(WebUpdate, VersionFileEntries)
{
    const QByteArray file = "\xEF\xBB\xBF"
                            "Other=9.9\r\n"
                            "KURVEX=4.2.1.0\r"
                            "no entry here\n"
                            "kurvex(32)=4.2.2.0\n"
                            "Spaced = 1.0\n";
    EXPECT_EQ(VersionOfProgram(file, u"Kurvex"_qs), u"4.2.2.0"_qs);
    EXPECT_EQ(VersionOfProgram("Kurvex=4.2.1.0\n", u"kurvex"_qs), u"4.2.1.0"_qs);
    EXPECT_EQ(VersionOfProgram(file, u"Spaced"_qs), QString());
    EXPECT_EQ(VersionOfProgram(file, u"Missing"_qs), QString());
}

TEST(WebUpdate, NoConnectionIsReportedOnlyWhenAsked)
{
    kvtest::EnsureApp();
    DialogSeam::Reset();
    kvtest::TSeamSink sink;
    EXPECT_FALSE(CheckWebUpdate(u"http://no-such-host.invalid/"_qs, u"Kurvex"_qs, false, 10, &sink));
    EXPECT_TRUE(DialogSeam::Shown().empty());
    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(CheckWebUpdate(u"http://no-such-host.invalid/"_qs, u"Kurvex"_qs, true, 0, &sink));
    EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{u"Can't connect to Internet Web page."_qs});
    DialogSeam::Reset();
}

} // namespace
