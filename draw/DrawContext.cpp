/*
 * Turns page coordinates into device pixels and draws lines, dashes and line ends through the
 * canvas, scale and origin held in a TDrawPass. A dashed segment is cut into pieces, each piece is
 * clipped to the plot area, and what is left reaches the canvas through LineToTracked, which thins
 * out steps too short to see. SetPenWidth must come before such lines, since it sets both the pen
 * and the MinPenStep that the thinning compares with. The last segment's direction is kept pending
 * in the pass until SettleAutoTag turns it into the angle and anchor of a tag. Notes about things
 * not drawn gather in the pass as well, and taking them empties the list.
 */
#include "draw/DrawContext.h"

#include "platform/rtl/NumberText.h"
#include "select/DrawOption.h"

#include <QStringList>

#include <climits>
#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;

} // namespace

TCanvas& MeasureCanvas(TDrawPass& pass)
{
    return pass.TextMeasure;
}

// The fallback is one static object shared by every pass without options, so the reference stays
// valid after the call.
const TDrawOption& CurrentDrawOption(const TDrawPass& pass)
{
    if (const TDrawOption* option = pass.DrawOptionPtr)
        return *option;
    static const TDrawOption defaults;
    return defaults;
}

// Only the pointer is stored: the options must outlive their use by the pass. Null brings back the
// defaults of CurrentDrawOption.
void SetCurrentDrawOption(TDrawPass& pass, const TDrawOption* option)
{
    pass.DrawOptionPtr = option;
}

TDrawScratch& LineBuffers(TDrawPass& pass)
{
    return pass.Scratch ? *pass.Scratch : pass.OwnScratch;
}

// Only the TViewAxes part of the new pass is taken from the last one; canvas, scale, pen tracking
// and notes start fresh.
TDrawPass PassFollowing(const TViewAxes& last, const TDrawOption* option)
{
    TDrawPass pass;
    static_cast<TViewAxes&>(pass) = last;
    pass.DrawOptionPtr = option;
    return pass;
}

// Restores canvas, scale and origin when it leaves scope, on early returns too. The pen,
// MinPenStep and LastPenPoint are not saved, so a SetPenWidth made in between stays in force.
TDrawContextSaver::TDrawContextSaver(TDrawPass& pass)
    : m_pass(pass), m_canvas(pass.DrawCanvas), m_scale(pass.DrawScale), m_origin(pass.DrawOrigin)
{
}

TDrawContextSaver::~TDrawContextSaver()
{
    m_pass.DrawCanvas = m_canvas;
    m_pass.DrawScale = m_scale;
    m_pass.DrawOrigin = m_origin;
}

// Converting a double outside the range of int is undefined in C++, so values saturate at INT_MIN
// and INT_MAX, and NaN gives 0. Inside the range the fraction is dropped toward zero: 2.9 gives 2
// and -2.9 gives -2.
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

// DrawOrigin is in device pixels, so it is taken off after scaling: x = 1000 at scale 0.05 with
// origin 10 gives 40.
int ToDeviceX(TDrawPass& pass, int x)
{
    return TruncToInt(x * pass.DrawScale - pass.DrawOrigin.x());
}

int ToDeviceY(TDrawPass& pass, int y)
{
    return TruncToInt(y * pass.DrawScale - pass.DrawOrigin.y());
}

QPoint ToDevicePoint(TDrawPass& pass, QPoint page)
{
    return QPoint(ToDeviceX(pass, page.x()), ToDeviceY(pass, page.y()));
}

// One bit per side: 1 left, 2 right, 4 above, 8 below, and 0 inside or on an edge. A point left of
// and above the area gives 5. Two codes that share a bit belong to points beyond the same edge, so
// the segment between them cannot cross the area.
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

// With y growing downwards a positive angle turns clockwise on the page: (10, 0) about (0, 0) by
// 90 degrees goes to (0, 10).
QPoint RotatePoint(QPoint p, QPoint centre, double degrees)
{
    const double a = degrees * 0.017453292519943295;
    const double dx = double(p.x()) - centre.x();
    const double dy = double(p.y()) - centre.y();
    return QPoint(TruncToInt(centre.x() + std::cos(a) * dx - std::sin(a) * dy),
                  TruncToInt(centre.y() + std::sin(a) * dx + std::cos(a) * dy));
}

