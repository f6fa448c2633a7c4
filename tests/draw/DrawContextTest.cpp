/*
 * Checks the low-level drawing steps beneath a graph: mapping page units to device pixels, pen
 * width, tracked and clipped lines, dashes, line ends and the list of skipped elements. A test
 * sets scale and origin with Use, calls one of the drawing functions on the shared Pass, then
 * compares the strokes recorded by Device or the state left in Pass and Canvas. Use also begins a
 * fresh recording, so a loop that calls it per case sees that case's strokes alone. Segments
 * reduces the recording to "from-to" pairs in device pixels, so the expected lists say nothing
 * about pen colour or width.
 */
#include "draw/DrawContext.h"

#include "tests/draw/DrawTestHelpers.h"
#include "tests/support/GoldenFile.h"

#include <QRegularExpression>

#include <climits>

namespace {

using drawtest::RecordingContext;

// "from-to" of every recorded line that draws something ("LineTo a a" only places the pen).
QStringList Segments(const QStringList& lines)
{
    // The space after the second group makes the pattern match only when more text follows both
    // points. Recorded calls other than LineTo fail the match and are left out.
    static const QRegularExpression re(QStringLiteral("^LineTo (\\S+) (\\S+) "));
    QStringList out;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = re.match(line);
        if (m.hasMatch() && m.captured(1) != m.captured(2))
            out.append(m.captured(1) + QLatin1Char('-') + m.captured(2));
    }
    return out;
}

class DrawContextTest : public RecordingContext
{
};

TEST_F(DrawContextTest, PagePointsMapByScaleAndOriginTruncatingTowardsZero)
{
    // 101 * 0.5 - 10 is 40.5 and gives 40. The negative case shows the direction of rounding: -3 *
    // 0.5 - 10 is -11.5 and gives -11, where rounding down would give -12.
    Use(0.5, QPoint(10, 20));
    EXPECT_EQ(ToDevicePoint(Pass, QPoint(101, 61)), QPoint(40, 10));
    EXPECT_EQ(ToDevicePoint(Pass, QPoint(-3, 0)), QPoint(-11, -20));
    // Far off the page the result stays within int32 instead of overflowing.
    Use(1e6, QPoint(0, 0));
    EXPECT_EQ(ToDeviceX(Pass, INT_MAX), INT_MAX);
    EXPECT_EQ(ToDeviceY(Pass, INT_MIN), INT_MIN);
}

TEST_F(DrawContextTest, PenWidthSetsTheSmallestPenStep)
{
    struct Case
    {
        double scale;
        int width;
        int pen;
        int step;
    };
    // The expected step is half the device pen turned back into page units, and at least 1. At
    // scale 0.125 a width of 40 gives a 5-pixel pen, which is 40 page units, so the step is 20. A
    // width of 1 is held at one pixel, or 8 page units, so the step is 4. In the last two cases
    // half the pen is less than one unit and the step stays at 1.
    for (const Case& c :
         {Case{0.125, 1, 1, 4}, Case{0.125, 40, 5, 20}, Case{1.0, 1, 1, 1}, Case{2.0, 0, 1, 1}}) {
        Use(c.scale, QPoint(0, 0));
        SetPenWidth(Pass, c.width);
        EXPECT_EQ(Canvas.Pen.Width, c.pen) << c.scale << " " << c.width;
        EXPECT_EQ(Pass.MinPenStep, c.step) << c.scale << " " << c.width;
    }
}

TEST_F(DrawContextTest, GeometryHelpers)
{
    EXPECT_EQ(Distance(QPoint(0, 0), QPoint(3, 4)), 5);
    EXPECT_EQ(Distance(QPoint(0, 0), QPoint(1, 1)), 1);
    // The coordinate differences alone already exceed int, so they must be taken in a wider type
    // and the result held at INT_MAX.
    EXPECT_EQ(Distance(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX)), INT_MAX);
    // Fractions outside 0 to 1 are held at the ends, so the point never leaves the segment. Inside
    // it the result is rounded: y = 10.5 becomes 11 below.
    EXPECT_EQ(PointOnSegment(QPoint(0, 0), QPoint(10, 20), -0.5), QPoint(0, 0));
    EXPECT_EQ(PointOnSegment(QPoint(0, 0), QPoint(10, 20), 1.5), QPoint(10, 20));
    EXPECT_EQ(PointOnSegment(QPoint(0, 0), QPoint(10, 21), 0.5), QPoint(5, 11));
    // A positive angle turns from the x axis towards growing y.
    EXPECT_EQ(RotatePoint(QPoint(10, 0), QPoint(0, 0), 90), QPoint(0, 10));
    EXPECT_EQ(RotatePoint(QPoint(110, 50), QPoint(100, 50), 180), QPoint(90, 50));
}

