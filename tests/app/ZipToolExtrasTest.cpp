// Zips as the common zip tool writes them on Unix: every member's own header carries a time
// stamp field nine bytes long where its directory entry carries five, so the member's data lies
// further on than the directory alone tells. Opened in the program started as `main` starts it,
// each member draws the page of the same rows in an archive without those fields: small members
// (unpacked whole) and big ones (read while they are inflated), stored and deflated.

#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace {

using kvtest::StartOn;
using kvtest::Utf16;

// Rows of two numbers up to about `bytes`, the values going up and down so the page shows them.
QByteArray Rows(qint64 bytes)
{
    QByteArray csv = "x,y\n";
    csv.reserve(bytes + 64);
    for (int i = 0; csv.size() < bytes; ++i)
        csv += QByteArray::number(i) + ',' + QByteArray::number((i * 37) % 977) + '\n';
    return csv;
}

// The page of graph tab 0 of the program started on `archive|data.csv`, as another process
// exports it; also whether the program said the member was damaged or could not be unpacked.
QByteArray PageOf(const QByteArray& rows, bool deflate, bool toolExtras, QString& said)
{
    kvtest::TempDir dir;
    kvtest::TZipWriter zip;
    zip.ToolExtras = toolExtras;
    zip.Add(QStringLiteral("data.csv"), rows, deflate);
    const QString archive = dir.File(QStringLiteral("arc.zip"));
    EXPECT_TRUE(zip.Save(archive));
    // Both archives bear the same time: only what is read from them can tell the pages apart.
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(archive).constData(), times, 0), 0);
    kvtest::TRunningKurvex program;
    StartOn(program, {archive + QStringLiteral("|data.csv")});
    const QString png = dir.File(QStringLiteral("page.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 1)
        << program.Stderr().toStdString();
    said = program.Stderr();
    return kvtest::Bytes(png);
}

} // namespace

TEST(ZipToolExtras, AMemberWhoseOwnHeaderCarriesLongerFieldsReadsAsAnyOther)
{
    const struct
    {
        const char* What;
        qint64 Bytes;
        bool Deflate;
    } cases[] = {
        {"a small stored member", 200, false},
        {"a small deflated member", 200, true},
        // Members from 8 MiB on are read while they are inflated, straight from the archive.
        {"a big deflated member", 9 << 20, true},
        {"a big stored member", 9 << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray rows = Rows(c.Bytes);
        QString plainSaid;
        const QByteArray plain = PageOf(rows, c.Deflate, false, plainSaid);
        ASSERT_NE(plain, QByteArray("<missing>")) << plainSaid.toStdString();
        QString said;
        const QByteArray withExtras = PageOf(rows, c.Deflate, true, said);
        EXPECT_TRUE(withExtras == plain) << "the page differs from the plain archive's\n"
                                         << said.toStdString();
        for (const char* complaint : {"damaged", "fail expand"})
            EXPECT_FALSE(said.contains(QLatin1String(complaint))) << said.toStdString();
    }
}
