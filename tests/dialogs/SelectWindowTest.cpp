#include "dialogs/SelectWindow.h"

#include "common/MessageDlg.h"
#include "controls/KvStrGrid.h"
#include "controls/ResizeDockSite.h"
#include "data/DoubleTbl.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/Hints.h"
#include "select/Select.h"
#include "select/SettingHis.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/RowObjects.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMouseEvent>
#include <QLabel>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QTabWidget>
#include <QSet>
#include <QTest>
#include <QTreeView>

#include <map>
#include <memory>

#include <malloc.h>

namespace {

using kvtest::TModelScope;

// The model with its window, shown offscreen large enough for every column to be clickable.
class SelectWindowTest : public ::testing::Test
{
protected:
    TModelScope S;
    TGraphModel& M = S.Model;
    std::unique_ptr<TSelectWindow> W;
    Qt::KeyboardModifiers Keys = Qt::NoModifier;

    void SetUp() override { Open(nullptr); }
    void TearDown() override { W.reset(); }

    void Open(TMemIniFile* settings)
    {
        W.reset();
        W = std::make_unique<TSelectWindow>(M, settings);
        W->KeyState = [this] { return Keys; };
        W->resize(1400, 600);
        W->show();
        QCoreApplication::processEvents();
    }

    void ShowPage(int page)
    {
        W->PageControl1->setCurrentIndex(page);
        QCoreApplication::processEvents();
    }

    // Blocks of one file (and sheet), each with one data row, read as the data reader does.
    void AddBlocks(const QString& file, const QString& sheet, const QStringList& names)
    {
        const int first = M.BlockRowCount();
        const QString key = sheet.isEmpty() ? file : file + u'[' + sheet + u']';
        for (const QString& name : names)
            M.RegisterBlock(key, file, sheet, name, true)->AddRow({1.0});
        M.PurgeBlocks(first);
    }

    QString Block(int col, int row) const { return M.StrGridBlock->Cells(col, row); }

    QPoint CellCentre(TKvStrGrid* grid, int col, int row) const
    {
        const TRect r = grid->CellRect(col, row);
        EXPECT_GT(r.Right, r.Left) << "cell " << col << "," << row << " is not on screen";
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }

    // Press on one cell, move over the grid and release on another, as the mouse does.
    void Drag(TKvStrGrid* grid, int col0, int row0, int col1, int row1, Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget* view = grid->viewport();
        QTest::mousePress(view, button, Qt::NoModifier, CellCentre(grid, col0, row0));
        if (col0 != col1 || row0 != row1)
            QTest::mouseMove(view, CellCentre(grid, col1, row1));
        QTest::mouseRelease(view, button, Qt::NoModifier, CellCentre(grid, col1, row1));
    }
    void Click(TKvStrGrid* grid, int col, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        Drag(grid, col, row, col, row, button);
    }
    void Key(TKvStrGrid* grid, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(grid, static_cast<Qt::Key>(key), mods);
    }
};

// ---- the window and its settings ------------------------------------------------------------------

TEST_F(SelectWindowTest, LayoutKeysAreRestoredAndStored)
{
    const struct
    {
        const char* version;
        bool axisRestored;
    } cases[] = {{"2.00", false}, {"", false}, {"3.11", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto settings = kvtest::IniFromText(QStringLiteral("[Kurvex]\nVersion=%1\n[FormSelect]\n"
                                                           "ColWidthsAxis=40,40,99,50\nColWidthsBlock=20,80,70\n"
                                                           "BlockTree=1\nComboBoxUserSetSize=3\n")
                                                .arg(QLatin1String(c.version)));
        Open(settings.get());
        // The two label columns are always 26 wide; the block table's first column square.
        EXPECT_EQ(W->StrGridAxis->ColWidths(0), 26);
        EXPECT_EQ(W->StrGridAxis->ColWidths(1), 26);
        EXPECT_EQ(W->StrGridAxis->ColWidths(2), c.axisRestored ? 99 : 316);
        EXPECT_EQ(W->StrGridBlock->ColWidths(0), W->StrGridBlock->DefaultRowHeight());
        EXPECT_EQ(W->StrGridBlock->ColWidths(1), 80);
        EXPECT_TRUE(W->TreeShown());
        EXPECT_TRUE(W->ToolButtonExpand->isVisible());

        W->ToolButtonBlkStyleClick();
        W.reset();
        EXPECT_FALSE(settings->ReadBool(QStringLiteral("FormSelect"), QStringLiteral("BlockTree"), true));
        EXPECT_FALSE(settings->ValueExists(QStringLiteral("FormSelect"), QStringLiteral("ComboBoxUserSetSize")));
        EXPECT_EQ(settings->ReadString(QStringLiteral("FormSelect"), QStringLiteral("ColWidthsBlock"), QString())
                      .section(u',', 1, 2),
                  QStringLiteral("80,70"));
    }
}

TEST_F(SelectWindowTest, ActivationFollowsPageAndLayoutPanels)
{
    kvtest::Writable(M, TGraphTable::Pos).SetCells(TDrawFormatRow::type, 1, QStringLiteral("3"));
    M.SetCurrentRow(TGraphTable::Pos, 1);
    ShowPage(2);
    EXPECT_EQ(W->HelpContext(), 203);
    EXPECT_EQ(W->CurrentGrid(), W->StrGridPos);
    EXPECT_TRUE(IsRowSelect(*W->StrGridPos));
    for (int k = 2; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const auto y = static_cast<size_t>(TAxisId::Y1) + static_cast<size_t>(k - 1);
        const auto r = static_cast<size_t>(TAxisId::R1) + static_cast<size_t>(k - 1);
        EXPECT_EQ(W->AxisItems[y]->isEnabled(), k <= 3);
        EXPECT_EQ(W->AxisItems[r]->isEnabled(), k <= 3);
        EXPECT_EQ(W->AxisLabels[y]->isEnabled(), k <= 3);
    }
    kvtest::Writable(M, TGraphTable::Pos).SetCells(TDrawFormatRow::type, 1, QStringLiteral("5"));
    ShowPage(0);
    EXPECT_EQ(W->HelpContext(), 201);
    EXPECT_TRUE(W->AxisItems[static_cast<size_t>(TAxisId::R5)]->isEnabled());
    // A type that is not a number counts as one panel.
    kvtest::Writable(M, TGraphTable::Pos).SetCells(TDrawFormatRow::type, 1, QStringLiteral("x"));
    W->FormActivate();
    EXPECT_FALSE(W->AxisItems[static_cast<size_t>(TAxisId::Y2)]->isEnabled());
    EXPECT_TRUE(W->AxisItems[static_cast<size_t>(TAxisId::Y1)]->isEnabled());
}

// A project read brings its own layout: the axes of its panels are offered at once, without
// the user changing page first.
TEST_F(SelectWindowTest, AReadProjectEnablesTheAxesOfItsLayout)
{
    M.SetDefaultDrawFormats();
    kvtest::Writable(M, TGraphTable::Pos).SetCells(TDrawFormatRow::type, 1, QStringLiteral("1"));
    kvtest::Writable(M, TGraphTable::Pos).SetCells(TDrawFormatRow::type, 2, QStringLiteral("3"));
    M.SetCurrentRow(TGraphTable::Pos, 1);
    W->FormActivate();
    ASSERT_FALSE(W->AxisLabels[static_cast<size_t>(TAxisId::Y2)]->isEnabled());
    const std::unique_ptr<TMemIniFile> project = kvtest::IniFromText(QString());
    M.WriteSelection(*project);
    M.SetCurrentRow(TGraphTable::Pos, 2);
    M.AssignAxis(0, TAxisId::X);
    TSettingHis his;
    M.CaptureSettingHis(his, true);

    M.ReadSelection(*project, true);
    M.SetCurrentRow(TGraphTable::Pos, 1);
    W->FormActivate();
    // A tab drawn in the three-panel layout, as a tab change or a project's first tab applies it.
    M.ApplySettingHis(his, true, false);
    ASSERT_EQ(M.CurrentRow(TGraphTable::Pos), 2);
    for (int k = 2; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const auto y = static_cast<size_t>(TAxisId::Y1) + static_cast<size_t>(k - 1);
        const auto r = static_cast<size_t>(TAxisId::R1) + static_cast<size_t>(k - 1);
        EXPECT_EQ(W->AxisLabels[y]->isEnabled(), k <= 3);
        EXPECT_EQ(W->AxisLabels[r]->isEnabled(), k <= 3);
        EXPECT_EQ(W->AxisItems[y]->isEnabled(), k <= 3);
    }
    // And back: a read into a one-panel layout disables them again.
    project->WriteString(QStringLiteral("Draw Format"), QStringLiteral("1"),
                         RowCommaText(*M.StrGridPos, 1));
    project->WriteString(QStringLiteral("Draw Format"), QStringLiteral("2"),
                         RowCommaText(*M.StrGridPos, 1));
    M.ReadSelection(*project, true);
    EXPECT_FALSE(W->AxisLabels[static_cast<size_t>(TAxisId::Y2)]->isEnabled());
}

// Down to the last layout, Delete goes out of the layout page's menu and its key does nothing.
TEST_F(SelectWindowTest, TheLastLayoutCannotBeDeleted)
{
    M.SetDefaultDrawFormats();
    ShowPage(2);
    while (M.StrGridPos->RowCount() > 2) {
        M.SetCurrentRow(TGraphTable::Pos, M.StrGridPos->RowCount() - 1);
        W->PopupMenu1Popup();
        ASSERT_TRUE(W->KDelete->isEnabled());
        W->KDelete->trigger();
    }
    W->PopupMenu1Popup();
    EXPECT_TRUE(W->KDelete->isVisible());
    EXPECT_FALSE(W->KDelete->isEnabled());
    Key(W->StrGridPos, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(M.StrGridPos->RowCount(), 2);
    EXPECT_EQ(M.StrGridPos->Cells(TDrawFormatRow::Title, 1), u"A4-vert1"_qs);
}

// A tab's block switches go through the model's switch: the tree's checks follow, and a block
// that draws nothing stays off although the tab recorded it on.
TEST_F(SelectWindowTest, TabSwitchesReachTheTreeAndKeepEmptyBlocksOff)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    TBlockTreeNode* file = W->TreeModel->Root(0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->ChildCount(), 2);
    M.AssignAxis(0, TAxisId::X);
    TSettingHis his;
    M.CaptureSettingHis(his, true);
    ASSERT_EQ(Block(TBlockRow::sw, 1), "on");
    M.SetBlockSwitch(1, false);
    M.SetBlockSwitch(2, false);
    ASSERT_EQ(W->NodeImage(file->Child(0)), 0);
    // Block b no longer draws marks or a line.
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, 2, QStringLiteral("4"));

    M.ApplySettingHis(his, true, false);
    EXPECT_EQ(Block(TBlockRow::sw, 1), "on");
    EXPECT_EQ(W->NodeImage(file->Child(0)), 1);
    EXPECT_EQ(Block(TBlockRow::sw, 2), "off");
    EXPECT_EQ(W->NodeImage(file->Child(1)), 0);
}

// A docked window leaves its place to the dock site: neither its showing nor its closing reads or
// writes placement keys. A floating one writes them on closing; one that never showed still
// drops the obsolete size key at its end.
TEST_F(SelectWindowTest, PlacementKeysAreLeftToTheDockSite)
{
    const auto text = [](const TMemIniFile& ini) {
        TStringList lines;
        ini.GetStrings(lines);
        return lines.Text();
    };
    W.reset();
    for (const bool docked : {true, false}) {
        SCOPED_TRACE(docked);
        auto settings = kvtest::IniFromText(u"[FormSelect]\nComboBoxUserSetSize=3\n"_qs);
        QMainWindow main;
        TResizeDockSite site(&main, u"Right"_qs, TAlign::alRight);
        auto window = std::make_unique<TSelectWindow>(M, settings.get(), &main);
        if (docked)
            site.ManualDock(*window, nullptr, TAlign::alClient);
        else
            window->setFloating(true);
        const QString before = text(*settings);
        main.show();
        window->show();
        QCoreApplication::processEvents();
        window->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(text(*settings) == before, docked) << text(*settings).toStdString();
        window.reset();
        EXPECT_FALSE(settings->ValueExists(u"FormSelect"_qs, u"ComboBoxUserSetSize"_qs));
    }
    auto settings = kvtest::IniFromText(u"[FormSelect]\nComboBoxUserSetSize=3\n"_qs);
    auto hidden = std::make_unique<TSelectWindow>(M, settings.get());
    hidden.reset();
    EXPECT_FALSE(settings->ValueExists(u"FormSelect"_qs, u"ComboBoxUserSetSize"_qs));
}

// ---- block switches and drags -----------------------------------------------------------------------

TEST_F(SelectWindowTest, ClickOnSwitchToggles)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ShowPage(1);
    const struct
    {
        int row;
        const char* before;
        const char* flags;
        const char* after;
        bool modified;
    } cases[] = {
        {1, "on", "7", "off", true},
        {2, "erase", "7", "on", true},
        // Neither marks nor line: always off, a second click too.
        {3, "off", "4", "off", false},
        {3, "off", "4", "off", false},
        // Flags typed as text in cell editing: the block cannot be switched on.
        {3, "off", "x", "off", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, c.row, QLatin1String(c.before));
        kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, c.row, QLatin1String(c.flags));
        S.Main.ModifiedMarks = 0;
        Click(W->StrGridBlock, 0, c.row);
        EXPECT_EQ(Block(TBlockRow::sw, c.row), QLatin1String(c.after));
        EXPECT_EQ(S.Main.ModifiedMarks > 0, c.modified);
    }
}

