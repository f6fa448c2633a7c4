/*
 * Drives a string grid that is not shown on screen through its public calls: counts, inserted,
 * deleted, moved and exchanged lines, scroll ranges, undo, fills, cell colours and the delimited
 * text of copy and paste. Many tests number the fixture's grid with Fill, so a cell's text tells
 * where it came from; tests that need a fresh size, or a source and a target, build their own
 * grids. Text leaves through RangeText or CopyToClipboard and comes back through PasteText, and
 * the round trips compare both ends cell by cell. With no window to lay the grid out, the
 * scrolling tests set the client size and call UpdateScrollRange before they read positions.
 */
#include "controls/KvStrGrid.h"
#include "platform/ui/GridModel.h"
#include "tests/support/RowObjects.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The application has to exist before the fixture's grid.
struct TAppFirst
{
    // Bases are constructed before members, so this runs before KvGrid::g. A SetUp body would be
    // too late: a QWidget cannot be constructed without a QApplication.
    TAppFirst() { kvtest::EnsureApp(); }
};

// A hidden grid with a client area of its own, for the parts that need no window.
class KvGrid : public ::testing::Test, private TAppFirst
{
protected:
    // rows x cols with one fixed row and column; cell text "c:r".
    void Fill(int rows, int cols)
    {
        // The counts come first so that each cell written below exists. Row 0 and column 0 are
        // numbered too, which lets tests follow the headers. Filling again renews the texts, but
        // not the heights, the options or the sort column.
        g.SetColCount(cols);
        g.SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                g.SetCells(c, r, QStringLiteral("%1:%2").arg(c).arg(r));
    }

    // GoogleTest builds a new fixture for each test, so options, undo and tags set on this grid do
    // not reach the next test.
    TKvStrGrid g;
};

TEST_F(KvGrid, CountsKeepAScrollableLine)
{
    // With one fixed line, a count of 0 or 1 becomes 2: the fixed line and one that can scroll.
    // Rows are asked for less than the fixed count, columns for exactly the fixed count.
    g.SetFixedRows(1);
    g.SetRowCount(0);
    EXPECT_EQ(g.RowCount(), 2);
    g.SetFixedCols(1);
    g.SetColCount(1);
    EXPECT_EQ(g.ColCount(), 2);
}

TEST_F(KvGrid, DeleteRowKeepsOneDataRowAndShrinksAtTheEnd)
{
    // Two rows are the header and a single data row, so the delete is refused as a whole: the
    // count stays 2 and the text is not emptied either.
    g.SetRowCount(2);
    g.SetCells(1, 1, QStringLiteral("only"));
    g.DeleteRow(1);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("only"));

    Fill(6, 3);
    // Counted before the row is tagged, so finding the same number after the delete shows that the
    // tag object made in between was destroyed.
    const int alive = kvtest::TTagRow::Alive();
    kvtest::TagRow(*g.WritableTable(), 5, 5);
    g.DeleteRow(5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(kvtest::TTagRow::Alive(), alive) << "the row's object went with it";
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("1:4"));

    // Removing a row above the current one keeps the current row on its content.
    g.SetRow(3);
    // The current row 3 shows "1:3". With row 1 gone that content sits in row 2, and the current
    // index has to go down with it.
    g.DeleteRow(1);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("1:3"));
    // Removing the current row keeps its index.
    g.DeleteRow(-1);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("1:4"));
}

TEST_F(KvGrid, InsertRowAndColumnOpenEmptyLinesAndMoveThere)
{
    Fill(5, 4);
    // The tag 9 sits on the last row, 4. Inserting at row 2 pushes it to row 5, so the object has
    // to travel with its row and not stay at its index.
    kvtest::TagRow(*g.WritableTable(), 4, 9);
    g.InsertRow(2);
    EXPECT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.Row(), 2);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(g.Cells(c, 2).isEmpty());
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("1:2"));
    EXPECT_EQ(kvtest::RowTag(g, 5), 9);
    EXPECT_EQ(kvtest::RowTag(g, 2), 0) << "the new row holds none";

    // The old cell (1, 2) has now been pushed once down by the row and once right by the column,
    // so its text is looked for at (2, 3).
    g.InsertColumn(1);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_TRUE(g.Cells(1, 3).isEmpty());
    EXPECT_EQ(g.Cells(2, 3), QStringLiteral("1:2"));
}

