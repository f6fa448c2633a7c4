#pragma once

#include "platform/gfx/CanvasDevice.h"
#include "platform/gfx/GraphicsTypes.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>
#include <span>

class TGraphic;

// Told of where a canvas puts its strokes and shapes while it is watched: each line segment
// with the pen's width, each filled or framed shape and each picture by its box, all in device
// pixels, with the clip rectangle in force (null for none).
class TCanvasCoverage
{
public:
    virtual ~TCanvasCoverage() = default;
    virtual void Segment(QPoint from, QPoint to, int penWidth, const TRect* clip) = 0;
    virtual void Box(const TRect& box, int penWidth, const TRect* clip) = 0;
};

// The drawing surface every part of the program draws through. The tools are plain members that
// the caller sets before a call; each call hands them with the call to the device, so the same
// drawing code paints a widget, a bitmap or a printer page, or records itself for a test.
// Without a device the canvas still measures text, and drawing calls do nothing.
class TCanvas
{
public:
    explicit TCanvas(TCanvasDevice* device = nullptr);

    TPen Pen;
    TBrush Brush;
    TFont Font;

    TCanvasDevice* Device() const { return m_device; }
    // Takes another device (not owned); the font takes the device's resolution.
    void SetDevice(TCanvasDevice* device);

    QPoint PenPos() const { return m_penPos; }
    void SetPenPos(QPoint point) { MoveTo(point.x(), point.y()); }
    void MoveTo(int x, int y);
    // Draws from the pen position to the point, the end pixel left out, and moves the pen there.
    void LineTo(int x, int y);
    void Polyline(std::span<const QPoint> points);
    void Polygon(std::span<const QPoint> points);
    void Rectangle(int left, int top, int right, int bottom) { Rectangle(TRect(left, top, right, bottom)); }
    void Rectangle(const TRect& bounds);
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    void Ellipse(int left, int top, int right, int bottom) { Ellipse(TRect(left, top, right, bottom)); }
    void Ellipse(const TRect& bounds);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

    // Draws one line of text with the left top of its cell at (x, y) and leaves the pen at
    // (x + its width, y), whatever the font's orientation.
    // A line longer than the device could show whole in any direction (its width and height
    // together, at least 8192 pixels) is taken, here and by the measures below, as its start
    // that the device can show: a name of megabytes costs what a page shows of it.
    void TextOut(int x, int y, const QString& text);
    int TextWidth(const QString& text) const;
    // The cell height of the font.
    int TextHeight(const QString& text) const;
    QSize TextExtent(const QString& text) const;
    // Text in a rectangle (word wrap, alignment, ellipsis, prefix handling); with tfCalcRect the
    // rectangle's right and bottom are set to what the text needs and nothing is drawn.
    // Returns the height of the text.
    int TextRect(TRect& rect, const QString& text, TTextFormat format);

    void Draw(int x, int y, const TGraphic& graphic);
    // False when the graphic could not be drawn.
    bool StretchDraw(const TRect& rect, const TGraphic& graphic);
    // Copies the pixels of part of another canvas here.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    // The primitive graphics use to put their pixels down.
    bool DrawImage(const TRect& dest, const QImage& image, const TRect& sourceRect);
    void DrawFocusRect(const TRect& rect);

    // The clip rectangle: the whole surface unless one has been set.
    TRect ClipRect() const;
    bool HasClipRect() const { return m_clip.has_value(); }
    void SetClipRect(const TRect& rect);
    void ResetClipRect();
    void Refresh();

    // Watches what the canvas draws from now on (null stops watching); the watcher is not owned.
    void SetCoverage(TCanvasCoverage* coverage) { m_coverage = coverage; }
    TCanvasCoverage* Coverage() const { return m_coverage; }

private:
    void Covers(QPoint from, QPoint to);
    void Covers(const TRect& box, int penWidth);

    TDrawState State() const;
    // The part of a line that is laid out: all of it but on a device it could never fit.
    QString Shown(const QString& text) const;

    TCanvasDevice* m_device = nullptr;
    QPoint m_penPos;
    std::optional<TRect> m_clip;
    TCanvasCoverage* m_coverage = nullptr;
};

// A picture that can be drawn on a canvas: bitmaps, loaded images, later metafiles.
class TGraphic
{
public:
    virtual ~TGraphic() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // Draws the whole graphic into the rectangle; false when that failed.
    virtual bool DrawOn(TCanvas& canvas, const TRect& rect) const = 0;
};
