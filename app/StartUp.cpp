#include "app/StartUp.h"

#include "app/UserMessage.h"

#include "common/IniLocation.h"
#include "common/MessageDlg.h"
#include "common/SysFacts.h"
#include "data/Equation.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/JudgedFolder.h"
#include "platform/rtl/SafePath.h"
#include "platform/rtl/SessionRuntime.h"
#include "update/OrgNetwork.h"
#include "update/ShareUpdate.h"
#include "update/WebUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TLibraryLoader& LoaderOf(TStartUp& start)
{
    return start.Loader != nullptr ? *start.Loader : SystemLibraryLoader();
}

void ShowError(TStartUp& start, const QString& text)
{
    if (start.ShowError)
        start.ShowError(text);
    else
        ShowMessageDlg(text, mtError, mbOKOnly, nullptr, 0);
}

// Moves a settings file that could not be read out of the way under a name of its own beside
// it, so that the settings the program writes at its end do not replace it; the new name, or
// empty when nothing was moved (no regular file there, or no free name or no right to rename).
QString KeepUnreadSettingsAside(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    for (int n = 1; n <= 100; ++n) {
        const QString aside = path + (n == 1 ? QStringLiteral(".unread") : QStringLiteral(".unread%1").arg(n));
        // RenameFile never replaces what is there already.
        if (RenameFile(path, aside))
            return aside;
    }
    return QString();
}

} // namespace

int BindEquationLibrary(TStartUp& start)
{
    const QString name = QString::fromLatin1(EquationLibraryName);
    const QString path = QDir(start.ProgramDir).absoluteFilePath(name);
    TLibraryLoader& loader = LoaderOf(start);
    start.Evaluate = nullptr;
    void* handle = loader.Load(path);
    if (handle != nullptr)
        start.Evaluate = reinterpret_cast<TEvaluateEquation>(loader.Symbol(handle, "ZantorCalcW"));
    if (start.Evaluate != nullptr) {
        start.EquationLibrary = handle;
        return ContinueStart;
    }
    if (handle != nullptr) {
        loader.Free(handle);
        ShowError(start, QStringLiteral("Kurvex can't start process!!\n'") + name +
                             QStringLiteral("' is not correct.\nGet new version."));
    } else {
        ShowError(start,
                  QStringLiteral("Kurvex can't start process!!\nCan't find '") + name + QStringLiteral("'."));
    }
    return 2;
}

void ReleaseEquationLibrary(TStartUp& start)
{
    // Unbound first: anything that still asks for a value after this gets "no value" instead
    // of calling into freed code.
    start.Evaluate = nullptr;
    if (start.EquationLibrary != nullptr) {
        LoaderOf(start).Free(start.EquationLibrary);
        start.EquationLibrary = nullptr;
    }
}

QString UpdateReportPath(const QString& settingsPath)
{
    return settingsPath.isEmpty() ? QString() : ChangeFileExt(settingsPath, QStringLiteral(".update"));
}

bool UpdateCheckWanted(const TMemIniFile& settings)
{
    return settings.ReadBool(QStringLiteral("option"), QStringLiteral("UpdateCheck"), true);
}

bool ProgramUpdateCheck(TMemIniFile& settings, TMessageSink* messages, bool* webCheckLeft)
{
    ReadUpdateSettings(settings);
    SetShareUpdateReportPath(UpdateReportPath(settings.FileName()));
    if (webCheckLeft != nullptr)
        *webCheckLeft = false;
    // Told wherever this start finds itself, inside the organisation or not.
    TellFailedShareUpdate(messages);
    bool end = false;
    if (IsInOrganisationNetwork())
        end = UpdateFromShare(QStringLiteral("Kurvex/"), true, true, messages);
    else if (webCheckLeft != nullptr)
        *webCheckLeft = true;
    else
        end = ProgramWebUpdateCheck(messages);
    // Written with the settings at the program's end; an update that ends the program now
    // leaves the file as it is.
    WriteUpdateSettings(settings);
    return end;
}

bool ProgramWebUpdateCheck(TMessageSink* messages)
{
    return CheckWebUpdate(HomePageUrl(), QString(), false, 10, messages);
}

QString KeepToolkitSettingsFromOthers()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString problem = folder.isEmpty() ? QStringLiteral("there is no configuration folder.")
                                             : SettingsPathProblem(folder + QStringLiteral("/QtProject.conf"));
    if (problem.isEmpty())
        return problem;
    // A file can be no folder: every read and save of the toolkit's settings fails there, and
    // nothing is made on the way.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    return problem;
}

namespace {

// Why `folder` cannot serve the toolkit as its runtime folder: it takes only a folder of the
// user's own with mode 0700, and the program only one no other user can reach or put elsewhere.
// A folder of the program's own (`make`) is made when missing and closed when it is open wider.
QString ToolkitRuntimeProblem(const QString& folder, bool make)
{
    TPrivateFolder held;
    QString why;
    if (!(make ? held.Make(folder, &why) : held.Open(folder, &why)))
        return why;
    const mode_t mode = held.Stat().st_mode & 07777;
    if (mode == 0700 || (make && ::fchmod(held.Fd(), 0700) == 0))
        return QString();
    return QStringLiteral("%1 has mode %2, not 0700.").arg(folder).arg(mode, 4, 8, QLatin1Char('0'));
}

// The user's name as the toolkit names its runtime folder after it; the number where the
// system knows no name.
QString OwnUserName()
{
    struct passwd entry = {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
        found->pw_name[0] != '\0')
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(::geteuid());
}

} // namespace

