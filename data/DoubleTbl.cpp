#include "data/DoubleTbl.h"

#include "data/ColumnRuns.h"

#include "data/Equation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A column number of an expanded equation: decimal digits with an optional sign, nothing else.
bool ParseColumnNumber(const QString& text, int& value)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && (c == u'-' || c == u'+')))
            return false;
    }
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.constData()),
                          static_cast<std::size_t>(text.size()));
}

// The number as the equation library reads it: shortest text that reads back as the same
// double, always with "." whatever the user's locale.
void AppendNumber(std::u16string& out, double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (const char* p = buf; p != r.ptr; ++p)
        out.push_back(static_cast<char16_t>(*p));
}

} // namespace

namespace {

// The rules tables were made with, each held once however many tables share it: the tables of
// one graph model all have the same, and a file may make a million tables of a few rows, for
// which three pointers each were a tenth of what such a table holds.
struct TRulesRegistry
{
    std::mutex Lock;
    std::vector<void*> Entries;
};

TRulesRegistry& Registry()
{
    // Never destroyed: a table may outlive the statics of this file.
    static auto* registry = new TRulesRegistry;
    return *registry;
}

} // namespace

// Tables of any thread may be made, written and ended at once; only the one drawing that reads
// a table touches its runs' contents, so the lock guards the map alone.
struct TDoubleTbl::TRunsByTable
{
    std::mutex Lock;
    std::unordered_map<const TDoubleTbl*, std::vector<std::unique_ptr<TColumnRuns>>> ByTable;
    // How many tables have runs: none is the common case, and then no writer takes the lock.
    std::atomic<std::size_t> Tables{0};
};

const TDoubleTbl::TSharedRules* TDoubleTbl::AcquireRules(const TTableRules& rules)
{
    const double* limit = rules.InvalidValueCheck != nullptr ? rules.InvalidValueCheck : &DefaultInvalidValueCheck;
    TRulesRegistry& registry = Registry();
    const std::lock_guard<std::mutex> hold(registry.Lock);
    for (void* entry : registry.Entries) {
        auto* shared = static_cast<TSharedRules*>(entry);
        if (shared->Limit == limit && shared->Equations == rules.Equations && shared->Evaluator == rules.Evaluator) {
            ++shared->Uses;
            return shared;
        }
    }
    auto runs = std::make_unique<TRunsByTable>();
    auto shared =
        std::make_unique<TSharedRules>(TSharedRules{limit, rules.Equations, rules.Evaluator, 1, runs.get()});
    registry.Entries.push_back(shared.get());
    runs.release();
    return shared.release();
}

void TDoubleTbl::ReleaseRules(const TSharedRules* rules)
{
    TRulesRegistry& registry = Registry();
    const std::lock_guard<std::mutex> hold(registry.Lock);
    auto* shared = const_cast<TSharedRules*>(rules);
    if (--shared->Uses > 0)
        return;
    registry.Entries.erase(std::find(registry.Entries.begin(), registry.Entries.end(), shared));
    delete shared->Runs;
    delete shared;
}

// A block row of a read of a block a line holds little more than its table: the table stays
// within the heap's 48-byte blocks.
static_assert(sizeof(TDoubleTbl) <= 40);

TDoubleTbl::TDoubleTbl(int colCount, TTableRules rules)
    : m_rules(AcquireRules(rules)), m_width(std::max(colCount, CalcColumns)), ColCount(colCount)
{
    // Every column starts as a rule of no value with no extremes, and there are no units: all
    // zero.
    m_columns = static_cast<TColumn*>(std::calloc(HeadBytes(m_width), 1));
    if (m_columns == nullptr) {
        ReleaseRules(m_rules);
        throw std::bad_alloc();
    }
}

TDoubleTbl::~TDoubleTbl()
{
    for (int c = 0; c < m_width; ++c) {
        const TColumn column = m_columns[c];
        if (IsStored(column))
            FreeCells(CellsOf(c), static_cast<std::size_t>(m_capacity), column.Numbered == StoredMapped);
    }
    std::free(m_columns);
    ForgetRunsFrom(-1, -1);
    ReleaseRules(m_rules);
    DropLeftOut();
}

const TColumnRuns* TDoubleTbl::RunsOf(int col) const
{
    if (col < 0 || col >= m_width || !IsStored(m_columns[col]))
        return nullptr;
    TRunsByTable& all = *m_rules->Runs;
    TColumnRuns* runs = nullptr;
    {
        const std::lock_guard<std::mutex> hold(all.Lock);
        auto& columns = all.ByTable[this];
        if (columns.size() < static_cast<std::size_t>(m_width))
            columns.resize(static_cast<std::size_t>(m_width));
        auto& own = columns[static_cast<std::size_t>(col)];
        if (!own)
            own = std::make_unique<TColumnRuns>();
        runs = own.get();
        all.Tables.store(all.ByTable.size());
    }
    runs->Cover(CellsOf(col), m_rowCount);
    return runs;
}

void TDoubleTbl::ForgetRunsFrom(int col, int row) const
{
    TRunsByTable& all = *m_rules->Runs;
    if (all.Tables.load() == 0)
        return;
    const std::lock_guard<std::mutex> hold(all.Lock);
    const auto it = all.ByTable.find(this);
    if (it == all.ByTable.end())
        return;
    if (row < 0) {
        all.ByTable.erase(it);
        all.Tables.store(all.ByTable.size());
        return;
    }
    for (std::size_t c = 0; c < it->second.size(); ++c)
        if (it->second[c] && (col < 0 || c == static_cast<std::size_t>(col)))
            it->second[c]->ForgetFrom(row);
}

