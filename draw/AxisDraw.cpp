#include "draw/AxisDraw.h"

#include "draw/RichText.h"
#include "scale/AxisRecord.h"
#include "scale/Ticks.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "select/DrawOption.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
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
constexpr int RightTop = 8;
constexpr int RightMiddle = 5;
constexpr int CentreBottom = 1;

// A label or title on a white background, without a frame; it also becomes LastTextRect.
TRect DrawAxisText(TDrawPass& pass, QPoint at, int origin, int angle, const QString& text, const TFont& font,
                   int maxWidth, int maxHeight = 0)
{
    pass.LastTextRect =
        DrawRichText(pass, at, origin, angle, text, font, false, clWhite, false, 0, 0, maxWidth, maxHeight);
    return pass.LastTextRect;
}

// Grows a union of label rectangles; the first label starts it.
void Unite(TRect& united, bool& any, const TRect& rect)
{
    united = any ? BoundingRect(united, rect) : rect;
    any = true;
}

// An axis text before it is drawn: where it goes, its text, its width limit, the cell height it
// is drawn no taller than (0: its font's) and the device box it will cover.
struct TAxisText
{
    QPoint At;
    QString Text;
    int MaxWidth = -1;
    int MaxHeight = 0;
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

// Two boxes with at least a gap between them along the row (across) or the column (down).
bool Apart(const TRect& a, const TRect& b, bool across, int gap)
{
    if (across)
        return a.Right + gap <= b.Left || b.Right + gap <= a.Left;
    return a.Bottom + gap <= b.Top || b.Bottom + gap <= a.Top;
}

void PlaceAxisText(TDrawPass& pass, TAxisText& text, int origin, int angle, const TFont& font)
{
    text.Box = RichTextBounds(pass, text.At, origin, angle, text.Text, font, false, 0, text.MaxWidth,
                              text.MaxHeight);
}

// The cell height of a font at its own size, which a shrunk label is measured against.
int ReadableSizeReference(TDrawPass& pass, const TFont& font)
{
    return RichTextCellHeight(pass, QStringLiteral("0"), font, -1);
}

// Whether a text shrunk to its width limit keeps three quarters of its size at least.
bool Readable(TDrawPass& pass, const TAxisText& text, const TFont& font, int full)
{
    return text.MaxWidth <= 0 || 4 * RichTextCellHeight(pass, text.Text, font, text.MaxWidth) >= 3 * full;
}

// The labels of one axis, laid out along a row (across) or a column: a label that would touch
// its neighbour is left out. Every n-th label is kept, n the smallest count that keeps the
// kept ones a gap apart; the first label (a whole date on a time axis) is always kept, and the
// next one gives way to it when the two would touch. Labels other than the first may be
// limited to n times a width (the tick spacing); the font then shrinks to fit, but to no less
// than three quarters of its size (full: the cell height of the set size; 0: the font's): a
// label squeezed further cannot be read, so n grows first. The labels of an axis read as one
// kind of text: every label is drawn at the size of the smallest shown, the first too.
void ThinLabels(TDrawPass& pass, std::vector<TAxisText>& labels, int origin, const TFont& font, bool across,
                int gap, int spacing, int full = 0)
{
    const int count = int(labels.size());
    const auto place = [&](int i, int stride) {
        labels[i].MaxWidth = i == 0 || spacing <= 0 ? -1 : stride * spacing;
        PlaceAxisText(pass, labels[i], origin, 0, font);
    };
    if (full <= 0)
        full = ReadableSizeReference(pass, font);
    int stride = 1;
    for (; stride < count; ++stride) {
        bool apart = true;
        int previous = -1;
        for (int i = stride; i < count && apart; i += stride) {
            place(i, stride);
            apart = Readable(pass, labels[i], font, full) &&
                    (previous < 0 || Apart(labels[previous].Box, labels[i].Box, across, gap));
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
    if (spacing <= 0)
        return;
    int smallest = INT_MAX;
    for (const TAxisText& l : labels)
        if (l.Shown)
            smallest = std::min(smallest, RichTextCellHeight(pass, l.Text, font, l.MaxWidth));
    if (smallest >= ReadableSizeReference(pass, font))
        return;
    // A label only grows narrower at a smaller size: the shown ones stay apart.
    for (TAxisText& l : labels) {
        l.MaxHeight = smallest;
        PlaceAxisText(pass, l, origin, 0, font);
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
            if (!text.Box.Overlaps(r))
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
            if (l.Shown && l.Box.Overlaps(c))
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

// |o| as rich text, o a whole number of units of 10^power: its trailing zeros as a power of ten
// (10^15, 25*10^9, 300), the decimals it has (+12.3, +75.59), and a small offset as a mantissa
// with its power (+5.2*10^-11) rather than as a row of zeros. Every digit the offset has is
// written: a label read as "45.6*10^-3 +12" names 12.0456 when the data are at 12.3456.
QString OffsetText(double o, int power)
{
    const QString sign = o < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const double a = std::fabs(o);
    const double units = power < 0 ? std::round(a / std::pow(10.0, power)) : 0;
    if (power < 0 && units >= 1 && units < 1e15) {
        long long m = std::llround(units);
        int p = power;
        while (m % 10 == 0 && p < 0) {
            m /= 10;
            ++p;
        }
        if (p < 0) {
            if (p >= -6 && a >= 1e-3)
                return sign + FloatToStrF(a, ffFixed, 18, -p);
            const QString digits = QString::number(m);
            QString mantissa = digits.left(1);
            if (digits.size() > 1)
                mantissa += FormatSettings.DecimalSeparator + digits.mid(1);
            return sign + mantissa + QStringLiteral("*10^") + QString::number(p + int(digits.size()) - 1);
        }
    }
    // The shortest digits that name the offset and the power of ten after them: divided by ten
    // while it stays whole, 1.5e214 is no whole number of 10^211 in a double, and its text was
    // written in scientific notation between the labels' own "*10^".
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::scientific);
    if (written.ec != std::errc())
        return sign + FloatToStrF(a, ffFixed, 18, 0);
    const std::string scientific(buffer, written.ptr);
    const std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    int k = std::stoi(scientific.substr(e + 1)) - int(digits.size()) + 1;
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++k;
    }
    if (k < 0)
        return sign + FloatToStrF(a, ffFixed, 18, 0);
    if (k < 3 && digits.size() + std::size_t(k) <= 18)
        return sign + QString::fromStdString(digits) + QString(k, QLatin1Char('0'));
    const QString power10 = QStringLiteral("10^") + QString::number(k);
    return sign + (digits == "1" ? power10 : QString::fromStdString(digits) + QStringLiteral("*") + power10);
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

// The labels of a numeric axis at its tick values, a step apart, in the widest form that fits in
// room device pixels and tells every label apart: as the axis writes them; else with the
// exponent the values need (1.2*10^15 rather than 1200000000000000); else as differences from
// a round offset that is written once beside the axis, upright and a gap away (10, 20, ... and
// +10^15 for values just above 10^15). When none fits, the narrowest that tells the
// labels apart. Logarithmic and time axes keep their form. An offset written below a row of
// labels (besideLabels false) takes none of their room.
TLabelForm FitLabels(TDrawPass& pass, const TDrawAxis& axis, const std::vector<double>& values, double step,
                     const TFont& font, int room, int gap, const QString& timeFormat,
                     bool besideLabels = true)
{
    const auto offsetRoom = [&](const QString& offset) {
        return besideLabels && !offset.isEmpty() ? LineThickness(pass, offset, font, -1) + gap : 0;
    };
    const int n = int(values.size());
    TLabelForm plain;
    for (int i = 0; i < n; ++i)
        plain.Texts.push_back(FormatTickLabel(axis, values[i], i == 0, timeFormat));
    const bool numeric = !IsLogAxis(axis) && !IsTimeAxis(axis);
    if (!numeric || n == 0 || step == 0 || !std::isfinite(step) ||
        (WidestLabel(pass, plain.Texts, font) <= room && Distinct(plain.Texts)))
        return plain;

    std::vector<TLabelForm> forms{plain};
    const double first = values.front();
    const double last = values.back();
    const double largest = std::max(std::fabs(first), std::fabs(last));
    if (largest > 0 && std::isfinite(largest)) {
        TDrawAxis scaled = axis;
        scaled.LabelExponent = 3 * int(std::floor(std::log10(largest) / 3));
        scaled.LabelDecimals = std::min(DecimalsOf(step / std::pow(10.0, scaled.LabelExponent)), 17);
        TLabelForm form;
        for (int i = 0; i < n; ++i)
            form.Texts.push_back(FormatTickLabel(scaled, values[i], i == 0, timeFormat));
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
            form.Offset = OffsetText(offset, power);
            // Ticks this close together at this magnitude are not all apart as numbers (1e15 +
            // 0.2 is not a double): the first is taken as the multiple of the pitch it stands for
            // (the double may lie a unit in its last place off it, 0.05 at 8e14), its difference
            // from the offset is exact enough, and the others step on from it.
            const double start = static_cast<double>(TickValueExtended(axis, first) - offset);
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
            if (WidestLabel(pass, form.Texts, font) + offsetRoom(form.Offset) <= room && Distinct(form.Texts))
                return form;
            forms.push_back(form);
        }
    }
    const TLabelForm* best = nullptr;
    int narrowest = 0;
    for (const TLabelForm& form : forms) {
        const int width = WidestLabel(pass, form.Texts, font) + offsetRoom(form.Offset);
        if (Distinct(form.Texts) && (!best || width < narrowest)) {
            best = &form;
            narrowest = width;
        }
    }
    return best ? *best : plain;
}

// Places the offset of a label column upright, centred at page height y, wholly left (side -1)
// or right (side 1) of the device column edge, no longer than maxWidth; not drawn yet.
TAxisText PlaceOffset(TDrawPass& pass, const QString& offset, int edge, int side, int y, const TFont& font,
                      int maxWidth)
{
    const int origin = side < 0 ? CentreBottom : CentreTop;
    TAxisText text = AxisText(QPoint(0, y), offset, maxWidth);
    PlaceAxisText(pass, text, origin, 90, font);
    const int shift = side < 0 ? edge - text.Box.Right : edge - text.Box.Left;
    text.At.rx() +=
        side < 0 ? int(std::floor(shift / pass.DrawScale)) : int(std::ceil(shift / pass.DrawScale));
    PlaceAxisText(pass, text, origin, 90, font);
    return text;
}

// Leaves out every shown label that would come within a gap of an axis text (a label, an offset,
// a title) of a panel drawn before on this page, or that does not lie whole on the page; the
// latter is noted as the labels named which.
void KeepOffOtherPanelsAndOnPage(TDrawPass& pass, std::vector<TAxisText>& labels, int gap,
                                 const QString& which)
{
    const bool page = !pass.PageSize.isEmpty();
    const TRect sheet(ToDeviceX(pass, 0), ToDeviceY(pass, 0), ToDeviceX(pass, pass.PageSize.width()),
                      ToDeviceY(pass, pass.PageSize.height()));
    for (TAxisText& l : labels) {
        if (!l.Shown || l.Box.IsEmpty())
            continue;
        for (const TRect& other : pass.PageAxisTextBoxes)
            if (!Apart(l.Box, other, true, gap) && !Apart(l.Box, other, false, gap))
                l.Shown = false;
        if (l.Shown && page &&
            (l.Box.Left < sheet.Left || l.Box.Right > sheet.Right || l.Box.Top < sheet.Top ||
             l.Box.Bottom > sheet.Bottom)) {
            l.Shown = false;
            NoteNoRoomOnSheet(pass, which);
        }
    }
}

// A reader takes the scale of an axis from two labels at least, and on a time axis the year
// from its first label, the whole date: an axis left with fewer, or whose first label gave way,
// shows none, and the status bar says why. Where the axis had two ticks to label, the labels
// gave way for room; where it had fewer, room was not what was missing, and that is said.
void LeaveOutUnreadable(TDrawPass& pass, std::vector<TAxisText>& labels, const TDrawAxis& axis, const QString& which)
{
    const auto shown = std::count_if(labels.begin(), labels.end(), [](const TAxisText& l) { return l.Shown; });
    if (shown >= 2 && (!IsTimeAxis(axis) || labels.front().Shown))
        return;
    for (TAxisText& l : labels)
        l.Shown = false;
    if (labels.size() < 2)
        NoteUnlabelled(pass, which + QStringLiteral(": fewer than two ticks fall on the axis"));
    else
        NoteNoRoomOnSheet(pass, which);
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

// Grid lines across the plot area of panel k at the X and Y tick values given.
void DrawGridLines(TDrawPass& pass, const std::vector<double>& xValues, const std::vector<double>& yValues,
                   int width, int pattern, int k)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    const TDrawAxis& y = pass.AxisY[k];
    const int inset = width / 2;
    SetPenWidth(pass, width);
    for (int x : PagePositions(pass.AxisX, xValues, true))
        DrawDashedSegment(pass, QPoint(x, AxisEnd(y) - inset), QPoint(x, AxisOrigin(y) + inset), pattern,
                          option.GridP, static_cast<const TClipArea*>(nullptr), 0, false);
    for (int yy : PagePositions(y, yValues, false))
        DrawDashedSegment(pass, QPoint(AxisOrigin(pass.AxisX) + inset, yy),
                          QPoint(AxisEnd(pass.AxisX) - inset, yy), pattern, option.GridP,
                          static_cast<const TClipArea*>(nullptr), 0, false);
}

// The ticks of panel k: those of the X axis and those of its Y axis. The grid, the tick marks
// and the labels are all drawn from them.
struct TPanelTicks
{
    TAxisTicks X;
    TAxisTicks Y;
};

TPanelTicks PanelTicks(TDrawPass& pass, int k)
{
    return TPanelTicks{AxisTicks(pass.AxisX, true), AxisTicks(pass.AxisY[k], false)};
}

// The frame of a panel as the labels meet it, in device pixels: the plot area, half the frame
// pen, and the four frame lines as boxes as wide as that pen.
struct TPanelFrame
{
    TRect Plot;
    int Half = 0;
    int Pen = 0;
    std::vector<TRect> Lines;
};

// Draws the frame of panel k as one closed path.
TPanelFrame DrawFrame(TDrawPass& pass, int k)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    TCanvas& canvas = *pass.DrawCanvas;
    canvas.Pen.Color = option.FrameColor;
    SetPenWidth(pass, option.GridFrameW);
    TPanelFrame frame;
    frame.Pen = canvas.Pen.Width;
    frame.Half = frame.Pen / 2;
    frame.Plot = PlotRect(pass, k);
    const TRect& plot = frame.Plot;
    canvas.MoveTo(plot.Left, plot.Top);
    canvas.LineTo(plot.Right, plot.Top);
    canvas.LineTo(plot.Right, plot.Bottom);
    canvas.LineTo(plot.Left, plot.Bottom);
    canvas.LineTo(plot.Left, plot.Top);
    const int half = frame.Half;
    frame.Lines = {TRect(plot.Left - half, plot.Top - half, plot.Right + half + 1, plot.Top + half + 1),
                   TRect(plot.Left - half, plot.Bottom - half, plot.Right + half + 1, plot.Bottom + half + 1),
                   TRect(plot.Left - half, plot.Top - half, plot.Left + half + 1, plot.Bottom + half + 1),
                   TRect(plot.Right - half, plot.Top - half, plot.Right + half + 1, plot.Bottom + half + 1)};
    return frame;
}

// The minor tick marks on all four edges of panel k, then the major X tick marks; the major Y
// tick marks are drawn with their labels.
void DrawMinorAndXTickMarks(TDrawPass& pass, int k, const TPanelTicks& ticks)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    const TDrawAxis& y = pass.AxisY[k];
    SetPenWidth(pass, option.ScaleW);
    for (int x : PagePositions(pass.AxisX, ticks.X.Minor, true)) {
        LineByOffset(pass, QPoint(x, AxisEnd(y)), 0, -option.ScaleSL);
        LineByOffset(pass, QPoint(x, AxisOrigin(y)), 0, option.ScaleSL);
    }
    for (int yy : PagePositions(y, ticks.Y.Minor, false)) {
        LineByOffset(pass, QPoint(AxisEnd(pass.AxisX), yy), -option.ScaleSL, 0);
        LineByOffset(pass, QPoint(AxisOrigin(pass.AxisX), yy), option.ScaleSL, 0);
    }
    for (int x : PagePositions(pass.AxisX, ticks.X.Major, true)) {
        LineByOffset(pass, QPoint(x, AxisEnd(y)), 0, -option.ScaleLL);
        LineByOffset(pass, QPoint(x, AxisOrigin(y)), 0, option.ScaleLL);
    }
}

// The labels of one axis of a panel as laid out, before any is drawn, and the offset they are
// written as differences from (empty when none).
struct TAxisLabels
{
    std::vector<TAxisText> Texts;
    QString Offset;
};

// What the label layout of a panel shares: where the frame is, the gap between labels, and
// whether the page has a sheet whose edge the labels must not cross.
struct TLabelLayout
{
    TPanelFrame Frame;
    int Gap = 0;
    bool OnSheet = false;
};

// The smallest size an axis title is drawn at, in points on the page: smaller, a printed title
// is no longer read. A title set smaller than that keeps its own size.
constexpr int TitleFloorPoints = 6;

// The axis font at the smallest size a title may take.
TFont TitleFloorFont(const TFont& font)
{
    TFont floor(font);
    if (font.Size() > TitleFloorPoints)
        floor.SetSize(TitleFloorPoints);
    return floor;
}

// The axis font at sizes from its own down to the floor, the largest first; on a canvas so
// coarse that a size has no pixel of height left, the sizes above it only.
std::vector<TFont> TitleSizes(TDrawPass& pass, const TFont& font)
{
    std::vector<TFont> fonts{font};
    for (int size = font.Size() - 1; size >= TitleFloorPoints; --size) {
        TFont smaller(font);
        smaller.SetSize(size);
        if (ReadableSizeReference(pass, smaller) < 1)
            break;
        fonts.push_back(smaller);
    }
    return fonts;
}

// The places a title of one line may be broken at: the blanks of its normal run (a blank
// escaped, or inside a raised or lowered run, belongs to what it stands in), each as the index
// of a blank that starts a run of blanks with text on both sides.
std::vector<qsizetype> TitleBreaks(const QString& line)
{
    std::vector<qsizetype> breaks;
    bool normal = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\')
            ++i;
        else if (normal && (c == u'^' || c == u'_'))
            normal = false;
        else if (!normal && c == u'@')
            normal = true;
        else if (normal && c == u' ' && i > 0 && line[i - 1] != u' ' && !line.mid(i).trimmed().isEmpty() &&
                 !line.left(i).trimmed().isEmpty())
            breaks.push_back(i);
    }
    return breaks;
}

