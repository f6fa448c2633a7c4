// Reading big logger files into their block, the whole road from the file on disk: loading
// and decoding the text, cutting the lines, converting the cells, filling the table and the
// recalculation at the end. The inputs are generated once into the temporary folder (or where
// KURVEX_BENCH_CSV points, so scripts/bench can time another program on the same file).
#include "bench/data/BenchFiles.h"
#include "bench/data/ReaderBenchModel.h"
#include "data/DataReader.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "data/ReadContext.h"
#include "platform/rtl/StringList.h"
#include "select/Select.h"
#include "sheet/Workbook.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

using benchfiles::BenchFile;
using benchfiles::CsvFile;
using benchfiles::DataColumns;
using benchfiles::Rows;
using benchfiles::TNames;
using benchfiles::TNumbers;
using benchmodel::PeakMegabytes;

// The same numbers as records of three little-endian doubles.
QString BinaryFile()
{
    const QString path = BenchFile("KURVEX_BENCH_BIN", "kurvex_bench_1M_3double.bin");
    constexpr qint64 Size = static_cast<qint64>(Rows) * DataColumns * 8;
    if (QFileInfo(path).size() != Size) {
        QByteArray bytes;
        bytes.reserve(Size);
        TNumbers numbers;
        for (int i = 0; i < Rows * DataColumns; ++i) {
            const double v = static_cast<double>(numbers.Next()) / 1000.0;
            bytes.append(reinterpret_cast<const char*>(&v), 8);
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != Size) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    return path;
}

// `rows` rows of the same kind (ten million: about 312 MB), written through a temporary name so
// that a file cut short by an interrupted run is never taken. With `crLf` every line ends in
// CR LF: the same values, one byte a line more.
QString CsvRowsFile(int rows, bool crLf)
{
    const QString name = QStringLiteral("kurvex_bench_%1_3col%2.csv")
                             .arg(rows)
                             .arg(crLf ? QStringLiteral("_crlf") : QString());
    const QString path = rows == 10 * Rows && !crLf
                             ? BenchFile("KURVEX_BENCH_CSV_10M", "kurvex_bench_10M_3col.csv")
                             : QDir::temp().filePath(name);
    if (QFileInfo::exists(path))
        return path;
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(part));
        std::exit(1);
    }
    TNumbers numbers;
    std::string text;
    char cell[32];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < DataColumns; ++c) {
            const std::int64_t v = numbers.Next();
            const std::int64_t a = v < 0 ? -v : v;
            const bool last = c + 1 == DataColumns;
            const int n = std::snprintf(cell, sizeof cell, "%s%lld.%03lld%s", v < 0 ? "-" : "",
                                        static_cast<long long>(a / 1000), static_cast<long long>(a % 1000),
                                        !last ? "," : crLf ? "\r\n" : "\n");
            text.append(cell, static_cast<std::size_t>(n));
        }
        if (text.size() > (std::size_t(8) << 20) || r + 1 == rows) {
            if (file.write(text.data(), static_cast<qint64>(text.size())) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(part));
                std::exit(1);
            }
            text.clear();
        }
    }
    file.close();
    if (!QFile::rename(part, path)) {
        std::fprintf(stderr, "cannot rename %s\n", qPrintable(part));
        std::exit(1);
    }
    return path;
}

QString TenMillionRowCsvFile()
{
    return CsvRowsFile(10 * Rows, false);
}

