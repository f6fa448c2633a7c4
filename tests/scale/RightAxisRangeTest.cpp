// The automatic range of a right-hand axis beside the Y axis of its panel, as a drawing makes it
// and as every later drawing makes it again from the rows the earlier one wrote.
#include <gtest/gtest.h>

#include "data/DoubleTbl.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "scale/AxisRecord.h"
#include "scale/rows/AxisRows.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

// A new axis row as the axis table makes it: everything automatic, pitch and count 0.
TStringList NewAxisRow()
{
    TStringList row;
    for (int i = 0; i < TAxisRow::ColCount; ++i)
        row.Add(QStringLiteral("0"));
    row.SetStrings(TAxisRow::Title, QStringLiteral("t"));
    row.SetStrings(TAxisRow::Factor, QStringLiteral("1"));
    row.SetStrings(TAxisRow::AutoFlags, QString::number(TAxisAuto::All));
    return row;
}

struct TData
{
    double Lo, Hi;
};

// One panel drawn: Y ranged over its data and loaded, then the right-hand row ranged beside
// it with Y's step count and sub-divisions, and loaded with Y; the rows keep what was chosen,
// as the table does between drawings.
struct TPanel
{
    TStringList YRow = NewAxisRow();
    TStringList RRow = NewAxisRow();
    TDrawAxis Y, R;

    bool Draw(TData y, int yIntervals, TData r)
    {
        if (!NiceAxisRange(YRow, yIntervals, false, 0, y.Lo, y.Hi, DefaultInvalidValueCheck))
            return false;
        SetAxisGeometry(Y, 2000, 10000);
        if (!ReadAxisRow(Y, YRow, nullptr))
            return false;
        const int steps = static_cast<int>(std::trunc(AxisSpan(Y) / AxisPitch(Y)));
        return NiceAxisRange(RRow, steps, true, Y.SubCount, r.Lo, r.Hi, DefaultInvalidValueCheck, nullptr,
                             &Y) &&
               ReadAxisRow(R, RRow, &Y);
    }

    std::string Shown() const
    {
        std::ostringstream out;
        out.precision(17);
        out << "Y " << Y.Min << " .. " << Y.Max << " by " << Y.Pitch << ", R " << R.Min << " .. " << R.Max
            << " by " << R.Pitch << " (row " << RRow.CommaText().toStdString() << ")";
        return out.str();
    }
};

// The cases that were drawn narrower than their data from the second drawing on: a sine on
// -1.2 .. 1 by 0.2 (eleven steps) beside values from -62.2 to -15.4 (the R row read -64 .. -12
// by 50 and was drawn -600 .. -50), microsecond epoch times in eighths, and values under a
// bottom of 7.4.
TEST(RightAxisRange, HoldsItsDataAtTheFirstDrawingAndEveryLaterOne)
{
    const struct
    {
        const char* name;
        TData y;
        int yIntervals;
        TData r;
        int rKind;
    } cases[] = {
        {"beside a sine of eleven steps", {-1, 0.99}, 10, {-62.2, -62.2 + 46.8}, 0},
        {"epoch times in eighths", {-1, 0.99}, 10, {1e15, 1e15 + 199 * 0.125}, 0},
        {"from 7.36", {0, 9.7}, 5, {7.36, 9.1}, 0},
        {"from 7.36 beside eleven steps", {-1, 0.99}, 10, {7.36, 12.5}, 0},
        {"three days of date-times", {-1, 0.99}, 10, {45000.3, 45003.1}, akTimeAuto},
        {"seven hours of date-times", {0, 9.7}, 5, {45000.3, 45000.3 + 7 / 24.0}, akTimeAuto},
        {"eight months of date-times", {3, 47}, 5, {45000.3, 45245.1}, akTimeAuto},
        // No hour step of ten hours or more suits the hour rule: beside six steps the search
        // went on to 5e9 hours, past the integers, and spanned 570,000 years.
        {"two and a half days beside six steps of four", {0, 9.7}, 5, {45413.25, 45415.6875}, akTimeAuto},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPanel panel;
        panel.RRow.SetStrings(TAxisRow::Kind, QString::number(c.rKind));
        for (int drawing = 1; drawing <= 3; ++drawing) {
            ASSERT_TRUE(panel.Draw(c.y, c.yIntervals, c.r)) << drawing;
            EXPECT_LE(panel.R.Min, c.r.Lo) << drawing << ": " << panel.Shown();
            EXPECT_GE(panel.R.Max, c.r.Hi) << drawing << ": " << panel.Shown();
            // ... and not so wide that they lie flat in it.
            EXPECT_LE(std::fabs(AxisSpan(panel.R)), 10 * (c.r.Hi - c.r.Lo))
                << drawing << ": " << panel.Shown();
            // R's steps stand at the heights of Y's.
            EXPECT_NEAR(AxisSpan(panel.R) / AxisPitch(panel.R), AxisSpan(panel.Y) / AxisPitch(panel.Y), 1e-6);
        }
    }
}

