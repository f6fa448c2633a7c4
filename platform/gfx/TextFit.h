#pragma once

#include "platform/gfx/GraphicsTypes.h"

#include <QString>

#include <functional>

class QFontMetrics;

// Fitting a line of text into a room some pixels wide at a cost bounded by the room, not by
// the text: a cell, a list item or a hint may hold a name of megabytes, and only what its room
// shows is ever measured, laid out or drawn. Every place that shortens or draws such a text
// goes through here.
//
// The bound: no character of a font the program shows text in is narrower than half a pixel
// (combining marks aside, which stack on the character before them), so a room of w pixels
// shows at most 2 w characters of any line; ShownUnits adds some slack to that, in UTF-16 units.
// Texts are cut in characters, never inside a surrogate pair.

// A line's width in pixels, as a font lays it out.
using TTextMeasure = std::function<int(const QString& text)>;
TTextMeasure MeasureOf(const QFontMetrics& metrics);
TTextMeasure MeasureOf(const TFontData& font);

// The most UTF-16 units of one line a room of `room` pixels can show.
qsizetype ShownUnits(int room);

// Which end of a line its room shows when the line is wider than the room.
enum class TShownSide
{
    Start,  // left-aligned: the start
    End,    // right-aligned: the end
    Middle, // centred: the middle
};

// The part of one line that a room of `room` pixels can show, as the line is aligned in it:
// the line itself when it is no longer than ShownUnits(room), else as many units from the side
// shown, cut between characters. Drawing this part draws what drawing the whole would, clipped.
QString ShownPart(QStringView line, int room, TShownSide side);

// The line's width when that is at most `room`; otherwise some width above `room`. Measures at
// most ShownUnits(room) units.
int MeasureUpTo(QStringView line, int room, const TTextMeasure& width);
inline bool FitsRoom(QStringView line, int room, const TTextMeasure& width)
{
    return MeasureUpTo(line, room, width) <= room;
}

// The line as a room of `room` pixels shows it shortened: whole when it fits, else its longest
// start of whole characters followed by the ellipsis that fits, else the ellipsis alone. The
// cut is found by halving over a start no longer than the room can show, so the cost is about
// log2(ShownUnits) measures of at most that length.
QString ElideEnd(QStringView line, int room, const TTextMeasure& width,
                 const QString& ellipsis = QStringLiteral("..."));
// The same with the cut in the middle, so both ends show: the longest start and end, the start
// never shorter than the end, around the ellipsis.
QString ElideMiddle(QStringView line, int room, const TTextMeasure& width,
                    const QString& ellipsis = QString(QChar(0x2026)));
