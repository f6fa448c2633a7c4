/*
 * Sends key, mouse and wheel events to a grid in a real window and checks what the user would get:
 * selection, cell texts, clipboard, editor and scroll position. SetUp shows and focuses a numbered
 * grid before each test; Key and Click then pick the widget that would receive the input, so a key
 * goes to the in-place editor while one is open. Texts that the grid writes itself can be undone
 * one level back. When OnEditCells is set, the grid hands its edits to that function instead, and
 * the handler decides what is written.
 */
#include "common/GridHelpers.h"
#include "controls/KvStrGrid.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown grid driven by real key and mouse events: 30 rows of 20 pixels, 6 columns of 60,
// one fixed row and column, a viewport of about 400 x 200.
class GridWidget : public ::testing::Test
{
protected:
    // The order matters: the application before any widget, the sizes before the window is shown,
    // and the wait before the focus, since key events and cell positions rely on a window that is
    // really there. If it is not exposed in time, the assertion ends the test here.
    void SetUp() override
    {
        kvtest::EnsureApp();
        grid = std::make_unique<TKvStrGrid>();
        grid->SetColCount(6);
        grid->SetRowCount(30);
        grid->SetDefaultRowHeight(20);
        grid->SetDefaultColWidth(60);
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 6; ++c)
                grid->SetCells(c, r, QStringLiteral("%1:%2").arg(c).arg(r));
        grid->resize(420, 220);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get(), kvtest::CeilingMs));
        grid->setFocus();
        QApplication::processEvents();
    }

    // In viewport coordinates, as the mouse events need them. The cell should be in view; rows
    // further down are focused first so that the grid scrolls to them.
    QPoint CellCentre(int col, int row) const
    {
        const TRect r = grid->CellRect(col, row);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Real key presses go to the widget with the focus, which is the editor while it is open.
        // The cast gives both branches of the conditional one type.
        QWidget* target = grid->EditorMode() ? static_cast<QWidget*>(grid->InplaceEditor()) : grid.get();
        QTest::keyClick(target, Qt::Key(key), mods);
    }
    void Click(int col, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Aimed at the viewport: a scroll area gets its mouse events there, and CellCentre counts
        // from its corner.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, CellCentre(col, row));
    }

    std::unique_ptr<TKvStrGrid> grid;
};

TEST_F(GridWidget, ArrowsMoveAndShiftExtends)
{
    // The current cell starts at (1, 1), so down and right lead to (2, 2).
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    EXPECT_EQ(grid->Current(), (TGridCoord{2, 2}));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 3, 3}));
    // Shift with the arrows moves the current cell to (3, 3) and leaves (2, 2) as the other
    // corner. A plain Left therefore goes on from (3, 3) to (2, 3), not from where the selection
    // began.
    Key(Qt::Key_Left);
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 2, 3}));
}

TEST_F(GridWidget, CtrlUpAndDownJumpByPagesAndToTheEnds)
{
    const int visible = grid->VisibleRowCount();
    ASSERT_GE(visible, 4);
    int clicks = 0;
    // Jumps by key also call OnClick, once for each, which the count of 2 below checks.
    grid->OnClick = [&](TStringGrid*) { ++clicks; };
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), grid->TopRow() + visible - 1) << "to the last fully visible row";
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), 29) << "from there to the last row";
    EXPECT_EQ(clicks, 2);
    const int top = grid->TopRow();
    // Two steps up lead from row 29 to row 27, away from the end of the page, so the jump has
    // somewhere to go within the view.
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), top) << "to the top row";
    // One row below the top already counts as being at the top: the jump goes on to row 1 rather
    // than moving up by a single row.
    Key(Qt::Key_Down);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), 1) << "just below the top row: to the first data row";
}

