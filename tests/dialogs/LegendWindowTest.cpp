#include "dialogs/LegendWindow.h"

#include "controls/KvStrGrid.h"
#include "platform/rtl/IniFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

// A window over a model with two rows of each kind, shown offscreen, and the modified mark and
// view calls the model's hooks see.
class LegendWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        Model.Hooks.Edit = [this](const TDocumentEdit& edit) {
            const bool changed = ApplyDocumentEdit(edit);
            Modified = Modified || changed;
            return changed;
        };
        Model.Hooks.DrawRow = [this](TLegendKind, int row) { View.append(u"draw "_qs + QString::number(row)); };
        Model.Hooks.EraseRow = [this](TLegendKind, const QStringList& cells) { View.append(u"erase "_qs + cells[1]); };
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(Model.AddLegendText(i, i));
            kvtest::Writable(Model, TLegendKind::Text).SetCells(TLegendTextRow::Text, i + 1, QStringLiteral("t%1").arg(i + 1));
            ASSERT_TRUE(Model.AddLegendArrow(i, i, i, i));
        }
        Modified = false;
        View.clear();
        Window = std::make_unique<TLegendWindow>(Model, &Settings);
        Window->resize(600, 400);
        Window->show();
    }

    // A press and a release of the left button over two cells of the current grid.
    void Drag(int col0, int row0, int col1, int row1)
    {
        TKvStrGrid& g = Window->CurrentGrid();
        const TRect a = g.CellRect(col0, row0), b = g.CellRect(col1, row1);
        ASSERT_FALSE(a.IsEmpty());
        ASSERT_FALSE(b.IsEmpty());
        Window->StrGridMouseDown(&g, TMouseButton::mbLeft, a.Left + 2, a.Top + 2);
        Window->StrGridMouseUp(&g, TMouseButton::mbLeft, b.Left + 2, b.Top + 2);
    }

    // A key pressed on the current grid, as the keyboard sends it.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(&Window->CurrentGrid(), static_cast<Qt::Key>(key), mods);
    }
    // A press and a release with their own buttons, given in cells (-1: outside the cells,
    // below the last row).
    QPoint At(int col, int row) const
    {
        TKvStrGrid& g = Window->CurrentGrid();
        if (row < 0)
            return QPoint(g.CellRect(1, 1).Left + 2, g.ClientHeight() - 2);
        const TRect r = g.CellRect(col, row);
        return QPoint(r.Left + 2, r.Top + 2);
    }

    TMemIniFile Settings;
    TAnnotations Model;
    bool Modified = false;
    QStringList View;
    std::unique_ptr<TLegendWindow> Window;
};

TEST_F(LegendWindowTest, TakesOverTheModelsTablesAndKeepsItsLayout)
{
    EXPECT_EQ(Model.StrGridText, &Window->Grids[0]->Table());
    EXPECT_EQ(Model.StrGridArrow, &Window->Grids[1]->Table());
    EXPECT_EQ(Model.StrGridFile, &Window->Grids[2]->Table());
    EXPECT_EQ(Window->Grids[0]->Cells(TLegendTextRow::Text, 2), u"t2"_qs);
    EXPECT_NE(TextRowFont(*Window->Grids[0], 2), nullptr) << "fonts move with their rows";
    // The image page comes first; without an image its grid is disabled.
    EXPECT_EQ(Window->CurrentKind(), TLegendKind::File);
    EXPECT_FALSE(Window->Grids[2]->isEnabled());
    Window->SetActivePage(TLegendKind::Text);
    EXPECT_TRUE(Window->Grids[0]->isEnabled());
    EXPECT_TRUE(Window->Grids[0]->Options() & goRowSelect);

    // Stored widths come back, except the switch column, which stays square.
    const int rowHeight = Window->Grids[0]->DefaultRowHeight();
    Window->Grids[0]->SetColWidths(0, 77);
    Window->Grids[0]->SetColWidths(1, 222);
    Window.reset();
    // The rows stay with the model when the window goes.
    EXPECT_EQ(Model.StrGridText->Cells(TLegendTextRow::Text, 2), u"t2"_qs);
    EXPECT_NE(TextRowFont(*Model.StrGridText, 2), nullptr);
    EXPECT_EQ(Model.StrGridArrow->RowCount(), 3);
    TAnnotations other;
    TLegendWindow again(other, &Settings);
    EXPECT_EQ(again.Grids[0]->ColWidths(1), 222);
    EXPECT_EQ(again.Grids[0]->ColWidths(0), rowHeight);
}

