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

// The listed block rows, in grid order.
std::vector<TBlockRowData> ListedBlocks(const TGraphView& view)
{
    std::vector<TBlockRowData> out;
    if (!view.Model)
        return out;
    const TStringGridModel& grid = *view.Model->StrGridBlock;
    for (int i = 1; i < grid.RowCount(); ++i) {
        TBlockRowData block;
        if (GetBlockRow(view, i, false, block) && (block.Flags & TBlockFlags::bfListed))
            out.push_back(std::move(block));
    }
    return out;
}

void UseCanvas(TCanvas& canvas, double scale)
{
    DrawPass().DrawCanvas = &canvas;
    if (scale > 0)
        DrawPass().DrawScale = scale;
}

void DrawPolygon(TCanvas& canvas, std::initializer_list<QPoint> points)
{
    std::size_t n = 0;
    for (const QPoint& p : points)
        DrawPass().PointBuffer[n++] = p - DrawPass().DrawOrigin;
    canvas.Polygon(std::span<const QPoint>(DrawPass().PointBuffer.data(), n));
}

} // namespace

bool GetBlockListSize(const TGraphView& view, TCanvas& canvas, double scale, int& boxWidth, int& boxHeight,
                      int& totalWidth, int& totalHeight)
{
    std::optional<TDrawContextSaver> saver;
    if (&canvas != DrawPass().ScreenCanvas)
        saver.emplace();
    UseCanvas(canvas, scale);
    const TDrawOption& option = CurrentDrawOption();
    const double s = DrawPass().DrawScale;
    const std::vector<TBlockRowData> blocks = ListedBlocks(view);
    if (blocks.empty())
        return false;
    int w = 0, h = 0;
    for (const TBlockRowData& block : blocks) {
        const QSize size = MeasureTextBlock(block.Cells.value(TBlockRow::BlockName), option.BlockFont, 0);
        w = std::max(w, size.width());
        h = TruncToInt(h + s * option.Space2 + size.height());
    }
    boxWidth = TruncToInt(s * (option.LineLen + 3 * option.Space) + w);
    boxHeight = TruncToInt(s * 2 * option.Space + h);
    totalWidth = boxWidth;
    totalHeight = boxHeight;
    if (option.Frame == 2 || option.Frame == 3) {
        totalWidth += TruncToInt(s * option.Shadow);
        totalHeight += TruncToInt(s * option.Shadow);
    }
    return true;
}

void DrawBlockList(const TGraphView& view, TCanvas& canvas, double scale, int boxWidth, int boxHeight,
                   int totalWidth, int totalHeight, int left, int top, int originX, int originY)
{
    std::optional<TDrawContextSaver> saver;
    if (&canvas != DrawPass().ScreenCanvas)
        saver.emplace();
    UseCanvas(canvas, scale);
    const double s = DrawPass().DrawScale;
    DrawPass().DrawOrigin = QPoint(TruncToInt(originX * s), TruncToInt(originY * s));
    const TDrawOption& option = CurrentDrawOption();
    const int a = boxWidth, b = boxHeight, c = totalWidth, d = totalHeight, l = left, t = top;

    TFont font = option.BlockFont;
    SetPenWidth(option.FrameW);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = option.ShadowC;
    canvas.Pen.Color = option.ShadowC;
    switch (option.Frame) {
    case 0:
        // No frame: it is drawn white, so it disappears on a white page.
        canvas.Pen.Color = clWhite;
        break;
    case 2:
        DrawPolygon(canvas, {QPoint(l + c - a, t + d - b), QPoint(l + c - a, t + d), QPoint(l + c, t + d),
                             QPoint(l + c, t + d - b)});
        canvas.Pen.Color = clBlack;
        break;
    case 3:
        // The box's lower left and upper right corners joined to the moved box: a solid block.
        DrawPolygon(canvas, {QPoint(l, t + b), QPoint(l + c - a, t + d), QPoint(l + c, t + d),
                             QPoint(l + c, t + d - b), QPoint(l + a, t)});
        canvas.Pen.Color = clBlack;
        break;
    default:
        break;
    }
    SetPenWidth(option.FrameW);
    canvas.Brush.Color = option.BackColorB;
    // The whole pen stays inside the box.
    const int m = TruncToInt(0.5 * canvas.Pen.Width + 1);
    DrawPolygon(canvas, {QPoint(l + m, t + m), QPoint(l + m, t + b - m), QPoint(l + a - m, t + b - m),
                         QPoint(l + a - m, t + m)});

    int y = TruncToInt(t + s * option.Space);
    for (const TBlockRowData& block : ListedBlocks(view)) {
        const QStringList& cells = block.Cells;
        const QString name = cells.value(TBlockRow::BlockName);
        // Measured as for the box: the comment is never drawn, so it takes no room either.
        const int h = MeasureTextBlock(name, option.BlockFont, 0).height();
        const int right = TruncToInt(l + s * (option.LineLen + 2 * option.Space));
        // The sample takes the page's origin off itself.
        DrawStyleSample(canvas, s, l, y, right, y + h, block.Flags, StyleCell(cells, TBlockRow::color, 0),
                        StyleCell(cells, TBlockRow::Rcolor, 0), StyleCell(cells, TBlockRow::Ln, 0),
                        StyleCell(cells, TBlockRow::LnP, 1), StyleCell(cells, TBlockRow::LnW, 1),
                        StyleCell(cells, TBlockRow::Mk, 0), StyleCell(cells, TBlockRow::MkSz, 10),
                        StyleCell(cells, TBlockRow::MkW, 1), StyleCell(cells, TBlockRow::RMarkCode, 0),
                        StyleCell(cells, TBlockRow::RLineCode, 0), TruncToInt(s * option.Space), false);
        if (option.AutoColor)
            font.SetColor(canvas.Pen.Color);
        DrawRichText(QPoint(TruncToInt(right / s), TruncToInt((y + y + h) / 2.0 / s)), 3, 0, name, font, true,
                     clWhite, false, 0, 0, 0);
        y = TruncToInt(y + s * option.Space2 + h);
    }
}
