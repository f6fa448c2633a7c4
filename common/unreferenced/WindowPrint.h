#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QString>

class QPrinter;
class QWidget;
class TBitmap;
class TCanvas;
class TMessageSink;

// Printing a picture of a window, or of the whole screen, on the program's printer.

// The printer these helpers print on: one object for the whole run, the system's default
// printer until the program (or a test) sets it up otherwise.
QPrinter& Printer();

// Paper 0 = A4, 1 = A3, orientation 0 = portrait, 1 = landscape (other values leave the
// setting alone), copies as a 16-bit count (at least 1). With showDialog the page setup dialog
// lets the user change them. An invalid printer is left untouched.
void SetupPrinterPage(int paperIndex, int orientationIndex, int copies, bool showDialog);

// Draws the bitmap stretched into the rectangle through a 24-bit copy of its pixels, else by
// the bitmap itself; false when both failed.
bool StretchDrawDIB(TCanvas& canvas, const TRect& rect, TBitmap& bitmap);

// Where a picture of sourceWidth x sourceHeight lands on a page of pageWidth x pageHeight
// printable pixels whose printable area starts offsetX, offsetY pixels from the paper's edge,
// with margins in whole millimetres measured from the paper's edges (all converted with the
// horizontal resolution dpi): fitted with its aspect ratio, centred in the room that is left
// over when `center` is set.
TRect FitPrintRect(int sourceWidth, int sourceHeight, int pageWidth, int pageHeight, int offsetX, int offsetY,
                   int dpi, bool center, int topMargin, int bottomMargin, int leftMargin, int rightMargin);

// Captures the control (the whole screen without one) and prints it on the printer, fitted
// into the margins, on A4 in landscape when wider than high. Failures (a capture the window
// system refuses, a printer that cannot start, a drawing that fails) are told to `messages`
// as errors and give false.
bool PrintBitmap(QWidget* control, bool center, int topMargin, int bottomMargin, int leftMargin,
                 int rightMargin, TMessageSink* messages);