TEST_F(LegendWindowTest, ClicksSwitchAndDragsFillSwitches)
{
    Window->SetActivePage(TLegendKind::Text);
    Drag(0, 1, 0, 1);
    EXPECT_EQ(Model.StrGridText->Cells(0, 1), u"off"_qs);
    EXPECT_EQ(View, QStringList{u"erase t1"_qs});
    EXPECT_TRUE(Modified);
    Drag(0, 1, 0, 1);
    EXPECT_EQ(Model.StrGridText->Cells(0, 1), u"on"_qs);
    EXPECT_EQ(View.last(), u"draw 1"_qs);

    // From one switch to another: neither changes.
    View.clear();
    Drag(0, 1, 0, 2);
    EXPECT_EQ(Model.StrGridText->Cells(0, 1), u"on"_qs);
    EXPECT_EQ(Model.StrGridText->Cells(0, 2), u"on"_qs);
    // From a text cell of a switched-off row down to the next: the switch text is copied, the
    // view waits for the next drawing, the project knows.
    kvtest::Writable(Model, TLegendKind::Text).SetCells(0, 1, u"off"_qs);
    Modified = false;
    Drag(1, 1, 1, 2);
    EXPECT_EQ(Model.StrGridText->Cells(0, 2), u"off"_qs);
    EXPECT_TRUE(View.isEmpty());
    EXPECT_TRUE(Modified);

    // Space switches the current row.
    int key = Qt::Key_Space;
    Window->StrGridKeyDown(Window->Grids[0], key, 0);
    EXPECT_EQ(Model.StrGridText->Cells(0, 2), u"on"_qs);
}

TEST_F(LegendWindowTest, PasteIsOfferedOnlyForRowsOfTheCopiedKind)
{
    Window->SetActivePage(TLegendKind::Arrow);
    EXPECT_FALSE(Window->KPaste->isEnabled());
    Window->Grids[1]->SetRow(1);
    Window->KCopyClick();
    EXPECT_TRUE(Window->KPaste->isEnabled());
    Window->SetActivePage(TLegendKind::Text);
    Drag(1, 1, 1, 1);
    EXPECT_FALSE(Window->KPaste->isEnabled());

    // "NoShow All" hides every annotation at the next drawing and modifies the project.
    Modified = false;
    Window->CheckBoxNoShowLg->setChecked(true);
    EXPECT_TRUE(Model.NoShow);
    EXPECT_TRUE(Modified);
}

// Copy, paste and delete answer their keys with the focus in a grid, with the menu closed.
TEST_F(LegendWindowTest, CopyPasteAndDeleteWorkFromTheKeyboard)
{
    Window->SetActivePage(TLegendKind::Arrow);
    TKvStrGrid& grid = *Window->Grids[1];
    Window->activateWindow();
    ASSERT_TRUE(kvtest::WaitUntil([this] { return Window->isActiveWindow(); }));
    grid.setFocus();
    kvtest::Writable(Model, TLegendKind::Arrow).SetCells(TLegendArrowRow::Width, 1, QStringLiteral("77"));
    kvtest::Writable(Model, TLegendKind::Arrow).SetCells(TLegendArrowRow::color, 1, QStringLiteral("255"));
    grid.SetRow(1);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Window->KPaste->isEnabled());
    grid.SetRow(2);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Model.StrGridArrow->Cells(TLegendArrowRow::Width, 2), QStringLiteral("77"));
    EXPECT_EQ(Model.StrGridArrow->Cells(TLegendArrowRow::color, 2), QStringLiteral("255"));
    EXPECT_TRUE(Modified);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Model.StrGridArrow->RowCount(), 2);
}

TEST_F(LegendWindowTest, DeletingTheLastRowOfAKindDisablesItsGrid)
{
    Window->SetActivePage(TLegendKind::Arrow);
    for (int i = 0; i < 2; ++i) {
        Window->Grids[1]->SetRow(1);
        Window->KdeleteClick();
    }
    EXPECT_EQ(Model.StrGridArrow->RowCount(), 2);
    EXPECT_FALSE(Window->Grids[1]->isEnabled());
    EXPECT_TRUE(Modified);
}

