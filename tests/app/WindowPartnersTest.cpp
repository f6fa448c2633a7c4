// The main window's partners with small fakes of the roles they are handed: what each command
// tells the window, without a window.
#include "app/AnnotationPlacement.h"
#include "app/DataWatch.h"
#include "app/GraphCommands.h"
#include "app/MainActions.h"
#include "app/Project.h"
#include "app/ViewMouse.h"
#include "app/WindowServices.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// The application object, made before the fixtures' widgets.
struct WithApplication
{
    WithApplication() { kvtest::EnsureApp(); }
};

struct TFakeStatus : TStatusLine
{
    QStringList Texts;
    void SetStatusText(const QString& text) override { Texts.append(text); }
    QString StatusText() const override { return Texts.isEmpty() ? QString() : Texts.back(); }
};

struct TFakeView : TGraphRedraw
{
    int Redraws = 0;
    int Draws = 0;
    void ActionDrawExecute(bool) override { ++Draws; }
    void RedrawGraph() override { ++Redraws; }
};

struct TFakeCommands : TCommandStates
{
    int DataUI = 0;
    int Captions = 0;
    void EnableDataUI() override { ++DataUI; }
    void UpdateCaption() override { ++Captions; }
};

struct TFakeTimer : TMainTimer
{
    QTimer Timer;
    QTimer& MainTimer() override { return Timer; }
};

struct TFakeTools : TToolWindowServices
{
    std::vector<std::string> Calls;
    void ShowSelectWindow(int page) override { Calls.push_back("select " + std::to_string(page)); }
    void EditSelectionRow(int page) override { Calls.push_back("edit " + std::to_string(page)); }
    void ShowLegendWindow() override { Calls.push_back("legend"); }
    void ShowAnnotationPage(TLegendKind kind) override
    {
        Calls.push_back("annotation page " + std::to_string(static_cast<int>(kind)));
    }
    bool CellTextWaits() const override { return false; }
};

struct TFakeSettingsWriter : TSettingsWriter
{
    std::vector<bool> Writes;
    bool WriteSettingsFile(bool windowGoing) override
    {
        Writes.push_back(windowGoing);
        return true;
    }
};

struct TFakeDocks : TDockSites
{
    std::array<TResizeDockSite*, 3> DockSites() override { return {}; }
};

struct TFakeSurface : TPlacementSurface
{
    QMenuBar Bar;
    bool ButtonsEnabled = true;
    std::vector<TPlacement> Placements;
    int StatusRepaints = 0;
    QMenuBar& PlacementMenuBar() override { return Bar; }
    void SetPlacementButtonsEnabled(bool enabled) override { ButtonsEnabled = enabled; }
    void SetViewPlacement(TPlacement placement) override { Placements.push_back(placement); }
    void RepaintStatusBar() override { ++StatusRepaints; }
};

// ---- the data watch -----------------------------------------------------------------------------

class DataWatchPartner : public ::testing::Test, private WithApplication
{
protected:
    void SetUp() override
    {
        Actions.ActionPasteFromClip = MakeAction(Window, "ActionPasteFromClip", QStringLiteral("Paste"));
        Actions.ActionCopy2ClipMeta = MakeAction(Window, "ActionCopy2ClipMeta", QStringLiteral("Copy"));
    }

    QWidget Window;
    TProject Project;
    TMainActions Actions;
    TFakeTimer Timer;
    TFakeStatus Status;
    TFakeView View;
    TFakeCommands Commands;
    TDataWatch Watch{Window, Project, Actions, Timer, Status, View, Commands};
    kvtest::TempDir Dir;
};

