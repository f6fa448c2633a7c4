// The temporary folder as the program started by another process meets it: a $TMPDIR that is not
// there is passed over for the user's own folder.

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
