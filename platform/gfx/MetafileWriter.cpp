/*
 * Turns canvas drawing calls into the bytes of an enhanced metafile or a placeable Windows
 * metafile. The base class decides whether a call draws anything, remembers which tools, colours,
 * modes and position the picture already has, and calls the Write methods for what differs; the
 * two devices encode those as records at the end of one buffer. Pens, brushes and fonts occupy
 * numbered slots, which are shared bookkeeping for both formats. Finish comes last: it lifts the
 * clip, deletes the remaining objects and lets Complete put a header with the final totals in
 * front of the records. After that drawing calls are ignored and Finish returns the stored bytes
 * again.
 */
#include "platform/gfx/MetafileWriter.h"

#include "platform/gfx/TextShaper.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StrUtils.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace mf;

namespace {

// A metafile holds a page: its system colours are the page's, not the writer's desktop's.
std::uint32_t ColorRef(TColor color)
{
    // The mask leaves the 24 colour bits, so a stray high byte can neither reach a record nor make
    // two equal colours compare as different.
    return std::uint32_t(ColorToRGB(color, TColorScheme::Page)) & 0xFFFFFFu;
}

bool SameFont(const TLogFont& a, const TLogFont& b)
{
    // Precision, quality and pitch are not compared because LogFontOf never sets them. The face
    // names are compared over the whole array, so the units after a short name count as well.
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           std::memcmp(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0;
}

TLogFont LogFontOf(const TFontData& font)
{
    TLogFont lf;
    lf.lfHeight = font.Height;
    // One angle fills both fields, so the glyphs turn together with their baseline.
    lf.lfEscapement = font.Orientation;
    lf.lfOrientation = font.Orientation;
    lf.lfWeight = (font.Style & fsBold) ? 700 : 400;
    lf.lfItalic = (font.Style & fsItalic) ? 1 : 0;
    lf.lfUnderline = (font.Style & fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = (font.Style & fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = font.Charset;
    // The field holds 31 units: a longer name is cut between characters, a pair that would
    // not fit left out whole.
    const qsizetype n = font.Name.size() > 31 ? CharacterStartBefore(font.Name, 32) : font.Name.size();
    for (qsizetype i = 0; i < n; ++i)
        lf.lfFaceName[i] = char16_t(font.Name[i].unicode());
    return lf;
}

// The text as the devices draw it. Half of a surrogate pair standing alone has no glyph and no
// width on the page, so the picture leaves it out: a reader that draws the units it is given
// would show it as a box or a "?" the page never had, and everything beside it keeps its place.
QString DrawnText(const QString& text)
{
    QString drawn;
    drawn.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        // NextCharacter moves i past the character it returns, which is what advances this loop. A
        // complete pair comes back as one code point above the surrogate range and is copied as
        // two units; a lone half comes back as itself and is dropped.
        if (!QChar::isSurrogate(NextCharacter(text, i)))
            drawn.append(QStringView(text).mid(start, i - start));
    }
    return drawn;
}

// The advance of every UTF-16 unit, from the widths of the growing prefixes: the sum is the
// width every device draws, so other readers place the glyphs where this program does. A
// character's advance goes on its last unit (the second of a pair), the first unit of a pair
// gets none.
std::vector<int> Advances(const TFontData& font, const QString& text)
{
    // Starting from zeros is what gives the first unit of a pair its 0: the loop below writes only
    // the last unit of each character.
    std::vector<int> dx(text.size(), 0);
    int previous = 0;
    for (qsizetype i = 0; i < text.size();) {
        NextCharacter(text, i);
        // Measuring the prefix rather than the single character lets kerning with the neighbour
        // before it show up in the difference. Prefix widths of 7 and then 15 give advances of 7
        // and 8, and the advances always add up to the width of the last prefix. The text is
        // shaped once per character, so long strings cost more than their length suggests.
        const int width = ShapeText(font, text.left(i)).Width;
        dx[i - 1] = width - previous;
        previous = width;
    }
    return dx;
}

// The part of an image as a 24-bit bottom-up bitmap; transparent pixels go over white.
bool MakeDib(const QImage& image, const TRect& source, int& width, int& height, QByteArray& header,
             QByteArray& bits)
{
    // Only the overlap with the image can be copied. If nothing overlaps, the function returns
    // false before it touches any of its output arguments.
    const QRect part = source.ToQRect().intersected(image.rect());
    if (part.isEmpty())
        return false;
    QImage rgb(part.size(), QImage::Format_RGB888);
    if (rgb.isNull())
        return false;
    // The target format has no alpha channel, so the white has to be there before the image is
    // painted over it.
    rgb.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read below.
        QPainter p(&rgb);
        p.drawImage(QPoint(0, 0), image, part);
    }
    width = rgb.width();
    height = rgb.height();
    // Rows of a bitmap are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes
    // 16, a width of 4 needs 12 and takes 12.
    const int stride = (width * 3 + 3) & ~3;
    TByteWriter h;
    // The 40-byte bitmap info header. The height is positive, which declares the rows bottom-up,
    // and the loop below has to fill them in that order.
    h.U32(40);
    h.I32(width);
    h.I32(height);
    h.U16(1);
    h.U16(24);
    h.U32(0);
    h.U32(std::uint32_t(stride) * std::uint32_t(height));
    // The field counts pixels per metre: 96 / 0.0254 is about 3779.5, rounded to 3780.
    h.I32(3780); // 96 pixels per inch
    h.I32(3780);
    h.U32(0);
    h.U32(0);
    header = h.Bytes;
    // Filled with zeros at once, so the padding at the end of each row needs no further step.
    bits = QByteArray(qsizetype(stride) * height, '\0');
    for (int y = 0; y < height; ++y) {
        const uchar* src = rgb.constScanLine(height - 1 - y);
        char* dst = bits.data() + qsizetype(y) * stride;
        for (int x = 0; x < width; ++x) {
            // The image holds red, green, blue; the bitmap wants blue, green, red.
            dst[3 * x] = char(src[3 * x + 2]);
            dst[3 * x + 1] = char(src[3 * x + 1]);
            dst[3 * x + 2] = char(src[3 * x]);
        }
    }
    return true;
}

std::int16_t Clamp16(int v)
{
    // Values out of range stop at the limit instead of wrapping: 40000 becomes 32767, where a
    // plain cast would give -25536 and throw the point to the other side of the picture.
    return std::int16_t(std::clamp(v, -32768, 32767));
}

// The box to write for a fill without an outline. With a null pen the box records fill one pixel
// less at the right and at the bottom, so an area from 10 to 20 is written as 10 to 21 to be
// covered in full.
TRect Grown(const TRect& r)
{
    return TRect(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
}

// The sizes, angles and weight of a logical font (32-bit, or 16-bit clamped) and its eight
// style bytes: the part both formats share; the face name follows in each format's own way.
void PutLogFontHead(TByteWriter& out, const TLogFont& font, bool small)
{
    // The order of these values and of the bytes below is the field order of the logical font in
    // both formats; it takes 28 bytes in the 32-bit form and 18 in the 16-bit form.
    for (int v : {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight}) {
        if (small)
            out.I16(Clamp16(v));
        else
            out.I32(v);
    }
    for (std::uint8_t b : {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
                           font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        out.U8(b);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The shared bookkeeping

TMetafileWriter::TMetafileWriter(QSize size) : m_size(size.expandedTo(QSize(0, 0))) {}

// Hands out the lowest free slot, and this is a rule, not a convenience: create records of a
// Windows metafile carry no number, and a player puts each new object into the first free entry of
// its table. Any other choice here would make later select and delete records name the wrong
// object. The list never shrinks, so its length is the largest number of objects alive at one
// time.
int TMetafileWriter::AllocateSlot()
{
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (!m_slots[i]) {
            m_slots[i] = true;
            return int(i);
        }
    m_slots.push_back(true);
    return int(m_slots.size() - 1);
}

// Gives up the object a tool holds, if it has one. The caller must already have selected the
// replacement, because this may write the delete record at once.
void TMetafileWriter::ReleaseSlot(TSelected& selected)
{
    if (selected.Slot < 0)
        return;
    // An object the saved state still holds is deleted only once that state is restored.
    if (selected.Pinned) {
        // The slot stays marked as taken, so AllocateSlot cannot give its number to a new object
        // while the saved state still refers to the old one.
        m_deferredDeletes.push_back(selected.Slot);
    } else {
        WriteDelete(selected.Slot);
        m_slots[selected.Slot] = false;
    }
    selected = TSelected{};
}

// Reduces the pen to what the formats can express and writes records only if that differs from the
// pen in use. The key stays valid across a change of clip, because SetClipRect selects the current
// objects again.
void TMetafileWriter::SelectPen(const TPen& pen)
{
    TGdiPen key;
    // Widths of 0 and below count as one pixel, so they share a key with a pen of width 1.
    key.Width = std::max(1, pen.Width);
    key.Color = ColorRef(pen.Color);
    switch (pen.Style) {
    case TPenStyle::psClear:
        key.Style = PS_NULL;
        key.Width = 1;
        break;
    case TPenStyle::psDash:
        key.Style = PS_DASH;
        break;
    case TPenStyle::psDot:
        key.Style = PS_DOT;
        break;
    case TPenStyle::psDashDot:
        key.Style = PS_DASHDOT;
        break;
    case TPenStyle::psDashDotDot:
        key.Style = PS_DASHDOTDOT;
        break;
    case TPenStyle::psSolid:
    case TPenStyle::psInsideFrame:
        key.Style = PS_SOLID;
        break;
    }
    // Wide pens draw solid on every device, and their outlines stay inside the bounds.
    if (key.Style != PS_NULL && key.Width > 1)
        key.Style = PS_INSIDEFRAME;
    if (m_penKey == key)
        return;
    // The new pen is created and selected before the old one is released, so the selected object
    // is not deleted from under the device. Replacement and predecessor therefore never share a
    // slot: with the old pen in slot 0 the new one takes slot 1, and slot 0 is then free for the
    // next object unless the old pen is pinned.
    const int slot = AllocateSlot();
    WriteCreatePen(slot, key);
    WriteSelect(slot);
    ReleaseSlot(m_pen);
    m_pen.Slot = slot;
    m_penKey = key;
}

void TMetafileWriter::SelectNullPen()
{
    SelectPen(TPen{clBlack, 1, TPenStyle::psClear, TPenMode::pmCopy});
}

void TMetafileWriter::SelectBrush(const TBrush& brush)
{
    TGdiBrush key;
    key.Style = brush.Style == TBrushStyle::bsClear ? BS_NULL : BS_SOLID;
    // A clear brush gets colour 0 whatever its own colour is, so changing the colour of a clear
    // brush writes nothing.
    key.Color = key.Style == BS_NULL ? 0 : ColorRef(brush.Color);
    if (m_brushKey == key)
        return;
    const int slot = AllocateSlot();
    WriteCreateBrush(slot, key);
    WriteSelect(slot);
    ReleaseSlot(m_brush);
    m_brush.Slot = slot;
    m_brushKey = key;
}

void TMetafileWriter::SelectFont(const TFontData& font)
{
    // Compared in its reduced form: names that differ only beyond the part that fits in the field
    // count as the same font. The text colour is not part of it; TextOut writes that on its own.
    const TLogFont key = LogFontOf(font);
    if (m_fontKey && SameFont(*m_fontKey, key))
        return;
    const int slot = AllocateSlot();
    WriteCreateFont(slot, key);
    WriteSelect(slot);
    ReleaseSlot(m_font);
    m_font.Slot = slot;
    m_fontKey = key;
}

void TMetafileWriter::SelectRop(TPenMode mode)
{
    // Every mode except pmNot is written as a plain copy.
    const std::uint32_t rop = mode == TPenMode::pmNot ? R2_NOT : R2_COPYPEN;
    if (m_rop != rop) {
        WriteRop2(rop);
        m_rop = rop;
    }
}

// Writes nothing, since LineTo is given its start point and moves the position itself when it has
// to.
void TMetafileWriter::MoveTo(QPoint) {}

void TMetafileWriter::LineTo(const TDrawState& state, QPoint from, QPoint to)
{
    if (m_finished || state.Pen.Style == TPenStyle::psClear || from == to)
        return;
    SelectRop(state.Pen.Mode);
    SelectPen(state.Pen);
    // Connected segments need one move: (0,0) to (10,0) and then (10,0) to (10,5) give a move and
    // two lines. After the position has been reset it equals no point, so the next line writes its
    // move.
    if (m_position != from)
        WriteMoveTo(from);
    WriteLineTo(to);
    m_position = to;
}

void TMetafileWriter::Polyline(const TDrawState& state, const QPoint* points, int count)
{
    if (m_finished || count < 2 || state.Pen.Style == TPenStyle::psClear)
        return;
    SelectRop(state.Pen.Mode);
    SelectPen(state.Pen);
    // m_position stays as it is, because polyline and polygon records neither use nor change the
    // current position.
    WritePoly(false, points, count);
}

void TMetafileWriter::Polygon(const TDrawState& state, const QPoint* points, int count)
{
    if (m_finished || count < 2)
        return;
    if (state.Pen.Style == TPenStyle::psClear && state.Brush.Style == TBrushStyle::bsClear)
        return;
    SelectRop(state.Pen.Mode);
    SelectPen(state.Pen);
    SelectBrush(state.Brush);
    WritePoly(true, points, count);
}

void TMetafileWriter::Rectangle(const TDrawState& state, const TRect& bounds)
{
    if (m_finished || bounds.IsEmpty())
        return;
    // Without an outline only a solid brush leaves anything to draw, and the box has to grow by a
    // pixel. With an outline the bounds go out unchanged, as the pen covers the last column and
    // row inside them.
    if (state.Pen.Style == TPenStyle::psClear) {
        if (state.Brush.Style == TBrushStyle::bsSolid) {
            SelectRop(state.Pen.Mode);
            SelectNullPen();
            SelectBrush(state.Brush);
            WriteBox(TBoxRecord::Rectangle, Grown(bounds));
        }
        return;
    }
    SelectRop(state.Pen.Mode);
    SelectPen(state.Pen);
    SelectBrush(state.Brush);
    WriteBox(TBoxRecord::Rectangle, bounds);
}

// The common start of Ellipse and Chord: checks that something would be drawn, selects the tools
// and works out the box to write. When it returns false nothing was written and box was not set.
bool TMetafileWriter::SelectShapeTools(const TDrawState& state, const TRect& bounds, TRect& box)
{
    if (m_finished || bounds.IsEmpty())
        return false;
    const bool outline = state.Pen.Style != TPenStyle::psClear;
    if (!outline && state.Brush.Style == TBrushStyle::bsClear)
        return false;
    SelectRop(state.Pen.Mode);
    SelectPen(state.Pen);
    SelectBrush(state.Brush);
    box = outline ? bounds : Grown(bounds);
    return true;
}

void TMetafileWriter::Ellipse(const TDrawState& state, const TRect& bounds)
{
    TRect box;
    if (SelectShapeTools(state, bounds, box))
        WriteBox(TBoxRecord::Ellipse, box);
}

void TMetafileWriter::Chord(const TDrawState& state, const TRect& bounds, QPoint start, QPoint end)
{
    TRect box;
    if (SelectShapeTools(state, bounds, box))
        WriteChord(box, start, end);
}

// Fills in copy mode whatever pen mode was used last, and without an outline. The tools it selects
// stay selected; the next drawing call compares against them and switches back if needed.
void TMetafileWriter::FillArea(const TBrush& brush, const TRect& rect)
{
    if (m_finished || rect.IsEmpty() || brush.Style == TBrushStyle::bsClear)
        return;
    SelectRop(TPenMode::pmCopy);
    SelectNullPen();
    SelectBrush(brush);
    WriteBox(TBoxRecord::Rectangle, Grown(rect));
}

void TMetafileWriter::FillRect(const TBrush& brush, const TRect& rect)
{
    FillArea(brush, rect);
}

void TMetafileWriter::FrameRect(const TBrush& brush, const TRect& rect)
{
    if (rect.IsEmpty())
        return;
    // The frame is solid even if the brush given is not; only its colour is taken.
    const TBrush solid{brush.Color, TBrushStyle::bsSolid};
    FillArea(solid, TRect(rect.Left, rect.Top, rect.Right, rect.Top + 1));
    if (rect.Height() > 1)
        FillArea(solid, TRect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
    // The sides run between the top and bottom strips, so no pixel is painted twice. For a frame
    // 10 wide and 5 high the strips are rows 0 and 4, and the sides cover rows 1 to 3. A height of
    // 1 leaves just the top strip, a height of 2 no sides.
    if (rect.Height() > 2) {
        FillArea(solid, TRect(rect.Left, rect.Top + 1, rect.Left + 1, rect.Bottom - 1));
        if (rect.Width() > 1)
            FillArea(solid, TRect(rect.Right - 1, rect.Top + 1, rect.Right, rect.Bottom - 1));
    }
}

void TMetafileWriter::TextOut(const TDrawState& state, QPoint cellLeftTop, const QString& given,
                              const TShapedText&, const TRect* clip)
{
    if (m_finished)
        return;
    const QString text = DrawnText(given);
    if (text.isEmpty())
        return;
    SelectRop(TPenMode::pmCopy);
    TFontData font = state.Font;
    // The character set may have to follow the text, and it must be settled before the font is
    // selected: the same value goes to WriteText, so the encoded bytes and the selected font
    // agree.
    font.Charset = TextCharset(text, font.Charset);
    SelectFont(font);
    const std::uint32_t color = ColorRef(state.Font.Color);
    if (m_textColor != color) {
        WriteTextColor(color);
        m_textColor = color;
    }
    const bool opaque = state.Brush.Style == TBrushStyle::bsSolid;
    const std::uint32_t mode = opaque ? OPAQUE : TRANSPARENT;
    if (m_bkMode != mode) {
        WriteBkMode(mode);
        m_bkMode = mode;
    }
    // The background colour matters only in opaque mode, so transparent text leaves it alone.
    if (opaque && m_bkColor != ColorRef(state.Brush.Color)) {
        m_bkColor = ColorRef(state.Brush.Color);
        WriteBkColor(*m_bkColor);
    }
    // The advances are measured with the font of the drawing state, so a changed character set in
    // the record does not alter the spacing.
    WriteText(cellLeftTop, text, Advances(state.Font, text), clip, font.Charset);
}

bool TMetafileWriter::DrawImage(const TRect& dest, const QImage& image, const TRect& source)
{
    if (m_finished || image.isNull() || dest.IsEmpty())
        return false;
    int width = 0;
    int height = 0;
    QByteArray header;
    QByteArray bits;
    if (!MakeDib(image, source, width, height, header, bits))
        return false;
    WriteBitmap(dest, width, height, header, bits);
    return true;
}

// Replaces the clip, or lifts it when rect is null. There is never more than one saved state: an
// old clip is restored away before a new one is set, so clips do not intersect each other.
void TMetafileWriter::SetClipRect(const TRect* rect)
{
    if (m_finished)
        return;
    // The clip is set inside a saved state and lifted by restoring it: neither format has a
    // record that all readers take for "no clip".
    if (m_clipped) {
        WriteRestoreDC();
        m_clipped = false;
        // The restored state selects the objects it held; put back the ones in use now.
        for (TSelected* selected : {&m_pen, &m_brush, &m_font}) {
            // A tool that is still pinned was not replaced under the clip, so the restore has
            // already selected it. One created since then is unknown to the saved state and needs
            // its own select record.
            if (selected->Slot >= 0 && !selected->Pinned)
                WriteSelect(selected->Slot);
            selected->Pinned = false;
        }
        // Deleting has to wait until after the selections above, since the restore has just made
        // these old objects current again. With pen 0 pinned and pen 1 created under the clip, the
        // records are restore, select 1, delete 0.
        for (int slot : m_deferredDeletes) {
            WriteDelete(slot);
            m_slots[slot] = false;
        }
        m_deferredDeletes.clear();
        // Colours, modes and the position went back too; write them again when next needed.
        m_textColor.reset();
        m_bkColor.reset();
        m_bkMode.reset();
        m_rop.reset();
        m_position.reset();
    }
    if (rect) {
        // Marks the objects the saved state is about to hold; from here on ReleaseSlot defers
        // their deletion.
        for (TSelected* selected : {&m_pen, &m_brush, &m_font})
            selected->Pinned = selected->Slot >= 0;
        WriteSaveDC();
        WriteBox(TBoxRecord::IntersectClip, *rect);
        m_clipped = true;
    }
}

QByteArray TMetafileWriter::Finish()
{
    if (m_finished)
        return m_result;
    // Has to come before m_finished is set, as SetClipRect does nothing afterwards. It also clears
    // the pins, so the releases below write their delete records directly.
    SetClipRect(nullptr);
    for (TSelected* selected : {&m_pen, &m_brush, &m_font})
        ReleaseSlot(*selected);
    m_finished = true;
    m_result = Complete();
    return m_result;
}

// ---------------------------------------------------------------------------------------------
// Enhanced metafile

namespace {

// The reference device: a screen of 96 pixels per inch, 1920 x 1440 pixels on 508 x 381 mm.
constexpr int RefPixelsX = 1920, RefPixelsY = 1440, RefMillimetresX = 508, RefMillimetresY = 381;

// Converts pixels at 96 per inch to hundredths of a millimetre: 96 pixels give 2540, 100 give
// 2646. The reference device has the same density, 508 mm / 1920 pixels being 25.4 mm / 96.
int FrameHundredths(int pixels)
{
    return int(std::lround(pixels * 2540.0 / 96.0));
}

} // namespace

TEmfWriterDevice::TEmfWriterDevice(QSize size) : TMetafileWriter(size)
{
    // Goes into the buffer as the first record after the header, which Complete puts in front
    // later. Alternate filling leaves areas enclosed twice by a polygon unfilled.
    Simple(EMR_SETPOLYFILLMODE, ALTERNATE);
}

// Starts a record with its type and an empty size that End fills in. There is one m_recordStart,
// so each Begin needs its End before the next Begin.
void TEmfWriterDevice::Begin(std::uint32_t type)
{
    m_recordStart = m_out.Size();
    m_out.U32(type);
    m_out.U32(0);
}

void TEmfWriterDevice::End()
{
    // Record sizes must be multiples of 4. Testing the whole buffer is enough because every record
    // starts on such a boundary. The padding counts as part of the size.
    while (m_out.Size() % 4)
        m_out.U8(0);
    m_out.PutU32At(m_recordStart + 4, std::uint32_t(m_out.Size() - m_recordStart));
    ++m_records;
}

void TEmfWriterDevice::Simple(std::uint32_t type, std::uint32_t value)
{
    Begin(type);
    m_out.U32(value);
    End();
}

void TEmfWriterDevice::Point(std::uint32_t type, QPoint point)
{
    Begin(type);
    m_out.I32(point.x());
    m_out.I32(point.y());
    End();
}

void TEmfWriterDevice::WriteCreatePen(int slot, const TGdiPen& pen)
{
    Begin(EMR_CREATEPEN);
    // Handles in an enhanced metafile start at 1, since index 0 stands for the metafile itself;
    // each create, select and delete record therefore uses slot + 1.
    m_out.U32(std::uint32_t(slot + 1));
    m_out.U32(pen.Style);
    m_out.I32(pen.Width);
    // The width is stored as a point of which only x is used.
    m_out.I32(0);
    m_out.U32(pen.Color);
    End();
}

void TEmfWriterDevice::WriteCreateBrush(int slot, const TGdiBrush& brush)
{
    Begin(EMR_CREATEBRUSHINDIRECT);
    m_out.U32(std::uint32_t(slot + 1));
    m_out.U32(brush.Style);
    m_out.U32(brush.Color);
    m_out.U32(0);
    End();
}

void TEmfWriterDevice::WriteCreateFont(int slot, const TLogFont& font)
{
    Begin(EMR_EXTCREATEFONTINDIRECTW);
    m_out.U32(std::uint32_t(slot + 1));
    PutLogFontHead(m_out, font, false);
    for (char16_t c : font.lfFaceName)
        m_out.U16(c);
    End();
}

void TEmfWriterDevice::WriteSelect(int slot)
{
    Simple(EMR_SELECTOBJECT, std::uint32_t(slot + 1));
}

void TEmfWriterDevice::WriteDelete(int slot)
{
    Simple(EMR_DELETEOBJECT, std::uint32_t(slot + 1));
}

void TEmfWriterDevice::WriteTextColor(std::uint32_t color)
{
    Simple(EMR_SETTEXTCOLOR, color);
}

void TEmfWriterDevice::WriteBkColor(std::uint32_t color)
{
    Simple(EMR_SETBKCOLOR, color);
}

void TEmfWriterDevice::WriteBkMode(std::uint32_t mode)
{
    Simple(EMR_SETBKMODE, mode);
}

void TEmfWriterDevice::WriteRop2(std::uint32_t rop)
{
    Simple(EMR_SETROP2, rop);
}

void TEmfWriterDevice::WriteSaveDC()
{
    Begin(EMR_SAVEDC);
    End();
}

void TEmfWriterDevice::WriteRestoreDC()
{
    // A negative number counts back from the latest saved state, so -1 restores the one
    // SetClipRect saved.
    Simple(EMR_RESTOREDC, std::uint32_t(-1));
}

void TEmfWriterDevice::WriteMoveTo(QPoint point)
{
    Point(EMR_MOVETOEX, point);
}

void TEmfWriterDevice::WriteLineTo(QPoint point)
{
    Point(EMR_LINETO, point);
}

void TEmfWriterDevice::WritePoly(bool closed, const QPoint* points, int count)
{
    // The first point is read without a check: count must be at least 1, and the callers ensure 2.
    // The bounds are inclusive, so they are simply the extremes of the points.
    int left = points[0].x(), top = points[0].y(), right = left, bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    Begin(closed ? EMR_POLYGON : EMR_POLYLINE);
    m_out.I32(left);
    m_out.I32(top);
    m_out.I32(right);
    m_out.I32(bottom);
    m_out.U32(std::uint32_t(count));
    for (int i = 0; i < count; ++i) {
        m_out.I32(points[i].x());
        m_out.I32(points[i].y());
    }
    End();
}

void TEmfWriterDevice::WriteBox(TBoxRecord record, const TRect& box)
{
    Begin(record == TBoxRecord::Rectangle ? EMR_RECTANGLE
          : record == TBoxRecord::Ellipse ? EMR_ELLIPSE
                                          : EMR_INTERSECTCLIPRECT);
    for (int v : {box.Left, box.Top, box.Right, box.Bottom})
        m_out.I32(v);
    End();
}

void TEmfWriterDevice::WriteChord(const TRect& box, QPoint start, QPoint end)
{
    Begin(EMR_CHORD);
    for (int v : {box.Left, box.Top, box.Right, box.Bottom, start.x(), start.y(), end.x(), end.y()})
        m_out.I32(v);
    End();
}

// The character set is not needed here, because the text is stored as UTF-16. dx must hold one
// advance for each unit, as Advances delivers it.
void TEmfWriterDevice::WriteText(QPoint reference, const QString& text, const std::vector<int>& dx,
                                 const TRect* clip, std::uint8_t)
{
    // The fixed part of the record including its 8-byte start, and so the place of the string. The
    // advances follow at the next multiple of 4: three characters take 6 bytes, rounded to 8,
    // which puts the advances at 84.
    constexpr std::uint32_t StringOffset = 76;
    const auto chars = std::uint32_t(text.size());
    const std::uint32_t dxOffset = StringOffset + ((chars * 2 + 3) & ~3u);
    Begin(EMR_EXTTEXTOUTW);
    m_out.Zeros(16);    // bounds: not computed
    m_out.U32(1);       // compatible graphics mode
    m_out.F32(0.0f);
    m_out.F32(0.0f);
    m_out.I32(reference.x());
    m_out.I32(reference.y());
    m_out.U32(chars);
    m_out.U32(StringOffset);
    m_out.U32(clip ? ETO_CLIPPED : 0);
    // The rectangle is a fixed field of this record and is written even without a clip; the option
    // flag tells whether it applies.
    const TRect r = clip ? *clip : TRect();
    for (int v : {r.Left, r.Top, r.Right, r.Bottom})
        m_out.I32(v);
    m_out.U32(dxOffset);
    for (QChar c : text)
        m_out.U16(c.unicode());
    // Fills the gap up to dxOffset, so the advances land where the record says they are.
    while ((m_out.Size() - m_recordStart) % 4)
        m_out.U8(0);
    for (int d : dx)
        m_out.I32(d);
    End();
}

void TEmfWriterDevice::WriteBitmap(const TRect& dest, int width, int height, const QByteArray& header,
                                   const QByteArray& bits)
{
    // The fixed part up to the bitmap header. With the 40-byte header from MakeDib the pixels
    // start at 120.
    constexpr std::uint32_t HeaderSize = 80;
    Begin(EMR_STRETCHDIBITS);
    // The bounds include their last pixel, hence the - 1; the destination itself is given below by
    // position and size.
    for (int v : {dest.Left, dest.Top, dest.Right - 1, dest.Bottom - 1})
        m_out.I32(v);
    for (int v : {dest.Left, dest.Top, 0, 0, width, height})
        m_out.I32(v);
    m_out.U32(HeaderSize);
    m_out.U32(std::uint32_t(header.size()));
    m_out.U32(HeaderSize + std::uint32_t(header.size()));
    m_out.U32(std::uint32_t(bits.size()));
    m_out.U32(0); // colours as RGB
    m_out.U32(SRCCOPY);
    m_out.I32(dest.Width());
    m_out.I32(dest.Height());
    m_out.Raw(header);
    m_out.Raw(bits);
    End();
}

QByteArray TEmfWriterDevice::Complete()
{
    // The closing record: no palette entries, their offset, and the record's own size of 20 once
    // more as its last field.
    Begin(EMR_EOF);
    m_out.U32(0);
    m_out.U32(16);
    m_out.U32(20);
    End();

    const QSize size = Size();
    TByteWriter h;
    // Built last because it states the total bytes, records and handles. The fields up to the end
    // of this block must add up to the 108 bytes announced here.
    h.U32(EMR_HEADER);
    h.U32(108);
    // Bounds in inclusive pixels, so a width of 100 gives 0 to 99; an empty picture stays at 0.
    // The frame below holds the same size in hundredths of a millimetre.
    for (int v : {0, 0, std::max(0, size.width() - 1), std::max(0, size.height() - 1)})
        h.I32(v);
    for (int v : {0, 0, FrameHundredths(size.width()), FrameHundredths(size.height())})
        h.I32(v);
    h.U32(EmfSignature);
    h.U32(0x10000);
    h.U32(std::uint32_t(108 + m_out.Size()));
    // End has counted every record in the buffer, including the closing one; the header adds
    // itself.
    h.U32(m_records + 1);
    // One more than the slots, for the reserved index 0.
    h.U16(std::uint16_t(std::min(SlotCount() + 1, 0xFFFF)));
    h.U16(0);
    h.U32(0); // no description
    h.U32(0);
    h.U32(0); // no palette
    h.I32(RefPixelsX);
    h.I32(RefPixelsY);
    h.I32(RefMillimetresX);
    h.I32(RefMillimetresY);
    h.U32(0); // no pixel format
    h.U32(0);
    h.U32(0); // no OpenGL
    h.U32(RefMillimetresX * 1000);
    h.U32(RefMillimetresY * 1000);
    return h.Bytes + m_out.Bytes;
}

// ---------------------------------------------------------------------------------------------
// Placeable Windows metafile

std::uint16_t PlaceableChecksum(const char* header)
{
    // XOR of the ten little-endian words in front of the checksum field, so the caller must have
    // written those 20 bytes. Going through an unsigned byte keeps values above 127 from spreading
    // their sign into the high half.
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= std::uint16_t(std::uint8_t(header[2 * i]) | (std::uint8_t(header[2 * i + 1]) << 8));
    return sum;
}

TWmfWriterDevice::TWmfWriterDevice(QSize size) : TMetafileWriter(size)
{
    // Makes one logical unit one pixel of the picture while leaving a player free to stretch it
    // through its viewport. Parameters of Windows metafile records run in reverse order of the
    // matching call, so y stands before x and height before width.
    Words(META_SETMAPMODE, {int(MM_ANISOTROPIC)});
    Words(META_SETWINDOWORG, {0, 0});
    Words(META_SETWINDOWEXT, {Clamp16(Size().height()), Clamp16(Size().width())});
    Words(META_SETPOLYFILLMODE, {int(ALTERNATE)});
}

void TWmfWriterDevice::Begin(std::uint16_t function)
{
    // Here the size comes first and the function number after it, the other way round from the
    // enhanced format.
    m_recordStart = m_out.Size();
    m_out.U32(0);
    m_out.U16(function);
}

void TWmfWriterDevice::End()
{
    if (m_out.Size() % 2)
        m_out.U8(0);
    // Sizes count 16-bit words, not bytes: a record with two parameters has 6 + 4 bytes and says
    // 5. The largest size is kept because the file header has to state it.
    const auto words = std::uint32_t((m_out.Size() - m_recordStart) / 2);
    m_out.PutU32At(m_recordStart, words);
    m_maxRecordWords = std::max(m_maxRecordWords, words);
}

void TWmfWriterDevice::Words(std::uint16_t function, std::initializer_list<int> values)
{
    Begin(function);
    for (int v : values)
        m_out.I16(Clamp16(v));
    End();
}

void TWmfWriterDevice::Dword(std::uint16_t function, std::uint32_t value)
{
    Begin(function);
    m_out.U32(value);
    End();
}

// The slot is not written; the order of creation alone determines the number, which holds as long
// as AllocateSlot picks the lowest free one.
void TWmfWriterDevice::WriteCreatePen(int, const TGdiPen& pen)
{
    Begin(META_CREATEPENINDIRECT);
    m_out.U16(std::uint16_t(pen.Style));
    m_out.I16(Clamp16(pen.Width));
    m_out.I16(0);
    m_out.U32(pen.Color);
    End();
}

void TWmfWriterDevice::WriteCreateBrush(int, const TGdiBrush& brush)
{
    Begin(META_CREATEBRUSHINDIRECT);
    m_out.U16(std::uint16_t(brush.Style));
    m_out.U32(brush.Color);
    m_out.U16(0);
    End();
}

void TWmfWriterDevice::WriteCreateFont(int, const TLogFont& font)
{
    Begin(META_CREATEFONTINDIRECT);
    PutLogFontHead(m_out, font, true);
    // The name is stored in bytes here. Cutting it at 31 and filling up to 32 leaves at least one
    // zero at the end.
    QByteArray face = EncodeText(font.FaceName(), AnsiCodePage()).left(31);
    face.resize(32, '\0');
    m_out.Raw(face);
    End();
}

void TWmfWriterDevice::WriteSelect(int slot)
{
    // Slots are used as they are, counted from 0, unlike the handles of the enhanced format.
    Words(META_SELECTOBJECT, {slot});
}

void TWmfWriterDevice::WriteDelete(int slot)
{
    Words(META_DELETEOBJECT, {slot});
}

void TWmfWriterDevice::WriteTextColor(std::uint32_t color)
{
    Dword(META_SETTEXTCOLOR, color);
}

void TWmfWriterDevice::WriteBkColor(std::uint32_t color)
{
    Dword(META_SETBKCOLOR, color);
}

void TWmfWriterDevice::WriteBkMode(std::uint32_t mode)
{
    Words(META_SETBKMODE, {int(mode)});
}

void TWmfWriterDevice::WriteRop2(std::uint32_t rop)
{
    Words(META_SETROP2, {int(rop)});
}

void TWmfWriterDevice::WriteSaveDC()
{
    Words(META_SAVEDC, {});
}

void TWmfWriterDevice::WriteRestoreDC()
{
    Words(META_RESTOREDC, {-1});
}

void TWmfWriterDevice::WriteMoveTo(QPoint point)
{
    Words(META_MOVETO, {point.y(), point.x()});
}

void TWmfWriterDevice::WriteLineTo(QPoint point)
{
    Words(META_LINETO, {point.y(), point.x()});
}

void TWmfWriterDevice::WritePoly(bool closed, const QPoint* points, int count)
{
    // The point count is a 16-bit word: a longer polyline goes in pieces that share their end
    // points; a polygon cannot be split and keeps its first points.
    constexpr int MaxPoints = 32767;
    if (!closed && count > MaxPoints) {
        // Each step is one less than a full piece, so the last point of one piece starts the next.
        // 40000 points become 32767 from index 0 and 7234 from index 32766. Stopping at count - 1
        // avoids a final piece of a single point.
        for (int start = 0; start < count - 1; start += MaxPoints - 1)
            WritePoly(false, points + start, std::min(MaxPoints, count - start));
        return;
    }
    count = std::min(count, MaxPoints);
    Begin(closed ? META_POLYGON : META_POLYLINE);
    m_out.U16(std::uint16_t(count));
    for (int i = 0; i < count; ++i) {
        m_out.I16(Clamp16(points[i].x()));
        m_out.I16(Clamp16(points[i].y()));
    }
    End();
}

void TWmfWriterDevice::WriteBox(TBoxRecord record, const TRect& box)
{
    // The same four edges as in the enhanced record, in reverse order.
    Words(record == TBoxRecord::Rectangle ? META_RECTANGLE
          : record == TBoxRecord::Ellipse ? META_ELLIPSE
                                          : META_INTERSECTCLIPRECT,
          {box.Bottom, box.Right, box.Top, box.Left});
}

void TWmfWriterDevice::WriteChord(const TRect& box, QPoint start, QPoint end)
{
    Words(META_CHORD, {end.y(), end.x(), start.y(), start.x(), box.Bottom, box.Right, box.Top, box.Left});
}

std::uint8_t TWmfWriterDevice::TextCharset(const QString& text, std::uint8_t fontCharset) const
{
    // Encoding succeeds only if the set holds the whole text. The font's own set is tried first,
    // so text that fits keeps it; otherwise the first set in the list that fits wins, which makes
    // its order significant.
    if (EncodeFontCharsetText(text, fontCharset))
        return fontCharset;
    // Western first, then the other sets of the 8-bit code pages, then the double-byte ones.
    static constexpr std::uint8_t Sets[] = {0, 161, 238, 204, 162, 186, 177, 178, 163, 222, 128, 134, 129, 136};
    for (std::uint8_t set : Sets)
        if (EncodeFontCharsetText(text, set))
            return set;
    // No one set holds them all: the font's own, with "?" for what it lacks.
    return fontCharset;
}

void TWmfWriterDevice::WriteText(QPoint reference, const QString& text, const std::vector<int>& dx,
                                 const TRect* clip, std::uint8_t charset)
{
    // The 16-bit format carries bytes of the font's character set; each character's advance
    // goes on its first byte.
    QByteArray bytes;
    std::vector<int> byteDx;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        NextCharacter(text, i);
        QByteArray encoded = EncodeFontCharsetText(text.mid(start, i - start), charset).value_or(QByteArray());
        // A character the set lacks still takes its full advance, so what follows it stays in
        // place.
        if (encoded.isEmpty())
            encoded = "?";
        int advance = 0;
        // Sums over the units of the character, which for a pair is 0 plus its advance. An advance
        // of 12 on a character of two bytes is stored as 12 and 0, keeping one entry per byte.
        for (qsizetype k = start; k < i; ++k)
            advance += dx[k];
        for (qsizetype k = 0; k < encoded.size(); ++k)
            byteDx.push_back(k == 0 ? advance : 0);
        bytes += encoded;
    }
    // The byte count is a signed 16-bit field. Both arrays are cut together so that they keep the
    // same length.
    if (bytes.size() > 0x7FFF) {
        bytes.truncate(0x7FFF);
        byteDx.resize(bytes.size());
    }
    Begin(META_EXTTEXTOUT);
    m_out.I16(Clamp16(reference.y()));
    m_out.I16(Clamp16(reference.x()));
    m_out.I16(std::int16_t(bytes.size()));
    m_out.U16(std::uint16_t(clip ? ETO_CLIPPED : 0));
    // Unlike in the enhanced record the rectangle is present only with a clip, and a reader relies
    // on the option flag to know that.
    if (clip)
        for (int v : {clip->Left, clip->Top, clip->Right, clip->Bottom})
            m_out.I16(Clamp16(v));
    m_out.Raw(bytes);
    // The advances start on a word boundary; the filler is not included in the byte count above.
    if (bytes.size() % 2)
        m_out.U8(0);
    for (int d : byteDx)
        m_out.I16(Clamp16(d));
    End();
}

void TWmfWriterDevice::WriteBitmap(const TRect& dest, int width, int height, const QByteArray& header,
                                   const QByteArray& bits)
{
    Begin(META_STRETCHDIB);
    m_out.U32(SRCCOPY);
    m_out.U16(0); // colours as RGB
    // Source size and position come first, then those of the destination, each with the vertical
    // value before the horizontal one.
    for (int v : {height, width, 0, 0, dest.Height(), dest.Width(), dest.Top, dest.Left})
        m_out.I16(Clamp16(v));
    m_out.Raw(header);
    m_out.Raw(bits);
    End();
}

QByteArray TWmfWriterDevice::Complete()
{
    Words(META_EOF, {});
    const QSize size = Size();
    TByteWriter placeable;
    placeable.U32(PlaceableKey);
    placeable.U16(0);
    // The size in pixels, which the 96 units per inch below turn into a physical size.
    for (int v : {0, 0, size.width(), size.height()})
        placeable.I16(Clamp16(v));
    placeable.U16(96);
    placeable.U32(0);
    // Taken over the 20 bytes written so far, so it must stay the last field of this block.
    placeable.U16(PlaceableChecksum(placeable.Bytes.constData()));

    TByteWriter header;
    header.U16(1); // in memory
    header.U16(9);
    header.U16(0x0300);
    // The total in words: 9 for this header plus all records. The placeable block in front is not
    // counted.
    header.U32(std::uint32_t(9 + m_out.Size() / 2));
    // No extra entry here, as the numbers start at 0.
    header.U16(std::uint16_t(std::min(SlotCount(), 0xFFFF)));
    header.U32(m_maxRecordWords);
    header.U16(0);
    return placeable.Bytes + header.Bytes + m_out.Bytes;
}
