/*
 * Keeps the view state of a grid (row and column sizes, scroll position, current cell, anchor and
 * selection) over a string table that it listens to. A change of the table arrives as a report;
 * the view brings its size lists and positions in step with it, then calls its hooks and asks for
 * a repaint. The size lists hold one entry per row and column of the table, which the unchecked
 * indexing relies on. Focus and selection calls share one current cell and anchor, while the
 * geometry methods turn cells into pixels and back, counting from the first scrolled row and
 * column.
 */
#include "platform/ui/GridView.h"

#include "platform/rtl/StringList.h"

#include <algorithm>

// A view starts on an empty table of its own, so the methods below can use m_table without testing
// it.
TStringGridView::TStringGridView() : m_own(std::make_unique<TStringGridModel>())
{
    Attach(m_own.get(), m_own.get());
}

TStringGridView::~TStringGridView()
{
    // Members are destroyed after this body, m_own among them. Leaving the listener list first
    // keeps a table that goes with the view from reporting to a view already half destroyed.
    if (m_table != nullptr)
        m_table->RemoveListener(this);
}

void TStringGridView::SetTable(TStringGridModel* table)
{
    // m_writable is compared too: a table shown read-only so far has to be attached again to
    // become writable. A null table always passes on to Replace, which makes a fresh empty one.
    if (table != nullptr && table == m_table && table == m_writable)
        return;
    Replace(table, table);
}

void TStringGridView::ShowTable(const TStringGridModel& table)
{
    if (&table == m_table && m_writable == nullptr)
        return;
    Replace(&table, nullptr);
}

// Switches tables in a fixed order: read the old counts for SizeChanged, leave the old table,
// attach the new one, and only then call the hooks, which so find the view complete. m_own stays
// null while a table from outside is shown.
void TStringGridView::Replace(const TStringGridModel* table, TStringGridModel* writable)
{
    const int oldCols = ColCount();
    const int oldRows = RowCount();
    m_table->RemoveListener(this);
    std::unique_ptr<TStringGridModel> old = std::move(m_own);
    if (table == nullptr) {
        m_own = std::make_unique<TStringGridModel>();
        table = writable = m_own.get();
    }
    Attach(table, writable);
    // A table of the view's own that it no longer shows goes only now: it reports nothing.
    old.reset();
    SizeChanged(oldCols, oldRows);
    TopLeftChanged();
    InvalidateGrid();
}

void TStringGridView::Attach(const TStringGridModel* table, TStringGridModel* writable)
{
    m_table = table;
    m_writable = writable;
    m_table->AddListener(this);
    // Column widths survive a change of table, with defaults only for added columns, whereas every
    // row height starts again at the default.
    m_colWidths.resize(static_cast<size_t>(ColCount()), m_defaultColWidth);
    m_rowHeights.assign(static_cast<size_t>(RowCount()), m_defaultRowHeight);
    m_seenFixedRows = FixedRows();
    m_seenFixedCols = FixedCols();
    m_topRow = FixedRows();
    m_leftCol = FixedCols();
    // The current cell and selection are kept from the table before, as far as they fit into the
    // new one.
    ClampCurrentAndSelection();
}

TStringList TStringGridView::Rows(int row) const
{
    return m_table->Rows(row);
}

void TStringGridView::SetRows(int row, const TStringList& list)
{
    Write([&](TStringGridModel& t) { t.SetRows(row, list); });
}

TStringList TStringGridView::Cols(int col) const
{
    return m_table->Cols(col);
}

void TStringGridView::SetCols(int col, const TStringList& list)
{
    Write([&](TStringGridModel& t) { t.SetCols(col, list); });
}

// ---- the table's reports ----------------------------------------------------------------------

void TStringGridView::TableCellsChanged(const TGridRect& cells)
{
    if (cells.Left == cells.Right && cells.Top == cells.Bottom)
        InvalidateCell(cells.Left, cells.Top);
    else
        InvalidateGrid();
}

void TStringGridView::TableSizeChanged(int oldColCount, int oldRowCount)
{
    // Sizes are added and cut at the end only. Reports of a deletion or insertion in the middle
    // therefore shift the entries themselves, before or after this one.
    m_colWidths.resize(static_cast<size_t>(ColCount()), m_defaultColWidth);
    m_rowHeights.resize(static_cast<size_t>(RowCount()), m_defaultRowHeight);
    ClampCurrentAndSelection();
    ClampTopLeft();
    SizeChanged(oldColCount, oldRowCount);
}

