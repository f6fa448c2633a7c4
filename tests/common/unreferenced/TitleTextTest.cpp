/*
 * Checks title capitalisation, with and without a list of exceptions, and the removal or moving of
 * a leading article. Each table pairs an input with its full expected text, since the outcome for
 * a word depends on its position and on the character after it.
 */
#include "common/unreferenced/TitleText.h"

#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

namespace {

TStringList List(std::initializer_list<const char16_t*> entries)
{
    TStringList list;
    for (const char16_t* e : entries)
        list.Add(QString::fromUtf16(e));
    return list;
}

TEST(CapitalizeWords, TitlesWithAnExceptionList)
{
    // An entry also sets the spelling: "ph" becomes "pH". The first word is raised even when
    // listed, while "of" before a closing quote stays low although it ends the text. Letters after
    // the first are lowered, so "NASA" becomes "Nasa".
    const TStringList list = List({u"of", u"the", u"a", u"with", u"US", u"pH"});
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {u""_qs, u""_qs},
        {u" .,;-/ "_qs, u" .,;-/ "_qs},
        {u"the end of the day"_qs, u"The End of the Day"_qs},
        {u"(the end)"_qs, u"(The End)"_qs},
        {u"draw (with care)"_qs, u"Draw (with Care)"_qs},
        {u"(with care)"_qs, u"(With Care)"_qs}, // the parenthesis opens the text
        {u"tea (w/ milk)"_qs, u"Tea (w/ Milk)"_qs},
        {u"NASA report"_qs, u"Nasa Report"_qs},
        {u"ABC-DEF"_qs, u"Abc-Def"_qs},
        {u"plan a."_qs, u"Plan A."_qs}, // "a" before a separator other than a blank
        {u"plan a"_qs, u"Plan A"_qs},   // "a" at the very end
        {u"plan a day"_qs, u"Plan a Day"_qs},
        {u"US army"_qs, u"Us Army"_qs}, // "US" looked up only before a closer
        {u"the (US)"_qs, u"The (US)"_qs},
        {u"'tis the season"_qs, u"'Tis the Season"_qs},
        {u"low ph value"_qs, u"Low pH Value"_qs},
        {u"\"quoted of\""_qs, u"\"Quoted of\""_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapitalizeWords(c.text, &list), c.expected) << c.text.toStdString();
}

TEST(CapitalizeWords, WithoutAListEveryWordIsCapitalised)
{
    // Without a list even the "w/" is raised, which stays low when a list is given.
    EXPECT_EQ(CapitalizeWords(u"tea w/ milk of the day"_qs, nullptr), u"Tea W/ Milk Of The Day"_qs);
}

TEST(CapitalizeWords, RaisesLettersBeyondLatin1ByTheirRealUpperCase)
{
    // An offset of 32 would turn these into unrelated characters.
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {u"élan ÿes"_qs, u"Élan Ÿes"_qs},
        {u"ωmega ǆungla"_qs, u"Ωmega Ǆungla"_qs},
        {u"αβγ"_qs, u"Αβγ"_qs},
        {u"ёлка"_qs, u"Ёлка"_qs},
        {u"𐐨x"_qs, u"𐐀x"_qs}, // a letter outside the basic plane
        {u"ßx"_qs, u"ßx"_qs}, // no one-letter upper case: stays, the length with it
        {u"ÀÉÎ"_qs, u"Àéî"_qs},
    };
    for (const auto& c : cases) {
        const QString out = CapitalizeWords(c.text, nullptr);
        EXPECT_EQ(out, c.expected) << c.text.toStdString();
        // Length is counted in UTF-16 units. The letter outside the basic plane takes two before
        // and after, and "ß" must not grow into "SS".
        EXPECT_EQ(out.size(), c.text.size());
    }
}

TEST(LeadingArticle, StripsOrMovesTheArticle)
{
    // An article counts only with a blank and more text behind it, so "Theory" and a lone "a"
    // stay. "An" is not treated as one. The moved article keeps its case, as in "END, THE".
    const struct
    {
        QString text;
        QString stripped;
        QString moved;
    } cases[] = {
        {u"The Reader"_qs, u"Reader"_qs, u"Reader, The"_qs},
        {u"a day"_qs, u"day"_qs, u"day, a"_qs},
        {u"THE END"_qs, u"END"_qs, u"END, THE"_qs},
        {u"Theory"_qs, u"Theory"_qs, u"Theory"_qs},
        {u"a"_qs, u"a"_qs, u"a"_qs},
        {u""_qs, u""_qs, u""_qs},
        {u"An apple"_qs, u"An apple"_qs, u"An apple"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripLeadingArticle(c.text), c.stripped) << c.text.toStdString();
        EXPECT_EQ(MoveLeadingArticleToEnd(c.text), c.moved) << c.text.toStdString();
    }
}

} // namespace
