/*
 * Checks how grid cells become delimited text and how such text becomes cells again, and how a
 * cell's text is placed when drawn. Reading is tested on plain text first, then copying and
 * pasting on small grids, and finally both together as round trips, one with chosen cells and one
 * with pseudo-random ones. The drawing tests run on a recording device and read positions back
 * from its log. In most grids row 0 and column 0 are fixed, so data starts at cell 1,1 and a grid
 * of four rows holds three lines.
 */
#include "common/GridHelpers.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// rows x cols with one fixed row and column; cell text "c:r".
void Fill(TStringGridModel& g, int rows, int cols)
{
    g.SetColCount(cols);
    g.SetRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g.SetCells(c, r, QStringLiteral("%1:%2").arg(c).arg(r));
}

// Gives nested braces a definite type. EXPECT_EQ is a macro over templates and cannot take a bare
// braced list, and the commas are protected by the call's parentheses.
std::vector<QStringList> Rows(std::initializer_list<QStringList> rows)
{
    return rows;
}

TEST(ReadDelimitedTable, RowsAndFields)
{
    struct Case
    {
        const char* name;
        QString text;
        // When set, a CR without a following LF ends a row; otherwise it stays in the field.
        bool loneCr;
        // When set, a line break that stays inside a cell becomes the two characters backslash and
        // n, and a CR LF pair gives one such escape, not two.
        bool escape;
        std::vector<QStringList> want;
    };
    // The kind of line end is decided for the whole text: "a\tb\nc\n" holds no CR LF and gives two
    // rows, while "a\nb\tc\r\n" gives one row whose first field keeps its line feed. A quote opens
    // a quoted field only at the field's start and only if a closing one follows.
    const Case cases[] = {
        {"empty text has no rows", "", false, false, {}},
        {"final break adds no row", "a\tb\r\n", false, false, Rows({{"a", "b"}})},
        {"last line without break", "a\r\nb", false, false, Rows({{"a"}, {"b"}})},
        {"empty line is one empty field", "a\r\n\r\nb\r\n", false, false, Rows({{"a"}, {""}, {"b"}})},
        {"trailing delimiter gives an empty field", "a\t\r\n", false, false, Rows({{"a", ""}})},
        {"bare line feeds end rows in a text without CR LF", "a\tb\nc\n", false, false,
         Rows({{"a", "b"}, {"c"}})},
        {"bare line feed inside a CR LF text stays", "a\nb\tc\r\n", false, false, Rows({{"a\nb", "c"}})},
        {"lone CR stays unless it ends rows", "a\rb\r\n", false, false, Rows({{"a\rb"}})},
        {"lone CR ends a row when asked", "a\rb\r\n", true, false, Rows({{"a"}, {"b"}})},
        {"quotes protect the delimiter", "\"a\tb\"\tc\r\n", false, false, Rows({{"a\tb", "c"}})},
        {"doubled quotes stand for one", "\"say \"\"x\"\"\"\r\n", false, false, Rows({{"say \"x\""}})},
        {"quotes protect line breaks", "\"a\r\nb\"\tc\r\nd\r\n", false, false,
         Rows({{"a\r\nb", "c"}, {"d"}})},
        {"quoted line breaks become escapes", "\"a\nb\"\tc\r\n", false, true, Rows({{"a\\nb", "c"}})},
        {"quoted CR LF becomes one escape", "\"a\r\nb\"\r\n", true, true, Rows({{"a\\nb"}})},
        {"bare line feed between CR LF rows escaped", "a\nb\r\n", true, true, Rows({{"a\\nb"}})},
        {"quoted line break in a line-feed text", "\"a\nb\"\tc\nd\n", false, true,
         Rows({{"a\\nb", "c"}, {"d"}})},
        {"a lone quote is text", "\"a\tb\r\n", false, false, Rows({{"\"a", "b"}})},
        {"two quotes are an empty field", "\"\"\r\n", false, false, Rows({{""}})},
        {"quote inside a field is text", "a\"b\tc\r\n", false, false, Rows({{"a\"b", "c"}})},
    };
    for (const Case& c : cases) {
        TTableTextRules rules;
        rules.LoneCrEndsRow = c.loneCr;
        rules.EscapeCellLineBreaks = c.escape;
        EXPECT_EQ(ReadDelimitedTable(c.text, rules), c.want) << c.name;
    }
    // A delimiter may be longer than one character and must match whole, so the single colon in
    // "b:c" is text.
    TTableTextRules wide;
    wide.Delimiter = QStringLiteral("::");
    EXPECT_EQ(ReadDelimitedTable(QStringLiteral("a::b:c\r\n"), wide), Rows({{"a", "b:c"}}));
    // An empty delimiter splits nothing: the line stays one field, tab included.
    wide.Delimiter.clear();
    EXPECT_EQ(ReadDelimitedTable(QStringLiteral("a\tb\r\n"), wide), Rows({{"a\tb"}}));
}

