#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QPoint>


#include <span>
#include <vector>

struct TDrawPass;
class TCanvas;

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

// The marks of several blocks in a row, drawn as one run where that gives the same pixels: on an
// image drawn pixel for pixel, the marks of consecutive blocks with the same kind, size, pen and
// brush are one stamp, so of all their marks on one device pixel only the last is drawn (it
// paints every pixel the earlier ones painted, with the same colours, over whatever was drawn
// between them) and the stamp is made once for the run, not once a block. Anything else (another
// style, another kind of canvas, the end of the run) draws what is pending first. Until then the
// marks are not on the canvas, so whoever draws on it otherwise calls Flush first.
class TMarkRun
{
public:
    explicit TMarkRun(TDrawPass& pass) : m_pass(pass) {}
    ~TMarkRun() { Flush(); }
    TMarkRun(const TMarkRun&) = delete;
    TMarkRun& operator=(const TMarkRun&) = delete;

    // The marks of one block at these page points, in drawing order, with the canvas's current
    // pen and brush (as DrawMarks takes them). LastPenPoint becomes the last point.
    void Add(std::span<const QPoint> points, int kind, int size);
    void Flush();

private:
    bool Continues(int kind, int size) const;

    TDrawPass& m_pass;
    std::vector<QPoint> m_points;
    int m_blocks = 0; // how many blocks' marks are pending
    int m_kind = 0, m_size = 0;
    TCanvas* m_canvas = nullptr;
    TPen m_pen;
    TBrush m_brush;
    bool m_clipped = false; // whether the canvas clipped to m_clip
    TRect m_clip;
    double m_scale = 0;
    QPoint m_origin;
};
