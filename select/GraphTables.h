#pragma once

// The column layouts of the graph model's three tables and the codes in their cells live at the
// bottom of the house, in model/, where the axis scaling and the data reading can use them too.
// This header gathers them for the model's users and adds what needs the number parsing.
#include "model/AxisTable.h"
#include "model/BlockTable.h"
#include "model/PageTable.h"

#include <QString>

// The paper of a layout row from its size, width and height cells. A size cell that is empty,
// no integer or outside 0..4 counts as A4 vertical. For code 4 a width or height cell that is
// not a positive integer falls back to 210 or 297, so the page never gets a zero or negative
// side (the view divides by both).
TPaperSize PaperSizeOf(const QString& sizeCell, const QString& widthCell, const QString& heightCell);
