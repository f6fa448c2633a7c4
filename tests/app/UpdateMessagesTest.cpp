// What the update check at start has to say reaches the user of the program started as `main`
// starts it: the check tells the main window's sink, and the window shows it in a box (on a
// screen nobody sees, the box's caption and text go to the error output).

#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

const QStringList kQuiet{QStringLiteral("QT_LOGGING_RULES=*.warning=false")};

} // namespace

TEST(UpdateMessages, AnUpdateThatFailedIsToldAtTheNextStart)
{
    // A first start makes the user's folders and ends.
    kvtest::TRunningKurvex first;
    ASSERT_TRUE(first.Start({}, "offscreen", nullptr, kQuiet)) << first.Failure().toStdString();
    ASSERT_TRUE(first.WaitForSocket()) << first.Failure().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(first.Socket(), 3, QByteArray()), 1);
    int status = 0;
    ASSERT_TRUE(first.WaitForEnd(kvtest::CeilingMs, status));

    // The check at start is on, with no home page to ask, and the last update left its reason
    // beside the settings.
    {
        QFile settings(first.SettingsFile());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Kurvex]\r\nVersion=4.2.0.0\r\n[option]\r\nUpdateCheck=1\r\n");
    }
    const QString report = QFileInfo(first.SettingsFile()).path() + QStringLiteral("/Kurvex.update");
    {
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("update-1\n/share/libZantor.so did not arrive whole\n");
    }

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", &first, kQuiet)) << program.Failure().toStdString();
    EXPECT_TRUE(program.WaitForStderr(
        QStringLiteral("The update from the file server failed: /share/libZantor.so did not arrive whole")))
        << program.Stderr().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_FALSE(QFile::exists(report)) << "told once";
}
