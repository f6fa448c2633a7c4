/*
 * Names the record numbers, styles and flags of enhanced and Windows metafiles and gives byte
 * access to both. TByteWriter appends values to a growing array and can patch earlier ones once
 * they are known. TByteReader reads at given offsets and remembers a failed read, so a caller can
 * fetch several fields and ask Ok once afterwards. Both put the low byte first whatever the byte
 * order of the machine.
 */
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>

// Record numbers and constants of the two metafile formats, and the little-endian byte access
// that the writers and the player share. Only what this program writes or plays is named.
namespace mf {

// Enhanced metafile records.
enum EmfRecord : std::uint32_t
{
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_ABORTPATH = 68,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    // The player tells 16-bit points from 32-bit ones by number: among the single-figure records,
    // those from here on have the small points.
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_EXTCREATEPEN = 95,
};

inline constexpr std::uint32_t EmfSignature = 0x464D4520; // " EMF"
// The top bit marks a stock object, while an index without it refers to the file's own object
// table. The first stock object, the white brush, has number 0 and so equals the bare flag.
inline constexpr std::uint32_t StockObject = 0x80000000;
// The five brushes from white to black have consecutive numbers, which the player uses to index a
// table of greys.
inline constexpr std::uint32_t WhiteBrush = 0x80000000;
inline constexpr std::uint32_t LtGrayBrush = 0x80000001;
inline constexpr std::uint32_t GrayBrush = 0x80000002;
inline constexpr std::uint32_t DkGrayBrush = 0x80000003;
inline constexpr std::uint32_t BlackBrush = 0x80000004;
inline constexpr std::uint32_t NullBrush = 0x80000005;
inline constexpr std::uint32_t WhitePen = 0x80000006;
inline constexpr std::uint32_t BlackPen = 0x80000007;
inline constexpr std::uint32_t NullPen = 0x80000008;

// Windows metafile records (the function word).
enum WmfRecord : std::uint16_t
{
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_RESTOREDC = 0x0127,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
};

// Stands at the very start of a file that has the placeable header; a file without it begins with
// the 16-bit header at once.
inline constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;

// Pen and brush styles, modes and flags both formats use.
inline constexpr std::uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                               PS_NULL = 5, PS_INSIDEFRAME = 6, PS_STYLE_MASK = 0xF;
inline constexpr std::uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2;
inline constexpr std::uint32_t TRANSPARENT = 1, OPAQUE = 2;
inline constexpr std::uint32_t ALTERNATE = 1;
inline constexpr std::uint32_t R2_BLACK = 1, R2_NOT = 6, R2_COPYPEN = 13, R2_WHITE = 16;
// These are fields rather than single flags: TA_CENTER (6) contains the bit of TA_RIGHT (2), and
// TA_BASELINE (24) that of TA_BOTTOM (8). Cut the field out with its mask and compare the whole
// value; testing one bit would take centred text for right-aligned.
inline constexpr std::uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_HCENTER_MASK = 6, TA_BOTTOM = 8,
                               TA_BASELINE = 24, TA_VMASK = 24;
inline constexpr std::uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4;
inline constexpr std::uint32_t MM_TEXT = 1, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
inline constexpr std::uint32_t RGN_COPY = 5;
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020, PATCOPY = 0x00F00021, BLACKNESS = 0x00000042,
                               WHITENESS = 0x00FF0062;

// Appends little-endian values.
class TByteWriter
{
public:
    // The result so far; its size is also the offset at which the next value lands.
    QByteArray Bytes;

    void U8(std::uint8_t v) { Bytes.append(char(v)); }
    // Built from U8 so that the order is fixed here: 0x1234 is stored as 34 12.
    void U16(std::uint16_t v)
    {
        U8(std::uint8_t(v));
        U8(std::uint8_t(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(std::uint16_t(v));
        U16(std::uint16_t(v >> 16));
    }
    void I16(std::int16_t v) { U16(std::uint16_t(v)); }
    void I32(std::int32_t v) { U32(std::uint32_t(v)); }
    void F32(float v)
    {
        std::uint32_t bits;
        // Copies the bit pattern; a cast would convert the number instead, turning 1.0 into 1
        // rather than 0x3F800000.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Raw(const QByteArray& bytes) { Bytes.append(bytes); }
    void Zeros(qsizetype n) { Bytes.append(n, '\0'); }
    qsizetype Size() const { return Bytes.size(); }
    // Overwrites four bytes that must already be there, for a field such as a length that is known
    // only after what follows it has been written. 0x11223344 becomes 44 33 22 11.
    void PutU32At(qsizetype at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Bytes[at + i] = char(std::uint8_t(v >> (8 * i)));
    }
    void PutU16At(qsizetype at, std::uint16_t v)
    {
        Bytes[at] = char(std::uint8_t(v));
        Bytes[at + 1] = char(std::uint8_t(v >> 8));
    }
};

// Reads little-endian values from a byte range; every read outside the range gives 0 and marks
// the reader as failed, so a damaged record can never reach past its own bytes.
class TByteReader
{
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader. A negative size
    // counts as empty.
    TByteReader(const char* data, qsizetype size) : m_data(data), m_size(size < 0 ? 0 : size) {}

    // Stays false after the first failed read, as nothing sets it back.
    bool Ok() const { return m_ok; }
    qsizetype Size() const { return m_size; }
    // Compares n with what is left instead of adding at + n, which could overflow for a huge
    // offset. With 10 bytes, 4 at offset 8 fail because 4 is more than the 2 left. Does not mark
    // the reader as failed, so it suits optional fields.
    bool Has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at <= m_size && n <= m_size - at; }
    const char* Data() const { return m_data; }

    std::uint8_t U8(qsizetype at)
    {
        if (!Has(at, 1))
            return Fail();
        return std::uint8_t(m_data[at]);
    }
    std::uint16_t U16(qsizetype at)
    {
        if (!Has(at, 2))
            return Fail();
        // Each byte is made unsigned first; a plain char of 0xFF could be negative and would set
        // all the higher bits.
        return std::uint16_t(std::uint8_t(m_data[at]) | (std::uint8_t(m_data[at + 1]) << 8));
    }
    std::uint32_t U32(qsizetype at)
    {
        if (!Has(at, 4))
            return Fail();
        // Widened to 32 bits unsigned before shifting, since a high byte moved up by 24 would not
        // fit a signed int.
        return std::uint32_t(std::uint8_t(m_data[at])) | (std::uint32_t(std::uint8_t(m_data[at + 1])) << 8) |
               (std::uint32_t(std::uint8_t(m_data[at + 2])) << 16) |
               (std::uint32_t(std::uint8_t(m_data[at + 3])) << 24);
    }
    std::int16_t I16(qsizetype at) { return std::int16_t(U16(at)); }
    std::int32_t I32(qsizetype at) { return std::int32_t(U32(at)); }
    float F32(qsizetype at)
    {
        // A failed read gives bits of 0 and so the value 0.0. Other bits can form an infinity or
        // NaN, which the caller has to test for.
        const std::uint32_t bits = U32(at);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }

private:
    // Returns a byte so that the 8-, 16- and 32-bit readers can all pass its 0 on.
    std::uint8_t Fail()
    {
        m_ok = false;
        return 0;
    }

    const char* m_data;
    qsizetype m_size;
    bool m_ok = true;
};

} // namespace mf
