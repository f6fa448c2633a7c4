/*
 * Checks dates and times held as a number of days, with the time of day as the fraction: encoding
 * and decoding, formatting by pattern, parsing, the clock and the settings taken from a locale.
 * The tables use fixed settings built by PointLocale and CommaLocale, so that the results do not
 * depend on the machine, and At builds the moments. The functions of the Try kind report failure
 * by returning false and leave their output alone, which the tests prove with a marker value. The
 * clock and the default settings are program-wide, and guard objects replace them for the length
 * of a test.
 */
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Year-month-day with "/" and ":", "." as decimal separator.
TFormatSettings PointLocale()
{
    TFormatSettings s = InvariantFormatSettings();
    s.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    s.LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return s;
}

// Day-month-year with "." between date parts, "," as decimal separator.
TFormatSettings CommaLocale()
{
    TFormatSettings s = PointLocale();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('.');
    // The slashes are placeholders for DateSeparator, so day 45366 comes out as 15.03.2024.
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, d. mmmm yyyy");
    return s;
}

TFormatSettings JapaneseLocale()
{
    TFormatSettings s = PointLocale();
    // Takes over the era table alone; separators and patterns stay those of PointLocale, so the
    // expected texts do not depend on Qt's locale data for them.
    s.Eras = FormatSettingsForLocale(QLocale(QLocale::Japanese, QLocale::Japan)).Eras;
    return s;
}

// EncodeDate and EncodeTime throw on impossible parts, so a mistyped date in a table fails loudly.
// The parts are joined by ComposeDateTime and not by a plain sum, which would be wrong before day
// 0.
TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, n, s, ms));
}

// Fixes the clock for one test.
class TFixedNow
{
public:
    explicit TFixedNow(TDateTime now)
    {
        // Captures by value because the provider is called long after the constructor's argument
        // is gone.
        SetNowProvider([now] { return now; });
    }
    // An empty provider brings back the system clock, not the provider set before, so two of these
    // objects must not be nested.
    ~TFixedNow() { SetNowProvider({}); }
};

} // namespace

TEST(DateEncoding, DaysSince30December1899)
{
    struct TCase
    {
        int y, m, d;
        double serial;
    };
    const TCase cases[] = {
        {1899, 12, 30, 0},  {1899, 12, 31, 1},       {1900, 1, 1, 2},      {1900, 2, 28, 60},
        {1900, 3, 1, 61},   {2024, 3, 15, 45366},    {2000, 2, 29, 36585}, {1899, 12, 29, -1},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1970, 1, 1, 25569},
    };
    for (const TCase& c : cases) {
        // A start value far from all expected serials, so an output that was not written cannot
        // pass.
        TDateTime v = -1e9;
        ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, v)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(v, c.serial);
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        // Packs the date into one number, 20240315 for 15 March 2024, so one comparison covers all
        // three parts and a failure stays readable.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
}

TEST(DateEncoding, RefusesDatesOutsideTheCalendar)
{
    struct TCase
    {
        int y, m, d;
    };
    // 1900 and 2100 are divisible by 100 but not by 400 and so have no 29 February. The other rows
    // step just outside the range of year, month or day.
    const TCase cases[] = {{1900, 2, 29}, {2023, 2, 29}, {2100, 2, 29}, {0, 1, 1},
                           {10000, 1, 1}, {2024, 13, 1}, {2024, 0, 1},  {2024, 4, 31},
                           {2024, 1, 0},  {2024, 1, 32}, {-5, 1, 1}};
    for (const TCase& c : cases) {
        TDateTime v = 123;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v)) << c.y << "-" << c.m << "-" << c.d;
        // The output must keep its old value when the date is refused.
        EXPECT_EQ(v, 123);
        EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
    }
}