void Run(benchmark::State& state, TDataFileType type, const QString& path, const QStringList& layout,
         const QStringList& blockCols = {}, int expectedRows = Rows)
{
    benchmodel::TBenchSelection selection(DataColumns);
    benchmodel::TBenchMain main;
    main.Format.Type = type;
    for (const QString& col : blockCols)
        main.Format.csvBlockCol->Add(col);
    main.Format.iniBlockName = QStringLiteral("%FILE%");
    for (const QString& code : layout)
        main.Format.valueType->Add(code);
    const qint64 bytes = QFileInfo(path).size();
    int rows = 0;
    for (auto _ : state) {
        ClearFormatLines(main.Format);
        ReadDataSource(TReadContext{&main, &selection}, DataSources::File, nullptr, 0, path, QString());
        rows = selection.Rows();
        benchmark::DoNotOptimize(rows);
        state.PauseTiming();
        selection.ClearBlocks();
        ClearFormatLines(main.Format);
        state.ResumeTiming();
    }
    if (rows != expectedRows)
        state.SkipWithError("the block did not receive every row");
    state.counters["rows"] = rows;
    state.counters["file_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = PeakMegabytes();
}

void BM_ReadCsvMillionRows(benchmark::State& state)
{
    Run(state, DataFileTypes::Comma, CsvFile(TNames::None), {});
}
BENCHMARK(BM_ReadCsvMillionRows)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ten million rows: the table's columns (240 MB) are fresh pages, which the threads that
// parse the blocks touch first as they write their rows. The CPU column is the joining
// thread's own time.
void BM_ReadCsvTenMillionRows(benchmark::State& state)
{
    Run(state, DataFileTypes::Comma, TenMillionRowCsvFile(), {}, {}, 10 * Rows);
}
BENCHMARK(BM_ReadCsvTenMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same rows in ten named blocks: block naming on every row, tables that grow as they fill.
void BM_ReadCsvTenBlocksMillionRows(benchmark::State& state)
{
    Run(state, DataFileTypes::Comma, CsvFile(TNames::Plain), {}, {QStringLiteral("4")});
}
BENCHMARK(BM_ReadCsvTenBlocksMillionRows)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with the names in quotes that hold the delimiter: the cut that unwraps quoted fields.
void BM_ReadCsvTenQuotedBlocksMillionRows(benchmark::State& state)
{
    Run(state, DataFileTypes::Comma, CsvFile(TNames::Quoted), {}, {QStringLiteral("4")});
}
BENCHMARK(BM_ReadCsvTenQuotedBlocksMillionRows)->Unit(benchmark::kMillisecond)->Iterations(5);

// A new block name on every row (ids as names), read into a lean model that finds a block by a
// hash: what the reader itself costs for each block. The time a row stays flat from 25,000 to
// 200,000 rows when the reader is linear in the blocks.
class THashedBlocks : public SelectionServices
{
public:
    std::map<QString, std::unique_ptr<TDoubleTbl>> Tables;
    QString ExpandUserEquation(int) override { return QString(); }
    TDoubleTbl* RegisterBlock(const QString& fileText, const QString&, const QString&, const QString& blockName,
                              bool fresh) override
    {
        auto& table = Tables[fileText + u'(' + blockName + u')'];
        if (!table || fresh)
            table = std::make_unique<TDoubleTbl>(AxisRowCount());
        return table.get();
    }
    int AxisRowCount() const override { return TDoubleTbl::CalcColumns + DataColumns; }
    QString AxisCell(int col, int row) const override
    {
        return col == 11 ? QString::number(row - TDoubleTbl::CalcColumns + 1) : QStringLiteral("0");
    }
};

void BM_ReadCsvNewNameEveryRow(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const QString path = BenchFile("KURVEX_BENCH_CSV_IDS", "kurvex_bench_ids.csv") + QString::number(rows);
    if (QFileInfo(path).size() <= 0) {
        std::string text;
        for (int r = 0; r < rows; ++r)
            text += "id" + std::to_string(r) + "," + std::to_string(r) + ".5," + std::to_string(r % 977) + ",-1\n";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    benchmodel::TBenchMain main;
    main.Format.Type = DataFileTypes::Comma;
    main.Format.csvBlockCol->Add(QStringLiteral("1"));
    std::size_t blocks = 0;
    for (auto _ : state) {
        THashedBlocks selection;
        ClearFormatLines(main.Format);
        ReadDataSource(TReadContext{&main, &selection}, DataSources::File, nullptr, 0, path, QString());
        blocks = selection.Tables.size();
        benchmark::DoNotOptimize(blocks);
        state.PauseTiming();
        selection.Tables.clear();
        state.ResumeTiming();
    }
    if (blocks != static_cast<std::size_t>(rows))
        state.SkipWithError("not one block a row");
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["us_per_row"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadCsvNewNameEveryRow)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double LoadNow()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0.0;
}

// The reads of two kinds of file taken in turn: the time of each, the processor time of the
// thread that reads (the part no other thread shares, and what the load moves least) and of all
// threads (what the read costs a machine with no core to spare).
struct TReadsInTurn
{
    std::vector<double> Seconds[2];
    std::vector<double> Joining[2];
    std::vector<double> All[2];

    // Runs `read`, a read of `kind`, and notes its times; answers its seconds.
    template <typename Read> double Time(int kind, Read&& read)
    {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double startAll = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        read();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Joining[kind].push_back(CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - startCpu);
        All[kind].push_back(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - startAll);
        Seconds[kind].push_back(elapsed);
        return elapsed;
    }
    // The median of `b`'s over the median of `a`'s.
    static double Ratio(const std::vector<double>& b, const std::vector<double>& a)
    {
        return Median(a) > 0 ? Median(b) / Median(a) : 0.0;
    }
};

class TStationSelection : public TGraphModel
{
public:
    explicit TStationSelection(bool named)
    {
        for (int c = 0; c < 4; ++c)
            AddAxisColumn(QStringLiteral("c") + QString::number(c), c + (named ? 1 : 0), 0);
    }
    qint64 Rows() const
    {
        qint64 rows = 0;
        for (int r = 1; r < BlockRowCount(); ++r)
            rows += BlockTable(r)->GetRowCount();
        return rows;
    }
};

// The station files of scripts/bench_pages.py (its named race writes them into its work folder,
// or where KURVEX_BENCH_STATIONS points): a logger's file without block names, and the same
// values with eight stations taking turns in runs of ten rows. Both are read in every
// iteration, the one first that went second before, so the machine's load falls on both
// alike; the counters are the medians of each and their ratio. The read alone, without the
// program's start and page.
void BM_ReadStationsTakingTurns(benchmark::State& state)
{
    const qint64 rows = state.range(0);
    const char* folder = std::getenv("KURVEX_BENCH_STATIONS");
    const QDir dir(folder != nullptr && *folder != 0 ? QString::fromLocal8Bit(folder)
                                                     : QDir::temp().filePath(QStringLiteral("kurvex-bench-%1").arg(getuid())));
    const QString paths[2] = {dir.filePath(QStringLiteral("plain%1.csv").arg(rows)),
                              dir.filePath(QStringLiteral("turns%1.csv").arg(rows))};
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path)) {
            state.SkipWithError("no station files: run scripts/bench_pages.py --only-named first");
            return;
        }
    }
    TReadsInTurn reads;
    int round = 0;
    for (auto _ : state) {
        double total = 0;
        for (int k = 0; k < 2; ++k) {
            const int kind = (k + round) % 2;
            benchmodel::TBenchMain main;
            main.Format.Type = DataFileTypes::Comma;
            main.Format.DummyLine = 1;
            if (kind == 1)
                main.Format.csvBlockCol->Add(QStringLiteral("1"));
            main.Format.iniBlockName = QStringLiteral("%FILE%");
            TStationSelection selection(kind == 1);
            total += reads.Time(kind, [&] {
                ReadDataSource(TReadContext{&main, &selection}, DataSources::File, nullptr, 0, paths[kind], QString());
            });
            if (selection.Rows() != rows)
                state.SkipWithError("a read did not give every row");
        }
        ++round;
        state.SetIterationTime(total);
    }
    state.counters["plain_s"] = Median(reads.Seconds[0]);
    state.counters["turns_s"] = Median(reads.Seconds[1]);
    state.counters["turns_per_plain"] = TReadsInTurn::Ratio(reads.Seconds[1], reads.Seconds[0]);
    // The fastest of each: what a read costs when the machine's load leaves it alone.
    const auto least = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
    state.counters["plain_join_cpu_s"] = Median(reads.Joining[0]);
    state.counters["turns_join_cpu_s"] = Median(reads.Joining[1]);
    state.counters["plain_cpu_s"] = Median(reads.All[0]);
    state.counters["turns_cpu_s"] = Median(reads.All[1]);
    state.counters["plain_min_s"] = least(reads.Seconds[0]);
    state.counters["turns_min_s"] = least(reads.Seconds[1]);
    state.counters["load"] = LoadNow();
}
BENCHMARK(BM_ReadStationsTakingTurns)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(11);

