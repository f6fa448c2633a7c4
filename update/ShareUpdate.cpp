#include "update/ShareUpdate.h"

#include "common/FileQuery.h"
#include "common/MessageSink.h"
#include "common/Process.h"
#include "common/SysFacts.h"
#include "common/TempPaths.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/FolderAt.h"
#include "platform/rtl/JudgedFolder.h"
#include "platform/rtl/SafePath.h"
#include "platform/sys/SysInfo.h"
#include "update/UpdateScript.h"

#include "KvVersion.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

QString g_serverFolder;
QString g_reportPath;
QString g_failedUpdate;
TShareUpdateServices g_services;

// A report larger than this is no report of ours.
constexpr qint64 kReportLimit = 64 * 1024;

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

// The elevated start runs the installed helper as the user: it waits for the program's end
// and asks for the administrator's rights itself, so the rights are asked for by a process
// that is still there to wait for the answer and report a failure.
bool Start(const QStringList& argv, bool elevated, TMessageSink* messages)
{
    if (g_services.Start)
        return g_services.Start(argv, elevated);
    return ExecProcessArgs(argv, 0, false, QString(), messages).Started;
}

QString WriteProblem(const QString& folder)
{
    return g_services.WriteProblem ? g_services.WriteProblem(folder) : FolderWriteProblem(folder);
}

// Also on the error output: whoever started the program from a terminal or a script reads it
// there, whatever the box shows.
void SayOnErrorOutput(const QString& text)
{
    std::fprintf(stderr, "Kurvex: %s\n", qPrintable(QString(text).replace(QStringLiteral("\n\n"), QStringLiteral(" "))));
    std::fflush(stderr);
}

void ShowUpdateFailure(const QString& reason, TMessageSink* messages, bool triedAgain = false)
{
    TUserMessage message;
    message.Text = QStringLiteral("The update from the file server failed: ") + reason +
                   (triedAgain ? QStringLiteral("\n\nKurvex goes on with the version it has.")
                               : QStringLiteral("\n\nKurvex goes on with the version it has and does not try "
                                                "this update again."));
    message.Kind = mtWarning;
    message.Owner = TMessageOwner::Active;
    SayOnErrorOutput(message.Text);
    TellUser(messages, message);
}

// An update that failed before is passed over at every later start without a box, but not
// without a word: the status bar and the error output say which copies are not installed.
void SayUpdatePassedOver(const QString& copies, TMessageSink* messages)
{
    const QString text = QStringLiteral("The newer copy on the file server (%1) is not installed: its update "
                                        "failed at an earlier start, and it is tried again only once the "
                                        "server holds another copy.")
                             .arg(copies);
    SayOnErrorOutput(text);
    TellUser(messages, TUserMessage{text, mtWarning, mbOKOnly, TMessageOwner::Main, TMessageWay::StatusBar});
}

// A failure known before anything starts: told at once and remembered.
void FailBeforeStart(const QString& update, const QString& reason, TMessageSink* messages)
{
    g_failedUpdate = update;
    ShowUpdateFailure(reason, messages);
}

