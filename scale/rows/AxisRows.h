#pragma once

#include "data/Equation.h"
#include "scale/AxisRecord.h"

#include "platform/rtl/StringList.h"

#include <QString>

#include <optional>

// The scale operations on the cell texts of one axis-table row (a list of its cells, cell 0
// first; cells beyond the list read as empty). Numbers are read with the program's cell
// conversion StrToValue, so dates and times are allowed; chosen numbers are written with the
// default float-to-text conversion, counts as decimal digits. A cell that holds an expression
// is computed by the evaluator of the working row (TWorkingAxisRow::Evaluate); the forms that
// take a bare list of cells have none, and such a cell reads as its fallback there.

// Whether the text of an end of an axis names a moment (a date or a time) rather than a number
// or an expression.
bool NamesMoment(const QString& text);

// The value an end of an axis given as text stands for, `fallback` where the text is none. A
// time axis counts days on through the years before 1900, where a date-time holds its time of
// day apart from its day: a moment named for such an axis (`timeAxis`) is turned into that
// count, so it lands where the axis' label names it. A number is the axis' own value as it
// stands, and so is a moment on any other axis.
double AxisEndValue(const QString& text, bool timeAxis, double fallback, TEvaluateEquation evaluate);

// Why an axis row changed from `before` to `after` would not keep the ends it was given as
// given (empty when it would, and when none of its kind, automatic flags, ends and pitch
// changed). The range would replace them at the next drawing without a word: fixed ends of one
// value (moved a unit apart), a fixed pitch of a logarithmic axis other than 1 (decades are its
// only step), a fixed end of a logarithmic axis not above 0 (drawn from 1).
QString AxisEndsRefusal(const TStringList& before, const TStringList& after, TEvaluateEquation evaluate);

// Loads an axis record from a row (title cell 2; factor 3, fallback 1; offset 4, fallback 0;
// maximum 6, minimum 7, pitch 8, each with fallback MissingValue; sub-divisions 9, fallback 5;
// kind 10, fallback 0; mean count 13, fallback 0), then as ReadAxisRow of AxisRecord.h.
bool ReadAxisRow(TDrawAxis& axis, const TStringList& row, const TDrawAxis* yAxis);

// The nice range of the row (NiceRange.h) written into its cells: pitch, ends and count where
// the choice differs from the cells. `intervals`, `linked` and `linkedSubCount` as in
// TNiceRangeRequest; dataMin and dataMax replace the ends whose automatic bits are set, and
// invalidValueCheck is the project's validity limit of values (TNiceRangeRequest's).
//
// False, with the row untouched, when no scale can be formed. The ordinary cases (no data for
// an automatic end, a logarithmic axis without a positive maximum) leave *message empty; a
// kind, flag or sub-division cell that is not an integer, a time range beyond the calendar and
// a range that yields no pitch set *message (when given) to a text for the user.
//
// linkedY: for a right-hand axis, the loaded Y record of its panel (TNiceRangeRequest::LinkedY).
bool NiceAxisRange(TStringList& row, int intervals, bool linked, int linkedSubCount, double dataMin,
                   double dataMax, double invalidValueCheck, QString* message = nullptr,
                   const TDrawAxis* linkedY = nullptr);

// The numbers a drawing chose for the cells of one axis row. They stay numbers from the
// ranging to the mapping and become text only when written to the table; an end keeps the
// pitch its text takes its digits from (RangeEndText).
struct TAxisRowChoice
{
    std::optional<double> Min;
    std::optional<double> Max;
    std::optional<double> Pitch;
    std::optional<int> SubCount;
    double MinTextPitch = 0;
    double MaxTextPitch = 0;
    // A logarithmic range stopped at the last decade a double holds while the data reach
    // further (TNiceRangeResult): no cell's news, the page's.
    bool AboveDecades = false;
    bool BelowDecades = false;
};

// An axis row as a drawing works on it: the cells as the table holds them, with the numbers
// chosen so far laid over them. The table itself is not touched.
struct TWorkingAxisRow
{
    TStringList Cells;
    TAxisRowChoice Chosen;
    // The evaluator of the document the row belongs to; null: no cell has an expression's value.
    TEvaluateEquation Evaluate = nullptr;
};

// The text a cell of the working row has once the choices are written: a chosen number's text
// (ends with RangeEndText, the pitch with the default float-to-text conversion, the count in
// decimal digits), else the cell as it stands.
QString WorkingCellText(const TWorkingAxisRow& row, int col);

// The working forms of ReadAxisRow and NiceAxisRange: chosen numbers are read as they are, the
// other cells as above; a choice lands in row.Chosen instead of the cells.
bool ReadAxisRow(TDrawAxis& axis, const TWorkingAxisRow& row, const TDrawAxis* yAxis);
bool NiceAxisRange(TWorkingAxisRow& row, int intervals, bool linked, int linkedSubCount, double dataMin,
                   double dataMax, double invalidValueCheck, QString* message = nullptr,
                   const TDrawAxis* linkedY = nullptr);

// Writes the chosen cells' texts into the row (cells beyond its end are added).
void WriteChosenCells(const TAxisRowChoice& chosen, TStringList& row);

// The text of an axis end in the cells: the usual 15 significant digits, or up to 17 where
// those would read back off by more than a ten-thousandth of the axis' pitch.
QString RangeEndText(double value, double pitch);
