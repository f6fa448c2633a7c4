#include "scale/Ticks.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "scale/SubDivision.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The tick units of time axes by pitch (days): above `Above` the unit is the row's; clock units
// count UnitsPerDay steps a day (0 for the calendar units), and Advance is a little less than
// one unit: enough to leave the current boundary, not enough to jump over the next one.
struct TTickUnit
{
    double Above;
    double UnitsPerDay;
    double Advance;
};
constexpr TTickUnit TickUnits[] = {
    {364, 0, 365},                                        // year
    {29, 0, 29},                                          // month
    {0.9, 0, 0.95},                                       // day
    {0.0375, 24, 0.03958333333333333},                    // hour (54 minutes up; 57 minutes)
    {0.000625, 1440, 0.0006597222222222221},              // minute (54 seconds up; 57 seconds)
    {1.0416666666666666e-5, 86400, 1.099537037037037e-5}, // second (0.9 second up; 0.95 second)
};

// The unit of a pitch; null below 0.9 second, where milliseconds count and a unit's advance is
// the pitch itself.
const TTickUnit* TickUnitOf(double pitch)
{
    for (const TTickUnit& unit : TickUnits) {
        if (pitch > unit.Above) {
            return &unit;
        }
    }
    return nullptr;
}

// The clock unit of a pitch below a day (units per day), or 0 for the calendar units. Below a
// second the unit is the millisecond, or the tenth, hundredth, ... of one that the pitch is a
// whole number of (a pitch of 0.2 ms counts two tenths), down to a tenth of a microsecond.
double ClockUnitsPerDay(double pitch)
{
    const TTickUnit* unit = TickUnitOf(pitch);
    if (unit)
        return unit->UnitsPerDay;
    double units = 86400000;
    for (int i = 0; i < 4 && std::fabs(pitch) * units < 0.95; ++i)
        units *= 10;
    return units;
}

// Whole clock units per step (negative on a reversed axis), 0 when the pitch is below half a
// unit: then there is no boundary to snap to.
double ClockStep(double pitch, double unitsPerDay)
{
    const double n = std::trunc(pitch * unitsPerDay + 0.5);
    return std::isfinite(n) ? n : 0;
}


bool FirstOfYear(double t, double& out)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(DateTimeOfDays(t), y, m, d);
    return TryEncodeDate(y, 1, 1, out);
}

bool FirstOfMonth(double t, double& out)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(DateTimeOfDays(t), y, m, d);
    return TryEncodeDate(y, m, 1, out);
}

bool Midnight(double t, double& out)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(DateTimeOfDays(t), y, m, d);
    return TryEncodeDate(y, m, d, out);
}

// The multiples 2..9 of each decade within the axis, as decades (log10 of the multiple).
double LogMinorTicks(const TDrawAxis& axis, std::vector<double>& list, bool* tooMany)
{
    const double lo = std::min(axis.Max, axis.Min);
    const double hi = std::max(axis.Max, axis.Min);
    const double first = std::floor(lo);
    if (!std::isfinite(first) || !std::isfinite(hi)) {
        return axis.Min;
    }
    if ((hi - first) * 8 > MaxTickCount) {
        if (tooMany) {
            *tooMany = true;
        }
        return axis.Min;
    }
    for (double k = first; k < hi; k += 1) {
        const double base = std::pow(10.0, k);
        double value = base;
        for (int j = 2; j <= 9; ++j) {
            value += base;
            const double d = std::log10(value);
            if ((d - axis.Min) * (d - axis.Max) <= 0) {
                list.push_back(d);
            }
        }
    }
    return axis.Min;
}

QString DecimalText(double v)
{
    return FloatToStr(v);
}

// How a log axis that holds fewer than two whole decades is labelled inside its range: at the
// multiples 1, 2 and 5 of its decades where its range is long enough to hold two of them, else
// at the steps a linear axis of its span would take, each label its value written with one
// power of ten. None: the axis holds two decades or more and is labelled at them.
struct TInsideDecade
{
    enum TMode
    {
        None,
        Mantissas,
        Steps
    } Mode = None;
    // Steps: the step of the values and the labels' power of ten and decimals.
    double Step = 0;
    int Exponent = 0;
    int Decimals = 0;
};

