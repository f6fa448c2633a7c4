#pragma once

#include <algorithm>
#include <cstdint>

// A cell position: X is the column, Y the row, both from 0 with the fixed ones included.
struct TGridCoord
{
    int X = 0;
    int Y = 0;
    friend constexpr bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// A range of cells, both corners inclusive.
struct TGridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr bool Contains(int col, int row) const
    {
        return col >= Left && col <= Right && row >= Top && row <= Bottom;
    }
    friend constexpr bool operator==(const TGridRect&, const TGridRect&) = default;
};

// The rectangle spanned by two cells, whichever corner each one is.
inline constexpr TGridRect GridRectFrom(TGridCoord a, TGridCoord b)
{
    return TGridRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// How a view brings a current row that its table's owner chose into sight: a row gone to (by the
// user or a command) scrolls in as little as needed; a row restored from a file shows as a
// stored grid shows it, on the first screen when it lies there, else in the middle.
enum class TRowReveal
{
    Scroll,
    Restored,
};

enum TGridOption : std::uint32_t
{
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using TGridOptions = std::uint32_t;

inline constexpr TGridOptions kDefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

enum TGridDrawStateFlag : std::uint8_t
{
    gdSelected = 1,
    gdFocused = 2,
    gdFixed = 4,
};
using TGridDrawState = std::uint8_t;

enum class TGridState
{
    gsNormal,
    gsSelecting,
    gsRowSizing,
    gsColSizing,
    gsRowMoving,
    gsColMoving
};

enum class TScrollStyle
{
    ssNone,
    ssHorizontal,
    ssVertical,
    ssBoth
};

enum TShiftFlag : std::uint8_t
{
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};
using TShiftState = std::uint8_t;

enum class TMouseButton
{
    mbLeft,
    mbRight,
    mbMiddle
};
