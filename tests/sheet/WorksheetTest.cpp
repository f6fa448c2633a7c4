/*
 * Tests how TWorksheet stores cells and reads them back, singly and as whole rows or columns, and
 * how it keeps column widths. The tests follow one order: add cells, call BuildCellIndex once,
 * then read. An absent cell reads as SheetNoValue or as an empty text, while asking for a row or
 * column outside the sheet's counts returns false and leaves the caller's buffer or list alone.
 * Texts live in the workbook's list of shared strings, so the text tests need a book behind the
 * sheet.
 */
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

// A workbook with one empty sheet that takes cells directly.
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
};

} // namespace

TEST(Worksheet, EmptySheetHasNoCellsAndNoRows)
{
    TSheetFixture f;
    f.Sheet->BuildCellIndex();
    EXPECT_EQ(f.Sheet->GetRowCount(), 0);
    EXPECT_EQ(f.Sheet->GetColCount(), 0);
    EXPECT_EQ(f.Sheet->GetCellValue(0, 0), SheetNoValue);
    EXPECT_EQ(f.Sheet->GetCellString(0, 0), QString());
    // Sevens mark the buffer, so the check below can tell an untouched entry from one filled with
    // SheetNoValue.
    double values[2] = {7, 7};
    EXPECT_FALSE(f.Sheet->GetRowValues(values, 2, 0));
    EXPECT_EQ(values[0], 7);
}

TEST(Worksheet, OneCellSetsCountsAndLeavesItsNeighboursEmpty)
{
    TSheetFixture f;
    f.Sheet->AddNumber(2, 5, 3.25, 0);
    f.Sheet->BuildCellIndex();
    // Counts are the highest index plus one, not the number of cells: row 5 gives 6 and column 2
    // gives 3.
    EXPECT_EQ(f.Sheet->GetRowCount(), 6);
    EXPECT_EQ(f.Sheet->GetColCount(), 3);
    EXPECT_EQ(f.Sheet->GetCellValue(2, 5), 3.25);
    EXPECT_EQ(f.Sheet->GetCellValue(1, 5), SheetNoValue);
    EXPECT_EQ(f.Sheet->GetCellString(1, 5), QString());
    EXPECT_EQ(f.Sheet->GetCellValue(2, 4), SheetNoValue);
}

TEST(Worksheet, PositionsOutsideTheSheetFindNoCell)
{
    TSheetFixture f;
    f.Sheet->AddNumber(0, 0, 1, 0);
    // A negative column or row is dropped when it is added. Neither count changes, and the cell at
    // 0, 0 keeps its value 1.
    f.Sheet->AddNumber(-1, 0, 2, 0);
    f.Sheet->AddNumber(0, -1, 3, 0);
    f.Sheet->BuildCellIndex();
    EXPECT_EQ(f.Sheet->GetRowCount(), 1);
    EXPECT_EQ(f.Sheet->GetColCount(), 1);
    const struct
    {
        int Col, Row;
    } places[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {INT_MIN, INT_MIN}, {INT_MAX, 0}};
    for (auto p : places) {
        EXPECT_FALSE(f.Sheet->HasCell(p.Col, p.Row)) << p.Col << "," << p.Row;
        EXPECT_EQ(f.Sheet->GetCellValue(p.Col, p.Row), SheetNoValue);
    }
    EXPECT_EQ(f.Sheet->GetCellValue(0, 0), 1.0);
}

TEST(Worksheet, TheCellAddedLastAtAPlaceWins)
{
    // In row order the index is taken as it is; out of order it is sorted. Both must keep the
    // later cell of a place.
    struct TCase
    {
        const char* Name;
        std::vector<std::pair<int, int>> Places; // col,row in order of addition; value = its position
        int Col, Row;
        double Expected;
    };
    // The value is the position in the list, so it names the addition that won. The first case is
    // already in row order. The second goes through rows 1, 0, 1, 0 and has to be sorted; cells of
    // one place must keep their order of addition there, or value 0 could win over 2. In the
    // third, additions 0, 1 and 3 share a place and 3 wins.
    const TCase cases[] = {
        {"adjacent repeat", {{0, 0}, {1, 0}, {1, 0}}, 1, 0, 2},
        {"repeat after others", {{0, 1}, {0, 0}, {0, 1}, {3, 0}}, 0, 1, 2},
        {"three at one place", {{5, 5}, {5, 5}, {0, 0}, {5, 5}}, 5, 5, 3},
    };
    for (const TCase& c : cases) {
        TSheetFixture f;
        for (size_t i = 0; i < c.Places.size(); ++i)
            f.Sheet->AddNumber(c.Places[i].first, c.Places[i].second, double(i), 0);
        f.Sheet->BuildCellIndex();
        EXPECT_EQ(f.Sheet->GetCellValue(c.Col, c.Row), c.Expected) << c.Name;
    }
}

