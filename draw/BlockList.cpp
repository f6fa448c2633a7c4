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
std::vector<TBlockRowData> ListedBlocks(TDrawPass& pass, const TGraphView& view)
{
    std::vector<TBlockRowData> out;
    if (!view.Model)
        return out;
    const TStringGridModel& grid = *view.Model->StrGridBlock;
    for (int i = 1; i < grid.RowCount(); ++i) {
        TBlockRowData block;
        if (GetBlockRow(pass, view, i, false, block) && (block.Flags & TBlockFlags::bfListed))
            out.push_back(std::move(block));
    }
    return out;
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

bool GetBlockListSize(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, int& boxWidth,
                      int& boxHeight, int& totalWidth, int& totalHeight)
{
    std::optional<TDrawContextSaver> saver;
    if (&canvas != pass.ScreenCanvas)
        saver.emplace(pass);
    UseCanvas(pass, canvas, scale);
    const TDrawOption& option = CurrentDrawOption(pass);
    const double s = pass.DrawScale;
    const std::vector<TBlockRowData> blocks = ListedBlocks(pass, view);
    if (blocks.empty())
        return false;
    int w = 0, h = 0;
    for (const TBlockRowData& block : blocks) {
        const QSize size =
            MeasureTextBlock(pass, block.Cells.value(TBlockRow::BlockName), option.BlockFont, 0);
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

void DrawBlockList(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, int boxWidth,
                   int boxHeight, int totalWidth, int totalHeight, int left, int top, int originX,
                   int originY)
{
    std::optional<TDrawContextSaver> saver;
    if (&canvas != pass.ScreenCanvas)
        saver.emplace(pass);
    UseCanvas(pass, canvas, scale);
    const double s = pass.DrawScale;
    pass.DrawOrigin = QPoint(TruncToInt(originX * s), TruncToInt(originY * s));
    const TDrawOption& option = CurrentDrawOption(pass);
    const int a = boxWidth, b = boxHeight, c = totalWidth, d = totalHeight, l = left, t = top;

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
    for (const TBlockRowData& block : ListedBlocks(pass, view)) {
        const QStringList& cells = block.Cells;
        const QString name = cells.value(TBlockRow::BlockName);
        // Measured as for the box: the comment is never drawn, so it takes no room either.
        const int h = MeasureTextBlock(pass, name, option.BlockFont, 0).height();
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
