// A sheet that says its size before its cells: one that cannot fit in the memory a book may
// take is refused before a cell is kept; a size that says more than the sheet holds refuses
// nothing, and one that says less (or none) leaves the count as the cells are kept to refuse.
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include "tests/sheet/BiffBuilder.h"
#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/CompoundFileWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A receiver that keeps a double for every number it gets, and counts it as the book's
// reader of data does.
class TNumberKeeper : public TSheetCellSink
{
public:
    explicit TNumberKeeper(TWorkbook& book) : Book(book) {}
    int Cells = 0;
    int Counted = 0;
    void SheetCell(const TWorksheet&, int, int, const TSheetCell& cell, const QString*) override
    {
        ++Cells;
        if (cell.Kind == TSheetCellKind::Number)
            Book.ChargeBytes(sizeof(double));
    }
    void SheetEnd(const TWorksheet&) override {}
    int64_t MostBytes(int64_t rows, int64_t cols) const override { return rows * cols * int64_t(sizeof(double)); }
    void BeginCount() override { Least = 0; }
    void CountCell(int, int, const TSheetCell& cell) override
    {
        ++Counted;
        if (cell.Kind == TSheetCellKind::Number)
            Least += int64_t(sizeof(double));
    }
    int64_t CountedBytes() const override { return Least; }

private:
    TWorkbook& Book;
    int64_t Least = 0;
};

// Rows 1 .. count of two cells each, numbers or inline texts, after the given dimension
// element (none when empty).
QByteArray Sheet(const QString& dimension, int count, bool texts = false)
{
    QString rows;
    for (int r = 1; r <= count; ++r)
        rows += texts ? QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>a</t></is></c>"
                                       "<c r=\"B%1\" t=\"inlineStr\"><is><t>b</t></is></c></row>")
                            .arg(r)
                      : QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\"><v>%2</v></c></row>")
                            .arg(r)
                            .arg(2 * r);
    QByteArray xml = xlsxtest::SheetXml(rows);
    if (!dimension.isEmpty())
        xml.replace("<sheetViews>", QStringLiteral("<dimension ref=\"%1\"/><sheetViews>").arg(dimension).toUtf8());
    return xml;
}

struct TSizeCase
{
    const char* Name;
    QByteArray Xml;
    bool Reads;
    // Whether any cell reached the receiver before the book was refused.
    bool CellsBeforeRefusal;
};

} // namespace

// Under a limit of 40,000 bytes: 3,000 rows of two numbers need 48,000 bytes beside the
// 1,440 of the rows kept for the preview; 1,000 rows 16,000; texts keep nothing past those
// rows.
TEST(BookSize, ASheetThatSaysASizeItCannotHoldIsRefusedBeforeACellIsKept)
{
    kvtest::EnsureApp();
    const TSizeCase cases[] = {
        {"says its size, and the cells fill it", Sheet("A1:B3000", 3000), false, false},
        {"says its size, in another corner", Sheet("B3000:A1", 3000), false, false},
        // Columns are picked by their place: the columns before the range count too.
        {"says the size of its last column", Sheet("B1:B3000", 3000), false, false},
        {"says its size, and it fits", Sheet("A1:B1000", 1000), true, true},
        {"says more rows than it holds", Sheet("A1:B100000", 1000), true, true},
        {"says more than its texts keep", Sheet("A1:B3000", 3000, true), true, true},
        {"says less than it holds", Sheet("A1:B2", 3000), false, true},
        {"says one cell", Sheet("A1", 3000), false, true},
        {"says nothing", Sheet(QString(), 3000), false, true},
        {"says something that is no size", Sheet("rows", 3000), false, true},
    };
    kvtest::TempDir dir;
    for (const TSizeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = xlsxtest::MakeBook({{"Data", c.Xml}}).Save(dir, QStringLiteral("size.xlsx"));
        TWorkbook book;
        TNumberKeeper keeper(book);
        SetBookMemoryLimit(40000);
        const bool read = book.OpenLean(path, false, &keeper);
        SetBookMemoryLimit(0);
        EXPECT_EQ(read, c.Reads) << book.FailReason().toStdString();
        EXPECT_EQ(keeper.Cells > 0, c.CellsBeforeRefusal);
        if (c.Reads) {
            EXPECT_EQ(keeper.Cells, 2 * book.SelectSheet(0)->GetRowCount());
            continue;
        }
        EXPECT_TRUE(book.FailReason().startsWith(
            QStringLiteral("The book needs more than 40000 bytes of memory, more than a book file of ")))
            << book.FailReason().toStdString();
        EXPECT_EQ(book.GetSheetCount(), 0);
    }
}

