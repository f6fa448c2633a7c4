#include "draw/AxisDraw.h"

#include "draw/RichText.h"
#include "scale/AxisRecord.h"
#include "scale/Ticks.h"
#include "select/DrawOption.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Grid types of the drawing options.
enum TGridType : int
{
    gtNone = 0,
    gtLine = 1,
    gtDot = 2,
    gtNoFrame = 3,
    gtLineLine = 4,
    gtLineDot = 5
};

constexpr int SolidPattern = 0;
constexpr int DottedPattern = 1;

// Origin codes of the labels and titles.
constexpr int CentreTop = 7;
constexpr int RightMiddle = 5;
constexpr int CentreBottom = 1;

// A label or title on a white background, without a frame; it also becomes LastTextRect.
TRect DrawAxisText(TDrawPass& pass, QPoint at, int origin, int angle, const QString& text, const TFont& font,
                   int maxWidth)
{
    pass.LastTextRect =
        DrawRichText(pass, at, origin, angle, text, font, false, clWhite, false, 0, 0, maxWidth);
    return pass.LastTextRect;
}

// Grows a union of label rectangles; the first label starts it.
void Unite(TRect& united, bool& any, const TRect& rect)
{
    united = any ? BoundingRect(united, rect) : rect;
    any = true;
}

// An axis text before it is drawn: where it goes, its text, its width limit and the device box
// it will cover.
struct TAxisText
{
    QPoint At;
    QString Text;
    int MaxWidth = -1;
    TRect Box;
    bool Shown = true;
};

TAxisText AxisText(QPoint at, const QString& text, int maxWidth = -1)
{
    TAxisText t;
    t.At = at;
    t.Text = text;
    t.MaxWidth = maxWidth;
    return t;
}

