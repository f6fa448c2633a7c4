/*
 * Checks the sorting of grid rows by cell text, numbers or given ranks, and the hints and check
 * boxes of grids on screen. The sort tests load a key column together with row headers and
 * position tags, sort, and read the columns back to see which rows moved and what moved with them.
 * The screen tests share a fixture that builds a real grid with known cell sizes, so that clipping
 * and positions can be predicted.
 */
#include "common/GridSort.h"
#include "platform/gfx/Images.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/ui/Hints.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/RowObjects.h"
#include "tests/support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using kvtest::RowTag;
using kvtest::TagRow;

// One fixed row and column; column 1 holds the keys, column 0 the row headers "h<n>",
// column 2 a tag of the row's original position.
void LoadKeys(TStringGridModel& g, const QStringList& keys)
{
    // Column 3 is left alone here; a test may fill it as a second key.
    g.SetColCount(4);
    g.SetRowCount(1 + static_cast<int>(keys.size()));
    for (int i = 0; i < keys.size(); ++i) {
        g.SetCells(0, i + 1, QStringLiteral("h%1").arg(i + 1));
        g.SetCells(1, i + 1, keys[i]);
        g.SetCells(2, i + 1, QStringLiteral("r%1").arg(i + 1));
    }
}

QStringList Column(const TStringGridModel& g, int col)
{
    QStringList out;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        out.append(g.Cells(col, r));
    return out;
}

TEST(SortGridRows, NumbersTextsAndLetterPrefixes)
{
    TStringGridModel g;
    LoadKeys(g, {"10", "9", "abc", "A5", ""});
    SortGridRows(g, 1, false, false, false);
    // Keys that are not numbers come first, ordered by text, then numbers by value, so 9 precedes
    // 10. A letter followed by digits counts as its character code times 1000 plus the number: A5
    // is 65005 and goes last.
    EXPECT_EQ(Column(g, 1), (QStringList{"", "abc", "9", "10", "A5"}));
    EXPECT_EQ(Column(g, 0), (QStringList{"h1", "h2", "h3", "h4", "h5"})) << "row headers stay";

    SortGridRows(g, 1, true, false, false);
    EXPECT_EQ(Column(g, 1), (QStringList{"A5", "10", "9", "abc", ""}));
}

TEST(SortGridRows, EqualKeysKeepOrderAndReverseExactly)
{
    TStringGridModel g;
    LoadKeys(g, {"2", "1", "2", "1"});
    SortGridRows(g, 1, false, false, false);
    EXPECT_EQ(Column(g, 2), (QStringList{"r2", "r4", "r1", "r3"}));
    // Loading again restores the original order. Otherwise the descending sort would start from
    // the sorted rows, and the order of its ties would prove nothing.
    LoadKeys(g, {"2", "1", "2", "1"});
    SortGridRows(g, 1, true, false, false);
    // Descending is the exact mirror of ascending, ties included: r2 r4 r1 r3 becomes r3 r1 r4 r2.
    EXPECT_EQ(Column(g, 2), (QStringList{"r3", "r1", "r4", "r2"}));
}

TEST(SortGridRows, IgnoreCaseFallsBackToTheNextKey)
{
    TStringGridModel g;
    LoadKeys(g, {"b", "B", "a1", "A1"});
    g.SetCells(3, 1, QStringLiteral("2"));
    g.SetCells(3, 2, QStringLiteral("1"));
    // The last argument is the column of the second key. Row "b" has 2 there and row "B" has 1, so
    // B comes first.
    SortGridRows(g, 1, false, true, false, 3);
    // a1 (97001) and A1 (65001) still differ by their leading letters; b and B tie and the
    // second key orders them.
    EXPECT_EQ(Column(g, 1), (QStringList{"B", "b", "A1", "a1"}));

    LoadKeys(g, {"b", "B"});
    SortGridRows(g, 1, false, false, false);
    EXPECT_EQ(Column(g, 1), (QStringList{"B", "b"})) << "case-sensitive: by code units";
}

