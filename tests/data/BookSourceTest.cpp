// Spreadsheet books read into blocks: every sheet, visible-only and reversed cells, block names
// from cells, the line step per sheet, and a book that cannot be read.
#include "data/DataReader.h"

#include "common/MessageDlg.h"
#include "platform/rtl/StringList.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "data/DoubleTbl.h"
#include "tests/data/ReaderFakes.h"
#include "tests/sheet/BiffBuilder.h"
#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/StringListEntries.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

namespace {

using kvtest::TReaderScope;
using TValues = std::vector<double>;
constexpr int FileIndex = 4;

QString Num(const QString& ref, double v)
{
    return QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref).arg(v);
}

QString Text(const QString& ref, const QString& text)
{
    return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, text);
}

QString Row(int r, const QString& cells, const QString& attributes = QString())
{
    return QStringLiteral("<row r=\"%1\"%2>%3</row>").arg(r).arg(attributes, cells);
}

// Rows of two numbers: (first + i, 10 * (first + i)) for i = 0 .. count - 1, from sheet row 1.
QString NumberRows(int first, int count)
{
    QString rows;
    for (int i = 0; i < count; ++i) {
        const int r = i + 1;
        rows += Row(r, Num(QStringLiteral("A%1").arg(r), first + i) +
                           Num(QStringLiteral("B%1").arg(r), 10 * (first + i)));
    }
    return rows;
}

class BookSource : public ::testing::Test
{
protected:
    TReaderScope Scope;
    kvtest::TReaderModel& Sel = Scope.Selection;
    kvtest::TFakeMainWindowModel& Main = Scope.MainWindow;
    TDataFileFormat& Format = Scope.Format;
    kvtest::TempDir Dir;

    void SetUp() override
    {
        Format.Type = DataFileTypes::Book;
        Sel.SetSourceColumns({0, 1});
    }
    QString Save(const std::vector<xlsxtest::TSheetSpec>& sheets,
                 const QString& name = QStringLiteral("base.xlsx"))
    {
        return xlsxtest::MakeBook(sheets).Save(Dir, name);
    }
    void Read(const QString& path)
    {
        ReadDataSource(Scope.Context(), DataSources::File, nullptr, FileIndex, path, QString());
    }
};

// A book kept in the 1904 date system: its date cells reach the block as the dates the book
// shows (a time axis must not be four years early); plain numbers are unchanged.
TEST_F(BookSource, DatesOfA1904BookReadAsTheDatesShown)
{
    const QString rows = Row(1, QStringLiteral("<c r=\"A1\" s=\"1\"><v>43904</v></c>") + Num("B1", 7.5)) +
                         Row(2, QStringLiteral("<c r=\"A2\" s=\"1\"><v>43905.5</v></c>") + Num("B2", 8));
    xlsxtest::TBook book = xlsxtest::MakeBook({{"S", xlsxtest::SheetXml(rows)}});
    QByteArray workbook = book.Get(QStringLiteral("xl/workbook.xml"));
    workbook.replace("<sheets>", "<workbookPr date1904=\"1\"/><sheets>");
    book.Set(QStringLiteral("xl/workbook.xml"), workbook);
    Read(book.Save(Dir, QStringLiteral("base.xlsx")));
    EXPECT_EQ(Sel.Keys(), QStringList({"base[S]"}));
    // 15 March 2024 is 45366 in the program's date numbers.
    EXPECT_EQ(Sel.Column("base[S]", 0), TValues({45366, 45367.5}));
    EXPECT_EQ(Sel.Column("base[S]", 1), TValues({7.5, 8}));
    EXPECT_TRUE(!Main.Outcome.Failed);
}

