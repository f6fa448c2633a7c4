#pragma once

#include "draw/Graph.h"

#include <QPoint>
#include <QString>
#include <QStringList>

namespace drawtest {

// The page drawn and what the drawing chose written back, as the main window does: true when
// drawn, the drawing's message in *message, the view's hit rectangles in *rects and the fit text
// appended to *fitText (each when given).
inline bool DrawAndApply(TGraphModel& model, TDrawPass& pass, TCanvas& canvas, const TGraphView& view,
                         double scale, QPoint origin, QString* message = nullptr,
                         const TZoomRequest& zoom = {}, TGraphHitRects* rects = nullptr,
                         QStringList* fitText = nullptr)
{
    const TDrawResult result = DrawGraph(pass, canvas, view, scale, origin, zoom);
    ApplyDrawResult(result, model, view, rects);
    if (message)
        *message = result.Message;
    if (fitText)
        fitText->append(result.FitText);
    return result.Drawn;
}

} // namespace drawtest