TEST(DateEncoding, EveryDayOfTheCalendarRoundTrips)
{
    // Qt's own calendar as the reference for every day from year 1 to 9999.
    const QDate origin(1899, 12, 30);
    // Runs over 3652059 days. Plain comparisons with FAIL end the test at the first wrong day
    // instead of printing a message for each one after it.
    for (qint64 serial = -693593; serial <= 2958465; ++serial) {
        const QDate expected = origin.addDays(serial);
        int y, m, d;
        DecodeDate(double(serial), y, m, d);
        if (y != expected.year() || m != expected.month() || d != expected.day()) {
            FAIL() << "serial " << serial;
        }
        TDateTime back = 0;
        if (!TryEncodeDate(y, m, d, back) || back != double(serial)) {
            FAIL() << "encode " << serial;
        }
        // Qt counts Monday as 1 up to Sunday as 7, DayOfWeek counts Sunday as 1 up to Saturday as
        // 7. The remainder turns Qt's Sunday into 0 before 1 is added: Friday goes from 5 to 6,
        // Sunday from 7 to 1.
        if (DayOfWeek(double(serial)) != expected.dayOfWeek() % 7 + 1) {
            FAIL() << "weekday " << serial;
        }
    }
}

TEST(TimeEncoding, FractionsOfADay)
{
    TDateTime v = 0;
    ASSERT_TRUE(TryEncodeTime(12, 0, 0, 0, v));
    EXPECT_EQ(v, 0.5);
    // 13:30 is 48600 of 86400 seconds, which is 9/16 and has an exact binary form, so an exact
    // comparison is right here. The last millisecond of the day has no such form and is compared
    // with a small tolerance.
    EXPECT_EQ(EncodeTime(13, 30, 0, 0), 0.5625);
    EXPECT_EQ(EncodeTime(1, 30, 0, 0), 0.0625);
    EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
    struct TCase
    {
        int h, n, s, ms;
    };
    // 24:00 is refused as well: the end of a day can only be written as 0:00 of the next.
    const TCase bad[] = {{24, 0, 0, 0},   {0, 60, 0, 0}, {0, 0, 60, 0},
                         {0, 0, 0, 1000}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
    for (const TCase& c : bad) {
        EXPECT_FALSE(TryEncodeTime(c.h, c.n, c.s, c.ms, v));
        EXPECT_THROW(EncodeTime(c.h, c.n, c.s, c.ms), EConvertError);
    }
}

TEST(TimeEncoding, DecodingRoundsToMillisecondsAndCountsBeforeDayZeroBackwards)
{
    struct TCase
    {
        double value;
        int y, mo, d, h, n, s, ms;
    };
    // The whole part picks the day and the size of the fraction gives the time, so -0.5 and 0.5
    // are the same noon of day 0. In the second rounding row the day is -1 and the time rounds up
    // to 24 hours, which carries forward to day 0. The last row adds 0.6 milliseconds, which round
    // to 1.
    const TCase cases[] = {
        {45366.5625, 2024, 3, 15, 13, 30, 0, 0},
        // Before day 0 the integer part counts back while the time still counts forward.
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},
        {-0.5, 1899, 12, 30, 12, 0, 0, 0},
        // A time a hair below midnight rounds up into the next day.
        {1.0 - 1e-10, 1899, 12, 31, 0, 0, 0, 0},
        {-1.0 - (1.0 - 1e-10), 1899, 12, 30, 0, 0, 0, 0},
        {EncodeTime(12, 34, 56, 789), 1899, 12, 30, 12, 34, 56, 789},
        {45366 + 1.0 / 86400000 * 0.6, 2024, 3, 15, 0, 0, 0, 1},
    };
    for (const TCase& c : cases) {
        int y, mo, d, h, n, s, ms;
        DecodeDateTime(c.value, y, mo, d, h, n, s, ms);
        EXPECT_EQ(y * 10000 + mo * 100 + d, c.y * 10000 + c.mo * 100 + c.d) << c.value;
        // Time of day as one count of milliseconds, so a carry between the parts cannot hide.
        EXPECT_EQ(((h * 60 + n) * 60 + s) * 1000 + ms, ((c.h * 60 + c.n) * 60 + c.s) * 1000 + c.ms)
            << c.value;
    }
    // The time is subtracted from a negative day: -1 and 0.25 give -1.25, where a plain sum would
    // give -0.75.
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), 0.25), -1.25);
    EXPECT_EQ(ComposeDateTime(EncodeDate(2024, 3, 15), 0.5625), 45366.5625);
}

