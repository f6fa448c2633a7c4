#include "draw/Graph.h"

#include "draw/Annotations.h"
#include "draw/AxisDraw.h"
#include "draw/Zoom.h"
#include "data/DoubleTbl.h"
#include "draw/Series.h"
#include "draw/Tags.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/AutoRange.h"
#include "scale/rows/AxisRows.h"
#include "select/Legend.h"
#include "select/Select.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

void SetMessage(QString* message, const QString& text)
{
    if (message)
        *message = text;
}

bool LoadAxis(const TFormSelect& model, TDrawAxis& axis, int row, const TDrawAxis* yAxis)
{
    return ReadAxisRow(axis, model.StrGridAxis->Rows(row), yAxis);
}

// The page layout of the current layout row, page units; false for a cell that is not an
// integer.
struct TPageLayout
{
    int Panels = 1;
    int XOrigin = 0, XLength = 0;
    std::array<int, PanelCount> YOrigin{}, YLength{};
};

bool ReadLayout(const TStringGridModel& grid, int row, TPageLayout& layout)
{
    auto cell = [&](int col, int& v) {
        if (ReadStrictIntCell(grid.Cells(col, row), v))
            return true;
        NoteSkippedElement(QStringLiteral("page layout column %1").arg(col));
        return false;
    };
    int gap = 0, y0 = 0;
    if (!cell(TDrawFormatRow::type, layout.Panels) || !cell(TDrawFormatRow::dyy, gap) ||
        !cell(TDrawFormatRow::x0, layout.XOrigin) || !cell(TDrawFormatRow::dx, layout.XLength) ||
        !cell(TDrawFormatRow::y0, y0))
        return false;
    // A panel count outside 1..5 would index past the axes.
    layout.Panels = std::clamp(layout.Panels, 1, PanelCount);
    layout.XOrigin *= 100;
    layout.XLength *= 100;
    int top = y0 * 100;
    for (int k = 0; k < PanelCount; ++k) {
        int length = 0;
        if (!cell(DrawFormatAxisLengthCol[k], length))
            return false;
        layout.YOrigin[k] = top;
        layout.YLength[k] = length * 100;
        top += layout.YLength[k] + gap * 100;
    }
    return true;
}

// Lays out the page from the current layout row and ranges the X axis over the blocks; false
// when the page cannot be drawn.
bool LayOutPage(TFormSelect& model, QString* message)
{
    const TStringGridModel& pos = *model.StrGridPos;
    const int layoutRow = pos.Row();
    if (layoutRow < 1 || layoutRow >= pos.RowCount())
        return false;
    TPageLayout layout;
    if (!ReadLayout(pos, layoutRow, layout)) {
        SetMessage(message, TakeSkippedElements());
        return false;
    }
    LoadAxis(model, AxisX, model.RowX, nullptr);
    SetAxisGeometry(AxisX, layout.XOrigin, layout.XLength);
    DrawPanelCount = layout.Panels;
    for (int k = 0; k < PanelCount; ++k)
        SetAxisGeometry(AxisY[k], layout.YOrigin[k], layout.YLength[k]);

    if (!AutoRangeAxis(model, model.RowX, layout.XLength / 2500, false, 0)) {
        SetMessage(message, QStringLiteral("DrawBlock not selected."));
        return false;
    }
    LoadAxis(model, AxisX, model.RowX, nullptr);
    return true;
}

// The Y axis of panel k for this drawing; false when the panel cannot be drawn.
bool RangePanel(TFormSelect& model, int k, int target, const TZoomRequest& zoom, TStringList* work)
{
    const int row = model.RowY[k];
    if (row < 0)
        return false;
    if (!work)
        return AutoRangeAxis(model, row, target, false, 0) && LoadAxis(model, AxisY[k], row, nullptr);
    // A zoom of another row keeps this panel's range.
    if (row != zoom.Row)
        return true;
    return NiceAxisRange(*work, target, false, 0, MissingValue, -MissingValue) &&
           ReadAxisRow(AxisY[k], *work, nullptr);
}

