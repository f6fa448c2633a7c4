#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QString>

#include <vector>

class TStringGrid;
class TStringGridModel;
struct THintInfo;

// ---- row sort --------------------------------------------------------------------------------

// A text that is not a number, and the line below which a key counts as not a number.
inline constexpr double kSortNotANumber = -1e301;
inline constexpr double kSortNumberLimit = -1e300;
// Weight of a leading letter in front of a number ("A12" sorts as 65012).
inline constexpr double kSortLeadWeight = 1000.0;

// The keys of one row while a sort runs.
struct TGridSortKey
{
    int Row = 0;
    QString Text[4];
    double Value[4] = {0, 0, 0, 0};
};

// Fills key k (0..3) from the cell at (col, row): its text and a numeric key, which is the
// cell's number, or for a text like "A12" the code of the leading character times 1000 plus the
// number after it, or kSortNotANumber. A negative column leaves the key empty.
void FillSortKey(TGridSortKey& key, int k, const TStringGridModel& grid, int col, int row);
// Orders by the numeric keys, then the texts (by code units), key by key; rows tie-break.
int CompareSortKeys(const TGridSortKey& a, const TGridSortKey& b);
// Sorts the rows below the fixed rows by up to four key columns (-1 = none). Texts, row objects
// and heights travel with their rows and the current row follows its content; the texts of the
// fixed columns stay in place unless withFixedCols. Reverse gives exactly the reverse of the
// ascending order. With rowKeys (one a row of the table) the first key's number is the row's
// entry there instead of its cell's, so a caller orders rows by a rank of its own.
void SortGridRows(TStringGridModel& grid, int keyCol1, bool reverse, bool ignoreCase, bool withFixedCols,
                  int keyCol2 = -1, int keyCol3 = -1, int keyCol4 = -1,
                  const std::vector<int>* rowKeys = nullptr);

// ---- check boxes -----------------------------------------------------------------------------

// A check box centred in a cell rectangle, ticked or not, on the grid's canvas. The whole cell
// is first filled with the canvas's brush (the cell's colour for its state); the box keeps its
// own colours whatever the cell's state.
void DrawCheckBoxCell(TStringGrid& grid, const TRect& rect, bool checked);

// ---- hints of clipped cells ------------------------------------------------------------------

// Sets the grid's hint to the full text of the cell under a client position when that text does
// not fit its cell; true when the hint now shows a clipped text. margin and textWidth below 0 are
// computed from the grid's canvas font.
bool UpdateGridCellHint(TStringGrid& grid, int x, int y, int margin = -1, int textWidth = -1);
// The same for a given cell; an empty text means the cell's own. Otherwise the hint becomes the
// long hint. Every "|" is shown as U+2502 so the hint is not cut at its short-hint separator.
bool SetClippedCellHint(TStringGrid& grid, int col, int row, const QString& text, const QString& longHint,
                        int margin = -1, int textWidth = -1);
// The show-hint handler part for grids: lays a grid's hint over the top left corner of the cell
// under the mouse (one pixel up and left), so it covers the clipped cell.
void PlaceGridHint(QString& hintText, bool& canShow, THintInfo& info);