TEST_F(BookSource, EverySheetIsABlockOfItsOwn)
{
    const QString path = Save({{"Sheet1", xlsxtest::SheetXml(NumberRows(1, 3))},
                               {"Sheet2", xlsxtest::SheetXml(NumberRows(10, 2))},
                               {"Sheet3", xlsxtest::SheetXml(NumberRows(20, 4))}});
    for (const int dummy : {0, 1}) {
        Format.DummyLine = dummy;
        Read(path);
        SCOPED_TRACE(dummy);
        // The block the reader registers for the file itself gets no rows and goes again.
        EXPECT_EQ(Sel.Keys(), QStringList({"base[Sheet1]", "base[Sheet2]", "base[Sheet3]"}));
        // Dummy lines are skipped at the start of every sheet, not of the first only.
        EXPECT_EQ(Sel.Column("base[Sheet1]", 0), dummy == 0 ? TValues({1, 2, 3}) : TValues({2, 3}));
        EXPECT_EQ(Sel.Column("base[Sheet2]", 0), dummy == 0 ? TValues({10, 11}) : TValues({11}));
        EXPECT_EQ(Sel.Column("base[Sheet3]", 1),
                  dummy == 0 ? TValues({200, 210, 220, 230}) : TValues({210, 220, 230}));
        EXPECT_TRUE(!Main.Outcome.Failed);
        EXPECT_TRUE(DialogSeam::Shown().empty());
    }
    // Each sheet's block is started afresh (new to the read) in every read.
    for (const auto& registration : Sel.Registrations)
        EXPECT_TRUE(registration.second) << registration.first.toStdString();
}

