// A logger that writes each line in pieces while the program re-reads its file on the main
// timer: the program started on a project whose data file the logger holds. A re-read leaves a
// last line without its line end for the re-read that its end brings, however long the writer
// pauses; a read the user asks for takes the file as it stands. A block named by half a name
// does not outlive the whole name. The test holds the writer and sets the file's times itself
// (ahead of the clock, or an hour behind it), and it calls the timer where it needs a re-read
// to have looked, so nothing here depends on how fast the program runs.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "data/Archive.h"
#include "data/DoubleTbl.h"
#include "data/InPlaceReader.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "tests/support/LzhWriter.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/ZipWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class GrowingLog : public kvtest::ProgramRun, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        // The sample project with its names in the last column, re-reading its file every second.
        QByteArray project = ReadFile(Dir.File(QStringLiteral("sample.kvx")));
        project.replace("csvBlockCol=1", "csvBlockCol=6");
        project.replace("bAutoRead=0", "bAutoRead=1");
        Dir.Write(QStringLiteral("sample.kvx"), project);
        if (!GetParam())
            SetInPlaceReadLimits(-1, 0);
    }
    void TearDown() override
    {
        SetInPlaceReadLimits(0, 0);
        SetArchiveLibrarySite(QString(), nullptr);
        ProgramRun::TearDown();
    }

    // The writer adds `bytes`; the file's time then says whether it is still being written.
    void Append(const QByteArray& bytes, bool stillWriting)
    {
        QFile file(Dir.File(QStringLiteral("weather.csv")));
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        SetWriting(stillWriting);
    }
    // Each mark of "being written" lies later than the one before, as a writer's times do.
    void SetWriting(bool stillWriting)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 at = stillWriting ? now + 3600 + ++m_writes : now - 3600;
        const timespec times[2] = {{static_cast<time_t>(at), 0}, {static_cast<time_t>(at), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Dir.File(QStringLiteral("weather.csv"))).constData(),
                              times, 0),
                  0);
    }

    // The temperatures of block `name` as read; empty when there is no such block.
    static std::vector<double> Temperatures(TFormMain& main, const char* name)
    {
        const TGraphModel& model = main.Project.Model();
        const QString key = *name != 0 ? QStringLiteral("weather(%1)").arg(QLatin1String(name)) : QStringLiteral("weather");
        const int row = model.FindBlock(key);
        std::vector<double> values;
        if (const TDoubleTbl* table = row > 0 ? model.BlockTable(row) : nullptr)
            for (int i = 0; i < table->GetRowCount(); ++i)
                values.push_back(table->GetValue(i, TDoubleTbl::CalcColumns + 2));
        return values;
    }

    // The sample project reads its one block from weather.csv in the archive `name`, written
    // just now (its time ahead of the clock, as a file still being written has it).
    void OpenNewArchive(const char* name, const QByteArray& bytes)
    {
        QByteArray project = ReadFile(Dir.File(QStringLiteral("sample.kvx")));
        project.replace("csvBlockCol=6", "csvBlockCol=");
        project.replace("0=weather.csv", QByteArray("0=") + name + "|weather.csv");
        Dir.Write(QStringLiteral("sample.kvx"), project);
        const QString archive = Dir.Write(QString::fromLatin1(name), bytes);
        const qint64 ahead = QDateTime::currentSecsSinceEpoch() + 3600;
        const timespec times[2] = {{static_cast<time_t>(ahead), 0}, {static_cast<time_t>(ahead), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(archive).constData(), times, 0), 0);
    }

private:
    int m_writes = 0;
};

using TValues = std::vector<double>;

