#pragma once

#include "controls/GridFill.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/StringGrid.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TKvStrGrid;

using TGridFillEvent =
    std::function<void(TKvStrGrid* sender, TShiftState shift, TGridRect baseRange, TGridRect range)>;
using TGridFillHintEvent = std::function<void(TKvStrGrid* sender, TShiftState shift, TGridRect baseRange,
                                              TGridRect range, int col, int row, QString& hint)>;
using TGridFillDblClickEvent = std::function<void(TKvStrGrid* sender, TGridRect baseRange)>;
using TGridSizeChangeEvent =
    std::function<void(TKvStrGrid* sender, TGridState gridState, int index, int& newSize)>;
using TGridSortEvent =
    std::function<void(TKvStrGrid* sender, int sortCol, bool isReverse, bool ignoreCase, bool withFixed)>;
using TGridSortCompare = std::function<int(TKvStrGrid* grid, int row1, int row2)>;

// One scroll bar's settings in the terms the grid computes them: the last position the thumb
// can reach is Max - Page + 1.
struct TScrollRange
{
    int Min = 0;
    int Max = 0;
    int Page = 1;
    int Pos = 0;
};

// The string grid of every table of the program. Over the plain grid it keeps its own scroll
// ranges (thumb = top row or left column), steps one row per wheel notch, nests updates,
// inserts, deletes, moves and exchanges rows and columns, binds the editing shortcuts, selects
// ranges with Shift-click and drag, sizes fixed lines on request, keeps children on the current
// cell, and holds a one-level undo of cell texts with clipboard copy, cut and paste.
class TKvStrGrid : public TStringGrid
{
public:
    explicit TKvStrGrid(QWidget* parent = nullptr);
    ~TKvStrGrid() override;

