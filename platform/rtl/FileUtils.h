#pragma once

#include "platform/rtl/FolderTrust.h"
#include "platform/rtl/PathNames.h"
#include "platform/rtl/SafePath.h"

#include <QString>
#include <QtGlobal>

#include <functional>

#include <sys/types.h>

class QFile;
struct stat;

// File system queries and operations; failures give false, never an exception. Those that
// change something walk the path first (WalkPath, for a path the user named) and work through
// the descriptor of the folder judged; a name that is renamed or removed is not followed when
// it is a link.
bool FileExists(const QString& fileName, bool followLink = true); // a file, not a folder
bool DirectoryExists(const QString& directory, bool followLink = true);
bool ForceDirectories(const QString& directory);
bool DeleteFile(const QString& fileName);
// Renames; fails when newName exists.
bool RenameFile(const QString& oldName, const QString& newName);
// Puts source in place of target in one step (same file system), replacing target when it
// exists: a reader sees either the old or the new file, never a half-written one. A target of
// another user's is not replaced. A regular file of the user's replaced hands its readers on to
// source before that takes its name, as a save's new file gets them (SaveFileBytes).
bool ReplaceFile(const QString& source, const QString& target);
// Copies a file as SaveFileBytes saves one (the same walk and judgement of the destination, the
// same refusal of another user's file and the same reasons in *error); with overwrite false an
// existing destination makes it fail untouched. A new copy gets the source's mode.
bool CopyFile(const QString& source, const QString& destination, bool overwrite, QString* error = nullptr);
// Moves (renames, or copies and deletes across file systems); fails when destination exists.
bool MoveFile(const QString& source, const QString& destination);

// Why another user could choose what is read from or written to the file at `path`; empty when
// nobody but the user and root can. The path is walked as every write walks it (WalkPath with
// TPathTrust::Own): every folder on the way belongs to root or to the user and may be changed by
// others only when it is sticky and above the file's own folder; the file's own folder (or the
// nearest one that exists, where the rest is still to be made) may be changed by nobody else; no
// link on the way lies in a folder that another user may change. The reason names the path:
// "<folder> belongs to another user.", "<folder> is a folder that other users can change.",
// "<path> is a link in <folder>, a folder that other users can change.".
// With stickyFolderAllowed the file's own folder may be a sticky one that others may add to (as
// /tmp) for a file that the caller creates itself: others cannot rename or remove it there.
QString TrustedPathProblem(const QString& path, bool stickyFolderAllowed = false);
// Makes the missing folders of the file at `path` as the same walk reaches them, each through
// the descriptor of the folder judged before it; false with the reason in *problem when the
// file may not lie there.
bool ForceTrustedDirectories(const QString& path, QString* problem = nullptr);

// The mode a new file of the program's gets: `mode` itself, or with kModeByTrust, by whose the
// file is: a file of the program's own (TPathTrust::Own, OwnInSticky) is the user's alone, 0600;
// a file the user named gets what the user's file-creation mask leaves of 0666 (0644 under the
// usual 022), as files of the user's other programs do.
inline constexpr mode_t kModeByTrust = static_cast<mode_t>(-1);
mode_t NewFileMode(TPathTrust trust, mode_t mode = kModeByTrust);

// Gives a file the program has just made (0600, nobody's but the user's) in `folder` its mode
// `mode` on its descriptor. A file system that refuses the change (FAT keeps no modes, or gives
// every file the one of its mount) leaves the file as it made it: the mode its disk gives every
// file there is the folder's rule, which every program's file there gets, and the file stays so
// while it is the user's and sets no id (false with the reason in *why otherwise). Where that
// mode lets other accounts read or change more than `mode` would, the user is told so, once for
// each folder while the program runs (SetSaveNoticeSink).
bool GiveNewFileMode(int fd, mode_t mode, QString* why = nullptr, const QString& folder = QString());
// Where a save tells the user of what it did that they did not ask for (the group of a replaced
// file changed, see SaveFileBytes): the main window shows it on its status bar. Without a sink,
// or with an empty one, it goes to the error output.
void SetSaveNoticeSink(std::function<void(const QString&)> sink);

