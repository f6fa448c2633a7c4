#pragma once

#include "fit/Inter2d.h"

namespace kv::fit {

// Straight pieces between the points. Besides plain polylines it serves as the arc-length
// curve of every parametric curve (arc-length fraction -> parameter).
class polyline : public inter2d
{
public:
    polyline(const double* x, const double* y, int n, bool closed, bool parametric, bool normalise);
    // An explicit, open, unscaled polyline that takes over the two tables (the arc-length
    // curve, whose tables are built just for it).
    polyline(std::vector<double>&& x, std::vector<double>&& y);

    double YAtX(double x) override;
    double SlopeAtX(double x) override;
    double SlopeAtParam(double t) override;
    double AngleAtParam(double t) override;
    void PointAtParam(double t, int segment, double& x, double& y) override;
};

// The interpolating cubic spline through the points, free (zero curvature) at open ends,
// periodic when closed; or clamped to given end slopes by the second constructor.
class spline : public inter2d
{
public:
    spline(const double* x, const double* y, int n, bool closed, bool parametric, bool normalise);
    spline(const double* x, const double* y, int n, double startSlope, double endSlope, bool clampStart,
           bool clampEnd, bool parametric, bool normalise);

    double YAtX(double x) override;
    double SlopeAtX(double x) override;
    double SlopeAtParam(double t) override;
    double AngleAtParam(double t) override;
    double SecondDerivAtParam(double t) override;
    void PointAtParam(double t, int segment, double& x, double& y) override;
    double SecondDerivAtX(double x, int k) override;

    // One sixth of the second derivative at every knot, for x (or y over x when explicit)...
    std::vector<double> MomX;
    // ...and for y of a parametric curve (empty when explicit).
    std::vector<double> MomY;
};

// Shared piece formulas; k are the knots, v the values, s the moments, i the segment.
double LinearInterp(const double* k, const double* v, int i, double p);
double LinearSlope(const double* k, const double* v, int i);
double CubicValue(const double* k, const double* v, const double* s, int i, double p);
double CubicSlope(const double* k, const double* v, const double* s, int i, double p);
double CubicSecond(const double* k, const double* s, int i, double p);

// Tridiagonal solve for the moments of an open spline through n points. a and b are the end
// slopes dv/dk used by a clamped end; a free end has zero curvature.
void SolveSplineMoments(int n, const double* k, const double* v, double* s, double a = 0, double b = 0,
                        bool clampStart = false, bool clampEnd = false);
// Cyclic solve for a closed spline of n distinct points and n + 1 knots; fills s[0..n].
void SolvePeriodicMoments(int n, const double* k, const double* v, double* s);

} // namespace kv::fit