// Releases that do not end a left click on the data rows do less: another button only takes
// the row, a press or a release off the data rows does nothing at all.
TEST_F(LegendWindowTest, OnlyALeftReleaseOnTheDataRowsSwitchesOrFills)
{
    Window->SetActivePage(TLegendKind::Text);
    TKvStrGrid& g = Window->CurrentGrid();
    kvtest::Writable(Model, TLegendKind::Text).SetCells(0, 1, u"off"_qs);
    struct TCase
    {
        const char* name;
        TMouseButton button;
        int pressCol, pressRow, releaseCol, releaseRow;
        int currentAfter;
    };
    const TCase cases[] = {
        {"right click on a switch", TMouseButton::mbRight, 0, 1, 0, 1, 1},
        {"right drag over the rows", TMouseButton::mbRight, 1, 1, 1, 2, 2},
        {"middle click on a switch", TMouseButton::mbMiddle, 0, 2, 0, 2, 2},
        {"pressed on the header", TMouseButton::mbLeft, 1, 0, 1, 2, 1},
        {"released on the header", TMouseButton::mbLeft, 1, 1, 1, 0, 1},
        {"released below the rows", TMouseButton::mbLeft, 0, 2, 0, -1, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        g.SetRow(1);
        Modified = false;
        View.clear();
        const QPoint press = At(c.pressCol, c.pressRow), release = At(c.releaseCol, c.releaseRow);
        Window->StrGridMouseDown(&g, c.button, press.x(), press.y());
        Window->StrGridMouseUp(&g, c.button, release.x(), release.y());
        EXPECT_EQ(Model.StrGridText->Cells(0, 1), u"off"_qs);
        EXPECT_EQ(Model.StrGridText->Cells(0, 2), u"on"_qs);
        EXPECT_FALSE(Modified);
        EXPECT_TRUE(View.isEmpty());
        EXPECT_EQ(g.Row(), c.currentAfter);
    }
    EXPECT_EQ(Window->PressRow(), 2);
    // After every release over the data the grid shows its first column again.
    g.SetLeftCol(5);
    ASSERT_EQ(g.LeftCol(), 5);
    const QPoint far = At(5, 2);
    Window->StrGridMouseDown(&g, TMouseButton::mbRight, far.x(), far.y());
    Window->StrGridMouseUp(&g, TMouseButton::mbRight, far.x(), far.y());
    EXPECT_EQ(g.LeftCol(), 1);
}

// The context menu opens over the data rows only.
TEST_F(LegendWindowTest, TheMenuOpensOnlyOverARow)
{
    Window->SetActivePage(TLegendKind::Text);
    TKvStrGrid& g = Window->CurrentGrid();
    for (const auto& [row, opens] : {std::pair{2, true}, {0, false}, {-1, false}}) {
        const QPoint p = At(1, row);
        Window->StrGridMouseDown(&g, TMouseButton::mbRight, p.x(), p.y());
        emit g.customContextMenuRequested(p);
        EXPECT_EQ(Window->PopupMenu1->isVisible(), opens) << row;
        Window->PopupMenu1->hide();
    }
}

// The keys of the row selection, and Alt+E between it and editing in place, on the keyboard.
TEST_F(LegendWindowTest, KeysSwitchEditMoveAndChangePages)
{
    std::vector<TLegendKind> edited;
    bool accept = true;
    Model.Hooks.EditRow = [&](TLegendKind kind) {
        edited.push_back(kind);
        return accept;
    };
    // Every page holds rows, so each grid takes the keys.
    ASSERT_TRUE(Model.AddLegendFile(1, 1, u"a.png"_qs));
    Modified = false;
    edited.clear();
    accept = false;
    Window->SetActivePage(TLegendKind::Arrow);
    TKvStrGrid& arrows = *Window->Grids[1];
    arrows.SetRow(2);
    struct TCase
    {
        int key;
        Qt::KeyboardModifiers mods;
        int rowAfter;
        size_t editsAfter;
    };
    const TCase cases[] = {
        {Qt::Key_Up, Qt::ControlModifier, 1, 0},
        {Qt::Key_Up, Qt::ControlModifier, 1, 0}, // already the first row
        {Qt::Key_Down, Qt::ControlModifier, 2, 0},
        {Qt::Key_Down, Qt::ControlModifier, 2, 0}, // already the last row
        {Qt::Key_Return, Qt::NoModifier, 2, 0},
        {Qt::Key_Return, Qt::ShiftModifier, 2, 1},
        {Qt::Key_Return, Qt::AltModifier, 2, 2},
        {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, 2, 3},
    };
    for (const TCase& c : cases) {
        Key(c.key, c.mods);
        EXPECT_EQ(arrows.Row(), c.rowAfter) << c.key << " " << c.mods;
        EXPECT_EQ(edited.size(), c.editsAfter) << c.key << " " << c.mods;
    }
    EXPECT_TRUE(std::all_of(edited.begin(), edited.end(), [](TLegendKind k) { return k == TLegendKind::Arrow; }));
    EXPECT_EQ(Model.StrGridArrow->Cells(0, 2), u"on"_qs) << "a cancelled edit leaves the switch";
    EXPECT_FALSE(Modified);

    // Left and Right go through the pages and stop at the ends.
    const struct
    {
        int key;
        TLegendKind page;
    } pages[] = {{Qt::Key_Right, TLegendKind::File}, {Qt::Key_Right, TLegendKind::File},
                 {Qt::Key_Left, TLegendKind::Arrow}, {Qt::Key_Left, TLegendKind::Text},
                 {Qt::Key_Left, TLegendKind::Text},  {Qt::Key_Right, TLegendKind::Arrow}};
    for (const auto& p : pages) {
        Key(p.key);
        EXPECT_EQ(Window->CurrentKind(), p.page);
    }
    EXPECT_EQ(arrows.Row(), 2) << "page keys do not move the row";

    // Alt+E: editing in place, the editor on the current cell at once, and back; the other
    // keys wait for row selection.
    QApplication::setActiveWindow(arrows.window());
    arrows.setFocus();
    Key(Qt::Key_E, Qt::AltModifier);
    EXPECT_FALSE(arrows.Options() & goRowSelect);
    EXPECT_TRUE(arrows.Options() & goEditing);
    EXPECT_TRUE(arrows.EditorMode());
    Key(Qt::Key_Right);
    EXPECT_EQ(Window->CurrentKind(), TLegendKind::Arrow);
    Key(Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(arrows.Options() & goRowSelect);
    EXPECT_FALSE(arrows.Options() & goEditing);
    Key(Qt::Key_Space);
    EXPECT_EQ(Model.StrGridArrow->Cells(0, 2), u"off"_qs);
    EXPECT_TRUE(Modified);
}

// A row dragged by its switch cell moves with its cells and font; the model hears of the move
// and the project is modified.
TEST_F(LegendWindowTest, ARowDraggedByItsSwitchCellMovesWithItsFont)
{
    ASSERT_TRUE(Model.AddLegendText(5, 5));
    kvtest::Writable(Model, TLegendKind::Text).SetCells(TLegendTextRow::Text, 3, u"t3"_qs);
    for (int r = 1; r <= 3; ++r)
        Model.TextFont(r).SetSize(10 * r);
    std::vector<std::pair<int, int>> moves;
    Model.Hooks.RowMoved = [&](TLegendKind kind, int from, int to) {
        EXPECT_EQ(kind, TLegendKind::Text);
        moves.emplace_back(from, to);
    };
    Window->SetActivePage(TLegendKind::Text);
    Modified = false;
    View.clear();
    TKvStrGrid& g = Window->CurrentGrid();
    const QPoint from = At(0, 1), to = At(0, 3);
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), g.viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(g.viewport(), &move);
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, to);
    const QStringList texts = {Model.StrGridText->Cells(1, 1), Model.StrGridText->Cells(1, 2),
                               Model.StrGridText->Cells(1, 3)};
    EXPECT_EQ(texts, (QStringList{u"t2"_qs, u"t3"_qs, u"t1"_qs}));
    EXPECT_EQ(Model.TextFont(3).Size(), 10);
    EXPECT_EQ(Model.TextFont(1).Size(), 20);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_TRUE(Modified);
    EXPECT_TRUE(View.isEmpty()) << "the order shows at the next drawing";
    // Neither the moved row nor the one it was released on is switched.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(Model.StrGridText->Cells(0, r), u"on"_qs) << r;

    // The model's own move goes through the window's grid as well: the tabs' lists follow it
    // once, not back again.
    moves.clear();
    Model.MoveLegendRow(TLegendKind::Text, 3, 1);
    EXPECT_EQ(Model.StrGridText->Cells(1, 1), u"t1"_qs);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 1}}));
}

} // namespace

