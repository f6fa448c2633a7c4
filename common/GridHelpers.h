#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

class TCanvas;
class TStringGrid;
class TStringGridModel;
class TStringGridView;
class TStringList;

// ---- reading tables of delimited text ----------------------------------------------------------

// How a table of delimited text is cut into rows and fields. Rows end at CR LF; a text that
// holds no CR LF at all (the usual form on this system) ends its rows at bare line feeds. A
// field that starts with a double quote runs to its closing quote, so delimiters and line
// breaks inside it belong to the cell, and a doubled quote inside stands for one; this is the
// form the copy commands write, so a copy pasted back gives the same cells.
struct TTableTextRules
{
    // Splits fields; an empty delimiter leaves every row one field.
    QString Delimiter = QStringLiteral("\t");
    // A carriage return alone ends a row too.
    bool LoneCrEndsRow = false;
    // Line breaks inside a cell (LF or CR LF) become the two characters "\n", the form cells
    // keep them in (also bare line feeds between CR LF rows, which can only belong to a cell);
    // a carriage return alone inside quotes stays as it is.
    bool EscapeCellLineBreaks = false;
};

// The rows of a text, each a list of its fields. The empty text has no rows; a line break at
// the very end adds no empty row; an empty row in between is one empty field.
std::vector<QStringList> ReadDelimitedTable(const QString& text, const TTableTextRules& rules);

// A cell text ready to stand in one field of a tab-separated line: enclosed in double quotes
// (inner quotes doubled) when it is empty or holds a space, tab, line break or double quote.
QString QuoteClipboardCell(const QString& text);

// ---- editing switch and clipboard transfer -----------------------------------------------------

// Switches in-place editing on or off (with alsoAlwaysShow also the always-shown editor) and
// brings the editor up to date on the current cell.
void SetGridEditable(TStringGrid& grid, bool editable, bool alsoAlwaysShow);

// The lines of a grid range as tab-separated text: the whole grid from its first scrollable
// row and column (from row or column 0 with the fixed flags), or exactly the selection; one
// line per column when transposed. Cells are trimmed and quoted with QuoteClipboardCell.
void GridToLines(const TStringGridView& grid, TStringList& lines, bool withFixedRows, bool withFixedCols,
                 bool transposed, bool selectionOnly);
// The same lines, each ended by CR LF, put on the clipboard.
void CopyGridToClipboard(const TStringGridView& grid, bool withFixedRows, bool withFixedCols, bool transposed,
                         bool selectionOnly);
// The text that CopyGridToClipboard puts on the clipboard.
QString GridToText(const TStringGridView& grid, bool withFixedRows, bool withFixedCols, bool transposed,
                   bool selectionOnly);

// Writes rows of fields into the grid from its first scrollable cell (0 with the fixed flags,
// the current cell with atCurrentCell). growLines sets the row count to the rows written
// (keepSize: only raises it), growFields likewise the column count; without them what does not
// fit is dropped. Cells no field reaches keep their text.
void LinesToGrid(TStringGridView& grid, const std::vector<QStringList>& lines, bool withFixedRows,
                 bool withFixedCols, bool growLines, bool growFields, bool transposed, bool atCurrentCell,
                 bool keepSize);
// The same on a table, which has no current cell.
void LinesToGrid(TStringGridModel& table, const std::vector<QStringList>& lines, bool withFixedRows,
                 bool withFixedCols, bool growLines, bool growFields, bool transposed, bool keepSize);
// Reads a text as the clipboard paste does (cell line breaks become "\n", a lone CR ends a row)
// and writes it with LinesToGrid.
void PasteTextToGrid(TStringGridView& grid, const QString& text, bool withFixedRows, bool withFixedCols,
                     const QString& delimiter, bool growLines, bool growFields, bool transposed,
                     bool atCurrentCell, bool keepSize);
void PasteClipboardToGrid(TStringGridView& grid, bool withFixedRows, bool withFixedCols,
                          const QString& delimiter, bool growLines, bool growFields, bool transposed,
                          bool atCurrentCell, bool keepSize);

// ---- cell text drawing -------------------------------------------------------------------------

// Alignment codes: 0 centred, 1 right, anything else left.
void DrawGridCellText(TStringGrid& grid, const TRect& rect, int col, int row, int alignment, bool ellipsis);
void DrawCellText(TStringGrid& grid, const TRect& rect, const QString& text, int alignment, bool ellipsis);
void DrawTextInRect(TCanvas& canvas, const TRect& rect, const QString& text, int alignment, bool ellipsis);
// Fills the whole rectangle with the brush and draws the text from the top of the rectangle
// less margins derived from the character height h (below 1: the font's): h / 6 rounded, at
// least 2, at the sides; 2 above, less when the rectangle is low. Text with a line feed wraps at
// words; a single line too wide for its room is drawn left-aligned whatever was asked.
void DrawTextInRectCore(TCanvas& canvas, int h, const TRect& rect, const QString& text, int alignment,
                        bool ellipsis);

// The margins DrawTextInRectCore uses for a character height and a rectangle height.
int CellTextHorizontalMargin(int h);
int CellTextVerticalMargin(int h, int rectHeight);
