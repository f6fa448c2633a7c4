// Throughput of the graph's own primitives on a 2000 x 1500 bitmap: clipped, dashed line
// segments as a block line draws them, and marks as the block marks draw them. Inputs are
// generated the same way on every run.
#include "draw/DrawContext.h"
#include "draw/Marks.h"
#include "platform/gfx/Images.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int BitmapWidth = 2000;
constexpr int BitmapHeight = 1500;
// An A4 landscape page (297 x 210 mm) drawn into the bitmap's width.
constexpr double Scale = BitmapWidth / 29700.0;
// The plot area, page units: the lines are clipped to it.
constexpr TClipArea PlotArea{2500, 2000, 27500, 19000};

std::uint32_t NextSeed(std::uint32_t seed)
{
    return seed * 1664525u + 1013904223u;
}

// A noisy wave over the whole page width that leaves the plot area above and below, page
// units. noise is the peak-to-peak noise in page units.
std::vector<QPoint> PageWave(int count, double noise)
{
    std::vector<QPoint> points;
    points.reserve(count);
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = NextSeed(seed);
        const double n = double(seed >> 8) / double(1u << 24) - 0.5;
        const double x = double(i) * 29700.0 / (count - 1);
        const double y = 10500.0 + std::sin(x / 2000.0) * 9500.0 + n * noise;
        points.emplace_back(int(x), int(y));
    }
    return points;
}

std::vector<QPoint> PageCentres(int count)
{
    std::vector<QPoint> centres;
    centres.reserve(count);
    std::uint32_t seed = 777;
    for (int i = 0; i < count; ++i) {
        seed = NextSeed(seed);
        const int x = PlotArea.Left + int(seed % std::uint32_t(PlotArea.Right - PlotArea.Left));
        seed = NextSeed(seed);
        const int y = PlotArea.Top + int(seed % std::uint32_t(PlotArea.Bottom - PlotArea.Top));
        centres.emplace_back(x, y);
    }
    return centres;
}

void EnsureGuiApp()
{
    static int argc = 1;
    static char name[] = "bench_draw";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

void UseBitmap(TDrawPass& pass, TBitmap& bitmap)
{
    pass.DrawCanvas = &bitmap.Canvas();
    pass.DrawScale = Scale;
    pass.DrawOrigin = QPoint(0, 0);
    pass.LastPenPoint = QPoint(-100, -100);
}

// 1,000,000 segments of one block line: type (0 solid, 1 dashed, 3 dash-dot), clipped to the
// plot area, the phase carried from segment to segment. Argument 2: the scatter of the points
// in page units (30: 2 pixels, nearly a smooth wave; 300: 20 pixels; 3000: 200 pixels, a
// noisy measurement whose every segment crosses a fifth of the plot).
void BM_ClippedDashedSegments1M(benchmark::State& state)
{
    EnsureGuiApp();
    const int type = int(state.range(0));
    const std::vector<QPoint> points = PageWave(1'000'001, double(state.range(1)));
    TBitmap bitmap(BitmapWidth, BitmapHeight);
    TDrawPass pass;
    UseBitmap(pass, bitmap);
    bitmap.Canvas().Pen.Color = clNavy;
    SetPenWidth(pass, 20);
    for (auto _ : state) {
        double phase = 0;
        DrawDashedSegment(pass, points[0], points[0], -1, 100, &PlotArea, 0, true);
        for (size_t i = 1; i < points.size(); ++i)
            phase = DrawDashedSegment(pass, points[i - 1], points[i], type, 100, &PlotArea, phase, true);
        benchmark::DoNotOptimize(bitmap.Image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size() - 1));
}
BENCHMARK(BM_ClippedDashedSegments1M)
    ->Args({0, 300})
    ->Args({1, 300})
    ->Args({3, 300})
    ->Args({1, 30})
    ->Args({1, 3000})
    ->Unit(benchmark::kMillisecond);

// 100,000 marks of size 120 (1.2 mm, about 8 pixels) with an outline of 40: kinds 0 circle,
// 7 filled square, 11 star, 14 half-filled circle, 30 half-filled star.
void BM_Marks100k(benchmark::State& state)
{
    EnsureGuiApp();
    const int kind = int(state.range(0));
    const std::vector<QPoint> centres = PageCentres(100'000);
    TBitmap bitmap(BitmapWidth, BitmapHeight);
    TDrawPass pass;
    UseBitmap(pass, bitmap);
    bitmap.Canvas().Pen.Color = clRed;
    SetMarkBrush(pass, kind, 40);
    for (auto _ : state) {
        for (const QPoint& c : centres)
            DrawMark(pass, c, kind, 120);
        benchmark::DoNotOptimize(bitmap.Image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(centres.size()));
}
BENCHMARK(BM_Marks100k)->Arg(0)->Arg(7)->Arg(11)->Arg(14)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
