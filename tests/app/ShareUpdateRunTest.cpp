// The update from the organisation's file server as a user meets it: the program started as
// `main` starts it, from a folder of its own, on a display of the test's own; its boxes and its
// status bar read over the accessibility bus as an assistive tool reads them, with its error
// output.
#include "tests/app/DesktopReader.h"
#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// Whether "localhost" resolves to the loopback network here, as the organisation's probe host
// the settings name.
bool LocalhostResolves()
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo("localhost", "http", &hints, &found) != 0)
        return false;
    bool loopback = false;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
        loopback = loopback ||
                   (ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr) >> 24) == 127;
    ::freeaddrinfo(found);
    return loopback;
}

} // namespace

// Inside the organisation (its probe host resolves into its network), the update folder is one
// every user may change, and it holds a newer program. The start installs nothing and says so at
// once: in a box before anything the command line asks (a data file that cannot be opened, whose
// own box comes second), and on its error output. A later start passes the same copy over
// without a box, and says that on its status bar and its error output.
TEST(ShareUpdateRun, ARefusedUpdateIsSaidAtOnceAndAtEveryLaterStart)
{
    if (!LocalhostResolves())
        GTEST_SKIP() << "\"localhost\" does not resolve to the loopback network here";
    kvtest::TDesktopSession desktop;
    if (!kvtest::StartOrSkip(desktop))
        return;
    kvtest::TempDir dir;
    // The program in a folder of its own, with its equation library: what an update replaces.
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("opt"))));
    const QString exe = dir.File(QStringLiteral("opt/Kurvex"));
    ASSERT_TRUE(QFile::copy(kvtest::BinDir() + QStringLiteral("/Kurvex"), exe));
    ASSERT_TRUE(QFile::copy(kvtest::BinDir() + QStringLiteral("/libZantor.so"), dir.File(QStringLiteral("opt/libZantor.so"))));
    const QByteArray program = kvtest::Bytes(exe);
    // The share, open to every user, with a newer program in the product's folder.
    const QString share = dir.File(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("/Kurvex")));
    ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), 01777), 0);
    const QString copy = dir.Write(QStringLiteral("share/Kurvex/Kurvex"), "#!/bin/sh\necho another program\n");
    ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0755), 0);
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("config/VESTRA"))));
    const QString settings = dir.Write(QStringLiteral("config/VESTRA/Kurvex.ini"),
                                       "[Kurvex]\r\nVersion=4.2.0.0\r\n[option]\r\nUpdateCheck=1\r\n"
                                       "OrganisationNetwork=127.0\r\nOrganisationProbeHost=localhost\r\n"
                                       "OrganisationUpdateFolder=" +
                                           share.toUtf8() + "\r\n");
    QStringList env = desktop.Environment();
    env << QStringLiteral("QT_LOGGING_RULES=*.warning=false")
        << QStringLiteral("XDG_CONFIG_HOME=") + dir.File(QStringLiteral("config"));
    const QString refused = QStringLiteral("The update from the file server failed: %1 (owner ")
                                .arg(QFileInfo(share).canonicalFilePath());

    {
        kvtest::TRunningKurvex first;
        first.ProgramFile = exe;
        ASSERT_TRUE(first.Start({dir.File(QStringLiteral("missing.csv"))}, "xcb", nullptr, env))
            << first.Failure().toStdString();
        QStringList said;
        EXPECT_TRUE(desktop.AnswerBoxesUntil(first.Pid(), {QStringLiteral("OK")}, [&] { return said.size() >= 2; },
                                             &said))
            << said.join(u'|').toStdString() << "\n"
            << first.Stderr().toStdString();
        ASSERT_EQ(said.size(), 2) << said.join(u'|').toStdString();
        EXPECT_TRUE(said[0].contains(refused)) << said.join(u'|').toStdString();
        EXPECT_TRUE(said[1].contains(QStringLiteral("Open file failed"))) << said.join(u'|').toStdString();
        EXPECT_TRUE(first.Stderr().contains(QStringLiteral("Kurvex: ") + refused)) << first.Stderr().toStdString();
        ASSERT_TRUE(first.WaitForSocket()) << first.Failure().toStdString();
        EXPECT_EQ(kvtest::SendRemoteCommand(first.Socket(), 3, QByteArray()), 1);
        int status = 0;
        ASSERT_TRUE(first.WaitForEnd(kvtest::CeilingMs, status));
    }
    EXPECT_EQ(kvtest::Bytes(exe), program) << "nothing installed";
    EXPECT_TRUE(kvtest::Bytes(settings).contains("FailedShareUpdate=")) << "the refusal is remembered";

    kvtest::TRunningKurvex later;
    later.ProgramFile = exe;
    ASSERT_TRUE(later.Start({}, "xcb", nullptr, env)) << later.Failure().toStdString();
    ASSERT_TRUE(later.WaitForSocket()) << later.Failure().toStdString();
    const QString passedOver =
        QStringLiteral("The newer copy on the file server (%1) is not installed").arg(copy);
    EXPECT_TRUE(kvtest::WaitUntil(
        [&] { return desktop.StatusBarTexts(later.Pid()).join(u'|').contains(passedOver); }))
        << desktop.StatusBarTexts(later.Pid()).join(u'|').toStdString();
    EXPECT_TRUE(desktop.BoxNames(later.Pid()).isEmpty()) << desktop.BoxNames(later.Pid()).join(u'|').toStdString();
    EXPECT_TRUE(later.Stderr().contains(QStringLiteral("Kurvex: ") + passedOver)) << later.Stderr().toStdString();
    EXPECT_FALSE(later.Stderr().contains(refused)) << "told once";
    EXPECT_EQ(kvtest::Bytes(exe), program);
}
