#include "draw/RichText.h"

#include "common/DrawHelpers.h"
#include "common/Quoting.h"
#include "draw/DrawContext.h"
#include "platform/rtl/StringList.h"
#include "select/DrawOption.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double Pi = 3.141592653589793;
// tan 15 degrees: the slant of italic faces.
constexpr double ItalicSlant = 0.26795;

const QString LineBreak = QStringLiteral("\\n");

int FontCellHeight(const TFont& font, double scale)
{
    return TruncToInt(font.Size() * PageUnitsPerPoint * scale);
}

} // namespace

QString StripComment(const QString& text)
{
    const qsizetype at = text.indexOf(QStringLiteral("//"));
    if (at < 0)
        return text;
    qsizetype end = at;
    while (end > 0 && text[end - 1] <= u' ')
        --end;
    return text.left(end);
}

QStringList RichTextLines(const QString& text)
{
    TStringList list;
    SplitDelimited(text, list, LineBreak, QChar(0));
    QStringList lines;
    lines.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        lines.append(list[i]);
    return lines;
}

void FlushRun(QString& pending, QStringList& runs, QString& levels, int level)
{
    if (pending.isEmpty())
        return;
    runs.append(pending);
    levels += QChar(u'0' + level);
    pending.clear();
}

QString ParseRichText(const QString& line, QStringList& runs)
{
    runs.clear();
    QString levels;
    QString pending;
    int level = rlNormal;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\') {
            if (i + 1 < line.size())
                pending += line[++i];
        } else if (level == rlNormal && (c == u'^' || c == u'_')) {
            FlushRun(pending, runs, levels, level);
            level = c == u'^' ? rlSuperscript : rlSubscript;
        } else if (level != rlNormal && c == u'@') {
            FlushRun(pending, runs, levels, level);
            level = rlNormal;
        } else {
            pending += c;
        }
    }
    FlushRun(pending, runs, levels, level);
    return levels;
}

namespace {

// The width of a line at a cell height of h device pixels.
int MeasureRichTextAt(TDrawPass& pass, const QString& line, const TFont& font, int h, int& supShift,
                      int& subShift)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    TCanvas& canvas = MeasureCanvas(pass);
    canvas.Font.Assign(font);
    canvas.Font.SetHeight(h);
    const int hs = TruncToInt(h * option.SmallRatio);

    QStringList runs;
    const QString levels = ParseRichText(line, runs);
    bool sup = false;
    bool sub = false;
    // Summed in doubles: the runs of a project's extreme size ratio are each as wide as an int
    // holds.
    double w = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const int level = levels[i].unicode() - u'0';
        canvas.Font.SetHeight(level == rlNormal ? h : hs);
        sup = sup || level == rlSuperscript;
        sub = sub || level == rlSubscript;
        w += canvas.TextWidth(runs[i]);
    }
    canvas.Font.SetHeight(h);
    if (font.Style() & fsItalic)
        w += h * ItalicSlant;
    if (sup)
        supShift = TruncToInt(hs * option.ShiftRatio);
    if (sub)
        subShift = TruncToInt(hs * option.ShiftRatio);
    return TruncToInt(w);
}

} // namespace

int MeasureRichText(TDrawPass& pass, const QString& line, const TFont& font, int& supShift, int& subShift,
                    double scale)
{
    return MeasureRichTextAt(pass, line, font, FontCellHeight(font, scale), supShift, subShift);
}

namespace {

// A scaled page point on the device, less the origin; computed in doubles and clamped, since a
// text raised by a project's extreme ratio stands at the end of the int range.
QPoint OnDevice(const TDrawPass& pass, QPoint p)
{
    return QPoint(TruncToInt(double(p.x()) - pass.DrawOrigin.x()), TruncToInt(double(p.y()) - pass.DrawOrigin.y()));
}

} // namespace

