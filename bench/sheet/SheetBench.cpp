// What a sheet costs: fill it with number cells the way a reader does, build its index and read
// every row back the way the data reader does. Prints the time of each phase and the peak heap
// that one filled sheet takes.

#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <sys/resource.h>
#include <vector>

// Every allocation of the program goes through these, so the peak of live heap bytes during
// one sheet's life can be read without the noise of the process's other memory.
namespace {
std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};

void* Allocate(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    const size_t live = gLive.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    size_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void Release(void* p)
{
    if (p) {
        gLive.fetch_sub(malloc_usable_size(p));
        std::free(p);
    }
}
} // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, size_t) noexcept
{
    Release(p);
}

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// cols x rows number cells, row by row as a book gives them; a third of them carry a date
// format so that the format ids take part.
void SheetRoundTrip(benchmark::State& state, int cols, int rows, bool columnOrder = false)
{
    double fillMs = 0, indexMs = 0, readMs = 0, peakMb = 0;
    for (auto _ : state) {
        const size_t before = gLive.load();
        gPeak.store(before);
        const auto t0 = TClock::now();
        {
            TWorkbook book;
            book.XfFormats() = {0, 14, 2};
            book.ResetSheets();
            TWorksheet* sheet = book.SetCurrentSheet(book.AddSheet(QStringLiteral("Bench")));
            book.SetSheetTakesCells(true);
            if (columnOrder) {
                for (int col = 0; col < cols; ++col)
                    for (int row = 0; row < rows; ++row)
                        book.AddNumberCell(col, row, row * 0.5 + col, uint16_t(col % 3));
            } else {
                for (int row = 0; row < rows; ++row)
                    for (int col = 0; col < cols; ++col)
                        book.AddNumberCell(col, row, row * 0.5 + col, uint16_t(col % 3));
            }
            const auto t1 = TClock::now();
            sheet->BuildCellIndex();
            const auto t2 = TClock::now();
            std::vector<double> values(size_t(book.MaxColCount()));
            double sum = 0;
            for (int row = 0; row < sheet->GetRowCount(); ++row) {
                sheet->GetRowValues(values.data(), int(values.size()), row);
                sum += values[0];
            }
            benchmark::DoNotOptimize(sum);
            const auto t3 = TClock::now();
            fillMs += Ms(t1 - t0);
            indexMs += Ms(t2 - t1);
            readMs += Ms(t3 - t2);
        }
        peakMb += double(gPeak.load() - before) / (1024.0 * 1024.0);
    }
    const double n = double(state.iterations());
    state.counters["fill_ms"] = fillMs / n;
    state.counters["index_ms"] = indexMs / n;
    state.counters["read_ms"] = readMs / n;
    state.counters["peak_MB"] = peakMb / n;
    state.counters["cells"] = double(cols) * rows;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["process_maxrss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_Grid1000x1000(benchmark::State& state)
{
    SheetRoundTrip(state, 1000, 1000);
}

// The same cells given column by column: the index has to sort them.
void BM_Grid1000x1000ColumnOrder(benchmark::State& state)
{
    SheetRoundTrip(state, 1000, 1000, true);
}

void BM_Column1x1000000(benchmark::State& state)
{
    SheetRoundTrip(state, 1, 1000000);
}

// One cell at the last place of the largest sheet (column XFD, row 1048576).
void BM_FarCornerCell(benchmark::State& state)
{
    double peakKb = 0;
    for (auto _ : state) {
        const size_t before = gLive.load();
        gPeak.store(before);
        {
            TWorkbook book;
            book.ResetSheets();
            TWorksheet* sheet = book.SetCurrentSheet(book.AddSheet(QStringLiteral("Corner")));
            book.SetSheetTakesCells(true);
            book.AddNumberCell(16383, 1048575, 1.0, 0);
            sheet->BuildCellIndex();
            benchmark::DoNotOptimize(sheet->GetCellValue(16383, 1048575));
        }
        peakKb += double(gPeak.load() - before) / 1024.0;
    }
    state.counters["peak_KB"] = peakKb / double(state.iterations());
}

} // namespace

BENCHMARK(BM_Grid1000x1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid1000x1000ColumnOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Column1x1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FarCornerCell)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
