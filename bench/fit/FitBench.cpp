/*
 * Times a least-squares fit and a parametric spline on generated points that are the same on every
 * run. MakePoints fills the vectors before the timed loop, and each loop passes its result to
 * DoNotOptimize so the compiler can't drop the work. Both spline benchmarks use the same 100,000
 * points and sampling, so their difference is roughly the cost of building.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fit/LsqFit.h"
#include "fit/Spline.h"

using namespace kv::fit;

namespace {

void MakePoints(int n, std::vector<double>& x, std::vector<double>& y)
{
    x.resize(n);
    y.resize(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i * 0.01;
        // A sine repeating about every 2,094 points plus a sawtooth of 0 to 3; i = 8 gives x =
        // 0.08 and y of about 2.4 + 0.5 = 2.9.
        y[i] = std::sin(i * 0.003) * 100 + (i % 7) * 0.5;
    }
}

// Degree-7 least-squares fit over a million points (the fit-result path of the renderer).
void BM_LsqFitDegree7(benchmark::State& state)
{
    std::vector<double> x, y;
    MakePoints(static_cast<int>(state.range(0)), x, y);
    for (auto _ : state) {
        lsqfit f(x.data(), y.data(), static_cast<int>(x.size()), 7);
        benchmark::DoNotOptimize(f.Coef.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LsqFitDegree7)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A parametric spline through 100,000 points, built and sampled at 10,000 parameters, as the
// renderer draws a smoothed block.
void BM_SplineBuildAndSample(benchmark::State& state)
{
    std::vector<double> x, y;
    MakePoints(static_cast<int>(state.range(0)), x, y);
    for (auto _ : state) {
        spline s(x.data(), y.data(), static_cast<int>(x.size()), false, true, true);
        double sum = 0;
        // Both ends are included, so the parameter runs from 0 to 1 in 10,001 calls.
        for (int i = 0; i <= 10000; ++i) {
            double px = 0;
            double py = 0;
            s.PointAt(i / 10000.0, px, py);
            sum += px + py;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SplineBuildAndSample)->Arg(100000)->Unit(benchmark::kMillisecond);

// Sampling alone, on a spline built once.
void BM_SplineSampleOnly(benchmark::State& state)
{
    std::vector<double> x, y;
    MakePoints(100000, x, y);
    // Built outside the timed loop, so construction stays out of the figure.
    spline s(x.data(), y.data(), static_cast<int>(x.size()), false, true, true);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i <= 10000; ++i) {
            double px = 0;
            double py = 0;
            s.PointAt(i / 10000.0, px, py);
            sum += px + py;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SplineSampleOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
