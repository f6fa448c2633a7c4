#include <benchmark/benchmark.h>

#include "data/DoubleTbl.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "scale/NiceRange.h"
#include "scale/Ticks.h"
#include "select/AutoRange.h"
#include "select/Select.h"

#include <cmath>
#include <vector>

namespace {

// The label texts of an axis as the axis drawing makes them, after its major positions.
void LabelMajors(TDrawAxis& axis, std::vector<int>& majors)
{
    const double first = TickPositions(axis, majors, 0, true);
    PrepareTickFormat(axis);
    for (size_t i = 0; i < majors.size(); ++i) {
        benchmark::DoNotOptimize(FormatTickLabel(axis, first + static_cast<double>(i) * axis.Pitch, i == 0));
    }
}

// The nice range of one automatic time axis over 900 days: the longest path (two passes of
// candidates with calendar units and snapping).
void BM_NiceRangeTimeAxis(benchmark::State& state)
{
    TNiceRangeCells cells;
    cells.Kind = akTimeAuto;
    cells.AutoFlags = TAxisAuto::Min | TAxisAuto::Max | TAxisAuto::Pitch | TAxisAuto::SubCount;
    cells.SubCount = 5;
    TNiceRangeRequest request;
    request.Intervals = 5;
    request.DataMin = 43904.3;
    request.DataMax = 43904.3 + 900;
    TNiceRangeResult result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NiceRange(cells, request, result));
    }
}
BENCHMARK(BM_NiceRangeTimeAxis)->Unit(benchmark::kMicrosecond);

// Majors, minors and labels of a linear axis with 10 majors and 5 sub-divisions, as one axis of
// one drawing asks for them.
void BM_TicksAndLabels(benchmark::State& state)
{
    TDrawAxis axis;
    axis.Max = 10;
    axis.Min = -10;
    axis.Pitch = 2;
    axis.SubCount = 5;
    SetAxisGeometry(axis, 2500, 15000);
    std::vector<int> majors;
    std::vector<int> minors;
    for (auto _ : state) {
        TickPositions(axis, minors, -1, true);
        LabelMajors(axis, majors);
    }
}
BENCHMARK(BM_TicksAndLabels)->Unit(benchmark::kMicrosecond);

// Majors and date labels of a time axis over two days in four-hour steps.
void BM_TimeLabels(benchmark::State& state)
{
    TDrawAxis axis;
    axis.Kind = akTimeAuto;
    axis.Min = 45000.25;
    axis.Max = 45002.25;
    axis.Pitch = 1 / 6.0;
    axis.SubCount = 4;
    SetAxisGeometry(axis, 2500, 15000);
    std::vector<int> majors;
    for (auto _ : state) {
        LabelMajors(axis, majors);
    }
}
BENCHMARK(BM_TimeLabels)->Unit(benchmark::kMicrosecond);

// The automatic ranges of one full drawing: X, five Y and five right-hand axes over 100
// switched-on blocks of 100,000 rows each. The tables keep their column extremes, so the cost
// is one pass over the block rows per axis, not over the data.
void BM_AutoRange11AxesOver100Blocks(benchmark::State& state)
{
    constexpr int blocks = 100;
    constexpr int rows = 100000;
    TGraphModel model;
    for (int c = 0; c < 3; ++c) { // axis rows 5 (X), 6 (Y) and 7 (R)
        model.AddAxisColumn(QStringLiteral("c%1").arg(c + 1), c, 0);
    }
    for (int b = 0; b < blocks; ++b) {
        TDoubleTbl* table = model.RegisterBlock(QStringLiteral("bench"), QStringLiteral("bench"), QString(),
                                                QStringLiteral("b%1").arg(b), false);
        table->ReserveRows(rows);
        for (int r = 0; r < rows; ++r) {
            const double x = b * 0.5 + r * 1e-3;
            const double v[3] = {x, std::sin(x) * (b + 1), std::cos(x) * 1000 + b};
            table->AddRow(v, 3);
        }
        for (int col = 5; col < 8; ++col) {
            table->Recalc(col);
        }
    }
    int ok = 0;
    for (auto _ : state) {
        ok += AutoRangeAxis(model, 5, 6, false, 0);
        for (int panel = 0; panel < 5; ++panel) {
            ok += AutoRangeAxis(model, 6, 8, false, 0);
        }
        for (int panel = 0; panel < 5; ++panel) {
            ok += AutoRangeAxis(model, 7, 5, true, 4);
        }
    }
    if (ok != 11 * static_cast<int>(state.iterations())) {
        state.SkipWithError("an axis got no range");
    }
    state.counters["axes"] = 11;
}
BENCHMARK(BM_AutoRange11AxesOver100Blocks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
