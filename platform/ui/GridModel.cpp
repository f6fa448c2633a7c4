#include "platform/ui/GridModel.h"

#include "platform/rtl/StringList.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>
#include <type_traits>

namespace {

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

TTableListener::~TTableListener() = default;

int RowAfterMove(int row, int fromIndex, int toIndex)
{
    if (row == fromIndex)
        return toIndex;
    if (fromIndex < row && row <= toIndex)
        return row - 1;
    if (toIndex <= row && row < fromIndex)
        return row + 1;
    return row;
}

int RowAfterDeletion(int row, const std::vector<int>& newIndex)
{
    if (row < 0)
        return row;
    if (row < static_cast<int>(newIndex.size()) && newIndex[static_cast<size_t>(row)] >= 0)
        return newIndex[static_cast<size_t>(row)];
    // The row went (or lay beyond the table): the row now in its place is the first kept one
    // after it, whose index is the count of kept rows before it.
    int kept = 0;
    const int end = std::min(row, static_cast<int>(newIndex.size()));
    for (int r = 0; r < end; ++r)
        kept += newIndex[static_cast<size_t>(r)] >= 0 ? 1 : 0;
    return kept;
}

int RowAfterPermutation(int row, const std::vector<int>& order)
{
    for (size_t to = 0; to < order.size(); ++to) {
        if (order[to] == row)
            return static_cast<int>(to);
    }
    return row;
}

const QString& TStringGridModel::EmptyText()
{
    static const QString empty;
    return empty;
}

TStringGridModel::TStringGridModel()
{
    m_texts.resize(static_cast<size_t>(m_rowCount) * static_cast<size_t>(m_colCount));
}

TStringGridModel::~TStringGridModel()
{
    // A listener forgets the table and may leave the list while it is told.
    const std::vector<TTableListener*> listeners = m_listeners;
    for (TTableListener* l : listeners)
        l->TableGoing();
}

void TStringGridModel::AddListener(TTableListener* listener)
{
    if (listener != nullptr &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TStringGridModel::RemoveListener(TTableListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void TStringGridModel::TellCellsChanged(const TGridRect& cells)
{
    Tell([&](TTableListener& l) { l.TableCellsChanged(cells); });
}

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
    // A table that grows a row at a time (a block list of a read that meets a million names)
    // grows by an eighth: doubling would leave up to as much room again unused, and hold the
    // old cells beside twice as many new ones while it moves them.
    if (cells > m_texts.capacity())
        m_texts.reserve(std::max(cells, m_texts.size() + m_texts.size() / 8));
    m_texts.resize(cells);
    if (!m_rowObjects.empty())
        m_rowObjects.resize(static_cast<size_t>(value));
    Tell([&](TTableListener& l) { l.TableSizeChanged(m_colCount, old); });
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
    Tell([&](TTableListener& l) { l.TableSizeChanged(old, m_rowCount); });
}

void TStringGridModel::SetFixedRows(int value)
{
    value = std::max(0, value);
    if (value == m_fixedRows)
        return;
    if (value >= m_rowCount)
        SetRowCount(value + 1);
    m_fixedRows = value;
    Tell([](TTableListener& l) { l.TableFixedChanged(); });
}

void TStringGridModel::SetFixedCols(int value)
{
    value = std::max(0, value);
    if (value == m_fixedCols)
        return;
    if (value >= m_colCount)
        SetColCount(value + 1);
    m_fixedCols = value;
    Tell([](TTableListener& l) { l.TableFixedChanged(); });
}

void TStringGridModel::SetCells(int col, int row, const QString& text)
{
    const std::ptrdiff_t i = CellIndex(col, row);
    if (i < 0)
        return;
    KeyChanged(col, row, text);
    m_texts[static_cast<size_t>(i)] = text;
    CellsChanged(TGridRect{col, row, col, row});
}

void TStringGridModel::RowsDropped(int remaining, const std::vector<int>& newIndex)
{
    // The rows kept sit at the top already; the count change cuts off the freed ones. The
    // listeners hear where the rows went before they hear of the new count.
    if (!m_listeners.empty())
        Tell([&](TTableListener& l) { l.TableRowsDeleted(newIndex); });
    SetRowCount(remaining);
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
    }
    if (n > 0)
        CellsChanged(TGridRect{0, row, n - 1, row});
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
    }
    if (n > 0)
        CellsChanged(TGridRect{col, 0, col, n - 1});
}

void TStringGridModel::ClearRowCells(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    KeyChanged(m_keyCol, row, QString());
    for (int c = 0; c < m_colCount; ++c) {
        m_texts[static_cast<size_t>(CellIndex(c, row))].clear();
    }
    if (!m_rowObjects.empty())
        m_rowObjects[static_cast<size_t>(row)].reset();
    CellsChanged(TGridRect{0, row, m_colCount - 1, row});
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
    Tell([&](TTableListener& l) { l.TableRowMoved(fromIndex, toIndex); });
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
    Tell([&](TTableListener& l) { l.TableColumnMoved(fromIndex, toIndex); });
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
    std::vector<int> newIndex;
    if (!m_listeners.empty()) {
        newIndex.resize(static_cast<size_t>(m_rowCount));
        for (int r = 0; r < m_rowCount; ++r)
            newIndex[static_cast<size_t>(r)] = r < row ? r : r == row ? -1 : r - 1;
    }
    RowsDropped(m_rowCount - 1, newIndex);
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
    std::vector<int> newIndex;
    if (!m_listeners.empty()) {
        newIndex.resize(static_cast<size_t>(m_rowCount));
        for (int r = 0; r < m_rowCount; ++r)
            newIndex[static_cast<size_t>(r)] = r;
    }
    int to = firstRow;
    for (int from = firstRow; from < m_rowCount; ++from) {
        if (!newIndex.empty())
            newIndex[static_cast<size_t>(from)] = gone[static_cast<size_t>(from - firstRow)] ? -1 : to;
        if (gone[static_cast<size_t>(from - firstRow)])
            continue;
        if (to != from) {
            const auto src = static_cast<std::ptrdiff_t>(from) * m_colCount;
            const auto dst = static_cast<std::ptrdiff_t>(to) * m_colCount;
            std::move(m_texts.begin() + src, m_texts.begin() + src + m_colCount, m_texts.begin() + dst);
            // The object of a dropped row that held this place is freed here.
            if (!m_rowObjects.empty())
                m_rowObjects[static_cast<size_t>(to)] = std::move(m_rowObjects[static_cast<size_t>(from)]);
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
    RowsDropped(remaining, newIndex);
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
    }
    if (!m_rowObjects.empty())
        std::swap(m_rowObjects[static_cast<size_t>(row1)], m_rowObjects[static_cast<size_t>(row2)]);
    Tell([&](TTableListener& l) { l.TableRowsExchanged(row1, row2); });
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
    std::vector<std::unique_ptr<TRowObject>> objects(m_rowObjects.empty() ? 0 : rows);
    for (size_t to = 0; to < rows; ++to) {
        const auto from = static_cast<size_t>(order[to]);
        for (size_t c = 0; c < width; ++c) {
            const size_t source = (c < static_cast<size_t>(fromCol) ? to : from) * width + c;
            texts[to * width + c] = std::move(m_texts[source]);
        }
        if (!objects.empty())
            objects[to] = std::move(m_rowObjects[from]);
    }
    m_texts.swap(texts);
    m_rowObjects.swap(objects);
    Tell([&](TTableListener& l) { l.TableRowsPermuted(order); });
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
    if (!m_rowObjects.empty())
        std::rotate(m_rowObjects.begin() + row, m_rowObjects.begin() + old, m_rowObjects.end());
    Tell([&](TTableListener& l) { l.TableRowInserted(row); });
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
    Tell([&](TTableListener& l) { l.TableColumnDeleted(col); });
    SetColCount(m_colCount - 1);
}

TTableRowMoves::TTableRowMoves(TStringGridModel& table, TMoved moved) : m_table(&table), m_moved(std::move(moved))
{
    m_table->AddListener(this);
}

TTableRowMoves::~TTableRowMoves()
{
    if (m_table != nullptr)
        m_table->RemoveListener(this);
}

TTableRowCursor::TTableRowCursor(TStringGridModel& table) : m_table(&table)
{
    m_table->AddListener(this);
    Clamp();
}

TTableRowCursor::~TTableRowCursor()
{
    if (m_table != nullptr)
        m_table->RemoveListener(this);
}

void TTableRowCursor::SetRow(int row)
{
    m_row = row;
    Clamp();
}

void TTableRowCursor::Clamp()
{
    if (m_table != nullptr)
        m_row = std::clamp(m_row, m_table->FixedRows(), m_table->RowCount() - 1);
}

void TTableRowCursor::TableRowsDeleted(const std::vector<int>& newIndex)
{
    m_row = RowAfterDeletion(m_row, newIndex);
    Clamp();
}

void TTableRowCursor::TableRowInserted(int)
{
    // The current row keeps its place, as a view's does.
}
