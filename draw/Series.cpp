#include "draw/Series.h"

#include "data/DoubleTbl.h"
#include "draw/AxisDraw.h"
#include "draw/FitCurves.h"
#include "draw/Marks.h"
#include "draw/Tags.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/Select.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

bool IsValid(const TGraphView& view, double v)
{
    return -view.InvalidValueCheck < v && v < view.InvalidValueCheck;
}

// An integer cell with a fallback for text that is not one.
int IntCell(const QStringList& cells, int col, int fallback)
{
    bool ok = false;
    const int v = col < cells.size() ? cells[col].trimmed().toInt(&ok) : 0;
    return ok ? v : fallback;
}

// A cell the drawing needs as an integer; a block with a bad one is skipped and noted.
bool StrictCell(const TBlockRowData& block, int col, int& value)
{
    if (ReadStrictIntCell(col < block.Cells.size() ? block.Cells[col] : QString(), value))
        return true;
    NoteSkippedElement(QStringLiteral("block row %1 column %2").arg(block.Row).arg(col));
    return false;
}

void SetPenColour(int colour)
{
    if (DrawCanvas)
        DrawCanvas->Pen.Color = TColor(colour);
}

// The points of one block on one axis, in axis space, in drawing order.
int GatherPoints(const TGraphView& view, const TBlockRowData& block, int yCol, const TDrawAxis& axis,
                 std::vector<double>& xs, std::vector<double>& ys)
{
    const TDoubleTbl& table = *block.Table;
    const int rows = table.GetRowCount();
    xs.resize(static_cast<std::size_t>(rows));
    ys.resize(static_cast<std::size_t>(rows));
    const bool reverse = (block.Flags & TBlockFlags::bfTagStart) != 0;
    int n = 0;
    for (int c = 0; c < rows; ++c) {
        const int row = reverse ? rows - 1 - c : c;
        if (MeanValue(view, xs[n], ys[n], table, row, view.Model->RowX, yCol, axis))
            ++n;
    }
    return n;
}

} // namespace

bool GetBlockRow(const TGraphView& view, int i, bool reverse, TBlockRowData& out)
{
    const TStringGridModel& grid = *view.Model->StrGridBlock;
    out.Row = reverse ? grid.RowCount() - i : i;
    out.Table = view.Model->BlockTable(out.Row);
    out.Cells.clear();
    for (int c = 0; c < grid.ColCount(); ++c)
        out.Cells.append(grid.Cells(c, out.Row));
    if (!ReadStrictIntCell(out.Cells.value(TBlockRow::dSW), out.Flags)) {
        NoteSkippedElement(QStringLiteral("block row %1 flags").arg(out.Row));
        return false;
    }
    return out.Cells.value(TBlockRow::sw) == QStringLiteral("on") && out.Table != nullptr;
}

bool IsBlockVisible(const TGraphView& view, const TDoubleTbl& table, int k)
{
    const TFormSelect& model = *view.Model;
    double xmin = table.GetMin(model.RowX), xmax = table.GetMax(model.RowX);
    double ymin = table.GetMin(model.RowY[k]), ymax = table.GetMax(model.RowY[k]);
    const TDrawAxis& y = AxisY[k];
    if (!TransformValue(AxisX, xmin, view.InvalidValueCheck) ||
        !TransformValue(AxisX, xmax, view.InvalidValueCheck))
        return false;
    if (!TransformValue(y, ymax, view.InvalidValueCheck))
        return false;
    // A logarithmic axis shows the positive values of a block whose smallest value is not.
    if (!TransformValue(y, ymin, view.InvalidValueCheck)) {
        if (!IsLogAxis(y) || !IsValid(view, table.GetMin(model.RowY[k])))
            return false;
        ymin = std::min(y.Min, y.Max);
    }
    const QPoint p1 = DataToPoint(xmin, ymin, y), p2 = DataToPoint(xmax, ymax, y);
    const std::uint8_t c1 = OutCode(p1, y), c2 = OutCode(p2, y);
    if ((c1 & c2 & 3) != 0)
        return false;
    if ((c1 & c2 & 12) == 0)
        return true;
    if (!PanelHasRight)
        return false;
    const TDrawAxis& r = AxisR[k];
    double rmin = table.GetMin(model.RowR[k]), rmax = table.GetMax(model.RowR[k]);
    if (!TransformValue(r, rmin, view.InvalidValueCheck) || !TransformValue(r, rmax, view.InvalidValueCheck))
        return false;
    const std::uint8_t r1 = OutCode(QPoint(p1.x(), ValueToY(r, rmin)), r);
    const std::uint8_t r2 = OutCode(QPoint(p2.x(), ValueToY(r, rmax)), r);
    return (r1 & r2 & 12) == 0;
}

