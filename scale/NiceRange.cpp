#include "scale/NiceRange.h"

#include "model/NoValue.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "scale/AxisRecord.h"
#include "scale/SubDivision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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
        DecodeDate(DateTimeOfDays(end + 36), year, month, day);
        if (!TryEncodeDate(year, 1, 1, end)) {
            return false;
        }
        return !(end < notBelow) || TryEncodeDate(year + 1, 1, 1, end);
    }
    if (unit == TTimeUnit::Month) {
        DecodeDate(DateTimeOfDays(end + 2), year, month, day);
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

// The finest pitch, in steps of a double at the range's ends. Four keep every tick on a
// value of its own and an end moved onto the pitch's grid within an eighth of a step of it.
constexpr double ValueSteps = 4;

bool OnPitchGrid(double end, double pitch)
{
    const long double r = static_cast<long double>(end) / pitch;
    return !(std::fabs(r - std::floor(r + X(0.5))) > X(0.1));
}

// The decades a logarithmic axis can end on: 1e308 and 1e-307, the powers of ten a double holds
// at full precision.
constexpr int LargestDecade = std::numeric_limits<double>::max_exponent10;
constexpr int SmallestDecade = std::numeric_limits<double>::min_exponent10;

// The decades of a logarithmic range from lo to hi. dataLo and dataHi are the values the
// decades must hold (none, NaN, where lo and hi are a single value widened).
TNiceRangeStatus LogRange(const TNiceRangeCells& cells, int flags, double lo, double hi,
                          TNiceRangeResult& result, double dataLo = NAN, double dataHi = NAN)
{
    if (!(hi > 0)) {
        return TNiceRangeStatus::LogNotPositive;
    }
    int highExp = TruncToInt(std::log10(static_cast<long double>(hi)) + X(0.9));
    int lowExp = lo > 0 ? TruncToInt(std::log10(static_cast<long double>(lo)) - X(0.9)) : 0;
    if (lowExp >= highExp) {
        lowExp = highExp - 4;
    }
    // The top decade is the nearest with a tenth of a decade to spare, and the bottom one is
    // truncated toward decade 0: a maximum less than a tenth of a decade above a whole one
    // (1100 over 1000), or a minimum below 1 less than a tenth of a decade under one (0.08
    // under 0.1, 0.9 under 1), stood outside the axis. Such an end moves out a decade.
    for (int i = 0; i < 2 && DecimalPower(1, highExp) < dataHi; ++i) {
        ++highExp;
    }
    for (int i = 0; i < 2 && dataLo > 0 && DecimalPower(1, lowExp) > dataLo; ++i) {
        --lowExp;
    }
    // A decade past what a double holds is no end: 1e309 is infinite and 1e-324 is 0, and an
    // axis between them maps every value to one place. The decades stop at the largest and the
    // smallest a double holds whole; data beyond them is said to lie off the axis.
    const bool above = highExp > LargestDecade;
    const bool below = lowExp < SmallestDecade;
    highExp = std::clamp(highExp, SmallestDecade + 1, LargestDecade);
    lowExp = std::clamp(lowExp, SmallestDecade, highExp - 1);
    result = TNiceRangeResult();
    result.AboveDecades = above && (flags & TAxisAuto::Max);
    result.BelowDecades = below && (flags & TAxisAuto::Min);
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

bool EndsReadAsOne(double lo, double hi)
{
    return lo == hi || OneValueInCells(lo, hi);
}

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

    // The finest pitch the values can show (days on a time axis): a few steps of a double
    // at the range's ends.
    double MinPitch = 0;

    double Lo = 0, Hi = 0;
    double Pitch = 0;
    int Sub = 0;
    int Target = 0;        // the interval count the candidate search starts at
    bool Accepted = false; // whether the last search accepted a candidate
    // Automatic ends kept at the data's end: the next step of the grid past it lies beyond the
    // largest double. The pitches searched after widening need not end on them.
    bool LoOffGrid = false, HiOffGrid = false;
};

// Whether a candidate step suits the search: with the count chosen, a step the unit rules give
// a count to; with the count fixed, one that fits it.
bool StepSuits(const TRangeSearch& r, TTimeUnit unit, const TRoundedStep& step)
{
    const int n = TruncToInt(step.Value);
    return r.ChooseSub ? SubCountForCandidate(unit, n, step.LeadingDigit) != 0
                       : CandidateFitsSubCount(unit, n, step.LeadingDigit, r.Sub);
}

// The smallest step m x 10^e (m from 1 to 9) not below `least` that `suits` takes; none (M 0)
// where no step within twenty decades above it does.
template <class Suits> TRoundedStep StepAtLeast(long double least, Suits suits)
{
    const TRoundedStep start = RoundStep(least);
    if (start.M == 0) {
        return start;
    }
    int m = start.M == 10 ? 1 : start.M;
    int e = start.M == 10 ? start.Exponent + 1 : start.Exponent;
    for (int i = 0; i < 180; ++i) {
        TRoundedStep step;
        step.M = m;
        step.Exponent = e;
        step.Value = DecimalPower(m, e);
        step.LeadingDigit = m;
        if (!(step.Value < least) && suits(step)) {
            return step;
        }
        if (++m == 10) {
            m = 1;
            ++e;
        }
    }
    return TRoundedStep{};
}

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
    r.Accepted = false;
    for (int k = r.Target; k * step < searchLimit; k += step) {
        long double s = std::fabs(static_cast<long double>(r.Hi) - r.Lo) / k;
        const TTimeUnit candidateUnit = r.Time ? SearchTimeUnit(s) : TTimeUnit::None;
        s = ToUnitValue(s, candidateUnit);
        TRoundedStep rounded = RoundStep(s);
        // A step finer than the values can tell apart would put labels between the values
        // the axis can hold (0.03 on values 0.125 apart): the candidate becomes the next
        // step of the values' own resolution that suits the search.
        const long double least = ToUnitValue(r.MinPitch, candidateUnit);
        if (rounded.Value < least) {
            rounded =
                StepAtLeast(least, [&](const TRoundedStep& c) { return StepSuits(r, candidateUnit, c); });
            if (rounded.M == 0) {
                continue;
            }
        }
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
        if (!first && (((r.Flags & TAxisAuto::Min) && !r.LoOffGrid && !OnPitchGrid(r.Lo, r.Pitch)) ||
                       ((r.Flags & TAxisAuto::Max) && !r.HiOffGrid && !OnPitchGrid(r.Hi, r.Pitch)))) {
            continue;
        }
        if (r.ChooseSub) {
            const int chosen = timeSub > 0 ? timeSub : SubCountForCandidate(unit, n, rounded.LeadingDigit);
            if (chosen == 0) {
                continue;
            }
            r.Sub = chosen;
            r.Accepted = true;
            return unit;
        }
        if (CandidateFitsSubCount(unit, n, rounded.LeadingDigit, r.Sub)) {
            r.Accepted = true;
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
// data, year and month ends onto the calendar. The grid counts from the start of the
// calendar for every pitch, so a pitch that does not divide a day (5 hours) gives ends off
// midnight; steps of a few units in the last place of a date-time do not reach this far
// (no step is finer than four of those).
TNiceRangeStatus WidenToPitch(TRangeSearch& r, TTimeUnit unit)
{
    // An end whose step of the grid lies beyond the largest double (data near ±1.8e308) stays
    // at the data's end: widened, it became infinite, and the axis had nothing to draw.
    const auto finite = [](long double v) { return std::fabs(v) <= std::numeric_limits<double>::max(); };
    if (r.Flags & TAxisAuto::Min) {
        const long double lo = std::floor(static_cast<long double>(r.Lo) / r.Pitch - X(0.1)) * r.Pitch;
        r.LoOffGrid = !finite(lo);
        if (!r.LoOffGrid)
            r.Lo = static_cast<double>(lo);
        if (!SnapToCalendar(r.Lo, unit, -HUGE_VAL)) {
            return TNiceRangeStatus::OutOfCalendar;
        }
    }
    if (r.Flags & TAxisAuto::Max) {
        const double dataEnd = r.Hi;
        const long double hi = std::floor(static_cast<long double>(r.Hi) / r.Pitch + 1) * r.Pitch;
        r.HiOffGrid = !finite(hi);
        if (!r.HiOffGrid)
            r.Hi = static_cast<double>(hi);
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
    r.LoOffGrid = r.HiOffGrid = false;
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

// The ends a right-hand range gives once loaded beside its panel's Y axis (ReadAxisRow): low
// and high; false where it has no pitch to follow with.
bool EndsBesidePanel(double max, double min, double pitch, const TDrawAxis& y, double& low, double& high)
{
    if (max < min) {
        pitch = -pitch;
    }
    if (!(pitch != 0 && std::isfinite(pitch))) {
        return false;
    }
    FollowPanelSteps(max, min, pitch, y);
    low = std::min(max, min);
    high = std::max(max, min);
    return true;
}

bool HoldsBesidePanel(double max, double min, double pitch, const TDrawAxis& y, double dataLo, double dataHi)
{
    double low = 0, high = 0;
    return EndsBesidePanel(max, min, pitch, y, low, high) && low <= dataLo && dataHi <= high;
}

// The smallest step of at least `least` days (a plain value on a linear axis) that the unit
// rules give a sub-division count to, and its unit. A time step that outgrows its unit is
// looked for in the next unit up: no hour step from 10 hours on suits the hour rule, and taken
// as whole hours beyond the integers one of 5e9 hours passed for a leading digit of 5, a span
// of 570,000 years beside a panel of six steps over two days of data. None (M 0) where no
// unit has one.
TRoundedStep SuitingStepAtLeast(bool time, long double least, TTimeUnit& unit)
{
    for (int tries = 0; tries < 6; ++tries) {
        unit = time ? SearchTimeUnit(least) : TTimeUnit::None;
        const auto suits = [&](const TRoundedStep& c) {
            if (unit != TTimeUnit::None && !(c.Value < 2147483647.0L))
                return false;
            return SubCountForCandidate(unit, TruncToInt(c.Value), c.LeadingDigit) != 0;
        };
        const TRoundedStep step = StepAtLeast(ToUnitValue(least, unit), suits);
        if (!time || (step.M != 0 && SearchTimeUnit(FromUnitValue(step.Value, unit)) == unit))
            return step;
        // The shortest step of the next unit up (days).
        long double next = 0;
        switch (unit) {
        case TTimeUnit::Second:
            next = 1.0L / 1440;
            break;
        case TTimeUnit::Minute:
            next = 1.0L / 24;
            break;
        case TTimeUnit::Hour:
            next = 1;
            break;
        case TTimeUnit::Day:
            next = 28 * (1 + 1e-12L);
            break;
        case TTimeUnit::Month:
            next = 364 * (1 + 1e-12L);
            break;
        default:
            return TRoundedStep{};
        }
        least = std::max(least, next);
    }
    return TRoundedStep{};
}

// A right-hand axis spans as many of its steps as its panel's Y axis spans of Y's, its top on
// its own step grid (ReadAxisRow). Where the range the passes chose would leave data outside
// it so drawn (a top moved down onto the grid, or more steps than Y has), or where its search
// accepted nothing and ended on its last candidate (a pitch of the whole span, which spanned
// eleven times the data), it takes the smallest step that holds the data in Y's number of
// steps, with its top placed so that the data sit in the middle. The count is the panel's
// where it suits the step, else the one the step suits.
void FitBesidePanel(TRangeSearch& r, const TDrawAxis& y)
{
    const double dataLo = r.Request.DataMin;
    const double dataHi = r.Request.DataMax;
    const long double steps = (static_cast<long double>(y.Max) - y.Min) / y.Pitch;
    if (!(steps > 0) || !std::isfinite(static_cast<double>(steps)) || !(dataLo <= dataHi)) {
        return;
    }
    // The span as ranged: a single value is one unit either side of it.
    const long double span = static_cast<long double>(r.DataHi) - r.DataLo;
    const long double least = std::max(span / steps, static_cast<long double>(r.MinPitch));
    const int linkedSub = r.Request.LinkedSubCount;
    TTimeUnit unit = TTimeUnit::None;
    TRoundedStep step = SuitingStepAtLeast(r.Time, least, unit);
    for (int tries = 0; tries < 60 && step.M != 0; ++tries) {
        const double pitch = static_cast<double>(FromUnitValue(step.Value, unit));
        // The lowest top on the pitch's grid that is not below the data.
        const double j0 = std::floor(dataHi / pitch);
        for (double j = j0 - 1; j <= j0 + 2; j += 1) {
            double low = 0, high = 0;
            const double top = j * pitch;
            const double bottom = static_cast<double>(top - steps * pitch);
            if (!EndsBesidePanel(top, bottom, pitch, y, low, high) || high < dataHi) {
                continue;
            }
            if (low > dataLo) {
                break; // the next step
            }
            // The room left below, shared with the top.
            const double up = std::floor(((dataLo - low) - (high - dataHi)) / (2 * pitch));
            double centredTop = (j + std::max(up, 0.0)) * pitch;
            double centredBottom = static_cast<double>(centredTop - steps * pitch);
            if (!HoldsBesidePanel(centredTop, centredBottom, pitch, y, dataLo, dataHi)) {
                centredTop = top;
                centredBottom = bottom;
            }
            const int n = TruncToInt(step.Value);
            r.Pitch = pitch;
            r.Hi = centredTop;
            r.Lo = centredBottom;
            r.Sub = CandidateFitsSubCount(unit, n, step.LeadingDigit, linkedSub)
                        ? linkedSub
                        : SubCountForCandidate(unit, n, step.LeadingDigit);
            return;
        }
        step = SuitingStepAtLeast(r.Time, FromUnitValue(step.Value, unit) * (1 + 1e-9L), unit);
    }
}

// The range of a log axis from the ends lo and hi (its data, or its given ends). One value
// takes one unit either side, as on every axis; where the decades that gives miss the value (a
// constant of 0.5 got 1 to 10, one of 1e-6 got 1e-4 to 1) a hundredth of it either side keeps
// it in its own decade.
TNiceRangeStatus LogNiceRange(const TNiceRangeCells& cells, int flags, double lo, double hi,
                              TNiceRangeResult& result)
{
    if (!(lo == hi || OneValueInCells(lo, hi))) {
        return LogRange(cells, flags, lo, hi, result, lo, hi);
    }
    const double v = lo;
    const TNiceRangeStatus status = LogRange(cells, flags, v - 1, v + 1, result);
    if (status != TNiceRangeStatus::Ok ||
        ((!result.WriteMin || result.Min <= v) && (!result.WriteMax || v <= result.Max))) {
        return status;
    }
    // Decades around a hundredth of it either side may still miss it (1013.25 got 100 to
    // 1000, 9e-5 got 1e-4 to 1e-3): the ends then move out to hold it.
    const double size = std::fabs(v) * 0.01;
    return LogRange(cells, flags, v - size, v + size, result, v, v);
}

// A right-hand axis of automatic ends beside a linear panel: the range found is fitted to the
// panel's steps where it does not hold the data there, then kept as it is drawn beside the panel.
void KeepBesidePanel(TRangeSearch& r, const TNiceRangeRequest& request)
{
    const int bothEnds = TAxisAuto::Min | TAxisAuto::Max;
    if (request.Linked && request.LinkedY && !IsLogAxis(*request.LinkedY) && !r.PitchGiven &&
        (r.Flags & bothEnds) == bothEnds &&
        (!r.Accepted ||
         !HoldsBesidePanel(r.Hi, r.Lo, r.Pitch, *request.LinkedY, request.DataMin, request.DataMax))) {
        FitBesidePanel(r, *request.LinkedY);
    }
    // The row of a right-hand axis with automatic ends keeps the range it is drawn with beside
    // its panel where that holds the data; the loading then finds those very ends. Where the
    // panel's steps cannot hold them (a given pitch too fine for its data) it keeps the range
    // that does, and the loading keeps that one too rather than follow the panel.
    if (request.Linked && request.LinkedY && !IsLogAxis(*request.LinkedY) && (r.Flags & bothEnds) == bothEnds) {
        double low = 0, high = 0;
        if (EndsBesidePanel(r.Hi, r.Lo, r.Pitch, *request.LinkedY, low, high) && std::isfinite(low) &&
            std::isfinite(high) && low <= request.DataMin && request.DataMax <= high) {
            if (r.Hi >= r.Lo) {
                r.Lo = low;
                r.Hi = high;
            } else {
                r.Lo = high;
                r.Hi = low;
            }
        }
    }
}

// The range found, its pitch negative where it runs downwards, and which cells it changes.
TNiceRangeResult ResultOf(TRangeSearch& r, const TNiceRangeCells& cells)
{
    if (r.Hi < r.Lo) {
        r.Pitch = -r.Pitch;
    }
    TNiceRangeResult result;
    result.Min = r.Lo;
    result.Max = r.Hi;
    result.Pitch = r.Pitch;
    result.SubCount = r.Sub;
    result.WriteMin = r.Lo != cells.Min;
    result.WriteMax = r.Hi != cells.Max;
    result.WritePitch = r.Pitch != cells.Pitch;
    result.WriteSubCount = r.Sub != cells.SubCount;
    return result;
}

} // namespace

TNiceRangeStatus NiceRange(const TNiceRangeCells& cells, const TNiceRangeRequest& request,
                           TNiceRangeResult& result)
{
    // A right-hand axis is logarithmic exactly when its panel is: a Log row beside a linear
    // panel is drawn as Normal(Auto), and ranged in decades it was drawn over a span of 1e12.
    const bool log = request.Linked ? request.LinkedSubCount < 0 : cells.Kind == akLog || request.LinkedSubCount < 0;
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
    // An end not given reads as MissingValue, which no limit lets through.
    if (!IsValidValue(lo, limit) || !IsValidValue(hi, limit)) {
        return TNiceRangeStatus::NoRange;
    }
    if (log) {
        // Beside a log panel a right-hand axis runs the panel's way whatever the order of its
        // given ends, and its larger end gives its decades: a linear axis given from 2.5e6 down
        // to 0 shows the decades below 2.5e6, as one given from 0 up to 2.5e6 does.
        const int bothEnds = TAxisAuto::Min | TAxisAuto::Max;
        if (request.Linked && !(r.Flags & bothEnds) && !(hi > 0) && lo > 0) {
            std::swap(lo, hi);
        }
        return LogNiceRange(cells, r.Flags, lo, hi, result);
    }
    if (lo == hi || OneValueInCells(lo, hi)) {
        // One value: one unit either side (a day on a time axis) where those ends read apart,
        // else a hundredth of the value.
        const double size = std::fabs(lo) * 0.01;
        const double half = OneUnitReadsApart(lo) ? 1.0 : std::max(1.0, size);
        hi = lo + half;
        lo -= half;
    }

    r.PitchGiven = !(r.Flags & TAxisAuto::Pitch) && cells.Pitch != 0;
    // A right-hand axis takes its panel's count, whatever its own cell holds: choosing one while
    // the cell of a newly assigned axis still read 0, and keeping the panel's once the first
    // drawing had written it, gave the next drawing another scale than the first.
    r.ChooseSub = !request.Linked && ((r.Flags & TAxisAuto::SubCount) || cells.SubCount == 0);
    r.DataLo = lo;
    r.DataHi = hi;
    r.FirstSub = sub;
    const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
    r.MinPitch = ValueSteps * (std::nextafter(magnitude, HUGE_VAL) - magnitude);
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
    KeepBesidePanel(r, request);
    result = ResultOf(r, cells);
    return TNiceRangeStatus::Ok;
}

