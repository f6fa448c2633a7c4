#include "draw/AxisDraw.h"

#include "data/DataServices.h"
#include "draw/RichText.h"
#include "scale/AxisRecord.h"
#include "scale/Ticks.h"
#include "select/DrawOption.h"

#include <algorithm>
#include <cmath>
#include <vector>

TGraphHitRects* GraphHitRects = nullptr;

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

bool ShowXAxisTexts()
{
    const MainWindowServices* main = GetMainWindowServices();
    return main ? main->Checked(TMainCheck::ShowXAxis) : true;
}

// A label or title on a white background, without a frame; it also becomes LastTextRect.
TRect DrawAxisText(QPoint at, int origin, int angle, const QString& text, const TFont& font, int maxWidth)
{
    LastTextRect = DrawRichText(at, origin, angle, text, font, false, clWhite, false, 0, 0, maxWidth);
    return LastTextRect;
}

// Grows a union of label rectangles; the first label starts it.
void Unite(TRect& united, bool& any, const TRect& rect)
{
    united = any ? BoundingRect(united, rect) : rect;
    any = true;
}

void DrawGridLines(bool minor, int width, int pattern, int k)
{
    const TDrawOption& option = CurrentDrawOption();
    const TDrawAxis& y = AxisY[k];
    const int count = minor ? -1 : 0;
    const int inset = width / 2;
    SetPenWidth(width);
    std::vector<int> list;
    TickPositions(AxisX, list, count, true);
    for (int x : list)
        DrawDashedSegment(QPoint(x, AxisEnd(y) - inset), QPoint(x, AxisOrigin(y) + inset), pattern,
                          option.GridP, static_cast<const TClipArea*>(nullptr), 0, false);
    TickPositions(y, list, count, false);
    for (int yy : list)
        DrawDashedSegment(QPoint(AxisOrigin(AxisX) + inset, yy), QPoint(AxisEnd(AxisX) - inset, yy), pattern,
                          option.GridP, static_cast<const TClipArea*>(nullptr), 0, false);
}

} // namespace

int AxisOrigin(const TDrawAxis& axis)
{
    return axis.PixelOrigin;
}

int AxisEnd(const TDrawAxis& axis)
{
    return axis.PixelOrigin + axis.PixelLength;
}

TClipArea PanelClipArea(const TDrawAxis& axis)
{
    return TClipArea{AxisOrigin(AxisX), AxisOrigin(axis), AxisEnd(AxisX), AxisEnd(axis)};
}

std::uint8_t OutCode(QPoint p, const TDrawAxis& axis)
{
    return OutCode(p, PanelClipArea(axis));
}

void DrawClippedLine(QPoint p0, QPoint p1, const TDrawAxis* axis, bool clip, bool start)
{
    if (!axis) {
        DrawClippedLine(p0, p1, static_cast<const TClipArea*>(nullptr), clip, start);
        return;
    }
    const TClipArea area = PanelClipArea(*axis);
    DrawClippedLine(p0, p1, &area, clip, start);
}

double DrawDashedSegment(QPoint p0, QPoint p1, int type, int pitch, const TDrawAxis* axis, double phase,
                         bool clip)
{
    if (!axis)
        return DrawDashedSegment(p0, p1, type, pitch, static_cast<const TClipArea*>(nullptr), phase, clip);
    const TClipArea area = PanelClipArea(*axis);
    return DrawDashedSegment(p0, p1, type, pitch, &area, phase, clip);
}

TRect PlotRect(int k)
{
    return TRect(ToDeviceX(AxisOrigin(AxisX)), ToDeviceY(AxisOrigin(AxisY[k])), ToDeviceX(AxisEnd(AxisX)),
                 ToDeviceY(AxisEnd(AxisY[k])));
}

TRect BoundingRect(const TRect& a, const TRect& b)
{
    return TRect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom));
}

void DrawGrid(int k)
{
    const TDrawOption& option = CurrentDrawOption();
    if (!DrawCanvas || k < 0 || k >= int(AxisY.size()) || option.GridType == gtNoFrame)
        return;
    TCanvas& canvas = *DrawCanvas;
    if (!option.bBackClear) {
        canvas.Brush.Color = option.BackColor;
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.FillRect(PlotRect(k));
    }
    canvas.Pen.Color = option.GridColor;
    const int type = option.GridType;
    if (type == gtLineLine || type == gtLineDot)
        DrawGridLines(true, option.SubGridW, type == gtLineDot ? DottedPattern : SolidPattern, k);
    if (type == gtLine || type == gtDot || type == gtLineLine || type == gtLineDot)
        DrawGridLines(false, option.GridW, type == gtDot ? DottedPattern : SolidPattern, k);
}

