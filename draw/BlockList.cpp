#include "draw/BlockList.h"

#include "draw/DrawContext.h"
#include "draw/DrawnCells.h"
#include "draw/RectCells.h"
#include "draw/RichText.h"
#include "draw/Series.h"
#include "draw/StyleSample.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/GridModel.h"
#include "select/DrawOption.h"
#include "select/Select.h"

#include <QSize>

#include <algorithm>
#include <cmath>
#include <climits>
#include <optional>
#include <span>

namespace {

// A style cell with the default of a cell that is not an integer.
int StyleCell(const QStringList& cells, int col, int fallback)
{
    bool ok = false;
    const int v = cells.value(col).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

void UseCanvas(TDrawPass& pass, TCanvas& canvas, double scale)
{
    pass.DrawCanvas = &canvas;
    if (scale > 0)
        pass.DrawScale = scale;
}

void DrawPolygon(TDrawPass& pass, TCanvas& canvas, std::initializer_list<QPoint> points)
{
    std::size_t n = 0;
    for (const QPoint& p : points)
        pass.PointBuffer[n++] = p - pass.DrawOrigin;
    canvas.Polygon(std::span<const QPoint>(pass.PointBuffer.data(), n));
}

} // namespace

int BlockListRoom(TDrawPass& pass, const TGraphView& view, double scale, int pageTop)
{
    const double s = scale > 0 ? scale : pass.DrawScale;
    if (!view.Model || !(s > 0))
        return INT_MAX;
    const TStringGridModel& pos = *view.Model->StrGridPos;
    const int layoutRow = view.Model->CurrentRow(TGraphTable::Pos);
    if (layoutRow < 1 || layoutRow >= pos.RowCount())
        return INT_MAX;
    const double room = (view.Model->PaperSize(layoutRow).Height * 100.0 - pageTop) * s;
    return room >= INT_MAX ? INT_MAX : std::max(0, TruncToInt(room));
}

bool GetBlockListSize(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, int room,
                      TBlockListLayout& layout, int across)
{
    std::optional<TDrawContextSaver> saver;
    if (&canvas != pass.ScreenCanvas)
        saver.emplace(pass);
    UseCanvas(pass, canvas, scale);
    if (!view.Model)
        return false;
    const TDrawOption& option = CurrentDrawOption(pass);
    const double s = pass.DrawScale;
    const int shadow = option.Frame == 2 || option.Frame == 3 ? TruncToInt(s * option.Shadow) : 0;
    const TStringGridModel& grid = *view.Model->StrGridBlock;
    TBlockListLayout out;
    int w = 0, h = 0;
    bool full = false;
    for (int i = 1; i < grid.RowCount(); ++i) {
        int flags = 0;
        if (full) {
            // Past the sheet's bottom the rest are only counted: a name that cannot be shown
            // is never measured.
            if (GetBlockRowFlags(pass, view, i, flags) && (flags & TBlockFlags::bfListed))
                ++out.LeftOut;
            continue;
        }
        TBlockListEntry entry;
        if (!GetBlockRow(pass, view, i, false, entry.Block) || !(entry.Block.Flags & TBlockFlags::bfListed))
            continue;
        // A name that would run past the sheet's right edge is left out, and counted.
        const int lead = TruncToInt(s * (option.LineLen + 3 * option.Space));
        const QSize size = MeasureTextBlockUpTo(pass, entry.Block.Cells.value(TBlockRow::BlockName), option.BlockFont,
                                                0, across - shadow - lead);
        if (TruncToInt(s * (option.LineLen + 3 * option.Space) + size.width()) + shadow > across) {
            ++out.LeftOut;
            continue;
        }
        const int nextH = TruncToInt(h + s * option.Space2 + size.height());
        // The first entry too: one drawn across the sheet's bottom shows only the tops of its
        // letters, and is no entry a reader can read.
        if (TruncToInt(s * 2 * option.Space + nextH) + shadow > room) {
            full = true;
            ++out.LeftOut;
            continue;
        }
        w = std::max(w, size.width());
        h = nextH;
        entry.Height = size.height();
        out.Entries.push_back(std::move(entry));
    }
    if (out.Entries.empty()) {
        layout.LeftOut = out.LeftOut;
        return false;
    }
    out.BoxWidth = TruncToInt(s * (option.LineLen + 3 * option.Space) + w);
    out.BoxHeight = TruncToInt(s * 2 * option.Space + h);
    out.TotalWidth = out.BoxWidth + shadow;
    out.TotalHeight = out.BoxHeight + shadow;
    layout = std::move(out);
    return true;
}

bool GetBlockListSize(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, int& boxWidth,
                      int& boxHeight, int& totalWidth, int& totalHeight)
{
    TBlockListLayout layout;
    if (!GetBlockListSize(pass, view, canvas, scale, INT_MAX, layout))
        return false;
    boxWidth = layout.BoxWidth;
    boxHeight = layout.BoxHeight;
    totalWidth = layout.TotalWidth;
    totalHeight = layout.TotalHeight;
    return true;
}

namespace {

// The sheet of the model's chosen page layout in device pixels of the page at the scale; empty
// when no layout is chosen.
TRect SheetPixels(const TGraphView& view, double s)
{
    if (!view.Model || !(s > 0))
        return TRect();
    const TStringGridModel& pos = *view.Model->StrGridPos;
    const int layoutRow = view.Model->CurrentRow(TGraphTable::Pos);
    if (layoutRow < 1 || layoutRow >= pos.RowCount())
        return TRect();
    const auto paper = view.Model->PaperSize(layoutRow);
    const double right = paper.Width * 100.0 * s;
    const double bottom = paper.Height * 100.0 * s;
    if (!(right < INT_MAX / 2 && bottom < INT_MAX / 2))
        return TRect();
    return TRect(0, 0, TruncToInt(right), TruncToInt(bottom));
}

// The whole image of the list with its first n entries, as GetBlockListSize reckons it.
int ListHeight(const TDrawOption& option, double s, const TBlockListLayout& layout, std::size_t n)
{
    const int shadow = layout.TotalHeight - layout.BoxHeight;
    int h = 0;
    for (std::size_t i = 0; i < n; ++i)
        h = TruncToInt(h + s * option.Space2 + layout.Entries[i].Height);
    return TruncToInt(s * 2 * option.Space + h) + shadow;
}

} // namespace

namespace {

// What the list keeps clear of, in device pixels of the page at the scale: the texts, a
// millimetre wider on every side (a list right against a label reads as one with it), and the
// cells where frames, lines and marks were drawn.
class TObstacles
{
public:
    TObstacles(const std::vector<TRect>& keepClear, const TDrawnCells* drawn, double s)
        : m_drawn(drawn && !drawn->Empty() ? drawn : nullptr), m_s(s)
    {
        const int gap = std::max(1, TruncToInt(s * 100));
        m_texts.reserve(keepClear.size());
        for (const TRect& r : keepClear)
            m_texts.push_back(TRect(int(std::floor(r.Left * s)) - gap, int(std::floor(r.Top * s)) - gap,
                                    int(std::ceil(r.Right * s)) + gap, int(std::ceil(r.Bottom * s)) + gap));
    }

