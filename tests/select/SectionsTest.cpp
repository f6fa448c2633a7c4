#include "common/SysFacts.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <tuple>
#include <utility>

namespace {

using kvtest::IniFromText;
using kvtest::TModelScope;

QStringList AxisRow(const TGraphModel& m, int row)
{
    return kvtest::RowCells(*m.StrGridAxis, row, 0, TAxisRow::ColCount - 1);
}

// The axis fields in the order X, Y1..Y5, R1..R5, Z.
std::vector<int> AxisSet(const TGraphModel& m)
{
    std::vector<int> rows{m.RowX};
    rows.insert(rows.end(), m.RowY.begin(), m.RowY.end());
    rows.insert(rows.end(), m.RowR.begin(), m.RowR.end());
    rows.push_back(m.RowZ);
    return rows;
}

TEST(SelectionSections, RoundTripKeepsTablesAxesEquationsAndPage)
{
    TModelScope a;
    a.AddDataColumns(4);
    // A title's line break typed as "\n" and one that reached the cell as CR LF both come back as
    // the "\n" the page breaks its lines at.
    kvtest::Writable(a.Model, TGraphTable::Axis).SetCells(TAxisRow::Title, 6, u"two\\nlines"_qs);
    kvtest::Writable(a.Model, TGraphTable::Axis).SetCells(TAxisRow::Title, 8, u"x^2@\r\ny"_qs);
    kvtest::Writable(a.Model, TGraphTable::Axis).SetCells(TAxisRow::Max, 7, u"12.5"_qs);
    a.Model.AssignAxis(5, TAxisId::X);
    a.Model.AssignAxis(8, TAxisId::Y2);
    a.Model.AssignAxis(6, TAxisId::R1);
    a.Model.UserEqu = {u"%1*2"_qs, u""_qs, u"%x+1"_qs, u""_qs, u"sin(%2)"_qs};
    a.Model.SetDefaultDrawFormats();
    kvtest::Writable(a.Model, TGraphTable::Pos).SetCells(TDrawFormatRow::Title, 2, u"Mine"_qs);
    a.Model.SetCurrentRow(TGraphTable::Pos, 2);
    a.Model.StoredPage = 2;
    TMemIniFile ini;
    ini.WriteString(u"Kurvex"_qs, u"Version"_qs, u"3.11"_qs);
    a.Model.WriteSelection(ini);

    TModelScope b;
    // What the equation box shows after the read: equation A, read by then.
    QString shown;
    b.Model.Hooks.EquationsRead = [&] { shown = b.Model.UserEqu[0]; };
    b.Model.ReadSelection(ini, true);
    ASSERT_EQ(b.Model.AxisRowCount(), a.Model.AxisRowCount());
    for (int r = 0; r < a.Model.AxisRowCount(); ++r) {
        QStringList expected = AxisRow(a.Model, r);
        if (r == 8)
            expected[TAxisRow::Title] = u"x^2@\\ny"_qs;
        EXPECT_EQ(AxisRow(b.Model, r), expected) << r;
    }
    EXPECT_EQ(AxisSet(b.Model), AxisSet(a.Model));
    EXPECT_EQ(b.Model.UserEqu, a.Model.UserEqu);
    EXPECT_EQ(shown, u"%1*2"_qs);
    // Saved again as it was read, the section is the same.
    TMemIniFile again;
    again.WriteString(u"Kurvex"_qs, u"Version"_qs, u"3.11"_qs);
    b.Model.WriteSelection(again);
    TStringList before, after;
    ini.ReadSectionValues(u"Axis"_qs, before);
    again.ReadSectionValues(u"Axis"_qs, after);
    EXPECT_EQ(after.Text(), before.Text());
    EXPECT_EQ(b.Model.StrGridPos->RowCount(), a.Model.StrGridPos->RowCount());
    EXPECT_EQ(b.Model.StrGridPos->Cells(TDrawFormatRow::Title, 2), u"Mine"_qs);
    EXPECT_EQ(b.Model.CurrentRow(TGraphTable::Pos), 2);
    EXPECT_EQ(b.Model.StoredPage, 2);
}

TEST(SelectionSections, ActivePage)
{
    const struct
    {
        const char* text;
        int before;
        int page;
    } cases[] = {{"[Select Form]\nActivePage=1\n", 0, 1},
                 {"[Other]\na=1\n", 2, 0},
                 // No such page: the window keeps the one it shows.
                 {"[Select Form]\nActivePage=7\n", 2, 2},
                 {"[Select Form]\nActivePage=-1\n", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TModelScope s;
        s.Model.StoredPage = c.before;
        s.Model.ReadSelection(*IniFromText(QString::fromLatin1(c.text)), true);
        EXPECT_EQ(s.Model.StoredPage, c.page);
    }
}

TEST(SelectionSections, DefaultAxisSetWithoutAxisSetting)
{
    TModelScope a;
    a.AddDataColumns(6);
    a.Model.UserEqu[1] = u"%1"_qs;
    TMemIniFile ini;
    ini.WriteString(u"Kurvex"_qs, u"Version"_qs, u"3.11"_qs);
    a.Model.WriteSelection(ini);
    ini.EraseSection(u"Axis Setting"_qs);

    TModelScope b;
    // What the equation box shows after the read: equation A, read by then.
    QString shown;
    b.Model.Hooks.EquationsRead = [&] { shown = b.Model.UserEqu[0]; };
    b.Model.ReadSelection(ini, true);
    EXPECT_EQ(AxisSet(b.Model), std::vector<int>({5, 6, 7, 8, 9, 10, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(b.Model.StrGridAxis->Cells(TAxisRow::AxisMark, 5), u"X"_qs);
    EXPECT_EQ(b.Model.StrGridAxis->Cells(TAxisRow::AxisMark, 10), u"Y5"_qs);
    for (const QString& e : b.Model.UserEqu)
        EXPECT_TRUE(e.isEmpty());
}

TEST(SelectionSections, TimeAxisRangeFromHoursToDaysBefore311)
{
    const struct
    {
        const char* version;
        bool load;
        const char* max;
        QStringList expected; // Max, Min, Pitch
    } cases[] = {
        {"3.10", true, "48", {u"2"_qs, u"0"_qs, u"0.5"_qs}},
        {"3.11", true, "48", {u"48"_qs, u"0"_qs, u"12"_qs}},
        {"3.10", true, "soon", {u"soon"_qs, u"0"_qs, u"0.5"_qs}},
        {"3.11", true, "soon", {u"soon"_qs, u"0"_qs, u"12"_qs}},
        // A file this program wrote is never upgraded, whatever its version number.
        {"own", true, "48", {u"48"_qs, u"0"_qs, u"12"_qs}},
        // Defaults of a new project (no version): the rows the table already holds were not
        // read from that document and stay as they are.
        {nullptr, false, "48", {u"48"_qs, u"0"_qs, u"12"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version != nullptr ? c.version : "none");
        TModelScope s;
        s.AddDataColumns(1);
        TStringGridModel& g = kvtest::Writable(s.Model, TGraphTable::Axis);
        g.SetCells(TAxisRow::Kind, 5, u"2"_qs);
        g.SetCells(TAxisRow::Max, 5, QString::fromLatin1(c.max));
        g.SetCells(TAxisRow::Min, 5, u"0"_qs);
        g.SetCells(TAxisRow::Pitch, 5, u"12"_qs);
        // A row of another kind is never touched.
        g.SetCells(TAxisRow::Max, 4, u"48"_qs);
        TMemIniFile ini;
        if (c.version != nullptr)
            ini.WriteString(u"Kurvex"_qs, u"Version"_qs,
                            qstrcmp(c.version, "own") == 0 ? GetVersionInfoText()
                                                           : QString::fromLatin1(c.version));
        if (c.load) {
            s.Model.WriteSelection(ini);
            kvtest::Writable(s.Model, TGraphTable::Axis).SetCells(TAxisRow::Max, 5, u"x"_qs);
        }
        s.Model.ReadSelection(ini, c.load);
        EXPECT_EQ(kvtest::RowCells(g, 5, TAxisRow::Max, TAxisRow::Pitch),
                  QStringList({c.expected[0], c.expected[1], c.expected[2]}));
        EXPECT_EQ(g.Cells(TAxisRow::Max, 4), u"48"_qs);
    }
}

// A project of version 1.50: one equation, no equation rows, row numbers counted without them.
const QString Pre200Project = uR"([Kurvex]
Version=1.50
[Axis Setting]
RowX=1
RowY1=2
RowR1=0
UserEqu=%1*3
[Axis]
Count=5
Current=0
0=A,,Equation,1,0,15,0,0,0,0,0,0,0,0
1=1,,time,1,0,15,0,0,0,0,0,0,0,0
2=2,,volt,1,0,15,0,0,0,0,0,1,0,0
3=3,,amp,1,0,15,0,0,0,0,0,2,0,0
4=4,,temp,1,0,15,0,0,0,0,0,3,0,0
)"_qs;

TEST(SelectionSections, Pre200ProjectGetsEquationRowsAndShiftedAxes)
{
    TModelScope s;
    QString shown;
    s.Model.Hooks.EquationsRead = [&] { shown = s.Model.UserEqu[0]; };
    s.Model.ReadSelection(*IniFromText(Pre200Project), true);
    const TStringGridModel& g = *s.Model.StrGridAxis;
    ASSERT_EQ(g.RowCount(), 9);
    EXPECT_EQ(kvtest::RowCells(g, 0, 0, 2), QStringList({u"A"_qs, u"R1"_qs, u"Equation"_qs}));
    for (int r = 1; r < 5; ++r)
        EXPECT_EQ(g.Cells(TAxisRow::Title, r), u"User Trans. Equ. "_qs + QChar(u'A' + r));
    EXPECT_EQ(kvtest::RowCells(g, 5, 0, 2), QStringList({u"1"_qs, u"X"_qs, u"time"_qs}));
    EXPECT_EQ(kvtest::RowCells(g, 6, 0, 2), QStringList({u"2"_qs, u"Y1"_qs, u"volt"_qs}));
    EXPECT_EQ(kvtest::RowCells(g, 8, 0, 2), QStringList({u"4"_qs, u""_qs, u"temp"_qs}));
    // Y2 and Y3 move from 7 and 8 to 11 and 12, beyond the table, like Y4 and Y5 at 9 and 10.
    EXPECT_EQ(AxisSet(s.Model), std::vector<int>({5, 6, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1}));
    EXPECT_EQ(s.Model.UserEqu[0], u"%1*3"_qs);
    EXPECT_EQ(shown, u"%1*3"_qs) << "the equation box shows the one equation";
}

TEST(SelectionSections, Pre200DefaultsForANewProjectAreNotShifted)
{
    TModelScope s;
    s.AddDataColumns(2);
    const QStringList before = AxisRow(s.Model, 3);
    s.Model.ReadSelection(*IniFromText(Pre200Project), false);
    EXPECT_EQ(s.Model.AxisRowCount(), 7);
    EXPECT_EQ(AxisRow(s.Model, 3), before);
    EXPECT_EQ(AxisSet(s.Model), std::vector<int>({1, 2, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1}));
    EXPECT_EQ(s.Model.UserEqu[0], QString());
}

TEST(SelectionSections, NewProjectTakesEquationRowsFromABoundProjectWithDataRows)
{
    for (int stored : {5, 6}) {
        SCOPED_TRACE(stored);
        TModelScope s;
        s.AddDataColumns(1);
        QString axis = u"[Axis]\nCount="_qs + QString::number(stored) + u"\nCurrent=0\n"_qs;
        for (int r = 0; r < stored; ++r)
            axis += QString::number(r) + u"=S,,saved"_qs + QString::number(r) + u"\n"_qs;
        s.Main.Project = IniFromText(axis);
        s.Model.ReadSelection(*IniFromText(u"[Kurvex]\nVersion=3.11\n"_qs), false);
        const bool replaced = stored > 5;
        EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::Title, 2),
                  replaced ? u"saved2"_qs : u"User Trans. Equ. C"_qs);
        EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::Factor, 2), replaced ? u""_qs : u"1"_qs);
        EXPECT_EQ(s.Model.AxisRowCount(), 6);
    }
}

TEST(SelectionSections, LayoutsAreRepairedOrReplaced)
{
    const struct
    {
        const char* name;
        const char* section;
        QStringList row1; // Title, type, dy4, dy5, width, height
    } cases[] = {
        {"missing", "", {u"A4-vert1"_qs, u"1"_qs, u"50"_qs, u"50"_qs, u"210"_qs, u"297"_qs}},
        {"first type 0",
         "[Draw Format]\nCount=2\n1=Mine,0,0,30,30,150,90,90,0,5,60,60,100,100\n",
         {u"A4-vert1"_qs, u"1"_qs, u"50"_qs, u"50"_qs, u"210"_qs, u"297"_qs}},
        {"without dy4",
         "[Draw Format]\nCount=2\n1=Mine,0,2,30,30,150,90,90,0,5\n",
         {u"Mine"_qs, u"2"_qs, u"50"_qs, u"50"_qs, u"210"_qs, u"297"_qs}},
        {"without width",
         "[Draw Format]\nCount=2\n1=Mine,0,2,30,30,150,90,90,0,5,60,61\n",
         {u"Mine"_qs, u"2"_qs, u"60"_qs, u"61"_qs, u"210"_qs, u"297"_qs}},
        {"complete",
         "[Draw Format]\nCount=2\n1=Mine,4,2,30,30,150,90,90,0,5,60,61,100,120\n",
         {u"Mine"_qs, u"2"_qs, u"60"_qs, u"61"_qs, u"100"_qs, u"120"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TModelScope s;
        s.Model.ReadSelection(*IniFromText(QString::fromLatin1(c.section)), true);
        const TStringGridModel& g = *s.Model.StrGridPos;
        EXPECT_EQ(QStringList({g.Cells(TDrawFormatRow::Title, 1), g.Cells(TDrawFormatRow::type, 1),
                               g.Cells(TDrawFormatRow::dy4, 1), g.Cells(TDrawFormatRow::dy5, 1),
                               g.Cells(TDrawFormatRow::width, 1), g.Cells(TDrawFormatRow::height, 1)}),
                  c.row1);
    }
}

TEST(SelectionSections, BlockRecordsOnlyForBlocksThatDifferFromTheTemplate)
{
    const struct
    {
        const char* name;
        const char* source;
        int col;
        const char* value;
        const char* key;
        bool stored;
    } cases[] = {
        {"like the template", "run1", -1, "", "run1", false},
        {"own tag", "run1", TBlockRow::TagName, "tag", "run1", true},
        {"own display name", "run1", TBlockRow::BlockName, "shown", "run1", true},
        {"switched off", "run1", TBlockRow::sw, "off", "run1", true},
        {"right-hand line code", "run1", TBlockRow::RLineCode, "5", "run1", true},
        {"only its file name differs", "run1", TBlockRow::FileName, "other", "run1", false},
        {"= kept apart in the key", "a=b", TBlockRow::Mk, "3", "\\~a\\{3d}b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TModelScope s;
        s.AddDataColumns(1);
        const QString source = QString::fromLatin1(c.source);
        s.Model.RegisterBlock(source, source, QString(), QString(), true);
        // Registration leaves a blank in the cells the template's text does not reach, where the
        // template's own cells are empty: both read back as a blank, and count as alike.
        ASSERT_EQ(s.Model.StrGridBlock->Cells(TBlockRow::TagAngle, 1), u" "_qs);
        ASSERT_EQ(s.Model.StrGridBlock->Cells(TBlockRow::TagAngle, 0), QString());
        if (c.col >= 0)
            kvtest::Writable(s.Model, TGraphTable::Block).SetCells(c.col, 1, QString::fromLatin1(c.value));
        TMemIniFile ini;
        ini.WriteString(u"Block History"_qs, QString::fromLatin1(c.key), u"stale"_qs);
        ini.WriteString(u"Block History"_qs, u"notloaded"_qs, u"off"_qs);
        s.Model.WriteSelection(ini);
        EXPECT_EQ(ini.ValueExists(u"Block History"_qs, QString::fromLatin1(c.key)), c.stored);
        if (c.stored) {
            EXPECT_EQ(ini.ReadString(u"Block History"_qs, QString::fromLatin1(c.key), QString()),
                      RowCommaText(*s.Model.StrGridBlock, 1));
        }
        // The template without the empty cells past its last field, which read back as they are.
        EXPECT_EQ(ini.ReadString(u"Block History"_qs, u"default"_qs, QString()),
                  u"on,\" \",\" \",0,0,0,120,40,40,150,7,0,default,default"_qs);
        EXPECT_EQ(ini.ReadString(u"Block History"_qs, u"notloaded"_qs, QString()), u"off"_qs);
    }
}

TEST(SelectionSections, StoredBlockStyleComesBackWhenTheBlockIsRegisteredAgain)
{
    TModelScope a;
    a.AddDataColumns(1);
    a.Model.RegisterBlock(u"run1"_qs, u"run1"_qs, QString(), QString(), true);
    kvtest::Writable(a.Model, TGraphTable::Block).SetCells(TBlockRow::TagName, 1, u"first run"_qs);
    kvtest::Writable(a.Model, TGraphTable::Block).SetCells(TBlockRow::color, 0, u"255"_qs);
    a.Model.WriteSelection(*a.Main.Project);

    TModelScope b;
    b.Main.Project = std::make_unique<TMemIniFile>();
    TStringList lines;
    a.Main.Project->GetStrings(lines);
    b.Main.Project->SetStrings(lines);
    b.Model.ReadSelection(*b.Main.Project, true);
    EXPECT_EQ(b.Model.BlockRowCount(), 1);
    EXPECT_EQ(b.Model.StrGridBlock->Cells(TBlockRow::color, 0), u"255"_qs);
    b.Model.RegisterBlock(u"run1"_qs, u"run1"_qs, QString(), QString(), true);
    EXPECT_EQ(b.Model.StrGridBlock->Cells(TBlockRow::TagName, 1), u"first run"_qs);
}

// A block named from a file such as ";notes.csv" or "[run.csv" has its record kept under a key
// whose line reads back as that key, not as a comment or a section header, and finds it again;
// so does one named from "  lead.csv", whose blanks the line's reader would trim, or from a name
// that looks like the quoted form those are kept in.
TEST(SelectionSections, ABlockNamedLikeACommentOrAHeaderKeepsItsStyle)
{
    const QString kanji = QString::fromUtf16(u"\U00020BB7");
    for (const QString& name : {u";notes"_qs, u"[run"_qs, u" [run]"_qs, u"a=b"_qs, u"  lead"_qs, u"lead  "_qs,
                                u"\tlead\x01"_qs, u";x  "_qs, u"\" a\""_qs, u"\"q\""_qs, kanji + u" "_qs,
                                u" cafe\u0301 "_qs}) {
        SCOPED_TRACE(name.toStdString());
        TModelScope a;
        a.AddDataColumns(1);
        a.Model.RegisterBlock(name, name, QString(), QString(), true);
        kvtest::Writable(a.Model, TGraphTable::Block).SetCells(TBlockRow::TagName, 1, u"kept"_qs);
        // The row's comma text then ends with "]", as a header line does.
        kvtest::Writable(a.Model, TGraphTable::Block).SetCells(TBlockRow::SourceName, 1, u"sheet]"_qs);
        a.Model.WriteSelection(*a.Main.Project);
        EXPECT_EQ(a.Main.Project->WriteFault(), QString());

        TModelScope b;
        b.Main.Project = std::make_unique<TMemIniFile>();
        TStringList lines;
        a.Main.Project->GetStrings(lines);
        b.Main.Project->SetStrings(lines);
        TStringList sections;
        b.Main.Project->ReadSections(sections);
        TStringList before;
        a.Main.Project->ReadSections(before);
        EXPECT_EQ(sections.Count(), before.Count());
        b.Model.ReadSelection(*b.Main.Project, true);
        b.Model.RegisterBlock(name, name, QString(), QString(), true);
        EXPECT_EQ(b.Model.StrGridBlock->Cells(TBlockRow::TagName, 1), u"kept"_qs);
    }
}

// The lines of one section of a document as it is written, its header left out.
QStringList SectionLines(const TMemIniFile& ini, const QString& section)
{
    TStringList lines;
    ini.GetStrings(lines);
    QStringList found;
    bool inside = false;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(u'[') && line.endsWith(u']'))
            inside = line == u'[' + section + u']';
        else if (inside && !line.isEmpty())
            found.append(line);
    }
    return found;
}

// The keys of a section's lines, in their order.
QStringList SectionKeys(const TMemIniFile& ini, const QString& section)
{
    QStringList keys;
    for (const QString& line : SectionLines(ini, section))
        keys.append(line.left(line.indexOf(u'=')));
    return keys;
}

// Reads into `into` the selection of the document `from` holds, as a project opened again does.
void ReadSelectionOf(const TModelScope& from, TModelScope& into)
{
    TStringList lines;
    from.Main.Project->GetStrings(lines);
    into.Main.Project->SetStrings(lines);
    into.AddDataColumns(1);
    into.Model.ReadSelection(*into.Main.Project, false);
}

// Blocks whose keys differ only in letter case, by "=", by a character a key line would lose or
// take as syntax, keep a record each: saved, the project holds a line per block (the first
// under the plain key older versions read, where that key is its own), and read again each
// block comes back with its own style, whichever is registered first.
TEST(SelectionSections, BlocksWhoseKeysDifferOnlyInCaseOrSyntaxKeepOwnRecords)
{
    const struct
    {
        const char* name;
        QString a;
        QString b;
        QStringList keys;
    } cases[] = {
        {"letter case", u"Pt100"_qs, u"PT100"_qs, {u"Pt100"_qs, u"\\~\\p\\t100"_qs}},
        {"letter case beyond ASCII", u"\u00e9t\u00e9"_qs, u"\u00c9T\u00c9"_qs,
         {u"\u00e9t\u00e9"_qs, u"\\~\\{c9}\\t\\{c9}"_qs}},
        {"letter case beyond the BMP", QString::fromUtf16(u"\U00010428"), QString::fromUtf16(u"\U00010400"),
         {QString::fromUtf16(u"\U00010428"), u"\\~\\{10400}"_qs}},
        {"kelvin sign", u"k"_qs, u"\u212a"_qs, {u"k"_qs, u"\\~\\{212a}"_qs}},
        {"an equals sign", u"a=b"_qs, u"ab"_qs, {u"\\~a\\{3d}b"_qs, u"ab"_qs}},
        {"an equals sign at the end", u"T="_qs, u"T"_qs, {u"\\~\\t\\{3d}"_qs, u"T"_qs}},
        {"a lead that reads as a comment", u";notes"_qs, u"\\;notes"_qs, {u"\\;notes"_qs, u"\\~\\{5c};notes"_qs}},
        {"a blank at the end", u"run "_qs, u"run"_qs, {u"\"run \""_qs, u"run"_qs}},
        {"the exact form itself", u"\\~\\p"_qs, u"P"_qs, {u"\\~\\{5c}~\\{5c}p"_qs, u"P"_qs}},
        {"the template's name", u"default"_qs, u"Default"_qs, {u"\\~default"_qs, u"\\~\\default"_qs}},
        // Held as U+FFFD where the name enters: no record holds the half.
        {"a lone second half after a letter", u"a\xdc00"_qs, u"A\xdc00"_qs, {u"a\xfffd"_qs, u"\\~\\a\xfffd"_qs}},
        {"a control character", u"r\x01s"_qs, u"R\x01s"_qs, {u"r\x01s"_qs, u"\\~\\r\\{1}s"_qs}},
        {"a capital the folding keeps", u"\u0130x"_qs, u"ix"_qs, {u"\u0130x"_qs, u"ix"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TModelScope a;
        a.AddDataColumns(1);
        TStringGridModel& blocks = kvtest::Writable(a.Model, TGraphTable::Block);
        a.Model.RegisterBlock(c.a, c.a, QString(), QString(), true);
        a.Model.RegisterBlock(c.b, c.b, QString(), QString(), true);
        ASSERT_EQ(a.Model.BlockRowCount(), 3);
        blocks.SetCells(TBlockRow::TagName, 1, u"first"_qs);
        blocks.SetCells(TBlockRow::Mk, 1, u"3"_qs);
        blocks.SetCells(TBlockRow::TagName, 2, u"second"_qs);
        blocks.SetCells(TBlockRow::Mk, 2, u"5"_qs);
        a.Model.WriteSelection(*a.Main.Project);
        EXPECT_EQ(a.Main.Project->WriteFault(), QString());
        EXPECT_EQ(SectionKeys(*a.Main.Project, u"Block History"_qs).join(u'|').toStdString(),
                  (QStringList{u"default"_qs} + c.keys).join(u'|').toStdString());

        for (const bool aFirst : {true, false}) {
            SCOPED_TRACE(aFirst ? "registered in the same order" : "registered the other way round");
            TModelScope b;
            ReadSelectionOf(a, b);
            b.Model.RegisterBlock(aFirst ? c.a : c.b, aFirst ? c.a : c.b, QString(), QString(), true);
            b.Model.RegisterBlock(aFirst ? c.b : c.a, aFirst ? c.b : c.a, QString(), QString(), true);
            ASSERT_EQ(b.Model.BlockRowCount(), 3);
            const int rowA = aFirst ? 1 : 2;
            EXPECT_EQ(b.Model.StrGridBlock->Cells(TBlockRow::TagName, rowA), u"first"_qs);
            EXPECT_EQ(b.Model.StrGridBlock->Cells(TBlockRow::Mk, rowA), u"3"_qs);
            EXPECT_EQ(b.Model.StrGridBlock->Cells(TBlockRow::TagName, 3 - rowA), u"second"_qs);
            EXPECT_EQ(b.Model.StrGridBlock->Cells(TBlockRow::Mk, 3 - rowA), u"5"_qs);
            // Saved again, the blocks' lines stand as they stood (the template's first).
            b.Model.WriteSelection(*b.Main.Project);
            EXPECT_EQ(SectionLines(*b.Main.Project, u"Block History"_qs).mid(1).join(u'\n').toStdString(),
                      SectionLines(*a.Main.Project, u"Block History"_qs).mid(1).join(u'\n').toStdString());
        }
    }
}

// A block that has no record of its own takes the template's, in a document this version
// saved, though a record of a name differing from it only in letter case or by "=" is there;
// in a document of an older version it takes that record, as it did then.
TEST(SelectionSections, ABlockWithoutARecordOfItsOwnTakesTheTemplatesUnlessTheProjectIsOlder)
{
    const QString records = u"[Block History]\n"
                            "default=on,,,0,0,0,120,40,40,150,7,0,default,default\n"
                            "Pt100=on,Shared,Shared,0,4\n"
                            "ab=on,Joined,Joined,0,6\n"_qs;
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "older" : "this version's");
        TModelScope s;
        s.Main.Project = IniFromText(records + (older ? QString() : u"[Select Form]\nBlockKeys=exact\n"_qs));
        s.AddDataColumns(1);
        s.Model.ReadSelection(*s.Main.Project, false);
        for (const QString& name : {u"PT100"_qs, u"a=b"_qs, u"Pt100"_qs})
            s.Model.RegisterBlock(name, name, QString(), QString(), true);
        const TStringGridModel& g = *s.Model.StrGridBlock;
        ASSERT_EQ(g.RowCount(), 4);
        EXPECT_EQ(g.Cells(TBlockRow::TagName, 1), older ? u"Shared"_qs : u"PT100"_qs);
        EXPECT_EQ(g.Cells(TBlockRow::TagName, 2), older ? u"Joined"_qs : u"a=b"_qs);
        EXPECT_EQ(g.Cells(TBlockRow::TagName, 3), u"Shared"_qs);
    }
}

// A project that an older version wrote keeps one record for the blocks its key stood for (any
// letter case, "=" left out): each of them is drawn with it as before. Once saved, the blocks
// loaded then hold records of their own, the lines of the names as written stay where and as
// they were, and a second save writes what the first wrote.
TEST(SelectionSections, RecordsOfOlderProjectsAreFoundAsBefore)
{
    const QString old = u"[Kurvex]\nVersion=3.11\n[Block History]\n"
                        "default=on,,,0,0,0,120,40,40,150,7,0,default,default\n"
                        "Pt100=on,Shared,Shared,0,4\n"
                        "ab=on,Joined,Joined,0,6\n"
                        "\\;notes=on,Note,Note,0,2\n"
                        "Idle=off,Idle,Idle,0,8\n"
                        "xy=on,Gone,Gone,0,9\n"_qs;
    TModelScope a;
    a.Main.Project = IniFromText(old);
    a.AddDataColumns(1);
    a.Model.ReadSelection(*a.Main.Project, false);
    for (const QString& name : {u"Pt100"_qs, u"PT100"_qs, u"a=b"_qs, u"ab"_qs, u";notes"_qs, u"x=y"_qs})
        a.Model.RegisterBlock(name, name, QString(), QString(), true);
    const TStringGridModel& g = *a.Model.StrGridBlock;
    ASSERT_EQ(g.RowCount(), 7);
    for (const auto& [row, tag, mark] : {std::tuple{1, "Shared", "4"}, {2, "Shared", "4"}, {3, "Joined", "6"},
                                         {4, "Joined", "6"}, {5, "Note", "2"}, {6, "Gone", "9"}}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(g.Cells(TBlockRow::TagName, row), QString::fromLatin1(tag));
        EXPECT_EQ(g.Cells(TBlockRow::Mk, row), QString::fromLatin1(mark));
    }
    // Now one of the pair differs from the other.
    kvtest::Writable(a.Model, TGraphTable::Block).SetCells(TBlockRow::TagName, 2, u"Own"_qs);
    a.Model.WriteSelection(*a.Main.Project);
    EXPECT_TRUE(HoldsExactBlockKeys(*a.Main.Project));
    // "xy" was the record of "x=y" alone among the loaded blocks: it goes with the exact one.
    EXPECT_EQ(SectionKeys(*a.Main.Project, u"Block History"_qs).join(u'|').toStdString(),
              "default|Pt100|ab|\\;notes|Idle|\\~\\p\\t100|\\~a\\{3d}b|\\~x\\{3d}y");

    TModelScope b;
    ReadSelectionOf(a, b);
    for (const QString& name : {u"PT100"_qs, u"Pt100"_qs, u"ab"_qs, u"a=b"_qs, u";notes"_qs, u"Idle"_qs, u"IDLE"_qs,
                                u"xy"_qs})
        b.Model.RegisterBlock(name, name, QString(), QString(), true);
    const TStringGridModel& h = *b.Model.StrGridBlock;
    ASSERT_EQ(h.RowCount(), 9);
    for (const auto& [row, tag, mark] : {std::tuple{1, "Own", "4"}, {2, "Shared", "4"}, {3, "Joined", "6"},
                                         {4, "Joined", "6"}, {5, "Note", "2"}, {6, "Idle", "8"}, {7, "IDLE", "0"},
                                         {8, "xy", "0"}}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(h.Cells(TBlockRow::TagName, row), QString::fromLatin1(tag));
        EXPECT_EQ(h.Cells(TBlockRow::Mk, row), QString::fromLatin1(mark));
    }
    // Saved twice more: the lines stand where they stood, and the blocks without records of
    // their own add none.
    b.Model.WriteSelection(*b.Main.Project);
    b.Model.WriteSelection(*b.Main.Project);
    EXPECT_EQ(SectionKeys(*b.Main.Project, u"Block History"_qs), SectionKeys(*a.Main.Project, u"Block History"_qs));
}

// A project of an older version saved before its blocks are read (none is registered) keeps
// every record for its block: a record that only the older lookup found, in another letter case
// or without the "=" of the name, goes to the key its block, as the record names it, finds in
// the saved document. A record for a name in the letter case the older version read it in stays
// readable by that version; the lines of names as written, and records that name no block, stay.
TEST(SelectionSections, RecordsOfAnOlderProjectSavedWithoutItsBlocksGoToTheirBlocks)
{
    const QString row = u"on,%1,%2,0,%3,0,120,40,40,150,7,0,%1,%1,0,x.csv,0,0,0,,"_qs;
    const struct
    {
        const char* what;
        QString block;
        QString olderKey;
        QString savedKey; // where the saved document holds its record
    } cases[] = {
        {"another letter case", u"x(North)"_qs, u"X(NORTH)"_qs, u"x(North)"_qs},
        {"the name as written", u"x(South)"_qs, u"x(South)"_qs, u"x(South)"_qs},
        {"without \"=\"", u"x(a=b)"_qs, u"x(ab)"_qs, u"\\~x(a\\{3d}b)"_qs},
        {"both", u"x(Up=Down)"_qs, u"X(UPDOWN)"_qs, u"\\~x(\\up\\{3d}\\down)"_qs},
    };
    QString text = u"[Kurvex]\nVersion=4.2.0.0\n[Block History]\ndefault=on,,,0,0,0,120,40,40,150,7,0,default,default\n"_qs;
    for (size_t i = 0; i < std::size(cases); ++i)
        text += cases[i].olderKey + u'=' + row.arg(cases[i].block, u"tag%1"_qs.arg(i)).arg(i + 1) + u'\n';
    text += u"Short=on,Short,Short,0,9\n"_qs;
    TModelScope a;
    a.Main.Project = IniFromText(text);
    a.AddDataColumns(1);
    a.Model.ReadSelection(*a.Main.Project, true);
    a.Model.WriteSelection(*a.Main.Project);
    EXPECT_TRUE(HoldsExactBlockKeys(*a.Main.Project));
    QStringList keys{u"default"_qs};
    for (const auto& c : cases)
        if (c.olderKey == c.savedKey)
            keys.append(c.savedKey);
    keys.append(u"Short"_qs);
    for (const auto& c : cases)
        if (c.olderKey != c.savedKey)
            keys.append(c.savedKey);
    EXPECT_EQ(SectionKeys(*a.Main.Project, u"Block History"_qs).join(u'|').toStdString(), keys.join(u'|').toStdString());
    // Saved again, nothing moves.
    const QStringList once = SectionLines(*a.Main.Project, u"Block History"_qs);
    a.Model.WriteSelection(*a.Main.Project);
    EXPECT_EQ(SectionLines(*a.Main.Project, u"Block History"_qs), once);

    TModelScope b;
    ReadSelectionOf(a, b);
    for (const auto& c : cases)
        b.Model.RegisterBlock(c.block, c.block, QString(), QString(), true);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const int r = static_cast<int>(i) + 1;
        EXPECT_EQ(b.Model.StrGridBlock->Cells(TBlockRow::TagName, r).toStdString(), u"tag%1"_qs.arg(i).toStdString());
        EXPECT_EQ(b.Model.StrGridBlock->Cells(TBlockRow::Mk, r).toStdString(), std::to_string(i + 1));
        // The older version found a record of a name without "=" in any letter case.
        if (!cases[i].block.contains(u'=')) {
            EXPECT_TRUE(b.Main.Project->ReadString(u"Block History"_qs, cases[i].block.toUpper(), QString())
                            .startsWith(u"on,"_qs + cases[i].block));
        }
    }
}

// Records older files keep under a block's name as it stands are found for that block.
TEST(SelectionSections, RecordsOfOlderFilesAreFoundUnderTheirNames)
{
    const struct
    {
        QString name, key;
    } cases[] = {
        {u"\" a\""_qs, u"\" a\""_qs},
        {u"\"q\""_qs, u"\"q\""_qs},
        {u" [x"_qs, u"\\ [x"_qs},
        {u"a=b"_qs, u"ab"_qs},
        {u"plain"_qs, u"plain"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TModelScope s;
        s.AddDataColumns(1);
        s.Main.Project =
            IniFromText(u"[Block History]\n"_qs + c.key + u"=on,older,older,0,0,0,120,40,40,150,7,0,x,x\n"_qs);
        s.Model.ReadSelection(*s.Main.Project, true);
        s.Model.RegisterBlock(c.name, c.name, QString(), QString(), true);
        EXPECT_EQ(s.Model.StrGridBlock->Cells(TBlockRow::TagName, 1), u"older"_qs);
    }
}

// An equation comes back from the saved file as the user typed it, blanks and tabs at its ends
// included: the line holds the text itself where the reader would take it as it stands, else
// its quoted form. Lines older files hold read as they did.
TEST(SelectionSections, EquationsComeBackFromTheSavedFileAsTyped)
{
    const struct
    {
        QString Equation, Line; // the line as the saved file holds it
    } cases[] = {
        {u"%1*2"_qs, u"UserEqu0=%1*2"_qs},
        {u" %1*2"_qs, u"UserEqu0=\" %1*2\""_qs},
        {u"%x+1  "_qs, u"UserEqu0=\"%x+1  \""_qs},
        {u"\tsin(%2)\t"_qs, u"UserEqu0=\"\tsin(%2)\t\""_qs},
        {u"\"a\""_qs, u"UserEqu0=\"a\""_qs},
        {u"\" a\""_qs, u"UserEqu0=\"\"\" a\"\"\""_qs},
        {QString(), u"UserEqu0="_qs},
    };
    kvtest::TempDir dir;
    const QString path = dir.File(u"run.kvx"_qs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        TModelScope a;
        a.AddDataColumns(2);
        a.Model.UserEqu = {c.Equation, u"%1"_qs, QString(), QString(), c.Equation};
        {
            TMemIniFile ini(path);
            ini.WriteString(u"Kurvex"_qs, u"Version"_qs, u"3.11"_qs);
            a.Model.WriteSelection(ini);
            ini.SetEncoding(TEncoding::UTF8());
            ASSERT_TRUE(ini.UpdateFile());
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_qs);
        EXPECT_TRUE(lines.contains(c.Line)) << lines.filter(u"UserEqu0="_qs).join(u'|').toStdString();

        TModelScope b;
        TMemIniFile reopened(path);
        b.Model.ReadSelection(reopened, true);
        EXPECT_EQ(b.Model.UserEqu[0].toStdString(), c.Equation.toStdString());
        EXPECT_EQ(b.Model.UserEqu[4].toStdString(), c.Equation.toStdString());
        EXPECT_EQ(b.Model.UserEqu[1], u"%1"_qs);
    }
    for (const auto& [line, equation] : {std::pair{u"UserEqu0=  %1*2  "_qs, u"%1*2"_qs},
                                         std::pair{u"UserEqu0=\"%1\""_qs, u"\"%1\""_qs}}) {
        SCOPED_TRACE(line.toStdString());
        TModelScope s;
        s.AddDataColumns(1);
        s.Main.Project = IniFromText(u"[Kurvex]\nVersion=3.11\n[Axis Setting]\n"_qs + line + u'\n');
        s.Model.ReadSelection(*s.Main.Project, true);
        EXPECT_EQ(s.Model.UserEqu[0], equation);
    }
}

TEST(SelectionSections, SaveDropsLegacyKeysAndKeepsStaleRowsUnread)
{
    TModelScope s;
    s.AddDataColumns(3);
    auto ini = IniFromText(u"[Kurvex]\nVersion=3.11\n[Select Form]\nHistoryCount=3\n"
                           "[Axis Setting]\nUserEqu=%1\nOther=keep\n"_qs);
    s.Model.WriteSelection(*ini);
    kvtest::Writable(s.Model, TGraphTable::Axis).SetRowCount(7);
    s.Model.WriteSelection(*ini);
    EXPECT_FALSE(ini->ValueExists(u"Axis Setting"_qs, u"UserEqu"_qs));
    EXPECT_FALSE(ini->ValueExists(u"Select Form"_qs, u"HistoryCount"_qs));
    EXPECT_EQ(ini->ReadString(u"Axis Setting"_qs, u"Other"_qs, QString()), u"keep"_qs);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(ini->ValueExists(u"Axis Setting"_qs, u"UserEqu"_qs + QString::number(i)));
    // The old last row stays in the file but is not read.
    EXPECT_TRUE(ini->ValueExists(u"Axis"_qs, u"7"_qs));
    TModelScope b;
    b.Model.ReadSelection(*ini, true);
    EXPECT_EQ(b.Model.AxisRowCount(), 7);
}

// The five equation rows stay whatever the file stored: missing ones start fresh, stored ones
// are kept.
TEST(SelectionSections, EquationRowsAreAlwaysThere)
{
    const struct
    {
        const char* name;
        const char* axis;
        QStringList titles; // rows 0 to 4
    } cases[] = {
        {"no section", "",
         {u"User Trans. Equ. A"_qs, u"User Trans. Equ. B"_qs, u"User Trans. Equ. C"_qs, u"User Trans. Equ. D"_qs,
          u"User Trans. Equ. E"_qs}},
        {"two rows", "[Axis]\nCount=2\n0=A,,mine,1,0,15,0,0,0,0,0,0,0,0\n1=B,,also,1,0,15,0,0,0,0,0,0,0,0\n",
         {u"mine"_qs, u"also"_qs, u"User Trans. Equ. C"_qs, u"User Trans. Equ. D"_qs, u"User Trans. Equ. E"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TModelScope s;
        s.AddDataColumns(3);
        kvtest::Writable(s.Model, TGraphTable::Axis).SetCells(TAxisRow::Title, 3, u"before"_qs);
        s.Model.ReadSelection(*IniFromText(u"[Kurvex]\nVersion=3.11\n[Axis Setting]\nRowX=0\nRowY1=2\nRowY2=6\n"_qs +
                                           QString::fromLatin1(c.axis)),
                              true);
        ASSERT_EQ(s.Model.AxisRowCount(), 5);
        EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::Tag, 0), u"A"_qs);
        QStringList titles;
        for (int r = 0; r < 5; ++r)
            titles.append(s.Model.StrGridAxis->Cells(TAxisRow::Title, r));
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::Tag, 4), u"E"_qs);
        // The axes on equation rows keep them; one beyond the table has none.
        EXPECT_EQ(s.Model.RowX, 0);
        EXPECT_EQ(s.Model.RowY[0], 2);
        EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::AxisMark, 2), u"Y1"_qs);
        EXPECT_EQ(s.Model.RowY[1], -1);
    }
}

