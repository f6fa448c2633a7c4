#include "common/MessageDlg.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/GridModel.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <iterator>

namespace {

using kvtest::TModelScope;

QString Cell(const TGraphModel& m, int col, int row)
{
    return m.StrGridBlock->Cells(col, row);
}

TDoubleTbl* Register(TGraphModel& m, const QString& file, const QString& name, bool fresh = true)
{
    return m.RegisterBlock(file, file, QString(), name, fresh);
}

// Blocks get one row of data so that a purge keeps them.
void Fill(TDoubleTbl* table)
{
    table->AddRow({1.0});
}

TEST(BlockRegistration, KeysAndDisplayNames)
{
    // The names a file gives are held as a project's records can keep them: each line break and
    // tab left out, a character no line can hold (half a surrogate pair) as U+FFFD. The row's
    // own cells hold them so, and its key and display are made of them.
    const struct
    {
        const char* name;
        const char16_t* nameTemplate;
        const char16_t* sourceKey;
        const char16_t* file;
        const char16_t* sheet;
        const char16_t* block;
        const char16_t* key;
        const char16_t* display;
        const char16_t* heldSheet; // the sheet and block name as the row keeps them
        const char16_t* heldBlock;
    } cases[] = {
        {"name escaped in the display only", u"%FILE%", u"run1", u"run1", u"", u"A_1", u"run1(A_1)", u"run1(A\\_1)",
         u"", u"A_1"},
        {"sheet of a book", u"%FILE%[%SHEET%]", u"book[S1]", u"book", u"S1", u"", u"book[S1]", u"book[S1]", u"S1",
         u""},
        {"place holders in any case", u"%file%-%Sheet%", u"book[S1]", u"book", u"S1", u"", u"book[S1]", u"book-S1",
         u"S1", u""},
        {"NULL_STRING is no name", u"%FILE%", u"run1", u"run1", u"", u"NULL_STRING", u"run1", u"run1", u"",
         u"NULL_STRING"},
        {"tabs and line breaks removed", u"%FILE%", u"run1", u"run1", u"", u"a\tb\nc\r", u"run1(abc)", u"run1(abc)",
         u"", u"abc"},
        {"a tab alone removed", u"%FILE%", u"run1", u"run1", u"", u"a\tb", u"run1(ab)", u"run1(ab)", u"", u"ab"},
        {"a LF alone removed", u"%FILE%", u"run1", u"run1", u"", u"a\nb", u"run1(ab)", u"run1(ab)", u"", u"ab"},
        {"a CR alone removed", u"%FILE%", u"run1", u"run1", u"", u"a\rb", u"run1(ab)", u"run1(ab)", u"", u"ab"},
        {"a lone half shown as U+FFFD", u"%FILE%", u"run1", u"run1", u"", u"a\xD800" u"b", u"run1(a\xFFFD" u"b)",
         u"run1(a\xFFFD" u"b)", u"", u"a\xFFFD" u"b"},
        {"a whole pair kept", u"%FILE%", u"run1", u"run1", u"", u"a\xD842\xDFB7", u"run1(a\xD842\xDFB7)",
         u"run1(a\xD842\xDFB7)", u"", u"a\xD842\xDFB7"},
        {"a sheet name with a line break", u"%FILE%:%SHEET%", u"book[S\n1]", u"book", u"S\n1", u"", u"book[S1]",
         u"book:S1", u"S1", u""},
        {"a sheet name with a lone half", u"%FILE%:%SHEET%", u"book[S\xDC00" u"1]", u"book", u"S\xDC00" u"1", u"",
         u"book[S\xFFFD" u"1]", u"book:S\xFFFD" u"1", u"S\xFFFD" u"1", u""},
        {"empty template shows the name alone", u"", u"run1", u"run1", u"", u"B", u"run1(B)", u"B", u"", u"B"},
        {"empty template without a name", u"", u"run1", u"run1", u"", u"", u"run1", u"", u"", u""},
        {"rich-text marks escaped", u"x^2@%FILE%", u"f", u"f", u"", u"", u"f", u"x\\^2\\@f", u"", u""},
    };
    const auto text = [](const char16_t* s) { return QString::fromUtf16(s); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TModelScope s;
        s.Main.Format.iniBlockName = text(c.nameTemplate);
        s.Model.RegisterBlock(text(c.sourceKey), text(c.file), text(c.sheet), text(c.block), true);
        ASSERT_EQ(s.Model.BlockRowCount(), 2);
        EXPECT_EQ(Cell(s.Model, TBlockRow::defaultName, 1), text(c.key));
        const QString display = text(c.display);
        EXPECT_EQ(Cell(s.Model, TBlockRow::BlockName, 1), display);
        EXPECT_EQ(Cell(s.Model, TBlockRow::TagName, 1), display);
        EXPECT_EQ(Cell(s.Model, TBlockRow::FileName, 1), text(c.file));
        EXPECT_EQ(Cell(s.Model, TBlockRow::SheetName, 1), text(c.heldSheet));
        EXPECT_EQ(Cell(s.Model, TBlockRow::SourceName, 1), text(c.heldBlock));
        // The same name again finds the row it made.
        EXPECT_EQ(s.Model.FindBlock(text(c.key)), 1);
        s.Model.RegisterBlock(text(c.sourceKey), text(c.file), text(c.sheet), text(c.block), false);
        EXPECT_EQ(s.Model.BlockRowCount(), 2);
    }
}

// The texts made from a file's name are made once for the blocks of a read: blocks of files
// taking turns, of a book's sheets and under a name template changed between them each get the
// texts of their own file, sheet and template.
TEST(BlockRegistration, EachBlockTakesTheNamesOfItsOwnFileAndTemplate)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    const struct
    {
        const char* nameTemplate;
        const char* sourceKey;
        const char* file;
        const char* sheet;
        const char* block;
        const char* key;
        const char* display;
    } steps[] = {
        {"%FILE%", "north_a", "north_a", "", "S1", "north_a(S1)", "north\\_a(S1)"},
        {"%FILE%", "south", "south", "", "S1", "south(S1)", "south(S1)"},
        {"%FILE%", "north_a", "north_a", "", "S2", "north_a(S2)", "north\\_a(S2)"},
        {"%FILE%:%SHEET%", "book[T1]", "book", "T1", "S1", "book[T1](S1)", "book:T1(S1)"},
        {"%FILE%:%SHEET%", "book[T2]", "book", "T2", "S1", "book[T2](S1)", "book:T2(S1)"},
        {"#%FILE%", "north_a", "north_a", "", "S3", "north_a(S3)", "#north\\_a(S3)"},
        {"", "north_a", "north_a", "", "S4", "north_a(S4)", "S4"},
    };
    for (const auto& step : steps) {
        s.Main.Format.iniBlockName = QString::fromLatin1(step.nameTemplate);
        m.RegisterBlock(QString::fromLatin1(step.sourceKey), QString::fromLatin1(step.file),
                        QString::fromLatin1(step.sheet), QString::fromLatin1(step.block), true);
    }
    ASSERT_EQ(m.BlockRowCount(), static_cast<int>(std::size(steps)) + 1);
    for (int row = 1; row < m.BlockRowCount(); ++row) {
        const auto& step = steps[row - 1];
        SCOPED_TRACE(step.key);
        EXPECT_EQ(Cell(m, TBlockRow::defaultName, row), QString::fromLatin1(step.key));
        EXPECT_EQ(Cell(m, TBlockRow::BlockName, row), QString::fromLatin1(step.display));
        EXPECT_EQ(Cell(m, TBlockRow::TagName, row), QString::fromLatin1(step.display));
        EXPECT_EQ(Cell(m, TBlockRow::FileName, row), QString::fromLatin1(step.file));
        EXPECT_EQ(m.FindBlock(QString::fromLatin1(step.key)), row);
    }
}