TEST_F(SelectWindowTest, DragCopiesSwitchOverTheRange)
{
    AddBlocks(QStringLiteral("f"), QString(),
              {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    ShowPage(1);
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 5, QStringLiteral("on"));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 2, QStringLiteral("off"));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 3, QStringLiteral("off"));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, 4, QStringLiteral("4")); // draws nothing
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 1, QStringLiteral("off"));
    Drag(W->StrGridBlock, 4, 5, 4, 2);
    EXPECT_EQ(Block(TBlockRow::sw, 2), "on");
    EXPECT_EQ(Block(TBlockRow::sw, 3), "on");
    EXPECT_EQ(Block(TBlockRow::sw, 4), "off");
    EXPECT_EQ(Block(TBlockRow::sw, 1), "off");
    EXPECT_EQ(W->StrGridBlock->Row(), 2);
}

TEST_F(SelectWindowTest, DragsThatChangeNothing)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ShowPage(1);
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 1, QStringLiteral("off"));
    const auto rows = [&] {
        QStringList all;
        for (int r = 0; r < M.StrGridBlock->RowCount(); ++r)
            all.append(RowCommaText(*M.StrGridBlock, r));
        return all;
    };
    const QStringList before = rows();
    // Released on the switch column, and a press that lies beside the cells.
    Drag(W->StrGridBlock, 4, 2, 0, 1);
    Keys = Qt::ControlModifier;
    Drag(W->StrGridBlock, 4, 3, 0, 1);
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(M.ApplyRowDrag(0, 2, 5, true, false).Rows.isEmpty());
    EXPECT_TRUE(M.ApplyRowDrag(2, 0, 5, false, false).Rows.isEmpty());
    EXPECT_TRUE(M.ApplyRowDrag(1, 99, 5, true, false).Rows.isEmpty());
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(W->CanUndo());
}

TEST_F(SelectWindowTest, StyleCopyUndoAndRedo)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ShowPage(1);
    for (int c = 3; c < TBlockRow::ColCount; ++c)
        kvtest::Writable(M, TGraphTable::Block).SetCells(c, 2, QStringLiteral("s%1").arg(c));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, 2, QStringLiteral("3"));
    const QString row3 = RowCommaText(*M.StrGridBlock, 3);
    const QStringList cells3 = kvtest::RowCells(*M.StrGridBlock, 3, 0, TBlockRow::ColCount - 1);
    const TDoubleTbl* table3 = M.BlockTable(3);

    Keys = Qt::ControlModifier;
    S.Main.ModifiedMarks = 0;
    Drag(W->StrGridBlock, 4, 2, 7, 3);
    for (int c = 0; c < TBlockRow::ColCount; ++c) {
        SCOPED_TRACE(c);
        if (IsBlockStyleColumn(c))
            EXPECT_EQ(Block(c, 3), Block(c, 2));
        else
            EXPECT_EQ(Block(c, 3), cells3[c]);
    }
    EXPECT_EQ(Block(TBlockRow::BlockName, 3), "f(c)");
    EXPECT_EQ(Block(TBlockRow::defaultName, 3), "f(c)");
    EXPECT_EQ(Block(TBlockRow::SourceName, 3), "c");
    EXPECT_GT(S.Main.ModifiedMarks, 0) << "a style copy is an edit of the project";
    ASSERT_EQ(W->UndoRows().Rows.size(), 2);
    EXPECT_EQ(W->UndoRows().FirstRow, 2);

    S.Main.ModifiedMarks = 0;
    QTest::keyClick(W->StrGridBlock, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(RowCommaText(*M.StrGridBlock, 3).toStdString(), row3.toStdString());
    EXPECT_EQ(M.BlockTable(3), table3) << "undo keeps the row's objects";
    EXPECT_GT(S.Main.ModifiedMarks, 0);
    QTest::keyClick(W->StrGridBlock, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Block(TBlockRow::Mk, 3), "s4") << "a second undo copies again";

    // With Alt a single column; a key column copies nothing but still takes the undo rows.
    Keys = Qt::ControlModifier | Qt::AltModifier;
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::Rcolor, 1, QStringLiteral("r1"));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::LnW, 1, QStringLiteral("w1"));
    Drag(W->StrGridBlock, 4, 1, 16, 3);
    EXPECT_EQ(Block(TBlockRow::Rcolor, 2), "r1");
    EXPECT_EQ(Block(TBlockRow::Rcolor, 3), "r1");
    EXPECT_NE(Block(TBlockRow::LnW, 2), "w1");
    const QString key2 = Block(TBlockRow::defaultName, 2);
    EXPECT_EQ(M.ApplyRowDrag(1, 2, TBlockRow::defaultName, true, true).FirstRow, 1);
    EXPECT_EQ(Block(TBlockRow::defaultName, 2), key2);
    // The tree names no column: nothing is read or written outside the table.
    M.ApplyRowDrag(1, 2, -1, true, true);
    EXPECT_EQ(Block(TBlockRow::defaultName, 2), key2);
}

// With Ctrl and Alt only the column released on goes over, be it a style column or the block's
// name; the key, file, sheet and source columns never do, though the undo rows are still taken.
TEST_F(SelectWindowTest, SingleColumnCopies)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    W->resize(3000, 600);
    ShowPage(1);
    Keys = Qt::ControlModifier | Qt::AltModifier;
    const struct
    {
        int col;
        bool copied;
    } cases[] = {{TBlockRow::BlockName, true}, {TBlockRow::Rcolor, true},     {TBlockRow::defaultName, false},
                 {TBlockRow::FileName, false}, {TBlockRow::SheetName, false}, {TBlockRow::SourceName, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.col);
        kvtest::Writable(M, TGraphTable::Block).SetCells(c.col, 1, QStringLiteral("x1"));
        QStringList expected = kvtest::RowCells(*M.StrGridBlock, 2, 0, TBlockRow::ColCount - 1);
        if (c.copied)
            expected[c.col] = QStringLiteral("x1");
        // As after a change of the rows: the window holds no undo.
        M.Hooks.BlockRowsRenumbered();
        ASSERT_FALSE(W->CanUndo());
        Drag(W->StrGridBlock, 4, 1, c.col, 2);
        EXPECT_EQ(kvtest::RowCells(*M.StrGridBlock, 2, 0, TBlockRow::ColCount - 1), expected);
        EXPECT_EQ(W->UndoRows().Rows.size(), 2);
    }
}

TEST_F(SelectWindowTest, UndoRowsGoWhenRowsMove)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ShowPage(1);
    const auto copy = [&] {
        Keys = Qt::ControlModifier;
        Drag(W->StrGridBlock, 4, 1, 5, 2);
        Keys = Qt::NoModifier;
        ASSERT_TRUE(W->CanUndo());
    };
    copy();
    AddBlocks(QStringLiteral("g"), QString(), {QStringLiteral("x")});
    EXPECT_FALSE(W->CanUndo()) << "a read";
    copy();
    M.SetCurrentRow(TGraphTable::Block, 3);
    W->StrGridBlockClick();
    W->ToolButtonBlkUpDownClick(true);
    EXPECT_FALSE(W->CanUndo()) << "a move";
    EXPECT_EQ(Block(TBlockRow::defaultName, 2), "f(c)");
    copy();
    M.DeleteBlockRow(4, TGraphModel::TDeleteCommand::Delete);
    EXPECT_FALSE(W->CanUndo()) << "a delete";
    copy();
    auto project = kvtest::IniFromText(QString());
    M.ReadSelection(*project, false);
    EXPECT_FALSE(W->CanUndo()) << "a project";
    W->PopupMenu1Popup();
    EXPECT_FALSE(W->Undo1->isEnabled());
}

// ---- menu, row copy, new and delete ----------------------------------------------------------------

TEST_F(SelectWindowTest, MenuItemsFollowPageAndMode)
{
    S.AddDataColumns(3);
    M.AssignAxis(5, TAxisId::X);
    M.AssignAxis(6, TAxisId::Y1);
    M.AssignAxis(7, TAxisId::Y2);
    const struct
    {
        int page;
        int row;
        bool editing;
        bool copyGrid, knew, kdelete, complete, undo, axisSelect, clearEnabled;
    } cases[] = {
        {0, 7, false, false, false, false, false, false, true, true},
        {0, 7, true, true, true, true, false, false, true, true},
        {0, 4, true, true, true, false, false, false, true, false},
        {0, 3, true, true, false, false, false, false, true, false},
        {0, 5, false, false, false, false, false, false, true, false}, // the X row
        {0, 6, false, false, false, false, false, false, true, false}, // the Y1 row
        {1, 0, false, false, false, true, true, true, false, false},
        {2, 1, false, false, true, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("page %1 row %2").arg(c.page).arg(c.row).toStdString());
        ShowPage(c.page);
        auto* grid = W->CurrentGrid();
        grid->SetRow(c.row);
        if (c.editing)
            Key(grid, Qt::Key_E, Qt::AltModifier);
        EXPECT_EQ(!IsRowSelect(*grid), c.editing);
        W->PopupMenu1Popup();
        EXPECT_TRUE(IsRowSelect(*grid)) << "the menu returns the grid to row selection";
        EXPECT_EQ(W->CopyGrid->isVisible(), c.copyGrid);
        EXPECT_EQ(W->PasteGrid->isVisible(), c.copyGrid);
        EXPECT_EQ(W->KNew->isVisible(), c.knew);
        EXPECT_EQ(W->KDelete->isVisible(), c.kdelete);
        EXPECT_EQ(W->KDeleteComplete->isVisible(), c.complete);
        EXPECT_EQ(W->Undo1->isVisible(), c.undo);
        EXPECT_EQ(W->S1->menuAction()->isVisible(), c.axisSelect);
        if (c.page == 0) {
            EXPECT_EQ(W->KAclear->isEnabled(), c.clearEnabled);
        }
        EXPECT_TRUE(W->KCopy->isVisible());
        EXPECT_TRUE(W->KProperty->isVisible());
    }
}