// The fixed counts seen last tell which direction changed, so a new fixed row count leaves the
// horizontal scroll position alone, and the other way round.
void TStringGridView::TableFixedChanged()
{
    // The scrollable part starts again at its first row (column).
    if (FixedRows() != m_seenFixedRows)
        m_topRow = FixedRows();
    if (FixedCols() != m_seenFixedCols)
        m_leftCol = FixedCols();
    m_seenFixedRows = FixedRows();
    m_seenFixedCols = FixedCols();
    ClampCurrentAndSelection();
    ClampTopLeft();
    TopLeftChanged();
    // The cell counts are the same before and after this report, so the current ones are passed as
    // the old ones.
    SizeChanged(ColCount(), RowCount());
    InvalidateGrid();
}

void TStringGridView::TableRowMoved(int fromIndex, int toIndex)
{
    auto from = m_rowHeights.begin() + fromIndex;
    auto to = m_rowHeights.begin() + toIndex;
    // The moved height goes to its new place and those between shift by one: heights a, b, c, d
    // with a move from 1 to 3 become a, c, d, b, and from 3 to 1 they become a, d, b, c.
    if (fromIndex < toIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    // This comes after the heights are in their new order, because scrolling the current row into
    // sight adds up row heights.
    CurrentRowWentTo(RowAfterMove(m_current.Y, fromIndex, toIndex));
    InvalidateGrid();
    RowMoved(fromIndex, toIndex);
}

// Only the widths go along with the columns. The current cell stays at its column index, unlike
// the current row in a row move.
void TStringGridView::TableColumnMoved(int fromIndex, int toIndex)
{
    auto from = m_colWidths.begin() + fromIndex;
    auto to = m_colWidths.begin() + toIndex;
    if (fromIndex < toIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    InvalidateGrid();
    ColumnMoved(fromIndex, toIndex);
}

void TStringGridView::TableColumnDeleted(int col)
{
    if (col >= 0 && col < static_cast<int>(m_colWidths.size())) {
        m_colWidths.erase(m_colWidths.begin() + col);
        // The list keeps its length until the count change follows and cuts the last entry. Widths
        // 10, 20, 30 without column 0 become 20, 30, default, and the cut then takes the default;
        // without this filler it would find the list already short.
        m_colWidths.push_back(m_defaultColWidth);
    }
    InvalidateGrid();
}

void TStringGridView::TableRowsDeleted(const std::vector<int>& newIndex)
{
    // Kept rows take their heights to their new indexes, and the tail holds defaults until the
    // count change cuts it. Heights 1, 2, 3 with newIndex 0, -1, 1 become 1, 3, default.
    std::vector<int> heights(m_rowHeights.size(), m_defaultRowHeight);
    for (size_t r = 0; r < newIndex.size() && r < m_rowHeights.size(); ++r) {
        if (newIndex[r] >= 0)
            heights[static_cast<size_t>(newIndex[r])] = m_rowHeights[r];
    }
    m_rowHeights.swap(heights);
    int remaining = 0;
    for (const int to : newIndex)
        remaining += to >= 0 ? 1 : 0;
    // RowCount() still gives the old count here, so the limit comes from the rows kept: with two
    // rows left, a current row deleted at the end goes to row 1 at most.
    CurrentRowWentTo(std::min(RowAfterDeletion(m_current.Y, newIndex), std::max(remaining - 1, 0)));
    InvalidateGrid();
}

void TStringGridView::TableRowsPermuted(const std::vector<int>& order)
{
    std::vector<int> heights(m_rowHeights.size(), m_defaultRowHeight);
    for (size_t to = 0; to < order.size() && to < heights.size(); ++to)
        heights[to] = m_rowHeights[static_cast<size_t>(order[to])];
    // Sorting rows of equal height is common, so the height hook is called only when some height
    // really changed.
    const bool changed = heights != m_rowHeights;
    m_rowHeights.swap(heights);
    if (changed)
        RowHeightsChanged();
    CurrentRowWentTo(RowAfterPermutation(m_current.Y, order));
    InvalidateGrid();
}

// The heights swap with the rows, but the current row stays at its index and so then holds the
// other row's data.
void TStringGridView::TableRowsExchanged(int row1, int row2)
{
    int& h1 = m_rowHeights[static_cast<size_t>(row1)];
    int& h2 = m_rowHeights[static_cast<size_t>(row2)];
    if (h1 != h2) {
        std::swap(h1, h2);
        RowHeightsChanged();
    }
    InvalidateGrid();
}

// With heights a, b, c and a new last entry n, an insertion at row 1 gives a, n, b, c.
void TStringGridView::TableRowInserted(int row)
{
    // The count grew first: the new row's height sits at the end and goes to its place.
    if (row >= 0 && row < static_cast<int>(m_rowHeights.size()))
        std::rotate(m_rowHeights.begin() + row, m_rowHeights.end() - 1, m_rowHeights.end());
    // The current row keeps its place: the row inserted there becomes current, as a grid
    // inserting a row for the user to fill in wants it.
    InvalidateGrid();
}

void TStringGridView::TableGoing()
{
    // The table is gone already as far as this view is concerned: no RemoveListener on it.
    const int oldCols = ColCount();
    const int oldRows = RowCount();
    m_own = std::make_unique<TStringGridModel>();
    Attach(m_own.get(), m_own.get());
    SizeChanged(oldCols, oldRows);
    TopLeftChanged();
    InvalidateGrid();
}

// Follows a row that the table moved. The selection shrinks to the current cell, and SelectCell is
// not asked, since the table has changed already and a refusal could not undo it. When the index
// stays the same, a selected range is left alone.
void TStringGridView::CurrentRowWentTo(int row)
{
    if (row == m_current.Y)
        return;
    const TGridRect oldSelection = Selection();
    const TGridCoord oldCurrent = m_current;
    m_current.Y = row;
    m_anchor = m_current;
    m_selection = GridRectFrom(m_anchor, m_current);
    ScrollIntoView(m_current.X, row);
    SelectionMoved(oldSelection, oldCurrent);
}

int TStringGridView::ColWidths(int col) const
{
    if (col < 0 || col >= ColCount())
        return 0;
    return m_colWidths[static_cast<size_t>(col)];
}

void TStringGridView::SetColWidths(int col, int width)
{
    if (col < 0 || col >= ColCount())
        return;
    width = std::max(0, width);
    if (m_colWidths[static_cast<size_t>(col)] == width)
        return;
    m_colWidths[static_cast<size_t>(col)] = width;
    ColWidthsChanged();
    InvalidateGrid();
}

int TStringGridView::RowHeights(int row) const
{
    if (row < 0 || row >= RowCount())
        return 0;
    return m_rowHeights[static_cast<size_t>(row)];
}

void TStringGridView::SetRowHeights(int row, int height)
{
    if (row < 0 || row >= RowCount())
        return;
    height = std::max(0, height);
    if (m_rowHeights[static_cast<size_t>(row)] == height)
        return;
    m_rowHeights[static_cast<size_t>(row)] = height;
    RowHeightsChanged();
    InvalidateGrid();
}

// Also overwrites widths set for single columns, not just those still at the old default.
void TStringGridView::SetDefaultColWidth(int width)
{
    m_defaultColWidth = std::max(0, width);
    std::fill(m_colWidths.begin(), m_colWidths.end(), m_defaultColWidth);
    ColWidthsChanged();
    InvalidateGrid();
}

void TStringGridView::SetDefaultRowHeight(int height)
{
    m_defaultRowHeight = std::max(0, height);
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), m_defaultRowHeight);
    RowHeightsChanged();
    InvalidateGrid();
}

