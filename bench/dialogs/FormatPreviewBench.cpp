// What the format dialog's previews cost on big inputs: a sheet of 65,536 rows shown transposed
// (every sheet row becomes a grid column), the same sheet shown normally (30 grid rows), and the
// delimited-text preview and header search over a file of a million lines.

#include "data/FileFormat.h"
#include "data/FormatDetect.h"
#include "data/FormatPreview.h"
#include "platform/ui/GridView.h"
#include "sheet/SheetPreview.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include <benchmark/benchmark.h>

namespace {

// With three columns this makes 196,608 cells. The transposed benchmark also reports the row count
// as a counter.
constexpr int SheetRows = 65536;
constexpr int SheetCols = 3;
constexpr int FileLines = 1000000;

// The workbook and its one filled sheet. Sheet points at what Book handed out, so it is only good
// while this object lives.
struct TBook
{
    TWorkbook Book;
    TWorksheet* Sheet;
    TBook()
    {
        Book.ResetSheets();
        Sheet = Book.SetCurrentSheet(Book.AddSheet(QStringLiteral("Data")));
        Book.SetSheetTakesCells(true);
        // AddNumber takes the column before the row: row 2, column 1 gets 2 * 0.25 + 1 = 1.5.
        for (int r = 0; r < SheetRows; ++r)
            for (int c = 0; c < SheetCols; ++c)
                Sheet->AddNumber(c, r, r * 0.25 + c, 0);
        // Comes after the last AddNumber, so the index covers every cell.
        Sheet->BuildCellIndex();
    }
};

// Built on the first call and shared by both sheet benchmarks. They call it ahead of their loops,
// so the filling is not timed.
TBook& Book()
{
    static TBook book;
    return book;
}

// Leaves one ordinary column and one ordinary row beside the fixed ones, the same start for every
// preview.
void SetupGrid(TStringGridView& grid)
{
    grid.SetColCount(2);
    grid.SetRowCount(3);
    grid.SetFixedCols(1);
    grid.SetFixedRows(2);
}

void BM_SheetPreviewTransposed(benchmark::State& state)
{
    TBook& book = Book();
    for (auto _ : state) {
        // A new grid per pass makes each one pay for growing from the small start size; its
        // construction and destruction are timed too.
        TStringGridView grid;
        SetupGrid(grid);
        ShowSheetInGrid(*book.Sheet, grid, 100, 30, true, 7);
        benchmark::DoNotOptimize(grid.ColCount());
    }
    state.counters["sheet rows"] = SheetRows;
}
BENCHMARK(BM_SheetPreviewTransposed)->Unit(benchmark::kMillisecond);

void BM_SheetPreviewNormal(benchmark::State& state)
{
    TBook& book = Book();
    for (auto _ : state) {
        TStringGridView grid;
        SetupGrid(grid);
        ShowSheetInGrid(*book.Sheet, grid, 100, 30, false, 7);
        benchmark::DoNotOptimize(grid.RowCount());
    }
}
BENCHMARK(BM_SheetPreviewNormal)->Unit(benchmark::kMicrosecond);

TDataFileFormat& BigText()
{
    static TDataFileFormat format;
    // Null Lines means the text is not built yet; later calls return the same object, so a change
    // made by one benchmark would reach the next.
    if (!format.Lines) {
        format.Type = DataFileTypes::Comma;
        format.Lines = std::make_unique<TTextLines>();
        QString text;
        for (int i = 0; i < FileLines; ++i)
            text += QStringLiteral("%1,%2,%3\n").arg(i).arg(i * 0.5).arg(i % 97);
        format.Lines->SetText(text);
    }
    return format;
}

void BM_TextPreview(benchmark::State& state)
{
    TDataFileFormat& format = BigText();
    for (auto _ : state) {
        TStringGridView grid;
        SetupGrid(grid);
        FillTextPreview(format, *grid.WritableTable(), 30);
        benchmark::DoNotOptimize(grid.ColCount());
    }
}
BENCHMARK(BM_TextPreview)->Unit(benchmark::kMicrosecond);

// Every line is purely numeric, so no line offers header text to find.
void BM_HeaderSearchWithoutHeader(benchmark::State& state)
{
    TDataFileFormat& format = BigText();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindHeaderLine(format).Number);
}
BENCHMARK(BM_HeaderSearchWithoutHeader)->Unit(benchmark::kMicrosecond);

void BM_CountColumns(benchmark::State& state)
{
    TDataFileFormat& format = BigText();
    for (auto _ : state)
        benchmark::DoNotOptimize(CountColumns(format, QStringLiteral(" ")));
}
BENCHMARK(BM_CountColumns)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
