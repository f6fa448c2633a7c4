#include "platform/rtl/DateTimeText.h"

#include "platform/rtl/Exceptions.h"

#include <QDateTime>

#include <cmath>

// First cut: declarations in place so dependent code builds; bodies follow.

namespace {
std::function<TDateTime()> g_nowProvider;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}
bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    const QDate d(year, month, day);
    if (year < 1 || year > 9999 || !d.isValid()) {
        return false;
    }
    value = double(QDate(1899, 12, 30).daysTo(d));
    return true;
}
TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    if (!TryEncodeDate(year, month, day, v)) {
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    }
    return v;
}
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
        msec > 999) {
        return false;
    }
    value = (((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(MSecsPerDay);
    return true;
}
TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime v = 0;
    if (!TryEncodeTime(hour, min, sec, msec, v)) {
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    }
    return v;
}
TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    return date >= 0 ? date + time : date - time;
}
void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    int h, n, s, ms;
    DecodeDateTime(value, year, month, day, h, n, s, ms);
}
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec)
{
    int y, m, d;
    DecodeDateTime(value, y, m, d, hour, min, sec, msec);
}
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min,
                    int& sec, int& msec)
{
    const QDate d = QDate(1899, 12, 30).addDays(qint64(std::trunc(value)));
    year = d.year();
    month = d.month();
    day = d.day();
    qint64 ms = std::llround(std::fabs(value - std::trunc(value)) * MSecsPerDay);
    hour = int(ms / 3600000);
    min = int(ms / 60000 % 60);
    sec = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}
int DayOfWeek(TDateTime value)
{
    const qint64 day = qint64(std::trunc(value));
    return int(((day % 7) + 7 + 6) % 7) + 1;
}
QString FormatDateTime(const QString& format, TDateTime value)
{
    return FormatDateTime(format, value, FormatSettings);
}
QString FormatDateTime(const QString& format, TDateTime, const TFormatSettings&)
{
    return format;
}
bool TryStrToDate(const QString& text, TDateTime& value)
{
    return TryStrToDate(text, value, FormatSettings);
}
bool TryStrToDate(const QString&, TDateTime&, const TFormatSettings&) { return false; }
bool TryStrToTime(const QString& text, TDateTime& value)
{
    return TryStrToTime(text, value, FormatSettings);
}
bool TryStrToTime(const QString&, TDateTime&, const TFormatSettings&) { return false; }
bool TryStrToDateTime(const QString& text, TDateTime& value)
{
    return TryStrToDateTime(text, value, FormatSettings);
}
bool TryStrToDateTime(const QString&, TDateTime&, const TFormatSettings&) { return false; }
TDateTime Now()
{
    if (g_nowProvider) {
        return g_nowProvider();
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return ComposeDateTime(EncodeDate(d.year(), d.month(), d.day()),
                           EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}
TDateTime Date() { return std::trunc(Now()); }
void SetNowProvider(std::function<TDateTime()> provider) { g_nowProvider = std::move(provider); }