// The same through the .xls reader: a book of three sheets written by another program.
TEST_F(BookSource, ThreeSheetsOfAnXlsBook)
{
    Read(kvtest::FixturePath("data", "three_sheets.xls"));
    EXPECT_EQ(Sel.Keys(),
              QStringList({"three_sheets[Sheet1]", "three_sheets[Sheet2]", "three_sheets[Sheet3]"}));
    EXPECT_EQ(Sel.Column("three_sheets[Sheet1]", 0), TValues({100, 101}));
    EXPECT_EQ(Sel.Column("three_sheets[Sheet2]", 0), TValues({200, 201, 202}));
    EXPECT_EQ(Sel.Column("three_sheets[Sheet3]", 1), TValues({0, 0.5, 1, 1.5}));
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

TEST_F(BookSource, LineStepCountsAgainInEverySheet)
{
    Format.LineStep = 2;
    Read(Save({{"Sheet1", xlsxtest::SheetXml(NumberRows(1, 5))},
               {"Sheet2", xlsxtest::SheetXml(NumberRows(10, 4))}}));
    EXPECT_EQ(Sel.Column("base[Sheet1]", 0), TValues({1, 3, 5}));
    EXPECT_EQ(Sel.Column("base[Sheet2]", 0), TValues({10, 12}));
}

// A sheet whose rows hold one number each gives no rows, and its new block row goes again.
TEST_F(BookSource, RowsWithOneNumberAreNoRecords)
{
    QString single;
    for (int r = 1; r <= 3; ++r)
        single += Row(r, Num(QStringLiteral("A%1").arg(r), r));
    Read(Save({{"Sheet1", xlsxtest::SheetXml(NumberRows(1, 2))}, {"Lonely", xlsxtest::SheetXml(single)}}));
    EXPECT_EQ(Sel.Keys(), QStringList({"base[Sheet1]"}));
}

TEST_F(BookSource, BlockNamesComeFromCellsWithinTheColumnsInUse)
{
    QString rows;
    const QStringList names = {"a", "a", "b", "a"};
    for (int i = 0; i < names.size(); ++i) {
        const int r = i + 1;
        rows += Row(r, Num(QStringLiteral("A%1").arg(r), r) + Num(QStringLiteral("B%1").arg(r), 10 * r) +
                           Text(QStringLiteral("C%1").arg(r), names[i]));
    }
    const QString path = Save({{"S1", xlsxtest::SheetXml(rows)}, {"S2", xlsxtest::SheetXml(rows)}});

    // Column C lies past the largest data column in use (B): the name cell is not consulted.
    kvtest::SetEntries(*Format.csvBlockCol, {"3"});
    Read(path);
    EXPECT_EQ(Sel.Keys(), QStringList({"base[S1]", "base[S2]"}));
    EXPECT_EQ(Sel.Column("base[S1]", 0), TValues({1, 2, 3, 4}));

    // With column C in use it names the blocks, sheet by sheet.
    kvtest::TReaderModel& sel = Sel;
    sel.ClearBlocks();
    sel.SetSourceColumns({0, 1, 2});
    Format.iniBlockName = "%FILE% %SHEET%";
    Read(path);
    EXPECT_EQ(sel.Keys(), QStringList({"base[S1](a)", "base[S1](b)", "base[S2](a)", "base[S2](b)"}));
    EXPECT_EQ(sel.Column("base[S1](a)", 0), TValues({1, 2, 4}));
    EXPECT_EQ(sel.Column("base[S2](b)", 1), TValues({30}));
    EXPECT_EQ(sel.Display("base[S2](a)"), "base S2(a)");
}

TEST_F(BookSource, ReversedCellsMakeEachColumnARecord)
{
    // Row 1 names the columns; rows 2 and 3 hold the values.
    const QString rows = Row(1, Text("A1", "p") + Text("B1", "p") + Text("C1", "q")) +
                         Row(2, Num("A2", 1) + Num("B2", 2) + Num("C2", 3)) +
                         Row(3, Num("A3", 10) + Num("B3", 20) + Num("C3", 30));
    Format.ReverseCell = true;
    kvtest::SetEntries(*Format.csvBlockCol, {"1"});
    Sel.SetSourceColumns({1, 2});
    Read(Save({{"Sheet1", xlsxtest::SheetXml(rows)}}));
    EXPECT_EQ(Sel.Keys(), QStringList({"base[Sheet1](p)", "base[Sheet1](q)"}));
    EXPECT_EQ(Sel.Column("base[Sheet1](p)", 0), TValues({1, 2}));
    EXPECT_EQ(Sel.Column("base[Sheet1](p)", 1), TValues({10, 20}));
    EXPECT_EQ(Sel.Column("base[Sheet1](q)", 1), TValues({30}));
}

TEST_F(BookSource, VisibleOnlyLeavesHiddenRowsOut)
{
    const QString rows = Row(1, Num("A1", 1) + Num("B1", 10)) +
                         Row(2, Num("A2", 2) + Num("B2", 20), " hidden=\"1\"") +
                         Row(3, Num("A3", 3) + Num("B3", 30));
    const QString path = Save({{"Sheet1", xlsxtest::SheetXml(rows)}});
    for (const bool visibleOnly : {true, false}) {
        Format.VisibleOnly = visibleOnly;
        Read(path);
        EXPECT_EQ(Sel.Column("base[Sheet1]", 0), visibleOnly ? TValues({1, 3}) : TValues({1, 2, 3}))
            << visibleOnly;
    }
}

// A book with cells the reader had to leave out opens: its sound cells become rows, and the
// user is told which cells of which sheet are missing, while the file stays loaded.
TEST_F(BookSource, CellsLeftOutOfABookAreReportedAndTheRestIsRead)
{
    const QString sheet = Row(1, Num("A1", 1) + Num("B1", 10)) +
                          Row(2, Num("A2", 2) + QStringLiteral("<c r=\"B2\" t=\"s\"><v>5</v></c>")) +
                          Row(3, Num("A3", 3) + Num("B3", 30) + Num("XFE3", 7));
    const QString path = xlsxtest::MakeBook({{"Data", xlsxtest::SheetXml(sheet)}}, {QStringLiteral("only")})
                             .Save(Dir, QStringLiteral("part.xlsx"));
    Read(path);
    EXPECT_EQ(Sel.Column("part[Data]", 0), TValues({1, 3}));
    EXPECT_EQ(Sel.Column("part[Data]", 1), TValues({10, 30}));
    EXPECT_TRUE(!Main.Outcome.Failed);
    EXPECT_EQ(
        DialogSeam::ShownTexts(),
        QStringList({"Read error!!  part.xlsx\n\n2 cells of the book could not be read and were left out:\n"
                     "Sheet \"Data\", cell B2: shared string 5 does not exist (the book has 1)\n"
                     "Sheet \"Data\", cell \"XFE3\": the place is not on a sheet (A1:XFD1048576)"}));
    EXPECT_EQ(DialogSeam::Shown().front().Kind, mtWarning);
}

TEST_F(BookSource, UnreadableBookIsReportedOnceAndLeavesTheLoadedFiles)
{
    const QString path = Dir.Write("b&d.xlsx", "this is not a book");
    Read(path);
    EXPECT_EQ(DialogSeam::ShownTexts(),
              QStringList({"Read error!!  b&d.xlsx\n\nThe file cannot be read.\nThe file is no zip archive."}));
    EXPECT_EQ(DialogSeam::Shown().front().Kind, mtError);
    ASSERT_TRUE(Main.Outcome.Failed);
    EXPECT_TRUE(Sel.Keys().isEmpty());
}

// A book the reader gives up on says why, naming the part, instead of guessing the book is too
// big: XML nested without end inside a sheet.
TEST_F(BookSource, NestedXmlIsSaidForWhatItIs)
{
    QString deep;
    for (int i = 0; i < 100000; ++i)
        deep += QStringLiteral("<x>");
    const QString rows =
        QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c>") + deep + QStringLiteral("</row>");
    const QString path =
        xlsxtest::MakeBook({{"Data", xlsxtest::SheetXml(rows)}}).Save(Dir, QStringLiteral("nested.xlsx"));
    Read(path);
    ASSERT_EQ(DialogSeam::ShownTexts().size(), 1);
    const QString text = DialogSeam::ShownTexts().front();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Read error!!  nested.xlsx\n\nThe file cannot be read.\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("xl/worksheets/sheet1.xml"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("too big"))) << text.toStdString();
    EXPECT_TRUE(Main.Outcome.Failed);
}

