// A big block: 1,000,000 rows of 3 data columns filled into a table, then one user equation
// recalculated over all rows. Reports the time and the peak memory of the process.
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/Equation.h"
#include "select/Select.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

TEvaluateEquation LoadCalc()
{
    const char* dir = std::getenv("KURVEX_BIN_DIR");
    const std::string path = std::string(dir != nullptr ? dir : KURVEX_BIN_DIR) + "/libZantor.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        std::exit(1);
    }
    return reinterpret_cast<TEvaluateEquation>(dlsym(handle, "ZantorCalcW"));
}

// A: %1*2+%3 (the other four equations empty: row numbers, as in a fresh project), expanded
// by the graph model of a project with three data columns.
class TBenchSelection : public TGraphModel
{
public:
    TBenchSelection()
    {
        for (int c = 0; c < 3; ++c)
            AddAxisColumn(QStringLiteral("c") + QString::number(c), c, 0);
        UserEqu[0] = QStringLiteral("%1*2+%3");
    }
};

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

constexpr int Rows = 1'000'000;

// A table of the model's, computing its equations.
std::unique_ptr<TDoubleTbl> Fill(TTableRules rules, int rows = Rows)
{
    auto table = std::make_unique<TDoubleTbl>(TDoubleTbl::CalcColumns + 3, rules);
    std::array<double, 3> values{};
    for (int i = 0; i < rows; ++i) {
        values[0] = i * 0.001;
        values[1] = 12345.678 + (i % 1000);
        values[2] = (i % 7) - 3.5;
        table->AddRow(values.data(), 3);
    }
    return table;
}

void BM_FillAndRecalcMillionRows(benchmark::State& state)
{
    TBenchSelection selection;
    const TEvaluateEquation calc = LoadCalc();
    selection.SetEvaluator(&calc);
    for (auto _ : state) {
        auto table = Fill(selection.TableRules());
        table->Recalc(-1);
        benchmark::DoNotOptimize(table->GetMax(0));
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = Rows;
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_FillAndRecalcMillionRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RecalcMillionRows(benchmark::State& state)
{
    TBenchSelection selection;
    const TEvaluateEquation calc = LoadCalc();
    selection.SetEvaluator(&calc);
    auto table = Fill(selection.TableRules());
    for (auto _ : state) {
        table->Recalc(-1);
        benchmark::DoNotOptimize(table->GetMax(0));
    }
    state.counters["rows"] = Rows;
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_RecalcMillionRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FillMillionRows(benchmark::State& state)
{
    for (auto _ : state) {
        auto table = Fill(TTableRules{});
        benchmark::DoNotOptimize(table->GetRowCount());
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = Rows;
}
BENCHMARK(BM_FillMillionRows)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ten million rows of three data columns in a fresh project (no equations): 240 MB of values.
// The table keeps only the columns that hold values, so the process's peak should stay within
// 1.3 times that (it ran the million-row benchmarks before, which stay well below it).
void BM_FillTenMillionRowsPeakMemory(benchmark::State& state)
{
    constexpr int Big = 10'000'000;
    TBenchSelection selection;
    selection.UserEqu[0].clear();
    const TEvaluateEquation calc = LoadCalc();
    selection.SetEvaluator(&calc);
    for (auto _ : state) {
        auto table = Fill(selection.TableRules(), Big);
        table->Recalc(-1);
        benchmark::DoNotOptimize(table->GetMax(0));
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = Big;
    state.counters["values_MB"] = Big * 3 * 8 / (1024.0 * 1024.0);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_FillTenMillionRowsPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
