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
#include "tests/draw/DrawTestHelpers.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <algorithm>
#include <memory>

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
        SplitRatio = std::clamp(ini.ReadInteger(QLatin1String(ProjectSection::Main), QStringLiteral("splitRatio"), 0), 0, 100);
        LoadStringList(ini, DataFiles, QLatin1String(ProjectSection::LastOpen));
        for (int i = 0; i < DataFiles.Count(); ++i)
            ReadDataSource(DataSources::File, nullptr, i, Format().DataDir + DataFiles[i], QString());
    }

    // Writes the model's sections into a new file at the path, in the project's encoding or
    // in UTF-8 where a text needs it, as the project file does.
    void Save(const QString& path)
    {
        TMemIniFile ini(path, Ini().Encoding());
        // The version tells a reader how the file stores its values (time ranges in days).
        ini.WriteString(QLatin1String(ProjectSection::Kurvex), QStringLiteral("Version"), GetVersionInfoText());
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
        SetCurrentDrawOption(nullptr);
        EvaluateEquation = nullptr;
        DrawPass().AxisX = TDrawAxis();
        DrawPass().AxisY = {};
        DrawPass().AxisR = {};
        DrawPass().DrawPanelCount = 0;
        DrawPass().PanelHasRight = false;
        DrawPass().AnyPanelHasRight = false;
        TakeSkippedElements();
        RecordingContext::TearDown();
    }

    QString Draw(THeadlessProject& project)
    {
        Use(1.0, QPoint(0, 0));
        SetCurrentDrawOption(&project.Option);
        TStringList tags;
        const TGraphView view = project.View(tags);
        QString message;
        EXPECT_TRUE(DrawGraph(Canvas, view, 0.1, QPoint(0, 0), &message)) << message.toStdString();
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        SetCurrentDrawOption(nullptr);
        return Device.Text();
    }

    kvtest::TempDir Dir;
};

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
