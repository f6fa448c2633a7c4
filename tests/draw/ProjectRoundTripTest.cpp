// A sample project opened without a window, drawn into a recording canvas, saved, reopened
// and drawn again: the two recordings are the same. The project is read and written by the
// models' own section readers and writers (drawing options, data-file format, selection,
// annotations, the loaded data files), its data read by the data reader, as the program
// opens a project; the tabs and the main window's frame keys are the window's and take no
// part.
#include "common/IniLists.h"
#include "common/SysFacts.h"
#include "common/TextHelpers.h"
#include "data/DataReader.h"
#include "data/FileFormat.h"
#include "draw/Graph.h"
#include "draw/Tags.h"
#include "model/ProjectSections.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "scale/AxisRecord.h"
#include "select/DrawOption.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/data/DataFakes.h"
#include "tests/draw/DrawAndApply.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/ReadContexts.h"
#include "tests/support/TestSupport.h"

#include "platform/gfx/RecordingDevice.h"

#include <QFile>

#include <algorithm>
#include <latch>
#include <memory>
#include <thread>

namespace {

// The project as the program holds it, without its windows.
class THeadlessProject
{
public:
    kvtest::TModelScope Scope;
    TFormLegend Legend;
    TDrawOption Option;
    TStringList DataFiles;
    int SplitRatio = 0;

    TMemIniFile& Ini() { return *Scope.Main.Project; }
    TDataFileFormat& Format() { return Scope.Main.Format; }

    void Open(const QString& path)
    {
        Scope.Main.Project = std::make_unique<TMemIniFile>(path);
        TMemIniFile& ini = Ini();
        ReadFileFormat(Format(), ini);
        Format().DataDir = ExtractFilePath(path);
        Format().ProjectName = ExtractFileName(path);
        Scope.Model.ClearBlocks();
        Option.Read(ini);
        Scope.Model.ReadSelection(ini, true);
        Legend.ReadLegends(ini);
        SplitRatio = std::clamp(
            ini.ReadInteger(QLatin1String(ProjectSection::Main), QStringLiteral("splitRatio"), 0), 0, 100);
        LoadStringList(ini, DataFiles, QLatin1String(ProjectSection::LastOpen));
        for (int i = 0; i < DataFiles.Count(); ++i)
            ReadDataSource(kvtest::InstalledReadContext(), DataSources::File, nullptr, i,
                           Format().DataDir + DataFiles[i], QString());
    }

    // Writes the model's sections into a new file at the path, in the project's encoding or
    // in UTF-8 where a text needs it, as the project file does.
    void Save(const QString& path)
    {
        TMemIniFile ini(path, Ini().Encoding());
        // The version tells a reader how the file stores its values (time ranges in days).
        ini.WriteString(QLatin1String(ProjectSection::Kurvex), QStringLiteral("Version"),
                        GetVersionInfoText());
        ini.WriteInteger(QLatin1String(ProjectSection::Main), QStringLiteral("splitRatio"), SplitRatio);
        SaveStringList(ini, &DataFiles, QLatin1String(ProjectSection::LastOpen), false);
        Option.Write(ini);
        WriteFileFormat(Format(), ini);
        Scope.Model.WriteSelection(ini);
        Legend.WriteLegends(ini);
        if (ini.Encoding().CodePage() != CodePages::Utf8 && IniNeedsUnicode(ini))
            ini.SetEncoding(TEncoding::UTF8());
        QString error;
        ASSERT_TRUE(ini.UpdateFile(&error)) << error.toStdString();
    }

    TGraphView View(TStringList& tags)
    {
        TGraphView view;
        view.Model = &Scope.Model;
        view.InvalidValueCheck = Option.InvalidValueCheck;
        view.ReverseDraw = Scope.Main.Checked(TMainCheck::ReverseDraw);
        view.SplitRatio = SplitRatio;
        view.Legend = &Legend;
        view.DataDir = Format().DataDir;
        view.TagList = &tags;
        view.TagShow = Scope.Main.Checked(TMainCheck::TagShow);
        view.ShowXAxisTexts = Scope.Main.Checked(TMainCheck::ShowXAxis);
        return view;
    }
};

class ProjectRoundTrip : public drawtest::RecordingContext,
                         public ::testing::WithParamInterface<std::pair<const char*, const char*>>
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        EvaluateEquation = kvtest::LoadEquationLibrary();
    }
    void TearDown() override
    {
        EvaluateEquation = nullptr;
        RecordingContext::TearDown();
    }

    QString Draw(THeadlessProject& project)
    {
        Use(1.0, QPoint(0, 0));
        SetCurrentDrawOption(Pass, &project.Option);
        TStringList tags;
        const TGraphView view = project.View(tags);
        QString message;
        EXPECT_TRUE(
            drawtest::DrawAndApply(project.Scope.Model, Pass, Canvas, view, 0.1, QPoint(0, 0), &message))
            << message.toStdString();
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        SetCurrentDrawOption(Pass, nullptr);
        return Device.Text();
    }

    kvtest::TempDir Dir;
};

