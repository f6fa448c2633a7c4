/*
 * Splits a command line into arguments, starts a child process from such a list, and collects the
 * child's end. The pid that SpawnProcess returns goes to TryReapProcess, which polls without
 * blocking, or to ReapInBackground, which blocks on a thread of its own. A pid needs one waiter
 * only, since the first waitpid that succeeds uses up the exit status.
 */
#include "platform/sys/Spawn.h"

#include <QByteArray>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

// For example, a "b ""c""" d gives three arguments: a, then b "c", then d. In the run of three
// quotes the first two add one quote and the third closes the group.
QStringList SplitCommandLine(const QString& commandLine)
{
    QStringList args;
    QString current;
    // Kept apart from current being empty, so that a bare "" still yields an empty argument.
    bool inToken = false;
    bool inQuotes = false;
    const qsizetype n = commandLine.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = commandLine[i];
        if (c == QLatin1Char('"')) {
            inToken = true;
            if (inQuotes && i + 1 < n && commandLine[i + 1] == QLatin1Char('"')) {
                current += QLatin1Char('"');
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inToken) {
                args << current;
                current.clear();
                inToken = false;
            }
        } else {
            inToken = true;
            current += c;
        }
    }
    // A quote left open takes everything up to the end as one argument.
    if (inToken)
        args << current;
    return args;
}

namespace {

// A child ended by signal 9 gives 128 + 9 = 137.
int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

} // namespace

TSpawnResult SpawnProcess(const QStringList& argv, const QString& workFolder)
{
    TSpawnResult result;
    if (argv.isEmpty() || argv.front().isEmpty()) {
        result.Error = ENOENT;
        return result;
    }
    // Owns the bytes that cargv points into, so it is filled before any pointer is taken and must
    // outlive the spawn call.
    std::vector<QByteArray> storage;
    storage.reserve(argv.size());
    for (const QString& a : argv)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> cargv;
    for (QByteArray& a : storage)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = workFolder.toLocal8Bit();
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        result.Error = rc;
        return result;
    }
    result.Pid = pid;
    return result;
}

std::optional<int> TryReapProcess(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // With WNOHANG, 0 means that the child exists but has not ended.
    if (r == 0)
        return std::nullopt;
    if (r < 0)
        return 0; // not our child any more: someone else reaped it
    return ExitCodeOf(status);
}

void ReapInBackground(pid_t pid)
{
    // The pid is captured by value because the detached thread outlives this call.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