// A title as one line and, where it has blanks to break at, as two and as three lines whose
// widest line is as narrow as it can be (measured in the font given): a long title then stands
// beside its panel at a size still read instead of shrinking to its length. A title the user
// wrote as several lines keeps them.
std::vector<QString> TitleWraps(TDrawPass& pass, const QString& title, const TFont& font)
{
    const QString body = StripComment(title);
    std::vector<QString> wraps{title};
    if (RichTextLines(body).size() != 1 || !(pass.DrawScale > 0))
        return wraps;
    const std::vector<qsizetype> breaks = TitleBreaks(body);
    const auto width = [&](qsizetype from, qsizetype to) {
        int sup = 0;
        int sub = 0;
        return MeasureRichText(pass, body.mid(from, to - from).trimmed(), font, sup, sub, pass.DrawScale);
    };
    const auto joined = [&](const std::vector<qsizetype>& at) {
        QString text;
        qsizetype from = 0;
        for (const qsizetype b : at) {
            text += body.mid(from, b - from).trimmed() + QStringLiteral("\\n");
            from = b;
        }
        return text + body.mid(from).trimmed();
    };
    const qsizetype end = body.size();
    int best = INT_MAX;
    qsizetype two = -1;
    for (const qsizetype b : breaks) {
        const int w = std::max(width(0, b), width(b, end));
        if (w < best) {
            best = w;
            two = b;
        }
    }
    if (two < 0)
        return wraps;
    wraps.push_back(joined({two}));
    best = INT_MAX;
    std::vector<qsizetype> three;
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        const int first = width(0, breaks[i]);
        if (first >= best)
            break;
        for (std::size_t j = i + 1; j < breaks.size(); ++j) {
            const int w = std::max({first, width(breaks[i], breaks[j]), width(breaks[j], end)});
            if (w < best) {
                best = w;
                three = {breaks[i], breaks[j]};
            }
        }
    }
    if (!three.empty())
        wraps.push_back(joined(three));
    return wraps;
}

