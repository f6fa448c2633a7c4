#include <gtest/gtest.h>

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"
#include "scale/Ticks.h"

#include <QSet>

#include <cmath>
#include <vector>

namespace {

// An X axis 0.01 mm per 0.01 axis unit: position = value x 100.
TDrawAxis LinearX(double max, double min, double pitch, int sub = 5, int kind = akNormalAuto)
{
    TDrawAxis axis;
    axis.Max = max;
    axis.Min = min;
    axis.Pitch = pitch;
    axis.SubCount = sub;
    axis.Kind = kind;
    SetAxisGeometry(axis, 0, static_cast<int32_t>((max - min) * 100 + (max < min ? -0.5 : 0.5)));
    if (max < min) {
        axis.PixelLength = -axis.PixelLength;
    }
    return axis;
}

// An automatic time axis of five sub-steps, `length` page units long.
TDrawAxis TimeAxis(double min, double max, double pitch, int32_t length = 10000)
{
    TDrawAxis axis;
    axis.Kind = akTimeAuto;
    axis.Min = min;
    axis.Max = max;
    axis.Pitch = pitch;
    axis.SubCount = 5;
    SetAxisGeometry(axis, 0, length);
    return axis;
}

std::vector<int> Positions(std::initializer_list<double> values, double scale = 100)
{
    std::vector<int> out;
    for (double v : values) {
        out.push_back(static_cast<int>(v * scale + (v < 0 ? -1e-9 : 1e-9)));
    }
    return out;
}

TEST(TickPositions, MajorsStartAtTheFirstStepPastMin)
{
    std::vector<int> list{99};
    const TDrawAxis axis = LinearX(10, 0, 2);
    EXPECT_EQ(TickPositions(axis, list, 0, true), 0);
    EXPECT_EQ(list, Positions({0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(TickPositions(axis, list, 1, true), 0);
    EXPECT_EQ(list.size(), 6u);

    // A minimum within 1 % of a step below a multiple still ticks that multiple.
    for (double min : {0.98, 1.99}) {
        TDrawAxis late = LinearX(10, min, 2);
        EXPECT_EQ(TickPositions(late, list, 0, true), 2) << min;
    }
    TDrawAxis justPast = LinearX(10, -0.019, 2);
    EXPECT_EQ(TickPositions(justPast, list, 0, true), 0);
}

TEST(TickPositions, MinorsLeaveOutTheMajors)
{
    std::vector<int> list;
    const TDrawAxis axis = LinearX(10, 0, 2, 5);
    EXPECT_DOUBLE_EQ(TickPositions(axis, list, 5, true), 0);
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list[0], 40);
    EXPECT_EQ(list[3], 160);
    EXPECT_EQ(list[4], 240);
    EXPECT_EQ(list.back(), 960);
    // A negative count asks for the axis' own sub-divisions.
    std::vector<int> own;
    TickPositions(axis, own, -1, true);
    EXPECT_EQ(own, list);
}

TEST(TickPositions, ReversedAxisRunsFromMinToMax)
{
    std::vector<int> list;
    TDrawAxis axis;
    axis.Max = 0;
    axis.Min = 10;
    axis.Pitch = -2;
    SetAxisGeometry(axis, 0, 1000);
    EXPECT_EQ(TickPositions(axis, list, 0, true), 10);
    EXPECT_EQ(list, (std::vector<int>{0, 200, 400, 600, 800, 1000}));
    // On a Y axis Max is at the top: the same values from the bottom up.
    EXPECT_EQ(TickPositions(axis, list, 0, false), 10);
    EXPECT_EQ(list, (std::vector<int>{1000, 800, 600, 400, 200, 0}));
}

TEST(TickPositions, LogAxisMinorsAreTheMultiplesOfEachDecade)
{
    std::vector<int> list;
    TDrawAxis axis;
    axis.Kind = akLog;
    axis.Max = 2;
    axis.Min = 0;
    axis.Pitch = 1;
    axis.SubCount = 5;
    SetAxisGeometry(axis, 0, 2000);
    EXPECT_EQ(TickPositions(axis, list, 5, true), 0);
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(list[0], 301);  // log10(2) x 1000
    EXPECT_EQ(list[7], 954);  // log10(9)
    EXPECT_EQ(list[8], 1301); // log10(20)
    EXPECT_EQ(TickPositions(axis, list, 0, true), 0);
    EXPECT_EQ(list, (std::vector<int>{0, 1000, 2000}));

    // Part of a decade: only the multiples inside the axis.
    axis.Min = 0.5;
    TickPositions(axis, list, 3, true);
    EXPECT_EQ(list.size(), 14u); // 4..9 and 20..90
}

TEST(TickPositions, WhatEndsWithoutTicks)
{
    std::vector<int> list{1};
    bool tooMany = true;
    // A negative sub-division count asked for through a negative count: no ticks, no loop.
    TDrawAxis negative = LinearX(10, 0, 2, -3);
    TickPositions(negative, list, -1, true, &tooMany);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(tooMany);

    // A pitch finer than a millimetre of the axis (10 mm here) puts its majors at a power of ten
    // of it, one a millimetre at most; its minors, more than 10,000, are refused and reported.
    TDrawAxis dense = LinearX(10, 0, 1e-4);
    TickPositions(dense, list, 0, true, &tooMany);
    EXPECT_EQ(list.size(), 11u);
    EXPECT_FALSE(tooMany);
    TickPositions(dense, list, 5, true, &tooMany);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(tooMany);
    TickPositions(LinearX(10, 0, 2e-3), list, 0, true, &tooMany);
    EXPECT_EQ(list.size(), 6u); // 0, 2, ... 10: a thousand steps of the pitch
    EXPECT_FALSE(tooMany);
    TDrawAxis manyDecades;
    manyDecades.Kind = akLog;
    manyDecades.Max = 2000;
    manyDecades.Min = 0;
    manyDecades.Pitch = 1;
    TickPositions(manyDecades, list, 5, true, &tooMany);
    EXPECT_TRUE(tooMany);

    // A time pitch below half a tenth of a microsecond has no step to snap to. (Pitches below
    // half a millisecond used to end here too; they tick in fractions of one now.)
    TDrawAxis tiny = LinearX(0.5 + 4e-15, 0.5, 4e-16, 5, akTimeAuto);
    TickPositions(tiny, list, 0, true, &tooMany);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(tooMany);
    EXPECT_EQ(SnapTimeTick(tiny, 0.5 + 1e-15), 0.5 + 1e-15);
}

double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

TEST(SnapTimeTick, MovesToTheNextBoundaryOfThePitchUnit)
{
    TDrawAxis hourly = LinearX(45002, 45000, 1 / 24.0, 6, akTimeAuto);
    EXPECT_DOUBLE_EQ(SnapTimeTick(hourly, 45000 + 620 / 1440.0), 45000 + 11 / 24.0);
    EXPECT_DOUBLE_EQ(SnapTimeTick(hourly, 45000 + (600 + 0.5) / 1440.0), 45000 + 10 / 24.0);

    TDrawAxis yearly = LinearX(45000, 40000, 730.48, 4, akTimeAuto);
    EXPECT_EQ(SnapTimeTick(yearly, At(2011, 11, 30)), At(2012, 1, 1));
    EXPECT_EQ(SnapTimeTick(yearly, At(2011, 11, 20)), At(2011, 1, 1));
    TDrawAxis monthly = LinearX(45000, 44000, 30.44, 3, akTimeAuto);
    EXPECT_EQ(SnapTimeTick(monthly, At(2021, 3, 29)), At(2021, 4, 1));
    EXPECT_EQ(SnapTimeTick(monthly, At(2021, 3, 20)), At(2021, 3, 1));
    TDrawAxis daily = LinearX(45010, 45000, 2, 4, akTimeAuto);
    EXPECT_EQ(SnapTimeTick(daily, 45003.95), 45004);
    EXPECT_EQ(SnapTimeTick(daily, 45003.85), 45003);
    // Not a time axis: unchanged. Beyond the calendar: unchanged instead of an error.
    EXPECT_EQ(SnapTimeTick(LinearX(10, 0, 2), 3.3), 3.3);
    // Below zero the next boundary up is still the next one, not one more.
    EXPECT_DOUBLE_EQ(SnapTimeTick(hourly, -0.25), -0.25);
    EXPECT_DOUBLE_EQ(SnapTimeTick(hourly, -0.26), -0.25);
    EXPECT_EQ(SnapTimeTick(yearly, 2958465.5), 2958465.5);
}

TEST(TickPositions, TimeAxisTicksStartOnACalendarBoundary)
{
    std::vector<int> list;
    // Monthly pitch from 20 January: the first tick is 1 February, never before Min - 0.3 day.
    TDrawAxis axis;
    axis.Kind = akTimeAuto;
    axis.Min = At(2021, 1, 20);
    axis.Max = At(2021, 6, 10);
    axis.Pitch = 30;
    axis.SubCount = 3;
    SetAxisGeometry(axis, 0, 14100);
    EXPECT_EQ(TickPositions(axis, list, 0, true), At(2021, 2, 1));
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], ValueToX(axis, At(2021, 2, 1)));
    // Minors start at the earliest sub-step past Min, divide each calendar month (January's
    // 31 days, February's 28) and skip the majors.
    const double first = TickPositions(axis, list, 3, true);
    EXPECT_DOUBLE_EQ(first, At(2021, 2, 1) - 31 / 3.0);
    EXPECT_EQ(list.size(), 9u);
    EXPECT_EQ(list[0], ValueToX(axis, At(2021, 2, 1) - 31 / 3.0));
    EXPECT_EQ(list[1], ValueToX(axis, At(2021, 2, 1) + 28 / 3.0));

    // Hourly from 10:20: the first tick is 11:00.
    TDrawAxis hourly;
    hourly.Kind = akTimeAuto;
    hourly.Min = 45000 + 620 / 1440.0;
    hourly.Max = 45000.75;
    hourly.Pitch = 1 / 24.0;
    SetAxisGeometry(hourly, 0, 1000);
    EXPECT_DOUBLE_EQ(TickPositions(hourly, list, 0, true), 45000 + 11 / 24.0);
    EXPECT_EQ(list.size(), 8u); // 11:00 .. 18:00
}

TEST(PrepareTickFormat, NumericExponentAndDecimals)
{
    struct
    {
        int kind;
        double pitch;
        int exponent;
        int decimals;
    } cases[] = {
        {akNormalAuto, 0.0005, -3, 1},  {akNormalFixed, 0.0005, 0, 4}, {akNormalAuto, 0.05, 0, 2},
        {akNormalAuto, 2000, 3, 0},     {akNormalAuto, 500, 0, 0},     {akNormalNumber, 5000, 0, 0},
        {akNormalFixed, 2.5e-5, -3, 3}, {akNormalFixed, 1e20, 18, 0},  {akNormalAuto, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Ten steps of the pitch on 100 mm.
        TDrawAxis axis = LinearX(1, 0, c.pitch, 5, c.kind);
        axis.Max = 10 * c.pitch;
        SetAxisGeometry(axis, 0, 10000);
        axis.Pitch = c.pitch;
        PrepareTickFormat(axis);
        EXPECT_EQ(axis.LabelExponent, c.exponent) << c.kind << " " << c.pitch;
        EXPECT_EQ(axis.LabelDecimals, c.decimals) << c.kind << " " << c.pitch;
    }
}

TEST(FormatTickLabel, NumericAndLogLabels)
{
    // Twenty steps on 100 mm.
    TDrawAxis autoAxis = LinearX(0.01, 0, 0.0005, 5, akNormalAuto);
    SetAxisGeometry(autoAxis, 0, 10000);
    PrepareTickFormat(autoAxis);
    EXPECT_EQ(FormatTickLabel(autoAxis, 0.0015, false), QStringLiteral("1.5*10^-3"));
    TDrawAxis fixed = LinearX(0.01, 0, 0.0005, 5, akNormalFixed);
    SetAxisGeometry(fixed, 0, 10000);
    PrepareTickFormat(fixed);
    EXPECT_EQ(FormatTickLabel(fixed, 0.0015, false), QStringLiteral("0.0015"));
    TDrawAxis number = LinearX(50000, 0, 5000, 5, akNormalNumber);
    PrepareTickFormat(number);
    EXPECT_EQ(FormatTickLabel(number, 25000, false), QStringLiteral("25,000"));
    EXPECT_EQ(FormatTickLabel(number, -1250000, false), QStringLiteral("-1,250,000"));
    TDrawAxis big = LinearX(10000, 0, 2000, 5, akNormalAuto);
    PrepareTickFormat(big);
    EXPECT_EQ(FormatTickLabel(big, 6000, false), QStringLiteral("6*10^3"));
    TDrawAxis plain = LinearX(1, 0, 0.2, 5, akNormalAuto);
    PrepareTickFormat(plain);
    EXPECT_EQ(FormatTickLabel(plain, 0.6000000000000001, false), QStringLiteral("0.6"));
    EXPECT_EQ(FormatTickLabel(plain, -0.2, false), QStringLiteral("-0.2"));

    TDrawAxis log;
    log.Kind = akLog;
    EXPECT_EQ(FormatTickLabel(log, 3, false), QStringLiteral("10^3"));
    EXPECT_EQ(FormatTickLabel(log, -2, false), QStringLiteral("10^-2"));
}

TEST(FormatTickLabel, DecimalsCountAfterTheLocaleSeparator)
{
    TFormatSettings comma = InvariantFormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    TScopedFormatSettings scope(comma);
    TDrawAxis axis = LinearX(1, 0, 0.25, 4, akNormalFixed);
    PrepareTickFormat(axis);
    EXPECT_EQ(axis.LabelDecimals, 2);
    EXPECT_EQ(FormatTickLabel(axis, 0.5, false), QStringLiteral("0,50"));
}

TEST(FormatTickLabel, TimeLabelsFollowThePitchAndTheSpan)
{
    using namespace TimeLabelFlags;
    // Hourly over several days of one year.
    TDrawAxis hourly;
    hourly.Kind = akTimeAuto;
    hourly.Min = At(2023, 3, 5, 18);
    hourly.Max = At(2023, 3, 7, 6);
    hourly.Pitch = 1 / 24.0;
    PrepareTickFormat(hourly);
    EXPECT_EQ(hourly.LabelDecimals, PitchHour | SameYear);
    EXPECT_EQ(FormatTickLabel(hourly, At(2023, 3, 5, 21), false), QStringLiteral("3/5\\n21:00"));
    EXPECT_EQ(FormatTickLabel(hourly, At(2023, 3, 6), false), QStringLiteral("3/6"));
    EXPECT_EQ(FormatTickLabel(hourly, At(2023, 3, 5, 21), true), QStringLiteral("3/5/2023\\n21:00"));
    // A value a hair off the hour is snapped before it is written.
    EXPECT_EQ(FormatTickLabel(hourly, At(2023, 3, 5, 21) - 1e-9, false), QStringLiteral("3/5\\n21:00"));

    // Within one day: only the first label has the date, under the time.
    TDrawAxis sameDay = hourly;
    sameDay.Max = At(2023, 3, 5, 23);
    sameDay.Pitch = 1 / 48.0;
    PrepareTickFormat(sameDay);
    EXPECT_EQ(sameDay.LabelDecimals, PitchMinute | SameYear | SameDay);
    EXPECT_EQ(FormatTickLabel(sameDay, At(2023, 3, 5, 19, 30), true), QStringLiteral("19:30\\n3/5/2023"));
    EXPECT_EQ(FormatTickLabel(sameDay, At(2023, 3, 5, 20), false), QStringLiteral("20:00"));

    // Seconds; months and years show dates only.
    TDrawAxis seconds = sameDay;
    seconds.Pitch = 5 / 86400.0;
    PrepareTickFormat(seconds);
    EXPECT_EQ(FormatTickLabel(seconds, At(2023, 3, 5, 19, 30, 5), false), QStringLiteral("19:30:05"));
    TDrawAxis monthly;
    monthly.Kind = akTimeAuto;
    monthly.Min = At(2020, 1, 1);
    monthly.Max = At(2022, 12, 1);
    monthly.Pitch = 182.621099390625;
    PrepareTickFormat(monthly);
    // Half a year in days has a fraction, which shows as a time of day; the ticks, on the first
    // of a month, have none and show the date alone. A label names the moment it is given.
    EXPECT_EQ(monthly.LabelDecimals,
              PitchMonth | PitchDay | PitchHour | PitchMinute | PitchSecond | PitchMSecond);
    EXPECT_EQ(FormatTickLabel(monthly, At(2020, 7, 1), false), QStringLiteral("7/1/2020"));
    EXPECT_EQ(FormatTickLabel(monthly, At(2020, 7, 1) + 0.9, false),
              QStringLiteral("7/1/2020\\n21:36:00.000"));

    // Kind 5 uses the option's pattern when there is one.
    TDrawAxis user = hourly;
    user.Kind = akTimeUser;
    EXPECT_EQ(FormatTickLabel(user, At(2023, 3, 5, 21), false, QStringLiteral("yyyy-mm-dd hh:nn")),
              QStringLiteral("2023-03-05 21:00"));
    EXPECT_EQ(FormatTickLabel(user, At(2023, 3, 5, 21), false), QStringLiteral("3/5\\n21:00"));

    // Just before day 0: a time axis counts days on without a break, so -0.25 is 18:00 of
    // 29 December 1899 (the date-time -1.75).
    TDrawAxis nearZero;
    nearZero.Kind = akTimeAuto;
    nearZero.Min = -0.5;
    nearZero.Max = 0.5;
    nearZero.Pitch = 1 / 24.0;
    PrepareTickFormat(nearZero);
    EXPECT_EQ(FormatTickLabel(nearZero, -0.25, false), QStringLiteral("18:00"));
    EXPECT_EQ(FormatTickLabel(nearZero, -0.25 + 1e-9, false), QStringLiteral("18:00"));
}

// Steps that do not divide a day run on across midnight off the day's multiples of the step;
// each label names its own tick (the tick at 01:00 after 20:00 by five hours read 5:00).
TEST(FormatTickLabel, StepsThatDoNotDivideADayNameTheirOwnTicks)
{
    const struct
    {
        double min, max, pitch;
        QStringList times; // the time of day each major label ends with
    } cases[] = {
        {45001 + 1 / 24.0, 45002 + 2 / 24.0, 5 / 24.0, {"5:00", "10:00", "15:00", "20:00", "1:00"}},
        {45001 + 1420 / 1440.0, 45002 + 20 / 1440.0, 7 / 1440.0,
         {"23:41", "23:48", "23:55", "0:02", "0:09", "0:16"}},
        // A step that divides the day keeps its labels on the day's multiples.
        {45001 + 20 / 24.0, 45002 + 4 / 24.0, 2 / 24.0, {"20:00", "22:00", "", "2:00", "4:00"}},
    };
    for (const auto& c : cases) {
        TDrawAxis axis = TimeAxis(c.min, c.max, c.pitch);
        PrepareTickFormat(axis);
        const std::vector<double> ticks = TickValues(axis, 0, true);
        ASSERT_EQ(ticks.size(), std::size_t(c.times.size())) << c.pitch;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const QString label = FormatTickLabel(axis, ticks[i], false);
            const QString expected = c.times[qsizetype(i)];
            if (expected.isEmpty())
                EXPECT_FALSE(label.contains(u':')) << label.toStdString();
            else
                EXPECT_TRUE(label.endsWith(QStringLiteral("\\n") + expected)) << label.toStdString();
        }
    }
}

} // namespace

