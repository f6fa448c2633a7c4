// The cursor readout: the page region under the mouse and the axis values there, and the
// date-time text of axis values.
#include "draw/Readout.h"
#include "draw/DrawContext.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "scale/AxisRecord.h"
#include "scale/Ticks.h"
#include "tests/draw/PageTestModel.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TDrawAxis Axis(double min, double max, int origin, int length, int kind = akNormalAuto)
{
    TDrawAxis a;
    a.Min = min;
    a.Max = max;
    a.Pitch = 1;
    a.Factor = 1;
    a.Kind = kind;
    SetAxisGeometry(a, origin, length);
    return a;
}

class Readout : public ::testing::Test
{
protected:
    // First: a pass of the test's own, so what it sets goes with it.
    TDrawPass Pass;

    // Three panels of 40 mm with 10 mm gaps under an X axis from 40 mm to 180 mm, drawn at
    // 0.1 pixel per page unit: X pixels 400..1800, panels at 500..900, 1000..1400, 1500..1900.
    void SetUp() override
    {
        kvtest::EnsureApp();
        Pass.AxisX = Axis(0, 140, 4000, 14000);
        for (int k = 0; k < 3; ++k)
            Pass.AxisY[k] = Axis(0, 40, 5000 + 5000 * k, 4000);
        Pass.DrawPanelCount = 3;
        Pass.DrawScale = 0.1;
        Pass.DrawOrigin = QPoint(0, 0);
    }

    drawtest::TPageModel Page{2};
    TCursorTexts Texts;
};

TEST_F(Readout, TheRegionSaysWhereThePointerIsOnThePage)
{
    struct TCase
    {
        int x, y, region;
    };
    const TCase cases[] = {
        {1000, 450, 101},  {1000, 950, 103},  {1000, 1200, 104}, {300, 700, 1002},   {1900, 2000, 2007},
        {1800, 1400, 104}, {1800, 1450, 105}, {400, 500, 102},   {1801, 1450, 2005}, {399, 1950, 1007},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShowCursorValues(Pass, Page.View, c.x, c.y, Texts), c.region) << c.x << "," << c.y;
    // The origin of the view shifts the pointer onto the page.
    Pass.DrawOrigin = QPoint(100, 500);
    EXPECT_EQ(ShowCursorValues(Pass, Page.View, 900, 700, Texts), 104);
}

TEST_F(Readout, TheValuesUnderThePointerOnLinearLogAndRightHandAxes)
{
    double x = 0, y = 0, r = 0;
    EXPECT_EQ(ShowCursorValues(Pass, Page.View, 1100, 1200, Texts, &x, &y, &r), 104);
    EXPECT_DOUBLE_EQ(x, 70);
    EXPECT_DOUBLE_EQ(y, 20);
    EXPECT_EQ(r, MissingValue);
    EXPECT_EQ(Texts.X, QStringLiteral("70"));
    EXPECT_EQ(Texts.Y, QStringLiteral("20"));
    EXPECT_TRUE(Texts.R.isEmpty());

    // Decades 0 to 3: the middle of the panel reads 10^1.5.
    Pass.AxisY[1] = Axis(0, 3, 10000, 4000, akLog);
    Page.Model.RowR[1] = 6;
    Pass.AxisR[1] = Axis(-1, 1, 10000, 4000);
    EXPECT_EQ(ShowCursorValues(Pass, Page.View, 1100, 1200, Texts, &x, &y, &r), 104);
    EXPECT_NEAR(y, 31.62, 0.005);
    EXPECT_EQ(Texts.Y, QStringLiteral("31.62278"));
    EXPECT_DOUBLE_EQ(r, 0);
    EXPECT_EQ(Texts.R, QStringLiteral("0"));
    // Left of the X axis the panel's values are read all the same.
    EXPECT_EQ(ShowCursorValues(Pass, Page.View, 300, 1000, Texts, &x, &y, &r), 1004);
    EXPECT_DOUBLE_EQ(x, -10);
    EXPECT_DOUBLE_EQ(y, 1000);
    EXPECT_DOUBLE_EQ(r, 1);

    // A time X axis shows date and time.
    Pass.AxisX = Axis(45000, 45014, 4000, 14000, akTimeAuto);
    ShowCursorValues(Pass, Page.View, 1100, 1200, Texts);
    EXPECT_EQ(Texts.X, TimeToAxisText(45007, 14));
}

