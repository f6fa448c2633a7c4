#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The arithmetic and text rules of the parameter editor that need no window: packing of the
// right-hand-axis styles as the Block page forms them, the time-format chooser, the input mask
// of time limits, the line-list form of one-line texts and the alignment of an origin code.

// ---- right-hand-axis style codes ---------------------------------------------------------------

// The packed mark code of a side shown in the controls: kind * 1000000 + size * 1000 + width,
// summed in floating point and truncated toward zero (spin values are whole numbers, so this is
// the integer code). A list without a selection (kind -1) must not reach here: the page puts the
// row's value in its place first, because -1 would spill into the size and width fields.
std::int32_t EncodeShownMarkCode(int kind, double size, double width);
// type * 100000000 + curve * 1000000 as an integer plus width * 1000 + pitch in floating point,
// truncated toward zero.
std::int32_t EncodeShownLineCode(int type, int curve, double width, double pitch);

// ---- time-format chooser ---------------------------------------------------------------------

// The twelve example texts of the chooser, all of one moment (Tuesday 4 March 1997, 13:30:55.456).
extern const std::array<QString, 12> TimeFormatExamples;
// The date-time format text that writes an example: its numbers, names and half-day markers
// replaced by the pattern letters that produce them, Japanese date words quoted.
QString TimeFormatFromExample(const QString& example);

// ---- time limits -----------------------------------------------------------------------------

// The mask of a formatted date-time text: every decimal digit a required digit "0", every other
// character itself, and four optional characters "cccc" appended when the text has no ".", room
// for fractional seconds.
QString TimeEditMask(const QString& text);
// A date format (FormatDateTime's letters) that writes the year with four digits: a year of
// one or two digits read back would land in the century nearest to today, not in its own.
// Quoted text and the era's year stay as they are.
QString WithFourDigitYears(const QString& dateFormat);

// ---- line lists ------------------------------------------------------------------------------

// A one-line text as lines: the two characters backslash and n separate lines; a backslash
// followed by any other character keeps both characters in the line and that character never
// starts a separator. An empty text, or one that ends in a separator, gives an empty last line.
// The lines are taken as they stand, quotes included, so joining them gives the text back.
QStringList SplitEscapedLines(const QString& text);
// The lines joined with the two characters backslash and n; no lines give the empty text.
QString JoinEscapedLines(const QStringList& lines);

// ---- origin codes ----------------------------------------------------------------------------

enum class TLineAlign
{
    Left,
    Centre,
    Right
};
// Horizontal part of an origin code (code mod 3): 0 left, 1 centre, 2 right; any other code
// (no item selected) gives left.
TLineAlign AlignOfOrigin(int code);