TEST_P(GrowingLog, HalfWrittenLinesAreNoRowsAndHalfNamesNoBlocks)
{
    // Temperature is the third column; the names stand last.
    Dir.Write(QStringLiteral("weather.csv"), "Station,Time,Temperature,Humidity,Pressure,Site\n"
                                             "x,2024-05-01 00:00,20,50,1000,North\n"
                                             "x,2024-05-01 01:00,21,50,1000,North\n"
                                             "x,2024-05-01 02:00,2");
    SetWriting(true);
    Run([&](TFormMain& main) {
        // The project's open at the start takes the file as it stands: the half line's 2 is the
        // temperature of a block without a name.
        EXPECT_EQ(Temperatures(main, "North"), (TValues{20, 21}));
        EXPECT_EQ(Temperatures(main, ""), (TValues{2}));

        // The line is finished and the next one half written, down to half its name. The
        // re-read drops the block that only the half line made.
        Append("2.5,50,1000,North\nx,2024-05-01 03:00,23,50,1000,Nor", true);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return Temperatures(main, "North").size() == 3; }));
        EXPECT_EQ(Temperatures(main, "North"), (TValues{20, 21, 22.5}));
        EXPECT_TRUE(Temperatures(main, "Nor").empty());
        EXPECT_TRUE(Temperatures(main, "").empty());

        Append("th\n", true);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return Temperatures(main, "North").size() == 4; }));
        EXPECT_EQ(Temperatures(main, "North"), (TValues{20, 21, 22.5, 23}));
        EXPECT_TRUE(Temperatures(main, "Nor").empty());

        // A writer that stops in the middle of a line and stays quiet for an hour: the timer
        // looks again and the half name is still no block.
        Append("x,2024-05-01 04:00,24,50,1000,Nor", true);
        // Read, to the size the writer left.
        const qint64 size = QFileInfo(Dir.File(QStringLiteral("weather.csv"))).size();
        EXPECT_TRUE(kvtest::WaitUntil(
            [&] { return main.Project.File.Watched[QStringLiteral("weather.csv")].Signature.Size == size; }));
        EXPECT_TRUE(Temperatures(main, "Nor").empty());
        SetWriting(false);
        main.Watch.Timer1Timer();
        EXPECT_TRUE(Temperatures(main, "Nor").empty());

        // It goes on writing: the whole name's block has the row, the half name never had one,
        // and it is not among the blocks the project remembers.
        Append("th\n", true);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return Temperatures(main, "North").size() == 5; }));
        EXPECT_EQ(Temperatures(main, "North"), (TValues{20, 21, 22.5, 23, 24}));
        EXPECT_LT(main.Project.Model().FindBlock(QStringLiteral("weather(Nor)")), 0);
        DialogSeam::PushAnswer(mrOk);
        main.Actions.ActionSaveKVX->trigger();
        const QByteArray saved = ReadFile(Dir.File(QStringLiteral("sample.kvx")));
        EXPECT_TRUE(saved.contains("weather(North)=")) << saved.constData();
        EXPECT_FALSE(saved.contains("weather(Nor)")) << saved.constData();
        EXPECT_TRUE(DialogSeam::Shown().empty());
    });
}

// A logger that flushes its buffer in the middle of a line, then is quiet for an hour: while the
// file is re-read on change, the half line is no row and its half name no block, however old
// the file's time; the line's end brings the row. An open the user asks for (the File menu, or
// another process's command) takes the file as it stands, half name and all.
TEST_P(GrowingLog, AQuietWritersHalfLineWaitsForItsEndUnlessTheUserOpensTheFile)
{
    const QString log = Dir.Write(QStringLiteral("weather.csv"), "Station,Time,Temperature,Humidity,Pressure,Site\n"
                                                                 "x,2024-05-01 00:00,20,50,1000,North\n");
    SetWriting(false);
    Run([&](TFormMain& main) {
        EXPECT_EQ(Temperatures(main, "North"), (TValues{20}));
        const struct
        {
            const char* way;
            std::function<void()> open;
        } opens[] = {
            {"File > Open",
             [&] {
                 FileChooserSeam::PushAnswer({log});
                 DialogSeam::PushAnswer(mrYes); // it is open already: read it again
                 main.Files.ActionOpenDataExecute();
             }},
            {"another process", [&] { EXPECT_TRUE(main.Remote.HandleCopyData(1001, kvtest::Utf16(log))); }},
        };
        TValues north{20};
        for (const auto& o : opens) {
            SCOPED_TRACE(o.way);
            const double t = north.back() + 1;
            // The logger's buffer goes out in the middle of its line; the writer is then quiet.
            Append("x,2024-05-01 01:00," + QByteArray::number(t) + ",50,1000,No", false);
            main.Watch.Timer1Timer();
            EXPECT_EQ(Temperatures(main, "North"), north);
            EXPECT_TRUE(Temperatures(main, "No").empty());
            // Nothing changes however long it stays so.
            main.Watch.Timer1Timer();
            EXPECT_TRUE(Temperatures(main, "No").empty());

            // The user opens the file: its last line is read as it stands.
            o.open();
            EXPECT_EQ(Temperatures(main, "No"), (TValues{t}));
            EXPECT_EQ(Temperatures(main, "North"), north);

            // The line's end comes: the row is the whole name's, and the half name's block goes.
            Append("rth\n", false);
            main.Watch.Timer1Timer();
            north.push_back(t);
            EXPECT_EQ(Temperatures(main, "North"), north);
            EXPECT_TRUE(Temperatures(main, "No").empty());
        }
    });
}