TEST_F(KvGrid, SortColumnFollowsColumnMovesAndDeletes)
{
    struct Case
    {
        int sortCol, from, to, want;
    };
    // A move takes the column out and puts it back at its target, and those between shift by one.
    // From 5 to 1 shifts columns 1 to 4 up, so 3 becomes 4; from 1 to 5 shifts 2 to 5 down, so 3
    // becomes 2. No sort column, -1, stays -1.
    const Case cases[] = {
        {3, 5, 1, 4}, // a column moved from behind to before the sort column
        {3, 3, 6, 6}, // the sort column itself
        {3, 1, 5, 2}, // a column moved from before to behind it
        {3, 4, 6, 3}, // moves behind it leave it
        {-1, 2, 4, -1},
    };
    for (const Case& c : cases) {
        Fill(3, 8);
        g.SetSortCol(c.sortCol);
        g.MoveColumn(c.from, c.to);
        EXPECT_EQ(g.SortCol(), c.want) << c.sortCol << " " << c.from << "->" << c.to;
    }
    g.SetSortCol(4);
    // Deleting the sort column itself leaves no sort column, rather than passing the mark to the
    // neighbour that moves into index 4.
    g.DeleteColumn(4);
    EXPECT_EQ(g.SortCol(), -1);

    g.SetSortCol(2);
    // The last argument says whether the fixed rows are exchanged as well. The sort mark belongs
    // to the header, so it moves only when the header does.
    g.ExchangeCols(2, 5, false);
    EXPECT_EQ(g.SortCol(), 2) << "without the fixed rows the header stays";
    g.ExchangeCols(2, 5, true);
    EXPECT_EQ(g.SortCol(), 5);
}

TEST_F(KvGrid, ExchangeRowsSwapsCellsObjectsAndHeights)
{
    Fill(5, 4);
    kvtest::TagRow(*g.WritableTable(), 1, 1);
    kvtest::TagRow(*g.WritableTable(), 3, 3);
    g.SetRowHeights(1, 40);
    // With false the fixed column stays where it is, while the other cells, the row objects and
    // the heights change places: the height of 40 set on row 1 is found on row 3.
    g.ExchangeRows(1, 3, false);
    EXPECT_EQ(g.Cells(2, 3), QStringLiteral("2:1"));
    EXPECT_EQ(kvtest::RowTag(g, 3), 1) << "the row's object goes with its data, also past a header";
    EXPECT_EQ(kvtest::RowTag(g, 1), 3);
    EXPECT_EQ(g.RowHeights(3), 40);
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("0:1")) << "row header stays";
    // The second exchange includes the fixed column. The header "0:3", left on row 3 by the first
    // exchange, now comes to row 1.
    g.ExchangeRows(1, 3, true);
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("0:3"));
}

TEST_F(KvGrid, ClearEmptiesEveryCellButKeepsCounts)
{
    Fill(4, 3);
    const int alive = kvtest::TTagRow::Alive();
    // The tag is put on the fixed row 0, so the checks below show that clearing reaches the
    // headers and their objects, not only the data rows.
    kvtest::TagRow(*g.WritableTable(), 0, 3);
    g.Clear();
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_TRUE(g.Cells(0, 0).isEmpty());
    EXPECT_EQ(kvtest::RowTag(g, 0), 0);
    EXPECT_EQ(kvtest::TTagRow::Alive(), alive) << "cleared rows free their objects";
}

TEST_F(KvGrid, UpdatesNestAndExtraEndsAreHarmless)
{
    g.BeginUpdate();
    g.BeginUpdate();
    EXPECT_FALSE(g.updatesEnabled());
    g.EndUpdate();
    EXPECT_FALSE(g.updatesEnabled());
    g.EndUpdate();
    EXPECT_TRUE(g.updatesEnabled());
    // One end more than there were begins. The count has to stop at 0: at -1 the next BeginUpdate
    // would only bring it back to 0 and hold nothing back.
    g.EndUpdate();
    EXPECT_EQ(g.UpdateCount(), 0);
    EXPECT_TRUE(g.updatesEnabled());
}

