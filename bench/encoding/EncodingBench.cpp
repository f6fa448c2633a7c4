// DetectEncoding on mixed Japanese text: a Japanese header and numeric data lines, as data files
// come. The reader passes 1 KiB; format detection may pass much more. Inputs are generated the
// same way on every run, so the figures compare from one change to the next.

#include "encoding/TextEncoding.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace {

std::string Iconv(const std::string& utf8, const char* to)
{
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv");
    std::string in = utf8;
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Japanese prose and data lines mixed, at least `size` bytes in the target encoding, cut to size.
std::string MixedText(const char* encoding, std::size_t size)
{
    const std::string block = "測定日：2026年4月1日　場所：第二実験室\n"
                              "時刻,温度(℃),湿度(%),気圧(hPa),備考\n"
                              "09:00,21.5,40.2,1013.2,晴れ\n"
                              "09:10,21.7,40.0,1013.1,\n"
                              "09:20,22.0,39.5,1013.0,窓を開けた\n"
                              "09:30,22.4,39.1,1012.8,\n"
                              "今回の測定では、装置の校正をやり直してから記録を始めました。\n";
    // Each encoded block ends in the initial shift state, so blocks can simply follow each other.
    const std::string encoded = Iconv(block, encoding);
    std::string text;
    while (text.size() < size)
        text += encoded;
    text.resize(size);
    return text;
}

void BM_DetectEncoding(benchmark::State& state, const char* encoding, TextEncoding expected)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::string text = MixedText(encoding, size);
    if (DetectEncoding(text, 0xFFFFFFFFu).Encoding != expected) {
        state.SkipWithError("wrong encoding detected");
        return;
    }
    for (auto _ : state) {
        EncodingGuess g = DetectEncoding(text, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(g);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// Pure ASCII has no trigger byte, so the whole text is scanned before "ANSI" is decided.
void BM_DetectEncodingAscii(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    std::string text;
    while (text.size() < size)
        text += "09:00,21.5,40.2,1013.2\r\n";
    text.resize(size);
    for (auto _ : state) {
        EncodingGuess g = DetectEncoding(text, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(g);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

} // namespace

BENCHMARK_CAPTURE(BM_DetectEncoding, ShiftJis, "CP932", TextEncoding::ShiftJis)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_DetectEncoding, EucJp, "EUC-JP", TextEncoding::EucJp)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_DetectEncoding, Utf8, "UTF-8", TextEncoding::Utf8)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_DetectEncoding, Jis, "ISO-2022-JP", TextEncoding::Jis)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_DetectEncoding, Utf16Le, "UTF-16LE", TextEncoding::Utf16Le)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_DetectEncodingAscii)->Arg(1 << 10)->Arg(1 << 20);

BENCHMARK_MAIN();
