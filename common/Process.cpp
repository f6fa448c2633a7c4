#include "common/Process.h"

#include "common/EnvFolders.h"
#include "common/MessageSink.h"
#include "common/Quoting.h"
#include "common/SysFacts.h"
#include "platform/sys/Spawn.h"
#include "platform/sys/SysEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The command line the command workers started last; read and replaced as one step. Kept as a
// plain copy, so no text buffer is shared with (and freed from) another thread.
std::mutex g_lastCommandMutex;
std::u16string g_lastCommand;

// A copy that shares no buffer with the original, for text handed to another thread.
QString DeepCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}
std::atomic<int> g_activeCommandThreads{0};

std::mutex g_lookupMutex;
TDesktopCommandLookup g_desktopLookup;
TLaunchWatchClock g_watchClock;

qint64 WatchClockNow()
{
    TLaunchWatchClock clock;
    {
        std::lock_guard<std::mutex> lock(g_lookupMutex);
        clock = g_watchClock;
    }
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString QuoteArgument(const QString& arg)
{
    if (!arg.isEmpty() && !arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('\t')) &&
        !arg.contains(QLatin1Char('"')))
        return arg;
    QString quoted = arg;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A command line to show for arguments already split.
QString JoinArguments(const QStringList& argv)
{
    QStringList shown;
    for (const QString& a : argv)
        shown << QuoteArgument(a);
    return shown.join(QLatin1Char(' '));
}

void ReportStartFailure(const QString& commandLine, int error, TMessageSink* messages)
{
    TUserMessage message;
    message.Text = QStringLiteral("CreateProcess error:\ncommand > ") + commandLine +
                   QStringLiteral("\nerror code = ") + QString::number(unsigned(error)) +
                   QStringLiteral("\n") + GetSystemErrorText(error);
    message.Owner = TMessageOwner::Active;
    message.Seconds = 10;
    TellUser(messages, message);
}

TExecResult Exec(const QStringList& argv, const QString& shownCommand, bool wait, const QString& workFolder,
                 TMessageSink* messages)
{
    TExecResult result;
    const TSpawnResult spawned = SpawnProcess(argv, workFolder);
    if (spawned.Pid < 0) {
        ReportStartFailure(shownCommand, spawned.Error, messages);
        return result;
    }
    result.Started = true;
    if (!wait) {
        if (const std::optional<int> code = TryReapProcess(spawned.Pid)) {
            result.Ended = true;
            result.ExitCode = *code;
        } else {
            result.ExitCode = kStillActive;
            ReapInBackground(spawned.Pid);
        }
        return result;
    }
    // Short slices, each followed by the program's pending events, so the windows stay
    // responsive for as long as the process runs.
    const bool pumpEvents = QCoreApplication::instance() &&
                            QThread::currentThread() == QCoreApplication::instance()->thread();
    for (;;) {
        if (const std::optional<int> code = TryReapProcess(spawned.Pid)) {
            result.Ended = true;
            result.ExitCode = *code;
            return result;
        }
        if (pumpEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CommandThreadRun(const QString& commandLine, const QString& workFolder)
{
    {
        std::lock_guard<std::mutex> lock(g_lastCommandMutex);
        const std::u16string command = commandLine.toStdU16String();
        if (command == g_lastCommand) {
            --g_activeCommandThreads;
            return;
        }
        // Set before the start: a command line that fails is not tried again this way.
        g_lastCommand = command;
    }
    const TSpawnResult spawned = SpawnProcess(SplitCommandLine(commandLine), workFolder);
    --g_activeCommandThreads;
    // Nobody waits for the process; it is only reaped when it ends.
    if (spawned.Pid >= 0)
        ReapInBackground(spawned.Pid);
}

// Exec lines of desktop entries use field codes; the file or address becomes "%1" as in the
// commands the rest of the program handles, the other field codes go, and any other "%" text
// (an environment folder token, say) stays.
QString ExecLineToCommand(const QString& exec)
{
    QString out;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c != QLatin1Char('%') || i + 1 >= exec.size()) {
            out += c;
            continue;
        }
        const QChar code = exec[i + 1];
        if (code == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if (QStringLiteral("fFuU").contains(code)) {
            out += QStringLiteral("%1");
            ++i;
        } else if (QStringLiteral("ickdDnNvm").contains(code)) {
            ++i; // codes that stand for nothing we pass on
        } else {
            out += c; // not a field code: plain text such as %PROGRAMFILES%
        }
    }
    return out.trimmed();
}

QString ReadDesktopExec(const QString& desktopFile)
{
    QFile f(desktopFile);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine(64 * 1024)).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return QString();
}

QString FindDesktopFile(const QString& id)
{
    QStringList roots;
    const std::optional<QString> dataHome = GetEnv(QStringLiteral("XDG_DATA_HOME"));
    const std::optional<QString> home = GetEnv(QStringLiteral("HOME"));
    if (dataHome && !dataHome->isEmpty())
        roots << *dataHome;
    else if (home && !home->isEmpty())
        roots << *home + QStringLiteral("/.local/share");
    const std::optional<QString> dataDirs = GetEnv(QStringLiteral("XDG_DATA_DIRS"));
    roots << (dataDirs && !dataDirs->isEmpty() ? *dataDirs : QStringLiteral("/usr/local/share:/usr/share"))
                 .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& root : roots) {
        const QString path = root + QStringLiteral("/applications/") + id;
        if (QFileInfo(path).isFile())
            return path;
        // "vendor-app.desktop" may live as vendor/app.desktop.
        const QString nested = root + QStringLiteral("/applications/") + QString(id).replace(QLatin1Char('-'), QLatin1Char('/'));
        if (QFileInfo(nested).isFile())
            return nested;
    }
    return QString();
}

QString RealDesktopCommandFor(const QString& mimeType)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return QString();
    }
    const QString id = QString::fromUtf8(query.readAllStandardOutput()).trimmed().section(QLatin1Char(';'), 0, 0);
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return QString();
    const QString file = FindDesktopFile(id);
    return file.isEmpty() ? QString() : ReadDesktopExec(file);
}

