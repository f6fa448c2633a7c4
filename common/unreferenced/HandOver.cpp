/*
 * Hands a command about a file to a running program over a local socket, or starts the program
 * when that is allowed. A send wraps its arguments in an object that a detached low-priority
 * thread owns and executes, while caller and thread share a small state block through which the
 * outcome is reported. The thread looks for a target, then either launches the associated program
 * or sends one framed message and reads a four-byte answer. Window access goes through a
 * replaceable services object; that object, the socket path override and the file being started
 * are process-wide, each behind its own mutex.
 */
#include "common/unreferenced/HandOver.h"

#include "common/Process.h"
#include "common/Quoting.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SessionRuntime.h"
#include "platform/sys/SysEnv.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// ---- state shared by every hand-over of the process ---------------------------------------------

std::mutex g_servicesMutex;
std::shared_ptr<TRemoteWindowServices> g_services;

// The number of hand-overs running; a count, so the first one to end does not clear it for the
// others.
std::atomic<int> g_busy{0};

// The file for which a hand-over is starting the program at this moment.
std::mutex g_lastStartedMutex;
QString g_lastStartedFile;

std::mutex g_socketPathMutex;
QString g_socketPathOverride;

constexpr int kShowNormal = 5;
constexpr auto kStartSettleTime = std::chrono::milliseconds(500);

// The default services are made on first use, and again after a null pointer was set. Callers get
// their own shared pointer, so a hand-over keeps its services alive even if they are replaced
// while it runs.
std::shared_ptr<TRemoteWindowServices> Services()
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    if (!g_services)
        g_services = std::make_shared<TSocketWindowServices>();
    return g_services;
}

// Claims the start of the program for a file; false when another hand-over is starting it for
// the same file right now.
bool ClaimStart(const QString& fileName)
{
    std::lock_guard<std::mutex> lock(g_lastStartedMutex);
    // An empty name means no start is in progress. Comparing and storing happen under one lock, so
    // of two hand-overs racing for the same file only one gets the claim.
    if (!g_lastStartedFile.isEmpty() && g_lastStartedFile.compare(fileName, Qt::CaseInsensitive) == 0)
        return false;
    g_lastStartedFile = fileName;
    return true;
}

void ReleaseStart(const QString& fileName)
{
    std::lock_guard<std::mutex> lock(g_lastStartedMutex);
    // The name is compared again because a claim for another file may have replaced it in the
    // meantime; that claim must stay.
    if (g_lastStartedFile.compare(fileName, Qt::CaseInsensitive) == 0)
        g_lastStartedFile.clear();
}

// ---- socket --------------------------------------------------------------------------------------

