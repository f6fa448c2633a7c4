/*
 * Feeds Excel number format codes to TWorkbook::ConvertExcelFormat and compares the date/time
 * pattern that comes back, where an empty pattern means the code is shown as a plain number. Each
 * test hands a table of code and pattern pairs to one helper, which puts format settings and a
 * fixed clock in force before it converts anything. Both matter because the answer rests on
 * formatting a moment: the last tests vary the date separator and the clock to show that neither
 * may change what counts as a date, except for a clock that cannot be formatted.
 */
#include "sheet/Workbook.h"

#include "tests/sheet/SheetTestSupport.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

using sheettest::Moment;
using sheettest::TFixedClock;

struct TCodeCase
{
    // Read as UTF-8, so kanji can stand in the table as they are.
    const char* Code;
    const char* Pattern; // "" = not a date/time code
};

void ExpectConversions(const std::vector<TCodeCase>& cases,
                       const TFormatSettings& settings = InvariantFormatSettings(), TDateTime now = Moment)
{
    // Settings and clock must both be in place before the first conversion, and they last until
    // the whole table is done.
    TScopedFormatSettings locale(settings);
    TFixedClock clock(now);
    for (const TCodeCase& c : cases)
        EXPECT_EQ(TWorkbook::ConvertExcelFormat(QString::fromUtf8(c.Code)), QString::fromUtf8(c.Pattern))
            << "code: " << c.Code;
}

} // namespace

TEST(FormatCode, NumberCodesWithoutDateOrTimeGiveNoPattern)
{
    // Letters inside colour tags, quotes, escapes and fill codes, and the exponent of a
    // scientific code, are no date elements.
    ExpectConversions({
        {"", ""},
        {"0.00", ""},
        {"#,##0", ""},
        {"0%", ""},
        {"@", ""},
        {"General", ""},
        {"general;-general", ""},
        {"#,##0 ;[Red](#,##0)", ""},
        {"[Red]0.00", ""},
        {"[Blue]#,##0;[Red]-#,##0", ""},
        {"0.000E+00", ""},
        {"##0.0e-0", ""},
        {"# ?/?", ""},
        {"# ?\?/?\?", ""},
        {"0.0\" days\"", ""},
        {"0\\h", ""},
        {"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", ""},
        {"[$-411]0", ""},
        {"[ss]", ""},
        {"[h]", ""},
        {"[s] \"sec\"", ""},
        {"[$-411", ""},
        {"[DBNum1]0", ""},
        {"\"unclosed", ""},
        {"[unclosed", ""},
    });
}

// Codes that do hold date elements but still give no pattern: elapsed times in brackets and months
// by name, in either letter case. Their cells show the bare serial, so d-mmm-yy shows 45366 and
// not a date.
TEST(FormatCode, RefusedCodes)
{
    ExpectConversions({
        {"[h]:mm:ss", ""},
        {"[H]:MM:SS", ""},
        {"[mm]:ss", ""},
        {"d-mmm-yy", ""},
        {"d-mmm", ""},
        {"mmm-yy", ""},
        {"MMMM yyyy", ""},
        {"mmmmm", ""},
    });
}

// The neighbours of an m decide what it means: in m/d/yy h:mm the first stays a month and the one
// after the colon becomes nn, while mm-dd-yy has no colon and keeps its months.
TEST(FormatCode, MinutesBesideAColonOrMinuteUnitBecomeN)
{
    ExpectConversions({
        {"mm:ss", "nn:ss"},
        {"h:mm", "h:nn"},
        {"h:mm:ss", "h:nn:ss"},
        {"h:mm AM/PM", "h:nn AM/PM"},
        {"m/d/yy h:mm", "m/d/yy h:nn"},
        {"H:MM", "H:nn"},
        {"mm-dd-yy", "mm-dd-yy"},
        {"yyyy/mm/dd", "yyyy/mm/dd"},
        {"h:m:s", "h:n:s"},
    });
}

// One, two or three zeros after the seconds all become zzz. In mmss.0 no colon marks the minutes,
// so mm stays.
TEST(FormatCode, SecondsFractionsBecomeMilliseconds)
{
    ExpectConversions({
        {"mmss.0", "mmss.zzz"},
        {"mm:ss.0", "nn:ss.zzz"},
        {"mm:ss.00", "nn:ss.zzz"},
        {"h:mm:ss.000", "h:nn:ss.zzz"},
        {"SS.00", "ss.zzz"},
    });
}

TEST(FormatCode, KanjiUnitsAndTags)
{
    ExpectConversions({
        {"[$-411]ge.m.d", "ge.m.d"},
        {"[$-F800]dddd, mmmm dd, yyyy", ""}, // month name
        {"[$-409]h:mm AM/PM", "h:nn AM/PM"},
        // Colours and conditions have no place in a date pattern; locale tags go wherever they are.
        {"[Red][$-409]yyyy", "yyyy"},
        {"[Red]yyyy-mm-dd", "yyyy-mm-dd"},
        {"[<=100]yyyy\"[x]\"", "yyyy\"[x]\""},
        {"m/d/yy;@", "m/d/yy"},
        {"yyyy;@;x", "yyyy"},
        {"yyyy\"年\"m\"月\"d\"日\"", "yyyy\"年\"m\"月\"d\"日\""},
        {"yyyy\\年m\\月d\\日", "yyyy'年'm'月'd'日'"},
        {"h\"時\"mm\"分\"", "h\"時\"mm\"分\""},
        {"h\\時mm\\分", "h'時'nn'分'"},
        {"h\\時m\\分s\\秒", "h'時'n'分's'秒'"},
        {"MM\\分", "nn'分'"},
        {"ggge\"年\"", "ggge\"年\""},
        {"yyyy/m/d aaaa", "yyyy/m/d dddd"},
        {"yyyy/m/d(aaa)", "yyyy/m/d(ddd)"},
        {"yyyy AAA", "yyyy AAA"},
        {"aaaa", "dddd"},
        {"\\d\\a\\y d", "day d"},
        {"d\\-m", "d-m"},
    });
}

TEST(FormatCode, FractionCodesAreNoDatesWhateverTheDateSeparator)
{
    // Formatting turns "/" into the locale's date separator, which must not decide the matter.
    for (const char16_t separator : {u'/', u'-', u'.'}) {
        TFormatSettings settings = InvariantFormatSettings();
        settings.DateSeparator = QChar(separator);
        // With "-" in force "?/?" formats to "?-?"; that the text changed must not make the
        // fraction a date.
        ExpectConversions({{"# ?/?", ""}, {"?/?", ""}, {"0/0", ""}, {"m/d", "m/d"}, {"yy/mm", "yy/mm"}},
                          settings);
    }
}

TEST(FormatCode, TheTestMomentDoesNotMatter)
{
    // Midnight, the first day of the calendar and its last moment all give the same answers.
    for (const TDateTime now : {0.0, 45366.0, -693593.0, 2958465.999})
        ExpectConversions(
            {{"h:mm", "h:nn"}, {"yyyy", "yyyy"}, {"ss", "ss"}, {"0.00", ""}, {"#,##0 ;[Red](#,##0)", ""}},
            InvariantFormatSettings(), now);
}

TEST(FormatCode, AClockTheFormatterRejectsMakesEveryCodePlain)
{
    // 1e10 lies far beyond 2958465, the serial of 31 December 9999. Even yyyy then gives the empty
    // pattern, and no exception reaches the caller.
    ExpectConversions({{"yyyy", ""}, {"h:mm", ""}, {"0.00", ""}}, InvariantFormatSettings(), 1e10);
}
