#pragma once

// What lies under the mouse on the graph view, as one integer: the value range tells the kind of
// element and the low part the row. The hit test (draw/HitTest.h) answers these codes; the
// view's mouse handling and the main window act on them.
//
//   0                    nothing
//   r (1..9999)          text annotation row r
//   10000 + r, 20000 + r arrow row r taken nearer its start, nearer its end point
//   100000 + r           image row r
//   1000000 + b          the tag of block row b
//   -1, -2               upper, lower title
//   -3                   the X axis title
//   -4 - p, -9 - p       the Y, the right-hand axis title of panel p (0..4)
//   title code - 10000   the axis of that title
using TPickCode = int;

// The kinds' codes: a row's code is its kind's code plus the row, a panel's title code its
// kind's code minus the panel, an axis' code its title's code plus pkAxis.
enum TPickKind : int
{
    pkNothing = 0,
    pkArrowStart = 10000,
    pkArrowEnd = 20000,
    pkImage = 100000,
    pkTag = 1000000,
    pkUpperTitle = -1,
    pkLowerTitle = -2,
    pkXAxisTitle = -3,
    pkYAxisTitle = -4,
    pkRAxisTitle = -9,
    pkAxis = -10000,
};

constexpr TPickCode PickText(int row)
{
    return row;
}
constexpr TPickCode PickArrow(int row, bool end)
{
    return (end ? pkArrowEnd : pkArrowStart) + row;
}
constexpr TPickCode PickImage(int row)
{
    return pkImage + row;
}
constexpr TPickCode PickTag(int blockRow)
{
    return pkTag + blockRow;
}
// The title (0 upper, 1 lower) of the page.
constexpr TPickCode PickTitle(int title)
{
    return pkUpperTitle - title;
}
constexpr TPickCode PickYAxisTitle(int panel)
{
    return pkYAxisTitle - panel;
}
constexpr TPickCode PickRAxisTitle(int panel)
{
    return pkRAxisTitle - panel;
}
// The axis whose title has this code.
constexpr TPickCode PickAxis(TPickCode titleCode)
{
    return titleCode + pkAxis;
}

// The row of a text, arrow or image code.
constexpr int PickRow(TPickCode code)
{
    return code % 10000;
}
// The block row of a tag code.
constexpr int PickTagRow(TPickCode code)
{
    return code - pkTag;
}
constexpr bool IsAxisPick(TPickCode code)
{
    return code < pkAxis;
}
constexpr bool IsArrowEndPick(TPickCode code)
{
    return code > pkArrowEnd && code < pkImage;
}
constexpr bool IsArrowPick(TPickCode code)
{
    return code > pkArrowStart && code < pkImage;
}
constexpr bool IsImagePick(TPickCode code)
{
    return code > pkImage && code < pkTag;
}
constexpr bool IsTagPick(TPickCode code)
{
    return code > pkTag;
}
// The upper or lower title.
constexpr bool IsTitlePick(TPickCode code)
{
    return code == pkUpperTitle || code == pkLowerTitle;
}
// The title code of an axis code; any other code as it is.
constexpr TPickCode PickAxisTitleOf(TPickCode code)
{
    return IsAxisPick(code) ? code - pkAxis : code;
}
// The panel (0..4) of a Y axis title code, else -1.
constexpr int YAxisTitlePanel(TPickCode code)
{
    return code <= pkYAxisTitle && code > pkYAxisTitle - 5 ? pkYAxisTitle - code : -1;
}
// The panel (0..4) of a right-hand axis title code, else -1.
constexpr int RAxisTitlePanel(TPickCode code)
{
    return code <= pkRAxisTitle && code > pkRAxisTitle - 5 ? pkRAxisTitle - code : -1;
}
