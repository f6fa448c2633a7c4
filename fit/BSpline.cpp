/*
 * Evaluates a uniform cubic B-spline, giving points, slopes, angles and second derivatives at a
 * curve parameter or at an x. The constructors let inter2d scale and thin the points, then prepare
 * either a substitute curve or an arc-length table. An evaluator hands over to the substitute if
 * there is one; otherwise it finds a segment, turns the position into a local u from 0 to 1, and
 * sums four control points with the factors from Weights. Results are multiplied back into raw
 * units by XScale and YScale.
 */
#include "fit/BSpline.h"

#include <cmath>

#include "fit/Spline.h"

namespace kv::fit {

namespace {

constexpr double Sixth = 1.0 / 6.0;
constexpr double SevenTwelfths = 7.0 / 12.0;
constexpr double ElevenTwelfths = 11.0 / 12.0;

// Keeps slopes finite at a vertical tangent: dy = 2 over a zero dx gives 2e100, and dy = 0 gives 0
// rather than NaN.
double NonZero(double v)
{
    return v == 0 ? 1e-100 : v;
}

} // namespace

// Three wrapped copies are needed because segment 0 of a closed curve reads indices N - 1 to N +
// 2. The arc-length table comes last, as it samples this class's own PointAtParam.
bspline::bspline(const double* x, const double* y, int n, bool closed, bool /*parametric*/, bool normalise)
    : inter2d(x, y, n, closed, true, normalise, 3, 0)
{
    MakeSubstituteIfTooFew(x, y, n, closed, normalise);
    if (!Substitute)
        ArcParam = MakeArcLengthParam(5);
}

// Passing the number of clamped ends as extra reserves room for the inserted control points and
// sizes T for them in advance.
bspline::bspline(const double* x, const double* y, int n, double startSlope, double endSlope, bool useStart,
                 bool useEnd, bool /*parametric*/, bool normalise)
    : inter2d(x, y, n, false, true, normalise, 1, (useStart ? 1 : 0) + (useEnd ? 1 : 0))
{
    if (PointCount < 5) {
        Substitute =
            std::make_unique<spline>(x, y, n, startSlope, endSlope, useStart, useEnd, true, normalise);
        OutOfRange = false;
        return;
    }
    if (useStart && PointCount > 1) {
        // The slope arrives in raw units but X and Y are scaled: slope 5 with XScale 10 and YScale
        // 100 becomes 0.5.
        const double s0 = startSlope * XScale / YScale;
        for (int i = PointCount - 1; i >= 1; --i) {
            X[i + 1] = X[i];
            Y[i + 1] = Y[i];
        }
        ++PointCount;
        X[1] = (X[0] + X[2]) * 0.5;
        Y[1] = Y[0] + (X[1] - X[0]) * s0;
        // Halfway in x would make y turn back; go halfway in y instead.
        if ((Y[1] - Y[0]) * (Y[2] - Y[1]) < 0) {
            // From (0, 0) towards (1, 1) with slope 4, halfway in x gives (0.5, 2), beyond the
            // next point; this gives (0.125, 0.5). s0 cannot be zero here, since the tested
            // product would then be zero.
            Y[1] = (Y[0] + Y[2]) * 0.5;
            X[1] = X[0] + (Y[1] - Y[0]) / s0;
        }
    }
    if (useEnd && PointCount > 1) {
        const double s1 = endSlope * XScale / YScale;
        // Read after a possible insertion at the start, so N is the free slot behind the current
        // last point. That point moves there and the new one takes N - 1.
        const int N = PointCount;
        X[N] = X[N - 1];
        Y[N] = Y[N - 1];
        X[N - 1] = (X[N] + X[N - 2]) * 0.5;
        Y[N - 1] = Y[N] - (X[N] - X[N - 1]) * s1;
        if ((Y[N - 1] - Y[N]) * (Y[N - 2] - Y[N - 1]) < 0) {
            Y[N - 1] = (Y[N] + Y[N - 2]) * 0.5;
            X[N - 1] = X[N] - (Y[N] - Y[N - 1]) / s1;
        }
        ++PointCount;
    }
    // The base constructor judged the order of X before the insertions, and SegmentOfValue chooses
    // its search by that result. The table follows because it samples the finished control points.
    NoteXOrder();
    ArcParam = MakeArcLengthParam(5);
}

bspline::~bspline() = default;

// Decides by PointCount, which excludes repeats, not by n: six open points with two repeats count
// as four and get a spline.
void bspline::MakeSubstituteIfTooFew(const double* x, const double* y, int n, bool closed, bool normalise)
{
    // The open curve's four end pieces need five control points; the closed curve wraps
    // around its copies and needs only three.
    if (PointCount >= (closed ? 3 : 5))
        return;
    if (PointCount >= 3)
        Substitute = std::make_unique<spline>(x, y, n, closed, true, normalise);
    else
        Substitute = std::make_unique<polyline>(x, y, n, closed, true, normalise);
}

// Slope and Second are derivatives by u, so callers divide by h or its square. Value weights sum
// to 1, the others to 0, and neighbouring open pieces agree at their joints in all three kinds.
// The four end branches are distinct only from N = 5 on; with N = 4, segment 1 would match two of
// them.
void bspline::Weights(Basis kind, int i, double u, int& first, double w[4]) const
{
    const double v = 1 - u;
    const double u2 = u * u;
    const double v2 = v * v;
    const int N = PointCount;
    if (!Closed && i == 0) {
        first = 0;
        switch (kind) {
        case Basis::Value:
            // At u = 0 the weights are 1, 0, 0, so the curve starts on the first point; at u = 1
            // they are 1/4, 7/12, 1/6, where segment 1 takes over.
            w[0] = 1 - 1.5 * u2 + 0.75 * u2 * u;
            w[1] = 1.5 * u2 - ElevenTwelfths * u2 * u;
            w[2] = u2 * u * Sixth;
            break;
        case Basis::Slope:
            w[0] = -3 * u + 2.25 * u2;
            w[1] = 3 * u - 2.75 * u2;
            w[2] = 0.5 * u2;
            break;
        case Basis::Second:
            w[0] = -3 + 4.5 * u;
            w[1] = 3 - 5.5 * u;
            w[2] = u;
            break;
        }
        // WeightedSum still reads a fourth point, so its weight must be set to zero.
        w[3] = 0;
        return;
    }
    if (!Closed && i == 1) {
        first = 0;
        switch (kind) {
        case Basis::Value:
            w[0] = 0.25 * v2 * v;
            w[1] = SevenTwelfths + 0.25 * u - 1.25 * u2 + SevenTwelfths * u2 * u;
            w[2] = Sixth + 0.5 * u + 0.5 * u2 - 0.5 * u2 * u;
            w[3] = u2 * u * Sixth;
            break;
        case Basis::Slope:
            w[0] = -0.75 * v2;
            w[1] = 0.25 - 2.5 * u + 1.75 * u2;
            w[2] = 0.5 + u - 1.5 * u2;
            w[3] = 0.5 * u2;
            break;
        case Basis::Second:
            w[0] = 1.5 * v;
            w[1] = -2.5 + 3.5 * u;
            w[2] = 1 - 3 * u;
            w[3] = u;
            break;
        }
        return;
    }
    if (!Closed && i == N - 3) {
        first = i - 1;
        switch (kind) {
        case Basis::Value:
            w[0] = v2 * v * Sixth;
            w[1] = (4 - 6 * u2 + 3 * u2 * u) * Sixth;
            w[2] = SevenTwelfths + 0.25 * v - 1.25 * v2 + SevenTwelfths * v2 * v;
            w[3] = 0.25 * u2 * u;
            break;
        case Basis::Slope:
            w[0] = -0.5 * v2;
            w[1] = -2 * u + 1.5 * u2;
            w[2] = -0.25 + 2.5 * v - 1.75 * v2;
            w[3] = 0.75 * u2;
            break;
        case Basis::Second:
            w[0] = v;
            w[1] = -2 + 3 * u;
            w[2] = -2.5 + 3.5 * v;
            w[3] = 1.5 * u;
            break;
        }
        return;
    }
    if (!Closed && i == N - 2) {
        // Starting at i - 1 as in the interior would make the fourth read land on index N, so the
        // window begins one earlier with a zero weight.
        first = i - 2;
        w[0] = 0;
        switch (kind) {
        case Basis::Value:
            w[1] = v2 * v * Sixth;
            w[2] = SevenTwelfths - 0.25 * u - 1.25 * u2 + ElevenTwelfths * u2 * u;
            w[3] = 0.25 + 0.75 * u + 0.75 * u2 - 0.75 * u2 * u;
            break;
        case Basis::Slope:
            w[1] = -0.5 * v2;
            w[2] = -0.25 - 2.5 * u + 2.75 * u2;
            w[3] = 0.75 + 1.5 * u - 2.25 * u2;
            break;
        case Basis::Second:
            w[1] = v;
            w[2] = -2.5 + 5.5 * u;
            w[3] = 1.5 - 4.5 * u;
            break;
        }
        return;
    }
    // With N = 4, segment 0 of a closed curve reads 3, 4, 5, 6, which hold points 3, 0, 1, 2.
    first = i - 1 < 0 ? N - 1 : i - 1;
    switch (kind) {
    case Basis::Value:
        w[0] = v2 * v * Sixth;
        w[1] = (4 - 6 * u2 + 3 * u2 * u) * Sixth;
        w[2] = (1 + 3 * u + 3 * u2 - 3 * u2 * u) * Sixth;
        w[3] = u2 * u * Sixth;
        break;
    case Basis::Slope:
        w[0] = -0.5 * v2;
        w[1] = -2 * u + 1.5 * u2;
        w[2] = 0.5 + u - 1.5 * u2;
        w[3] = 0.5 * u2;
        break;
    case Basis::Second:
        w[0] = v;
        w[1] = -2 + 3 * u;
        w[2] = 1 - 3 * u;
        w[3] = u;
        break;
    }
}

void bspline::BasisWeights(int i, double u, int& first, double w[4]) const
{
    Weights(Basis::Value, i, u, first, w);
}

void bspline::BasisSlopeWeights(int i, double u, int& first, double w[4]) const
{
    Weights(Basis::Slope, i, u, first, w);
}

void bspline::BasisSecondWeights(int i, double u, int& first, double w[4]) const
{
    Weights(Basis::Second, i, u, first, w);
}

double bspline::WeightedSum(int first, const double w[4], const std::vector<double>& a)
{
    return w[0] * a[first] + w[1] * a[first + 1] + w[2] * a[first + 2] + w[3] * a[first + 3];
}

// Gives dx/dt and dy/dt in raw units. A negative segment asks for a search, which also sets
// OutOfRange; a given index leaves that flag alone. It works on this object's own points, so the
// evaluators rule out a substitute first.
void bspline::DerivAtParam(double t, int segment, double& dx, double& dy)
{
    t = ClampParam(t);
    if (segment < 0)
        segment = SegmentOfParam(t);
    const double h = T[segment + 1] - T[segment];
    const double u = (t - T[segment]) / h;
    int first = 0;
    double w[4];
    BasisSlopeWeights(segment, u, first, w);
    dx = XScale * WeightedSum(first, w, X) / h;
    dy = YScale * WeightedSum(first, w, Y) / h;
}

// Places u by x between two control points instead of solving for the parameter: X[2] = 1, X[3] =
// 3 and p = 1.5 give u = 0.25. Only y goes through the basis, so the result can differ from the
// curve PointAtParam traces.
double bspline::YAtX(double x)
{
    if (Substitute)
        return FromSubstitute([&](inter2d& c) { return c.YAtX(x); });
    const double p = x / XScale;
    const int i = SegmentOfValue(p, X);
    const double h = X[i + 1] - X[i];
    int first = 0;
    double w[4];
    BasisWeights(i, (p - X[i]) / h, first, w);
    return YScale * WeightedSum(first, w, Y);
}

double bspline::SlopeAtX(double x)
{
    if (Substitute)
        return FromSubstitute([&](inter2d& c) { return c.SlopeAtX(x); });
    const double p = x / XScale;
    const int i = SegmentOfValue(p, X);
    const double h = X[i + 1] - X[i];
    int first = 0;
    double w[4];
    BasisSlopeWeights(i, (p - X[i]) / h, first, w);
    return YScale * WeightedSum(first, w, Y) / XScale / h;
}

double bspline::SlopeAtParam(double t)
{
    if (Substitute)
        return FromSubstitute([&](inter2d& c) { return c.SlopeAtParam(t); });
    const int N = PointCount;
    // The open ends have zero derivative, so their tangents come from the end chords.
    if (!Closed && (t == 1 || t == 0)) {
        const int a = t == 1 ? N - 2 : 0;
        return (Y[a + 1] - Y[a]) / NonZero(X[a + 1] - X[a]) * YScale / XScale;
    }
    double dx = 0;
    double dy = 0;
    DerivAtParam(t, -1, dx, dy);
    return dy / NonZero(dx);
}

double bspline::AngleAtParam(double t)
{
    if (Substitute)
        return FromSubstitute([&](inter2d& c) { return c.AngleAtParam(t); });
    const int N = PointCount;
    if (!Closed && (t == 1 || t == 0)) {
        const int a = t == 1 ? N - 2 : 0;
        // Both components return to raw units first, since unequal scales would change the angle.
        return std::atan2(YScale * (Y[a + 1] - Y[a]), XScale * (X[a + 1] - X[a]));
    }
    double dx = 0;
    double dy = 0;
    DerivAtParam(t, -1, dx, dy);
    return std::atan2(dy, dx);
}

double bspline::SecondDerivAtParam(double t)
{
    if (Substitute)
        return FromSubstitute([&](inter2d& c) { return c.SecondDerivAtParam(t); });
    t = ClampParam(t);
    const int i = SegmentOfParam(t);
    double dx = 0;
    double dy = 0;
    DerivAtParam(t, i, dx, dy);
    const double h = T[i + 1] - T[i];
    const double u = (t - T[i]) / h;
    int first = 0;
    double w[4];
    BasisSecondWeights(i, u, first, w);
    const double x2 = XScale * WeightedSum(first, w, X) / (h * h);
    const double y2 = YScale * WeightedSum(first, w, Y) / (h * h);
    // At the exact ends of an open curve dx is 0, so the result there is 0. Elsewhere, x' = 2, x''
    // = 0 and y'' = 8 give 16 / 8 = 2.
    if (dx == 0)
        return 0;
    return (y2 * dx - x2 * dy) / (dx * dx * dx);
}

void bspline::PointAt(double u, double& x, double& y)
{
    if (Substitute) {
        FromSubstitute([&](inter2d& c) {
            c.PointAt(u, x, y);
            return 0.0;
        });
        return;
    }
    inter2d::PointAt(u, x, y);
}

void bspline::PointAtParam(double t, int segment, double& x, double& y)
{
    if (Substitute) {
        FromSubstitute([&](inter2d& c) {
            c.PointAtParam(t, segment, x, y);
            return 0.0;
        });
        return;
    }
    t = ClampParam(t);
    if (segment < 0)
        segment = SegmentOfParam(t);
    const double h = T[segment + 1] - T[segment];
    int first = 0;
    double w[4];
    BasisWeights(segment, (t - T[segment]) / h, first, w);
    x = XScale * WeightedSum(first, w, X);
    y = YScale * WeightedSum(first, w, Y);
}

double bspline::SlopeAt(double u)
{
    if (Substitute)
        return FromSubstitute([&](inter2d& c) { return c.SlopeAt(u); });
    return inter2d::SlopeAt(u);
}

double bspline::AngleAt(double u)
{
    if (Substitute)
        return FromSubstitute([&](inter2d& c) { return c.AngleAt(u); });
    return inter2d::AngleAt(u);
}

double bspline::SecondDerivAt(double u)
{
    if (Substitute)
        return FromSubstitute([&](inter2d& c) { return c.SecondDerivAt(u); });
    return inter2d::SecondDerivAt(u);
}

double bspline::SecondDerivAtX(double x, int k)
{
    if (Substitute)
        return FromSubstitute([&](inter2d& c) { return c.SecondDerivAtX(x, k); });
    if (!HasT) {
        const double p = x / XScale;
        const int i = SegmentOfValue(p, X);
        const double h = X[i + 1] - X[i];
        int first = 0;
        double w[4];
        BasisSecondWeights(i, (p - X[i]) / h, first, w);
        return YScale * WeightedSum(first, w, Y) / (XScale * XScale) / (h * h);
    }
    double y = 0;
    const double t = FindParamForX(x, y, k, false);
    // SecondDerivAtParam runs its own segment search and overwrites the flag. An x beyond the
    // curve yields an end parameter, itself in range, so the verdict on x has to be put back.
    const bool out = OutOfRange;
    const double result = SecondDerivAtParam(t);
    OutOfRange = out;
    return result;
}

} // namespace kv::fit
