#pragma once

#include "draw/Annotations.h"
#include "draw/AxisDraw.h"
#include "draw/BlockList.h"
#include "draw/DrawContext.h"
#include "platform/rtl/StringList.h"
#include "scale/rows/AxisRows.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class TGraphModel;
struct TGraphView;

// What one drawing of the page chose and left, handed back to the caller instead of being
// written into the graph model while the page is drawn; the model is only read by a drawing.
struct TChosenAxisRange
{
    // The axis-table row.
    int Row = -1;
    TAxisRowChoice Chosen;
};

struct TDrawResult
{
    // False when nothing could be drawn; Message then says why. After a drawing that succeeded
    // Message lists what was left out (see DrawGraph).
    bool Drawn = false;
    QString Message;
    // What a page drawn as asked left out all the same, for the status bar rather than a box:
    // the values beyond the validity limit, how many of which column, and the texts that had
    // no room on the sheet; empty when none.
    QString LeftOut;
    // The ranges chosen for the axis rows the drawing ranged, one entry per row in the order
    // they were first ranged, each with the numbers its cells are to take.
    std::vector<TChosenAxisRange> Ranges;
    // A zoom drawing: the ends the zoomed row's cells show afterwards (Row -1: none). Written
    // after the ranges.
    TChosenAxisRange Zoom;
    // A zoom drawing that cannot be drawn (its axis has no scale over the zoomed range, or its
    // panel is left out of the page): why, for the status bar. Nothing was drawn, and the view
    // keeps the page it shows.
    QString ZoomRefused;

    // The drawing was on the view's canvas: the rectangles and tags below are the view's.
    // Another canvas (printing, export) leaves the view's as they are.
    bool OnView = false;
    // The view's hit rectangles; the title rectangles only count when the page was drawn
    // (TitlesDrawn), otherwise the titles keep those of the last drawing.
    TGraphHitRects HitRects;
    bool TitlesDrawn = false;
    // The tags the drawing queued (Tags.h); on the view with where each landed.
    TStringList Tags;
    // The rectangles of the text and image annotation rows the drawing visited.
    std::vector<TAnnotationRect> AnnotationRects;
    // Where the page stood and how its axes were laid out when the drawing ended: on the view
    // what its cursor readout, picking and next zoom read, until the next drawing on the view.
    TViewAxes Axes;
    // The boxes (page units) of the axis labels and titles and of the page titles as the
    // drawing placed them: what the block list drawn over the page keeps clear of.
    std::vector<TRect> PageTexts;
    // Where the block list goes over the page and what of it shows (device pixels of the page
    // at the drawing's scale, without its origin); none when it is not shown.
    std::optional<TBlockListPlacement> BlockList;
    // Axes whose data reach past the last decade a logarithmic axis can end on, said with the
    // values left out.
    QStringList OffDecades;

    // The coefficients of the least-squares curves drawn, line by line.
    QStringList FitText;

    // The cells read in axis rows' place by this drawing's ranging (TZoomRequest's proposal).
    std::map<int, TStringList> Proposed;

    // The choice made so far for an axis row, or null.
    const TAxisRowChoice* ChoiceFor(int row) const;
    // Records the choice for an axis row (replacing an earlier one of the same row).
    void SetChoice(int row, const TAxisRowChoice& chosen);
};

// Writes back what a drawing chose: the chosen ranges and the zoom ends into model's axis
// table (only cells whose text changes are written), and, for a drawing on the view, the tags
// into view.TagList, the annotation rectangles into the cells of view.Legend's rows and the hit
// rectangles into viewRects (each where given). model is the one the view showed. The cells go
// through the document's command as cells the drawing sets (TDocumentEdit::SetDrawn): written,
// never a change of the user's, so they mark nothing.
void ApplyDrawResult(const TDrawResult& result, TGraphModel& model, const TGraphView& view,
                     TGraphHitRects* viewRects);
