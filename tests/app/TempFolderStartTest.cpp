// The temporary folder as the program started by another process meets it: the start's clean-up
// of what a killed update left works in the same judged folder as every other use of it, and a
// $TMPDIR that is not there is passed over for the user's own folder.

#include "tests/app/HostileRun.h"
#include "tests/support/LzhWriter.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name the update script takes, written ten minutes ago: what a killed update leaves.
const QString LeftScript = QStringLiteral("$$update0123456789.sh");

void WriteLongAgo(const kvtest::TempDir& dir, const QString& name)
{
    const QString path = dir.Write(name, "#!/bin/sh\n");
    const timespec before[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), before, 0), 0);
}

} // namespace

// With TMPDIR through a link that another user planted in a folder open to all (as /tmp is),
// leading to a private folder of the user's, the start clears nothing there: the link does not
// lead the clean-up anywhere. In a temporary folder of the user's own, what a killed update
// left still goes at the start.
TEST(TempFolderStart, TheStartClearsLeftoversOnlyInTheJudgedTemporaryFolder)
{
    const struct
    {
        const char* What;
        bool ThroughLink;
        bool Cleared;
    } cases[] = {
        {"through another user's link", true, false},
        {"the user's own folder", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        kvtest::TempDir dir;
        // Where another user can reach the open folder.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
        const QString own = dir.File(QStringLiteral("precious"));
        ASSERT_TRUE(QDir().mkdir(own));
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
        WriteLongAgo(dir, QStringLiteral("precious/") + LeftScript);
        QString tmp = own;
        if (c.ThroughLink) {
            const QString open = dir.File(QStringLiteral("open"));
            ASSERT_TRUE(QDir().mkdir(open));
            ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 01777), 0);
            tmp = open + QStringLiteral("/tmp");
            const std::string target = QFile::encodeName(own).toStdString();
            const std::string link = QFile::encodeName(tmp).toStdString();
            const int planted =
                kvtest::AsAnotherUser([&] { return ::symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1; });
            if (planted < 0) {
                std::cout << "[  SKIPPED ] " << c.What
                          << ": planting another user's link needs the superuser\n";
                continue;
            }
            ASSERT_EQ(planted, 0);
        }

        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start(
            {}, "offscreen", nullptr,
            {QStringLiteral("QT_LOGGING_RULES=*.warning=false"), QStringLiteral("TMPDIR=") + tmp}))
            << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        // The first command answered: the start, and its clean-up, are over.
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 4, QByteArray()), 0);
        EXPECT_EQ(QFileInfo::exists(own + u'/' + LeftScript), !c.Cleared) << program.Stderr().toStdString();
    }
}

// With TMPDIR naming a folder that is not there, the members of the user's archives that another
// process opens are unpacked into the user's own folder, as they are where TMPDIR names a folder
// others can change: each opens and its page exports. The missing folder is not made.
TEST(TempFolderStart, AMissingTemporaryFolderIsPassedOverForTheUsersOwn)
{
    kvtest::TempDir dir;
    const QString missing = dir.File(QStringLiteral("no such folder"));
    const QByteArray rows = "x,y\n1,2\n2,4\n3,9\n";
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("rows.csv"), rows);
    dir.Write(QStringLiteral("rows.zip"), zip.Bytes());
    dir.Write(QStringLiteral("rows.lzh"), kvtest::LzhArchive({{"", "rows.csv", rows}}));

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start(
        {}, "offscreen", nullptr,
        {QStringLiteral("QT_LOGGING_RULES=*.warning=false"), QStringLiteral("TMPDIR=") + missing}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    for (const char* member : {"rows.zip|rows.csv", "rows.lzh|rows.csv"}) {
        SCOPED_TRACE(member);
        const QString reference = dir.File(QString::fromLatin1(member));
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(reference)), 1)
            << program.Stderr().toStdString();
        kvtest::ExpectAnExport(program, dir, 1);
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}