void TStringGridView::SetGridLineWidth(int width)
{
    m_gridLineWidth = std::max(0, width);
    InvalidateGrid();
}

// Only stores the size; scroll position and repaint are left to the caller. While either side is
// 0, ScrollIntoView does nothing.
void TStringGridView::SetClientSize(int width, int height)
{
    m_clientWidth = std::max(0, width);
    m_clientHeight = std::max(0, height);
}

void TStringGridView::SetTopRow(int row)
{
    row = std::clamp(row, FixedRows(), RowCount() - 1);
    if (row == m_topRow)
        return;
    m_topRow = row;
    InvalidateGrid();
    TopLeftChanged();
}

void TStringGridView::SetLeftCol(int col)
{
    col = std::clamp(col, FixedCols(), ColCount() - 1);
    if (col == m_leftCol)
        return;
    m_leftCol = col;
    InvalidateGrid();
    TopLeftChanged();
}

// Counts the scrollable cells that show whole, from the first scrolled one on. With a grid line of
// 1 and extents of 21, a room of 100 holds four cells (16 left, 20 needed), while 104 holds five,
// the line of the fifth falling outside.
int TStringGridView::VisibleCount(bool vertical) const
{
    int room = vertical ? m_clientHeight - FixedHeight() : m_clientWidth - FixedWidth();
    const int first = vertical ? m_topRow : m_leftCol;
    const int count = vertical ? RowCount() : ColCount();
    int n = 0;
    for (int i = first; i < count; ++i) {
        const int extent = vertical ? RowExtent(i) : ColExtent(i);
        // The grid line after the last shown cell may fall outside: the cell still shows whole.
        if (extent - m_gridLineWidth > room)
            break;
        room -= extent;
        ++n;
    }
    return n;
}