TEST(GridToLines, RangesTrimmingAndQuoting)
{
    TStringGridView g;
    Fill(*g.WritableTable(), 4, 4);
    TStringList lines;
    // The four flags are, in order: fixed rows, fixed columns, one line per column, selection
    // only. Each call replaces the content of the list, which is why the count goes from 3 to 4
    // below and not to 7.
    GridToLines(g, lines, false, false, false, false);
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("1:1\t2:1\t3:1"));
    GridToLines(g, lines, true, false, false, false);
    ASSERT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("1:0\t2:0\t3:0"));
    GridToLines(g, lines, false, false, true, false);
    EXPECT_EQ(lines[0], QStringLiteral("1:1\t1:2\t1:3")) << "one line per column";

    // The first call sets the anchor at 2,2 and the second extends the selection to 3,3. Both
    // fixed flags are on in the copy that follows, yet only these two rows and two columns may
    // come out.
    g.FocusCell(2, 2, true);
    g.FocusCell(3, 3, false);
    GridToLines(g, lines, true, true, false, true);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("2:3\t3:3")) << "exactly the selection, whatever the fixed flags";

    struct Case
    {
        QString cell, field;
    };
    // Blanks at the ends are trimmed before the choice to quote, so " x " comes out bare. An empty
    // cell is written as two quotes, and a cell with an inner blank, tab, CR or quote is put in
    // quotes with its own quotes doubled: q"uote becomes "q""uote".
    const Case cases[] = {
        {" x ", "x"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"t\tab", "\"t\tab\""},
        {"q\"uote", "\"q\"\"uote\""},
        {"\"edge\"", "\"\"\"edge\"\"\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"ab", "ab"},
    };
    for (const Case& c : cases) {
        g.SetCells(1, 1, c.cell);
        GridToLines(g, lines, false, false, false, false);
        EXPECT_EQ(lines[0], c.field + QStringLiteral("\t2:1\t3:1")) << c.cell.toStdString();
    }
}

TEST(GridToLines, ClipboardTextEndsEveryLineWithCrLf)
{
    // Qt's clipboard is reached through the application object, so that must exist first.
    kvtest::EnsureApp();
    TStringGridView g;
    Fill(*g.WritableTable(), 3, 3);
    CopyGridToClipboard(g, false, false, false, false);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1:1\t2:1\r\n1:2\t2:2\r\n"));
}

TEST(LinesToGrid, GrowsAndDropsAsAsked)
{
    struct Case
    {
        const char* name;
        int rows, cols;
        QString text;
        // growLines and growFields fit the row and column counts to the text, atCurrent starts at
        // the focused cell instead of the first data cell, and keepSize lets the counts grow but
        // not shrink.
        bool growLines, growFields, atCurrent, keepSize;
        int wantRows, wantCols;
        std::vector<std::tuple<int, int, const char*>> cells;
    };
    // Wanted counts include the fixed row and column: two lines pasted with growLines into nine
    // rows leave 1 + 2 = 3 rows, and a widest line of two fields with growFields leaves 3 columns.
    // With keepSize, rows past the text keep their old cells, as 1,3 shows. Empty text still
    // leaves one data row, with its content untouched.
    const Case cases[] = {
        {"grow lines sets the rows",
         9,
         4,
         "a\tb\tc\r\nd\te\tf\r\n",
         true,
         false,
         false,
         false,
         3,
         4,
         {{1, 1, "a"}, {3, 1, "c"}, {3, 2, "f"}}},
        {"fourth field dropped", 3, 4, "a\tb\tc\tX\r\n", false, false, false, false, 3, 4, {{3, 1, "c"}}},
        {"grow fields fits the widest line",
         3,
         8,
         "a\tb\r\nc\r\n",
         false,
         true,
         false,
         false,
         3,
         3,
         {{2, 1, "b"}, {1, 2, "c"}}},
        {"keep size never shrinks",
         9,
         8,
         "a\r\nb\r\n",
         true,
         true,
         false,
         true,
         9,
         8,
         {{1, 2, "b"}, {1, 3, "1:3"}}},
        {"keep size grows", 2, 2, "a\tb\r\nc\r\n", true, true, false, true, 3, 3, {{2, 1, "b"}}},
        {"lines beyond the last row dropped",
         2,
         3,
         "a\r\nb\r\n",
         false,
         false,
         false,
         false,
         2,
         3,
         {{1, 1, "a"}}},
        {"at the current cell",
         5,
         5,
         "x\ty\r\n",
         false,
         false,
         true,
         false,
         5,
         5,
         {{3, 2, "x"}, {4, 2, "y"}}},
        {"empty text keeps one row", 5, 5, "", true, false, false, false, 2, 5, {{1, 1, "1:1"}}},
    };
    for (const Case& c : cases) {
        TStringGridView g;
        Fill(*g.WritableTable(), c.rows, c.cols);
        // Matters to the atCurrent case, where "x" must land in 3,2 and "y" in 4,2; the others
        // start at 1,1 despite the focus.
        g.FocusCell(3, 2, true);
        PasteTextToGrid(g, c.text, false, false, QStringLiteral("\t"), c.growLines, c.growFields, false,
                        c.atCurrent, c.keepSize);
        EXPECT_EQ(g.RowCount(), c.wantRows) << c.name;
        EXPECT_EQ(g.ColCount(), c.wantCols) << c.name;
        for (const auto& [col, row, text] : c.cells)
            EXPECT_EQ(g.Cells(col, row), QString::fromUtf8(text)) << c.name << " at " << col << "," << row;
    }
}

