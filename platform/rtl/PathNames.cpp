#include "platform/rtl/PathNames.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StringList.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace {

qsizetype LastDelimiter(const QString& path)
{
    return path.lastIndexOf(PathDelim);
}

// Position of the extension's dot in the name after the last "/", or -1.
qsizetype ExtensionDot(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > LastDelimiter(fileName) ? dot : -1;
}

// This system's mark on a stored reference: what follows is a path of this system, "\" and
// all.
const QString SystemMark = QStringLiteral("./");

// The forms a stored reference keeps as they are: this system's absolute paths and the drive
// and server paths of files written on Windows.
bool IsAbsoluteReference(const QString& path)
{
    return path.startsWith(u'/') || path.startsWith(u"\\\\") || path.indexOf(u':') == 1;
}

bool SomethingAt(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A reference written on Windows, its "\" read as the folder separators they were there.
QString WindowsReferenceRead(const QString& reference)
{
    QString read = reference;
    read.replace(u'\\', u'/');
    return read;
}

// The folder a stored reference is taken relative to, ending in "/": the given folder when it
// is a relative one or an absolute one that can be entered; "" (the current folder) when there
// is none, when it cannot be entered, and for a folder of Windows.
QString ReferenceBase(const QString& folder)
{
    if (folder.isEmpty() || (IsAbsoluteReference(folder) && !(folder.startsWith(u'/') && DirectoryExists(folder))))
        return QString();
    return IncludeTrailingPathDelimiter(folder);
}

} // namespace

bool IsPathDelimiter(QChar c)
{
    return c == PathDelim;
}

QString ExtractFilePath(const QString& fileName)
{
    return fileName.left(LastDelimiter(fileName) + 1);
}

QString ExtractFileDir(const QString& fileName)
{
    const qsizetype i = LastDelimiter(fileName);
    if (i > 0 && !IsPathDelimiter(fileName[i - 1]))
        return fileName.left(i);
    return fileName.left(i + 1);
}

QString ExtractFileName(const QString& fileName)
{
    return fileName.mid(LastDelimiter(fileName) + 1);
}

QString ExtractFileExt(const QString& fileName)
{
    const qsizetype dot = ExtensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString ChangeFileExt(const QString& fileName, const QString& extension)
{
    const qsizetype dot = ExtensionDot(fileName);
    return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

QString ExtractFileBaseName(const QString& fileName)
{
    return ChangeFileExt(ExtractFileName(fileName), QString());
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    if (!path.isEmpty() && IsPathDelimiter(path.back()))
        return path;
    return path + PathDelim;
}

QString ExcludeTrailingPathDelimiter(const QString& path)
{
    if (path.size() > 1 && IsPathDelimiter(path.back()))
        return path.left(path.size() - 1);
    return path;
}

bool SamePath(const QString& a, const QString& b)
{
    return a == b;
}

int IndexOfPath(const TStringList& list, const QString& path)
{
    for (int i = 0; i < list.Count(); ++i)
        if (SamePath(list[i], path))
            return i;
    return -1;
}

QString ExpandFileName(const QString& fileName)
{
    if (fileName.isEmpty())
        return {};
    QString path = fileName;
    if (!path.startsWith(PathDelim))
        path = IncludeTrailingPathDelimiter(QDir::currentPath()) + path;
    const bool trailing = path.endsWith(PathDelim);
    QStringList parts;
    for (const QString& part : path.split(PathDelim, Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    QString result = PathDelim + parts.join(PathDelim);
    if (trailing && !parts.isEmpty())
        result += PathDelim;
    return result;
}

QString ExtractRelativePath(const QString& baseName, const QString& destName)
{
    const QStringList base = ExtractFilePath(ExpandFileName(baseName)).split(PathDelim, Qt::SkipEmptyParts);
    const QString dest = ExpandFileName(destName);
    const QStringList destDirs = ExtractFilePath(dest).split(PathDelim, Qt::SkipEmptyParts);
    qsizetype common = 0;
    while (common < base.size() && common < destDirs.size() && SamePath(base[common], destDirs[common]))
        ++common;
    QString result;
    for (qsizetype i = common; i < base.size(); ++i)
        result += QStringLiteral("../");
    for (qsizetype i = common; i < destDirs.size(); ++i)
        result += destDirs[i] + PathDelim;
    return result + ExtractFileName(dest);
}

QString StoredPathReference(const QString& baseName, const QString& path)
{
    const QString relative = ExtractRelativePath(baseName, path);
    // Read back without the mark, a "\" would separate folders and a second character ":"
    // would make a Windows drive path of it.
    if (relative.contains(u'\\') || IsAbsoluteReference(relative))
        return SystemMark + relative;
    return relative;
}

QString ResolveStoredPath(const QString& reference, const QString& folder)
{
    if (reference.isEmpty())
        return QString();
    const bool ours = reference.startsWith(SystemMark);
    if (!ours && IsAbsoluteReference(reference))
        return reference;
    const QString base = ReferenceBase(folder);
    const QString asItStands = ExpandFileName(base + reference);
    if (ours || !reference.contains(u'\\') || SomethingAt(asItStands))
        return asItStands;
    return ExpandFileName(base + WindowsReferenceRead(reference));
}
