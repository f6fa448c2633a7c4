#include "platform/gfx/TextFit.h"

#include "platform/gfx/TextShaper.h"
#include "platform/rtl/StrUtils.h"

#include <QFontMetrics>

#include <algorithm>
#include <vector>

namespace {

// Where the characters of the line's first `units` units end: 0, then the end of each whole
// character up to that many units.
std::vector<qsizetype> StartEnds(QStringView line, qsizetype units)
{
    std::vector<qsizetype> ends{0};
    const qsizetype limit = std::min(units, line.size());
    qsizetype i = 0;
    while (i < limit) {
        qsizetype next = i;
        NextCharacter(line, next);
        if (next > limit)
            break;
        i = next;
        ends.push_back(i);
    }
    return ends;
}

// The lengths of the line's last characters up to `units` units: 0, then the length of each
// longer whole-character end.
std::vector<qsizetype> EndLengths(QStringView line, qsizetype units)
{
    std::vector<qsizetype> lengths{0};
    const qsizetype stop = std::max<qsizetype>(0, line.size() - units);
    qsizetype i = line.size();
    while (i > stop) {
        const qsizetype start = CharacterStartBefore(line, i);
        if (start < stop)
            break;
        i = start;
        lengths.push_back(line.size() - i);
    }
    return lengths;
}

// The largest k in [0, top] for which fits(k) holds, fits being true up to some k and false
// beyond; -1 when it holds for none.
template <class Fits>
qsizetype LastFitting(qsizetype top, const Fits& fits)
{
    qsizetype lo = -1;
    qsizetype hi = top + 1;
    while (hi - lo > 1) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

TTextMeasure MeasureOf(const QFontMetrics& metrics)
{
    return [metrics](const QString& text) { return metrics.horizontalAdvance(text); };
}

TTextMeasure MeasureOf(const TFontData& font)
{
    return [font](const QString& text) { return ShapeText(font, text).Width; };
}

qsizetype ShownUnits(int room)
{
    return 2 * qsizetype(std::max(room, 0)) + 64;
}

QString ShownPart(QStringView line, int room, TShownSide side)
{
    const qsizetype units = ShownUnits(room);
    if (line.size() <= units)
        return line.toString();
    switch (side) {
    case TShownSide::Start:
        return line.left(StartEnds(line, units).back()).toString();
    case TShownSide::End:
        return line.right(EndLengths(line, units).back()).toString();
    case TShownSide::Middle: {
        // About as much on each side of the middle as the room shows.
        const qsizetype from = CharacterStartBefore(line, (line.size() - units) / 2 + 1);
        const QStringView rest = line.mid(from);
        return rest.left(StartEnds(rest, units).back()).toString();
    }
    }
    return line.toString();
}

int MeasureUpTo(QStringView line, int room, const TTextMeasure& width)
{
    if (line.size() <= ShownUnits(room))
        return width(line.toString());
    // More than the room can show: the start it shows already decides.
    return std::max(width(ShownPart(line, room, TShownSide::Start)), room + 1);
}

QString ElideEnd(QStringView line, int room, const TTextMeasure& width, const QString& ellipsis)
{
    if (FitsRoom(line, room, width))
        return line.toString();
    const std::vector<qsizetype> ends = StartEnds(line, ShownUnits(room));
    const qsizetype top = qsizetype(ends.size()) - 1;
    const qsizetype kept = LastFitting(top, [&](qsizetype k) {
        return width(line.left(ends[size_t(k)]).toString() + ellipsis) <= room;
    });
    return kept <= 0 ? ellipsis : line.left(ends[size_t(kept)]).toString() + ellipsis;
}

QString ElideMiddle(QStringView line, int room, const TTextMeasure& width, const QString& ellipsis)
{
    if (FitsRoom(line, room, width))
        return line.toString();
    const qsizetype units = ShownUnits(room);
    const std::vector<qsizetype> starts = StartEnds(line, units);
    const std::vector<qsizetype> ends = EndLengths(line, units);
    // k characters kept: the start takes the odd one. Start and end never overlap.
    const auto startOf = [&](qsizetype k) { return starts[size_t((k + 1) / 2)]; };
    const auto endOf = [&](qsizetype k) { return ends[size_t(k / 2)]; };
    qsizetype top = 2 * std::min(qsizetype(starts.size()), qsizetype(ends.size())) - 2;
    while (top > 0 && startOf(top) + endOf(top) >= line.size())
        --top;
    const qsizetype kept = LastFitting(top, [&](qsizetype k) {
        return width(line.left(startOf(k)).toString() + ellipsis + line.right(endOf(k)).toString()) <= room;
    });
    return kept <= 0 ? ellipsis : line.left(startOf(kept)).toString() + ellipsis + line.right(endOf(kept)).toString();
}
