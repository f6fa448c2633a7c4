#pragma once

#include "fit/Inter2d.h"

namespace kv::fit {

// Least-squares polynomial of degree 1 to 7 through a block's points. It is fitted and drawn
// in t = (x - Centre) / HalfRange, which keeps the fit sound when x lies far from 0 (date-time
// serials, years); Coef gives the same polynomial for the fit text in normalised units:
// Y = sum Coef[i] * X^(Degree - i) with X = x / XScale and Y = y / YScale.
// The parameter u of PointAt runs over the points' x range; values outside 0..1 extrapolate.
class lsqfit : public inter2d
{
public:
    // The highest degree offered; a higher request is lowered to it.
    static constexpr int MaxDegree = 7;

    lsqfit(const double* x, const double* y, int n, int degree);

    double YAtX(double x) override;
    double SlopeAtX(double x) override;
    void PointAt(double u, double& x, double& y) override;
    void PointAtParam(double t, int segment, double& x, double& y) override;
    double SlopeAt(double u) override;
    double AngleAt(double u) override;
    double SecondDerivAtX(double x, int k) override;
    double SecondDerivAt(double u) override;

    std::vector<double> Coef; // Coef[0] belongs to the highest power of X
    int Degree = 0;
    double XMin = 0;
    double XMax = 0;
    // The fitted polynomial: Y = sum TCoef[j] * t^j with t = (x - Centre) / HalfRange
    // (t = 0 when all x are equal and HalfRange is 0).
    std::vector<double> TCoef;
    double Centre = 0;
    double HalfRange = 0;

private:
    double XAt(double u) const { return XMax * u + (1 - u) * XMin; }
    double TOf(double x) const;
    void MakeRawCoefficients();
};

// The interpolating polynomial in Newton form (divided differences). Kept for completeness of
// the curve family; explicit, open and not normalised.
class newton : public inter2d
{
public:
    newton(const double* x, const double* y, int n);

    double YAtX(double x) override;

    std::vector<double> Coef;
};

} // namespace kv::fit
