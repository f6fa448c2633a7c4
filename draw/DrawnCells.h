#pragma once

#include "platform/gfx/Canvas.h"
#include "platform/gfx/GraphicsTypes.h"

#include <QPoint>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

// Where a page's frames, lines and marks lie: the sheet in square cells of a millimetre, each
// marked once something was drawn in it. It watches a canvas (TCanvas::SetCoverage) while the
// drawing puts those down, and answers in page units whether a box lies on any marked cell.
class TDrawnCells : public TCanvasCoverage
{
public:
    // One cell's side, page units.
    static constexpr int CellSize = 100;

    // A drawing at scale device pixels per page unit whose canvas origin lies at the device
    // point origin of the page, over a sheet of sheet page units; no cell is marked.
    TDrawnCells(double scale, QPoint origin, QSize sheet);

    void Segment(QPoint from, QPoint to, int penWidth, const TRect* clip) override;
    void Box(const TRect& box, int penWidth, const TRect* clip) override;

    bool Empty() const { return m_marked == 0; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }

    // Whether any cell under the box (device pixels of the page at the scale s, without an
    // origin) is marked.
    bool AnyUnder(const TRect& box, double s) const;
    // The top (device pixels at s) of the first marked cell below y whose column lies between
    // left and right; INT_MAX when there is none.
    int FirstBelow(int left, int right, int y, double s) const;

private:
    void MarkPage(double left, double top, double right, double bottom);
    // Marks the cells of columns c0 .. c1 and rows r0 .. r1, all on the sheet.
    void MarkCells(int c0, int r0, int c1, int r1);
    // The cells (not clamped to the sheet) that the pen's square around a segment's end
    // touches: its first and last column and row.
    struct TEndCells
    {
        double Left, Right, Top, Bottom;
    };
    TEndCells EndCells(QPoint p, double half) const;
    // Marked cells among columns [c0, c1) and rows [r0, r1).
    int Count(int c0, int r0, int c1, int r1) const;
    void Sum() const;

    double m_scale;
    QPoint m_origin;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<std::uint8_t> m_cells;
    int m_marked = 0;
    // The end of the last segment that went by its ends' cells, with them.
    struct TLastEnd
    {
        QPoint At;
        double Half;
        TEndCells Cells;
    };
    std::optional<TLastEnd> m_lastEnd;
    // Running sums over the cells, made when first asked.
    mutable std::vector<int> m_sums;
    mutable bool m_summed = false;
};
