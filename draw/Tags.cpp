/*
 * Places text tags at the last pen point, draws them later and finds the one under a point.
 * QueueTag works out the anchor and appends an entry to the pass's queue as comma text; DrawTags
 * parses each entry, draws it and, on the screen canvas, writes the resulting rectangle back into
 * the entry. HitTestTags reads those rectangles, so it depends on an earlier DrawTags on the
 * screen. TTagQueueScope decides which list receives the entries.
 */
#include "draw/Tags.h"

#include "draw/DrawContext.h"
#include "draw/HitTest.h"
#include "draw/RectCells.h"
#include "draw/RichText.h"
#include "platform/rtl/StringList.h"
#include "select/DrawOption.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace {

// Positions within an entry; QueueTag joins its values in exactly this order.
enum TTagField : int
{
    tfX = 0,
    tfY = 1,
    tfOrigin = 2,
    tfColour = 3,
    tfText = 4,
    tfAngle = 5,
    tfRow = 6,
    TagFieldCount = 7
};

QStringList SplitEntry(const QString& entry)
{
    TStringList fields;
    fields.SetCommaText(entry);
    QStringList out;
    for (int i = 0; i < fields.Count(); ++i)
        out.append(fields[i]);
    // Padding lets callers index each named field even in a short entry; fields beyond these, such
    // as the stored rectangle, are kept.
    while (out.size() < TagFieldCount)
        out.append(QString());
    return out;
}

QString JoinEntry(const QStringList& fields)
{
    TStringList list;
    for (const QString& f : fields)
        list.Add(f);
    return list.CommaText();
}

// The integer fields of an entry, strictly; false when one is not an integer.
bool ReadFields(const QStringList& fields, std::initializer_list<int> which,
                std::array<int, TagFieldCount>& out)
{
    for (int f : which)
        if (!ReadStrictIntCell(fields[f], out[static_cast<std::size_t>(f)]))
            return false;
    return true;
}

} // namespace

// Redirects the queue for the lifetime of the object and restores the previous one afterwards, so
// scopes can nest. With a null list QueueTag still moves the pen point but stores nothing.
TTagQueueScope::TTagQueueScope(TDrawPass& pass, TStringList* list) : m_pass(pass), m_saved(pass.TagQueue)
{
    pass.TagQueue = list;
}

TTagQueueScope::~TTagQueueScope()
{
    m_pass.TagQueue = m_saved;
}

namespace {

// The anchor moved, no further than needed, so that the tag's box lies inside an area of the
// page (as far as it is large enough: else its left or top edge stays on the area's).
QPoint KeepInside(TDrawPass& pass, QPoint anchor, const QString& text, const TClipArea& area)
{
    if (text.isEmpty() || pass.DrawScale <= 0 || area.Right <= area.Left || area.Bottom <= area.Top)
        return anchor;
    const TDrawOption& option = CurrentDrawOption(pass);
    // Measured with the same font, frame and spacing options that DrawTags uses, so the box
    // matches what gets drawn.
    const TRect box = RichTextBounds(pass, anchor, pass.AutoTagOrigin, pass.AutoTagAngle, text,
                                     option.TagFont, option.FrameTag, option.FrameSpaceTag, -1);
    // For an area from 0 to 100, a box from 90 to 120 gives d = -20 and ends at 100. A box from 0
    // to 150 first gives -50, then the second test resets d to 0, so the low edge wins.
    const auto shift = [&](int low, int high, int boxLow, int boxHigh) {
        int d = 0;
        if (boxHigh > high)
            d = high - boxHigh;
        if (boxLow + d < low)
            d = low - boxLow;
        // Device pixels to page units, rounded away from zero so that the box ends inside.
        return d > 0 ? int(std::ceil(d / pass.DrawScale)) : int(std::floor(d / pass.DrawScale));
    };
    return anchor +
           QPoint(shift(ToDeviceX(pass, area.Left), ToDeviceX(pass, area.Right), box.Left, box.Right),
                  shift(ToDeviceY(pass, area.Top), ToDeviceY(pass, area.Bottom), box.Top, box.Bottom));
}

} // namespace

