#include "draw/RectCells.h"

#include "draw/DrawContext.h"
#include "draw/RichText.h"
#include "platform/gfx/TextFit.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "select/DrawOption.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Cell offsets from base + 8: top, left, bottom, right.
constexpr int RectCellOffset = 8;

template <typename TCells> void SetCell(TCells& cells, int index, int value);

template <> void SetCell(TStringList& cells, int index, int value)
{
    while (cells.Count() <= index)
        cells.Add(QString());
    cells.SetStrings(index, QString::number(value));
}

template <> void SetCell(QStringList& cells, int index, int value)
{
    while (cells.size() <= index)
        cells.append(QString());
    cells[index] = QString::number(value);
}

int CellValue(const TStringList& cells, int index)
{
    return index >= 0 && index < cells.Count() ? StrToIntDef(cells[index], 0) : 0;
}

int CellValue(const QStringList& cells, int index)
{
    return index >= 0 && index < cells.size() ? StrToIntDef(cells[index], 0) : 0;
}

template <typename TCells> void WriteCells(TCells& cells, int left, int top, int right, int bottom, int base)
{
    const int first = base + RectCellOffset;
    if (first < 0)
        return;
    SetCell(cells, first, top);
    SetCell(cells, first + 1, left);
    SetCell(cells, first + 2, bottom);
    SetCell(cells, first + 3, right);
}

template <typename TCells> void ReadCells(const TCells& cells, TRect& rect, int base)
{
    const int first = base + RectCellOffset;
    rect.Top = CellValue(cells, first);
    rect.Left = CellValue(cells, first + 1);
    rect.Bottom = CellValue(cells, first + 2);
    rect.Right = CellValue(cells, first + 3);
}

} // namespace

void WriteRectCells(TStringList& cells, int left, int top, int right, int bottom, int base)
{
    WriteCells(cells, left, top, right, bottom, base);
}

void WriteRectCells(QStringList& cells, int left, int top, int right, int bottom, int base)
{
    WriteCells(cells, left, top, right, bottom, base);
}

void ReadRectCells(const TStringList& cells, TRect& rect, int base)
{
    ReadCells(cells, rect, base);
}

void ReadRectCells(const QStringList& cells, TRect& rect, int base)
{
    ReadCells(cells, rect, base);
}

QSize MeasureTextBlock(TDrawPass& pass, const QString& text, const TFont& font, double scale)
{
    if (scale == 0)
        scale = pass.DrawScale;
    // The comment is not drawn, so it takes no room either.
    const QStringList lines = RichTextLines(StripComment(text));
    TCanvas& canvas = MeasureCanvas(pass);
    canvas.Font.Assign(font);
    if (scale >= 0)
        canvas.Font.SetHeight(TruncToInt(font.Size() * PageUnitsPerPoint * scale));
    const int h = std::abs(canvas.Font.Height());
    const int n = int(lines.size());
    const int gap = TruncToInt(0.5 + CurrentDrawOption(pass).LFratio * h);
    const int height = h * n + gap * (n - 1);
    int width = 0;
    for (const QString& line : lines) {
        int sup = 0;
        int sub = 0;
        width = std::max(width, MeasureRichText(pass, line, font, sup, sub, scale));
    }
    return QSize(width, height);
}

QSize MeasureTextBlockUpTo(TDrawPass& pass, const QString& text, const TFont& font, double scale, int room)
{
    // Longer and longer starts of the text are measured until one is wider than the room by
    // more than a line's height, which nothing after it can take back (a following letter's
    // kerning moves a pixel or two). Marks and characters without width only make the starts
    // longer; the whole text is measured when no start is that wide.
    const qsizetype first = std::max<qsizetype>(ShownUnits(std::max(room, 0)), 256);
    for (qsizetype take = first; take < text.size(); take *= 2) {
        // Cut between characters, never inside a surrogate pair.
        const qsizetype cut = text[take].isLowSurrogate() ? take - 1 : take;
        const QSize start = MeasureTextBlock(pass, text.left(cut), font, scale);
        if (static_cast<qint64>(start.width()) > static_cast<qint64>(room) + start.height())
            return start;
        if (take > text.size() / 2)
            break;
    }
    return MeasureTextBlock(pass, text, font, scale);
}
