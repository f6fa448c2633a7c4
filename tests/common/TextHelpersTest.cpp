/*
 * Checks the text helpers behind menus and settings: captions made from paths, lists of recent
 * items, strict number reading, and whether an ini file fits the ANSI code page. Most tests run a
 * table of cases through one helper, with a fresh action, list or ini file for each case so that
 * no result leaks into the next. Whatever a helper would take from its surroundings is fixed
 * first: text width by CharWidth, number format and code page by scoped objects that end with
 * their block.
 */
#include "common/TextHelpers.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QStringList>

namespace {

using kvtest::Entries;

// One pixel per character keeps the expected widths readable.
int CharWidth(const QString& text)
{
    return static_cast<int>(text.size());
}

using kvtest::ScopedAnsi;

// The number is written in hexadecimal with the & before its first digit: 11 gives "&B" and 16
// gives "&10". Ampersands in the path are doubled in the caption, where a single one would mark a
// shortcut key, but stay single in the hint.
TEST(SetPathCaption, NumbersTheEntryEscapesAmpersandsAndKeepsThePathAsHint)
{
    // Measuring with the application font, as the last check does, needs a running application
    // object.
    kvtest::EnsureApp();
    const struct
    {
        int number;
        QString path;
        QString caption;
        QString hint;
    } cases[] = {
        {11, u"C:\\A&B\\x.kvx"_qs, u"&B C:\\A&&B\\x.kvx"_qs, u"C:\\A&B\\x.kvx"_qs},
        {0, u"/home/u/A&B/x.kvx"_qs, u"&0 /home/u/A&&B/x.kvx"_qs, u"/home/u/A&B/x.kvx"_qs},
        {9, u"/p/x"_qs, u"&9 /p/x"_qs, u"/p/x"_qs},
        {10, u"/p/x"_qs, u"&A /p/x"_qs, u"/p/x"_qs},
        {15, u"/p/x"_qs, u"&F /p/x"_qs, u"/p/x"_qs},
        {16, u"/p/x"_qs, u"&10 /p/x"_qs, u"/p/x"_qs},
        // A trailing separator is not shown but stays in the hint.
        {1, u"C:\\Data\\"_qs, u"&1 C:\\Data"_qs, u"C:\\Data\\"_qs},
        {2, u"/data/dir/"_qs, u"&2 /data/dir"_qs, u"/data/dir/"_qs},
    };
    for (const auto& c : cases) {
        QAction action;
        // Hidden beforehand, so that the visibility check below proves the call itself shows the
        // action.
        action.setVisible(false);
        // A width of 360 is far beyond these paths at one unit a character, so nothing is
        // shortened here.
        SetPathCaption(&action, c.path, c.number, 360, CharWidth, true);
        EXPECT_EQ(action.text(), c.caption) << c.path.toStdString();
        EXPECT_EQ(action.statusTip(), c.hint);
        EXPECT_EQ(action.toolTip(), c.hint);
        EXPECT_TRUE(action.isVisible());
    }

    // Without a width function the application font measures; a short path fits.
    QAction action;
    SetPathCaption(&action, u"/a/b.kvx"_qs, 3, 360, {}, true);
    EXPECT_EQ(action.text(), u"&3 /a/b.kvx"_qs);
}

// The root stays while the folders after it give way to "...", then the root goes too, and at last
// the bare name is left. For the 26 characters of the first path, dropping "Data" gives 3 + 4 + 6
// + 5 + 7 = 25, which just fits a width of 25; at 12 even "C:\...\run.csv" with its 14 is too
// long, so "...\run.csv" with 11 is taken.
TEST(SetPathCaption, LeadingFoldersGiveWayUntilThePathFits)
{
    kvtest::EnsureApp();
    const struct
    {
        QString path;
        // Counts the path part only: 26 is enough for a path of 26 characters, although "&0 "
        // comes on top.
        int width;
        QString shown;
    } cases[] = {
        {u"C:\\Data\\Tests\\2019\\run.csv"_qs, 26, u"C:\\Data\\Tests\\2019\\run.csv"_qs},
        {u"C:\\Data\\Tests\\2019\\run.csv"_qs, 25, u"C:\\...\\Tests\\2019\\run.csv"_qs},
        {u"C:\\Data\\Tests\\2019\\run.csv"_qs, 20, u"C:\\...\\2019\\run.csv"_qs},
        {u"C:\\Data\\Tests\\2019\\run.csv"_qs, 14, u"C:\\...\\run.csv"_qs},
        {u"C:\\Data\\Tests\\2019\\run.csv"_qs, 12, u"...\\run.csv"_qs},
        {u"C:\\Data\\Tests\\2019\\run.csv"_qs, 10, u"run.csv"_qs},
        {u"C:\\Data\\Tests\\2019\\run.csv"_qs, 1, u"run.csv"_qs}, // the name itself is never cut
        {u"/home/u/data/run.csv"_qs, 19, u"/.../u/data/run.csv"_qs},
        {u"/home/u/data/run.csv"_qs, 17, u"/.../data/run.csv"_qs},
        {u"/home/u/data/run.csv"_qs, 12, u"/.../run.csv"_qs},
        {u"/home/u/data/run.csv"_qs, 11, u".../run.csv"_qs},
        {u"/home/u/data/run.csv"_qs, 5, u"run.csv"_qs},
        {u"/run.csv"_qs, 1, u"run.csv"_qs},
        {u"C:\\run.csv"_qs, 1, u"run.csv"_qs},
        {u"\\\\server\\share\\run.csv"_qs, 12, u"\\...\\run.csv"_qs},
    };
    for (const auto& c : cases) {
        QAction action;
        SetPathCaption(&action, c.path, 0, c.width, CharWidth, true);
        EXPECT_EQ(action.text(), u"&0 "_qs + c.shown) << c.path.toStdString() << " in " << c.width;
    }
}

// The three dots count towards the width: 5 leaves room for two letters. They are never cut
// themselves, so a width of 1 still shows all three.
TEST(SetPathCaption, WithoutPathShorteningTheEndIsCut)
{
    kvtest::EnsureApp();
    const struct
    {
        int width;
        QString shown;
    } cases[] = {{6, u"abcdef"_qs}, {5, u"ab..."_qs}, {3, u"..."_qs}, {1, u"..."_qs}};
    for (const auto& c : cases) {
        QAction action;
        SetPathCaption(&action, u"abcdef"_qs, 1, c.width, CharWidth, false);
        EXPECT_EQ(action.text(), u"&1 "_qs + c.shown) << c.width;
    }
}

// The end is cut a character at a time: a surrogate pair goes whole, never half of it.
TEST(SetPathCaption, TheEndIsCutBetweenCharacters)
{
    kvtest::EnsureApp();
    const QString kanji = QString::fromUtf16(u"\U00020BB7");
    const QString path = u"ab"_qs + kanji + kanji + u"c"_qs; // seven UTF-16 units
    // The width counts UTF-16 units: in 6 a cut inside the first pair would fit, yet the cut
    // falls before the pair.
    const struct
    {
        // Keeping the first pair whole would take 2 + 2 + 3 = 7 units, so a width of 6 gives the
        // same text as 5.
        int width;
        QString shown;
    } fitted[] = {{7, path}, {6, u"ab..."_qs}, {5, u"ab..."_qs}, {4, u"a..."_qs}};
    for (const auto& c : fitted) {
        QAction action;
        SetPathCaption(&action, path, 1, c.width, CharWidth, false);
        EXPECT_EQ(action.text(), u"&1 "_qs + c.shown) << c.width;
    }
}

TEST(AddRecentItem, MovesOrInsertsAtTheTopAndTrims)
{
    const QStringList ten = {u"0"_qs, u"1"_qs, u"2"_qs, u"Three.kvx"_qs, u"4"_qs,
                             u"5"_qs, u"6"_qs, u"7"_qs, u"8"_qs,         u"9"_qs};
    // AddRecentItem changes the list it is given, so each group of checks starts from a new copy
    // of the ten.
    auto make = [&] {
        TStringList list;
        for (const QString& s : ten)
            list.Add(s);
        return list;
    };

    TStringList list = make();
    // An item already in the list moves up instead of being added twice: the three before it shift
    // down by one and the count stays ten.
    EXPECT_EQ(AddRecentItem(list, u"Three.kvx"_qs, 10), u"Three.kvx"_qs);
    EXPECT_EQ(Entries(list), (QStringList{u"Three.kvx"_qs, u"0"_qs, u"1"_qs, u"2"_qs, u"4"_qs, u"5"_qs,
                                          u"6"_qs, u"7"_qs, u"8"_qs, u"9"_qs}));

    list = make();
    // A new item makes eleven for a moment, and the oldest, "9", drops off the end.
    AddRecentItem(list, u"new"_qs, 10);
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list[0], u"new"_qs);
    EXPECT_EQ(list[9], u"8"_qs);