TEST(FormatDateTime, ElementsInBothLocales)
{
    // Friday 15 March 2024, 13:30:00.045.
    const TDateTime moment = At(2024, 3, 15, 13, 30, 0, 45);
    // One pattern with its expected text under each of the two settings. They differ only where
    // the pattern uses a separator or one of the locale's own formats.
    struct TCase
    {
        const char16_t* pattern;
        const char16_t* point;
        const char16_t* comma;
    };
    // An "m" is the minute only if the last element before it was the hour, so in "hh nn mm" it is
    // the month again, 03. A designator switches the whole pattern to the 12-hour clock, also for
    // an hour that stands before it, while a quoted one or a single "a" does not. In "[Red]" the
    // "e" gives the year 2024 and the "d" the day 15, which makes [R202415].
    const TCase cases[] = {
        {u"d", u"15", u"15"},
        {u"dd", u"15", u"15"},
        {u"ddd", u"Fri", u"Fri"},
        {u"dddd", u"Friday", u"Friday"},
        {u"ddddd", u"2024/03/15", u"15.03.2024"},
        {u"dddddd", u"Friday, March 15, 2024", u"Friday, 15. March 2024"},
        {u"m", u"3", u"3"},
        {u"mm", u"03", u"03"},
        {u"mmm", u"Mar", u"Mar"},
        {u"mmmm", u"March", u"March"},
        {u"mmmmm", u"March", u"March"},
        {u"y", u"24", u"24"},
        {u"yy", u"24", u"24"},
        {u"yyy", u"2024", u"2024"},
        {u"yyyy", u"2024", u"2024"},
        {u"YYYY-MM-DD", u"2024-03-15", u"2024-03-15"},
        {u"h", u"13", u"13"},
        {u"hh:nn:ss", u"13:30:00", u"13:30:00"},
        {u"hhh", u"13", u"13"},
        {u"z", u"45", u"45"},
        {u"zzz", u"045", u"045"},
        {u"nn:ss.zzz", u"30:00.045", u"30:00.045"},
        // "m" after an hour is the minute, also past separators and quoted text.
        {u"h:m", u"13:30", u"13:30"},
        {u"hh:mm", u"13:30", u"13:30"},
        {u"h'x'mm", u"13x30", u"13x30"},
        {u"hh nn mm", u"13 30 03", u"13 30 03"},
        {u"mm-dd-yy", u"03-15-24", u"03-15-24"},
        // 12-hour clock.
        {u"h:nn AM/PM", u"1:30 PM", u"1:30 PM"},
        {u"h:nn am/pm", u"1:30 pm", u"1:30 pm"},
        {u"h:nn Am/pM", u"1:30 pM", u"1:30 pM"},
        {u"h:nn a/p", u"1:30 p", u"1:30 p"},
        {u"h:nn ampm", u"1:30 PM", u"1:30 PM"},
        {u"AM/PM h", u"PM 1", u"PM 1"},
        {u"h 'am/pm' h", u"13 am/pm 13", u"13 am/pm 13"},
        {u"h a h", u"13 a 13", u"13 a 13"},
        {u"aaa aaaa", u"Fri Friday", u"Fri Friday"},
        // Locale formats.
        {u"t", u"13:30", u"13:30"},
        {u"tt", u"13:30:00", u"13:30:00"},
        {u"c", u"2024/03/15 13:30:00", u"15.03.2024 13:30:00"},
        {u"yyyy/mm/dd hh:nn", u"2024/03/15 13:30", u"2024.03.15 13:30"},
        // Literals.
        {u"'yyyy' yyyy", u"yyyy 2024", u"yyyy 2024"},
        {u"\"h\"h", u"h13", u"h13"},
        {u"yyyy'年'm'月'd'日'", u"2024年3月15日", u"2024年3月15日"},
        {u"h'時'nn'分'ss'秒'", u"13時30分00秒", u"13時30分00秒"},
        {u"'open", u"open", u"open"},
        // Characters outside the notation pass unchanged; "/" and ":" become separators.
        {u"0.00", u"0.00", u"0.00"},
        {u"#,##0", u"#,##0", u"#,##0"},
        {u"0%", u"0%", u"0%"},
        {u"@", u"@", u"@"},
        {u"# ?/?", u"# ?/?", u"# ?.?"},
        // Letters of the notation act wherever they stand, even inside a colour tag.
        {u"#,##0 ;[Red](#,##0)", u"#,##0 ;[R202415](#,##0)", u"#,##0 ;[R202415](#,##0)"},
        {u"0.000E+00", u"0.0002024+00", u"0.0002024+00"},
    };
    const TFormatSettings point = PointLocale();
    const TFormatSettings comma = CommaLocale();
    for (const TCase& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(FormatDateTime(pattern, moment, point), QString::fromUtf16(c.point))
            << pattern.toStdString();
        EXPECT_EQ(FormatDateTime(pattern, moment, comma), QString::fromUtf16(c.comma))
            << pattern.toStdString();
    }
}