TEST_F(GridWidget, ShiftClickSelectsWithoutMovingTheCurrentCell)
{
    Click(2, 2);
    EXPECT_EQ(grid->Current(), (TGridCoord{2, 2}));
    // Unlike Shift with an arrow key, a Shift click stretches the selection and leaves the current
    // cell at (2, 2).
    Click(4, 5, Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 4, 5}));
    EXPECT_EQ(grid->Current(), (TGridCoord{2, 2}));

    grid->SetOptions(grid->Options() | goRowSelect);
    // Row selection widens the range to columns 1 to 5. Its rows run from the current row 2 to the
    // clicked row 4.
    Click(3, 4, Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 2, 5, 4})) << "whole rows";
}

TEST_F(GridWidget, DragSelectsARange)
{
    // Editing is switched on so that the test covers a grid whose cells can also be edited: the
    // drag must still select.
    grid->SetOptions(grid->Options() | goEditing);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 1));
    // Built by hand to look like a drag: the move itself is caused by no button, while the left
    // one is reported as held down.
    QMouseEvent move(QEvent::MouseMove, QPointF(CellCentre(3, 4)),
                     grid->viewport()->mapToGlobal(QPointF(CellCentre(3, 4))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(3, 4));
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 4}));
}

// A grid that shows a document's table hands the editor's text to the document's command and
// writes nothing itself: the owner writes it (here, only what it accepts).
TEST_F(GridWidget, AnOwnersGridHandsTheEditorsTextOverAndWritesNothing)
{
    grid->SetOptions(grid->Options() | goEditing);
    const QString before = grid->Cells(2, 3);
    std::vector<QString> handed;
    // Returning true tells the grid that the edit was taken. The handler writes nothing on
    // purpose, so an unchanged cell below shows that the grid did not write it either.
    grid->OnEditCells = [&](TStringGrid*, const TKvStrGrid::TCellTexts& edit) {
        // Cells and texts belong together by index. value() gives an empty string past the end, so
        // a missing text would show up in the comparison instead of stopping the program.
        for (size_t i = 0; i < edit.Cells.size(); ++i)
            handed.push_back(QStringLiteral("%1,%2=%3")
                                 .arg(edit.Cells[i].X)
                                 .arg(edit.Cells[i].Y)
                                 .arg(edit.Texts.value(static_cast<qsizetype>(i))));
        return true;
    };
    Click(2, 3);
    QTest::keyClicks(grid.get(), QStringLiteral("7"));
    ASSERT_TRUE(grid->EditorMode());
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(handed, std::vector<QString>{QStringLiteral("2,3=7")});
    EXPECT_EQ(grid->Cells(2, 3), before);
}

