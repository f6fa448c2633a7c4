#pragma once

#include <QString>

class QDateTime;

// File names that other systems accept, file creation times, and small file operations.

// The characters \ / : * ? " < > | replaced by their full-width forms (￥ ／ ： ＊ ？ ” ＜ ＞ ｜)
// or, without replace, removed. Nothing else changes.
QString MakeValidFileName(const QString& text, bool replace);

// A moment as 100-nanosecond intervals since 1 January 1601 (UTC), split in two halves.
struct TFileTime
{
    quint32 LowDateTime = 0;
    quint32 HighDateTime = 0;
    friend bool operator==(const TFileTime&, const TFileTime&) = default;
};
TFileTime DateTimeToFileTime(const QDateTime& moment);
// The file's creation (birth) time; false when the file or its file system does not tell it.
bool GetFileCreationTime(const QString& path, TFileTime& time);

// Files here have no settable creation time. SetFileCreationTime is true only when the file can
// be opened for writing and already has that creation time; every other case is false, as the
// time could not be set. CopyFileCreationTime is SetFileCreationTime with the source's time
// (false when the source cannot be read or tells no creation time).
bool SetFileCreationTime(const TFileTime& time, const QString& path);
bool CopyFileCreationTime(const QString& source, const QString& destination);

// Copies source over destination when IsFileNewer(source, destination); true when it copied.
bool CopyIfNewer(const QString& source, const QString& destination);

// Moves a file or folder into the user's trash ($XDG_DATA_HOME/Trash, with its .trashinfo
// entry), so it can be restored. The file name part may hold the wildcards * and ? (and [...]
// sets); every match is moved. True when there was something to move and all of it moved; a
// path on another file system than the trash is not moved (nothing is copied and deleted).
bool DeleteToRecycleBin(const QString& path);
// The trash folder DeleteToRecycleBin uses.
QString TrashFolder();

// Lets the user choose a folder, starting at `folder` (emptied first when it names no existing
// folder). True and the chosen folder in `folder` on OK, false on cancel.
bool SelectFolder(QString& folder, const QString& caption);

// The size of the first directory entry that matches the path (wildcards as for
// DeleteToRecycleBin, entries in the order the file system lists them); 0 when nothing matches
// or the match is a folder.
qint64 GetFileSizeByName(const QString& path);
