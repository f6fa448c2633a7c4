/*
 * Checks the text side of reading and writing delimited tables: quoting one cell, splitting a row,
 * taking quotes off a field and turning stray line feeds into an escape. Writing and reading meet
 * in the round trip, where cells quoted one by one and joined by tabs must split back into the
 * same cells. SplitDelimited has two modes, chosen by its quote argument: code 0 splits at every
 * delimiter, a real quote character keeps quoted delimiters inside their field. The line feed
 * tests go together too, since the replacement depends on what the search finds within its limit.
 */
#include "common/Quoting.h"

#include "platform/rtl/StringList.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using kvtest::Entries;

// Brackets around each entry make empty ones and blanks at the edges visible in a failure message:
// the entries a and an empty text print as <a><>. A list without entries prints nothing, so it can
// be told from a list with one empty entry, which prints <>.
std::string Show(const QStringList& entries)
{
    QString out;
    for (const QString& s : entries)
        out += QLatin1Char('<') + s + QLatin1Char('>');
    return out.toStdString();
}

const QChar kTab = QLatin1Char('\t');
const QChar kQuote = QLatin1Char('"');

// A blank, a quote, a line feed or the given delimiter brings on the quoting, and so does an empty
// text, which becomes a pair of quotes. A carriage return alone does not. Quotes inside are
// doubled before the outer pair goes on, so a lone quote ends up as four.
TEST(QuoteIfNeeded, QuotesWhenAnyCharacterNeedsIt)
{
    const struct
    {
        const char* name;
        QString text;
        QString expected;
    } cases[] = {
        {"empty", u""_qs, u"\"\""_qs},
        {"plain", u"abc"_qs, u"abc"_qs},
        {"inner space", u"a b"_qs, u"\"a b\""_qs},
        {"inner space and quotes", u"say \"hi\" now"_qs, u"\"say \"\"hi\"\" now\""_qs},
        {"inner tab", u"a\tb"_qs, u"\"a\tb\""_qs},
        {"inner line feed", u"a\nb"_qs, u"\"a\nb\""_qs},
        // The first and the last character count as well: a cell that ends in the
        // delimiter or a line feed must not break its row.
        {"trailing tab", u"ab\t"_qs, u"\"ab\t\""_qs},
        {"trailing line feed", u"ab\n"_qs, u"\"ab\n\""_qs},
        {"leading space", u" ab"_qs, u"\" ab\""_qs},
        {"trailing space", u"ab "_qs, u"\"ab \""_qs},
        {"two characters with a space", u"a "_qs, u"\"a \""_qs},
        {"lone quote", u"\""_qs, u"\"\"\"\""_qs},
        {"lone tab", u"\t"_qs, u"\"\t\""_qs},
        {"carriage return alone", u"a\rb\r"_qs, u"a\rb\r"_qs},
        {"comma is no delimiter here", u"a,b"_qs, u"a,b"_qs},
        {"single character", u"x"_qs, u"x"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteIfNeeded(c.text, kTab, kQuote), c.expected) << c.name;

    // The delimiter passed in decides: the table leaves a,b bare under a tab, while the same text
    // needs quotes once the comma separates the cells.
    EXPECT_EQ(QuoteIfNeeded(u"a,b"_qs, QLatin1Char(','), kQuote), u"\"a,b\""_qs);
    EXPECT_EQ(QuoteIfNeeded(u"ab,"_qs, QLatin1Char(','), kQuote), u"\"ab,\""_qs);
}

TEST(QuoteIfNeeded, TabSeparatedRowSurvivesCellsWithDelimitersAtTheEdges)
{
    // A row written with quoted cells reads back into the same cells.
    const QStringList cells = {u"x\t"_qs, u"\ty"_qs, u"plain"_qs, u"z\n"_qs};
    QString row;
    for (const QString& cell : cells) {
        // A filled row stands for "not the first cell". That holds even for an empty first cell,
        // because quoting turns it into two quote characters and the row is no longer empty.
        if (!row.isEmpty())
            row += kTab;
        row += QuoteIfNeeded(cell, kTab, kQuote);
    }
    TStringList list;
    SplitDelimited(row, list, u"\t"_qs, kQuote);
    EXPECT_EQ(Entries(list), cells);
}

// One row of the splitting tables for both modes. The delimiter is a string, since it may be
// several characters long, and the entries are the complete expected list in order.
struct SplitCase
{
    const char* name;
    QString text;
    QString delimiter;
    QStringList entries;
};

// A field ends at each delimiter, so n delimiters give n + 1 entries, empty ones included: "a,b,"
// gives three, and an empty text gives one empty entry. Quotes do not protect a delimiter here;
// one pair around a whole field is merely taken off afterwards, with doubled quotes inside left
// doubled.
TEST(SplitDelimited, PlainModeSplitsAtEveryOccurrence)
{
    const SplitCase cases[] = {
        {"empty field", u"a,b,,c"_qs, u","_qs, {u"a"_qs, u"b"_qs, u""_qs, u"c"_qs}},
        {"ends with delimiter", u"a,b,"_qs, u","_qs, {u"a"_qs, u"b"_qs, u""_qs}},
        {"starts with delimiter", u",a"_qs, u","_qs, {u""_qs, u"a"_qs}},
        {"empty text", u""_qs, u","_qs, {u""_qs}},
        {"spaces stay", u" a , b "_qs, u","_qs, {u" a "_qs, u" b "_qs}},
        {"tab", u"1\t2\t"_qs, u"\t"_qs, {u"1"_qs, u"2"_qs, u""_qs}},
        {"archive member", u"data.lzh|x.csv"_qs, u"|"_qs, {u"data.lzh"_qs, u"x.csv"_qs}},
        {"escape delimiter", u"x\\\\ny"_qs, u"\\n"_qs, {u"x\\"_qs, u"y"_qs}},
        {"escape delimiter twice", u"a\\nb\\n"_qs, u"\\n"_qs, {u"a"_qs, u"b"_qs, u""_qs}},
        // Occurrences never overlap: the search continues behind each one.
        {"no overlap", u"a;;;b"_qs, u";;"_qs, {u"a"_qs, u";b"_qs}},
        // A partial match that fails resumes one character after its start.
        {"partial match", u"aab"_qs, u"ab"_qs, {u"a"_qs, u""_qs}},
        {"quoted field", u"\"a\",\"b c\""_qs, u","_qs, {u"a"_qs, u"b c"_qs}},
        {"quotes kept around two parts", u"\"a\" \"b\";x"_qs, u";"_qs, {u"\"a\" \"b\""_qs, u"x"_qs}},
        {"lone quote", u"\";a"_qs, u";"_qs, {u"\""_qs, u"a"_qs}},
        {"quoted delimiter still splits", u"\"a,b\""_qs, u","_qs, {u"\"a"_qs, u"b\""_qs}},
        {"doubled quotes stay doubled", u"\"a\"\"b\""_qs, u";"_qs, {u"a\"\"b"_qs}},
        {"empty delimiter", u"a,b"_qs, u""_qs, {u"a,b"_qs}},
        {"empty delimiter empty text", u""_qs, u""_qs, {u""_qs}},
    };
    for (const SplitCase& c : cases) {
        TStringList list;
        // The old entry must be gone afterwards: a split replaces what the list held and does not
        // append to it.
        list.Add(u"stale"_qs);
        SplitDelimited(c.text, list, c.delimiter, QChar(0));
        EXPECT_EQ(Entries(list), c.entries) << c.name << ": got " << Show(Entries(list));
    }
}

// In contrast to plain mode, an empty text gives no entries at all and doubled quotes shrink to
// one. Commas of the text are kept apart from the delimiter by the marker $$push_comma$$, so a
// text that already contains this marker comes back with a comma in its place.
TEST(SplitDelimited, QuotedModeKeepsDelimitersAndCommasInsideFields)
{
    const SplitCase cases[] = {
        {"tab in quotes", u"\"a\tb\"\tc"_qs, u"\t"_qs, {u"a\tb"_qs, u"c"_qs}},
        {"comma stays a comma", u"a,b\tc"_qs, u"\t"_qs, {u"a,b"_qs, u"c"_qs}},
        {"marker becomes a comma", u"x$$push_comma$$y\tz"_qs, u"\t"_qs, {u"x,y"_qs, u"z"_qs}},
        {"empty text", u""_qs, u"\t"_qs, {}},
        {"comma delimiter", u"\"a,b\",c"_qs, u","_qs, {u"a,b"_qs, u"c"_qs}},
        // Its commas are protected before the delimiter is looked for, so it never splits.
        {"delimiter holding a comma", u"a,;b"_qs, u",;"_qs, {u"a,;b"_qs}},
        {"doubled quotes", u"\"say \"\"hi\"\"\"|x"_qs, u"|"_qs, {u"say \"hi\""_qs, u"x"_qs}},
        {"multi-character delimiter", u"a::\"b::c\"::d"_qs, u"::"_qs, {u"a"_qs, u"b::c"_qs, u"d"_qs}},
    };
    for (const SplitCase& c : cases) {
        TStringList list;
        list.SetStrictDelimiter(true);
        SplitDelimited(c.text, list, c.delimiter, kQuote);
        EXPECT_EQ(Entries(list), c.entries) << c.name << ": got " << Show(Entries(list));
    }
}

// The split changes the list's own settings. The semicolon set beforehand is replaced by a comma,
// although the text was split at a bar, so a caller that goes on using the list must set its
// delimiter again.
TEST(SplitDelimited, QuotedModeLeavesTheListSetForCommasAndItsQuote)
{
    TStringList list;
    list.SetDelimiter(u';');
    SplitDelimited(u"'a b'|c"_qs, list, u"|"_qs, QLatin1Char('\''));
    EXPECT_EQ(Entries(list), (QStringList{u"a b"_qs, u"c"_qs}));
    EXPECT_EQ(list.Delimiter(), QLatin1Char(','));
    EXPECT_EQ(list.QuoteChar(), QLatin1Char('\''));

    // The parse runs under the list's own strict flag: off, blanks separate fields.
    TStringList loose;
    SplitDelimited(u"a b\tc"_qs, loose, u"\t"_qs, kQuote);
    EXPECT_EQ(Entries(loose), (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
}

// The outer quotes go if the text between them has no single quote in it. Doubled quotes pass this
// test but stay doubled, so this does not undo QuoteIfNeeded for a text with quotes. One lone
// quote cannot be both the opening and the closing one and stays.
TEST(DequoteText, StripsOnlyAQuotedSingleField)
{
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {u"\"\""_qs, u""_qs},
        {u"\""_qs, u"\""_qs},
        {u"x"_qs, u"x"_qs},
        {u"\"abc\""_qs, u"abc"_qs},
        {u"\"a b,c\""_qs, u"a b,c"_qs},
        {u"\"a\"\"b\""_qs, u"a\"\"b"_qs},
        {u"\"a\",\"b\""_qs, u"\"a\",\"b\""_qs},
        {u"\"a\" \"b\""_qs, u"\"a\" \"b\""_qs},
        {u"\"a\"b\""_qs, u"\"a\"b\""_qs},
        {u"\"abc"_qs, u"\"abc"_qs},
        {u"abc\""_qs, u"abc\""_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DequoteText(c.text, kQuote), c.expected) << c.text.toStdString();
}

// A line feed counts as bare if no carriage return stands before it, but one at the very first
// position is not reported. Without scanAll the search gives up after a limited number of carriage
// returns: behind 100 pairs a bare line feed is still found, behind 101 it is missed.
TEST(HasBareLineFeed, FindsLineFeedsWithoutCarriageReturn)
{
    const QString pairs101 = QString(u"\r\n"_qs).repeated(101);
    const struct
    {
        const char* name;
        QString text;
        bool scanAll;
        bool expected;
    } cases[] = {
        {"only at the first position", u"\nabc"_qs, true, false},
        {"second position", u"a\nb"_qs, true, true},
        {"CR LF pairs", u"a\r\nb\r\n"_qs, true, false},
        {"bare after pairs", u"a\r\nb\nc"_qs, false, true},
        {"two line feeds", u"\n\n"_qs, true, true},
        {"empty", u""_qs, true, false},
        {"101 pairs then bare, limited", u"a"_qs + pairs101 + u"\n"_qs, false, false},
        {"101 pairs then bare, scan all", u"a"_qs + pairs101 + u"\n"_qs, true, true},
        {"100 pairs then bare, limited", u"a"_qs + QString(u"\r\n"_qs).repeated(100) + u"x\n"_qs, false,
         true},
        // The character after a carriage return is skipped, so a run of 150 carriage returns
        // counts only 75 of them and the limit is not reached.
        {"skipped carriage returns are not counted", u"a"_qs + QString(150, u'\r') + u"x\n"_qs, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasBareLineFeed(c.text, c.scanAll), c.expected) << c.name;
}

// CR LF pairs stay as row ends, while a bare line feed becomes the two characters of the escape,
// inside quotes as well. A cell with several lines thus no longer looks like several rows.
TEST(NormalizeLineBreaks, TurnsBareLineFeedsIntoTheEscape)
{
    const QString escape = u"\\n"_qs;
    EXPECT_EQ(NormalizeLineBreaks(u"a\r\nb\nc"_qs, true, escape), u"a\r\nb\\nc"_qs);
    EXPECT_EQ(NormalizeLineBreaks(u"a\r\nb\r\n"_qs, true, escape), u"a\r\nb\r\n"_qs);
    EXPECT_EQ(NormalizeLineBreaks(u"\"x\ny\"\tz\r\n"_qs, true, escape), u"\"x\\ny\"\tz\r\n"_qs);
    // Without a bare line feed found, the text is not touched at all.
    const QString longText = u"a"_qs + QString(u"\r\n"_qs).repeated(101) + u"\n"_qs;
    // The flag is the search limit of HasBareLineFeed again. The bare line feed stands behind 101
    // pairs, so the limited call misses it and returns the text as it was; the full scan replaces
    // it and keeps the pairs.
    EXPECT_EQ(NormalizeLineBreaks(longText, false, escape), longText);
    EXPECT_EQ(NormalizeLineBreaks(longText, true, escape),
              u"a"_qs + QString(u"\r\n"_qs).repeated(101) + escape);
}

} // namespace