TEST_F(SelectWindowTest, RowPasteCarriesTextsOfItsPageOnly)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    S.AddDataColumns(2);
    ShowPage(1);
    W->PopupMenu1Popup();
    EXPECT_FALSE(W->KPaste->isEnabled()) << "nothing copied yet";
    for (int c = 3; c < TBlockRow::ColCount; ++c)
        kvtest::Writable(M, TGraphTable::Block).SetCells(c, 1, QStringLiteral("s%1").arg(c));
    M.SetCurrentRow(TGraphTable::Block, 1);
    Key(W->StrGridBlock, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(W->CopyPage(), 1);
    const QString before2 = RowCommaText(*M.StrGridBlock, 2);
    const TDoubleTbl* table2 = M.BlockTable(2);

    // Another page: the menu item is off and its shortcut pastes nothing.
    ShowPage(0);
    M.SetCurrentRow(TGraphTable::Axis, 6);
    const QString axis6 = RowCommaText(*M.StrGridAxis, 6);
    W->PopupMenu1Popup();
    EXPECT_FALSE(W->KPaste->isEnabled());
    Key(W->StrGridAxis, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(RowCommaText(*M.StrGridAxis, 6), axis6);
    EXPECT_FALSE(W->KPasteClick());

    ShowPage(1);
    M.SetCurrentRow(TGraphTable::Block, 2);
    W->PopupMenu1Popup();
    ASSERT_TRUE(W->KPaste->isEnabled());
    S.Main.ModifiedMarks = 0;
    Key(W->StrGridBlock, Qt::Key_V, Qt::ControlModifier);
    EXPECT_GT(S.Main.ModifiedMarks, 0);
    EXPECT_EQ(Block(TBlockRow::BlockName, 2), "f(b)");
    EXPECT_EQ(Block(TBlockRow::defaultName, 2), "f(b)");
    EXPECT_EQ(Block(TBlockRow::SourceName, 2), "b");
    EXPECT_EQ(Block(TBlockRow::Mk, 2), "s4");
    EXPECT_EQ(Block(TBlockRow::RLineCode, 2), "s18");
    EXPECT_NE(RowCommaText(*M.StrGridBlock, 2), before2);
    EXPECT_EQ(M.BlockTable(2), table2);

    // Axis rows: the scale columns, not the label, marker, title or source.
    ShowPage(0);
    for (int c = 0; c < TAxisRow::ColCount; ++c)
        kvtest::Writable(M, TGraphTable::Axis).SetCells(c, 5, QStringLiteral("a%1").arg(c));
    M.SetCurrentRow(TGraphTable::Axis, 5);
    W->KCopy->trigger();
    M.SetCurrentRow(TGraphTable::Axis, 6);
    W->KPaste->trigger();
    for (int c = 0; c < TAxisRow::ColCount; ++c) {
        const bool carried = (c >= 3 && c <= 10) || c == 13;
        EXPECT_EQ(M.StrGridAxis->Cells(c, 6) == QStringLiteral("a%1").arg(c), carried) << c;
    }

    // Layout rows: every text, never an object.
    ShowPage(2);
    kvtest::Writable(M, TGraphTable::Pos).SetRowCount(3);
    kvtest::Writable(M, TGraphTable::Pos).SetCells(0, 1, QStringLiteral("one"));
    kvtest::TagRow(kvtest::Writable(M, TGraphTable::Pos), 1, 7);
    M.SetCurrentRow(TGraphTable::Pos, 1);
    W->KCopy->trigger();
    M.SetCurrentRow(TGraphTable::Pos, 2);
    W->KPaste->trigger();
    EXPECT_EQ(M.StrGridPos->Cells(0, 2), "one");
    EXPECT_EQ(kvtest::RowTag(*M.StrGridPos, 2), 0);
    EXPECT_EQ(kvtest::RowTag(*M.StrGridPos, 1), 7);
}

TEST_F(SelectWindowTest, NewInsertsCopiesButNeverOfBlockRows)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    ShowPage(1);
    M.SetCurrentRow(TGraphTable::Block, 1);
    Key(W->StrGridBlock, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(M.StrGridBlock->RowCount(), 3) << "a copied block row would share its data table";
    EXPECT_FALSE(W->KNewClick());

    // Axis row 4 (equation E): a data row "1" after it, assignments from row 5 on shift.
    S.AddDataColumns(2);
    M.AssignAxis(5, TAxisId::X);
    M.AssignAxis(6, TAxisId::Y1);
    M.AssignAxis(0, TAxisId::R1);
    std::vector<int> inserted;
    M.Hooks.AxisRowInserted = [&](int row) { inserted.push_back(row); };
    ShowPage(0);
    M.SetCurrentRow(TGraphTable::Axis, 4);
    DialogSeam::PushAnswer(mrOk);
    Key(W->StrGridAxis, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(M.StrGridAxis->RowCount(), 8);
    EXPECT_EQ(M.StrGridAxis->Cells(TAxisRow::Tag, 5), "1");
    EXPECT_EQ(M.StrGridAxis->Cells(TAxisRow::Tag, 7), "3");
    EXPECT_TRUE(M.StrGridAxis->Cells(TAxisRow::AxisMark, 5).isEmpty());
    EXPECT_EQ(M.RowX, 6);
    EXPECT_EQ(M.RowY[0], 7);
    EXPECT_EQ(M.RowR[0], 0);
    EXPECT_EQ(M.CurrentRow(TGraphTable::Axis), 5);
    EXPECT_EQ(inserted, std::vector<int>{4});
    EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{QStringLiteral("You must reload data files.")});
    // Before equation E an equation would leave rows 0 to 4.
    M.SetCurrentRow(TGraphTable::Axis, 2);
    EXPECT_FALSE(W->KNewClick());

    // Layouts: a copy titled "New" after the current row.
    ShowPage(2);
    kvtest::Writable(M, TGraphTable::Pos).SetRowCount(3);
    kvtest::Writable(M, TGraphTable::Pos).SetCells(TDrawFormatRow::Title, 2, QStringLiteral("last"));
    kvtest::Writable(M, TGraphTable::Pos).SetCells(TDrawFormatRow::type, 2, QStringLiteral("2"));
    M.SetCurrentRow(TGraphTable::Pos, 2);
    S.Main.ModifiedMarks = 0;
    W->KNew->trigger();
    ASSERT_EQ(M.StrGridPos->RowCount(), 4);
    EXPECT_EQ(M.StrGridPos->Cells(TDrawFormatRow::Title, 3), "New");
    EXPECT_EQ(M.StrGridPos->Cells(TDrawFormatRow::type, 3), "2");
    EXPECT_EQ(M.CurrentRow(TGraphTable::Pos), 3);
    EXPECT_GT(S.Main.ModifiedMarks, 0);
    // A copy between rows: the rows after it move down with their objects; the copy has none.
    kvtest::TagRow(kvtest::Writable(M, TGraphTable::Pos), 1, 1);
    kvtest::TagRow(kvtest::Writable(M, TGraphTable::Pos), 2, 2);
    M.SetCurrentRow(TGraphTable::Pos, 1);
    W->KNew->trigger();
    ASSERT_EQ(M.StrGridPos->RowCount(), 5);
    EXPECT_EQ(M.StrGridPos->Cells(TDrawFormatRow::Title, 2), "New");
    EXPECT_EQ(M.StrGridPos->Cells(TDrawFormatRow::Title, 3), "last");
    EXPECT_EQ(M.StrGridPos->Cells(TDrawFormatRow::Title, 4), "New");
    EXPECT_EQ(kvtest::RowTag(*M.StrGridPos, 1), 1);
    EXPECT_EQ(kvtest::RowTag(*M.StrGridPos, 2), 0);
    EXPECT_EQ(kvtest::RowTag(*M.StrGridPos, 3), 2);
}

TEST_F(SelectWindowTest, EquationRowsAreNeverDeleted)
{
    S.AddDataColumns(1);
    ShowPage(0);
    for (int row : {0, 4}) {
        M.SetCurrentRow(TGraphTable::Axis, row);
        Key(W->StrGridAxis, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(M.StrGridAxis->RowCount(), 6);
    }
    M.SetCurrentRow(TGraphTable::Axis, 5);
    Key(W->StrGridAxis, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(M.StrGridAxis->RowCount(), 5);
}

TEST_F(SelectWindowTest, PasteGridFreesRowsAndKeepsEquations)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ShowPage(1);
    ASSERT_EQ(W->TreeModel->Root(0)->ChildCount(), 3);
    S.Main.ModifiedMarks = 0;
    // The block table's text starts with the switch, as Copy Grid gives it.
    QGuiApplication::clipboard()->setText(QStringLiteral("off\tx\n"));
    W->PasteGridClick();
    EXPECT_EQ(M.StrGridBlock->RowCount(), 2);
    EXPECT_EQ(Block(TBlockRow::sw, 1), "off");
    EXPECT_EQ(Block(TBlockRow::BlockName, 1), "x");
    EXPECT_NE(M.BlockTable(1), nullptr) << "the kept row keeps its data";
    EXPECT_GT(S.Main.ModifiedMarks, 0);
    // The rows that went took their tree nodes along.
    ASSERT_EQ(W->TreeModel->RootCount(), 1);
    EXPECT_EQ(W->TreeModel->Root(0)->ChildCount(), 1);
    EXPECT_EQ(W->NodeBlockRow(W->TreeModel->Root(0)->Child(0)), 1);

    S.AddDataColumns(3);
    M.AssignAxis(7, TAxisId::Y1);
    M.AssignAxis(2, TAxisId::X);
    ShowPage(0);
    QGuiApplication::clipboard()->setText(QStringLiteral("t1\n"));
    W->PasteGridClick();
    EXPECT_EQ(M.StrGridAxis->RowCount(), TAxisRow::EquationRows);
    EXPECT_EQ(M.RowY[0], -1) << "the row it fed is gone";
    EXPECT_EQ(M.RowX, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\nc\nd\ne\nf\ng\n"));
    W->PasteGridClick();
    EXPECT_EQ(M.StrGridAxis->RowCount(), 7);
    EXPECT_EQ(M.StrGridAxis->Cells(TAxisRow::Tag, 6), "2");

    ShowPage(2);
    QGuiApplication::clipboard()->setText(QStringLiteral("p\nq\nr\n"));
    W->PasteGridClick();
    EXPECT_EQ(M.StrGridPos->RowCount(), 4);
}

// ---- keys ----------------------------------------------------------------------------------------

TEST_F(SelectWindowTest, KeysOfTheGrids)
{
    S.AddDataColumns(3);
    ShowPage(0);
    Key(W->StrGridAxis, Qt::Key_Left);
    EXPECT_EQ(W->PageControl1->currentIndex(), 2);
    EXPECT_EQ(W->CurrentGrid(), W->StrGridPos);
    Key(W->StrGridPos, Qt::Key_Right);
    EXPECT_EQ(W->PageControl1->currentIndex(), 0);

    M.SetCurrentRow(TGraphTable::Axis, 6);
    Key(W->StrGridAxis, Qt::Key_Z);
    EXPECT_EQ(M.RowZ, 6) << "Z from the keyboard although its item never shows";
    M.SetCurrentRow(TGraphTable::Axis, 7);
    Key(W->StrGridAxis, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(M.RowR[1], 7);
    M.SetCurrentRow(TGraphTable::Axis, 5);
    Key(W->StrGridAxis, Qt::Key_X);
    EXPECT_EQ(M.RowX, 5);
    M.SetCurrentRow(TGraphTable::Axis, 7);
    Key(W->StrGridAxis, Qt::Key_Space);
    EXPECT_EQ(M.RowR[1], -1) << "Space clears the axis of the current row";

    // Select Clear acts on the current row, not on the row last pressed.
    M.AssignAxis(6, TAxisId::Y2);
    Click(W->StrGridAxis, 2, 7);
    M.SetCurrentRow(TGraphTable::Axis, 6);
    W->KAclear->trigger();
    EXPECT_EQ(M.RowY[1], -1);
    M.AssignAxis(6, TAxisId::Y3);
    Click(W->StrGridAxis, 2, 5);
    M.SetCurrentRow(TGraphTable::Axis, 6);
    Key(W->StrGridAxis, Qt::Key_Delete);
    EXPECT_EQ(M.RowY[2], -1);

    Key(W->StrGridAxis, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(M.CurrentRow(TGraphTable::Axis), 5);
    M.SetCurrentRow(TGraphTable::Axis, M.StrGridAxis->RowCount() - 1);
    Key(W->StrGridAxis, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(M.CurrentRow(TGraphTable::Axis), M.StrGridAxis->RowCount() - 1);

    // Space on the layouts does nothing; Alt+E in and out of cell editing.
    ShowPage(2);
    const QString layout = RowCommaText(*M.StrGridPos, 1);
    Key(W->StrGridPos, Qt::Key_Space);
    EXPECT_EQ(RowCommaText(*M.StrGridPos, 1), layout);
    // The editor stands on the current cell at once: the user sees the switch before typing.
    QApplication::setActiveWindow(W->StrGridPos->window());
    W->StrGridPos->setFocus();
    Key(W->StrGridPos, Qt::Key_E, Qt::AltModifier);
    EXPECT_FALSE(IsRowSelect(*W->StrGridPos));
    EXPECT_TRUE(W->StrGridPos->EditorMode());
    ASSERT_NE(W->StrGridPos->InplaceEditor(), nullptr);
    EXPECT_EQ(W->StrGridPos->InplaceEditor()->text(),
              M.StrGridPos->Cells(W->StrGridPos->Col(), W->StrGridPos->Row()));
    Key(W->StrGridPos, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(IsRowSelect(*W->StrGridPos));
    EXPECT_FALSE(W->StrGridPos->EditorMode());
}

TEST_F(SelectWindowTest, RightClickBesideTheRowsOpensNoMenu)
{
    ShowPage(2);
    QTest::mousePress(W->StrGridPos->viewport(), Qt::RightButton, Qt::NoModifier,
                      CellCentre(W->StrGridPos, 0, 0));
    EXPECT_EQ(W->MouseRow(), 0);
    // A press on the header row is no data row, so GetMouseCell refuses it.
    int col = 0;
    int row = 0;
    const QPoint p = CellCentre(W->StrGridPos, 0, 1);
    EXPECT_FALSE(W->GetMouseCell(p.x(), p.y(), col, row));
    QTest::mousePress(W->StrGridPos->viewport(), Qt::RightButton, Qt::NoModifier, p);
    EXPECT_TRUE(W->GetMouseCell(p.x(), p.y(), col, row));
    EXPECT_EQ(row, 1);
}

// ---- drawing of the block table ---------------------------------------------------------------------

// The grid as it paints itself, and the pixels of one colour inside a cell.
class BlockTableDrawing : public SelectWindowTest
{
protected:
    QImage Image;
    void Paint()
    {
        TKvStrGrid* g = W->StrGridBlock;
        Image = QImage(g->ClientWidth(), g->ClientHeight(), QImage::Format_RGB32);
        Image.fill(Qt::white);
        TPainterDevice device(&Image, TColorScheme::Desktop);
        TCanvas canvas(&device);
        g->PaintCells(canvas, TRect(0, 0, g->ClientWidth(), g->ClientHeight()));
        device.End();
    }
    int Count(int col, int row, const std::function<bool(QColor)>& match) const
    {
        const TRect r = W->StrGridBlock->CellRect(col, row);
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                n += match(QColor(Image.pixel(x, y)));
        return n;
    }
    int Count(int col, int row, QColor colour) const
    {
        return Count(col, row, [colour](QColor c) { return c == colour; });
    }
    // Text is smoothed: its pixels lie between the text colour and the cell's.
    static bool Reddish(QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; }
    static bool Dark(QColor c) { return c.red() < 150 && c.green() < 150 && c.blue() < 150; }
    static bool Silvery(QColor c)
    {
        return c.red() == c.green() && c.green() == c.blue() && c.red() >= 185 && c.red() < 235;
    }
    int Area(int col, int row) const
    {
        const TRect r = W->StrGridBlock->CellRect(col, row);
        return (r.Right - r.Left) * (r.Bottom - r.Top);
    }
};

TEST_F(BlockTableDrawing, CurveNameStyleSampleAndGreyNames)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    ShowPage(1);
    const QColor background(0, 255, 0);
    W->BackgroundColor = [] { return RGBColor(0, 255, 0); };
    W->DrawingScale = [] { return 0.1; };
    // Row 1: marks and line in red, not listed and no tag; row 2: marks only, selected.
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, 1, QStringLiteral("3"));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::color, 1, QString::number(RGBColor(255, 0, 0)));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, 2, QStringLiteral("1"));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::color, 2, QString::number(RGBColor(255, 0, 0)));
    M.SetCurrentRow(TGraphTable::Block, 2);
    Paint();
    EXPECT_GT(Count(TBlockRow::Curve, 1, Reddish), 5) << "the curve name in the block's colour";
    EXPECT_EQ(Count(TBlockRow::Curve, 2, Reddish), 0) << "no line, no curve name";
    EXPECT_GT(Count(TBlockRow::BlockName, 1, Silvery), 5) << "a name not listed is grey";
    EXPECT_EQ(Count(TBlockRow::BlockName, 1, Dark), 0);
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, 1, QString::number(3 | TBlockFlags::bfListed));
    Paint();
    EXPECT_GT(Count(TBlockRow::BlockName, 1, Dark), 5) << "a listed name is in the text colour";
    // The sample stands on the graph's background, in the selected row too, with the red
    // style drawn on it.
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        EXPECT_GT(Count(TBlockRow::Mk, row, background), Area(TBlockRow::Mk, row) / 3);
        EXPECT_GT(Count(TBlockRow::Mk, row, Reddish), 3);
    }
    // Style columns beyond show nothing but their colours.
    const QRgb blank = Image.pixel((W->StrGridBlock->CellRect(6, 1).Left + W->StrGridBlock->CellRect(6, 1).Right) / 2,
                                   W->StrGridBlock->CellRect(6, 1).Top + 3);
    EXPECT_EQ(Count(6, 1, QColor(blank)), Area(6, 1));
    // Before the screen view has a scale, only the background.
    W->DrawingScale = [] { return 0.0; };
    Paint();
    EXPECT_EQ(Count(TBlockRow::Mk, 1, Reddish), 0);
    EXPECT_EQ(Count(TBlockRow::Mk, 1, background), Area(TBlockRow::Mk, 1));
}

