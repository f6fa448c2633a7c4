#include "draw/Marks.h"

#include "draw/DrawContext.h"
#include "select/GraphTables.h"

#include "platform/gfx/PainterDevice.h"

#include <QImage>

#include <algorithm>
#include <optional>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <span>
#include <vector>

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

namespace {

// The measures of one mark in device pixels, shared by its outline and its half fill.
struct TMarkGeometry
{
    int cx = 0, cy = 0; // the centre
    int w = 0;          // the pen width
    int hp = 0;         // half the pen
    int r = 0;          // the radius of the circle, less half the pen
    TMarkShape shape = TMarkShape::None;
    int s = 0; // half the side of the square, or half the diagonal of the diamond
    int h = 0; // how far a triangle's base lies from the centre (up on an upright one: negative)
    int b = 0; // half a triangle's base
    int R = 0; // the star's outer radius
};

TMarkGeometry MarkGeometry(const TDrawPass& pass, const TCanvas& canvas, int cx, int cy, int kind, int size)
{
    TMarkGeometry g;
    g.cx = cx;
    g.cy = cy;
    g.w = canvas.Pen.Width;
    g.hp = g.w / 2;
    g.r = TruncToInt(size * pass.DrawScale - g.hp);
    g.shape = kind == HollowCircleMark ? TMarkShape::Circle : MarkShape(kind);
    g.s = TruncToInt(g.r * (g.shape == TMarkShape::Diamond ? DiamondHalf : SquareHalf));
    const int sign = g.shape == TMarkShape::InvTriangle ? 1 : -1;
    g.h = TruncToInt(g.r * TriangleDrop * sign);
    g.b = TruncToInt(g.r * TriangleHalfBase);
    g.R = TruncToInt(g.r * StarRadius);
    return g;
}

// The outline of a mark, filled as the brush says (hollow for the hollow circle). A star leaves
// its vertices in the pass's point buffer, where its half fill finds them.
void DrawMarkOutline(TDrawPass& pass, TCanvas& canvas, const TMarkGeometry& g, int kind)
{
    const auto [cx, cy, w, hp, r, shape, s, h, b, R] = g;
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
        break;
    }
}

// The half fill of the marks that have one (kinds above 13): drawn with the pen, filled in the
// pen colour, its inner edges kept inside the centre line and the outline by half the pen (along
// slanted sides by what half the pen measures across them).
void DrawMarkHalfFill(TDrawPass& pass, TCanvas& canvas, const TMarkGeometry& g, int kind)
{
    const auto [cx, cy, w, hp, r, shape, s, h, b, R] = g;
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

// The mark of DrawMark with its centre at device (cx, cy) on a canvas, at the pass's scale.
void DrawMarkAt(TDrawPass& pass, TCanvas& canvas, int cx, int cy, int kind, int size)
{
    const TMarkGeometry g = MarkGeometry(pass, canvas, cx, cy, kind, size);
    DrawMarkOutline(pass, canvas, g, kind);
    if (g.shape != TMarkShape::None && kind > 13 && kind != HollowCircleMark)
        DrawMarkHalfFill(pass, canvas, g, kind);
}

// Whether every mark drawn at a centre with both coordinates at least `reach` lies inside
// [centre - reach, centre + reach] and is the same pixels moved along: the shapes' corners
// are whole offsets from the centre, and the star's truncated corners move with a positive
// centre.
int MarkReach(const TCanvas& canvas, double scale, int size)
{
    const int w = canvas.Pen.Width;
    const int r = std::abs(TruncToInt(size * scale - w / 2));
    return 2 * r + w + 4;
}

} // namespace

void DrawMark(TDrawPass& pass, QPoint point, int kind, int size)
{
    pass.LastPenPoint = point;
    if (!pass.DrawCanvas)
        return;
    DrawMarkAt(pass, *pass.DrawCanvas, ToDeviceX(pass, point.x()), ToDeviceY(pass, point.y()), kind, size);
}

namespace {

// The image a canvas paints pixel for pixel with opaque colours, or null: only there are a
// mark's pixels the same wherever it is drawn, and a later mark's pixels hide an earlier one's.
QImage* OpaqueTarget(TCanvas* canvas)
{
    auto* device = canvas != nullptr ? dynamic_cast<TPainterDevice*>(canvas->Device()) : nullptr;
    QImage* target =
        device != nullptr && canvas->Pen.Mode == TPenMode::pmCopy ? device->WholePixelImage() : nullptr;
    const bool opaqueFormat = target != nullptr && (target->format() == QImage::Format_RGB32 ||
                                                    target->format() == QImage::Format_ARGB32 ||
                                                    target->format() == QImage::Format_ARGB32_Premultiplied);
    return opaqueFormat ? target : nullptr;
}

} // namespace