TEST(Worksheet, ScatteredCellsReadBackLikeAMap)
{
    // Cells in random order, with repeats, against a plain map of what must be found.
    TSheetFixture f;
    // The fixed seed makes a failure repeatable with the same standard library; another library
    // may draw different numbers from the same generator.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> colOf(0, 40), rowOf(0, 300);
    std::map<std::pair<int, int>, double> expected;
    for (int i = 0; i < 5000; ++i) {
        const int col = colOf(random), row = rowOf(random);
        f.Sheet->AddNumber(col, row, i, 0);
        // The key is row first, then column, the reverse of the AddNumber arguments. Assigning
        // over an earlier entry gives the map the same rule as the sheet: the last addition wins.
        expected[{row, col}] = i;
    }
    f.Sheet->BuildCellIndex();
    const int cols = f.Sheet->GetColCount();
    // Two entries more than there are columns, to check that the places past the last column are
    // filled as empty too.
    std::vector<double> values(size_t(cols) + 2);
    for (int row = 0; row < f.Sheet->GetRowCount(); ++row) {
        ASSERT_TRUE(f.Sheet->GetRowValues(values.data(), cols + 2, row));
        for (int col = 0; col < cols + 2; ++col) {
            const auto it = expected.find({row, col});
            const double want = it == expected.end() ? SheetNoValue : it->second;
            ASSERT_EQ(values[size_t(col)], want) << col << "," << row;
            ASSERT_EQ(f.Sheet->GetCellValue(col, row), want);
        }
    }
    // Rows read backwards, skipping, and repeated find the same cells as rows read in order.
    for (int row : {300, 299, 150, 150, 0, 1, 298, 2}) {
        // The cells are random, so the highest row drawn need not be 300; a row beyond the count
        // would make the ASSERT below fail.
        if (row >= f.Sheet->GetRowCount())
            continue;
        ASSERT_TRUE(f.Sheet->GetRowValues(values.data(), cols, row));
        for (int col = 0; col < cols; ++col) {
            const auto it = expected.find({row, col});
            ASSERT_EQ(values[size_t(col)], it == expected.end() ? SheetNoValue : it->second)
                << col << "," << row;
        }
    }
    // The size equals the row count, so this covers the whole column and must agree with what the
    // row reads found.
    std::vector<double> column(size_t(f.Sheet->GetRowCount()));
    ASSERT_TRUE(f.Sheet->GetColValues(column.data(), int(column.size()), 7));
    for (int row = 0; row < int(column.size()); ++row) {
        const auto it = expected.find({row, 7});
        EXPECT_EQ(column[size_t(row)], it == expected.end() ? SheetNoValue : it->second);
    }
}

TEST(Worksheet, FarCornerCellCostsNoMoreThanACellAtTheOrigin)
{
    struct TCase
    {
        int Col, Row;
    };
    // The last cells of the xls and xlsx formats: 256 columns by 65536 rows, and 16384 columns by
    // 1048576 rows.
    for (TCase c : {TCase{255, 65535}, TCase{16383, 1048575}}) {
        TSheetFixture f;
        f.Sheet->AddNumber(c.Col, c.Row, 9.5, 0);
        f.Sheet->BuildCellIndex();
        EXPECT_EQ(f.Sheet->GetRowCount(), c.Row + 1);
        EXPECT_EQ(f.Sheet->GetColCount(), c.Col + 1);
        EXPECT_EQ(f.Sheet->GetCellValue(c.Col, c.Row), 9.5);
        EXPECT_EQ(f.Sheet->GetCellValue(0, 0), SheetNoValue);
        // One MiB is 1048576 bytes, so in the second case even a table with a single byte per row
        // would break the limit. Storage and index have to grow with the number of cells, not with
        // the highest row or column.
        EXPECT_LT(f.Sheet->MemoryUsed(), 1024u * 1024u);
        double values[3];
        ASSERT_TRUE(f.Sheet->GetRowValues(values, 3, c.Row));
        EXPECT_EQ(values[0], SheetNoValue);
    }
}

