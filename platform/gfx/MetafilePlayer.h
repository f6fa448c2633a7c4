#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QByteArray>

class TCanvas;

enum class TMetafileKind
{
    None,
    Enhanced,
    Windows
};

struct TMetafileInfo
{
    TMetafileKind Kind = TMetafileKind::None;
    // The picture's size in pixels at 96 pixels per inch.
    int Width = 0;
    int Height = 0;
};

// Walks the whole record chain of an enhanced or a Windows metafile (placeable or not): false
// for anything damaged (a header that does not fit, a record that reaches past the end or has
// an impossible size, no end record, no size). Only a file that passes is ever played.
bool InspectMetafile(const QByteArray& data, TMetafileInfo* info = nullptr);

// Draws a file that passed InspectMetafile stretched into the rectangle. Records this program
// does not know are skipped, as are records whose contents do not make sense; nothing is read
// outside the record it belongs to. The canvas's tools and clip are restored afterwards.
bool PlayMetafile(const QByteArray& data, TCanvas& canvas, const TRect& dest);
