/*
 * Checks which text and value a sheet gives for a number under a format id. The pattern comes from
 * the book's own formats first, then from the built-in table, and a number without a pattern, or
 * one the calendar rejects, is shown plain. Some tests ask FormatNumber directly; the others store
 * cells, build the cell index and read them back, which also covers the step from XF index to
 * format id and the 1904 date system. The format settings in force when a text is asked for shape
 * it, so the tests set a locale before they compare.
 */
#include "sheet/NumberDisplay.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include "tests/sheet/SheetTestSupport.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <vector>

namespace {

// The fixed test locale: English (United States) texts, "m/d/yyyy" and "h:nn:ss AMPM".
TFormatSettings EnglishSettings()
{
    return InvariantFormatSettings();
}

// A Japanese-style locale with the two latest eras, enough for the dates the tests show.
TFormatSettings JapaneseSettings()
{
    TFormatSettings s = InvariantFormatSettings();
    s.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    s.LongTimeFormat = QStringLiteral("h:nn:ss");
    // Each era has its name, its short name and its first day. The year shown counts the starting
    // year as 1, so 2024 is 2024 - 2019 + 1 = 6 in the later era.
    s.Eras = {
        {QStringLiteral("平成"), QStringLiteral("平"), 1989, 1, 8},
        {QStringLiteral("令和"), QStringLiteral("令"), 2019, 5, 1},
    };
    return s;
}

TFormatSettings CommaSettings()
{
    TFormatSettings s = InvariantFormatSettings();
    s.DecimalSeparator = QLatin1Char(',');
    // The thousand separator is swapped along with the decimal one so that the two never coincide;
    // plain numbers are not grouped, and 1234.5 shows as 1234,5.
    s.ThousandSeparator = QLatin1Char('.');
    return s;
}

using sheettest::Moment;
using sheettest::TFixedClock;

struct TDisplayCase
{
    int Id;
    double Value;
    const char* Text;
};

// Needs no stored cells: the number and its format id go straight to the sheet, so the id is taken
// as it is and not as an XF index.
void ExpectTexts(const TWorksheet& sheet, const std::vector<TDisplayCase>& cases)
{
    for (const TDisplayCase& c : cases)
        EXPECT_EQ(sheet.FormatNumber(c.Value, c.Id), QString::fromUtf8(c.Text))
            << "id " << c.Id << " value " << c.Value;
}

// A book with one empty sheet, ready for cells. Sheet points at the sheet made in this Book, so a
// copy of the fixture would still point at the first one's sheet.
struct TBookFixture
{
    TWorkbook Book;
    TWorksheet* Sheet;
    TBookFixture()
    {
        Book.ResetSheets();
        // The new sheet becomes the current one, which is where cells added through
        // Book.AddNumberCell land; the tests then read them through Sheet.
        Sheet = Book.SetCurrentSheet(Book.AddSheet(QStringLiteral("S")));
        Book.SetSheetTakesCells(true);
    }
};

} // namespace

TEST(NumberDisplay, PlainIdsShowTheGeneralNumber)
{
    TScopedFormatSettings locale(EnglishSettings());
    TBookFixture f;
    // The plain ids are gathered from the built-in table itself, so an id that gains a pattern
    // there leaves this list by itself; the five ids checked below are pinned as plain.
    std::vector<int> plainIds;
    for (int id = 0; id < 164; ++id)
        if (BuiltInDatePattern(id).isEmpty())
            plainIds.push_back(id);
    // The formats with month names and elapsed hours are among them.
    for (int id : {15, 16, 17, 46, 60})
        EXPECT_NE(std::find(plainIds.begin(), plainIds.end(), id), plainIds.end()) << id;
    // An id without a date pattern has no effect on the number: no rounding to decimals, no
    // grouping, and an exponent without a plus sign. Moment is 45366.5625, which is 13:30 on 15
    // March 2024.
    for (int id : plainIds)
        ExpectTexts(*f.Sheet, {{id, 0.1, "0.1"},
                               {id, 42, "42"},
                               {id, 1e20, "1E20"},
                               {id, 1e-20, "1E-20"},
                               {id, Moment, "45366.5625"},
                               {id, 45366, "45366"},
                               {id, -2.5, "-2.5"},
                               {id, 0, "0"}});
}

