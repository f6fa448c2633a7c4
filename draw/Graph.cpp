#include "draw/Graph.h"

#include "draw/Annotations.h"
#include "draw/AxisDraw.h"
#include "draw/DrawResult.h"
#include "draw/RichText.h"
#include "draw/Zoom.h"
#include "data/DoubleTbl.h"
#include "draw/Series.h"
#include "draw/Tags.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "scale/SubDivision.h"
#include "scale/Ticks.h"
#include "select/AutoRange.h"
#include "scale/rows/AxisRows.h"
#include "select/DrawOption.h"
#include "select/Legend.h"
#include "select/Select.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

void SetMessage(QString* message, const QString& text)
{
    if (message)
        *message = text;
}

// An axis row of the model with what this drawing chose for it so far.
TWorkingAxisRow WorkingRow(const TFormSelect& model, const TDrawResult& result, int row)
{
    TWorkingAxisRow work{model.StrGridAxis->Rows(row), {}};
    if (const TAxisRowChoice* chosen = result.ChoiceFor(row))
        work.Chosen = *chosen;
    return work;
}

bool LoadAxis(const TFormSelect& model, const TDrawResult& result, TDrawAxis& axis, int row,
              const TDrawAxis* yAxis)
{
    return ReadAxisRow(axis, WorkingRow(model, result, row), yAxis);
}

// A reason from the axis table ("Axis "Time" (column 2): ...") told of the page's axis it
// concerns ("X axis "Time" (column 2): ..."); a reason that concerns the page as a whole stays.
QString OnPageAxis(const QString& which, const QString& reason)
{
    if (reason.startsWith(QLatin1String("Axis ")))
        return which + QStringLiteral(" axis ") + reason.mid(5);
    if (reason.isEmpty())
        return which + QStringLiteral(" axis: no range could be formed.");
    return reason;
}

// Why a row that was ranged could not be loaded: its ends read back as one value, or its
// pitch as 0.
QString WhyNotLoaded(const TWorkingAxisRow& row, const QString& which)
{
    const QString title = WorkingCellText(row, TAxisRow::Title).trimmed();
    return QStringLiteral(
               "%1 axis \"%2\" (column %3): the range from %4 to %5 with the step %6 cannot be drawn.")
        .arg(which, title, WorkingCellText(row, TAxisRow::Tag).trimmed(), WorkingCellText(row, TAxisRow::Min),
             WorkingCellText(row, TAxisRow::Max), WorkingCellText(row, TAxisRow::Pitch));
}

// Ranges the working row over the blocks and loads it; false with the reason in why. The
// choice stays in the row; with keep, a range that could be formed is also kept there even
// when it cannot be drawn, as the table would show it.
bool RangeAndLoadRow(const TFormSelect& model, TWorkingAxisRow& work, const QString& which, TDrawAxis& axis,
                     int row, int target, bool linked, int linkedSubCount, const TDrawAxis* yAxis,
                     QString& why, TDrawResult* keep = nullptr)
{
    QString reason;
    if (!AutoRangeAxis(model, work, row, target, linked, linkedSubCount, &reason)) {
        why = OnPageAxis(which, reason);
        return false;
    }
    if (keep)
        keep->SetChoice(row, work.Chosen);
    if (!ReadAxisRow(axis, work, yAxis)) {
        why = WhyNotLoaded(work, which);
        return false;
    }
    return true;
}

// The same for the axis row as this drawing has it, the choice kept in the result.
bool RangeAndLoad(const TFormSelect& model, TDrawResult& result, const QString& which, TDrawAxis& axis,
                  int row, int target, bool linked, int linkedSubCount, const TDrawAxis* yAxis, QString& why)
{
    TWorkingAxisRow work = WorkingRow(model, result, row);
    return RangeAndLoadRow(model, work, which, axis, row, target, linked, linkedSubCount, yAxis, why,
                           &result);
}

// The page layout of the current layout row, page units; false for a cell that is not an
// integer.
struct TPageLayout
{
    int Panels = 1;
    int XOrigin = 0, XLength = 0;
    std::array<int, PanelCount> YOrigin{}, YLength{};
};

