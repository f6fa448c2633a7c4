#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QPoint>
#include <QString>

struct TDrawPass;
struct TClipArea;

class TStringList;

// Block tags: a short text next to the end of a block's series. The series drawers queue one
// entry per block and axis while they draw; the page drawing draws the queue on top of the
// panels and the titles, and on the view keeps where each tag landed so that a click can pick
// the block.
//
// An entry is the comma text of seven fields: anchor x and y (page units), origin code 0..8,
// colour, text (comment removed), angle (degrees; for an empty text the mark size), grid row
// of the block. Drawing on the view replaces fields 0..3 by the tag's rectangle in device
// pixels, top, left, bottom, right.

// The pass's TagQueue, the list QueueTag appends to while a page is drawn, is set for the
// length of one drawing by TTagQueueScope.

class TTagQueueScope
{
public:
    TTagQueueScope(TDrawPass& pass, TStringList* list);
    ~TTagQueueScope();
    TTagQueueScope(const TTagQueueScope&) = delete;
    TTagQueueScope& operator=(const TTagQueueScope&) = delete;

private:
    TDrawPass& m_pass;
    TStringList* m_saved;
};

// Queues the tag of a block at LastPenPoint, the last mark or the end of the last segment the
// block drew; nothing when the block drew nothing since LastPenPoint was reset. size is the
// block's mark size (0 without marks); a fixed origin or angle replaces the automatic one the
// line. The anchor lies size + ShiftTag away from the point along the angle; given an area
// (page units), the anchor then moves just far enough for the tag to lie inside it, so that a
// tag at the edge of a panel crosses neither its frame nor its tick marks.
void QueueTag(TDrawPass& pass, const QString& text, int size, bool autoOrigin, int origin, bool autoAngle,
              int angle, int blockRow, const TClipArea* inside = nullptr);

// Draws every entry in the tag font on the current canvas; on the view each entry then holds
// its rectangle (an empty text: the square of the mark size around the anchor). An entry
// with a field that is not an integer is skipped.
void DrawTags(TDrawPass& pass, TStringList& list);

// The grid row of the block whose tag lies under a device point of the view, or -1 (also
// while the current canvas is not the view's). The first entry in list order wins; rect holds
// the rectangle of the last entry examined.
int HitTestTags(TDrawPass& pass, const TStringList& list, QPoint point, TRect& rect);