TEST(NumberDisplay, PlainTextFollowsTheDecimalSeparator)
{
    TScopedFormatSettings locale(CommaSettings());
    TBookFixture f;
    ExpectTexts(*f.Sheet, {{0, 0.1, "0,1"}, {0, 1.5e-20, "1,5E-20"}, {2, 1234.5, "1234,5"}});
}

TEST(NumberDisplay, BuiltInDateAndTimeFormats)
{
    TScopedFormatSettings locale(EnglishSettings());
    TBookFixture f;
    // 62.345 seconds as a fraction of a day, which id 47 shows as 01:02.345.
    const double minuteAndSeconds = (60 + 2.345) / 86400.0;
    // Serial 1 is 31 December 1899 here and 60 is 28 February 1900, a day behind Excel, which
    // counts a 29 February 1900; from 61 on both agree. Id 45 shows the minutes within the hour,
    // so 0.0625 of a day, 90 minutes, gives 30:00. Id 22 leaves the time out at midnight.
    ExpectTexts(*f.Sheet, {
                              {14, 45366, "3/15/2024"},
                              {14, Moment, "3/15/2024"},
                              {18, 0, "12:00 AM"},
                              {18, 0.5, "12:00 PM"},
                              {18, 0.75, "6:00 PM"},
                              {19, Moment, "1:30:00 PM"},
                              {20, Moment, "13:30"},
                              {21, Moment, "13:30:00"},
                              {22, 45366, "3/15/2024"},
                              {22, Moment, "3/15/2024 1:30:00 PM"},
                              {30, Moment, "3/15/24"},
                              {30, 1, "12/31/99"},
                              {30, 60, "2/28/00"},
                              {30, 61, "3/1/00"},
                              {31, Moment, "2024年3月15日"},
                              {32, Moment, "13時30分"},
                              {33, Moment, "13時30分00秒"},
                              {34, Moment, "2024年3月"},
                              {52, Moment, "2024年3月"},
                              {55, Moment, "2024年3月"},
                              {35, 45366, "3月15日"},
                              {53, 45366, "3月15日"},
                              {56, 45366, "3月15日"},
                              {45, 0.0625, "30:00"},
                              {47, minuteAndSeconds, "01:02.345"},
                          });
}

// The last two cases stand on either side of an era's start: 43585 is 30 April 2019, year 31 of
// the earlier era, and 43586 is the first day of year 1 of the next.
TEST(NumberDisplay, EraFormatsUnderAJapaneseLocale)
{
    TScopedFormatSettings locale(JapaneseSettings());
    TBookFixture f;
    ExpectTexts(*f.Sheet, {
                              {14, 45366, "2024/03/15"},
                              {22, Moment, "2024/03/15 13:30:00"},
                              {27, Moment, "令6.3.15"},
                              {36, Moment, "令6.3.15"},
                              {50, Moment, "令6.3.15"},
                              {57, Moment, "令6.3.15"},
                              {28, Moment, "令和6年3月15日"},
                              {29, Moment, "令和6年3月15日"},
                              {51, Moment, "令和6年3月15日"},
                              {54, Moment, "令和6年3月15日"},
                              {58, Moment, "令和6年3月15日"},
                              {27, 43585, "平31.4.30"}, // last day of the earlier era
                              {28, 43586, "令和1年5月1日"},
                          });
}

TEST(NumberDisplay, EraFormatsUnderTheJapaneseLocalesOwnSettings)
{
    TScopedFormatSettings locale(FormatSettingsForLocale(QLocale(QLocale::Japanese, QLocale::Japan)));
    // Converting a code formats the current moment, so the clock is fixed before the call below.
    TFixedClock clock(Moment);
    TBookFixture f;
    // The escaped kanji come back as quoted literals, so id 180 must show the same text as the
    // built-in id 58.
    f.Book.AddNumberFormat(TWorkbook::ConvertExcelFormat(QStringLiteral("[$-411]ggge\\年m\\月d\\日")), 180);
    ExpectTexts(*f.Sheet, {
                              {27, Moment, "令6.3.15"},
                              {58, Moment, "令和6年3月15日"},
                              {14, 45366, "2024/03/15"},
                              {180, Moment, "令和6年3月15日"},
                          });
}

