// Fitted and interpolated curves: the kind a run is drawn as, the chords of the adaptive
// sampling, the least-squares extension and the fit-result text.
#include "draw/FitCurves.h"
#include "draw/Series.h"
#include "platform/rtl/NumberText.h"
#include "scale/AxisRecord.h"
#include "select/DrawOption.h"
#include "select/GraphTables.h"
#include "tests/draw/DrawTestHelpers.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Draws through the pass of RecordingContext onto its recording device and reads the result back
// as text: lines from the device's record, fit texts from Memo. Both keep what earlier draws in
// the same test left, so a test that draws again and compares clears them in between.
class FitCurves : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        // The base comes first, as it readies the fonts and points the pass at the canvas. The
        // titles come last: PlainPanelAxes assigns a fresh TDrawAxis to each axis and would wipe
        // them.
        RecordingContext::SetUp();
        SetCurrentDrawOption(Pass, &Option);
        drawtest::PlainPanelAxes(Pass);
        Pass.AxisX.Title = QStringLiteral("time");
        Pass.AxisY[0].Title = QStringLiteral("level");
    }

    static QPoint Page(double x, double y)
    {
        // The panel's mapping, 18 pixels a unit with y growing upward: (10, 20) gives (280, 1540).
        // The product is truncated before it is added or subtracted, so a fractional value loses
        // its fraction toward the panel's origin.
        return QPoint(100 + TruncToInt(18 * x), 1900 - TruncToInt(18 * y));
    }

    // The drawn segments as "x0,y0 x1,y1", one a line; the dot a line starts with is left out.
    QStringList Segments() const
    {
        QStringList out;
        // A dot is recorded as a LineTo whose two ends are equal, which is how it is told from a
        // segment.
        for (const QString& line : Calls(QStringLiteral("LineTo")))
            if (line.section(u' ', 1, 1) != line.section(u' ', 2, 2))
                out.append(line.section(u' ', 1, 2));
        return out;
    }
    static QString Segment(QPoint a, QPoint b)
    {
        return QStringLiteral("%1,%2 %3,%4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
    }

    void Draw(int kind, const std::vector<double>& xs, const std::vector<double>& ys)
    {
        // The count comes from xs alone, so ys must hold at least as many values.
        DrawFitCurve(Pass, 0, kind, 0, &Memo, Pass.AxisY[0], static_cast<int>(xs.size()), xs.data(),
                     ys.data());
    }

    // The pass is given this object's address once in SetUp; tests change its fields between draws
    // without setting it again.
    TDrawOption Option;
    QStringList Memo;
};

TEST(EffectiveCurveKind, FewPointsLowerTheKind)
{
    struct TCase
    {
        int kind, count, expected;
    };
    // Two points leave only an open polyline, even for a closed kind, while three still close.
    // Four points bring ckLsq1 + 6 down to kind 4 and a B-spline down to the spline of the same
    // open or closed form; five keep the B-spline. Numbers that are no curve kind, 13 and -1, fall
    // back to the open polyline.
    const TCase cases[] = {
        {ckLsq1 + 3, 2, ckPolyOpen},
        {ckSplineClose, 2, ckPolyOpen},
        {ckPolyClose, 3, ckPolyClose},
        {ckLsq1 + 6, 4, 4},
        {ckLsq1 + 1, 3, 3},
        {ckLsq1 + 6, 9, ckLsq1 + 6},
        {ckBSplineOpen, 4, ckSplineOpen},
        {ckBSplineClose, 4, ckSplineClose},
        {ckBSplineClose, 5, ckBSplineClose},
        {13, 5, ckPolyOpen},
        {-1, 5, ckPolyOpen},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EffectiveCurveKind(c.kind, c.count), c.expected) << c.kind << " with " << c.count;
}