TEST(Worksheet, LookupsOnASheetWithoutIndexFindNothing)
{
    // A reading that breaks off leaves its last sheet without an index; reading it must not
    // go wrong.
    TSheetFixture f;
    f.Sheet->AddNumber(1, 1, 5, 0);
    EXPECT_FALSE(f.Sheet->IsIndexed());
    EXPECT_EQ(f.Sheet->GetCellValue(1, 1), SheetNoValue);
    EXPECT_EQ(f.Sheet->GetCellString(1, 1), QString());
    double values[2];
    // True although no cell is found: the counts already grow when a cell is added, so row 1 lies
    // inside the sheet. For the same reason GetRowStrings gives two empty texts, one per column.
    EXPECT_TRUE(f.Sheet->GetRowValues(values, 2, 1));
    EXPECT_EQ(values[1], SheetNoValue);
    QStringList texts;
    EXPECT_TRUE(f.Sheet->GetRowStrings(texts, 1));
    EXPECT_EQ(texts, QStringList({QString(), QString()}));
}

TEST(Worksheet, CellsAddedAfterTheIndexAreDropped)
{
    TSheetFixture f;
    f.Sheet->AddNumber(0, 0, 1, 0);
    f.Sheet->BuildCellIndex();
    f.Sheet->AddNumber(4, 4, 2, 0);
    // A second call does not bring in the late cell, and the counts stay as they were at the
    // first.
    f.Sheet->BuildCellIndex();
    EXPECT_EQ(f.Sheet->GetRowCount(), 1);
    EXPECT_EQ(f.Sheet->GetCellValue(0, 0), 1.0);
    EXPECT_FALSE(f.Sheet->HasCell(4, 4));
}

TEST(Worksheet, TextCellsReferToSharedStrings)
{
    TSheetFixture f;
    f.Book.AddSharedString(QStringLiteral("x"));
    f.Book.AddSharedString(QStringLiteral("ABC"));
    f.Book.AddSharedString(QStringLiteral("y"));
    // An index of -1 asks for a search by text, with the text appended if it is not found. An
    // index of 0 or more is used as it is and the text is ignored. The list starts with 3 entries,
    // and "new" and "abc" bring it to 5, so index 7 points past the end and reads as an empty
    // text.
    f.Sheet->AddText(0, 0, QStringLiteral("ABC"), -1); // found
    f.Sheet->AddText(1, 0, QStringLiteral("new"), -1); // appended
    f.Sheet->AddText(2, 0, QStringLiteral("ignored"), 2);
    f.Sheet->AddText(3, 0, QStringLiteral("ignored"), 7); // beyond the list
    f.Sheet->AddText(4, 0, QStringLiteral("new"), -1);    // finds the entry appended above
    f.Sheet->AddText(5, 0, QStringLiteral("abc"), -1);    // texts keep their case: a new entry
    f.Sheet->BuildCellIndex();
    EXPECT_EQ(f.Book.SharedStringCount(), 5);
    const struct
    {
        int Col;
        const char* Text;
    } cases[] = {{0, "ABC"}, {1, "new"}, {2, "y"}, {3, ""}, {4, "new"}, {5, "abc"}};
    for (auto c : cases) {
        EXPECT_EQ(f.Sheet->GetCellString(c.Col, 0), QString::fromUtf8(c.Text)) << c.Col;
        EXPECT_EQ(f.Sheet->GetCellValue(c.Col, 0), SheetNoValue) << c.Col;
    }
}

TEST(Worksheet, SharedStringSearchFindsTheFirstEqualEntry)
{
    TWorkbook book;
    book.AddSharedString(QStringLiteral("Temp"));
    book.AddSharedString(QStringLiteral("TEMP"));
    EXPECT_EQ(book.FindSharedString(QStringLiteral("TEMP")), 1); // letter case counts
    EXPECT_EQ(book.FindSharedString(QStringLiteral("temp")), -1);
    // Entries added after a search are found too, and a later duplicate does not win.
    book.AddSharedString(QStringLiteral("Temp"));
    book.AddSharedString(QStringLiteral("other"));
    EXPECT_EQ(book.FindSharedString(QStringLiteral("Temp")), 0);
    EXPECT_EQ(book.FindSharedString(QStringLiteral("other")), 3);
    // The search must forget its entries together with the list; otherwise it would still answer 0
    // for a string that is gone.
    book.ClearSharedStrings();
    EXPECT_EQ(book.FindSharedString(QStringLiteral("Temp")), -1);
    EXPECT_EQ(book.SharedStringCount(), 0);
}