namespace {

// Six hundred decades on 170 mm: a labelled tick every hundred decades on X, every fifty on a
// 200 mm Y, minors at whole fractions of that step; a few decades keep every decade and its
// multiples.
TEST(TickPositions, ManyDecadesAreLabelledEveryNthDecade)
{
    const struct
    {
        double min, max;
        int length;
        bool isX;
        int step;
        std::size_t majors;
        std::size_t minors;
    } cases[] = {
        {-301, 301, 17000, true, 100, 7, 24},  // minors every 20 decades
        {-301, 301, 20000, false, 50, 13, 48}, // every 10
        // Every decade between the majors, and 5.7 mm decades keep their minors 2..9.
        {0, 30, 17000, true, 5, 7, 24 + 30 * 8},
        {0, 4, 17000, true, 1, 5, 32},        // 2..9 times each decade
        {0, 4, 2000, false, 2, 3, 2 + 4 * 8}, // a short Y: every other decade, 5 mm decades
    };
    for (const auto& c : cases) {
        TDrawAxis axis;
        axis.Kind = akLog;
        axis.Min = c.min;
        axis.Max = c.max;
        axis.Pitch = 1;
        axis.SubCount = 5;
        SetAxisGeometry(axis, 0, c.length);
        EXPECT_EQ(LogDecadeStep(axis, c.isX), c.step) << c.max;
        std::vector<int> list;
        const double first = TickPositions(axis, list, 0, c.isX);
        EXPECT_EQ(list.size(), c.majors) << c.max;
        EXPECT_EQ(std::fmod(first, c.step), 0) << c.max;
        TickPositions(axis, list, -1, c.isX);
        EXPECT_EQ(list.size(), c.minors) << c.max;
        // The labels follow the majors' step.
        EXPECT_EQ(FormatTickLabel(axis, first + MajorTickStep(axis, c.isX), false),
                  QStringLiteral("10^") + QString::number(first + c.step))
            << c.max;
    }
}

// A Y axis labels every decade while a label, measured by the drawing, fits a decade: six
// decades on 45 mm take labels up to 7.5 mm tall with their gap.
TEST(TickPositions, DecadesOfAYAxisCountFromTheLabelSpacing)
{
    const struct
    {
        int spacing;
        int step;
    } cases[] = {{550, 1}, {750, 1}, {770, 2}, {0, 2}, {1600, 5}};
    for (const auto& c : cases) {
        TDrawAxis axis;
        axis.Kind = akLog;
        axis.Min = 0;
        axis.Max = 6;
        axis.Pitch = 1;
        axis.LabelSpacing = c.spacing;
        SetAxisGeometry(axis, 0, 4500);
        EXPECT_EQ(LogDecadeStep(axis, false), c.step) << c.spacing;
    }
}

// Pitches below a millisecond tick in tenths, hundredths, ... of one, and their labels show the
// digits that tell them apart.
TEST(FormatTickLabel, SubMillisecondPitchesTickAndReadApart)
{
    const double ms = 1 / 86400000.0;
    const double t0 = At(2024, 5, 1, 14, 20, 0);
    const struct
    {
        double pitch;
        double span;
        std::size_t ticks;
        const char* second; // label of the second tick
    } cases[] = {
        {0.2 * ms, ms, 6, "14:20:00.0002"},
        {0.5 * ms, 3 * ms, 7, "14:20:00.0005"},
        {0.01 * ms, 0.05 * ms, 6, "14:20:00.00001"},
        {1 * ms, 5 * ms, 6, "14:20:00.001"},
    };
    for (const auto& c : cases) {
        TDrawAxis axis = TimeAxis(t0, t0 + c.span, c.pitch, 17000);
        std::vector<int> list;
        const double first = TickPositions(axis, list, 0, true);
        ASSERT_EQ(list.size(), c.ticks) << c.second;
        PrepareTickFormat(axis);
        QStringList labels;
        for (std::size_t i = 0; i < list.size(); ++i)
            labels.append(FormatTickLabel(axis, first + i * axis.Pitch, i == 0));
        EXPECT_EQ(labels[1], QString::fromLatin1(c.second)) << labels.join(u'|').toStdString();
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
            << labels.join(u'|').toStdString();
    }
}

} // namespace