TEST_F(KvGrid, VerticalRangeFromThePageOfTheLastRows)
{
    struct Case
    {
        int clientHeight, page, max;
    };
    // Ten rows of 18 pixels and one-pixel lines, no fixed rows.
    const Case cases[] = {{100, 5, 9}, {95, 4, 9}, {190, 1, 0}, {400, 1, 0}};
    // A row takes 19 pixels with its line. A height of 100 holds five rows (95) with room to
    // spare, page 5; at exactly 95 the page is 4, so the rows of a page must stay below the
    // height. At 190 all ten rows fit, and Min and Max are both 0. Otherwise Max is the last row's
    // index, 9.
    for (const Case& c : cases) {
        TKvStrGrid grid;
        grid.SetFixedRows(0);
        grid.SetRowCount(10);
        grid.SetDefaultRowHeight(18);
        grid.SetClientSize(300, c.clientHeight);
        grid.UpdateScrollRange();
        const TScrollRange v = grid.VerticalRange();
        EXPECT_EQ(v.Min, 0);
        EXPECT_EQ(v.Page, c.page) << c.clientHeight;
        EXPECT_EQ(v.Max, c.max) << c.clientHeight;
    }
}

// A table that grows a row at a time under the grid (a read of a block a line) sets the grid's
// scroll range once, when the program next takes its events, not once a row: each setting
// queues the bars' own events. The grid's own row count and any other change set it at once.
TEST_F(KvGrid, RowsAddedToItsTableSetTheScrollRangeOnceABatch)
{
    struct TCountingGrid : TKvStrGrid
    {
        int Updates = 0;
        // Counts each setting and then passes it on, so the grid still gets a real range and the
        // checks on VerticalRange stay meaningful.
        void UpdateScrollRange() override
        {
            ++Updates;
            TKvStrGrid::UpdateScrollRange();
        }
    };
    // Declared before the grid that shows it, so it is destroyed after the grid and outlives its
    // use.
    TStringGridModel table;
    table.SetColCount(3);
    table.SetRowCount(2);
    TCountingGrid grid;
    grid.SetTable(&table);
    grid.SetDefaultRowHeight(18);
    // Room for a header and twenty rows of 19 pixels, 399 in all.
    grid.SetClientSize(300, 20 * 19 + 19);
    grid.UpdateScrollRange();
    EXPECT_EQ(grid.VerticalRange().Max, grid.VerticalRange().Min) << "two rows fit";

    // The setup above has set the range already; only what the 998 added rows cause is to be
    // counted.
    grid.Updates = 0;
    for (int rows = 3; rows <= 1000; ++rows)
        table.SetRowCount(rows);
    // The update may still be waiting here, so 0 and 1 both pass. After the events have run it
    // must be exactly 1.
    EXPECT_LE(grid.Updates, 1) << "rows added one by one";
    QApplication::processEvents();
    EXPECT_EQ(grid.Updates, 1);
    EXPECT_EQ(grid.VerticalRange().Max, 999);
    // The bar's value is the top row, so it ends where the last page begins: from that top row,
    // Page rows reach index 999.
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), 999 - grid.VerticalRange().Page + 1);

    // Rows waiting, then the grid scrolled: the range it scrolls in holds them.
    for (int rows = 1001; rows <= 1200; ++rows)
        table.SetRowCount(rows);
    // No events have run since the rows were added, so ScrollToRow itself has to take the waiting
    // rows into the range. Row 1190 cannot become the top row, as only ten rows follow from there;
    // the view stops with the last of the 1200 rows at its end.
    EXPECT_TRUE(grid.ScrollToRow(1190));
    EXPECT_EQ(grid.TopRow() + grid.VisibleRowCount(), 1200);

    // The grid's own count, a shrinking table and a new column: at once.
    grid.Updates = 0;
    grid.SetRowCount(1500);
    EXPECT_EQ(grid.VerticalRange().Max, 1499);
    // A table that shrinks cannot wait: until the range is set, the grid could be scrolled to rows
    // that are gone.
    table.SetRowCount(600);
    EXPECT_EQ(grid.VerticalRange().Max, 599);
    // These hundred rows alone would wait for the events. The new column sets the range at once
    // and takes them along, so Max is already 699.
    table.SetRowCount(700);
    table.SetColCount(4);
    EXPECT_EQ(grid.VerticalRange().Max, 699);
    // If the direct setting had left the waiting one in place, running the events would raise this
    // count.
    const int direct = grid.Updates;
    QApplication::processEvents();
    EXPECT_EQ(grid.Updates, direct) << "nothing left waiting";
    // Takes the table away from the grid while both still exist.
    grid.SetTable(nullptr);
}

