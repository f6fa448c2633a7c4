#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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
};
void SetShareUpdateServices(TShareUpdateServices services);

// Brings a newer program, equation library and companion files from the server's folder +
// productFolder (or its "x86/" sub-folder): the program counts as newer when its copy on the
// server is dated at least a minute later (30 packed date units), the library likewise. Writes
// and starts the update script, which waits for this program's end; true when it was started,
// and then the caller ends the program at once. False, with the program untouched, when there
// is no server, the program lies on a network drive, nothing is newer, the user declines, or
// this start follows a failed update.
bool UpdateFromShare(const QString& productFolder, bool restart, bool copyHelpFiles);