namespace {

// A day before 1900 has its calendar day and year like any other: the labels after the first
// name the time alone, as on a day of 2023.
TEST(PrepareTickFormat, DaysBefore1900KnowTheirDayAndYear)
{
    using namespace TimeLabelFlags;
    for (const int year : {1600, 2023}) {
        TDrawAxis axis;
        axis.Kind = akTimeAuto;
        axis.Min = EncodeDate(year, 7, 13) + 0.25;
        axis.Max = EncodeDate(year, 7, 13) + 0.75;
        axis.Pitch = 1 / 24.0;
        PrepareTickFormat(axis);
        EXPECT_EQ(axis.LabelDecimals & (SameYear | SameDay), SameYear | SameDay) << year;
        EXPECT_EQ(FormatTickLabel(axis, EncodeDate(year, 7, 13) + 0.5, false), QStringLiteral("12:00")) << year;
    }
}

} // namespace

namespace {

// Steps of 0.2 near 1e14 are a dozen units in the last place of a double: the doubles nearest
// the ticks lie up to a unit off the multiples their labels name, which set the labels a tenth
// of a step uneven. Each tick stands where its multiple lies, a step from the next.
TEST(TickPositions, DecimalStepsAtLargeMagnitudesStandEvenly)
{
    for (const double at : {86133286171297.2, -187204571132045.0, 7.038445089386e13}) {
        TDrawAxis axis;
        axis.Kind = akNormalAuto;
        axis.Min = at;
        axis.Max = at + 2.4;
        axis.Pitch = 0.2;
        axis.SubCount = 2;
        SetAxisGeometry(axis, 0, 24000); // some 2000 page units a step
        for (const int count : {0, 2}) {
            std::vector<int> list;
            TickPositions(axis, list, count, true);
            ASSERT_GE(list.size(), 10u) << at;
            // The ends are doubles too: a step is 0.2 of their span.
            const double step = 24000 * (count == 0 ? 0.2 : 0.1) / (axis.Max - axis.Min);
            for (std::size_t i = 1; i < list.size(); ++i) {
                const double apart = list[i] - list[i - 1];
                // Minors leave out the majors' places: two sub-steps across one of them.
                EXPECT_TRUE(std::fabs(apart - step) <= 1 || (count == 2 && std::fabs(apart - 2 * step) <= 1))
                    << at << " count " << count << ": " << list[i - 1] << " to " << list[i];
            }
        }
    }
}

// The value a tick stands for is the multiple of the pitch's decimal text nearest its double:
// -805074367950214.75 is the double of a tick at -805074367950214.8 by 0.6, and
// -805074367950214.5 the sub-step it is; near the ordinary
// magnitudes, and off the pitch's grid, a value stays as it is.
TEST(TickValueExtended, NamesTheMultipleATickStandsFor)
{
    TDrawAxis axis;
    axis.Kind = akNormalFixed;
    axis.Pitch = 0.6;
    axis.SubCount = 2;
    // Within a thousandth: a long double holds these to some ten-thousandths.
    EXPECT_NEAR(double(TickValueExtended(axis, -805074367950214.75) + 805074367950214.8L), 0, 1e-3);
    EXPECT_NEAR(double(TickValueExtended(axis, -805074367950214.5) + 805074367950214.5L), 0, 1e-3)
        << "a sub-step of 0.3";
    EXPECT_EQ(static_cast<double>(TickValueExtended(axis, 1.2)), 1.2);
    EXPECT_EQ(TickValueExtended(axis, 1.25), 1.25L);
    axis.Kind = akLog;
    const double decade = 2.0000000000000004;
    EXPECT_EQ(TickValueExtended(axis, decade), static_cast<long double>(decade));
}

// A time axis spanning more of its pitches than the tick lists hold (beside a panel of a given
// pitch far finer than its range), or less than one and a half of them with fewer than two of
// its majors on it, is ticked at a power of ten of its pitch, in the calendar or beyond it, and
// every label names its own tick: a tenth of a five-day pitch is noon of every other tick. One
// major alone names no scale.
TEST(TickPositions, TimeAxesOfTooManyOrTooFewPitchesStillTickAndLabel)
{
    const struct
    {
        const char* Name;
        double Min, Max, Pitch;
    } cases[] = {
        {"0.1 ms over three years", 1794797.59, 1795954.99, 1e-4 / 86400},
        {"5 s over five days", 2495022.08, 2495026.68, 5.0 / 86400},
        {"0.2 ms beyond the calendar", -1155127972.86, 1159686841.95, 0.2e-3 / 86400},
        {"20 days over sixteen", 1253526.39, 1253542.46, 20},
        {"5 days over four", 2880925.2, 2880929.3, 5},
        {"45 days over forty", 2259878.0, 2259918.5, 45},
        {"1.4 days by the day from six, one midnight on it", At(2023, 3, 20, 6), At(2023, 3, 20, 6) + 1.4, 1},
        {"1.2 hours by the hour from half past eight", At(2023, 3, 20, 8, 30), At(2023, 3, 20, 9, 42), 1 / 24.0},
        {"40 days by the month from the tenth, one first of a month on it", At(2023, 3, 10), At(2023, 4, 19),
         30},
    };
    for (const auto& c : cases) {
        TDrawAxis axis = TimeAxis(c.Min, c.Max, c.Pitch);
        PrepareTickFormat(axis);
        const std::vector<double> ticks = TickValues(axis, 0, false);
        EXPECT_LE(ticks.size(), 101u) << c.Name;
        if (ticks.size() < 2) {
            ADD_FAILURE() << c.Name << ": " << ticks.size() << " majors";
            continue;
        }
        QStringList labels;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_GE(ticks[i], c.Min - 0.01 * (ticks[1] - ticks[0])) << c.Name;
            EXPECT_LE(ticks[i], c.Max + 0.01 * (ticks[1] - ticks[0])) << c.Name;
            labels.append(FormatTickLabel(axis, ticks[i], i == 0));
        }
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
            << c.Name << ": " << labels.join(u'|').toStdString();
    }
}

