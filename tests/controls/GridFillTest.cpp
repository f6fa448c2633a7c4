/*
 * Checks the fill functions on a grid model without a window or mouse: the series written, the
 * hint, the date parser, the reach of a double press, the handle's hit area and the range of a
 * drag. FillSeriesRange takes a base block and a range that contains it, and writes the cells
 * outside the base. RunSeries wraps that call for the big table of series, while the other tests
 * call the functions directly. Where a table of cases shares one grid, the rows are cleared before
 * each case, as leftovers would change the outcome.
 */
#include "controls/GridFill.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The side of the base on which new cells are written, which is also the one edge of the range
// that moves.
enum class TWay
{
    Down,
    Up,
    Right,
    Left
};

// A model of 40 rows and 10 columns, one fixed row and column, with the date and decimal
// separators pinned so the date forms read the same on every machine.
class GridFill : public ::testing::Test
{
protected:
    // Sets the size the tests count on: the last row is 39 and the last column 9.
    void SetUp() override
    {
        grid.SetColCount(10);
        grid.SetRowCount(40);
    }

    TScopedFormatSettings settings{InvariantFormatSettings()};
    // The view is used for reading, hints and geometry; FillSeriesRange gets the model behind it
    // through WritableTable.
    TStringGridView grid;
};

// One fill and its outcome. The expected list holds count entries, since RunSeries returns that
// many and the two are compared whole.
struct TSeriesCase
{
    const char* name;
    std::vector<QString> base; // in reading order: top to bottom, or left to right
    TWay way;
    int count;
    // Passes ssCtrl to the fill, which swaps copying and counting for a lone value and makes a
    // pair repeat its edge.
    bool ctrl;
    std::vector<QString> expected; // from the cell next to the base outwards
};

// Lays the base out in column 3 (or row 20) far enough from the edges for any direction, fills
// and reads back the new cells in order of distance from the base.
std::vector<QString> RunSeries(TStringGridModel& grid, const TSeriesCase& c)
{
    const int n = static_cast<int>(c.base.size());
    const bool vertical = c.way == TWay::Down || c.way == TWay::Up;
    // Two values give rows 15 to 16 of column 3, or columns 3 to 4 of row 20. Going left there are
    // two free columns, 2 and 1, before the fixed column 0, so a case to the left may ask for at
    // most 2 cells.
    TGridRect base = vertical ? TGridRect{3, 15, 3, 15 + n - 1} : TGridRect{3, 20, 3 + n - 1, 20};
    for (int i = 0; i < n; ++i) {
        if (vertical)
            grid.SetCells(3, 15 + i, c.base[static_cast<size_t>(i)]);
        else
            grid.SetCells(3 + i, 20, c.base[static_cast<size_t>(i)]);
    }
    // Starts as the base and grows at one edge, so the range always contains the base.
    TGridRect range = base;
    switch (c.way) {
    case TWay::Down:
        range.Bottom += c.count;
        break;
    case TWay::Up:
        range.Top -= c.count;
        break;
    case TWay::Right:
        range.Right += c.count;
        break;
    case TWay::Left:
        range.Left -= c.count;
        break;
    }
    FillSeriesRange(grid, c.ctrl ? ssCtrl : 0, base, range);
    std::vector<QString> out;
    // Counts from 1, the cell touching the base. Going up or left this reads against the grid's
    // order, so the first entry is the nearest cell in all four directions.
    for (int k = 1; k <= c.count; ++k) {
        switch (c.way) {
        case TWay::Down:
            out.push_back(grid.Cells(3, base.Bottom + k));
            break;
        case TWay::Up:
            out.push_back(grid.Cells(3, base.Top - k));
            break;
        case TWay::Right:
            out.push_back(grid.Cells(base.Right + k, 20));
            break;
        case TWay::Left:
            out.push_back(grid.Cells(base.Left - k, 20));
            break;
        }
    }
    return out;
}