TEST_F(KvGrid, ScrollToRowStaysInsideTheRange)
{
    g.SetRowCount(100);
    g.SetDefaultRowHeight(18);
    g.SetClientSize(300, 20 * 19 + 19); // header and twenty rows
    g.UpdateScrollRange();
    EXPECT_TRUE(g.ScrollToRow(50));
    EXPECT_EQ(g.TopRow(), 50);
    // A row past the end is not refused but cut to the last possible top row, which leaves row 99
    // at the end of the view.
    g.ScrollToRow(1000);
    EXPECT_EQ(g.TopRow() + g.VisibleRowCount(), 100) << "the last row ends the view";
    // The view is already at its end, so the top row does not change and the result is false.
    // Below the range, -4 is cut to row 1, the first row that scrolls.
    EXPECT_FALSE(g.ScrollToRow(1000));
    g.ScrollToRow(-4);
    EXPECT_EQ(g.TopRow(), 1);
}

TEST_F(KvGrid, UndoExchangesTextsSoASecondUndoRedoes)
{
    Fill(5, 5);
    EXPECT_FALSE(g.CanUndo());
    // Six lines from row 1 need seven rows, so the paste grows the grid from 5. The flags after
    // the delimiter are: transposed, from the current cell, onto the fixed lines, set rows, set
    // columns, grow only.
    g.PasteText(QStringLiteral("p\tq\r\nr\ts\r\nt\r\nu\r\nv\r\nw\r\n"), QLatin1Char('\t'), false, false,
                false, true, false, true);
    EXPECT_EQ(g.RowCount(), 7);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("p"));
    ASSERT_TRUE(g.CanUndo());
    g.Undo();
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("1:1"));
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("2:2"));
    // Undo exchanges the snapshot's texts with the cells' texts, so a second call brings the paste
    // back. The row count stays at 5, so the lines "v" and "w", pasted into rows 5 and 6, do not
    // return.
    g.Undo();
    EXPECT_EQ(g.RowCount(), 5) << "the counts stay at the snapshot's";
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("p"));
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("s"));
    g.ClearUndo();
    EXPECT_FALSE(g.CanUndo());
}

TEST_F(KvGrid, FillDownCopiesTheTopCellOfEachColumn)
{
    Fill(6, 4);
    // The rectangle is left, top, right, bottom: columns 1 and 2, rows 2 to 4. Row 2 is the
    // source; row 5 and column 3 lie just outside and must keep their texts.
    g.FillDown(TGridRect{1, 2, 2, 4});
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("1:2"));
    EXPECT_EQ(g.Cells(2, 3), QStringLiteral("2:2"));
    EXPECT_EQ(g.Cells(1, 5), QStringLiteral("1:5"));
    EXPECT_EQ(g.Cells(3, 4), QStringLiteral("3:4"));
}

// The fill handle's series on a grid that keeps its own table: the series is written below its
// base, the cells beside it stay, and one undo gives the old texts back.
TEST_F(KvGrid, AFillSeriesIsWrittenAndCanBeUndone)
{
    Fill(6, 4);
    g.SetCells(1, 1, QStringLiteral("1"));
    g.SetCells(1, 2, QStringLiteral("2"));
    // The first rectangle is the base holding 1 and 2, the second the base together with the cells
    // to fill. The step of 1 goes on as 3 and 4 in rows 3 and 4.
    g.FillAuto(0, TGridRect{1, 1, 1, 2}, TGridRect{1, 1, 1, 4});
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("3"));
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("4"));
    EXPECT_EQ(g.Cells(1, 5), QStringLiteral("1:5"));
    EXPECT_EQ(g.Cells(2, 3), QStringLiteral("2:3"));
    g.Undo();
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("1:3"));
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("1:4"));
}

