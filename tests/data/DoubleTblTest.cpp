#include "data/DoubleTbl.h"

#include "data/ColumnRuns.h"

#include "tests/data/DataFakes.h"
#include "tests/support/HeapBytes.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double M = MissingValue;
const double NaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t Bits(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

using TRows = std::vector<std::vector<double>>;

// A table of 5 calculated columns and as many data columns as the first row has.
std::unique_ptr<TDoubleTbl> MakeTable(const TRows& rows, TTableRules rules)
{
    auto table =
        std::make_unique<TDoubleTbl>(TDoubleTbl::CalcColumns + static_cast<int>(rows.at(0).size()), rules);
    for (const auto& r : rows)
        table->AddRow(r);
    return table;
}

class DoubleTbl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(services.Evaluate, nullptr) << "libZantor.so missing from the program folder";
    }
    kvtest::TDataFakesScope services;
    // A table that reads the fakes' limit and equations.
    std::unique_ptr<TDoubleTbl> MakeTable(const TRows& rows) { return ::MakeTable(rows, services.Rules()); }
#ifndef KURVEX_SANITIZE
    // Fills `tables` with tables of `width` columns, each filled by `fill` and recalculated as a
    // read leaves it, and answers the bytes the heap holds for each.
    double HeldBytesEach(std::vector<std::unique_ptr<TDoubleTbl>>& tables, int width,
                         const std::function<void(TDoubleTbl&)>& fill)
    {
        const std::size_t before = kvtest::HeapBytesHeld();
        for (auto& table : tables) {
            table = std::make_unique<TDoubleTbl>(width, services.Rules());
            fill(*table);
            table->Recalc(-1);
        }
        return (static_cast<double>(kvtest::HeapBytesHeld()) - static_cast<double>(before)) /
               static_cast<double>(tables.size());
    }
#endif
};

TEST(DoubleTblValues, MissingValueAndItsNegationHaveTheirBitPatterns)
{
    EXPECT_EQ(Bits(MissingValue), 0x4843BD1D11C88BFFull);
    EXPECT_EQ(Bits(-MissingValue), 0xC843BD1D11C88BFFull);
}

TEST(DoubleTblValues, ValidValueIsStrictlyInsideTheLimitReadAtEveryCall)
{
    kvtest::TDataFakesScope services;
    TDoubleTbl table(6, services.Rules());
    struct TCase
    {
        double Limit;
        double X;
        bool Valid;
    };
    const TCase cases[] = {
        {1e20, 0, true},
        {1e20, 9.99e19, true},
        {1e20, -9.99e19, true},
        {1e20, 1e20, false},
        {1e20, -1e20, false},
        {1e20, NaN, false},
        {1e20, std::numeric_limits<double>::infinity(), false},
        {1e20, M, false},
        {1e20, -M, false},
        {5, 4.999, true},
        {5, 5, false},
        {5, -5, false},
        {M, M, false},
        // No limit lets the marks of a cell without a number count.
        {1e41, M, false},
        {1e305, -M, false},
        {1e305, 1e60, true},
    };
    for (const auto& c : cases)
        table.AddRow({c.X});
    int row = 0;
    for (const auto& c : cases) {
        services.MainWindow.Limit = c.Limit;
        EXPECT_EQ(IsValidValue(c.X, c.Limit), c.Valid) << "limit " << c.Limit << " x " << c.X;
        // The table's cells under the limit as it stands now, changed after the table was made.
        EXPECT_EQ(Bits(table.GetValue(row++, TDoubleTbl::CalcColumns)), Bits(c.Valid ? c.X : M))
            << "the table's limit " << c.Limit << " x " << c.X;
    }
}

TEST(DoubleTblValues, ATableWithoutRulesHasTheDefaultLimitAndNoEquations)
{
    TDoubleTbl table(6);
    EXPECT_EQ(table.InvalidValueCheck(), DefaultInvalidValueCheck);
    table.AddRow({9.99e19});
    table.AddRow({1e20});
    table.Recalc(-1);
    EXPECT_EQ(table.GetValue(0, 5), 9.99e19);
    EXPECT_EQ(table.GetValue(1, 5), M);
    EXPECT_EQ(table.GetMax(5), 9.99e19);
    EXPECT_EQ(table.GetValue(0, 0), 1) << "a calculated column without an equation numbers the rows";
    EXPECT_EQ(table.GetValue(1, 4), 2);
}

TEST_F(DoubleTbl, NewTableHasNoRowsAndExtremesThatMeanNoData)
{
    TDoubleTbl table(8, services.Rules());
    EXPECT_EQ(table.ColCount, 8);
    EXPECT_EQ(table.GetRowCount(), 0);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(table.GetMax(c), -M);
        EXPECT_EQ(table.GetMin(c), M);
    }
    table.Recalc(-1); // nothing to compute, nothing changes
    EXPECT_EQ(table.GetMax(5), -M);
    EXPECT_EQ(table.GetValue(0, 5), M);
}

// A file may bring a block of one row on every line, or a block name every few lines: each such
// table costs about its rows, not room for a thousand rows in every column it stores (a 256 MiB
// file of such blocks once took more than twice its size).
TEST_F(DoubleTbl, SmallTablesHoldAboutTheirRows)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizers' allocator keeps its own count";
#else
    struct TCase
    {
        int Rows;
        std::vector<double> Row;
        std::size_t BytesATable; // the cells and the table's own few hundred bytes
    };
    const TCase cases[] = {
        {1, {1.0, 2.0, 3.0, 4.0, 5.0}, 4096},
        {4, {0.0, 1.5, -2.0}, 2048},
    };
    for (const TCase& k : cases) {
        constexpr int Tables = 1000;
        std::vector<std::unique_ptr<TDoubleTbl>> tables;
        tables.reserve(Tables);
        const std::size_t before = mallinfo2().uordblks;
        for (int i = 0; i < Tables; ++i) {
            TDoubleTbl& table = *tables.emplace_back(std::make_unique<TDoubleTbl>(10, services.Rules()));
            for (int r = 0; r < k.Rows; ++r)
                table.AddRow(k.Row.data(), int(k.Row.size()));
            table.Recalc(-1);
        }
        const std::size_t used = mallinfo2().uordblks - before;
        EXPECT_LT(used / Tables, k.BytesATable) << k.Rows << " rows of " << k.Row.size() << " columns";
        EXPECT_EQ(tables.back()->GetValue(k.Rows - 1, 5 + int(k.Row.size()) - 1), k.Row.back());
        // The tables still grow as far as their rows go.
        for (int r = k.Rows; r < 5000; ++r)
            tables[0]->AddRow(k.Row.data(), int(k.Row.size()));
        EXPECT_EQ(tables[0]->GetRowCount(), 5000);
        EXPECT_EQ(tables[0]->GetValue(4999, 5), k.Row.front());
    }
#endif
}

// A file of short lines with a new block name on each makes hundreds of thousands of tables of
// a few rows: beside its values, each costs a record of every column (a rule or where its cells
// lie, the extremes) and little more. Counted as the heap holds them, for tables of three rows
// and seven columns filled the ways a read fills them, then recalculated as a read leaves them.
TEST_F(DoubleTbl, ATableOfAFewRowsCostsLittleBesideItsValues)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizers' allocator keeps its own count";
#else
    constexpr int Tables = 2000;
    constexpr int Rows = 3;
    constexpr int Width = TDoubleTbl::CalcColumns + 2;
    const double x[Rows] = {1, 2, 3};
    const double y[Rows] = {0.5, -1.5, 2.5};
    const double* columns[] = {x, y};
    struct TCase
    {
        const char* Name;
        std::function<void(TDoubleTbl&)> Fill;
        double BesideValues; // bytes a table, beside its 48 bytes of values
    };
    const TCase cases[] = {
        {"room for the rows of the block before, rows added in one go",
         [&](TDoubleTbl& t) {
             t.ReserveRows(Rows);
             t.AddRows(columns, 2, Rows);
         },
         192},
        // Room for a row more in each column of cells.
        {"rows added one by one without room made first",
         [&](TDoubleTbl& t) {
             for (int r = 0; r < Rows; ++r)
                 t.AddRow({x[r], y[r]});
         },
         224},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::unique_ptr<TDoubleTbl>> tables(Tables);
        const double perTable = HeldBytesEach(tables, Width, c.Fill);
        const TDoubleTbl& last = *tables.back();
        ASSERT_EQ(last.GetRowCount(), Rows);
        EXPECT_EQ(last.StoredCellBytes(), std::size_t(2 * Rows) * sizeof(double)) << "two columns of cells";
        // Every column reads as it did, the calculated ones numbering the rows.
        for (int r = 0; r < Rows; ++r) {
            EXPECT_EQ(last.GetValue(r, 0), r + 1.0);
            EXPECT_EQ(last.GetValue(r, 4), r + 1.0);
            EXPECT_EQ(last.GetValue(r, 5), x[r]);
            EXPECT_EQ(last.GetValue(r, 6), y[r]);
        }
        EXPECT_EQ(last.GetMax(0), 3);
        EXPECT_EQ(last.GetMin(0), 1);
        EXPECT_EQ(last.GetMax(6), 2.5);
        EXPECT_EQ(last.GetMin(6), -1.5);
        // A table that held a record of sixteen bytes of extremes and more for every column, and
        // room for a few dozen rows, took some 460 bytes beside its values, or more.
        const double values = 2.0 * Rows * sizeof(double);
        EXPECT_LT(perTable - values, c.BesideValues) << "bytes a table beside its values";
    }
#endif
}

