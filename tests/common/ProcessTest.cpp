#include "common/Process.h"

#include "common/EnvFolders.h"
#include "common/MessageDlg.h"

#include "tests/support/MessageSinks.h"
#include "tests/support/TestSupport.h"

#include "KvVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        DialogSeam::Reset();
    }
    void TearDown() override
    {
        SetDesktopCommandLookup({});
        DialogSeam::Reset();
    }
    // Shows what the launcher tells as the main window does, so the seam sees it.
    kvtest::TSeamSink m_sink;
    // A shell script in the test folder; `body` runs with the script's arguments.
    QString Script(const QString& name, const QByteArray& body)
    {
        const QString path = m_dir.Write(name, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString Read(const QString& name) const
    {
        QFile f(m_dir.File(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Waits until a file holds at least the given number of lines; its lines.
    QStringList WaitForLines(const QString& name, int count) const
    {
        QStringList lines;
        kvtest::PollUntil([&] {
            lines = Read(name).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.size() >= count;
        });
        return lines;
    }
    // A pipe in the test folder that a script waits on with `read x < pipe`.
    QString Pipe(const QString& name) const
    {
        const QString path = m_dir.File(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }
    // Lets a script that waits on the pipe go on once it is there; false when none waits.
    static bool Release(const QString& pipe)
    {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, "go\n", 3) == 3;
        ::close(fd);
        return written;
    }

    kvtest::TempDir m_dir;
};

TEST_F(ProcessTest, RealProgramsStartEndAndReportTheirCodes)
{
    const QString three = Script(QStringLiteral("three.sh"), "pwd > \"$1\"\nexit 3\n");
    const QString pwdFile = m_dir.File(QStringLiteral("pwd.txt"));

    // A program that ends with 0 started fine: that must never read as a failure to start.
    const TExecResult ok = ExecProcess(QStringLiteral("/bin/true"), 1, true, QString(), &m_sink);
    EXPECT_TRUE(ok.Started);
    EXPECT_TRUE(ok.Ended);
    EXPECT_EQ(ok.ExitCode, 0);
    EXPECT_EQ(RunCommand(QStringLiteral("/bin/true"), true, 1, false, QString(), &m_sink), 1);
    EXPECT_EQ(RunCommand(QStringLiteral("/bin/true"), false, 1, false, QString(), &m_sink), 1);

    const TExecResult code3 =
        ExecProcess(QStringLiteral("\"") + three + QStringLiteral("\" \"") + pwdFile + QStringLiteral("\""),
                    1, true, QStringLiteral("/"), &m_sink);
    EXPECT_TRUE(code3.Started);
    EXPECT_EQ(code3.ExitCode, 3);
    EXPECT_EQ(Read(QStringLiteral("pwd.txt")), QStringLiteral("/\n"));

    // A program that runs until the test lets it end.
    const QString pipe = Pipe(QStringLiteral("hold"));
    const QString held = Script(QStringLiteral("held.sh"), "read x < \"$1\"\n");
    const TExecResult running = ExecProcess(QStringLiteral("\"") + held + QStringLiteral("\" \"") + pipe +
                                                QStringLiteral("\""),
                                            1, false, QString(), &m_sink);
    EXPECT_TRUE(running.Started);
    EXPECT_FALSE(running.Ended);
    EXPECT_EQ(running.ExitCode, kStillActive);
    EXPECT_TRUE(kvtest::PollUntil([&pipe] { return Release(pipe); }));
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

TEST_F(ProcessTest, AMissingProgramIsReportedThroughTheMessageDialog)
{
    const QString missing = m_dir.File(QStringLiteral("no-such-program"));
    DialogSeam::PushAnswer(mrOk);
    const TExecResult r = ExecProcess(missing + QStringLiteral(" --flag"), 1, true, QString(), &m_sink);
    EXPECT_FALSE(r.Started);
    EXPECT_EQ(r.ExitCode, 0);
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    const TShownDialog& shown = DialogSeam::Shown()[0];
    EXPECT_EQ(shown.Text, QStringLiteral("CreateProcess error:\ncommand > ") + missing +
                              QStringLiteral(" --flag\nerror code = 2\nNo such file or directory"
                                             "\n\nThis dialog closes after 10 seconds."));
    EXPECT_EQ(shown.Kind, mtError);
    EXPECT_EQ(shown.Buttons, mbOKOnly);
    EXPECT_EQ(shown.Seconds, 10u);

    EXPECT_EQ(RunCommand(missing, false, 1, false, QString(), &m_sink), 0);
    EXPECT_EQ(DialogSeam::Shown().size(), 2u);
}

// The program waited for ends only once an event of this program has been handled meanwhile
// (it lets the program go); without events a ceiling ends it, and the test fails.
TEST_F(ProcessTest, WaitingKeepsTheEventsFlowing)
{
    const QString pipe = Pipe(QStringLiteral("hold"));
    const QString held = Script(QStringLiteral("held.sh"),
                                "exec /usr/bin/timeout " + QByteArray::number(kvtest::CeilingMs / 1000) +
                                    " /bin/sh -c 'read x < \"$1\"' sh \"$1\"\n");
    bool fired = false;
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (Release(pipe)) {
            fired = true;
            release.stop();
        }
    });
    release.start(10);
    const TExecResult r = ExecProcess(QStringLiteral("\"") + held + QStringLiteral("\" \"") + pipe +
                                          QStringLiteral("\""),
                                      1, true, QString(), &m_sink);
    EXPECT_TRUE(r.Ended);
    EXPECT_TRUE(fired);
    EXPECT_EQ(r.ExitCode, 0) << "ended by the event, not by its ceiling";
}

TEST_F(ProcessTest, CommandWorkersNeverRepeatTheLastCommandLine)
{
    const QString log = m_dir.File(QStringLiteral("log.txt"));
    const QString append = Script(QStringLiteral("append.sh"), "echo \"$1\" >> \"$2\"\n");
    auto command = [&](const char* word) {
        return QStringLiteral("\"%1\" %2 \"%3\"").arg(append, QString::fromLatin1(word), log);
    };
    auto settle = [] { EXPECT_TRUE(kvtest::PollUntil([] { return ActiveCommandThreads() == 0; })); };
    EXPECT_EQ(RunCommand(command("a"), false, 1, true, QString(), &m_sink), 1);
    settle();
    WaitForLines(QStringLiteral("log.txt"), 1);
    EXPECT_EQ(RunCommand(command("a"), false, 1, true, QString(), &m_sink), 1); // the same again: skipped
    settle();
    EXPECT_EQ(RunCommand(command("b"), false, 1, true, QString(), &m_sink), 1);
    settle();
    WaitForLines(QStringLiteral("log.txt"), 2);
    EXPECT_EQ(RunCommand(command("a"), false, 1, true, QString(), &m_sink), 1); // another one came between
    settle();
    EXPECT_EQ(WaitForLines(QStringLiteral("log.txt"), 3), QStringList({"a", "b", "a"}));

    // With the wait flag set the worker is not used: the command runs here and now.
    EXPECT_EQ(RunCommand(command("c"), true, 1, true, QString(), &m_sink), 1);
    EXPECT_EQ(Read(QStringLiteral("log.txt")), QStringLiteral("a\nb\na\nc\n"));
    // A failed start on a worker is reported to nobody.
    EXPECT_EQ(RunCommand(m_dir.File(QStringLiteral("missing")), false, 1, true, QString(), &m_sink), 1);
    settle();
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

TEST_F(ProcessTest, AssociatedCommands)
{
    ResetEnvFolderCache();
    std::map<QString, QString> desktop = {
        {"text/plain", "\"/opt/My Editor/edit\" --new \"%f\""},
        {"image/png", "viewer %U"},
        {"text/html", "browse %L"},
        {"application/pdf", "%PROGRAMFILES%/bin/reader %%x %i %f"},
        {"text/csv", "\"/opt/My App/app\" --title \"Doc View\" %f"},
    };
    SetDesktopCommandLookup([&desktop](const QString& mime) { return desktop.count(mime) ? desktop[mime] : QString(); });
    struct Case { const char* ext; bool strip; QString command; };
    const Case cases[] = {
        {"txt", false, "\"/opt/My Editor/edit\" --new \"%1\""},
        {".TXT", false, "\"/opt/My Editor/edit\" --new \"%1\""},
        {"txt", true, "\"/opt/My Editor/edit\" --new"},
        {"png", false, "viewer %1"},
        {"png", true, "viewer"},
        {"html", true, "browse %L"},   // an unquoted %L stays
        {"csv", true, "\"/opt/My App/app\" --title \"Doc View\""}, // more than one quoted field
        {"pdf", false, QStringLiteral(KURVEX_INSTALL_PREFIX) + "/bin/reader %x  %1"},
        {"zzqqxx", false, ""},         // no type known
        {"", true, ""},
        {"gif", false, ""},            // a type without a program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + (c.strip ? " strip" : ""));
        EXPECT_EQ(GetAssociatedCommand(QString::fromLatin1(c.ext), c.strip), c.command);
    }
    desktop["text/plain"] = "\"/opt/My Editor/edit\" \"%f\"";
    EXPECT_EQ(GetAssociatedCommand(QStringLiteral("txt"), true), QStringLiteral("/opt/My Editor/edit"));
}

TEST(DesktopExecArguments, KeepTheEntrysArgumentsAndPutTheTargetInPlaceOfItsCode)
{
    const QString url = QStringLiteral("http://example.com/a b?q=\"%u\"");
    struct Case { const char* name; const char* exec; QStringList args; };
    const Case cases[] = {
        {"quoted program and options", R"("/opt/Web Browser/browser" --new-window %u)",
         {"/opt/Web Browser/browser", "--new-window", url}},
        {"sandbox runner", "flatpak run --branch=stable --command=web org.example.Web @@u %u @@",
         {"flatpak", "run", "--branch=stable", "--command=web", "org.example.Web", "@@u", url, "@@"}},
        {"env in front", "env MOZ_ENABLE_WAYLAND=1 /usr/bin/browser %U",
         {"env", "MOZ_ENABLE_WAYLAND=1", "/usr/bin/browser", url}},
        {"file code, icon, caption and entry codes", "browser %i %c %k %F", {"browser", url}},
        {"code inside an argument", "browser --url=%u --scale=100%%", {"browser", "--url=" + url, "--scale=100%"}},
        {"no code: the target goes last", "browser -private", {"browser", "-private", url}},
        {"escapes of the value and of quotes", R"("/opt/my\\\\dir/b \"x\"" \s%f)",
         {"/opt/my\\dir/b \"x\"", url}},
        {"quoted code is literal text", R"(browser "%u" %u)", {"browser", "%u", url}},
        {"empty quoted argument stays", R"(browser "" %u)", {"browser", "", url}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopExecArguments(QString::fromUtf8(c.exec), url), c.args);
    }
}

// A fake desktop: the browser entry and xdg-open are scripts in the test folder that write the
// arguments they got, or end with an error.
class OpenUrlTest : public ProcessTest
{
protected:
    void SetUp() override
    {
        ProcessTest::SetUp();
        m_path = std::make_unique<kvtest::ScopedEnv>("PATH", m_dir.Path().toLocal8Bit().constData());
        // The watch of a start runs out only when a test says so: until then a start is watched
        // until it ends, however slowly it runs.
        SetLaunchWatchClock([] { return qint64(0); });
    }
    void TearDown() override
    {
        SetLaunchWatchClock({});
        m_path.reset();
        ProcessTest::TearDown();
    }
    // A script that records its arguments (PATH holds only the test folder, so it names the
    // programs it runs by their paths) in `out`, one per line after their count, then
    // ends with `exitCode`.
    QString Recorder(const QString& name, const QString& out, int exitCode)
    {
        const QByteArray o = m_dir.File(out).toUtf8();
        return Script(name, "printf '%s\\n' \"$#\" \"$@\" > \"" + o + ".part\"\n/bin/mv \"" + o + ".part\" \"" + o +
                                "\"\nexit " + QByteArray::number(exitCode) + "\n");
    }
    void UseBrowserEntry(const QString& exec)
    {
        SetDesktopCommandLookup([exec](const QString& mime) {
            return mime == QLatin1String("x-scheme-handler/http") ? exec : QString();
        });
    }

    std::unique_ptr<kvtest::ScopedEnv> m_path;
};

TEST_F(OpenUrlTest, TheEntryRunsWithItsArgumentsAndTheAddressAsOneMore)
{
    const QString browser = Recorder(QStringLiteral("browser.sh"), QStringLiteral("args.txt"), 0);
    UseBrowserEntry(QStringLiteral("/usr/bin/env KV_PROFILE=1 \"") + browser + QStringLiteral("\" --new-window %u"));
    struct Case { const char* address; const char* received; };
    const Case cases[] = {
        {"example.com/a b?x=\"1\";touch pwned", "http://example.com/a b?x=\"1\";touch pwned"},
        {"https://example.com/$(id)`x` '", "https://example.com/$(id)`x` '"},
        {"file:///tmp/a.html", "file:///tmp/a.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        QFile::remove(m_dir.File(QStringLiteral("args.txt")));
        ASSERT_TRUE(OpenUrl(QString::fromUtf8(c.address), &m_sink));
        EXPECT_EQ(WaitForLines(QStringLiteral("args.txt"), 3),
                  QStringList({"2", "--new-window", QString::fromUtf8(c.received)}));
    }
    EXPECT_FALSE(QFile::exists(m_dir.File(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

TEST_F(OpenUrlTest, XdgOpenTakesOverFromAMissingOrFailingEntry)
{
    Recorder(QStringLiteral("xdg-open"), QStringLiteral("opener.txt"), 0);
    const QString failing = Recorder(QStringLiteral("launcher.sh"), QStringLiteral("launcher.txt"), 2);
    const QString entries[] = {QString(), failing + QStringLiteral(" run %u"),
                               m_dir.File(QStringLiteral("gone-browser")) + QStringLiteral(" %u")};
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        QFile::remove(m_dir.File(QStringLiteral("opener.txt")));
        UseBrowserEntry(entry);
        EXPECT_TRUE(OpenUrl(QStringLiteral("example.com"), &m_sink));
        EXPECT_EQ(WaitForLines(QStringLiteral("opener.txt"), 2), QStringList({"1", "http://example.com"}));
    }
    EXPECT_TRUE(DialogSeam::Shown().empty()) << "the address was shown after all";
}

TEST_F(OpenUrlTest, AFailureIsReportedAsAFailure)
{
    // The entry's launcher fails and the opener finds no browser either.
    UseBrowserEntry(Recorder(QStringLiteral("launcher.sh"), QStringLiteral("launcher.txt"), 2) + QStringLiteral(" %u"));
    Recorder(QStringLiteral("xdg-open"), QStringLiteral("opener.txt"), 3);
    EXPECT_FALSE(OpenUrl(QStringLiteral("example.com"), &m_sink));
    EXPECT_TRUE(DialogSeam::Shown().empty()) << "both started and said why themselves";

    // Neither can be started: the browser's command is reported.
    QFile::remove(m_dir.File(QStringLiteral("xdg-open")));
    UseBrowserEntry(m_dir.File(QStringLiteral("gone-browser")) + QStringLiteral(" %u"));
    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(OpenUrl(QStringLiteral("example.com"), &m_sink));
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_TRUE(DialogSeam::Shown()[0].Text.contains(QLatin1String("command > ") + m_dir.File(QStringLiteral("gone-browser")) +
                                                     QLatin1String(" http://example.com\n")));
}

// A browser that is still running when its watch runs out is going: the address is shown and
// the desktop's opener is not asked as well (there is none: asked, it could not be started, and
// that would be reported).
TEST_F(OpenUrlTest, AStartStillRunningWhenItsWatchRunsOutIsGoing)
{
    const QString pipe = Pipe(QStringLiteral("hold"));
    const QString started = m_dir.File(QStringLiteral("started.txt"));
    // It waits for the test's word, up to a ceiling: a watch that never ran out would end with it.
    UseBrowserEntry(Script(QStringLiteral("browser.sh"), "echo started > \"$1\"\nexec /usr/bin/timeout " +
                                                             QByteArray::number(kvtest::CeilingMs / 1000) +
                                                             " /bin/sh -c 'read x < \"$1\"' sh \"$2\"\n") +
                    QStringLiteral(" \"") + started + QStringLiteral("\" \"") + pipe + QStringLiteral("\" %u"));
    // Time runs, fast, once the browser is seen running.
    qint64 now = 0;
    SetLaunchWatchClock([&] { return now += QFile::exists(started) ? 1000 : 0; });
    EXPECT_TRUE(OpenUrl(QStringLiteral("example.com"), &m_sink));
    SetLaunchWatchClock([] { return qint64(0); });
    EXPECT_TRUE(kvtest::PollUntil([&pipe] { return Release(pipe); })) << "the browser still ran";
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

} // namespace
