// Reading big logger files into their block, the whole road from the file on disk: loading
// and decoding the text, cutting the lines, converting the cells, filling the table and the
// recalculation at the end. The inputs are generated once into the temporary folder (or where
// KURVEX_BENCH_CSV points, so scripts/bench can time another program on the same file).
#include "bench/data/ReaderBenchModel.h"
#include "data/DataReader.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/rtl/StringList.h"
#include "select/Select.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int Rows = 1'000'000;
constexpr int DataColumns = 3;

using benchmodel::PeakMegabytes;

// A fixed sequence of numbers like 12345.678 (some negative), the same on every run.
class TNumbers
{
public:
    std::int64_t Next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::int64_t>((m_state >> 33) % 200'000'000) - 100'000'000; // thousandths
    }

private:
    std::uint64_t m_state = 20261212;
};

QString BenchFile(const char* env, const char* name)
{
    if (const char* path = std::getenv(env); path != nullptr && *path != 0)
        return QString::fromLocal8Bit(path);
    return QDir::temp().filePath(QString::fromLatin1(name));
}

enum class TNames
{
    None,
    Plain,  // ch0 .. ch9
    Quoted, // "ch, 0" .. "ch, 9": every line takes the quoted-field cut
};

// Writes the comma-separated file unless it is already there with its size. With names, a
// fourth column names ten blocks of 100,000 rows each.
QString CsvFile(TNames names)
{
    const bool named = names != TNames::None;
    const QString path = names == TNames::Quoted
                             ? BenchFile("KURVEX_BENCH_CSV_QUOTED", "kurvex_bench_1M_3col_quoted.csv")
                         : named ? BenchFile("KURVEX_BENCH_CSV_NAMED", "kurvex_bench_1M_3col_named.csv")
                                 : BenchFile("KURVEX_BENCH_CSV", "kurvex_bench_1M_3col.csv");
    // Sizes of the fixed sequence below.
    const qint64 size = names == TNames::Quoted ? 39'194'633 : named ? 35'194'633 : 31'194'633;
    if (QFileInfo(path).size() == size)
        return path;
    std::string text;
    text.reserve(static_cast<std::size_t>(Rows) * 36);
    TNumbers numbers;
    char cell[32];
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < DataColumns; ++c) {
            const std::int64_t v = numbers.Next();
            const std::int64_t a = v < 0 ? -v : v;
            const int n = std::snprintf(cell, sizeof cell, "%s%lld.%03lld%c", v < 0 ? "-" : "",
                                        static_cast<long long>(a / 1000), static_cast<long long>(a % 1000),
                                        c + 1 < DataColumns ? ',' : (named ? ',' : '\n'));
            text.append(cell, static_cast<std::size_t>(n));
        }
        if (named) {
            const int n = std::snprintf(cell, sizeof cell,
                                        names == TNames::Quoted ? "\"ch, %d\"\n" : "ch%d\n", r / 100'000);
            text.append(cell, static_cast<std::size_t>(n));
        }
    }
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    return path;
}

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

void Run(benchmark::State& state, TDataFileType type, const QString& path, const QStringList& layout,
         const QStringList& blockCols = {})
{
    benchmodel::TBenchSelection selection(DataColumns);
    benchmodel::TBenchMain main;
    main.Format.Type = type;
    for (const QString& col : blockCols)
        main.Format.csvBlockCol->Add(col);
    main.Format.iniBlockName = QStringLiteral("%FILE%");
    for (const QString& code : layout)
        main.Format.valueType->Add(code);
    SetSelectionServices(&selection);
    SetMainWindowServices(&main);
    const qint64 bytes = QFileInfo(path).size();
    int rows = 0;
    for (auto _ : state) {
        ClearFormatLines(main.Format);
        ReadDataSource(DataSources::File, nullptr, 0, path, QString());
        rows = selection.Rows();
        benchmark::DoNotOptimize(rows);
        state.PauseTiming();
        selection.ClearBlocks();
        ClearFormatLines(main.Format);
        state.ResumeTiming();
    }
    if (rows != Rows)
        state.SkipWithError("the block did not receive every row");
    state.counters["rows"] = rows;
    state.counters["file_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = PeakMegabytes();
    SetSelectionServices(nullptr);
    SetMainWindowServices(nullptr);
}

void BM_ReadCsvMillionRows(benchmark::State& state)
{
    Run(state, DataFileTypes::Comma, CsvFile(TNames::None), {});
}
BENCHMARK(BM_ReadCsvMillionRows)->Unit(benchmark::kMillisecond)->Iterations(5);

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

void BM_ReadBinaryMillionRecords(benchmark::State& state)
{
    Run(state, DataFileTypes::Binary, BinaryFile(),
        {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")});
}
BENCHMARK(BM_ReadBinaryMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
