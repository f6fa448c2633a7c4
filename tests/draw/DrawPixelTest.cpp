// The painting device draws what the recordings say: a few drawings checked on real pixels.
#include "draw/DrawContext.h"
#include "draw/Marks.h"
#include "draw/RichText.h"
#include "platform/gfx/Images.h"
#include "tests/platform/gfx/GfxTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace gfxtest;

namespace {

class DrawPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        Pass.DrawCanvas = &Bitmap.Canvas();
        Pass.DrawScale = 0.1;
        Pass.DrawOrigin = QPoint(0, 0);
        Pass.LastPenPoint = QPoint(-100, -100);
    }

    TDrawPass Pass;
    TBitmap Bitmap{200, 200};
};

TEST_F(DrawPixels, AMarkReachesItsSizeWithItsOutline)
{
    // Size 120 at scale 0.1: the outline's outer edge 12 pixels from the centre (100, 100).
    for (int kind : {0, 6}) {
        Bitmap.Canvas().FillRect(TRect(0, 0, 200, 200));
        Bitmap.Canvas().Pen.Color = clBlack;
        SetMarkBrush(Pass, kind, 30);
        DrawMark(Pass, QPoint(1000, 1000), kind, 120);
        const TRect box = InkBounds(Bitmap.Image());
        EXPECT_NEAR(box.Left, 88, 1) << kind;
        EXPECT_NEAR(box.Top, 88, 1) << kind;
        EXPECT_NEAR(box.Right, 112, 1) << kind;
        EXPECT_NEAR(box.Bottom, 112, 1) << kind;
    }
    // The outline kind is white inside, the filled one is not.
    EXPECT_FALSE(IsWhite(Bitmap.Image(), 100, 100));
}

TEST_F(DrawPixels, DashedLinesLeaveTheirGapsOpen)
{
    Bitmap.Canvas().Pen.Color = clBlack;
    SetPenWidth(Pass, 1);
    DrawDashedSegment(Pass, QPoint(0, 500), QPoint(1000, 500), 1, 100, nullptr, 0, false);
    const QImage& image = Bitmap.Image();
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(!IsWhite(image, x, 50), (x / 10) % 2 == 0) << x;
    EXPECT_TRUE(IsWhite(image, 5, 49));
    EXPECT_TRUE(IsWhite(image, 5, 51));
}

TEST_F(DrawPixels, ARotatedLabelStaysInsideItsRectangle)
{
    Pass.DrawScale = 1.0;
    TFont font;
    font.SetSize(2); // 70 pixels high at this scale
    font.SetColor(clBlack);
    const TRect rect =
        DrawRichText(Pass, QPoint(100, 190), 0, 90, "Label", font, true, clWhite, false, 0, 0, -1);
    const TRect ink = InkBounds(Bitmap.Image());
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Left, rect.Left);
    EXPECT_GE(ink.Top, rect.Top);
    EXPECT_LE(ink.Right, rect.Right);
    EXPECT_LE(ink.Bottom, rect.Bottom);
    // Standing upright: the ink is taller than wide and fills most of the rectangle's height.
    EXPECT_GT(ink.Height(), ink.Width());
    EXPECT_GT(ink.Height(), rect.Height() * 3 / 4);
    // Origin 0 at 90 degrees: the baseline side is on the anchor's right, the text runs up.
    EXPECT_EQ(rect.Right, 101);
    EXPECT_EQ(rect.Bottom, 191);
}

} // namespace