// Values beyond the limit that reading left out are counted for their table and column alone,
// and go with the table: a table made where one with counts went starts with none.
TEST_F(DoubleTbl, ValuesLeftOutAreCountedForTheirTableAloneAndGoWithIt)
{
    const auto a = std::make_unique<TDoubleTbl>(7);
    const auto b = std::make_unique<TDoubleTbl>(7);
    EXPECT_EQ(a->LeftOutBeyondLimit(5), 0);
    a->AddLeftOutBeyondLimit(5, 2);
    a->AddLeftOutBeyondLimit(5, 3);
    a->AddLeftOutBeyondLimit(6, 1);
    a->AddLeftOutBeyondLimit(7, 4);  // no such column
    a->AddLeftOutBeyondLimit(-1, 4); // nor this
    a->AddLeftOutBeyondLimit(6, -2); // no count
    b->AddLeftOutBeyondLimit(6, 9);
    EXPECT_EQ(a->LeftOutBeyondLimit(5), 5);
    EXPECT_EQ(a->LeftOutBeyondLimit(6), 1);
    EXPECT_EQ(a->LeftOutBeyondLimit(0), 0);
    EXPECT_EQ(a->LeftOutBeyondLimit(7), 0);
    EXPECT_EQ(a->LeftOutBeyondLimit(-1), 0);
    EXPECT_EQ(b->LeftOutBeyondLimit(5), 0);
    EXPECT_EQ(b->LeftOutBeyondLimit(6), 9);

    alignas(TDoubleTbl) unsigned char room[sizeof(TDoubleTbl)];
    auto* first = new (room) TDoubleTbl(7);
    first->AddLeftOutBeyondLimit(5, 8);
    EXPECT_EQ(first->LeftOutBeyondLimit(5), 8);
    first->~TDoubleTbl();
    auto* second = new (room) TDoubleTbl(7);
    EXPECT_EQ(second->LeftOutBeyondLimit(5), 0) << "the counts went with their table";
    second->~TDoubleTbl();
    EXPECT_EQ(a->LeftOutBeyondLimit(5), 5) << "the others keep theirs";
}

// A file with a new block name on each line makes a table of one row per line: every column is
// a rule then, and one that holds a value keeps that value alone, its extremes told by it. Such a
// table of ten columns holds its own few words and a word and a value a column; one that kept a
// record of the extremes beside every value took 256 bytes. The columns read as before, and grow
// into records and cells as further rows differ.
TEST_F(DoubleTbl, ATableOfOneRowKeepsEachColumnsValueAlone)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizers' allocator keeps its own count";
#else
    constexpr int Tables = 2000;
    constexpr int Width = TDoubleTbl::CalcColumns + 5;
    // The last value lies beyond the limit: a rule of a value that counts for no extremes.
    const double row[] = {7.0, -2.5, 1e3, 0.0, 1e30};
    struct TCase
    {
        const char* Name;
        std::function<void(TDoubleTbl&)> Fill;
    };
    const TCase cases[] = {
        {"the row opened as a read opens it",
         [&](TDoubleTbl& t) {
             const double* columns[5];
             for (int k = 0; k < 5; ++k)
                 columns[k] = &row[k];
             t.AddRows(columns, 5, 1);
         }},
        {"the row added", [&](TDoubleTbl& t) { t.AddRow(row, 5); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::unique_ptr<TDoubleTbl>> tables(Tables);
        const double perTable = HeldBytesEach(tables, Width, c.Fill);
        EXPECT_LT(perTable, 224.0) << "bytes a table";
        TDoubleTbl& t = *tables.back();
        EXPECT_EQ(t.StoredCellBytes(), 0u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(t.GetValue(0, 5 + k), row[k]);
            EXPECT_EQ(t.GetMax(5 + k), row[k]);
            EXPECT_EQ(t.GetMin(5 + k), row[k]);
        }
        EXPECT_EQ(t.GetValue(0, 9), MissingValue);
        EXPECT_EQ(t.GetMax(9), -MissingValue);
        EXPECT_EQ(t.GetMin(9), MissingValue);
        EXPECT_EQ(t.GetMax(0), 1.0);
        // A second row: a column that keeps its value stays a rule, the others are laid out,
        // and the extremes take in both rows.
        const double second[] = {7.0, 4.0, -1e3, 0.0, 3.0};
        t.AddRow(second, 5);
        t.Recalc(-1);
        EXPECT_FALSE(t.IsColumnStored(5));
        EXPECT_TRUE(t.IsColumnStored(6));
        EXPECT_FALSE(t.IsColumnStored(8));
        EXPECT_TRUE(t.IsColumnStored(9));
        EXPECT_EQ(t.GetValue(1, 5), 7.0);
        EXPECT_EQ(t.GetValue(0, 6), -2.5);
        EXPECT_EQ(t.GetValue(1, 6), 4.0);
        EXPECT_EQ(t.GetMax(6), 4.0);
        EXPECT_EQ(t.GetMin(6), -2.5);
        EXPECT_EQ(t.GetMax(7), 1e3);
        EXPECT_EQ(t.GetMin(7), -1e3);
        EXPECT_EQ(t.GetMax(9), 3.0);
        EXPECT_EQ(t.GetMin(9), 3.0);
        EXPECT_EQ(t.GetValue(0, 9), MissingValue);
        EXPECT_EQ(t.GetMax(0), 2.0);
        // The other tables keep their values apart from the one that grew.
        EXPECT_EQ(tables.front()->GetValue(0, 6), -2.5);
        EXPECT_EQ(tables.front()->GetMax(8), 0.0);
    }
#endif
}

TEST_F(DoubleTbl, AddRowGetValueSetValueAndTheRowBoundaries)
{
    TDoubleTbl table(7, services.Rules());
    const double a[] = {1.5, -2};
    const double b[] = {3, 4};
    EXPECT_EQ(table.AddRow(a, 2), 0);
    EXPECT_EQ(table.AddRow(b, 2), 1);
    EXPECT_EQ(table.GetRowCount(), 2);
    EXPECT_EQ(table.GetValue(0, 5), 1.5);
    EXPECT_EQ(table.GetValue(0, 6), -2);
    EXPECT_EQ(table.GetValue(1, 6), 4);

    EXPECT_EQ(table.GetValue(2, 5), M) << "row equal to the row count";
    EXPECT_EQ(table.GetValue(-1, 5), M);
    EXPECT_EQ(table.GetValue(0, 99), M) << "column past the row";
    EXPECT_EQ(table.GetValue(0, -1), M);

    table.SetValue(1, 6, 1e20); // stored as given, read as no value
    EXPECT_EQ(table.GetValue(1, 6), M);
    services.MainWindow.Limit = 1e21;
    EXPECT_EQ(table.GetValue(1, 6), 1e20);
    EXPECT_THROW(table.SetValue(2, 5, 1), std::out_of_range);
    EXPECT_THROW(table.SetValue(-1, 5, 1), std::out_of_range);

    // Adding and setting leave the extremes alone.
    EXPECT_EQ(table.GetMax(5), -M);
}

// Calculated cells hold MissingValue from the start, not whatever memory held.
TEST_F(DoubleTbl, CalculatedCellsHoldMissingValueUntilComputed)
{
    auto table = MakeTable({{1, 2}, {3, 4}});
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < TDoubleTbl::CalcColumns; ++c)
            EXPECT_EQ(Bits(table->ColumnCells(c)[r]), Bits(M)) << r << "," << c;

    // A single-column recalculation of C reading D, which was never computed, gets no value.
    services.MainWindow.Limit = 1e20;
    services.Selection.Expanded[2] = ",3,+1"; // %D+1
    table->Recalc(2);
    EXPECT_EQ(table->GetValue(0, 2), M);
    EXPECT_EQ(table->GetValue(1, 2), M);
}

TEST_F(DoubleTbl, RowsOfOtherWidthsShareOneStorage)
{
    TDoubleTbl table(7, services.Rules());
    const double narrow[] = {1, 2};
    const double wide[] = {10, 20, 30, 40};
    table.AddRow(narrow, 2);
    table.AddRow(wide, 4); // wider than the rows before
    table.AddRow(narrow, 1);
    EXPECT_EQ(table.GetValue(0, 5), 1);
    EXPECT_EQ(table.GetValue(0, 6), 2);
    EXPECT_EQ(table.GetValue(0, 8), M) << "a narrow row has no cell there";
    EXPECT_EQ(table.GetValue(1, 8), 40);
    EXPECT_EQ(table.GetValue(2, 5), 1);
    EXPECT_EQ(table.GetValue(2, 6), M);
    table.SetValue(0, 8, 7); // the narrow row got room when the wide one came
    EXPECT_EQ(table.GetValue(0, 8), 7);

    // Many rows: growing the storage keeps every value in place.
    TDoubleTbl big(6, services.Rules());
    for (int i = 0; i < 100000; ++i) {
        const double v = i * 0.5;
        ASSERT_EQ(big.AddRow(&v, 1), i);
    }
    for (int i = 0; i < 100000; i += 997)
        ASSERT_EQ(big.GetValue(i, 5), i * 0.5);
    // ... and so does a wider row arriving in a big table.
    const double three[] = {1, 2, 3};
    ASSERT_EQ(big.AddRow(three, 3), 100000);
    for (int i = 0; i < 100000; i += 997) {
        ASSERT_EQ(big.GetValue(i, 5), i * 0.5);
        ASSERT_EQ(big.GetValue(i, 7), M);
    }
    EXPECT_EQ(big.GetValue(100000, 7), 3);
}

