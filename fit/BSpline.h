#pragma once

#include "fit/Inter2d.h"

namespace kv::fit {

// Uniform cubic B-spline with the points as control points. The open curve starts at the
// first point and ends at the last; the closed curve is the periodic B-spline of the point
// polygon. Always parametric.
//
// An open curve with fewer than five distinct points leaves the end pieces without the control
// points they need; it is drawn as a cubic spline through the points instead (a polyline
// below three points, which is also what a closed curve of fewer than three becomes).
class bspline : public inter2d
{
public:
    bspline(const double* x, const double* y, int n, bool closed, bool parametric, bool normalise);
    // The B-spline with prescribed end slopes (dy/dx in raw units): a control point is
    // inserted next to each clamped end on the line with that slope.
    bspline(const double* x, const double* y, int n, double startSlope, double endSlope, bool useStart,
            bool useEnd, bool parametric, bool normalise);
    ~bspline() override;

    double YAtX(double x) override;
    double SlopeAtX(double x) override;
    double SlopeAtParam(double t) override;
    double AngleAtParam(double t) override;
    double SecondDerivAtParam(double t) override;
    void PointAt(double u, double& x, double& y) override;
    void PointAtParam(double t, int segment, double& x, double& y) override;
    double SlopeAt(double u) override;
    double AngleAt(double u) override;
    double SecondDerivAtX(double x, int k) override;
    double SecondDerivAt(double u) override;

    // Weights of the four control points from `first` on, for local parameter u of segment i
    // (the value, its first and its second derivative with respect to u).
    void BasisWeights(int i, double u, int& first, double w[4]) const;
    void BasisSlopeWeights(int i, double u, int& first, double w[4]) const;
    void BasisSecondWeights(int i, double u, int& first, double w[4]) const;
    static double WeightedSum(int first, const double w[4], const std::vector<double>& a);
    void DerivAtParam(double t, int segment, double& dx, double& dy);

    // The curve drawn instead when there are too few points; null for a proper B-spline.
    const inter2d* Fallback() const { return Substitute.get(); }

private:
    enum class Basis
    {
        Value,
        Slope,
        Second
    };
    void Weights(Basis kind, int i, double u, int& first, double w[4]) const;
    void MakeSubstituteIfTooFew(const double* x, const double* y, int n, bool closed, bool normalise);
    // Answers through the substitute curve and takes over its out-of-range flag.
    template <typename F> double FromSubstitute(F ask)
    {
        const double result = ask(*Substitute);
        OutOfRange = Substitute->OutOfRange;
        return result;
    }
    std::unique_ptr<inter2d> Substitute;
};

} // namespace kv::fit
