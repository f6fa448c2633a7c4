#pragma once

#include <QString>

class TFont;
class TMemIniFile;

// A font kept in an ini section, either spread over five keys (FontName, FontCharset,
// FontSize, FontColor, FontStyle) or packed into one comma-text value. The colour is the
// colour text of ColorToString; the style is made of the words "Bold ", "Italic ",
// "Underline " and "StrikeOut", trimmed.

// The style words of the set members, in that order, trimmed ("Bold Italic", "" for none).
QString FontStyleToText(unsigned char style);
// The members whose word occurs anywhere in the text (letter case matters).
unsigned char TextToFontStyle(const QString& text);

// Index -1 uses the plain key names; a row index of 1 or more is appended to every key.
void WriteFontKeys(TMemIniFile& ini, const QString& section, const TFont& font, int index);
// Updates the font from the keys: a missing name, charset or size keeps the current one, a
// missing colour or style leaves that field alone. A colour text that cannot be read keeps
// the current colour and the style is still read.
void ReadFontKeys(const TMemIniFile& ini, const QString& section, TFont& font, int index);

// Name, charset, size, colour text and style text as one comma-text value.
void WriteFontText(TMemIniFile& ini, const TFont& font, const QString& section, const QString& key);
// Updates the font from such a value; a missing key, or one of three entries or fewer, leaves
// the font alone. A colour entry that cannot be read keeps the current colour.
void ReadFontText(const TMemIniFile& ini, TFont& font, const QString& section, const QString& key);