bool Overlap(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Two boxes with at least a gap between them along the row (across) or the column (down).
bool Apart(const TRect& a, const TRect& b, bool across, int gap)
{
    if (across)
        return a.Right + gap <= b.Left || b.Right + gap <= a.Left;
    return a.Bottom + gap <= b.Top || b.Bottom + gap <= a.Top;
}

void PlaceAxisText(TDrawPass& pass, TAxisText& text, int origin, int angle, const TFont& font)
{
    text.Box = RichTextBounds(pass, text.At, origin, angle, text.Text, font, false, 0, text.MaxWidth);
}

// The labels of one axis, laid out along a row (across) or a column: a label that would touch
// its neighbour is left out. Every n-th label is kept, n the smallest count that keeps the
// kept ones a gap apart; the first label (a whole date on a time axis) is always kept, and the
// next one gives way to it when the two would touch. Labels other than the first may be
// limited to n times a width (the tick spacing); the font then shrinks to fit.
void ThinLabels(TDrawPass& pass, std::vector<TAxisText>& labels, int origin, const TFont& font, bool across,
                int gap, int spacing)
{
    const int count = int(labels.size());
    const auto place = [&](int i, int stride) {
        labels[i].MaxWidth = i == 0 || spacing <= 0 ? -1 : stride * spacing;
        PlaceAxisText(pass, labels[i], origin, 0, font);
    };
    int stride = 1;
    for (; stride < count; ++stride) {
        bool apart = true;
        int previous = -1;
        for (int i = stride; i < count && apart; i += stride) {
            place(i, stride);
            apart = previous < 0 || Apart(labels[previous].Box, labels[i].Box, across, gap);
            previous = i;
        }
        if (apart)
            break;
    }
    if (count == 0)
        return;
    place(0, stride);
    int last = 0;
    for (int i = 1; i < count; ++i) {
        labels[i].Shown = false;
        if (i % stride != 0)
            continue;
        place(i, stride);
        if (Apart(labels[last].Box, labels[i].Box, across, gap)) {
            labels[i].Shown = true;
            last = i;
        }
    }
}

// Moves a text away from the boxes it would cover, one direction only (dx, dy: -1, 0 or 1),
// no further than needed; the stored offset it started from stays what it is.
void MoveClear(TDrawPass& pass, TAxisText& text, int origin, int angle, const TFont& font,
               const std::vector<TRect>& obstacles, int dx, int dy)
{
    PlaceAxisText(pass, text, origin, angle, font);
    for (int round = 0; round < 8 && pass.DrawScale > 0; ++round) {
        int needed = 0;
        for (const TRect& r : obstacles) {
            if (!Overlap(text.Box, r))
                continue;
            if (dx < 0)
                needed = std::max(needed, text.Box.Right - r.Left);
            else if (dx > 0)
                needed = std::max(needed, r.Right - text.Box.Left);
            else if (dy > 0)
                needed = std::max(needed, r.Bottom - text.Box.Top);
            else
                needed = std::max(needed, text.Box.Bottom - r.Top);
        }
        if (needed <= 0)
            return;
        const int step = std::max(1, int(std::ceil(needed / pass.DrawScale)));
        text.At += QPoint(dx * step, dy * step);
        PlaceAxisText(pass, text, origin, angle, font);
    }
}

std::vector<TRect> ShownBoxes(const std::vector<TAxisText>& labels)
{
    std::vector<TRect> boxes;
    for (const TAxisText& l : labels)
        if (l.Shown && !l.Box.IsEmpty())
            boxes.push_back(l.Box);
    return boxes;
}

// Moves a whole row or column of labels together (dx, dy: -1, 0 or 1) until no shown label
// needs to go further; needed answers, for a label's box, how many device pixels it still has
// to go.
void ShiftLabels(TDrawPass& pass, std::vector<TAxisText>& labels, int origin, const TFont& font, int dx,
                 int dy, const std::function<int(const TRect&)>& needed)
{
    for (int round = 0; round < 8 && pass.DrawScale > 0; ++round) {
        int most = 0;
        for (const TAxisText& l : labels)
            if (l.Shown && !l.Box.IsEmpty())
                most = std::max(most, needed(l.Box));
        if (most <= 0)
            return;
        const int step = std::max(1, int(std::ceil(most / pass.DrawScale)));
        for (TAxisText& l : labels) {
            l.At += QPoint(dx * step, dy * step);
            PlaceAxisText(pass, l, origin, 0, font);
        }
    }
}

// Leaves out every label that would still lie over one of the boxes (a frame line, a label of
// another axis) once its row or column has moved as far as it may.
void LeaveOutWhereCovering(std::vector<TAxisText>& labels, const std::vector<TRect>& covered)
{
    for (TAxisText& l : labels)
        for (const TRect& c : covered)
            if (l.Shown && Overlap(l.Box, c))
                l.Shown = false;
}

// The band a row of labels (across) or a column of them takes on the page: a title keeps
// clear of the whole row or column, not only of the labels it happens to lie beside.
std::vector<TRect> Band(const std::vector<TRect>& boxes, bool across)
{
    constexpr int Far = 1 << 28;
    std::vector<TRect> bands;
    for (const TRect& b : boxes)
        bands.push_back(across ? TRect(-Far, b.Top, Far, b.Bottom) : TRect(b.Left, -Far, b.Right, Far));
    return bands;
}

// The gap kept between neighbouring labels: a quarter of the font's cell height.
int LabelGap(TDrawPass& pass, const TFont& font)
{
    return std::max(1, TruncToInt(font.Size() * PageUnitsPerPoint * pass.DrawScale / 4));
}

void DrawGridLines(TDrawPass& pass, bool minor, int width, int pattern, int k)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    const TDrawAxis& y = pass.AxisY[k];
    const int count = minor ? -1 : 0;
    const int inset = width / 2;
    SetPenWidth(pass, width);
    std::vector<int> list;
    TickPositions(pass.AxisX, list, count, true);
    for (int x : list)
        DrawDashedSegment(pass, QPoint(x, AxisEnd(y) - inset), QPoint(x, AxisOrigin(y) + inset), pattern,
                          option.GridP, static_cast<const TClipArea*>(nullptr), 0, false);
    TickPositions(y, list, count, false);
    for (int yy : list)
        DrawDashedSegment(pass, QPoint(AxisOrigin(pass.AxisX) + inset, yy),
                          QPoint(AxisEnd(pass.AxisX) - inset, yy), pattern, option.GridP,
                          static_cast<const TClipArea*>(nullptr), 0, false);
}

} // namespace

