#pragma once

#include "sheet/Worksheet.h"

#include <QString>
#include <QStringList>

#include <algorithm>

// Spreadsheet-style column letters of a 0-based column: 0 A, 25 Z, 26 AA, 701 ZZ, 702 AAA.
QString SheetColumnLetters(int index);

// Copies a sheet into a string grid (anything with the grid's counts, cells and column widths)
// so the user sees what a book holds: headings "1(A)", "2(B)" ... in the last fixed row, row
// numbers in the last fixed column, the cells' display texts, and data columns as wide as the
// sheet's own (256 units to the width of a "0", `zeroWidth` pixels, scaled by `zoom` percent).
// `rowLimit` caps the grid rows, fixed rows included; a limit that leaves no data row means none.
// Transposed, sheet rows become grid columns of 8 zeros' width and the limit applies to the sheet
// columns. Only the cells the grid shows are written, so a long sheet costs no more than its
// shown part per column.
template <class TGrid>
void ShowSheetInGrid(const TWorksheet& sheet, TGrid& grid, int zoom, int rowLimit, bool transpose, int zeroWidth)
{
    const int fixedRows = grid.FixedRows();
    const int fixedCols = grid.FixedCols();
    const int sheetRows = sheet.GetRowCount();
    const int sheetCols = sheet.GetColCount();
    if (sheetRows <= 0 || sheetCols <= 0) {
        grid.SetColCount(fixedCols + 1);
        grid.SetRowCount(fixedRows + 1);
        grid.SetCells(fixedCols, fixedRows, QString());
        return;
    }

    const int shownLimit = transpose ? sheetCols : sheetRows;
    int n = rowLimit - fixedRows;
    if (n < 1 || n > shownLimit)
        n = shownLimit;
    grid.SetRowCount(fixedRows + n);
    grid.SetColCount(fixedCols + (transpose ? sheetRows : sheetCols));

    const double factor = static_cast<double>(zeroWidth) * zoom / 100.0 / 256.0;
    for (int c = fixedCols; c < grid.ColCount(); ++c) {
        const int k = c - fixedCols;
        grid.SetColWidths(c, transpose ? 8 * zeroWidth : static_cast<int>(sheet.GetColWidth(k) * factor));
        if (fixedRows >= 1)
            grid.SetCells(c, fixedRows - 1, QString::number(k + 1) + u'(' + SheetColumnLetters(k) + u')');
    }

    QStringList texts;
    if (!transpose) {
        for (int r = fixedRows; r < grid.RowCount(); ++r) {
            const int k = r - fixedRows;
            sheet.GetRowStrings(texts, k);
            if (fixedCols >= 1) {
                for (int c = 0; c + 1 < fixedCols; ++c)
                    grid.SetCells(c, r, QString());
                grid.SetCells(fixedCols - 1, r, QString::number(k + 1));
            }
            for (int c = fixedCols; c < grid.ColCount(); ++c) {
                const int i = c - fixedCols;
                grid.SetCells(c, r, i < texts.size() ? texts[i] : QString());
            }
        }
        return;
    }

    for (int c = fixedCols; c < grid.ColCount(); ++c) {
        const int k = c - fixedCols;
        sheet.GetRowStrings(texts, k);
        if (fixedRows >= 1) {
            for (int r = 0; r + 1 < fixedRows; ++r)
                grid.SetCells(c, r, QString());
            grid.SetCells(c, fixedRows - 1, QString::number(k + 1));
        }
        for (int r = fixedRows; r < grid.RowCount(); ++r) {
            const int i = r - fixedRows;
            grid.SetCells(c, r, i < texts.size() ? texts[i] : QString());
        }
    }
}
