#include "draw/AxisDraw.h"

#include "draw/RichText.h"
#include "scale/AxisRecord.h"
#include "scale/Ticks.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "select/DrawOption.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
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

// The label texts of an axis and, when they are written as differences, the offset they are
// taken from ("+10^15"; empty when none).
struct TLabelForm
{
    std::vector<QString> Texts;
    QString Offset;
};

// The decimals the text of a step needs, counted after the separator it is written with.
int DecimalsOf(double step)
{
    const QString s = FloatToStr(step);
    const qsizetype dot = s.indexOf(FormatSettings.DecimalSeparator);
    return dot >= 0 ? int(s.size() - dot - 1) : 0;
}

// |o| as rich text, its trailing zeros as a power of ten (10^15, 25*10^9, 300).
QString OffsetText(double o)
{
    double m = std::fabs(o);
    int k = 0;
    while (m >= 10 && std::fmod(m, 10) == 0) {
        m /= 10;
        ++k;
    }
    const QString sign = o < 0 ? QStringLiteral("-") : QStringLiteral("+");
    if (k < 3)
        return sign + FloatToStrF(std::fabs(o), ffFixed, 18, 0);
    const QString power = QStringLiteral("10^") + QString::number(k);
    return sign + (m == 1 ? power : FloatToStrF(m, ffFixed, 18, 0) + QStringLiteral("*") + power);
}

// Device pixels across a line of rich text in a font turned upright: what a title or an offset
// takes beside a label column.
int LineThickness(TDrawPass& pass, const QString& text, const TFont& font, int maxWidth)
{
    if (text.isEmpty())
        return 0;
    return RichTextBounds(pass, QPoint(0, 0), CentreBottom, 90, text, font, false, 0, maxWidth).Width();
}

int WidestLabel(TDrawPass& pass, const std::vector<QString>& texts, const TFont& font)
{
    int widest = 0;
    for (const QString& t : texts) {
        int sup = 0;
        int sub = 0;
        widest = std::max(widest, MeasureRichText(pass, t, font, sup, sub, pass.DrawScale));
    }
    return widest;
}

bool Distinct(const std::vector<QString>& texts)
{
    for (std::size_t i = 1; i < texts.size(); ++i)
        if (texts[i] == texts[i - 1])
            return false;
    return true;
}

