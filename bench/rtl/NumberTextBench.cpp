// Number text throughput: the data readers convert every cell of a file with TryStrToFloat, so
// parsing must stay far below the cost of reading the file. Each run parses 10 million short
// number texts; the figure to watch is items_per_second (numbers per second).

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kNumbersPerRun = 10'000'000;
constexpr int kPoolSize = 1 << 16;

// Short texts as data files hold them: integers, decimals, signs and exponents, 1 to 10
// characters. The same seed gives the same texts on every run.
std::vector<std::string> MakeTexts(int count, char decimalSeparator)
{
    std::mt19937 rng(20240315);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> digits(1, 5);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::vector<std::string> texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::string t;
        const int k = kind(rng);
        if (k < 3) {
            t += '-';
        }
        const int intDigits = digits(rng);
        for (int d = 0; d < intDigits; ++d) {
            t += char('0' + (d == 0 ? 1 + digit(rng) % 9 : digit(rng)));
        }
        if (k != 0 && k != 5) {
            t += decimalSeparator;
            const int fracDigits = digits(rng) % 4 + 1;
            for (int d = 0; d < fracDigits; ++d) {
                t += char('0' + digit(rng));
            }
        }
        if (k == 9) {
            t += 'E';
            t += std::to_string(exponent(rng));
        }
        texts.push_back(t);
    }
    return texts;
}

std::vector<QString> ToQStrings(const std::vector<std::string>& texts)
{
    std::vector<QString> out;
    out.reserve(texts.size());
    for (const std::string& t : texts) {
        out.push_back(QString::fromStdString(t));
    }
    return out;
}

void ParseQStrings(benchmark::State& state, char separator)
{
    const std::vector<QString> pool = ToQStrings(MakeTexts(kPoolSize, separator));
    const QChar sep = QLatin1Char(separator);
    for (auto _ : state) {
        double sum = 0;
        int failures = 0;
        for (int i = 0; i < kNumbersPerRun; ++i) {
            double v;
            if (TryStrToFloat(QStringView(pool[i & (kPoolSize - 1)]), v, sep)) {
                sum += v;
            } else {
                ++failures;
            }
        }
        if (failures != 0) {
            state.SkipWithError("a generated text did not parse");
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNumbersPerRun);
}

void BM_TryStrToFloat_QString_Point(benchmark::State& state)
{
    ParseQStrings(state, '.');
}

void BM_TryStrToFloat_QString_Comma(benchmark::State& state)
{
    ParseQStrings(state, ',');
}

// The in-place form of the fast readers: one buffer of 10 million lines, each parsed where it
// lies.
void ParseBuffer(benchmark::State& state, char separator)
{
    std::string buffer;
    for (const std::string& t : MakeTexts(kNumbersPerRun, separator)) {
        buffer += t;
        buffer += '\n';
    }
    for (auto _ : state) {
        double sum = 0;
        int count = 0;
        const char* p = buffer.data();
        const char* end = p + buffer.size();
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            double v;
            if (TryStrToFloat(p, eol, v, separator)) {
                sum += v;
                ++count;
            }
            p = eol + 1;
        }
        if (count != kNumbersPerRun) {
            state.SkipWithError("a generated text did not parse");
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNumbersPerRun);
    state.SetBytesProcessed(state.iterations() * int64_t(buffer.size()));
}

void BM_TryStrToFloat_Bytes_Point(benchmark::State& state)
{
    ParseBuffer(state, '.');
}

void BM_TryStrToFloat_Bytes_Comma(benchmark::State& state)
{
    ParseBuffer(state, ',');
}

// Writing numbers back: the grids and the fit results show every value through FloatToStr.
void BM_FloatToStr(benchmark::State& state)
{
    std::vector<double> values;
    for (const std::string& t : MakeTexts(4096, '.')) {
        values.push_back(std::stod(t));
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatToStr(values[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}

// The sheet display formats every date cell through FormatDateTime.
void BM_FormatDateTime(benchmark::State& state)
{
    const QString pattern = QStringLiteral("yyyy/mm/dd hh:nn:ss");
    double serial = 45366.5625;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatDateTime(pattern, serial));
        serial += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_TryStrToFloat_QString_Point)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TryStrToFloat_QString_Comma)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TryStrToFloat_Bytes_Point)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TryStrToFloat_Bytes_Comma)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloatToStr);
BENCHMARK(BM_FormatDateTime);

BENCHMARK_MAIN();
