// A station logger's file watched by the program started as `main` starts it, re-read every
// second while the logger writes on: whatever way the program takes the new rows in (only the
// lines added, or the file whole), the page it exports is the page a program started afresh
// on the same bytes exports, byte for byte. Rows come in a write that ends in the middle of a
// line and one that finishes it; the new rows reach beyond every value before, both ways, and
// bring a new station; then the logger starts a new file under the same name. The test waits
// for each page with a ceiling of minutes, so how fast the program re-reads decides nothing.

#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <cmath>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using kvtest::Utf16;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

const QByteArray Head = "Station,Time,Temperature,Humidity,Pressure\n";

// One line of the logger, a minute after `day`'s midnight for each step of `minute`.
QByteArray Line(const char* station, int day, int minute, double temperature, double humidity,
                double pressure)
{
    const QDateTime at = QDateTime(QDate(2024, 5, day), QTime(0, 0), QTimeZone::utc()).addSecs(minute * 60);
    return QByteArray(station) + ',' + at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + ',' +
           QByteArray::number(temperature) + ',' + QByteArray::number(humidity) + ',' +
           QByteArray::number(pressure, 'f', 1) + '\n';
}

// Two stations taking turns, a run of five lines each.
QByteArray Lines(int day, int from, int count)
{
    QByteArray text;
    for (int i = from; i < from + count; ++i)
        text += Line((i / 5) % 2 == 0 ? "North" : "South", day, i, 10 + (i % 37) * 0.25, 50 + i % 13,
                     1010 + (i % 7) * 0.1);
    return text;
}

// The sample project over the logger's file `data` in `dir`, re-reading it every second.
QString LoggerProject(const kvtest::TempDir& dir, const QByteArray& data)
{
    const QString sample = kvtest::CopySamples(dir);
    if (sample.isEmpty())
        return {};
    QByteArray project = ReadAll(sample);
    if (!project.contains("bAutoRead=0") || !project.contains("interval=1"))
        return {};
    project.replace("bAutoRead=0", "bAutoRead=1");
    if (dir.Write(QStringLiteral("sample.kvx"), project).isEmpty() ||
        dir.Write(QStringLiteral("weather.csv"), data).isEmpty())
        return {};
    return sample;
}

// The first tab's page of a program started afresh on the project over `data`.
QByteArray FreshPage(const QByteArray& data, QString& failure)
{
    kvtest::TempDir dir;
    const QString project = LoggerProject(dir, data);
    if (project.isEmpty()) {
        failure = QStringLiteral("the sample project could not be made");
        return {};
    }
    kvtest::TRunningKurvex program;
    if (!program.Start({project}, "offscreen") || !program.WaitForSocket()) {
        failure = program.Failure();
        return {};
    }
    const QString png = dir.File(QStringLiteral("fresh.png"));
    if (kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)) != 1) {
        failure = QStringLiteral("export refused: ") + program.Stderr();
        return {};
    }
    return ReadAll(png);
}

// The bytes a watched re-read takes of the file: up to its last line end, the line after it
// still being written.
QByteArray WholeLines(const QByteArray& data)
{
    return data.left(data.lastIndexOf('\n') + 1);
}

// A write of a logger: lines appended, or a new file under the same name.
struct TLoggerWrite
{
    const char* What;
    QByteArray Bytes;
    bool Rewrite; // the logger starts a new file under the same name
    // The file's bytes written over from its start, not cut (as a program that corrects a value
    // writes them), and its times then set back to what they were (`touch -r`).
    bool InPlace = false;
    bool TimesBack = false;
};

// Starts the program on a project watching a logger's file that holds `first`, then makes each
// write in turn: after each, the page the program exports becomes the page a program started
// afresh on the same whole lines exports, byte for byte.
void ExpectEveryWriteDrawnAsAFreshStart(const QByteArray& first, const std::vector<TLoggerWrite>& writes)
{
    kvtest::TempDir dir;
    const QString project = LoggerProject(dir, first);
    ASSERT_FALSE(project.isEmpty());
    const QString log = dir.File(QStringLiteral("weather.csv"));

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({project}, "offscreen")) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    int exports = 0;
    const auto page = [&] {
        const QString png = dir.File(QStringLiteral("page%1.png").arg(++exports));
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 1)
            << program.Stderr().toStdString();
        return ReadAll(png);
    };
    QString failure;
    QByteArray expected = FreshPage(first, failure);
    ASSERT_FALSE(expected.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(page() == expected) << "the first read differs from a fresh start's";

    QByteArray data = first;
    for (const TLoggerWrite& write : writes) {
        SCOPED_TRACE(write.What);
        data = write.Rewrite || write.InPlace ? write.Bytes : data + write.Bytes;
        const QByteArray before = expected;
        expected = FreshPage(WholeLines(data), failure);
        ASSERT_FALSE(expected.isEmpty()) << failure.toStdString();
        // Else the wait below could end before the program read anything.
        ASSERT_FALSE(expected == before) << "the write changes nothing on the page";
        struct stat times
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &times), 0);
        ASSERT_TRUE(WriteFile(log, write.Bytes,
                              write.InPlace   ? QIODevice::ReadWrite
                              : write.Rewrite ? QIODevice::WriteOnly | QIODevice::Truncate
                                              : QIODevice::Append));
        if (write.TimesBack) {
            const timespec back[2] = {times.st_atim, times.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(log).constData(), back, 0), 0);
        }
        QByteArray shown;
        EXPECT_TRUE(kvtest::WaitUntil([&] {
            shown = page();
            return shown == expected;
        })) << "the page never became a fresh start's\n"
            << program.Stderr().toStdString();
    }
}