TInsideDecade InsideDecade(const TDrawAxis& axis)
{
    TInsideDecade inside;
    if (!IsLogAxis(axis))
        return inside;
    const double lo = std::min(axis.Max, axis.Min);
    const double hi = std::max(axis.Max, axis.Min);
    const double span = hi - lo;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(span > 0))
        return inside;
    // Whole decades within a hundredth of a decade of the ends count as on the axis.
    if (std::floor(hi + 0.01) - std::ceil(lo - 0.01) >= 1)
        return inside;
    // The multiples 1, 2 and 5 lie at most 0.4 decade apart: a range this long holds two.
    if (span >= 0.8) {
        inside.Mode = TInsideDecade::Mantissas;
        return inside;
    }
    const double vlo = std::pow(10.0, lo);
    const double vhi = std::pow(10.0, hi);
    const double width = vhi - vlo;
    if (!(width > 0) || !std::isfinite(width) || vlo == 0)
        return inside;
    // About a label every 15 mm of the axis, two to ten of them.
    const double most = std::clamp(std::floor(std::fabs(double(axis.PixelLength)) / 1500), 2.0, 10.0);
    int power = static_cast<int>(std::floor(std::log10(width / most)));
    int multiple = 1;
    // The smallest step of 1, 2 or 5 times a power of ten with at most `most` steps over the
    // range, made finer while fewer than two of its multiples fall on it.
    const auto stepOf = [&] { return multiple * std::pow(10.0, power); };
    while (width / stepOf() > most + 1e-9) {
        multiple = multiple == 1 ? 2 : multiple == 2 ? 5 : 1;
        if (multiple == 1)
            ++power;
    }
    const auto count = [&] {
        const double step = stepOf();
        return std::floor(vhi / step + 1e-9) - std::ceil(vlo / step - 1e-9) + 1;
    };
    while (count() < 2 && power > -400) {
        multiple = multiple == 5 ? 2 : multiple == 2 ? 1 : 5;
        if (multiple == 5)
            --power;
    }
    inside.Mode = TInsideDecade::Steps;
    inside.Step = stepOf();
    inside.Exponent = static_cast<int>(std::floor(hi));
    inside.Decimals = std::max(0, inside.Exponent - power);
    if (!(inside.Step > 0) || count() < 2 || inside.Decimals > 17)
        inside.Mode = TInsideDecade::None;
    return inside;
}

// The majors of a log axis labelled inside its range, as decades in order from Min to Max.
void InsideDecadeTicks(const TDrawAxis& axis, const TInsideDecade& inside, std::vector<double>& list)
{
    const double lo = std::min(axis.Max, axis.Min);
    const double hi = std::max(axis.Max, axis.Min);
    const double near = 0.01 * (hi - lo);
    if (inside.Mode == TInsideDecade::Mantissas) {
        for (double k = std::floor(lo); k <= hi; k += 1)
            for (const int m : {1, 2, 5}) {
                const double d = k + std::log10(double(m));
                if (d >= lo - near && d <= hi + near)
                    list.push_back(d);
            }
    } else {
        const double vlo = std::pow(10.0, lo);
        const double vhi = std::pow(10.0, hi);
        const double first = std::ceil(vlo / inside.Step - 1e-9);
        const double last = std::floor(vhi / inside.Step + 1e-9);
        for (double j = first; j <= last; j += 1)
            list.push_back(std::log10(j * inside.Step));
    }
    if (axis.Max < axis.Min)
        std::reverse(list.begin(), list.end());
}

// The time of day of t with as many decimals of a second as a pitch below a millisecond needs
// (0.2 ms: 14:20:00.0002), counted in whole units so that no digit rounds into the next.
QString SubMillisecondTime(double t, double pitch)
{
    const double seconds = std::fabs(pitch) * 86400;
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(seconds) - 1e-6)), 4, 7);
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long long q = std::llround((t - std::floor(t)) * 86400.0 * static_cast<double>(scale));
    const long long secs = q / scale;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(secs / 3600)
        .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'))
        .arg(q % scale, decimals, 10, QLatin1Char('0'));
}

// Page length a labelled decade needs: a Y label its height and a gap (as the drawing measured
// it in the label font), an X label ("10^3", "10^-300") its width, which grows with the
// characters of the decade.
int MinDecadeSpacingY(const TDrawAxis& axis)
{
    return axis.LabelSpacing > 0 ? axis.LabelSpacing : 800;
}
int MinDecadeSpacingX(const TDrawAxis& axis)
{
    const double widest = std::max(std::fabs(axis.Min), std::fabs(axis.Max));
    const qsizetype chars = DecimalText(-std::ceil(widest)).size();
    return 1000 + 300 * static_cast<int>(std::max<qsizetype>(0, chars - 2));
}

} // namespace

