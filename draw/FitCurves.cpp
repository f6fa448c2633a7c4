/*
 * Turns a run of points into a least-squares, spline or B-spline curve drawn as straight chords,
 * and writes each fit's numbers as tab-separated text. The kind has to be reduced to what the
 * point count can carry beforehand, because the sampler takes it as given and builds a B-spline
 * for whatever is neither least-squares nor spline. Sampling walks a parameter t, maps each curve
 * point to the page and carries the chord span and dash phase from one chord to the next.
 */
#include "draw/FitCurves.h"

#include "draw/AxisDraw.h"
#include "draw/Series.h"
#include "fit/BSpline.h"
#include "fit/LsqFit.h"
#include "fit/Spline.h"
#include "platform/rtl/NumberText.h"
#include "scale/AxisRecord.h"
#include "select/DrawOption.h"
#include "select/GraphTables.h"

#include <algorithm>
#include <memory>

namespace {

// Bisections of one chord before it is taken as it stands: a curve that jumps (a value
// clamped to the page, a pole of a fit) would otherwise halve its span down to nothing.
constexpr int MaxBisections = 48;
// Chords of one curve at most; a smooth curve on a page needs a few hundred.
constexpr int MaxChords = 200000;

void WriteFitText(const kv::fit::lsqfit& fit, QStringList& memo)
{
    memo.append(QStringLiteral("X = x /\t") + FloatToStr(fit.XScale));
    memo.append(QStringLiteral("Y = y /\t") + FloatToStr(fit.YScale));
    memo.append(QStringLiteral("Y = \u03A3(u[i] * X^(n-i))  i=0...\t") + QString::number(fit.Degree));
    // Degree 2 gives three lines, from u[L0], the factor of X^2, to u[L2], the constant.
    for (int i = 0; i <= fit.Degree && i < static_cast<int>(fit.Coef.size()); ++i)
        memo.append(QStringLiteral("u[L%1]\t").arg(i) + FloatToStr(fit.Coef[static_cast<std::size_t>(i)]));
}

} // namespace

int EffectiveCurveKind(int curveKind, int count)
{
    int kind = curveKind >= 0 && curveKind < CurveKindCount ? curveKind : ckPolyOpen;
    if (count < 3)
        kind = ckPolyOpen;
    // The polynomial degree is kind - 1, so kind 6 on 4 points becomes kind 4, a cubic. Runs under
    // three points are already polylines here, so the cap is never below 3.
    if (IsLsqKind(kind) && kind > count)
        kind = count;
    // Relies on each spline kind being numbered two below the B-spline of the same closure.
    if ((kind == ckBSplineOpen || kind == ckBSplineClose) && count < 5)
        kind -= 2;
    return kind;
}

void ExtendLsqSegment(TDrawPass& pass, QPoint& p0, QPoint& p1)
{
    const double a = -0.01 * CurrentDrawOption(pass).LSQcrv;
    const double b = 1 + 0.01 * CurrentDrawOption(pass).LSQcrv;
    auto at = [&](double f) {
        return QPoint(TruncToInt(p0.x() * (1 - f) + p1.x() * f + 0.5),
                      TruncToInt(p0.y() * (1 - f) + p1.y() * f + 0.5));
    };
    // Both ends are computed before either is stored, since the lambda reads p0 and p1 by
    // reference. With LSQcrv 5, x from 100 to 300 becomes 90 to 310.
    const QPoint q0 = at(a), q1 = at(b);
    p0 = q0;
    p1 = q1;
}

void DrawSampledCurve(TDrawPass& pass, int lineType, int kind, int pitch, QStringList* memo,
                      const TDrawAxis& axis, int count, const double* xs, const double* ys)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    double dt = 0.1, t0 = 0, t1 = 1;
    // Owned here and freed on every path, also when a curve class throws.
    std::unique_ptr<kv::fit::inter2d> curve;
    // Does not own the fit; it stays null for splines, which therefore write no text.
    kv::fit::lsqfit* fit = nullptr;
    if (IsLsqKind(kind)) {
        // The first trial span is then 2, which covers t0 to t1 in one go while LSQcrv is at most
        // 50.
        if (kind == ckLsq1)
            dt = 1.0;
        t0 = -0.01 * option.LSQcrv;
        t1 = 1 + 0.01 * option.LSQcrv;
        auto made = std::make_unique<kv::fit::lsqfit>(xs, ys, count, kind - 1);
        fit = made.get();
        curve = std::move(made);
    } else if (kind == ckSplineOpen || kind == ckSplineClose) {
        curve = std::make_unique<kv::fit::spline>(xs, ys, count, kind == ckSplineClose, true, true);
    } else {
        curve = std::make_unique<kv::fit::bspline>(xs, ys, count, kind == ckBSplineClose, true, true);
    }
    // A tolerance below one page unit would never accept a chord.
    const int delta = std::max(1, option.delta);
    auto pageAt = [&](double t) {
        double x = 0, y = 0;
        curve->PointAt(t, x, y);
        return DataToPoint(pass, x, y, axis);
    };

    double t = t0;
    QPoint p = pageAt(t0);
    double phase = DrawDashedSegment(pass, p, p, -1, pitch, &axis, 0, true);
    for (int chords = 0; t < t1 && chords < MaxChords; ++chords) {
        const QPoint a = p;
        const double ta = t;
        // The cut at t1 makes the last chord end exactly there, which ends the loop.
        t = std::min(ta + 2 * dt, t1);
        QPoint b = pageAt(t);
        for (int halvings = 0; halvings < MaxBisections; ++halvings) {
            const double tm = 0.5 * (ta + t);
            const QPoint m = pageAt(tm);
            if (PointLineDistance(a, b, m) < delta) {
                // An S-shaped stretch can cross its chord at the middle, so the quarter point is
                // also tested, against the half chord from a to m.
                const QPoint q = pageAt(0.5 * (ta + tm));
                if (PointLineDistance(a, m, q) < delta)
                    break;
            }
            b = m;
            t = tm;
        }
        phase = DrawDashedSegment(pass, a, b, lineType, pitch, &axis, phase, true);
        // The span accepted, not the one tried, sets the next trial: 0.2 halved to 0.1 tries 0.2
        // again.
        dt = t - ta;
        p = b;
    }
    if (fit && memo)
        WriteFitText(*fit, *memo);
}

void WriteLsqHeader(TDrawPass& pass, int curveKind, QChar letter, const TDrawAxis& axis, QStringList* memo)
{
    if (!memo || !IsLsqKind(curveKind))
        return;
    const QString log = QStringLiteral("log  ");
    memo->append(QString());
    memo->append(QStringLiteral("x (X axis)=\t") + (IsLogAxis(pass.AxisX) ? log : QString()) +
                 AxisTitle(pass.AxisX));
    memo->append(QStringLiteral("y (") + letter + QStringLiteral(" axis)=\t") +
                 (IsLogAxis(axis) ? log : QString()) + AxisTitle(axis));
}
