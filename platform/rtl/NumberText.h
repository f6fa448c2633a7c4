#pragma once

#include "platform/rtl/FormatSettings.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <string_view>

// Forms of FloatToStrF.
//   ffGeneral:  shortest text with at most `precision` significant digits; scientific when the
//               decimal exponent exceeds `precision` or the value is below 0.0001; `digits` is
//               the least number of exponent digits (0..4).
//   ffExponent: d.ddd...E+xxxx with `precision` significant digits and at least `digits`
//               exponent digits (0..4); the exponent always carries its sign.
//   ffFixed:    ddd.ddd with `digits` decimals (0..18).
//   ffNumber:   as ffFixed with thousands separators.
enum TFloatFormat
{
    ffGeneral,
    ffExponent,
    ffFixed,
    ffNumber
};

// General form with 15 significant digits: 0.1 -> "0.1", 1e-5 -> "1E-5", 1e15 -> "1E15".
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& settings);

// The general form of a number that is kept as text and read again (a project's options, a
// tab's ranges, a typed value stored in a cell): FloatToStr's 15 significant digits where they
// read back (TryStrToFloat with the same settings) as this very double, else 17, which every
// finite double reads back from. 0.1 stays "0.1"; the largest double is "1.7976931348623157E308",
// not the 15-digit "1.79769313486232E308" that lies beyond it. Infinities and NaN, which no
// text reads back as, come as FloatToStr gives them.
QString FloatToStrExact(double value);
QString FloatToStrExact(double value, const TFormatSettings& settings);

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& settings);

// Picture formatting: up to three sections "positive;negative;zero"; "0" a digit that is always
// written, "#" a digit written when significant, "." the decimal separator, "," thousands
// separators, "E+", "E-", "e+", "e-" followed by zeros an exponent, text in single or double
// quotes and any other character copied. An empty format gives FloatToStr.
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const TFormatSettings& settings);

// Plain decimal numbers: blanks around, an optional sign, digits with at most one decimal
// separator (the settings' one), an optional exponent "E" or "e" with optional sign. No
// thousands separators, no hexadecimal, no "INF" or "NAN". A value too large for a double
// fails; one too small becomes zero. These never allocate for texts of ordinary length.
bool TryStrToFloat(const QString& text, double& value);
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings);
bool TryStrToFloat(QStringView text, double& value, QChar decimalSeparator);
// The same on bytes, for readers that scan a file buffer in place.
bool TryStrToFloat(const char* first, const char* last, double& value, char decimalSeparator);
bool TryStrToFloat(std::string_view text, double& value, char decimalSeparator);
// Raises EConvertError for a text that is not a number.
double StrToFloat(const QString& text);
double StrToFloat(const QString& text, const TFormatSettings& settings);
double StrToFloatDef(const QString& text, double defaultValue);
double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& settings);

// Integers: leading blanks, an optional sign, then decimal digits, or hexadecimal digits after
// "$", "0x", "0X", "x" or "X"; nothing after the digits. Hexadecimal texts may use the full
// unsigned range of the type and wrap ("$FFFFFFFF" is -1); decimal texts must fit.
bool TryStrToInt(const QString& text, int& value);
int StrToInt(const QString& text); // raises EConvertError
int StrToIntDef(const QString& text, int defaultValue);
bool TryStrToInt64(const QString& text, qint64& value);
qint64 StrToInt64(const QString& text); // raises EConvertError
qint64 StrToInt64Def(const QString& text, qint64 defaultValue);

QString IntToStr(int value);
QString IntToStr(qint64 value);

// One argument of Format.
class TFormatArg
{
public:
    enum TKind
    {
        kInt,
        kFloat,
        kString
    };
    TFormatArg(int v) : m_kind(kInt), m_int(v), m_wide(false) {}
    TFormatArg(unsigned v) : m_kind(kInt), m_int(qint64(v)), m_wide(true) {}
    TFormatArg(long v) : m_kind(kInt), m_int(v), m_wide(true) {}
    TFormatArg(long long v) : m_kind(kInt), m_int(v), m_wide(true) {}
    TFormatArg(unsigned long v) : m_kind(kInt), m_int(qint64(v)), m_wide(true) {}
    TFormatArg(unsigned long long v) : m_kind(kInt), m_int(qint64(v)), m_wide(true) {}
    TFormatArg(double v) : m_kind(kFloat), m_float(v) {}
    TFormatArg(const QString& v) : m_kind(kString), m_string(v) {}
    TFormatArg(const char* v) : m_kind(kString), m_string(QString::fromUtf8(v)) {}
    TFormatArg(const char16_t* v) : m_kind(kString), m_string(QString::fromUtf16(v)) {}
    TFormatArg(QChar v) : m_kind(kString), m_string(v) {}

    TKind Kind() const { return m_kind; }
    qint64 Int() const { return m_int; }
    bool Wide() const { return m_wide; } // came from a 64-bit integer
    double Float() const { return m_float; }
    const QString& String() const { return m_string; }

private:
    TKind m_kind;
    qint64 m_int = 0;
    bool m_wide = false;
    double m_float = 0;
    QString m_string;
};

// "%" ["index:"] ["-"] [width] ["." precision] type, with width and precision also "*" (taken
// from the arguments). Types: d (precision = least digits), u, x (upper-case hexadecimal,
// precision = least digits), s (precision = most characters), f (fixed, precision decimals,
// default 2), n (as f with thousands separators). "%%" writes "%". A conversion that does not match
// its argument raises EConvertError.
QString Format(const QString& format, std::initializer_list<TFormatArg> args);
QString Format(const QString& format, std::initializer_list<TFormatArg> args,
               const TFormatSettings& settings);