// The page length from which a decade shows the minors 2..9 even without a label of its own.
constexpr double MinMinorDecadeLength = 500;

int LogDecadeStep(const TDrawAxis& axis, bool isX)
{
    if (!IsLogAxis(axis))
        return 1;
    const double decades = std::fabs(axis.Max - axis.Min);
    const double room = std::fabs(static_cast<double>(axis.PixelLength)) /
                        (isX ? MinDecadeSpacingX(axis) : MinDecadeSpacingY(axis));
    if (!(decades <= room * 1e6) || room <= 0)
        return 1;
    // 1, 2, 5, 10, 20, 50, ... decades a step, the first whose labels fit.
    for (long long base = 1; base <= 100000000; base *= 10) {
        for (const int m : {1, 2, 5}) {
            if (decades / (m * base) <= room + 1e-9)
                return static_cast<int>(m * base);
        }
    }
    return 1;
}

namespace {
bool HasTwoTimeMajors(const TDrawAxis& axis);
} // namespace

double FineStepMultiple(const TDrawAxis& axis)
{
    if (IsLogAxis(axis))
        return 1;
    // The span in extended precision: ends near the largest double lie further apart than a
    // double reaches.
    const double steps = double(std::fabs((static_cast<long double>(axis.Max) - axis.Min) / axis.Pitch));
    if (!std::isfinite(steps) || !(steps > 0))
        return 1;
    // A time axis keeps its pitch while its ticks can be listed at all: a given hour on a
    // month is a comb whose labels are thinned to whole hours of the day, not steps of ten. One
    // about a pitch long keeps it too where two of its majors fall on it (six days of a five-day
    // pitch from a multiple of five days, as the automatic range ends it): a tenth of the pitch
    // would label every noon.
    if (IsTimeAxis(axis) && !(steps > MaxTickCount) && (!(steps < 1.5) || HasTwoTimeMajors(axis)))
        return 1;
    // One major a millimetre at most, and two on the axis at least.
    const double length = std::fabs(double(axis.PixelLength));
    const double most = length > 0 ? std::max(10.0, std::min<double>(MaxTickCount, length / 100)) : MaxTickCount;
    if (steps > most)
        return std::pow(10.0, std::ceil(std::log10(steps / most)));
    if (steps < 1.5)
        return std::pow(10.0, -std::ceil(std::log10(2 / steps)));
    return 1;
}

double MajorTickStep(const TDrawAxis& axis, bool isX)
{
    return axis.Pitch * LogDecadeStep(axis, isX) * FineStepMultiple(axis);
}

double SnapTimeTick(const TDrawAxis& axis, double t)
{
    if (!IsTimeAxis(axis)) {
        return t;
    }
    double out = t;
    if (axis.Pitch > 364) {
        return FirstOfYear(t + 36.5, out) ? out : t;
    }
    if (axis.Pitch > 29) {
        return FirstOfMonth(t + 3.0, out) ? out : t;
    }
    if (axis.Pitch > 0.9) {
        return Midnight(t + 0.1, out) ? out : t;
    }
    const double units = ClockUnitsPerDay(axis.Pitch);
    const double n = ClockStep(axis.Pitch, units);
    if (n == 0) {
        return t;
    }
    // Up to the next multiple unless within a hundredth of a step above one. Rounding with
    // floor keeps that true below zero too, where truncation would skip a whole step. A step of
    // a few microseconds is only some dozens of units in the last place of a date-time: the
    // tolerance is then a few of those, or the ticks' own rounding would move them a step on.
    const double day = std::floor(t);
    const double lastPlace = std::nextafter(std::fabs(t), HUGE_VAL) - std::fabs(t);
    const double tolerance = std::clamp(8 * lastPlace * units / n, 0.01, 0.5);
    return day + std::floor((t - day) * units / n + 1 - tolerance) * n / units;
}


