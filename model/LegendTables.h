#pragma once

// The column layouts of the annotation tables: free texts, arrows and image files, one row each
// (the model that holds them is TAnnotations, select/Legend.h).
//
// Every cell is text; numbers are converted where they are used. Row 0 of each table is the
// header; annotation rows start at row 1 and a table always keeps one row, so a table whose only
// row has an empty identifying cell (LegendIdentifyingCol) holds no annotation. Cell 0 switches
// the row: exactly "on" draws it, anything else (the program writes "off") hides it. Positions
// are page units (0.01 mm from the page's left top corner), colours decimal 0x00BBGGRR.
//
// Origin codes (column Pos) say which point of the box lies on the stored position:
// code = 3 x row + column, column 0 left, 1 centre, 2 right, row 0 bottom, 1 middle, 2 top.

// Text rows (StrGridText). Each text row owns one TFont as its row object.
struct TLegendTextRow
{
    static constexpr int sw = 0;
    // The text with the renderer's markup; a line break is the two characters "\n".
    static constexpr int Text = 1;
    static constexpr int Pos = 2;
    static constexpr int X1 = 3;
    static constexpr int Y1 = 4;
    // "0": no frame; other: a frame in the font's colour.
    static constexpr int Frame = 5;
    static constexpr int Space = 6;
    static constexpr int Width = 7;
    // Hit rectangle of the last drawing on the view, device pixels: top, left, bottom, right.
    static constexpr int RectTop = 8;
    static constexpr int Angle = 12;
    // "0": the background is filled with colour; other: transparent.
    static constexpr int BackSW = 13;
    static constexpr int color = 14;
    static constexpr int ColCount = 15;
};

// Arrow rows (StrGridArrow).
struct TLegendArrowRow
{
    static constexpr int sw = 0;
    static constexpr int X0 = 1;
    static constexpr int Y0 = 2;
    static constexpr int X1 = 3;
    static constexpr int Y1 = 4;
    // End shapes: 0 "None", 1 "Dot", 2 "Arrow", 3 "Triangle".
    static constexpr int Type0 = 5;
    static constexpr int Type1 = 6;
    static constexpr int Width = 7;
    static constexpr int color = 8;
    static constexpr int ColCount = 9;
};

// Image-file rows (StrGridFile).
struct TLegendFileRow
{
    static constexpr int sw = 0;
    // The image file, relative to the project's data folder once the editor accepted it.
    static constexpr int path = 1;
    static constexpr int Pos = 2;
    static constexpr int X1 = 3;
    static constexpr int Y1 = 4;
    // 1 draws one image pixel as 2540 / (pixels per inch of the screen) page units. Written
    // with "."; read with "." or ",".
    static constexpr int scale = 5;
    // "0": drawn first, beneath the graph; other (also text that is no number): drawn last.
    static constexpr int AtLast = 6;
    // No meaning of its own: carried through storage and paste.
    static constexpr int Spare = 7;
    static constexpr int RectTop = 8;
    static constexpr int ColCount = 12;
};

enum class TLegendKind
{
    Text = 0,
    Arrow = 1,
    File = 2
};
