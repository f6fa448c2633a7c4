#pragma once

#include <QString>

class TStringList;

// Japanese text between full-width and half-width forms and between hiragana and katakana.

// What MapString changes; a kana flag and a width flag may be combined.
enum TKanaMapFlag : unsigned
{
    LCMAP_HIRAGANA = 0x00100000,  // katakana become hiragana
    LCMAP_KATAKANA = 0x00200000,  // hiragana become katakana
    LCMAP_HALFWIDTH = 0x00400000, // full-width forms become their half-width ones
    LCMAP_FULLWIDTH = 0x00800000, // and back
};

// The text mapped by the flags: full-width Latin letters, digits, symbols and the ideographic
// space against ASCII; full-width katakana and Japanese punctuation against half-width
// katakana, a voiced kana against the half-width kana and its voicing mark; the full-width
// currency and sign forms against their ordinary ones. Kana change before width. Characters
// without the other form stay. Flags that ask for nothing, for both kana or both widths, or for
// anything else give an empty text.
QString MapString(const QString& text, unsigned flags);

QString ToFullWidth(const QString& text);
QString ToKatakana(const QString& text);
QString ToHiragana(const QString& text);

// The text in half-width form, except that every occurrence of a protected string (case
// sensitive, in list order) and of a protected character stays as it was. The protected
// parts are set aside as "\exceptListNo<i>\" and "\exceptStNo<i>\" while the text is mapped,
// so protected characters must not be among those of the stand-ins, and the text must not hold
// a stand-in already. Empty list entries protect nothing.
QString ToHalfWidthExcept(const QString& text, const TStringList* protectedStrings,
                          const QString& protectedChars);
// Letters, digits and symbols half-width; katakana, the full-width tilde and the Japanese
// punctuation 、。ー「」 stay full-width.
QString ToHalfWidthKeepKana(const QString& text);
// Every run of half-width katakana (U+FF61..U+FF9F) in full width, joined with its voicing
// marks; everything else unchanged.
QString HalfKanaToFullWidth(const QString& text);
