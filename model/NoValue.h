#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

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
// and marks a deferred equation): no number at any limit. A number read from a file that
// happens to equal a mark is kept as that mark, and counted (FileNumber below).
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

// Whether the limit reaches a mark (MissingValue or SheetNoValue, either sign): a file's number
// equal to it is then beyond the limit as any number there, else left out as equal to a mark.
inline bool LimitReachesMark(double mark, double limit)
{
    return IsNoNumber(mark) && std::fabs(mark) >= limit;
}

// A number of a data file that equals one of the marks is a value the file holds, yet a cell
// holding it cannot be told from one without a number: the table keeps it as the mark it equals
// (so everything that reads cells reads as before) and counts it beside, and the drawing says
// it left it out. Between the number's conversion and the row's place in its table the reader
// holds it boxed: a NaN whose payload names the mark and its sign. A boxed number is no valid
// value and reaches no limit, so the rule of two valid values a row treats it as the mark.
namespace FileMarks {
constexpr std::uint64_t BoxBits = 0x7FFA4D41524B0000ULL;
constexpr std::uint64_t MarkBit = 1;
constexpr std::uint64_t SignBit = 2;
// The marks a box may name, by its mark bit.
constexpr double Marks[2] = {MissingValue, SheetNoValue};
} // namespace FileMarks

// Whether x is a file's number boxed by FileNumber.
inline bool IsFileMark(double x)
{
    return (std::bit_cast<std::uint64_t>(x) & ~(FileMarks::MarkBit | FileMarks::SignBit)) == FileMarks::BoxBits;
}

// The one passage of every number a reader takes from a file (text, book, binary record) on
// its way into a row: the number itself, or boxed when it equals a mark of either sign. A mark
// that stands for a cell without a number (a text, a blank, an empty book cell) never passes
// here.
inline double FileNumber(double x)
{
    if (!IsNoNumber(x))
        return x;
    const std::uint64_t mark = std::fabs(x) == SheetNoValue ? FileMarks::MarkBit : 0;
    const std::uint64_t sign = x < 0 ? FileMarks::SignBit : 0;
    return std::bit_cast<double>(FileMarks::BoxBits | mark | sign);
}

// The mark a box names, without its sign: MissingValue or SheetNoValue.
inline double FileMarkOf(double boxed)
{
    return FileMarks::Marks[std::bit_cast<std::uint64_t>(boxed) & FileMarks::MarkBit];
}

// The number a box stands for, with its sign: what the cell keeps.
inline double FileMarkValue(double boxed)
{
    const double mark = FileMarkOf(boxed);
    return (std::bit_cast<std::uint64_t>(boxed) & FileMarks::SignBit) != 0 ? -mark : mark;
}
