#include "common/IniLocation.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SafePath.h"

#include "common/SysFacts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/sys/SysEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// Settings files are small; anything beyond this is no settings file worth carrying over.
constexpr qint64 kMaxSettingsBytes = qint64(64) * 1024 * 1024;

QString NonEmptyEnv(const char* name)
{
    const std::optional<QString> v = GetEnv(QString::fromLatin1(name));
    return v ? *v : QString();
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Callers may write the maker folder Windows-style ("VESTRA\").
QString NormalizeMakerFolder(const QString& makerFolder)
{
    QString m = makerFolder;
    m.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return m;
}

// Reads one integer switch from the shared settings file; an unreadable or oversized file
// says nothing, so the caller's default stands.
bool ReadIniBool(const QString& path, const QString& section, const QString& key, bool defaultValue)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxSettingsBytes)
        return defaultValue;
    try {
        return TMemIniFile(path).ReadBool(section, key, defaultValue);
    } catch (const Exception&) {
        return defaultValue;
    }
}

// Copies src over dst through a temporary file and checks what landed. Only a true answer
// allows the caller to delete the source.
bool CopyVerified(const QString& src, const QString& dst)
{
    QFile in;
    if (!OpenRegularFile(in, src) || in.size() > kMaxSettingsBytes)
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    if (!SaveFileBytes(dst, bytes, nullptr, TPathTrust::Own))
        return false;
    QFile check;
    return OpenRegularFile(check, dst) && check.readAll() == bytes;
}

} // namespace

QString GetAppDataBase()
{
    QString base = NonEmptyEnv("XDG_CONFIG_HOME");
    if (base.isEmpty()) {
        const QString home = NonEmptyEnv("HOME");
        if (!home.isEmpty())
            base = home + QStringLiteral("/.config");
    }
    if (base.isEmpty()) {
        const QString home = AccountHomeFolder();
        if (home.startsWith(QLatin1Char('/')))
            base = WithSlash(home) + QStringLiteral(".config");
    }
    return base.isEmpty() ? QString() : WithSlash(base);
}

QString SettingsPathProblem(const QString& path)
{
    return TrustedPathProblem(path);
}

QString GetCommonSettingIniPath(const QString& makerFolder)
{
    const QString base = GetAppDataBase();
    if (base.isEmpty())
        return QString();
    const QString maker = NormalizeMakerFolder(makerFolder);
    return base + maker.section(QLatin1Char('/'), 0, 0) + QStringLiteral("/_CommonSetting.ini");
}

bool IsFolderWritable(const QString& folder)
{
    return CanCreateFileIn(folder);
}

QString GetIniFileName(bool perFolder, const QString& makerFolder, bool sameDirDefault, QString* problem)
{
    const QString besideProgram = QFileInfo(ChangeFileExt(GetProgramPath(), QStringLiteral(".ini"))).absoluteFilePath();
    const QString iniName = QFileInfo(besideProgram).fileName();
    const bool onNetwork = !GetDriveUNCName(besideProgram).isEmpty();
    const QString appDataBase = GetAppDataBase();
    QString maker = NormalizeMakerFolder(makerFolder);

    // A program started from a network share never keeps its settings there.
    if (!onNetwork) {
        const QString section = QFileInfo(GetProgramPath()).completeBaseName();
        const QString common = GetCommonSettingIniPath(maker);
        const bool sameDir =
            common.isEmpty() || !SettingsPathProblem(common).isEmpty()
                ? sameDirDefault
                : ReadIniBool(common, section, QStringLiteral("inisamedir"), sameDirDefault);
        if (sameDir && IsFolderWritable(QFileInfo(besideProgram).absolutePath()) &&
            SettingsPathProblem(besideProgram).isEmpty())
            return besideProgram;
    }
    const auto refuse = [problem](const QString& why) {
        if (problem != nullptr)
            *problem = why;
        return QString();
    };
    if (appDataBase.isEmpty())
        return refuse(QStringLiteral("there is no home folder for them (HOME, XDG_CONFIG_HOME and the "
                                     "user database name none)."));

    if (perFolder) {
        QString install = QFileInfo(besideProgram).absolutePath();
        install.replace(QLatin1Char(':'), QLatin1Char('_'));
        install.replace(QLatin1Char('/'), QLatin1Char('_'));
        install.replace(QLatin1Char('\\'), QLatin1Char('_'));
        maker = WithSlash(maker) + install + QLatin1Char('/');
    }
    const QString target = appDataBase + maker + iniName;
    // Looked at before the folders are made, which happens as the walk that judges them reaches
    // them, and again once they are there.
    QString unsafe = SettingsPathProblem(target);
    if (unsafe.isEmpty()) {
        ForceTrustedDirectories(target);
        unsafe = SettingsPathProblem(target);
    }
    if (!unsafe.isEmpty())
        return refuse(unsafe);
    if (QFileInfo(target).isFile())
        return target;

    // An older settings file in a parent maker folder, nearest first, moves down to the target.
    QString parent = maker;
    if (parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    while (parent.contains(QLatin1Char('/'))) {
        parent = parent.left(parent.lastIndexOf(QLatin1Char('/')));
        const QString candidate = appDataBase + parent + QLatin1Char('/') + iniName;
        if (QFileInfo(candidate).isFile()) {
            // The old file goes only once its copy is known to be complete: a failed copy must
            // not cost the user the settings.
            if (CopyVerified(candidate, target))
                RemoveJudgedFile(candidate, TPathTrust::Own);
            return target;
        }
    }
    if (QFileInfo(besideProgram).isFile())
        CopyVerified(besideProgram, target);
    return target;
}
