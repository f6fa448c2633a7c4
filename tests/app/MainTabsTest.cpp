#include "app/ProjectTabs.h"
#include "app/TabCommands.h"
#include "controls/KvTabControl.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/GridModel.h"
#include "select/SettingHis.h"
#include "tests/app/MainFixture.h"
#include "tests/support/ModelFixture.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QToolButton>

namespace {

using MainTabs = kvtest::MainWithModel;

// Each tab keeps its own axes and titles while the user moves between them, and a saved
// project reopens with the same tabs on the tab that was shown.
TEST_F(MainTabs, EachTabKeepsItsGraphAcrossSwitchesAndSaveAndReopen)
{
    OpenCsv();
    ASSERT_EQ(Form->TabControl1->TabCount(), 1);
    Model->AssignAxis(5, TAxisId::X);
    Model->AssignAxis(6, TAxisId::Y1);
    Form->Project.DrawOption.Title1 = QStringLiteral("first");

    Form->Tabs.ActionInsertTabExecute(1);
    ASSERT_EQ(Form->TabControl1->TabCount(), 2);
    ASSERT_EQ(Form->TabControl1->TabIndex(), 1);
    // The new tab starts as a copy of the graph shown.
    EXPECT_EQ(Model->RowY[0], 6);
    Model->AssignAxis(7, TAxisId::Y1);
    Form->Project.DrawOption.Title1 = QStringLiteral("second");
    Form->TabControl1->TabRename(1, QStringLiteral("volts"));

    ClickTab(0);
    EXPECT_EQ(Model->RowY[0], 6);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("first"));
    ClickTab(1);
    EXPECT_EQ(Model->RowY[0], 7);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("second"));
    EXPECT_TRUE(Form->View.GraphValid);

    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    const QString path = Form->Project.File.Path();
    // Something else in between, then the project again.
    ClickTab(0);
    DialogSeam::PushAnswer(mrNo);
    ASSERT_TRUE(Form->Project.Open(path, false, false));
    ASSERT_EQ(Form->TabControl1->TabCount(), 2);
    // The tab shown at the save.
    EXPECT_EQ(Form->TabControl1->TabIndex(), 1);
    EXPECT_EQ(Form->TabControl1->TabText(1), QStringLiteral("volts"));
    EXPECT_EQ(Model->RowY[0], 7);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("second"));
    ClickTab(0);
    EXPECT_EQ(Model->RowY[0], 6);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("first"));
    EXPECT_EQ(Model->RowX, 5);
}

// Tab records: the newer section first, then the older layout's; lastTab picks the tab shown.
TEST_F(MainTabs, ProjectsBuildTheirTabsFromBothSections)
{
    const struct
    {
        const char* Keys;
        int Tabs;
        int Shown;
    } cases[] = {
        {"", 1, 0},
        {"[Tabs]\r\nHistoryCount=2\r\nlastTab=2\r\n[Select Form]\r\nHistoryCount=1\r\n", 3, 2},
        {"[Tabs]\r\nHistoryCount=-5\r\n", 0, -1},
        {"[Tabs]\r\nHistoryCount=2\r\nlastTab=7\r\n", 2, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = Dir.Write(QStringLiteral("p%1.kvx").arg(n++),
                                       QByteArray("[Kurvex]\r\nVersion=3.1.1\r\n") + c.Keys);
        ASSERT_TRUE(Form->Project.Open(path, false, false)) << c.Keys;
        EXPECT_EQ(Form->TabControl1->TabCount(), c.Tabs) << c.Keys;
        EXPECT_EQ(Form->TabControl1->TabIndex(), c.Shown) << c.Keys;
        // Tabs without a record of their own have no X row and so no caption.
        for (int i = 0; i < Form->TabControl1->TabCount(); ++i)
            EXPECT_TRUE(Form->TabControl1->TabText(i).isEmpty()) << c.Keys;
        EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled()) << c.Keys;
    }
}

