#include "draw/Graph.h"

#include "draw/AxisDraw.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "scale/rows/AutoRange.h"
#include "scale/rows/AxisRows.h"
#include "select/Select.h"

#include <algorithm>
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

// Draws the panels once the context is set; false when the page cannot be drawn.
bool DrawPage(const TGraphView& view, QString* message)
{
    TFormSelect& model = *view.Model;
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
    // The page length of one X step sets the Y tick targets; an X step too short to measure
    // falls back to one step per 25 mm.
    const double span = AxisSpan(AxisX);
    const int step = span != 0 ? TruncToInt(AxisLength(AxisX) * AxisPitch(AxisX) / span) : 0;
    AnyPanelHasRight = false;

    int borrowed = -1;
    for (int k = 0; k < layout.Panels; ++k) {
        // A panel without a Y row of its own shows the row of the nearest panel above.
        const bool borrows = model.RowY[k] < 0;
        if (borrows)
            model.RowY[k] = borrowed;
        else
            borrowed = model.RowY[k];
        const int yLength = AxisLength(AxisY[k]);
        const int target = step > 0 ? yLength / step + 1 : yLength / 2500 + 1;
        const bool drawn = model.RowY[k] >= 0 && AutoRangeAxis(model, model.RowY[k], target, false, 0) &&
                           LoadAxis(model, AxisY[k], model.RowY[k], nullptr);
        if (drawn) {
            PanelHasRight = false;
            if (model.RowR[k] >= 0) {
                const TDrawAxis& y = AxisY[k];
                const int n = y.Pitch != 0 ? TruncToInt(AxisSpan(y) / AxisPitch(y)) : 0;
                PanelHasRight = AutoRangeAxis(model, model.RowR[k], n, true, IsLogAxis(y) ? -1 : y.SubCount) &&
                                LoadAxis(model, AxisR[k], model.RowR[k], &AxisY[k]);
                AnyPanelHasRight = AnyPanelHasRight || PanelHasRight;
            }
            DrawGrid(k);
            DrawBlockLines(view, k);
            DrawAxes(k);
            DrawBlockMarks(view, k);
        }
        if (borrows)
            model.RowY[k] = -1;
    }
    SetMessage(message, TakeSkippedElements());
    return true;
}

} // namespace

bool DrawGraph(TCanvas& canvas, const TGraphView& view, double scale, QPoint origin, QString* message)
{
    SetMessage(message, QString());
    if (!view.Model)
        return false;
    if (view.Model->RowX < 0) {
        SetMessage(message, QStringLiteral("X Axis not selected."));
        return false;
    }
    if (view.Model->RowY[0] < 0) {
        SetMessage(message, QStringLiteral("Y1 Axis not selected."));
        return false;
    }
    std::optional<TDrawContextSaver> saver;
    if (&canvas != ScreenCanvas)
        saver.emplace();
    DrawCanvas = &canvas;
    DrawScale = scale;
    DrawOrigin = QPoint(TruncToInt(origin.x() * scale), TruncToInt(origin.y() * scale));
    LastPenPoint = QPoint(-100, -100);
    TakeSkippedElements();
    return DrawPage(view, message);
}
