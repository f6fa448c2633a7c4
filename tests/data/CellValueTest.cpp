#include "data/CellValue.h"

#include "DataFakes.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double Fallback = -7.25;

struct TValueCase
{
    const char* Text;
    double Expected;
};

void ExpectValues(const std::vector<TValueCase>& cases)
{
    // Every text goes in as UTF-16 and as the ASCII bytes a text file's lines may be held in.
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const double tolerance = std::abs(c.Expected) * 1e-12 + 1e-12;
        EXPECT_NEAR(StrToValue(QString::fromUtf8(c.Text), Fallback, kvtest::LoadEquationLibrary()),
                    c.Expected, tolerance);
        EXPECT_NEAR(StrToValue(QLatin1StringView(c.Text), Fallback, kvtest::LoadEquationLibrary()),
                    c.Expected, tolerance);
    }
}

TFormatSettings Settings(const char* locale)
{
    return FormatSettingsForLocale(QLocale(QString::fromLatin1(locale)));
}

} // namespace

TEST(StrToValue, TimesReadShortFractionsAsMilliseconds)
{
    kvtest::TDataFakesScope services;
    TScopedFormatSettings settings(InvariantFormatSettings());
    ExpectValues({
        {"12:34:56.5", EncodeTime(12, 34, 56, 500)},
        {"12:34:56.05", EncodeTime(12, 34, 56, 50)},
        {"12:34:56.", EncodeTime(12, 34, 56, 0)},
        {"12:34:56.789", EncodeTime(12, 34, 56, 789)},
        {"12:34", EncodeTime(12, 34, 0, 0)},
        {"1/2/2024 6:00", EncodeDate(2024, 1, 2) + 0.25},
        // A time that does not convert is the fallback, never an expression's value.
        {"a1:2b", Fallback},
        {"1+1:0", Fallback},
        {"25:00", Fallback},
        {"12:34:56.5000", EncodeTime(12, 34, 56, 500)},
        {":", Fallback},
    });
    // Blanks around a time are allowed, also more of them than a cell usually holds.
    const std::string padded = std::string(120, ' ') + "12:34:56.5 ";
    ExpectValues({{padded.c_str(), EncodeTime(12, 34, 56, 500)}});
}

// A short fraction is padded to milliseconds in place for cells up to the short-cell length and
// in a copy beyond: around that length either way gives what the text padded by hand gives.
// (A time with a fraction and no digits after its dot at the very length once padded one unit
// past the room it had.)
TEST(StrToValue, ShortFractionsArePaddedAtEveryLength)
{
    kvtest::TDataFakesScope services;
    TScopedFormatSettings settings(InvariantFormatSettings());
    for (int length = 86; length <= 104; ++length) {
        for (const int digits : {0, 1, 2}) {
            // Leading zeros of the hour make the length; the time itself stays 12:34:56.
            QString text = QStringLiteral("12:34:56.") + QString(digits, u'5');
            text.prepend(QString(std::max(0, length - int(text.size())), u'0'));
            const QString byHand = text + QString(3 - digits, u'0');
            SCOPED_TRACE(text.toStdString());
            const double value = StrToValue(QStringView(text), Fallback, kvtest::LoadEquationLibrary());
            const double padded = StrToValue(QStringView(byHand), Fallback, kvtest::LoadEquationLibrary());
            EXPECT_EQ(value, padded);
        }
    }
}

TEST(StrToValue, DatesNumbersAndExpressions)
{
    kvtest::TDataFakesScope services;
    ASSERT_NE(services.Evaluate, nullptr);
    TScopedFormatSettings settings(InvariantFormatSettings());
    ExpectValues({
        {"1/2/2024", EncodeDate(2024, 1, 2)},
        {"12/31/1899", 1.0},
        // Not a date: the number conversion fails too and the equation library divides.
        {"1/2/3/4", 1.0 / 24.0},
        {"1/0", Fallback},
        {"1.5", 1.5},
        {" -2.5e3 ", -2500.0},
        {"+.5", 0.5},
        {"2*3", 6.0},
        {"sqrt(16)+pi-pi", 4.0},
        // What the library cannot compute comes back as the caller's fallback.
        {"", Fallback},
        {"abc", Fallback},
        {"1,5", Fallback},
        // A tab inside a cell is a delimiter the read did not cut at, never a blank of an
        // expression: the cells a tab file with decimal commas gives when cut at its commas.
        {"3\t-3", Fallback},
        {"0\t1011", Fallback},
        {"75\t-3", Fallback},
        {"2 * 3", 6.0},
    });
    EXPECT_EQ(StrToValue(QString(), MissingValue, kvtest::LoadEquationLibrary()), MissingValue);

    // A very long cell is no equation: the library is not asked.
    const QString sum = QStringLiteral("1+").repeated(2000) + QStringLiteral("1");
    EXPECT_EQ(StrToValue(sum, Fallback, kvtest::LoadEquationLibrary()), 2001.0);
    EXPECT_EQ(StrToValue(sum + QStringLiteral("+1").repeated(100), Fallback, kvtest::LoadEquationLibrary()),
              Fallback);
}