void DrawRotatedText(TDrawPass& pass, QPoint p, int angle, const QString& text)
{
    if (!pass.DrawCanvas)
        return;
    TCanvas& canvas = *pass.DrawCanvas;
    const TFont saved = canvas.Font;
    TLogFont logFont;
    FontToLogFont(logFont, saved, angle);
    canvas.Font.AssignLogFont(logFont);
    const QPoint at = OnDevice(pass, p);
    canvas.TextOut(at.x(), at.y(), text);
    canvas.Font = saved;
}

void DrawTextRun(TDrawPass& pass, QPoint& pen, int angle, const QString& text, int level)
{
    if (text.isEmpty() || !pass.DrawCanvas)
        return;
    TCanvas& canvas = *pass.DrawCanvas;
    const TDrawOption& option = CurrentDrawOption(pass);
    const int h = canvas.Font.Height();
    int shift = 0;
    if (level == rlSuperscript)
        shift = TruncToInt(-double(h) * option.ShiftRatio); // h may be the smallest int
    else if (level == rlSubscript)
        shift = TruncToInt(h * (1 / option.SmallRatio + option.ShiftRatio - 1));
    const QPoint start = pen;
    if (angle == 0) {
        const QPoint at = OnDevice(pass, QPoint(pen.x(), TruncToInt(double(pen.y()) + shift)));
        canvas.TextOut(at.x(), at.y(), text);
        pen = QPoint(TruncToInt(double(canvas.PenPos().x()) + pass.DrawOrigin.x()), start.y());
        return;
    }
    const double a = angle * Pi / 180;
    const double s = std::sin(a);
    const double c = std::cos(a);
    if (level != rlNormal)
        pen = QPoint(TruncToInt(shift * s + pen.x()), TruncToInt(shift * c + pen.y()));
    DrawRotatedText(pass, pen, angle, text);
    const double d = double(canvas.PenPos().x()) + pass.DrawOrigin.x() - pen.x();
    pen = QPoint(TruncToInt(start.x() + d * c), TruncToInt(start.y() - d * s));
}

namespace {

// Where a block goes: its lines and their widths, the line height and gap, the left top of
// the first line and the corners of the block (scaled page positions), and the device
// rectangle the caller gets back.
struct TRichTextLayout
{
    QStringList Lines;
    std::vector<double> Widths;
    double W = 0;
    int L = 0;
    int G = 0;
    double Sin = 0;
    double Cos = 1;
    QPoint T;
    QPoint Corners[4];
    TRect Result;
};

// Lays out a block whose comment is stripped and which is not empty; measures on the
// measuring canvas and draws nothing.
TRichTextLayout LayOutRichText(TDrawPass& pass, QPoint anchor, int origin, int angle, const QString& body,
                               const TFont& font, bool frame, int space, int maxWidth, int maxHeight)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    TRichTextLayout layout;

    // Measure every line at the font's cell height, or at the most a caller allows; the first
    // line's superscript raises the block, any line's subscript lowers it.
    layout.Lines = RichTextLines(body);
    const int n = int(layout.Lines.size());
    layout.Widths.resize(layout.Lines.size());
    double& W = layout.W;
    int F = 0;
    int S = 0;
    TFont sized(font);
    sized.SetHeight(FontCellHeight(font, pass.DrawScale));
    if (maxHeight > 0 && sized.Height() > maxHeight)
        sized.SetHeight(maxHeight);
    for (int i = 0; i < n; ++i) {
        int sup = 0;
        layout.Widths[i] = MeasureRichTextAt(pass, layout.Lines[i], font, sized.Height(), sup, S);
        if (i == 0)
            F = sup;
        W = std::max(W, layout.Widths[i]);
    }
    const int limit = maxWidth > 0 ? TruncToInt(maxWidth * pass.DrawScale) : 0;