// Mode bits that let others than the owner change a file or a folder's entries.
bool WritableByOthers(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The user's name of an owner, or the number when the system knows no name for it.
QString OwnerName(uid_t uid)
{
    struct passwd entry = {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("user %1").arg(uid);
}

// The path without symbolic links, "." or ".."; empty when it does not resolve.
QString RealPath(const QString& path)
{
    char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return QString();
    const QString result = QFile::decodeName(real);
    std::free(real);
    return result;
}

// The name WriteUpdateScript gives: "$$update", ten upper-case hexadecimal digits, ".sh".
bool IsUpdateScriptName(const QByteArray& name)
{
    static const QByteArray prefix = "$$update";
    if (name.size() != prefix.size() + 10 + 3 || !name.startsWith(prefix) || !name.endsWith(".sh"))
        return false;
    for (qsizetype i = prefix.size(); i < prefix.size() + 10; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// True while a process of this user runs an update script of the folder (one of its arguments
// names one there).
bool UpdateScriptRunning(const QByteArray& folder)
{
    std::vector<std::string> processes;
    const TDescriptor proc(OpenNamedFolder("/proc"));
    if (!proc.IsOpen() || !ListFolderAt(proc.Get(), processes))
        return true; // nothing can be told: better to leave everything as it is
    for (const std::string& process : processes) {
        if (process[0] < '1' || process[0] > '9')
            continue;
        struct stat st = {};
        if (::fstatat(proc.Get(), process.c_str(), &st, 0) != 0 || st.st_uid != ::geteuid())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromStdString(process)));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& argument : cmdline.read(64 * 1024).split('\0')) {
            const qsizetype slash = argument.lastIndexOf('/');
            if (argument.left(slash + 1) == folder && IsUpdateScriptName(argument.mid(slash + 1)))
                return true;
        }
    }
    return false;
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

void SetShareUpdateReportPath(const QString& path)
{
    g_reportPath = path;
}

QString ShareUpdateReportPath()
{
    return g_reportPath;
}

void SetFailedShareUpdate(const QString& update)
{
    g_failedUpdate = update;
}

QString FailedShareUpdate()
{
    return g_failedUpdate;
}

bool TellFailedShareUpdate(TMessageSink* messages)
{
    if (g_reportPath.isEmpty())
        return false;
    QFile file(g_reportPath);
    if (!file.exists())
        return false;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(kReportLimit);
    file.close();
    // Gone before the user is asked anything: the same report is never told twice.
    RemoveJudgedFile(g_reportPath, TPathTrust::Named);
    const QString text = QString::fromUtf8(bytes);
    const qsizetype end = text.indexOf(u'\n');
    QString reason = end < 0 ? QString() : text.mid(end + 1).trimmed();
    if (reason.isEmpty())
        reason = QStringLiteral("the update left no reason.");
    g_failedUpdate = text.left(end < 0 ? text.size() : end);
    ShowUpdateFailure(reason, messages);
    return true;
}

QString FolderWriteProblem(const QString& folder)
{
    QString problem;
    bool refused = false;
    if (CanCreateFileIn(folder, &problem, &refused))
        return QString();
    return refused ? problem
                   : QStringLiteral("the folder %1 cannot be written (%2).")
                         .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
}

QString InstalledHelperProblem(const QString& helper, const QString& program)
{
    const QString name = ExtractFileName(helper);
    struct stat st = {};
    struct stat folder = {};
    struct stat owner = {};
    if (::lstat(QFile::encodeName(helper).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & S_IXUSR) == 0)
        return QStringLiteral("its helper %1 is not installed beside the program.").arg(helper);
    if (::stat(QFile::encodeName(program).constData(), &owner) != 0 || st.st_uid != owner.st_uid)
        return QStringLiteral("its helper %1 is not owned as the program is.").arg(helper);
    if (::stat(QFile::encodeName(ExtractFileDir(helper)).constData(), &folder) != 0 ||
        folder.st_uid != owner.st_uid || WritableByOthers(st) || WritableByOthers(folder))
        return QStringLiteral("its helper %1 or its folder can be changed by others than their owner.").arg(name);
    return QString();
}

QString ShareCopyProblem(const QString& copy, const QString& share, uid_t programOwner, QString* resolved)
{
    const QString top = RealPath(share);
    if (top.isEmpty())
        return QStringLiteral("the update folder %1 cannot be read (%2).")
            .arg(share, QString::fromLocal8Bit(std::strerror(errno)));
    const QString real = RealPath(copy);
    if (real.isEmpty())
        return QStringLiteral("%1 cannot be read (%2).")
            .arg(copy, QString::fromLocal8Bit(std::strerror(errno)));
    if (!IsPathInFolder(real, top))
        return QStringLiteral("%1 lies outside the update folder %2.").arg(copy, share);
    const auto trusted = [programOwner](const QString& path, const struct stat& st) {
        if (st.st_uid != 0 && st.st_uid != programOwner)
            return QStringLiteral("%1 belongs to %2, who is neither root nor the owner of the program.")
                .arg(path, OwnerName(st.st_uid));
        if (WritableByOthers(st))
            return QStringLiteral("%1 (owner %2) can be changed by other users too.")
                .arg(path, OwnerName(st.st_uid));
        return QString();
    };
    // The copy itself and every folder it really lies in, up to the share. The resolved
    // path holds no links, and the copy is read through it: a link on the way that someone
    // changes after this look changes nothing.
    QString path = real;
    for (;;) {
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return QStringLiteral("%1 cannot be read (%2).")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (path == real && !S_ISREG(st.st_mode))
            return QStringLiteral("%1 is no regular file.").arg(copy);
        const QString problem = trusted(path == real ? copy : path, st);
        if (!problem.isEmpty())
            return problem;
        if (path.size() <= top.size())
            break;
        const qsizetype cut = path.lastIndexOf(u'/');
        path = cut > 0 ? path.left(cut) : QStringLiteral("/");
    }
    // Then the folders as named, from the copy's up to the share: the product's folder among
    // them, even where it is only a link to another folder.
    const QString named = QDir::cleanPath(copy);
    const QString namedTop = QDir::cleanPath(share);
    if (IsPathInFolder(named, namedTop))
        for (QString folder = ExtractFileDir(named); folder.size() > namedTop.size();
             folder = ExtractFileDir(folder)) {
            struct stat st = {};
            if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
                return QStringLiteral("%1 cannot be read (%2).")
                    .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            const QString problem = trusted(folder, st);
            if (!problem.isEmpty())
                return problem;
        }
    // The folders above the share, as the links lead and as named: whoever may rename an
    // entry in one of them can put a folder of his own where the share was, after this look
    // and before the copies are read. A sticky folder lets others add entries but not rename
    // those of root or of the program's owner.
    for (const QString& start : {top, namedTop}) {
        for (QString folder = ExtractFileDir(start); !folder.isEmpty(); folder = ExtractFileDir(folder)) {
            struct stat st = {};
            if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
                return QStringLiteral("%1 cannot be read (%2).")
                    .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            if (st.st_uid != 0 && st.st_uid != programOwner)
                return QStringLiteral("%1 belongs to %2, who is neither root nor the owner of the program, "
                                      "and could put another folder in place of the update folder %3.")
                    .arg(folder, OwnerName(st.st_uid), share);
            if (WritableByOthers(st) && (st.st_mode & S_ISVTX) == 0)
                return QStringLiteral("%1 (owner %2) can be changed by other users too, who could put "
                                      "another folder in place of the update folder %3.")
                    .arg(folder, OwnerName(st.st_uid), share);
            if (folder == u"/")
                break;
        }
    }
    if (resolved)
        *resolved = real;
    return QString();
}

bool UpdateFromShare(const QString& productFolder, bool restart, bool copyHelpFiles, TMessageSink* messages)
{
    // What a failed update left behind is told first, whatever this start does.
    TellFailedShareUpdate(messages);
    // The program the update script restarts after a failed update: this start goes on with
    // the program as it is rather than trying the same update again at once.
    if (qEnvironmentVariableIsSet(UpdateFailedVariable)) {
        qunsetenv(UpdateFailedVariable);
        return false;
    }
    const QString share = GetLatestProgramFolder();
    if (share.isEmpty())
        return false;
    QString folder = share;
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

    // The update is named by what it brings; one that failed is not tried again until the
    // server has other copies.
    QString update = ExtractFileName(src) + u' ' + QString::number(serverDate);
    if (libraryNewer)
        update += QStringLiteral("; ") + library + u' ' + QString::number(serverLibrary);
    if (!g_failedUpdate.isEmpty() && update == g_failedUpdate) {
        QStringList copies;
        if (programNewer)
            copies << src;
        if (libraryNewer)
            copies << ExtractFilePath(src) + library;
        SayUpdatePassedOver(copies.join(QStringLiteral(", ")), messages);
        return false;
    }

    const QString programDir = ExtractFilePath(exe);
    const bool elevated = ElevationNeeded() && UnderProgramFolders(ExtractFileDir(exe));
    if (!elevated) {
        // Without elevated rights an update into a folder the user cannot write would end the
        // program, fail and start it again at every start.
        const QString problem = WriteProblem(ExtractFileDir(exe));
        if (!problem.isEmpty()) {
            FailBeforeStart(update, problem, messages);
            return false;
        }
    }
    TUpdateRequest request;
    request.Source = src;
    request.Program = exe;
    request.BringProgram = serverDate >= 0;
    // Started again as the user in either case: by the script, or by the helper's own part
    // that runs as the user (never by its elevated part).
    request.Restart = restart;
    request.CopyHelpFiles = copyHelpFiles;
    request.LibraryNewer = libraryNewer;
    request.Japanese = IsJapaneseUI();
    request.Parameters = Parameters();
    TUpdatePlan plan = PlanUpdate(request, QCoreApplication::applicationPid());
    plan.ReportPath = g_reportPath;
    plan.UpdateId = update;

    // Whatever the update brings is run afterwards, as this user or as root: a copy that
    // another user could have put there or changed is not brought at all. Root's copies are
    // trusted, and the program's owner's, who could change the program anyway.
    struct stat program = {};
    const uid_t owner = ::stat(QFile::encodeName(exe).constData(), &program) == 0 ? program.st_uid : 0;
    for (TUpdateStep& step : plan.Steps) {
        if (step.Source.isEmpty())
            continue;
        QString problem = ShareCopyProblem(step.Source, share, owner, &step.Source);
        // What the check saw is what gets installed: the script and the helper install a copy
        // only when its bytes have this sum, whatever lies at the path by then.
        if (problem.isEmpty()) {
            step.Sha256 = FileSha256(step.Source);
            if (step.Sha256.isEmpty())
                problem = QStringLiteral("%1 cannot be read.").arg(step.Source);
        }
        if (!problem.isEmpty()) {
            FailBeforeStart(update, problem, messages);
            return false;
        }
    }

    if (elevated) {
        // The administrator's rights go to the helper installed with the program, with the
        // copies as arguments and each copy's SHA-256 as read now: nothing that the user's
        // other processes can change runs with them, and a copy that changes on the server
        // after this look is not installed.
        const QString helper = programDir + QString::fromLatin1(UpdateHelperProgramName);
        QString problem = InstalledHelperProblem(helper, exe);
        QStringList argv{helper, QStringLiteral("--wait"), QString::number(plan.ProgramPid)};
        if (!plan.ReportPath.isEmpty())
            argv << QStringLiteral("--report") << plan.ReportPath;
        argv << QStringLiteral("--id") << update;
        for (const TUpdateStep& step : plan.Steps) {
            if (!problem.isEmpty())
                break;
            if (step.Source.isEmpty()) {
                argv << QStringLiteral("--remove") << ExtractFileName(step.Target);
                continue;
            }
            argv << QStringLiteral("--copy") << ExtractFileName(step.Target) << step.Sha256 << step.Source;
        }
        if (!plan.Restart.isEmpty())
            argv << QStringLiteral("--then") << plan.Restart;
        if (!problem.isEmpty()) {
            FailBeforeStart(update, problem, messages);
            return false;
        }
        // Unanswered, the question counts as Cancel: nothing is installed with elevated
        // rights that nobody agreed to.
        const QString question =
            name +
            QStringLiteral(
                " の最新バージョンがリリースされています。\n\n[OK] でVESTRAサーバーからコピーします。\n"
                "(ユーザーアカウント制御ウインドウが開きます。)");
        TUserMessage asked{question, mtInformation, mbOKCancel, TMessageOwner::Cursor};
        asked.Seconds = 10;
        asked.DefaultButton = mbCancel;
        if (TellUser(messages, asked) != mrOk)
            return false;
        return Start(argv, true, messages);
    }

    // The script runs as the user from its path: where another user could rename a file of
    // theirs over it, theirs would run instead.
    const QString folderProblem = UpdateScriptFolderProblem();
    if (!folderProblem.isEmpty()) {
        FailBeforeStart(update,
                        QStringLiteral("the temporary folder cannot keep the update script safe: ") + folderProblem,
                        messages);
        return false;
    }
    const QString script = WriteUpdateScript(plan);
    if (script.isEmpty()) {
        ShowUpdateFailure(QStringLiteral("its script could not be written in the temporary folder."), messages, true);
        return false;
    }
    const bool started = Start({QStringLiteral("/bin/sh"), script}, false, messages);
    if (!started)
        RemoveJudgedFile(script, TPathTrust::OwnInSticky);
    return started;
}

void RemoveUpdateLeftovers()
{
    // Most starts find nothing left over, and the user's processes (read to tell whether an
    // update still runs) are read only when there is something to remove: reading every
    // process's command line costs a start more than all the rest of its checks.
    // A script that was just written and is about to start is younger than this.
    constexpr time_t kScriptAgeSeconds = 60;
    TDescriptor folder;
    std::vector<QByteArray> copies;
    const QString exe = GetProgramPath();
    if (exe.startsWith(u'/')) {
        folder.Reset(OpenJudgedFolder(ExtractFileDir(exe), TPathTrust::Named));
        if (folder.IsOpen()) {
            QStringList targets{ExtractFileName(exe), QString::fromLatin1(UpdateHelperName),
                                QString::fromLatin1(UpdateLibraryName)};
            for (const char* ext : {".jpn", ".chm", ".hlp", ".cnt", ".txt"})
                targets.append(ExtractFileName(ChangeFileExt(exe, QString::fromLatin1(ext))));
            for (const QString& target : targets) {
                const QByteArray name = QFile::encodeName(target + QString::fromLatin1(UpdateCopySuffix));
                struct stat st = {};
                if (::fstatat(folder.Get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    copies.push_back(name);
            }
        }
    }
    // The scripts are looked for in the temporary folder every other use of it goes to, as judged
    // and held then: never in a folder that another user chose through a link, and nowhere when
    // there is none.
    QString tempFolder;
    const TDescriptor temp(OpenSafeTempDir(&tempFolder));
    std::vector<std::string> entries;
    std::vector<QByteArray> scripts;
    if (temp.IsOpen() && ListFolderAt(temp.Get(), entries))
        for (const std::string& entry : entries)
            if (IsUpdateScriptName(QByteArray::fromStdString(entry)))
                scripts.push_back(QByteArray::fromStdString(entry));
    // Without a temporary folder there is no telling whether an update runs from it.
    if ((copies.empty() && scripts.empty()) || !temp.IsOpen() ||
        UpdateScriptRunning(QFile::encodeName(tempFolder)))
        return;
    for (const QByteArray& name : copies)
        RemoveOwnStaleFileAt(folder.Get(), name.constData(), 0);
    for (const QByteArray& name : scripts)
        RemoveOwnStaleFileAt(temp.Get(), name.constData(), kScriptAgeSeconds);
}
