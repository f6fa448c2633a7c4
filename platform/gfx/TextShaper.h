#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>

// A font made concrete at its pixel height, with whole-pixel cell metrics.
struct TRealizedFont
{
    // Laid out at a whole pixel size; the glyphs are drawn at EmPixels, which is fractional
    // when the font was asked for by its cell height.
    QFont Font;
    double EmPixels = 0;
    int Ascent = 0;
    int Descent = 0;
    int CellHeight = 0;
    int InternalLeading = 0;
};

// One line of text laid out with whole-pixel glyph advances: the positions of the glyphs are
// relative to the left top of the text cell, so the baseline lies at Ascent.
struct TShapedText
{
    int Width = 0;
    int Height = 0;
    int Ascent = 0;
    QList<QGlyphRun> Runs;
};

// Both are cached per thread: the grid and the renderer ask for the same fonts and texts over
// and over while a page is drawn.
const TRealizedFont& RealizeFont(const TFontData& font);

// Every device draws the glyphs at exactly these positions, so the width measured here is the
// run that any device draws; control characters are laid out as blanks.
TShapedText ShapeText(const TFontData& font, const QString& text);
