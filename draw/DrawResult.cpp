#include "draw/DrawResult.h"

#include "draw/Series.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"
#include "select/Select.h"

namespace {

void WriteChoice(TStringGridModel& axes, const TChosenAxisRange& range)
{
    if (range.Row < 0 || range.Row >= axes.RowCount())
        return;
    TStringList row = axes.Rows(range.Row);
    WriteChosenCells(range.Chosen, row);
    for (const int col : {TAxisRow::Max, TAxisRow::Min, TAxisRow::Pitch, TAxisRow::SubCount}) {
        if (col < row.Count() && axes.Cells(col, range.Row) != row.Strings(col))
            axes.SetCells(col, range.Row, row.Strings(col));
    }
}

} // namespace

const TAxisRowChoice* TDrawResult::ChoiceFor(int row) const
{
    for (const TChosenAxisRange& r : Ranges) {
        if (r.Row == row)
            return &r.Chosen;
    }
    return nullptr;
}

void TDrawResult::SetChoice(int row, const TAxisRowChoice& chosen)
{
    for (TChosenAxisRange& r : Ranges) {
        if (r.Row == row) {
            r.Chosen = chosen;
            return;
        }
    }
    Ranges.push_back(TChosenAxisRange{row, chosen});
}

void ApplyDrawResult(const TDrawResult& result, TFormSelect& model, const TGraphView& view,
                     TGraphHitRects* viewRects)
{
    TStringGridModel& axes = *model.StrGridAxis;
    for (const TChosenAxisRange& range : result.Ranges)
        WriteChoice(axes, range);
    WriteChoice(axes, result.Zoom);
    if (!result.OnView)
        return;
    if (view.TagList)
        *view.TagList = result.Tags;
    if (view.Legend) {
        for (const TAnnotationRect& rect : result.AnnotationRects)
            SetAnnotationRect(*view.Legend, rect);
    }
    if (viewRects) {
        const auto titles = result.TitlesDrawn ? result.HitRects.TitleRect : viewRects->TitleRect;
        *viewRects = result.HitRects;
        viewRects->TitleRect = titles;
    }
}
