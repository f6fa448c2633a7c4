#pragma once

#include "draw/Series.h"

#include <QPoint>
#include <QString>

class TCanvas;

// The graph page on any canvas: the chosen page layout, automatic ranges of the X axis and of
// each stacked panel's Y and right-hand axis, and per panel the grid, the block lines, the axes
// and the block marks. scale is device pixels per page unit, origin the page position (page
// units) at the canvas's left top corner.
//
// False when nothing could be drawn: no X or Y1 axis assigned, no layout chosen, a layout cell
// that is not an integer, no block to range the X axis over; *message (when given) then says
// why, or stays empty when there is nothing to tell. Elements skipped for a bad cell are listed
// in *message after a drawing that succeeded. The drawing context is restored on every exit
// unless the canvas is the view's (ScreenCanvas), which stays current for the view's picking.
bool DrawGraph(TCanvas& canvas, const TGraphView& view, double scale, QPoint origin, QString* message = nullptr);
