#include "draw/DrawnCells.h"

#include "platform/gfx/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using TCellSet = std::set<std::pair<int, int>>;

// The cells a segment's pen passes over, walked in steps of half a cell from one end to the
// other: at each step the pen's square around it in page units, the cells of the sheet it lies
// on; steps outside the clip mark nothing.
TCellSet WalkedCells(QPoint from, QPoint to, int pen, const TRect* clip, double scale, QPoint origin, int columns,
                     int rows)
{
    TCellSet cells;
    const double half = std::max(pen, 1) / 2.0;
    const double length = std::hypot(to.x() - from.x(), to.y() - from.y()) / scale;
    const int steps = std::max(1, int(std::ceil(length / (TDrawnCells::CellSize / 2.0))));
    for (int i = 0; i <= steps; ++i) {
        const double x = from.x() + double(to.x() - from.x()) * i / steps;
        const double y = from.y() + double(to.y() - from.y()) * i / steps;
        if (clip && (x < clip->Left || x >= clip->Right || y < clip->Top || y >= clip->Bottom))
            continue;
        const int c0 = int(std::floor((x - half + origin.x()) / scale / TDrawnCells::CellSize));
        const int c1 = int(std::floor((x + half + origin.x()) / scale / TDrawnCells::CellSize));
        const int r0 = int(std::floor((y - half + origin.y()) / scale / TDrawnCells::CellSize));
        const int r1 = int(std::floor((y + half + origin.y()) / scale / TDrawnCells::CellSize));
        for (int r = std::max(r0, 0); r <= std::min(r1, rows - 1); ++r)
            for (int c = std::max(c0, 0); c <= std::min(c1, columns - 1); ++c)
                cells.insert({c, r});
    }
    return cells;
}

} // namespace

// A segment marks the cells of the sheet its pen passes over and no other, whether it stays in
// one cell (most segments of a long line), crosses into others, runs past the sheet's edges or
// is clipped at one end or both. Each segment of a seeded set is drawn on a sheet of its own and
// every cell asked for.
TEST(DrawnCells, ASegmentMarksTheCellsItsPenPassesOver)
{
    struct TCase
    {
        const char* Name;
        double Scale;
        QPoint Origin;
        int Pen;
        bool Clipped;
        int Reach; // the longest step of a segment, device pixels
    };
    const TCase cases[] = {
        {"short segments, a thin pen", 1.0, QPoint(0, 0), 1, false, 6},
        {"short segments, a wide pen, an origin", 2.0, QPoint(-37, 55), 9, false, 8},
        {"short segments, clipped", 1.0, QPoint(0, 0), 3, true, 6},
        {"long segments past the edges", 0.5, QPoint(20, -20), 2, false, 400},
        {"long segments, clipped, a wide pen", 1.0, QPoint(0, 0), 25, true, 500},
    };
    const QSize sheet(2000, 1500); // 20 x 15 cells
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::mt19937 rnd(83);
        const int width = int(sheet.width() * c.Scale), height = int(sheet.height() * c.Scale);
        std::uniform_int_distribution<int> x(-60, width + 60), y(-60, height + 60), step(-c.Reach, c.Reach);
        const TRect clip(int(width * 0.2), int(height * 0.3), int(width * 0.7), int(height * 0.8));
        int within = 0;
        for (int n = 0; n < 600; ++n) {
            const QPoint from(x(rnd), y(rnd));
            const QPoint to(from.x() + step(rnd), from.y() + step(rnd));
            TDrawnCells cells(c.Scale, c.Origin, sheet);
            cells.Segment(from, to, c.Pen, c.Clipped ? &clip : nullptr);
            const TCellSet expected = WalkedCells(from, to, c.Pen, c.Clipped ? &clip : nullptr, c.Scale, c.Origin,
                                                  cells.Columns(), cells.Rows());
            within += expected.size() == 1 ? 1 : 0;
            EXPECT_EQ(cells.Empty(), expected.empty());
            // A cell asked for as the device box it covers at scale 1.
            for (int r = 0; r < cells.Rows(); ++r)
                for (int col = 0; col < cells.Columns(); ++col) {
                    const TRect box(col * TDrawnCells::CellSize, r * TDrawnCells::CellSize,
                                    (col + 1) * TDrawnCells::CellSize, (r + 1) * TDrawnCells::CellSize);
                    ASSERT_EQ(cells.AnyUnder(box, 1.0), expected.count({col, r}) > 0)
                        << "segment " << n << " from (" << from.x() << ", " << from.y() << ") to (" << to.x()
                        << ", " << to.y() << "), cell " << col << ", " << r;
                }
        }
        // The cases reach both kinds of segment.
        EXPECT_GT(within, 0);
        EXPECT_LT(within, 600);
    }
}

