#pragma once

#include "platform/gfx/CanvasDevice.h"
#include "platform/gfx/MetafileFormat.h"

#include <QByteArray>

#include <optional>
#include <vector>

// A canvas device that records every call as drawing records of a metafile at 96 pixels per
// inch, one device pixel a logical unit. The tools a call brings are turned into pen, brush and
// font objects only when they differ from the ones selected, and an object is deleted as soon as
// another one takes its place, so the file's object table stays small. The two formats share
// this bookkeeping; each writes its own records.
//
// Wide outlines are written as inside-frame pens (they stay inside the bounds, as on every
// other device), and shapes without an outline one pixel larger, because the formats leave out
// the right and bottom edge of an unoutlined shape.
class TMetafileWriter : public TCanvasDevice
{
public:
    explicit TMetafileWriter(QSize size);

    int PixelsPerInch() const override { return 96; }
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
    // The inverting focus frame is feedback on the screen only; a picture never carries it.
    void DrawFocusRect(const TRect&) override {}
    void SetClipRect(const TRect* rect) override;
    // A metafile has no pixels to give.
    QImage Grab(const TRect&) override { return QImage(); }
    void Refresh() override {}

    // The finished file: the clip lifted, the objects deleted and the end record written.
    // Drawing after this starts nothing new; the bytes stay as they are.
    QByteArray Finish();

protected:
    struct TGdiPen
    {
        std::uint32_t Style = mf::PS_SOLID;
        int Width = 1;
        std::uint32_t Color = 0;
        friend bool operator==(const TGdiPen&, const TGdiPen&) = default;
    };
    struct TGdiBrush
    {
        std::uint32_t Style = mf::BS_SOLID;
        std::uint32_t Color = 0;
        friend bool operator==(const TGdiBrush&, const TGdiBrush&) = default;
    };

    // The records that carry nothing but a rectangle.
    enum class TBoxRecord
    {
        Rectangle,
        Ellipse,
        IntersectClip
    };

    // Objects live in slots numbered from 0; a new object takes the lowest free slot (the rule
    // the 16-bit format imposes on its readers).
    virtual void WriteCreatePen(int slot, const TGdiPen& pen) = 0;
    virtual void WriteCreateBrush(int slot, const TGdiBrush& brush) = 0;
    virtual void WriteCreateFont(int slot, const TLogFont& font) = 0;
    virtual void WriteSelect(int slot) = 0;
    virtual void WriteDelete(int slot) = 0;
    virtual void WriteTextColor(std::uint32_t color) = 0;
    virtual void WriteBkColor(std::uint32_t color) = 0;
    virtual void WriteBkMode(std::uint32_t mode) = 0;
    virtual void WriteRop2(std::uint32_t rop) = 0;
    virtual void WriteSaveDC() = 0;
    virtual void WriteRestoreDC() = 0;
    virtual void WriteMoveTo(QPoint point) = 0;
    virtual void WriteLineTo(QPoint point) = 0;
    virtual void WritePoly(bool closed, const QPoint* points, int count) = 0;
    virtual void WriteBox(TBoxRecord record, const TRect& box) = 0;
    virtual void WriteChord(const TRect& box, QPoint start, QPoint end) = 0;
    // The character set the font selected for the text carries (its lfCharSet): the font's own,
    // or one that holds every character of a text that the font's own set lacks.
    virtual std::uint8_t TextCharset(const QString& text, std::uint8_t fontCharset) const
    {
        (void)text;
        return fontCharset;
    }
    // The reference point is the left top of the text cell; dx holds the advance of each UTF-16
    // unit of the text; charset is the one of the font selected for it.
    virtual void WriteText(QPoint reference, const QString& text, const std::vector<int>& dx, const TRect* clip,
                           std::uint8_t charset) = 0;
    // A 24-bit bottom-up device-independent bitmap: its 40-byte header and its rows.
    virtual void WriteBitmap(const TRect& dest, int width, int height, const QByteArray& header,
                             const QByteArray& bits) = 0;
    // Header and end record around the body written so far.
    virtual QByteArray Complete() = 0;

    // The highest number of slots in use at any time.
    int SlotCount() const { return int(m_slots.size()); }

private:
    struct TSelected
    {
        int Slot = -1;
        bool Pinned = false;
    };
    int AllocateSlot();
    void ReleaseSlot(TSelected& selected);
    void SelectPen(const TPen& pen);
    void SelectBrush(const TBrush& brush);
    void SelectNullPen();
    void SelectFont(const TFontData& font);
    void SelectRop(TPenMode mode);
    void FillArea(const TBrush& brush, const TRect& rect);
    // Selects the tools of an ellipse or chord; false when it would draw nothing. Without an
    // outline the box grows by a pixel.
    bool SelectShapeTools(const TDrawState& state, const TRect& bounds, TRect& box);

