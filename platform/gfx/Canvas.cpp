/*
 * Passes drawing calls to a device together with the current pen, brush and font, and reports the
 * area that lines, shapes and images touch to a coverage record if one is set. Device and coverage
 * are independent: without a device most calls still keep the pen position and the coverage up to
 * date. Pen position and clip are held here as well as sent to the device, because coverage and
 * text layout need them. Text is cut to what can be seen before it is shaped, so very long strings
 * stay cheap.
 */
#include "platform/gfx/Canvas.h"

#include "platform/gfx/TextFit.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <vector>

namespace {

// "&&" stands for one ampersand; a single one only marks the next character.
QString StripPrefixes(const QString& text)
{
    // "A&&B &C" becomes "A&B C"; a single ampersand at the very end is simply dropped.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// The end of the paragraph that starts at `from`, and where the next one starts (past a line
// feed, a carriage return, or the pair of them).
qsizetype ParagraphEnd(QStringView text, qsizetype from, qsizetype& next)
{
    qsizetype end = from;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    // At the end of the text this gives size + 1, one past the last valid start, which is what
    // ends the loop in TextRect. "a\r\nb" gives end 1 and next 3; a text ending in a line feed
    // still has one empty paragraph after it.
    next = end + 1;
    if (end < text.size() && text[end] == u'\r' && next < text.size() && text[next] == u'\n')
        ++next;
    return end;
}

// Breaks a paragraph at blanks so that each line fits; a word wider than the line stays whole
// (and is only ever seen up to the line's width). At most `maxLines` lines are made: the rest
// of a long paragraph is never laid out.
QStringList WrapParagraph(const TFontData& font, QStringView paragraph, int width, qsizetype maxLines)
{
    const TTextMeasure measure = MeasureOf(font);
    QStringList lines;
    QString line;
    qsizetype i = 0;
    const qsizetype n = paragraph.size();
    while (i < n && lines.size() < maxLines) {
        qsizetype start = i;
        while (i < n && paragraph[i] != u' ')
            ++i;
        const qsizetype wordEnd = i;
        while (i < n && paragraph[i] == u' ')
            ++i;
        // What lies past the width of one line is never shown, of the word or of its blanks.
        QString word = ShownPart(paragraph.mid(start, wordEnd - start), width, TShownSide::Start);
        word += QString(std::min<qsizetype>(i - wordEnd, ShownUnits(width)), u' ');
        const QString candidate = line + word;
        // The blanks after the last word do not count towards the width. The test for an empty
        // line keeps a first word that is too wide from leaving an empty line above it.
        if (!line.isEmpty() && !FitsRoom(QStringView(candidate).trimmed(), width, measure)) {
            lines.append(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    // An empty paragraph gives one empty line here, so with maxLines of at least 1 the result is
    // never empty; TextRect relies on that when it takes the last line.
    if (lines.size() < maxLines)
        lines.append(line);
    for (QString& l : lines) {
        while (l.endsWith(u' '))
            l.chop(1);
    }
    return lines;
}

// Rectangles that do not meet give a result whose Right is less than Left or Bottom less than Top;
// it is not normalised.
TRect Intersect(const TRect& a, const TRect& b)
{
    return TRect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom));
}

} // namespace

TCanvas::TCanvas(TCanvasDevice* device)
{
    SetDevice(device);
}

// The font takes the new device's resolution, and keeps its old one when the device is null. The
// clip held here is forgotten, so ClipRect then answers the whole device.
void TCanvas::SetDevice(TCanvasDevice* device)
{
    m_device = device;
    if (m_device)
        Font.SetPixelsPerInch(m_device->PixelsPerInch());
    m_clip.reset();
}

// Put together anew for each drawing call, so a change to Pen, Brush or Font takes effect with the
// next call.
TDrawState TCanvas::State() const
{
    return TDrawState{Pen, Brush, Font.Data()};
}

// A clear pen leaves no mark, so its segments are not reported.
void TCanvas::Covers(QPoint from, QPoint to)
{
    if (m_coverage && Pen.Style != TPenStyle::psClear)
        m_coverage->Segment(from, to, Pen.Width, m_clip ? &*m_clip : nullptr);
}

// The pen style is not asked here; callers that draw with the brush alone pass a pen width of 0.
void TCanvas::Covers(const TRect& box, int penWidth)
{
    if (m_coverage)
        m_coverage->Box(box, penWidth, m_clip ? &*m_clip : nullptr);
}

void TCanvas::MoveTo(int x, int y)
{
    m_penPos = QPoint(x, y);
    if (m_device)
        m_device->MoveTo(m_penPos);
}

void TCanvas::LineTo(int x, int y)
{
    const QPoint to(x, y);
    if (m_device)
        m_device->LineTo(State(), m_penPos, to);
    Covers(m_penPos, to);
    // Moved last, because the device and the coverage both need the old position as the start of
    // the line.
    m_penPos = to;
}

void TCanvas::Polyline(std::span<const QPoint> points)
{
    if (m_device && !points.empty())
        m_device->Polyline(State(), points.data(), int(points.size()));
    // n points make n - 1 segments, so none or one reports nothing. The pen position stays where
    // it was.
    if (m_coverage)
        for (std::size_t i = 1; i < points.size(); ++i)
            Covers(points[i - 1], points[i]);
}

void TCanvas::Polygon(std::span<const QPoint> points)
{
    if (m_device && !points.empty())
        m_device->Polygon(State(), points.data(), int(points.size()));
    if (m_coverage && !points.empty()) {
        // Coverage gets the bounding box, not the outline: (10,5), (30,25), (20,40) report 10, 5,
        // 30, 40. It starts from the first point, hence the test for an empty span.
        TRect box(points[0].x(), points[0].y(), points[0].x(), points[0].y());
        for (const QPoint& p : points) {
            box.Left = std::min(box.Left, p.x());
            box.Top = std::min(box.Top, p.y());
            box.Right = std::max(box.Right, p.x());
            box.Bottom = std::max(box.Bottom, p.y());
        }
        Covers(box, Pen.Width);
    }
}

void TCanvas::Rectangle(const TRect& bounds)
{
    if (m_device)
        m_device->Rectangle(State(), bounds);
    Covers(bounds, Pen.Width);
}

void TCanvas::FillRect(const TRect& rect)
{
    if (m_device)
        m_device->FillRect(Brush, rect);
    Covers(rect, 0);
}

void TCanvas::FrameRect(const TRect& rect)
{
    if (m_device)
        m_device->FrameRect(Brush, rect);
    Covers(rect, 0);
}

void TCanvas::Ellipse(const TRect& bounds)
{
    if (m_device)
        m_device->Ellipse(State(), bounds);
    Covers(bounds, Pen.Width);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (m_device)
        m_device->Chord(State(), TRect(x1, y1, x2, y2), QPoint(x3, y3), QPoint(x4, y4));
    // The box is that of the whole ellipse, so it can be larger than the part the chord cuts off.
    Covers(TRect(x1, y1, x2, y2), Pen.Width);
}

QString TCanvas::Shown(const QString& text) const
{
    // A device of no known size (a painter on a picture) or a small one still lays out lines
    // of thousands of characters whole.
    constexpr int LeastRoom = 8192;
    // Without a device QSize() is -1 by -1, which the maxima below turn into 0. Width plus height
    // is at least as long as any straight line across the device: 6000 by 5000 gives room for
    // 11000, 3000 by 2000 the least room of 8192.
    const QSize size = m_device ? m_device->Size() : QSize();
    return ShownPart(text, std::max(LeastRoom, std::max(0, size.width()) + std::max(0, size.height())),
                     TShownSide::Start);
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    const QString shown = Shown(text);
    const TShapedText shaped = ShapeText(Font.Data(), shown);
    if (m_device && !shown.isEmpty())
        m_device->TextOut(State(), QPoint(x, y), shown, shaped, nullptr);
    // A text written at the far end of the device's range leaves the pen at that end, not
    // wrapped round to the other.
    const long long after = static_cast<long long>(x) + shaped.Width;
    m_penPos = QPoint(int(std::clamp<long long>(after, INT_MIN, INT_MAX)), y);
    // Keeps the device's own position in step with the one held here.
    if (m_device)
        m_device->MoveTo(m_penPos);
}

// Measures the same cut text that TextOut draws, so the width matches the distance TextOut moves
// the pen.
int TCanvas::TextWidth(const QString& text) const
{
    return ShapeText(Font.Data(), Shown(text)).Width;
}

int TCanvas::TextHeight(const QString& text) const
{
    return ShapeText(Font.Data(), Shown(text)).Height;
}

QSize TCanvas::TextExtent(const QString& text) const
{
    const TShapedText shaped = ShapeText(Font.Data(), Shown(text));
    return QSize(shaped.Width, shaped.Height);
}

// Returns the height of the lines laid out. With tfCalcRect it draws nothing and fits the
// rectangle to the text instead; otherwise lines below the clip are neither laid out nor counted
// in the height.
int TCanvas::TextRect(TRect& rect, const QString& text, TTextFormat format)
{
    const TFontData& font = Font.Data();
    const QString body = (format & tfNoPrefix) ? text : StripPrefixes(text);
    const int width = rect.Width();
    const int lineHeight = RealizeFont(font).CellHeight;
    const bool calc = (format & tfCalcRect) != 0;
    TRect clip = rect;
    if (m_clip)
        clip = Intersect(clip, *m_clip);
    // A drawing lays out only the lines that reach into the clip, and of each line what its
    // width shows: a cell of megabytes costs what the cell shows.
    const qsizetype maxLines =
        calc ? std::numeric_limits<qsizetype>::max()
             : std::max<qsizetype>(0, (qsizetype(clip.Bottom) - rect.Top + lineHeight - 1) / std::max(lineHeight, 1));
    // The part kept is the one the alignment leaves in view; tfRight wins over tfCenter, as it
    // does when x is chosen below.
    const TShownSide side = (format & tfRight)    ? TShownSide::End
                            : (format & tfCenter) ? TShownSide::Middle
                                                  : TShownSide::Start;
    const bool elide = (format & (tfEndEllipsis | tfWordEllipsis)) != 0;
    QStringList lines;
    // The test is <= so that an empty text still makes one empty line and has the height of one.
    for (qsizetype from = 0, next = 0; from <= body.size() && lines.size() < maxLines; from = next) {
        const QStringView paragraph = QStringView(body).mid(from, ParagraphEnd(body, from, next) - from);
        if (format & tfWordBreak)
            lines.append(WrapParagraph(font, paragraph, width, maxLines - lines.size()));
        else if (calc && !elide)
            lines.append(paragraph.toString());
        else
            lines.append(elide ? QString() : ShownPart(paragraph, width, side));
        if (elide) {
            // An unwrapped line is cut from the whole paragraph; a wrapped one from itself.
            QString& last = lines.back();
            last = ElideEnd((format & tfWordBreak) ? QStringView(last) : paragraph, width, MeasureOf(font));
        }
    }
    const int height = lineHeight * int(lines.size());

    if (calc) {
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, ShapeText(font, line).Width);
        // Left and Top stay; Right and Bottom move to the widest line and the total height.
        rect.Right = rect.Left + widest;
        rect.Bottom = rect.Top + height;
        return height;
    }
    if (!m_device)
        return height;

    const TDrawState state = State();
    int y = rect.Top;
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            const TShapedText shaped = ShapeText(font, line);
            int x = rect.Left;
            if (format & tfRight)
                x = rect.Right - shaped.Width;
            else if (format & tfCenter)
                x = rect.Left + (width - shaped.Width) / 2;
            m_device->TextOut(state, QPoint(x, y), line, shaped, &clip);
        }
        // Empty lines draw nothing but still take their height.
        y += lineHeight;
    }
    return height;
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic)
{
    graphic.DrawOn(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

bool TCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic)
{
    return graphic.DrawOn(*this, rect);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
    if (!m_device || !source.m_device)
        return;
    // The pixels are taken into an image of their own before anything is drawn, so the image is
    // read from 0, 0 and not from the corner of sourceRect.
    const QImage pixels = source.m_device->Grab(sourceRect);
    if (!pixels.isNull())
        m_device->DrawImage(dest, pixels, Bounds(0, 0, pixels.width(), pixels.height()));
    Covers(dest, 0);
}

bool TCanvas::DrawImage(const TRect& dest, const QImage& image, const TRect& sourceRect)
{
    // Reported before drawing and whatever its outcome; the result is false without a device.
    Covers(dest, 0);
    return m_device && m_device->DrawImage(dest, image, sourceRect);
}

void TCanvas::DrawFocusRect(const TRect& rect)
{
    if (m_device)
        m_device->DrawFocusRect(rect);
}

TRect TCanvas::ClipRect() const
{
    if (m_clip)
        return *m_clip;
    // With neither clip nor device, Right and Bottom come out as -1.
    const QSize size = m_device ? m_device->Size() : QSize();
    return TRect(0, 0, size.width(), size.height());
}

void TCanvas::SetClipRect(const TRect& rect)
{
    // Kept even without a device, since coverage and TextRect read it from here.
    m_clip = rect;
    if (m_device)
        m_device->SetClipRect(&rect);
}

void TCanvas::ResetClipRect()
{
    m_clip.reset();
    if (m_device)
        m_device->SetClipRect(nullptr);
}

void TCanvas::Refresh()
{
    if (m_device)
        m_device->Refresh();
}