TEST(GrowingLogger, ThePageAfterEveryWriteIsThePageOfAFreshStart)
{
    // A line cut in the middle of its time: the next write finishes it.
    const QByteArray cut = Line("North", 1, 342, 11.5, 60, 1011.1);
    ExpectEveryWriteDrawnAsAFreshStart(
        Head + Lines(1, 0, 300),
        {
            {"rows with a new maximum and minimum, and half a line",
             Lines(1, 300, 40) + Line("North", 1, 340, 35.5, 99, 1030.0) +
                 Line("South", 1, 341, -12.25, 5, 990.5) + cut.left(18),
             false},
            {"the half line finished, rows of a new station beyond every value",
             cut.mid(18) + Lines(1, 343, 20) + Line("East", 1, 363, 41, 100, 1040.5) +
                 Line("East", 1, 364, -20.5, 1, 980.5) + Lines(1, 365, 12),
             false},
            {"a new file under the same name, longer than the old",
             Head + Lines(2, 0, 120) + Line("West", 2, 120, 3, 40, 1001.5) + Lines(2, 121, 300), true},
        });
}

// One station's lines, a reading a minute: a wave with a little noise.
QByteArray StationLines(const char* station, int day, int from, int count)
{
    QByteArray text;
    for (int i = from; i < from + count; ++i)
        text += Line(station, day, i, 15 + 8 * std::sin(i * 0.002) + (i * 7919 % 11) * 0.1,
                     50 + (i * 31 % 17), 1010 + (i % 7) * 0.1);
    return text;
}

// A logger that has written for weeks: a block of tens of thousands of rows, whose page the
// program draws from what it kept of the rows drawn before and the rows added since. After
// every write (rows whose spike reaches beyond every value before, rows with a reading beyond
// the validity limit among them, a few rows, a new file under the same name) the page is the
// page of a program started afresh on the same bytes.
TEST(GrowingLogger, ThePageOfALongLoggerAfterEveryWriteIsThePageOfAFreshStart)
{
    ExpectEveryWriteDrawnAsAFreshStart(
        Head + StationLines("North", 1, 0, 40000),
        {
            {"a minute's rows with a spike beyond every value",
             StationLines("North", 1, 40000, 30) + Line("North", 1, 40030, 60.5, 50, 1010.0) +
                 StationLines("North", 1, 40031, 29),
             false},
            {"rows with a reading beyond the validity limit among them",
             StationLines("North", 1, 40060, 500) + Line("North", 1, 40560, 1e25, 40, 1011.0) +
                 StationLines("North", 1, 40561, 700),
             false},
            {"a few rows and a dip below every value",
             StationLines("North", 1, 41261, 3) + Line("North", 1, 41264, -30.25, 45, 1009.5), false},
            {"a new file under the same name, longer than the old",
             Head + StationLines("North", 2, 0, 45000) + Line("North", 2, 45000, 70, 20, 1001.5), true},
        });
}

// The logger's file with one temperature corrected, in the line `from` or the first after it whose
// temperature has two digits before its point: its first digit made 9, a spike of the same length.
QByteArray Corrected(const QByteArray& data, int from)
{
    QByteArray corrected = data;
    qsizetype at = 0;
    for (int line = 0; line <= from; ++line)
        at = corrected.indexOf('\n', at) + 1;
    for (; at > 0 && at < corrected.size(); at = corrected.indexOf('\n', at) + 1) {
        // Station, time, temperature.
        const qsizetype field = corrected.indexOf(',', corrected.indexOf(',', at) + 1) + 1;
        const auto digit = [&](qsizetype k) { return corrected[k] >= '0' && corrected[k] <= '9'; };
        if (!digit(field) || corrected[field] == '9' || !digit(field + 1) ||
            (corrected[field + 2] != '.' && corrected[field + 2] != ','))
            continue;
        corrected[field] = '9';
        return corrected;
    }
    return {};
}

// A value corrected in the bytes read before reaches the page whatever else the writer does: in
// place with the same size, with the file's times set back afterwards, and in a copy of the
// corrected file with more rows written over the logger's (`cp corrected.csv logger.csv`). A
// file that did not grow is read whole at once; the copy is found by its digests within the
// bound the README states.
TEST(GrowingLogger, AValueCorrectedInThePastReachesThePage)
{
    const QByteArray first = Head + StationLines("North", 1, 0, 40000);
    const QByteArray inPlace = Corrected(first, 20000);
    const QByteArray timesBack = Corrected(inPlace, 30000);
    const QByteArray copied = Corrected(timesBack, 10000) + StationLines("North", 1, 40000, 1000);
    ASSERT_FALSE(inPlace.isEmpty() || timesBack.isEmpty() || copied.size() <= timesBack.size());
    ASSERT_EQ(inPlace.size(), first.size());
    ExpectEveryWriteDrawnAsAFreshStart(
        first, {
                   {"a temperature corrected in place", inPlace, false, true},
                   {"another, the file's times set back", timesBack, false, true, true},
                   {"a copy with a third and more rows written over it", copied, true},
               });
}

} // namespace
