/*
 * Tests the update script at three levels: the quoting of single words, the exact text written for
 * a fixed plan, and the script run for real on temporary folders. UpdateFolders supplies dated
 * program and server folders and checks which steps PlanUpdate picks; UpdateRun adds fake programs
 * and commands that leave records. In a run, Plan takes the sums of the server's files,
 * WriteUpdateScript writes the script and /bin/sh executes it. Whatever a test does to the server
 * folder between Plan and the run therefore counts as a change after the look.
 */
#include "update/UpdateScript.h"

#include "common/FileQuery.h"
#include "common/Process.h"
#include "platform/rtl/FileUtils.h"
#include "platform/sys/Spawn.h"
#include "tests/support/TestSupport.h"
#include "tests/update/ScriptClock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Sets a file's last-write time (local time).
void Stamp(const QString& path, const QDateTime& when)
{
    // Access and write time are both set, to the whole second, so dates read back compare equal to
    // the constants below.
    timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = when.toSecsSinceEpoch();
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

const QDateTime kOld(QDate(2024, 5, 1), QTime(10, 0, 0));
const QDateTime kNew(QDate(2024, 6, 1), QTime(10, 0, 0));

// The text "<missing>" keeps a file that cannot be opened apart from an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Put in this file sets no mode, so whatever is to be executed needs this call after it.
void MakeRunnable(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), 0755);
}

// A process id that no process has any more.
qint64 EndedPid()
{
    // The waitpid is what makes the id free: a child that has ended but is not reaped still
    // answers kill -0, and the script would wait for it.
    const TSpawnResult spawned = SpawnProcess({QStringLiteral("true")}, QString());
    int status = 0;
    ::waitpid(spawned.Pid, &status, 0);
    return spawned.Pid;
}

// Waits for a file to appear and hold a complete record (its last line "end"); the ceiling
// only guards against a hang.
QByteArray WaitForRecord(const QString& path)
{
    // The fake programs write straight into their record, so the file may exist before it is
    // complete. The last line "end" is what tells that it is whole.
    kvtest::PollUntil([&path] { return ReadAll(path).endsWith("end\n"); });
    return ReadAll(path);
}

} // namespace

// Lets a real shell take the quoted text apart again, so what counts is how /bin/sh reads it.
TEST(ShellQuote, EveryTextComesBackAsOneWordUnchanged)
{
    const QString texts[] = {
        u""_qs, u"plain"_qs, u"with space"_qs, u"it's"_qs, u"''"_qs, u"$HOME and ${x}"_qs,
        u"`id` $(id)"_qs, u"back\\slash \"double\""_qs, u"line\nfeed\ttab"_qs, u"-n"_qs, u"データ 1.kvx"_qs,
        u"*?[a]"_qs,
    };
    for (const QString& text : texts) {
        // printf repeats its format for each argument and so marks where words end. "with space"
        // must give "with space|x|"; had the shell split it, the output would be "with|space|x|".
        // The x shows that the word after it is still a word of its own.
        const QString script = QStringLiteral("printf '%s|' ") + ShellQuote(text) + QStringLiteral(" x");
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        ASSERT_TRUE(sh.waitForFinished(kvtest::CeilingMs));
        EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), text + QStringLiteral("|x|")) << text.toStdString();
    }
    // A single quote cannot stand inside single quotes, so the text is closed, an escaped quote
    // added and the quotes opened again: it's becomes 'it'\''s'. The dollar needs nothing more.
    EXPECT_EQ(ShellQuote(u"it's $x"_qs), u"'it'\\''s $x'"_qs);
    EXPECT_EQ(ShellQuote(QString()), u"''"_qs);
}