    if (limit > 0 && W > limit && sized.Height() != 0) {
        // Glyph advances are whole pixels at every size, so a text does not shrink in
        // proportion to its font: it is measured again at the size it will be drawn at, a
        // pixel smaller each time until it fits (a title shrunk by the ratio alone came out
        // about 1 % wider than the sheet and was cut at its edge).
        int shrunk = TruncToInt(double(sized.Height()) * limit / W);
        for (; shrunk > 0; --shrunk) {
            W = 0;
            S = 0;
            for (int i = 0; i < n; ++i) {
                int sup = 0;
                layout.Widths[i] = MeasureRichTextAt(pass, layout.Lines[i], font, shrunk, sup, S);
                if (i == 0)
                    F = sup;
                W = std::max(W, layout.Widths[i]);
            }
            if (W <= limit)
                break;
        }
        sized.SetHeight(std::max(shrunk, 1));
    }

    layout.L = sized.Height();
    layout.G = TruncToInt(layout.L * option.LFratio + 0.5);
    const double H = double(layout.L) * n + double(layout.G) * (n - 1);
    const double a = angle * Pi / 180;
    const double s = layout.Sin = std::sin(a);
    const double c = layout.Cos = std::cos(a);

    // Left top of the block: the anchor less the row offset (down the text) and the column
    // offset (along the baseline).
    double rowOffset = 0;
    double columnOffset = 0;
    if (origin >= 0 && origin <= 8) {
        rowOffset = origin / 3 == 0 ? H : origin / 3 == 1 ? H / 2 : 0;
        columnOffset = origin % 3 == 0 ? 0 : origin % 3 == 1 ? W / 2 : W;
    }
    layout.T = QPoint(TruncToInt(anchor.x() - rowOffset * s - columnOffset * c),
                      TruncToInt(anchor.y() - rowOffset * c + columnOffset * s));
    const QPoint& T = layout.T;

    const double pad = frame ? space * pass.DrawScale : 0.0;
    const double across = W + 2 * pad;
    const double down = H + F + S + 2 * pad;
    const QPoint p0(TruncToInt(T.x() - (F + pad) * s - pad * c), TruncToInt(T.y() - (F + pad) * c + pad * s));
    const QPoint p1(TruncToInt(p0.x() + across * c), TruncToInt(p0.y() - across * s));
    const QPoint p3(TruncToInt(p0.x() + down * s), TruncToInt(p0.y() + down * c));
    const QPoint p2(TruncToInt(p3.x() + across * c), TruncToInt(p3.y() - across * s));
    layout.Corners[0] = p0;
    layout.Corners[1] = p1;
    layout.Corners[2] = p2;
    layout.Corners[3] = p3;

    // The block's bounding box is the least and most of its corners; one pixel larger on every
    // side, in device pixels. A corner may stand at the end of the int range (a raise of a
    // project's extreme ratio), so the box is widened in doubles and clamped where it becomes a
    // device rectangle again, never wrapped to the other end.
    int left = p0.x(), top = p0.y(), right = p0.x(), bottom = p0.y();
    for (const QPoint& p : layout.Corners) {
        left = std::min(left, p.x());
        top = std::min(top, p.y());
        right = std::max(right, p.x());
        bottom = std::max(bottom, p.y());
    }
    const double ox = pass.DrawOrigin.x();
    const double oy = pass.DrawOrigin.y();
    layout.Result = TRect(TruncToInt(double(left) - 1 - ox), TruncToInt(double(top) - 1 - oy),
                          TruncToInt(double(right) + 1 - ox), TruncToInt(double(bottom) + 1 - oy));
    return layout;
}

QPoint ScaledAnchor(TDrawPass& pass, QPoint point)
{
    return QPoint(TruncToInt(pass.DrawScale * point.x()), TruncToInt(pass.DrawScale * point.y()));
}

TRect EmptyAt(TDrawPass& pass, QPoint anchor)
{
    const QPoint at = OnDevice(pass, anchor);
    return TRect(at.x(), at.y(), at.x(), at.y());
}

} // namespace

TRect RichTextBounds(TDrawPass& pass, QPoint point, int origin, int angle, const QString& text,
                     const TFont& font, bool frame, int space, int maxWidth, int maxHeight)
{
    const QPoint anchor = ScaledAnchor(pass, point);
    const QString body = StripComment(text);
    if (body.isEmpty())
        return EmptyAt(pass, anchor);
    return LayOutRichText(pass, anchor, origin, angle, body, font, frame, space, maxWidth, maxHeight).Result;
}

