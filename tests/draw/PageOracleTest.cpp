// Pages judged as their reader judges them: each label read back into the value it names, every
// point mapped through the printed labels onto the page and looked for there (PageOracle.h).
// The pages that used to print a wrong number or hide data without a word are kept by name;
// seeded random pages of every kind of axis follow.
#include "tests/draw/PageOracle.h"

#include "model/NoValue.h"

#include "model/AxisTable.h"

#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace {

using oracle::TAxisPlan;
using oracle::TPagePlan;

std::vector<double> Ramp(double lo, double hi, int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(n > 1 ? lo + (hi - lo) * i / (n - 1) : lo);
    return v;
}

std::vector<double> Sine(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(std::sin(i * 0.1) * 0.99);
    return v;
}

std::vector<double> LogRamp(double loExp, double hiExp, int n)
{
    std::vector<double> v;
    for (const double e : Ramp(loExp, hiExp, n))
        v.push_back(std::pow(10.0, e));
    return v;
}

TAxisPlan Axis(int kind, std::vector<double> values, std::optional<double> pitch = std::nullopt)
{
    TAxisPlan a;
    a.Kind = kind;
    a.Values = std::move(values);
    a.Pitch = pitch;
    return a;
}

// One panel of Y (and R) over X.
TPagePlan Page(const char* name, TAxisPlan x, TAxisPlan y, std::optional<TAxisPlan> r = std::nullopt)
{
    TPagePlan page;
    page.Name = QString::fromLatin1(name);
    page.X = std::move(x);
    page.Y = {std::move(y)};
    page.R = {std::move(r)};
    return page;
}

// 2024-05-01 and 1600-07-13 as date-times; before 1900 the time of day is a negative fraction.
constexpr double May2024 = 45413;
double DateTime(double day, double time)
{
    return day < 0 ? day - time : day + time;
}

std::vector<double> Times(double day, double from, double step, int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        const double c = day + from + step * i;
        const double whole = std::floor(c);
        v.push_back(DateTime(whole, c - whole));
    }
    return v;
}

std::string Report(const TPagePlan& page, const oracle::TVerdict& verdict)
{
    std::string out = page.Name.toStdString() + ":\n" + verdict.Faults.join(u'\n').toStdString();
    out += "\nstatus: " + verdict.Status.toStdString();
    return out;
}

void ExpectSound(const TPagePlan& page)
{
    const oracle::TVerdict verdict = oracle::JudgePage(page);
    EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
}

TEST(PageOracle, ReadsLabelsBackIntoTheirValues)
{
    double day = NAN;
    const struct
    {
        const char* Text;
        double Value;
    } times[] = {
        {"5/1/2024\n6:00", May2024 + 0.25},
        {"12:00", May2024 + 0.5},
        {"5/2", May2024 + 1},
        {"7/13/1600\n0:15", -109377 + 0.25 / 24},
        {"1:30:15", -109377 + (1.5 * 3600 + 15) / 86400},
    };
    for (const auto& t : times) {
        const oracle::TLabelReading r = oracle::ReadTimeLabel(QString::fromLatin1(t.Text), day);
        ASSERT_TRUE(r.Ok) << t.Text;
        EXPECT_NEAR(r.Value, t.Value, 1e-9) << t.Text;
    }
    EXPECT_DOUBLE_EQ(oracle::ContinuousDays(-109377.25), -109377 + 0.25);
    EXPECT_DOUBLE_EQ(oracle::ReadNumberLabel(QStringLiteral("1.5*10^-3"), 0, 0).Value, 1.5e-3);
    EXPECT_DOUBLE_EQ(oracle::ReadNumberLabel(QStringLiteral("45.6"), -3, 12.3).Value, 12.3456);
    EXPECT_DOUBLE_EQ(oracle::ReadNumberLabel(QStringLiteral("1,250"), 0, 0).Value, 1250);
}

// Offsets written once beside labels, with the digits they need: read with the offset rounded
// to a whole number, 12.3456 was labelled as 12.0456.
TEST(PageOracle, LabelsWrittenFromAnOffsetNameTheirValues)
{
    ExpectSound(Page("offset 12.3456 on X", Axis(akNormalAuto, Ramp(12.34560, 12.34575, 40)),
                     Axis(akNormalAuto, Ramp(0, 1, 40))));
    ExpectSound(Page("offset 75.59 on Y", Axis(akNormalAuto, Ramp(0, 1, 40)),
                     Axis(akNormalAuto, Ramp(75.5899, 75.5901, 40))));
    ExpectSound(Page("offset near 5.2e-11 on Y", Axis(akNormalAuto, Ramp(0, 1, 40)),
                     Axis(akNormalAuto, Ramp(5.20001e-11, 5.20009e-11, 40))));
    // An offset of 1.5e214 is no whole number of 10^211 in a double: it was written in
    // scientific notation between the labels' own powers of ten, and could not be read.
    TAxisPlan hugeX = Axis(akNormalFixed, Ramp(1.5418935850554394e+214, 1.5419580414552467e+214, 9));
    hugeX.Min = 1.5418871394154586e+214;
    hugeX.Max = 1.5419644870952275e+214;
    TPagePlan huge = Page("offset near 1.5e214 on X", hugeX, Axis(akNormalAuto, Ramp(0, 1, 9)));
    huge.PaperMm = QSize(420, 297);
    huge.Limit = 1e305;
    ExpectSound(huge);
}

