/*
 * Checks ShowSheetInGrid and SheetColumnLetters without a real grid widget. TSheetFixture makes a
 * one-sheet workbook, Fill puts numbers into it and builds the cell index, and the preview then
 * copies the sheet into a TFakeGrid whose stored texts, widths and counts are compared. Cells have
 * to be added before the index is built, and the index before the preview runs, because lookups go
 * through it.
 */
#include "sheet/SheetPreview.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// Just the grid members the preview uses, counting writes so a test can see how much work a
// fill does.
class TFakeGrid
{
public:
    TFakeGrid(int fixedCols, int fixedRows) : m_fixedCols(fixedCols), m_fixedRows(fixedRows) {}
    int FixedRows() const { return m_fixedRows; }
    int FixedCols() const { return m_fixedCols; }
    int RowCount() const { return m_rows; }
    int ColCount() const { return m_cols; }
    // Stores the count and nothing else: entries in Cells outlive a change of size, so an old text
    // goes away only when SetCells writes over its place.
    void SetRowCount(int n) { m_rows = n; }
    void SetColCount(int n) { m_cols = n; }
    void SetColWidths(int c, int w) { Widths[c] = w; }
    void SetCells(int c, int r, const QString& s)
    {
        // A test's own SetCells calls count too, so the tests that check Writes put nothing in the
        // grid beforehand.
        ++Writes;
        Cells[{c, r}] = s;
    }
    QString Cell(int c, int r) const
    {
        const auto it = Cells.find({c, r});
        return it == Cells.end() ? QString() : it->second;
    }
    std::map<std::pair<int, int>, QString> Cells;
    std::map<int, int> Widths;
    long long Writes = 0;

private:
    int m_fixedCols, m_fixedRows;
    int m_rows = 0, m_cols = 0;
};

struct TSheetFixture
{
    TWorkbook Book;
    TWorksheet* Sheet;
    TSheetFixture()
    {
        Book.ResetSheets();
        Sheet = Book.SetCurrentSheet(Book.AddSheet(QStringLiteral("Data")));
        Book.SetSheetTakesCells(true);
    }
    // rows x cols of numbers r * 100 + c.
    void Fill(int rows, int cols)
    {
        // A value names its own place: 2702 is row 27, column 2. This stays unique up to 100
        // columns. The index is built last because cells added after it are dropped, so a fixture
        // can be filled once.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                Sheet->AddNumber(c, r, r * 100 + c, 0);
        Sheet->BuildCellIndex();
    }
};

} // namespace

TEST(SheetPreview, ColumnLetters)
{
    // The letters have no zero digit, so a new length starts after the last Z: 25 is Z, 26 is AA,
    // and 26 + 676 - 1 = 701 is the last two-letter column.
    const std::pair<int, const char*> cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"},
                                                 {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto& [index, letters] : cases)
        EXPECT_EQ(SheetColumnLetters(index), QString::fromLatin1(letters)) << index;
}

TEST(SheetPreview, EmptySheetLeavesOneEmptyDataCell)
{
    TSheetFixture f;
    f.Sheet->BuildCellIndex();
    TFakeGrid grid(1, 2);
    grid.SetCells(1, 2, QStringLiteral("old"));
    grid.SetCells(0, 0, QStringLiteral("kept"));
    ShowSheetInGrid(*f.Sheet, grid, 100, 30, false, 7);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(1, 2), QString());
    EXPECT_EQ(grid.Cell(0, 0), QStringLiteral("kept"));
}

TEST(SheetPreview, DialogCallOnALongSheetShowsTwentyEightRowsWithHeadingsAndNumbers)
{
    TSheetFixture f;
    f.Fill(100, 3);
    TFakeGrid grid(1, 2);
    grid.SetCells(1, 0, QStringLiteral("flag"));
    ShowSheetInGrid(*f.Sheet, grid, 100, 30, false, 7);
    // The limit of 30 includes the 2 fixed rows, which leaves 28 sheet rows: the last one, sheet
    // row 27, sits in grid row 29.
    EXPECT_EQ(grid.RowCount(), 30);
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("1(A)"));
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("2(B)"));
    EXPECT_EQ(grid.Cell(3, 1), QStringLiteral("3(C)"));
    for (int r = 2; r < 30; ++r)
        EXPECT_EQ(grid.Cell(0, r), QString::number(r - 1));
    EXPECT_EQ(grid.Cell(3, 29), QStringLiteral("2702")); // sheet row 27, column C
    EXPECT_EQ(grid.Cell(1, 0), QStringLiteral("flag")); // the row above the headings is not written
}