// A browser launcher (a sandbox runner, env, a wrapper script) that cannot use its arguments
// ends at once with an error, while a browser keeps running or hands the address to one that
// runs and ends well. This long is a launch watched for such an end.
constexpr int LaunchWatchMs = 500;

enum class TLaunch { Going, NotStarted, Failed };

// Starts argv without a message and watches it for watchMs; `error` receives the system's
// error number of a process that could not be created.
TLaunch LaunchWatched(const QStringList& argv, int& error, int watchMs)
{
    const TSpawnResult spawned = SpawnProcess(argv, QString());
    if (spawned.Pid < 0) {
        error = spawned.Error;
        return TLaunch::NotStarted;
    }
    const bool pumpEvents = QCoreApplication::instance() &&
                            QThread::currentThread() == QCoreApplication::instance()->thread();
    const qint64 start = WatchClockNow();
    for (;;) {
        if (const std::optional<int> code = TryReapProcess(spawned.Pid))
            return *code == 0 ? TLaunch::Going : TLaunch::Failed;
        if (WatchClockNow() - start >= watchMs)
            break;
        if (pumpEvents)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ReapInBackground(spawned.Pid);
    return TLaunch::Going;
}

QString TrimBlanksAndControls(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

} // namespace

TExecResult ExecProcess(const QString& commandLine, int showState, bool wait, const QString& workFolder,
                        TMessageSink* messages)
{
    (void)showState;
    return Exec(SplitCommandLine(commandLine), commandLine, wait, workFolder, messages);
}

TExecResult ExecProcessArgs(const QStringList& argv, int showState, bool wait, const QString& workFolder,
                            TMessageSink* messages)
{
    (void)showState;
    return Exec(argv, JoinArguments(argv), wait, workFolder, messages);
}

int RunCommand(const QString& commandLine, bool wait, int showState, bool onThread, const QString& workFolder,
               TMessageSink* messages)
{
    if (wait || !onThread)
        return ExecProcess(commandLine, showState, wait, workFolder, messages).Started ? 1 : 0;
    ++g_activeCommandThreads;
    std::thread(CommandThreadRun, DeepCopy(commandLine), DeepCopy(workFolder)).detach();
    return 1;
}

int ActiveCommandThreads()
{
    return g_activeCommandThreads.load();
}

void SetDesktopCommandLookup(TDesktopCommandLookup lookup)
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    g_desktopLookup = std::move(lookup);
}

void SetLaunchWatchClock(TLaunchWatchClock clock)
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    g_watchClock = std::move(clock);
}

QString DesktopCommandFor(const QString& mimeType)
{
    TDesktopCommandLookup lookup;
    {
        std::lock_guard<std::mutex> lock(g_lookupMutex);
        lookup = g_desktopLookup;
    }
    return lookup ? lookup(mimeType) : RealDesktopCommandFor(mimeType);
}