TEST_F(DrawContextTest, MoveToPageMovesOnlyWhenThePenIsElsewhere)
{
    MoveToPage(Pass, QPoint(10, 10));
    MoveToPage(Pass, QPoint(10, 10));
    EXPECT_EQ(Calls(QStringLiteral("MoveTo")).size(), 1);
}

TEST_F(DrawContextTest, OffsetLinesRoundTheirOffsetsUp)
{
    // Both offsets come to 1.5 pixels, and up means towards the larger coordinate: -1.5 becomes -1
    // (99) and 1.5 becomes 2 (102). Mapping the end points 985 and 1015 by truncation would give
    // 98 and 101 instead.
    Use(0.1, QPoint(0, 0));
    LineByOffset(Pass, QPoint(1000, 1000), 0, -15);
    LineByOffset(Pass, QPoint(1000, 1000), 15, 0);
    EXPECT_EQ(Segments(Device.Lines()), QStringList({"100,100-100,99", "100,100-102,100"}));
}

TEST_F(DrawContextTest, TrackedLinesSkipStepsNotLongerThanThePenStep)
{
    Use(1.0, QPoint(0, 0));
    SetPenWidth(Pass, 10); // step 5
    // The step is measured from where the pen last stopped, not from the start point passed in.
    // The second call therefore sees 6 units from 0,0 and draws, while the third sees only 2 from
    // 6,0 and leaves the pen there. Measured call by call, all three would be too short and the
    // line would vanish.
    LineToTracked(Pass, QPoint(0, 0), QPoint(3, 0), true);
    LineToTracked(Pass, QPoint(3, 0), QPoint(6, 0), false);
    LineToTracked(Pass, QPoint(6, 0), QPoint(8, 0), false);
    // The first 3 units are skipped; the next segment reaches past the step from the start.
    EXPECT_EQ(Segments(Device.Lines()), QStringList({"0,0-6,0"}));
    EXPECT_EQ(Pass.LastPenPoint, QPoint(6, 0));
}

TEST_F(DrawContextTest, TrackedLinesLeaveAnUprightTagAngle)
{
    struct Case
    {
        QPoint delta;
        int angle;
        int origin;
    };
    // The angle stays within -90 to 90 so that text along the line is never upside down. A line to
    // the left is turned by half a circle, and the origin changes from 3 to 5 to make up for it:
    // the delta -100,58 points down to the left, yet its tag gets 30 degrees and origin 5.
    for (const Case& c :
         {Case{QPoint(-100, 58), 30, 5}, Case{QPoint(0, -100), 90, 3}, Case{QPoint(0, 100), -90, 3},
          Case{QPoint(100, 0), 0, 3}, Case{QPoint(-100, 0), 0, 5}, Case{QPoint(100, 100), -45, 3}}) {
        Use(1.0, QPoint(0, 0));
        LineToTracked(Pass, QPoint(500, 500), QPoint(500, 500) + c.delta, true);
        SettleAutoTag(Pass);
        EXPECT_EQ(Pass.AutoTagAngle, c.angle) << c.delta.x() << "," << c.delta.y();
        EXPECT_EQ(Pass.AutoTagOrigin, c.origin) << c.delta.x() << "," << c.delta.y();
    }
}

