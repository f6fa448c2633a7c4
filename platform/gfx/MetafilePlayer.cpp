/*
 * Checks metafile bytes and replays their records as drawing on a canvas, for enhanced and for
 * 16-bit Windows metafiles. InspectMetafile walks the record chain and works out the size in
 * pixels; PlayMetafile draws after that check has passed, and then puts back the caller's pen,
 * brush, font, position and clip. In between, a TPlayer goes from record to record, keeps a
 * drawing state and an object table, and maps logical coordinates onto the target rectangle. The
 * two record readers share the drawing methods and differ in field layout and in how objects are
 * numbered.
 */
#include "platform/gfx/MetafilePlayer.h"

#include "platform/gfx/Canvas.h"
#include "platform/gfx/MetafileFormat.h"
#include "platform/gfx/TextShaper.h"
#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

using namespace mf;

namespace {

// Bounds that keep a hostile file from asking for unbounded work or memory.
constexpr int MaxObjects = 65536;
// Each saved state is a full copy of the drawing state, font included, so the depth of the stack
// is bounded.
constexpr int MaxSavedStates = 1024;
// 2^24 pixels, such as 4096 by 4096, take 64 MiB at four bytes each.
constexpr std::int64_t MaxBitmapPixels = std::int64_t(1) << 24;
constexpr int MaxFontPixels = 8192;
constexpr int MaxPenPixels = 4096;
// With mapped coordinates kept within 2^29 either way, the difference of two of them is at most
// 2^30 and still fits an int.
constexpr double CoordinateLimit = double(1 << 29);

// ---------------------------------------------------------------------------------------------
// Inspection

bool InspectEmf(const QByteArray& data, TMetafileInfo* info)
{
    TByteReader r(data.constData(), data.size());
    // A read past the end gives 0, which matches neither value, so data too short for these fields
    // is turned away here as well.
    if (r.U32(0) != EMR_HEADER || r.U32(40) != EmfSignature)
        return false;
    const std::uint32_t headerSize = r.U32(4);
    // 88 bytes reach just past the last header field that PlayEmf reads, the one at 84, so it can
    // read them without a check of its own.
    if (headerSize < 88 || headerSize % 4 || !r.Has(0, headerSize))
        return false;
    // The frame is left, top, right, bottom in hundredths of a millimetre. Subtracting in 64 bits
    // keeps corners at opposite ends of the 32-bit range from overflowing.
    const std::int64_t frameWidth = std::int64_t(r.I32(32)) - r.I32(24);
    const std::int64_t frameHeight = std::int64_t(r.I32(36)) - r.I32(28);
    qsizetype at = 0;
    bool ended = false;
    // The walk starts at 0 because the header is itself a record.
    while (at < data.size()) {
        const std::uint32_t type = r.U32(at);
        const std::uint32_t size = r.U32(at + 4);
        // A record holds at least its type and size, 8 bytes; a size of 0 would keep the walk in
        // place for ever.
        if (!r.Ok() || size < 8 || size % 4 || !r.Has(at, size))
            return false;
        at += size;
        if (type == EMR_EOF) {
            ended = true;
            break;
        }
    }
    if (!ended || frameWidth <= 0 || frameHeight <= 0)
        return false;
    if (info) {
        info->Kind = TMetafileKind::Enhanced;
        // An inch is 2540 units, so a frame 5080 wide gives 5080 * 96 / 2540 = 192 pixels.
        info->Width = int(std::lround(frameWidth * 96.0 / 2540.0));
        info->Height = int(std::lround(frameHeight * 96.0 / 2540.0));
    }
    // A very thin frame can round to no pixels at all, such as 10 units (0.38), and is refused.
    // The info has been written by then, which is why InspectMetafile clears it after a failure.
    return info == nullptr || (info->Width > 0 && info->Height > 0);
}

// What InspectWmf found at the start of a Windows metafile, passed to PlayWmf so that it need not
// parse the placeable header again.
struct TWmfLayout
{
    qsizetype Start = 0;       // the 16-bit header
    bool Placeable = false;
    TRect Box;                 // placeable bounding box, logical units
    // Logical units to the inch, by which Box becomes pixels.
    int Inch = 0;
};

// Accepts a file with or without the placeable header in front. Either pointer may be null, and
// both are written only when the whole file has passed.
bool InspectWmf(const QByteArray& data, TMetafileInfo* info, TWmfLayout* layout)
{
    TByteReader r(data.constData(), data.size());
    TWmfLayout l;
    if (r.U32(0) == PlaceableKey) {
        l.Placeable = true;
        l.Start = 22;
        // The box is four signed words, left, top, right and bottom, followed by the units per
        // inch.
        l.Box = TRect(r.I16(6), r.I16(8), r.I16(10), r.I16(12));
        l.Inch = r.U16(14);
    }
    const std::uint16_t type = r.U16(l.Start);
    const std::uint16_t headerWords = r.U16(l.Start + 2);
    const std::uint16_t version = r.U16(l.Start + 4);
    // One Ok covers all the header reads above. The nine header words are the 18 bytes skipped
    // next to reach the first record.
    if (!r.Ok() || (type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return false;
    qsizetype at = l.Start + 18;
    bool ended = false;
    // Without a placeable header the window's first origin and extent give the picture's size.
    std::optional<QSize> windowExt;
    while (at < data.size()) {
        const std::uint32_t words = r.U32(at);
        const std::uint16_t function = r.U16(at + 4);
        // Sizes count 16-bit words, and the size and function alone take three. Limiting words to
        // half the data first keeps the doubling in range even where qsizetype has 32 bits.
        if (!r.Ok() || words < 3 || words > std::uint32_t(data.size() / 2) || !r.Has(at, qsizetype(words) * 2))
            return false;
        // Parameters are stored last to first, so the height comes at 6 and the width at 8. Five
        // words are the three of the record's head and these two.
        if (function == META_SETWINDOWEXT && !windowExt && words >= 5)
            windowExt = QSize(r.I16(at + 8), r.I16(at + 6));
        at += qsizetype(words) * 2;
        if (function == META_EOF) {
            ended = true;
            break;
        }
    }
    if (!ended)
        return false;
    int width = 0;
    int height = 0;
    if (l.Placeable) {
        if (l.Box.Width() <= 0 || l.Box.Height() <= 0 || l.Inch <= 0)
            return false;
        // A box 2880 units wide at 1440 units to the inch gives 2880 * 96 / 1440 = 192 pixels.
        width = int(std::lround(l.Box.Width() * 96.0 / l.Inch));
        height = int(std::lround(l.Box.Height() * 96.0 / l.Inch));
    } else if (windowExt) {
        // An extent may be negative to turn its axis round. The size is its magnitude, with one
        // unit counted as one pixel.
        width = std::abs(windowExt->width());
        height = std::abs(windowExt->height());
    }
    if (width <= 0 || height <= 0)
        return false;
    if (info) {
        info->Kind = TMetafileKind::Windows;
        info->Width = width;
        info->Height = height;
    }
    if (layout)
        *layout = l;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Device-independent bitmaps

int MaskShift(std::uint32_t mask)
{
    // Counts the clear bits below the lowest set one; a mask of 0 gives 32.
    int s = 0;
    while (s < 32 && !((mask >> s) & 1))
        ++s;
    return s;
}

// Length of the run of set bits that begins at shift: 0x03E0 with shift 5 has 5.
int MaskBits(std::uint32_t mask, int shift)
{
    int n = 0;
    while (shift + n < 32 && ((mask >> (shift + n)) & 1))
        ++n;
    return n;
}

// Cuts one colour out of a pixel and stretches it to 0..255. Under mask 0x7C00 the field runs to
// 31, so a value of 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255.
int Channel(std::uint32_t pixel, std::uint32_t mask)
{
    if (!mask)
        return 0;
    const int shift = MaskShift(mask);
    const int bits = MaskBits(mask, shift);
    const std::uint32_t value = (pixel & mask) >> shift;
    // Shifting a 32-bit 1 by 32 is undefined, hence the case of its own.
    const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    return max ? int(value * 255u / max) : 0;
}

// A bitmap of the file (its info header and its rows, each within the record); null when the
// bitmap is of a kind not played or does not fit in its bytes.
QImage DecodeDib(TByteReader& r, qsizetype bmi, qsizetype bmiSize, qsizetype bits, qsizetype bitsSize)
{
    if (!r.Has(bmi, bmiSize) || !r.Has(bits, bitsSize) || bmiSize < 12)
        return QImage();
    const std::uint32_t headerSize = r.U32(bmi);
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    qsizetype palette = 0;
    int paletteEntrySize = 4;
    std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    // The 12-byte header has 16-bit sizes and three-byte palette entries. The longer ones share
    // the offsets read below and have four-byte entries.
    if (headerSize == 12) {
        width = r.U16(bmi + 4);
        height = r.I16(bmi + 6);
        bitCount = r.U16(bmi + 10);
        palette = bmi + 12;
        paletteEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= std::uint32_t(bmiSize)) {
        width = r.I32(bmi + 4);
        height = r.I32(bmi + 8);
        bitCount = r.U16(bmi + 14);
        compression = r.U32(bmi + 16);
        colorsUsed = r.U32(bmi + 32);
        palette = bmi + headerSize;
        if (compression == 3) {
            const qsizetype maskAt = headerSize == 40 ? bmi + 40 : bmi + 40;
            for (int i = 0; i < 3; ++i)
                masks[i] = r.U32(maskAt + 4 * i);
            // With a 40-byte header the three masks lie between header and palette; a longer
            // header has them inside itself.
            if (headerSize == 40)
                palette += 12;
        } else if (bitCount == 16) {
            // 16-bit pixels that bring no masks are split into five bits a colour, with the top
            // bit unused.
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        }
    } else {
        return QImage();
    }
    // INT32_MIN has no positive counterpart, so the std::abs below could not turn it round.
    if (!r.Ok() || width <= 0 || height == 0 || height == INT32_MIN)
        return QImage();
    // A negative height marks rows stored from the top down; otherwise the lowest row comes first.
    const bool topDown = height < 0;
    height = std::abs(height);
    // Multiplied in 64 bits and tested before the image is allocated.
    if (std::int64_t(width) * height > MaxBitmapPixels)
        return QImage();
    if (!(compression == 0 || (compression == 3 && (bitCount == 16 || bitCount == 32))))
        return QImage();
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return QImage();
    std::vector<QRgb> colors;
    if (bitCount <= 8) {
        // A count of 0 stands for the full table of the depth, such as 16 entries for 4 bits.
        const std::uint32_t count = colorsUsed ? std::min<std::uint32_t>(colorsUsed, 256) : (1u << bitCount);
        // The table has 256 entries whatever the depth, so that any pixel value is a valid index.
        // Colours the record does not hold stay black.
        colors.resize(256, qRgb(0, 0, 0));
        for (std::uint32_t i = 0; i < count; ++i) {
            const qsizetype at = palette + qsizetype(i) * paletteEntrySize;
            if (!r.Has(at, paletteEntrySize) || at + paletteEntrySize > bmi + bmiSize)
                break;
            // Entries are stored blue, green, red.
            colors[i] = qRgb(r.U8(at + 2), r.U8(at + 1), r.U8(at));
        }
    }
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which makes 16 bytes with
    // 15 used.
    const std::int64_t stride = ((std::int64_t(width) * bitCount + 31) / 32) * 4;
    // The rows are read below through a bare pointer, without the reader's checks, so this test is
    // what keeps them inside the record.
    if (stride * height > bitsSize)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    const auto* base = reinterpret_cast<const std::uint8_t*>(r.Data() + bits);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = base + stride * (topDown ? y : height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Pixels smaller than a byte are packed from the high end. At 1 bit, x = 9 is bit 6 of
            // byte 1; at 4 bits, x = 3 is the low half of byte 1.
            switch (bitCount) {
            case 1:
                out[x] = colors[(row[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                out[x] = colors[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                break;
            case 8:
                out[x] = colors[row[x]];
                break;
            case 16: {
                const std::uint32_t p = row[2 * x] | (row[2 * x + 1] << 8);
                out[x] = qRgb(Channel(p, masks[0]), Channel(p, masks[1]), Channel(p, masks[2]));
                break;
            }
            case 24:
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            default: {
                const std::uint32_t p = row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) |
                                        (std::uint32_t(row[4 * x + 3]) << 24);
                out[x] = qRgb(Channel(p, masks[0]), Channel(p, masks[1]), Channel(p, masks[2]));
                break;
            }
            }
        }
    }
    return image;
}

// A bitmap whose rows follow its header and colour table directly, as the 16-bit records
// carry it.
QImage DecodePackedDib(TByteReader& r, qsizetype dib, qsizetype end, bool& bottomUp)
{
    if (dib + 12 > end)
        return QImage();
    const qsizetype headerSize = r.U32(dib);
    const bool core = headerSize == 12;
    const int bitCount = core ? r.U16(dib + 10) : r.U16(dib + 14);
    const std::uint32_t used = core ? 0 : r.U32(dib + 32);
    const std::uint32_t compression = core ? 0 : r.U32(dib + 16);
    const qsizetype colors =
        bitCount <= 8 ? qsizetype(used ? std::min<std::uint32_t>(used, 256) : (1u << std::max(0, bitCount))) : 0;
    // The rows follow header, palette and masks. An 8-bit bitmap with a 40-byte header and no
    // colour count has them at 40 + 256 * 4 = 1064.
    const qsizetype bits = dib + headerSize + colors * (core ? 3 : 4) + (compression == 3 && headerSize == 40 ? 12 : 0);
    // The header size comes from the file. These tests keep both lengths handed to DecodeDib from
    // being negative.
    if (!r.Ok() || headerSize < 12 || headerSize > end - dib || bits > end)
        return QImage();
    // Tells the caller from which end the source origin counts. It is left as it was when the
    // layout does not hold.
    bottomUp = (core ? r.I16(dib + 6) : r.I32(dib + 8)) > 0;
    return DecodeDib(r, dib, bits - dib, bits, end - bits);
}

// ---------------------------------------------------------------------------------------------
// Playback

struct TObject
{
    // Empty is a free entry of the object table. OtherObject fills an entry with something that is
    // not drawn with, such as a palette or region, and selecting it changes nothing.
    enum Kind
    {
        Empty,
        PenObject,
        BrushObject,
        FontObject,
        OtherObject
    } Type = Empty;
    // A PS_ value for a pen, a BS_ value for a brush.
    std::uint32_t Style = 0;
    // A pen's width in logical units, scaled when the pen is applied.
    double Width = 1;
    TColor Color = clBlack;
    TLogFont Font;
};

// The state that SaveDC copies and RestoreDC puts back as a whole. Pen, brush and font are copies
// of table entries, so deleting an object does not disturb the one selected.
struct TDcState
{
    TObject Pen{TObject::PenObject, PS_SOLID, 0, clBlack, {}};
    TObject Brush{TObject::BrushObject, BS_SOLID, 0, clWhite, {}};
    // Without a value Text uses its own default font.
    std::optional<TLogFont> Font;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    std::uint32_t BkMode = OPAQUE;
    std::uint32_t TextAlign = 0;
    std::uint32_t Rop2 = R2_COPYPEN;
    QPointF Position;
    std::uint32_t MapMode = MM_TEXT;
    QPointF WindowOrg, ViewportOrg;
    // The extents start at 1 and the records that set them refuse 0, so Map can divide by
    // WindowExt.
    QSizeF WindowExt{1, 1}, ViewportExt{1, 1};
    // Set by a Windows metafile's first usable extent; from then on Map follows the window instead
    // of the frame.
    bool WindowSet = false;
    // The world transform, starting as identity: x becomes x * M11 + y * M21 + Dx, and y becomes x
    // * M12 + y * M22 + Dy.
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    // In device pixels, mapped when the clip was set, so later changes to window or transform do
    // not move it.
    std::optional<TRect> Clip;
};

// Drops the top byte, which is not part of the colour.
TColor FromColorRef(std::uint32_t v)
{
    return TColor(v & 0xFFFFFF);
}

// Infinities and NaN, as a division by an empty frame can give, become 0. Others are clamped
// before rounding, because lround has no dependable result for a value outside its range.
int ToInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::lround(std::clamp(v, -CoordinateLimit, CoordinateLimit)));
}

TRect Intersect(const TRect& a, const TRect& b)
{
    return TRect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom));
}

// Plays one metafile once: construct it, then call PlayEmf or PlayWmf. It refers to the bytes and
// the canvas without owning them, so both must outlive it. Pen, brush and font reach the canvas as
// something is drawn, whereas the clip is passed on at each change.
class TPlayer
{
public:
    TPlayer(const QByteArray& data, TCanvas& canvas, const TRect& dest, std::optional<TRect> baseClip)
        : m_r(data.constData(), data.size()), m_canvas(canvas), m_dest(dest), m_baseClip(baseClip)
    {
    }

    void PlayEmf();
    void PlayWmf(const TWmfLayout& layout);

private:
    // Coordinates
    QPointF Map(double x, double y) const;
    QPoint MapPoint(double x, double y) const { return ToQPoint(Map(x, y)); }
    static QPoint ToQPoint(QPointF p) { return QPoint(ToInt(p.x()), ToInt(p.y())); }
    TRect MapRect(double l, double t, double r, double b) const;
    // Device pixels one logical unit takes along x (along y).
    double ScaleX() const { return ScaleAlong(1, 0); }
    double ScaleY() const { return ScaleAlong(0, 1); }
    // A glyph many times taller than the whole picture shows nothing readable, yet costs its
    // full height squared to rasterise: a hostile file could ask for 8192-pixel text into a
    // picture of 40 pixels, record after record.
    int FontPixelLimit() const
    {
        // A 40-pixel picture gives 80, raised to 1024; one of 3000 gives 6000; one of 5000 gives
        // 10000, cut to 8192.
        const int side = std::max(m_dest.Width(), m_dest.Height());
        return std::clamp(2 * side, 1024, MaxFontPixels);
    }
    double ScaleAlong(double dx, double dy) const;
    std::vector<QPoint> MapPoints(const std::vector<QPointF>& pts) const;

    // Tools
    void ApplyPen();
    void ApplyBrush();
    void ApplyNullPen();
    // Higher bits of a style can say other things about the pen, so the line kind is masked out
    // before the comparison.
    bool PenIsNull() const { return (m_dc.Pen.Style & PS_STYLE_MASK) == PS_NULL; }
    bool BrushIsNull() const { return m_dc.Brush.Style == BS_NULL; }
    void ApplyClip();
    void Select(std::uint32_t index, bool enhanced);
    void Store(std::uint32_t index, const TObject& object);
    void Delete(std::uint32_t index);
    void SaveDC();
    void RestoreDC(int relative);

    // Drawing
    void Polyline(std::vector<QPointF> pts) { Poly(std::move(pts), false); }
    void Polygon(std::vector<QPointF> pts) { Poly(std::move(pts), true); }
    void Poly(std::vector<QPointF> pts, bool closed);
    void PolylineTo(const std::vector<QPointF>& pts);
    void Shape(int kind, double l, double t, double r, double b, QPointF start = {}, QPointF end = {});
    void ArcPoints(double l, double t, double r, double b, QPointF start, QPointF end, std::vector<QPointF>& out);
    void Text(double x, double y, const QString& text, std::uint32_t options, const TRect* rect);
    // The character set whose bytes a 16-bit text record holds: that of the font selected.
    int TextCharset() const { return m_dc.Font ? m_dc.Font->lfCharSet : 1; }
    void Bitmap(double x, double y, double w, double h, const QImage& image, int sx, int sy, int sw, int sh,
                bool bottomUp);
    void PatternFill(double x, double y, double w, double h, std::uint32_t rop);
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    static std::vector<QPointF> Flatten(const std::vector<QPointF>& controls, QPointF start);

    // Paths
    void PathFigure(std::vector<QPointF> pts, bool closed);
    void EndPathDrawing(bool fill, bool stroke);

    // Record readers
    std::vector<QPointF> ReadPoints(qsizetype at, std::uint32_t count, qsizetype end, bool small);
    // The sizes, angles and weight of a logical font (16- or 32-bit fields) and the four
    // style bytes after them; the caller has checked they lie in the record.
    void ReadFontHead(qsizetype at, bool small, TLogFont& lf);
    void PlayEmfRecord(std::uint32_t type, qsizetype at, qsizetype size);
    void PlayWmfRecord(std::uint16_t function, qsizetype at, qsizetype size);

    TByteReader m_r;
    TCanvas& m_canvas;
    TRect m_dest;
    bool m_wmf = false;
    QRectF m_frame;                 // the picture's frame in reference-device (or logical) units
    // The clip the canvas had before playback. The file's own clip is intersected with it and so
    // can narrow it but not widen it.
    std::optional<TRect> m_baseClip;
    TDcState m_dc;
    std::vector<TDcState> m_saved;
    // Sized once from the count in the file's header; Store, Delete and Select ignore an index
    // beyond it.
    std::vector<TObject> m_objects;
    bool m_inPath = false;
    struct TFigure
    {
        std::vector<QPointF> Points; // logical
        bool Closed = false;
    };
    // Outlives the record that ends the path, until a fill or stroke record uses it up.
    std::vector<TFigure> m_path;
};

// Takes a logical point to the target, still as fractions. Enhanced points pass through the world
// transform, then from window to viewport in the two scalable modes, then from the frame to the
// target. With the default state, a frame from 0 with width 200 and a target at 10 with width 100,
// x = 50 lands at 10 + 50 * 100 / 200 = 35.
QPointF TPlayer::Map(double x, double y) const
{
    double px = x;
    double py = y;
    if (!m_wmf) {
        px = x * m_dc.M11 + y * m_dc.M21 + m_dc.Dx;
        py = x * m_dc.M12 + y * m_dc.M22 + m_dc.Dy;
        if (m_dc.MapMode == MM_ANISOTROPIC || m_dc.MapMode == MM_ISOTROPIC) {
            px = (px - m_dc.WindowOrg.x()) * m_dc.ViewportExt.width() / m_dc.WindowExt.width() +
                 m_dc.ViewportOrg.x();
            py = (py - m_dc.WindowOrg.y()) * m_dc.ViewportExt.height() / m_dc.WindowExt.height() +
                 m_dc.ViewportOrg.y();
        }
        return QPointF(m_dest.Left + (px - m_frame.left()) * m_dest.Width() / m_frame.width(),
                       m_dest.Top + (py - m_frame.top()) * m_dest.Height() / m_frame.height());
    }
    // A Windows metafile's window is the picture: it goes onto the rectangle.
    if (m_dc.WindowSet)
        return QPointF(m_dest.Left + (x - m_dc.WindowOrg.x()) * m_dest.Width() / m_dc.WindowExt.width(),
                       m_dest.Top + (y - m_dc.WindowOrg.y()) * m_dest.Height() / m_dc.WindowExt.height());
    // Until a window extent arrives, the placeable box in m_frame takes the window's place.
    return QPointF(m_dest.Left + (x - m_frame.left()) * m_dest.Width() / m_frame.width(),
                   m_dest.Top + (y - m_frame.top()) * m_dest.Height() / m_frame.height());
}

// Measures the mapped length of a short step from the origin, so a rotation does not change the
// result: a unit along x turned by 90 degrees is still as long. Where no finite length comes out,
// 1 is used.
double TPlayer::ScaleAlong(double dx, double dy) const
{
    const QPointF a = Map(0, 0);
    const QPointF b = Map(dx, dy);
    const double s = std::hypot(b.x() - a.x(), b.y() - a.y());
    return std::isfinite(s) ? s : 1.0;
}

std::vector<QPoint> TPlayer::MapPoints(const std::vector<QPointF>& pts) const
{
    std::vector<QPoint> dev;
    // One more than needed, for the closing point that EndPathDrawing may add.
    dev.reserve(pts.size() + 1);
    for (QPointF p : pts)
        dev.push_back(MapPoint(p.x(), p.y()));
    return dev;
}

// Maps two opposite corners and sorts the edges afterwards, since a negative extent or a mirroring
// transform swaps them.
TRect TPlayer::MapRect(double l, double t, double r, double b) const
{
    const QPoint p1 = MapPoint(l, t);
    const QPoint p2 = MapPoint(r, b);
    return TRect(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::max(p1.x(), p2.x()),
                 std::max(p1.y(), p2.y()));
}

void TPlayer::ApplyPen()
{
    const TObject& pen = m_dc.Pen;
    TPen out;
    out.Color = pen.Color;
    // Scaled along x alone. A pen 20 units wide at 0.1 pixels a unit becomes 2 pixels; a width of
    // 0, the thinnest line, becomes 1.
    out.Width = std::clamp(ToInt(pen.Width * ScaleX()), 1, MaxPenPixels);
    switch (pen.Style & PS_STYLE_MASK) {
    case PS_NULL:
        out.Style = TPenStyle::psClear;
        break;
    case PS_DASH:
        out.Style = TPenStyle::psDash;
        break;
    case PS_DOT:
        out.Style = TPenStyle::psDot;
        break;
    case PS_DASHDOT:
        out.Style = TPenStyle::psDashDot;
        break;
    case PS_DASHDOTDOT:
        out.Style = TPenStyle::psDashDotDot;
        break;
    case PS_INSIDEFRAME:
        out.Style = TPenStyle::psInsideFrame;
        break;
    default:
        out.Style = TPenStyle::psSolid;
        break;
    }
    // Of the raster modes, R2_NOT is kept and the others are drawn as a plain copy.
    out.Mode = m_dc.Rop2 == R2_NOT ? TPenMode::pmNot : TPenMode::pmCopy;
    m_canvas.Pen = out;
}

// For fills without an outline; the raster mode is passed on as in ApplyPen.
void TPlayer::ApplyNullPen()
{
    m_canvas.Pen = TPen{clBlack, 1, TPenStyle::psClear, m_dc.Rop2 == R2_NOT ? TPenMode::pmNot : TPenMode::pmCopy};
}

void TPlayer::ApplyBrush()
{
    m_canvas.Brush = TBrush{m_dc.Brush.Color, BrushIsNull() ? TBrushStyle::bsClear : TBrushStyle::bsSolid};
}

// Must follow each change to m_dc.Clip, because the drawing methods rely on the canvas already
// having the right clip.
void TPlayer::ApplyClip()
{
    std::optional<TRect> clip = m_baseClip;
    if (m_dc.Clip)
        clip = clip ? Intersect(*clip, *m_dc.Clip) : *m_dc.Clip;
    if (clip)
        m_canvas.SetClipRect(*clip);
    else
        m_canvas.ResetClipRect();
}

void TPlayer::Store(std::uint32_t index, const TObject& object)
{
    if (index < m_objects.size())
        m_objects[index] = object;
}

// Frees the entry, which a later Windows record may then take for a new object.
void TPlayer::Delete(std::uint32_t index)
{
    if (index < m_objects.size())
        m_objects[index] = TObject{};
}

// Copies an object into the drawing state. In enhanced files an index with the top bit set names a
// stock object; for a Windows metafile the index goes straight to the table. Unknown, empty or
// unused entries leave the state unchanged.
void TPlayer::Select(std::uint32_t index, bool enhanced)
{
    if (enhanced && (index & StockObject)) {
        switch (index) {
        case WhiteBrush:
        case LtGrayBrush:
        case GrayBrush:
        case DkGrayBrush:
        case BlackBrush: {
            static const TColor grey[] = {clWhite, RGBColor(192, 192, 192), RGBColor(128, 128, 128),
                                          RGBColor(64, 64, 64), clBlack};
            // The stock brushes are numbered in a row, so GrayBrush gives index 2 and the grey of
            // 128.
            m_dc.Brush = TObject{TObject::BrushObject, BS_SOLID, 0, grey[index - WhiteBrush], {}};
            break;
        }
        case NullBrush:
            m_dc.Brush = TObject{TObject::BrushObject, BS_NULL, 0, clWhite, {}};
            break;
        case WhitePen:
        case BlackPen:
            m_dc.Pen = TObject{TObject::PenObject, PS_SOLID, 0, index == WhitePen ? clWhite : clBlack, {}};
            break;
        case NullPen:
            m_dc.Pen = TObject{TObject::PenObject, PS_NULL, 0, clBlack, {}};
            break;
        default:
            // The stock fonts: the reader's own default.
            if (index >= 0x8000000A && index <= 0x80000011)
                m_dc.Font.reset();
            break;
        }
        return;
    }
    if (index >= m_objects.size())
        return;
    const TObject& object = m_objects[index];
    switch (object.Type) {
    case TObject::PenObject:
        m_dc.Pen = object;
        break;
    case TObject::BrushObject:
        m_dc.Brush = object;
        break;
    case TObject::FontObject:
        m_dc.Font = object.Font;
        break;
    default:
        break;
    }
}

void TPlayer::SaveDC()
{
    if (m_saved.size() < MaxSavedStates)
        m_saved.push_back(m_dc);
}

// With three states saved, -1 yields index 2 and 1 yields index 0. The state restored and those
// saved after it leave the stack. A number that fits no saved state changes nothing.
void TPlayer::RestoreDC(int relative)
{
    // Negative: that many states back; positive: that state's number (1 is the first saved).
    std::int64_t index = relative < 0 ? std::int64_t(m_saved.size()) + relative : std::int64_t(relative) - 1;
    if (index < 0 || index >= std::int64_t(m_saved.size()))
        return;
    m_dc = m_saved[std::size_t(index)];
    m_saved.resize(std::size_t(index));
    // The canvas still has the clip from before; pen, brush and font need no such step, as the
    // next drawing call sets them.
    ApplyClip();
}

void TPlayer::PathFigure(std::vector<QPointF> pts, bool closed)
{
    if (pts.empty())
        return;
    m_path.push_back(TFigure{std::move(pts), closed});
}

// The common end of the polyline and polygon records. While a path is open the points are only
// collected, still in logical units; otherwise they are mapped and drawn at once.
void TPlayer::Poly(std::vector<QPointF> pts, bool closed)
{
    if (pts.size() < 2)
        return;
    if (m_inPath) {
        PathFigure(std::move(pts), closed);
        return;
    }
    const std::vector<QPoint> dev = MapPoints(pts);
    ApplyPen();
    if (closed) {
        ApplyBrush();
        m_canvas.Polygon(dev);
    } else {
        m_canvas.Polyline(dev);
    }
}

void TPlayer::MoveTo(double x, double y)
{
    m_dc.Position = QPointF(x, y);
    // Each move within a path opens a new figure. One that gets no further point is passed over by
    // EndPathDrawing.
    if (m_inPath)
        m_path.push_back(TFigure{{QPointF(x, y)}, false});
}

void TPlayer::LineTo(double x, double y)
{
    const QPointF to(x, y);
    if (m_inPath) {
        // With no figure yet, or after a closed one, the line starts a new figure at the current
        // position.
        if (m_path.empty() || m_path.back().Closed)
            m_path.push_back(TFigure{{m_dc.Position}, false});
        m_path.back().Points.push_back(to);
    } else if (!PenIsNull()) {
        ApplyPen();
        const QPoint from = MapPoint(m_dc.Position.x(), m_dc.Position.y());
        m_canvas.MoveTo(from.x(), from.y());
        const QPoint end = MapPoint(x, y);
        m_canvas.LineTo(end.x(), end.y());
    }
    // The position moves on even when a null pen draws nothing, since the next line starts from
    // here.
    m_dc.Position = to;
}

// Draws from the current position through the points and leaves the position at the last one.
// Outside a path the old position is put in front; an open figure of a path already ends there, so
// it gets just the new points.
void TPlayer::PolylineTo(const std::vector<QPointF>& pts)
{
    if (pts.empty())
        return;
    std::vector<QPointF> all;
    all.reserve(pts.size() + 1);
    all.push_back(m_dc.Position);
    all.insert(all.end(), pts.begin(), pts.end());
    m_dc.Position = pts.back();
    if (m_inPath) {
        if (m_path.empty() || m_path.back().Closed)
            m_path.push_back(TFigure{{all.front()}, false});
        m_path.back().Points.insert(m_path.back().Points.end(), pts.begin(), pts.end());
        return;
    }
    Polyline(std::move(all));
}

// Takes controls in threes, two control points and an end point. The start is not part of the
// result, so callers put it in front themselves. An incomplete group at the end is ignored: 7
// controls give two curves, or 32 points.
std::vector<QPointF> TPlayer::Flatten(const std::vector<QPointF>& controls, QPointF start)
{
    // Each cubic curve becomes sixteen straight pieces.
    std::vector<QPointF> out;
    QPointF p0 = start;
    for (std::size_t i = 0; i + 2 < controls.size(); i += 3) {
        const QPointF p1 = controls[i], p2 = controls[i + 1], p3 = controls[i + 2];
        for (int k = 1; k <= 16; ++k) {
            // At k = 16 the weight u is 0, so each curve ends exactly on p3, where the next one
            // begins.
            const double t = k / 16.0;
            const double u = 1 - t;
            out.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
        }
        p0 = p3;
    }
    return out;
}

// Appends points along an ellipse, counter-clockwise from start to end where y grows downwards,
// which is why y is negated. Start and end need not lie on the ellipse; they only give directions
// from its centre.
void TPlayer::ArcPoints(double l, double t, double r, double b, QPointF start, QPointF end,
                        std::vector<QPointF>& out)
{
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double rx = std::abs(r - l) / 2, ry = std::abs(b - t) / 2;
    double a0 = std::atan2(-(start.y() - cy), start.x() - cx);
    double a1 = std::atan2(-(end.y() - cy), end.x() - cx);
    // Keeps the sweep positive: from 90 to 0 degrees the end becomes 360 and the arc covers 270.
    // Equal directions give the whole ellipse.
    if (a1 <= a0)
        a1 += 2 * std::numbers::pi;
    const int steps = 32;
    // Both ends are included, which makes 33 points.
    for (int k = 0; k <= steps; ++k) {
        const double a = a0 + (a1 - a0) * k / steps;
        out.emplace_back(cx + rx * std::cos(a), cy - ry * std::sin(a));
    }
}

// kind: 0 rectangle, 1 ellipse, 2 chord, 3 pie, 4 arc
void TPlayer::Shape(int kind, double l, double t, double r, double b, QPointF start, QPointF end)
{
    // A path takes the outline as points in logical units, so that it is mapped and drawn along
    // with its other figures.
    if (m_inPath) {
        std::vector<QPointF> pts;
        if (kind == 0) {
            pts = {QPointF(l, t), QPointF(r, t), QPointF(r, b), QPointF(l, b)};
        } else if (kind == 1) {
            for (int k = 0; k < 64; ++k) {
                const double a = 2 * std::numbers::pi * k / 64;
                pts.emplace_back((l + r) / 2 + (r - l) / 2 * std::cos(a), (t + b) / 2 + (b - t) / 2 * std::sin(a));
            }
        } else {
            ArcPoints(l, t, r, b, start, end, pts);
        }
        // An arc stays an open line; the other kinds are closed.
        PathFigure(std::move(pts), kind != 4);
        return;
    }
    // Pies and arcs are drawn from computed points, while the other kinds go to the canvas's own
    // shape calls.
    if (kind == 3 || kind == 4) {
        std::vector<QPointF> pts;
        ArcPoints(l, t, r, b, start, end, pts);
        if (kind == 4) {
            Polyline(std::move(pts));
        } else {
            // The centre as the last point makes the polygon close through it, which gives the two
            // straight sides.
            pts.emplace_back((l + r) / 2, (t + b) / 2);
            Polygon(std::move(pts));
        }
        return;
    }
    const bool nullPen = PenIsNull();
    if (nullPen && BrushIsNull())
        return;
    // Without an outline the shape leaves out its right and bottom edge (one logical unit, so
    // that a stretched picture keeps its proportions).
    const TRect box0 = nullPen ? MapRect(l, t, r > l ? r - 1 : r + 1, b > t ? b - 1 : b + 1) : MapRect(l, t, r, b);
    TRect box = box0;
    if (nullPen) {
        ApplyNullPen();
    } else {
        ApplyPen();
        // An ordinary wide pen is centred on the bounds; this program's canvas keeps it inside.
        if ((m_dc.Pen.Style & PS_STYLE_MASK) != PS_INSIDEFRAME && m_canvas.Pen.Width > 1) {
            // A pen 5 wide moves each edge out by 2, so 10..20 becomes 8..22 and the line, kept
            // inside that, is centred on the old edge.
            const int half = m_canvas.Pen.Width / 2;
            box = TRect(box.Left - half, box.Top - half, box.Right + half, box.Bottom + half);
        }
    }
    ApplyBrush();
    if (box.IsEmpty())
        return;
    if (kind == 0)
        m_canvas.Rectangle(box);
    else if (kind == 1)
        m_canvas.Ellipse(box);
    else {
        const QPoint s = MapPoint(start.x(), start.y());
        const QPoint e = MapPoint(end.x(), end.y());
        m_canvas.Chord(box.Left, box.Top, box.Right, box.Bottom, s.x(), s.y(), e.x(), e.y());
    }
}

// Draws the collected figures and uses the path up. The points are mapped here, by the transform
// and window in force now. Taking the list by swap leaves m_path empty for the next path.
void TPlayer::EndPathDrawing(bool fill, bool stroke)
{
    std::vector<TFigure> figures;
    figures.swap(m_path);
    m_inPath = false;
    for (TFigure& f : figures) {
        if (f.Points.size() < 2)
            continue;
        std::vector<QPoint> dev = MapPoints(f.Points);
        // Filled before it is stroked, and with no outline of its own, so that the line drawn next
        // lies on top of the fill.
        if (fill && !BrushIsNull()) {
            ApplyNullPen();
            ApplyBrush();
            m_canvas.Polygon(dev);
        }
        if (stroke && !PenIsNull()) {
            ApplyPen();
            // A polyline does not join its ends by itself, so a closed figure gets its first point
            // again.
            if (f.Closed)
                dev.push_back(dev.front());
            m_canvas.Polyline(dev);
        }
    }
}

// Draws a string with the state's font, colours and alignment. The point x, y is logical and
// ignored when the text goes to the current position, while rect is already in device pixels.
void TPlayer::Text(double x, double y, const QString& text, std::uint32_t options, const TRect* rect)
{
    TFontData font;
    if (m_dc.Font) {
        const TLogFont& lf = *m_dc.Font;
        const QString face = lf.FaceName();
        if (!face.isEmpty())
            font.Name = face;
        const int limit = FontPixelLimit();
        // The sign is kept, since it tells a character height (negative) from a cell height.
        font.Height = std::clamp(ToInt(lf.lfHeight * ScaleY()), -limit, limit);
        // A height of 0, or one that scales down to nothing, falls back to 12 logical units and at
        // least one pixel.
        if (font.Height == 0)
            font.Height = -std::max(1, ToInt(12 * ScaleY()));
        font.Style = TFontStyles((lf.lfWeight >= 600 ? fsBold : 0) | (lf.lfItalic ? fsItalic : 0) |
                                 (lf.lfUnderline ? fsUnderline : 0) | (lf.lfStrikeOut ? fsStrikeOut : 0));
        font.Charset = lf.lfCharSet;
        // Tenths of a degree, reduced to one turn: 4500 becomes 900, which is 90 degrees.
        font.Orientation = int(lf.lfEscapement % 3600);
    } else {
        font.Height = -std::clamp(ToInt(12 * ScaleY()), 1, FontPixelLimit());
    }
    font.Color = m_dc.TextColor;
    m_canvas.Font.SetName(font.Name);
    m_canvas.Font.SetHeight(font.Height);
    m_canvas.Font.SetStyle(font.Style);
    m_canvas.Font.SetCharset(font.Charset);
    m_canvas.Font.SetOrientation(font.Orientation);
    m_canvas.Font.SetColor(font.Color);

    if (rect && (options & ETO_OPAQUE)) {
        m_canvas.Brush = TBrush{m_dc.BkColor, TBrushStyle::bsSolid};
        m_canvas.FillRect(*rect);
    }
    // Set after the rectangle is filled, which needs a solid brush in any case. Transparent text
    // gets a clear one.
    m_canvas.Brush = TBrush{m_dc.BkColor, m_dc.BkMode == OPAQUE ? TBrushStyle::bsSolid : TBrushStyle::bsClear};

    const bool updateCp = m_dc.TextAlign & TA_UPDATECP;
    const QPointF reference = updateCp ? m_dc.Position : QPointF(x, y);
    // Measured with the font just set on the canvas, so the alignment below matches what TextOut
    // draws.
    const TShapedText shaped = ShapeText(m_canvas.Font.Data(), text);
    double along = 0;
    double down = 0;
    const std::uint32_t horizontal = m_dc.TextAlign & TA_HCENTER_MASK;
    if (horizontal == TA_CENTER)
        along = -shaped.Width / 2.0;
    else if (horizontal == TA_RIGHT)
        along = -shaped.Width;
    const std::uint32_t vertical = m_dc.TextAlign & TA_VMASK;
    if (vertical == TA_BASELINE)
        down = -shaped.Ascent;
    else if (vertical == TA_BOTTOM)
        down = -shaped.Height;
    const double angle = font.Orientation / 10.0 * std::numbers::pi / 180.0;
    const QPointF anchor = Map(reference.x(), reference.y());
    // Moves from the reference point to the corner of the text cell, with the offsets turned along
    // with the text. At 90 degrees, baseline alignment and an ascent of 10, down is -10 and an
    // anchor at (100, 50) gives (90, 50).
    const QPointF cell(anchor.x() + along * std::cos(angle) + down * std::sin(angle),
                       anchor.y() - along * std::sin(angle) + down * std::cos(angle));
    if (rect && (options & ETO_CLIPPED)) {
        // The text's rectangle narrows the clip for this one call; the file's clip is put back
        // right after.
        const std::optional<TRect> saved = m_dc.Clip;
        m_dc.Clip = saved ? Intersect(*saved, *rect) : *rect;
        ApplyClip();
        m_canvas.TextOut(ToInt(cell.x()), ToInt(cell.y()), text);
        m_dc.Clip = saved;
        ApplyClip();
    } else {
        m_canvas.TextOut(ToInt(cell.x()), ToInt(cell.y()), text);
    }
    if (updateCp) {
        // The width was measured in pixels and goes back to logical units, so that following text
        // continues at the end of this one.
        const double sx = ScaleX();
        m_dc.Position = QPointF(reference.x() + (sx > 0 ? shaped.Width / sx : 0), reference.y());
    }
}

// Draws part of a bitmap, stretched over a logical rectangle. The source origin and size are in
// the bitmap's pixels, counted the way the file stores its rows, and are turned here into a
// rectangle of the decoded image.
void TPlayer::Bitmap(double x, double y, double w, double h, const QImage& image, int sx, int sy, int sw, int sh,
                     bool bottomUp)
{
    if (image.isNull())
        return;
    const QPointF a = Map(x, y);
    const QPointF b = Map(x + w, y + h);
    QImage picture = image;
    // A negative extent mirrors the picture.
    const bool flipX = b.x() < a.x();
    const bool flipY = b.y() < a.y();
    if (flipX || flipY)
        picture = picture.mirrored(flipX, flipY);
    const TRect dest(ToInt(std::min(a.x(), b.x())), ToInt(std::min(a.y(), b.y())), ToInt(std::max(a.x(), b.x())),
                     ToInt(std::max(a.y(), b.y())));
    if (dest.IsEmpty())
        return;
    // In 64 bits, since these values come from the file and their sums could overflow an int.
    std::int64_t x0 = sx, y0 = sy, w0 = sw, h0 = sh;
    // An empty or negative source size stands for the whole bitmap.
    if (w0 <= 0 || h0 <= 0) {
        x0 = 0;
        y0 = 0;
        w0 = image.width();
        h0 = image.height();
    }
    // The source origin of a bottom-up bitmap counts from its lowest row.
    if (bottomUp)
        y0 = image.height() - y0 - h0;
    // The picture was mirrored above, so the wanted part now lies at the other side: of 10
    // columns, 3 from column 2 begin at 10 - 2 - 3 = 5.
    if (flipX)
        x0 = image.width() - x0 - w0;
    if (flipY)
        y0 = image.height() - y0 - h0;
    // Only the part of the source inside the bitmap is drawn.
    const std::int64_t left = std::clamp<std::int64_t>(x0, 0, image.width());
    const std::int64_t top = std::clamp<std::int64_t>(y0, 0, image.height());
    const std::int64_t right = std::clamp<std::int64_t>(x0 + w0, 0, image.width());
    const std::int64_t bottom = std::clamp<std::int64_t>(y0 + h0, 0, image.height());
    if (right <= left || bottom <= top)
        return;
    sx = int(left);
    sy = int(top);
    sw = int(right - left);
    sh = int(bottom - top);
    m_canvas.DrawImage(dest, picture, Bounds(sx, sy, sw, sh));
}

// Plays a block transfer that has no bitmap. Black, white and the current brush colour can be
// filled; with another operation, or a null brush for PATCOPY, nothing is drawn.
void TPlayer::PatternFill(double x, double y, double w, double h, std::uint32_t rop)
{
    TColor color;
    if (rop == BLACKNESS)
        color = clBlack;
    else if (rop == WHITENESS)
        color = clWhite;
    else if (rop == PATCOPY && !BrushIsNull())
        color = m_dc.Brush.Color;
    else
        return;
    const TRect box = MapRect(x, y, x + w, y + h);
    m_canvas.Brush = TBrush{color, TBrushStyle::bsSolid};
    m_canvas.FillRect(box);
}

// Returns all the points or none. The byte count is checked in 64 bits against the record's end
// before memory is reserved, so a huge count costs nothing. A point takes 4 bytes when small,
// otherwise 8.
std::vector<QPointF> TPlayer::ReadPoints(qsizetype at, std::uint32_t count, qsizetype end, bool small)
{
    std::vector<QPointF> pts;
    const qsizetype each = small ? 4 : 8;
    if (count == 0 || at > end || std::uint64_t(count) * each > std::uint64_t(end - at))
        return pts;
    pts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const qsizetype p = at + qsizetype(i) * each;
        if (small)
            pts.emplace_back(m_r.I16(p), m_r.I16(p + 2));
        else
            pts.emplace_back(m_r.I32(p), m_r.I32(p + 4));
    }
    return pts;
}

void TPlayer::ReadFontHead(qsizetype at, bool small, TLogFont& lf)
{
    const qsizetype each = small ? 2 : 4;
    // Both layouts have the same five numbers in the same order, so the style bytes follow at 10
    // or at 20.
    auto field = [&](int i) { return small ? m_r.I16(at + 2 * i) : m_r.I32(at + 4 * i); };
    lf.lfHeight = field(0);
    lf.lfWidth = field(1);
    lf.lfEscapement = field(2);
    lf.lfOrientation = field(3);
    lf.lfWeight = field(4);
    const qsizetype bytes = at + 5 * each;
    lf.lfItalic = m_r.U8(bytes);
    lf.lfUnderline = m_r.U8(bytes + 1);
    lf.lfStrikeOut = m_r.U8(bytes + 2);
    lf.lfCharSet = m_r.U8(bytes + 3);
}

// ---------------------------------------------------------------------------------------------
// Enhanced metafile records

void TPlayer::PlayEmf()
{
    // InspectEmf has made sure that the header reaches past all the fields read here.
    const std::int32_t frame[4] = {m_r.I32(24), m_r.I32(28), m_r.I32(32), m_r.I32(36)};
    const std::int32_t devX = m_r.I32(72), devY = m_r.I32(76), mmX = m_r.I32(80), mmY = m_r.I32(84);
    // The frame in reference-device pixels; a header with no device size counts as 96 per inch.
    const double px = devX > 0 && mmX > 0 ? double(devX) / (mmX * 100.0) : 96.0 / 2540.0;
    // Pixels per hundredth of a millimetre. For a device of 1920 pixels over 508 mm that is 1920 /
    // 50800, the same as 96 / 2540.
    const double py = devY > 0 && mmY > 0 ? double(devY) / (mmY * 100.0) : 96.0 / 2540.0;
    m_frame = QRectF(frame[0] * px, frame[1] * py, (double(frame[2]) - frame[0]) * px, (double(frame[3]) - frame[1]) * py);
    if (m_frame.width() <= 0 || m_frame.height() <= 0)
        return;
    // Enhanced records name the entry they create, so the table gets its full size at once.
    m_objects.resize(std::min<std::uint32_t>(m_r.U16(56), MaxObjects));
    qsizetype at = 0;
    while (at + 8 <= m_r.Size()) {
        const std::uint32_t type = m_r.U32(at);
        const std::uint32_t size = m_r.U32(at + 4);
        if (size < 8 || !m_r.Has(at, size))
            break;
        if (type == EMR_EOF)
            break;
        if (type != EMR_HEADER)
            PlayEmfRecord(type, at, size);
        at += size;
    }
}

// Plays one record, whose range PlayEmf has checked. Offsets count from the start of the record,
// and its own fields begin at 8, after type and size. Types without a case are skipped.
void TPlayer::PlayEmfRecord(std::uint32_t type, qsizetype at, qsizetype size)
{
    TByteReader& r = m_r;
    const qsizetype end = at + size;
    // Tests a range against this record. The reader checks only against the whole file and would
    // go on into the next record.
    auto in = [&](qsizetype offset, qsizetype n) { return offset >= 0 && n >= 0 && offset + n <= size; };
    switch (type) {
    case EMR_POLYLINE:
    case EMR_POLYGON:
    case EMR_POLYBEZIER:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINE16:
    case EMR_POLYGON16:
    case EMR_POLYBEZIER16:
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIERTO16: {
        // A bounding rectangle of 16 bytes precedes the count at 24; the points begin at 28.
        if (!in(24, 4))
            return;
        // The 16-bit forms have the numbers 85 to 89, the 32-bit ones 2 to 6.
        const bool small = type >= EMR_POLYBEZIER16;
        std::vector<QPointF> pts = ReadPoints(at + 28, r.U32(at + 24), end, small);
        if (pts.empty())
            return;
        switch (type) {
        case EMR_POLYLINE:
        case EMR_POLYLINE16:
            Polyline(std::move(pts));
            break;
        case EMR_POLYGON:
        case EMR_POLYGON16:
            Polygon(std::move(pts));
            break;
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16: {
            // The first point is where the curve starts, not a control point, so it is taken off
            // and later put in front of the flattened points.
            const QPointF start = pts.front();
            std::vector<QPointF> curve = Flatten(std::vector<QPointF>(pts.begin() + 1, pts.end()), start);
            curve.insert(curve.begin(), start);
            Polyline(std::move(curve));
            break;
        }
        case EMR_POLYLINETO:
        case EMR_POLYLINETO16:
            PolylineTo(pts);
            break;
        default:
            // The curve begins at the current position, which PolylineTo joins on by itself and
            // then moves.
            PolylineTo(Flatten(pts, m_dc.Position));
            break;
        }
        return;
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: {
        if (!in(24, 8))
            return;
        const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
        const bool closed = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
        const std::uint32_t polys = r.U32(at + 24);
        const std::uint32_t total = r.U32(at + 28);
        // The table of counts is at 32, followed by the points of all the figures in a row. Counts
        // of 3 and 4 with a total of 7 give the first figure points 0 to 2 and the second 3 to 6.
        if (!in(32, qsizetype(polys) * 4))
            return;
        std::vector<QPointF> pts = ReadPoints(at + 32 + qsizetype(polys) * 4, total, end, small);
        std::size_t next = 0;
        for (std::uint32_t i = 0; i < polys; ++i) {
            const std::uint32_t n = r.U32(at + 32 + qsizetype(i) * 4);
            // Compared with what is left, so next + n cannot overflow. Figures drawn before a bad
            // count remain.
            if (n > pts.size() - next)
                return;
            std::vector<QPointF> part(pts.begin() + qsizetype(next), pts.begin() + qsizetype(next + n));
            next += n;
            Poly(std::move(part), closed);
        }
        return;
    }
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX: {
        const double x = r.I32(at + 8), y = r.I32(at + 12);
        // Map divides by the window extent, so a zero is refused and the earlier value stays.
        if (!r.Ok() || x == 0 || y == 0)
            return;
        (type == EMR_SETWINDOWEXTEX ? m_dc.WindowExt : m_dc.ViewportExt) = QSizeF(x, y);
        return;
    }
    case EMR_SETWINDOWORGEX:
        m_dc.WindowOrg = QPointF(r.I32(at + 8), r.I32(at + 12));
        return;
    case EMR_SETVIEWPORTORGEX:
        m_dc.ViewportOrg = QPointF(r.I32(at + 8), r.I32(at + 12));
        return;
    case EMR_SETMAPMODE:
        m_dc.MapMode = r.U32(at + 8);
        return;
    case EMR_SETBKMODE:
        m_dc.BkMode = r.U32(at + 8);
        return;
    case EMR_SETROP2:
        m_dc.Rop2 = r.U32(at + 8);
        return;
    case EMR_SETTEXTALIGN:
        m_dc.TextAlign = r.U32(at + 8);
        return;
    case EMR_SETTEXTCOLOR:
        m_dc.TextColor = FromColorRef(r.U32(at + 8));
        return;
    case EMR_SETBKCOLOR:
        m_dc.BkColor = FromColorRef(r.U32(at + 8));
        return;
    case EMR_MOVETOEX:
        MoveTo(r.I32(at + 8), r.I32(at + 12));
        return;
    case EMR_LINETO:
        LineTo(r.I32(at + 8), r.I32(at + 12));
        return;
    case EMR_INTERSECTCLIPRECT: {
        const TRect clip = MapRect(r.I32(at + 8), r.I32(at + 12), r.I32(at + 16), r.I32(at + 20));
        // A further rectangle can only shrink the clip, until a reset or a restored state replaces
        // it.
        m_dc.Clip = m_dc.Clip ? Intersect(*m_dc.Clip, clip) : clip;
        ApplyClip();
        return;
    }
    case EMR_EXTSELECTCLIPRGN:
        // Only the reset is played: a region of rectangles is not kept.
        if (r.U32(at + 12) == RGN_COPY && r.U32(at + 8) == 0) {
            m_dc.Clip.reset();
            ApplyClip();
        }
        return;
    case EMR_SAVEDC:
        SaveDC();
        return;
    case EMR_RESTOREDC:
        RestoreDC(r.I32(at + 8));
        return;
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
        if (!in(8, 24))
            return;
        double m[6];
        for (int i = 0; i < 6; ++i) {
            m[i] = r.F32(at + 8 + 4 * i);
            // One infinite or NaN entry rejects the whole matrix and leaves the old one in force.
            if (!std::isfinite(m[i]))
                return;
        }
        // Setting a transform is played as mode 4 of the modify record, which replaces the matrix;
        // mode 1 resets it.
        const std::uint32_t mode = type == EMR_SETWORLDTRANSFORM ? 4 : r.U32(at + 32);
        TDcState& s = m_dc;
        if (mode == 1) {
            s.M11 = 1, s.M12 = 0, s.M21 = 0, s.M22 = 1, s.Dx = 0, s.Dy = 0;
        } else if (mode == 4) {
            s.M11 = m[0], s.M12 = m[1], s.M21 = m[2], s.M22 = m[3], s.Dx = m[4], s.Dy = m[5];
        } else if (mode == 2 || mode == 3) {
            // Left: the new transform applies before the current one; right: after it.
            const double a[6] = {s.M11, s.M12, s.M21, s.M22, s.Dx, s.Dy};
            // The product applies p first, then q. With a current scale of 2 and a new shift of
            // 10, mode 2 gives Dx = 10 * 2 + 0 = 20, while mode 3 gives 0 * 1 + 10 = 10. The old
            // matrix was copied to a because s is overwritten while the sums still need it.
            const double* p = mode == 2 ? m : a;
            const double* q = mode == 2 ? a : m;
            s.M11 = p[0] * q[0] + p[1] * q[2];
            s.M12 = p[0] * q[1] + p[1] * q[3];
            s.M21 = p[2] * q[0] + p[3] * q[2];
            s.M22 = p[2] * q[1] + p[3] * q[3];
            s.Dx = p[4] * q[0] + p[5] * q[2] + q[4];
            s.Dy = p[4] * q[1] + p[5] * q[3] + q[5];
        }
        return;
    }
    case EMR_SELECTOBJECT:
        Select(r.U32(at + 8), true);
        return;
    case EMR_DELETEOBJECT:
        Delete(r.U32(at + 8));
        return;
    case EMR_CREATEPEN:
        if (in(8, 20))
            Store(r.U32(at + 8),
                  TObject{TObject::PenObject, r.U32(at + 12), double(r.I32(at + 16)), FromColorRef(r.U32(at + 24)), {}});
        return;
    case EMR_EXTCREATEPEN:
        if (in(8, 40)) {
            const std::uint32_t style = r.U32(at + 28);
            // A geometric pen of the null brush draws nothing.
            const std::uint32_t brushStyle = r.U32(at + 36);
            Store(r.U32(at + 8), TObject{TObject::PenObject, brushStyle == BS_NULL ? PS_NULL : style,
                                         double(r.I32(at + 32)), FromColorRef(r.U32(at + 40)), {}});
        }
        return;
    case EMR_CREATEBRUSHINDIRECT:
        if (in(8, 16)) {
            // Apart from the null brush, each style is played as a solid fill of the brush's
            // colour.
            const std::uint32_t style = r.U32(at + 12);
            Store(r.U32(at + 8), TObject{TObject::BrushObject, style == BS_NULL ? BS_NULL : BS_SOLID, 0,
                                         FromColorRef(r.U32(at + 16)), {}});
        }
        return;
    case EMR_EXTCREATEFONTINDIRECTW:
        if (in(8, 4 + 28)) {
            TObject font{TObject::FontObject, 0, 0, clBlack, {}};
            TLogFont& lf = font.Font;
            ReadFontHead(at + 12, false, lf);
            // The name starts 28 bytes into the font, after 20 bytes of numbers and 8 single
            // bytes. A shorter record gives a shorter name.
            for (int i = 0; i < 31 && in(40 + 2 * i, 2); ++i)
                lf.lfFaceName[i] = char16_t(r.U16(at + 40 + 2 * i));
            Store(r.U32(at + 8), font);
        }
        return;
    case EMR_RECTANGLE:
    // A rounded rectangle is played with square corners; its corner size is not read.
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT:
        if (in(8, 16))
            Shape(type == EMR_ELLIPSE ? 1 : 0, r.I32(at + 8), r.I32(at + 12), r.I32(at + 16), r.I32(at + 20));
        return;
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
        if (in(8, 32))
            Shape(type == EMR_CHORD ? 2 : type == EMR_PIE ? 3 : 4, r.I32(at + 8), r.I32(at + 12), r.I32(at + 16),
                  r.I32(at + 20), QPointF(r.I32(at + 24), r.I32(at + 28)), QPointF(r.I32(at + 32), r.I32(at + 36)));
        return;
    case EMR_BEGINPATH:
        // Figures from an earlier path that was neither filled nor stroked are dropped.
        m_path.clear();
        m_inPath = true;
        return;
    case EMR_ENDPATH:
        // Ends the collecting but keeps the figures for the fill or stroke record to come.
        m_inPath = false;
        return;
    case EMR_ABORTPATH:
        m_path.clear();
        m_inPath = false;
        return;
    case EMR_CLOSEFIGURE:
        // The next line then opens a new figure instead of extending this one.
        if (!m_path.empty())
            m_path.back().Closed = true;
        return;
    case EMR_FILLPATH:
        EndPathDrawing(true, false);
        return;
    case EMR_STROKEPATH:
        EndPathDrawing(false, true);
        return;
    case EMR_STROKEANDFILLPATH:
        EndPathDrawing(true, true);
        return;
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA: {
        if (!in(8, 68))
            return;
        const double x = r.I32(at + 36), y = r.I32(at + 40);
        const std::uint32_t chars = r.U32(at + 44);
        const std::uint32_t offString = r.U32(at + 48);
        const std::uint32_t options = r.U32(at + 52);
        const bool wide = type == EMR_EXTTEXTOUTW;
        // The string's offset comes from the file and counts from the start of the record, so its
        // full length is checked against the record.
        if (chars == 0 || !in(offString, qsizetype(chars) * (wide ? 2 : 1)))
            return;
        QString text;
        if (wide) {
            text.resize(chars);
            for (std::uint32_t i = 0; i < chars; ++i)
                text[i] = QChar(r.U16(at + offString + 2 * qsizetype(i)));
        } else {
            text = DecodeBytes(r.Data() + at + offString, chars, AnsiCodePage());
        }
        const TRect box = MapRect(r.I32(at + 56), r.I32(at + 60), r.I32(at + 64), r.I32(at + 68));
        // An empty rectangle counts as none, so that it does not clip the whole text away.
        const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) && !box.IsEmpty();
        Text(x, y, text, options, hasRect ? &box : nullptr);
        return;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
        if (!in(8, 92))
            return;
        const double x = r.I32(at + 24), y = r.I32(at + 28), w = r.I32(at + 32), h = r.I32(at + 36);
        const std::uint32_t rop = r.U32(at + 40);
        const std::uint32_t cbBmi = r.U32(at + 88);
        // Without a bitmap the record is a plain fill by brush or constant colour.
        if (cbBmi == 0) {
            PatternFill(x, y, w, h, rop);
            return;
        }
        const QImage image = DecodeDib(r, at + r.U32(at + 84), cbBmi, at + r.U32(at + 92), r.U32(at + 96));
        // A simple transfer has no source size of its own and takes the target's; the stretching
        // one stores it at 100.
        int sw = int(w), sh = int(h);
        if (type == EMR_STRETCHBLT && in(100, 8)) {
            sw = r.I32(at + 100);
            sh = r.I32(at + 104);
        }
        const bool bottomUp = image.isNull() ? false : r.I32(at + r.U32(at + 84) + 8) > 0;
        Bitmap(x, y, w, h, image, r.I32(at + 44), r.I32(at + 48), sw, sh, bottomUp);
        return;
    }
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE: {
        if (!in(8, 68))
            return;
        const std::uint32_t offBmi = r.U32(at + 48);
        const QImage image = DecodeDib(r, at + offBmi, r.U32(at + 52), at + r.U32(at + 56), r.U32(at + 60));
        if (image.isNull())
            return;
        const bool bottomUp = r.I32(at + offBmi + 8) > 0;
        const int sx = r.I32(at + 32), sy = r.I32(at + 36), sw = r.I32(at + 40), sh = r.I32(at + 44);
        // EMR_SETDIBITSTODEVICE has no target size, so the source size is used for both.
        double w = sw, h = sh;
        if (type == EMR_STRETCHDIBITS && in(72, 8)) {
            w = r.I32(at + 72);
            h = r.I32(at + 76);
        }
        Bitmap(r.I32(at + 24), r.I32(at + 28), w, h, image, sx, sy, sw, sh, bottomUp);
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Windows metafile records

void TPlayer::PlayWmf(const TWmfLayout& layout)
{
    // Switches Map over to the window rules before a record is played.
    m_wmf = true;
    if (layout.Placeable)
        m_frame = QRectF(layout.Box.Left, layout.Box.Top, layout.Box.Width(), layout.Box.Height());
    // The table's size is in the header. Creating records do not name an entry, so the entries are
    // handed out in order.
    m_objects.resize(std::min<std::uint32_t>(m_r.U16(layout.Start + 10), MaxObjects));
    qsizetype at = layout.Start + 18;
    while (at + 6 <= m_r.Size()) {
        const std::uint32_t words = m_r.U32(at);
        const std::uint16_t function = m_r.U16(at + 4);
        // Fewer than three words cannot hold a record's head, and 0 would never advance.
        if (words < 3 || !m_r.Has(at, qsizetype(words) * 2) || function == META_EOF)
            break;
        PlayWmfRecord(function, at, qsizetype(words) * 2);
        at += qsizetype(words) * 2;
    }
}

void TPlayer::PlayWmfRecord(std::uint16_t function, qsizetype at, qsizetype size)
{
    TByteReader& r = m_r;
    // The parameters start after the 32-bit size and the function word.
    const qsizetype p = at + 6;
    const qsizetype end = at + size;
    auto in = [&](qsizetype offset, qsizetype n) { return offset >= 0 && n >= 0 && p + offset + n <= end; };
    // Reads a parameter as a signed word. Most calls store theirs last to first, so for
    // META_LINETO w(1) is x and w(0) is y.
    auto w = [&](int index) { return double(r.I16(p + 2 * index)); };
    // A new object takes the lowest free entry of the table.
    auto create = [&](const TObject& object) {
        // When no entry is free the object is dropped.
        for (TObject& slot : m_objects)
            if (slot.Type == TObject::Empty) {
                slot = object;
                return;
            }
    };
    switch (function) {
    case META_SETWINDOWORG:
        if (in(0, 4))
            m_dc.WindowOrg = QPointF(w(1), w(0));
        return;
    case META_SETWINDOWEXT:
        // Map divides by the extent, so a zero leaves the earlier window in place.
        if (in(0, 4) && w(0) != 0 && w(1) != 0) {
            m_dc.WindowExt = QSizeF(w(1), w(0));
            m_dc.WindowSet = true;
        }
        return;
    case META_SETBKMODE:
        m_dc.BkMode = r.U16(p);
        return;
    case META_SETROP2:
        m_dc.Rop2 = r.U16(p);
        return;
    case META_SETTEXTALIGN:
        m_dc.TextAlign = r.U16(p);
        return;
    case META_SETTEXTCOLOR:
        if (in(0, 4))
            m_dc.TextColor = FromColorRef(r.U32(p));
        return;
    case META_SETBKCOLOR:
        if (in(0, 4))
            m_dc.BkColor = FromColorRef(r.U32(p));
        return;
    case META_SAVEDC:
        SaveDC();
        return;
    case META_RESTOREDC:
        RestoreDC(r.I16(p));
        return;
    case META_SELECTCLIPREGION:
        // No region is kept, so selecting one just goes back to the clip the canvas had before
        // playback.
        m_dc.Clip.reset();
        ApplyClip();
        return;
    case META_INTERSECTCLIPRECT:
        if (in(0, 8)) {
            const TRect clip = MapRect(w(3), w(2), w(1), w(0));
            m_dc.Clip = m_dc.Clip ? Intersect(*m_dc.Clip, clip) : clip;
            ApplyClip();
        }
        return;
    case META_CREATEPENINDIRECT:
        // A record too short to read still takes an entry: later records name objects by number,
        // and a skipped one would shift all that follow.
        if (in(0, 10))
            create(TObject{TObject::PenObject, r.U16(p), double(r.I16(p + 2)), FromColorRef(r.U32(p + 6)), {}});
        else
            create(TObject{TObject::OtherObject, 0, 0, clBlack, {}});
        return;
    case META_CREATEBRUSHINDIRECT:
        if (in(0, 6))
            create(TObject{TObject::BrushObject, r.U16(p) == BS_NULL ? BS_NULL : BS_SOLID, 0, FromColorRef(r.U32(p + 2)), {}});
        else
            create(TObject{TObject::OtherObject, 0, 0, clBlack, {}});
        return;
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
        // A pattern is played as a plain grey.
        create(TObject{TObject::BrushObject, BS_SOLID, 0, RGBColor(128, 128, 128), {}});
        return;
    case META_CREATEPALETTE:
    case META_CREATEREGION:
        // Not drawn with, but the entry has to be taken so that later numbers stay right.
        create(TObject{TObject::OtherObject, 0, 0, clBlack, {}});
        return;
    case META_CREATEFONTINDIRECT: {
        TObject font{TObject::FontObject, 0, 0, clBlack, {}};
        // Five words and eight single bytes make 18, followed by the face name, which ends at a
        // zero, after 32 bytes or with the record. A shorter record still yields a default font
        // and thus an entry.
        if (in(0, 18)) {
            TLogFont& lf = font.Font;
            ReadFontHead(p, true, lf);
            QByteArray face;
            for (int i = 0; i < 32 && in(18 + i, 1); ++i) {
                const char c = char(r.U8(p + 18 + i));
                if (c == 0)
                    break;
                face.append(c);
            }
            const QString name = DecodeBytes(face, AnsiCodePage());
            for (int i = 0; i < std::min<int>(31, int(name.size())); ++i)
                lf.lfFaceName[i] = char16_t(name[i].unicode());
        }
        create(font);
        return;
    }
    case META_SELECTOBJECT:
        // Stock objects are not looked for here; the number is an index into the table.
        Select(r.U16(p), false);
        return;
    case META_DELETEOBJECT:
        Delete(r.U16(p));
        return;
    case META_MOVETO:
        if (in(0, 4))
            MoveTo(w(1), w(0));
        return;
    case META_LINETO:
        if (in(0, 4))
            LineTo(w(1), w(0));
        return;
    case META_POLYLINE:
    case META_POLYGON: {
        Poly(ReadPoints(p + 2, r.U16(p), end, true), function == META_POLYGON);
        return;
    }
    case META_POLYPOLYGON: {
        const std::uint16_t polys = r.U16(p);
        if (!in(2, qsizetype(polys) * 2))
            return;
        qsizetype next = p + 2 + qsizetype(polys) * 2;
        for (std::uint16_t i = 0; i < polys; ++i) {
            const std::uint16_t n = r.U16(p + 2 + 2 * qsizetype(i));
            std::vector<QPointF> pts = ReadPoints(next, n, end, true);
            // Fewer points than asked for means they do not fit the record. A count of 0 passes,
            // and Poly then draws nothing.
            if (pts.size() != n)
                return;
            next += qsizetype(n) * 4;
            Polygon(std::move(pts));
        }
        return;
    }
    case META_RECTANGLE:
    case META_ELLIPSE:
        if (in(0, 8))
            Shape(function == META_ELLIPSE ? 1 : 0, w(3), w(2), w(1), w(0));
        return;
    case META_ROUNDRECT:
        // The first two words are the corner size, which is not used, so the bounds begin at w(2).
        if (in(0, 12))
            Shape(0, w(5), w(4), w(3), w(2));
        return;
    case META_ARC:
    case META_PIE:
    case META_CHORD:
        // In stored order come the end point, the start point and then the bounds, hence the
        // falling indexes.
        if (in(0, 16))
            Shape(function == META_CHORD ? 2 : function == META_PIE ? 3 : 4, w(7), w(6), w(5), w(4),
                  QPointF(w(3), w(2)), QPointF(w(1), w(0)));
        return;
    case META_TEXTOUT: {
        const std::uint16_t n = r.U16(p);
        // The string fills whole words: 5 bytes take 6, and after them come y and then x.
        const qsizetype padded = (qsizetype(n) + 1) & ~qsizetype(1);
        if (n == 0 || !in(2, padded + 4))
            return;
        const QString text = DecodeFontCharsetBytes(r.Data() + p + 2, n, TextCharset());
        Text(r.I16(p + 2 + padded + 2), r.I16(p + 2 + padded), text, 0, nullptr);
        return;
    }
    case META_EXTTEXTOUT: {
        if (!in(0, 8))
            return;
        const std::int16_t n = r.I16(p + 4);
        const std::uint16_t options = r.U16(p + 6);
        qsizetype text = p + 8;
        std::optional<TRect> box;
        // The rectangle is in the record only when one of these flags is set, and pushes the
        // string back by 8 bytes. Unlike other parameters it is stored in plain order: left, top,
        // right, bottom.
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
            if (!in(8, 8))
                return;
            box = MapRect(w(4), w(5), w(6), w(7));
            text += 8;
        }
        if (n <= 0 || text + n > end)
            return;
        const QString string = DecodeFontCharsetBytes(r.Data() + text, n, TextCharset());
        Text(w(1), w(0), string, options, box && !box->IsEmpty() ? &*box : nullptr);
        return;
    }
    case META_PATBLT:
        // The 32-bit operation code is stored first, so the rectangle begins at w(2).
        if (in(0, 12))
            PatternFill(w(5), w(4), w(3), w(2), r.U32(p));
        return;
    case META_STRETCHDIB:
    case META_DIBSTRETCHBLT:
    case META_DIBBITBLT: {
        // The bitmap follows the parameter words, 11, 10 or 8 of them depending on the record.
        const qsizetype dib = p + (function == META_STRETCHDIB ? 22 : function == META_DIBSTRETCHBLT ? 20 : 16);
        bool bottomUp = false;
        const QImage image = DecodePackedDib(r, dib, end, bottomUp);
        if (image.isNull())
            return;
        // This record has one size, which serves for both source and target.
        if (function == META_DIBBITBLT)
            Bitmap(w(7), w(6), w(5), w(4), image, int(w(3)), int(w(2)), int(w(5)), int(w(4)), bottomUp);
        else if (function == META_DIBSTRETCHBLT)
            Bitmap(w(9), w(8), w(7), w(6), image, int(w(5)), int(w(4)), int(w(3)), int(w(2)), bottomUp);
        else
            Bitmap(w(10), w(9), w(8), w(7), image, int(w(6)), int(w(5)), int(w(4)), int(w(3)), bottomUp);
        return;
    }
    default:
        return;
    }
}

} // namespace

// Tries the enhanced format first, then the Windows one. Thanks to the local result, the size
// checks also run when the caller passes null. After a failure the result is cleared, as
// InspectEmf may already have written to it.
bool InspectMetafile(const QByteArray& data, TMetafileInfo* info)
{
    TMetafileInfo local;
    TMetafileInfo& out = info ? *info : local;
    out = TMetafileInfo{};
    if (InspectEmf(data, &out) || InspectWmf(data, &out, nullptr))
        return true;
    out = TMetafileInfo{};
    return false;
}

// Returns false, with the canvas untouched, for an empty target or bytes that InspectMetafile
// refuses. True means the records were played, even if some of them were skipped.
bool PlayMetafile(const QByteArray& data, TCanvas& canvas, const TRect& dest)
{
    TMetafileInfo info;
    if (dest.IsEmpty() || !InspectMetafile(data, &info))
        return false;
    // Copies of what the player changes on the canvas, taken before the first record.
    const TPen pen = canvas.Pen;
    const TBrush brush = canvas.Brush;
    const TFont font = canvas.Font;
    const QPoint position = canvas.PenPos();
    const std::optional<TRect> clip = canvas.HasClipRect() ? std::optional<TRect>(canvas.ClipRect()) : std::nullopt;
    {
        TPlayer player(data, canvas, dest, clip);
        if (info.Kind == TMetafileKind::Enhanced) {
            player.PlayEmf();
        } else {
            TWmfLayout layout;
            // Run once more for the layout, which InspectMetafile does not hand out. It has
            // accepted these same bytes before, so the result need not be tested.
            InspectWmf(data, nullptr, &layout);
            player.PlayWmf(layout);
        }
    }
    canvas.Pen = pen;
    canvas.Brush = brush;
    canvas.Font.Assign(font);
    canvas.MoveTo(position.x(), position.y());
    if (clip)
        canvas.SetClipRect(*clip);
    else
        canvas.ResetClipRect();
    return true;
}