// Every save of the program ends here. The bytes replace the whole content of the file, or
// nothing changes: they go to a fresh file beside it, written without buffering, each write
// checked, flushed to the disk and closed, and only then renamed over the old file. A full
// disk, a write error or a missing permission leaves the old file whole, removes the partial
// one and gives false with the reason in *error. The path is walked part by part (WalkPath):
// a link anywhere on it, the last part too, is followed only where `trust` allows it (for a
// path the user named: only in a folder that no other user may change, or the user's or root's
// own link in a sticky folder of root's or the user's), and the file is written, renamed and
// cleaned up through the descriptor of the folder the walk judged. Only a file of the user's
// own is replaced, and the new one gets its readers before it takes the name: its mode, its
// group and its access list whole (named users and groups, mask, the group's entry), or no
// list where it had none, whatever default list the folder hands to what is made in it; the
// list is set or removed before the mode grants anyone anything, so that no entry of the
// folder's default list is ever live on the new file. Where the user may not give the new file
// the old one's group (a group the user is not in), the group the new file has instead gets what
// its members had of the old file, who read it as all others did (the old group's bits and the
// others' bits, whichever is less); where the old group's members would then gain (they read
// less than all others), the list names the old group with what they had. Who may do what is
// judged as the kernel judges it: a list whose mask grants nothing is not looked at, and the mode
// alone decides. The save tells of the new group (SetSaveNoticeSink). A file system
// without access lists keeps mode and group alone. Where the file system refuses a change of
// mode, owner or list (FAT keeps none; its kernel driver allows only its mount's mode), the new
// file as the file system made it is judged instead: a file in place of another goes on when it
// gives nobody more than the old file gave, and is refused with the reason otherwise; a new file
// keeps the mode the disk gives every file there (GiveNewFileMode). A file of another user at the
// name is refused ("<path> belongs to another user."), whatever its mode and the folder would
// allow. A new file gets `newMode` (NewFileMode), given on its descriptor before a byte is written
// (GiveNewFileMode), so that no default access list of the folder opens it further. A folder that
// does not let the user make a file in it is refused, named, before anything is written, the file
// at the name (writable or not) left as it was: the save makes its new file beside it.
// A path holding something else than a regular file (a folder, a named pipe, a device) is
// refused. Temporary files that killed saves of the same file left behind are removed.
bool SaveFileBytes(const QString& fileName, const QByteArray& bytes, QString* error = nullptr,
                   TPathTrust trust = TPathTrust::Named, mode_t newMode = kModeByTrust);
// Why SaveFileBytes would refuse to write the file, judged by the same walk and checks before
// a byte is written (the reason as SaveFileBytes gives it); empty when it would write. *exists
// tells whether a file is there that the save would replace (where a link is followed, the file
// it names). A caller that asks the user before replacing a file asks after this, so that a
// path that will be refused is never offered for replacing.
QString SaveFileRefusal(const QString& fileName, bool* exists = nullptr,
                        TPathTrust trust = TPathTrust::Named);
// Tests only: the user whom the link rule above checks links against (-1: the process's own),
// so that a test without the superuser's rights can see another user's link refused.
void SetLinkFollowerUidForTests(long uid);

// Opens an existing regular file for reading and gives its descriptor, or -1 with the
// reason in *error. Anything else at the path is refused without waiting on it: opening a
// named pipe would wait for a writer, and a device may never end. Every path that comes from
// outside (a data file, a book, an image, an ini document) is opened through here.
int OpenRegularFile(const QString& fileName, QString* error = nullptr);
// Why there is no file to open at the path, as the end of a sentence that starts with the
// path: " is not exist.", " is a folder, not a file.", " is a device, not a file.", " is a named
// pipe, not a file.", " is a socket, not a file."; empty when a regular file is there. A path
// the system cannot follow for another reason than a missing name (a loop of links, a folder
// without permission) gives " cannot be opened: " and the system's reason.
QString NotAFileReason(const QString& path);
// Why the regular file at the path cannot be read, as the end of a sentence that starts with
// the path (" cannot be opened: ..." or " cannot be read: ..." with the system's reason); empty
// when its first bytes read. A file that opens but fails on reading (a broken disk, a file of
// the system that refuses reads) is told apart here, before anything is made of it, and so is
// a file that gives bytes though its size is 0 (" cannot be read as data: ..."): the system
// makes it as it is read, and a read that goes over a file more than once would see
// different bytes each time.
QString ReadFailureReason(const QString& path);
// The same into a QFile, read-only; the QFile owns the descriptor afterwards.
bool OpenRegularFile(QFile& file, const QString& fileName, QString* error = nullptr, bool unbuffered = false);

// The file's modification time as the packed 32-bit local date-time: date in the high 16 bits
// (year - 1980 << 9 | month << 5 | day), time in the low 16 (hour << 11 | minute << 5 |
// seconds / 2); from 2044 on the value is negative. -1 (never a valid date) when the file does
// not exist or its date lies outside 1980..2107.
qint32 FileAge(const QString& fileName);
// The modification time as days since 30 December 1899 in local time, to the second;
// false (dateTime untouched) when the file does not exist.
bool FileAge(const QString& fileName, double& dateTime);
// Conversions between a packed date-time and days since 30 December 1899 (time of day as the
// fraction). FileDateToDateTime gives 0 for a packed value whose fields are out of range;
// DateTimeToFileDate gives 0 outside 1980..2107. PackFileDate gives -1 outside those years.
double FileDateToDateTime(qint32 fileDate);
qint32 DateTimeToFileDate(double dateTime);
qint32 PackFileDate(int year, int month, int day, int hour, int minute, int second);

// True when the file name matches one of the ";"-separated masks, without regard to case.
// A mask knows "*" (any run), "?" (any one character) and "[a-z]"/"[!a-z]" sets; blanks
// around the masks are ignored and empty masks match nothing.
bool MatchesMask(const QString& fileName, const QString& masks);

// Environment variables ("" when unset); setting "" removes the variable.
QString GetEnvironmentVariable(const QString& name);
bool SetEnvironmentVariable(const QString& name, const QString& value);