TEST(StrToValue, FollowsTheLocaleOfTheUser)
{
    kvtest::TDataFakesScope services;
    {
        TScopedFormatSettings settings(Settings("de_DE"));
        ASSERT_EQ(FormatSettings.DecimalSeparator, u',');
        ExpectValues({
            {"1,5", 1.5},
            {"-2,25E2", -225.0},
            // The equation library always reads "." as the decimal point.
            {"1.5", 1.5},
            {"1.5+1", 2.5},
            // Dates here are written with "."; three numbers joined by "/" are still no quotient.
            {"2/1/2024", Fallback},
            {"2/1", 2.0},
        });
    }
    {
        TScopedFormatSettings settings(Settings("ja_JP"));
        ExpectValues({
            {"2024/01/02", EncodeDate(2024, 1, 2)},
            {"2024/1/2 12:00:30.5", EncodeDate(2024, 1, 2) + EncodeTime(12, 0, 30, 500)},
            {"3.25", 3.25},
        });
    }
    {
        // A decimal separator beyond ASCII (the Arabic one) is no byte of a line: the letter
        // that shares its low byte ("k") marks no decimal place in the bytes read straight.
        TScopedFormatSettings settings(Settings("ar_EG"));
        ASSERT_EQ(FormatSettings.DecimalSeparator, QChar(0x066B));
        ExpectValues({
            {"1k5", Fallback},
            {"2k", Fallback},
            {"-7", -7.0},
            {"3.25", 3.25},
        });
    }
}

// Loggers write ISO 8601 times whatever the locale; they are date-times in every one of them, and
// three numbers joined by "/" in another order than the locale's are missing, not a quotient.
TEST(StrToValue, IsoTimesInEveryLocale)
{
    kvtest::TDataFakesScope services;
    const double day = EncodeDate(2024, 3, 15);
    for (const char* locale : {"ja_JP", "en_US", "en_GB", "de_DE", "C"}) {
        SCOPED_TRACE(locale);
        TScopedFormatSettings settings(Settings(locale));
        ExpectValues({
            {"2024-03-15", day},
            {"2024-03-15 13:30:00", day + EncodeTime(13, 30, 0, 0)},
            {"2024-03-15T13:30:00.250", day + EncodeTime(13, 30, 0, 250)},
            {"2024-03-15T13:30:00.2504", day + EncodeTime(13, 30, 0, 250)},
            {"2024-3-5 7:05", EncodeDate(2024, 3, 5) + EncodeTime(7, 5, 0, 0)},
            {" 2024-03-15 ", day},
            {"1899-12-30T06:00", 0.25},
            // Written as a date but none of the calendar: missing, not 2024 - 2 - 30.
            {"2024-02-30", Fallback},
            {"2024-03-15T25:00", Fallback},
            // Not the ISO form: arithmetic as before.
            {"2024-3", 2021.0},
            {"1-2-3", -4.0},
        });
    }
    {
        TScopedFormatSettings settings(Settings("ja_JP"));
        ExpectValues({{"1/31/2024", Fallback}, {"2024/1/31", EncodeDate(2024, 1, 31)}});
    }
    {
        TScopedFormatSettings settings(Settings("en_US"));
        ExpectValues({{"1/31/2024", EncodeDate(2024, 1, 31)}, {"31/1/2024", Fallback}});
    }
}

// Many loggers write the zone of their times, most often universal time ("Z"); the time read is
// the one written (the zone is not applied), as for every time in a file. A zone begun but not
// whole, or one that names no offset, leaves the text no time.
TEST(StrToValue, IsoTimesWithTheirZone)
{
    kvtest::TDataFakesScope services;
    const double at = EncodeDate(2024, 3, 15) + EncodeTime(13, 30, 0, 0);
    for (const char* locale : {"ja_JP", "en_US", "de_DE", "C"}) {
        SCOPED_TRACE(locale);
        TScopedFormatSettings settings(Settings(locale));
        ExpectValues({
            {"2024-03-15T13:30:00Z", at},
            {"2024-03-15T13:30:00.250Z", at + EncodeTime(0, 0, 0, 250)},
            {"2024-03-15 13:30Z", at},
            {" 2024-03-15T13:30:00Z ", at},
            {"2024/03/15T13:30:00Z", at},
            {"2024-03-15T13:30:00+09:00", at},
            {"2024-03-15T13:30:00.5-0500", at + EncodeTime(0, 0, 0, 500)},
            {"2024-03-15T13:30+01", at},
            {"2024-03-15T13:30:00+24:00", Fallback},
            {"2024-03-15T13:30:00+09:60", Fallback},
            {"2024-03-15T13:30:00+9", Fallback},
            {"2024-03-15T13:30:00Z+01", Fallback},
            {"2024-03-15T13:30:00ZZ", Fallback},
        });
    }
}