TEST_F(MainTabs, TabCommandsFollowThePositionAndMarkTheProjectModified)
{
    OpenCsv();
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    Form->Tabs.ActionTabExecute();
    EXPECT_FALSE(Form->Actions.ActionDeleteTab->isEnabled());
    EXPECT_FALSE(Form->Actions.ActionForwardTab->isEnabled());
    EXPECT_FALSE(Form->Actions.ActionBackwardTab->isEnabled());

    Form->Tabs.ActionInsertTabExecute(1);
    Form->Tabs.ActionInsertTabExecute(1);
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
    ASSERT_EQ(Form->TabControl1->TabCount(), 3);
    ASSERT_EQ(Form->TabControl1->TabIndex(), 2);
    Form->Tabs.ActionTabExecute();
    EXPECT_TRUE(Form->Actions.ActionDeleteTab->isEnabled());
    EXPECT_TRUE(Form->Actions.ActionForwardTab->isEnabled());
    EXPECT_FALSE(Form->Actions.ActionBackwardTab->isEnabled());

    // Moving carries the snapshot along.
    TSettingHis* moved = Form->Tabs.TabSetting(2);
    Form->Tabs.ActionMoveTabExecute(-1);
    EXPECT_EQ(Form->TabControl1->TabIndex(), 1);
    EXPECT_EQ(Form->Tabs.TabSetting(1), moved);

    // The menu deletes without asking; the close button asks unless Ctrl is held.
    const size_t before = DialogSeam::Shown().size();
    Form->Tabs.ActionDeleteTabExecute();
    EXPECT_EQ(Form->TabControl1->TabCount(), 2);
    EXPECT_EQ(DialogSeam::Shown().size(), before);
    DialogSeam::PushAnswer(mrNo);
    EXPECT_FALSE(Form->TabControl1->CanCloseTab(0));
    EXPECT_EQ(DialogSeam::ShownTexts().back(), QStringLiteral("Delete this Tab?"));
    Keys = Qt::ControlModifier;
    const size_t asked = DialogSeam::Shown().size();
    EXPECT_TRUE(Form->TabControl1->CanCloseTab(0));
    EXPECT_EQ(DialogSeam::Shown().size(), asked);

    // Inserting with Ctrl held opens the name editor on the new tab.
    Form->Tabs.ActionInsertTabExecute(0);
    ASSERT_NE(Form->TabControl1->EditWindow(), nullptr);
    EXPECT_TRUE(Form->TabControl1->EditWindow()->isVisibleTo(Form->TabControl1));
}

// A tab change while another operation shows its own cursor is refused at once (never waited
// for on the user-interface thread), and a save then says the tab could not be brought up to
// date.
TEST_F(MainTabs, ABusyCursorRefusesTheChangeAtOnceAndTheSaveSaysSo)
{
    OpenCsv();
    Form->Tabs.ActionInsertTabExecute(1);
    QApplication::setOverrideCursor(Qt::SizeAllCursor);
    bool allow = true;
    Form->Tabs.TabControl1Changing(allow);
    EXPECT_FALSE(allow);
    EXPECT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    QApplication::restoreOverrideCursor();
    ASSERT_FALSE(DialogSeam::Shown().empty());
    EXPECT_EQ(DialogSeam::Shown().back().Kind, mtWarning);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    allow = true;
    Form->Tabs.TabControl1Changing(allow);
    QApplication::restoreOverrideCursor();
    EXPECT_TRUE(allow);
}

