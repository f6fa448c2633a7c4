#pragma once

#include "draw/AxisDraw.h"
#include "draw/BlockList.h"
#include "draw/DrawContext.h"

#include <QPoint>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

// How the page stands on the main window's view: the scale and the zoom of the last drawing,
// the page point at the view's corner, the range a zoom band chose, and what the last drawing
// left for picking and for its messages.
struct TViewState
{
    // Device pixels per page unit of the last drawing on the view.
    double DrawingScale = 0.0;
    double Zoom = 1.0;
    QPointF ViewOrigin;
    // The view shows a drawing of the project as it stands.
    bool GraphValid = false;
    // A zoom rectangle scrolled the view: the scroll position to go back to.
    bool RestoreView = false;
    QPoint SavedScrollPos;
    // The axis row and range a zoom band chose, for the next drawing; row -1 for none.
    int AxisRowForZoom = -1;
    double ZoomMin = 0.0;
    double ZoomMax = 0.0;
    // The last drawing on the view was a zoom that could not be drawn: nothing was drawn.
    bool ZoomRefused = false;
    // Top left corner and magnification of the last zoom rectangle.
    QPoint ZoomFrameShift;
    double ZoomFrameFactor = 1.0;
    // What the last drawing on the view had to say; the same words are not shown again in a
    // message box until a drawing the user asks for, or one with nothing to say.
    QString LastDrawMessage;
    // The words the last drawing put in the status bar, taken away by a drawing with nothing
    // to say (unless something else has been said there since).
    QString DrawStatusMessage;
    // Titles and axes as the last drawing on the view left them, for picking.
    TGraphHitRects HitRects;
    // The scale, origin and axes the last drawing on the view returned, which the cursor
    // readout, picking and the next zoom read.
    TViewAxes Axes;
    // The page's texts (page units) as the last drawing at the view's own scale placed them, and
    // where that drawing placed the block list (device pixels at the view's scale) from which
    // stored place (page units; none when the list was hidden); and where the list was last put
    // (its image's place), so that dropping it there again changes nothing.
    std::vector<TRect> PageTexts;
    std::optional<TBlockListPlacement> BlockList;
    std::optional<QPoint> BlockListPlacedFrom;
    QPoint BlockListShownAt{-1, -1};
    // The line drawers' point buffers, kept from one drawing of the page to the next.
    TDrawScratch Scratch;
};

// A pass for one drawing (or measuring) that builds on the view's last drawing, with the given
// drawing options and the view's point buffers.
TDrawPass ViewPass(TViewState& view, const TDrawOption& option);

// The width of the view image for a size text ("Fit Width" is index 0): 0 when the text is
// refused (a number above 300 or below 10).
struct TViewSize
{
    bool Accepted = false;
    bool HorizontalBar = false;
    bool VerticalBar = false;
    int Width = 0;
    int Height = 0;
    double Scale = 0.0;
};
TViewSize ComputeViewSize(int itemIndex, const QString& text, int pixelsPerInch, int paperWidth,
                          double pageAspect, int clientWidth, int clientHeight, int scrollBarWidth);