    // Paths that differ only in letter case are two files, even in a list that ignores case.
    list = make();
    // A search by the list's own rule would now find "Three.kvx" and move it. The new spelling is
    // inserted instead, which pushes the old one from index 3 to 4.
    list.SetCaseSensitive(false);
    EXPECT_EQ(AddRecentItem(list, u"THREE.KVX"_qs, 10), u"THREE.KVX"_qs);
    EXPECT_EQ(list[0], u"THREE.KVX"_qs);
    EXPECT_EQ(list[4], u"Three.kvx"_qs);
    EXPECT_EQ(list.Count(), 10);
    TStringList runs;
    runs.Add(u"/data/run.kvx"_qs);
    runs.Add(u"/data/other.kvx"_qs);
    // Run.kvx goes in above run.kvx as a separate entry; the next call only moves other.kvx from
    // the end to the top, so three entries remain.
    AddRecentItem(runs, u"/data/Run.kvx"_qs, 10);
    AddRecentItem(runs, u"/data/other.kvx"_qs, 10);
    EXPECT_EQ(Entries(runs), (QStringList{u"/data/other.kvx"_qs, u"/data/Run.kvx"_qs, u"/data/run.kvx"_qs}));

    list = make();
    // An empty item leaves the list wholly alone: not even the limit of 3 is applied, and all ten
    // stay.
    AddRecentItem(list, u""_qs, 3);
    EXPECT_EQ(Entries(list), ten);