TEST_F(BlockTableDrawing, SwitchBoxIsCheckedOnlyForExactlyOn)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    ShowPage(1);
    M.SetCurrentRow(TGraphTable::Block, 2);
    Paint();
    const QImage on = Image.copy(W->StrGridBlock->CellRect(0, 1).ToQRect());
    for (const char* text : {"On", "off", "erase", ""}) {
        SCOPED_TRACE(text);
        kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 1, QLatin1String(text));
        Paint();
        EXPECT_NE(Image.copy(W->StrGridBlock->CellRect(0, 1).ToQRect()), on);
    }
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 1, QStringLiteral("on"));
    Paint();
    EXPECT_EQ(Image.copy(W->StrGridBlock->CellRect(0, 1).ToQRect()), on);
}

// A selected row is highlighted in every column but the style sample, which keeps the graph's
// background; the style code cells and the headers of the right-hand style and key columns
// show no text.
TEST_F(BlockTableDrawing, SelectedRowAndBlankColumns)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    W->resize(3000, 600);
    ShowPage(1);
    const QColor background(0, 255, 0);
    W->BackgroundColor = [] { return RGBColor(0, 255, 0); };
    W->DrawingScale = [] { return 0.1; };
    for (int row : {1, 2})
        kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, row, QStringLiteral("3"));
    M.SetCurrentRow(TGraphTable::Block, 2);
    Paint();
    const QColor highlight = ColorToQColor(clHighlight, TColorScheme::Desktop);
    const QColor fixed = ColorToQColor(W->StrGridBlock->FixedColor, TColorScheme::Desktop);
    const TRect last = W->StrGridBlock->CellRect(TBlockRow::ColCount - 1, 1);
    ASSERT_GT(last.Right, last.Left);
    ASSERT_LE(last.Right, Image.width()) << "every column is painted";
    for (int c = TBlockRow::BlockName; c < TBlockRow::ColCount; ++c) {
        SCOPED_TRACE(c);
        if (c == TBlockRow::Mk) {
            EXPECT_EQ(Count(c, 2, highlight), 0);
            EXPECT_GT(Count(c, 2, background), Area(c, 2) / 3);
            continue;
        }
        EXPECT_GT(Count(c, 2, highlight), Area(c, 2) / 2);
        if (c > TBlockRow::Mk) {
            EXPECT_EQ(Count(c, 2, highlight), Area(c, 2)) << "a style code shows no text";
            EXPECT_EQ(Count(c, 1,
                            QColor(Image.pixel(W->StrGridBlock->CellRect(c, 1).Left,
                                               W->StrGridBlock->CellRect(c, 1).Top))),
                      Area(c, 1));
        }
        if (c >= TBlockRow::Rcolor) {
            EXPECT_EQ(Count(c, 0, fixed), Area(c, 0)) << "no header";
        } else {
            EXPECT_LT(Count(c, 0, fixed), Area(c, 0)) << "a header";
        }
    }
}