namespace {

// The step between the major ticks of a time axis: whole calendar months (a year is twelve of
// them) where the pitch is one, else an exact number of days: the whole number of days, hours,
// minutes, seconds or milliseconds the pitch is (1.5 hours are 90 minutes, 45 days are 45
// days), or the pitch itself below those.
struct TTimeStep
{
    long long Months = 0;
    double Days = 0;
};

TTimeStep TimeStepOf(double pitch)
{
    const double p = std::fabs(pitch);
    TTimeStep step;
    if (p > 364) {
        const double years = p / static_cast<double>(DaysPerYear);
        const double k = std::round(years);
        if (k >= 1 && k <= 10000 && std::fabs(years - k) <= 0.02 * k) {
            step.Months = 12 * static_cast<long long>(k);
            return step;
        }
    }
    if (p > 27) {
        const double months = p / static_cast<double>(DaysPerMonth);
        const double k = std::round(months);
        if (k >= 1 && std::fabs(months - k) <= 0.03 * k) {
            step.Months = static_cast<long long>(k);
            return step;
        }
    }
    for (const double units : {1.0, 24.0, 1440.0, 86400.0, 86400000.0}) {
        const double n = p * units;
        const double whole = std::round(n);
        if (whole >= 1 && std::fabs(n - whole) <= 1e-6 * whole) {
            step.Days = whole / units;
            return step;
        }
    }
    step.Days = p;
    return step;
}

// The first day of the month counted from January of the year 0.
bool MonthStart(long long index, double& out)
{
    const long long year = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int month = static_cast<int>(index - year * 12) + 1;
    return year >= 1 && year <= 9999 && TryEncodeDate(static_cast<int>(year), month, 1, out);
}

// The major ticks of a time axis from lo to hi (lo below hi), each at the moment its label
// names: the first of every step's month, or whole steps from the midnight before lo; those
// within a hundredth of a step outside the range count. More than limit of them: false.
bool TimeMajors(double lo, double hi, const TTimeStep& step, std::vector<double>& out, std::size_t limit)
{
    out.clear();
    if (step.Months > 0) {
        const double slack = 0.01 * static_cast<double>(step.Months) * static_cast<double>(DaysPerMonth);
        int y = 0, m = 0, d = 0;
        DecodeDate(DateTimeOfDays(lo - slack), y, m, d);
        long long index = y * 12LL + (m - 1);
        double t = 0;
        if (!MonthStart(index, t))
            return true;
        if (t < lo - slack)
            ++index;
        // On multiples of the step counted from January of the year 0: quarters start in
        // January, April, ...; decades in years ending in 0.
        const long long k = step.Months;
        index = (index >= 0 ? (index + k - 1) / k : -((-index) / k)) * k;
        while (MonthStart(index, t) && t <= hi + slack) {
            if (out.size() >= limit)
                return false;
            out.push_back(t);
            index += k;
        }
        return true;
    }
    const double g = step.Days;
    const double origin = std::floor(lo);
    if (!(g > 0) || !std::isfinite(origin))
        return true;
    // A step of some microseconds is only a few dozen units in the last place of a date-time:
    // the ends are then a few of those off the step grid, more than a hundredth of a step, and
    // the ticks are counted on from the first, as SnapTimeTick finds it, rather than from
    // midnight, whose multiples of the step would not round alike.
    const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
    const double lastPlace = std::nextafter(magnitude, HUGE_VAL) - magnitude;
    const double slack = std::max(0.01 * g, 8 * lastPlace);
    double first = origin + std::ceil((lo - slack - origin) / g) * g;
    if (g < 1000 * lastPlace) {
        TDrawAxis unit;
        unit.Kind = akTimeAuto;
        unit.Pitch = g;
        first = SnapTimeTick(unit, lo);
    }
    for (double i = 0;; i += 1) {
        const double v = first + i * g;
        if (v > hi + slack)
            break;
        if (out.size() >= limit)
            return false;
        out.push_back(v);
    }
    return true;
}

// Whether at least two majors of the axis' own pitch fall on it.
bool HasTwoTimeMajors(const TDrawAxis& axis)
{
    std::vector<double> majors;
    const bool listed = TimeMajors(std::min(axis.Min, axis.Max), std::max(axis.Min, axis.Max),
                                   TimeStepOf(axis.Pitch), majors, 3);
    return !listed || majors.size() >= 2;
}

// The ticks of a time axis in order from Min to Max: the majors (count 1), or count
// sub-divisions of each step between them, leaving out the majors' own places. False for more
// ticks than the limit.
bool TimeTicks(const TDrawAxis& axis, int count, std::vector<double>& list)
{
    const double lo = std::min(axis.Min, axis.Max);
    const double hi = std::max(axis.Min, axis.Max);
    const TTimeStep step = TimeStepOf(axis.Pitch);
    const std::size_t limit = static_cast<std::size_t>(MaxTickCount) + 2;
    if (count <= 1) {
        if (!TimeMajors(lo, hi, step, list, limit))
            return false;
    } else {
        // The majors one step beyond each end, so that the sub-steps before the first major
        // and after the last one are there too.
        const double reach = step.Months > 0 ? 31.0 * static_cast<double>(step.Months) : step.Days;
        std::vector<double> majors;
        if (!TimeMajors(lo - reach, hi + reach, step, majors, limit))
            return false;
        list.clear();
        for (std::size_t i = 0; i + 1 < majors.size(); ++i) {
            const double g = (majors[i + 1] - majors[i]) / count;
            for (int j = 1; j < count; ++j) {
                const double v = majors[i] + j * g;
                if (v < lo - 0.01 * g || v > hi + 0.01 * g)
                    continue;
                if (list.size() >= limit * static_cast<std::size_t>(count))
                    return false;
                list.push_back(v);
            }
        }
    }
    if (axis.Min > axis.Max)
        std::reverse(list.begin(), list.end());
    return true;
}

double TickSequence(const TDrawAxis& axis, std::vector<double>& list, int count, bool isX, bool* tooMany,
                    bool stepChosen = false);

// The ticks of a log axis whose decades are too close to label each: majors every decadeStep
// decades, minors at whole decades between them (every 2, 5, 10, ... decades on longer steps),
// no multiples but where a decade is long enough to hold its minors 2..9 (5 mm a decade).
double ThinnedDecadeTicks(const TDrawAxis& axis, int decadeStep, std::vector<double>& list, int count, bool isX,
                          bool* tooMany)
{
    TDrawAxis linear = axis;
    linear.Kind = akNormalAuto;
    linear.Pitch = axis.Pitch * decadeStep;
    const int lead = LeadingDigit(decadeStep);
    linear.SubCount = decadeStep == 2 ? 2 : decadeStep == 5 ? 5 : lead == 2 ? 4 : 5;
    const double first = TickSequence(linear, list, count <= 1 ? 0 : linear.SubCount, isX, tooMany, true);
    const double decade = std::fabs(static_cast<double>(axis.PixelLength) / (axis.Max - axis.Min));
    if (count > 1 && decade >= MinMinorDecadeLength) {
        std::vector<double> multiples;
        LogMinorTicks(axis, multiples, tooMany);
        list.insert(list.end(), multiples.begin(), multiples.end());
    }
    return first;
}

// The ticks of a linear or time axis stepped at its pitch (count 1: the majors; above 1: the
// minors of that many sub-divisions, without the majors), and the value of the first.
double SteppedTicks(const TDrawAxis& axis, std::vector<double>& list, int count, bool* tooMany)
{
    const double g = axis.Pitch / count;
    if (!(g != 0 && std::isfinite(g))) {
        return axis.Min;
    }
    const double steps = double(std::fabs((static_cast<long double>(axis.Max) - axis.Min) / g));
    if (!(steps <= MaxTickCount)) {
        if (tooMany && !std::isnan(steps)) {
            *tooMany = true;
        }
        return axis.Min;
    }

    // floor(Min / g + 0.99), without losing the 0.99 to a quotient as large as 2e14 (epoch
    // times in steps of a few units).
    const double q = axis.Min / g;
    double j0 = std::floor(q);
    if (q - j0 >= 0.01)
        j0 += 1;
    long long phase = static_cast<long long>(j0 - count * std::floor(j0 / count + 0.001));
    double first = j0 * g;
    if (IsTimeAxis(axis)) {
        const double units = ClockUnitsPerDay(axis.Pitch);
        if (units != 0 && ClockStep(axis.Pitch, units) == 0) {
            return axis.Min; // below a tenth of a microsecond: no step to count
        }
        // Each tick at the moment its label names: calendar months step by the calendar, and
        // a step that is no whole number of its unit (an hour and a half, 90 seconds, 45 days)
        // steps on exactly instead of being moved onto a boundary of that unit.
        if (!TimeTicks(axis, count, list)) {
            list.clear();
            if (tooMany)
                *tooMany = true;
            return axis.Min;
        }
        return list.empty() ? axis.Min : list.front();
    }

    const double end = axis.Max + 0.01 * g;
    const double span = axis.Max - axis.Min;
    for (long long i = 0; i <= MaxTickCount + 1; ++i) {
        const double v = first + static_cast<double>(i) * g;
        // Compared, not multiplied: the product of two differences of values near 1e-162
        // underflows to zero, and the ticks then ran on past Max.
        // A step past the largest double ends the ticks too, wherever Max lies near it.
        if ((span > 0 ? v > end : v < end) || !std::isfinite(v)) {
            break;
        }
        if (count == 1 || (phase + i) % count != 0) {
            list.push_back(v);
        }
    }
    return first;
}

// The values of a tick request (count as TickPositions takes it) in order from Min to Max, and
// the value TickPositions answers for it: the first major tick, or Min for the multiples of a
// logarithmic axis and for a request with nothing to tick.
double TickSequence(const TDrawAxis& axis, std::vector<double>& list, int count, bool isX, bool* tooMany,
                    bool stepChosen)
{
    list.clear();
    if (tooMany) {
        *tooMany = false;
    }
    if (count < 0) {
        count = axis.SubCount;
        if (count < 0) {
            return axis.Min;
        }
    }
    if (count == 0) {
        const TInsideDecade inside = InsideDecade(axis);
        if (inside.Mode != TInsideDecade::None) {
            InsideDecadeTicks(axis, inside, list);
            return list.empty() ? axis.Min : list.front();
        }
    }
    const int decadeStep = LogDecadeStep(axis, isX);
    if (decadeStep > 1) {
        return ThinnedDecadeTicks(axis, decadeStep, list, count, isX, tooMany);
    }
    if (IsLogAxis(axis) && count >= 1) {
        return LogMinorTicks(axis, list, tooMany);
    }
    // Dates beyond the calendar (years 1 to 9999) have no months or hours to tick: such an axis
    // is ticked as plain days, which step over a pitch far finer than the range as numbers do.
    const bool inCalendar =
        std::min(axis.Min, axis.Max) >= -693593 && std::max(axis.Min, axis.Max) <= 2958466;
    if (IsTimeAxis(axis) && !inCalendar) {
        TDrawAxis days = axis;
        days.Kind = akNormalAuto;
        return TickSequence(days, list, count, isX, tooMany, stepChosen);
    }
    if (count <= 1 && !stepChosen) {
        // A given pitch far finer than the axis (more steps than millimetres) is not walked step
        // by step, and one as long as the axis gives no two labels to read it by: the majors,
        // and the labels with them, stand at a power of ten of its steps.
        const double multiple = FineStepMultiple(axis);
        if (multiple != 1) {
            TDrawAxis coarse = axis;
            coarse.Pitch = axis.Pitch * multiple;
            return TickSequence(coarse, list, 0, isX, tooMany, true);
        }
    }
    return SteppedTicks(axis, list, count == 0 ? 1 : count, tooMany);
}

} // namespace