void DrawMarks(TDrawPass& pass, std::span<const QPoint> points, int kind, int size)
{
    if (points.empty())
        return;
    TCanvas* canvas = pass.DrawCanvas;
    QImage* target = OpaqueTarget(canvas);
    const bool opaqueFormat = target != nullptr;
    const int reach = canvas != nullptr ? MarkReach(*canvas, pass.DrawScale, size) : 0;
    const auto eachOnItsOwn = [&] {
        for (const QPoint& p : points)
            DrawMark(pass, p, kind, size);
    };
    if (!opaqueFormat || points.size() < 16 || reach > 256) {
        eachOnItsOwn();
        return;
    }
    // Drawn once on a clear stamp with the canvas's tools, then its drawn pixels are copied
    // to each centre: the marks are opaque and drawn without antialiasing, so a pixel is the
    // mark's or left as it was, as drawing the mark there would leave it.
    const int side = 2 * reach + 1;
    QImage stamp(side, side, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(0);
    {
        TPainterDevice stampDevice(&stamp, static_cast<TPainterDevice*>(canvas->Device())->ColorScheme());
        TCanvas stampCanvas(&stampDevice);
        stampCanvas.Pen = canvas->Pen;
        stampCanvas.Brush = canvas->Brush;
        DrawMarkAt(pass, stampCanvas, reach, reach, kind, size);
        stampDevice.End();
    }
    // The drawn pixels of each stamp row as runs: (row, first column, count). Only fully drawn
    // pixels can be copied.
    struct TRun
    {
        int Row, From, Count;
    };
    std::vector<TRun> runs;
    for (int y = 0; y < side; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(stamp.constScanLine(y));
        for (int x = 0; x < side;) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            int to = x;
            for (; to < side && qAlpha(line[to]) != 0; ++to) {
                if (qAlpha(line[to]) != 255) {
                    eachOnItsOwn();
                    return;
                }
            }
            runs.push_back({y, x, to - x});
            x = to;
        }
    }
    const TRect clip = canvas->ClipRect();
    const int left = std::max(clip.Left, 0), top = std::max(clip.Top, 0);
    const int right = std::min(clip.Right, target->width()), bottom = std::min(clip.Bottom, target->height());
    // Whoever watches the canvas learns of the copied marks as of marks drawn there.
    std::optional<TCanvas> watched;
    if (TCanvasCoverage* coverage = canvas->Coverage()) {
        watched.emplace();
        watched->Pen = canvas->Pen;
        watched->Brush = canvas->Brush;
        if (canvas->HasClipRect())
            watched->SetClipRect(clip);
        watched->SetCoverage(coverage);
    }
    for (const QPoint& p : points) {
        const int cx = ToDeviceX(pass, p.x()), cy = ToDeviceY(pass, p.y());
        if (cx < reach || cy < reach) {
            DrawMarkAt(pass, *canvas, cx, cy, kind, size);
            continue;
        }
        if (watched)
            DrawMarkAt(pass, *watched, cx, cy, kind, size);
        const int x0 = cx - reach, y0 = cy - reach;
        for (const TRun& run : runs) {
            const int y = y0 + run.Row;
            if (y < top || y >= bottom)
                continue;
            const int from = std::max(x0 + run.From, left), to = std::min(x0 + run.From + run.Count, right);
            if (from >= to)
                continue;
            const auto* source = reinterpret_cast<const QRgb*>(stamp.constScanLine(run.Row)) + (from - x0);
            auto* dest = reinterpret_cast<QRgb*>(target->scanLine(y)) + from;
            std::copy(source, source + (to - from), dest);
        }
    }
    pass.LastPenPoint = points.back();
}

bool TMarkRun::Continues(int kind, int size) const
{
    const TCanvas& canvas = *m_pass.DrawCanvas;
    return m_canvas == &canvas && m_kind == kind && m_size == size && m_pen == canvas.Pen &&
           m_brush == canvas.Brush && m_clipped == canvas.HasClipRect() &&
           (!m_clipped || m_clip == canvas.ClipRect()) && m_scale == m_pass.DrawScale &&
           m_origin == m_pass.DrawOrigin;
}

