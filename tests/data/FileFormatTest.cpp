/*
 * Exercises the record that describes how a data file is read: storing it in section "FormFile" of
 * a project, reading it back, checking a stored one for faults, deriving one from a path, cutting
 * a line into cells, and loading text from a file, the clipboard or a stream. Assign puts a flat
 * TStored into a record and StoredOf takes one out, so a test compares the stored fields in one
 * step and a failure prints them all. Tests that read or derive a record usually start it from
 * Earlier(), whose values differ from the defaults, so a field the code forgets to reset shows up.
 * Most tests loop over a table of cases, with SCOPED_TRACE or a message naming the one that
 * failed.
 */
#include "data/FileFormat.h"

#include "DataFakes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "sheet/Workbook.h"
#include "tests/support/StringListEntries.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QStringList>

#include <ostream>

namespace {

// The fields a project stores in section "FormFile".
struct TStored
{
    // These initial values are what ReadFileFormat must give a field whose key is absent, not what
    // the record's constructor gives: the constructor leaves iniBlockName and valueType empty, so
    // its test clears both before comparing.
    int Type = 0;
    QString WildCard;
    QString iniBlockName = QStringLiteral("%FILE%");
    int DummyLine = 0;
    int LineStep = 1;
    int LineMax = -5000;
    QString SkipChar;
    int BlockMin = 0;
    int BlockMax = 0;
    bool VisibleOnly = true;
    bool ReverseCell = false;
    QStringList csvBlockCol;
    QStringList valueType{QStringLiteral("0")};

    // Being defaulted, the comparison takes in a newly added member by itself; PrintTo, StoredOf
    // and Assign have to be extended by hand along with it.
    friend bool operator==(const TStored&, const TStored&) = default;
    // GoogleTest finds this by argument-dependent lookup when an EXPECT_EQ on two TStored fails.
    // The lists are joined with a bar, so an entry that contains a comma is still told apart from
    // two entries.
    friend void PrintTo(const TStored& s, std::ostream* os)
    {
        *os << "Type=" << s.Type << " WildCard=" << s.WildCard.toStdString()
            << " iniBlockName=" << s.iniBlockName.toStdString() << " DummyLine=" << s.DummyLine
            << " LineStep=" << s.LineStep << " LineMax=" << s.LineMax
            << " SkipChar=" << s.SkipChar.toStdString() << " BlockMin=" << s.BlockMin
            << " BlockMax=" << s.BlockMax << " VisibleOnly=" << s.VisibleOnly
            << " ReverseCell=" << s.ReverseCell << " csvBlockCol=[" << s.csvBlockCol.join(u'|').toStdString()
            << "] valueType=[" << s.valueType.join(u'|').toStdString() << "]";
    }
};

// Takes a snapshot: the two list objects are copied out as plain string lists, so later changes to
// the record don't reach the result. Both list pointers are dereferenced and must not be null.
TStored StoredOf(const TDataFileFormat& f)
{
    // The values are matched to the members of TStored by position. BlockMin and BlockMax, or two
    // neighbouring flags, could be swapped here without a compile error, so keep the order of the
    // declaration.
    return {f.Type,        f.WildCard,           f.iniBlockName,    f.DummyLine, f.LineStep,
            f.LineMax,     f.SkipChar,           f.BlockMin,        f.BlockMax,  f.VisibleOnly,
            f.ReverseCell, kvtest::Entries(*f.csvBlockCol), kvtest::Entries(*f.valueType)};
}

// The reverse of StoredOf. It touches the stored fields alone: NameRow, DataDir, ProjectName,
// DataFileName, LinesSource and Lines keep what they had, so a test that cares about them sets
// them separately.
void Assign(TDataFileFormat& f, const TStored& s)
{
    f.Type = s.Type;
    f.WildCard = s.WildCard;
    f.iniBlockName = s.iniBlockName;
    f.DummyLine = s.DummyLine;
    f.LineStep = s.LineStep;
    f.LineMax = s.LineMax;
    f.SkipChar = s.SkipChar;
    f.BlockMin = s.BlockMin;
    f.BlockMax = s.BlockMax;
    f.VisibleOnly = s.VisibleOnly;
    f.ReverseCell = s.ReverseCell;
    // The entries are replaced inside the lists the record already owns; the list objects
    // themselves are not exchanged.
    kvtest::SetEntries(*f.csvBlockCol, s.csvBlockCol);
    kvtest::SetEntries(*f.valueType, s.valueType);
}

// Values no default has, as an earlier project would leave them.
TStored Earlier()
{
    // Also positional. OtherTypesKeysStayInTheSection repeats some of these values as literals
    // ("#", "77", "4" and "1,0"), so a change here has to be made there too.
    return {3,
            QStringLiteral("old*.txt"),
            QStringLiteral("old"),
            9,
            4,
            77,
            QStringLiteral("#"),
            2,
            6,
            false,
            true,
            {QStringLiteral("4")},
            {QStringLiteral("1"), QStringLiteral("0")}};
}

// The document as one text, so a failure prints readably.
std::string IniText(const TMemIniFile& ini)
{
    // The lines come from the document in memory, so the order of the keys and the empty line
    // after the section are part of what a test compares.
    TStringList lines;
    ini.GetStrings(lines);
    return kvtest::Entries(lines).join(u'\n').toStdString();
}

// Gives the document its content from lines without a file on disk, and returns the same document.
// An empty list of lines stands for a project that has no section at all.
TMemIniFile& Fill(TMemIniFile& ini, const QStringList& lines)
{
    TStringList list;
    kvtest::SetEntries(list, lines);
    ini.SetStrings(list);
    return ini;
}

// ReadFileFormat is expected to take DataDir ("/nowhere/projects/") and ProjectName ("run.kvx")
// from the document's path, so the text of this path matters although no such file has to exist.
const QString ProjectPath = QStringLiteral("/nowhere/projects/run.kvx");

} // namespace

// A new record owns an empty workbook from the start, while Lines stays null until something is
// loaded. Code that uses Lines therefore needs a load first, and code that uses Workbook does not.
TEST(DataFileFormat, ConstructorGivesEveryFieldItsDefault)
{
    TDataFileFormat f;
    TStored expected;
    // Here the constructor and ReadFileFormat differ: reading a project without these keys gives
    // "%FILE%" and a single "0" instead of two empty values.
    expected.iniBlockName.clear();
    expected.valueType.clear();
    EXPECT_EQ(StoredOf(f), expected);
    EXPECT_EQ(f.NameRow, 1);
    EXPECT_TRUE(f.LinesSource.isEmpty());
    EXPECT_TRUE(f.DataDir.isEmpty());
    EXPECT_TRUE(f.ProjectName.isEmpty());
    EXPECT_TRUE(f.DataFileName.isEmpty());
    // An assertion, not an expectation, because the next line dereferences the pointer.
    ASSERT_NE(f.Workbook, nullptr);
    EXPECT_EQ(f.Workbook->GetSheetCount(), 0);
    EXPECT_EQ(f.Lines, nullptr);
}

