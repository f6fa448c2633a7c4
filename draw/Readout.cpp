#include "draw/Readout.h"

#include "data/DoubleTbl.h"
#include "draw/DrawContext.h"
#include "draw/Series.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/Select.h"

#include <cfloat>
#include <cmath>

namespace {

// The value `pixels` of `length` from one end of an axis towards the other, in the axis' own
// space (decades on a logarithmic axis). Ends near the largest double, whose difference no
// double holds, give it from both ends.
double Between(double from, double to, double pixels, double length)
{
    const double span = to - from;
    if (std::isfinite(span))
        return from + pixels * (span / length);
    const double t = pixels / length;
    return from * (1 - t) + to * t;
}

// The value under the pointer from its place in the axis' space: a decade becomes its value.
// A place beyond what a double holds (past an end near the largest double, or a decade beyond
// 10^308 or under the smallest number) gives no value: NaN.
double AxisValueAt(const TDrawAxis& axis, double v)
{
    if (!IsLogAxis(axis))
        return std::isfinite(v) ? v : NAN;
    v = std::pow(10.0, v);
    return std::isfinite(v) && v > 0 ? v : NAN;
}

QString AxisValueText(const TDrawAxis& axis, double value)
{
    if (std::isnan(value))
        return QStringLiteral("beyond the numbers (\u00b1%1)").arg(FloatToStrF(DBL_MAX, ffGeneral, 7, 2));
    // A time axis counts days on through the years before 1900; the text names the moment as
    // a date-time, as the axis' labels do.
    if (IsTimeAxis(axis))
        return TimeToAxisText(DateTimeOfDays(value), AxisMax(axis) - AxisMin(axis));
    return FloatToStrF(value, ffGeneral, 7, 2);
}

// The value at a distance in pixels from the far end (top) of a panel's axis.
double ValueDown(const TDrawAxis& axis, double pixels, double s)
{
    return AxisValueAt(axis, Between(AxisMax(axis), AxisMin(axis), pixels, s * AxisLength(axis)));
}

void Put(double* out, double value)
{
    if (out)
        *out = value;
}

} // namespace

int ShowCursorValues(const TViewAxes& axes, const TGraphView& view, int x, int y, TCursorTexts& texts,
                     double* xOut, double* yOut, double* rOut)
{
    Put(xOut, MissingValue);
    Put(yOut, MissingValue);
    Put(rOut, MissingValue);
    texts = TCursorTexts();
    if (!view.Model || view.Model->CurrentRow(TGraphTable::Pos) < 1)
        return RegionNone;
    texts.Changed = true;
    const double s = axes.DrawScale;
    const double u = x + axes.DrawOrigin.x() - s * axes.AxisX.PixelOrigin;
    const int horizontal = u > s * AxisLength(axes.AxisX) ? RegionRightOfX
                           : u < 0                        ? RegionLeftOfX
                                                          : RegionInsideX;
    if (AxisLength(axes.AxisX) == 0 || s <= 0)
        return RegionNone;
    const double vx = AxisValueAt(
        axes.AxisX, Between(AxisMin(axes.AxisX), AxisMax(axes.AxisX), u, s * AxisLength(axes.AxisX)));
    texts.X = AxisValueText(axes.AxisX, vx);
    // A place that names no number gives none to a band.
    Put(xOut, std::isnan(vx) ? MissingValue : vx);
    for (int k = 0; k < axes.DrawPanelCount && k < static_cast<int>(axes.AxisY.size()); ++k) {
        const TDrawAxis& axisY = axes.AxisY[k];
        const double v = y + axes.DrawOrigin.y() - s * axisY.PixelOrigin;
        if (v < 0)
            return horizontal + 2 * k + 1;
        if (v <= s * AxisLength(axisY) && AxisLength(axisY) > 0) {
            // A panel left out of the page has no scale to read: the readout says why.
            if (k < static_cast<int>(axes.PanelLeftOut.size()) &&
                !axes.PanelLeftOut[static_cast<size_t>(k)].isEmpty()) {
                texts.Y = QStringLiteral("panel %1 not drawn").arg(k + 1);
                return horizontal + 2 * k + 2;
            }
            const double vy = ValueDown(axisY, v, s);
            texts.Y = AxisValueText(axisY, vy);
            Put(yOut, std::isnan(vy) ? MissingValue : vy);
            const TDrawAxis& axisR = axes.AxisR[k];
            if (view.Model->RowR[k] != -1 && AxisLength(axisR) != 0) {
                const double vr = ValueDown(axisR, v, s);
                texts.R = AxisValueText(axisR, vr);
                Put(rOut, std::isnan(vr) ? MissingValue : vr);
            }
            return horizontal + 2 * k + 2;
        }
    }
    return horizontal + 2 * axes.DrawPanelCount + 1;
}

QString TimeToAxisText(double value, double span)
{
    return TimeToAxisText(value, span, FormatSettings);
}

QString TimeToAxisText(double value, double span, const TFormatSettings& settings)
{
    if (span < -1000)
        span = value;
    span = std::fabs(span);
    const QString format = span > 365 ? QStringLiteral("ddddd hh:nn:ss")
                           : span > 2 ? QStringLiteral("m/d hh:nn:ss")
                                      : QStringLiteral("hh:nn:ss");
    const QString text = FormatDateTime(format, value, settings);
    if (span > 2)
        return text;
    // The text shows only the time of day, so it is compared with the time of day.
    TDateTime back = 0;
    const double timeOfDay = std::fabs(value - std::trunc(value));
    if (TryStrToTime(text, back, settings) && std::fabs(back - timeOfDay) <= 1.1574074074074073e-07)
        return text;
    return FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), value, settings);
}
