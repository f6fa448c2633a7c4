#pragma once

// The curve family that the renderer samples to draw smoothed and fitted curves.
//
// Every curve keeps its points divided by a power of ten per axis (XScale, YScale), so that
// the numerics see values of order one whatever the data's units; every operation that
// hands a coordinate or a slope back multiplies the scales in again.
//
// Two modes: explicit curves are functions y(x) over the points' x values; parametric curves
// (and every closed curve) have x and y as functions of a parameter t in 0..1 that advances
// by the same amount from one point to the next. Parametric curves also carry an arc-length
// curve (ArcParam) that makes the renderer's parameter run at even speed along the curve.
//
// No operation raises an error: degenerate input gives defined values and sets OutOfRange.

#include <memory>
#include <vector>

namespace kv::fit {

// Divides src by the power of ten that brings its largest magnitude to order one (when
// normalise is set) and writes the result to dst. Returns the divisor (1 when not
// normalising or when every value is 0). minOut/maxOut receive the extremes when given.
double ScaleToDecade(double* dst, const double* src, int n, bool normalise, double* minOut = nullptr,
                     double* maxOut = nullptr);

// The divisor of ScaleToDecade without writing the scaled values.
double DecadeOf(const double* src, int n, bool normalise, double* minOut = nullptr, double* maxOut = nullptr);

// Removes repeated points in place and returns the new count. A point repeats its predecessor
// when their x are equal (explicit) or both x and y are equal (parametric); of a run of repeats
// the last point stays. A closed curve whose last point equals its first loses the last one.
int RemoveDuplicatePoints(double* x, double* y, int n, bool closed, bool parametric);

class polyline;

class inter2d
{
public:
    virtual ~inter2d();

    inter2d(const inter2d&) = delete;
    inter2d& operator=(const inter2d&) = delete;

    // Virtual interface, in the order the family overrides it.
    virtual double YAtX(double x);
    virtual double SlopeAtX(double x);
    virtual double SlopeAtParam(double t);
    virtual double AngleAtParam(double t);
    virtual double SecondDerivAtParam(double t);
    virtual void PointAt(double u, double& x, double& y);
    virtual void PointAtParam(double t, int segment, double& x, double& y);
    virtual double SlopeAt(double u);
    virtual double AngleAt(double u);
    virtual double SecondDerivAtX(double x, int k);
    virtual double SecondDerivAt(double u);

    double ArcParamAt(double s);
    double MapParam(double u) const;
    static double ClampParam(double t);
    int SegmentOfParam(double t);
    int SegmentOfValue(double v, const std::vector<double>& a);
    bool IsOutOfRange() const;
    double PolylineLength() const;
    std::unique_ptr<polyline> MakeArcLengthParam(int k);
    double FindParamForX(double& x, double& y, int k, bool byY);

    bool HasParam() const { return HasT; }

    std::vector<double> X;
    std::vector<double> Y;
    std::vector<double> T; // meaningful only when HasT
    int PointCount = 0;
    std::unique_ptr<polyline> ArcParam;
    double XScale = 1;
    double YScale = 1;
    int Closed = 0;
    bool OutOfRange = false;

protected:
    // The empty initialisation: no points, no parameter.
    inter2d();
    // Copies and normalises the points, removes repeats and sets up the uniform parameter.
    // wrap: how many leading points a closed curve repeats behind its end; extra: room for
    // points a constructor inserts afterwards.
    inter2d(const double* x, const double* y, int n, bool closed, bool parametric, bool normalise, int wrap,
            int extra);

    // Records whether X is strictly increasing over the segment range, which lets segment
    // searches on X bisect instead of scanning: the arc-length curve of a long spline has
    // hundreds of thousands of entries and is searched for every sampled point. Constructors
    // that move points after the base construction call it again.
    void NoteXOrder();

    // The explicit position of a parameter (the fraction of the x range) and its segment.
    int ExplicitSegment(double t, double& p);
    // The part of PointAtParam that does not depend on the kind of piece: clamps t and answers
    // curves without segments (too few points) and explicit curves, returning true then;
    // otherwise finds the segment when it is -1 and leaves the piece to the caller.
    bool PointAtParamWithoutSegments(double& t, int& segment, double& x, double& y);

    bool HasT = false;

private:
    bool XIncreasing = false;
};

} // namespace kv::fit
