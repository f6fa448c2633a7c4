/*
 * Checks the functions that turn times, style codes, dates and line lists into the text and
 * integers an editor shows and stores. The tests call them directly, several from a table of
 * inputs and expected results, and no dialog is made. Where a result hangs on locale settings, the
 * test passes or installs invariant ones, so the machine's own locale plays no part.
 */
#include "dialogs/EditRules.h"
#include "platform/rtl/DateTimeText.h"

#include "draw/Readout.h"
#include "platform/rtl/FormatSettings.h"
#include "select/GraphTables.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeFormatChooser, EveryExampleGivesThePatternThatWritesIt)
{
    const char* expected[] = {
        "yyyy-mm-dd",    "yyyy/m/d",   "yyyy/m/d h:nn AM/PM", "yyyy/m/d h:nn", "m/d",          "mmm. d, yy",
        "mmmm dd, yyyy", "h:nn",       "h:nn am/pm",          "h:nn:ss",       "AM/PMh:nn:ss", "h:nn:ss.zzz",
    };
    // The two lists are matched by position: a new example needs its pattern at the same place in
    // expected, because the loop runs to the examples' count.
    for (size_t i = 0; i < TimeFormatExamples.size(); ++i)
        EXPECT_EQ(TimeFormatFromExample(TimeFormatExamples[i]), QString::fromLatin1(expected[i]))
            << TimeFormatExamples[i].toStdString();
}

TEST(TimeFormatChooser, JapaneseWordsAreQuotedAndNeighbouringQuotesJoin)
{
    EXPECT_EQ(TimeFormatFromExample(QStringLiteral("平成9年3月4日(火)")), QStringLiteral("ggE'年'm'月'd'日'(aaa)"));
    EXPECT_EQ(TimeFormatFromExample(QStringLiteral("13時30分")), QStringLiteral("h'時'nn'分'"));
    // Quoted one by one these would be '年''月'; neighbours share one pair of quotes.
    EXPECT_EQ(TimeFormatFromExample(QStringLiteral("年月")), QStringLiteral("'年月'"));
    // The input holds a backslash and a letter n, not a line break. Unquoted, that n would read as
    // a minutes code.
    EXPECT_EQ(TimeFormatFromExample(QStringLiteral("1997\\n13:30")), QStringLiteral("yyyy'\\n'h:nn"));
}

TEST(StyleCodes, DecodersSplitSignedCodesWithoutClamping)
{
    struct Case
    {
        std::int32_t Code;
        TMarkStyle Mark;
    };
    // 5012034 is 5 * 1000000 + 12 * 1000 + 34. The first field keeps two digits, so 123 becomes
    // 23, and division truncates towards zero, so -989990 gives 0, -989 and -990.
    const Case marks[] = {
        {5012034, {5, 12, 34}},     {0, {0, 0, 0}},          {-5012034, {-5, -12, -34}},
        {-1, {0, 0, -1}},           {1000000, {1, 0, 0}},    {123000000, {23, 0, 0}},
        {-989990, {0, -989, -990}},
    };
    for (const Case& c : marks)
        EXPECT_EQ(DecodeMarkCode(c.Code), c.Mark) << c.Code;
    EXPECT_EQ(DecodeLineCode(312025100), (TLineStyle{3, 12, 25, 100}));
    // As a mark code this number gives 23; a line code has one more field above, which takes the
    // 1.
    EXPECT_EQ(DecodeLineCode(123000000), (TLineStyle{1, 23, 0, 0}));
}

// The last case packs to -1000000 + 10000 + 10 = -989990, which the mark decoder splits into 0,
// -989 and -990.
TEST(StyleCodes, ShownSidesPackLikeTheIntegerCodes)
{
    EXPECT_EQ(EncodeShownMarkCode(5, 12, 34), MarkCode({5, 12, 34}));
    EXPECT_EQ(EncodeShownLineCode(9, 12, 999, 999), LineCode({9, 12, 999, 999}));
    EXPECT_EQ(EncodeShownLineCode(3, 12, 25, 100), 312025100);
    // Why an unselected list must never reach the encoder: -1 spills into the other fields.
    EXPECT_EQ(EncodeShownMarkCode(-1, 10, 10), -989990);
}

