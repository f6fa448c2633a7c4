/*
 * Draws lines, outlines, fills and copies on small in-memory bitmaps and checks which pixels
 * changed, down to the single pixel. A typical test sets the pen and brush of a bitmap's canvas,
 * draws, and compares the image's ink, as a set of points or as a bounding rectangle, with values
 * worked out by hand. Rectangles exclude their right and bottom edges, so (3, 4, 13, 9) is 10
 * pixels wide and 5 high.
 */
#include "platform/gfx/Images.h"
#include "tests/platform/gfx/GfxTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

using namespace gfxtest;

namespace {

class CanvasPixels : public ::testing::Test
{
protected:
    void SetUp() override { kvtest::EnsureApp(); }
};

// A line includes its start and stops before its end: from (2, 5) to (8, 5) it inks x = 2 to 7,
// six pixels. The rule follows the drawing direction, so the same line drawn leftwards inks 8 down
// to 3.
TEST_F(CanvasPixels, LineToLeavesOutTheEndPixel)
{
    const struct
    {
        const char* Name;
        QPoint From, To;
        TPixelSet Expected;
    } cases[] = {
        {"right", {2, 5}, {8, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}},
        {"left", {8, 5}, {2, 5}, {{8, 5}, {7, 5}, {6, 5}, {5, 5}, {4, 5}, {3, 5}}},
        {"down", {4, 1}, {4, 6}, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
        {"up", {4, 6}, {4, 1}, {{4, 6}, {4, 5}, {4, 4}, {4, 3}, {4, 2}}},
        {"diagonal down right", {1, 1}, {6, 6}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"diagonal up left", {6, 6}, {1, 1}, {{6, 6}, {5, 5}, {4, 4}, {3, 3}, {2, 2}}},
        {"diagonal up right", {1, 8}, {5, 4}, {{1, 8}, {2, 7}, {3, 6}, {4, 5}}},
        {"zero length", {3, 3}, {3, 3}, {}},
    };
    for (const auto& c : cases) {
        TBitmap bitmap(12, 12);
        TCanvas& canvas = bitmap.Canvas();
        canvas.MoveTo(c.From.x(), c.From.y());
        canvas.LineTo(c.To.x(), c.To.y());
        // The pen ends on the point that was left blank, so a following LineTo starts by drawing
        // it and the joint has neither a gap nor a doubled pixel.
        EXPECT_EQ(canvas.PenPos(), c.To) << c.Name;
        EXPECT_EQ(Ink(bitmap.Image()), c.Expected) << c.Name;
    }
}

// A stroke with round ends would leave a dot as wide as the pen here. A line of no steps must have
// no pixels for wide pens too.
TEST_F(CanvasPixels, LineToWhereThePenIsDrawsNothingWhateverTheWidth)
{
    for (int width : {1, 2, 5}) {
        TBitmap bitmap(20, 20);
        bitmap.Canvas().Pen.Width = width;
        bitmap.Canvas().MoveTo(10, 10);
        bitmap.Canvas().LineTo(10, 10);
        EXPECT_TRUE(Ink(bitmap.Image()).empty()) << width;
    }
}

TEST_F(CanvasPixels, SlantedLinesHaveOnePixelPerStepFromStartToBeforeTheEnd)
{
    const struct
    {
        const char* Name;
        QPoint From, To;
    } cases[] = {
        {"shallow right", {2, 3}, {14, 8}}, {"shallow left", {14, 8}, {2, 3}},
        {"shallow up", {2, 10}, {17, 1}},   {"steep down", {3, 1}, {7, 15}},
        {"steep up", {7, 15}, {3, 1}},      {"steep up right", {2, 16}, {9, 2}},
    };
    for (const auto& c : cases) {
        TBitmap bitmap(20, 20);
        bitmap.Canvas().MoveTo(c.From.x(), c.From.y());
        bitmap.Canvas().LineTo(c.To.x(), c.To.y());
        const TPixelSet ink = Ink(bitmap.Image());
        const bool xMajor = std::abs(c.To.x() - c.From.x()) >= std::abs(c.To.y() - c.From.y());
        // A line takes as many steps as its longer side. From (2, 3) to (14, 8) the sides are 12
        // and 5, so x leads and 12 pixels are expected; from (3, 1) to (7, 15) y leads and 14 are
        // expected.
        const int steps = std::max(std::abs(c.To.x() - c.From.x()), std::abs(c.To.y() - c.From.y()));
        EXPECT_EQ(int(ink.size()), steps) << c.Name;
        EXPECT_TRUE(ink.count({c.From.x(), c.From.y()})) << c.Name;
        EXPECT_FALSE(ink.count({c.To.x(), c.To.y()})) << c.Name;
        // As many different leading coordinates as pixels means that no column of a shallow line,
        // and no row of a steep one, holds two pixels.
        std::set<int> majors;
        for (const auto& [x, y] : ink)
            majors.insert(xMajor ? x : y);
        EXPECT_EQ(int(majors.size()), steps) << c.Name;
    }
}

TEST_F(CanvasPixels, WideLevelAndUprightLinesCoverTheSamePixelsAsQtsRoundEndedStroke)
{
    // The canvas fills these lines itself; Qt's stroker with round ends is the yardstick, for
    // odd and even widths, both directions, lines shorter than their width and a clip edge
    // through the line and through a round end.
    const struct
    {
        const char* Name;
        QPoint From, To;
    } lines[] = {
        {"down", {20, 9}, {20, 31}},  {"up", {21, 31}, {21, 9}},     {"right", {9, 20}, {31, 20}},
        {"left", {31, 21}, {9, 21}},  {"one down", {20, 20}, {20, 21}}, {"one left", {20, 20}, {19, 20}},
        {"short up", {20, 22}, {20, 19}}, {"next to the clip", {10, 4}, {10, 24}},
        {"across the clip", {3, 12}, {36, 12}},
    };
    // Covers x from 8 to 33 and y from 6 to 35. The line at x = 10 starts above it, at y = 4, and
    // the one at y = 12 runs out of it at both ends.
    const TRect clip(8, 6, 34, 36);
    for (int width : {2, 3, 4, 5, 6, 7, 9, 12}) {
        for (const auto& line : lines) {
            for (const bool clipped : {false, true}) {
                TBitmap bitmap(40, 40);
                TCanvas& canvas = bitmap.Canvas();
                if (clipped)
                    canvas.SetClipRect(clip);
                canvas.Pen.Width = width;
                canvas.Pen.Color = clBlue;
                canvas.MoveTo(line.From.x(), line.From.y());
                canvas.LineTo(line.To.x(), line.To.y());

                QImage expected(40, 40, QImage::Format_RGB32);
                expected.fill(Qt::white);
                QPainter painter(&expected);
                // QRect takes a width and a height where TRect holds exclusive edges: 34 - 8 gives
                // 26 columns.
                if (clipped)
                    painter.setClipRect(QRect(clip.Left, clip.Top, clip.Right - clip.Left, clip.Bottom - clip.Top));
                QPen pen(QColor(0, 0, 255));
                pen.setWidth(width);
                pen.setCapStyle(Qt::RoundCap);
                painter.setPen(pen);
                painter.drawLine(line.From, line.To);
                painter.end();
                EXPECT_EQ(Ink(bitmap.Image()), Ink(expected))
                    << line.Name << " width " << width << (clipped ? " clipped" : "");
            }
        }
    }
}

// The three segments give 4, 3 and 3 pixels, ten in all. The corners (5, 1) and (5, 4) count for
// the segment that leaves them, and the last point, (2, 4), stays white.
TEST_F(CanvasPixels, PolylineDrawsEachCornerOnceAndLeavesOutTheLastPixel)
{
    TBitmap bitmap(12, 12);
    const QPoint points[] = {{1, 1}, {5, 1}, {5, 4}, {2, 4}};
    bitmap.Canvas().Polyline(points);
    const TPixelSet expected = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1},
                                {5, 2}, {5, 3}, {5, 4}, {4, 4}, {3, 4}};
    EXPECT_EQ(Ink(bitmap.Image()), expected);
}