TEST(Worksheet, BooleansReadAsTrueOrFalseAndOneOrZero)
{
    TSheetFixture f;
    f.Sheet->AddBool(0, 0, true);
    f.Sheet->AddBool(1, 0, false);
    f.Sheet->BuildCellIndex();
    // A boolean answers both ways, unlike a text cell, which has no value.
    EXPECT_EQ(f.Sheet->GetCellString(0, 0), QStringLiteral("TRUE"));
    EXPECT_EQ(f.Sheet->GetCellValue(0, 0), 1.0);
    EXPECT_EQ(f.Sheet->GetCellString(1, 0), QStringLiteral("FALSE"));
    EXPECT_EQ(f.Sheet->GetCellValue(1, 0), 0.0);
}

TEST(Worksheet, NumbersStayNumbersWhateverTheirFormatId)
{
    // Ids whose lower 16 bits look like the text and boolean markers.
    TSheetFixture f;
    // 65534 and 65535 are FFFE and FFFF in hexadecimal, and 131071 is 1FFFF, whose lower half is
    // FFFF again. The -2 further down also ends in FFFE. A cell's kind therefore has to be told
    // from more than the lower 16 bits of its format id.
    f.Book.AddNumberFormat(QStringLiteral("yyyy"), 65534);
    f.Book.AddNumberFormat(QStringLiteral("yyyy"), 65535);
    f.Book.AddNumberFormat(QStringLiteral("yyyy"), 131071);
    f.Sheet->AddNumber(0, 0, 0.5, 65534);
    f.Sheet->AddNumber(1, 0, 2.5, 65535);
    f.Sheet->AddNumber(2, 0, 3.5, 131071);
    f.Sheet->AddNumber(3, 0, 4.5, -2);
    f.Sheet->BuildCellIndex();
    EXPECT_EQ(f.Sheet->GetCellValue(0, 0), 0.5);
    EXPECT_EQ(f.Sheet->GetCellValue(1, 0), 2.5);
    EXPECT_EQ(f.Sheet->GetCellValue(2, 0), 3.5);
    EXPECT_EQ(f.Sheet->GetCellValue(3, 0), 4.5);
    // Only the wrong readings are ruled out here: a number taken for a boolean would give FALSE,
    // and one taken for a text would give an empty string.
    EXPECT_NE(f.Sheet->GetCellString(0, 0), QStringLiteral("FALSE"));
    EXPECT_NE(f.Sheet->GetCellString(1, 0), QString());
}

TEST(Worksheet, RowValuesFillUpToTheCount)
{
    TSheetFixture f;
    f.Sheet->AddNumber(0, 0, 10, 0);
    f.Sheet->AddText(1, 0, QStringLiteral("t"), -1);
    f.Sheet->AddNumber(2, 0, 30, 0);
    f.Sheet->AddNumber(0, 1, 40, 0);
    f.Sheet->BuildCellIndex();
    ASSERT_EQ(f.Sheet->GetColCount(), 3);

    struct TCase
    {
        int Count, Row;
        bool Result;
        std::vector<double> Expected; // whole buffer of 5 after the call; -1 = untouched
    };
    // Comparing whole buffers works because SheetNoValue equals itself; a NaN would make these
    // checks fail.
    const double N = SheetNoValue;
    // The sheet has 3 columns and 2 rows. A count of 5 fills the last two places as empty, a count
    // of 2 stops early, and a count of 0 succeeds without writing. Row 2 is outside the sheet, so
    // the call fails and writes nothing.
    const TCase cases[] = {
        {5, 0, true, {10, N, 30, N, N}},    {2, 0, true, {10, N, -1, -1, -1}},
        {5, 1, true, {40, N, N, N, N}},     {5, 2, false, {-1, -1, -1, -1, -1}},
        {0, 0, true, {-1, -1, -1, -1, -1}},
    };
    for (const TCase& c : cases) {
        std::vector<double> values(5, -1);
        EXPECT_EQ(f.Sheet->GetRowValues(values.data(), c.Count, c.Row), c.Result) << c.Count << "/" << c.Row;
        EXPECT_EQ(values, c.Expected) << c.Count << "/" << c.Row;
    }
}

