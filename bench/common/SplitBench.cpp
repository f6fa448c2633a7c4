// Splitting data lines: the delimited-text reader splits every line of a data file with
// SplitDelimited. Figure to watch: items_per_second (lines per second).

#include "common/Quoting.h"
#include "platform/rtl/StringList.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

void BM_SplitDelimitedPlain(benchmark::State& state)
{
    const QString line = QStringLiteral("2024/03/15 12:00:01,1.25,-3.5e-2,17,0.001,\"tag\",42.0,,7,100");
    TStringList fields;
    for (auto _ : state) {
        SplitDelimited(line, fields, QStringLiteral(","), QChar(0));
        benchmark::DoNotOptimize(fields.Count());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SplitDelimitedQuotedTab(benchmark::State& state)
{
    const QString line = QStringLiteral("1.25\t\"a, b\"\t-3.5\t\"x\ty\"\t17\t0.001\t42\t\t7\t100");
    TStringList fields;
    fields.SetStrictDelimiter(true);
    for (auto _ : state) {
        SplitDelimited(line, fields, QStringLiteral("\t"), QLatin1Char('"'));
        benchmark::DoNotOptimize(fields.Count());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_SplitDelimitedPlain);
BENCHMARK(BM_SplitDelimitedQuotedTab);

BENCHMARK_MAIN();