// Labels whose span is small against their values, on a sheet that leaves them little room beside
// the axis: written as differences from an offset as near them as the span allows, the labels are
// as short as they can be and every one is printed; from a rounder offset they are longer, and
// on the small sheet they have no room at all. An axis of given ends whose values, written whole,
// have no room, but fit written with their power of ten, is written so and needs no offset: each
// label names its value by itself (1.0004*10^12, not 400000000 beside +10^12).
TEST(PageOracle, CrampedLabelsAreWrittenFromTheNearestOffset)
{
    const struct
    {
        const char* Name;
        int SheetMm;
        double Lo, Hi;
        const char* Labels;
        const char* Offset;
        bool GivenEnds = false;
    } cases[] = {
        {"seven units above 1234561 on 60 x 60 mm", 60, 1234561, 1234568, "8|6|4|2|0", "+1234560"},
        {"seven units above 987654321 on 100 x 100 mm", 100, 987654321, 987654328, "9|8|7|6|5|4|3|2|1|0",
         "+987654320"},
        {"seven units above 45612 on 100 x 100 mm", 100, 45612, 45619, "0|-1|-2|-3|-4|-5|-6|-7|-8|-9", "+45620"},
        {"0.07 above 12345.61 on 100 x 100 mm", 100, 12345.61, 12345.68,
         "0.09|0.08|0.07|0.06|0.05|0.04|0.03|0.02|0.01|0.00", "+12345.6"},
        {"given ends 10^12 .. 1.0008*10^12 on 225 x 225 mm", 225, 1e12, 1.0008e12,
         "1.0008*10^12|1.0007*10^12|1.0006*10^12|1.0005*10^12|1.0004*10^12|1.0003*10^12|1.0002*10^12|"
         "1.0001*10^12|1.0000*10^12",
         "", true},
        {"given ends 10^11 .. 1.0008*10^11 on 210 x 210 mm", 210, 1e11, 1.0008e11,
         "100.08*10^9|100.07*10^9|100.06*10^9|100.05*10^9|100.04*10^9|100.03*10^9|100.02*10^9|100.01*10^9|"
         "100.00*10^9",
         "", true},
    };
    for (const auto& c : cases) {
        TAxisPlan values = Axis(c.GivenEnds ? akNormalFixed : akNormalAuto, Ramp(c.Lo, c.Hi, 20));
        if (c.GivenEnds) {
            values.Min = c.Lo;
            values.Max = c.Hi;
        }
        TPagePlan page = Page(c.Name, Axis(akNormalAuto, Ramp(0, 1, 20)), values);
        page.PaperMm = QSize(c.SheetMm, c.SheetMm);
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
        const auto y = std::find_if(verdict.Labels.begin(), verdict.Labels.end(),
                                    [](const auto& l) { return l.first == QLatin1String("Y1"); });
        ASSERT_NE(y, verdict.Labels.end()) << c.Name;
        EXPECT_EQ(y->second.join(u'|').toStdString(), c.Labels) << c.Name;
        QStringList offsets;
        for (const auto& [axis, offset] : verdict.Offsets)
            offsets.append(axis + u' ' + offset);
        EXPECT_EQ(offsets.join(QStringLiteral("; ")).toStdString(), *c.Offset ? std::string("Y1 ") + c.Offset : "")
            << c.Name << ": " << verdict.Status.toStdString();
    }
}

// A log axis over one value: a value just above a power of ten, or small with a large mantissa,
// fell outside the decades chosen for it.
TEST(PageOracle, ALogAxisOverAConstantHoldsIt)
{
    for (const double c : {1013.25, 9e-5, 11.0, 120000.0, 1.05e11, 8.6e-6, 9.5e-7, 5.0, 0.5}) {
        TPagePlan page = Page("", Axis(akNormalAuto, Ramp(0, 1, 10)), Axis(akLog, std::vector<double>(10, c)));
        page.Name = QStringLiteral("log Y over the constant %1").arg(c);
        ExpectSound(page);
    }
}

// Values below about 1e-161, where the product of two differences underflows: the ticks ran on
// past the axis' end, over the page.
TEST(PageOracle, TinyValuesKeepTheirTicksOnTheAxis)
{
    ExpectSound(Page("a ramp near 1e-162", Axis(akNormalAuto, Ramp(0, 1, 50)),
                     Axis(akNormalAuto, Ramp(1e-162, 3e-162, 50))));
    ExpectSound(Page("X near 1e-200", Axis(akNormalAuto, Ramp(1e-200, 5e-200, 50)),
                     Axis(akNormalAuto, Ramp(0, 1, 50))));
    ExpectSound(Page("R near 1e-160", Axis(akNormalAuto, Ramp(0, 1, 50)), Axis(akNormalAuto, Ramp(0, 1, 50)),
                     Axis(akNormalAuto, Ramp(1e-160, 1.0001e-160, 50))));
}

// Right-hand axes beside Y axes of every kind: each label at the height of the value it names,
// every point inside the panel, and the same scale at the first drawing and the next.
TEST(PageOracle, RightHandAxesBesideEveryKindOfY)
{
    {
        TPagePlan five = Page("R beside a thinned-decade log Y on A4-vert5", Axis(akNormalAuto, Ramp(0, 1, 50)),
                              Axis(akLog, LogRamp(0, 9, 50)), Axis(akNormalAuto, LogRamp(-3, 4, 50)));
        five.BuiltInLayout = 5;
        for (int k = 1; k < 5; ++k) {
            five.Y.push_back(Axis(akNormalAuto, Ramp(0, k, 50)));
            five.R.push_back(std::nullopt);
        }
        ExpectSound(five);
    }
    ExpectSound(Page("R beside a log Y of fewer decades", Axis(akNormalAuto, Ramp(0, 1, 200)),
                     Axis(akLog, LogRamp(0, 3, 200)), Axis(akNormalAuto, LogRamp(-2, 6, 200))));
    ExpectSound(Page("R beside a time Y of a given 5 h pitch", Axis(akNormalAuto, Ramp(0, 1, 60)),
                     Axis(akTimeAuto, Times(May2024, 0.3, 1.0 / 24, 60), 5.0 / 24),
                     Axis(akNormalAuto, Ramp(990, 1200, 60))));
    ExpectSound(Page("R beside a time Y of a given 1.5 h pitch", Axis(akNormalAuto, Ramp(0, 1, 60)),
                     Axis(akTimeAuto, Times(May2024, 0.3, 0.25 / 24, 60), 1.5 / 24),
                     Axis(akNormalAuto, Ramp(990, 1200, 60))));
    ExpectSound(Page("R of a given pitch beside a sine", Axis(akNormalAuto, Ramp(0, 1, 200)),
                     Axis(akNormalAuto, Sine(200)), Axis(akNormalAuto, Ramp(-62.2, -15.4, 200), 2)));
    ExpectSound(Page("a newly assigned R over 990 .. 1200", Axis(akNormalAuto, Ramp(0, 1, 200)),
                     Axis(akNormalAuto, Sine(200)), Axis(akNormalAuto, Ramp(990, 1200, 200))));
}

