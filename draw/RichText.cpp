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

int MeasureRichText(const QString& line, const TFont& font, int& supShift, int& subShift, double scale)
{
    const TDrawOption& option = CurrentDrawOption();
    TCanvas& canvas = MeasureCanvas();
    canvas.Font.Assign(font);
    canvas.Font.SetHeight(FontCellHeight(font, scale));
    const int h = canvas.Font.Height();
    const int hs = TruncToInt(h * option.SmallRatio);

    QStringList runs;
    const QString levels = ParseRichText(line, runs);
    bool sup = false;
    bool sub = false;
    int w = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const int level = levels[i].unicode() - u'0';
        canvas.Font.SetHeight(level == rlNormal ? h : hs);
        sup = sup || level == rlSuperscript;
        sub = sub || level == rlSubscript;
        w += canvas.TextWidth(runs[i]);
    }
    canvas.Font.SetHeight(h);
    if (font.Style() & fsItalic)
        w = TruncToInt(h * ItalicSlant + w);
    if (sup)
        supShift = TruncToInt(hs * option.ShiftRatio);
    if (sub)
        subShift = TruncToInt(hs * option.ShiftRatio);
    return w;
}

void DrawRotatedText(QPoint p, int angle, const QString& text)
{
    if (!DrawCanvas)
        return;
    TCanvas& canvas = *DrawCanvas;
    const TFont saved = canvas.Font;
    TLogFont logFont;
    FontToLogFont(logFont, saved, angle);
    canvas.Font.AssignLogFont(logFont);
    canvas.TextOut(p.x() - DrawOrigin.x(), p.y() - DrawOrigin.y(), text);
    canvas.Font = saved;
}

void DrawTextRun(QPoint& pen, int angle, const QString& text, int level)
{
    if (text.isEmpty() || !DrawCanvas)
        return;
    TCanvas& canvas = *DrawCanvas;
    const TDrawOption& option = CurrentDrawOption();
    const int h = canvas.Font.Height();
    int shift = 0;
    if (level == rlSuperscript)
        shift = TruncToInt(-h * option.ShiftRatio);
    else if (level == rlSubscript)
        shift = TruncToInt(h * (1 / option.SmallRatio + option.ShiftRatio - 1));
    const QPoint start = pen;
    if (angle == 0) {
        canvas.TextOut(pen.x() - DrawOrigin.x(), pen.y() + shift - DrawOrigin.y(), text);
        pen = QPoint(canvas.PenPos().x() + DrawOrigin.x(), start.y());
        return;
    }
    const double a = angle * Pi / 180;
    const double s = std::sin(a);
    const double c = std::cos(a);
    if (level != rlNormal)
        pen = QPoint(TruncToInt(shift * s + pen.x()), TruncToInt(shift * c + pen.y()));
    DrawRotatedText(pen, angle, text);
    const int d = canvas.PenPos().x() + DrawOrigin.x() - pen.x();
    pen = QPoint(TruncToInt(start.x() + d * c), TruncToInt(start.y() - d * s));
}