// The grid's own edits of a document's table (paste, cut, fill, undo) go to the owner as cells
// and texts, as the editor's text does; the owner writes them or refuses them (here, as a
// document does, any cell outside the scrollable rows refuses the whole edit). A refused edit
// writes nothing, grows nothing and leaves the last undo as it was; the undo is one more edit
// handed over, and a second undo redoes.
TEST_F(GridWidget, AnOwnersGridHandsItsPasteCutFillAndUndoOver)
{
    grid->SetOptions(grid->Options() | goEditing);
    // The grid's own table, which the handler writes to directly, as an owner would.
    TStringGridModel& table = *grid->WritableTable();
    QStringList names;
    bool accepting = true;
    grid->OnEditCells = [&](TStringGrid*, const TKvStrGrid::TCellTexts& edit) {
        // Noted before the checks, so the list of names also holds the edits that were refused.
        names.append(edit.Name);
        if (!accepting || edit.Cells.size() != static_cast<size_t>(edit.Texts.size()))
            return false;
        // Each cell is checked before the first one is written. Checking and writing in one loop
        // would leave a refused edit half done.
        for (const TGridCoord& cell : edit.Cells) {
            if (cell.X < 0 || cell.X >= table.ColCount() || cell.Y < table.FixedRows() || cell.Y >= table.RowCount())
                return false;
        }
        for (size_t i = 0; i < edit.Cells.size(); ++i)
            table.SetCells(edit.Cells[i].X, edit.Cells[i].Y, edit.Texts[static_cast<qsizetype>(i)]);
        return true;
    };
    // Joins the texts of the given cells with blanks, so that one comparison covers them all and a
    // failure prints them readably.
    const auto cells = [&](std::initializer_list<TGridCoord> at) {
        QStringList texts;
        for (const TGridCoord& c : at)
            texts.append(grid->Cells(c.X, c.Y));
        return texts.join(u' ').toStdString();
    };
    const auto go = [&](int col, int row) {
        // Rows such as 27 and 28 lie below the first page. Focusing the cell first brings it into
        // view, so that Click finds a position to press.
        grid->FocusCell(col, row, true);
        Click(col, row);
    };
    QApplication::clipboard()->setText(QStringLiteral("a\tb\nc\td\ne\tf\n"));
    // The corners of a three-line, two-column paste at (2, 27), which ends exactly on the last
    // row, 29.
    const std::initializer_list<TGridCoord> pasted{{2, 27}, {3, 27}, {2, 29}, {3, 29}};

    // Three lines from row 28 would need row 30, but the table ends at 29. The handler meets the
    // first cell outside and refuses the lot, including the lines that would have fitted.
    go(2, 28);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid->RowCount(), 30) << "a document's table is not grown";
    EXPECT_EQ(cells({{2, 28}, {3, 29}}), "2:28 3:29") << "refused: nothing written";
    EXPECT_FALSE(grid->CanUndo()) << "nothing to undo";

    go(2, 27);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cells(pasted), "a b e f");
    // The undo is handed over as an edit too. Once it is accepted, the texts it replaced become
    // the next undo, which is why the same key then redoes.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cells(pasted), "2:27 3:27 2:29 3:29") << "undone";
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cells(pasted), "a b e f") << "redone";
    // The cells hold the pasted texts again at this point. If the refused paste had replaced the
    // snapshot, the following undo could not bring the numbers back.
    go(2, 28);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cells(pasted), "2:27 3:27 2:29 3:29") << "a refused paste leaves the undo of the last one";

    // Caption rows are none of the table's cells: a paste onto them is refused.
    grid->PasteText(QStringLiteral("x\ty\n"), QLatin1Char('\t'), false, false, true, true, true, true);
    // The fifth argument aims the paste at the fixed lines, so its first cell is (0, 0), above the
    // first row the handler accepts. The sizing flags are set as well, and still nothing is
    // written.
    EXPECT_EQ(cells({{0, 0}, {1, 0}}), "0:0 1:0");

    go(4, 5);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(cells({{4, 5}}), "");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cells({{4, 5}}), "4:5");

    go(2, 2);
    // Stretches the selection to rows 2 to 4 of column 2, and the fill copies the top text, "2:2",
    // into the other two.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(cells({{2, 2}, {2, 3}, {2, 4}}), "2:2 2:2 2:2");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cells({{2, 2}, {2, 3}, {2, 4}}), "2:2 2:3 2:4");
    // One name for each edit handed over, in order. It includes the two pastes refused at row 28
    // and the one onto the caption row, and a redo is named like an undo.
    EXPECT_EQ(names.join(u','), QStringLiteral("cells pasted,cells pasted,cells undone,cells undone,cells pasted,"
                                               "cells undone,cells pasted,cells cut,cells undone,cells filled,"
                                               "cells undone"));

    // An owner that takes nothing: the grid writes nothing itself.
    accepting = false;
    names.clear();
    // The four keys follow each other without a new selection. Each edit is still offered once,
    // and as all are refused the cells keep the numbers they had after the last undo.
    Key(Qt::Key_D, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cells({{2, 2}, {2, 3}, {2, 4}, {3, 2}, {3, 3}}), "2:2 2:3 2:4 3:2 3:3");
    EXPECT_EQ(names.join(u','), QStringLiteral("cells filled,cells undone,cells cut,cells pasted"));
}