TEST(UpdateScriptText, QuotesEveryPathAndParameterAndKeepsTheStepsInOrder)
{
    TUpdatePlan plan;
    plan.ProgramPid = 4242;
    plan.WaitSeconds = 60;
    // A step without a source is a removal. The last step has no sum, which the script must still
    // pass as an empty third word.
    plan.Steps = {
        {u"/srv/up date/Kurvex.ex$"_qs, u"/opt/my 'apps'/Kurvex"_qs, u"a1"_qs},
        {u"/srv/up date/Kurvex.txt"_qs, u"/opt/my 'apps'/Kurvex.txt"_qs, u"b2"_qs},
        {QString(), u"/opt/my 'apps'/KurvexSelvane"_qs},
        {u"/srv/up date/libZantor.so"_qs, u"/opt/my 'apps'/libZantor.so"_qs, QString()},
    };
    // The first entry is the program to start, the rest are its parameters.
    plan.Restart = {u"/opt/my 'apps'/Kurvex"_qs, u"a b.kvx"_qs, u"$HOME"_qs, u"`id`"_qs};
    plan.ScriptPath = u"/tmp/$$update0000ABCD12.sh"_qs;
    const QString text = UpdateScriptText(plan);
    EXPECT_TRUE(text.startsWith(u"#!/bin/sh\n"_qs));
    // Skips the newline before "n=0", so the comparison starts at the wait loop and leaves out
    // what the script defines before it. If the loop were not found, indexOf gives -1, the body
    // becomes the whole text and the comparison fails.
    const QString body = text.mid(text.indexOf(u"\nn=0\n"_qs) + 1);
    // All copies are brought before the first file is put in place, so one failed copy leaves the
    // program whole. The puts and the removal then follow the plan's order, and the .kvupdate
    // copies are deleted on success and failure alike. A program that is still running is not
    // started a second time. The test before the bare exit sets the exit code: 0 when failed is
    // empty, otherwise 1. With a limit of 60 the loop sleeps while n is 0 to 59 and gives up at
    // the next look.
    EXPECT_EQ(body, uR"SH(n=0
while kill -0 4242 2>/dev/null; do
	if [ "$n" -ge 60 ]; then
		running=1
		failed='the program did not end'
		break
	fi
	n=$((n + 1))
	sleep 1
done
bring '/srv/up date/Kurvex.ex$' '/opt/my '\''apps'\''/Kurvex' 'a1'
bring '/srv/up date/Kurvex.txt' '/opt/my '\''apps'\''/Kurvex.txt' 'b2'
bring '/srv/up date/libZantor.so' '/opt/my '\''apps'\''/libZantor.so' ''
if [ -z "$failed" ]; then
	put '/opt/my '\''apps'\''/Kurvex'
	put '/opt/my '\''apps'\''/Kurvex.txt'
	rm -f -- '/opt/my '\''apps'\''/KurvexSelvane'
	put '/opt/my '\''apps'\''/libZantor.so'
fi
rm -f -- '/opt/my '\''apps'\''/Kurvex.kvupdate'
rm -f -- '/opt/my '\''apps'\''/Kurvex.txt.kvupdate'
rm -f -- '/opt/my '\''apps'\''/libZantor.so.kvupdate'
if [ -n "$failed" ]; then
	tell "$failed"
	KURVEX_UPDATE_FAILED=1
	export KURVEX_UPDATE_FAILED
fi
if [ -z "$running" ]; then
	'/opt/my '\''apps'\''/Kurvex' 'a b.kvx' '$HOME' '`id`' &
fi
rm -f -- '/tmp/$$update0000ABCD12.sh'
[ -z "$failed" ]
exit
)SH"_qs);

    plan.Restart.clear();
    EXPECT_FALSE(UpdateScriptText(plan).contains(u"running\" ]; then"_qs)) << "no restart asked, none written";
}

