// Very wide lines: a line of millions of fields of which a read uses the first few. The cut
// stops after the last field used, so time and memory follow the columns used, not the width
// of the line. Figures to watch: held_MB and time against `used`, and peak_MB of the read.
#include "bench/data/ReaderBenchModel.h"
#include "data/DataReader.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "data/LineFields.h"
#include "data/ReadContext.h"
#include "platform/rtl/StringList.h"
#include "select/Select.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

constexpr qsizetype LineBytes = 30 * 1024 * 1024;

// "1,2,1,2,..." of 30 MB (15.7 million fields), led by `head`.
QByteArray WideLine(const QByteArray& head = QByteArray())
{
    QByteArray line = head;
    line.reserve(LineBytes);
    while (line.size() + 2 <= LineBytes)
        line.append(line.size() % 4 == 0 ? "1," : "2,");
    line.append('1');
    return line;
}

double HeapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// 0 stands for every field of the line, the cut without a bound.
int UsedFields(const benchmark::State& state)
{
    return state.range(0) == 0 ? INT_MAX : static_cast<int>(state.range(0));
}

// The whole read of a file that is one 30 MB line and a short one, three columns used.
// Registered first, so the process's peak is this read's own.
void BM_ReadWideLineFile(benchmark::State& state)
{
    const QString path = QDir::temp().filePath(QStringLiteral("kurvex_bench_wide_line.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(WideLine() + "\n3,4,5\n") < 0) {
            state.SkipWithError("cannot write the wide file");
            return;
        }
    }
    benchmodel::TBenchSelection selection(3);
    benchmodel::TBenchMain main;
    main.Format.Type = DataFileTypes::Comma;
    main.Format.iniBlockName = QStringLiteral("%FILE%");
    int rows = 0;
    for (auto _ : state) {
        ClearFormatLines(main.Format);
        ReadDataSource(TReadContext{&main, &selection}, DataSources::File, nullptr, 0, path, QString());
        rows = selection.Rows();
        state.PauseTiming();
        selection.ClearBlocks();
        ClearFormatLines(main.Format);
        state.ResumeTiming();
    }
    if (rows != 2)
        state.SkipWithError("the block did not receive both rows");
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = benchmodel::PeakMegabytes();
    QFile::remove(path);
}
BENCHMARK(BM_ReadWideLineFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The in-place cut of the line, keeping `used` fields (0: all of them).
void BM_CutWideLine(benchmark::State& state)
{
    const QByteArray line = WideLine();
    const int used = UsedFields(state);
    double held = 0;
    int fields = 0;
    for (auto _ : state) {
        const double before = HeapMegabytes();
        TLineFields cut;
        if (!cut.Split(QLatin1StringView(line), DataFileTypes::Comma, used))
            state.SkipWithError("the line was refused");
        fields = cut.Count();
        held = HeapMegabytes() - before;
        benchmark::DoNotOptimize(fields);
    }
    state.counters["fields"] = fields;
    state.counters["held_MB"] = held;
}
BENCHMARK(BM_CutWideLine)->Arg(4)->Arg(64)->Arg(4096)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same line led by a quoted field: the cut that unwraps quotes, one string per field
// kept. Without a bound it would hold 15.7 million strings (over a gigabyte), so only bounded
// cuts run here.
void BM_CutWideQuotedLine(benchmark::State& state)
{
    const QString line = QString::fromLatin1(WideLine("\"x, y\","));
    TDataFileFormat format;
    format.Type = DataFileTypes::Comma;
    double held = 0;
    int fields = 0;
    for (auto _ : state) {
        const double before = HeapMegabytes();
        TStringList list;
        SplitDataLine(format, line, list, UsedFields(state));
        fields = list.Count();
        held = HeapMegabytes() - before;
        benchmark::DoNotOptimize(fields);
    }
    state.counters["fields"] = fields;
    state.counters["held_MB"] = held;
}
BENCHMARK(BM_CutWideQuotedLine)->Arg(4)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