// Read whole, every cell costs what it takes to store; the count before the reading weighs
// them the same, and a sheet counted first reads as one that was not: its cells, widths and
// hidden columns (the book read for visible cells only) all as they are without a size.
TEST(BookSize, AWholeReadingCountsFirstWhatItStoresAndReadsTheSameSheet)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    // 1,000 rows of two numbers stored: 48,000 bytes.
    SetBookMemoryLimit(40000);
    TWorkbook big;
    EXPECT_FALSE(big.Open(xlsxtest::MakeBook({{"Data", Sheet("A1:B1000", 1000)}}).Save(dir, "big.xlsx"), false));
    EXPECT_TRUE(big.FailReason().startsWith(QStringLiteral("The book needs more than 40000 bytes")));

    QString rows;
    for (int r = 1; r <= 500; ++r)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\"><v>7</v></c>"
                               "<c r=\"C%1\"><v>%2</v></c></row>")
                    .arg(r)
                    .arg(3 * r);
    const QString cols = QStringLiteral("<col min=\"1\" max=\"1\" width=\"20\" customWidth=\"1\"/>"
                                        "<col min=\"2\" max=\"2\" hidden=\"1\"/>"
                                        "<col min=\"3\" max=\"3\" width=\"5\" customWidth=\"1\"/>");
    QByteArray plain = xlsxtest::SheetXml(rows, cols);
    QByteArray sized = plain;
    sized.replace("<sheetViews>", "<dimension ref=\"A1:C900000\"/><sheetViews>");
    TWorkbook without;
    TWorkbook with;
    ASSERT_TRUE(without.Open(xlsxtest::MakeBook({{"Data", plain}}).Save(dir, "plain.xlsx"), true));
    ASSERT_TRUE(with.Open(xlsxtest::MakeBook({{"Data", sized}}).Save(dir, "sized.xlsx"), true))
        << with.FailReason().toStdString();
    SetBookMemoryLimit(0);
    const TWorksheet* a = without.SelectSheet(0);
    const TWorksheet* b = with.SelectSheet(0);
    ASSERT_EQ(b->GetRowCount(), a->GetRowCount());
    ASSERT_EQ(b->GetColCount(), 2);
    EXPECT_EQ(b->ColWidths(), a->ColWidths());
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(b->GetColWidth(col), a->GetColWidth(col)) << col;
    for (int r = 0; r < a->GetRowCount(); ++r)
        for (int col = 0; col < 2; ++col)
            ASSERT_EQ(b->GetCellValue(col, r), a->GetCellValue(col, r)) << r << "," << col;
}

namespace {

// A BIFF8 book of one sheet: `count` rows of two numbers after a DIMENSIONS record that says
// rows from firstRow to before endRow, columns from firstCol to B (none when endRow is
// negative), and a second sheet of one row that must read whatever the first said.
QByteArray BiffBook(int count, int firstRow, int endRow, int firstCol = 0)
{
    biff::Stream s;
    s.bof(0x0005);
    const qint64 first = s.boundSheet(QStringLiteral("Data"), 0, 0);
    const qint64 second = s.boundSheet(QStringLiteral("More"), 0, 0);
    s.eof();
    s.patch32(first, static_cast<uint32_t>(s.pos()));
    s.bof(0x0010);
    if (endRow >= 0)
        s.rec(0x0200, biff::Bytes().u32(uint32_t(firstRow)).u32(uint32_t(endRow)).u16(firstCol).u16(2).u16(0));
    for (int r = 0; r < count; ++r)
        s.number(r, 0, r + 1).number(r, 1, 2.0 * (r + 1));
    s.eof();
    s.patch32(second, static_cast<uint32_t>(s.pos()));
    s.bof(0x0010);
    s.rec(0x0200, biff::Bytes().u32(0).u32(1).u16(0).u16(2).u16(0));
    s.number(0, 0, 5).number(0, 1, 6);
    s.eof();
    return kvtest::WriteCompoundFile({{QStringLiteral("Workbook"), s.data}});
}

} // namespace

