/*
 * Checks least-squares polynomials (lsqfit) and Newton interpolation (newton) against values found
 * by other means: exact data, residual conditions and reference fits read from a fixture. A fit is
 * built from x, y, the point count and a degree. YAtX then takes an x in data units, while PointAt
 * takes a parameter that is 0 at the smallest x and 1 at the largest and may go beyond both. Coef
 * describes the same polynomial in units of XScale and YScale, highest power first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/LsqFit.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

using namespace kv::fit;

namespace {

TEST(LsqFit, LineThroughThreePointsInNormalisedUnits)
{
    const double x[] = {0, 1, 2};
    const double y[] = {1, 3, 5};
    lsqfit f(x, y, 3, 1);
    EXPECT_EQ(f.Degree, 1);
    EXPECT_EQ(f.XScale, 10);
    EXPECT_EQ(f.YScale, 10);
    // The data is y = 1 + 2x. With both scales 10 this reads 10Y = 1 + 20X, so Y = 2X + 0.1: the
    // slope keeps its value because the scales are equal, and the constant shrinks.
    EXPECT_NEAR(f.Coef[0], 2, 1e-12);
    EXPECT_NEAR(f.Coef[1], 0.1, 1e-12);
    struct Case
    {
        double u, x, y;
    };
    // The parameter is linear in x over the range 0 to 2, so -0.1 extrapolates to x = -0.2 and y =
    // 1 - 0.4 = 0.6.
    for (const Case c : {Case{0, 0, 1}, Case{0.5, 1, 3}, Case{1, 2, 5}, Case{-0.1, -0.2, 0.6}}) {
        double px = 0;
        double py = 0;
        f.PointAt(c.u, px, py);
        EXPECT_NEAR(px, c.x, 1e-12) << c.u;
        EXPECT_NEAR(py, c.y, 1e-12) << c.u;
    }
    EXPECT_NEAR(f.SlopeAtX(0.7), 2, 1e-12);
    EXPECT_NEAR(f.SecondDerivAtX(0.7, 1), 0, 1e-12);
    // The angle is that of the path in u: x changes by 2 per unit of u, and y by slope 2 times 2.
    EXPECT_NEAR(f.AngleAt(0.5), std::atan2(2.0 * 2, 2.0), 1e-12);
}

TEST(LsqFit, DegreeAboveThePointsIsLoweredAndInterpolates)
{
    const double x[] = {0, 1, 2};
    const double y[] = {1, 3, 5.5};
    lsqfit f(x, y, 3, 7);
    // Three points fix at most a parabola, so 7 is lowered to 2, and the fit then passes through
    // each point.
    EXPECT_EQ(f.Degree, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(f.YAtX(x[i]), y[i], 1e-10);
}

TEST(LsqFit, DegreeSevenThroughEightPointsInterpolates)
{
    std::vector<double> x, y;
    for (int i = 0; i < 8; ++i) {
        x.push_back(i * 1.5 - 3);
        y.push_back(std::sin(i * 0.9) * 40 + i);
    }
    lsqfit f(x.data(), y.data(), 8, 7);
    EXPECT_EQ(f.Degree, 7);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(f.YAtX(x[i]), y[i], 1e-6) << i;
}

TEST(LsqFit, ExactPolynomialDataIsRecoveredAtEveryDegree)
{
    // y = 3 - 2x + 0.5x^2 sampled on 40 points: a degree-2 (or higher) fit reproduces it, a
    // line fit gives the least-squares line, which is checked through its residual property.
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        x.push_back(i * 0.25);
        y.push_back(3 - 2 * x.back() + 0.5 * x.back() * x.back());
    }
    for (int degree = 2; degree <= 5; ++degree) {
        lsqfit f(x.data(), y.data(), 40, degree);
        for (double probe : {0.0, 1.3, 4.4, 9.75})
            EXPECT_NEAR(f.YAtX(probe), 3 - 2 * probe + 0.5 * probe * probe, 1e-8) << degree;
        EXPECT_NEAR(f.SecondDerivAtX(2.0, 1), 1.0, 1e-7) << degree;
    }
    lsqfit line(x.data(), y.data(), 40, 1);
    // A least-squares line is the one whose residuals sum to zero both plainly and weighted by x;
    // checking these two sums needs no reference solution.
    double sum = 0;
    double sumX = 0;
    for (int i = 0; i < 40; ++i) {
        const double r = y[i] - line.YAtX(x[i]);
        sum += r;
        sumX += r * x[i];
    }
    EXPECT_NEAR(sum, 0, 1e-9);
    EXPECT_NEAR(sumX, 0, 1e-8);
}

TEST(LsqFit, AllXEqualFallsToTheMean)
{
    const double x[] = {0, 0, 0, 0};
    const double y[] = {1, 2, 3, 6};
    lsqfit f(x, y, 4, 3);
    EXPECT_EQ(f.Degree, 0);
    EXPECT_EQ(f.XMin, 0);
    EXPECT_EQ(f.XMax, 0);
    // The coefficient is in normalised units, so YScale brings it back to the mean, (1+2+3+6)/4 =
    // 3.
    EXPECT_NEAR(f.Coef[0] * f.YScale, 3, 1e-12);
    for (double u : {-0.1, 0.5, 1.1}) {
        double px = 0;
        double py = 0;
        f.PointAt(u, px, py);
        EXPECT_EQ(px, 0);
        EXPECT_NEAR(py, 3, 1e-12);
    }
}

// Reference fits of data whose x lies far from 0 compared with its spread (a day of date-time
// serials at 10-minute steps, years, 1e6 + x, and x that differ only in the 12th digit), solved
// in exact rational arithmetic by tests/fixtures/fit/make_lsq_reference.py. Each fit must reach
// the optimal residual within 1e-9 (relative) and be the reference polynomial, also where it
// extrapolates.
struct TReferenceFit
{
    int Degree = 0;
    double Centre = 0;
    double Half = 0;
    double Rss = 0;
    std::vector<double> C; // powers of (x - Centre) / Half
    double At(double x) const
    {
        // Centring comes first and in long double, so that an x far from 0 keeps the digits that
        // tell it from its neighbours.
        const long double s = (static_cast<long double>(x) - Centre) / Half;
        long double y = 0;
        // Horner's scheme from the highest power down; C starts with the constant, the reverse of
        // lsqfit's Coef. Testing before the decrement lets the unsigned index stop at 0, and an
        // empty C gives 0.
        for (std::size_t j = C.size(); j-- > 0;)
            y = C[j] + s * y;
        return static_cast<double>(y);
    }
};

struct TReferenceSet
{
    std::string Name;
    std::vector<double> X, Y;
    std::vector<TReferenceFit> Fits;
};

// The fixture is read line by line. A dataset line gives a name and a count n, and the next n
// lines hold x and y; a fit line gives degree, centre, half width, residual sum and then
// coefficients to the end of the line, and belongs to the dataset before it. Lines with another
// first word are skipped, and a file that cannot be opened yields an empty list.
std::vector<TReferenceSet> ReadReferences()
{
    std::ifstream in(kvtest::FixturePath(QStringLiteral("fit"), QStringLiteral("lsq_reference.txt")).toStdString());
    std::vector<TReferenceSet> sets;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "dataset") {
            TReferenceSet set;
            int n = 0;
            fields >> set.Name >> n;
            // The count is tested first; the other way round, getline would swallow the line after
            // the last point.
            for (int i = 0; i < n && std::getline(in, line); ++i) {
                std::istringstream xy(line);
                double x = 0, y = 0;
                xy >> x >> y;
                set.X.push_back(x);
                set.Y.push_back(y);
            }
            sets.push_back(set);
        } else if (word == "fit" && !sets.empty()) {
            TReferenceFit fit;
            fields >> fit.Degree >> fit.Centre >> fit.Half >> fit.Rss;
            double c = 0;
            while (fields >> c)
                fit.C.push_back(c);
            sets.back().Fits.push_back(fit);
        }
    }
    return sets;
}

TEST(LsqFit, FarFromZeroFitsReachTheOptimum)
{
    const std::vector<TReferenceSet> sets = ReadReferences();
    // Also stops the test when the fixture could not be read, since the loop below would otherwise
    // pass without checking anything.
    ASSERT_EQ(sets.size(), 4u);
    for (const TReferenceSet& set : sets) {
        const int n = static_cast<int>(set.X.size());
        long double sumSquares = 0;
        double yMin = set.Y[0], yMax = set.Y[0];
        for (double y : set.Y) {
            sumSquares += static_cast<long double>(y) * y;
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
        for (const TReferenceFit& ref : set.Fits) {
            SCOPED_TRACE(set.Name + ", degree " + std::to_string(ref.Degree));
            lsqfit f(set.X.data(), set.Y.data(), n, ref.Degree);
            ASSERT_EQ(f.Degree, ref.Degree);
            long double rss = 0;
            for (int i = 0; i < n; ++i) {
                const long double r = static_cast<long double>(set.Y[i]) - f.YAtX(set.X[i]);
                rss += r * r;
                EXPECT_NEAR(f.YAtX(set.X[i]), ref.At(set.X[i]), 1e-9 * (yMax - yMin)) << i;
            }
            // The second term is an absolute allowance scaled to the data: where the best residual
            // is almost 0, a purely relative limit would demand less than rounding leaves.
            EXPECT_LE(static_cast<double>(rss), ref.Rss * (1 + 1e-9) + 1e-22 * static_cast<double>(sumSquares));
            // Drawn beyond the data too, the curve is the reference polynomial.
            for (double u : {-0.1, 0.5, 1.1}) {
                double px = 0, py = 0;
                f.PointAt(u, px, py);
                EXPECT_NEAR(py, ref.At(px), 1e-8 * (yMax - yMin)) << u;
            }
        }
    }
}

// The coefficients shown for X = x / XScale describe the same polynomial as the one drawn.
TEST(LsqFit, ShownCoefficientsAreThePolynomialInNormalisedX)
{
    std::vector<double> x, y;
    for (int year = 1990; year <= 2024; ++year) {
        x.push_back(year);
        y.push_back(300 + 0.05 * (year - 1990) * (year - 1990) + 3 * std::sin(year));
    }
    for (int degree = 1; degree <= 3; ++degree) {
        lsqfit f(x.data(), y.data(), static_cast<int>(x.size()), degree);
        ASSERT_EQ(static_cast<int>(f.Coef.size()), degree + 1);
        for (double probe : {1990.0, 2007.5, 2024.0}) {
            const long double X = static_cast<long double>(probe) / f.XScale;
            long double Y = 0;
            // Coef runs from the highest power down, so a forward loop is Horner's scheme: for
            // degree 1 it gives Coef[1] + X * Coef[0].
            for (double c : f.Coef)
                Y = c + X * Y;
            EXPECT_NEAR(static_cast<double>(Y * f.YScale), f.YAtX(probe), 1e-6 * std::fabs(f.YAtX(probe)))
                << degree << " " << probe;
        }
    }
}

TEST(LsqFit, NoPointsGiveTheZeroCurve)
{
    lsqfit f(nullptr, nullptr, 0, 3);
    // Values other than 0, so that the checks show PointAt has written both.
    double px = 1;
    double py = 1;
    f.PointAt(0.5, px, py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
}

TEST(Newton, InterpolatesAndKeepsItsPointsForSampling)
{
    const double x[] = {0, 1, 3, 4};
    // The data is x*x + 1, and parameter 1 must give the last point, (4, 17).
    const double y[] = {1, 2, 10, 17};
    newton n(x, y, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(n.YAtX(x[i]), y[i], 1e-12);
    double px = 0;
    double py = 0;
    n.PointAt(1, px, py);
    EXPECT_NEAR(px, 4, 1e-12);
    EXPECT_NEAR(py, 17, 1e-12);

    // A single point answers from its stored y for the whole life of the object.
    const double one[] = {5};
    const double oneY[] = {8};
    newton single(one, oneY, 1);
    single.PointAt(0.5, px, py);
    EXPECT_EQ(px, 5);
    EXPECT_EQ(py, 8);
}

} // namespace
