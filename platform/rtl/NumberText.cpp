#include "platform/rtl/NumberText.h"

#include "platform/rtl/Exceptions.h"

// First cut: declarations in place so dependent code builds; bodies follow.

QString FloatToStr(double value) { return FloatToStr(value, FormatSettings); }
QString FloatToStr(double value, const TFormatSettings& settings)
{
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
}
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToStrF(value, format, precision, digits, FormatSettings);
}
QString FloatToStrF(double value, TFloatFormat, int precision, int, const TFormatSettings&)
{
    return QString::number(value, 'g', precision);
}
QString FormatFloat(const QString& format, double value)
{
    return FormatFloat(format, value, FormatSettings);
}
QString FormatFloat(const QString&, double value, const TFormatSettings& settings)
{
    return FloatToStr(value, settings);
}
bool TryStrToFloat(const QString& text, double& value)
{
    return TryStrToFloat(QStringView(text), value, FormatSettings.DecimalSeparator);
}
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings)
{
    return TryStrToFloat(QStringView(text), value, settings.DecimalSeparator);
}
bool TryStrToFloat(QStringView text, double& value, QChar)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}
bool TryStrToFloat(const char* first, const char* last, double& value, char decimalSeparator)
{
    return TryStrToFloat(std::string_view(first, last - first), value, decimalSeparator);
}
bool TryStrToFloat(std::string_view text, double& value, char)
{
    bool ok = false;
    value = QString::fromLatin1(text.data(), qsizetype(text.size())).toDouble(&ok);
    return ok;
}
double StrToFloat(const QString& text) { return StrToFloat(text, FormatSettings); }
double StrToFloat(const QString& text, const TFormatSettings& settings)
{
    double v = 0;
    if (!TryStrToFloat(text, v, settings)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    return v;
}
double StrToFloatDef(const QString& text, double defaultValue)
{
    return StrToFloatDef(text, defaultValue, FormatSettings);
}
double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& settings)
{
    double v = 0;
    return TryStrToFloat(text, v, settings) ? v : defaultValue;
}
bool TryStrToInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}
int StrToInt(const QString& text)
{
    int v = 0;
    if (!TryStrToInt(text, v)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return v;
}
int StrToIntDef(const QString& text, int defaultValue)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}
bool TryStrToInt64(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}
qint64 StrToInt64(const QString& text)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return v;
}
qint64 StrToInt64Def(const QString& text, qint64 defaultValue)
{
    qint64 v = 0;
    return TryStrToInt64(text, v) ? v : defaultValue;
}
QString IntToStr(int value) { return QString::number(value); }
QString IntToStr(qint64 value) { return QString::number(value); }
QString Format(const QString& format, std::initializer_list<TFormatArg> args)
{
    return Format(format, args, FormatSettings);
}
QString Format(const QString& format, std::initializer_list<TFormatArg>, const TFormatSettings&)
{
    return format;
}
