#pragma once

#include <cmath>

// The marks a cell holds when it holds no number, and the one test of whether a value counts.
//
// The marks are ordinary doubles, and the user may raise the validity limit above them: a test
// of the magnitude alone would then draw a blank cell as a point at 1.34e40, stretch the axis
// to it and hand it to fits and equations. Every judge of validity goes through IsValidValue,
// which knows the marks, so no limit turns them into values.

// The value stored in a cell that holds no value and returned by every operation that cannot
// give one. Its negation seeds running maxima and marks a calculated column whose equation
// must wait for a later calculated column.
constexpr double MissingValue = 1.343348e40;

// What a book's value getters give for a place without a number: no cell, or a text cell. A
// book's rows keep it in their tables as it came.
constexpr double SheetNoValue = 1e308;

// The default of the drawing option InvalidValueCheck: the magnitude limit of valid values.
inline constexpr double DefaultInvalidValueCheck = 1e20;

// Whether x is one of the marks above, of either sign (the negated missing value seeds maxima
// and marks a deferred equation): no number at any limit. A value read from a file that happens
// to equal a mark reads as that mark.
inline bool IsNoNumber(double x)
{
    const double a = std::fabs(x);
    return a == MissingValue || a == SheetNoValue;
}

// A value counts (for extremes, ranges, drawing, fits, equations and counts) when its magnitude
// is below the limit, the drawing option InvalidValueCheck of the project it belongs to, and it
// is no mark of a cell without a number; NaN never counts.
inline bool IsValidValue(double x, double limit)
{
    return -limit < x && x < limit && !IsNoNumber(x);
}

// Whether x is a number whose magnitude reaches the limit: a value the drawing leaves out and
// says so. The marks hold no number and NaN reaches nothing.
inline bool IsBeyondLimit(double x, double limit)
{
    return std::fabs(x) >= limit && !IsNoNumber(x);
}
