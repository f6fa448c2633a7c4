/*
 * Runs the KurvexUpdate executable from a temporary program folder against a temporary server
 * folder and judges it by its exit code, the files it leaves, its report and the program it starts
 * again. The fixture lays old and new files and puts shell scripts in a tools folder that comes
 * first in PATH, so the helper's calls to pkexec and the restarted program leave records that the
 * tests read back. Tests that need time to pass also put a sleep there, driven by ScriptClock. A
 * test changes files or scripts after SetUp and before it starts the helper, because the sums in
 * Steps belong to the files as SetUp laid them.
 */
#include "update/ShareUpdate.h"

#include "common/Process.h"
#include "platform/sys/Spawn.h"
#include "tests/support/TestSupport.h"
#include "tests/update/ScriptClock.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Whole seconds in local time. Put sets file times to the second, so a date read back with
// lastModified() can be compared for equality.
const QDateTime kOld(QDate(2024, 5, 1), QTime(10, 0, 0));
const QDateTime kNew(QDate(2024, 6, 1), QTime(10, 0, 0));

// A file that cannot be opened reads as "<missing>", so a failed comparison tells a lost file from
// an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Lowercase hex, the form in which Steps hands a sum to --copy.
QString Sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The installed helper, copied into a program folder of the test's own, with the program's
// old files beside it and the server's newer ones. pkexec is a stand-in that records how it was
// asked and runs the command as it is (or refuses, as a dismissed password dialog does).
class UpdateHelper : public ::testing::Test
{
protected:
    // Also called by hand between the cases of one test. The caller must empty the program folder
    // first, because QFile::copy does not overwrite and the ASSERT on the helper's copy would
    // fail.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(Program()));
        ASSERT_TRUE(QDir().mkpath(Server()));
        ASSERT_TRUE(QDir().mkpath(m_dir.File(u"tools"_qs)));
        ::chmod(QFile::encodeName(m_dir.Path()).constData(), 0755);
        ASSERT_TRUE(QFile::copy(kvtest::BinDir() + u"/KurvexUpdate"_qs, Helper()));
        ::chmod(QFile::encodeName(Helper()).constData(), 0755);
        // The mode 0751 differs from the 0644 of the server's copy, so a test can tell whether the
        // installed program kept the old file's mode or took the new one's.
        Put(Program() + u"Kurvex"_qs, "old program", kOld, 0751);
        Put(Program() + u"libZantor.so"_qs, "old lib", kOld, 0644);
        // Has no counterpart on the server: it is there for the --remove step to delete.
        Put(Program() + u"KurvexSelvane"_qs, "old helper", kOld, 0644);
        Put(Server() + u"Kurvex.ex$"_qs, "new program", kNew, 0644);
        Put(Server() + u"libZantor.so"_qs, "new lib", kNew, 0644);
        // Writes one argument per line and then becomes the command through exec, so the command's
        // exit code is what the caller of pkexec gets.
        Pkexec("printf '%s\\n' \"$@\" > " + Record(u"pkexec"_qs) + "\nexec \"$@\"\n");
        // The program as started again: its failure mark and arguments, then "end".
        Put(m_dir.File(u"tools/restarted"_qs),
            "#!/bin/sh\n{ echo \"mark=$KURVEX_UPDATE_FAILED\"; printf '%s\\n' \"$@\"; echo end; } > " +
                Record(u"started.part"_qs) + "\nmv " + Record(u"started.part"_qs) + " " + Record(u"started"_qs) + "\n",
            kOld, 0755);
    }
    // A name with a space and a literal $HOME show that parameters reach the program unsplit and
    // unexpanded: the record must hold "a b.kvx" and "$HOME" on a line each.
    QStringList Then() const { return {u"--then"_qs, m_dir.File(u"tools/restarted"_qs), u"a b.kvx"_qs, u"$HOME"_qs}; }
    // Waits for the restarted program's record (the ceiling only guards against a hang).
    QByteArray Started() const
    {
        // Existence is enough here: the script writes started.part and renames it when complete,
        // so a file called started is never half written.
        kvtest::PollUntil([this] { return QFileInfo::exists(m_dir.File(u"started"_qs)); });
        return ReadAll(m_dir.File(u"started"_qs));
    }
    // Folder paths end in a slash, so names are appended to them directly.
    QString Program() const { return m_dir.File(u"opt/kurvex"_qs) + u'/'; }
    QString Server() const { return m_dir.File(u"share/Kurvex"_qs) + u'/'; }
    QString Helper() const { return Program() + u"KurvexUpdate"_qs; }
    // Quoted for use inside shell text. This holds as long as the temporary path has no single
    // quote in it.
    QByteArray Record(const QString& name) const { return ("'" + m_dir.File(name) + "'").toUtf8(); }
    // The order matters: the date is set after the file is closed, since writing would move it
    // again. The mode is set by chmod, so the umask has no say in it.
    void Put(const QString& path, const QByteArray& bytes, const QDateTime& when, int mode)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        timespec times[2] = {};
        times[0].tv_sec = times[1].tv_sec = when.toSecsSinceEpoch();
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
    // May be called again after SetUp to give pkexec another behaviour for one test; the former
    // script is removed first.
    void Pkexec(const QByteArray& body)
    {
        const QString path = m_dir.File(u"tools/pkexec"_qs);
        QFile::remove(path);
        Put(path, "#!/bin/sh\n" + body, kOld, 0755);
    }
    // The steps that bring the new program and library and remove the old helper program.
    QStringList Steps() const
    {
        // A --copy takes three words, the name in the program folder, the sum and the source,
        // while a --remove takes one. The sums are those of the bytes SetUp writes, so changing a
        // source afterwards makes it differ from its sum.
        return {u"--copy"_qs,   u"Kurvex"_qs,        Sha256("new program"), Server() + u"Kurvex.ex$"_qs,
                u"--remove"_qs, u"KurvexSelvane"_qs, u"--copy"_qs,          u"libZantor.so"_qs,
                Sha256("new lib"), Server() + u"libZantor.so"_qs};
    }
    // Blocks until the helper ends. Tests that must act while it is at work use SpawnProcess and
    // TryReapProcess instead.
    int Run(const QStringList& arguments)
    {
        return ExecProcessArgs(QStringList{Helper()} + arguments, 0, true, QString(), nullptr).ExitCode;
    }
    // Holds for an update that failed at any step: the old contents are still there, the file to
    // be removed included, and no staged copy lies beside them.
    void ExpectNothingReplaced()
    {
        EXPECT_EQ(ReadAll(Program() + u"Kurvex"_qs), "old program");
        EXPECT_EQ(ReadAll(Program() + u"libZantor.so"_qs), "old lib");
        EXPECT_EQ(ReadAll(Program() + u"KurvexSelvane"_qs), "old helper");
        // QDir::Hidden is needed because staged names begin with a dot, as in
        // .Kurvex.txt.kvupdate, and would be left out of the listing otherwise.
        const QStringList left = QDir(Program()).entryList({u"*.kvupdate"_qs}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
    QStringList Report() const { return QString::fromUtf8(ReadAll(m_dir.File(u"Kurvex.update"_qs))).split(u'\n'); }

    // Must stay declared before m_path, whose initializer asks it for the tools folder.
    kvtest::TempDir m_dir;
    // The tools folder comes first, so a pkexec or sleep laid there is found before the system's.
    kvtest::ScopedEnv m_path{"PATH", (m_dir.File(u"tools"_qs) + u":/usr/bin:/bin"_qs).toLocal8Bit().constData()};
};

TEST_F(UpdateHelper, AsksForTheRightsForItsOwnInstallAndPutsTheCheckedCopiesInPlace)
{
    EXPECT_EQ(Run(QStringList{u"--report"_qs, m_dir.File(u"Kurvex.update"_qs), u"--id"_qs, u"Kurvex.ex$ 1"_qs} +
                  Steps() + Then()),
              0);
    // Nothing follows "mark=", so the program was not told of a failure; compare "mark=1" after
    // refused rights.
    EXPECT_EQ(Started(), "mark=\na b.kvx\n$HOME\nend\n") << "started again as the user, with its parameters";
    // The command run with rights is the helper itself with --install and the steps. The report,
    // the id and the restart are not passed on. The empty last entry comes from splitting after
    // the final newline.
    const QStringList asked = QStringList{Helper(), u"--install"_qs} + Steps() + QStringList{QString()};
    EXPECT_EQ(QString::fromUtf8(ReadAll(m_dir.File(u"pkexec"_qs))).split(u'\n'), asked);
    EXPECT_EQ(ReadAll(Program() + u"Kurvex"_qs), "new program");
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(Program() + u"Kurvex"_qs).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u) << "the program keeps its own mode";
    EXPECT_EQ(QFileInfo(Program() + u"Kurvex"_qs).lastModified(), kNew) << "and gets the server copy's date";
    EXPECT_EQ(ReadAll(Program() + u"libZantor.so"_qs), "new lib");
    EXPECT_FALSE(QFileInfo::exists(Program() + u"KurvexSelvane"_qs));
    EXPECT_FALSE(QFileInfo::exists(m_dir.File(u"Kurvex.update"_qs))) << "nothing to report";
    EXPECT_TRUE(QDir(Program()).entryList({u"*.kvupdate"_qs}, QDir::Files | QDir::Hidden).isEmpty());
}