TEST_F(GridWidget, TypingEditsAndEnterCommitsEscapeReverts)
{
    grid->SetOptions(grid->Options() | goEditing);
    std::vector<QString> edits;
    // Called with column, row and text when an edit is committed. The list shows how often that
    // happens, not only with which value.
    grid->OnSetEditText = [&](TStringGrid*, int c, int r, const QString& v) {
        edits.push_back(QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(v));
    };
    Click(2, 3);
    // Sent to the grid, because no editor is open yet: the first character opens it and replaces
    // the old text. The rest goes to the editor, so "4" and "2.5" make "42.5".
    QTest::keyClicks(grid.get(), QStringLiteral("4"));
    ASSERT_TRUE(grid->EditorMode());
    QTest::keyClicks(grid->InplaceEditor(), QStringLiteral("2.5"));
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(2, 3), QStringLiteral("42.5"));
    // One call for the whole edit, not one for each key typed.
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0], QStringLiteral("2,3=42.5"));

    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->EditorMode());
    QTest::keyClicks(grid->InplaceEditor(), QStringLiteral("xyz"));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(2, 3), QStringLiteral("42.5"));

    // Moving off a cell being edited keeps what was typed.
    Key(Qt::Key_F2);
    // The character lands behind the old text, so "42.5" becomes "42.5!".
    QTest::keyClicks(grid->InplaceEditor(), QStringLiteral("!"));
    // The key goes to the open editor, which passes the move on: the text is committed to row 3
    // first, and then the current row becomes 4.
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->Cells(2, 3), QStringLiteral("42.5!"));
    EXPECT_EQ(grid->Row(), 4);
}

// Ctrl+Z inside an open editor takes back what was typed there, however the editing began;
// the cells' one-level undo (of a paste here) is left alone until the editor is closed.
TEST_F(GridWidget, CtrlZInAnOpenEditorTakesTheTypingBack)
{
    const struct
    {
        const char* Name;
        bool TypedOver;
    } cases[] = {{"F2, End, typed", false}, {"typed over the cell", true}};
    grid->SetOptions(grid->Options() | goEditing);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Click(2, 8);
        // One line of two fields, pasted into the cells to leave an undo snapshot that the
        // editor's own undo must not use up.
        QApplication::clipboard()->setText(QStringLiteral("p\tq"));
        Key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(grid->Cells(2, 8), QStringLiteral("p"));
        Click(2, 5);
        if (c.TypedOver) {
            // Typing over the cell starts the editor with "N" alone, so its text never was "2:5".
            // Taking the typing back must still end at the cell's text and not at "N" or an empty
            // field.
            QTest::keyClicks(grid.get(), QStringLiteral("N"));
        } else {
            Key(Qt::Key_F2);
            Key(Qt::Key_End);
        }
        ASSERT_TRUE(grid->EditorMode());
        QTest::keyClicks(grid->InplaceEditor(), QStringLiteral("EW"));
        // One Ctrl+Z takes back the typing as a whole and leaves the editor open, with the cell's
        // own text in it.
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(grid->EditorMode());
        EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("2:5"));
        EXPECT_EQ(grid->Cells(2, 8), QStringLiteral("p")) << "the paste stays";
        // Commits a text equal to the cell's. That must not replace the paste's snapshot, or the
        // undo after it would have nothing of the paste to take back.
        Key(Qt::Key_Return);
        EXPECT_FALSE(grid->EditorMode());
        EXPECT_EQ(grid->Cells(2, 5), QStringLiteral("2:5"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(grid->Cells(2, 8), QStringLiteral("2:8")) << "with the editor closed the paste is undone";
    }
}

// An open editor with nothing typed in it (in cell editing one is always shown over the current
// cell) leaves Ctrl+Z to the cells: it takes back the last paste instead of doing nothing. Once
// something is typed, Ctrl+Z takes back the typing first.
TEST_F(GridWidget, CtrlZInAnEditorWithNothingTypedUndoesTheCells)
{
    grid->SetOptions(grid->Options() | goEditing);
    Click(2, 8);
    // The two fields fill (2, 8) and (3, 8). The first lies under the editor opened next, the
    // second beside it, so both places can be watched.
    QApplication::clipboard()->setText(QStringLiteral("p\tq\n"));
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(grid->Cells(3, 8), QStringLiteral("q"));
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->EditorMode()) << "the editor is shown";
    Key(Qt::Key_End);
    QTest::keyClicks(grid->InplaceEditor(), QStringLiteral("X"));
    // "X" was typed, so the first Ctrl+Z belongs to the editor and brings it back to "p". With
    // nothing typed left, the second one goes to the cells.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("p")) << "the typing taken back";
    EXPECT_EQ(grid->Cells(3, 8), QStringLiteral("q")) << "the paste stays";
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->Cells(2, 8), QStringLiteral("2:8"));
    EXPECT_EQ(grid->Cells(3, 8), QStringLiteral("3:8")) << "the paste taken back";
    // The undo changed the cell under the open editor. If the editor kept showing "p", closing it
    // could write the old paste back.
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("2:8")) << "the editor shows the cell";
}

