#include "data/DoubleTbl.h"

#include "data/DataServices.h"
#include "data/Equation.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

bool IsValidValue(double x)
{
    const double limit = InvalidValueCheck();
    return -limit < x && x < limit;
}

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

TDoubleTbl::TDoubleTbl(int colCount)
    : ColCount(colCount),
      m_stride(std::max(colCount, CalcColumns)),
      m_max(static_cast<std::size_t>(std::max(colCount, 0)), -MissingValue),
      m_min(static_cast<std::size_t>(std::max(colCount, 0)), MissingValue)
{
}

TDoubleTbl::~TDoubleTbl()
{
    FreeCells(m_cells, m_capacity, m_mapped);
}

namespace {

// Blocks from this size on get pages of their own: they grow by remapping (no copy, never the
// old and the new block at once) and may use huge pages, which saves most page faults.
constexpr std::size_t MapThresholdBytes = std::size_t(1) << 20;

std::size_t PageRound(std::size_t bytes)
{
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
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

} // namespace

double* TDoubleTbl::AllocateCells(std::size_t doubles, bool& mapped)
{
    const std::size_t bytes = doubles * sizeof(double);
    mapped = bytes >= MapThresholdBytes;
    void* p;
    if (mapped) {
        p = mmap(nullptr, PageRound(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        AdviseHugePages(p, PageRound(bytes));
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

void TDoubleTbl::Reserve(std::size_t doubles)
{
    if (doubles <= m_capacity)
        return;
    const std::size_t bytes = doubles * sizeof(double);
    if (m_mapped) {
        void* p = mremap(m_cells, PageRound(m_capacity * sizeof(double)), PageRound(bytes), MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        AdviseHugePages(p, PageRound(bytes));
        m_cells = static_cast<double*>(p);
    } else if (bytes < MapThresholdBytes) {
        auto* p = static_cast<double*>(std::realloc(m_cells, bytes));
        if (p == nullptr)
            throw std::bad_alloc();
        m_cells = p;
    } else {
        bool mapped = false;
        double* p = AllocateCells(doubles, mapped);
        if (m_cells != nullptr)
            std::memcpy(p, m_cells, static_cast<std::size_t>(m_rowCount) * static_cast<std::size_t>(m_stride) * sizeof(double));
        FreeCells(m_cells, m_capacity, m_mapped);
        m_cells = p;
        m_mapped = mapped;
    }
    m_capacity = doubles;
}

void TDoubleTbl::ReserveRows(int rows)
{
    if (rows > 0)
        Reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(m_stride));
}

void TDoubleTbl::Restride(int stride)
{
    // A reader gave a row wider than the ones before: rare, so every row moves once.
    const std::size_t rows = static_cast<std::size_t>(m_rowCount);
    const std::size_t newCapacity = std::max<std::size_t>(rows * static_cast<std::size_t>(stride), 1);
    bool mapped = false;
    double* cells = AllocateCells(newCapacity, mapped);
    for (std::size_t r = 0; r < rows; ++r) {
        double* to = cells + r * static_cast<std::size_t>(stride);
        std::memcpy(to, Row(static_cast<int>(r)), static_cast<std::size_t>(m_stride) * sizeof(double));
        std::fill(to + m_stride, to + stride, MissingValue);
    }
    FreeCells(m_cells, m_capacity, m_mapped);
    m_cells = cells;
    m_capacity = newCapacity;
    m_mapped = mapped;
    m_stride = stride;
}

int TDoubleTbl::AddRow(const double* values, int count)
{
    if (values == nullptr || count < 0)
        count = 0;
    if (m_rowCount == std::numeric_limits<int>::max() || count > std::numeric_limits<int>::max() - CalcColumns)
        throw std::length_error("data table full");
    const int width = count + CalcColumns;
    if (width > m_stride)
        Restride(width);

    const std::size_t needed = (static_cast<std::size_t>(m_rowCount) + 1) * static_cast<std::size_t>(m_stride);
    if (needed > m_capacity)
        Reserve(std::max(needed, m_capacity + m_capacity / 2 + 1024));
    double* row = Row(m_rowCount);
    // Calculated cells hold "no value" until a recalculation computes them.
    std::fill(row, row + CalcColumns, MissingValue);
    if (count > 0)
        std::memcpy(row + CalcColumns, values, static_cast<std::size_t>(count) * sizeof(double));
    std::fill(row + width, row + m_stride, MissingValue);
    return m_rowCount++;
}

double TDoubleTbl::GetValue(int row, int col) const
{
    if (row < 0 || row >= m_rowCount || col < 0 || col >= m_stride)
        return MissingValue;
    const double v = Row(row)[col];
    return IsValidValue(v) ? v : MissingValue;
}

void TDoubleTbl::SetValue(int row, int col, double value)
{
    if (row < 0 || row >= m_rowCount)
        throw std::out_of_range("data table row index out of range");
    if (col < 0 || col >= m_stride)
        return;
    Row(row)[col] = value;
}

double TDoubleTbl::GetMax(int col) const
{
    return col >= 0 && col < static_cast<int>(m_max.size()) ? m_max[static_cast<std::size_t>(col)] : -MissingValue;
}

double TDoubleTbl::GetMin(int col) const
{
    return col >= 0 && col < static_cast<int>(m_min.size()) ? m_min[static_cast<std::size_t>(col)] : MissingValue;
}

void TDoubleTbl::RefreshExtremes(int col)
{
    if (col < 0 || col >= static_cast<int>(m_max.size()))
        return;
    double mx = -MissingValue;
    double mn = MissingValue;
    for (int r = 0; r < m_rowCount; ++r) {
        const double v = GetValue(r, col);
        if (IsValidValue(v)) {
            if (v > mx)
                mx = v;
            if (v < mn)
                mn = v;
        }
    }
    m_max[static_cast<std::size_t>(col)] = mx;
    m_min[static_cast<std::size_t>(col)] = mn;
}

void TDoubleTbl::RefreshAllExtremes()
{
    // One pass over the rows for all columns: the cells are stored row after row. The stride
    // is never below the column count, so every column has a cell in every row.
    const std::size_t cols = m_max.size();
    std::fill(m_max.begin(), m_max.end(), -MissingValue);
    std::fill(m_min.begin(), m_min.end(), MissingValue);
    const double limit = InvalidValueCheck();
    const auto valid = [limit](double x) { return -limit < x && x < limit; };
    for (int r = 0; r < m_rowCount; ++r) {
        const double* row = Row(r);
        for (std::size_t c = 0; c < cols; ++c) {
            // As GetValue gives it, then the validity test on that (MissingValue itself counts
            // when the limit is set above it).
            const double v = valid(row[c]) ? row[c] : MissingValue;
            if (valid(v)) {
                if (v > m_max[c])
                    m_max[c] = v;
                if (v < m_min[c])
                    m_min[c] = v;
            }
        }
    }
}

void TDoubleTbl::Recalc(int col)
{
    if (m_rowCount == 0)
        return;
    if (col < 0) {
        for (int i = 0; i < CalcColumns; ++i)
            CalcColumn(ExpandUserEquation(i), i, true);
        // From E down to A, so a chain A -> B -> C resolves C first.
        for (int i = CalcColumns - 1; i >= 0; --i) {
            if (Row(0)[i] < -InvalidValueCheck())
                CalcColumn(ExpandUserEquation(i), i, false);
        }
        RefreshAllExtremes();
        return;
    }
    if (col < CalcColumns)
        CalcColumn(ExpandUserEquation(col), col, false);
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

double TDoubleTbl::EvalCompiled(const TCompiled& eq, int row)
{
    m_text.assign(eq.Literals[0]);
    for (std::size_t k = 0; k < eq.Columns.size(); ++k) {
        const double v = GetValue(row, eq.Columns[k]);
        if (!IsValidValue(v))
            return MissingValue;
        m_text.push_back(u'(');
        AppendNumber(m_text, v);
        m_text.push_back(u')');
        m_text.append(eq.Literals[k + 1]);
    }
    if (EvaluateEquation == nullptr)
        return MissingValue;
    try {
        return EvaluateEquation(m_text.c_str(), MissingValue);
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

void TDoubleTbl::CalcColumn(const QString& equation, int col, bool deferralAllowed)
{
    if (col < 0 || col >= m_stride)
        return;
    if (equation.isEmpty()) {
        for (int r = 0; r < m_rowCount; ++r)
            Row(r)[col] = r + 1.0;
        return;
    }
    TCompiled eq;
    if (!Compile(equation.split(u','), eq)) {
        // A column number that is not a number (a "," typed into the equation shifts the
        // parts): this column has no values, the other columns still compute.
        for (int r = 0; r < m_rowCount; ++r)
            Row(r)[col] = MissingValue;
        return;
    }
    if (deferralAllowed) {
        for (int n : eq.Columns) {
            if (col < n && n < CalcColumns) {
                if (m_rowCount > 0)
                    Row(0)[col] = -MissingValue;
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
