#include "sheet/Worksheet.h"

#include "sheet/Workbook.h"

#include <algorithm>
#include <climits>

namespace {

// No book format has more columns than this; a width for a column beyond it can only come
// from a damaged file and must not make the width list grow without bound.
constexpr int MaxWidthColumns = 16384;

} // namespace

TWorksheet::TWorksheet(const QString& name, TWorkbook* owner) : FOwner(owner), FName(name) {}

TWorksheet::~TWorksheet()
{
    FreeCellIndex();
}

void TWorksheet::Place(int col, int row, const TCell& cell, const QString* text)
{
    // A place that no lookup can reach is not worth storing: negative positions are never
    // found, and INT_MAX would overflow the counts.
    if (FIndexed || col < 0 || row < 0 || col == INT_MAX || row == INT_MAX)
        return;
    FRowCount = std::max(FRowCount, row + 1);
    FColCount = std::max(FColCount, col + 1);
    if (FSink)
        FSink->SheetCell(*this, col, row, cell, text);
    if (row < FKeptRows) {
        FKeys.PushBack(KeyOf(col, row));
        FCells.PushBack(cell);
    }
}

void TWorksheet::AddText(int col, int row, const QString& text, int sharedIndex)
{
    // A text of its own joins the shared strings only when the cell is stored: the texts of
    // rows that are not kept would fill the list for nothing.
    if (sharedIndex < 0 && FOwner && row < FKeptRows) {
        sharedIndex = FOwner->FindSharedString(text);
        if (sharedIndex < 0)
            sharedIndex = FOwner->AddSharedString(text);
    }
    Place(col, row, {0.0, sharedIndex, TCellKind::Text}, sharedIndex < 0 ? &text : nullptr);
}

void TWorksheet::AddNumber(int col, int row, double value, int formatId)
{
    // A book's own format id counts only when the book defines a pattern for it. The id is
    // kept whole: the kind of a cell is stored apart from it, so no id can turn a number
    // into a text or a boolean.
    if (uint32_t(formatId) >= 164 && !(FOwner && FOwner->FindNumberFormat(formatId)))
        formatId = 0;
    Place(col, row, {value, formatId, TCellKind::Number}, nullptr);
}

void TWorksheet::AddBool(int col, int row, bool value)
{
    Place(col, row, {value ? 1.0 : 0.0, 0, TCellKind::Bool}, nullptr);
}

void TWorksheet::BuildCellIndex()
{
    if (FIndexed)
        return;
    // Readers give cells row by row, so the keys are usually ascending already and the index
    // costs nothing. Otherwise sort by place.
    const size_t n = FKeys.Size();
    bool ascending = true;
    for (size_t i = 1; i < n; ++i)
        if (FKeys[i - 1] >= FKeys[i]) {
            ascending = false;
            break;
        }
    if (!ascending) {
        // Sort (place, order of addition) pairs: equal places keep their order, so the last
        // of a run is the cell added last.
        std::vector<std::pair<uint64_t, uint32_t>> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = {FKeys[i], uint32_t(i)};
        FKeys.Clear();
        std::sort(order.begin(), order.end());
        TChunkedArray<uint64_t> keys;
        TChunkedArray<TCell> cells;
        for (const auto& [key, k] : order) {
            if (!keys.Empty() && keys.Back() == key)
                cells.Back() = FCells[k];
            else {
                keys.PushBack(key);
                cells.PushBack(FCells[k]);
            }
        }
        FKeys.Swap(keys);
        FCells.Swap(cells);
    }
    FRowsWithCells = 0;
    for (size_t i = 0; i < FKeys.Size(); ++i)
        if (i == 0 || (FKeys[i] >> 32) != (FKeys[i - 1] >> 32))
            ++FRowsWithCells;
    FIndexed = true;
    if (FSink)
        FSink->SheetEnd(*this);
}

void TWorksheet::FreeCellIndex()
{
    FNextRowStart = 0;
    FRowsWithCells = 0;
    FKeys.Clear();
    FCells.Clear();
}

size_t TWorksheet::RowStart(int row) const
{
    // Callers read rows one after the other; where the last row read ended, the next begins.
    const uint64_t key = KeyOf(0, row);
    const size_t hint = FNextRowStart;
    if (hint <= FKeys.Size() && (hint == FKeys.Size() || FKeys[hint] >= key) &&
        (hint == 0 || FKeys[hint - 1] < key))
        return hint;
    return LowerBound(key);
}

