#include "update/WebUpdate.h"

#include "common/MessageDlg.h"
#include "common/Process.h"
#include "tests/support/MessageSinks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ShellWord(const QString& text)
{
    return "'" + text.toUtf8().replace("'", "'\\''") + "'";
}

// The web check with a version file that names a newer version, and a desktop whose only
// opener is a script of the test that ends as the case says.
class WebUpdateBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        DialogSeam::Reset();
        TWebUpdateServices services;
        services.Fetch = [this](const QString& address, QByteArray* body) {
            Fetched.append(address);
            body->append("Kurvex=99.0.0.0\r\n");
            return true;
        };
        SetWebUpdateServices(services);
        SetDesktopCommandLookup([](const QString&) { return QString(); });
        // The opener's watch runs out only when it ends, however slowly it runs. Each look of
        // the watch lets an opener that waits on the pipe go on: such an opener did not end at
        // once but while it was watched.
        const QByteArray pipe = QFile::encodeName(Pipe());
        ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
        SetLaunchWatchClock([pipe] {
            const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t written = ::write(fd, "go\n", 3);
                ::close(fd);
            }
            return qint64(0);
        });
    }
    void TearDown() override
    {
        SetLaunchWatchClock({});
        SetWebUpdateServices({});
        SetDesktopCommandLookup({});
        SetHomePageUrl(QString());
        DialogSeam::Reset();
    }
    void Opener(const QByteArray& body)
    {
        const QString path = m_dir.Write(u"xdg-open"_qs, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Pipe() const { return m_dir.File(u"watched"_qs); }

    QStringList Fetched;
    // Shows what the check tells as the main window does, so the seam answers it.
    kvtest::TSeamSink m_sink;
    kvtest::TempDir m_dir;
    kvtest::ScopedEnv m_path{"PATH", m_dir.Path().toLocal8Bit().constData()};
    kvtest::ScopedEnv m_lang{"LC_ALL", "C"};
};

TEST_F(WebUpdateBrowser, OkCountsOnlyWhenTheOpenerReallyShowedThePage)
{
    const struct Case {
        const char* what;
        const char* opener;
        bool started;
    } cases[] = {
        {"hands the page to the browser at once", "exit 0\n", true},
        {"finds no browser at once", "exit 3\n", false},
        {"looks for a browser a while and finds none", "read x < \"$PIPE\"\nexit 3\n", false},
        {"starts the browser after a while", "read x < \"$PIPE\"\nexit 0\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opener("PIPE=" + ShellWord(Pipe()) + "\n" + c.opener);
        DialogSeam::PushAnswer(mrOk);
        EXPECT_EQ(CheckWebUpdate(u"http://example.invalid/kv/"_qs, u"Kurvex"_qs, false, 10, &m_sink),
                  c.started);
        EXPECT_EQ(DialogSeam::PendingAnswers(), 0) << "the new version was offered";
    }
    // Cancel opens nothing.
    Opener("exit 0\n");
    DialogSeam::PushAnswer(mrCancel);
    EXPECT_FALSE(CheckWebUpdate(u"http://example.invalid/kv/"_qs, u"Kurvex"_qs, false, 10, &m_sink));
    EXPECT_EQ(Fetched.value(0), u"http://example.invalid/kv/VersionInfo.txt"_qs);
}

TEST_F(WebUpdateBrowser, WithoutAHomePageNothingIsFetchedAndOnlyTheHelpMenuSaysSo)
{
    SetHomePageUrl(QString());
    EXPECT_FALSE(CheckWebUpdate(QString(), u"Kurvex"_qs, false, 10, &m_sink)) << "at start";
    EXPECT_TRUE(DialogSeam::Shown().empty());

    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(CheckWebUpdate(QString(), u"Kurvex"_qs, true, 0, &m_sink)) << "from the Help menu";
    EXPECT_EQ(DialogSeam::ShownTexts(),
              QStringList{u"No home page address is set: the update check has nowhere to ask for a new version."_qs});
    EXPECT_TRUE(Fetched.isEmpty());
}

// The check asks and tells its sink, never a box of its own: a new version is asked at the
// pointer with Cancel as the countdown's answer, and Cancel opens nothing.
TEST_F(WebUpdateBrowser, TheSinkIsAskedAndItsCancelOpensNothing)
{
    QStringList opened;
    TWebUpdateServices services;
    services.Fetch = [](const QString&, QByteArray* body) {
        body->append("Kurvex=99.0.0.0\n");
        return true;
    };
    services.OpenBrowser = [&opened](const QString& address) {
        opened.append(address);
        return true;
    };
    SetWebUpdateServices(services);
    kvtest::TRecordingSink sink;
    sink.Answers = {mrCancel, mrOk};

    EXPECT_FALSE(CheckWebUpdate(u"http://example.invalid/kv/"_qs, u"Kurvex"_qs, false, 10, &sink));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(sink.Messages.size(), 1u);
    const TUserMessage& asked = sink.Messages[0];
    EXPECT_EQ(asked.Text, u"Kurvex(Ver.99.0.0.0) is Released.\n\n[OK]Button: Goto Web page."_qs);
    EXPECT_EQ(asked.Kind, mtInformation);
    EXPECT_EQ(asked.Buttons, mbOKCancel);
    EXPECT_EQ(asked.DefaultButton, mbCancel);
    EXPECT_EQ(asked.Seconds, 10u);
    EXPECT_EQ(asked.Owner, TMessageOwner::Cursor);
    EXPECT_EQ(asked.Way, TMessageWay::Box);

    EXPECT_TRUE(CheckWebUpdate(u"http://example.invalid/kv/"_qs, u"Kurvex"_qs, false, 10, &sink))
        << "OK opens";
    EXPECT_EQ(opened, QStringList{u"http://example.invalid/kv/"_qs});
    EXPECT_TRUE(DialogSeam::Shown().empty()) << "no box of its own";
}

// The other outcomes, told only when asked for: where each box stands and how long it stays.
TEST_F(WebUpdateBrowser, TheOtherOutcomesAreToldWhereTheyAlwaysStood)
{
    const struct Case
    {
        const char* what;
        const char* base;
        const char* versionFile; // null: nothing came
        const char* text;
        TMsgDlgType kind;
        TMessageOwner owner;
    } cases[] = {
        {"no home page", "", "",
         "No home page address is set: the update check has nowhere to ask for a new version.", mtError,
         TMessageOwner::Cursor},
        {"no version file", "http://example.invalid/kv/", nullptr, "Can't connect to Internet Web page.",
         mtError, TMessageOwner::Cursor},
        {"this is the latest", "http://example.invalid/kv/", "Kurvex=0.0.0.1\n",
         "Kurvex(Ver.0.0.0.1) is Latest version.", mtInformation, TMessageOwner::Active},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWebUpdateServices services;
        services.Fetch = [&c](const QString&, QByteArray* body) {
            if (c.versionFile == nullptr)
                return false;
            body->append(c.versionFile);
            return true;
        };
        SetWebUpdateServices(services);
        kvtest::TRecordingSink sink;
        EXPECT_FALSE(CheckWebUpdate(QString::fromLatin1(c.base), u"Kurvex"_qs, false, 7, &sink));
        EXPECT_TRUE(sink.Messages.empty()) << "not asked for";
        EXPECT_FALSE(CheckWebUpdate(QString::fromLatin1(c.base), u"Kurvex"_qs, true, 7, &sink));
        ASSERT_EQ(sink.Messages.size(), 1u);
        const TUserMessage& told = sink.Messages[0];
        EXPECT_EQ(told.Text, QString::fromUtf8(c.text));
        EXPECT_EQ(told.Kind, c.kind);
        EXPECT_EQ(told.Buttons, mbOKOnly);
        EXPECT_EQ(told.Seconds, 7u);
        EXPECT_EQ(told.Owner, c.owner);
    }
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

} // namespace
