#include "platform/gfx/Images.h"

#include "platform/gfx/Metafile.h"

#include "platform/rtl/FileUtils.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

QImage::Format QtFormat(TPixelFormat format)
{
    switch (format) {
    case TPixelFormat::pf24bit:
        return QImage::Format_RGB888;
    // 32 bits keep an alpha channel, so icons and keyed PNG pictures draw with their holes.
    case TPixelFormat::pf32bit:
        return QImage::Format_ARGB32_Premultiplied;
    case TPixelFormat::pfDevice:
        break;
    }
    return QImage::Format_RGB32;
}

std::uint32_t Crc32(const QByteArray& bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes)
        crc = table[(crc ^ std::uint8_t(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void AppendBigEndian32(QByteArray& out, std::uint32_t v)
{
    out.append(char(v >> 24));
    out.append(char(v >> 16));
    out.append(char(v >> 8));
    out.append(char(v));
}

std::uint32_t ReadBigEndian32(const QByteArray& in, qsizetype at)
{
    return (std::uint32_t(std::uint8_t(in[at])) << 24) | (std::uint32_t(std::uint8_t(in[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(in[at + 2])) << 8) | std::uint32_t(std::uint8_t(in[at + 3]));
}

// Puts a colour-key chunk before the first image-data chunk of an RGB PNG stream.
bool InsertTransparencyChunk(QByteArray& png, TColor color)
{
    const qsizetype signature = 8;
    if (png.size() < signature + 25 || png[signature + 8 + 9] != char(2)) // colour type of IHDR: RGB
        return false;
    qsizetype at = signature;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = ReadBigEndian32(png, at);
        if (png.mid(at + 4, 4) == "IDAT") {
            QByteArray chunk("tRNS");
            const TColor rgb = ColorToRGB(color);
            for (int channel : {GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)}) {
                chunk.append(char(0));
                chunk.append(char(channel));
            }
            QByteArray whole;
            AppendBigEndian32(whole, 6);
            whole.append(chunk);
            AppendBigEndian32(whole, Crc32(chunk));
            png.insert(at, whole);
            return true;
        }
        if (length > std::uint32_t(png.size()))
            return false;
        at += 12 + qsizetype(length);
    }
    return false;
}

} // namespace

TBitmap::TBitmap() : m_device(std::make_unique<TPainterDevice>(&m_image)), m_canvas(m_device.get()) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : TBitmap()
{
    m_format = format;
    SetSize(width, height);
}

TBitmap::~TBitmap()
{
    m_device->End();
}

void TBitmap::Rebuild(QImage image)
{
    // The device draws on m_image itself, so the canvas and its tools carry on with the new
    // pixels; only an open painter has to be closed first.
    m_device->End();
    m_image = std::move(image);
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == m_image.width() && height == m_image.height())
        return;
    m_device->End();
    QImage resized;
    // A size read from a file could ask for any amount of memory; past the cap the bitmap stays
    // empty, as after any failed allocation.
    constexpr std::int64_t MaxPixels = std::int64_t(1) << 28;
    if (width > 0 && height > 0 && std::int64_t(width) * height <= MaxPixels) {
        resized = QImage(width, height, QtFormat(m_format));
        if (!resized.isNull()) {
            resized.fill(Qt::white);
            if (!m_image.isNull()) {
                QPainter p(&resized);
                p.drawImage(0, 0, m_image);
            }
        }
    }
    Rebuild(resized);
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == m_format)
        return;
    m_format = format;
    m_device->End();
    if (!m_image.isNull())
        Rebuild(m_image.convertToFormat(QtFormat(format)));
}

const QImage& TBitmap::Image()
{
    m_device->End();
    return m_image;
}

void TBitmap::Assign(const QImage& image)
{
    m_device->End();
    Rebuild(image.isNull() ? QImage() : image.convertToFormat(QtFormat(m_format)));
}

bool TBitmap::DrawOn(TCanvas& canvas, const TRect& rect) const
{
    if (m_image.isNull())
        return false;
    // Our own canvas may still have a painter open on these pixels; what it drew is already in
    // the buffer, so reading it here is safe.
    return canvas.DrawImage(rect, m_image, Bounds(0, 0, m_image.width(), m_image.height()));
}

bool TBitmap::LoadFromFile(const QString& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return false;
    QImageReader reader(&file);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    Assign(image);
    return !m_image.isNull();
}

bool TBitmap::SaveToFile(const QString& path)
{
    const QImage& image = Image();
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return false;
    return SaveFileBytes(path, bytes);
}

bool TPicture::LoadFromFile(const QString& path)
{
    m_graphic.reset();
    const QString ext = QFileInfo(path).suffix().toLower();
    QByteArray format;
    if (ext == QLatin1String("bmp"))
        format = "bmp";
    else if (ext == QLatin1String("ico"))
        format = "ico";
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        format = "jpeg";
    else if (ext == QLatin1String("png"))
        format = "png";
    else if (ext == QLatin1String("emf") || ext == QLatin1String("wmf")) {
        auto metafile = std::make_unique<TMetafile>();
        if (!metafile->LoadFromFile(path))
            return false;
        m_graphic = std::move(metafile);
        return true;
    } else
        return false;
    QFile file;
    if (!OpenRegularFile(file, path))
        return false;
    QImageReader reader(&file, format);
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    auto bitmap = std::make_unique<TBitmap>();
    if (image.hasAlphaChannel())
        bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    bitmap->Assign(image);
    if (bitmap->Empty())
        return false;
    m_graphic = std::move(bitmap);
    return true;
}

bool SaveJpegFile(const QImage& image, const QString& path, int quality)
{
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return false;
    return SaveFileBytes(path, bytes);
}

bool SavePngFile(const QImage& image, const QString& path, int compressionLevel,
                 std::optional<TColor> transparentColor)
{
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt's PNG writer takes its deflate level only as a "quality": level = (100 - quality) * 9 / 91.
    // This is the quality that gives back exactly the level asked for.
    const int level = std::clamp(compressionLevel, 0, 9);
    writer.setQuality(100 - (level * 91 + 8) / 9);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return false;
    buffer.close();
    if (transparentColor && !InsertTransparencyChunk(bytes, *transparentColor))
        return false;
    return SaveFileBytes(path, bytes);
}
