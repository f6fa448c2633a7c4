#include "draw/DrawResult.h"

#include "draw/RectCells.h"
#include "draw/Series.h"
#include "model/LegendTables.h"
#include "platform/ui/GridModel.h"
#include "select/AutoRange.h"
#include "select/Legend.h"
#include "select/Select.h"

#include <map>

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

namespace {

// The cells a drawing sets itself in the axis table: for each choice in turn the ends, pitch
// and sub-divisions whose text it changes, as drawn cells (no change of the user's). A later
// choice of the same row builds on the earlier ones, as writing them one after the other would.
void CollectAxisChoices(const TDrawResult& result, const TStringGridModel& axes, TDocumentEdit& edit)
{
    std::map<int, TStringList> rows;
    const auto collect = [&](int axisRow, const TAxisRowChoice& chosen) {
        if (axisRow < axes.FixedRows() || axisRow >= axes.RowCount())
            return;
        auto at = rows.find(axisRow);
        if (at == rows.end())
            at = rows.emplace(axisRow, axes.Rows(axisRow)).first;
        TStringList row = at->second;
        WriteChosenCells(chosen, row);
        for (const int col : {TAxisRow::Max, TAxisRow::Min, TAxisRow::Pitch, TAxisRow::SubCount}) {
            if (col < row.Count() && col < axes.ColCount() &&
                (col >= at->second.Count() || at->second.Strings(col) != row.Strings(col)))
                edit.SetDrawn(col, axisRow, row.Strings(col));
        }
        at->second = row;
    };
    for (const TChosenAxisRange& range : result.Ranges)
        collect(range.Row, range.Chosen);
    collect(result.Zoom.Row, result.Zoom.Chosen);
}

// Where the drawing put each text and image annotation, into its row's rectangle cells (emptied
// for a row not shown): drawn cells too, one edit per table.
void CollectAnnotationRects(const TDrawResult& result, const TStringGridModel& grid, bool images,
                            TDocumentEdit& edit)
{
    for (const TAnnotationRect& rect : result.AnnotationRects) {
        if (rect.Image != images || rect.Row < 1 || rect.Row >= grid.RowCount())
            continue;
        TStringList cells = grid.Rows(rect.Row);
        if (rect.Shown)
            WriteRectCells(cells, rect.Rect.Left, rect.Rect.Top, rect.Rect.Right, rect.Rect.Bottom, 0);
        for (int col = TLegendTextRow::RectTop; col < TLegendTextRow::RectTop + 4 && col < grid.ColCount(); ++col)
            edit.SetDrawn(col, rect.Row, rect.Shown && col < cells.Count() ? cells.Strings(col) : QString());
    }
}

} // namespace

void ApplyDrawResult(const TDrawResult& result, TGraphModel& model, const TGraphView& view,
                     TGraphHitRects* viewRects)
{
    // What the drawing chose goes through the document's command as cells the drawing sets:
    // written, but no change of the user's (a range the user stores is marked where it is
    // stored, around the drawing).
    TDocumentEdit ranges = TDocumentEdit::CellTexts(QStringLiteral("axis ranges drawn"), *model.StrGridAxis);
    CollectAxisChoices(result, *model.StrGridAxis, ranges);
    if (!ranges.Cells.empty())
        model.Edit(ranges);
    if (!result.OnView)
        return;
    if (view.TagList)
        *view.TagList = result.Tags;
    if (view.Legend) {
        for (const bool images : {false, true}) {
            const TStringGridModel& grid = images ? *view.Legend->StrGridFile : *view.Legend->StrGridText;
            TDocumentEdit rects = TDocumentEdit::CellTexts(QStringLiteral("annotation places drawn"), grid);
            CollectAnnotationRects(result, grid, images, rects);
            if (!rects.Cells.empty())
                view.Legend->Edit(rects);
        }
    }
    if (viewRects) {
        const auto titles = result.TitlesDrawn ? result.HitRects.TitleRect : viewRects->TitleRect;
        *viewRects = result.HitRects;
        viewRects->TitleRect = titles;
    }
}
