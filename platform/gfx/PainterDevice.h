#pragma once

#include "platform/gfx/CanvasDevice.h"

#include <QPainter>

#include <memory>
#include <optional>
#include <vector>

// Draws through a QPainter: on a widget inside its paint event, on a printer page, or on an
// image. All three share this code, so a drawing looks the same on each of them. Each device is
// made for one colour scheme: a page's device draws system colours as a light desktop shows them,
// a window's as the desktop does.
class TPainterDevice : public TCanvasDevice
{
public:
    // Draws through a painter the caller has begun and will end; the resolution of its device
    // sets the font sizes.
    TPainterDevice(QPainter* painter, TColorScheme scheme);
    // Draws on an image; a painter is begun on first use and ended by End (before the image is
    // read, resized or saved).
    TPainterDevice(QImage* image, TColorScheme scheme);
    ~TPainterDevice() override;
    TPainterDevice(const TPainterDevice&) = delete;
    TPainterDevice& operator=(const TPainterDevice&) = delete;

    void End();
    TColorScheme ColorScheme() const { return m_scheme; }
    // The image this device draws on when it puts its pixels down one to one (a raster image
    // without antialiasing, transformation or another composition than plain copying), for
    // a caller that puts pixels down itself; null otherwise. What was drawn before is on it.
    QImage* WholePixelImage();

    int PixelsPerInch() const override;
    QSize Size() const override;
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
    QPainter* Painter();
    // A colour of the drawing as this device's scheme shows it.
    QColor Ink(TColor color) const;
    void SelectPen(const TPen& pen, Qt::PenJoinStyle join);
    void SelectBrush(const TBrush& brush);
    void SelectMode(TPenMode mode);
    void SelectPlain();

    QPainter* m_painter = nullptr;
    QImage* m_image = nullptr;
    TColorScheme m_scheme;
    std::unique_ptr<QPainter> m_ownPainter;
    std::optional<TRect> m_clip;
    std::vector<QLineF> m_lineBuffer;

    // What is selected into the painter, so that runs of calls with the same tools do not
    // rebuild Qt pens and brushes.
    bool m_selectedValid = false;
    TPen m_selectedPen;
    Qt::PenJoinStyle m_selectedJoin = Qt::RoundJoin;
    bool m_brushValid = false;
    TBrush m_selectedBrush;
    std::optional<QPainter::CompositionMode> m_selectedMode;
};