// The first line where two recordings differ, or their lengths when one is the other's start;
// empty when they are the same.
QString FirstDifference(const QString& first, const QString& second)
{
    const QStringList a = first.split(u'\n');
    const QStringList b = second.split(u'\n');
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return QStringLiteral("line %1:\n  %2\n  %3").arg(i + 1).arg(a[i], b[i]);
    if (a.size() != b.size())
        return QStringLiteral("%1 lines against %2").arg(a.size()).arg(b.size());
    return QString();
}

// A drawing of the project at a tenth of the page's scale in a pass of its own, recorded; on
// whichever thread calls it.
QString DrawInOwnPass(THeadlessProject& project)
{
    TDrawPass pass;
    pass.DrawOptionPtr = &project.Option;
    TRecordingDevice device(QSize(2000, 1500));
    TCanvas canvas(&device);
    TStringList tags;
    const TGraphView view = project.View(tags);
    QString message;
    if (!drawtest::DrawAndApply(project.Scope.Model, pass, canvas, view, 0.1, QPoint(0, 0), &message) ||
        !message.isEmpty())
        return QStringLiteral("drawn with the message: ") + message;
    return device.Text();
}

// Two pages drawn at once, each on a thread of its own, come out as they do drawn one after the
// other: a drawing keeps everything it changes in its own pass.
class ProjectsDrawnAtOnce : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        EvaluateEquation = kvtest::LoadEquationLibrary();
        const QString samples = QStringLiteral(KURVEX_SOURCE_DIR "/samples/");
        for (const char* name : {"sample.kvx", "weather.csv", "sensors.kvx", "sensors.csv"})
            ASSERT_TRUE(QFile::copy(samples + QLatin1String(name), Dir.File(QLatin1String(name))));
    }
    void TearDown() override { EvaluateEquation = nullptr; }

    kvtest::TempDir Dir;
};

TEST_F(ProjectsDrawnAtOnce, TwoThreadsDrawWhatOneThreadDraws)
{
    ASSERT_NE(EvaluateEquation, nullptr);
    const std::array<QString, 2> names{QStringLiteral("sample.kvx"), QStringLiteral("sensors.kvx")};
    std::array<QString, 2> apart;
    for (int i = 0; i < 2; ++i) {
        THeadlessProject project;
        project.Open(Dir.File(names[i]));
        apart[i] = DrawInOwnPass(project);
        ASSERT_GT(apart[i].count(QStringLiteral("TextOut ")), 10) << apart[i].left(200).toStdString();
    }
    ASSERT_NE(apart[0], apart[1]);

    // The projects are opened one after the other; only the drawing runs on the threads, several
    // times over so that the drawings overlap.
    std::array<std::unique_ptr<THeadlessProject>, 2> projects;
    for (int i = 0; i < 2; ++i) {
        projects[i] = std::make_unique<THeadlessProject>();
        projects[i]->Open(Dir.File(names[i]));
    }
    constexpr int Rounds = 4;
    std::array<std::array<QString, Rounds>, 2> together;
    std::latch start(2);
    {
        std::array<std::jthread, 2> threads;
        for (int i = 0; i < 2; ++i)
            threads[i] = std::jthread([&, i] {
                start.arrive_and_wait();
                for (QString& drawing : together[i])
                    drawing = DrawInOwnPass(*projects[i]);
            });
    }
    for (int i = 0; i < 2; ++i)
        for (int round = 0; round < Rounds; ++round)
            EXPECT_EQ(FirstDifference(apart[i], together[i][round]), QString())
                << names[i].toStdString() << ", round " << round + 1;
}

TEST_P(ProjectRoundTrip, ASavedProjectReopensToTheSameDrawing)
{
    ASSERT_NE(EvaluateEquation, nullptr);
    const QString samples = QStringLiteral(KURVEX_SOURCE_DIR "/samples/");
    const QString project = QString::fromLatin1(GetParam().first);
    const QString data = QString::fromLatin1(GetParam().second);
    for (const QString& name : {project, data})
        ASSERT_TRUE(QFile::copy(samples + name, Dir.File(name)));

    QString first;
    {
        THeadlessProject opened;
        opened.Open(Dir.File(project));
        ASSERT_EQ(opened.DataFiles.Count(), 1);
        ASSERT_GT(opened.Scope.Model.BlockRowCount(), 1) << "the sample's data is read";
        first = Draw(opened);
        opened.Save(Dir.File(QStringLiteral("saved.kvx")));
    }
    // The sample draws a graph: its axes, their labels and the blocks' lines and marks.
    EXPECT_GT(first.count(u'\n'), 200);
    EXPECT_GT(first.count(QStringLiteral("TextOut ")), 10);

    THeadlessProject reopened;
    reopened.Open(Dir.File(QStringLiteral("saved.kvx")));
    const QString second = Draw(reopened);
    const QStringList a = first.split(u'\n');
    const QStringList b = second.split(u'\n');
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            ADD_FAILURE() << "first difference at line " << i + 1 << ":\n  " << a[i].toStdString() << "\n  "
                          << b[i].toStdString();
            break;
        }
    }
    EXPECT_EQ(b.size(), a.size());
}

INSTANTIATE_TEST_SUITE_P(Samples, ProjectRoundTrip,
                         ::testing::Values(std::make_pair("sample.kvx", "weather.csv"),
                                           std::make_pair("sensors.kvx", "sensors.csv")));

} // namespace