int TDoubleTbl::UnitCount() const
{
    if (TallyOf(m_width) != 0)
        return m_columns[m_width].Code;
    int count = 0;
    for (int c = 0; c < m_width; ++c)
        count += UnitsOf(m_columns[c].Code);
    return count;
}

void TDoubleTbl::InsertUnits(int at, int count) const
{
    const int units = UnitCount();
    const std::size_t bytes = HeadBytes(m_width) + static_cast<std::size_t>(units + count) * sizeof(double);
    auto* block = static_cast<TColumn*>(std::realloc(m_columns, bytes));
    if (block == nullptr)
        throw std::bad_alloc();
    m_columns = block;
    SetUnitCount(units + count);
    // Room added at the end moves no column's room.
    if (at == units)
        return;
    double* room = Units();
    std::memmove(room + at + count, room + at, static_cast<std::size_t>(units - at) * sizeof(double));
    for (int c = 0; c < m_width; ++c) {
        const std::int32_t code = m_columns[c].Code;
        if (code < 0 && UnitAt(code) >= at)
            m_columns[c].Code = CodeOf(UnitAt(code) + count, KindOf(code));
    }
}

void TDoubleTbl::RemoveUnits(int at, int count) const
{
    const int units = UnitCount();
    double* room = Units();
    std::memmove(room + at, room + at + count, static_cast<std::size_t>(units - at - count) * sizeof(double));
    for (int c = 0; c < m_width; ++c) {
        const std::int32_t code = m_columns[c].Code;
        if (code < 0 && UnitAt(code) > at)
            m_columns[c].Code = CodeOf(UnitAt(code) - count, KindOf(code));
    }
    SetUnitCount(units - count);
    const std::size_t bytes = HeadBytes(m_width) + static_cast<std::size_t>(units - count) * sizeof(double);
    if (auto* block = static_cast<TColumn*>(std::realloc(m_columns, bytes)))
        m_columns = block;
}

TDoubleTbl::TRecord& TDoubleTbl::OwnRecord(int col) const
{
    const std::int32_t code = m_columns[col].Code;
    if (code < 0 && KindOf(code) == Full)
        return RecordOf(col);
    double max = code == 0 ? -MissingValue : static_cast<double>(code);
    double min = code == 0 ? MissingValue : 1.0;
    double fill = MissingValue;
    int at = UnitCount();
    if (code < 0) {
        // A fill alone grows its extremes after it.
        fill = UnitOf(code);
        const bool extremes = KindOf(code) == FillExtremes;
        max = extremes ? fill : -MissingValue;
        min = extremes ? fill : MissingValue;
        at = UnitAt(code);
        // The room after the fill moves on; the fill stays the record's first unit.
        InsertUnits(at + 1, 2);
    } else {
        InsertUnits(at, 3);
    }
    m_columns[col].Code = CodeOf(at, Full);
    TRecord& record = RecordOf(col);
    record.Fill = fill;
    record.Max = max;
    record.Min = min;
    return record;
}

namespace {

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Extremes a column without a record can tell: none (0), or the row numbers 1 to k (k).
bool ExtremesCode(double max, double min, std::int32_t& code)
{
    if (SameBits(max, -MissingValue) && SameBits(min, MissingValue)) {
        code = 0;
        return true;
    }
    if (min == 1.0 && max >= 1.0 && max <= std::numeric_limits<std::int32_t>::max() && max == std::floor(max)) {
        code = static_cast<std::int32_t>(max);
        return true;
    }
    return false;
}

} // namespace

void TDoubleTbl::Compact(int col) const
{
    const TColumn column = m_columns[col];
    if (column.Code >= 0 || IsStored(column) || KindOf(column.Code) != Full)
        return;
    const TRecord& record = RecordOf(col);
    const int at = UnitAt(column.Code);
    std::int32_t code = 0;
    if (SameBits(record.Fill, MissingValue) && ExtremesCode(record.Max, record.Min, code)) {
        RemoveUnits(at, 3);
        m_columns[col].Code = code;
        return;
    }
    int kind = Full;
    if (SameBits(record.Max, record.Fill) && SameBits(record.Min, record.Fill))
        kind = FillExtremes;
    else if (SameBits(record.Max, -MissingValue) && SameBits(record.Min, MissingValue))
        kind = FillNoExtremes;
    if (kind == Full)
        return;
    // The fill stays in the record's first unit.
    RemoveUnits(at + 1, 2);
    m_columns[col].Code = CodeOf(at, kind);
}

void TDoubleTbl::SetFill(int col, double fill) const
{
    const std::int32_t code = m_columns[col].Code;
    if (code >= 0 && SameBits(fill, MissingValue))
        return;
    if (code == 0) {
        // No extremes yet: the fill alone.
        const int at = UnitCount();
        InsertUnits(at, 1);
        m_columns[col].Code = CodeOf(at, FillNoExtremes);
        Units()[at] = fill;
        return;
    }
    if (code < 0 && KindOf(code) == FillNoExtremes) {
        if (SameBits(fill, MissingValue)) {
            RemoveUnits(UnitAt(code), 1);
            m_columns[col].Code = 0;
        } else {
            UnitOf(code) = fill;
        }
        return;
    }
    OwnRecord(col).Fill = fill;
    Compact(col);
}

