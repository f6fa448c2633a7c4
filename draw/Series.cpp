#include "draw/Series.h"

#include "data/ColumnRuns.h"
#include "data/DoubleTbl.h"
#include "draw/AxisDraw.h"
#include "draw/FitCurves.h"
#include "draw/Marks.h"
#include "draw/Tags.h"
#include "model/NoValue.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "scale/rows/AxisRows.h"
#include "select/DrawOption.h"
#include "select/Select.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <unordered_map>
#include <vector>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsValid(const TGraphView& view, double v)
{
    return IsValidValue(v, view.InvalidValueCheck);
}

// An integer cell with a fallback for text that is not one.
int IntCell(const QStringList& cells, int col, int fallback)
{
    bool ok = false;
    const int v = col < cells.size() ? cells[col].trimmed().toInt(&ok) : 0;
    return ok ? v : fallback;
}

// A cell the drawing needs as an integer; a block with a bad one is skipped and noted.
bool StrictCell(TDrawPass& pass, const TBlockRowData& block, int col, int& value)
{
    if (ReadStrictIntCell(col < block.Cells.size() ? block.Cells[col] : QString(), value))
        return true;
    NoteSkippedElement(pass, QStringLiteral("block row %1 column %2").arg(block.Row).arg(col));
    return false;
}

void SetPenColour(TDrawPass& pass, int colour)
{
    if (pass.DrawCanvas)
        pass.DrawCanvas->Pen.Color = TColor(colour);
}

// A device coordinate as ToDeviceX and ToDeviceY give it, without a call per point.
int DeviceCoord(int page, double scale, int origin)
{
    const double d = page * scale - origin;
    return d > -2e9 && d < 2e9 ? int(d) : TruncToInt(d);
}

// One axis record taken apart for mapping millions of values: into axis space as
// TransformValue does, and to the page as ValueToX (horizontal) or ValueToY does. The page
// coordinate is computed in doubles; where that lies so near an integer that rounding could
// tip the truncation, the extended-precision function answers, so the result is always
// theirs.
class TAxisMap
{
public:
    TAxisMap(const TDrawAxis& axis, bool vertical, double limit)
        : m_axis(axis), m_vertical(vertical), m_log(IsLogAxis(axis)), m_time(IsTimeAxis(axis)), m_limit(limit),
          m_factor(axis.Factor),
          m_offset(axis.Offset), m_start(vertical ? axis.Max : axis.Min),
          m_scale(double(axis.PixelLength) / (axis.Max - axis.Min)), m_origin(axis.PixelOrigin)
    {
    }

    bool Transform(double& v) const
    {
        if (!IsValidValue(v, m_limit))
            return false;
        v = v * m_factor + m_offset;
        if (m_log) {
            if (!(v > 0))
                return false;
            v = std::log10(v);
        } else if (m_time && v < 0) {
            v = ContinuousDays(v);
        }
        return true;
    }

    int ToPage(double v) const
    {
        const double term = (m_vertical ? m_start - v : v - m_start) * m_scale;
        const double p = term + m_origin;
        if (std::fabs(p) < AxisCoordinateLimit - 2) {
            const auto whole = static_cast<std::int64_t>(p);
            const double fraction = std::fabs(p - double(whole));
            // Far above the few ulps the doubles can be off by.
            const double margin = 1e-9 * (std::fabs(term) + std::fabs(m_origin) + 1);
            if (fraction > margin && fraction < 1 - margin)
                return int(whole);
        }
        return m_vertical ? ValueToY(m_axis, v) : ValueToX(m_axis, v);
    }

    // The page coordinates ToPage may give for v: [low, high], one value or two neighbours
    // when v lies within rounding of a whole page unit (ToPage then asks the exact function).
    // False where ToPage always asks it (near the clamped ends).
    bool PageCandidates(double v, int& low, int& high) const
    {
        const double term = (m_vertical ? m_start - v : v - m_start) * m_scale;
        const double p = term + m_origin;
        if (!(std::fabs(p) < AxisCoordinateLimit - 2))
            return false;
        // The same margin as ToPage's; truncation only grows with its argument.
        const double margin = 1e-9 * (std::fabs(term) + std::fabs(m_origin) + 1);
        low = int(static_cast<std::int64_t>(p - margin));
        high = int(static_cast<std::int64_t>(p + margin));
        return true;
    }

    // Values strictly between low and high give page coordinates first..last (as ToPage);
    // kept clear of the ends by far more than the doubles can be off by.
    void Band(int first, int last, double& low, double& high) const
    {
        const double margin =
            1e-7 * (std::fabs(double(first)) + std::fabs(double(last)) + std::fabs(m_origin) + 1);
        // trunc(p) lies in first..last for p in these bounds.
        const double pLow = (first > 0 ? first : first - 1.0) + margin;
        const double pHigh = (last >= 0 ? last + 1.0 : double(last)) - margin;
        const double a = Value(pLow), b = Value(pHigh);
        low = std::min(a, b);
        high = std::max(a, b);
        if (!(pLow < pHigh))
            low = high = 0;
    }

private:
    double Value(double page) const
    {
        const double term = (page - m_origin) / m_scale;
        return m_vertical ? m_start - term : m_start + term;
    }

    const TDrawAxis& m_axis;
    bool m_vertical;
    bool m_log;
    bool m_time;
    double m_limit, m_factor, m_offset, m_start, m_scale, m_origin;
};

// The page range [first, last] whose device coordinates lie in [low, high], from a page pLow
// with device coordinate low and a page pHigh with high: the device coordinate only grows
// with the page one, and starts a new pixel every 1 / scale pages.
void DevicePageRange(int pLow, int pHigh, int low, int high, double scale, int origin, int& first, int& last)
{
    const auto page = [&](int device, int fallback) {
        const double e = (device + origin) / scale;
        return e > -2e9 && e < 2e9 ? int(e) : fallback;
    };
    first = std::min(pLow, page(low, pLow));
    while (first < pLow && DeviceCoord(first, scale, origin) < low)
        ++first;
    while (first > INT_MIN && DeviceCoord(first - 1, scale, origin) >= low)
        --first;
    last = std::max(pHigh, page(high + 1, pHigh));
    while (last > pHigh && DeviceCoord(last, scale, origin) > high)
        --last;
    while (last < INT_MAX && DeviceCoord(last + 1, scale, origin) <= high)
        ++last;
}

// Page points of axis values with their device pixels, and the other way round the values
// that surely fall into a range of device pixels. The page point is DataToPoint's.
class TPointMap
{
public:
    TPointMap(TDrawPass& pass, const TDrawAxis& axis, double limit)
        : m_x(pass.AxisX, false, limit), m_y(axis, true, limit), m_scale(pass.DrawScale),
          m_originX(pass.DrawOrigin.x()), m_originY(pass.DrawOrigin.y())
    {
    }
    QPoint Page(double x, double y) const { return QPoint(m_x.ToPage(x), m_y.ToPage(y)); }
    // A page point of (x, y) that lies on the same device pixel and on the same side of each
    // edge of the area as Page(x, y), without the exact mapping where the doubles leave the
    // page unit open but not the pixel.
    [[gnu::always_inline]] QPoint PixelPage(double x, double y, const TClipArea& area) const
    {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (!m_x.PageCandidates(x, x0, x1) || !m_y.PageCandidates(y, y0, y1))
            return Page(x, y);
        if ((x0 != x1 && (DeviceX(x0) != DeviceX(x1) ||
                          OutCode(QPoint(x0, y0), area) != OutCode(QPoint(x1, y0), area))) ||
            (y0 != y1 &&
             (DeviceY(y0) != DeviceY(y1) || OutCode(QPoint(x0, y0), area) != OutCode(QPoint(x0, y1), area))))
            return Page(x, y);
        return QPoint(x0, y0);
    }
    int DeviceX(int x) const { return DeviceCoord(x, m_scale, m_originX); }
    int DeviceY(int y) const { return DeviceCoord(y, m_scale, m_originY); }
    // Values strictly between low and high lie in device columns / rows first..last, given
    // the pages pFirst and pLast that lie in the first and the last; an empty or NaN range
    // when that cannot be said.
    void XBand(int pFirst, int pLast, int first, int last, double& low, double& high) const
    {
        Band(m_x, pFirst, pLast, first, last, m_scale, m_originX, low, high);
    }
    void YBand(int pFirst, int pLast, int first, int last, double& low, double& high) const
    {
        Band(m_y, pFirst, pLast, first, last, m_scale, m_originY, low, high);
    }
    void PageYBand(int top, int bottom, double& low, double& high) const { m_y.Band(top, bottom, low, high); }

private:
    static void Band(const TAxisMap& map, int pFirst, int pLast, int first, int last, double scale,
                     int origin, double& low, double& high)
    {
        int pageFirst = 0, pageLast = 0;
        DevicePageRange(pFirst, pLast, first, last, scale, origin, pageFirst, pageLast);
        map.Band(pageFirst, pageLast, low, high);
    }

    TAxisMap m_x, m_y;
    double m_scale;
    int m_originX, m_originY;
};

// Page points that are already page points, for lines given as a list.
class TPageMap
{
public:
    explicit TPageMap(TDrawPass& pass) : m_pass(pass) {}
    QPoint Page(double x, double y) const { return QPoint(int(x), int(y)); }
    int DeviceX(int x) const { return ToDeviceX(m_pass, x); }
    int DeviceY(int y) const { return ToDeviceY(m_pass, y); }
    void XBand(int pFirst, int pLast, int first, int last, double& low, double& high) const
    {
        Band(pFirst, pLast, first, last, m_pass.DrawScale, m_pass.DrawOrigin.x(), low, high);
    }
    void YBand(int pFirst, int pLast, int first, int last, double& low, double& high) const
    {
        Band(pFirst, pLast, first, last, m_pass.DrawScale, m_pass.DrawOrigin.y(), low, high);
    }
    void PageYBand(int top, int bottom, double& low, double& high) const
    {
        low = top - 0.5;
        high = bottom + 0.5;
    }

private:
    static void Band(int pFirst, int pLast, int first, int last, double scale, int origin, double& low,
                     double& high)
    {
        int pageFirst = 0, pageLast = 0;
        DevicePageRange(pFirst, pLast, first, last, scale, origin, pageFirst, pageLast);
        low = pageFirst - 0.5;
        high = pageLast + 0.5;
    }

    TDrawPass& m_pass;
};

// The data rows of a block in drawing order, numbered from 0 in that order, and the point each
// gives on the axis: values in axis space exactly as MeanValue gives them. Without a moving
// mean the rows are read in place, without a call per value, and any thread may visit them.
class TBlockPoints
{
public:
    TBlockPoints(TDrawPass& pass, const TGraphView& view, const TBlockRowData& block, int yCol,
                 const TDrawAxis& axis)
        : m_pass(pass), m_view(view), m_table(*block.Table), m_axis(axis), m_rows(m_table.GetRowCount()),
          m_reverse((block.Flags & TBlockFlags::bfTagStart) != 0), m_xCol(view.Model->RowX), m_yCol(yCol),
          m_xs(CellsOf(m_xCol, m_xRule)), m_ys(CellsOf(yCol, m_yRule)),
          // A value the table does not hold as valid reads as MissingValue, which the
          // drawing's own test turns away at any limit: the long road is one test against the
          // smaller limit.
          m_limit(std::min(block.Table->InvalidValueCheck(), view.InvalidValueCheck)),
          m_inPlace(axis.MeanCount <= 0 && m_xs && m_ys && m_rows > 0), m_fx(pass.AxisX.Factor),
          m_ox(pass.AxisX.Offset), m_fy(axis.Factor), m_oy(axis.Offset), m_logX(IsLogAxis(pass.AxisX)),
          m_logY(IsLogAxis(axis)), m_timeX(IsTimeAxis(pass.AxisX)), m_timeY(IsTimeAxis(axis))
    {
    }