// A t outside 0..1 is held at the nearer end; the dash and arrow code relies on this when a piece
// is longer than the segment.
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
    // Widened before subtracting, so that far apart coordinates cannot overflow an int.
    const double dx = double(q.x()) - p.x();
    const double dy = double(q.y()) - p.y();
    return TruncToInt(std::sqrt(dx * dx + dy * dy));
}

// Measures to the endless line through p and q, not to the segment between them. With p = (0, 0),
// q = (10, 0) and m = (5, 3), a is 0, b is 10, c is 0 and h is 30, which gives 3. When p equals q
// there is no line, and the distance to that point is used.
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

// Without the null test, a pass with neither canvas set would count as drawing on the screen.
bool IsScreenCanvas(TDrawPass& pass)
{
    return pass.DrawCanvas != nullptr && pass.DrawCanvas == pass.ScreenCanvas;
}

// The pen is at least one pixel wide. MinPenStep is half the pen's width in page units, at least
// 1: width 20 at scale 0.2 gives a pen of 4 pixels and a step of 10. It is set even without a
// canvas.
void SetPenWidth(TDrawPass& pass, int width)
{
    int pen = TruncToInt(width * pass.DrawScale);
    if (pen < 1)
        pen = 1;
    if (pass.DrawCanvas)
        pass.DrawCanvas->Pen.Width = pen;
    pass.MinPenStep = pass.DrawScale > 0 ? TruncToInt(pen * 0.5 / pass.DrawScale) : 1;
    if (pass.MinPenStep < 1)
        pass.MinPenStep = 1;
}

QPoint MoveToPage(TDrawPass& pass, QPoint p)
{
    const QPoint d = ToDevicePoint(pass, p);
    if (pass.DrawCanvas && pass.DrawCanvas->PenPos() != d)
        pass.DrawCanvas->MoveTo(d.x(), d.y());
    return d;
}

// Rounding the offset up keeps a short positive one visible: 3 units at scale 0.1 still move one
// pixel.
void LineByOffset(TDrawPass& pass, QPoint p, double dx, double dy)
{
    const QPoint d = MoveToPage(pass, p);
    if (pass.DrawCanvas)
        pass.DrawCanvas->LineTo(TruncToInt(d.x() + std::ceil(dx * pass.DrawScale)),
                                TruncToInt(d.y() + std::ceil(dy * pass.DrawScale)));
}

// A point is drawn only when it lies more than MinPenStep from LastPenPoint, which stays put
// otherwise, so short steps add up. With a step of 10 and points at 0, 4, 8 and 12, one line runs
// from 0 to 12. A p0 farther away than that, as after a dash gap or a clipped stretch, moves the
// pen without drawing.
void LineToTracked(TDrawPass& pass, QPoint p0, QPoint p1, bool start)
{
    if (start) {
        const QPoint d = MoveToPage(pass, p0);
        if (pass.DrawCanvas)
            pass.DrawCanvas->LineTo(d.x(), d.y());
        pass.LastPenPoint = p0;
    }
    if (Distance(pass.LastPenPoint, p0) > pass.MinPenStep) {
        MoveToPage(pass, p0);
        pass.LastPenPoint = p0;
    }
    if (Distance(pass.LastPenPoint, p1) > pass.MinPenStep) {
        const QPoint d = ToDevicePoint(pass, p1);
        if (pass.DrawCanvas)
            pass.DrawCanvas->LineTo(d.x(), d.y());
        pass.LastPenPoint = p1;
    }

    // Only the last segment of a line places its tag: its direction is worked out once the tag
    // asks for it, not at each of the millions of segments of a long line. A segment of no
    // length keeps the angle before it.
    if (p0 == p1) {
        // The earlier segment's angle must be worked out before the origin is overwritten; settled
        // later, it would replace the 3 set here.
        SettleAutoTag(pass);
        pass.AutoTagOrigin = 3;
        return;
    }
    pass.AutoTagStepFrom = p0;
    pass.AutoTagStepTo = p1;
    pass.AutoTagStepPending = true;
}