// A 66-byte book whose shared-string record claims 64,767 bytes and 4,278,254,847 strings: the
// reading ends at the end of the file and says why, instead of filling memory with empty strings.
TEST_F(BookSource, BookWithARecordPastItsEndIsReportedCutShort)
{
    const QString path = Dir.Path() + "/sst_past_stream_end.xls";
    ASSERT_TRUE(QFile::copy(kvtest::FixturePath("sheet", "sst_past_stream_end.xls"), path));
    Read(path);
    EXPECT_EQ(DialogSeam::ShownTexts(),
              QStringList({"Read error!!  sst_past_stream_end.xls\n\nThe file cannot be read.\n"
                           "The book ends inside a record: the file is cut short or damaged."}));
    ASSERT_TRUE(Main.Outcome.Failed);
    EXPECT_TRUE(Sel.Keys().isEmpty());
}

// A book that gives no row says so, naming the file: no read failed, so it stays loaded.
TEST_F(BookSource, ABookWithoutRowsOfNumbersSaysWhy)
{
    Read(Save({{"Words", xlsxtest::SheetXml(Row(1, Text(QStringLiteral("A1"), QStringLiteral("time")) +
                                                       Text(QStringLiteral("B1"), QStringLiteral("volts"))) +
                                            Row(2, Num(QStringLiteral("A2"), 1)))}},
              QStringLiteral("words.xlsx")));
    EXPECT_EQ(
        DialogSeam::ShownTexts(),
        QStringList({"Read error!!  words.xlsx\n\nNo row of data was read: no row of the book's sheets has "
                     "numbers in two of the data columns or more."}));
    EXPECT_TRUE(!Main.Outcome.Failed);
    EXPECT_TRUE(Sel.Keys().isEmpty());
}

