#pragma once

#include "platform/gfx/Color.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

// A rectangle as the drawing code writes it: left and top inside, right and bottom just outside.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int left, int top, int right, int bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom)
    {
    }

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // Whether the two share a pixel (the right and bottom edges are outside).
    constexpr bool Overlaps(const TRect& o) const
    {
        return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
    }
    constexpr QPoint TopLeft() const { return {Left, Top}; }
    // The Qt rectangle of the same pixels (Qt's right and bottom are inside).
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TRect FromQRect(const QRect& r)
    {
        return TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

inline constexpr TRect Bounds(int left, int top, int width, int height)
{
    return TRect(left, top, left + width, top + height);
}

enum class TPenStyle
{
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};
enum class TPenMode
{
    pmCopy,
    pmNot
};
enum class TBrushStyle
{
    bsSolid,
    bsClear
};

enum TFontStyle : std::uint8_t
{
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8
};
using TFontStyles = std::uint8_t;

enum class TPixelFormat
{
    pfDevice,
    pf24bit,
    pf32bit
};

// Flags of text in a rectangle; the values are those the drawing code passes as numbers.
enum TTextFormatFlag : unsigned
{
    tfLeft = 0,
    tfCenter = 1,
    tfRight = 2,
    tfWordBreak = 16,
    tfCalcRect = 1024,
    tfNoPrefix = 2048,
    tfEndEllipsis = 32768,
    tfWordEllipsis = 262144,
};
using TTextFormat = unsigned;

struct TPen
{
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
    friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush
{
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    friend bool operator==(const TBrush&, const TBrush&) = default;
};

// The system's logical-font record, field for field; the metafile writers store it as it is.
struct TLogFont
{
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};

    QString FaceName() const;
};

// The whole description of a font as a device needs it to draw: sizes are device pixels.
struct TFontData
{
    QString Name = QStringLiteral("DejaVu Sans");
    // Positive: cell height; negative: character height (cell less internal leading); 0: default.
    int Height = -11;
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    std::uint8_t Charset = 1;
    // Escapement of the baseline in tenths of a degree, counter-clockwise.
    int Orientation = 0;
    friend bool operator==(const TFontData&, const TFontData&) = default;
};

class TFont
{
public:
    TFont() = default;

    const TFontData& Data() const { return m_data; }

    const QString& Name() const { return m_data.Name; }
    // An empty name is ignored: the font keeps the face it has.
    void SetName(const QString& name);
    int Height() const { return m_data.Height; }
    void SetHeight(int height) { m_data.Height = height; }
    // Points, derived from the height at PixelsPerInch; negative when the height is a cell height.
    int Size() const;
    void SetSize(int size);
    TColor Color() const { return m_data.Color; }
    void SetColor(TColor color) { m_data.Color = color; }
    TFontStyles Style() const { return m_data.Style; }
    void SetStyle(TFontStyles style) { m_data.Style = style; }
    std::uint8_t Charset() const { return m_data.Charset; }
    void SetCharset(std::uint8_t charset) { m_data.Charset = charset; }
    int Orientation() const { return m_data.Orientation; }
    void SetOrientation(int tenthsOfDegree) { m_data.Orientation = tenthsOfDegree; }
    int PixelsPerInch() const { return m_pixelsPerInch; }
    // Changes the resolution only; the height in pixels stays.
    void SetPixelsPerInch(int ppi) { m_pixelsPerInch = ppi > 0 ? ppi : 96; }

    // Copies every field; when the two resolutions differ the point size is kept, so a font of
    // the screen keeps its size on a printer.
    void Assign(const TFont& source);
    // Takes height, weight, italic, underline, strike-out, face name and escapement of a record.
    void AssignLogFont(const TLogFont& logFont);

    friend bool operator==(const TFont& a, const TFont& b)
    {
        return a.m_data == b.m_data && a.m_pixelsPerInch == b.m_pixelsPerInch;
    }

private:
    TFontData m_data;
    int m_pixelsPerInch = 96;
};

// Integer a * b / c rounded half away from zero, in 64 bits.
int MulDiv(int a, int b, int c);