TEST_F(FitCurves, AStraightLineFitRunsFromTheSmallestToTheLargestXAndWritesItsCoefficients)
{
    // y = x + 10 exactly, points out of order.
    Draw(ckLsq1, {50, 10, 90}, {60, 20, 100});
    EXPECT_EQ(Segments().join(u'\n'), QStringList{Segment(Page(10, 20), Page(90, 100))}.join(u'\n'));
    // Two scales, the formula and two coefficients. An assertion that stops the test, since the
    // lines are indexed below.
    ASSERT_EQ(Memo.size(), 5);
    EXPECT_TRUE(Memo[0].startsWith(QStringLiteral("X = x /\t")));
    EXPECT_TRUE(Memo[1].startsWith(QStringLiteral("Y = y /\t")));
    EXPECT_EQ(Memo[2], QStringLiteral("Y = \u03A3(u[i] * X^(n-i))  i=0...\t1"));
    // The written numbers give the fit back: Y = u0 X + u1 with X = x / xs and Y = y / ys.
    auto number = [](const QString& line) {
        double v = 0;
        EXPECT_TRUE(TryStrToFloat(line.section(u'\t', 1), v)) << line.toStdString();
        return v;
    };
    const double xs = number(Memo[0]), ys = number(Memo[1]);
    ASSERT_TRUE(Memo[3].startsWith(QStringLiteral("u[L0]\t")) &&
                Memo[4].startsWith(QStringLiteral("u[L1]\t")));
    const double u0 = number(Memo[3]), u1 = number(Memo[4]);
    // The scales and coefficients are not pinned one by one, only what they give together: at x =
    // 50 the result must be 60. The narrow bound also requires the numbers to be written with
    // enough digits.
    for (double x : {10.0, 50.0, 90.0})
        EXPECT_NEAR((u0 * x / xs + u1) * ys, x + 10, 1e-9);
}

TEST_F(FitCurves, ACubicFitOfFourPointsWritesFourCoefficients)
{
    Draw(ckLsq1 + 6, {10, 30, 60, 90}, {10, 50, 30, 70});
    EXPECT_EQ(Memo.filter(QStringLiteral("u[L")).size(), 4);
    EXPECT_TRUE(Memo.contains(QStringLiteral("Y = \u03A3(u[i] * X^(n-i))  i=0...\t3")));
    EXPECT_TRUE(Memo.last().startsWith(QStringLiteral("u[L3]\t")));
    // The cubic interpolates its four points: the curve starts at the first one.
    const QStringList segments = Segments();
    ASSERT_FALSE(segments.isEmpty());
    const QStringList start = segments.first().section(u' ', 0, 0).split(u',');
    // One pixel of play for the fit's rounding around the exact start, (280, 1720).
    EXPECT_NEAR(start[0].toInt(), Page(10, 10).x(), 1) << segments.first().toStdString();
    EXPECT_NEAR(start[1].toInt(), Page(10, 10).y(), 1) << segments.first().toStdString();
}

TEST_F(FitCurves, TwoPointsOfALeastSquaresKindAreLengthenedAndWriteNoFit)
{
    Option.LSQcrv = 10;
    Draw(ckLsq1 + 3, {20, 70}, {20, 70});
    // 10 % of the segment at each end: x from 15 to 75.
    EXPECT_EQ(Segments().join(u'\n'), QStringList{Segment(Page(15, 15), Page(75, 75))}.join(u'\n'));
    // Two points are drawn as an open polyline, so there are no coefficients to write, though the
    // lengthening still applies.
    EXPECT_TRUE(Memo.isEmpty());
    // Without the extension option the segment joins the two points.
    Option.LSQcrv = 0;
    // Without this the lengthened segment would still be in the record and join the comparison.
    Device.Clear();
    Draw(ckLsq1 + 3, {20, 70}, {20, 70});
    EXPECT_EQ(Segments().join(u'\n'), QStringList{Segment(Page(20, 20), Page(70, 70))}.join(u'\n'));
}