TEST_F(DrawContextTest, ClippedLinesStopAtTheEdgeAndPointTheTagOutwards)
{
    const TClipArea area{100, 100, 200, 200};
    struct Case
    {
        QPoint p0, p1;
        QStringList drawn;
        int origin;
    };
    // Leaving through the right, top, left or bottom edge gives origin 3, 1, 5 or 7. The edge
    // overrides the direction rule of tracked lines, under which a line straight up has origin 3
    // instead of 1.
    const Case cases[] = {
        {QPoint(150, 150), QPoint(300, 150), {"150,150-200,150"}, 3},
        {QPoint(150, 150), QPoint(150, 0), {"150,150-150,100"}, 1},
        {QPoint(150, 150), QPoint(0, 150), {"150,150-100,150"}, 5},
        {QPoint(150, 150), QPoint(150, 300), {"150,150-150,200"}, 7},
        // Entering from outside: the start moves onto the edge and nothing is recorded.
        {QPoint(0, 150), QPoint(150, 150), {"100,150-150,150"}, 3},
    };
    for (const Case& c : cases) {
        Use(1.0, QPoint(0, 0));
        DrawClippedLine(Pass, c.p0, c.p1, &area, true, true);
        SettleAutoTag(Pass);
        EXPECT_EQ(Segments(Device.Lines()), c.drawn);
        EXPECT_EQ(Pass.AutoTagOrigin, c.origin);
    }
    // Both ends left of the area: nothing drawn, the tag values stay.
    Use(1.0, QPoint(0, 0));
    // None of the cases above yields 8 or 12, so finding these values afterwards shows that a line
    // wholly outside writes neither of them.
    Pass.AutoTagOrigin = 8;
    Pass.AutoTagAngle = 12;
    DrawClippedLine(Pass, QPoint(0, 120), QPoint(50, 180), &area, true, true);
    EXPECT_TRUE(Segments(Device.Lines()).isEmpty());
    EXPECT_EQ(Pass.AutoTagOrigin, 8);
    EXPECT_EQ(Pass.AutoTagAngle, 12);
    // Without clipping the whole segment is drawn.
    DrawClippedLine(Pass, QPoint(0, 120), QPoint(50, 180), &area, false, true);
    EXPECT_EQ(Segments(Device.Lines()), QStringList({"0,120-50,180"}));
}

TEST_F(DrawContextTest, DashPhaseCarriesFromSegmentToSegment)
{
    // Type 1 with pitch 100 repeats every 200 units: 100 drawn, 100 left out. The first segment
    // ends at phase 150, inside the gap, so the second leaves out 50 more units and draws from 200
    // to 300. The phase is then 300 less one period, which is 100. Starting again at phase 0 would
    // put a dash at 150.
    double phase = DrawDashedSegment(Pass, QPoint(0, 0), QPoint(150, 0), 1, 100, nullptr, 0, false);
    EXPECT_DOUBLE_EQ(phase, 150);
    phase = DrawDashedSegment(Pass, QPoint(150, 0), QPoint(300, 0), 1, 100, nullptr, phase, false);
    EXPECT_DOUBLE_EQ(phase, 100);
    EXPECT_EQ(Segments(Device.Lines()), QStringList({"0,0-100,0", "200,0-300,0"}));
}

TEST_F(DrawContextTest, DashesOutsideThePlotDrawNothingButKeepThePhase)
{
    const TClipArea area{100, 100, 200, 200};
    const double inside = DrawDashedSegment(Pass, QPoint(0, 0), QPoint(0, 150), 2, 10, nullptr, 5, false);
    // The unclipped reference call has drawn dashes of its own; they must go before the clipped
    // call is checked for drawing nothing.
    Device.Clear();
    EXPECT_DOUBLE_EQ(DrawDashedSegment(Pass, QPoint(0, 0), QPoint(0, 150), 2, 10, &area, 5, true), inside);
    EXPECT_TRUE(Segments(Device.Lines()).isEmpty());
    // Crossing the plot, only the dashes inside are drawn, cut at its edges.
    DrawDashedSegment(Pass, QPoint(0, 150), QPoint(300, 150), 1, 50, &area, 0, true);
    // The dashes of pitch 50 lie at 0-50, 100-150 and 200-250. The first is outside, and the third
    // meets the area only in its right edge, which leaves no length to draw.
    EXPECT_EQ(Segments(Device.Lines()), QStringList({"100,150-150,150"}));
}

