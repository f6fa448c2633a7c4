// A project that re-reads its data file on the timer, the file a member of an archive that
// another program rewrites: the program started on a desktop of the test's own, and read from
// outside as the user's screen reader reads it. A rewrite that leaves the member unreadable
// (a wrong checksum, an archive cut short, the member gone) is said on the status bar with the
// reason, as a plain file's failed re-read is; no box comes up to hold the page and every command
// of another process until somebody answers it; the page keeps the rows of the last good read;
// and the archive is read again as soon as it changes.

#include "tests/app/DesktopReader.h"
#include "tests/support/LzhWriter.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <ctime>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using kvtest::Utf16;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The archives as python's zipfile writes them (tests/fixtures/app/watched/make_archives.py).
QByteArray ZipFixture(const char* name)
{
    return ReadAll(kvtest::FixturePath(QStringLiteral("app/watched"), QString::fromLatin1(name)));
}

// The same logger's file in an .lzh, its member stored as archivers store text they cannot shrink.
QByteArray LzhOf(const QByteArray& text, bool badCrc)
{
    kvtest::TLzhMember member;
    member.Name = "weather.csv";
    member.Data = text;
    member.BadCrc = badCrc;
    return kvtest::LzhArchive({member});
}

const QByteArray GrownRow = "South,2024-05-03 02:00,30.5,40,1000.0\n";

struct TCase
{
    const char* What;
    const char* Archive; // the file's name in the project
    std::function<QByteArray()> Good, Unreadable, Grown;
    const char* Reason; // what the status bar says of the unreadable one
};

// Writes an archive and gives it a time of its own: every rewrite is a change the timer sees.
void WriteAt(const kvtest::TempDir& dir, const char* name, const QByteArray& bytes, std::time_t when)
{
    const QString path = dir.Write(QString::fromLatin1(name), bytes);
    ASSERT_FALSE(path.isEmpty());
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST(WatchedArchive, AMemberFoundUnreadableIsSaidOnTheStatusBarAndHoldsNoCommand)
{
    kvtest::TDesktopSession desktop;
    if (!kvtest::StartOrSkip(desktop))
        return;
    const QByteArray weather = ReadAll(kvtest::SamplesDir() + QStringLiteral("/weather.csv"));
    ASSERT_FALSE(weather.isEmpty());
    const TCase cases[] = {
        {"a zip member with a wrong checksum", "arc.zip", [] { return ZipFixture("weather.zip"); },
         [] { return ZipFixture("grown_bad_crc.zip"); }, [] { return ZipFixture("grown.zip"); },
         "The member's data is damaged"},
        {"a zip cut short", "arc.zip", [] { return ZipFixture("weather.zip"); },
         [] { return ZipFixture("grown_cut.zip"); }, [] { return ZipFixture("grown.zip"); },
         "cannot be opened as a zip archive"},
        {"a zip without the member", "arc.zip", [] { return ZipFixture("weather.zip"); },
         [] { return ZipFixture("renamed.zip"); }, [] { return ZipFixture("grown.zip"); },
         "The archive holds no member \"weather.csv\""},
        {"an lzh member with a wrong checksum", "arc.lzh", [&] { return LzhOf(weather, false); },
         [&] { return LzhOf(weather + GrownRow, true); }, [&] { return LzhOf(weather + GrownRow, false); },
         "The member's data is damaged"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        kvtest::TempDir dir;
        const QString sample = kvtest::CopySamples(dir);
        ASSERT_FALSE(sample.isEmpty());
        // The sample's project reads its weather from the archive, again whenever it changes.
        QByteArray project = ReadAll(sample);
        project.replace("0=weather.csv", QByteArray("0=") + c.Archive + "|weather.csv");
        project.replace("bAutoRead=0", "bAutoRead=1");
        dir.Write(QStringLiteral("sample.kvx"), project);
        constexpr std::time_t Base = 1767225600; // 2026-01-01 00:00:00 UTC
        WriteAt(dir, c.Archive, c.Good(), Base);

        kvtest::TRunningKurvex program;
        QStringList env = desktop.Environment();
        env << QStringLiteral("QT_LOGGING_RULES=*.warning=false");
        ASSERT_TRUE(program.Start({sample}, "xcb", nullptr, env)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !desktop.WindowNames(program.Pid()).isEmpty(); }))
            << "the program never showed itself on the accessibility bus";
        const auto page = [&](const char* name) {
            const QString png = dir.File(QString::fromLatin1(name));
            EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 1)
                << program.Stderr().toStdString();
            return ReadAll(png);
        };
        const QByteArray before = page("before.png");
        ASSERT_FALSE(before.isEmpty());

        // Another program rewrites the archive with one more row, and it cannot be read.
        WriteAt(dir, c.Archive, c.Unreadable(), Base + 600);
        QStringList boxes;
        QString status;
        ASSERT_TRUE(kvtest::WaitUntil([&] {
            boxes = desktop.BoxNames(program.Pid());
            const QStringList panels = desktop.StatusBarTexts(program.Pid());
            status = panels.isEmpty() ? QString() : panels.first();
            return !boxes.isEmpty() || status.contains(QString::fromLatin1(c.Reason));
        })) << "the re-read said nothing: \""
            << status.toStdString() << "\"\n"
            << program.Stderr().toStdString();
        EXPECT_TRUE(boxes.isEmpty())
            << "a box is open: " << boxes.join(u'|').toStdString() << ": "
            << desktop.WindowTexts(program.Pid(), boxes.value(0)).join(u' ').toStdString();
        EXPECT_TRUE(status.startsWith(QString::fromLatin1(c.Archive) + u'|')) << status.toStdString();
        EXPECT_TRUE(status.contains(QString::fromLatin1(c.Reason))) << status.toStdString();
        // A box would hold the export below until somebody answered it: it is answered here, so
        // that the rest is still seen.
        ASSERT_TRUE(desktop.AnswerBoxesUntil(program.Pid(), {QStringLiteral("OK")},
                                             [&] { return desktop.BoxNames(program.Pid()).isEmpty(); }));
        // Another process is answered, and the page still draws the last good read.
        EXPECT_TRUE(page("damaged.png") == before);

        // The archive whole again, with its new row: read at once, and drawn.
        WriteAt(dir, c.Archive, c.Grown(), Base + 1200);
        QByteArray grown;
        EXPECT_TRUE(kvtest::WaitUntil([&] {
            grown = page("grown.png");
            return !grown.isEmpty() && grown != before;
        })) << program.Stderr().toStdString();
    }
}

} // namespace
