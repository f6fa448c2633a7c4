#include "scale/AxisRecord.h"

#include "model/NoValue.h"

#include <algorithm>
#include <cmath>
#include <utility>

void SetAxisGeometry(TDrawAxis& axis, int32_t origin, int32_t length)
{
    axis.PixelOrigin = origin;
    axis.PixelLength = length;
}

namespace {

// A right-hand axis beside a logarithmic panel takes the panel's decade grid: its larger end
// lies as far into one of its own decades as Y's larger end lies into Y's, so that its decade
// ticks stand at the heights of Y's. Of those places it takes the lowest not below the row's
// larger end (the top of its data, or the end the user gave), never one below it: a row from
// 2e6 to 2.5e6 beside a panel ending on a whole decade was drawn up to 10^6 only, every value
// above the panel. It spans Y's decades, or a whole multiple of them where the row's own
// decades do not fit in as many (data over eight decades beside a panel of three take three
// decades to each of Y's): every value the row's range holds stays on the panel.
bool FollowLogPanel(TDrawAxis& axis, const TDrawAxis& y)
{
    const double top = std::max(axis.Max, axis.Min);
    const double bottom = std::min(axis.Max, axis.Min);
    if (!(top > 0)) {
        return false;
    }
    axis.Pitch = y.Pitch;
    // Y's fraction of a decade counted up from the decade below its larger end, also in
    // negative decades: the remainder of -128.71 by 1 is -0.71, which put the row's top a
    // decade low and its data above the panel.
    const double yTop = std::max(y.Max, y.Min);
    const double f = yTop - std::floor(yTop);
    // A top a rounding step above a grid place (log10 of 1e6 read back as 6 + 1e-15) stays on it.
    const double larger = f + std::ceil(std::log10(top) - f - 1e-12);
    const double ySpan = std::fabs(y.Max - y.Min);
    double ratio = 1;
    if (bottom > 0 && ySpan > 0) {
        const double needed = larger - std::log10(bottom);
        if (needed > ySpan * (1 + 1e-9))
            ratio = std::ceil(needed / ySpan - 1e-9);
    }
    if (axis.Pitch > 0) {
        axis.Max = larger;
        axis.Min = larger - ratio * ySpan;
    } else {
        axis.Min = larger;
        axis.Max = larger - ratio * ySpan;
    }
    return true;
}

int32_t ClampPosition(long double v)
{
    if (!(v >= -AxisCoordinateLimit)) { // NaN included
        return -AxisCoordinateLimit;
    }
    if (v > AxisCoordinateLimit) {
        return AxisCoordinateLimit;
    }
    return static_cast<int32_t>(v);
}

} // namespace

void FollowPanelSteps(double& max, double& min, double pitch, const TDrawAxis& y)
{
    const bool reversed = pitch < 0;
    if (reversed) {
        std::swap(max, min);
    }
    const double p = std::fabs(pitch);
    const double q = std::fabs(y.Pitch);
    const double e = y.Pitch > 0 ? y.Max : y.Min;
    const double f = e / q - std::floor(e / q + 0.01);
    max = p * (std::floor(max / p + 0.01) + f);
    // Y's number of steps first: p times Y's span overflows for magnitudes near 1e300.
    min = max - p * ((y.Max - y.Min) / y.Pitch);
    if (reversed) {
        std::swap(max, min);
    }
}