TEST_F(DrawContextTest, DashPatternsFollowTheLineTypeModuloFive)
{
    struct Case
    {
        int type;
        QStringList drawn;
    };
    const Case cases[] = {
        {0, {"0,0-160,0"}},
        {1,
         {"0,0-10,0", "20,0-30,0", "40,0-50,0", "60,0-70,0", "80,0-90,0", "100,0-110,0", "120,0-130,0",
          "140,0-150,0"}},
        {6,
         {"0,0-10,0", "20,0-30,0", "40,0-50,0", "60,0-70,0", "80,0-90,0", "100,0-110,0", "120,0-130,0",
          "140,0-150,0"}},
        {2, {"0,0-30,0", "40,0-70,0", "80,0-110,0", "120,0-150,0"}},
        {3, {"0,0-30,0", "40,0-50,0", "60,0-90,0", "100,0-110,0", "120,0-150,0"}},
        {4, {"0,0-30,0", "40,0-50,0", "60,0-70,0", "80,0-110,0", "120,0-130,0", "140,0-150,0"}},
    };
    for (const Case& c : cases) {
        Use(1.0, QPoint(0, 0));
        const double phase =
            DrawDashedSegment(Pass, QPoint(0, 0), QPoint(160, 0), c.type, 10, nullptr, 0, false);
        EXPECT_EQ(Segments(Device.Lines()), c.drawn) << "type " << c.type;
        // With pitch 10 the longest pattern, type 4, repeats after 80 units. A phase below 80 on a
        // line of 160 shows that it comes back reduced to the period instead of growing with the
        // line.
        EXPECT_LT(phase, 80) << "type " << c.type;
    }
}

TEST_F(DrawContextTest, DashedLinesWithoutAUsablePitchDrawSolidAndEnd)
{
    // A pitch of zero or less gives no distance to advance along the line, so stepping dash by
    // dash would never reach its end. The incoming phase of 7 is handed back unchanged.
    for (int pitch : {0, -5}) {
        Use(1.0, QPoint(0, 0));
        const double phase =
            DrawDashedSegment(Pass, QPoint(0, 0), QPoint(100, 0), 2, pitch, nullptr, 7, false);
        EXPECT_EQ(Segments(Device.Lines()), QStringList({"0,0-100,0"}));
        EXPECT_DOUBLE_EQ(phase, 7);
    }
}

TEST_F(DrawContextTest, ZeroLengthAndStartSegments)
{
    EXPECT_DOUBLE_EQ(DrawDashedSegment(Pass, QPoint(5, 5), QPoint(5, 5), 1, 10, nullptr, 3, false), 3);
    EXPECT_TRUE(Segments(Device.Lines()).isEmpty());
    // A negative type starts a new line at its first point.
    EXPECT_DOUBLE_EQ(DrawDashedSegment(Pass, QPoint(40, 50), QPoint(90, 90), -1, 10, nullptr, 3, false), 3);
    // The second point is ignored here: the canvas pen and the tracked point both go to the first
    // one, so that a following segment joins on there.
    EXPECT_EQ(Canvas.PenPos(), QPoint(40, 50));
    EXPECT_EQ(Pass.LastPenPoint, QPoint(40, 50));
}

// The stroke length is the smaller of 8 pen widths and the line's length, here 10 instead of 16.
// Turned by 15 degrees, a stroke starts 9.66 back from the tip and 2.59 to the side, which
// truncates to 0,97 and 0,102.
TEST_F(DrawContextTest, ArrowStrokesAreNeverLongerThanTheLine)
{
    // Pen 2 pixels: strokes of 16 pixels, but the line is only 10 long.
    DrawLineWithEnds(Pass, QPoint(0, 100), QPoint(10, 100), leNone, leArrow, 2, clRed);
    // Both strokes run from the line's start (rotated by 15 degrees about the tip) to the tip.
    EXPECT_EQ(Segments(Device.Lines()), QStringList({"0,97-10,100", "10,100-0,102", "0,100-10,100"}));
}

TEST_F(DrawContextTest, TriangleEndsStopTheLineHalfWayBackFromTheTip)
{
    // A 10-pixel pen: the triangle's sides are 80 pixels, the line stops 40 before the tip.
    DrawLineWithEnds(Pass, QPoint(0, 500), QPoint(500, 500), leNone, leTriangle, 10, clBlue);
    const QStringList polygons = Calls(QStringLiteral("Polygon"));
    ASSERT_EQ(polygons.size(), 1);
    EXPECT_TRUE(polygons[0].startsWith(QStringLiteral("Polygon 500,500 ")));
    // The outline is drawn with a one-pixel pen, since a 10-pixel one would carry the triangle
    // past the tip. The canvas pen must be back at 10 afterwards, as the last check requires.
    EXPECT_TRUE(polygons[0].contains(QStringLiteral("pen(clBlue,1,")));
    EXPECT_EQ(Segments(Device.Lines()), QStringList({"0,500-460,500"}));
    EXPECT_EQ(Canvas.Pen.Width, 10);
}

