/*
 * Checks TStringList: its one-line and multi-line text forms, name=value access, attached objects,
 * sorting, and files in several encodings. Tests typically build a list with ListOf, act on it and
 * compare its entries as a QStringList. Parsing and joining are first held against fixed tables
 * and then chained as round trips, which catches cases where the two disagree. Delimiter, quote
 * character, strictness and line break are settings of the individual list, so they are set before
 * the text is parsed or produced, and both lists of a round trip need the same ones. File tests
 * that use the ANSI encoding choose its code page first through ScopedAnsi.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <random>

namespace {

using kvtest::Entries;

// Adds to a list with default settings, which is unsorted and therefore keeps the given order and
// duplicates. Callers change the settings on the result.
TStringList ListOf(const QStringList& entries)
{
    TStringList list;
    for (const QString& s : entries)
        list.Add(s);
    return list;
}

// The brackets make empty entries and outer blanks visible in a failure message: an empty entry
// followed by "a" shows as <><a>.
std::string Show(const QStringList& entries)
{
    QString out;
    for (const QString& s : entries)
        out += QLatin1Char('<') + s + QLatin1Char('>');
    return out.toStdString();
}

// EXPECT_TRUE is used because the ASSERT macros need a function returning void. After a failed
// open the function goes on and returns no bytes.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

using kvtest::ScopedAnsi;

// Shared by the comma, strict and line-break tests; the parser settings come from the test, not
// from the row.
struct ParseCase
{
    const char* name;
    QString text;
    QStringList entries;
};

TEST(StringListCommaText, ParsesByTheOneLineRules)
{
    // Outside quotes a blank or control character ends a field just as a comma does, but blanks
    // beside a comma add no fields: "a b,c" gives three entries, "  a , b  " two. A quote opens a
    // quoted field at the field's start only; in a"b it is plain text. After a closing quote the
    // next field may begin at once, so "a"b gives a and b.
    const ParseCase cases[] = {
        {"empty", u""_qs, {}},
        {"only blanks", u" \t "_qs, {}},
        {"single", u"a"_qs, {u"a"_qs}},
        {"three", u"a,b,c"_qs, {u"a"_qs, u"b"_qs, u"c"_qs}},
        {"space separates", u"a b,c"_qs, {u"a"_qs, u"b"_qs, u"c"_qs}},
        {"controls separate", u"a\tb\u0001c\nd"_qs, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}},
        {"blanks around fields go", u"  a , b  "_qs, {u"a"_qs, u"b"_qs}},
        {"empty middle", u"a,,b"_qs, {u"a"_qs, u""_qs, u"b"_qs}},
        {"blank middle field is empty", u"a, ,b"_qs, {u"a"_qs, u""_qs, u"b"_qs}},
        {"empty first", u",a"_qs, {u""_qs, u"a"_qs}},
        {"trailing comma", u"a,"_qs, {u"a"_qs, u""_qs}},
        {"lone comma", u","_qs, {u""_qs, u""_qs}},
        {"two trailing commas", u"a,,"_qs, {u"a"_qs, u""_qs, u""_qs}},
        // Only a delimiter that is the very last character adds the empty last entry.
        {"comma then blank", u"a, "_qs, {u"a"_qs}},
        {"quoted with space", u"\"a b\",c"_qs, {u"a b"_qs, u"c"_qs}},
        {"quoted comma", u"\"a,b\""_qs, {u"a,b"_qs}},
        {"doubled quote", u"\"a\"\"b\""_qs, {u"a\"b"_qs}},
        {"two quotes", u"\"\""_qs, {u""_qs}},
        {"quoted then text", u"\"a\"b"_qs, {u"a"_qs, u"b"_qs}},
        {"quoted then blank", u"\"x\" ,y"_qs, {u"x"_qs, u"y"_qs}},
        {"unclosed quote runs to the end", u"\"a,b c"_qs, {u"a,b c"_qs}},
        {"quote inside plain field", u"a\"b,c"_qs, {u"a\"b"_qs, u"c"_qs}},
        {"code 0 ends the text", QStringLiteral("a,b") + QChar(0) + QStringLiteral(",c"), {u"a"_qs, u"b"_qs}},
        {"font value", u"Arial,0,\"Bold Italic\""_qs, {u"Arial"_qs, u"0"_qs, u"Bold Italic"_qs}},
    };
    for (const ParseCase& c : cases) {
        TStringList list;
        // Shows that assigning the text replaces the old entries, even when the new text yields
        // none.
        list.Add(u"stale"_qs);
        list.SetCommaText(c.text);
        EXPECT_EQ(Entries(list), c.entries) << c.name << ": got " << Show(Entries(list));
    }
}

struct JoinCase
{
    const char* name;
    QStringList entries;
    QString text;
};

TEST(StringListCommaText, JoinsWithQuotesWhereNeeded)
{
    // A single empty entry must be written as two quotes, because an empty line parses to no
    // entries. Two empty entries need no quotes, since the lone comma already stands for both.
    const JoinCase cases[] = {
        {"no entries", {}, u""_qs},
        {"one empty entry", {u""_qs}, u"\"\""_qs},
        {"two empty entries", {u""_qs, u""_qs}, u","_qs},
        {"empty among others", {u"a"_qs, u""_qs, u"b"_qs}, u"a,,b"_qs},
        {"font value", {u"Arial"_qs, u"0"_qs, u"Bold Italic"_qs}, u"Arial,0,\"Bold Italic\""_qs},
        {"comma", {u"a,b"_qs}, u"\"a,b\""_qs},
        {"quote", {u"a\"b"_qs}, u"\"a\"\"b\""_qs},
        {"control character", {u"\tx"_qs}, u"\"\tx\""_qs},
        {"leading space", {u" x"_qs, u"y"_qs}, u"\" x\",y"_qs},
        {"non-ASCII needs none", {u"é"_qs, u"日本"_qs}, u"é,日本"_qs},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(ListOf(c.entries).CommaText(), c.text) << c.name;
}

TEST(StringListCommaText, JoinedListsParseBackUnchanged)
{
    // Covers entries that are easily lost or split: empty ones at either end, outer blanks,
    // quotes, and line breaks inside an entry. For a, empty, empty the line is "a,," and its last
    // comma brings back the final empty entry.
    const QStringList lists[] = {
        {u""_qs},
        {u""_qs, u""_qs},
        {u"a"_qs, u""_qs, u""_qs},
        {u""_qs, u"x"_qs},
        {u" lead"_qs, u"trail "_qs, u" both "_qs},
        {u"\"quoted\""_qs, u"\""_qs, u"\"\""_qs, u"a\"\"b"_qs},
        {u"a,b"_qs, u",,"_qs, u"c\td"_qs, u"line\r\nbreak"_qs},
        {u"日本語"_qs, u"Ärger, groß"_qs},
    };
    for (const QStringList& entries : lists) {
        TStringList list;
        list.SetCommaText(ListOf(entries).CommaText());
        EXPECT_EQ(Entries(list), entries)
            << Show(entries) << " via " << ListOf(entries).CommaText().toStdString();
    }
}

// Lists made of the characters that matter to the one-line form (delimiters, quotes,
// blanks, line ends, controls) survive a join and a parse, strict or not.
TEST(StringListDelimitedText, RandomListsRoundTrip)
{
    const QString alphabet = u"a ,;\"'\t\r\né\u0001"_qs;
    // The fixed seed repeats the same sequence of random numbers in each run, so a failure can be
    // reproduced.
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> entryCount(1, 6);
    std::uniform_int_distribution<int> entryLength(0, 5);
    // Both bounds of the distribution are inclusive, hence the last index and not the size.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);

    for (int round = 0; round < 3000; ++round) {
        QStringList entries;
        const int n = entryCount(rng);
        for (int e = 0; e < n; ++e) {
            QString entry;
            const int length = entryLength(rng);
            for (int c = 0; c < length; ++c)
                entry += alphabet[pick(rng)];
            entries << entry;
        }
        TStringList list = ListOf(entries);
        // Odd rounds are strict with a semicolon, even rounds use a comma and let blanks separate
        // too. The alphabet holds both delimiters, so in either mode the other one turns up as
        // ordinary text.
        const bool strict = round % 2 == 1;
        list.SetStrictDelimiter(strict);
        list.SetDelimiter(strict ? u';' : u',');
        const QString line = list.DelimitedText();

        // The line doesn't carry its own settings: parsed with another delimiter or strictness, it
        // could give different entries.
        TStringList back;
        back.SetStrictDelimiter(strict);
        back.SetDelimiter(list.Delimiter());
        back.SetDelimitedText(line);
        // ASSERT stops at the first list that fails instead of reporting up to 3000 of them.
        ASSERT_EQ(Entries(back), entries) << (strict ? "strict " : "") << Show(entries) << " via "
                                          << line.toStdString();
    }
}

TEST(StringListDelimitedText, StrictModeSplitsAtTheDelimiterOnly)
{
    // One list serves all rows, so the delimiter and strictness must survive each assignment of
    // text.
    TStringList list;
    list.SetDelimiter(u';');
    list.SetStrictDelimiter(true);

    // A delimiter at either end borders on an empty field, so ";a;;" holds four: empty, a, empty,
    // empty. Text made of blanks is one field here, while the default rules find none in it.
    const ParseCase cases[] = {
        {"blanks stay", u" a ; b c "_qs, {u" a "_qs, u" b c "_qs}},
        {"comma is text", u"a,b;c"_qs, {u"a,b"_qs, u"c"_qs}},
        {"empty fields", u";a;;"_qs, {u""_qs, u"a"_qs, u""_qs, u""_qs}},
        {"quoted delimiter", u"\"a;b\";c"_qs, {u"a;b"_qs, u"c"_qs}},
        // No blanks are skipped, so the blank after a quoted field is a field of its own.
        {"blank after quotes", u"\"a\" ;b"_qs, {u"a"_qs, u" "_qs, u"b"_qs}},
        {"only blanks", u"  "_qs, {u"  "_qs}},
    };
    for (const ParseCase& c : cases) {
        list.SetDelimitedText(c.text);
        EXPECT_EQ(Entries(list), c.entries) << c.name << ": got " << Show(Entries(list));
    }

    // Blanks need no quotes when they do not separate.
    EXPECT_EQ(ListOf({u"a b"_qs, u"c;d"_qs, u"e\"f"_qs}).CommaText(), u"\"a b\",c;d,\"e\"\"f\""_qs);
    // The same entries now need other quotes: a blank no longer separates, but the semicolon does.
    // An entry holding the quote character is quoted in both forms.
    TStringList strict = ListOf({u"a b"_qs, u"c;d"_qs, u"e\"f"_qs});
    strict.SetDelimiter(u';');
    strict.SetStrictDelimiter(true);
    EXPECT_EQ(strict.DelimitedText(), u"a b;\"c;d\";\"e\"\"f\""_qs);
}

TEST(StringListDelimitedText, OtherQuoteCharacterAndNoQuoting)
{
    TStringList list;
    list.SetDelimiter(u'|');
    list.SetQuoteChar(u'\'');
    // The list isn't strict, so the blank separates as well as the bar. The double quotes are
    // plain text here and stay in the second entry.
    list.SetDelimitedText(u"'a|b' \"c\"|'it''s'"_qs);
    EXPECT_EQ(Entries(list), (QStringList{u"a|b"_qs, u"\"c\""_qs, u"it's"_qs}));
    // Only entries holding the delimiter or the current quote character get quotes; "c" has
    // neither.
    EXPECT_EQ(list.DelimitedText(), u"'a|b'|\"c\"|'it''s'"_qs);

    // Quote 0: quotes are ordinary characters and nothing is ever quoted.
    list.SetQuoteChar(QChar(0));
    list.SetDelimitedText(u"'a b'|c"_qs);
    // Nothing protects the blank any more, so it splits the text between the single quotes.
    EXPECT_EQ(Entries(list), (QStringList{u"'a"_qs, u"b'"_qs, u"c"_qs}));
    // The quote character belongs to the list: this new one still has the default, although the
    // other was set to 0.
    EXPECT_EQ(ListOf({u""_qs}).DelimitedText(), u"\"\""_qs);
    TStringList noQuotes = ListOf({u""_qs});
    noQuotes.SetQuoteChar(QChar(0));
    // Without quotes a single empty entry can't be told from an empty list.
    EXPECT_EQ(noQuotes.DelimitedText(), u""_qs);
    noQuotes = ListOf({u"a b"_qs, u"c,d"_qs});
    noQuotes.SetQuoteChar(QChar(0));
    // Joining without quotes can't be undone: under the default rules this line would parse into
    // four entries, not two.
    EXPECT_EQ(noQuotes.DelimitedText(), u"a b,c,d"_qs);
}

TEST(StringListText, SplitsAtAnyLineEndAndJoinsWithLineBreak)
{
    // A line break ends a line rather than separating two, so "a" with one break is one entry and
    // a second break adds an empty one. CR LF counts as one break, LF CR as two.
    const ParseCase cases[] = {
        {"mixed ends", u"a\r\nb\rc\nd"_qs, {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}},
        {"final break adds nothing", u"a\r\n"_qs, {u"a"_qs}},
        {"empty last line", u"a\r\n\r\n"_qs, {u"a"_qs, u""_qs}},
        {"only a break", u"\r\n"_qs, {u""_qs}},
        {"LF CR is two breaks", u"a\n\rb"_qs, {u"a"_qs, u""_qs, u"b"_qs}},
        {"empty", u""_qs, {}},
    };
    for (const ParseCase& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(Entries(list), c.entries) << c.name;
    }
    // The last entry gets its break too, which is what lets a trailing empty entry survive being
    // read back.
    EXPECT_EQ(ListOf({u"a"_qs, u""_qs, u"b"_qs}).Text(), u"a\r\n\r\nb\r\n"_qs);
    EXPECT_EQ(TStringList().Text(), u""_qs);

    TStringList custom;
    custom.SetLineBreak(u"|"_qs);
    // A custom break takes the place of the usual line ends: CR LF stays inside the first entry,
    // and the final bar adds no empty entry.
    custom.SetText(u"a\r\nb|c|"_qs);
    EXPECT_EQ(Entries(custom), (QStringList{u"a\r\nb"_qs, u"c"_qs}));
    EXPECT_EQ(custom.Text(), u"a\r\nb|c|"_qs);
}

TEST(StringListNames, NameValueEntries)
{
    // The first equals sign divides name from value, so "other=x=y" has the value "x=y".
    TStringList list = ListOf({u"Key=v1"_qs, u"other=x=y"_qs, u"novalue"_qs, u"=z"_qs, u"empty="_qs});
    EXPECT_EQ(list.IndexOfName(u"KEY"_qs), 0);
    EXPECT_EQ(list.Values(u"key"_qs), u"v1"_qs);
    EXPECT_EQ(list.Values(u"other"_qs), u"x=y"_qs);
    EXPECT_EQ(list.Names(1), u"other"_qs);
    EXPECT_EQ(list.ValueFromIndex(1), u"x=y"_qs);
    EXPECT_EQ(list.Names(2), u""_qs);
    EXPECT_EQ(list.ValueFromIndex(2), u""_qs);
    // An entry without an equals sign has no name to find. Names(2) gives an empty text for it,
    // yet a search for the empty name skips it and stops at "=z", index 3.
    EXPECT_EQ(list.IndexOfName(u"novalue"_qs), -1);
    EXPECT_EQ(list.IndexOfName(u""_qs), 3);
    EXPECT_EQ(list.IndexOfName(u"empty"_qs), 4);
    EXPECT_EQ(list.Values(u"missing"_qs), u""_qs);

    // The entry is found without regard to case, then rewritten with the name as passed, so "Key"
    // becomes "KEY".
    list.SetValues(u"KEY"_qs, u"v2"_qs);
    EXPECT_EQ(list[0], u"KEY=v2"_qs);
    list.SetValues(u"added"_qs, u"1"_qs);
    EXPECT_EQ(list[list.Count() - 1], u"added=1"_qs);
    list.SetValues(u"other"_qs, u""_qs); // an empty value removes the entry
    EXPECT_EQ(list.IndexOfName(u"other"_qs), -1);
    list.SetValues(u"missing"_qs, u""_qs);
    // Five entries at the start, one added, one removed; clearing a name that isn't there changes
    // nothing.
    EXPECT_EQ(list.Count(), 5);
    list.SetValueFromIndex(0, u"v3"_qs);
    EXPECT_EQ(list[0], u"KEY=v3"_qs);
    // An empty value deletes by index as well, and the following entries move up by one.
    list.SetValueFromIndex(0, u""_qs);
    EXPECT_EQ(list[0], u"novalue"_qs);

    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOfName(u"ADDED"_qs), -1);
    EXPECT_EQ(list.IndexOfName(u"added"_qs), list.Count() - 1);
}

TEST(StringList, ObjectsTravelWithTheirEntries)
{
    // The variables serve as distinct addresses; their values play no part.
    int one = 1, two = 2, three = 3;
    TStringList list;
    list.AddObject(u"one"_qs, &one);
    list.AddObject(u"two"_qs, &two);
    list.AddObject(u"three"_qs, &three);
    list.InsertObject(0, u"zero"_qs, nullptr);

    list.Exchange(1, 3); // zero three two one
    list.Move(3, 0);     // one zero three two
    EXPECT_EQ(Entries(list), (QStringList{u"one"_qs, u"zero"_qs, u"three"_qs, u"two"_qs}));
    EXPECT_EQ(list.Objects(0), &one);
    EXPECT_EQ(list.Objects(1), nullptr);
    EXPECT_EQ(list.Objects(2), &three);
    EXPECT_EQ(list.IndexOfObject(&two), 3);

    list.Sort();
    EXPECT_EQ(Entries(list), (QStringList{u"one"_qs, u"three"_qs, u"two"_qs, u"zero"_qs}));
    EXPECT_EQ(list.Objects(1), &three);
    EXPECT_EQ(list.Objects(2), &two);

    list.Delete(0);
    EXPECT_EQ(list.IndexOfObject(&one), -1);
    // After the deletion index 0 is "three", whose object is replaced while its text stays.
    list.SetObjects(0, &one);
    EXPECT_EQ(list.IndexOfObject(&one), 0);
}

TEST(StringList, BadIndexesRaiseAListError)
{
    TStringList list = ListOf({u"a"_qs, u"b"_qs});
    EXPECT_THROW(list.Strings(-1), EStringListError);
    EXPECT_THROW(list.Strings(2), EStringListError);
    EXPECT_THROW(list.Objects(2), EStringListError);
    EXPECT_THROW(list.Delete(2), EStringListError);
    EXPECT_THROW(list.Move(0, 2), EStringListError);
    EXPECT_THROW(list.Exchange(-1, 0), EStringListError);
    EXPECT_THROW(list.Insert(3, u"x"_qs), EStringListError);
    EXPECT_THROW(list.Names(5), EStringListError);
    list.Insert(2, u"c"_qs); // inserting at the end is fine
    // Also shows that the refused calls above left the list alone: two entries plus the one
    // insert.
    EXPECT_EQ(list.Count(), 3);
}

TEST(StringListSorting, IndexOfIgnoresCaseUnlessCaseSensitive)
{
    TStringList list = ListOf({u"Alpha"_qs, u"beta"_qs, u"ÄRGER"_qs});
    EXPECT_EQ(list.IndexOf(u"BETA"_qs), 1);
    EXPECT_EQ(list.IndexOf(u"ärger"_qs), 2);
    EXPECT_EQ(list.IndexOf(u"gamma"_qs), -1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(u"BETA"_qs), -1);
    EXPECT_EQ(list.IndexOf(u"beta"_qs), 1);
}

TEST(StringListSorting, SortIsStableAndIgnoresCase)
{
    TStringList list = ListOf({u"b"_qs, u"A"_qs, u"c"_qs, u"a"_qs, u"B"_qs});
    list.Sort();
    // Entries that differ in case alone count as equal and keep their input order: A stays before
    // a, and b before B.
    EXPECT_EQ(Entries(list), (QStringList{u"A"_qs, u"a"_qs, u"b"_qs, u"B"_qs, u"c"_qs}));
}

TEST(StringListSorting, SortedListKeepsOrderAndHandlesDuplicates)
{
    TStringList list = ListOf({u"pear"_qs, u"apple"_qs, u"fig"_qs});
    // Turning sorting on puts the existing entries in order at once.
    list.SetSorted(true);
    EXPECT_EQ(Entries(list), (QStringList{u"apple"_qs, u"fig"_qs, u"pear"_qs}));

    // On a sorted list Add returns the place the order demands: banana goes between apple and fig.
    EXPECT_EQ(list.Add(u"banana"_qs), 1);
    EXPECT_EQ(list.Add(u"zucchini"_qs), 4);
    EXPECT_EQ(list.Add(u"Apple"_qs), 0); // ignored: already there without regard to case
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.IndexOf(u"PEAR"_qs), 3);

    int index = -1;
    EXPECT_FALSE(list.Find(u"cherry"_qs, index));
    // On a miss the index is the place where the text would be inserted: cherry belongs between
    // banana at 1 and fig at 2.
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(list.Find(u"FIG"_qs, index));
    EXPECT_EQ(index, 2);

    // A position chosen by the caller could break the order, so these calls are refused while the
    // list is sorted.
    EXPECT_THROW(list.Insert(0, u"x"_qs), EStringListError);
    EXPECT_THROW(list.SetStrings(0, u"x"_qs), EStringListError);

    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(list.Add(u"fig"_qs), EStringListError);
    EXPECT_EQ(list.Count(), 5);
    list.SetDuplicates(TDuplicates::dupAccept);
    // An accepted duplicate goes in front of its equal, and the search below returns the first of
    // the two.
    EXPECT_EQ(list.Add(u"FIG"_qs), 2);
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.IndexOf(u"fig"_qs), 2);
}

TEST(StringListSorting, CustomSortComparesByIndex)
{
    int tags[] = {0, 1, 2, 3};
    TStringList list;
    const QString numbers[] = {u"10"_qs, u"9"_qs, u"100"_qs, u"1"_qs};
    for (int i = 0; i < 4; ++i)
        list.AddObject(numbers[i], &tags[i]);
    // The callback gets the list and two indexes, not texts, and its sign decides the order. As
    // numbers 9 comes before 10; as text it would come last.
    list.CustomSort([](const TStringList& l, int a, int b) { return l[a].toInt() - l[b].toInt(); });
    EXPECT_EQ(Entries(list), (QStringList{u"1"_qs, u"9"_qs, u"10"_qs, u"100"_qs}));
    // The objects must move along with the texts: "1" was added fourth, "100" third.
    EXPECT_EQ(list.Objects(0), &tags[3]);
    EXPECT_EQ(list.Objects(3), &tags[2]);
}

TEST(StringListFiles, SaveWritesEveryLineWithCrLfInTheEncoding)
{
    kvtest::TempDir dir;
    // Fixes the code page, because the ANSI row expects é as the single byte E9.
    ScopedAnsi western(1252);
    const TStringList list = ListOf({u"café"_qs, u""_qs, u"end"_qs});

    // The ANSI row asks for a mark but expects none, as ANSI has no byte order mark. The UTF-8
    // literal is split after the mark because a hex escape would swallow the following c, a and f
    // as digits. The UTF-16 rows use fromHex since their bytes include zeros, at which a plain
    // literal would be cut.
    const struct
    {
        const char* name;
        TEncoding encoding;
        bool bom;
        QByteArray bytes;
    } cases[] = {
        {"ANSI", TEncoding::ANSI(), true, QByteArray("caf\xE9\r\n\r\nend\r\n")},
        {"UTF-8", TEncoding::UTF8(), true,
         QByteArray("\xEF\xBB\xBF"
                    "caf\xC3\xA9\r\n\r\nend\r\n")},
        {"UTF-8 without mark", TEncoding::UTF8(), false, QByteArray("caf\xC3\xA9\r\n\r\nend\r\n")},
        {"UTF-16LE", TEncoding::Unicode(), true,
         QByteArray::fromHex("fffe630061006600e9000d000a000d000a0065006e0064000d000a00")},
        {"UTF-16BE", TEncoding::BigEndianUnicode(), true,
         QByteArray::fromHex("feff00630061006600e9000d000a000d000a0065006e0064000d000a")},
    };
    for (const auto& c : cases) {
        // The mark setting belongs to the list, so each row changes a copy.
        TStringList copy = list;
        copy.SetWriteBOM(c.bom);
        const QString path = dir.File(QString::fromLatin1(c.name) + u".txt"_qs);
        copy.SaveToFile(path, c.encoding);
        EXPECT_EQ(ReadFile(path).toHex(), c.bytes.toHex()) << c.name;

        TStringList back;
        // Without a mark the loader falls back to ANSI, so the unmarked UTF-8 file must be loaded
        // with its encoding named. The ANSI row loads correctly through that same fallback.
        if (c.bom)
            back.LoadFromFile(path);
        else
            back.LoadFromFile(path, c.encoding);
        EXPECT_EQ(Entries(back), Entries(list)) << c.name;
    }
}

TEST(StringListFiles, LoadDecidesByByteOrderMarkElseAnsi)
{
    kvtest::TempDir dir;
    ScopedAnsi western(1252);
    TStringList list;

    // There is no mark, so the byte E9 is read through code page 1252. The bare LF still ends the
    // line.
    list.LoadFromFile(dir.Write(u"ansi.txt"_qs, QByteArray("caf\xE9\nx")));
    EXPECT_EQ(Entries(list), (QStringList{u"café"_qs, u"x"_qs}));

    // A mark decides even when the caller's default would be something else.
    list.LoadFromFile(dir.Write(u"utf8.txt"_qs, QByteArray("\xEF\xBB\xBF"
                                                           "caf\xC3\xA9")));
    EXPECT_EQ(Entries(list), (QStringList{u"café"_qs}));

    // An explicit encoding skips its own mark.
    list.LoadFromFile(dir.File(u"utf8.txt"_qs), TEncoding::UTF8());
    EXPECT_EQ(Entries(list), (QStringList{u"café"_qs}));

    EXPECT_THROW(list.LoadFromFile(dir.File(u"missing.txt"_qs)), EFileError);
    EXPECT_THROW(list.SaveToFile(dir.File(u"no/such/folder.txt"_qs)), EFileError);
}

TEST(StringListFiles, JapaneseTextThroughTheJapaneseAnsiCodePage)
{
    kvtest::TempDir dir;
    ScopedAnsi japanese(932);
    // Mixes two-byte characters with half-width katakana, which take one byte each in this code
    // page. The comma is ordinary text in a file of lines.
    const TStringList list = ListOf({u"日本語"_qs, u"ｶﾀｶﾅ,abc"_qs});
    const QString path = dir.File(u"sjis.txt"_qs);
    list.SaveToFile(path);
    const QByteArray bytes = ReadFile(path);
    // Two bytes for each of the three characters, then CR LF.
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("93fa967b8cea0d0a"))) << bytes.toHex().toStdString();

    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(Entries(back), Entries(list));
}

TEST(StringListFiles, SaveToStreamWritesAtThePosition)
{
    TMemoryStream stream;
    // Leaves the position at 4, so the saved text, including its mark, follows these bytes instead
    // of replacing them.
    stream.WriteBytes(QByteArray("head"));
    TStringList list = ListOf({u"a"_qs, u"b"_qs});
    list.SaveToStream(stream, TEncoding::UTF8());
    EXPECT_EQ(stream.Bytes(), QByteArray("head\xEF\xBB\xBF"
                                         "a\r\nb\r\n"));
    EXPECT_EQ(stream.Position(), stream.Size());
}

} // namespace