QString KeepToolkitRuntimeFromOthers(const QString& ownFolder)
{
    KeepSessionRuntimeDir();
    const QString given = ExcludeTrailingPathDelimiter(KeptSessionRuntimeDir().value_or(QString()));
    const QString variable = QStringLiteral("XDG_RUNTIME_DIR");
    QString why;
    if (!given.isEmpty()) {
        why = ToolkitRuntimeProblem(given, false);
        if (why.isEmpty())
            return why;
    }
    const QString ownWhy = ToolkitRuntimeProblem(ownFolder, true);
    if (ownWhy.isEmpty()) {
        SetEnvironmentVariable(variable, ownFolder);
        return given.isEmpty() ? QString()
                               : QStringLiteral("The toolkit's runtime folder is %1, not %2: %3").arg(ownFolder, given, why);
    }
    QStringList reasons{given.isEmpty() ? QStringLiteral("XDG_RUNTIME_DIR is unset.") : why, ownWhy};
    // Handed no folder that serves, the toolkit makes "runtime-<user>" in the temporary folder
    // by itself. The program makes that folder instead, where it would make its own files and
    // judged as its own folder is, and says so.
    const QString temp = GetEnvironmentVariable(QStringLiteral("TMPDIR"));
    QString tempWhy;
    const TDescriptor tempFolder(
        OpenJudgedFolder(temp.isEmpty() ? QStringLiteral("/tmp") : temp, TPathTrust::OwnInSticky, &tempWhy));
    if (tempFolder.IsOpen()) {
        const QString toolkits = ExcludeTrailingPathDelimiter(temp.isEmpty() ? QStringLiteral("/tmp") : temp) +
                                 QStringLiteral("/runtime-") + OwnUserName();
        const QString toolkitsWhy = ToolkitRuntimeProblem(toolkits, true);
        if (toolkitsWhy.isEmpty()) {
            SetEnvironmentVariable(variable, toolkits);
            return QStringLiteral("The toolkit's runtime folder is %1: ").arg(toolkits) + reasons.join(u' ');
        }
        reasons << toolkitsWhy;
    } else {
        reasons << tempWhy;
    }
    // None: a file is no folder, which the toolkit's check refuses as it stands, and the
    // temporary folder, where it would make its fallback instead, names that file too (the
    // program's own temporary files then go where they go without one).
    const QString none = QStringLiteral("/dev/null");
    SetEnvironmentVariable(variable, none);
    SetEnvironmentVariable(QStringLiteral("TMPDIR"), none);
    return QStringLiteral("The toolkit has no runtime folder: ") + reasons.join(u' ');
}

int RunStartUp(TStartUp& start)
{
    const bool supported = start.SystemSupported ? start.SystemSupported() : IsWinXPOrLater();
    if (!supported) {
        ShowError(start, QStringLiteral("Kurvex not supported on ") + GetOSVersionText() + u'.');
        return 99;
    }

    QString problem;
    QString settingsPath =
        start.SettingsPath.isEmpty() ? GetIniFileName(false, kMakerFolder, false, &problem) : start.SettingsPath;
    if (!settingsPath.isEmpty())
        problem = SettingsPathProblem(settingsPath);
    if (!problem.isEmpty()) {
        // Another user could have chosen what would be read as the settings and what writing
        // them would overwrite: the program runs on its defaults and keeps nothing.
        settingsPath.clear();
        start.SettingsProblem = QStringLiteral("The settings are neither read nor saved: ") + problem;
        std::fprintf(stderr, "Kurvex: %s\n", qPrintable(start.SettingsProblem));
        std::fflush(stderr);
    }
    try {
        start.Settings = std::make_unique<TMemIniFile>(settingsPath);
        start.Settings->SetPathTrust(TPathTrust::Own);
    } catch (const Exception& e) {
        // A settings file that cannot be read (too large, no right to read it) counts as missing:
        // every key takes its default. The file itself is not lost to the settings written at
        // the end: it is moved aside, and when it cannot be, nothing is written over it.
        start.Settings = std::make_unique<TMemIniFile>();
        start.Settings->SetPathTrust(TPathTrust::Own);
        const QString aside = KeepUnreadSettingsAside(settingsPath);
        if (!aside.isEmpty()) {
            start.Settings->Rename(settingsPath, false);
            start.SettingsProblem = e.Message() + QStringLiteral(" It is kept as \"%1\"; the settings start from "
                                                                 "their defaults.")
                                                      .arg(aside);
        } else {
            start.SettingsProblem = QStringLiteral("The settings are neither read nor saved: ") + e.Message();
        }
        std::fprintf(stderr, "Kurvex: %s\n", qPrintable(start.SettingsProblem));
        std::fflush(stderr);
    }

    // What a killed update left (a copy of the program's size beside it, its script in the
    // temporary folder) goes before anything else is tried.
    RemoveUpdateLeftovers();

    // No window yet: what the check has to say stands over whatever is there.
    TStartMessageSink messages(&start.StartNotices);
    if (UpdateCheckWanted(*start.Settings) && start.UpdateCheck && start.UpdateCheck(&messages)) {
        // Ended by the update: the settings file stays as it was on disk.
        start.Settings.reset();
        return 2;
    }

    const QString leftover = ChangeFileExt(GetProgramPath(), QStringLiteral(".en"));
    if (FileExists(leftover))
        DeleteFile(leftover);

    return BindEquationLibrary(start);
}