// A table of thousands of columns, as a book with one value far across gives, holds each
// column's values and extremes as a narrow one does, also when a row wider than the table
// widens it: every column a rule of its first value, then laid out where the second row
// differs.
TEST_F(DoubleTbl, AWideTableKeepsEveryColumnsValuesAsANarrowOneDoes)
{
    const struct
    {
        const char* Name;
        int First, Second; // values in the first and the second row
    } cases[] = {
        {"narrow", 8, 8},
        {"wide", 3000, 3000},
        {"widened by its second row", 20, 3000},
        {"narrowed rows in a wide table", 3000, 40},
    };
    // Column k of the first row holds k / 2, of the second row the same for even k and -k for
    // odd k; every seventh column of the second row holds no value.
    const auto first = [](int k) { return k / 2.0; };
    const auto second = [](int k) { return k % 7 == 3 ? M : k % 2 == 0 ? k / 2.0 : -k; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoubleTbl t(TDoubleTbl::CalcColumns + c.First, services.Rules());
        std::vector<double> row(static_cast<std::size_t>(std::max(c.First, c.Second)));
        for (int k = 0; k < c.First; ++k)
            row[static_cast<std::size_t>(k)] = first(k);
        t.AddRow(row.data(), c.First);
        for (int k = 0; k < c.Second; ++k)
            row[static_cast<std::size_t>(k)] = second(k);
        t.AddRow(row.data(), c.Second);
        t.Recalc(-1);
        const int wide = std::max(c.First, c.Second);
        for (int k = 0; k < wide; ++k) {
            const int col = TDoubleTbl::CalcColumns + k;
            const double a = k < c.First ? first(k) : M;
            const double b = k < c.Second ? second(k) : M;
            ASSERT_EQ(t.GetValue(0, col), a) << "column " << k;
            ASSERT_EQ(t.GetValue(1, col), b) << "column " << k;
            // Extremes are kept for the table's own columns, not for those a row brought
            // beyond them.
            const bool own = col < t.ColCount;
            const double high = !own || a == M ? b == M || !own ? -M : b : b == M ? a : std::max(a, b);
            const double low = !own ? M : a == M ? b : b == M ? a : std::min(a, b);
            ASSERT_EQ(t.GetMax(col), high) << "column " << k;
            ASSERT_EQ(t.GetMin(col), low) << "column " << k;
        }
        EXPECT_EQ(t.GetMax(0), 2.0);
    }
}