// Loggers write microseconds: within one millisecond the times stay apart and in their order
// (the whole value is a day number near 46,000, so each is held to well under a microsecond).
TEST(StrToValue, IsoTimesKeepTheirMicroseconds)
{
    kvtest::TDataFakesScope services;
    TScopedFormatSettings settings(InvariantFormatSettings());
    const double base =
        StrToValue(QStringLiteral("2026-12-13T10:00:00"), Fallback, kvtest::LoadEquationLibrary());
    ASSERT_NE(base, Fallback);
    const struct
    {
        const char* Text;
        double Microseconds;
    } cases[] = {
        {"2026-12-13T10:00:00.000010", 10},     {"2026-12-13T10:00:00.000500", 500},
        {"2026-12-13T10:00:00.000990", 990},    {"2026-12-13T10:00:00.001", 1000},
        {"2026-12-13 10:00:00,123456", 123456}, {"2026-12-13T10:00:00.9999995", 999999.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const double value = StrToValue(QString::fromLatin1(c.Text), Fallback, kvtest::LoadEquationLibrary());
        EXPECT_NEAR((value - base) * SecsPerDay * 1e6, c.Microseconds, 1.0);
    }
}

// Loggers also write the year first with "/" ("2025/03/04 08:00:00"); a four-digit year in front
// is that order in every locale, also where the locale's own dates read month or day first.
TEST(StrToValue, YearFirstSlashDatesInEveryLocale)
{
    kvtest::TDataFakesScope services;
    const double day = EncodeDate(2025, 3, 4);
    for (const char* locale : {"ja_JP", "en_US", "en_GB", "de_DE", "C"}) {
        SCOPED_TRACE(locale);
        TScopedFormatSettings settings(Settings(locale));
        ExpectValues({
            {"2025/03/04", day},
            {"2025/3/4 8:00", day + EncodeTime(8, 0, 0, 0)},
            {"2025/03/04 08:00:00", day + EncodeTime(8, 0, 0, 0)},
            {"2025/03/04 08:00:30.5", day + EncodeTime(8, 0, 30, 500)},
            {" 2025/03/04 23:59:59 ", day + EncodeTime(23, 59, 59, 0)},
            // A date of no calendar, or mixed separators, stays missing.
            {"2025/02/30", Fallback},
            {"2025/02/30 08:00", Fallback},
            {"2025/03-04 08:00", Fallback},
            {"2025/03/04 24:00", Fallback},
        });
    }
    {
        // Where the locale reads month first, its own order still decides a short year.
        TScopedFormatSettings settings(Settings("en_US"));
        // A short year in front is not that order: "25/03/04" there is a 25th month, no date.
        ExpectValues({{"3/4/2025 08:00", day + EncodeTime(8, 0, 0, 0)},
                      {"3/4/2025", day},
                      {"25/03/04 1:30 PM", Fallback},
                      {"25/03/04 13:30", Fallback}});
    }
}

// A time alone reads its fraction as the same time with a date before it does, and a form that
// reads in one locale reads to the same value in every other: every digit of the fraction kept,
// the fraction after "." or "," (a short one is milliseconds), AM or PM after a year-first date.
TEST(StrToValue, TimeFractionsAndDesignatorsInEveryLocale)
{
    kvtest::TDataFakesScope services;
    const double day = EncodeDate(2024, 3, 15);
    const double afternoon = EncodeTime(13, 30, 45, 0);
    const double micro = 1e-6 / SecsPerDay;
    for (const char* locale : {"ja_JP", "en_US", "en_GB", "de_DE", "C"}) {
        SCOPED_TRACE(locale);
        TScopedFormatSettings settings(Settings(locale));
        ExpectValues({
            {"13:30:45.1234", afternoon + 123400 * micro},
            {"13:30:45,1234", afternoon + 123400 * micro},
            {"13:30:45.000001", afternoon + micro},
            {"13:30:45.5", afternoon + 500000 * micro},
            {"13:30:45,5", afternoon + 500000 * micro},
            {"13:30:45,25", afternoon + 250000 * micro},
            {"13:30:45,", afternoon},
            {"1:30:45.5 PM", afternoon + 500000 * micro},
            {"2024/03/15 1:30 PM", day + EncodeTime(13, 30, 0, 0)},
            {"2024/03/15 1:30:45.1234 PM", day + afternoon + 123400 * micro},
            {"2024/03/15 12:05 AM", day + EncodeTime(0, 5, 0, 0)},
            {"2024/03/15 13:30 PM", Fallback},
            {"2024/02/30 1:30 PM", Fallback},
            {"13:30:45.12a", Fallback},
        });
        // The time alone is the time of day the date-time holds, to the microsecond.
        for (const char* fraction : {"", ".5", ",5", ".1234", ".123456"}) {
            SCOPED_TRACE(fraction);
            const QString time = QStringLiteral("13:30:45") + QLatin1String(fraction);
            const double alone = StrToValue(time, Fallback, kvtest::LoadEquationLibrary());
            const double dated =
                StrToValue(QStringLiteral("2024-03-15 ") + time, Fallback, kvtest::LoadEquationLibrary());
            EXPECT_NEAR((dated - day - alone) * SecsPerDay, 0.0, 1e-6);
        }
    }
    // Before 30 December 1899 the time of day counts back from the date, the fraction with it.
    TScopedFormatSettings settings(Settings("ja_JP"));
    const double dayBefore = EncodeDate(1899, 12, 29);
    EXPECT_NEAR(
        StrToValue(QStringLiteral("1899/12/29 06:00:00.0001"), Fallback, kvtest::LoadEquationLibrary()),
        dayBefore - EncodeTime(6, 0, 0, 0) - 100 * micro, 1e-12);
}

TEST(StrToValue, WithoutTheEquationLibraryGivesTheFallback)
{
    TScopedFormatSettings settings(InvariantFormatSettings());
    EXPECT_EQ(StrToValue(QStringLiteral("2*3"), Fallback, nullptr), Fallback);
    EXPECT_EQ(StrToValue(QStringLiteral("4"), Fallback, nullptr), 4.0);
}

namespace {

// An evaluator of a test's own: every text it is asked, and always 42.
std::vector<std::u16string> g_asked;
double AnswersFortyTwo(const char16_t* text, double)
{
    g_asked.emplace_back(text);
    return 42;
}

} // namespace

// An expression is computed by the evaluator the caller hands in, and by no other; numbers,
// dates and times never reach it. The row decoders hand theirs on to every cell.
TEST(StrToValue, ExpressionsGoToTheEvaluatorHandedIn)
{
    TScopedFormatSettings settings(InvariantFormatSettings());
    const struct
    {
        const char* Text;
        double Expected;
        bool Asked;
    } cases[] = {
        {"2*3", 42, true},
        {"sqrt(16)", 42, true},
        {"1/2/3/4", 42, true},
        {"1.5", 1.5, false},
        {" -2.5e3 ", -2500, false},
        {"1/2/2024", EncodeDate(2024, 1, 2), false},
        {"2024-03-15", EncodeDate(2024, 3, 15), false},
        {"12:34", EncodeTime(12, 34, 0, 0), false},
        {"25:00", Fallback, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        g_asked.clear();
        EXPECT_EQ(StrToValue(QString::fromLatin1(c.Text), Fallback, AnswersFortyTwo), c.Expected);
        EXPECT_EQ(StrToValue(QLatin1StringView(c.Text), Fallback, AnswersFortyTwo), c.Expected);
        EXPECT_EQ(g_asked.size(), c.Asked ? 2u : 0u);
        if (c.Asked) {
            EXPECT_TRUE(g_asked[0] == QString::fromLatin1(c.Text).toStdU16String());
        }
    }

    // Texts as long as an equation may be, and longer: only the first goes to the evaluator, a
    // long number still reads, and a cell of megabytes is no value.
    const std::string equation = "1" + [] {
        std::string more;
        while (more.size() + 1 + 2 <= 4096)
            more += "+1";
        return more;
    }();
    const struct
    {
        std::string Text;
        double Expected;
        bool Asked;
    } longCases[] = {
        {equation, 42, true},
        {equation + "+1", Fallback, false},
        {std::string(5000, '0') + "1.5", 1.5, false},
        {std::string(1 << 20, 'N'), Fallback, false},
    };
    for (const auto& c : longCases) {
        SCOPED_TRACE(c.Text.size());
        g_asked.clear();
        const QLatin1StringView bytes(c.Text.data(), static_cast<qsizetype>(c.Text.size()));
        EXPECT_EQ(StrToValue(QString(bytes), Fallback, AnswersFortyTwo), c.Expected);
        EXPECT_EQ(StrToValue(bytes, Fallback, AnswersFortyTwo), c.Expected);
        EXPECT_EQ(g_asked.size(), c.Asked ? 2u : 0u);
    }

    const int picks[2] = {0, 1};
    double row[2] = {0, 0};
    TStringList cells;
    cells.SetCommaText(QStringLiteral("2*3,7"));
    EXPECT_TRUE(ParseCellRow(cells, row, 2, picks, DefaultInvalidValueCheck, AnswersFortyTwo));
    EXPECT_EQ(row[0], 42);
    EXPECT_EQ(row[1], 7);
    const int starts[2] = {0, 4};
    const int ends[2] = {2, 4};
    EXPECT_TRUE(ParseFixedRow(QLatin1StringView("2*3 7"), row, 2, starts, ends, DefaultInvalidValueCheck,
                              QString(), AnswersFortyTwo));
    EXPECT_EQ(row[0], 42);
    EXPECT_EQ(row[1], 7);
    EXPECT_FALSE(ParseFixedRow(QLatin1StringView("2*3 7"), row, 2, starts, ends, DefaultInvalidValueCheck,
                               QString(), nullptr));
    EXPECT_EQ(row[0], MissingValue);
}

TEST(RowDecoders, PickColumns)
{
    kvtest::TDataFakesScope services;
    const double source[] = {1.0, 2.0, MissingValue, 1e30};
    const struct
    {
        const char* What;
        std::vector<int> Picks;
        std::vector<double> Target;
        bool Valid;
    } cases[] = {
        {"two valid values", {0, 1, 2}, {1.0, 2.0, MissingValue}, true},
        {"a pick at or past the source count is missing",
         {4, 0, 9},
         {MissingValue, 1.0, MissingValue},
         false},
        {"a negative pick is missing, never read before the source",
         {-1, 0, 1},
         {MissingValue, 1.0, 2.0},
         true},
        {"too large is no valid value", {3, 1}, {1e30, 2.0}, false},
        {"the same column twice counts twice", {1, 1}, {2.0, 2.0}, true},
        {"no target values", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<double> target(c.Picks.size(), -1.0);
        EXPECT_EQ(PickColumns(source, 4, target.data(), static_cast<int>(target.size()), c.Picks.data(),
                              DefaultInvalidValueCheck),
                  c.Valid);
        EXPECT_EQ(target, c.Target);
    }
    // The limit is the caller's: the same values count under a project's higher one.
    std::vector<double> target(2, -1.0);
    const int picks[] = {3, 1};
    EXPECT_TRUE(PickColumns(source, 4, target.data(), 2, picks, 1e31));
    EXPECT_FALSE(PickColumns(source, 4, target.data(), 2, picks, 2.0)) << "2 itself is at the limit";
}

TEST(RowDecoders, ParseCellRow)
{
    kvtest::TDataFakesScope services;
    TScopedFormatSettings settings(InvariantFormatSettings());
    TStringList cells;
    for (const char* s : {"1", " 2.5 ", "", "x:y", "3*2", "1e25"})
        cells.Add(QString::fromLatin1(s));
    const struct
    {
        std::vector<int> Picks;
        std::vector<double> Target;
        bool Valid;
    } cases[] = {
        {{0, 1, 4}, {1.0, 2.5, 6.0}, true},
        {{2, 3, 0}, {MissingValue, MissingValue, 1.0}, false},
        {{5, 6, 1}, {1e25, MissingValue, 2.5}, false},
        {{-1, 0, 1}, {MissingValue, 1.0, 2.5}, true},
    };
    for (const auto& c : cases) {
        std::vector<double> target(c.Picks.size(), -1.0);
        EXPECT_EQ(ParseCellRow(cells, target.data(), static_cast<int>(target.size()), c.Picks.data(),
                               DefaultInvalidValueCheck, kvtest::LoadEquationLibrary()),
                  c.Valid);
        EXPECT_EQ(target, c.Target);
    }
}

TEST(RowDecoders, ParseFixedRow)
{
    kvtest::TDataFakesScope services;
    TScopedFormatSettings settings(InvariantFormatSettings());
    TDataFileFormat format;
    format.SkipChar = QStringLiteral("#;");
    const double limit = DefaultInvalidValueCheck;

    const int starts[] = {0, 4, 8};
    const int ends[] = {2, 6, 10};
    const struct
    {
        const char* What;
        const char* Line;
        std::vector<double> Target;
        bool Valid;
    } cases[] = {
        {"three fields", "1.5 2.0 3e1", {1.5, 2.0, 30.0}, true},
        {"a field running past the line is read to its end", "1.5 2.0 30", {1.5, 2.0, 30.0}, true},
        {"a field starting at the line's end is missing", "1.5 2.0 ", {1.5, 2.0, MissingValue}, true},
        {"one valid value is not enough", "1.5 x", {1.5, MissingValue, MissingValue}, false},
        {"fields are not trimmed but numbers allow blanks", " 1   2   3 ", {1.0, 2.0, 3.0}, true},
        {"the last position is the last character", "  1   2   3", {1.0, 2.0, 3.0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<double> target(3, -1.0);
        EXPECT_EQ(ParseFixedRow(QString::fromLatin1(c.Line), target.data(), 3, starts, ends, limit,
                                format.SkipChar, kvtest::LoadEquationLibrary()),
                  c.Valid);
        EXPECT_EQ(target, c.Target);
        std::vector<double> fromBytes(3, -1.0);
        EXPECT_EQ(ParseFixedRow(QLatin1StringView(c.Line), fromBytes.data(), 3, starts, ends, limit,
                                format.SkipChar, kvtest::LoadEquationLibrary()),
                  c.Valid);
        EXPECT_EQ(fromBytes, c.Target);
    }

    // Positions are the columns of a fixed-pitch view, a Japanese character two: a line with
    // Japanese text is cut where the view shows its fields.
    std::vector<double> wide(3, -1.0);
    EXPECT_TRUE(ParseFixedRow(u"温度2.0 3e1", wide.data(), 3, starts, ends, limit, format.SkipChar,
                              kvtest::LoadEquationLibrary()));
    EXPECT_EQ(wide, (std::vector<double>{MissingValue, 2.0, 30.0}));
    std::vector<double> utf8(3, -1.0);
    EXPECT_TRUE(ParseFixedRow(QUtf8StringView("温度2.0 3e1"), utf8.data(), 3, starts, ends, limit,
                              format.SkipChar, kvtest::LoadEquationLibrary()));
    EXPECT_EQ(utf8, wide);
    // Cut by the view's columns, a line with one number is still no row.
    std::vector<double> lone(3, -1.0);
    EXPECT_FALSE(ParseFixedRow(u"温度2.0 xx", lone.data(), 3, starts, ends, limit, format.SkipChar,
                               kvtest::LoadEquationLibrary()));
    EXPECT_EQ(lone, (std::vector<double>{MissingValue, 2.0, MissingValue}));

    // A field whose last position lies before its first (a column setting typed so) reads
    // nothing, whether the line is read as text or as its bytes.
    const int backEnds[] = {2, 3, 10};
    std::vector<double> back(3, -1.0);
    EXPECT_TRUE(ParseFixedRow(u"1.5 2.0 3e1", back.data(), 3, starts, backEnds, limit, format.SkipChar,
                              kvtest::LoadEquationLibrary()));
    EXPECT_EQ(back, (std::vector<double>{1.5, MissingValue, 30.0}));
    std::vector<double> backBytes(3, -1.0);
    EXPECT_TRUE(ParseFixedRow(QLatin1StringView("1.5 2.0 3e1"), backBytes.data(), 3, starts, backEnds, limit,
                              format.SkipChar, kvtest::LoadEquationLibrary()));
    EXPECT_EQ(backBytes, back);

    // Empty and comment lines leave the target as it was.
    for (const char* line : {"", "#1.5 2.0 3.0", ";1.5 2.0 3.0"}) {
        SCOPED_TRACE(line);
        std::vector<double> target(3, -1.0);
        EXPECT_FALSE(ParseFixedRow(QString::fromLatin1(line), target.data(), 3, starts, ends, limit,
                                   format.SkipChar, kvtest::LoadEquationLibrary()));
        EXPECT_EQ(target, std::vector<double>(3, -1.0));
    }

    // An empty SkipChar marks no line.
    format.SkipChar.clear();
    std::vector<double> target(3, -1.0);
    EXPECT_TRUE(ParseFixedRow(u"#.5 2.0 3.0", target.data(), 3, starts, ends, limit, format.SkipChar,
                              kvtest::LoadEquationLibrary()));
    EXPECT_EQ(target, (std::vector<double>{MissingValue, 2.0, 3.0}));
}

namespace {

// The texts whose value differs from the other text's, read as UTF-16 text or as a line's bytes;
// to the bit, as a time column read one way must sort and subtract as it did the other.
struct TMismatches
{
    std::vector<std::string> Texts;

    void Compare(const std::string& text, const std::string& other)
    {
        const auto bytes = [](const std::string& t) {
            return StrToValue(QLatin1StringView(t.data(), static_cast<qsizetype>(t.size())), Fallback,
                              kvtest::LoadEquationLibrary());
        };
        const double expected = bytes(other);
        if (StrToValue(QString::fromLatin1(text.c_str()), Fallback, kvtest::LoadEquationLibrary()) !=
                expected ||
            bytes(text) != expected)
            Texts.push_back(text);
    }
    // The first few, for the failure message.
    std::string Shown() const
    {
        std::string shown;
        for (std::size_t i = 0; i < Texts.size() && i < 10; ++i)
            shown += "\"" + Texts[i] + "\" ";
        return shown;
    }
};

} // namespace

// The full-width shapes loggers write ("2024-05-01 00:00:00") have a quick reading of their own.
// A blank in front of the same text keeps it from that reading, so the general one reads it:
// both must give one value to the bit, valid or not, for every date part (leap days, the ends
// of the calendar, months and days out of range) and every time part (the last millisecond,
// hours, minutes and seconds out of range, fractions of any length, "T" and ",").
TEST(StrToValue, FullWidthDateTimesReadAsTheGeneralReadingDoes)
{
    kvtest::TDataFakesScope services;
    TScopedFormatSettings settings(InvariantFormatSettings());
    const int years[] = {1, 2, 4, 99, 100, 400, 1600, 1899, 1900, 1970, 2000, 2023, 2024, 2100, 2400, 9999};
    const char* times[] = {"",
                           " 00:00",
                           "T23:59",
                           " 23:59:59",
                           " 23:59:59.999",
                           "T12:00:00,5",
                           " 00:00:00.0",
                           " 06:07:08.000001",
                           " 24:00",
                           " 23:60:00",
                           " 23:59:60",
                           " 99:99:99.9"};
    char date[16];
    TMismatches mismatches;
    for (const char mark : {'-', '/'}) {
        for (const int year : years) {
            for (int month = 0; month <= 13; ++month) {
                for (int day = 0; day <= 32; ++day) {
                    std::snprintf(date, sizeof date, "%04d%c%02d%c%02d", year, mark, month, mark, day);
                    for (const char* time : times) {
                        const std::string text = std::string(date) + time;
                        mismatches.Compare(text, " " + text);
                    }
                }
            }
        }
    }
    // Texts near the shapes but not of them: trailing text, short parts, mixed marks.
    for (const char* text :
         {"2024-05-01 00:00:00x", "2024-05-01 00:00:00.", "2024-05-01 00:00:0", "2024-05-01 0:00:00",
          "2024-5-01 00:00:00", "2024-05-01x00:00:00", "2024-05/01 00:00:00", "2024-05-01 00:00.00",
          "2024-05-01 00:00:00.5x", "2024-05-01 00:00:00.-5", "+024-05-01", "2024-05-01 ", "2024-05-0a",
          "2024-05-01  00:00", "2024-05-01 00:00:00:00", "1e10-05-01"}) {
        mismatches.Compare(text, std::string(" ") + text);
    }
    // Each digit of the longest shapes in turn replaced by a character just outside the digits,
    // a letter, a blank or a byte above ASCII.
    for (const std::string shape : {"2024-05-01 12:34:56", "2024/05/01T12:34:56.5"}) {
        for (std::size_t at = 0; at < shape.size(); ++at) {
            if (shape[at] < '0' || shape[at] > '9')
                continue;
            for (const char other : {'/', ':', 'a', ' ', '\xb9', '\x80'}) {
                std::string text = shape;
                text[at] = other;
                mismatches.Compare(text, " " + text);
            }
        }
    }
    EXPECT_TRUE(mismatches.Texts.empty())
        << mismatches.Texts.size() << " texts differ: " << mismatches.Shown();
}

// The values themselves: the day number of every day over four centuries (and the calendar's
// ends) as the calendar encodes it, and the times of a day.
TEST(StrToValue, FullWidthDateTimesNameTheirMoment)
{
    kvtest::TDataFakesScope services;
    TScopedFormatSettings settings(InvariantFormatSettings());
    const auto dayText = [](double day) {
        int year, month, dayOfMonth;
        DecodeDate(day, year, month, dayOfMonth);
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, dayOfMonth);
        return std::string(text);
    };
    std::vector<double> days;
    for (double day = EncodeDate(1899, 1, 1); day <= EncodeDate(2301, 1, 1); ++day)
        days.push_back(day);
    for (const double day :
         {MinDateTime, MinDateTime + 1, std::floor(MaxDateTime) - 1, std::floor(MaxDateTime)})
        days.push_back(day);
    for (const double day : days) {
        const std::string text = dayText(day);
        ASSERT_EQ(StrToValue(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())), Fallback,
                             kvtest::LoadEquationLibrary()),
                  day)
            << text;
    }

    const double may = EncodeDate(2024, 5, 1);
    const double before = EncodeDate(1800, 5, 1);
    ExpectValues({
        {"2024-05-01 00:00:00", may},
        {"2024/05/01 13:30:15", may + EncodeTime(13, 30, 15, 0)},
        {"2024-05-01T23:59:59.999", may + EncodeTime(23, 59, 59, 999)},
        {"2024-05-01 23:59", may + EncodeTime(23, 59, 0, 0)},
        {"2024-02-29 12:00:00", EncodeDate(2024, 2, 29) + 0.5},
        {"2000-02-29", EncodeDate(2000, 2, 29)},
        // Before 1899-12-30 the time of day counts away from zero, as the day number does.
        {"1800-05-01 06:00:00", before - 0.25},
        {"9999-12-31 23:59:59", EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0)},
        // Written as a moment but none of the calendar or the clock.
        {"2023-02-29 00:00:00", Fallback},
        {"1900-02-29", Fallback},
        {"2024-04-31 00:00:00", Fallback},
        {"2024-00-10 00:00:00", Fallback},
        {"2024-13-10 00:00:00", Fallback},
        {"2024-05-00 00:00:00", Fallback},
        {"0000-01-01 00:00:00", Fallback},
        {"2024-05-01 24:00:00", Fallback},
        {"2024-05-01 23:60:00", Fallback},
        {"2024-05-01 23:59:60", Fallback},
    });
}

// A message about numbers equal to a no-number mark names only the marks the limit leaves below
// it: a mark the limit reaches is counted as beyond the limit instead, and said so.
TEST(NoNumberMarks, TheTextNamesTheMarksBelowTheLimit)
{
    const struct
    {
        double Limit;
        const char* Text;
    } cases[] = {
        {1e20, ""},
        {1.343348e40, ""},
        {1e41, "\u00b11.343348E40"},
        {1e300, "\u00b11.343348E40"},
        {1e308, "\u00b11.343348E40"},
        {1.5e308, "\u00b11.343348E40 or \u00b11E308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoNumberMarksText(c.Limit), QString::fromUtf8(c.Text)) << "limit " << c.Limit;
}

// A cell as the look at its column sees it: a date of "/" in the locale's order and in the
// other, and the zone its time is written in (minutes east of universal time).
TEST(ColumnRules, CellsSayHowTheyAreWritten)
{
    TScopedFormatSettings settings(InvariantFormatSettings()); // month first
    const struct
    {
        const char* Text;
        bool SlashDate;
        bool LocaleOrder;
        bool OtherOrder;
        std::optional<int> Zone;
    } cases[] = {
        {"05/01/2024", true, true, true, std::nullopt},
        {"13/01/2024", true, false, true, std::nullopt},
        {"01/13/2024", true, true, false, std::nullopt},
        {"31/01/2024 10:30", true, false, true, std::nullopt},
        {"2024/01/31", false, false, false, std::nullopt},
        {"1/2", false, false, false, std::nullopt},
        {"12.5", false, false, false, std::nullopt},
        {"2024-10-27T02:00:00+02:00", false, false, false, 120},
        {"2024-10-27T02:00:00+0100", false, false, false, 60},
        {"2024-10-27T02:00:00-05", false, false, false, -300},
        {"2024-10-27T02:00:00-03:30", false, false, false, -210},
        {"2024-10-27T02:00:00Z", false, false, false, 0},
        {"2024/10/27 02:00:00+01:00", false, false, false, 60},
        {"2024-10-27T02:00:00", false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TCellWriting writing = CellWriting(QString::fromLatin1(c.Text));
        EXPECT_EQ(writing.SlashDate, c.SlashDate);
        EXPECT_EQ(writing.LocaleOrder, c.LocaleOrder);
        EXPECT_EQ(writing.OtherOrder, c.OtherOrder);
        EXPECT_EQ(writing.Zone, c.Zone);
    }
    // Where dates are written year first there is no other order of day and month.
    TScopedFormatSettings japanese(Settings("ja_JP"));
    EXPECT_FALSE(CellWriting(QStringLiteral("13/01/2024")).OtherOrder);
}

// A cell of a column read by a rule: a date in the other order, a time put on the clock of
// the rule's zone; any other cell as it reads without a rule.
TEST(ColumnRules, RuledCellsReadByTheirColumn)
{
    kvtest::TDataFakesScope services;
    const TEvaluateEquation evaluate = kvtest::LoadEquationLibrary();
    TColumnRule other;
    other.OtherDateOrder = true;
    TColumnRule summer;
    summer.Zone = 120;
    const double day = EncodeDate(2024, 10, 27);
    for (const char* locale : {"C", "en_GB"}) {
        SCOPED_TRACE(locale);
        TScopedFormatSettings settings(std::string(locale) == "C" ? InvariantFormatSettings() : Settings(locale));
        const bool dayFirst = ShortDateOrder(FormatSettings) == 'D';
        const struct
        {
            const char* Text;
            const TColumnRule* Rule;
            double Expected;
        } cases[] = {
            {dayFirst ? "01/13/2024" : "13/01/2024", &other, EncodeDate(2024, 1, 13)},
            {dayFirst ? "01/05/2024" : "05/01/2024", &other, EncodeDate(2024, 1, 5)},
            {dayFirst ? "01/31/2024 10:30" : "31/01/2024 10:30", &other,
             EncodeDate(2024, 1, 31) + EncodeTime(10, 30, 0, 0)},
            {"2024/01/31", &other, EncodeDate(2024, 1, 31)},
            {"12.5", &other, 12.5},
            {"2024-10-27T02:00:00+02:00", &summer, day + EncodeTime(2, 0, 0, 0)},
            {"2024-10-27T02:00:00+01:00", &summer, day + EncodeTime(3, 0, 0, 0)},
            {"2024-10-27T00:30:00Z", &summer, day + EncodeTime(2, 30, 0, 0)},
            {"2024/10/27 02:00:00+01:00", &summer, day + EncodeTime(3, 0, 0, 0)},
            {"2024-10-27T04:00:00+0530", &summer, day + EncodeTime(0, 30, 0, 0)},
            {"2024-10-27T02:00:00", &summer, day + EncodeTime(2, 0, 0, 0)},
            {"2024-10-27T02:00:00+01:00", &other, day + EncodeTime(2, 0, 0, 0)},
            {"2024-02-30T02:00:00+01:00", &summer, MissingValue},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Text);
            EXPECT_NEAR(RuledCellValue(QString::fromLatin1(c.Text), *c.Rule, evaluate), c.Expected, 1e-9);
        }
    }
}

// The signs a read keeps while it converts cells: a date that cannot be in the locale's order
// but is one in the other, and a second zone among the times. A date that reads in neither
// order, one that fits the locale's, and times of one zone leave none.
TEST(ColumnRules, ConvertedCellsLeaveSigns)
{
    kvtest::TDataFakesScope services;
    TScopedFormatSettings settings(InvariantFormatSettings());
    const struct
    {
        std::vector<const char*> Cells;
        bool Signs;
    } cases[] = {
        {{"05/01/2024", "12/01/2024", "2024-10-27T02:00:00+02:00", "2024-10-27T03:00:00+02:00"}, false},
        {{"13/01/2024"}, true},
        {{"13/01/2024 10:00"}, true},
        {{"31/31/2024", "01/32/2024"}, false},
        {{"2024-10-27T02:00:00+02:00", "2024-10-27T02:00:00+01:00"}, true},
        {{"2024-10-27T02:00:00Z", "2024-10-27T02:00:00Z"}, false},
        {{"2024-10-27T02:00:00Z", "2024-10-27T02:00:00+01:00"}, true},
    };
    for (const auto& c : cases) {
        ResetColumnSigns();
        for (const char* cell : c.Cells) {
            FileCellValue(QString::fromLatin1(cell), nullptr);
            FileCellValue(QLatin1StringView(cell), nullptr);
        }
        EXPECT_EQ(ColumnSignsSeen(), c.Signs) << c.Cells.front();
    }
    ResetColumnSigns();
}