// Without blocks, row 0 is an ordinary row: its column names stand at the left in the colours
// of a data row (here the selected one), while the switch column stays fixed. Once a block is
// read the names are a centred header.
TEST_F(BlockTableDrawing, AnEmptyTableShowsItsColumnNamesAsARow)
{
    ShowPage(1);
    ASSERT_EQ(W->StrGridBlock->FixedRows(), 0);
    const QColor highlight = ColorToQColor(clHighlight, TColorScheme::Desktop);
    const QColor fixed = ColorToQColor(W->StrGridBlock->FixedColor, TColorScheme::Desktop);
    // The distance from the cell's left edge to its first pixel of text.
    const auto indent = [&](int col, QColor fill) {
        const TRect r = W->StrGridBlock->CellRect(col, 0);
        for (int x = r.Left; x < r.Right; ++x)
            for (int y = r.Top; y < r.Bottom; ++y)
                if (QColor(Image.pixel(x, y)) != fill)
                    return x - r.Left;
        return -1;
    };
    Paint();
    EXPECT_GT(Count(TBlockRow::BlockName, 0, highlight), Area(TBlockRow::BlockName, 0) / 2);
    EXPECT_GT(Count(0, 0, fixed), Area(0, 0) / 2);
    const int left = indent(TBlockRow::BlockName, highlight);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 6);

    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a")});
    ASSERT_EQ(W->StrGridBlock->FixedRows(), 1);
    Paint();
    EXPECT_GT(Count(TBlockRow::BlockName, 0, fixed), Area(TBlockRow::BlockName, 0) / 2);
    EXPECT_GT(indent(TBlockRow::BlockName, fixed), left + 5);
}

// ---- the parameter editor -------------------------------------------------------------------------

TEST_F(SelectWindowTest, PropertyFinishesTheEditedRow)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a^b")});
    ShowPage(1);
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::BlockName, 1, QString());
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::TagName, 1, QStringLiteral(" "));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 1, QStringLiteral("off"));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, 1, QStringLiteral("0x"));
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::MkSz, 1, QStringLiteral("77"));
    M.SetCurrentRow(TGraphTable::Block, 1);
    int pages = 0;
    W->EditRow = [&](int page, bool& asDefault) {
        ++pages;
        EXPECT_EQ(page, 1);
        EXPECT_FALSE(S.Main.TimerEnabled) << "the timer rests while the editor is open";
        kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, 1, QStringLiteral("3"));
        asDefault = true;
        return true;
    };
    Key(W->StrGridBlock, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(Block(TBlockRow::BlockName, 1), "f(a\\^b)");
    EXPECT_EQ(Block(TBlockRow::TagName, 1), "f(a\\^b)");
    EXPECT_EQ(Block(TBlockRow::sw, 1), "on");
    EXPECT_EQ(Block(TBlockRow::sw, 0), "on");
    EXPECT_EQ(Block(TBlockRow::dSW, 0), "3");
    EXPECT_EQ(Block(TBlockRow::MkSz, 0), "77");
    EXPECT_EQ(Block(TBlockRow::defaultName, 0), "default");
    EXPECT_TRUE(S.Main.TimerEnabled);

    // The layouts: the paper of the edited row goes to the main window.
    ShowPage(2);
    M.SetDefaultDrawFormats();
    M.SetCurrentRow(TGraphTable::Pos, 1);
    kvtest::Writable(M, TGraphTable::Pos).SetCells(TDrawFormatRow::size, 1, QStringLiteral("1"));
    S.Main.PaperWidth = 0;
    W->EditRow = [](int, bool&) { return true; };
    W->PropertyClick();
    EXPECT_NE(S.Main.PaperWidth, 0);
}

// ---- the Axis page ---------------------------------------------------------------------------------

// A release on an equation row makes it the equation edited (a pending edit goes to the one
// shown before); a left drag from an axis' row moves the axis; other buttons only select.
TEST_F(SelectWindowTest, AxisRowReleasesChooseEquationsAndMoveAxes)
{
    S.AddDataColumns(6);
    M.UserEqu = {u"a0"_qs, u"b0"_qs, u"c0"_qs, u"d0"_qs, u"e0"_qs};
    M.AssignAxis(6, TAxisId::Y1);
    M.AssignAxis(8, TAxisId::R1);
    ShowPage(0);
    QTest::keyClicks(W->EditUserEqu, u"*2"_qs);
    Click(W->StrGridAxis, 2, 2);
    EXPECT_EQ(M.UserEqu[0], u"*2"_qs) << "the edit of A is committed";
    EXPECT_EQ(W->UserEquIndex(), 2);
    EXPECT_EQ(W->EditUserEqu->text(), u"c0"_qs);
    EXPECT_TRUE(W->UserEquButtons->button(2)->isChecked());
    EXPECT_FALSE(W->EquationEdited());

    const struct
    {
        const char* Name;
        int From, To;
        Qt::MouseButton Button;
        int Y1, R1;
    } cases[] = {
        {"left from Y1 onto a free row", 6, 9, Qt::LeftButton, 9, 8},
        {"left from Y1 onto R1's row", 9, 8, Qt::LeftButton, 8, -1},
        {"another button only selects", 8, 10, Qt::MiddleButton, 8, -1},
        {"from a row that feeds nothing", 7, 10, Qt::LeftButton, 8, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Drag(W->StrGridAxis, 2, c.From, 2, c.To, c.Button);
        EXPECT_EQ(M.RowY[0], c.Y1);
        EXPECT_EQ(M.RowR[0], c.R1);
        EXPECT_EQ(M.CurrentRow(TGraphTable::Axis), c.To);
    }
    EXPECT_EQ(M.StrGridAxis->Cells(TAxisRow::AxisMark, 8), u"Y1"_qs);
    EXPECT_GE(S.Main.ModifiedMarks, 2);
}

TEST_F(SelectWindowTest, RadioGroupChoosesTheEquationAndFollowsARead)
{
    M.UserEqu = {u"a0"_qs, u"b0"_qs, u"c0"_qs, u"d0"_qs, u"e0"_qs};
    ShowPage(0);
    W->UserEquButtons->button(3)->click();
    EXPECT_EQ(W->UserEquIndex(), 3);
    EXPECT_EQ(W->EditUserEqu->text(), u"d0"_qs);
    QTest::keyClicks(W->EditUserEqu, u"+1"_qs);
    W->UserEquButtons->button(1)->click();
    EXPECT_EQ(M.UserEqu[3], u"d0+1"_qs);
    EXPECT_EQ(W->EditUserEqu->text(), u"b0"_qs);
    // A project read shows its equation A.
    M.ReadSelection(*kvtest::IniFromText(u"[Axis Setting]\nUserEqu0=%1*3\n"_qs), false);
    W->FormActivate();
    EXPECT_EQ(W->EditUserEqu->text(), u"%1*3"_qs);
    EXPECT_TRUE(W->UserEquButtons->button(0)->isChecked());
}

// An axis label pressed shows bold alone and is dragged; dropped on a row, that row takes its
// axis; dropped beside the rows, nothing changes and the label stays bold.
TEST_F(SelectWindowTest, AxisLabelsDropOnRows)
{
    S.AddDataColumns(4);
    M.SetDefaultDrawFormats();
    kvtest::Writable(M, TGraphTable::Pos).SetCells(TDrawFormatRow::type, M.CurrentRow(TGraphTable::Pos), u"2"_qs);
    ShowPage(0);
    W->FormActivate();
    std::vector<int> dragged;
    W->LabelDrag = [&](int axis) { dragged.push_back(axis); };
    QLabel* x = W->AxisLabels[static_cast<size_t>(TAxisId::X)];
    QLabel* r2 = W->AxisLabels[static_cast<size_t>(TAxisId::R2)];
    QLabel* y3 = W->AxisLabels[static_cast<size_t>(TAxisId::Y3)];
    QTest::mousePress(x, Qt::LeftButton);
    QTest::mousePress(r2, Qt::RightButton);
    EXPECT_EQ(dragged, std::vector<int>({static_cast<int>(TAxisId::X), static_cast<int>(TAxisId::R2)}));
    EXPECT_FALSE(x->font().bold());
    EXPECT_TRUE(r2->font().bold());
    // The layout has two panels: Y3 cannot be pressed.
    ASSERT_FALSE(y3->isEnabled());
    QTest::mousePress(y3, Qt::LeftButton);
    EXPECT_EQ(dragged.size(), 2u);

    QWidget* view = W->StrGridAxis->viewport();
    const auto drop = [&](const QString& format, int axis, QPoint at) {
        QMimeData data;
        data.setData(format, QByteArray::number(axis));
        // A drop reaches the widget that accepted the drag's entry.
        QDragEnterEvent over(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &over);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &dropped);
        return over.isAccepted();
    };
    const QString label = u"application/x-kurvex-axis-label"_qs;
    EXPECT_TRUE(drop(label, static_cast<int>(TAxisId::R2), CellCentre(W->StrGridAxis, 2, 7)));
    EXPECT_EQ(M.RowR[1], 7);
    EXPECT_EQ(M.StrGridAxis->Cells(TAxisRow::AxisMark, 7), u"R2"_qs);
    // Beside the rows: nothing moves.
    const TRect last = W->StrGridAxis->CellRect(2, M.AxisRowCount() - 1);
    drop(label, static_cast<int>(TAxisId::R2), QPoint(last.Left + 5, last.Bottom + 30));
    EXPECT_EQ(M.RowR[1], 7);
    EXPECT_TRUE(r2->font().bold());
    // Anything else dragged over the table is refused.
    EXPECT_FALSE(drop(u"text/plain"_qs, static_cast<int>(TAxisId::X), CellCentre(W->StrGridAxis, 2, 8)));
    EXPECT_NE(M.RowX, 8);
}

// A click on a layout row hands its paper to the view; a row dragged elsewhere tells the tabs.
TEST_F(SelectWindowTest, LayoutClicksApplyThePaperAndMovesReachTheTabs)
{
    M.SetDefaultDrawFormats();
    // A4 across.
    kvtest::Writable(M, TGraphTable::Pos).SetCells(TDrawFormatRow::size, 3, u"1"_qs);
    ShowPage(2);
    Click(W->StrGridPos, 0, 3);
    EXPECT_EQ(M.CurrentRow(TGraphTable::Pos), 3);
    EXPECT_EQ(S.Main.PaperWidth, 297);
    Click(W->StrGridPos, 0, 1);
    EXPECT_EQ(S.Main.PaperWidth, 210);

    std::vector<std::pair<int, int>> moves;
    M.Hooks.LayoutRowMoved = [&](int from, int to) { moves.emplace_back(from, to); };
    const int marks = S.Main.ModifiedMarks;
    W->StrGridPos->MoveRow(2, 4);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{2, 4}}));
    EXPECT_EQ(M.StrGridPos->Cells(TDrawFormatRow::Title, 4), u"A4-vert2"_qs);
    EXPECT_GT(S.Main.ModifiedMarks, marks) << "a dragged layout row is an edit of the project";
    // The model's own move goes through the window's grid too: the tabs hear of it once.
    moves.clear();
    M.SetCurrentRow(TGraphTable::Pos, 4);
    M.MoveLayoutRow(4, 2);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{4, 2}}));
    EXPECT_EQ(M.StrGridPos->Cells(TDrawFormatRow::Title, 2), u"A4-vert2"_qs);
    EXPECT_EQ(M.CurrentRow(TGraphTable::Pos), 2) << "the layout shown moved along";
}

