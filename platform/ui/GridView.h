#pragma once

#include "platform/gfx/GraphicsTypes.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TStringList;

// How a string table is shown, without a window: column widths and row heights, the area the
// cells are laid out in, the scroll position, the current cell and the selection, the options,
// and the pixel geometry that follows from them. A view lays itself over a table it is given
// (SetTable) or, given none, over a private table of its own, so that a grid that is its own
// storage (most dialogs' grids) reads and writes cells through the view as through a table.
// It follows the table's reports: its current row and its row heights go with their rows, and
// what changed is repainted. Several views may show one table; a view whose table goes first
// falls back to an empty table of its own.
//
// Positions outside the table read as empty cells and writes to them are ignored.
class TStringGridView : public TTableListener
{
public:
    TStringGridView();
    ~TStringGridView() override;
    TStringGridView(const TStringGridView&) = delete;
    TStringGridView& operator=(const TStringGridView&) = delete;

    // The table shown, which the view may write; nullptr shows a new empty table of the view's
    // own. Widths of the columns both tables have stay; the current cell goes to the first
    // scrollable cell.
    void SetTable(TStringGridModel* table);
    // A table shown that only its owner writes (a document's table, written through the
    // document's command): the view reads it, and its own writes do nothing.
    void ShowTable(const TStringGridModel& table);
    const TStringGridModel& Table() const { return *m_table; }
    // The table shown when the view may write it; null while it shows a read-only table.
    TStringGridModel* WritableTable() { return m_writable; }
    // Whether the view shows a table of its own.
    bool OwnsTable() const { return m_table == m_own.get(); }
    // A view stands for its table wherever a table is read (the helpers that read cells), so a
    // grid that is its own storage is passed as it is.
    operator const TStringGridModel&() const { return *m_table; }

    // ---- the table's cells, as the table has them; writes reach only a table the view may
    // write ----

    int RowCount() const { return m_table->RowCount(); }
    virtual void SetRowCount(int value) { Write([&](TStringGridModel& t) { t.SetRowCount(value); }); }
    int ColCount() const { return m_table->ColCount(); }
    virtual void SetColCount(int value) { Write([&](TStringGridModel& t) { t.SetColCount(value); }); }
    int FixedRows() const { return m_table->FixedRows(); }
    virtual void SetFixedRows(int value) { Write([&](TStringGridModel& t) { t.SetFixedRows(value); }); }
    int FixedCols() const { return m_table->FixedCols(); }
    virtual void SetFixedCols(int value) { Write([&](TStringGridModel& t) { t.SetFixedCols(value); }); }
    QString Cells(int col, int row) const { return m_table->Cells(col, row); }
    void SetCells(int col, int row, const QString& text)
    {
        Write([&](TStringGridModel& t) { t.SetCells(col, row, text); });
    }
    TRowObject* RowObject(int row) const { return m_table->RowObject(row); }
    template <class T> T* RowObject(int row) const { return m_table->RowObject<T>(row); }
    void SetRowObject(int row, std::unique_ptr<TRowObject> object)
    {
        if (m_writable != nullptr)
            m_writable->SetRowObject(row, std::move(object));
    }
    std::unique_ptr<TRowObject> TakeRowObject(int row)
    {
        return m_writable != nullptr ? m_writable->TakeRowObject(row) : nullptr;
    }
    TStringList Rows(int row) const;
    void SetRows(int row, const TStringList& list);
    TStringList Cols(int col) const;
    void SetCols(int col, const TStringList& list);
    QStringList RowCells(int row) const { return m_table->RowCells(row); }
    void ClearRowCells(int row) { Write([&](TStringGridModel& t) { t.ClearRowCells(row); }); }
    int FindInColumn(int col, const QString& text, int fromRow = 0) const
    {
        return m_table->FindInColumn(col, text, fromRow);
    }
    // A row the view moves (the user's drag): moved by RowMover when the view has one (a
    // document's table moves its rows through the document's command), else by the table.
    virtual void MoveRow(int fromIndex, int toIndex)
    {
        if (RowMover)
            RowMover(fromIndex, toIndex);
        else
            Write([&](TStringGridModel& t) { t.MoveRow(fromIndex, toIndex); });
    }
    std::function<void(int fromIndex, int toIndex)> RowMover;
    virtual void MoveColumn(int fromIndex, int toIndex)
    {
        Write([&](TStringGridModel& t) { t.MoveColumn(fromIndex, toIndex); });
    }
    virtual void DeleteRow(int row) { Write([&](TStringGridModel& t) { t.DeleteRow(row); }); }
    virtual void DeleteColumn(int col) { Write([&](TStringGridModel& t) { t.DeleteColumn(col); }); }
    int DeleteRows(int firstRow, const std::function<bool(int row)>& drop)
    {
        return m_writable != nullptr ? m_writable->DeleteRows(firstRow, drop) : 0;
    }
    void ExchangeRows(int row1, int row2, int fromCol = 0)
    {
        Write([&](TStringGridModel& t) { t.ExchangeRows(row1, row2, fromCol); });
    }
    bool PermuteRows(const std::vector<int>& order, int fromCol = 0)
    {
        return m_writable != nullptr && m_writable->PermuteRows(order, fromCol);
    }
    bool InsertBlankRow(int row) { return m_writable != nullptr && m_writable->InsertBlankRow(row); }

