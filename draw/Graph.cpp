#include "draw/Graph.h"

#include "draw/Annotations.h"
#include "draw/AxisDraw.h"
#include "draw/BlockList.h"
#include "draw/DrawResult.h"
#include "draw/DrawnCells.h"
#include "draw/Zoom.h"
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "draw/Series.h"
#include "draw/Tags.h"
#include "model/OneLineTitle.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/AutoRange.h"
#include "scale/rows/AxisRows.h"
#include "select/DrawOption.h"
#include "select/Legend.h"
#include "select/Select.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <array>
#include <optional>

namespace {

void SetMessage(QString* message, const QString& text)
{
    if (message)
        *message = text;
}

// An axis row of the model with what this drawing chose for it so far.
TWorkingAxisRow WorkingRow(const TGraphModel& model, const TDrawResult& result, int row)
{
    const auto proposed = result.Proposed.find(row);
    TWorkingAxisRow work{proposed != result.Proposed.end() ? proposed->second : model.StrGridAxis->Rows(row), {},
                         model.Evaluator()};
    if (const TAxisRowChoice* chosen = result.ChoiceFor(row))
        work.Chosen = *chosen;
    return work;
}

bool LoadAxis(const TGraphModel& model, const TDrawResult& result, TDrawAxis& axis, int row,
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
    const QString title = OneLineTitle(WorkingCellText(row, TAxisRow::Title));
    return QStringLiteral(
               "%1 axis \"%2\" (column %3): the range from %4 to %5 with the step %6 cannot be drawn.")
        .arg(which, title, WorkingCellText(row, TAxisRow::Tag).trimmed(), WorkingCellText(row, TAxisRow::Min),
             WorkingCellText(row, TAxisRow::Max), WorkingCellText(row, TAxisRow::Pitch));
}

// Ranges the working row over the blocks and loads it; false with the reason in why. The
// choice stays in the row; with keep, a range that could be formed is also kept there even
// when it cannot be drawn, as the table would show it.
bool RangeAndLoadRow(const TGraphModel& model, TWorkingAxisRow& work, const QString& which, TDrawAxis& axis,
                     int row, int target, bool linked, int linkedSubCount, const TDrawAxis* yAxis,
                     QString& why, TDrawResult* keep = nullptr)
{
    QString reason;
    if (!AutoRangeAxis(model, work, row, target, linked, linkedSubCount, &reason, yAxis)) {
        why = OnPageAxis(which, reason);
        return false;
    }
    if (keep)
        keep->SetChoice(row, work.Chosen);
    if (!ReadAxisRow(axis, work, yAxis)) {
        why = WhyNotLoaded(work, which);
        return false;
    }
    if (keep && (work.Chosen.AboveDecades || work.Chosen.BelowDecades)) {
        QStringList beyond;
        if (work.Chosen.AboveDecades)
            beyond.append(QStringLiteral("above ") + FloatToStr(1e308));
        if (work.Chosen.BelowDecades)
            beyond.append(QStringLiteral("below ") + FloatToStr(1e-307));
        keep->OffDecades.append(
            QStringLiteral("%1 axis \"%2\" (column %3): values %4 lie beyond the last decade a logarithmic axis "
                           "can end on and are not drawn.")
                .arg(which, OneLineTitle(WorkingCellText(work, TAxisRow::Title)),
                     WorkingCellText(work, TAxisRow::Tag).trimmed(), beyond.join(QStringLiteral(" and "))));
    }
    return true;
}

// The same for the axis row as this drawing has it, the choice kept in the result.
bool RangeAndLoad(const TGraphModel& model, TDrawResult& result, const QString& which, TDrawAxis& axis,
                  int row, int target, bool linked, int linkedSubCount, const TDrawAxis* yAxis, QString& why)
{
    TWorkingAxisRow work = WorkingRow(model, result, row);
    return RangeAndLoadRow(model, work, which, axis, row, target, linked, linkedSubCount, yAxis, why,
                           &result);
}

// A right-hand row beside a logarithmic panel whose smaller end is not above 0 (a linear axis
// given from 0, say): that end has no place on the panel's decades, so the axis shows the
// decades below its larger end that the panel has room for, and no value under them. Said,
// with what it shows; empty where the row's range is on the axis whole.
QString EndOffLogPanel(const TGraphModel& model, const TDrawResult& result, int row, const QString& which,
                       const TDrawAxis& r)
{
    const TWorkingAxisRow work = WorkingRow(model, result, row);
    const double max = StrToValue(WorkingCellText(work, TAxisRow::Max), MissingValue, work.Evaluate);
    const double min = StrToValue(WorkingCellText(work, TAxisRow::Min), MissingValue, work.Evaluate);
    const double smaller = std::min(max, min);
    if (smaller > 0 || !(std::max(max, min) > 0))
        return QString();
    const double low = std::min(r.Max, r.Min);
    const double high = std::max(r.Max, r.Min);
    const QString title = OneLineTitle(WorkingCellText(work, TAxisRow::Title));
    return QStringLiteral("%1 axis \"%2\" (column %3): its end %4 has no place beside a logarithmic Y axis; "
                          "it shows %5 to %6, no value below %5.")
        .arg(which, title, WorkingCellText(work, TAxisRow::Tag).trimmed(), FloatToStr(smaller),
             FloatToStr(std::pow(10.0, low)), FloatToStr(std::pow(10.0, high)));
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

// Lays out the page from the current layout row and ranges the X axis over the blocks; false
// when the page cannot be drawn.
bool LayOutPage(TDrawPass& pass, const TGraphModel& model, TDrawResult& result, QString* message)
{
    const TStringGridModel& pos = *model.StrGridPos;
    const int layoutRow = model.CurrentRow(TGraphTable::Pos);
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
    return true;
}

// The interval target of the Y axis of panel k: as many intervals as X steps fit its length,
// plus one, so that the grid comes out near square. An X step too short to measure falls back
// to one interval per 25 mm, and no target asks for more intervals than the axis has room for
// labels (an X range that breaks into a hundred steps gave a hundred Y labels).
int YTarget(TDrawPass& pass, int k)
{
    const int yLength = AxisLength(pass.AxisY[k]);
    const double span = AxisSpan(pass.AxisX);
    const int step = span != 0 ? TruncToInt(AxisLength(pass.AxisX) * AxisPitch(pass.AxisX) / span) : 0;
    const int target = step > 0 ? yLength / step + 1 : yLength / 2500 + 1;
    TDrawAxis probe;
    MeasureLabelSpacing(pass, probe);
    const int room = probe.LabelSpacing > 0 ? yLength / probe.LabelSpacing : yLength / 800;
    return std::min(target, std::max(room, 3));
}

// Ranges and loads the zoomed row of a zoom drawing; false, with the reason in why, when the
// zoomed range has no scale that can be drawn.
bool RangeAndLoadZoom(const TGraphModel& model, TWorkingAxisRow& work, const QString& which, TDrawAxis& axis,
                      int target, QString& why)
{
    QString reason;
    if (!NiceAxisRange(work, target, false, 0, MissingValue, -MissingValue,
                       ZoomRangeLimit(work, model.InvalidValueCheck()), &reason)) {
        why = reason.isEmpty() ? WhyNotLoaded(work, which) : OnPageAxis(which, reason);
        return false;
    }
    if (!ReadAxisRow(axis, work, nullptr)) {
        why = WhyNotLoaded(work, which);
        return false;
    }
    return true;
}

// The Y axis of panel k for this drawing; false, with the reason in why, when the panel cannot
// be drawn.
bool RangePanel(TDrawPass& pass, const TGraphModel& model, TDrawResult& result, int k, int target,
                const TZoomRequest& zoom, TWorkingAxisRow* work, QString& why)
{
    const int row = PanelRowY(pass, model, k);
    if (row < 0)
        return false;
    const QString which = QStringLiteral("Y%1").arg(k + 1);
    if (!work)
        return RangeAndLoad(model, result, which, pass.AxisY[k], row, target, false, 0, nullptr, why);
    // A panel the page left out stays out with its reason: its record holds no range drawn.
    if (!pass.PanelLeftOut[k].isEmpty()) {
        why = pass.PanelLeftOut[k];
        return false;
    }
    // A zoom of another row keeps this panel's range.
    if (row != zoom.Row)
        return true;
    return RangeAndLoadZoom(model, *work, which, pass.AxisY[k], target, why);
}

// "Not drawn, beyond the validity limit ±1E20 (Option › Else): 10 values of "Temp" (column 2),
// 1 of column 3."; then, for the files' numbers equal to a mark within the limit, "Not drawn,
// equal to a no-number mark (±1.343348E40), which stands for a cell without a number: 2 values
// of column 4."; empty when nothing was.
QString BeyondLimitNote(const TGraphModel& model, double limit, const std::vector<TValuesBeyondLimit>& counts)
{
    const auto list = [&](long long TValuesBeyondLimit::*count) {
        QStringList parts;
        for (const TValuesBeyondLimit& c : counts) {
            const long long n = c.*count;
            if (n <= 0)
                continue;
            const QString title = OneLineTitle(model.StrGridAxis->Cells(TAxisRow::Title, c.Row));
            const QString column =
                QStringLiteral("column ") + model.StrGridAxis->Cells(TAxisRow::Tag, c.Row).trimmed();
            const QString what = title.isEmpty() ? column : QStringLiteral("\"%1\" (%2)").arg(title, column);
            const QString many =
                parts.isEmpty() ? (n == 1 ? QStringLiteral("value") : QStringLiteral("values")) : QString();
            parts.append(QStringLiteral("%1 %2 of %3").arg(n).arg(many).arg(what).simplified());
        }
        return parts.join(QStringLiteral(", "));
    };
    QStringList notes;
    if (const QString beyond = list(&TValuesBeyondLimit::Count); !beyond.isEmpty())
        notes.append(QStringLiteral("Not drawn, beyond the validity limit \u00b1%1 (Option \u203a Else): %2.")
                         .arg(FloatToStrExact(limit), beyond));
    if (const QString marks = list(&TValuesBeyondLimit::Marks); !marks.isEmpty())
        notes.append(QStringLiteral("Not drawn, equal to a no-number mark (%1), which stands for a cell without a "
                                    "number: %2.")
                         .arg(NoNumberMarksText(limit), marks));
    return notes.join(u' ');
}

// The page box (page units) of a device box of the drawing, grown outward to whole units.
TRect ToPageBox(const TDrawPass& pass, const TRect& r)
{
    const double s = pass.DrawScale;
    const QPoint o = pass.DrawOrigin;
    return TRect(int(std::floor((r.Left + o.x()) / s)), int(std::floor((r.Top + o.y()) / s)),
                 int(std::ceil((r.Right + o.x()) / s)), int(std::ceil((r.Bottom + o.y()) / s)));
}

// The note of the values beyond the limit, counted on every axis of the page's panels, drawn
// or not: a column whose every number lies beyond the limit leaves its panel or right-hand
// axis out, and its values are not drawn either.
QString BeyondLimitOnPage(TDrawPass& pass, const TGraphView& view, int panels)
{
    const TGraphModel& model = *view.Model;
    std::array<bool, PanelCount> onPage{}, rightOnPage{};
    for (int k = 0; k < panels; ++k) {
        onPage[k] = true;
        rightOnPage[k] = model.RowR[k] >= 0;
    }
    return BeyondLimitNote(model, view.InvalidValueCheck, CountValuesBeyondLimit(pass, view, onPage, rightOnPage));
}

// The texts left out of the page, each note with its reason: those with no room on the sheet,
// the axes left unlabelled for another reason.
void AddLeftOutNotes(TDrawPass& pass, TDrawResult& result)
{
    const QString noRoom = TakeNoRoomOnSheet(pass);
    if (!noRoom.isEmpty())
        result.LeftOut += (result.LeftOut.isEmpty() ? QString() : QStringLiteral(" ")) +
                          QStringLiteral("No room on the sheet, left out: %1.").arg(noRoom);
    const QString unlabelled = TakeUnlabelled(pass);
    if (!unlabelled.isEmpty())
        result.LeftOut += (result.LeftOut.isEmpty() ? QString() : QStringLiteral(" ")) +
                          QStringLiteral("Left out: %1.").arg(unlabelled);
}

// Places the block list over the page, when it is drawn, clear of the page's texts and of
// what was drawn; the blocks it has no room for are noted. The device box it takes, or none.
std::optional<TRect> PlaceListOnPage(TDrawPass& pass, const TGraphView& view, const std::vector<TRect>& texts,
                                     const TDrawnCells& drawn, TDrawResult& result)
{
    if (!view.BlockListAt || !(pass.DrawScale > 0))
        return std::nullopt;
    TBlockListPlacement placed;
    // Rounded as the view places the list's image, so that what is said is what it shows.
    const QPoint start(TruncToInt(view.BlockListAt->x() * pass.DrawScale + 0.5),
                       TruncToInt(view.BlockListAt->y() * pass.DrawScale + 0.5));
    const bool shown =
        PlaceBlockList(pass, view, MeasureCanvas(pass), pass.DrawScale, start, texts, placed, &drawn);
    const TBlockListLayout& layout = placed.Layout;
    if (!shown && layout.LeftOut > 0)
        NoteNoRoomOnSheet(pass, QStringLiteral("the block list"));
    if (!shown)
        return std::nullopt;
    if (layout.LeftOut > 0)
        NoteNoRoomOnSheet(pass, QStringLiteral("%1 of %2 entries of the block list")
                                    .arg(layout.LeftOut)
                                    .arg(layout.LeftOut + qsizetype(layout.Entries.size())));
    result.BlockList = placed;
    const int left = placed.At.x() - pass.DrawOrigin.x();
    const int top = placed.At.y() - pass.DrawOrigin.y();
    return TRect(left, top, left + layout.TotalWidth, top + layout.TotalHeight);
}

// Watches the canvas of the pass for what it draws while in scope.
class TWatchCanvas
{
public:
    TWatchCanvas(TDrawPass& pass, TCanvasCoverage& coverage) : m_canvas(pass.DrawCanvas)
    {
        if (m_canvas) {
            m_before = m_canvas->Coverage();
            m_canvas->SetCoverage(&coverage);
        }
    }
    ~TWatchCanvas()
    {
        if (m_canvas)
            m_canvas->SetCoverage(m_before);
    }
    TWatchCanvas(const TWatchCanvas&) = delete;
    TWatchCanvas& operator=(const TWatchCanvas&) = delete;

private:
    TCanvas* m_canvas;
    TCanvasCoverage* m_before = nullptr;
};

// The right-hand axis of panel k beside its ranged Y axis; false, with the reason among the
// problems, when it is left out. One drawn short of its range beside a logarithmic panel is
// said among offLogPanel.
bool RangeRightAxis(TDrawPass& pass, const TGraphModel& model, TDrawResult& result, int k,
                    QStringList& problems, QStringList& offLogPanel)
{
    const TDrawAxis& y = pass.AxisY[k];
    const int n = y.Pitch != 0 ? TruncToInt(AxisSpan(y) / AxisPitch(y)) : 0;
    QString why;
    if (!RangeAndLoad(model, result, QStringLiteral("R%1").arg(k + 1), pass.AxisR[k], model.RowR[k], n, true,
                      IsLogAxis(y) ? -1 : y.SubCount, &pass.AxisY[k], why)) {
        problems.append(why + QStringLiteral(" The right-hand axis of panel %1 is not drawn.").arg(k + 1));
        return false;
    }
    MeasureLabelSpacing(pass, pass.AxisR[k]);
    if (IsLogAxis(y)) {
        const QString off =
            EndOffLogPanel(model, result, model.RowR[k], QStringLiteral("R%1").arg(k + 1), pass.AxisR[k]);
        if (!off.isEmpty())
            offLogPanel.append(off);
    }
    return true;
}

// Draws the panels once the context is set; false when the page cannot be drawn. work is the
// zoomed row of a zoom drawing.
bool DrawPage(TDrawPass& pass, const TGraphView& view, const TZoomRequest& zoom, TWorkingAxisRow* work,
              TDrawResult& result)
{
    const TGraphModel& model = *view.Model;
    QString* const message = &result.Message;
    if (!work) {
        if (!LayOutPage(pass, model, result, message))
            return false;
    } else if (zoom.Row == model.RowX) {
        QString why;
        if (!RangeAndLoadZoom(model, *work, QStringLiteral("X"), pass.AxisX, AxisLength(pass.AxisX) / 2500,
                              why)) {
            result.ZoomRefused = why;
            SetMessage(message, why);
            return false;
        }
    }
    pass.AnyPanelHasRight = false;
    QStringList problems;
    // Right-hand axes drawn short of their range beside a logarithmic panel.
    QStringList offLogPanel;

    // Every panel is ranged before any is drawn, so that the lines of all of them can be
    // reduced in one pass over each block's table.
    std::array<bool, PanelCount> ranged{}, hasRight{};
    std::array<QString, PanelCount> leftOut{};
    int borrowed = -1;
    const int panels = std::clamp(pass.DrawPanelCount, 1, PanelCount);
    for (int k = 0; k < panels; ++k) {
        // A panel without a Y row of its own shows the row of the nearest panel above (until
        // the panels are drawn).
        if (model.RowY[k] < 0)
            pass.BorrowedRowY[k] = borrowed;
        else
            borrowed = model.RowY[k];
        const int target = YTarget(pass, k);
        QString why;
        ranged[k] = RangePanel(pass, model, result, k, target, zoom, work, why);
        // A zoom of this panel's row that cannot be drawn leaves the page as it was.
        if (!ranged[k] && work && PanelRowY(pass, model, k) == zoom.Row) {
            result.ZoomRefused =
                why.isEmpty() ? QStringLiteral("Y%1 axis: the zoomed range cannot be drawn.").arg(k + 1)
                              : why;
            SetMessage(message, result.ZoomRefused);
            pass.BorrowedRowY.fill(-1);
            return false;
        }
        leftOut[k] = ranged[k] ? QString() : why;
        if (!ranged[k] && !why.isEmpty())
            problems.append(why + QStringLiteral(" Panel %1 is not drawn.").arg(k + 1));
        if (ranged[k])
            MeasureLabelSpacing(pass, pass.AxisY[k]);
        if (!ranged[k] || model.RowR[k] < 0)
            continue;
        hasRight[k] = RangeRightAxis(pass, model, result, k, problems, offLogPanel);
        pass.AnyPanelHasRight = pass.AnyPanelHasRight || hasRight[k];
    }
    pass.PanelLeftOut = leftOut;
    if (zoom.RangeOnly) {
        pass.BorrowedRowY.fill(-1);
        return true;
    }
    // A page whose last panel is left out keeps its X labels under the lowest panel drawn.
    pass.XLabelsPanel = int(std::find(ranged.rbegin(), ranged.rend(), true).base() - ranged.begin()) - 1;
    // The walks over the block rows from here on: the count of the values left out, the lines'
    // preparation, and the lines and the marks of each panel drawn.
    pass.ProgressDone = 0;
    pass.ProgressSteps = std::int64_t(std::max(model.StrGridBlock->RowCount() - 1, 0)) *
                        (2 + 2 * std::count(ranged.begin(), ranged.end(), true));
    result.LeftOut = BeyondLimitOnPage(pass, view, panels);
    for (const QString& off : result.OffDecades)
        result.LeftOut += (result.LeftOut.isEmpty() ? QString() : QStringLiteral(" ")) + off;
    if (!offLogPanel.isEmpty())
        result.LeftOut +=
            (result.LeftOut.isEmpty() ? QString() : QStringLiteral(" ")) + offLogPanel.join(u' ');
    // The texts of the axes, collected as they are drawn: the block list keeps clear of them.
    std::vector<TRect> texts;
    // The frames, ticks, lines and marks, cell by cell: the block list keeps off them too (the
    // grid lies beneath it).
    TDrawnCells drawn(pass.DrawScale, pass.DrawOrigin, pass.PageSize);
    {
        const TPreparedBlockLines prepared(pass, view, ranged, hasRight);
        const QScopedValueRollback sink(pass.TextBoxSink, &texts);
        for (int k = 0; k < panels; ++k) {
            if (!ranged[k])
                continue;
            pass.PanelHasRight = hasRight[k];
            DrawGrid(pass, k);
            // Only a page with a block list looks at what was drawn: the walk costs a page
            // of many points its time.
            std::optional<TWatchCanvas> watch;
            if (view.BlockListAt)
                watch.emplace(pass, drawn);
            DrawBlockLines(pass, view, k);
            DrawAxes(pass, k);
            DrawBlockMarks(pass, view, k);
        }
    }
    pass.BorrowedRowY.fill(-1);
    pass.XLabelsPanel = -1;
    // The titles keep clear of the axis texts, the block list of both.
    const std::vector<TRect> axisTexts = texts;
    const std::vector<TRect> titles = TitleBoxes(pass, axisTexts);
    texts.insert(texts.end(), titles.begin(), titles.end());
    if (pass.DrawScale > 0)
        for (const TRect& t : texts)
            if (!t.IsEmpty())
                result.PageTexts.push_back(ToPageBox(pass, t));
    const std::optional<TRect> blockList = PlaceListOnPage(pass, view, result.PageTexts, drawn, result);
    DrawTitles(pass, blockList ? &*blockList : nullptr, axisTexts);
    if (view.TagShow && pass.TagQueue)
        DrawTags(pass, *pass.TagQueue);
    if (view.Legend && !view.Legend->NoShow) {
        DrawArrowRows(pass, view);
        DrawTextRows(pass, view, &result.AnnotationRects);
        DrawImageRows(pass, view, true, &result.AnnotationRects);
    }
    AddLeftOutNotes(pass, result);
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
    result.Proposed = zoom.Proposed;
    // A drawing that stops before the layout leaves the geometry it started from.
    result.Axes = pass;
    if (!view.Model)
        return result;
    const TGraphModel& model = *view.Model;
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
    QStringList* const savedFitText = pass.FitText;
    pass.FitText = &result.FitText;
    pass.DrawCanvas = &canvas;
    pass.ShowXAxisTexts = view.ShowXAxisTexts;
    SetScaleAndOrigin(pass, scale, origin);
    const TTagQueueScope queue(pass, &result.Tags);
    pass.LastPenPoint = QPoint(-100, -100);
    pass.PageAxisTextBoxes.clear();
    TakeSkippedElements(pass);
    TakeNoRoomOnSheet(pass);
    TakeUnlabelled(pass);
    if (view.Legend && !zoom.RangeOnly) {
        if (!view.Legend->NoShow)
            DrawImageRows(pass, view, false, &result.AnnotationRects);
        else if (screen)
            ClearAnnotationRects(*view.Legend, result.AnnotationRects);
    }
    result.Drawn = DrawPage(pass, view, zoom, work ? &*work : nullptr, result);
    KeepRowImages(view);
    result.TitlesDrawn = result.Drawn;
    if (work)
        result.Zoom = TChosenAxisRange{zoom.Row, ZoomWriteBack(model, zoom, *work, view.InvalidValueCheck)};
    pass.GraphHitRects = savedRects;
    pass.FitText = savedFitText;
    result.Axes = pass;
    return result;
}
