#include "common/SysFacts.h"
#include "platform/rtl/FileUtils.h"

#include "platform/sys/VersionBlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

QString g_programPathOverride;

bool IsLibraryFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("dll"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("so"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString GetProgramPath()
{
    QString path = g_programPathOverride;
    if (path.isEmpty()) {
        path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
        // An upgrade that renamed a new program file over this one leaves the system naming
        // the running one as deleted; the name is the new file's now.
        if (const QLatin1String deleted(" (deleted)"); path.endsWith(deleted))
            path.chop(deleted.size());
        if (path.isEmpty())
            path = QCoreApplication::applicationFilePath();
    }
    while (path.contains(QLatin1String("/./")))
        path.replace(QLatin1String("/./"), QLatin1String("/"));
    return path;
}

void SetProgramPathOverride(const QString& path)
{
    g_programPathOverride = path;
}

namespace {

// The block of the running program, read once, from the image the process was started from:
// the system keeps that open also after an upgrade or a rebuild has replaced or deleted the
// file at the program's path. Another file there says nothing about the program running.
// Where no file gives it (one the user may run but not read, say), the block built into the
// program stands: its version is never unknown to it, or it would write "???" into its settings
// and projects and read its own projects back as those of a program before 2.00.
void ReadOwnVersionBlock(TVersionBlock& block)
{
    if (!g_programPathOverride.isEmpty()) {
        if (!ReadVersionBlock(g_programPathOverride, block))
            block = LinkedVersionBlock();
        return;
    }
    static const TVersionBlock own = [] {
        TVersionBlock read;
        if (ReadVersionBlock(QStringLiteral("/proc/self/exe"), read) ||
            ReadVersionBlock(QCoreApplication::applicationFilePath(), read))
            return read;
        return LinkedVersionBlock();
    }();
    block = own;
}

} // namespace

void RememberOwnVersion()
{
    TVersionBlock block;
    ReadOwnVersionBlock(block);
}

QString GetVersionInfoText(const QString& key, const QString& file)
{
    const QString wanted = key.isEmpty() ? QStringLiteral("FileVersion") : key;
    QString path = file;
    if (IsJapaneseUI()) {
        const QString localized = ChangeFileExt(file.isEmpty() ? GetProgramPath() : file, QStringLiteral(".jpn"));
        if (QFileInfo(localized).isFile())
            path = localized;
    }
    TVersionBlock block;
    if (path.isEmpty()) {
        ReadOwnVersionBlock(block);
    } else if (!ReadVersionBlock(path, block)) {
        // A library without a block has no version of its own; any other file borrows the
        // program's.
        if (IsLibraryFile(path))
            return QStringLiteral("???");
        ReadOwnVersionBlock(block);
    }
    const int index = SelectTranslation(block.Translations, UserLocaleId());
    if (index < 0)
        return QStringLiteral("???");
    const auto it = block.Strings.constFind(TranslationPrefix(block.Translations[index]) + wanted);
    return it == block.Strings.constEnd() ? QStringLiteral("???") : it.value();
}

bool IsWinXPOrLater()
{
    return true;
}

QString GetOSVersionText()
{
    return CurrentOSVersionText();
}

bool UACEnabledFromValue(const std::optional<QString>& enableLua)
{
    if (!enableLua)
        return false;
    bool ok = false;
    const int value = enableLua->trimmed().toInt(&ok);
    return ok && value > 0;
}

bool IsUACEnabled()
{
    // No policy store to ask: the value is missing, which means off.
    return UACEnabledFromValue(std::nullopt);
}

QString GetDriveUNCName(const QString& path)
{
    return NetworkSourceOfPath(QFileInfo(path).absoluteFilePath());
}

QString GetSystemErrorText(int code)
{
    return SystemErrorText(code);
}
