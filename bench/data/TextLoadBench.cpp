// A 32 MB text file of 1,000,000 lines loaded into the lines of the data-file format, as the
// readers load a source before their row loop. Reports the time of one load and the peak
// resident memory of the process while it ran (the peak is reset before every load), next to
// the resident memory before the load.
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/rtl/CodePage.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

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

// The generated files go when the program ends.
struct TGeneratedFiles
{
    QStringList Paths;
    ~TGeneratedFiles()
    {
        for (const QString& p : Paths)
            QFile::remove(p);
    }
};
TGeneratedFiles Generated;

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
    Generated.Paths.append(path);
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

// The fixed-column decoding of every loaded line (three fields), from the ASCII bytes the
// lines are held in and from the same lines as UTF-16: the per-row cost a reader builds on.
void ParseRows(benchmark::State& state, bool utf16)
{
    static const QString path = MakeFile("kv_bench_textload_rows.csv", "time,value,count         \r\n");
    TDataFileFormat format;
    LoadFormatLines(format, path, LineSources::File);
    if (utf16)
        format.Lines->Add(u""); // turns the lines into UTF-16
    const int starts[] = {0, 11, 24};
    const int ends[] = {9, 22, 29};
    double row[3];
    std::int64_t kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (int i = 0; i < format.Lines->Count(); ++i)
            kept += ParseFixedRow(format.Lines->Line(i), row, 3, starts, ends, DefaultInvalidValueCheck,
                                  QString(), nullptr);
        benchmark::DoNotOptimize(row);
    }
    state.counters["rows_kept"] = static_cast<double>(kept);
    state.counters["ns_per_line"] =
        benchmark::Counter(static_cast<double>(format.Lines->Count()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseFixedRowsAscii(benchmark::State& state)
{
    ParseRows(state, false);
}
BENCHMARK(BM_ParseFixedRowsAscii)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_ParseFixedRowsUtf16(benchmark::State& state)
{
    ParseRows(state, true);
}
BENCHMARK(BM_ParseFixedRowsUtf16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// A fixed-column file of 1,000 lines followed by 64 MiB of random bytes (a logger's file that
// ends in junk): loaded, and every line parsed as the fixed-column read does. The junk is held
// as its bytes and decoded a window of lines at a time, once.
void BM_ReadJunkAfterFixedColumns(benchmark::State& state)
{
    static const QString path = [] {
        const QString p = QDir::temp().filePath(QStringLiteral("kv_bench_textload_junk.dat"));
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::exit(1);
        QByteArray block;
        for (int i = 0; i < 1000; ++i)
            block += QByteArray::number(i).rightJustified(9) +
                     QByteArray::number(i * 0.5).rightJustified(11) +
                     QByteArray::number(i % 97).rightJustified(8) + "\r\n";
        quint32 seed = 1;
        for (int chunk = 0; chunk < 64; ++chunk) {
            const qsizetype at = block.size();
            block.resize(at + (1 << 20));
            for (qsizetype k = at; k < block.size(); ++k) {
                seed = seed * 1664525u + 1013904223u;
                block[k] = char(seed >> 24);
            }
            file.write(block);
            block.clear();
        }
        Generated.Paths.append(p);
        return p;
    }();
    const int starts[] = {0, 10, 21};
    const int ends[] = {8, 20, 28};
    double row[3];
    std::int64_t kept = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        state.ResumeTiming();
        TDataFileFormat format;
        LoadFormatLines(format, path, LineSources::File);
        kept = 0;
        for (int i = 0; i < format.Lines->Count(); ++i)
            kept += ParseFixedRow(format.Lines->Line(i), row, 3, starts, ends, DefaultInvalidValueCheck,
                                  QString(), nullptr);
        benchmark::DoNotOptimize(row);
        state.PauseTiming();
        peak = std::max(peak, StatusMegabytes("VmHWM:"));
        state.ResumeTiming();
    }
    state.counters["rows_kept"] = static_cast<double>(kept);
    state.counters["peak_MB"] = peak;
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_ReadJunkAfterFixedColumns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
