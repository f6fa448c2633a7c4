#pragma once

#include "platform/gfx/CanvasDevice.h"

#include <QStringList>

// Writes every call it receives as one line of text with the tools it was drawn with, so a test
// can compare what a piece of drawing code did with an expected listing. Text is measured with
// the same layout as on every painting device.
class TRecordingDevice : public TCanvasDevice
{
public:
    explicit TRecordingDevice(QSize size = QSize(1000, 1000), int pixelsPerInch = 96);

    const QStringList& Lines() const { return m_lines; }
    // The lines joined, each ending with a line feed.
    QString Text() const;
    void Clear() { m_lines.clear(); }

    int PixelsPerInch() const override { return m_pixelsPerInch; }
    QSize Size() const override { return m_size; }
    void MoveTo(QPoint point) override;
    void LineTo(const TDrawState& state, QPoint from, QPoint to) override;
    void Polyline(const TDrawState& state, const QPoint* points, int count) override;
    void Polygon(const TDrawState& state, const QPoint* points, int count) override;
    void Rectangle(const TDrawState& state, const TRect& bounds) override;
    void Ellipse(const TDrawState& state, const TRect& bounds) override;
    void Chord(const TDrawState& state, const TRect& bounds, QPoint start, QPoint end) override;
    void FillRect(const TBrush& brush, const TRect& rect) override;
    void FrameRect(const TBrush& brush, const TRect& rect) override;
    void TextOut(const TDrawState& state, QPoint cellLeftTop, const QString& text, const TShapedText& shaped,
                 const TRect* clip) override;
    bool DrawImage(const TRect& dest, const QImage& image, const TRect& source) override;
    void DrawFocusRect(const TRect& rect) override;
    void SetClipRect(const TRect* rect) override;
    QImage Grab(const TRect& rect) override;
    void Refresh() override;

private:
    QSize m_size;
    int m_pixelsPerInch;
    QStringList m_lines;
};

// The text forms the recording uses, for tests that build expected lines.
QString PenText(const TPen& pen);
QString BrushText(const TBrush& brush);
QString FontText(const TFontData& font);
QString RectText(const TRect& rect);
