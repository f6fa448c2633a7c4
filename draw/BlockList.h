#pragma once

#include "draw/Series.h"
#include "platform/gfx/GraphicsTypes.h"

#include <QPoint>

#include <climits>
#include <vector>

struct TDrawPass;

class TCanvas;
class TDrawnCells;
struct TGraphView;

// The block list, the legend of a graph: a framed box with a style sample and the name of
// every switched-on block marked for the list (flag bfListed), in grid order. It is not part
// of the page: the page drawing places it (DrawGraph, the result's BlockList), the main window
// draws it into its own image that floats over the graph there, and printing and export draw
// it on their canvas after the page.
//
// Sizes are device pixels at the scale (device pixels per page unit; 0 or less keeps
// DrawScale); the lengths of the drawing options are page units.

// A listed block and the height of its row.
struct TBlockListEntry
{
    TBlockRowData Block;
    int Height = 0;
};

// A list laid out for a canvas and scale: the box (BoxWidth, BoxHeight), the whole image with
// its shadow (TotalWidth, TotalHeight), the entries that have room and how many listed blocks
// after them have none.
struct TBlockListLayout
{
    int BoxWidth = 0;
    int BoxHeight = 0;
    int TotalWidth = 0;
    int TotalHeight = 0;
    std::vector<TBlockListEntry> Entries;
    int LeftOut = 0;
};

// The device pixels from a list whose top lies at pageTop (page units) down to the bottom of
// the sheet of the model's chosen page layout, at the scale; INT_MAX when no layout is chosen.
int BlockListRoom(TDrawPass& pass, const TGraphView& view, double scale, int pageTop);

// Lays the list out with its whole image at most room pixels high and across pixels wide: the
// entries stop at the last one that fits, the first too, and the rest are counted, never
// measured; an entry too wide for across is counted too. False when no listed block has room
// (the layout untouched but for its LeftOut count, 0 when no block is listed).
bool GetBlockListSize(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, int room,
                      TBlockListLayout& layout, int across = INT_MAX);

// The box (boxWidth, boxHeight) and the whole image with its shadow (totalWidth, totalHeight)
// of the list of every listed block; false, with the sizes untouched, when no block is listed.
bool GetBlockListSize(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, int& boxWidth,
                      int& boxHeight, int& totalWidth, int& totalHeight);

// A list placed over a drawn page: what of it shows and where its top left corner lies, in
// device pixels of the page at the scale (without a canvas's origin).
struct TBlockListPlacement
{
    TBlockListLayout Layout;
    QPoint At;
};

// Places the list that the user put at `start` (device pixels of the page at the scale) so that
// it covers none of the page's texts (keepClear: the boxes of its labels and titles, page
// units), none of the cells where frames, lines and marks were drawn (drawn, where given) and
// lies on the sheet: a list whose first entry has no room between `start` and the sheet's bottom
// or right edge first moves up and left until it has; where it stands is kept when it covers
// nothing; else it goes to the nearest place that takes it whole; where none does, to the place
// that shows the most of its entries, the rest counted as left out. False when no entry has
// room on the sheet, or no place shows even one clear (LeftOut then counts the listed blocks, 0
// when none is listed).
bool PlaceBlockList(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, QPoint start,
                    const std::vector<TRect>& keepClear, TBlockListPlacement& placed,
                    const TDrawnCells* drawn = nullptr);

// Draws a laid-out list with its box at (left, top) on the canvas at the scale it was laid out
// for; originX, originY is the page position (page units) of the canvas's device origin, 0 for
// the list's own image.
void DrawBlockList(TDrawPass& pass, TCanvas& canvas, double scale, const TBlockListLayout& layout, int left,
                   int top, int originX, int originY);

// Draws the list of every listed block, given the sizes GetBlockListSize answered for the same
// canvas and scale.
void DrawBlockList(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, int boxWidth,
                   int boxHeight, int totalWidth, int totalHeight, int left, int top, int originX,
                   int originY);
