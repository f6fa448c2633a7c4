/*
 * Turns a point in view pixels into the pick code of the element drawn there. HitTest asks the
 * sources in turn and returns at the first match: annotation tables through HitAnnotation, then
 * tags, then a ranked list of title and axis rectangles. Rectangles are judged by ElementHitTest,
 * while arrows are measured against their line after ViewPoint has brought their ends into view
 * pixels. The caller's rect doubles as working storage along the way, so HitTest settles its final
 * content before returning.
 */
#include "draw/HitTest.h"

#include "draw/AxisDraw.h"
#include "draw/DrawContext.h"
#include "draw/RectCells.h"
#include "draw/Tags.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"

#include <array>
#include <utility>
#include <vector>

bool ElementHitTest(const TRect& rect, QPoint point, int width, int angle)
{
    // A rectangle without area was never filled by a drawing (or holds nothing drawn): an
    // element not on the view cannot be picked, not even at the view's first pixel.
    if (rect.IsEmpty())
        return false;
    if (point.x() < rect.Left || point.x() > rect.Right || point.y() < rect.Top || point.y() > rect.Bottom)
        return false;
    if (angle > 175 || angle < -175 || (angle > -5 && angle < 5))
        return true;
    // Y grows downwards, so a positive angle runs from bottom left to top right: in a rectangle
    // 0,0 to 100,50 the line goes from (0,50) to (100,0).
    const QPoint from = angle > 0 ? QPoint(rect.Left, rect.Bottom) : QPoint(rect.Left, rect.Top);
    const QPoint to = angle > 0 ? QPoint(rect.Right, rect.Top) : QPoint(rect.Right, rect.Bottom);
    // The halving is in integers and the limit itself is outside: a height of 21 accepts distances
    // below 10. The rectangle test above has already cut the band off at its ends.
    return PointLineDistance(from, to, point) < width / 2;
}

namespace {

bool IsOn(const TStringGridModel& grid, int row)
{
    // The comparison is exact and case-sensitive; any other text leaves the row out of picking.
    return grid.Cells(0, row) == QLatin1String("on");
}

QPoint ViewPoint(const TPickSources& sources, int x, int y)
{
    return QPoint(TruncToInt((x - sources.ViewOrigin.x()) * sources.Zoom),
                  TruncToInt((y - sources.ViewOrigin.y()) * sources.Zoom));
}

// Needs a non-null Legend, which HitTest checks first. Rows are read straight into rect, so after
// a miss or an arrow hit it may still hold the rectangle of a row that was not picked.
TPickCode HitAnnotation(TDrawPass& pass, const TPickSources& sources, QPoint point, TRect& rect)
{
    TAnnotations& legend = *sources.Legend;
    const TStringGridModel& files = *legend.StrGridFile;
    for (int r = 1; r < files.RowCount(); ++r) {
        if (!IsOn(files, r))
            continue;
        ReadRectCells(files.RowCells(r), rect, 0);
        if (ElementHitTest(rect, point, 0, 0))
            return PickImage(r);
    }
    const TStringGridModel& texts = *legend.StrGridText;
    for (int r = 1; r < texts.RowCount(); ++r) {
        if (!IsOn(texts, r))
            continue;
        ReadRectCells(texts.RowCells(r), rect, 0);
        const int h =
            MeasureTextBlock(pass, texts.Cells(TLegendTextRow::Text, r), legend.TextFont(r), 0).height();
        // A cell that is not an integer counts as angle 0, so the text is picked by its whole
        // rectangle.
        const int angle = StrToIntDef(texts.Cells(TLegendTextRow::Angle, r), 0);
        if (ElementHitTest(rect, point, h, angle))
            return PickText(r);
    }
    const TStringGridModel& arrows = *legend.StrGridArrow;
    for (int r = 1; r < arrows.RowCount(); ++r) {
        if (!IsOn(arrows, r))
            continue;
        // The renderer skips a row whose ends are not integers; there is nothing to pick then.
        std::array<int, 4> v{};
        bool valid = true;
        for (int i = 0; i < 4 && valid; ++i)
            valid = TryStrToInt(arrows.Cells(TLegendArrowRow::X0 + i, r), v[static_cast<size_t>(i)]);
        if (!valid)
            continue;
        const QPoint p0 = ViewPoint(sources, v[0], v[1]);
        const QPoint p1 = ViewPoint(sources, v[2], v[3]);
        const int d0 = Distance(p0, point);
        const int d1 = Distance(p1, point);
        // The second condition confines the pick to the segment, with a little slack past its
        // ends. For ends (0,0) and (100,0), the point (102,0) gives 102 + 2 - 100 = 4 and hits;
        // (103,0) gives 6 and misses. The flag is true when the second end is nearer or both are
        // equally near.
        if (PointLineDistance(p0, p1, point) < 5 && d0 + d1 - Distance(p0, p1) < 5)
            return PickArrow(r, d0 >= d1);
    }
    return pkNothing;
}

} // namespace

TPickCode HitTest(TDrawPass& pass, const TPickSources& sources, QPoint point, TRect& rect)
{
    if (sources.Legend && !sources.Legend->NoShow) {
        if (const TPickCode code = HitAnnotation(pass, sources, point, rect)) {
            if (IsArrowPick(code))
                rect = TRect();
            return code;
        }
    }
    if (sources.TagList) {
        const int b = HitTestTags(pass, *sources.TagList, point, rect);
        if (b >= 0)
            return PickTag(b);
    }
    if (sources.Rects) {
        const TGraphHitRects& r = *sources.Rects;
        // The order is the priority where rectangles overlap, so titles win over axes. The entries
        // point into Rects rather than copying it.
        std::vector<std::pair<const TRect*, TPickCode>> order{{&r.TitleRect[0], PickTitle(0)},
                                                              {&r.TitleRect[1], PickTitle(1)},
                                                              {&r.XAxisTitleRect, pkXAxisTitle}};
        for (int k = 0; k < 5; ++k)
            order.emplace_back(&r.YAxisTitleRect[static_cast<size_t>(k)], PickYAxisTitle(k));
        for (int k = 0; k < 5; ++k)
            order.emplace_back(&r.RAxisTitleRect[static_cast<size_t>(k)], PickRAxisTitle(k));
        order.emplace_back(&r.XAxisRect, PickAxis(pkXAxisTitle));
        for (int k = 0; k < 5; ++k)
            order.emplace_back(&r.YAxisRect[static_cast<size_t>(k)], PickAxis(PickYAxisTitle(k)));
        for (int k = 0; k < 5; ++k)
            order.emplace_back(&r.RAxisRect[static_cast<size_t>(k)], PickAxis(PickRAxisTitle(k)));
        for (const auto& [candidate, code] : order) {
            if (ElementHitTest(*candidate, point, 0, 0)) {
                rect = *candidate;
                return code;
            }
        }
    }
    // Clears what the annotation rows tried above may have left behind.
    rect = TRect();
    return pkNothing;
}