// The same rows with LF and with CR LF line ends, read in place on the reading threads: what a
// CR before every LF costs. Both are read in every iteration, the one first that went second
// before; the counters are the medians of each, of the time and of the processor time of all
// threads (which the machine's load moves least), and their ratios. KURVEX_BENCH_LINE_END_ROWS
// sets another count than ten million, so that an instruction count under callgrind or perf
// takes minutes; KURVEX_BENCH_LINE_END_ONLY=lf or crlf reads that file alone, so that such a
// count is the one file's.
void BM_ReadCsvLineEnds(benchmark::State& state)
{
    const char* env = std::getenv("KURVEX_BENCH_LINE_END_ROWS");
    const int rows = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 10 * Rows;
    const char* onlyEnv = std::getenv("KURVEX_BENCH_LINE_END_ONLY");
    const std::string only = onlyEnv != nullptr ? onlyEnv : "";
    const int onlyKind = only == "lf" ? 0 : only == "crlf" ? 1 : -1;
    const QString paths[2] = {CsvRowsFile(rows, false), CsvRowsFile(rows, true)};
    TReadsInTurn reads;
    int round = 0;
    for (auto _ : state) {
        double total = 0;
        for (int k = 0; k < 2; ++k) {
            const int kind = (k + round) % 2;
            if (onlyKind >= 0 && kind != onlyKind)
                continue;
            benchmodel::TBenchSelection selection(DataColumns);
            benchmodel::TBenchMain main;
            main.Format.Type = DataFileTypes::Comma;
            main.Format.iniBlockName = QStringLiteral("%FILE%");
            total += reads.Time(kind, [&] {
                ReadDataSource(TReadContext{&main, &selection}, DataSources::File, nullptr, 0, paths[kind], QString());
            });
            if (selection.Rows() != rows)
                state.SkipWithError("a read did not give every row");
        }
        ++round;
        state.SetIterationTime(total);
    }
    state.counters["lf_s"] = Median(reads.Seconds[0]);
    state.counters["crlf_s"] = Median(reads.Seconds[1]);
    state.counters["crlf_per_lf"] = TReadsInTurn::Ratio(reads.Seconds[1], reads.Seconds[0]);
    state.counters["lf_cpu_s"] = Median(reads.All[0]);
    state.counters["crlf_cpu_s"] = Median(reads.All[1]);
    state.counters["crlf_per_lf_cpu"] = TReadsInTurn::Ratio(reads.All[1], reads.All[0]);
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["load"] = LoadNow();
}
BENCHMARK(BM_ReadCsvLineEnds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ReadBinaryMillionRecords(benchmark::State& state)
{
    Run(state, DataFileTypes::Binary, BinaryFile(),
        {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")});
}
BENCHMARK(BM_ReadBinaryMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

// A logger's ten million rows with the time as text and the same file with the time as a day
// number: what reading a date costs beside reading a number. KURVEX_BENCH_LOGGER_ROWS sets
// another count, so that an instruction count under callgrind, which is not moved by the
// machine's load, takes minutes rather than hours.
void BM_ReadLoggerTenMillionRows(benchmark::State& state)
{
    const bool dateText = state.range(0) != 0;
    state.SetLabel(dateText ? "time as 2024-05-01 00:00:00" : "time as a day number");
    const char* rows = std::getenv("KURVEX_BENCH_LOGGER_ROWS");
    const int LoggerRows = rows != nullptr && std::atoi(rows) > 0 ? std::atoi(rows) : 10'000'000;
    Run(state, DataFileTypes::Comma, benchfiles::LoggerFile(LoggerRows, dateText), {}, {}, LoggerRows);
}
BENCHMARK(BM_ReadLoggerTenMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A book of a million rows of 20 columns, 15 of numbers and 5 of texts in shared strings, every
// column a data column as a new project reads it. scripts/make_big_book.py writes it (about
// 80 MB); KURVEX_BENCH_BOOK names it. Run it alone for the peak: the process's peak is the
// reading's.
void BM_ReadBookMillionRowsTwentyColumns(benchmark::State& state)
{
    const QString path = BenchFile("KURVEX_BENCH_BOOK", "kurvex_bench_1M_x20.xlsx");
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("no book: write it with scripts/make_big_book.py");
        return;
    }
    // KURVEX_BENCH_BOOK_LIMIT (MiB) puts a smaller bound on the book, to time a refusal.
    if (const char* limit = std::getenv("KURVEX_BENCH_BOOK_LIMIT"); limit != nullptr && *limit != 0)
        SetBookMemoryLimit(std::atoll(limit) << 20);
    constexpr int Columns = 20;
    benchmodel::TBenchSelection selection(Columns);
    benchmodel::TBenchMain main;
    main.Format.Type = DataFileTypes::Book;
    main.Format.iniBlockName = QStringLiteral("%FILE%");
    int rows = 0;
    double stored = 0;
    for (auto _ : state) {
        ReadDataSource(TReadContext{&main, &selection}, DataSources::File, nullptr, 0, path, QString());
        rows = selection.Rows();
        stored = 0;
        for (int r = 1; r < selection.BlockRowCount(); ++r)
            stored += static_cast<double>(selection.BlockTable(r)->StoredCellBytes());
        state.PauseTiming();
        selection.ClearBlocks();
        state.ResumeTiming();
    }
    if (rows != 1000000)
        state.SkipWithError("the block did not receive every row");
    state.counters["rows"] = rows;
    state.counters["cells_MB"] = stored / (1024.0 * 1024.0);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ReadBookMillionRowsTwentyColumns)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