// A long line drawn as a page draws it, many short segments end to end, each a pixel or two
// across and up to some hundred pixels up or down (the rows of a big file within a pixel
// column), marks the cells its pen passes over and no other: on cells of a few pixels and of
// many, with a pen of one pixel and a wide one, clipped or not, past the sheet's edges, the
// pen's width changing along the way. The cells of the line on one sheet against the cells
// each of its segments walks.
TEST(DrawnCells, ALineOfManySegmentsMarksTheCellsItsPenPassesOver)
{
    struct TCase
    {
        const char* Name;
        double Scale;
        QPoint Origin;
        bool Clipped;
        int Across; // the most a segment goes across, device pixels
        int Down;   // the most it goes up or down
    };
    const TCase cases[] = {
        {"cells of four pixels, steps of a pixel across", 0.04, QPoint(0, 0), false, 1, 120},
        {"cells of four pixels, an origin, clipped", 0.04, QPoint(-3, 7), true, 2, 200},
        {"cells of many pixels, long jumps", 1.0, QPoint(0, 0), false, 1, 400},
        {"cells of 37 pixels, an origin, clipped", 0.37, QPoint(11, -29), true, 3, 90},
        {"straight across and straight down", 0.04, QPoint(0, 0), true, 0, 150},
    };
    const QSize sheet(2000, 1500); // 20 x 15 cells
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::mt19937 rnd(83);
        const int width = int(sheet.width() * c.Scale), height = int(sheet.height() * c.Scale);
        const TRect clip(int(width * 0.2), int(height * 0.3), int(width * 0.7), int(height * 0.8));
        std::uniform_int_distribution<int> across(0, c.Across), down(-c.Down, c.Down);
        for (int line = 0; line < 40; ++line) {
            TDrawnCells cells(c.Scale, c.Origin, sheet);
            TCellSet expected;
            QPoint at(-5 + line % 7, int(height * (line % 5) / 4.0));
            int pen = 1;
            while (at.x() < width + 5) {
                // Now and then straight across or straight down alone, now and then a wider pen.
                const int kind = int(rnd() % 8);
                const QPoint to(at.x() + (kind == 0 ? 0 : std::max(across(rnd), c.Across == 0 && kind == 1 ? 1 : 0)),
                                at.y() + (kind == 1 ? 0 : down(rnd)));
                if (kind == 2)
                    pen = pen == 1 ? 4 : 1;
                cells.Segment(at, to, pen, c.Clipped ? &clip : nullptr);
                const TCellSet walked = WalkedCells(at, to, pen, c.Clipped ? &clip : nullptr, c.Scale, c.Origin,
                                                    cells.Columns(), cells.Rows());
                expected.insert(walked.begin(), walked.end());
                at = to;
            }
            for (int r = 0; r < cells.Rows(); ++r)
                for (int col = 0; col < cells.Columns(); ++col) {
                    const TRect box(col * TDrawnCells::CellSize, r * TDrawnCells::CellSize,
                                    (col + 1) * TDrawnCells::CellSize, (r + 1) * TDrawnCells::CellSize);
                    ASSERT_EQ(cells.AnyUnder(box, 1.0), expected.count({col, r}) > 0)
                        << "line " << line << ", cell " << col << ", " << r;
                }
        }
    }
}

