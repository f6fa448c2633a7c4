#pragma once

#include <QChar>
#include <QString>

class TStringList;

// Names and paths of files, and the references to files that project and settings files keep:
// how a path is split, how two names are compared, how a path is made absolute and how a stored
// reference is resolved against the project's folder. Each rule is decided here alone.
//
// On this system only "/" separates folders: "\" is a character of a name like any other, and
// a name may hold any character but "/" and NUL, line breaks and blanks at its ends included.
// Two names are one only when they are the same characters: letter case counts. Project files
// written on Windows separate folders with "\" instead; only ResolveStoredPath reads a stored
// reference so, and only where the reference says it may be one (see there).

constexpr QChar PathDelim = u'/';

// ---- Split

bool IsPathDelimiter(QChar c);
// Everything up to and including the last "/" ("" when there is none).
QString ExtractFilePath(const QString& fileName);
// As ExtractFilePath without the last "/", unless it is the root "/".
QString ExtractFileDir(const QString& fileName);
// Everything after the last "/".
QString ExtractFileName(const QString& fileName);
// From the last "." of the name (after the last "/") on, dot included ("" when there is none).
QString ExtractFileExt(const QString& fileName);
// The path with the extension of its name replaced (extension given with its dot; "" removes it).
QString ChangeFileExt(const QString& fileName, const QString& extension);
// The name without folder and extension: what a block takes for its file's name.
QString ExtractFileBaseName(const QString& fileName);
QString IncludeTrailingPathDelimiter(const QString& path);
QString ExcludeTrailingPathDelimiter(const QString& path);

// ---- Compare

// Whether two paths, or two file names, name one file: exactly, as the file system compares
// them. Letter case counts ("Run.kvx" and "run.kvx" are two files), and nothing is folded.
bool SamePath(const QString& a, const QString& b);
// The first entry of a list of paths or names that is the path, as SamePath compares; -1 when
// none is. Lists of paths are searched so, whatever comparison the list itself was given (a
// TStringList ignores letter case unless told otherwise).
int IndexOfPath(const TStringList& list, const QString& path);

// ---- Expand

// The absolute form against the current folder, "." and ".." resolved (".." at the root stays
// at the root), a trailing "/" kept. An empty name gives "".
QString ExpandFileName(const QString& fileName);
// destName relative to the folder of baseName (baseName is taken as a file name unless it ends
// with "/"); both are expanded first.
QString ExtractRelativePath(const QString& baseName, const QString& destName);

// ---- Resolve against the project

// The reference a project stores for the file at path, relative to the project's folder
// (baseName as above): read back by ResolveStoredPath against the same folder, it names that
// same file. A reference that holds "\", or that could pass for a path written on Windows,
// starts with "./".
QString StoredPathReference(const QString& baseName, const QString& path);
// The absolute path of the file a stored reference names, relative ones taken from folder
// (when that is an absolute folder that exists, or a relative one; otherwise from the current
// folder). A reference starting with "./" is this system's; a relative one that holds "\" is
// taken as it stands when something bears that name, else as written on Windows, with "\" read
// as "/". Absolute references ("/...", and the Windows forms "C:..." and "\\server\...") come
// back unchanged.
QString ResolveStoredPath(const QString& reference, const QString& folder);
