#pragma once

#include "model/PickCodes.h"
#include "platform/gfx/GraphicsTypes.h"

#include <QPoint>

struct TDrawPass;

// Whether a point lies on one drawn element, given its rectangle and, for a rotated text, the
// height of its text block (width, pixels; 0 for plain rectangles) and its angle in degrees.
// Points on an edge are inside; a rectangle without area holds no point. An element turned by at most 5
// degrees from the horizontal (either way) fills its rectangle; any other lies as a band of that width along
// the rectangle's rising diagonal (positive angles) or falling diagonal (negative ones).
bool ElementHitTest(const TRect& rect, QPoint point, int width, int angle);

#include <QPointF>

class TAnnotations;
class TStringList;
struct TGraphHitRects;

// What the last drawing on the view left to pick from. Null members take no part.
struct TPickSources
{
    // The annotation rows with the rectangles of texts and images; none is picked while its
    // NoShow is set.
    TAnnotations* Legend = nullptr;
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
TPickCode HitTest(TDrawPass& pass, const TPickSources& sources, QPoint point, TRect& rect);
