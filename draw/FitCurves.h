#pragma once

#include <QChar>
#include <QPoint>
#include <QStringList>

struct TDrawPass;

struct TDrawAxis;

// Fitted and interpolated curves of a block: least-squares polynomials, splines and B-splines
// sampled adaptively into straight chords in page units, and the fit-result text that the
// least-squares curves write (the scaling and the coefficients of each fit).

// The kind a run of n points is drawn as: fewer than three points are a polyline, a
// least-squares degree the points cannot carry is lowered to n - 1, and a B-spline of fewer
// than five points is drawn as the spline of the same closure. A kind outside 0..12 (only a
// hand-edited project has one) is drawn as an open polyline.
int EffectiveCurveKind(int curveKind, int count);
inline bool IsLsqKind(int curveKind)
{
    return curveKind >= 2 && curveKind <= 8;
}

// The curve of a least-squares, spline or B-spline run (an effective kind 2..12) through the
// points in axis space, clipped to the panel of the axis. A chord is accepted when the curve
// at the middle of its parameter span and at its first quarter lie closer than the drawing
// option delta (at least 1) to it; each accepted chord doubles the next trial span. A fit
// appends its scaling and coefficient lines to the memo (when given).
void DrawSampledCurve(TDrawPass& pass, int lineType, int kind, int pitch, QStringList* memo,
                      const TDrawAxis& axis, int count, const double* xs, const double* ys);

// The two-point segment of a least-squares kind, lengthened by the drawing option LSQcrv
// percent of it at each end.
void ExtendLsqSegment(TDrawPass& pass, QPoint& p0, QPoint& p1);

// For a least-squares kind the header that names the axes of the fit: an empty line, the X
// axis ("log  " before the title of a logarithmic one) and the axis the block is drawn on,
// letter Y or R. Other kinds write nothing.
void WriteLsqHeader(TDrawPass& pass, int curveKind, QChar letter, const TDrawAxis& axis, QStringList* memo);