bool ReadLayout(TDrawPass& pass, const TStringGridModel& grid, int row, TPageLayout& layout)
{
    auto cell = [&](int col, int& v) {
        if (ReadStrictIntCell(grid.Cells(col, row), v))
            return true;
        NoteSkippedElement(pass, QStringLiteral("page layout column %1").arg(col));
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

// The page width of the widest X label of the loaded X axis (the lines of a two-line time label
// apart), and the number of intervals between its major ticks. The first label of a time axis
// carries the whole date: it may take its neighbour's room, whose label the axis then leaves
// out, so it does not make the step coarser.
int WidestXLabel(TDrawPass& pass, int& intervals)
{
    TDrawAxis axis = pass.AxisX;
    std::vector<int> majors;
    const double first = TickPositions(axis, majors, 0, true);
    intervals = majors.size() > 1 ? int(majors.size()) - 1 : 0;
    if (intervals > 200)
        return AxisLength(pass.AxisX); // far too many to measure each
    PrepareTickFormat(axis);
    const TDrawOption& option = CurrentDrawOption(pass);
    int widest = 0;
    for (int i = IsTimeAxis(axis) && intervals > 1 ? 1 : 0; i <= intervals; ++i) {
        const QString text =
            FormatTickLabel(axis, first + i * MajorTickStep(axis, true), i == 0, option.TimeFormat);
        for (const QString& line : text.split(QStringLiteral("\\n"))) {
            int sup = 0, sub = 0;
            widest = std::max(widest, MeasureRichText(pass, line, option.ScaleFont, sup, sub, 1.0));
        }
    }
    return widest;
}

// X labels wider than the room between their ticks were squeezed until they could not be read
// (the long numbers of epoch times, times to a tenth of a millisecond). While they do not fit,
// an automatic X pitch is made coarser (the next of 1, 2, 5 or of the calendar's steps) and
// the ends are chosen again for it; the row's flags stay as the user set them.
void FitXLabels(TDrawPass& pass, const TFormSelect& model, TDrawResult& result, int length, int target)
{
    constexpr int Gap = 200; // 2 mm between two labels
    const int row = model.RowX;
    const QString flagsCell = model.StrGridAxis->Cells(TAxisRow::AutoFlags, row);
    int flags = 0;
    if (!ReadStrictIntCell(flagsCell, flags) || !(flags & TAxisAuto::Pitch) || IsLogAxis(pass.AxisX))
        return;
    for (int round = 0; round < 8; ++round) {
        int intervals = 0;
        const int widest = WidestXLabel(pass, intervals);
        const double span = AxisSpan(pass.AxisX);
        const double room = span != 0 ? std::fabs(MajorTickStep(pass.AxisX, true) * length / span) : 0;
        if (intervals < 2 || widest + Gap <= room)
            return;
        const double coarser = CoarserStep(AxisPitch(pass.AxisX), IsTimeAxis(pass.AxisX));
        if (!(coarser > 0))
            return;
        // The coarser pitch is ranged as if the user had fixed it; the row keeps its flags.
        TWorkingAxisRow work = WorkingRow(model, result, row);
        work.Cells.SetStrings(TAxisRow::AutoFlags, QString::number(flags & ~TAxisAuto::Pitch));
        work.Chosen.Pitch = coarser;
        QString why;
        if (!RangeAndLoadRow(model, work, QStringLiteral("X"), pass.AxisX, row, target, false, 0, nullptr,
                             why)) {
            // Keep the range that could be drawn.
            LoadAxis(model, result, pass.AxisX, row, nullptr);
            return;
        }
        result.SetChoice(row, work.Chosen);
    }
}

// Lays out the page from the current layout row and ranges the X axis over the blocks; false
// when the page cannot be drawn.
bool LayOutPage(TDrawPass& pass, const TFormSelect& model, TDrawResult& result, QString* message)
{
    const TStringGridModel& pos = *model.StrGridPos;
    const int layoutRow = pos.Row();
    if (layoutRow < 1 || layoutRow >= pos.RowCount()) {
        SetMessage(message, QStringLiteral("No page layout is chosen."));
        return false;
    }
    TPageLayout layout;
    if (!ReadLayout(pass, pos, layoutRow, layout)) {
        SetMessage(message, TakeSkippedElements(pass));
        return false;
    }
    LoadAxis(model, result, pass.AxisX, model.RowX, nullptr);
    SetAxisGeometry(pass.AxisX, layout.XOrigin, layout.XLength);
    pass.DrawPanelCount = layout.Panels;
    const TPaperSize paper = model.PaperSize(layoutRow);
    pass.PageSize = QSize(paper.Width * 100, paper.Height * 100);
    for (int k = 0; k < PanelCount; ++k)
        SetAxisGeometry(pass.AxisY[k], layout.YOrigin[k], layout.YLength[k]);

    QString why;
    if (!RangeAndLoad(model, result, QStringLiteral("X"), pass.AxisX, model.RowX, layout.XLength / 2500,
                      false, 0, nullptr, why)) {
        SetMessage(message, why);
        return false;
    }
    FitXLabels(pass, model, result, layout.XLength, layout.XLength / 2500);
    return true;
}

// The Y axis of panel k for this drawing; false, with the reason in why, when the panel cannot
// be drawn.
bool RangePanel(TDrawPass& pass, const TFormSelect& model, TDrawResult& result, int k, int target,
                const TZoomRequest& zoom, TWorkingAxisRow* work, QString& why)
{
    const int row = PanelRowY(pass, model, k);
    if (row < 0)
        return false;
    const QString which = QStringLiteral("Y%1").arg(k + 1);
    if (!work)
        return RangeAndLoad(model, result, which, pass.AxisY[k], row, target, false, 0, nullptr, why);
    // A zoom of another row keeps this panel's range.
    if (row != zoom.Row)
        return true;
    QString reason;
    if (!NiceAxisRange(*work, target, false, 0, MissingValue, -MissingValue, &reason)) {
        why = OnPageAxis(which, reason);
        return false;
    }
    if (!ReadAxisRow(pass.AxisY[k], *work, nullptr)) {
        why = which + QStringLiteral(" axis: the zoomed range cannot be drawn.");
        return false;
    }
    return true;
}

// Draws the panels once the context is set; false when the page cannot be drawn. work is the
// zoomed row of a zoom drawing.
bool DrawPage(TDrawPass& pass, const TGraphView& view, const TZoomRequest& zoom, TWorkingAxisRow* work,
              TDrawResult& result)
{
    const TFormSelect& model = *view.Model;
    QString* const message = &result.Message;
    if (!work) {
        if (!LayOutPage(pass, model, result, message))
            return false;
    } else if (zoom.Row == model.RowX) {
        NiceAxisRange(*work, AxisLength(pass.AxisX) / 2500, false, 0, MissingValue, -MissingValue);
        ReadAxisRow(pass.AxisX, *work, nullptr);
    }
    pass.AnyPanelHasRight = false;
    QStringList problems;

    // Every panel is ranged before any is drawn, so that the lines of all of them can be
    // reduced in one pass over each block's table.
    std::array<bool, PanelCount> ranged{}, hasRight{};
    int borrowed = -1;
    const int panels = std::clamp(pass.DrawPanelCount, 1, PanelCount);
    for (int k = 0; k < panels; ++k) {
        // A panel without a Y row of its own shows the row of the nearest panel above (until
        // the panels are drawn).
        if (model.RowY[k] < 0)
            pass.BorrowedRowY[k] = borrowed;
        else
            borrowed = model.RowY[k];
        // Each axis asks for about one step per 25 mm of its own length, as X does: a Y target
        // that followed the X step got a hundred labels from an X range that could not be
        // measured.
        const int target = AxisLength(pass.AxisY[k]) / 2500;
        QString why;
        ranged[k] = RangePanel(pass, model, result, k, target, zoom, work, why);
        if (!ranged[k] && !why.isEmpty())
            problems.append(why + QStringLiteral(" Panel %1 is not drawn.").arg(k + 1));
        if (!ranged[k] || model.RowR[k] < 0)
            continue;
        const TDrawAxis& y = pass.AxisY[k];
        const int n = y.Pitch != 0 ? TruncToInt(AxisSpan(y) / AxisPitch(y)) : 0;
        hasRight[k] =
            RangeAndLoad(model, result, QStringLiteral("R%1").arg(k + 1), pass.AxisR[k], model.RowR[k], n,
                         true, IsLogAxis(y) ? -1 : y.SubCount, &pass.AxisY[k], why);
        if (!hasRight[k])
            problems.append(why +
                            QStringLiteral(" The right-hand axis of panel %1 is not drawn.").arg(k + 1));
        pass.AnyPanelHasRight = pass.AnyPanelHasRight || hasRight[k];
    }
    {
        const TPreparedBlockLines prepared(pass, view, ranged, hasRight);
        for (int k = 0; k < panels; ++k) {
            if (!ranged[k])
                continue;
            pass.PanelHasRight = hasRight[k];
            DrawGrid(pass, k);
            DrawBlockLines(pass, view, k);
            DrawAxes(pass, k);
            DrawBlockMarks(pass, view, k);
        }
    }
    pass.BorrowedRowY.fill(-1);
    DrawTitles(pass);
    if (view.TagShow && pass.TagQueue)
        DrawTags(pass, *pass.TagQueue);
    if (view.Legend && !view.Legend->NoShow) {
        DrawArrowRows(pass, view);
        DrawTextRows(pass, view, &result.AnnotationRects);
        DrawImageRows(pass, view, true, &result.AnnotationRects);
    }
    const QString skipped = TakeSkippedElements(pass);
    if (!skipped.isEmpty())
        problems.append(skipped);
    SetMessage(message, problems.join(u'\n'));
    return true;
}

// Sets scale and origin: a negative scale multiplies the current ones.
void SetScaleAndOrigin(TDrawPass& pass, double scale, QPoint origin)
{
    if (scale < 0) {
        const double f = -scale;
        pass.DrawOrigin = QPoint(TruncToInt((pass.DrawOrigin.x() + origin.x()) * f),
                                 TruncToInt((pass.DrawOrigin.y() + origin.y()) * f));
        pass.DrawScale *= f;
        return;
    }
    pass.DrawScale = scale;
    pass.DrawOrigin = QPoint(TruncToInt(origin.x() * scale), TruncToInt(origin.y() * scale));
}

} // namespace

TDrawResult DrawGraph(TDrawPass& pass, TCanvas& canvas, const TGraphView& view, double scale, QPoint origin,
                      const TZoomRequest& zoom)
{
    TDrawResult result;
    if (!view.Model)
        return result;
    const TFormSelect& model = *view.Model;
    if (model.RowX < 0) {
        result.Message = QStringLiteral("X Axis not selected.");
        return result;
    }
    if (model.RowY[0] < 0) {
        result.Message = QStringLiteral("Y1 Axis not selected.");
        return result;
    }
    std::optional<TWorkingAxisRow> work;
    if (zoom.Row >= 0 && zoom.Row < model.StrGridAxis->RowCount())
        work = ZoomWorkingRow(pass, model, zoom, view.InvalidValueCheck);
    std::optional<TDrawContextSaver> saver;
    const bool screen = &canvas == pass.ScreenCanvas;
    if (!screen)
        saver.emplace(pass);
    result.OnView = screen;
    // On the view the drawers leave their hit rectangles in the result.
    TGraphHitRects* const savedRects = pass.GraphHitRects;
    pass.GraphHitRects = screen ? &result.HitRects : nullptr;
    pass.DrawCanvas = &canvas;
    pass.ShowXAxisTexts = view.ShowXAxisTexts;
    SetScaleAndOrigin(pass, scale, origin);
    const TTagQueueScope queue(pass, &result.Tags);
    pass.LastPenPoint = QPoint(-100, -100);
    pass.PageLabelBoxes.clear();
    TakeSkippedElements(pass);
    if (view.Legend) {
        if (!view.Legend->NoShow)
            DrawImageRows(pass, view, false, &result.AnnotationRects);
        else if (screen)
            ClearAnnotationRects(*view.Legend, result.AnnotationRects);
    }
    result.Drawn = DrawPage(pass, view, zoom, work ? &*work : nullptr, result);
    result.TitlesDrawn = result.Drawn;
    if (work)
        result.Zoom = TChosenAxisRange{zoom.Row, ZoomWriteBack(model, zoom, *work, view.InvalidValueCheck)};
    pass.GraphHitRects = savedRects;
    return result;
}
