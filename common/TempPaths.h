#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Path helpers shared by the whole program: the temporary folder, temporary file names,
// copying or moving a file that may be missing, and resolving a path against a folder.

// $TMPDIR (or /tmp when it is unset or empty) with a trailing "/".
QString GetTempDir();

// Where MakeTempFileName takes its two varying parts from; tests put fixed ones in.
struct TTempNameSources {
    std::function<quint32()> TickCount; // milliseconds since the system started, 32 bits
    std::function<int()> Random;        // 0..32767
};
TTempNameSources DefaultTempNameSources();

// GetTempDir + prefix + the tick count as 8 upper-case hex digits + a random byte as 2
// upper-case hex digits + extension (with its dot). The file is created, empty and readable
// by its owner only, so a name that is already taken is never handed out: on a clash the
// next random byte is tried. "" when no file could be created.
QString MakeTempFileName(const QString& prefix, const QString& extension);
QString MakeTempFileName(const QString& prefix, const QString& extension, const TTempNameSources& sources);

// Copies (overwriting destination) or moves (failing when destination exists) an existing
// file; false without touching anything when source is not a file.
bool CopyOrMoveFile(const QString& source, const QString& destination, bool move);

// The long form of a path. This system has no short names, so the path comes back as given.
QString GetLongPathText(const QString& path);

// The absolute form of path. A path that is already absolute ("/...", or the "C:..." and
// "\\server\..." forms of files written on Windows) comes back unchanged; a relative one is
// resolved against base (an existing absolute folder, or a relative folder taken from the
// current folder), or against the current folder when base is empty or is an absolute
// folder that does not exist. "\" counts as a separator.
QString ExpandPathFrom(const QString& path, const QString& base);

// Every "&" doubled, so a menu or button caption shows the character instead of an accelerator
// mark. Message boxes show their text as it stands and take it undoubled.
QString EscapeAmpersands(const QString& text);
