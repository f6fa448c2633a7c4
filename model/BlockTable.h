#pragma once

#include "model/AxisTable.h"

#include <QString>

#include <array>
#include <cstdint>

// The block table of the graph model (see model/AxisTable.h for the three tables) and the
// styles, mark kinds, curve kinds and tag origins its cells hold.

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
    // Colour 0x00BBGGRR, decimal.
    static constexpr int color = 11;
    // The block key ("default" in the template row). The row's object holds the block's data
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
// The one test of a switch cell: exactly "on", as every reader of the block table takes it.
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
inline const std::array<QString, TBlockRow::CaptionCount> BlockColumnNames = {
    QStringLiteral("sw"),          QStringLiteral("BlockName"), QStringLiteral("TagName"),
    QStringLiteral("Curve"),       QStringLiteral("Mk"),        QStringLiteral("Ln"),
    QStringLiteral("MkSz"),        QStringLiteral("LnW"),       QStringLiteral("MkW"),
    QStringLiteral("LnP"),         QStringLiteral("dSW"),       QStringLiteral("color"),
    QStringLiteral("defaultName"), QStringLiteral("TagOrigin"), QStringLiteral("TagAngle"),
    QStringLiteral("FileName"),
};
// The built-in template row: on, no names, curve 0, mark 0, line 0, mark 1.2 mm, line 0.4 mm,
// outline 0.4 mm, pitch 1.5 mm, flags 7, black, key "default", tag origin "default".
inline const QString DefaultBlockTemplate = QStringLiteral("on,,,0,0,0,120,40,40,150,7,0,default,default");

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
inline bool BlockShownOnAxis(int flags, int panel, bool right, bool marks)
{
    if (panel < 0 || panel >= PanelCount)
        return false;
    int need = marks ? TBlockFlags::bfMark : TBlockFlags::bfLine;
    if (right && (flags & TBlockFlags::bfRightStyle) != 0)
        need = marks ? TBlockFlags::bfRightMark : TBlockFlags::bfRightLine;
    if ((flags & need) == 0)
        return false;
    if ((flags & TBlockFlags::bfNoShowAxes) == 0)
        return true;
    const int entry =
        right ? NoShowREntry[static_cast<size_t>(panel)] : NoShowYEntry[static_cast<size_t>(panel)];
    return (flags & NoShowAxisBits[static_cast<size_t>(entry)]) == 0;
}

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
inline const std::array<QString, MarkKindCount> MarkNames = {
    QStringLiteral("circle"),  QStringLiteral("4kaku"),   QStringLiteral("hishi"),
    QStringLiteral("3kaku"),   QStringLiteral("r3kaku"),  QStringLiteral("dblCircle"),
    QStringLiteral("circleP"), QStringLiteral("4kakuP"),  QStringLiteral("hishiP"),
    QStringLiteral("3kakuP"),  QStringLiteral("r3kakuP"), QStringLiteral("hoshi"),
    QStringLiteral("hoshiP"),  QStringLiteral("circle+"), QStringLiteral("cirlceR"),
    QStringLiteral("circleL"), QStringLiteral("circleT"), QStringLiteral("circleB"),
    QStringLiteral("4kakuR"),  QStringLiteral("4kakuL"),  QStringLiteral("4kakuT"),
    QStringLiteral("4kakuB"),  QStringLiteral("hishiR"),  QStringLiteral("hishiL"),
    QStringLiteral("hishiT"),  QStringLiteral("hishiB"),  QStringLiteral("3kakuR"),
    QStringLiteral("3kakuL"),  QStringLiteral("r3kakuR"), QStringLiteral("r3kakuL"),
    QStringLiteral("hoshiH"),
};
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
inline TMarkShape MarkShape(int kind)
{
    static constexpr std::array<TMarkShape, MarkKindCount> shapes = {
        TMarkShape::Circle,      TMarkShape::Square,       TMarkShape::Diamond,     TMarkShape::Triangle,
        TMarkShape::InvTriangle, TMarkShape::DoubleCircle, TMarkShape::Circle,      TMarkShape::Square,
        TMarkShape::Diamond,     TMarkShape::Triangle,     TMarkShape::InvTriangle, TMarkShape::Star,
        TMarkShape::Star,        TMarkShape::CirclePlus,   TMarkShape::Circle,      TMarkShape::Circle,
        TMarkShape::Circle,      TMarkShape::Circle,       TMarkShape::Square,      TMarkShape::Square,
        TMarkShape::Square,      TMarkShape::Square,       TMarkShape::Diamond,     TMarkShape::Diamond,
        TMarkShape::Diamond,     TMarkShape::Diamond,      TMarkShape::Triangle,    TMarkShape::Triangle,
        TMarkShape::InvTriangle, TMarkShape::InvTriangle,  TMarkShape::Star,
    };
    return kind >= 0 && kind < MarkKindCount ? shapes[static_cast<size_t>(kind)] : TMarkShape::None;
}
// Line types 0..9 have no names: type t draws dash pattern t mod 5, from type 5 on at twice
// the width.
inline constexpr int LineTypeCount = 10;
// Curve kinds 0..12.
inline constexpr int CurveKindCount = 13;
inline const std::array<QString, CurveKindCount> CurveNames = {
    QStringLiteral("MultiLine(Open)"), QStringLiteral("MultiLine(Close)"), QStringLiteral("1 LSQ fit"),
    QStringLiteral("2 LSQ fit"),       QStringLiteral("3 LSQ fit"),        QStringLiteral("4 LSQ fit"),
    QStringLiteral("5 LSQ fit"),       QStringLiteral("6 LSQ fit"),        QStringLiteral("7 LSQ fit"),
    QStringLiteral("Spline(Open)"),    QStringLiteral("Spline(Close)"),    QStringLiteral("B-Spline(Open)"),
    QStringLiteral("B-Spline(Close)"),
};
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
inline const std::array<QString, TagOriginCount> TagOriginNames = {
    QStringLiteral("L / B"), QStringLiteral("C / B"), QStringLiteral("R / B"),
    QStringLiteral("L / C"), QStringLiteral("C / C"), QStringLiteral("R / C"),
    QStringLiteral("L / T"), QStringLiteral("C / T"), QStringLiteral("R / T"),
};
// What a TagOrigin cell that holds no integer stands for ("L / C").
inline constexpr int DefaultTagOrigin = 3;