    bool Clear(const TRect& box) const
    {
        return std::none_of(m_texts.begin(), m_texts.end(), [&](const TRect& t) { return box.Overlaps(t); }) &&
               !(m_drawn && m_drawn->AnyUnder(box, m_s));
    }

    // The top of the first obstacle below y between left and right, at most limit; below y
    // when one already lies across y.
    int FirstBelow(int left, int right, int y, int limit) const
    {
        int bottom = limit;
        for (const TRect& t : m_texts) {
            if (t.Right <= left || right <= t.Left || t.Bottom <= y)
                continue;
            if (t.Top <= y)
                return y - 1;
            bottom = std::min(bottom, t.Top);
        }
        if (m_drawn)
            bottom = std::min(bottom, m_drawn->FirstBelow(left, right, y, m_s));
        return bottom;
    }

    // The places worth trying for a list w by h: its own, beside every text on each side, at
    // the sheet's edges and at the edges of the drawn cells.
    void Places(QPoint start, int w, int h, const TRect& sheet, std::vector<int>& xs, std::vector<int>& ys) const
    {
        xs = {start.x()};
        ys = {start.y()};
        for (const TRect& t : m_texts) {
            xs.insert(xs.end(), {t.Right, t.Left - w});
            ys.insert(ys.end(), {t.Bottom, t.Top - h});
        }
        if (!sheet.IsEmpty()) {
            xs.insert(xs.end(), {sheet.Left, sheet.Right - w});
            ys.insert(ys.end(), {sheet.Top, sheet.Bottom - h});
        }
        if (m_drawn) {
            const double cell = TDrawnCells::CellSize * m_s;
            for (int c = 0; c <= m_drawn->Columns(); ++c) {
                const int x = TruncToInt(std::ceil(c * cell));
                xs.insert(xs.end(), {x, TruncToInt(std::floor(c * cell)) - w});
            }
            for (int r = 0; r <= m_drawn->Rows(); ++r) {
                const int y = TruncToInt(std::ceil(r * cell));
                ys.insert(ys.end(), {y, TruncToInt(std::floor(r * cell)) - h});
            }
        }
        for (std::vector<int>* v : {&xs, &ys}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
    }

private:
    std::vector<TRect> m_texts;
    const TDrawnCells* m_drawn;
    double m_s;
};

double Distance(QPoint a, int x, int y)
{
    return std::hypot(double(x - a.x()), double(y - a.y()));
}

// The square of the distance, exact, where a place lies within 2^19 pixels of a across and
// down; -1 farther. Two squares that differ tell their distances apart by far more than
// Distance's rounding, so a place whose square exceeds the best one's is farther by Distance
// too, and is passed over without it: a page whose list must move tries every edge of the
// drawn cells, some hundred thousand places.
double SquaredDistance(QPoint a, int x, int y)
{
    const double dx = double(x) - a.x(), dy = double(y) - a.y();
    constexpr double Near = double(1 << 19);
    return std::fabs(dx) < Near && std::fabs(dy) < Near ? dx * dx + dy * dy : -1;
}

// The nearest place that takes the whole list, w by h.
std::optional<QPoint> NearestWholePlace(const TObstacles& obstacles, const TRect& sheet, QPoint start, int w,
                                        int h, const std::vector<int>& xs, const std::vector<int>& ys)
{
    const bool onSheet = !sheet.IsEmpty();
    std::optional<QPoint> best;
    double bestDistance = 0;
    double bestSquare = -1;
    for (int y : ys) {
        if (onSheet && (y < sheet.Top || y + h > sheet.Bottom))
            continue;
        // A row whose every place is farther than the best one, by its height alone.
        const double down = SquaredDistance(start, start.x(), y);
        if (best && down >= 0 && bestSquare >= 0 && down > bestSquare)
            continue;
        for (int x : xs) {
            // The distance first: most places are farther than the best found so far.
            const double square = SquaredDistance(start, x, y);
            if (best && square >= 0 && bestSquare >= 0 && square > bestSquare)
                continue;
            const double d = Distance(start, x, y);
            if ((best && d >= bestDistance) || (onSheet && (x < sheet.Left || x + w > sheet.Right)) ||
                !obstacles.Clear(TRect(x, y, x + w, y + h)))
                continue;
            best = QPoint(x, y);
            bestDistance = d;
            bestSquare = square;
        }
    }
    return best;
}

// The place that shows the most of the list's first entries (heights: the whole image with
// the first n entries at [n]), then the nearest; the count shown goes to shown.
std::optional<QPoint> MostShownPlace(const TObstacles& obstacles, const TRect& sheet, QPoint start, int w,
                                     const std::vector<int>& heights, const std::vector<int>& xs,
                                     const std::vector<int>& ys, std::size_t& shown)
{
    const bool onSheet = !sheet.IsEmpty();
    std::optional<QPoint> best;
    double bestDistance = 0;
    shown = 0;
    for (int y : ys) {
        if (onSheet && y < sheet.Top)
            continue;
        for (int x : xs) {
            if (onSheet && (x < sheet.Left || x + w > sheet.Right))
                continue;
            const int bottom = obstacles.FirstBelow(x, x + w, y, onSheet ? sheet.Bottom : INT_MAX);
            if (bottom <= y)
                continue;
            // heights rises with n: the entries that end above the first obstacle below.
            const std::size_t n = std::size_t(std::upper_bound(heights.begin() + 1, heights.end(), bottom - y,
                                                               [](int room, int h) { return room < h; }) -
                                               heights.begin()) -
                                  1;
            if (n == 0)
                continue;
            const double d = Distance(start, x, y);
            if (!best || n > shown || (n == shown && d < bestDistance)) {
                best = QPoint(x, y);
                bestDistance = d;
                shown = n;
            }
        }
    }
    return best;
}

} // namespace

bool PlaceBlockList(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, QPoint start,
                    const std::vector<TRect>& keepClear, TBlockListPlacement& placed, const TDrawnCells* drawn)
{
    const double s = scale > 0 ? scale : pass.DrawScale;
    const TRect sheet = SheetPixels(view, s);
    const bool onSheet = !sheet.IsEmpty();
    // Laid out where it stands, down to the sheet's bottom and across to its right edge.
    const auto layOutAt = [&](QPoint at, TBlockListLayout& out) {
        const int room = onSheet ? std::max(0, sheet.Bottom - at.y()) : INT_MAX;
        const int across = onSheet ? std::max(0, sheet.Right - at.x()) : INT_MAX;
        return GetBlockListSize(pass, view, canvas, s, room, out, across);
    };
    const TDrawOption& option = CurrentDrawOption(pass);
    TBlockListLayout full;
    bool any = layOutAt(start, full);
    // Put so near the sheet's bottom or right edge that not even its first entry has room
    // there, it moves up and left until that entry has, a millimetre inside the edge (its frame
    // right on the edge is cut there).
    if (!any && onSheet && full.LeftOut > 0) {
        TBlockListLayout fromCorner;
        const int margin = std::max(1, TruncToInt(s * 100));
        if (layOutAt(QPoint(sheet.Left, sheet.Top), fromCorner)) {
            start = QPoint(
                std::min(start.x(), std::max(sheet.Left, sheet.Right - margin - fromCorner.TotalWidth)),
                std::min(start.y(),
                         std::max(sheet.Top, sheet.Bottom - margin - ListHeight(option, s, fromCorner, 1))));
            any = layOutAt(start, full);
        }
    }
    if (!any) {
        placed.Layout.LeftOut = full.LeftOut;
        return false;
    }
    const int w = full.TotalWidth;
    const int h = full.TotalHeight;
    const TObstacles obstacles(keepClear, drawn, s);
    placed.Layout = full;
    placed.At = start;
    if (obstacles.Clear(TRect(start.x(), start.y(), start.x() + w, start.y() + h)))
        return true;

    std::vector<int> xs, ys;
    obstacles.Places(start, w, h, sheet, xs, ys);
    if (const std::optional<QPoint> whole = NearestWholePlace(obstacles, sheet, start, w, h, xs, ys)) {
        placed.At = *whole;
        return true;
    }

    // No place takes it whole: the one that shows the most entries, then the nearest.
    std::vector<int> heights(full.Entries.size() + 1);
    for (std::size_t n = 1; n < heights.size(); ++n)
        heights[n] = ListHeight(option, s, full, n);
    std::size_t shown = 0;
    const std::optional<QPoint> most = MostShownPlace(obstacles, sheet, start, w, heights, xs, ys, shown);
    // Nowhere clear for even one entry: the list is left out rather than laid over the labels
    // and titles it would hide, and every listed block is counted.
    if (!most) {
        placed.Layout = TBlockListLayout();
        placed.Layout.LeftOut = full.LeftOut + int(full.Entries.size());
        return false;
    }
    // Laid out again with room for exactly those entries, and no wider than before: the same
    // first entries, the rest counted.
    TBlockListLayout part;
    GetBlockListSize(pass, view, canvas, s, heights[shown], part, w);
    placed.Layout = std::move(part);
    placed.At = *most;
    return true;
}

void DrawBlockList(TDrawPass& pass, TCanvas& canvas, double scale, const TBlockListLayout& layout, int left,
                   int top, int originX, int originY)
{
    std::optional<TDrawContextSaver> saver;
    if (&canvas != pass.ScreenCanvas)
        saver.emplace(pass);
    UseCanvas(pass, canvas, scale);
    const double s = pass.DrawScale;
    pass.DrawOrigin = QPoint(TruncToInt(originX * s), TruncToInt(originY * s));
    const TDrawOption& option = CurrentDrawOption(pass);
    const int a = layout.BoxWidth, b = layout.BoxHeight, c = layout.TotalWidth, d = layout.TotalHeight;
    const int l = left, t = top;
    // Nothing of it falls outside its image (a shadow's edge drawn with the pen would): the
    // list over a page shows what the view's image of it shows.
    const bool wasClipped = canvas.HasClipRect();
    const TRect before = canvas.ClipRect();
    TRect box(l - pass.DrawOrigin.x(), t - pass.DrawOrigin.y(), l - pass.DrawOrigin.x() + c,
              t - pass.DrawOrigin.y() + d);
    if (wasClipped)
        box = TRect(std::max(box.Left, before.Left), std::max(box.Top, before.Top), std::min(box.Right, before.Right),
                    std::min(box.Bottom, before.Bottom));
    canvas.SetClipRect(box);

    TFont font = option.BlockFont;
    SetPenWidth(pass, option.FrameW);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = option.ShadowC;
    canvas.Pen.Color = option.ShadowC;
    switch (option.Frame) {
    case 0:
        // No frame: it is drawn white, so it disappears on a white page.
        canvas.Pen.Color = clWhite;
        break;
    case 2:
        DrawPolygon(pass, canvas,
                    {QPoint(l + c - a, t + d - b), QPoint(l + c - a, t + d), QPoint(l + c, t + d),
                     QPoint(l + c, t + d - b)});
        canvas.Pen.Color = clBlack;
        break;
    case 3:
        // The box's lower left and upper right corners joined to the moved box: a solid block.
        DrawPolygon(pass, canvas,
                    {QPoint(l, t + b), QPoint(l + c - a, t + d), QPoint(l + c, t + d),
                     QPoint(l + c, t + d - b), QPoint(l + a, t)});
        canvas.Pen.Color = clBlack;
        break;
    default:
        break;
    }
    SetPenWidth(pass, option.FrameW);
    canvas.Brush.Color = option.BackColorB;
    // The whole pen stays inside the box.
    const int m = TruncToInt(0.5 * canvas.Pen.Width + 1);
    DrawPolygon(pass, canvas,
                {QPoint(l + m, t + m), QPoint(l + m, t + b - m), QPoint(l + a - m, t + b - m),
                 QPoint(l + a - m, t + m)});

    int y = TruncToInt(t + s * option.Space);
    for (const TBlockListEntry& entry : layout.Entries) {
        const TBlockRowData& block = entry.Block;
        const QStringList& cells = block.Cells;
        const QString name = cells.value(TBlockRow::BlockName);
        // Measured as for the box: the comment is never drawn, so it takes no room either.
        const int h = entry.Height;
        const int right = TruncToInt(l + s * (option.LineLen + 2 * option.Space));
        // The sample takes the page's origin off itself.
        DrawStyleSample(pass, canvas, s, l, y, right, y + h, block.Flags,
                        StyleCell(cells, TBlockRow::color, 0), StyleCell(cells, TBlockRow::Rcolor, 0),
                        StyleCell(cells, TBlockRow::Ln, 0), StyleCell(cells, TBlockRow::LnP, 1),
                        StyleCell(cells, TBlockRow::LnW, 1), StyleCell(cells, TBlockRow::Mk, 0),
                        StyleCell(cells, TBlockRow::MkSz, 10), StyleCell(cells, TBlockRow::MkW, 1),
                        StyleCell(cells, TBlockRow::RMarkCode, 0), StyleCell(cells, TBlockRow::RLineCode, 0),
                        TruncToInt(s * option.Space), false);
        if (option.AutoColor)
            font.SetColor(canvas.Pen.Color);
        DrawRichText(pass, QPoint(TruncToInt(right / s), TruncToInt((y + y + h) / 2.0 / s)), 3, 0, name, font,
                     true, clWhite, false, 0, 0, 0);
        y = TruncToInt(y + s * option.Space2 + h);
    }
    if (wasClipped)
        canvas.SetClipRect(before);
    else
        canvas.ResetClipRect();
}

void DrawBlockList(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, int boxWidth,
                   int boxHeight, int totalWidth, int totalHeight, int left, int top, int originX,
                   int originY)
{
    TBlockListLayout layout;
    GetBlockListSize(pass, view, canvas, scale, INT_MAX, layout);
    layout.BoxWidth = boxWidth;
    layout.BoxHeight = boxHeight;
    layout.TotalWidth = totalWidth;
    layout.TotalHeight = totalHeight;
    DrawBlockList(pass, canvas, scale, layout, left, top, originX, originY);
}