TEST(SortGridRows, CurrentRowHeightsAndFixedColumnsTravelAsAsked)
{
    TStringGridView g;
    LoadKeys(*g.WritableTable(), {"3", "1", "2"});
    // Row 1 holds the largest key and must end up as row 3, so its height, tag and focus are all
    // looked for there.
    g.SetRowHeights(1, 40);
    TagRow(*g.WritableTable(), 1, 33);
    g.FocusCell(2, 1, true);
    SortGridRows(*g.WritableTable(), 1, false, false, false);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Cells(1, g.Row()), QStringLiteral("3"));
    EXPECT_EQ(g.RowHeights(3), 40);
    // The height has to move, not be copied: row 1 now holds another row and shows that one's
    // default height.
    EXPECT_EQ(g.RowHeights(1), g.DefaultRowHeight());
    EXPECT_EQ(RowTag(g, 3), 33);
    EXPECT_EQ(g.Cells(0, 3), QStringLiteral("h3"));

    LoadKeys(*g.WritableTable(), {"3", "1", "2"});
    SortGridRows(*g.WritableTable(), 1, false, false, true);
    EXPECT_EQ(Column(g, 0), (QStringList{"h2", "h3", "h1"})) << "with the fixed columns";
}

TEST(SortGridRows, RowKeysDecideOverTexts)
{
    TStringGridModel g;
    LoadKeys(g, {"1", "2", "3", "4"});
    // Indexed by grid row, so entry 0 belongs to the fixed row and is not used for sorting. Rows 2
    // and 4 share rank 10 and keep their order, then come row 3 with 20 and row 1 with 30.
    const std::vector<int> ranks = {0, 30, 10, 20, 10};
    SortGridRows(g, 1, false, false, false, -1, -1, -1, &ranks);
    EXPECT_EQ(Column(g, 1), (QStringList{"2", "4", "3", "1"}));
}

TEST(SortGridRows, GridWithoutDataRowsIsLeftAlone)
{
    TStringGridModel g;
    g.SetRowCount(2);
    g.SetFixedRows(2);
    g.SetRowCount(3);
    g.SetFixedRows(3); // three fixed rows and one more
    g.SetCells(1, 3, QStringLiteral("x"));
    SortGridRows(g, 1, false, false, false);
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("x"));
}

TEST(FillSortKey, NumericKeys)
{
    struct Case
    {
        QString text;
        double value;
    };
    // A12 gives 65 * 1000 + 12 = 65012. Blanks around a number are accepted, while a single letter
    // without digits is no number. The key's text stays as it was in the cell.
    const Case cases[] = {
        {"12", 12},    {" -1.5e+3 ", -1500},     {"A12", 65012},        {"B3", 66003},
        {"a1", 97001}, {"abc", kSortNotANumber}, {"", kSortNotANumber}, {"x", kSortNotANumber}};
    TStringGridModel g;
    for (const Case& c : cases) {
        g.SetCells(1, 1, c.text);
        TGridSortKey key;
        FillSortKey(key, 0, g, 1, 1);
        EXPECT_DOUBLE_EQ(key.Value[0], c.value) << c.text.toStdString();
        EXPECT_EQ(key.Text[0], c.text);
    }
    TGridSortKey key;
    // Column -1 means that this key level is not used. It gets the same empty text and zero for
    // any row, so it cannot decide a comparison.
    FillSortKey(key, 2, g, -1, 1);
    EXPECT_TRUE(key.Text[2].isEmpty());
    EXPECT_EQ(key.Value[2], 0.0);
}

// ---- grids on screen ---------------------------------------------------------------------------

class GridOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt widgets can only be created once the application object exists.
        kvtest::EnsureApp();
        grid = std::make_unique<TStringGrid>();
        grid->resize(300, 200);
        grid->SetColCount(4);
        grid->SetRowCount(6);
        grid->SetDefaultColWidth(60);
        grid->SetDefaultRowHeight(20);
        // Four columns of 60 and six rows of 20 leave part of the client area free, so there are
        // points that belong to no cell.
        grid->SetClientSize(280, 180);
        grid->Canvas.Font.Assign(grid->Font);
        // With hints off, SetClippedCellHint() leaves the hint as it is.
        grid->SetShowHint(true);
    }
    std::unique_ptr<TStringGrid> grid;
};

TEST_F(GridOnScreen, HintShowsOnlyClippedTexts)
{
    grid->SetCells(1, 1, QStringLiteral("ok"));
    grid->SetCells(2, 1, QStringLiteral("a long text that cannot fit | into sixty pixels"));
    const TRect fits = grid->CellRect(1, 1);
    EXPECT_FALSE(UpdateGridCellHint(*grid, fits.Left + 5, fits.Top + 5));
    EXPECT_TRUE(grid->Hint().isEmpty());

    const TRect clipped = grid->CellRect(2, 1);
    EXPECT_TRUE(UpdateGridCellHint(*grid, clipped.Left + 5, clipped.Top + 5));
    EXPECT_EQ(grid->Hint(), QStringLiteral("a long text that cannot fit \u2502 into sixty pixels"));
    EXPECT_FALSE(UpdateGridCellHint(*grid, clipped.Left + 6, clipped.Top + 5))
        << "same hint: nothing changes";

    // Leaving the cells clears the hint but still returns false: true is kept for a new clipped
    // text.
    EXPECT_FALSE(UpdateGridCellHint(*grid, 299, 199)) << "no cell";
    EXPECT_TRUE(grid->Hint().isEmpty());
}