int RichTextCellHeight(TDrawPass& pass, const QString& text, const TFont& font, int maxWidth, int maxHeight)
{
    const QString body = StripComment(text);
    if (body.isEmpty())
        return FontCellHeight(font, pass.DrawScale);
    return LayOutRichText(pass, QPoint(0, 0), 6, 0, body, font, false, 0, maxWidth, maxHeight).L;
}

TRect DrawRichText(TDrawPass& pass, QPoint point, int origin, int angle, const QString& text,
                   const TFont& font, bool clearBack, TColor backColour, bool frame, int frameWidth,
                   int space, int maxWidth, int maxHeight)
{
    const QPoint anchor = ScaledAnchor(pass, point);
    const QString body = StripComment(text);
    if (body.isEmpty() || !pass.DrawCanvas)
        return EmptyAt(pass, anchor);
    TCanvas& canvas = *pass.DrawCanvas;
    const TDrawOption& option = CurrentDrawOption(pass);
    const TRichTextLayout layout =
        LayOutRichText(pass, anchor, origin, angle, body, font, frame, space, maxWidth, maxHeight);
    const int n = int(layout.Lines.size());
    const int L = layout.L;
    const double s = layout.Sin;
    const double c = layout.Cos;

    canvas.Font.Assign(font);
    canvas.Font.SetHeight(L);
    canvas.Brush.Color = backColour;
    const TBrushStyle cellStyle = clearBack ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
    const auto corners = [&] {
        for (int i = 0; i < 4; ++i)
            pass.PointBuffer[i] = OnDevice(pass, layout.Corners[i]);
        return std::span<const QPoint>(pass.PointBuffer.data(), 4);
    };
    bool backLaid = false;
    if (frame) {
        canvas.Pen.Color = font.Color();
        SetPenWidth(pass, frameWidth);
        // The frame is filled exactly when the text cells are.
        canvas.Brush.Style = cellStyle;
        canvas.Polygon(corners());
        backLaid = true;
    } else if (n > 1 && !clearBack) {
        // A lowered run reaches into the line below and a raised one into the line above: cell
        // by cell, a later line would wipe them out. The background goes under the whole block
        // at once and the lines are written on it.
        const TPen pen = canvas.Pen;
        canvas.Pen.Style = TPenStyle::psClear;
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.Polygon(corners());
        canvas.Pen = pen;
        backLaid = true;
    }
    canvas.Brush.Style = backLaid && n > 1 ? TBrushStyle::bsClear : cellStyle;

    const int small = TruncToInt(L * option.SmallRatio);
    for (int i = 0; i < n; ++i) {
        const double down_i = (double(L) + layout.G) * i;
        double indent = 0;
        if (origin >= 0 && origin <= 8 && origin % 3 == 1)
            indent = (layout.W - layout.Widths[i]) / 2;
        else if (origin >= 0 && origin <= 8 && origin % 3 == 2)
            indent = layout.W - layout.Widths[i];
        QStringList runs;
        const QString levels = ParseRichText(layout.Lines[i], runs);
        QPoint pen(TruncToInt(layout.T.x() + indent * c + down_i * s),
                   TruncToInt(layout.T.y() - indent * s + down_i * c));
        for (qsizetype r = 0; r < runs.size(); ++r) {
            const int level = levels[r].unicode() - u'0';
            canvas.Font.SetHeight(level == rlNormal ? L : small);
            DrawTextRun(pass, pen, angle, runs[r], level);
        }
    }
    if (canvas.Font.Height() != L)
        canvas.Font.SetHeight(L);
    // The canvas keeps the style the text cells would have had.
    canvas.Brush.Style = cellStyle;
    if (pass.TextBoxSink)
        pass.TextBoxSink->push_back(layout.Result);
    return layout.Result;
}