// The rows of a sheet reach the blocks as the whole sheet holds them, also where they cannot be
// taken as they stream by: rows written out of order, and a naming column that no row before
// had reached (an empty cell inside the sheet names with an empty text, a column past the
// sheet not at all).
TEST_F(BookSource, RowsReadAsTheWholeSheetHoldsThem)
{
    struct TCase
    {
        const char* Name;
        QString Rows;
        std::vector<int> Sources;
        TValues First, Last;
    };
    const TCase cases[] = {
        {"in order",
         Row(1, Num("A1", 1) + Num("B1", 10)) + Row(2, Num("A2", 2) + Num("B2", 20)),
         {0, 1},
         {1, 2},
         {10, 20}},
        {"out of order",
         Row(3, Num("A3", 3) + Num("B3", 30)) + Row(1, Num("A1", 1) + Num("B1", 10)) +
             Row(2, Num("A2", 2) + Num("B2", 20)),
         {0, 1},
         {1, 2, 3},
         {10, 20, 30}},
        {"a column never reached",
         Row(1, Num("A1", 1) + Num("B1", 10)) + Row(2, Num("A2", 2) + Num("B2", 20)),
         {0, 1, 3},
         {1, 2},
         {MissingValue, MissingValue}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Sel.ClearBlocks();
        Sel.SetSourceColumns(c.Sources);
        Read(Save({{"S", xlsxtest::SheetXml(c.Rows)}, {"T", xlsxtest::SheetXml(NumberRows(7, 2))}}));
        EXPECT_EQ(Sel.Keys(), QStringList({"base[S]", "base[T]"}));
        EXPECT_EQ(Sel.Column("base[S]", 0), c.First);
        EXPECT_EQ(Sel.Column("base[S]", int(c.Sources.size()) - 1), c.Last);
        EXPECT_EQ(Sel.Column("base[T]", 1), TValues({70, 80}));
        EXPECT_TRUE(DialogSeam::Shown().empty());
    }

    Sel.ClearBlocks();
    Sel.SetSourceColumns({0, 1, 2});
    kvtest::SetEntries(*Format.csvBlockCol, {"1", "3"});
    Read(Save({{"S", xlsxtest::SheetXml(Row(1, Num("A1", 1) + Num("B1", 10)) +
                                        Row(2, Num("A2", 2) + Num("B2", 20)) +
                                        Row(3, Num("A3", 3) + Num("B3", 30) + Text("C3", "x")))}}));
    EXPECT_EQ(Sel.Keys(), QStringList({"base[S](1,)", "base[S](2,)", "base[S](3,x)"}));
    EXPECT_EQ(Sel.Column("base[S](2,)", 1), TValues({20}));
}

// A sheet with one value in its last cell, a million rows down and sixteen thousand columns
// across, reads as the rows (or, reversed, the columns) that hold cells: rows as they stream
// by or, out of order, from the whole sheet; the records before the first data record, the
// line step and the empty records between them as the sheet's extent would count them.
TEST_F(BookSource, ASheetReadsTheRecordsThatHoldCellsHoweverFarItReaches)
{
    const QString far = Row(1048576, Num("XFD1048576", 7));
    struct TCase
    {
        const char* Name;
        QString Rows;
        bool Reverse;
        int Dummy;
        int Step;
        TValues First, Second;
    };
    const TCase cases[] = {
        {"rows in order", NumberRows(1, 3) + far, false, 0, 1, {1, 2, 3}, {10, 20, 30}},
        {"rows out of order, with empty rows between them",
         Row(9, Num("A9", 9) + Num("B9", 90)) + Row(2, Num("A2", 2) + Num("B2", 20)) +
             Row(5, Num("A5", 5) + Num("B5", 50)) + Row(7, Num("A7", 7) + Num("B7", 70)) + far,
         false,
         0,
         2,
         {2, 7},
         {20, 70}},
        {"the first records skipped, empty or not",
         Row(2, Num("A2", 2) + Num("B2", 20)) + Row(3, Num("A3", 3) + Num("B3", 30)) +
             Row(4, Num("A4", 4) + Num("B4", 40)) + far,
         false,
         2,
         1,
         {3, 4},
         {30, 40}},
        {"reversed: each column that holds cells a record",
         Row(1, Num("A1", 1) + Num("C1", 3) + Num("XFD1", 7)) + Row(2, Num("A2", 10) + Num("C2", 30)) +
             Row(3, Num("XFD3", 70)) + far,
         true,
         0,
         1,
         {1, 3},
         {10, 30}},
        {"reversed, the first columns skipped",
         Row(1, Num("B1", 2) + Num("D1", 4) + Num("E1", 5)) +
             Row(2, Num("B2", 20) + Num("D2", 40) + Num("E2", 50)) + far,
         true,
         2,
         2,
         {4},
         {40}},
    };
    int saved = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Sel.ClearBlocks();
        Format.ReverseCell = c.Reverse;
        Format.DummyLine = c.Dummy;
        Format.LineStep = c.Step;
        // A book of a name of its own: the book held from the last read stands for an
        // unchanged file of the same name.
        const QString base = QStringLiteral("far%1").arg(++saved);
        Read(Save({{"S", xlsxtest::SheetXml(c.Rows)}}, base + QStringLiteral(".xlsx")));
        const QString key = base + QStringLiteral("[S]");
        EXPECT_EQ(Sel.Keys(), QStringList({key}));
        EXPECT_EQ(Sel.Column(key, 0), c.First);
        EXPECT_EQ(Sel.Column(key, 1), c.Second);
        EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    }
}

