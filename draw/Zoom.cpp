#include "draw/Zoom.h"

#include "draw/DrawContext.h"
#include "model/NoValue.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "scale/rows/AxisRows.h"
#include "select/Select.h"

#include <cmath>

namespace {

// An axis record keeps a logarithmic range in decades; the row holds values.
double RowValue(const TDrawAxis& axis, double value)
{
    return IsLogAxis(axis) ? std::pow(10.0, value) : value;
}

// Ends close together for their size (a fraction of a millisecond of a date-time) keep the
// digits that tell them apart.
void SetEnd(std::optional<double>& end, double& textPitch, double value, double min, double max)
{
    end = value;
    // Divided first: ends near the largest double span more than a double holds.
    textPitch = max / 1000 - min / 1000;
}

void SetRange(TAxisRowChoice& chosen, const TDrawAxis& axis)
{
    const double min = RowValue(axis, AxisMin(axis));
    const double max = RowValue(axis, AxisMax(axis));
    SetEnd(chosen.Min, chosen.MinTextPitch, min, min, max);
    SetEnd(chosen.Max, chosen.MaxTextPitch, max, min, max);
}

// An end the zoom gives: one left open comes as MissingValue, which is no end at any limit;
// a value that is no finite number (a pointer past the largest double) gives none either.
bool GivenEnd(double value, double invalidValueCheck)
{
    return value < invalidValueCheck && !IsNoNumber(value) && std::isfinite(value);
}

} // namespace

TWorkingAxisRow ZoomWorkingRow(const TViewAxes& last, const TGraphModel& model, const TZoomRequest& zoom,
                               double invalidValueCheck)
{
    const auto proposed = zoom.Proposed.find(zoom.Row);
    TWorkingAxisRow work{proposed != zoom.Proposed.end() ? proposed->second : model.StrGridAxis->Rows(zoom.Row), {},
                         model.Evaluator()};
    TStringList& cells = work.Cells;
    while (cells.Count() < TAxisRow::ColCount)
        cells.Add(QString());
    if (zoom.Row == model.RowX) {
        SetRange(work.Chosen, last.AxisX);
    } else {
        const int panels = std::clamp(last.DrawPanelCount, 1, PanelCount);
        for (int k = 0; k < panels; ++k) {
            if (model.RowY[k] == zoom.Row)
                SetRange(work.Chosen, last.AxisY[k]);
        }
    }
    const int flags = StrToIntDef(cells[TAxisRow::AutoFlags], 0);
    cells.SetStrings(TAxisRow::AutoFlags, QString::number((flags & ~(TAxisAuto::Min | TAxisAuto::Max)) |
                                                          TAxisAuto::Pitch | TAxisAuto::SubCount));
    if (GivenEnd(zoom.Min, invalidValueCheck))
        SetEnd(work.Chosen.Min, work.Chosen.MinTextPitch, zoom.Min, zoom.Min, zoom.Max);
    if (GivenEnd(zoom.Max, invalidValueCheck))
        SetEnd(work.Chosen.Max, work.Chosen.MaxTextPitch, zoom.Max, zoom.Min, zoom.Max);
    return work;
}

TAxisRowChoice ZoomWriteBack(const TGraphModel& model, const TZoomRequest& zoom, const TWorkingAxisRow& work,
                             double invalidValueCheck)
{
    TAxisRowChoice back;
    const int flags = StrToIntDef(model.StrGridAxis->Cells(TAxisRow::AutoFlags, zoom.Row), 0);
    if ((flags & TAxisAuto::Min) != 0 && GivenEnd(zoom.Min, invalidValueCheck)) {
        back.Min = work.Chosen.Min;
        back.MinTextPitch = work.Chosen.MinTextPitch;
    }
    if ((flags & TAxisAuto::Max) != 0 && GivenEnd(zoom.Max, invalidValueCheck)) {
        back.Max = work.Chosen.Max;
        back.MaxTextPitch = work.Chosen.MaxTextPitch;
    }
    return back;
}

double ZoomRangeLimit(const TWorkingAxisRow& work, double invalidValueCheck)
{
    double limit = invalidValueCheck;
    for (const std::optional<double>& end : {work.Chosen.Min, work.Chosen.Max}) {
        if (end && std::isfinite(*end) && !IsNoNumber(*end) && !(std::fabs(*end) < limit))
            limit = std::nextafter(std::fabs(*end), HUGE_VAL);
    }
    return limit;
}