void TDoubleTbl::SetExtremes(int col, double max, double min)
{
    const std::int32_t code = m_columns[col].Code;
    std::int32_t newCode = 0;
    if (code >= 0 && ExtremesCode(max, min, newCode)) {
        m_columns[col].Code = newCode;
        return;
    }
    if (code < 0 && KindOf(code) != Full && !IsStored(m_columns[col])) {
        // A fill alone whose extremes stay the fill's own, or become none, stays alone.
        const double fill = UnitOf(code);
        if (SameBits(max, fill) && SameBits(min, fill)) {
            m_columns[col].Code = CodeOf(UnitAt(code), FillExtremes);
            return;
        }
        if (SameBits(max, -MissingValue) && SameBits(min, MissingValue) && !SameBits(fill, MissingValue)) {
            m_columns[col].Code = CodeOf(UnitAt(code), FillNoExtremes);
            return;
        }
    }
    TRecord& record = OwnRecord(col);
    record.Max = max;
    record.Min = min;
    Compact(col);
}

namespace {

// Blocks from this size on get pages of their own: they grow by remapping (no copy, never the
// old and the new block at once) and use huge pages where the system has them. Page faults
// are the largest cost of filling a big table on some machines: a 24 MB column is 6,144
// small pages but 12 huge ones, and only a block aligned to a huge page gets them. From a
// quarter of a MiB on (a table of 100,000 rows, laid out once for its file, has columns of
// some 800 KiB): below, a column's pages are too few to count, and the many small tables of a
// file of many blocks stay on the heap.
constexpr std::size_t MapThresholdBytes = std::size_t(256) << 10;
constexpr std::size_t HugePage = std::size_t(2) << 20;

std::size_t PageRound(std::size_t bytes)
{
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t unit = bytes >= HugePage ? HugePage : page;
    return (bytes + unit - 1) / unit * unit;
}

// A mapped column's fresh pages are made ready a stretch at a time, in one call, as the rows
// written reach them: faulted in one by one they cost many times more on such machines. A big
// table gets huge pages that way anyway, but the tables of a few stations that take turns in a
// file grow by a share of the file each, and their columns are too short for huge pages.
constexpr std::size_t PreparedStretchRows = (std::size_t(128) << 10) / sizeof(double);

// The rows first..end - 1 of a mapped column of `capacity` rows are opened: the stretches they
// enter, whole, within the room laid out; none when they stay in a stretch entered before.
void RoomToPrepare(double* cells, std::size_t first, std::size_t end, std::size_t capacity,
                   TDoubleTbl::TRowsTarget& target)
{
    const std::size_t from = first / PreparedStretchRows;
    const std::size_t to = (end - 1) / PreparedStretchRows;
    if (first != 0 && to == from)
        return;
    target.Prepare = cells + (first == 0 ? 0 : from + 1) * PreparedStretchRows;
    target.PrepareEnd = cells + std::min((to + 1) * PreparedStretchRows, capacity);
}

void PrepareRoom(const TDoubleTbl::TRowsTarget& target)
{
#ifdef MADV_POPULATE_WRITE
    if (target.Prepare == nullptr || target.PrepareEnd <= target.Prepare)
        return;
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(target.Prepare) / page * page;
    const auto past = reinterpret_cast<std::uintptr_t>(target.PrepareEnd);
    // Only a hint: where it fails, the writes fault the pages in as before. Pages written
    // meanwhile by another thread are left as they are.
    madvise(reinterpret_cast<void*>(at), past - at, MADV_POPULATE_WRITE);
#else
    (void)target;
#endif
}

void AdviseHugePages(void* p, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Address room of `bytes` (rounded) starting on a huge-page boundary, not yet usable.
void* ReserveAligned(std::size_t bytes)
{
    const std::size_t size = PageRound(bytes);
    void* p = mmap(nullptr, size + HugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~(HugePage - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    const std::uintptr_t end = start + size + HugePage;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    return reinterpret_cast<void*>(aligned);
}

// Columns of a quarter of a MiB up to a huge page (the table of a file of 100,000 rows, the
// tables of a few stations that take turns in a file of a million rows) share aligned regions
// of huge pages: on their own each would be too short for one, and writing a column of small
// pages costs many times more on such machines (the pages are not free even once made ready).
// A column takes whole small pages of a region, one after another; it is freed, moved and
// grown on its own as any mapped column is (the system splits a huge page that a column
// leaves). What a region has not handed out is never touched.
constexpr std::size_t PackedRegionBytes = std::size_t(32) << 20;

void* PackedRoom(std::size_t size)
{
    static std::mutex mutex;
    static std::uintptr_t next = 0;
    static std::uintptr_t end = 0;
    std::lock_guard lock(mutex);
    if (end - next < size) {
        void* region = ReserveAligned(PackedRegionBytes);
        if (mmap(region, PackedRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) == MAP_FAILED) {
            munmap(region, PackedRegionBytes);
            throw std::bad_alloc();
        }
        AdviseHugePages(region, PackedRegionBytes);
        // The old region's rest was never handed out.
        if (end > next)
            munmap(reinterpret_cast<void*>(next), end - next);
        next = reinterpret_cast<std::uintptr_t>(region);
        end = next + PackedRegionBytes;
    }
    void* at = reinterpret_cast<void*>(next);
    next += size;
    return at;
}

// Room for the rows to come: half as much again, and at first a few rows only. A file may
// hold hundreds of thousands of blocks of a row or two; room for a few dozen rows in each of
// their columns cost more than their values.
std::size_t GrownCapacity(std::size_t capacity)
{
    return capacity + std::max<std::size_t>(capacity / 2, 4);
}

} // namespace

double* TDoubleTbl::AllocateCells(std::size_t doubles, bool& mapped)
{
    const std::size_t bytes = doubles * sizeof(double);
    mapped = bytes >= MapThresholdBytes;
    void* p;
    if (mapped) {
        const std::size_t size = PageRound(bytes);
        if (size < HugePage)
            return static_cast<double*>(PackedRoom(size));
        p = ReserveAligned(size);
        if (mmap(p, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
            MAP_FAILED) {
            munmap(p, size);
            throw std::bad_alloc();
        }
        AdviseHugePages(p, size);
    } else {
        p = std::malloc(std::max<std::size_t>(bytes, sizeof(double)));
        if (p == nullptr)
            throw std::bad_alloc();
    }
    return static_cast<double*>(p);
}

void TDoubleTbl::FreeCells(double* cells, std::size_t doubles, bool mapped)
{
    if (cells == nullptr)
        return;
    if (mapped)
        munmap(cells, PageRound(doubles * sizeof(double)));
    else
        std::free(cells);
}

double* TDoubleTbl::GrowCells(double* cells, std::size_t used, std::size_t from, std::size_t to, bool& mapped,
                              std::vector<TCellsMove>* moves)
{
    const std::size_t bytes = to * sizeof(double);
    if (mapped) {
        const std::size_t oldSize = PageRound(from * sizeof(double));
        const std::size_t newSize = PageRound(bytes);
        if (newSize == oldSize)
            return cells;
        // The pages move to aligned room of the new size without being copied.
        void* room = ReserveAligned(newSize);
        void* p = mremap(cells, oldSize, newSize, MREMAP_MAYMOVE | MREMAP_FIXED, room);
        if (p == MAP_FAILED) {
            munmap(room, newSize);
            throw std::bad_alloc();
        }
        AdviseHugePages(p, newSize);
        return static_cast<double*>(p);
    }
    if (bytes < MapThresholdBytes) {
        auto* p = static_cast<double*>(std::realloc(cells, std::max<std::size_t>(bytes, sizeof(double))));
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
    bool nowMapped = false;
    double* p = AllocateCells(to, nowMapped);
    if (moves != nullptr && cells != nullptr && used > 0) {
        // Left on the heap until carried: FinishMoves frees it.
        moves->push_back({p, cells, used});
    } else {
        if (cells != nullptr)
            std::memcpy(p, cells, used * sizeof(double));
        FreeCells(cells, from, mapped);
    }
    mapped = nowMapped;
    return p;
}

void TDoubleTbl::FinishMoves(std::span<const TCellsMove> moves)
{
    for (const TCellsMove& move : moves) {
        if (move.From == nullptr)
            continue;
        std::memcpy(move.To, move.From, move.Rows * sizeof(double));
        std::free(move.From);
    }
}

void TDoubleTbl::Reserve(std::size_t rows, std::vector<TCellsMove>* moves)
{
    rows = std::min<std::size_t>(rows, static_cast<std::size_t>(std::numeric_limits<int>::max()));
    if (rows <= static_cast<std::size_t>(m_capacity))
        return;
    const std::size_t before = moves != nullptr ? moves->size() : 0;
    // Each stored column grows on its own; one that fails leaves the others consistent, as
    // they all have room for at least the old capacity (the rows left to be carried are
    // carried first).
    try {
        for (int c = 0; c < m_width; ++c) {
            if (!IsStored(m_columns[c]))
                continue;
            bool mapped = m_columns[c].Numbered == StoredMapped;
            TRecord& record = RecordOf(c);
            record.Cells = GrowCells(record.Cells, static_cast<std::size_t>(m_rowCount),
                                     static_cast<std::size_t>(m_capacity), rows, mapped, moves);
            m_columns[c].Numbered = mapped ? StoredMapped : StoredHeap;
        }
    } catch (...) {
        if (moves != nullptr) {
            FinishMoves(std::span(*moves).subspan(before));
            moves->resize(before);
        }
        throw;
    }
    m_capacity = static_cast<int>(rows);
}

void TDoubleTbl::ReserveRows(int rows)
{
    if (rows > 0)
        Reserve(static_cast<std::size_t>(rows));
}

void TDoubleTbl::ReserveRows(int rows, std::vector<TCellsMove>& moves)
{
    if (rows > 0)
        Reserve(static_cast<std::size_t>(rows), &moves);
}

void TDoubleTbl::Materialize(int col) const
{
    if (IsStored(m_columns[col]))
        return;
    // The record first: a column left without cells by a failure stays the rule it was.
    TRecord& record = OwnRecord(col);
    const int numbered = std::min(m_columns[col].Numbered, m_rowCount);
    const double fill = record.Fill;
    bool mapped = false;
    double* cells = AllocateCells(std::max<std::size_t>(static_cast<std::size_t>(m_capacity), 1), mapped);
    for (int r = 0; r < numbered; ++r)
        cells[r] = r + 1.0;
    std::fill(cells + numbered, cells + m_rowCount, fill);
    record.Cells = cells;
    m_columns[col].Numbered = mapped ? StoredMapped : StoredHeap;
}

void TDoubleTbl::MakeRule(int col, int numbered)
{
    ForgetRunsFrom(col, 0);
    const TColumn column = m_columns[col];
    if (IsStored(column)) {
        TRecord& record = RecordOf(col);
        FreeCells(record.Cells, std::max<std::size_t>(static_cast<std::size_t>(m_capacity), 1),
                  column.Numbered == StoredMapped);
        record.Fill = MissingValue;
    } else if (column.Code < 0) {
        OwnRecord(col).Fill = MissingValue;
    }
    m_columns[col].Numbered = numbered;
    Compact(col);
}

bool TDoubleTbl::TakesIntoRule(int col, double v) const
{
    if (SameBits(v, FillOf(col)))
        return true;
    if (m_rowCount > m_columns[col].Numbered)
        return false;
    SetFill(col, v);
    return true;
}

void TDoubleTbl::Widen(int width)
{
    // A reader gave a row wider than the ones before: the new columns hold no value yet.
    if (width <= m_width)
        return;
    const int units = UnitCount();
    const std::size_t bytes = HeadBytes(width) + static_cast<std::size_t>(units) * sizeof(double);
    auto* block = static_cast<TColumn*>(std::realloc(m_columns, bytes));
    if (block == nullptr)
        throw std::bad_alloc();
    std::memmove(static_cast<void*>(block + width + TallyOf(width)),
                 static_cast<const void*>(block + m_width + TallyOf(m_width)),
                 static_cast<std::size_t>(units) * sizeof(double));
    std::fill(block + m_width, block + width, TColumn{});
    m_columns = block;
    m_width = width;
    SetUnitCount(units);
}

const double* TDoubleTbl::ColumnCells(int col) const
{
    if (col < 0 || col >= m_width)
        return nullptr;
    Materialize(col);
    return CellsOf(col);
}

bool TDoubleTbl::IsColumnStored(int col) const
{
    return col >= 0 && col < m_width && IsStored(m_columns[col]);
}

bool TDoubleTbl::ColumnRule(int col, int& numbered, double& fill) const
{
    if (col < 0 || col >= m_width || IsStored(m_columns[col]))
        return false;
    numbered = std::min(m_columns[col].Numbered, m_rowCount);
    fill = FillOf(col);
    return true;
}

std::size_t TDoubleTbl::StoredCellBytes() const
{
    std::size_t columns = 0;
    for (int c = 0; c < m_width; ++c)
        if (IsStored(m_columns[c]))
            ++columns;
    return columns * static_cast<std::size_t>(m_rowCount) * sizeof(double);
}

int TDoubleTbl::AddRow(const double* values, int count)
{
    if (values == nullptr || count < 0)
        count = 0;
    if (m_rowCount == std::numeric_limits<int>::max() ||
        count > std::numeric_limits<int>::max() - CalcColumns)
        throw std::length_error("data table full");
    const int width = count + CalcColumns;
    Widen(width);

    const std::size_t needed = static_cast<std::size_t>(m_rowCount) + 1;
    if (needed > static_cast<std::size_t>(m_capacity))
        Reserve(std::max(needed, GrownCapacity(static_cast<std::size_t>(m_capacity))));
    const int row = m_rowCount;
    for (int c = 0; c < m_width; ++c) {
        // Calculated cells hold "no value" until a recalculation computes them, as do the
        // cells past the row's width.
        double v = c >= CalcColumns && c < width ? values[c - CalcColumns] : MissingValue;
        if (IsFileMark(v)) [[unlikely]]
            v = KeepFileMark(c, v);
        if (!IsStored(m_columns[c])) {
            if (TakesIntoRule(c, v))
                continue;
            Materialize(c);
        }
        CellsOf(c)[row] = v;
    }
    return m_rowCount++;
}

void TDoubleTbl::AddRows(const double* const* columns, int count, int rows)
{
    if (rows <= 0)
        return;
    if (columns == nullptr || count < 0)
        count = 0;
    std::vector<TRowsTarget> targets;
    OpenRows(rows, columns, count, targets);
    WriteRows(targets, columns, rows);
}

void TDoubleTbl::OpenRows(int rows, const double* const* columns, int count, std::vector<TRowsTarget>& targets)
{
    if (rows <= 0)
        return;
    const TRowsRange all{0, rows};
    OpenRows(std::span(&all, 1), columns, count, targets);
}

void TDoubleTbl::OpenRows(std::span<const TRowsRange> ranges, const double* const* columns, int count,
                          std::vector<TRowsTarget>& targets)
{
    std::size_t total = 0;
    for (const TRowsRange& range : ranges)
        total += static_cast<std::size_t>(std::max(range.Count, 0));
    if (total == 0)
        return;
    if (columns == nullptr || count < 0)
        count = 0;
    if (total > static_cast<std::size_t>(std::numeric_limits<int>::max() - m_rowCount) ||
        count > std::numeric_limits<int>::max() - CalcColumns)
        throw std::length_error("data table full");
    const int rows = static_cast<int>(total);
    const int width = count + CalcColumns;
    Widen(width);
    const std::size_t needed = static_cast<std::size_t>(m_rowCount) + total;
    if (needed > static_cast<std::size_t>(m_capacity))
        Reserve(std::max(needed, GrownCapacity(static_cast<std::size_t>(m_capacity))));
    const int first = m_rowCount;
    // The first row's value of a column, the one every row must hold to leave a rule a rule.
    std::size_t lead = 0;
    while (ranges[lead].Count <= 0)
        ++lead;
    for (int c = 0; c < m_width; ++c) {
        const int source = c >= CalcColumns && c < width ? c - CalcColumns : -1;
        if (!IsStored(m_columns[c])) {
            // Rows that all hold one value leave a rule a rule when it gives that value.
            const double* cells = source >= 0 ? columns[source] : nullptr;
            const double v = cells != nullptr ? cells[ranges[lead].From] : MissingValue;
            const bool same = cells == nullptr || std::all_of(ranges.begin(), ranges.end(), [&](const TRowsRange& r) {
                                  return r.Count <= 0 || std::all_of(cells + r.From, cells + r.From + r.Count,
                                                                     [v](double x) { return SameBits(x, v); });
                              });
            if (same && TakesIntoRule(c, v))
                continue;
            Materialize(c);
        }
        TRowsTarget target{CellsOf(c) + first, source};
        if (m_columns[c].Numbered == StoredMapped)
            RoomToPrepare(CellsOf(c), static_cast<std::size_t>(first), needed, static_cast<std::size_t>(m_capacity),
                          target);
        targets.push_back(target);
    }
    m_rowCount += rows;
}

void TDoubleTbl::WriteRows(std::span<const TRowsTarget> targets, const double* const* columns, int rows)
{
    if (rows <= 0)
        return;
    const TRowsRange all{0, rows};
    WriteRows(targets, columns, std::span(&all, 1));
}

void TDoubleTbl::WriteRows(std::span<const TRowsTarget> targets, const double* const* columns,
                           std::span<const TRowsRange> ranges)
{
    for (const TRowsTarget& target : targets) {
        PrepareRoom(target);
        double* to = target.Cells;
        for (const TRowsRange& range : ranges) {
            if (range.Count <= 0)
                continue;
            if (target.Source >= 0)
                std::memcpy(to, columns[target.Source] + range.From, static_cast<std::size_t>(range.Count) * sizeof(double));
            else
                std::fill(to, to + range.Count, MissingValue);
            to += range.Count;
        }
    }
}

void TDoubleTbl::DropRows(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    ForgetRunsFrom(-1, row);
    m_rowCount = row;
    for (int c = 0; c < m_width; ++c)
        if (!IsStored(m_columns[c]))
            m_columns[c].Numbered = std::min(m_columns[c].Numbered, row);
}

namespace {

// Values beyond the limit that reading left out are rare, and so are numbers of a file that
// equal a mark: the few tables that have any keep their counts here, by table, so that no table
// pays a field for them (a read of a block a line makes hundreds of thousands of tables). Tables
// of any thread count here.
struct TTableCounts
{
    std::vector<long long> Beyond;
    // Per column, one count for each mark (FileMarks::Marks).
    std::vector<long long> Marks;
};
struct TLeftOutCounts
{
    std::mutex Mutex;
    std::unordered_map<const TDoubleTbl*, TTableCounts> ByTable;
    // How many tables have counts: none is the common case, and then nobody takes the lock.
    std::atomic<std::size_t> Tables{0};
};

TLeftOutCounts& LeftOutCounts()
{
    static TLeftOutCounts counts;
    return counts;
}

// Which of the marks `mark` is (of either sign), -1 for none.
int MarkIndex(double mark)
{
    const double a = std::fabs(mark);
    for (int i = 0; i < 2; ++i)
        if (a == FileMarks::Marks[i])
            return i;
    return -1;
}

} // namespace

void TDoubleTbl::AddLeftOutBeyondLimit(int col, long long count)
{
    AddCount(col, -1, count);
}

void TDoubleTbl::AddEqualToMark(int col, double mark, long long count)
{
    const int index = MarkIndex(mark);
    if (index >= 0)
        AddCount(col, index, count);
}

void TDoubleTbl::AddCount(int col, int mark, long long count)
{
    if (col < 0 || col >= ColCount || count <= 0)
        return;
    TLeftOutCounts& all = LeftOutCounts();
    std::lock_guard lock(all.Mutex);
    TTableCounts& counts = all.ByTable[this];
    if (counts.Beyond.empty()) {
        counts.Beyond.resize(static_cast<std::size_t>(ColCount), 0);
        counts.Marks.resize(2 * static_cast<std::size_t>(ColCount), 0);
        all.Tables.store(all.ByTable.size());
    }
    if (mark < 0)
        counts.Beyond[static_cast<std::size_t>(col)] += count;
    else
        counts.Marks[2 * static_cast<std::size_t>(col) + static_cast<std::size_t>(mark)] += count;
}

long long TDoubleTbl::CountOf(int col, int mark) const
{
    TLeftOutCounts& all = LeftOutCounts();
    if (all.Tables.load() == 0 || col < 0 || col >= ColCount)
        return 0;
    std::lock_guard lock(all.Mutex);
    const auto it = all.ByTable.find(this);
    if (it == all.ByTable.end())
        return 0;
    return mark < 0 ? it->second.Beyond[static_cast<std::size_t>(col)]
                    : it->second.Marks[2 * static_cast<std::size_t>(col) + static_cast<std::size_t>(mark)];
}

long long TDoubleTbl::LeftOutBeyondLimit(int col) const
{
    return CountOf(col, -1);
}

long long TDoubleTbl::EqualToMark(int col, double mark) const
{
    const int index = MarkIndex(mark);
    return index >= 0 ? CountOf(col, index) : 0;
}

double TDoubleTbl::KeepFileMark(int col, double boxed)
{
    AddEqualToMark(col, FileMarkOf(boxed), 1);
    return FileMarkValue(boxed);
}

void TDoubleTbl::DropLeftOut()
{
    TLeftOutCounts& all = LeftOutCounts();
    if (all.Tables.load() == 0)
        return;
    std::lock_guard lock(all.Mutex);
    all.ByTable.erase(this);
    all.Tables.store(all.ByTable.size());
}

double TDoubleTbl::GetValue(int row, int col) const
{
    if (row < 0 || row >= m_rowCount || col < 0 || col >= m_width)
        return MissingValue;
    const double v = Cell(col, row);
    return IsValidValue(v, *m_rules->Limit) ? v : MissingValue;
}

void TDoubleTbl::SetValue(int row, int col, double value)
{
    if (row < 0 || row >= m_rowCount)
        throw std::out_of_range("data table row index out of range");
    if (col < 0 || col >= m_width)
        return;
    WriteCell(row, col, value);
    ForgetRunsFrom(col, row);
}

void TDoubleTbl::WriteCell(int row, int col, double value)
{
    Materialize(col);
    CellsOf(col)[row] = value;
}

namespace {

// A cell counted when valid (a cell without a number never is, whatever the limit). Ties keep
// the earlier value.
void TakeExtreme(double cell, double limit, double& mx, double& mn)
{
    if (IsValidValue(cell, limit)) {
        if (cell > mx)
            mx = cell;
        if (cell < mn)
            mn = cell;
    }
}

} // namespace

void TDoubleTbl::RefreshExtremes(int col)
{
    if (col < 0 || col >= ColCount)
        return;
    // The valid cells only. Ties keep the earlier value (signed zeros). The running extremes
    // start beyond every value: with the limit above MissingValue, a column whose values all
    // lie beyond it (1e200 and up) kept MissingValue as its minimum, and its axis ran from 0 to
    // the data.
    const double limit = *m_rules->Limit;
    const TColumn column = m_columns[col];
    if (!IsStored(column) && limit > static_cast<double>(column.Numbered) + 1.0) {
        // A rule: the row numbers 1 .. Numbered, all valid here, then the fill.
        double mx = -HUGE_VAL;
        double mn = HUGE_VAL;
        const int numbered = std::min(column.Numbered, m_rowCount);
        if (numbered > 0) {
            TakeExtreme(1.0, limit, mx, mn);
            TakeExtreme(static_cast<double>(numbered), limit, mx, mn);
        }
        if (numbered < m_rowCount)
            TakeExtreme(FillOf(col), limit, mx, mn);
        const bool any = mn <= mx;
        SetExtremes(col, any ? mx : -MissingValue, any ? mn : MissingValue);
        return;
    }
    TakeExtremes(col, 0, -HUGE_VAL, HUGE_VAL);
}

void TDoubleTbl::TakeExtremes(int col, int from, double mx, double mn)
{
    const double limit = *m_rules->Limit;
    const auto take = [&](double cell) { TakeExtreme(cell, limit, mx, mn); };
    if (IsStored(m_columns[col])) {
        const double* cells = CellsOf(col);
        for (int r = from; r < m_rowCount; ++r)
            take(cells[r]);
    } else {
        for (int r = from; r < m_rowCount; ++r)
            take(Cell(col, r));
    }
    // A column without a valid value reports a maximum below its minimum, as a new table does.
    const bool any = mn <= mx;
    SetExtremes(col, any ? mx : -MissingValue, any ? mn : MissingValue);
}

void TDoubleTbl::ExtendExtremes(int col, int from)
{
    if (col < 0 || col >= ColCount)
        return;
    const double limit = *m_rules->Limit;
    const TColumn column = m_columns[col];
    // A rule tells its extremes at once (see RefreshExtremes), whatever the rows.
    if (from <= 0 || (!IsStored(column) && limit > static_cast<double>(column.Numbered) + 1.0)) {
        RefreshExtremes(col);
        return;
    }
    // The extremes so far are those of the rows before `from`, taken as RefreshExtremes takes
    // them; a column that had no valid value starts beyond every value, as there.
    const double mx = GetMax(col);
    const double mn = GetMin(col);
    if (mn <= mx)
        TakeExtremes(col, from, mx, mn);
    else
        TakeExtremes(col, from, -HUGE_VAL, HUGE_VAL);
}

void TDoubleTbl::RefreshAllExtremes()
{
    for (int c = 0; c < ColCount; ++c)
        RefreshExtremes(c);
}

QStringList TUserEquations::ExpandUserEquationParts(int index)
{
    const QString text = ExpandUserEquation(index);
    return text.isEmpty() ? QStringList() : text.split(u',');
}

QStringList TDoubleTbl::Equation(int index) const
{
    return m_rules->Equations != nullptr ? m_rules->Equations->ExpandUserEquationParts(index) : QStringList();
}

void TDoubleTbl::Recalc(int col)
{
    if (m_rowCount == 0)
        return;
    if (col < 0) {
        // A whole recalculation follows a whole read: no run is taken on trust after it.
        ForgetRunsFrom(-1, 0);
        for (int i = 0; i < CalcColumns; ++i)
            CalcColumnParts(Equation(i), i, true);
        // From E down to A, so a chain A -> B -> C resolves C first.
        for (int i = CalcColumns - 1; i >= 0; --i) {
            if (TakesSecondPass(Cell(i, 0)))
                CalcColumnParts(Equation(i), i, false);
        }
        RefreshAllExtremes();
        return;
    }
    if (col < CalcColumns)
        CalcColumnParts(Equation(col), col, false);
    RefreshExtremes(col);
}

void TDoubleTbl::RecalcFrom(int from)
{
    if (from <= 0 || from > m_rowCount) {
        Recalc(-1);
        return;
    }
    if (from == m_rowCount)
        return;
    // The new rows are summarised again once their cells are all written, whenever a drawing
    // read them before.
    ForgetRunsFrom(-1, from);
    // The two passes of Recalc over the new rows alone. A column the first pass leaves for
    // the second has no mark in row 0 here (row 0 keeps its value): the flag says it instead.
    // Recalc's second pass takes every column whose row 0 holds the mark or lies below the
    // limit's negative: so here, row 0 being as that pass left it.
    std::array<bool, CalcColumns> second{};
    for (int i = 0; i < CalcColumns; ++i) {
        const QStringList parts = Equation(i);
        second[static_cast<std::size_t>(i)] = !CalcRows(parts, i, from, true) || TakesSecondPass(Cell(i, 0));
    }
    for (int i = CalcColumns - 1; i >= 0; --i) {
        if (second[static_cast<std::size_t>(i)])
            CalcRows(Equation(i), i, from, false);
    }
    for (int c = 0; c < ColCount; ++c)
        ExtendExtremes(c, from);
}

bool TDoubleTbl::Compile(const QStringList& parts, TCompiled& out)
{
    out.Literals.clear();
    out.Columns.clear();
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k % 2 == 0) {
            out.Literals.push_back(ToU16(parts[k]));
        } else {
            int n = 0;
            if (!ParseColumnNumber(parts[k], n))
                return false;
            out.Columns.push_back(n);
        }
    }
    // An even count of parts ends on a column number: close with an empty literal.
    if (out.Literals.size() == out.Columns.size())
        out.Literals.emplace_back();
    return true;
}

std::u16string& TDoubleTbl::EquationText()
{
    // Scratch for the text of one row's equation, shared by the tables of a thread rather than
    // held by each of a million tables.
    thread_local std::u16string text;
    return text;
}

double TDoubleTbl::EvalCompiled(const TCompiled& eq, int row)
{
    std::u16string& text = EquationText();
    text.assign(eq.Literals[0]);
    for (std::size_t k = 0; k < eq.Columns.size(); ++k) {
        const double v = GetValue(row, eq.Columns[k]);
        if (!IsValidValue(v, *m_rules->Limit))
            return MissingValue;
        text.push_back(u'(');
        AppendNumber(text, v);
        text.push_back(u')');
        text.append(eq.Literals[k + 1]);
    }
    const TEvaluateEquation evaluate = m_rules->Evaluator != nullptr ? *m_rules->Evaluator : nullptr;
    if (evaluate == nullptr)
        return MissingValue;
    try {
        return evaluate(text.c_str(), MissingValue);
    } catch (...) {
        return MissingValue;
    }
}

double TDoubleTbl::EvalRowEquation(const QStringList& parts, int row)
{
    TCompiled eq;
    if (parts.isEmpty() || !Compile(parts, eq))
        return MissingValue;
    return EvalCompiled(eq, row);
}

QString TDoubleTbl::WhyNoValue(const QStringList& parts)
{
    if (parts.isEmpty() || m_rowCount == 0)
        return QString();
    TCompiled eq;
    if (!Compile(parts, eq))
        return QStringLiteral("it cannot be read as text and column numbers.");
    // A token the expansion did not know stays in the text, and the library reads no "%".
    for (const std::u16string& literal : eq.Literals) {
        const std::size_t at = literal.find(u'%');
        if (at == std::u16string::npos)
            continue;
        std::size_t end = at + 1;
        while (end < literal.size() && ((literal[end] >= u'0' && literal[end] <= u'9') ||
                                        (literal[end] >= u'a' && literal[end] <= u'z') ||
                                        (literal[end] >= u'A' && literal[end] <= u'Z')))
            ++end;
        const QString token = QString::fromStdU16String(literal.substr(at, end - at));
        const int dataColumns = ColCount - CalcColumns;
        const QString data = dataColumns > 1   ? QStringLiteral("the data columns are %1 to %") +
                                                   QString::number(dataColumns) + QStringLiteral(", ")
                             : dataColumns == 1 ? QStringLiteral("the data column is %1, ")
                                                : QString();
        return u'"' + token + QStringLiteral("\" names no column (") + data +
               QStringLiteral("the equations %A to %E, the X axis %x).");
    }
    for (const int n : eq.Columns) {
        if (n < 0)
            return QStringLiteral("%x stands for the X axis, and no column is on the X axis.");
    }
    if (m_rules->Evaluator == nullptr || *m_rules->Evaluator == nullptr)
        return QStringLiteral("the equation library is not loaded.");
    // An equation that fails on this many rows with all their numbers is taken as one that
    // cannot be computed; a big block need not be gone through to say so.
    constexpr int MaxTries = 100;
    QString first;
    int firstRow = -1;
    int tried = 0;
    for (int r = 0; r < m_rowCount && tried < MaxTries; ++r) {
        bool inputs = true;
        for (const int n : eq.Columns) {
            if (!IsValidValue(GetValue(r, n), *m_rules->Limit)) {
                inputs = false;
                break;
            }
        }
        if (!inputs)
            continue;
        ++tried;
        if (IsValidValue(EvalCompiled(eq, r), *m_rules->Limit))
            return QString();
        if (firstRow < 0) {
            firstRow = r;
            first = QString::fromStdU16String(EquationText());
        }
    }
    if (firstRow < 0)
        return QStringLiteral("the columns it reads hold no number in any row.");
    return QStringLiteral("it cannot be computed: row %1 reads \"%2\".")
        .arg(firstRow + 1)
        .arg(first);
}

void TDoubleTbl::CalcColumn(const QString& equation, int col, bool deferralAllowed)
{
    CalcColumnParts(equation.isEmpty() ? QStringList() : equation.split(u','), col, deferralAllowed);
}

void TDoubleTbl::CalcColumnParts(const QStringList& parts, int col, bool deferralAllowed)
{
    CalcRows(parts, col, 0, deferralAllowed);
}

bool TDoubleTbl::CalcRows(const QStringList& parts, int col, int from, bool deferralAllowed)
{
    if (col < 0 || col >= m_width)
        return true;
    // Whatever this writes, it writes from `from` on (row 0's mark only when from is 0).
    ForgetRunsFrom(col, from);
    if (parts.isEmpty()) {
        // Row numbers need no cells: the column keeps the rule instead.
        MakeRule(col, m_rowCount);
        return true;
    }
    TCompiled eq;
    if (!Compile(parts, eq)) {
        // A column number that is not a number: this column has no values, the other
        // columns still compute.
        MakeRule(col, 0);
        return true;
    }
    if (deferralAllowed) {
        for (int n : eq.Columns) {
            if (col < n && n < CalcColumns) {
                if (from == 0 && m_rowCount > 0)
                    WriteCell(0, col, -MissingValue);
                return false;
            }
        }
    }
    for (int r = from; r < m_rowCount; ++r)
        WriteCell(r, col, EvalCompiled(eq, r));
    return true;
}

void RecalcTable(TDoubleTbl* table)
{
    if (table != nullptr)
        table->Recalc(-1);
}
