/*
 * Classifies a step by calendar or clock unit, converts it to and from that unit, rounds it to one
 * significant digit and looks up sub-division counts in tables. Rounding goes through decimal
 * text: TwoDigits prints the value, and both RoundStep and LeadingDigit work from its two digits.
 * SubCountForGivenPitch converts a pitch to whole units itself, whereas SubCountForCandidate and
 * CandidateFitsSubCount expect the caller to pass the unit count and leading digit. Nothing is
 * kept between calls.
 */
#include "scale/SubDivision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace {

// Calendar units by length; an hour or a minute counts from `whole` of one.
TTimeUnit TimeUnitOf(long double s, long double whole)
{
    // The tests run from the longest unit down, so their order matters. Both calendar limits are
    // strict: 28 days still count as days, 364 as months.
    if (s > 364) {
        return TTimeUnit::Year;
    }
    if (s > 28) {
        return TTimeUnit::Month;
    }
    if (s >= 1) {
        return TTimeUnit::Day;
    }
    if (s * 24 >= whole) {
        return TTimeUnit::Hour;
    }
    if (s * 1440 >= whole) {
        return TTimeUnit::Minute;
    }
    return TTimeUnit::Second;
}

} // namespace

TTimeUnit SearchTimeUnit(long double s)
{
    return TimeUnitOf(s, 1);
}

TTimeUnit GivenTimeUnit(long double s)
{
    // A pitch of 0.0416666 days is 0.9999984 hours: an hour here, but a minute to SearchTimeUnit.
    return TimeUnitOf(s, static_cast<long double>(0.99999));
}

long double ToUnitValue(long double s, TTimeUnit unit)
{
    switch (unit) {
    case TTimeUnit::Year:
        return s / DaysPerYear;
    case TTimeUnit::Month:
        return s / DaysPerMonth;
    case TTimeUnit::Hour:
        return s * 24;
    case TTimeUnit::Minute:
        return s * 24 * 60;
    case TTimeUnit::Second:
        return s * 24 * 60 * 60;
    case TTimeUnit::Day:
    case TTimeUnit::None:
        break;
    }
    return s;
}

long double FromUnitValue(long double v, TTimeUnit unit)
{
    switch (unit) {
    case TTimeUnit::Year:
        return v * DaysPerYear;
    case TTimeUnit::Month:
        return v * DaysPerMonth;
    case TTimeUnit::Hour:
        return v / 24;
    case TTimeUnit::Minute:
        return v / 24 / 60;
    case TTimeUnit::Second:
        return v / 24 / 60 / 60;
    case TTimeUnit::Day:
    case TTimeUnit::None:
        break;
    }
    return v;
}

namespace {

// The two significant digits of a positive, finite v rounded half-up on its decimal digits,
// as an integer 10..99, and the decimal exponent of the first.
bool TwoDigits(long double v, int& digits, int& exponent)
{
    // Written as a negated comparison so that NaN is refused too. On false neither output has been
    // touched.
    if (!(v > 0) || !std::isfinite(v)) {
        return false;
    }
    // Eighteen significant digits are what the extended value carries; rounding the text half-up
    // at the third digit (not the binary value) is what makes 1.95 read 2.0 and 0.25 read 2.5.
    char text[64];
    std::snprintf(text, sizeof text, "%.17Le", v);
    // The offsets rely on the fixed layout of "%.17Le": one digit, the separator, 17 decimals at 2
    // to 18, the "e" at 19 and the signed exponent from 20. Another precision would move the
    // exponent.
    const int d0 = text[0] - '0';
    const int d1 = text[2] - '0';
    const int d2 = text[3] - '0';
    exponent = std::atoi(text + 20);
    digits = d0 * 10 + d1 + (d2 >= 5 ? 1 : 0);
    // A carry out of 9.9 moves to the next decade: 0.0996 prints as 9.96e-02, gives 100, and
    // becomes 10 with exponent -1.
    if (digits == 100) {
        digits = 10;
        ++exponent;
    }
    return true;
}

int LookUp(int n, std::initializer_list<std::pair<int, int>> table, int otherwise)
{
    for (const auto& [key, value] : table) {
        if (key == n) {
            return value;
        }
    }
    return otherwise;
}

bool IsClockUnit(TTimeUnit unit)
{
    return unit == TTimeUnit::Minute || unit == TTimeUnit::Second;
}

} // namespace

TRoundedStep RoundStep(long double s)
{
    TRoundedStep r;
    int digits = 0;
    if (!TwoDigits(s, digits, r.Exponent)) {
        return r;
    }
    // This is a second rounding on top of the first: 1.46 reads 1.5 and ends as M = 2. From 9.5 to
    // 9.9, M is 10 and the exponent stays, so 9.5 gives 10e0.
    r.M = (digits + 5) / 10; // trunc(d.d + 0.5)
    r.LeadingDigit = r.M == 10 ? 1 : r.M;
    r.Value = DecimalPower(r.M, r.Exponent);
    return r;
}

double DecimalPower(int m, int exponent)
{
    char text[32];
    // Parsing decimal text avoids the error that multiplying by an inexact power of ten would add
    // for negative exponents.
    std::snprintf(text, sizeof text, "%de%d", m, exponent);
    return std::strtod(text, nullptr);
}

int LeadingDigit(long double v)
{
    int digits = 0;
    int exponent = 0;
    if (!TwoDigits(v, digits, exponent)) {
        return 0;
    }
    // Only the two-digit rounding applies here, so 1.5 answers 1 although RoundStep gives it M =
    // 2; 9.96 answers 1 through the carry.
    return digits / 10;
}

