#pragma once

#include <QString>

// Text helpers with the exact rules the program's file formats and comparisons rely on.
// Texts are UTF-16; "blank" below means any character with a code up to 32 (controls and space).

// Removes blanks (codes 0..32) at both ends, at the start, or at the end.
QString Trim(const QString& s);
// The part of the text Trim keeps.
QStringView TrimView(QStringView s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// Cutting in characters. A character here is a code point: a surrogate pair is one character
// and is never cut in half (a lone surrogate counts as a character of its own). Every name or
// text the program derives by cutting (a file pattern, a shortened caption or message) cuts
// through these, never at a bare UTF-16 index.

// The index where the character that ends at `end` begins: end - 2 behind a surrogate pair,
// else end - 1; 0 for an end of 0 or less.
qsizetype CharacterStartBefore(QStringView s, qsizetype end);
// The first `count` characters (the whole text when it has fewer).
QString LeftCharacters(QStringView s, qsizetype count);
// How many UTF-16 units those characters take.
qsizetype FirstCharactersUnits(QStringView s, qsizetype count);
// How many characters the text holds (a surrogate pair counts once).
qsizetype CharacterCount(QStringView s);
// The character that begins at index `i`, `i` moved past it: a surrogate pair as the code point
// it stands for, any other unit (a lone surrogate too) as its own code. Outside the text: 0, and
// `i` stays. Every walk over a text by characters steps through this.
inline char32_t NextCharacter(QStringView s, qsizetype& i)
{
    if (i < 0 || i >= s.size())
        return 0;
    const QChar c = s[i++];
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i++]);
    return c.unicode();
}

// Letter case by the full Unicode tables, so non-ASCII letters change too.
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);

// Equal without regard to letter case.
bool SameText(const QString& a, const QString& b);

// Case-insensitive comparison in the user's locale: negative, zero or positive.
int AnsiCompareText(const QString& a, const QString& b);
// Case-sensitive comparison in the user's locale: negative, zero or positive.
int AnsiCompareStr(const QString& a, const QString& b);

// The text in single quotes, every single quote inside doubled.
QString QuotedStr(const QString& s);
// The text in the given quote character, every such character inside doubled.
QString AnsiQuotedStr(const QString& s, QChar quote);
// Undoes AnsiQuotedStr: a text that begins with the quote gives the characters up to the
// matching closing quote with doubled quotes made single (anything after that quote is
// dropped). A text that does not begin with the quote, or whose quote is never closed,
// comes back unchanged.
QString AnsiDequotedStr(const QString& s, QChar quote);

enum TReplaceFlag : unsigned
{
    rfNone = 0,
    rfReplaceAll = 1,
    rfIgnoreCase = 2,
};
using TReplaceFlags = unsigned;

// Replaces the first occurrence of oldPattern (every occurrence with rfReplaceAll), compared
// without regard to case with rfIgnoreCase. The search continues behind each replacement, so
// a replacement text that contains the pattern is never replaced again. An empty pattern
// changes nothing.
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags);
