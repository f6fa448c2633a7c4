#include "common/Process.h"

#include "common/EnvFolders.h"
#include "common/MessageDlg.h"

#include "tests/support/TestSupport.h"

#include "KvVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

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
    // Waits (up to 5 s) until a file holds the given number of lines.
    QStringList WaitForLines(const QString& name, int count) const
    {
        QStringList lines;
        for (int i = 0; i < 500; ++i) {
            lines = Read(name).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    kvtest::TempDir m_dir;
};

TEST_F(ProcessTest, RealProgramsStartEndAndReportTheirCodes)
{
    const QString three = Script(QStringLiteral("three.sh"), "pwd > \"$1\"\nexit 3\n");
    const QString pwdFile = m_dir.File(QStringLiteral("pwd.txt"));

    // A program that ends with 0 started fine: that must never read as a failure to start.
    const TExecResult ok = ExecProcess(QStringLiteral("/bin/true"), 1, true, QString());
    EXPECT_TRUE(ok.Started);
    EXPECT_TRUE(ok.Ended);
    EXPECT_EQ(ok.ExitCode, 0);
    EXPECT_EQ(RunCommand(QStringLiteral("/bin/true"), true, 1, false, QString()), 1);
    EXPECT_EQ(RunCommand(QStringLiteral("/bin/true"), false, 1, false, QString()), 1);

    const TExecResult code3 = ExecProcess(QStringLiteral("\"") + three + QStringLiteral("\" \"") + pwdFile + QStringLiteral("\""), 1, true, QStringLiteral("/"));
    EXPECT_TRUE(code3.Started);
    EXPECT_EQ(code3.ExitCode, 3);
    EXPECT_EQ(Read(QStringLiteral("pwd.txt")), QStringLiteral("/\n"));

    const TExecResult running = ExecProcess(QStringLiteral("sleep 1"), 1, false, QString());
    EXPECT_TRUE(running.Started);
    EXPECT_FALSE(running.Ended);
    EXPECT_EQ(running.ExitCode, kStillActive);
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

TEST_F(ProcessTest, AMissingProgramIsReportedThroughTheMessageDialog)
{
    const QString missing = m_dir.File(QStringLiteral("no-such-program"));
    DialogSeam::PushAnswer(mrOk);
    const TExecResult r = ExecProcess(missing + QStringLiteral(" --flag"), 1, true, QString());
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

    EXPECT_EQ(RunCommand(missing, false, 1, false, QString()), 0);
    EXPECT_EQ(DialogSeam::Shown().size(), 2u);
}

TEST_F(ProcessTest, WaitingKeepsTheEventsFlowing)
{
    bool fired = false;
    QTimer::singleShot(50, [&fired] { fired = true; });
    const TExecResult r = ExecProcess(QStringLiteral("sleep 0.4"), 1, true, QString());
    EXPECT_TRUE(r.Ended);
    EXPECT_TRUE(fired);
}

TEST_F(ProcessTest, CommandWorkersNeverRepeatTheLastCommandLine)
{
    const QString log = m_dir.File(QStringLiteral("log.txt"));
    const QString append = Script(QStringLiteral("append.sh"), "echo \"$1\" >> \"$2\"\n");
    auto command = [&](const char* word) {
        return QStringLiteral("\"%1\" %2 \"%3\"").arg(append, QString::fromLatin1(word), log);
    };
    auto settle = [] {
        for (int i = 0; i < 500 && ActiveCommandThreads() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    EXPECT_EQ(RunCommand(command("a"), false, 1, true, QString()), 1);
    settle();
    WaitForLines(QStringLiteral("log.txt"), 1);
    EXPECT_EQ(RunCommand(command("a"), false, 1, true, QString()), 1); // the same again: skipped
    settle();
    EXPECT_EQ(RunCommand(command("b"), false, 1, true, QString()), 1);
    settle();
    WaitForLines(QStringLiteral("log.txt"), 2);
    EXPECT_EQ(RunCommand(command("a"), false, 1, true, QString()), 1); // another one came between
    settle();
    EXPECT_EQ(WaitForLines(QStringLiteral("log.txt"), 3), QStringList({"a", "b", "a"}));

    // With the wait flag set the worker is not used: the command runs here and now.
    EXPECT_EQ(RunCommand(command("c"), true, 1, true, QString()), 1);
    EXPECT_EQ(Read(QStringLiteral("log.txt")), QStringLiteral("a\nb\na\nc\n"));
    // A failed start on a worker is reported to nobody.
    EXPECT_EQ(RunCommand(m_dir.File(QStringLiteral("missing")), false, 1, true, QString()), 1);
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

TEST_F(ProcessTest, OpenUrlPassesTheAddressAsOneArgument)
{
    const QString out = m_dir.File(QStringLiteral("args.txt"));
    const QString browser = Script(QStringLiteral("browser.sh"),
                                   "printf '%s\\n' \"$#\" \"$@\" > \"" + out.toUtf8() + ".part\"\nmv \"" +
                                       out.toUtf8() + ".part\" \"" + out.toUtf8() + "\"\n");
    SetDesktopCommandLookup([&browser](const QString& mime) {
        return mime == QLatin1String("x-scheme-handler/http") ? QStringLiteral("\"") + browser + QStringLiteral("\" --new-window %u")
                                                               : QString();
    });
    struct Case { const char* address; const char* received; };
    const Case cases[] = {
        {"example.com/a b?x=\"1\";touch pwned", "http://example.com/a b?x=\"1\";touch pwned"},
        {"https://example.com/$(id)`x` '", "https://example.com/$(id)`x` '"},
        {"file:///tmp/a.html", "file:///tmp/a.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        QFile::remove(out);
        ASSERT_TRUE(OpenUrl(QString::fromUtf8(c.address)));
        EXPECT_EQ(WaitForLines(QStringLiteral("args.txt"), 2), QStringList({"1", QString::fromUtf8(c.received)}));
    }
    EXPECT_FALSE(QFile::exists(m_dir.File(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));

    SetDesktopCommandLookup([this](const QString&) { return m_dir.File(QStringLiteral("gone-browser")) + QStringLiteral(" %u"); });
    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(OpenUrl(QStringLiteral("example.com")));
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_TRUE(DialogSeam::Shown()[0].Text.contains(QLatin1String("command > ") + m_dir.File(QStringLiteral("gone-browser")) +
                                                     QLatin1String(" http://example.com\n")));
}

} // namespace