int SubCountForGivenPitch(long double pitch, TTimeUnit unit, int current)
{
    if (unit != TTimeUnit::None && unit != TTimeUnit::Day) {
        // The added tenth lets a pitch slightly short of a whole count truncate to it: 89 days are
        // 2.92 months, which becomes 3.02 and then 3.
        const long double scaled = ToUnitValue(pitch, unit) + static_cast<long double>(0.1);
        if (!(scaled >= 1)) {
            // Less than one clock unit: the count stays. (A month or year pitch is never below
            // one unit by the classification; it would go by its leading digit.)
            if (unit == TTimeUnit::Hour || IsClockUnit(unit)) {
                return current;
            }
        } else {
            // Converting a value beyond the int range is undefined, hence the bound before the
            // cast.
            const int n = scaled < 2147483647.0L ? static_cast<int>(scaled) : 0;
            ;
            switch (unit) {
            case TTimeUnit::Second:
            case TTimeUnit::Minute:
                // A count the table lacks is returned as the answer: 7 minutes get 7
                // sub-divisions, one a minute.
                return LookUp(n,
                              {{1, unit == TTimeUnit::Minute ? 6 : 5},
                               {2, 4},
                               {5, 5},
                               {10, 5},
                               {15, 3},
                               {20, 4},
                               {30, 6}},
                              n);
            case TTimeUnit::Hour:
                return LookUp(n, {{1, 6}, {2, 4}, {3, 6}, {4, 4}, {12, 6}, {24, 6}}, n);
            case TTimeUnit::Month:
                return LookUp(n, {{1, 3}, {2, 4}, {3, 3}, {4, 4}, {6, 3}, {12, 4}}, n);
            case TTimeUnit::Year:
                return LookUp(n, {{1, 6}, {2, 4}, {3, 6}, {4, 4}, {5, 5}, {8, 4}, {10, 5}, {12, 6}, {24, 6}},
                              n);
            default:
                break;
            }
        }
    }
    // Plain numbers and day pitches are decided here by leading digit alone, so 14 days count as a
    // 1 and get 5.
    switch (LeadingDigit(pitch)) {
    case 1:
    case 5:
        return 5;
    case 2:
    case 4:
    case 8:
        return 4;
    case 3:
    case 9:
        return 3;
    case 6:
        return 6;
    case 7:
        return 7;
    default:
        return current; // negative pitch
    }
}

int SubCountForCandidate(TTimeUnit unit, int n, int c)
{
    // Unlike the table for given pitches, a count not listed yields 0 and so rejects the
    // candidate: 7 minutes are refused. Days, plain numbers and a zero count go by the leading
    // digit, where only 1, 2 and 5 pass.
    if (n > 0) {
        switch (unit) {
        case TTimeUnit::Second:
        case TTimeUnit::Minute:
            return LookUp(
                n,
                {{1, unit == TTimeUnit::Minute ? 6 : 5}, {2, 4}, {5, 5}, {10, 5}, {15, 3}, {20, 4}, {30, 6}},
                0);
        case TTimeUnit::Hour:
            return LookUp(n, {{1, 6}, {2, 4}, {3, 6}, {4, 4}, {6, 6}, {12, 6}}, 0);
        case TTimeUnit::Month:
            return LookUp(n, {{1, 3}, {2, 4}, {3, 6}, {6, 6}, {12, 6}}, 0);
        case TTimeUnit::Year:
            return LookUp(n, {{1, 5}, {2, 4}, {3, 3}, {4, 4}, {6, 6}, {12, 6}}, 0);
        default:
            break;
        }
    }
    return LookUp(c, {{1, 5}, {2, 4}, {5, 5}}, 0);
}

bool CandidateFitsSubCount(TTimeUnit unit, int n, int c, int sub)
{
    // Minutes and seconds divide by sixties, so the whole count can decide where the leading digit
    // would mislead: 15 passes for 3 sub-divisions whatever its digit. Other units ignore the
    // count.
    if (IsClockUnit(unit) && n > 0) {
        switch (sub) {
        case 3:
            return c == 3 || c == 6 || n == 15;
        case 4:
            return c == 2 || c == 4;
        case 5:
        case 10:
            return n == 5 || n == 10 || n == 20;
        case 6:
            return n == 1 || n == 6 || n == 12 || n == 30 || c == 2 || c == 3;
        case 12:
            return n == 1 || n == 2 || n == 3 || n == 6 || n == 12;
        default:
            return true;
        }
    }
    switch (sub) {
    case 2:
        return c == 1 || c == 2 || c == 4;
    case 3:
        return c == 3 || c == 6 || c == 9;
    case 4:
        return c == 2 || c == 4;
    case 5:
        return c == 1 || c == 5;
    case 6:
        return c == 3 || c == 6;
    case 10:
        return c == 1 || c == 2 || c == 5;
    // A fixed count without a rule, such as 7, restricts nothing.
    default:
        return true;
    }
}

TYearStep LongerYearStep(const TRoundedStep& r)
{
    const long double v = r.Value;
    if (!(v >= 10)) {
        return TYearStep{};
    }
    switch (r.M) {
    case 1:
    case 5:
    case 10:
        return TYearStep{v, 5};
    case 2:
        return TYearStep{v, 4};
    case 3:
        // The mantissa must be an integer, so 2.5 x 10^e is written as 25 x 10^(e-1): for 300, e
        // is 2 and the text "25e1" gives 250, in five parts of 50 years.
        return TYearStep{static_cast<long double>(DecimalPower(25, r.Exponent - 1)), 5};
    default:
        return TYearStep{};
    }
}