    TBlockPoints(const TBlockPoints&) = delete;
    TBlockPoints& operator=(const TBlockPoints&) = delete;

    int Count() const { return m_rows; }
    bool InPlace() const { return m_inPlace; }

    // fn(number, x, y) for the rows numbered from..to - 1 that give a point, in order. Only
    // rows read in place may be visited from several threads at once.
    template <class Fn> void Visit(int from, int to, Fn&& fn) const
    {
        if (from >= to)
            return;
        if (!m_inPlace) {
            for (int c = from; c < to; ++c) {
                double x = 0, y = 0;
                if (MeanValue(m_pass, m_view, x, y, m_table, Row(c), m_xCol, m_yCol, m_axis))
                    fn(c, x, y);
            }
            return;
        }
        const std::ptrdiff_t step = m_reverse ? -std::ptrdiff_t(m_table.Stride()) : m_table.Stride();
        const double* xs = m_xs + std::ptrdiff_t(Row(from)) * m_table.Stride();
        const double* ys = m_ys + std::ptrdiff_t(Row(from)) * m_table.Stride();
        for (int c = from; c < to; ++c, xs += step, ys += step) {
            double x = *xs, y = *ys;
            if (Transform(x, y))
                fn(c, x, y);
        }
    }

    // The point of the row numbered c, as Visit gives it; false when that row gives none.
    bool At(int c, double& x, double& y) const
    {
        if (!m_inPlace)
            return MeanValue(m_pass, m_view, x, y, m_table, Row(c), m_xCol, m_yCol, m_axis);
        const std::ptrdiff_t at = std::ptrdiff_t(Row(c)) * m_table.Stride();
        x = m_xs[at];
        y = m_ys[at];
        return Transform(x, y);
    }

private:
    // A column of a few rows kept as a rule is written out here rather than laid out in its
    // table: drawing would otherwise leave every small block of a page holding cells it had
    // not held before.
    static constexpr int ShortRule = 16;
    using TRuleCells = std::array<double, ShortRule>;

    const double* CellsOf(int col, TRuleCells& cells) const
    {
        int numbered = 0;
        double fill = MissingValue;
        if (m_rows > ShortRule || !m_table.ColumnRule(col, numbered, fill))
            return m_table.ColumnCells(col);
        for (int row = 0; row < m_rows; ++row)
            cells[std::size_t(row)] = row < numbered ? row + 1.0 : fill;
        return cells.data();
    }

    int Row(int c) const { return m_reverse ? m_rows - 1 - c : c; }

    bool Transform(double& x, double& y) const
    {
        if (!(IsValidValue(x, m_limit) && IsValidValue(y, m_limit)))
            return false;
        x = x * m_fx + m_ox;
        y = y * m_fy + m_oy;
        if (m_logX || m_logY) {
            if ((m_logX && !(x > 0)) || (m_logY && !(y > 0)))
                return false;
            if (m_logX)
                x = std::log10(x);
            if (m_logY)
                y = std::log10(y);
        }
        if (m_timeX && x < 0)
            x = ContinuousDays(x);
        if (m_timeY && y < 0)
            y = ContinuousDays(y);
        return true;
    }

    TDrawPass& m_pass;
    const TGraphView& m_view;
    const TDoubleTbl& m_table;
    const TDrawAxis& m_axis;
    int m_rows;
    bool m_reverse;
    int m_xCol, m_yCol;
    TRuleCells m_xRule, m_yRule;
    const double* m_xs;
    const double* m_ys;
    double m_limit;
    bool m_inPlace;
    double m_fx, m_ox, m_fy, m_oy;
    bool m_logX, m_logY;
    bool m_timeX, m_timeY;
};

// Every data row of a block, in drawing order, that gives a point on the axis: fn(x, y) with
// the values in axis space exactly as MeanValue gives them.
template <class Fn>
void ForEachPoint(TDrawPass& pass, const TGraphView& view, const TBlockRowData& block, int yCol,
                  const TDrawAxis& axis, Fn&& fn)
{
    const TBlockPoints points(pass, view, block, yCol, axis);
    points.Visit(0, points.Count(), [&](int, double x, double y) { fn(x, y); });
}

// The points of one block on one axis, in axis space, in drawing order.
int GatherPoints(TDrawPass& pass, const TGraphView& view, const TBlockRowData& block, int yCol,
                 const TDrawAxis& axis, std::vector<double>& xs, std::vector<double>& ys)
{
    xs.clear();
    ys.clear();
    ForEachPoint(pass, view, block, yCol, axis, [&](double x, double y) {
        xs.push_back(x);
        ys.push_back(y);
    });
    return static_cast<int>(xs.size());
}

// The pixel-column reduction fed one point at a time, as values the map turns into page
// points. Of the points of the current device pixel column it holds only those that may be
// kept, and hands them on in their order when the next column starts and at the end.
//
// Most points of a dense line fall into the column of the point before and between its
// lowest and highest pixel so far: such a point only becomes the column's last point. The
// value ranges that surely do so are worked out when the column or its extremes change, so
// those points cost two comparisons per coordinate and no page or device conversion; every
// other point takes the exact road.
// What a pixel-column reduction holds after the points it was given: its current column and the
// kept points of it not yet handed on. A reduction given these and then more points goes on as
// one given all of them would.
struct TReducerState
{
    struct TSample
    {
        std::int64_t Index = -1;
        double X = 0, Y = 0;
        bool HasPage = false;
        QPoint Page;
    };
    struct TStep
    {
        TSample From, To;
    };

    double m_xLow = 0, m_xHigh = 0, m_yLow = 0, m_yHigh = 0;
    std::int64_t m_next = 0;
    int m_column = 0, m_loY = 0, m_hiY = 0, m_lastZone = 0;
    TSample m_first, m_lo, m_hi, m_last;
    TStep m_fromAbove, m_fromBelow;
};

template <class Map> class TColumnReducer : private TReducerState
{
public:
    TColumnReducer(const Map& map, const TClipArea* area) : m_map(map), m_area(area)
    {
        if (area)
            map.PageYBand(area->Top, area->Bottom, m_areaLow, m_areaHigh);
    }

    template <class Out> void Add(double x, double y, Out&& out)
    {
        const std::int64_t i = m_next++;
        if (x > m_xLow && x < m_xHigh && y > m_yLow && y < m_yHigh && m_lastZone == 0) {
            m_last = {i, x, y, false, QPoint()};
            return;
        }
        AddExact({i, x, y, false, QPoint()}, out);
    }

    // A run of count points whose values all lie in [xMin, xMax] x [yMin, yMax], the last one
    // (x, y): when the whole box lies where a point only becomes the column's last one, the
    // run is taken at once, as Add would take each point; false leaves every point to Add.
    bool AddRun(double xMin, double xMax, double yMin, double yMax, double x, double y, int count)
    {
        if (!(xMin > m_xLow && xMax < m_xHigh && yMin > m_yLow && yMax < m_yHigh && m_lastZone == 0))
            return false;
        m_next += count;
        m_last = {m_next - 1, x, y, false, QPoint()};
        return true;
    }

    // Hands on the kept points of the current column.
    template <class Out> void Flush(Out&& out)
    {
        if (m_first.Index < 0)
            return;
        std::array<TSample*, 8> keep = {
            &m_first,          &m_lo,          &m_hi, &m_last, &m_fromAbove.From, &m_fromAbove.To,
            &m_fromBelow.From, &m_fromBelow.To};
        std::sort(keep.begin(), keep.end(),
                  [](const TSample* a, const TSample* b) { return a->Index < b->Index; });
        std::int64_t previous = -1;
        for (TSample* k : keep) {
            if (k->Index > previous)
                out(PageOf(*k));
            previous = std::max(previous, k->Index);
        }
        m_first = {};
        m_xLow = m_xHigh = 0;
    }

    const TReducerState& State() const { return *this; }
    // Goes on from a state of a reduction with the same map and area.
    void Resume(const TReducerState& state) { static_cast<TReducerState&>(*this) = state; }

private:
    QPoint PageOf(TSample& s) const
    {
        if (!s.HasPage) {
            s.Page = m_map.Page(s.X, s.Y);
            s.HasPage = true;
        }
        return s.Page;
    }

    // Kept out of line, so the test above stays small enough to sit in the caller's loop.
    template <class Out> [[gnu::noinline]] void AddExact(TSample s, Out& out)
    {
        const QPoint p = PageOf(s);
        const int column = m_map.DeviceX(p.x());
        const int deviceY = m_map.DeviceY(p.y());
        // -1 above the area, 1 below it, 0 in it (or no area).
        const int zone = !m_area ? 0 : p.y() < m_area->Top ? -1 : p.y() > m_area->Bottom ? 1 : 0;
        if (m_first.Index < 0 || column != m_column) {
            Flush(out);
            m_column = column;
            m_first = m_lo = m_hi = s;
            m_loY = m_hiY = deviceY;
            m_fromAbove = m_fromBelow = {};
            m_map.XBand(p.x(), p.x(), column, column, m_xLow, m_xHigh);
            UpdateYBand();
        } else {
            bool wider = false;
            if (deviceY < m_loY)
                m_lo = s, m_loY = deviceY, wider = true;
            if (deviceY > m_hiY)
                m_hi = s, m_hiY = deviceY, wider = true;
            if (wider)
                UpdateYBand();
            // A clipped line that comes back into the area draws the edge pixel where it
            // enters; the first such step from above and from below is kept with its two
            // points.
            if (m_fromAbove.From.Index < 0 && m_lastZone < 0 && zone >= 0)
                m_fromAbove = {m_last, s};
            if (m_fromBelow.From.Index < 0 && m_lastZone > 0 && zone <= 0)
                m_fromBelow = {m_last, s};
        }
        m_last = s;
        m_lastZone = zone;
    }

    // The values between the column's lowest and highest pixel row, inside the area.
    void UpdateYBand()
    {
        m_map.YBand(PageOf(m_lo).y(), PageOf(m_hi).y(), m_loY, m_hiY, m_yLow, m_yHigh);
        if (m_area) {
            m_yLow = std::max(m_yLow, m_areaLow);
            m_yHigh = std::min(m_yHigh, m_areaHigh);
        }
    }

    const Map& m_map;
    const TClipArea* m_area;
    double m_areaLow = 0, m_areaHigh = 0;
};