// A column without an equation numbers the rows and a data column no row gave a value holds
// nothing: neither costs cells, yet both read and draw as before.
TEST_F(DoubleTbl, OnlyColumnsThatHoldValuesAreStored)
{
    services.MainWindow.Limit = 1e41;                        // above the marker, which stays no value
    services.Selection.Expanded = {"", ",5,*2", "", "", ""}; // B: %1*2
    TDoubleTbl table(9, services.Rules());
    table.AddRow({1, 10, M});
    table.AddRow({2, 20, M});
    table.Recalc(-1);
    const bool stored[] = {false, true, false, false, false, true, true, false, false};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(table.IsColumnStored(c), stored[c]) << "column " << c;
    EXPECT_EQ(table.GetValue(1, 0), 2);
    EXPECT_EQ(table.GetValue(1, 1), 4);
    EXPECT_EQ(table.GetValue(1, 7), M);
    EXPECT_EQ(table.GetMax(0), 2);
    EXPECT_EQ(table.GetMin(4), 1);
    EXPECT_EQ(table.GetMax(7), -M) << "the marker is no value under this limit either";

    // A row added after the recalculation has no row number until the next one.
    table.AddRow({3, 30, 300});
    EXPECT_EQ(table.GetValue(2, 0), M);
    EXPECT_TRUE(table.IsColumnStored(7));
    EXPECT_EQ(table.GetValue(0, 7), M);
    EXPECT_EQ(table.GetValue(2, 7), 300);

    // Asked for its cells in place, a rule column is laid out with what it held.
    const double* a = table.ColumnCells(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(table.Stride(), 1);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(Bits(a[2]), Bits(M));
    EXPECT_TRUE(table.IsColumnStored(0));
    EXPECT_EQ(table.ColumnCells(9), nullptr);
    table.Recalc(-1);
    EXPECT_FALSE(table.IsColumnStored(0)) << "numbered again, the cells go";
    EXPECT_EQ(table.GetValue(2, 0), 3);

    // Rows added in one go read as rows added one by one.
    TDoubleTbl bulk(9, services.Rules());
    const double x[] = {1, 2, 3};
    const double y[] = {10, 20, 30};
    const double z[] = {M, M, 300};
    const double* columns[] = {x, y, z};
    bulk.AddRow({0.5});
    bulk.AddRows(columns, 3, 3);
    EXPECT_EQ(bulk.GetRowCount(), 4);
    EXPECT_FALSE(bulk.IsColumnStored(8));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(Bits(bulk.GetValue(r, c)), Bits(r == 0   ? (c == 5 ? 0.5 : M)
                                                      : c == 5 ? x[r - 1]
                                                      : c == 6 ? y[r - 1]
                                                      : c == 7 ? z[r - 1]
                                                               : M))
                << r << "," << c;
}

struct TRecalcCase
{
    const char* Name;
    std::array<const char*, 5> Expanded; // the user's form is in the comment of each case
    TRows Data;
    std::vector<std::array<double, 5>> Expected; // columns A..E per row
};

TEST_F(DoubleTbl, RecalcFillsTheCalculatedColumns)
{
    const TRows data = {{1, 10}, {2, 20}, {3, 30}};
    const TRecalcCase cases[] = {
        {"empty equations number the rows",
         {"", "", "", "", ""},
         data,
         {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}}},
        // A: %1*2+%B, waits for B
        {"A waits for a later column",
         {",5,*2+,1,", "", "", "", ""},
         data,
         {{3, 1, 1, 1, 1}, {6, 2, 2, 2, 2}, {9, 3, 3, 3, 3}}},
        // B: %C+1, C: %1
        {"B computed after C",
         {"", ",2,+1", ",5,", "", ""},
         data,
         {{1, 2, 1, 1, 1}, {2, 3, 2, 2, 2}, {3, 4, 3, 3, 3}}},
        // A: %B*2, B: %C+1, C: %2
        {"chain A from B from C",
         {",1,*2", ",2,+1", ",6,", "", ""},
         data,
         {{22, 11, 10, 1, 1}, {42, 21, 20, 2, 2}, {62, 31, 30, 3, 3}}},
        // A: %1, E: %A+1: an earlier column is read at once
        {"E reads A",
         {",5,", "", "", "", ",0,+1"},
         data,
         {{1, 1, 1, 1, 2}, {2, 2, 2, 2, 3}, {3, 3, 3, 3, 4}}},
        // A: max(%1,%2): the typed "," shifts the parts; B: %1+1 still computes
        {"column number that is no number",
         {"max(,5,,,6,)", ",5,+1", "", "", ""},
         data,
         {{M, 2, 1, 1, 1}, {M, 3, 2, 2, 2}, {M, 4, 3, 3, 3}}},
        // A: %A+1 reads its own, never computed cells
        {"own column", {",0,+1", "", "", "", ""}, data, {{M, 1, 1, 1, 1}, {M, 2, 2, 2, 2}, {M, 3, 3, 3, 3}}},
        // A: %1/0 fails in every row; B: %2/10 goes on
        {"evaluator cannot compute",
         {",5,/0", ",6,/10", "", "", ""},
         data,
         {{M, 1, 1, 1, 1}, {M, 2, 2, 2, 2}, {M, 3, 3, 3, 3}}},
        // A: %1*2 over a row whose cell is at the limit (not valid)
        {"invalid cell in one row",
         {",5,*2", "", "", "", ""},
         {{1, 10}, {1e20, 20}, {3, M}},
         {{2, 1, 1, 1, 1}, {M, 2, 2, 2, 2}, {6, 3, 3, 3, 3}}},
        // A: sqrt(%2)+min(%1,3) with a function and a literal number
        {"functions and literals",
         {"sqrt(,6,)*0+2^,5,", "", "", "", ""},
         data,
         {{2, 1, 1, 1, 1}, {4, 2, 2, 2, 2}, {8, 3, 3, 3, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int i = 0; i < 5; ++i)
            services.Selection.Expanded[static_cast<std::size_t>(i)] =
                QString::fromUtf8(c.Expanded[static_cast<std::size_t>(i)]);
        auto table = MakeTable(c.Data);
        RecalcTable(table.get());
        for (std::size_t r = 0; r < c.Expected.size(); ++r)
            for (int col = 0; col < 5; ++col)
                EXPECT_EQ(table->GetValue(static_cast<int>(r), col),
                          c.Expected[r][static_cast<std::size_t>(col)])
                    << "row " << r << " column " << col;
    }
}

TEST_F(DoubleTbl, RecalcRefreshesTheExtremesOfEveryColumn)
{
    services.Selection.Expanded = {",5,*2+,2,", "max(,5,,,6,)", "", "", ""}; // A: %1*2+%C
    // column 5: valid values with one at the limit; column 6: no valid value at all;
    // column 7: signed zeros, where ties keep the earlier value.
    auto table = MakeTable({{4, 1e25, 0.0}, {1e20, M, -0.0}, {-2, NaN, 0.0}});
    table->Recalc(-1);
    EXPECT_EQ(table->GetMax(0), 9); // 4*2+1, no value, (-2)*2+3
    EXPECT_EQ(table->GetMin(0), -1);
    EXPECT_EQ(table->GetMax(1), -M) << "a column without valid values";
    EXPECT_EQ(table->GetMin(1), M);
    EXPECT_EQ(table->GetMax(2), 3);
    EXPECT_EQ(table->GetMin(2), 1);
    EXPECT_EQ(table->GetMax(5), 4);
    EXPECT_EQ(table->GetMin(5), -2);
    EXPECT_EQ(table->GetMax(6), -M);
    EXPECT_EQ(table->GetMin(6), M);
    EXPECT_FALSE(std::signbit(table->GetMax(7)));
    EXPECT_FALSE(std::signbit(table->GetMin(7)));
    EXPECT_EQ(table->GetMax(99), -M);
    EXPECT_EQ(table->GetMin(-1), M);
}

// With the limit above the missing marker, values beyond it are valid: a column of them has
// them as its extremes, not the marker (which ranged an axis over 1e200 from 0).
// The extremes read back bit for bit whatever they are, and stay as the last recalculation left
// them while the columns change how they hold their cells (laid out, a rule again, another
// fill) until the next one.
TEST_F(DoubleTbl, ExtremesReadBackAsTheLastRecalculationLeftThem)
{
    struct TCase
    {
        const char* Name;
        std::array<double, 3> Rows;
        double Max, Min;
        double Later; // the one row the column holds after the rows are taken back
    };
    const TCase cases[] = {
        {"the row numbers", {1, 2, 3}, 3, 1, 7},
        {"one and a fraction", {1, 2.5, 2}, 2.5, 1, M},
        {"one and a whole number past the integers", {1, 3e9, 2}, 3e9, 1, 1},
        {"one and the largest integer", {1, 2147483647, 5}, 2147483647, 1, -4},
        {"one value everywhere", {1, 1, 1}, 1, 1, 2},
        {"another value everywhere", {2, 2, 2}, 2, 2, M},
        {"no value", {M, M, M}, -M, M, 5},
        {"a zero of each sign", {-0.0, 1, 0.0}, 1, -0.0, 0.5},
        {"values beyond the limit", {1e30, 1, 4}, 4, 1, 1e30},
    };
    const int count = static_cast<int>(std::size(cases));
    const int width = TDoubleTbl::CalcColumns + count;
    TDoubleTbl table(width, services.Rules());
    for (int r = 0; r < 3; ++r) {
        std::vector<double> row;
        for (const TCase& c : cases)
            row.push_back(c.Rows[static_cast<std::size_t>(r)]);
        table.AddRow(row);
    }
    const auto expect = [&](const char* when, const auto& max, const auto& min) {
        for (int k = 0; k < count; ++k) {
            const int col = TDoubleTbl::CalcColumns + k;
            EXPECT_EQ(Bits(table.GetMax(col)), Bits(max(cases[k]))) << when << ": " << cases[k].Name;
            EXPECT_EQ(Bits(table.GetMin(col)), Bits(min(cases[k]))) << when << ": " << cases[k].Name;
        }
    };
    const auto recalculated = [](const TCase& c) { return c.Max; };
    const auto recalculatedMin = [](const TCase& c) { return c.Min; };
    table.Recalc(-1);
    expect("recalculated", recalculated, recalculatedMin);
    for (int col = 0; col < TDoubleTbl::CalcColumns; ++col) {
        EXPECT_EQ(table.GetMax(col), 3) << "calculated column " << col;
        EXPECT_EQ(table.GetMin(col), 1) << "calculated column " << col;
    }

    // Every column laid out, in an order other than its own, and the calculated ones made rules
    // again by a recalculation of their own.
    for (int col = width - 1; col >= 0; col -= 2)
        ASSERT_NE(table.ColumnCells(col), nullptr);
    for (int col = 0; col < width; col += 2)
        ASSERT_NE(table.ColumnCells(col), nullptr);
    expect("laid out", recalculated, recalculatedMin);
    table.Recalc(2);
    EXPECT_FALSE(table.IsColumnStored(2));
    EXPECT_EQ(table.GetMax(2), 3);
    expect("a column made a rule again", recalculated, recalculatedMin);
    ASSERT_NE(table.ColumnCells(2), nullptr);
    table.SetValue(1, 2, 9);
    expect("that column laid out again", recalculated, recalculatedMin);
    for (int k = 0; k < count; ++k)
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(Bits(table.ColumnCells(TDoubleTbl::CalcColumns + k)[r]), Bits(cases[k].Rows[std::size_t(r)]))
                << cases[k].Name << ", row " << r;
    for (int col = 0; col < TDoubleTbl::CalcColumns; ++col)
        EXPECT_EQ(table.GetValue(1, col), col == 2 ? 9 : 2) << "only the cell set changes, column " << col;
    EXPECT_EQ(table.GetValue(2, 2), 3);

    // Calculated columns computed from data columns, then made to number the rows without a
    // recalculation of their extremes.
    services.Selection.Expanded = {",6,", ",7,", "", "", ""}; // A: %2, B: %3
    TDoubleTbl computed(width, services.Rules());
    for (int r = 0; r < 3; ++r) {
        std::vector<double> row;
        for (const TCase& c : cases)
            row.push_back(c.Rows[static_cast<std::size_t>(r)]);
        computed.AddRow(row);
    }
    computed.Recalc(-1);
    computed.CalcColumn(QString(), 0, false);
    computed.CalcColumn(QString(), 1, false);
    for (int col = 0; col < 2; ++col) {
        EXPECT_EQ(computed.GetValue(1, col), 2) << "column " << col << " numbers the rows";
        EXPECT_EQ(computed.GetMax(col), cases[col + 1].Max) << "column " << col;
        EXPECT_EQ(computed.GetMin(col), 1) << "column " << col;
    }
    services.Selection.Expanded = {"", "", "", "", ""};

    // Taken back and refilled: unchanged until the next recalculation, then the new row's.
    TDoubleTbl fresh(width, services.Rules());
    for (int r = 0; r < 3; ++r) {
        std::vector<double> row;
        for (const TCase& c : cases)
            row.push_back(c.Rows[static_cast<std::size_t>(r)]);
        fresh.AddRow(row);
    }
    fresh.Recalc(-1);
    fresh.DropRows(0);
    std::vector<double> later;
    for (const TCase& c : cases)
        later.push_back(c.Later);
    fresh.AddRow(later);
    for (int k = 0; k < count; ++k) {
        const int col = TDoubleTbl::CalcColumns + k;
        SCOPED_TRACE(cases[k].Name);
        EXPECT_EQ(Bits(fresh.GetMax(col)), Bits(cases[k].Max)) << "before the recalculation";
        EXPECT_EQ(Bits(fresh.GetMin(col)), Bits(cases[k].Min)) << "before the recalculation";
        EXPECT_EQ(Bits(fresh.GetValue(0, col)), Bits(IsValidValue(cases[k].Later, 1e20) ? cases[k].Later : M));
    }
    fresh.Recalc(-1);
    for (int k = 0; k < count; ++k) {
        const int col = TDoubleTbl::CalcColumns + k;
        const bool valid = IsValidValue(cases[k].Later, 1e20);
        EXPECT_EQ(Bits(fresh.GetMax(col)), Bits(valid ? cases[k].Later : -M)) << cases[k].Name;
        EXPECT_EQ(Bits(fresh.GetMin(col)), Bits(valid ? cases[k].Later : M)) << cases[k].Name;
    }
    EXPECT_EQ(fresh.GetMax(0), 1) << "one row numbered";
}

TEST_F(DoubleTbl, ExtremesOfValuesBeyondTheMissingMarkerAreTheValues)
{
    services.MainWindow.Limit = 1e305;
    // column 5: all above the marker; column 6: all below its negation.
    auto table = MakeTable({{8.4e199, -3.9e64}, {8.5e199, -4e64}});
    table->Recalc(-1);
    EXPECT_EQ(table->GetMin(5), 8.4e199);
    EXPECT_EQ(table->GetMax(5), 8.5e199);
    EXPECT_EQ(table->GetMin(6), -4e64);
    EXPECT_EQ(table->GetMax(6), -3.9e64);
}

// Under a limit raised above the missing value, a blank cell is still no value: an equation
// over it gives none in its row, the extremes are those of the real values, and a column that
// waits for a later one is computed in the second pass (its mark no longer lay below the
// limit's negative, so it was never computed), whether the whole table is recalculated or
// only rows added to it.
TEST_F(DoubleTbl, ABlankCellIsNoValueUnderARaisedLimit)
{
    // A: %B*2 (waits for B), B: %2+1
    services.Selection.Expanded = {",1,*2", ",6,+1", "", "", ""};
    for (const double limit : {1e50, 1e305}) {
        for (const bool added : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "limit " << limit << (added ? ", rows added" : ", whole table"));
            services.MainWindow.Limit = limit;
            auto table = MakeTable({{1, 5}});
            if (added)
                table->Recalc(-1);
            table->AddRow({2, M});
            table->AddRow({3, 7});
            if (added)
                table->RecalcFrom(1);
            else
                table->Recalc(-1);
            const std::vector<std::array<double, 3>> expected = {
                {12, 6, 5}, {M, M, M}, {16, 8, 7}}; // A, B, %2
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) {
                    const int col = std::array{0, 1, 6}[std::size_t(k)];
                    EXPECT_EQ(Bits(table->GetValue(r, col)), Bits(expected[std::size_t(r)][std::size_t(k)]))
                        << "row " << r << " column " << col;
                }
            for (const auto& [col, min, max] :
                 {std::tuple{0, 12.0, 16.0}, std::tuple{1, 6.0, 8.0}, std::tuple{6, 5.0, 7.0}}) {
                EXPECT_EQ(table->GetMin(col), min) << "column " << col;
                EXPECT_EQ(table->GetMax(col), max) << "column " << col;
            }
        }
    }
}