TEST_F(KvGrid, SelectAllNeedsRangeSelection)
{
    Fill(6, 4);
    g.SetOptions(g.Options() & ~goRangeSelect);
    g.FocusCell(2, 2, true);
    g.SelectAll();
    // Without range selection the call changes nothing and the single focused cell stays selected.
    // With it, the selection covers the data cells only, columns 1 to 3 and rows 1 to 5 of this 4
    // by 6 grid.
    EXPECT_EQ(g.Selection(), (TGridRect{2, 2, 2, 2}));
    g.SetOptions(g.Options() | goRangeSelect);
    g.SelectAll();
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 3, 5}));
}

TEST_F(KvGrid, CanvasColoursByCellState)
{
    struct Case
    {
        TGridDrawState state;
        TGridOptions extra;
        TColor brush;
        TColor font;
    };
    // Set apart from the highlight colours, so each result shows which rule won. Fixed beats
    // selected, and a cell that is both selected and focused looks plain unless
    // goDrawFocusSelected or goRowSelect is on.
    g.Color = clWindow;
    g.FixedColor = clBtnFace;
    g.Font.SetColor(clNavy);
    const Case cases[] = {
        {gdFixed | gdSelected, 0, clBtnFace, clNavy},
        {0, 0, clWindow, clNavy},
        {gdSelected, 0, clHighlight, clHighlightText},
        {gdSelected | gdFocused, 0, clWindow, clNavy},
        {gdSelected | gdFocused, goDrawFocusSelected, clHighlight, clHighlightText},
        {gdSelected | gdFocused, goRowSelect, clHighlight, clHighlightText},
    };
    for (const Case& c : cases) {
        // Starts from the defaults each time, so an extra option of one case does not carry over
        // to the next.
        g.SetOptions(kDefaultGridOptions | c.extra);
        g.SetCanvasColor(1, 1, c.state);
        EXPECT_EQ(g.Canvas.Brush.Color, c.brush) << int(c.state) << " " << c.extra;
        EXPECT_EQ(g.Canvas.Font.Color(), c.font) << int(c.state) << " " << c.extra;
    }
}

// ---- clipboard text --------------------------------------------------------------------------

TEST_F(KvGrid, CopyWritesTabbedLinesWithQuotesWhereNeeded)
{
    struct Case
    {
        const char* name;
        QStringList cells; // a 2 x 2 selection, row by row
        QString want;
    };
    // Lines end with CR LF, the last one too. A cell holding a tab, a quote or a line break is put
    // in quotes and its own quotes are doubled: say "hi" becomes "say ""hi""". An empty cell
    // beside another is written as nothing between the delimiters.
    const Case cases[] = {
        {"plain", {"a", "b", "c", "d"}, "a\tb\r\nc\td\r\n"},
        {"tab inside", {"x\ty", "b", "c", "d"}, "\"x\ty\"\tb\r\nc\td\r\n"},
        {"quote doubled", {"say \"hi\"", "", "c", "d"}, "\"say \"\"hi\"\"\"\t\r\nc\td\r\n"},
        {"line break quoted", {"two\nlines", "b", "c", "d"}, "\"two\nlines\"\tb\r\nc\td\r\n"},
    };
    for (const Case& c : cases) {
        Fill(5, 5);
        g.SetCells(1, 1, c.cells[0]);
        g.SetCells(2, 1, c.cells[1]);
        g.SetCells(1, 2, c.cells[2]);
        g.SetCells(2, 2, c.cells[3]);
        EXPECT_EQ(g.RangeText(TGridRect{1, 1, 2, 2}, QLatin1Char('\t'), false), c.want) << c.name;
    }
    Fill(5, 5);
    g.SetCells(1, 1, QStringLiteral("a"));
    g.SetCells(2, 1, QStringLiteral("b"));
    g.SetCells(1, 2, QStringLiteral("c"));
    g.SetCells(2, 2, QStringLiteral("d"));
    // A lone empty cell is written as a pair of quotes, so its line is not blank.
    g.SetCells(3, 3, QString());
    EXPECT_EQ(g.RangeText(TGridRect{3, 3, 3, 3}, QLatin1Char('\t'), false), QStringLiteral("\"\"\r\n"));
    // Transposing writes each column as a line: a, b over c, d becomes a, c over b, d.
    EXPECT_EQ(g.RangeText(TGridRect{1, 1, 2, 2}, QChar(0), true), QStringLiteral("a,c\r\nb,d\r\n"))
        << "transposed, zero delimiter writes commas";
}

