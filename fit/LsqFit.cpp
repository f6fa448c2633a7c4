#include "fit/LsqFit.h"

#include <algorithm>
#include <cmath>

namespace kv::fit {

namespace {

// Two points per vector: each power is still formed by repeated multiplication point by
// point, but pairs of points share an instruction and, with the degree fixed at compile time,
// every sum stays in a register. A million points of a degree-7 fit take a few milliseconds.
typedef double Pair __attribute__((vector_size(16)));

template <int D>
void PowerSumsOf(const double* xs, const double* ys, int n, double xScale, double yScale, double* S,
                 double* M)
{
    constexpr int Top = 2 * D;
    Pair sums[Top + 1] = {};
    Pair moments[D + 1] = {};
    int p = 0;
    for (; p + 2 <= n; p += 2) {
        const Pair x = Pair{xs[p], xs[p + 1]} / xScale;
        const Pair y = Pair{ys[p], ys[p + 1]} / yScale;
        Pair pw = {1, 1};
#pragma GCC unroll 16
        for (int k = 0; k <= Top; ++k) {
            sums[k] += pw;
            if (k <= D)
                moments[k] += y * pw;
            pw *= x;
        }
    }
    for (int k = 0; k <= Top; ++k)
        S[k] = sums[k][0] + sums[k][1];
    for (int k = 0; k <= D; ++k)
        M[k] = moments[k][0] + moments[k][1];
    for (; p < n; ++p) {
        const double x = xs[p] / xScale;
        const double y = ys[p] / yScale;
        double pw = 1;
        for (int k = 0; k <= Top; ++k) {
            S[k] += pw;
            if (k <= D)
                M[k] += y * pw;
            pw *= x;
        }
    }
}

void PowerSums(int d, const double* xs, const double* ys, int n, double xScale, double yScale, double* S,
               double* M)
{
    switch (d) {
    case 0:
        PowerSumsOf<0>(xs, ys, n, xScale, yScale, S, M);
        break;
    case 1:
        PowerSumsOf<1>(xs, ys, n, xScale, yScale, S, M);
        break;
    case 2:
        PowerSumsOf<2>(xs, ys, n, xScale, yScale, S, M);
        break;
    case 3:
        PowerSumsOf<3>(xs, ys, n, xScale, yScale, S, M);
        break;
    case 4:
        PowerSumsOf<4>(xs, ys, n, xScale, yScale, S, M);
        break;
    case 5:
        PowerSumsOf<5>(xs, ys, n, xScale, yScale, S, M);
        break;
    case 6:
        PowerSumsOf<6>(xs, ys, n, xScale, yScale, S, M);
        break;
    default:
        PowerSumsOf<7>(xs, ys, n, xScale, yScale, S, M);
        break;
    }
}

} // namespace

lsqfit::lsqfit(const double* x, const double* y, int n, int degree)
{
    PointCount = std::max(n, 0);
    Degree = std::min(degree < n ? degree : n - 1, MaxDegree);
    if (n <= 0 || Degree < 0) {
        // Nothing to fit: the zero polynomial over an empty range.
        Degree = 0;
        Coef.assign(1, 0.0);
        return;
    }
    // The fit always normalises. The scaled values are formed on the fly while summing, which
    // spares two copies of a possibly very long block.
    XScale = DecadeOf(x, n, true, &XMin, &XMax);
    YScale = DecadeOf(y, n, true);

    int d = Degree;
    // Power sums S[k] = sum xs^k (k = 0 .. 2d) and moments M[k] = sum ys * xs^k (k = 0 .. d).
    std::vector<double> S(2 * d + 1, 0.0), M(d + 1, 0.0);
    PowerSums(d, x, y, n, XScale, YScale, S.data(), M.data());

    // Gauss-Jordan elimination with partial pivoting on the normal equations; an exactly zero
    // pivot means the points cannot carry this degree, so the fit retries one degree lower.
    std::vector<double> A;
    for (;;) {
        const int cols = d + 2;
        A.assign(static_cast<std::size_t>(d + 1) * cols, 0.0);
        auto at = [&](int r, int c) -> double& { return A[static_cast<std::size_t>(r) * cols + c]; };
        for (int i = 0; i <= d; ++i) {
            for (int j = 0; j <= d; ++j)
                at(i, j) = S[i - j + d];
            at(i, d + 1) = M[i];
        }
        bool singular = false;
        for (int k = 0; k <= d; ++k) {
            int pivot = k;
            double largest = std::fabs(at(k, k));
            for (int r = k + 1; r <= d; ++r) {
                if (std::fabs(at(r, k)) > largest) {
                    largest = std::fabs(at(r, k));
                    pivot = r;
                }
            }
            if (largest == 0) {
                singular = true;
                break;
            }
            if (pivot != k)
                for (int c = k; c <= d + 1; ++c)
                    std::swap(at(pivot, c), at(k, c));
            for (int c = d + 1; c >= k; --c)
                at(k, c) /= at(k, k);
            for (int r = 0; r <= d; ++r) {
                if (r == k)
                    continue;
                const double factor = at(r, k);
                for (int c = d + 1; c >= k; --c)
                    at(r, c) -= factor * at(k, c);
            }
        }
        if (!singular || d == 0) {
            if (singular) {
                // Only possible with n = 0, which is handled above; keep a defined result.
                for (int i = 0; i <= d; ++i)
                    at(i, d + 1) = 0;
            }
            Degree = d;
            Coef.resize(d + 1);
            for (int i = 0; i <= d; ++i)
                Coef[i] = at(i, d + 1);
            return;
        }
        --d;
    }
}

double lsqfit::YAtX(double x)
{
    const double X = x / XScale;
    double y = Coef[0];
    for (int i = 1; i <= Degree; ++i)
        y = Coef[i] + X * y;
    return YScale * y;
}

double lsqfit::SlopeAtX(double x)
{
    const double X = x / XScale;
    double y = Degree * Coef[0];
    for (int i = 1; i <= Degree - 1; ++i)
        y = (Degree - i) * Coef[i] + X * y;
    return YScale * y / XScale;
}

void lsqfit::PointAt(double u, double& x, double& y)
{
    x = XAt(u);
    y = YAtX(x);
}

void lsqfit::PointAtParam(double t, int, double& x, double& y)
{
    PointAt(t, x, y);
}

double lsqfit::SlopeAt(double u)
{
    return SlopeAtX(XAt(u));
}

double lsqfit::AngleAt(double u)
{
    const double dx = XMax - XMin;
    return std::atan2(dx * SlopeAtX(XAt(u)), dx);
}

double lsqfit::SecondDerivAtX(double x, int)
{
    const double X = x / XScale;
    double y = (Degree - 1) * Coef[0] * Degree;
    for (int i = 1; i <= Degree - 2; ++i)
        y = (Degree - i - 1) * Coef[i] * (Degree - i) + X * y;
    return YScale * y / (XScale * XScale);
}

double lsqfit::SecondDerivAt(double u)
{
    return SecondDerivAtX(XAt(u), 1);
}

newton::newton(const double* x, const double* y, int n) : inter2d(x, y, n, false, false, false, 1, 0)
{
    // The divided differences are formed in a scratch copy: the base sampling still reads Y
    // (a single point answers from Y[0]), so Y must stay valid for the object's life.
    std::vector<double> dd(Y.begin(), Y.begin() + std::max(PointCount, 0));
    Coef.assign(std::max(PointCount, 1), 0.0);
    for (int j = 0; j < PointCount; ++j) {
        for (int i = j - 1; i >= 0; --i)
            dd[i] = (dd[i + 1] - dd[i]) / (X[j] - X[i]);
        Coef[j] = dd[0];
    }
}

double newton::YAtX(double x)
{
    const int N = PointCount;
    if (N < 1)
        return 0;
    double y = Coef[N - 1];
    for (int i = N - 2; i >= 0; --i)
        y = Coef[i] + (x / XScale - X[i]) * y;
    return YScale * y;
}

} // namespace kv::fit