bool MeanValue(const TGraphView& view, double& x, double& y, const TDoubleTbl& table, int row, int xCol,
               int yCol, const TDrawAxis& axis)
{
    x = table.GetValue(row, xCol);
    if (!TransformValue(AxisX, x, view.InvalidValueCheck))
        return false;
    y = table.GetValue(row, yCol);
    if (!IsValid(view, y))
        return false;
    const int n = axis.MeanCount;
    if (n > 0) {
        const int rows = table.GetRowCount();
        for (int step : {1, -1}) {
            int found = 0;
            for (int d = step; found < n; d += step) {
                if (row + d >= rows || row + d < 0)
                    return false;
                const double v = table.GetValue(row + d, yCol);
                if (IsValid(view, v)) {
                    y += v;
                    ++found;
                }
            }
        }
        y /= 2.0 * n + 1;
    }
    return TransformValue(axis, y, view.InvalidValueCheck);
}

QPoint DataToPoint(double x, double y, const TDrawAxis& axis)
{
    return QPoint(ValueToX(AxisX, x), ValueToY(axis, y));
}

std::vector<QPoint> ReduceToPixelColumns(const std::vector<QPoint>& points, const TClipArea* area)
{
    std::vector<QPoint> out;
    out.reserve(std::min<std::size_t>(points.size(), 8192));
    const std::size_t none = points.size();
    std::size_t i = 0;
    while (i < points.size()) {
        const int column = ToDeviceX(points[i].x());
        std::size_t end = i + 1, lo = i, hi = i;
        // A clipped line that comes back into the area draws the edge pixel where it enters;
        // the first such step from above and from below is kept with its two points.
        std::size_t fromAbove = none, fromBelow = none;
        int loY = ToDeviceY(points[i].y()), hiY = loY;
        while (end < points.size() && ToDeviceX(points[end].x()) == column) {
            const int dy = ToDeviceY(points[end].y());
            if (dy < loY)
                lo = end, loY = dy;
            if (dy > hiY)
                hi = end, hiY = dy;
            if (area) {
                const int y0 = points[end - 1].y(), y1 = points[end].y();
                if (fromAbove == none && y0 < area->Top && y1 >= area->Top)
                    fromAbove = end - 1;
                if (fromBelow == none && y0 > area->Bottom && y1 <= area->Bottom)
                    fromBelow = end - 1;
            }
            ++end;
        }
        std::array<std::size_t, 8> keep = {i,         lo,           hi, end - 1, fromAbove, fromAbove + 1,
                                           fromBelow, fromBelow + 1};
        std::sort(keep.begin(), keep.end());
        std::size_t previous = none;
        for (std::size_t k : keep) {
            if (k < end && k != previous)
                out.push_back(points[k]);
            previous = k;
        }
        i = end;
    }
    return out;
}

void DrawSeriesLine(const std::vector<QPoint>& points, int lineType, int pitch, const TDrawAxis& axis,
                    bool closed)
{
    if (points.size() < 2)
        return;
    if (DashPatternOf(lineType).Count == 0) {
        const TClipArea area = PanelClipArea(axis);
        const std::vector<QPoint> kept = ReduceToPixelColumns(points, &area);
        // Every kept step is drawn: the reduction already dropped what one pixel cannot show.
        const int minStep = MinPenStep;
        MinPenStep = 0;
        for (std::size_t i = 1; i < kept.size(); ++i)
            DrawClippedLine(kept[i - 1], kept[i], &axis, true, i == 1);
        if (closed)
            DrawClippedLine(kept.back(), kept.front(), &axis, true, false);
        MinPenStep = minStep;
        return;
    }
    double phase = DrawDashedSegment(points[0], points[0], -1, pitch, &axis, 0, true);
    for (std::size_t i = 1; i < points.size(); ++i)
        phase = DrawDashedSegment(points[i - 1], points[i], lineType, pitch, &axis, phase, true);
    if (closed)
        DrawDashedSegment(points.back(), points.front(), lineType, pitch, &axis, phase, true);
}