TEST(BlockRegistration, FirstBlockTakesTheTemplateAndFixesRowZero)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    s.AddDataColumns(3);
    EXPECT_EQ(m.StrGridBlock->FixedRows(), 0);
    TDoubleTbl* table = Register(m, u"f"_qs, QString());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ColCount, 8); // one column per axis row
    EXPECT_EQ(m.BlockTable(1), table);
    EXPECT_EQ(m.StrGridBlock->RowCount(), 2);
    EXPECT_EQ(m.StrGridBlock->FixedRows(), 1);
    EXPECT_EQ(kvtest::RowCells(*m.StrGridBlock, 1, 0, 13),
              QStringList({u"on"_qs, u"f"_qs, u"f"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"120"_qs, u"40"_qs,
                           u"40"_qs, u"150"_qs, u"7"_qs, u"0"_qs, u"f"_qs, u"default"_qs}));
    // The template itself: single spaces for its empty names, nothing from column 14 on.
    EXPECT_EQ(Cell(m, TBlockRow::BlockName, 0), u" "_qs);
    EXPECT_EQ(Cell(m, TBlockRow::TagOrigin, 0), u"default"_qs);
    for (int c = TBlockRow::TagAngle; c < TBlockRow::ColCount; ++c)
        EXPECT_EQ(Cell(m, c, 0), QString()) << c;
}

TEST(BlockRegistration, SameKeyAgainKeepsTheRowAndRenewsTheTableOnlyWhenFresh)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    TDoubleTbl* a = Register(m, u"f"_qs, u"a"_qs);
    Fill(a);
    Register(m, u"f"_qs, u"b"_qs);
    kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::Mk, 1, u"5"_qs);
    EXPECT_EQ(Register(m, u"f"_qs, u"a"_qs, false), a);
    EXPECT_EQ(a->GetRowCount(), 1);
    // A new read: an empty table for the same row, its style and place kept.
    TDoubleTbl* again = Register(m, u"f"_qs, u"a"_qs, true);
    EXPECT_EQ(again->GetRowCount(), 0);
    EXPECT_EQ(m.BlockTable(1), again);
    EXPECT_EQ(m.BlockRowCount(), 3);
    EXPECT_EQ(Cell(m, TBlockRow::Mk, 1), u"5"_qs);
    EXPECT_EQ(m.FindBlock(u"f(b)"_qs), 2);
}