// What the book defines for an id holds, below 164 too; the built-in table serves the rest.
TEST(NumberDisplay, BookFormatsTakeEffectForTheirIds)
{
    TScopedFormatSettings locale(EnglishSettings());
    TBookFixture f;
    f.Book.AddNumberFormat(QStringLiteral("yyyy-mm-dd"), 200);
    f.Book.AddNumberFormat(QStringLiteral("dd.mm.yyyy"), 200); // a second entry: the first applies
    f.Book.AddNumberFormat(QStringLiteral("yyyy"), 23);
    f.Book.AddNumberFormat(QStringLiteral(""), 31);  // the book's own plain code for id 31
    f.Book.AddNumberFormat(QStringLiteral(""), 201); // an empty pattern shows the number
    // An empty pattern counts as an entry: without the one for id 31 the built-in pattern would
    // show a date. Id 164 has neither a book format nor a built-in one and stays plain.
    ExpectTexts(*f.Sheet, {
                              {164, 45366, "45366"},
                              {200, 45366, "2024-03-15"},
                              {23, 45366, "2024"},
                              {31, 12345.678, "12345.678"},
                              {201, 45366, "45366"},
                              {14, 45366, "3/15/2024"},
                          });
}

TEST(NumberDisplay, SerialsTheCalendarRejectsShowPlain)
{
    TScopedFormatSettings locale(EnglishSettings());
    TBookFixture f;
    // 2958465 is the last day the calendar takes. Serials outside it fall back to the plain number
    // instead of raising an error.
    ExpectTexts(*f.Sheet, {
                              {14, 1e10, "10000000000"},
                              {14, -1e9, "-1000000000"},
                              {22, 1e300, "1E300"},
                              {14, 2958465, "12/31/9999"},
                          });
}

TEST(NumberDisplay, BookIn1904DateSystemShowsItsDatesRight)
{
    TScopedFormatSettings locale(EnglishSettings());
    TBookFixture f;
    f.Book.SetDate1904(true);
    // The last argument of AddNumberCell is an index into this list: XF 0 means format id 14, a
    // date, and XF 1 means id 0, plain.
    f.Book.XfFormats() = {14, 0};
    f.Book.AddNumberCell(0, 0, 0, 0);     // the first day of the 1904 system
    f.Book.AddNumberCell(1, 0, 43904, 0); // 15 March 2024
    f.Book.AddNumberCell(2, 0, 43904.5625, 1);
    f.Sheet->BuildCellIndex();
    EXPECT_EQ(f.Sheet->GetCellString(0, 0), QStringLiteral("1/1/1904"));
    // The 1904 system starts 1462 days later, so the stored 43904 becomes 43904 + 1462 = 45366.
    EXPECT_EQ(f.Sheet->GetCellString(1, 0), QStringLiteral("3/15/2024"));
    // Date cells reach the callers in the program's own date numbers, as the display shows
    // them; plain numbers stay as the book holds them.
    EXPECT_EQ(f.Sheet->GetCellValue(0, 0), 1462.0);
    EXPECT_EQ(f.Sheet->GetCellValue(1, 0), 45366.0);
    // This cell uses XF 1, which is no date, so the 1462 days must not be added.
    EXPECT_EQ(f.Sheet->GetCellString(2, 0), QStringLiteral("43904.5625"));
    EXPECT_EQ(f.Sheet->GetCellValue(2, 0), 43904.5625);
    double row[3] = {};
    // Reading a whole row must shift date cells just as reading a single cell does.
    ASSERT_TRUE(f.Sheet->GetRowValues(row, 3, 0));
    EXPECT_EQ(row[1], 45366.0);
    ExpectTexts(*f.Sheet, {{21, 45366.5625, "13:30:00"}, {200, 7, "7"}});
}

