#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

class TMessageSink;

// The update from the organisation's file server. The server's folder of the newest program
// copies is a mounted share named in the settings file; inside the organisation the program
// brings itself up to date from there at start, by the update script, and then ends.

// The folder of the newest program copies (a mounted share; empty: none). From the settings
// file's section "option", key "OrganisationUpdateFolder".
void SetUpdateServerFolder(const QString& folder);
QString UpdateServerFolder();

// The server's folder with a trailing "/" when it answers as an existing folder within 500 ms;
// empty text when it is unset, not absolute or does not answer.
QString GetLatestProgramFolder();

// True when the file lies on no network file system.
bool IsOnLocalDrive(const QString& path);

// True when `path` is the folder `folder` or lies inside it, compared by whole path
// components: "/opt/kurvex-old" is not inside "/opt/kurvex".
bool IsPathInFolder(const QString& path, const QString& folder);

// What the update reaches outside the program; tests replace them. An empty member is the
// system's own.
struct TShareUpdateServices
{
    // Whether starting the update needs the user's consent and elevated rights for a program
    // under the program folders (default: the system's answer, which is no here).
    std::function<bool()> ElevationNeeded;
    // The folders whose programs need elevation (default: the install prefix).
    std::function<QStringList()> ProgramFolders;
    // Starts the update script's command line without a window, with elevated rights when
    // asked; true when it was started.
    std::function<bool(const QStringList& argv, bool elevated)> Start;
    // The program's own command-line parameters, passed again to the restarted program
    // (default: those the program got).
    std::function<QStringList()> Parameters;
    // Why no file can be written into a folder; empty when it can (default:
    // FolderWriteProblem).
    std::function<QString(const QString& folder)> WriteProblem;
};
void SetShareUpdateServices(TShareUpdateServices services);

// Where a failed update leaves its reason for the program's next start (empty: nowhere but
// the terminal and the desktop's notifications).
void SetShareUpdateReportPath(const QString& path);
QString ShareUpdateReportPath();

// The update that failed last, named by the server copies it was to bring (their names and
// dates); the same update is not tried again. From and to the settings file's section
// "option", key "FailedShareUpdate".
void SetFailedShareUpdate(const QString& update);
QString FailedShareUpdate();

// When a failed update left its report: tells the user why through `messages`, once (the
// report goes), and remembers that update as failed. True when there was something to tell.
bool TellFailedShareUpdate(TMessageSink* messages);

// Why a file cannot be made in the folder (a probe file is created exclusively and removed
// again); empty when it can.
QString FolderWriteProblem(const QString& folder);

// The helper installed with the program, in its folder, that puts the server's copies in
// place with the administrator's rights. It takes its whole work as arguments, reads the
// copies with the rights of the user who asked and writes nothing outside its own folder.
inline constexpr char UpdateHelperProgramName[] = "KurvexUpdate";

// Why the helper may not be run with the administrator's rights: it must be a regular file
// owned as the program is, and neither it nor its folder may be writable by others than
// their owner. Empty when it may.
QString InstalledHelperProblem(const QString& helper, const QString& program);

// Why a copy on the update share may not be brought; empty when it may. It must be a regular
// file inside the share `share`, and it and every folder from its own up to and including the
// share, both as named and as the links lead, must belong to root or to `programOwner` and be
// writable by nobody else: whoever else may write one of them can put a program of his own
// there, and a sticky folder still lets others add their own files to it. Every folder above
// the share, as named and as the links lead, must belong to root or to `programOwner` and be
// writable by nobody else unless it is sticky: whoever may rename entries there can put
// another folder in the share's place once it has been looked at. The reason names the path
// and its owner. When the copy may be brought, `resolved` gets its path without links, the one to
// read it through.
QString ShareCopyProblem(const QString& copy, const QString& share, uid_t programOwner,
                         QString* resolved = nullptr);

// Brings a newer program, equation library and companion files from the server's folder +
// productFolder (or its "x86/" sub-folder): the program counts as newer when its copy on the
// server is dated at least a minute later (30 packed date units), the library likewise. Writes
// and starts the update script, which waits for this program's end; true when it was started,
// and then the caller ends the program at once. False, with the program untouched, when there
// is no server, the program lies on a network drive, nothing is newer, the user declines, this
// start follows a failed update, or this update failed before. An update that cannot work
// (the program's folder cannot be written, the helper is missing) is not started: the user is
// told why, once, and it counts as failed. A server copy that another user could have put or
// changed (ShareCopyProblem, with the program's owner) is neither installed nor run, with or
// without elevated rights; the user is told which path and owner it was. With elevated rights
// the installed helper does the work, never a script from the temporary folder.
// Every message (the question, a failure, a script that cannot start) goes to `messages`; a
// question nobody answers declines.
bool UpdateFromShare(const QString& productFolder, bool restart, bool copyHelpFiles, TMessageSink* messages);

// Clears what an update script that was killed left behind: the copies it made beside the
// program (the program, its companion files, the helper and the library, each with ".kvupdate"
// appended) and update scripts ("$$update" + ten hexadecimal digits + ".sh") in the temporary
// folder that are a minute old. The temporary folder is the one every other use of it gets
// (SafeTempDir), held by the descriptor of the walk that judged it: a TMPDIR that is unfit (through
// another user's link, say) is never looked into. Only regular files of this user under exactly
// those names go, never through a link, and nothing at all while a process of this user runs an
// update script of the temporary folder, or when there is no temporary folder to tell: its
// copies are its work in progress then.
void RemoveUpdateLeftovers();