// Draws the panels once the context is set; false when the page cannot be drawn. work is the
// zoomed row of a zoom drawing.
bool DrawPage(const TGraphView& view, const TZoomRequest& zoom, TStringList* work, QString* message)
{
    TFormSelect& model = *view.Model;
    if (!work) {
        if (!LayOutPage(model, message))
            return false;
    } else if (zoom.Row == model.RowX) {
        NiceAxisRange(*work, AxisLength(AxisX) / 2500, false, 0, MissingValue, -MissingValue);
        ReadAxisRow(AxisX, *work, nullptr);
    }
    // The page length of one X step sets the Y tick targets; an X step too short to measure
    // falls back to one step per 25 mm.
    const double span = AxisSpan(AxisX);
    const int step = span != 0 ? TruncToInt(AxisLength(AxisX) * AxisPitch(AxisX) / span) : 0;
    AnyPanelHasRight = false;

    // Every panel is ranged before any is drawn, so that the lines of all of them can be
    // reduced in one pass over each block's table.
    std::array<bool, PanelCount> ranged{}, hasRight{}, borrows{};
    int borrowed = -1;
    const int panels = std::clamp(DrawPanelCount, 1, PanelCount);
    for (int k = 0; k < panels; ++k) {
        // A panel without a Y row of its own shows the row of the nearest panel above (until
        // the panels are drawn).
        borrows[k] = model.RowY[k] < 0;
        if (borrows[k])
            model.RowY[k] = borrowed;
        else
            borrowed = model.RowY[k];
        const int yLength = AxisLength(AxisY[k]);
        const int target = step > 0 ? yLength / step + 1 : yLength / 2500 + 1;
        ranged[k] = RangePanel(model, k, target, zoom, work);
        if (!ranged[k] || model.RowR[k] < 0)
            continue;
        const TDrawAxis& y = AxisY[k];
        const int n = y.Pitch != 0 ? TruncToInt(AxisSpan(y) / AxisPitch(y)) : 0;
        hasRight[k] = AutoRangeAxis(model, model.RowR[k], n, true, IsLogAxis(y) ? -1 : y.SubCount) &&
                      LoadAxis(model, AxisR[k], model.RowR[k], &AxisY[k]);
        AnyPanelHasRight = AnyPanelHasRight || hasRight[k];
    }
    {
        const TPreparedBlockLines prepared(view, ranged, hasRight);
        for (int k = 0; k < panels; ++k) {
            if (!ranged[k])
                continue;
            PanelHasRight = hasRight[k];
            DrawGrid(k);
            DrawBlockLines(view, k);
            DrawAxes(k);
            DrawBlockMarks(view, k);
        }
    }
    for (int k = 0; k < panels; ++k)
        if (borrows[k])
            model.RowY[k] = -1;
    DrawTitles();
    if (view.TagShow && TagQueue)
        DrawTags(*TagQueue);
    if (view.Legend && !view.Legend->NoShow) {
        DrawArrowRows(view);
        DrawTextRows(view);
        DrawImageRows(view, true);
    }
    SetMessage(message, TakeSkippedElements());
    return true;
}

// Sets scale and origin: a negative scale multiplies the current ones.
void SetScaleAndOrigin(double scale, QPoint origin)
{
    if (scale < 0) {
        const double f = -scale;
        DrawOrigin = QPoint(TruncToInt((DrawOrigin.x() + origin.x()) * f),
                            TruncToInt((DrawOrigin.y() + origin.y()) * f));
        DrawScale *= f;
        return;
    }
    DrawScale = scale;
    DrawOrigin = QPoint(TruncToInt(origin.x() * scale), TruncToInt(origin.y() * scale));
}

} // namespace

bool DrawGraph(TCanvas& canvas, const TGraphView& view, double scale, QPoint origin, QString* message,
               const TZoomRequest& zoom)
{
    SetMessage(message, QString());
    if (!view.Model)
        return false;
    TFormSelect& model = *view.Model;
    if (model.RowX < 0) {
        SetMessage(message, QStringLiteral("X Axis not selected."));
        return false;
    }
    if (model.RowY[0] < 0) {
        SetMessage(message, QStringLiteral("Y1 Axis not selected."));
        return false;
    }
    std::optional<TStringList> work;
    if (zoom.Row >= 0 && zoom.Row < model.StrGridAxis->RowCount())
        work = ZoomWorkingRow(model, zoom, view.InvalidValueCheck);
    std::optional<TDrawContextSaver> saver;
    const bool screen = &canvas == ScreenCanvas;
    if (!screen)
        saver.emplace();
    if (screen && GraphHitRects) {
        // The axis drawing refills what it draws; titles keep theirs until they are drawn.
        const auto titles = GraphHitRects->TitleRect;
        *GraphHitRects = TGraphHitRects();
        GraphHitRects->TitleRect = titles;
    }
    DrawCanvas = &canvas;
    SetScaleAndOrigin(scale, origin);
    // The view's tag list holds where the tags landed on the view; a drawing on another canvas
    // (printing, export) queues its tags apart and leaves it as it is.
    TStringList ownTags;
    TStringList* tags = screen && view.TagList ? view.TagList : &ownTags;
    tags->Clear();
    const TTagQueueScope queue(tags);
    LastPenPoint = QPoint(-100, -100);
    TakeSkippedElements();
    if (view.Legend) {
        if (!view.Legend->NoShow)
            DrawImageRows(view, false);
        else if (screen)
            ClearAnnotationRects(*view.Legend);
    }
    const bool drawn = DrawPage(view, zoom, work ? &*work : nullptr, message);
    if (work)
        WriteBackZoom(model, zoom, *work, view.InvalidValueCheck);
    return drawn;
}