int TStringGridView::VisibleRowCount() const
{
    return VisibleCount(true);
}

int TStringGridView::VisibleColCount() const
{
    return VisibleCount(false);
}

// Scrolls as little as needed, each direction on its own; fixed rows and columns need no
// scrolling.
void TStringGridView::ScrollIntoView(int col, int row)
{
    if (m_clientWidth <= 0 || m_clientHeight <= 0)
        return;
    if (row >= FixedRows() && row < RowCount()) {
        if (row < m_topRow) {
            SetTopRow(row);
        } else {
            // Lowest top row that still shows the row whole.
            int room = m_clientHeight - FixedHeight();
            // Walks up from the row while the rows above still fit. With a room of 100, heights of
            // 20 and extents of 21, row 10 leaves 80, then 59, 38 and 17, so the top is 7: a view
            // at 7 to 10 stays and one further up goes to 7. A row taller than the room becomes
            // the top row itself.
            int top = row;
            room -= RowHeights(row);
            while (top > FixedRows() && room - RowExtent(top - 1) >= 0) {
                room -= RowExtent(top - 1);
                --top;
            }
            if (m_topRow < top)
                SetTopRow(top);
        }
    }
    if (col >= FixedCols() && col < ColCount()) {
        if (col < m_leftCol) {
            SetLeftCol(col);
        } else {
            int room = m_clientWidth - FixedWidth();
            int left = col;
            room -= ColWidths(col);
            while (left > FixedCols() && room - ColExtent(left - 1) >= 0) {
                room -= ColExtent(left - 1);
                --left;
            }
            if (m_leftCol < left)
                SetLeftCol(left);
        }
    }
}

// Makes a cell current after clamping it to the scrollable part. SelectCell is asked only when the
// cell differs from the current one, and its refusal leaves everything as it was.
bool TStringGridView::FocusCell(int col, int row, bool moveAnchor)
{
    col = std::clamp(col, FixedCols(), ColCount() - 1);
    row = std::clamp(row, FixedRows(), RowCount() - 1);
    const TGridCoord target{col, row};
    const TGridRect oldSelection = Selection();
    const TGridCoord oldCurrent = m_current;
    if (target != m_current && !SelectCell(col, row))
        return false;
    m_current = target;
    // With moveAnchor false the anchor stays and the selection stretches from it to the new cell,
    // but only where the options allow ranges.
    if (moveAnchor || !(m_options & goRangeSelect))
        m_anchor = target;
    m_selection = GridRectFrom(m_anchor, m_current);
    ScrollIntoView(col, row);
    SelectionMoved(oldSelection, oldCurrent);
    // SelectionMoved is called also when nothing moved; this hook only for a new current cell.
    if (m_current != oldCurrent)
        CurrentCellChosen();
    return true;
}

// Row selection widens only the answer, not the stored range. Callers that report a change must
// therefore take the old selection from here, before they touch the state.
TGridRect TStringGridView::Selection() const
{
    TGridRect s = m_selection;
    if (m_options & goRowSelect) {
        s.Left = FixedCols();
        s.Right = ColCount() - 1;
    }
    return s;
}

// The corners may come in any order: 5, 7, 2, 3 selects columns 2 to 5 and rows 3 to 7. Neither
// SelectCell is asked nor the view scrolled. The current cell moves to the top left corner only
// when it lies outside the range.
void TStringGridView::SetSelection(const TGridRect& rect)
{
    const TGridRect oldSelection = Selection();
    const TGridCoord oldCurrent = m_current;
    TGridRect r{std::clamp(std::min(rect.Left, rect.Right), FixedCols(), ColCount() - 1),
                std::clamp(std::min(rect.Top, rect.Bottom), FixedRows(), RowCount() - 1),
                std::clamp(std::max(rect.Left, rect.Right), FixedCols(), ColCount() - 1),
                std::clamp(std::max(rect.Top, rect.Bottom), FixedRows(), RowCount() - 1)};
    m_selection = r;
    m_anchor = {r.Left, r.Top};
    if (!r.Contains(m_current.X, m_current.Y))
        m_current = m_anchor;
    SelectionMoved(oldSelection, oldCurrent);
}