std::vector<double> TickValues(const TDrawAxis& axis, int count, bool isX, bool* tooMany)
{
    std::vector<double> values;
    TickSequence(axis, values, count, isX, tooMany);
    return values;
}

TAxisTicks AxisTicks(const TDrawAxis& axis, bool isX)
{
    TAxisTicks ticks;
    TickSequence(axis, ticks.Major, 0, isX, nullptr);
    TickSequence(axis, ticks.Minor, -1, isX, nullptr);
    return ticks;
}

std::vector<double> FollowingTickValues(const TDrawAxis& axis, std::size_t count, bool isX)
{
    std::vector<double> values;
    const double step = MajorTickStep(axis, isX);
    if (step == 0) {
        values.assign(count, 0.0);
        return values;
    }
    const double last = std::floor(axis.Max / step + 0.01);
    const double first = (last - static_cast<double>(count) + 1) * step;
    for (std::size_t i = 0; i < count; ++i) {
        values.push_back(first + static_cast<double>(i) * step);
    }
    return values;
}

namespace {

// The pitch of a linear axis in extended precision, read from the shortest decimal text of the
// double (0.2, not the double nearest it); 0 where it has none.
long double DecimalStep(double step)
{
    const double pitch = std::fabs(step);
    if (!(pitch > 0) || !std::isfinite(pitch))
        return 0;
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text - 1, pitch);
    if (written.ec != std::errc())
        return 0;
    *written.ptr = '\0';
    return std::strtold(text, nullptr);
}