TEST_F(FitCurves, AStraightSplineTakesThreeChordsOfDoublingSpans)
{
    Draw(ckSplineOpen, {10, 30, 50, 70, 90}, {10, 30, 50, 70, 90});
    const QStringList segments = Segments();
    // The points lie on y = x, so no chord strays from the curve and the count comes from how the
    // spans grow. A change in that growth shows here although the drawn line would look the same.
    ASSERT_EQ(segments.size(), 3) << segments.join(u'\n').toStdString();
    EXPECT_TRUE(
        segments.first().startsWith(QStringLiteral("%1,%2 ").arg(Page(10, 10).x()).arg(Page(10, 10).y())));
    EXPECT_TRUE(
        segments.last().endsWith(QStringLiteral(" %1,%2").arg(Page(90, 90).x()).arg(Page(90, 90).y())));
    EXPECT_TRUE(Memo.isEmpty());
}

TEST_F(FitCurves, AClosedPolylineStartsWithItsClosingSegment)
{
    Draw(ckPolyClose, {10, 50, 90}, {10, 90, 10});
    // The order matters as well as the set: the pen starts at the last point, (90, 10), goes to
    // the first and then follows the points, ending where it began.
    EXPECT_EQ(Segments().join(u'\n'),
              (QStringList{Segment(Page(90, 10), Page(10, 10)), Segment(Page(10, 10), Page(50, 90)),
                           Segment(Page(50, 90), Page(90, 10))})
                  .join(u'\n'));
}

TEST_F(FitCurves, ABentCurveGetsMoreChordsForATighterToleranceAndNoneBelowOnePageUnit)
{
    const std::vector<double> xs = {10, 30, 50, 70, 90}, ys = {10, 80, 20, 90, 10};
    auto chords = [&](int delta) {
        // A larger delta lets a chord stray further from the curve, so fewer are needed.
        Option.delta = delta;
        Device.Clear();
        Draw(ckSplineOpen, xs, ys);
        return Segments().size();
    };
    const auto coarse = chords(100), fine = chords(10), finest = chords(1);
    EXPECT_LT(coarse, fine);
    EXPECT_LT(fine, finest);
    // A tolerance below one page unit would never accept a chord; it works as one unit.
    EXPECT_EQ(chords(0), finest);
    EXPECT_EQ(chords(-5), finest);
}

TEST_F(FitCurves, OnePointDrawsNothingAndLeavesNoPenPoint)
{
    // A value other than the one expected below; the fixture starts at (-100, -100), which would
    // satisfy the check even if drawing left the pen point alone.
    Pass.LastPenPoint = QPoint(500, 500);
    for (int kind : {int(ckPolyOpen), ckLsq1 + 2, int(ckSplineOpen), int(ckBSplineClose)}) {
        Draw(kind, {50}, {50});
        EXPECT_EQ(Pass.LastPenPoint, QPoint(-100, -100)) << kind;
    }
    EXPECT_TRUE(Segments().isEmpty());
    EXPECT_TRUE(Memo.isEmpty());
}

TEST_F(FitCurves, TheHeaderNamesTheAxesOfALeastSquaresFit)
{
    Pass.AxisY[0].Kind = akLog;
    // Called directly, because DrawFitCurve writes the scales and coefficients but not this
    // header. The empty first line is part of it, the letter passed in names the y axis, and a log
    // axis gets "log" before its title.
    WriteLsqHeader(Pass, ckLsq1 + 1, u'Y', Pass.AxisY[0], &Memo);
    EXPECT_EQ(Memo, (QStringList{QString(), QStringLiteral("x (X axis)=\ttime"),
                                 QStringLiteral("y (Y axis)=\tlog  level")}));
    Memo.clear();
    Pass.AxisX.Kind = akLog;
    Pass.AxisY[0].Kind = akNormalAuto;
    WriteLsqHeader(Pass, ckLsq1 + 6, u'R', Pass.AxisY[0], &Memo);
    EXPECT_EQ(Memo, (QStringList{QString(), QStringLiteral("x (X axis)=\tlog  time"),
                                 QStringLiteral("y (R axis)=\tlevel")}));
    Memo.clear();
    // Kinds without a fit add nothing, not even the empty line, so all four can share one Memo.
    for (int kind : {ckPolyOpen, ckPolyClose, ckSplineOpen, ckBSplineClose})
        WriteLsqHeader(Pass, kind, u'Y', Pass.AxisY[0], &Memo);
    EXPECT_TRUE(Memo.isEmpty());
}

} // namespace
