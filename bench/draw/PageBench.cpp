// A whole graph page: two stacked panels and three line blocks of 1,000,000 points each, the
// automatic ranges included, drawn to a 1,600 x 1,000 bitmap.
#include "data/DoubleTbl.h"
#include "draw/Graph.h"
#include "platform/gfx/Images.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "tests/support/ModelFixture.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int Rows = 1000000;

// The drawing needs the toolkit's application; made once, before any model.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_draw";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

// Three data columns, the first on X and the others on Y1 and Y2 of two stacked panels.
std::unique_ptr<TGraphModel> TwoPanelModel()
{
    auto model = std::make_unique<TGraphModel>();
    for (int c = 0; c < 3; ++c)
        model->AddAxisColumn(QStringLiteral("c%1").arg(c + 1), c, 0);
    model->SetDefaultDrawFormats();
    TStringGridModel& pos = kvtest::Writable(*model, TGraphTable::Pos);
    model->SetCurrentRow(TGraphTable::Pos, 1);
    pos.SetCells(TDrawFormatRow::type, 1, QStringLiteral("2"));
    model->AssignAxis(5, TAxisId::X);
    model->AssignAxis(6, TAxisId::Y1);
    model->AssignAxis(7, TAxisId::Y2);
    return model;
}

// Draws the model's page across a white bitmap of width x height, `pageWidth` (0.01 mm) wide,
// once per iteration.
void DrawPage(benchmark::State& state, TGraphModel& model, int width, int height, double pageWidth)
{
    TGraphView view;
    view.Model = &model;
    TBitmap bitmap(width, height);
    const double scale = width / pageWidth;
    TDrawPass pass;
    bool drawn = false;
    for (auto _ : state) {
        bitmap.Canvas().Brush.Color = clWhite;
        bitmap.Canvas().FillRect(TRect(0, 0, width, height));
        drawn = DrawGraph(pass, bitmap.Canvas(), view, scale, QPoint(0, 0)).Drawn;
        benchmark::DoNotOptimize(drawn);
    }
    if (!drawn)
        state.SkipWithError("the page was not drawn");
}

std::unique_ptr<TGraphModel> PageModel()
{
    auto model = TwoPanelModel();
    TStringGridModel& pos = kvtest::Writable(*model, TGraphTable::Pos);
    pos.SetCells(TDrawFormatRow::dy1, 1, QStringLiteral("80"));
    pos.SetCells(TDrawFormatRow::dy2, 1, QStringLiteral("80"));
    std::uint32_t seed = 2718;
    for (int b = 0; b < 3; ++b) {
        TDoubleTbl* table = model->RegisterBlock(QStringLiteral("f"), QStringLiteral("f"), QString(),
                                                 QStringLiteral("b%1").arg(b), false);
        table->ReserveRows(Rows);
        std::vector<double> cells(3);
        for (int i = 0; i < Rows; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = double(seed >> 8) / double(1u << 24) - 0.5;
            cells[0] = i * 0.001;
            cells[1] = std::sin(i * 1e-5 + b) * 10 + noise;
            cells[2] = std::cos(i * 2e-5 + b) * 5 + noise * 3;
            table->AddRow(cells);
        }
        table->Recalc(-1);
        const int row = model->FindBlock(QStringLiteral("f(b%1)").arg(b));
        kvtest::Writable(*model, TGraphTable::Block).SetCells(TBlockRow::dSW, row, QStringLiteral("6")); // line, listed
        kvtest::Writable(*model, TGraphTable::Block).SetCells(TBlockRow::color, row, QString::number(0x0000C0 << (8 * b)));
    }
    return model;
}

void BM_PageTwoPanelsThreeMillionPointBlocks(benchmark::State& state)
{
    EnsureApplication();
    const std::unique_ptr<TGraphModel> model = PageModel();
    // A4 landscape across the bitmap's width.
    DrawPage(state, *model, 1600, 1000, 29700.0);
}
BENCHMARK(BM_PageTwoPanelsThreeMillionPointBlocks)->Unit(benchmark::kMillisecond);

