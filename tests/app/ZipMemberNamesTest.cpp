// Zips written by python's zipfile with names other archivers leave behind, opened in the program
// started as `main` starts it: named on the command line as a new data file, or sent by another
// process. The page drawn is the page of the member every zip tool reads (compared with an archive
// that holds only that member): an exact name before one in other letters, the entry added last
// before the one it replaced, a folder written with "\" read as the file it names. Nothing is
// unpacked outside the program's own extraction folder.

#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace {

using kvtest::StartOn;
using kvtest::Utf16;

// The rows of tests/fixtures/data/make_zip_names.py.
const QByteArray Right = "x,y\r\n0,1\r\n1,3\r\n2,2\r\n3,4\r\n";
const QByteArray Wrong = "x,y\r\n0,50\r\n1,-40\r\n2,90\r\n3,-70\r\n";

// Every archive of a comparison bears the same time, so only the rows can tell the pages apart.
void SetModified(const QString& path)
{
    const std::time_t when = 1700000000;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Puts archive bytes in a folder of their own as arc.zip; its path.
QString PlaceArchive(const kvtest::TempDir& dir, const QByteArray& bytes)
{
    const QString path = dir.Write(QStringLiteral("arc.zip"), bytes);
    SetModified(path);
    return path;
}

// The page of graph tab 0, as another process exports it; empty when there is none.
QByteArray ExportedPage(kvtest::TRunningKurvex& program, const kvtest::TempDir& dir)
{
    const QString png = dir.File(QStringLiteral("page.png"));
    QFile::remove(png);
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 1)
        << program.Stderr().toStdString();
    return kvtest::Bytes(png);
}

// The page the program draws for `reference`, named at its start.
QByteArray PageOfStart(const QString& reference, const kvtest::TempDir& dir)
{
    kvtest::TRunningKurvex program;
    StartOn(program, {reference});
    const QByteArray page = ExportedPage(program, dir);
    EXPECT_FALSE(program.Stderr().contains(QStringLiteral("fail expand"))) << program.Stderr().toStdString();
    return page;
}

// The page of an archive that holds only these rows, as `member` (the page names its file).
QByteArray PageOfOnly(const QByteArray& rows, const QString& member = QStringLiteral("data.csv"))
{
    kvtest::TempDir dir;
    kvtest::TZipWriter zip;
    zip.Add(member, rows);
    return PageOfStart(PlaceArchive(dir, zip.Bytes()) + u'|' + member, dir);
}

} // namespace

TEST(ZipMemberNames, TheMemberDrawnIsTheOneZipToolsRead)
{
    const QByteArray right = PageOfOnly(Right);
    ASSERT_FALSE(right.isEmpty());
    // Otherwise the comparisons below would tell nothing.
    ASSERT_NE(right, PageOfOnly(Wrong));

    const struct
    {
        const char* Fixture;
        const char* Member;
    } cases[] = {
        {"zip_two_cases.zip", "data.csv"},        // beside "Data.csv", stored before it
        {"zip_added_again.zip", "data.csv"},      // added again in append mode
        {"zip_backslash.zip", "site1\\data.csv"}, // a folder written Windows' way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + "|" + c.Member);
        QFile fixture(kvtest::FixturePath(QStringLiteral("data"), QString::fromLatin1(c.Fixture)));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        const QByteArray bytes = fixture.readAll();
        const QString member = QString::fromLatin1(c.Member);

        // Named on the command line: a new data file.
        {
            kvtest::TempDir dir;
            const QString archive = PlaceArchive(dir, bytes);
            EXPECT_TRUE(PageOfStart(archive + u'|' + member, dir) == right);
        }
        // Sent by another process to a program started without a project.
        {
            kvtest::TempDir dir;
            kvtest::TRunningKurvex program;
            StartOn(program, {});
            const QString archive = PlaceArchive(dir, bytes);
            EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(archive + u'|' + member)), 1)
                << program.Stderr().toStdString();
            EXPECT_TRUE(ExportedPage(program, dir) == right);
            EXPECT_FALSE(program.Stderr().contains(QStringLiteral("fail expand")))
                << program.Stderr().toStdString();
        }
    }
}

// A name written with "\" that climbs is still unpacked inside the extraction's folder alone:
// the page is drawn and nothing lands beside the archive or above it.
TEST(ZipMemberNames, AClimbingBackslashNameStaysInTheExtractionFolder)
{
    const QByteArray right = PageOfOnly(Right, QStringLiteral("escaped.csv"));
    ASSERT_FALSE(right.isEmpty());
    kvtest::TempDir dir;
    const QString deeper = dir.File(QStringLiteral("a/b"));
    ASSERT_TRUE(QDir().mkpath(deeper));
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("..\\..\\escaped.csv"), Right);
    const QString archive = deeper + QStringLiteral("/arc.zip");
    ASSERT_TRUE(zip.Save(archive));
    SetModified(archive);
    kvtest::TRunningKurvex program;
    StartOn(program, {archive + QStringLiteral("|..\\..\\escaped.csv")});
    const QString png = dir.File(QStringLiteral("page.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 1)
        << program.Stderr().toStdString();
    EXPECT_TRUE(kvtest::Bytes(png) == right);
    for (const QString& folder : {deeper, dir.File(QStringLiteral("a")), dir.Path()})
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/escaped.csv"))) << folder.toStdString();
}