TEST(Worksheet, ColumnValuesFillUpToTheCount)
{
    TSheetFixture f;
    f.Sheet->AddNumber(1, 0, 10, 0);
    f.Sheet->AddNumber(1, 2, 30, 0);
    f.Sheet->BuildCellIndex();
    const double N = SheetNoValue;
    std::vector<double> values(5, -1);
    EXPECT_TRUE(f.Sheet->GetColValues(values.data(), 5, 1));
    EXPECT_EQ(values, (std::vector<double>{10, N, 30, N, N}));
    values.assign(5, -1);
    // Column 0 has no cells but lies inside the sheet, because column 1 is used. It therefore
    // reads as empty with success, whereas column 2 below is outside and fails.
    EXPECT_TRUE(f.Sheet->GetColValues(values.data(), 2, 0));
    EXPECT_EQ(values, (std::vector<double>{N, N, -1, -1, -1}));
    values.assign(5, -1);
    EXPECT_FALSE(f.Sheet->GetColValues(values.data(), 5, 2));
    EXPECT_EQ(values, (std::vector<double>(5, -1)));
}

TEST(Worksheet, RowAndColumnStrings)
{
    TSheetFixture f;
    f.Sheet->AddText(0, 0, QStringLiteral("a"), -1);
    f.Sheet->AddBool(2, 0, true);
    f.Sheet->AddText(0, 2, QStringLiteral("b"), -1);
    f.Sheet->BuildCellIndex();

    // The old entry shows that a successful call replaces the list instead of appending to it,
    // while a failed one leaves it as it was. Row 1 counts as a row because row 2 has a cell.
    QStringList list{QStringLiteral("old")};
    EXPECT_TRUE(f.Sheet->GetRowStrings(list, 1)); // a row without cells
    EXPECT_EQ(list, QStringList({"", "", ""}));
    EXPECT_TRUE(f.Sheet->GetRowStrings(list, 0));
    EXPECT_EQ(list, QStringList({"a", "", "TRUE"}));
    list = QStringList{QStringLiteral("old")};
    EXPECT_FALSE(f.Sheet->GetRowStrings(list, 3));
    EXPECT_EQ(list, QStringList{QStringLiteral("old")});

    EXPECT_TRUE(f.Sheet->GetColStrings(list, 0));
    // A column list has one entry per row, so the empty row 1 keeps its place between the two
    // texts.
    EXPECT_EQ(list, QStringList({"a", "", "b"}));
    list = QStringList{QStringLiteral("old")};
    EXPECT_FALSE(f.Sheet->GetColStrings(list, 3));
    EXPECT_EQ(list, QStringList{QStringLiteral("old")});
}

TEST(Worksheet, ColumnWidths)
{
    // The second argument can be null here because the test makes only width calls, which need no
    // workbook.
    TWorksheet sheet(QStringLiteral("s"), nullptr);
    EXPECT_EQ(sheet.GetColWidth(0), 0);
    sheet.SetDefColWidth(2000);
    sheet.SetColWidth(3, 500);
    // Setting column 3 fills columns 0 to 2 with the default in force at that moment. These copies
    // are fixed from then on, so the later default of 100 reaches only columns past the end of the
    // list, such as 4.
    EXPECT_EQ(sheet.ColWidths(), (std::vector<int32_t>{2000, 2000, 2000, 500}));
    EXPECT_EQ(sheet.GetColWidth(3), 500);
    EXPECT_EQ(sheet.GetColWidth(10), 2000);
    EXPECT_EQ(sheet.GetColWidth(-1), 2000);
    sheet.SetDefColWidth(100); // earlier widths keep their values
    EXPECT_EQ(sheet.GetColWidth(1), 2000);
    EXPECT_EQ(sheet.GetColWidth(4), 100);

    // A damaged file's absurd column must not grow the list without bound.
    sheet.SetColWidth(-5, 1);
    // Filling the list up to this column would take about 8 GB at 4 bytes per width. Both calls
    // are ignored, and the list keeps its 4 entries.
    sheet.SetColWidth(2000000000, 1);
    EXPECT_EQ(sheet.ColWidths().size(), 4u);
}

TEST(Worksheet, DropZeroWidthsRemovesEveryWidthBelowOne)
{
    TWorksheet sheet(QStringLiteral("s"), nullptr);
    // The run 0, -3, 0 at the end would catch a removal loop that skips the entry after one it has
    // erased. The widths that remain close up: 1500 was set for column 2 and is found at column 1
    // afterwards, so positions in the list no longer match the columns passed to SetColWidth.
    const int widths[] = {2000, 0, 1500, 0, -3, 0};
    for (int i = 0; i < 6; ++i)
        sheet.SetColWidth(i, widths[i]);
    sheet.DropZeroWidths();
    EXPECT_EQ(sheet.ColWidths(), (std::vector<int32_t>{2000, 1500}));
}
