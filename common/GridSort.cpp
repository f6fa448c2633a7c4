/*
 * Sorts grid rows by up to four columns, paints check box cells and gives clipped cells a hint
 * with their full text. SortGridRows copies the keys of the rows out of the grid, sorts the copies
 * and hands the grid one permutation, so no cell moves while rows are compared. For hints, a mouse
 * position goes through UpdateGridCellHint to SetClippedCellHint, which compares the text's width
 * with the cell's room; PlaceGridHint separately picks the screen position.
 */
#include "common/GridSort.h"

#include "common/TextHelpers.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/TextFit.h"
#include "platform/ui/Hints.h"
#include "platform/ui/StringGrid.h"

#include <QLocale>

#include <algorithm>
#include <vector>

namespace {

// Cells hold a line break as a backslash and an n; the hint needs a real line feed in their place.
QString CellTextWithBreaks(const TStringGridModel& grid, int col, int row)
{
    QString text = grid.Cells(col, row);
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

void FillSortKey(TGridSortKey& key, int k, const TStringGridModel& grid, int col, int row)
{
    // An unused key is the same in every row, so it compares equal and the next key decides.
    if (col < 0) {
        key.Text[k].clear();
        key.Value[k] = 0.0;
        return;
    }
    const QString& text = grid.Cells(col, row);
    key.Text[k] = text;
    double value = StrToFloatStrict(text, kSortNotANumber);
    // A failed parse lands below the limit. Then "B7" gives 66 * 1000 + 7 = 66007, while "Bx"
    // stays at kSortNotANumber and sorts before the numbers.
    if (value < kSortNumberLimit && text.size() >= 2) {
        const double lead = text.at(0).unicode();
        const double rest = StrToFloatStrict(text.mid(1), kSortNotANumber);
        value = rest > kSortNumberLimit ? rest + lead * kSortLeadWeight : rest;
    }
    key.Value[k] = value;
}

int CompareSortKeys(const TGridSortKey& a, const TGridSortKey& b)
{
    for (int k = 0; k < 4; ++k) {
        const double d = a.Value[k] - b.Value[k];
        if (d > 0)
            return 1;
        if (d < 0)
            return -1;
        // Two texts that are not numbers share one value, so their difference is 0 and the text
        // decides.
        const int t = QStringView(a.Text[k]).compare(QStringView(b.Text[k]), Qt::CaseSensitive);
        if (t != 0)
            return t < 0 ? -1 : 1;
    }
    // Row numbers differ, so two rows never tie; std::sort is not stable and could otherwise leave
    // equal rows in any order.
    return a.Row - b.Row;
}

void SortGridRows(TStringGridModel& grid, int keyCol1, bool reverse, bool ignoreCase, bool withFixedCols,
                  int keyCol2, int keyCol3, int keyCol4, const std::vector<int>* rowKeys)
{
    const int fixed = grid.FixedRows();
    const int n = grid.RowCount() - fixed;
    if (n <= 0)
        return;
    const int keyCols[4] = {keyCol1, keyCol2, keyCol3, keyCol4};
    std::vector<TGridSortKey> keys(static_cast<size_t>(n));
    const QLocale locale;
    for (int i = 0; i < n; ++i) {
        TGridSortKey& key = keys[static_cast<size_t>(i)];
        key.Row = fixed + i;
        for (int k = 0; k < 4; ++k)
            FillSortKey(key, k, grid, keyCols[k], key.Row);
        // Replaces the number alone: rows of equal rank still go by the text of the first key
        // column. The index counts the fixed rows too, and a row past the end of the list keeps
        // its cell's number.
        if (rowKeys != nullptr && static_cast<size_t>(key.Row) < rowKeys->size())
            key.Value[0] = (*rowKeys)[static_cast<size_t>(key.Row)];
        // Lowers the copies in the keys; the grid's own texts keep their case.
        if (ignoreCase) {
            for (QString& t : key.Text)
                t = locale.toLower(t);
        }
    }
    std::sort(keys.begin(), keys.end(),
              [](const TGridSortKey& a, const TGridSortKey& b) { return CompareSortKeys(a, b) < 0; });

    // The fixed rows stay; row i below them takes the row of sorted place i.
    std::vector<int> order(static_cast<size_t>(grid.RowCount()));
    for (int r = 0; r < fixed; ++r)
        order[static_cast<size_t>(r)] = r;
    // With one fixed row and sorted rows 3, 1, 2 the order becomes 0, 3, 1, 2, or 0, 2, 1, 3 in
    // reverse.
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(fixed + i)] = keys[static_cast<size_t>(reverse ? n - 1 - i : i)].Row;
    // Row headers stay where they are unless asked; only the data moves.
    grid.PermuteRows(order, withFixedCols ? 0 : grid.FixedCols());
}

void DrawCheckBoxCell(TStringGrid& grid, const TRect& rect, bool checked)
{
    TCanvas& canvas = grid.Canvas;
    const TPen pen = canvas.Pen;
    const TBrush brush = canvas.Brush;
    // The cell is the owner's to paint: what an earlier paint left there (the cell's text, a
    // row that scrolled or moved through it) would show around the box.
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(rect);
    // A cell 20 wide and 17 high gives a box of 13, the largest possible; one 8 high gives 4,
    // below the minimum, and is only filled.
    const int size = std::max(0, std::min({rect.Width(), rect.Height(), 17}) - 4);
    if (size < 5) {
        canvas.Brush = brush;
        return;
    }
    const int left = rect.Left + (rect.Width() - size) / 2;
    const int top = rect.Top + (rect.Height() - size) / 2;
    const TRect box(left, top, left + size, top + size);
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = clBtnShadow;
    canvas.FillRect(box);
    // The inner fill is one pixel smaller on each side, which leaves the shadow colour as a frame.
    canvas.Brush.Color = clWindow;
    canvas.FillRect(TRect(box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1));
    if (checked) {
        // A tick drawn three pixels thick, scaled to the box.
        canvas.Pen.Color = clWindowText;
        canvas.Pen.Width = 1;
        canvas.Pen.Style = TPenStyle::psSolid;
        const int s = size - 4;
        const int x0 = box.Left + 2;
        const int y0 = box.Top + 2;
        // For a box of 13, s is 9 and the first stroke runs from (1, 3) by (3, 5) to (8, 0),
        // counted from x0, y0; the other two lie one and two pixels lower.
        for (int d = 0; d < 3; ++d) {
            canvas.MoveTo(x0 + s / 6, y0 + s / 2 - 1 + d);
            canvas.LineTo(x0 + s * 2 / 5, y0 + s * 3 / 4 - 1 + d);
            canvas.LineTo(x0 + s * 5 / 6 + 1, y0 + s / 4 - 2 + d);
        }
    }
    canvas.Pen = pen;
    canvas.Brush = brush;
}

bool SetClippedCellHint(TStringGrid& grid, int col, int row, const QString& text, const QString& longHint,
                        int margin, int textWidth)
{
    if (!grid.ShowHint())
        return false;
    if (col < 0 || row < 0 || col >= grid.ColCount() || row >= grid.RowCount()) {
        grid.SetHint(longHint);
        return false;
    }
    QString shown = text.isEmpty() ? CellTextWithBreaks(grid.Table(), col, row) : text;
    shown.replace(QLatin1Char('|'), QChar(0x2502));
    // The hint holds the text with its bars already replaced, so the comparison comes after that
    // step. A match returns before CancelHint, so moving within one cell does not cancel its hint
    // again.
    if (grid.Hint() == shown)
        return false;
    // A sixth of the character height, rounded: a font height of -16 gives 2.67 and so 3.
    if (margin < 0)
        margin = static_cast<int>(-grid.Canvas.Font.Height() * 2 / 12.0 + 0.5);
    grid.CancelHint();
    const TRect cell = grid.CellRect(col, row);
    const int room = cell.Width() - grid.GridLineWidth() - 2 * margin;
    if (textWidth < 0)
        textWidth = MeasureUpTo(shown, room, MeasureOf(grid.Canvas.Font.Data()));
    // A text exactly as wide as the room already counts as clipped.
    if (textWidth >= room) {
        grid.SetHint(longHint.isEmpty() ? shown : shown + QLatin1Char('|') + longHint);
        return true;
    }
    grid.SetHint(longHint);
    return false;
}

bool UpdateGridCellHint(TStringGrid& grid, int x, int y, int margin, int textWidth)
{
    const TGridCoord cell = grid.MouseCoord(x, y);
    if (cell.Y < 0) {
        grid.SetHint(QString());
        return false;
    }
    return SetClippedCellHint(grid, cell.X, cell.Y, CellTextWithBreaks(grid.Table(), cell.X, cell.Y),
                              QString(), margin, textWidth);
}

void PlaceGridHint(QString&, bool&, THintInfo& info)
{
    auto* grid = dynamic_cast<TStringGrid*>(info.HintControl);
    // The cast also yields null for other controls, whose hints keep the position they came with.
    if (!grid)
        return;
    const TGridCoord cell = grid->MouseCoord(info.CursorPos.x(), info.CursorPos.y());
    if (cell.X < 0)
        return;
    const TRect rect = grid->CellRect(cell.X, cell.Y);
    info.HintPos = grid->viewport()->mapToGlobal(QPoint(rect.Left - 1, rect.Top - 1));
}