void DrawFitCurve(int lineType, int curveKind, int pitch, QStringList* memo, const TDrawAxis& axis, int count,
                  const double* xs, const double* ys)
{
    LastPenPoint = QPoint(-100, -100);
    const int kind = EffectiveCurveKind(curveKind, count);
    if (kind != ckPolyOpen && kind != ckPolyClose) {
        DrawSampledCurve(lineType, kind, pitch, memo, axis, count, xs, ys);
        return;
    }
    if (count < 2)
        return;
    // Kept between drawings: fresh pages for millions of points cost more than drawing them.
    static std::vector<QPoint> points;
    points.clear();
    points.reserve(static_cast<std::size_t>(count) + 1);
    // A closed polyline starts with its closing segment, so its dash pattern starts there.
    if (kind == ckPolyClose)
        points.push_back(DataToPoint(xs[count - 1], ys[count - 1], axis));
    for (int i = 0; i < count; ++i)
        points.push_back(DataToPoint(xs[i], ys[i], axis));
    if (count == 2 && IsLsqKind(curveKind))
        ExtendLsqSegment(points[0], points[1]);
    DrawSeriesLine(points, lineType, pitch, axis, false);
}

void DrawBlockRuns(const TGraphView& view, int lineType, int curveKind, int pitch, const TDrawAxis& axis,
                   int count, const double* xs, const double* ys)
{
    const bool closed = curveKind == ckPolyClose || curveKind == ckSplineClose || curveKind == ckBSplineClose;
    if (closed || count <= 2 || view.SplitRatio <= 0) {
        DrawFitCurve(lineType, curveKind, pitch, view.FitText, axis, count, xs, ys);
        return;
    }
    const double r = view.SplitRatio * 0.01;
    const int diagonal = Distance(QPoint(0, 0), QPoint(AxisLength(AxisX), AxisLength(axis)));
    const int jumpLimit = TruncToInt(diagonal * (1.05 - r));
    const int minStep = TruncToInt(diagonal * 0.005);
    QPoint previous = DataToPoint(xs[0], ys[0], axis);
    int lastStep = -1;
    int start = 0;
    for (int i = 1; i < count; ++i) {
        const QPoint p = DataToPoint(xs[i], ys[i], axis);
        const int step = Distance(previous, p);
        previous = p;
        if (step > jumpLimit || (lastStep > 0 && step > lastStep * (12 - 10 * r))) {
            DrawFitCurve(lineType, curveKind, pitch, view.FitText, axis, i - start, xs + start, ys + start);
            lastStep = -1;
            start = i;
        } else if (step > minStep) {
            lastStep = step;
        }
    }
    DrawFitCurve(lineType, curveKind, pitch, view.FitText, axis, count - start, xs + start, ys + start);
}

namespace {

// The tag of a block on one axis, after its line or marks were drawn there.
void QueueBlockTag(const TBlockRowData& block, int size)
{
    if (!(block.Flags & TBlockFlags::bfTag))
        return;
    QueueTag(block.Cells.value(TBlockRow::TagName), size, !(block.Flags & TBlockFlags::bfTagOrigin),
             IntCell(block.Cells, TBlockRow::TagOrigin, DefaultTagOrigin),
             !(block.Flags & TBlockFlags::bfTagAngle), IntCell(block.Cells, TBlockRow::TagAngle, 0),
             block.Row);
}

} // namespace

void DrawBlockLines(const TGraphView& view, int k)
{
    const TStringGridModel& grid = *view.Model->StrGridBlock;
    // The point buffers are kept between drawings (drawing runs on one thread).
    static std::vector<double> xs, ys;
    for (int i = 1; i < grid.RowCount(); ++i) {
        TBlockRowData block;
        if (!GetBlockRow(view, i, view.ReverseDraw, block) || !IsBlockVisible(view, *block.Table, k))
            continue;
        int lineType = 0, curveKind = 0, pitch = 0, markSize = 0;
        if (!StrictCell(block, TBlockRow::Ln, lineType) || !StrictCell(block, TBlockRow::Curve, curveKind) ||
            !StrictCell(block, TBlockRow::LnP, pitch) ||
            ((block.Flags & TBlockFlags::bfMark) && !StrictCell(block, TBlockRow::MkSz, markSize)))
            continue;
        SetPenColour(IntCell(block.Cells, TBlockRow::color, 0));
        const int width = IntCell(block.Cells, TBlockRow::LnW, 0);
        SetPenWidth(lineType >= 5 ? width * 2 : width);
        if (BlockShownOnAxis(block.Flags, k, false, false)) {
            if (view.FitText && IsLsqKind(curveKind)) {
                view.FitText->append(QString(44, u'-'));
                view.FitText->append(QStringLiteral("BlockName =\t") +
                                     block.Cells.value(TBlockRow::BlockName));
            }
            const int n = GatherPoints(view, block, view.Model->RowY[k], AxisY[k], xs, ys);
            AutoTagOrigin = DefaultTagOrigin;
            AutoTagAngle = 0;
            if (n > 0) {
                WriteLsqHeader(curveKind, u'Y', AxisY[k], view.FitText);
                DrawBlockRuns(view, lineType, curveKind, pitch, AxisY[k], n, xs.data(), ys.data());
                QueueBlockTag(block, markSize);
            }
        }
        if (PanelHasRight && BlockShownOnAxis(block.Flags, k, true, false)) {
            const int n = GatherPoints(view, block, view.Model->RowR[k], AxisR[k], xs, ys);
            AutoTagOrigin = DefaultTagOrigin;
            AutoTagAngle = 0;
            if (n > 0) {
                if (block.Flags & TBlockFlags::bfRightStyle) {
                    SetPenColour(IntCell(block.Cells, TBlockRow::Rcolor, 0));
                    const TLineStyle style = DecodeLineCode(IntCell(block.Cells, TBlockRow::RLineCode, 0));
                    lineType = style.Type;
                    curveKind = style.Curve;
                    pitch = style.Pitch;
                    SetPenWidth(lineType >= 5 ? style.Width * 2 : style.Width);
                    markSize = (block.Flags & TBlockFlags::bfRightMark)
                                   ? DecodeMarkCode(IntCell(block.Cells, TBlockRow::RMarkCode, 0)).Size
                                   : 0;
                }
                WriteLsqHeader(curveKind, u'R', AxisR[k], view.FitText);
                DrawBlockRuns(view, lineType, curveKind, pitch, AxisR[k], n, xs.data(), ys.data());
                QueueBlockTag(block, markSize);
            }
        }
    }
}