// A pen centred on the edge would put half its width outside, 3 pixels at width 6. The bounds must
// be the same for all four widths, so a wider outline has to grow inwards.
TEST_F(CanvasPixels, OutlinesLieInsideTheirBounds)
{
    const TRect bounds(5, 7, 45, 32);
    for (int width : {1, 2, 3, 6}) {
        for (bool ellipse : {false, true}) {
            TBitmap bitmap(60, 50);
            TCanvas& canvas = bitmap.Canvas();
            canvas.Pen.Width = width;
            canvas.Pen.Color = clBlack;
            canvas.Brush.Style = TBrushStyle::bsClear;
            if (ellipse)
                canvas.Ellipse(bounds);
            else
                canvas.Rectangle(bounds);
            EXPECT_EQ(InkBounds(bitmap.Image()), bounds)
                << (ellipse ? "ellipse" : "rectangle") << " width " << width;
        }
    }
}

// The pen takes 3 pixels off each side, which leaves the brush 14 by 9 pixels: x from 13 to 26 and
// y from 13 to 21.
TEST_F(CanvasPixels, RectangleOutlineIsPenWidthThickAndTheInsideIsBrushed)
{
    TBitmap bitmap(40, 40);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Width = 3;
    canvas.Pen.Color = clBlue;
    canvas.Brush.Color = clRed;
    canvas.Rectangle(10, 10, 30, 25);
    const QImage& image = bitmap.Image();
    EXPECT_EQ(ColorBounds(image, qRgb(0, 0, 255)), TRect(10, 10, 30, 25));
    EXPECT_EQ(ColorBounds(image, qRgb(255, 0, 0)), TRect(13, 13, 27, 22));
}

