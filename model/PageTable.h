#pragma once

#include <QString>

#include <array>

// The page-layout table of the graph model (see model/AxisTable.h for the three tables).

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
inline const std::array<QString, TDrawFormatRow::ColCount> DrawFormatColumnNames = {
    QStringLiteral("Title"), QStringLiteral("size"),   QStringLiteral("type"), QStringLiteral("x0"),
    QStringLiteral("y0"),    QStringLiteral("dx"),     QStringLiteral("dy1"),  QStringLiteral("dy2"),
    QStringLiteral("dy3"),   QStringLiteral("dyy"),    QStringLiteral("dy4"),  QStringLiteral("dy5"),
    QStringLiteral("width"), QStringLiteral("height"),
};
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
inline const std::array<QString, PaperCodeCount> PaperNames = {
    QStringLiteral("A4 Vertical"),   QStringLiteral("A4 Horizontal"), QStringLiteral("A3 Vertical"),
    QStringLiteral("A3 Horizontal"), QStringLiteral("User Defined"),
};

struct TPaperSize
{
    int Width = 210; // mm
    int Height = 297;
    friend constexpr bool operator==(const TPaperSize&, const TPaperSize&) = default;
};
