// Sample projects opened by the project itself without a window, drawn into a recording
// canvas, saved, reopened and drawn again: the two recordings are the same. The project reads
// and writes every section (drawing options, data-file format, selection, annotations, tabs,
// the loaded data files) and reads its data as the program opens a project.
#include "app/Project.h"
#include "draw/Graph.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/ui/GridModel.h"
#include "tests/app/ProjectPage.h"
#include "tests/data/DataFakes.h"
#include "tests/draw/DrawAndApply.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <latch>
#include <memory>
#include <thread>

namespace {

using apptest::DrawProjectPage;
using apptest::FirstDifference;
using apptest::HeadlessProjects;

class ProjectRoundTrip : public HeadlessProjects,
                         public ::testing::WithParamInterface<std::pair<const char*, const char*>>
{
};

TEST_P(ProjectRoundTrip, ASavedProjectReopensToTheSameDrawing)
{
    ASSERT_NE(Evaluate, nullptr);
    const QString project = QString::fromLatin1(GetParam().first);
    const QString saved = QStringLiteral("saved.kvx");

    QString first;
    {
        const std::unique_ptr<TProject> opened = Open(project);
        ASSERT_EQ(opened->File.DataFiles.Count(), 1);
        EXPECT_EQ(opened->File.DataFiles[0], QString::fromLatin1(GetParam().second));
        ASSERT_GT(opened->Model().BlockRowCount(), 1) << "the sample's data is read";
        first = DrawProjectPage(*opened);
        ASSERT_TRUE(opened->SaveAs(Dir.File(saved)));
        EXPECT_FALSE(opened->Modified());
    }
    // The sample draws a graph: its axes, their labels and the blocks' lines and marks.
    EXPECT_GT(first.count(u'\n'), 200);
    EXPECT_GT(first.count(QStringLiteral("TextOut ")), 10);

    const std::unique_ptr<TProject> reopened = Open(saved);
    EXPECT_EQ(FirstDifference(first, DrawProjectPage(*reopened)), QString());
}

INSTANTIATE_TEST_SUITE_P(Samples, ProjectRoundTrip,
                         ::testing::Values(std::make_pair("sample.kvx", "weather.csv"),
                                           std::make_pair("sensors.kvx", "sensors.csv")));

// What a save writes of a project it read is written again, byte for byte, by the save of the
// file it wrote: no second round turns an empty field into a blank. Projects with no block
// template of their own, one with empty fields, and the samples.
TEST_F(HeadlessProjects, ASaveOfWhatWasReadIsWrittenAgainUnchanged)
{
    const struct
    {
        const char* Case;
        QByteArray Text; // empty: the file of that name as shipped
        const char* Name;
    } cases[] = {
        {"no block template", "[Kurvex]\r\nVersion=1\r\n", "bare.kvx"},
        {"a template with empty fields",
         "[Kurvex]\r\nVersion=1\r\n[Block History]\r\ndefault=on,,,2,3,4,100,20,20,100,3,255,default,default\r\n",
         "empty fields.kvx"},
        {"a template with blanks and empty fields after them",
         "[Kurvex]\r\nVersion=1\r\n[Block History]\r\ndefault=on,\" \",\" \",0,0,0,120,40,40,150,7,0,default,"
         "default,\" \",,\" \",,,\r\n",
         "blanks.kvx"},
        {"the weather sample", {}, "sample.kvx"},
        {"the weather sample with no block template nor block records", {}, "bare sample.kvx"},
        {"the sensors sample", {}, "sensors.kvx"},
    };
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unread>");
    };
    // The weather sample's blocks made from the built-in template, as a project written by hand
    // or by a program of its own gets them.
    QByteArray bare = bytes(Dir.File(QStringLiteral("sample.kvx")));
    const qsizetype history = bare.indexOf("[Block History]");
    ASSERT_GE(history, 0);
    const qsizetype next = bare.indexOf("\n[", history);
    bare.remove(history, next < 0 ? bare.size() - history : next + 1 - history);
    Dir.Write(QStringLiteral("bare sample.kvx"), bare);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString name = QString::fromUtf8(c.Name);
        if (!c.Text.isEmpty())
            Dir.Write(name, c.Text);
        const QString first = Dir.File(QStringLiteral("first ") + name);
        const QString second = Dir.File(QStringLiteral("second ") + name);
        ASSERT_TRUE(Open(name)->SaveAs(first));
        ASSERT_TRUE(Open(QStringLiteral("first ") + name)->SaveAs(second));
        const QByteArray written = bytes(first);
        EXPECT_TRUE(written.contains("[Block History]")) << written.toStdString();
        EXPECT_EQ(bytes(second), written);
    }
}

