#include "scale/AxisRecord.h"

#include <algorithm>
#include <cmath>
#include <utility>

void SetAxisGeometry(TDrawAxis& axis, int32_t origin, int32_t length)
{
    axis.PixelOrigin = origin;
    axis.PixelLength = length;
}

namespace {

// A right-hand axis beside a logarithmic panel: Y's decade span, started at the decade of the
// row's larger end plus Y's fraction of a decade.
bool FollowLogPanel(TDrawAxis& axis, const TDrawAxis& y)
{
    const double top = std::max(axis.Max, axis.Min);
    if (!(top > 0)) {
        return false;
    }
    axis.Pitch = y.Pitch;
    const double d = std::trunc(std::log10(top));
    const double f = std::fmod(y.Max, 1.0);
    if (axis.Pitch > 0) {
        axis.Max = d + f;
        axis.Min = axis.Max - (y.Max - y.Min);
    } else {
        axis.Min = d + f;
        axis.Max = axis.Min + (y.Max - y.Min);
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
    min = max - p * (y.Max - y.Min) / y.Pitch;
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
    FollowPanelSteps(axis.Max, axis.Min, axis.Pitch, *yAxis);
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

bool TransformValue(const TDrawAxis& axis, double& value, double invalidValueCheck)
{
    if (!(value > -invalidValueCheck && value < invalidValueCheck)) {
        return false;
    }
    value = value * axis.Factor + axis.Offset;
    if (IsLogAxis(axis)) {
        if (!(value > 0)) {
            return false;
        }
        value = std::log10(value);
    }
    return true;
}

int32_t ValueToX(const TDrawAxis& axis, double value)
{
    const long double x = (static_cast<long double>(value) - axis.Min) /
                              (static_cast<long double>(axis.Max) - axis.Min) * axis.PixelLength +
                          axis.PixelOrigin;
    return ClampPosition(x);
}

int32_t ValueToY(const TDrawAxis& axis, double value)
{
    const long double y = (static_cast<long double>(axis.Max) - value) /
                              (static_cast<long double>(axis.Max) - axis.Min) * axis.PixelLength +
                          axis.PixelOrigin;
    return ClampPosition(y);
}