TEST(NumberDisplay, CellsCarryTheFormatIdTheyWereStoredWith)
{
    TScopedFormatSettings locale(EnglishSettings());
    TBookFixture f;
    f.Book.XfFormats() = {14, 0};
    f.Book.AddNumberFormat(QStringLiteral("yyyy"), 300);
    f.Book.AddNumberFormat(QStringLiteral("yyyy"), 65535);
    f.Book.AddNumberFormat(QStringLiteral("yyyy"), 65534);
    f.Book.AddNumberCell(0, 0, 45366, 0);     // XF 0: date
    f.Book.AddNumberCell(1, 0, 45366, 1);     // XF 1: plain
    f.Book.AddNumberCell(2, 0, 45366, 65535); // beyond the map: plain
    // The format is settled when the cell is stored: the pattern for id 200 arrives only on the
    // next line, so this cell stays plain, while id 300 had its pattern beforehand.
    f.Sheet->AddNumber(3, 0, 45366, 200);     // no pattern for 200 when stored
    f.Book.AddNumberFormat(QStringLiteral("yyyy"), 200);
    f.Sheet->AddNumber(4, 0, 45366, 300);
    f.Sheet->AddNumber(5, 0, 45366, 65535); // ids that look like the text and boolean markers
    f.Sheet->AddNumber(6, 0, 45366, 65534);
    f.Sheet->AddNumber(7, 0, 45366, 14);
    // A negative id is taken as no format.
    f.Sheet->AddNumber(8, 0, 45366, -1);
    f.Sheet->BuildCellIndex();
    const char* expected[] = {"3/15/2024", "45366", "45366",     "45366", "2024",
                              "2024",      "2024",  "3/15/2024", "45366"};
    QStringList texts;
    ASSERT_TRUE(f.Sheet->GetRowStrings(texts, 0));
    for (int col = 0; col < 9; ++col) {
        EXPECT_EQ(texts[col], QString::fromUtf8(expected[col])) << col;
        // The format changes only the text; the value is the same in all nine columns, as this
        // book does not use the 1904 system.
        EXPECT_EQ(f.Sheet->GetCellValue(col, 0), 45366.0) << col;
    }
}

TEST(NumberDisplay, TextsFollowTheSettingsInForceWhenMade)
{
    // The cells are stored and indexed before any locale is set. The same cell must then give
    // another text under each one, so neither storing nor an earlier read may fix the text.
    TBookFixture f;
    f.Sheet->AddNumber(0, 0, 1.5, 0);
    f.Sheet->AddNumber(1, 0, 45366, 14);
    f.Sheet->BuildCellIndex();
    {
        TScopedFormatSettings locale(EnglishSettings());
        EXPECT_EQ(f.Sheet->GetCellString(0, 0), QStringLiteral("1.5"));
        EXPECT_EQ(f.Sheet->GetCellString(1, 0), QStringLiteral("3/15/2024"));
    }
    {
        TScopedFormatSettings locale(JapaneseSettings());
        EXPECT_EQ(f.Sheet->GetCellString(1, 0), QStringLiteral("2024/03/15"));
    }
    {
        TScopedFormatSettings locale(CommaSettings());
        EXPECT_EQ(f.Sheet->GetCellString(0, 0), QStringLiteral("1,5"));
    }
}

TEST(NumberDisplay, BookCodesShowDatesOnlyWhenTheyHoldDateElements)
{
    // A reader converts each code of the book and keeps only the patterns; a number code that
    // slipped through would show its numbers as dates.
    TScopedFormatSettings locale(EnglishSettings());
    // Needed for the conversions in the loop, which format the current moment.
    TFixedClock clock(Moment);
    TBookFixture f;
    struct TCase
    {
        const char* Code;
        double Value;
        const char* Text;
    };
    const TCase cases[] = {
        {"#,##0 ;[Red](#,##0)", 1234, "1234"},
        {"0.000E+00", 0.00125, "0.00125"},
        {"# ?/?", 0.5, "0.5"},
        {"General", 7, "7"},
        {"yyyy-mm-dd", 45366, "2024-03-15"},
        {"[$-409]h:mm AM/PM;@", Moment, "1:30 PM"},
        {"d-mmm-yy", 45366, "45366"},
    };
    // Ids from 164 up are the ones a book defines for itself, so no built-in pattern can stand in
    // for a code that gave none.
    int id = 164;
    for (const TCase& c : cases) {
        const QString pattern = TWorkbook::ConvertExcelFormat(QString::fromUtf8(c.Code));
        // The pattern has to be added before the number is stored, since a cell does not pick up
        // one that comes later. Column and id move together: the first code gets id 164 and column
        // 0.
        if (!pattern.isEmpty())
            f.Book.AddNumberFormat(pattern, id);
        f.Sheet->AddNumber(id - 164, 0, c.Value, id);
        ++id;
    }
    f.Sheet->BuildCellIndex();
    for (int col = 0; col < int(std::size(cases)); ++col)
        EXPECT_EQ(f.Sheet->GetCellString(col, 0), QString::fromUtf8(cases[col].Text)) << cases[col].Code;
}