TEST(LinesToGrid, SpreadsheetLineBreaksBecomeEscapes)
{
    TStringGridView g;
    Fill(*g.WritableTable(), 3, 4);
    PasteTextToGrid(g, QStringLiteral("a\t\"two\nlines\"\r\nb\tc\r\n"), false, false, QStringLiteral("\t"),
                    true, false, false, false, false);
    // The cell holds a backslash and an n, not a real line feed, and the quoted break must not
    // have started a new row.
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("two\\nlines"));
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("c"));
}

// Text from this system's programs ends its lines with bare line feeds; each line used to
// become an escape inside one long first cell.
TEST(LinesToGrid, LineFeedTextPastesOneRowPerLine)
{
    TStringGridView g;
    Fill(*g.WritableTable(), 2, 4);
    PasteTextToGrid(g, QStringLiteral("1\t2\n3\t4\n5\t6\n"), false, false, QStringLiteral("\t"), true, false,
                    false, false, false);
    // Three lines and the fixed row make four, so the paste has to grow the grid from its two
    // rows.
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("1"));
    EXPECT_EQ(g.Cells(2, 3), QStringLiteral("6"));
}

// Copy quotes cells with blanks, tabs and quotes; paste used to split inside the quotes and
// keep the doubled quotes, so a copied table came back changed.
TEST(LinesToGrid, CopyPasteRoundTripGivesTheSameCells)
{
    // Twelve texts for the 4 x 3 data cells of the source, so each is used once. The one with a
    // written-out \n must return as it is, since it holds no real line break.
    const QStringList cells = {
        "tab\tinside",     "say \"hi\"", "\"edge\"", "\"",       "",     "two words",
        "escaped\\nbreak", "x",          "a,b;c",    "'single'", "\"\"", "end\"",
    };
    TStringGridView source;
    source.SetRowCount(5);
    source.SetColCount(4);
    int i = 0;
    for (int r = 1; r < 5; ++r)
        for (int c = 1; c < 4; ++c)
            source.SetCells(c, r, cells[i++ % cells.size()]);
    const QString text = GridToText(source, false, false, false, false);

    TStringGridView target;
    // Too few rows on purpose, as the paste grows them. The columns must already fit, because
    // growFields is off.
    target.SetRowCount(2);
    target.SetColCount(4);
    PasteTextToGrid(target, text, false, false, QStringLiteral("\t"), true, false, false, false, false);
    ASSERT_EQ(target.RowCount(), 5);
    for (int r = 1; r < 5; ++r)
        for (int c = 1; c < 4; ++c)
            EXPECT_EQ(target.Cells(c, r), source.Cells(c, r)) << c << "," << r;
}

TEST(LinesToGrid, TransposedWritesColumns)
{
    TStringGridView g;
    Fill(*g.WritableTable(), 5, 5);
    // In transposed mode a line fills a column, so growLines sets the column count: two lines and
    // the fixed column give 3. The second field of the first line goes to row 2 of column 1.
    PasteTextToGrid(g, QStringLiteral("a\tb\r\nc\r\n"), false, false, QStringLiteral("\t"), true, false, true,
                    false, false);
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("b"));
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("c"));
}

TEST(DrawTextInRect, Margins)
{
    struct Case
    {
        int h, rectHeight, horizontal, vertical;
    };
    // The horizontal margins here follow a sixth of the text height, with 9 giving 2. The vertical
    // ones follow half the spare height held between 1 and 2: height 12 in 14 leaves 2 and gives
    // 1, in 30 it leaves 18 and gives 2, and text taller than its cell still gets 1.
    const Case cases[] = {{12, 14, 2, 1}, {12, 16, 2, 2}, {12, 30, 2, 2}, {24, 40, 4, 2},
                          {9, 9, 2, 1},   {18, 20, 3, 1}, {30, 28, 5, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CellTextHorizontalMargin(c.h), c.horizontal) << c.h;
        EXPECT_EQ(CellTextVerticalMargin(c.h, c.rectHeight), c.vertical) << c.h << " " << c.rectHeight;
    }
}

