#include "draw/AxisDraw.h"

#include "draw/RichText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/DateTimeText.h"
#include "scale/AxisRecord.h"
#include "scale/Ticks.h"
#include "select/DrawOption.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/support/GoldenFile.h"

#include <QSet>

namespace {

TDrawAxis Axis(const QString& title, double max, double min, double pitch, int subCount, int kind, int origin,
               int length)
{
    TDrawAxis axis;
    axis.Title = title;
    axis.Max = max;
    axis.Min = min;
    axis.Pitch = pitch;
    axis.SubCount = subCount;
    axis.Kind = kind;
    axis.Factor = 1;
    axis.PixelOrigin = origin;
    axis.PixelLength = length;
    return axis;
}

class AxisDrawTest : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        Use(0.1, QPoint(0, 0));
        // The documented defaults of the offsets.
        Option.AxisXdy = -1000;
        Option.AxisYdx.fill(-1800);
        Option.AxisRdx.fill(1800);
        SetCurrentDrawOption(Pass, &Option);
        Pass.GraphHitRects = &Hits;
        // One panel: X 0..10 step 2 over 200 mm from 30 mm, Y 0..10 step 2 over 150 mm from 20 mm.
        Pass.AxisX = Axis("Time [s]", 10, 0, 2, 2, 3, 3000, 20000);
        for (int k = 0; k < 5; ++k)
            Pass.AxisY[k] =
                Axis(QStringLiteral("Y_%1@ [V]").arg(k + 1), 10, 0, 2, 5, 3, 2000 + k * 3000, 2500);
        Pass.AxisY[0].PixelLength = 15000;
        Pass.DrawPanelCount = 1;
        Pass.PanelHasRight = false;
    }
    int TextCount(const QString& text) const
    {
        int n = 0;
        for (const QString& line : Calls("TextOut"))
            n += line.contains(QLatin1Char('"') + text + QLatin1Char('"'));
        return n;
    }

    TDrawOption Option;
    TGraphHitRects Hits;
    TScopedFormatSettings Format{InvariantFormatSettings()};
};

TEST_F(AxisDrawTest, NoFrameDrawsNothingOfTheAxes)
{
    Option.GridType = 3;
    DrawGrid(Pass, 0);
    DrawAxes(Pass, 0);
    EXPECT_TRUE(Device.Lines().isEmpty());
}

TEST_F(AxisDrawTest, GridTypesChooseFillAndLines)
{
    struct Case
    {
        int type;
        bool backClear;
        int fills;
        int lines;
    };
    // Five major X and Y positions each (0..10 step 2, the frame edges included); the minor
    // ones of X (2 per step) and Y (5 per step) leave the majors out.
    for (const Case& c : {Case{0, false, 1, 0}, Case{0, true, 0, 0}, Case{1, false, 1, 12},
                          Case{2, false, 1, -1}, Case{4, false, 1, 12 + 5 + 20}, Case{7, false, 1, 0}}) {
        Option.GridType = c.type;
        Option.bBackClear = c.backClear;
        Device.Clear();
        DrawGrid(Pass, 0);
        EXPECT_EQ(Calls("FillRect").size(), c.fills) << c.type;
        if (c.fills) {
            EXPECT_EQ(Calls("FillRect").first(), "FillRect 300,200,2300,1700 brush(clWhite,solid)");
        }
        if (c.lines >= 0)
            EXPECT_EQ(Calls("LineTo").size(), c.lines) << c.type;
        else
            EXPECT_GT(Calls("LineTo").size(), 12) << c.type; // dotted: many dashes per line
    }
    // Grid lines are inset by half their width and run from the bottom up.
    Option.GridType = 1;
    Device.Clear();
    DrawGrid(Pass, 0);
    EXPECT_TRUE(Calls("LineTo").first().startsWith("LineTo 300,1699 300,201 pen(clGray,2,"));
}

