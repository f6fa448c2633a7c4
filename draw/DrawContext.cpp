#include "draw/DrawContext.h"

#include "platform/rtl/NumberText.h"
#include "select/DrawOption.h"

#include <QStringList>

#include <climits>
#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;

thread_local TDrawPass* CurrentPass = nullptr;

} // namespace

TDrawPass& DrawPass()
{
    if (CurrentPass)
        return *CurrentPass;
    // The thread's own pass, made when the thread first draws.
    thread_local TDrawPass own;
    return own;
}

TDrawPassScope::TDrawPassScope(TDrawPass& pass) : m_saved(CurrentPass)
{
    CurrentPass = &pass;
}

TDrawPassScope::~TDrawPassScope()
{
    CurrentPass = m_saved;
}

TCanvas& MeasureCanvas()
{
    TDrawPass& pass = DrawPass();
    return pass.MeasureCanvasPtr ? *pass.MeasureCanvasPtr : pass.MeasureFallback;
}

void SetMeasureCanvas(TCanvas* canvas)
{
    DrawPass().MeasureCanvasPtr = canvas;
}

const TDrawOption& CurrentDrawOption()
{
    if (const TDrawOption* option = DrawPass().DrawOptionPtr)
        return *option;
    static const TDrawOption defaults;
    return defaults;
}

void SetCurrentDrawOption(const TDrawOption* option)
{
    DrawPass().DrawOptionPtr = option;
}

TDrawContextSaver::TDrawContextSaver() : m_canvas(DrawPass().DrawCanvas), m_scale(DrawPass().DrawScale), m_origin(DrawPass().DrawOrigin) {}

TDrawContextSaver::~TDrawContextSaver()
{
    DrawPass().DrawCanvas = m_canvas;
    DrawPass().DrawScale = m_scale;
    DrawPass().DrawOrigin = m_origin;
}

int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

int ToDeviceX(int x)
{
    return TruncToInt(x * DrawPass().DrawScale - DrawPass().DrawOrigin.x());
}

int ToDeviceY(int y)
{
    return TruncToInt(y * DrawPass().DrawScale - DrawPass().DrawOrigin.y());
}

QPoint ToDevicePoint(QPoint page)
{
    return QPoint(ToDeviceX(page.x()), ToDeviceY(page.y()));
}

std::uint8_t OutCode(QPoint p, const TClipArea& area)
{
    std::uint8_t code = 0;
    if (p.x() > area.Right)
        code += 2;
    else if (p.x() < area.Left)
        code += 1;
    if (p.y() > area.Bottom)
        code += 8;
    else if (p.y() < area.Top)
        code += 4;
    return code;
}

QPoint RotatePoint(QPoint p, QPoint centre, double degrees)
{
    const double a = degrees * 0.017453292519943295;
    const double dx = double(p.x()) - centre.x();
    const double dy = double(p.y()) - centre.y();
    return QPoint(TruncToInt(centre.x() + std::cos(a) * dx - std::sin(a) * dy),
                  TruncToInt(centre.y() + std::sin(a) * dx + std::cos(a) * dy));
}

QPoint PointOnSegment(QPoint p0, QPoint p1, double t)
{
    if (t < 0)
        return p0;
    if (t > 1)
        return p1;
    return QPoint(TruncToInt(t * p1.x() + (1 - t) * p0.x() + 0.5),
                  TruncToInt(t * p1.y() + (1 - t) * p0.y() + 0.5));
}

int Distance(QPoint p, QPoint q)
{
    const double dx = double(q.x()) - p.x();
    const double dy = double(q.y()) - p.y();
    return TruncToInt(std::sqrt(dx * dx + dy * dy));
}

int PointLineDistance(QPoint p, QPoint q, QPoint m)
{
    const double a = double(p.y()) - q.y();
    const double b = double(q.x()) - p.x();
    if (a == 0 && b == 0)
        return Distance(p, m);
    const double c = double(p.x()) * q.y() - double(q.x()) * p.y();
    const double h = m.x() * a + m.y() * b + c;
    return TruncToInt(std::sqrt(h * h / (a * a + b * b)));
}

bool IsScreenCanvas()
{
    return DrawPass().DrawCanvas != nullptr && DrawPass().DrawCanvas == DrawPass().ScreenCanvas;
}

void SetPenWidth(int width)
{
    int pen = TruncToInt(width * DrawPass().DrawScale);
    if (pen < 1)
        pen = 1;
    if (DrawPass().DrawCanvas)
        DrawPass().DrawCanvas->Pen.Width = pen;
    DrawPass().MinPenStep = DrawPass().DrawScale > 0 ? TruncToInt(pen * 0.5 / DrawPass().DrawScale) : 1;
    if (DrawPass().MinPenStep < 1)
        DrawPass().MinPenStep = 1;
}

