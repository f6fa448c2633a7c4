#include "common/GridSort.h"

#include "common/TextHelpers.h"
#include "platform/gfx/Canvas.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Hints.h"
#include "platform/ui/StringGrid.h"

#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

QString CellTextWithBreaks(const TStringGridModel& grid, int col, int row)
{
    QString text = grid.Cells(col, row);
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

void FillSortKey(TGridSortKey& key, int k, const TStringGridModel& grid, int col, int row, bool objectKeys)
{
    if (col < 0) {
        key.Text[k].clear();
        key.Value[k] = 0.0;
        return;
    }
    const QString& text = grid.Cells(col, row);
    key.Text[k] = text;
    if (objectKeys) {
        const auto bits = reinterpret_cast<std::uintptr_t>(grid.Objects(col, row));
        key.Value[k] = static_cast<double>(static_cast<std::uint32_t>(bits));
        return;
    }
    double value = StrToFloatStrict(text, kSortNotANumber);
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
        const int t = QStringView(a.Text[k]).compare(QStringView(b.Text[k]), Qt::CaseSensitive);
        if (t != 0)
            return t < 0 ? -1 : 1;
    }
    return a.Row - b.Row;
}

void SortGridRows(TStringGridModel& grid, int keyCol1, bool reverse, bool ignoreCase, bool withFixedCols,
                  int keyCol2, int keyCol3, int keyCol4, bool objectKeys)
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
            FillSortKey(key, k, grid, keyCols[k], key.Row, objectKeys);
        if (ignoreCase) {
            for (QString& t : key.Text)
                t = locale.toLower(t);
        }
    }
    std::sort(keys.begin(), keys.end(),
              [](const TGridSortKey& a, const TGridSortKey& b) { return CompareSortKeys(a, b) < 0; });

    std::vector<int> heights(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        heights[static_cast<size_t>(i)] = grid.RowHeights(fixed + i);
    std::vector<TStringList> copies(static_cast<size_t>(n));
    const int currentRow = grid.Row();
    int newCurrent = -1;
    for (int i = fixed; i < grid.RowCount(); ++i) {
        int p = i - fixed;
        if (reverse)
            p = n - 1 - p;
        const int source = keys[static_cast<size_t>(p)].Row;
        copies[static_cast<size_t>(i - fixed)] = grid.Rows(source);
        const int h = heights[static_cast<size_t>(source - fixed)];
        if (grid.RowHeights(i) != h)
            grid.SetRowHeights(i, h);
        if (source == currentRow)
            newCurrent = i - fixed;
    }
    const int fixedCols = grid.FixedCols();
    for (int i = 0; i < n; ++i) {
        const int row = fixed + i;
        TStringList& copy = copies[static_cast<size_t>(i)];
        if (!withFixedCols) {
            // Row headers stay where they are; only the data moves.
            for (int c = 0; c < fixedCols && c < copy.Count(); ++c) {
                copy.SetStrings(c, grid.Cells(c, row));
                copy.SetObjects(c, grid.Objects(c, row));
            }
        }
        grid.SetRows(row, copy);
    }
    if (newCurrent >= 0 && grid.Row() != fixed + newCurrent)
        grid.FocusCell(grid.Col(), fixed + newCurrent, true);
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
    QString shown = text.isEmpty() ? CellTextWithBreaks(grid, col, row) : text;
    shown.replace(QLatin1Char('|'), QChar(0x2502));
    if (grid.Hint() == shown)
        return false;
    if (margin < 0)
        margin = static_cast<int>(-grid.Canvas.Font.Height() * 2 / 12.0 + 0.5);
    grid.CancelHint();
    const TRect cell = grid.CellRect(col, row);
    if (textWidth < 0)
        textWidth = grid.Canvas.TextWidth(shown);
    if (textWidth >= cell.Width() - grid.GridLineWidth() - 2 * margin) {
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
    return SetClippedCellHint(grid, cell.X, cell.Y, CellTextWithBreaks(grid, cell.X, cell.Y), QString(),
                              margin, textWidth);
}

void PlaceGridHint(QString&, bool&, THintInfo& info)
{
    auto* grid = dynamic_cast<TStringGrid*>(info.HintControl);
    if (!grid)
        return;
    const TGridCoord cell = grid->MouseCoord(info.CursorPos.x(), info.CursorPos.y());
    if (cell.X < 0)
        return;
    const TRect rect = grid->CellRect(cell.X, cell.Y);
    info.HintPos = grid->viewport()->mapToGlobal(QPoint(rect.Left - 1, rect.Top - 1));
}
