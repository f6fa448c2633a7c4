#pragma once

#include "scale/AxisRecord.h"

#include <QString>

#include <vector>

// Tick values and tick-label texts of a loaded and placed axis record (AxisRecord.h).
// The axis drawing asks for the major and minor tick values, maps them to the page and asks
// for the label texts; nothing here paints.

// Bits of TDrawAxis::LabelDecimals on a time axis, set by PrepareTickFormat.
namespace TimeLabelFlags {
constexpr int PitchYear = 0x1;         // Pitch >= 364 days
constexpr int PitchMonth = 0x2;        // Pitch >= 27 days
constexpr int PitchDay = 0x4;          // Pitch >= 1 day
constexpr int PitchHour = 0x8;         // the time-of-day part of Pitch has an hour
constexpr int PitchMinute = 0x10;      // ... a minute
constexpr int PitchSecond = 0x20;      // ... a second
constexpr int PitchMSecond = 0x40;     // ... a millisecond
constexpr int SameDay = 0x80;          // Min > 1, and Min and Max fall on the same calendar day
constexpr int SameYear = 0x100;        // Min > 1, and Min and Max fall in the same calendar year
constexpr int PitchSubMSecond = 0x200; // Pitch below a millisecond: labels show the digits it needs
} // namespace TimeLabelFlags

// A tick list longer than this is refused rather than walked: a user's pitch far below the
// range would otherwise make a drawing take minutes.
constexpr int MaxTickCount = 10000;

// t moved to the next tick boundary of the unit of the axis' pitch (year, month, day, hour,
// minute, second, millisecond); t itself on an axis that is not a time axis. A t whose boundary
// lies outside the years 1 to 9999, or a pitch below half a millisecond, gives t unchanged.
double SnapTimeTick(const TDrawAxis& axis, double t);

// The ticks of an axis as axis values (decades on a Log axis), in order along the axis from Min
// to Max. `count` 0 or 1 asks for the major ticks; a negative count means the axis' SubCount; a
// count above 1 asks for the minor ticks of that many sub-divisions, leaving out the places of
// the majors. On a Log axis a minor request gives the 2..9 multiples of each decade whatever the
// count. Time ticks start on a boundary of their unit (the first of a month, a whole hour) and
// step on by the pitch; the label of a tick is FormatTickLabel of its value, which moves it onto
// its unit's boundary (SnapTimeTick).
//
// The list is empty when there is nothing to tick: a zero or non-finite step, a negative
// SubCount asked for by a negative count, a time pitch below half a millisecond. When the axis
// would have more than MaxTickCount ticks the list is empty and *tooMany (when given) is set,
// so that a caller can say why the axis has no ticks.
std::vector<double> TickValues(const TDrawAxis& axis, int count, bool isX, bool* tooMany = nullptr);

// The major ticks of an axis, which carry the labels and the grid lines, and its minor ticks
// between them (the axis' SubCount sub-divisions, or the multiples of a Log axis' decades).
struct TAxisTicks
{
    std::vector<double> Major;
    std::vector<double> Minor;
};
TAxisTicks AxisTicks(const TDrawAxis& axis, bool isX);

// The values of an axis whose labels stand at another axis' `count` major ticks (the right-hand
// axis beside the Y ticks of its panel): steps of its own MajorTickStep, the last of them the
// last step at or below its Max.
std::vector<double> FollowingTickValues(const TDrawAxis& axis, std::size_t count, bool isX);

// The page positions of axis values through the axis mapping: x from ValueToX when isX, else y
// from ValueToY. A tick value of a linear axis stands where the whole number of pitches (or of
// sub-steps) it is lies (TickValueExtended).
std::vector<int> PagePositions(const TDrawAxis& axis, const std::vector<double>& values, bool isX);
// The value a tick of a linear axis stands for, in extended precision: the whole number of
// pitches of the decimal text of the pitch (0.2, not the double nearest it), or of the major
// step of a pitch as long as the axis (a power of ten of its steps), or of sub-steps, nearest
// the double, where the double lies within the rounding of the tick arithmetic of it
// (a few units in its last place). Near 1e14 a step of 0.2 is a dozen of those units, and the
// doubles stand up to a unit off the multiples their labels name. Other values as they are.
long double TickValueExtended(const TDrawAxis& axis, double value);

// The page positions of TickValues into `list`, answering the value of the first major tick
// (for a request of majors), else Min.
double TickPositions(const TDrawAxis& axis, std::vector<int>& list, int count, bool isX,
                     bool* tooMany = nullptr);

// Decades per major tick of a logarithmic axis: 1 while every decade has room for its label
// (on Y the axis' LabelSpacing, 8 mm when none is set; on X 10 mm, and 3 mm more for each
// character of the decade beyond two), else 2, 5, 10, 20, 50,
// ... so that the labels fit; 1 on other axes. The major ticks, their grid lines and their labels
// stand at that step. Minors are the multiples 2..9 of each decade while decades
// are labelled, and also beside the unlabelled whole decades while a decade is at least 5 mm long.
int LogDecadeStep(const TDrawAxis& axis, bool isX);
// The power of ten by which the majors of a linear axis step over its Pitch: 1, or where the
// axis spans more pitches than it has millimetres (a given pitch far finer than its range) the
// least power of ten that leaves no more majors than that, and where it spans less than one
// and a half (a given pitch as long as the range) the tenth, hundredth, ... that gives two.
// A time axis steps otherwise than by its Pitch only where it spans more pitches than the tick
// lists hold (a right-hand time axis beside a panel of a given pitch far finer than its range)
// or less than one and a half, by the same powers of ten; its majors then stand at whole
// multiples of that step from midnight.
double FineStepMultiple(const TDrawAxis& axis);
// The axis value between two major ticks: Pitch, times LogDecadeStep on a logarithmic axis and
// FineStepMultiple on a linear or time one.
double MajorTickStep(const TDrawAxis& axis, bool isX);

// Decides, once per drawing and axis, how its labels are written: LabelExponent and
// LabelDecimals of a numeric axis (kind Normal(Auto) always uses an engineering exponent, the
// other kinds only when the pitch's shortest text is in scientific notation), the
// TimeLabelFlags of a time axis.
void PrepareTickFormat(TDrawAxis& axis);

// The label at an axis value, in rich-text markup ("^" raises the exponent, the two characters
// "\n" break the line):
//   Log:    "10^" and the decade (10^3, 10^-2);
//   time:   the snapped moment in a date-time pattern built from the TimeLabelFlags (the first
//           label, fullDate, shows the whole short date), or in timeFormat on kind
//           Time(user format) when that is not empty (the drawing option TimeFormat);
//   others: value / 10^LabelExponent with LabelDecimals decimals (thousands separators on kind
//           Normal(number)), followed by "*10^" and the exponent when there is one.
// Separators and date patterns follow the program's format settings.
QString FormatTickLabel(const TDrawAxis& axis, double value, bool fullDate,
                        const QString& timeFormat = QString());