// Alt while changing tabs keeps the current block switches and turns the "every tab" choice
// for the scales round.
TEST_F(MainTabs, AltKeepsTheBlockSwitchesAndInvertsTheScaleChoice)
{
    OpenCsv();
    Model->AssignAxis(5, TAxisId::X);
    kvtest::Writable(*Model, TGraphTable::Axis).SetCells(TAxisRow::Factor, 5, QStringLiteral("2"));
    Form->Tabs.ActionInsertTabExecute(1);
    kvtest::Writable(*Model, TGraphTable::Block).SetCells(TBlockRow::sw, 1, QStringLiteral("off"));
    kvtest::Writable(*Model, TGraphTable::Axis).SetCells(TAxisRow::Factor, 5, QStringLiteral("3"));
    ASSERT_TRUE(Form->Actions.ActionScaleTab->isChecked());

    ClickTab(0);
    EXPECT_EQ(Model->StrGridBlock->Cells(TBlockRow::sw, 1), QStringLiteral("on"));
    EXPECT_EQ(Model->StrGridAxis->Cells(TAxisRow::Factor, 5), QStringLiteral("2"));
    ClickTab(1);
    EXPECT_EQ(Model->StrGridBlock->Cells(TBlockRow::sw, 1), QStringLiteral("off"));
    Keys = Qt::AltModifier;
    ClickTab(0);
    EXPECT_EQ(Model->StrGridBlock->Cells(TBlockRow::sw, 1), QStringLiteral("off"));
    EXPECT_EQ(Model->StrGridAxis->Cells(TAxisRow::Factor, 5), QStringLiteral("3"));
}

// The keys a tab change reads: nothing held in the application's record is nothing held, without
// asking the display server (whose answer waits for what it was sent before); a key the record
// holds is asked, so an Alt left there by Alt+Tab to another window is not taken as held.
TEST(TabKeys, TheDisplayServerIsAskedOnlyWhenTheRecordHoldsAKey)
{
    const struct
    {
        Qt::KeyboardModifiers recorded, display, held;
        bool asked;
    } cases[] = {
        {Qt::NoModifier, Qt::AltModifier, Qt::NoModifier, false},
        {Qt::AltModifier, Qt::NoModifier, Qt::NoModifier, true},
        {Qt::AltModifier, Qt::AltModifier, Qt::AltModifier, true},
        {Qt::ControlModifier, Qt::ControlModifier | Qt::AltModifier, Qt::ControlModifier | Qt::AltModifier,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.recorded));
        bool asked = false;
        const Qt::KeyboardModifiers held = HeldKeys(c.recorded, [&] {
            asked = true;
            return c.display;
        });
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(asked, c.asked);
    }
}

// Deleting an axis row or layout row moves every tab's references with it.
TEST_F(MainTabs, SnapshotsFollowDeletedRows)
{
    OpenCsv();
    Model->AssignAxis(7, TAxisId::Y1);
    Form->Tabs.ActionInsertTabExecute(1);
    ASSERT_TRUE(Model->Hooks.AxisRowDeleted);
    Model->Hooks.AxisRowDeleted(6);
    EXPECT_EQ(Form->Tabs.TabSetting(0)->ScaleY[0].Row, 6);
    // A reference at the current row keeps its number.
    Model->Hooks.AxisRowDeleted(6);
    EXPECT_EQ(Form->Tabs.TabSetting(1)->ScaleY[0].Row, 6);

    // Layouts: a tab drawn in the deleted layout takes the one before it; the first layout
    // hands its tabs to the one that moves into its place.
    const struct
    {
        int used, deleted, after;
    } layouts[] = {{3, 3, 2}, {4, 3, 3}, {2, 3, 2}, {1, 1, 1}, {2, 1, 1}};
    for (const auto& c : layouts) {
        SCOPED_TRACE(testing::Message() << c.used << " after deleting " << c.deleted);
        Form->Tabs.TabSetting(1)->DrawFormat = c.used;
        Model->Hooks.LayoutRowDeleted(c.deleted);
        EXPECT_EQ(Form->Tabs.TabSetting(1)->DrawFormat, c.after);
    }
}