// An editor ended from outside (a save, another project): its text goes into the cell, or is
// dropped, and the editor is closed either way.
TEST_F(GridWidget, AnEditorClosedKeepsOrDropsItsText)
{
    grid->SetOptions(grid->Options() | goEditing);
    std::vector<QString> edits;
    grid->OnSetEditText = [&](TStringGrid*, int c, int r, const QString& v) {
        edits.push_back(QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(v));
    };
    // The order of the cases matters: the first leaves "2:5 kept" in the cell, and the second has
    // to find that text again after its own typing is dropped.
    const struct
    {
        bool Keep;
        const char* Cell;
    } cases[] = {{true, "2:5 kept"}, {false, "2:5 kept"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keep ? "kept" : "dropped");
        Click(2, 5);
        Key(Qt::Key_F2);
        Key(Qt::Key_End);
        QTest::keyClicks(grid->InplaceEditor(), c.Keep ? QStringLiteral(" kept") : QStringLiteral(" dropped"));
        grid->CloseEditor(c.Keep);
        EXPECT_FALSE(grid->EditorMode());
        EXPECT_EQ(grid->Cells(2, 5), QString::fromLatin1(c.Cell));
        // Editing the cell again starts from what it holds.
        Key(Qt::Key_F2);
        EXPECT_EQ(grid->InplaceEditor()->text(), QString::fromLatin1(c.Cell));
        // Closes the editor without a change, so the next round starts with none open and no edit
        // is reported.
        Key(Qt::Key_Escape);
    }
    // Only the kept text was reported. Neither the dropped text nor the two escapes called the
    // hook.
    EXPECT_EQ(edits, (std::vector<QString>{QStringLiteral("2,5=2:5 kept")}));
}

TEST_F(GridWidget, PasteFromTheClipboardThenUndoAndRedo)
{
    grid->SetOptions(grid->Options() | goEditing);
    // Row 28 is below the first page, so it is focused before it is clicked.
    grid->FocusCell(2, 28, true);
    Click(2, 28);
    QApplication::clipboard()->setText(QStringLiteral("a\tb\nc\td\ne\tf\n"));
    Key(Qt::Key_V, Qt::ControlModifier);
    // Three lines from row 28 need 31 rows. No OnEditCells is set here, so the grid may grow its
    // own table.
    EXPECT_EQ(grid->RowCount(), 31) << "grows to hold the third line";
    EXPECT_EQ(grid->Cells(2, 28), QStringLiteral("a"));
    EXPECT_EQ(grid->Cells(3, 30), QStringLiteral("f"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->RowCount(), 30);
    EXPECT_EQ(grid->Cells(2, 28), QStringLiteral("2:28"));
    // The redo brings the texts back but not the added row: the count stays at 30, so the first
    // two lines return and the third, "e" and "f", does not.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->Cells(2, 28), QStringLiteral("a"));
    EXPECT_EQ(grid->Cells(3, 29), QStringLiteral("d"));
}

TEST_F(GridWidget, CopyCutAndSelectAllKeys)
{
    grid->SetOptions(grid->Options() | goEditing);
    Click(1, 1);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1:1\t2:1\r\n"));
    // With Alt added, the copy takes the whole grid and begins with the headers, although only two
    // cells are selected.
    Key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("0:0\t1:0\t")));
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(grid->Cells(2, 1).isEmpty());
    // Selects the data cells only: columns 1 to 5 and rows 1 to 29, without the fixed lines.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 5, 29}));
}

