#include "fit/LsqFit.h"

#include <algorithm>
#include <cmath>

namespace kv::fit {

namespace {

// Two points per vector: pairs of points share an instruction and, with the degree fixed at
// compile time, every sum stays in a register. A million points of a degree-7 fit take a few
// milliseconds.
typedef double Pair __attribute__((vector_size(16)));

// Sums of the Chebyshev polynomials S[k] = sum T_k(t) (k = 0 .. 2d) and moments
// M[k] = sum Y * T_k(t) (k = 0 .. d) over the points, t = (x - centre) / half the range and
// Y = y / yScale. T_i * T_j = (T_(i+j) + T_|i-j|) / 2, so these sums are the whole Gram matrix
// of the basis.
template <int D>
void ChebyshevSumsOf(const double* xs, const double* ys, int n, double centre, double half, double yScale,
                     double* S, double* M)
{
    constexpr int Top = 2 * D;
    Pair sums[Top + 1] = {};
    Pair moments[D + 1] = {};
    int p = 0;
    for (; p + 2 <= n; p += 2) {
        const Pair t = (Pair{xs[p], xs[p + 1]} - centre) / half;
        const Pair y = Pair{ys[p], ys[p + 1]} / yScale;
        const Pair twoT = t + t;
        Pair previous = {1, 1};
        Pair current = t;
        sums[0] += previous;
        moments[0] += y;
#pragma GCC unroll 16
        for (int k = 1; k <= Top; ++k) {
            sums[k] += current;
            if (k <= D)
                moments[k] += y * current;
            const Pair next = twoT * current - previous;
            previous = current;
            current = next;
        }
    }
    for (int k = 0; k <= Top; ++k)
        S[k] = sums[k][0] + sums[k][1];
    for (int k = 0; k <= D; ++k)
        M[k] = moments[k][0] + moments[k][1];
    for (; p < n; ++p) {
        const double t = (xs[p] - centre) / half;
        const double y = ys[p] / yScale;
        double previous = 1;
        double current = t;
        S[0] += 1;
        M[0] += y;
        for (int k = 1; k <= Top; ++k) {
            S[k] += current;
            if (k <= D)
                M[k] += y * current;
            const double next = 2 * t * current - previous;
            previous = current;
            current = next;
        }
    }
}

void ChebyshevSums(int d, const double* xs, const double* ys, int n, double centre, double half, double yScale,
                   double* S, double* M)
{
    switch (d) {
    case 0:
        ChebyshevSumsOf<0>(xs, ys, n, centre, half, yScale, S, M);
        break;
    case 1:
        ChebyshevSumsOf<1>(xs, ys, n, centre, half, yScale, S, M);
        break;
    case 2:
        ChebyshevSumsOf<2>(xs, ys, n, centre, half, yScale, S, M);
        break;
    case 3:
        ChebyshevSumsOf<3>(xs, ys, n, centre, half, yScale, S, M);
        break;
    case 4:
        ChebyshevSumsOf<4>(xs, ys, n, centre, half, yScale, S, M);
        break;
    case 5:
        ChebyshevSumsOf<5>(xs, ys, n, centre, half, yScale, S, M);
        break;
    case 6:
        ChebyshevSumsOf<6>(xs, ys, n, centre, half, yScale, S, M);
        break;
    default:
        ChebyshevSumsOf<7>(xs, ys, n, centre, half, yScale, S, M);
        break;
    }
}

// Solves G a = M for the Chebyshev coefficients a (d + 1 of them) by elimination with partial
// pivoting. A pivot that is nothing but rounding next to the largest diagonal entry means the
// points cannot carry this degree (fewer distinct x than coefficients): false.
bool SolveGram(int d, const double* S, const double* M, std::vector<double>& a)
{
    const int size = d + 1;
    const int cols = d + 2;
    std::vector<double> A(static_cast<std::size_t>(size) * cols);
    auto at = [&](int r, int c) -> double& { return A[static_cast<std::size_t>(r) * cols + c]; };
    double largestDiagonal = 0;
    for (int i = 0; i <= d; ++i) {
        for (int j = 0; j <= d; ++j)
            at(i, j) = (S[i + j] + S[i > j ? i - j : j - i]) / 2;
        at(i, d + 1) = M[i];
        largestDiagonal = std::max(largestDiagonal, at(i, i));
    }
    for (int k = 0; k <= d; ++k) {
        int pivot = k;
        for (int r = k + 1; r <= d; ++r)
            if (std::fabs(at(r, k)) > std::fabs(at(pivot, k)))
                pivot = r;
        if (!(std::fabs(at(pivot, k)) > 1e-11 * largestDiagonal))
            return false;
        if (pivot != k)
            for (int c = k; c <= d + 1; ++c)
                std::swap(at(pivot, c), at(k, c));
        for (int r = k + 1; r <= d; ++r) {
            const double factor = at(r, k) / at(k, k);
            for (int c = k; c <= d + 1; ++c)
                at(r, c) -= factor * at(k, c);
        }
    }
    a.assign(size, 0.0);
    for (int k = d; k >= 0; --k) {
        double v = at(k, d + 1);
        for (int c = k + 1; c <= d; ++c)
            v -= at(k, c) * a[c];
        a[k] = v / at(k, k);
    }
    return true;
}

// The polynomial sum a[k] T_k(t) as powers of t: p[j] multiplies t^j.
std::vector<double> ChebyshevToPowers(const std::vector<double>& a)
{
    const int size = static_cast<int>(a.size());
    std::vector<double> p(size, 0.0);
    std::vector<double> previous(size, 0.0), current(size, 0.0), next(size, 0.0);
    previous[0] = 1; // T_0
    if (size > 1)
        current[1] = 1; // T_1
    for (int k = 0; k < size; ++k) {
        const std::vector<double>& T = k == 0 ? previous : current;
        for (int j = 0; j < size; ++j)
            p[j] += a[k] * T[j];
        if (k >= 1 && k + 1 < size) {
            // T_(k+1) = 2 t T_k - T_(k-1)
            for (int j = 0; j < size; ++j)
                next[j] = (j > 0 ? 2 * current[j - 1] : 0.0) - previous[j];
            previous.swap(current);
            current.swap(next);
        }
    }
    return p;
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
        TCoef.assign(1, 0.0);
        return;
    }
    XScale = DecadeOf(x, n, true, &XMin, &XMax);
    YScale = DecadeOf(y, n, true);

