#pragma once

#include <QPoint>

#include <span>

struct TDrawPass;

// The marks a block shows at its data points: kinds 0..30 of the block table (names and base
// shapes in model/BlockTable.h) and the hollow circle the renderer uses itself. Every kind
// has the area of the circle of its geometric radius; size is the outer radius in page units,
// outline included.

// The hollow circle: outline only, the inside left as it is.
inline constexpr int HollowCircleMark = 100;

// Pen width and brush of the current canvas for a run of marks of one kind and outline width
// (page units): filled kinds get the thinnest pen and the pen colour inside, the others the
// outline width and white inside. The caller sets the pen colour first.
void SetMarkBrush(TDrawPass& pass, int kind, int width);

// One mark at a page point with the canvas's current pen and brush; kinds outside 0..30 and
// 100 draw nothing. The point becomes LastPenPoint whatever the kind, so a tag queued after
// the mark is placed from it.
void DrawMark(TDrawPass& pass, QPoint point, int kind, int size);

// DrawMark at each point in turn, the same pixels; on an image drawn pixel for pixel the mark is
// drawn once and its pixels copied to each point.
void DrawMarks(TDrawPass& pass, std::span<const QPoint> points, int kind, int size);
