#include "scale/Ticks.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "scale/SubDivision.h"

#include <algorithm>
#include <cmath>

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

double UnitAdvance(double pitch)
{
    const TTickUnit* unit = TickUnitOf(pitch);
    return unit ? unit->Advance : pitch;
}

bool FirstOfYear(double t, double& out)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(t, y, m, d);
    return TryEncodeDate(y, 1, 1, out);
}

bool FirstOfMonth(double t, double& out)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(t, y, m, d);
    return TryEncodeDate(y, m, 1, out);
}

bool Midnight(double t, double& out)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(t, y, m, d);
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

// The time of day of t with as many decimals of a second as a pitch below a millisecond needs
// (0.2 ms: 14:20:00.0002), counted in whole units so that no digit rounds into the next.
QString SubMillisecondTime(double t, double pitch)
{
    const double seconds = std::fabs(pitch) * 86400;
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(seconds) - 1e-6)), 4, 7);
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long long q = std::llround((t - std::trunc(t)) * 86400.0 * static_cast<double>(scale));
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

double MajorTickStep(const TDrawAxis& axis, bool isX)
{
    return axis.Pitch * LogDecadeStep(axis, isX);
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
    const double day = std::trunc(t);
    const double lastPlace = std::nextafter(std::fabs(t), HUGE_VAL) - std::fabs(t);
    const double tolerance = std::clamp(8 * lastPlace * units / n, 0.01, 0.5);
    return day + std::floor((t - day) * units / n + 1 - tolerance) * n / units;
}

namespace {

// The first time tick at or past Min: Min snapped to its unit's boundary, then moved on from
// boundary to boundary while it lies before Min.
double FirstTimeTick(const TDrawAxis& axis)
{
    double first = SnapTimeTick(axis, axis.Min);
    const double advance = UnitAdvance(axis.Pitch);
    // Bounded: after eleven nudges each round moves a whole pitch.
    // A step of some dozens of units in the last place (microseconds of a date-time) leaves
    // ends a few of those off the step grid: the hundredth of a step is then too fine.
    const double lastPlace = std::nextafter(std::fabs(axis.Min), HUGE_VAL) - std::fabs(axis.Min);
    const double slack = std::copysign(std::max(0.01 * std::fabs(axis.Pitch), 8 * lastPlace), axis.Pitch);
    for (int round = 0; first < axis.Min - slack && round <= MaxTickCount + 11; ++round) {
        first = SnapTimeTick(axis, first + (round < 11 ? advance : axis.Pitch));
    }
    return first;
}

} // namespace

namespace {

// The values of a tick request (count as TickPositions takes it) in order from Min to Max, and
// the value TickPositions answers for it: the first major tick, or Min for the multiples of a
// logarithmic axis and for a request with nothing to tick.
double TickSequence(const TDrawAxis& axis, std::vector<double>& list, int count, bool isX, bool* tooMany)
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
    const int decadeStep = LogDecadeStep(axis, isX);
    if (decadeStep > 1) {
        // Decades too close to label each: majors every decadeStep decades, minors at whole
        // decades between them (every 2, 5, 10, ... decades on longer steps), no multiples.
        TDrawAxis linear = axis;
        linear.Kind = akNormalAuto;
        linear.Pitch = axis.Pitch * decadeStep;
        const int lead = LeadingDigit(decadeStep);
        linear.SubCount = decadeStep == 2 ? 2 : decadeStep == 5 ? 5 : lead == 2 ? 4 : 5;
        const double first = TickSequence(linear, list, count <= 1 ? 0 : linear.SubCount, isX, tooMany);
        // A decade too short for its label may still hold its minors 2..9 (5 mm a decade).
        const double decade = std::fabs(static_cast<double>(axis.PixelLength) / (axis.Max - axis.Min));
        if (count > 1 && decade >= MinMinorDecadeLength) {
            std::vector<double> multiples;
            LogMinorTicks(axis, multiples, tooMany);
            list.insert(list.end(), multiples.begin(), multiples.end());
        }
        return first;
    }
    if (IsLogAxis(axis) && count >= 1) {
        return LogMinorTicks(axis, list, tooMany);
    }
    if (count == 0) {
        count = 1;
    }
    const double g = axis.Pitch / count;
    if (!(g != 0 && std::isfinite(g))) {
        return axis.Min;
    }
    const double steps = std::fabs((axis.Max - axis.Min) / g);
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
            return axis.Min; // below half a millisecond: no boundaries to snap to
        }
        first = FirstTimeTick(axis);
        if (count > 1) {
            const double p = std::floor((first - axis.Min) / g + 0.001);
            first -= p * g;
            phase = count - static_cast<long long>(p);
        }
    }

    const double end = axis.Max + 0.01 * g;
    const double span = axis.Max - axis.Min;
    for (long long i = 0; i <= MaxTickCount + 1; ++i) {
        const double v = first + static_cast<double>(i) * g;
        // Compared, not multiplied: the product of two differences of values near 1e-162
        // underflows to zero, and the ticks then ran on past Max.
        if (span > 0 ? v > end : v < end) {
            break;
        }
        if (count == 1 || (phase + i) % count != 0) {
            list.push_back(v);
        }
    }
    return first;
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

