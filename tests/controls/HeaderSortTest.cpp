/*
 * Tests header sorting from the bottom up: the comparison of two texts, the exchange sort that
 * uses a comparison, the strip of a header cell that takes sort clicks, and the whole sort on a
 * grid. The comparison is checked for fixed pairs and then for consistency over a mixed column,
 * and the sort for staying in range even when the comparison makes no sense. The GridSort fixture
 * labels its rows in several ways, so a test can tell whether texts, row objects, the fixed column
 * and the current row moved as they should.
 */
#include "controls/HeaderSort.h"
#include "controls/KvStrGrid.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/RowObjects.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(HeaderSort, CompareTexts)
{
    TScopedFormatSettings settings(InvariantFormatSettings());
    // The results are compared as exactly -1, 0 or 1, not just by sign.
    struct
    {
        const char* a;
        const char* b;
        bool ignoreCase;
        int expected;
    } cases[] = {
        {"9", "10", true, -1},                         // as numbers, not as texts
        {"10", "9", true, 1},   {"1.0", "1", true, 0}, // equal values
        {"-3", "2", true, -1},  {"10", "abc", true, -1},
        {"abc", "10", true, 1}, {"2", "1a", true, -1}, // numbers come before every text
        {"b", "B", true, 0},    {"B", "b", false, -1},
        {"b", "B", false, 1},   {"ab", "abc", true, -1},
        {"", "a", true, -1},    {"\u00e9", "\u00c9", true, 1}, // only ASCII letters fold
    };
    // Read as UTF-8 because of the accented pair. It does not fold, so the small letter (U+00E9)
    // stays after the capital (U+00C9) even when case is ignored.
    for (const auto& c : cases)
        EXPECT_EQ(CompareSortTexts(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.ignoreCase), c.expected)
            << c.a << " / " << c.b;
}

// Every triple of a mixed column: the order must be irreflexive, asymmetric and transitive in
// both its "before" and its "equal", or a sort may run off its range.
TEST(HeaderSort, MixedColumnOrderIsConsistent)
{
    TScopedFormatSettings settings(InvariantFormatSettings());
    // Mixes plain numbers, texts that start with digits, an empty text and the pair "B" and "b",
    // which are equal when case is ignored. A rule that compared some pairs by value and others by
    // letters could form a circle here, such as 2 < 10 < 1a < 2.
    const QStringList texts = {"2", "10", "1a", "1", "abc", "B", "b", "", "1e1", "-5", "10a", "9"};
    auto cmp = [](const QString& a, const QString& b) { return CompareSortTexts(a, b, true); };
    // Twelve texts give 12 * 12 * 12 = 1728 triples, few enough to try them all.
    for (const QString& a : texts) {
        EXPECT_EQ(cmp(a, a), 0) << a.toStdString();
        for (const QString& b : texts) {
            EXPECT_EQ(cmp(a, b), -cmp(b, a)) << a.toStdString() << " " << b.toStdString();
            for (const QString& c : texts) {
                const std::string triple = (a + QLatin1Char(' ') + b + QLatin1Char(' ') + c).toStdString();
                if (cmp(a, b) < 0 && cmp(b, c) < 0) {
                    EXPECT_LT(cmp(a, c), 0) << triple;
                }
                if (cmp(a, b) == 0 && cmp(b, c) == 0) {
                    EXPECT_EQ(cmp(a, c), 0) << triple;
                }
            }
        }
    }
}

// A comparison that breaks every rule still leaves the sort in range and the rows a
// permutation of what they were.
TEST(HeaderSort, ExchangeSortSurvivesAnyComparison)
{
    // The first two claim the same answer whichever way round they are asked. In the third, b * 3
    // vanishes in the remainder, so the answer depends on a alone: 0 gives -1, 1 gives 0 and 2
    // gives 1.
    const std::function<int(int, int)> comparisons[] = {
        [](int, int) { return -1; },
        [](int, int) { return 1; },
        [](int a, int b) { return ((a * 7 + b * 3) % 3) - 1; },
    };
    for (const auto& compare : comparisons) {
        std::vector<int> values = {5, 3, 9, 1, 7, 2, 8};
        // Position 2 holds the value 9. The sort has to update this index whenever it moves that
        // entry.
        int current = 2;
        const int currentValue = values[2];
        // Both bounds, 0 and 6, are included. The sort never sees the values and works by
        // positions through the two callbacks, so the range checks sit in the swap.
        ExchangeSort(0, 6, current, compare, [&](int a, int b) {
            ASSERT_GE(a, 0);
            ASSERT_LE(b, 6);
            std::swap(values[static_cast<size_t>(a)], values[static_cast<size_t>(b)]);
        });
        // Sorted as a copy, to compare the contents only. The order left behind by such a
        // comparison means nothing.
        std::vector<int> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 5, 7, 8, 9}));
        ASSERT_GE(current, 0);
        ASSERT_LE(current, 6);
        EXPECT_EQ(values[static_cast<size_t>(current)], currentValue);
    }
}

