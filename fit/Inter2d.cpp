/*
 * Holds what the curve classes share: scaled points without repeats, a uniform parameter array T,
 * segment searches, and the step from arc-length fraction to parameter. The constructor fills X, Y
 * and T; derived classes override the evaluators, which here return zero or do nothing. PointAt,
 * SlopeAt and their kin map a fraction through ArcParam and then call those overrides. The segment
 * searches record in OutOfRange whether the last request lay on the curve, so any later search
 * replaces the earlier answer.
 */
#include "fit/Inter2d.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fit/Spline.h"

namespace kv::fit {

// The divisor stays 1 without normalising, for no data and for all zeros. A magnitude of 250 gives
// trunc(2.398 + 0.99) = 3, so divisor 1000; 101 gives trunc(2.994) = 2, so divisor 100 and a
// stored 1.01. Scaled values may therefore slightly exceed 1.
double DecadeOf(const double* src, int n, bool normalise, double* minOut, double* maxOut)
{
    double divisor = 1;
    if (n > 0 && (normalise || minOut || maxOut)) {
        double lo = src[0];
        double hi = src[0];
        for (int i = 1; i < n; ++i) {
            if (src[i] < lo)
                lo = src[i];
            else if (src[i] > hi)
                hi = src[i];
        }
        if (minOut)
            *minOut = lo;
        if (maxOut)
            *maxOut = hi;
        if (normalise) {
            const double m = std::max(std::fabs(hi), std::fabs(lo));
            // A non-finite magnitude has no decade; leave such data unscaled.
            if (m != 0 && std::isfinite(m)) {
                // The 0.99 rounds a magnitude just past a power of ten up to the next decade.
                const double k = std::trunc(std::log10(m) + 0.99);
                divisor = std::pow(10.0, k);
            }
        }
    }
    return divisor;
}

double ScaleToDecade(double* dst, const double* src, int n, bool normalise, double* minOut, double* maxOut)
{
    const double divisor = DecadeOf(src, n, normalise, minOut, maxOut);
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] / divisor;
    return divisor;
}

// Without parametric, equal x alone makes a repeat: (1, 5), (1, 7), (2, 9) becomes (1, 7), (2, 9),
// while parametric data keeps all three. Writing in place works because count never passes i.
int RemoveDuplicatePoints(double* x, double* y, int n, bool closed, bool parametric)
{
    // One pass that keeps the later point of every run of repeats; removing the earlier point
    // one at a time would cost quadratic time on long runs of equal x.
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (count > 0) {
            const bool same = x[i] == x[count - 1] && (!parametric || y[i] == y[count - 1]);
            if (same) {
                x[count - 1] = x[i];
                y[count - 1] = y[i];
                continue;
            }
        }
        x[count] = x[i];
        y[count] = y[i];
        ++count;
    }
    // A closed curve returns to its first point by itself, so a repeated end point would add a
    // segment of no length.
    if (closed && count > 1 && x[0] == x[count - 1] && y[0] == y[count - 1])
        --count;
    return count;
}

inter2d::inter2d(const double* x, const double* y, int n, bool closed, bool parametric, bool normalise,
                 int wrap, int extra)
{
    if (n < 0)
        n = 0;
    Closed = closed ? 1 : 0;
    // At least one element is allocated, so X[0] can be read even without points.
    const std::size_t room = static_cast<std::size_t>(n) + extra + Closed * wrap;
    X.assign(std::max<std::size_t>(room, 1), 0.0);
    Y.assign(std::max<std::size_t>(room, 1), 0.0);
    XScale = ScaleToDecade(X.data(), x, n, normalise);
    YScale = ScaleToDecade(Y.data(), y, n, normalise);
    PointCount = RemoveDuplicatePoints(X.data(), Y.data(), n, closed, parametric);
    if (closed || parametric) {
        HasT = true;
        // T covers points still to be inserted and the closing one: four closed points give 0,
        // 0.25, 0.5, 0.75, 1.
        const int m = PointCount + extra + Closed;
        T.assign(std::max(m, 1), 0.0);
        for (int i = 1; i < m; ++i)
            T[i] = static_cast<double>(i) / (m - 1);
        if (closed) {
            // Copies go right behind the points that survived, not behind n. Going upwards, a
            // single point is repeated into every wrap slot.
            for (int j = 0; j < wrap; ++j) {
                X[PointCount + j] = X[j];
                Y[PointCount + j] = Y[j];
            }
        }
    }
    NoteXOrder();
}

inter2d::inter2d() = default;
inter2d::~inter2d() = default;

// Must run again whenever X changes, because SegmentOfValue relies on the result for its binary
// search. The order has to be strict; equal or NaN neighbours lead to the linear scan.
void inter2d::NoteXOrder()
{
    const int m = PointCount + Closed;
    XIncreasing = m >= 2;
    for (int i = 1; i < m && XIncreasing; ++i)
        XIncreasing = X[i - 1] < X[i];
}

int inter2d::ExplicitSegment(double t, double& p)
{
    p = X[0] + t * (X[PointCount - 1] - X[0]);
    return SegmentOfValue(p, X);
}