TEST_F(GridFill, SeriesContinueTheBase)
{
    // The step is taken in the direction of the fill: 3 above 1 filled upwards goes on with 5 and
    // 7. A lone text with a number counts and with Ctrl copies, while a lone number or date copies
    // and with Ctrl counts, by whole days for dates. Two dates give their distance as the step, so
    // 00:00 and 06:00 continue with 12:00, 18:00 and midnight of the next day.
    const TSeriesCase cases[] = {
        {"numbers down", {"1", "3"}, TWay::Down, 3, false, {"5", "7", "9"}},
        {"numbers up", {"3", "1"}, TWay::Up, 2, false, {"5", "7"}},
        {"pair with Ctrl copies the edge", {"1", "3"}, TWay::Down, 2, true, {"3", "3"}},
        {"prefix keeps the shorter width", {"No08", "No09"}, TWay::Down, 2, false, {"No10", "No11"}},
        {"zero padding grows past it", {"007", "008"}, TWay::Down, 2, false, {"009", "010"}},
        {"decimal steps stay clean", {"0.1", "0.2"}, TWay::Down, 2, false, {"0.3", "0.4"}},
        {"suffix kept", {"a1b", "a2b"}, TWay::Down, 2, false, {"a3b", "a4b"}},
        {"number grows a digit inside text", {"x9y", "x10y"}, TWay::Down, 1, false, {"x11y"}},
        {"lone numbered text counts", {"Item 3"}, TWay::Down, 2, false, {"Item 4", "Item 5"}},
        {"lone numbered text with Ctrl copies", {"Item 3"}, TWay::Down, 2, true, {"Item 3", "Item 3"}},
        {"lone numbered text counts down going up", {"Item 3"}, TWay::Up, 2, false, {"Item 2", "Item 1"}},
        {"lone number copies", {"42"}, TWay::Down, 2, false, {"42", "42"}},
        {"lone number with Ctrl counts", {"42"}, TWay::Down, 2, true, {"43", "44"}},
        {"lone number with Ctrl counts down going left", {"42"}, TWay::Left, 2, true, {"41", "40"}},
        {"numbers right", {"1", "2"}, TWay::Right, 2, false, {"3", "4"}},
        {"numbers left", {"5", "4"}, TWay::Left, 2, false, {"6", "7"}},
        {"plain texts repeat the edge", {"abc", "xyz"}, TWay::Down, 2, false, {"xyz", "xyz"}},
        {"lone date copies", {"2024/01/30"}, TWay::Down, 2, false, {"2024/01/30", "2024/01/30"}},
        {"lone date with Ctrl crosses the month end",
         {"2024/01/30"},
         TWay::Down,
         2,
         true,
         {"2024/01/31", "2024/02/01"}},
        {"leap day", {"2024/02/28", "2024/02/29"}, TWay::Down, 1, false, {"2024/03/01"}},
        {"no leap day", {"2023/02/27", "2023/02/28"}, TWay::Down, 1, false, {"2023/03/01"}},
        {"year end with dots", {"2024.12.31"}, TWay::Down, 1, true, {"2025.01.01"}},
        {"month end going up", {"2024-03-01"}, TWay::Up, 1, true, {"2024-02-29"}},
        {"six hours in the ISO form",
         {"2024-01-01T00:00:00", "2024-01-01T06:00:00"},
         TWay::Down,
         3,
         false,
         {"2024-01-01T12:00:00", "2024-01-01T18:00:00", "2024-01-02T00:00:00"}},
        {"date and time with a space",
         {"2024/01/31 12:00:00", "2024/02/01 12:00:00"},
         TWay::Down,
         1,
         false,
         {"2024/02/02 12:00:00"}},
        {"zone tail carried",
         {"2024/01/31T22:00:00+09:00", "2024/01/31T23:00:00+09:00"},
         TWay::Down,
         1,
         false,
         {"2024/02/01T00:00:00+09:00"}},
        // Not a date, so its trailing number counts like in any other text.
        {"not a real date", {"2024/02/30"}, TWay::Down, 1, false, {"2024/02/31"}},
    };
    // Cleared for each case, so a value left by an earlier one cannot stand in for a cell the fill
    // failed to write.
    for (const TSeriesCase& c : cases) {
        for (int r = 0; r < grid.RowCount(); ++r)
            grid.ClearRowCells(r);
        EXPECT_EQ(RunSeries(*grid.WritableTable(), c), c.expected) << c.name;
    }
}

