#include "draw/DrawResult.h"

#include "draw/Series.h"
#include "platform/ui/GridModel.h"
#include "select/AutoRange.h"
#include "select/Legend.h"
#include "select/Select.h"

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

void ApplyDrawResult(const TDrawResult& result, TGraphModel& model, const TGraphView& view,
                     TGraphHitRects* viewRects)
{
    TStringGridModel& axes = *model.StrGridAxis;
    for (const TChosenAxisRange& range : result.Ranges)
        WriteAxisChoice(axes, range.Row, range.Chosen);
    WriteAxisChoice(axes, result.Zoom.Row, result.Zoom.Chosen);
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