// Ctrl+D used to overwrite the cells below without a snapshot, so Ctrl+Z brought back whatever
// the last paste or cut had taken instead.
TEST_F(GridWidget, FillDownCanBeUndone)
{
    grid->SetOptions(grid->Options() | goEditing);
    Click(2, 2);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(grid->Cells(2, 4), QStringLiteral("2:2"));
    // Stops here if the fill left no snapshot, since the undo below would then say nothing about
    // the fill.
    ASSERT_TRUE(grid->CanUndo());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->Cells(2, 3), QStringLiteral("2:3"));
    EXPECT_EQ(grid->Cells(2, 4), QStringLiteral("2:4"));
}

TEST_F(GridWidget, EditingKeysNeedEditing)
{
    Click(2, 2);
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    // Without goEditing these three keys must neither change a cell nor take a snapshot; the last
    // check covers the snapshot.
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(grid->Cells(2, 2), QStringLiteral("2:2"));
    EXPECT_FALSE(grid->CanUndo());
}

TEST_F(GridWidget, PasteWithoutLineBreaksGoesIntoTheOpenEditor)
{
    grid->SetOptions(grid->Options() | goEditing);
    Click(2, 2);
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->EditorMode());
    // Everything is selected so that the paste replaces the text instead of being inserted into
    // it.
    grid->InplaceEditor()->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("pasted"));
    EXPECT_EQ(grid->Cells(3, 2), QStringLiteral("3:2")) << "no cell written by the grid";
    // The grid took no part in this paste, so it has no snapshot of its own either.
    EXPECT_FALSE(grid->CanUndo());
}