TEST_F(KvGrid, CopyToClipboardRanges)
{
    Fill(3, 3);
    g.FocusCell(2, 2, true);
    // The last two flags choose the range: true, false takes the selection; false, true the whole
    // grid with its headers; false, false all cells but the headers.
    g.CopyToClipboard(QLatin1Char('\t'), false, true, false);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2:2\r\n"));
    g.CopyToClipboard(QLatin1Char('\t'), false, false, true);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("0:0\t1:0\t2:0\r\n0:1\t1:1\t2:1\r\n0:2\t1:2\t2:2\r\n"));
    g.CopyToClipboard(QLatin1Char('\t'), false, false, false);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1:1\t2:1\r\n1:2\t2:2\r\n"));
}

TEST_F(KvGrid, CutCopiesEmptiesAndCanBeUndone)
{
    Fill(4, 4);
    g.FocusCell(1, 1, true);
    // A last argument of false keeps the first cell as the other corner, so the selection grows to
    // (1, 1) to (2, 2), the four cells the cut takes.
    g.FocusCell(2, 2, false);
    g.CutToClipboard(QLatin1Char('\t'), false, true);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1:1\t2:1\r\n1:2\t2:2\r\n"));
    EXPECT_TRUE(g.Cells(2, 2).isEmpty());
    g.Undo();
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("2:2"));
}

// One paste into a numbered grid, with the sizes and cells wanted after it. Without fromCurrent
// the text starts at the first data cell, whatever the current one is. setRows and setCols fit the
// counts to the text, and upOnly keeps them from shrinking. The cells listed include neighbours
// that must keep their old "c:r" text.
struct PasteCase
{
    const char* name;
    int rows, cols;     // grid before, one fixed row and column
    int curCol, curRow; // current cell
    QString text;
    bool fromCurrent, setRows, setCols, upOnly;
    int wantRows, wantCols;
    std::vector<std::tuple<int, int, const char*>> cells;
};

