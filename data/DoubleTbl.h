#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>
#include <vector>

// The value stored in a cell that holds no value and returned by every operation that cannot
// give one. Its negation seeds running maxima and marks a calculated column whose equation
// must wait for a later calculated column.
constexpr double MissingValue = 1.343348e40;

// A value counts (for extremes, ranges and drawing) when its magnitude is below the drawing
// option InvalidValueCheck; NaN never counts.
bool IsValidValue(double x);

// The numbers of one data block: one row per accepted data line, one double per column, and
// the extremes of every column over its valid values. Columns 0 to 4 are the calculated
// columns A to E (the user equations), data columns follow from column 5.
//
// All cells live in one block, row after row with a common stride, so a million rows cost
// little more than their doubles. A row narrower than the stride is padded with MissingValue.
class TDoubleTbl
{
public:
    // Cells of the calculated columns at the start of every row.
    static constexpr int CalcColumns = 5;

    explicit TDoubleTbl(int colCount);
    virtual ~TDoubleTbl();
    TDoubleTbl(const TDoubleTbl&) = delete;
    TDoubleTbl& operator=(const TDoubleTbl&) = delete;

    // Appends a row of count + 5 cells: values 0 .. count - 1 go to cells 5 .. count + 4; the
    // calculated cells hold MissingValue until the first recalculation. Answers the new row's
    // index.
    int AddRow(const double* values, int count);
    int AddRow(const std::vector<double>& values) { return AddRow(values.data(), static_cast<int>(values.size())); }

    // The stored cell when it is a valid value, else MissingValue; also MissingValue for a row
    // or column outside the table.
    double GetValue(int row, int col) const;
    // Stores the value unchanged. A row outside the table is a programming error and throws
    // std::out_of_range; a column outside the row is ignored.
    void SetValue(int row, int col, double value);

    // The extremes as of the last recalculation that covered the column. A maximum below the
    // minimum means the column had no valid value.
    double GetMax(int col) const;
    double GetMin(int col) const;
    int GetRowCount() const { return m_rowCount; }
    // The stored cells of column col as they lie, one every Stride() doubles from row 0, for
    // drawers that walk every row (GetValue's tests are theirs to make); null for a column no
    // row reaches, whose values are all MissingValue.
    const double* ColumnCells(int col) const { return col >= 0 && col < m_stride ? m_cells + col : nullptr; }
    int Stride() const { return m_stride; }
    // Makes room for `rows` rows of the current width at once. A reader that knows how many
    // rows are coming calls it first: growing a big block step by step moves it in memory,
    // and touching moved pages again is slow on some virtual machines.
    void ReserveRows(int rows);

    // Recalculates the calculated columns and refreshes extremes: -1 (any negative) for the
    // whole table, 0 to 4 for that calculated column alone (no deferral), 5 and above only
    // refreshes that column's extremes. A table without rows is left as it is.
    void Recalc(int col);

    // Fills calculated column `col` from an expanded equation (literal, column number,
    // literal, ...). An empty equation numbers the rows 1, 2, 3, ... With deferral allowed, an
    // equation that reads a later calculated column only marks row 0 with -MissingValue and
    // leaves the rest for the second pass. A column number that is not an integer gives the
    // whole column MissingValue.
    void CalcColumn(const QString& equation, int col, bool deferralAllowed);

    // The value of an expanded equation, already split at ",", for one row.
    double EvalRowEquation(const QStringList& parts, int row);

    // Column count fixed at creation: the row count of the axis table.
    const int ColCount;

private:
    // An expanded equation ready for many rows: Literals.size() == Columns.size() + 1.
    struct TCompiled
    {
        std::vector<std::u16string> Literals;
        std::vector<int> Columns;
    };
    static bool Compile(const QStringList& parts, TCompiled& out);
    double EvalCompiled(const TCompiled& eq, int row);
    void RefreshExtremes(int col);
    void RefreshAllExtremes();
    void Restride(int stride);
    void Reserve(std::size_t doubles);
    static double* AllocateCells(std::size_t doubles, bool& mapped);
    static void FreeCells(double* cells, std::size_t doubles, bool mapped);
    double* Row(int row) const { return m_cells + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_stride); }

    double* m_cells = nullptr;
    std::size_t m_capacity = 0; // doubles allocated
    bool m_mapped = false;      // big blocks are mapped pages of their own
    int m_rowCount = 0;
    int m_stride = 0; // cells per row
    std::vector<double> m_max;
    std::vector<double> m_min;
    std::u16string m_text; // scratch for the equation text of one row
};

// Recalculates a whole table; nothing without a table.
void RecalcTable(TDoubleTbl* table);
