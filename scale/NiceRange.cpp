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

TNiceRangeStatus NiceRange(const TNiceRangeCells& cells, const TNiceRangeRequest& request,
                           TNiceRangeResult& result)
{
    const bool time = IsTimeKind(cells.Kind);
    const bool log = cells.Kind == akLog || request.LinkedSubCount < 0;
    int flags = cells.AutoFlags;
    int sub = cells.SubCount;
    if (request.Linked) {
        sub = request.LinkedSubCount;
        flags &= ~TAxisAuto::SubCount;
    }
    double pitch = cells.Pitch;
    int target = request.Intervals;
    double lo = (flags & TAxisAuto::Min) ? request.DataMin : cells.Min;
    double hi = (flags & TAxisAuto::Max) ? request.DataMax : cells.Max;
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
        return LogRange(cells, flags, lo, hi, result);
    }

    const bool pitchGiven = !(flags & TAxisAuto::Pitch) && cells.Pitch != 0;
    const bool chooseSub = (flags & TAxisAuto::SubCount) || cells.SubCount == 0;
    const int searchLimit = request.Linked ? 0 : 100;
    const int step = request.Linked ? -1 : 1;
    const double dataLo = lo;
    const double dataHi = hi;
    const int firstSub = sub;

    // The passes of the range. Steps of ten years and more are offered (longerYears) only where
    // the unit rules' own year candidates found none: spans of centuries, which would otherwise
    // end on the last candidate, a hundred steps that no unit rule takes.
    const auto passes = [&](bool longerYears, bool& gaveUp) {
        gaveUp = false;
        lo = dataLo;
        hi = dataHi;
        pitch = cells.Pitch;
        sub = firstSub;
        target = request.Intervals;
        bool first = true;
        for (;;) {
            TTimeUnit unit = TTimeUnit::None;
            if (pitchGiven) {
                if (chooseSub) {
                    if (time) {
                        unit = GivenTimeUnit(pitch);
                    }
                    sub = SubCountForGivenPitch(pitch, unit, sub);
                }
            } else {
                if (time) {
                    target = TimeSearchTarget(target);
                }
                if (target < 3) {
                    target = 3;
                }
                if (request.Linked && target > LinkedTargetLimit) {
                    target = LinkedTargetLimit;
                }
                bool accepted = false;
                for (int k = target; k * step < searchLimit; k += step) {
                    long double s = std::fabs(static_cast<long double>(hi) - lo) / k;
                    const TTimeUnit candidateUnit = time ? SearchTimeUnit(s) : TTimeUnit::None;
                    s = ToUnitValue(s, candidateUnit);
                    const TRoundedStep r = RoundStep(s);
                    const int n = TruncToInt(r.Value);
                    pitch = static_cast<double>(FromUnitValue(r.Value, candidateUnit));
                    unit = candidateUnit;
                    int timeSub = 0;
                    if (longerYears && chooseSub && unit == TTimeUnit::Year &&
                        SubCountForCandidate(unit, n, r.LeadingDigit) == 0) {
                        const TYearStep longer = LongerYearStep(r);
                        if (longer.SubCount > 0) {
                            pitch = static_cast<double>(FromUnitValue(longer.Years, TTimeUnit::Year));
                            timeSub = longer.SubCount;
                        }
                    }
                    if (!first && (((flags & TAxisAuto::Min) && !OnPitchGrid(lo, pitch)) ||
                                   ((flags & TAxisAuto::Max) && !OnPitchGrid(hi, pitch)))) {
                        continue;
                    }
                    if (chooseSub) {
                        const int chosen =
                            timeSub > 0 ? timeSub : SubCountForCandidate(unit, n, r.LeadingDigit);
                        if (chosen == 0) {
                            continue;
                        }
                        sub = chosen;
                        accepted = true;
                        break;
                    }
                    if (CandidateFitsSubCount(unit, n, r.LeadingDigit, sub)) {
                        accepted = true;
                        break;
                    }
                }
                if (!accepted && unit == TTimeUnit::Year) {
                    gaveUp = true;
                }
            }
            if (!(pitch != 0 && std::isfinite(pitch))) {
                // A range too narrow for its magnitude, or no candidate over an empty pitch cell:
                // there is nothing to divide the ends by.
                return TNiceRangeStatus::NoPitch;
            }
            if (!first || !(flags & (TAxisAuto::Min | TAxisAuto::Max))) {
                return TNiceRangeStatus::Ok;
            }
            first = false;
            // Steps shorter than a day count from the midnight of their end, as the ticks do: tens
            // of billions of microsecond steps from the start of the calendar would gather the
            // pitch's own rounding into a part of a step.
            const long double loBase = time && pitch < 1 ? std::floor(static_cast<long double>(lo)) : 0;
            const long double hiBase = time && pitch < 1 ? std::floor(static_cast<long double>(hi)) : 0;
            if (flags & TAxisAuto::Min) {
                lo = static_cast<double>(loBase + std::floor((lo - loBase) / pitch - X(0.1)) * pitch);
                if (!SnapToCalendar(lo, unit, -HUGE_VAL)) {
                    return TNiceRangeStatus::OutOfCalendar;
                }
            }
            if (flags & TAxisAuto::Max) {
                const double dataEnd = hi;
                hi = static_cast<double>(hiBase + std::floor((hi - hiBase) / pitch + 1) * pitch);
                if (!SnapToCalendar(hi, unit, dataEnd)) {
                    return TNiceRangeStatus::OutOfCalendar;
                }
            }
        }
    };
    bool gaveUp = false;
    TNiceRangeStatus status = passes(false, gaveUp);
    if (status == TNiceRangeStatus::Ok && gaveUp && time && chooseSub) {
        status = passes(true, gaveUp);
    }
    if (status != TNiceRangeStatus::Ok) {
        return status;
    }

    if (hi < lo) {
        pitch = -pitch;
    }
    result = TNiceRangeResult();
    result.Min = lo;
    result.Max = hi;
    result.Pitch = pitch;
    result.SubCount = sub;
    result.WriteMin = lo != cells.Min;
    result.WriteMax = hi != cells.Max;
    result.WritePitch = pitch != cells.Pitch;
    result.WriteSubCount = sub != cells.SubCount;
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