void TStringGridView::SetAnchor(TGridCoord anchor)
{
    const TGridRect oldSelection = Selection();
    m_anchor = {std::clamp(anchor.X, FixedCols(), ColCount() - 1),
                std::clamp(anchor.Y, FixedRows(), RowCount() - 1)};
    m_selection = GridRectFrom(m_anchor, m_current);
    SelectionMoved(oldSelection, m_current);
}

void TStringGridView::SetOptions(TGridOptions options)
{
    if (options == m_options)
        return;
    m_options = options;
    // Without ranges a selection may not be larger than the current cell, so one left from before
    // shrinks to it.
    if (!(m_options & goRangeSelect)) {
        m_anchor = m_current;
        m_selection = GridRectFrom(m_current, m_current);
    }
    InvalidateGrid();
}

int TStringGridView::FixedWidth() const
{
    int w = 0;
    for (int c = 0; c < FixedCols(); ++c)
        w += ColExtent(c);
    return w;
}

int TStringGridView::FixedHeight() const
{
    int h = 0;
    for (int r = 0; r < FixedRows(); ++r)
        h += RowExtent(r);
    return h;
}

// Left edge of a column in the client area. With fixed columns 50 wide, a left column of 3 and
// extents of 40, column 5 starts at 130 and column 2 at 10, under the fixed part; callers have to
// sort out such hidden columns themselves.
int TStringGridView::ColumnStart(int col) const
{
    if (col < FixedCols()) {
        int x = 0;
        for (int c = 0; c < col; ++c)
            x += ColExtent(c);
        return x;
    }
    int x = FixedWidth();
    if (col >= m_leftCol) {
        for (int c = m_leftCol; c < col && x < m_clientWidth; ++c)
            x += ColExtent(c);
        // Far beyond the client area the exact position does not matter: it is off screen.
        if (x >= m_clientWidth)
            return std::max(x, m_clientWidth);
    } else {
        for (int c = col; c < m_leftCol; ++c)
            x -= ColExtent(c);
    }
    return x;
}

int TStringGridView::RowStart(int row) const
{
    if (row < FixedRows()) {
        int y = 0;
        for (int r = 0; r < row; ++r)
            y += RowExtent(r);
        return y;
    }
    int y = FixedHeight();
    if (row >= m_topRow) {
        for (int r = m_topRow; r < row && y < m_clientHeight; ++r)
            y += RowExtent(r);
        if (y >= m_clientHeight)
            return std::max(y, m_clientHeight);
    } else if (m_topRow - row < 4096) {
        for (int r = row; r < m_topRow; ++r)
            y -= RowExtent(r);
    } else {
        // For a row 4096 or more above the top row the heights are not added up, which would be
        // slow in a long table. The result only says that the row lies above the client area and
        // is no basis for measuring distances.
        y = -m_clientHeight - 1;
    }
    return y;
}

TRect TStringGridView::CellRect(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return {};
    if ((col >= FixedCols() && col < m_leftCol) || (row >= FixedRows() && row < m_topRow))
        return {};
    const int x = ColumnStart(col);
    const int y = RowStart(row);
    if (x >= m_clientWidth || y >= m_clientHeight)
        return {};
    // The rectangle leaves out the grid line and is not clipped, so a cell at the edge may reach
    // beyond the client area.
    return TRect(x, y, x + ColWidths(col), y + RowHeights(row));
}

