// Header sorting and fill series on a long table: 100,000 rows of 15 columns. A sort by one
// column exchanges whole rows, so it must stay well under a second for the longest tables the
// program reads; a fill down the whole length writes one text per row.
#include "controls/GridFill.h"
#include "controls/KvStrGrid.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Rows = 100000;
constexpr int Cols = 15;

// Numbers of a few digits with a decimal point, with a text every 50th row, so the sort sees a
// mixed column.
void FillGrid(TKvStrGrid& grid)
{
    grid.BeginUpdate();
    grid.SetColCount(Cols);
    grid.SetRowCount(Rows);
    std::uint32_t seed = 4242;
    for (int r = 1; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            seed = seed * 1664525u + 1013904223u;
            if (c == 3 && r % 50 == 0)
                grid.SetCells(c, r, QStringLiteral("n/a%1").arg(seed % 97));
            else
                grid.SetCells(c, r, QString::number(double(seed % 2000000) / 1000.0 - 1000.0, 'f', 3));
        }
    }
    grid.EndUpdate();
}

void BM_SortLongTable(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<TKvStrGrid>();
        FillGrid(*grid);
        grid->SetSortCol(3);
        grid->SetSortReverse(state.range(0) != 0);
        state.ResumeTiming();
        grid->Sort();
        benchmark::DoNotOptimize(grid->Cells(3, 1));
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortLongTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A numbered text filled down the whole table.
void BM_FillSeriesDown(benchmark::State& state)
{
    TStringGridModel grid;
    grid.SetColCount(4);
    grid.SetRowCount(Rows);
    grid.SetCells(1, 1, QStringLiteral("No0001"));
    grid.SetCells(1, 2, QStringLiteral("No0002"));
    for (auto _ : state) {
        FillSeriesRange(grid, 0, TGridRect{1, 1, 1, 2}, TGridRect{1, 1, 1, Rows - 1});
        benchmark::DoNotOptimize(grid.Cells(1, Rows - 1));
    }
}
BENCHMARK(BM_FillSeriesDown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