QPoint MoveToPage(QPoint p)
{
    const QPoint d = ToDevicePoint(p);
    if (DrawPass().DrawCanvas && DrawPass().DrawCanvas->PenPos() != d)
        DrawPass().DrawCanvas->MoveTo(d.x(), d.y());
    return d;
}

void LineByOffset(QPoint p, double dx, double dy)
{
    const QPoint d = MoveToPage(p);
    if (DrawPass().DrawCanvas)
        DrawPass().DrawCanvas->LineTo(TruncToInt(d.x() + std::ceil(dx * DrawPass().DrawScale)),
                           TruncToInt(d.y() + std::ceil(dy * DrawPass().DrawScale)));
}

void LineToTracked(QPoint p0, QPoint p1, bool start)
{
    if (start) {
        const QPoint d = MoveToPage(p0);
        if (DrawPass().DrawCanvas)
            DrawPass().DrawCanvas->LineTo(d.x(), d.y());
        DrawPass().LastPenPoint = p0;
    }
    if (Distance(DrawPass().LastPenPoint, p0) > DrawPass().MinPenStep) {
        MoveToPage(p0);
        DrawPass().LastPenPoint = p0;
    }
    if (Distance(DrawPass().LastPenPoint, p1) > DrawPass().MinPenStep) {
        const QPoint d = ToDevicePoint(p1);
        if (DrawPass().DrawCanvas)
            DrawPass().DrawCanvas->LineTo(d.x(), d.y());
        DrawPass().LastPenPoint = p1;
    }

    // Tags follow the line's direction but stay upright: -90..90 degrees, anchored at the left
    // middle of the text for lines running right and at its right middle for lines running
    // left.
    DrawPass().AutoTagOrigin = p1.x() < p0.x() ? 5 : 3;
    if (p0 == p1)
        return;
    double alpha = std::atan2(-(double(p1.y()) - p0.y()), double(p1.x()) - p0.x()) * 180.0 / Pi;
    if (alpha < 0)
        alpha += 360;
    DrawPass().AutoTagAngle = int(alpha);
    if (DrawPass().AutoTagAngle > 90 && DrawPass().AutoTagAngle < 270) {
        DrawPass().AutoTagAngle -= 180;
        DrawPass().AutoTagOrigin = 5;
    }
    if (DrawPass().AutoTagAngle > 180)
        DrawPass().AutoTagAngle -= 360;
}

void DrawClippedLine(QPoint p0, QPoint p1, const TClipArea* area, bool clip, bool start)
{
    if (!area || !clip) {
        LineToTracked(p0, p1, start);
        return;
    }
    int recorded = 0;
    // Each round moves one end onto an edge, so four rounds per end suffice; the bound only
    // guards against a point that rounding keeps just outside.
    for (int round = 0; round < 16; ++round) {
        const std::uint8_t c0 = OutCode(p0, *area);
        const std::uint8_t c1 = OutCode(p1, *area);
        if (c0 == 0 && c1 == 0) {
            LineToTracked(p0, p1, start);
            if (recorded != 0)
                DrawPass().AutoTagOrigin = recorded;
            return;
        }
        if ((c0 & c1) != 0)
            return;
        const std::uint8_t code = c0 != 0 ? c0 : c1;
        const double dx = double(p1.x()) - p0.x();
        const double dy = double(p1.y()) - p0.y();
        QPoint cross;
        int edgeOrigin = 0;
        if (code & 1) {
            const int x = area->Left;
            cross = QPoint(x, TruncToInt(p0.y() + dy * (x - p0.x()) / dx));
            edgeOrigin = 5;
        } else if (code & 2) {
            const int x = area->Right;
            cross = QPoint(x, TruncToInt(p0.y() + dy * (x - p0.x()) / dx));
            edgeOrigin = 3;
        } else if (code & 4) {
            const int y = area->Top;
            cross = QPoint(TruncToInt(p0.x() + dx * (y - p0.y()) / dy), y);
            edgeOrigin = 1;
        } else {
            const int y = area->Bottom;
            cross = QPoint(TruncToInt(p0.x() + dx * (y - p0.y()) / dy), y);
            edgeOrigin = 7;
        }
        if (code == c0) {
            p0 = cross;
        } else {
            p1 = cross;
            recorded = edgeOrigin;
        }
    }
}

TDashPattern DashPatternOf(int type)
{
    TDashPattern pattern;
    auto set = [&pattern](std::initializer_list<int> lengths) {
        for (int length : lengths) {
            pattern.Lengths[pattern.Count++] = length;
            pattern.Period += length;
        }
    };
    switch (((type % 5) + 5) % 5) {
    case 1:
        set({1, 1});
        break;
    case 2:
        set({3, 1});
        break;
    case 3:
        set({3, 1, 1, 1});
        break;
    case 4:
        set({3, 1, 1, 1, 1, 1});
        break;
    default:
        break;
    }
    return pattern;
}