    // Power sums of x itself make the normal equations hopeless as soon as x lies far from 0
    // compared with its spread (date-time serials near 45000, years, 1e6 + x): a cubic over
    // one day of serials misses the data by much of its range. The fit is made in
    // t = (x - Centre) / HalfRange, which runs over -1 .. 1, in the Chebyshev basis, whose
    // Gram matrix over points spread on -1 .. 1 is close to diagonal; it is drawn from there.
    Centre = XMin + (XMax - XMin) / 2;
    HalfRange = (XMax - XMin) / 2;
    int d = HalfRange > 0 ? Degree : 0;
    std::vector<double> a;
    for (;; --d) {
        std::vector<double> S(2 * d + 1, 0.0), M(d + 1, 0.0);
        ChebyshevSums(d, x, y, n, Centre, HalfRange > 0 ? HalfRange : 1.0, YScale, S.data(), M.data());
        if (SolveGram(d, S.data(), M.data(), a) || d == 0)
            break;
    }
    if (a.empty())
        a.assign(1, 0.0);
    Degree = d;
    TCoef = ChebyshevToPowers(a);
    MakeRawCoefficients();
}

void lsqfit::MakeRawCoefficients()
{
    // The fit text shows the polynomial in X = x / XScale. With t = alpha X + beta, the powers
    // of t are expanded by the binomial rule; long double keeps a little more of the
    // cancellation that such coefficients carry by nature.
    const int d = Degree;
    const long double alpha = HalfRange > 0 ? static_cast<long double>(XScale) / HalfRange : 0.0L;
    const long double beta = HalfRange > 0 ? -static_cast<long double>(Centre) / HalfRange : 0.0L;
    std::vector<long double> raw(d + 1, 0.0L);  // raw[m] multiplies X^m
    std::vector<long double> power(d + 1, 0.0L); // (alpha X + beta)^j as powers of X
    power[0] = 1;
    for (int j = 0; j <= d; ++j) {
        for (int m = 0; m <= j; ++m)
            raw[m] += static_cast<long double>(TCoef[j]) * power[m];
        // power <- power * (alpha X + beta)
        for (int m = j + 1; m >= 0; --m) {
            if (m > d)
                continue;
            power[m] = (m > 0 ? power[m - 1] * alpha : 0.0L) + power[m] * beta;
        }
    }
    Coef.assign(d + 1, 0.0);
    for (int i = 0; i <= d; ++i)
        Coef[i] = static_cast<double>(raw[d - i]);
}

double lsqfit::TOf(double x) const
{
    return HalfRange > 0 ? (x - Centre) / HalfRange : 0.0;
}

double lsqfit::YAtX(double x)
{
    const double t = TOf(x);
    double y = TCoef[Degree];
    for (int j = Degree - 1; j >= 0; --j)
        y = TCoef[j] + t * y;
    return YScale * y;
}

double lsqfit::SlopeAtX(double x)
{
    if (Degree < 1 || HalfRange <= 0)
        return 0;
    const double t = TOf(x);
    double y = Degree * TCoef[Degree];
    for (int j = Degree - 1; j >= 1; --j)
        y = j * TCoef[j] + t * y;
    return YScale * y / HalfRange;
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
    if (Degree < 2 || HalfRange <= 0)
        return 0;
    const double t = TOf(x);
    double y = Degree * (Degree - 1) * TCoef[Degree];
    for (int j = Degree - 1; j >= 2; --j)
        y = j * (j - 1) * TCoef[j] + t * y;
    return YScale * y / (HalfRange * HalfRange);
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