// A number cell that holds 1e308 or 1.343348e40 (either sign) is a number of the book, not the
// mark a text or an empty place gives: no value, yet counted for its column, in rows kept and
// left out, in an .xls book and in an .xlsx one read as it streams by or whole (rows out of
// order). A text cell and an empty place count nothing; the cell keeps the mark.
TEST_F(BookSource, NumberCellsEqualToAMarkAreCountedAndTextCellsAreNot)
{
    Sel.SetSourceColumns({0, 1, 2});
    // 1, 1e308, 2 / 2, "text", 3 / 3, -1.343348e40, 1e308 (left out) / 4, 5, 6 / (none), 7, 8
    biff::Stream xls;
    xls.bof(0x0010);
    xls.number(0, 0, 1).number(0, 1, 1e308).number(0, 2, 2);
    xls.number(1, 0, 2).label8(1, 1, QStringLiteral("text")).number(1, 2, 3);
    xls.number(2, 0, 3).number(2, 1, -1.343348e40).number(2, 2, 1e308);
    xls.number(3, 0, 4).number(3, 1, 5).number(3, 2, 6);
    xls.number(4, 1, 7).number(4, 2, 8);
    xls.eof();
    const QString rows[] = {
        Row(1, Num("A1", 1) + Num("B1", 1e308) + Num("C1", 2)),
        Row(2, Num("A2", 2) + Text("B2", "text") + Num("C2", 3)),
        Row(3, Num("A3", 3) + QStringLiteral("<c r=\"B3\"><v>-1.343348E+40</v></c>") + Num("C3", 1e308)),
        Row(4, Num("A4", 4) + Num("B4", 5) + Num("C4", 6)),
        Row(5, Num("B5", 7) + Num("C5", 8)),
    };
    const struct
    {
        const char* Name;
        QString Path;
        QString Key;
    } cases[] = {
        {"xls", Dir.Write(QStringLiteral("marks.xls"), xls.data), QStringLiteral("marks[Sheet1]")},
        {"xlsx", Save({{"S", xlsxtest::SheetXml(rows[0] + rows[1] + rows[2] + rows[3] + rows[4])}}),
         QStringLiteral("base[S]")},
        {"xlsx, rows out of order",
         Save({{"S", xlsxtest::SheetXml(rows[4] + rows[0] + rows[1] + rows[2] + rows[3])}},
              QStringLiteral("late.xlsx")),
         QStringLiteral("late[S]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Sel.ClearBlocks();
        Read(c.Path);
        EXPECT_TRUE(DialogSeam::Shown().empty());
        ASSERT_EQ(Sel.Keys(), QStringList({c.Key}));
        EXPECT_EQ(Sel.Column(c.Key, 0), TValues({1, 2, 4, MissingValue}));
        const TDoubleTbl* table = Sel.Table(c.Key);
        const int a = TDoubleTbl::CalcColumns;
        EXPECT_EQ(table->ColumnCells(a + 1)[0], 1e308);
        const long long counts[3][2] = {{0, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(table->EqualToMark(a + k, MissingValue), counts[k][0]) << "column " << k;
            EXPECT_EQ(table->EqualToMark(a + k, SheetNoValue), counts[k][1]) << "column " << k;
        }
    }
}

// A book that read once keeps its blocks' rows when the book in its place cannot be read, also
// where the failure comes after some of its rows had gone by: the user still has the data.
TEST_F(BookSource, ABookThatFailsKeepsTheRowsOfItsLastRead)
{
    QString deep;
    for (int i = 0; i < 100000; ++i)
        deep += QStringLiteral("<x>");
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        qint64 Limit;
    };
    const auto bookBytes = [](const QString& data, const QString& more) {
        const xlsxtest::TBook book =
            xlsxtest::MakeBook({{"Data", xlsxtest::SheetXml(data)}, {"More", xlsxtest::SheetXml(more)}});
        kvtest::TempDir scratch;
        QFile file(book.Save(scratch, QStringLiteral("x.xlsx")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const TCase cases[] = {
        {"not a book", QByteArray("this is not a book"), 0},
        // The first sheet streams whole into its block before the second one breaks.
        {"a sheet broken after rows",
         bookBytes(NumberRows(100, 3), NumberRows(200, 2) + Row(3, Num("A3", 1) + deep)), 0},
        {"over the memory limit half way", bookBytes(NumberRows(100, 3000), NumberRows(200, 2)), 40000},
    };
    ASSERT_TRUE(QDir(Dir.Path()).mkpath(QStringLiteral("good")));
    ASSERT_TRUE(QDir(Dir.Path()).mkpath(QStringLiteral("bad")));
    const QString good = Save(
        {{"Data", xlsxtest::SheetXml(NumberRows(1, 3))}, {"More", xlsxtest::SheetXml(NumberRows(10, 2))}},
        QStringLiteral("good/base.xlsx"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Sel.ClearBlocks();
        DialogSeam::Reset();
        Read(good);
        ASSERT_EQ(Sel.Keys(), QStringList({"base[Data]", "base[More]"}));
        ASSERT_TRUE(DialogSeam::Shown().empty());

        SetBookMemoryLimit(c.Limit);
        Read(Dir.Write(QStringLiteral("bad/base.xlsx"), c.Bytes));
        SetBookMemoryLimit(0);
        EXPECT_EQ(DialogSeam::ShownTexts().size(), 1);
        EXPECT_EQ(Sel.Keys(), QStringList({"base[Data]", "base[More]"}));
        EXPECT_EQ(Sel.Column("base[Data]", 0), TValues({1, 2, 3}));
        EXPECT_EQ(Sel.Column("base[Data]", 1), TValues({10, 20, 30}));
        EXPECT_EQ(Sel.Column("base[More]", 0), TValues({10, 11}));
    }
}

// A book's reading fills no more memory than its file's size allows (a package inflates far
// beyond it). The stream keeps only a sheet's first rows besides the blocks' numbers, so a
// sheet that would not fit as stored cells reads; one whose numbers alone pass the limit fails
// with the reason, whichever reader reads it. Shown with a small limit; the limit by size is
// checked on its own.
TEST_F(BookSource, ABookReadsWithinItsMemoryLimitAndOneBeyondItIsRefusedWithTheReason)
{
    // 2000 rows of two numbers: 48 000 bytes as stored cells, 32 000 as the block's numbers
    // and 1 440 for the 30 rows kept for the preview.
    const QString fits =
        Save({{"Data", xlsxtest::SheetXml(NumberRows(1, 2000))}}, QStringLiteral("fits.xlsx"));
    const QString over =
        Save({{"Data", xlsxtest::SheetXml(NumberRows(1, 3000))}}, QStringLiteral("over.xlsx"));
    SetBookMemoryLimit(40000);
    Read(fits);
    EXPECT_TRUE(DialogSeam::ShownTexts().isEmpty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    const TValues column = Sel.Column(QStringLiteral("fits[Data]"), 1);
    ASSERT_EQ(column.size(), 2000u);
    EXPECT_EQ(column.front(), 10);
    EXPECT_EQ(column.back(), 20000);
    Read(over);
    SetBookMemoryLimit(0);
    ASSERT_EQ(DialogSeam::ShownTexts().size(), 1);
    EXPECT_TRUE(DialogSeam::ShownTexts().front().contains(
        QStringLiteral("The book needs more than 40000 bytes of memory, more than a book file of ")))
        << DialogSeam::ShownTexts().front().toStdString();
    EXPECT_TRUE(Main.Outcome.Failed);
    // The rows read before the limit stopped the book do not stay behind.
    EXPECT_FALSE(Sel.Keys().contains(QStringLiteral("over[Data]")));

    EXPECT_EQ(BookMemoryLimit(0), qint64(256) << 20);
    EXPECT_EQ(BookMemoryLimit(qint64(1) << 30), qint64(2) << 30);
}

// A book of numbers and texts in shared strings, read with every column a data column as a new
// project reads it: the reading counts what it holds, the cells the block stores and the
// strings' characters once with one 32-bit end each, so a book that fits in the limit reads
// (2 000 rows: 80 000 bytes of cells, 84 000 of characters, 32 768 of string ends).
TEST_F(BookSource, ABookOfNumbersAndSharedTextsCountsWhatItHolds)
{
    QStringList strings;
    QString rows;
    for (int r = 1; r <= 2000; ++r) {
        QString cells = Num(QStringLiteral("A%1").arg(r), r) + Num(QStringLiteral("B%1").arg(r), 2 * r);
        for (const char column : {'C', 'D', 'E'}) {
            cells += QStringLiteral("<c r=\"%1%2\" t=\"s\"><v>%3</v></c>")
                         .arg(QChar(column))
                         .arg(r)
                         .arg(strings.size());
            strings << QStringLiteral("%1-%2").arg(QChar(column)).arg(r, 5, 10, QChar(u'0'));
        }
        rows += Row(r, cells);
    }
    const QString path = xlsxtest::MakeBook({{"Data", xlsxtest::SheetXml(rows)}}, strings)
                             .Save(Dir, QStringLiteral("texts.xlsx"));
    Sel.SetSourceColumns({0, 1, 2, 3, 4});
    SetBookMemoryLimit(230000);
    Read(path);
    SetBookMemoryLimit(0);
    EXPECT_TRUE(DialogSeam::ShownTexts().isEmpty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    const TValues first = Sel.Column(QStringLiteral("texts[Data]"), 0);
    const TValues second = Sel.Column(QStringLiteral("texts[Data]"), 1);
    ASSERT_EQ(first.size(), 2000u);
    ASSERT_EQ(second.size(), 2000u);
    EXPECT_EQ(first.back(), 2000);
    EXPECT_EQ(second.back(), 4000);
    EXPECT_FALSE(Main.Outcome.Failed);
}

} // namespace

namespace {

// 3,000 rows: A and B numbers, C to E texts in shared strings, F as given per row (none when
// null); the size said before the cells when one is given.
QString SizedBook(kvtest::TempDir& dir, const QString& name, const QString& dimension,
                  const std::function<QString(int)>& f = nullptr)
{
    QString rows;
    for (int r = 1; r <= 3000; ++r) {
        QString cells = Num(QStringLiteral("A%1").arg(r), r) + Num(QStringLiteral("B%1").arg(r), 2 * r);
        for (const char column : {'C', 'D', 'E'})
            cells += QStringLiteral("<c r=\"%1%2\" t=\"s\"><v>%3</v></c>").arg(QChar(column)).arg(r).arg(r % 2);
        if (f)
            cells += f(r);
        rows += Row(r, cells);
    }
    QByteArray sheet = xlsxtest::SheetXml(rows);
    if (!dimension.isEmpty())
        sheet.replace("<sheetViews>", QStringLiteral("<dimension ref=\"%1\"/><sheetViews>").arg(dimension).toUtf8());
    return xlsxtest::MakeBook({{"Data", sheet}}, {QStringLiteral("odd"), QStringLiteral("even")}).Save(dir, name);
}

} // namespace

// The text columns of a book cost its block nothing (the strings are counted once), so a book
// of two number and three text columns reads where one more number column cannot, and that one
// is refused from the count before its reading when the sheet says its size: 3,000 rows under a
// limit of 60,000 bytes, 16 bytes a row for two number columns and 24 for three, besides the
// 3,600 bytes of the rows kept for the preview.
TEST_F(BookSource, TextColumnsCostTheBlockNothingAndABookThatCannotFitIsRefused)
{
    Sel.SetSourceColumns({0, 1, 2, 3, 4, 5});
    const auto number = [](int r) { return Num(QStringLiteral("F%1").arg(r), 0.5 * r); };
    const auto constant = [](int r) { return Num(QStringLiteral("F%1").arg(r), 7); };
    struct TCase
    {
        const char* Name;
        QString Path;
        bool Reads;
    };
    const TCase cases[] = {
        {"texts, its size said", SizedBook(Dir, "texts.xlsx", "A1:E3000"), true},
        {"texts, no size said", SizedBook(Dir, "plain.xlsx", QString()), true},
        {"texts and a column of one number", SizedBook(Dir, "constant.xlsx", "A1:F3000", constant), true},
        {"one more number column", SizedBook(Dir, "numbers.xlsx", "A1:F3000", number), false},
        {"one more number column, no size said", SizedBook(Dir, "unsaid.xlsx", QString(), number), false},
        {"one more number column, less said", SizedBook(Dir, "less.xlsx", "A1:F10", number), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DialogSeam::Reset();
        Main.Outcome = {};
        SetBookMemoryLimit(60000);
        Read(c.Path);
        SetBookMemoryLimit(0);
        const QString key = QFileInfo(c.Path).completeBaseName() + QStringLiteral("[Data]");
        if (!c.Reads) {
            ASSERT_EQ(DialogSeam::ShownTexts().size(), 1);
            EXPECT_TRUE(DialogSeam::ShownTexts().front().contains(
                QStringLiteral("The book needs more than 60000 bytes of memory")))
                << DialogSeam::ShownTexts().front().toStdString();
            EXPECT_TRUE(Main.Outcome.Failed);
            EXPECT_FALSE(Sel.Keys().contains(key));
            continue;
        }
        EXPECT_TRUE(DialogSeam::ShownTexts().isEmpty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
        const TDoubleTbl* table = Sel.Table(key);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->GetRowCount(), 3000);
        EXPECT_EQ(table->StoredCellBytes(), 2u * 3000u * sizeof(double));
        EXPECT_EQ(Sel.Column(key, 1).back(), 6000);
        EXPECT_EQ(Sel.Column(key, 2).back(), MissingValue);
        EXPECT_EQ(Sel.Column(key, 4).front(), MissingValue);
    }
}