void MeasureLabelSpacing(TDrawPass& pass, TDrawAxis& axis)
{
    axis.LabelSpacing = 0;
    if (!(pass.DrawScale > 0))
        return;
    const TFont& font = CurrentDrawOption(pass).ScaleFont;
    // A decade label with its raised exponent is the tallest a label of one line gets.
    const TRect box =
        RichTextBounds(pass, QPoint(0, 0), RightMiddle, 0, QStringLiteral("10^0"), font, false, 0, -1);
    const int height = box.Bottom - box.Top + LabelGap(pass, font);
    axis.LabelSpacing = std::max(1, TruncToInt(std::ceil(height / pass.DrawScale)));
}

int AxisOrigin(const TDrawAxis& axis)
{
    return axis.PixelOrigin;
}

int AxisEnd(const TDrawAxis& axis)
{
    return axis.PixelOrigin + axis.PixelLength;
}

TClipArea PanelClipArea(TDrawPass& pass, const TDrawAxis& axis)
{
    return TClipArea{AxisOrigin(pass.AxisX), AxisOrigin(axis), AxisEnd(pass.AxisX), AxisEnd(axis)};
}

std::uint8_t OutCode(TDrawPass& pass, QPoint p, const TDrawAxis& axis)
{
    return OutCode(p, PanelClipArea(pass, axis));
}

void DrawClippedLine(TDrawPass& pass, QPoint p0, QPoint p1, const TDrawAxis* axis, bool clip, bool start)
{
    if (!axis) {
        DrawClippedLine(pass, p0, p1, static_cast<const TClipArea*>(nullptr), clip, start);
        return;
    }
    const TClipArea area = PanelClipArea(pass, *axis);
    DrawClippedLine(pass, p0, p1, &area, clip, start);
}

double DrawDashedSegment(TDrawPass& pass, QPoint p0, QPoint p1, int type, int pitch, const TDrawAxis* axis,
                         double phase, bool clip)
{
    if (!axis)
        return DrawDashedSegment(pass, p0, p1, type, pitch, static_cast<const TClipArea*>(nullptr), phase,
                                 clip);
    const TClipArea area = PanelClipArea(pass, *axis);
    return DrawDashedSegment(pass, p0, p1, type, pitch, &area, phase, clip);
}

TRect PlotRect(TDrawPass& pass, int k)
{
    return TRect(ToDeviceX(pass, AxisOrigin(pass.AxisX)), ToDeviceY(pass, AxisOrigin(pass.AxisY[k])),
                 ToDeviceX(pass, AxisEnd(pass.AxisX)), ToDeviceY(pass, AxisEnd(pass.AxisY[k])));
}

TRect BoundingRect(const TRect& a, const TRect& b)
{
    return TRect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom));
}

void DrawGrid(TDrawPass& pass, int k)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    if (!pass.DrawCanvas || k < 0 || k >= int(pass.AxisY.size()) || option.GridType == gtNoFrame)
        return;
    TCanvas& canvas = *pass.DrawCanvas;
    if (!option.bBackClear) {
        canvas.Brush.Color = option.BackColor;
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.FillRect(PlotRect(pass, k));
    }
    canvas.Pen.Color = option.GridColor;
    const int type = option.GridType;
    if (type == gtLineLine || type == gtLineDot)
        DrawGridLines(pass, true, option.SubGridW, type == gtLineDot ? DottedPattern : SolidPattern, k);
    if (type == gtLine || type == gtDot || type == gtLineLine || type == gtLineDot)
        DrawGridLines(pass, false, option.GridW, type == gtDot ? DottedPattern : SolidPattern, k);
}

