// Throughput of the byte-level work under data reading: decoding whole text files from the
// Japanese code pages, and cutting a large sheet part into blocks of whole rows.
#include "common/StreamHelpers.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

#include <benchmark/benchmark.h>

namespace {

// About 4 MB of data-file text: a Japanese header line and rows of numbers.
QString SampleText()
{
    QString text = u"測定データ　時刻[s] 電圧[V] 電流[mA] ﾒﾓ\r\n"_qs;
    for (int i = 0; text.size() < 4'000'000; ++i)
        text += QString::number(i) + u"\t"_qs + QString::number(i * 0.125) + u"\t"_qs + QString::number(i % 977) +
                u"\t温度"_qs + QString::number(i % 40) + u"℃\r\n"_qs;
    return text;
}

void DecodeBench(benchmark::State& state, int codePage)
{
    const QByteArray bytes = EncodeText(SampleText(), codePage);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeBytes(bytes, codePage));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void EncodeBench(benchmark::State& state, int codePage)
{
    const QString text = SampleText();
    qint64 size = 0;
    for (auto _ : state) {
        QByteArray bytes = EncodeText(text, codePage);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_DecodeShiftJis(benchmark::State& state) { DecodeBench(state, CodePages::ShiftJis); }
void BM_DecodeEucJp(benchmark::State& state) { DecodeBench(state, CodePages::EucJp); }
void BM_DecodeIso2022Jp(benchmark::State& state) { DecodeBench(state, CodePages::Iso2022JpKana); }
void BM_DecodeUtf8(benchmark::State& state) { DecodeBench(state, CodePages::Utf8); }
void BM_EncodeShiftJis(benchmark::State& state) { EncodeBench(state, CodePages::ShiftJis); }
BENCHMARK(BM_DecodeShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEucJp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIso2022Jp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeShiftJis)->Unit(benchmark::kMillisecond);

// A sheet part of about 16 MB cut with the spreadsheet reader's markers, skip and buffer.
void BM_StreamCopyBetweenRows(benchmark::State& state)
{
    TMemoryStream source;
    source.WriteBytes("<sheetData>");
    for (int i = 0; source.Size() < 16 * 1024 * 1024; ++i)
        source.WriteBytes("<row r=\"" + QByteArray::number(i) + "\"><c r=\"A1\"><v>" + QByteArray::number(i * 3) +
                          "</v></c><c r=\"B1\" t=\"s\"><v>7</v></c></row>");
    source.WriteBytes("</sheetData>");
    std::vector<char> buffer(77824);
    for (auto _ : state) {
        source.SetPosition(0);
        int blocks = 0;
        TMemoryStream out;
        while (StreamCopyBetween(source, "<row", "</row>", out, 73728, 4, 6, buffer.data(),
                                 static_cast<int>(buffer.size()))) {
            out.SetSize(0);
            ++blocks;
        }
        benchmark::DoNotOptimize(blocks);
    }
    state.SetBytesProcessed(state.iterations() * source.Size());
}
BENCHMARK(BM_StreamCopyBetweenRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