    // The clock (milliseconds) that tells a double press on the fill handle from two presses,
    // for every grid. Tests set their own; an empty function puts back the steady clock.
    static void SetPressClock(std::function<std::uint32_t()> clock);

    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle style);

    void SetFixedRows(int value) override;
    void SetRowCount(int value) override;
    void SetColCount(int value) override;

    TGridFillMode FillMode() const { return m_fillMode; }
    void SetFillMode(TGridFillMode mode) { m_fillMode = mode; }
    TColor FillColor() const { return m_fillColor; }
    void SetFillColor(TColor color) { m_fillColor = color; }
    bool IsFilling() const { return m_isFilling; }
    bool FixedSizeEnabled() const { return m_fixedSizeEnabled; }
    void SetFixedSizeEnabled(bool on) { m_fixedSizeEnabled = on; }
    // True only while sorting is switched on and there is a header row to click. The switch
    // itself is kept while the grid has no fixed rows and counts again when they come back.
    bool SortEnabled() const { return m_sortEnabled && FixedRows() > 0; }
    void SetSortEnabled(bool on);
    bool SortWithFixed() const { return m_sortWithFixed; }
    void SetSortWithFixed(bool on) { m_sortWithFixed = on; }
    int SortCol() const { return m_sortCol; }
    void SetSortCol(int col) { m_sortCol = col; }
    bool SortReverse() const { return m_sortReverse; }
    void SetSortReverse(bool on) { m_sortReverse = on; }
    bool SortIgnoreCase() const { return m_sortIgnoreCase; }
    void SetSortIgnoreCase(bool on) { m_sortIgnoreCase = on; }
    // Kept with the form; the grid itself does not act on it.
    bool ShowCellHint() const { return m_showCellHint; }
    void SetShowCellHint(bool on) { m_showCellHint = on; }

    TGridFillEvent OnFill;
    TGridFillHintEvent OnFillHint;
    TGridFillDblClickEvent OnFillDblClick;
    TGridSizeChangeEvent OnSizeChange;
    TGridSortEvent OnSort;
    // Texts the user gives cells through the grid: the cell editor's text when it ends, a
    // paste, a cut, a fill, an undo (cell i of Cells takes Texts[i]; Name says which it was).
    struct TCellTexts
    {
        QString Name;
        std::vector<TGridCoord> Cells;
        QStringList Texts;
    };
    // The owner of a document's table: the grid hands it every such edit and writes nothing
    // itself; the owner writes it through the document's own command (which may refuse it) and
    // answers whether it was taken. The grid's one-level undo keeps what an edit that was taken
    // replaced, so its undo is one more edit handed over. A grid without an owner (a plain
    // grid) writes the texts itself, growing the table where a paste needs room: its table is
    // nobody's document, so there is nobody to tell.
    using TEditCellsEvent = std::function<bool(TStringGrid* sender, const TCellTexts& edit)>;
    TEditCellsEvent OnEditCells;

    // Default row height from the font: the height of "[g" plus space plus 1.
    void FontToDefaultRowHeight(int space);

    virtual void UpdateScrollRange();
    virtual void UpdateScrollPos();
    // The scroll range of one axis as UpdateScrollRange sets it (the top row or left column
    // may be clamped on the way).
    TScrollRange VerticalRange() const { return m_vRange; }
    TScrollRange HorizontalRange() const { return m_hRange; }
    // Scrolls so the row (column) is at the top (left) as far as the range allows; true when
    // the top row (left column) changed.
    bool ScrollToRow(int row);
    bool ScrollToCol(int col);

    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    // Empties the texts of every cell, fixed ones included, and frees the row objects; counts
    // stay.
    virtual void Clear();
    // A negative index means the current row (column).
    virtual void InsertRow(int row);
    virtual void InsertColumn(int col);
    void DeleteRow(int row) override;
    void DeleteColumn(int col) override;
    void MoveRow(int fromIndex, int toIndex) override;
    void MoveColumn(int fromIndex, int toIndex) override;
    // Swaps two rows (texts of the fixed columns only withFixedCols; heights and row objects
    // always) or two columns (texts of the fixed rows only withFixedRows).
    void ExchangeRows(int row1, int row2, bool withFixedCols);
    void ExchangeCols(int col1, int col2, bool withFixedRows);

    // Repaints a range of cells (their visible part, grid lines included).
    void InvalidateRect(const TGridRect& range);
    void InvalidateCol(int col);
    void InvalidateRow(int row);

    // Sets the canvas font and brush colours of one cell for owner drawing.
    void SetCanvasColor(int col, int row, TGridDrawState state);

    // One-level undo of cell texts.
    void UpdateUndoString(const TGridRect& rect);
    bool CanUndo() const { return !m_undoStrings.IsEmpty(); }
    void ClearUndo() { m_undoStrings.Clear(); }
    // Exchanges the snapshot with the grid, so a second Undo redoes.
    void Undo();
    void SelectAll();
    // Copies a range as delimited text (delim 0 writes commas): the selection, or the whole
    // grid from the first scrollable cell (from cell 0, 0 withFixed). bReverse writes one line
    // per column.
    void CopyToClipboard(QChar delim, bool bReverse, bool bSelected, bool withFixed);
    void CutToClipboard(QChar delim, bool bReverse, bool bSelected);
    void PasteFromClipboard(QChar delim, bool bReverse, bool bFromCurrentCell, bool withFixed,
                            bool bSetRowCount, bool bSetColCount, bool bSizeUpOnly);
    // The clipboard text of a range, as CopyToClipboard puts it there.
    QString RangeText(const TGridRect& range, QChar delim, bool bReverse) const;
    // Writes delimited text into the grid as PasteFromClipboard does with clipboard text.
    void PasteText(const QString& text, QChar delim, bool bReverse, bool bFromCurrentCell, bool withFixed,
                   bool bSetRowCount, bool bSetColCount, bool bSizeUpOnly);

    // Copies the top cell of every column of the range into the cells below it.
    void FillDown(const TGridRect& rect);

    // Fill handle: while a drag runs, whether a cell lies in the range it starts from or in the
    // range it will cover.
    bool IsFillBaseRange(int col, int row) const { return m_isFilling && m_fillBaseRange.Contains(col, row); }
    bool IsFillRange(int col, int row) const { return m_isFilling && m_fillRange.Contains(col, row); }
    TGridRect FillBaseRange() const { return m_fillBaseRange; }
    TGridRect FillRange() const { return m_fillRange; }
    // Writes the series that continues baseRange into the rest of range (Ctrl swaps copying and
    // counting).
    void FillAuto(TShiftState shift, const TGridRect& baseRange, const TGridRect& range);
    // The text FillAuto would write into (col, row).
    void FillHint(TShiftState shift, const TGridRect& baseRange, const TGridRect& range, int col, int row,
                  QString& hint);

    // Sorts the data rows by SortCol with the default comparison, under a busy cursor.
    void Sort();
    // Rows by a comparison of two row indexes, by exchanging whole rows; the current row
    // stays on its content. The comparison may be left out when OnSort handles sorting.
    virtual void CustomSort(const TGridSortCompare& compare);
    // The default comparison of Sort: numbers by value before texts, with SortIgnoreCase and
    // SortReverse.
    int CompareRows(int row1, int row2) const;
    // The triangle at the right end of the sort column's header: up ascending, down reverse.
    void DrawSortMark(TColor markColor);