TEST(HeaderSort, Zone)
{
    kvtest::EnsureApp();
    TStringGridView grid;
    grid.SetClientSize(600, 400);
    const TRect r = grid.CellRect(2, 0);
    struct
    {
        // The offset dx counts from the cell's right edge, which itself lies outside. The zone
        // therefore runs from -11 to -1, and with column sizing on it ends at -4.
        int col, row, dx;
        TGridOptions extra;
        // Lets the fixed column take part in sorting, which is what turns column 0 from refused to
        // accepted in the last two cases.
        bool withFixed;
        bool in;
    } cases[] = {
        {2, 0, -5, 0, false, true},
        {2, 0, -1, 0, false, true},
        {2, 0, 0, 0, false, false},
        {2, 0, -11, 0, false, true},
        {2, 0, -12, 0, false, false},
        {2, 0, -3, goColSizing, false, false}, // the sizing grip keeps its 3 pixels
        {2, 0, -4, goColSizing, false, true},
        {2, 1, -5, 0, false, false}, // data rows never sort
        {0, 0, -5, 0, false, false},
        {0, 0, -5, 0, true, true},
    };
    for (const auto& c : cases) {
        grid.SetOptions(kDefaultGridOptions | c.extra);
        const TRect cell = grid.CellRect(c.col, c.row);
        EXPECT_EQ(InHeaderSortZone(grid, true, c.withFixed, c.col, c.row, cell.Right + c.dx), c.in)
            << c.col << "," << c.row << " dx " << c.dx;
    }
    // The same point that the first case accepts, refused because sorting is switched off.
    EXPECT_FALSE(InHeaderSortZone(grid, false, false, 2, 0, r.Right - 5));
}

// Six data rows under one header row, with the keys in column 1. The f and v texts and the row
// tags all carry the row's first index, so each part can be traced on its own after a sort.
class GridSort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        grid = std::make_unique<TKvStrGrid>();
        grid->SetColCount(3);
        const QStringList keys = {"1a", "10", "2", "abc", "B", "9"};
        grid->SetRowCount(1 + static_cast<int>(keys.size()));
        for (int i = 0; i < keys.size(); ++i) {
            grid->SetCells(0, i + 1, QStringLiteral("f%1").arg(i));
            grid->SetCells(1, i + 1, keys[i]);
            grid->SetCells(2, i + 1, QStringLiteral("v%1").arg(i));
            // Attaches an object to the row, numbered from 10, to show that row objects travel
            // along with the texts.
            kvtest::TagRow(*grid->WritableTable(), i + 1, 10 + i);
        }
    }
    // Starts at row 1 and so leaves out the header.
    QStringList Column(int col) const
    {
        QStringList out;
        for (int r = 1; r < grid->RowCount(); ++r)
            out << grid->Cells(col, r);
        return out;
    }

    TScopedFormatSettings settings{InvariantFormatSettings()};
    std::unique_ptr<TKvStrGrid> grid;
};

TEST_F(GridSort, MixedColumnSortsNumbersThenTexts)
{
    grid->SetSortCol(1);
    grid->SetRow(4); // "abc"
    grid->Sort();
    EXPECT_EQ(Column(1), (QStringList{"2", "9", "10", "1a", "abc", "B"}));
    EXPECT_EQ(Column(2), (QStringList{"v2", "v5", "v1", "v0", "v3", "v4"})) << "rows move whole";
    // The key "2" had index 2 and so tag 12, and it sorts to the first data row.
    EXPECT_EQ(kvtest::RowTag(*grid, 1), 12) << "objects move with their rows";
    EXPECT_EQ(Column(0), (QStringList{"f0", "f1", "f2", "f3", "f4", "f5"})) << "fixed column stays";
    EXPECT_EQ(grid->Cells(1, grid->Row()), QStringLiteral("abc")) << "the current row follows its content";

    // Runs on the rows as the first sort left them. The fixed column stayed behind then and still
    // reads f0 to f5, so turning the order round gives f5 to f0.
    grid->SetSortReverse(true);
    grid->SetSortWithFixed(true);
    grid->Sort();
    EXPECT_EQ(Column(1), (QStringList{"B", "abc", "1a", "10", "9", "2"}));
    EXPECT_EQ(Column(0), (QStringList{"f5", "f4", "f3", "f2", "f1", "f0"})) << "with the fixed column";
    EXPECT_EQ(grid->Cells(1, grid->Row()), QStringLiteral("abc"));
}

TEST_F(GridSort, CaseAndNoSortColumn)
{
    // With no sort column chosen, Sort leaves the rows as they are.
    grid->SetSortCol(-1);
    grid->Sort();
    EXPECT_EQ(Column(1), (QStringList{"1a", "10", "2", "abc", "B", "9"}));

    grid->SetSortCol(1);
    // With case counted, the capital "B" comes before "abc", because capitals have lower character
    // codes. Ignoring case puts it after.
    grid->SetSortIgnoreCase(false);
    grid->Sort();
    EXPECT_EQ(Column(1), (QStringList{"2", "9", "10", "1a", "B", "abc"}));
}

TEST_F(GridSort, EnabledOnlyWithAHeaderRowAndKeptWithout)
{
    grid->SetSortEnabled(true);
    EXPECT_TRUE(grid->SortEnabled());
    // Sorting counts as enabled only while there is a header row to click. The switch itself is
    // remembered, so it takes effect again when the row returns.
    grid->SetFixedRows(0);
    EXPECT_FALSE(grid->SortEnabled());
    grid->SetFixedRows(1);
    EXPECT_TRUE(grid->SortEnabled());

    grid->SetFixedRows(0);
    // Turned off and on while there is no header row, to show that the later true comes from this
    // setting and not from the earlier one.
    grid->SetSortEnabled(false);
    grid->SetSortEnabled(true);
    EXPECT_FALSE(grid->SortEnabled()) << "no header row to click";
    grid->SetFixedRows(1);
    EXPECT_TRUE(grid->SortEnabled()) << "a switch set without a header row counts once it is back";
    grid->SetSortEnabled(false);
    EXPECT_FALSE(grid->SortEnabled());
}

} // namespace
