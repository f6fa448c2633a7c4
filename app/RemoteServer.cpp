#include "app/RemoteServer.h"
#include "app/RemoteMessage.h"

#include "common/MessageDlg.h"
#include "common/unreferenced/HandOver.h"
#include "platform/rtl/FolderTrust.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whether the process at the other end has closed its side: it no longer waits for an answer.
bool SenderLeft(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

// A size in bytes as a person reads it: whole mebibytes as such.
QString SizeText(quint32 bytes)
{
    constexpr quint32 MiB = 1u << 20;
    return bytes % MiB == 0 && bytes > 0 ? QStringLiteral("%1 MiB").arg(bytes / MiB)
                                         : QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

struct TRemoteCommandServer::TConnection
{
    int Fd = -1;
    QByteArray Bytes;
    // The command, once it is whole.
    TRemoteMessage Message;
    std::unique_ptr<QSocketNotifier> Notifier;
    std::unique_ptr<QTimer> Deadline;
    QElapsedTimer Since;
    // The clock when the connection was last looked at, and whether the window was busy then.
    qint64 LookedAt = 0;
    bool BusyThen = false;
    // The time counted against the message (the window free to take it in): all of it, and
    // since its last byte came.
    qint64 Counted = 0;
    qint64 Quiet = 0;
};

bool PeerIsUser(int fd, uid_t user)
{
    ucred peer = {};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == user;
}

QString PrepareRemoteSocketPath()
{
    QString path = RemoteCommandSocketPath();
    if (!path.isEmpty())
        return path;
    // Made only where the folder it lies in is judged fit, and judged as anything found there
    // is; RemoteCommandSocketPath then says where the socket goes.
    TPrivateFolder().Make(RemoteCommandFallbackFolder());
    return RemoteCommandSocketPath();
}

TRemoteCommandServer::TRemoteCommandServer(THandler handler, QObject* parent)
    : QObject(parent), ServedUser(::getuid()), ReceiveTimeoutMs(kRemoteSocketTimeoutMs),
      AcceptCall(
          [](int listenFd) { return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK); }),
      // An open pop-up (a menu, a combo box's list) holds a command too: its items were made
      // for the project shown when it opened.
      ModalShown([] {
          return QApplication::activeModalWidget() != nullptr || QGuiApplication::modalWindow() != nullptr ||
                 QApplication::activePopupWidget() != nullptr;
      }),
      m_handler(std::move(handler))
{
    Clock = [] {
        static QElapsedTimer started = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return started.elapsed();
    };
    m_backOff = std::make_unique<QTimer>();
    m_backOff->setSingleShot(true);
    connect(m_backOff.get(), &QTimer::timeout, this, [this] { ResumeAccepting(); });
    m_heldTimer = std::make_unique<QTimer>();
    connect(m_heldTimer.get(), &QTimer::timeout, this, [this] { ServeHeld(); });
}

TRemoteCommandServer::~TRemoteCommandServer()
{
    for (auto& c : m_connections)
        ::close(c->Fd);
    m_held.clear();
    m_heldTimer.reset();
    m_connections.clear();
    m_ended.clear();
    m_backOff.reset();
    m_notifier.reset();
    m_socket.Close();
}

bool TRemoteCommandServer::Listen(const QString& path, QString* error)
{
    if (!m_socket.Listen(path, error, Bound))
        return false;
    m_fd = m_socket.Fd();
    m_path = path;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
    m_notifier->setEnabled(!m_paused);
    return true;
}

void TRemoteCommandServer::Accept()
{
    for (;;) {
        if (int(m_connections.size()) >= ConnectionLimit) {
            // Full: the next sender waits in the queue; the listener is heard again when a
            // connection ends.
            m_notifier->setEnabled(false);
            return;
        }
        const int fd = AcceptCall(m_fd);
        if (fd < 0) {
            // Out of descriptors or memory, the waiting sender stays in the queue and the
            // listener stays readable: pause instead of being called again at once. Anything
            // else (the queue is empty, or the sender left) ends this round.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                m_notifier->setEnabled(false);
                m_backOff->start(AcceptBackOffMs);
            }
            return;
        }
        if (!PeerIsUser(fd, ServedUser)) {
            // Another user's process is not heard; it learns only that nothing was done.
            const char refused[4] = {0, 0, 0, 0};
            (void)::send(fd, refused, sizeof refused, MSG_NOSIGNAL);
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<TConnection>();
        TConnection* c = connection.get();
        c->Fd = fd;
        c->Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(c->Notifier.get(), &QSocketNotifier::activated, this, [this, c] { Receive(c); });
        // A sender that stops half-way is dropped.
        c->Deadline = std::make_unique<QTimer>();
        c->Deadline->setSingleShot(true);
        connect(c->Deadline.get(), &QTimer::timeout, this, [this, c] {
            // Bytes that wait unread are no stall: the window was away (a read, a command).
            pollfd p{c->Fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0)
                return Receive(c);
            Count(c);
            CheckTime(c);
        });
        c->Since.start();
        c->LookedAt = Clock();
        c->BusyThen = Busy();
        c->Deadline->start(ReceiveTimeoutMs);
        m_connections.push_back(std::move(connection));
    }
}

bool TRemoteCommandServer::Busy() const
{
    return m_serving || (HoldCommands && HoldCommands());
}

void TRemoteCommandServer::Count(TConnection* c)
{
    const qint64 now = Clock();
    const bool busy = Busy();
    // A stretch that began or ended with the window busy is the sender's wait for its turn,
    // not its own slowness.
    if (!busy && !c->BusyThen && now > c->LookedAt) {
        c->Counted += now - c->LookedAt;
        c->Quiet += now - c->LookedAt;
    }
    c->LookedAt = now;
    c->BusyThen = busy;
}

void TRemoteCommandServer::CheckTime(TConnection* c)
{
    const qint64 patience = ReceiveTimeoutMs;
    // Every byte that came buys time at the slowest pace allowed.
    const qint64 whole =
        12 * patience + qint64(c->Bytes.size()) * 1000 / std::max<qint64>(1, MinBytesPerSecond);
    if (c->Counted >= whole)
        return Drop(c, "the message came too slowly");
    if (c->Quiet >= patience)
        return Drop(c, "no byte came for too long");
    // Looked at again when the first of the two limits would be reached if the window stays
    // free; a wait behind a busy window is not counted, and the next look just sets this again.
    c->Deadline->start(int(std::max<qint64>(1, std::min(patience - c->Quiet, whole - c->Counted))));
}

void TRemoteCommandServer::Receive(TConnection* c)
{
    char buffer[65536];
    TRemoteMessage message;
    Count(c);
    TRemoteFrame frame = DecodeRemoteMessage(c->Bytes, PayloadLimit, message);
    while (frame == TRemoteFrame::Incomplete) {
        const ssize_t n = ::recv(c->Fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return Drop(c, "the sender closed its end");
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Drop(c, std::strerror(errno));
        if (n < 0) {
            // A long message that keeps coming is given time by what arrives; one that stops,
            // or drips on slower than the slowest pace allowed, is dropped.
            return CheckTime(c);
        }
        c->Bytes.append(buffer, n);
        c->Quiet = 0;
        frame = DecodeRemoteMessage(c->Bytes, PayloadLimit, message);
    }
    if (frame == TRemoteFrame::TooLong)
        return Refuse(c, QStringLiteral("Remote command %1 refused: its payload of %2 bytes is over the limit of %3; "
                                        "nothing of it was read.")
                             .arg(message.DwData)
                             .arg(message.Declared)
                             .arg(SizeText(PayloadLimit)));
    // The message is whole in `message`: its received bytes go before the command runs, which
    // may be a read of text as long as the payload limit.
    c->Bytes = QByteArray();
    // The connection waits quietly while its command runs (a command may show dialogs).
    c->Notifier->setEnabled(false);
    c->Deadline->stop();
    // A command that comes while data is read waits for the read's end, whoever asked for the
    // read: the read ends by itself, and nobody has to answer anything first.
    const bool reading = HoldCommands && HoldCommands();
    // A command never runs inside another one's box: the sender learns at once that nothing
    // was done, rather than a second box opening over the first.
    if (m_serving && !reading)
        return Refuse(c, QStringLiteral("Remote command %1 refused: command %2 is still running (it waits for "
                                        "an answer at the window); send it again once that one is answered.")
                             .arg(message.DwData)
                             .arg(m_servingCommand));
    // Nor under a window the user has open (the option dialog, a message box): it would change
    // what the window shows and edits. It waits until the window closes, behind any command
    // that waits already.
    if (reading || !m_held.empty() || (ModalShown && ModalShown())) {
        c->Message = std::move(message);
        m_held.push_back(c);
        if (!m_heldTimer->isActive())
            m_heldTimer->start(ModalPollMs);
        return;
    }
    Serve(c, message);
}

void TRemoteCommandServer::Serve(TConnection* c, const TRemoteMessage& message)
{
    bool done = false;
    {
        const QScopedValueRollback serving(m_serving, true);
        const QScopedValueRollback command(m_servingCommand, message.DwData);
        done = m_handler(message.DwData, message.Payload);
    }
    Finish(c, done, true);
}

void TRemoteCommandServer::ServeHeld()
{
    // A sender that gave up waiting is let go; its command is not run behind its back later.
    for (auto it = m_held.begin(); it != m_held.end();) {
        TConnection* c = *it;
        if (SenderLeft(c->Fd)) {
            it = m_held.erase(it);
            Drop(c, "the sender stopped waiting");
        } else {
            ++it;
        }
    }
    while (!m_held.empty() && !m_serving && !(ModalShown && ModalShown()) &&
           !(HoldCommands && HoldCommands())) {
        TConnection* c = m_held.front();
        m_held.erase(m_held.begin());
        const TRemoteMessage message = std::move(c->Message);
        Serve(c, message);
    }
    if (m_held.empty())
        m_heldTimer->stop();
}

void TRemoteCommandServer::Drop(TConnection* c, const char* why)
{
    // Whoever started the program learns why a sender got no answer: the sender itself only
    // sees its connection closed.
    std::fprintf(stderr,
                 "Kurvex: a remote sender was let go without an answer (%s; %lld bytes after %lld ms, %lld ms of "
                 "them free to take it in)\n",
                 why, static_cast<long long>(c->Bytes.size()), static_cast<long long>(c->Since.elapsed()),
                 static_cast<long long>(c->Counted));
    std::fflush(stderr);
    Finish(c, false, false);
}

void TRemoteCommandServer::Refuse(TConnection* c, const QString& why)
{
    // The sender learns only the 0; whoever started the program, and a user at its window,
    // learn why.
    const QString said = MessageText(why);
    std::fprintf(stderr, "Kurvex: %s\n", qPrintable(said));
    std::fflush(stderr);
    if (Refused)
        Refused(said);
    Finish(c, false, true);
}

void TRemoteCommandServer::Finish(TConnection* c, bool reply, bool answer)
{
    if (answer) {
        const char bytes[4] = {char(reply ? 1 : 0), 0, 0, 0};
        (void)::send(c->Fd, bytes, sizeof bytes, MSG_NOSIGNAL);
    }
    ::close(c->Fd);
    c->Notifier->setEnabled(false);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->get() == c) {
            // Freed after this event: the notifier or timer that called may still be on the stack.
            m_ended.push_back(std::move(*it));
            m_connections.erase(it);
            if (m_ended.size() == 1)
                QTimer::singleShot(0, this, [this] { FreeEnded(); });
            ResumeAccepting();
            return;
        }
    }
}

bool TRemoteCommandServer::Waiting() const
{
    if (!m_connections.empty())
        return true;
    if (m_fd < 0)
        return false;
    pollfd listening{m_fd, POLLIN, 0};
    return ::poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN) != 0;
}

void TRemoteCommandServer::SetPaused(bool paused)
{
    m_paused = paused;
    if (m_notifier == nullptr)
        return;
    if (paused)
        m_notifier->setEnabled(false);
    else
        ResumeAccepting();
}

void TRemoteCommandServer::ResumeAccepting()
{
    if (m_notifier == nullptr || m_paused || m_backOff->isActive() ||
        int(m_connections.size()) >= ConnectionLimit)
        return;
    m_notifier->setEnabled(true);
}

void TRemoteCommandServer::FreeEnded()
{
    m_ended.clear();
}
