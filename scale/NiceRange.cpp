#include "scale/NiceRange.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "scale/AxisRecord.h"
#include "scale/SubDivision.h"

#include <algorithm>
#include <cmath>

namespace {

// Constants of the range rules are doubles taken into extended arithmetic: 1.8 as a double is
// slightly above 1.8, which is why a target of 9 gives 4.
constexpr long double X(double v)
{
    return static_cast<long double>(v);
}

// A linked search starts at the interval count of its panel; no panel can show more ticks than
// the tick lists accept, so a larger start is only a long walk down to the same candidates.
constexpr int LinkedTargetLimit = 10000;

int TruncToInt(long double v)
{
    if (!(v > -2147483648.0L && v < 2147483648.0L)) {
        return 0;
    }
    return static_cast<int>(v);
}

// Year and month ends go to the first day of the year or month they fall in, after a nudge
// forward that keeps an end already on the first of a month from dropping a whole one. A
// maximum never ends below the data it was moved out from: where the first of its month (or
// year) lies below them, it goes on to the first of the next one, or the last days of the data
// would be off the axis.
bool SnapToCalendar(double& end, TTimeUnit unit, double notBelow)
{
    int year = 0;
    int month = 0;
    int day = 0;
    if (unit == TTimeUnit::Year) {
        DecodeDate(end + 36, year, month, day);
        if (!TryEncodeDate(year, 1, 1, end)) {
            return false;
        }
        return !(end < notBelow) || TryEncodeDate(year + 1, 1, 1, end);
    }
    if (unit == TTimeUnit::Month) {
        DecodeDate(end + 2, year, month, day);
        if (!TryEncodeDate(year, month, 1, end)) {
            return false;
        }
        return !(end < notBelow) || TryEncodeDate(month == 12 ? year + 1 : year, month % 12 + 1, 1, end);
    }
    return true;
}

// Data apart only in their last bits (0.3 and 0.30000000000000004 of a column written by another
// program's arithmetic) leave no room for a step between them: such a column is treated as the
// constant it is to that precision. A spread of a few units in the last place more is a range
// of its own (microsecond epoch times 1e15 to 1e15 + 2, a burst of five microseconds on a
// date-time): its ends take the digits they need in the cells (RangeEndText), which hold every
// double, and a step of a unit in the last place still ticks apart.
constexpr int OneValueLastPlaces = 4;

bool OneValueInCells(double lo, double hi)
{
    const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
    const double lastPlace = std::nextafter(magnitude, HUGE_VAL) - magnitude;
    return std::fabs(static_cast<long double>(hi) - lo) <
           static_cast<long double>(lastPlace) * OneValueLastPlaces;
}

// One unit either side of a single value, where the two ends read apart in the cells' usual
// fifteen digits (a constant of 1000 gives 999 to 1001). Where they do not (1.7e15 + 1 has no
// room in fifteen digits, 1e18 + 1 none in a double) a hundredth of the value is taken.
bool OneUnitReadsApart(double v)
{
    const QString lower = FloatToStrF(v - 1, ffGeneral, 15, 0);
    const QString upper = FloatToStrF(v + 1, ffGeneral, 15, 0);
    const QString at = FloatToStrF(v, ffGeneral, 15, 0);
    return lower != at && upper != at;
}

bool OnPitchGrid(double end, double pitch)
{
    const long double r = static_cast<long double>(end) / pitch;
    return !(std::fabs(r - std::floor(r + X(0.5))) > X(0.1));
}

TNiceRangeStatus LogRange(const TNiceRangeCells& cells, int flags, double lo, double hi,
                          TNiceRangeResult& result)
{
    if (!(hi > 0)) {
        return TNiceRangeStatus::LogNotPositive;
    }
    const int highExp = TruncToInt(std::log10(static_cast<long double>(hi)) + X(0.9));
    int lowExp = lo > 0 ? TruncToInt(std::log10(static_cast<long double>(lo)) - X(0.9)) : 0;
    if (lowExp >= highExp) {
        lowExp = highExp - 4;
    }
    result = TNiceRangeResult();
    result.Min = cells.Min;
    result.Max = cells.Max;
    result.SubCount = cells.SubCount;
    if (flags & TAxisAuto::Min) {
        result.Min = DecimalPower(1, lowExp);
        result.WriteMin = true;
    }
    if (flags & TAxisAuto::Max) {
        result.Max = DecimalPower(1, highExp);
        result.WriteMax = true;
    }
    result.Pitch = 1;
    result.WritePitch = true;
    return TNiceRangeStatus::Ok;
}

} // namespace

int TimeSearchTarget(int target)
{
    return TruncToInt(static_cast<long double>(target) / X(1.8));
}

namespace {

// One search for the range of a linear or time axis: what the cells and the request fixed at
// its start, and the ends, the pitch and the sub-division count as they stand.
struct TRangeSearch
{
    const TNiceRangeCells& Cells;
    const TNiceRangeRequest& Request;
    bool Time = false;
    int Flags = 0;
    bool PitchGiven = false; // a pitch of the user's: only its sub-division count is chosen
    bool ChooseSub = false;
    double DataLo = 0, DataHi = 0; // the ends the passes start from
    int FirstSub = 0;

