/*
 * Answers three kinds of network question with plain sockets: which IPv4 addresses this machine
 * has, whether a host answers an echo request, and what a web server returns for a GET. Addresses
 * stay in network byte order throughout, so their bytes in memory are in the order of the dotted
 * text. Waits on sockets use poll against a fixed end time on the steady clock, so interruptions
 * and partial answers use up the limit instead of renewing it. The URL form of the GET runs the
 * blocking exchange on a second thread and keeps the Qt event loop turning if it was called on the
 * application's thread.
 */
#include "update/NetClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

namespace {

constexpr qsizetype ChunkBytes = 16384;
// Counts the whole response, head included.
constexpr qsizetype MaxResponseBytes = 1024 * 1024;
constexpr unsigned ConnectLimitMs = 500;

// Closes a descriptor when it goes out of scope.
struct TFd
{
    int Fd = -1;
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    // A copy would close the same descriptor number a second time, perhaps after it was given to
    // something else.
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
};

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end. Fractions are cut
// off: with 0.9 ms left this gives 0 and poll just looks once.
int RemainingMs(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The IPv4 address of a name: the last of its addresses; nullopt when it does not resolve.
std::optional<in_addr> ResolveIpv4(const QByteArray& name)
{
    // Text that already is a dotted address is taken directly, without asking the resolver.
    in_addr direct{};
    if (::inet_pton(AF_INET, name.constData(), &direct) == 1)
        return direct;
    addrinfo hints{};
    // Restricting the family to IPv4 is what makes the cast to sockaddr_in below valid; naming one
    // socket type keeps an address from being listed once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    in_addr last{};
    for (addrinfo* a = found; a != nullptr; a = a->ai_next)
        last = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return last;
}

// Splits the response into head and body at the first CR LF CR LF; false when there is none.
bool SplitHead(const QByteArray& response, QByteArray& head, QByteArray& body)
{
    const qsizetype end = response.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    // The blank line stays with the head: for "HTTP/1.0 200 OK", CR LF CR LF, "abc", end is 15,
    // the head gets 19 bytes and the body "abc".
    head = response.left(end + 4);
    body = response.mid(end + 4);
    return true;
}

// The status code of "HTTP/1.x NNN ...", 0 when the line is not one.
int StatusCode(const QByteArray& head)
{
    const QByteArray line = head.left(head.indexOf("\r\n"));
    if (!line.startsWith("HTTP/"))
        return 0;
    // "HTTP/1.1 404 Not Found" splits into four parts, of which the second gives 404. The version
    // number itself is not checked.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 2 || parts[1].size() != 3)
        return 0;
    bool ok = false;
    const int code = parts[1].toInt(&ok);
    return ok ? code : 0;
}

} // namespace

// Returns the number of addresses. A failed query gives 0 and an empty list, the same as a machine
// with no usable interface.
int GetLocalAddresses(QList<TIpv4>& list)
{
    list.clear();
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0)
        return 0;
    for (ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
        // An entry may have no address at all, so the null test must come before the family is
        // read. An interface with several addresses has an entry for each.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET)
            continue;
        // Interfaces that are down and the loopback are left out, as neither gives an address by
        // which other machines reach this one.
        if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        list.append(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
    }
    ::freeifaddrs(all);
    return static_cast<int>(list.size());
}

// 0 stands for an index past the end. The interfaces are listed afresh on each call, so an index
// may mean another address after the network changes.
TIpv4 GetLocalAddress(unsigned index)
{
    QList<TIpv4> list;
    GetLocalAddresses(list);
    return index < static_cast<unsigned>(list.size()) ? list[index] : 0;
}

QString GetLocalAddressText(unsigned index)
{
    const TIpv4 address = GetLocalAddress(index);
    return address != 0 ? AddressText(address) : QString();
}

// Address and mask must both be in network byte order, like the list. With a mask whose first
// three bytes are 255, the first local address sharing those three bytes is returned; a mask of 0
// matches the first address there is. 0 means none matched.
TIpv4 FindLocalAddressInNet(TIpv4 address, TIpv4 mask)
{
    QList<TIpv4> list;
    GetLocalAddresses(list);
    const TIpv4 net = address & mask;
    for (const TIpv4 a : list)
        if ((a & mask) == net)
            return a;
    return 0;
}

void ListLocalAddressTexts(QStringList& lines)
{
    lines.clear();
    QList<TIpv4> list;
    GetLocalAddresses(list);
    for (const TIpv4 a : list)
        lines.append(AddressText(a));
}

QString AddressText(TIpv4 address)
{
    // Reading the bytes in memory order needs no conversion and gives the same text whatever the
    // machine's byte order.
    const auto* b = reinterpret_cast<const unsigned char*>(&address);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

// Takes one to four decimal parts and leaves the missing ones 0: "10.1" gives the bytes 10, 1, 0,
// 0. Empty text fails, as its single part is not a number. A bad part makes it fail after address
// was already cleared and perhaps partly filled, so the value counts only when true is returned.
bool ParseAddressPrefix(const QString& text, TIpv4& address)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.isEmpty() || parts.size() > 4)
        return false;
    address = 0;
    auto* b = reinterpret_cast<unsigned char*>(&address);
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok, 10);
        if (!ok || v < 0 || v > 255)
            return false;
        b[i] = static_cast<unsigned char>(v);
    }
    return true;
}