// The annotation grids keep their editor open; a table copied on this system (LF line ends)
// still lands in the cells, and a single copied cell fills the current cell without its
// line end.
TEST_F(GridWidget, PasteWithLineBreaksFillsTheCellsAlsoWithTheEditorOpen)
{
    grid->SetOptions(grid->Options() | goEditing | goAlwaysShowEditor);
    // row2 and row3 are the texts wanted in columns 2 and 3 of those rows after a paste at (2, 2).
    struct Case { const char* name; QString text; QStringList row2; QStringList row3; };
    // A line break anywhere sends the text to the cells, even when the editor is open. In the last
    // case it only ends the one line, so "abc" fills a single cell and row 3 keeps its numbers.
    const Case cases[] = {
        {"LF table", QStringLiteral("a\tb\nc\td\n"), {"a", "b"}, {"c", "d"}},
        {"CR LF table", QStringLiteral("a\tb\r\nc\td\r\n"), {"a", "b"}, {"c", "d"}},
        {"one cell and its line end", QStringLiteral("abc\n"), {"abc", "3:2"}, {"2:3", "3:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbers the cells again, so that a text left by the case before cannot pass for one
        // pasted now.
        for (int r = 0; r < 30; ++r)
            for (int col = 0; col < 6; ++col)
                grid->SetCells(col, r, QStringLiteral("%1:%2").arg(col).arg(r));
        Click(2, 2);
        // With the editor always shown the click may have opened it already; F2 is only for the
        // other case.
        if (!grid->EditorMode())
            Key(Qt::Key_F2);
        ASSERT_TRUE(grid->EditorMode());
        QApplication::clipboard()->setText(c.text);
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ((QStringList{grid->Cells(2, 2), grid->Cells(3, 2)}), c.row2);
        EXPECT_EQ((QStringList{grid->Cells(2, 3), grid->Cells(3, 3)}), c.row3);
        EXPECT_EQ(grid->InplaceEditor()->text(), c.row2.front()) << "the editor shows the pasted cell";
        EXPECT_TRUE(grid->CanUndo());
    }
}

TEST_F(GridWidget, WheelScrollsOneRowPerNotchWithoutMovingTheCell)
{
    const int top = grid->TopRow();
    const TGridCoord current = grid->Current();
    // Qt reports 120 for one notch of the wheel, so -240 is two notches towards the user, and the
    // top row goes down by two. The scroll bar's value has to move along with it.
    QWheelEvent wheel(QPointF(50, 50), grid->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    EXPECT_EQ(grid->TopRow(), top + 2);
    EXPECT_EQ(grid->Current(), current);
    EXPECT_EQ(grid->verticalScrollBar()->value(), top + 2);
}

TEST_F(GridWidget, ChildrenFollowTheCurrentCell)
{
    // Both children have the viewport as their parent, which deletes them along with the grid.
    auto* marker = new QWidget(grid->viewport());
    // The two children are told apart by what they do afterwards: the line one pixel high ends up
    // at the bottom edge of the current row, the larger one at the top left corner of the current
    // cell.
    marker->setGeometry(0, 0, 100, 1);
    marker->show();
    auto* combo = new QLineEdit(grid->viewport());
    const TRect cell = grid->CellRect(1, 2);
    combo->setGeometry(cell.Left, cell.Top, 60, 20);
    combo->show();
    Click(3, 4);
    // Scrolling to row 3 keeps the current row 4 in view but moves it, so the children have to
    // follow the scroll as well as the click.
    grid->ScrollToRow(3);
    const TRect now = grid->CellRect(3, 4);
    EXPECT_EQ(combo->pos(), QPoint(now.Left, now.Top));
    EXPECT_EQ(marker->y(), grid->CellRect(grid->LeftCol(), 4).Bottom);
    // Row 4 is now above the view. The child is hidden rather than left standing over a cell it
    // does not belong to.
    grid->ScrollToRow(10);
    EXPECT_FALSE(combo->isVisible()) << "current cell scrolled away";
}

// Presses, moves once with the button held and releases at the target. The positions are in the
// coordinates of the widget given, here the viewport.
void Drag(QWidget* w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

TEST_F(GridWidget, HeaderLinesSizeColumns)
{
    grid->SetOptions(grid->Options() | goColSizing);
    const TRect header = grid->CellRect(2, 0);
    // Pulled from the line at the right edge of the header, 5 pixels down and so inside the fixed
    // row. The column grows by the distance moved, from 60 to 90.
    Drag(grid->viewport(), QPoint(header.Right, 5), QPoint(header.Right + 30, 5));
    EXPECT_EQ(grid->ColWidths(2), 90);

    // With fixed sizing on, the owner may change the size it is given.
    grid->SetFixedSizeEnabled(true);
    std::vector<int> asked;
    // Size is passed by reference: the handler gets the width the drag asked for, and what it
    // leaves there is what the column gets.
    grid->OnSizeChange = [&](TKvStrGrid*, TGridState state, int index, int& size) {
        EXPECT_EQ(state, TGridState::gsColSizing);
        asked.push_back(index);
        asked.push_back(size);
        size = 77;
    };
    const TRect fixed = grid->CellRect(0, 0);
    Drag(grid->viewport(), QPoint(fixed.Right, 5), QPoint(fixed.Right - 10, 5));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], 0);
    EXPECT_EQ(asked[1], 50);
    EXPECT_EQ(grid->ColWidths(0), 77);
}

TEST_F(GridWidget, DraggingARowHeaderMovesTheRow)
{
    grid->SetOptions(grid->Options() | goRowMoving);
    std::pair<int, int> moved{-1, -1};
    grid->OnRowMoved = [&](TStringGrid*, int from, int to) { moved = {from, to}; };
    // The row is taken by its header in the fixed column. Row 2 goes to 5 and rows 3 to 5 each
    // move up by one, so row 2 now shows what row 3 held.
    Drag(grid->viewport(), CellCentre(0, 2), CellCentre(0, 5));
    EXPECT_EQ(moved, std::make_pair(2, 5));
    EXPECT_EQ(grid->Cells(3, 5), QStringLiteral("3:2"));
    EXPECT_EQ(grid->Cells(3, 2), QStringLiteral("3:3"));
}

TEST_F(GridWidget, DoubleClickOpensTheEditor)
{
    int doubles = 0;
    grid->OnDblClick = [&](TStringGrid*) { ++doubles; };
    // Without goEditing the double click still reaches OnDblClick, but it opens no editor.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(3, 3));
    EXPECT_EQ(doubles, 1);
    EXPECT_FALSE(grid->EditorMode()) << "not without editing";
    grid->SetOptions(grid->Options() | goEditing);
    // A real double click is a press (which moves the cell) followed by the double click.
    Click(3, 3);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(3, 3));
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("3:3"));
}