// Deleting the axis row a tab's X axis stood on leaves that tab a graph of its own: switching
// to it shows its own titles and layout, not those of the tab shown at the deletion.
TEST_F(MainTabs, DeletingTheRowOfATabsAxisKeepsTheTab)
{
    OpenCsv();
    Model->AssignAxis(5, TAxisId::X);
    Model->AssignAxis(7, TAxisId::Y1);
    Form->Project.DrawOption.Title1 = QStringLiteral("first");
    Form->Tabs.ActionInsertTabExecute(1);
    Model->AssignAxis(6, TAxisId::X);
    Model->AssignAxis(5, TAxisId::Y1);
    Form->Project.DrawOption.Title1 = QStringLiteral("second");
    Form->Tabs.TabSetting(1)->DrawFormat = 1;
    ClickTab(0);
    ASSERT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("first"));

    // Row 6 goes while the first tab is shown; the second tab's X stood on it.
    DialogSeam::PushAnswer(mrOk);
    Model->DeleteAxisRow(6);
    EXPECT_EQ(Model->RowY[0], 6); // beyond the deleted row: moved up with its column
    EXPECT_EQ(Form->Tabs.TabSetting(1)->ScaleX.Row, 6);

    ClickTab(1);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("second"));
    EXPECT_EQ(Model->RowX, 6);
    EXPECT_EQ(Model->RowY[0], 5);
    ClickTab(0);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("first"));
    EXPECT_EQ(Model->RowX, 5);

    // The last row goes: what stood on it takes the new last row.
    DialogSeam::PushAnswer(mrOk);
    Model->DeleteAxisRow(6);
    EXPECT_EQ(Model->RowY[0], 5);
    EXPECT_EQ(Form->Tabs.TabSetting(1)->ScaleX.Row, 5);
}

// A tab that recorded a block on no longer switches it on once the block draws nothing.
TEST_F(MainTabs, TabChangeKeepsABlockThatDrawsNothingOff)
{
    OpenCsv();
    ASSERT_EQ(Model->StrGridBlock->Cells(TBlockRow::sw, 1), QStringLiteral("on"));
    Form->Tabs.ActionInsertTabExecute(1);
    Model->SetBlockSwitch(1, false);
    kvtest::Writable(*Model, TGraphTable::Block).SetCells(TBlockRow::dSW, 1, QStringLiteral("0"));
    ClickTab(0);
    EXPECT_EQ(Model->StrGridBlock->Cells(TBlockRow::sw, 1), QStringLiteral("off"));
}

// A row inserted by the selection window's New moves every tab's later references down; an X
// axis that is hidden stays hidden.
TEST_F(MainTabs, SnapshotsFollowInsertedRows)
{
    OpenCsv();
    Model->AssignAxis(7, TAxisId::Y1);
    Form->Tabs.ActionInsertTabExecute(1);
    ASSERT_TRUE(Model->Hooks.AxisRowInserted);
    TSettingHis* his = Form->Tabs.TabSetting(1);
    his->ScaleX.Row = 6 + HiddenAxisMarker;
    his->ScaleY[1].Row = 4;
    Model->Hooks.AxisRowInserted(5);
    EXPECT_EQ(his->ScaleY[0].Row, 8);
    EXPECT_EQ(his->ScaleX.Row, 7 + HiddenAxisMarker);
    EXPECT_EQ(his->ScaleY[1].Row, 4) << "rows before the insert stay";
    his->DrawFormat = 2;
    Model->Hooks.LayoutRowInserted(1);
    EXPECT_EQ(his->DrawFormat, 3);
    Model->Hooks.LayoutRowInserted(3);
    EXPECT_EQ(his->DrawFormat, 3);
}

} // namespace

