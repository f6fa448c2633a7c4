#pragma once

#include "platform/gfx/GraphicsTypes.h"
#include "platform/rtl/CodePage.h"

#include <QString>
#include <QStringList>

class QTabBar;
class QTabWidget;
class TCanvas;
class TFont;
class TMemoryStream;
class TStream;
class TStringGrid;
class TStringList;

// Small helpers for grids, cells, texts and tab captions.

// The text broken into lines narrower than maxWidth in the canvas's font, between characters
// (not at words); a single character wider than that grows the line until one fits. Nothing
// fits at a width of 0 or less: the whole text is one line.
QStringList BreakCellText(const TCanvas& canvas, const QString& text, int maxWidth);
// Fills the rectangle with the brush and draws the text broken to the rectangle's width less 4
// pixels, 2 pixels inside the rectangle, centred with center; cut at the rectangle's bottom.
void DrawWrappedCellText(TCanvas& canvas, const TRect& rect, const QString& text, bool center);
// The same for a grid cell, on the grid's canvas.
void DrawGridCellWrapped(TStringGrid& grid, const TRect& rect, int col, int row, bool center);

// The grid's default row height from a font: the height of "[" + extra + 1. With a font, the
// grid and its canvas take a copy of it; without, the canvas takes the grid's font.
void SetGridRowHeightFromFont(TStringGrid& grid, int extra, const TFont* font);

// Every item without leading and trailing blanks and control characters.
void TrimLines(TStringList& lines);

// The next count bytes of the stream as text in the encoding (its byte-order mark skipped),
// line breaks made CR LF, without a final line break. The work stream and list are used when
// given.
QString ReadTextFromStream(TStream& source, qint64 count, const TEncoding& encoding,
                           TMemoryStream* workStream = nullptr, TStringList* workList = nullptr);

// Draws the caption of one tab for an owner-drawn tab bar: tabs on the left run upward, tabs
// on the right downward, others level; the active tab is underlined in the highlight colour,
// which stays with the canvas's font afterwards. tabPosition: 0 top, 1 bottom, 2 left,
// 3 right.
void DrawTabCaption(TCanvas& canvas, const QString& caption, int tabPosition, const TFont& controlFont,
                    const TRect& rect, bool active);
void DrawTabCaption(TCanvas& canvas, const QTabWidget& control, int tabIndex, const TRect& rect, bool active);
void DrawTabCaption(TCanvas& canvas, const QTabBar& control, int tabIndex, const TRect& rect, bool active);
