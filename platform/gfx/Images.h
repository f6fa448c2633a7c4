#pragma once

#include "platform/gfx/Canvas.h"
#include "platform/gfx/PainterDevice.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

// An image in memory with a canvas to draw on it. New pixels are white.
class TBitmap : public TGraphic
{
public:
    TBitmap();
    TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pfDevice);
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const override { return m_image.width(); }
    int Height() const override { return m_image.height(); }
    // Resizing keeps the pixels that still fit.
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }
    void SetSize(int width, int height);
    TPixelFormat PixelFormat() const { return m_format; }
    void SetPixelFormat(TPixelFormat format);

    TCanvas& Canvas() { return m_canvas; }
    // The pixels as they are now (drawing so far is finished first).
    const QImage& Image();
    // Takes a copy of an image, converted to this bitmap's pixel format.
    void Assign(const QImage& image);

    bool DrawOn(TCanvas& canvas, const TRect& rect) const override;

    // Reads any image file Qt knows; false when it cannot be read.
    bool LoadFromFile(const QString& path);
    // Writes a BMP file of 24 bits per pixel; false when it cannot be written.
    // False when the file cannot be written; error, when given, then says why.
    bool SaveToFile(const QString& path, QString* error = nullptr);

private:
    void Rebuild(QImage image);

    TPixelFormat m_format = TPixelFormat::pfDevice;
    QImage m_image;
    std::unique_ptr<TPainterDevice> m_device;
    TCanvas m_canvas;
};

// A picture loaded from a file, its kind chosen by the file's extension.
class TPicture
{
public:
    // .bmp, .ico, .jpg, .jpeg, .png, .emf and .wmf (any letter case); false for other extensions
    // and for files that do not hold a picture of that kind. The picture is empty after a failure.
    bool LoadFromFile(const QString& path);
    void Clear() { m_graphic.reset(); }

    int Width() const { return m_graphic ? m_graphic->Width() : 0; }
    int Height() const { return m_graphic ? m_graphic->Height() : 0; }
    const TGraphic* Graphic() const { return m_graphic.get(); }
    // The picture as a bitmap; null for a metafile.
    TBitmap* Bitmap() const { return dynamic_cast<TBitmap*>(m_graphic.get()); }

private:
    std::unique_ptr<TGraphic> m_graphic;
};

// A white 32-bit RGB picture of `size` to draw a page on (a null picture when there is no
// memory for it). A page is megabytes, and touching fresh memory a small page at a time can
// cost more than drawing the page: a big picture lies on huge pages where the system has them.
QImage NewPagePicture(QSize size);

// With `off`, a PNG's packing streams take their state from the heap, not from room laid out
// for them at once, as when the system has none to give. For the tests, which pack both ways.
void SetPackingRoomOff(bool off);

// JPEG with a quality of 0..100 and no smoothing; false when it cannot be written (error, when
// given, then says why, with the system's reason for a failed write).
bool SaveJpegFile(const QImage& image, const QString& path, int quality, QString* error = nullptr);

// PNG with a deflate level of 0..9; with a transparent colour, pixels of exactly that colour
// are marked transparent by a colour key (the image is written as RGB with a tRNS chunk).
// False when it cannot be written; error as for SaveJpegFile.
bool SavePngFile(const QImage& image, const QString& path, int compressionLevel,
                 std::optional<TColor> transparentColor = std::nullopt, QString* error = nullptr);