TEST_F(Readout, APanelOfNoHeightIsPassedOver)
{
    Pass.AxisY[1] = Axis(0, 40, 10000, 0);
    EXPECT_EQ(ShowCursorValues(Pass, Page.View, 1000, 1000, Texts), 105);
    EXPECT_EQ(ShowCursorValues(Pass, Page.View, 1000, 1600, Texts), 106);
}

TEST_F(Readout, AnXAxisOfNoLengthReadsNothing)
{
    double x = 1, y = 1, r = 1;
    Pass.AxisX = Axis(0, 140, 4000, 0);
    EXPECT_EQ(ShowCursorValues(Pass, Page.View, 1000, 600, Texts, &x, &y, &r), RegionNone);
    // The status texts are emptied.
    EXPECT_TRUE(Texts.Changed);
    EXPECT_TRUE(Texts.X.isEmpty() && Texts.Y.isEmpty() && Texts.R.isEmpty());
    EXPECT_EQ(x, MissingValue);
    EXPECT_EQ(y, MissingValue);
    EXPECT_EQ(r, MissingValue);
}

// Ends near the largest double span more than a double holds: the values between them are
// read all the same, finite; a place beyond what a double holds names no number and says so,
// and a panel the page left out says it is not drawn instead of reading a range never drawn.
TEST_F(Readout, EveryReadingNamesAFiniteValueOrSaysWhyNot)
{
    double x = 0, y = 0;
    Pass.AxisX = Axis(-1.7e308, 1.7e308, 4000, 14000);
    Pass.AxisY[0] = Axis(-1.6e308, 1.6e308, 5000, 4000);
    EXPECT_EQ(ShowCursorValues(Pass, Page.View, 1450, 800, Texts, &x, &y), 102);
    EXPECT_DOUBLE_EQ(x, 1.7e308 * 0.5);
    EXPECT_NEAR(y, -1.6e308 * 0.5, 1e293);
    EXPECT_EQ(Texts.X, FloatToStrF(8.5e307, ffGeneral, 7, 2));
    // Right of the axis, past the largest double.
    ShowCursorValues(Pass, Page.View, 1900, 800, Texts, &x, &y);
    EXPECT_EQ(x, MissingValue);
    EXPECT_TRUE(Texts.X.startsWith(QLatin1String("beyond the numbers"))) << Texts.X.toStdString();
    // A logarithmic axis past decade 308.
    Pass.AxisX = Axis(300, 308, 4000, 14000, akLog);
    ShowCursorValues(Pass, Page.View, 1900, 800, Texts, &x, &y);
    EXPECT_EQ(x, MissingValue);
    EXPECT_TRUE(Texts.X.startsWith(QLatin1String("beyond the numbers"))) << Texts.X.toStdString();
    for (const QString& text : {Texts.X, Texts.Y})
        EXPECT_FALSE(text.contains(QLatin1String("INF"), Qt::CaseInsensitive)) << text.toStdString();

    Pass.PanelLeftOut[1] =
        QStringLiteral("Y2 axis: every number of this column lies beyond the validity limit.");
    EXPECT_EQ(ShowCursorValues(Pass, Page.View, 1100, 1200, Texts, &x, &y), 104);
    EXPECT_EQ(Texts.Y, QStringLiteral("panel 2 not drawn"));
    EXPECT_EQ(y, MissingValue);
}