void DrawAxes(int k)
{
    const TDrawOption& option = CurrentDrawOption();
    if (!DrawCanvas || k < 0 || k >= int(AxisY.size()) || option.GridType == gtNoFrame)
        return;
    TCanvas& canvas = *DrawCanvas;
    TDrawAxis& y = AxisY[k];
    const int xLeft = AxisOrigin(AxisX);
    const int xRight = AxisEnd(AxisX);
    const int yTop = AxisOrigin(y);
    const int yBottom = AxisEnd(y);
    const bool onScreen = IsScreenCanvas() && GraphHitRects;

    // The frame as one closed path.
    canvas.Pen.Color = option.FrameColor;
    SetPenWidth(option.GridFrameW);
    const TRect plot = PlotRect(k);
    canvas.MoveTo(plot.Left, plot.Top);
    canvas.LineTo(plot.Right, plot.Top);
    canvas.LineTo(plot.Right, plot.Bottom);
    canvas.LineTo(plot.Left, plot.Bottom);
    canvas.LineTo(plot.Left, plot.Top);

    // Minor ticks on all four edges, then the major X ticks.
    SetPenWidth(option.ScaleW);
    std::vector<int> list;
    TickPositions(AxisX, list, -1, true);
    for (int x : list) {
        LineByOffset(QPoint(x, yBottom), 0, -option.ScaleSL);
        LineByOffset(QPoint(x, yTop), 0, option.ScaleSL);
    }
    TickPositions(y, list, -1, false);
    for (int yy : list) {
        LineByOffset(QPoint(xRight, yy), -option.ScaleSL, 0);
        LineByOffset(QPoint(xLeft, yy), option.ScaleSL, 0);
    }
    std::vector<int> xMajor;
    const double x0 = TickPositions(AxisX, xMajor, 0, true);
    for (int x : xMajor) {
        LineByOffset(QPoint(x, yBottom), 0, -option.ScaleLL);
        LineByOffset(QPoint(x, yTop), 0, option.ScaleLL);
    }

    // X labels and title under the bottom panel only.
    if (k == DrawPanelCount - 1 && ShowXAxisTexts()) {
        const int n = int(xMajor.size());
        const int labelWidth = n > 1 ? AxisLength(AxisX) / (n - 1) : AxisLength(AxisX);
        PrepareTickFormat(AxisX);
        TRect labels;
        bool any = false;
        for (int i = 0; i < n; ++i) {
            const QString text =
                FormatTickLabel(AxisX, x0 + i * MajorTickStep(AxisX, true), i == 0, option.TimeFormat);
            Unite(labels, any,
                  DrawAxisText(QPoint(xMajor[i], yBottom - option.ScaleXdy), CentreTop, 0, text,
                               option.ScaleFont, i == 0 ? -1 : labelWidth));
        }
        const TRect title = DrawAxisText(QPoint(AxisCenter(AxisX) + option.AxisXdx, yBottom - option.AxisXdy),
                                         CentreTop, 0, AxisTitle(AxisX), option.AxisFont, AxisLength(AxisX));
        if (onScreen) {
            GraphHitRects->XAxisTitleRect = title;
            GraphHitRects->XAxisRect = labels;
        }
    }

    // The Y axis of the panel: its major ticks with their labels, and its title.
    std::vector<int> yMajor;
    const double y0 = TickPositions(y, yMajor, 0, false);
    PrepareTickFormat(y);
    TRect yLabels;
    bool anyY = false;
    for (int i = 0; i < int(yMajor.size()); ++i) {
        LineByOffset(QPoint(xRight, yMajor[i]), -option.ScaleLL, 0);
        LineByOffset(QPoint(xLeft, yMajor[i]), option.ScaleLL, 0);
        const QString text = FormatTickLabel(y, y0 + i * MajorTickStep(y, false), i == 0, option.TimeFormat);
        Unite(yLabels, anyY,
              DrawAxisText(QPoint(xLeft + option.ScaleY0dx, yMajor[i]), RightMiddle, 0, text,
                           option.ScaleFont, -1));
    }
    const TRect yTitle = DrawAxisText(QPoint(xLeft + option.AxisYdx[k], AxisCenter(y) - option.AxisYdy[k]),
                                      CentreBottom, 90, AxisTitle(y), option.AxisFont, AxisLength(y));
    if (onScreen) {
        GraphHitRects->YAxisTitleRect[k] = yTitle;
        GraphHitRects->YAxisRect[k] = yLabels;
    }

    // The right-hand axis follows the Y ticks: its labels sit at their heights, right-aligned
    // on a common edge so that the widest starts ScaleR0dx right of the frame.
    if (!PanelHasRight)
        return;
    TDrawAxis& r = AxisR[k];
    PrepareTickFormat(r);
    const int n = int(yMajor.size());
    const double rStep = MajorTickStep(r, false);
    const double j0 = rStep != 0 ? std::floor(r.Max / rStep + 0.01) - n + 1 : 0;
    QStringList texts;
    int widest = 0;
    for (int i = 0; i < n; ++i) {
        texts.append(FormatTickLabel(r, (j0 + i) * rStep, i == 0, option.TimeFormat));
        int sup = 0;
        int sub = 0;
        widest = std::max(widest, MeasureRichText(texts.last(), option.ScaleFont, sup, sub, DrawScale));
    }
    const int m = DrawScale > 0 ? TruncToInt(widest / DrawScale) : 0;
    TRect rLabels;
    bool anyR = false;
    for (int i = 0; i < n; ++i)
        Unite(rLabels, anyR,
              DrawAxisText(QPoint(xRight + m + option.ScaleR0dx, yMajor[i]), RightMiddle, 0, texts[i],
                           option.ScaleFont, -1));
    const TRect rTitle = DrawAxisText(QPoint(xRight + option.AxisRdx[k], AxisCenter(y) - option.AxisRdy[k]),
                                      CentreTop, 90, AxisTitle(r), option.AxisFont, AxisLength(y));
    if (onScreen) {
        GraphHitRects->RAxisTitleRect[k] = rTitle;
        GraphHitRects->RAxisRect[k] = rLabels;
    }
}
