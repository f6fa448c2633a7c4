#pragma once

#include "data/Equation.h"
#include "platform/rtl/IniFile.h"
#include "platform/sys/LibraryLoader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TMessageSink;

// The start-up steps that run before any window exists. Their services (the library loader
// and the message dialog) are replaceable, so a test runs the sequence in its own process.

// The name of the equation library in the program's folder.
inline constexpr char EquationLibraryName[] = "libZantor.so";

struct TStartUp
{
    // The program's own folder (absolute); the equation library is loaded from there only.
    QString ProgramDir;
    // Null: the system loader.
    TLibraryLoader* Loader = nullptr;
    // Shows an error with one OK button; empty: the program's message dialog.
    std::function<void(const QString& text)> ShowError;
    // Whether the system is recent enough; empty: the system facts' answer.
    std::function<bool()> SystemSupported;
    // The settings file; empty: where the settings location puts it.
    QString SettingsPath;
    // The update check at start, before any window, telling the user through a sink that shows
    // boxes without a window and keeps status-bar messages for the window's status bar
    // (StartNotices); true when it started an update or sent the user to the home page, after
    // which the program ends. Empty: no check.
    std::function<bool(TMessageSink* messages)> UpdateCheck;
    // What of the update check is left for once the work asked for on the command line is
    // served (it may wait on the network or ask the user), run by the caller through the main
    // window's sink; true when the program is to end. Empty: nothing left.
    std::function<bool(TMessageSink* messages)> LateUpdateCheck;

    // Set by the sequence: the settings document, handed to the main window, which writes it
    // when it is destroyed.
    std::unique_ptr<TMemIniFile> Settings;
    // Set by the sequence: why the settings are neither read nor written (a shared folder, a
    // link there, no home folder); empty when they are. The main window says it on its
    // status bar.
    QString SettingsProblem;
    // Set by the sequence: what its steps said for the status bar, which has no window yet; the
    // main window says it once it is up.
    QStringList StartNotices;

    // Set by the sequence: the loaded equation library, kept for the whole run, and its
    // function, which the program hands to its project (the project's tables and reads compute
    // through it); null again once the library is released.
    void* EquationLibrary = nullptr;
    TEvaluateEquation Evaluate = nullptr;
};

// Returned by RunStartUp when the program goes on to create its windows.
inline constexpr int ContinueStart = -1;

// Runs the steps before the windows in their order. Answers ContinueStart, or the exit code
// the program ends with (after the step has shown its message).
int RunStartUp(TStartUp& start);

// The toolkit keeps state of its own (the file dialogs' history and last folder) in
// "QtProject.conf" of the user's configuration folder, which it writes by name, through any link
// there. Where that file's path is one the program's own settings could not be kept on (another
// user could choose the file: a folder open to others, a link they planted, a default access
// list handing new files to them), the toolkit is given a settings folder that cannot exist, so
// it reads and saves nothing of its own for this run. The reason, or empty when the toolkit
// keeps its usual folder. Called once the application object is made, before any window.
QString KeepToolkitSettingsFromOthers();

// The toolkit keeps things of its own in the user's runtime folder ($XDG_RUNTIME_DIR), which it
// makes by name when missing; where that variable is unset or names no folder of the user's with
// mode 0700, it makes "runtime-<user>" in the temporary folder ($TMPDIR) instead, whoever's that
// folder is. Before the toolkit starts, it is handed a folder the program judged: the user's
// runtime folder where that is a private folder of the user's (TPrivateFolder) with mode 0700,
// else `ownFolder` (the program's own folder under /tmp, where its socket falls back to), made
// with mode 0700 and judged the same way, under the same variable. Where neither serves, the
// program makes the toolkit's own fallback, "runtime-<user>" in the temporary folder, judged
// the same way, when the temporary folder is one the program would make its own files in, and
// hands that. Where none serves, the toolkit has none: the variable and TMPDIR name a file,
// which the toolkit refuses without making anything. What the session named is kept first
// (KeptSessionRuntimeDir), so the program's own choices still go by it. What the toolkit got
// and why, said on the error output; empty when the user's runtime folder serves, or none was
// named and the program's own folder serves. Called before the application object is made.
QString KeepToolkitRuntimeFromOthers(const QString& ownFolder);

// The program's own update check at start, for TStartUp::UpdateCheck: inside the
// organisation the file server updates the program, everywhere else the version file on the
// home page is asked and only a newer version is told (for ten seconds). A failed update that
// left a report is told first; the update that failed last is kept in the settings. True when
// the program is to end (an update started, or a browser shows the home page). `settings` is
// the sequence's document during the start, the program's after the sequence handed it on.
// Every message goes to `messages`. With `webCheckLeft`, the web check is not made here: it
// is set when that check is due, for ProgramWebUpdateCheck once the command line is served.
bool ProgramUpdateCheck(TMemIniFile& settings, TMessageSink* messages, bool* webCheckLeft = nullptr);
// The web part of the check at start, left for later by ProgramUpdateCheck; true when a
// browser shows the home page and the program is to end.
bool ProgramWebUpdateCheck(TMessageSink* messages);
// Whether the settings ask for the update check at start.
bool UpdateCheckWanted(const TMemIniFile& settings);

// Where a failed update leaves its reason for the next start: beside the settings file.
QString UpdateReportPath(const QString& settingsPath);

// Loads the equation library from the program's folder and binds start.Evaluate. Answers
// ContinueStart, or 2 after the message when the library or its function is missing.
int BindEquationLibrary(TStartUp& start);

// After the message loop: unbinds start.Evaluate and frees the equation library.
void ReleaseEquationLibrary(TStartUp& start);
