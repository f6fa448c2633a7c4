#pragma once

#include <QString>

#include <array>

// The layout of the three tables that describe a graph, and the codes stored in their cells.
//
// The graph is held as text in three string grids of the selection model (TGraphModel):
//
//   StrGridAxis   14 columns, 2 fixed columns, no fixed row. Rows 0 to 4 are the user
//                 equations A to E, every row from 5 on is one data column of the current
//                 data-file format. Row r of this table is column r of every block's data
//                 table (TDoubleTbl), so the equations are table columns 0 to 4.
//   StrGridBlock  21 columns, 1 fixed column. Row 0 is the template row (the style a new block
//                 gets), rows from 1 on one data block each. Row 0 is a fixed row exactly while
//                 the table holds at least one block row.
//   StrGridPos    14 columns, no fixed column, 1 fixed row. Row 0 holds the captions, rows
//                 from 1 on are page layouts (draw formats).
//
// Every cell is text: numbers are parsed with a default wherever they are read. The renderer,
// the axis scaling, the data reading, the dialogs and the project file read and write the
// cells through the column numbers of this folder (this header, model/BlockTable.h and
// model/PageTable.h) and nothing else.

// ---- axis table (StrGridAxis) ----------------------------------------------------------------

struct TAxisRow
{
    // "A" to "E" for the equation rows, the decimal r - 4 for row r >= 5 ("1", "2", ...).
    static constexpr int Tag = 0;
    // Marker of the axis the row feeds ("X", "Y1".."Y5", "R1".."R5", "Z") or empty. Display
    // only: the assignment itself lives in the axis fields of TGraphModel.
    static constexpr int AxisMark = 1;
    // Axis title; a line break inside is kept as the two characters "\n".
    static constexpr int Title = 2;
    // Every value v of the column is drawn as Factor * v + Offset (StrToValue, fallbacks 1, 0).
    static constexpr int Factor = 3;
    static constexpr int Offset = 4;
    // Automatic-range bits (TAxisAuto), decimal.
    static constexpr int AutoFlags = 5;
    // Maximum, minimum and major tick step (days on time axes): number, date or time text;
    // MissingValue means not set.
    static constexpr int Max = 6;
    static constexpr int Min = 7;
    static constexpr int Pitch = 8;
    // Minor divisions per major step, decimal.
    static constexpr int SubCount = 9;
    // TAxisKind, decimal 0 to 5.
    static constexpr int Kind = 10;
    // The two keys the data reader declared the column with: for fixed-column text the 0-based
    // positions of the field's opening and closing mark in the header line, for binary records
    // the value-type entry and 0, for the other formats the 0-based column index and 0.
    static constexpr int SourceCol = 11;
    static constexpr int SourceEnd = 12;
    // Neighbours on each side averaged into every drawn point, decimal.
    static constexpr int MeanCount = 13;

    static constexpr int ColCount = 14;
    static constexpr int FixedCols = 2;
    // Rows of the user equations A to E; data-column rows follow.
    static constexpr int EquationRows = 5;
};

// Bits of TAxisRow::AutoFlags: which parts of the scale are chosen from the data.
namespace TAxisAuto {
constexpr int Min = 0x1;
constexpr int Max = 0x2;
constexpr int Pitch = 0x4;
constexpr int SubCount = 0x8;
constexpr int All = 0xF;
} // namespace TAxisAuto

// TAxisRow::Kind. Kinds 0, 3 and 4 are scaled alike and differ only in their tick labels.
enum TAxisKind : int
{
    akNormalAuto = 0,   // "Normal(Auto)"
    akLog = 1,          // "Log": decades, values <= 0 not shown
    akTimeAuto = 2,     // "Time(Auto)": date-time numbers
    akNormalFixed = 3,  // "Normal(fixed)"
    akNormalNumber = 4, // "Normal(number)"
    akTimeUser = 5,     // "Time(user format)": labels in the drawing option TimeFormat
};
inline constexpr int AxisKindCount = 6;
// The names of the kinds, by code, as the parameter editor lists them.
inline const std::array<QString, AxisKindCount> AxisKindNames = {
    QStringLiteral("Normal(Auto)"),   QStringLiteral("Log"),
    QStringLiteral("Time(Auto)"),     QStringLiteral("Normal(fixed)"),
    QStringLiteral("Normal(number)"), QStringLiteral("Time(user format)"),
};

// ---- the axis set ----------------------------------------------------------------------------

// The twelve axes, in the fixed order in which a row or a label is mapped back to its axis.
enum class TAxisId
{
    X,
    Y1,
    Y2,
    Y3,
    Y4,
    Y5,
    R1,
    R2,
    R3,
    R4,
    R5,
    Z
};
inline constexpr int AxisIdCount = 12;
inline constexpr int PanelCount = 5;
// "X", "Y1".."Y5", "R1".."R5", "Z", by TAxisId.
inline QString AxisMarker(TAxisId axis)
{
    const int i = static_cast<int>(axis);
    if (axis == TAxisId::X)
        return QStringLiteral("X");
    if (axis == TAxisId::Z)
        return QStringLiteral("Z");
    if (i <= static_cast<int>(TAxisId::Y5))
        return QStringLiteral("Y") + QString::number(i);
    return QStringLiteral("R") + QString::number(i - static_cast<int>(TAxisId::Y5));
}
// The Tag of the axis' menu item: X 0, Y1..Y5 1..5, R1..R5 -1..-5, Z 100.
inline int AxisMenuTag(TAxisId axis)
{
    const int i = static_cast<int>(axis);
    if (axis == TAxisId::X)
        return 0;
    if (axis == TAxisId::Z)
        return 100;
    if (i <= static_cast<int>(TAxisId::Y5))
        return i;
    return -(i - static_cast<int>(TAxisId::Y5));
}
// The axis of a menu Tag; false for any other Tag.
inline bool AxisFromMenuTag(int tag, TAxisId& axis)
{
    for (int i = 0; i < AxisIdCount; ++i) {
        if (AxisMenuTag(static_cast<TAxisId>(i)) == tag) {
            axis = static_cast<TAxisId>(i);
            return true;
        }
    }
    return false;
}