// The labels of a numeric axis at first + i * step (i < n) in the widest form that fits in
// room device pixels and tells every label apart: as the axis writes them; else with the
// exponent the values need (1.2*10^15 rather than 1200000000000000); else as differences from
// a round offset that is written once beside the axis, upright and a gap away (10, 20, ... and
// +10^15 for values just above 10^15). When none fits, the narrowest that tells the
// labels apart. Logarithmic and time axes keep their form.
TLabelForm FitLabels(TDrawPass& pass, const TDrawAxis& axis, double first, double step, int n,
                     const TFont& font, int room, int gap, const QString& timeFormat)
{
    TLabelForm plain;
    for (int i = 0; i < n; ++i)
        plain.Texts.push_back(FormatTickLabel(axis, first + i * step, i == 0, timeFormat));
    const bool numeric = !IsLogAxis(axis) && !IsTimeAxis(axis);
    if (!numeric || n == 0 || step == 0 || !std::isfinite(step) ||
        (WidestLabel(pass, plain.Texts, font) <= room && Distinct(plain.Texts)))
        return plain;

    std::vector<TLabelForm> forms{plain};
    const double last = first + (n - 1) * step;
    const double largest = std::max(std::fabs(first), std::fabs(last));
    if (largest > 0 && std::isfinite(largest)) {
        TDrawAxis scaled = axis;
        scaled.LabelExponent = 3 * int(std::floor(std::log10(largest) / 3));
        scaled.LabelDecimals = std::min(DecimalsOf(step / std::pow(10.0, scaled.LabelExponent)), 17);
        TLabelForm form;
        for (int i = 0; i < n; ++i)
            form.Texts.push_back(FormatTickLabel(scaled, first + i * step, i == 0, timeFormat));
        if (WidestLabel(pass, form.Texts, font) <= room && Distinct(form.Texts))
            return form;
        forms.push_back(form);
    }
    // Offsets rounded to a power of ten above the labels' span, the roundest first.
    const double span = std::fabs(last - first);
    if (span > 0 && std::isfinite(span)) {
        const int k = int(std::ceil(std::log10(span)));
        const double middle = first + (last - first) / 2;
        for (int power = k + 3; power >= k; --power) {
            const double unit = std::pow(10.0, power);
            const double offset = std::round(middle / unit) * unit;
            if (offset == 0 || !std::isfinite(offset))
                continue;
            TLabelForm form;
            form.Offset = OffsetText(offset);
            // The difference of the first label is exact; the others step on from it.
            const double start = first - offset;
            for (int i = 0; i < n; ++i)
                form.Texts.push_back(FormatTickLabel(axis, start + i * step, false, timeFormat));
            // A power of ten every label carries is written once too, before the offset: labels
            // 0, 1, 2 ... beside "*10^-6 +10^9".
            if (axis.LabelExponent != 0) {
                const QString power = QStringLiteral("*10^") + QString::number(axis.LabelExponent);
                for (QString& text : form.Texts)
                    text.chop(power.size());
                form.Offset = power + QStringLiteral("@ ") + form.Offset;
            }
            if (WidestLabel(pass, form.Texts, font) + LineThickness(pass, form.Offset, font, -1) + gap <=
                    room &&
                Distinct(form.Texts))
                return form;
            forms.push_back(form);
        }
    }
    const TLabelForm* best = nullptr;
    int narrowest = 0;
    for (const TLabelForm& form : forms) {
        const int width = WidestLabel(pass, form.Texts, font) +
                          (form.Offset.isEmpty() ? 0 : LineThickness(pass, form.Offset, font, -1) + gap);
        if (Distinct(form.Texts) && (!best || width < narrowest)) {
            best = &form;
            narrowest = width;
        }
    }
    return best ? *best : plain;
}

// Draws the offset of a label column upright, centred at page height y, wholly left (side -1)
// or right (side 1) of the device column edge; answers its box.
TRect DrawOffset(TDrawPass& pass, const QString& offset, int edge, int side, int y, const TFont& font,
                 int maxWidth)
{
    const int origin = side < 0 ? CentreBottom : CentreTop;
    TAxisText text = AxisText(QPoint(0, y), offset, maxWidth);
    PlaceAxisText(pass, text, origin, 90, font);
    const int shift = side < 0 ? edge - text.Box.Right : edge - text.Box.Left;
    text.At.rx() +=
        side < 0 ? int(std::floor(shift / pass.DrawScale)) : int(std::ceil(shift / pass.DrawScale));
    return DrawAxisText(pass, text.At, origin, 90, text.Text, font, maxWidth);
}

// Leaves out every shown label that would come within a gap of a label of a panel drawn before
// on this page, or that does not lie whole on the page.
void KeepOffOtherPanelsAndOnPage(TDrawPass& pass, std::vector<TAxisText>& labels, int gap)
{
    const bool page = !pass.PageSize.isEmpty();
    const TRect sheet(ToDeviceX(pass, 0), ToDeviceY(pass, 0), ToDeviceX(pass, pass.PageSize.width()),
                      ToDeviceY(pass, pass.PageSize.height()));
    for (TAxisText& l : labels) {
        if (!l.Shown || l.Box.IsEmpty())
            continue;
        for (const TRect& other : pass.PageLabelBoxes)
            if (!Apart(l.Box, other, true, gap) && !Apart(l.Box, other, false, gap))
                l.Shown = false;
        if (page && (l.Box.Left < sheet.Left || l.Box.Right > sheet.Right || l.Box.Top < sheet.Top ||
                     l.Box.Bottom > sheet.Bottom))
            l.Shown = false;
    }
}