TEST_F(DoubleTbl, SingleColumnRecalcTouchesOnlyThatColumn)
{
    services.Selection.Expanded = {"", "", ",3,+100", "", ""}; // C: %D+100
    auto table = MakeTable({{1, 10, 100}, {2, 20, 200}});
    table->Recalc(-1);
    EXPECT_EQ(table->GetValue(1, 2), 102) << "C deferred, computed after D";
    EXPECT_EQ(table->GetMax(6), 20);
    EXPECT_EQ(table->GetMax(7), 200);

    // Column 7: only its extremes are refreshed.
    table->SetValue(0, 6, 50);
    table->SetValue(0, 7, 500);
    table->Recalc(7);
    EXPECT_EQ(table->GetMax(7), 500);
    EXPECT_EQ(table->GetMax(6), 20);

    // Column 2: recomputed without deferral from D as it stands now; only column 2 refreshed.
    table->SetValue(0, 3, 7);
    services.Selection.Expanded[3] = ",5,"; // D changed but not recalculated
    services.Selection.Expanded[0] = ",5,*1000";
    table->Recalc(2);
    EXPECT_EQ(table->GetValue(0, 2), 107);
    EXPECT_EQ(table->GetValue(1, 2), 102);
    EXPECT_EQ(table->GetMax(2), 107);
    EXPECT_EQ(table->GetValue(0, 0), 1) << "A keeps its values";
    EXPECT_EQ(table->GetMax(3), 2) << "D's extremes stay as last refreshed";
    EXPECT_EQ(table->GetMax(6), 20);
}

TEST_F(DoubleTbl, DeferralMarksRowZeroOnly)
{
    auto table = MakeTable({{1}, {2}});
    table->SetValue(1, 1, 42);
    table->CalcColumn(",2,+1", 1, true);
    // The stored mark, which no limit shows as a value.
    EXPECT_EQ(Bits(table->ColumnCells(1)[0]), Bits(-M));
    EXPECT_EQ(Bits(table->GetValue(0, 1)), Bits(M));
    EXPECT_EQ(table->GetValue(1, 1), 42);
    table->SetValue(0, 0, 5);
    table->SetValue(1, 0, 6);
    table->CalcColumn(",0,+1", 1, true); // an earlier column: computed at once
    EXPECT_EQ(table->GetValue(0, 1), 6);
    EXPECT_EQ(table->GetValue(1, 1), 7);
}

TEST_F(DoubleTbl, EvalRowEquationForOneRow)
{
    auto table = MakeTable({{1.5, 4}});
    EXPECT_EQ(table->EvalRowEquation({"", "5", "*2+", "6", ""}, 0), 7);
    EXPECT_EQ(table->EvalRowEquation({"sqrt(", "6", ")"}, 0), 2);
    EXPECT_EQ(table->EvalRowEquation({"1+", "x"}, 0), M);
    EXPECT_EQ(table->EvalRowEquation({"", "5"}, 7), M) << "a row outside the table has no values";
    EXPECT_EQ(table->EvalRowEquation({"1+"}, 0), M) << "the library cannot compute it";
}

TEST_F(DoubleTbl, WithoutEvaluatorEquationsGiveNoValue)
{
    services.Evaluate = nullptr;
    services.Selection.Expanded = {",5,", "", "2+3", "", ""};
    auto table = MakeTable({{1}, {2}});
    table->Recalc(-1);
    EXPECT_EQ(table->GetValue(0, 0), M);
    EXPECT_EQ(table->GetValue(1, 1), 2);
    EXPECT_EQ(table->GetValue(1, 2), M);
}

// Numbers travel to the library as text; each must come back as the same double.
TEST_F(DoubleTbl, ValuesReachTheEquationUnchanged)
{
    const double values[] = {0.1,
                             1.0 / 3,
                             1e-300,
                             4.9e-324,
                             123456789.12345678,
                             -2.5e-7,
                             9.999999999999999e19,
                             -0.0,
                             1e-5,
                             123456789012345678.0};
    services.Selection.Expanded = {",5,", "", "", "", ""};
    TRows rows;
    for (double v : values)
        rows.push_back({v});
    auto table = MakeTable(rows);
    table->Recalc(-1);
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(Bits(table->GetValue(static_cast<int>(r), 0)), Bits(values[r])) << values[r];
}

std::vector<std::u16string> g_seen;
double RecordingEvaluator(const char16_t* text, double fallback)
{
    g_seen.emplace_back(text);
    return fallback;
}

// Under a locale that writes decimal commas the texts must still use ".", or the library
// would read "(1,5)" as a list.
TEST_F(DoubleTbl, EquationTextsWriteDecimalPointsInAnyLocale)
{
    const QLocale before;
    const std::string cBefore = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char* name : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name) != nullptr)
            break;

    services.Selection.Expanded = {",5,*2", "", "", "", ""};
    auto table = MakeTable({{1.5}, {-2.25e-7}});
    const TEvaluateEquation real = services.Evaluate;
    services.Evaluate = RecordingEvaluator;
    g_seen.clear();
    table->Recalc(0);
    services.Evaluate = real;
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_TRUE(g_seen[0] == u"(1.5)*2");
    EXPECT_TRUE(g_seen[1] == u"(-2.25e-07)*2");
    table->Recalc(0);
    EXPECT_EQ(table->GetValue(0, 0), 3);

    QLocale::setDefault(before);
    std::setlocale(LC_ALL, cBefore.c_str());
}

double Doubling(const char16_t*, double)
{
    return 2;
}

double Tripling(const char16_t*, double)
{
    return 3;
}

// Each table computes with the evaluator of its own rules, read where it computes: two tables
// of the same equations and rows give their own evaluator's values, and a table whose binding
// is emptied (the library unbound at the end of a run) stops calling it at once.
TEST_F(DoubleTbl, EachTableComputesWithTheEvaluatorOfItsRules)
{
    services.Selection.Expanded = {",5,*2", "", "", "", ""};
    TEvaluateEquation two = Doubling;
    TEvaluateEquation three = Tripling;
    TTableRules first = services.Rules(), second = services.Rules();
    first.Evaluator = &two;
    second.Evaluator = &three;
    auto a = ::MakeTable({{1.5}}, first);
    auto b = ::MakeTable({{1.5}}, second);
    auto real = MakeTable({{1.5}});
    a->Recalc(0);
    b->Recalc(0);
    real->Recalc(0);
    EXPECT_EQ(a->GetValue(0, 0), 2);
    EXPECT_EQ(b->GetValue(0, 0), 3);
    EXPECT_EQ(real->GetValue(0, 0), 3) << "the library's own answer, (1.5)*2";

    two = nullptr;
    a->Recalc(0);
    b->Recalc(0);
    EXPECT_EQ(a->GetValue(0, 0), M);
    EXPECT_EQ(b->GetValue(0, 0), 3);
    EXPECT_EQ(a->WhyNoValue({"", "5", "*2"}), QStringLiteral("the equation library is not loaded."));
}

// Every reader finishes its blocks through RecalcTable, also before the first block exists.
TEST_F(DoubleTbl, RecalcTableComputesEveryCalculatedColumnAndSkipsNoTable)
{
    services.Selection.Expanded = {",5,*2", ",5,+1", "", "", ""};
    auto table = MakeTable({{1.5}, {4}});
    RecalcTable(table.get());
    EXPECT_EQ(table->GetValue(0, 0), 3);
    EXPECT_EQ(table->GetValue(1, 0), 8);
    EXPECT_EQ(table->GetValue(0, 1), 2.5);
    EXPECT_EQ(table->GetValue(1, 1), 5);

    const TEvaluateEquation real = services.Evaluate;
    services.Evaluate = RecordingEvaluator;
    g_seen.clear();
    RecalcTable(nullptr);
    services.Evaluate = real;
    EXPECT_TRUE(g_seen.empty());
}

