#include "draw/Readout.h"

#include "data/DoubleTbl.h"
#include "draw/DrawContext.h"
#include "draw/Series.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/Select.h"

#include <cmath>

namespace {

QString AxisValueText(const TDrawAxis& axis, double value)
{
    if (IsTimeAxis(axis))
        return TimeToAxisText(value, AxisSpan(axis));
    return FloatToStrF(value, ffGeneral, 7, 2);
}

// The value at a distance in pixels from the far end (top) of a panel's axis.
double ValueDown(const TDrawAxis& axis, double pixels, double s)
{
    const double v = AxisMax(axis) - pixels * (AxisSpan(axis) / (s * AxisLength(axis)));
    return IsLogAxis(axis) ? std::pow(10.0, v) : v;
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
    double vx = AxisMin(axes.AxisX) + u * (AxisSpan(axes.AxisX) / (s * AxisLength(axes.AxisX)));
    if (IsLogAxis(axes.AxisX))
        vx = std::pow(10.0, vx);
    texts.X = AxisValueText(axes.AxisX, vx);
    Put(xOut, vx);
    for (int k = 0; k < axes.DrawPanelCount && k < static_cast<int>(axes.AxisY.size()); ++k) {
        const TDrawAxis& axisY = axes.AxisY[k];
        const double v = y + axes.DrawOrigin.y() - s * axisY.PixelOrigin;
        if (v < 0)
            return horizontal + 2 * k + 1;
        if (v <= s * AxisLength(axisY) && AxisLength(axisY) > 0) {
            const double vy = ValueDown(axisY, v, s);
            texts.Y = AxisValueText(axisY, vy);
            Put(yOut, vy);
            const TDrawAxis& axisR = axes.AxisR[k];
            if (view.Model->RowR[k] != -1 && AxisLength(axisR) != 0) {
                const double vr = ValueDown(axisR, v, s);
                texts.R = AxisValueText(axisR, vr);
                Put(rOut, vr);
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
