#pragma once

#include "model/NoValue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// The smallest and largest values of runs of a column's rows, at a few sizes of run, so that a
// drawing of millions of rows can pass over a whole run it need not look at value by value (a
// run of a line that stays inside one pixel column, a run with no value beyond the validity
// limit) and read rows only where something happens. A run holds 64 rows at the first level and
// 16 runs of the level below at each level above it. The runs cover the column's first Rows()
// rows; a column that grew is covered further by summarising its new rows alone.
class TColumnRuns
{
public:
    static constexpr int FirstShift = 6;
    static constexpr int LevelShift = 4;
    static constexpr int Levels = 4;
    // The fewest rows of a table whose drawing reads its runs: below it, reading the rows costs
    // less than keeping runs for them, and a file of many small blocks would keep runs for each.
    static constexpr int WorthRows = 1 << 14;

    // The values of one run: a NaN among them makes Low a NaN, so that no test of a bound holds.
    struct TSpan
    {
        double Low = 0;
        double High = 0;
        // Whether every value of the run is valid under the limit. The marks of a cell without a
        // number are ordinary doubles that a limit raised above them would let through, so a
        // run whose bounds reach the smaller mark is never judged whole: its rows are read.
        bool Inside(double limit) const
        {
            const double bound = std::min(limit, MissingValue);
            return -bound < Low && High < bound;
        }
    };

    // Rows a run of `level` holds (the last run of a level may hold fewer).
    static constexpr int RunRows(int level) { return 1 << (FirstShift + LevelShift * level); }
    static constexpr int Shift(int level) { return FirstShift + LevelShift * level; }

    TColumnRuns();

    int Rows() const { return m_rows; }
    // Names the column's rows as they stand: the same number as long as no row below Rows() was
    // changed or taken back since it was given, and never given twice (not even by runs made
    // later at the same address), so whatever was worked out from the first rows of a column
    // can be carried on over the rows it gains while its epoch stays.
    std::uint64_t Epoch() const { return m_epoch; }
    int RunCount(int level) const
    {
        return static_cast<int>(m_levels[static_cast<std::size_t>(level)].size());
    }
    const TSpan& Run(int level, int index) const
    {
        return m_levels[static_cast<std::size_t>(level)][static_cast<std::size_t>(index)];
    }

    // Covers the column's first `rows` rows, `cells` holding them from row 0: the rows already
    // covered are taken as they were summarised, the rest (and the run they end in) are read.
    void Cover(const double* cells, int rows);
    // Forgets the rows from `row` on: their cells changed, or they were taken back.
    void ForgetFrom(int row);

private:
    int m_rows = 0;
    std::uint64_t m_epoch = 0;
    std::array<std::vector<TSpan>, Levels> m_levels;
};