void QueueTag(TDrawPass& pass, const QString& text, int size, bool autoOrigin, int origin, bool autoAngle,
              int angle, int blockRow, const TClipArea* inside)
{
    if (pass.LastPenPoint.x() < 0)
        return;
    // Runs before the two overrides, so that an angle or origin passed by the caller has the last
    // word.
    SettleAutoTag(pass);
    if (!autoAngle)
        pass.AutoTagAngle = angle;
    if (!autoOrigin)
        pass.AutoTagOrigin = origin;
    const QString shown = StripComment(text);
    if (shown.isEmpty()) {
        // Nothing to write: the entry carries the mark size to the picking instead.
        pass.AutoTagOrigin = 4;
        pass.AutoTagAngle = size;
    }
    // These two origins shift straight up or down by the ShiftTag option alone: the zero angle
    // makes dx the whole distance, and the mark size is left out.
    if (pass.AutoTagOrigin == 1 || pass.AutoTagOrigin == 7) {
        pass.AutoTagAngle = 0;
        size = 0;
    }
    const double a = pass.AutoTagAngle * 3.141592653589793 / 180;
    const double d = size + CurrentDrawOption(pass).ShiftTag;
    const int dx = TruncToInt(d * std::cos(a));
    const int dy = TruncToInt(d * std::sin(a));
    QPoint p = pass.LastPenPoint;
    // With a distance of 30 and angle 0, origins 0, 3 and 6 move the anchor 30 to the right and 2,
    // 5 and 8 move it 30 to the left; at 90 degrees the same groups move by -30 and +30 in y.
    switch (pass.AutoTagOrigin) {
    case 0:
    case 3:
    case 6:
        p += QPoint(dx, -dy);
        break;
    case 2:
    case 5:
    case 8:
        p += QPoint(-dx, dy);
        break;
    case 1:
        p.ry() -= dx;
        break;
    case 7:
        p.ry() += dx;
        break;
    // Origin 4 stays on the pen point, so the mark size stored as the angle of an empty tag never
    // shifts it.
    default:
        break;
    }
    if (inside)
        p = KeepInside(pass, p, shown, *inside);
    // The pen point moves to the final anchor even when there is no queue.
    pass.LastPenPoint = p;
    if (!pass.TagQueue)
        return;
    const int colour = pass.DrawCanvas ? static_cast<int>(pass.DrawCanvas->Pen.Color) : 0;
    pass.TagQueue->Add(JoinEntry({QString::number(p.x()), QString::number(p.y()),
                                  QString::number(pass.AutoTagOrigin), QString::number(colour), shown,
                                  QString::number(pass.AutoTagAngle), QString::number(blockRow)}));
}

void DrawTags(TDrawPass& pass, TStringList& list)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    // A copy, so that colouring single tags leaves the drawing options unchanged.
    TFont font = option.TagFont;
    for (int i = 0; i < list.Count(); ++i) {
        QStringList fields = SplitEntry(list[i]);
        std::array<int, TagFieldCount> v{};
        // The colour field has to be an integer only when tags take their own colour.
        if (!ReadFields(fields, {tfX, tfY, tfOrigin, tfAngle}, v) ||
            (option.AutoColorTag && !ReadFields(fields, {tfColour}, v))) {
            NoteSkippedElement(pass, QStringLiteral("tag %1").arg(i + 1));
            continue;
        }
        if (option.AutoColorTag)
            font.SetColor(TColor(v[tfColour]));
        TRect rect = DrawRichText(pass, QPoint(v[tfX], v[tfY]), v[tfOrigin], v[tfAngle], fields[tfText], font,
                                  option.BackClearTag, option.BackColorT, option.FrameTag, option.FrameWTag,
                                  option.FrameSpaceTag, -1);
        pass.LastTextRect = rect;
        // Drawing on another canvas leaves the stored rectangles as they are, so picking keeps
        // matching the screen.
        if (!IsScreenCanvas(pass))
            continue;
        if (rect.Left == rect.Right && rect.Top == rect.Bottom) {
            // An empty tag is picked in the square of its mark around the anchor.
            const int w = TruncToInt(v[tfAngle] * pass.DrawScale);
            rect = TRect(rect.Left - w, rect.Top - w, rect.Right + w, rect.Bottom + w);
        }
        WriteRectCells(fields, rect.Left, rect.Top, rect.Right, rect.Bottom, -8);
        list.SetStrings(i, JoinEntry(fields));
    }
}

int HitTestTags(TDrawPass& pass, const TStringList& list, QPoint point, TRect& rect)
{
    if (!IsScreenCanvas(pass))
        return -1;
    const TFont& font = CurrentDrawOption(pass).TagFont;
    // The first hit in list order wins. rect is overwritten for each entry tried, so it describes
    // a tag only when a row is returned.
    for (int i = 0; i < list.Count(); ++i) {
        const QStringList fields = SplitEntry(list[i]);
        // The last argument has to equal the one DrawTags passes to WriteRectCells, or other cells
        // would be read.
        ReadRectCells(fields, rect, -8);
        std::array<int, TagFieldCount> v{};
        if (!ReadFields(fields, {tfRow}, v))
            continue;
        bool hit = false;
        // The angle field of an empty tag is a size, so the test is made with angle 0.
        if (fields[tfText].trimmed().isEmpty()) {
            hit = ElementHitTest(rect, point, 0, 0);
        } else {
            if (!ReadFields(fields, {tfAngle}, v))
                continue;
            // The height is that of the unrotated text; the tilt is passed separately as the
            // angle.
            const int thickness = MeasureTextBlock(pass, fields[tfText], font, 0).height();
            hit = ElementHitTest(rect, point, thickness, v[tfAngle]);
        }
        if (hit)
            return v[tfRow];
    }
    return -1;
}