TEST(FormatDateTime, SerialsOfTheSheetDisplay)
{
    const TFormatSettings fs = PointLocale();
    struct TCase
    {
        const char* pattern;
        double serial;
        const char* text;
    };
    // "c" leaves the time out only if it is exactly midnight, so 45366 prints a bare date. "nn" is
    // the minute within the hour and not a running total: 0.0625 is 1:30:00 and prints 30:00. The
    // last row is 86399.136 seconds into the final day and must not round up to a day that does
    // not exist.
    const TCase cases[] = {
        {"h:nn AM/PM", 0, "12:00 AM"},
        {"h:nn AM/PM", 0.5, "12:00 PM"},
        {"h:nn AM/PM", 0.75, "6:00 PM"},
        {"h:nn:ss AM/PM", 45366.5625, "1:30:00 PM"},
        {"h:nn", 45366.5625, "13:30"},
        {"c", 45366, "2024/03/15"},
        {"c", 45366.5625, "2024/03/15 13:30:00"},
        // Half a second past midnight is not midnight.
        {"c", 45366 + 500.0 / 86400000, "2024/03/15 00:00:00"},
        {"nn:ss", 0.0625, "30:00"},
        {"nn:ss.zzz", (62.345) / 86400, "01:02.345"},
        {"m/d/yy", 1, "12/31/99"},
        {"m/d/yy", 60, "2/28/00"},
        {"m/d/yy", 61, "3/1/00"},
        {"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
        {"yyyy-mm-dd", -693593, "0001-01-01"},
        {"yyyy-mm-dd hh:nn:ss", 2958465.99999, "9999-12-31 23:59:59"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), c.serial, fs), QString::fromLatin1(c.text))
            << c.pattern << " " << c.serial;
    }
}

TEST(FormatDateTime, RefusesMomentsOutsideTheCalendar)
{
    // The first two values lie one day outside each end of the calendar, whose limits are -693593
    // and 2958465.
    const double bad[] = {-693594,
                          2958466,
                          1e20,
                          -1e20,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        EXPECT_THROW(FormatDateTime(QStringLiteral("yyyy"), v, PointLocale()), EConvertError) << v;
        // Decoding such values gives nonsense but never fails.
        int y, m, d, h, n, s, ms;
        DecodeDateTime(v, y, m, d, h, n, s, ms);
        // Even for NaN the month stays within 1 to 12, so month - 1 remains a valid index into
        // twelve month names.
        EXPECT_GE(m, 1);
        EXPECT_LE(m, 12);
    }
}

TEST(FormatDateTime, LocaleFormatsThatNameThemselvesEnd)
{
    // Locale formats expand one level deep; a format that names itself expands to nothing.
    TFormatSettings fs = PointLocale();
    fs.ShortDateFormat = QStringLiteral("[ddddd]");
    fs.LongTimeFormat = QStringLiteral("<tt>");
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), 45366.5, fs), QStringLiteral("[]"));
    // "c" expands the short date and the long time, joined by a space. The names inside them are
    // already one level deep and vanish, which leaves just the brackets and keeps the expansion
    // from running without end.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), 45366.5, fs), QStringLiteral("[] <>"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("tt"), 45366.5, fs), QStringLiteral("<>"));
}