// Returns true when x and y are final: the lone point, the origin if there is none, or a curve
// without T. On false, t is clamped and segment is resolved, ready for the caller to evaluate.
bool inter2d::PointAtParamWithoutSegments(double& t, int& segment, double& x, double& y)
{
    t = ClampParam(t);
    if (PointCount + Closed < 2) {
        x = PointCount > 0 ? XScale * X[0] : 0;
        y = PointCount > 0 ? YScale * Y[0] : 0;
        return true;
    }
    if (!HasT) {
        double p = 0;
        ExplicitSegment(t, p);
        x = XScale * p;
        y = YAtX(x);
        return true;
    }
    if (segment < 0)
        segment = SegmentOfParam(t);
    return false;
}

double inter2d::YAtX(double)
{
    return 0;
}
double inter2d::SlopeAtX(double)
{
    return 0;
}
double inter2d::SlopeAtParam(double)
{
    return 0;
}
double inter2d::AngleAtParam(double)
{
    return 0;
}
double inter2d::SecondDerivAtParam(double)
{
    return 0;
}
void inter2d::PointAtParam(double, int, double&, double&) {}
double inter2d::SecondDerivAtX(double, int)
{
    return 0;
}

void inter2d::PointAt(double u, double& x, double& y)
{
    if (PointCount < 2) {
        x = PointCount > 0 ? XScale * X[0] : 0;
        y = PointCount > 0 ? YScale * Y[0] : 0;
        return;
    }
    if (!HasT) {
        x = XScale * (X[0] + u * (X[PointCount - 1] - X[0]));
        y = YAtX(x);
        return;
    }
    PointAtParam(ArcParamAt(u), -1, x, y);
}

double inter2d::SlopeAt(double u)
{
    return SlopeAtParam(MapParam(u));
}
double inter2d::AngleAt(double u)
{
    return AngleAtParam(MapParam(u));
}
double inter2d::SecondDerivAt(double u)
{
    return SecondDerivAtParam(MapParam(u));
}

// ArcParam is a polyline with length fraction as its x and curve parameter as its y, so a y lookup
// does the conversion. Without it, s serves as the parameter.
double inter2d::ArcParamAt(double s)
{
    if (!ArcParam)
        return s;
    if (ArcParam->PointCount < 2)
        return ArcParam->YScale * ArcParam->Y[0];
    return ArcParam->YAtX(s);
}

double inter2d::MapParam(double u) const
{
    if (u > -1e-7 && u < 0)
        u = 0;
    else if (u > 0.9999999 && u < 1)
        u = 1;
    if (ArcParam)
        return const_cast<inter2d*>(this)->ArcParamAt(u);
    return u;
}

// Forgives rounding only: 1.00000005 becomes 1, but 1.5 passes through so that SegmentOfParam can
// flag it.
double inter2d::ClampParam(double t)
{
    if (t > -1e-7 && t < 0)
        return 0;
    if (t > 1 && t < 1.0000001)
        return 1;
    return t;
}

// Computes the index directly, which holds only while T is uniform: m = 5 and t = 0.6 give 2.
// Outside 0 to 1 it returns the end segment, and t = 1 is caught because it would give m - 1, one
// past the last segment.
int inter2d::SegmentOfParam(double t)
{
    const int m = PointCount + Closed;
    if (t < 0) {
        OutOfRange = true;
        return 0;
    }
    if (t > 1) {
        OutOfRange = true;
        return std::max(m - 2, 0);
    }
    OutOfRange = false;
    if (t == 1)
        return std::max(m - 2, 0);
    return std::clamp(static_cast<int>((m - 1) * t), 0, std::max(m - 2, 0));
}

// Expects v in the scaled units of a.
int inter2d::SegmentOfValue(double v, const std::vector<double>& a)
{
    const int m = PointCount + Closed;
    if (m < 2) {
        OutOfRange = m < 1 || v != a[0];
        return 0;
    }
    if (&a == &X && XIncreasing && v >= a[0] && v <= a[m - 1]) {
        const auto first = a.begin();
        // Finds the first entry not below v; the segment starts one before it. In 0, 1, 2, 3 the
        // value 2 gives j = 2 and segment 1, the same one the linear scan below would pick.
        const int j = static_cast<int>(std::lower_bound(first, first + m, v) - first);
        OutOfRange = false;
        return std::max(j - 1, 0);
    }
    for (int i = 0; i + 1 < m; ++i) {
        if ((a[i] - v) * (a[i + 1] - v) <= 0) {
            OutOfRange = false;
            return i;
        }
    }
    const double d0 = std::fabs(v - a[0]);
    const double d1 = std::fabs(v - a[m - 1]);
    const double span = std::fabs(a[0] - a[m - 1]);
    OutOfRange = d0 > 1e-7 * span || d1 > 1e-7 * span;
    // With no bracketing segment, the one at the nearer end is returned for callers to extrapolate
    // from.
    return d0 <= d1 ? 0 : m - 2;
}

bool inter2d::IsOutOfRange() const
{
    return PointCount >= 2 && OutOfRange;
}