// A time axis from one to one and a half of its pitches long, as the automatic range makes it
// (its ends on multiples of the pitch), keeps its pitch: its two majors stand a pitch apart
// and are labelled with their dates alone, as the pitch's whole days ask.
TEST(TickPositions, ATimeAxisOfAboutOnePitchKeepsItsPitch)
{
    const double monday = At(2023, 3, 20); // a multiple of five days
    ASSERT_EQ(std::fmod(monday, 5), 0);
    const struct
    {
        const char* Name;
        double Min, Max, Pitch;
        std::vector<double> Majors;
    } cases[] = {
        {"5 days by 5", monday, monday + 5, 5, {monday, monday + 5}},
        {"6 days by 5", monday, monday + 6, 5, {monday, monday + 5}},
        {"7 days by 5", monday, monday + 7, 5, {monday, monday + 5}},
        {"1.4 hours by the hour",
         monday + 8 / 24.0,
         monday + 9.4 / 24,
         1 / 24.0,
         {monday + 8 / 24.0, monday + 9 / 24.0}},
        // A pitch and a half keeps its pitch with one major on it: 36 hours from six in the
        // morning, by the day.
        {"36 hours by the day from six", monday + 0.25, monday + 1.75, 1, {monday + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDrawAxis axis = TimeAxis(c.Min, c.Max, c.Pitch);
        PrepareTickFormat(axis);
        const std::vector<double> majors = TickValues(axis, 0, true);
        ASSERT_EQ(majors.size(), c.Majors.size());
        for (std::size_t i = 0; i < majors.size(); ++i)
            EXPECT_NEAR(majors[i], c.Majors[i], 1e-9);
        EXPECT_DOUBLE_EQ(MajorTickStep(axis, true), c.Pitch);
        if (majors.size() < 2)
            continue;
        // The labels name the majors' moments and nothing finer.
        const QString second = FormatTickLabel(axis, majors[1], false);
        EXPECT_NE(FormatTickLabel(axis, majors[0], true), second);
        EXPECT_EQ(second.contains(QLatin1Char(':')), c.Pitch < 1) << second.toStdString();
    }
}

// A pitch of days that is no whole number of months steps by its days: 45 days is a month and a
// half, not a month.
TEST(TickPositions, APitchOfDaysThatIsNoWholeNumberOfMonthsStepsByItsDays)
{
    const double start = At(2023, 1, 1);
    for (const double pitch : {45.0, 50.0, 75.0}) {
        SCOPED_TRACE(pitch);
        TDrawAxis axis = TimeAxis(start, start + 4 * pitch, pitch);
        PrepareTickFormat(axis);
        const std::vector<double> majors = TickValues(axis, 0, true);
        ASSERT_GE(majors.size(), 3u);
        for (std::size_t i = 1; i < majors.size(); ++i)
            EXPECT_NEAR(majors[i] - majors[i - 1], pitch, 1e-9);
        EXPECT_DOUBLE_EQ(MajorTickStep(axis, true), pitch);
    }
}

} // namespace