long double DecimalPitch(const TDrawAxis& axis)
{
    return DecimalStep(axis.Pitch);
}

// The whole number of steps nearest v, in extended precision, where v lies within the
// rounding of a tick's arithmetic (a few units in its last place, and less than half a step)
// of it; else v.
long double OnStepGrid(double v, long double step, bool& snapped)
{
    const double lastPlace = std::nextafter(std::fabs(v), HUGE_VAL) - std::fabs(v);
    const long double within = std::min(static_cast<long double>(2.5 * lastPlace), 0.49L * step);
    const long double exact = std::roundl(v / step) * step;
    snapped = std::fabs(exact - v) <= within;
    return snapped ? exact : v;
}

} // namespace

long double TickValueExtended(const TDrawAxis& axis, double value)
{
    const long double pitch = IsLogAxis(axis) || IsTimeAxis(axis) ? 0 : DecimalPitch(axis);
    if (!(pitch > 0))
        return value;
    bool snapped = false;
    const long double onPitch = OnStepGrid(value, pitch, snapped);
    if (snapped)
        return onPitch;
    // The majors of a pitch as long as the axis stand at a power of ten of its steps (0.2 for
    // a pitch of 2): a label there near 3.9e14 was read onto the grid of the pitch's
    // sub-steps (0.5) and stood a tenth of a unit beside its value.
    const double multiple = FineStepMultiple(axis);
    if (multiple != 1) {
        const long double major = DecimalStep(axis.Pitch * multiple);
        if (major > 0) {
            const long double onMajor = OnStepGrid(value, major, snapped);
            if (snapped)
                return onMajor;
        }
    }
    return OnStepGrid(value, pitch / std::max(1, axis.SubCount), snapped);
}