// Whether a title is drawn at its font's own size under its width limit, not shrunk into it.
bool Unshrunk(TDrawPass& pass, const QString& text, const TFont& font, int maxWidth)
{
    return RichTextCellHeight(pass, text, font, maxWidth) >= ReadableSizeReference(pass, font);
}

// The room a title takes beside a column of labels of panel k at the least: its upright
// thickness and a gap, as one line shrunk to the panel's length, or where that falls below the
// smallest size a title is drawn at, in the fewest lines that hold it at that size (none when
// nothing does: the title is left out).
int TitleRoom(TDrawPass& pass, int k, const QString& title, const TLabelLayout& layout)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    if (title.isEmpty())
        return 0;
    const int length = AxisLength(pass.AxisY[k]);
    const TFont floor = TitleFloorFont(option.AxisFont);
    if (RichTextCellHeight(pass, title, option.AxisFont, length) >= ReadableSizeReference(pass, floor))
        return LineThickness(pass, title, option.AxisFont, length) + layout.Gap;
    for (const QString& text : TitleWraps(pass, title, floor))
        if (Unshrunk(pass, text, floor, length))
            return LineThickness(pass, text, floor, length) + layout.Gap;
    return 0;
}

// The Y labels of panel k at the heights of its major ticks. A label as wide as the margin
// cannot be cut at the page's edge: the labels then take a form that fits beside the title, or
// the offset is written once beside them.
TAxisLabels LayOutYLabels(TDrawPass& pass, int k, const std::vector<double>& values,
                          const TLabelLayout& layout)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    TDrawAxis& y = pass.AxisY[k];
    PrepareTickFormat(y);
    const int xLeft = AxisOrigin(pass.AxisX);
    const TRect& plot = layout.Frame.Plot;
    const int half = layout.Frame.Half;
    int room = std::numeric_limits<int>::max();
    if (layout.OnSheet && ToDeviceX(pass, xLeft + option.ScaleY0dx) <= plot.Left)
        room = ToDeviceX(pass, xLeft + option.ScaleY0dx) - ToDeviceX(pass, 0) -
               TitleRoom(pass, k, AxisTitle(y), layout);
    const TLabelForm form = FitLabels(pass, y, values, MajorTickStep(y, false), option.ScaleFont, room,
                                      layout.Gap, option.TimeFormat);
    TAxisLabels labels;
    labels.Offset = form.Offset;
    const std::vector<int> heights = PagePositions(y, values, false);
    for (std::size_t i = 0; i < values.size(); ++i)
        labels.Texts.push_back(AxisText(QPoint(xLeft + option.ScaleY0dx, heights[i]), form.Texts[i]));
    std::vector<TAxisText>& texts = labels.Texts;
    ThinLabels(pass, texts, RightMiddle, option.ScaleFont, false, layout.Gap, 0);
    // The column keeps off the left frame line, on whichever side of it the offset puts it;
    // set inside the plot area, a label at the top or bottom edge is left out.
    if (ToDeviceX(pass, xLeft + option.ScaleY0dx) <= plot.Left)
        ShiftLabels(pass, texts, RightMiddle, option.ScaleFont, -1, 0,
                    [&](const TRect& box) { return box.Right - (plot.Left - half); });
    else
        ShiftLabels(pass, texts, RightMiddle, option.ScaleFont, 1, 0,
                    [&](const TRect& box) { return plot.Left + half + 1 - box.Left; });
    LeaveOutWhereCovering(texts, layout.Frame.Lines);
    KeepOffOtherPanelsAndOnPage(pass, texts, layout.Gap, QStringLiteral("Y%1 labels").arg(k + 1));
    LeaveOutUnreadable(pass, texts, y, QStringLiteral("Y%1 labels").arg(k + 1));
    return labels;
}

