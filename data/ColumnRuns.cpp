#include "data/ColumnRuns.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

TColumnRuns::TSpan SpanOf(const double* cells, int from, int to)
{
    double low = cells[from], high = cells[from];
    bool nan = false;
    for (int r = from; r < to; ++r) {
        const double v = cells[r];
        // A NaN is never taken by a comparison: it is told apart on its own.
        nan |= v != v;
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    if (nan || low != low || high != high)
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return {low, high};
}

TColumnRuns::TSpan Join(const TColumnRuns::TSpan* spans, int count)
{
    TColumnRuns::TSpan joined = spans[0];
    for (int i = 1; i < count; ++i) {
        const TColumnRuns::TSpan& s = spans[i];
        if (std::isnan(s.Low) || std::isnan(joined.Low)) {
            joined.Low = joined.High = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        joined.Low = std::min(joined.Low, s.Low);
        joined.High = std::max(joined.High, s.High);
    }
    return joined;
}

std::uint64_t NewEpoch()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

TColumnRuns::TColumnRuns() : m_epoch(NewEpoch()) {}

void TColumnRuns::Cover(const double* cells, int rows)
{
    if (rows < m_rows)
        ForgetFrom(rows);
    // Summarised again at each level: the run the covered rows end in, and every run a forgetting
    // took away. Rows forgotten at a first-level boundary leave the first level whole but take the
    // part-filled run of every level above, which must come back although no row is new.
    int from = m_rows >> FirstShift;
    for (int level = 0; level < Levels; ++level) {
        std::vector<TSpan>& spans = m_levels[static_cast<std::size_t>(level)];
        const int kept = static_cast<int>(spans.size());
        const int count = rows > 0 ? ((rows - 1) >> Shift(level)) + 1 : 0;
        if (level > 0)
            from >>= LevelShift;
        from = std::min(from, kept);
        spans.resize(static_cast<std::size_t>(count));
        if (level == 0) {
            for (int i = from; i < count; ++i)
                spans[static_cast<std::size_t>(i)] =
                    SpanOf(cells, i << FirstShift, std::min(rows, (i + 1) << FirstShift));
            continue;
        }
        const std::vector<TSpan>& below = m_levels[static_cast<std::size_t>(level - 1)];
        const int belowCount = static_cast<int>(below.size());
        for (int i = from; i < count; ++i) {
            const int start = i << LevelShift;
            spans[static_cast<std::size_t>(i)] =
                Join(below.data() + start, std::min(belowCount, start + (1 << LevelShift)) - start);
        }
    }
    m_rows = rows;
}

void TColumnRuns::ForgetFrom(int row)
{
    if (row >= m_rows)
        return;
    m_epoch = NewEpoch();
    // Only whole runs stay: the run the rows now end in is summarised again when covered.
    m_rows = (std::max(row, 0) >> FirstShift) << FirstShift;
    for (int level = 0; level < Levels; ++level)
        m_levels[static_cast<std::size_t>(level)].resize(static_cast<std::size_t>(m_rows >> Shift(level)));
}