// A table that only gained rows is recalculated from its first new row: it must read, cell
// for cell and extreme for extreme, as the same rows recalculated whole, wherever the rows
// before were cut off.
TEST_F(DoubleTbl, RecalcFromTheNewRowsGivesWhatAWholeRecalcGives)
{
    struct TCase
    {
        const char* Name;
        std::array<const char*, 5> Expanded;
        TRows Data;
        double Limit = DefaultInvalidValueCheck;
    };
    const TRows climbing = {{1, 10}, {2, 20}, {3, 5}, {-4, 40}, {0.5, -7}, {9, 0}};
    const TCase cases[] = {
        {"a new maximum and a new minimum", {"", "", "", "", ""}, climbing},
        // A: %1*2, B: %A+%2, both with new extremes as the data
        {"columns computed from the data and from an earlier column",
         {",5,*2", ",0,+,6,", "", "", ""},
         climbing},
        // A: %B*2, B: %C+1, C: %2: A and B wait for later columns
        {"a chain computed from E down to A", {",1,*2", ",2,+1", ",6,", "", ""}, climbing},
        // C: %A+1 while A waits for B: C reads A's marked or fresh cells
        {"a column reading one that waits", {",1,+1", ",5,", ",0,+1", "", ""}, climbing},
        // A: %A+1 reads its own, never computed cells
        {"own column", {",0,+1", "", "", "", ""}, climbing},
        // A: max(%1,%2): the typed "," leaves no column number
        {"column number that is no number", {"max(,5,,,6,)", ",5,", "", "", ""}, climbing},
        {"values beyond the limit before valid ones",
         {",5,+,6,", "", "", "", ""},
         {{5e6, 1}, {NaN, 7e6}, {2, 3}, {-1, 2e6}, {4, -8}},
         1e6},
        // The marker is no value under it either, and a column that waits is taken up again.
        {"a limit above the missing marker",
         {",1,", ",5,*3", "", "", ""},
         {{1, M}, {2, 3}, {M, 4}, {-5, 1e41}},
         1e41},
        // Row numbers reach the limit: the rule's extremes are its valid row numbers.
        {"row numbers beyond the limit", {"", "", "", "", ""}, {{1, 1}, {1, 1}, {2, 1}, {2, 3}, {1, 0}}, 3.5},
        {"a column of one value that varies later",
         {"", "", "", "", ""},
         {{7, 1}, {7, 1}, {7, 1}, {8, 1}, {7, 2}}},
        {"signed zeros keep the earlier one",
         {",7,", "", "", "", ""},
         {{0.0, 1, -0.0}, {-0.0, 2, 0.0}, {0.0, 3, -0.0}}},
    };
    const auto state = [](const TDoubleTbl& table) {
        std::vector<std::uint64_t> bits;
        for (int r = 0; r < table.GetRowCount(); ++r)
            for (int c = 0; c < table.ColCount; ++c)
                bits.push_back(Bits(table.GetValue(r, c)));
        for (int c = 0; c < table.ColCount; ++c) {
            bits.push_back(Bits(table.GetMax(c)));
            bits.push_back(Bits(table.GetMin(c)));
        }
        return bits;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        services.MainWindow.Limit = c.Limit;
        for (int i = 0; i < 5; ++i)
            services.Selection.Expanded[static_cast<std::size_t>(i)] =
                QString::fromUtf8(c.Expanded[static_cast<std::size_t>(i)]);
        auto whole = MakeTable(c.Data);
        whole->Recalc(-1);
        const int rows = static_cast<int>(c.Data.size());
        for (int cut = 0; cut <= rows; ++cut) {
            SCOPED_TRACE(cut);
            TDoubleTbl table(whole->ColCount, services.Rules());
            for (int r = 0; r < cut; ++r)
                table.AddRow(c.Data[static_cast<std::size_t>(r)]);
            table.Recalc(-1);
            for (int r = cut; r < rows; ++r)
                table.AddRow(c.Data[static_cast<std::size_t>(r)]);
            table.RecalcFrom(cut);
            EXPECT_EQ(state(table), state(*whole));
        }
    }
}

TEvaluateEquation g_counted = nullptr;
int g_evaluations = 0;
double CountingEvaluator(const char16_t* text, double fallback)
{
    ++g_evaluations;
    return g_counted(text, fallback);
}

// A block of many rows that gains a few computes its equations for those few: what a logger's
// file taken up every second costs must not grow with the block.
TEST_F(DoubleTbl, RecalcFromTheNewRowsComputesOnlyThem)
{
    // A: %B+1 waits for B: %1*2 and is computed in the second pass.
    services.Selection.Expanded = {",1,+1", ",5,*2", "", "", ""};
    TRows rows;
    for (int r = 0; r < 2000; ++r)
        rows.push_back({r * 0.5});
    auto table = MakeTable(rows);
    table->Recalc(-1);
    g_counted = services.Evaluate;
    services.Evaluate = CountingEvaluator;
    g_evaluations = 0;
    for (double v : {-3.0, 5000.0, 1.0})
        table->AddRow({v});
    table->RecalcFrom(2000);
    services.Evaluate = g_counted;
    EXPECT_EQ(g_evaluations, 6) << "two equations over three new rows";
    EXPECT_EQ(table->GetValue(2001, 0), 10001);
    EXPECT_EQ(table->GetMax(0), 10001);
    EXPECT_EQ(table->GetMin(0), -5);
    EXPECT_EQ(table->GetMax(1), 10000);
    EXPECT_EQ(table->GetMin(1), -6);
    EXPECT_EQ(table->GetMax(5), 5000);
    EXPECT_EQ(table->GetMin(5), -3);
}

} // namespace

namespace {

// What a book's reader writes for a text cell.
constexpr double T = 1e308;

struct TFillCase
{
    const char* Name;
    std::function<void(TDoubleTbl&)> Steps;
    // Data columns the table keeps as cells afterwards.
    int StoredDataColumns;
};

} // namespace

// A column whose rows all hold one value is kept as that value, not as cells; every way of
// reading the table gives what the same table with every column laid out as cells gives, under
// a limit that takes the text marker for no value and one that takes it as a number.
TEST_F(DoubleTbl, AColumnOfOneValueReadsAsTheSameColumnOfCells)
{
    const auto rows = [](TRows rs) {
        return [rs](TDoubleTbl& t) {
            for (const auto& r : rs)
                t.AddRow(r);
        };
    };
    const auto then = [](std::function<void(TDoubleTbl&)> a, std::function<void(TDoubleTbl&)> b) {
        return [a, b](TDoubleTbl& t) {
            a(t);
            b(t);
        };
    };
    const TFillCase cases[] = {
        {"a text column of a book", rows({{1, T, 10}, {2, T, 20}, {3, T, 30}}), 2},
        {"a column without any value", rows({{1, M, 10}, {2, M, 20}}), 2},
        {"a constant number column", rows({{1, 7, 10}, {2, 7, 20}, {3, 7, 30}}), 2},
        {"a text column that takes a number in its last row", rows({{1, T, 10}, {2, T, 20}, {3, 5, 30}}), 3},
        {"a column of NaNs", rows({{1, NaN, 10}, {2, NaN, 20}}), 2},
        {"zero and negative zero", rows({{1, 0.0, 10}, {2, -0.0, 20}}), 3},
        {"a narrower row under a text column", rows({{1, T, 10}, {2}, {3, T, 30}}), 3},
        {"rows taken back and others added",
         then(rows({{1, T, 10}, {2, T, 20}}), [](TDoubleTbl& t) {
             t.DropRows(0);
             t.AddRow({3, 4, 30});
             t.AddRow({4, 4, 40});
         }),
         2},
        {"some rows taken back and a different row added",
         then(rows({{1, T, 10}, {2, T, 20}}), [](TDoubleTbl& t) {
             t.DropRows(1);
             t.AddRow({3, 4, 30});
         }),
         3},
        {"rows added in one go without values under a text column",
         then(rows({{1, T, 10}, {2, T, 20}}),
              [](TDoubleTbl& t) {
                  const double x[] = {3, 4};
                  const double y[] = {M, M};
                  const double z[] = {30, 40};
                  const double* columns[] = {x, y, z};
                  t.AddRows(columns, 3, 2);
              }),
         3},
        {"rows added in one go into a column without values",
         then(rows({{1, M, 10}}),
              [](TDoubleTbl& t) {
                  const double x[] = {3, 4};
                  const double y[] = {M, M};
                  const double z[] = {30, 40};
                  const double* columns[] = {x, y, z};
                  t.AddRows(columns, 3, 2);
              }),
         2},
        {"rows added in one go holding the column's one number",
         then(rows({{1, 4, 10}, {2, 4, 20}}),
              [](TDoubleTbl& t) {
                  const double x[] = {3, 4};
                  const double y[] = {4, 4};
                  const double z[] = {30, 40};
                  const double* columns[] = {x, y, z};
                  t.AddRows(columns, 3, 2);
              }),
         2},
        {"rows added in one go into an empty table, one column of one text",
         [](TDoubleTbl& t) {
             const double x[] = {3, 4, 5};
             const double y[] = {T, T, T};
             const double z[] = {30, 40, 30};
             const double* columns[] = {x, y, z};
             t.AddRows(columns, 3, 3);
         },
         2},
        {"one cell of a text column set",
         then(rows({{1, T, 10}, {2, T, 20}, {3, T, 30}}), [](TDoubleTbl& t) { t.SetValue(1, 6, 9); }), 3},
    };
    // A reads the second data column, B the first and the second.
    services.Selection.Expanded = {",6,+1", ",5,+,6,", "", "", ""};
    const QStringList readsText = {QString(), QStringLiteral("6"), QStringLiteral("*2")};
    for (const double limit : {DefaultInvalidValueCheck, std::numeric_limits<double>::infinity()}) {
        services.MainWindow.Limit = limit;
        for (const TFillCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (limit == DefaultInvalidValueCheck ? "" : ", no limit"));
            constexpr int Width = TDoubleTbl::CalcColumns + 3;
            TDoubleTbl rule(Width, services.Rules());
            TDoubleTbl cells(Width, services.Rules());
            for (int col = 0; col < Width; ++col)
                ASSERT_NE(cells.ColumnCells(col), nullptr);
            c.Steps(rule);
            c.Steps(cells);
            int stored = 0;
            for (int col = TDoubleTbl::CalcColumns; col < Width; ++col)
                stored += rule.IsColumnStored(col) ? 1 : 0;
            EXPECT_EQ(stored, c.StoredDataColumns);
            EXPECT_EQ(rule.StoredCellBytes(), std::size_t(c.StoredDataColumns * rule.GetRowCount()) * sizeof(double));
            ASSERT_EQ(rule.GetRowCount(), cells.GetRowCount());
            const int count = rule.GetRowCount();

            rule.Recalc(-1);
            cells.Recalc(-1);
            for (int col = 0; col < Width; ++col) {
                EXPECT_EQ(Bits(rule.GetMax(col)), Bits(cells.GetMax(col))) << "column " << col;
                EXPECT_EQ(Bits(rule.GetMin(col)), Bits(cells.GetMin(col))) << "column " << col;
                for (int r = 0; r < count; ++r)
                    EXPECT_EQ(Bits(rule.GetValue(r, col)), Bits(cells.GetValue(r, col))) << r << "," << col;
            }
            for (int r = 0; r < count; ++r)
                EXPECT_EQ(Bits(rule.EvalRowEquation(readsText, r)), Bits(cells.EvalRowEquation(readsText, r)));
            EXPECT_EQ(rule.WhyNoValue(readsText), cells.WhyNoValue(readsText));
            // Last, as it lays the column out: the cells in place, as a drawing walks them.
            for (int col = 0; col < Width; ++col) {
                const double* a = rule.ColumnCells(col);
                const double* b = cells.ColumnCells(col);
                ASSERT_NE(a, nullptr);
                for (int r = 0; r < count; ++r)
                    EXPECT_EQ(Bits(a[r]), Bits(b[r])) << r << "," << col;
            }
        }
    }
}