// The x of the first text drawn.
int FirstTextX(const TRecordingDevice& device)
{
    static const QRegularExpression re(QStringLiteral("^TextOut (-?\\d+),(-?\\d+)"));
    for (const QString& line : device.Lines()) {
        const auto m = re.match(line);
        if (m.hasMatch())
            return m.captured(1).toInt();
    }
    // No text was drawn. The value lies far from any x the tests expect, so their comparison fails
    // instead of matching by chance.
    return -9999;
}

TEST(DrawTextInRect, AlignmentFillAndFallbackToLeft)
{
    kvtest::EnsureApp();
    TRecordingDevice device;
    TCanvas canvas(&device);
    canvas.Font.SetName(QStringLiteral("DejaVu Sans"));
    canvas.Font.SetHeight(-12);
    canvas.Brush.Color = clYellow;
    const TRect rect(10, 10, 110, 30);
    // Measured rather than written as a number, since the width depends on the fonts installed.
    const int width = canvas.TextWidth(QStringLiteral("abc"));

    DrawTextInRect(canvas, rect, QStringLiteral("abc"), -1, false);
    EXPECT_TRUE(device.Lines().front().startsWith(QStringLiteral("FillRect 10,10,110,30")))
        << device.Text().toStdString();
    // Text height 12 gives a side margin of 2, so text may run from 10 + 2 = 12 to 110 - 2 = 108,
    // a span of 96. The right-aligned and centred positions below use the same bounds.
    EXPECT_EQ(FirstTextX(device), 12);
    EXPECT_EQ(canvas.Brush.Style, TBrushStyle::bsSolid) << "the caller's brush comes back";

    // FirstTextX() takes the first text in the log, so the log must be emptied before each new
    // drawing.
    device.Clear();
    DrawTextInRect(canvas, rect, QStringLiteral("abc"), 1, false);
    EXPECT_EQ(FirstTextX(device), 108 - width);
    device.Clear();
    DrawTextInRect(canvas, rect, QStringLiteral("abc"), 0, false);
    EXPECT_EQ(FirstTextX(device), 12 + (96 - width) / 2);

    const QString wide = QStringLiteral("a text far wider than the little cell");
    device.Clear();
    // Only 36 pixels lie between the margins. Centring a wider text would start it left of the
    // cell's margin and cut off its beginning.
    DrawTextInRect(canvas, TRect(10, 10, 50, 30), wide, 0, false);
    EXPECT_EQ(FirstTextX(device), 12) << "too wide: left-aligned";

    device.Clear();
    DrawTextInRect(canvas, TRect(10, 10, 200, 80), QStringLiteral("one\ntwo"), 1, false);
    int texts = 0;
    for (const QString& line : device.Lines())
        texts += line.startsWith(QStringLiteral("TextOut")) ? 1 : 0;
    EXPECT_EQ(texts, 2) << "a line feed wraps";
    // Each line is aligned by its own width: the right bound is 200 - 2 = 198, less the width of
    // "one" alone.
    EXPECT_EQ(FirstTextX(device), 198 - canvas.TextWidth(QStringLiteral("one"))) << "and keeps its alignment";
}

} // namespace

namespace {

TEST(LinesToGrid, RandomCellsRoundTrip)
{
    // Copy trims blanks around a cell, so the cells here have none at their ends; real line
    // feeds come back as the escape cells keep line breaks in, so there are none either.
    static const QString alphabet = QStringLiteral("ab \t\"\r;x,");
    // A fixed seed makes every run use the same cells, so a failing round can be repeated.
    std::uint32_t seed = 99;
    auto next = [&] {
        // Unsigned arithmetic wraps by definition. The upper half is returned because the low bits
        // of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    for (int round = 0; round < 200; ++round) {
        TStringGridView source;
        source.SetRowCount(4);
        source.SetColCount(4);
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c < 4; ++c) {
                QString cell;
                // Lengths run from 0 to 6, so empty cells are covered too.
                const int length = int(next() % 7);
                for (int i = 0; i < length; ++i)
                    cell += alphabet.at(int(next() % alphabet.size()));
                source.SetCells(c, r, cell.trimmed());
            }
        TStringGridView target;
        target.SetRowCount(2);
        target.SetColCount(4);
        PasteTextToGrid(target, GridToText(source, false, false, false, false), false, false,
                        QStringLiteral("\t"), true, false, false, false, false);
        // Checked before the cells are read: a tab, CR or quote that escaped its quoting would
        // show up here as a wrong number of rows.
        ASSERT_EQ(target.RowCount(), 4) << round;
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c < 4; ++c)
                ASSERT_EQ(target.Cells(c, r), source.Cells(c, r))
                    << "round " << round << " cell " << c << "," << r;
    }
}

} // namespace
