#include "draw/HitTest.h"

#include "draw/AxisDraw.h"
#include "draw/DrawContext.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(ElementHitTest, EdgesBelongToTheRectangle)
{
    const TRect r(10, 10, 110, 60);
    EXPECT_TRUE(ElementHitTest(r, QPoint(110, 60), 0, 0));
    EXPECT_TRUE(ElementHitTest(r, QPoint(10, 10), 0, 0));
    EXPECT_FALSE(ElementHitTest(r, QPoint(111, 30), 0, 0));
    EXPECT_FALSE(ElementHitTest(r, QPoint(50, 9), 0, 0));
}

TEST(ElementHitTest, NearlyLevelAnglesTestThePlainRectangle)
{
    const TRect r(0, 0, 100, 100);
    // The top left corner is far from both diagonals' bands.
    struct Case
    {
        int angle;
        bool hit;
    };
    for (const Case& c :
         {Case{4, true}, Case{176, true}, Case{-4, true}, Case{-176, true}, Case{0, true}, Case{5, false},
          Case{-5, true}, Case{175, false}, Case{-175, true}, Case{45, false}})
        EXPECT_EQ(ElementHitTest(r, QPoint(0, 0), 20, c.angle), c.hit) << c.angle;
}

TEST(ElementHitTest, RotatedTextsAreABandAlongTheDiagonal)
{
    const TRect r(0, 0, 100, 100);
    // Rising diagonal from (0, 100) to (100, 0); the corner (0, 0) lies 70 pixels off it.
    EXPECT_EQ(PointLineDistance(QPoint(0, 100), QPoint(100, 0), QPoint(0, 0)), 70);
    EXPECT_FALSE(ElementHitTest(r, QPoint(0, 0), 20, 45));
    // (50, 63) lies 9.2 off the diagonal, (50, 64) 9.9 and (50, 65) 10.6: 9 hits, 10 does not.
    EXPECT_EQ(PointLineDistance(QPoint(0, 100), QPoint(100, 0), QPoint(50, 63)), 9);
    EXPECT_TRUE(ElementHitTest(r, QPoint(50, 63), 20, 45));
    EXPECT_EQ(PointLineDistance(QPoint(0, 100), QPoint(100, 0), QPoint(50, 64)), 9);
    EXPECT_EQ(PointLineDistance(QPoint(0, 100), QPoint(100, 0), QPoint(50, 65)), 10);
    EXPECT_FALSE(ElementHitTest(r, QPoint(50, 65), 20, 45));
    // Negative angles lie along the falling diagonal.
    EXPECT_TRUE(ElementHitTest(r, QPoint(0, 0), 20, -45));
    // Without a band width nothing is hit, not even the diagonal itself.
    EXPECT_FALSE(ElementHitTest(r, QPoint(50, 50), 0, 45));
}

TEST(ElementHitTest, RectanglesWithoutAreaAreNeverHit)
{
    // A rectangle that was never filled, or one that holds no pixel, has nothing to pick: not
    // even on its own corner.
    struct Case
    {
        TRect rect;
        QPoint point;
    };
    for (const Case& c :
         {Case{TRect(), QPoint(0, 0)}, Case{TRect(10, 10, 10, 30), QPoint(10, 20)},
          Case{TRect(10, 10, 40, 10), QPoint(20, 10)}, Case{TRect(40, 40, 10, 10), QPoint(20, 20)}}) {
        for (const int angle : {0, 45}) {
            EXPECT_FALSE(ElementHitTest(c.rect, c.point, 20, angle))
                << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << "," << c.rect.Bottom << " @"
                << angle;
        }
    }
}

// Rows switched on but not drawn yet (their rectangle cells empty) and titles and axes the
// drawing left empty are picked nowhere, also not at the view's first pixel; drawn ones still are.
TEST(HitTest, NothingUndrawnIsPickedAtTheViewsCorner)
{
    TDrawPass Pass;
    kvtest::EnsureApp();
    TAnnotations legend;
    for (TStringGridModel* grid : {&kvtest::Writable(legend, TLegendKind::Text), &kvtest::Writable(legend, TLegendKind::File)})
        grid->SetCells(0, 1, QStringLiteral("on"));
    kvtest::Writable(legend, TLegendKind::Text).SetCells(TLegendTextRow::Text, 1, QStringLiteral("new"));
    kvtest::Writable(legend, TLegendKind::Arrow).SetCells(0, 1, QStringLiteral("on"));
    TGraphHitRects rects;
    TPickSources sources;
    sources.Legend = &legend;
    sources.Rects = &rects;
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 1)}) {
        TRect rect(1, 2, 3, 4);
        EXPECT_EQ(HitTest(Pass, sources, p, rect), 0) << p.x();
        EXPECT_TRUE(rect.IsEmpty());
    }
    // Once drawn at the corner, the image row and the upper title are picked there.
    for (int c = 0; c < 4; ++c)
        kvtest::Writable(legend, TLegendKind::File).SetCells(TLegendFileRow::RectTop + c, 1, QString::number(c < 2 ? 0 : 9));
    TRect rect;
    EXPECT_EQ(HitTest(Pass, sources, QPoint(0, 0), rect), 100001);
    kvtest::Writable(legend, TLegendKind::File).SetCells(0, 1, QStringLiteral("off"));
    rects.TitleRect[0] = TRect(0, 0, 9, 9);
    EXPECT_EQ(HitTest(Pass, sources, QPoint(0, 0), rect), -1);
}

TEST(PointLineDistance, DegenerateLinesMeasureFromThePoint)
{
    EXPECT_EQ(PointLineDistance(QPoint(5, 5), QPoint(5, 5), QPoint(8, 9)), 5);
    // Far off the page the products do not overflow.
    EXPECT_EQ(PointLineDistance(QPoint(0, 0), QPoint(2000000000, 0), QPoint(0, 2000000000)), 2000000000);
}

} // namespace