TEST_F(CanvasPixels, FillAndFrameCoverExactlyTheRectangle)
{
    TBitmap bitmap(30, 30);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = clGreen;
    canvas.FillRect(TRect(3, 4, 13, 9));
    EXPECT_EQ(Ink(bitmap.Image()).size(), 50u);
    EXPECT_EQ(InkBounds(bitmap.Image()), TRect(3, 4, 13, 9));

    TBitmap framed(30, 30);
    framed.Canvas().Brush.Color = clGreen;
    framed.Canvas().FrameRect(TRect(3, 4, 13, 9));
    EXPECT_EQ(InkBounds(framed.Image()), TRect(3, 4, 13, 9));
    // The frame is one pixel thick: two rows of 10 and, between them, two columns of 3, which
    // makes 26 pixels.
    EXPECT_EQ(Ink(framed.Image()).size(), 2u * 10 + 2u * 3);
}

// A picture with every pixel different, so that any pixel inverted an odd number of times shows.
QImage Pattern(int w, int h)
{
    // 37 and 53 are odd, so x * 37 and y * 53 don't repeat modulo 256 within 256 columns or rows.
    // Red and green alone therefore tell the pixels apart up to that size.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37) & 0xFF, (y * 53) & 0xFF, ((x + y) * 11) & 0xFF));
    return image;
}

// Inverting is its own inverse, so two equal drawings cancel if both touch the same pixels. The
// check after the first drawing keeps a case from passing when nothing was drawn at all.
TEST_F(CanvasPixels, NotModeDrawnTwiceRestoresThePicture)
{
    const QImage original = Pattern(64, 48);
    const struct
    {
        const char* Name;
        void (*Draw)(TCanvas&);
    } cases[] = {
        {"line",
         [](TCanvas& c) {
             c.MoveTo(3, 40);
             c.LineTo(60, 5);
         }},
        {"polyline",
         [](TCanvas& c) {
             const QPoint pts[] = {{2, 2}, {50, 2}, {50, 40}, {10, 30}, {2, 2}};
             c.Polyline(pts);
         }},
        {"rectangle",
         [](TCanvas& c) {
             c.Brush.Style = TBrushStyle::bsClear;
             c.Rectangle(5, 5, 40, 30);
         }},
        {"wide line",
         [](TCanvas& c) {
             c.Pen.Width = 5;
             c.MoveTo(10, 10);
             c.LineTo(50, 35);
         }},
    };
    for (const auto& c : cases) {
        TBitmap bitmap;
        bitmap.Assign(original);
        TCanvas& canvas = bitmap.Canvas();
        canvas.Pen.Mode = TPenMode::pmNot;
        c.Draw(canvas);
        EXPECT_NE(bitmap.Image(), original) << c.Name;
        c.Draw(canvas);
        EXPECT_EQ(bitmap.Image(), original) << c.Name;
    }

    // No pen mode is set here: DrawFocusRect inverts by itself, so drawing it again at the same
    // place removes it.
    TBitmap focus;
    focus.Assign(original);
    focus.Canvas().DrawFocusRect(TRect(4, 4, 30, 20));
    EXPECT_NE(focus.Image(), original);
    focus.Canvas().DrawFocusRect(TRect(4, 4, 30, 20));
    EXPECT_EQ(focus.Image(), original);
}

