#include "draw/HitTest.h"

#include "draw/DrawContext.h"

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

TEST(PointLineDistance, DegenerateLinesMeasureFromThePoint)
{
    EXPECT_EQ(PointLineDistance(QPoint(5, 5), QPoint(5, 5), QPoint(8, 9)), 5);
    // Far off the page the products do not overflow.
    EXPECT_EQ(PointLineDistance(QPoint(0, 0), QPoint(2000000000, 0), QPoint(0, 2000000000)), 2000000000);
}

} // namespace