// ---- the block tree -------------------------------------------------------------------------------

TEST_F(SelectWindowTest, TreeGroupsFilesSheetsAndBlocks)
{
    AddBlocks(QStringLiteral("book"), QStringLiteral("S1"), {QStringLiteral("a"), QStringLiteral("b")});
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 2, QStringLiteral("off"));
    // The next block is read switched off.
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 0, QStringLiteral("off"));
    AddBlocks(QStringLiteral("book"), QStringLiteral("S2"), {QStringLiteral("NULL_STRING")});
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 0, QStringLiteral("on"));
    AddBlocks(QStringLiteral("plain"), QString(), {QString()});
    QTreeView& t = *W->TreeView1;
    ASSERT_EQ(W->TreeModel->RootCount(), 2);
    TBlockTreeNode* book = W->TreeModel->Root(0);
    ASSERT_EQ(book->ChildCount(), 2);
    EXPECT_EQ(W->NodeText(book->Child(0)), "S1");
    EXPECT_EQ(book->Child(0)->ChildCount(), 2);
    EXPECT_EQ(W->NodeText(book->Child(1)->Child(0)), "    ");
    // The file read without names is its own node and stands for its row.
    TBlockTreeNode* plain = W->TreeModel->Root(1);
    EXPECT_EQ(W->NodeBlockRow(plain), 4);
    EXPECT_EQ(W->NodeImage(plain), 1);
    EXPECT_EQ(W->NodeBlockRow(book), -1);

    // A sheet whose blocks are all off was collapsed by its read.
    EXPECT_TRUE(W->NodeExpanded(book));
    EXPECT_TRUE(W->NodeExpanded(book->Child(0)));
    EXPECT_FALSE(W->NodeExpanded(book->Child(1)));

    // "On" in another case is off for the table, the tree and the renderer alike.
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 1, QStringLiteral("On"));
    W->UpdateNodeImage(nullptr, 1);
    EXPECT_EQ(W->NodeImage(book->Child(0)->Child(0)), 0);
    EXPECT_TRUE(W->ApplyTreeExpansion(book->Child(0)));

    // Space on the file node flips its image only: its blocks lie under sheets.
    const QString before = RowCommaText(*M.StrGridBlock, 1) + RowCommaText(*M.StrGridBlock, 2);
    W->ToolButtonBlkStyleClick();
    W->SetCurrentNode(book);
    QTest::keyClick(&t, Qt::Key_Space);
    EXPECT_EQ(W->NodeImage(book), 1);
    EXPECT_EQ(RowCommaText(*M.StrGridBlock, 1) + RowCommaText(*M.StrGridBlock, 2), before);
    // On a sheet node its blocks follow; one that draws nothing stays off.
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::dSW, 2, QStringLiteral("4"));
    W->ToggleNodeSwitch(book->Child(0));
    EXPECT_EQ(Block(TBlockRow::sw, 1), "on");
    EXPECT_EQ(Block(TBlockRow::sw, 2), "off");
    EXPECT_EQ(W->NodeImage(book->Child(0)->Child(1)), 0);
    // Typed characters do not jump to nodes.
    W->SetCurrentNode(book);
    QTest::keyClick(&t, Qt::Key_P);
    EXPECT_EQ(W->CurrentNode(), book);
}

// A file without sheets: its node is expanded after the read when any of its blocks is on.
TEST_F(SelectWindowTest, FileNodeOpensWhenABlockIsOn)
{
    const struct
    {
        const char* first;
        const char* second;
        bool expanded;
    } cases[] = {{"off", "off", false}, {"on", "off", true}, {"off", "on", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        M.ClearBlocks();
        Open(nullptr);
        kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 0, QLatin1String(c.first));
        const int first = M.BlockRowCount();
        M.RegisterBlock(u"f"_qs, u"f"_qs, QString(), u"a"_qs, true)->AddRow({1.0});
        kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 0, QLatin1String(c.second));
        M.RegisterBlock(u"f"_qs, u"f"_qs, QString(), u"b"_qs, true)->AddRow({1.0});
        M.PurgeBlocks(first);
        kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 0, QStringLiteral("on"));
        ASSERT_EQ(W->TreeModel->RootCount(), 1);
        ASSERT_EQ(W->TreeModel->Root(0)->ChildCount(), 2);
        EXPECT_EQ(Block(TBlockRow::sw, 1), QLatin1String(c.first));
        EXPECT_EQ(Block(TBlockRow::sw, 2), QLatin1String(c.second));
        EXPECT_EQ(W->NodeExpanded(W->TreeModel->Root(0)), c.expanded);
    }
}

// The blocks are the document's: a window made after a read shows them, and a window that goes
// takes only its tree with it; every block row keeps its data for the next window.
TEST_F(SelectWindowTest, BlocksReadBeforeTheWindowGetTheirNodes)
{
    W.reset();
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    const TDoubleTbl* a = M.BlockTable(1);
    const TDoubleTbl* b = M.BlockTable(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int window = 1; window <= 2; ++window) {
        SCOPED_TRACE(window);
        Open(nullptr);
        ASSERT_EQ(W->TreeModel->RootCount(), 1);
        ASSERT_EQ(W->TreeModel->Root(0)->ChildCount(), 2);
        EXPECT_EQ(W->NodeBlockRow(W->TreeModel->Root(0)->Child(1)), 2);
        EXPECT_EQ(W->StrGridBlock->Cells(TBlockRow::defaultName, 1), u"f(a)"_qs);
        W.reset();
        ASSERT_EQ(M.BlockRowCount(), 3);
        EXPECT_EQ(M.StrGridBlock->Cells(TBlockRow::defaultName, 0), "default");
        EXPECT_EQ(Block(TBlockRow::defaultName, 2), u"f(b)"_qs);
        EXPECT_EQ(M.BlockTable(1), a);
        EXPECT_EQ(M.BlockTable(2), b);
    }
}

TEST_F(SelectWindowTest, TreeClicksSelectToggleAndDrag)
{
    AddBlocks(QStringLiteral("f"), QString(),
              {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    ShowPage(1);
    W->ToolButtonBlkStyleClick();
    QCoreApplication::processEvents();
    QTreeView& t = *W->TreeView1;
    TBlockTreeNode* file = W->TreeModel->Root(0);
    W->SetNodeExpanded(file, true);
    QCoreApplication::processEvents();
    TBlockTreeNode* b = file->Child(1);
    const QRect rb = W->NodeRect(b);
    // On the text: selected, row current, switch kept.
    QTest::mouseClick(t.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rb.left() + 40, rb.center().y()));
    EXPECT_EQ(W->CurrentNode(), b);
    EXPECT_EQ(M.CurrentRow(TGraphTable::Block), 2);
    EXPECT_EQ(W->CurrentGrid(), W->StrGridBlock);
    EXPECT_EQ(Block(TBlockRow::sw, 2), "on");
    // On the check image: toggled.
    QTest::mouseClick(t.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rb.left() + 8, rb.center().y()));
    EXPECT_EQ(Block(TBlockRow::sw, 2), "off");
    EXPECT_EQ(W->NodeImage(b), 0);

    // A drag from block 1 to block 3 gives them block 1's switch.
    const QRect ra = W->NodeRect(file->Child(0));
    const QRect rc = W->NodeRect(file->Child(2));
    QTest::mousePress(t.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(ra.left() + 40, ra.center().y()));
    QTest::mouseRelease(t.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rc.left() + 40, rc.center().y()));
    EXPECT_EQ(Block(TBlockRow::sw, 2), "on");
    EXPECT_EQ(W->NodeImage(b), 1);
}

// Every node shows the check box of its switch, checked exactly while it is on, also a node
// that was never switched and holds no image of its own.
TEST_F(SelectWindowTest, TreeNodesShowTheirSwitchAsACheckBox)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::sw, 0, QStringLiteral("off"));
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("c")});
    ShowPage(1);
    W->ToolButtonBlkStyleClick();
    QTreeView& t = *W->TreeView1;
    TBlockTreeNode* file = W->TreeModel->Root(0);
    W->SetNodeExpanded(file, true);
    QCoreApplication::processEvents();
    ASSERT_EQ(file->ChildCount(), 3);
    const auto box = [&](const TBlockTreeNode* node) {
        const QRect r = W->NodeRect(node);
        const QImage shot = t.viewport()->grab().toImage();
        // The picture sits at the start of the node's line, before its text.
        return shot.copy(r.left(), r.top(), t.iconSize().width() + 2, r.height());
    };
    ASSERT_EQ(W->NodeImage(file->Child(0)), 1);
    ASSERT_EQ(W->NodeImage(file->Child(2)), 0);
    const auto dark = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 110;
        return n;
    };
    const QImage on = box(file->Child(0));
    const QImage off = box(file->Child(2));
    // The box's frame, and the tick of the one that is on.
    EXPECT_GT(dark(off), 20);
    EXPECT_GT(dark(on), dark(off) + 5);
    EXPECT_EQ(box(file), off) << "the file's node, never switched, shows the box unchecked";
    W->ToggleNodeSwitch(file->Child(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(Block(TBlockRow::sw, 3), "on");
    EXPECT_EQ(box(file->Child(2)), on);
    W->ToggleNodeSwitch(file->Child(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(box(file->Child(2)), off);
}

// A file read without block names is its block's node: Space, a click on its image and a double
// click act on its row as on a block node.
TEST_F(SelectWindowTest, AFileWithoutNamesActsAsItsBlock)
{
    AddBlocks(QStringLiteral("plain"), QString(), {QString()});
    ShowPage(1);
    W->ToolButtonBlkStyleClick();
    QCoreApplication::processEvents();
    QTreeView& t = *W->TreeView1;
    TBlockTreeNode* plain = W->TreeModel->Root(0);
    ASSERT_EQ(W->NodeBlockRow(plain), 1);
    W->SetCurrentNode(plain);
    QTest::keyClick(&t, Qt::Key_Space);
    EXPECT_EQ(Block(TBlockRow::sw, 1), "off");
    EXPECT_EQ(W->NodeImage(plain), 0);
    const QRect r = W->NodeRect(plain);
    QTest::mouseClick(t.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 8, r.center().y()));
    EXPECT_EQ(Block(TBlockRow::sw, 1), "on");
    EXPECT_EQ(W->NodeImage(plain), 1);
    int edits = 0;
    W->EditRow = [&](int page, bool&) {
        ++edits;
        EXPECT_EQ(page, 1);
        return false;
    };
    QTest::mouseDClick(t.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 40, r.center().y()));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(M.CurrentRow(TGraphTable::Block), 1);
    EXPECT_EQ(Block(TBlockRow::sw, 1), "on") << "a click on the text switches nothing";
}

// At either end of its sheet a block cannot move: the button is off and the command moves
// nothing, not even into the next sheet.
TEST_F(SelectWindowTest, BlocksStayInsideTheirSheet)
{
    AddBlocks(QStringLiteral("book"), QStringLiteral("S1"), {QStringLiteral("a"), QStringLiteral("b")});
    AddBlocks(QStringLiteral("book"), QStringLiteral("S2"), {QStringLiteral("c")});
    ShowPage(1);
    W->ToolButtonBlkStyleClick();
    TBlockTreeNode* sheet = W->TreeModel->Root(0)->Child(0);
    ASSERT_EQ(sheet->ChildCount(), 2);
    const auto keys = [&] {
        QStringList all;
        for (int r = 1; r < M.StrGridBlock->RowCount(); ++r)
            all.append(Block(TBlockRow::defaultName, r));
        return all;
    };
    const QStringList before = keys();
    const struct
    {
        int child;
        bool forward;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.child);
        TBlockTreeNode* node = sheet->Child(c.child);
        W->SetCurrentNode(node);
        EXPECT_FALSE((c.forward ? W->ToolButtonBlkUp : W->ToolButtonBlkDown)->isEnabled());
        EXPECT_TRUE((c.forward ? W->ToolButtonBlkDown : W->ToolButtonBlkUp)->isEnabled());
        W->ToolButtonBlkUpDownClick(c.forward);
        EXPECT_EQ(keys(), before);
        EXPECT_EQ(node->Index(), c.child);
        EXPECT_EQ(S.Main.ModifiedMarks, 0);
    }
}

