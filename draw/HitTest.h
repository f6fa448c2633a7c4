#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QPoint>

// Whether a point lies on one drawn element, given its rectangle and, for a rotated text, the
// height of its text block (width, pixels; 0 for plain rectangles) and its angle in degrees.
// Points on an edge are inside; a rectangle without area holds no point. An element turned by at most 5 degrees from the horizontal
// (either way) fills its rectangle; any other lies as a band of that width along the
// rectangle's rising diagonal (positive angles) or falling diagonal (negative ones).
bool ElementHitTest(const TRect& rect, QPoint point, int width, int angle);

#include <QPointF>

class TFormLegend;
class TStringList;
struct TGraphHitRects;

// What lies under the mouse on the graph view. The value range tells the kind of element and
// the low part the row: 0 nothing; r (1..9999) text annotation row r; 10000 + r / 20000 + r
// arrow row r taken nearer its start / its end point; 100000 + r image row r; 1000000 + b the
// tag of block row b; -1 / -2 upper / lower title; -3 the X axis title, -4..-8 the Y axis
// titles and -9..-13 the right-hand axis titles of panels 1..5; an axis is its title's code
// minus 10000.
using TPickCode = int;

constexpr int PickRow(TPickCode code)
{
    return code % 10000;
}
constexpr bool IsAxisPick(TPickCode code)
{
    return code < -10000;
}
constexpr bool IsArrowEndPick(TPickCode code)
{
    return code > 20000 && code < 100000;
}
constexpr bool IsArrowPick(TPickCode code)
{
    return code > 10000 && code < 100000;
}
constexpr bool IsImagePick(TPickCode code)
{
    return code > 100000 && code < 1000000;
}
constexpr bool IsTagPick(TPickCode code)
{
    return code > 1000000;
}

// What the last drawing on the view left to pick from. Null members take no part.
struct TPickSources
{
    // The annotation rows with the rectangles of texts and images; none is picked while its
    // NoShow is set.
    TFormLegend* Legend = nullptr;
    // The view's tag list; null while tags are not shown.
    const TStringList* TagList = nullptr;
    // Titles and axes.
    const TGraphHitRects* Rects = nullptr;
    // The view's page origin (0.01 mm) and pixels per page unit, which place the arrows.
    QPointF ViewOrigin;
    double Zoom = 1.0;
};

// The pick code of a point in view pixels. Images come before texts and texts before arrows
// (the lowest row of a table first), then tags, then titles, axis titles and axes. rect holds
// the picked rectangle for texts, images, tags, titles and axes; it is emptied otherwise.
TPickCode HitTest(const TPickSources& sources, QPoint point, TRect& rect);
