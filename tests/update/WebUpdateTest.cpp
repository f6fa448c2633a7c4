#include "update/WebUpdate.h"

#include "common/MessageDlg.h"
#include "common/Process.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

namespace {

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
    }
    void TearDown() override
    {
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

    QStringList Fetched;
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
        {"looks for a browser for a second and finds none", "/bin/sleep 1\nexit 3\n", false},
        {"starts the browser after a second", "/bin/sleep 1\nexit 0\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opener(c.opener);
        DialogSeam::PushAnswer(mrOk);
        EXPECT_EQ(CheckWebUpdate(u"http://example.invalid/kv/"_qs, u"Kurvex"_qs, false, 10), c.started);
        EXPECT_EQ(DialogSeam::PendingAnswers(), 0) << "the new version was offered";
    }
    // Cancel opens nothing.
    Opener("exit 0\n");
    DialogSeam::PushAnswer(mrCancel);
    EXPECT_FALSE(CheckWebUpdate(u"http://example.invalid/kv/"_qs, u"Kurvex"_qs, false, 10));
    EXPECT_EQ(Fetched.value(0), u"http://example.invalid/kv/VersionInfo.txt"_qs);
}

TEST_F(WebUpdateBrowser, WithoutAHomePageNothingIsFetchedAndOnlyTheHelpMenuSaysSo)
{
    SetHomePageUrl(QString());
    EXPECT_FALSE(CheckWebUpdate(QString(), u"Kurvex"_qs, false, 10)) << "at start";
    EXPECT_TRUE(DialogSeam::Shown().empty());

    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(CheckWebUpdate(QString(), u"Kurvex"_qs, true, 0)) << "from the Help menu";
    EXPECT_EQ(DialogSeam::ShownTexts(),
              QStringList{u"No home page address is set: the update check has nowhere to ask for a new version."_qs});
    EXPECT_TRUE(Fetched.isEmpty());
}

} // namespace