// Column 1 steps by 1 (1, 2, then 3, 4) and column 2 by 2 (No1, No3, then No5, No7) within a
// single call.
TEST_F(GridFill, EachBaseColumnHasItsOwnSeries)
{
    grid.SetCells(1, 1, QStringLiteral("1"));
    grid.SetCells(1, 2, QStringLiteral("2"));
    grid.SetCells(2, 1, QStringLiteral("No1"));
    grid.SetCells(2, 2, QStringLiteral("No3"));
    // Lies in a row that is filled but outside the columns of the range, so it must survive.
    grid.SetCells(4, 3, QStringLiteral("untouched"));
    FillSeriesRange(*grid.WritableTable(), 0, TGridRect{1, 1, 2, 2}, TGridRect{1, 1, 2, 4});
    EXPECT_EQ(grid.Cells(1, 3), QStringLiteral("3"));
    EXPECT_EQ(grid.Cells(1, 4), QStringLiteral("4"));
    EXPECT_EQ(grid.Cells(2, 3), QStringLiteral("No5"));
    EXPECT_EQ(grid.Cells(2, 4), QStringLiteral("No7"));
    EXPECT_EQ(grid.Cells(4, 3), QStringLiteral("untouched"));
}

TEST_F(GridFill, ARangeBackOnTheBaseOrBeyondTheGridIsHarmless)
{
    grid.SetCells(1, 1, QStringLiteral("1"));
    grid.SetCells(1, 2, QStringLiteral("2"));
    grid.SetCells(1, 3, QStringLiteral("keep"));
    // The range equals the base, as when a drag returns to where it began: there is nothing to
    // write, and the cell below keeps its text.
    FillSeriesRange(*grid.WritableTable(), 0, TGridRect{1, 1, 1, 2}, TGridRect{1, 1, 1, 2});
    EXPECT_EQ(grid.Cells(1, 3), QStringLiteral("keep"));

    // Down past the last row writes what fits.
    FillSeriesRange(*grid.WritableTable(), 0, TGridRect{1, 1, 1, 2}, TGridRect{1, 1, 1, 500});
    // Rows 1 and 2 hold 1 and 2, so each row gets its own number, and the last row, 39, gets 39.
    // The 461 rows asked for beyond it are dropped.
    EXPECT_EQ(grid.Cells(1, 39), QStringLiteral("39"));

    // A date stepped off the calendar leaves the cell empty instead of failing.
    grid.SetCells(2, 1, QStringLiteral("9999/12/31"));
    // Ctrl makes a lone date count by a day, and the day after 9999/12/31 cannot be represented.
    FillSeriesRange(*grid.WritableTable(), ssCtrl, TGridRect{2, 1, 2, 1}, TGridRect{2, 1, 2, 2});
    EXPECT_EQ(grid.Cells(2, 2), QString());
}

// The hint is worked out from the base alone. No fill runs here, so the target cells are still
// empty when it is asked for.
TEST_F(GridFill, HintShowsWhatTheFillWrites)
{
    grid.SetCells(1, 5, QStringLiteral("No08"));
    grid.SetCells(1, 6, QStringLiteral("No09"));
    const TGridRect base{1, 5, 1, 6};
    // Three rows below No09, hence No12.
    EXPECT_EQ(FillSeriesHint(grid, 0, base, TGridRect{1, 5, 1, 9}, 1, 9), QStringLiteral("No12"));
    // Upwards the step is -1: row 4 would get No07 and row 3 gets No06.
    EXPECT_EQ(FillSeriesHint(grid, 0, base, TGridRect{1, 3, 1, 6}, 1, 3), QStringLiteral("No06"));
    // With Ctrl a pair repeats its edge value instead of counting on.
    EXPECT_EQ(FillSeriesHint(grid, ssCtrl, base, TGridRect{1, 5, 1, 9}, 1, 9), QStringLiteral("No09"));

    grid.SetCells(2, 10, QStringLiteral("7"));
    grid.SetCells(3, 10, QStringLiteral("8"));
    const TGridRect row{2, 10, 3, 10};
    // The same along a row: from 7, 8 in columns 2 and 3 the series reaches 10 in column 5, and 6
    // in column 1 to the left.
    EXPECT_EQ(FillSeriesHint(grid, 0, row, TGridRect{2, 10, 5, 10}, 5, 10), QStringLiteral("10"));
    EXPECT_EQ(FillSeriesHint(grid, 0, row, TGridRect{1, 10, 3, 10}, 1, 10), QStringLiteral("6"));
}

