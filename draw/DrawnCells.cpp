#include "draw/DrawnCells.h"

#include <algorithm>
#include <climits>
#include <cmath>

TDrawnCells::TDrawnCells(double scale, QPoint origin, QSize sheet) : m_scale(scale), m_origin(origin)
{
    if (!(scale > 0) || sheet.width() <= 0 || sheet.height() <= 0)
        return;
    // A sheet of a few metres at most: larger ones are not watched cell by cell.
    m_columns = std::min((sheet.width() + CellSize - 1) / CellSize, 4000);
    m_rows = std::min((sheet.height() + CellSize - 1) / CellSize, 4000);
    m_cells.assign(std::size_t(m_columns) * std::size_t(m_rows), 0);
}

void TDrawnCells::MarkPage(double left, double top, double right, double bottom)
{
    if (m_columns == 0 || !(left <= right) || !(top <= bottom))
        return;
    const auto cell = [](double v, int count) {
        return int(std::clamp(std::floor(v / CellSize), -1.0, double(count)));
    };
    const int c0 = std::max(cell(left, m_columns), 0), c1 = std::min(cell(right, m_columns), m_columns - 1);
    const int r0 = std::max(cell(top, m_rows), 0), r1 = std::min(cell(bottom, m_rows), m_rows - 1);
    MarkCells(c0, r0, c1, r1);
}

void TDrawnCells::MarkCells(int c0, int r0, int c1, int r1)
{
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            std::uint8_t& v = m_cells[std::size_t(r) * std::size_t(m_columns) + std::size_t(c)];
            if (!v) {
                v = 1;
                ++m_marked;
                m_summed = false;
            }
        }
}

TDrawnCells::TEndCells TDrawnCells::EndCells(QPoint p, double half) const
{
    // As the walk below finds them for a step at p: the same sums, in the same order. A line's
    // ends mostly share their column of pixels with the end before (a pixel column's lowest and
    // highest point one after the other), or their row: those cells are the last end's.
    const double s = m_scale;
    const auto cell = [](double v) { return std::floor(v / CellSize); };
    const bool last = m_lastEnd && m_lastEnd->Half == half;
    TEndCells cells;
    if (last && m_lastEnd->At.x() == p.x()) {
        cells.Left = m_lastEnd->Cells.Left;
        cells.Right = m_lastEnd->Cells.Right;
    } else {
        cells.Left = cell((p.x() - half + m_origin.x()) / s);
        cells.Right = cell((p.x() + half + m_origin.x()) / s);
    }
    if (last && m_lastEnd->At.y() == p.y()) {
        cells.Top = m_lastEnd->Cells.Top;
        cells.Bottom = m_lastEnd->Cells.Bottom;
    } else {
        cells.Top = cell((p.y() - half + m_origin.y()) / s);
        cells.Bottom = cell((p.y() + half + m_origin.y()) / s);
    }
    return cells;
}

void TDrawnCells::Segment(QPoint from, QPoint to, int penWidth, const TRect* clip)
{
    if (m_columns == 0)
        return;
    // Walked in steps of half a cell, each step marking the pen's square around it.
    const double s = m_scale;
    const double half = std::max(penWidth, 1) / 2.0;
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    // Within the clip at both ends, every step is within it. A segment whose pen stays within
    // one column of cells, or one row, from end to end (most of a long line's: a few pixels
    // across, some hundred thousand a page of many blocks) marks the cells between its ends'
    // in that column or row: its steps lie half a cell apart at most, less than a cell, so
    // they leave none of them out. The end a segment starts at is mostly the one the segment
    // before ended at: its cells are kept.
    const auto inside = [clip](QPoint p) {
        return !clip || (p.x() >= clip->Left && p.x() < clip->Right && p.y() >= clip->Top && p.y() < clip->Bottom);
    };
    // (A segment of a million steps and more, half a kilometre of the sheet, is walked: its steps
    // lie further apart.)
    constexpr double ShortSteps = 999999;
    if ((std::abs(dx) + std::abs(dy)) / s / (CellSize / 2.0) <= ShortSteps && inside(from) && inside(to)) {
        const TEndCells a = EndCells(from, half);
        m_lastEnd = TLastEnd{from, half, a};
        const TEndCells b = EndCells(to, half);
        m_lastEnd = TLastEnd{to, half, b};
        if ((a.Left == b.Left && a.Right == b.Right) || (a.Top == b.Top && a.Bottom == b.Bottom)) {
            const auto clamp = [](double v, int count) { return int(std::clamp(v, -1.0, double(count))); };
            const int c0 = std::max(clamp(std::min(a.Left, b.Left), m_columns), 0);
            const int c1 = std::min(clamp(std::max(a.Right, b.Right), m_columns), m_columns - 1);
            const int r0 = std::max(clamp(std::min(a.Top, b.Top), m_rows), 0);
            const int r1 = std::min(clamp(std::max(a.Bottom, b.Bottom), m_rows), m_rows - 1);
            MarkCells(c0, r0, c1, r1);
            return;
        }
    }
    const double length = std::hypot(dx, dy) / s;
    const int steps = std::max(1, int(std::min(std::ceil(length / (CellSize / 2.0)), 1e6)));
    for (int i = 0; i <= steps; ++i) {
        const double x = from.x() + dx * i / steps, y = from.y() + dy * i / steps;
        if (clip && (x < clip->Left || x >= clip->Right || y < clip->Top || y >= clip->Bottom))
            continue;
        MarkPage((x - half + m_origin.x()) / s, (y - half + m_origin.y()) / s, (x + half + m_origin.x()) / s,
                 (y + half + m_origin.y()) / s);
    }
}

