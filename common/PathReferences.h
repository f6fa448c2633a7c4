#pragma once

#include <QString>

class TStringList;

// Paths of this system and the references to files that project and settings files keep.
//
// On this system only "/" separates folders: "\" is a character of a name like any other, and
// a name may hold any character but "/" and NUL, line breaks and blanks at its ends included.
// Project files written on Windows separate folders with "\" instead, so a stored reference
// that holds "\" is read with care: a reference this program wrote says so by starting with
// "./", and an older one is taken as it stands when a file bears that very name, and only
// otherwise with its "\" as separators.

// The absolute form of a path of this system against the current folder, "." and ".."
// resolved (".." at the root stays at the root), a trailing "/" kept; "\" is no separator.
// An empty path gives "".
QString ExpandNativePath(const QString& path);
// Everything up to and including the last "/" ("" when there is none), and what follows it.
QString ExtractNativeFilePath(const QString& path);
QString ExtractNativeFileName(const QString& path);
// The name without its extension (from the last "." of the name on), and the path with the
// extension of its name replaced (extension given with its dot; "" removes it). Only the name
// after the last "/" has an extension.
QString NativeBaseName(const QString& path);
QString ChangeNativeFileExt(const QString& path, const QString& extension);

// Whether two paths, or two file names, name one file: exactly, as the file system compares
// them. Letter case counts ("Run.kvx" and "run.kvx" are two files), and nothing is folded.
bool SamePath(const QString& a, const QString& b);
// The first entry of a list of paths or names that is the path, as SamePath compares; -1 when
// none is. The lists of recent projects and data files, the loaded data files and the dead
// links of the recent lists are searched so, whatever comparison the list itself was given.
int IndexOfPath(const TStringList& list, const QString& path);

// path relative to the folder of baseName (baseName is taken as a file name unless it ends with
// "/"); both are expanded first.
QString RelativeNativePath(const QString& baseName, const QString& path);

// The reference a project stores for the file at path, relative to the project's folder
// (baseName as above): read back by ResolveStoredPath against the same folder, it names that
// same file. A reference that holds "\", or that could pass for a path written on Windows,
// starts with "./".
QString StoredPathReference(const QString& baseName, const QString& path);
// The absolute path of the file a stored reference names, relative ones taken from folder
// (when that is an absolute folder that exists, or a relative one; otherwise from the current
// folder). A reference starting with "./" is this system's; a relative one that holds "\" is
// taken as it stands when something bears that name, else with "\" read as "/". Absolute
// references ("/...", and the Windows forms "C:..." and "\\server\...") come back unchanged.
QString ResolveStoredPath(const QString& reference, const QString& folder);

// Whether the text holds a line break (CR or LF), which no line of a project or settings file
// can keep.
bool HoldsLineBreak(const QString& text);
// The path as a message shows it on one line: CR and LF as "\r" and "\n".
QString ShownPath(const QString& path);
// Why a file of that path cannot be opened, read into a project or saved to (its path holds a
// line break), as a sentence to follow the shown path; empty when it can.
QString LineBreakRefusal(const QString& path);