// A program folder and a server folder with the program's files, dated.
class UpdateFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plan's looks at the files' dates are awaited however long they take: the clock
        // their limit is measured with stands still.
        SetTickSource([] { return 0u; });
        ASSERT_TRUE(QDir().mkpath(Server()));
        ASSERT_TRUE(QDir().mkpath(Program()));
    }
    // Takes the standing clock away again, so that it does not reach into later tests.
    void TearDown() override { SetTickSource({}); }
    // Both folder names hold characters the shell would act on, a space, a quote, a dollar and
    // backquotes. A path left unquoted in the script would break the runs below.
    QString Server() const { return m_dir.File(u"file server/Kur'vex $x"_qs) + u'/'; }
    QString Program() const { return m_dir.File(u"my apps/`bin`"_qs) + u'/'; }
    // The date is set once the file is closed, since a write would change it. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    QString Put(const QString& path, const QByteArray& bytes, const QDateTime& when)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        Stamp(path, when);
        return path;
    }
    // Names just the two program files. The plan finds the other files beside them, in the folders
    // of Source and Program.
    TUpdateRequest Request() const
    {
        TUpdateRequest r;
        r.Source = Server() + u"Kurvex.ex$"_qs;
        r.Program = Program() + u"Kurvex"_qs;
        return r;
    }
    kvtest::TempDir m_dir;
};

// Lays one file for each relation between server and program folder, then checks which steps come
// out under different requests.
TEST_F(UpdateFolders, PlanBringsOnlyWhatTheServerHasNewer)
{
    Put(Server() + u"Kurvex.ex$"_qs, "new", kNew);
    Put(Program() + u"Kurvex"_qs, "old", kOld);
    Put(Server() + u"Kurvex.jpn"_qs, "j", kNew);
    Put(Program() + u"Kurvex.jpn"_qs, "j", kOld);
    Put(Server() + u"Kurvex.chm"_qs, "newer help", kNew);
    Put(Program() + u"Kurvex.chm"_qs, "help", kOld);
    // The same date on both sides is not newer, so no step is expected for this file.
    Put(Server() + u"Kurvex.hlp"_qs, "same age", kOld);
    Put(Program() + u"Kurvex.hlp"_qs, "same age", kOld);
    // Missing in the program folder, so it is brought although its date is the old one.
    Put(Server() + u"Kurvex.txt"_qs, "only on the server", kOld);
    // The server has no such file. It is neither replaced nor removed.
    Put(Program() + u"Kurvex.cnt"_qs, "only here", kOld);
    // The old helper is to be removed in each case below, while Selvane, the similar name after
    // it, must not be touched.
    Put(Program() + u"KurvexSelvane"_qs, "old helper", kOld);
    Put(Program() + u"Selvane"_qs, "someone else's", kOld);
    Put(Server() + u"Hovrin"_qs, "helper", kNew);
    // The program folder has no library here; whether a step is made for it follows the request's
    // LibraryNewer.
    Put(Server() + u"libZantor.so"_qs, "lib", kNew);

    const QString s = Server();
    const QString p = Program();
    // The steps are compared in order: the program first, then the language and help files, the
    // removal, Hovrin and the library last.
    struct Case {
        const char* what;
        bool japanese, helpFiles, libraryNewer, bringProgram;
        QList<TUpdateStep> steps;
    } cases[] = {
        {"everything asked", true, true, true, true,
         {{s + u"Kurvex.ex$"_qs, p + u"Kurvex"_qs},
          {s + u"Kurvex.jpn"_qs, p + u"Kurvex.jpn"_qs},
          {s + u"Kurvex.chm"_qs, p + u"Kurvex.chm"_qs},
          {s + u"Kurvex.txt"_qs, p + u"Kurvex.txt"_qs},
          {QString(), p + u"KurvexSelvane"_qs},
          {s + u"Hovrin"_qs, p + u"Hovrin"_qs},
          {s + u"libZantor.so"_qs, p + u"libZantor.so"_qs}}},
        {"no Japanese, no help files, library not newer", false, false, false, true,
         {{s + u"Kurvex.ex$"_qs, p + u"Kurvex"_qs},
          {QString(), p + u"KurvexSelvane"_qs},
          {s + u"Hovrin"_qs, p + u"Hovrin"_qs}}},
        {"the server's program has no date: only the library", false, false, true, false,
         {{QString(), p + u"KurvexSelvane"_qs},
          {s + u"Hovrin"_qs, p + u"Hovrin"_qs},
          {s + u"libZantor.so"_qs, p + u"libZantor.so"_qs}}},
    };
    for (const Case& c : cases) {
        TUpdateRequest r = Request();
        r.Japanese = c.japanese;
        r.CopyHelpFiles = c.helpFiles;
        r.LibraryNewer = c.libraryNewer;
        r.BringProgram = c.bringProgram;
        r.Restart = true;
        r.Parameters = {u"one"_qs};
        // 77 is just a number to recognise: planning has to carry the process id into the plan
        // unchanged.
        const TUpdatePlan plan = PlanUpdate(r, 77);
        EXPECT_EQ(plan.Steps, c.steps) << c.what;
        EXPECT_EQ(plan.Restart, QStringList({p + u"Kurvex"_qs, u"one"_qs})) << c.what;
        EXPECT_EQ(plan.ProgramPid, 77);
    }
}

