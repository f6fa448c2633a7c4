#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "tests/support/RowObjects.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using kvtest::RowTag;
using kvtest::TagRow;
using kvtest::TTagRow;

// A grid of 10 rows x 6 columns with one fixed row and column, every cell named after its
// position and every row carrying an object tagged 100 + its row number.
TStringGridModel& Storage(TStringGridModel& table)
{
    return table;
}
TStringGridModel& Storage(TStringGridView& view)
{
    return *view.WritableTable();
}
template <class TGrid> void FillNamed(TGrid& g)
{
    g.SetColCount(6);
    g.SetRowCount(10);
    for (int r = 0; r < g.RowCount(); ++r) {
        for (int c = 0; c < g.ColCount(); ++c)
            g.SetCells(c, r, QStringLiteral("%1:%2").arg(c).arg(r));
        TagRow(Storage(g), r, 100 + r);
    }
}

TEST(GridModel, CountsNeverDropBelowTheFixedCountsPlusOne)
{
    struct Case
    {
        int fixedRows, fixedCols, rowCount, colCount, wantRows, wantCols;
    };
    const Case cases[] = {
        {1, 1, 0, 1, 2, 2},  // the classic: zero rows, one column with a fixed column
        {1, 1, 1, 5, 2, 5},  // equal to the fixed count
        {0, 0, 0, 0, 1, 1},  // no fixed lines still keeps one cell
        {2, 0, -5, 3, 3, 3}, // negative counts
        {1, 1, 7, 9, 7, 9},  // ordinary values pass
    };
    for (const Case& c : cases) {
        TStringGridModel g;
        g.SetFixedRows(c.fixedRows);
        g.SetFixedCols(c.fixedCols);
        g.SetRowCount(c.rowCount);
        g.SetColCount(c.colCount);
        EXPECT_EQ(g.RowCount(), c.wantRows) << c.rowCount;
        EXPECT_EQ(g.ColCount(), c.wantCols) << c.colCount;
    }
}

TEST(GridModel, HugeCountsAreCutToWhatMemoryHolds)
{
    TStringGridModel g;
    g.SetRowCount(100000);
    g.SetColCount(2'000'000'000);
    EXPECT_EQ(g.ColCount(), 500);
    g.SetCells(499, 99999, QStringLiteral("last"));
    EXPECT_EQ(g.Cells(499, 99999), QStringLiteral("last"));
}

TEST(GridModel, FixedCountThatWouldLeaveNoScrollableLineAddsOne)
{
    TStringGridView g;
    g.SetRowCount(2);
    g.SetFixedRows(2);
    EXPECT_EQ(g.FixedRows(), 2);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_GE(g.Row(), 2);
    EXPECT_GE(g.TopRow(), 2);
}

TEST(GridModel, CellsOutsideTheGridReadEmptyAndIgnoreWrites)
{
    TStringGridModel g;
    g.SetCells(-1, 0, QStringLiteral("x"));
    g.SetCells(0, 99, QStringLiteral("x"));
    const int alive = TTagRow::Alive();
    TagRow(g, 99, 1);
    EXPECT_TRUE(g.Cells(-1, 0).isEmpty());
    EXPECT_TRUE(g.Cells(0, 99).isEmpty());
    EXPECT_EQ(RowTag(g, 99), 0);
    EXPECT_EQ(TTagRow::Alive(), alive) << "an object for a row outside the grid is freed at once";
}

TEST(GridModel, DroppedRowsAndColumnsComeBackEmpty)
{
    TStringGridModel g;
    FillNamed(g);
    g.SetRowCount(3);
    g.SetColCount(3);
    g.SetRowCount(10);
    g.SetColCount(6);
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("2:2"));
    EXPECT_TRUE(g.Cells(1, 5).isEmpty());
    EXPECT_TRUE(g.Cells(4, 1).isEmpty());
    EXPECT_EQ(RowTag(g, 1), 101) << "a row that stays keeps its object whatever the columns do";
    EXPECT_EQ(RowTag(g, 5), 0) << "a row that came back has none";
}

TEST(GridModel, RowsAndColsCopyTextsAndLeaveTheRowObjects)
{
    TStringGridModel g;
    FillNamed(g);
    TStringList row = g.Rows(4);
    ASSERT_EQ(row.Count(), 6);
    EXPECT_EQ(row[3], QStringLiteral("3:4"));
    EXPECT_EQ(row.Objects(3), nullptr);
    const QStringList texts = g.RowCells(4);
    ASSERT_EQ(texts.size(), 6);
    EXPECT_EQ(texts[0], QStringLiteral("0:4"));
    EXPECT_EQ(texts[5], QStringLiteral("5:4"));
    EXPECT_EQ(g.RowCells(99), QStringList(6, QString())) << "a row outside the grid reads as empty cells";

    TStringList two;
    two.Add(QStringLiteral("a"));
    two.Add(QStringLiteral("b"));
    g.SetRows(1, two);
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("a"));
    EXPECT_EQ(RowTag(g, 1), 101) << "new texts, the same row";
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("2:1")) << "cells beyond the list keep their text";

    g.SetCols(5, two);
    EXPECT_EQ(g.Cols(5)[1], QStringLiteral("b"));
    EXPECT_EQ(g.Cells(5, 2), QStringLiteral("5:2"));
}

