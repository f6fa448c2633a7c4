#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The layout of the three tables that describe a graph, and the codes stored in their cells.
//
// The graph is held as text in three string grids of the selection model (TFormSelect):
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
// the axis scaling, the dialogs and the project file read and write the cells through the
// column numbers below and nothing else.

// ---- axis table (StrGridAxis) ----------------------------------------------------------------

struct TAxisRow
{
    // "A" to "E" for the equation rows, the decimal r - 4 for row r >= 5 ("1", "2", ...).
    static constexpr int Tag = 0;
    // Marker of the axis the row feeds ("X", "Y1".."Y5", "R1".."R5", "Z") or empty. Display
    // only: the assignment itself lives in the axis fields of TFormSelect.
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
extern const std::array<QString, AxisKindCount> AxisKindNames;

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
QString AxisMarker(TAxisId axis);
// The Tag of the axis' menu item: X 0, Y1..Y5 1..5, R1..R5 -1..-5, Z 100.
int AxisMenuTag(TAxisId axis);
// The axis of a menu Tag; false for any other Tag.
bool AxisFromMenuTag(int tag, TAxisId& axis);

// ---- block table (StrGridBlock) --------------------------------------------------------------

// Columns 0 to 15 carry these names as captions. The left-axis style is spread over columns 3
// to 9 and 11; the right-hand-axis style is packed into MarkCode and LineCode (below).
struct TBlockRow
{
    // Exactly "on": the block is drawn; "off" after a switch-off; "erase": deleted for good.
    static constexpr int sw = 0;
    // Display name, with "^", "_" and "@" escaped by a backslash.
    static constexpr int BlockName = 1;
    // Text of the block's tag.
    static constexpr int TagName = 2;
    // Curve kind 0..12 (CurveNames), mark kind 0..30 (MarkNames), line type 0..9.
    static constexpr int Curve = 3;
    static constexpr int Mk = 4;
    static constexpr int Ln = 5;
    // Mark size, line width, mark outline width and dash pitch, 0.01 mm.
    static constexpr int MkSz = 6;
    static constexpr int LnW = 7;
    static constexpr int MkW = 8;
    static constexpr int LnP = 9;
    // TBlockFlags, decimal.
    static constexpr int dSW = 10;
    // Colour 0x00BBGGRR, decimal. Its object slot holds the block's tree node.
    static constexpr int color = 11;
    // The block key ("default" in the template row). Its object slot holds the block's data
    // table (TDoubleTbl), owned by the row.
    static constexpr int defaultName = 12;
    // Tag origin 0..8 (TagOriginNames), used with bfTagOrigin; a non-number reads as 3.
    static constexpr int TagOrigin = 13;
    // Tag angle in degrees, used with bfTagAngle.
    static constexpr int TagAngle = 14;
    // The data file's name without folder and extension.
    static constexpr int FileName = 15;
    // Right-hand-axis colour, MarkCode and LineCode, used with bfRightStyle.
    static constexpr int Rcolor = 16;
    static constexpr int RMarkCode = 17;
    static constexpr int RLineCode = 18;
    // Sheet name of a book block, empty for other data.
    static constexpr int SheetName = 19;
    // The block name exactly as the data reader passed it (may be "NULL_STRING").
    static constexpr int SourceName = 20;

