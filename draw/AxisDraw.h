#pragma once

#include "draw/DrawContext.h"
#include "platform/gfx/GraphicsTypes.h"

#include <array>

struct TDrawAxis;

// The axes and grid of each stacked panel k (0 the top panel), drawn from the axis records
// AxisX, AxisY[k] and AxisR[k] that the page drawing has loaded and placed, with the look of
// the drawing options: DrawGrid fills the plot area and draws the grid lines before the data,
// DrawAxes the frame, the tick marks on all four edges, the tick labels and the axis titles
// after them. Tick marks point into the plot area; labels and titles are rich text.

// Sets the page length a tick label of a Y or R axis takes along it with its gap (LabelSpacing),
// from a label of the axis measured in the scale font; the decades a logarithmic axis labels
// follow it.
void MeasureLabelSpacing(TDrawPass& pass, TDrawAxis& axis);

// The first and the last page unit of an axis: its PixelOrigin and PixelOrigin + PixelLength.
int AxisOrigin(const TDrawAxis& axis);
int AxisEnd(const TDrawAxis& axis);
// The plot area of a panel for clipping: the span of AxisX times the span of a Y or R axis.
TClipArea PanelClipArea(TDrawPass& pass, const TDrawAxis& axis);
// The clip code of a page point against the panel of a Y or R axis.
std::uint8_t OutCode(TDrawPass& pass, QPoint p, const TDrawAxis& axis);
// The line primitives clipped to the panel of a Y or R axis (none: not clipped).
void DrawClippedLine(TDrawPass& pass, QPoint p0, QPoint p1, const TDrawAxis* axis, bool clip, bool start);
double DrawDashedSegment(TDrawPass& pass, QPoint p0, QPoint p1, int type, int pitch, const TDrawAxis* axis,
                         double phase, bool clip);

// The hit rectangles the axis drawing leaves for the picking of the graph view, device pixels
// of the view: the titles and the label unions of X, of Y1..Y5 and of R1..R5 (index 0 the top
// panel). Written only while drawing on the view: a page drawing starts its result's empty,
// and the main window keeps those of its last drawing on the view (ApplyDrawResult).
struct TGraphHitRects
{
    TRect XAxisTitleRect;
    TRect XAxisRect;
    std::array<TRect, 5> YAxisTitleRect{};
    std::array<TRect, 5> YAxisRect{};
    std::array<TRect, 5> RAxisTitleRect{};
    std::array<TRect, 5> RAxisRect{};
    // The upper (0) and lower (1) title, left by the title drawing; empty for a hidden title.
    std::array<TRect, 2> TitleRect{};
};

// The plot area of panel k in device pixels.
TRect PlotRect(TDrawPass& pass, int k);
// The smallest rectangle holding both.
TRect BoundingRect(const TRect& a, const TRect& b);

void DrawGrid(TDrawPass& pass, int k);
void DrawAxes(TDrawPass& pass, int k);