// The right-hand labels of panel k, right-aligned on a common edge so that the widest starts
// ScaleR0dx right of the frame. The right-hand range is chosen to follow the Y ticks, so that its
// labels come to stand at their heights; but each label stands at the height of its own value,
// through the right-hand axis' own mapping, as the data are drawn. Taking the heights of Y's
// ticks instead put a label a step off wherever the two grids part: beside a log Y whose decades
// are thinned, beside time ticks snapped to midnight, and on a range widened to hold its data.
TAxisLabels LayOutRLabels(TDrawPass& pass, int k, const TLabelLayout& layout)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    TDrawAxis& r = pass.AxisR[k];
    PrepareTickFormat(r);
    const int xRight = AxisEnd(pass.AxisX);
    const TRect& plot = layout.Frame.Plot;
    const int half = layout.Frame.Half;
    const std::vector<double> values = TickValues(r, 0, false);
    int room = std::numeric_limits<int>::max();
    if (layout.OnSheet && ToDeviceX(pass, xRight + option.ScaleR0dx) >= plot.Right)
        room = ToDeviceX(pass, pass.PageSize.width()) - ToDeviceX(pass, xRight + option.ScaleR0dx) -
               TitleRoom(pass, k, AxisTitle(r), layout);
    const TLabelForm form = FitLabels(pass, r, values, MajorTickStep(r, false), option.ScaleFont, room,
                                      layout.Gap, option.TimeFormat);
    TAxisLabels labels;
    labels.Offset = form.Offset;
    const int widest = WidestLabel(pass, form.Texts, option.ScaleFont);
    const int m = pass.DrawScale > 0 ? TruncToInt(widest / pass.DrawScale) : 0;
    const std::vector<int> heights = PagePositions(r, values, false);
    for (std::size_t i = 0; i < values.size(); ++i)
        labels.Texts.push_back(AxisText(QPoint(xRight + m + option.ScaleR0dx, heights[i]), form.Texts[i]));
    std::vector<TAxisText>& texts = labels.Texts;
    ThinLabels(pass, texts, RightMiddle, option.ScaleFont, false, layout.Gap, 0);
    if (ToDeviceX(pass, xRight + option.ScaleR0dx) >= plot.Right)
        ShiftLabels(pass, texts, RightMiddle, option.ScaleFont, 1, 0,
                    [&](const TRect& box) { return plot.Right + half + 1 - box.Left; });
    LeaveOutWhereCovering(texts, layout.Frame.Lines);
    KeepOffOtherPanelsAndOnPage(pass, texts, layout.Gap, QStringLiteral("R%1 labels").arg(k + 1));
    LeaveOutUnreadable(pass, texts, r, QStringLiteral("R%1 labels").arg(k + 1));
    return labels;
}

