#pragma once

#include "platform/gfx/Color.h"

#include <QPoint>

struct TDrawPass;

class TCanvas;

// Samples of a block's drawing style, drawn with the same primitives as the graph so that a
// sample looks exactly like the block's line and marks: in the block list, the parameter
// editor's preview and lists, and the selection window's block tree and grid.

// A whole block style in a rectangle (device pixels) at a scale (device pixels per page unit;
// 0 or less draws nothing). Flags are the block flags; the right-hand style comes packed.
// margin pixels stay free at both ends and between the two halves. outsideGraph is true for
// samples outside the graph page: the rectangle is taken as given and the right-hand style is
// shown whenever the block has one. The pen is left in the block's colour.
void DrawStyleSample(TDrawPass& pass, TCanvas& canvas, double scale, int left, int top, int right, int bottom,
                     int flags, TColor colour, TColor rightColour, int lineType, int linePitch, int lineWidth,
                     int markKind, int markSize, int markWidth, int rightMarkCode, int rightLineCode,
                     int margin, bool outsideGraph);

// One line between two device points in the canvas's pen colour; types 5 and up twice as
// wide; a pitch below 1 becomes 10.
void DrawLineSample(TDrawPass& pass, TCanvas& canvas, double scale, QPoint p0, QPoint p1, int lineType,
                    int linePitch, int lineWidth);
// One mark centred on a device point in the canvas's pen colour.
void DrawMarkSample(TDrawPass& pass, TCanvas& canvas, double scale, QPoint centre, int markKind, int markSize,
                    int markWidth);