TEST(SheetPreview, RowLimitThatLeavesNoDataRowShowsEverySheetRow)
{
    // With 2 fixed rows these limits leave no room for data, so they act as no limit at all: 40 +
    // 2 = 42.
    for (int limit : {0, 1, 2}) {
        TSheetFixture f;
        f.Fill(40, 2);
        TFakeGrid grid(1, 2);
        ShowSheetInGrid(*f.Sheet, grid, 100, limit, false, 7);
        EXPECT_EQ(grid.RowCount(), 42) << limit;
    }
}

TEST(SheetPreview, TwentySeventhColumnIsHeadedAA)
{
    TSheetFixture f;
    f.Fill(1, 28);
    TFakeGrid grid(1, 2);
    ShowSheetInGrid(*f.Sheet, grid, 100, 30, false, 7);
    EXPECT_EQ(grid.Cell(27, 1), QStringLiteral("27(AA)"));
    EXPECT_EQ(grid.Cell(28, 1), QStringLiteral("28(AB)"));
}

TEST(SheetPreview, WidthsScaleTheSheetWidthsByTheZeroWidthAndZoom)
{
    struct TCase { int sheetWidth, zoom, pixels; };
    // A width of 2560 gives 70 pixels, ten zeros of 7, so 256 units make one zero. 1000 gives
    // 27.3, expected as 27, and zoom 150 turns 70 into 105.
    const TCase cases[] = {{2560, 100, 70}, {1000, 100, 27}, {2560, 150, 105}};
    for (const TCase& c : cases) {
        TSheetFixture f;
        f.Sheet->SetColWidth(0, c.sheetWidth);
        f.Fill(1, 1);
        TFakeGrid grid(1, 2);
        ShowSheetInGrid(*f.Sheet, grid, c.zoom, 30, false, 7);
        EXPECT_EQ(grid.Widths[1], c.pixels) << c.sheetWidth << " at " << c.zoom;
    }
}

TEST(SheetPreview, TransposedShowsSheetRowsAsColumns)
{
    TSheetFixture f;
    f.Fill(100, 3);
    TFakeGrid grid(1, 2);
    ShowSheetInGrid(*f.Sheet, grid, 150, 30, true, 7);
    EXPECT_EQ(grid.RowCount(), 5);
    // The row limit of 30 does not cap the columns: 1 fixed column plus 100 sheet rows.
    EXPECT_EQ(grid.ColCount(), 101);
    for (int c = 1; c <= 100; ++c) {
        EXPECT_EQ(grid.Widths[c], 56) << c; // 8 zeros, zoom not applied
        EXPECT_EQ(grid.Cell(c, 1), QString::number(c));
    }
    EXPECT_EQ(grid.Cell(5, 4), QStringLiteral("402")); // sheet row 4, column C
    EXPECT_EQ(grid.Cell(0, 2), QString()); // fixed columns are not written
}

TEST(SheetPreview, TransposedLongSheetWritesOnlyTheShownCells)
{
    // Padding every column out to the grid's column count would cost rows x rows writes.
    TSheetFixture f;
    f.Fill(20000, 2);
    TFakeGrid grid(1, 2);
    ShowSheetInGrid(*f.Sheet, grid, 100, 30, true, 7);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.ColCount(), 20001);
    // Allows six writes per sheet row. Two values and a row number need three, while padding would
    // take 20000 x 20000, or 400 million.
    EXPECT_LE(grid.Writes, 20000LL * 6);
    EXPECT_EQ(grid.Cell(20000, 3), QStringLiteral("1999901"));
}

TEST(SheetPreview, WithoutFixedLinesNoNumbersOrHeadingsAreWritten)
{
    TSheetFixture f;
    f.Fill(3, 2);
    TFakeGrid grid(0, 0);
    ShowSheetInGrid(*f.Sheet, grid, 100, 0, false, 7);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.Cell(0, 0), QStringLiteral("0"));
    EXPECT_EQ(grid.Cell(1, 2), QStringLiteral("201"));
    // Exactly the 3 x 2 data cells, so a stray heading or clearing write would show.
    EXPECT_EQ(grid.Writes, 6);
}
