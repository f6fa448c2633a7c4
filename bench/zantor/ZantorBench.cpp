// How long the equation library takes for the calls of a recalculation: one call per row,
// texts of one shape with different numbers in parentheses.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

using TCalc = double (*)(const char16_t*, double);

// The environment variable KURVEX_BIN_DIR wins over the folder compiled in under the same name.
// The handle is never closed, so the returned pointer stays valid to the end of the program.
TCalc LoadCalc()
{
    const char* dir = std::getenv("KURVEX_BIN_DIR");
    const std::string path = std::string(dir != nullptr ? dir : KURVEX_BIN_DIR) + "/libZantor.so";
    // RTLD_NOW binds the library's symbols at once, so a missing one fails here and no binding
    // time falls into the measured calls.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        std::exit(1);
    }
    return reinterpret_cast<TCalc>(dlsym(handle, "ZantorCalcW"));
}

// to_chars writes the shortest text that reads back as the same double, whatever the locale; 32
// characters hold any double.
std::u16string Number(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::u16string(buf, r.ptr);
}

// Texts like "(12.5)*2+(3.25)", as a recalculation writes them, with the same generated
// numbers on every run.
std::vector<std::u16string> MakeTexts(std::size_t count)
{
    std::vector<std::u16string> texts;
    texts.reserve(count);
    unsigned seed = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        // a lies in 0 to 12499.875 and b in -100 to 149.75. The first text is (2031.75)*2+(-100).
        const double a = static_cast<double>(seed % 100000) / 8.0;
        const double b = static_cast<double>(i % 1000) / 4.0 - 100.0;
        texts.push_back(u"(" + Number(a) + u")*2+(" + Number(b) + u")");
    }
    return texts;
}

constexpr std::size_t Calls = 1'000'000;

void BM_MillionCallsOneShape(benchmark::State& state)
{
    const TCalc calc = LoadCalc();
    const std::vector<std::u16string> texts = MakeTexts(1 << 16);
    for (auto _ : state) {
        double sum = 0;
        // The mask works as a remainder only because the count of texts, 65536, is a power of two.
        // Call 65536 starts again at text 0, so a pass uses each text 15 or 16 times.
        for (std::size_t i = 0; i < Calls; ++i)
            sum += calc(texts[i & (texts.size() - 1)].c_str(), 0.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Calls));
    state.counters["calls"] = Calls;
}
BENCHMARK(BM_MillionCallsOneShape)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Five calculated columns recalculated row by row: five shapes take turns.
void BM_MillionCallsFiveShapes(benchmark::State& state)
{
    const TCalc calc = LoadCalc();
    const std::vector<std::u16string> base = MakeTexts(1 << 16);
    // The tail alone changes the shape, so neighbouring texts differ in their operators. Only at
    // the wrap do two alike meet: 65535 is a multiple of 5, so the last text has the empty tail,
    // as text 0 does.
    const std::u16string tails[5] = {u"", u"*3", u"/7+1", u"^2", u"-sqrt(4)"};
    std::vector<std::u16string> texts;
    texts.reserve(base.size());
    for (std::size_t i = 0; i < base.size(); ++i)
        texts.push_back(base[i] + tails[i % 5]);
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < Calls; ++i)
            sum += calc(texts[i & (texts.size() - 1)].c_str(), 0.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Calls));
    state.counters["calls"] = Calls;
}
BENCHMARK(BM_MillionCallsFiveShapes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