// Where the range the rule chooses already holds the data it stands: the first drawing of the
// sine case (the panel's count of four sub-divisions imposed from the first drawing on, as on
// every later one), and a right-hand axis whose count the panel shares.
TEST(RightAxisRange, ARangeThatHoldsItsDataStaysAsTheRuleChoseIt)
{
    TPanel sine;
    ASSERT_TRUE(sine.Draw({-1, 0.99}, 10, {-62.2, -15.4}));
    EXPECT_EQ(sine.Y.Min, -1.2);
    EXPECT_EQ(sine.Y.Pitch, 0.2);
    EXPECT_EQ(sine.RRow.Strings(TAxisRow::Min), QStringLiteral("-70"));
    EXPECT_EQ(sine.RRow.Strings(TAxisRow::Max), QStringLiteral("-15"));
    EXPECT_EQ(sine.RRow.Strings(TAxisRow::Pitch), QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(sine.R.Min, -70);
    EXPECT_DOUBLE_EQ(sine.R.Max, -15);
    // Later drawings, whose search no longer accepts a step, draw it the same.
    for (int drawing = 2; drawing <= 3; ++drawing) {
        ASSERT_TRUE(sine.Draw({-1, 0.99}, 10, {-62.2, -15.4}));
        EXPECT_DOUBLE_EQ(sine.R.Min, -70) << sine.Shown();
        EXPECT_DOUBLE_EQ(sine.R.Max, -15) << sine.Shown();
        EXPECT_EQ(sine.RRow.Strings(TAxisRow::Pitch), QStringLiteral("5"));
    }

    // A linked range of 0 .. 9.7 beside six steps of five sub-divisions: -5 .. 10 by 5.
    TDrawAxis y;
    SetAxisGeometry(y, 2000, 10000);
    TAxisRowValues yRow;
    yRow.Max = 12;
    yRow.Min = 0;
    yRow.Pitch = 2;
    yRow.SubCount = 5;
    ASSERT_TRUE(ReadAxisRow(y, yRow, nullptr));
    TStringList r = NewAxisRow();
    r.SetStrings(TAxisRow::SubCount, QStringLiteral("5"));
    ASSERT_TRUE(NiceAxisRange(r, 6, true, 5, 0, 9.7, DefaultInvalidValueCheck, nullptr, nullptr));
    EXPECT_EQ(r.Strings(TAxisRow::Min), QStringLiteral("-5"));
    EXPECT_EQ(r.Strings(TAxisRow::Max), QStringLiteral("10"));
    EXPECT_EQ(r.Strings(TAxisRow::Pitch), QStringLiteral("5"));
    EXPECT_EQ(r.Strings(TAxisRow::SubCount), QStringLiteral("5"));
    // Beside the panel the row keeps the range it is drawn with, six of its steps down from its
    // top: -20 .. 10, and loaded beside Y it is drawn so.
    TStringList beside = NewAxisRow();
    beside.SetStrings(TAxisRow::SubCount, QStringLiteral("5"));
    ASSERT_TRUE(NiceAxisRange(beside, 6, true, 5, 0, 9.7, DefaultInvalidValueCheck, nullptr, &y));
    EXPECT_EQ(beside.Strings(TAxisRow::Min), QStringLiteral("-20"));
    EXPECT_EQ(beside.Strings(TAxisRow::Max), QStringLiteral("10"));
    TDrawAxis drawn;
    ASSERT_TRUE(ReadAxisRow(drawn, beside, &y));
    EXPECT_DOUBLE_EQ(drawn.Min, -20);
    EXPECT_DOUBLE_EQ(drawn.Max, 10);
}

} // namespace
