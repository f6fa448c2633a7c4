// Projects and texts that cost far more than they hold, opened by the real program: each is
// refused or read within the bound (twice its size or 256 MiB, whichever is larger, above what
// the program holds on the sample), the program says why, and it still answers another process.

#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace {

constexpr qint64 MiB = qint64(1) << 20;

QByteArray SampleProject()
{
    QFile file(kvtest::SamplesDir() + QStringLiteral("/sample.kvx"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sample project with one key's value replaced.
QByteArray WithValue(QByteArray project, const QByteArray& key, const QByteArray& value)
{
    const qsizetype at = project.indexOf("\n" + key + "=");
    if (at < 0)
        return project;
    const qsizetype start = at + 1 + key.size() + 1;
    const qsizetype end = project.indexOf('\n', start);
    const qsizetype stop = end > start && project[end - 1] == '\r' ? end - 1 : end;
    return project.replace(start, stop - start, value);
}

// The sample's frame with a binary format record of its own, reading `data`.
QByteArray BinaryProject(const QByteArray& formFile, const QByteArray& data)
{
    return "[Kurvex]\r\nVersion=4.2.0.0\r\n\r\n[LastOpen]\r\nbool=1\r\nCount=1\r\n0=" + data +
           "\r\n\r\n[FormFile]\r\nType=5\r\nWildCard=*.bin\r\niniBlockName=%FILE%\r\n" + formFile + "\r\n";
}

class HostileProject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"sample.kvx", "weather.csv"})
            ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + u'/' + QString::fromLatin1(name),
                                    Dir.File(QString::fromLatin1(name))));
    }

    // What the program holds once it has drawn the sample: the ground every bound stands on.
    qint64 Baseline()
    {
        kvtest::TRunningKurvex program;
        if (!program.Start({Dir.File(QStringLiteral("sample.kvx"))}, "offscreen") ||
            !program.WaitForSocket())
            return -1;
        // A command is answered once the start is done.
        if (kvtest::SendRemoteCommand(program.Socket(), 100,
                                      Dir.File(QStringLiteral("base.png")).toLocal8Bit(), 60000) != 1)
            return -1;
        return program.PeakMemory();
    }

    // The program still serves another process: it opens the sample and exports its page.
    void ExpectAnswersAnExport(kvtest::TRunningKurvex& program, const char* name)
    {
        const QString picture = Dir.File(QStringLiteral("after.png"));
        QFile::remove(picture);
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1,
                                            Dir.File(QStringLiteral("sample.kvx")).toLocal8Bit(), 60000),
                  1)
            << name;
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 100, picture.toLocal8Bit()), 1) << name;
        EXPECT_GT(QFileInfo(picture).size(), 0) << name;
    }

    kvtest::TempDir Dir;
};

} // namespace

