#pragma once

#include "platform/gfx/GraphicsTypes.h"
#include "platform/gfx/TextShaper.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

// What a canvas holds when it hands a call to its device.
struct TDrawState
{
    TPen Pen;
    TBrush Brush;
    TFontData Font;
};

// The surface a canvas draws on, spoken to one call at a time at the level a metafile records.
// Positions are device pixels; rectangles have their right and bottom edges outside. The canvas
// has already done the work that must be the same everywhere (text layout, flag handling), so a
// device only renders or records what it is given.
class TCanvasDevice
{
public:
    virtual ~TCanvasDevice() = default;

    // Resolution used to turn font sizes in points into pixel heights.
    virtual int PixelsPerInch() const = 0;
    virtual QSize Size() const = 0;

    // The current position moved without drawing; painting devices ignore it.
    virtual void MoveTo(QPoint point) = 0;
    // A line from one point to the next; with a one-pixel pen the end pixel is left out.
    virtual void LineTo(const TDrawState& state, QPoint from, QPoint to) = 0;
    virtual void Polyline(const TDrawState& state, const QPoint* points, int count) = 0;
    virtual void Polygon(const TDrawState& state, const QPoint* points, int count) = 0;
    // Outlines lie inside the bounds; the inside is filled with the brush.
    virtual void Rectangle(const TDrawState& state, const TRect& bounds) = 0;
    virtual void Ellipse(const TDrawState& state, const TRect& bounds) = 0;
    // The ellipse's segment cut off by the chord from the radial through start counter-clockwise
    // to the radial through end.
    virtual void Chord(const TDrawState& state, const TRect& bounds, QPoint start, QPoint end) = 0;
    virtual void FillRect(const TBrush& brush, const TRect& rect) = 0;
    // A one-pixel border inside the rectangle in the brush's colour.
    virtual void FrameRect(const TBrush& brush, const TRect& rect) = 0;
    // One line of laid-out text with the left top of its cell at the point, rotated about it by
    // the font's orientation; a solid brush fills the cell first. With a clip rectangle nothing
    // outside it is drawn.
    virtual void TextOut(const TDrawState& state, QPoint cellLeftTop, const QString& text,
                         const TShapedText& shaped, const TRect* clip) = 0;
    // Copies the source part of an image into the destination, stretched pixel for pixel
    // without smoothing; false when nothing could be drawn.
    virtual bool DrawImage(const TRect& dest, const QImage& image, const TRect& source) = 0;
    // An inverting dotted frame: drawn twice it leaves the surface as it was.
    virtual void DrawFocusRect(const TRect& rect) = 0;
    // Limits drawing to a rectangle, or lifts the limit with nullptr.
    virtual void SetClipRect(const TRect* rect) = 0;
    // The pixels of a part of the surface, for copying between canvases; null when the device
    // has no pixels to give.
    virtual QImage Grab(const TRect& rect) = 0;
    // The canvas asks the device to drop whatever it caches about selected tools.
    virtual void Refresh() = 0;
};
