#include "draw/BlockList.h"

#include "draw/DrawContext.h"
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

namespace {

// The room from `start` (0.01 mm on the page) to the paper's far edge, down or across, in
// device units; unbounded where the drawing has no paper.
int PaperRoom(TDrawPass& pass, const TGraphView& view, double scale, int start, bool across)
{
    const double s = scale > 0 ? scale : pass.DrawScale;
    if (!view.Model || !(s > 0))
        return INT_MAX;
    const TStringGridModel& pos = *view.Model->StrGridPos;
    const int layoutRow = view.Model->CurrentRow(TGraphTable::Pos);
    if (layoutRow < 1 || layoutRow >= pos.RowCount())
        return INT_MAX;
    const auto paper = view.Model->PaperSize(layoutRow);
    const double room = ((across ? paper.Width : paper.Height) * 100.0 - start) * s;
    return room >= INT_MAX ? INT_MAX : std::max(0, TruncToInt(room));
}

} // namespace

int BlockListRoom(TDrawPass& pass, const TGraphView& view, double scale, int pageTop)
{
    return PaperRoom(pass, view, scale, pageTop, false);
}

int BlockListRoomAcross(TDrawPass& pass, const TGraphView& view, double scale, int pageLeft)
{
    return PaperRoom(pass, view, scale, pageLeft, true);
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
        const QSize size =
            MeasureTextBlock(pass, entry.Block.Cells.value(TBlockRow::BlockName), option.BlockFont, 0);
        // A name that would run past the sheet's right edge is left out, and counted.
        if (TruncToInt(s * (option.LineLen + 3 * option.Space) + size.width()) + shadow > across) {
            ++out.LeftOut;
            continue;
        }
        const int nextH = TruncToInt(h + s * option.Space2 + size.height());
        if (!out.Entries.empty() && TruncToInt(s * 2 * option.Space + nextH) + shadow > room) {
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