// A logger's page: one block of `rows` rows (time in tenths, a slow wave with noise in
// thousandths, another in hundredths, as a logger writes them) in two panels on A4 portrait at
// 96 dpi (793 x 1121). Argument: 0 lines, 1 a mark on every point too (what a new block gets).
// Values with few decimals land on whole page units often, which the exact mapping decides.
void LoggerPage(benchmark::State& state, int rows)
{
    EnsureApplication();
    const std::unique_ptr<TGraphModel> model = TwoPanelModel();
    TDoubleTbl* table =
        model->RegisterBlock(QStringLiteral("f"), QStringLiteral("f"), QString(), QStringLiteral("b"), false);
    table->ReserveRows(rows);
    std::vector<double> cells(3);
    std::uint32_t seed = 7;
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(seed >> 8) / double(1u << 24) - 0.5;
        cells[0] = std::round(i) / 10;
        cells[1] =
            std::round((20 + 5 * std::sin(i * 2 * 3.141592653589793 / (rows / 5)) + noise) * 1000) / 1000;
        cells[2] =
            std::round((50 + 10 * std::cos(i * 2 * 3.141592653589793 / (rows / 3)) + 3 * noise) * 100) / 100;
        table->AddRow(cells);
    }
    table->Recalc(-1);
    const int row = model->FindBlock(QStringLiteral("f(b)"));
    kvtest::Writable(*model, TGraphTable::Block).SetCells(TBlockRow::dSW, row,
                                  state.range(0) ? QStringLiteral("7") : QStringLiteral("6"));
    DrawPage(state, *model, 793, 1121, 21000.0);
}

void BM_PageLoggerMillionRows(benchmark::State& state)
{
    LoggerPage(state, Rows);
}
BENCHMARK(BM_PageLoggerMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same at ten million rows, where the marks' walk over the points outweighs the rest.
void BM_PageLoggerTenMillionRows(benchmark::State& state)
{
    LoggerPage(state, 10 * Rows);
}
BENCHMARK(BM_PageLoggerTenMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The logger's ten million rows (or a million) cut into blocks of ten rows, as a file that names
// a new block every ten rows reads: every block a mark on each point (what a new block gets),
// argument 1 a line through them as well. Two panels, A4 portrait at 96 dpi.
void SmallBlocksPage(benchmark::State& state, int rows)
{
    constexpr int RowsABlock = 10;
    EnsureApplication();
    const std::unique_ptr<TGraphModel> model = TwoPanelModel();
    std::vector<double> cells(3);
    std::uint32_t seed = 7;
    for (int b = 0; b * RowsABlock < rows; ++b) {
        TDoubleTbl* table = model->RegisterBlock(QStringLiteral("f"), QStringLiteral("f"), QString(),
                                                 QStringLiteral("s%1").arg(b), false);
        for (int i = b * RowsABlock; i < std::min(rows, (b + 1) * RowsABlock); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = double(seed >> 8) / double(1u << 24) - 0.5;
            cells[0] = std::round(i) / 10;
            cells[1] =
                std::round((20 + 5 * std::sin(i * 2 * 3.141592653589793 / (rows / 5)) + noise) * 1000) / 1000;
            cells[2] = std::round((50 + 3 * noise) * 100) / 100;
            table->AddRow(cells);
        }
        table->Recalc(-1);
    }
    const QString flags = state.range(0) ? QStringLiteral("7") : QStringLiteral("5");
    for (int row = 1; row < model->StrGridBlock->RowCount(); ++row)
        kvtest::Writable(*model, TGraphTable::Block).SetCells(TBlockRow::dSW, row, flags);
    DrawPage(state, *model, 793, 1121, 21000.0);
}

void BM_PageSmallBlocks(benchmark::State& state)
{
    SmallBlocksPage(state, int(state.range(1)));
}
BENCHMARK(BM_PageSmallBlocks)
    ->Args({0, 100000})
    ->Args({0, 1000000})
    ->Args({1, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
