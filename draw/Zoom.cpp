#include "draw/Zoom.h"

#include "draw/DrawContext.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/Select.h"

#include <cmath>

namespace {

// An axis record keeps a logarithmic range in decades; the row holds values.
double RowValue(const TDrawAxis& axis, double value)
{
    return IsLogAxis(axis) ? std::pow(10.0, value) : value;
}

void SetRange(TStringList& work, const TDrawAxis& axis)
{
    work.SetStrings(TAxisRow::Min, FloatToStr(RowValue(axis, AxisMin(axis))));
    work.SetStrings(TAxisRow::Max, FloatToStr(RowValue(axis, AxisMax(axis))));
}

} // namespace

TStringList ZoomWorkingRow(const TFormSelect& model, const TZoomRequest& zoom, double invalidValueCheck)
{
    TStringList work = model.StrGridAxis->Rows(zoom.Row);
    while (work.Count() < TAxisRow::ColCount)
        work.Add(QString());
    if (zoom.Row == model.RowX) {
        SetRange(work, AxisX);
    } else {
        const int panels = std::clamp(DrawPanelCount, 1, PanelCount);
        for (int k = 0; k < panels; ++k) {
            if (model.RowY[k] == zoom.Row)
                SetRange(work, AxisY[k]);
        }
    }
    const int flags = StrToIntDef(work[TAxisRow::AutoFlags], 0);
    work.SetStrings(TAxisRow::AutoFlags,
                    QString::number((flags & ~(TAxisAuto::Min | TAxisAuto::Max)) | TAxisAuto::Pitch | TAxisAuto::SubCount));
    if (zoom.Min < invalidValueCheck)
        work.SetStrings(TAxisRow::Min, FloatToStr(zoom.Min));
    if (zoom.Max < invalidValueCheck)
        work.SetStrings(TAxisRow::Max, FloatToStr(zoom.Max));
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