TRect TStringGridView::BoxRect(const TGridRect& range) const
{
    TGridRect r{std::max(0, std::min(range.Left, range.Right)),
                std::max(0, std::min(range.Top, range.Bottom)),
                std::min(ColCount() - 1, std::max(range.Left, range.Right)),
                std::min(RowCount() - 1, std::max(range.Top, range.Bottom))};
    if (r.Right < r.Left || r.Bottom < r.Top)
        return {};
    // A range partly scrolled away starts at the first visible cell.
    if (r.Left < m_leftCol && r.Left >= FixedCols())
        r.Left = m_leftCol;
    if (r.Top < m_topRow && r.Top >= FixedRows())
        r.Top = m_topRow;
    // A scrollable range hidden as a whole turns inside out through the shift above: with a left
    // column of 5, columns 2 to 7 become 5 to 7, but 2 to 4 become 5 to 4.
    if (r.Right < r.Left || r.Bottom < r.Top)
        return {};
    if (r.Right >= FixedCols() && r.Right < m_leftCol)
        return {};
    if (r.Bottom >= FixedRows() && r.Bottom < m_topRow)
        return {};
    const int left = ColumnStart(r.Left);
    const int top = RowStart(r.Top);
    if (left >= m_clientWidth || top >= m_clientHeight)
        return {};
    // Extents take in the grid lines, unlike in CellRect. ColumnStart may stop adding early for a
    // far column, but its result is then at least the client width, so the clipped edge is still
    // exact.
    const int right = std::min(m_clientWidth, ColumnStart(r.Right) + ColExtent(r.Right));
    const int bottom = std::min(m_clientHeight, RowStart(r.Bottom) + RowExtent(r.Bottom));
    TRect rect(left, top, right, bottom);
    if (rect.IsEmpty())
        return {};
    return rect;
}

TGridCoord TStringGridView::MouseCoord(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_clientWidth || y >= m_clientHeight)
        return {-1, -1};
    int col = -1;
    int edge = 0;
    for (int c = 0; c < FixedCols() && col < 0; ++c) {
        edge += ColExtent(c);
        if (x < edge)
            col = c;
    }
    // The same running edge goes on from the fixed columns to the first scrolled one, which passes
    // over the hidden columns. With a fixed width of 50, a left column of 3 and extents of 40, x =
    // 95 passes the edges 50 and 90 and falls in column 4.
    for (int c = m_leftCol; c < ColCount() && col < 0 && edge <= x; ++c) {
        edge += ColExtent(c);
        if (x < edge)
            col = c;
    }
    int row = -1;
    edge = 0;
    for (int r = 0; r < FixedRows() && row < 0; ++r) {
        edge += RowExtent(r);
        if (y < edge)
            row = r;
    }
    for (int r = m_topRow; r < RowCount() && row < 0 && edge <= y; ++r) {
        edge += RowExtent(r);
        if (y < edge)
            row = r;
    }
    // A point beyond the last column or row hits no cell, even if the other direction found one.
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

void TStringGridView::MouseToCell(int x, int y, int& col, int& row) const
{
    const TGridCoord c = MouseCoord(x, y);
    col = c.X;
    row = c.Y;
}

void TStringGridView::InvalidateCell(int, int) {}

bool TStringGridView::SelectCell(int, int)
{
    return true;
}

// TableSizeChanged asks for no repaint of its own and relies on this one.
void TStringGridView::SizeChanged(int, int)
{
    InvalidateGrid();
}

void TStringGridView::RowMoved(int, int) {}

void TStringGridView::ColumnMoved(int, int) {}

void TStringGridView::SelectionMoved(const TGridRect&, TGridCoord) {}

// std::clamp needs its lower bound not above the upper one, which holds because a table keeps at
// least one scrollable row and column. Both corners are clamped singly: rows 3 to 8 in a table cut
// to 6 rows become 3 to 5, and rows 7 to 8 become row 5 alone.
void TStringGridView::ClampCurrentAndSelection()
{
    auto clampCoord = [&](TGridCoord& c) {
        c.X = std::clamp(c.X, FixedCols(), ColCount() - 1);
        c.Y = std::clamp(c.Y, FixedRows(), RowCount() - 1);
    };
    clampCoord(m_current);
    clampCoord(m_anchor);
    TGridCoord a{m_selection.Left, m_selection.Top};
    TGridCoord b{m_selection.Right, m_selection.Bottom};
    clampCoord(a);
    clampCoord(b);
    m_selection = GridRectFrom(a, b);
}

void TStringGridView::ClampTopLeft()
{
    const int top = std::clamp(m_topRow, FixedRows(), RowCount() - 1);
    const int left = std::clamp(m_leftCol, FixedCols(), ColCount() - 1);
    if (top != m_topRow || left != m_leftCol) {
        // Both positions are set before the single call of the hook, so it does not see one new
        // and one outdated.
        m_topRow = top;
        m_leftCol = left;
        TopLeftChanged();
    }
}