TEST_F(KvGrid, PasteWritesFieldsAndSizesTheGrid)
{
    // A count that is set is the start index plus the lines or fields: seven lines from row 1 give
    // 8 rows, two lines cut 9 rows to 3, and a widest line of two fields cuts 6 columns to 3. A
    // short line leaves the cells behind its last field alone, while an empty line counts as one
    // empty field and clears its cell.
    const PasteCase cases[] = {
        {"two lines without a final break",
         5,
         5,
         2,
         2,
         "1\r\n2",
         true,
         false,
         false,
         false,
         5,
         5,
         {{2, 2, "1"}, {2, 3, "2"}, {3, 2, "3:2"}}},
        {"from cell (2, 3), grow only",
         5,
         5,
         2,
         3,
         "x\ty\r\nz",
         true,
         true,
         true,
         true,
         5,
         5,
         {{2, 3, "x"}, {3, 3, "y"}, {2, 4, "z"}, {3, 4, "3:4"}}},
        {"seven lines from row 1 grow to 8",
         5,
         5,
         1,
         1,
         "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n",
         false,
         true,
         false,
         true,
         8,
         5,
         {{1, 7, "g"}}},
        {"two lines set 3 rows", 9, 5, 1, 1, "a\r\nb\r\n", false, true, false, false, 3, 5, {{1, 2, "b"}}},
        {"columns set to the widest line",
         3,
         6,
         1,
         1,
         "a\tb\r\nc\r\n",
         false,
         false,
         true,
         false,
         3,
         3,
         {{2, 1, "b"}, {1, 2, "c"}, {2, 2, "2:2"}}},
        {"fields beyond the last column dropped",
         3,
         3,
         1,
         1,
         "a\tb\tc\r\n",
         false,
         false,
         false,
         false,
         3,
         3,
         {{2, 1, "b"}}},
        {"empty line is one empty field",
         4,
         4,
         1,
         1,
         "a\r\n\r\nc\r\n",
         false,
         false,
         false,
         false,
         4,
         4,
         {{1, 2, ""}, {1, 3, "c"}}},
    };
    for (const PasteCase& c : cases) {
        // A grid of its own for each case, since several of them change the counts.
        TKvStrGrid grid;
        grid.SetColCount(c.cols);
        grid.SetRowCount(c.rows);
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.cols; ++col)
                grid.SetCells(col, r, QStringLiteral("%1:%2").arg(col).arg(r));
        grid.FocusCell(c.curCol, c.curRow, true);
        grid.PasteText(c.text, QLatin1Char('\t'), false, c.fromCurrent, false, c.setRows, c.setCols,
                       c.upOnly);
        EXPECT_EQ(grid.RowCount(), c.wantRows) << c.name;
        EXPECT_EQ(grid.ColCount(), c.wantCols) << c.name;
        for (const auto& [col, row, text] : c.cells)
            EXPECT_EQ(grid.Cells(col, row), QString::fromUtf8(text)) << c.name << " at " << col << "," << row;
    }
}

// Text from this system's programs ends its lines with bare line feeds; it used to paste as a
// single line with the line feeds inside the first cell.
TEST_F(KvGrid, PasteOfLineFeedTextGivesOneRowPerLine)
{
    Fill(5, 5);
    g.PasteText(QStringLiteral("a\tb\nc\td\n"), QLatin1Char('\t'), false, false, false, false, false, false);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("a"));
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("b"));
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("c"));
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("d"));
    // In a CR LF text a bare line feed still belongs to its cell.
    g.PasteText(QStringLiteral("x\ny\tz\r\n"), QLatin1Char('\t'), false, false, false, false, false, false);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("x\ny"));
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("z"));
}

// Copy quotes cells that hold the delimiter, quotes or line breaks; paste used to take the
// quotes as text and split at the delimiter inside them.
TEST_F(KvGrid, CopyAndPasteRoundTrip)
{
    const QStringList awkward = {
        "tab\there", "line\r\nbreak", "lf\nonly", "\"quoted\"", "say \"x\"", "",
        "\"",        "a,b",           " spaced ", "\"\"",       "plain",
    };
    // Each delimiter makes another cell critical: "a,b" would split in the comma run and the text
    // with a tab in the tab run, unless copying quotes them and pasting undoes it.
    for (const QChar delim : {QLatin1Char('\t'), QLatin1Char(',')}) {
        TKvStrGrid source;
        source.SetColCount(4);
        source.SetRowCount(4);
        int i = 0;
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c < 4; ++c)
                source.SetCells(c, r, awkward[i++ % awkward.size()]);
        const QString text = source.RangeText(TGridRect{1, 1, 3, 3}, delim, false);

        TKvStrGrid target;
        target.SetColCount(4);
        target.SetRowCount(4);
        target.PasteText(text, delim, false, false, false, false, false, false);
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c < 4; ++c)
                EXPECT_EQ(target.Cells(c, r), source.Cells(c, r))
                    << "delimiter " << int(delim.unicode()) << " cell " << c << "," << r;
    }
    // A single column of one empty cell per line survives too.
    TKvStrGrid source;
    source.SetRowCount(3);
    source.SetCells(1, 1, QStringLiteral("x"));
    const QString text = source.RangeText(TGridRect{1, 1, 1, 2}, QLatin1Char('\t'), false);
    TKvStrGrid target;
    // Starts a row short. Setting the rows gives 3 only if the empty cell's line counts as a line;
    // were it lost, the target would stay at 2.
    target.SetRowCount(2);
    target.PasteText(text, QLatin1Char('\t'), false, false, false, true, false, false);
    EXPECT_EQ(target.RowCount(), 3);
    EXPECT_EQ(target.Cells(1, 1), QStringLiteral("x"));
    EXPECT_TRUE(target.Cells(1, 2).isEmpty());
}

