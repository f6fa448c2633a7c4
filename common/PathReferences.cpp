#include "common/PathReferences.h"

#include "common/TempPaths.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StringList.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace {

const QString SystemMark = QStringLiteral("./");

// The forms ExpandPathFrom keeps as they are: this system's absolute paths and the drive and
// server paths of files written on Windows.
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

} // namespace

QString ExpandNativePath(const QString& path)
{
    return ExpandFileName(path, TPathSeparators::SlashOnly);
}

QString ExtractNativeFilePath(const QString& path)
{
    return ExtractFilePath(path, TPathSeparators::SlashOnly);
}

QString ExtractNativeFileName(const QString& path)
{
    return ExtractFileName(path, TPathSeparators::SlashOnly);
}

QString NativeBaseName(const QString& path)
{
    return ChangeNativeFileExt(ExtractNativeFileName(path), QString());
}

QString ChangeNativeFileExt(const QString& path, const QString& extension)
{
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    return (dot < nameStart ? path : path.left(dot)) + extension;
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

QString RelativeNativePath(const QString& baseName, const QString& path)
{
    return ExtractRelativePath(baseName, path, TPathSeparators::SlashOnly);
}

QString StoredPathReference(const QString& baseName, const QString& path)
{
    const QString relative = RelativeNativePath(baseName, path);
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
        return ExpandPathFrom(reference, folder);
    // The folder as ExpandPathFrom takes it: an absolute one only when it can be entered, a
    // Windows one never.
    QString base;
    if (folder.startsWith(u'/')) {
        if (DirectoryExists(folder))
            base = folder.endsWith(u'/') ? folder : folder + u'/';
        else if (!ours)
            return ExpandPathFrom(reference, folder);
    } else if (IsAbsoluteReference(folder)) {
        return ExpandPathFrom(reference, folder);
    } else if (!folder.isEmpty()) {
        base = folder.endsWith(u'/') ? folder : folder + u'/';
    }
    const QString asItStands = ExpandNativePath(base + reference);
    if (ours || !reference.contains(u'\\') || SomethingAt(asItStands))
        return asItStands;
    // Written on Windows, where "\" separates folders.
    return ExpandNativePath(base + ToSlashPath(reference));
}

bool HoldsLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

QString ShownPath(const QString& path)
{
    QString shown = path;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return shown;
}

QString LineBreakRefusal(const QString& path)
{
    if (!HoldsLineBreak(path))
        return QString();
    return QStringLiteral(" cannot be used: its name holds a line break, which no line of a project or "
                          "settings file can keep.");
}
