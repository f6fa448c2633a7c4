#include "tests/support/TextLayoutCheck.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kvtest {

namespace {

QPoint PointOf(const QString& text)
{
    const QStringList xy = text.split(QLatin1Char(','));
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint();
}

// The box around a cell of w x h whose left top is at p, turned counter-clockwise by the
// orientation (tenths of a degree) about that corner.
QRect TurnedBox(QPoint p, int w, int h, int orientation)
{
    const double a = orientation / 10.0 * std::numbers::pi / 180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // Along the baseline the device direction is (c, -s), down the text (s, c).
    const double xs[4] = {0, w * c, h * s, w * c + h * s};
    const double ys[4] = {0, -w * s, h * c, -w * s + h * c};
    const int left = int(std::lround(*std::min_element(xs, xs + 4)));
    const int right = int(std::lround(*std::max_element(xs, xs + 4)));
    const int top = int(std::lround(*std::min_element(ys, ys + 4)));
    const int bottom = int(std::lround(*std::max_element(ys, ys + 4)));
    return QRect(QPoint(p.x() + left, p.y() + top), QPoint(p.x() + right - 1, p.y() + bottom - 1));
}

QString Describe(const TRecordedText& text)
{
    return QStringLiteral("\"%1\" at %2,%3 %4x%5")
        .arg(text.Text)
        .arg(text.Box.left())
        .arg(text.Box.top())
        .arg(text.Box.width())
        .arg(text.Box.height());
}

// Whether b is the next run of the line a ends with: it starts where a ends along the row
// (or, on a line turned upright, along the column) and shares part of a's height.
bool Continues(const QRect& a, const QRect& b)
{
    const bool across = b.left() == a.right() + 1 && b.top() <= a.bottom() && a.top() <= b.bottom();
    const bool upward = b.bottom() == a.top() - 1 && b.left() <= a.right() && a.left() <= b.right();
    const bool downward = b.top() == a.bottom() + 1 && b.left() <= a.right() && a.left() <= b.right();
    return across || upward || downward;
}

} // namespace

QRect PageRect(QSize paperMm, double scale, QPoint origin)
{
    return QRect(origin, QSize(int(std::lround(paperMm.width() * 100 * scale)),
                               int(std::lround(paperMm.height() * 100 * scale))));
}

QRect A4Page()
{
    return PageRect(QSize(210, 297), 0.1);
}