TEST(BlockRegistration, StoredRowsFromBlockHistory)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    // Keys lose "=" in the ini; a stored name cell of one space takes the display name.
    s.Main.Project = kvtest::IniFromText(u"[Block History]\n"
                                         "f(a1)=on,Stored,\" \",9,3,1,200,50,60,170,7,255,x,5,30\n"
                                         "default=off,T,T,1,1,1,1,1,1,1,1,1,default,default\n"_qs);
    Register(m, u"f"_qs, u"a=1"_qs);
    EXPECT_EQ(Cell(m, TBlockRow::defaultName, 1), u"f(a=1)"_qs);
    EXPECT_EQ(Cell(m, TBlockRow::BlockName, 1), u"Stored"_qs);
    EXPECT_EQ(Cell(m, TBlockRow::TagName, 1), u"f(a=1)"_qs);
    EXPECT_EQ(Cell(m, TBlockRow::Curve, 1), u"9"_qs);
    EXPECT_EQ(Cell(m, TBlockRow::color, 1), u"255"_qs);
    EXPECT_EQ(Cell(m, TBlockRow::TagAngle, 1), u"30"_qs);
    // Without a record the template row applies (the "default" key is the template's store,
    // not a block's record).
    Register(m, u"f"_qs, u"new"_qs);
    EXPECT_EQ(Cell(m, TBlockRow::sw, 2), u"on"_qs);
    EXPECT_EQ(Cell(m, TBlockRow::MkSz, 2), u"120"_qs);
}

// Long names find their records as short ones do: under the plain key, under an exact key, and
// under the key an older version wrote without the name's "=" signs, however many those are; a
// name longer than any record's is given the template. A block registered again is the same row.
TEST(BlockRegistration, LongNamesFindTheirStoredRows)
{
    const QString longName = QString(5000, u'n');
    const QString equals = QString(40000, u'='); // more than six times the longest record key
    TModelScope s;
    TGraphModel& m = s.Model;
    s.Main.Project = kvtest::IniFromText(u"[Block History]\n"_qs + //
                                         u"f("_qs + longName + u")=on,Plain,T,9\n"_qs +
                                         ExactBlockHistoryKey(u"f(N"_qs + longName + u")"_qs) + u"=on,Exact,T,8\n"_qs +
                                         u"F(AB)=on,Older,T,7\n"_qs);
    const struct
    {
        QString Name;
        const char* Stored;
    } cases[] = {
        {longName, "Plain"},
        {u"N"_qs + longName, "Exact"},
        {u"a"_qs + equals + u"b"_qs, "Older"},
        {longName.repeated(7), nullptr},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        TDoubleTbl* table = Register(m, u"f"_qs, c.Name);
        ASSERT_EQ(m.BlockRowCount(), i + 2);
        EXPECT_EQ(Cell(m, TBlockRow::BlockName, i + 1), c.Stored != nullptr ? QString::fromLatin1(c.Stored)
                                                                           : u"f("_qs + c.Name + u")"_qs);
        EXPECT_EQ(Register(m, u"f"_qs, c.Name, false), table);
        EXPECT_EQ(m.BlockRowCount(), i + 2);
    }
}

TEST(BlockRegistration, UnboundProjectGivesTheTemplate)
{
    TModelScope s;
    s.Main.Project.reset();
    kvtest::Writable(s.Model, TGraphTable::Block).SetCells(TBlockRow::MkSz, 0, u"77"_qs);
    Register(s.Model, u"f"_qs, QString());
    EXPECT_EQ(Cell(s.Model, TBlockRow::MkSz, 1), u"77"_qs);
    // The template as it stands when each block comes, not as it stood for the first.
    kvtest::Writable(s.Model, TGraphTable::Block).SetCells(TBlockRow::MkSz, 0, u"88"_qs);
    Register(s.Model, u"f"_qs, u"b"_qs);
    EXPECT_EQ(Cell(s.Model, TBlockRow::MkSz, 2), u"88"_qs);
    EXPECT_EQ(Cell(s.Model, TBlockRow::MkSz, 1), u"77"_qs);
}

// Two models side by side, each given a project of its own: a new block takes its name template
// and stored style from its own project, a changed switch marks only that project, and a zoomed
// range is held to that project's validity limit.
TEST(BlockRegistration, ModelsSideBySideAskOnlyTheirOwnProject)
{
    kvtest::EnsureApp();
    kvtest::TModelMainWindow first, second;
    first.Format.iniBlockName = u"first %FILE%"_qs;
    second.Format.iniBlockName = u"second %FILE%"_qs;
    first.Project = kvtest::IniFromText(u"[Block History]\nf=on,Stored,\" \",9\n"_qs);
    first.Limit = 5;
    TGraphModel a(&first, &first);
    TGraphModel b(&second, &second);
    a.SetInvalidValueCheck(&first.Limit);
    b.SetInvalidValueCheck(&second.Limit);
    for (TGraphModel* m : {&a, &b}) {
        Register(*m, u"f"_qs, QString());
        m->AddAxisColumn(u"c1"_qs, 0, 0);
    }
    EXPECT_EQ(Cell(a, TBlockRow::BlockName, 1), u"Stored"_qs);
    EXPECT_EQ(Cell(a, TBlockRow::TagName, 1), u"first f"_qs);
    EXPECT_EQ(Cell(b, TBlockRow::BlockName, 1), u"second f"_qs);

    a.SetBlockSwitch(1, false);
    EXPECT_EQ(first.ModifiedMarks, 1);
    EXPECT_EQ(second.ModifiedMarks, 0);
    b.SetBlockSwitch(1, false);
    EXPECT_EQ(first.ModifiedMarks, 1);
    EXPECT_EQ(second.ModifiedMarks, 1);

    // A maximum of 10 is beyond the first project's limit of 5, within the second's.
    const int row = TAxisRow::EquationRows;
    for (TGraphModel* m : {&a, &b})
        m->SetAxisRange(row, 1, 10);
    EXPECT_NE(a.StrGridAxis->Cells(TAxisRow::Max, row), u"10"_qs);
    EXPECT_EQ(a.StrGridAxis->Cells(TAxisRow::Min, row), u"1"_qs);
    EXPECT_EQ(b.StrGridAxis->Cells(TAxisRow::Max, row), u"10"_qs);
}

