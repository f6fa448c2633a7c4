/*
 * Checks that a string grid's cells, row count, current row and column widths survive being stored
 * in an ini section. SaveGridCells writes Count, Current and one numbered key per row, and
 * LoadGridCells rebuilds a grid from them; the widths travel separately as one comma-separated
 * value. Tests either save one grid and load another, or feed hand-written ini text through IniOf
 * to reach damaged and incomplete sections. Each grid comes from MakeGrid, whose size, fixed cells
 * and object name the expected numbers and default section names depend on.
 */
#include "common/IniLists.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kSec = QStringLiteral("Grid");

// Goes through SetStrings so the text is parsed line by line, which lets a test use malformed
// values and lets a cell's raw line break split its entry.
TMemIniFile IniOf(const QString& text)
{
    TMemIniFile ini;
    TStringList lines;
    lines.SetText(text);
    ini.SetStrings(lines);
    return ini;
}

// A grid of the given size with one fixed row and one fixed column, 10 rows shown at a time.
std::unique_ptr<TStringGrid> MakeGrid(int cols, int rows)
{
    // Qt needs an application object before a widget is created, so this has to come first.
    kvtest::EnsureApp();
    auto grid = std::make_unique<TStringGrid>();
    // The name serves as the section when a caller passes an empty one, and as the start of the
    // default column width key.
    grid->setObjectName(u"GridAxis"_qs);
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    grid->SetFixedRows(1);
    grid->SetFixedCols(1);
    // Eleven row heights leave room for the fixed row and ten scrollable ones; the restored top
    // row tested further down depends on that ten.
    grid->SetClientSize(grid->DefaultColWidth() * cols + 10,
                        (grid->DefaultRowHeight() + grid->GridLineWidth()) * 11);
    return grid;
}