QString GetAssociatedCommand(const QString& extension, bool stripPlaceholders)
{
    if (extension.isEmpty())
        return QString();
    QString ext = extension;
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    ext = ext.toLower();
    const QMimeDatabase db;
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x") + ext);
    if (types.isEmpty())
        return QString();
    QString command = ExecLineToCommand(DesktopCommandFor(types.front().name()));
    command = ExpandEnvFolders(command);
    if (stripPlaceholders) {
        if (command.contains(QLatin1String("%1"))) {
            command.remove(QStringLiteral("\"%1\""));
            command.remove(QStringLiteral("%1"));
        }
        command.remove(QStringLiteral("\"%L\""));
        // Only a command that is one quoted field loses its quotes: a quoted program followed
        // by quoted arguments keeps them all.
        command = DequoteText(TrimBlanksAndControls(command), QLatin1Char('"'));
    }
    return command;
}

QStringList DesktopExecArguments(const QString& exec, const QString& target)
{
    // The value's own escapes first (a desktop file writes "\s" for a space and so on); what is
    // left is the quoting of the command line.
    QString line;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c != QLatin1Char('\\') || i + 1 >= exec.size()) {
            line += c;
            continue;
        }
        const QChar next = exec[++i];
        switch (next.unicode()) {
        case 's': line += QLatin1Char(' '); break;
        case 'n': line += QLatin1Char('\n'); break;
        case 't': line += QLatin1Char('\t'); break;
        case 'r': line += QLatin1Char('\r'); break;
        case '\\': line += QLatin1Char('\\'); break;
        default: line += c; line += next; break;
        }
    }

    QStringList args;
    bool targetPlaced = false;
    QString arg;
    bool inArg = false;     // something, even an empty quoted text, was written to arg
    bool onlyCodes = true;  // arg holds nothing but dropped field codes so far
    auto finish = [&] {
        if (inArg && !(onlyCodes && arg.isEmpty()))
            args << arg;
        arg.clear();
        inArg = false;
        onlyCodes = true;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            finish();
            continue;
        }
        inArg = true;
        if (c == QLatin1Char('"')) {
            // Quoted text is taken as it stands: no field codes inside, a backslash escapes
            // the next character.
            onlyCodes = false;
            for (++i; i < line.size() && line[i] != QLatin1Char('"'); ++i) {
                if (line[i] == QLatin1Char('\\') && i + 1 < line.size())
                    ++i;
                arg += line[i];
            }
            continue;
        }
        if (c == QLatin1Char('%') && i + 1 < line.size()) {
            const QChar code = line[++i];
            if (code == QLatin1Char('%')) {
                arg += code;
                onlyCodes = false;
            } else if (QStringLiteral("fFuU").contains(code)) {
                // The address is one argument of its own, or one part of an argument; it is
                // placed once, as one address is all there is.
                if (!targetPlaced)
                    arg += target;
                targetPlaced = true;
                onlyCodes = false;
            } else if (!QStringLiteral("ickdDnNvm").contains(code)) {
                arg += c;
                arg += code;
                onlyCodes = false;
            }
            continue;
        }
        arg += c;
        onlyCodes = false;
    }
    finish();
    if (!args.isEmpty() && !targetPlaced)
        args << target;
    return args;
}

bool OpenUrl(const QString& address, TMessageSink* messages)
{
    return OpenUrl(address, LaunchWatchMs, messages);
}

bool OpenUrl(const QString& address, int watchMs, TMessageSink* messages)
{
    const QString url = address.contains(QLatin1String("://")) ? address : QStringLiteral("http://") + address;
    // The browser's entry is started with its own arguments, the address as one argument in
    // place of its placeholder, so nothing in the address can reach a shell or split into more
    // arguments. When the entry is missing, cannot start or fails at once, the desktop's
    // opener gets the address instead.
    const QStringList attempts[] = {
        DesktopExecArguments(DesktopCommandFor(QStringLiteral("x-scheme-handler/http")), url),
        {QStringLiteral("xdg-open"), url},
    };
    QString failedCommand;
    int failedError = 0;
    for (const QStringList& argv : attempts) {
        if (argv.isEmpty())
            continue;
        int error = 0;
        const TLaunch launch = LaunchWatched(argv, error, watchMs);
        if (launch == TLaunch::Going)
            return true;
        if (launch == TLaunch::NotStarted && failedCommand.isEmpty()) {
            failedCommand = JoinArguments(argv);
            failedError = error;
        }
    }
    // A browser that could not even be started is reported; one that started and failed has
    // said why itself.
    if (!failedCommand.isEmpty())
        ReportStartFailure(failedCommand, failedError, messages);
    return false;
}