// Must run before AutoTagAngle or AutoTagOrigin is read after a line; with nothing pending it
// changes nothing. The y difference is negated because page y grows downwards. An angle of 135
// becomes -45 with origin 5, and 315 becomes -45 with the origin left as it was.
void SettleAutoTag(TDrawPass& pass)
{
    if (!pass.AutoTagStepPending)
        return;
    pass.AutoTagStepPending = false;
    const QPoint p0 = pass.AutoTagStepFrom, p1 = pass.AutoTagStepTo;
    // Tags follow the line's direction but stay upright: -90..90 degrees, anchored at the left
    // middle of the text for lines running right and at its right middle for lines running
    // left.
    pass.AutoTagOrigin = p1.x() < p0.x() ? 5 : 3;
    double alpha = std::atan2(-(double(p1.y()) - p0.y()), double(p1.x()) - p0.x()) * 180.0 / Pi;
    if (alpha < 0)
        alpha += 360;
    pass.AutoTagAngle = int(alpha);
    if (pass.AutoTagAngle > 90 && pass.AutoTagAngle < 270) {
        pass.AutoTagAngle -= 180;
        pass.AutoTagOrigin = 5;
    }
    if (pass.AutoTagAngle > 180)
        pass.AutoTagAngle -= 360;
}

// Moves the outer ends onto the edges one at a time until both codes are 0 or share a side; in the
// latter case nothing is drawn and LastPenPoint stays. In an area of 0..100 both ways, (50, 50) to
// (150, 90) is cut at (100, 70). Without an area or with clip off, the line passes unchanged.
void DrawClippedLine(TDrawPass& pass, QPoint p0, QPoint p1, const TClipArea* area, bool clip, bool start)
{
    if (!area || !clip) {
        LineToTracked(pass, p0, p1, start);
        return;
    }
    int recorded = 0;
    // Each round moves one end onto an edge, so four rounds per end suffice; the bound only
    // guards against a point that rounding keeps just outside.
    for (int round = 0; round < 16; ++round) {
        const std::uint8_t c0 = OutCode(p0, *area);
        const std::uint8_t c1 = OutCode(p1, *area);
        if (c0 == 0 && c1 == 0) {
            LineToTracked(pass, p0, p1, start);
            if (recorded != 0) {
                // Settling first clears the pending step, so a later SettleAutoTag cannot replace
                // the anchor of the edge where the line left the area.
                SettleAutoTag(pass);
                pass.AutoTagOrigin = recorded;
            }
            return;
        }
        if ((c0 & c1) != 0)
            return;
        // The codes share no bit here, so the other end is not beyond the edge being cut and the
        // divisor dx or dy below is never 0.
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
            // Only a cut at p1 is recorded, since the tag belongs to the end of the line; where it
            // enters has no effect on the anchor.
            p1 = cross;
            recorded = edgeOrigin;
        }
    }
}

// Lengths alternate between dash and gap, in units of the pitch, starting with a dash. Types wrap
// round in fives, negative ones too: 7 gives pattern 2 and -1 gives pattern 4. Multiples of five
// leave the pattern empty, which DrawDashedSegment draws solid.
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

// pos and len are distances from p0, and pos may start negative when a dash began on the segment
// before. Such a dash is drawn from p0 on, or not at all if it also ends before p0. len must not
// be 0.
double DrawDashPiece(TDrawPass& pass, QPoint p0, QPoint p1, double pos, double len, double d,
                     const TClipArea* area, bool clip)
{
    const QPoint a = PointOnSegment(p0, p1, pos / len);
    pos += d;
    const QPoint b = PointOnSegment(p0, p1, pos / len);
    if (pos > 0)
        DrawClippedLine(pass, a, b, area, clip, false);
    return pos;
}

// Returns the phase to pass in for the next segment, so the pattern runs on round corners. With
// type 2 and pitch 10 the period is 40: a segment of 100 at phase 0 gets dashes at 0-30, 40-70 and
// 80-100 and returns 20, and the next one starts with the remaining 10 of that dash. A negative
// type only marks p0 as the start of a line.
double DrawDashedSegment(TDrawPass& pass, QPoint p0, QPoint p1, int type, int pitch, const TClipArea* area,
                         double phase, bool clip)
{
    if (type < 0) {
        DrawClippedLine(pass, p0, p0, area, clip, true);
        return phase;
    }
    const int len = Distance(p0, p1);
    if (len < 1)
        return phase;
    const TDashPattern pattern = DashPatternOf(type);
    // A pitch below 1 would never advance along the segment; such a line is drawn solid.
    if (pattern.Count == 0 || pitch < 1) {
        DrawClippedLine(pass, p0, p1, area, clip, false);
        return phase;
    }
    const double period = double(pattern.Period) * pitch;
    // A segment wholly on one outer side of the plot shows no dash: only its phase counts.
    if (clip && area && (OutCode(p0, *area) & OutCode(p1, *area)) != 0)
        return std::fmod(len + phase, period);
    // Starting before p0 by the phase puts p0 at the right place within the pattern.
    double pos = -phase;
    while (len > pos) {
        for (int i = 0; i < pattern.Count; ++i) {
            const double length = double(pattern.Lengths[i]) * pitch;
            if (i % 2 == 0)
                pos = DrawDashPiece(pass, p0, p1, pos, len, length, area, clip);
            else
                pos += length;
        }
    }
    return std::fmod(len + phase, period);
}

