// Drawing throughput of the bitmap canvas: the figures the renderer's own reductions are to
// improve on. Inputs are generated the same way on every run.
#include "platform/gfx/Images.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace {

constexpr int BitmapWidth = 2000;
constexpr int BitmapHeight = 1500;

// A noisy wave across the whole width, as a dense measurement series draws it.
std::vector<QPoint> WavePoints(int count)
{
    std::vector<QPoint> points;
    points.reserve(count);
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(seed >> 8) / double(1u << 24) - 0.5;
        const double x = double(i) * (BitmapWidth - 1) / (count - 1);
        const double y = BitmapHeight / 2.0 + std::sin(x / 150.0) * 500.0 + noise * 200.0;
        points.emplace_back(int(x), int(y));
    }
    return points;
}

std::vector<QPoint> MarkCentres(int count)
{
    std::vector<QPoint> centres;
    centres.reserve(count);
    std::uint32_t seed = 777;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int x = int(seed % (BitmapWidth - 20)) + 10;
        seed = seed * 1664525u + 1013904223u;
        const int y = int(seed % (BitmapHeight - 20)) + 10;
        centres.emplace_back(x, y);
    }
    return centres;
}

void BM_Polyline1M(benchmark::State& state)
{
    const std::vector<QPoint> points = WavePoints(1'000'000);
    TBitmap bitmap(BitmapWidth, BitmapHeight);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Color = clNavy;
    canvas.Pen.Width = static_cast<int>(state.range(0));
    canvas.Pen.Style = state.range(1) ? TPenStyle::psDash : TPenStyle::psSolid;
    for (auto _ : state) {
        canvas.Polyline(points);
        benchmark::DoNotOptimize(bitmap.Image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
// Arguments: pen width, dashed.
BENCHMARK(BM_Polyline1M)->Args({1, 0})->Args({3, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_LineTo1M(benchmark::State& state)
{
    const std::vector<QPoint> points = WavePoints(1'000'000);
    TBitmap bitmap(BitmapWidth, BitmapHeight);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Color = clNavy;
    for (auto _ : state) {
        canvas.MoveTo(points[0].x(), points[0].y());
        for (size_t i = 1; i < points.size(); ++i)
            canvas.LineTo(points[i].x(), points[i].y());
        benchmark::DoNotOptimize(bitmap.Image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
BENCHMARK(BM_LineTo1M)->Unit(benchmark::kMillisecond);

// Marks of 7 x 7 pixels: 0 squares, 1 circles, 2 triangles.
void BM_Marks100k(benchmark::State& state)
{
    const std::vector<QPoint> centres = MarkCentres(100'000);
    TBitmap bitmap(BitmapWidth, BitmapHeight);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Color = clRed;
    canvas.Brush.Color = clYellow;
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (const QPoint& c : centres) {
            const int x = c.x();
            const int y = c.y();
            if (kind == 0) {
                canvas.Rectangle(x - 3, y - 3, x + 4, y + 4);
            } else if (kind == 1) {
                canvas.Ellipse(x - 3, y - 3, x + 4, y + 4);
            } else {
                const QPoint triangle[] = {{x, y - 3}, {x + 3, y + 3}, {x - 3, y + 3}};
                canvas.Polygon(triangle);
            }
        }
        benchmark::DoNotOptimize(bitmap.Image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(centres.size()));
}
BENCHMARK(BM_Marks100k)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Fonts need the application object; the benchmark runs without a screen. The object is
// left alive on purpose: destroyed from the exit handlers, after Qt's own globals, it crashes.
void EnsureGuiApp()
{
    static int argc = 1;
    static char arg0[] = "bench_gfx";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// Tick labels: 10,000 number texts of which 1,000 differ, upright and turned by 90 degrees.
void BM_TextLabels10k(benchmark::State& state)
{
    EnsureGuiApp();
    std::vector<QString> labels;
    for (int i = 0; i < 1000; ++i)
        labels.push_back(QString::number(i * 0.25 - 100.0, 'f', 2));
    const std::vector<QPoint> at = MarkCentres(10'000);
    TBitmap bitmap(BitmapWidth, BitmapHeight);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Font.SetName(QStringLiteral("DejaVu Sans"));
    canvas.Font.SetHeight(-13);
    canvas.Font.SetColor(clBlack);
    canvas.Font.SetOrientation(int(state.range(0)));
    canvas.Brush.Style = TBrushStyle::bsClear;
    for (auto _ : state) {
        for (size_t i = 0; i < at.size(); ++i)
            canvas.TextOut(at[i].x(), at[i].y(), labels[i % labels.size()]);
        benchmark::DoNotOptimize(bitmap.Image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(at.size()));
}
BENCHMARK(BM_TextLabels10k)->Arg(0)->Arg(900)->Unit(benchmark::kMillisecond);

// A page picture as the export writes it: 793 x 1121 pixels (A4 at 96 dpi), white with a
// noisy wave in each half, to PNG (arguments: 1 a white key colour; the deflate level, 9 the
// program's default).
void BM_SavePngPage(benchmark::State& state)
{
    EnsureGuiApp();
    TBitmap bitmap(793, 1121);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = clWhite;
    canvas.FillRect(TRect(0, 0, 793, 1121));
    canvas.Pen.Color = clBlue;
    const std::vector<QPoint> wave = WavePoints(4000);
    for (int half = 0; half < 2; ++half) {
        canvas.MoveTo(wave[0].x() * 700 / BitmapWidth + 50,
                      wave[0].y() * 400 / BitmapHeight + 60 + half * 540);
        for (const QPoint& p : wave)
            canvas.LineTo(p.x() * 700 / BitmapWidth + 50, p.y() * 400 / BitmapHeight + 60 + half * 540);
    }
    const QString path = QDir::temp().filePath(QStringLiteral("kurvex-bench-png-%1.png").arg(getpid()));
    for (auto _ : state) {
        const int level = int(state.range(1));
        const bool ok = state.range(0) ? SavePngFile(bitmap.Image(), path, level, clWhite)
                                       : SavePngFile(bitmap.Image(), path, level);
        if (!ok)
            state.SkipWithError("not written");
    }
    QFile::remove(path);
}
BENCHMARK(BM_SavePngPage)
    ->Args({0, 6})
    ->Args({1, 6})
    ->Args({0, 9})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A fresh white page picture of 793 x 1121 pixels, as the first export and the view's first
// drawing make one: a plain image filled (argument 0) or NewPagePicture (1). Each picture is
// kept, so none reuses the memory of the one before (a later export may): fresh memory is
// touched a page at a time, and on some machines that costs more than filling it.
void BM_NewPagePicture(benchmark::State& state)
{
    EnsureGuiApp();
    const QSize size(793, 1121);
    std::vector<QImage> kept;
    for (auto _ : state) {
        QImage picture;
        if (state.range(0) == 0) {
            picture = QImage(size, QImage::Format_RGB32);
            picture.fill(Qt::white);
        } else {
            picture = NewPagePicture(size);
        }
        kept.push_back(picture);
    }
}
BENCHMARK(BM_NewPagePicture)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
