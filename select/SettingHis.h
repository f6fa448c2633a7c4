#pragma once

#include "data/Equation.h"
#include "select/GraphTables.h"

#include <QString>

#include <array>

class TMemIniFile;
class TStringList;
class TStringGridModel;

// One axis of a tab's snapshot: the axis-table row that feeds it and a copy of that row's
// scale cells.
struct TAxisScaleRec
{
    // -1 for none; for X the hidden-axis marker 10000 is added while the X scale is hidden.
    int Row = -1;
    double Factor = 0.0;
    double Offset = 0.0;
    int AutoFlags = 0;
    double Max = 0.0;
    double Min = 0.0;
    double Pitch = 0.0;
    int SubCount = 0;
    int Kind = 0;
    int MeanCount = 0;
};

// The row of the axis table a record reads and writes: its row without the hidden-axis marker.
constexpr int HiddenAxisMarker = 10000;

// What makes one graph tab's picture its own; everything else (the tables themselves, the
// equations, the annotations, the other drawing options) is shared by every tab.
class TSettingHis
{
public:
    TSettingHis() = default;
    virtual ~TSettingHis() = default;

    TAxisScaleRec ScaleX;
    std::array<TAxisScaleRec, PanelCount> ScaleY{};
    std::array<TAxisScaleRec, PanelCount> ScaleR{};
    // The layout row of the page (the first layout is row 1).
    int DrawFormat = 0;
    int BlockLeft = 0;
    int BlockTop = 0;
    // Block list shown: 1, hidden: 0, unchanged: -1.
    int ShowBlock = 0;
    // Comma texts of the "sw" column of the three annotation grids, header row first.
    QString LegendOnText;
    QString LegendOnArrow;
    QString LegendOnFile;
    QString TitleU;
    QString TitleL;
    int splitRatio = 0;
    // Comma texts of the keys of the blocks switched on, and of all other blocks.
    QString onList;
    QString offList;

    // A snapshot with no X row applies nothing; the tab it belongs to shows no caption.
    bool IsEmpty() const { return ScaleX.Row < 0; }
    // The records in the order the project file lists them: X, Y1, R1, Y2, R2, ... Y5, R5.
    std::array<TAxisScaleRec*, 11> FileOrder();
};

// The cell values of the record's row (Row modulo the hidden-axis marker) of the axis table;
// nothing when Row is below 0. A row beyond the table reads as empty cells; `evaluate` computes
// the cells that hold an expression.
void ReadAxisScaleFromGrid(TAxisScaleRec& rec, const TStringGridModel& axisGrid, TEvaluateEquation evaluate);
// Writes the record's scale cells into its row; nothing for a row below 0 or beyond the table.
void WriteAxisScaleToGrid(const TAxisScaleRec& rec, TStringGridModel& axisGrid);
// Appends the nine scale values when the record has a row.
void AxisScaleToList(const TAxisScaleRec& rec, TStringList& list);
// Takes the record's values from the front of the list (nine per axis, eight in lists written
// before automatic flags were stored); the record first takes what the axis table holds.
// valuesPerAxis is 8 or 9 when the caller knows the list's layout; any other value lets what
// is left of the list decide (not a multiple of nine: eight).
void ListToAxisScale(TAxisScaleRec& rec, TStringList& list, const TStringGridModel& axisGrid,
                     TEvaluateEquation evaluate, int valuesPerAxis = 0);

// The per-tab keys of one tab in `section`. The X row is written with the tab's own
// hidden-axis marker, as captured when the tab was last left.
void WriteSettingHis(const TSettingHis& his, TMemIniFile& ini, const QString& section, int n,
                     const QString& caption);
// The line WriteSettingHis writes under the History key of tab n, which holds the caption.
QString SettingHisHistoryLine(const TSettingHis& his, int n, const QString& caption);
// The annotation switches as a tab keeps them: the comma texts of column 0 of the text, arrow
// and image tables, in that order.
using TLegendOnLists = std::array<QString, 3>;
// The widest line the History key of tab n may come to hold under this caption while the
// annotation tables stand as `shown` (what a capture of the graph would take): its numbers at
// their widest, and each switch list, entry by entry, the longer of the tab's own and the
// shown one, each entry at least as wide as "off". A tab takes the shown lists whenever it is
// left, so a name that fits this line keeps its record savable through every toggle, move or
// tab change; only a new annotation makes it longer.
QString SettingHisWidestHistoryLine(const TSettingHis& his, int n, const QString& caption,
                                    const TLegendOnLists& shown);
// The line WriteSettingHis writes for tab n's upper or lower page title.
QString SettingHisTitleLine(bool upper, int n, const QString& title);
// What ReadSettingHis found besides the snapshot.
struct TSettingHisRead
{
    // Empty when the History list could not be read whole.
    QString Caption;
    // The X row's marker: 1 shown, 0 hidden, -1 no X row (the check stays as it is).
    int ShowXAxis = -1;
};
// Reads tab n's keys; a missing split ratio takes currentSplitRatio. The X row keeps its
// hidden-axis marker. A History list that breaks off keeps what was read so far and gives no
// caption.
TSettingHisRead ReadSettingHis(TSettingHis& his, const TMemIniFile& ini, const QString& section, int n,
                               int currentSplitRatio, const TStringGridModel& axisGrid,
                               TEvaluateEquation evaluate);