// A solid or dashed line through points that come one at a time, drawn as DrawSeriesLine
// draws the whole list: solid lines through the pixel-column reduction, dashed ones segment
// by segment with the phase carried on.
template <class Map> class TSeriesLine
{
public:
    TSeriesLine(TDrawPass& pass, const Map& map, int lineType, int pitch, const TDrawAxis& axis)
        : m_pass(pass), m_map(map), m_axis(axis), m_area(PanelClipArea(pass, axis)), m_lineType(lineType),
          m_pitch(pitch), m_solid(DashPatternOf(lineType).Count == 0), m_reducer(map, &m_area)
    {
    }

    void Add(double x, double y)
    {
        if (m_solid)
            m_reducer.Add(x, y, [this](QPoint kept) { Draw(kept); });
        else
            AddDashed(x, y);
    }

    // A point the reduction kept, of a solid line reduced beforehand.
    void AddKept(QPoint kept) { Draw(kept); }

    // Draws what is held back; closed joins the last point to the first. The line can then
    // start again.
    void Finish(bool closed)
    {
        if (m_solid)
            m_reducer.Flush([this](QPoint kept) { Draw(kept); });
        if (closed && m_count >= 2) {
            if (m_solid)
                DrawKeptStep(m_previous, m_first, false);
            else
                DrawDashedSegment(m_pass, m_previous, m_first, m_lineType, m_pitch, &m_axis, m_phase, true);
        }
        m_count = 0;
        m_phase = 0;
    }

private:
    [[gnu::noinline]] void AddDashed(double x, double y)
    {
        TickDrawProgress(m_pass, m_ticks);
        const QPoint p = m_map.Page(x, y);
        if (m_count == 0)
            m_first = p;
        else if (m_count == 1)
            m_phase = DrawDashedSegment(m_pass, m_first, m_first, -1, m_pitch, &m_axis, 0, true);
        if (m_count > 0)
            m_phase = DrawDashedSegment(m_pass, m_previous, p, m_lineType, m_pitch, &m_axis, m_phase, true);
        m_previous = p;
        ++m_count;
    }
    void Draw(QPoint kept)
    {
        TickDrawProgress(m_pass, m_ticks);
        if (m_count == 0)
            m_first = kept;
        else
            DrawKeptStep(m_previous, kept, m_count == 1);
        m_previous = kept;
        ++m_count;
    }
    void DrawKeptStep(QPoint p0, QPoint p1, bool start)
    {
        // Every kept step is drawn: the reduction already dropped what one pixel cannot show.
        const int minStep = m_pass.MinPenStep;
        m_pass.MinPenStep = 0;
        DrawClippedLine(m_pass, p0, p1, &m_area, true, start);
        m_pass.MinPenStep = minStep;
    }

    TDrawPass& m_pass;
    const Map& m_map;
    const TDrawAxis& m_axis;
    const TClipArea m_area;
    const int m_lineType, m_pitch;
    const bool m_solid;
    TColumnReducer<Map> m_reducer;
    int m_count = 0;
    QPoint m_first, m_previous;
    double m_phase = 0;
    std::int64_t m_ticks = 0;
};

// Where the runs of an open curve break (the view's split ratio): at a step longer than the
// panel allows, or far longer than the last step that counted.
class TRunSplit
{
public:
    TRunSplit() = default;
    TRunSplit(TDrawPass& pass, const TGraphView& view, const TDrawAxis& axis)
    {
        const double r = view.SplitRatio * 0.01;
        const int diagonal = Distance(QPoint(0, 0), QPoint(AxisLength(pass.AxisX), AxisLength(axis)));
        m_jumpLimit = TruncToInt(diagonal * (1.05 - r));
        m_minStep = TruncToInt(diagonal * 0.005);
        m_factor = 12 - 10 * r;
    }
    // Whether the run breaks between the previous point and p.
    bool BreaksAt(QPoint previous, QPoint p)
    {
        const int step = Distance(previous, p);
        if (step > m_jumpLimit || (m_lastStep > 0 && step > m_lastStep * m_factor)) {
            m_lastStep = -1;
            return true;
        }
        if (step > m_minStep)
            m_lastStep = step;
        return false;
    }

private:
    int m_jumpLimit = 0, m_minStep = 0, m_lastStep = -1;
    double m_factor = 0;
};

// The points of one open polyline as they come, cut into runs where the view's split ratio
// says: sink.Start() before the first point, sink.Add(x, y) for each point and sink.Break()
// where a run ends; End() after the last point.
// What a polyline feed holds after the points it was given (see TReducerState).
struct TFeedState
{
    struct TValue
    {
        double X, Y;
        QPoint Page;
    };
    TRunSplit m_runs;
    std::array<TValue, 2> m_head{};
    std::int64_t m_count = 0;
    QPoint m_previous;
};

template <class Sink> class TPolylineFeed : private TFeedState
{
public:
    TPolylineFeed(TDrawPass& pass, const TGraphView& view, const TPointMap& map, const TDrawAxis& axis,
                  Sink& sink)
        : m_map(map), m_sink(sink), m_split(view.SplitRatio > 0)
    {
        m_runs = TRunSplit(pass, view, axis);
    }

    const TFeedState& State() const { return *this; }
    // Goes on from a state of a feed of the same view, map and axis.
    void Resume(const TFeedState& state) { static_cast<TFeedState&>(*this) = state; }

    void Add(double x, double y)
    {
        if (m_count == 0)
            m_sink.Start();
        if (!m_split) {
            ++m_count;
            m_sink.Add(x, y);
            return;
        }
        // Two points are never split, so the first two wait for a third.
        const TValue v{x, y, m_map.Page(x, y)};
        const std::int64_t i = m_count++;
        if (i < 2) {
            m_head[std::size_t(i)] = v;
            return;
        }
        if (i == 2) {
            Pass(m_head[0], false);
            Pass(m_head[1], true);
        }
        Pass(v, true);
    }

    // A run of points in a box, the last one (x, y), taken at once when no split can fall
    // into it and the sink takes it (see TColumnReducer::AddRun); false leaves them to Add.
    bool AddRun(double xMin, double xMax, double yMin, double yMax, double x, double y, int count)
    {
        if (m_split || m_count == 0 || !m_sink.AddRun(xMin, xMax, yMin, yMax, x, y, count))
            return false;
        m_count += count;
        return true;
    }

    void End()
    {
        for (std::int64_t i = 0; i < m_count && m_count <= 2 && m_split; ++i)
            Pass(m_head[std::size_t(i)], false);
    }

    std::int64_t Count() const { return m_count; }

private:
    void Pass(const TValue& v, bool split)
    {
        if (split && m_runs.BreaksAt(m_previous, v.Page))
            m_sink.Break();
        m_sink.Add(v.X, v.Y);
        m_previous = v.Page;
    }

    const TPointMap& m_map;
    Sink& m_sink;
    const bool m_split;
};

// What the reduction of one block's line on one axis depends on besides the table's cells: a
// prepared line is drawn only when all of it is as it was when the line was prepared.
struct TLineInputs
{
    const TDoubleTbl* Table = nullptr;
    int Column = 0;
    const TDrawAxis* Axis = nullptr;
    bool Reverse = false;
    double Limit = 0, OptionLimit = 0, Scale = 0;
    int SplitRatio = 0;
    QPoint Origin;
    std::array<double, 8> Mapping{};
    std::array<int, 8> Geometry{};

    TLineInputs(const TDrawPass& pass, const TGraphView& view, const TBlockRowData& block, int column,
                const TDrawAxis& axis)
        : Table(block.Table), Column(column), Axis(&axis),
          Reverse((block.Flags & TBlockFlags::bfTagStart) != 0), Limit(view.InvalidValueCheck),
          OptionLimit(block.Table->InvalidValueCheck()), Scale(pass.DrawScale), SplitRatio(view.SplitRatio),
          Origin(pass.DrawOrigin), Mapping{pass.AxisX.Min,    pass.AxisX.Max, pass.AxisX.Factor,
                                           pass.AxisX.Offset, axis.Min,       axis.Max,
                                           axis.Factor,       axis.Offset},
          Geometry{pass.AxisX.Kind, pass.AxisX.MeanCount, pass.AxisX.PixelOrigin, pass.AxisX.PixelLength,
                   axis.Kind,       axis.MeanCount,       axis.PixelOrigin,       axis.PixelLength}
    {
    }
    friend bool operator==(const TLineInputs&, const TLineInputs&) = default;
};

// The kept points of one prepared line and where its runs break.
struct TPreparedLine
{
    explicit TPreparedLine(const TLineInputs& inputs) : Inputs(inputs) {}
    TLineInputs Inputs;
    bool Any = false;
    std::vector<QPoint> Kept;
    std::vector<std::size_t> Breaks;
};

} // namespace

struct TPreparedLineSet
{
    std::vector<TPreparedLine> Lines;
    // The lines of each table, in the order of Lines: a page of thousands of blocks finds a
    // block's line without comparing it with every other block's.
    std::unordered_map<const TDoubleTbl*, std::vector<std::size_t>> ByTable;
};

namespace {

// Draws the polyline through a solid or dashed line as the points come.
template <class Started> class TDrawSink
{
public:
    TDrawSink(TDrawPass& pass, TSeriesLine<TPointMap>& line, Started& started)
        : m_pass(pass), m_line(line), m_started(started)
    {
    }
    void Start()
    {
        m_started();
        m_pass.LastPenPoint = QPoint(-100, -100);
    }
    void Add(double x, double y) { m_line.Add(x, y); }
    void Break()
    {
        m_line.Finish(false);
        m_pass.LastPenPoint = QPoint(-100, -100);
    }

private:
    TDrawPass& m_pass;
    TSeriesLine<TPointMap>& m_line;
    Started& m_started;
};

// Keeps what the reduction of a solid line keeps, to be drawn later.
class TRecordSink
{
public:
    TRecordSink(const TPointMap& map, const TClipArea* area, TPreparedLine& out)
        : m_reducer(map, area), m_out(out)
    {
    }
    void Start() { m_out.Any = true; }
    void Add(double x, double y) { m_reducer.Add(x, y, TKeep{m_out}); }
    const TReducerState& ReducerState() const { return m_reducer.State(); }
    void Resume(const TReducerState& state) { m_reducer.Resume(state); }
    bool AddRun(double xMin, double xMax, double yMin, double yMax, double x, double y, int count)
    {
        return m_reducer.AddRun(xMin, xMax, yMin, yMax, x, y, count);
    }
    void Break()
    {
        m_reducer.Flush(TKeep{m_out});
        m_out.Breaks.push_back(m_out.Kept.size());
    }
    void End() { m_reducer.Flush(TKeep{m_out}); }

private:
    struct TKeep
    {
        TPreparedLine& Out;
        void operator()(QPoint p) const { Out.Kept.push_back(p); }
    };
    TColumnReducer<TPointMap> m_reducer;
    TPreparedLine& m_out;
};

// The open polyline of one block on one axis drawn straight from its table: each row's point
// goes through the run split and into the line's reduction as it is read, so nothing of the
// size of the block is built; a line the drawing prepared is drawn from its kept points.
// Calls started() before the first point is drawn.
template <class Started>
bool StreamPolyline(TDrawPass& pass, const TGraphView& view, const TBlockRowData& block, int yCol,
                    const TDrawAxis& axis, int lineType, int pitch, Started&& started)
{
    const TPointMap map(pass, axis, view.InvalidValueCheck);
    TSeriesLine<TPointMap> line(pass, map, lineType, pitch, axis);
    if (pass.PreparedLines && DashPatternOf(lineType).Count == 0) {
        const TLineInputs inputs(pass, view, block, yCol, axis);
        const auto own = pass.PreparedLines->ByTable.find(inputs.Table);
        const std::size_t ownCount = own != pass.PreparedLines->ByTable.end() ? own->second.size() : 0;
        for (std::size_t n = 0; n < ownCount; ++n) {
            const TPreparedLine& prepared = pass.PreparedLines->Lines[own->second[n]];
            if (!(prepared.Inputs == inputs))
                continue;
            if (!prepared.Any)
                return false;
            started();
            pass.LastPenPoint = QPoint(-100, -100);
            std::size_t next = 0;
            for (std::size_t i = 0; i <= prepared.Kept.size(); ++i) {
                for (; next < prepared.Breaks.size() && prepared.Breaks[next] == i; ++next) {
                    line.Finish(false);
                    pass.LastPenPoint = QPoint(-100, -100);
                }
                if (i < prepared.Kept.size())
                    line.AddKept(prepared.Kept[i]);
            }
            line.Finish(false);
            return true;
        }
    }
    TDrawSink<std::remove_reference_t<Started>> sink(pass, line, started);
    TPolylineFeed<TDrawSink<std::remove_reference_t<Started>>> feed(pass, view, map, axis, sink);
    ForEachPoint(pass, view, block, yCol, axis, [&](double x, double y) { feed.Add(x, y); });
    feed.End();
    line.Finish(false);
    return feed.Count() > 0;
}

} // namespace