// Right-hand axes of given ends beside a log panel on 210 x 150 mm: a linear R given 2,000,000
// .. 2,500,000 beside Y over 10 .. 1000 was labelled 10^3 .. 10^6 with every point above the
// panel and nothing said. Ends inside one decade, across decades, over more decades than the
// panel has, a log R, ends the wrong way round, and a linear R given from 0 or down to 0 (which
// has no place on the decades: said, and its values under the decades shown are off the panel).
TEST(PageOracle, RightHandAxesOfGivenEndsBesideALogPanelReadTrue)
{
    const struct
    {
        const char* Name;
        int Kind;
        std::vector<double> Values;
        double Min, Max;
    } cases[] = {
        {"R given inside one decade", akNormalAuto, {2.1e6, 2.3e6, 2.45e6}, 2e6, 2.5e6},
        {"R given across decades", akNormalAuto, {5e3, 4e4, 3e5}, 3e3, 5e5},
        {"R given over more decades than Y", akNormalAuto, {50, 1e4, 2e7}, 20, 3e7},
        {"a log R given inside one decade", akLog, {2.1e6, 2.3e6, 2.45e6}, 2e6, 2.5e6},
        {"R given the wrong way round", akNormalAuto, {2.1e6, 2.3e6, 2.45e6}, 2.5e6, 2e6},
        {"R given below 1", akNormalAuto, {0.021, 0.023, 0.0245}, 0.02, 0.025},
        {"R given from 0", akNormalAuto, {5, 3e4, 2.45e6}, 0, 2.5e6},
        {"R given from 2.5e6 down to 0", akNormalAuto, {5, 3e4, 2.45e6}, 2.5e6, 0},
    };
    for (const auto& c : cases) {
        TAxisPlan right = Axis(c.Kind, c.Values);
        right.Min = c.Min;
        right.Max = c.Max;
        TPagePlan page = Page(c.Name, Axis(akNormalAuto, {1, 2, 3}), Axis(akLog, {10, 100, 1000}), right);
        page.PaperMm = QSize(210, 150);
        ExpectSound(page);
    }
}

// Time labels of given pitches that are not a whole number of their unit: every label names its
// own tick's moment.
TEST(PageOracle, TimeLabelsOfUnevenPitchesNameTheirTicks)
{
    const struct
    {
        const char* Name;
        double From, Step, Pitch;
        int Count;
    } pitches[] = {
        {"1.5 h", 0.3, 0.5 / 24, 1.5 / 24, 60},
        {"90 s", 0.5, 20.0 / 86400, 90.0 / 86400, 60},
        {"1.5 days", 0.5, 0.25, 1.5, 40},
        {"45 days", 0, 7, 45, 50},
    };
    for (const auto& p : pitches) {
        TPagePlan page = Page("", Axis(akTimeAuto, Times(May2024, p.From, p.Step, p.Count), p.Pitch),
                              Axis(akNormalAuto, Ramp(0, 1, p.Count)));
        page.Name = QStringLiteral("time X of a given %1 pitch").arg(QString::fromLatin1(p.Name));
        ExpectSound(page);
    }
}

// Dates before 30 December 1899, whose time of day is a negative fraction: a day of 1600 at
// quarter-hour steps was drawn backwards.
TEST(PageOracle, DatesBefore1900ReadForwards)
{
    ExpectSound(Page("a day in 1600", Axis(akTimeAuto, Times(-109377, 0, 0.25 / 24, 96)),
                     Axis(akNormalAuto, Ramp(0, 1, 96))));
    ExpectSound(Page("a day in 1600 on Y", Axis(akNormalAuto, Ramp(0, 1, 96)),
                     Axis(akTimeAuto, Times(-109377, 0, 0.25 / 24, 96))));
}

// A sheet of 50 x 50 mm with its block list: what has no room is left out and said, nothing
// leaves the sheet or shrinks past reading.
TEST(PageOracle, SmallSheetsLeaveOutWhatTheyCannotHoldAndSaySo)
{
    TPagePlan small = Page("a 50 x 50 mm sheet", Axis(akNormalAuto, Ramp(0, 100, 30)),
                           Axis(akNormalAuto, Ramp(-5, 5, 30)), Axis(akNormalAuto, Ramp(1000, 2000, 30)));
    small.PaperMm = QSize(50, 50);
    small.BlockList = true;
    const oracle::TVerdict verdict = oracle::JudgePage(small);
    EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(small, verdict);
    // The block list at three quarters of the sheet's width has no room for its name there.
    EXPECT_TRUE(verdict.Status.contains(QLatin1String("No room on the sheet")) &&
                verdict.Status.contains(QLatin1String("the block list")))
        << verdict.Status.toStdString();
}

// Seeded random right-hand ranges beside six ordinary Y axes, of every size and place from
// ten-thousandths to epoch microseconds, read back from the page at the first drawing and the
// next.
TEST(PageOracle, RandomRightHandRangesBesideOrdinaryPanels)
{
    const struct
    {
        double Lo, Hi;
    } panels[] = {{-1, 0.99}, {0, 9.7}, {3, 47}, {123.4, 129.9}, {-0.37, 1.23}, {0.0031, 0.0047}};
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 40; ++i) {
        const double magnitude = std::pow(10.0, -4 + 19 * unit(random));
        const double centre = (unit(random) < 0.3 ? -1 : 1) * magnitude * (0.1 + unit(random));
        const double width = magnitude * std::pow(10.0, -7 * unit(random)) * (0.05 + 2 * unit(random));
        for (const auto& p : panels) {
            TPagePlan page = Page("", Axis(akNormalAuto, Ramp(0, 1, 30)), Axis(akNormalAuto, Ramp(p.Lo, p.Hi, 30)),
                                  Axis(akNormalAuto, Ramp(centre - width / 2, centre + width / 2, 30)));
            page.Name = QStringLiteral("R %1 .. %2 beside Y %3 .. %4")
                            .arg(centre - width / 2, 0, 'g', 17)
                            .arg(centre + width / 2, 0, 'g', 17)
                            .arg(p.Lo)
                            .arg(p.Hi);
            ExpectSound(page);
        }
    }
}

// Seeded random pages that once failed, kept as they are drawn. Right-hand time axes beside a
// panel of a given pitch far finer than its range, or shorter than one pitch, had no labels and
// nothing said; data all beyond the missing marker (1e40, below the page's limit) ranged from
// 0; offsets of 1e214 were written in scientific notation; steps of 0.2 near 1e14 stood a
// tenth of a step off their labels, and labels by 0.6 near 8e14 named the doubles a unit off
// their ticks (24098). The judge read labels beside such offsets in doubles (375,
// 4522) and held grid lines a hundredth of a step past an end for leaving the plot (6391).
TEST(PageOracle, PagesThatFailedOnceReadTrue)
{
    const std::uint64_t seeds[] = {
        375,  403,  432,  564,  730,  742,  810,  1078, 1281, 1338, 1345, 1455, 1463, 1526, 1989, 2097, 2188,
        2278, 2705, 2715, 2740, 2776, 2781, 3179, 3472, 3592, 3642, 3703, 3735, 3831, 3908, 3915, 4386, 4394,
        4522, 4813, 4867, 4908, 4935, 5201, 5207, 5328, 5446, 5761, 6082, 6198, 6391, 7082, 7656, 8009, 8059,
        8090, 8139, 8349, 8402, 8463, 8802, 8866, 9003, 9136, 9390, 9417, 9465, 9474, 9495, 9501, 9816, 24098,
    };
    for (const std::uint64_t seed : seeds) {
        const TPagePlan page = oracle::RandomPage(seed);
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
    }
}