// The same for an .xls book, whose sheets say their size in a record of their own.
TEST(BookSize, AnXlsSheetThatSaysASizeItCannotHoldIsRefusedBeforeACellIsKept)
{
    kvtest::EnsureApp();
    const TSizeCase cases[] = {
        {"says its size, and the cells fill it", BiffBook(3000, 0, 3000), false, false},
        {"says its size, and it fits", BiffBook(1000, 0, 1000), true, true},
        {"says more rows than it holds", BiffBook(1000, 0, 65536), true, true},
        {"says less than it holds", BiffBook(3000, 0, 2), false, true},
        {"says an end before its start", BiffBook(3000, 3000, 0), false, true},
        {"says the size of its last column", BiffBook(3000, 0, 3000, 1), false, false},
        {"says nothing", BiffBook(3000, 0, -1), false, true},
    };
    kvtest::TempDir dir;
    for (const TSizeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.Write(QStringLiteral("size.xls"), c.Xml);
        TWorkbook book;
        TNumberKeeper keeper(book);
        SetBookMemoryLimit(40000);
        const bool read = book.OpenLean(path, false, &keeper);
        SetBookMemoryLimit(0);
        EXPECT_EQ(read, c.Reads) << book.FailReason().toStdString();
        EXPECT_EQ(keeper.Cells > 0, c.CellsBeforeRefusal);
        if (c.Reads) {
            ASSERT_EQ(book.GetSheetCount(), 2);
            EXPECT_EQ(keeper.Cells, 2 * book.SelectSheet(0)->GetRowCount() + 2);
            EXPECT_EQ(book.SelectSheet(0)->GetCellValue(1, BookKeptRows - 1), 2 * BookKeptRows);
            EXPECT_EQ(book.SelectSheet(1)->GetCellValue(1, 0), 6);
            continue;
        }
        EXPECT_TRUE(book.FailReason().startsWith(
            QStringLiteral("The book needs more than 40000 bytes of memory, more than a book file of ")))
            << book.FailReason().toStdString();
    }
}

// A shared-string table says how many strings it holds before them: one that cannot fit is
// refused by a count before a string is kept, and a count that says more than the table holds
// refuses nothing. Under a limit of 40,000 bytes, 3,000 strings of ten characters take 72,000
// (their characters and one end each), 500 take 12,000.
TEST(BookSize, AStringTableThatSaysACountItCannotHoldIsRefusedBeforeAStringIsKept)
{
    kvtest::EnsureApp();
    struct TCase
    {
        const char* Name;
        QString Count;
        int Strings;
        bool Reads;
        bool KeptBeforeRefusal;
    };
    const TCase cases[] = {
        {"says its count, and the strings fill it", "3000", 3000, false, false},
        {"says its count, and it fits", "500", 500, true, true},
        {"says more than it holds", "100000", 500, true, true},
        {"says less than it holds", "10", 3000, false, true},
        {"says nothing", QString(), 3000, false, true},
        {"says something that is no count", "many", 3000, false, true},
    };
    kvtest::TempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList strings;
        for (int i = 0; i < c.Strings; ++i)
            strings << QStringLiteral("text %1").arg(i, 5, 10, QChar(u'0'));
        xlsxtest::TBook book = xlsxtest::MakeBook(
            {{"Data", xlsxtest::SheetXml(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>"))}},
            strings);
        QByteArray table = book.Get(QStringLiteral("xl/sharedStrings.xml"));
        ASSERT_TRUE(table.contains("<sst"));
        if (!c.Count.isEmpty())
            table.replace("<sst", QStringLiteral("<sst uniqueCount=\"%1\"").arg(c.Count).toUtf8());
        book.Set(QStringLiteral("xl/sharedStrings.xml"), table);
        const QString path = book.Save(dir, QStringLiteral("strings.xlsx"));
        TWorkbook workbook;
        SetBookMemoryLimit(40000);
        const bool read = workbook.Open(path, false);
        SetBookMemoryLimit(0);
        EXPECT_EQ(read, c.Reads) << workbook.FailReason().toStdString();
        if (c.Reads) {
            EXPECT_EQ(workbook.SharedStringCount(), c.Strings);
            EXPECT_EQ(workbook.SelectSheet(0)->GetCellString(0, 0), QStringLiteral("text 00001"));
            continue;
        }
        EXPECT_TRUE(workbook.FailReason().startsWith(QStringLiteral("The book needs more than 40000 bytes")))
            << workbook.FailReason().toStdString();
        EXPECT_EQ(workbook.BytesHeld() > 0, c.KeptBeforeRefusal) << workbook.BytesHeld();
    }
}
