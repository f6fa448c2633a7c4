#pragma once

#include "draw/DrawResult.h"
#include "draw/Graph.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <optional>

class TCanvas;
struct TDrawPass;
struct TGraphView;

// The one way the program draws a page: the view, printing, the clipboard, the picture and
// metafile exports and the export another process asks for all draw through DrawPage, so that
// a page shows the same pixels wherever it goes.
//
// The block list belongs to the page where the page drawing placed it (the result's
// BlockList). On a printer, a metafile or a picture file it is drawn on the page itself, over
// everything else. The view keeps it apart, as an image of its own that floats over the page
// and that the user drags: it asks for the list apart and draws that image with
// BlockListPicture; a picture of the view's page takes the list on with PageWithBlockList.
enum class TBlockListLayer
{
    OnPage,
    Apart,
};

struct TPageRequest
{
    // Device pixels per page unit and the page position (page units) at the canvas's left top
    // corner; a negative scale is relative to the pass's last drawing (DrawGraph).
    double Scale = 0.0;
    QPoint Origin;
    TZoomRequest Zoom;
    TBlockListLayer List = TBlockListLayer::OnPage;
};

// What a page drawing left besides its result: where the block list went, at which scale and
// from which page origin (page units) of the canvas; no list when it was not shown.
struct TPageListPlace
{
    std::optional<TBlockListPlacement> BlockList;
    double Scale = 0.0;
    QPoint Origin;
};

// Draws the page of the view on the canvas as asked, with its block list on the page unless
// the request keeps it apart. The result is DrawGraph's (the caller writes it back with
// ApplyDrawResult); listPlace, where given, receives where the list went.
TDrawResult DrawPage(TDrawPass& pass, TCanvas& canvas, const TGraphView& view, const TPageRequest& request,
                     TPageListPlace* listPlace = nullptr);

// Where a drawing that returned `result`, asked at `scale` from `origin`, put the block list:
// a relative scale drew from the pass's last origin, shifted.
TPageListPlace ListPlaceOf(const TDrawResult& result, double scale, QPoint origin);

// Draws a placed block list on a canvas whose device origin is the page position `origin`
// (page units), at the scale it was placed for.
void DrawPlacedBlockList(TDrawPass& pass, TCanvas& canvas, double scale, const TBlockListPlacement& placed,
                         QPoint origin = QPoint());

// The block list's own image, as the view floats it over its page at placed.At: drawn where it
// lies on the page and cut out from there, so that its samples and names round to the pixels
// they take on a page printed or exported at this scale.
QImage BlockListPicture(TDrawPass& pass, double scale, const TBlockListPlacement& placed);

// A picture of a page drawn with its list apart (blank at `size` when null), with the list on
// it where the page's drawing placed it (none: the picture as it is). A picture handed over
// (moved in) takes the list on its own pixels; one still shared is copied once.
QImage PageWithBlockList(QImage picture, QSize size, TDrawPass& pass, double scale,
                         const std::optional<TBlockListPlacement>& placed);