TEST_F(AxisDrawTest, LabelsAndTitlesSitAtTheirOffsets)
{
    Pass.ScreenCanvas = &Canvas;
    DrawAxes(Pass, 0);
    // X labels hang 1 mm below the bottom edge (origin centre top at 17100), unless a Y label
    // at the corner reaches down there: here the "0" of both axes meet at the left bottom
    // corner, and the row hangs just below the lowest Y label's box instead.
    EXPECT_EQ(Hits.XAxisRect.Top, Hits.YAxisRect[0].Bottom);
    EXPECT_GT(Hits.XAxisRect.Top, 1710 - 1);
    EXPECT_EQ(TextCount("0"), 2);
    EXPECT_EQ(TextCount("10"), 2);
    // The X title 10 mm below the bottom edge, centred on the axis.
    EXPECT_EQ(Hits.XAxisTitleRect.Top, 1800 - 1);
    EXPECT_NEAR((Hits.XAxisTitleRect.Left + Hits.XAxisTitleRect.Right) / 2.0, 1300, 1);
    // Y labels end 1 mm left of the left edge.
    EXPECT_EQ(Hits.YAxisRect[0].Right, 290 + 1);
    // The Y title 18 mm left of it, turned upright, the bottom edge of its text on the anchor
    // (its subscript reaches below that edge).
    int sup = 0;
    int sub = 0;
    MeasureRichText(Pass, Pass.AxisY[0].Title, Option.AxisFont, sup, sub, 0.1);
    EXPECT_GT(sub, 0);
    // (cos 90 degrees is not exactly 0 in doubles: a truncation may take a pixel off.)
    EXPECT_NEAR(Hits.YAxisTitleRect[0].Right, 120 + sub + 1, 1);
    EXPECT_GT(Hits.YAxisTitleRect[0].Height(), Hits.YAxisTitleRect[0].Width());
    EXPECT_TRUE(Calls("TextOut").last().contains(",900) "));
    // Without a right-hand axis nothing is recorded for it.
    EXPECT_EQ(Hits.RAxisRect[0], TRect());
}

TEST_F(AxisDrawTest, XLabelsHangAtTheirOffsetWhenNoYLabelSitsAtTheCorner)
{
    Pass.ScreenCanvas = &Canvas;
    // Y from 1: its lowest label (2) stands well above the bottom edge.
    Pass.AxisY[0].Min = 1;
    DrawAxes(Pass, 0);
    EXPECT_EQ(Hits.XAxisRect.Top, 1710 - 1);
    EXPECT_EQ(Hits.XAxisTitleRect.Top, 1800 - 1);
}

TEST_F(AxisDrawTest, TheFrameIsOneClosedPathAndTicksPointInwards)
{
    DrawAxes(Pass, 0);
    const QStringList lines = Calls("LineTo");
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("LineTo 300,200 2300,200 pen(clBlack,6,"));
    EXPECT_TRUE(lines[3].startsWith("LineTo 300,1700 300,200 "));
    // The first minor X tick at x = 1 (page 5000): up from the bottom, down from the top.
    EXPECT_TRUE(lines[4].startsWith("LineTo 500,1700 500,1685 pen(clBlack,6,")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].startsWith("LineTo 500,200 500,215 "));
}

TEST_F(AxisDrawTest, XTextsOnlyUnderTheBottomPanelAndWhenShown)
{
    Pass.DrawPanelCount = 5;
    for (int k = 0; k < 4; ++k)
        DrawAxes(Pass, k);
    EXPECT_EQ(TextCount("Time [s]"), 0);
    EXPECT_EQ(TextCount("Y"), 4);
    DrawAxes(Pass, 4);
    EXPECT_EQ(TextCount("Time [s]"), 1);
    EXPECT_EQ(TextCount("Y"), 5);

    Device.Clear();
    Pass.ShowXAxisTexts = false;
    Pass.ScreenCanvas = &Canvas;
    Hits = TGraphHitRects();
    DrawAxes(Pass, 4);
    EXPECT_EQ(TextCount("Time [s]"), 0);
    EXPECT_EQ(Hits.XAxisRect, TRect());
    EXPECT_EQ(Hits.XAxisTitleRect, TRect());
    // The X ticks are still drawn: frame, 5 minor and 6 major X ticks on both edges and more.
    EXPECT_GT(Calls("LineTo").size(), 4 + 2 * (5 + 6));
}

