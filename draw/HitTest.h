#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QPoint>

// Whether a point lies on one drawn element, given its rectangle and, for a rotated text, the
// height of its text block (width, pixels; 0 for plain rectangles) and its angle in degrees.
// Points on an edge are inside. An element turned by at most 5 degrees from the horizontal
// (either way) fills its rectangle; any other lies as a band of that width along the
// rectangle's rising diagonal (positive angles) or falling diagonal (negative ones).
bool ElementHitTest(const TRect& rect, QPoint point, int width, int angle);