namespace {

// The bar's captions and the project's tab names, each as one text.
QString BarCaptions(const TKvTabControl& bar)
{
    QStringList names;
    for (int i = 0; i < bar.TabCount(); ++i)
        names.append(bar.TabText(i));
    return names.join(u',');
}

QString ProjectNames(const TProjectTabs& tabs)
{
    QStringList names;
    for (int i = 0; i < tabs.Count(); ++i)
        names.append(tabs.Name(i));
    return names.join(u',');
}

// A drag of the current tab dropped on the left part of tab `target` (Ctrl held: a copy, put
// before the target), as the bar's drag events run it.
void DropOn(TKvTabControl& bar, int target, bool ctrl)
{
    const QRect tab = bar.tabRect(target);
    const QPoint at(tab.left() + tab.width() / 4, tab.center().y());
    ASSERT_TRUE(bar.DragOverAt(at, ctrl));
    bar.DragDropAt(at, ctrl);
}

// Tabs dragged on the bar take their graphs along, and the project's list follows the bar: a
// dragged tab, a copy dropped with Ctrl and a tab closed at its close button (after the
// question) are the project's tabs, in the bar's order, also after a save and a reopen.
TEST_F(MainTabs, DraggedCopiedAndClosedTabsKeepTheirGraphsInTheProject)
{
    OpenCsv();
    const TProjectTabs& tabs = Form->Project.Tabs;
    Model->AssignAxis(5, TAxisId::X);
    const char* titles[] = {"one", "two", "three"};
    const int rows[] = {6, 7, 6};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            Form->Tabs.ActionInsertTabExecute(1);
        Model->AssignAxis(rows[i], TAxisId::Y1);
        Form->Project.DrawOption.Title1 = QString::fromLatin1(titles[i]);
        Form->TabControl1->TabRename(i, QString::fromLatin1(titles[i]));
    }
    ClickTab(0);
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    const TSettingHis* one = tabs.Setting(0);

    // The first tab dragged onto the last.
    DropOn(*Form->TabControl1, 2, false);
    EXPECT_EQ(BarCaptions(*Form->TabControl1), QStringLiteral("two,three,one"));
    EXPECT_EQ(ProjectNames(tabs), QStringLiteral("two,three,one"));
    EXPECT_EQ(tabs.Setting(2), one);
    EXPECT_EQ(Form->TabControl1->TabIndex(), 2);
    EXPECT_EQ(tabs.Current(), 2);
    EXPECT_TRUE(Form->Project.Modified());
    ClickTab(0);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("two"));
    EXPECT_EQ(Model->RowY[0], 7);
    ClickTab(2);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("one"));
    EXPECT_EQ(Model->RowY[0], 6);

    // A copy dropped on the left half of the first tab: a snapshot of its own.
    DropOn(*Form->TabControl1, 0, true);
    EXPECT_EQ(ProjectNames(tabs), QStringLiteral("one,two,three,one"));
    EXPECT_EQ(BarCaptions(*Form->TabControl1), ProjectNames(tabs));
    EXPECT_EQ(tabs.Current(), 0);
    EXPECT_NE(tabs.Setting(0), one);
    EXPECT_EQ(tabs.Setting(3), one);

    // The close button asks; No keeps the tab, Yes takes it and shows the next one's graph.
    ClickTab(1);
    DialogSeam::PushAnswer(mrNo);
    Form->TabControl1->CloseButtonWidget()->click();
    EXPECT_EQ(tabs.Count(), 4);
    DialogSeam::PushAnswer(mrYes);
    Form->TabControl1->CloseButtonWidget()->click();
    EXPECT_EQ(DialogSeam::ShownTexts().back(), QStringLiteral("Delete this Tab?"));
    EXPECT_EQ(ProjectNames(tabs), QStringLiteral("one,three,one"));
    EXPECT_EQ(BarCaptions(*Form->TabControl1), ProjectNames(tabs));
    EXPECT_EQ(tabs.Current(), 1);
    EXPECT_EQ(Form->TabControl1->TabIndex(), 1);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("three"));

    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    const QString path = Form->Project.File.Path();
    ASSERT_TRUE(Form->Project.Open(path, false, false));
    EXPECT_EQ(BarCaptions(*Form->TabControl1), QStringLiteral("one,three,one"));
    EXPECT_EQ(ProjectNames(tabs), QStringLiteral("one,three,one"));
    EXPECT_EQ(Form->TabControl1->TabIndex(), 1);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("three"));
    ClickTab(0);
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("one"));
    EXPECT_EQ(Model->RowY[0], 6);
}

} // namespace