TEST_F(GridWidget, NestedUpdatesRepaintOnceAtTheOutermostEnd)
{
    int drawn = 0;
    grid->OnDrawCell = [&](TStringGrid*, int, int, const TRect&, TGridDrawState) { ++drawn; };
    // repaint() draws at once, without waiting for events, so the number of cells drawn for a full
    // view can be read straight afterwards.
    grid->viewport()->repaint();
    const int fullView = drawn;
    // Guards the comparisons below: with nothing drawn here, "one whole repaint" would also pass
    // for none.
    ASSERT_GT(fullView, 20);

    drawn = 0;
    grid->BeginUpdate();
    grid->BeginUpdate();
    grid->SetCells(2, 2, QStringLiteral("changed"));
    grid->EndUpdate();
    // Lets any paint event already waiting run, so that a repaint slipping through the open update
    // would be counted.
    QApplication::processEvents();
    EXPECT_EQ(drawn, 0) << "still inside an update";
    // The outermost end paints right away: the count is checked without running any events in
    // between.
    grid->EndUpdate();
    EXPECT_EQ(drawn, fullView) << "one whole repaint";
    grid->EndUpdate();
    QApplication::processEvents();
    EXPECT_EQ(drawn, fullView) << "an extra end changes nothing";
}

TEST_F(GridWidget, EditingSwitchShowsAndHidesTheEditor)
{
    grid->SetOptions(grid->Options() | goRowSelect);
    grid->FocusCell(2, 3, true);
    grid->SetOptions(grid->Options() & ~goRowSelect);
    // The two flags are editing and an editor that is always shown. Both options are to be set and
    // the editor opened on the cell focused before, (2, 3).
    SetGridEditable(*grid, true, true);
    EXPECT_TRUE(grid->Options() & goEditing);
    EXPECT_TRUE(grid->Options() & goAlwaysShowEditor);
    EXPECT_EQ(grid->Current(), (TGridCoord{2, 3})) << "back on the same cell";
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("2:3"));
    // The key goes to the open editor. Moving on must open it again on the next cell with that
    // cell's text.
    Key(Qt::Key_Down);
    EXPECT_TRUE(grid->EditorMode()) << "always shown";
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("2:4"));

    // Switching editing off clears both options, although the second flag is still true, and
    // closes the editor.
    SetGridEditable(*grid, false, true);
    EXPECT_FALSE(grid->Options() & (goEditing | goAlwaysShowEditor));
    EXPECT_FALSE(grid->EditorMode());

    SetGridEditable(*grid, true, false);
    EXPECT_TRUE(grid->Options() & goEditing);
    EXPECT_FALSE(grid->Options() & goAlwaysShowEditor);
}

TEST_F(GridWidget, GridHelpersPasteTheClipboard)
{
    // The second line starts with a quoted field that holds a line feed. The quotes keep it one
    // field, so the text has two lines, not three.
    QApplication::clipboard()->setText(QStringLiteral("x\ty\r\n\"two\nlines\"\tz\r\n"));
    PasteClipboardToGrid(*grid, false, false, QStringLiteral("\t"), true, false, false, false, false);
    // Shrinks from 30 rows to 3: the fixed row and the two lines.
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("y"));
    // The line feed inside the quoted field arrives in the cell as a backslash followed by the
    // letter n, so the cell stays a single line of text.
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("two\\nlines"));
    // Equal ends leave the bar nothing to scroll, so the range was set again after the grid
    // shrank.
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), grid->verticalScrollBar()->minimum())
        << "all rows fit now";
}

} // namespace
