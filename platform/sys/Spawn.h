#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// Splits a command line into arguments the way the program's own command lines are written:
// blanks and tabs separate arguments, double quotes group, and "" inside quotes stands for one
// double quote. Backslashes are plain characters, so Windows-style paths pass through.
QStringList SplitCommandLine(const QString& commandLine);

struct TSpawnResult
{
    pid_t Pid = -1;  // the new process; -1 when none was created
    int Error = 0;   // errno of the failed creation; 0 on success
};

// Starts argv[0] (searched in PATH when it holds no '/') with the given arguments, without a
// shell, in `workFolder` when not empty. The child inherits the environment and no more than
// the standard handles the caller has.
TSpawnResult SpawnProcess(const QStringList& argv, const QString& workFolder);

// The exit code once the process has ended (128 + signal number when a signal ended it), and
// the process is reaped; nullopt while it still runs.
std::optional<int> TryReapProcess(pid_t pid);

// Reaps the process on a background thread when it ends, so no zombie stays behind.
void ReapInBackground(pid_t pid);
