#include "update/ShareUpdate.h"

#include "common/FileQuery.h"
#include "common/MessageDlg.h"
#include "common/Process.h"
#include "common/SysFacts.h"
#include "platform/rtl/FileUtils.h"
#include "platform/sys/SysInfo.h"
#include "update/UpdateScript.h"

#include "KvVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <sys/vfs.h>

namespace {

QString g_serverFolder;
TShareUpdateServices g_services;

// Time limits of the server's folder and of each file-date query.
constexpr std::uint32_t kServerLimitMs = 500;
constexpr std::uint32_t kFileLimitMs = 1000;
// A file counts as newer when dated at least this much later (packed units: one minute).
constexpr int kDateMargin = 30;
// The server's program under a staging name is looked for before the one under its own name.
const QString kStagedExtension = QStringLiteral(".ex$");
const QString kSubFolder32 = QStringLiteral("x86");

// File systems whose files live on another machine, by their statfs type.
bool IsNetworkMagic(unsigned long type)
{
    static const unsigned long kTypes[] = {
        0x6969,     // NFS
        0x517B,     // SMB
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2
        0x564C,     // NCP
        0x5346414F, // AFS
        0x6B414653, // kAFS
        0x73757245, // Coda
        0x01021997, // 9P
        0x00C36400, // Ceph
        0x0BD00BD0, // Lustre
    };
    for (unsigned long t : kTypes)
        if (type == t)
            return true;
    return false;
}

bool ElevationNeeded()
{
    return g_services.ElevationNeeded ? g_services.ElevationNeeded() : IsUACEnabled();
}

QStringList ProgramFolders()
{
    return g_services.ProgramFolders ? g_services.ProgramFolders()
                                     : QStringList{QStringLiteral(KURVEX_INSTALL_PREFIX)};
}

QStringList Parameters()
{
    if (g_services.Parameters)
        return g_services.Parameters();
    return QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
}

bool Start(const QStringList& argv, bool elevated)
{
    if (g_services.Start)
        return g_services.Start(argv, elevated);
    QStringList command = argv;
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (elevated && !pkexec.isEmpty())
        command.prepend(pkexec);
    return ExecProcessArgs(command, 0, false, QString()).Started;
}

bool UnderProgramFolders(const QString& programDir)
{
    for (const QString& folder : ProgramFolders())
        if (!folder.isEmpty() && IsPathInFolder(programDir, folder))
            return true;
    return false;
}

} // namespace

void SetUpdateServerFolder(const QString& folder)
{
    g_serverFolder = folder;
}

QString UpdateServerFolder()
{
    return g_serverFolder;
}

QString GetLatestProgramFolder()
{
    if (!g_serverFolder.startsWith(u'/') || !DirectoryExistsTimed(g_serverFolder, kServerLimitMs))
        return QString();
    return IncludeTrailingPathDelimiter(g_serverFolder);
}

bool IsOnLocalDrive(const QString& path)
{
    struct statfs fs = {};
    if (::statfs(QFile::encodeName(path).constData(), &fs) == 0 &&
        IsNetworkMagic(static_cast<unsigned long>(fs.f_type)))
        return false;
    // The mount table also names the network file systems that come through user-space
    // drivers, whose statfs type is a generic one.
    return GetDriveUNCName(path).isEmpty();
}

bool IsPathInFolder(const QString& path, const QString& folder)
{
    const QStringList inner = path.split(u'/', Qt::SkipEmptyParts);
    const QStringList outer = folder.split(u'/', Qt::SkipEmptyParts);
    if (!path.startsWith(u'/') || !folder.startsWith(u'/') || inner.size() < outer.size())
        return false;
    for (qsizetype i = 0; i < outer.size(); ++i)
        if (inner[i] != outer[i])
            return false;
    return true;
}

void SetShareUpdateServices(TShareUpdateServices services)
{
    g_services = std::move(services);
}

bool UpdateFromShare(const QString& productFolder, bool restart, bool copyHelpFiles)
{
    // The program the update script restarts after a failed update: this start goes on with
    // the program as it is rather than trying the same update again at once.
    if (qEnvironmentVariableIsSet(UpdateFailedVariable)) {
        qunsetenv(UpdateFailedVariable);
        return false;
    }
    QString folder = GetLatestProgramFolder();
    if (folder.isEmpty())
        return false;
    const QString exe = GetProgramPath();
    // A program started from a network drive is shared with others and never updates itself.
    if (!exe.startsWith(u'/') || !IsOnLocalDrive(exe))
        return false;
    folder = IncludeTrailingPathDelimiter(folder + productFolder);
    if (DirectoryExistsTimed(folder + kSubFolder32, kFileLimitMs))
        folder = IncludeTrailingPathDelimiter(folder + kSubFolder32);

    const QString name = ExtractFileName(exe);
    QString src = folder + ChangeFileExt(name, kStagedExtension);
    int serverDate = FileAgeTimed(src, kFileLimitMs);
    if (serverDate < 0) {
        src = folder + name;
        serverDate = FileAgeTimed(src, kFileLimitMs);
    }
    const QString library = QString::fromLatin1(UpdateLibraryName);
    bool libraryNewer = false;
    const int serverLibrary = FileAgeTimed(ExtractFilePath(src) + library, kFileLimitMs);
    if (serverLibrary > 0)
        libraryNewer =
            FileAgeTimed(ExtractFilePath(exe) + library, kFileLimitMs) <= serverLibrary - kDateMargin;
    const int localDate = FileAgeTimed(exe, kFileLimitMs);
    // A server program without a date is not there to copy: only a newer library goes on then.
    const bool programNewer = serverDate >= 0 && localDate <= serverDate - kDateMargin;
    if (!programNewer && !libraryNewer)
        return false;

    const bool elevated = ElevationNeeded() && UnderProgramFolders(ExtractFileDir(exe));
    TUpdateRequest request;
    request.Source = src;
    request.Program = exe;
    request.BringProgram = serverDate >= 0;
    // A program started again from a script with elevated rights would keep those rights.
    request.Restart = restart && !elevated;
    request.CopyHelpFiles = copyHelpFiles;
    request.LibraryNewer = libraryNewer;
    request.Japanese = IsJapaneseUI();
    request.Parameters = Parameters();
    TUpdatePlan plan = PlanUpdate(request, QCoreApplication::applicationPid());
    const QString script = WriteUpdateScript(plan);
    if (script.isEmpty())
        return false;

    bool started = false;
    const QStringList argv{QStringLiteral("/bin/sh"), script};
    if (elevated) {
        // Unanswered, the question counts as Cancel: nothing is installed with elevated
        // rights that nobody agreed to.
        const QString question =
            name +
            QStringLiteral(
                " の最新バージョンがリリースされています。\n\n[OK] でVESTRAサーバーからコピーします。\n"
                "(ユーザーアカウント制御ウインドウが開きます。)");
        if (ShowMessageDlgAtCursorDef(question, mtInformation, mbOKCancel, mbCancel, 10) == mrOk)
            started = Start(argv, true);
    } else {
        started = Start(argv, false);
    }
    if (!started)
        DeleteFile(script);
    return started;
}