// Seeded random pages: linear, log and time axes, one to five panels, right-hand axes beside
// each kind of Y, given pitches and ends, magnitudes from 1e-300 to 1e300, constants, single
// points, dates from 1600 to 9999, sheets from 50 x 50 mm to A3; each at its first drawing and
// the next. A failing seed prints its page as source, to be kept in the table above.
TEST(PageOracle, RandomPagesReadTrue)
{
    QStringList failed;
    // Three hundred pages take a few seconds; KURVEX_ORACLE_PAGES asks for more, and
    // KURVEX_ORACLE_FIRST starts elsewhere than at seed 1.
    const std::uint64_t pages = qEnvironmentVariableIsSet("KURVEX_ORACLE_PAGES")
                                    ? qEnvironmentVariable("KURVEX_ORACLE_PAGES").toULongLong()
                                    : 300;
    const std::uint64_t first = qEnvironmentVariableIsSet("KURVEX_ORACLE_FIRST")
                                    ? qEnvironmentVariable("KURVEX_ORACLE_FIRST").toULongLong()
                                    : 1;
    for (std::uint64_t seed = first; seed < first + pages; ++seed) {
        const TPagePlan page = oracle::RandomPage(seed);
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        if (verdict.Faults.isEmpty())
            continue;
        if (failed.size() < 10)
            ADD_FAILURE() << Report(page, verdict) << "\npage: " << oracle::PageSource(page).toStdString();
        failed.append(QString::number(seed));
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " pages fail, seeds "
                                  << failed.join(u' ').toStdString();
}

// A log axis shows the positive values of a block that also has 0 or negative ones, whether
// its ends are automatic or given: a single 0 among the X values of a log X hid every mark of
// the block, and so did one among those of a log R.
TEST(PageOracle, ALogAxisShowsThePositiveValuesBesideZeroAndBelow)
{
    const struct
    {
        const char* Name;
        bool OnR;
        double Bad;
        bool Given;
    } cases[] = {
        {"a 0 on a log X", false, 0, false},
        {"a negative value on a log X", false, -3e-13, false},
        {"a 0 on a log X of given ends", false, 0, true},
        {"a 0 on a log R beside a log Y", true, 0, false},
    };
    for (const auto& c : cases) {
        std::vector<double> values = LogRamp(-14, -12, 20);
        values[5] = c.Bad;
        TAxisPlan log = Axis(akLog, values);
        if (c.Given) {
            log.Min = 5e-15;
            log.Max = 3e-12;
        }
        TPagePlan page = c.OnR ? Page("", Axis(akNormalAuto, Ramp(0, 1, 20)), Axis(akLog, LogRamp(0, 3, 20)), log)
                               : Page("", log, Axis(akNormalAuto, Ramp(0, 1, 20)));
        page.Name = QString::fromLatin1(c.Name);
        ExpectSound(page);
    }
}

// The pages of faults met by a user, each judged whole: a page title over the X title and
// offset on A4 at 20 points, over the exponent of the top log label on 60 x 60 mm; a long title
// cut at the sheet's right edge in a bitmap; a log axis over a constant in a 7 mm panel with no
// labels and nothing said; a right-hand axis beside a log panel in negative decades with its data
// above the panel; right-hand labels near 3.9e14 uneven and off their values.
TEST(PageOracle, PagesUsersMetReadTrue)
{
    std::vector<TPagePlan> pages;
    {
        TPagePlan p = Page("lower title at 20 points on A4", Axis(akNormalAuto, Ramp(73.5860918, 73.5860919, 20)),
                           Axis(akNormalAuto, Ramp(0, 1, 20)));
        p.ScalePt = p.AxisPt = p.TitlePt = 20;
        p.Title1.clear();
        pages.push_back(p);
    }
    {
        TPagePlan p = Page("upper title over 10^300 on 60 x 60 mm", Axis(akNormalAuto, Ramp(0, 1, 20)),
                           Axis(akLog, LogRamp(296.3, 299.3, 20)));
        p.PaperMm = QSize(60, 60);
        p.TitlePt = 19;
        p.Title2.clear();
        pages.push_back(p);
    }
    for (const QSize sheet : {QSize(70, 100), QSize(210, 297)}) {
        TPagePlan p = Page("a long title at 14 points", Axis(akNormalAuto, Ramp(0, 20, 20)),
                           Axis(akNormalAuto, Ramp(0, 400, 20)));
        p.PaperMm = sheet;
        p.TitlePt = 14;
        p.Title1 = QStringLiteral("Pressure, temperature and humidity of the northern stations with in levels");
        if (sheet.width() > 100)
            p.Title1 = (p.Title1 + u' ').repeated(3).trimmed();
        pages.push_back(p);
    }
    {
        TPagePlan p = Page("a log constant of 6.3e298 in a small panel", Axis(akNormalAuto, Ramp(0, 9, 10)),
                           Axis(akLog, std::vector<double>(10, 6.3e298)));
        p.PaperMm = QSize(80, 80);
        p.BlockList = true;
        pages.push_back(p);
    }
    for (const double top : {1.93e-129, 5e-3}) {
        TAxisPlan y = Axis(akLog, LogRamp(std::log10(top) - 2, std::log10(top), 10));
        y.Min = top / 122;
        y.Max = top;
        TPagePlan p = Page("R beside a log Y of given ends in negative decades", Axis(akNormalAuto, Ramp(0, 9, 10)),
                           y, Axis(akLog, std::vector<double>(10, 34788)));
        pages.push_back(p);
    }
    {
        TPagePlan p = Page("R near 3.9e14 beside a given step of 20", Axis(akNormalAuto, {680.25}),
                           Axis(akNormalAuto, {-51.6}, 20), Axis(akNormalAuto, {388890031611340.44}));
        pages.push_back(p);
    }
    for (TPagePlan& page : pages) {
        page.Limit = 1e305;
        ExpectSound(page);
    }
}

// Cramped pages as users met them: a list put near the sheet's bottom drew its first entry
// across the edge and counted it as shown; a Y title of 140 characters beside a panel 9 mm high
// was drawn below the sheet, unsaid; and with no place clear for a list of 30 entries, the list
// covered the labels and titles of three panels while the status bar said only how many entries
// it left out.
TEST(PageOracle, CrampedPagesKeepTheirTextsOnTheSheetOrSaySo)
{
    const QString longTitle =
        QStringLiteral("Mean daily pressure and temperature of the northern stations over time in "
                       "levels of the stations and the mean of daily levels at all sensors");
    ASSERT_EQ(longTitle.size(), 140);
    std::vector<TPagePlan> pages;
    for (const int y : {80, 81, 82}) {
        TPagePlan p = Page("", Axis(akNormalAuto, Ramp(0, 10, 12)), Axis(akNormalAuto, Ramp(-3, 7, 12)));
        p.Name = QStringLiteral("a list put %1 mm down a 95 x 82 mm sheet").arg(y);
        p.PaperMm = QSize(95, 82);
        p.BlockList = true;
        p.ListAtMm = QPoint(10, y);
        pages.push_back(p);
    }
    for (const int pt : {12, 23}) {
        TPagePlan p = Page("", Axis(akNormalAuto, Ramp(0, 10, 12)), Axis(akNormalAuto, Ramp(-3, 7, 12)));
        p.Name = QStringLiteral("a Y title of 140 characters at %1 points beside a 37 x 9 mm panel").arg(pt);
        p.PaperMm = QSize(118, 98);
        p.PanelMm = QSize(37, 9);
        p.AxisPt = pt;
        p.Y[0].Title = longTitle;
        p.BlockList = true;
        pages.push_back(p);
    }
    for (const QPoint at : {QPoint(3, 3), QPoint(20, 40)}) {
        for (const bool title : {true, false}) {
            TPagePlan p = Page("", Axis(akNormalAuto, Ramp(0, 10, 12)), Axis(akNormalAuto, Ramp(-3, 7, 12)),
                               Axis(akNormalAuto, Ramp(100, 900, 12)));
            p.Name = QStringLiteral("30 entries on three panels of 73 x 93 mm, %1")
                         .arg(title ? QStringLiteral("an upper title at 18 points")
                                    : QStringLiteral("no upper title"));
            for (int k = 1; k < 3; ++k) {
                p.Y.push_back(Axis(akNormalAuto, Ramp(k, 5 * k, 12)));
                p.R.push_back(Axis(akNormalAuto, Ramp(-k, 40, 12)));
            }
            p.PaperMm = QSize(73, 93);
            p.BlockList = true;
            p.ListedBlocks = 30;
            p.ListAtMm = at;
            p.Title1 = title ? QStringLiteral("Pressure and temperature of the northern stations, May 24")
                             : QString();
            p.TitlePt = 18;
            pages.push_back(p);
        }
    }
    for (const TPagePlan& page : pages)
        ExpectSound(page);
}

// The north station of the sample's weather data (samples/weather.csv): its times, then its
// temperature, humidity and pressure, a row a column.
std::vector<std::vector<double>> NorthStation()
{
    QFile file(kvtest::SamplesDir() + QStringLiteral("/weather.csv"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::vector<double>> columns(4);
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> cells = line.trimmed().split(',');
        if (cells.size() != 5 || cells[0] != "North")
            continue;
        const QDateTime at =
            QDateTime::fromString(QString::fromLatin1(cells[1]), QStringLiteral("yyyy-MM-dd HH:mm"));
        columns[0].push_back(May2024 + QDate(2024, 5, 1).daysTo(at.date()) +
                             at.time().msecsSinceStartOfDay() / 86400000.0);
        for (int c = 1; c < 4; ++c)
            columns[std::size_t(c)].push_back(cells[c + 1].toDouble());
    }
    EXPECT_GE(columns[0].size(), 20u);
    return columns;
}

// The sample's weather on the built-in three panels of A4, Y titles of 60 to 70 characters
// beside labels as wide as 123600*10^3 (the pressure in thousandths of a pascal): printed, the
// page named none of its panels, each title left out where it kept less than three quarters of
// its size. Each title is drawn whole, on two or three lines where one does not hold it, at a
// size still read on paper, clear of the labels and on the sheet, and nothing is said missing.
TEST(PageOracle, TheThreePanelWeatherPageNamesEveryPanel)
{
    const std::vector<std::vector<double>> north = NorthStation();
    TPagePlan p;
    p.Name = QStringLiteral("the weather on three panels of A4");
    p.BuiltInLayout = 3;
    p.X = Axis(akTimeAuto, north[0]);
    p.X.Title = QStringLiteral("Time of the measurement at the north station, local time");
    std::vector<double> pressure;
    for (const double hPa : north[3])
        pressure.push_back(hPa * 1.2225e5);
    p.Y = {Axis(akNormalAuto, north[1]), Axis(akNormalAuto, north[2]), Axis(akNormalAuto, pressure)};
    p.Y[0].Title = QStringLiteral("Temperature of the north station measured 2 m above ground [deg C]");
    p.Y[1].Title = QStringLiteral("Relative humidity of the north station measured 2 m above ground [%]");
    p.Y[2].Title = QStringLiteral("Air pressure of the north station measured 2 m above ground [mPa]");
    p.R = {std::nullopt, std::nullopt, std::nullopt};
    for (const TAxisPlan& y : p.Y)
        ASSERT_TRUE(y.Title.size() >= 60 && y.Title.size() <= 70) << y.Title.toStdString();
    const oracle::TVerdict verdict = oracle::JudgePage(p);
    EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(p, verdict);
    EXPECT_FALSE(verdict.Status.contains(QLatin1String("title"))) << verdict.Status.toStdString();
    // The pressure is labelled beside its title, the labels as wide as they come.
    const auto y3 = std::find_if(verdict.Labels.begin(), verdict.Labels.end(),
                                 [](const auto& axis) { return axis.first == QLatin1String("Y3"); });
    ASSERT_NE(y3, verdict.Labels.end());
    EXPECT_GE(y3->second.size(), 2);
}

namespace {

// Axis titles too long for small panels and sheets: 96 characters for X, 66 for Y.
QString LongXTitle()
{
    return QStringLiteral(
        "Time of the measurement at the north station, in hours since the start of the record, local time");
}
QString LongYTitle()
{
    return QStringLiteral("Temperature of the north station measured 2 m above ground [deg C]");
}

} // namespace

// Long axis titles on small panels and sheets, each drawn whole at 6 points or more where it has
// room on two or three lines, and left out and said by name where even that does not hold it:
// titles of 36 characters beside panels 18 and 20 mm high, left out where three lines hold
// them; one of 66 beside a panel of 4 mm, and an X title of 96 characters on an axis of 70 mm,
// which was shrunk to 4 points, too small to read on paper.
TEST(PageOracle, LongTitlesOnSmallPanelsAreDrawnLegiblyOrSaid)
{
    const QString x96 = LongXTitle();
    const QString y66 = LongYTitle();
    struct TCase
    {
        const char* Name;
        QSize Paper, Panel;
        int Panels;
        bool Right;
        QString X, Y;
        // The titles the status bar says are left out, none else.
        QStringList LeftOut;
    };
    const TCase cases[] = {
        {"36 characters beside a 20 mm panel of 140 x 80 mm",
         {140, 80},
         {70, 20},
         1,
         true,
         QStringLiteral("Time"),
         QStringLiteral("Temperature 2 m above ground [deg C]"),
         {}},
        {"36 characters beside two 18 mm panels of 100 x 60 mm",
         {100, 60},
         {50, 18},
         2,
         false,
         QStringLiteral("Time"),
         QStringLiteral("Temperature 2 m above ground [deg C]"),
         {}},
        {"66 characters beside a 4 mm panel",
         {140, 80},
         {70, 4},
         1,
         false,
         QStringLiteral("Time"),
         y66,
         {QStringLiteral("Y1 title")}},
        {"an X title of 96 characters on a 70 mm axis",
         {140, 80},
         {70, 30},
         1,
         false,
         x96,
         QStringLiteral("Level"),
         {QStringLiteral("X title")}},
    };
    for (const TCase& c : cases) {
        TPagePlan p = Page(c.Name, Axis(akNormalAuto, Ramp(0, 10, 12)), Axis(akNormalAuto, Ramp(-3, 7, 12)),
                           c.Right ? std::optional(Axis(akNormalAuto, Ramp(40, 73, 12))) : std::nullopt);
        for (int k = 1; k < c.Panels; ++k) {
            p.Y.push_back(Axis(akNormalAuto, Ramp(k, 5 * k, 12)));
            p.R.push_back(std::nullopt);
        }
        p.PaperMm = c.Paper;
        p.PanelMm = c.Panel;
        p.X.Title = c.X;
        for (TAxisPlan& y : p.Y)
            y.Title = c.Y;
        if (p.R[0])
            p.R[0]->Title = QStringLiteral("Humidity 2 m above ground [per cent]");
        const oracle::TVerdict verdict = oracle::JudgePage(p);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(p, verdict);
        for (const QString& name :
             {QStringLiteral("X"), QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("R1")})
            EXPECT_EQ(verdict.Status.contains(name + QStringLiteral(" title")),
                      c.LeftOut.contains(name + QStringLiteral(" title")))
                << c.Name << ": " << name.toStdString() << ": " << verdict.Status.toStdString();
    }
}

// What the status bar says of an axis' texts, whole: labels that had ticks enough but no room
// in a panel 8 mm high are said to have had no room; titles the user set at 4 points, below
// the smallest size a title is drawn at, keep their size and are drawn whole; a title is broken
// at no blank of a raised run, and one with no other blank that does not hold is left out.
TEST(PageOracle, TheStatusBarSaysWhyAnAxisTextIsLeftOut)
{
    const QString x96 = LongXTitle();
    const QString y66 = LongYTitle();
    const struct
    {
        const char* Name;
        int PanelHeightMm;
        int AxisPt; // 0: the page's own
        QString X, Y;
        QString Status;
    } cases[] = {
        {"Y labels in a panel 8 mm high", 8, 0, QStringLiteral("Time"), QStringLiteral("Level"),
         QStringLiteral("No room on the sheet, left out: Y1 labels.")},
        {"long titles at 4 points", 30, 4, x96, y66, QString()},
        {"a title whose blanks all stand in a raised run", 35, 0, QStringLiteral("Time"),
         QStringLiteral("Heat^flux through the north wall of the station in watts per square metre@"),
         QStringLiteral("No room on the sheet, left out: Y1 title.")},
    };
    for (const auto& c : cases) {
        TPagePlan p = Page(c.Name, Axis(akNormalAuto, Ramp(0, 10, 12)), Axis(akNormalAuto, Ramp(-3, 7, 12)));
        p.PaperMm = QSize(140, 80);
        p.PanelMm = QSize(70, c.PanelHeightMm);
        p.AxisPt = c.AxisPt;
        p.X.Title = c.X;
        p.Y[0].Title = c.Y;
        const oracle::TVerdict verdict = oracle::JudgePage(p);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(p, verdict);
        EXPECT_EQ(verdict.Status.toStdString(), c.Status.toStdString()) << c.Name;
    }
}

// Widened random pages that once failed, beyond the seeds the test below runs by itself:
// titles shrunk past reading or cut at the sheet's edge, axes left without labels unsaid, the
// marks of a block with a 0 on a log axis missing, right-hand axes of given ends beside a log
// panel, the first X label left at its full size while the others shrank into their spacing
// (1839), the titles and offsets of a panel over the labels of the panel above that reach
// past their own (202, 225, 240, 286, 294, 367, 390); and every other seed up to 5000 that
// failed before those were mended.
TEST(PageOracle, WidenedPagesThatFailedOnceReadTrue)
{
    const std::uint64_t seeds[] = {
        152, 161, 167, 171, 180, 187, 196, 202, 207, 225, 240, 260, 281, 286, 294, 306, 343, 367, 390, 401,
        462, 486, 489, 529, 541, 543, 548, 550, 567, 598, 630, 674, 676, 717, 724, 726, 769, 786, 798, 801,
        826, 851, 858, 868, 923, 971, 997, 1034, 1035, 1042, 1047, 1071, 1119, 1216, 1267, 1376, 1386, 1419,
        1538, 1587, 1602, 1603, 1666, 1677, 1719, 1757, 1797, 1821, 1839, 1864, 1865, 1878, 1888, 1958, 1969,
        1973, 1976, 2017, 2019, 2051, 2077, 2087, 2091, 2140, 2153, 2172, 2234, 2244, 2247, 2259, 2315, 2328,
        2361, 2425, 2444, 2476, 2488, 2537, 2542, 2554, 2582, 2603, 2605, 2608, 2610, 2638, 2663, 2752, 2830,
        2879, 2888, 2894, 2924, 2944, 2998, 3060, 3177, 3183, 3227, 3228, 3250, 3252, 3376, 3398, 3414, 3452,
        3498, 3566, 3597, 3707, 3717, 3729, 3749, 3773, 3901, 3904, 3965, 4042, 4059, 4061, 4067, 4094, 4127,
        4129, 4192, 4196, 4197, 4367, 4380, 4381, 4391, 4409, 4536, 4567, 4595, 4607, 4623, 4672, 4678, 4739,
        4759, 4829, 4830, 4938, 4943, 4960,
    };
    for (const std::uint64_t seed : seeds) {
        const TPagePlan page = oracle::RandomWidePage(seed);
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
    }
}

// Seeded random pages widened: page titles of any length, fonts from 8 to 20 points, block
// lists, log axes with given ends and values of 0 and below; judged as above, and also for a
// text over another and for ink cut at the sheet's edge in a bitmap. KURVEX_ORACLE_WIDE_PAGES
// asks for more pages, KURVEX_ORACLE_FIRST starts elsewhere.
TEST(PageOracle, WidenedRandomPagesReadTrue)
{
    QStringList failed;
    const std::uint64_t pages = qEnvironmentVariableIsSet("KURVEX_ORACLE_WIDE_PAGES")
                                    ? qEnvironmentVariable("KURVEX_ORACLE_WIDE_PAGES").toULongLong()
                                    : 150;
    const std::uint64_t first = qEnvironmentVariableIsSet("KURVEX_ORACLE_FIRST")
                                    ? qEnvironmentVariable("KURVEX_ORACLE_FIRST").toULongLong()
                                    : 1;
    for (std::uint64_t seed = first; seed < first + pages; ++seed) {
        const TPagePlan page = oracle::RandomWidePage(seed);
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        if (verdict.Faults.isEmpty())
            continue;
        // KURVEX_ORACLE_SHOW names a folder for the bitmaps of the failing pages.
        if (qEnvironmentVariableIsSet("KURVEX_ORACLE_SHOW"))
            verdict.Bitmap.save(qEnvironmentVariable("KURVEX_ORACLE_SHOW") + QStringLiteral("/wide%1.png").arg(seed));
        if (failed.size() < 10)
            ADD_FAILURE() << Report(page, verdict) << "\npage: " << oracle::PageSource(page).toStdString();
        failed.append(QString::number(seed));
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " pages fail, seeds "
                                  << failed.join(u' ').toStdString();
}

// Widened pages cramped further: panels a few millimetres high beside long axis titles, lists of
// up to forty entries put anywhere on small sheets, to their bottom edge. Every text lies on the
// sheet, none under the list, and the list shows as many entries as the status bar does not
// count out. KURVEX_ORACLE_CRAMPED_PAGES asks for more pages, KURVEX_ORACLE_FIRST starts
// elsewhere.
TEST(PageOracle, CrampedRandomPagesReadTrue)
{
    QStringList failed;
    const std::uint64_t pages = qEnvironmentVariableIsSet("KURVEX_ORACLE_CRAMPED_PAGES")
                                    ? qEnvironmentVariable("KURVEX_ORACLE_CRAMPED_PAGES").toULongLong()
                                    : 100;
    const std::uint64_t first = qEnvironmentVariableIsSet("KURVEX_ORACLE_FIRST")
                                    ? qEnvironmentVariable("KURVEX_ORACLE_FIRST").toULongLong()
                                    : 1;
    for (std::uint64_t seed = first; seed < first + pages; ++seed) {
        const TPagePlan page = oracle::RandomCrampedPage(seed);
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        if (verdict.Faults.isEmpty())
            continue;
        if (qEnvironmentVariableIsSet("KURVEX_ORACLE_SHOW"))
            verdict.Bitmap.save(qEnvironmentVariable("KURVEX_ORACLE_SHOW") +
                                QStringLiteral("/cramped%1.png").arg(seed));
        if (failed.size() < 10)
            ADD_FAILURE() << Report(page, verdict) << "\npage: " << oracle::PageSource(page).toStdString();
        failed.append(QString::number(seed));
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " pages fail, seeds "
                                  << failed.join(u' ').toStdString();
}

} // namespace

namespace {

// The labels the first drawing gave an axis ("X", "Y1", "R1").
QStringList LabelsOf(const oracle::TVerdict& verdict, const QString& axis)
{
    for (const auto& [name, texts] : verdict.Labels)
        if (name == axis)
            return texts;
    return {};
}

} // namespace

// A log axis zoomed inside one decade, or across a single power of ten, had no tick to label:
// the page showed no Y value at all and said its labels had no room. Labelled inside the range,
// every such axis carries two labels at least that name the values at their places, and says
// nothing of room.
TEST(PageOracle, LogAxesInsideOneDecadeAreLabelledInside)
{
    const struct
    {
        const char* Name;
        bool OnX;
        double Min, Max;
    } cases[] = {
        {"log Y zoomed to 1.001e-3 .. 1.003e-3", false, 1.001e-3, 1.003e-3},
        {"log Y over 2e5 .. 7e5", false, 2e5, 7e5},
        {"log Y over 3e-4 .. 5e-3, one power of ten inside", false, 3e-4, 5e-3},
        {"log Y over 0.5 .. 20, one power of ten near each end", false, 0.5, 20},
        {"log Y over 4.2e-250 .. 4.3e-250", false, 4.2e-250, 4.3e-250},
        {"log Y from 7e5 down to 2e5", false, 7e5, 2e5},
        {"log X zoomed to 1.5 .. 1.52", true, 1.5, 1.52},
        {"log X over 0.3 .. 4", true, 0.3, 4},
        {"log X over 1.1e17 .. 9e17", true, 1.1e17, 9e17},
    };
    for (const auto& c : cases) {
        TAxisPlan log = Axis(akLog, Ramp(std::min(c.Min, c.Max), std::max(c.Min, c.Max), 30));
        log.Min = c.Min;
        log.Max = c.Max;
        TPagePlan page = c.OnX ? Page(c.Name, log, Axis(akNormalAuto, Ramp(0, 1, 30)))
                               : Page(c.Name, Axis(akNormalAuto, Ramp(0, 1, 30)), log);
        page.Limit = 1e305;
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
        const QString axis = c.OnX ? QStringLiteral("X") : QStringLiteral("Y1");
        EXPECT_GE(LabelsOf(verdict, axis).size(), 2) << Report(page, verdict);
        EXPECT_FALSE(verdict.Status.contains(QStringLiteral("labels"))) << Report(page, verdict);
    }
}

// A column whose every number lies beyond the validity limit is no column without numbers:
// the panel or the right-hand axis it would feed is left out with that reason, and its values
// are counted among those beyond the limit.
TEST(PageOracle, ColumnsWhollyBeyondTheLimitAreSaidSo)
{
    {
        TPagePlan page = Page("Y2 of 1e21 .. 3e21 at the limit 1E20", Axis(akNormalAuto, {1, 2, 3}),
                              Axis(akNormalAuto, {4, 5, 6}));
        page.Y.push_back(Axis(akNormalAuto, {1e21, 2e21, 3e21}));
        page.R.push_back(std::nullopt);
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
        EXPECT_TRUE(verdict.Status.contains(QStringLiteral(
            "Y2 axis \"title3\" (column 3): every number of this column lies beyond the validity limit \u00b11E20")))
            << Report(page, verdict);
    }
    {
        // A title of two lines is said on one.
        TPagePlan page = Page("Y of 1e21 .. 3e21 titled on two lines", Axis(akNormalAuto, {1, 2, 3}),
                              Axis(akNormalAuto, {4, 5, 6}));
        TAxisPlan y = Axis(akNormalAuto, {1e21, 2e21, 3e21});
        y.Title = QStringLiteral("Pressure\\nin hPa");
        page.Y.push_back(y);
        page.R.push_back(std::nullopt);
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
        EXPECT_EQ(verdict.Status.count(QStringLiteral("\"Pressure in hPa\" (column 3)")), 2) << Report(page, verdict);
        EXPECT_FALSE(verdict.Status.contains(QStringLiteral("\\n"))) << Report(page, verdict);
    }
    {
        TPagePlan page = Page("R1 of -5e25 .. 4e30 at the limit 1E20", Axis(akNormalAuto, {1, 2, 3}),
                              Axis(akNormalAuto, {4, 5, 6}), Axis(akNormalAuto, {-5e25, 1e22, 4e30}));
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
        EXPECT_TRUE(verdict.Status.contains(QStringLiteral("every number of this column lies beyond")))
            << Report(page, verdict);
    }
    {
        TPagePlan page = Page("log Y of 1e21 and -4 at the limit 1E20", Axis(akNormalAuto, {1, 2, 3}),
                              Axis(akLog, {1e21, -4, 3e21}));
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_FALSE(verdict.Status.contains(QStringLiteral("no switched-on block has a number")))
            << Report(page, verdict);
    }
}

// Spans near the largest double: their width overflowed, and the page lost its labels or its
// points, or both, and blamed the room.
TEST(PageOracle, SpansNearTheLargestDoubleDraw)
{
    // A ramp whose ends lie further apart than the largest double: each value weighed from both.
    const auto Ramp = [](double lo, double hi, int n) {
        std::vector<double> v;
        for (int i = 0; i < n; ++i)
            v.push_back(lo * (double(n - 1 - i) / (n - 1)) + hi * (double(i) / (n - 1)));
        return v;
    };
    const struct
    {
        const char* Name;
        double Limit;
        std::vector<double> X, Y;
    } cases[] = {
        {"Y -8e307 .. 8e307 at 1E308", 1e308, Ramp(0, 1, 20), Ramp(-8e307, 8e307, 20)},
        {"X -1.7e308 .. 1.7e308 at the largest limit", 1.7976931348623157e308, Ramp(-1.7e308, 1.7e308, 20),
         Ramp(0, 1, 20)},
        {"both -1.7e308 .. 1.7e308", 1.7976931348623157e308, Ramp(-1.7e308, 1.7e308, 20),
         Ramp(1.7e308, -1.7e308, 20)},
        {"Y 1e308 .. 1.79e308", 1.7976931348623157e308, Ramp(0, 1, 20), Ramp(1e308 * 1.0000001, 1.79e308, 20)},
    };
    for (const auto& c : cases) {
        TPagePlan page = Page(c.Name, Axis(akNormalAuto, c.X), Axis(akNormalAuto, c.Y));
        page.Limit = c.Limit;
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
        EXPECT_GE(LabelsOf(verdict, QStringLiteral("X")).size(), 2) << Report(page, verdict);
        EXPECT_GE(LabelsOf(verdict, QStringLiteral("Y1")).size(), 2) << Report(page, verdict);
        EXPECT_FALSE(verdict.Status.contains(QStringLiteral("labels"))) << Report(page, verdict);
    }
}

// Numbers of a file that equal a mark of a cell without a number (1.343348e40, 1e308, either
// sign) are not drawn and are said: as beyond the limit where the limit reaches them, else as
// equal to a mark, each counted for its column; no other value is lost. A column that holds
// nothing else leaves its panel out and says why.
TEST(PageOracle, FileNumbersEqualToAMarkAreSaid)
{
    const double M = MissingValue, S = SheetNoValue;
    for (const double limit : {1e20, 1e300, 1e308, 1.5e308}) {
        TPagePlan page = Page("file numbers equal to the marks", Axis(akNormalAuto, {1, 2, 3, 4, 5, 6, 7}),
                              Axis(akNormalAuto, {10, M, 30, -S, 50, -M, 70}),
                              Axis(akNormalAuto, {5, 4, S, 2, 1, 0, 3}));
        page.Name += QStringLiteral(" at the limit %1").arg(limit);
        page.Limit = limit;
        page.FromFile = true;
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
        // Said with their reason: 1.343348e40 is beyond 1E20 only, 1e308 beyond all but 1.5E308.
        EXPECT_EQ(verdict.Status.contains(QStringLiteral("equal to a no-number mark")), limit > M)
            << Report(page, verdict);
        EXPECT_EQ(verdict.Status.contains(QStringLiteral("beyond the validity limit")), limit <= S)
            << Report(page, verdict);
    }
    {
        // Y2 holds nothing but such numbers: its panel is left out with that reason.
        TPagePlan page = Page("Y2 of marks only at the limit 1E300", Axis(akNormalAuto, {1, 2, 3}),
                              Axis(akNormalAuto, {4, 5, 6}));
        page.Y.push_back(Axis(akNormalAuto, {M, -M, M}));
        page.R.push_back(std::nullopt);
        page.Limit = 1e300;
        page.FromFile = true;
        const oracle::TVerdict verdict = oracle::JudgePage(page);
        EXPECT_TRUE(verdict.Faults.isEmpty()) << Report(page, verdict);
        EXPECT_TRUE(verdict.Status.contains(
            QStringLiteral("Y2 axis \"title3\" (column 3): every number of this column equals a no-number mark "
                           "(\u00b11.343348E40), which stands for a cell without a number.")))
            << Report(page, verdict);
        EXPECT_FALSE(verdict.Status.contains(QStringLiteral("no switched-on block has a number")))
            << Report(page, verdict);
    }
}
