// Archives whose members lie, the program started as `main` starts it: each case ends with
// its message on the error output of a program nobody sees (where its boxes go), nothing
// written outside the folder of the extraction, and the program still answering a remote
// export.

#include "tests/support/LzhWriter.h"
#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

using kvtest::ExpectAnExport;
using kvtest::StartOn;
using kvtest::Utf16;

const QByteArray Waves = "x,sin,cos\r\n0,0,1\r\n0.5,0.479,0.878\r\n1,0.841,0.540\r\n";

} // namespace

// A member whose stored name climbs out of every folder is listed without its climbing levels.
// Named as stored on the command line, the archive reference is no longer cleaned as one path
// (its ".." levels ate the archive's name and it read "/tmp/... is not exist."): the member is
// looked for in the archive and its absence said. Named as listed, it is read from the
// program's own extraction folder. Nothing ever lands where the stored name points.
TEST(HostileArchives, ClimbingMemberNamesOnTheCommandLine)
{
    kvtest::TempDir dir;
    const QString unique = QStringLiteral("kv-climb-%1.csv").arg(QCoreApplication::applicationPid());
    const QString lzh = dir.Write(QStringLiteral("climb.lzh"),
                                  kvtest::LzhArchive({{"../../../../tmp", unique.toUtf8(), Waves}}));
    {
        kvtest::TRunningKurvex program;
        StartOn(program, {lzh + QStringLiteral("|../../../../tmp/") + unique});
        ExpectAnExport(program, dir, 0);
        EXPECT_TRUE(program.WaitForStderr(
            QStringLiteral("../../../../tmp/") + unique +
                QStringLiteral(" fail expand.\nThe archive holds no member of that name.")))
            << program.Stderr().toStdString();
        EXPECT_FALSE(program.Stderr().contains(QStringLiteral("is not exist")))
            << program.Stderr().toStdString();
    }
    {
        kvtest::TRunningKurvex program;
        StartOn(program, {lzh + QStringLiteral("|tmp/") + unique});
        const QString png = dir.File(QStringLiteral("listed.png"));
        EXPECT_GE(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 0);
        EXPECT_FALSE(program.Stderr().contains(QStringLiteral("fail expand")))
            << program.Stderr().toStdString();
        EXPECT_FALSE(program.Stderr().contains(QStringLiteral("is not exist")))
            << program.Stderr().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/") + unique));
}

// Zip members that the bounds refuse are said with the reason, and the program goes on.
TEST(HostileArchives, RefusedZipMembersAreSaidOnTheCommandLine)
{
    kvtest::TempDir dir;
    kvtest::TZipWriter zip;
    // Declares 1 KiB and inflates to 16 MiB: within the ratio by its declared size.
    zip.Add(QStringLiteral("liar.csv"), QByteArray(16 << 20, '1'), true, 1024);
    zip.Add(QStringLiteral("huge.csv"), Waves, false, qint64(4) << 30);
    const QString archive = dir.Write(QStringLiteral("bounds.zip"), zip.Bytes());
    const struct
    {
        const char* Member;
        const char* Reason;
    } cases[] = {
        {"liar.csv",
         "The member holds more than the 1024 bytes the archive declares for it; it is not read."},
        {"huge.csv", "The member claims 4096 MiB unpacked; members of more than 1024 MiB are not read."},
    };
    for (const auto& c : cases) {
        kvtest::TRunningKurvex program;
        StartOn(program, {archive + u'|' + QString::fromLatin1(c.Member)});
        ExpectAnExport(program, dir, 0);
        EXPECT_TRUE(program.WaitForStderr(QString::fromLatin1(c.Member) + QStringLiteral(" fail expand.\n") +
                                              QString::fromLatin1(c.Reason)))
            << program.Stderr().toStdString();
    }
}

// A big member of an .lzh is read in place from its extracted copy, as a plain file is, instead
// of being held whole several times (a 900 MiB member cost 5 GB): the program stays within twice
// the member's size or 256 MiB, draws it and answers. A member of 128 MiB shows the bound.
TEST(HostileArchives, ABigMemberCostsNoMoreThanItsBound)
{
    kvtest::TempDir dir;
    QByteArray csv = "t,a,b\n";
    csv.reserve(130 << 20);
    for (int i = 0; csv.size() < (128 << 20); ++i)
        csv += QByteArray::number(i) + ".5,0.1234567,-0.7654321\n";
    const qint64 bound = std::max<qint64>(2 * csv.size(), qint64(256) << 20);
    const QString lzh = dir.Write(QStringLiteral("big.lzh"), kvtest::LzhArchive({{"", "big.csv", csv}}));
    csv = QByteArray();
    kvtest::TRunningKurvex program;
    StartOn(program, {lzh + QStringLiteral("|big.csv")});
    ExpectAnExport(program, dir, 1);
    const qint64 peak = program.PeakMemory();
    EXPECT_GT(peak, 0);
    if (kvtest::MemoryMeasured) {
        EXPECT_LE(peak, bound) << "peak " << (peak >> 20) << " MiB";
    }
    EXPECT_FALSE(program.Stderr().contains(QStringLiteral("Error"))) << program.Stderr().toStdString();
}
