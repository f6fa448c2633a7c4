#pragma once

#include "model/AxisTable.h"

#include <QString>

#include <array>
#include <cstdint>

// Axis records and the mapping of values to page positions.
//
// A drawing turns each axis-table row it draws into a TDrawAxis (ReadAxisRow), places it on the
// page (SetAxisGeometry) and then maps values through it. Everything here is arithmetic on the
// record: no window, no canvas. Page positions are integers in 0.01 mm from the page's top
// left corner; the drawing primitives turn them into device pixels.

// Kinds (TAxisKind), automatic-range bits (TAxisAuto) and the cells of an axis row (TAxisRow)
// are those of the graph model's tables.

// Mapped positions are clamped to this magnitude, so a value far off the axis still gives a
// coordinate that every device can take after scaling.
constexpr int32_t AxisCoordinateLimit = 21474836;

// The working record of one drawn axis. Max is the value at the far end (top of a panel, right
// end of the X axis), Min at the near end; on a Log axis both are decades (log10 of the value).
// After loading, Pitch carries the sign of Max - Min.
struct TDrawAxis
{
    QString Title;
    double Max = 0;
    double Min = 0;
    double Pitch = 0;     // major tick step in axis units
    int32_t SubCount = 0; // minor divisions per major step
    double Factor = 0;    // value transform Factor * v + Offset
    double Offset = 0;
    int32_t Kind = 0; // TAxisKind
    int32_t MeanCount = 0;
    // Set by PrepareTickFormat: decimals of numeric labels, or on a time axis the
    // TimeLabelFlags bit set (Ticks.h).
    int32_t LabelDecimals = 0;
    int32_t LabelExponent = 0; // engineering exponent of numeric labels, 0 for none
    int32_t PixelOrigin = 0;   // page position of the axis start: left end of X, top of a panel
    int32_t PixelLength = 0;   // page length of the axis
    // Page length one tick label takes along a Y axis with its gap, measured by the drawing in
    // the label font; 0 until it is (the tick rules then take 8 mm). Loading leaves it alone.
    int32_t LabelSpacing = 0;
};

// The numbers of one axis row as ReadAxisRow takes them, already converted from the cells.
// The text-row loader (rows/AxisRows.h) fills it with the fallbacks below.
struct TAxisRowValues
{
    QString Title;
    double Factor = 1;
    double Offset = 0;
    double Max = 0;
    double Min = 0;
    double Pitch = 0;
    int32_t SubCount = 5;
    int32_t Kind = 0;
    int32_t MeanCount = 0;
};

inline bool IsLogAxis(const TDrawAxis& axis)
{
    return axis.Kind == akLog;
}
inline bool IsTimeKind(int kind)
{
    return kind == akTimeAuto || kind == akTimeUser;
}
inline bool IsTimeAxis(const TDrawAxis& axis)
{
    return IsTimeKind(axis.Kind);
}

inline double AxisPitch(const TDrawAxis& axis)
{
    return axis.Pitch;
}
inline double AxisMax(const TDrawAxis& axis)
{
    return axis.Max;
}
inline double AxisMin(const TDrawAxis& axis)
{
    return axis.Min;
}
inline double AxisSpan(const TDrawAxis& axis)
{
    return axis.Max - axis.Min;
}
inline int32_t AxisLength(const TDrawAxis& axis)
{
    return axis.PixelLength;
}
// The half length is truncated: origin 1000 and length 15001 give 8500.
inline int32_t AxisCenter(const TDrawAxis& axis)
{
    return axis.PixelOrigin + axis.PixelLength / 2;
}
inline QString AxisTitle(const TDrawAxis& axis)
{
    return axis.Title;
}

void SetAxisGeometry(TDrawAxis& axis, int32_t origin, int32_t length);

// Fills the record from a row's values; PixelOrigin, PixelLength, LabelDecimals and
// LabelExponent stay unless a Y record is given. False when the row cannot be drawn: equal
// maximum and minimum, a zero pitch, or a right-hand axis on a logarithmic panel whose larger
// end is not positive (no decade to align to). The fields read stay in the record either way.
//
// Without a Y record a Log row becomes decades (LogAxisRange). With the placed Y record of the
// same panel the row is a right-hand axis that follows Y: it takes Y's page geometry, is Log
// exactly when Y is, and keeps its own step while its larger end moves onto its own step grid
// plus the fraction by which Y's larger end lies off Y's grid, spanning as many of its steps as
// Y spans of Y's; so its ticks fall on the heights of Y's ticks. Beside a logarithmic panel
// its larger end goes up (never down) to the next place of Y's decade grid, and it spans Y's
// decades or a whole multiple of them, so that the row's whole range stays on the panel; a
// smaller end not above 0 has no place on it.
bool ReadAxisRow(TDrawAxis& axis, const TAxisRowValues& row, const TDrawAxis* yAxis);

// The ends a right-hand row of the given max, min and pitch (its sign already that of
// max - min) takes beside the loaded Y record of a linear panel, as ReadAxisRow loads them.
void FollowPanelSteps(double& max, double& min, double pitch, const TDrawAxis& y);

// Turns Max and Min of a Log record into decades (a value not above 0 becomes decade 0), keeps
// them one decade apart at least, and sets Pitch to +1 or -1.
void LogAxisRange(TDrawAxis& axis);

// Date-times count days since 30 December 1899 with the time of day as the fraction, and that
// fraction is negative before then: -1.25 is 29 December 1899, 06:00, a quarter of a day below
// -1.0, its midnight. A time axis counts on without that break (29 December 1899, 06:00 is
// -0.75), so that a day before 1900 runs forwards like any other; from 30 December 1899 on the
// two are the same number.
double ContinuousDays(double dateTime);
double DateTimeOfDays(double days);

// Data value to axis value: Factor * v + Offset, then log10 on a Log axis and continuous days
// on a time axis. False (the point is
// not drawn) for a value whose magnitude is not below invalidValueCheck (NaN included) and, on
// a Log axis, for a scaled value not above 0; the value may then already be scaled.
bool TransformValue(const TDrawAxis& axis, double& value, double invalidValueCheck);

// Axis value (after TransformValue) to page x or page y; y grows downward, so Max is at the
// top. Computed in extended precision, clamped to +-AxisCoordinateLimit and truncated toward
// zero. A record with Max equal to Min (which the loader never produces) maps everything to
// -AxisCoordinateLimit.
int32_t ValueToX(const TDrawAxis& axis, double value);
int32_t ValueToY(const TDrawAxis& axis, double value);
// The same for a value held in extended precision: a tick that a double cannot hold exactly
// (a multiple of 0.2 near 1e14) is placed where the value its label names lies.
int32_t ValueToXExtended(const TDrawAxis& axis, long double value);
int32_t ValueToYExtended(const TDrawAxis& axis, long double value);