// Works in device pixels, with e the end to shape and q the other end giving the direction.
// Returns the point where the line itself should stop. Arrow and triangle sides are 8 pen widths
// long, 15 degrees to either side, and shorter when q is nearer than that.
QPoint DrawLineEnd(TDrawPass& pass, QPoint e, QPoint q, int shape)
{
    if (!pass.DrawCanvas)
        return e;
    TCanvas& canvas = *pass.DrawCanvas;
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
    // The line stops halfway along the triangle, hidden under its fill, so a thick pen does not
    // blunt the tip. With e = (100, 0), q = (0, 0) and a pen of 2, a is (84, 0) and m is (92, 0).
    const QPoint m(TruncToInt((a.x() + double(e.x())) * 0.5), TruncToInt((a.y() + double(e.y())) * 0.5));
    // A thin outline keeps the triangle's corners at their places; the old width is put back
    // because the line and the other end still need it.
    canvas.Pen.Width = 1;
    pass.PointBuffer[0] = e;
    pass.PointBuffer[1] = b;
    pass.PointBuffer[2] = c;
    canvas.Polygon(std::span<const QPoint>(pass.PointBuffer.data(), 3));
    canvas.Pen.Width = w;
    return m;
}

void DrawLineWithEnds(TDrawPass& pass, QPoint p0, QPoint p1, int startShape, int endShape, int width,
                      TColor colour)
{
    // Comes first because DrawLineEnd sizes its shapes by the canvas pen's width.
    SetPenWidth(pass, width);
    if (!pass.DrawCanvas)
        return;
    pass.DrawCanvas->Pen.Color = colour;
    // Dot and Triangle ends are filled, whatever brush the last drawing left behind.
    pass.DrawCanvas->Brush.Color = colour;
    pass.DrawCanvas->Brush.Style = TBrushStyle::bsSolid;
    const QPoint d0 = ToDevicePoint(pass, p0);
    QPoint d1 = ToDevicePoint(pass, p1);
    // Ends that fall on one pixel are moved apart, so the line has a direction and something to
    // draw.
    if (d0 == d1)
        d1 += QPoint(1, 1);
    const QPoint s = DrawLineEnd(pass, d0, d1, startShape);
    const QPoint e = DrawLineEnd(pass, d1, d0, endShape);
    pass.DrawCanvas->MoveTo(s.x(), s.y());
    pass.DrawCanvas->LineTo(e.x(), e.y());
}

bool ReadStrictIntCell(const QString& cell, int& value)
{
    return TryStrToInt(cell, value);
}

namespace {

// Notes a text once: a second note of the same text keeps the first place.
void NoteOnce(QStringList& notes, const QString& what)
{
    if (!notes.contains(what))
        notes.append(what);
}

// The notes joined with the separator; forgets them.
QString TakeJoined(QStringList& notes, const QString& separator)
{
    const QString text = notes.join(separator);
    notes.clear();
    return text;
}

} // namespace

// Notes keep the order in which they first came: A, B, A is taken as "A; B".
void NoteSkippedElement(TDrawPass& pass, const QString& what)
{
    NoteOnce(pass.SkippedElements, what);
}

QString TakeSkippedElements(TDrawPass& pass)
{
    return TakeJoined(pass.SkippedElements, QStringLiteral("; "));
}

void NoteUnlabelled(TDrawPass& pass, const QString& what)
{
    NoteOnce(pass.Unlabelled, what);
}

QString TakeUnlabelled(TDrawPass& pass)
{
    return TakeJoined(pass.Unlabelled, QStringLiteral("; "));
}

void NoteNoRoomOnSheet(TDrawPass& pass, const QString& what)
{
    NoteOnce(pass.NoRoomOnSheet, what);
}

QString TakeNoRoomOnSheet(TDrawPass& pass)
{
    return TakeJoined(pass.NoRoomOnSheet, QStringLiteral(", "));
}
