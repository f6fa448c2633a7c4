/*
 * Reduces a rendered image to values that tests can compare: the set of inked pixels, or the tight
 * box around pixels that match a test. Each helper scans the whole image and compares only the low
 * 24 bits, so alpha plays no part. Boxes are half-open, and the stream operator makes them
 * readable in failure messages.
 */
#pragma once

#include "platform/gfx/Images.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <set>
#include <utility>

namespace gfxtest {

using TPixelSet = std::set<std::pair<int, int>>;

inline bool IsWhite(const QImage& image, int x, int y)
{
    // The mask drops alpha, so a transparent pixel stored as 0x00FFFFFF still counts as white.
    return (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
}

// Every pixel that is not white.
inline TPixelSet Ink(const QImage& image)
{
    TPixelSet set;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!IsWhite(image, x, y))
                set.insert({x, y});
    return set;
}

// Left, top, right and bottom (outside) of the pixels that are not white; empty when none are.
inline TRect InkBounds(const QImage& image)
{
    // Starts inside out so the first hit sets all four sides: a lone pixel at (3, 5) gives (3, 5,
    // 4, 6).
    TRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    bool any = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!IsWhite(image, x, y)) {
                any = true;
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return any ? box : TRect();
}

// Bounds of the pixels of exactly one colour.
inline TRect ColorBounds(const QImage& image, QRgb rgb)
{
    TRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    bool any = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) {
                any = true;
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    // Without a match the box is still inside out, so a default one is returned.
    return any ? box : TRect();
}

} // namespace gfxtest

// Declared outside gfxtest so that argument-dependent lookup from googletest's printer can find it
// for TRect.
inline std::ostream& operator<<(std::ostream& out, const TRect& r)
{
    return out << '(' << r.Left << ',' << r.Top << ',' << r.Right << ',' << r.Bottom << ')';
}
