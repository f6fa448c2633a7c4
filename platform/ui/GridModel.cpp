#include "platform/ui/GridModel.h"

#include "platform/rtl/StringList.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>
#include <type_traits>

namespace {

const QString kEmptyText;

// The most cells a grid holds. A pasted text with a million fields in a long table would
// otherwise ask for more memory than any machine has; such a count is cut to what fits.
constexpr long long kMaxCells = 50'000'000;

int CapCount(int value, int other)
{
    const long long most = std::max(1LL, kMaxCells / std::max(1, other));
    return static_cast<int>(std::min<long long>(value, most));
}

// Blocks from this size on go to huge pages.
constexpr std::size_t kBigBlock = std::size_t(8) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;

void* AllocateCells(std::size_t bytes)
{
    if (bytes < kBigBlock)
        return ::operator new(bytes);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void FreeCells(void* p, std::size_t bytes)
{
    if (bytes < kBigBlock)
        ::operator delete(p);
    else
        std::free(p);
}

} // namespace

template <class T>
void* TBigBlockAllocator<T>::AllocateBlock(std::size_t bytes)
{
    return AllocateCells(bytes);
}

template <class T>
void TBigBlockAllocator<T>::FreeBlock(void* p, std::size_t bytes)
{
    FreeCells(p, bytes);
}

template struct TBigBlockAllocator<QString>;

TRowObject::~TRowObject() = default;

TStringGridModel::TStringGridModel()
{
    m_texts.resize(static_cast<size_t>(m_rowCount) * static_cast<size_t>(m_colCount));
    m_colWidths.assign(static_cast<size_t>(m_colCount), m_defaultColWidth);
    m_rowHeights.assign(static_cast<size_t>(m_rowCount), m_defaultRowHeight);
}

TStringGridModel::~TStringGridModel() = default;

void TStringGridModel::SetRowCount(int value)
{
    if (value <= m_fixedRows)
        value = m_fixedRows + 1;
    value = std::max(m_fixedRows + 1, CapCount(value, m_colCount));
    if (value == m_rowCount)
        return;
    const int old = m_rowCount;
    // Rows dropped from the end leave the look-up index; rows added are empty and not in it.
    if (m_keyIndexValid && m_keyCol < m_colCount) {
        for (int r = old - 1; r >= value; --r)
            KeyRemoved(m_texts[static_cast<size_t>(r) * m_colCount + m_keyCol], r);
    }
    m_rowCount = value;
    const size_t cells = static_cast<size_t>(value) * static_cast<size_t>(m_colCount);
    m_texts.resize(cells);
    if (!m_rowObjects.empty())
        m_rowObjects.resize(static_cast<size_t>(value));
    m_rowHeights.resize(static_cast<size_t>(value), m_defaultRowHeight);
    ClampCurrentAndSelection();
    ClampTopLeft();
    SizeChanged(m_colCount, old);
}

void TStringGridModel::SetColCount(int value)
{
    if (value <= m_fixedCols)
        value = m_fixedCols + 1;
    value = std::max(m_fixedCols + 1, CapCount(value, m_rowCount));
    if (value == m_colCount)
        return;
    const int old = m_colCount;
    DropKeyIndex();
    m_colCount = value;
    ReshapeColumns(old, value);
    m_colWidths.resize(static_cast<size_t>(value), m_defaultColWidth);
    ClampCurrentAndSelection();
    ClampTopLeft();
    SizeChanged(old, m_rowCount);
}

void TStringGridModel::SetFixedRows(int value)
{
    value = std::max(0, value);
    if (value == m_fixedRows)
        return;
    if (value >= m_rowCount)
        SetRowCount(value + 1);
    m_fixedRows = value;
    // The scrollable part starts again at its first row.
    m_topRow = value;
    ClampCurrentAndSelection();
    ClampTopLeft();
    TopLeftChanged();
    InvalidateGrid();
}

void TStringGridModel::SetFixedCols(int value)
{
    value = std::max(0, value);
    if (value == m_fixedCols)
        return;
    if (value >= m_colCount)
        SetColCount(value + 1);
    m_fixedCols = value;
    m_leftCol = value;
    ClampCurrentAndSelection();
    ClampTopLeft();
    TopLeftChanged();
    InvalidateGrid();
}

std::ptrdiff_t TStringGridModel::CellIndex(int col, int row) const
{
    if (row < 0 || row >= m_rowCount || col < 0 || col >= m_colCount)
        return -1;
    return static_cast<std::ptrdiff_t>(row) * m_colCount + col;
}

void TStringGridModel::ReshapeColumns(int oldCount, int newCount)
{
    const int keep = std::min(oldCount, newCount);
    auto reshape = [&](auto& v) {
        std::remove_reference_t<decltype(v)> out(static_cast<size_t>(m_rowCount) *
                                                 static_cast<size_t>(newCount));
        for (int r = 0; r < m_rowCount; ++r)
            for (int c = 0; c < keep; ++c)
                out[static_cast<size_t>(r) * newCount + c] =
                    std::move(v[static_cast<size_t>(r) * oldCount + c]);
        v.swap(out);
    };
    reshape(m_texts);
}

const QString& TStringGridModel::Cells(int col, int row) const
{
    const std::ptrdiff_t i = CellIndex(col, row);
    return i < 0 ? kEmptyText : m_texts[static_cast<size_t>(i)];
}

void TStringGridModel::SetCells(int col, int row, const QString& text)
{
    const std::ptrdiff_t i = CellIndex(col, row);
    if (i < 0)
        return;
    KeyChanged(col, row, text);
    m_texts[static_cast<size_t>(i)] = text;
    InvalidateCell(col, row);
}

TRowObject* TStringGridModel::RowObject(int row) const
{
    if (row < 0 || row >= m_rowCount || m_rowObjects.empty())
        return nullptr;
    return m_rowObjects[static_cast<size_t>(row)].get();
}

void TStringGridModel::SetRowObject(int row, std::unique_ptr<TRowObject> object)
{
    if (row < 0 || row >= m_rowCount)
        return;
    if (m_rowObjects.empty()) {
        if (!object)
            return;
        m_rowObjects.resize(static_cast<size_t>(m_rowCount));
    }
    m_rowObjects[static_cast<size_t>(row)] = std::move(object);
}

std::unique_ptr<TRowObject> TStringGridModel::TakeRowObject(int row)
{
    if (row < 0 || row >= m_rowCount || m_rowObjects.empty())
        return nullptr;
    return std::move(m_rowObjects[static_cast<size_t>(row)]);
}

TStringList TStringGridModel::Rows(int row) const
{
    TStringList list;
    if (row < 0 || row >= m_rowCount)
        return list;
    for (int c = 0; c < m_colCount; ++c)
        list.Add(Cells(c, row));
    return list;
}

QStringList TStringGridModel::RowCells(int row) const
{
    QStringList cells;
    cells.reserve(m_colCount);
    for (int c = 0; c < m_colCount; ++c)
        cells.append(Cells(c, row));
    return cells;
}

void TStringGridModel::SetRows(int row, const TStringList& list)
{
    if (row < 0 || row >= m_rowCount)
        return;
    const int n = std::min(list.Count(), m_colCount);
    for (int c = 0; c < n; ++c) {
        KeyChanged(c, row, list[c]);
        m_texts[static_cast<size_t>(CellIndex(c, row))] = list[c];
        InvalidateCell(c, row);
    }
}

TStringList TStringGridModel::Cols(int col) const
{
    TStringList list;
    if (col < 0 || col >= m_colCount)
        return list;
    for (int r = 0; r < m_rowCount; ++r)
        list.Add(Cells(col, r));
    return list;
}

void TStringGridModel::SetCols(int col, const TStringList& list)
{
    if (col < 0 || col >= m_colCount)
        return;
    if (col == m_keyCol)
        DropKeyIndex();
    const int n = std::min(list.Count(), m_rowCount);
    for (int r = 0; r < n; ++r) {
        m_texts[static_cast<size_t>(CellIndex(col, r))] = list[r];
        InvalidateCell(col, r);
    }
}

void TStringGridModel::ClearRowCells(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    KeyChanged(m_keyCol, row, QString());
    for (int c = 0; c < m_colCount; ++c) {
        m_texts[static_cast<size_t>(CellIndex(c, row))].clear();
        InvalidateCell(c, row);
    }
    if (!m_rowObjects.empty())
        m_rowObjects[static_cast<size_t>(row)].reset();
}

int TStringGridModel::FindInColumn(int col, const QString& text, int fromRow) const
{
    if (col < 0 || col >= m_colCount)
        return -1;
    fromRow = std::max(fromRow, 0);
    const auto scan = [&]() {
        for (int r = fromRow; r < m_rowCount; ++r) {
            if (m_texts[static_cast<size_t>(r) * m_colCount + col] == text)
                return r;
        }
        return -1;
    };
    if (text.isEmpty())
        return scan();
    if (col != m_keyCol) {
        m_keyCol = col;
        m_keyIndexValid = false;
    }
    if (!m_keyIndexValid)
        BuildKeyIndex();
    const auto it = m_keyIndex.constFind(text);
    if (it == m_keyIndex.cend())
        return -1;
    if (it->FirstRow >= fromRow)
        return it->FirstRow;
    // The first one lies before the rows asked about (a template row above the table, say).
    return it->Count == 1 ? -1 : scan();
}

void TStringGridModel::BuildKeyIndex() const
{
    m_keyIndex.clear();
    m_keyIndex.reserve(m_rowCount);
    for (int r = 0; r < m_rowCount; ++r) {
        const QString& text = m_texts[static_cast<size_t>(r) * m_colCount + m_keyCol];
        if (text.isEmpty())
            continue;
        TKeyEntry& e = m_keyIndex[text];
        if (e.Count++ == 0)
            e.FirstRow = r;
    }
    m_keyIndexValid = true;
}

void TStringGridModel::DropKeyIndex()
{
    m_keyIndexValid = false;
    m_keyIndex.clear();
}

void TStringGridModel::KeyAdded(const QString& text, int row)
{
    if (text.isEmpty())
        return;
    TKeyEntry& e = m_keyIndex[text];
    e.FirstRow = e.Count == 0 ? row : std::min(e.FirstRow, row);
    ++e.Count;
}

void TStringGridModel::KeyRemoved(const QString& text, int row)
{
    if (text.isEmpty())
        return;
    const auto it = m_keyIndex.find(text);
    if (it == m_keyIndex.end()) {
        DropKeyIndex();
        return;
    }
    if (--it->Count == 0)
        m_keyIndex.erase(it);
    else if (it->FirstRow == row)
        // Which of the others comes first is not known without a scan.
        DropKeyIndex();
}

void TStringGridModel::KeyChanged(int col, int row, const QString& text)
{
    if (!m_keyIndexValid || col != m_keyCol)
        return;
    const QString& old = m_texts[static_cast<size_t>(row) * m_colCount + col];
    if (old == text)
        return;
    KeyRemoved(old, row);
    if (m_keyIndexValid)
        KeyAdded(text, row);
}

int TStringGridModel::ColWidths(int col) const
{
    if (col < 0 || col >= m_colCount)
        return 0;
    return m_colWidths[static_cast<size_t>(col)];
}

void TStringGridModel::SetColWidths(int col, int width)
{
    if (col < 0 || col >= m_colCount)
        return;
    width = std::max(0, width);
    if (m_colWidths[static_cast<size_t>(col)] == width)
        return;
    m_colWidths[static_cast<size_t>(col)] = width;
    ColWidthsChanged();
    InvalidateGrid();
}

int TStringGridModel::RowHeights(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    return m_rowHeights[static_cast<size_t>(row)];
}

void TStringGridModel::SetRowHeights(int row, int height)
{
    if (row < 0 || row >= m_rowCount)
        return;
    height = std::max(0, height);
    if (m_rowHeights[static_cast<size_t>(row)] == height)
        return;
    m_rowHeights[static_cast<size_t>(row)] = height;
    RowHeightsChanged();
    InvalidateGrid();
}

void TStringGridModel::SetDefaultColWidth(int width)
{
    m_defaultColWidth = std::max(0, width);
    std::fill(m_colWidths.begin(), m_colWidths.end(), m_defaultColWidth);
    ColWidthsChanged();
    InvalidateGrid();
}

void TStringGridModel::SetDefaultRowHeight(int height)
{
    m_defaultRowHeight = std::max(0, height);
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), m_defaultRowHeight);
    RowHeightsChanged();
    InvalidateGrid();
}

