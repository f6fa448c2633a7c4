#include "platform/rtl/StrUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StrUtils, TrimRemovesControlCharactersAndSpacesOnly)
{
    // Every code from 0 to 32 counts as a blank; 33 and the no-break space do not.
    QString allBlanks;
    for (int c = 0; c <= 32; ++c)
        allBlanks += QChar(c);
    const QString core = u"\u00A0a b!"_qs;
    const QString text = allBlanks + core + allBlanks;

    EXPECT_EQ(Trim(text), core);
    EXPECT_EQ(TrimLeft(text), core + allBlanks);
    EXPECT_EQ(TrimRight(text), allBlanks + core);
    EXPECT_EQ(Trim(allBlanks), QString());
    EXPECT_EQ(TrimLeft(allBlanks), QString());
    EXPECT_EQ(TrimRight(allBlanks), QString());
    EXPECT_EQ(Trim(u"x"_qs), u"x"_qs);
}

TEST(StrUtils, CaseConversionAndComparisonCoverNonAsciiLetters)
{
    EXPECT_EQ(AnsiUpperCase(u"aäé1 z"_qs), u"AÄÉ1 Z"_qs);
    EXPECT_EQ(AnsiLowerCase(u"ÄÖÜ Ab"_qs), u"äöü ab"_qs);
    EXPECT_TRUE(SameText(u"Ärger"_qs, u"äRGER"_qs));
    EXPECT_FALSE(SameText(u"a"_qs, u"a "_qs));
    EXPECT_EQ(AnsiCompareText(u"Ärger"_qs, u"äRGER"_qs), 0);
    EXPECT_LT(AnsiCompareText(u"apple"_qs, u"Banana"_qs), 0);
    EXPECT_GT(AnsiCompareText(u"Banana"_qs, u"apple"_qs), 0);
    // The case-sensitive comparison tells letter case apart but is zero for equal texts only.
    EXPECT_NE(AnsiCompareStr(u"a"_qs, u"A"_qs), 0);
    EXPECT_EQ(AnsiCompareStr(u"a"_qs, u"a"_qs), 0);
    EXPECT_EQ(AnsiCompareStr(u"a"_qs, u"A"_qs) < 0, AnsiCompareStr(u"A"_qs, u"a"_qs) > 0);
}

struct QuoteCase
{
    QString plain;
    QChar quote;
    QString quoted;
};

TEST(StrUtils, QuotingDoublesInnerQuotesAndDequotingUndoesIt)
{
    const QuoteCase cases[] = {
        {u""_qs, u'\'', u"''"_qs},
        {u"it's"_qs, u'\'', u"'it''s'"_qs},
        {u"say \"hi\""_qs, u'"', u"\"say \"\"hi\"\"\""_qs},
        {u"\"\""_qs, u'"', u"\"\"\"\"\"\""_qs},
        {u"plain"_qs, u'"', u"\"plain\""_qs},
    };
    for (const QuoteCase& c : cases) {
        EXPECT_EQ(AnsiQuotedStr(c.plain, c.quote), c.quoted) << c.plain.toStdString();
        EXPECT_EQ(AnsiDequotedStr(c.quoted, c.quote), c.plain) << c.quoted.toStdString();
    }
    EXPECT_EQ(QuotedStr(u"it's"_qs), u"'it''s'"_qs);
}

TEST(StrUtils, DequotingLeavesTextsThatAreNotQuotedAlone)
{
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {u"abc"_qs, u"abc"_qs},             // no opening quote
        {u"\"abc"_qs, u"\"abc"_qs},         // never closed
        {u"\"a\"\"bc"_qs, u"\"a\"\"bc"_qs}, // the doubled quote does not close it
        {u"\"abc\"def"_qs, u"abc"_qs},      // the rest after the closing quote goes
        {u"x\"abc\""_qs, u"x\"abc\""_qs},   // quote not at the start
        {u""_qs, u""_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiDequotedStr(c.text, u'"'), c.expected) << c.text.toStdString();
}

TEST(StrUtils, StringReplaceHonoursItsFlags)
{
    const struct
    {
        QString text;
        QString from;
        QString to;
        TReplaceFlags flags;
        QString expected;
    } cases[] = {
        {u"a-b-c"_qs, u"-"_qs, u"+"_qs, rfNone, u"a+b-c"_qs},
        {u"a-b-c"_qs, u"-"_qs, u"+"_qs, rfReplaceAll, u"a+b+c"_qs},
        {u"xAbxab"_qs, u"ab"_qs, u"_"_qs, rfReplaceAll, u"xAbx_"_qs},
        {u"xAbxab"_qs, u"ab"_qs, u"_"_qs, rfReplaceAll | rfIgnoreCase, u"x_x_"_qs},
        {u"xAbxab"_qs, u"AB"_qs, u"_"_qs, rfIgnoreCase, u"x_xab"_qs},
        // A replacement that holds the pattern is not searched again.
        {u"aaa"_qs, u"a"_qs, u"aa"_qs, rfReplaceAll, u"aaaaaa"_qs},
        // Occurrences do not overlap: the search goes on behind each match.
        {u"aaaa"_qs, u"aa"_qs, u"b"_qs, rfReplaceAll, u"bb"_qs},
        {u"aaa"_qs, u"aa"_qs, u"b"_qs, rfReplaceAll, u"ba"_qs},
        {u"abc"_qs, u""_qs, u"x"_qs, rfReplaceAll, u"abc"_qs},
        {u"abc"_qs, u"zz"_qs, u"x"_qs, rfReplaceAll, u"abc"_qs},
        {u"abc"_qs, u"abc"_qs, u""_qs, rfNone, u""_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringReplace(c.text, c.from, c.to, c.flags), c.expected)
            << c.text.toStdString() << " " << c.from.toStdString() << " flags " << c.flags;
    }
}

} // namespace