// The texts of the X labels at their tick values in a font. Written as the axis writes them
// when each, squeezed into the tick spacing (labelWidth, page units), keeps three quarters of
// the set size (full, a cell height); else in the form that fits the spacing (an exponent, or
// differences from an offset written once below the row), so that fewer of them need to be
// left out.
TLabelForm XLabelForm(TDrawPass& pass, const std::vector<double>& values, const TFont& font, int full,
                      int labelWidth, int gap)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    TLabelForm plain;
    for (std::size_t i = 0; i < values.size(); ++i)
        plain.Texts.push_back(FormatTickLabel(pass.AxisX, values[i], i == 0, option.TimeFormat));
    if (!(pass.DrawScale > 0))
        return plain;
    bool readable = true;
    for (std::size_t i = 1; i < plain.Texts.size() && readable; ++i)
        readable = Readable(pass, AxisText(QPoint(), plain.Texts[i], labelWidth), font, full);
    if (readable)
        return plain;
    return FitLabels(pass, pass.AxisX, values, MajorTickStep(pass.AxisX, true), font,
                     TruncToInt(labelWidth * pass.DrawScale) - gap, gap, option.TimeFormat, false);
}

// The X label row of a panel in one font, laid out and not yet drawn: the labels, the offset
// they are written from (Offset.Text empty when none) and the font.
struct TXLabelRow
{
    TFont Font;
    std::vector<TAxisText> Texts;
    TAxisText Offset;
    // The lowest device pixel the row and its offset reach.
    int Bottom = 0;
};

// Whether a device box lies whole on the page's sheet (any box when the page has none).
bool OnSheet(TDrawPass& pass, const TRect& box, const TLabelLayout& layout)
{
    if (!layout.OnSheet)
        return true;
    return box.Left >= ToDeviceX(pass, 0) && box.Top >= ToDeviceY(pass, 0) &&
           box.Right <= ToDeviceX(pass, pass.PageSize.width()) &&
           box.Bottom <= ToDeviceY(pass, pass.PageSize.height());
}

// The set font at sizes from its own down to three quarters of it, the largest first: a text
// that has no room on the sheet at its size may take the first that fits.
std::vector<TFont> ReadableSizes(const TFont& font)
{
    std::vector<TFont> fonts{font};
    for (int size = font.Size() - 1; size > 0 && 4 * size >= 3 * font.Size(); --size) {
        TFont smaller(font);
        smaller.SetSize(size);
        fonts.push_back(smaller);
    }
    return fonts;
}

// Lays out the X label row of the bottom panel k in a font: the labels at the major X ticks,
// thinned, clear of the frame and of the labels beside it, and the offset under them. A row
// that yields at the corners stays just below the frame and leaves out a label that lies over
// a Y or right-hand label there, instead of moving below it.
TXLabelRow LayOutXLabels(TDrawPass& pass, int k, const std::vector<double>& values, const TFont& font,
                         int full, const TLabelLayout& layout, const TAxisLabels& yLabels,
                         const TAxisLabels& rLabels, bool yieldAtCorners = false)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    const TRect& plot = layout.Frame.Plot;
    const int yBottom = AxisEnd(pass.AxisY[k]);
    const int n = int(values.size());
    const int labelWidth = n > 1 ? AxisLength(pass.AxisX) / (n - 1) : AxisLength(pass.AxisX);
    const int gap = LabelGap(pass, font);
    const std::vector<int> places = PagePositions(pass.AxisX, values, true);
    const TLabelForm form = XLabelForm(pass, values, font, full, labelWidth, gap);
    TXLabelRow row;
    row.Font = font;
    std::vector<TAxisText>& xTexts = row.Texts;
    for (int i = 0; i < n; ++i)
        xTexts.push_back(AxisText(QPoint(places[i], yBottom - option.ScaleXdy), form.Texts[i]));
    ThinLabels(pass, xTexts, CentreTop, font, true, gap, labelWidth, full);
    // A row hung below the frame hangs below the frame line (a raised exponent reaches
    // above its label's top) and below the lowest Y and right-hand labels at the corners;
    // a row set inside the plot stays above the line. All of it moves together.
    if (ToDeviceY(pass, yBottom - option.ScaleXdy) >= plot.Bottom) {
        const int frameBelow = plot.Bottom + layout.Frame.Pen / 2 + 1;
        std::vector<TRect> above;
        if (!yieldAtCorners) {
            above = ShownBoxes(yLabels.Texts);
            const std::vector<TRect> right = ShownBoxes(rLabels.Texts);
            above.insert(above.end(), right.begin(), right.end());
        }
        ShiftLabels(pass, xTexts, CentreTop, font, 0, 1, [&](const TRect& box) {
            int needed = frameBelow - box.Top;
            for (const TRect& a : above)
                if (box.Overlaps(a))
                    needed = std::max(needed, a.Bottom - box.Top);
            return needed;
        });
    } else {
        const int frameAbove = plot.Bottom - layout.Frame.Pen / 2;
        ShiftLabels(pass, xTexts, CentreTop, font, 0, -1,
                    [&](const TRect& box) { return box.Bottom - frameAbove; });
    }
    // What still lies over a frame line or a label of the Y or right-hand axis (a row set
    // inside the plot area, at its corners) is left out.
    std::vector<TRect> taken = layout.Frame.Lines;
    for (const auto* others : {&yLabels.Texts, &rLabels.Texts}) {
        const std::vector<TRect> boxes = ShownBoxes(*others);
        taken.insert(taken.end(), boxes.begin(), boxes.end());
    }
    LeaveOutWhereCovering(xTexts, taken);
    const std::vector<TRect> shown = ShownBoxes(xTexts);
    row.Bottom = INT_MIN;
    for (const TRect& b : shown)
        row.Bottom = std::max(row.Bottom, b.Bottom);
    // The offset of labels written as differences stands once under the row, at its right end.
    if (!form.Offset.isEmpty() && !shown.empty()) {
        row.Offset = AxisText(QPoint(AxisEnd(pass.AxisX), yBottom - option.ScaleXdy), form.Offset);
        PlaceAxisText(pass, row.Offset, RightTop, 0, font);
        row.Offset.At.ry() += int(std::ceil((row.Bottom + gap - row.Offset.Box.Top) / pass.DrawScale));
        PlaceAxisText(pass, row.Offset, RightTop, 0, font);
        row.Bottom = std::max(row.Bottom, row.Offset.Box.Bottom);
    }
    return row;
}

