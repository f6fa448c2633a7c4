#pragma once

#include "platform/gfx/GraphicsTypes.h"
#include "platform/ui/GridTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class TStringList;

// Allocates the large cell blocks of long tables on huge pages where the system offers them:
// a long table is filled once, and on small pages most of that time goes into the first touch
// of each page.
template <class T>
struct TBigBlockAllocator
{
    using value_type = T;
    TBigBlockAllocator() = default;
    template <class U>
    TBigBlockAllocator(const TBigBlockAllocator<U>&)
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeBlock(p, n * sizeof(T)); }
    friend bool operator==(const TBigBlockAllocator&, const TBigBlockAllocator&) { return true; }

    static void* AllocateBlock(std::size_t bytes);
    static void FreeBlock(void* p, std::size_t bytes);
};

// What a table keeps beside the texts of one of its rows (a block's data, a text's font). The
// table owns it: it moves with its row through every row operation of the table and is freed
// when the row goes or gets another one.
class TRowObject
{
public:
    virtual ~TRowObject();
};

// Everything a string grid is besides its window: the cells and row objects, the counts,
// column widths and row heights, the scroll position, the current cell and the selection, and
// the pixel geometry of a client area of a given size. The widget lays itself over it; code
// that only reads and writes tables works on this class and needs no window at all.
//
// Counts never drop below the fixed counts + 1, so every grid keeps one scrollable row and
// column. Positions outside the grid read as empty cells and writes to them are ignored.
class TStringGridModel
{
public:
    TStringGridModel();
    virtual ~TStringGridModel();
    TStringGridModel(const TStringGridModel&) = delete;
    TStringGridModel& operator=(const TStringGridModel&) = delete;

    int RowCount() const { return m_rowCount; }
    // A value not above FixedRows becomes FixedRows + 1. Rows are added or dropped at the end;
    // the objects of dropped rows are freed. A count that would take the grid beyond 50
    // million cells is cut to fit.
    virtual void SetRowCount(int value);
    int ColCount() const { return m_colCount; }
    virtual void SetColCount(int value);
    int FixedRows() const { return m_fixedRows; }
    // A fixed count that would leave no scrollable row adds a row.
    virtual void SetFixedRows(int value);
    int FixedCols() const { return m_fixedCols; }
    virtual void SetFixedCols(int value);

    const QString& Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // The object a row holds, nullptr for none or a row outside the table; the typed form
    // answers nullptr also for an object of another type.
    TRowObject* RowObject(int row) const;
    template <class T>
    T* RowObject(int row) const
    {
        return dynamic_cast<T*>(RowObject(row));
    }
    // Gives a row its object, freeing the one it held; an object for a row outside the table
    // is freed at once.
    void SetRowObject(int row, std::unique_ptr<TRowObject> object);
    // Hands a row's object to the caller; the row holds none afterwards.
    std::unique_ptr<TRowObject> TakeRowObject(int row);
    // A copy of one row (column) as a list of texts; setting writes the list's entries from
    // column (row) 0 and leaves cells beyond the list (and the row objects) as they are.
    TStringList Rows(int row) const;
    void SetRows(int row, const TStringList& list);
    TStringList Cols(int col) const;
    void SetCols(int col, const TStringList& list);
    // The texts of one row from column 0 on, one entry a column (empty ones for a row outside
    // the grid): the plain form the tables' row readers take.
    QStringList RowCells(int row) const;
    // Empties the texts of a whole row and frees its object.
    void ClearRowCells(int row);
    // The first row from `fromRow` on whose cell in column `col` is `text`, -1 for none. The
    // grid keeps a hash of the column searched last, in step with every change of its cells
    // and rows, so a long table looked up row after row (a block per line of a data file) is
    // not scanned at every look-up. An empty text is looked for by a scan.
    int FindInColumn(int col, const QString& text, int fromRow = 0) const;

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

    // Moves a row (column) with its cells, object and height (width) to another index.
    virtual void MoveRow(int fromIndex, int toIndex);
    virtual void MoveColumn(int fromIndex, int toIndex);
    // Removes a row (column) when the grid keeps a scrollable one afterwards.
    virtual void DeleteRow(int row);
    virtual void DeleteColumn(int col);
    // Removes every row from `firstRow` on for which `drop` answers true, in one pass: the rows
    // kept move up in their order with their cells, objects and heights. Rows that would leave
    // the grid without a scrollable one stay (the last ones asked for). The current row moves
    // with its row; a current row that went becomes the row now in its place. Answers how many
    // rows went.
    int DeleteRows(int firstRow, const std::function<bool(int row)>& drop);
    // Swaps two rows: their texts from column fromCol on, their heights and their objects (an
    // object belongs to the row's data, so it goes along also when leading columns stay).
    void ExchangeRows(int row1, int row2, int fromCol = 0);
    // Reorders the rows at once: row i receives what row order[i] held (texts from column
    // fromCol on, height and object), for every row of the table. The current row moves with
    // its content. An order that is not a permutation of all rows changes nothing and answers
    // false.
    bool PermuteRows(const std::vector<int>& order, int fromCol = 0);
    // Adds an empty row without object at `row`; the rows from there on move down one with
    // their objects and heights. Nothing is told of moved rows (RowMoved): the rows keep their
    // order. False when the table cannot grow or the row lies outside 0..RowCount().
    bool InsertBlankRow(int row);

    // A cell can be painted differently: what to repaint.
    virtual void InvalidateCell(int col, int row);
    virtual void InvalidateGrid() {}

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

    // Extent of a column or row: the cells and their lines.
    int ColExtent(int col) const { return m_colWidths[static_cast<size_t>(col)] + m_gridLineWidth; }
    int RowExtent(int row) const { return m_rowHeights[static_cast<size_t>(row)] + m_gridLineWidth; }

private:
    // Index of a cell in the storage, -1 outside the grid.
    std::ptrdiff_t CellIndex(int col, int row) const;
    void ReshapeColumns(int oldCount, int newCount);
    void ClampCurrentAndSelection();
    void ClampTopLeft();
    int VisibleCount(bool vertical) const;
    // The look-up index of FindInColumn: for each non-empty text of the column its first row
    // and how many rows hold it. Dropped by changes it cannot follow cheaply (rows moved or
    // deleted in the middle, columns changed) and built again by the next look-up.
    struct TKeyEntry
    {
        int FirstRow = 0;
        int Count = 0;
    };
    void BuildKeyIndex() const;
    void DropKeyIndex();
    void KeyAdded(const QString& text, int row);
    void KeyRemoved(const QString& text, int row);
    void KeyChanged(int col, int row, const QString& text);

    // All cell texts row by row in one block: a long table costs one allocation, not one per
    // row. Row objects sit in a list made only when the first object is set (then one entry a
    // row), so tables of plain text do not pay for them.
    std::vector<QString, TBigBlockAllocator<QString>> m_texts;
    std::vector<std::unique_ptr<TRowObject>> m_rowObjects;
    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    int m_rowCount = 5;
    int m_colCount = 5;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    int m_gridLineWidth = 1;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_topRow = 1;
    int m_leftCol = 1;
    TGridCoord m_current{1, 1};
    TGridCoord m_anchor{1, 1};
    TGridRect m_selection{1, 1, 1, 1};
    TGridOptions m_options = kDefaultGridOptions;
    mutable int m_keyCol = -1;
    mutable bool m_keyIndexValid = false;
    mutable QHash<QString, TKeyEntry> m_keyIndex;
};