TEST(BlockPurge, DropsEmptyAndErasedRowsOfThisReadOnly)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    Register(m, u"old"_qs, QString()); // empty, but from an earlier read
    const int firstRow = m.BlockRowCount();
    Fill(Register(m, u"f"_qs, u"a"_qs));
    Register(m, u"f"_qs, u"empty"_qs);
    Fill(Register(m, u"f"_qs, u"gone"_qs));
    kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::sw, 4, u"erase"_qs);
    Fill(Register(m, u"f"_qs, u"b"_qs));
    int addedFrom = -1;
    m.Hooks.BlocksAdded = [&](int row) { addedFrom = row; };
    m.PurgeBlocks(firstRow);
    EXPECT_EQ(m.BlockRowCount(), 4);
    EXPECT_EQ(m.FindBlock(u"old"_qs), 1);
    EXPECT_EQ(m.FindBlock(u"f(a)"_qs), 2);
    EXPECT_EQ(m.FindBlock(u"f(b)"_qs), 3);
    EXPECT_EQ(addedFrom, firstRow);
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

// A read that leaves thousands of blocks empty (a file with a new block name on every line,
// most of them without numbers): the purge keeps the others in their order, each with its own
// table and found under its key, and a file none of whose blocks is left leaves the loaded list.
TEST(BlockPurge, ManyEmptyBlocksGoInOnePassAndTheRestStandInOrder)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    s.Main.DataFiles = {u"keep.csv"_qs, u"none.csv"_qs};
    TDoubleTbl* earlier = Register(m, u"keep"_qs, u"earlier"_qs); // empty, from an earlier read
    const int firstRow = m.BlockRowCount();
    struct TKept
    {
        QString Key;
        TDoubleTbl* Table;
    };
    std::vector<TKept> kept;
    for (int i = 0; i < 6000; ++i) {
        const bool none = i % 5 == 1;
        const QString file = none ? u"none"_qs : u"keep"_qs;
        const QString name = QString::number(i);
        TDoubleTbl* table = Register(m, file, name);
        // Every third block of "keep" gets rows, and every 7th of those is marked to go.
        if (!none && i % 3 == 0) {
            Fill(table);
            if (i % 7 == 0)
                kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::sw, m.BlockRowCount() - 1, u"erase"_qs);
            else
                kept.push_back({file + u'(' + name + u')', table});
        }
    }
    m.SetCurrentRow(TGraphTable::Block, m.BlockRowCount() - 1);
    m.PurgeBlocks(firstRow);

    ASSERT_EQ(m.BlockRowCount(), firstRow + static_cast<int>(kept.size()));
    EXPECT_EQ(m.BlockTable(1), earlier);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const int row = firstRow + static_cast<int>(k);
        SCOPED_TRACE(kept[k].Key.toStdString());
        EXPECT_EQ(Cell(m, TBlockRow::defaultName, row), kept[k].Key);
        EXPECT_EQ(m.BlockTable(row), kept[k].Table);
        EXPECT_EQ(m.FindBlock(kept[k].Key), row);
    }
    EXPECT_EQ(m.FindBlock(u"keep(1)"_qs), -1);
    EXPECT_EQ(m.FindBlock(u"keep(0)"_qs), -1); // marked to go
    EXPECT_EQ(s.Main.DataFiles, QStringList{u"keep.csv"_qs});
    EXPECT_EQ(m.CurrentRow(TGraphTable::Block), firstRow);
}

