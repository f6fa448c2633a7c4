#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TMessageSink;

// Handing a file and a payload to a running main window as one of its remote commands, or
// starting the program for the file when none runs. The work runs on a worker thread so the
// caller is not held up by the window search, the program start or the reply.
//
// A remote command travels over the main window's per-user local socket
// ($XDG_RUNTIME_DIR/kurvex.sock, else /tmp/kurvex-<uid>/kurvex.sock): dwData (command + 1000)
// and cbData as little-endian 32-bit numbers, then cbData bytes of payload; the reply is one
// little-endian int32, 1 when the command did what it was asked.

// What a hand-over needs of the system; tests stand in their own.
class TRemoteWindowServices
{
public:
    virtual ~TRemoteWindowServices() = default;
    // The endpoint of a running main window with that caption ("Kurvex - <file name>" or
    // "Kurvex"); empty when there is none.
    virtual QString FindMainWindow(const QString& caption) = 0;
    // True when another window of the target's program (one of its dialogs) is in front of it.
    virtual bool DialogInFront(const QString& target) = 0;
    // Sends one command; the reply (1 done, 0 not), or -1 when it could not be delivered.
    virtual int SendCommand(const QString& target, quint32 dwData, const QByteArray& payload) = 0;
    // The program the project file type opens with, without placeholders; empty when none.
    virtual QString AssociatedProgram() = 0;
    // Starts a command line without waiting; true when it started.
    virtual bool StartProgram(const QString& commandLine) = 0;
};

// The services on this system. There is one main window per user, listening on the socket, so
// it stands for every caption; a dialog in front cannot be seen from outside.
class TSocketWindowServices : public TRemoteWindowServices
{
public:
    // A program that cannot be started is told to `messages` (null: to nobody).
    explicit TSocketWindowServices(TMessageSink* messages = nullptr) : m_messages(messages) {}
    QString FindMainWindow(const QString& caption) override;
    bool DialogInFront(const QString& target) override;
    int SendCommand(const QString& target, quint32 dwData, const QByteArray& payload) override;
    QString AssociatedProgram() override;
    bool StartProgram(const QString& commandLine) override;

private:
    TMessageSink* m_messages;
};

// The services hand-overs use (shared; a null pointer restores the socket services). Set them
// before starting hand-overs.
void SetRemoteWindowServices(std::shared_ptr<TRemoteWindowServices> services);

// The socket path of the main window, or empty when its folder is not a private folder of the
// user's (TPrivateFolder: another owner, a link, open to others, on a way others can change).
// Tests point it elsewhere (empty restores).
QString RemoteCommandSocketPath();
void SetRemoteCommandSocketPathOverride(const QString& path);
// What keeps the socket out of the user's runtime folder ($XDG_RUNTIME_DIR): "/run/x is open to
// other users (mode 0755)", say. Empty when the folder is fit, when the variable is unset (the
// socket's place is then the fallback folder below) and where a test points the socket.
QString RuntimeFolderProblem();
// What is wrong with /tmp/kurvex-<uid>, the socket's folder when the runtime folder is not
// used; empty when it is the user's own and closed to others.
QString FallbackFolderProblem();
// That folder: /tmp/kurvex-<uid>.
QString RemoteCommandFallbackFolder();

// How long one socket operation may take before the hand-over gives up, and the longest a
// waiting starter waits for its hand-over.
constexpr int kRemoteSocketTimeoutMs = 5000;
constexpr int kHandOverWaitLimitMs = 30000;

// One hand-over on a worker thread of its own; it owns a copy of the payload and frees itself.
class TKurvexThread
{
public:
    // How the hand-over ended.
    enum class TOutcome
    {
        Sent,          // the window took the command (replied 1)
        Refused,       // the window answered 0, or the command could not be delivered
        NothingToSend, // a window was found, but the payload was empty
        Started,       // no window: the program was started with the file
        Skipped,       // missing file, no window and no start allowed, no program, dialog in front
    };

    TKurvexThread(const QString& fileName, const QByteArray& payload, int command, bool ignoreForeground,
                  bool startIfMissing);
    // The hand-over itself, on the calling thread.
    TOutcome Execute();
    // Runs Execute on a new thread at the lowest priority; the thread frees the object. The
    // returned state tells when it has ended and how.
    struct TState;
    static std::shared_ptr<TState> Start(std::unique_ptr<TKurvexThread> thread);

    const QString FileName;
    const QByteArray Payload;
    const int Command;
    const bool IgnoreForeground;
    const bool StartIfMissing;
};

// Starts a hand-over. With wait, returns when it has ended (at most kHandOverWaitLimitMs): true
// when the window took the command, there was nothing to send, or the program was started.
// Without wait, true when the hand-over was started.
bool SendRemoteCommand(const QString& fileName, const QByteArray& payload, int command, bool ignoreForeground,
                       bool startIfMissing, bool wait);
// The text as UTF-16 with its terminating zero character (an empty text: 2 bytes).
bool SendRemoteCommandText(const QString& fileName, const QString& text, int command, bool ignoreForeground,
                           bool startIfMissing, bool wait);

// True while any hand-over is running.
bool RemoteCommandBusy();
