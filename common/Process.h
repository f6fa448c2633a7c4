#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TMessageSink;

// Starting other programs: the browser, the update batch, the program for a file type.

// The exit code a process reports while it still runs.
constexpr int kStillActive = 259;

struct TExecResult
{
    bool Started = false;   // the process was created
    bool Ended = false;     // it had ended when the exit code was read
    int ExitCode = 0;       // its exit code once ended; kStillActive while it runs
};

// Starts a command line (split into arguments, no shell). With `wait`, waits for its end while
// the program's windows go on handling their events. A command that cannot be started is
// told to `messages` (a box over the active window, closing after 10 seconds; null: told to
// nobody). The show state is accepted for the callers' sake; windows of other programs decide
// their own state here.
TExecResult ExecProcess(const QString& commandLine, int showState, bool wait, const QString& workFolder,
                        TMessageSink* messages);
// The same for arguments already split.
TExecResult ExecProcessArgs(const QStringList& argv, int showState, bool wait, const QString& workFolder,
                            TMessageSink* messages);

// Runs a command line: on the calling thread through ExecProcess when `wait` is set or
// `onThread` is not, else on a worker that reports nothing and never starts the same command
// line twice in a row. 1 when the process was started (or handed to the worker), 0 when not.
int RunCommand(const QString& commandLine, bool wait, int showState, bool onThread, const QString& workFolder,
               TMessageSink* messages);

// Tests: how many command workers are still running.
int ActiveCommandThreads();

// The command line that opens files of an extension ("txt" or ".txt") with the desktop's
// default program, "%1" standing for the file; with `stripPlaceholders`, the bare program.
// Empty when no program is known.
QString GetAssociatedCommand(const QString& extension, bool stripPlaceholders);

// The arguments of a desktop entry's Exec line, its own arguments kept, with `target` as one
// argument (or part of one) in place of its first %u, %U, %f or %F; appended when the line has
// none of them. The other field codes go, "%%" is "%", quoted text is taken literally. Empty
// for an empty line.
QStringList DesktopExecArguments(const QString& exec, const QString& target);

// Shows a web address in the user's browser; "http://" is put in front of an address without a
// scheme. The browser's desktop entry runs with its own arguments and the address as one
// argument of its own, whatever characters it holds; when there is no entry, or it cannot
// start or ends at once with an error, xdg-open is asked instead. True when one of them is
// going; false otherwise, a browser that could not be started being told to `messages`.
bool OpenUrl(const QString& address, TMessageSink* messages);
// The same, watching each start for up to watchMs: an opener that ends within that time counts
// by its exit status, one that still runs then counts as going. For a caller that acts on the
// answer (ending the program, say), where an opener that fails after a few seconds must not
// count as a browser.
bool OpenUrl(const QString& address, int watchMs, TMessageSink* messages);

// The desktop's command line (its Exec line) of the default program for a MIME type, "" when
// none. Tests replace it; an empty function restores the desktop's own answer.
using TDesktopCommandLookup = std::function<QString(const QString& mimeType)>;
void SetDesktopCommandLookup(TDesktopCommandLookup lookup);
QString DesktopCommandFor(const QString& mimeType);

// The clock a start is watched by (OpenUrl): milliseconds from any fixed point. Tests replace it
// to decide when a watch runs out; an empty function restores the steady clock.
using TLaunchWatchClock = std::function<qint64()>;
void SetLaunchWatchClock(TLaunchWatchClock clock);