    QSize m_size;
    std::vector<bool> m_slots;
    std::vector<int> m_deferredDeletes;
    TSelected m_pen, m_brush, m_font;
    std::optional<TGdiPen> m_penKey;
    std::optional<TGdiBrush> m_brushKey;
    std::optional<TLogFont> m_fontKey;
    std::optional<std::uint32_t> m_textColor, m_bkColor, m_bkMode, m_rop;
    std::optional<QPoint> m_position;
    bool m_clipped = false;
    bool m_finished = false;
    QByteArray m_result;
};

// Enhanced metafile records (32-bit coordinates), with a header for a reference device of 96
// pixels per inch.
class TEmfWriterDevice final : public TMetafileWriter
{
public:
    explicit TEmfWriterDevice(QSize size);

protected:
    void WriteCreatePen(int slot, const TGdiPen& pen) override;
    void WriteCreateBrush(int slot, const TGdiBrush& brush) override;
    void WriteCreateFont(int slot, const TLogFont& font) override;
    void WriteSelect(int slot) override;
    void WriteDelete(int slot) override;
    void WriteTextColor(std::uint32_t color) override;
    void WriteBkColor(std::uint32_t color) override;
    void WriteBkMode(std::uint32_t mode) override;
    void WriteRop2(std::uint32_t rop) override;
    void WriteSaveDC() override;
    void WriteRestoreDC() override;
    void WriteMoveTo(QPoint point) override;
    void WriteLineTo(QPoint point) override;
    void WritePoly(bool closed, const QPoint* points, int count) override;
    void WriteBox(TBoxRecord record, const TRect& box) override;
    void WriteChord(const TRect& box, QPoint start, QPoint end) override;
    void WriteText(QPoint reference, const QString& text, const std::vector<int>& dx, const TRect* clip,
                   std::uint8_t charset) override;
    void WriteBitmap(const TRect& dest, int width, int height, const QByteArray& header,
                     const QByteArray& bits) override;
    QByteArray Complete() override;

private:
    void Begin(std::uint32_t type);
    void End();
    void Simple(std::uint32_t type, std::uint32_t value);
    void Point(std::uint32_t type, QPoint point);

    mf::TByteWriter m_out;
    qsizetype m_recordStart = 0;
    std::uint32_t m_records = 0;
};

// A placeable Windows metafile: the 22-byte placeable header (96 units per inch), the
// 16-bit header and records in anisotropic mapping whose window is the picture's pixel size.
// Coordinates beyond 16 bits are clamped; text goes as bytes of its font's character set, a
// text that the font's set cannot hold in a font of another set that can.
class TWmfWriterDevice final : public TMetafileWriter
{
public:
    explicit TWmfWriterDevice(QSize size);

protected:
    void WriteCreatePen(int slot, const TGdiPen& pen) override;
    void WriteCreateBrush(int slot, const TGdiBrush& brush) override;
    void WriteCreateFont(int slot, const TLogFont& font) override;
    void WriteSelect(int slot) override;
    void WriteDelete(int slot) override;
    void WriteTextColor(std::uint32_t color) override;
    void WriteBkColor(std::uint32_t color) override;
    void WriteBkMode(std::uint32_t mode) override;
    void WriteRop2(std::uint32_t rop) override;
    void WriteSaveDC() override;
    void WriteRestoreDC() override;
    void WriteMoveTo(QPoint point) override;
    void WriteLineTo(QPoint point) override;
    void WritePoly(bool closed, const QPoint* points, int count) override;
    void WriteBox(TBoxRecord record, const TRect& box) override;
    void WriteChord(const TRect& box, QPoint start, QPoint end) override;
    void WriteText(QPoint reference, const QString& text, const std::vector<int>& dx, const TRect* clip,
                   std::uint8_t charset) override;
    void WriteBitmap(const TRect& dest, int width, int height, const QByteArray& header,
                     const QByteArray& bits) override;
    QByteArray Complete() override;
    std::uint8_t TextCharset(const QString& text, std::uint8_t fontCharset) const override;

private:
    void Begin(std::uint16_t function);
    void End();
    void Words(std::uint16_t function, std::initializer_list<int> values);
    void Dword(std::uint16_t function, std::uint32_t value);

    mf::TByteWriter m_out;
    qsizetype m_recordStart = 0;
    std::uint32_t m_maxRecordWords = 0;
};

// The checksum of a placeable header: the exclusive or of its first ten 16-bit words.
std::uint16_t PlaceableChecksum(const char* header);