// Stored rows shorter than the table is wide leave nothing of the project before behind them.
TEST(SelectionSections, ShortStoredRowsClearThePreviousCells)
{
    TModelScope s;
    s.AddDataColumns(2);
    s.Model.SetDefaultDrawFormats();
    for (int r = 0; r < s.Model.AxisRowCount(); ++r)
        kvtest::Writable(s.Model, TGraphTable::Axis).SetCells(TAxisRow::MeanCount, r, u"77"_qs);
    for (int r = 1; r < s.Model.StrGridPos->RowCount(); ++r) {
        kvtest::Writable(s.Model, TGraphTable::Pos).SetCells(TDrawFormatRow::dy4, r, u"33"_qs);
        kvtest::Writable(s.Model, TGraphTable::Pos).SetCells(TDrawFormatRow::width, r, u"99"_qs);
    }
    s.Model.ReadSelection(*IniFromText(u"[Kurvex]\nVersion=3.11\n[Axis]\nCount=6\n"
                                       "0=A,,a\n1=B,,b\n2=C,,c\n3=D,,d\n4=E,,e\n5=1,,data,1,0,15\n"
                                       "[Draw Format]\nCount=2\n1=Mine,0,2,30,30,150,90,90,0,5\n"_qs),
                          true);
    const TStringGridModel& axes = *s.Model.StrGridAxis;
    ASSERT_EQ(axes.RowCount(), 6);
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(axes.Cells(TAxisRow::Max, r), QString()) << r;
        EXPECT_EQ(axes.Cells(TAxisRow::MeanCount, r), QString()) << r;
    }
    // The layout stored without dy4 and width is completed, not left with the old cells.
    const TStringGridModel& pos = *s.Model.StrGridPos;
    ASSERT_EQ(pos.RowCount(), 2);
    EXPECT_EQ(kvtest::RowCells(pos, 1, TDrawFormatRow::dy4, TDrawFormatRow::height),
              QStringList({u"50"_qs, u"50"_qs, u"210"_qs, u"297"_qs}));
    EXPECT_EQ(pos.Cells(TDrawFormatRow::Title, 0), u"Title"_qs);
}

