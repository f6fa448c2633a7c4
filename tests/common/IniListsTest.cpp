#include "common/IniLists.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "tests/support/KeptTitleCases.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>

namespace {

const QString kSec = QStringLiteral("List");

using kvtest::Entries;

TMemIniFile IniOf(const QString& text)
{
    TMemIniFile ini;
    TStringList lines;
    lines.SetText(text);
    ini.SetStrings(lines);
    return ini;
}

TEST(StringListSection, RoundTripWithAndWithoutQuotes)
{
    TStringList list;
    for (const char* s : {"a", "b c", "", "say \"hi\""})
        list.Add(QString::fromLatin1(s));
    for (bool quote : {false, true}) {
        SCOPED_TRACE(quote);
        TMemIniFile ini;
        SaveStringList(ini, &list, kSec, quote);
        EXPECT_EQ(ini.ReadString(kSec, u"Count"_qs, {}), u"4"_qs);
        EXPECT_EQ(ini.ReadString(kSec, u"2"_qs, u"x"_qs), quote ? u"\"\""_qs : QString());
        EXPECT_EQ(ini.ReadString(kSec, u"3"_qs, {}), quote ? u"\"say \"\"hi\"\"\""_qs : u"say \"hi\""_qs);
        TStringList back;
        back.Add(u"stale"_qs);
        LoadStringList(ini, back, kSec);
        EXPECT_EQ(Entries(back), Entries(list));
    }
}

TEST(StringListSection, ReadCases)
{
    const struct
    {
        const char* name;
        const char* text;
        QStringList expected;
    } cases[] = {
        {"no Count: up to first empty", "[List]\n0=a\n1=b\n2=\n3=d\n", {u"a"_qs, u"b"_qs}},
        {"no Count: up to first missing", "[List]\n0=a\n2=c\n", {u"a"_qs}},
        {"Count with empty key inside", "[List]\nCount=2\n0=a\n1=\n", {u"a"_qs, QString()}},
        {"Count with missing key inside", "[List]\nCount=3\n0=a\n2=c\n", {u"a"_qs, QString(), u"c"_qs}},
        {"stale keys behind Count", "[List]\nCount=1\n0=a\n1=old\n", {u"a"_qs}},
        {"Count past the last key stops there", "[List]\nCount=9\n0=a\n2=c\n", {u"a"_qs, QString(), u"c"_qs}},
        {"negative Count counts", "[List]\nCount=-5\n0=a\n", {u"a"_qs}},
        {"bad Count counts", "[List]\nCount=two\n0=a\n1=b\n", {u"a"_qs, u"b"_qs}},
        {"quoted entry", "[List]\nCount=1\n0=\"C:\\a b\\x.kv\"\n", {u"C:\\a b\\x.kv"_qs}},
        {"missing section", "[Other]\n0=a\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemIniFile ini = IniOf(QString::fromLatin1(c.text));
        TStringList list;
        EXPECT_EQ(&LoadStringList(ini, list, kSec), &list);
        EXPECT_EQ(Entries(list), c.expected);
    }
}

// Any name may stand in a list, and each comes back from the file as it was: the file's reader
// trims blanks and control characters from every line and the list's reader takes a value in
// quotes for its field, so an entry either would change is written in quotes with its own
// doubled; every other entry is written as it stands, as older programs wrote it.
TEST(StringListSection, EveryNameComesBackFromTheFile)
{
    struct Case
    {
        QString entry, stored;
    } cases[] = {
        {u"plain.csv"_qs, u"plain.csv"_qs},
        {u"a b.csv"_qs, u"a b.csv"_qs},
        {u" lead.csv"_qs, u"\" lead.csv\""_qs},
        {u"trail.csv "_qs, u"\"trail.csv \""_qs},
        {u"\ttab\x01.csv\x1f"_qs, u"\"\ttab\x01.csv\x1f\""_qs},
        {u"in\x01side\x7f.csv"_qs, u"in\x01side\x7f.csv"_qs},
        // Quotes at both ends, which the list's reader would take off.
        {u"\"north.csv\""_qs, u"\"\"\"north.csv\"\"\""_qs},
        {u"\"\""_qs, u"\"\"\"\"\"\""_qs},
        {u"\"a\"\"b\""_qs, u"\"\"\"a\"\"\"\"b\"\"\""_qs},
        {u"\"x.csv\" "_qs, u"\"\"\"x.csv\"\" \""_qs},
        // Quotes that do not make one quoted field, which it leaves alone.
        {u"\"q\".csv"_qs, u"\"q\".csv"_qs},
        {u"\"north.csv"_qs, u"\"north.csv"_qs},
        {u"north.csv\""_qs, u"north.csv\""_qs},
        {u"\"a\"b\""_qs, u"\"a\"b\""_qs},
        {u"\""_qs, u"\""_qs},
        {u"say \"hi\""_qs, u"say \"hi\""_qs},
        // Characters with a meaning elsewhere in the file or in a reference.
        {u"a=b.csv"_qs, u"a=b.csv"_qs},
        {u"=x.csv"_qs, u"=x.csv"_qs},
        {u";x.csv"_qs, u";x.csv"_qs},
        {u"[x]"_qs, u"[x]"_qs},
        {u"pack.zip|in.csv"_qs, u"pack.zip|in.csv"_qs},
        {u"\"pack.zip\"|\"in.csv\""_qs, u"\"pack.zip\"|\"in.csv\""_qs},
        {u"./x\\y.csv"_qs, u"./x\\y.csv"_qs},
        {u"\"C:\\a b\\x.kv\""_qs, u"\"\"\"C:\\a b\\x.kv\"\"\""_qs},
        {u"a,b c.csv"_qs, u"a,b c.csv"_qs},
        {u"Strömung.csv"_qs, u"Strömung.csv"_qs},
        {QString(), QString()},
    };
    kvtest::TempDir dir;
    const QString path = dir.File(u"list.ini"_qs);
    TStringList list;
    for (const auto& c : cases)
        list.Add(c.entry);
    {
        TMemIniFile ini(path);
        SaveStringList(ini, &list, kSec, false);
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(ini.ReadString(kSec, QString::number(i), u"<missing>"_qs), cases[i].stored) << i;
            EXPECT_EQ(StoredListEntry(cases[i].entry), cases[i].stored) << i;
            EXPECT_EQ(ReadListEntry(cases[i].stored), cases[i].entry) << i;
        }
        ini.SetEncoding(TEncoding::UTF8());
        ASSERT_TRUE(ini.UpdateFile());
    }
    TStringList back;
    LoadStringList(TMemIniFile(path), back, kSec);
    EXPECT_EQ(Entries(back), Entries(list));
}

// Lines of older files, written by older programs or by hand, read as they always did: a value
// in quotes loses them when it is one quoted field, any other value stands as it is.
TEST(StringListSection, LinesOfOlderFilesReadAsBefore)
{
    const struct
    {
        const char* line;
        QString entry;
    } cases[] = {
        {"0=weather.csv", u"weather.csv"_qs},
        {"0=\"C:\\a b\\x.kv\"", u"C:\\a b\\x.kv"_qs},
        {"0=\" lead.csv\"", u" lead.csv"_qs},
        {"0=\"trail.csv \"", u"trail.csv "_qs},
        {"0=  spaced.csv  ", u"spaced.csv"_qs},
        {"0=\"\"", QString()},
        {"0=\"q\".csv", u"\"q\".csv"_qs},
        {"0=\"a\"b\"", u"\"a\"b\""_qs},
        {"0=\"a\",\"b\"", u"\"a\",\"b\""_qs},
        {"0=\"x,y.csv\"", u"x,y.csv"_qs},
        {"0=\"", u"\""_qs},
        {"0=say \"hi\"", u"say \"hi\""_qs},
        {"0=..\\data\\run1.csv", u"..\\data\\run1.csv"_qs},
        {"0=pack.lzh|run.csv", u"pack.lzh|run.csv"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TMemIniFile ini = IniOf(u"[List]\nCount=1\n"_qs + QString::fromLatin1(c.line) + u"\n"_qs);
        TStringList list;
        LoadStringList(ini, list, kSec);
        EXPECT_EQ(Entries(list), QStringList{c.entry});
    }
}

// A single value (a title, a file pattern) written and read through the file comes back as it
// was, blanks and quotes at its ends included; what older files hold without those reads as
// it did, a value in quotes keeping them.
TEST(ValueKey, EveryValueComesBackFromTheFileAndOlderLinesReadAsBefore)
{
    const QString kanji = QString::fromUtf16(u"\U00020BB7");
    const struct
    {
        QString value, stored;
    } cases[] = {
        {u"plain"_qs, u"plain"_qs},
        {u"  lead"_qs, u"\"  lead\""_qs},
        {u"trail  "_qs, u"\"trail  \""_qs},
        {u"\tboth\x01"_qs, u"\"\tboth\x01\""_qs},
        {u"  lea*.csv"_qs, u"\"  lea*.csv\""_qs},
        {u" %FILE% "_qs, u"\" %FILE% \""_qs},
        {kanji + u" "_qs, u"\""_qs + kanji + u" \""_qs},
        // Quotes at the ends are kept as they stand unless they would be taken for the form.
        {u"\"Run 5\""_qs, u"\"Run 5\""_qs},
        {u"\"\""_qs, u"\"\""_qs},
        {u"\""_qs, u"\""_qs},
        {u"\" a\""_qs, u"\"\"\" a\"\"\""_qs},
        {u"\"\"\" a\"\"\""_qs, u"\"\"\"\"\"\"\" a\"\"\"\"\"\"\""_qs},
        {u"say \"hi\""_qs, u"say \"hi\""_qs},
        {u"a, b"_qs, u"a, b"_qs},
        {QString(), QString()},
    };
    kvtest::TempDir dir;
    const QString path = dir.File(u"values.ini"_qs);
    {
        TMemIniFile ini(path);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(i);
            WriteValueKey(ini, kSec, QString::number(i), cases[i].value);
            EXPECT_EQ(ini.ReadString(kSec, QString::number(i), u"<missing>"_qs), cases[i].stored);
            EXPECT_EQ(StoredValue(cases[i].value), cases[i].stored);
            EXPECT_EQ(ReadStoredValue(cases[i].stored), cases[i].value);
        }
        ini.SetEncoding(TEncoding::UTF8());
        ASSERT_TRUE(ini.UpdateFile());
    }
    const TMemIniFile back(path);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(ReadValueKey(back, kSec, QString::number(i), u"<missing>"_qs), cases[i].value) << i;
    EXPECT_EQ(ReadValueKey(back, kSec, u"absent"_qs, u"\" d \""_qs), u"\" d \""_qs) << "the default as given";

    // Lines written by older programs or by hand.
    const struct
    {
        const char* line;
        QString value;
    } older[] = {
        {"v=weather", u"weather"_qs},
        {"v=  spaced  ", u"spaced"_qs},
        {"v=\"quoted\"", u"\"quoted\""_qs},
        {"v=\"x\",\"y\"", u"\"x\",\"y\""_qs},
        {"v=\"\"", u"\"\""_qs},
        {"v=", QString()},
    };
    for (const auto& c : older) {
        SCOPED_TRACE(c.line);
        const TMemIniFile ini = IniOf(u"[List]\n"_qs + QString::fromLatin1(c.line) + u"\n"_qs);
        EXPECT_EQ(ReadValueKey(ini, kSec, u"v"_qs, u"<missing>"_qs), c.value);
    }
}

TEST(StringListSection, NoListWritesNothingAndLongerOldListStays)
{
    TMemIniFile ini = IniOf(u"[List]\nCount=3\n0=a\n1=b\n2=c\n"_qs);
    SaveStringList(ini, nullptr, kSec, false);
    EXPECT_EQ(ini.ReadString(kSec, u"Count"_qs, {}), u"3"_qs);
    TStringList one;
    one.Add(u"z"_qs);
    SaveStringList(ini, &one, kSec, false);
    EXPECT_EQ(ini.ReadString(kSec, u"2"_qs, {}), u"c"_qs);
    TStringList back;
    LoadStringList(ini, back, kSec);
    EXPECT_EQ(Entries(back), QStringList{u"z"_qs});
}

TEST(StringListSection, HugeCountDoesNotRunAway)
{
    TMemIniFile ini = IniOf(u"[List]\nCount=2000000000\n0=a\n"_qs);
    TStringList list;
    LoadStringList(ini, list, kSec);
    ASSERT_GE(list.Count(), 1);
    EXPECT_EQ(list[0], u"a"_qs);
    EXPECT_LE(list.Count(), 1000000);
    // Not even a million empty entries: a project would try to open each one as a data file.
    EXPECT_EQ(list.Count(), 1);
    // A damaged key far out still cannot make more than the bound.
    ini = IniOf(u"[List]\nCount=2000000000\n0=a\n1999999999=z\n"_qs);
    LoadStringList(ini, list, kSec);
    EXPECT_EQ(list.Count(), 1000000);
}

TEST(HeaderWidths, RoundTripDefaultsAndBadEntries)
{
    kvtest::EnsureApp();
    QStandardItemModel model(1, 3);
    QHeaderView header(Qt::Horizontal);
    header.setObjectName(u"HeaderBlk"_qs);
    header.setModel(&model);
    header.setMinimumSectionSize(1);
    header.resizeSection(0, 40);
    header.resizeSection(1, 50);
    header.resizeSection(2, 60);

    TMemIniFile ini;
    SaveHeaderWidths(ini, header, {}, {});
    EXPECT_EQ(ini.ReadString(u"HeaderBlk"_qs, u"HeaderBlkWidths"_qs, {}), u"40,50,60"_qs);

    // A non-number leaves its section alone; surplus entries are ignored.
    ini.WriteString(u"Win"_qs, u"HeaderWidthsBlk"_qs, u"70,x,90,100"_qs);
    LoadHeaderWidths(ini, header, u"Win"_qs, u"HeaderWidthsBlk"_qs);
    EXPECT_EQ(header.sectionSize(0), 70);
    EXPECT_EQ(header.sectionSize(1), 50);
    EXPECT_EQ(header.sectionSize(2), 90);

    // Fewer entries, or none at all, keep the rest.
    ini.WriteString(u"Win"_qs, u"Short"_qs, u"33"_qs);
    LoadHeaderWidths(ini, header, u"Win"_qs, u"Short"_qs);
    LoadHeaderWidths(ini, header, u"Missing"_qs, {});
    EXPECT_EQ(header.sectionSize(0), 33);
    EXPECT_EQ(header.sectionSize(1), 50);
    EXPECT_EQ(header.sectionSize(2), 90);
}

} // namespace

// What a project keeps of a data file's title, and what it says of it, for every title of the
// shared table; without the flags asked for, the kept text is the same.
TEST(KeptTitle, EachTitleIsKeptHeldAndCutBetweenCharacters)
{
    for (const kvtest::TKeptTitleCase& c : kvtest::KeptTitleCases()) {
        SCOPED_TRACE(c.What);
        bool replaced = !c.Replaced;
        bool cut = !c.Cut;
        EXPECT_EQ(KeptTitleText(c.Title, &replaced, &cut), c.Kept);
        EXPECT_EQ(replaced, c.Replaced);
        EXPECT_EQ(cut, c.Cut);
        EXPECT_EQ(KeptTitleText(c.Title), c.Kept);
    }
}