    double Lo = 0, Hi = 0;
    double Pitch = 0;
    int Sub = 0;
    int Target = 0; // the interval count the candidate search starts at
};

// Searches the candidate pitches of the range from its target interval count (down from it on
// a linked axis, up to a hundred otherwise) for the first whose unit rules accept it, setting
// Pitch and Sub; answers the unit of the last candidate. Steps of ten years and more are
// offered (longerYears) where the year rule takes none. gaveUp tells that no year candidate
// was accepted.
TTimeUnit SearchPitch(TRangeSearch& r, bool first, bool longerYears, bool& gaveUp)
{
    if (r.Time) {
        r.Target = TimeSearchTarget(r.Target);
    }
    if (r.Target < 3) {
        r.Target = 3;
    }
    if (r.Request.Linked && r.Target > LinkedTargetLimit) {
        r.Target = LinkedTargetLimit;
    }
    const int searchLimit = r.Request.Linked ? 0 : 100;
    const int step = r.Request.Linked ? -1 : 1;
    TTimeUnit unit = TTimeUnit::None;
    for (int k = r.Target; k * step < searchLimit; k += step) {
        long double s = std::fabs(static_cast<long double>(r.Hi) - r.Lo) / k;
        const TTimeUnit candidateUnit = r.Time ? SearchTimeUnit(s) : TTimeUnit::None;
        s = ToUnitValue(s, candidateUnit);
        const TRoundedStep rounded = RoundStep(s);
        const int n = TruncToInt(rounded.Value);
        r.Pitch = static_cast<double>(FromUnitValue(rounded.Value, candidateUnit));
        unit = candidateUnit;
        int timeSub = 0;
        if (longerYears && r.ChooseSub && unit == TTimeUnit::Year &&
            SubCountForCandidate(unit, n, rounded.LeadingDigit) == 0) {
            const TYearStep longer = LongerYearStep(rounded);
            if (longer.SubCount > 0) {
                r.Pitch = static_cast<double>(FromUnitValue(longer.Years, TTimeUnit::Year));
                timeSub = longer.SubCount;
            }
        }
        if (!first && (((r.Flags & TAxisAuto::Min) && !OnPitchGrid(r.Lo, r.Pitch)) ||
                       ((r.Flags & TAxisAuto::Max) && !OnPitchGrid(r.Hi, r.Pitch)))) {
            continue;
        }
        if (r.ChooseSub) {
            const int chosen = timeSub > 0 ? timeSub : SubCountForCandidate(unit, n, rounded.LeadingDigit);
            if (chosen == 0) {
                continue;
            }
            r.Sub = chosen;
            return unit;
        }
        if (CandidateFitsSubCount(unit, n, rounded.LeadingDigit, r.Sub)) {
            return unit;
        }
    }
    if (unit == TTimeUnit::Year) {
        gaveUp = true;
    }
    return unit;
}

// The pitch of one pass: the user's, with the sub-division count that suits it when that is
// chosen, or the one the search finds. Answers the unit of the pitch.
TTimeUnit ChoosePitch(TRangeSearch& r, bool first, bool longerYears, bool& gaveUp)
{
    if (!r.PitchGiven) {
        return SearchPitch(r, first, longerYears, gaveUp);
    }
    TTimeUnit unit = TTimeUnit::None;
    if (r.ChooseSub) {
        if (r.Time) {
            unit = GivenTimeUnit(r.Pitch);
        }
        r.Sub = SubCountForGivenPitch(r.Pitch, unit, r.Sub);
    }
    return unit;
}

// Moves the automatic ends out to the pitch's grid: the minimum down, the maximum up past the
// data, year and month ends onto the calendar.
TNiceRangeStatus WidenToPitch(TRangeSearch& r, TTimeUnit unit)
{
    // Steps shorter than a day count from the midnight of their end, as the ticks do: tens
    // of billions of microsecond steps from the start of the calendar would gather the
    // pitch's own rounding into a part of a step.
    const bool fromMidnight = r.Time && r.Pitch < 1;
    const long double loBase = fromMidnight ? std::floor(static_cast<long double>(r.Lo)) : 0;
    const long double hiBase = fromMidnight ? std::floor(static_cast<long double>(r.Hi)) : 0;
    if (r.Flags & TAxisAuto::Min) {
        r.Lo = static_cast<double>(loBase + std::floor((r.Lo - loBase) / r.Pitch - X(0.1)) * r.Pitch);
        if (!SnapToCalendar(r.Lo, unit, -HUGE_VAL)) {
            return TNiceRangeStatus::OutOfCalendar;
        }
    }
    if (r.Flags & TAxisAuto::Max) {
        const double dataEnd = r.Hi;
        r.Hi = static_cast<double>(hiBase + std::floor((r.Hi - hiBase) / r.Pitch + 1) * r.Pitch);
        if (!SnapToCalendar(r.Hi, unit, dataEnd)) {
            return TNiceRangeStatus::OutOfCalendar;
        }
    }
    return TNiceRangeStatus::Ok;
}

// The passes of the range from the data's ends: a pitch, the automatic ends widened to it, and
// once more a pitch that those ends lie on the grid of.
TNiceRangeStatus RunPasses(TRangeSearch& r, bool longerYears, bool& gaveUp)
{
    gaveUp = false;
    r.Lo = r.DataLo;
    r.Hi = r.DataHi;
    r.Pitch = r.Cells.Pitch;
    r.Sub = r.FirstSub;
    r.Target = r.Request.Intervals;
    for (bool first = true;; first = false) {
        const TTimeUnit unit = ChoosePitch(r, first, longerYears, gaveUp);
        if (!(r.Pitch != 0 && std::isfinite(r.Pitch))) {
            // A range too narrow for its magnitude, or no candidate over an empty pitch cell:
            // there is nothing to divide the ends by.
            return TNiceRangeStatus::NoPitch;
        }
        if (!first || !(r.Flags & (TAxisAuto::Min | TAxisAuto::Max))) {
            return TNiceRangeStatus::Ok;
        }
        const TNiceRangeStatus widened = WidenToPitch(r, unit);
        if (widened != TNiceRangeStatus::Ok) {
            return widened;
        }
    }
}

} // namespace

