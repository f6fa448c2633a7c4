#pragma once

#include <QString>

struct TFormatSettings;

struct TViewAxes;

struct TGraphView;

// The axis values under the mouse on the view, read from the axes the last drawing on the view
// returned (TDrawResult::Axes); nothing is drawn.

// Region codes of ShowCursorValues: a horizontal part plus a vertical part.
inline constexpr int RegionInsideX = 100;
inline constexpr int RegionLeftOfX = 1000;
inline constexpr int RegionRightOfX = 2000;
// No layout chosen, or an X axis of length 0.
inline constexpr int RegionNone = -999;

// The texts of the status panels X=, Y= and R=; Changed is false when the panels are to stay
// as they are (no layout chosen).
struct TCursorTexts
{
    bool Changed = false;
    QString X, Y, R;
};

// The values of the X axis, of the Y axis of the panel under the device point (x, y) of the
// view and of that panel's right-hand axis, as status texts and (each when given) as numbers;
// values not found stay MissingValue. Answers the region: horizontal part (RegionInsideX,
// RegionLeftOfX, RegionRightOfX) plus 2k + 1 above panel k (or in the gap above it), 2k + 2
// inside panel k, 2 x panel count + 1 below the last; or RegionNone.
int ShowCursorValues(const TViewAxes& axes, const TGraphView& view, int x, int y, TCursorTexts& texts,
                     double* xOut = nullptr, double* yOut = nullptr, double* rOut = nullptr);

// A date-time value (days since 30 December 1899) as text precise enough for a span of days:
// the short date with the time beyond a year, month/day and time beyond two days, else the
// time, with milliseconds when the time of day is not on a hundredth of a second. A span below
// -1000 means the value itself; another negative span counts by its magnitude.
QString TimeToAxisText(double value, double span);
// The same in the formats and separators of `settings`.
QString TimeToAxisText(double value, double span, const TFormatSettings& settings);