size_t TWorksheet::LowerBound(uint64_t key) const
{
    size_t lo = 0, hi = FKeys.Size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (FKeys[mid] < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

const TWorksheet::TCell* TWorksheet::FindCell(int col, int row) const
{
    // A sheet whose reading broke off before its index was built simply has no cells.
    if (!FIndexed || row < 0 || row >= FRowCount || col < 0 || col >= FColCount)
        return nullptr;
    const uint64_t key = KeyOf(col, row);
    const size_t i = LowerBound(key);
    if (i == FKeys.Size() || FKeys[i] != key)
        return nullptr;
    return &FCells[i];
}

QString TWorksheet::CellText(const TCell& cell, const QString* text) const
{
    switch (cell.Kind) {
    case TCellKind::Bool:
        return int64_t(cell.Value) != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TCellKind::Text:
        if (text)
            return *text;
        if (FOwner && cell.Ref >= 0 && cell.Ref < FOwner->SharedStringCount())
            return FOwner->SharedString(cell.Ref);
        return QString();
    case TCellKind::Number:
        break;
    }
    return FormatNumber(cell.Value, cell.Ref);
}

QString TWorksheet::GetCellString(int col, int row) const
{
    const TCell* cell = FindCell(col, row);
    return cell ? CellText(*cell) : QString();
}

double TWorksheet::GetCellValue(int col, int row) const
{
    const TCell* cell = FindCell(col, row);
    return cell ? CellValue(*cell) : SheetNoValue;
}

bool TWorksheet::GetRowValues(double* values, int count, int row) const
{
    if (row >= FRowCount)
        return false;
    if (count <= 0)
        return true;
    std::fill(values, values + count, SheetNoValue);
    if (!FIndexed || row < 0)
        return true;
    // The cells of one row lie together in key order: one search, then a straight walk.
    size_t i = RowStart(row);
    for (; i < FKeys.Size() && int(FKeys[i] >> 32) == row; ++i) {
        const int col = int(uint32_t(FKeys[i]));
        if (col < count)
            values[col] = CellValue(FCells[i]);
    }
    FNextRowStart = i;
    return true;
}

int TWorksheet::NextRowWithCells(int row) const
{
    if (!FIndexed || row >= FRowCount)
        return -1;
    const size_t i = RowStart(std::max(row, 0));
    return i < FKeys.Size() ? int(FKeys[i] >> 32) : -1;
}

std::vector<int> TWorksheet::ColumnsWithCells() const
{
    std::vector<int> columns;
    if (!FIndexed)
        return columns;
    columns.reserve(FKeys.Size());
    for (size_t i = 0; i < FKeys.Size(); ++i)
        columns.push_back(int(uint32_t(FKeys[i])));
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

bool TWorksheet::GetColValues(double* values, int count, int col) const
{
    if (col >= FColCount)
        return false;
    int i = 0;
    for (; i < count && i < FRowCount; ++i)
        values[i] = GetCellValue(col, i);
    for (; i < count; ++i)
        values[i] = SheetNoValue;
    return true;
}

bool TWorksheet::GetRowStrings(QStringList& list, int row) const
{
    if (row >= FRowCount)
        return false;
    list = QStringList(FColCount);
    if (!FIndexed || row < 0)
        return true;
    for (size_t i = RowStart(row); i < FKeys.Size() && int(FKeys[i] >> 32) == row; ++i)
        list[int(uint32_t(FKeys[i]))] = CellText(FCells[i]);
    return true;
}

bool TWorksheet::GetColStrings(QStringList& list, int col) const
{
    if (col >= FColCount)
        return false;
    list.clear();
    list.reserve(FRowCount);
    for (int row = 0; row < FRowCount; ++row)
        list.append(GetCellString(col, row));
    return true;
}

void TWorksheet::SetColWidth(int col, int width)
{
    SetColWidths(col, col, width);
}

void TWorksheet::SetColWidths(int first, int last, int width)
{
    // A record may name up to 65536 columns: the range is cut to the widths kept, and filled at
    // once rather than column by column.
    first = std::max(first, 0);
    last = std::min(last, MaxWidthColumns - 1);
    if (first > last)
        return;
    if (last >= int(FColWidths.size()))
        FColWidths.resize(size_t(last) + 1, FDefColWidth);
    std::fill(FColWidths.begin() + first, FColWidths.begin() + last + 1, width);
}

int TWorksheet::GetColWidth(int col) const
{
    if (col >= 0 && col < int(FColWidths.size()))
        return FColWidths[size_t(col)];
    return FDefColWidth;
}

void TWorksheet::DropZeroWidths()
{
    std::erase_if(FColWidths, [](int32_t width) { return width < 1; });
}

size_t TWorksheet::MemoryUsed() const
{
    return sizeof(*this) + FCells.MemoryUsed() + FKeys.MemoryUsed() + FColWidths.capacity() * sizeof(int32_t);
}