double DrawDashPiece(QPoint p0, QPoint p1, double pos, double len, double d, const TClipArea* area, bool clip)
{
    const QPoint a = PointOnSegment(p0, p1, pos / len);
    pos += d;
    const QPoint b = PointOnSegment(p0, p1, pos / len);
    if (pos > 0)
        DrawClippedLine(a, b, area, clip, false);
    return pos;
}

double DrawDashedSegment(QPoint p0, QPoint p1, int type, int pitch, const TClipArea* area, double phase,
                         bool clip)
{
    if (type < 0) {
        DrawClippedLine(p0, p0, area, clip, true);
        return phase;
    }
    const int len = Distance(p0, p1);
    if (len < 1)
        return phase;
    const TDashPattern pattern = DashPatternOf(type);
    // A pitch below 1 would never advance along the segment; such a line is drawn solid.
    if (pattern.Count == 0 || pitch < 1) {
        DrawClippedLine(p0, p1, area, clip, false);
        return phase;
    }
    const double period = double(pattern.Period) * pitch;
    // A segment wholly on one outer side of the plot shows no dash: only its phase counts.
    if (clip && area && (OutCode(p0, *area) & OutCode(p1, *area)) != 0)
        return std::fmod(len + phase, period);
    double pos = -phase;
    while (len > pos) {
        for (int i = 0; i < pattern.Count; ++i) {
            const double length = double(pattern.Lengths[i]) * pitch;
            if (i % 2 == 0)
                pos = DrawDashPiece(p0, p1, pos, len, length, area, clip);
            else
                pos += length;
        }
    }
    return std::fmod(len + phase, period);
}

QPoint DrawLineEnd(QPoint e, QPoint q, int shape)
{
    if (!DrawPass().DrawCanvas)
        return e;
    TCanvas& canvas = *DrawPass().DrawCanvas;
    const int w = canvas.Pen.Width;
    if (shape == leNone)
        return e;
    if (shape == leDot) {
        canvas.Ellipse(e.x() - w, e.y() - w, e.x() + w, e.y() + w);
        return e;
    }
    const int distance = Distance(e, q);
    const QPoint a = distance > 0 ? PointOnSegment(e, q, 8.0 * w / distance) : e;
    const QPoint b = RotatePoint(a, e, 15);
    const QPoint c = RotatePoint(a, e, -15);
    if (shape == leArrow) {
        canvas.MoveTo(b.x(), b.y());
        canvas.LineTo(e.x(), e.y());
        canvas.LineTo(c.x(), c.y());
        return e;
    }
    const QPoint m(TruncToInt((a.x() + double(e.x())) * 0.5), TruncToInt((a.y() + double(e.y())) * 0.5));
    canvas.Pen.Width = 1;
    DrawPass().PointBuffer[0] = e;
    DrawPass().PointBuffer[1] = b;
    DrawPass().PointBuffer[2] = c;
    canvas.Polygon(std::span<const QPoint>(DrawPass().PointBuffer.data(), 3));
    canvas.Pen.Width = w;
    return m;
}

void DrawLineWithEnds(QPoint p0, QPoint p1, int startShape, int endShape, int width, TColor colour)
{
    SetPenWidth(width);
    if (!DrawPass().DrawCanvas)
        return;
    DrawPass().DrawCanvas->Pen.Color = colour;
    // Dot and Triangle ends are filled, whatever brush the last drawing left behind.
    DrawPass().DrawCanvas->Brush.Color = colour;
    DrawPass().DrawCanvas->Brush.Style = TBrushStyle::bsSolid;
    const QPoint d0 = ToDevicePoint(p0);
    QPoint d1 = ToDevicePoint(p1);
    if (d0 == d1)
        d1 += QPoint(1, 1);
    const QPoint s = DrawLineEnd(d0, d1, startShape);
    const QPoint e = DrawLineEnd(d1, d0, endShape);
    DrawPass().DrawCanvas->MoveTo(s.x(), s.y());
    DrawPass().DrawCanvas->LineTo(e.x(), e.y());
}

bool ReadStrictIntCell(const QString& cell, int& value)
{
    return TryStrToInt(cell, value);
}

void NoteSkippedElement(const QString& what)
{
    if (!DrawPass().SkippedElements.contains(what))
        DrawPass().SkippedElements.append(what);
}

QString TakeSkippedElements()
{
    const QString text = DrawPass().SkippedElements.join(QStringLiteral("; "));
    DrawPass().SkippedElements.clear();
    return text;
}