// The script run for real: the programs are small scripts that record how they were started.
class UpdateRun : public UpdateFolders
{
protected:
    void SetUp() override
    {
        // Must come first: the files laid further down need the folders it makes.
        UpdateFolders::SetUp();
        ASSERT_TRUE(QDir().mkpath(m_dir.File(u"tools"_qs)));
        // The script is written into the test's own folder, whatever TMPDIR the tests were started
        // with.
        m_tmp = std::make_unique<kvtest::ScopedEnv>("TMPDIR", m_dir.Path().toLocal8Bit().constData());
        // The tools folder goes in front and the rest of PATH stays, so a command laid there
        // replaces the system's and the others are still found.
        m_path = std::make_unique<kvtest::ScopedEnv>(
            "PATH", (m_dir.File(u"tools"_qs) + u':' + qEnvironmentVariable("PATH")).toLocal8Bit().constData());
        // Keeps a mark in the tests' own environment out of the fake programs' records, where a
        // good update must show a bare "mark=".
        m_failed = std::make_unique<kvtest::ScopedEnv>(UpdateFailedVariable, nullptr);
        // A desktop notification only leaves its text behind.
        Tool(u"notify-send"_qs, "printf '%s\\n' \"$2\" >> " + ShellQuote(Record(u"told"_qs)).toUtf8() + "\n");
        LayFiles();
    }
    // The old program with its library and an older helper; the server's newer files.
    void LayFiles()
    {
        // Can be called again to bring back the old program and the server's files between runs.
        // It deletes nothing, so files that an update added stay.
        Put(Program() + u"Kurvex"_qs, FakeProgram("old"), kOld);
        MakeRunnable(Program() + u"Kurvex"_qs);
        Put(Program() + u"libZantor.so"_qs, "old lib", kOld);
        Put(Program() + u"KurvexSelvane"_qs, "old helper", kOld);
        // Deliberately not made runnable: the installed copy can then have its execute bit only
        // from the program it replaces.
        Put(Server() + u"Kurvex.ex$"_qs, FakeProgram("new"), kNew);
        Put(Server() + u"Hovrin"_qs, "helper", kNew);
        Put(Server() + u"libZantor.so"_qs, "new lib", kNew);
    }
    QString Record(const QString& name) const { return m_dir.File(name); }
    // A program that writes its name, the failure mark it was given and its arguments.
    QByteArray FakeProgram(const QByteArray& name) const
    {
        // Started as "new" with the one argument "a b.kvx", it writes the lines "new", "mark=", "a
        // b.kvx" and "end". The record's path is quoted, as it becomes part of shell text.
        return "#!/bin/sh\n{ echo " + name + "; echo \"mark=$" + UpdateFailedVariable +
               "\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo end; } > " +
               ShellQuote(Record(u"started"_qs)).toUtf8() + "\n";
    }
    // Lays a command that the script finds before the system's one of the same name.
    void Tool(const QString& name, const QByteArray& body)
    {
        const QString path = m_dir.File(u"tools/"_qs + name);
        Put(path, "#!/bin/sh\n" + body, kOld);
        MakeRunnable(path);
    }
    // Reads the server's files as they are now, so LayFiles must have run before. A test that
    // wants a changed source changes it after this call.
    TUpdatePlan Plan(qint64 pid)
    {
        TUpdateRequest r = Request();
        r.Restart = true;
        r.LibraryNewer = true;
        // Covers a space, a quote, a variable, a command substitution and an empty parameter, each
        // of which must arrive as one unchanged argument.
        r.Parameters = {u"a b.kvx"_qs, u"it's"_qs, u"$HOME"_qs, u"`id`"_qs, QString()};
        TUpdatePlan plan = PlanUpdate(r, pid);
        // Each source's sum as the program takes it when it looks at the server's copies.
        for (TUpdateStep& step : plan.Steps)
            if (!step.Source.isEmpty())
                step.Sha256 = FileSha256(step.Source);
        return plan;
    }
    // Writes the script and runs it to its end; its exit code.
    int Run(TUpdatePlan& plan)
    {
        const QString script = WriteUpdateScript(plan);
        EXPECT_FALSE(script.isEmpty());
        EXPECT_TRUE(QFileInfo(script).fileName().startsWith(u"$$update"_qs));
        struct stat st{};
        EXPECT_EQ(::stat(QFile::encodeName(script).constData(), &st), 0);
        // Nobody but the owner may read, change or run the script between its writing and its
        // start.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        const TExecResult result = ExecProcessArgs({u"/bin/sh"_qs, script}, 0, true, QString(), nullptr);
        EXPECT_FALSE(QFileInfo::exists(script)) << "the script removes itself";
        return result.ExitCode;
    }
    // Checks the removal and the added file as well: KurvexSelvane must still be there and Hovrin
    // must not have come, as neither may happen once a copy has failed.
    void ExpectNothingReplaced()
    {
        EXPECT_EQ(ReadAll(Program() + u"Kurvex"_qs), FakeProgram("old"));
        EXPECT_EQ(ReadAll(Program() + u"libZantor.so"_qs), "old lib");
        EXPECT_TRUE(QFileInfo::exists(Program() + u"KurvexSelvane"_qs));
        EXPECT_FALSE(QFileInfo::exists(Program() + u"Hovrin"_qs));
        ExpectNoCopiesLeft();
    }
    void ExpectNoCopiesLeft()
    {
        const QStringList left = QDir(Program()).entryList({u"*.kvupdate"_qs}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
    // Declared in the derived class, so these are destroyed before the base's m_dir, the folder
    // their values point into.
    std::unique_ptr<kvtest::ScopedEnv> m_tmp, m_path, m_failed;
};

TEST_F(UpdateRun, ReplacesTheFilesAndStartsTheNewProgramWithItsParameters)
{
    // The process is already gone, so the wait loop ends at its first look without a sleep.
    TUpdatePlan plan = Plan(EndedPid());
    EXPECT_EQ(Run(plan), 0);
    EXPECT_EQ(ReadAll(Program() + u"Kurvex"_qs), FakeProgram("new"));
    EXPECT_TRUE(QFileInfo(Program() + u"Kurvex"_qs).isExecutable()) << "the copy keeps the old program's mode";
    EXPECT_EQ(QFileInfo(Program() + u"Kurvex"_qs).lastModified(), kNew) << "and the server copy's date";
    EXPECT_EQ(ReadAll(Program() + u"libZantor.so"_qs), "new lib");
    EXPECT_EQ(ReadAll(Program() + u"Hovrin"_qs), "helper");
    EXPECT_FALSE(QFileInfo::exists(Program() + u"KurvexSelvane"_qs));
    EXPECT_EQ(ReadAll(Server() + u"Kurvex.ex$"_qs), FakeProgram("new")) << "the server keeps its copy";
    ExpectNoCopiesLeft();
    // The blank line before "end" is the empty last parameter, which must not get lost on the way.
    EXPECT_EQ(WaitForRecord(Record(u"started"_qs)), "new\nmark=\na b.kvx\nit's\n$HOME\n`id`\n\nend\n");
    EXPECT_FALSE(QFileInfo::exists(Record(u"told"_qs)));
}

TEST_F(UpdateRun, AFailedCopyReplacesNothingTellsTheUserAndStartsTheOldProgram)
{
    // Four ways for the library's copy to go wrong. In the fake cp commands the loop over the
    // arguments leaves the last one in to and the one before it in from: after "a b", from is a
    // and to is b. They then empty the target or add to the source, for the library alone, after
    // the real cp has succeeded.
    struct Case {
        const char* what;
        QByteArray cp; // the copy command's stand-in; empty: the system's
        bool removeLibrary;
    } cases[] = {
        {"a source missing on the server", "", true},
        {"a copy that fails", "case \"$*\" in *libZantor*) exit 1;; esac\nexec /bin/cp \"$@\"\n", false},
        {"a copy cut short",
         "/bin/cp \"$@\" || exit\nfor a; do from=$to; to=$a; done\ncase \"$to\" in *libZantor*) : > \"$to\";; esac\n",
         false},
        {"a source that changes while it is copied",
         "/bin/cp \"$@\" || exit\nfor a; do from=$to; to=$a; done\n"
         "case \"$from\" in *libZantor*) echo more >> \"$from\";; esac\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have deleted or lengthened the server's library, so the files are
        // laid again before the sums are taken.
        LayFiles();
        if (!c.cp.isEmpty())
            Tool(u"cp"_qs, c.cp);
        // Planned while the library still exists. Deleting it earlier would leave it without a
        // sum.
        TUpdatePlan plan = Plan(EndedPid());
        if (c.removeLibrary)
            QFile::remove(Server() + u"libZantor.so"_qs);
        // The program's own copy succeeds and is staged before the library fails, so this also
        // shows that one bad copy holds back the good ones.
        EXPECT_EQ(Run(plan), 1);
        ExpectNothingReplaced();
        EXPECT_EQ(WaitForRecord(Record(u"started"_qs)), "old\nmark=1\na b.kvx\nit's\n$HOME\n`id`\n\nend\n");
        EXPECT_TRUE(ReadAll(Record(u"told"_qs)).contains("libZantor.so did not arrive whole"));
        // A record left here would satisfy WaitForRecord at once in the next case, and told is
        // appended to, so an old message would pass for a new one.
        QFile::remove(Record(u"started"_qs));
        QFile::remove(Record(u"told"_qs));
        QFile::remove(m_dir.File(u"tools/cp"_qs));
    }
}

TEST_F(UpdateRun, WaitsForTheProgramToEndAndGivesUpOnOneThatDoesNot)
{
    ScriptClock clock(m_dir);
    Tool(u"sleep"_qs, clock.Tool());
    RunningProgram running;
    ASSERT_GT(running.Pid, 0);

    // Given up after the plan's wait of a minute by the script's clock: nothing replaced and no
    // second program started.
    TUpdatePlan plan = Plan(running.Pid);
    ASSERT_EQ(plan.WaitSeconds, 60);
    // The clock is not held yet, so the sixty sleeps pass without a Tick and the call returns when
    // the script gives up.
    EXPECT_EQ(Run(plan), 1);
    EXPECT_EQ(clock.Slept(), QByteArray("1\n").repeated(60).toStdString()) << "a minute, a second at a time";
    ExpectNothingReplaced();
    EXPECT_TRUE(ReadAll(Record(u"told"_qs)).contains("the program did not end"));
    // Safe to check right away: the script has ended, and with the program still running it starts
    // none.
    EXPECT_FALSE(QFileInfo::exists(Record(u"started"_qs)));
    // Starts the sleep record afresh, so that the two seconds below are counted alone.
    clock.Reset();

    // Waited for: the files change only after the program has ended. The test holds the clock:
    // while the script waits in a second, it has looked at the program and found it running.
    clock.Hold();
    plan = Plan(running.Pid);
    // Run would block until the script ends, so here it is written and spawned by hand to leave
    // the test free to move the clock.
    const QString script = WriteUpdateScript(plan);
    const TSpawnResult update = SpawnProcess({u"/bin/sh"_qs, script}, QString());
    ASSERT_GT(update.Pid, 0);
    // The script sleeps in second 1 and again in second 2, having found the program running both
    // times. The program ends before the second tick, so the third look finds it gone and the
    // copying starts.
    for (int second = 1; second <= 2; ++second) {
        ASSERT_TRUE(clock.Asleep(second, update.Pid)) << second;
        EXPECT_EQ(ReadAll(Program() + u"Kurvex"_qs), FakeProgram("old")) << second;
        // Not even a staged copy may exist while the program runs.
        ExpectNoCopiesLeft();
        if (second == 2)
            running.End();
        clock.Tick();
    }
    std::optional<int> code;
    // Polls without blocking and keeps the exit code in code; once it has a value the child is
    // reaped.
    ASSERT_TRUE(kvtest::PollUntil([&] { return (code = TryReapProcess(update.Pid)).has_value(); }));
    EXPECT_EQ(code.value_or(-1), 0);
    EXPECT_EQ(clock.Slept(), "1\n1\n") << "the look after the program ended found it gone";
    EXPECT_EQ(ReadAll(Program() + u"Kurvex"_qs), FakeProgram("new"));
    EXPECT_TRUE(WaitForRecord(Record(u"started"_qs)).startsWith("new\n"));
}

TEST_F(UpdateRun, AScriptThatCannotBeWrittenLeavesNothing)
{
    // No temporary folder, and none of the user's own to take its place.
    kvtest::ScopedEnv tmp("TMPDIR", m_dir.File(u"no such folder"_qs).toLocal8Bit().constData());
    kvtest::ScopedEnv runtime("XDG_RUNTIME_DIR", std::optional<QString>());
    // The cache folder would lie below a regular file, where no folder can be made, so this place
    // fails too.
    kvtest::ScopedEnv cache("XDG_CACHE_HOME", m_dir.Write(u"a file"_qs, "") + u"/cache"_qs);
    TUpdatePlan plan = Plan(EndedPid());
    EXPECT_TRUE(WriteUpdateScript(plan).isEmpty());
    // A plan whose script was not written must not name one.
    EXPECT_TRUE(plan.ScriptPath.isEmpty());
}

// The reason of a failure is left for the program's next start, with the update's name.
TEST_F(UpdateRun, AFailureLeavesItsReasonForTheNextStart)
{
    // The folder's name has a space, so the report's path needs quoting in the script too.
    const QString report = m_dir.File(u"config dir/Kurvex.update"_qs);
    ASSERT_TRUE(QDir().mkpath(m_dir.File(u"config dir"_qs)));
    TUpdatePlan plan = Plan(EndedPid());
    plan.ReportPath = report;
    plan.UpdateId = u"Kurvex.ex$ 1234; libZantor.so 5678"_qs;
    // Removed after the plan was made, so the script expects the library and fails on it.
    QFile::remove(Server() + u"libZantor.so"_qs);
    EXPECT_EQ(Run(plan), 1);
    // The first line is the update's id, the second the reason with the source's full path, which
    // begins with the server folder.
    EXPECT_EQ(ReadAll(report), "Kurvex.ex$ 1234; libZantor.so 5678\n" + QFile::encodeName(Server()) +
                                   "libZantor.so did not arrive whole\n");
    // No partly written report may stay beside the finished one.
    EXPECT_FALSE(QFileInfo::exists(report + u".part"_qs));
    // The old program is started again in the background. Its file is laid anew below only once
    // that start has run it: a file being started cannot be opened for writing (ETXTBSY).
    EXPECT_EQ(WaitForRecord(Record(u"started"_qs)), "old\nmark=1\na b.kvx\nit's\n$HOME\n`id`\n\nend\n");
    QFile::remove(Record(u"started"_qs));

    // A good update leaves no report.
    QFile::remove(report);
    LayFiles();
    // Planned anew because LayFiles has brought the library back and the earlier plan belongs to a
    // finished run.
    plan = Plan(EndedPid());
    plan.ReportPath = report;
    EXPECT_EQ(Run(plan), 0);
    EXPECT_FALSE(QFileInfo::exists(report));
    // The new program has run before its folder goes.
    EXPECT_TRUE(WaitForRecord(Record(u"started"_qs)).startsWith("new\nmark=\n"));
}

// Another user who may rename entries in the folder above the server's folder puts a folder of
// his own in its place after the program looked at the copies and before the script reads
// them. The script installs none of his files: every copy must hold the bytes that were looked
// at. The old program is started again and the user is told which file it was.
TEST_F(UpdateRun, AServerFolderSwappedByAnotherUserAfterTheLookInstallsNothing)
{
    // Takes the sums from the genuine files. It must stay ahead of the swap, or the plan would
    // hold the sums of the planted ones.
    TUpdatePlan plan = Plan(EndedPid());
    const QString parent = m_dir.File(u"file server"_qs);
    // Lets the other user pass through the temporary folder; the 0777 on the parent below is what
    // allows him to rename entries in it.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.Path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0777), 0);
    // Without the closing slash, so that it names the entry itself for rename.
    const QByteArray server = QFile::encodeName(ExcludeTrailingPathDelimiter(Server()));
    const QByteArray away = QFile::encodeName(parent + u"/checked"_qs);
    const QByteArray prepared = QFile::encodeName(parent + u"/prepared"_qs);
    const QByteArray planted = FakeProgram("planted");
    // Each failing step has its own code, 1 to 3, so the assertion below shows how far the swap
    // got.
    const int swapped = kvtest::AsAnotherUser([&] {
        if (::mkdir(prepared.constData(), 0755) != 0)
            return 1;
        for (const char* name : {"/Kurvex.ex$", "/Hovrin", "/libZantor.so"}) {
            const int fd = ::open((prepared + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
            if (fd < 0 || ::write(fd, planted.constData(), size_t(planted.size())) != planted.size())
                return 2;
            ::close(fd);
        }
        // The real folder has to be moved away first: a rename onto a folder that is not empty
        // fails.
        return ::rename(server.constData(), away.constData()) == 0 &&
                       ::rename(prepared.constData(), server.constData()) == 0
                   ? 0
                   : 3;
    });
    // A negative value means the callback could not be run as another user, which is no failure of
    // the script.
    if (swapped < 0)
        GTEST_SKIP() << "another user's part needs the superuser's rights";
    ASSERT_EQ(swapped, 0);
    // Makes sure the swap took effect before the run, since the checks below would prove nothing
    // about planted files that were not there.
    ASSERT_EQ(ReadAll(Server() + u"Kurvex.ex$"_qs), planted);

    EXPECT_EQ(Run(plan), 1);
    ExpectNothingReplaced();
    EXPECT_EQ(WaitForRecord(Record(u"started"_qs)), "old\nmark=1\na b.kvx\nit's\n$HOME\n`id`\n\nend\n");
    // The program is the first file brought, so it is the one named, with the reason that its
    // bytes differ from those looked at.
    EXPECT_TRUE(ReadAll(Record(u"told"_qs)).contains(QFile::encodeName(Server()) +
                                                      "Kurvex.ex$ is not the file that was checked"))
        << ReadAll(Record(u"told"_qs)).toStdString();
}