// Whether every shown label of a row and its offset lie on the sheet.
bool RowOnSheet(TDrawPass& pass, const TXLabelRow& row, const TLabelLayout& layout)
{
    for (const TAxisText& l : row.Texts)
        if (l.Shown && !l.Box.IsEmpty() && !OnSheet(pass, l.Box, layout))
            return false;
    return row.Offset.Text.isEmpty() || OnSheet(pass, row.Offset.Box, layout);
}

// The X labels of the bottom panel k at its major X ticks, laid out clear of the frame and of
// the labels beside it, then drawn with the X title below them; answers the labels. A row that
// does not lie on the sheet at its size takes a size down to three quarters of it that does;
// else its labels off the sheet are left out (all of them when the offset they are written
// from is), as is a title that finds no room, and the drawing says so.
std::vector<TAxisText> DrawXLabelsAndTitle(TDrawPass& pass, int k, const std::vector<double>& values,
                                           const TLabelLayout& layout, const TAxisLabels& yLabels,
                                           const TAxisLabels& rLabels)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    const int yBottom = AxisEnd(pass.AxisY[k]);
    PrepareTickFormat(pass.AxisX);
    const int full = ReadableSizeReference(pass, option.ScaleFont);
    std::optional<TXLabelRow> fitting;
    for (const TFont& font : ReadableSizes(option.ScaleFont)) {
        for (const bool yield : {false, true}) {
            TXLabelRow row = LayOutXLabels(pass, k, values, font, full, layout, yLabels, rLabels, yield);
            if (RowOnSheet(pass, row, layout)) {
                fitting = std::move(row);
                break;
            }
        }
        if (fitting || !layout.OnSheet)
            break;
    }
    TXLabelRow row = fitting
                         ? std::move(*fitting)
                         : LayOutXLabels(pass, k, values, option.ScaleFont, full, layout, yLabels, rLabels);
    std::vector<TAxisText>& xTexts = row.Texts;
    if (!fitting) {
        bool left = false;
        const bool offsetOff = !row.Offset.Text.isEmpty() && !OnSheet(pass, row.Offset.Box, layout);
        for (TAxisText& l : xTexts)
            if (l.Shown && (offsetOff || !OnSheet(pass, l.Box, layout))) {
                l.Shown = false;
                left = true;
            }
        if (offsetOff ||
            std::none_of(xTexts.begin(), xTexts.end(), [](const TAxisText& l) { return l.Shown; }))
            row.Offset.Text.clear();
        if (left)
            NoteNoRoomOnSheet(pass, QStringLiteral("X labels"));
    }
    LeaveOutUnreadable(pass, xTexts, pass.AxisX, QStringLiteral("X labels"));
    if (std::none_of(xTexts.begin(), xTexts.end(), [](const TAxisText& l) { return l.Shown; }))
        row.Offset.Text.clear();
    TRect labels;
    bool any = false;
    for (const TAxisText& l : xTexts)
        if (l.Shown)
            Unite(labels, any, DrawAxisText(pass, l.At, CentreTop, 0, l.Text, row.Font, l.MaxWidth, l.MaxHeight));
    std::vector<TRect> belowLabels = Band(ShownBoxes(xTexts), true);
    if (!row.Offset.Text.isEmpty()) {
        const int gap = LabelGap(pass, row.Font);
        const TRect box = DrawAxisText(pass, row.Offset.At, RightTop, 0, row.Offset.Text, row.Font, -1);
        Unite(labels, any, box);
        belowLabels.push_back(TRect(box.Left - gap, box.Top, box.Right + gap, box.Bottom + gap));
    }
    // The title keeps clear of the row, shrunk to the axis' length; one that finds no room on
    // the sheet below it, or in that length, at the smallest size a title is drawn at is left out.
    TRect titleRect;
    const QString titleText = AxisTitle(pass.AxisX);
    std::optional<std::pair<TAxisText, TFont>> title;
    const int floor = std::max(1, ReadableSizeReference(pass, TitleFloorFont(option.AxisFont)));
    for (const TFont& font : TitleSizes(pass, option.AxisFont)) {
        TAxisText t = AxisText(QPoint(AxisCenter(pass.AxisX) + option.AxisXdx, yBottom - option.AxisXdy),
                               titleText, AxisLength(pass.AxisX));
        if (!t.Text.isEmpty() && RichTextCellHeight(pass, t.Text, font, t.MaxWidth) < floor)
            break;
        MoveClear(pass, t, CentreTop, 0, font, belowLabels, 0, 1);
        KeepOnPage(pass, t, CentreTop, 0, font);
        if (t.Text.isEmpty() || OnSheet(pass, t.Box, layout)) {
            title.emplace(t, font);
            break;
        }
    }
    if (title)
        titleRect = DrawAxisText(pass, title->first.At, CentreTop, 0, title->first.Text, title->second,
                                 title->first.MaxWidth);
    else
        NoteNoRoomOnSheet(pass, QStringLiteral("X title"));
    if (IsScreenCanvas(pass) && pass.GraphHitRects) {
        pass.GraphHitRects->XAxisTitleRect = titleRect;
        pass.GraphHitRects->XAxisRect = labels;
    }
    return xTexts;
}

