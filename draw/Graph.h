#pragma once

#include "platform/rtl/StringList.h"

#include "draw/DrawResult.h"
#include "draw/Series.h"

#include <QPoint>
#include <QString>

class TCanvas;

// The graph page on any canvas: the chosen page layout, automatic ranges of the X axis and of
// each stacked panel's Y and right-hand axis, and per panel the grid, the block lines, the axes
// and the block marks; the titles and the annotation layers (images beneath the graph first,
// then after the panels the titles, arrows, texts and the images on top). scale is device
// pixels per page unit, origin the page position (page units) at the canvas's left top corner.
// A negative scale is relative: the current scale is multiplied by its magnitude and the
// current origin, shifted by origin (device pixels), with it.
//
// A zoom drawing (zoom.Row, an axis-table row, 0 or more) keeps the layout, the X geometry and
// the panel count of the last drawing and redraws the page with that row's range set to
// zoom.Min .. zoom.Max (a bound not below the validity limit keeps the bound of the last
// drawing), the step and sub-divisions chosen anew. Afterwards the row's maximum and minimum
// cells are to show the zoomed bounds, but only those the row leaves automatic: a bound the
// user fixed is never overwritten.
//
// The drawing reads the model and does not change it: the ranges it chose, the zoomed bounds,
// and on the view its hit rectangles, tags and annotation rectangles come back in the result,
// which the caller writes back with ApplyDrawResult (DrawResult.h).
//
// Drawn is false when nothing could be drawn: no X or Y1 axis assigned, no layout chosen, a
// layout cell that is not an integer, no X range (no block switched on, a column without
// numbers, a cell that is not an integer, ...); Message then says why, naming the axis and its
// column. After a drawing that succeeded Message lists what was left out: panels and right-hand
// axes without a range (each with its reason) and elements skipped for a bad cell. The
// coefficients of least-squares curves come back in FitText, and the page's geometry as the
// drawing left it in Axes: the view keeps that for its readout, picking and next zoom.
//
// Where the view shows the block list (view.BlockListAt), the drawing places it once, clear of
// the page's texts, frames, ticks, lines and marks (BlockList.h), and hands the place back in
// BlockList: the view, printing, export and the clipboard all draw it there.
struct TZoomRequest
{
    // Below 0: a full drawing.
    int Row = -1;
    double Min = 0;
    double Max = 0;
    // Only the axes are ranged, nothing is drawn: whether the zoom can be drawn
    // (TDrawResult::ZoomRefused says why not).
    bool RangeOnly = false;
    // The cells axis rows would hold after a change not yet made, by row (none: the table's).
    // The ranging reads them in the rows' place, so that a change can be judged before it is
    // written; the table is not touched.
    std::map<int, TStringList> Proposed = {};
};
// The drawing runs in a pass the caller makes for it (DrawContext.h; PassFollowing the last
// drawing's axes for a zoom or a relative scale), on whichever thread calls it. Scale, origin and
// canvas of the pass are put back afterwards unless the canvas is the view's (ScreenCanvas).
struct TDrawPass;
TDrawResult DrawGraph(TDrawPass& pass, TCanvas& canvas, const TGraphView& view, double scale, QPoint origin,
                      const TZoomRequest& zoom = {});