protected:
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    void SetEditText(int col, int row, const QString& value) override;
    void KeyDown(int& key, TShiftState shift) override;
    // In cell editing the grid's own Ctrl keys (select all, copy, fill down, paste, cut, undo)
    // act on its cells before any shortcut of the window around it.
    bool event(QEvent* event) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheelDown(TShiftState shift) override;
    bool DoMouseWheelUp(TShiftState shift) override;
    void CalcSizingState(int x, int y, TGridState& state, int& index) override;
    void FinishSizing(int x, int y) override;
    void UpdateScrollBars() override;
    void ScrollBarMoved(bool vertical, int value) override;
    void TopLeftChanged() override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TScrollRange ComputeRange(bool vertical);
    int PageCount(bool vertical) const;
    void PlaceChildren();
    TGridRect CopyRange(bool bSelected, bool withFixed) const;
    void FillPress(TShiftState shift);
    void FillDrag(TShiftState shift, int x, int y);
    void FillRelease(TShiftState shift);
    void FinishSortClick(TMouseButton button, int x, int y);
    // Hands an edit to the owner; when it is taken, the undo record holds what `record` held
    // before it. False when refused: nothing was written and the last undo stays.
    bool HandToOwner(const QString& name, const TGridRect& record, const std::vector<TGridCoord>& cells,
                     const QStringList& texts);
    // Writes an edit of the grid's own (a cut, a fill): handed to the owner when it keeps the
    // table, written here with its undo record otherwise.
    void EditCells(const QString& name, const TGridRect& record, const std::vector<TGridCoord>& cells,
                   const QStringList& texts);

    TScrollStyle m_scrollBars = TScrollStyle::ssBoth;
    int m_updateCount = 0;
    TGridFillMode m_fillMode = TGridFillMode::fmNone;
    TColor m_fillColor = clAppWorkSpace;
    std::uint32_t m_mouseDownTimer = 0;
    int m_sizingIndex1 = -1;
    TGridRect m_fillBaseRange{};
    TGridRect m_fillRange{};
    bool m_isFillPos = false;
    bool m_isFilling = false;
    // Range selection is switched off for a drag; whether it was on before.
    bool m_fillHadRangeSelect = false;
    TGridCoord m_mouseLeftDownPos{-1, -1};
    TStringList m_undoStrings;
    TGridRect m_undoSelection{};
    int m_undoColCount = 0;
    int m_undoRowCount = 0;
    bool m_fixedSizeEnabled = false;
    bool m_sortEnabled = false;
    bool m_sortWithFixed = false;
    int m_sortCol = -1;
    bool m_sortReverse = false;
    bool m_sortIgnoreCase = true;
    bool m_isSortPos = false;
    bool m_showCellHint = false;
    TScrollRange m_vRange;
    TScrollRange m_hRange;
    bool m_applyingScroll = false;
};
