#include "common/SysFacts.h"
#include "platform/rtl/FileUtils.h"

#include "platform/sys/VersionBlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QString GetVersionInfoText(const QString& key, const QString& file)
{
    const QString wanted = key.isEmpty() ? QStringLiteral("FileVersion") : key;
    QString path = file.isEmpty() ? GetProgramPath() : file;
    if (IsJapaneseUI()) {
        const QString localized = ChangeFileExt(path, QStringLiteral(".jpn"));
        if (QFileInfo(localized).isFile())
            path = localized;
    }
    TVersionBlock block;
    bool found = ReadVersionBlock(path, block);
    // A library without a block has no version of its own; any other file borrows the
    // program's.
    if (!found && !IsLibraryFile(path))
        found = ReadVersionBlock(GetProgramPath(), block);
    if (!found)
        return QStringLiteral("???");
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

bool IsVistaOrLater()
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
