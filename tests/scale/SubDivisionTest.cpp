/*
 * Pins down, by tables of worked values, how the length of an axis step decides the number of its
 * sub-divisions. Two routes are kept apart: a given pitch, which always gets a count, and a
 * searched candidate, which can be turned down by its unit's rule or by a count already fixed.
 * Time pitches are first sorted into units, and the two routes sort differently near a unit's
 * edge. The last test covers the rounding of a raw step to one digit times a power of ten, which
 * supplies the leading digit.
 */
#include <gtest/gtest.h>

#include "scale/SubDivision.h"

namespace {

// Times are fractions of a day, so one day is plain 1. These quotients are not exact in binary, so
// a multiple such as 45 * Minute may land a hair off its whole count.
constexpr long double Minute = 1.0L / 1440;
constexpr long double Second = 1.0L / 86400;
constexpr long double Hour = 1.0L / 24;

struct GivenCase
{
    const char* name;
    long double pitch; // days on a time axis
    bool time;
    // A 9 here means that the count passed in was kept; no rule in the table yields 9 by itself.
    int expected;
};

TEST(SubCountForGivenPitch, FollowsTheUnitTablesAndTheLeadingDigit)
{
    // The count follows the number of units, not the days: 91 days are three months and give 3, 61
    // days are two months and give 4. Numbers without an entry of their own stand for themselves,
    // as 45 minutes give 45 and seven years 7.
    const GivenCase cases[] = {
        {"plain 0.25", 0.25L, false, 4},
        {"plain 7", 7, false, 7},
        {"plain 90", 90, false, 3},
        {"plain 1", 1, false, 5},
        {"plain 60", 60, false, 6},
        {"plain 8e-5", 8e-5L, false, 4},
        {"plain -2 keeps the count", -2, false, 9},
        {"15 minutes", 15 * Minute, true, 3},
        {"1 minute", Minute, true, 6},
        {"1 second", Second, true, 5},
        {"45 minutes", 45 * Minute, true, 45},
        {"30 seconds", 30 * Second, true, 6},
        {"0.5 second keeps the count", Second / 2, true, 9},
        {"2 hours", 2 * Hour, true, 4},
        {"6 hours", 6 * Hour, true, 6},
        {"5 hours", 5 * Hour, true, 5},
        {"12 hours", 12 * Hour, true, 6},
        {"1 day", 1, true, 5},
        {"7 days", 7, true, 7},
        {"91 days", 91, true, 3},
        {"61 days", 61, true, 4},
        {"365 days", 365, true, 6},
        {"two years", 2 * DaysPerYear, true, 4},
        {"eight years", 8 * DaysPerYear, true, 4},
        {"seven years", 7 * DaysPerYear, true, 7},
    };
    for (const GivenCase& c : cases) {
        // A plain pitch must bypass the unit lookup, which would take a plain 7 for seven days.
        const TTimeUnit unit = c.time ? GivenTimeUnit(c.pitch) : TTimeUnit::None;
        EXPECT_EQ(SubCountForGivenPitch(c.pitch, unit, 9), c.expected) << c.name;
    }
}

TEST(GivenTimeUnit, CountsAPitchThatLostALittleAsWhole)
{
    // A pitch typed as 1:00 that came back a hair short still is one hour, where a searched
    // candidate of that length would be minutes.
    const long double almostAnHour = Hour * 0.999995L;
    EXPECT_EQ(GivenTimeUnit(almostAnHour), TTimeUnit::Hour);
    EXPECT_EQ(SearchTimeUnit(almostAnHour), TTimeUnit::Minute);
    EXPECT_EQ(SubCountForGivenPitch(almostAnHour, TTimeUnit::Hour, 9), 6);
    // Both limits belong to the smaller unit: 28 is still days and 364 still months.
    EXPECT_EQ(GivenTimeUnit(28), TTimeUnit::Day);
    EXPECT_EQ(GivenTimeUnit(28.01L), TTimeUnit::Month);
    EXPECT_EQ(GivenTimeUnit(364), TTimeUnit::Month);
    EXPECT_EQ(GivenTimeUnit(364.01L), TTimeUnit::Year);
}

struct FitCase
{
    TTimeUnit unit;
    int n;
    // Passed beside n because the two part from 10 on: n 10 has digit 1, n 30 has digit 3. With n
    // 0, a step under a second, it is all that is left to go by.
    int leadingDigit;
    int sub;
    bool fits;
};

TEST(CandidateFitsSubCount, AcceptsByLeadingDigitOrClockCount)
{
    // Minutes go by n, not by the digit: with count 5, 10 minutes fit although 1 minute, of the
    // same leading digit, does not.
    const FitCase cases[] = {
        // Plain axis, count 5: 1 and 5 (also 10, 50) fit, 2 and 20 do not.
        {TTimeUnit::None, 1, 1, 5, true},
        {TTimeUnit::None, 5, 5, 5, true},
        {TTimeUnit::None, 10, 1, 5, true},
        {TTimeUnit::None, 50, 5, 5, true},
        {TTimeUnit::None, 2, 2, 5, false},
        {TTimeUnit::None, 20, 2, 5, false},
        // Count 4: 2, 4, 20, 40.
        {TTimeUnit::None, 2, 2, 4, true},
        {TTimeUnit::None, 40, 4, 4, true},
        {TTimeUnit::None, 5, 5, 4, false},
        {TTimeUnit::None, 1, 1, 4, false},
        // Count 7 takes anything; counts outside the table too.
        {TTimeUnit::None, 3, 3, 7, true},
        {TTimeUnit::None, 3, 3, 11, true},
        {TTimeUnit::None, 3, 3, 1, true},
        {TTimeUnit::None, 9, 9, 3, true},
        {TTimeUnit::None, 4, 4, 2, true},
        {TTimeUnit::None, 5, 5, 2, false},
        {TTimeUnit::None, 5, 5, 10, true},
        {TTimeUnit::None, 3, 3, 10, false},
        // Minutes, count 12: 1 and 2 minutes fit, 5 does not; count 5: 5, 10, 20 only.
        {TTimeUnit::Minute, 1, 1, 12, true},
        {TTimeUnit::Minute, 2, 2, 12, true},
        {TTimeUnit::Minute, 5, 5, 12, false},
        {TTimeUnit::Minute, 5, 5, 5, true},
        {TTimeUnit::Minute, 10, 1, 5, true},
        {TTimeUnit::Minute, 20, 2, 5, true},
        {TTimeUnit::Minute, 1, 1, 5, false},
        {TTimeUnit::Second, 15, 1, 3, true},
        {TTimeUnit::Second, 30, 3, 6, true},
        {TTimeUnit::Second, 5, 5, 6, false},
        // Below one second the plain table decides again.
        {TTimeUnit::Second, 0, 5, 5, true},
        {TTimeUnit::Second, 0, 2, 5, false},
        // Hours go by the plain table.
        {TTimeUnit::Hour, 3, 3, 6, true},
        {TTimeUnit::Hour, 1, 1, 6, false},
    };
    for (const FitCase& c : cases) {
        EXPECT_EQ(CandidateFitsSubCount(c.unit, c.n, c.leadingDigit, c.sub), c.fits)
            << "unit " << int(c.unit) << " n " << c.n << " c " << c.leadingDigit << " sub " << c.sub;
    }
}

TEST(SubCountForCandidate, UnitRulesRejectUnlistedCounts)
{
    // A result of 0 rejects the candidate. The answers differ from those for a given pitch: five
    // hours are refused here but give 5 there, and three months give 6 here but 3 there.
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::None, 2, 2), 4);
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::None, 3, 3), 0);
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Day, 10, 1), 5);
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Hour, 4, 4), 4);
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Hour, 5, 5), 0);  // 5 hours is not a pitch
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Hour, 10, 1), 0); // nor 10 (12 never arises)
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Month, 3, 3), 6);
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Month, 10, 1), 0);
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Year, 3, 3), 3);
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Year, 10, 1), 0);
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Minute, 30, 3), 6);
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Second, 1, 1), 5);
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Minute, 1, 1), 6);
    // Under a second (n = 0) the leading digit decides.
    EXPECT_EQ(SubCountForCandidate(TTimeUnit::Second, 0, 2), 4);
}

