#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The update script: a POSIX shell script that brings the program's files from the file server
// once the program has ended. It copies every newer file beside its old one first, checks each
// copy against its source (size and SHA-256 of both) and against the SHA-256 the program found
// when it looked at the source, and puts the copies in place only when all of them arrived
// whole and are those looked at, so a failed update leaves the old program as it was. A failure's reason
// is left in the plan's report file for the program's next start. Then it starts the program
// again when asked and removes itself.

// File names beside the program that the update brings or removes.
inline constexpr char UpdateLibraryName[] = "libZantor.so";
inline constexpr char UpdateHelperName[] = "Hovrin";
// Appended to the program's base name: the file of an older helper program, removed.
inline constexpr char UpdateOldHelperSuffix[] = "Selvane";
// Appended to a target's name for its copy until it is put in place.
inline constexpr char UpdateCopySuffix[] = ".kvupdate";
// Set for the program the script restarts after a failed update, so that this start does not
// try the same update again at once.
inline constexpr char UpdateFailedVariable[] = "KURVEX_UPDATE_FAILED";

// What the update is asked to do.
struct TUpdateRequest
{
    QString Source;           // the server's program file
    QString Program;          // the local program file
    bool BringProgram = true; // false when the server's program has no date: it is not copied
    bool Restart = false;
    bool CopyHelpFiles = false;
    bool LibraryNewer = false; // the server's equation library is the newer one
    bool Japanese = false;     // the Japanese resource file is brought too
    QStringList Parameters;    // the program's own command-line parameters
};

// One file of the update: copied from Source over Target, or, with an empty Source, Target
// removed. Sha256 is the source's content as the program checked it (hexadecimal); a copy
// whose bytes have another sum is not installed, and without a sum nothing is.
struct TUpdateStep
{
    QString Source;
    QString Target;
    QString Sha256 = {};
    bool operator==(const TUpdateStep&) const = default;
};

struct TUpdatePlan
{
    qint64 ProgramPid = 0;    // the process the script waits for
    int WaitSeconds = 60;     // how long at most; a program that does not end gets no new files
    QList<TUpdateStep> Steps; // in their order
    QStringList Restart;      // the program and its parameters; empty: no restart
    QString ScriptPath;       // the script's own file, removed at its end
    QString ReportPath;       // where a failure's reason is left for the next start; empty: none
    QString UpdateId;         // the update's name, written into the report
};

// The steps for a request, decided by the files' dates now: companion files (the Japanese
// resource file, with CopyHelpFiles the help and text files) and the helper program only when
// the server's copy is newer or the local one is missing, the library when LibraryNewer, the
// old helper's file only when it is there.
TUpdatePlan PlanUpdate(const TUpdateRequest& request, qint64 programPid);

// SHA-256 of a regular file in hexadecimal; empty when it cannot be read or is no regular
// file. Opened without blocking, so that a pipe put in a file's place cannot hold the caller.
QString FileSha256(const QString& path);

// A text as one shell word in single quotes (a quote inside written '\'').
QString ShellQuote(const QString& text);

// The script's whole text.
QString UpdateScriptText(const TUpdatePlan& plan);

// Why the temporary folder may not hold the update script; empty when it may. The script runs
// as the user from its path, so nobody else may be able to put another file in its place: the
// folder and every folder above it belong to root or to the user, and others may change them
// only when they are sticky (as /tmp); no link on the way lies in a folder others may change.
QString UpdateScriptFolderProblem();

// Creates the script in the temporary folder ("$$update" + ten hexadecimal digits + ".sh",
// created exclusively, readable and runnable by the owner only) with the plan's steps and
// returns its path; empty when it could not be written (nothing is left behind then).
QString WriteUpdateScript(TUpdatePlan& plan);