void TStringGridModel::SetGridLineWidth(int width)
{
    m_gridLineWidth = std::max(0, width);
    InvalidateGrid();
}

void TStringGridModel::SetClientSize(int width, int height)
{
    m_clientWidth = std::max(0, width);
    m_clientHeight = std::max(0, height);
}

void TStringGridModel::SetTopRow(int row)
{
    row = std::clamp(row, m_fixedRows, m_rowCount - 1);
    if (row == m_topRow)
        return;
    m_topRow = row;
    InvalidateGrid();
    TopLeftChanged();
}

void TStringGridModel::SetLeftCol(int col)
{
    col = std::clamp(col, m_fixedCols, m_colCount - 1);
    if (col == m_leftCol)
        return;
    m_leftCol = col;
    InvalidateGrid();
    TopLeftChanged();
}

int TStringGridModel::VisibleCount(bool vertical) const
{
    int room = vertical ? m_clientHeight - FixedHeight() : m_clientWidth - FixedWidth();
    const int first = vertical ? m_topRow : m_leftCol;
    const int count = vertical ? m_rowCount : m_colCount;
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

int TStringGridModel::VisibleRowCount() const
{
    return VisibleCount(true);
}

int TStringGridModel::VisibleColCount() const
{
    return VisibleCount(false);
}

void TStringGridModel::ScrollIntoView(int col, int row)
{
    if (m_clientWidth <= 0 || m_clientHeight <= 0)
        return;
    if (row >= m_fixedRows && row < m_rowCount) {
        if (row < m_topRow) {
            SetTopRow(row);
        } else {
            // Lowest top row that still shows the row whole.
            int room = m_clientHeight - FixedHeight();
            int top = row;
            room -= RowHeights(row);
            while (top > m_fixedRows && room - RowExtent(top - 1) >= 0) {
                room -= RowExtent(top - 1);
                --top;
            }
            if (m_topRow < top)
                SetTopRow(top);
        }
    }
    if (col >= m_fixedCols && col < m_colCount) {
        if (col < m_leftCol) {
            SetLeftCol(col);
        } else {
            int room = m_clientWidth - FixedWidth();
            int left = col;
            room -= ColWidths(col);
            while (left > m_fixedCols && room - ColExtent(left - 1) >= 0) {
                room -= ColExtent(left - 1);
                --left;
            }
            if (m_leftCol < left)
                SetLeftCol(left);
        }
    }
}

bool TStringGridModel::FocusCell(int col, int row, bool moveAnchor)
{
    col = std::clamp(col, m_fixedCols, m_colCount - 1);
    row = std::clamp(row, m_fixedRows, m_rowCount - 1);
    const TGridCoord target{col, row};
    const TGridRect oldSelection = Selection();
    const TGridCoord oldCurrent = m_current;
    if (target != m_current && !SelectCell(col, row))
        return false;
    m_current = target;
    if (moveAnchor || !(m_options & goRangeSelect))
        m_anchor = target;
    m_selection = GridRectFrom(m_anchor, m_current);
    ScrollIntoView(col, row);
    SelectionMoved(oldSelection, oldCurrent);
    return true;
}

TGridRect TStringGridModel::Selection() const
{
    TGridRect s = m_selection;
    if (m_options & goRowSelect) {
        s.Left = m_fixedCols;
        s.Right = m_colCount - 1;
    }
    return s;
}

void TStringGridModel::SetSelection(const TGridRect& rect)
{
    const TGridRect oldSelection = Selection();
    const TGridCoord oldCurrent = m_current;
    TGridRect r{std::clamp(std::min(rect.Left, rect.Right), m_fixedCols, m_colCount - 1),
                std::clamp(std::min(rect.Top, rect.Bottom), m_fixedRows, m_rowCount - 1),
                std::clamp(std::max(rect.Left, rect.Right), m_fixedCols, m_colCount - 1),
                std::clamp(std::max(rect.Top, rect.Bottom), m_fixedRows, m_rowCount - 1)};
    m_selection = r;
    m_anchor = {r.Left, r.Top};
    if (!r.Contains(m_current.X, m_current.Y))
        m_current = m_anchor;
    SelectionMoved(oldSelection, oldCurrent);
}

void TStringGridModel::SetAnchor(TGridCoord anchor)
{
    const TGridRect oldSelection = Selection();
    m_anchor = {std::clamp(anchor.X, m_fixedCols, m_colCount - 1),
                std::clamp(anchor.Y, m_fixedRows, m_rowCount - 1)};
    m_selection = GridRectFrom(m_anchor, m_current);
    SelectionMoved(oldSelection, m_current);
}

void TStringGridModel::SetOptions(TGridOptions options)
{
    if (options == m_options)
        return;
    m_options = options;
    if (!(m_options & goRangeSelect)) {
        m_anchor = m_current;
        m_selection = GridRectFrom(m_current, m_current);
    }
    InvalidateGrid();
}

int TStringGridModel::FixedWidth() const
{
    int w = 0;
    for (int c = 0; c < m_fixedCols; ++c)
        w += ColExtent(c);
    return w;
}

int TStringGridModel::FixedHeight() const
{
    int h = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        h += RowExtent(r);
    return h;
}

int TStringGridModel::ColumnStart(int col) const
{
    if (col < m_fixedCols) {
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

int TStringGridModel::RowStart(int row) const
{
    if (row < m_fixedRows) {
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
        y = -m_clientHeight - 1;
    }
    return y;
}

TRect TStringGridModel::CellRect(int col, int row) const
{
    if (col < 0 || col >= m_colCount || row < 0 || row >= m_rowCount)
        return {};
    if ((col >= m_fixedCols && col < m_leftCol) || (row >= m_fixedRows && row < m_topRow))
        return {};
    const int x = ColumnStart(col);
    const int y = RowStart(row);
    if (x >= m_clientWidth || y >= m_clientHeight)
        return {};
    return TRect(x, y, x + ColWidths(col), y + RowHeights(row));
}

TRect TStringGridModel::BoxRect(const TGridRect& range) const
{
    TGridRect r{std::max(0, std::min(range.Left, range.Right)),
                std::max(0, std::min(range.Top, range.Bottom)),
                std::min(m_colCount - 1, std::max(range.Left, range.Right)),
                std::min(m_rowCount - 1, std::max(range.Top, range.Bottom))};
    if (r.Right < r.Left || r.Bottom < r.Top)
        return {};
    // A range partly scrolled away starts at the first visible cell.
    if (r.Left < m_leftCol && r.Left >= m_fixedCols)
        r.Left = m_leftCol;
    if (r.Top < m_topRow && r.Top >= m_fixedRows)
        r.Top = m_topRow;
    if (r.Right < r.Left || r.Bottom < r.Top)
        return {};
    if (r.Right >= m_fixedCols && r.Right < m_leftCol)
        return {};
    if (r.Bottom >= m_fixedRows && r.Bottom < m_topRow)
        return {};
    const int left = ColumnStart(r.Left);
    const int top = RowStart(r.Top);
    if (left >= m_clientWidth || top >= m_clientHeight)
        return {};
    const int right = std::min(m_clientWidth, ColumnStart(r.Right) + ColExtent(r.Right));
    const int bottom = std::min(m_clientHeight, RowStart(r.Bottom) + RowExtent(r.Bottom));
    TRect rect(left, top, right, bottom);
    if (rect.IsEmpty())
        return {};
    return rect;
}

TGridCoord TStringGridModel::MouseCoord(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_clientWidth || y >= m_clientHeight)
        return {-1, -1};
    int col = -1;
    int edge = 0;
    for (int c = 0; c < m_fixedCols && col < 0; ++c) {
        edge += ColExtent(c);
        if (x < edge)
            col = c;
    }
    for (int c = m_leftCol; c < m_colCount && col < 0 && edge <= x; ++c) {
        edge += ColExtent(c);
        if (x < edge)
            col = c;
    }
    int row = -1;
    edge = 0;
    for (int r = 0; r < m_fixedRows && row < 0; ++r) {
        edge += RowExtent(r);
        if (y < edge)
            row = r;
    }
    for (int r = m_topRow; r < m_rowCount && row < 0 && edge <= y; ++r) {
        edge += RowExtent(r);
        if (y < edge)
            row = r;
    }
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

void TStringGridModel::MouseToCell(int x, int y, int& col, int& row) const
{
    const TGridCoord c = MouseCoord(x, y);
    col = c.X;
    row = c.Y;
}

void TStringGridModel::MoveRow(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || fromIndex >= m_rowCount || toIndex < 0 || toIndex >= m_rowCount ||
        fromIndex == toIndex)
        return;
    DropKeyIndex();
    auto rotate = [&](auto& v, size_t width) {
        auto from = v.begin() + static_cast<std::ptrdiff_t>(fromIndex * width);
        auto to = v.begin() + static_cast<std::ptrdiff_t>(toIndex * width);
        const auto w = static_cast<std::ptrdiff_t>(width);
        if (fromIndex < toIndex)
            std::rotate(from, from + w, to + w);
        else
            std::rotate(to, from, from + w);
    };
    rotate(m_texts, static_cast<size_t>(m_colCount));
    if (!m_rowObjects.empty())
        rotate(m_rowObjects, 1);
    rotate(m_rowHeights, 1);
    InvalidateGrid();
    RowMoved(fromIndex, toIndex);
}

void TStringGridModel::MoveColumn(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || fromIndex >= m_colCount || toIndex < 0 || toIndex >= m_colCount ||
        fromIndex == toIndex)
        return;
    DropKeyIndex();
    auto rotateRows = [&](auto& v) {
        for (int r = 0; r < m_rowCount; ++r) {
            auto row = v.begin() + static_cast<std::ptrdiff_t>(r) * m_colCount;
            auto from = row + fromIndex;
            auto to = row + toIndex;
            if (fromIndex < toIndex)
                std::rotate(from, from + 1, to + 1);
            else
                std::rotate(to, from, from + 1);
        }
    };
    rotateRows(m_texts);
    auto from = m_colWidths.begin() + fromIndex;
    auto to = m_colWidths.begin() + toIndex;
    if (fromIndex < toIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    InvalidateGrid();
    ColumnMoved(fromIndex, toIndex);
}

void TStringGridModel::DeleteRow(int row)
{
    if (row < 0 || row >= m_rowCount || m_rowCount <= m_fixedRows + 1)
        return;
    // The rows below move up: cheaper to index again at the next look-up than to renumber.
    DropKeyIndex();
    const auto first = m_texts.begin() + static_cast<std::ptrdiff_t>(row) * m_colCount;
    m_texts.erase(first, first + m_colCount);
    m_texts.resize(static_cast<size_t>(m_rowCount) * static_cast<size_t>(m_colCount));
    if (!m_rowObjects.empty()) {
        m_rowObjects.erase(m_rowObjects.begin() + row);
        m_rowObjects.emplace_back();
    }
    m_rowHeights.erase(m_rowHeights.begin() + row);
    m_rowHeights.push_back(m_defaultRowHeight);
    SetRowCount(m_rowCount - 1);
    InvalidateGrid();
}

int TStringGridModel::DeleteRows(int firstRow, const std::function<bool(int row)>& drop)
{
    firstRow = std::max(firstRow, 0);
    // Rows are dropped from the bottom up while a scrollable row remains, as one delete after
    // another would drop them.
    std::vector<char> gone(static_cast<size_t>(std::max(m_rowCount - firstRow, 0)), 0);
    int remaining = m_rowCount;
    for (int row = m_rowCount - 1; row >= firstRow && remaining > m_fixedRows + 1; --row) {
        if (drop(row)) {
            gone[static_cast<size_t>(row - firstRow)] = 1;
            --remaining;
        }
    }
    const int count = m_rowCount - remaining;
    if (count == 0)
        return 0;
    DropKeyIndex();
    const int current = m_current.Y;
    int currentTo = current;
    int to = firstRow;
    for (int from = firstRow; from < m_rowCount; ++from) {
        if (from == current)
            currentTo = to;
        if (gone[static_cast<size_t>(from - firstRow)])
            continue;
        if (to != from) {
            const auto src = static_cast<std::ptrdiff_t>(from) * m_colCount;
            const auto dst = static_cast<std::ptrdiff_t>(to) * m_colCount;
            std::move(m_texts.begin() + src, m_texts.begin() + src + m_colCount, m_texts.begin() + dst);
            // The object of a dropped row that held this place is freed here.
            if (!m_rowObjects.empty())
                m_rowObjects[static_cast<size_t>(to)] = std::move(m_rowObjects[static_cast<size_t>(from)]);
            m_rowHeights[static_cast<size_t>(to)] = m_rowHeights[static_cast<size_t>(from)];
        }
        ++to;
    }
    // The freed rows at the end are emptied before the count cuts them off, so nothing of a
    // dropped row lingers in the storage.
    for (int row = to; row < m_rowCount; ++row) {
        const auto at = static_cast<std::ptrdiff_t>(row) * m_colCount;
        std::fill(m_texts.begin() + at, m_texts.begin() + at + m_colCount, QString());
        if (!m_rowObjects.empty())
            m_rowObjects[static_cast<size_t>(row)].reset();
    }
    SetRowCount(remaining);
    if (currentTo != current)
        FocusCell(m_current.X, std::min(currentTo, m_rowCount - 1), true);
    InvalidateGrid();
    return count;
}

void TStringGridModel::ExchangeRows(int row1, int row2, int fromCol)
{
    if (row1 < 0 || row2 < 0 || row1 >= m_rowCount || row2 >= m_rowCount || row1 == row2)
        return;
    fromCol = std::max(fromCol, 0);
    if (m_keyCol >= fromCol)
        DropKeyIndex();
    for (int c = fromCol; c < m_colCount; ++c) {
        std::swap(m_texts[static_cast<size_t>(CellIndex(c, row1))],
                  m_texts[static_cast<size_t>(CellIndex(c, row2))]);
        InvalidateCell(c, row1);
        InvalidateCell(c, row2);
    }
    if (!m_rowObjects.empty())
        std::swap(m_rowObjects[static_cast<size_t>(row1)], m_rowObjects[static_cast<size_t>(row2)]);
    int& h1 = m_rowHeights[static_cast<size_t>(row1)];
    int& h2 = m_rowHeights[static_cast<size_t>(row2)];
    if (h1 != h2) {
        std::swap(h1, h2);
        RowHeightsChanged();
        InvalidateGrid();
    }
}

bool TStringGridModel::PermuteRows(const std::vector<int>& order, int fromCol)
{
    if (order.size() != static_cast<size_t>(m_rowCount))
        return false;
    std::vector<char> seen(order.size(), 0);
    for (const int from : order) {
        if (from < 0 || from >= m_rowCount || seen[static_cast<size_t>(from)])
            return false;
        seen[static_cast<size_t>(from)] = 1;
    }
    fromCol = std::clamp(fromCol, 0, m_colCount);
    DropKeyIndex();
    const size_t rows = order.size();
    const size_t width = static_cast<size_t>(m_colCount);
    // Built beside the old storage and swapped in: a row's content is read before any row is
    // written, whatever the order.
    std::vector<QString, TBigBlockAllocator<QString>> texts(m_texts.size());
    std::vector<int> heights(rows);
    std::vector<std::unique_ptr<TRowObject>> objects(m_rowObjects.empty() ? 0 : rows);
    int currentTo = m_current.Y;
    for (size_t to = 0; to < rows; ++to) {
        const auto from = static_cast<size_t>(order[to]);
        for (size_t c = 0; c < width; ++c) {
            const size_t source = (c < static_cast<size_t>(fromCol) ? to : from) * width + c;
            texts[to * width + c] = std::move(m_texts[source]);
        }
        heights[to] = m_rowHeights[from];
        if (!objects.empty())
            objects[to] = std::move(m_rowObjects[from]);
        if (static_cast<int>(from) == m_current.Y)
            currentTo = static_cast<int>(to);
    }
    const bool heightsChanged = heights != m_rowHeights;
    m_texts.swap(texts);
    m_rowHeights.swap(heights);
    m_rowObjects.swap(objects);
    if (heightsChanged)
        RowHeightsChanged();
    if (currentTo != m_current.Y)
        FocusCell(m_current.X, currentTo, true);
    InvalidateGrid();
    return true;
}

bool TStringGridModel::InsertBlankRow(int row)
{
    const int old = m_rowCount;
    if (row < 0 || row > old)
        return false;
    SetRowCount(old + 1);
    if (m_rowCount != old + 1)
        return false;
    if (row == old)
        return true;
    DropKeyIndex();
    const auto w = static_cast<std::ptrdiff_t>(m_colCount);
    // The new empty row sits at the end: it is turned to the front of the rows from `row` on.
    std::rotate(m_texts.begin() + row * w, m_texts.begin() + old * w, m_texts.end());
    std::rotate(m_rowHeights.begin() + row, m_rowHeights.begin() + old, m_rowHeights.end());
    if (!m_rowObjects.empty())
        std::rotate(m_rowObjects.begin() + row, m_rowObjects.begin() + old, m_rowObjects.end());
    InvalidateGrid();
    return true;
}

void TStringGridModel::DeleteColumn(int col)
{
    if (col < 0 || col >= m_colCount || m_colCount <= m_fixedCols + 1)
        return;
    DropKeyIndex();
    // Shift the cells right of the column left by one in every row; the freed last column
    // is cut off by the count change below.
    auto shift = [&](auto& v) {
        using T = typename std::remove_reference_t<decltype(v)>::value_type;
        for (int r = 0; r < m_rowCount; ++r) {
            auto rowStart = v.begin() + static_cast<std::ptrdiff_t>(r) * m_colCount;
            std::rotate(rowStart + col, rowStart + col + 1, rowStart + m_colCount);
            rowStart[m_colCount - 1] = T();
        }
    };
    shift(m_texts);
    m_colWidths.erase(m_colWidths.begin() + col);
    m_colWidths.push_back(m_defaultColWidth);
    SetColCount(m_colCount - 1);
    InvalidateGrid();
}

void TStringGridModel::InvalidateCell(int, int) {}

bool TStringGridModel::SelectCell(int, int)
{
    return true;
}

void TStringGridModel::SizeChanged(int, int)
{
    InvalidateGrid();
}

void TStringGridModel::RowMoved(int, int) {}

void TStringGridModel::ColumnMoved(int, int) {}

void TStringGridModel::SelectionMoved(const TGridRect&, TGridCoord) {}

void TStringGridModel::ClampCurrentAndSelection()
{
    auto clampCoord = [&](TGridCoord& c) {
        c.X = std::clamp(c.X, m_fixedCols, m_colCount - 1);
        c.Y = std::clamp(c.Y, m_fixedRows, m_rowCount - 1);
    };
    clampCoord(m_current);
    clampCoord(m_anchor);
    TGridCoord a{m_selection.Left, m_selection.Top};
    TGridCoord b{m_selection.Right, m_selection.Bottom};
    clampCoord(a);
    clampCoord(b);
    m_selection = GridRectFrom(a, b);
}

void TStringGridModel::ClampTopLeft()
{
    const int top = std::clamp(m_topRow, m_fixedRows, m_rowCount - 1);
    const int left = std::clamp(m_leftCol, m_fixedCols, m_colCount - 1);
    if (top != m_topRow || left != m_leftCol) {
        m_topRow = top;
        m_leftCol = left;
        TopLeftChanged();
    }
}