TEST_F(HostileProject, IsRefusedWithWhatIsTooLargeWithinTheBound)
{
    const QByteArray sample = SampleProject();
    ASSERT_FALSE(sample.isEmpty());
    const qint64 base = Baseline();
    ASSERT_GT(base, 0);

    QByteArray title(4 * MiB, 'T');
    for (qsizetype i = 0; i < title.size(); i += 97)
        title[i] = ' ';
    QByteArray sections = sample;
    for (int i = 1; sections.size() < 15 * MiB; ++i)
        sections += "[s" + QByteArray::number(i) + "]\r\nk=v\r\n";
    QByteArray manyTypes = "1";
    for (int i = 1; i < 200000; ++i)
        manyTypes += ",1";
    const struct
    {
        const char* name;
        QByteArray project;
        const char* said;
    } cases[] = {
        {"title.kvx", WithValue(sample, "TitleU0", title), "\"TitleU0\" of section [Tabs]) holds"},
        {"sections.kvx", sections, "sections a file may hold"},
        {"layout.kvx",
         BinaryProject("DummyLine=-2147483648\r\nLineStep=-2147483648\r\nLineMax=2147483647\r\nvalueType=" +
                           manyTypes + "\r\ncsvBlockCol=\r\n",
                       "big.bin"),
         "the key \"valueType\" of section [FormFile]) holds 400009 characters"},
        {"types.kvx",
         BinaryProject("DummyLine=0\r\nLineStep=1\r\nLineMax=-5000\r\nvalueType=" + manyTypes.left(40000) +
                           "\r\n",
                       "big.bin"),
         "key \"valueType\" (section [FormFile]) lists more than 16384 entries"},
        {"steps.kvx",
         BinaryProject(
             "DummyLine=-2147483648\r\nLineStep=-2147483648\r\nLineMax=2147483647\r\nvalueType=1\r\n",
             "big.bin"),
         "key \"DummyLine\" (section [FormFile]) holds -2147483648"},
        {"header.kvx",
         BinaryProject("DummyLine=4294967296\r\nLineStep=1\r\nLineMax=-5000\r\nvalueType=1,1\r\n", "big.bin"),
         "key \"DummyLine\" (section [FormFile]) holds 4294967296"},
        {"counts.kvx", WithValue(WithValue(sample, "HistoryCount", "4294967295"), "Count", "4294967295"),
         "The key \"Count\" of section [History] holds 4294967295"},
    };
    {
        // The data file of the binary projects: a logger's 16 MiB of doubles.
        QFile data(Dir.File(QStringLiteral("big.bin")));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        QByteArray piece;
        for (int i = 0; i < 8192; ++i) {
            const double v = i * 0.5;
            piece.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
        for (qint64 written = 0; written < 16 * MiB; written += piece.size())
            ASSERT_EQ(data.write(piece), piece.size());
    }
    for (const auto& c : cases) {
        const QString path = Dir.Write(QString::fromLatin1(c.name), c.project);
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({path}, "offscreen")) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        EXPECT_TRUE(program.WaitForStderr(QStringLiteral(" cannot be opened as a project: ")))
            << c.name << ": " << program.Failure().toStdString();
        EXPECT_TRUE(program.Stderr().contains(path)) << c.name;
        EXPECT_TRUE(program.Stderr().contains(QString::fromLatin1(c.said)))
            << c.name << ": " << program.Stderr().toStdString();
        ExpectAnswersAnExport(program, c.name);
        const qint64 bound = std::max(2 * QFileInfo(path).size(), 256 * MiB);
        if (kvtest::MemoryMeasured) {
            EXPECT_LT(program.PeakMemory() - base, bound)
                << c.name << ": " << program.PeakMemory() << " bytes at most, " << base << " on the sample";
        }
    }
}

// Text another process sends, as long as a message may be: read (or found to hold nothing)
// within the bound, said when nothing comes of it, and the window serves the next command.
TEST_F(HostileProject, ADataTextOfSixtyFourMegabytesIsReadWithinTheBound)
{
    const qint64 base = Baseline();
    ASSERT_GT(base, 0);
    constexpr qsizetype limit = qsizetype(64) << 20;
    // Lines as the sample's data file has them, then bytes that are no text at all.
    QByteArray lines = "Station,Time,Temperature,Humidity,Pressure\r\n";
    for (int i = 0; lines.size() < limit - 64; ++i)
        lines += (i % 2 ? "North" : "South") + QByteArray(",2024-05-0") + QByteArray::number(1 + i % 3) +
                 ' ' + QByteArray::number(10 + i % 12) + ":00," + QByteArray::number(5 + (i % 97) * 0.125) +
                 ',' + QByteArray::number(40 + i % 50) + ",1011.0\r\n";
    QByteArray junk(limit, '\0');
    quint32 seed = 52;
    for (char& c : junk) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    const struct
    {
        const char* name;
        const QByteArray* text;
        int answer;
    } cases[] = {{"lines", &lines, 1}, {"junk", &junk, 0}};
    for (const auto& c : cases) {
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({Dir.File(QStringLiteral("sample.kvx"))}, "offscreen"))
            << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        // Sent once the start is done: until then the window takes no command in, and a sender
        // that cannot deliver its message within the window's patience is dropped.
        ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 100,
                                            Dir.File(QStringLiteral("before.png")).toLocal8Bit(), 60000),
                  1);
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 4, *c.text), c.answer)
            << c.name << ": " << program.Stderr().toStdString();
        ExpectAnswersAnExport(program, c.name);
        if (kvtest::MemoryMeasured) {
            EXPECT_LT(program.PeakMemory() - base, 256 * MiB)
                << c.name << ": " << program.PeakMemory() << " bytes at most, " << base << " on the sample";
        }
    }
}
