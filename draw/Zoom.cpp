#include "draw/Zoom.h"

#include "draw/DrawContext.h"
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
QString EndText(double value, double min, double max)
{
    return RangeEndText(value, (max - min) / 1000);
}

void SetRange(TStringList& work, const TDrawAxis& axis)
{
    const double min = RowValue(axis, AxisMin(axis));
    const double max = RowValue(axis, AxisMax(axis));
    work.SetStrings(TAxisRow::Min, EndText(min, min, max));
    work.SetStrings(TAxisRow::Max, EndText(max, min, max));
}

} // namespace

TStringList ZoomWorkingRow(const TFormSelect& model, const TZoomRequest& zoom, double invalidValueCheck)
{
    TStringList work = model.StrGridAxis->Rows(zoom.Row);
    while (work.Count() < TAxisRow::ColCount)
        work.Add(QString());
    if (zoom.Row == model.RowX) {
        SetRange(work, DrawPass().AxisX);
    } else {
        const int panels = std::clamp(DrawPass().DrawPanelCount, 1, PanelCount);
        for (int k = 0; k < panels; ++k) {
            if (model.RowY[k] == zoom.Row)
                SetRange(work, DrawPass().AxisY[k]);
        }
    }
    const int flags = StrToIntDef(work[TAxisRow::AutoFlags], 0);
    work.SetStrings(TAxisRow::AutoFlags,
                    QString::number((flags & ~(TAxisAuto::Min | TAxisAuto::Max)) | TAxisAuto::Pitch | TAxisAuto::SubCount));
    if (zoom.Min < invalidValueCheck)
        work.SetStrings(TAxisRow::Min, EndText(zoom.Min, zoom.Min, zoom.Max));
    if (zoom.Max < invalidValueCheck)
        work.SetStrings(TAxisRow::Max, EndText(zoom.Max, zoom.Min, zoom.Max));
    return work;
}

void WriteBackZoom(TFormSelect& model, const TZoomRequest& zoom, const TStringList& work, double invalidValueCheck)
{
    TStringGridModel& grid = *model.StrGridAxis;
    const int flags = StrToIntDef(grid.Cells(TAxisRow::AutoFlags, zoom.Row), 0);
    if ((flags & TAxisAuto::Min) != 0 && zoom.Min < invalidValueCheck)
        grid.SetCells(TAxisRow::Min, zoom.Row, work[TAxisRow::Min]);
    if ((flags & TAxisAuto::Max) != 0 && zoom.Max < invalidValueCheck)
        grid.SetCells(TAxisRow::Max, zoom.Row, work[TAxisRow::Max]);
}