TEST(FormatDateTime, JapaneseEras)
{
    const TFormatSettings ja = JapaneseLocale();
    // Without eras the patterns below would fall back to Gregorian years and every row but the
    // last would fail with a misleading text.
    ASSERT_FALSE(ja.Eras.empty());
    // Tuesday 4 March 1997, 13:30:55.456, the ninth year of Heisei.
    const TDateTime moment = At(1997, 3, 4, 13, 30, 55, 456);
    struct TCase
    {
        const char16_t* pattern;
        TDateTime value;
        const char16_t* text;
    };
    // The year within an era counts from 1, so 2024 is 2024 - 2019 + 1 = 6 of 令和. An era begins on
    // a given day and not with a year: 7 January 1989 is still 昭和64 and the next day is 平成1. A
    // single "g" gives the short name 平.
    const TCase cases[] = {
        {u"gge", moment, u"平成9"},
        {u"ggge'年'm'月'd'日'", moment, u"平成9年3月4日"},
        {u"GGGE'年'M'月'D'日'", moment, u"平成9年3月4日"},
        {u"ge.m.d", moment, u"平9.3.4"},
        {u"GE.M.D", moment, u"平9.3.4"},
        {u"ee", moment, u"09"},
        {u"E", moment, u"9"},
        {u"gg", At(2019, 4, 30), u"平成"},
        {u"gge", At(2019, 5, 1), u"令和1"},
        {u"gge", At(2024, 3, 15), u"令和6"},
        {u"gge", At(1989, 1, 7), u"昭和64"},
        {u"gge", At(1989, 1, 8), u"平成1"},
        {u"gge", At(1926, 12, 25), u"昭和1"},
        {u"gge", At(1912, 7, 30), u"大正1"},
        {u"gge", At(1900, 1, 1), u"明治33"},
        // Before the first era: no era name, the Gregorian year.
        {u"gge", At(1800, 1, 1), u"1800"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FormatDateTime(QString::fromUtf16(c.pattern), c.value, ja), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.pattern).toStdString();
    }
    // Without an era calendar the era name is empty and the year is the Gregorian one.
    EXPECT_EQ(FormatDateTime(QStringLiteral("gge"), moment, PointLocale()), QStringLiteral("1997"));
    // The fallback prints all four digits, not the two that "ee" asks for within an era.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ee"), moment, PointLocale()), QStringLiteral("1997"));
}

TEST(FormatDateTime, UsesTheProgramWideSettings)
{
    TScopedFormatSettings scope(CommaLocale());
    // The call without a settings argument reads the program-wide ones, which the scope object has
    // set to CommaLocale.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), 45366), QStringLiteral("15.03.2024"));
}

TEST(StrToDateTime, DatesInTheLocaleOrder)
{
    // The clock has to be fixed because dates without a year and two-digit years are read relative
    // to the current year. With 2026 the window runs from 1976 to 2075, so 76 and 75 fall into
    // different centuries.
    TFixedNow now(At(2026, 6, 15, 10, 0, 0));
    TFormatSettings us = PointLocale();
    us.ShortDateFormat = QStringLiteral("m/d/yyyy");
    struct TCase
    {
        // Points to the local settings, which must therefore outlive the table.
        const TFormatSettings* fs;
        const char* text;
        bool ok;
        double value;
    };
    const TFormatSettings point = PointLocale();
    const TFormatSettings comma = CommaLocale();
    // The order of the parts comes from ShortDateFormat, and only the locale's own separator is
    // accepted. Two digits are moved into the window, while 0024 has four digits and means the
    // year 24. Text left over after the date makes the whole input invalid.
    const TCase cases[] = {
        {&point, "2024/03/15", true, 45366},
        {&point, "2024/3/15", true, 45366},
        {&point, " 2024/03/15 ", true, 45366},
        {&point, "2024 / 3 / 15", true, 45366},
        // Without a year: the current year.
        {&point, "3/15", true, EncodeDate(2026, 3, 15)},
        // Two-digit years fall within 50 years before now and 50 after.
        {&point, "24/3/15", true, 45366},
        {&point, "76/1/2", true, EncodeDate(1976, 1, 2)},
        {&point, "75/1/2", true, EncodeDate(2075, 1, 2)},
        {&point, "0024/3/15", true, EncodeDate(24, 3, 15)},
        {&point, "2024/02/30", false, 0},
        {&point, "2024-03-15", false, 0},
        {&point, "2024/03/15x", false, 0},
        {&point, "2024/03/", false, 0},
        {&point, "20245/03/15", false, 0},
        {&point, "", false, 0},
        {&point, "/", false, 0},
        {&comma, "15.03.2024", true, 45366},
        {&comma, "15.3", true, EncodeDate(2026, 3, 15)},
        {&comma, "15/03/2024", false, 0},
        {&us, "3/15/2024", true, 45366},
        {&us, "12/31/99", true, EncodeDate(1999, 12, 31)},
    };
    for (const TCase& c : cases) {
        // -7 marks an untouched output: the second check expects it to be still there whenever
        // parsing fails.
        TDateTime v = -7;
        EXPECT_EQ(TryStrToDate(QString::fromLatin1(c.text), v, *c.fs), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -7) << c.text;
    }
}

