#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

// Waits up to `limit` for the child to end; answers whether it ended, with its status.
bool WaitFor(pid_t pid, int& status, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Ends the child if a failed assertion leaves the test early, so no program outlives it.
struct ChildGuard
{
    pid_t pid = 0;
    ~ChildGuard()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// How many of the process's threads are the toolkit's pool threads (named so by the toolkit).
int PoolThreads(pid_t pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)")
            ++count;
    }
    return count;
}

} // namespace

// Started with folders of its own, so its socket and settings meet no other run.
TEST(AppSmoke, StartsStaysUpAndEndsOnSigterm)
{
    const QString exe = kvtest::BinDir() + QStringLiteral("/Kurvex");
    ASSERT_TRUE(QFileInfo(exe).isExecutable()) << exe.toStdString();

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen")) << program.Failure().toStdString();
    // Up and serving: its socket takes senders, and it still runs.
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    int status = 0;
    if (!program.Running())
        FAIL() << "Kurvex ended once it was up";

    ASSERT_TRUE(program.Signal(SIGTERM));
    ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << "Kurvex did not end on SIGTERM";
    const bool byTerm = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    const bool cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(byTerm || cleanExit) << "status " << status;
}

// The program alone in a folder, without its equation library beside it: it must not find the
// library anywhere else, and it ends at once with exit code 2 (the message goes through the
// dialog seam, which nobody answers on the offscreen platform).
TEST(AppSmoke, WithoutItsEquationLibraryEndsWithTwo)
{
    kvtest::TempDir folder;
    const QString exe = folder.File(QStringLiteral("Kurvex"));
    ASSERT_TRUE(QFile::copy(kvtest::BinDir() + QStringLiteral("/Kurvex"), exe));

    const QByteArray path = exe.toLocal8Bit();
    char* const argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(0, posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ));
    ChildGuard guard{pid};

    int status = 0;
    ASSERT_TRUE(WaitFor(pid, status, std::chrono::milliseconds(kvtest::CeilingMs))) << "Kurvex kept running";
    guard.pid = 0;
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// The started program paints its window and exports a page without spreading the toolkit's
// fills over a pool of threads: it keeps the toolkit's pool to one thread, which a fill of
// the page (a large white area, long axis lines) would otherwise wake several of.
TEST(AppSmoke, PaintingKeepsTheToolkitsPoolToOneThread)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({sample}, "offscreen") && program.WaitForSocket())
        << program.Failure().toStdString();
    const QString png = dir.File(QStringLiteral("page.png"));
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 100, png.toUtf8()), 1)
        << program.Stderr().toStdString();
    ASSERT_TRUE(QFileInfo(png).size() > 0);
    EXPECT_LE(PoolThreads(program.Pid()), 1);
}
