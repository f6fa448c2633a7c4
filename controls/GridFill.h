#pragma once

#include "platform/rtl/FormatSettings.h"
#include "platform/ui/GridView.h"
#include "platform/ui/GridTypes.h"

#include <QString>

#include <functional>

// Which way the fill handle may be dragged.
enum class TGridFillMode
{
    fmNone,
    fmVertical,
    fmHorizontal,
    fmBoth
};

// How the cells past the edge of a fill are written.
enum TFillKind
{
    fkRepeat = 0,        // the same text again
    fkNumber = 1,        // prefix, zero-padded number, suffix
    fkDateTimeSpace = 2, // yyyy/mm/dd hh:nn:ss
    fkDateTimeT = 3,     // yyyy/mm/dd"T"hh:nn:ss
    fkIsoDateTime = 4,   // yyyy-mm-dd"T"hh:nn:ss
    fkDateSlash = 5,     // yyyy/mm/dd
    fkDateHyphen = 6,    // yyyy-mm-dd
    fkDateDot = 7        // yyyy.mm.dd
};

// A series continued from the edge of a fill: step k writes the value Num + k * Delta.
struct TFillSeries
{
    int Kind = fkRepeat;
    QString Str;  // text before the number, or the whole text to repeat
    QString StrB; // text after the number or date
    double Num = 0;
    double Delta = 0;
    int NumLength = 0;

    // The text for step k; empty when the value cannot be written (a date off the calendar).
    QString Text(int k) const;
};

// A text of one of the fixed date forms: its kind, moment and (25-character form) tail.
bool FillDateTest(const QString& text, int& kind, TDateTime& value, QString& tail);

// Cuts the common prefix and suffix off two texts, so that what stays are the parts that may
// count; a prefix never ends in digits, which belong to the number.
void FillSplitAffixes(QString& a, QString& b, QString& prefix, QString& suffix);

// The series that runs from a to b (b the edge).
TFillSeries FillAnalysePair(const QString& a, const QString& b);

// The series from an edge cell and its inner neighbour (null when the base is one cell deep).
// forward: the fill runs down or right. Ctrl makes a pair copy, and swaps copying and counting
// for a lone cell.
TFillSeries FillPrepareSeries(const QString& edge, const QString* neighbour, bool forward, bool ctrl);

// Writes the series that continues the base range into the rest of the range, in the one
// direction the range extends (down before up before right before left).
void FillSeriesRange(TStringGridModel& grid, TShiftState shift, const TGridRect& base,
                     const TGridRect& range);

// The cells FillSeriesRange writes and their texts, in the order it writes them, given to put
// instead of written.
void FillSeriesCells(const TStringGridModel& grid, TShiftState shift, const TGridRect& base, const TGridRect& range,
                     const std::function<void(int col, int row, const QString& text)>& put);

// The text FillSeriesRange would write into (col, row).
QString FillSeriesHint(const TStringGridModel& grid, TShiftState shift, const TGridRect& base,
                       const TGridRect& range, int col, int row);

// The bottom row a double press on the handle fills down to: along a full block below, or
// alongside a neighbouring column that has text, or nowhere.
int FillAutoExtentBottom(const TStringGridModel& grid, const TGridRect& base);

// Whether a client position lies on the handle at the bottom-right corner of the selection.
bool IsOnFillHandle(const TStringGridView& grid, int x, int y);

// Where a fill drag covers with the mouse over (col, row) at (x, y); col and row come back as the
// cell the hint belongs to.
TGridRect FillDragRange(const TStringGridView& grid, TGridFillMode mode, const TGridRect& base,
                        const TGridRect& current, int& col, int& row, int x, int y);