struct RoundCase
{
    long double s;
    int m;
    // Value is M times ten to this power, so 10 can appear as 1 with exponent 1 or as 10 with
    // exponent 0.
    int exponent;
    double value;
};

TEST(RoundStep, RoundsHalfUpOnTheDecimalDigits)
{
    // Rounding runs twice, first to two digits and then to one, half up each time. So 0.248
    // becomes 2.5 and then 3, where a single rounding would stop at 2.
    const RoundCase cases[] = {
        {1.94L, 2, 0, 2},     // 1.9 -> trunc(2.4) = 2
        {8.8L, 9, 0, 9},      //
        {5.5L, 6, 0, 6},      // 5.5 exactly: 6
        {0.25L, 3, -1, 0.3},  // 2.5E-1 -> 3
        {0.248L, 3, -1, 0.3}, // 2.48 -> 2.5 -> 3
        {9.97L, 1, 1, 10},    // 9.97 reads 1.0E+1
        {9.5L, 10, 0, 10},    // M = 10, leading digit 1
        {14.5L, 2, 1, 20},    // a tie goes up (1.45 -> 1.5), not to the even 1.4
        {0.000123L, 1, -4, 1e-4},
    };
    for (const RoundCase& c : cases) {
        const TRoundedStep r = RoundStep(c.s);
        EXPECT_EQ(r.M, c.m) << double(c.s);
        EXPECT_EQ(r.Exponent, c.exponent) << double(c.s);
        // The comparison is exact: 3 * 0.1 worked out in doubles is slightly more than 0.3 and
        // would fail.
        EXPECT_EQ(r.Value, c.value) << double(c.s);
    }
    // M is 10 here, yet the digit must be 1, since the sub-division tables are entered by a single
    // digit.
    EXPECT_EQ(RoundStep(9.5L).LeadingDigit, 1);
    EXPECT_EQ(RoundStep(0).M, 0);
}

} // namespace