// A kept read (a watched file re-read) that fails, or gives no row to any block, puts the
// replaced tables back and leaves its own new blocks to the purge; one that gives rows keeps
// what it read. A read that asks for it stands without rows when it went through. Data pasted
// (or sent) twice before it, outside any kept read, is no part of it: the read neither counts
// the pasted block's rows as its own nor gives the first paste's table back over the second.
TEST(BlockKeptRead, FailedOrEmptyReadPutsTheLastTablesBack)
{
    const struct
    {
        const char* Case;
        bool Failed;
        bool RowsRead;
        bool NoRowRestores;
        bool Restored;
        bool PastedBefore;
    } cases[] = {
        {"read failed half-way", true, true, true, true, false},
        {"no rows at all", false, false, true, true, false},
        {"good read", false, true, true, false, false},
        {"failed, no row standing", true, true, false, true, false},
        {"no rows, standing", false, false, false, false, false},
        {"after two pastes, read failed", true, true, true, true, true},
        {"after two pastes, no rows at all", false, false, true, true, true},
        {"after two pastes, good read", false, true, true, false, true},
    };
    for (const auto& c : cases) {
        TModelScope s;
        TGraphModel& m = s.Model;
        TDoubleTbl* before = Register(m, u"f"_qs, u"a"_qs);
        Fill(before);
        Fill(before);
        // The first paste gives one row, the second three.
        int pasteRow = -1;
        if (c.PastedBefore) {
            Fill(Register(m, u"Clipboard"_qs, QString()));
            TDoubleTbl* second = Register(m, u"Clipboard"_qs, QString());
            for (int i = 0; i < 3; ++i)
                Fill(second);
            pasteRow = m.FindBlock(u"Clipboard"_qs);
            ASSERT_GT(pasteRow, 0);
        }
        const int firstRow = m.BlockRowCount();

        m.BeginKeptRead();
        TDoubleTbl* again = Register(m, u"f"_qs, u"a"_qs);
        TDoubleTbl* added = Register(m, u"f"_qs, u"new"_qs);
        if (c.RowsRead) {
            Fill(again);
            Fill(added);
        }
        EXPECT_EQ(m.EndKeptRead(c.Failed, c.NoRowRestores), c.Restored) << c.Case;
        m.PurgeBlocks(firstRow);
        ASSERT_NE(m.BlockTable(1), nullptr) << c.Case;
        const int rows = c.Restored ? 2 : c.RowsRead ? 1 : 0;
        EXPECT_EQ(m.BlockTable(1)->GetRowCount(), rows) << c.Case;
        EXPECT_EQ(m.FindBlock(u"f(new)"_qs), c.Restored || !c.RowsRead ? -1 : firstRow) << c.Case;
        if (c.PastedBefore) {
            ASSERT_NE(m.BlockTable(pasteRow), nullptr) << c.Case;
            EXPECT_EQ(m.BlockTable(pasteRow)->GetRowCount(), 3) << c.Case;
        }
        // Nothing is held back for the next read.
        m.BeginKeptRead();
        Register(m, u"f"_qs, u"a"_qs);
        EXPECT_TRUE(m.EndKeptRead(true)) << c.Case;
        EXPECT_EQ(m.BlockTable(1)->GetRowCount(), rows) << c.Case;
        if (c.PastedBefore) {
            EXPECT_EQ(m.BlockTable(pasteRow)->GetRowCount(), 3) << c.Case;
        }
    }
}

TEST(BlockPurge, LastEmptyBlockLeavesTheTemplateUnfixed)
{
    TModelScope s;
    Register(s.Model, u"f"_qs, QString());
    s.Model.PurgeBlocks(1);
    EXPECT_EQ(s.Model.BlockRowCount(), 1);
    EXPECT_EQ(s.Model.StrGridBlock->FixedRows(), 0);
    EXPECT_EQ(Cell(s.Model, TBlockRow::sw, 0), u"on"_qs);
}

TEST(BlockDelete, CompleteDeleteIsPurgedAgainAtTheNextRead)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    for (const char* name : {"a", "b"})
        Fill(Register(m, u"f"_qs, QString::fromLatin1(name)));
    m.DeleteBlockRow(1, TGraphModel::TDeleteCommand::CompleteDelete);
    EXPECT_EQ(m.FindBlock(u"f(a)"_qs), -1);
    EXPECT_TRUE(
        s.Main.Project->ReadString(u"Block History"_qs, u"f(a)"_qs, QString()).startsWith(u"erase,"_qs));

    // Reading the file again: "a" comes back from its record and goes at the purge.
    const int firstRow = m.BlockRowCount();
    for (const char* name : {"a", "b"})
        Fill(Register(m, u"f"_qs, QString::fromLatin1(name)));
    m.PurgeBlocks(firstRow);
    EXPECT_EQ(m.FindBlock(u"f(a)"_qs), -1);
    EXPECT_EQ(m.FindBlock(u"f(b)"_qs), 1);

    // "Delete" keeps no record; without a bound project "Complete Delete" keeps none either.
    s.Main.Project.reset();
    m.DeleteBlockRow(1, TGraphModel::TDeleteCommand::CompleteDelete);
    EXPECT_EQ(m.BlockRowCount(), 1);
}

