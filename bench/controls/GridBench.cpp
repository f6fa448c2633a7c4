// The string grid at the size of a long data table: 100,000 rows of 15 columns. Filling must
// stay well under half a second and one repaint of a full view under 5 ms, so loading a file
// and scrolling through it show no delay. Inputs are generated the same way on every run.
#include "common/GridHelpers.h"
#include "controls/KvStrGrid.h"
#include "platform/gfx/PainterDevice.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Cols = 15;
constexpr int ViewWidth = 1280;
constexpr int ViewHeight = 800;

// Cell texts as a reader produces them: numbers of a few digits with a decimal point.
const std::vector<QString>& Texts()
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        std::uint32_t seed = 4242;
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1664525u + 1013904223u;
            t.push_back(QString::number(double(seed % 2000000) / 1000.0 - 1000.0, 'f', 3));
        }
        return t;
    }();
    return texts;
}

void FillGrid(TKvStrGrid& grid)
{
    const std::vector<QString>& texts = Texts();
    grid.BeginUpdate();
    grid.SetColCount(Cols);
    grid.SetRowCount(Rows);
    size_t k = 0;
    for (int r = 1; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            grid.SetCells(c, r, texts[k++ & 4095]);
    grid.EndUpdate();
}

// The first long table of a process: its memory is fresh from the system, every page touched
// for the first time. Runs once, before anything else has taken large blocks.
void BM_FillCellsFirstTable(benchmark::State& state)
{
    for (auto _ : state) {
        auto grid = std::make_unique<TKvStrGrid>();
        FillGrid(*grid);
        benchmark::DoNotOptimize(grid->Cells(3, Rows - 1));
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillCellsFirstTable)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FillCells(benchmark::State& state)
{
    for (auto _ : state) {
        auto grid = std::make_unique<TKvStrGrid>();
        FillGrid(*grid);
        benchmark::DoNotOptimize(grid->Cells(3, Rows - 1));
        // The grid's teardown is not part of filling it.
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["cells"] = double(Rows) * Cols;
}
BENCHMARK(BM_FillCells)->Unit(benchmark::kMillisecond);

// One full view painted through the canvas onto an image, the widget's own drawing path.
void BM_RepaintFullView(benchmark::State& state)
{
    TKvStrGrid grid;
    FillGrid(grid);
    grid.SetClientSize(ViewWidth, ViewHeight);
    grid.SetTopRow(Rows / 2);
    QImage image(ViewWidth, ViewHeight, QImage::Format_RGB32);
    TPainterDevice device(&image, TColorScheme::Desktop);
    TCanvas canvas(&device);
    int cells = 0;
    grid.OnDrawCell = [&](TStringGrid*, int, int, const TRect&, TGridDrawState) { ++cells; };
    for (auto _ : state) {
        cells = 0;
        grid.PaintCells(canvas, TRect(0, 0, ViewWidth, ViewHeight));
    }
    device.End();
    state.counters["cells"] = cells;
}
BENCHMARK(BM_RepaintFullView)->Unit(benchmark::kMillisecond);

// The shown widget repainting its whole viewport after a scroll by one page.
void BM_WidgetScrollAndRepaint(benchmark::State& state)
{
    TKvStrGrid grid;
    FillGrid(grid);
    grid.resize(ViewWidth, ViewHeight);
    grid.show();
    QApplication::processEvents();
    int top = 1;
    for (auto _ : state) {
        top = top + grid.VisibleRowCount() < Rows - 100 ? top + grid.VisibleRowCount() : 1;
        grid.ScrollToRow(top);
        grid.viewport()->repaint();
    }
}
BENCHMARK(BM_WidgetScrollAndRepaint)->Unit(benchmark::kMillisecond);

// A spreadsheet's clipboard text of the whole table pasted as Ctrl+V does: from the current
// cell, into a grid that grows to hold it.
void BM_PasteTable(benchmark::State& state)
{
    QString text;
    const std::vector<QString>& texts = Texts();
    size_t k = 0;
    for (int r = 1; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            if (c)
                text += QLatin1Char('\t');
            text += texts[k++ & 4095];
        }
        text += QStringLiteral("\r\n");
    }
    for (auto _ : state) {
        auto grid = std::make_unique<TKvStrGrid>();
        grid->SetFixedCols(0);
        grid->PasteText(text, QLatin1Char('\t'), false, true, false, true, true, true);
        benchmark::DoNotOptimize(grid->Cells(3, Rows - 1));
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(text.size()) * 2 / 1e6;
}
BENCHMARK(BM_PasteTable)->Unit(benchmark::kMillisecond);

// A megabyte of fields that open a quote and never close it: must stay linear.
void BM_ReadStrayQuotes(benchmark::State& state)
{
    QString text;
    for (int i = 0; i < 500000; ++i)
        text += i % 1000 == 999 ? QStringLiteral("\"\r\n") : QStringLiteral("\"\t");
    TTableTextRules rules;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadDelimitedTable(text, rules));
}
BENCHMARK(BM_ReadStrayQuotes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
