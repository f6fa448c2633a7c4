/*
 * Trims, cuts, compares, quotes and replaces in UTF-16 texts, leaving the arguments untouched and
 * returning the result. Cutting and counting by characters step through NextCharacter, which keeps
 * surrogate pairs whole. The two locale comparisons first settle equality by their own case rule,
 * then collate, then break ties by code.
 */
#include "platform/rtl/StrUtils.h"

#include <algorithm>

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

// Breaks a tie that the locale's collation leaves between different texts, so that sorting
// and searching agree: texts compare equal only when they are equal by the rule in use.
int Tiebreak(int collated, const QString& a, const QString& b, Qt::CaseSensitivity cs)
{
    if (collated != 0)
        return collated;
    return QString::compare(a, b, cs);
}

} // namespace

QStringView TrimView(QStringView s)
{
    // In a text of blanks alone, first reaches last and the second loop does not run, so the
    // result is empty. The view points into the caller's text and must not outlive it.
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && IsBlank(s[first]))
        ++first;
    while (last > first && IsBlank(s[last - 1]))
        --last;
    return s.sliced(first, last - first);
}

QString Trim(const QString& s)
{
    const QStringView kept = TrimView(s);
    // A text with nothing to trim is shared, not copied.
    return kept.size() == s.size() ? s : kept.toString();
}

QString TrimLeft(const QString& s)
{
    qsizetype first = 0;
    while (first < s.size() && IsBlank(s[first]))
        ++first;
    return first == 0 ? s : s.mid(first);
}

QString TrimRight(const QString& s)
{
    qsizetype last = s.size();
    while (last > 0 && IsBlank(s[last - 1]))
        --last;
    return last == s.size() ? s : s.left(last);
}

qsizetype CharacterStartBefore(QStringView s, qsizetype end)
{
    end = std::min(end, s.size());
    if (end <= 0)
        return 0;
    // An end inside a pair fails this test and steps back one unit, to the pair's start: with "a"
    // and a pair, ends 3 and 2 both give 1.
    if (end >= 2 && s[end - 1].isLowSurrogate() && s[end - 2].isHighSurrogate())
        return end - 2;
    return end - 1;
}

qsizetype FirstCharactersUnits(QStringView s, qsizetype count)
{
    qsizetype end = 0;
    // A count of 0 or less gives 0. For a pair followed by "b", a count of 1 gives 2 units.
    for (qsizetype n = 0; n < count && end < s.size(); ++n)
        NextCharacter(s, end);
    return end;
}

QString LeftCharacters(QStringView s, qsizetype count)
{
    return s.left(FirstCharactersUnits(s, count)).toString();
}

qsizetype CharacterCount(QStringView s)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < s.size(); ++count)
        NextCharacter(s, i);
    return count;
}

QString AnsiUpperCase(const QString& s)
{
    return s.toUpper();
}

QString AnsiLowerCase(const QString& s)
{
    return s.toLower();
}

bool SameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

int AnsiCompareText(const QString& a, const QString& b)
{
    if (QString::compare(a, b, Qt::CaseInsensitive) == 0)
        return 0;
    // Both sides are folded so that case cannot decide the order. Texts equal but for case have
    // returned already, so the tiebreak gives no 0 here.
    return Tiebreak(QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()), a, b,
                    Qt::CaseInsensitive);
}

int AnsiCompareStr(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    return Tiebreak(QString::localeAwareCompare(a, b), a, b, Qt::CaseSensitive);
}

QString QuotedStr(const QString& s)
{
    return AnsiQuotedStr(s, QLatin1Char('\''));
}

QString AnsiQuotedStr(const QString& s, QChar quote)
{
    QString result;
    result.reserve(s.size() + 2);
    result += quote;
    for (QChar c : s) {
        result += c;
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

QString AnsiDequotedStr(const QString& s, QChar quote)
{
    if (s.isEmpty() || s[0] != quote)
        return s;
    QString result;
    qsizetype i = 1;
    while (i < s.size()) {
        // A doubled quote gives one and the scan goes on; a single one ends the text: 'it''s' x
        // gives it's.
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                result += quote;
                i += 2;
                continue;
            }
            return result;
        }
        result += s[i];
        ++i;
    }
    // The quote was never closed: this was not a quoted text after all.
    return s;
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags)
{
    if (oldPattern.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    qsizetype found = s.indexOf(oldPattern, 0, cs);
    if (found < 0)
        return s;
    QString result;
    qsizetype from = 0;
    while (found >= 0) {
        result += QStringView(s).mid(from, found - from);
        result += newPattern;
        // Positions count in the source, not the result: replacing every "aa" in "aaa" with "b"
        // resumes at 2, finds no more and gives "ba".
        from = found + oldPattern.size();
        if (!(flags & rfReplaceAll))
            break;
        found = s.indexOf(oldPattern, from, cs);
    }
    result += QStringView(s).mid(from);
    return result;
}