TEST_F(GridOnScreen, ClippedCellHintWithALongHint)
{
    grid->SetCells(1, 2, QStringLiteral("two\\nlines that are too wide"));
    // With an empty text argument the cell's own text is used, and its written-out \n becomes a
    // real line break. The long hint follows after the bar.
    EXPECT_TRUE(SetClippedCellHint(*grid, 1, 2, QString(), QStringLiteral("long")));
    EXPECT_EQ(grid->Hint(), QStringLiteral("two\nlines that are too wide|long"));
    EXPECT_EQ(ShortHint(grid->Hint()), QStringLiteral("two\nlines that are too wide"));
    // A given text takes the place of the cell's. "x" fits, so only the long hint is left.
    EXPECT_FALSE(SetClippedCellHint(*grid, 1, 2, QStringLiteral("x"), QStringLiteral("long")));
    EXPECT_EQ(grid->Hint(), QStringLiteral("long"));
    EXPECT_FALSE(SetClippedCellHint(*grid, 9, 2, QString(), QStringLiteral("outside")));
    EXPECT_EQ(grid->Hint(), QStringLiteral("outside"));

    grid->SetShowHint(false);
    grid->SetHint(QStringLiteral("kept"));
    EXPECT_FALSE(SetClippedCellHint(*grid, 1, 2, QString(), QString()));
    EXPECT_EQ(grid->Hint(), QStringLiteral("kept"));
}

TEST_F(GridOnScreen, HintIsPlacedOverTheCell)
{
    grid->show();
    const TRect cell = grid->CellRect(2, 3);
    THintInfo info{grid.get(), QPoint(cell.Left + 10, cell.Top + 4), QPoint(5, 5)};
    QString text = QStringLiteral("t");
    bool canShow = true;
    PlaceGridHint(text, canShow, info);
    // One pixel up and left of the cell's corner, turned from viewport into screen coordinates.
    EXPECT_EQ(info.HintPos, grid->viewport()->mapToGlobal(QPoint(cell.Left - 1, cell.Top - 1)));

    // Without a control there is no cell to place the hint over, and the position passed in must
    // survive.
    THintInfo other{nullptr, QPoint(1, 1), QPoint(5, 5)};
    PlaceGridHint(text, canShow, other);
    EXPECT_EQ(other.HintPos, QPoint(5, 5));
}

TEST_F(GridOnScreen, CheckBoxTickedOrNot)
{
    // The image stands for a cell that still shows what was painted before (red); the cell's
    // colour for its state is the canvas's brush (green).
    auto draw = [&](bool checked) {
        QImage image(40, 24, QImage::Format_RGB32);
        image.fill(Qt::red);
        TPainterDevice device(&image, TColorScheme::Desktop);
        grid->Canvas.SetDevice(&device);
        grid->Canvas.Brush.Color = clLime;
        DrawCheckBoxCell(*grid, TRect(0, 0, 40, 24), checked);
        // The device lives only inside this lambda while the canvas belongs to the grid, so it is
        // detached here. Painting is then ended before the image is handed out.
        grid->Canvas.SetDevice(nullptr);
        device.End();
        return image;
    };
    auto dark = [](const QImage& image) {
        // Looks at the 12 x 12 pixels around the cell's centre. The limit of 80 lies below the
        // grey value of both the old red (87) and the green brush (127), so neither can pass for a
        // tick.
        int n = 0;
        for (int y = 6; y < 18; ++y)
            for (int x = 14; x < 26; ++x)
                n += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
        return n;
    };
    const QImage on = draw(true);
    const QImage off = draw(false);
    EXPECT_GT(dark(on), 10);
    EXPECT_EQ(dark(off), 0);
    // Nothing of the old paint is left around the box: the whole cell takes its colour.
    for (const QImage& image : {on, off})
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(39, 0), QPoint(0, 23), QPoint(39, 23), QPoint(2, 12)})
            EXPECT_EQ(image.pixel(corner), QColor(Qt::green).rgb()) << corner.x() << "," << corner.y();
    EXPECT_EQ(grid->Canvas.Brush.Color, clLime) << "the brush is the caller's again";
    EXPECT_EQ(off.pixel(20, 12), QColor(Qt::white).rgb());
}

} // namespace