void TMarkRun::Add(std::span<const QPoint> points, int kind, int size)
{
    if (points.empty())
        return;
    TCanvas* canvas = m_pass.DrawCanvas;
    if (canvas == nullptr || OpaqueTarget(canvas) == nullptr) {
        Flush();
        DrawMarks(m_pass, points, kind, size);
        m_pass.LastPenPoint = points.back();
        return;
    }
    if (!m_points.empty() && !Continues(kind, size))
        Flush();
    if (m_points.empty()) {
        m_kind = kind;
        m_size = size;
        m_canvas = canvas;
        m_pen = canvas->Pen;
        m_brush = canvas->Brush;
        m_clipped = canvas->HasClipRect();
        m_clip = m_clipped ? canvas->ClipRect() : TRect();
        m_scale = m_pass.DrawScale;
        m_origin = m_pass.DrawOrigin;
    }
    m_points.insert(m_points.end(), points.begin(), points.end());
    ++m_blocks;
    m_pass.LastPenPoint = points.back();
}

void TMarkRun::Flush()
{
    if (m_points.empty())
        return;
    TCanvas& canvas = *m_canvas;
    std::vector<QPoint> points;
    points.swap(m_points);
    const int blocks = m_blocks;
    m_blocks = 0;
    // Drawn on the canvas, at the scale and with the tools the marks were added with; the pass,
    // the canvas and the pen's last point are left as they were.
    TCanvas* const current = m_pass.DrawCanvas;
    const double scale = m_pass.DrawScale;
    const QPoint origin = m_pass.DrawOrigin;
    const TPen pen = canvas.Pen;
    const TBrush brush = canvas.Brush;
    const QPoint last = m_pass.LastPenPoint;
    const bool clipped = canvas.HasClipRect();
    const TRect clip = clipped ? canvas.ClipRect() : TRect();
    const bool otherClip = clipped != m_clipped || clip != m_clip;
    const auto setClip = [&](bool on, const TRect& rect) {
        if (on)
            canvas.SetClipRect(rect);
        else
            canvas.ResetClipRect();
    };
    if (otherClip)
        setClip(m_clipped, m_clip);
    m_pass.DrawCanvas = &canvas;
    m_pass.DrawScale = m_scale;
    m_pass.DrawOrigin = m_origin;
    // Each block's marks come with one a pixel already; of several blocks' marks on one pixel
    // only the last is drawn.
    if (blocks > 1) {
        std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
        std::vector<std::int64_t> xs(points.size()), ys(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            xs[i] = ToDeviceX(m_pass, points[i].x());
            ys[i] = ToDeviceY(m_pass, points[i].y());
            minX = std::min(minX, xs[i]);
            maxX = std::max(maxX, xs[i]);
            minY = std::min(minY, ys[i]);
            maxY = std::max(maxY, ys[i]);
        }
        const auto width = std::uint64_t(maxX - minX) + 1, height = std::uint64_t(maxY - minY) + 1;
        std::vector<bool> keep(points.size(), false);
        if (width * height <= std::max<std::uint64_t>(std::uint64_t(1) << 22, 4 * points.size())) {
            // The last point on each pixel of a grid over the marks' pixels, walked from the end.
            std::vector<bool> seen(std::size_t(width * height), false);
            for (std::size_t i = points.size(); i-- > 0;) {
                const std::size_t at = std::size_t(std::uint64_t(ys[i] - minY) * width + std::uint64_t(xs[i] - minX));
                keep[i] = !seen[at];
                seen[at] = true;
            }
        } else {
            std::unordered_set<std::uint64_t> seen;
            for (std::size_t i = points.size(); i-- > 0;)
                keep[i] = seen.insert((std::uint64_t(std::uint32_t(xs[i])) << 32) | std::uint32_t(ys[i])).second;
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (keep[i])
                points[kept++] = points[i];
        points.resize(kept);
    }
    canvas.Pen = m_pen;
    canvas.Brush = m_brush;
    DrawMarks(m_pass, points, m_kind, m_size);
    canvas.Pen = pen;
    canvas.Brush = brush;
    m_pass.DrawCanvas = current;
    m_pass.DrawScale = scale;
    m_pass.DrawOrigin = origin;
    m_pass.LastPenPoint = last;
    if (otherClip)
        setClip(clipped, clip);
}