TEST(StrToDateTime, TimesOfDay)
{
    struct TCase
    {
        bool comma;
        const char* text;
        bool ok;
        double value;
    };
    // The digits after the decimal separator are a count of milliseconds and not a fraction:
    // 12:34:56.5 means 5 milliseconds, not 500. With a designator the hour must lie within 1 to
    // 12, so both 13:00 PM and 0:00 AM are refused, and 12:00 AM is 0.
    const TCase cases[] = {
        {false, "12", true, 0.5},
        {false, "13:30", true, 0.5625},
        {false, " 13:30:15 ", true, EncodeTime(13, 30, 15, 0)},
        {false, "12:34:56.500", true, EncodeTime(12, 34, 56, 500)},
        {false, "12:34:56.5", true, EncodeTime(12, 34, 56, 5)},
        {false, "1:30 PM", true, 0.5625},
        {false, "1:30 pm", true, 0.5625},
        {false, "PM 1:30", true, 0.5625},
        {false, "12:00 AM", true, 0},
        {false, "12:00 PM", true, 0.5},
        {false, "13:00 PM", false, 0},
        {false, "0:00 AM", false, 0},
        {false, "24:00", false, 0},
        {false, "12:60", false, 0},
        {false, "1a:30", false, 0},
        {false, "12:34:", false, 0},
        {false, "12:34:56.", false, 0},
        {false, "12:34:56,789", false, 0},
        {false, "", false, 0},
        {false, "x12:00", false, 0},
        {true, "12:34:56,789", true, EncodeTime(12, 34, 56, 789)},
        {true, "12:34:56.789", false, 0},
    };
    for (const TCase& c : cases) {
        TDateTime v = -7;
        // The flag picks the settings, because only the decimal separator of the locale is
        // accepted before the milliseconds.
        EXPECT_EQ(TryStrToTime(QString::fromLatin1(c.text), v, c.comma ? CommaLocale() : PointLocale()), c.ok)
            << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -7) << c.text;
    }
}

TEST(StrToDateTime, DateThenTimeOrTimeAlone)
{
    const TFormatSettings fs = PointLocale();
    struct TCase
    {
        const char* text;
        bool ok;
        double value;
    };
    // A bad time spoils the whole input even if the date before it is good. The row from 1899
    // joins day -1 and 6:00 to -1.25, the same rule as in ComposeDateTime.
    const TCase cases[] = {
        {"2024/03/15 13:30", true, 45366.5625},
        {"2024/03/15", true, 45366},
        {"13:30", true, 0.5625},
        {"2024/03/15 1:30:00 PM", true, 45366.5625},
        {"1899/12/29 06:00", true, -1.25},
        {"2024/03/15 xx", false, 0},
        {"2024/03/15 25:00", false, 0},
        {"2024/13/15 10:00", false, 0},
        {"abc", false, 0},
    };
    for (const TCase& c : cases) {
        TDateTime v = -7;
        EXPECT_EQ(TryStrToDateTime(QString::fromLatin1(c.text), v, fs), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -7) << c.text;
    }
}

TEST(StrToDateTime, ReadsBackWhatFormatDateTimeWrites)
{
    for (const TFormatSettings& fs : {PointLocale(), CommaLocale()}) {
        const TDateTime moment = At(2024, 3, 15, 13, 30, 15, 250);
        TDateTime back = 0;
        // Milliseconds follow the locale's decimal separator when read.
        const QString pattern =
            QStringLiteral("ddddd hh:nn:ss") + fs.DecimalSeparator + QStringLiteral("zzz");
        // With CommaLocale the text is "15.03.2024 13:30:15,250". Writing "zzz" with three digits
        // is fitting because the digits are read back as a count of milliseconds.
        const QString text = FormatDateTime(pattern, moment, fs);
        ASSERT_TRUE(TryStrToDateTime(text, back, fs)) << text.toStdString();
        // The tolerance of 1e-9 days is about 0.09 milliseconds, so a result off by a whole
        // millisecond would fail.
        EXPECT_NEAR(back, moment, 1e-9);
    }
}