// Time ranges in hours are converted by the version of the file the row was stored in: the
// bound project for the equation rows of a new project and for restored data-column rows.
TEST(SelectionSections, TimeAxisUpgradeFollowsTheFileTheRowCameFrom)
{
    const struct
    {
        const char* bound;
        QString max; // of equation row 1 and of the restored data column
    } cases[] = {{"3.10", u"2"_qs}, {"3.11", u"48"_qs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        TModelScope s;
        QString axis = u"[Kurvex]\nVersion="_qs + QString::fromLatin1(c.bound) + u"\n[Axis]\nCount=6\n"_qs;
        for (int r = 0; r < 5; ++r)
            axis += QString::number(r) + u"=S,,saved,1,0,15,48,0,12,0,2,0,0,0\n"_qs;
        axis += u"5=1,,time,1,0,15,48,0,12,0,2,7,0,0\n"_qs;
        s.Main.Project = IniFromText(axis);
        // The settings file that gives a new project its defaults has no version.
        s.Model.ReadSelection(*IniFromText(QString()), false);
        EXPECT_EQ(kvtest::RowCells(*s.Model.StrGridAxis, 1, TAxisRow::Max, TAxisRow::Min),
                  QStringList({c.max, u"0"_qs}));
        s.Model.AddAxisColumn(u"time"_qs, 7, 0);
        EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::Max, 5), c.max);
    }
}

} // namespace