// The room below a place, as the block list asks for it: the top of the first row of marked cells
// at or below a device row, among the columns a span of device pixels touches, found against every
// cell asked for alone. Marks of a seeded set of segments (lone dots among them), on cells of
// whole pixels and of fractions, spans and rows from the sheet's first row to past its last.
TEST(DrawnCells, TheFirstMarkedRowBelowAPlaceIsFoundOverItsColumns)
{
    const QSize sheet(2000, 1500); // 20 x 15 cells
    for (const double scale : {1.0, 0.37}) {
        SCOPED_TRACE(scale);
        std::mt19937 rnd(29);
        const int width = int(sheet.width() * scale), height = int(sheet.height() * scale);
        std::uniform_int_distribution<int> x(0, width - 1), y(0, height - 1), step(-40, 40);
        int found = 0;
        for (int n = 0; n < 60; ++n) {
            TDrawnCells cells(scale, QPoint(0, 0), sheet);
            // From none to a dozen marks: a few strokes, or dots alone in their cells.
            const int marks = n % 13;
            for (int m = 0; m < marks; ++m) {
                const QPoint from(x(rnd), y(rnd));
                const QPoint to = m % 3 == 0 ? from : QPoint(from.x() + step(rnd), from.y() + step(rnd));
                cells.Segment(from, to, 1, nullptr);
            }
            const auto marked = [&](int col, int row) {
                return cells.AnyUnder(TRect(col * TDrawnCells::CellSize, row * TDrawnCells::CellSize,
                                            (col + 1) * TDrawnCells::CellSize, (row + 1) * TDrawnCells::CellSize),
                                      1.0);
            };
            // Cell n of a device coordinate v, as the cells are laid on the sheet.
            const auto cellOf = [&](int v) { return v / scale / TDrawnCells::CellSize; };
            for (int q = 0; q < 40; ++q) {
                int left = x(rnd), right = x(rnd);
                if (left > right)
                    std::swap(left, right);
                ++right;
                const int top = q % 5 == 0 ? 0 : y(rnd);
                int expected = INT_MAX;
                for (int row = int(std::floor(cellOf(top))); row < cells.Rows() && expected == INT_MAX; ++row)
                    for (int col = int(std::floor(cellOf(left))); col < int(std::ceil(cellOf(right))); ++col)
                        if (col < cells.Columns() && marked(col, row)) {
                            expected = int(std::floor(row * double(TDrawnCells::CellSize) * scale));
                            break;
                        }
                found += expected != INT_MAX ? 1 : 0;
                ASSERT_EQ(cells.FirstBelow(left, right, top, scale), expected)
                    << "marks " << marks << ", span " << left << ".." << right << " from row " << top;
            }
        }
        // The queries reach both: a mark below, and none.
        EXPECT_GT(found, 100);
        EXPECT_LT(found, 60 * 40);
    }
}

// A frame, a circle or a filled shape drawn through a watched canvas marks the cells its pen
// reaches: a pen wider than a pixel lies half outside the shape's bounds, and that outer half
// is drawn too (the block list must keep off it). The bounds lie within cell (1, 1), a few pixels
// from its left and top edges and from its right and bottom ones; a wide pen reaches over the
// near edges into the cells before, not as far as the cells after.
TEST(DrawnCells, AShapeWithAWidePenMarksTheCellsItsOuterHalfReaches)
{
    struct TCase
    {
        const char* Name;
        double Scale;
        int Pen;
        bool Reaches; // into the cells to the left and above
    };
    const TCase cases[] = {
        {"a thin pen", 1.0, 1, false},
        {"a pen of 11 pixels", 1.0, 11, true},
        {"a thin pen, two pixels a page unit", 2.0, 1, false},
        {"a pen of 21 pixels, two pixels a page unit", 2.0, 21, true},
    };
    // The bounds: page units 104 to 194 each way. Half a pen of 11 (21 at scale 2) takes them to
    // 99 and 199.
    const auto draws = std::vector<std::pair<const char*, void (*)(TCanvas&, double)>>{
        {"Rectangle",
         [](TCanvas& c, double s) { c.Rectangle(int(104 * s), int(104 * s), int(194 * s), int(194 * s)); }},
        {"Ellipse",
         [](TCanvas& c, double s) { c.Ellipse(int(104 * s), int(104 * s), int(194 * s), int(194 * s)); }},
        {"Polygon",
         [](TCanvas& c, double s) {
             const QPoint points[] = {QPoint(int(149 * s), int(104 * s)), QPoint(int(194 * s), int(149 * s)),
                                      QPoint(int(149 * s), int(194 * s)), QPoint(int(104 * s), int(149 * s))};
             c.Polygon(points);
         }},
    };
    for (const TCase& c : cases) {
        for (const auto& [shape, draw] : draws) {
            SCOPED_TRACE(std::string(c.Name) + ", " + shape);
            TDrawnCells cells(c.Scale, QPoint(0, 0), QSize(500, 500));
            TCanvas canvas;
            canvas.SetCoverage(&cells);
            canvas.Pen.Width = c.Pen;
            draw(canvas, c.Scale);
            for (int r = 0; r < cells.Rows(); ++r)
                for (int col = 0; col < cells.Columns(); ++col) {
                    const TRect box(col * TDrawnCells::CellSize, r * TDrawnCells::CellSize,
                                    (col + 1) * TDrawnCells::CellSize, (r + 1) * TDrawnCells::CellSize);
                    const bool expected = col <= 1 && r <= 1 && (c.Reaches || (col == 1 && r == 1));
                    EXPECT_EQ(cells.AnyUnder(box, 1.0), expected) << "cell " << col << ", " << r;
                }
        }
    }
}