std::vector<int> PagePositions(const TDrawAxis& axis, const std::vector<double>& values, bool isX)
{
    std::vector<int> positions;
    positions.reserve(values.size());
    // Ticks at magnitudes where a step is a few units in the last place of a double stand where
    // the values their labels name lie, not a tenth of a step beside them.
    for (const double v : values) {
        const long double at = TickValueExtended(axis, v);
        positions.push_back(isX ? ValueToXExtended(axis, at) : ValueToYExtended(axis, at));
    }
    return positions;
}

double TickPositions(const TDrawAxis& axis, std::vector<int>& list, int count, bool isX, bool* tooMany)
{
    std::vector<double> values;
    const double first = TickSequence(axis, values, count, isX, tooMany);
    list = PagePositions(axis, values, isX);
    return first;
}

void PrepareTickFormat(TDrawAxis& axis)
{
    axis.LabelDecimals = 0;
    axis.LabelExponent = 0;
    if (IsTimeAxis(axis)) {
        using namespace TimeLabelFlags;
        // The step the labels stand at: a tenth of a five-day pitch is half a day, whose noon
        // ticks need their time of day.
        const double p = axis.Pitch * FineStepMultiple(axis);
        int flags = 0;
        if (p >= 364) {
            flags |= PitchYear;
        }
        if (p >= 27) {
            flags |= PitchMonth;
        }
        if (p >= 1) {
            flags |= PitchDay;
        }
        int hour = 0, min = 0, sec = 0, msec = 0;
        DecodeTime(p, hour, min, sec, msec);
        if (hour != 0) {
            flags |= PitchHour;
        }
        if (min != 0) {
            flags |= PitchMinute;
        }
        if (sec != 0) {
            flags |= PitchSecond;
        }
        if (msec != 0) {
            flags |= PitchMSecond;
        }
        if (p != 0 && std::fabs(p) * 86400000 < 0.95) {
            flags |= PitchSubMSecond;
        }
        // Dates before 1900 are below -1: they too have a calendar day and year to compare.
        if (axis.Min > 1.0 || axis.Min < -1.0) {
            int y0 = 0, m0 = 0, d0 = 0, y1 = 0, m1 = 0, d1 = 0;
            DecodeDate(DateTimeOfDays(axis.Min), y0, m0, d0);
            DecodeDate(DateTimeOfDays(axis.Max), y1, m1, d1);
            if (y0 == y1) {
                flags |= SameYear;
                if (m0 == m1 && d0 == d1) {
                    flags |= SameDay;
                }
            }
        }
        axis.LabelDecimals = flags;
        return;
    }
    // The step the labels stand at: the pitch, or the power of ten of it that the axis' length
    // asks for.
    const double step = axis.Pitch * FineStepMultiple(axis);
    QString s = DecimalText(step);
    if (axis.Kind == akNormalAuto || s.contains(QLatin1Char('E'))) {
        const double magnitude = std::fabs(step);
        if (magnitude > 0 && std::isfinite(magnitude)) {
            axis.LabelExponent = 3 * static_cast<int32_t>(std::trunc(std::log10(magnitude) / 3));
        }
        s = DecimalText(step / std::pow(10.0, axis.LabelExponent));
    }
    // The decimals are counted after the separator the text was written with, so a locale
    // with a decimal comma gets its decimals too.
    const qsizetype dot = s.indexOf(FormatSettings.DecimalSeparator);
    if (dot >= 0) {
        axis.LabelDecimals = static_cast<int32_t>(s.size() - dot - 1);
    }
}

