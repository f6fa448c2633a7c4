// The archive fuzz target works in a folder of its own in the temporary folder. A run takes it
// away at its end, and one that ended without its clean-up (a finding, a kill) leaves it for the
// next run to take away; the folder of a run still going stays.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process id that no process has any more.
qint64 EndedPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST(UnlhaFuzzTarget, LeavesNothingInTheTemporaryFolder)
{
    kvtest::TempDir tmp;
    const QString stale = QStringLiteral("kv-unlha-fuzz-%1-Ab12Cd").arg(EndedPid());
    const QString live = QStringLiteral("kv-unlha-fuzz-%1-Ef34Gh").arg(::getpid());
    for (const QString& folder : {stale, live}) {
        ASSERT_TRUE(QDir().mkpath(tmp.File(folder + QStringLiteral("/out/sub"))));
        tmp.Write(folder + QStringLiteral("/input.lzh"), "junk");
        tmp.Write(folder + QStringLiteral("/out/sub/member.txt"), "1 2\n");
    }
    const QString corpus = (kvtest::SourceDir() + QStringLiteral("/fuzz/unlha/corpus/fuzz_unlha_archive/"));
    const QString junk = tmp.Write(QStringLiteral("junk.bin"), QByteArray("-lh5-\0\0\0\0", 9));

    QProcess replay;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.Path());
    replay.setProcessEnvironment(env);
    replay.start((kvtest::BinDir() + QStringLiteral("/unlha_fuzz_replay")),
                 {corpus + QStringLiteral("seed_lh0.lzh"), corpus + QStringLiteral("seed_lh5.lzh"), junk});
    ASSERT_TRUE(replay.waitForFinished(kvtest::CeilingMs)) << replay.errorString().toStdString();
    EXPECT_EQ(replay.exitCode(), 0) << replay.readAllStandardError().toStdString();

    EXPECT_EQ(QDir(tmp.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("junk.bin"), live}));
}

} // namespace