    static constexpr int ColCount = 21;
    static constexpr int FixedCols = 1;
    // Row 0: the style of new blocks.
    static constexpr int TemplateRow = 0;
    static constexpr int CaptionCount = 16;
};
// The one test of a switch cell: exactly "on", as the table, the tree and the renderer read it.
inline bool IsBlockOn(const QString& sw)
{
    return sw == QLatin1String("on");
}
// Style columns of a block row: those that a style copy and a row paste carry (3 to 20 but
// the key, the file, the sheet and the block name as read).
inline constexpr bool IsBlockStyleColumn(int col)
{
    return col >= TBlockRow::Curve && col < TBlockRow::ColCount && col != TBlockRow::defaultName &&
           col != TBlockRow::FileName && col != TBlockRow::SheetName && col != TBlockRow::SourceName;
}

// The captions of block-table columns 0 to 15.
extern const std::array<QString, TBlockRow::CaptionCount> BlockColumnNames;
// The built-in template row: on, no names, curve 0, mark 0, line 0, mark 1.2 mm, line 0.4 mm,
// outline 0.4 mm, pitch 1.5 mm, flags 7, black, key "default", tag origin "default".
extern const QString DefaultBlockTemplate;

// Bits of TBlockRow::dSW. The parameter editor rebuilds the whole value each time it saves a
// block row; no other bits occur.
namespace TBlockFlags {
constexpr int bfMark = 0x1;            // marks drawn (right axes too unless bfRightStyle)
constexpr int bfLine = 0x2;            // line or curve drawn (likewise)
constexpr int bfListed = 0x4;          // entry in the block list
constexpr int bfNoShowAxes = 0x8;      // the per-axis bits of NoShowAxisBits apply
constexpr int bfTag = 0x4000;          // tag drawn
constexpr int bfTagStart = 0x8000;     // tag at the first data point instead of the last
constexpr int bfTagOrigin = 0x10000;   // tag origin from TagOrigin, else chosen automatically
constexpr int bfTagAngle = 0x20000;    // tag angle from TagAngle, else chosen automatically
constexpr int bfRightMark = 0x40000;   // marks on right-hand axes (with bfRightStyle)
constexpr int bfRightLine = 0x80000;   // line on right-hand axes (with bfRightStyle)
constexpr int bfRightStyle = 0x100000; // right-hand axes use Rcolor, RMarkCode, RLineCode
} // namespace TBlockFlags

// The per-axis "not drawn on" bits: entry 0 is the master bit bfNoShowAxes, then Y1, Y2, Y3,
// R1, R2, R3, Y4, R4, Y5, R5 (not in axis order: Y4 and later came after the first six).
inline constexpr std::array<int, 11> NoShowAxisBits = {0x8,   0x10,  0x20,  0x40,   0x80,  0x100,
                                                       0x200, 0x400, 0x800, 0x1000, 0x2000};
// Entry of NoShowAxisBits for the Y and the R axis of panel 0..4.
inline constexpr std::array<int, 5> NoShowYEntry = {1, 2, 3, 7, 9};
inline constexpr std::array<int, 5> NoShowREntry = {4, 5, 6, 8, 10};

// Whether a block with these flags shows its marks (marks true) or its line on the Y axis
// (right false) or the R axis (right true) of panel 0..4.
bool BlockShownOnAxis(int flags, int panel, bool right, bool marks);

// ---- packed right-hand-axis styles -----------------------------------------------------------

// Sizes, widths and pitches in 0.01 mm below 1000; kinds, types and curves below 100.
struct TMarkStyle
{
    int Kind = 0;
    int Size = 0;
    int Width = 0;
    friend constexpr bool operator==(const TMarkStyle&, const TMarkStyle&) = default;
};
struct TLineStyle
{
    int Type = 0;
    int Curve = 0;
    int Width = 0;
    int Pitch = 0;
    friend constexpr bool operator==(const TLineStyle&, const TLineStyle&) = default;
};

// kind * 1000000 + size * 1000 + width
constexpr std::int32_t MarkCode(const TMarkStyle& m)
{
    return m.Kind * 1000000 + m.Size * 1000 + m.Width;
}
constexpr TMarkStyle DecodeMarkCode(std::int32_t code)
{
    return TMarkStyle{code / 1000000 % 100, code / 1000 % 1000, code % 1000};
}
// type * 100000000 + curve * 1000000 + width * 1000 + pitch; with types up to 9 it fits a
// signed 32-bit integer.
constexpr std::int32_t LineCode(const TLineStyle& l)
{
    return l.Type * 100000000 + l.Curve * 1000000 + l.Width * 1000 + l.Pitch;
}
constexpr TLineStyle DecodeLineCode(std::int32_t code)
{
    return TLineStyle{code / 100000000 % 100, code / 1000000 % 100, code / 1000 % 1000, code % 1000};
}

// ---- vocabularies ----------------------------------------------------------------------------

// Mark kinds 0..30 (kinds 31..99 draw nothing).
inline constexpr int MarkKindCount = 31;
extern const std::array<QString, MarkKindCount> MarkNames;
// The shape a mark kind is drawn from; kinds 14..29 add a filled half on one side and kind 30
// a filled part of its star.
enum class TMarkShape
{
    None,
    Circle,
    Square,
    Diamond,
    Triangle,
    InvTriangle,
    DoubleCircle,
    Star,
    CirclePlus
};
TMarkShape MarkShape(int kind);
// Line types 0..9 have no names: type t draws dash pattern t mod 5, from type 5 on at twice
// the width.
inline constexpr int LineTypeCount = 10;
// Curve kinds 0..12.
inline constexpr int CurveKindCount = 13;
extern const std::array<QString, CurveKindCount> CurveNames;
enum TCurveKind : int
{
    ckPolyOpen = 0,
    ckPolyClose = 1,
    ckLsq1 = 2, // ckLsq1 .. ckLsq1 + 6: least-squares polynomials of degree 1 to 7
    ckSplineOpen = 9,
    ckSplineClose = 10,
    ckBSplineOpen = 11,
    ckBSplineClose = 12,
};
// Tag origins 0..8: horizontal part (L, C, R) first, then vertical (B, C, T).
inline constexpr int TagOriginCount = 9;
extern const std::array<QString, TagOriginCount> TagOriginNames;
// What a TagOrigin cell that holds no integer stands for ("L / C").
inline constexpr int DefaultTagOrigin = 3;

// ---- page-layout table (StrGridPos) ----------------------------------------------------------

// Lengths are whole millimetres; the renderer multiplies them by 100 into page units.
struct TDrawFormatRow
{
    static constexpr int Title = 0; // name of the layout
    static constexpr int size = 1;  // paper code (TPaperCode)
    static constexpr int type = 2;  // number of stacked Y panels, 1..5
    static constexpr int x0 = 3;    // left end of the X axis
    static constexpr int y0 = 4;    // top of the Y1 axis
    static constexpr int dx = 5;    // length of the X axis
    static constexpr int dy1 = 6;   // lengths of the Y1..Y3 axes
    static constexpr int dy2 = 7;
    static constexpr int dy3 = 8;
    static constexpr int dyy = 9;  // space between two stacked panels (before dy4!)
    static constexpr int dy4 = 10; // lengths of the Y4 and Y5 axes
    static constexpr int dy5 = 11;
    static constexpr int width = 12; // paper width and height for paper code 4
    static constexpr int height = 13;