TEST_F(DrawContextTest, DotAndTriangleEndsAreFilledAfterAClearBrush)
{
    // A text on a clear background leaves the brush clear; the ends are still solid.
    Canvas.Brush.Style = TBrushStyle::bsClear;
    DrawLineWithEnds(Pass, QPoint(0, 500), QPoint(500, 500), leDot, leTriangle, 10, clBlue);
    const QStringList ends = Calls(QStringLiteral("Ellipse")) + Calls(QStringLiteral("Polygon"));
    // Without this stop, a missing shape would merely shorten the loop below and the test would
    // still pass.
    ASSERT_EQ(ends.size(), 2);
    for (const QString& end : ends)
        EXPECT_TRUE(end.endsWith(QStringLiteral("brush(clBlue,solid)"))) << end.toStdString();
}

TEST_F(DrawContextTest, EqualEndsStillGiveALine)
{
    // A line of no length has no direction to align its ends with, yet both must still be drawn.
    DrawLineWithEnds(Pass, QPoint(7, 7), QPoint(7, 7), leDot, 9, 1, clBlack);
    EXPECT_EQ(Calls(QStringLiteral("Ellipse")).size(), 1);
    // An unknown end shape is a triangle.
    EXPECT_EQ(Calls(QStringLiteral("Polygon")).size(), 1);
}

TEST_F(DrawContextTest, GoldenLineTypesAndLineEnds)
{
    QString text;
    // Every line type over two segments (the phase carried across the corner), the wide types
    // with the doubled pen their drawers set, clipped to a plot area the second segment leaves.
    const TClipArea area{0, 0, 2600, 3000};
    // The right edge at 2600 cuts the second segment, which runs on to 2900. For type 9 that
    // segment falls from 2900 to 3100 and leaves through the bottom at 3000 first, so both edges
    // are covered.
    for (int type = 0; type < 10; ++type) {
        Use(0.1, QPoint(0, 0));
        SetPenWidth(Pass, type >= 5 ? 2 * 30 : 30);
        const QPoint a(200, 300 * type + 200), b(1600, 300 * type + 200), c(2900, 300 * type + 400);
        // Type -1 only places the pen at the start; the returned phase must then be passed from
        // call to call for the pattern to run on round the corner.
        double phase = DrawDashedSegment(Pass, a, a, -1, 100, &area, 0, true);
        phase = DrawDashedSegment(Pass, a, b, type, 100, &area, phase, true);
        phase = DrawDashedSegment(Pass, b, c, type, 100, &area, phase, true);
        text += QStringLiteral("# line type %1, phase after %2\n").arg(type).arg(phase) + Device.Text();
    }
    // Every end shape at both ends, on a long and on a short line, thin and wide.
    for (int width : {10, 60}) {
        for (int shape : {leNone, leDot, leArrow, leTriangle}) {
            Use(0.1, QPoint(0, 0));
            DrawLineWithEnds(Pass, QPoint(1000, 1000), QPoint(3000, 2000), shape, shape, width, clRed);
            // At this scale 50 page units are only 5 pixels, which tests the ends where the line
            // is hardly longer than they are.
            DrawLineWithEnds(Pass, QPoint(1000, 3000), QPoint(1050, 3000), leNone, shape, width, clRed);
            text += QStringLiteral("# end shape %1, width %2\n").arg(shape).arg(width) + Device.Text();
        }
    }
    EXPECT_GOLDEN("draw", "lines.txt", text);
}

TEST_F(DrawContextTest, SkippedElementsAreReportedOnceEach)
{
    int value = 0;
    EXPECT_TRUE(ReadStrictIntCell(QStringLiteral("12"), value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(ReadStrictIntCell(QStringLiteral("1.5"), value));
    EXPECT_FALSE(ReadStrictIntCell(QString(), value));
    NoteSkippedElement(Pass, QStringLiteral("block 3"));
    NoteSkippedElement(Pass, QStringLiteral("block 3"));
    NoteSkippedElement(Pass, QStringLiteral("arrow 1"));
    // The repeated note is dropped, and the rest keep the order in which they were noted. Taking
    // the list also empties it, so the second call returns nothing.
    EXPECT_EQ(TakeSkippedElements(Pass), QStringLiteral("block 3; arrow 1"));
    EXPECT_EQ(TakeSkippedElements(Pass), QString());
}

} // namespace