TEST(GridModel, MovesCarryTextsObjectsAndSizes)
{
    TStringGridView g;
    FillNamed(g);
    g.SetRowHeights(2, 40);
    g.SetColWidths(1, 90);

    g.MoveRow(2, 6);
    EXPECT_EQ(g.Cells(3, 6), QStringLiteral("3:2"));
    EXPECT_EQ(RowTag(g, 6), 102);
    EXPECT_EQ(g.RowHeights(6), 40);
    EXPECT_EQ(g.Cells(3, 2), QStringLiteral("3:3")) << "rows between moved up";

    g.MoveRow(6, 2);
    EXPECT_EQ(g.Cells(3, 2), QStringLiteral("3:2"));
    EXPECT_EQ(g.RowHeights(2), 40);

    g.MoveColumn(1, 4);
    EXPECT_EQ(g.Cells(4, 5), QStringLiteral("1:5"));
    EXPECT_EQ(g.ColWidths(4), 90);
    EXPECT_EQ(g.Cells(1, 5), QStringLiteral("2:5"));
}

// Every row operation of the table takes each row's object along with the row's texts and
// height, and frees the objects of the rows that go, each once.
TEST(GridModel, RowObjectsTravelWithTheirRowsAndAreFreedOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(TStringGridModel&)> op;
        // For each row afterwards the row it came from, -1 for an empty row without object.
        std::vector<int> from;
        // Leading columns whose texts stay where they were.
        int textsStay = 0;
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Case cases[] = {
        {"move down", [](TStringGridModel& g) { g.MoveRow(2, 6); }, {0, 1, 3, 4, 5, 6, 2, 7, 8, 9}},
        {"move up", [](TStringGridModel& g) { g.MoveRow(7, 1); }, {0, 7, 1, 2, 3, 4, 5, 6, 8, 9}},
        {"delete", [](TStringGridModel& g) { g.DeleteRow(3); }, {0, 1, 2, 4, 5, 6, 7, 8, 9}},
        {"delete the last", [](TStringGridModel& g) { g.DeleteRow(9); }, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"delete rows",
         [](TStringGridModel& g) { g.DeleteRows(1, [](int row) { return row % 2 == 1; }); },
         {0, 2, 4, 6, 8}},
        {"delete rows at the end", [](TStringGridModel& g) { g.DeleteRows(7, [](int) { return true; }); },
         {0, 1, 2, 3, 4, 5, 6}},
        {"exchange", [](TStringGridModel& g) { g.ExchangeRows(2, 8); }, {0, 1, 8, 3, 4, 5, 6, 7, 2, 9}},
        {"exchange past a fixed column", [](TStringGridModel& g) { g.ExchangeRows(8, 2, 1); },
         {0, 1, 8, 3, 4, 5, 6, 7, 2, 9}, 1},
        {"permute",
         [](TStringGridModel& g) { EXPECT_TRUE(g.PermuteRows({0, 9, 8, 7, 6, 5, 4, 3, 2, 1})); },
         {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"permute past fixed columns",
         [](TStringGridModel& g) { EXPECT_TRUE(g.PermuteRows({0, 3, 1, 2, 4, 5, 6, 7, 9, 8}, 2)); },
         {0, 3, 1, 2, 4, 5, 6, 7, 9, 8}, 2},
        {"no permutation",
         [](TStringGridModel& g) { EXPECT_FALSE(g.PermuteRows({0, 1, 1, 3, 4, 5, 6, 7, 8, 9})); }, all},
        {"short order", [](TStringGridModel& g) { EXPECT_FALSE(g.PermuteRows({0, 2, 1})); }, all},
        {"insert", [](TStringGridModel& g) { EXPECT_TRUE(g.InsertBlankRow(4)); },
         {0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 9}},
        {"insert at the end", [](TStringGridModel& g) { EXPECT_TRUE(g.InsertBlankRow(10)); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1}},
        {"insert outside", [](TStringGridModel& g) { EXPECT_FALSE(g.InsertBlankRow(11)); }, all},
        {"clear a row", [](TStringGridModel& g) { g.ClearRowCells(5); }, {0, 1, 2, 3, 4, -1, 6, 7, 8, 9}},
        {"fewer rows", [](TStringGridModel& g) { g.SetRowCount(4); }, {0, 1, 2, 3}},
        {"take and give back",
         [](TStringGridModel& g) {
             std::unique_ptr<TRowObject> held = g.TakeRowObject(2);
             EXPECT_EQ(g.RowObject(2), nullptr);
             g.SetRowObject(2, std::move(held));
         },
         all},
        {"columns change", [](TStringGridModel& g) { g.MoveColumn(1, 4); g.DeleteColumn(0); g.SetColCount(9); },
         all, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int alive = TTagRow::Alive();
        {
            TStringGridView g;
            FillNamed(g);
            g.SetRowHeights(2, 40);
            c.op(*g.WritableTable());
            ASSERT_EQ(g.RowCount(), static_cast<int>(c.from.size()));
            int kept = 0;
            for (int r = 0; r < g.RowCount(); ++r) {
                const int from = c.from[static_cast<size_t>(r)];
                EXPECT_EQ(RowTag(g, r), from >= 0 ? 100 + from : 0) << "row " << r;
                EXPECT_EQ(g.RowHeights(r), from == 2 ? 40 : g.DefaultRowHeight()) << "row " << r;
                if (c.textsStay >= 0)
                    for (int col = 0; col < g.ColCount(); ++col) {
                        const int textRow = col < c.textsStay ? r : from;
                        EXPECT_EQ(g.Cells(col, r),
                                  textRow >= 0 ? QStringLiteral("%1:%2").arg(col).arg(textRow) : QString())
                            << "cell " << col << ", " << r;
                    }
                kept += from >= 0 ? 1 : 0;
            }
            EXPECT_EQ(TTagRow::Alive() - alive, kept) << "the objects of the rows that went are freed";
        }
        EXPECT_EQ(TTagRow::Alive(), alive) << "the table frees what its rows hold";
    }
}

TEST(GridModel, ReorderedRowsKeepTheCurrentRowOnItsContent)
{
    TStringGridView g;
    FillNamed(g);
    g.FocusCell(2, 3, true);
    ASSERT_TRUE(g.PermuteRows({0, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(g.Row(), 7);
    EXPECT_EQ(g.Col(), 2);
    ASSERT_TRUE(g.InsertBlankRow(1));
    EXPECT_EQ(g.Cells(2, g.Row() + 1), QStringLiteral("2:3")) << "an insert leaves the current row where it is";
}

TEST(GridModel, LookupsFollowExchangedPermutedAndInsertedRows)
{
    TStringGridModel g;
    FillNamed(g);
    ASSERT_EQ(g.FindInColumn(2, QStringLiteral("2:5")), 5);
    g.ExchangeRows(5, 1);
    EXPECT_EQ(g.FindInColumn(2, QStringLiteral("2:5")), 1);
    ASSERT_TRUE(g.PermuteRows({0, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(g.FindInColumn(2, QStringLiteral("2:5")), 9);
    ASSERT_TRUE(g.InsertBlankRow(2));
    EXPECT_EQ(g.FindInColumn(2, QStringLiteral("2:5")), 10);
    EXPECT_EQ(g.FindInColumn(2, QStringLiteral("2:1")), 6);
    g.ExchangeRows(6, 10, 3);
    EXPECT_EQ(g.FindInColumn(2, QStringLiteral("2:5")), 10) << "columns before the first exchanged stay";
}

TEST(GridModel, DeleteRowAndColumnKeepOneScrollableLine)
{
    TStringGridModel g;
    FillNamed(g);
    g.DeleteRow(3);
    EXPECT_EQ(g.RowCount(), 9);
    EXPECT_EQ(g.Cells(0, 3), QStringLiteral("0:4"));
    g.DeleteColumn(0);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.Cells(0, 3), QStringLiteral("1:4"));

    TStringGridModel small;
    small.SetRowCount(2);
    small.SetCells(1, 1, QStringLiteral("keep"));
    small.DeleteRow(1);
    EXPECT_EQ(small.RowCount(), 2);
    EXPECT_EQ(small.Cells(1, 1), QStringLiteral("keep"));
}

// Rows of 18 pixels and columns of 50 with one-pixel lines in a client area of 300 x 100.
class GridGeometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g.SetRowCount(50);
        g.SetColCount(20);
        g.SetDefaultRowHeight(18);
        g.SetDefaultColWidth(50);
        g.SetClientSize(300, 100);
    }
    TStringGridView g;
};

TEST_F(GridGeometry, CellRectsFollowTheScrollPosition)
{
    EXPECT_EQ(g.CellRect(0, 0), TRect(0, 0, 50, 18));
    EXPECT_EQ(g.CellRect(1, 1), TRect(51, 19, 101, 37));
    g.SetTopRow(10);
    g.SetLeftCol(3);
    EXPECT_EQ(g.CellRect(1, 1), TRect()) << "scrolled away";
    EXPECT_EQ(g.CellRect(3, 10), TRect(51, 19, 101, 37));
    EXPECT_EQ(g.CellRect(0, 11), TRect(0, 38, 50, 56)) << "fixed column stays";
    EXPECT_EQ(g.CellRect(3, 40), TRect()) << "below the client area";
}

TEST_F(GridGeometry, MouseFindsTheCellUnderIt)
{
    struct Case
    {
        int x, y, col, row;
    };
    g.SetTopRow(5);
    const Case cases[] = {
        {0, 0, 0, 0},    {49, 17, 0, 0},   {50, 18, 0, 0}, // the grid line belongs to the cell before it
        {51, 19, 1, 5},  {101, 38, 1, 6},  {102, 38, 2, 6},  {299, 99, 5, 9},
        {-1, 5, -1, -1}, {300, 5, -1, -1}, {5, 100, -1, -1},
    };
    for (const Case& c : cases) {
        const TGridCoord cell = g.MouseCoord(c.x, c.y);
        EXPECT_EQ(cell.X, c.col) << c.x << "," << c.y;
        EXPECT_EQ(cell.Y, c.row) << c.x << "," << c.y;
    }
}

TEST_F(GridGeometry, VisibleCountsAndScrollIntoView)
{
    // 100 - 19 fixed = 81 pixels: four whole rows of 19 (the last line may fall outside).
    EXPECT_EQ(g.VisibleRowCount(), 4);
    EXPECT_EQ(g.VisibleColCount(), 4);
    g.ScrollIntoView(1, 30);
    EXPECT_EQ(g.TopRow(), 27);
    g.ScrollIntoView(1, 3);
    EXPECT_EQ(g.TopRow(), 3);
    g.ScrollIntoView(12, 3);
    EXPECT_EQ(g.LeftCol(), 9);
}

TEST_F(GridGeometry, BoxRectCoversTheVisiblePartOfARange)
{
    g.SetTopRow(10);
    EXPECT_EQ(g.BoxRect(TGridRect{1, 8, 2, 11}), TRect(51, 19, 153, 57)) << "starts at the first visible row";
    EXPECT_EQ(g.BoxRect(TGridRect{1, 2, 2, 5}), TRect()) << "wholly scrolled away";
    EXPECT_EQ(g.BoxRect(TGridRect{0, 0, 19, 49}), TRect(0, 0, 300, 100));
}

TEST(GridModel, SelectionFollowsAnchorAndCurrentCell)
{
    TStringGridView g;
    FillNamed(g);
    g.FocusCell(2, 3, true);
    g.FocusCell(4, 6, false);
    EXPECT_EQ(g.Selection(), (TGridRect{2, 3, 4, 6}));
    EXPECT_EQ(g.Current(), (TGridCoord{4, 6}));

    g.SetAnchor(TGridCoord{1, 1});
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 4, 6}));
    EXPECT_EQ(g.Current(), (TGridCoord{4, 6})) << "the current cell does not move";

    g.SetOptions(g.Options() | goRowSelect);
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 5, 6}));

    g.SetOptions(g.Options() & ~(goRangeSelect | goRowSelect));
    g.FocusCell(3, 3, false);
    EXPECT_EQ(g.Selection(), (TGridRect{3, 3, 3, 3})) << "no ranges without range selection";
}