TEST(BlockDelete, LastBlockOfAFileTakesItOffTheLoadedList)
{
    const struct
    {
        const char* name;
        QStringList files;
        QStringList left;
    } cases[] = {
        {"after a backslash",
         {u"mydata.csv"_qs, u"C:\\dir\\data.csv"_qs, u"data.txt"_qs},
         {u"mydata.csv"_qs, u"data.txt"_qs}},
        {"at the start", {u"mydata.csv"_qs, u"data.txt"_qs}, {u"mydata.csv"_qs}},
        {"after a slash", {u"sub/data.csv"_qs}, {}},
        {"no entry of that name", {u"mydata.csv"_qs, u"datax.csv"_qs}, {u"mydata.csv"_qs, u"datax.csv"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TModelScope s;
        TGraphModel& m = s.Model;
        s.Main.DataFiles = c.files;
        Fill(Register(m, u"data"_qs, u"a"_qs));
        Fill(Register(m, u"data"_qs, u"b"_qs));
        m.DeleteBlockRow(1, TGraphModel::TDeleteCommand::Delete);
        EXPECT_EQ(s.Main.DataFiles, c.files); // another block of the file is left
        m.DeleteBlockRow(1, TGraphModel::TDeleteCommand::Delete);
        EXPECT_EQ(s.Main.DataFiles, c.left);
        EXPECT_EQ(m.BlockRowCount(), 1);
        EXPECT_EQ(m.StrGridBlock->FixedRows(), 0);
    }
}

// A delete refused deletes nothing and marks nothing.
TEST(BlockDelete, NothingBelowRowOne)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    m.DeleteBlockRow(0, TGraphModel::TDeleteCommand::Delete);
    EXPECT_EQ(m.BlockRowCount(), 1);
    EXPECT_EQ(Cell(m, TBlockRow::sw, 0), u"on"_qs);
    EXPECT_EQ(s.Main.ModifiedMarks, 0);
}

// Each block row owns exactly one data table: whatever takes rows away (a delete, a shorter
// paste, a clear) frees the tables of the rows that go and leaves every other row with its own.
// Run under the sanitizer build, a table freed twice or never shows as well.
TEST(BlockOwnership, EachRowKeepsItsOwnTableAndTheDroppedOnesGo)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    // Block k holds k data rows, so that a table also shows whose it is.
    std::vector<const TDoubleTbl*> tables;
    for (int k = 1; k <= 5; ++k) {
        TDoubleTbl* table = Register(m, u"f"_qs, QString::number(k));
        for (int i = 0; i < k; ++i)
            Fill(table);
        tables.push_back(table);
    }
    const auto rowsOf = [&] {
        std::vector<int> counts;
        for (int r = 1; r < m.BlockRowCount(); ++r)
            counts.push_back(m.BlockTable(r) != nullptr ? m.BlockTable(r)->GetRowCount() : -1);
        return counts;
    };

    // Taking hands the row's own table over and leaves the row without one; giving a row a
    // table frees the one it had. Neither reaches the template row or beyond the table.
    std::unique_ptr<TDoubleTbl> taken = m.TakeBlockTable(2);
    EXPECT_EQ(taken.get(), tables[1]);
    EXPECT_EQ(m.BlockTable(2), nullptr);
    EXPECT_EQ(m.TakeBlockTable(2), nullptr);
    m.SetBlockTable(2, std::move(taken));
    EXPECT_EQ(m.BlockTable(2), tables[1]);
    m.SetBlockTable(3, std::make_unique<TDoubleTbl>(m.AxisRowCount(), TTableRules()));
    EXPECT_EQ(m.BlockTable(3)->GetRowCount(), 0) << "the row's former table is replaced";
    Fill(m.BlockTable(3));
    Fill(m.BlockTable(3));
    Fill(m.BlockTable(3));
    m.SetBlockTable(0, std::make_unique<TDoubleTbl>(m.AxisRowCount(), TTableRules()));
    m.SetBlockTable(m.BlockRowCount(), std::make_unique<TDoubleTbl>(m.AxisRowCount(), TTableRules()));
    EXPECT_EQ(m.BlockTable(0), nullptr);
    EXPECT_EQ(m.TakeBlockTable(0), nullptr);
    EXPECT_EQ(m.TakeBlockTable(m.BlockRowCount()), nullptr);
    ASSERT_EQ(rowsOf(), (std::vector<int>{1, 2, 3, 4, 5}));

    // A deleted row takes its table along; the rows after close up with theirs.
    m.DeleteBlockRow(2, TGraphModel::TDeleteCommand::Delete);
    EXPECT_EQ(rowsOf(), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(m.BlockTable(3), tables[3]);

    // A paste of fewer rows drops the rows past it with their tables.
    m.PasteTable(TGraphTable::Block, u"a\r\nb\r\n"_qs);
    EXPECT_EQ(rowsOf(), (std::vector<int>{1, 3}));
    EXPECT_EQ(m.BlockTable(1), tables[0]);

    // The empty block goes at a purge; the model goes with blocks still in it.
    Register(m, u"g"_qs, QString());
    m.PurgeBlocks(1);
    EXPECT_EQ(rowsOf(), (std::vector<int>{1, 3}));
}

TEST(AxisDelete, RowsAfterAreRelabelledAndAxesRenumbered)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    s.AddDataColumns(5); // rows 0 .. 9
    m.AssignAxis(9, TAxisId::X);
    m.AssignAxis(7, TAxisId::Y1);
    m.AssignAxis(5, TAxisId::R2);
    int deleted = -1;
    m.Hooks.AxisRowDeleted = [&](int row) { deleted = row; };
    DialogSeam::PushAnswer(mrOk);
    m.DeleteAxisRow(7);

    const TStringGridModel& g = *m.StrGridAxis;
    EXPECT_EQ(g.RowCount(), 9);
    EXPECT_EQ(g.Cells(TAxisRow::Tag, 7), u"3"_qs);
    EXPECT_EQ(g.Cells(TAxisRow::Tag, 8), u"4"_qs);
    EXPECT_EQ(g.Cells(TAxisRow::Title, 7), u"c4"_qs);
    EXPECT_EQ(m.RowX, 8);
    EXPECT_EQ(g.Cells(TAxisRow::AxisMark, 8), u"X"_qs);
    // Y1 stood on the deleted row, now the current one: it keeps the number.
    EXPECT_EQ(m.RowY[0], 7);
    EXPECT_EQ(m.RowR[1], 5);
    EXPECT_EQ(deleted, 7);
    EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{u"You must reload data files."_qs});
}

