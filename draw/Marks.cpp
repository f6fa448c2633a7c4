#include "draw/Marks.h"

#include "draw/DrawContext.h"
#include "select/GraphTables.h"

#include <span>

namespace {

// Factors that give each shape the area of the circle of radius r.
constexpr double SquareHalf = 0.8862269;
constexpr double DiamondHalf = 1.253314;
constexpr double TriangleDrop = 0.7775602;
constexpr double TriangleHalfBase = 1.3467737;
constexpr double StarRadius = 1.67289329229406;

// Vertices of the pentagram on radius R, outer and inner points alternating from the top.
constexpr double StarX[10] = {0, -0.224513988, -0.951056516, -0.363271264, -0.587785252,
                              0, 0.587785252,  0.363271264,  0.951056516,  0.224513988};
constexpr double StarY[10] = {-1,          -0.309016994, -0.309016994, 0.118033989,  0.809016994,
                              0.381966011, 0.809016994,  0.118033989,  -0.309016994, -0.309016994};

void Polygon(TDrawPass& pass, TCanvas& canvas, std::initializer_list<QPoint> points)
{
    int n = 0;
    for (const QPoint& p : points)
        pass.PointBuffer[n++] = p;
    canvas.Polygon(std::span<const QPoint>(pass.PointBuffer.data(), n));
}

bool IsFilledKind(int kind)
{
    return kind > 5 && kind < 13 && kind != 11;
}

} // namespace

void SetMarkBrush(TDrawPass& pass, int kind, int width)
{
    if (IsFilledKind(kind)) {
        SetPenWidth(pass, 0);
        if (pass.DrawCanvas)
            pass.DrawCanvas->Brush.Color = pass.DrawCanvas->Pen.Color;
    } else {
        SetPenWidth(pass, width);
        if (pass.DrawCanvas)
            pass.DrawCanvas->Brush.Color = clWhite;
    }
    // White or filled means solid: an outline mark hides what lies under it, whatever style
    // the text drawn before left.
    if (pass.DrawCanvas)
        pass.DrawCanvas->Brush.Style = TBrushStyle::bsSolid;
}

