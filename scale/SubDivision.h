#pragma once

// The rules by which the automatic range picks a sub-division count for a pitch and accepts
// pitch candidates: pitches of time axes counted in calendar and clock units, the two-digit
// rounding of candidates, and the tables that turn a unit, a count and a leading digit into a
// number of minor divisions.
//
// Quotients and products here are formed in extended precision (long double) from the double
// operands and truncated from that form; the results at exact boundaries depend on it.

// Mean lengths in days of the calendar units.
constexpr long double DaysPerYear = 365.24219878125L;
constexpr long double DaysPerMonth = 30.4368498984375L;

enum class TTimeUnit
{
    None, // a plain number: not a time axis, or no unit chosen
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second
};

// The unit of a step s in days. A searched candidate is an hour from one hour up, a minute from
// one minute up; a pitch given by the user already from 0.99999 of those, so that a pitch typed
// as a time of day that lost a little in conversion still counts whole.
TTimeUnit SearchTimeUnit(long double days);
TTimeUnit GivenTimeUnit(long double days);
// s in days expressed in its unit, and back.
long double ToUnitValue(long double days, TTimeUnit unit);
long double FromUnitValue(long double value, TTimeUnit unit);

// A step rounded to one significant digit through its two-digit scientific form d.d x 10^e:
// the two digits are rounded half-up on the decimal digits (a value that reaches 10.0 becomes
// 1.0 x 10^(e+1)), then M = trunc(d.d + 0.5), from 1 to 10.
struct TRoundedStep
{
    int M = 0;            // 1..10; 0 for a step of 0
    int Exponent = 0;     // e
    double Value = 0;     // M x 10^e, the nearest double
    int LeadingDigit = 0; // first digit of M (1 for M = 10); 0 for a step of 0
};
TRoundedStep RoundStep(long double s);

// m x 10^e as the nearest double (the value of the text "mEe").
double DecimalPower(int m, int exponent);

// The first character of v in two-digit scientific notation (the digit after rounding half-up),
// or 0 when v is negative (its text starts with "-") or 0.
int LeadingDigit(long double v);

// Table A: the sub-division count for a pitch the user gave, on an axis of the given unit
// (None for a plain axis); `current` is the count the range started with, kept where the table
// leaves it unchanged. The pitch is in days on a time axis.
int SubCountForGivenPitch(long double pitch, TTimeUnit unit, int current);

// The sub-division count the search chooses for a candidate of `n` whole units (n = trunc of
// the rounded candidate in its unit) with leading digit c; 0 rejects the candidate.
int SubCountForCandidate(TTimeUnit unit, int n, int leadingDigit);

// Table B: whether a candidate fits a fixed sub-division count.
bool CandidateFitsSubCount(TTimeUnit unit, int n, int leadingDigit, int subCount);

// A step of ten years or more, with the sub-division count that suits it.
struct TYearStep
{
    long double Years = 0;
    int SubCount = 0; // 0: none
};

// A year step for a candidate of ten years or more, which the year rule rejects: 1, 2 and 5
// times a power of ten (25 for 30, 250 for 300, ...), or none (7, 8, 9 years). The range offers
// these only to spans of centuries, where no year candidate of the rule is found at all.
TYearStep LongerYearStep(const TRoundedStep& r);