TEST_F(AxisDrawTest, RightLabelsAreRightAlignedBesideTheFrame)
{
    Pass.AxisR[0] = Axis("R", 50, 0, 10, 5, 3, 2000, 15000);
    Pass.PanelHasRight = true;
    Pass.ScreenCanvas = &Canvas;
    DrawAxes(Pass, 0);
    for (const char* text : {"0", "10", "20", "30", "40", "50"})
        EXPECT_GE(TextCount(text), 1) << text;
    // The widest label starts 1 mm right of the right edge (device 2300 + 10).
    EXPECT_NEAR(Hits.RAxisRect[0].Left, 2310 - 1, 1);
    // Each label ends on the same edge.
    QSet<int> rightEdges;
    for (const QString& line : Calls("TextOut")) {
        const QString at = line.section(' ', 1, 1);
        const int x = at.section(',', 0, 0).toInt();
        if (x >= 2300 && !line.contains("\"R\"")) {
            const int width = line.section("size=", 1).section('x', 0, 0).toInt();
            rightEdges.insert(x + width);
        }
    }
    EXPECT_EQ(rightEdges.size(), 1);
    // The title 18 mm right of the frame.
    EXPECT_EQ(Hits.RAxisTitleRect[0].Left, 2480 - 1);
}

TEST_F(AxisDrawTest, OtherCanvasesLeaveTheHitRectanglesAlone)
{
    Pass.ScreenCanvas = nullptr;
    const TRect marker(1, 2, 3, 4);
    Hits.XAxisRect = marker;
    Hits.YAxisTitleRect[0] = marker;
    DrawAxes(Pass, 0);
    EXPECT_EQ(Hits.XAxisRect, marker);
    EXPECT_EQ(Hits.YAxisTitleRect[0], marker);
    // Every text still becomes the last text rectangle.
    EXPECT_FALSE(Pass.LastTextRect.IsEmpty());
}

TEST_F(AxisDrawTest, ClippingFollowsThePanelOfTheAxis)
{
    EXPECT_EQ(OutCode(Pass, QPoint(2000, 1000), Pass.AxisY[0]), 1 + 8 * 0 + 4);
    EXPECT_EQ(OutCode(Pass, QPoint(24000, 18000), Pass.AxisY[0]), 2 + 8);
    DrawClippedLine(Pass, QPoint(10000, 10000), QPoint(30000, 10000), &Pass.AxisY[0], true, true);
    EXPECT_EQ(Pass.AutoTagOrigin, 3);
    EXPECT_TRUE(Calls("LineTo").last().startsWith("LineTo 1000,1000 2300,1000 "));
}

