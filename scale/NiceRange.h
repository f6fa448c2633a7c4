#pragma once

#include <cstddef>

struct TDrawAxis;

// The nice range of an axis: from a range of values and the axis row's settings, the maximum,
// minimum, major pitch and number of minor sub-divisions the axis shows.
//
// Linear axes get a pitch of one significant digit (1, 2 or 5 x 10^e while the sub-division
// count is automatic), found by trying interval counts from the target up; automatic ends move
// out to multiples of the pitch (at least a tenth of a pitch below the minimum, up to a pitch
// above the maximum) and a second pass looks for a pitch that the moved ends are multiples of.
// Logarithmic axes get whole decades and a pitch of 1. Time axes (kinds 2 and 5) count the
// pitch in years, months, days, hours, minutes or seconds, and automatic ends of year and month
// pitches land on the first of a year or month. No searched pitch is finer than four steps of
// a double at the range's ends, so that every tick is a value the axis can hold. A right-hand
// axis given its panel's Y axis (TNiceRangeRequest::LinkedY) holds its data as it is drawn
// beside that axis.
//
// This is arithmetic on values; rows/AxisRows.h reads the cells of an axis row into
// TNiceRangeCells and writes the chosen values back.

// The cells of an axis row that the range reads, already converted.
struct TNiceRangeCells
{
    int Kind = 0;      // TAxisKind
    int AutoFlags = 0; // TAxisAuto::Min | TAxisAuto::Max | TAxisAuto::Pitch | TAxisAuto::SubCount
    int SubCount = 0;
    double Min = 0;
    double Max = 0;
    double Pitch = 0;
};

// What the caller asks for.
struct TNiceRangeRequest
{
    int Intervals = 0;      // target number of major intervals
    bool Linked = false;    // a right-hand axis: SubCount is imposed, the search runs downward
    int LinkedSubCount = 0; // the imposed count; negative makes the axis logarithmic
    double DataMin = 0;     // used when TAxisAuto::Min is set
    double DataMax = 0;     // used when TAxisAuto::Max is set
    // Values whose magnitude is not below this limit are not valid (drawing option
    // InvalidValueCheck).
    double InvalidValueCheck = 1e20;
    // A right-hand axis: the loaded Y record of its panel, whose step grid the axis follows
    // when it is loaded (ReadAxisRow). A linked range that would leave data of an automatic
    // end outside the axis so loaded, or whose search accepted no candidate, becomes the
    // nearest range of the panel's step count that holds the data. None: no such check.
    const TDrawAxis* LinkedY = nullptr;
};

// The choice. Each Write flag says whether that cell gets the value: ends and pitch only when
// they differ from the cell read, the count only when it differs; on a logarithmic axis the
// ends when automatic, the pitch always (as 1) and the count never.
struct TNiceRangeResult
{
    double Min = 0;
    double Max = 0;
    double Pitch = 0;
    int SubCount = 0;
    bool WriteMin = false;
    bool WriteMax = false;
    bool WritePitch = false;
    bool WriteSubCount = false;
    // A logarithmic axis whose automatic end stops at the last decade a double holds (1e308,
    // 1e-307): the data reach beyond it, above or below, and those values lie off the axis.
    bool AboveDecades = false;
    bool BelowDecades = false;
};

enum class TNiceRangeStatus
{
    Ok,
    NoRange,        // an end is not a valid value (an automatic end without data included)
    LogNotPositive, // logarithmic axis whose maximum is not above 0: no decade to show
    NoPitch,        // no pitch could be formed (range too narrow for its magnitude, none searched)
    OutOfCalendar   // a year or month end would fall outside the years 1 to 9999
};

// Whether two ends are one value to an axis: equal, or so close (a few units in the last place
// of a double apart) that no step fits between them. A range over such ends is taken for a
// single value and widened around it.
bool EndsReadAsOne(double lo, double hi);

// The interval count a time axis searches from: target / 1.8 truncated, in extended precision
// with 1.8 held as a double (slightly above 1.8), so 9 gives 4, 18 gives 9 and 10 gives 5. It
// may fall below 3; the search then starts at 3.
int TimeSearchTarget(int target);

TNiceRangeStatus NiceRange(const TNiceRangeCells& cells, const TNiceRangeRequest& request,
                           TNiceRangeResult& result);
