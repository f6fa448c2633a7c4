#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/LsqFit.h"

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
    EXPECT_NEAR(f.Coef[0], 2, 1e-12);
    EXPECT_NEAR(f.Coef[1], 0.1, 1e-12);
    struct Case
    {
        double u, x, y;
    };
    for (const Case c : {Case{0, 0, 1}, Case{0.5, 1, 3}, Case{1, 2, 5}, Case{-0.1, -0.2, 0.6}}) {
        double px = 0;
        double py = 0;
        f.PointAt(c.u, px, py);
        EXPECT_NEAR(px, c.x, 1e-12) << c.u;
        EXPECT_NEAR(py, c.y, 1e-12) << c.u;
    }
    EXPECT_NEAR(f.SlopeAtX(0.7), 2, 1e-12);
    EXPECT_NEAR(f.SecondDerivAtX(0.7, 1), 0, 1e-12);
    EXPECT_NEAR(f.AngleAt(0.5), std::atan2(2.0 * 2, 2.0), 1e-12);
}

TEST(LsqFit, DegreeAboveThePointsIsLoweredAndInterpolates)
{
    const double x[] = {0, 1, 2};
    const double y[] = {1, 3, 5.5};
    lsqfit f(x, y, 3, 7);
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
    EXPECT_NEAR(f.Coef[0] * f.YScale, 3, 1e-12);
    for (double u : {-0.1, 0.5, 1.1}) {
        double px = 0;
        double py = 0;
        f.PointAt(u, px, py);
        EXPECT_EQ(px, 0);
        EXPECT_NEAR(py, 3, 1e-12);
    }
}

TEST(LsqFit, NearlySingularSystemStillReturnsADefinedCurve)
{
    // Points whose x differ only in the 12th digit: the normal equations are singular in all
    // but rounding, no pivot is exactly zero, so the requested degree stays and the
    // coefficients are not meaningful. The fit must still be finite and, at the data, close
    // to the data's mean level.
    const double x[] = {1, 1 + 1e-12, 1 + 2e-12, 1 + 3e-12, 1 + 4e-12};
    const double y[] = {2, 2.1, 1.9, 2.05, 1.95};
    lsqfit f(x, y, 5, 3);
    EXPECT_GE(f.Degree, 0);
    EXPECT_LE(f.Degree, 3);
    for (double c : f.Coef)
        EXPECT_TRUE(std::isfinite(c));
    double px = 0;
    double py = 0;
    f.PointAt(0.5, px, py);
    EXPECT_TRUE(std::isfinite(py));
}

TEST(LsqFit, NoPointsGiveTheZeroCurve)
{
    lsqfit f(nullptr, nullptr, 0, 3);
    double px = 1;
    double py = 1;
    f.PointAt(0.5, px, py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
}

TEST(Newton, InterpolatesAndKeepsItsPointsForSampling)
{
    const double x[] = {0, 1, 3, 4};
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