namespace {

// Cuts fall between characters: a surrogate pair is one character, a combining mark one of its
// own, and a lone surrogate stands for itself.
TEST(StrUtils, CutsFallBetweenCharactersNeverInsideASurrogatePair)
{
    const QString kanji = QString::fromUtf16(u"\U00020BB7"); // 𠮷, a pair
    const QString smile = QString::fromUtf16(u"\U0001F600");
    const QString lone = QString(QChar(0xd83d));
    const struct
    {
        QString Text;
        qsizetype Count;   // the first this many characters ...
        QString Counted;   // ... are this
        qsizetype Before;  // where the character ending at the text's end starts
    } cases[] = {
        {u"log"_qs + kanji, 3, u"log"_qs, 3},
        {u"log"_qs + kanji, 4, u"log"_qs + kanji, 3},
        {kanji + smile, 1, kanji, 2},
        {kanji + smile, 2, kanji + smile, 2},
        {u"cafe\u0301"_qs, 4, u"cafe"_qs, 4},
        {u"ab"_qs + lone, 3, u"ab"_qs + lone, 2},
        {lone + u"x"_qs, 1, lone, 1},
        {QString(), 3, QString(), 0},
        {u"abc"_qs, 0, QString(), 2},
        {u"abc"_qs, 9, u"abc"_qs, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(LeftCharacters(c.Text, c.Count), c.Counted);
        EXPECT_EQ(CharacterStartBefore(c.Text, c.Text.size()), c.Before);
    }
    EXPECT_EQ(CharacterStartBefore(u"x"_qs, 0), 0);
    EXPECT_EQ(CharacterStartBefore(kanji, 1), 0) << "a high half alone before the end";
}

// A walk by characters meets each character once, where it begins, as its code point: a pair as
// the one character it stands for, each lone half (also a low half before a high one, or a high
// half at the end) as its own code. Outside the text there is no character and no step.
TEST(StrUtils, NextCharacterStepsOverACharacterAtATime)
{
    const QString kanji = QString::fromUtf16(u"\U00020BB7"); // 𠮷, a pair
    const QString smile = QString::fromUtf16(u"\U0001F600");
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const struct
    {
        const char* What;
        QString Text;
        std::vector<char32_t> Chars;
        std::vector<qsizetype> Starts;
    } cases[] = {
        {"empty", QString(), {}, {}},
        {"plain", u"ab"_qs, {U'a', U'b'}, {0, 1}},
        {"a pair alone", kanji, {0x20BB7}, {0}},
        {"a pair at the end", u"x"_qs + kanji, {U'x', 0x20BB7}, {0, 1}},
        {"two pairs", kanji + smile, {0x20BB7, 0x1F600}, {0, 2}},
        {"a high half at the end", u"a"_qs + high, {U'a', 0xD83D}, {0, 1}},
        {"a high half before a letter", QString(high) + u"x"_qs, {0xD83D, U'x'}, {0, 1}},
        {"a low half alone", QString(low) + u"x"_qs, {0xDE00, U'x'}, {0, 1}},
        {"halves the wrong way round", QString(low) + high, {0xDE00, 0xD83D}, {0, 1}},
        {"a low half before a pair", QString(low) + smile, {0xDE00, 0x1F600}, {0, 1}},
        {"two high halves before a low one", QString(high) + high + low, {0xD83D, 0x1F600}, {0, 1}},
        {"code 0", QString(QChar(0)) + u"y"_qs, {0, U'y'}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<char32_t> chars;
        std::vector<qsizetype> starts;
        for (qsizetype i = 0; i < c.Text.size() && starts.size() <= size_t(c.Text.size());) {
            starts.push_back(i);
            chars.push_back(NextCharacter(c.Text, i));
        }
        EXPECT_EQ(chars, c.Chars);
        EXPECT_EQ(starts, c.Starts);
        EXPECT_EQ(CharacterCount(c.Text), qsizetype(c.Chars.size()));
        for (const qsizetype outside : {qsizetype(-1), c.Text.size(), c.Text.size() + 1}) {
            qsizetype i = outside;
            EXPECT_EQ(NextCharacter(c.Text, i), 0u);
            EXPECT_EQ(i, outside);
        }
    }
    // From within a pair the low half is a character of its own.
    qsizetype i = 2;
    EXPECT_EQ(NextCharacter(u"x"_qs + smile, i), 0xDE00u);
    EXPECT_EQ(i, 3);
}

} // namespace
