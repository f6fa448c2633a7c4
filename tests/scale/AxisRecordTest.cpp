#include <gtest/gtest.h>

#include <cmath>

#include "data/DoubleTbl.h"
#include "platform/rtl/StringList.h"
#include "scale/AxisRecord.h"
#include "scale/rows/AxisRows.h"

#include <limits>

namespace {

TAxisRowValues Row(double max, double min, double pitch, int kind = akNormalAuto)
{
    TAxisRowValues v;
    v.Max = max;
    v.Min = min;
    v.Pitch = pitch;
    v.Kind = kind;
    return v;
}

// A Y record loaded and placed as the page drawing does it.
TDrawAxis PlacedY(double max, double min, double pitch, int kind = akNormalAuto)
{
    TDrawAxis y;
    SetAxisGeometry(y, 2000, 10000);
    EXPECT_TRUE(ReadAxisRow(y, Row(max, min, pitch, kind), nullptr));
    return y;
}

TEST(AxisRecord, CenterTruncatesTheHalfLength)
{
    TDrawAxis axis;
    SetAxisGeometry(axis, 1000, 15001);
    EXPECT_EQ(AxisCenter(axis), 8500);
    EXPECT_EQ(AxisLength(axis), 15001);
}

TEST(ReadAxisRow, PitchTakesTheSignOfTheSpan)
{
    struct
    {
        double max, min, pitch, expected;
    } cases[] = {{0, 10, 2, -2}, {10, 0, -2, 2}, {10, 0, 2, 2}, {0, 10, -2, -2}};
    for (const auto& c : cases) {
        TDrawAxis axis;
        ASSERT_TRUE(ReadAxisRow(axis, Row(c.max, c.min, c.pitch), nullptr));
        EXPECT_EQ(axis.Pitch, c.expected) << c.max << " " << c.min << " " << c.pitch;
    }
}

TEST(ReadAxisRow, RefusesEqualEndsAndAZeroPitchButKeepsWhatItRead)
{
    TDrawAxis axis;
    SetAxisGeometry(axis, 5, 6);
    TAxisRowValues v = Row(3, 3, 1);
    v.Title = QStringLiteral("T");
    v.MeanCount = 4;
    EXPECT_FALSE(ReadAxisRow(axis, v, nullptr));
    EXPECT_EQ(axis.Title, QStringLiteral("T"));
    EXPECT_EQ(axis.MeanCount, 4);
    EXPECT_EQ(axis.PixelOrigin, 5);
    EXPECT_FALSE(ReadAxisRow(axis, Row(10, 0, 0), nullptr));
}

TEST(ReadAxisRow, LogRowsBecomeDecades)
{
    struct
    {
        double max, min, eMax, eMin, ePitch;
    } cases[] = {
        {1000, 1, 3, 0, 1}, {1000, 0, 3, 0, 1}, {1000, -3, 3, 0, 1}, {-1, -5, 1, 0, 1}, {1, 1000, 0, 3, -1}};
    for (const auto& c : cases) {
        TDrawAxis axis;
        ASSERT_TRUE(ReadAxisRow(axis, Row(c.max, c.min, 1, akLog), nullptr));
        EXPECT_DOUBLE_EQ(axis.Max, c.eMax) << c.max << " " << c.min;
        EXPECT_DOUBLE_EQ(axis.Min, c.eMin) << c.max << " " << c.min;
        EXPECT_EQ(axis.Pitch, c.ePitch) << c.max << " " << c.min;
    }
}

TEST(ReadAxisRow, RightHandAxisFollowsTheStepGridOfItsPanel)
{
    struct
    {
        const char* name;
        double yMax, yMin, yPitch, rMax, rMin, rPitch, eMax, eMin;
    } cases[] = {
        // Moved down onto its grid the row would lose 40 .. 47: its larger end goes up a step.
        {"moved onto its grid, holding its range", 10, 0, 2, 47, 3, 10, 50, 0},
        {"already on its grid", 10, 0, 2, 50, 0, 10, 50, 0},
        // Y's half step would cut 0 .. 10 or 100 .. 110 off a range of exactly five steps: it
        // keeps its own ends, its labels at their own heights.
        {"Y half a step off its grid", 11, 1, 2, 100, 0, 20, 100, 0},
        {"Y half a step off its grid, room to follow", 11, 1, 2, 100, 30, 20, 110, 10},
        {"reversed R keeps its direction", 10, 0, 2, 3, 47, 10, 0, 50},
        // Twenty steps of its given pitch cannot stand in Y's five: its own range.
        {"a pitch too fine to follow", 10, 0, 2, -14, -64, 2, -14, -64},
    };
    for (const auto& c : cases) {
        const TDrawAxis y = PlacedY(c.yMax, c.yMin, c.yPitch);
        TDrawAxis r;
        ASSERT_TRUE(ReadAxisRow(r, Row(c.rMax, c.rMin, c.rPitch), &y)) << c.name;
        EXPECT_DOUBLE_EQ(r.Max, c.eMax) << c.name;
        EXPECT_DOUBLE_EQ(r.Min, c.eMin) << c.name;
        EXPECT_EQ(r.PixelOrigin, 2000) << c.name;
        EXPECT_EQ(r.PixelLength, 10000) << c.name;
    }
}

TEST(ReadAxisRow, RightHandAxisIsLogExactlyWhenItsPanelIs)
{
    const TDrawAxis linearY = PlacedY(10, 0, 2);
    TDrawAxis r;
    ASSERT_TRUE(ReadAxisRow(r, Row(50, 0, 10, akLog), &linearY));
    EXPECT_EQ(r.Kind, akNormalAuto);
    EXPECT_DOUBLE_EQ(r.Max, 50);

    // Y from 1 to 1000 is decades 0..3; R's top 500 lies in decade 2, so R's top goes up to
    // decade 3 and R spans 0 .. 3, every value from 2 to 500 on the panel.
    const TDrawAxis logY = PlacedY(1000, 1, 1, akLog);
    ASSERT_TRUE(ReadAxisRow(r, Row(500, 2, 5), &logY));
    EXPECT_EQ(r.Kind, akLog);
    EXPECT_DOUBLE_EQ(r.Max, 3);
    EXPECT_DOUBLE_EQ(r.Min, 0);
    EXPECT_EQ(r.Pitch, 1);

    // A panel in negative decades: its top end 10^-128.71 lies 0.29 above its decade, so R
    // starts 0.29 above its own top decade too. Taken as 0.71 below it, R's top went a decade
    // low and its values near 10^5 fell above the panel.
    const struct
    {
        double yMax, yMin, rMax, eMax;
    } negative[] = {
        {1.93e-129, 1.58e-131, 1e5, 5 + (std::log10(1.93e-129) + 129)},
        {5e-3, 2e-5, 1e5, 5 + (std::log10(5e-3) + 3)},
        {2e-1, 1e-3, 1e3, 3 + (std::log10(2e-1) + 1)},
    };
    for (const auto& c : negative) {
        const TDrawAxis y = PlacedY(c.yMax, c.yMin, 1, akLog);
        ASSERT_TRUE(ReadAxisRow(r, Row(c.rMax, c.rMax / 10, 1), &y)) << c.yMax;
        EXPECT_NEAR(r.Max, c.eMax, 1e-9) << c.yMax;
        EXPECT_GE(r.Max, std::log10(c.rMax)) << c.yMax;
        EXPECT_NEAR(r.Max - r.Min, y.Max - y.Min, 1e-9) << c.yMax;
    }

    // Without a positive end there is no decade to start from: the row fails to load.
    EXPECT_FALSE(ReadAxisRow(r, Row(0, -5, 1), &logY));
    EXPECT_FALSE(ReadAxisRow(r, Row(-1, -5, 1), &logY));
}

// A right-hand row beside a log panel keeps its whole range on the panel, its decades at the
// heights of Y's: its top goes up to the next place of Y's decade grid, never down (2e6 ..
// 2.5e6 beside 10^0 .. 10^3 was drawn up to 10^6 only, every value above the panel), and it
// spans Y's decades or a whole multiple of them.
TEST(ReadAxisRow, RightHandRowBesideALogPanelHoldsItsWholeRange)
{
    const struct
    {
        const char* Name;
        double yMax, yMin;
        double rMax, rMin;
        double eMax, eMin; // the decades at the panel's top and bottom
    } cases[] = {
        {"inside one decade", 1000, 1, 2.5e6, 2e6, 7, 4},
        {"a top on a whole decade", 1000, 1, 1e6, 2e5, 6, 3},
        {"across decades", 1000, 1, 3e7, 2e5, 8, 5},
        {"more decades than the panel", 1000, 1, 3e7, 2e1, 8, -1},
        {"the panel a fraction off its decades", 5000, 5, 2.5e6, 2e6, 6 + std::log10(5.0),
         3 + std::log10(5.0)},
        {"a top just past the grid", 5000, 5, 6e6, 2e6, 7 + std::log10(5.0), 4 + std::log10(5.0)},
        {"below 1", 1000, 1, 0.025, 0.02, -1, -4},
        {"a reversed panel", 1, 1000, 2.5e6, 2e6, 4, 7},
        {"a reversed panel off its decades", 2, 5000, 2.5e6, 2e6, 6 - std::log10(2500.0) + std::log10(5.0),
         6 + std::log10(5.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDrawAxis y = PlacedY(c.yMax, c.yMin, 1, akLog);
        TDrawAxis r;
        ASSERT_TRUE(ReadAxisRow(r, Row(c.rMax, c.rMin, 1), &y));
        EXPECT_NEAR(r.Max, c.eMax, 1e-9);
        EXPECT_NEAR(r.Min, c.eMin, 1e-9);
        // Every value of the row's range lies on the panel.
        for (const double v : {c.rMax, c.rMin}) {
            EXPECT_LE(std::min(r.Max, r.Min), std::log10(v) + 1e-9) << v;
            EXPECT_GE(std::max(r.Max, r.Min), std::log10(v) - 1e-9) << v;
        }
        // R's decades stand at the heights of Y's: its larger end as far into a decade as Y's,
        // its span a whole number of Y's.
        const double rTop = std::max(r.Max, r.Min), yTop = std::max(y.Max, y.Min);
        EXPECT_NEAR(rTop - std::floor(rTop), yTop - std::floor(yTop), 1e-9);
        const double spans = (r.Max - r.Min) / (y.Max - y.Min);
        EXPECT_GE(spans, 1 - 1e-9);
        EXPECT_NEAR(spans, std::round(spans), 1e-9);
    }
}

TEST(ReadAxisRow, TextRowUsesTheCellFallbacks)
{
    TStringList row;
    row.SetCommaText(QStringLiteral(R"(x,y,"Time [s]",abc,,15,100,0,,bad,,,,3)"));
    TDrawAxis axis;
    // An empty pitch cell reads as MissingValue and is not refused.
    ASSERT_TRUE(ReadAxisRow(axis, row, nullptr));
    EXPECT_EQ(axis.Title, QStringLiteral("Time [s]"));
    EXPECT_EQ(axis.Factor, 1);
    EXPECT_EQ(axis.Offset, 0);
    EXPECT_EQ(axis.Pitch, 1.343348e40);
    EXPECT_EQ(axis.SubCount, 5);
    EXPECT_EQ(axis.Kind, 0);
    EXPECT_EQ(axis.MeanCount, 3);

    // Two empty end cells are both MissingValue: equal, so refused.
    TStringList empty;
    empty.SetCommaText(QStringLiteral("x,y,t,1,0,15,,,2,5,0"));
    EXPECT_FALSE(ReadAxisRow(axis, empty, nullptr));
    // A short row reads its missing cells as empty.
    TStringList shortRow;
    shortRow.SetCommaText(QStringLiteral("x,y,t,2,1,15,10,0,2"));
    ASSERT_TRUE(ReadAxisRow(axis, shortRow, nullptr));
    EXPECT_EQ(axis.Factor, 2);
    EXPECT_EQ(axis.SubCount, 5);
}

TEST(TransformValue, ScalesThenTakesTheDecadeOnLogAxes)
{
    TDrawAxis linear;
    linear.Factor = 2;
    linear.Offset = 1;
    double v = 3;
    ASSERT_TRUE(TransformValue(linear, v, DefaultInvalidValueCheck));
    EXPECT_EQ(v, 7);
    v = 2e20;
    EXPECT_FALSE(TransformValue(linear, v, DefaultInvalidValueCheck));
    v = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(TransformValue(linear, v, DefaultInvalidValueCheck));

    TDrawAxis log;
    log.Kind = akLog;
    log.Factor = 10;
    v = 10;
    ASSERT_TRUE(TransformValue(log, v, DefaultInvalidValueCheck));
    EXPECT_DOUBLE_EQ(v, 2);
    log.Factor = -1;
    v = 5;
    EXPECT_FALSE(TransformValue(log, v, DefaultInvalidValueCheck));
}

TEST(ValueToPage, MapsTruncatesAndClamps)
{
    TDrawAxis axis;
    axis.Max = 10;
    axis.Min = 0;
    SetAxisGeometry(axis, 1000, 15000);
    EXPECT_EQ(ValueToX(axis, 0), 1000);
    EXPECT_EQ(ValueToX(axis, 10), 16000);
    EXPECT_EQ(ValueToX(axis, 0.00099), 1001); // 1001.485 truncated
    EXPECT_EQ(ValueToX(axis, -0.0001), 999);  // 999.85 truncated toward zero
    EXPECT_EQ(ValueToY(axis, 10), 1000);
    EXPECT_EQ(ValueToY(axis, 0), 16000);
    EXPECT_EQ(ValueToY(axis, 2.5), 12250);
    EXPECT_EQ(ValueToX(axis, 1e30), AxisCoordinateLimit);
    EXPECT_EQ(ValueToX(axis, -1e30), -AxisCoordinateLimit);
    EXPECT_EQ(ValueToY(axis, -1e30), AxisCoordinateLimit);

    // In extended precision the double 0.7 (a hair below 0.7) stays below 7 units; rounded
    // to a double on the way it would reach 7.
    TDrawAxis unit;
    unit.Max = 1;
    unit.Min = 0;
    SetAxisGeometry(unit, 0, 10);
    EXPECT_EQ(ValueToX(unit, 0.7), 6);
}

} // namespace