// Without block names every line is the one block's: a re-read never ends its curve on the
// half line's 2.
TEST_P(GrowingLog, AHalfWrittenValueIsNoPointOfTheCurve)
{
    QByteArray project = ReadFile(Dir.File(QStringLiteral("sample.kvx")));
    project.replace("csvBlockCol=6", "csvBlockCol=");
    Dir.Write(QStringLiteral("sample.kvx"), project);
    Dir.Write(QStringLiteral("weather.csv"), "Station,Time,Temperature,Humidity,Pressure\n"
                                             "x,2024-05-01 00:00,20,50,1000\n"
                                             "x,2024-05-01 01:00,21,50,1000\n");
    SetWriting(true);
    Run([&](TFormMain& main) {
        EXPECT_EQ(Temperatures(main, ""), (TValues{20, 21}));
        // The writer starts a line; read, to the size it left.
        Append("x,2024-05-01 02:00,2", true);
        const qint64 size = QFileInfo(Dir.File(QStringLiteral("weather.csv"))).size();
        EXPECT_TRUE(kvtest::WaitUntil(
            [&] { return main.Project.File.Watched[QStringLiteral("weather.csv")].Signature.Size == size; }));
        EXPECT_EQ(Temperatures(main, ""), (TValues{20, 21}));
        // It ends the line with its next piece, then starts the next one.
        Append("2,50,1000\nx,2024-05-01 03:00,2", true);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return Temperatures(main, "").size() == 3; }));
        EXPECT_EQ(Temperatures(main, ""), (TValues{20, 21, 22}));
        Append("3,50,1000\n", true);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return Temperatures(main, "").size() == 4; }));
        EXPECT_EQ(Temperatures(main, ""), (TValues{20, 21, 22, 23}));
    });
}

// Without automatic re-reading nothing would read the line later: it is read as it stands.
TEST_P(GrowingLog, WithoutRereadingTheLastLineIsReadAsItStands)
{
    QByteArray project = ReadFile(Dir.File(QStringLiteral("sample.kvx")));
    project.replace("csvBlockCol=6", "csvBlockCol=");
    project.replace("bAutoRead=1", "bAutoRead=0");
    Dir.Write(QStringLiteral("sample.kvx"), project);
    Dir.Write(QStringLiteral("weather.csv"), "Station,Time,Temperature,Humidity,Pressure\n"
                                             "x,2024-05-01 00:00,20,50,1000\n"
                                             "x,2024-05-01 01:00,21");
    SetWriting(true);
    Run([&](TFormMain& main) { EXPECT_EQ(Temperatures(main, ""), (TValues{20, 21})); });
}

// An archive is read whole as it stands, however new: its member's last line is a row, from a
// .zip and from a .lzh alike.
const QByteArray NewArchiveMember = "Station,Time,Temperature,Humidity,Pressure\n"
                                    "x,2024-05-01 00:00,20,50,1000\n"
                                    "x,2024-05-01 01:00,21,50,1000";

TEST_P(GrowingLog, AZipMembersLastLineIsReadAsItStands)
{
    kvtest::TZipWriter zip;
    zip.Add("weather.csv", NewArchiveMember);
    OpenNewArchive("weather.zip", zip.Bytes());
    Run([&](TFormMain& main) { EXPECT_EQ(Temperatures(main, ""), (TValues{20, 21})); });
}

TEST_P(GrowingLog, AnLzhMembersLastLineIsReadAsItStands)
{
    OpenNewArchive("weather.lzh", kvtest::LzhArchive({{"", "weather.csv", NewArchiveMember}}));
    // The archive library lies in the program's folder, not in the tests'.
    SetArchiveLibrarySite(kvtest::BinDir(), nullptr);
    Run([&](TFormMain& main) { EXPECT_EQ(Temperatures(main, ""), (TValues{20, 21})); });
}

INSTANTIATE_TEST_SUITE_P(ReadPath, GrowingLog, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InPlace" : "LineByLine"; });

} // namespace
