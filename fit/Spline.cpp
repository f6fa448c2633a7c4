/*
 * Builds straight-line and cubic curves through a point list and evaluates their height, slope,
 * angle and second derivative. The free functions work on one segment of knots k and values v; the
 * classes call them with X as knots for explicit curves, and with T as knots, once for X and once
 * for Y, for parametric ones. The spline constructors solve the moments once, before the
 * arc-length curve is made from the finished shape, and the evaluators only read them. Evaluation
 * picks a segment, computes in normalised units and multiplies the scales in last.
 */
#include "fit/Spline.h"

#include <algorithm>
#include <cmath>

namespace kv::fit {

namespace {

// A zero x-derivative would make the slope infinite; a tiny stand-in keeps its sign finite.
double NonZero(double v)
{
    return v == 0 ? 1e-100 : v;
}

} // namespace

// The knots k[i] and k[i + 1] must differ, since their distance is a divisor. A p outside the
// segment extends its line.
double LinearInterp(const double* k, const double* v, int i, double p)
{
    const double h = k[i + 1] - k[i];
    return v[i] + (p - k[i]) * ((v[i + 1] - v[i]) / h);
}

double LinearSlope(const double* k, const double* v, int i)
{
    return (v[i + 1] - v[i]) / (k[i + 1] - k[i]);
}

// s holds a sixth of the second derivative at each knot. The piece meets both end values whatever
// s is; s only decides the bend, and zero moments give the chord. For knots 0, 1, values 0, 1 and
// s = 0, -0.5, b is 1.5 and p = 0.5 gives 0.5 * (1.5 - 0.125) = 0.6875.
double CubicValue(const double* k, const double* v, const double* s, int i, double p)
{
    const double h = k[i + 1] - k[i];
    const double d = p - k[i];
    const double b = (v[i + 1] - v[i]) / h - (2 * s[i] + s[i + 1]) * h;
    return v[i] + d * (b + d * (3 * s[i] + d * (s[i + 1] - s[i]) / h));
}

double CubicSlope(const double* k, const double* v, const double* s, int i, double p)
{
    const double h = k[i + 1] - k[i];
    const double d = p - k[i];
    // Slope at the left knot: the chord slope less what the two moments bend away. It must match
    // the b of CubicValue, or slopes and drawn points disagree.
    const double b = (v[i + 1] - v[i]) / h - (2 * s[i] + s[i + 1]) * h;
    return b + 6 * s[i] * d + 3 * (s[i + 1] - s[i]) * d * d / h;
}

// The second derivative runs linearly from 6 * s[i] to 6 * s[i + 1], so neighbouring pieces agree
// at their shared knot.
double CubicSecond(const double* k, const double* s, int i, double p)
{
    const double h = k[i + 1] - k[i];
    const double d = p - k[i];
    return 6 * s[i] + 6 * (s[i + 1] - s[i]) * d / h;
}

// Finds the moments that make the slopes of neighbouring pieces equal at every inner knot. An
// unclamped end gets moment 0; a clamped one gets slope a or b, which are ignored otherwise. Knots
// must be strictly increasing. Knots 0, 1, 2 with values 0, 1, 0 and free ends give 4 * s[1] = -1
// - 1, so s = 0, -0.5, 0.
void SolveSplineMoments(int n, const double* k, const double* v, double* s, double a, double b,
                        bool clampStart, bool clampEnd)
{
    // s is left as it was, so callers fill it with zeros beforehand.
    if (n < 2)
        return;
    std::vector<double> h(n - 1);
    std::vector<double> d(n); // d[i + 1] is the chord slope of segment i
    for (int i = 0; i + 1 < n; ++i) {
        h[i] = k[i + 1] - k[i];
        d[i + 1] = (v[i + 1] - v[i]) / h[i];
    }
    std::vector<double> sub(n - 1), diag(n), sup(n - 1);
    for (int i = 1; i + 1 < n; ++i) {
        sub[i - 1] = h[i - 1];
        diag[i] = 2 * (h[i] + h[i - 1]);
        sup[i] = h[i];
        // s carries the right-hand side until the elimination turns it into the solution in place.
        s[i] = d[i + 1] - d[i];
    }
    if (clampStart) {
        diag[0] = 2 * h[0];
        sup[0] = h[0];
        // CubicSlope at the first knot set equal to a: d[1] - (2 * s[0] + s[1]) * h[0] = a.
        s[0] = d[1] - a;
    } else {
        diag[0] = 1;
        sup[0] = 0;
        s[0] = 0;
    }
    if (clampEnd) {
        diag[n - 1] = 2 * h[n - 2];
        sub[n - 2] = h[n - 2];
        s[n - 1] = b - d[n - 1];
    } else {
        diag[n - 1] = 1;
        sub[n - 2] = 0;
        s[n - 1] = 0;
    }
    // No pivoting is needed: with increasing knots each diagonal entry outweighs the other entries
    // of its row.
    for (int i = 0; i + 1 < n; ++i) {
        const double f = sub[i] / diag[i];
        diag[i + 1] -= sup[i] * f;
        s[i + 1] -= s[i] * f;
    }
    s[n - 1] /= diag[n - 1];
    for (int i = n - 2; i >= 0; --i)
        s[i] = (s[i] - s[i + 1] * sup[i]) / diag[i];
}

// Moments of a closed curve, whose slope and second derivative also agree where the end meets the
// start. k, v and s need n + 1 entries, entry n being the repeated first point; the knots must
// increase. Callers pass n of at least 3. Unit knots with values 0, 1, 0, -1, 0 give s = 0, -0.5,
// 0, 0.5, 0.
void SolvePeriodicMoments(int n, const double* k, const double* v, double* s)
{
    if (n < 2)
        return;
    // Here d[i] is the chord slope of segment i itself, one place lower than in
    // SolveSplineMoments.
    std::vector<double> h(n + 1), d(n + 1), diag(n + 1), w(n + 1, 0.0);
    for (int i = 0; i < n; ++i) {
        h[i] = k[i + 1] - k[i];
        d[i] = (v[i + 1] - v[i]) / h[i];
    }
    // Lets row n compare the last segment with the first, like any other pair of neighbours.
    d[n] = d[0];
    for (int i = 1; i < n; ++i)
        diag[i] = 2 * (k[i + 1] - k[i - 1]);
    diag[n] = 2 * (h[0] + h[n - 1]);
    for (int i = 1; i <= n; ++i)
        s[i] = d[i] - d[i - 1];
    // w is the column of the unknown shared by both ends, s[0] = s[n]. Only the rows next to the
    // seam and row n itself start with an entry; the sweeps spread it to the others.
    w[1] = h[0];
    w[n - 1] = h[n - 1];
    w[n] = diag[n];
    for (int i = 1; i < n; ++i) {
        const double f = h[i] / diag[i];
        s[i + 1] -= f * s[i];
        diag[i + 1] -= f * h[i];
        w[i + 1] -= f * w[i];
    }
    // Row n continues as row 0: the forward sweep has removed s[n - 1] from it, and the backward
    // sweep removes s[1] at i = 0.
    w[0] = w[n];
    s[0] = s[n];
    for (int i = n - 2; i >= 0; --i) {
        const double f = h[i] / diag[i + 1];
        s[i] -= f * s[i + 1];
        w[i] -= f * w[i + 1];
    }
    // Row 0 now holds the shared moment alone. Once it is known, each remaining row has just its
    // own unknown left.
    const double c = s[0] / w[0];
    s[0] = s[n] = c;
    for (int i = 1; i < n; ++i)
        s[i] = (s[i] - c * w[i]) / diag[i];
}

// ---- polyline ----

polyline::polyline(const double* x, const double* y, int n, bool closed, bool parametric, bool normalise)
    : inter2d(x, y, n, closed, parametric, normalise, 1, 0)
{
    if (HasT)
        ArcParam = MakeArcLengthParam(1);
}

// Takes over ready-made points as an explicit curve with both scales 1 and no parameter.
polyline::polyline(std::vector<double>&& x, std::vector<double>&& y)
{
    // The sizes must be read before the vectors are moved from; the shorter one limits the count.
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    X = std::move(x);
    Y = std::move(y);
    if (X.empty()) {
        X.assign(1, 0.0);
        Y.assign(1, 0.0);
    }
    PointCount = RemoveDuplicatePoints(X.data(), Y.data(), n, false, false);
    // The base was built empty, so the order of X has to be recorded after the repeats are gone.
    NoteXOrder();
}

double polyline::YAtX(double x)
{
    if (PointCount + Closed < 2)
        return PointCount > 0 ? YScale * Y[0] : 0;
    const double p = x / XScale;
    const int i = SegmentOfValue(p, X);
    return YScale * LinearInterp(X.data(), Y.data(), i, p);
}

double polyline::SlopeAtX(double x)
{
    if (PointCount + Closed < 2)
        return 0;
    const int i = SegmentOfValue(x / XScale, X);
    // Undoes the normalisation: with XScale 100 and YScale 10, a normalised slope of 2 is 0.2 in
    // data units.
    return LinearSlope(X.data(), Y.data(), i) * YScale / XScale;
}

double polyline::SlopeAtParam(double t)
{
    if (PointCount < 2)
        return 0;
    t = ClampParam(t);
    if (HasT) {
        const int i = SegmentOfParam(t);
        const double dx = NonZero(XScale * LinearSlope(T.data(), X.data(), i));
        const double dy = YScale * LinearSlope(T.data(), Y.data(), i);
        return dy / dx;
    }
    double p = 0;
    const int i = ExplicitSegment(t, p);
    return LinearSlope(X.data(), Y.data(), i) * YScale / XScale;
}

double polyline::AngleAtParam(double t)
{
    if (PointCount < 2)
        return 0;
    t = ClampParam(t);
    if (HasT) {
        const int i = SegmentOfParam(t);
        return std::atan2(YScale * LinearSlope(T.data(), Y.data(), i),
                          XScale * LinearSlope(T.data(), X.data(), i));
    }
    double p = 0;
    const int i = ExplicitSegment(t, p);
    // The common factor run leaves the slope alone but carries the direction of travel: when the
    // last x lies left of the first, slope 1 gives -135 degrees instead of 45.
    const double run = X[PointCount - 1] - X[0];
    return std::atan2(YScale * run * LinearSlope(X.data(), Y.data(), i), XScale * run);
}

void polyline::PointAtParam(double t, int segment, double& x, double& y)
{
    // Clamps t and fills in segment through its references, so both are ready for the
    // interpolation below.
    if (PointAtParamWithoutSegments(t, segment, x, y))
        return;
    x = XScale * LinearInterp(T.data(), X.data(), segment, t);
    y = YScale * LinearInterp(T.data(), Y.data(), segment, t);
}

// ---- spline ----

spline::spline(const double* x, const double* y, int n, bool closed, bool parametric, bool normalise)
    : inter2d(x, y, n, closed, parametric, normalise, 1, 0)
{
    // A closed curve needs one more moment, for the first point repeated behind its end.
    const int m = PointCount + Closed;
    MomX.assign(std::max(m, 1), 0.0);
    if (!HasT) {
        // In an explicit curve MomX holds the moments of Y over X, and MomY stays empty. In a
        // parametric one MomX and MomY belong to X and Y over T.
        SolveSplineMoments(PointCount, X.data(), Y.data(), MomX.data());
        return;
    }
    MomY.assign(std::max(m, 1), 0.0);
    if (Closed) {
        // A closed curve through fewer than three distinct points has no shape of its own to
        // bend into; with all moments zero it is drawn as its polyline.
        if (PointCount >= 3) {
            SolvePeriodicMoments(PointCount, T.data(), X.data(), MomX.data());
            SolvePeriodicMoments(PointCount, T.data(), Y.data(), MomY.data());
        }
    } else {
        SolveSplineMoments(PointCount, T.data(), X.data(), MomX.data());
        SolveSplineMoments(PointCount, T.data(), Y.data(), MomY.data());
    }
    ArcParam = MakeArcLengthParam(5);
}

spline::spline(const double* x, const double* y, int n, double startSlope, double endSlope, bool clampStart,
               bool clampEnd, bool parametric, bool normalise)
    : inter2d(x, y, n, false, parametric, normalise, 1, 0)
{
    MomX.assign(std::max(PointCount, 1), 0.0);
    // The requested slopes are in data units, the points are normalised: slope 0.2 with XScale 100
    // and YScale 10 becomes 2.
    const double s0 = startSlope * XScale / YScale;
    const double s1 = endSlope * XScale / YScale;
    if (!HasT) {
        SolveSplineMoments(PointCount, X.data(), Y.data(), MomX.data(), s0, s1, clampStart, clampEnd);
        return;
    }
    MomY.assign(std::max(PointCount, 1), 0.0);
    if (PointCount >= 2) {
        // The end tangent gets the length of the chord polygon and the requested slope, and
        // points along the end chord rather than against it.
        const double length = PolylineLength();
        double c0 = length / std::sqrt(1 + s0 * s0);
        double c1 = length / std::sqrt(1 + s1 * s1);
        const double half = std::acos(0.0);
        // Angle between the first chord and a tangent that points right. It stays within three
        // quarter turns either way, so beyond a quarter turn always means against the chord. A
        // chord running left with slope 0 gives pi, and c0 turns negative; s0 * c0 flips too,
        // which keeps the slope.
        const double a0 = std::atan2(Y[1] - Y[0], X[1] - X[0]) - std::atan(s0);
        if (a0 > half || a0 < -half)
            c0 = -c0;
        const int last = PointCount - 1;
        const double a1 = std::atan2(Y[last] - Y[last - 1], X[last] - X[last - 1]) - std::atan(s1);
        if (a1 > half || a1 < -half)
            c1 = -c1;
        SolveSplineMoments(PointCount, T.data(), X.data(), MomX.data(), c0, c1, clampStart, clampEnd);
        SolveSplineMoments(PointCount, T.data(), Y.data(), MomY.data(), s0 * c0, s1 * c1, clampStart,
                           clampEnd);
    }
    ArcParam = MakeArcLengthParam(5);
}

double spline::YAtX(double x)
{
    if (PointCount + Closed < 2)
        return PointCount > 0 ? YScale * Y[0] : 0;
    const double p = x / XScale;
    const int i = SegmentOfValue(p, X);
    return YScale * CubicValue(X.data(), Y.data(), MomX.data(), i, p);
}

double spline::SlopeAtX(double x)
{
    if (PointCount + Closed < 2)
        return 0;
    const double p = x / XScale;
    const int i = SegmentOfValue(p, X);
    return CubicSlope(X.data(), Y.data(), MomX.data(), i, p) * YScale / XScale;
}

double spline::SlopeAtParam(double t)
{
    if (PointCount < 2)
        return 0;
    t = ClampParam(t);
    if (HasT) {
        const int i = SegmentOfParam(t);
        const double dx = NonZero(XScale * CubicSlope(T.data(), X.data(), MomX.data(), i, t));
        const double dy = YScale * CubicSlope(T.data(), Y.data(), MomY.data(), i, t);
        return dy / dx;
    }
    double p = 0;
    const int i = ExplicitSegment(t, p);
    return CubicSlope(X.data(), Y.data(), MomX.data(), i, p) * YScale / XScale;
}

double spline::AngleAtParam(double t)
{
    if (PointCount < 2)
        return 0;
    t = ClampParam(t);
    if (HasT) {
        const int i = SegmentOfParam(t);
        const double dx = XScale * CubicSlope(T.data(), X.data(), MomX.data(), i, t);
        const double dy = YScale * CubicSlope(T.data(), Y.data(), MomY.data(), i, t);
        return std::atan2(dy, dx);
    }
    double p = 0;
    const int i = ExplicitSegment(t, p);
    const double run = X[PointCount - 1] - X[0];
    return std::atan2(YScale * run * CubicSlope(X.data(), Y.data(), MomX.data(), i, p), XScale * run);
}

double spline::SecondDerivAtParam(double t)
{
    if (PointCount < 2)
        return 0;
    t = ClampParam(t);
    if (HasT) {
        const int i = SegmentOfParam(t);
        const double x1 = NonZero(XScale * CubicSlope(T.data(), X.data(), MomX.data(), i, t));
        const double y1 = YScale * CubicSlope(T.data(), Y.data(), MomY.data(), i, t);
        const double x2 = XScale * CubicSecond(T.data(), MomX.data(), i, t);
        const double y2 = YScale * CubicSecond(T.data(), MomY.data(), i, t);
        return (y2 * x1 - x2 * y1) / (x1 * x1 * x1);
    }
    double p = 0;
    const int i = ExplicitSegment(t, p);
    // XScale divides twice because x enters the second derivative squared.
    return YScale * CubicSecond(X.data(), MomX.data(), i, p) / XScale / XScale;
}

void spline::PointAtParam(double t, int segment, double& x, double& y)
{
    if (PointAtParamWithoutSegments(t, segment, x, y))
        return;
    x = XScale * CubicValue(T.data(), X.data(), MomX.data(), segment, t);
    y = YScale * CubicValue(T.data(), Y.data(), MomY.data(), segment, t);
}

double spline::SecondDerivAtX(double x, int k)
{
    if (PointCount < 2)
        return 0;
    if (!HasT) {
        const double p = x / XScale;
        const int i = SegmentOfValue(p, X);
        return YScale * CubicSecond(X.data(), MomX.data(), i, p) / XScale / XScale;
    }
    double y = 0;
    const double t = FindParamForX(x, y, k, false);
    // Evaluating at the found t can change OutOfRange, so the outcome of the search for x is kept
    // and put back.
    const bool out = OutOfRange;
    const double result = SecondDerivAtParam(t);
    OutOfRange = out;
    return result;
}

} // namespace kv::fit
