#pragma once

struct TDrawPass;

class TCanvas;
struct TGraphView;

// The block list, the legend of a graph: a framed box with a style sample and the name of
// every switched-on block marked for the list (flag bfListed), in grid order. It is not part
// of the page: the main window draws it into its own image that floats over the graph, and
// printing and export draw it on their canvas after the page.
//
// Sizes are device pixels at the scale (device pixels per page unit; 0 or less keeps
// DrawScale); the lengths of the drawing options are page units.

// The box (boxWidth, boxHeight) and the whole image with its shadow (totalWidth, totalHeight);
// false, with the sizes untouched, when no block is listed.
bool GetBlockListSize(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, int& boxWidth,
                      int& boxHeight, int& totalWidth, int& totalHeight);

// Draws the list with its box at (left, top) on the canvas, given the sizes GetBlockListSize
// answered for the same canvas and scale; originX, originY is the page position (page units)
// of the canvas's device origin, 0 for the list's own image.
void DrawBlockList(TDrawPass& pass, const TGraphView& view, TCanvas& canvas, double scale, int boxWidth,
                   int boxHeight, int totalWidth, int totalHeight, int left, int top, int originX,
                   int originY);