TEST_F(CanvasPixels, ClipRectKeepsDrawingInside)
{
    TBitmap bitmap(40, 40);
    TCanvas& canvas = bitmap.Canvas();
    canvas.SetClipRect(TRect(10, 10, 20, 20));
    EXPECT_EQ(canvas.ClipRect(), TRect(10, 10, 20, 20));
    canvas.Brush.Color = clBlack;
    canvas.FillRect(TRect(0, 0, 40, 40));
    EXPECT_EQ(InkBounds(bitmap.Image()), TRect(10, 10, 20, 20));
    canvas.ResetClipRect();
    EXPECT_EQ(canvas.ClipRect(), TRect(0, 0, 40, 40));
    canvas.FillRect(TRect(0, 0, 40, 40));
    EXPECT_EQ(InkBounds(bitmap.Image()), TRect(0, 0, 40, 40));
}

TEST_F(CanvasPixels, ChordFillsOnlyTheSegmentBeyondTheChord)
{
    TBitmap bitmap(50, 50);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Style = TPenStyle::psClear;
    canvas.Brush.Color = clBlack;
    // Centre (25, 25), radius 20: the segment right of x = 35.
    canvas.Chord(5, 5, 45, 45, 35, 45, 35, 5);
    // The segment is about 35 pixels tall. Had the other arc been taken, the ink would start near
    // x = 5. The limits leave some room for the rounding of the curved edge.
    const TRect ink = InkBounds(bitmap.Image());
    EXPECT_GE(ink.Left, 34);
    EXPECT_LE(ink.Right, 45);
    EXPECT_GT(ink.Height(), 25);
}

TEST_F(CanvasPixels, CopyRectAndDrawMovePixelsUnchanged)
{
    TBitmap source(20, 20);
    source.Assign(Pattern(20, 20));
    TBitmap target(40, 40);
    target.Canvas().CopyRect(TRect(10, 10, 20, 20), source.Canvas(), TRect(5, 5, 15, 15));
    const QImage& t = target.Image();
    const QImage& s = source.Image();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(t.pixel(10 + x, 10 + y), s.pixel(5 + x, 5 + y)) << x << ',' << y;

    TBitmap drawn(40, 40);
    drawn.Canvas().Draw(3, 4, source);
    EXPECT_EQ(drawn.Image().copy(3, 4, 20, 20), source.Image());
}

// The bitmap grows to the right and shrinks from below in one call: (9, 4) is the corner of what
// remains of the red square, and (10, 0) lies in the first new column.
TEST_F(CanvasPixels, ResizingKeepsPixelsAndNewOnesAreWhite)
{
    TBitmap bitmap(10, 10);
    bitmap.Canvas().Brush.Color = clRed;
    bitmap.Canvas().FillRect(TRect(0, 0, 10, 10));
    bitmap.SetSize(20, 5);
    const QImage& image = bitmap.Image();
    ASSERT_EQ(image.size(), QSize(20, 5));
    EXPECT_EQ(image.pixel(9, 4) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(10, 0) & 0xFFFFFF, 0xFFFFFFu);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_EQ(bitmap.Image().format(), QImage::Format_RGB888);
    EXPECT_EQ(bitmap.Image().pixel(9, 4) & 0xFFFFFF, 0xFF0000u);
}

} // namespace
