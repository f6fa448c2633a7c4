#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QSize>
#include <QString>
#include <QStringList>

struct TDrawPass;

class TFont;
class TStringList;

// The rectangle of a drawn element kept in four text cells of a row, top first: cell
// base + 8 top, base + 9 left, base + 10 bottom, base + 11 right, each a decimal integer.
// Text and image annotation rows use base 0 (cells 8 to 11); the main window's tag entries
// use base -8 (fields 0 to 3).
void WriteRectCells(TStringList& cells, int left, int top, int right, int bottom, int base);
void WriteRectCells(QStringList& cells, int left, int top, int right, int bottom, int base);
// A cell that is missing or not an integer reads as 0.
void ReadRectCells(const TStringList& cells, TRect& rect, int base);
void ReadRectCells(const QStringList& cells, TRect& rect, int base);

// Width and height in device pixels of a multi-line rich text (lines cut at "\n", the
// comment left out) in a font at a scale: a scale of 0 means DrawScale, a negative one keeps
// the font's own height. Measured on the measuring canvas.
QSize MeasureTextBlock(TDrawPass& pass, const QString& text, const TFont& font, double scale);
// The same size when its width is at most `room`; otherwise a size of some width above `room`.
// Only about as much of the text as the room shows is laid out: a block name may run to
// megabytes, and a name wider than its room is left out, not drawn.
QSize MeasureTextBlockUpTo(TDrawPass& pass, const QString& text, const TFont& font, double scale, int room);