// Reads each small project over a record full of older values and compares the whole result. The
// Type read decides which further keys count; a key that belongs to another type may be present in
// the section and must have no effect.
TEST(ReadFileFormat, KeysAndDefaults)
{
    // Builds an expected result as the read defaults plus the changes named in the case, so a row
    // of the table states just what its keys alter.
    const auto with = [](auto change) {
        TStored s;
        change(s);
        return s;
    };
    const struct
    {
        const char* What;
        QStringList Ini;
        TStored Expected;
        // The name row the record holds afterwards: it had 5, which stays unless a fixed-column
        // project gives its own.
        int NameRow = 5;
    } cases[] = {
        // Nothing of the project read before survives: the type-specific fields too start
        // from their defaults.
        {"no section at all", {}, {}},
        {"empty section", {"[FormFile]"}, {}},
        {"a book project with only its type", {"[FormFile]", "Type=2"}, with([](TStored& s) {
             s.Type = 2;
             // The default of iniBlockName depends on the type: a book gets the sheet name added
             // when the key is missing. A key that is present but empty stays empty, as the later
             // book case shows.
             s.iniBlockName = QStringLiteral("%FILE%[%SHEET%]");
         })},
        {"block columns are cleaned",
         {"[FormFile]", "Type=1", "csvBlockCol=\" 3\",x,0,2"},
         with([](TStored& s) {
             s.Type = 1;
             // The value is split as a quoted, comma-separated list and then cleaned: " 3" loses
             // its blank, "x" is no number and 0 is not positive, which leaves 3 and 2 in their
             // order.
             s.csvBlockCol = {QStringLiteral("3"), QStringLiteral("2")};
         })},
        {"a present empty valueType is an empty list",
         {"[FormFile]", "Type=1", "valueType="},
         with([](TStored& s) {
             s.Type = 1;
             // A missing valueType gives the single entry "0"; a present one without text gives no
             // entries. The two must not be confused.
             s.valueType.clear();
         })},
        {"one empty entry", {"[FormFile]", "Type=4", "valueType=\"\""}, with([](TStored& s) {
             s.Type = 4;
             // A pair of quotes is how a list with one empty entry is told from a list with none.
             s.valueType = {QString()};
         })},
        {"fixed columns read their own keys only",
         {"[FormFile]", "Type=0", "SkipChar=#;", "BlockMin=1", "BlockMax=4", "valueType=1,1", "LineMax=9",
          "VisibleOnly=0"},
         with([](TStored& s) {
             // The section also holds valueType, LineMax and VisibleOnly, yet the expected record
             // keeps their defaults ("0", -5000 and true), because type 0 does not read them.
             s.SkipChar = QStringLiteral("#;");
             s.BlockMin = 1;
             s.BlockMax = 4;
         })},
        {"a fixed-column project gives its name row", {"[FormFile]", "Type=0", "NameRow=2"}, {}, 2},
        {"a name row of 1 reads no title line", {"[FormFile]", "Type=0", "NameRow=1"}, {}, 1},
        {"a name row that is no integer is left as it was", {"[FormFile]", "Type=0", "NameRow=two"}, {}},
        {"other types leave the name row alone", {"[FormFile]", "Type=1", "NameRow=2"},
         with([](TStored& s) { s.Type = 1; })},
        {"a book reads the flags and the column keys",
         {"[FormFile]", "Type=2", "VisibleOnly=0", "ReverseCell=5", "valueType=0,1", "csvBlockCol=2",
          "LineMax=10", "SkipChar=#", "iniBlockName="},
         with([](TStored& s) {
             s.Type = 2;
             s.iniBlockName.clear();
             s.VisibleOnly = false;
             // A flag is true for a number other than 0 and 1 too, here 5. SkipChar is also in
             // this section but belongs to fixed columns, so it stays empty.
             s.ReverseCell = true;
             s.valueType = {QStringLiteral("0"), QStringLiteral("1")};
             s.csvBlockCol = {QStringLiteral("2")};
             s.LineMax = 10;
         })},
        {"an unknown type reads the common keys only",
         {"[FormFile]", "Type=7", "WildCard=*.dat", "DummyLine=3", "LineStep=2", "SkipChar=#", "LineMax=1",
          "valueType=5"},
         with([](TStored& s) {
             s.Type = 7;
             s.WildCard = QStringLiteral("*.dat");
             s.DummyLine = 3;
             // SkipChar, LineMax and valueType stand in the section as well and are passed over:
             // for a type it does not know, the reader takes the common keys and stops.
             s.LineStep = 2;
         })},
        {"texts that are no integers give the defaults",
         {"[FormFile]", "Type=5", "DummyLine=x", "LineStep=", "LineMax=1.5", "BlockMin=3"},
         with([](TStored& s) { s.Type = 5; })},
        {"a broken type is type 0", {"[FormFile]", "Type=one", "BlockMax=2"}, with([](TStored& s) {
             // BlockMax belongs to fixed columns, so its being read proves that the unreadable
             // type fell back to 0 before the type-specific keys were chosen.
             s.BlockMax = 2;
         })},
        {"hexadecimal integers", {"[FormFile]", "Type=$3", "DummyLine=0x10"}, with([](TStored& s) {
             s.Type = 3;
             // Both prefixes for hexadecimal are accepted: $3 is 3 and 0x10 is 16.
             s.DummyLine = 16;
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Fresh fakes for each case, so the recorded template calls checked at the end of the loop
        // belong to this read alone.
        kvtest::TDataFakesScope services;
        TMemIniFile ini(ProjectPath);
        Fill(ini, c.Ini);
        TDataFileFormat f;
        // Every stored field starts at a value that is not its default. A field the reader skips
        // instead of resetting would come out as 9, "#" or the like and fail the comparison.
        Assign(f, Earlier());
        f.NameRow = 5;
        f.DataFileName = QStringLiteral("/d/a.csv");
        f.LinesSource = QStringLiteral("/d/a.csv");
        // An empty but non-null set of lines, so the check after the read can tell that loaded
        // lines were not dropped.
        f.Lines = std::make_unique<TTextLines>();
        ReadFileFormat(f, ini, &services.Selection);
        EXPECT_EQ(StoredOf(f), c.Expected);
        EXPECT_EQ(f.DataDir, QStringLiteral("/nowhere/projects/"));
        EXPECT_EQ(f.ProjectName, QStringLiteral("run.kvx"));
        EXPECT_EQ(f.NameRow, c.NameRow);
        // What the project file does not hold stays as it was.
        EXPECT_EQ(f.DataFileName, QStringLiteral("/d/a.csv"));
        EXPECT_EQ(f.LinesSource, QStringLiteral("/d/a.csv"));
        EXPECT_NE(f.Lines, nullptr);
        // Reading a project resets the template selection once, from the same document, and never
        // writes it. The size is asserted first because element 0 is used right after.
        ASSERT_EQ(services.Selection.TemplateResets.size(), 1u);
        EXPECT_EQ(services.Selection.TemplateResets[0], &ini);
        EXPECT_TRUE(services.Selection.TemplateWrites.empty());
    }
}

// Compares the whole text of the section, so a key that is added, dropped or moved for a type
// fails here. The type-specific keys follow the common ones, and a type outside the known ones
// writes the common keys alone.
TEST(WriteFileFormat, KeysInOrderByType)
{
    const QStringList common{"[FormFile]",          "Type=%1",     "WildCard=d*.csv",
                             "iniBlockName=%FILE%", "DummyLine=2", "LineStep=3"};
    const struct
    {
        int Type;
        // The keys expected after the common ones. In valueType the middle entry of the list is
        // empty and is written as nothing between two commas: "0", "", "1" becomes 0,,1.
        QStringList Extra;
    } cases[] = {
        {0, {"SkipChar=#", "BlockMin=1", "BlockMax=4", "NameRow=2"}},
        {1, {"valueType=0,,1", "csvBlockCol=2", "LineMax=-5000"}},
        {2, {"VisibleOnly=1", "ReverseCell=0", "valueType=0,,1", "csvBlockCol=2", "LineMax=-5000"}},
        {3, {"valueType=0,,1", "csvBlockCol=2", "LineMax=-5000"}},
        {4, {"valueType=0,,1", "csvBlockCol=2", "LineMax=-5000"}},
        {5, {"valueType=0,,1", "csvBlockCol=2", "LineMax=-5000"}},
        {7, {}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        kvtest::TDataFakesScope services;
        TDataFileFormat f;
        Assign(f, {c.Type,
                   QStringLiteral("d*.csv"),
                   QStringLiteral("%FILE%"),
                   2,
                   3,
                   -5000,
                   QStringLiteral("#"),
                   1,
                   4,
                   true,
                   false,
                   {QStringLiteral("2")},
                   {QStringLiteral("0"), QString(), QStringLiteral("1")}});
        f.NameRow = 2;
        TMemIniFile ini(ProjectPath);
        WriteFileFormat(f, ini, &services.Selection);
        QStringList expected = common;
        // Only the Type line differs between the cases; its %1 is filled on a copy, so the shared
        // list stays a pattern for the next case.
        expected[1] = expected[1].arg(c.Type);
        expected += c.Extra;
        // The document's text ends with an empty line after the section, which the joined
        // expectation has to contain as a final line break.
        expected += QString();
        EXPECT_EQ(IniText(ini), expected.join(u'\n').toStdString());
        // Writing the record also writes the template selection, once and into the same document.
        ASSERT_EQ(services.Selection.TemplateWrites.size(), 1u);
        EXPECT_EQ(services.Selection.TemplateWrites[0], &ini);
    }
}

// Writes type 1 and then type 0 into one document. The second write replaces the keys it has and
// leaves valueType, csvBlockCol and LineMax of the first in place, so the section can hold keys
// the current Type does not use; the reader passes over them.
TEST(WriteFileFormat, OtherTypesKeysStayInTheSection)
{
    TDataFileFormat f;
    Assign(f, Earlier());
    f.Type = 1;
    TMemIniFile ini(ProjectPath);
    // A null selection is accepted by both WriteFileFormat and ReadFileFormat; the tests that
    // don't look at templates use that.
    WriteFileFormat(f, ini, nullptr);
    f.Type = 0;
    WriteFileFormat(f, ini, nullptr);
    // The default "missing" tells an absent key from one that is present but empty.
    EXPECT_EQ(ini.ReadString("FormFile", "valueType", "missing"), QStringLiteral("1,0"));
    EXPECT_EQ(ini.ReadString("FormFile", "csvBlockCol", "missing"), QStringLiteral("4"));
    EXPECT_EQ(ini.ReadString("FormFile", "LineMax", "missing"), QStringLiteral("77"));
    EXPECT_EQ(ini.ReadString("FormFile", "SkipChar", "missing"), QStringLiteral("#"));
    EXPECT_EQ(ini.ReadInteger("FormFile", "Type", -1), 0);
}

// Writes a record with awkward texts for each type, reads it into another one that holds older
// values, and expects the type's own keys back with the other fields at their defaults.
TEST(FileFormat, RoundTripForEveryType)
{
    for (int type : {0, 1, 2, 3, 4, 5, 7}) {
        SCOPED_TRACE(type);
        TStored written = Earlier();
        written.Type = type;
        // Quotes, a comma and a blank inside the text: iniBlockName is one value, so none of them
        // may be taken as list syntax on the way back.
        written.iniBlockName = QStringLiteral("%FILE% \"q\", x");
        written.WildCard = QString();
        written.SkipChar = QStringLiteral("\"'%#\\*;");
        written.csvBlockCol = {QStringLiteral("3"), QStringLiteral("1")};
        // An empty entry, one with a blank and a negative number, three forms the list's text has
        // to keep apart as separate entries.
        written.valueType = {QString(), QStringLiteral("a b"), QStringLiteral("-4")};
        TDataFileFormat f;
        Assign(f, written);
        f.NameRow = 3;
        TMemIniFile ini(ProjectPath);
        WriteFileFormat(f, ini, nullptr);

        TDataFileFormat g;
        Assign(g, Earlier());
        // A start value that differs from the 3 written, so the check below sees both outcomes:
        // type 0 replaces it with 3, the other types leave the 0.
        g.NameRow = 0;
        ReadFileFormat(g, ini, nullptr);
        // A fixed-column file's first line is its title or not, as when it was written.
        EXPECT_EQ(g.NameRow, type == 0 ? 3 : 0);

        // Only the keys of the type travel; the rest comes back at its default.
        TStored expected;
        expected.Type = written.Type;
        expected.WildCard = written.WildCard;
        expected.iniBlockName = written.iniBlockName;
        expected.DummyLine = written.DummyLine;
        expected.LineStep = written.LineStep;
        // The three conditions mirror the keys that WriteFileFormat writes by type. Type 7 meets
        // none of them and keeps the common fields only. A key moved to another type has to be
        // changed here and in KeysInOrderByType.
        if (type == 0) {
            expected.SkipChar = written.SkipChar;
            expected.BlockMin = written.BlockMin;
            expected.BlockMax = written.BlockMax;
        }
        if (type == 2) {
            expected.VisibleOnly = written.VisibleOnly;
            expected.ReverseCell = written.ReverseCell;
        }
        if (type >= 1 && type <= 5) {
            expected.valueType = written.valueType;
            expected.csvBlockCol = written.csvBlockCol;
            expected.LineMax = written.LineMax;
        }
        EXPECT_EQ(StoredOf(g), expected);
    }
}

// The pattern and the block template come back from the file's text as they were written,
// blanks at their ends and quotes included; the lines older files hold read as they did.
TEST(FileFormat, PatternAndTemplateComeBackFromTheFileText)
{
    // One character outside the BMP, held as two UTF-16 units, to show that such a pair passes
    // through the text unharmed.
    const QString kanji = QString::fromUtf16(u"\U00020BB7");
    const QString values[] = {
        QStringLiteral("  lea*.csv"),    QStringLiteral("lead *.csv  "), QStringLiteral(" %FILE% "),
        QStringLiteral("\t%FILE%\x01"),  QStringLiteral("\"*.csv\""),    QStringLiteral("\" *.csv\""),
        kanji + QStringLiteral(" *.csv "), QStringLiteral("log*.csv"),   QString(),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        TDataFileFormat f;
        f.Type = DataFileTypes::Comma;
        f.WildCard = value;
        f.iniBlockName = value;
        TMemIniFile ini(ProjectPath);
        WriteFileFormat(f, ini, nullptr);
        // The document is turned into lines and parsed again in a second one. Reading from the
        // first would skip the parser, which is where blanks at the ends of a value would be lost.
        TStringList lines;
        ini.GetStrings(lines);
        TMemIniFile read(ProjectPath);
        read.SetStrings(lines);
        TDataFileFormat g;
        ReadFileFormat(g, read, nullptr);
        EXPECT_EQ(g.WildCard, value);
        EXPECT_EQ(g.iniBlockName, value);
    }
    const struct
    {
        // Text after the equals sign, as it stands in the file. Bare blanks at its ends are
        // dropped, while quotes around a text that has no blank at its ends are part of the value:
        // "*.csv" comes back with both quotes.
        const char* Line;
        const char* Value;
    } older[] = {
        {"  log*.csv  ", "log*.csv"},
        {"\"*.csv\"", "\"*.csv\""},
        {"\"a\",\"b\"", "\"a\",\"b\""},
        {"%FILE% (x)", "%FILE% (x)"},
    };
    for (const auto& c : older) {
        SCOPED_TRACE(c.Line);
        TStringList lines;
        // A single arg call fills both places marked %1, so the pattern and the template get the
        // same raw text.
        lines.SetText(QStringLiteral("[FormFile]\nType=1\nWildCard=%1\niniBlockName=%1\n").arg(QString::fromUtf8(c.Line)));
        TMemIniFile read(ProjectPath);
        read.SetStrings(lines);
        TDataFileFormat g;
        ReadFileFormat(g, read, nullptr);
        EXPECT_EQ(g.WildCard, QString::fromUtf8(c.Value));
        EXPECT_EQ(g.iniBlockName, QString::fromUtf8(c.Value));
    }
}

// Every text of the record a user gives it, by a file's name or typed in the format dialog,
// comes back from the saved file as it was, blanks and tabs at its ends included: the line the
// file holds is the value itself where the reader would take it as it stands, else its quoted
// form. Lines older files hold read as they did.
TEST(FileFormat, EveryTextOfTheRecordComesBackFromTheSavedFile)
{
    // Each row gives a value and the exact line it must be saved as. A value with a blank or tab
    // at an end is put in quotes. The value "#" with its quotes is saved as it stands, but " #"
    // with its quotes must have them doubled, because the bare form is already the saved form of a
    // blank followed by #.
    const struct
    {
        int Type;
        const char* Key;
        // A pointer to the member under test, so one loop can set and compare SkipChar, WildCard
        // or iniBlockName.
        QString TDataFileFormat::*Field;
        const char* Value;
        const char* Line; // as the saved file holds it
    } cases[] = {
        // The comment characters of a fixed-column file: a blank or a tab among them marks the
        // lines that start with one.
        {DataFileTypes::FixedColumns, "SkipChar", &TDataFileFormat::SkipChar, " ", "SkipChar=\" \""},
        {DataFileTypes::FixedColumns, "SkipChar", &TDataFileFormat::SkipChar, "\t", "SkipChar=\"\t\""},
        {DataFileTypes::FixedColumns, "SkipChar", &TDataFileFormat::SkipChar, "#; ", "SkipChar=\"#; \""},
        {DataFileTypes::FixedColumns, "SkipChar", &TDataFileFormat::SkipChar, " #", "SkipChar=\" #\""},
        {DataFileTypes::FixedColumns, "SkipChar", &TDataFileFormat::SkipChar, "\"'%#\\*;", "SkipChar=\"'%#\\*;"},
        {DataFileTypes::FixedColumns, "SkipChar", &TDataFileFormat::SkipChar, "\"#\"", "SkipChar=\"#\""},
        {DataFileTypes::FixedColumns, "SkipChar", &TDataFileFormat::SkipChar, "\" #\"", "SkipChar=\"\"\" #\"\"\""},
        {DataFileTypes::FixedColumns, "SkipChar", &TDataFileFormat::SkipChar, "", "SkipChar="},
        {DataFileTypes::FixedColumns, "WildCard", &TDataFileFormat::WildCard, "  lea*.txt", "WildCard=\"  lea*.txt\""},
        {DataFileTypes::FixedColumns, "iniBlockName", &TDataFileFormat::iniBlockName, "\t%FILE% ",
         "iniBlockName=\"\t%FILE% \""},
        {DataFileTypes::Comma, "WildCard", &TDataFileFormat::WildCard, "lead *.csv  ", "WildCard=\"lead *.csv  \""},
        {DataFileTypes::Book, "iniBlockName", &TDataFileFormat::iniBlockName, " %FILE%_%SHEET%",
         "iniBlockName=\" %FILE%_%SHEET%\""},
        {DataFileTypes::Binary, "WildCard", &TDataFileFormat::WildCard, " r*.bin", "WildCard=\" r*.bin\""},
    };
    kvtest::TempDir dir;
    // All cases save to the same path, so a later case opens the document an earlier one left and
    // overwrites the keys of its own type in it.
    const QString path = dir.File(QStringLiteral("run.kvx"));
    for (const auto& c : cases) {
        const QString value = QString::fromUtf8(c.Value);
        SCOPED_TRACE(std::string(c.Key) + " of type " + std::to_string(c.Type) + ": [" + c.Value + "]");
        TDataFileFormat f;
        f.Type = c.Type;
        f.valueType->Add(QStringLiteral("0"));
        f.*c.Field = value;
        {
            // The document lives in its own block and is gone before the file is read, so the
            // checks below can draw on nothing but what UpdateFile put on disk.
            TMemIniFile ini(path);
            WriteFileFormat(f, ini, nullptr);
            ini.SetEncoding(TEncoding::UTF8());
            ASSERT_TRUE(ini.UpdateFile());
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        const auto saved = std::find_if(lines.begin(), lines.end(), [&](const QByteArray& line) {
            // The equals sign is part of the comparison, so a longer key that merely starts with
            // the same letters does not match.
            return line.startsWith(QByteArray(c.Key) + '=');
        });
        ASSERT_NE(saved, lines.end());
        // Splitting at the line feed leaves the carriage return of a CR LF ending on the line. It
        // is taken off if present, so the check holds for either kind of line end.
        EXPECT_EQ(saved->chopped(saved->endsWith('\r') ? 1 : 0).toStdString(), std::string(c.Line));

        // The second half of the trip: the value must survive a load of the saved file as well,
        // not just look right in it.
        TMemIniFile reopened(path);
        TDataFileFormat g;
        ReadFileFormat(g, reopened, nullptr);
        EXPECT_EQ((g.*c.Field).toStdString(), std::string(c.Value));
    }

    const struct
    {
        // Lines as they may already stand in a project. SkipChar is a single text, so "#",";" is
        // kept whole with its quotes and comma, not read as a list of two entries.
        const char* Line;
        const char* SkipChar;
    } older[] = {
        {"SkipChar=  #;  ", "#;"},
        {"SkipChar=\"'%#\\*;", "\"'%#\\*;"},
        {"SkipChar=\"#\"", "\"#\""},
        {"SkipChar=\"#\",\";\"", "\"#\",\";\""},
        {"SkipChar=", ""},
    };
    for (const auto& c : older) {
        SCOPED_TRACE(c.Line);
        TStringList lines;
        lines.SetText(QStringLiteral("[FormFile]\nType=0\n") + QString::fromUtf8(c.Line) + u'\n');
        TMemIniFile read(ProjectPath);
        read.SetStrings(lines);
        TDataFileFormat g;
        ReadFileFormat(g, read, nullptr);
        EXPECT_EQ(g.SkipChar.toStdString(), std::string(c.SkipChar));
    }
}

// A list with one empty entry and a list without entries would both be an empty text. The first is
// therefore written as two quotes, and reading has to give one empty entry back.
TEST(FileFormat, OneEmptyValueTypeEntryTravelsAsTwoQuotes)
{
    TDataFileFormat f;
    f.Type = 1;
    f.valueType->Add(QString());
    TMemIniFile ini(ProjectPath);
    WriteFileFormat(f, ini, nullptr);
    EXPECT_EQ(ini.ReadString("FormFile", "valueType", "missing"), QStringLiteral("\"\""));
    // csvBlockCol has no entries here. Its key is still written with an empty value; an absent key
    // would have given "missing".
    EXPECT_EQ(ini.ReadString("FormFile", "csvBlockCol", "missing"), QString());
    TDataFileFormat g;
    ReadFileFormat(g, ini, nullptr);
    EXPECT_EQ(kvtest::Entries(*g.valueType), QStringList{QString()});
}

// The directory ends at the last slash. The project name replaces the part from the last dot on
// with .kvx, whereas the pattern puts a star in place of the character before the first dot:
// run.1.csv gives run.1.kvx and ru*.1.csv. Without a dot the star is appended, so data gives
// data*; with nothing before the dot, .csv gives *.csv.
TEST(InitFileFormatFromPath, NamesAndReadingDefaults)
{
    const struct
    {
        const char* Path;
        // Empty where the path has no slash. A backslash does not separate anything, so all of
        // C:\d\run.1.csv counts as the file's name.
        const char* DataDir;
        const char* ProjectName;
        const char* WildCard;
    } cases[] = {
        {"/d/run.1.csv", "/d/", "run.1.kvx", "ru*.1.csv"},
        // "\\" is a character of a name here, as any other.
        {"/x/a\\b.csv", "/x/", "a\\b.kvx", "a\\*.csv"},
        {"C:\\d\\run.1.csv", "", "C:\\d\\run.1.kvx", "C:\\d\\ru*.1.csv"},
        {"/x/v.2\\data", "/x/", "v.kvx", "*.2\\data"},
        {"/home/u/data1.csv", "/home/u/", "data1.kvx", "data*.csv"},
        {"/home/u/data.csv", "/home/u/", "data.kvx", "dat*.csv"},
        {"a.b.txt", "", "a.b.kvx", "*.b.txt"},
        {"/x/.csv", "/x/", ".kvx", "*.csv"},
        {"/x/data", "/x/", "data.kvx", "data*"},
        {"/x.d/f", "/x.d/", "f.kvx", "f*"},
        {"/x/測定1.dat", "/x/", "測定1.kvx", "測定*.dat"},
        // The character before the dot is a whole one: a pair beyond the BMP goes at once, a
        // combining mark alone, blanks stay where they stand.
        {"/x/log\U00020BB7.csv", "/x/", "log\U00020BB7.kvx", "log*.csv"},
        {"/x/\U0001F600.csv", "/x/", "\U0001F600.kvx", "*.csv"},
        {"/x/\U0001F600\U0001F601.a.b", "/x/", "\U0001F600\U0001F601.a.kvx", "\U0001F600*.a.b"},
        {"/x/cafe\u0301.csv", "/x/", "cafe\u0301.kvx", "cafe*.csv"},
        {"/x/  lead  .csv", "/x/", "  lead  .kvx", "  lead *.csv"},
        {"/x/\U00020BB7", "/x/", "\U00020BB7.kvx", "\U00020BB7*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        TDataFileFormat f;
        // Starting from older values shows which fields the function sets and which it leaves: the
        // type, the block name, the block range and the two flags must survive.
        Assign(f, Earlier());
        f.NameRow = 7;
        f.DataFileName = QStringLiteral("keep");
        InitFileFormatFromPath(f, QString::fromUtf8(c.Path));
        EXPECT_EQ(f.DataDir, QString::fromUtf8(c.DataDir));
        EXPECT_EQ(f.ProjectName, QString::fromUtf8(c.ProjectName));
        EXPECT_EQ(f.WildCard, QString::fromUtf8(c.WildCard));

        TStored expected = Earlier();
        // The pattern was compared with the table just above; copying it here keeps the comparison
        // of the whole record to the remaining fields.
        expected.WildCard = f.WildCard;
        expected.DummyLine = 0;
        expected.LineStep = 1;
        expected.LineMax = -5000;
        // A set of comment characters, unlike the empty SkipChar that ReadFileFormat gives when
        // the key is missing.
        expected.SkipChar = QStringLiteral("\"'%#\\*;");
        expected.csvBlockCol.clear();
        expected.valueType.clear();
        EXPECT_EQ(StoredOf(f), expected);
        EXPECT_EQ(f.NameRow, 1);
        EXPECT_EQ(f.DataFileName, QStringLiteral("keep"));
    }
}

// Type 1 cuts at commas, 3 at tabs, and 4 at runs of blanks, tabs and commas, with blanks at the
// ends giving no cells. A quote opens a field only at its start: x"y,z" is cut at the comma and
// keeps its quotes. Blanks before an opening quote are dropped, text after the closing one is
// kept, and a field left open runs to the end of the line.
TEST(SplitDataLine, EveryType)
{
    const struct
    {
        int Type;
        const char* Line;
        // The expected cells. An empty line of type 1 is still one empty cell, and a delimiter at
        // the end adds one: 1,,3, gives four cells.
        QStringList Cells;
    } cases[] = {
        {1, "1, 2", {"1", " 2"}},
        {1, "1,,3,", {"1", "", "3", ""}},
        {1, "\"a\",b c", {"a", "b c"}},
        // Quoted fields keep their delimiters; a doubled quote is one quote.
        {1, "\"Sensor, D\",1.5,2", {"Sensor, D", "1.5", "2"}},
        {1, "\"a \"\"q\"\"\",1", {"a \"q\"", "1"}},
        {1, " \"a,b\" ,1", {"a,b ", "1"}},
        {1, "x\"y,z\"", {"x\"y", "z\""}},
        {1, "1,\"open,2", {"1", "open,2"}},
        {1, "\"\",2", {"", "2"}},
        {3, "\"a\tb\"\t2", {"a\tb", "2"}},
        {1, "", {""}},
        {3, "1 2,3", {"1 2,3"}},
        {3, "1\t\t2\t", {"1", "", "2", ""}},
        {4, "  1.5   2,3 ", {"1.5", "2", "3"}},
        {4, "1\t2", {"1", "2"}},
        {4, "\"a b\" c", {"a b", "c"}},
        {2, "x,\"y z\"", {"x", "y z"}},
        // Types that are not cut into cells give none: no cells of an earlier line stay.
        {0, "1 2", {}},
        {5, "1,2", {}},
        {9, "1,2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Type) + ": " + c.Line);
        TDataFileFormat f;
        f.Type = c.Type;
        TStringList list;
        // An entry from an earlier line. It must be gone afterwards even for types that give no
        // cells, so the list has to be cleared before the type is looked at or in every branch.
        list.Add(QStringLiteral("keep"));
        TStringList& result = SplitDataLine(f, QString::fromUtf8(c.Line), list);
        // The result is the caller's own list, not a new one, which lets a call be used directly
        // in an expression.
        EXPECT_EQ(&result, &list);
        EXPECT_EQ(kvtest::Entries(list), c.Cells);
    }
}

// Entries are rewritten in plain form as well as filtered: +3 becomes 3, 007 becomes 7, and
// blanks, tabs and line feeds around a number go. 0, -1, x, the empty entry and 1.0 are dropped. A
// repeated 2 stays, since order and duplicates are kept.
TEST(NormalizeBlockCols, KeepsPositiveIntegersInOrder)
{
    TDataFileFormat f;
    kvtest::SetEntries(*f.csvBlockCol, {" 2", "+3", "007", "0", "-1", "x", "", "\t5\n", "2", "1.0"});
    NormalizeBlockCols(f);
    EXPECT_EQ(kvtest::Entries(*f.csvBlockCol), (QStringList{"2", "3", "7", "5", "2"}));
}

// A file's lines are reused while the record still holds them and LinesSource names the same path;
// a change on disk is not noticed. ClearFormatLines is the way to force a new read.
TEST(LoadFormatLines, FileLoadsOnceUntilCleared)
{
    kvtest::TempDir dir;
    const QString path = dir.Write(QStringLiteral("a.csv"), "1,2\r\n3,4\r\n");
    TDataFileFormat f;
    EXPECT_TRUE(LoadFormatLines(f, path, LineSources::File));
    ASSERT_NE(f.Lines, nullptr);
    EXPECT_EQ(f.Lines->Count(), 2);
    EXPECT_EQ(f.LinesSource, path);

    // The file now has one line instead of two, so the count shows whether the next call read it
    // again.
    dir.Write(QStringLiteral("a.csv"), "5,6\r\n");
    EXPECT_TRUE(LoadFormatLines(f, path, LineSources::File));
    EXPECT_EQ(f.Lines->Count(), 2) << "the same file is not loaded again";

    ClearFormatLines(f);
    EXPECT_EQ(f.Lines, nullptr);
    // Clearing keeps the path. The load that follows must therefore look at whether Lines is null
    // and not rely on the path alone, or it would take the file as already loaded.
    EXPECT_EQ(f.LinesSource, path);
    EXPECT_TRUE(LoadFormatLines(f, path, LineSources::File));
    ASSERT_EQ(f.Lines->Count(), 1);
    EXPECT_EQ(f.Lines->Line(0), u"5,6");
}

// The format detection and its preview read the start of a file, whole lines only; the data
// read that follows reads the whole file. A file of gigabytes is not held twice for a preview.
TEST(LoadFormatLines, APreviewReadsOnlyTheStartOfALargeFile)
{
    kvtest::TempDir dir;
    // Row i holds i and 2*i, so 300,000 rows come to 4,333,335 bytes of text, and twice that in
    // the UTF-16 copy.
    constexpr int rows = 300'000;
    QByteArray text;
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + ',' + QByteArray::number(2 * i) + "\r\n";
    // Stops the test if FormatPreviewBytes ever grows so far that the sample is no longer clearly
    // larger than a preview.
    ASSERT_GT(text.size(), 2 * FormatPreviewBytes);
    // The same text in UTF-16 behind a little-endian mark. The units are copied in the byte order
    // of the machine, so this matches the mark on a little-endian one. The temporary string lasts
    // until the end of the statement, after QByteArray has copied its bytes.
    const QByteArray wide =
        QByteArray("\xFF\xFE", 2) +
        QByteArray(reinterpret_cast<const char*>(QString::fromLatin1(text).utf16()), text.size() * 2);
    for (const auto& [name, bytes] :
         {std::pair{QStringLiteral("big.csv"), text}, std::pair{QStringLiteral("wide.csv"), wide}}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.Write(name, bytes);
        TDataFileFormat f;
        // The last argument asks for the preview. The record then holds the start of the file and
        // LinesCut tells that there is more.
        ASSERT_TRUE(LoadFormatLines(f, path, LineSources::File, nullptr, true));
        const int shown = f.Lines->Count();
        EXPECT_GT(shown, 200);
        EXPECT_LT(shown, rows / 2);
        EXPECT_TRUE(f.LinesCut);
        const int last = shown - 1;
        // Because a row's text follows from its index, this finds both a line cut in the middle
        // and a line lost earlier: index 1000 has to read 1000,2000.
        EXPECT_EQ(f.Lines->Strings(last), QStringLiteral("%1,%2").arg(last).arg(2 * last))
            << "a whole last line";
        // Asked again for the preview, the start is kept; the read takes the whole file.
        ASSERT_TRUE(LoadFormatLines(f, path, LineSources::File, nullptr, true));
        EXPECT_EQ(f.Lines->Count(), shown);
        // The path is the same and Lines is set, yet the file must be read again. Lines that were
        // cut satisfy another preview but not a full read, which is what LinesCut has to decide.
        ASSERT_TRUE(LoadFormatLines(f, path, LineSources::File));
        EXPECT_EQ(f.Lines->Count(), rows);
        EXPECT_FALSE(f.LinesCut);
        // A small file is read whole either way.
        TDataFileFormat small;
        // The second line has no line end. With the end of the file reached it is a whole line and
        // counts, in contrast to a line broken off by the preview's limit.
        ASSERT_TRUE(LoadFormatLines(small, dir.Write(QStringLiteral("s.csv"), "1,2\r\n3,4"),
                                    LineSources::File, nullptr, true));
        EXPECT_EQ(small.Lines->Count(), 2);
        EXPECT_FALSE(small.LinesCut);
    }
}

// A failed load returns false, but still leaves a set of lines that is empty and not null, so
// callers can go on to ask for a count.
TEST(LoadFormatLines, MissingFileHoldsNoLinesAndIsTriedAgain)
{
    kvtest::TempDir dir;
    TDataFileFormat f;
    // Loads a real file first, so that there are older lines and an older path which the failed
    // load has to remove.
    ASSERT_TRUE(LoadFormatLines(f, dir.Write(QStringLiteral("old.csv"), "9,9\n"), LineSources::File));
    const QString path = dir.File(QStringLiteral("new.csv"));
    EXPECT_FALSE(LoadFormatLines(f, path, LineSources::File));
    ASSERT_NE(f.Lines, nullptr);
    EXPECT_EQ(f.Lines->Count(), 0) << "no line of the previous file may pass for the new one";
    // With the path recorded, the empty set would pass for the loaded file on the next call.
    // Keeping LinesSource empty is what lets the file be read once it exists.
    EXPECT_TRUE(f.LinesSource.isEmpty());

    dir.Write(QStringLiteral("new.csv"), "1,2\n");
    EXPECT_TRUE(LoadFormatLines(f, path, LineSources::File));
    EXPECT_EQ(f.Lines->Count(), 1);
}

// The clipboard goes by the same name at each call while its content changes, so it must not be
// reused the way a file is. LinesSource is emptied, which also keeps a later file load from taking
// these lines for its own.
TEST(LoadFormatLines, ClipboardLoadsAfreshEveryTime)
{
    // Qt's clipboard is available only once an application object exists.
    kvtest::EnsureApp();
    QClipboard* clipboard = QApplication::clipboard();
    // Mixes the three kinds of line end, CR LF, CR alone and LF alone. Text() gives each line back
    // with CR LF, the last one included.
    clipboard->setText(QStringLiteral("a\tb\r\n1\t2\r3\n"));
    TDataFileFormat f;
    f.LinesSource = QStringLiteral("/d/file.csv");
    EXPECT_TRUE(LoadFormatLines(f, QStringLiteral("Clipboard"), LineSources::Clipboard));
    ASSERT_NE(f.Lines, nullptr);
    EXPECT_EQ(f.Lines->Text(), QStringLiteral("a\tb\r\n1\t2\r\n3\r\n"));
    EXPECT_TRUE(f.LinesSource.isEmpty());

    clipboard->setText(QStringLiteral("x"));
    EXPECT_TRUE(LoadFormatLines(f, QStringLiteral("Clipboard"), LineSources::Clipboard));
    EXPECT_EQ(f.Lines->Text(), QStringLiteral("x\r\n"));
}

// Reading starts at the stream's current position, and the encoding is told from the bytes found
// there: first by a mark, then as well-formed UTF-8, else as the ANSI code page.
TEST(LoadFormatLines, StreamFromItsPositionByMark)
{
    const QString jp = QStringLiteral("温度,圧力");
    const struct
    {
        const char* What;
        QByteArray Bytes;
        QString Text;
    } cases[] = {
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF") + (jp + "\n1,2").toUtf8(), jp + "\r\n1,2\r\n"},
        {"UTF-16LE mark", TEncoding::Unicode().GetPreamble() + TEncoding::Unicode().GetBytes(jp + "\r\n"),
         jp + "\r\n"},
        {"UTF-16BE mark",
         TEncoding::BigEndianUnicode().GetPreamble() + TEncoding::BigEndianUnicode().GetBytes(jp),
         jp + "\r\n"},
        {"no mark: the ANSI code page", EncodeText(jp + "\r1", CodePages::ShiftJis), jp + "\r\n1\r\n"},
        {"no mark, well-formed UTF-8", QStringLiteral("\u00B5A,\u0394t\n1,2").toUtf8(),
         QStringLiteral("\u00B5A,\u0394t\r\n1,2\r\n")},
    };
    // Fixes the ANSI code page to Shift_JIS, so the case without a mark does not depend on the
    // machine. The 0 passed after the loop takes the override away again for the tests that
    // follow.
    SetAnsiCodePageOverride(CodePages::ShiftJis);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream stream;
        stream.WriteBytes("skip" + c.Bytes);
        // Steps over the four bytes of "skip". A reader that began at the start of the stream
        // would show them in the first line and would not find the mark.
        stream.SetPosition(4);
        // A stream sharing the sender's bytes reads the same lines.
        const QByteArray sent = "skip" + c.Bytes;
        // The stream shares the bytes of the local array, which stays alive for as long as the
        // stream is in use.
        TBytesStream shared(sent);
        shared.SetPosition(4);
        // The casts give both pointers the common base type, which the braced list needs to have a
        // single element type.
        for (TStream* source : {static_cast<TStream*>(&stream), static_cast<TStream*>(&shared)}) {
            TDataFileFormat f;
            EXPECT_TRUE(LoadFormatLines(f, QStringLiteral("COPYDATAmessage"), LineSources::Stream, source));
            ASSERT_NE(f.Lines, nullptr);
            EXPECT_EQ(f.Lines->Text(), c.Text);
            // Held as the bytes sent, decoded a window at a time: a text of many megabytes
            // costs no decoded copy beside it.
            EXPECT_TRUE(f.Lines->IsEncoded());
            EXPECT_TRUE(f.LinesSource.isEmpty());
        }
    }
    SetAnsiCodePageOverride(0);
}

// Text another process sends is the text a file of the same bytes holds, in every encoding a
// file is read in: the same guess, the same lines, no escape sequence or zero byte left in them.
TEST(LoadFormatLines, SentTextReadsAsAFileOfTheSameBytes)
{
    const QString text = QStringLiteral("局,時刻,気温\r\n札幌,1,-2.5\r\n那覇,1,21\r\n札幌,2,-3\r\n");
    // Puts the encoding's mark in front of the encoded text, as a file saved with a mark would
    // have it.
    const auto marked = [](int codePage, const QString& t) {
        return TEncoding(codePage).GetPreamble() + TEncoding(codePage).GetBytes(t);
    };
    const QString latin = QStringLiteral("a,b\r\n1,2\r\n");
    const struct
    {
        const char* What;
        QByteArray Bytes;
        // A reference to one of the two texts above, which both outlive the table.
        const QString& Text;
    } cases[] = {
        {"UTF-8", text.toUtf8(), text},
        {"Shift_JIS", EncodeText(text, CodePages::ShiftJis), text},
        {"EUC-JP", EncodeText(text, CodePages::EucJp), text},
        {"ISO-2022-JP", EncodeText(text, CodePages::Iso2022Jp), text},
        {"UTF-16LE with its mark", marked(CodePages::Utf16Le, text), text},
        {"UTF-16LE without a mark", TEncoding(CodePages::Utf16Le).GetBytes(text), text},
        {"UTF-16BE with its mark", marked(CodePages::Utf16Be, text), text},
        {"UTF-32LE with its mark", marked(CodePages::Utf32Le, text), text},
        // Latin letters only: UTF-16 whose zeros alone tell it.
        {"ASCII in UTF-16LE without a mark", TEncoding(CodePages::Utf16Le).GetBytes(latin), latin},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TDataFileFormat file;
        // The same file name is written anew for every case. The record is new each time too; a
        // reused one would still hold the previous case's lines under this path and skip the read.
        ASSERT_TRUE(LoadFormatLines(file, dir.Write(QStringLiteral("sent.csv"), c.Bytes), LineSources::File));
        TBytesStream stream(c.Bytes);
        TDataFileFormat sent;
        ASSERT_TRUE(LoadFormatLines(sent, QStringLiteral("COPYDATAmessage"), LineSources::Stream, &stream));
        ASSERT_NE(file.Lines, nullptr);
        ASSERT_NE(sent.Lines, nullptr);
        EXPECT_EQ(sent.Lines->Text(), file.Lines->Text());
        // Both checks are needed: the one above would also pass if the file and the stream were
        // misread in the same way.
        EXPECT_EQ(sent.Lines->Text(), c.Text);
    }
}

TEST(LoadFormatLines, PlainAsciiFromAStreamIsHeldAsItsBytes)
{
    // The literal is split after the mark because a hexadecimal escape takes in all hex digits
    // that follow, and the a and b of the first line are such digits.
    const QByteArray sent = "\xEF\xBB\xBF"
                            "a,b\r\n1,2\n3,4";
    TBytesStream stream(sent);
    TDataFileFormat f;
    ASSERT_TRUE(LoadFormatLines(f, QStringLiteral("COPYDATAmessage"), LineSources::Stream, &stream));
    ASSERT_NE(f.Lines, nullptr);
    // The three bytes of the mark lie outside ASCII but are not part of the text, so they must not
    // keep the lines from being held as plain bytes.
    EXPECT_TRUE(f.Lines->IsAscii());
    EXPECT_EQ(f.Lines->Text(), QStringLiteral("a,b\r\n1,2\r\n3,4\r\n"));
    // A UTF-16 mark is never ASCII, whatever the bytes after it look like.
    const QByteArray wide =
        TEncoding::Unicode().GetPreamble() + TEncoding::Unicode().GetBytes(QStringLiteral("1,2"));
    TBytesStream wideStream(wide);
    // The record still holds the lines of the first stream. A stream is loaded afresh at each
    // call, even under the same name.
    ASSERT_TRUE(LoadFormatLines(f, QStringLiteral("COPYDATAmessage"), LineSources::Stream, &wideStream));
    EXPECT_EQ(f.Lines->Text(), QStringLiteral("1,2\r\n"));
}

// A project's format record that cannot be used is refused, naming the key; a key that holds
// no number at all is no fault (it reads as its default).
TEST(FileFormatRecordFault, NamesTheKeyOfAHeaderStepCountOrListOutOfBounds)
{
    // One entry more than allowed: MaxFormatListEntries times "1," and a last "1". That is the
    // shortest list that has to be refused for its length.
    const QString manyTypes = QStringLiteral("1,").repeated(MaxFormatListEntries) + QStringLiteral("1");
    const struct
    {
        const char* what;
        QString keys; // lines of section FormFile
        QString key;  // empty: no fault
    } cases[] = {
        {"the stored defaults", u"Type=5\nDummyLine=0\nLineStep=1\nLineMax=-5000\nvalueType=1,-4,0"_qs,
         QString()},
        {"nothing stored", QString(), QString()},
        {"no numbers", u"DummyLine=abc\nLineStep=\nType=x"_qs, QString()},
        {"the largest header and step", u"DummyLine=1000000000\nLineStep=1000000000"_qs, QString()},
        {"negative header", u"DummyLine=-2147483648"_qs, u"DummyLine"_qs},
        {"negative header, text", u"Type=1\nDummyLine=-1"_qs, u"DummyLine"_qs},
        {"4 GiB header", u"Type=5\nDummyLine=4294967296"_qs, u"DummyLine"_qs},
        {"step 0", u"LineStep=0"_qs, u"LineStep"_qs},
        {"negative step", u"Type=5\nLineStep=-2147483648"_qs, u"LineStep"_qs},
        {"huge step", u"LineStep=99999999999999999999999"_qs, u"LineStep"_qs},
        {"huge wanted count", u"Type=5\nLineMax=2147483647"_qs, u"LineMax"_qs},
        {"most negative count", u"Type=1\nLineMax=-2147483648"_qs, u"LineMax"_qs},
        {"count beyond a type", u"Type=4294967295"_qs, u"Type"_qs},
        {"long block columns", u"Type=3\ncsvBlockCol="_qs + manyTypes, u"csvBlockCol"_qs},
        {"long value types", u"Type=1\nvalueType="_qs + manyTypes, u"valueType"_qs},
        {"a record of two gigabytes", u"Type=5\nvalueType=-2147483648"_qs, u"valueType"_qs},
        {"an unknown value type", u"Type=5\nvalueType=1,7"_qs, u"valueType"_qs},
        {"a value type that is no number", u"Type=5\nvalueType=1,x"_qs, u"valueType"_qs},
        // Keys of other types are not read, so they cannot be at fault.
        {"binary layout of a text type", u"Type=1\nvalueType=1,x"_qs, QString()},
        {"LineMax of fixed columns", u"Type=0\nLineMax=2147483647"_qs, QString()},
        {"name row beyond a number", u"Type=0\nNameRow=4294967296"_qs, u"NameRow"_qs},
        {"name row of a text type", u"Type=1\nNameRow=4294967296"_qs, QString()},
    };
    // The rows also show which checks depend on the type. An entry of valueType that is no number
    // is a fault for type 5 but not for type 1, while a list that is too long is a fault for type
    // 1 as well. LineMax is not looked at for type 0, and NameRow is not for type 1.
    for (const auto& c : cases) {
        TMemIniFile ini;
        TStringList lines;
        lines.SetText(u"[FormFile]\n"_qs + c.keys);
        ini.SetStrings(lines);
        const QString fault = FileFormatRecordFault(ini);
        if (c.key.isEmpty()) {
            EXPECT_TRUE(fault.isEmpty()) << c.what << ": " << fault.toStdString();
            // Without a fault there is no message to look into, so the two checks on its text are
            // skipped.
            continue;
        }
        // The key is looked for with its quotes: a bare Type would also be found inside valueType
        // and let a message about the wrong key pass.
        EXPECT_TRUE(fault.contains(u"\""_qs + c.key + u"\""_qs)) << c.what << ": " << fault.toStdString();
        EXPECT_TRUE(fault.contains(u"[FormFile]"_qs)) << c.what;
    }
}

// A kind the function does not know is no failure: it returns true with an empty, non-null set of
// lines and leaves LinesSource alone. A missing file differs in both respects, returning false and
// emptying LinesSource.
TEST(LoadFormatLines, UnknownSourceKindGivesNoLines)
{
    TDataFileFormat f;
    f.LinesSource = QStringLiteral("before");
    EXPECT_TRUE(LoadFormatLines(f, QStringLiteral("x"), 3));
    ASSERT_NE(f.Lines, nullptr);
    EXPECT_EQ(f.Lines->Count(), 0);
    EXPECT_EQ(f.LinesSource, QStringLiteral("before"));
}