// A month axis: the major grid lines, the long tick marks and the labels of the X axis all stand
// at its tick values, and each label names the month its tick belongs to.
TEST_F(AxisDrawTest, GridTicksAndLabelsOfAMonthAxisStandAtTheSameValues)
{
    Pass.AxisX =
        Axis("Date", EncodeDate(2021, 6, 10), EncodeDate(2021, 1, 20), 30.4368498984375, 3, 2, 3000, 20000);
    Option.GridType = 1;
    DrawGrid(Pass, 0);
    DrawAxes(Pass, 0);
    QList<int> expected;
    for (const int x : PagePositions(Pass.AxisX, AxisTicks(Pass.AxisX, true).Major, true))
        expected.append(ToDeviceX(Pass, x));
    ASSERT_EQ(expected.size(), 5);

    QList<int> grid;
    QList<int> ticks;
    const int tickTop = ToDeviceY(Pass, AxisEnd(Pass.AxisY[0]) - Option.ScaleLL);
    for (const QString& line : Calls("LineTo")) {
        const QStringList ends = line.section(' ', 1, 2).split(u' ');
        const QStringList from = ends[0].split(u',');
        const QStringList to = ends[1].split(u',');
        if (from[0] != to[0])
            continue;
        if (from[1] == QStringLiteral("1699") && to[1] == QStringLiteral("201"))
            grid.append(from[0].toInt());
        else if (from[1] == QStringLiteral("1700") && to[1].toInt() == tickTop)
            ticks.append(from[0].toInt());
    }
    EXPECT_EQ(grid, expected);
    EXPECT_EQ(ticks, expected);

    // The X labels, hung below the bottom edge and centred on their ticks.
    QList<int> centres;
    QStringList texts;
    for (const QString& line : Calls("TextOut")) {
        const int x = line.section(' ', 1, 1).section(',', 0, 0).toInt();
        const int y = line.section(' ', 1, 1).section(',', 1, 1).toInt();
        const int width = line.section("size=", 1).section('x', 0, 0).toInt();
        if (y > 1700 && !line.contains(QStringLiteral("\"Date\""))) {
            centres.append(x + width / 2);
            texts.append(line.section('"', 1, 1));
        }
    }
    EXPECT_EQ(texts.join(u'|').toStdString(), "2/1/2021|3/1|4/1|5/1|6/1");
    ASSERT_EQ(centres.size(), expected.size());
    for (int i = 0; i < centres.size(); ++i)
        EXPECT_NEAR(centres[i], expected[i], 1) << i;
}

// One panel of each grid type with labels and titles; the X axes take turns being linear,
// logarithmic and time axes, with Y and right-hand axes to match.
TEST_F(AxisDrawTest, GoldenGridTypesOnLinearLogAndTimeAxes)
{
    struct Kind
    {
        TDrawAxis x;
        TDrawAxis y;
        TDrawAxis r;
    };
    const Kind kinds[] = {
        {Axis("Distance [km]", 250, -50, 50, 5, 0, 3000, 20000),
         Axis("v^2@ [m_s@]", 0.004, 0, 0.001, 2, 4, 2000, 15000),
         Axis("R", 8000, 0, 2000, 2, 4, 2000, 15000)},
        {Axis("f [Hz]", 4, 1, 1, 9, 1, 3000, 20000), Axis("Gain", 2, -1, 1, 9, 1, 2000, 15000),
         Axis("Phase", 3, 0, 1, 1, 1, 2000, 15000)},
        {Axis("Date", 45007, 45000, 1, 4, 2, 3000, 20000),
         Axis("Clock", 45000.5, 45000.25, 1.0 / 24, 2, 2, 2000, 15000),
         Axis("R", 6, 0, 1, 1, 3, 2000, 15000)},
    };
    QString text;
    // Coarse dots keep the listing short enough to read.
    Option.GridP = 1000;
    for (int type = 0; type <= 5; ++type) {
        const Kind& kind = kinds[type % 3];
        Use(0.1, QPoint(0, 0));
        Option.GridType = type;
        Pass.AxisX = kind.x;
        Pass.AxisY[0] = kind.y;
        Pass.AxisR[0] = kind.r;
        Pass.PanelHasRight = type >= 3;
        DrawGrid(Pass, 0);
        DrawAxes(Pass, 0);
        text += QStringLiteral("# grid type %1, %2 axes%3\n")
                    .arg(type)
                    .arg(QLatin1String(type % 3 == 0   ? "linear"
                                       : type % 3 == 1 ? "log"
                                                       : "time"))
                    .arg(QLatin1String(Pass.PanelHasRight ? " with a right-hand axis" : "")) +
                Device.Text();
    }
    EXPECT_GOLDEN("draw", "axes_grid.txt", text);
}

} // namespace