std::vector<int> PagePositions(const TDrawAxis& axis, const std::vector<double>& values, bool isX)
{
    std::vector<int> positions;
    positions.reserve(values.size());
    for (const double v : values) {
        positions.push_back(isX ? ValueToX(axis, v) : ValueToY(axis, v));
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
        const double p = axis.Pitch;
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
        if (axis.Min > 1.0) {
            int y0 = 0, m0 = 0, d0 = 0, y1 = 0, m1 = 0, d1 = 0;
            DecodeDate(axis.Min, y0, m0, d0);
            DecodeDate(axis.Max, y1, m1, d1);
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
    QString s = DecimalText(axis.Pitch);
    if (axis.Kind == akNormalAuto || s.contains(QLatin1Char('E'))) {
        const double magnitude = std::fabs(axis.Pitch);
        if (magnitude > 0 && std::isfinite(magnitude)) {
            axis.LabelExponent = 3 * static_cast<int32_t>(std::trunc(std::log10(magnitude) / 3));
        }
        s = DecimalText(axis.Pitch / std::pow(10.0, axis.LabelExponent));
    }
    // The decimals are counted after the separator the text was written with, so a locale
    // with a decimal comma gets its decimals too.
    const qsizetype dot = s.indexOf(FormatSettings.DecimalSeparator);
    if (dot >= 0) {
        axis.LabelDecimals = static_cast<int32_t>(s.size() - dot - 1);
    }
}

namespace {

// The moment a time label names. Ticks step on uniformly from their first boundary; a step
// that divides a day (an hour, six hours, ten minutes) keeps them on the day's own multiples
// of the step, and the label snaps a value a hair off one onto it. A step that does not
// divide a day (five hours, seven minutes) runs on across midnight off those multiples: a
// tick at 01:00 after 20:00 by five hours names 01:00 (it was moved on to 05:00), so the
// label takes the whole clock unit nearest to its tick.
double LabelTime(const TDrawAxis& axis, double value)
{
    if (axis.Pitch < 1 && axis.Pitch > -1) {
        const double units = ClockUnitsPerDay(axis.Pitch);
        const double n = ClockStep(axis.Pitch, units);
        if (units != 0 && n != 0 && std::fmod(units, n) != 0) {
            const double day = std::floor(value);
            return day + std::round((value - day) * units) / units;
        }
    }
    return SnapTimeTick(axis, value);
}

} // namespace

QString FormatTickLabel(const TDrawAxis& axis, double value, bool fullDate, const QString& timeFormat)
{
    if (axis.Kind == akLog) {
        return QStringLiteral("10^") + DecimalText(value);
    }
    if (IsTimeAxis(axis)) {
        using namespace TimeLabelFlags;
        double t = LabelTime(axis, value);
        const int flags = axis.LabelDecimals;
        QString format = axis.Kind == akTimeUser ? timeFormat : QString();
        if (format.isEmpty()) {
            if (t > -1 && t < 0) {
                format = QStringLiteral("'-'");
                t = -t;
            }
            QString datePart;
            if ((flags & PitchDay) || std::fabs(t) >= 1) {
                if (fullDate || !(flags & SameYear)) {
                    datePart = QStringLiteral("ddddd");
                } else if (!(flags & SameDay)) {
                    datePart = QStringLiteral("m/d");
                }
            }
            QString timePart;
            if (t - std::trunc(t) > 0) {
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
            return FormatDateTime(format, t);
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
