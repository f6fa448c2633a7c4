#include "platform/gfx/PainterDevice.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numbers>

namespace {

int PenWidth(const TPen& pen)
{
    return std::max(1, pen.Width);
}

std::int64_t Extent(int from, int to)
{
    return std::int64_t(to) - std::int64_t(from);
}

// Qt's rectangle of the same pixels; the size is worked out in 64 bits and kept within what a
// QRect holds, so bounds far off the surface still give the visible part.
QRect ToQRect(const TRect& r)
{
    constexpr std::int64_t Limit = 1 << 29;
    const std::int64_t left = std::clamp<std::int64_t>(r.Left, -Limit, Limit);
    const std::int64_t top = std::clamp<std::int64_t>(r.Top, -Limit, Limit);
    const std::int64_t right = std::clamp<std::int64_t>(r.Right, -Limit, Limit);
    const std::int64_t bottom = std::clamp<std::int64_t>(r.Bottom, -Limit, Limit);
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

bool HasOutline(const TPen& pen)
{
    return pen.Style != TPenStyle::psClear;
}

// Bounds shrunk so that a stroke of width w centred on the result lies inside the bounds.
QRectF InsetForPen(const TRect& bounds, int w)
{
    const double half = w / 2.0;
    return QRectF(bounds.Left + half, bounds.Top + half, double(Extent(bounds.Left, bounds.Right) - w),
                  double(Extent(bounds.Top, bounds.Bottom) - w));
}

// Angle in 1/16 degree of the point where the radial through p meets the ellipse, measured as Qt
// measures ellipse angles (on the circle before it is stretched).
double EllipseAngle16(const QRectF& box, QPoint p)
{
    const double cx = box.center().x();
    const double cy = box.center().y();
    const double a = std::max(box.width() / 2.0, 1e-9);
    const double b = std::max(box.height() / 2.0, 1e-9);
    const double dx = p.x() - cx;
    const double dy = cy - p.y();
    double degrees = std::atan2(dy / b, dx / a) * 180.0 / std::numbers::pi;
    if (degrees < 0)
        degrees += 360.0;
    return degrees * 16.0;
}

} // namespace

TPainterDevice::TPainterDevice(QPainter* painter, TColorScheme scheme) : m_painter(painter), m_scheme(scheme)
{
    if (m_painter) {
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
}

TPainterDevice::TPainterDevice(QImage* image, TColorScheme scheme) : m_image(image), m_scheme(scheme) {}

QColor TPainterDevice::Ink(TColor color) const
{
    return ColorToQColor(color, m_scheme);
}

TPainterDevice::~TPainterDevice()
{
    End();
}

void TPainterDevice::End()
{
    if (m_ownPainter) {
        if (m_ownPainter->isActive())
            m_ownPainter->end();
        m_ownPainter.reset();
        m_painter = nullptr;
    }
    m_selectedValid = false;
    m_brushValid = false;
    m_selectedMode.reset();
}

namespace {
bool PaintsWholePixels(const QPainter& p);
} // namespace

QImage* TPainterDevice::WholePixelImage()
{
    QPainter* p = m_image != nullptr ? Painter() : nullptr;
    if (p == nullptr || p->device() != m_image ||
        p->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return PaintsWholePixels(*p) ? m_image : nullptr;
}

QPainter* TPainterDevice::Painter()
{
    if (m_painter)
        return m_painter->isActive() ? m_painter : nullptr;
    if (!m_image || m_image->isNull())
        return nullptr;
    m_ownPainter = std::make_unique<QPainter>();
    if (!m_ownPainter->begin(m_image)) {
        m_ownPainter.reset();
        return nullptr;
    }
    m_painter = m_ownPainter.get();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    if (m_clip)
        m_painter->setClipRect(ToQRect(*m_clip));
    return m_painter;
}

int TPainterDevice::PixelsPerInch() const
{
    if (m_image)
        return m_image->logicalDpiY() > 0 ? m_image->logicalDpiY() : 96;
    if (m_painter && m_painter->device())
        return m_painter->device()->logicalDpiY() > 0 ? m_painter->device()->logicalDpiY() : 96;
    return 96;
}

QSize TPainterDevice::Size() const
{
    if (m_image)
        return m_image->size();
    if (m_painter && m_painter->device())
        return QSize(m_painter->device()->width(), m_painter->device()->height());
    return QSize();
}

void TPainterDevice::MoveTo(QPoint) {}

void TPainterDevice::SelectMode(TPenMode mode)
{
    const QPainter::CompositionMode wanted =
        mode == TPenMode::pmNot ? QPainter::RasterOp_NotDestination : QPainter::CompositionMode_SourceOver;
    if (m_selectedMode != wanted) {
        m_painter->setCompositionMode(wanted);
        m_selectedMode = wanted;
    }
}

void TPainterDevice::SelectPlain()
{
    SelectMode(TPenMode::pmCopy);
}

void TPainterDevice::SelectPen(const TPen& pen, Qt::PenJoinStyle join)
{
    if (m_selectedValid && m_selectedPen == pen && m_selectedJoin == join)
        return;
    m_selectedValid = true;
    m_selectedPen = pen;
    m_selectedJoin = join;
    if (!HasOutline(pen)) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    const int w = PenWidth(pen);
    QPen qpen(Ink(pen.Color));
    qpen.setWidth(w);
    if (w == 1) {
        // A flat one-pixel stroke leaves out the end pixel of every line, so consecutive lines
        // of a polyline meet without a pixel drawn twice (which "not" mode would undo).
        qpen.setCapStyle(Qt::FlatCap);
        qpen.setJoinStyle(Qt::MiterJoin);
        switch (pen.Style) {
        case TPenStyle::psDash:
            qpen.setStyle(Qt::DashLine);
            break;
        case TPenStyle::psDot:
            qpen.setStyle(Qt::DotLine);
            break;
        case TPenStyle::psDashDot:
            qpen.setStyle(Qt::DashDotLine);
            break;
        case TPenStyle::psDashDotDot:
            qpen.setStyle(Qt::DashDotDotLine);
            break;
        default:
            qpen.setStyle(Qt::SolidLine);
            break;
        }
    } else {
        // Wide pens are drawn solid with round ends and joins.
        qpen.setCapStyle(Qt::RoundCap);
        qpen.setJoinStyle(join);
        qpen.setStyle(Qt::SolidLine);
    }
    m_painter->setPen(qpen);
}

void TPainterDevice::SelectBrush(const TBrush& brush)
{
    if (m_brushValid && m_selectedBrush == brush)
        return;
    m_brushValid = true;
    m_selectedBrush = brush;
    if (brush.Style == TBrushStyle::bsClear)
        m_painter->setBrush(Qt::NoBrush);
    else
        m_painter->setBrush(Ink(brush.Color));
}

namespace {

// Qt's one-pixel stroker draws a line from the end with the smaller coordinate along the major
// axis and leaves out the other end, whichever way the line runs. Moving a line that runs
// backwards by one step along itself makes Qt draw exactly the pixels from its start up to,
// but not including, its end; both ends lie on the same line, so the columns (or rows) keep
// the pixels the line itself has.
QLineF OnePixelLine(QPoint from, QPoint to)
{
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const bool backwards = xMajor ? dx < 0 : dy < 0;
    if (!backwards)
        return QLineF(from, to);
    const double major = std::max(std::abs(dx), std::abs(dy));
    const QPointF step(dx / major, dy / major);
    return QLineF(QPointF(from) - step, QPointF(to) - step);
}

// Widest pen whose level or upright lines are filled as pixel rows instead of stroked.
constexpr int MaxFilledLineWidth = 32;

// Whether what the painter draws lands on pixels one to one: a raster surface without
// antialiasing, transformation or device pixel ratio.
bool PaintsWholePixels(const QPainter& p)
{
    const QPaintEngine* engine = p.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && !p.testRenderHint(QPainter::Antialiasing) &&
           p.worldTransform().type() == QTransform::TxNone && p.device() &&
           p.device()->devicePixelRatio() == 1.0;
}

// The pixels of the round end of width w on the pixel row or column `offset` half-rows from
// the end point: those whose centres lie strictly closer than w / 2 to the end point (no
// centre lies exactly at w / 2 from a whole point). Empty when lo > hi.
void RoundEndSpan(int centre, int offset, int w, int& lo, int& hi)
{
    const std::int64_t room = std::int64_t(w) * w - std::int64_t(offset) * offset;
    lo = 1;
    hi = 0;
    if (room <= 1)
        return;
    // The largest odd m with m * m < room: centres m / 2 from the end point's line.
    auto m = std::int64_t(std::sqrt(double(room)));
    while (m * m >= room)
        --m;
    while ((m + 1) * (m + 1) < room)
        ++m;
    if (m % 2 == 0)
        --m;
    lo = centre - int((m + 1) / 2);
    hi = centre + int((m - 1) / 2);
}

// A level or upright line of a pen w pixels wide with round ends, filled as the pixels Qt's
// stroker gives it: the body covers w pixels across (the extra one of an odd width on the
// right or below) from the start up to before the end along the line, and each round end
// the pixels within w / 2 of its point. Runs of rows with the same span are one rectangle.
void FillLevelLine(QPainter& p, const QColor& colour, QPoint from, QPoint to, int w)
{
    const bool upright = from.x() == to.x();
    const int across = upright ? from.x() : from.y();
    const int a0 = upright ? std::min(from.y(), to.y()) : std::min(from.x(), to.x());
    const int a1 = upright ? std::max(from.y(), to.y()) : std::max(from.x(), to.x());
    int runLo = 1, runHi = 0, runStart = 0, runEnd = 0;
    const auto flush = [&] {
        if (runLo > runHi || runStart >= runEnd)
            return;
        p.fillRect(upright ? QRect(runLo, runStart, runHi - runLo + 1, runEnd - runStart)
                           : QRect(runStart, runLo, runEnd - runStart, runHi - runLo + 1),
                   colour);
    };
    // Rows along the line from `start` to before `end` with the span lo..hi.
    const auto add = [&](int start, int end, int lo, int hi) {
        if (lo == runLo && hi == runHi && start == runEnd) {
            runEnd = end;
            return;
        }
        flush();
        runLo = lo, runHi = hi, runStart = start, runEnd = end;
    };
    // Before the body only the first end reaches, after it only the last one (the other
    // end's pixels there lie within the nearer end's).
    for (int j = a0 - w; j < a0; ++j) {
        int lo = 0, hi = 0;
        RoundEndSpan(across, 2 * (j - a0) + 1, w, lo, hi);
        add(j, j + 1, lo, hi);
    }
    add(a0, a1, across - w / 2, across - w / 2 + w - 1);
    for (int j = a1; j < a1 + w; ++j) {
        int lo = 0, hi = 0;
        RoundEndSpan(across, 2 * (j - a1) + 1, w, lo, hi);
        add(j, j + 1, lo, hi);
    }
    flush();
}

} // namespace

void TPainterDevice::LineTo(const TDrawState& state, QPoint from, QPoint to)
{
    QPainter* p = Painter();
    if (!p || !HasOutline(state.Pen))
        return;
    // A line to where the pen already is only sets the position, whatever the pen's width;
    // the drawing code relies on that to start a polyline.
    if (from == to)
        return;
    SelectMode(state.Pen.Mode);
    SelectPen(state.Pen, Qt::RoundJoin);
    const int w = PenWidth(state.Pen);
    if (w == 1) {
        p->drawLine(OnePixelLine(from, to));
    } else if ((from.x() == to.x() || from.y() == to.y()) && w <= MaxFilledLineWidth &&
               m_selectedMode == QPainter::CompositionMode_SourceOver && PaintsWholePixels(*p)) {
        // Dense series are mostly level and upright steps; filling their pixels spares Qt's
        // stroker the curves of two round ends per step, with the same pixels.
        FillLevelLine(*p, p->pen().color(), from, to, w);
    } else {
        p->drawLine(from, to);
    }
}

void TPainterDevice::Polyline(const TDrawState& state, const QPoint* points, int count)
{
    QPainter* p = Painter();
    if (!p || count < 2 || !HasOutline(state.Pen))
        return;
    SelectMode(state.Pen.Mode);
    SelectPen(state.Pen, Qt::RoundJoin);
    const bool solidHairline = PenWidth(state.Pen) == 1 && (state.Pen.Style == TPenStyle::psSolid ||
                                                            state.Pen.Style == TPenStyle::psInsideFrame);
    if (!solidHairline) {
        if (PenWidth(state.Pen) == 1 || state.Pen.Mode == TPenMode::pmNot) {
            // Dashes run on along the whole polyline; an inverting wide pen must cover each
            // pixel once, so its outline is one path.
            p->drawPolyline(points, count);
            return;
        }
        // Qt strokes a long wide polyline as one path whose filling cost grows much faster
        // than its length; short overlapping pieces with round ends and joins cover the same
        // pixels.
        constexpr int Piece = 64;
        for (int start = 0; start < count - 1; start += Piece - 1)
            p->drawPolyline(points + start, std::min(Piece, count - start));
        return;
    }
    // Segment by segment, each leaving out its end pixel, which the next one starts with.
    m_lineBuffer.clear();
    m_lineBuffer.reserve(count - 1);
    for (int i = 1; i < count; ++i) {
        if (points[i] != points[i - 1])
            m_lineBuffer.push_back(OnePixelLine(points[i - 1], points[i]));
    }
    if (!m_lineBuffer.empty())
        p->drawLines(m_lineBuffer.data(), int(m_lineBuffer.size()));
}

void TPainterDevice::Polygon(const TDrawState& state, const QPoint* points, int count)
{
    QPainter* p = Painter();
    if (!p || count < 2)
        return;
    SelectMode(state.Pen.Mode);
    SelectPen(state.Pen, Qt::RoundJoin);
    SelectBrush(state.Brush);
    p->drawPolygon(points, count, Qt::OddEvenFill);
}

void TPainterDevice::Rectangle(const TDrawState& state, const TRect& bounds)
{
    QPainter* p = Painter();
    if (!p || bounds.IsEmpty())
        return;
    SelectMode(state.Pen.Mode);
    if (!HasOutline(state.Pen)) {
        if (state.Brush.Style == TBrushStyle::bsSolid) {
            SelectPen(state.Pen, Qt::MiterJoin);
            SelectBrush(state.Brush);
            p->drawRect(ToQRect(bounds));
        }
        return;
    }
    const int w = PenWidth(state.Pen);
    if (std::int64_t(w) * 2 >=
        std::min<std::int64_t>(Extent(bounds.Left, bounds.Right), Extent(bounds.Top, bounds.Bottom))) {
        // The outline covers the whole shape.
        p->fillRect(ToQRect(bounds), Ink(state.Pen.Color));
        return;
    }
    SelectPen(state.Pen, Qt::MiterJoin);
    SelectBrush(state.Brush);
    if (w == 1) {
        const QRect q = ToQRect(bounds);
        p->drawRect(QRect(q.left(), q.top(), q.width() - 1, q.height() - 1));
    } else {
        p->drawRect(InsetForPen(bounds, w));
    }
}

void TPainterDevice::Ellipse(const TDrawState& state, const TRect& bounds)
{
    QPainter* p = Painter();
    if (!p || bounds.IsEmpty())
        return;
    SelectMode(state.Pen.Mode);
    const int w = HasOutline(state.Pen) ? PenWidth(state.Pen) : 0;
    if (std::int64_t(w) * 2 >=
        std::min<std::int64_t>(Extent(bounds.Left, bounds.Right), Extent(bounds.Top, bounds.Bottom))) {
        // The outline covers the whole shape.
        SelectPen(TPen{state.Pen.Color, 1, TPenStyle::psClear, state.Pen.Mode}, Qt::RoundJoin);
        SelectBrush(TBrush{state.Pen.Color, TBrushStyle::bsSolid});
        p->drawEllipse(QRectF(bounds.Left, bounds.Top, Extent(bounds.Left, bounds.Right),
                              Extent(bounds.Top, bounds.Bottom)));
        return;
    }
    if (w > 1 && state.Pen.Mode == TPenMode::pmCopy) {
        // A wide outline is the ring between the bounds and the bounds shrunk by the pen width.
        // Filling it is far cheaper than stroking the curve (marks draw tens of thousands of
        // small circles) and covers the same band: the outline stays inside the bounds.
        const QRectF outer(bounds.Left, bounds.Top, double(Extent(bounds.Left, bounds.Right)),
                           double(Extent(bounds.Top, bounds.Bottom)));
        const QRectF inner = outer.adjusted(w, w, -w, -w);
        // Paths, not the painter's own ellipse: that one rounds its edge rows differently.
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addEllipse(outer);
        QPainterPath inside;
        inside.addEllipse(inner);
        if (state.Brush.Style == TBrushStyle::bsSolid) {
            p->fillPath(ring, Ink(state.Pen.Color));
            p->fillPath(inside, Ink(state.Brush.Color));
        } else {
            ring.addPath(inside);
            p->fillPath(ring, Ink(state.Pen.Color));
        }
        return;
    }
    SelectPen(state.Pen, Qt::RoundJoin);
    SelectBrush(state.Brush);
    if (w == 0)
        p->drawEllipse(QRectF(bounds.Left, bounds.Top, double(Extent(bounds.Left, bounds.Right)),
                              double(Extent(bounds.Top, bounds.Bottom))));
    else
        p->drawEllipse(InsetForPen(bounds, w));
}

void TPainterDevice::Chord(const TDrawState& state, const TRect& bounds, QPoint start, QPoint end)
{
    QPainter* p = Painter();
    if (!p || bounds.IsEmpty())
        return;
    SelectMode(state.Pen.Mode);
    SelectPen(state.Pen, Qt::MiterJoin);
    SelectBrush(state.Brush);
    const int w = HasOutline(state.Pen) ? PenWidth(state.Pen) : 0;
    const QRectF box = w == 0 ? QRectF(bounds.Left, bounds.Top, double(Extent(bounds.Left, bounds.Right)),
                                       double(Extent(bounds.Top, bounds.Bottom)))
                              : InsetForPen(bounds, w);
    const double a0 = EllipseAngle16(box, start);
    double span = EllipseAngle16(box, end) - a0;
    if (span <= 0)
        span += 360.0 * 16.0;
    p->drawChord(box, int(std::lround(a0)), int(std::lround(span)));
}

void TPainterDevice::FillRect(const TBrush& brush, const TRect& rect)
{
    QPainter* p = Painter();
    if (!p || rect.IsEmpty() || brush.Style == TBrushStyle::bsClear)
        return;
    SelectPlain();
    p->fillRect(ToQRect(rect), Ink(brush.Color));
}

void TPainterDevice::FrameRect(const TBrush& brush, const TRect& rect)
{
    QPainter* p = Painter();
    if (!p || rect.IsEmpty() || brush.Style == TBrushStyle::bsClear)
        return;
    SelectPlain();
    const QColor color = Ink(brush.Color);
    const QRect q = ToQRect(rect);
    const int w = q.width();
    const int h = q.height();
    p->fillRect(QRect(q.left(), q.top(), w, 1), color);
    if (h > 1)
        p->fillRect(QRect(q.left(), q.top() + h - 1, w, 1), color);
    if (h > 2) {
        p->fillRect(QRect(q.left(), q.top() + 1, 1, h - 2), color);
        if (w > 1)
            p->fillRect(QRect(q.left() + w - 1, q.top() + 1, 1, h - 2), color);
    }
}

void TPainterDevice::TextOut(const TDrawState& state, QPoint cellLeftTop, const QString&,
                             const TShapedText& shaped, const TRect* clip)
{
    QPainter* p = Painter();
    if (!p)
        return;
    SelectPlain();
    p->save();
    if (clip)
        p->setClipRect(ToQRect(*clip), m_clip ? Qt::IntersectClip : Qt::ReplaceClip);
    p->translate(cellLeftTop);
    if (state.Font.Orientation % 3600 != 0)
        p->rotate(-state.Font.Orientation / 10.0);
    if (state.Brush.Style == TBrushStyle::bsSolid && shaped.Width > 0)
        p->fillRect(QRect(0, 0, shaped.Width, shaped.Height), Ink(state.Brush.Color));
    p->setPen(Ink(state.Font.Color));
    for (const QGlyphRun& run : shaped.Runs)
        p->drawGlyphRun(QPointF(0, 0), run);
    p->restore();
    // restore() brought back the pen and brush the painter had before; the cache still matches.
}

bool TPainterDevice::DrawImage(const TRect& dest, const QImage& image, const TRect& source)
{
    QPainter* p = Painter();
    if (!p || image.isNull())
        return false;
    if (dest.IsEmpty() || source.IsEmpty())
        return true;
    SelectPlain();
    p->drawImage(QRectF(dest.Left, dest.Top, double(Extent(dest.Left, dest.Right)),
                        double(Extent(dest.Top, dest.Bottom))),
                 image,
                 QRectF(source.Left, source.Top, double(Extent(source.Left, source.Right)),
                        double(Extent(source.Top, source.Bottom))));
    return true;
}

void TPainterDevice::DrawFocusRect(const TRect& rect)
{
    QPainter* p = Painter();
    if (!p || rect.IsEmpty())
        return;
    SelectMode(TPenMode::pmNot);
    // Every other pixel of the border, each exactly once, so a second call undoes the first.
    // Only the part of the border on the surface is walked: a rectangle far larger than the
    // surface costs no more than one that fits.
    const QSize size = Size();
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0)
            p->fillRect(QRect(x, y, 1, 1), Qt::black);
    };
    auto row = [&](int y) {
        if (y < 0 || y >= size.height())
            return;
        for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, size.width()); ++x)
            dot(x, y);
    };
    auto column = [&](int x) {
        if (x < 0 || x >= size.width())
            return;
        for (int y = std::max(rect.Top + 1, 0); y < std::min(rect.Bottom - 1, size.height()); ++y)
            dot(x, y);
    };
    row(rect.Top);
    if (rect.Bottom - 1 > rect.Top)
        row(rect.Bottom - 1);
    column(rect.Left);
    if (rect.Right - 1 > rect.Left)
        column(rect.Right - 1);
    SelectPlain();
}

void TPainterDevice::SetClipRect(const TRect* rect)
{
    if (rect)
        m_clip = *rect;
    else
        m_clip.reset();
    QPainter* p = m_painter && m_painter->isActive() ? m_painter : nullptr;
    if (!p)
        return;
    if (rect)
        p->setClipRect(ToQRect(*rect));
    else
        p->setClipping(false);
}

QImage TPainterDevice::Grab(const TRect& rect)
{
    if (m_image)
        return m_image->copy(ToQRect(rect));
    if (m_painter && m_painter->device() && m_painter->device()->devType() == QInternal::Image)
        return static_cast<QImage*>(m_painter->device())->copy(ToQRect(rect));
    return QImage();
}

void TPainterDevice::Refresh()
{
    m_selectedValid = false;
    m_brushValid = false;
    m_selectedMode.reset();
}