// A time axis counts days on through the years before 1900 as after: the readout under the
// pointer names the moment that stands there, the one the axis' label at that place names, with
// the date and time of day a clock would show (28 December 1899, 06:00 is not read as 18:00, nor
// a day off). The moments are given as a calendar says them; an axis value is its midnight's
// day number and the time of day counted on from it.
TEST_F(Readout, ATimeBefore1900ReadsAsTheLabelAtItsPlace)
{
    struct TMoment
    {
        int Year, Month, Day, Hour;
    };
    struct TCase
    {
        const char* Name;
        bool OnX;
        TMoment From, To;
        double Pitch;
        TMoment At;
        // The readout's pattern for the axis' span.
        const char* Pattern;
        // A labelled tick stands at the moment.
        bool Labelled;
    };
    const auto on = [](int year, int month, int day, int hour) { return TMoment{year, month, day, hour}; };
    const TCase cases[] = {
        {"the last days of 1899, hours", true, on(1899, 12, 28, 0), on(1899, 12, 29, 18), 0.25,
         on(1899, 12, 28, 6), "hh:nn:ss", true},
        {"across the turn to day 0", true, on(1899, 12, 29, 0), on(1899, 12, 30, 18), 0.25,
         on(1899, 12, 29, 18), "hh:nn:ss", true},
        {"ten days of 1850 on a Y axis", false, on(1850, 3, 1, 0), on(1850, 3, 11, 0), 0.5,
         on(1850, 3, 3, 12), "m/d hh:nn:ss", true},
        {"525 days of the 1700s, between labels", true, on(1700, 1, 1, 0), on(1701, 6, 10, 0), 30,
         on(1700, 6, 15, 18), "ddddd hh:nn:ss", false},
        {"after 1900, as it always read", true, on(2024, 5, 1, 0), on(2024, 5, 2, 18), 0.25,
         on(2024, 5, 1, 6), "hh:nn:ss", true},
    };
    const auto days = [](const TMoment& m) { return EncodeDate(m.Year, m.Month, m.Day) + m.Hour / 24.0; };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const double min = days(c.From);
        const double max = days(c.To);
        const double at = days(c.At);
        const TDateTime moment =
            ComposeDateTime(EncodeDate(c.At.Year, c.At.Month, c.At.Day), EncodeTime(c.At.Hour, 0, 0, 0));
        TDrawAxis axis =
            c.OnX ? Axis(min, max, 4000, 14000, akTimeAuto) : Axis(min, max, 5000, 4000, akTimeAuto);
        axis.Pitch = c.Pitch;
        axis.SubCount = 1;
        // The pointer on the device pixel of the moment: the X axis spans pixels 400..1800 from
        // its minimum, the first panel's Y axis 500..900 down from its maximum.
        const double share = (at - min) / (max - min);
        const int x = c.OnX ? static_cast<int>(std::lround(400 + 1400 * share)) : 1000;
        const int y = c.OnX ? 700 : static_cast<int>(std::lround(900 - 400 * share));
        (c.OnX ? Pass.AxisX : Pass.AxisY[0]) = axis;
        double xv = 0, yv = 0;
        ASSERT_EQ(ShowCursorValues(Pass, Page.View, x, y, Texts, &xv, &yv), 102);
        const QString& shown = c.OnX ? Texts.X : Texts.Y;
        EXPECT_EQ(shown.toStdString(), FormatDateTime(QString::fromLatin1(c.Pattern), moment).toStdString());
        // The value a zoom takes from the place is the axis' own.
        EXPECT_NEAR(c.OnX ? xv : yv, at, 1e-6);
        if (c.Labelled) {
            PrepareTickFormat(axis);
            const std::vector<double> majors = AxisTicks(axis, c.OnX).Major;
            const auto tick = std::find_if(majors.begin(), majors.end(),
                                           [&](double t) { return std::fabs(t - at) < 1e-6; });
            ASSERT_NE(tick, majors.end()) << "no label at the moment";
            const QString label = FormatTickLabel(axis, *tick, false);
            EXPECT_TRUE(label.contains(FormatDateTime(QStringLiteral("h:nn"), moment)))
                << label.toStdString();
            EXPECT_TRUE(shown.contains(FormatDateTime(QStringLiteral("hh:nn"), moment)))
                << shown.toStdString();
        }
        Pass.AxisX = Axis(0, 140, 4000, 14000);
        Pass.AxisY[0] = Axis(0, 40, 5000, 4000);
    }
}

TEST(TimeToAxisText, PrecisionFollowsTheSpan)
{
    const double halfSecond = 0.5 / 86400;
    struct TCase
    {
        double value, span;
        QString expected;
    };
    const TCase cases[] = {
        {0.5, 1, FormatDateTime(QStringLiteral("hh:nn:ss"), 0.5)},
        {0.5 + halfSecond, 1, FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), 0.5 + halfSecond)},
        // A date with its time of day on the second needs no milliseconds.
        {45000.5, 1, FormatDateTime(QStringLiteral("hh:nn:ss"), 45000.5)},
        {45000.5 + halfSecond, -1, FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), 45000.5 + halfSecond)},
        {45000.25, 30, FormatDateTime(QStringLiteral("m/d hh:nn:ss"), 45000.25)},
        {45000.25, 400, FormatDateTime(QStringLiteral("ddddd hh:nn:ss"), 45000.25)},
        // The parameter editor's call: the value is its own span.
        {45000.25, -99999.99, FormatDateTime(QStringLiteral("ddddd hh:nn:ss"), 45000.25)},
        {1.5, -99999.99, FormatDateTime(QStringLiteral("hh:nn:ss"), 1.5)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TimeToAxisText(c.value, c.span).toStdString(), c.expected.toStdString())
            << c.value << " " << c.span;
    EXPECT_TRUE(TimeToAxisText(0.5 + halfSecond, 1).endsWith(QStringLiteral("500")));
}

} // namespace
