#pragma once
// Titles of data files and how a project keeps each: held with its line breaks as the two
// characters "\n" and U+FFFD for what no project line can hold, cut after the characters a
// project keeps of a title. One table, so that every place that keeps or measures a title is
// held to the same answer. No title begins or ends with a blank, which a title row drops
// before the title is kept.

#include "common/ProjectBounds.h"

#include <QString>

#include <vector>

namespace kvtest {

struct TKeptTitleCase
{
    const char* What;
    QString Title;
    QString Kept;
    bool Replaced;
    bool Cut;
};

inline std::vector<TKeptTitleCase> KeptTitleCases()
{
    const QString pair = QStringLiteral("\U00020BB7");
    const QString high(QChar(0xD842));
    const QString low(QChar(0xDFB7));
    const QString mark(QChar(QChar::ReplacementCharacter));
    const qsizetype bound = MaxColumnTitleChars;
    const QString x = QString(bound, u'x');
    const QString less1 = QString(bound - 1, u'x');
    const QString less2 = QString(bound - 2, u'x');
    return {
        {"plain", QStringLiteral("Time [s]"), QStringLiteral("Time [s]"), false, false},
        {"CR LF, a lone CR and a lone LF", QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("a\\nb\\nc\\nd"),
         false, false},
        {"LF CR is two line breaks", QStringLiteral("a\n\rb"), QStringLiteral("a\\n\\nb"), false, false},
        {"code 0 and lone halves of a pair", QStringLiteral("a") + QChar(0) + high + u'b' + low + pair,
         QStringLiteral("a") + mark + mark + u'b' + mark + pair, true, false},
        {"a high half at the end", QStringLiteral("a") + high, QStringLiteral("a") + mark, true, false},
        {"as long as the bound", x, x, false, false},
        {"one longer", x + u'y', x, false, true},
        {"cut right before a pair", x + pair + u'y', x, false, true},
        {"a pair as the last character kept", less1 + pair + QStringLiteral("yz"), less1 + pair, false, true},
        {"pairs only", pair.repeated(bound + 2), pair.repeated(bound), false, true},
        {"cut right at a CR LF", less1 + QStringLiteral("\r\ny"), less1, false, true},
        {"cut right at a lone LF", less1 + QStringLiteral("\ny"), less1, false, true},
        {"a CR LF held as two characters within the bound",
         QString(bound - 3, u'x') + QStringLiteral("\r\nz"),
         QString(bound - 3, u'x') + QStringLiteral("\\nz"), false, false},
        {"a CR LF kept whole before the cut", less2 + QStringLiteral("\r\nz"), less2 + QStringLiteral("\\n"),
         false, true},
        {"a backslash and n cut between", less1 + QStringLiteral("\\n"), less1, false, true},
        {"a backslash as the last character kept", less1 + QStringLiteral("\\x"), less1 + u'\\', false, true},
        // What lies past the cut is not in the table: nothing of the kept title was replaced.
        {"a lone half past the bound", x + high, x, false, true},
        {"code 0 past the bound", x + QChar(0) + u'y', x, false, true},
        {"the title's own U+FFFD kept, a lone half past the bound", less1 + mark + high, less1 + mark, false,
         true},
        {"a lone half kept, another past the bound", less2 + low + u'y' + high, less2 + mark + u'y', true,
         true},
        {"a lone half as the last character kept", less1 + low + u'y', less1 + mark, true, true},
        {"a lone CR as the last character kept", less1 + QStringLiteral("\ry"), less1, false, true},
        {"a CR LF right after the character past the bound", x + QStringLiteral("y\r\nz"), x, false, true},
        {"a pair right after the character past the bound", x + u'y' + pair + u'z', x, false, true},
        {"a megabyte past the bound, a lone half and a line break near its end",
         x + QString(qsizetype(1) << 20, u'y') + high + QStringLiteral("\r\nz"), x, false, true},
    };
}

} // namespace kvtest