// Reduces a share path or a list line to the bare host: \\box\data gives "box", and text from a
// tab on is dropped. The leading pair must go first, or the search for a backslash would stop at
// position 0 and leave an empty name.
QString PingHostName(const QString& host)
{
    QString name = host;
    if (name.startsWith(QLatin1String("\\\\")))
        name.remove(0, 2);
    const qsizetype slash = name.indexOf(u'\\');
    if (slash >= 0)
        name.truncate(slash);
    const qsizetype tab = name.indexOf(u'\t');
    if (tab >= 0)
        name.truncate(tab);
    return name;
}

// Sends one echo request and returns the round trip in whole milliseconds, so 0 is a valid answer
// from a near host; the other outcomes are PingResult values.
int PingHost(const QString& host, unsigned timeLimitMs)
{
    const QByteArray name = PingHostName(host).toUtf8();
    const std::optional<in_addr> target = ResolveIpv4(name);
    // INADDR_NONE has all bits set, which is the broadcast address and not a single host, so it is
    // treated like a name that does not resolve.
    if (!target || target->s_addr == INADDR_NONE)
        return PingResult::NotResolved;

    // An echo socket of the datagram kind needs no privileges where the system allows it for
    // the user's group; the kernel then sets the identifier and checks replies.
    TFd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (sock.Fd < 0)
        return PingResult::NoEchoSocket;

    // The process id is the payload, four bytes that the host must send back unchanged. Only
    // equality matters, so its byte order does not.
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    unsigned char request[sizeof(icmphdr) + 4] = {};
    auto* header = reinterpret_cast<icmphdr*>(request);
    // Code, identifier and checksum stay 0 from the initialisation; the kernel fills in the
    // checksum for this kind of socket.
    header->type = ICMP_ECHO;
    header->un.echo.sequence = htons(1);
    std::memcpy(request + sizeof(icmphdr), &pid, 4);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = *target;
    // Taken before the send, so both the measured time and the limit include it.
    const auto start = Clock::now();
    if (::sendto(sock.Fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        return PingResult::NoReply;

    const auto end = start + std::chrono::milliseconds(timeLimitMs);
    unsigned char reply[512];
    for (;;) {
        pollfd p{sock.Fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, RemainingMs(end));
        if (ready < 0 && errno == EINTR)
            continue;
        // 0 is the time limit and a negative value a failed poll; both count as no reply.
        if (ready <= 0)
            return PingResult::NoReply;
        const ssize_t got = ::recv(sock.Fd, reply, sizeof reply, 0);
        // This kind of socket delivers the message without the IP header, so the ICMP header
        // starts at byte 0.
        if (got < static_cast<ssize_t>(sizeof(icmphdr)))
            return PingResult::NoReply;
        // Other message types are skipped, and the wait goes on with whatever time is left.
        if (reinterpret_cast<const icmphdr*>(reply)->type != ICMP_ECHOREPLY)
            continue;
        const int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        const ssize_t data = got - static_cast<ssize_t>(sizeof(icmphdr));
        if (data != 4)
            return PingResult::WrongSize;
        if (std::memcmp(reply + sizeof(icmphdr), &pid, 4) != 0)
            return PingResult::WrongData;
        return ms;
    }
}

// Makes the socket non-blocking for the attempt, so that poll can bound the wait, and puts the old
// flags back whether or not it connected. The socket stays the caller's to close, also on failure.
bool ConnectWithTimeout(int socket, const void* address, unsigned addressLength, unsigned timeLimitMs)
{
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    bool connected = false;
    if (::connect(socket, static_cast<const sockaddr*>(address), addressLength) == 0) {
        connected = true;
    } else if (errno == EINPROGRESS) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeLimitMs);
        for (;;) {
            pollfd p{socket, POLLOUT, 0};
            const int ready = ::poll(&p, 1, RemainingMs(end));
            if (ready < 0 && errno == EINTR)
                continue;
            // Being writable only says that the attempt has ended. SO_ERROR tells how: 0 is a
            // connection, while a refused one leaves its error there. On a timeout this is skipped
            // and connected stays false.
            if (ready > 0) {
                int error = 0;
                socklen_t length = sizeof error;
                connected = ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
            break;
        }
    }
    ::fcntl(socket, F_SETFL, flags);
    return connected;
}

// Returns true only for a 2xx status with a body that is not empty. Once a response with a
// complete head has arrived, head and body are handed over even when the status makes the result
// false, so a caller must not take a filled body for success. Body is appended to, head is
// replaced.
bool HttpGetFrom(const QString& host, quint16 port, const QString& path, QByteArray* body, QStringList* head,
                 unsigned receiveLimitMs)
{
    const QByteArray hostBytes = host.toUtf8();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (hostBytes.isEmpty() ||
        ::getaddrinfo(hostBytes.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    // The resolver's list is linked one way; collecting it allows trying the last address first,
    // the same end that ResolveIpv4 picks from. The pointers lead into that list, so it is freed
    // only after the loop.
    std::vector<addrinfo*> entries;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next)
        entries.push_back(a);
    int connected = -1;
    for (auto it = entries.rbegin(); it != entries.rend() && connected < 0; ++it) {
        const int s = ::socket((*it)->ai_family, (*it)->ai_socktype | SOCK_CLOEXEC, (*it)->ai_protocol);
        if (s < 0)
            continue;
        if (ConnectWithTimeout(s, (*it)->ai_addr, (*it)->ai_addrlen, ConnectLimitMs))
            connected = s;
        else
            ::close(s);
    }
    ::freeaddrinfo(found);
    if (connected < 0)
        return false;
    TFd sock(connected);

    // With HTTP/1.0 and no request to keep the connection, the server's close marks the end of the
    // answer, which the receive loop relies on instead of a length header.
    const QByteArray request = "GET " + path.toUtf8() + " HTTP/1.0\r\nHost: " + hostBytes + ':' +
                               QByteArray::number(port) + "\r\n\r\n";
    qsizetype sent = 0;
    while (sent < request.size()) {
        // One call may accept just part of the request, so sent tracks where to go on.
        // MSG_NOSIGNAL turns a connection closed by the server into an error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(sock.Fd, request.constData() + sent, static_cast<size_t>(request.size() - sent),
                                 MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }

    // A server that never closes or never ends its answer cannot hold the program.
    QByteArray response;
    // One end time covers the whole answer, so a server sending a byte now and then does not
    // extend it.
    const auto end = Clock::now() + std::chrono::milliseconds(receiveLimitMs);
    char chunk[ChunkBytes];
    for (;;) {
        pollfd p{sock.Fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, RemainingMs(end));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::recv(sock.Fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Tested before appending: a response of exactly 1048576 bytes is still taken, and one
        // byte more fails the request with nothing handed over.
        if (response.size() + n > MaxResponseBytes)
            return false;
        response.append(chunk, n);
    }

    QByteArray headBytes;
    QByteArray bodyBytes;
    const bool split = SplitHead(response, headBytes, bodyBytes);
    // Without a blank line, everything received is handed over as the head, although the call then
    // fails.
    if (head != nullptr)
        *head = QString::fromUtf8(split ? headBytes : response).split(QStringLiteral("\r\n"));
    if (!split)
        return false;
    if (body != nullptr)
        body->append(bodyBytes);
    const int status = StatusCode(headBytes);
    return status >= 200 && status < 300 && !bodyBytes.isEmpty();
}

bool HttpGet(const QString& url, QByteArray* body, QStringList* head, unsigned receiveLimitMs)
{
    QString rest = url;
    // The exchange is plain text without TLS, so such a URL is refused at once, with body and head
    // left as they were.
    if (rest.startsWith(QLatin1String("https://")))
        return false;
    if (rest.startsWith(QLatin1String("http://")))
        rest.remove(0, 7);
    const qsizetype slash = rest.indexOf(u'/');
    const QString host = slash >= 0 ? rest.left(slash) : rest;
    const QString path = slash >= 0 ? rest.mid(slash) : QStringLiteral("/");

    // The worker writes to these locals and not to the caller's objects, which therefore do not
    // change while events are processed. They must outlive the worker, which work.get() below
    // ensures.
    QByteArray got;
    QStringList gotHead;
    // The async policy is required: a deferred task would never report ready to wait_for, and the
    // loop below would not end.
    auto work = std::async(std::launch::async, [&] {
        return HttpGetFrom(host, 80, path, &got, head != nullptr ? &gotHead : nullptr, receiveLimitMs);
    });
    // The windows keep painting while the answer is awaited; nothing the user does reaches
    // them until it is in.
    const bool pump = QCoreApplication::instance() != nullptr &&
                      QThread::currentThread() == QCoreApplication::instance()->thread();
    // Off the application's thread, or without an application, this merely waits in steps of 20
    // ms.
    while (work.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        if (pump)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    const bool ok = work.get();
    // Done for failures too: body gains whatever was handed over, and head is replaced, by an
    // empty list if no answer came.
    if (body != nullptr)
        body->append(got);
    if (head != nullptr)
        *head = gotHead;
    return ok;
}