namespace {

// Whether grid row `row` is switched on, has a data table and an integer flags cell (a bad
// one noted when note is set), read where the cells lie.
bool BlockRowOn(TDrawPass& pass, const TGraphView& view, int row, int& flags, bool note)
{
    const TStringGridModel& grid = *view.Model->StrGridBlock;
    if (!ReadStrictIntCell(grid.Cells(TBlockRow::dSW, row), flags)) {
        if (note)
            NoteSkippedElement(pass, QStringLiteral("block row %1 flags").arg(row));
        return false;
    }
    return IsBlockOn(grid.Cells(TBlockRow::sw, row)) && view.Model->BlockTable(row) != nullptr;
}

// The row, table and flags of drawing step i, without the row's texts; whether it is on.
bool LoadBlockFlags(TDrawPass& pass, const TGraphView& view, int i, bool reverse, TBlockRowData& out, bool note)
{
    const TStringGridModel& grid = *view.Model->StrGridBlock;
    out.Row = reverse ? grid.RowCount() - i : i;
    out.Table = view.Model->BlockTable(out.Row);
    return BlockRowOn(pass, view, out.Row, out.Flags, note);
}

// The texts of the row LoadBlockFlags loaded, into the list it already has.
void LoadBlockCells(const TGraphView& view, TBlockRowData& out)
{
    const TStringGridModel& grid = *view.Model->StrGridBlock;
    out.Cells.clear();
    out.Cells.reserve(grid.ColCount());
    // A drawing reads the block's names and style; the texts that only tell where the block
    // came from (its key, file, sheet and name as read, which may run to megabytes) stay empty.
    for (int c = 0; c < grid.ColCount(); ++c) {
        const bool origin = c == TBlockRow::defaultName || c == TBlockRow::FileName || c == TBlockRow::SheetName ||
                            c == TBlockRow::SourceName;
        out.Cells.append(origin ? QString() : grid.Cells(c, out.Row));
    }
}

// GetBlockRow, with a bad flags cell noted only when note is set.
bool LoadBlockRow(TDrawPass& pass, const TGraphView& view, int i, bool reverse, TBlockRowData& out, bool note)
{
    const bool on = LoadBlockFlags(pass, view, i, reverse, out, note);
    LoadBlockCells(view, out);
    return on;
}

} // namespace

bool GetBlockRow(TDrawPass& pass, const TGraphView& view, int i, bool reverse, TBlockRowData& out)
{
    return LoadBlockRow(pass, view, i, reverse, out, true);
}

bool GetBlockRowFlags(TDrawPass& pass, const TGraphView& view, int i, int& flags)
{
    return BlockRowOn(pass, view, i, flags, true);
}

bool IsBlockVisible(TDrawPass& pass, const TGraphView& view, const TDoubleTbl& table, int k)
{
    const TGraphModel& model = *view.Model;
    double xmin = table.GetMin(model.RowX), xmax = table.GetMax(model.RowX);
    double ymin = table.GetMin(PanelRowY(pass, model, k)), ymax = table.GetMax(PanelRowY(pass, model, k));
    const TDrawAxis& y = pass.AxisY[k];
    // A logarithmic axis shows the positive values of a block whose smallest value is not: on
    // X and R too (a single 0 among the X values of a log X hid every mark of the block).
    const auto lowest = [&](const TDrawAxis& axis, double& v) {
        const double raw = v;
        if (TransformValue(axis, v, view.InvalidValueCheck))
            return true;
        if (!IsLogAxis(axis) || !IsValid(view, raw))
            return false;
        v = std::min(axis.Min, axis.Max);
        return true;
    };
    if (!lowest(pass.AxisX, xmin) || !TransformValue(pass.AxisX, xmax, view.InvalidValueCheck))
        return false;
    if (!TransformValue(y, ymax, view.InvalidValueCheck))
        return false;
    if (!lowest(y, ymin))
        return false;
    const QPoint p1 = DataToPoint(pass, xmin, ymin, y), p2 = DataToPoint(pass, xmax, ymax, y);
    const std::uint8_t c1 = OutCode(pass, p1, y), c2 = OutCode(pass, p2, y);
    if ((c1 & c2 & 3) != 0)
        return false;
    if ((c1 & c2 & 12) == 0)
        return true;
    if (!pass.PanelHasRight)
        return false;
    const TDrawAxis& r = pass.AxisR[k];
    double rmin = table.GetMin(model.RowR[k]), rmax = table.GetMax(model.RowR[k]);
    if (!lowest(r, rmin) || !TransformValue(r, rmax, view.InvalidValueCheck))
        return false;
    const std::uint8_t r1 = OutCode(pass, QPoint(p1.x(), ValueToY(r, rmin)), r);
    const std::uint8_t r2 = OutCode(pass, QPoint(p2.x(), ValueToY(r, rmax)), r);
    return (r1 & r2 & 12) == 0;
}