    list = make();
    AddRecentItem(list, u"x"_qs, 3);
    EXPECT_EQ(Entries(list), (QStringList{u"x"_qs, u"0"_qs, u"1"_qs}));
    AddRecentItem(list, u"y"_qs, 0); // no limit
    EXPECT_EQ(list.Count(), 4);
}

// A project whose history claims a huge count brings a list of that length: one new item
// leaves the newest entries and nothing of the rest, at once.
TEST(AddRecentItem, TrimsAHugeListToItsLength)
{
    TStringList list;
    for (int i = 0; i < 300000; ++i)
        list.Add(QString::number(i));
    // The new item takes one of the 16 places, so the old entries 0 to 14 fill the other 15.
    AddRecentItem(list, u"new"_qs, 16);
    ASSERT_EQ(list.Count(), 16);
    EXPECT_EQ(list[0], u"new"_qs);
    EXPECT_EQ(list[15], u"14"_qs);
}

TEST(StrToFloatStrict, AcceptsPlainDecimalNumbersOnly)
{
    // Fixes the point as decimal separator, whatever the settings were before the test.
    TScopedFormatSettings point(InvariantFormatSettings());
    const struct
    {
        QString text;
        // The fallback handed to the helper is -1, so -1 here means the text is refused; no
        // accepted case has that value. Blanks are allowed around a number but not inside it.
        double expected;
    } cases[] = {
        {u"12"_qs, 12},      {u" -1.5e+3 "_qs, -1500},
        {u"\t+2\r\n"_qs, 2}, {u".5"_qs, 0.5},
        {u"5."_qs, 5},       {u"1e-3"_qs, 0.001},
        {u"1,000"_qs, -1},   {u"1e5e2"_qs, -1},
        {u"1+2"_qs, -1},     {u"--1"_qs, -1},
        {u"abc"_qs, -1},     {u"0x10"_qs, -1},
        {u"$10"_qs, -1},     {u"1 000"_qs, -1},
        {u""_qs, -1},        {u"   "_qs, -1},
        {u"-"_qs, -1},       {u"."_qs, -1},
        {u"1e"_qs, -1},      {u"1.2.3"_qs, -1},
        {u"1e5.2"_qs, -1}, // passes the character check, fails the conversion
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StrToFloatStrict(c.text, -1), c.expected) << c.text.toStdString();
}

TEST(StrToFloatStrict, FollowsTheProgramWideDecimalSeparator)
{
    TFormatSettings comma = InvariantFormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    // The point is now the thousand separator, yet "1.5" is still refused: grouping is not
    // accepted in any form.
    comma.ThousandSeparator = QLatin1Char('.');
    TScopedFormatSettings scoped(comma);
    EXPECT_DOUBLE_EQ(StrToFloatStrict(u"1.5"_qs, -1), -1);
    EXPECT_DOUBLE_EQ(StrToFloatStrict(u"1,5"_qs, -1), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatStrict(u"-2,5E1"_qs, -1), -25);
}

// Section, key and value are tested one at a time, as a single foreign letter in any of them is
// enough. The answer hangs on the code page and not on the text alone: the same Japanese value
// fits 932 but not 1252.
TEST(IniNeedsUnicode, TrueWhenALineLeavesTheAnsiCodePage)
{
    const struct
    {
        const char* name;
        int ansi;
        QString section;
        QString key;
        QString value;
        bool expected;
    } cases[] = {
        {"ASCII", 1252, u"s"_qs, u"k"_qs, u"plain text"_qs, false},
        {"Western letter", 1252, u"s"_qs, u"k"_qs, u"café"_qs, false},
        {"Greek value", 1252, u"s"_qs, u"k"_qs, u"α"_qs, true},
        {"Greek key", 1252, u"s"_qs, u"α"_qs, u"x"_qs, true},
        {"Greek section", 1252, u"α"_qs, u"k"_qs, u"x"_qs, true},
        {"Japanese under 932", 932, u"s"_qs, u"k"_qs, u"日本語"_qs, false},
        {"Japanese under 1252", 1252, u"s"_qs, u"k"_qs, u"日本語"_qs, true},
    };
    for (const auto& c : cases) {
        // Must be in place before the question is asked, and gives the former code page back at
        // the end of each round.
        ScopedAnsi ansi(c.ansi);
        TMemIniFile ini;
        // A plain entry comes first, so a check that looked at the first section only would miss
        // the one that decides.
        ini.WriteString(u"first"_qs, u"a"_qs, u"1"_qs);
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(IniNeedsUnicode(ini), c.expected) << c.name;
    }
    // With no lines at all there is nothing that could fall outside the code page, so the answer
    // is false.
    EXPECT_FALSE(IniNeedsUnicode(TMemIniFile()));
}

} // namespace
