/*
 * Measures, breaks and draws text on a canvas for grid cells and tab captions, and reads or trims
 * text for string lists. Cell drawing runs from the grid helper to the wrapped drawing and from
 * there to the line breaking, which measures with the canvas's current font, so that font must be
 * set beforehand. The tab overloads for Qt widgets only gather caption, position and font and hand
 * them to the one overload that draws.
 */
#include "common/unreferenced/CellDrawing.h"

#include "common/DrawHelpers.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Color.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/StringGrid.h"

#include <QTabBar>
#include <QTabWidget>

#include <memory>

namespace {

// The control's font as the canvas knows fonts.
TFont FontOf(const QFont& qfont)
{
    TFont font;
    font.SetName(qfont.family());
    // A QFont holds its size in points or in pixels and gives -1 for the other. A pixel size goes
    // in as a negative height, so 12 pixels become -12.
    if (qfont.pointSize() > 0)
        font.SetSize(qfont.pointSize());
    else if (qfont.pixelSize() > 0)
        font.SetHeight(-qfont.pixelSize());
    TFontStyles style = 0;
    if (qfont.bold())
        style |= fsBold;
    if (qfont.italic())
        style |= fsItalic;
    if (qfont.underline())
        style |= fsUnderline;
    if (qfont.strikeOut())
        style |= fsStrikeOut;
    font.SetStyle(style);
    return font;
}

// The tab position numbered 0 top, 1 bottom, 2 left, 3 right from a tab bar's shape.
int PositionOfShape(QTabBar::Shape shape)
{
    // The two north shapes fall to the default, 0.
    switch (shape) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth:
        return 1;
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest:
        return 2;
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast:
        return 3;
    default:
        return 0;
    }
}

} // namespace

QStringList BreakCellText(const TCanvas& canvas, const QString& text, int maxWidth)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype fitEnd = -1; // one past the last character of the longest piece that fits
    for (qsizetype i = 0; i < text.size();) {
        // The test is strict: a piece exactly maxWidth wide is already broken. With characters 10
        // wide and maxWidth 35, "abcdefg" gives "abc", "def" and "g".
        if (canvas.TextWidth(text.mid(start, i + 1 - start)) < maxWidth) {
            fitEnd = i + 1;
            ++i;
        } else if (fitEnd > start) {
            lines << text.mid(start, fitEnd - start);
            // i stays where it is, so the character that did not fit is measured again as the
            // first of the next line.
            start = fitEnd;
            fitEnd = -1;
        } else {
            ++i; // not even one character fits yet: the piece grows
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

void DrawWrappedCellText(TCanvas& canvas, const TRect& rect, const QString& text, bool center)
{
    // The 4 pixels are the two margins of 2 that inner leaves below; change both together, or
    // lines are broken for a width they are not drawn in.
    const QStringList lines = BreakCellText(canvas, text, rect.Width() - 4);
    // Filled before the test for no lines, so a cell with empty text is still painted over.
    canvas.FillRect(rect);
    if (lines.isEmpty())
        return;
    TRect inner(rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2);
    canvas.SetClipRect(inner);
    canvas.TextRect(inner, lines.join(QLatin1Char('\n')), tfWordBreak | (center ? tfCenter : tfLeft));
    canvas.ResetClipRect();
}

void DrawGridCellWrapped(TStringGrid& grid, const TRect& rect, int col, int row, bool center)
{
    DrawWrappedCellText(grid.Canvas, rect, grid.Cells(col, row), center);
}

void SetGridRowHeightFromFont(TStringGrid& grid, int extra, const TFont* font)
{
    if (font) {
        if (font != &grid.Font)
            grid.Font.Assign(*font);
        if (font != &grid.Canvas.Font)
            grid.Canvas.Font.Assign(*font);
    } else {
        grid.Canvas.Font.Assign(grid.Font);
    }
    // Measured only after the canvas has its font. A "[" 16 high with extra 4 gives rows of 21.
    grid.SetDefaultRowHeight(grid.Canvas.TextHeight(QStringLiteral("[")) + extra + 1);
}

void TrimLines(TStringList& lines)
{
    for (int i = 0; i < lines.Count(); ++i)
        lines.SetStrings(i, Trim(lines[i]));
}

QString ReadTextFromStream(TStream& source, qint64 count, const TEncoding& encoding,
                           TMemoryStream* workStream, TStringList* workList)
{
    // Leaves before a work stream or list is cleared, so the caller's keep their old content.
    if (count == 0)
        return QString();
    std::unique_ptr<TMemoryStream> ownStream;
    std::unique_ptr<TStringList> ownList;
    // The owning pointers are declared outside this expression so that the references stay valid
    // until the return.
    TMemoryStream& stream = workStream ? *workStream : *(ownStream = std::make_unique<TMemoryStream>());
    TStringList& list = workList ? *workList : *(ownList = std::make_unique<TStringList>());
    stream.Clear();
    stream.CopyFrom(source, count);
    stream.SetPosition(0);
    list.SetText(encoding.GetString(stream.Bytes()));
    // The list ends its last line with a break too, so exactly one is cut: "a\nb" becomes
    // "a\r\nb\r\n" and then "a\r\nb".
    QString text = list.Text();
    if (text.endsWith(list.LineBreak()))
        text.chop(list.LineBreak().size());
    return text;
}

void DrawTabCaption(TCanvas& canvas, const QString& caption, int tabPosition, const TFont& controlFont,
                    const TRect& rect, bool active)
{
    const int w = canvas.TextWidth(caption);
    canvas.FillRect(rect);
    const int angle = tabPosition == 2 ? 90 : (tabPosition == 3 ? -90 : 0);
    TLogFont logFont;
    FontToLogFont(logFont, controlFont, angle);
    if (active) {
        logFont.lfUnderline = 1;
        canvas.Font.SetColor(clHighlight);
    }
    // A log font has no colour field, so the highlight colour is set on the canvas font
    // separately.
    canvas.Font.AssignLogFont(logFont);
    int x = 0;
    int y = 0;
    // Turned text starts at its own first character, so the side tabs centre along y. Between top
    // 0 and bottom 100 with a width of 40, a left caption starts at 70 and runs up to 30, a right
    // one starts at 30 and runs down to 70.
    switch (tabPosition) {
    case 1:
        x = (rect.Left + rect.Right - w) / 2;
        y = rect.Bottom + controlFont.Height() - 4;
        break;
    case 2:
        x = rect.Left + 3;
        y = (rect.Top + rect.Bottom + w) / 2;
        break;
    case 3:
        x = rect.Right - 3;
        y = (rect.Top + rect.Bottom - w) / 2;
        break;
    default:
        x = (rect.Left + rect.Right - w) / 2;
        y = rect.Top + 3;
        break;
    }
    canvas.TextOut(x, y, caption);
}

void DrawTabCaption(TCanvas& canvas, const QTabWidget& control, int tabIndex, const TRect& rect, bool active)
{
    // QTabWidget numbers its positions north, south, west, east from 0, just as tabPosition does,
    // so the cast is enough.
    DrawTabCaption(canvas, control.tabText(tabIndex), int(control.tabPosition()), FontOf(control.font()),
                   rect, active);
}

void DrawTabCaption(TCanvas& canvas, const QTabBar& control, int tabIndex, const TRect& rect, bool active)
{
    // Shapes have eight values, rounded and triangular, so they need the mapping and not a cast.
    DrawTabCaption(canvas, control.tabText(tabIndex), PositionOfShape(control.shape()),
                   FontOf(control.font()), rect, active);
}