// Whether a text's box, less the pixel its drawing pads it with, lies between the sheet's top
// and bottom edges (any box when the page has none); across, KeepOnPage keeps it on the sheet.
bool WithinSheetHeight(TDrawPass& pass, const TRect& box, const TLabelLayout& layout)
{
    return !layout.OnSheet || box.IsEmpty() ||
           (box.Top + 1 >= ToDeviceY(pass, 0) && box.Bottom - 1 <= ToDeviceY(pass, pass.PageSize.height()));
}

// Draws the upright title of a Y (side -1) or right-hand (side 1) axis, moved out across the
// page clear of the boxes beside its axis (its labels), then onto the sheet. A title longer than
// its panel takes the room it has first: it is broken into two lines at a blank, or three, and
// only then drawn smaller, down to the smallest size a title is drawn at. A title that the
// sheet's edge pushes back over those boxes, the frame or the plot area, or that runs past the
// sheet's top or bottom, takes the next of those forms that stays clear and on the sheet. A
// title that holds none (a long title beside a panel a few millimetres high) is left out and
// noted as which: drawn shrunk into its panel's length, it was a fraction of a millimetre high,
// and held to three quarters of its size, three panels of a printed page were left unnamed.
// Answers its box (empty when left out).
TRect DrawSideTitle(TDrawPass& pass, const TAxisText& placed, int origin, const std::vector<TRect>& beside,
                    int side, const TLabelLayout& layout, const QString& which)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    std::vector<TRect> keepOff = beside;
    keepOff.insert(keepOff.end(), layout.Frame.Lines.begin(), layout.Frame.Lines.end());
    keepOff.push_back(layout.Frame.Plot);
    const std::vector<QString> wraps = TitleWraps(pass, placed.Text, option.AxisFont);
    for (const TFont& font : TitleSizes(pass, option.AxisFont)) {
        for (const QString& text : wraps) {
            TAxisText title = placed;
            title.Text = text;
            if (!text.isEmpty() && !Unshrunk(pass, text, font, title.MaxWidth))
                continue;
            MoveClear(pass, title, origin, 90, font, beside, side, 0);
            const QPoint clear = title.At;
            KeepOnPage(pass, title, origin, 90, font);
            const bool covers =
                title.At != clear && std::any_of(keepOff.begin(), keepOff.end(),
                                                 [&](const TRect& r) { return title.Box.Overlaps(r); });
            if (!covers && WithinSheetHeight(pass, title.Box, layout))
                return DrawAxisText(pass, title.At, origin, 90, title.Text, font, title.MaxWidth);
        }
    }
    NoteNoRoomOnSheet(pass, which);
    return TRect();
}

// Moves the offset of a label column out across the page (side -1: to the left) clear of the
// axis texts of the panels drawn before, whose labels may reach past their own panel.
void MoveOffsetClear(TDrawPass& pass, TAxisText& offset, int side, const TFont& font)
{
    MoveClear(pass, offset, side < 0 ? CentreBottom : CentreTop, 90, font, pass.PageAxisTextBoxes, side, 0);
}

// The major Y tick marks of panel k with the labels that are shown, the offset of labels
// written as differences (once beside their column, upright like the title) and the Y title
// clear of them, of the X labels below and of the axis texts of the panels drawn before.
// Answers the boxes of the offset and the title drawn.
std::vector<TRect> DrawYAxis(TDrawPass& pass, int k, const std::vector<double>& values,
                             const TAxisLabels& yLabels, const std::vector<TAxisText>& xTexts,
                             const TLabelLayout& layout)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    const TDrawAxis& y = pass.AxisY[k];
    const int xLeft = AxisOrigin(pass.AxisX);
    const int xRight = AxisEnd(pass.AxisX);
    std::vector<TAxisText> yTexts = yLabels.Texts;
    const std::vector<int> heights = PagePositions(y, values, false);
    // Labels written as differences cannot be read without their offset: where the offset has
    // no room on the sheet at a readable size, the labels are left out with it, and said.
    std::optional<TAxisText> offset;
    if (!yLabels.Offset.isEmpty() && !ShownBoxes(yTexts).empty()) {
        int left = INT_MAX;
        for (const TRect& b : ShownBoxes(yTexts))
            left = std::min(left, b.Left);
        offset = PlaceOffset(pass, yLabels.Offset, left - layout.Gap, -1, AxisCenter(y), option.ScaleFont,
                             AxisLength(y));
        MoveOffsetClear(pass, *offset, -1, option.ScaleFont);
        if (!OnSheet(pass, offset->Box, layout) ||
            !Readable(pass, *offset, option.ScaleFont, ReadableSizeReference(pass, option.ScaleFont))) {
            for (TAxisText& l : yTexts)
                l.Shown = false;
            offset.reset();
            NoteNoRoomOnSheet(pass, QStringLiteral("Y%1 labels").arg(k + 1));
        }
    }
    TRect shownLabels;
    bool any = false;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        LineByOffset(pass, QPoint(xRight, heights[i]), -option.ScaleLL, 0);
        LineByOffset(pass, QPoint(xLeft, heights[i]), option.ScaleLL, 0);
        if (yTexts[i].Shown)
            Unite(shownLabels, any,
                  DrawAxisText(pass, yTexts[i].At, RightMiddle, 0, yTexts[i].Text, option.ScaleFont, -1));
    }
    std::vector<TRect> besideY = Band(ShownBoxes(yTexts), false);
    const std::vector<TRect> belowX = ShownBoxes(xTexts);
    besideY.insert(besideY.end(), belowX.begin(), belowX.end());
    besideY.insert(besideY.end(), pass.PageAxisTextBoxes.begin(), pass.PageAxisTextBoxes.end());
    std::vector<TRect> drawn;
    if (offset) {
        const TRect box = DrawAxisText(pass, offset->At, CentreBottom, 90, offset->Text, option.ScaleFont,
                                       offset->MaxWidth);
        besideY.push_back(TRect(box.Left - layout.Gap, -(1 << 28), box.Right, 1 << 28));
        drawn.push_back(box);
    }
    const TRect titleRect =
        DrawSideTitle(pass,
                      AxisText(QPoint(xLeft + option.AxisYdx[k], AxisCenter(y) - option.AxisYdy[k]),
                               AxisTitle(y), AxisLength(y)),
                      CentreBottom, besideY, -1, layout, QStringLiteral("Y%1 title").arg(k + 1));
    if (IsScreenCanvas(pass) && pass.GraphHitRects) {
        pass.GraphHitRects->YAxisTitleRect[k] = titleRect;
        pass.GraphHitRects->YAxisRect[k] = shownLabels;
    }
    if (!titleRect.IsEmpty())
        drawn.push_back(titleRect);
    return drawn;
}

