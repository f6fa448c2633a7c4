// The page with its block list, for every device the program draws a page on.
#include "draw/Page.h"

#include "draw/BlockList.h"
#include "draw/DrawContext.h"
#include "draw/Graph.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Images.h"
#include "platform/gfx/PainterDevice.h"

#include <QRect>

#include <utility>

TPageListPlace ListPlaceOf(const TDrawResult& result, double scale, QPoint origin)
{
    TPageListPlace place;
    if (!result.BlockList || !(result.Axes.DrawScale > 0))
        return place;
    const double s = result.Axes.DrawScale;
    place.BlockList = result.BlockList;
    place.Scale = s;
    // The list lies where the graph is: a relative scale drew from the last drawing's origin,
    // shifted, which the result's axes hold.
    place.Origin = scale > 0 ? origin
                             : QPoint(TruncToInt(result.Axes.DrawOrigin.x() / s),
                                      TruncToInt(result.Axes.DrawOrigin.y() / s));
    return place;
}

TDrawResult DrawPage(TDrawPass& pass, TCanvas& canvas, const TGraphView& view, const TPageRequest& request,
                     TPageListPlace* listPlace)
{
    TDrawResult result = DrawGraph(pass, canvas, view, request.Scale, request.Origin, request.Zoom);
    TPageListPlace place = ListPlaceOf(result, request.Scale, request.Origin);
    // Over everything the page drew: its annotations on top included.
    if (request.List == TBlockListLayer::OnPage && place.BlockList)
        DrawPlacedBlockList(pass, canvas, place.Scale, *place.BlockList, place.Origin);
    if (listPlace != nullptr)
        *listPlace = std::move(place);
    return result;
}

void DrawPlacedBlockList(TDrawPass& pass, TCanvas& canvas, double scale, const TBlockListPlacement& placed,
                         QPoint origin)
{
    DrawBlockList(pass, canvas, scale, placed.Layout, placed.At.x(), placed.At.y(), origin.x(), origin.y());
}

QImage BlockListPicture(TDrawPass& pass, double scale, const TBlockListPlacement& placed)
{
    const QSize size(placed.Layout.TotalWidth, placed.Layout.TotalHeight);
    QImage page = NewPagePicture(QSize(placed.At.x(), placed.At.y()).expandedTo(QSize(0, 0)) + size);
    {
        TPainterDevice device(&page, TColorScheme::Page);
        TCanvas canvas(&device);
        DrawPlacedBlockList(pass, canvas, scale, placed);
        device.End();
    }
    return page.copy(QRect(placed.At, size));
}

QImage PageWithBlockList(QImage picture, QSize size, TDrawPass& pass, double scale,
                         const std::optional<TBlockListPlacement>& placed)
{
    if (picture.format() == QImage::Format_RGB32) {
        // Without a list to draw on it the picture goes as it is, not copied.
        if (!placed)
            return picture;
        // Drawn on these very pixels: a picture handed over is not copied at all, and one
        // still shared (the view's) is copied once by the painter.
        {
            TPainterDevice device(&picture, TColorScheme::Page);
            TCanvas canvas(&device);
            DrawPlacedBlockList(pass, canvas, scale, *placed);
        }
        return picture;
    }
    TBitmap page;
    page.Assign(picture.isNull() ? QImage(size, QImage::Format_RGB32) : picture);
    if (page.Empty())
        return QImage();
    if (placed)
        DrawPlacedBlockList(pass, page.Canvas(), scale, *placed);
    return page.Image().copy();
}
