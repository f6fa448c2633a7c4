#pragma once

#include "platform/rtl/NumberText.h"

#include <QString>

class TMemIniFile;

// Numbers as fixed-width text, and floating-point numbers in ini files written with a period
// whatever the user's decimal separator.

// FloatToStrF padded on the left with blanks to `width`; a text longer than that is replaced by
// the exponent form with width - 5 significant digits and 2 exponent digits, not padded.
QString FormatFloatWidth(double value, int width, TFloatFormat format, int precision, int digits);

// The decimal text padded on the left to `width`. With the pad '0' the sign goes in front of
// the zeros (-5, width 3: "-005"); any other pad goes in front of the sign.
QString IntToStrPadded(int value, int width, QChar pad);

// The text without any blank (U+0020); other white space stays.
QString RemoveSpaces(const QString& text);

// A number stored with a period; the default when the key is missing or its text is not a
// plain decimal number ("-", ".", "1e" included).
double ReadIniFloat(const TMemIniFile& ini, const QString& section, const QString& key, double defaultValue);
void WriteIniFloat(TMemIniFile& ini, const QString& section, const QString& key, double value);
