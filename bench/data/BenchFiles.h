#pragma once

// The generated input files of the reader and page benchmarks: each benchmark writes the file it
// needs when it is missing, so any of them can run first on a clean temporary folder. The numbers
// are a fixed sequence, the same on every run and in every program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace benchfiles {

inline constexpr int Rows = 1'000'000;
inline constexpr int DataColumns = 3;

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

inline QString BenchFile(const char* env, const char* name)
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
inline QString CsvFile(TNames names)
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

} // namespace benchfiles
