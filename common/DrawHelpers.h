#pragma once

#include "platform/gfx/Canvas.h"
#include "platform/gfx/GraphicsTypes.h"

#include <QString>

#include <functional>

class QWidget;
class TBitmap;

// Fills a logical-font record from a font and a rotation in whole degrees (counter-clockwise).
// A face name longer than the record holds is cut to 31 UTF-16 units, never inside a surrogate
// pair.
void FontToLogFont(TLogFont& logFont, const TFont& font, int angle);

// Enables or disables a widget and everything inside it. With colourCaptions set, a group box
// or a grid among them shows its caption in the window-text colour when enabled and in the
// grey-text colour when disabled; the widgets inside are always treated that way.
void EnableControlTree(QWidget* control, bool enabled, bool colourCaptions);

// Draws a bitmap stretched into a rectangle of a canvas through a 24-bit copy of its pixels,
// pixel for pixel without smoothing. Returns false, after showing why, when the copy could not
// be made or the drawing failed.
bool StretchDrawBitmap(TCanvas& canvas, const TRect& rect, TBitmap& bitmap);

// Where StretchDrawBitmap sends its error text; the program routes it to its message dialog.
// Without a sink the text goes to the warning log.
using TErrorMessageSink = std::function<void(const QString& message)>;
void SetStretchDrawErrorSink(TErrorMessageSink sink);