namespace {

// The moment a time label names: its tick's own, to the nearest millisecond (or as it stands
// below a millisecond), which no rounding of the value's last places carries to the next one.
double LabelTime(const TDrawAxis& axis, double value)
{
    if ((axis.LabelDecimals & TimeLabelFlags::PitchSubMSecond) || !std::isfinite(value))
        return value;
    const double day = std::floor(value);
    return day + std::round((value - day) * 86400000.0) / 86400000.0;
}

} // namespace

QString FormatTickLabel(const TDrawAxis& axis, double value, bool fullDate, const QString& timeFormat)
{
    if (axis.Kind == akLog) {
        const TInsideDecade inside = InsideDecade(axis);
        if (inside.Mode == TInsideDecade::Steps) {
            const double v = std::pow(10.0, value) / std::pow(10.0, inside.Exponent);
            QString text = FloatToStrF(v, ffFixed, 18, inside.Decimals);
            if (inside.Exponent != 0)
                text += QStringLiteral("*10^") + QString::number(inside.Exponent);
            return text;
        }
        if (inside.Mode == TInsideDecade::Mantissas) {
            const double decade = std::floor(value + 1e-9);
            const long mantissa = std::lround(std::pow(10.0, value - decade));
            if (mantissa != 1)
                return QString::number(mantissa) + QStringLiteral("*10^") + DecimalText(decade);
            return QStringLiteral("10^") + DecimalText(decade);
        }
        return QStringLiteral("10^") + DecimalText(value);
    }
    if (IsTimeAxis(axis)) {
        using namespace TimeLabelFlags;
        double t = LabelTime(axis, value);
        const int flags = axis.LabelDecimals;
        QString format = axis.Kind == akTimeUser ? timeFormat : QString();
        if (format.isEmpty()) {
            QString datePart;
            if ((flags & PitchDay) || std::fabs(t) >= 1) {
                if (fullDate || !(flags & SameYear)) {
                    datePart = QStringLiteral("ddddd");
                } else if (!(flags & SameDay)) {
                    datePart = QStringLiteral("m/d");
                }
            }
            QString timePart;
            if (t - std::floor(t) > 0) {
                if (flags & PitchSubMSecond) {
                    timePart = QLatin1Char('\'') + SubMillisecondTime(t, axis.Pitch) + QLatin1Char('\'');
                } else if (flags & PitchMSecond) {
                    timePart = QStringLiteral("h:nn:ss.zzz");
                } else if (flags & PitchSecond) {
                    timePart = QStringLiteral("h:nn:ss");
                } else if (flags & (PitchMinute | PitchHour)) {
                    timePart = QStringLiteral("h:nn");
                }
            }
            const QString lineBreak = QStringLiteral("'\\n'");
            if (!datePart.isEmpty() && !timePart.isEmpty()) {
                format +=
                    (flags & SameDay) ? timePart + lineBreak + datePart : datePart + lineBreak + timePart;
            } else {
                format += datePart.isEmpty() ? timePart : datePart;
            }
            if (format.isEmpty()) {
                format = QStringLiteral("c");
            }
        }
        try {
            return FormatDateTime(format, DateTimeOfDays(t));
        } catch (const EConvertError&) {
            // A moment outside the calendar has no date to show; its number still says where
            // the tick is.
            return DecimalText(t);
        }
    }
    const double w = value / std::pow(10.0, axis.LabelExponent);
    QString text = FloatToStrF(w, axis.Kind == akNormalNumber ? ffNumber : ffFixed, 18, axis.LabelDecimals);
    if (axis.LabelExponent != 0) {
        text += QStringLiteral("*10^") + QString::number(axis.LabelExponent);
    }
    return text;
}
