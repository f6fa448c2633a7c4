#include "data/DoubleTbl.h"

#include "data/Equation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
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

TDoubleTbl::TDoubleTbl(int colCount, TTableRules rules)
    : ColCount(colCount),
      m_limit(rules.InvalidValueCheck != nullptr ? rules.InvalidValueCheck : &DefaultInvalidValueCheck),
      m_equations(rules.Equations), m_evaluator(rules.Evaluator),
      m_columns(static_cast<std::size_t>(std::max(colCount, CalcColumns))),
      m_extremes(2 * static_cast<std::size_t>(std::max(colCount, 0)))
{
    for (std::size_t c = 0; c < m_extremes.size(); c += 2) {
        m_extremes[c] = -MissingValue;
        m_extremes[c + 1] = MissingValue;
    }
}

TDoubleTbl::~TDoubleTbl()
{
    for (TColumn& column : m_columns)
        FreeCells(column.Cells, m_capacity, column.Mapped);
}

namespace {

// Blocks from this size on get pages of their own: they grow by remapping (no copy, never the
// old and the new block at once) and use huge pages where the system has them. Page faults
// are the largest cost of filling a big table on some machines: a 24 MB column is 6,144
// small pages but 12 huge ones, and only a block aligned to a huge page gets them.
constexpr std::size_t MapThresholdBytes = std::size_t(1) << 20;
constexpr std::size_t HugePage = std::size_t(2) << 20;

std::size_t PageRound(std::size_t bytes)
{
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t unit = bytes >= HugePage ? HugePage : page;
    return (bytes + unit - 1) / unit * unit;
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

// Room for the rows to come: half as much again, and at first a few dozen rows only. A file
// may hold thousands of blocks of a row or two; room for a thousand rows in each of their
// columns cost tens of kilobytes a block.
std::size_t GrownCapacity(std::size_t capacity)
{
    return capacity + std::max<std::size_t>(capacity / 2, 32);
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

double* TDoubleTbl::AllocateCells(std::size_t doubles, bool& mapped)
{
    const std::size_t bytes = doubles * sizeof(double);
    mapped = bytes >= MapThresholdBytes;
    void* p;
    if (mapped) {
        const std::size_t size = PageRound(bytes);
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

double* TDoubleTbl::GrowCells(double* cells, std::size_t used, std::size_t from, std::size_t to, bool& mapped)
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
    if (cells != nullptr)
        std::memcpy(p, cells, used * sizeof(double));
    FreeCells(cells, from, mapped);
    mapped = nowMapped;
    return p;
}

void TDoubleTbl::Reserve(std::size_t rows)
{
    if (rows <= m_capacity)
        return;
    // Each stored column grows on its own; one that fails leaves the others consistent, as
    // they all have room for at least the old capacity.
    for (TColumn& column : m_columns) {
        if (column.Cells != nullptr)
            column.Cells = GrowCells(column.Cells, static_cast<std::size_t>(m_rowCount), m_capacity, rows,
                                     column.Mapped);
    }
    m_capacity = rows;
}

void TDoubleTbl::ReserveRows(int rows)
{
    if (rows > 0)
        Reserve(static_cast<std::size_t>(rows));
}

void TDoubleTbl::Materialize(TColumn& column) const
{
    if (column.Cells != nullptr)
        return;
    bool mapped = false;
    double* cells = AllocateCells(std::max<std::size_t>(m_capacity, 1), mapped);
    const int numbered = std::min(column.Numbered, m_rowCount);
    for (int r = 0; r < numbered; ++r)
        cells[r] = r + 1.0;
    std::fill(cells + numbered, cells + m_rowCount, column.Fill);
    column.Cells = cells;
    column.Mapped = mapped;
    column.Numbered = 0;
    column.Fill = MissingValue;
}

void TDoubleTbl::MakeRule(TColumn& column, int numbered)
{
    FreeCells(column.Cells, std::max<std::size_t>(m_capacity, 1), column.Mapped);
    column.Cells = nullptr;
    column.Mapped = false;
    column.Numbered = numbered;
    column.Fill = MissingValue;
}

bool TDoubleTbl::TakesIntoRule(TColumn& column, double v) const
{
    if (SameBits(v, column.Fill))
        return true;
    if (m_rowCount > column.Numbered)
        return false;
    column.Fill = v;
    return true;
}

void TDoubleTbl::Widen(int width)
{
    // A reader gave a row wider than the ones before: the new columns hold no value yet.
    if (width > static_cast<int>(m_columns.size()))
        m_columns.resize(static_cast<std::size_t>(width));
}

const double* TDoubleTbl::ColumnCells(int col) const
{
    if (col < 0 || col >= static_cast<int>(m_columns.size()))
        return nullptr;
    TColumn& column = m_columns[static_cast<std::size_t>(col)];
    Materialize(column);
    return column.Cells;
}

bool TDoubleTbl::IsColumnStored(int col) const
{
    return col >= 0 && col < static_cast<int>(m_columns.size()) &&
           m_columns[static_cast<std::size_t>(col)].Cells != nullptr;
}

bool TDoubleTbl::ColumnRule(int col, int& numbered, double& fill) const
{
    if (col < 0 || col >= static_cast<int>(m_columns.size()))
        return false;
    const TColumn& column = m_columns[static_cast<std::size_t>(col)];
    if (column.Cells != nullptr)
        return false;
    numbered = std::min(column.Numbered, m_rowCount);
    fill = column.Fill;
    return true;
}

std::size_t TDoubleTbl::StoredCellBytes() const
{
    std::size_t columns = 0;
    for (const TColumn& column : m_columns)
        if (column.Cells != nullptr)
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
    if (needed > m_capacity)
        Reserve(std::max(needed, GrownCapacity(m_capacity)));
    const int row = m_rowCount;
    const int columns = static_cast<int>(m_columns.size());
    for (int c = 0; c < columns; ++c) {
        TColumn& column = m_columns[static_cast<std::size_t>(c)];
        // Calculated cells hold "no value" until a recalculation computes them, as do the
        // cells past the row's width.
        const double v = c >= CalcColumns && c < width ? values[c - CalcColumns] : MissingValue;
        if (column.Cells == nullptr) {
            if (TakesIntoRule(column, v))
                continue;
            Materialize(column);
        }
        column.Cells[row] = v;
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
    targets.clear();
    if (rows <= 0)
        return;
    if (columns == nullptr || count < 0)
        count = 0;
    if (rows > std::numeric_limits<int>::max() - m_rowCount ||
        count > std::numeric_limits<int>::max() - CalcColumns)
        throw std::length_error("data table full");
    const int width = count + CalcColumns;
    Widen(width);
    const std::size_t needed = static_cast<std::size_t>(m_rowCount) + static_cast<std::size_t>(rows);
    if (needed > m_capacity)
        Reserve(std::max(needed, GrownCapacity(m_capacity)));
    const int first = m_rowCount;
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        TColumn& column = m_columns[static_cast<std::size_t>(c)];
        const int source = c >= CalcColumns && c < width ? c - CalcColumns : -1;
        if (column.Cells == nullptr) {
            // Rows that all hold one value leave a rule a rule when it gives that value.
            const double* cells = source >= 0 ? columns[source] : nullptr;
            const double v = cells != nullptr ? cells[0] : MissingValue;
            const bool same =
                cells == nullptr || std::all_of(cells + 1, cells + rows, [v](double x) { return SameBits(x, v); });
            if (same && TakesIntoRule(column, v))
                continue;
            Materialize(column);
        }
        targets.push_back({column.Cells + first, source});
    }
    m_rowCount += rows;
}

void TDoubleTbl::WriteRows(const std::vector<TRowsTarget>& targets, const double* const* columns, int rows)
{
    if (rows <= 0)
        return;
    for (const TRowsTarget& target : targets) {
        if (target.Source >= 0)
            std::memcpy(target.Cells, columns[target.Source],
                        static_cast<std::size_t>(rows) * sizeof(double));
        else
            std::fill(target.Cells, target.Cells + rows, MissingValue);
    }
}

void TDoubleTbl::DropRows(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    m_rowCount = row;
    for (TColumn& column : m_columns)
        column.Numbered = std::min(column.Numbered, row);
}

void TDoubleTbl::AddLeftOutBeyondLimit(int col, long long count)
{
    if (col < 0 || col >= ColCount || count <= 0)
        return;
    if (m_leftOut.size() <= static_cast<std::size_t>(col))
        m_leftOut.resize(static_cast<std::size_t>(col) + 1, 0);
    m_leftOut[static_cast<std::size_t>(col)] += count;
}

long long TDoubleTbl::LeftOutBeyondLimit(int col) const
{
    return col >= 0 && static_cast<std::size_t>(col) < m_leftOut.size()
               ? m_leftOut[static_cast<std::size_t>(col)]
               : 0;
}

double TDoubleTbl::GetValue(int row, int col) const
{
    if (row < 0 || row >= m_rowCount || col < 0 || col >= static_cast<int>(m_columns.size()))
        return MissingValue;
    const double v = Cell(m_columns[static_cast<std::size_t>(col)], row);
    return IsValidValue(v, *m_limit) ? v : MissingValue;
}

void TDoubleTbl::SetValue(int row, int col, double value)
{
    if (row < 0 || row >= m_rowCount)
        throw std::out_of_range("data table row index out of range");
    if (col < 0 || col >= static_cast<int>(m_columns.size()))
        return;
    TColumn& column = m_columns[static_cast<std::size_t>(col)];
    Materialize(column);
    column.Cells[row] = value;
}

double TDoubleTbl::GetMax(int col) const
{
    return col >= 0 && col < ExtremeCount() ? m_extremes[2 * static_cast<std::size_t>(col)] : -MissingValue;
}

double TDoubleTbl::GetMin(int col) const
{
    return col >= 0 && col < ExtremeCount() ? m_extremes[2 * static_cast<std::size_t>(col) + 1]
                                            : MissingValue;
}

void TDoubleTbl::RefreshExtremes(int col)
{
    if (col < 0 || col >= ExtremeCount())
        return;
    // As GetValue gives each cell, then the validity test on that (MissingValue itself counts
    // when the limit is set above it). Ties keep the earlier value (signed zeros). The running
    // extremes start beyond every value: with the limit above MissingValue, a column whose
    // values all lie beyond it (1e200 and up) kept MissingValue as its minimum, and its axis
    // ran from 0 to the data.
    const double limit = *m_limit;
    const auto valid = [limit](double x) { return -limit < x && x < limit; };
    double mx = -HUGE_VAL;
    double mn = HUGE_VAL;
    const TColumn& column = m_columns[static_cast<std::size_t>(col)];
    const auto take = [&](double cell) {
        const double v = valid(cell) ? cell : MissingValue;
        if (valid(v)) {
            if (v > mx)
                mx = v;
            if (v < mn)
                mn = v;
        }
    };
    if (column.Cells != nullptr) {
        for (int r = 0; r < m_rowCount; ++r)
            take(column.Cells[r]);
    } else if (limit > static_cast<double>(column.Numbered) + 1.0) {
        // A rule: the row numbers 1 .. Numbered, all valid here, then the fill.
        const int numbered = std::min(column.Numbered, m_rowCount);
        if (numbered > 0) {
            take(1.0);
            take(static_cast<double>(numbered));
        }
        if (numbered < m_rowCount)
            take(column.Fill);
    } else {
        for (int r = 0; r < m_rowCount; ++r)
            take(Cell(column, r));
    }
    // A column without a valid value reports a maximum below its minimum, as a new table does.
    const bool any = mn <= mx;
    m_extremes[2 * static_cast<std::size_t>(col)] = any ? mx : -MissingValue;
    m_extremes[2 * static_cast<std::size_t>(col) + 1] = any ? mn : MissingValue;
}

void TDoubleTbl::RefreshAllExtremes()
{
    for (int c = 0; c < ExtremeCount(); ++c)
        RefreshExtremes(c);
}

QStringList TUserEquations::ExpandUserEquationParts(int index)
{
    const QString text = ExpandUserEquation(index);
    return text.isEmpty() ? QStringList() : text.split(u',');
}

QStringList TDoubleTbl::Equation(int index) const
{
    return m_equations != nullptr ? m_equations->ExpandUserEquationParts(index) : QStringList();
}

void TDoubleTbl::Recalc(int col)
{
    if (m_rowCount == 0)
        return;
    if (col < 0) {
        for (int i = 0; i < CalcColumns; ++i)
            CalcColumnParts(Equation(i), i, true);
        // From E down to A, so a chain A -> B -> C resolves C first.
        for (int i = CalcColumns - 1; i >= 0; --i) {
            if (Cell(m_columns[static_cast<std::size_t>(i)], 0) < -*m_limit)
                CalcColumnParts(Equation(i), i, false);
        }
        RefreshAllExtremes();
        return;
    }
    if (col < CalcColumns)
        CalcColumnParts(Equation(col), col, false);
    RefreshExtremes(col);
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
        if (!IsValidValue(v, *m_limit))
            return MissingValue;
        text.push_back(u'(');
        AppendNumber(text, v);
        text.push_back(u')');
        text.append(eq.Literals[k + 1]);
    }
    const TEvaluateEquation evaluate = m_evaluator != nullptr ? *m_evaluator : nullptr;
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
    if (m_evaluator == nullptr || *m_evaluator == nullptr)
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
            if (!IsValidValue(GetValue(r, n), *m_limit)) {
                inputs = false;
                break;
            }
        }
        if (!inputs)
            continue;
        ++tried;
        if (IsValidValue(EvalCompiled(eq, r), *m_limit))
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
    if (col < 0 || col >= static_cast<int>(m_columns.size()))
        return;
    TColumn& column = m_columns[static_cast<std::size_t>(col)];
    if (parts.isEmpty()) {
        // Row numbers need no cells: the column keeps the rule instead.
        MakeRule(column, m_rowCount);
        return;
    }
    TCompiled eq;
    if (!Compile(parts, eq)) {
        // A column number that is not a number: this column has no values, the other
        // columns still compute.
        MakeRule(column, 0);
        return;
    }
    if (deferralAllowed) {
        for (int n : eq.Columns) {
            if (col < n && n < CalcColumns) {
                if (m_rowCount > 0)
                    SetValue(0, col, -MissingValue);
                return;
            }
        }
    }
    for (int r = 0; r < m_rowCount; ++r)
        SetValue(r, col, EvalCompiled(eq, r));
}

void RecalcTable(TDoubleTbl* table)
{
    if (table != nullptr)
        table->Recalc(-1);
}