TEST_F(SelectWindowTest, MovingNodesReordersRows)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    AddBlocks(QStringLiteral("g"), QString(), {QStringLiteral("c")});
    // Each block's data table and tree node go wherever its row goes.
    std::map<QString, std::pair<const TDoubleTbl*, const TBlockTreeNode*>> owned;
    const auto ownedBy = [&](int row) {
        return std::make_pair<const TDoubleTbl*, const TBlockTreeNode*>(M.BlockTable(row), W->BlockNode(row));
    };
    ShowPage(1);
    W->ToolButtonBlkStyleClick();
    for (int r = 1; r < M.BlockRowCount(); ++r) {
        ASSERT_NE(M.BlockTable(r), nullptr);
        ASSERT_NE(W->BlockNode(r), nullptr);
        owned[Block(TBlockRow::defaultName, r)] = ownedBy(r);
    }
    EXPECT_EQ(W->BlockNode(0), nullptr) << "the template row stands for no block";
    EXPECT_EQ(W->BlockNode(M.BlockRowCount()), nullptr);
    W->SetCurrentNode(W->TreeModel->Root(0)->Child(0));
    EXPECT_FALSE(W->ToolButtonBlkUp->isEnabled()) << "the first child cannot move forward";
    EXPECT_TRUE(W->ToolButtonBlkDown->isEnabled());
    W->ToolButtonBlkDown->trigger();
    EXPECT_EQ(Block(TBlockRow::defaultName, 1), "f(b)");
    EXPECT_EQ(Block(TBlockRow::defaultName, 2), "f(a)");
    EXPECT_EQ(W->NodeBlockRow(W->CurrentNode()), 2);
    // Blocks moving inside their file change no file's place: the project is not modified.
    EXPECT_EQ(S.Main.ModifiedMarks, 0);
    // A file moving takes its entry in the loaded files with it; "xf" is another file's name.
    S.Main.DataFiles = QStringList{u"g.txt"_qs, u"xf.csv"_qs, u"sub\\f.csv"_qs};
    TBlockTreeNode* f = W->TreeModel->Root(0);
    TBlockTreeNode* g = W->TreeModel->Root(1);
    W->SetNodeExpanded(f, true);
    W->SetNodeExpanded(g, false);
    W->SetCurrentNode(f);
    W->ToolButtonBlkDown->trigger();
    EXPECT_EQ(W->NodeText(W->TreeModel->Root(0)), "g");
    // Each file keeps whether it is open as it moves.
    EXPECT_EQ(W->TreeModel->Root(1), f);
    EXPECT_TRUE(W->NodeExpanded(f));
    EXPECT_FALSE(W->NodeExpanded(g));
    QCoreApplication::processEvents();
    EXPECT_FALSE(W->NodeRect(f->Child(1)).isEmpty()) << "the open file shows its blocks";
    EXPECT_TRUE(W->NodeRect(g->Child(0)).isEmpty()) << "the closed one hides its block";
    EXPECT_EQ(W->CurrentNode(), f);
    EXPECT_EQ(Block(TBlockRow::defaultName, 1), "g(c)");
    EXPECT_EQ(Block(TBlockRow::defaultName, 3), "f(a)");
    for (int r = 1; r < 4; ++r) {
        EXPECT_EQ(W->NodeBlockRow(W->BlockNode(r)), r);
        EXPECT_EQ(ownedBy(r), owned[Block(TBlockRow::defaultName, r)]) << r;
    }
    EXPECT_EQ(S.Main.DataFiles, (QStringList{u"g.txt"_qs, u"sub\\f.csv"_qs, u"xf.csv"_qs}));
    EXPECT_EQ(S.Main.ModifiedMarks, 1);
}

// A drag over the tree paints the nodes it covers as selected and gives back those it leaves
// on the way back; the release applies the drag to the rows between press and release.
TEST_F(SelectWindowTest, TreeDragPaintsTheCoveredNodes)
{
    AddBlocks(QStringLiteral("f"), QString(),
              {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
               QStringLiteral("e")});
    M.SetBlockSwitch(2, false);
    ShowPage(1);
    W->ToolButtonBlkStyleClick();
    QTreeView& t = *W->TreeView1;
    W->SetNodeExpanded(W->TreeModel->Root(0), true);
    QCoreApplication::processEvents();
    const auto node = [&](int row) { return W->BlockNode(row); };
    const auto at = [&](int row) {
        const QRect r = W->NodeRect(node(row));
        return QPoint(r.left() + 40, r.center().y());
    };
    // The block columns of a node painted selected are framed along their top; an unselected
    // node's columns are filled with the base colour there.
    const auto painted = [&] {
        QCoreApplication::processEvents();
        const QImage image = t.viewport()->grab().toImage();
        const QColor base = t.palette().color(QPalette::Base);
        std::vector<int> rows;
        for (int r = 1; r <= 5; ++r) {
            const int x = W->HeaderControl1->sectionViewportPosition(1) + 10;
            const int y = W->NodeRect(node(r)).top() * image.height() / t.viewport()->height();
            if (image.pixelColor(x * image.width() / t.viewport()->width(), y) != base)
                rows.push_back(r);
        }
        return rows;
    };
    const auto move = [&](int row) {
        QMouseEvent e(QEvent::MouseMove, at(row), t.viewport()->mapToGlobal(at(row)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(t.viewport(), &e);
    };
    QTest::mousePress(t.viewport(), Qt::LeftButton, Qt::NoModifier, at(2));
    EXPECT_EQ(painted(), std::vector<int>({2}));
    for (int row : {3, 4, 5})
        move(row);
    EXPECT_EQ(painted(), std::vector<int>({2, 3, 4, 5}));
    move(4);
    EXPECT_EQ(painted(), std::vector<int>({2, 3, 4}));
    move(3);
    EXPECT_EQ(painted(), std::vector<int>({2, 3}));
    EXPECT_EQ(W->CurrentNode(), node(2)) << "the drag does not move the tree's selection";
    QTest::mouseRelease(t.viewport(), Qt::LeftButton, Qt::NoModifier, at(3));
    EXPECT_EQ(painted(), std::vector<int>({2}));
    EXPECT_EQ(Block(TBlockRow::sw, 3), "off");
    EXPECT_EQ(Block(TBlockRow::sw, 4), "on");
}

// A name its column cuts short shows whole in a hint laid over its cell; one that fits shows
// none.
TEST_F(SelectWindowTest, TreeHintsShowCutNamesOverTheirCells)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b")});
    const QString longName = u"a block name far wider than its column"_qs;
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::BlockName, 1, longName);
    kvtest::Writable(M, TGraphTable::Block).SetCells(TBlockRow::TagName, 1, u"t"_qs);
    ShowPage(1);
    W->ToolButtonBlkStyleClick();
    QTreeView& t = *W->TreeView1;
    W->SetNodeExpanded(W->TreeModel->Root(0), true);
    QCoreApplication::processEvents();
    const QRect item = W->NodeRect(W->TreeModel->Root(0)->Child(0));
    const auto inSection = [&](int section) {
        return QPoint(W->HeaderControl1->sectionViewportPosition(section) + 10, item.center().y());
    };
    const struct
    {
        int Section;
        QString Hint;
    } cases[] = {{1, longName}, {2, QString()}, {3, QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Section);
        QTest::mouseMove(t.viewport(), inSection(1));
        QTest::mouseMove(t.viewport(), inSection(c.Section));
        EXPECT_EQ(W->TreeHint(), c.Hint);
        QHelpEvent help(QEvent::ToolTip, inSection(c.Section), t.viewport()->mapToGlobal(inSection(c.Section)));
        QCoreApplication::sendEvent(t.viewport(), &help);
        EXPECT_EQ(HintWindowVisible(), !c.Hint.isEmpty());
        if (!c.Hint.isEmpty()) {
            EXPECT_EQ(HintWindowText(), c.Hint);
        }
        ReleaseHintWindow();
    }
    // Laid over the name's cell, one pixel up and left.
    QString text = longName;
    bool canShow = true;
    THintInfo info{&t, inSection(1), QPoint()};
    W->TreeHintPos(text, canShow, info);
    EXPECT_EQ(info.HintPos,
              t.viewport()->mapToGlobal(QPoint(W->HeaderControl1->sectionViewportPosition(1) - 1, item.top() - 1)));
}

// The tree after each read is what a walk over the new rows makes of the tree before it: a
// file node found among the roots from the first, sheets and blocks among their siblings from
// the last, texts compared ignoring case, "NULL_STRING" shown as four spaces and never found
// again. Every row keeps the node the walk gives it, and every block is found by its key.
namespace treewalk {

struct TNode
{
    QString Text;
    const TBlockTreeNode* Item = nullptr;
    std::vector<std::unique_ptr<TNode>> Kids;
};

std::unique_ptr<TNode> Snapshot(const TSelectWindow& w, const TBlockTreeNode* item)
{
    auto n = std::make_unique<TNode>();
    n->Text = w.NodeText(item);
    n->Item = item;
    for (int i = 0; i < item->ChildCount(); ++i)
        n->Kids.push_back(Snapshot(w, item->Child(i)));
    return n;
}

TNode* Find(TNode& parent, const QString& text, bool fromFirst)
{
    const int count = static_cast<int>(parent.Kids.size());
    for (int k = 0; k < count; ++k) {
        TNode* n = parent.Kids[static_cast<std::size_t>(fromFirst ? k : count - 1 - k)].get();
        if (n->Text.compare(text, Qt::CaseInsensitive) == 0)
            return n;
    }
    return nullptr;
}

TNode* Child(TNode& parent, const QString& text, bool fromFirst, const QString& shown)
{
    if (TNode* n = Find(parent, text, fromFirst))
        return n;
    parent.Kids.push_back(std::make_unique<TNode>());
    parent.Kids.back()->Text = shown;
    return parent.Kids.back().get();
}

// "text(children...)" of a tree, and the path of child numbers of a node.
QString Dump(const TNode& n)
{
    QString s = n.Text + u'(';
    for (const auto& k : n.Kids)
        s += Dump(*k) + u',';
    return s + u')';
}

bool PathOf(const TNode& n, const TNode* target, QString& path)
{
    if (&n == target)
        return true;
    for (std::size_t i = 0; i < n.Kids.size(); ++i) {
        if (PathOf(*n.Kids[i], target, path)) {
            path.prepend(QString::number(i) + u'/');
            return true;
        }
    }
    return false;
}

QString ItemPath(const TBlockTreeNode* item)
{
    QString path;
    for (; item != nullptr; item = item->Parent())
        path.prepend(QString::number(item->Index()) + u'/');
    return path;
}

} // namespace treewalk