    // ---- what the view keeps of its own ----

    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    int DefaultColWidth() const { return m_defaultColWidth; }
    // Gives every column the new width.
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    // Gives every row the new height.
    void SetDefaultRowHeight(int height);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int width);

    // The area the cells are laid out in; the widget keeps it equal to its viewport.
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    void SetClientSize(int width, int height);

    int TopRow() const { return m_topRow; }
    // Clamped to the scrollable rows.
    void SetTopRow(int row);
    int LeftCol() const { return m_leftCol; }
    void SetLeftCol(int col);
    // Scrollable rows (columns) shown whole from TopRow (LeftCol) on.
    int VisibleRowCount() const;
    int VisibleColCount() const;
    // Scrolls as little as needed to show the cell whole (as far as the client area allows).
    void ScrollIntoView(int col, int row);

    int Row() const { return m_current.Y; }
    void SetRow(int row) { FocusCell(m_current.X, row, true); }
    int Col() const { return m_current.X; }
    void SetCol(int col) { FocusCell(col, m_current.Y, true); }
    TGridCoord Current() const { return m_current; }
    TGridCoord Anchor() const { return m_anchor; }
    // Makes a scrollable cell current when SelectCell allows it and shows it. With moveAnchor
    // the selection collapses onto the cell; without it the selection spans from the anchor
    // (with goRangeSelect). Returns whether the cell is current now.
    bool FocusCell(int col, int row, bool moveAnchor);
    // The selected range; with goRowSelect it spans all scrollable columns.
    TGridRect Selection() const;
    // Selects a range of scrollable cells. The current cell stays where it is when it lies in
    // the range, else it moves to the range's top left corner without scrolling.
    void SetSelection(const TGridRect& rect);
    // Selects from a cell to the current cell; the current cell does not move.
    void SetAnchor(TGridCoord anchor);

    TGridOptions Options() const { return m_options; }
    virtual void SetOptions(TGridOptions options);

    // Pixel rectangle of a cell in the client area (right and bottom outside, grid line not
    // included); empty when the cell is scrolled away, lies outside the client area or does
    // not exist.
    TRect CellRect(int col, int row) const;
    // Visible part of a range of cells, grid lines included; empty when none of it shows.
    TRect BoxRect(const TGridRect& range) const;
    // The cell under a client position, (-1, -1) when there is none.
    TGridCoord MouseCoord(int x, int y) const;
    void MouseToCell(int x, int y, int& col, int& row) const;
    // Width of the fixed columns (height of the fixed rows), grid lines included.
    int FixedWidth() const;
    int FixedHeight() const;
    // Left (top) edge of a scrollable column (row) as it would lie when scrolled to; for
    // columns before LeftCol it lies before the fixed boundary.
    int ColumnStart(int col) const;
    int RowStart(int row) const;

    // A cell can be painted differently: what to repaint.
    virtual void InvalidateCell(int col, int row);
    virtual void InvalidateGrid() {}

    // The table's reports.
    void TableCellsChanged(const TGridRect& cells) override;
    void TableSizeChanged(int oldColCount, int oldRowCount) override;
    void TableFixedChanged() override;
    void TableRowMoved(int fromIndex, int toIndex) override;
    void TableColumnMoved(int fromIndex, int toIndex) override;
    void TableColumnDeleted(int col) override;
    void TableRowsDeleted(const std::vector<int>& newIndex) override;
    void TableRowsPermuted(const std::vector<int>& order) override;
    void TableRowsExchanged(int row1, int row2) override;
    void TableRowInserted(int row) override;
    void TableGoing() override;

protected:
    // Asked before a cell becomes current; false keeps the current cell.
    virtual bool SelectCell(int col, int row);
    virtual void TopLeftChanged() {}
    virtual void SizeChanged(int oldColCount, int oldRowCount);
    virtual void ColWidthsChanged() {}
    virtual void RowHeightsChanged() {}
    virtual void RowMoved(int fromIndex, int toIndex);
    virtual void ColumnMoved(int fromIndex, int toIndex);
    // The selection or the current cell changed from the old ones.
    virtual void SelectionMoved(const TGridRect& oldSelection, TGridCoord oldCurrent);
    // The user (or the program through FocusCell, SetRow, SetCol) made another cell current;
    // a current row that only went along with its row through a table operation is not told.
    virtual void CurrentCellChosen() {}

    // Extent of a column or row: the cells and their lines.
    int ColExtent(int col) const { return m_colWidths[static_cast<size_t>(col)] + m_gridLineWidth; }
    int RowExtent(int row) const { return m_rowHeights[static_cast<size_t>(row)] + m_gridLineWidth; }

private:
    void ClampCurrentAndSelection();
    void ClampTopLeft();
    int VisibleCount(bool vertical) const;
    // Puts the current cell (and with it a collapsed selection) on another row that its row
    // went to, without asking SelectCell: the row is the same, only its place changed.
    void CurrentRowWentTo(int row);

    // A change of the table shown, made when the view may write it.
    template <class F> void Write(F&& change)
    {
        if (m_writable != nullptr)
            change(*m_writable);
    }
    void Attach(const TStringGridModel* table, TStringGridModel* writable);
    void Replace(const TStringGridModel* table, TStringGridModel* writable);

    std::unique_ptr<TStringGridModel> m_own;
    const TStringGridModel* m_table = nullptr;
    // m_table when the view may write it, else null.
    TStringGridModel* m_writable = nullptr;
    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    int m_gridLineWidth = 1;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    // The fixed counts as last seen, to tell which of them a report changed.
    int m_seenFixedRows = 1;
    int m_seenFixedCols = 1;
    int m_topRow = 1;
    int m_leftCol = 1;
    TGridCoord m_current{1, 1};
    TGridCoord m_anchor{1, 1};
    TGridRect m_selection{1, 1, 1, 1};
    TGridOptions m_options = kDefaultGridOptions;
};
