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

void UseCanvas(TCanvas& canvas, double scale)
{
    DrawPass().DrawCanvas = &canvas;
    DrawPass().DrawScale = scale;
    DrawPass().DrawOrigin = QPoint(0, 0);
}

} // namespace

void DrawLineSample(TCanvas& canvas, double scale, QPoint p0, QPoint p1, int lineType, int linePitch,
                    int lineWidth)
{
    if (scale <= 0)
        return;
    TDrawContextSaver saved;
    UseCanvas(canvas, scale);
    SetPenWidth(lineType >= 5 ? lineWidth * 2 : lineWidth);
    const QPoint from = ToPage(p0, scale);
    // A sample is a line of its own: it starts at its first point even when the last pen
    // point of another drawing lies within a pen step of it.
    DrawDashedSegment(from, from, -1, 0, nullptr, 0, false);
    DrawDashedSegment(from, ToPage(p1, scale), lineType, linePitch < 1 ? SamplePitch : linePitch, nullptr, 0,
                      false);
}

void DrawMarkSample(TCanvas& canvas, double scale, QPoint centre, int markKind, int markSize, int markWidth)
{
    if (scale <= 0)
        return;
    TDrawContextSaver saved;
    UseCanvas(canvas, scale);
    SetMarkBrush(markKind, markWidth);
    DrawMark(ToPage(centre, scale), markKind, markSize);
}

void DrawStyleSample(TCanvas& canvas, double scale, int left, int top, int right, int bottom, int flags,
                     TColor colour, TColor rightColour, int lineType, int linePitch, int lineWidth,
                     int markKind, int markSize, int markWidth, int rightMarkCode, int rightLineCode,
                     int margin, bool outsideGraph)
{
    if (scale <= 0)
        return;
    const int m = margin;
    int x0 = left + m;
    int x1 = right - m;
    int xa = (left + right - m) / 2;
    int xb = (left + right + m) / 2;
    int yc = (top + bottom) / 2;
    if (!outsideGraph) {
        x0 -= DrawPass().DrawOrigin.x();
        x1 -= DrawPass().DrawOrigin.x();
        xa -= DrawPass().DrawOrigin.x();
        xb -= DrawPass().DrawOrigin.x();
        yc -= DrawPass().DrawOrigin.y();
    }

    int ownEnd = x1;
    if ((flags & TBlockFlags::bfRightStyle) && (DrawPass().AnyPanelHasRight || outsideGraph)) {
        canvas.Pen.Color = rightColour;
        if (flags & TBlockFlags::bfRightLine) {
            const TLineStyle line = DecodeLineCode(rightLineCode);
            DrawLineSample(canvas, scale, QPoint(xb, yc), QPoint(x1, yc), line.Type, line.Pitch, line.Width);
        }
        if (flags & TBlockFlags::bfRightMark) {
            const TMarkStyle mark = DecodeMarkCode(rightMarkCode);
            DrawMarkSample(canvas, scale, QPoint((xb + x1) / 2, yc), mark.Kind, mark.Size, mark.Width);
        }
        ownEnd = xa;
    }
    // The block's own style last, so it lies on top.
    canvas.Pen.Color = colour;
    if (flags & TBlockFlags::bfLine)
        DrawLineSample(canvas, scale, QPoint(x0, yc), QPoint(ownEnd, yc), lineType, linePitch, lineWidth);
    if (flags & TBlockFlags::bfMark)
        DrawMarkSample(canvas, scale, QPoint((x0 + ownEnd) / 2, yc), markKind, markSize, markWidth);
}