// Tables whose columns take between a quarter of a MiB and two MiB (the table of a file of
// 100,000 rows, a few stations that take turns in a big file) lie side by side in shared pages:
// each keeps its own rows while the others are filled, grown out of that room, freed and made
// anew in the room between them.
TEST_F(DoubleTbl, TablesOfAQuarterToTwoMegabytesAColumnKeepTheirRowsBesideEachOther)
{
    constexpr int Width = TDoubleTbl::CalcColumns + 2;
    const auto value = [](int table, int row, int col) { return table * 1e7 + row + col * 0.25; };
    std::vector<std::unique_ptr<TDoubleTbl>> tables;
    std::vector<int> ids;
    int made = 0;
    // Room from a quarter of a MiB to 2 MiB a column, filled to a row short of it in two goes.
    const auto make = [&] {
        const int id = made++;
        const int rows = 32768 + id * 9001 % 220000;
        auto table = std::make_unique<TDoubleTbl>(Width, services.Rules());
        table->ReserveRows(rows);
        std::vector<double> x(static_cast<std::size_t>(rows)), y(x.size());
        for (int r = 0; r < rows; ++r) {
            x[static_cast<std::size_t>(r)] = value(id, r, 0);
            y[static_cast<std::size_t>(r)] = value(id, r, 1);
        }
        const double* first[] = {x.data(), y.data()};
        table->AddRows(first, 2, rows / 3);
        const double* rest[] = {x.data() + rows / 3, y.data() + rows / 3};
        table->AddRows(rest, 2, rows - 1 - rows / 3);
        tables.push_back(std::move(table));
        ids.push_back(id);
    };
    const auto expectWhole = [&](const char* when) {
        SCOPED_TRACE(when);
        for (std::size_t t = 0; t < tables.size(); ++t) {
            const TDoubleTbl& table = *tables[t];
            for (int r = 0; r < table.GetRowCount(); ++r)
                for (int c = 0; c < 2; ++c)
                    if (table.GetValue(r, TDoubleTbl::CalcColumns + c) != value(ids[t], r, c)) {
                        ADD_FAILURE() << "table " << ids[t] << " row " << r << " column " << c << ": "
                                      << table.GetValue(r, TDoubleTbl::CalcColumns + c);
                        return;
                    }
        }
    };
    for (int i = 0; i < 40; ++i)
        make();
    expectWhole("made side by side");
    // Every third one freed, every fourth grown past two MiB a column and filled on.
    for (std::size_t t = tables.size(); t-- > 0;)
        if (t % 3 == 0) {
            tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(t));
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(t));
        }
    for (std::size_t t = 0; t < tables.size(); t += 4) {
        TDoubleTbl& table = *tables[t];
        table.ReserveRows(400000);
        for (int r = table.GetRowCount(); r < 300000; ++r)
            table.AddRow({value(ids[t], r, 0), value(ids[t], r, 1)});
    }
    expectWhole("some freed, some grown");
    for (int i = 0; i < 20; ++i)
        make();
    expectWhole("more made after them");
    for (const auto& table : tables)
        EXPECT_EQ(table->StoredCellBytes(), static_cast<std::size_t>(table->GetRowCount()) * 2 * sizeof(double));
}