void DrawMark(TDrawPass& pass, QPoint point, int kind, int size)
{
    pass.LastPenPoint = point;
    if (!pass.DrawCanvas)
        return;
    TCanvas& canvas = *pass.DrawCanvas;
    const int w = canvas.Pen.Width;
    const int hp = w / 2;
    const int cx = ToDeviceX(pass, point.x());
    const int cy = ToDeviceY(pass, point.y());
    const int r = TruncToInt(size * pass.DrawScale - hp);

    const TMarkShape shape = kind == HollowCircleMark ? TMarkShape::Circle : MarkShape(kind);
    const int s = TruncToInt(r * (shape == TMarkShape::Diamond ? DiamondHalf : SquareHalf));
    const int sign = shape == TMarkShape::InvTriangle ? 1 : -1;
    const int h = TruncToInt(r * TriangleDrop * sign);
    const int b = TruncToInt(r * TriangleHalfBase);
    const int R = TruncToInt(r * StarRadius);

    switch (shape) {
    case TMarkShape::Circle:
    case TMarkShape::CirclePlus:
    case TMarkShape::DoubleCircle:
        if (kind == HollowCircleMark)
            canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.Ellipse(cx - r, cy - r, cx + r, cy + r);
        if (kind == HollowCircleMark)
            canvas.Brush.Style = TBrushStyle::bsSolid;
        if (shape == TMarkShape::DoubleCircle) {
            const int q = TruncToInt(r * 0.5);
            canvas.Ellipse(cx - q, cy - q, cx + q, cy + q);
        } else if (shape == TMarkShape::CirclePlus) {
            canvas.MoveTo(cx - r, cy);
            canvas.LineTo(cx + r, cy);
            canvas.MoveTo(cx, cy - r);
            canvas.LineTo(cx, cy + r);
        }
        break;
    case TMarkShape::Square:
        Polygon(
            pass, canvas,
            {QPoint(cx - s, cy - s), QPoint(cx - s, cy + s), QPoint(cx + s, cy + s), QPoint(cx + s, cy - s)});
        break;
    case TMarkShape::Diamond:
        Polygon(pass, canvas,
                {QPoint(cx, cy - s), QPoint(cx - s, cy), QPoint(cx, cy + s), QPoint(cx + s, cy)});
        break;
    case TMarkShape::Triangle:
    case TMarkShape::InvTriangle:
        Polygon(pass, canvas, {QPoint(cx, cy + 2 * h), QPoint(cx - b, cy - h), QPoint(cx + b, cy - h)});
        break;
    case TMarkShape::Star:
        for (int i = 0; i < 10; ++i)
            pass.PointBuffer[i] = QPoint(TruncToInt(cx + StarX[i] * R), TruncToInt(cy + StarY[i] * R));
        canvas.Polygon(std::span<const QPoint>(pass.PointBuffer.data(), 10));
        break;
    case TMarkShape::None:
        return;
    }

    if (kind <= 13 || kind == HollowCircleMark)
        return;
    // The half fills: drawn with the pen, filled in the pen colour, their inner edges kept
    // inside the centre line and the outline by half the pen (along slanted sides by what half
    // the pen measures across them).
    const TColor brushColour = canvas.Brush.Color;
    canvas.Brush.Color = canvas.Pen.Color;
    const int q1 = TruncToInt(hp * 1.41421356);
    const int q2 = TruncToInt(hp * 1.7320508) * (kind == 28 || kind == 29 ? -1 : 1);
    switch (kind) {
    case 14:
        canvas.Chord(cx - r, cy - r, cx + r, cy + r, cx + hp, cy + r, cx + hp, cy - r);
        break;
    case 15:
        canvas.Chord(cx - r, cy - r, cx + r, cy + r, cx - hp, cy - r, cx - hp, cy + r);
        break;
    case 16:
        canvas.Chord(cx - r, cy - r, cx + r, cy + r, cx + r, cy - hp, cx - r, cy - hp);
        break;
    case 17:
        canvas.Chord(cx - r, cy - r, cx + r, cy + r, cx - r, cy + hp, cx + r, cy + hp);
        break;
    case 18:
        Polygon(pass, canvas,
                {QPoint(cx + s, cy + s - q1), QPoint(cx + s, cy - s), QPoint(cx - s + q1, cy - s)});
        break;
    case 19:
        Polygon(pass, canvas,
                {QPoint(cx - s, cy - s + q1), QPoint(cx - s, cy + s), QPoint(cx + s - q1, cy + s)});
        break;
    case 20:
        Polygon(pass, canvas,
                {QPoint(cx - s, cy + s - q1), QPoint(cx + s - q1, cy - s), QPoint(cx - s, cy - s)});
        break;
    case 21:
        Polygon(pass, canvas,
                {QPoint(cx + s, cy - s + q1), QPoint(cx - s + q1, cy + s), QPoint(cx + s, cy + s)});
        break;
    case 22:
        Polygon(pass, canvas,
                {QPoint(cx + hp, cy + s - q1), QPoint(cx + s, cy), QPoint(cx + hp, cy - s + q1)});
        break;
    case 23:
        Polygon(pass, canvas,
                {QPoint(cx - hp, cy - s + q1), QPoint(cx - s, cy), QPoint(cx - hp, cy + s - q1)});
        break;
    case 24:
        Polygon(pass, canvas,
                {QPoint(cx + s - q1, cy - hp), QPoint(cx, cy - s), QPoint(cx - s + q1, cy - hp)});
        break;
    case 25:
        Polygon(pass, canvas,
                {QPoint(cx - s + q1, cy + hp), QPoint(cx, cy + s), QPoint(cx + s - q1, cy + hp)});
        break;
    case 26:
    case 28:
        Polygon(pass, canvas,
                {QPoint(cx + hp, cy + 2 * h + q2), QPoint(cx + b, cy - h), QPoint(cx + hp, cy - h)});
        break;
    case 27:
    case 29:
        Polygon(pass, canvas,
                {QPoint(cx - hp, cy + 2 * h + q2), QPoint(cx - b, cy - h), QPoint(cx - hp, cy - h)});
        break;
    case 30: {
        // The star's vertices are still in the buffer; each arm's counter-clockwise half.
        std::array<QPoint, 10> star;
        std::copy(pass.PointBuffer.begin(), pass.PointBuffer.end(), star.begin());
        const QPoint centre(cx, cy);
        canvas.Pen.Width = 1;
        for (int i = 0; i < 10; i += 2)
            Polygon(pass, canvas, {centre, star[i], star[i + 1]});
        canvas.Pen.Width = w;
        break;
    }
    default:
        break;
    }
    canvas.Brush.Color = brushColour;
}
