// The ticks of an axis as values: what the grid, the tick marks and the labels of a panel are
// drawn from.
#include <gtest/gtest.h>

#include "platform/rtl/DateTimeText.h"
#include "scale/SubDivision.h"
#include "scale/Ticks.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

double Day(int year, int month, int day)
{
    return EncodeDate(year, month, day);
}

TDrawAxis Axis(int kind, double min, double max, double pitch, int sub, int length)
{
    TDrawAxis axis;
    axis.Kind = kind;
    axis.Min = min;
    axis.Max = max;
    axis.Pitch = pitch;
    axis.SubCount = sub;
    SetAxisGeometry(axis, 0, length);
    return axis;
}

void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i])))
            << what << " #" << i;
}

// The decades of the multiples 2..9 of decades first..last-1.
std::vector<double> Multiples(int first, int last)
{
    std::vector<double> out;
    for (int k = first; k < last; ++k)
        for (int m = 2; m <= 9; ++m)
            out.push_back(k + std::log10(double(m)));
    return out;
}

// Majors and minors of linear and logarithmic axes, in order from Min to Max, the minors
// leaving out the places of the majors.
TEST(AxisTicks, MajorAndMinorValuesOfLinearAndLogAxes)
{
    const struct
    {
        const char* what;
        TDrawAxis axis;
        bool isX;
        std::vector<double> major;
        std::vector<double> minor;
    } cases[] = {
        {"0..10 by 2, halves",
         Axis(akNormalAuto, 0, 10, 2, 2, 10000),
         true,
         {0, 2, 4, 6, 8, 10},
         {1, 3, 5, 7, 9}},
        {"ends off the grid",
         Axis(akNormalAuto, 0.5, 5.5, 1, 2, 10000),
         true,
         {1, 2, 3, 4, 5},
         {0.5, 1.5, 2.5, 3.5, 4.5, 5.5}},
        {"reversed", Axis(akNormalAuto, 10, 0, -5, 5, 10000), false, {10, 5, 0}, {9, 8, 7, 6, 4, 3, 2, 1}},
        {"below zero, fifths",
         Axis(akNormalAuto, -1, 0, 0.5, 5, 10000),
         true,
         {-1, -0.5, 0},
         {-0.9, -0.8, -0.7, -0.6, -0.4, -0.3, -0.2, -0.1}},
        // A logarithmic axis ticks decades, its minors are the multiples 2..9 of each decade.
        {"log, three decades", Axis(akLog, 0, 3, 1, 5, 17000), true, {0, 1, 2, 3}, Multiples(0, 3)},
        {"log from a multiple",
         Axis(akLog, std::log10(3.0), 2, 1, 5, 17000),
         true,
         {1, 2},
         [] {
             std::vector<double> m = Multiples(0, 2);
             m.erase(m.begin()); // 2 lies below the axis' 3
             return m;
         }()},
    };
    for (const auto& c : cases) {
        const TAxisTicks ticks = AxisTicks(c.axis, c.isX);
        ExpectValues(ticks.Major, c.major, c.what);
        ExpectValues(ticks.Minor, c.minor, c.what);
    }
}

// Decades too close for a label each: the majors step over decades, the whole decades between
// them are minors, and decades long enough keep their multiples too.
TEST(AxisTicks, CrowdedDecadesStepOverDecades)
{
    // 30 decades on 170 mm: a label every 5 decades, 5.7 mm a decade.
    const TAxisTicks ticks = AxisTicks(Axis(akLog, 0, 30, 1, 5, 17000), true);
    ExpectValues(ticks.Major, {0, 5, 10, 15, 20, 25, 30}, "majors");
    std::vector<double> minor;
    for (int k = 0; k <= 30; ++k)
        if (k % 5 != 0)
            minor.push_back(k);
    const std::vector<double> multiples = Multiples(0, 30);
    minor.insert(minor.end(), multiples.begin(), multiples.end());
    ExpectValues(ticks.Minor, minor, "minors");

    // The same decades on 100 mm (3.3 mm a decade): the same labelled decades, and no room for
    // the multiples.
    const TAxisTicks shorter = AxisTicks(Axis(akLog, 0, 30, 1, 5, 10000), true);
    ExpectValues(shorter.Major, ticks.Major, "majors, shorter");
    ExpectValues(shorter.Minor, std::vector<double>(minor.begin(), minor.begin() + 24), "minors, shorter");
}

// A month or year step starts on the first boundary at or past Min and steps on by the
// calendar: every major stands at the moment its label names (the first of its month or year),
// and the minors divide each calendar step, the one before the first major and the one after
// the last too, into the axis' sub-divisions.
TEST(AxisTicks, TimeStepsOfMonthsAndYears)
{
    const double month = static_cast<double>(DaysPerMonth);
    const double year = static_cast<double>(DaysPerYear);
    const struct
    {
        const char* what;
        TDrawAxis axis;
        std::vector<double> boundaries; // the majors, with one boundary more on each side
    } cases[] = {
        {"months from 20 January",
         Axis(akTimeAuto, Day(2021, 1, 20), Day(2021, 6, 10), month, 3, 14100),
         {Day(2021, 1, 1), Day(2021, 2, 1), Day(2021, 3, 1), Day(2021, 4, 1), Day(2021, 5, 1), Day(2021, 6, 1),
          Day(2021, 7, 1)}},
        {"quarters over a year",
         Axis(akTimeAuto, Day(2020, 12, 15), Day(2022, 1, 10), 3 * month, 3, 17000),
         {Day(2020, 10, 1), Day(2021, 1, 1), Day(2021, 4, 1), Day(2021, 7, 1), Day(2021, 10, 1), Day(2022, 1, 1),
          Day(2022, 4, 1)}},
        {"two years from mid 2003",
         Axis(akTimeAuto, Day(2003, 7, 1), Day(2012, 3, 1), 2 * year, 2, 17000),
         {Day(2002, 1, 1), Day(2004, 1, 1), Day(2006, 1, 1), Day(2008, 1, 1), Day(2010, 1, 1), Day(2012, 1, 1),
          Day(2014, 1, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TAxisTicks ticks = AxisTicks(c.axis, true);
        ExpectValues(ticks.Major, std::vector<double>(c.boundaries.begin() + 1, c.boundaries.end() - 1), "majors");
        std::vector<double> minors;
        for (std::size_t i = 0; i + 1 < c.boundaries.size(); ++i)
            for (int j = 1; j < c.axis.SubCount; ++j) {
                const double v = c.boundaries[i] + j * (c.boundaries[i + 1] - c.boundaries[i]) / c.axis.SubCount;
                if (v >= c.axis.Min && v <= c.axis.Max)
                    minors.push_back(v);
            }
        ExpectValues(ticks.Minor, minors, "minors");
    }
}

// The right-hand axis labels the heights of the Y ticks with steps of its own that end at the
// last step at or below its Max (or a hundredth of a step above it).
TEST(FollowingTickValues, StepsOfTheAxisEndingAtItsMax)
{
    const struct
    {
        double min, max, pitch;
        std::size_t count;
        std::vector<double> values;
    } cases[] = {
        {0, 50, 10, 4, {20, 30, 40, 50}}, {0, 47, 10, 3, {20, 30, 40}}, {0, 29.95, 10, 3, {10, 20, 30}},
        {-3, -1, 0.5, 3, {-2, -1.5, -1}}, {0, 50, 10, 0, {}},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.max) + " by " + std::to_string(c.pitch);
        ExpectValues(FollowingTickValues(Axis(akNormalAuto, c.min, c.max, c.pitch, 5, 10000), c.count, false),
                     c.values, what.c_str());
    }
}

} // namespace
