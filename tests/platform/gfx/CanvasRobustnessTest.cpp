/*
 * Feeds the canvas extreme or empty input: coordinates near the limits of int, pens wider than the
 * shape, bitmaps without a surface and shapes without an area. Some tests check the ink that must
 * still appear or stay away; for many of the calls the point is just that they return and leave
 * the canvas usable.
 */
#include "platform/gfx/Images.h"
#include "tests/platform/gfx/GfxTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace gfxtest;

namespace {

// Page positions far off the page (a stray value in a project file times the scale) reach the
// canvas as huge device coordinates; they must draw what falls on the surface and nothing else.
TEST(CanvasRobustness, HugeCoordinatesDrawWhatIsVisible)
{
    kvtest::EnsureApp();
    constexpr int Far = 1'000'000'000;
    TBitmap bitmap(50, 40);
    TCanvas& canvas = bitmap.Canvas();
    canvas.MoveTo(-Far, 20);
    canvas.LineTo(Far, 20);
    const QImage& image = bitmap.Image();
    for (int x = 0; x < 50; ++x)
        ASSERT_FALSE(IsWhite(image, x, 20)) << x;
    EXPECT_EQ(InkBounds(image), TRect(0, 20, 50, 21));

    TBitmap other(50, 40);
    TCanvas& c = other.Canvas();
    // The differences between these coordinates still fit in an int: from INT_MIN / 2 to Far is
    // 2,073,741,824, just below the limit of 2,147,483,647. Their products don't, so clipping and
    // slope sums need a wider type.
    const QPoint far[] = {{-Far, -Far}, {Far, Far}, {Far, -Far}, {INT_MIN / 2, INT_MAX / 2}};
    c.Polyline(far);
    c.Polygon(far);
    c.Rectangle(-Far, -Far, Far, Far);
    c.Ellipse(-Far, -Far, Far, Far);
    c.Chord(-Far, -Far, Far, Far, Far, 0, -Far, 0);
    c.FrameRect(TRect(-Far, -Far, Far, Far));
    c.FillRect(TRect(-Far, -Far, Far, Far));
    c.DrawFocusRect(TRect(-Far, -Far, Far, Far));
    // INT_MIN has no positive counterpart in an int, so the height can't simply be negated to get
    // a size.
    c.Font.SetHeight(INT_MIN);
    c.TextOut(-Far, Far, QStringLiteral("far"));
    c.Font.SetHeight(INT_MAX);
    EXPECT_GT(c.TextWidth(QStringLiteral("x")), 0);
    c.Pen.Width = INT_MAX;
    c.MoveTo(0, 0);
    c.LineTo(10, 10);
    c.Rectangle(0, 0, 10, 10);
    c.Ellipse(0, 0, 10, 10);
    SUCCEED();
}

TEST(CanvasRobustness, ThickPensOnSmallShapesStayInsideTheBounds)
{
    kvtest::EnsureApp();
    for (int width : {4, 9, 40}) {
        for (bool ellipse : {false, true}) {
            TBitmap bitmap(40, 40);
            TCanvas& canvas = bitmap.Canvas();
            canvas.Pen.Width = width;
            // The shape is 8 by 5, so even the pen of 4 leaves no inside: two sides of 4 need 8
            // rows where there are 5.
            const TRect bounds(10, 12, 18, 17);
            if (ellipse)
                canvas.Ellipse(bounds);
            else
                canvas.Rectangle(bounds);
            const TRect ink = InkBounds(bitmap.Image());
            EXPECT_GE(ink.Left, bounds.Left) << width;
            EXPECT_GE(ink.Top, bounds.Top) << width;
            EXPECT_LE(ink.Right, bounds.Right) << width;
            EXPECT_LE(ink.Bottom, bounds.Bottom) << width;
            EXPECT_FALSE(ink.IsEmpty()) << width;
        }
    }
}

TEST(CanvasRobustness, EmptyBitmapsAndShapesDrawNothing)
{
    kvtest::EnsureApp();
    TBitmap empty;
    TCanvas& canvas = empty.Canvas();
    canvas.LineTo(10, 10);
    canvas.Rectangle(0, 0, 10, 10);
    canvas.TextOut(0, 0, QStringLiteral("text"));
    // The pen moves although there is no surface: LineTo leaves it at (10, 10), then TextOut puts
    // it at the end of the text.
    EXPECT_EQ(canvas.PenPos(), QPoint(canvas.TextWidth(QStringLiteral("text")), 0));
    EXPECT_TRUE(empty.Image().isNull());

    // Ten thousand million pixels, about 40 GB at 4 bytes each; the bitmap must come out empty and
    // still accept drawing calls.
    TBitmap tooLarge(100'000, 100'000);
    EXPECT_TRUE(tooLarge.Empty());
    tooLarge.Canvas().LineTo(5, 5);
    EXPECT_FALSE(tooLarge.SaveToFile(QStringLiteral("/nonexistent/never.bmp")));

    TBitmap bitmap(20, 20);
    TCanvas& c = bitmap.Canvas();
    c.Rectangle(10, 10, 5, 5);
    c.Ellipse(10, 10, 10, 30);
    c.FillRect(TRect(8, 8, 8, 8));
    const QPoint one[] = {{3, 3}};
    c.Polyline(one);
    c.Polygon(std::span<const QPoint>());
    EXPECT_TRUE(Ink(bitmap.Image()).empty());
}

} // namespace
