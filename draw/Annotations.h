#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <vector>

struct TDrawPass;

class TCanvas;
class TFont;
class TAnnotationImages;
class TAnnotations;
struct TGraphView;

// The two titles and the three annotation layers of a graph page (arrow, text and image rows
// of the annotation model), and the drawing of one annotation row. Everything draws on the
// canvas of the pass it is handed. While the target is the view's canvas the titles leave their
// rectangles in the main window's hit rectangles and text and image rows theirs in their
// cells 8 to 11 (top, left, bottom, right, device pixels of the view); an element that is not
// drawn (disabled title, row switched off, all annotations hidden, a row that cannot be drawn)
// has no rectangle there, so the view cannot pick what it does not show. The row drawers do
// not write the cells themselves: they hand the rectangles to the caller, who writes them
// after the drawing through the document's command (ApplyDrawResult).

// Where the view shows one text or image row: its rectangle, or nothing (Shown false).
struct TAnnotationRect
{
    bool Image = false;
    int Row = 0;
    bool Shown = false;
    TRect Rect;
};

// One arrow row: line from (X0, Y0) to (X1, Y1) with its two end shapes, width and colour;
// not clipped, no rectangle. False, drawing nothing, when a cell is not an integer.
bool DrawArrowRow(TDrawPass& pass, const QStringList& cells);
// One text row in its font; the device rectangle it covers goes to rect. An angle that is not
// an integer draws unrotated; any other cell that is not an integer draws nothing and gives
// false.
bool DrawTextRow(TDrawPass& pass, const QStringList& cells, const TFont& font, TRect& rect);
// One image row: the file resolved against dataDir, one image pixel 2540 / screenPpi page
// units at scale 1, stretched on the canvas with its origin point on the anchor. The picture
// is the one the annotations keep for the file (images), or without them read from the file.
// The rectangle it covers, (0, 0, 0, 0) when nothing was drawn (a file that cannot be read, a
// scale that is no number, a position that is not an integer).
TRect DrawImageRow(TDrawPass& pass, const QStringList& cells, const QString& dataDir, int screenPpi,
                   const TAnnotationImages* images = nullptr);

// The device boxes the enabled titles take where they stand on the sheet clear of the axis
// texts given (device boxes), before they keep clear of the block list; none for a title
// that has no room.
std::vector<TRect> TitleBoxes(TDrawPass& pass, const std::vector<TRect>& axisTexts = {});

// The enabled titles (drawing options Title1 and Title2) above panel 1 and at the foot of the
// last panel, each whole on the page's sheet and clear of the axis texts (device boxes: a
// title moves away from the panels past them), and, where the sheet has room, clear of the
// box given (device pixels; the block list drawn over the page afterwards). A title with no
// room clear of the axis texts, or that would shrink past reading, is left out, and noted as
// having no room on the sheet.
void DrawTitles(TDrawPass& pass, const TRect* keepClearOf = nullptr, const std::vector<TRect>& axisTexts = {});
// Every row that is "on", in table order. A row that cannot be drawn is skipped and noted
// (NoteSkippedElement); the rows after it are drawn. On the view the rectangle of each text
// and image row visited is appended to rects (when given).
void DrawArrowRows(TDrawPass& pass, const TGraphView& view);
void DrawTextRows(TDrawPass& pass, const TGraphView& view, std::vector<TAnnotationRect>* rects);
// The image rows of one layer: atLast the rows drawn over the graph (cell 6 not "0"),
// otherwise those beneath it.
void DrawImageRows(TDrawPass& pass, const TGraphView& view, bool atLast, std::vector<TAnnotationRect>* rects);
// The annotations' kept pictures trimmed to the files the image rows name now.
void KeepRowImages(const TGraphView& view);
// On the view, all annotation rectangles emptied: the page draws no annotation.
void ClearAnnotationRects(const TAnnotations& legend, std::vector<TAnnotationRect>& rects);

// The point moved by (-dx, -dy); returned as well.
QPoint OffsetPoint(QPoint& p, int dx, int dy);

// One row drawn on another canvas at another scale (the current origin stays), for redrawing
// a single edited annotation. No cell of the row is written.
bool DrawArrowRowOn(TDrawPass& pass, TCanvas& canvas, double scale, const QStringList& cells);
TRect DrawTextRowOn(TDrawPass& pass, TCanvas& canvas, double scale, const QStringList& cells,
                    const TFont& font);
TRect DrawImageRowOn(TDrawPass& pass, TCanvas& canvas, double scale, const QStringList& cells,
                     const QString& dataDir, int screenPpi, const TAnnotationImages* images = nullptr);
