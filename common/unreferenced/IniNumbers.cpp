#include "common/unreferenced/IniNumbers.h"

#include "common/TextHelpers.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/IniFile.h"

#include <cstdlib>

QString FormatFloatWidth(double value, int width, TFloatFormat format, int precision, int digits)
{
    const QString text = FloatToStrF(value, format, precision, digits);
    if (text.size() > width)
        return FloatToStrF(value, ffExponent, width - 5, 2);
    return text.rightJustified(width, QLatin1Char(' '));
}

QString IntToStrPadded(int value, int width, QChar pad)
{
    if (pad == QLatin1Char('0')) {
        // The magnitude in 64 bits, so the most negative int has one too.
        const qint64 magnitude = std::llabs(static_cast<qint64>(value));
        const QString digits = QString::number(magnitude).rightJustified(width, pad);
        return value < 0 ? QLatin1Char('-') + digits : digits;
    }
    return QString::number(value).rightJustified(width, pad);
}

QString RemoveSpaces(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

double ReadIniFloat(const TMemIniFile& ini, const QString& section, const QString& key, double defaultValue)
{
    QString text = ini.ReadString(section, key, QString());
    if (FormatSettings.DecimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), FormatSettings.DecimalSeparator);
    // The strict reading never raises: a lone sign, a lone separator or a dangling exponent
    // letter gives the default like any other text that is no number.
    return StrToFloatStrict(text, defaultValue);
}

void WriteIniFloat(TMemIniFile& ini, const QString& section, const QString& key, double value)
{
    QString text = FloatToStr(value);
    if (FormatSettings.DecimalSeparator != QLatin1Char('.'))
        text.replace(FormatSettings.DecimalSeparator, QLatin1Char('.'));
    ini.WriteString(section, key, text);
}
