#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QPoint>
#include <QString>
#include <QStringList>

struct TDrawPass;

// Rich text: every text of a graph page. Markup, applied in this order:
//   "//" starts a comment: it and everything after it is dropped, then trailing blanks;
//   the two characters "\n" (backslash, n) break lines, so they can never be escaped;
//   "^" starts a superscript run and "_" a subscript run; "@" returns to normal;
//   "\" takes the next character literally ("\" at the end of a line is dropped).
// There is no nesting: "^" and "_" inside a raised or lowered run are text, as is "@" in a
// normal run. Sizes follow the drawing options SmallRatio, ShiftRatio and LFratio; a font of
// s points is drawn with a cell height of trunc(s x 35.278 x DrawScale) pixels.
//
// Origin codes 0..8 anchor a block: code = 3 x row + column, column 0 left, 1 centre,
// 2 right (also the lines' alignment), row 0 bottom, 1 middle, 2 top. Other codes anchor
// like 6 (left top).

class TFont;

// Page units per point.
inline constexpr double PageUnitsPerPoint = 35.278;

// Run levels of ParseRichText.
enum TRunLevel : int
{
    rlNormal = 0,
    rlSuperscript = 1,
    rlSubscript = 2
};

QString StripComment(const QString& text);
// The lines of a text cut at every "\n"; empty lines are kept, a line that is one quoted field
// loses its quotes. The comment is the caller's to strip.
QStringList RichTextLines(const QString& text);
// The runs of one line into runs (cleared first); returns one digit "0", "1" or "2" per run.
QString ParseRichText(const QString& line, QStringList& runs);
// Appends the pending text as a run of the level when it is not empty, and empties it.
void FlushRun(QString& pending, QStringList& runs, QString& levels, int level);

// The width of one line at a scale, in device pixels at that scale, measured on the
// measuring canvas. The shifts of raised and lowered runs are written only when the line has
// such runs.
int MeasureRichText(TDrawPass& pass, const QString& line, const TFont& font, int& supShift, int& subShift,
                    double scale);

// One run at a scaled page position (the pen), advancing the pen along the baseline; the
// canvas font's height is the caller's.
void DrawTextRun(TDrawPass& pass, QPoint& pen, int angle, const QString& text, int level);
// One string rotated about its left top corner, at a scaled page position.
void DrawRotatedText(TDrawPass& pass, QPoint p, int angle, const QString& text);

// A whole block at a page point; returns the device rectangle it covers, one pixel larger
// than its frame on every side (empty at the anchor when the text is empty). The font is
// copied into the canvas, never changed. A maximum width above 0 (page units) shrinks the
// font so that the widest line fits; a maximum height above 0 (a cell height in device pixels)
// draws it no taller, so that texts meant to read alike can share one size.
TRect DrawRichText(TDrawPass& pass, QPoint point, int origin, int angle, const QString& text,
                   const TFont& font, bool clearBack, TColor backColour, bool frame, int frameWidth,
                   int space, int maxWidth, int maxHeight = 0);

// The cell height, in device pixels, of the font a block is drawn in under a maximum width:
// the font's own, or less where the width shrinks it.
int RichTextCellHeight(TDrawPass& pass, const QString& text, const TFont& font, int maxWidth,
                       int maxHeight = 0);

// The device rectangle DrawRichText would return for the same block, without drawing.
TRect RichTextBounds(TDrawPass& pass, QPoint point, int origin, int angle, const QString& text,
                     const TFont& font, bool frame, int space, int maxWidth, int maxHeight = 0);