TEST(AxisDelete, LastRowAndEquationRows)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    s.AddDataColumns(2); // rows 0 .. 6
    m.AssignAxis(6, TAxisId::Z);
    DialogSeam::PushAnswer(mrOk);
    m.DeleteAxisRow(6);
    EXPECT_EQ(m.StrGridAxis->RowCount(), 6);
    EXPECT_EQ(m.RowZ, 5); // the last row went: the new last row is current, Z follows it
    // The equation rows are columns 0 to 4 of every data table and stay.
    m.DeleteAxisRow(3);
    EXPECT_EQ(m.StrGridAxis->RowCount(), 6);
    EXPECT_EQ(DialogSeam::ShownTexts().size(), 1);
}

TEST(LayoutDelete, TellsTheTabsWhichRowWent)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    m.SetDefaultDrawFormats();
    int deleted = -1;
    m.Hooks.LayoutRowDeleted = [&](int row) { deleted = row; };
    m.SetCurrentRow(TGraphTable::Pos, 2);
    m.DeleteLayoutRow(2);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(m.StrGridPos->RowCount(), 5);
    EXPECT_EQ(m.StrGridPos->Cells(TDrawFormatRow::Title, 2), u"A4-vert3"_qs);
    // The graph shown takes the layout before the deleted one, as the tabs do.
    EXPECT_EQ(m.CurrentRow(TGraphTable::Pos), 1);
}

// The row deleted is the one the command names, whichever layout the graph shows; the graph
// keeps its layout when another goes, and its row follows the rows that close up.
TEST(LayoutDelete, TheLayoutShownStaysWhenAnotherGoes)
{
    const struct
    {
        int current, deleted, currentAfter;
        const char* titleShown;
    } cases[] = {
        {4, 2, 3, "A4-vert4"}, // a row before the one shown
        {2, 4, 2, "A4-vert2"}, // a row after it
        {1, 1, 1, "A4-vert2"}, // the first, shown: the next takes its place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted);
        TModelScope s;
        TGraphModel& m = s.Model;
        m.SetDefaultDrawFormats();
        m.SetCurrentRow(TGraphTable::Pos, c.current);
        m.DeleteLayoutRow(c.deleted);
        EXPECT_EQ(m.StrGridPos->RowCount(), 5);
        EXPECT_EQ(m.CurrentRow(TGraphTable::Pos), c.currentAfter);
        EXPECT_EQ(m.StrGridPos->Cells(TDrawFormatRow::Title, m.CurrentRow(TGraphTable::Pos)),
                  QString::fromLatin1(c.titleShown));
    }
}

// The caption row is never a layout: the last layout cannot be deleted.
TEST(LayoutDelete, TheLastLayoutStays)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    m.SetDefaultDrawFormats();
    int deleted = 0;
    m.Hooks.LayoutRowDeleted = [&](int) { ++deleted; };
    for (int i = 0; i < 8; ++i) {
        m.SetCurrentRow(TGraphTable::Pos, m.StrGridPos->RowCount() - 1);
        m.DeleteLayoutRow(m.StrGridPos->RowCount() - 1);
    }
    EXPECT_EQ(deleted, 4);
    ASSERT_EQ(m.StrGridPos->RowCount(), 2);
    EXPECT_EQ(m.StrGridPos->FixedRows(), 1);
    EXPECT_EQ(m.CurrentRow(TGraphTable::Pos), 1);
    EXPECT_EQ(m.StrGridPos->Cells(TDrawFormatRow::Title, 1), u"A4-vert1"_qs);
}

TEST(BlockTemplate, ResetWriteAndClear)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    Fill(Register(m, u"f"_qs, u"a"_qs));
    bool cleared = false;
    m.Hooks.BlocksCleared = [&] { cleared = true; };
    auto ini =
        kvtest::IniFromText(u"[Block History]\ndefault=on,,,2,3,4,100,20,20,100,3,255,default,default\n"_qs);
    m.ResetBlockTemplate(*ini);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(m.BlockRowCount(), 1);
    EXPECT_EQ(m.StrGridBlock->FixedRows(), 0);
    EXPECT_EQ(Cell(m, TBlockRow::Curve, 0), u"2"_qs);

    TMemIniFile out;
    m.WriteBlockTemplate(out);
    const QString stored = out.ReadString(u"Block History"_qs, u"default"_qs, QString());
    EXPECT_EQ(stored, u"on,\" \",\" \",2,3,4,100,20,20,100,3,255,default,default"_qs);

    // The empty cells past the last field are not written: read back, they stay empty, so the
    // first text written is the one every later round writes.
    m.ResetBlockTemplate(out);
    TMemIniFile again;
    m.WriteBlockTemplate(again);
    const QString settled = again.ReadString(u"Block History"_qs, u"default"_qs, QString());
    EXPECT_EQ(settled, stored);
    m.ResetBlockTemplate(again);
    TMemIniFile third;
    m.WriteBlockTemplate(third);
    EXPECT_EQ(third.ReadString(u"Block History"_qs, u"default"_qs, QString()), settled);

    // An ini without the key gives the built-in template.
    TMemIniFile empty;
    m.ResetBlockTemplate(empty);
    EXPECT_EQ(Cell(m, TBlockRow::MkSz, 0), u"120"_qs);

    Fill(Register(m, u"f"_qs, u"a"_qs));
    Fill(Register(m, u"f"_qs, u"b"_qs));
    m.ClearBlocks();
    EXPECT_EQ(m.BlockRowCount(), 1);
    EXPECT_EQ(m.StrGridBlock->FixedRows(), 0);
    EXPECT_EQ(m.BlockTable(1), nullptr);
}