bool MeanValue(TDrawPass& pass, const TGraphView& view, double& x, double& y, const TDoubleTbl& table,
               int row, int xCol, int yCol, const TDrawAxis& axis)
{
    x = table.GetValue(row, xCol);
    if (!TransformValue(pass.AxisX, x, view.InvalidValueCheck))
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

QPoint DataToPoint(TDrawPass& pass, double x, double y, const TDrawAxis& axis)
{
    return QPoint(ValueToX(pass.AxisX, x), ValueToY(axis, y));
}

std::vector<QPoint> ReduceToPixelColumns(TDrawPass& pass, const std::vector<QPoint>& points,
                                         const TClipArea* area)
{
    std::vector<QPoint> out;
    out.reserve(std::min<std::size_t>(points.size(), 8192));
    const TPageMap map(pass);
    TColumnReducer<TPageMap> reducer(map, area);
    const auto keep = [&out](QPoint p) { out.push_back(p); };
    for (const QPoint& p : points)
        reducer.Add(p.x(), p.y(), keep);
    reducer.Flush(keep);
    return out;
}

void DrawSeriesLine(TDrawPass& pass, const std::vector<QPoint>& points, int lineType, int pitch,
                    const TDrawAxis& axis, bool closed)
{
    if (points.size() < 2)
        return;
    const TPageMap map(pass);
    TSeriesLine<TPageMap> line(pass, map, lineType, pitch, axis);
    for (const QPoint& p : points)
        line.Add(p.x(), p.y());
    line.Finish(closed);
}

void DrawFitCurve(TDrawPass& pass, int lineType, int curveKind, int pitch, QStringList* memo,
                  const TDrawAxis& axis, int count, const double* xs, const double* ys)
{
    pass.LastPenPoint = QPoint(-100, -100);
    const int kind = EffectiveCurveKind(curveKind, count);
    if (kind != ckPolyOpen && kind != ckPolyClose) {
        DrawSampledCurve(pass, lineType, kind, pitch, memo, axis, count, xs, ys);
        return;
    }
    if (count < 2)
        return;
    std::vector<QPoint>& points = LineBuffers(pass).PolylinePoints;
    points.clear();
    points.reserve(static_cast<std::size_t>(count) + 1);
    // A closed polyline starts with its closing segment, so its dash pattern starts there.
    if (kind == ckPolyClose)
        points.push_back(DataToPoint(pass, xs[count - 1], ys[count - 1], axis));
    for (int i = 0; i < count; ++i)
        points.push_back(DataToPoint(pass, xs[i], ys[i], axis));
    if (count == 2 && IsLsqKind(curveKind))
        ExtendLsqSegment(pass, points[0], points[1]);
    DrawSeriesLine(pass, points, lineType, pitch, axis, false);
}

void DrawBlockRuns(TDrawPass& pass, const TGraphView& view, int lineType, int curveKind, int pitch,
                   const TDrawAxis& axis, int count, const double* xs, const double* ys)
{
    const bool closed = curveKind == ckPolyClose || curveKind == ckSplineClose || curveKind == ckBSplineClose;
    if (closed || count <= 2 || view.SplitRatio <= 0) {
        DrawFitCurve(pass, lineType, curveKind, pitch, pass.FitText, axis, count, xs, ys);
        return;
    }
    TRunSplit runs(pass, view, axis);
    QPoint previous = DataToPoint(pass, xs[0], ys[0], axis);
    int start = 0;
    for (int i = 1; i < count; ++i) {
        const QPoint p = DataToPoint(pass, xs[i], ys[i], axis);
        if (runs.BreaksAt(previous, p)) {
            DrawFitCurve(pass, lineType, curveKind, pitch, pass.FitText, axis, i - start, xs + start,
                         ys + start);
            start = i;
        }
        previous = p;
    }
    DrawFitCurve(pass, lineType, curveKind, pitch, pass.FitText, axis, count - start, xs + start, ys + start);
}

namespace {

// Visits the blocks of panel k as both series drawers do: every switched-on block in drawing
// order that can show something on the panel and whose cells read (begin reads them and sets
// the tools; false skips the block), then, for the Y axis and, when the panel has one, the R
// axis that the block's line or marks are shown on, each(block, value column, axis, onRight)
// with the automatic tag origin and angle reset.
template <class Begin, class Each>
void ForEachBlockPass(TDrawPass& pass, const TGraphView& view, int k, bool marks, Begin&& begin, Each&& each)
{
    const TStringGridModel& grid = *view.Model->StrGridBlock;
    // One row's cells at a time, in the same list, and only for a block that is drawn here: a
    // page of a million blocks would otherwise make a list a block.
    TBlockRowData block;
    for (int i = 1; i < grid.RowCount(); ++i) {
        StepDrawProgress(pass);
        if (!LoadBlockFlags(pass, view, i, view.ReverseDraw, block, true) ||
            !IsBlockVisible(pass, view, *block.Table, k))
            continue;
        LoadBlockCells(view, block);
        if (!begin(block))
            continue;
        for (const bool right : {false, true}) {
            if ((right && !pass.PanelHasRight) || !BlockShownOnAxis(block.Flags, k, right, marks))
                continue;
            pass.AutoTagOrigin = DefaultTagOrigin;
            pass.AutoTagAngle = 0;
            pass.AutoTagStepPending = false;
            each(block, right ? view.Model->RowR[k] : PanelRowY(pass, *view.Model, k),
                 right ? pass.AxisR[k] : pass.AxisY[k], right);
        }
    }
}

// The line settings of one block on one axis.
struct TLineLook
{
    int Type = 0, Curve = 0, Pitch = 0, Width = 0;
    int Colour = 0;
};

void SetLinePen(TDrawPass& pass, const TLineLook& look)
{
    SetPenColour(pass, look.Colour);
    SetPenWidth(pass, look.Type >= 5 ? look.Width * 2 : look.Width);
}

// The tag of a block on one axis, after its line or marks were drawn there. It stays inside the
// panel, clear of the frame line and of the tick marks along its edges.
void QueueBlockTag(TDrawPass& pass, const TBlockRowData& block, int size, const TDrawAxis& axis)
{
    if (!(block.Flags & TBlockFlags::bfTag))
        return;
    const TDrawOption& option = CurrentDrawOption(pass);
    const int inset = option.GridFrameW / 2 + std::max({option.ScaleLL, option.ScaleSL, 0});
    const TClipArea panel = PanelClipArea(pass, axis);
    const TClipArea inside{panel.Left + inset, panel.Top + inset, panel.Right - inset, panel.Bottom - inset};
    QueueTag(pass, block.Cells.value(TBlockRow::TagName), size, !(block.Flags & TBlockFlags::bfTagOrigin),
             IntCell(block.Cells, TBlockRow::TagOrigin, DefaultTagOrigin),
             !(block.Flags & TBlockFlags::bfTagAngle), IntCell(block.Cells, TBlockRow::TagAngle, 0),
             block.Row, &inside);
}

} // namespace

int PanelRowY(TDrawPass& pass, const TGraphModel& model, int k)
{
    const int own = model.RowY[static_cast<std::size_t>(k)];
    return own >= 0 ? own : pass.BorrowedRowY[static_cast<std::size_t>(k)];
}

void DrawBlockLines(TDrawPass& pass, const TGraphView& view, int k)
{
    // The point buffers of curves that need every point: the caller's set when it keeps one between
    // drawings.
    TDrawScratch& buffers = LineBuffers(pass);
    std::vector<double>& xs = buffers.CurveXs;
    std::vector<double>& ys = buffers.CurveYs;
    TLineLook look;
    int markSize = 0;
    const auto begin = [&](const TBlockRowData& block) {
        markSize = 0;
        if (!StrictCell(pass, block, TBlockRow::Ln, look.Type) ||
            !StrictCell(pass, block, TBlockRow::Curve, look.Curve) ||
            !StrictCell(pass, block, TBlockRow::LnP, look.Pitch) ||
            ((block.Flags & TBlockFlags::bfMark) && !StrictCell(pass, block, TBlockRow::MkSz, markSize)))
            return false;
        look.Colour = IntCell(block.Cells, TBlockRow::color, 0);
        look.Width = IntCell(block.Cells, TBlockRow::LnW, 0);
        SetLinePen(pass, look);
        return true;
    };
    const auto each = [&](const TBlockRowData& block, int column, const TDrawAxis& axis, bool right) {
        if (!right && pass.FitText && IsLsqKind(look.Curve)) {
            pass.FitText->append(QString(44, u'-'));
            pass.FitText->append(QStringLiteral("BlockName =\t") + block.Cells.value(TBlockRow::BlockName));
        }
        // The R axis' own style takes over once the block has a point there.
        const bool ownStyle = right && (block.Flags & TBlockFlags::bfRightStyle);
        if (ownStyle) {
            const TLineStyle style = DecodeLineCode(IntCell(block.Cells, TBlockRow::RLineCode, 0));
            look = {style.Type, style.Curve, style.Pitch, style.Width,
                    IntCell(block.Cells, TBlockRow::Rcolor, 0)};
        }
        const auto started = [&] {
            if (!ownStyle)
                return;
            SetLinePen(pass, look);
            markSize = (block.Flags & TBlockFlags::bfRightMark)
                           ? DecodeMarkCode(IntCell(block.Cells, TBlockRow::RMarkCode, 0)).Size
                           : 0;
        };
        bool any = false;
        if (look.Curve == ckPolyOpen) {
            any = StreamPolyline(pass, view, block, column, axis, look.Type, look.Pitch, started);
        } else if (GatherPoints(pass, view, block, column, axis, xs, ys) > 0) {
            any = true;
            started();
            WriteLsqHeader(pass, look.Curve, right ? u'R' : u'Y', axis, pass.FitText);
            DrawBlockRuns(pass, view, look.Type, look.Curve, look.Pitch, axis, int(xs.size()), xs.data(),
                          ys.data());
        }
        if (any)
            QueueBlockTag(pass, block, markSize, axis);
    };
    ForEachBlockPass(pass, view, k, false, begin, each);
}

namespace {

// Whether a block's Y marks form a bubble series: circles without a line, with a Z column to
// size them by. The Z column's axis row gives the range the sizes are scaled over; a row that
// cannot be loaded leaves the block a plain series.
bool LoadBubbleAxis(const TGraphView& view, const TBlockRowData& block, int kind, TDrawAxis& z)
{
    const int row = view.Model->RowZ;
    // Row 0 is the first user-equation row, not a Z column.
    if ((kind != 0 && kind != 5 && kind != 6) || (block.Flags & TBlockFlags::bfLine) || row <= 0 ||
        row >= view.Model->StrGridAxis->RowCount())
        return false;
    return ReadAxisRow(z, TWorkingAxisRow{view.Model->StrGridAxis->Rows(row), {}, view.Model->Evaluator()},
                       nullptr);
}

// The Y marks of a bubble series: each point's size is the block's mark size scaled by where
// its Z value lies in the Z range, so the top of the range gets the block's size and values
// above it larger marks; values below the range get no mark. Returns the size of the last mark.
int DrawBubbleMarks(TDrawPass& pass, const TGraphView& view, const TBlockRowData& block, int column,
                    const TDrawAxis& axis, const TDrawAxis& z, int kind, int size, bool& drawn)
{
    const TDoubleTbl& table = *block.Table;
    const int rows = table.GetRowCount();
    const bool reverse = (block.Flags & TBlockFlags::bfTagStart) != 0;
    const int xCol = view.Model->RowX, zCol = view.Model->RowZ;
    const double span = AxisSpan(z);
    int last = size;
    for (int c = 0; c < rows; ++c) {
        const int row = reverse ? rows - 1 - c : c;
        double x = 0, y = 0, zx = 0, zv = 0;
        if (!MeanValue(pass, view, x, y, table, row, xCol, column, axis) ||
            !MeanValue(pass, view, zx, zv, table, row, xCol, zCol, z) || zv < AxisMin(z))
            continue;
        const int pointSize = TruncToInt(size * (zv - AxisMin(z)) / span);
        const QPoint p = DataToPoint(pass, x, y, axis);
        if (OutCode(pass, p, axis) != 0)
            continue;
        DrawMark(pass, p, kind, pointSize);
        last = pointSize;
        drawn = true;
    }
    return last;
}

// For each point, whether no later point falls on the same device pixel (the page is too big
// for a grid of its pixels, as a print is: a set of the pixels seen, walked from the end).
std::vector<bool> LastOnEachPixel(const std::vector<QPoint>& points, const TPointMap& map)
{
    std::vector<bool> last(points.size(), false);
    std::unordered_set<std::uint64_t> seen;
    for (std::size_t i = points.size(); i-- > 0;) {
        const std::uint64_t x = std::uint32_t(map.DeviceX(points[i].x()));
        const std::uint64_t y = std::uint32_t(map.DeviceY(points[i].y()));
        last[i] = seen.insert((x << 32) | y).second;
    }
    return last;
}

// How many threads note the marks of a block's points: as many as the pass says, else one for
// each quarter million points up to four as the cores go; one where the points are not read in
// place.
int MarkThreads(const TDrawPass& pass, const TBlockPoints& points)
{
    constexpr int PointsPerThread = 1 << 18;
    constexpr int MostThreads = 4;
    if (!points.InPlace())
        return 1;
    if (pass.Threads > 0)
        return std::clamp(points.Count(), 1, pass.Threads);
    // Asking for the cores reads a system file: a page of many small blocks would ask once a block.
    const int runs = points.Count() / PointsPerThread;
    if (runs <= 1)
        return 1;
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return std::clamp(runs, 1, std::min(cores, MostThreads));
}

// The marks of the points inside the area, of each device pixel only the last, without a
// list of the points: a million points would cost megabytes of fresh pages, slower to touch
// than the grid. A grid of the area's device pixels notes the number of the last point on
// each pixel; the kept points are then drawn in the order they came. The points may be noted
// by several threads, each taking a run of them: a pixel keeps the highest number any thread
// gave it, which is the number the points noted one after another leave. False, with nothing
// drawn, when the grid would be too big or a point falls outside it (a map that does not grow
// with the page).
bool DrawLastMarksOnPixels(TDrawPass& pass, TMarkRun& run, const TGraphView& view, const TBlockRowData& block,
                           int column, const TDrawAxis& axis, const TPointMap& map, const TClipArea& area,
                           int kind, int size, bool& drawn)
{
    const int ax = map.DeviceX(area.Left), bx = map.DeviceX(area.Right);
    const int ay = map.DeviceY(area.Top), by = map.DeviceY(area.Bottom);
    const std::int64_t minX = std::min(ax, bx), maxX = std::max(ax, bx);
    const std::int64_t minY = std::min(ay, by), maxY = std::max(ay, by);
    const auto width = std::uint64_t(maxX - minX + 1);
    const auto height = std::uint64_t(maxY - minY + 1);
    if (width * height > (std::uint64_t(1) << 21) || block.Table == nullptr ||
        std::uint64_t(block.Table->GetRowCount()) >= std::numeric_limits<std::uint32_t>::max())
        return false;
    const std::size_t cells = std::size_t(width * height);
    const TBlockPoints points(pass, view, block, column, axis);
    const int count = points.Count();
    const int threads = MarkThreads(pass, points);
    // A block of a few points among many pixels notes its pixels in a list instead: a page of
    // thousands of small blocks would otherwise clear and walk a whole grid for each of them.
    const bool sparse = threads <= 1 && std::uint64_t(count) * 16 < cells;
    // The number (from 1) of the last point on each pixel, 0 for none.
    std::vector<std::uint32_t> last(sparse ? 0 : cells, 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> noted; // grid cell, point number
    std::atomic<bool> outside = false;
    // Notes the points numbered from..to - 1; keep(at, number) writes a pixel's number. Of a
    // run of points on one pixel only the last is written.
    const auto note = [&](int from, int to, auto&& keep) {
        constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
        std::size_t pending = None;
        std::uint32_t number = 0;
        points.Visit(from, to, [&](int c, double x, double y) {
            const QPoint p = map.PixelPage(x, y, area);
            if (p.x() < area.Left || p.x() > area.Right || p.y() < area.Top || p.y() > area.Bottom)
                return;
            const std::int64_t dx = map.DeviceX(p.x()), dy = map.DeviceY(p.y());
            if (dx < minX || dx > maxX || dy < minY || dy > maxY) {
                outside.store(true, std::memory_order_relaxed);
                return;
            }
            const std::size_t at = std::size_t(std::uint64_t(dy - minY) * width + std::uint64_t(dx - minX));
            if (at != pending && pending != None)
                keep(pending, number);
            pending = at;
            number = std::uint32_t(c) + 1;
        });
        if (pending != None)
            keep(pending, number);
    };
    if (sparse) {
        note(0, count,
             [&](std::size_t at, std::uint32_t number) { noted.emplace_back(std::uint32_t(at), number); });
    } else if (threads <= 1) {
        note(0, count, [&](std::size_t at, std::uint32_t number) { last[at] = number; });
    } else {
        const auto keepHighest = [&](std::size_t at, std::uint32_t number) {
            std::atomic_ref<std::uint32_t> cell(last[at]);
            std::uint32_t seen = cell.load(std::memory_order_relaxed);
            while (seen < number && !cell.compare_exchange_weak(seen, number, std::memory_order_relaxed)) {
            }
        };
        std::vector<std::thread> helpers;
        const auto part = [&](int t) { return int(std::int64_t(count) * t / threads); };
        try {
            for (int t = 1; t < threads; ++t)
                helpers.emplace_back([&, t] { note(part(t), part(t + 1), keepHighest); });
        } catch (const std::system_error&) {
            // A thread that cannot start leaves its run to this one.
            const int started = int(helpers.size()) + 1;
            for (std::thread& helper : helpers)
                helper.join();
            note(part(started), count, keepHighest);
            helpers.clear();
        }
        note(0, part(1), keepHighest);
        for (std::thread& helper : helpers)
            helper.join();
    }
    if (outside.load(std::memory_order_relaxed))
        return false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept; // point number, grid cell
    if (sparse) {
        // Of the numbers noted for one pixel the highest, as the grid keeps it.
        std::sort(noted.begin(), noted.end());
        for (std::size_t i = 0; i < noted.size(); ++i)
            if (i + 1 == noted.size() || noted[i + 1].first != noted[i].first)
                kept.emplace_back(noted[i].second, noted[i].first);
    } else {
        for (std::size_t at = 0; at < cells; ++at)
            if (last[at] != 0)
                kept.emplace_back(last[at], std::uint32_t(at));
    }
    std::sort(kept.begin(), kept.end());
    drawn = !kept.empty();
    // Each kept point's page point is found again from its row: the one the grid was given.
    std::vector<QPoint> marks;
    marks.reserve(kept.size());
    double x = 0, y = 0;
    for (const auto& entry : kept) {
        points.At(int(entry.first - 1), x, y);
        marks.push_back(map.PixelPage(x, y, area));
    }
    run.Add(marks, kind, size);
    // The grid's page point lands where the exact one does; the very last point's exact page
    // point is the pen's afterwards.
    if (drawn)
        pass.LastPenPoint = map.Page(x, y);
    return true;
}

} // namespace

void DrawBlockMarks(TDrawPass& pass, const TGraphView& view, int k)
{
    // The marks of blocks drawn alike in a row go down as one run.
    TMarkRun run(pass);
    int kind = 0, size = 0;
    const auto begin = [&](const TBlockRowData& block) {
        if (!StrictCell(pass, block, TBlockRow::Mk, kind) || !StrictCell(pass, block, TBlockRow::MkSz, size))
            return false;
        SetPenColour(pass, IntCell(block.Cells, TBlockRow::color, 0));
        SetMarkBrush(pass, kind, IntCell(block.Cells, TBlockRow::MkW, 0));
        return true;
    };
    const auto each = [&](const TBlockRowData& block, int column, const TDrawAxis& axis, bool right) {
        if (right && (block.Flags & TBlockFlags::bfRightStyle)) {
            SetPenColour(pass, IntCell(block.Cells, TBlockRow::Rcolor, 0));
            const TMarkStyle style = DecodeMarkCode(IntCell(block.Cells, TBlockRow::RMarkCode, 0));
            kind = style.Kind;
            size = style.Size;
            SetMarkBrush(pass, kind, style.Width);
        }
        TDrawAxis z;
        if (!right && LoadBubbleAxis(view, block, kind, z)) {
            run.Flush();
            // A double circle would not read as one bubble: it becomes a hollow circle.
            const int bubbleKind = kind == 5 ? HollowCircleMark : kind;
            const int width = IntCell(block.Cells, TBlockRow::MkW, 0);
            SetMarkBrush(pass, bubbleKind, width);
            bool drawn = false;
            const int last = DrawBubbleMarks(pass, view, block, column, axis, z, bubbleKind, size, drawn);
            if (drawn)
                QueueBlockTag(pass, block, last, axis);
            // The R marks keep the block's own kind and size.
            SetMarkBrush(pass, kind, width);
            return;
        }
        // Only marks whose centre lies in the plot area, and of the block's marks on one device
        // pixel only the last: it paints every pixel the earlier ones painted, with the same
        // colours, over whatever was drawn between them, so the picture is the same.
        const TPointMap map(pass, axis, view.InvalidValueCheck);
        const TClipArea area = PanelClipArea(pass, axis);
        bool drawn = false;
        if (!DrawLastMarksOnPixels(pass, run, view, block, column, axis, map, area, kind, size, drawn)) {
            std::vector<QPoint> points;
            ForEachPoint(pass, view, block, column, axis, [&](double x, double y) {
                const QPoint p = map.Page(x, y);
                if (OutCode(p, area) == 0)
                    points.push_back(p);
            });
            drawn = !points.empty();
            if (drawn) {
                const std::vector<bool> last = LastOnEachPixel(points, map);
                std::vector<QPoint> marks;
                for (std::size_t i = 0; i < points.size(); ++i)
                    if (last[i])
                        marks.push_back(points[i]);
                run.Add(marks, kind, size);
                pass.LastPenPoint = points.back();
            }
        }
        // A block with a line on the axis got its tag from the line.
        if (drawn && !(block.Flags & (right ? TBlockFlags::bfRightLine : TBlockFlags::bfLine)))
            QueueBlockTag(pass, block, size, axis);
    };
    ForEachBlockPass(pass, view, k, true, begin, each);
}

namespace {

// One prepared line while its block's table is read.
struct TLane
{
    TLane(TDrawPass& pass, const TGraphView& view, const TDrawAxis& axis, int column, const double* ys,
          TPreparedLine& out)
        : Line(out), Column(column), Ys(ys), Fy(axis.Factor), Oy(axis.Offset), LogY(IsLogAxis(axis)),
          TimeY(IsTimeAxis(axis)), Map(pass, axis, view.InvalidValueCheck), Area(PanelClipArea(pass, axis)),
          Sink(Map, &Area, out), Feed(pass, view, Map, axis, Sink)
    {
    }
    TPreparedLine& Line;
    int Column;
    const double* Ys;
    double Fy, Oy;
    bool LogY, TimeY;
    TPointMap Map;
    TClipArea Area;
    TRecordSink Sink;
    TPolylineFeed<TRecordSink> Feed;
};

// One line kept for the next drawing: what went into it and the state its reduction and feed
// were in after its table's first Rows rows, before the end of the line was handed on.
struct TCarriedLine
{
    explicit TCarriedLine(const TLineInputs& inputs) : Inputs(inputs) {}
    TLineInputs Inputs;
    std::uint64_t XEpoch = 0, YEpoch = 0;
    int Rows = 0;
    TReducerState Reducer;
    TFeedState Feed;
    bool Any = false;
    std::vector<QPoint> Kept;
    std::vector<std::size_t> Breaks;
    std::uint64_t Drawing = 0;
};

// The inputs of a lane as a later drawing compares them: its axis record lies in that drawing's
// pass, so only what the record holds counts (it is all in the inputs, the panel's clip area too).
TLineInputs CarriedInputs(const TLineInputs& inputs)
{
    TLineInputs own = inputs;
    own.Axis = nullptr;
    return own;
}

} // namespace

struct TLineCarry::TImpl
{
    std::mutex Lock;
    std::uint64_t Drawing = 0;
    int TakenUp = 0;
    std::unordered_map<const TDoubleTbl*, std::vector<TCarriedLine>> ByTable;

    // The kept lines a drawing does not use are let go after this many drawings: a page shown on
    // the screen and exported in turns keeps both.
    static constexpr std::uint64_t KeptDrawings = 4;
    // A line that keeps more than a point for this many rows (one that goes back and forth over
    // the page) is not kept: it would hold a good part of its table again between drawings.
    static constexpr int RowsAPoint = 8;

    TCarriedLine* Find(const TDoubleTbl* table, const TLineInputs& inputs)
    {
        const auto it = ByTable.find(table);
        if (it == ByTable.end())
            return nullptr;
        for (TCarriedLine& line : it->second)
            if (line.Inputs == inputs)
                return &line;
        return nullptr;
    }

    // A lane fed over the table's runs (of the given epochs) goes on from the line kept for it
    // where the table only gained rows since. Answers the first row still to be fed.
    int TakeUp(const TDoubleTbl& table, std::uint64_t xEpoch, std::uint64_t yEpoch, TLane& lane)
    {
        const TCarriedLine* kept = Find(&table, CarriedInputs(lane.Line.Inputs));
        if (!kept || kept->XEpoch != xEpoch || kept->YEpoch != yEpoch || kept->Rows > table.GetRowCount())
            return 0;
        lane.Sink.Resume(kept->Reducer);
        lane.Feed.Resume(kept->Feed);
        lane.Line.Any = kept->Any;
        lane.Line.Kept = kept->Kept;
        lane.Line.Breaks = kept->Breaks;
        ++TakenUp;
        return kept->Rows;
    }

    // Keeps a lane fed over the table's runs, as it stands after the table's rows, for the next
    // drawing.
    void Keep(const TDoubleTbl& table, std::uint64_t xEpoch, std::uint64_t yEpoch, const TLane& lane)
    {
        const TLineInputs inputs = CarriedInputs(lane.Line.Inputs);
        TCarriedLine* line = Find(&table, inputs);
        if (lane.Line.Kept.size() > std::size_t(table.GetRowCount() / RowsAPoint)) {
            if (line)
                std::erase_if(ByTable[&table], [&](const TCarriedLine& l) { return &l == line; });
            return;
        }
        if (!line)
            line = &ByTable[&table].emplace_back(inputs);
        line->XEpoch = xEpoch;
        line->YEpoch = yEpoch;
        line->Rows = table.GetRowCount();
        line->Reducer = lane.Sink.ReducerState();
        line->Feed = lane.Feed.State();
        line->Any = lane.Line.Any;
        line->Kept = lane.Line.Kept;
        line->Breaks = lane.Line.Breaks;
        line->Drawing = Drawing;
    }

    // Ends a drawing: lets go of the lines the last few drawings did not use.
    void EndDrawing()
    {
        for (auto it = ByTable.begin(); it != ByTable.end();) {
            std::erase_if(it->second,
                          [&](const TCarriedLine& line) { return line.Drawing + KeptDrawings <= Drawing; });
            it = it->second.empty() ? ByTable.erase(it) : std::next(it);
        }
        ++Drawing;
    }
};

namespace {

// The fewest rows of a block whose lines are prepared before the panels are drawn. Below it the
// lines drawer reads the block's table for each panel; a block of this many rows reduces to a few
// points a device column, and reading it once for all panels starts to pay.
constexpr int PreparedLineRows = 256;

// Whether the block's line on the axis is one the lines drawer streams through the reduction
// (solid, open polyline), read without noting bad cells: the drawer notes them.
bool IsReducedLine(const TBlockRowData& block, bool right)
{
    int type = 0, curve = 0;
    if (!ReadStrictIntCell(block.Cells.value(TBlockRow::Ln), type) ||
        !ReadStrictIntCell(block.Cells.value(TBlockRow::Curve), curve))
        return false;
    if (right && (block.Flags & TBlockFlags::bfRightStyle)) {
        const TLineStyle style = DecodeLineCode(IntCell(block.Cells, TBlockRow::RLineCode, 0));
        type = style.Type;
        curve = style.Curve;
    }
    return curve == ckPolyOpen && DashPatternOf(type).Count == 0;
}

// The smallest and largest of `count` values of a column, one every `step` doubles from `at`;
// false when one is not valid.
bool RowBounds(const double* cells, std::ptrdiff_t at, std::ptrdiff_t step, int count, double limit,
               double& low, double& high)
{
    bool valid = true;
    low = high = cells[at];
    for (int j = 0; j < count; ++j, at += step) {
        const double v = cells[at];
        valid = valid && IsValidValue(v, limit);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return valid;
}

// Feeds every lane the rows of the block's table, as ForEachPoint feeds one. Where the values
// of a whole run of rows lie in the box whose points a lane's reduction only notes as its
// column's last, the lane takes the run at once. The table's runs say that of runs of thousands
// of rows without reading them, so a line of millions of rows costs about what its page shows:
// rows are read only in the runs where a pixel column starts or a new lowest or highest point
// is found, or a value is not valid. Those are read in runs of a few, as the rows themselves
// bound them. With a carry, a line read in order goes on from where an earlier drawing left it
// and is kept for the next one.
void FeedLanes(TDrawPass& pass, const TGraphView& view, const TBlockRowData& block,
               std::vector<std::unique_ptr<TLane>>& lanes, TLineCarry::TImpl* carry)
{
    const TDoubleTbl& table = *block.Table;
    const int rows = table.GetRowCount();
    const bool reverse = (block.Flags & TBlockFlags::bfTagStart) != 0;
    const double* xs = table.ColumnCells(view.Model->RowX);
    const double fx = pass.AxisX.Factor, ox = pass.AxisX.Offset;
    const bool logX = IsLogAxis(pass.AxisX), timeX = IsTimeAxis(pass.AxisX);
    const bool byRuns = rows >= TColumnRuns::WorthRows && !logX;
    const TColumnRuns* xRuns = byRuns ? table.RunsOf(view.Model->RowX) : nullptr;
    const double limit = std::min(table.InvalidValueCheck(), view.InvalidValueCheck);
    const std::ptrdiff_t step = reverse ? -std::ptrdiff_t(table.Stride()) : table.Stride();
    std::int64_t ticks = 0;
    // The point of row offset `at` to one lane, as ForEachPoint gives it.
    const auto feedRow = [&](TLane& lane, std::ptrdiff_t at) {
        double x = xs[at], y = lane.Ys[at];
        if (!(IsValidValue(x, limit) && IsValidValue(y, limit)))
            return;
        x = x * fx + ox;
        y = y * lane.Fy + lane.Oy;
        if (logX || lane.LogY) {
            if ((logX && !(x > 0)) || (lane.LogY && !(y > 0)))
                return;
            if (logX)
                x = std::log10(x);
            if (lane.LogY)
                y = std::log10(y);
        }
        if (timeX && x < 0)
            x = ContinuousDays(x);
        if (lane.TimeY && y < 0)
            y = ContinuousDays(y);
        lane.Feed.Add(x, y);
    };
    // A run of `count` rows, whose values of the two columns lie in [xLow, xHigh] and [yLow,
    // yHigh] (table values) and whose last row in drawing order lies at `last`, offered to the
    // lane whole; false leaves its rows to be fed one by one.
    const auto offer = [&](TLane& lane, double xLow, double xHigh, double yLow, double yHigh,
                           std::ptrdiff_t last, int count) {
        // On a logarithmic axis a value's box is not the box of its logarithms as they round.
        if (logX || lane.LogY)
            return false;
        // A multiplication and an addition only keep the order of values (or turn it round):
        // the run's points lie between the mapped ends.
        const double x0 = xLow * fx + ox, x1 = xHigh * fx + ox;
        const double y0 = yLow * lane.Fy + lane.Oy, y1 = yHigh * lane.Fy + lane.Oy;
        // Before a time axis' epoch a day's fraction counts back: the order is kept only within
        // a day, so such runs are read row by row.
        if ((timeX && std::min(x0, x1) < 0) || (lane.TimeY && std::min(y0, y1) < 0))
            return false;
        return lane.Feed.AddRun(std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1),
                                xs[last] * fx + ox, lane.Ys[last] * lane.Fy + lane.Oy, count);
    };
    // Rows from..to - 1 of the table (to > from) in drawing order, in runs of a few that the
    // rows bound themselves.
    constexpr int Run = 8;
    const auto feedRows = [&](TLane& lane, int from, int to) {
        const auto offset = [&](int c) {
            return std::ptrdiff_t(reverse ? to - 1 - c : from + c) * table.Stride();
        };
        const int count = to - from;
        int c = 0;
        for (; c + Run <= count; c += Run) {
            TickDrawProgress(pass, ticks);
            const std::ptrdiff_t at = offset(c);
            double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
            if (RowBounds(xs, at, step, Run, limit, xLow, xHigh) &&
                RowBounds(lane.Ys, at, step, Run, limit, yLow, yHigh) &&
                offer(lane, xLow, xHigh, yLow, yHigh, at + (Run - 1) * step, Run))
                continue;
            for (int j = 0; j < Run; ++j)
                feedRow(lane, at + j * step);
        }
        for (; c < count; ++c)
            feedRow(lane, offset(c));
    };
    // The runs first..last of `level` in drawing order, from row `start` on: each taken whole from
    // the runs of both columns where it can be, else through the runs of the level below, else row
    // by row.
    const auto feedRuns = [&](auto& self, TLane& lane, const TColumnRuns& yRuns, int level, int first,
                              int last, int start) -> void {
        for (int n = 0; n <= last - first; ++n) {
            const int i = reverse ? last - n : first + n;
            const int from = i << TColumnRuns::Shift(level);
            const int to = std::min(rows, (i + 1) << TColumnRuns::Shift(level));
            if (to <= start)
                continue;
            // A run partly fed before is gone through below.
            const TColumnRuns::TSpan& x = xRuns->Run(level, i);
            const TColumnRuns::TSpan& y = yRuns.Run(level, i);
            if (from >= start && x.Inside(limit) && y.Inside(limit) &&
                offer(lane, x.Low, x.High, y.Low, y.High,
                      std::ptrdiff_t(reverse ? from : to - 1) * table.Stride(), to - from)) {
                TickDrawProgress(pass, ticks);
                continue;
            }
            if (level == 0) {
                feedRows(lane, std::max(from, start), to);
                continue;
            }
            const int below = i << TColumnRuns::LevelShift;
            self(self, lane, yRuns, level - 1, below,
                 std::min(yRuns.RunCount(level - 1), below + (1 << TColumnRuns::LevelShift)) - 1, start);
        }
    };
    for (const std::unique_ptr<TLane>& lane : lanes) {
        const TColumnRuns* yRuns = xRuns && !lane->LogY ? table.RunsOf(lane->Column) : nullptr;
        constexpr int Top = TColumnRuns::Levels - 1;
        if (!yRuns) {
            if (rows > 0)
                feedRows(*lane, 0, rows);
            continue;
        }
        // Only a line read in order goes on from a line an earlier drawing kept, and is kept.
        const bool carried = carry && !reverse;
        const int start = carried ? carry->TakeUp(table, xRuns->Epoch(), yRuns->Epoch(), *lane) : 0;
        if (rows > start)
            feedRuns(feedRuns, *lane, *yRuns, Top, start >> TColumnRuns::Shift(Top), yRuns->RunCount(Top) - 1,
                     start);
        if (carried)
            carry->Keep(table, xRuns->Epoch(), yRuns->Epoch(), *lane);
    }
}

// The cells among n in a row whose magnitude reaches `limit` (above 0), the markers of a cell
// without a number left out; NaN reaches nothing. Without a branch, four cells a step: the walk
// over three columns of ten million rows after a drawing took 15 instructions a cell, now some 3.
long long CountReaching(const double* cells, std::size_t n, double limit)
{
    std::size_t r = 0;
    long long beyond = 0;
#if defined(__SSE2__)
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m128d reach = _mm_set1_pd(limit);
    const __m128d missing = _mm_set1_pd(MissingValue);
    const __m128d noNumber = _mm_set1_pd(SheetNoValue);
    // A lane of a compare is all ones (-1) where it holds: subtracting it counts.
    const auto counted = [&](const double* at) {
        const __m128d a = _mm_and_pd(_mm_loadu_pd(at), magnitude);
        return _mm_castpd_si128(_mm_and_pd(_mm_and_pd(_mm_cmpge_pd(a, reach), _mm_cmpneq_pd(a, missing)),
                                           _mm_cmpneq_pd(a, noNumber)));
    };
    __m128i even = _mm_setzero_si128();
    __m128i odd = _mm_setzero_si128();
    for (; r + 4 <= n; r += 4) {
        even = _mm_sub_epi64(even, counted(cells + r));
        odd = _mm_sub_epi64(odd, counted(cells + r + 2));
    }
    alignas(16) long long lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(even, odd));
    beyond = lanes[0] + lanes[1];
#endif
    for (; r < n; ++r)
        beyond += IsBeyondLimit(cells[r], limit) ? 1 : 0;
    return beyond;
}

} // namespace

long long CountBeyondLimit(const double* cells, std::size_t rows, std::size_t stride, double limit,
                           int threads)
{
    // Runs of a quarter million rows a thread, up to four: a drawing of ten million rows walks
    // three such columns after it has drawn, and one thread took a tenth of a second for them.
    constexpr std::size_t RowsPerThread = std::size_t(1) << 18;
    constexpr int MostThreads = 4;
    if (threads <= 0 && rows / RowsPerThread <= 1) {
        // Asking for the cores reads a system file; a small block never needs them.
        threads = 1;
    } else if (threads <= 0) {
        const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        threads = int(std::min<std::size_t>(rows / RowsPerThread, std::size_t(std::min(cores, MostThreads))));
    }
    threads = std::max(1, int(std::min<std::size_t>(std::size_t(threads), std::max<std::size_t>(rows, 1))));
    const auto count = [&](std::size_t from, std::size_t to) {
        // Cells in a row (as a table keeps them) under a limit above 0: a value beyond it on
        // either side is one whose magnitude reaches it.
        if (stride == 1 && limit > 0)
            return to > from ? CountReaching(cells + from, to - from, limit) : 0LL;
        long long beyond = 0;
        for (std::size_t r = from; r < to; ++r) {
            const double v = cells[r * stride];
            if (IsBeyondLimit(v, limit))
                ++beyond;
        }
        return beyond;
    };
    const auto part = [&](int t) { return std::size_t(rows * std::uint64_t(t) / std::uint64_t(threads)); };
    std::vector<long long> counts(std::size_t(threads), 0);
    std::vector<std::thread> helpers;
    int started = 1;
    try {
        for (int t = 1; t < threads; ++t, ++started)
            helpers.emplace_back([&, t] { counts[std::size_t(t)] = count(part(t), part(t + 1)); });
    } catch (const std::system_error&) {
        // A thread that cannot start leaves its runs to this one.
    }
    counts[0] = count(part(0), part(1)) + count(part(started), rows);
    for (std::thread& helper : helpers)
        helper.join();
    long long beyond = 0;
    for (const long long c : counts)
        beyond += c;
    return beyond;
}

namespace {

// CountBeyondLimit over a column of a table, the runs whose values all lie within the limit
// passed over: a page redrawn every second over ten million rows walks only the runs that hold
// such a value (rare, or the walk is shared among threads as for a small table).
long long CountColumnBeyondLimit(const TDoubleTbl& table, int column, const double* cells, double limit)
{
    const int rows = table.GetRowCount();
    const TColumnRuns* runs =
        rows >= TColumnRuns::WorthRows && table.Stride() == 1 && limit > 0 ? table.RunsOf(column) : nullptr;
    if (!runs)
        return CountBeyondLimit(cells, std::size_t(rows), std::size_t(table.Stride()), limit, 0);
    // The stretches of rows that hold a value beyond the limit, or a NaN, that runs alone
    // cannot tell from one: adjacent ones joined.
    std::vector<std::pair<int, int>> stretches;
    long long toRead = 0;
    const auto walk = [&](auto& self, int level, int first, int last) -> void {
        for (int i = first; i <= last; ++i) {
            if (runs->Run(level, i).Inside(limit))
                continue;
            if (level > 0) {
                const int below = i << TColumnRuns::LevelShift;
                self(self, level - 1, below,
                     std::min(runs->RunCount(level - 1), below + (1 << TColumnRuns::LevelShift)) - 1);
                continue;
            }
            const int from = i << TColumnRuns::FirstShift;
            const int to = std::min(rows, (i + 1) << TColumnRuns::FirstShift);
            if (!stretches.empty() && stretches.back().second == from)
                stretches.back().second = to;
            else
                stretches.emplace_back(from, to);
            toRead += to - from;
        }
    };
    constexpr int Top = TColumnRuns::Levels - 1;
    walk(walk, Top, 0, runs->RunCount(Top) - 1);
    // Where most rows must be read anyway, the threads read them all.
    if (toRead > rows / 4)
        return CountBeyondLimit(cells, std::size_t(rows), 1, limit, 0);
    long long beyond = 0;
    for (const auto& [from, to] : stretches)
        beyond += CountBeyondLimit(cells + from, std::size_t(to - from), 1, limit, 1);
    return beyond;
}

} // namespace

std::vector<TValuesBeyondLimit> CountValuesBeyondLimit(TDrawPass& pass, const TGraphView& view,
                                                       const std::array<bool, PanelCount>& ranged,
                                                       const std::array<bool, PanelCount>& hasRight)
{
    const TGraphModel& model = *view.Model;
    const double limit = view.InvalidValueCheck;
    std::map<int, std::pair<long long, long long>> counts;
    const int blocks = model.StrGridBlock->RowCount();
    // Only the flags and the table count here: no row's texts are copied.
    TBlockRowData block;
    for (int i = 1; i < blocks; ++i) {
        StepDrawProgress(pass);
        block.Row = i;
        block.Table = model.BlockTable(i);
        if (!BlockRowOn(pass, view, i, block.Flags, false))
            continue;
        const auto shown = [&](int k, bool right) {
            return BlockShownOnAxis(block.Flags, k, right, false) ||
                   BlockShownOnAxis(block.Flags, k, right, true);
        };
        std::set<int> columns;
        for (int k = 0; k < PanelCount; ++k) {
            if (ranged[k] && shown(k, false))
                columns.insert(PanelRowY(pass, model, k));
            if (ranged[k] && hasRight[k] && shown(k, true))
                columns.insert(model.RowR[k]);
        }
        // A row without its Y value is no point either, so X counts only beside a drawn axis.
        if (columns.empty())
            continue;
        columns.insert(model.RowX);
        const TDoubleTbl& table = *block.Table;
        for (const int column : columns) {
            if (column < 0 || column >= table.ColCount)
                continue;
            // The values of rows the reading left out, all their values but one beyond the
            // limit, are in no cell and are not drawn either.
            long long beyond = table.LeftOutBeyondLimit(column);
            // The files' numbers equal to a mark: their cells hold the mark, no value. One the
            // limit reaches is beyond it as any other number there.
            long long marks = 0;
            for (const double mark : FileMarks::Marks)
                (LimitReachesMark(mark, limit) ? beyond : marks) += table.EqualToMark(column, mark);
            // A column kept as a rule numbers its rows and holds one value in all the others (a
            // text column of a book its marker in every row): no cells to walk for it.
            int numbered = 0;
            double fill = MissingValue;
            if (table.ColumnRule(column, numbered, fill))
                beyond += CountBeyondLimit(&fill, 1, 1, limit, 1) * (table.GetRowCount() - numbered);
            else if (const double* cells = table.ColumnCells(column))
                beyond += CountColumnBeyondLimit(table, column, cells, limit);
            if (beyond > 0 || marks > 0) {
                counts[column].first += beyond;
                counts[column].second += marks;
            }
        }
    }
    std::vector<TValuesBeyondLimit> result;
    for (const auto& [row, count] : counts)
        result.push_back(TValuesBeyondLimit{row, count.first, count.second});
    return result;
}

TLineCarry::TLineCarry() : m(std::make_unique<TImpl>()) {}
TLineCarry::~TLineCarry() = default;

int TLineCarry::LastTakenUp() const
{
    const std::lock_guard<std::mutex> hold(m->Lock);
    return m->TakenUp;
}

TPreparedBlockLines::TPreparedBlockLines(TDrawPass& pass, const TGraphView& view,
                                         const std::array<bool, PanelCount>& ranged,
                                         const std::array<bool, PanelCount>& hasRight)
    : m_pass(pass), m_lines(std::make_unique<TLines>()), m_saved(pass.PreparedLines)
{
    const TGraphModel& model = *view.Model;
    const TStringGridModel& grid = *model.StrGridBlock;
    const bool savedHasRight = pass.PanelHasRight;
    // Each block's lines are kept in one run, so the vector is sized for them all first: the
    // lanes point into it. Only the drawing steps and their lanes are noted on the way, not the
    // block rows: a page of a million blocks would otherwise hold a copy of every row's cells.
    struct TLaneOf
    {
        int Step = 0;
        int Panel = 0;
        bool Right = false;
    };
    std::vector<TLaneOf> lanes;
    for (int i = 1; i < grid.RowCount(); ++i) {
        StepDrawProgress(pass);
        // A block of a few rows is read again for each panel as it is drawn: that costs less than
        // keeping its points, and a file that names a new block every few rows makes a million of
        // them. Its row is not even copied here.
        const TDoubleTbl* table = model.BlockTable(view.ReverseDraw ? grid.RowCount() - i : i);
        if (table == nullptr || table->GetRowCount() < PreparedLineRows)
            continue;
        TBlockRowData block;
        // The drawing's own fallbacks (a moving mean, a missing column, a limit above the
        // missing value) read row by row; those lines are left to it.
        if (!LoadBlockRow(pass, view, i, view.ReverseDraw, block, false) || block.Table->GetRowCount() <= 0 ||
            !block.Table->ColumnCells(model.RowX) || !(view.InvalidValueCheck <= MissingValue))
            continue;
        for (int k = 0; k < PanelCount; ++k) {
            if (!ranged[k])
                continue;
            pass.PanelHasRight = hasRight[k];
            if (!IsBlockVisible(pass, view, *block.Table, k))
                continue;
            for (const bool right : {false, true}) {
                const TDrawAxis& axis = right ? pass.AxisR[k] : pass.AxisY[k];
                const int column = right ? model.RowR[k] : PanelRowY(pass, model, k);
                if ((right && !hasRight[k]) || !BlockShownOnAxis(block.Flags, k, right, false) ||
                    !IsReducedLine(block, right) || axis.MeanCount > 0 || !block.Table->ColumnCells(column))
                    continue;
                lanes.push_back({i, k, right});
            }
        }
    }
    pass.PanelHasRight = savedHasRight;
    TLineCarry::TImpl* carry = view.LineCarry ? view.LineCarry->m.get() : nullptr;
    std::unique_lock<std::mutex> holdCarry;
    if (carry) {
        holdCarry = std::unique_lock<std::mutex>(carry->Lock);
        carry->TakenUp = 0;
    }
    m_lines->Lines.reserve(lanes.size());
    for (std::size_t first = 0; first < lanes.size();) {
        std::size_t end = first;
        while (end < lanes.size() && lanes[end].Step == lanes[first].Step)
            ++end;
        TBlockRowData block;
        LoadBlockRow(pass, view, lanes[first].Step, view.ReverseDraw, block, false);
        std::vector<std::unique_ptr<TLane>> feeds;
        for (std::size_t l = first; l < end; ++l) {
            const int k = lanes[l].Panel;
            const bool right = lanes[l].Right;
            const TDrawAxis& axis = right ? pass.AxisR[k] : pass.AxisY[k];
            const int column = right ? model.RowR[k] : PanelRowY(pass, model, k);
            m_lines->ByTable[block.Table].push_back(m_lines->Lines.size());
            TPreparedLine& line = m_lines->Lines.emplace_back(TLineInputs(pass, view, block, column, axis));
            feeds.push_back(
                std::make_unique<TLane>(pass, view, axis, column, block.Table->ColumnCells(column), line));
        }
        FeedLanes(pass, view, block, feeds, carry);
        for (const std::unique_ptr<TLane>& lane : feeds) {
            lane->Feed.End();
            lane->Sink.End();
        }
        first = end;
    }
    if (carry)
        carry->EndDrawing();
    pass.PreparedLines = m_lines.get();
}

TPreparedBlockLines::~TPreparedBlockLines()
{
    m_pass.PreparedLines = m_saved;
}
