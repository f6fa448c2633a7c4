/*
 * Draws small previews of a block's line and mark style on a given canvas, from coordinates in
 * device pixels. DrawStyleSample splits the rectangle, sets the pen colour and calls
 * DrawLineSample and DrawMarkSample for the parts the flags ask for. Those two save the drawing
 * context, point the pass at the canvas and draw with the graph's own primitives in page units.
 */
#include "draw/StyleSample.h"

#include "draw/DrawContext.h"
#include "draw/Marks.h"
#include "select/GraphTables.h"

namespace {

// What a sample takes when its pitch cannot be drawn.
constexpr int SamplePitch = 10;

QPoint ToPage(QPoint device, double scale)
{
    return QPoint(TruncToInt(device.x() / scale), TruncToInt(device.y() / scale));
}

void UseCanvas(TDrawPass& pass, TCanvas& canvas, double scale)
{
    pass.DrawCanvas = &canvas;
    pass.DrawScale = scale;
    // The sample points are already relative to the canvas, so no offset may be added to them.
    pass.DrawOrigin = QPoint(0, 0);
}

} // namespace

void DrawLineSample(TDrawPass& pass, TCanvas& canvas, double scale, QPoint p0, QPoint p1, int lineType,
                    int linePitch, int lineWidth)
{
    if (scale <= 0)
        return;
    // Has to come before UseCanvas, which overwrites the canvas, scale and origin of the pass.
    TDrawContextSaver saved(pass);
    UseCanvas(pass, canvas, scale);
    SetPenWidth(pass, lineType >= 5 ? lineWidth * 2 : lineWidth);
    const QPoint from = ToPage(p0, scale);
    // A sample is a line of its own: it starts at its first point even when the last pen
    // point of another drawing lies within a pen step of it.
    DrawDashedSegment(pass, from, from, -1, 0, nullptr, 0, false);
    DrawDashedSegment(pass, from, ToPage(p1, scale), lineType, linePitch < 1 ? SamplePitch : linePitch,
                      nullptr, 0, false);
}

void DrawMarkSample(TDrawPass& pass, TCanvas& canvas, double scale, QPoint centre, int markKind, int markSize,
                    int markWidth)
{
    if (scale <= 0)
        return;
    TDrawContextSaver saved(pass);
    UseCanvas(pass, canvas, scale);
    SetMarkBrush(pass, markKind, markWidth);
    DrawMark(pass, ToPage(centre, scale), markKind, markSize);
}

void DrawStyleSample(TDrawPass& pass, TCanvas& canvas, double scale, int left, int top, int right, int bottom,
                     int flags, TColor colour, TColor rightColour, int lineType, int linePitch, int lineWidth,
                     int markKind, int markSize, int markWidth, int rightMarkCode, int rightLineCode,
                     int margin, bool outsideGraph)
{
    if (scale <= 0)
        return;
    const int m = margin;
    int x0 = left + m;
    int x1 = right - m;
    // Both halves end half a margin short of the middle: left 0, right 100 and margin 10 give x0
    // 10, xa 45, xb 55 and x1 90.
    int xa = (left + right - m) / 2;
    int xb = (left + right + m) / 2;
    int yc = (top + bottom) / 2;
    // UseCanvas zeroes the origin for each sample, so the page's origin comes off the coordinates
    // here, while the pass still holds it.
    if (!outsideGraph) {
        x0 -= pass.DrawOrigin.x();
        x1 -= pass.DrawOrigin.x();
        xa -= pass.DrawOrigin.x();
        xb -= pass.DrawOrigin.x();
        yc -= pass.DrawOrigin.y();
    }

    // The block's own style spans the full width unless the right-hand style takes the half from
    // xb on.
    int ownEnd = x1;
    if ((flags & TBlockFlags::bfRightStyle) && (pass.AnyPanelHasRight || outsideGraph)) {
        canvas.Pen.Color = rightColour;
        if (flags & TBlockFlags::bfRightLine) {
            const TLineStyle line = DecodeLineCode(rightLineCode);
            DrawLineSample(pass, canvas, scale, QPoint(xb, yc), QPoint(x1, yc), line.Type, line.Pitch,
                           line.Width);
        }
        if (flags & TBlockFlags::bfRightMark) {
            const TMarkStyle mark = DecodeMarkCode(rightMarkCode);
            DrawMarkSample(pass, canvas, scale, QPoint((xb + x1) / 2, yc), mark.Kind, mark.Size, mark.Width);
        }
        ownEnd = xa;
    }
    // The block's own style last, so it lies on top.
    canvas.Pen.Color = colour;
    if (flags & TBlockFlags::bfLine)
        DrawLineSample(pass, canvas, scale, QPoint(x0, yc), QPoint(ownEnd, yc), lineType, linePitch,
                       lineWidth);
    if (flags & TBlockFlags::bfMark)
        DrawMarkSample(pass, canvas, scale, QPoint((x0 + ownEnd) / 2, yc), markKind, markSize, markWidth);
}