    static constexpr int ColCount = 14;
    static constexpr int FixedRows = 1;
};
// The captions of row 0: "Title", "size", "type", "x0", ..., "height".
extern const std::array<QString, TDrawFormatRow::ColCount> DrawFormatColumnNames;
// Column of the Y-axis length of panel 0..4.
inline constexpr std::array<int, 5> DrawFormatAxisLengthCol = {6, 7, 8, 10, 11};

// Paper codes of TDrawFormatRow::size.
enum TPaperCode : int
{
    pcA4Vertical = 0,
    pcA4Horizontal = 1,
    pcA3Vertical = 2,
    pcA3Horizontal = 3,
    pcUser = 4,
};
inline constexpr int PaperCodeCount = 5;
// "A4 Vertical", "A4 Horizontal", "A3 Vertical", "A3 Horizontal", "User Defined".
extern const std::array<QString, PaperCodeCount> PaperNames;

struct TPaperSize
{
    int Width = 210; // mm
    int Height = 297;
    friend constexpr bool operator==(const TPaperSize&, const TPaperSize&) = default;
};
// The paper of a layout row from its size, width and height cells. A size cell that is empty,
// no integer or outside 0..4 counts as A4 vertical. For code 4 a width or height cell that is
// not a positive integer falls back to 210 or 297, so the page never gets a zero or negative
// side (the view divides by both).
TPaperSize PaperSizeOf(const QString& sizeCell, const QString& widthCell, const QString& heightCell);
