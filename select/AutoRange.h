#pragma once

#include <QString>

class TGraphModel;
class TStringGridModel;
struct TDocumentEdit;
struct TAxisRowChoice;
struct TDrawAxis;
struct TWorkingAxisRow;

// The automatic range of one axis before a drawing: the smallest and the largest valid value
// of the axis' column over the switched-on blocks of the model (the extremes each block's
// data table keeps, and its rows only where those do not map in order: an extreme not
// positive on a logarithmic axis, one before 1900 on a time axis), mapped through the row's
// factor and offset, handed to
// NiceAxisRange (AxisRows.h) together with the caller's interval target, and the chosen
// maximum, minimum, pitch and sub-division count written into the axis-table row.
//
// `axisRow` is the row of the axis table (and the column of every block's table); `intervals`
// the target number of major intervals; `linked` is true for a right-hand axis that takes
// `linkedSubCount` (its Y axis' sub-division count, -1 when that Y axis is logarithmic) as its
// own. A block is switched on when its switch cell is exactly "on"; a block without a table, or
// whose table was made before the axis table had that row, has nothing to give and is passed
// over. On a logarithmic axis (kind Log, or linkedSubCount < 0) only mapped values above 0
// count: a block reaching 0 or below ranges the axis over its positive values.
//
// False, with nothing written, when no range can be formed (see NiceAxisRange); an axis row
// outside the table, and a kind cell that is not an integer, fail with *message (when given)
// saying so.
//
// linkedY: for a right-hand axis, the loaded Y record of its panel, beside which the range
// is made to hold the data (NiceAxisRange).
bool AutoRangeAxis(TGraphModel& model, int axisRow, int intervals, bool linked, int linkedSubCount,
                   QString* message = nullptr, const TDrawAxis* linkedY = nullptr);

// The same on a working row (scale/rows/AxisRows.h) of the model's axis row axisRow: the cells
// are read from it and the choice lands in it; the model is only read.
bool AutoRangeAxis(const TGraphModel& model, TWorkingAxisRow& row, int axisRow, int intervals, bool linked,
                   int linkedSubCount, QString* message = nullptr, const TDrawAxis* linkedY = nullptr);

// Adds a choice for an axis-table row to an edit of that table: the cells whose text changes
// (ends, pitch, sub-divisions), as cells the drawing sets. A row outside the table adds nothing.
void AddAxisChoice(TDocumentEdit& edit, const TStringGridModel& axes, int axisRow, const TAxisRowChoice& chosen);
