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

// A logger's file: a time column and two channels, `rows` rows a second apart from
// 2024-05-01 00:00:00. With `dateText` the time is written as loggers write it
// ("2024-05-01 00:00:00"), else as the same moment's day number ("45413.000011574"), so that the
// two files differ only in how the time is written.
inline QString LoggerFile(int rows, bool dateText)
{
    const QString path =
        QDir::temp().filePath(QStringLiteral("kurvex_bench_logger_%1_%2.csv")
                                  .arg(rows)
                                  .arg(dateText ? QStringLiteral("datetime") : QStringLiteral("number")));
    if (QFileInfo::exists(path))
        return path;
    std::string text;
    text.reserve(static_cast<std::size_t>(rows) * 40);
    text += "time,a,b\n";
    TNumbers numbers;
    char cell[64];
    constexpr std::int64_t FirstDay = 45413; // 2024-05-01
    for (int r = 0; r < rows; ++r) {
        int n;
        if (dateText) {
            const std::int64_t days = r / 86400, s = r % 86400;
            // Day of May 2024 onward, as a calendar date (months of 31, 30, 31 ... days).
            static constexpr int MonthDays[] = {31, 30, 31, 31, 30, 31, 30, 31, 31, 28, 31, 30};
            int year = 2024, month = 5, day = static_cast<int>(days) + 1, m = 0;
            while (day > MonthDays[m % 12]) {
                day -= MonthDays[m % 12];
                ++m;
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
            n = std::snprintf(cell, sizeof cell, "%04d-%02d-%02d %02lld:%02lld:%02lld,", year, month, day,
                              static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                              static_cast<long long>(s % 60));
        } else {
            n = std::snprintf(cell, sizeof cell, "%.9f,", static_cast<double>(FirstDay) + r / 86400.0);
        }
        text.append(cell, static_cast<std::size_t>(n));
        const std::int64_t a = numbers.Next(), b = numbers.Next();
        n = std::snprintf(cell, sizeof cell, "%.3f,%.2f\n", static_cast<double>(a) / 1e6 + 20,
                          static_cast<double>(b) / 1e5 + 50);
        text.append(cell, static_cast<std::size_t>(n));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

} // namespace benchfiles