void DrawAxes(TDrawPass& pass, int k)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    if (!pass.DrawCanvas || k < 0 || k >= int(pass.AxisY.size()) || option.GridType == gtNoFrame)
        return;
    TCanvas& canvas = *pass.DrawCanvas;
    TDrawAxis& y = pass.AxisY[k];
    const int xLeft = AxisOrigin(pass.AxisX);
    const int xRight = AxisEnd(pass.AxisX);
    const int yTop = AxisOrigin(y);
    const int yBottom = AxisEnd(y);
    const bool onScreen = IsScreenCanvas(pass) && pass.GraphHitRects;

    // The frame as one closed path.
    canvas.Pen.Color = option.FrameColor;
    SetPenWidth(pass, option.GridFrameW);
    const int framePen = canvas.Pen.Width;
    const TRect plot = PlotRect(pass, k);
    canvas.MoveTo(plot.Left, plot.Top);
    canvas.LineTo(plot.Right, plot.Top);
    canvas.LineTo(plot.Right, plot.Bottom);
    canvas.LineTo(plot.Left, plot.Bottom);
    canvas.LineTo(plot.Left, plot.Top);

    // Minor ticks on all four edges, then the major X ticks.
    SetPenWidth(pass, option.ScaleW);
    std::vector<int> list;
    TickPositions(pass.AxisX, list, -1, true);
    for (int x : list) {
        LineByOffset(pass, QPoint(x, yBottom), 0, -option.ScaleSL);
        LineByOffset(pass, QPoint(x, yTop), 0, option.ScaleSL);
    }
    TickPositions(y, list, -1, false);
    for (int yy : list) {
        LineByOffset(pass, QPoint(xRight, yy), -option.ScaleSL, 0);
        LineByOffset(pass, QPoint(xLeft, yy), option.ScaleSL, 0);
    }
    std::vector<int> xMajor;
    const double x0 = TickPositions(pass.AxisX, xMajor, 0, true);
    for (int x : xMajor) {
        LineByOffset(pass, QPoint(x, yBottom), 0, -option.ScaleLL);
        LineByOffset(pass, QPoint(x, yTop), 0, option.ScaleLL);
    }
    // The frame line's lower edge, in device pixels: no label may reach over it.
    const int frameBelow = plot.Bottom + framePen / 2 + 1;
    const int frameAbove = plot.Bottom - framePen / 2;
    const int half = framePen / 2;
    const std::vector<TRect> frameLines = {
        TRect(plot.Left - half, plot.Top - half, plot.Right + half + 1, plot.Top + half + 1),
        TRect(plot.Left - half, plot.Bottom - half, plot.Right + half + 1, plot.Bottom + half + 1),
        TRect(plot.Left - half, plot.Top - half, plot.Left + half + 1, plot.Bottom + half + 1),
        TRect(plot.Right - half, plot.Top - half, plot.Right + half + 1, plot.Bottom + half + 1)};

    // The labels are laid out before any is drawn, so that each is placed clear of the others:
    // the Y labels of the panel first, the right-hand ones, then the X labels below them.
    std::vector<int> yMajor;
    const double y0 = TickPositions(y, yMajor, 0, false);
    PrepareTickFormat(y);
    std::vector<TAxisText> yTexts;
    for (int i = 0; i < int(yMajor.size()); ++i)
        yTexts.push_back(
            AxisText(QPoint(xLeft + option.ScaleY0dx, yMajor[i]),
                     FormatTickLabel(y, y0 + i * MajorTickStep(y, false), i == 0, option.TimeFormat)));
    ThinLabels(pass, yTexts, RightMiddle, option.ScaleFont, false, LabelGap(pass, option.ScaleFont), 0);
    // The column keeps off the left frame line, on whichever side of it the offset puts it;
    // set inside the plot area, a label at the top or bottom edge is left out.
    if (ToDeviceX(pass, xLeft + option.ScaleY0dx) <= plot.Left)
        ShiftLabels(pass, yTexts, RightMiddle, option.ScaleFont, -1, 0,
                    [&](const TRect& box) { return box.Right - (plot.Left - half); });
    else
        ShiftLabels(pass, yTexts, RightMiddle, option.ScaleFont, 1, 0,
                    [&](const TRect& box) { return plot.Left + half + 1 - box.Left; });
    LeaveOutWhereCovering(yTexts, frameLines);

    TDrawAxis& r = pass.AxisR[k];
    std::vector<TAxisText> rTexts;
    if (pass.PanelHasRight) {
        // The right-hand axis follows the Y ticks: its labels sit at their heights,
        // right-aligned on a common edge so that the widest starts ScaleR0dx right of the frame.
        PrepareTickFormat(r);
        const int n = int(yMajor.size());
        const double rStep = MajorTickStep(r, false);
        const double j0 = rStep != 0 ? std::floor(r.Max / rStep + 0.01) - n + 1 : 0;
        int widest = 0;
        for (int i = 0; i < n; ++i) {
            rTexts.push_back(
                AxisText(QPoint(), FormatTickLabel(r, (j0 + i) * rStep, i == 0, option.TimeFormat)));
            int sup = 0;
            int sub = 0;
            widest = std::max(widest, MeasureRichText(pass, rTexts.back().Text, option.ScaleFont, sup, sub,
                                                      pass.DrawScale));
        }
        const int m = pass.DrawScale > 0 ? TruncToInt(widest / pass.DrawScale) : 0;
        for (int i = 0; i < n; ++i)
            rTexts[i].At = QPoint(xRight + m + option.ScaleR0dx, yMajor[i]);
        ThinLabels(pass, rTexts, RightMiddle, option.ScaleFont, false, LabelGap(pass, option.ScaleFont), 0);
        if (ToDeviceX(pass, xRight + option.ScaleR0dx) >= plot.Right)
            ShiftLabels(pass, rTexts, RightMiddle, option.ScaleFont, 1, 0,
                        [&](const TRect& box) { return plot.Right + half + 1 - box.Left; });
        LeaveOutWhereCovering(rTexts, frameLines);
    }

    // X labels and title under the bottom panel only.
    std::vector<TAxisText> xTexts;
    if (k == pass.DrawPanelCount - 1 && pass.ShowXAxisTexts) {
        const int n = int(xMajor.size());
        const int labelWidth = n > 1 ? AxisLength(pass.AxisX) / (n - 1) : AxisLength(pass.AxisX);
        PrepareTickFormat(pass.AxisX);
        for (int i = 0; i < n; ++i)
            xTexts.push_back(AxisText(QPoint(xMajor[i], yBottom - option.ScaleXdy),
                                      FormatTickLabel(pass.AxisX, x0 + i * MajorTickStep(pass.AxisX, true),
                                                      i == 0, option.TimeFormat)));
        ThinLabels(pass, xTexts, CentreTop, option.ScaleFont, true, LabelGap(pass, option.ScaleFont),
                   labelWidth);
        // A row hung below the frame hangs below the frame line (a raised exponent reaches
        // above its label's top) and below the lowest Y and right-hand labels at the corners;
        // a row set inside the plot stays above the line. All of it moves together.
        if (ToDeviceY(pass, yBottom - option.ScaleXdy) >= plot.Bottom) {
            std::vector<TRect> above = ShownBoxes(yTexts);
            const std::vector<TRect> right = ShownBoxes(rTexts);
            above.insert(above.end(), right.begin(), right.end());
            ShiftLabels(pass, xTexts, CentreTop, option.ScaleFont, 0, 1, [&](const TRect& box) {
                int needed = frameBelow - box.Top;
                for (const TRect& a : above)
                    if (Overlap(box, a))
                        needed = std::max(needed, a.Bottom - box.Top);
                return needed;
            });
        } else {
            ShiftLabels(pass, xTexts, CentreTop, option.ScaleFont, 0, -1,
                        [&](const TRect& box) { return box.Bottom - frameAbove; });
        }
        // What still lies over a frame line or a label of the Y or right-hand axis (a row set
        // inside the plot area, at its corners) is left out.
        std::vector<TRect> taken = frameLines;
        for (const auto* others : {&yTexts, &rTexts}) {
            const std::vector<TRect> boxes = ShownBoxes(*others);
            taken.insert(taken.end(), boxes.begin(), boxes.end());
        }
        LeaveOutWhereCovering(xTexts, taken);
        TRect labels;
        bool any = false;
        for (const TAxisText& l : xTexts)
            if (l.Shown)
                Unite(labels, any,
                      DrawAxisText(pass, l.At, CentreTop, 0, l.Text, option.ScaleFont, l.MaxWidth));
        TAxisText title = AxisText(QPoint(AxisCenter(pass.AxisX) + option.AxisXdx, yBottom - option.AxisXdy),
                                   AxisTitle(pass.AxisX), AxisLength(pass.AxisX));
        MoveClear(pass, title, CentreTop, 0, option.AxisFont, Band(ShownBoxes(xTexts), true), 0, 1);
        const TRect titleRect =
            DrawAxisText(pass, title.At, CentreTop, 0, title.Text, option.AxisFont, title.MaxWidth);
        if (onScreen) {
            pass.GraphHitRects->XAxisTitleRect = titleRect;
            pass.GraphHitRects->XAxisRect = labels;
        }
    }

    // The Y axis of the panel: its major ticks with their labels, and its title clear of them.
    TRect yLabels;
    bool anyY = false;
    for (int i = 0; i < int(yMajor.size()); ++i) {
        LineByOffset(pass, QPoint(xRight, yMajor[i]), -option.ScaleLL, 0);
        LineByOffset(pass, QPoint(xLeft, yMajor[i]), option.ScaleLL, 0);
        if (yTexts[i].Shown)
            Unite(yLabels, anyY,
                  DrawAxisText(pass, yTexts[i].At, RightMiddle, 0, yTexts[i].Text, option.ScaleFont, -1));
    }
    std::vector<TRect> besideY = Band(ShownBoxes(yTexts), false);
    const std::vector<TRect> belowX = ShownBoxes(xTexts);
    besideY.insert(besideY.end(), belowX.begin(), belowX.end());
    TAxisText yTitle = AxisText(QPoint(xLeft + option.AxisYdx[k], AxisCenter(y) - option.AxisYdy[k]),
                                AxisTitle(y), AxisLength(y));
    MoveClear(pass, yTitle, CentreBottom, 90, option.AxisFont, besideY, -1, 0);
    const TRect yTitleRect =
        DrawAxisText(pass, yTitle.At, CentreBottom, 90, yTitle.Text, option.AxisFont, yTitle.MaxWidth);
    if (onScreen) {
        pass.GraphHitRects->YAxisTitleRect[k] = yTitleRect;
        pass.GraphHitRects->YAxisRect[k] = yLabels;
    }

    if (!pass.PanelHasRight)
        return;
    TRect rLabels;
    bool anyR = false;
    for (const TAxisText& l : rTexts)
        if (l.Shown)
            Unite(rLabels, anyR, DrawAxisText(pass, l.At, RightMiddle, 0, l.Text, option.ScaleFont, -1));
    std::vector<TRect> besideR = Band(ShownBoxes(rTexts), false);
    besideR.insert(besideR.end(), belowX.begin(), belowX.end());
    TAxisText rTitle = AxisText(QPoint(xRight + option.AxisRdx[k], AxisCenter(y) - option.AxisRdy[k]),
                                AxisTitle(r), AxisLength(y));
    MoveClear(pass, rTitle, CentreTop, 90, option.AxisFont, besideR, 1, 0);
    const TRect rTitleRect =
        DrawAxisText(pass, rTitle.At, CentreTop, 90, rTitle.Text, option.AxisFont, rTitle.MaxWidth);
    if (onScreen) {
        pass.GraphHitRects->RAxisTitleRect[k] = rTitleRect;
        pass.GraphHitRects->RAxisRect[k] = rLabels;
    }
}