bool ReadAxisRow(TDrawAxis& axis, const TAxisRowValues& row, const TDrawAxis* yAxis)
{
    axis.Title = row.Title;
    axis.Factor = row.Factor;
    axis.Offset = row.Offset;
    axis.Max = row.Max;
    axis.Min = row.Min;
    axis.Pitch = row.Pitch;
    axis.SubCount = row.SubCount;
    axis.Kind = row.Kind;
    axis.MeanCount = row.MeanCount;

    if (axis.Max == axis.Min || axis.Pitch == 0) {
        return false;
    }
    if ((axis.Max < axis.Min && axis.Pitch > 0) || (axis.Min < axis.Max && axis.Pitch < 0)) {
        axis.Pitch = -axis.Pitch;
    }
    if (!yAxis) {
        if (IsLogAxis(axis)) {
            LogAxisRange(axis);
        }
        return true;
    }

    if (IsLogAxis(*yAxis)) {
        axis.Kind = akLog;
    } else if (IsLogAxis(axis)) {
        axis.Kind = akNormalAuto;
    }
    axis.PixelOrigin = yAxis->PixelOrigin;
    axis.PixelLength = yAxis->PixelLength;
    if (IsLogAxis(axis)) {
        return FollowLogPanel(axis, *yAxis);
    }
    // The row's own range holds what it is to show (its data, or the ends the user gave). The
    // grid of Y is followed with the larger end moved up by whole steps until that range fits;
    // where as many steps as Y has cannot hold it (a given pitch too fine for its data, a range
    // that Y's half step would cut), the axis keeps its own range instead: its labels stand at
    // their own heights either way, and no value of the range is left off the panel.
    const double rowMax = axis.Max;
    const double rowMin = axis.Min;
    const double rowLo = std::min(rowMax, rowMin);
    const double rowHi = std::max(rowMax, rowMin);
    const double slack = 1e-9 * std::fabs(axis.Pitch);
    const auto holds = [&] {
        return std::isfinite(axis.Max) && std::isfinite(axis.Min) &&
               std::min(axis.Max, axis.Min) <= rowLo + slack && std::max(axis.Max, axis.Min) >= rowHi - slack;
    };
    FollowPanelSteps(axis.Max, axis.Min, axis.Pitch, *yAxis);
    for (int up = 0; up < 2 && !holds() && std::max(axis.Max, axis.Min) < rowHi - slack; ++up) {
        axis.Max += std::fabs(axis.Pitch);
        axis.Min += std::fabs(axis.Pitch);
    }
    if (!holds()) {
        axis.Max = rowMax;
        axis.Min = rowMin;
    }
    return true;
}

void LogAxisRange(TDrawAxis& axis)
{
    axis.Max = axis.Max > 0 ? std::log10(axis.Max) : 0;
    axis.Min = axis.Min > 0 ? std::log10(axis.Min) : 0;
    if (axis.Min == axis.Max) {
        axis.Max = axis.Min + 1;
    }
    axis.Pitch = axis.Max > axis.Min ? 1 : -1;
}

double ContinuousDays(double dateTime)
{
    if (!(dateTime < 0))
        return dateTime;
    const double day = std::trunc(dateTime);
    return day + (day - dateTime);
}

double DateTimeOfDays(double days)
{
    if (!(days < 0))
        return days;
    const double day = std::floor(days);
    const double fraction = days - day;
    return fraction == 0 ? day : day - fraction;
}

bool TransformValue(const TDrawAxis& axis, double& value, double invalidValueCheck)
{
    if (!IsValidValue(value, invalidValueCheck)) {
        return false;
    }
    value = value * axis.Factor + axis.Offset;
    if (IsLogAxis(axis)) {
        if (!(value > 0)) {
            return false;
        }
        value = std::log10(value);
    } else if (IsTimeAxis(axis)) {
        value = ContinuousDays(value);
    }
    return true;
}

int32_t ValueToXExtended(const TDrawAxis& axis, long double value)
{
    const long double x =
        (value - axis.Min) / (static_cast<long double>(axis.Max) - axis.Min) * axis.PixelLength +
        axis.PixelOrigin;
    return ClampPosition(x);
}

int32_t ValueToYExtended(const TDrawAxis& axis, long double value)
{
    const long double y = (static_cast<long double>(axis.Max) - value) /
                              (static_cast<long double>(axis.Max) - axis.Min) * axis.PixelLength +
                          axis.PixelOrigin;
    return ClampPosition(y);
}

int32_t ValueToX(const TDrawAxis& axis, double value)
{
    return ValueToXExtended(axis, static_cast<long double>(value));
}

int32_t ValueToY(const TDrawAxis& axis, double value)
{
    return ValueToYExtended(axis, static_cast<long double>(value));
}