class TSocket
{
public:
    TSocket() : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~TSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    // Connects to a listener of this same user, every operation bounded in time.
    bool Connect(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address = {};
        // A name as long as the field is refused too, as it would leave no room for the closing
        // zero byte that the cleared structure provides.
        if (m_fd < 0 || name.isEmpty() || size_t(name.size()) >= sizeof(address.sun_path))
            return false;
        // Set before connecting, so that the limits already hold for the connect as well as for
        // later sends and receives.
        timeval limit = {kRemoteSocketTimeoutMs / 1000, (kRemoteSocketTimeoutMs % 1000) * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return false;
        // A socket someone else put there gets nothing of ours.
        ucred peer = {};
        socklen_t length = sizeof peer;
        return ::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
    }

    bool SendAll(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // A stream socket may take only part of the bytes, so the loop goes on from where the
            // last send ended. MSG_NOSIGNAL turns a closed peer into an error return; without it
            // SIGPIPE could end the whole process.
            const ssize_t n =
                ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    bool ReceiveAll(char* buffer, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::recv(m_fd, buffer + done, size - done, 0);
            // Zero means the other side closed before the buffer was full, and a negative value
            // covers errors and the timeout. A partly filled buffer must not be used.
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

private:
    int m_fd;
};

void PutUInt32(QByteArray& bytes, quint32 value)
{
    // Lowest byte first, whatever the byte order of the machine: 1001 becomes E9 03 00 00.
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

// What keeps a folder from holding the socket, as a clause of a longer sentence (the folder
// named, no full stop); empty when it serves.
QString SocketFolderProblem(const QString& folder)
{
    QString problem = PrivateFolderProblem(folder);
    if (problem.endsWith(u'.'))
        problem.chop(1);
    return problem;
}

bool IsPrivateFolder(const QString& folder)
{
    return SocketFolderProblem(folder).isEmpty();
}

} // namespace

// ---- services ------------------------------------------------------------------------------------

QString RemoteCommandFallbackFolder()
{
    return QStringLiteral("/tmp/kurvex-%1").arg(::getuid());
}

QString RemoteCommandSocketPath()
{
    {
        std::lock_guard<std::mutex> lock(g_socketPathMutex);
        if (!g_socketPathOverride.isEmpty())
            return g_socketPathOverride;
    }
    const QString runtime =
        KeptSessionRuntimeDir().value_or(GetEnv(QStringLiteral("XDG_RUNTIME_DIR")).value_or(QString()));
    // The session's runtime folder comes first, but only if it is private to the user; otherwise
    // the fallback folder must pass the same test. When neither does the result is empty, which
    // callers must treat as no socket at all.
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return IncludeTrailingPathDelimiter(runtime) + QStringLiteral("kurvex.sock");
    const QString folder = RemoteCommandFallbackFolder();
    return IsPrivateFolder(folder) ? folder + QStringLiteral("/kurvex.sock") : QString();
}

QString RuntimeFolderProblem()
{
    {
        std::lock_guard<std::mutex> lock(g_socketPathMutex);
        if (!g_socketPathOverride.isEmpty())
            return QString();
    }
    const QString runtime =
        KeptSessionRuntimeDir().value_or(GetEnv(QStringLiteral("XDG_RUNTIME_DIR")).value_or(QString()));
    // No runtime folder at all is not reported as a problem here, since the path search then
    // simply moves on to the fallback folder.
    return runtime.isEmpty() ? QString() : SocketFolderProblem(runtime);
}

QString FallbackFolderProblem()
{
    return SocketFolderProblem(RemoteCommandFallbackFolder());
}

void SetRemoteCommandSocketPathOverride(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_socketPathMutex);
    g_socketPathOverride = path;
}

// A window counts as found when something of the same user accepts a connection. The probe closes
// again on return, and the socket path itself serves as the target for SendCommand. The caption
// plays no part, so different captions find the same target.
QString TSocketWindowServices::FindMainWindow(const QString& /*caption*/)
{
    const QString path = RemoteCommandSocketPath();
    TSocket probe;
    return !path.isEmpty() && probe.Connect(path) ? path : QString();
}

bool TSocketWindowServices::DialogInFront(const QString& /*target*/)
{
    return false;
}

int TSocketWindowServices::SendCommand(const QString& target, quint32 dwData, const QByteArray& payload)
{
    TSocket socket;
    if (!socket.Connect(target))
        return -1;
    QByteArray message;
    message.reserve(8 + payload.size());
    // The message is an eight-byte header, command number then payload length, followed by the
    // payload, so the receiver knows how much to read.
    PutUInt32(message, dwData);
    PutUInt32(message, quint32(payload.size()));
    message += payload;
    unsigned char reply[4] = {};
    // A window that refuses a sender answers at once and closes without reading, so the send
    // may fail after the answer is already waiting: the answer decides.
    socket.SendAll(message);
    if (!socket.ReceiveAll(reinterpret_cast<char*>(reply), sizeof reply))
        return -1;
    // The bytes are unsigned, so a value of 0x80 or more is not sign-extended into the higher
    // ones. An answer of 1 means accepted and any other value gives 0, while -1 is kept for no
    // connection or no complete answer.
    const qint32 value = qint32(quint32(reply[0]) | quint32(reply[1]) << 8 | quint32(reply[2]) << 16 |
                                quint32(reply[3]) << 24);
    return value == 1 ? 1 : 0;
}

QString TSocketWindowServices::AssociatedProgram()
{
    return GetAssociatedCommand(QStringLiteral(".kvx"), true);
}

bool TSocketWindowServices::StartProgram(const QString& commandLine)
{
    return RunCommand(commandLine, false, kShowNormal, false, QString(), m_messages) != 0;
}

void SetRemoteWindowServices(std::shared_ptr<TRemoteWindowServices> services)
{
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    g_services = std::move(services);
}

// ---- the hand-over -------------------------------------------------------------------------------

struct TKurvexThread::TState
{
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Started = true;
    bool Done = false;
    TOutcome Outcome = TOutcome::Skipped;
};

TKurvexThread::TKurvexThread(const QString& fileName, const QByteArray& payload, int command,
                             bool ignoreForeground, bool startIfMissing)
    // Deep copies: the thread shares no string data with its starter.
    : FileName(QString(fileName.constData(), fileName.size())),
      Payload(QByteArray(payload.constData(), payload.size())), Command(command),
      IgnoreForeground(ignoreForeground), StartIfMissing(startIfMissing)
{
}

TKurvexThread::TOutcome TKurvexThread::Execute()
{
    if (!FileExists(FileName))
        return TOutcome::Skipped;
    const std::shared_ptr<TRemoteWindowServices> services = Services();
    // These commands make sense only for a program that already runs. With a payload they may go
    // to any main window, so a second search drops the file name from the caption.
    const bool mayNotStart = Command == 2 || Command == 3 || Command == 5;
    QString target = services->FindMainWindow(QStringLiteral("Kurvex - ") + ExtractFileName(FileName));
    if (target.isEmpty() && !Payload.isEmpty() && mayNotStart)
        target = services->FindMainWindow(QStringLiteral("Kurvex"));

    if (target.isEmpty()) {
        if (mayNotStart || !StartIfMissing)
            return TOutcome::Skipped;
        const QString program = services->AssociatedProgram();
        // The claim comes last, after every other reason to give up, so that no early return
        // leaves it behind.
        if (program.isEmpty() || !ClaimStart(FileName))
            return TOutcome::Skipped;
        // The absolute path, so the program never takes the file for one of its options.
        const QChar tab = QLatin1Char('\t');
        const QChar quote = QLatin1Char('"');
        const QString commandLine = QuoteIfNeeded(program, tab, quote) + QLatin1Char(' ') +
                                    QuoteIfNeeded(ExpandFileName(FileName), tab, quote);
        const bool started = services->StartProgram(commandLine);
        // The claim is held while the new program settles, so a second hand-over for the same file
        // in that time is skipped and does not start another copy.
        std::this_thread::sleep_for(kStartSettleTime);
        ReleaseStart(FileName);
        return started ? TOutcome::Started : TOutcome::Refused;
    }

    if ((Command == 1 || Command == 4) && !IgnoreForeground && services->DialogInFront(target))
        return TOutcome::Skipped;
    // Tested only after a target was found: an empty payload with a running program ends here and
    // still counts as success for a waiting caller.
    if (Payload.isEmpty())
        return TOutcome::NothingToSend;
    // Command 1 travels as 1001. A refusal and a failed connection both end as Refused.
    return services->SendCommand(target, quint32(Command + 1000), Payload) == 1 ? TOutcome::Sent
                                                                                : TOutcome::Refused;
}

std::shared_ptr<TKurvexThread::TState> TKurvexThread::Start(std::unique_ptr<TKurvexThread> thread)
{
    auto state = std::make_shared<TState>();
    // Counted before the thread exists, so the hand-over already shows as busy when this method
    // returns, even if the thread has not run yet.
    ++g_busy;
    try {
        std::thread([thread = std::move(thread), state]() mutable {
            ::setpriority(PRIO_PROCESS, id_t(::gettid()), 19); // this thread only
            TOutcome outcome = TOutcome::Refused;
            try {
                outcome = thread->Execute();
            } catch (...) {
                // Whatever went wrong, the hand-over ends and its starter hears of it.
            }
            // The object and its copies are destroyed before Done is set, so a waiter that hears
            // of the end no longer shares the process with them.
            thread.reset();
            {
                std::lock_guard<std::mutex> lock(state->Mutex);
                state->Outcome = outcome;
                state->Done = true;
            }
            --g_busy;
            state->Ended.notify_all();
        }).detach();
    } catch (...) {
        --g_busy;
        std::lock_guard<std::mutex> lock(state->Mutex);
        state->Started = false;
        state->Outcome = TOutcome::Refused;
        state->Done = true;
    }
    return state;
}

bool SendRemoteCommand(const QString& fileName, const QByteArray& payload, int command, bool ignoreForeground,
                       bool startIfMissing, bool wait)
{
    const std::shared_ptr<TKurvexThread::TState> state = TKurvexThread::Start(
        std::make_unique<TKurvexThread>(fileName, payload, command, ignoreForeground, startIfMissing));
    std::unique_lock<std::mutex> lock(state->Mutex);
    // Without waiting, true says only that the thread was started, not that anything was
    // delivered.
    if (!wait)
        return state->Started;
    // The predicate covers a thread that finished before the wait began, whose notification would
    // otherwise be missed. After a timeout the hand-over goes on by itself, and its own reference
    // keeps the state alive.
    if (!state->Ended.wait_for(lock, std::chrono::milliseconds(kHandOverWaitLimitMs),
                               [&] { return state->Done; }))
        return false;
    using O = TKurvexThread::TOutcome;
    return state->Outcome == O::Sent || state->Outcome == O::NothingToSend || state->Outcome == O::Started;
}

bool SendRemoteCommandText(const QString& fileName, const QString& text, int command, bool ignoreForeground,
                           bool startIfMissing, bool wait)
{
    // The text goes out as UTF-16, low byte first, with a closing zero unit: "A" becomes 41 00 00
    // 00. Even an empty text gives two bytes, so it is sent and never treated as nothing to send.
    QByteArray payload;
    payload.reserve((text.size() + 1) * 2);
    for (const QChar c : text) {
        payload += char(c.unicode() & 0xFF);
        payload += char(c.unicode() >> 8);
    }
    payload += QByteArray(2, '\0');
    return SendRemoteCommand(fileName, payload, command, ignoreForeground, startIfMissing, wait);
}

bool RemoteCommandBusy()
{
    // A snapshot only: another thread may start or end a hand-over right after the count is read.
    return g_busy.load() > 0;
}
