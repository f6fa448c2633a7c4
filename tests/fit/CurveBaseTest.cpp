/*
 * Checks the plane curves polyline and spline and the helpers that scale points and drop
 * duplicates. The constructor flags used here are, in order, closed, parametric and uniform
 * parameter; a parametric curve has T running from 0 to 1, spaced evenly or by arc length. Queries
 * find a segment by parameter or by value. One that falls outside clamps to the nearer end and
 * sets OutOfRange, which a later query in range clears, so the flag must be read right after its
 * call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fit/Spline.h"

using namespace kv::fit;

namespace {

struct DecadeCase
{
    double largest;
    double divisor;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter of a failing case.
void PrintTo(const DecadeCase& c, std::ostream* os)
{
    *os << c.largest << " -> " << c.divisor;
}

class ScaleToDecadeTest : public testing::TestWithParam<DecadeCase>
{
};

TEST_P(ScaleToDecadeTest, DividesByTheDecadeOfTheLargestMagnitude)
{
    const DecadeCase c = GetParam();
    // The largest magnitude sits on a negative value, so a search for the plain maximum would find
    // half of it and could pick another decade.
    const double src[] = {c.largest * 0.5, -c.largest, 0};
    double dst[3];
    EXPECT_DOUBLE_EQ(ScaleToDecade(dst, src, 3, true), c.divisor);
    EXPECT_DOUBLE_EQ(dst[1], -c.largest / c.divisor);
}

// The divisor is not simply the next power of ten: 1023 keeps 1000 although it scales to 1.023,
// while 1024 moves up to 10000, and 0.05 gets 1 rather than 0.1.
INSTANTIATE_TEST_SUITE_P(Magnitudes, ScaleToDecadeTest,
                         testing::Values(DecadeCase{5, 10}, DecadeCase{10, 10}, DecadeCase{10.3, 100},
                                         DecadeCase{1023, 1000}, DecadeCase{1024, 10000}, DecadeCase{1, 1},
                                         DecadeCase{0.05, 1}, DecadeCase{0.005, 0.1}),
                         [](const testing::TestParamInfo<DecadeCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // index is used instead of a value like 10.3.
                             return "case" + std::to_string(info.index);
                         });

TEST(ScaleToDecade, AllZeroOrNotNormalisingKeepsTheValuesAndReportsExtremes)
{
    const double zeros[] = {0, 0, 0};
    double dst[3];
    EXPECT_EQ(ScaleToDecade(dst, zeros, 3, true), 1);

    const double src[] = {3, -7, 250, 4};
    double all[4];
    double lo = 0;
    double hi = 0;
    EXPECT_EQ(ScaleToDecade(all, src, 4, false, &lo, &hi), 1);
    EXPECT_EQ(std::vector<double>(all, all + 4), std::vector<double>(src, src + 4));
    EXPECT_EQ(lo, -7);
    EXPECT_EQ(hi, 250);
}

TEST(RemoveDuplicatePoints, ExplicitKeepsTheLastYOfEqualX)
{
    // The arrays are compacted in place and the new count returned: the runs 1,1 and 2,2,2 shrink
    // to their last points (1,3) and (2,7), followed by (3,8).
    double x[] = {1, 1, 2, 2, 2, 3};
    double y[] = {2, 3, 5, 6, 7, 8};
    ASSERT_EQ(RemoveDuplicatePoints(x, y, 6, false, false), 3);
    EXPECT_EQ(std::vector<double>(x, x + 3), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{3, 7, 8}));
}

TEST(RemoveDuplicatePoints, ParametricNeedsBothCoordinatesAndClosedDropsTheClosingCopy)
{
    double x[] = {0, 0, 1, 0, 0};
    double y[] = {0, 0, 1, 1, 0};
    // (0,1) differs from (1,1) and from (0,0); only the repeat and the closing copy go.
    ASSERT_EQ(RemoveDuplicatePoints(x, y, 5, true, true), 3);
    EXPECT_EQ(std::vector<double>(x, x + 3), (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{0, 1, 1}));
}

TEST(CurveBase, ClosedParametricRepeatsLeaveTwoPointsWithUniformParameter)
{
    const double x[] = {0, 0, 1, 0};
    const double y[] = {0, 0, 1, 0};
    // The repeat of (0,0) and the closing copy go, which leaves (0,0) and (1,1). The closing
    // segment still needs a parameter, so T has three entries for two points, and X and Y hold one
    // value more than PointCount.
    polyline p(x, y, 4, true, true, true);
    ASSERT_EQ(p.PointCount, 2);
    EXPECT_EQ(p.X[0], 0);
    EXPECT_EQ(p.X[1], 1);
    ASSERT_TRUE(p.HasParam());
    EXPECT_EQ(p.T, (std::vector<double>{0, 0.5, 1}));
    // The closing copy of the first point sits behind the last one.
    EXPECT_EQ(p.X[2], 0);
    EXPECT_EQ(p.Y[2], 0);
}

TEST(CurveBase, SegmentOfParamClampsAndFlagsOutOfRange)
{
    const double x[] = {0, 1, 2, 3};
    const double y[] = {0, 1, 0, 1};
    // The three segments are equally long, so T is 0, 1/3, 2/3, 1. That puts 0.3333 just inside
    // segment 0, and 1 belongs to the last segment, 2, without counting as out of range.
    polyline p(x, y, 4, false, true, false);
    struct Case
    {
        double t;
        int segment;
        bool out;
    };
    for (const Case c : {Case{0.5, 1, false}, Case{1, 2, false}, Case{1.2, 2, true}, Case{-0.1, 0, true},
                         Case{0, 0, false}, Case{0.3333, 0, false}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(p.SegmentOfParam(c.t), c.segment);
        EXPECT_EQ(p.OutOfRange, c.out);
    }
}

TEST(CurveBase, SegmentOfValueFindsTheSegmentEndingAtAnInnerPoint)
{
    // Both the bisecting search (increasing x) and the scan (any order) must agree.
    const double rising[] = {0, 1, 2, 3, 4};
    const double zig[] = {0, 2, 1, 3, 4};
    const double y[] = {0, 0, 0, 0, 0};
    polyline a(rising, y, 5, false, false, false);
    polyline b(zig, y, 5, false, false, false);
    // The value 2 is shared by segments 1 and 2, and the one that ends there wins; 0 ends no
    // segment, so it falls to the first.
    EXPECT_EQ(a.SegmentOfValue(2, a.X), 1);
    EXPECT_EQ(a.SegmentOfValue(0, a.X), 0);
    EXPECT_EQ(a.SegmentOfValue(4, a.X), 3);
    EXPECT_EQ(a.SegmentOfValue(2.5, a.X), 2);
    EXPECT_EQ(b.SegmentOfValue(1.5, b.X), 0); // the first bracketing segment, not the second
    for (polyline* p : {&a, &b}) {
        EXPECT_EQ(p->SegmentOfValue(-1, p->X), 0);
        EXPECT_TRUE(p->OutOfRange);
        EXPECT_EQ(p->SegmentOfValue(9, p->X), 3);
        EXPECT_TRUE(p->OutOfRange);
        EXPECT_EQ(p->SegmentOfValue(3.5, p->X), 3);
        EXPECT_FALSE(p->OutOfRange);
    }
}

TEST(CurveBase, OpenParametricCurveEndsAtItsLastPoint)
{
    const double x[] = {0, 3, 4, 10};
    const double y[] = {0, 5, -2, 1};
    polyline p(x, y, 4, false, true, true);
    double px = 0;
    double py = 0;
    p.PointAt(0, px, py);
    EXPECT_NEAR(px, 0, 1e-12);
    EXPECT_NEAR(py, 0, 1e-12);
    p.PointAt(1, px, py);
    EXPECT_NEAR(px, 10, 1e-9);
    EXPECT_NEAR(py, 1, 1e-9);
}

TEST(CurveBase, ArcLengthParameterRunsAtEvenSpeed)
{
    // Segments of length 1 and 3: half the arc length lies one unit into the second segment.
    const double x[] = {0, 1, 4};
    const double y[] = {0, 0, 0};
    // T is 0, 0.25, 1. For 0.5 the second segment is entered by (0.5-0.25)/0.75 = 1/3 of its
    // length 3, which gives x = 2.
    polyline p(x, y, 3, false, true, false);
    double px = 0;
    double py = 0;
    p.PointAt(0.5, px, py);
    EXPECT_NEAR(px, 2, 1e-12);
    p.PointAt(0.25, px, py);
    EXPECT_NEAR(px, 1, 1e-12);
}

TEST(CurveBase, CoincidentPointsAnswerThatPointEverywhere)
{
    const double x[] = {2, 2, 2, 2};
    const double y[] = {7, 7, 7, 7};
    // After duplicate removal a single point is left and the total length is 0, so no parameter
    // can be had by dividing by it.
    polyline p(x, y, 4, false, true, true);
    spline s(x, y, 4, true, true, true);
    for (inter2d* c : {static_cast<inter2d*>(&p), static_cast<inter2d*>(&s)}) {
        for (double u : {0.0, 0.3, 1.0}) {
            double px = 0;
            double py = 0;
            c->PointAt(u, px, py);
            EXPECT_DOUBLE_EQ(px, 2);
            EXPECT_DOUBLE_EQ(py, 7);
        }
        EXPECT_FALSE(c->IsOutOfRange());
    }
}

TEST(CurveBase, EmptyInputGivesDefinedValues)
{
    polyline p(nullptr, nullptr, 0, false, true, true);
    // Starting from 1 proves that PointAt writes both results even without points.
    double px = 1;
    double py = 1;
    p.PointAt(0.5, px, py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    EXPECT_EQ(p.SlopeAt(0.5), 0);
}

TEST(FindParamForX, FindsTheKthCrossing)
{
    // A parametric spline through a loop crosses x = 0.5 twice.
    const double x[] = {0, 1, 1, 0};
    const double y[] = {0, 0, 1, 1};
    spline s(x, y, 4, false, true, false);
    double qx = 0.5;
    double qy = 0;
    const double t1 = s.FindParamForX(qx, qy, 1, false);
    EXPECT_FALSE(s.OutOfRange);
    double px = 0;
    double py = 0;
    s.PointAtParam(t1, -1, px, py);
    EXPECT_NEAR(px, 0.5, 1e-9);
    EXPECT_NEAR(qy, py, 1e-9);

    // The goal is passed by reference, so it is set again before each search; the third argument
    // says which crossing is wanted.
    qx = 0.5;
    const double t2 = s.FindParamForX(qx, qy, 2, false);
    EXPECT_GT(t2, t1);
    s.PointAtParam(t2, -1, px, py);
    EXPECT_NEAR(px, 0.5, 1e-9);
    EXPECT_NEAR(py, 1, 0.2);

    // There is no third crossing: the nearer end is taken and flagged.
    qx = 0.5;
    s.FindParamForX(qx, qy, 3, false);
    EXPECT_TRUE(s.OutOfRange);
}

TEST(FindParamForX, FlatSecantStopsWithTheBestPointInsteadOfDividingByZero)
{
    // The bracketing segment has equal end values in y, so its chord slope is 0 and the
    // secant search has no direction; it must end with a finite parameter.
    const double x[] = {0, 1, 2, 3};
    const double y[] = {0, 1, 1, 0};
    spline s(x, y, 4, false, true, false);
    double qx = 0;
    double qy = 1;
    // With the last argument true the search runs on y: qy holds the goal and qx receives the
    // other coordinate.
    const double t = s.FindParamForX(qx, qy, 2, true);
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_TRUE(std::isfinite(qx));
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 1);
}

} // namespace