// The right-hand labels of panel k that are shown, their offset and the right-hand title clear
// of them, of the X labels below and of the axis texts of the panels drawn before. Answers the
// boxes of the offset and the title drawn.
std::vector<TRect> DrawRAxis(TDrawPass& pass, int k, const TAxisLabels& rLabels,
                             const std::vector<TAxisText>& xTexts, const TLabelLayout& layout)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    const TDrawAxis& y = pass.AxisY[k];
    const int xRight = AxisEnd(pass.AxisX);
    std::vector<TAxisText> rTexts = rLabels.Texts;
    std::optional<TAxisText> offset;
    if (!rLabels.Offset.isEmpty() && !ShownBoxes(rTexts).empty()) {
        int right = INT_MIN;
        for (const TRect& b : ShownBoxes(rTexts))
            right = std::max(right, b.Right);
        offset = PlaceOffset(pass, rLabels.Offset, right + layout.Gap, 1, AxisCenter(y), option.ScaleFont,
                             AxisLength(y));
        MoveOffsetClear(pass, *offset, 1, option.ScaleFont);
        if (!OnSheet(pass, offset->Box, layout) ||
            !Readable(pass, *offset, option.ScaleFont, ReadableSizeReference(pass, option.ScaleFont))) {
            for (TAxisText& l : rTexts)
                l.Shown = false;
            offset.reset();
            NoteNoRoomOnSheet(pass, QStringLiteral("R%1 labels").arg(k + 1));
        }
    }
    TRect shownLabels;
    bool any = false;
    for (const TAxisText& l : rTexts)
        if (l.Shown)
            Unite(shownLabels, any, DrawAxisText(pass, l.At, RightMiddle, 0, l.Text, option.ScaleFont, -1));
    std::vector<TRect> besideR = Band(ShownBoxes(rTexts), false);
    const std::vector<TRect> belowX = ShownBoxes(xTexts);
    besideR.insert(besideR.end(), belowX.begin(), belowX.end());
    besideR.insert(besideR.end(), pass.PageAxisTextBoxes.begin(), pass.PageAxisTextBoxes.end());
    std::vector<TRect> drawn;
    if (offset) {
        const TRect box =
            DrawAxisText(pass, offset->At, CentreTop, 90, offset->Text, option.ScaleFont, offset->MaxWidth);
        besideR.push_back(TRect(box.Left, -(1 << 28), box.Right + layout.Gap, 1 << 28));
        drawn.push_back(box);
    }
    const TRect titleRect =
        DrawSideTitle(pass,
                      AxisText(QPoint(xRight + option.AxisRdx[k], AxisCenter(y) - option.AxisRdy[k]),
                               AxisTitle(pass.AxisR[k]), AxisLength(y)),
                      CentreTop, besideR, 1, layout, QStringLiteral("R%1 title").arg(k + 1));
    if (IsScreenCanvas(pass) && pass.GraphHitRects) {
        pass.GraphHitRects->RAxisTitleRect[k] = titleRect;
        pass.GraphHitRects->RAxisRect[k] = shownLabels;
    }
    if (!titleRect.IsEmpty())
        drawn.push_back(titleRect);
    return drawn;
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
    // In doubles: the box of a project's extreme raise ratio spans the whole int range.
    const double height = double(box.Bottom) - box.Top + LabelGap(pass, font);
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
    const TPanelTicks ticks = PanelTicks(pass, k);
    if (type == gtLineLine || type == gtLineDot)
        DrawGridLines(pass, ticks.X.Minor, ticks.Y.Minor, option.SubGridW,
                      type == gtLineDot ? DottedPattern : SolidPattern, k);
    if (type == gtLine || type == gtDot || type == gtLineLine || type == gtLineDot)
        DrawGridLines(pass, ticks.X.Major, ticks.Y.Major, option.GridW,
                      type == gtDot ? DottedPattern : SolidPattern, k);
}

void DrawAxes(TDrawPass& pass, int k)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    if (!pass.DrawCanvas || k < 0 || k >= int(pass.AxisY.size()) || option.GridType == gtNoFrame)
        return;
    const TPanelTicks ticks = PanelTicks(pass, k);
    TLabelLayout layout;
    layout.Frame = DrawFrame(pass, k);
    DrawMinorAndXTickMarks(pass, k, ticks);
    layout.Gap = LabelGap(pass, option.ScaleFont);
    layout.OnSheet = !pass.PageSize.isEmpty() && pass.DrawScale > 0;

    // The labels are laid out before any is drawn, so that each is placed clear of the others:
    // the Y labels of the panel first, the right-hand ones, then the X labels below them (under
    // the bottom panel only).
    const TAxisLabels yLabels = LayOutYLabels(pass, k, ticks.Y.Major, layout);
    const TAxisLabels rLabels =
        pass.PanelHasRight ? LayOutRLabels(pass, k, layout) : TAxisLabels();
    std::vector<TAxisText> xTexts;
    if (k == (pass.XLabelsPanel >= 0 ? pass.XLabelsPanel : pass.DrawPanelCount - 1) && pass.ShowXAxisTexts)
        xTexts = DrawXLabelsAndTitle(pass, k, ticks.X.Major, layout, yLabels, rLabels);

    // The texts of this panel join those of the panels above only once the panel is drawn:
    // its own labels are kept clear of by its titles as bands already.
    std::vector<TRect> panelTexts = DrawYAxis(pass, k, ticks.Y.Major, yLabels, xTexts, layout);
    if (pass.PanelHasRight) {
        const std::vector<TRect> right = DrawRAxis(pass, k, rLabels, xTexts, layout);
        panelTexts.insert(panelTexts.end(), right.begin(), right.end());
    }
    for (const std::vector<TAxisText>* labels : {&yLabels.Texts, &rLabels.Texts, &std::as_const(xTexts)}) {
        const std::vector<TRect> boxes = ShownBoxes(*labels);
        panelTexts.insert(panelTexts.end(), boxes.begin(), boxes.end());
    }
    pass.PageAxisTextBoxes.insert(pass.PageAxisTextBoxes.end(), panelTexts.begin(), panelTexts.end());
}