// A file with a new block name on every line makes a row a block: what a row holds beside its
// block's table must stay small, or the block list alone fills memory long before the values
// do. Rows of real length (a station name, the file's name in the key) are counted on the heap,
// with their tables taken away so that only the rows and the look-up of their keys remain.
TEST(BlockRegistration, ARowHoldsLittleBesideItsOwnTexts)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
    constexpr int Blocks = 50000;
    TModelScope s;
    TGraphModel& m = s.Model;
    s.AddDataColumns(2);
    const QString file = u"stations"_qs;
    const auto held = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const std::size_t before = held();
    for (int i = 0; i < Blocks; ++i)
        Register(m, file, u'S' + QString::number(1000000 + i));
    for (int r = 1; r < m.BlockRowCount(); ++r)
        m.TakeBlockTable(r);
    const std::size_t after = held();
    ASSERT_EQ(m.BlockRowCount(), Blocks + 1);
    EXPECT_EQ(m.FindBlock(u"stations(S1012345)"_qs), 12346);
    EXPECT_EQ(Cell(m, TBlockRow::SourceName, Blocks), u"S1049999"_qs);
    EXPECT_EQ(kvtest::RowCells(*m.StrGridBlock, Blocks, TBlockRow::Curve, TBlockRow::color),
              kvtest::RowCells(*m.StrGridBlock, 0, TBlockRow::Curve, TBlockRow::color));
    // The key (64 bytes of text) and the name as read (48) are a row's own, some 40 bytes each
    // to keep and find them; its 21 cells (84 bytes) share the rest with the template row. A
    // row with a text slot in every cell took some 800 bytes.
    const double perRow = (static_cast<double>(after) - static_cast<double>(before)) / Blocks;
    EXPECT_LT(perRow, 350.0) << "bytes a row";
}

} // namespace

namespace {

// The name a list shows loses only the backslashes that escape markup; a name without one is
// the very text stored, shared rather than copied, however long.
TEST(BlockNameAsRead, DropsOnlyTheBackslashesThatEscapeMarkup)
{
    const struct
    {
        const char* Stored;
        const char* Shown;
    } cases[] = {
        {"", ""},
        {"North", "North"},
        {"x\\^2", "x^2"},
        {"a\\_b\\@c", "a_b@c"},
        {"\\^\\_\\@", "^_@"},
        {"C:\\data\\run", "C:\\data\\run"},
        {"\\\\^", "\\^"},
        {"end\\", "end\\"},
        {"\\", "\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockNameAsRead(QString::fromLatin1(c.Stored)), QString::fromLatin1(c.Shown)) << c.Stored;
    const QString longName(1 << 20, u'N');
    EXPECT_TRUE(BlockNameAsRead(longName).isSharedWith(longName));
}

// A name a file gives is shown with its markup characters escaped and its line breaks and tabs
// left out, and reads back through BlockNameAsRead as the name without those; a name with
// nothing to escape is the very text, shared however long.
TEST(EscapeBlockName, EscapesMarkupDropsBreaksAndReadsBack)
{
    const struct
    {
        const char* Name;
        const char* Escaped;
    } cases[] = {
        {"", ""},
        {"North", "North"},
        {"x^2", "x\\^2"},
        {"a_b@c", "a\\_b\\@c"},
        {"^_@", "\\^\\_\\@"},
        {"line\r\nbreak\tand tab", "linebreakand tab"},
        {"\n^\t", "\\^"},
        {"C:\\data\\run_1", "C:\\data\\run\\_1"},
        {"end@", "end\\@"},
    };
    for (const auto& c : cases) {
        const QString escaped = EscapeBlockName(QString::fromLatin1(c.Name));
        EXPECT_EQ(escaped, QString::fromLatin1(c.Escaped)) << c.Name;
        QString plain = QString::fromLatin1(c.Name);
        plain.remove(u'\n').remove(u'\r').remove(u'\t');
        if (!plain.contains(u'\\')) {
            EXPECT_EQ(BlockNameAsRead(escaped), plain) << c.Name;
        }
    }
    const QString longName = QString(1 << 20, u'N') + u"\U0001F600"_qs;
    EXPECT_TRUE(EscapeBlockName(longName).isSharedWith(longName));
    EXPECT_EQ(EscapeBlockName(longName + u'_'), longName + u"\\_"_qs);
}

} // namespace
