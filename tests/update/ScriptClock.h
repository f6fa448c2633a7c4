#pragma once

// The clock of the update's shell scripts, held by a test: the scripts wait for the program a
// second at a time with `sleep 1`, found on their PATH.

#include "platform/sys/Spawn.h"
#include "tests/support/TestSupport.h"
#include "update/UpdateScript.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The script's clock: the `sleep` it finds first on its PATH. Every call is one second of the
// script's wait, recorded in "slept". Free, a second passes at once; held (Hold()), each call
// waits until the test lets its second pass, so the test knows where the script is.
class ScriptClock
{
public:
    explicit ScriptClock(const kvtest::TempDir& dir)
        : m_slept(dir.File(QStringLiteral("slept"))), m_clock(dir.File(QStringLiteral("clock")))
    {
    }
    QByteArray Tool() const
    {
        return "echo \"$*\" >> " + ShellQuote(m_slept).toUtf8() + "\n[ -p " + ShellQuote(m_clock).toUtf8() +
               " ] && read tick < " + ShellQuote(m_clock).toUtf8() + "\nexit 0\n";
    }
    void Hold() const { ASSERT_EQ(::mkfifo(QFile::encodeName(m_clock).constData(), 0600), 0); }
    // The seconds the script has begun to wait, one line each.
    std::string Slept() const
    {
        QFile f(m_slept);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // Starts the clock afresh.
    void Reset() const { QFile::remove(m_slept); }
    // Waits until the script (process `script`) is in its n-th second of waiting (it has looked
    // n times and found the program running); false when it ended first. The clock must be held.
    bool Asleep(int n, pid_t script)
    {
        const QByteArray name = QFile::encodeName(m_clock);
        bool ended = false;
        kvtest::PollUntil([&] {
            const std::string slept = Slept();
            if (std::count(slept.begin(), slept.end(), '\n') == n) {
                // Opens only while the n-th call waits on the clock for its second.
                m_tick = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (m_tick >= 0)
                    return true;
            }
            siginfo_t info{};
            ended = ::waitid(P_PID, id_t(script), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == script;
            return ended;
        });
        return m_tick >= 0;
    }
    // Lets the second the script waits in pass.
    void Tick()
    {
        ASSERT_GE(m_tick, 0);
        EXPECT_EQ(::write(m_tick, "1\n", 2), 2);
        ::close(m_tick);
        m_tick = -1;
    }

private:
    QString m_slept, m_clock;
    int m_tick = -1;
};

// A process that does not end by itself; killed when the test ends however it ends.
struct RunningProgram
{
    RunningProgram() : Pid(SpawnProcess({QStringLiteral("/bin/sleep"), QStringLiteral("infinity")}, QString()).Pid) {}
    ~RunningProgram() { End(); }
    void End()
    {
        if (Pid <= 0)
            return;
        ::kill(Pid, SIGKILL);
        int status = 0;
        ::waitpid(Pid, &status, 0);
        Pid = -1;
    }
    pid_t Pid;
};