TEST_F(GridFill, DateTestReadsOnlyTheFixedForms)
{
    // A form needs four digits for the year, two for month and day, and values that exist: month
    // 13, hour 25 and a one-digit month are all turned down. A zone after the ISO form is handed
    // back as the tail and is not an error.
    struct
    {
        const char* text;
        bool isDate;
        int kind;
        const char* tail;
    } cases[] = {
        {"2024/01/30", true, fkDateSlash, ""},
        {"2024-01-30", true, fkDateHyphen, ""},
        {"2024.01.30", true, fkDateDot, ""},
        {"2024/01/30 10:20:30", true, fkDateTimeSpace, ""},
        {"2024/01/30T10:20:30", true, fkDateTimeT, ""},
        {"2024-01-30T10:20:30", true, fkIsoDateTime, ""},
        {"2024-01-30T10:20:30+09:00", true, fkIsoDateTime, "+09:00"},
        {"2024-01-30 10:20:30", true, fkDateHyphen, ""}, // the hyphen form with a space keeps no time form
        {"2024/13/01", false, 0, ""},
        {"2024/01/30 25:00:00", false, 0, ""},
        {"2024x01x30", false, 0, ""},
        {"2024/1/30", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const auto& c : cases) {
        // Fresh results for each case, so that nothing carries over from the one before.
        int kind = -1;
        TDateTime value = 0;
        QString tail;
        EXPECT_EQ(FillDateTest(QString::fromLatin1(c.text), kind, value, tail), c.isDate) << c.text;
        // For a text that is no date the kind and tail are not compared, so the table's 0 and
        // empty tail are mere fillers there.
        if (c.isDate) {
            EXPECT_EQ(kind, c.kind) << c.text;
            EXPECT_EQ(tail, QString::fromLatin1(c.tail)) << c.text;
        }
    }
    int kind = 0;
    TDateTime value = 0;
    QString tail;
    ASSERT_TRUE(FillDateTest(QStringLiteral("2024/01/30 06:00:00"), kind, value, tail));
    // A TDateTime counts in days, so 06:00 is a quarter: 6 / 24 = 0.25.
    EXPECT_DOUBLE_EQ(value, EncodeDate(2024, 1, 30) + 0.25);
}

TEST_F(GridFill, AutomaticExtentOfADoublePress)
{
    // A stretch of filled cells in one column, both end rows included.
    struct TRun
    {
        int col, from, to; // cells with text
    };
    struct
    {
        const char* name;
        TGridRect base;
        std::vector<TRun> texts;
        // The last row the fill should reach. When it equals the base's bottom row, the double
        // press extends nothing.
        int expected;
    } cases[] = {
        // Column 1 holds texts down to row 20, column 2 is empty below the base.
        {"alongside the column on the left", {2, 1, 2, 2}, {{1, 1, 20}}, 20},
        {"alongside the column on the right", {2, 1, 2, 2}, {{3, 1, 12}}, 12},
        {"stops before a filled cell of its own", {2, 1, 2, 2}, {{1, 1, 20}, {2, 9, 9}}, 8},
        {"no neighbour: no extension", {2, 1, 2, 2}, {}, 2},
        {"a fixed column is no neighbour", {1, 1, 1, 2}, {{0, 1, 20}}, 2},
        {"a full block below runs to its end", {2, 1, 3, 2}, {{2, 3, 4}, {3, 3, 4}}, 4},
        {"a partly filled row below stops at once", {2, 1, 3, 2}, {{2, 3, 3}, {1, 1, 20}}, 2},
        {"at the last row", {2, 39, 2, 39}, {}, 39},
        {"neighbour text to the grid's end", {2, 1, 2, 2}, {{1, 1, 39}}, 39},
    };
    // Texts in the base's own columns go before the neighbours. A text in row 9 of column 2 ends
    // the run at 8 although column 1 goes on to 20, and a half-filled row 3 right below a
    // two-column base stops it at 2. If that row is full across the base, the run covers the
    // filled block instead, here down to row 4.
    for (const auto& c : cases) {
        for (int r = 0; r < grid.RowCount(); ++r)
            grid.ClearRowCells(r);
        // The base gets its texts first and the runs are laid over them, so a run may start in the
        // base's rows.
        for (int r = c.base.Top; r <= c.base.Bottom; ++r)
            for (int col = c.base.Left; col <= c.base.Right; ++col)
                grid.SetCells(col, r, QStringLiteral("b"));
        for (const TRun& run : c.texts)
            for (int r = run.from; r <= run.to; ++r)
                grid.SetCells(run.col, r, QStringLiteral("t"));
        EXPECT_EQ(FillAutoExtentBottom(grid, c.base), c.expected) << c.name;
    }
}

TEST_F(GridFill, HandleSitsOnTheSelectionCorner)
{
    // The model has no window here, so the test gives it the client size that the cell geometry
    // works with.
    grid.SetClientSize(600, 600);
    grid.SetSelection(TGridRect{1, 1, 2, 2});
    const TRect box = grid.BoxRect(grid.Selection());
    // Line width 1: the handle reaches 4 pixels in and 6 out of the corner.
    struct
    {
        // Offsets from the corner, positive to the right and down. The hit area is thus 11 pixels
        // wide and high, from -4 to +6, and the failing cases step one pixel past a limit on one
        // axis at a time.
        int dx, dy;
        bool on;
    } cases[] = {{0, 0, true},   {-4, -4, true}, {6, 6, true}, {-5, 0, false},
                 {0, -5, false}, {7, 0, false},  {0, 7, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsOnFillHandle(grid, box.Right + c.dx, box.Bottom + c.dy), c.on) << c.dx << "," << c.dy;
}

TEST_F(GridFill, DragRangeFollowsTheMousePastCellMiddles)
{
    grid.SetClientSize(800, 1200);
    const TGridRect base{2, 2, 2, 3};
    auto centre = [&](int col, int row) {
        const TRect r = grid.CellRect(col, row);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    // The cell under the mouse goes in by reference and can come back changed, so both values are
    // set again before each further call.
    int col = 2, row = 6;
    QPoint p = centre(2, 6);
    // One pixel below the middle of row 6, so row 6 counts.
    EXPECT_EQ(FillDragRange(grid, TGridFillMode::fmVertical, base, base, col, row, p.x(), p.y() + 1),
              (TGridRect{2, 2, 2, 6}));
    col = 2;
    row = 6;
    EXPECT_EQ(FillDragRange(grid, TGridFillMode::fmVertical, base, base, col, row, p.x(), p.y() - 2),
              (TGridRect{2, 2, 2, 5}))
        << "before the middle the cell does not count yet";

    // Both ways: a cell in the base rows drags sideways, one in the base columns up or down.
    p = centre(5, 3);
    // Row 3 is one of the base's rows 2 to 3, so the drag runs sideways and the right edge moves
    // to column 5.
    col = 5;
    row = 3;
    EXPECT_EQ(FillDragRange(grid, TGridFillMode::fmBoth, base, base, col, row, p.x() + 1, p.y()),
              (TGridRect{2, 2, 5, 3}));
    p = centre(2, 0 + 1);
    col = 2;
    row = 1;
    // Going up, past the middle means above it, hence the minus: row 1 joins the range.
    EXPECT_EQ(FillDragRange(grid, TGridFillMode::fmBoth, base, base, col, row, p.x(), p.y() - 2),
              (TGridRect{2, 1, 2, 3}));
    // Vertical only ignores a sideways mouse and keeps the hint in the fill's column.
    p = centre(5, 8);
    col = 5;
    row = 8;
    EXPECT_EQ(FillDragRange(grid, TGridFillMode::fmVertical, base, base, col, row, p.x(), p.y() + 1),
              (TGridRect{2, 2, 2, 8}));
    // The mouse is over column 5, but the fill stays in column 2, so the column is set back to one
    // that the fill writes.
    EXPECT_EQ(col, 2);
}

} // namespace