double inter2d::PolylineLength() const
{
    double length = 0;
    for (int i = 1; i < PointCount + Closed; ++i)
        length += std::hypot(X[i] - X[i - 1], Y[i] - Y[i - 1]);
    return length;
}

// Samples k parameters per segment, adds up the chord lengths and divides by the total, so five
// open points with k = 5 give 21 samples. It calls the virtual PointAtParam, so it belongs in a
// derived constructor's body, once the points are final; during the base constructor the empty
// version would run.
std::unique_ptr<polyline> inter2d::MakeArcLengthParam(int k)
{
    const int m = PointCount + Closed;
    const int n = std::max(m - 1, 0) * k + 1;
    std::vector<double> ts(n, 0.0);
    std::vector<double> ss(n, 0.0);
    if (n >= 2) {
        for (int j = 0; j + 1 < m; ++j)
            for (int i = 0; i < k; ++i)
                ts[j * k + i] = T[j] + i * (T[j + 1] - T[j]) / k;
        ts[n - 1] = 1;
        double px = 0;
        double py = 0;
        PointAtParam(0, -1, px, py);
        // Lengths are measured in scaled units, so an axis with large numbers does not dominate.
        px /= XScale;
        py /= YScale;
        for (int i = 1; i < n; ++i) {
            double x = 0;
            double y = 0;
            PointAtParam(ts[i], -1, x, y);
            x /= XScale;
            y /= YScale;
            ss[i] = ss[i - 1] + std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
            px = x;
            py = y;
        }
        const double total = ss[n - 1];
        if (total != 0)
            for (int i = 1; i < n; ++i)
                ss[i] /= total;
    }
    return std::make_unique<polyline>(std::move(ss), std::move(ts));
}

// Finds where the curve reaches x, or y if byY, and writes the matching other coordinate through
// the reference. The k-th control segment bracketing the value supplies the first guess, which
// secant steps then refine on the curve itself.
double inter2d::FindParamForX(double& x, double& y, int k, bool byY)
{
    if (!HasT || PointCount < 1)
        return 0;
    const double scale = byY ? YScale : XScale;
    const double v = (byY ? y : x) / scale;
    const std::vector<double>& a = byY ? Y : X;
    double& other = byY ? x : y;

    auto evaluate = [&](double t, int segment, double& err) {
        double px = 0;
        double py = 0;
        PointAtParam(t, segment, px, py);
        other = byY ? px : py;
        err = (byY ? py : px) / scale - v;
    };

    int found = 0;
    for (int j = 0; j + 1 < PointCount; ++j) {
        if ((v - a[j]) * (v - a[j + 1]) > 0)
            continue;
        // A value exactly on a shared point counts for both neighbours: in 0, 1, 2 the value 1 is
        // found twice.
        if (++found < k)
            continue;
        // The chord gives the guess: values 2 to 4 over T 0.25 to 0.5 have slope 8, so 3 starts at
        // t = 0.375.
        double slope = (a[j + 1] - a[j]) / (T[j + 1] - T[j]);
        double t = slope != 0 ? T[j] + (v - a[j]) / slope : (T[j] + T[j + 1]) * 0.5;
        double err = 0;
        evaluate(t, j, err);
        double bestT = t;
        double bestErr = err;
        double bestOther = other;
        int steps = 0;
        bool stalled = false;
        while (std::fabs(err) > 1e-12 && steps < 32) {
            // A flat secant (or a step too small to move t) gives no direction to go on in;
            // stop with the best point found rather than divide by zero.
            if (slope == 0 || !std::isfinite(slope)) {
                stalled = true;
                break;
            }
            const double step = -err / slope;
            if (step == 0 || !std::isfinite(step)) {
                stalled = true;
                break;
            }
            t += step;
            double newErr = 0;
            // Passes -1 because the step may have carried t into another segment.
            evaluate(t, -1, newErr);
            slope = (newErr - err) / step;
            err = newErr;
            ++steps;
            if (std::fabs(err) < std::fabs(bestErr)) {
                bestT = t;
                bestErr = err;
                bestOther = other;
            }
        }
        if (stalled) {
            t = bestT;
            // evaluate has overwritten the other coordinate for the last t tried, so it must be
            // set back together with t.
            other = bestOther;
        }
        // The evaluations changed this flag, so it is decided afresh: out if t ends beyond the
        // curve or all 32 steps were used.
        OutOfRange = false;
        t = ClampParam(t);
        if (t < 0 || t > 1 || steps >= 32)
            OutOfRange = true;
        return t;
    }

    const double d0 = std::fabs(v - a[0]);
    const double d1 = std::fabs(v - a[PointCount - 1]);
    const double span = std::fabs(a[0] - a[PointCount - 1]);
    const bool out = PointCount > 1 && (d0 > 1e-7 * span || d1 > 1e-7 * span);
    // Reached when fewer than k segments bracket the value; the nearer end is used, the last point
    // on a tie.
    const double t = d1 <= d0 ? T[PointCount - 1] : T[0];
    double err = 0;
    evaluate(t, -1, err);
    // Stored only after evaluate, whose segment search would replace it.
    OutOfRange = out;
    return t;
}

} // namespace kv::fit
