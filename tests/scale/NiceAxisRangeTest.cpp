#include <gtest/gtest.h>

#include "data/DoubleTbl.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "scale/AxisRecord.h"
#include "scale/NiceRange.h"
#include "scale/SubDivision.h"
#include "scale/rows/AxisRows.h"

#include <cmath>
#include <iterator>
#include <string>

namespace {

// An axis row as the axis table holds it: title, factor, offset, flags, max, min, pitch,
// sub-divisions and kind in their cells.
TStringList AxisRow(int kind, int flags, const QString& max, const QString& min, const QString& pitch,
                    const QString& sub)
{
    TStringList row;
    for (int i = 0; i < 14; ++i) {
        row.Add(QString());
    }
    row.SetStrings(TAxisRow::Title, QStringLiteral("t"));
    row.SetStrings(TAxisRow::Factor, QStringLiteral("1"));
    row.SetStrings(TAxisRow::Offset, QStringLiteral("0"));
    row.SetStrings(TAxisRow::AutoFlags, QString::number(flags));
    row.SetStrings(TAxisRow::Max, max);
    row.SetStrings(TAxisRow::Min, min);
    row.SetStrings(TAxisRow::Pitch, pitch);
    row.SetStrings(TAxisRow::SubCount, sub);
    row.SetStrings(TAxisRow::Kind, QString::number(kind));
    return row;
}

struct RangeCase
{
    const char* name;
    int kind;
    int flags;
    double dataMin;
    double dataMax;
    int intervals;
    bool linked;
    int linkedSubCount;
    const char* min; // expected cell texts
    const char* max;
    const char* pitch;
    const char* sub;
};

std::string Text(const TStringList& row, int col)
{
    return row.Strings(col).toStdString();
}

void ExpectRange(const RangeCase& c, const char* cellMin = "0", const char* cellMax = "0",
                 const char* cellPitch = "0", const char* cellSub = "5")
{
    TStringList row = AxisRow(c.kind, c.flags, QString::fromLatin1(cellMax), QString::fromLatin1(cellMin),
                              QString::fromLatin1(cellPitch), QString::fromLatin1(cellSub));
    QString message;
    ASSERT_TRUE(NiceAxisRange(row, c.intervals, c.linked, c.linkedSubCount, c.dataMin, c.dataMax,
                              DefaultInvalidValueCheck, &message))
        << c.name << ": " << message.toStdString();
    EXPECT_EQ(Text(row, TAxisRow::Min), c.min) << c.name;
    EXPECT_EQ(Text(row, TAxisRow::Max), c.max) << c.name;
    EXPECT_EQ(Text(row, TAxisRow::Pitch), c.pitch) << c.name;
    EXPECT_EQ(Text(row, TAxisRow::SubCount), c.sub) << c.name;
}

double At(int year, int month, int day, int hour = 0, int minute = 0)
{
    return EncodeDate(year, month, day) + (hour * 60 + minute) / 1440.0;
}

TEST(NiceAxisRange, LinearWorkedExamples)
{
    const RangeCase cases[] = {
        {"0 to 9.7", 0, 15, 0, 9.7, 5, false, 0, "-2", "10", "2", "4"},
        {"3 to 47", 0, 15, 3, 47, 5, false, 0, "0", "50", "10", "5"},
        {"123.4 to 129.9", 0, 15, 123.4, 129.9, 6, false, 0, "123", "130", "1", "5"},
        {"-0.37 to 1.23", 0, 15, -0.37, 1.23, 8, false, 0, "-0.4", "1.4", "0.2", "4"},
        {"linked to five sub-divisions", 0, 15, 0, 9.7, 6, true, 5, "-5", "10", "5", "5"},
        {"kind 3 and 4 are linear too", 4, 15, 3, 47, 5, false, 0, "0", "50", "10", "5"},
    };
    for (const RangeCase& c : cases) {
        ExpectRange(c);
    }
}

// The rule itself, on values: the automatic ends move out onto multiples of the pitch, the
// minimum at least a tenth of a pitch below the data and the maximum past them, up to a whole
// pitch; data already on the grid are moved off it. 0 to 10 in 5 intervals is -2 to 12 by 2.
TEST(NiceRange, AutomaticEndsMoveOutOntoThePitchGrid)
{
    const struct
    {
        const char* name;
        double dataMin, dataMax;
        int intervals;
        double min, max, pitch;
        int sub;
    } cases[] = {
        {"0 to 10", 0, 10, 5, -2, 12, 2, 4},
        {"a maximum just below the grid stops on it", 0, 9.9, 5, -2, 10, 2, 4},
        {"a maximum just above the grid", 0, 10.1, 5, -2, 12, 2, 4},
        {"a minimum a tenth of a pitch above the grid stops on it", 0.2, 10, 5, 0, 12, 2, 4},
        {"a minimum nearer the grid goes a pitch below", 0.1, 10, 5, -2, 12, 2, 4},
        {"-10 to 0", -10, 0, 5, -12, 2, 2, 4},
        {"0 to 10 in 10 intervals", 0, 10, 10, -1, 11, 1, 5},
        {"0 to 100", 0, 100, 5, -20, 120, 20, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNiceRangeCells cells;
        cells.AutoFlags = TAxisAuto::Min | TAxisAuto::Max | TAxisAuto::Pitch | TAxisAuto::SubCount;
        cells.SubCount = 5;
        TNiceRangeRequest request;
        request.Intervals = c.intervals;
        request.DataMin = c.dataMin;
        request.DataMax = c.dataMax;
        TNiceRangeResult result;
        ASSERT_EQ(NiceRange(cells, request, result), TNiceRangeStatus::Ok);
        EXPECT_DOUBLE_EQ(result.Min, c.min);
        EXPECT_DOUBLE_EQ(result.Max, c.max);
        EXPECT_DOUBLE_EQ(result.Pitch, c.pitch);
        EXPECT_EQ(result.SubCount, c.sub);
    }
}

TEST(NiceAxisRange, RangesAUserMeets)
{
    const RangeCase cases[] = {
        {"small values", 0, 15, 0.0031, 0.0047, 5, false, 0, "0.003", "0.0048", "0.0002", "4"},
        // 1e-12 / 2e-13 is a hair below 5 in extended precision: the top stays on the data.
        {"around zero", 0, 15, -1e-12, 1e-12, 5, false, 0, "-1.2E-12", "1E-12", "2E-13", "4"},
        {"negative", 0, 15, -47, -3, 5, false, 0, "-50", "0", "10", "5"},
        {"large", 0, 15, 2.5e9, 9.1e9, 4, false, 0, "2000000000", "10000000000", "2000000000", "4"},
    };
    for (const RangeCase& c : cases) {
        ExpectRange(c);
    }
}

TEST(NiceAxisRange, AConstantColumnIsWidenedByOneBeforeTheSearch)
{
    TStringList widened = AxisRow(0, 15, "0", "0", "0", "5");
    TStringList constant = AxisRow(0, 15, "0", "0", "0", "5");
    ASSERT_TRUE(NiceAxisRange(widened, 5, false, 0, 4, 6, DefaultInvalidValueCheck));
    ASSERT_TRUE(NiceAxisRange(constant, 5, false, 0, 5, 5, DefaultInvalidValueCheck));
    EXPECT_EQ(constant.CommaText(), widened.CommaText());
    EXPECT_EQ(Text(constant, TAxisRow::Min), "3.8");
    EXPECT_EQ(Text(constant, TAxisRow::Max), "6");
    EXPECT_EQ(Text(constant, TAxisRow::Pitch), "0.2");
}

// Columns written by another program's arithmetic hold values apart only in their last bits.
// The ends are kept as text: they must read back as two values, or the panel is not drawn.
TEST(NiceAxisRange, ValuesApartOnlyInTheirLastBitsRangeLikeOneValue)
{
    const struct
    {
        double lo;
        double hi;
    } cases[] = {{0.3, 0.30000000000000004},
                 {1, 1.0000000000000002},
                 {100, 100.00000000000001},
                 {1, 1 + 6e-16},
                 {-2.5e-7, -2.4999999999999998e-7}};
    for (const auto& c : cases) {
        TStringList row = AxisRow(0, 15, "0", "0", "0", "5");
        TStringList constant = AxisRow(0, 15, "0", "0", "0", "5");
        ASSERT_TRUE(NiceAxisRange(row, 10, false, 0, c.lo, c.hi, DefaultInvalidValueCheck)) << c.hi;
        ASSERT_TRUE(NiceAxisRange(constant, 10, false, 0, c.lo, c.lo, DefaultInvalidValueCheck)) << c.lo;
        EXPECT_EQ(row.CommaText(), constant.CommaText()) << c.hi;
        TDrawAxis axis;
        EXPECT_TRUE(ReadAxisRow(axis, row, nullptr)) << row.CommaText().toStdString();
    }
    // A range of a few units in the last place more keeps its own ends: a tenth of a
    // millisecond of a date-time too, and five microseconds of one (eight units).
    const double kept[][2] = {{1, 1 + 1e-12},
                              {1, 1 + 2e-15},
                              {45413.5, 45413.5 + 1 / 864000000.0},
                              {45413.5, 45413.5 + 5e-6 / 86400},
                              {1e15, 1e15 + 2}};
    for (const auto& c : kept) {
        TStringList narrow = AxisRow(0, 15, "0", "0", "0", "5");
        ASSERT_TRUE(NiceAxisRange(narrow, 10, false, 0, c[0], c[1], DefaultInvalidValueCheck));
        TDrawAxis axis;
        EXPECT_TRUE(ReadAxisRow(axis, narrow, nullptr)) << narrow.CommaText().toStdString();
        EXPECT_LT(StrToFloat(narrow.Strings(TAxisRow::Max)) - StrToFloat(narrow.Strings(TAxisRow::Min)),
                  10 * (c[1] - c[0]))
            << narrow.CommaText().toStdString();
    }
}

TEST(NiceAxisRange, LogarithmicAxesGetWholeDecades)
{
    const RangeCase cases[] = {
        {"0.05 to 800", 1, 15, 0.05, 800, 5, false, 0, "0.01", "1000", "1", "5"},
        {"20 to 30", 1, 15, 20, 30, 5, false, 0, "1", "100", "1", "5"},
        {"5 to 5", 1, 15, 5, 5, 5, false, 0, "1", "10", "1", "5"},
        {"1e-3 to 1e5", 1, 15, 1e-3, 1e5, 5, false, 0, "0.001", "100000", "1", "5"},
        {"a minimum of 0 counts as decade 0", 1, 15, 0, 50, 5, false, 0, "1", "100", "1", "5"},
        {"a top decade not above the bottom one", 1, 15, 0, 0.5, 5, false, 0, "0.0001", "1", "1", "5"},
        // A constant widened by one either side: 0.003 lies in the decades that gives.
        {"the constant 0.003", 1, 15, 0.003, 0.003, 5, false, 0, "0.0001", "1", "1", "5"},
        // Where those decades miss it (1 to 10 for 0.5, 1e-4 to 1 for 1e-6), a hundredth of
        // the value either side keeps it in its own decade.
        {"the constant 0.5", 1, 15, 0.5, 0.5, 5, false, 0, "0.1", "1", "1", "5"},
        {"the constant 1e-6", 1, 15, 1e-6, 1e-6, 5, false, 0, "1E-6", "1E-5", "1", "5"},
        {"the constant 1e-300", 1, 15, 1e-300, 1e-300, 5, false, 0, "1E-300", "1E-299", "1", "5"},
        // An end less than a tenth of a decade beyond a whole decade moves out a decade
        // (1000, 0.1 and 1 would leave the value outside the axis).
        {"up to 1100", 1, 15, 2, 1100, 5, false, 0, "1", "10000", "1", "5"},
        {"from 0.08", 1, 15, 0.08, 5, 5, false, 0, "0.01", "10", "1", "5"},
        {"from 0.9", 1, 15, 0.9, 50, 5, false, 0, "0.1", "100", "1", "5"},
        // The count of a linked log axis is never written.
        {"a linked axis beside a log panel", 0, 15, 2, 300, 5, true, -1, "1", "1000", "1", "5"},
    };
    for (const RangeCase& c : cases) {
        ExpectRange(c);
    }
}

// Data past the powers of ten a double holds (read under a validity limit at the largest
// double): the decades stop at 1e308 and 1e-307, never at infinity or 0, and the result says
// which end the data pass.
TEST(NiceRange, LogarithmicDecadesStopWhereADoubleEnds)
{
    const double largest = std::numeric_limits<double>::max();
    const struct
    {
        const char* Name;
        double DataMin, DataMax;
        int Flags;
        double Min, Max;
        bool Above, Below;
    } cases[] = {
        {"up to 1.5e308", 1, 1.5e308, 15, 1, 1e308, true, false},
        {"up to 9e307, in the last decade", 1, 9e307, 15, 1, 1e308, false, false},
        {"up to the largest double below the limit", 1e300, std::nextafter(largest, 0.0), 15, 1e299, 1e308, true, false},
        {"from 5e-324", 5e-324, 10, 15, 1e-307, 10, false, true},
        {"from 1e-307, on the first decade", 1e-307, 10, 15, 1e-307, 10, false, false},
        {"both", 5e-324, 1.5e308, 15, 1e-307, 1e308, true, true},
        {"all below the first decade", 5e-324, 1e-320, 15, 1e-307, 1e-306, false, true},
        // A given end stands as given: only the automatic one is moved and said.
        {"a given minimum", 5e-324, 1.5e308, 14, 7, 1e308, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNiceRangeCells cells;
        cells.Kind = akLog;
        cells.AutoFlags = c.Flags;
        cells.SubCount = 5;
        cells.Min = 7;
        TNiceRangeRequest request;
        request.Intervals = 5;
        request.DataMin = c.DataMin;
        request.DataMax = c.DataMax;
        request.InvalidValueCheck = largest;
        TNiceRangeResult result;
        ASSERT_EQ(NiceRange(cells, request, result), TNiceRangeStatus::Ok);
        EXPECT_EQ(result.Min, c.Min);
        EXPECT_EQ(result.Max, c.Max);
        EXPECT_TRUE(std::isfinite(result.Max) && result.Min > 0);
        EXPECT_EQ(result.AboveDecades, c.Above);
        EXPECT_EQ(result.BelowDecades, c.Below);
    }
}

// The ends a change gives an axis row that the range would replace are named; a row whose
// ends, pitch, kind and flags did not change is not judged.
TEST(AxisEndsRefusal, NamesEndsTheRangeWouldReplace)
{
    const int fixed = TAxisAuto::SubCount;
    const int autoPitch = TAxisAuto::Pitch | TAxisAuto::SubCount;
    const TStringList before = AxisRow(akNormalAuto, 15, "10", "0", "2", "5");
    const struct
    {
        const char* Name;
        TStringList After;
        const char* Refusal;
    } cases[] = {
        {"Min = Max", AxisRow(akNormalAuto, fixed, "300", "300", "2", "5"),
         "Axis \"t\" (column ): Min and Max are both 300; an axis needs two ends apart."},
        {"Min = Max on a time axis", AxisRow(akTimeUser, fixed, "45000.5", "45000.5", "2", "5"),
         "Axis \"t\" (column ): Min and Max are both 45000.5; an axis needs two ends apart."},
        {"Min = Max, one automatic", AxisRow(akNormalAuto, TAxisAuto::Min, "300", "300", "2", "5"), ""},
        // A double's least step apart, or two of its last places at 1e15: a range would take
        // either for one value and draw other ends around it. Four last places hold a step.
        {"ends a least step apart", AxisRow(akNormalAuto, fixed, "5e-324", "0", "2", "5"),
         "Axis \"t\" (column ): Min 0 and Max 5e-324 lie too close together for the axis to tell them apart; an "
         "axis needs two ends apart."},
        {"ends two last places apart", AxisRow(akNormalAuto, fixed, "1000000000000000.25", "1e15", "2", "5"),
         "Axis \"t\" (column ): Min 1e15 and Max 1000000000000000.25 lie too close together for the axis to tell "
         "them apart; an axis needs two ends apart."},
        {"ends four last places apart", AxisRow(akNormalAuto, fixed, "1000000000000000.5", "1e15", "2", "5"), ""},
        {"ends a least step apart, one automatic", AxisRow(akNormalAuto, TAxisAuto::Max, "5e-324", "0", "2", "5"),
         ""},
        {"a log pitch", AxisRow(akLog, TAxisAuto::Min | TAxisAuto::Max, "10", "0", "2", "5"),
         "Axis \"t\" (column ): a logarithmic axis steps by whole decades, so its Pitch is 1 (or Auto), not 2."},
        {"a log pitch of 1", AxisRow(akLog, TAxisAuto::Min | TAxisAuto::Max, "10", "0", "1", "5"), ""},
        {"a log pitch automatic", AxisRow(akLog, 15, "10", "0", "2", "5"), ""},
        {"a log Min of 0", AxisRow(akLog, autoPitch, "100", "0", "1", "5"),
         "Axis \"t\" (column ): a logarithmic axis shows only values above 0, so its Min cannot be 0."},
        {"a log Max below 0", AxisRow(akLog, autoPitch | TAxisAuto::Min, "-1", "0", "1", "5"),
         "Axis \"t\" (column ): a logarithmic axis shows only values above 0, so its Max cannot be -1."},
        {"log ends above 0", AxisRow(akLog, autoPitch, "100", "0.5", "1", "5"), ""},
        {"the row unchanged", before, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AxisEndsRefusal(before, c.After, nullptr).toStdString(), c.Refusal);
    }
    // A row that held such ends already is not judged for a change elsewhere (its title).
    const TStringList stored = AxisRow(akNormalAuto, fixed, "300", "300", "2", "5");
    TStringList retitled = stored;
    retitled.SetStrings(TAxisRow::Title, QStringLiteral("u"));
    EXPECT_TRUE(AxisEndsRefusal(stored, retitled, nullptr).isEmpty());
}

TEST(NiceAxisRange, LogarithmicWithoutAutomaticMinimumWritesMaximumAndPitchOnly)
{
    TStringList row =
        AxisRow(1, TAxisAuto::Max | TAxisAuto::Pitch | TAxisAuto::SubCount, "7", "-1", "3", "5");
    ASSERT_TRUE(NiceAxisRange(row, 5, false, 0, 2, 300, DefaultInvalidValueCheck));
    EXPECT_EQ(Text(row, TAxisRow::Min), "-1");
    EXPECT_EQ(Text(row, TAxisRow::Max), "1000");
    EXPECT_EQ(Text(row, TAxisRow::Pitch), "1");
    EXPECT_EQ(Text(row, TAxisRow::SubCount), "5");
}

TEST(NiceAxisRange, RefusalsLeaveTheRowUntouched)
{
    struct Refusal
    {
        const char* name;
        int kind;
        int flags;
        double dataMin;
        double dataMax;
        const char* cellMax;
        const char* cellMin;
        const char* pitch;
        const char* sub;
        int intervals;
        bool reported;
    } cases[] = {
        {"no data", 0, 15, 1.343348e40, -1.343348e40, "0", "0", "0", "5", 5, false},
        {"a cell beyond the validity limit", 0, 0, 0, 0, "1e25", "0", "2", "5", 5, false},
        {"log with a negative maximum", 1, 15, -5, -3, "0", "0", "0", "5", 5, false},
        // log10(0) has no decade: a maximum of exactly 0 fails like a negative one.
        {"log with a maximum of 0", 1, 15, -5, 0, "0", "0", "0", "5", 5, false},
        {"kind not an integer", 0, 15, 0, 1, "0", "0", "0", "5", 5, true},
        {"sub-divisions not an integer", 0, 15, 0, 1, "0", "0", "0", "x", 5, true},
        // No candidate tried (100 intervals) over a pitch cell of 0: nothing to divide by.
        {"no candidate over a pitch of 0", 0, 15, 0, 10, "0", "0", "0", "5", 100, true},
        // Calendar snapping beyond year 9999 is refused instead of raised.
        {"years beyond the calendar", 2, 15, 2900000, 2958000, "0", "0", "0", "5", 5, true},
    };
    for (const Refusal& c : cases) {
        TStringList row = AxisRow(c.kind, c.flags, c.cellMax, c.cellMin, c.pitch, c.sub);
        if (std::string(c.name) == "kind not an integer") {
            row.SetStrings(TAxisRow::Kind, QStringLiteral("1.5"));
        }
        const QString before = row.CommaText();
        QString message = QStringLiteral("stale");
        EXPECT_FALSE(NiceAxisRange(row, c.intervals, false, 0, c.dataMin, c.dataMax, DefaultInvalidValueCheck,
                                   &message))
            << c.name;
        EXPECT_EQ(row.CommaText(), before) << c.name;
        EXPECT_EQ(!message.isEmpty(), c.reported) << c.name << ": " << message.toStdString();
    }
}

TEST(NiceAxisRange, MessageNamesTheCellThatIsNotAnInteger)
{
    TStringList row = AxisRow(0, 15, "0", "0", "0", "five");
    QString message;
    ASSERT_FALSE(NiceAxisRange(row, 5, false, 0, 0, 1, DefaultInvalidValueCheck, &message));
    EXPECT_EQ(message, QStringLiteral("Axis \"t\": the sub-division cell \"five\" is not an integer."));
}

TEST(NiceAxisRange, CellsWithoutAutomaticBits)
{
    // Nothing automatic: nothing chosen, nothing written.
    TStringList fixed = AxisRow(0, 0, "10", "0", "2", "4");
    const QString before = fixed.CommaText();
    ASSERT_TRUE(NiceAxisRange(fixed, 5, false, 0, 1.343348e40, -1.343348e40, DefaultInvalidValueCheck));
    EXPECT_EQ(fixed.CommaText(), before);

    // A reversed range gets a negative pitch.
    TStringList reversed = AxisRow(0, 0, "0", "10", "2", "4");
    ASSERT_TRUE(NiceAxisRange(reversed, 5, false, 0, 0, 0, DefaultInvalidValueCheck));
    EXPECT_EQ(Text(reversed, TAxisRow::Pitch), "-2");

    // A pitch cell of 0 is searched although its bit is clear; a count of 0 is chosen.
    TStringList zeros = AxisRow(0, TAxisAuto::Min | TAxisAuto::Max, "0", "0", "0", "0");
    ASSERT_TRUE(NiceAxisRange(zeros, 5, false, 0, 0, 9.7, DefaultInvalidValueCheck));
    EXPECT_EQ(Text(zeros, TAxisRow::Pitch), "2");
    EXPECT_EQ(Text(zeros, TAxisRow::SubCount), "4");

    // A given pitch with an automatic count: the count follows the pitch's leading digit.
    TStringList given =
        AxisRow(0, TAxisAuto::Min | TAxisAuto::Max | TAxisAuto::SubCount, "0", "0", "25", "5");
    ASSERT_TRUE(NiceAxisRange(given, 5, false, 0, 3, 47, DefaultInvalidValueCheck));
    EXPECT_EQ(Text(given, TAxisRow::Min), "0");
    EXPECT_EQ(Text(given, TAxisRow::Max), "50");
    EXPECT_EQ(Text(given, TAxisRow::Pitch), "25");
    EXPECT_EQ(Text(given, TAxisRow::SubCount), "4");

    // 100 intervals or more on an unlinked axis try no candidate: the pitch stays as read.
    TStringList many = AxisRow(0, 15, "0", "0", "3", "5");
    ASSERT_TRUE(NiceAxisRange(many, 100, false, 0, 1, 10, DefaultInvalidValueCheck));
    EXPECT_EQ(Text(many, TAxisRow::Pitch), "3");
    EXPECT_EQ(Text(many, TAxisRow::Min), "0");
    EXPECT_EQ(Text(many, TAxisRow::Max), "12");
}

TEST(TimeSearchTarget, DividesByTheDoubleNearestToOnePointEight)
{
    const int cases[][2] = {{9, 4}, {18, 9}, {27, 14}, {10, 5}, {7, 3}, {3, 1}, {36, 19}};
    for (const auto& c : cases) {
        EXPECT_EQ(TimeSearchTarget(c[0]), c[1]) << c[0];
    }
}

TEST(NiceAxisRange, TimeWorkedExamples)
{
    const RangeCase cases[] = {
        {"06:00 to 18:00", 2, 15, 45000.25, 45000.75, 7, false, 0, "45000.1666666667", "45000.8333333333",
         "0.166666666666667", "4"},
        {"08:07 to 08:52", 2, 15, 45000 + 487 / 1440.0, 45000 + 532 / 1440.0, 6, false, 0, "45000.3333333333",
         "45000.375", "0.0138888888888889", "4"},
        {"10.4 days", 2, 15, 45000.3, 45010.7, 5, false, 0, "45000", "45012", "2", "4"},
        {"3 May 2001 to 20 August 2009", 2, 15, At(2001, 5, 3), At(2009, 8, 20), 8, false, 0, "36526",
         "40179", "730.4843975625", "4"},
        {"900 days from 14 March 2020 07:12", 5, 15, At(2020, 3, 14, 7, 12), At(2020, 3, 14, 7, 12) + 900, 5,
         false, 0, "43831", "44896", "30.4368498984375", "3"},
    };
    for (const RangeCase& c : cases) {
        ExpectRange(c);
    }
}

TEST(NiceAxisRange, TimeRangesAUserMeets)
{
    const double t0 = At(2024, 6, 3, 14, 20);
    const RangeCase cases[] = {
        // 14:19:59 to 14:20:04, one-second steps.
        {"3 seconds", 2, 15, t0, t0 + 3 / 86400.0, 7, false, 0, "45446.5972106481", "45446.5972569444",
         "1.15740740740741E-5", "5"},
        // 14:00 to 18:00, hourly.
        {"3 hours", 2, 15, t0, t0 + 3 / 24.0, 7, false, 0, "45446.5833333333", "45446.75",
         "0.0416666666666667", "6"},
        {"3 days", 2, 15, t0, t0 + 3, 7, false, 0, "45446", "45450", "1", "5"},
        // 1 June to 1 October 2024, monthly: the first of September would lie below the last
        // reading (2 September), so the maximum goes on to the next first of a month.
        {"3 months", 2, 15, t0, t0 + 91, 7, false, 0, "45444", "45566", "30.4368498984375", "3"},
        // 1 January 2020 to 1 January 2056 in six-year steps.
        {"30 years", 2, 15, t0, t0 + 30 * 365.25, 7, false, 0, "43831", "56980", "2191.4531926875", "6"},
    };
    for (const RangeCase& c : cases) {
        ExpectRange(c);
    }
}

TEST(NiceAxisRange, GivenTimePitches)
{
    const RangeCase cases[] = {
        // One hour with an automatic count: 6; ends on whole hours.
        {"one hour", 2, TAxisAuto::Min | TAxisAuto::Max | TAxisAuto::SubCount, 45000.3, 45000.6, 5, false, 0,
         "45000.2916666667", "45000.625", "0.0416666666666667", "6"},
        // Half a second: n = 0, the count stays.
        {"half a second", 2, TAxisAuto::SubCount, 0, 0, 5, false, 0, "45000", "45001", "5.78703703703704E-6",
         "9"},
        {"seven days", 2, TAxisAuto::SubCount, 0, 0, 5, false, 0, "45000", "45001", "7", "7"},
        // One year with automatic ends: six sub-divisions, ends on 1 January.
        {"one year", 2, TAxisAuto::Min | TAxisAuto::Max | TAxisAuto::SubCount, At(2003, 5, 1), At(2007, 2, 1),
         5, false, 0, "37622", "39448", "365.24219878125", "6"},
    };
    const char* pitches[] = {"0.0416666666666667", "5.78703703703704E-6", "7", "365.24219878125"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        ExpectRange(cases[i], "45000", "45001", pitches[i], "9");
    }

    // A given pitch of five hours: its multiples count from the start of the calendar, 01:00
    // and 02:00 the next day here (not from midnight, 00:00 to 01:00).
    const RangeCase fiveHours = {"five hours", 2, TAxisAuto::Min | TAxisAuto::Max | TAxisAuto::SubCount,
                                 45001.2, 45001.9, 5, false, 0, "45001.0416666666", "45002.0833333333",
                                 "0.208333333333333", "5"};
    ExpectRange(fiveHours, "45000", "45001", "0.208333333333333", "9");

    // With the count fixed a year pitch gets no calendar snapping: plain multiples.
    TStringList row = AxisRow(2, TAxisAuto::Min | TAxisAuto::Max, "0", "0", "365.24219878125", "4");
    ASSERT_TRUE(NiceAxisRange(row, 5, false, 0, At(2003, 5, 1), At(2007, 2, 1), DefaultInvalidValueCheck));
    EXPECT_EQ(Text(row, TAxisRow::Min), FloatToStr(103 * 365.24219878125).toStdString());
    EXPECT_EQ(Text(row, TAxisRow::Max), FloatToStr(108 * 365.24219878125).toStdString());
    EXPECT_EQ(Text(row, TAxisRow::SubCount), "4");
}

} // namespace

namespace {

TEST(NiceAxisRange, CenturiesTakeAStepOfCenturies)
{
    // Nine centuries asking for 5 intervals (3 on a time axis): 300 years rounds to 250, five
    // sub-divisions of 50 years. (Year steps of 10 and more were refused, and the search ended
    // on its 99th candidate, a 9-year step of a hundred labels.)
    TStringList row = AxisRow(2, 15, "0", "0", "0", "5");
    ASSERT_TRUE(NiceAxisRange(row, 5, false, 0, At(1500, 3, 1), At(2400, 3, 1), DefaultInvalidValueCheck));
    EXPECT_EQ(Text(row, TAxisRow::Pitch), FloatToStr(250 * 365.24219878125).toStdString());
    EXPECT_EQ(Text(row, TAxisRow::SubCount), "5");
}

TEST(NiceAxisRange, ALinkedSearchFromAHugeTargetEndsLikeOneFromTenThousand)
{
    TStringList huge = AxisRow(0, 15, "0", "0", "0", "5");
    TStringList capped = AxisRow(0, 15, "0", "0", "0", "5");
    ASSERT_TRUE(NiceAxisRange(huge, 2000000000, true, 5, 0, 9.7, DefaultInvalidValueCheck));
    ASSERT_TRUE(NiceAxisRange(capped, 10000, true, 5, 0, 9.7, DefaultInvalidValueCheck));
    EXPECT_EQ(huge.CommaText(), capped.CommaText());
}

} // namespace

namespace {

// Ranges that used to give ends the cells could not tell apart, no pitch at all, or a long
// walk to ever more intervals: each now gives a few intervals of a sound step, and ends that
// read back as the range chosen and take in the data.
TEST(NiceAxisRange, RangesThatDrewNothingOrTooMuch)
{
    const double ms = 1 / 86400000.0;
    const double t0 = At(2024, 5, 1, 12, 0);
    const struct
    {
        const char* name;
        int kind;
        double lo, hi;
        int intervals;
        int fewest, most; // intervals of the result
        double leastPitch, mostPitch;
    } cases[] = {
        {"a constant column of microsecond epoch times", 0, 1.7e15, 1.7e15, 6, 3, 12, 1e12, 1e13},
        {"a constant negative column", 0, -1.7e15, -1.7e15, 6, 3, 12, 1e12, 1e13},
        // Twenty-four units in the last place: a range of its own, its ends in 17 digits.
        {"microsecond epoch times 1e15 to 1e15+3", 0, 1e15, 1e15 + 3, 6, 3, 12, 0.2, 1},
        {"nanosecond epoch times: one value in a double", 0, 1e18, 1e18 + 3, 6, 3, 12, 1e15, 1e16},
        {"a millisecond of microsecond epoch times", 0, 1.7e15, 1.7e15 + 1000, 6, 3, 12, 100, 200},
        // One unit either side, as for small constants: 998.8 to 1001.2 by 0.2.
        {"a constant of 1000", 0, 1000, 1000, 6, 3, 12, 0.2, 0.2},
        // The year rule's own candidates: 6-year steps.
        {"two hundred years", akTimeAuto, At(1900, 1, 1), At(2100, 1, 1), 6, 30, 40, 6 * 365.0, 6 * 366.0},
        {"a thousand years", akTimeAuto, At(1100, 1, 1), At(2100, 1, 1), 6, 2, 7, 200 * 365.0, 500 * 366.0},
        {"two days", akTimeAuto, At(2024, 5, 1), At(2024, 5, 3), 6, 8, 10, 0.25, 0.25},
        {"forty minutes", akTimeAuto, t0, t0 + 40 / 1440.0, 6, 2, 6, 9.9 / 1440.0, 20.1 / 1440.0},
        {"one millisecond", akTimeAuto, t0, t0 + ms, 6, 2, 8, 0.099 * ms, 0.501 * ms},
        {"fifty microseconds", akTimeAuto, t0, t0 + ms / 20, 6, 2, 8, 0.0049 * ms, 0.0501 * ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList row = AxisRow(c.kind, 15, "0", "0", "0", "5");
        QString message;
        ASSERT_TRUE(NiceAxisRange(row, c.intervals, false, 0, c.lo, c.hi, DefaultInvalidValueCheck, &message))
            << message.toStdString();
        TDrawAxis axis;
        ASSERT_TRUE(ReadAxisRow(axis, row, nullptr)) << row.CommaText().toStdString();
        EXPECT_GE(axis.Pitch, c.leastPitch) << row.CommaText().toStdString();
        EXPECT_LE(axis.Pitch, c.mostPitch) << row.CommaText().toStdString();
        const double intervals = (axis.Max - axis.Min) / axis.Pitch;
        EXPECT_GE(intervals, c.fewest - 0.01) << row.CommaText().toStdString();
        EXPECT_LE(intervals, c.most + 0.01) << row.CommaText().toStdString();
        EXPECT_LE(axis.Min, c.lo);
        EXPECT_GE(axis.Max, c.hi);
        // The cells hold the ends that were chosen, to a millionth of a step.
        TNiceRangeCells cells;
        cells.Kind = c.kind;
        cells.AutoFlags = 15;
        cells.SubCount = 5;
        TNiceRangeRequest request;
        request.Intervals = c.intervals;
        request.DataMin = c.lo;
        request.DataMax = c.hi;
        TNiceRangeResult result;
        ASSERT_EQ(NiceRange(cells, request, result), TNiceRangeStatus::Ok);
        EXPECT_NEAR(axis.Min, result.Min, result.Pitch * 1e-6);
        EXPECT_NEAR(axis.Max, result.Max, result.Pitch * 1e-6);
    }
}

TEST(NiceAxisRange, LongerYearStepsForCandidatesTheYearRuleRejects)
{
    const struct
    {
        double candidate; // in years, before rounding
        double years;     // 0: none
        int sub;
    } cases[] = {
        {12, 10, 5},   {16, 20, 4},   {30, 25, 5}, {66.7, 0, 0}, // 70
        {300, 250, 5}, {480, 500, 5}, {6.4, 0, 0}, {8, 0, 0},
    };
    for (const auto& c : cases) {
        const TYearStep step = LongerYearStep(RoundStep(c.candidate));
        EXPECT_NEAR(static_cast<double>(step.Years), c.years, c.years * 1e-12) << c.candidate;
        EXPECT_EQ(step.SubCount, c.sub) << c.candidate;
    }
}

} // namespace

namespace {

// No step is finer than four steps of a double at the range's ends, so that every tick is a
// value of its own: 0.5 on values 0.125 apart (it was 0.03 on a target of 99 intervals), 2.5
// microseconds on a 2024 date-time (whose own step is 0.63 microseconds; it was 0.08).
// Ranges of ordinary values keep their steps.
TEST(NiceAxisRange, StepsAreNoFinerThanTheValuesCanTellApart)
{
    const double t = EncodeDate(2024, 7, 1) + 0.5;
    const double us = 1 / 86400e6;
    const struct
    {
        int kind;
        double lo, hi;
    } cases[] = {
        {0, 1e15, 1e15 + 3},         {0, -1e15 - 3, -1e15},       {0, 9.1e15, 9.1e15 + 30},
        {akTimeAuto, t, t + 5 * us}, {akTimeUser, t, t + 2 * us},
    };
    for (const auto& c : cases) {
        const double end = std::max(std::fabs(c.lo), std::fabs(c.hi));
        const double least = 4 * (std::nextafter(end, HUGE_VAL) - end);
        for (const int intervals : {3, 6, 30, 99}) {
            SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi << " in " << intervals);
            TStringList row = AxisRow(c.kind, 15, "0", "0", "0", "5");
            ASSERT_TRUE(NiceAxisRange(row, intervals, false, 0, c.lo, c.hi, DefaultInvalidValueCheck));
            TDrawAxis axis;
            ASSERT_TRUE(ReadAxisRow(axis, row, nullptr)) << row.CommaText().toStdString();
            EXPECT_GE(axis.Pitch, least) << row.CommaText().toStdString();
            EXPECT_LE(axis.Min, c.lo);
            EXPECT_GE(axis.Max, c.hi);
        }
    }
    // A range of ordinary values keeps the step its target asks for.
    TStringList row = AxisRow(0, 15, "0", "0", "0", "5");
    ASSERT_TRUE(NiceAxisRange(row, 99, false, 0, 0, 3, DefaultInvalidValueCheck));
    EXPECT_EQ(Text(row, TAxisRow::Pitch), "0.03");
}

} // namespace