// Moves a text across (dx -1: to the left) just far enough to lie on the page's sheet along x.
void KeepOnPage(TDrawPass& pass, TAxisText& text, int origin, int angle, const TFont& font)
{
    if (pass.PageSize.isEmpty() || pass.DrawScale <= 0 || text.Text.isEmpty())
        return;
    PlaceAxisText(pass, text, origin, angle, font);
    const int left = ToDeviceX(pass, 0);
    const int right = ToDeviceX(pass, pass.PageSize.width());
    int shift = 0;
    if (text.Box.Left < left)
        shift = left - text.Box.Left;
    else if (text.Box.Right > right)
        shift = right - text.Box.Right;
    if (shift == 0)
        return;
    text.At.rx() +=
        shift > 0 ? int(std::ceil(shift / pass.DrawScale)) : int(std::floor(shift / pass.DrawScale));
    PlaceAxisText(pass, text, origin, angle, font);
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
    const int gap = LabelGap(pass, option.ScaleFont);
    // A label as wide as the margin cannot be cut at the page's edge: the labels then take a
    // form that fits beside the title, or the offset is written once beside them.
    const bool onSheet = !pass.PageSize.isEmpty() && pass.DrawScale > 0;
    const auto roomFor = [&](const QString& title) {
        return title.isEmpty() ? 0 : LineThickness(pass, title, option.AxisFont, AxisLength(y)) + gap;
    };
    int yRoom = std::numeric_limits<int>::max();
    if (onSheet && ToDeviceX(pass, xLeft + option.ScaleY0dx) <= plot.Left)
        yRoom = ToDeviceX(pass, xLeft + option.ScaleY0dx) - ToDeviceX(pass, 0) - roomFor(AxisTitle(y));
    const TLabelForm yForm = FitLabels(pass, y, y0, MajorTickStep(y, false), int(yMajor.size()),
                                       option.ScaleFont, yRoom, gap, option.TimeFormat);
    std::vector<TAxisText> yTexts;
    for (int i = 0; i < int(yMajor.size()); ++i)
        yTexts.push_back(AxisText(QPoint(xLeft + option.ScaleY0dx, yMajor[i]), yForm.Texts[i]));
    ThinLabels(pass, yTexts, RightMiddle, option.ScaleFont, false, gap, 0);
    // The column keeps off the left frame line, on whichever side of it the offset puts it;
    // set inside the plot area, a label at the top or bottom edge is left out.
    if (ToDeviceX(pass, xLeft + option.ScaleY0dx) <= plot.Left)
        ShiftLabels(pass, yTexts, RightMiddle, option.ScaleFont, -1, 0,
                    [&](const TRect& box) { return box.Right - (plot.Left - half); });
    else
        ShiftLabels(pass, yTexts, RightMiddle, option.ScaleFont, 1, 0,
                    [&](const TRect& box) { return plot.Left + half + 1 - box.Left; });
    LeaveOutWhereCovering(yTexts, frameLines);
    KeepOffOtherPanelsAndOnPage(pass, yTexts, gap);

    TDrawAxis& r = pass.AxisR[k];
    TLabelForm rForm;
    std::vector<TAxisText> rTexts;
    if (pass.PanelHasRight) {
        // The right-hand axis follows the Y ticks: its labels sit at their heights,
        // right-aligned on a common edge so that the widest starts ScaleR0dx right of the frame.
        PrepareTickFormat(r);
        const int n = int(yMajor.size());
        const double rStep = MajorTickStep(r, false);
        const double j0 = rStep != 0 ? std::floor(r.Max / rStep + 0.01) - n + 1 : 0;
        int rRoom = std::numeric_limits<int>::max();
        if (onSheet && ToDeviceX(pass, xRight + option.ScaleR0dx) >= plot.Right)
            rRoom = ToDeviceX(pass, pass.PageSize.width()) - ToDeviceX(pass, xRight + option.ScaleR0dx) -
                    roomFor(AxisTitle(r));
        rForm = FitLabels(pass, r, j0 * rStep, rStep, n, option.ScaleFont, rRoom, gap, option.TimeFormat);
        for (int i = 0; i < n; ++i)
            rTexts.push_back(AxisText(QPoint(), rForm.Texts[i]));
        const int widest = WidestLabel(pass, rForm.Texts, option.ScaleFont);
        const int m = pass.DrawScale > 0 ? TruncToInt(widest / pass.DrawScale) : 0;
        for (int i = 0; i < n; ++i)
            rTexts[i].At = QPoint(xRight + m + option.ScaleR0dx, yMajor[i]);
        ThinLabels(pass, rTexts, RightMiddle, option.ScaleFont, false, gap, 0);
        if (ToDeviceX(pass, xRight + option.ScaleR0dx) >= plot.Right)
            ShiftLabels(pass, rTexts, RightMiddle, option.ScaleFont, 1, 0,
                        [&](const TRect& box) { return plot.Right + half + 1 - box.Left; });
        LeaveOutWhereCovering(rTexts, frameLines);
        KeepOffOtherPanelsAndOnPage(pass, rTexts, gap);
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
    // The offset of labels written as differences stands once beside their column, upright
    // like the title.
    const std::vector<TRect> yShown = ShownBoxes(yTexts);
    if (!yForm.Offset.isEmpty() && !yShown.empty()) {
        int left = yShown.front().Left;
        for (const TRect& b : yShown)
            left = std::min(left, b.Left);
        const TRect box =
            DrawOffset(pass, yForm.Offset, left - gap, -1, AxisCenter(y), option.ScaleFont, AxisLength(y));
        besideY.push_back(TRect(box.Left - gap, -(1 << 28), box.Right, 1 << 28));
    }
    TAxisText yTitle = AxisText(QPoint(xLeft + option.AxisYdx[k], AxisCenter(y) - option.AxisYdy[k]),
                                AxisTitle(y), AxisLength(y));
    MoveClear(pass, yTitle, CentreBottom, 90, option.AxisFont, besideY, -1, 0);
    KeepOnPage(pass, yTitle, CentreBottom, 90, option.AxisFont);
    const TRect yTitleRect =
        DrawAxisText(pass, yTitle.At, CentreBottom, 90, yTitle.Text, option.AxisFont, yTitle.MaxWidth);
    if (onScreen) {
        pass.GraphHitRects->YAxisTitleRect[k] = yTitleRect;
        pass.GraphHitRects->YAxisRect[k] = yLabels;
    }
    for (const auto* labels : {&yTexts, &rTexts, &xTexts}) {
        const std::vector<TRect> boxes = ShownBoxes(*labels);
        pass.PageLabelBoxes.insert(pass.PageLabelBoxes.end(), boxes.begin(), boxes.end());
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
    const std::vector<TRect> rShown = ShownBoxes(rTexts);
    if (!rForm.Offset.isEmpty() && !rShown.empty()) {
        int right = rShown.front().Right;
        for (const TRect& b : rShown)
            right = std::max(right, b.Right);
        const TRect box =
            DrawOffset(pass, rForm.Offset, right + gap, 1, AxisCenter(y), option.ScaleFont, AxisLength(y));
        besideR.push_back(TRect(box.Left, -(1 << 28), box.Right + gap, 1 << 28));
    }
    TAxisText rTitle = AxisText(QPoint(xRight + option.AxisRdx[k], AxisCenter(y) - option.AxisRdy[k]),
                                AxisTitle(r), AxisLength(y));
    MoveClear(pass, rTitle, CentreTop, 90, option.AxisFont, besideR, 1, 0);
    KeepOnPage(pass, rTitle, CentreTop, 90, option.AxisFont);
    const TRect rTitleRect =
        DrawAxisText(pass, rTitle.At, CentreTop, 90, rTitle.Text, option.AxisFont, rTitle.MaxWidth);
    if (onScreen) {
        pass.GraphHitRects->RAxisTitleRect[k] = rTitleRect;
        pass.GraphHitRects->RAxisRect[k] = rLabels;
    }
}