TEST(TimeEditMask, DigitsBecomeRequiredAndRoomIsLeftForFractions)
{
    // Without a fraction in the text, four optional places are added, enough for ".500"; the next
    // text has its fraction already and gains none.
    EXPECT_EQ(TimeEditMask(QStringLiteral("10/11/2005 12:00:00")), QStringLiteral("00/00/0000 00:00:00cccc"));
    EXPECT_EQ(TimeEditMask(QStringLiteral("12:00:00.500")), QStringLiteral("00:00:00.000"));
}

// Short date formats as locales give them: a year of one or two digits becomes four, and a
// day written in one of them reads back in its own century.
TEST(WithFourDigitYears, TheYearIsWrittenWhole)
{
    // Quoted letters are literal text: 'yy' and "y" stay as they are, while a bare YY becomes
    // yyyy.
    const struct
    {
        const char* Format;
        const char* Whole;
    } cases[] = {
        {"dd.mm.yy", "dd.mm.yyyy"},
        {"m/d/yy", "m/d/yyyy"},
        {"yy/mm/dd", "yyyy/mm/dd"},
        {"d/m/y", "d/m/yyyy"},
        {"yyyy-mm-dd", "yyyy-mm-dd"},
        {"d 'yy' mmm YY", "d 'yy' mmm yyyy"},
        {"ggge\"y\"m", "ggge\"y\"m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithFourDigitYears(QString::fromLatin1(c.Format)).toStdString(), c.Whole) << c.Format;

    TFormatSettings settings = InvariantFormatSettings();
    settings.ShortDateFormat = WithFourDigitYears(QStringLiteral("dd.mm.yy"));
    settings.DateSeparator = QLatin1Char('.');
    const double day = 10959; // 1 January 1930
    // "ddddd" writes the date in the settings' ShortDateFormat, so the widened format is used for
    // writing here and for reading below.
    const QString text = FormatDateTime(QStringLiteral("ddddd"), day, settings);
    EXPECT_EQ(text, QStringLiteral("01.01.1930"));
    TDateTime back = 0;
    ASSERT_TRUE(TryStrToDate(text, back, settings));
    EXPECT_EQ(back, day);
}

TEST(LineLists, SplitAndJoin)
{
    struct Case
    {
        const char* Text;
        QStringList Lines;
    };
    // Only a single backslash before n splits: a doubled one does not, and \t stays as written.
    // Empty text is one empty line, not none.
    const Case cases[] = {
        {"a\\nb\\nc", {"a", "b", "c"}},
        {"", {""}},
        {"end\\n", {"end", ""}},
        {"tab\\there", {"tab\\there"}},
        {"two\\\\nslashes", {"two\\\\nslashes"}},
        {"\"quoted\"\\nplain", {"\"quoted\"", "plain"}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.Text);
        EXPECT_EQ(SplitEscapedLines(text), c.Lines) << c.Text;
        // Texts come back unchanged unless edited, quotes and all.
        EXPECT_EQ(JoinEscapedLines(SplitEscapedLines(text)), text) << c.Text;
    }
    EXPECT_EQ(JoinEscapedLines({}), QString());
}

TEST(LineLists, AlignmentFollowsTheHorizontalPartOfTheOrigin)
{
    // The values fit a remainder by 3: 5 leaves 2 (right), 7 leaves 1 (centre), 0 leaves 0 (left).
    EXPECT_EQ(AlignOfOrigin(5), TLineAlign::Right);
    EXPECT_EQ(AlignOfOrigin(7), TLineAlign::Centre);
    EXPECT_EQ(AlignOfOrigin(0), TLineAlign::Left);
    EXPECT_EQ(AlignOfOrigin(-1), TLineAlign::Left);
}

TEST(TimeAxisText, PrecisionFollowsTheSpan)
{
    TScopedFormatSettings invariant(InvariantFormatSettings());
    EXPECT_EQ(TimeToAxisText(0.5, 1), QStringLiteral("12:00:00"));
    // 0.5 is noon and 0.5 / 86400 of a day is half a second, so milliseconds appear only when
    // there are some.
    EXPECT_EQ(TimeToAxisText(0.5 + 0.5 / 86400, 1), QStringLiteral("12:00:00.500"));
    // The editor's span: the value itself decides.
    EXPECT_EQ(TimeToAxisText(38636.5, -99999.99), QStringLiteral("10/11/2005 12:00:00"));
    // 0.25 has no whole days, so no date is written, unlike 38636.5 above.
    EXPECT_EQ(TimeToAxisText(0.25, -99999.99), QStringLiteral("06:00:00"));
    EXPECT_EQ(TimeToAxisText(38636.5, 30), QStringLiteral("10/11 12:00:00"));
}

} // namespace