TEST(Clock, NowIsInjectable)
{
    {
        TFixedNow fixed(45366.5625);
        EXPECT_EQ(Now(), 45366.5625);
        // Date drops the time of day from the same injected moment.
        EXPECT_EQ(Date(), 45366);
    }
    // The block above has ended, so Now must follow the system clock again. The five seconds of
    // tolerance cover the time that passes between the two readings.
    const QDateTime wall = QDateTime::currentDateTime();
    const TDateTime expected = ComposeDateTime(
        EncodeDate(wall.date().year(), wall.date().month(), wall.date().day()),
        EncodeTime(wall.time().hour(), wall.time().minute(), wall.time().second(), wall.time().msec()));
    EXPECT_NEAR(Now(), expected, 5.0 / SecsPerDay);
    EXPECT_EQ(Date(), std::trunc(Now()));
}

TEST(LocaleSettings, TakenFromTheLocale)
{
    const TFormatSettings de = FormatSettingsForLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(de.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(de.TimeSeparator, QLatin1Char(':'));
    EXPECT_TRUE(de.Eras.empty());
    // Compares day and month only, which leaves open how many digits Qt's German format gives the
    // year.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), 45366, de).left(6), QStringLiteral("15.03."));
    EXPECT_EQ(FormatDateTime(QStringLiteral("tt"), 45366.5625, de), QStringLiteral("13:30:00"));
    // The name lists start at index 0, with January for months and Sunday for days, so März has
    // index 2 and Friday index 5.
    EXPECT_EQ(de.LongMonthNames[2], QStringLiteral("März"));
    EXPECT_EQ(de.LongDayNames[0], QStringLiteral("Sonntag"));
    TDateTime v = 0;
    // Reads a four-digit year whatever number of digits the locale's own short format has.
    ASSERT_TRUE(TryStrToDate(QStringLiteral("15.03.2024"), v, de));
    EXPECT_EQ(v, 45366);

    const TFormatSettings us = FormatSettingsForLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(us.DateSeparator, QLatin1Char('/'));
    EXPECT_EQ(us.LongDayNames[5], QStringLiteral("Friday"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), 45366, us), QStringLiteral("3/15/24"));
    // Qt's "h:mm AP" becomes the 12-hour clock with the locale's designator.
    EXPECT_TRUE(FormatDateTime(QStringLiteral("t"), 45366.5625, us).startsWith(QStringLiteral("1:30")));
    // Start and end are checked apart so that the kind of space between time and designator does
    // not matter.
    EXPECT_TRUE(FormatDateTime(QStringLiteral("t"), 45366.5625, us).endsWith(QStringLiteral("PM")));
    ASSERT_TRUE(TryStrToDate(QStringLiteral("3/15/2024"), v, us));
    EXPECT_EQ(v, 45366);

    // A time zone in the locale's time format is dropped with its brackets; invisible direction
    // marks are not taken for the date separator.
    const TFormatSettings es = FormatSettingsForLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(FormatDateTime(QStringLiteral("tt"), 45366.5625, es), QStringLiteral("13:30:00"));
    const TFormatSettings ar = FormatSettingsForLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(ar.DateSeparator, QLatin1Char('/'));

    const TFormatSettings c = FormatSettingsForLocale(QLocale::c());
    // The C locale must give the same short date format as the invariant settings, from which
    // PointLocale is built too.
    EXPECT_EQ(c.ShortDateFormat, InvariantFormatSettings().ShortDateFormat);
    EXPECT_EQ(c.DecimalSeparator, QLatin1Char('.'));

    const TFormatSettings ja = FormatSettingsForLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    // The five eras are the ones named in the table of the era test, from 明治 to 令和.
    EXPECT_EQ(ja.Eras.size(), 5u);
    EXPECT_EQ(ja.DateSeparator, QLatin1Char('/'));
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), 45366, ja), QStringLiteral("2024/03/15"));
    ASSERT_TRUE(TryStrToDate(QStringLiteral("2024/03/15"), v, ja));
    EXPECT_EQ(v, 45366);
}
