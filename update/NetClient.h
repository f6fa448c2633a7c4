#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The program's own small network client for the update check: the machine's IPv4 addresses,
// an ICMP echo and one plain HTTP/1.0 GET. Nothing keeps state between calls and nothing shows
// a message; the callers decide what the user sees.
//
// An IPv4 address value holds the four octets in network byte order as stored in memory (the
// first octet in the lowest-addressed byte), so the mask 0xFFFF selects the first two octets.
using TIpv4 = std::uint32_t;

// The IPv4 addresses of the machine's network interfaces that are up, loopback left out, in
// the system's order; their count.
int GetLocalAddresses(QList<TIpv4>& list);
// The address at an index, 0 when the index is not below the count.
TIpv4 GetLocalAddress(unsigned index);
// Its dotted-decimal text, empty when there is none.
QString GetLocalAddressText(unsigned index);
// The first local address whose masked value equals the masked given one, else 0.
TIpv4 FindLocalAddressInNet(TIpv4 address, TIpv4 mask);
// One dotted-decimal text per local address.
void ListLocalAddressTexts(QStringList& lines);
// Dotted-decimal text of an address value.
QString AddressText(TIpv4 address);
// An address value from dotted text ("10.20" gives the first two octets); false when the text
// is not one to four numbers 0-255 separated by ".".
bool ParseAddressPrefix(const QString& text, TIpv4& address);

// The bare host name of a host text: two leading backslashes removed, then cut before the
// first backslash and before the first tab ("\\server\share\dir" gives "server").
QString PingHostName(const QString& host);

// Results of PingHost below 0.
namespace PingResult {
constexpr int NotResolved = -1;  // the name did not resolve (or is 255.255.255.255)
constexpr int WrongData = -10;   // a reply carried other data than the request
constexpr int WrongSize = -11;   // a reply carried data of another size
constexpr int NoReply = -20;     // no reply within the time limit, or a send error
constexpr int NoEchoSocket = -100; // the system lets this user send no echo; nothing was sent
} // namespace PingResult

// One ICMP echo to the host (see PingHostName) through an unprivileged echo socket, with the
// process id as its 4 data bytes: the round-trip time in milliseconds, or a PingResult code.
// A name that resolves to several addresses is pinged at the last one.
int PingHost(const QString& host, unsigned timeLimitMs);

// Connects a socket within a time limit; the socket is back in blocking mode afterwards.
bool ConnectWithTimeout(int socket, const void* address, unsigned addressLength, unsigned timeLimitMs);

// One HTTP/1.0 GET of an "http://host/path" address on port 80. Every resolved address is
// tried from the last to the first with 500 ms to connect. The body is appended to *body, the
// head (status line, header lines and one empty line) goes to *head when given, the whole
// response when it has no head end. True when the status is 2xx and the body is not empty.
// An "https://" address is refused (false) rather than fetched without encryption. The
// receive ends after the time limit, and a response over 1 MB is refused. Runs its network
// work on a worker thread; the calling thread meanwhile keeps drawing its windows but takes no
// user input.
bool HttpGet(const QString& url, QByteArray* body, QStringList* head = nullptr, unsigned receiveLimitMs = 10000);

// The same on a given port, for a host text without scheme, and on the calling thread.
bool HttpGetFrom(const QString& host, quint16 port, const QString& path, QByteArray* body, QStringList* head,
                 unsigned receiveLimitMs);