void TDrawnCells::Box(const TRect& box, int penWidth, const TRect* clip)
{
    if (m_columns == 0)
        return;
    const int half = penWidth / 2;
    TRect b(box.Left - half, box.Top - half, box.Right + half, box.Bottom + half);
    if (clip)
        b = TRect(std::max(b.Left, clip->Left), std::max(b.Top, clip->Top), std::min(b.Right, clip->Right),
                  std::min(b.Bottom, clip->Bottom));
    if (b.Right < b.Left || b.Bottom < b.Top)
        return;
    const double s = m_scale;
    MarkPage((b.Left + m_origin.x()) / s, (b.Top + m_origin.y()) / s, (b.Right + m_origin.x()) / s,
             (b.Bottom + m_origin.y()) / s);
}

void TDrawnCells::Sum() const
{
    if (m_summed)
        return;
    const std::size_t w = std::size_t(m_columns) + 1;
    m_sums.assign(w * (std::size_t(m_rows) + 1), 0);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            m_sums[(r + 1) * w + c + 1] = m_cells[std::size_t(r) * m_columns + c] + m_sums[r * w + c + 1] +
                                          m_sums[(r + 1) * w + c] - m_sums[r * w + c];
    m_summed = true;
}

int TDrawnCells::Count(int c0, int r0, int c1, int r1) const
{
    c0 = std::clamp(c0, 0, m_columns);
    c1 = std::clamp(c1, 0, m_columns);
    r0 = std::clamp(r0, 0, m_rows);
    r1 = std::clamp(r1, 0, m_rows);
    if (c0 >= c1 || r0 >= r1)
        return 0;
    Sum();
    const std::size_t w = std::size_t(m_columns) + 1;
    return m_sums[r1 * w + c1] - m_sums[r0 * w + c1] - m_sums[r1 * w + c0] + m_sums[r0 * w + c0];
}

namespace {

// The cells a device span [a, b) at scale s touches: from the one holding a to the one holding
// the last pixel before b.
int FirstCell(int a, double s)
{
    return int(std::clamp(std::floor(a / s / TDrawnCells::CellSize), -1.0, 1e7));
}

int EndCell(int b, double s)
{
    return int(std::clamp(std::ceil(b / s / TDrawnCells::CellSize), -1.0, 1e7));
}

} // namespace

bool TDrawnCells::AnyUnder(const TRect& box, double s) const
{
    if (m_marked == 0 || !(s > 0) || box.IsEmpty())
        return false;
    return Count(FirstCell(box.Left, s), FirstCell(box.Top, s), EndCell(box.Right, s), EndCell(box.Bottom, s)) >
           0;
}

int TDrawnCells::FirstBelow(int left, int right, int y, double s) const
{
    if (m_marked == 0 || !(s > 0) || right <= left)
        return INT_MAX;
    const int c0 = FirstCell(left, s), c1 = EndCell(right, s);
    const int r0 = std::max(FirstCell(y, s), 0);
    if (Count(c0, r0, c1, m_rows) == 0)
        return INT_MAX;
    // The fewest rows from r0 down that hold a marked cell.
    int lo = r0, hi = m_rows;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (Count(c0, r0, c1, mid) > 0)
            hi = mid;
        else
            lo = mid;
    }
    if (Count(c0, r0, c1, lo + 1) > 0)
        hi = lo + 1;
    return int(std::floor((hi - 1) * double(CellSize) * s));
}