// A project opened without reading its data (its re-open switch off) and saved, in place or
// under another name in another folder, still lists its data files and its tab's block
// switches; the saved file opened with the switch on reads and shows them. One whose data were
// read and whose blocks were all deleted lists none.
TEST_F(HeadlessProjects, AProjectSavedWithoutItsDataKeepsItsDataFiles)
{
    QFile sample(Dir.File(QStringLiteral("sample.kvx")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray bytes = sample.readAll();
    sample.close();
    ASSERT_TRUE(bytes.contains("bool=1"));
    bytes.replace("bool=1", "bool=0");
    Dir.Write(QStringLiteral("unread.kvx"), bytes);
    ASSERT_TRUE(QDir(Dir.Path()).mkpath(QStringLiteral("other")));

    const auto reopened = [this](const QString& path) {
        auto project = std::make_unique<TProject>();
        project->SetEvaluator(&Evaluate);
        EXPECT_TRUE(project->Open(path, true, true)) << path.toStdString();
        return project;
    };
    for (const QString& target : {QString(), Dir.File(QStringLiteral("other/moved.kvx"))}) {
        SCOPED_TRACE(target.toStdString());
        auto project = std::make_unique<TProject>();
        project->SetEvaluator(&Evaluate);
        ASSERT_TRUE(project->Open(Dir.File(QStringLiteral("unread.kvx")), true, false));
        ASSERT_EQ(project->Model().BlockRowCount(), 1) << "nothing is read";
        project->SetLastOpen(true);
        ASSERT_TRUE(project->Save(target, true));
        const QString saved = target.isEmpty() ? Dir.File(QStringLiteral("unread.kvx")) : target;
        const TMemIniFile ini(saved);
        EXPECT_EQ(ini.ReadString(QStringLiteral("LastOpen"), QStringLiteral("Count"), QString()), QStringLiteral("1"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Tabs"), QStringLiteral("onList0"), QString()),
                  QStringLiteral("weather(North),weather(South)"));
        const auto back = reopened(saved);
        EXPECT_EQ(back->Model().BlockRowCount(), 3) << "the data are found from where the file is";
        Dir.Write(QStringLiteral("unread.kvx"), bytes);
    }

    // Read, then every block deleted by the user: the file lists what is loaded, nothing.
    auto project = reopened(Dir.File(QStringLiteral("sample.kvx")));
    ASSERT_EQ(project->Model().BlockRowCount(), 3);
    project->Model().DeleteBlockRow(2, TGraphModel::TDeleteCommand::Delete);
    project->Model().DeleteBlockRow(1, TGraphModel::TDeleteCommand::Delete);
    ASSERT_EQ(project->File.DataFiles.Count(), 0);
    ASSERT_TRUE(project->Save(QString(), true));
    EXPECT_EQ(TMemIniFile(Dir.File(QStringLiteral("sample.kvx")))
                  .ReadString(QStringLiteral("LastOpen"), QStringLiteral("Count"), QString()),
              QStringLiteral("0"));
}

// Two projects open at once in one process each draw their own document: a change to one
// (its axis range, its title, its annotations) leaves the other's page as it was, and the
// data read for one lands in its own model only.
TEST_F(HeadlessProjects, TwoOpenProjectsDrawIndependently)
{
    ASSERT_NE(Evaluate, nullptr);
    const std::unique_ptr<TProject> weather = Open(QStringLiteral("sample.kvx"));
    const std::unique_ptr<TProject> sensors = Open(QStringLiteral("sensors.kvx"));
    ASSERT_NE(&weather->Model(), &sensors->Model());
    const int weatherBlocks = weather->Model().BlockRowCount();
    ASSERT_GT(weatherBlocks, 1);
    ASSERT_GT(sensors->Model().BlockRowCount(), 1);

    const QString weatherPage = DrawProjectPage(*weather);
    const QString sensorsPage = DrawProjectPage(*sensors);
    ASSERT_NE(weatherPage, sensorsPage);
    ASSERT_EQ(FirstDifference(weatherPage, DrawProjectPage(*weather)), QString())
        << "a page draws the same twice";

    // The sensors project changes: its title, the range of its X axis and an added annotation.
    sensors->DrawOption.Title1 = QStringLiteral("Changed in one project only");
    TGraphModel& model = sensors->Model();
    ASSERT_GE(model.RowX, 0);
    model.SetAxisRange(model.RowX, -50.0, 150.0);
    TAnnotations& notes = sensors->Annotations();
    ASSERT_EQ(notes.StrGridText->Cells(TLegendTextRow::sw, 1), QStringLiteral("on"));
    kvtest::Writable(notes, TLegendKind::Text).SetCells(TLegendTextRow::sw, 1, QStringLiteral("off"));
    const QString changed = DrawProjectPage(*sensors);
    EXPECT_NE(FirstDifference(sensorsPage, changed), QString()) << "the change shows on its own page";
    EXPECT_TRUE(changed.contains(QStringLiteral("Changed in one project only")));

    EXPECT_EQ(FirstDifference(weatherPage, DrawProjectPage(*weather)), QString());
    EXPECT_EQ(weather->Model().BlockRowCount(), weatherBlocks);
    EXPECT_FALSE(weatherPage.contains(QStringLiteral("Changed in one project only")));
}

// Two pages drawn at once, each on a thread of its own, come out as they do drawn one after the
// other: a drawing keeps everything it changes in its own pass.
TEST_F(HeadlessProjects, TwoThreadsDrawWhatOneThreadDraws)
{
    ASSERT_NE(Evaluate, nullptr);
    const std::array<QString, 2> names{QStringLiteral("sample.kvx"), QStringLiteral("sensors.kvx")};
    std::array<QString, 2> apart;
    for (int i = 0; i < 2; ++i) {
        const std::unique_ptr<TProject> project = Open(names[i]);
        apart[i] = DrawProjectPage(*project);
        ASSERT_GT(apart[i].count(QStringLiteral("TextOut ")), 10) << apart[i].left(200).toStdString();
    }
    ASSERT_NE(apart[0], apart[1]);

    // The projects are opened one after the other; only the drawing runs on the threads, several
    // times over so that the drawings overlap.
    std::array<std::unique_ptr<TProject>, 2> projects;
    for (int i = 0; i < 2; ++i)
        projects[i] = Open(names[i]);
    constexpr int Rounds = 4;
    std::array<std::array<QString, Rounds>, 2> together;
    std::latch start(2);
    {
        std::array<std::jthread, 2> threads;
        for (int i = 0; i < 2; ++i)
            threads[i] = std::jthread([&, i] {
                start.arrive_and_wait();
                for (QString& drawing : together[i])
                    drawing = DrawProjectPage(*projects[i]);
            });
    }
    for (int i = 0; i < 2; ++i)
        for (int round = 0; round < Rounds; ++round)
            EXPECT_EQ(FirstDifference(apart[i], together[i][round]), QString())
                << names[i].toStdString() << ", round " << round + 1;
}

// Two projects over the same data file with different validity limits and user equations:
// each read keeps the rows its own project's limit accepts, and each table goes on reading
// its own project's limit and equations after both are open (a recalculation, a change of the
// option), never those of the project opened last or of none.
TEST_F(HeadlessProjects, EachProjectsTablesReadItsOwnLimitAndEquations)
{
    ASSERT_NE(Evaluate, nullptr);
    QFile sample(Dir.File(QStringLiteral("sensors.kvx")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray text = sample.readAll();
    ASSERT_TRUE(text.contains("InvalidValueCheck=1E20") && text.contains("UserEqu0=\r\n"));
    text.replace("InvalidValueCheck=1E20", "InvalidValueCheck=50");
    text.replace("UserEqu0=\r\n", "UserEqu0=%2/10\r\n"); // A: a tenth of the temperature (row "2")
    QFile low(Dir.File(QStringLiteral("low.kvx")));
    ASSERT_TRUE(low.open(QIODevice::WriteOnly));
    low.write(text);
    low.close();

    const std::unique_ptr<TProject> narrow = Open(QStringLiteral("low.kvx"));
    const std::unique_ptr<TProject> wide = Open(QStringLiteral("sensors.kvx"));
    ASSERT_EQ(narrow->DrawOption.InvalidValueCheck, 50);
    ASSERT_EQ(wide->DrawOption.InvalidValueCheck, DefaultInvalidValueCheck);
    const QString ntc = QStringLiteral("sensors(NTC 10k)");
    const int narrowRow = narrow->Model().FindBlock(ntc), wideRow = wide->Model().FindBlock(ntc);
    ASSERT_GT(narrowRow, 0);
    ASSERT_GT(wideRow, 0);
    TDoubleTbl& narrowTable = *narrow->Model().BlockTable(narrowRow);
    TDoubleTbl& wideTable = *wide->Model().BlockTable(wideRow);
    constexpr int Temperature = 6;

    // A row needs two values under the limit: from 50 degrees on the narrow project keeps only
    // the resistance, and none of the Pt100 rows (all above 99).
    EXPECT_EQ(narrowTable.GetRowCount(), 5);
    EXPECT_EQ(wideTable.GetRowCount(), 11);
    EXPECT_LT(narrow->Model().FindBlock(QStringLiteral("sensors(Pt100)")), 0);
    EXPECT_GT(wide->Model().FindBlock(QStringLiteral("sensors(Pt100)")), 0);

    // Recalculated after both are open (a value edited in), each with its own equations and
    // limit.
    for (TDoubleTbl* table : {&narrowTable, &wideTable}) {
        table->SetValue(0, Temperature, 55);
        table->Recalc(-1);
    }
    EXPECT_EQ(narrowTable.GetValue(4, 0), 4) << "A = temperature / 10";
    EXPECT_EQ(narrowTable.GetValue(0, 0), MissingValue) << "55 is beyond the limit: no value for A";
    EXPECT_EQ(narrowTable.GetMax(Temperature), 40);
    EXPECT_EQ(wideTable.GetValue(4, 0), 5) << "no equation: the rows are numbered";
    EXPECT_EQ(wideTable.GetMax(0), 11);
    EXPECT_EQ(wideTable.GetMax(Temperature), 100);
    EXPECT_EQ(wideTable.GetMin(Temperature), 10);

    // The option changed in one project is what that project's tables read at once.
    wide->DrawOption.InvalidValueCheck = 60;
    EXPECT_EQ(wideTable.GetValue(7, Temperature), MissingValue);
    EXPECT_EQ(wideTable.GetValue(5, Temperature), 50);
    EXPECT_EQ(narrowTable.GetValue(4, Temperature), 40);
    EXPECT_EQ(narrowTable.InvalidValueCheck(), 50);
}

} // namespace
