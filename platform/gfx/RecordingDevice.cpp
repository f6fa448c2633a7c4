/*
 * Turns drawing calls into lines of text instead of pixels. Each drawing method builds its line
 * from small formatters for points, rectangles, pens, brushes and fonts, and appends it to one
 * list, so the order of the lines is the order of the calls. Expected listings built with the same
 * formatters depend on their exact spacing and punctuation, so a change to a format changes every
 * line that uses it.
 */
#include "platform/gfx/RecordingDevice.h"

namespace {

QString PointText(QPoint p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// Points are separated by single spaces, so (0,0) and (10,5) give "0,0 10,5". A count of zero
// gives an empty string, which leaves two spaces in a row in the recorded line.
QString PointsText(const QPoint* points, int count)
{
    QStringList parts;
    parts.reserve(count);
    for (int i = 0; i < count; ++i)
        parts.append(PointText(points[i]));
    return parts.join(QLatin1Char(' '));
}

const char* PenStyleName(TPenStyle style)
{
    switch (style) {
    case TPenStyle::psSolid:
        return "solid";
    case TPenStyle::psDash:
        return "dash";
    case TPenStyle::psDot:
        return "dot";
    case TPenStyle::psDashDot:
        return "dashdot";
    case TPenStyle::psDashDotDot:
        return "dashdotdot";
    case TPenStyle::psClear:
        return "clear";
    case TPenStyle::psInsideFrame:
        return "insideframe";
    }
    // Reached only by a value outside the styles named above; the switch has no default.
    return "?";
}

// Keeps a text on one line and its end recognisable, whatever quotes or line breaks it holds.
QString Quoted(const QString& text)
{
    QString out = text;
    // Backslashes have to be doubled first. Done last, this step would also double the ones the
    // other replacements add, and a quote would come out as two backslashes and a quote.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    out.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

// Every mode except pmNot is written as "copy", so other modes can't be told apart in a listing.
QString PenText(const TPen& pen)
{
    return QStringLiteral("pen(%1,%2,%3,%4)")
        .arg(ColorToString(pen.Color))
        .arg(pen.Width)
        .arg(QLatin1String(PenStyleName(pen.Style)))
        .arg(pen.Mode == TPenMode::pmNot ? QLatin1String("not") : QLatin1String("copy"));
}

// Only bsClear is written as "clear"; every other style reads "solid". The colour is written for a
// clear brush too.
QString BrushText(const TBrush& brush)
{
    return QStringLiteral("brush(%1,%2)")
        .arg(ColorToString(brush.Color))
        .arg(brush.Style == TBrushStyle::bsClear ? QLatin1String("clear") : QLatin1String("solid"));
}

QString FontText(const TFontData& font)
{
    // Letters are added in the fixed order B, I, U, S, so bold with underline gives "BU". With no
    // style set, nothing stands between the two commas.
    QString style;
    if (font.Style & fsBold)
        style += QLatin1Char('B');
    if (font.Style & fsItalic)
        style += QLatin1Char('I');
    if (font.Style & fsUnderline)
        style += QLatin1Char('U');
    if (font.Style & fsStrikeOut)
        style += QLatin1Char('S');
    // Joined, not substituted: a face name may hold a percent sign.
    return QStringLiteral("font(") + Quoted(font.Name) + QLatin1Char(',') + QString::number(font.Height) +
           QLatin1Char(',') + ColorToString(font.Color) + QLatin1Char(',') + style + QLatin1Char(',') +
           QString::number(int(font.Charset)) + QLatin1Char(',') + QString::number(font.Orientation) +
           QLatin1Char(')');
}

// Writes the edges as left, top, right, bottom, not as a width and height: a rectangle from 10,20
// to 110,70 gives "10,20,110,70".
QString RectText(const TRect& rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.Left).arg(rect.Top).arg(rect.Right).arg(rect.Bottom);
}

// A resolution of zero or less is replaced by 96, so PixelsPerInch is always positive. The size is
// kept as given.
TRecordingDevice::TRecordingDevice(QSize size, int pixelsPerInch)
    : m_size(size), m_pixelsPerInch(pixelsPerInch > 0 ? pixelsPerInch : 96)
{
}

QString TRecordingDevice::Text() const
{
    QString out;
    // The line feed follows the last line as well, and a recording without lines gives an empty
    // string.
    for (const QString& line : m_lines)
        out += line + QLatin1Char('\n');
    return out;
}

void TRecordingDevice::MoveTo(QPoint point)
{
    // Only logged: no pen position is kept, because LineTo is given both of its ends.
    m_lines.append(QStringLiteral("MoveTo %1").arg(PointText(point)));
}

void TRecordingDevice::LineTo(const TDrawState& state, QPoint from, QPoint to)
{
    m_lines.append(QStringLiteral("LineTo %1 %2 %3").arg(PointText(from), PointText(to), PenText(state.Pen)));
}

void TRecordingDevice::Polyline(const TDrawState& state, const QPoint* points, int count)
{
    m_lines.append(QStringLiteral("Polyline %1 %2").arg(PointsText(points, count), PenText(state.Pen)));
}

void TRecordingDevice::Polygon(const TDrawState& state, const QPoint* points, int count)
{
    m_lines.append(QStringLiteral("Polygon %1 %2 %3")
                       .arg(PointsText(points, count), PenText(state.Pen), BrushText(state.Brush)));
}

void TRecordingDevice::Rectangle(const TDrawState& state, const TRect& bounds)
{
    m_lines.append(QStringLiteral("Rectangle %1 %2 %3")
                       .arg(RectText(bounds), PenText(state.Pen), BrushText(state.Brush)));
}

void TRecordingDevice::Ellipse(const TDrawState& state, const TRect& bounds)
{
    m_lines.append(
        QStringLiteral("Ellipse %1 %2 %3").arg(RectText(bounds), PenText(state.Pen), BrushText(state.Brush)));
}

void TRecordingDevice::Chord(const TDrawState& state, const TRect& bounds, QPoint start, QPoint end)
{
    // Passing all five strings in one arg call fills the places in a single pass, so an inserted
    // text is not searched for further place marks.
    m_lines.append(QStringLiteral("Chord %1 %2 %3 %4 %5")
                       .arg(RectText(bounds), PointText(start), PointText(end), PenText(state.Pen),
                            BrushText(state.Brush)));
}

void TRecordingDevice::FillRect(const TBrush& brush, const TRect& rect)
{
    m_lines.append(QStringLiteral("FillRect %1 %2").arg(RectText(rect), BrushText(brush)));
}

void TRecordingDevice::FrameRect(const TBrush& brush, const TRect& rect)
{
    m_lines.append(QStringLiteral("FrameRect %1 %2").arg(RectText(rect), BrushText(brush)));
}

// Of the shaped text only its width and height are recorded, so two layouts with equal sizes give
// the same line.
void TRecordingDevice::TextOut(const TDrawState& state, QPoint cellLeftTop, const QString& text,
                               const TShapedText& shaped, const TRect* clip)
{
    // Joined, not substituted: the text itself may hold "%1".
    QString line = QStringLiteral("TextOut ") + PointText(cellLeftTop) + QLatin1Char(' ') + Quoted(text) +
                   QStringLiteral(" size=") + QString::number(shaped.Width) + QLatin1Char('x') +
                   QString::number(shaped.Height) + QLatin1Char(' ') + FontText(state.Font) +
                   QLatin1Char(' ') + BrushText(state.Brush);
    // The clip part is left out when there is no clip, so such a line ends with the brush.
    if (clip)
        line += QStringLiteral(" clip=%1").arg(RectText(*clip));
    m_lines.append(line);
}

bool TRecordingDevice::DrawImage(const TRect& dest, const QImage& image, const TRect& source)
{
    // The first arg call fills %1 and %2, and the next two fill the lowest places left, %3 and
    // then %4. Only the image's size is recorded, not its pixels.
    m_lines.append(QStringLiteral("DrawImage %1 from %2 image=%3x%4")
                       .arg(RectText(dest), RectText(source))
                       .arg(image.width())
                       .arg(image.height()));
    // Decided by the image alone. A null image is still recorded, as image=0x0, but returns false.
    return !image.isNull();
}

void TRecordingDevice::DrawFocusRect(const TRect& rect)
{
    m_lines.append(QStringLiteral("DrawFocusRect %1").arg(RectText(rect)));
}

void TRecordingDevice::SetClipRect(const TRect* rect)
{
    // A null rectangle is written as "none", so taking the clip away shows in the listing too.
    m_lines.append(rect ? QStringLiteral("ClipRect %1").arg(RectText(*rect))
                        : QStringLiteral("ClipRect none"));
}

QImage TRecordingDevice::Grab(const TRect& rect)
{
    m_lines.append(QStringLiteral("Grab %1").arg(RectText(rect)));
    // There are no pixels to hand back, so the caller gets a null image whatever the rectangle.
    return QImage();
}

void TRecordingDevice::Refresh()
{
    m_lines.append(QStringLiteral("Refresh"));
}