TEST(GridModel, SetSelectionKeepsACurrentCellInsideIt)
{
    TStringGridView g;
    FillNamed(g);
    g.FocusCell(3, 4, true);
    g.SetSelection(TGridRect{1, 1, 5, 9});
    EXPECT_EQ(g.Current(), (TGridCoord{3, 4}));
    g.SetSelection(TGridRect{4, 5, 2, 2});
    EXPECT_EQ(g.Selection(), (TGridRect{2, 2, 4, 5})) << "corners in any order";
    g.SetSelection(TGridRect{0, 0, 99, 99});
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 5, 9})) << "clamped to the scrollable cells";
    g.SetRowCount(4);
    EXPECT_EQ(g.Selection().Bottom, 3);
    EXPECT_LE(g.Row(), 3);
}

} // namespace

namespace {

// What FindInColumn must answer, found the slow way.
int ScanColumn(const TStringGridModel& g, int col, const QString& text, int fromRow)
{
    for (int r = fromRow; r < g.RowCount(); ++r) {
        if (g.Cells(col, r) == text)
            return r;
    }
    return -1;
}

// Every change of the cells or rows keeps look-ups by column text right: each case starts
// from a table whose index is built (so the change has to be followed, not just indexed
// afresh), changes it, and then every text once in the table, and some never in it, are
// looked up from row 0 and from row 1 and compared with a scan.
TEST(GridModel, FindInColumnFollowsEveryChange)
{
    constexpr int Key = 2;
    struct Case
    {
        const char* Name;
        std::function<void(TStringGridModel&)> Change;
    };
    const Case cases[] = {
        {"rename a row", [](TStringGridModel& g) { g.SetCells(Key, 3, u"new"_qs); }},
        {"rename onto an earlier name", [](TStringGridModel& g) { g.SetCells(Key, 6, u"a"_qs); }},
        {"rename onto a later name", [](TStringGridModel& g) { g.SetCells(Key, 1, u"e"_qs); }},
        {"rename the first of two", [](TStringGridModel& g) { g.SetCells(Key, 2, u"x"_qs); }},
        {"rename the second of two", [](TStringGridModel& g) { g.SetCells(Key, 5, u"x"_qs); }},
        {"empty a name", [](TStringGridModel& g) { g.SetCells(Key, 4, QString()); }},
        {"another column", [](TStringGridModel& g) { g.SetCells(Key + 1, 4, u"b"_qs); }},
        {"clear a row", [](TStringGridModel& g) { g.ClearRowCells(2); }},
        {"row set from a list",
         [](TStringGridModel& g) {
             TStringList list;
             list.SetCommaText(u"p,q,e,s"_qs);
             g.SetRows(1, list);
         }},
        {"column set from a list",
         [](TStringGridModel& g) {
             TStringList list;
             list.SetCommaText(u"t,e,d,c,b,a"_qs);
             g.SetCols(Key, list);
         }},
        {"rows added and named",
         [](TStringGridModel& g) {
             for (const QString& name : {u"g"_qs, u"b"_qs, u"h"_qs}) {
                 const int row = g.RowCount();
                 g.SetRowCount(row + 1);
                 g.SetCells(Key, row, name);
             }
         }},
        {"rows dropped at the end", [](TStringGridModel& g) { g.SetRowCount(4); }},
        {"first of two dropped at the end",
         [](TStringGridModel& g) {
             g.SetCells(Key, 7, u"y"_qs);
             g.SetCells(Key, 8, u"y"_qs);
             g.FindInColumn(Key, u"y"_qs);
             g.SetRowCount(8);
         }},
        {"row deleted", [](TStringGridModel& g) { g.DeleteRow(2); }},
        {"row moved down", [](TStringGridModel& g) { g.MoveRow(1, 7); }},
        {"row moved up", [](TStringGridModel& g) { g.MoveRow(7, 1); }},
        {"column moved over the key", [](TStringGridModel& g) { g.MoveColumn(1, Key); }},
        {"column deleted before the key", [](TStringGridModel& g) { g.DeleteColumn(0); }},
        {"columns cut", [](TStringGridModel& g) { g.SetColCount(Key); }},
        {"columns grown", [](TStringGridModel& g) { g.SetColCount(9); }},
        {"everything emptied",
         [](TStringGridModel& g) {
             g.SetFixedRows(0);
             g.SetRowCount(1);
             g.ClearRowCells(0);
         }},
    };
    // Names with duplicates: "x" in rows 2 and 5, "t" (a template) in row 0 and row 7.
    const QStringList names = {u"t"_qs, u"a"_qs, u"x"_qs, u"b"_qs, u"c"_qs,
                               u"x"_qs, u"d"_qs, u"t"_qs, u"e"_qs};
    QStringList probes = names;
    probes << u"new"_qs << u"g"_qs << u"h"_qs << u"p"_qs << u"q"_qs << u"s"_qs << u"y"_qs << u"absent"_qs
           << u"2:3"_qs;
    for (const Case& c : cases) {
        TStringGridModel g;
        g.SetColCount(5);
        g.SetRowCount(static_cast<int>(names.size()));
        for (int r = 0; r < g.RowCount(); ++r) {
            for (int col = 0; col < g.ColCount(); ++col)
                g.SetCells(col, r, col == Key ? names[r] : QStringLiteral("%1:%2").arg(col).arg(r));
        }
        for (const QString& name : probes)
            ASSERT_EQ(g.FindInColumn(Key, name), ScanColumn(g, Key, name, 0)) << c.Name;
        c.Change(g);
        for (int col : {Key, Key + 1}) {
            for (const QString& name : probes) {
                for (int from : {0, 1}) {
                    EXPECT_EQ(g.FindInColumn(col, name, from), ScanColumn(g, col, name, from))
                        << c.Name << ": " << name.toStdString() << " in column " << col << " from " << from;
                }
            }
            // Back to the key column after looking in another.
            for (const QString& name : probes)
                EXPECT_EQ(g.FindInColumn(Key, name), ScanColumn(g, Key, name, 0)) << c.Name;
        }
    }
}

TEST(GridModel, FindInColumnOutsideTheGridAndEmptyText)
{
    TStringGridModel g;
    g.SetColCount(3);
    g.SetRowCount(4);
    g.SetCells(1, 2, u"a"_qs);
    EXPECT_EQ(g.FindInColumn(-1, u"a"_qs), -1);
    EXPECT_EQ(g.FindInColumn(3, u"a"_qs), -1);
    EXPECT_EQ(g.FindInColumn(1, u"a"_qs, -5), 2);
    EXPECT_EQ(g.FindInColumn(1, u"a"_qs, 3), -1);
    // Empty cells are found too, by a scan.
    EXPECT_EQ(g.FindInColumn(1, QString(), 2), 3);
}

// A table keeps each distinct text once and lets it go with the last cell that holds it. After
// every operation the texts the cells show must stay theirs while fresh texts take the room of
// those that went (a text let go too early would show a fresh one), and the table must hold
// exactly the texts its cells show (a text kept too long is memory that never comes back).
TEST(GridModel, TextsStayWhileACellHoldsThemAndGoWithTheLast)
{
    struct Case
    {
        const char* Name;
        std::function<void(TStringGridModel&)> Change;
    };
    const Case cases[] = {
        {"a shared text overwritten", [](TStringGridModel& g) { g.SetCells(1, 2, u"new"_qs); }},
        {"the only holder overwritten", [](TStringGridModel& g) { g.SetCells(2, 3, u"new"_qs); }},
        {"a cell set to its own text", [](TStringGridModel& g) { g.SetCells(2, 3, g.Cells(2, 3)); }},
        {"a text copied, then its first holder overwritten",
         [](TStringGridModel& g) {
             g.SetCells(0, 1, g.Cells(2, 3));
             g.SetCells(2, 3, u"new"_qs);
         }},
        {"a cell emptied", [](TStringGridModel& g) { g.SetCells(2, 4, QString()); }},
        {"an empty text that is not null", [](TStringGridModel& g) { g.SetCells(2, 4, u""_qs); }},
        {"rows dropped at the end", [](TStringGridModel& g) { g.SetRowCount(4); }},
        {"columns cut", [](TStringGridModel& g) { g.SetColCount(2); }},
        {"a row deleted", [](TStringGridModel& g) { g.DeleteRow(3); }},
        {"every other row deleted", [](TStringGridModel& g) { g.DeleteRows(1, [](int r) { return r % 2 == 1; }); }},
        {"a column deleted", [](TStringGridModel& g) { g.DeleteColumn(2); }},
        {"a row cleared", [](TStringGridModel& g) { g.ClearRowCells(5); }},
        {"a row set from a list",
         [](TStringGridModel& g) {
             TStringList list;
             list.SetCommaText(u"p,s,q"_qs);
             g.SetRows(2, list);
         }},
        {"a column set from a list",
         [](TStringGridModel& g) {
             TStringList list;
             list.SetCommaText(u"p,s,p,q"_qs);
             g.SetCols(2, list);
         }},
        {"rows moved, exchanged, permuted and inserted",
         [](TStringGridModel& g) {
             g.MoveRow(1, 6);
             g.ExchangeRows(2, 5, 1);
             std::vector<int> order(static_cast<size_t>(g.RowCount()));
             for (size_t i = 0; i < order.size(); ++i)
                 order[i] = static_cast<int>(order.size() - 1 - i);
             g.PermuteRows(order);
             g.InsertBlankRow(3);
             g.MoveColumn(0, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Column 1 holds one text shared by every row, column 2 a text of each row's own.
        TStringGridModel g;
        g.SetColCount(3);
        g.SetRowCount(8);
        for (int r = 0; r < g.RowCount(); ++r) {
            g.SetCells(0, r, QString::number(r % 3));
            g.SetCells(1, r, u"s"_qs);
            g.SetCells(2, r, u"own "_qs + QString::number(r));
        }
        c.Change(g);
        std::vector<QStringList> shown;
        for (int r = 0; r < g.RowCount(); ++r)
            shown.push_back(g.RowCells(r));
        // Fresh texts in a column of their own take the room of every text that went.
        const int cols = g.ColCount();
        g.SetColCount(cols + 1);
        for (int r = 0; r < g.RowCount(); ++r)
            g.SetCells(cols, r, u"fresh "_qs + QString::number(r));
        QSet<QString> distinct;
        for (int r = 0; r < g.RowCount(); ++r) {
            QStringList cells = g.RowCells(r);
            cells.removeLast();
            EXPECT_EQ(cells, shown[static_cast<size_t>(r)]) << "row " << r;
            for (const QString& text : g.RowCells(r))
                if (!text.isEmpty())
                    distinct.insert(text);
        }
        EXPECT_EQ(g.DistinctTexts(), static_cast<std::size_t>(distinct.size()));
    }
    // A text handed in from the table itself is taken before the cell lets go of its own.
    TStringGridModel g;
    g.SetColCount(2);
    g.SetRowCount(3);
    g.SetCells(1, 1, u"own"_qs);
    g.SetCells(1, 1, g.Cells(1, 1));
    EXPECT_EQ(g.Cells(1, 1), u"own"_qs);
    g.SetCells(1, 2, g.Cells(1, 1));
    g.SetCells(1, 1, u"new"_qs);
    EXPECT_EQ(g.Cells(1, 2), u"own"_qs);
    EXPECT_EQ(g.DistinctTexts(), 2u);
}

// A joined text of megabytes (a block name) is made whole once and then shared by its readers,
// each paint of its cell and each page; a number it gave up reads the text now given it.
TEST(GridModel, LongJoinedTextIsMadeWholeOnceForItsReaders)
{
    const QString lead(1 << 20, u'N');
    TStringGridModel g;
    g.SetColCount(2);
    g.SetRowCount(2);
    g.SetCells(1, 1, TJoinedText{lead, u'(', u"S1"_qs, u')'});
    const QString read = g.Cells(1, 1);
    EXPECT_EQ(read, lead + u"(S1)"_qs);
    EXPECT_EQ(g.Cells(1, 1).constData(), read.constData()) << "made whole again";
    g.SetCells(1, 1, QString());
    g.SetCells(1, 1, TJoinedText{lead, u'(', u"S2"_qs, u')'});
    g.SetCells(0, 1, TJoinedText{lead, u'[', u"S3"_qs, u']'});
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(g.Cells(1, 1), lead + u"(S2)"_qs) << "round " << round;
        EXPECT_EQ(g.Cells(0, 1), lead + u"[S3]"_qs) << "round " << round;
    }
}

// A text written as a lead and a part is the same text as the plain one of its characters:
// it reads whole, is found by its whole text, meets a plain cell of the same characters as one
// text, and goes, with its lead and part, with its last holder, whichever form that holder
// was given. A copy to another table keeps it joined.
TEST(GridModel, JoinedTextsReadFindAndGoAsTheirWholeText)
{
    const TJoinedText first{u"weather"_qs, u'(', u"S1"_qs, u')'};
    const TJoinedText second{u"weather"_qs, u'(', u"S2"_qs, u')'};
    TStringGridModel g;
    g.SetColCount(3);
    g.SetRowCount(6);
    g.SetCells(1, 1, first);
    g.SetCells(1, 2, second);
    g.SetCells(2, 2, u"S2"_qs);
    EXPECT_EQ(g.Cells(1, 1), u"weather(S1)"_qs);
    EXPECT_EQ(g.RowCells(2), (QStringList{QString(), u"weather(S2)"_qs, u"S2"_qs}));
    EXPECT_EQ(g.FindInColumn(1, u"weather(S2)"_qs), 2);
    EXPECT_EQ(g.FindInColumn(1, u"weather(S3)"_qs), -1);
    // The lead once, the parts and the two joined texts ("S2" shared with the plain cell).
    EXPECT_EQ(g.DistinctTexts(), 5u);

    // The same characters, plain or joined another way, are the one text already held.
    g.SetCells(1, 3, u"weather(S1)"_qs);
    g.SetCells(1, 4, TJoinedText{u"weather(S"_qs, 0, u"1)"_qs, 0});
    EXPECT_EQ(g.DistinctTexts(), 5u);
    EXPECT_EQ(g.FindInColumn(1, u"weather(S1)"_qs, 2), 3);
    // No mark and an empty lead or part is a plain text; marks alone are a text too.
    g.SetCells(0, 1, TJoinedText{QString(), 0, u"S2"_qs, 0});
    g.SetCells(0, 2, TJoinedText{QString(), u'(', QString(), u')'});
    EXPECT_EQ(g.Cells(0, 1), u"S2"_qs);
    EXPECT_EQ(g.Cells(0, 2), u"()"_qs);
    EXPECT_EQ(g.FindInColumn(0, u"()"_qs), 2);

    // Copied into another table a joined text stays one, and reads the same.
    TStringGridModel copy;
    copy.SetColCount(3);
    copy.SetRowCount(6);
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c)
            copy.CopyCell(c, r, g, c, r);
    for (int r = 0; r < g.RowCount(); ++r)
        EXPECT_EQ(copy.RowCells(r), g.RowCells(r)) << "row " << r;
    EXPECT_EQ(copy.DistinctTexts(), g.DistinctTexts());

    // Every holder of "weather(S1)" goes, plain and joined: the text and its part "S1" go, the
    // lead stays for "weather(S2)".
    g.SetCells(0, 2, QString());
    g.SetCells(1, 1, QString());
    g.SetCells(1, 3, u"x"_qs);
    g.DeleteRow(4);
    EXPECT_EQ(g.FindInColumn(1, u"weather(S1)"_qs), -1);
    EXPECT_EQ(g.DistinctTexts(), 4u); // weather, S2, weather(S2), x
    g.SetRowCount(2);
    g.SetCells(2, 1, QString());
    g.SetCells(0, 1, QString());
    EXPECT_EQ(g.DistinctTexts(), 0u);
    // The numbers freed are taken again by plain texts, which read as themselves.
    g.SetCells(1, 1, u"plain"_qs);
    g.SetCells(2, 1, first);
    EXPECT_EQ(g.RowCells(1), (QStringList{QString(), u"plain"_qs, u"weather(S1)"_qs}));
}

// Wherever a text is cut into a lead and a part, with or without marks, it is the one text held
// plain: a long text included, whatever its characters' places fall on.
TEST(GridModel, AJoinedTextCutAnywhereIsThePlainTextOfItsCharacters)
{
    const QString whole = u"weather(S1)"_qs + QString(1037, u'x') + u"\U0001F600(S2)"_qs;
    TStringGridModel g;
    g.SetColCount(1);
    g.SetRowCount(2);
    g.SetCells(0, 0, whole);
    for (qsizetype at = 0; at <= whole.size(); ++at) {
        g.SetCells(0, 1, TJoinedText{whole.left(at), 0, whole.mid(at), 0});
        ASSERT_EQ(g.DistinctTexts(), 1u) << "cut at " << at;
        ASSERT_EQ(g.Cells(0, 1), whole) << "cut at " << at;
    }
    // With its marks too.
    const qsizetype open = whole.lastIndexOf(u'(');
    g.SetCells(0, 1, TJoinedText{whole.left(open), u'(', whole.mid(open + 1, whole.size() - open - 2), u')'});
    EXPECT_EQ(g.DistinctTexts(), 1u);
}

// The start of a cell is the start of its whole text, plain or joined, whatever the count of
// units asked, and never ends on the first half of a pair.
TEST(GridModel, ACellsStartIsTheStartOfItsWholeText)
{
    const QString lead = u"weather\U0001F600"_qs;
    const TJoinedText joined{lead, u'(', u"Nor\U0001F600th"_qs, u')'};
    const QString whole = joined.ToString();
    TStringGridModel g;
    g.SetColCount(2);
    g.SetRowCount(1);
    g.SetCells(0, 0, joined);
    g.SetCells(1, 0, whole);
    for (int col = 0; col < 2; ++col) {
        for (qsizetype units = -1; units <= whole.size() + 2; ++units) {
            const QString start = g.CellStart(col, 0, units);
            QString expected = whole.left(std::max<qsizetype>(units, 0));
            if (!expected.isEmpty() && expected.back().isHighSurrogate())
                expected.chop(1);
            EXPECT_EQ(start, expected) << col << ", " << units;
        }
    }
    EXPECT_EQ(g.CellStart(0, 1, 5), QString());
}

// Records what a table tells its listeners, one entry a report.
class TReportLog : public TTableListener
{
public:
    QStringList Reports;
    void TableCellsChanged(const TGridRect& c) override
    {
        Reports << QStringLiteral("cells %1,%2-%3,%4").arg(c.Left).arg(c.Top).arg(c.Right).arg(c.Bottom);
    }
    void TableSizeChanged(int, int) override { Reports << u"size"_qs; }
    void TableFixedChanged() override { Reports << u"fixed"_qs; }
    void TableRowMoved(int from, int to) override
    {
        Reports << QStringLiteral("moved %1>%2").arg(from).arg(to);
    }
    void TableColumnMoved(int, int) override { Reports << u"column moved"_qs; }
    void TableColumnDeleted(int col) override { Reports << QStringLiteral("column %1 deleted").arg(col); }
    void TableRowsDeleted(const std::vector<int>& newIndex) override
    {
        QStringList to;
        for (const int i : newIndex)
            to << QString::number(i);
        Reports << u"deleted "_qs + to.join(u',');
    }
    void TableRowsPermuted(const std::vector<int>&) override { Reports << u"permuted"_qs; }
    void TableRowsExchanged(int a, int b) override
    {
        Reports << QStringLiteral("exchanged %1,%2").arg(a).arg(b);
    }
    void TableRowInserted(int row) override { Reports << QStringLiteral("inserted %1").arg(row); }
    void TableGoing() override { Reports << u"going"_qs; }
};

// Whoever shows a table hears of each operation once, bulk ones included, with where the rows
// went; a listener that left hears nothing more.
TEST(GridModel, ListenersHearOfEachOperationOnce)
{
    struct Case
    {
        const char* what;
        std::function<void(TStringGridModel&)> change;
        QStringList reports;
    };
    const Case cases[] = {
        {"a cell", [](TStringGridModel& t) { t.SetCells(2, 3, u"x"_qs); }, {u"cells 2,3-2,3"_qs}},
        {"a row of texts",
         [](TStringGridModel& t) {
             TStringList l;
             l.SetCommaText(u"a,b,c"_qs);
             t.SetRows(2, l);
         },
         {u"cells 0,2-2,2"_qs}},
        {"a row emptied", [](TStringGridModel& t) { t.ClearRowCells(1); }, {u"cells 0,1-3,1"_qs}},
        {"a row moved", [](TStringGridModel& t) { t.MoveRow(1, 4); }, {u"moved 1>4"_qs}},
        {"a row deleted",
         [](TStringGridModel& t) { t.DeleteRow(2); },
         {u"deleted 0,1,-1,2,3,4"_qs, u"size"_qs}},
        {"rows deleted in one pass",
         [](TStringGridModel& t) { t.DeleteRows(1, [](int r) { return r == 1 || r == 4; }); },
         {u"deleted 0,-1,1,2,-1,3"_qs, u"size"_qs}},
        {"rows reordered",
         [](TStringGridModel& t) {
             t.PermuteRows({0, 5, 4, 3, 2, 1});
         },
         {u"permuted"_qs}},
        {"rows exchanged", [](TStringGridModel& t) { t.ExchangeRows(1, 5); }, {u"exchanged 1,5"_qs}},
        {"a row inserted", [](TStringGridModel& t) { t.InsertBlankRow(2); }, {u"size"_qs, u"inserted 2"_qs}},
        {"a row added at the end", [](TStringGridModel& t) { t.InsertBlankRow(6); }, {u"size"_qs}},
        {"a column deleted",
         [](TStringGridModel& t) { t.DeleteColumn(1); },
         {u"column 1 deleted"_qs, u"size"_qs}},
        {"header rows", [](TStringGridModel& t) { t.SetFixedRows(2); }, {u"fixed"_qs}},
        {"nothing changes", [](TStringGridModel& t) { t.SetRowCount(6); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStringGridModel table;
        table.SetColCount(4);
        table.SetRowCount(6);
        TReportLog log, gone;
        table.AddListener(&log);
        table.AddListener(&gone);
        table.RemoveListener(&gone);
        c.change(table);
        EXPECT_EQ(log.Reports, c.reports);
        EXPECT_TRUE(gone.Reports.isEmpty());
        table.RemoveListener(&log);
    }
    TReportLog log;
    {
        TStringGridModel table;
        table.AddListener(&log);
    }
    EXPECT_EQ(log.Reports, QStringList{u"going"_qs});
}

} // namespace
