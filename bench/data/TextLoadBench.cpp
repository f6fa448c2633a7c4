// A 32 MB text file of 1,000,000 lines loaded into the lines of the data-file format, as the
// readers load a source before their row loop. Reports the time of one load and the peak
// resident memory of the process while it ran (the peak is reset before every load), next to
// the resident memory before the load.
#include "data/FileFormat.h"
#include "platform/rtl/CodePage.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int Lines = 1'000'000;

// VmRSS or VmHWM of this process in megabytes.
double StatusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
    }
    return 0;
}

// Lets the next VmHWM reading show the peak from now on.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Every line 30 characters and CR LF: about 32,000,000 bytes in all. The header line is the
// only one that differs, in the file's own encoding, as measurement files usually are.
QString MakeFile(const char* name, const QByteArray& header)
{
    const QString path = QDir::temp().filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::exit(1);
    QByteArray block;
    block.reserve(1 << 20);
    block += header;
    char line[40];
    for (int i = 1; i < Lines; ++i) {
        const int n = std::snprintf(line, sizeof line, "%10.3f,%+.5e,%6d\r\n", i * 0.001, (i % 977) * 1.25e-3,
                                    i % 100000);
        block.append(line, n);
        if (block.size() >= (1 << 20) - 64) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return path;
}

void Load(benchmark::State& state, const QString& path)
{
    TDataFileFormat format;
    const double before = StatusMegabytes("VmRSS:");
    double peak = 0;
    double first = -1;
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearFormatLines(format);
        ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        LoadFormatLines(format, path, LineSources::File);
        state.PauseTiming();
        if (first < 0)
            first =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        lines = format.Lines->Count();
        peak = std::max(peak, StatusMegabytes("VmHWM:"));
        state.ResumeTiming();
    }
    // The first load of a run, before the allocator has memory to hand back.
    state.counters["first_load_ms"] = first;
    state.counters["lines"] = lines;
    state.counters["rss_before_MB"] = before;
    state.counters["peak_MB"] = peak;
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_LoadAsciiLines(benchmark::State& state)
{
    static const QString path = MakeFile("kv_bench_textload_ascii.csv", "time,value,count         \r\n");
    Load(state, path);
}
BENCHMARK(BM_LoadAsciiLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadShiftJisHeaderLines(benchmark::State& state)
{
    static const QString path =
        MakeFile("kv_bench_textload_sjis.csv",
                 EncodeText(QStringLiteral("時刻,温度,回数,測定値データ\r\n"), CodePages::ShiftJis));
    Load(state, path);
}
BENCHMARK(BM_LoadShiftJisHeaderLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadUtf8HeaderLines(benchmark::State& state)
{
    static const QString path =
        MakeFile("kv_bench_textload_utf8.csv", QStringLiteral("時刻,温度,回数,データ\r\n").toUtf8());
    Load(state, path);
}
BENCHMARK(BM_LoadUtf8HeaderLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
