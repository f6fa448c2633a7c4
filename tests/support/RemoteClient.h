#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace kvtest {

// Under the sanitizers a process's memory is their shadow and red zones as much as its own, and
// its work several times slower: its peak says nothing of a bound.
#ifdef KURVEX_SANITIZE
inline constexpr bool MemoryMeasured = false;
#else
inline constexpr bool MemoryMeasured = true;
#endif

// A text as the wide-character commands carry it: UTF-16 code units in the machine's order.
inline QByteArray Utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Sends one remote command to the main window listening on `socket`, as any other process
// does: dwData and cbData as little-endian 32-bit numbers, then the payload. Answers the
// window's reply (1 done, 0 not), or -1 when nothing answered within `timeoutMs`.
int SendRemoteCommand(const QString& socket, quint32 dwData, const QByteArray& payload, int timeoutMs = CeilingMs);

// Sends one command as the other user (the program serves only its own user): 0 or 1 as the
// program answers, 2 when nothing listens yet, 3 when no answer came. Plain system calls alone,
// on what was prepared before.
int SendAsAnotherUser(const QString& socketPath, quint32 command, const QByteArray& payload);

// The Kurvex program started in a process of its own, with a home, settings folder and
// runtime folder (so its socket) private to it: runs never meet each other or the user's
// own program. The settings ask no start-up questions (no update check, no association
// offer). Ended with SIGKILL when the object goes and it still runs.
class TRunningKurvex
{
public:
    TRunningKurvex() = default;
    ~TRunningKurvex();
    TRunningKurvex(const TRunningKurvex&) = delete;
    TRunningKurvex& operator=(const TRunningKurvex&) = delete;

    // Starts the program on `args` under the Qt platform `platform` ("offscreen", "minimal",
    // "xcb"). With `sameUserAs`, it shares that program's folders, as a second start of the
    // program by the same user does.
    // `extraEnv` holds further NAME=value entries; each takes the place of one this process has
    // of that name, or of the run's own HOME, XDG_CONFIG_HOME or XDG_RUNTIME_DIR.
    bool Start(const QStringList& args, const char* platform, const TRunningKurvex* sameUserAs = nullptr,
               const QStringList& extraEnv = {});
    // Waits until the program's socket takes connections.
    bool WaitForSocket(int timeoutMs = CeilingMs);
    // Waits until the program's error output holds `text`.
    bool WaitForStderr(const QString& text, int timeoutMs = CeilingMs);
    // Waits until the program ends; its wait status.
    bool WaitForEnd(int timeoutMs, int& status);
    bool Running();
    // Sends a signal to the program; false when it no longer runs.
    bool Signal(int signal);

    // The most memory the program has held at once (VmHWM), in bytes; -1 when it is not known.
    qint64 PeakMemory() const;

    // The program file Start starts; empty: the one this build made.
    QString ProgramFile;
    // A command the program is started through, with its arguments (a full path first), which
    // ends by running the program in its own place: `setpriv` giving it another group, say.
    QStringList Launcher;
    // The mode Start gives the runtime folder it makes: the user's alone, as the session
    // manager makes it, unless a test opens it to others.
    mode_t RuntimeMode = 0700;

    const QString& Socket() const { return m_socket; }
    // The program's process; 0 before it started.
    pid_t Pid() const { return m_pid; }
    const QString& SettingsFile() const { return m_settings; }
    QString Stderr() const;
    // Why the last step failed, with the program's error output.
    QString Failure() const;

private:
    TempDir m_dir;
    QString m_home;
    QString m_socket;
    QString m_settings;
    QString m_stderr;
    QString m_failure;
    pid_t m_pid = 0;
};

} // namespace kvtest