TEST_F(SelectWindowTest, TreeAfterEachReadIsTheWalkOverItsNewRows)
{
    using namespace treewalk;
    // One read: a file, its sheet and its block names in order ("|" steps: "-" deletes the
    // current tree node, "^" moves it forward, at the node path given before the step).
    struct TRead
    {
        const char* File;
        const char* Sheet;
        std::vector<const char*> Names;
    };
    struct TCase
    {
        const char* Name;
        std::vector<TRead> Reads;
        const char* Step = nullptr; // between the reads: "-0/1" or "^0/1"
        int StepAfter = -1;
    };
    const TCase cases[] = {
        {"repeated names", {{"f", "", {"a", "b", "a", "b", "a"}}}},
        {"a name back after another read", {{"f", "", {"a", "b"}}, {"f", "", {"c", "a", "d"}}}},
        {"two files, same names", {{"f", "", {"a", "b"}}, {"g", "", {"b", "a"}}, {"f", "", {"b", "e"}}}},
        {"letter case", {{"f", "", {"a", "A", "b"}}, {"F", "", {"B", "c"}}}},
        // Letters folded beyond ASCII, title case, and a pair beyond the first plane.
        {"letter case beyond ASCII",
         {{"f", "", {"\u03c3", "\u03a3", "\u03c2", "\u01c4", "\u01c5", "\u01c6", "\U00010400", "\U00010428"}},
          {"F", "", {"\U00010428", "\u00c9", "\u00e9", "\u03c2"}}}},
        {"empty names", {{"f", "", {"NULL_STRING", "a", "NULL_STRING"}}, {"g", "", {"NULL_STRING"}}}},
        {"sheets",
         {{"book", "S1", {"a", "b"}},
          {"book", "S2", {"a"}},
          {"book", "", {"S1", "s2"}},
          {"book", "s1", {"c"}}}},
        {"no names", {{"f", "", {""}}, {"g", "", {""}}, {"f", "", {"a"}}}},
        {"after a delete", {{"f", "", {"a", "b", "c"}}, {"f", "", {"b", "d"}}, {"g", "", {"a"}}}, "-0/1", 0},
        {"after a file's delete", {{"f", "", {"a"}}, {"g", "", {"a"}}, {"f", "", {"a", "b"}}}, "-0", 1},
        {"after a move", {{"f", "", {"a", "b", "c"}}, {"g", "", {"x"}}, {"f", "", {"b", "d"}}}, "^0/2", 1},
        {"after a file's move",
         {{"f", "", {"a"}}, {"g", "", {"a"}}, {"g", "", {"b"}}, {"f", "", {"c"}}},
         "^1",
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        M.ClearBlocks();
        Open(nullptr);
        ShowPage(1);
        W->ToolButtonBlkStyleClick();
        for (std::size_t r = 0; r < c.Reads.size(); ++r) {
            const TRead& read = c.Reads[r];
            SCOPED_TRACE(r);
            TNode before;
            for (int i = 0; i < W->TreeModel->RootCount(); ++i)
                before.Kids.push_back(Snapshot(*W, W->TreeModel->Root(i)));
            const int first = M.BlockRowCount();
            const QString file = QLatin1String(read.File), sheet = QLatin1String(read.Sheet);
            const QString key = sheet.isEmpty() ? file : file + u'[' + sheet + u']';
            QSet<QString> seen;
            for (const char* name : read.Names) {
                const QString text = QString::fromUtf8(name);
                M.RegisterBlock(key, file, sheet, text, !seen.contains(text))->AddRow({1.0});
                seen.insert(text);
            }
            M.PurgeBlocks(first);

            // The walk over the rows this read added.
            std::vector<const TNode*> nodes;
            for (int row = first; row < M.BlockRowCount(); ++row) {
                TNode* n =
                    Child(before, Block(TBlockRow::FileName, row), true, Block(TBlockRow::FileName, row));
                if (const QString s = Block(TBlockRow::SheetName, row); !s.isEmpty())
                    n = Child(*n, s, false, s);
                if (const QString b = Block(TBlockRow::SourceName, row); !b.isEmpty())
                    n = Child(*n, b, false, b == "NULL_STRING" ? QStringLiteral("    ") : b);
                nodes.push_back(n);
            }
            TNode after;
            for (int i = 0; i < W->TreeModel->RootCount(); ++i)
                after.Kids.push_back(Snapshot(*W, W->TreeModel->Root(i)));
            EXPECT_EQ(Dump(after), Dump(before));
            for (int row = first; row < M.BlockRowCount(); ++row) {
                QString expected;
                PathOf(before, nodes[static_cast<std::size_t>(row - first)], expected);
                const auto* item =
                    W->BlockNode(row);
                ASSERT_NE(item, nullptr) << "row " << row;
                EXPECT_EQ(ItemPath(item), expected) << "row " << row;
            }
            for (int row = 1; row < M.BlockRowCount(); ++row)
                EXPECT_EQ(M.FindBlock(Block(TBlockRow::defaultName, row)), row);

            if (static_cast<int>(r) == c.StepAfter) {
                TBlockTreeNode* node = nullptr;
                const QStringList path = QString::fromLatin1(c.Step + 1).split(u'/');
                for (const QString& at : path)
                    node = node == nullptr ? W->TreeModel->Root(at.toInt()) : node->Child(at.toInt());
                ASSERT_NE(node, nullptr);
                W->SetCurrentNode(node);
                if (c.Step[0] == '-')
                    W->DeleteTreeNode(node);
                else
                    W->ToolButtonBlkUpDownClick(true);
            }
        }
    }
}

// Blocks whose names differ only in letter case share one node, which stands for the first of
// their rows and shows the name it was made with, also once that row is gone.
TEST_F(SelectWindowTest, ASharedNodeKeepsItsNameWhenItsFirstRowGoes)
{
    AddBlocks(QStringLiteral("f"), QString(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("A")});
    ASSERT_EQ(W->TreeModel->RootCount(), 1);
    TBlockTreeNode* file = W->TreeModel->Root(0);
    ASSERT_EQ(file->ChildCount(), 2);
    TBlockTreeNode* shared = W->BlockNode(1);
    EXPECT_EQ(W->BlockNode(3), shared);
    EXPECT_EQ(W->NodeBlockRow(shared), 1);
    M.DeleteBlockRow(1, TGraphModel::TDeleteCommand::Delete);
    ASSERT_EQ(Block(TBlockRow::SourceName, 2), "A");
    ASSERT_EQ(file->ChildCount(), 2) << "the other row keeps the node";
    EXPECT_EQ(W->BlockNode(2), shared);
    EXPECT_EQ(W->NodeBlockRow(shared), 2);
    EXPECT_EQ(W->NodeText(shared), "a");
    EXPECT_EQ(W->NodeText(file->Child(1)), "b");
    EXPECT_EQ(W->NodeBlockRow(file->Child(1)), 1);
    M.DeleteBlockRow(2, TGraphModel::TDeleteCommand::Delete);
    ASSERT_EQ(file->ChildCount(), 1) << "the last row took the node along";
    EXPECT_EQ(W->NodeText(file->Child(0)), "b");
}

TEST_F(SelectWindowTest, DeletingNodesAndRowsKeepsTreeAndTableTogether)
{
    AddBlocks(QStringLiteral("f"), QStringLiteral("S"), {QStringLiteral("a"), QStringLiteral("b")});
    AddBlocks(QStringLiteral("g"), QString(), {QStringLiteral("c")});
    ShowPage(1);
    W->ToolButtonBlkStyleClick();
    // A folder: every block below it goes, and the empty file node with it.
    W->SetCurrentNode(W->TreeModel->Root(0)->Child(0));
    W->PopupMenu1Popup();
    EXPECT_FALSE(W->KCopy->isVisible()) << "a folder stands for no row";
    EXPECT_FALSE(W->KProperty->isVisible());
    W->KDelete->trigger();
    ASSERT_EQ(M.StrGridBlock->RowCount(), 2);
    EXPECT_EQ(Block(TBlockRow::defaultName, 1), "g(c)");
    ASSERT_EQ(W->TreeModel->RootCount(), 1);
    // A block node: its row goes through the model's delete.
    W->SetCurrentNode(W->TreeModel->Root(0)->Child(0));
    W->PopupMenu1Popup();
    EXPECT_TRUE(W->KDeleteComplete->isVisible());
    W->KDeleteComplete->trigger();
    EXPECT_EQ(M.StrGridBlock->RowCount(), 1);
    EXPECT_EQ(W->TreeModel->RootCount(), 0);
}

} // namespace

namespace {

// A tree of many blocks shown in full costs each block a few dozen bytes: its node, its place
// in its file's list, its row's link to it and the view's line for it. Counted as the heap
// holds it, from the blocks read to their tree open in a view with every line laid out.
TEST_F(SelectWindowTest, AShownTreeOfManyBlocksCostsLittleABlock)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
    constexpr int Blocks = 50000;
    W.reset();
    QStringList names;
    names.reserve(Blocks);
    for (int i = 0; i < Blocks; ++i)
        names << QStringLiteral("S%1").arg(1000000 + i);
    AddBlocks(QStringLiteral("stations"), QString(), names);
    ASSERT_EQ(M.BlockRowCount(), Blocks + 1);
    const auto held = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);
    };
    // A view shown once before: what a process makes once (fonts, styles) is there already.
    const auto shownView = [] {
        auto view = std::make_unique<QTreeView>();
        view->resize(400, 300);
        view->show();
        QCoreApplication::processEvents();
        return view;
    };
    shownView();
    const double before = held();
    {
        auto view = shownView();
        TBlockTreeModel tree(*M.StrGridBlock);
        view->setModel(&tree);
        std::vector<TBlockTreeNode*> expand;
        TBlockTreeNode* file = tree.Build(1, expand, [](int) { return 1; });
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->ChildCount(), Blocks);
        view->setExpanded(tree.IndexOf(file), true);
        QCoreApplication::processEvents();
        // The last line lies where the view laid out every line before it.
        TBlockTreeNode* last = tree.NodeOfRow(Blocks);
        const QRect line = view->visualRect(tree.IndexOf(last));
        ASSERT_FALSE(line.isEmpty());
        EXPECT_GE(line.top(), (Blocks - 1) * line.height());
        EXPECT_EQ(tree.Text(last), names.back());
        EXPECT_EQ(tree.FirstRowOf(last), Blocks);
        const double perBlock = (held() - before) / Blocks;
        // A node of 16 bytes, a pointer in the file's list and one in the rows' links; the
        // view's line of some 40 bytes is the view's own.
        EXPECT_LT(perBlock, 96.0) << "bytes a block";
        view->setModel(nullptr);
    }
}

} // namespace