namespace {

// Marks of one block on one axis: only those whose centre lies in the plot area, and a mark
// on the same device pixel as the block's previous drawn mark is drawn once.
bool DrawMarkRun(const std::vector<double>& xs, const std::vector<double>& ys, int n, const TDrawAxis& axis,
                 int kind, int size)
{
    bool drawn = false;
    QPoint lastDevice(INT_MIN, INT_MIN);
    for (int i = 0; i < n; ++i) {
        const QPoint p = DataToPoint(xs[i], ys[i], axis);
        if (OutCode(p, axis) != 0)
            continue;
        const QPoint device = ToDevicePoint(p);
        if (drawn && device == lastDevice) {
            LastPenPoint = p;
            continue;
        }
        DrawMark(p, kind, size);
        lastDevice = device;
        drawn = true;
    }
    return drawn;
}

} // namespace

void DrawBlockMarks(const TGraphView& view, int k)
{
    const TStringGridModel& grid = *view.Model->StrGridBlock;
    static std::vector<double> xs, ys;
    for (int i = 1; i < grid.RowCount(); ++i) {
        TBlockRowData block;
        if (!GetBlockRow(view, i, view.ReverseDraw, block) || !IsBlockVisible(view, *block.Table, k))
            continue;
        int kind = 0, size = 0;
        if (!StrictCell(block, TBlockRow::Mk, kind) || !StrictCell(block, TBlockRow::MkSz, size))
            continue;
        SetPenColour(IntCell(block.Cells, TBlockRow::color, 0));
        SetMarkBrush(kind, IntCell(block.Cells, TBlockRow::MkW, 0));
        if (BlockShownOnAxis(block.Flags, k, false, true)) {
            AutoTagOrigin = DefaultTagOrigin;
            AutoTagAngle = 0;
            const int n = GatherPoints(view, block, view.Model->RowY[k], AxisY[k], xs, ys);
            // A block with a line got its tag from the line.
            if (DrawMarkRun(xs, ys, n, AxisY[k], kind, size) && !(block.Flags & TBlockFlags::bfLine))
                QueueBlockTag(block, size);
        }
        if (PanelHasRight && BlockShownOnAxis(block.Flags, k, true, true)) {
            if (block.Flags & TBlockFlags::bfRightStyle) {
                SetPenColour(IntCell(block.Cells, TBlockRow::Rcolor, 0));
                const TMarkStyle style = DecodeMarkCode(IntCell(block.Cells, TBlockRow::RMarkCode, 0));
                kind = style.Kind;
                size = style.Size;
                SetMarkBrush(kind, style.Width);
            }
            AutoTagOrigin = DefaultTagOrigin;
            AutoTagAngle = 0;
            const int n = GatherPoints(view, block, view.Model->RowR[k], AxisR[k], xs, ys);
            if (DrawMarkRun(xs, ys, n, AxisR[k], kind, size) && !(block.Flags & TBlockFlags::bfRightLine))
                QueueBlockTag(block, size);
        }
    }
}
