// A whole graph page: two stacked panels and three line blocks of 1,000,000 points each, the
// automatic ranges included, drawn to a 1,600 x 1,000 bitmap.
#include "data/DoubleTbl.h"
#include "draw/Graph.h"
#include "platform/gfx/Images.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int Rows = 1000000;

std::unique_ptr<TFormSelect> PageModel()
{
    auto model = std::make_unique<TFormSelect>();
    for (int c = 0; c < 3; ++c)
        model->AddAxisColumn(QStringLiteral("c%1").arg(c + 1), c, 0);
    model->SetDefaultDrawFormats();
    TStringGridModel& pos = *model->StrGridPos;
    pos.SetRow(1);
    pos.SetCells(TDrawFormatRow::type, 1, QStringLiteral("2"));
    pos.SetCells(TDrawFormatRow::dy1, 1, QStringLiteral("80"));
    pos.SetCells(TDrawFormatRow::dy2, 1, QStringLiteral("80"));
    model->AssignAxis(5, TAxisId::X);
    model->AssignAxis(6, TAxisId::Y1);
    model->AssignAxis(7, TAxisId::Y2);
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
        model->StrGridBlock->SetCells(TBlockRow::dSW, row, QStringLiteral("6")); // line, listed
        model->StrGridBlock->SetCells(TBlockRow::color, row, QString::number(0x0000C0 << (8 * b)));
    }
    return model;
}

void BM_PageTwoPanelsThreeMillionPointBlocks(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_draw";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
    const std::unique_ptr<TFormSelect> model = PageModel();
    TGraphView view;
    view.Model = model.get();
    TBitmap bitmap(1600, 1000);
    // A4 landscape across the bitmap's width.
    const double scale = 1600 / 29700.0;
    TDrawPass pass;
    bool drawn = false;
    for (auto _ : state) {
        bitmap.Canvas().Brush.Color = clWhite;
        bitmap.Canvas().FillRect(TRect(0, 0, 1600, 1000));
        drawn = DrawGraph(pass, bitmap.Canvas(), view, scale, QPoint(0, 0)).Drawn;
        benchmark::DoNotOptimize(drawn);
    }
    if (!drawn)
        state.SkipWithError("the page was not drawn");
}
BENCHMARK(BM_PageTwoPanelsThreeMillionPointBlocks)->Unit(benchmark::kMillisecond);

} // namespace