TNiceRangeStatus NiceRange(const TNiceRangeCells& cells, const TNiceRangeRequest& request,
                           TNiceRangeResult& result)
{
    const bool log = cells.Kind == akLog || request.LinkedSubCount < 0;
    TRangeSearch r{cells, request};
    r.Time = IsTimeKind(cells.Kind);
    r.Flags = cells.AutoFlags;
    int sub = cells.SubCount;
    if (request.Linked) {
        sub = request.LinkedSubCount;
        r.Flags &= ~TAxisAuto::SubCount;
    }
    double lo = (r.Flags & TAxisAuto::Min) ? request.DataMin : cells.Min;
    double hi = (r.Flags & TAxisAuto::Max) ? request.DataMax : cells.Max;
    const double limit = request.InvalidValueCheck;
    if (!(lo > -limit && lo < limit) || !(hi > -limit && hi < limit)) {
        return TNiceRangeStatus::NoRange;
    }
    if (lo == hi || OneValueInCells(lo, hi)) {
        // One value: one unit either side (a day on a time axis) where those ends read apart,
        // else a hundredth of the value. On a logarithmic axis a value below 1 keeps its decade
        // the same way (1e-300 - 1 has none).
        const double size = std::fabs(lo) * 0.01;
        const double half = log && std::fabs(lo) < 1 ? size
                            : OneUnitReadsApart(lo)  ? 1.0
                                                     : std::max(1.0, size);
        hi = lo + half;
        lo -= half;
    }
    if (log) {
        return LogRange(cells, r.Flags, lo, hi, result);
    }

    r.PitchGiven = !(r.Flags & TAxisAuto::Pitch) && cells.Pitch != 0;
    r.ChooseSub = (r.Flags & TAxisAuto::SubCount) || cells.SubCount == 0;
    r.DataLo = lo;
    r.DataHi = hi;
    r.FirstSub = sub;
    // Steps of ten years and more are offered only where the unit rules' own year candidates
    // found none: spans of centuries, which would otherwise end on the last candidate, a
    // hundred steps that no unit rule takes.
    bool gaveUp = false;
    TNiceRangeStatus status = RunPasses(r, false, gaveUp);
    if (status == TNiceRangeStatus::Ok && gaveUp && r.Time && r.ChooseSub) {
        status = RunPasses(r, true, gaveUp);
    }
    if (status != TNiceRangeStatus::Ok) {
        return status;
    }

    if (r.Hi < r.Lo) {
        r.Pitch = -r.Pitch;
    }
    result = TNiceRangeResult();
    result.Min = r.Lo;
    result.Max = r.Hi;
    result.Pitch = r.Pitch;
    result.SubCount = r.Sub;
    result.WriteMin = r.Lo != cells.Min;
    result.WriteMax = r.Hi != cells.Max;
    result.WritePitch = r.Pitch != cells.Pitch;
    result.WriteSubCount = r.Sub != cells.SubCount;
    return TNiceRangeStatus::Ok;
}

void CollectAxisRange(const TColumnExtremes* blocks, std::size_t count, double factor, double offset,
                      bool log, double invalidValueCheck, double& lo, double& hi)
{
    auto take = [&](double v) {
        if (!(v > -invalidValueCheck && v < invalidValueCheck)) {
            return;
        }
        const double x = v * factor + offset;
        if (log && !(x > 0)) {
            return;
        }
        if (x < lo) {
            lo = x;
        }
        if (x > hi) {
            hi = x;
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        take(blocks[i].Min);
        take(blocks[i].Max);
    }
}
