// Comma text and ini documents: every grid row of a project is stored as comma text under
// its own key, so opening and saving a large project parses and joins thousands of rows and
// looks up as many keys. Figures to watch: items_per_second (rows or keys per second).

#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <malloc.h>

namespace {

// One block row as the selection grid stores it: names, numbers, empty cells, a quoted
// cell with blanks and one with a doubled quote.
QString GridRow(int i)
{
    return QStringLiteral("%1,\"Block %1 of run\",1,0,,3.25,-1,\"say "
                          "\"\"x\"\"\",data%1.csv,,,0,1,255,65280,2,1,0,12,\"\"")
        .arg(i);
}

void BM_CommaTextParse(benchmark::State& state)
{
    const QString row = GridRow(12345);
    TStringList list;
    for (auto _ : state) {
        list.SetCommaText(row);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CommaTextJoin(benchmark::State& state)
{
    TStringList list;
    list.SetCommaText(GridRow(12345));
    for (auto _ : state) {
        const QString text = list.CommaText();
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations());
}

// A project with sections of grid rows: parse the text and read every key back.
void BM_IniLoadAndRead(benchmark::State& state)
{
    const int sections = 20;
    const int rowsPerSection = static_cast<int>(state.range(0)) / sections;
    TStringList lines;
    for (int s = 0; s < sections; ++s) {
        lines.Add(QStringLiteral("[Section %1]").arg(s));
        lines.Add(QStringLiteral("Count=%1").arg(rowsPerSection));
        for (int r = 0; r < rowsPerSection; ++r)
            lines.Add(QStringLiteral("%1=%2").arg(r).arg(GridRow(r)));
    }
    for (auto _ : state) {
        TMemIniFile ini;
        ini.SetStrings(lines);
        qsizetype total = 0;
        for (int s = 0; s < sections; ++s) {
            const QString section = QStringLiteral("section %1").arg(s);
            const int count = ini.ReadInteger(section, QStringLiteral("count"), 0);
            for (int r = 0; r < count; ++r)
                total += ini.ReadString(section, QString::number(r), QString()).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * sections * rowsPerSection);
}

void BM_IniWriteAndRender(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    const QString row = GridRow(7);
    for (auto _ : state) {
        TMemIniFile ini;
        for (int k = 0; k < keys; ++k)
            ini.WriteString(QStringLiteral("Block History"), QString::number(k), row);
        const QByteArray bytes = ini.ToBytes();
        benchmark::DoNotOptimize(bytes.size());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}

// A document of many one-key sections read from its file, as a project of many blocks is.
// Besides the time, the counter bytes_per_section is the heap the read document holds per
// section (the file's own text is 19 bytes a section).
void BM_IniReadManySections(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    QByteArray text;
    for (int s = 0; s < sections; ++s)
        text += "[s" + QByteArray::number(s) + "]\r\nkey=1\r\n\r\n";
    const QString path = QDir::tempPath() + QStringLiteral("/kurvex-bench-sections.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        state.SkipWithError("cannot write the test file");
        return;
    }
    file.close();
    double held = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        TMemIniFile ini(path);
        held = static_cast<double>(mallinfo2().uordblks - before);
        benchmark::DoNotOptimize(ini.SectionExists(QStringLiteral("s1")));
    }
    QFile::remove(path);
    state.counters["bytes_per_section"] = held / sections;
    state.SetItemsProcessed(state.iterations() * sections);
}

} // namespace

BENCHMARK(BM_CommaTextParse);
BENCHMARK(BM_CommaTextJoin);
BENCHMARK(BM_IniLoadAndRead)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniWriteAndRender)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniReadManySections)->Arg(500000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
