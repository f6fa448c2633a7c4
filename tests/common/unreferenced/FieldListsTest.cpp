/*
 * Checks three string-list helpers with tables: each test loops over rows of input and expected
 * result, and a failing row names itself by its label or its expected text. List() fills the
 * TStringList that a row starts from. The rows act as the specification, so a change in quoting,
 * in matching or in the returned flag shows up as a failing row.
 */
#include "common/unreferenced/FieldLists.h"

#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

namespace {

TStringList List(std::initializer_list<QString> entries)
{
    TStringList list;
    for (const QString& e : entries)
        list.Add(e);
    return list;
}

// Blanks at the start of the first entry are dropped and with them the need for quotes, so two
// entries of "  a" come out as a,"  a". An empty separator puts a tab between the fields, and a
// quote inside a field is doubled.
TEST(JoinQuotedFields, QuotesByTheTabRuleAndTrimsTheFirstEntryOnly)
{
    const struct
    {
        TStringList list;
        QString separator;
        QString expected;
    } cases[] = {
        {List({}), u","_qs, u""_qs},
        {List({u"a b"_qs, u"c"_qs, u""_qs}), u","_qs, u"\"a b\",c,\"\""_qs},
        {List({u"x,y"_qs, u"z"_qs}), u","_qs, u"\"x,y\",z"_qs}, // the separator asks for quotes
        {List({u"x;y"_qs, u"a::b"_qs}), u"::"_qs, u"x;y::\"a::b\""_qs},
        {List({u"  a"_qs, u"  a"_qs}), u","_qs, u"a,\"  a\""_qs},
        {List({u"a\tb"_qs, u"say \"hi\""_qs}), u""_qs, u"\"a\tb\"\t\"say \"\"hi\"\"\""_qs},
        {List({u"line\nbreak"_qs}), u";"_qs, u"\"line\nbreak\""_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinQuotedFields(c.list, c.separator), c.expected) << c.expected.toStdString();
}

TEST(SetNameValue, SetsAppendsAndRemoves)
{
    const struct
    {
        const char* name;
        TStringList list;
        QString value;
        QString joiner;
        bool addEmpty;
        // What the call must return: false only where the list is left as it was.
        bool changed;
        QString text;
    } cases[] = {
        {"joins to a value", List({u"k=x"_qs}), u"y"_qs, u";"_qs, false, true, u"k=x;y\r\n"_qs},
        {"joins to an empty value", List({u"k="_qs}), u"y"_qs, u";"_qs, false, true, u"k=y\r\n"_qs},
        {"replaces", List({u"k=x"_qs, u"m=1"_qs}), u"y"_qs, u""_qs, false, true, u"k=y\r\nm=1\r\n"_qs},
        {"same value", List({u"k=x"_qs}), u"x"_qs, u""_qs, false, false, u"k=x\r\n"_qs},
        {"case counts", List({u"k=x"_qs}), u"X"_qs, u""_qs, false, true, u"k=X\r\n"_qs},
        {"missing, empty", List({u"m=1"_qs}), u""_qs, u""_qs, false, false, u"m=1\r\n"_qs},
        {"missing, empty, added", List({u"m=1"_qs}), u""_qs, u""_qs, true, true, u"m=1\r\nk=\r\n"_qs},
        {"missing", List({}), u"v"_qs, u";"_qs, false, true, u"k=v\r\n"_qs},
        {"empty removes", List({u"k=x"_qs, u"m=1"_qs}), u""_qs, u""_qs, false, true, u"m=1\r\n"_qs},
    };
    // Taken by copy, because the table is const and SetNameValue edits the list it is given.
    for (auto c : cases) {
        EXPECT_EQ(SetNameValue(c.list, u"k"_qs, c.value, c.joiner, c.addEmpty), c.changed) << c.name;
        EXPECT_EQ(c.list.Text(), c.text) << c.name;
    }
}

// Comparison is by exact case: Data and data share nothing. A single entry is its own prefix, and
// one empty entry makes the result empty.
TEST(CommonPrefix, LongestSharedStart)
{
    const struct
    {
        TStringList list;
        QString expected;
    } cases[] = {
        {List({}), u""_qs},
        {List({u"alone"_qs}), u"alone"_qs},
        {List({u"abc"_qs, u"xbc"_qs}), u""_qs},
        {List({u"abc"_qs, u""_qs, u"abd"_qs}), u""_qs},
        {List({u"Data"_qs, u"data"_qs}), u""_qs},
        {List({u"file_01"_qs, u"file_02"_qs, u"file"_qs, u"file_03"_qs}), u"file"_qs},
        {List({u"ab"_qs, u"abcd"_qs, u"abc"_qs}), u"ab"_qs},
        {List({u"abcx"_qs, u"abcy"_qs, u"abcz"_qs}), u"abc"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommonPrefix(c.list), c.expected) << c.expected.toStdString();
}

} // namespace