std::vector<TRecordedText> RecordedTexts(const QStringList& lines)
{
    // TextOut x,y "text" size=WxH font("face",height,colour,style,charset,orientation) brush(colour,style)
    static const QRegularExpression textOut(
        QStringLiteral(R"re(^TextOut (-?\d+,-?\d+) "((?:[^"\\]|\\.)*)" size=(\d+)x(\d+) )re"
                       R"re(font\("(?:[^"\\]|\\.)*",(-?\d+),.*,(-?\d+)\) brush\([^,]*,(solid|clear)\))re"));
    // A block's background: a filled polygon drawn without a pen.
    static const QRegularExpression background(QStringLiteral(
        R"re(^Polygon ((?:-?\d+,-?\d+ )+)pen\([^,]*,\d+,clear,[^)]*\) brush\([^,]*,solid\))re"));
    std::vector<TRecordedText> texts;
    int groups = 0;
    int lastBackground = -1;
    for (const QString& line : lines) {
        const QRegularExpressionMatch b = background.match(line);
        if (b.hasMatch()) {
            QRect box;
            for (const QString& p : b.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QPoint at = PointOf(p);
                box = box.isNull() ? QRect(at, at) : box.united(QRect(at, at));
            }
            texts.push_back({QStringLiteral("(background)"), box, true, ++groups});
            lastBackground = int(texts.size()) - 1;
            continue;
        }
        const QRegularExpressionMatch m = textOut.match(line);
        if (!m.hasMatch())
            continue;
        const int w = m.captured(3).toInt();
        const int h = m.captured(4).toInt();
        if (w <= 0 || h <= 0)
            continue;
        const int orientation = m.captured(6).toInt();
        TRecordedText text{m.captured(2),
                           TurnedBox(PointOf(m.captured(1)), w, h, orientation),
                           m.captured(7) == QLatin1String("solid"),
                           ++groups,
                           m.captured(5).toInt(),
                           orientation};
        // Clear runs written on a background belong to its block.
        if (!text.Opaque && lastBackground >= 0 &&
            texts[std::size_t(lastBackground)].Box.adjusted(-1, -1, 1, 1).contains(text.Box))
            text.Group = texts[std::size_t(lastBackground)].Group;
        // A run written right after another and starting where that one ends (a raised
        // exponent after its number) is the same label.
        else if (!texts.empty() && Continues(texts.back().Box, text.Box))
            text.Group = texts.back().Group;
        texts.push_back(text);
    }
    return texts;
}

std::vector<QRect> RecordedFrames(const QStringList& lines)
{
    std::vector<QRect> frames;
    const std::vector<QRect> bands = RecordedFrameLines(lines);
    // Each frame is four bands in a row: top, right, bottom, left from its starting corner.
    for (std::size_t i = 0; i + 3 < bands.size(); i += 4) {
        QRect outer;
        for (std::size_t j = i; j < i + 4; ++j)
            outer = outer.united(bands[j]);
        const int half = (std::min(bands[i].height(), bands[i].width()) - 1) / 2;
        frames.push_back(outer.adjusted(half, half, -half, -half));
    }
    return frames;
}

std::vector<QRect> RecordedFrameLines(const QStringList& lines)
{
    static const QRegularExpression lineTo(
        QStringLiteral(R"(^LineTo (-?\d+,-?\d+) (-?\d+,-?\d+) pen\([^,]*,(\d+),)"));
    std::vector<QRect> bands;
    for (qsizetype i = 0; i + 4 < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("MoveTo ")))
            continue;
        const QPoint start = PointOf(lines[i].mid(7));
        std::vector<QRect> sides;
        QPoint at = start;
        for (qsizetype j = 1; j <= 4; ++j) {
            const QRegularExpressionMatch m = lineTo.match(lines[i + j]);
            if (!m.hasMatch() || PointOf(m.captured(1)) != at)
                break;
            const QPoint to = PointOf(m.captured(2));
            if (to == at || (to.x() != at.x() && to.y() != at.y()))
                break;
            const int half = std::max(1, m.captured(3).toInt()) / 2;
            sides.push_back(QRect(QPoint(std::min(at.x(), to.x()) - half, std::min(at.y(), to.y()) - half),
                                  QPoint(std::max(at.x(), to.x()) + half, std::max(at.y(), to.y()) + half)));
            at = to;
        }
        if (sides.size() == 4 && at == start)
            bands.insert(bands.end(), sides.begin(), sides.end());
    }
    return bands;
}

QStringList TextLayoutFaults(const QStringList& lines, const QRect& page)
{
    QStringList faults;
    const std::vector<TRecordedText> texts = RecordedTexts(lines);
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            if (texts[i].Group == texts[j].Group)
                continue;
            if (texts[i].Box.intersects(texts[j].Box))
                faults.append(QStringLiteral("%1 overlaps %2").arg(Describe(texts[i]), Describe(texts[j])));
            // Two pixels of white at least between two texts, else they read as one.
            else if (texts[i].Box.adjusted(-1, -1, 1, 1).intersects(texts[j].Box))
                faults.append(QStringLiteral("%1 touches %2").arg(Describe(texts[i]), Describe(texts[j])));
        }
    for (const TRecordedText& text : texts)
        if (text.Text != QLatin1String("(background)") && !page.contains(text.Box))
            faults.append(QStringLiteral("%1 leaves the page %2,%3 %4x%5")
                              .arg(Describe(text))
                              .arg(page.left())
                              .arg(page.top())
                              .arg(page.width())
                              .arg(page.height()));
    for (const QRect& band : RecordedFrameLines(lines))
        for (const TRecordedText& text : texts)
            if (text.Opaque && text.Box.intersects(band))
                faults.append(QStringLiteral("%1 lies across the frame line %2,%3-%4,%5")
                                  .arg(Describe(text))
                                  .arg(band.left())
                                  .arg(band.top())
                                  .arg(band.right())
                                  .arg(band.bottom()));
    return faults;
}

::testing::AssertionResult TextsKeepApart(const QStringList& lines, const QRect& page)
{
    const QStringList faults = TextLayoutFaults(lines, page);
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace kvtest
