#pragma once

#include "draw/Graph.h"
#include "scale/rows/AxisRows.h"

class TGraphModel;

// The working row of a zoom drawing: a copy of the zoomed axis row whose maximum and minimum
// are those the axis showed in the last drawing (the X axis, or the last panel of the last
// drawing's panels whose Y row it is), replaced by the requested bounds that lie below the
// validity limit; the automatic bits of the two ends are cleared and those of step and
// sub-divisions set, so the bounds stay as given and the step is chosen anew.
// The ends are chosen numbers of the working row; the flags are changed in its cells only.
TWorkingAxisRow ZoomWorkingRow(const TViewAxes& last, const TGraphModel& model, const TZoomRequest& zoom,
                               double invalidValueCheck);

// The validity limit the zoom's working row is ranged under: the project's, or above it where
// the row's ends lie beyond it. Those ends are the ones the page was drawn with (an automatic
// end moved out onto the validity limit itself) or values under the pointer on that page, so
// they can be drawn whatever the limit.
double ZoomRangeLimit(const TWorkingAxisRow& work, double invalidValueCheck);

// After a zoom drawing, what the zoomed row's maximum and minimum cells take: the working
// row's ends where the row keeps that end automatic and the request set it. Ends the user
// fixed stay.
TAxisRowChoice ZoomWriteBack(const TGraphModel& model, const TZoomRequest& zoom, const TWorkingAxisRow& work,
                             double invalidValueCheck);