TRect DrawRichText(QPoint point, int origin, int angle, const QString& text, const TFont& font,
                   bool clearBack, TColor backColour, bool frame, int frameWidth, int space, int maxWidth)
{
    const QPoint anchor(TruncToInt(DrawScale * point.x()), TruncToInt(DrawScale * point.y()));
    TRect result(anchor.x() - DrawOrigin.x(), anchor.y() - DrawOrigin.y(), anchor.x() - DrawOrigin.x(),
                 anchor.y() - DrawOrigin.y());
    const QString body = StripComment(text);
    if (body.isEmpty() || !DrawCanvas)
        return result;
    TCanvas& canvas = *DrawCanvas;
    const TDrawOption& option = CurrentDrawOption();

    // Measure every line; the first line's superscript raises the block, any line's subscript
    // lowers it.
    const QStringList lines = RichTextLines(body);
    const int n = int(lines.size());
    std::vector<double> widths(lines.size());
    double W = 0;
    int F = 0;
    int S = 0;
    for (int i = 0; i < n; ++i) {
        int sup = 0;
        widths[i] = MeasureRichText(lines[i], font, sup, S, DrawScale);
        if (i == 0)
            F = sup;
        W = std::max(W, widths[i]);
    }
    const int limit = maxWidth > 0 ? TruncToInt(maxWidth * DrawScale) : 0;

    canvas.Font.Assign(font);
    canvas.Font.SetHeight(FontCellHeight(font, DrawScale));
    if (limit > 0 && W > limit && canvas.Font.Height() != 0) {
        const int h = canvas.Font.Height();
        const int shrunk = TruncToInt(double(h) * limit / W);
        const double ratio = double(shrunk) / h;
        canvas.Font.SetHeight(shrunk);
        W = TruncToInt(ratio * W);
        for (double& w : widths)
            w = TruncToInt(ratio * w);
    }

    canvas.Brush.Color = backColour;
    const int L = canvas.Font.Height();
    const int G = TruncToInt(L * option.LFratio + 0.5);
    const double H = double(L) * n + double(G) * (n - 1);
    const double a = angle * Pi / 180;
    const double s = std::sin(a);
    const double c = std::cos(a);

    // Left top of the block: the anchor less the row offset (down the text) and the column
    // offset (along the baseline).
    double rowOffset = 0;
    double columnOffset = 0;
    if (origin >= 0 && origin <= 8) {
        rowOffset = origin / 3 == 0 ? H : origin / 3 == 1 ? H / 2 : 0;
        columnOffset = origin % 3 == 0 ? 0 : origin % 3 == 1 ? W / 2 : W;
    }
    const QPoint T(TruncToInt(anchor.x() - rowOffset * s - columnOffset * c),
                   TruncToInt(anchor.y() - rowOffset * c + columnOffset * s));

    const double pad = frame ? space * DrawScale : 0.0;
    const double across = W + 2 * pad;
    const double down = H + F + S + 2 * pad;
    const QPoint p0(TruncToInt(T.x() - (F + pad) * s - pad * c), TruncToInt(T.y() - (F + pad) * c + pad * s));
    const QPoint p1(TruncToInt(p0.x() + across * c), TruncToInt(p0.y() - across * s));
    const QPoint p3(TruncToInt(p0.x() + down * s), TruncToInt(p0.y() + down * c));
    const QPoint p2(TruncToInt(p3.x() + across * c), TruncToInt(p3.y() - across * s));

    if (angle > 0 && angle <= 90)
        result = TRect(p0.x(), p1.y(), p2.x(), p3.y());
    else if (angle > 90 && angle <= 180)
        result = TRect(p1.x(), p2.y(), p3.x(), p0.y());
    else if (angle >= -90 && angle < 0)
        result = TRect(p3.x(), p0.y(), p1.x(), p2.y());
    else if (angle >= -180 && angle < -90)
        result = TRect(p2.x(), p3.y(), p0.x(), p1.y());
    else
        result = TRect(p0.x(), p0.y(), p2.x(), p2.y());

    const TBrushStyle cellStyle = clearBack ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
    if (frame) {
        canvas.Pen.Color = font.Color();
        SetPenWidth(frameWidth);
        // The frame is filled exactly when the text cells are.
        canvas.Brush.Style = cellStyle;
        PointBuffer[0] = p0 - DrawOrigin;
        PointBuffer[1] = p1 - DrawOrigin;
        PointBuffer[2] = p2 - DrawOrigin;
        PointBuffer[3] = p3 - DrawOrigin;
        canvas.Polygon(std::span<const QPoint>(PointBuffer.data(), 4));
    }
    result = TRect(result.Left - 1, result.Top - 1, result.Right + 1, result.Bottom + 1);
    canvas.Brush.Style = cellStyle;

    const int small = TruncToInt(L * option.SmallRatio);
    for (int i = 0; i < n; ++i) {
        const double down_i = double(L + G) * i;
        double indent = 0;
        if (origin >= 0 && origin <= 8 && origin % 3 == 1)
            indent = (W - widths[i]) / 2;
        else if (origin >= 0 && origin <= 8 && origin % 3 == 2)
            indent = W - widths[i];
        QStringList runs;
        const QString levels = ParseRichText(lines[i], runs);
        QPoint pen(TruncToInt(T.x() + indent * c + down_i * s), TruncToInt(T.y() - indent * s + down_i * c));
        for (qsizetype r = 0; r < runs.size(); ++r) {
            const int level = levels[r].unicode() - u'0';
            canvas.Font.SetHeight(level == rlNormal ? L : small);
            DrawTextRun(pen, angle, runs[r], level);
        }
    }
    if (canvas.Font.Height() != L)
        canvas.Font.SetHeight(L);
    return TRect(result.Left - DrawOrigin.x(), result.Top - DrawOrigin.y(), result.Right - DrawOrigin.x(),
                 result.Bottom - DrawOrigin.y());
}
