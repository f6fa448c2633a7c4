#pragma once
// What another program on the desktop reads of a running Kurvex: a display and a session bus of
// the test's own, with the desktop's accessibility switched on, as a screen reader has it; the
// window's parts are then read over the accessibility bus from this process, never from inside
// the program.

#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <sys/types.h>

namespace kvtest {

class TDesktopSession
{
public:
    TDesktopSession();
    ~TDesktopSession();
    TDesktopSession(const TDesktopSession&) = delete;
    TDesktopSession& operator=(const TDesktopSession&) = delete;

    // Starts a display and a session bus and switches accessibility on. False with Failure()
    // saying why; Missing() then names a program the machine lacks, if that was the cause.
    bool Start();
    const QString& Failure() const { return m_failure; }
    const QString& Missing() const { return m_missing; }

    // The environment a program of this desktop is started with (DISPLAY and the session bus).
    QStringList Environment() const;

    // The texts of the status bar's panels of the program running as `pid`, in their order;
    // empty while the program has not shown itself on the accessibility bus.
    QStringList StatusBarTexts(pid_t pid);

    // Acting on the program's windows as an assistive tool does, for a user who works the
    // program by it. `window` is the caption of one of its windows (the main window, a dialog,
    // a message box), or empty for any; a part is found by its role ("push button",
    // "menu item") and its name (a caption without its mnemonic marker).
    //
    // The names of the program's windows on the screen now.
    QStringList WindowNames(pid_t pid);
    // The names of the program's message boxes on the screen now (its questions and messages;
    // not its main window, tool windows or dialogs), whenever they came up.
    QStringList BoxNames(pid_t pid);
    // Until `done` holds, answers each message box the program shows as its user does, with the
    // first of `buttons` the box has; whether `done` came to hold. The texts of the boxes
    // answered are added to `said`.
    bool AnswerBoxesUntil(pid_t pid, const QStringList& buttons, const std::function<bool()>& done,
                          QStringList* said = nullptr);
    // The texts of a window's labels (the message of a box).
    QStringList WindowTexts(pid_t pid, const QString& window);
    // Presses the part (clicks a button, chooses a menu item); false while there is none. The
    // press is sent without waiting for its answer: one that opens a modal window is answered
    // only once that window has closed.
    bool Press(pid_t pid, const QString& window, const QString& role, const QString& name);
    // Puts `text` in place of the text of the text field named `name`; false while there is none.
    bool SetText(pid_t pid, const QString& window, const QString& name, const QString& text);

private:
    bool StartDisplay();
    bool StartBus();
    bool ConnectAccessibility();

    TempDir m_dir;
    QProcess m_display;
    QProcess m_bus;
    QString m_displayName;
    QString m_busAddress;
    QString m_failure;
    QString m_missing;
    QString m_sessionName;
    QString m_accessName;
    std::unique_ptr<QDBusConnection> m_session;
    std::unique_ptr<QDBusConnection> m_access;
};

// Starts `desktop` for a test: skips the test where the machine lacks a program the desktop
// needs, fails it where the start fails otherwise. Whether it started; the test returns if not.
bool StartOrSkip(TDesktopSession& desktop);

// Ends a process and every process it started in its group (one it started with a group of its
// own): SIGTERM, then SIGKILL where it outlives the ceiling.
void EndGroup(QProcess& process);

} // namespace kvtest
