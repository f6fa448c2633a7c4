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
#include <cstdlib>
#include <thread>
#include <vector>

#include <zlib.h>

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
    return std::uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

void AppendBigEndian32(QByteArray& out, std::uint32_t v)
{
    out.append(char(v >> 24));
    out.append(char(v >> 16));
    out.append(char(v >> 8));
    out.append(char(v));
}

void AppendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    QByteArray chunk(type, 4);
    chunk.append(data);
    AppendBigEndian32(png, std::uint32_t(data.size()));
    png.append(chunk);
    AppendBigEndian32(png, Crc32(chunk));
}

// libpng's choice of a row filter: the one whose bytes, read as signed, sum to the least
// magnitude. Writes the filter's number and the filtered row to `out`.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t length, std::uint8_t* out,
               std::array<std::vector<std::uint8_t>, 5>& trial)
{
    constexpr std::size_t bpp = 3;
    for (auto& t : trial)
        t.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = above ? above[i] : 0;
        const int c = above && i >= bpp ? above[i - bpp] : 0;
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        trial[0][i] = row[i];
        trial[1][i] = std::uint8_t(row[i] - a);
        trial[2][i] = std::uint8_t(row[i] - b);
        trial[3][i] = std::uint8_t(row[i] - ((a + b) >> 1));
        trial[4][i] = std::uint8_t(row[i] - paeth);
    }
    int best = 0;
    std::uint64_t bestSum = UINT64_MAX;
    for (int f = 0; f < 5; ++f) {
        std::uint64_t sum = 0;
        for (std::uint8_t v : trial[std::size_t(f)])
            sum += std::uint64_t(std::abs(int(std::int8_t(v))));
        if (sum < bestSum) {
            bestSum = sum;
            best = f;
        }
    }
    out[0] = std::uint8_t(best);
    std::copy(trial[std::size_t(best)].begin(), trial[std::size_t(best)].end(), out + 1);
}

// Runs fn(0) .. fn(count - 1), each on a thread of its own but the last, and waits for all.
template <class Fn>
void RunParts(int count, Fn&& fn)
{
    std::vector<std::thread> threads;
    for (int i = 0; i + 1 < count; ++i)
        threads.emplace_back([&fn, i] { fn(i); });
    fn(count - 1);
    for (std::thread& t : threads)
        t.join();
}

// The image data of an 8-bit RGB image: the filtered rows as one zlib stream at `level`. A
// big image is filtered and deflated in parts on several cores; each part starts with the
// 32 KB before it as its dictionary and ends on a byte boundary (a sync flush), so the parts
// joined are one stream, as one deflate would give it apart from where blocks end.
bool DeflateRows(const QImage& rgb, int level, QByteArray& stream)
{
    const std::size_t width = std::size_t(rgb.width()), height = std::size_t(rgb.height());
    const std::size_t rowBytes = 1 + 3 * width;
    const std::size_t total = rowBytes * height;
    std::vector<std::uint8_t> filtered(total);
    constexpr std::size_t partBytes = 512 * 1024;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int parts = int(std::clamp<std::size_t>(total / partBytes, 1, std::size_t(std::min(cores, 4))));
    std::vector<std::size_t> firstRow(std::size_t(parts) + 1);
    for (int i = 0; i <= parts; ++i)
        firstRow[std::size_t(i)] = height * std::size_t(i) / std::size_t(parts);

    RunParts(parts, [&](int part) {
        std::array<std::vector<std::uint8_t>, 5> trial;
        for (std::size_t y = firstRow[std::size_t(part)]; y < firstRow[std::size_t(part) + 1]; ++y) {
            const auto* row = rgb.constScanLine(int(y));
            const auto* above = y > 0 ? rgb.constScanLine(int(y) - 1) : nullptr;
            std::uint8_t* out = filtered.data() + y * rowBytes;
            if (level == 0) {
                // Stored as they are, as libpng does when nothing is to be packed.
                out[0] = 0;
                std::copy(row, row + rowBytes - 1, out + 1);
            } else {
                FilterRow(row, above, rowBytes - 1, out, trial);
            }
        }
    });

    std::vector<QByteArray> packed(static_cast<std::size_t>(parts));
    std::vector<uLong> sums(static_cast<std::size_t>(parts));
    std::vector<char> ok(std::size_t(parts), 0);
    RunParts(parts, [&](int part) {
        const std::size_t begin = firstRow[std::size_t(part)] * rowBytes;
        const std::size_t end = firstRow[std::size_t(part) + 1] * rowBytes;
        const bool last = part + 1 == parts;
        sums[std::size_t(part)] = adler32(adler32(0, nullptr, 0), filtered.data() + begin, uInt(end - begin));
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;
        if (begin > 0) {
            const std::size_t window = std::min<std::size_t>(begin, 32768);
            deflateSetDictionary(&z, filtered.data() + begin - window, uInt(window));
        }
        QByteArray& out = packed[std::size_t(part)];
        out.resize(qsizetype(deflateBound(&z, uLong(end - begin)) + 16));
        z.next_in = filtered.data() + begin;
        z.avail_in = uInt(end - begin);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        const bool done = last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
        out.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        ok[std::size_t(part)] = done;
    });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end())
        return false;

    // The zlib header: deflate with a 32 KB window, the level's class, no dictionary.
    const int levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78;
    int flg = levelClass << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    stream.clear();
    stream.append(char(cmf));
    stream.append(char(flg));
    uLong sum = sums[0];
    for (int i = 0; i < parts; ++i) {
        stream.append(packed[std::size_t(i)]);
        if (i > 0) {
            const std::size_t length = (firstRow[std::size_t(i) + 1] - firstRow[std::size_t(i)]) * rowBytes;
            sum = adler32_combine(sum, sums[std::size_t(i)], z_off_t(length));
        }
    }
    AppendBigEndian32(stream, std::uint32_t(sum));
    return true;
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
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int level = std::clamp(compressionLevel, 0, 9);
    QByteArray stream;
    if (!DeflateRows(rgb, level, stream))
        return false;

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    AppendBigEndian32(header, std::uint32_t(rgb.width()));
    AppendBigEndian32(header, std::uint32_t(rgb.height()));
    // 8 bits a channel, RGB, deflate, adaptive filters, not interlaced.
    header.append("\x08\x02\x00\x00\x00", 5);
    AppendChunk(png, "IHDR", header);
    if (rgb.dotsPerMeterX() > 0 && rgb.dotsPerMeterY() > 0) {
        QByteArray density;
        AppendBigEndian32(density, std::uint32_t(rgb.dotsPerMeterX()));
        AppendBigEndian32(density, std::uint32_t(rgb.dotsPerMeterY()));
        density.append(char(1)); // per metre
        AppendChunk(png, "pHYs", density);
    }
    if (transparentColor) {
        // A colour key: the pixels of exactly this colour are transparent.
        QByteArray key;
        const TColor rgbKey = ColorToRGB(*transparentColor);
        for (int channel : {GetRValue(rgbKey), GetGValue(rgbKey), GetBValue(rgbKey)}) {
            key.append(char(0));
            key.append(char(channel));
        }
        AppendChunk(png, "tRNS", key);
    }
    constexpr qsizetype chunkBytes = 1 << 16;
    for (qsizetype at = 0; at < stream.size(); at += chunkBytes)
        AppendChunk(png, "IDAT", stream.mid(at, chunkBytes));
    AppendChunk(png, "IEND", QByteArray());
    return SaveFileBytes(path, png);
}