// A table that grows from the heap into pages of its own can leave its rows to be carried by
// another thread: new rows go to the new room meanwhile, and once carried every row reads as
// written. Rows opened in several goes keep their cells' places in one list. A growth that stays
// on the heap, or in pages of its own, carries its rows itself.
TEST_F(DoubleTbl, RowsLeftToBeCarriedReadAsWrittenOnceCarried)
{
    constexpr int Width = TDoubleTbl::CalcColumns + 2;
    const auto x = [](int row) { return row * 1.5; };
    const auto y = [](int row) { return -row - 0.25; };
    struct TCase
    {
        const char* Name;
        int Before;    // rows before the growth
        int Room;      // room asked for
        bool Carries;  // whether rows are left to be carried
    };
    const TCase cases[] = {
        {"from the heap into pages of its own", 5000, 200000, true},
        {"within the heap", 5000, 20000, false},
        {"from pages of its own into larger ones", 150000, 400000, false},
        {"an empty table", 0, 200000, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoubleTbl table(Width, services.Rules());
        for (int r = 0; r < c.Before; ++r)
            table.AddRow({x(r), y(r)});
        std::vector<TDoubleTbl::TCellsMove> moves;
        table.ReserveRows(c.Room, moves);
        EXPECT_EQ(!moves.empty(), c.Carries);
        // Three runs opened into one list of targets, written in reverse order.
        std::vector<double> xs, ys;
        for (int r = c.Before; r < c.Before + 300; ++r) {
            xs.push_back(x(r));
            ys.push_back(y(r));
        }
        std::vector<TDoubleTbl::TRowsTarget> targets;
        std::vector<std::size_t> starts;
        for (int run = 0; run < 3; ++run) {
            starts.push_back(targets.size());
            const double* columns[] = {xs.data() + run * 100, ys.data() + run * 100};
            table.OpenRows(100, columns, 2, targets);
        }
        starts.push_back(targets.size());
        EXPECT_EQ(targets.size(), 6u) << "two columns of cells a run";
        for (int run = 2; run >= 0; --run) {
            const double* columns[] = {xs.data() + run * 100, ys.data() + run * 100};
            TDoubleTbl::WriteRows(std::span(targets).subspan(starts[static_cast<std::size_t>(run)],
                                                             starts[static_cast<std::size_t>(run) + 1] -
                                                                 starts[static_cast<std::size_t>(run)]),
                                  columns, 100);
        }
        TDoubleTbl::FinishMoves(moves);
        ASSERT_EQ(table.GetRowCount(), c.Before + 300);
        for (int r = 0; r < table.GetRowCount(); ++r) {
            ASSERT_EQ(table.GetValue(r, TDoubleTbl::CalcColumns), x(r)) << "row " << r;
            ASSERT_EQ(table.GetValue(r, TDoubleTbl::CalcColumns + 1), y(r)) << "row " << r;
        }
    }
}

// Rows gathered from stretches of a reader's columns (the runs of one station among others')
// read as the same rows added one at a time, in the order of the stretches: columns of cells
// and columns kept as a rule alike, a rule kept only when every stretch holds its value, a
// stretch of no rows anywhere, a table that grows to take them.
TEST_F(DoubleTbl, RowsOpenedFromStretchesReadAsTheSameRowsAddedOneByOne)
{
    using TRange = TDoubleTbl::TRowsRange;
    // Row r of the reader's columns: x numbers the rows, y holds 4 but in rows 1 and 5, z
    // holds no value but in row 7.
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<double> y = {4, 9, 4, 4, 4, -9, 4, 4, 4, 4};
    const std::vector<double> z = {M, M, M, M, M, M, M, 2, M, M};
    struct TCase
    {
        const char* Name;
        TRows Before;
        std::vector<TRange> Ranges;
        int StoredDataColumns;
    };
    const TCase cases[] = {
        {"stretches in file order", {{-1, 4, M}}, {{0, 1}, {2, 3}, {6, 1}}, 1},
        {"stretches out of order, stretches of no rows", {{-1, 4, M}}, {{0, 0}, {8, 2}, {2, 0}, {0, 1}, {3, 1}}, 1},
        {"one stretch of another number", {{-1, 4, M}}, {{0, 1}, {4, 2}, {8, 2}}, 2},
        {"a column's first value left in a later stretch", {{-1, 4, M}}, {{2, 2}, {7, 1}}, 2},
        {"an empty table", {}, {{3, 2}, {0, 1}}, 1},
        {"a table that grows", {{-1, 4, M}, {-2, 4, M}, {-3, 4, M}, {-4, 4, M}}, {{0, 10}, {1, 9}, {2, 8}, {9, 1}}, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        constexpr int Width = TDoubleTbl::CalcColumns + 3;
        TDoubleTbl gatheredTable(Width, services.Rules());
        TDoubleTbl addedTable(Width, services.Rules());
        TDoubleTbl* const gathered = &gatheredTable;
        TDoubleTbl* const added = &addedTable;
        for (const auto& row : c.Before) {
            gathered->AddRow(row);
            added->AddRow(row);
        }
        const double* columns[] = {x.data(), y.data(), z.data()};
        std::vector<TDoubleTbl::TRowsTarget> targets;
        gathered->OpenRows(c.Ranges, columns, 3, targets);
        TDoubleTbl::WriteRows(targets, columns, c.Ranges);
        for (const TRange& range : c.Ranges)
            for (int r = range.From; r < range.From + range.Count; ++r)
                added->AddRow({x[static_cast<std::size_t>(r)], y[static_cast<std::size_t>(r)], z[static_cast<std::size_t>(r)]});
        int stored = 0;
        for (int col = TDoubleTbl::CalcColumns; col < Width; ++col)
            stored += gathered->IsColumnStored(col) ? 1 : 0;
        EXPECT_EQ(stored, c.StoredDataColumns);
        ASSERT_EQ(gathered->GetRowCount(), added->GetRowCount());
        for (int r = 0; r < added->GetRowCount(); ++r)
            for (int col = 0; col < Width; ++col)
                ASSERT_EQ(Bits(gathered->GetValue(r, col)), Bits(added->GetValue(r, col))) << r << "," << col;
    }
}

namespace {

// Every level of two summaries, bit for bit (a NaN is the same NaN).
std::vector<std::uint64_t> RunBits(const TColumnRuns& runs)
{
    std::vector<std::uint64_t> bits{static_cast<std::uint64_t>(runs.Rows())};
    for (int level = 0; level < TColumnRuns::Levels; ++level) {
        bits.push_back(static_cast<std::uint64_t>(runs.RunCount(level)));
        for (int i = 0; i < runs.RunCount(level); ++i) {
            const TColumnRuns::TSpan& s = runs.Run(level, i);
            bits.push_back(std::isnan(s.Low) ? 1 : Bits(s.Low));
            bits.push_back(std::isnan(s.Low) ? 1 : Bits(s.High));
        }
    }
    return bits;
}

// The runs of the cells summarised in one go.
std::vector<std::uint64_t> FreshRunBits(const double* cells, int rows)
{
    TColumnRuns fresh;
    fresh.Cover(cells, rows);
    return RunBits(fresh);
}

} // namespace

// The runs of a column are carried on as it grows, a few rows at a time, and summarised again
// where rows were forgotten; at every step they are the runs of the same cells summarised in
// one go: the smallest and largest values of each run, NaN marking a run that holds one, ties
// and signed zeros alike, the last run of every level partly filled or exactly full.
TEST(ColumnRuns, RunsCarriedOnAreTheRunsOfTheWholeColumn)
{
    std::mt19937 random(95);
    std::vector<double> cells(70000);
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const unsigned pick = random() % 1000;
        cells[r] = pick == 0   ? NaN
                   : pick == 1 ? M
                   : pick == 2 ? -0.0
                   : pick < 10 ? 1e25 * (pick % 2 ? 1 : -1)
                               : double(static_cast<int>(random() % 9) - 4); // many ties
    }
    const int total = static_cast<int>(cells.size());
    // The sizes of successive growths: single rows, a run's worth, a level-2 run's worth, odd sizes.
    const std::vector<int> steps = {1, 1, 62, 1, 64, 1023, 1, 1024, 3000, 16384, 17, 1, 16383, 5};
    TColumnRuns runs;
    int rows = 0;
    for (std::size_t s = 0; rows < total; ++s) {
        rows = std::min(total, rows + steps[s % steps.size()]);
        runs.Cover(cells.data(), rows);
        ASSERT_EQ(RunBits(runs), FreshRunBits(cells.data(), rows)) << rows << " rows";
    }
    // Cells that changed from a row on, forgotten from there and covered again; and a column that
    // shrank, then grew past where it was.
    for (const int from : {total - 1, 40000, 16384, 1025, 64, 63, 0}) {
        SCOPED_TRACE(from);
        cells[static_cast<std::size_t>(from)] = 1e9 + from;
        runs.ForgetFrom(from);
        runs.Cover(cells.data(), total);
        ASSERT_EQ(RunBits(runs), FreshRunBits(cells.data(), total));
    }
    // Shrunk to a row inside a first-level run, or to the end of one that is not the end of a
    // run above it (the runs above are part-filled there although no row is new), then grown
    // back; and rows forgotten at such an end while the column stays as long as that.
    const int first = TColumnRuns::RunRows(0), second = TColumnRuns::RunRows(1);
    for (const int shrunk : {20001, 3 * second + 2 * first, second + first, 5 * first}) {
        SCOPED_TRACE(shrunk);
        runs.Cover(cells.data(), shrunk);
        EXPECT_EQ(RunBits(runs), FreshRunBits(cells.data(), shrunk));
        runs.Cover(cells.data(), total);
        EXPECT_EQ(RunBits(runs), FreshRunBits(cells.data(), total));
        runs.ForgetFrom(shrunk);
        runs.Cover(cells.data(), shrunk);
        EXPECT_EQ(RunBits(runs), FreshRunBits(cells.data(), shrunk));
    }
}

// A run is whole under a limit when every value of it is a number below the limit: the marks of
// a cell without a number never are, however high the limit is raised.
TEST(ColumnRuns, ARunIsWholeOnlyWhenEveryValueIsANumberBelowTheLimit)
{
    const struct
    {
        double Low, High, Limit;
        bool Whole;
    } cases[] = {
        {-5, 5, 1e20, true},
        {0, 1e30, 1e20, false},
        {0, 1e30, 1e50, true},
        {-1e20, 0, 1e20, false},
        {0, M, 1e50, false},
        {-M, 0, 1e50, false},
        {0, SheetNoValue, std::numeric_limits<double>::max(), false},
        {NaN, NaN, 1e20, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ((TColumnRuns::TSpan{c.Low, c.High}.Inside(c.Limit)), c.Whole)
            << c.Low << " .. " << c.High << " under " << c.Limit;
}

// A drawing reads a table's runs long after they were made: whatever the table went through
// since (rows added one by one, in batches, opened and written by another thread; a cell set; rows
// taken back and others read in their place; a calculated column computed again from another
// equation, or from its new rows only), the runs it answers are those of its cells as they are
// now, for a data column and for a calculated one. A column's epoch stays while it only gains rows
// (a drawing goes on from what it worked out of the rows before) and is new once a row it held
// changed or was taken back.
TEST_F(DoubleTbl, ATablesRunsAreThoseOfItsCellsAsTheyAreNow)
{
    services.Selection.Expanded = {",5,*2", "", "", "", ""};
    std::mt19937 random(17);
    const auto value = [&] { return double(static_cast<int>(random() % 2001) - 1000) * 0.5; };
    TRows start;
    for (int r = 0; r < 20000; ++r)
        start.push_back({value(), value()});
    auto table = MakeTable(start);
    table->Recalc(-1);
    const auto addRows = [&](int count) {
        const int from = table->GetRowCount();
        for (int r = 0; r < count; ++r)
            table->AddRow({value(), value()});
        table->RecalcFrom(from);
    };
    const struct
    {
        const char* What;
        std::function<void()> Change;
        // The columns whose held rows changed; none: the table only gained rows.
        std::vector<int> Changed;
    } steps[] = {
        {"nothing since", [] {}, {}},
        {"a few rows added", [&] { addRows(3); }, {}},
        {"a run's worth added", [&] { addRows(64); }, {}},
        {"rows added in one batch",
         [&] {
             const int from = table->GetRowCount();
             std::vector<double> a(5000), b(5000);
             for (std::size_t r = 0; r < a.size(); ++r)
                 a[r] = value(), b[r] = value();
             const double* columns[] = {a.data(), b.data()};
             table->AddRows(columns, 2, 5000);
             table->RecalcFrom(from);
         },
         {}},
        {"rows opened and written",
         [&] {
             const int from = table->GetRowCount();
             std::vector<double> a(700), b(700);
             for (std::size_t r = 0; r < a.size(); ++r)
                 a[r] = value(), b[r] = value();
             const double* columns[] = {a.data(), b.data()};
             std::vector<TDoubleTbl::TRowsTarget> targets;
             table->OpenRows(700, columns, 2, targets);
             TDoubleTbl::WriteRows(targets, columns, 700);
             table->RecalcFrom(from);
         },
         {}},
        {"a cell set in the middle of a run", [&] { table->SetValue(12345, 6, 1e6); }, {6}},
        {"a cell set to NaN", [&] { table->SetValue(77, 5, NaN); }, {5}},
        {"the last cell set", [&] { table->SetValue(table->GetRowCount() - 1, 6, 3); }, {6}},
        {"rows taken back and others added",
         [&] {
             table->DropRows(9000);
             addRows(20000);
         },
         {0, 5, 6}},
        {"the calculated column from another equation",
         [&] {
             services.Selection.Expanded[0] = QStringLiteral(",6,-1000");
             table->Recalc(0);
         },
         {0}},
        {"a whole recalculation",
         [&] {
             services.Selection.Expanded[0] = QStringLiteral(",5,+,6,");
             table->Recalc(-1);
         },
         {0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        // The runs of the columns as a drawing asks for them, before the change.
        std::map<int, std::uint64_t> epochs;
        for (const int col : {0, 5, 6}) {
            ASSERT_NE(table->RunsOf(col), nullptr);
            epochs[col] = table->RunsOf(col)->Epoch();
        }
        step.Change();
        for (const int col : {0, 5, 6}) {
            SCOPED_TRACE(col);
            const double* cells = table->ColumnCells(col);
            ASSERT_NE(cells, nullptr);
            EXPECT_EQ(RunBits(*table->RunsOf(col)), FreshRunBits(cells, table->GetRowCount()));
            if (step.Changed.empty()) {
                EXPECT_EQ(table->RunsOf(col)->Epoch(), epochs[col]);
            } else if (std::ranges::find(step.Changed, col) != step.Changed.end()) {
                EXPECT_NE(table->RunsOf(col)->Epoch(), epochs[col]);
            }
        }
    }
    EXPECT_EQ(table->RunsOf(1), nullptr) << "a column kept as a rule has no runs";
}