// A watched file that is gone is said once on the status line, whatever the number of rounds;
// the page keeps what it shows (nothing is drawn again) and the timer runs on.
TEST_F(DataWatchPartner, AFileThatIsGoneIsSaidOnceAndDrawsNothing)
{
    Project.DrawOption.bAutoRead = true;
    Project.File.DataFiles.Add(Dir.File(QStringLiteral("gone.csv")));
    Project.File.DataFileAges.push_back(0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Watch.Timer1Timer();
        EXPECT_EQ(Status.Texts, QStringList{QStringLiteral(
                                    "gone.csv: the file is missing; the last data read stay shown.")});
        EXPECT_EQ(View.Redraws, 0);
        EXPECT_TRUE(Timer.Timer.isActive());
    }
    // Emptied instead of gone: that is news, said again.
    QFile file(Dir.File(QStringLiteral("gone.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Watch.Timer1Timer();
    ASSERT_EQ(Status.Texts.size(), 2);
    EXPECT_EQ(Status.Texts.back(),
              QStringLiteral("gone.csv: the file is empty; the last data read stay shown."));
    EXPECT_EQ(View.Redraws, 0);
}

// Without the automatic reading the round only sets the paste command and leaves the timer and
// the status line alone.
TEST_F(DataWatchPartner, WithoutAutomaticReadingTheRoundTouchesNoFile)
{
    Project.File.DataFiles.Add(Dir.File(QStringLiteral("gone.csv")));
    Project.File.DataFileAges.push_back(0);
    Timer.Timer.start(60000);
    Actions.ActionCopy2ClipMeta->setEnabled(false);
    Watch.Timer1Timer();
    EXPECT_FALSE(Actions.ActionPasteFromClip->isEnabled()) << "nothing loaded, nothing to paste into";
    EXPECT_TRUE(Status.Texts.isEmpty());
    EXPECT_EQ(View.Redraws, 0);
    EXPECT_TRUE(Timer.Timer.isActive());
}

// ---- the Graph and Option menus ----------------------------------------------------------------

class GraphCommandsPartner : public ::testing::Test, private WithApplication
{
protected:
    void SetUp() override
    {
        Actions.GraphMenu = new QMenu(&Window);
        Actions.OptionMenu = new QMenu(&Window);
        Actions.MIniSameDir = Actions.OptionMenu->addAction(QStringLiteral("Same folder"));
        Graph.Build();
    }

    QWidget Window;
    TProject Project;
    TMainActions Actions;
    TFakeTimer Timer;
    TFakeTools Tools;
    TFakeSettingsWriter Writer;
    TFakeDocks Docks;
    TGraphCommands Graph{Window, Project, Actions, Timer, Tools, Writer, Docks};
};

// Each window command of the Graph menu reaches the tool windows, each with its own page.
TEST_F(GraphCommandsPartner, WindowCommandsReachTheToolWindowsOnTheirPages)
{
    const struct
    {
        QAction* TMainActions::*Action;
        const char* Call;
    } cases[] = {
        {&TMainActions::ActionSelectWindow, "select -1"}, {&TMainActions::ActionAxisSelect, "select 0"},
        {&TMainActions::ActionBlockSelect, "select 1"},   {&TMainActions::ActionPosSelect, "select 2"},
        {&TMainActions::ActionPosEdit, "edit 2"},         {&TMainActions::ActionLegendWindow, "legend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Call);
        Tools.Calls.clear();
        QAction* action = Actions.*c.Action;
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_EQ(Tools.Calls, std::vector<std::string>{c.Call});
    }
    EXPECT_TRUE(Writer.Writes.empty());
}

// An axis item without a row asks nothing of the selection window; Y2 without a row of its
// own opens the editor on Y1's row, made the current row of the axis table first.
TEST_F(GraphCommandsPartner, AnAxisItemOpensTheEditorOnItsRowOrTheNextLowerOne)
{
    for (QAction* item : Actions.AxisItems) {
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
    EXPECT_TRUE(Tools.Calls.empty());

    TGraphModel& model = Project.Model();
    kvtest::Writable(model, TGraphTable::Axis).SetRowCount(4);
    model.RowY[0] = 2;
    ASSERT_EQ(Actions.AxisItems[2]->text(), QStringLiteral("Y&2 Axis"));
    Actions.AxisItems[2]->trigger();
    EXPECT_EQ(Tools.Calls, std::vector<std::string>{"edit 0"});
    EXPECT_EQ(model.CurrentRow(TGraphTable::Axis), 2);
}

// Storing the user's defaults writes them into the settings file and has the file written
// (not as the window goes); without a settings file nothing is stored or written.
TEST_F(GraphCommandsPartner, DefaultsAreStoredThenTheSettingsFileIsWritten)
{
    Graph.KINI1Click(2);
    EXPECT_TRUE(Writer.Writes.empty());

    TMemIniFile settings(QString{});
    Project.SetSettings(&settings);
    Project.DrawOption.bAutoRead = true;
    Graph.KINI1Click(2);
    EXPECT_EQ(Writer.Writes, std::vector<bool>{false});
    TStringList sections;
    settings.ReadSections(sections);
    EXPECT_GT(sections.Count(), 0) << "the drawing options are in the settings";
    Project.SetSettings(nullptr);
}

// ---- annotation placement ------------------------------------------------------------------

class PlacementPartner : public ::testing::Test, private WithApplication
{
protected:
    void SetUp() override
    {
        for (QAction** a : {&Actions.ActionOpenKVX, &Actions.ActionNewKVX, &Actions.ActionOpenData,
                            &Actions.ActionPasteFromClip, &Actions.ActionPrint, &Actions.ActionCopy2ClipMeta,
                            &Actions.ActionCopy2ClipBMP, &Actions.ActionFileOutput, &Actions.ActionDraw,
                            &Actions.ActionOptionDlg, &Actions.ActionAddArrow, &Actions.ActionAddText,
                            &Actions.ActionAddFile})
            *a = MakeAction(Window, "command", QStringLiteral("command"));
        FileMenu = Surface.Bar.addMenu(QStringLiteral("&File"));
        Placement.Build();
    }

    QWidget Window;
    TProject Project;
    TMainActions Actions;
    TFakeSurface Surface;
    TFakeTools Tools;
    TAnnotationPlacement Placement{Window, Project, Actions, Surface, Tools};
    QMenu* FileMenu = nullptr;
};

// Each add command puts its own annotation under the view's mouse and leaves only itself and
// the reduced menu's Cancel; Cancel puts the window back as it was.
TEST_F(PlacementPartner, AnAddCommandSwitchesTheSurfaceAndCancelSwitchesItBack)
{
    const struct
    {
        QAction* TMainActions::*Action;
        TPlacement Placement;
    } cases[] = {
        {&TMainActions::ActionAddArrow, TPlacement::Arrow},
        {&TMainActions::ActionAddText, TPlacement::Text},
        {&TMainActions::ActionAddFile, TPlacement::Image},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Placement));
        Surface.Placements.clear();
        QAction* add = Actions.*c.Action;
        add->trigger();
        EXPECT_EQ(Surface.Placements, std::vector<TPlacement>{c.Placement});
        EXPECT_FALSE(Surface.ButtonsEnabled);
        EXPECT_TRUE(add->isChecked());
        EXPECT_TRUE(add->isEnabled());
        EXPECT_FALSE(Actions.ActionDraw->isEnabled());
        EXPECT_FALSE(FileMenu->menuAction()->isVisible());
        EXPECT_TRUE(Actions.CancelAddLegend->isVisible());

        Actions.CancelAddLegend->trigger();
        EXPECT_EQ(Surface.Placements, (std::vector<TPlacement>{c.Placement, TPlacement::None}));
        EXPECT_TRUE(Surface.ButtonsEnabled);
        EXPECT_FALSE(add->isChecked());
        EXPECT_TRUE(Actions.ActionDraw->isEnabled());
        EXPECT_TRUE(FileMenu->menuAction()->isVisible());
        EXPECT_FALSE(Actions.CancelAddLegend->isVisible());
    }
    EXPECT_EQ(Surface.StatusRepaints, 6);
}

// A picked annotation turns the annotation window to its page through the tool windows.
TEST_F(PlacementPartner, APickedAnnotationTurnsTheAnnotationWindowToItsPage)
{
    Placement.ShowAnnotationPage(TLegendKind::Arrow);
    Placement.ShowAnnotationPage(TLegendKind::File);
    EXPECT_EQ(Tools.Calls, (std::vector<std::string>{"annotation page 1", "annotation page 2"}));
}

} // namespace
