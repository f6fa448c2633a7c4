/*
 * Checks the interpolating cubic spline and the approximating B-spline against values worked out
 * by hand, properties any correct curve must have, and each other. Tests build a curve from small
 * point arrays and sample it through At and AtParam, which reach both curve classes by their
 * common base inter2d. The B-spline tests look at Fallback first, because with too few distinct
 * points another curve is drawn in its place and B-spline expectations no longer apply.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>
#include <vector>

#include "fit/BSpline.h"
#include "fit/Spline.h"

using namespace kv::fit;

namespace {

struct Pt
{
    double x;
    double y;
};

// Here u runs from 0 to 1 over the whole curve, whatever the range of the curve's own parameter.
Pt At(inter2d& c, double u)
{
    Pt p{};
    c.PointAt(u, p.x, p.y);
    return p;
}

// Takes t in the curve's own parameter, the scale of the knots in T. The -1 names no piece, so the
// curve has to find the one holding t.
Pt AtParam(inter2d& c, double t)
{
    Pt p{};
    c.PointAtParam(t, -1, p.x, p.y);
    return p;
}

TEST(SplineMoments, TwoPointsAreStraightAndThreePointsMatchTheClosedForm)
{
    const double k2[] = {0, 1};
    const double v2[] = {3, 5};
    // The nines make sure that the solver writes the zeros itself; with two points there is no
    // inner moment to solve for.
    double s2[2] = {9, 9};
    SolveSplineMoments(2, k2, v2, s2);
    EXPECT_EQ(s2[0], 0);
    EXPECT_EQ(s2[1], 0);

    const double k[] = {0, 0.5, 2};
    const double v[] = {1, 4, 2};
    double s[3];
    SolveSplineMoments(3, k, v, s);
    const double h0 = 0.5, h1 = 1.5;
    const double d1 = (4 - 1) / h0, d2 = (2 - 4) / h1;
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[2], 0);
    // With chord slopes 6 and -4/3 this is (-4/3 - 6) / 4 = -1.8333. The usual spline equation has
    // a factor 6 on the right, so the solver's moments are a sixth of the second derivative.
    EXPECT_NEAR(s[1], (d2 - d1) / (2 * (h0 + h1)), 1e-14);
}

TEST(Spline, ExplicitThroughThreePoints)
{
    const double x[] = {0, 1, 2};
    const double y[] = {0, 1, 0};
    // The first flag closes the curve; the second chooses between a parametric curve and y as a
    // function of x, which YAtX and SlopeAtX are asked for here.
    spline s(x, y, 3, false, false, true);
    EXPECT_NEAR(s.YAtX(1), 1, 1e-12);
    // The middle moment is (-1 - 1) / 4 = -0.5. Halfway along the first piece the chord gives 0.5
    // and the cubic term adds (0.125 - 0.5) * -0.5 = 0.1875. The start slope is likewise the
    // chord's 1 plus 0.5.
    EXPECT_NEAR(s.YAtX(0.5), 0.6875, 1e-12);
    EXPECT_NEAR(s.SlopeAtX(0), 1.5, 1e-12);
    // Beyond the data the end piece is extended and flagged.
    s.YAtX(3);
    // The flag tells of the evaluation just made, at x = 3 with the data ending at x = 2, so it is
    // read after that call.
    EXPECT_TRUE(s.IsOutOfRange());
}

TEST(Spline, PassesThroughEveryPoint)
{
    const double x[] = {0.5, 1.7, 2.2, 4.0, 7.5, 8.0};
    const double y[] = {120, -40, 35, 310, 0.5, 90};
    spline e(x, y, 6, false, false, true);
    // The tolerance is scaled by 310, the largest magnitude in y.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(e.YAtX(x[i]), y[i], 1e-9 * 310) << i;

    spline p(x, y, 6, false, true, true);
    for (int i = 0; i < 6; ++i) {
        const Pt q = AtParam(p, p.T[i]);
        EXPECT_NEAR(q.x, x[i], 1e-9) << i;
        EXPECT_NEAR(q.y, y[i], 1e-9 * 310) << i;
    }
    const Pt first = At(p, 0);
    const Pt last = At(p, 1);
    EXPECT_NEAR(first.x, 0.5, 1e-9);
    EXPECT_NEAR(last.x, 8.0, 1e-9);
    EXPECT_NEAR(last.y, 90, 1e-7);
}

TEST(Spline, ClosedCurveMeetsItselfWithEqualSlope)
{
    const double x[] = {0, 1, 1, 0};
    const double y[] = {0, 0, 1, 1};
    // Closing four points adds a fourth piece back to the first point, so the moments run to index
    // 4, which stands for the same place as index 0.
    spline s(x, y, 4, true, true, true);
    const Pt a = At(s, 0);
    const Pt b = At(s, 1);
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(s.AngleAtParam(0), s.AngleAtParam(1), 1e-9);
    // Periodic moments: the second derivative matches too.
    EXPECT_NEAR(s.MomX[0], s.MomX[4], 1e-12);
    EXPECT_NEAR(s.MomY[0], s.MomY[4], 1e-12);
}

TEST(Spline, ClosedCurveThroughTwoPointsIsItsPolyline)
{
    const double x[] = {0, 4};
    const double y[] = {0, 2};
    spline s(x, y, 2, true, true, true);
    // A step of 0.125 is exact in binary, so the loop reaches u = 1 itself.
    for (double u = 0; u <= 1.0; u += 0.125) {
        const Pt p = At(s, u);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << u;
        // Every point lies on the segment between the two points.
        EXPECT_NEAR(p.y, p.x * 0.5, 1e-9) << u;
    }
    // The closed curve goes out and back over two equal lengths, so half of the range is the far
    // point (4, 2).
    const Pt mid = At(s, 0.5);
    EXPECT_NEAR(mid.x, 4, 1e-9);
}

TEST(Spline, ClampedWithoutClampsIsTheFreeSpline)
{
    const double x[] = {0, 1, 3, 4, 6};
    const double y[] = {1, 0, 2, 2, -1};
    spline freeCurve(x, y, 5, false, true, true);
    // The slopes 0.7 and -3.0 come with both clamp flags off and must leave no trace in the curve.
    spline clamped(x, y, 5, 0.7, -3.0, false, false, true, true);
    for (double u : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) {
        const Pt a = At(freeCurve, u);
        const Pt b = At(clamped, u);
        EXPECT_NEAR(a.x, b.x, 1e-12);
        EXPECT_NEAR(a.y, b.y, 1e-12);
    }
}

TEST(Spline, ClampedExplicitEndsTakeTheGivenSlopes)
{
    const double x[] = {0, 1, 2, 3};
    const double y[] = {0, 2, 1, 3};
    spline s(x, y, 4, 0.5, -2.0, true, true, false, true);
    EXPECT_NEAR(s.SlopeAtX(0), 0.5, 1e-9);
    EXPECT_NEAR(s.SlopeAtX(3), -2.0, 1e-9);
}

TEST(BSpline, OpenCurveRunsFromFirstToLastPoint)
{
    const double x[] = {0, 1, 3, 4, 7, 9};
    const double y[] = {2, 5, -1, 0, 4, 3};
    bspline b(x, y, 6, false, true, true);
    ASSERT_EQ(b.Fallback(), nullptr);
    const Pt a = At(b, 0);
    const Pt z = At(b, 1);
    EXPECT_NEAR(a.x, 0, 1e-12);
    EXPECT_NEAR(a.y, 2, 1e-12);
    EXPECT_NEAR(z.x, 9, 1e-9);
    EXPECT_NEAR(z.y, 3, 1e-9);
    // The end tangents come from the end chords.
    EXPECT_NEAR(b.SlopeAtParam(0), 3.0, 1e-12);
    // The last chord goes from (7, 4) to (9, 3), giving -1 / 2; the first, from (0, 2) to (1, 5),
    // gives 3.
    EXPECT_NEAR(b.SlopeAtParam(1), -0.5, 1e-12);
}

TEST(BSpline, ClosedSquareStartsAtTheBlendOfItsCorners)
{
    const double x[] = {0, 1, 1, 0, 0.5};
    const double y[] = {0, 0, 1, 1, 1.2};
    // Five points so that the curve is a true B-spline; the start is the blend of the last
    // point and the first two with weights 1/6, 4/6, 1/6.
    bspline b(x, y, 5, true, true, true);
    ASSERT_EQ(b.Fallback(), nullptr);
    const Pt p = AtParam(b, 0);
    EXPECT_NEAR(p.x, (0.5 + 4 * 0 + 1) / 6, 1e-12);
    EXPECT_NEAR(p.y, (1.2 + 0 + 0) / 6, 1e-12);
    const Pt a = At(b, 0);
    const Pt z = At(b, 1);
    EXPECT_NEAR(a.x, z.x, 1e-12);
    EXPECT_NEAR(a.y, z.y, 1e-12);
}

TEST(BSpline, ClosedSquareOfFourCornersIsAProperBSpline)
{
    const double x[] = {0, 1, 1, 0};
    const double y[] = {0, 0, 1, 1};
    bspline b(x, y, 4, true, true, true);
    // Four distinct points suffice when the curve is closed, while an open curve left with four
    // falls back to the cubic spline.
    ASSERT_EQ(b.Fallback(), nullptr);
    const Pt p = AtParam(b, 0);
    // The blend at the start takes (0, 1), (0, 0) and (1, 0) with weights 1/6, 4/6 and 1/6, which
    // leaves 1/6 in each coordinate.
    EXPECT_NEAR(p.x, 1.0 / 6, 1e-12);
    EXPECT_NEAR(p.y, 1.0 / 6, 1e-12);
    const Pt z = At(b, 1);
    EXPECT_NEAR(z.x, 1.0 / 6, 1e-12);
    EXPECT_NEAR(z.y, 1.0 / 6, 1e-12);
}

TEST(BSpline, PointsOnALineStayOnIt)
{
    const double x[] = {0, 1, 2, 3, 4};
    const double y[] = {0, 2, 4, 6, 8};
    bspline b(x, y, 5, false, true, true);
    for (double u = 0; u <= 1.0; u += 0.05) {
        const Pt p = At(b, u);
        // Since y = 2x at every control point, any weights keep the relation as long as x and y
        // are blended with the same ones.
        EXPECT_NEAR(p.y, 2 * p.x, 1e-9) << u;
    }
}

TEST(BSpline, PiecesMeetContinuouslyAtEveryKnot)
{
    const double x[] = {0, 2, 3, 5, 8, 9, 12};
    const double y[] = {1, 4, 2, 6, 5, 0, 3};
    for (bool closed : {false, true}) {
        bspline b(x, y, 7, closed, true, true);
        // Closed counts as 0 or 1: seven points make six pieces when open and seven when closed.
        // The loop visits the inner knots only.
        const int segments = b.PointCount + b.Closed - 1;
        for (int i = 1; i < segments; ++i) {
            Pt left{}, right{};
            // Naming the piece evaluates one knot from both sides, as the end of piece i - 1 and
            // the start of piece i. A piece looked up from the parameter would give the same side
            // twice.
            b.PointAtParam(b.T[i], i - 1, left.x, left.y);
            b.PointAtParam(b.T[i], i, right.x, right.y);
            EXPECT_NEAR(left.x, right.x, 1e-12) << closed << " knot " << i;
            EXPECT_NEAR(left.y, right.y, 1e-12) << closed << " knot " << i;
            double ldx, ldy, rdx, rdy;
            b.DerivAtParam(b.T[i], i - 1, ldx, ldy);
            b.DerivAtParam(b.T[i], i, rdx, rdy);
            EXPECT_NEAR(ldx, rdx, 1e-9) << closed << " knot " << i;
            EXPECT_NEAR(ldy, rdy, 1e-9) << closed << " knot " << i;
        }
    }
}

TEST(BSpline, SlopeWeightsAreTheDerivativesOfTheValueWeights)
{
    const double x[] = {0, 1, 2, 3, 4, 5, 6};
    const double y[] = {0, 0, 0, 0, 0, 0, 0};
    bspline b(x, y, 7, false, true, false);
    // Central differences stand in for the derivatives. The second one divides rounding errors
    // near 1e-16 by h * h = 1e-12, hence its looser tolerance of 1e-3.
    const double h = 1e-6;
    for (int seg = 0; seg < 6; ++seg) {
        // These values keep u - h and u + h inside the piece, so a difference never spans two
        // pieces.
        for (double u : {0.2, 0.5, 0.8}) {
            int f0, f1, fs, f2;
            double w0[4], w1[4], ws[4], w2[4], wm[4];
            b.BasisWeights(seg, u - h, f0, w0);
            b.BasisWeights(seg, u + h, f1, w1);
            b.BasisSlopeWeights(seg, u, fs, ws);
            b.BasisSecondWeights(seg, u, f2, w2);
            b.BasisWeights(seg, u, f2, wm);
            EXPECT_EQ(f0, fs);
            for (int j = 0; j < 4; ++j) {
                EXPECT_NEAR((w1[j] - w0[j]) / (2 * h), ws[j], 1e-6) << seg << " " << u << " " << j;
                EXPECT_NEAR((w1[j] - 2 * wm[j] + w0[j]) / (h * h), w2[j], 1e-3)
                    << seg << " " << u << " " << j;
            }
        }
    }
}

TEST(BSpline, VerticalFirstChordGivesAHugeFiniteSlope)
{
    const double x[] = {0, 0, 1, 2, 3, 4};
    const double y[] = {0, 1, 1, 2, 3, 4};
    bspline b(x, y, 6, false, true, false);
    ASSERT_EQ(b.Fallback(), nullptr);
    // The first chord rises by 1 with no change in x; the expected slope has 1e-100 in place of
    // the zero, which avoids an infinity.
    EXPECT_DOUBLE_EQ(b.SlopeAtParam(0), 1 / 1e-100);
}

TEST(BSpline, TooFewPointsAfterRepeatsFallBackToSplineOrPolyline)
{
    // Six points given, but repeats leave four: the curve is the cubic spline through them.
    const double x[] = {0, 0, 1, 2, 2, 3};
    const double y[] = {0, 0, 1, 0, 0, 1};
    bspline b(x, y, 6, false, true, true);
    // This has to stop the test on null, as typeid of a dereferenced null pointer throws.
    ASSERT_NE(b.Fallback(), nullptr);
    EXPECT_STREQ(typeid(*b.Fallback()).name(), typeid(spline).name());
    // The spline gets the same six points, so it must also pass over the repeats for the two
    // curves to agree.
    spline s(x, y, 6, false, true, true);
    for (double u : {0.0, 0.25, 0.6, 1.0}) {
        const Pt p = At(b, u);
        const Pt q = At(s, u);
        EXPECT_NEAR(p.x, q.x, 1e-12);
        EXPECT_NEAR(p.y, q.y, 1e-12);
    }

    // Two distinct points are drawn as the straight piece between them.
    const double x2[] = {0, 0, 0, 5, 5};
    const double y2[] = {0, 0, 0, 5, 5};
    bspline line(x2, y2, 5, true, true, true);
    ASSERT_NE(line.Fallback(), nullptr);
    EXPECT_STREQ(typeid(*line.Fallback()).name(), typeid(polyline).name());
    for (double u = 0; u <= 1.0; u += 0.1) {
        const Pt p = At(line, u);
        ASSERT_TRUE(std::isfinite(p.x));
        EXPECT_NEAR(p.x, p.y, 1e-12);
    }
}

TEST(BSpline, SlopeConstructorInsertsControlPointsOnTheGivenSlopes)
{
    const double x[] = {0, 2, 4, 6, 8, 10};
    const double y[] = {0, 1, 0, 1, 0, 1};
    bspline b(x, y, 6, 1.0, -1.0, true, true, true, false);
    // Each given end slope adds one control point, 6 + 2 = 8, and the last given point moves from
    // index 5 to index 7.
    ASSERT_EQ(b.PointCount, 8);
    // The new second point lies halfway in x to the old second point, on slope 1.
    EXPECT_DOUBLE_EQ(b.X[1], 1);
    EXPECT_DOUBLE_EQ(b.Y[1], 1);
    EXPECT_DOUBLE_EQ(b.X[7], 10);
    const Pt a = At(b, 0);
    const Pt z = At(b, 1);
    EXPECT_NEAR(a.x, 0, 1e-12);
    EXPECT_NEAR(z.x, 10, 1e-9);
    EXPECT_NEAR(z.y, 1, 1e-9);
}

} // namespace
