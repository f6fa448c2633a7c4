#include <benchmark/benchmark.h>

#include "scale/AxisRecord.h"
#include "scale/NiceRange.h"
#include "scale/Ticks.h"

#include <vector>

namespace {

// The nice range of one automatic time axis over 900 days: the longest path (two passes of
// candidates with calendar units and snapping).
void BM_NiceRangeTimeAxis(benchmark::State& state)
{
    TNiceRangeCells cells;
    cells.Kind = akTimeAuto;
    cells.AutoFlags = AutoMin | AutoMax | AutoPitch | AutoSubCount;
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
        const double first = TickPositions(axis, majors, 0, true);
        TickPositions(axis, minors, -1, true);
        PrepareTickFormat(axis);
        for (size_t i = 0; i < majors.size(); ++i) {
            benchmark::DoNotOptimize(FormatTickLabel(axis, first + static_cast<double>(i) * axis.Pitch, i == 0));
        }
    }
}
BENCHMARK(BM_TicksAndLabels)->Unit(benchmark::kMicrosecond);

// Date labels of an hourly time axis over two days.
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
        const double first = TickPositions(axis, majors, 0, true);
        PrepareTickFormat(axis);
        for (size_t i = 0; i < majors.size(); ++i) {
            benchmark::DoNotOptimize(FormatTickLabel(axis, first + static_cast<double>(i) * axis.Pitch, i == 0));
        }
    }
}
BENCHMARK(BM_TimeLabels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