// Each case spoils one thing and expects exit code 1, untouched files and its own reason in the
// report.
TEST_F(UpdateHelper, InstallsNothingItWasNotGivenOrThatChangedAndReportsWhy)
{
    const QString s = Server();
    // An empty before leaves the files as SetUp laid them. The reason is the end of the reported
    // line, since the paths in it may begin with the temporary folder, which differs from run to
    // run.
    const struct Case {
        const char* what;
        QStringList steps;
        std::function<void()> before;
        const char* reason;
    } cases[] = {
        {"a copy that changed on the server after the look", Steps(),
         [this] { Put(Server() + u"libZantor.so"_qs, "evil lib", kNew, 0644); },
         "/share/Kurvex/libZantor.so changed after it was looked at."},
        {"a copy that is gone", Steps(), [this] { QFile::remove(Server() + u"libZantor.so"_qs); },
         "/share/Kurvex/libZantor.so could not be read."},
        {"a file that is not the program's", {u"--copy"_qs, u"../../etc/cron.d/x"_qs, Sha256("new lib"), s + u"libZantor.so"_qs},
         {}, "../../etc/cron.d/x is no file of the program."},
        {"a removal that is not the program's", {u"--remove"_qs, u"KurvexUpdate"_qs}, {},
         "KurvexUpdate is no file of the program."},
        {"a relative source", {u"--copy"_qs, u"Kurvex"_qs, Sha256("new program"), u"share/Kurvex.ex$"_qs}, {},
         "share/Kurvex.ex$ is no absolute path."},
        {"no SHA-256", {u"--copy"_qs, u"Kurvex"_qs, u"none"_qs, s + u"Kurvex.ex$"_qs}, {}, "none is no SHA-256."},
        {"a folder that others can write", Steps(),
         [this] { ::chmod(QFile::encodeName(Program()).constData(), 0777); }, "can be changed by others than its owner."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(m_dir.File(u"Kurvex.update"_qs));
        // Both folders are laid anew, because a case may have changed or deleted a source and
        // SetUp cannot copy the helper over an existing one.
        QDir(Server()).removeRecursively();
        QDir(Program()).removeRecursively();
        SetUp();
        // Runs after SetUp, so the sums in the steps are already those of the unchanged files.
        if (c.before)
            c.before();
        EXPECT_EQ(Run(QStringList{u"--report"_qs, m_dir.File(u"Kurvex.update"_qs), u"--id"_qs, u"one update"_qs} +
                      c.steps),
                  1);
        ::chmod(QFile::encodeName(Program()).constData(), 0755);
        ExpectNothingReplaced();
        const QStringList report = Report();
        // Must be an ASSERT: the two lines below index into the list, which has one entry if no
        // report was written.
        ASSERT_EQ(report.size(), 3) << report.join(u'|').toStdString();
        EXPECT_EQ(report[0], u"one update"_qs);
        EXPECT_TRUE(report[1].endsWith(QString::fromUtf8(c.reason))) << report[1].toStdString();
    }
}

TEST_F(UpdateHelper, WaitsForTheProgramAndReportsRefusedRights)
{
    // The test holds the helper's clock: while the helper waits in a second, it has looked at
    // the program and found it running.
    ScriptClock clock(m_dir);
    Put(m_dir.File(u"tools/sleep"_qs), "#!/bin/sh\n" + clock.Tool(), kOld, 0755);
    clock.Hold();
    // Replaces the pkexec of SetUp: it leaves a trace of being asked and then ends with 126,
    // pkexec's exit code for a dismissed dialog, without running the command.
    Pkexec("echo asked > " + Record(u"pkexec"_qs) + "\nexit 126\n");
    RunningProgram running;
    ASSERT_GT(running.Pid, 0);
    // Started without waiting, as the test has to end the program while the helper is still
    // looking at it.
    const TSpawnResult helper = SpawnProcess(QStringList{Helper(), u"--wait"_qs, QString::number(running.Pid),
                                                         u"--report"_qs, m_dir.File(u"Kurvex.update"_qs),
                                                         u"--id"_qs, u"one update"_qs} +
                                                 Steps() + Then(),
                                             QString());
    ASSERT_GT(helper.Pid, 0);
    // In second 1 the helper has found the program running and is let go. In second 2 it has found
    // it running again; the program is ended before the tick, so the third look is the first that
    // can find it gone. Ending it after the tick would leave that to chance.
    for (int second = 1; second <= 2; ++second) {
        ASSERT_TRUE(clock.Asleep(second, helper.Pid)) << second;
        EXPECT_FALSE(QFileInfo::exists(m_dir.File(u"pkexec"_qs))) << "no rights asked for while the program runs";
        if (second == 2)
            running.End();
        clock.Tick();
    }
    std::optional<int> code;
    // The lambda keeps the exit code in code as it polls. A value means the child has been reaped,
    // so it must not be waited for again.
    ASSERT_TRUE(kvtest::PollUntil([&] { return (code = TryReapProcess(helper.Pid)).has_value(); }));
    EXPECT_EQ(code.value_or(-1), 1);
    EXPECT_EQ(clock.Slept(), "1\n1\n") << "the look after the program ended found it gone";
    EXPECT_EQ(ReadAll(m_dir.File(u"pkexec"_qs)), "asked\n");
    EXPECT_EQ(Report(), QStringList({u"one update"_qs, u"the administrator's rights were not given."_qs, QString()}));
    ExpectNothingReplaced();
    // The restart happens on failure too, with the same parameters, but with the mark set to 1.
    EXPECT_EQ(Started(), "mark=1\na b.kvx\n$HOME\nend\n") << "the old program again, told of the failure";
}

// A program that does not end within a minute of the helper's clock gets no new files: the
// helper asks for no rights, reports why and starts no second program.
TEST_F(UpdateHelper, GivesUpOnAProgramThatDoesNotEnd)
{
    ScriptClock clock(m_dir);
    // The clock is not held here, so the sleeps go by without a Tick and Run can block until the
    // helper gives up.
    Put(m_dir.File(u"tools/sleep"_qs), "#!/bin/sh\n" + clock.Tool(), kOld, 0755);
    RunningProgram running;
    ASSERT_GT(running.Pid, 0);
    EXPECT_EQ(Run(QStringList{u"--wait"_qs, QString::number(running.Pid), u"--report"_qs,
                              m_dir.File(u"Kurvex.update"_qs), u"--id"_qs, u"one update"_qs} +
                  Steps() + Then()),
              1);
    // Sixty looks each followed by a sleep of 1, so the record is sixty lines of "1".
    EXPECT_EQ(clock.Slept(), QByteArray("1\n").repeated(60).toStdString()) << "a minute, a second at a time";
    EXPECT_FALSE(QFileInfo::exists(m_dir.File(u"pkexec"_qs))) << "no rights asked for";
    EXPECT_EQ(Report(), QStringList({u"one update"_qs, u"the program did not end."_qs, QString()}));
    ExpectNothingReplaced();
    // Looked at directly, as Started would poll for a file that is not expected to come.
    EXPECT_FALSE(QFileInfo::exists(m_dir.File(u"started"_qs)));
}

// A source that is no regular file, given as the second copy after a sound first one: the install
// part must neither wait on it nor leave anything staged, the first copy's staged file included,
// nor one an earlier, killed install left.
TEST_F(UpdateHelper, ReadsNoSourceThatIsNoRegularFileAndLeavesNothingStaged)
{
    const QString fifo = Server() + u"Kurvex.txt"_qs;
    const struct Case
    {
        const char* what;
        QString source;
    } cases[] = {
        {"a pipe nobody writes to", fifo},
        {"a device", u"/dev/null"_qs},
        {"a folder", Server()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pipe of the case before is still there, and mkfifo fails on an existing name.
        QFile::remove(fifo);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        // The first copy is good, so it may already be staged when the second is refused. That is
        // the moment at which a staged file could be left behind.
        const QStringList steps{u"--copy"_qs,
                                u"Kurvex"_qs,
                                Sha256("new program"),
                                Server() + u"Kurvex.ex$"_qs,
                                u"--copy"_qs,
                                u"Kurvex.txt"_qs,
                                Sha256(""),
                                c.source};
        QFile::remove(m_dir.File(u"Kurvex.update"_qs));
        // What an earlier install that was killed left: it goes as well.
        Put(Program() + u".Kurvex.txt.kvupdate"_qs, "", kOld, 0600);
        // Started apart, so that a helper that hangs fails the test instead of holding it.
        const TSpawnResult helper =
            SpawnProcess(QStringList{Helper(), u"--report"_qs, m_dir.File(u"Kurvex.update"_qs), u"--id"_qs,
                                     u"one update"_qs} +
                             steps,
                         QString());
        ASSERT_GT(helper.Pid, 0);
        std::optional<int> code;
        // Not asserted at once: if the helper hangs, it must first be released and reaped below,
        // or it would outlive the test.
        kvtest::PollUntil([&] { return (code = TryReapProcess(helper.Pid)).has_value(); });
        if (!code) {
            // Let a reader blocked on the pipe go, so the helper ends and is reaped.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK the open fails at once when no one has the pipe open for reading.
            // When a reader is there, closing the writer again gives it the end of the file.
            if (writer >= 0)
                ::close(writer);
            int status = 0;
            ::waitpid(helper.Pid, &status, 0);
        }
        ASSERT_TRUE(code.has_value()) << "the helper waited on its source";
        EXPECT_EQ(*code, 1);
        ExpectNothingReplaced();
        EXPECT_EQ(Report(),
                  QStringList({u"one update"_qs, c.source + u" is no regular file."_qs, QString()}));
        // The name given in the refused step must not appear in the program folder, not even
        // empty.
        EXPECT_FALSE(QFileInfo::exists(Program() + u"Kurvex.txt"_qs));
    }
}

} // namespace