TEST_F(KvGrid, TransposedPasteMirrorsThePlainOne)
{
    Fill(5, 5);
    // Lines become columns: a, b, c go down column 1 and d starts column 2. The second line has
    // one field only, so (2, 2) keeps its text.
    g.PasteText(QStringLiteral("a\tb\tc\r\nd\r\n"), QLatin1Char('\t'), true, false, false, false, false,
                false);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("a"));
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("c"));
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("d"));
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("2:2"));
    // One line of six fields becomes one column of six cells, which with the fixed lines makes 2
    // columns and 7 rows. The single sizing flag given here changes both counts.
    g.PasteText(QStringLiteral("1\t2\t3\t4\t5\t6\r\n"), QLatin1Char('\t'), true, false, false, true, false,
                false);
    EXPECT_EQ(g.ColCount(), 2);
    EXPECT_EQ(g.RowCount(), 7);
    EXPECT_EQ(g.Cells(1, 6), QStringLiteral("6"));
}

} // namespace

namespace {

// Cells made of the characters that matter to the text form: delimiters, quotes, line breaks.
QString RandomCell(std::uint32_t& seed)
{
    static const QString alphabet = QStringLiteral("ab \t,\"\r\n;x");
    // The caller's seed moves on with each step, so successive calls give different cells.
    // Unsigned arithmetic wraps at 32 bits, which is well defined.
    seed = seed * 1664525u + 1013904223u;
    // The top four bits give a length from 0 to 15, so empty cells occur too. The high bits are
    // used because the low bits of such a generator repeat after short periods.
    const int length = int(seed >> 28);
    QString cell;
    for (int i = 0; i < length; ++i) {
        seed = seed * 1664525u + 1013904223u;
        cell += alphabet.at(int((seed >> 16) % alphabet.size()));
    }
    return cell;
}

TEST_F(KvGrid, RandomTablesRoundTripAndRandomTextsPasteSafely)
{
    // A fixed seed makes each run produce the same tables, so a failure can be repeated from the
    // round number it prints.
    std::uint32_t seed = 2024;
    for (int round = 0; round < 200; ++round) {
        TKvStrGrid source;
        source.SetColCount(4);
        source.SetRowCount(5);
        for (int r = 1; r < 5; ++r)
            for (int c = 1; c < 4; ++c)
                source.SetCells(c, r, RandomCell(seed));
        // Even rounds use the comma, odd ones the tab. The alphabet holds both, so a cell may
        // contain the delimiter in use.
        const QChar delim = round % 2 ? QLatin1Char('\t') : QLatin1Char(',');
        const QString text = source.RangeText(TGridRect{1, 1, 3, 4}, delim, false);
        TKvStrGrid target;
        target.SetColCount(4);
        target.SetRowCount(5);
        target.PasteText(text, delim, false, false, false, false, false, false);
        for (int r = 1; r < 5; ++r)
            for (int c = 1; c < 4; ++c)
                ASSERT_EQ(target.Cells(c, r), source.Cells(c, r))
                    << "round " << round << " cell " << c << "," << r;

        // Any text at all pastes without harm, growing the grid as asked.
        QString junk;
        // Cells joined as they are, without quoting, so the text may hold unclosed quotes and lone
        // carriage returns that RangeText would have put in quotes.
        for (int i = 0; i < 40; ++i)
            junk += RandomCell(seed);
        // The flags change with the round number: every third round is transposed, every fifth
        // starts at the current cell, and odd rounds may also shrink the grid.
        target.PasteText(junk, QLatin1Char('\t'), round % 3 == 0, round % 5 == 0, false, true, true,
                         round % 2 == 0);
        // However little the text holds, the fixed row and one data row have to remain.
        EXPECT_GE(target.RowCount(), 2);
    }
}

} // namespace