TEST(GridCells, LineBreaksInCellsEscapedEveryKind)
{
    // CR LF is one break, a lone CR or LF is one each, and LF followed by CR counts as two. All
    // are stored as a backslash and n and come back as CR LF, so the original kind is not kept.
    // The last row follows from this: the backslash and n inside C:\new read as a break, leaving
    // C: and ew.
    const struct
    {
        const char* name;
        QString cell;
        QString stored;
        QString readBack;
    } cases[] = {
        {"CR LF", u"a\r\nb"_qs, u"a\\nb"_qs, u"a\r\nb"_qs},
        // A lone CR or LF used to be written as it was and split the ini line.
        {"lone LF", u"a\nb"_qs, u"a\\nb"_qs, u"a\r\nb"_qs},
        {"lone CR", u"a\rb"_qs, u"a\\nb"_qs, u"a\r\nb"_qs},
        {"LF CR", u"a\n\rb"_qs, u"a\\n\\nb"_qs, u"a\r\n\r\nb"_qs},
        {"space needs quotes", u"a b"_qs, u"\"a b\""_qs, u"a b"_qs},
        {"comma needs quotes", u"a,b"_qs, u"\"a,b\""_qs, u"a,b"_qs},
        {"only empty cell", QString(), u"\"\""_qs, QString()},
        {"stored backslash n reads as line break", u"C:\\new"_qs, u"C:\\new"_qs, u"C:\r\new"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = MakeGrid(1, 2);
        grid->SetFixedCols(0);
        grid->SetColCount(1);
        grid->SetCells(0, 1, c.cell);
        TMemIniFile ini;
        // Rows are stored from row 1, -1 sets no column limit, and the last argument leaves the
        // cells untrimmed.
        SaveGridCells(ini, *grid, kSec, 1, -1, false);
        EXPECT_EQ(ini.ReadString(kSec, u"1"_qs, u"?"_qs), c.stored);
        TStringList lines;
        ini.GetStrings(lines);
        // Five lines is the whole saved text; a raw break inside the cell would add another.
        EXPECT_EQ(lines.Count(), 5) << lines.Text().toStdString();

        // Through the file's own text, so a split line would show.
        TMemIniFile reread = IniOf(lines.Text());
        auto back = MakeGrid(1, 2);
        back->SetFixedCols(0);
        back->SetColCount(1);
        LoadGridCells(reread, *back, kSec, 1, true, false);
        EXPECT_EQ(back->Cells(0, 1), c.readBack);
    }
}

TEST(GridCells, SaveWritesCountCurrentAndRowsFromFirst)
{
    auto grid = MakeGrid(3, 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            grid->SetCells(c, r, u"%1%2"_qs.arg(QChar(u'a' + c)).arg(r));
    grid->SetRow(3);
    TMemIniFile ini;
    // The empty section name makes the grid store under its object name, GridAxis.
    SaveGridCells(ini, *grid, {}, 1, -1, false);
    // Count includes the fixed row: five rows give 5, although only keys 1 to 4 are written.
    EXPECT_EQ(ini.ReadInteger(u"GridAxis"_qs, u"Count"_qs, -1), 5);
    EXPECT_EQ(ini.ReadInteger(u"GridAxis"_qs, u"Current"_qs, -1), 3);
    EXPECT_FALSE(ini.ValueExists(u"GridAxis"_qs, u"0"_qs));
    EXPECT_EQ(ini.ReadString(u"GridAxis"_qs, u"1"_qs, {}), u"a1,b1,c1"_qs);
    EXPECT_EQ(ini.ReadString(u"GridAxis"_qs, u"4"_qs, {}), u"a4,b4,c4"_qs);

    // Without Count the rows are still found: counting starts at 1 when key 1 exists.
    ini.DeleteKey(u"GridAxis"_qs, u"Count"_qs);
    auto back = MakeGrid(3, 2);
    LoadGridCells(ini, *back, {}, 1, true, false);
    EXPECT_EQ(back->RowCount(), 5);
    EXPECT_EQ(back->Cells(2, 4), u"c4"_qs);
    EXPECT_EQ(back->Row(), 3);

    // Column limit and trimming.
    grid->SetCells(1, 2, u" \tpad \r\n"_qs);
    // Trimming changes the grid itself as well as the stored text, as the check of cell (1, 2)
    // shows. The limit of 2 drops the third column, so row 1 is stored as a1,b1.
    SaveGridCells(ini, *grid, kSec, 1, 2, true);
    EXPECT_EQ(ini.ReadString(kSec, u"1"_qs, {}), u"a1,b1"_qs);
    EXPECT_EQ(ini.ReadString(kSec, u"2"_qs, {}), u"a2,pad"_qs);
    EXPECT_EQ(grid->Cells(1, 2), u"pad"_qs);
    // Fixed cells are not trimmed.
    grid->SetCells(0, 1, u" x "_qs);
    TrimGridCells(*grid->WritableTable());
    EXPECT_EQ(grid->Cells(0, 1), u" x "_qs);
}

TEST(GridCells, ShortRowsSetTheirCellsEmptyTheNextAndKeepTheRest)
{
    auto grid = MakeGrid(5, 3);
    for (int r = 1; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            grid->SetCells(c, r, u"old%1"_qs.arg(c));
    TMemIniFile ini = IniOf(u"[Grid]\nCount=3\n1=p\n2=x,y\n"_qs);
    LoadGridCells(ini, *grid, kSec, 1, false, false);
    // Row 2 keeps what lies behind its stored fields.
    EXPECT_EQ(grid->Cells(0, 2), u"x"_qs);
    EXPECT_EQ(grid->Cells(1, 2), u"y"_qs);
    // Row 2 has two stored fields, which fill columns 0 and 1. Column 2, the one directly behind
    // them, is emptied, and columns 3 and 4 stay.
    EXPECT_EQ(grid->Cells(2, 2), QString());
    EXPECT_EQ(grid->Cells(3, 2), u"old3"_qs);
    EXPECT_EQ(grid->Cells(4, 2), u"old4"_qs);
    // The first scrollable row is emptied whole before loading.
    EXPECT_EQ(grid->Cells(0, 1), u"p"_qs);
    EXPECT_EQ(grid->Cells(4, 1), QString());
}

TEST(GridCells, CountingAndMissingSections)
{
    // The row count is the last numbered key plus one, so an empty value such as 3= still counts.
    // A valid Count can lower that number but not raise it: 9 with a last key of 3 gives 4. A
    // negative or unreadable Count is ignored. A missing section still leaves two rows, the fixed
    // one and an emptied scrollable one, and nothing grows past 1000000.
    const struct
    {
        const char* name;
        const char* text;
        int rows;
    } cases[] = {
        {"keys 1 to 4 without 0 count 5", "[Grid]\n1=a\n2=b\n3=\n4=d\n", 5},
        {"keys from 0", "[Grid]\n0=h\n1=a\n", 2},
        {"missing section", "[Other]\n1=a\n", 2},
        {"Count other negative", "[Grid]\nCount=-3\n1=a\n2=b\n", 2},
        {"Count not a number", "[Grid]\nCount=x\n1=a\n2=b\n3=c\n", 4},
        {"huge Count is bounded", "[Grid]\nCount=2000000000\n1=a\n", 2},
        {"Count past the stored rows stops at the last", "[Grid]\nCount=9\n1=a\n3=\n", 4},
        {"huge Count with a key far out is bounded", "[Grid]\nCount=2000000000\n1999999999=a\n", 1000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight rows at the start differ from every expected count, so the load has to shrink or
        // grow the grid.
        auto grid = MakeGrid(2, 8);
        grid->SetCells(1, 0, u"head"_qs);
        grid->SetCells(1, 1, u"stale"_qs);
        TMemIniFile ini = IniOf(QString::fromLatin1(c.text));
        LoadGridCells(ini, *grid, kSec, 1, true, false);
        EXPECT_EQ(grid->RowCount(), c.rows);
        EXPECT_EQ(grid->Cells(1, 0), u"head"_qs);
        EXPECT_EQ(grid->FixedRows(), 1);
        // The first scrollable row never keeps stale text.
        EXPECT_NE(grid->Cells(1, 1), u"stale"_qs);
    }
}

TEST(GridCells, FitColumnsToWidestRow)
{
    // Starting from four columns, seven fields widen the grid to 7. Rows with one field narrow it
    // only to 2, which keeps one scrollable column beside the fixed one.
    const struct
    {
        const char* text;
        int cols;
    } cases[] = {
        {"[Grid]\nCount=3\n1=a,b,c,d,e,f,g\n2=a\n", 7},
        {"[Grid]\nCount=3\n1=a\n2=b\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto grid = MakeGrid(4, 3);
        LoadGridCells(IniOf(QString::fromLatin1(c.text)), *grid, kSec, 1, false, true);
        EXPECT_EQ(grid->ColCount(), c.cols);
    }
}

TEST(GridCells, CurrentRowRestoredOnlyInsideScrollableRows)
{
    // With ten rows visible, row 25 under top row 19 lies in a page running from 19 to 28, with
    // six rows above it. Row 3 is already visible from top row 1, so nothing scrolls.
    const struct
    {
        int current;
        int expectedRow;
        int expectedTop;
    } cases[] = {
        {0, 5, 1},    // a fixed row: unchanged
        {40, 5, 1},   // beyond the rows: unchanged
        {3, 3, 1},    // on the first page
        {25, 25, 19}, // further down: about mid-page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        auto grid = MakeGrid(2, 30);
        grid->SetRow(5);
        grid->SetTopRow(1);
        // An assertion that stops the test, since the expected top rows hold only for a page of
        // ten.
        ASSERT_EQ(grid->VisibleRowCount(), 10);
        QString text = u"[Grid]\nCount=30\nCurrent=%1\n"_qs.arg(c.current);
        // Keys up to 29 are needed because Count=30 does not hold beyond the last stored row.
        for (int r = 1; r < 30; ++r)
            text += u"%1=a\n"_qs.arg(r);
        TMemIniFile ini = IniOf(text);
        LoadGridCells(ini, *grid, kSec, 1, true, false);
        EXPECT_EQ(grid->Row(), c.expectedRow);
        EXPECT_EQ(grid->TopRow(), c.expectedTop);
    }
    auto disabled = MakeGrid(2, 30);
    disabled->SetRow(5);
    disabled->setEnabled(false);
    // Row 7 exists and is scrollable, so only the disabled state can keep the selection at 5.
    ShowGridRow(*disabled, 7);
    EXPECT_EQ(disabled->Row(), 5);
}

TEST(GridCells, FirstRowZeroStoresRowZero)
{
    auto grid = MakeGrid(2, 3);
    grid->SetFixedRows(0);
    grid->SetCells(0, 0, u"r0"_qs);
    TMemIniFile ini;
    SaveGridCells(ini, *grid, kSec, 0, -1, false);
    EXPECT_EQ(ini.ReadString(kSec, u"0"_qs, {}), u"r0,"_qs);
    // Starts with one fixed row; loading from first row 0 has to remove it, or row 0 could not
    // hold data.
    auto back = MakeGrid(2, 2);
    LoadGridCells(ini, *back, kSec, 0, true, false);
    EXPECT_EQ(back->FixedRows(), 0);
    EXPECT_EQ(back->Cells(0, 0), u"r0"_qs);
}

TEST(GridColWidths, RoundTripBadEntriesAndFixedColumns)
{
    auto grid = MakeGrid(3, 2);
    grid->SetColWidths(0, 30);
    grid->SetColWidths(1, 40);
    grid->SetColWidths(2, 50);
    TMemIniFile ini;
    // With section and key both empty, the key is the object name followed by ColWidths. The
    // stored text is also the return value.
    EXPECT_EQ(SaveGridColWidths(ini, *grid, {}, {}, true), u"30,40,50"_qs);
    EXPECT_EQ(ini.ReadString(u"GridAxis"_qs, u"GridAxisColWidths"_qs, {}), u"30,40,50"_qs);

    // Not a number: width 0. Surplus ignored, missing keep theirs.
    ini.WriteString(kSec, u"W"_qs, u"31,x,51,99"_qs);
    LoadGridColWidths(ini, *grid, kSec, u"W"_qs, true);
    EXPECT_EQ(grid->ColWidths(0), 31);
    EXPECT_EQ(grid->ColWidths(1), 0);
    EXPECT_EQ(grid->ColWidths(2), 51);
    ini.WriteString(kSec, u"Short"_qs, u"60"_qs);
    LoadGridColWidths(ini, *grid, kSec, u"Short"_qs, true);
    LoadGridColWidths(ini, *grid, u"Nothing"_qs, {}, true);
    EXPECT_EQ(grid->ColWidths(0), 60);
    EXPECT_EQ(grid->ColWidths(2), 51);

    // Without the fixed column the widths start at column 1, and read back with it they
    // land one column early.
    grid->SetColWidths(1, 40);
    EXPECT_EQ(SaveGridColWidths(ini, *grid, kSec, u"NoFixed"_qs, false), u"40,51"_qs);
    LoadGridColWidths(ini, *grid, kSec, u"NoFixed"_qs, true);
    EXPECT_EQ(grid->ColWidths(0), 40);
    EXPECT_EQ(grid->ColWidths(1), 51);
    EXPECT_EQ(grid->ColWidths(2), 51);
}

} // namespace