namespace {

// A current row read from a project shows as a stored grid shows it, in the middle of the page
// once it lies beyond the first; a row a command goes to scrolls in no further than it needs.
TEST_F(LegendWindowTest, ARowReadFromAProjectShowsMidPageAndARowGoneToScrollsIn)
{
    for (int i = 2; i < 60; ++i)
        ASSERT_TRUE(Model.AddLegendText(i, i));
    Model.SetCurrentRow(TLegendKind::Text, 50);
    TMemIniFile project;
    Model.WriteLegends(project);
    Window->SetActivePage(TLegendKind::Text);
    TKvStrGrid& grid = *Window->Grids[0];
    ASSERT_TRUE(grid.isEnabled());
    Model.SetCurrentRow(TLegendKind::Text, 1);
    ASSERT_EQ(grid.TopRow(), 1);

    Model.ReadLegends(project);
    ASSERT_EQ(Model.CurrentRow(TLegendKind::Text), 50);
    EXPECT_EQ(grid.Row(), 50);
    const int visible = grid.VisibleRowCount();
    ASSERT_GT(visible, 2);
    ASSERT_LT(visible, 49);
    EXPECT_EQ(grid.TopRow(), 49 - visible / 2);

    // A row the model goes to later is brought in at the page's edge.
    Model.SetCurrentRow(TLegendKind::Text, 1);
    Model.SetCurrentRow(TLegendKind::Text, 50);
    EXPECT_EQ(grid.Row(), 50);
    EXPECT_EQ(grid.TopRow(), 50 - visible + 1);
}

} // namespace
