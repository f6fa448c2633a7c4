#pragma once

#include "app/RemoteMessage.h"
#include "platform/sys/FolderSocket.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include <sys/types.h>

// The main window's end of the remote commands: a local socket that other processes of the
// same user connect to. A message is dwData and cbData (little-endian 32-bit numbers) and
// cbData bytes of payload; the reply is one little-endian int32, 1 when the command did what
// it was asked, 0 when not. Connections are served on the user-interface thread as their bytes
// arrive, so a slow sender never holds up the window.
class TRemoteCommandServer : public QObject
{
public:
    using THandler = std::function<bool(quint32 dwData, const QByteArray& payload)>;

    explicit TRemoteCommandServer(THandler handler, QObject* parent = nullptr);
    ~TRemoteCommandServer() override;
    TRemoteCommandServer(const TRemoteCommandServer&) = delete;
    TRemoteCommandServer& operator=(const TRemoteCommandServer&) = delete;

    // Listens on `path`, whose folder must be a private folder of the user's (TFolderSocket);
    // false with the reason when it is not, when the socket cannot be made or another window
    // already listens there.
    bool Listen(const QString& path, QString* error = nullptr);
    QString Path() const { return m_path; }
    // While paused the socket still takes connections into its queue (a sender finds the
    // window), but none is served: the window is still starting.
    void SetPaused(bool paused);
    // The user whose processes are served: our own. Any other peer is answered 0 unheard.
    uid_t ServedUser;
    // The largest payload taken; a longer one is refused without being read.
    quint32 PayloadLimit = 64u << 20;
    // The connections served at once. Further senders wait in the socket's queue until one
    // ends, so a flood of connections costs a bounded number of descriptors.
    int ConnectionLimit = 32;
    // How long a connection may go without delivering a byte of its message. A message that
    // drips in is dropped once its time passes twelve times this plus what its bytes have
    // earned at MinBytesPerSecond: a long message whose bytes keep coming gets the time it
    // takes, a trickle does not hold a place for ever. Both count only the time the window was
    // free to take the message in: while a command runs or data is read, the window takes bytes
    // only now and then, and a sender waiting for its turn is not stalling.
    int ReceiveTimeoutMs;
    // The slowest pace a message may keep past the first twelve patiences. A sender on the same
    // machine delivers megabytes a second even when the machine is loaded; this is far below.
    qint64 MinBytesPerSecond = 16 * 1024;
    // The clock those limits are counted on, in milliseconds; tests hold it.
    std::function<qint64()> Clock;
    // How long the server stops taking connections after the system refused one (out of
    // descriptors or memory): taking again at once would only fail again, spinning the window.
    int AcceptBackOffMs = 200;
    int ServedConnections() const { return int(m_connections.size()); }
    // Whether a sender is being heard or waits in the socket's queue.
    bool Waiting() const;
    // Commands received whole that wait for a modal window to close or a read to end.
    int HeldCommands() const { return int(m_held.size()); }
    // Called once the socket is bound, before it listens; tests look at the path then.
    std::function<void()> Bound;
    // The accept call; tests put a failing one in.
    std::function<int(int listenFd)> AcceptCall;
    // Whether a window of the program is modal (a dialog, a message box, a start-up question).
    // A command never runs under one: it waits until the window closes, for as long as its
    // sender waits.
    std::function<bool()> ModalShown;
    // How often a waiting command looks whether the modal window has gone.
    int ModalPollMs = 50;
    // Whether commands wait now, even while another command runs: data is being read (for a
    // command too), and the window only takes in what arrives meanwhile. They run in order,
    // once the read has ended.
    std::function<bool()> HoldCommands;
    // Told why a command was answered 0 unheard (its payload over the limit, another command
    // still running), after the reason went to the error output: the window shows it too.
    std::function<void(const QString& reason)> Refused;

private:
    struct TConnection;
    void Accept();
    void Receive(TConnection* connection);
    // Whether the window takes in bytes only now and then: a command runs or data is read.
    bool Busy() const;
    // Adds the time since the connection was last looked at to its counts, when the window
    // was free all along.
    void Count(TConnection* connection);
    // Drops a connection whose time is up, else sets its timer for the next look.
    void CheckTime(TConnection* connection);
    void Finish(TConnection* connection, bool reply, bool done);
    // Closes a connection without an answer, saying why on the error output.
    void Drop(TConnection* connection, const char* why);
    // Answers 0 to a command that is not run, saying why on the error output and to Refused.
    void Refuse(TConnection* connection, const QString& why);
    void Serve(TConnection* connection, const TRemoteMessage& message);
    // Serves the commands that waited for a modal window, oldest first, once none is shown.
    void ServeHeld();
    // Listens again once there is room and no back-off runs.
    void ResumeAccepting();

    THandler m_handler;
    TFolderSocket m_socket;
    QString m_path;
    int m_fd = -1;
    std::unique_ptr<class QSocketNotifier> m_notifier;
    std::unique_ptr<class QTimer> m_backOff;
    bool m_paused = false;
    // A command is running (it may wait in a box for the user): later ones are refused.
    bool m_serving = false;
    // The running command's dwData, for the refusal of those that come meanwhile.
    quint32 m_servingCommand = 0;
    std::vector<std::unique_ptr<TConnection>> m_connections;
    // Commands that arrived while a modal window was shown, oldest first.
    std::vector<TConnection*> m_held;
    std::unique_ptr<class QTimer> m_heldTimer;
    // Ended connections wait here until control is back in the event loop, so a notifier or
    // timer of theirs that is still calling is not freed under itself; the server frees them
    // when it goes first.
    std::vector<std::unique_ptr<TConnection>> m_ended;
    void FreeEnded();
};

// Whether the process at the other end of a connected local socket runs as `user`.
bool PeerIsUser(int fd, uid_t user);
// The socket path of RemoteCommandSocketPath, the folder of the fallback socket
// (/tmp/kurvex-<uid>) made with mode 0700 first when no folder serves and it is missing; empty
// when no safe place exists.
QString PrepareRemoteSocketPath();
