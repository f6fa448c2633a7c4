/*
 * Checks the .xlsx reader from single cells up to whole packages, with books built in memory.
 * Small helpers write XML for rows, cells, relationships and the workbook part; most tests wrap
 * these in a book, save it to a temporary folder and open it through TWorkbook, while the shared
 * strings and styles tests call their part readers directly. Expected values are given as
 * zero-based column and row, in that order, although the XML counts from one. The last group feeds
 * in oversized, mis-declared and entity-laden parts and expects a quick refusal, with the reason
 * named where a bound was hit.
 */
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "sheet/XlsxParts.h"
#include "sheet/XlsxReader.h"

#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <ctime>


#include <memory>
#include <ostream>

using namespace xlsxtest;

namespace {

// The processor time this process has used, in milliseconds: a bound on the cost of a read
// that other work on the machine does not stretch, as it stretches the time on the clock.
class TCpuTimer
{
public:
    // The clock counts the time of all threads of the process, so a read that spread its work over
    // threads would still be charged in full.
    TCpuTimer() : m_start(Now()) {}
    qint64 elapsed() const { return Now() - m_start; }

private:
    static qint64 Now()
    {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        // Nanoseconds are cut to whole milliseconds, which is fine enough for bounds of several
        // seconds. The cast comes first so that the multiplication is done in 64 bits.
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    qint64 m_start;
};


// A workbook that has read one single-sheet book.
struct TOpened
{
    // Dir stands before Book so that it is destroyed after it: the folder with the saved file
    // outlives the workbook that opened it.
    kvtest::TempDir Dir;
    TWorkbook Book;
    bool Ok = false;
    // Points into Book and is not deleted here; it stays null when the book ended up with no
    // sheet.
    TWorksheet* Sheet = nullptr;

    TOpened(const QByteArray& sheetXml, bool visibleOnly = false, const QStringList& shared = {})
    {
        Open(MakeBook({{QStringLiteral("S"), sheetXml, QString()}}, shared), visibleOnly);
    }
    explicit TOpened(const TBook& book, bool visibleOnly = false) { Open(book, visibleOnly); }

    void Open(const TBook& book, bool visibleOnly)
    {
        Ok = Book.Open(book.Save(Dir), visibleOnly);
        // The choice rests on the sheet count and not on Ok, so a failed open that leaves no
        // sheets gives a null Sheet instead of a call with a bad index.
        Sheet = Book.GetSheetCount() > 0 ? Book.SelectSheet(0) : nullptr;
    }
    // The placeholder, like the -1 that Value gives, turns a missing sheet into a failed
    // comparison instead of a crash. Tests that use Sheet directly first assert Ok.
    QString Text(int col, int row) const
    {
        return Sheet ? Sheet->GetCellString(col, row) : QStringLiteral("<no sheet>");
    }
    double Value(int col, int row) const { return Sheet ? Sheet->GetCellValue(col, row) : -1; }
    bool Has(int col, int row) const { return Sheet && Sheet->HasCell(col, row); }
    QStringList SheetNames()
    {
        QStringList names;
        for (int i = 0; i < Book.GetSheetCount(); ++i)
            names << Book.GetSheetName(i);
        return names;
    }
};

// The number fills %1 first; the second call then fills %2 and %3 in one pass, so a percent sign
// in the attributes is not taken for a place marker. The attributes need a leading space.
QString Row(int r, const QString& cells, const QString& attributes = QString())
{
    return QStringLiteral("<row r=\"%1\"%2>%3</row>").arg(r).arg(attributes, cells);
}

// arg writes a double with six significant digits by default: 12001 and 8.5 come out exactly, but
// 1234567 would be written as 1.23457e+06. Larger values must be written out as XML by the caller.
QString NumberCell(const QString& ref, double v)
{
    return QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref).arg(v);
}

QByteArray Rels(const QString& inner)
{
    return (QStringLiteral("<?xml version=\"1.0\"?><Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
            inner + QStringLiteral("</Relationships>"))
        .toUtf8();
}

// relPrefix is the prefix bound to the relationships namespace, and the sheets must use the same
// one: with "ns1" a sheet refers to its part by ns1:id instead of r:id.
QByteArray Workbook(const QString& sheets, const QString& relPrefix = QStringLiteral("r"))
{
    return QStringLiteral("<?xml version=\"1.0\"?><workbook "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:%1=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships\">%2</workbook>")
        .arg(relPrefix, sheets)
        .toUtf8();
}

const QString kWorksheetType =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet");

} // namespace

// ---- cells ----

struct TCellCase
{
    const char* Cell; // the c element
    int Col, Row;     // where the cell should land
    const char* Text; // its display text; nullptr: no cell there
    double Value;     // its value (SheetNoValue for text)
};

// GoogleTest finds this by argument-dependent lookup and prints the cell's XML as the parameter of
// a failed case, instead of the bytes of the struct.
void PrintTo(const TCellCase& c, std::ostream* os)
{
    *os << c.Cell;
}

class XlsxCellTest : public ::testing::TestWithParam<TCellCase>
{
};

TEST_P(XlsxCellTest, ReadsCellByItsTypeAndReference)
{
    const TCellCase& c = GetParam();
    // Indexes 0 to 7 exist, so the case that refers to string 7 reaches the very last one.
    QStringList shared;
    for (int i = 0; i < 8; ++i)
        shared << QStringLiteral("shared%1").arg(i);
    // A plain cell after the tested one shows that the row (and the book) went on.
    TOpened book(SheetXml(QStringLiteral("<row r=\"1\">") + QString::fromUtf8(c.Cell) +
                          QStringLiteral("</row><row r=\"20\"><c r=\"A20\"><v>5</v></c></row>")),
                 false, shared);
    ASSERT_TRUE(book.Ok);
    EXPECT_EQ(book.Value(0, 19), 5.0);
    // Where no cell is expected, the whole area above row 20 is searched, so a cell that landed in
    // some other place fails the test as well. Col and Row of the case are not used here.
    if (!c.Text) {
        int cells = 0;
        for (int r = 0; r < 19; ++r)
            for (int col = 0; col < book.Sheet->GetColCount(); ++col)
                cells += book.Has(col, r);
        EXPECT_EQ(cells, 0);
        return;
    }
    EXPECT_TRUE(book.Has(c.Col, c.Row));
    EXPECT_EQ(book.Text(c.Col, c.Row), QString::fromUtf8(c.Text));
    EXPECT_DOUBLE_EQ(book.Value(c.Col, c.Row), c.Value);
}

// Without t and s, a value that is no number is kept as text; with s or t="n" the same value
// leaves the place empty. A boolean holding the word TRUE shows FALSE, just as 0 does. Phonetic
// text in rPh stays out of inline strings. An ISO time becomes a fraction of a day: 18:00 gives 18
// / 24 = 0.75, hence 45352.75. In AA10 the column is 1 * 26 + 1 = 27, which is index 26.
INSTANTIATE_TEST_SUITE_P(
    Cells, XlsxCellTest,
    ::testing::Values(
        TCellCase{"<c r=\"B3\"><v>12.5</v></c>", 1, 2, "12.5", 12.5},
        TCellCase{"<c r=\"B3\"><v>abc</v></c>", 1, 2, "abc", SheetNoValue},
        TCellCase{"<c r=\"B3\"><f>A1*2</f><v>-4E2</v></c>", 1, 2, "-400", -400},
        // A styled cell whose value is not a number leaves its place empty; the book goes on.
        TCellCase{"<c r=\"B3\" s=\"0\"><v>abc</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"A1\" t=\"n\"><v>1,5</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"A1\" t=\"n\"><v>INF</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"A1\" t=\"s\"><v>7</v></c>", 0, 0, "shared7", SheetNoValue},
        TCellCase{"<c r=\"A1\" t=\"s\"><v>x</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"A1\" t=\"inlineStr\"><is><t>inline</t></is></c>", 0, 0, "inline", SheetNoValue},
        TCellCase{"<c r=\"A1\" t=\"inlineStr\"><is><r><t>in</t></r><r><rPr><b/></rPr><t>line</t></r>"
                  "<rPh sb=\"0\" eb=\"1\"><t>yomi</t></rPh></is></c>",
                  0, 0, "inline", SheetNoValue},
        TCellCase{"<c r=\"A1\" t=\"b\"><v>1</v></c>", 0, 0, "TRUE", 1.0},
        TCellCase{"<c r=\"A1\" t=\"b\"><v>0</v></c>", 0, 0, "FALSE", 0.0},
        TCellCase{"<c r=\"A1\" t=\"b\"><v>TRUE</v></c>", 0, 0, "FALSE", 0.0},
        TCellCase{"<c r=\"A1\" t=\"e\"><v>#N/A</v></c>", 0, 0, "#N/A", SheetNoValue},
        TCellCase{"<c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>a&amp;b</v></c>", 0, 0, "a&b",
                  SheetNoValue},
        TCellCase{"<c r=\"A1\" t=\"d\"><v>2024-03-01</v></c>", 0, 0, "45352", 45352.0},
        TCellCase{"<c r=\"A1\" t=\"d\"><v>2024-03-01T18:00:00Z</v></c>", 0, 0, "45352.75", 45352.75},
        TCellCase{"<c r=\"A1\" t=\"d\"><v>1 March</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"B3\" s=\"0\"/>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"B3\" s=\"0\"><v></v></c>", 0, 0, nullptr, 0},
        // "r" is optional: such a cell takes the column after the previous cell of its row.
        TCellCase{"<c><v>1</v></c>", 0, 0, "1", 1.0},
        // Texts keep their letter case, though the shared strings hold "shared1".
        TCellCase{"<c r=\"A1\" t=\"inlineStr\"><is><t>SHARED1</t></is></c>", 0, 0, "SHARED1", SheetNoValue},
        TCellCase{"<c r=\"A1\" t=\"str\"><f>x</f><v>Shared2</v></c>", 0, 0, "Shared2", SheetNoValue},
        TCellCase{"<c r=\"C1\"><v>1</v></c><c t=\"s\"><v>2</v></c>", 3, 0, "shared2", SheetNoValue},
        TCellCase{"<c r=\"a1\"><v>1</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"A0\"><v>1</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"B\"><v>1</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"B3x\"><v>1</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"5\"><v>1</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"$A$1\"><v>1</v></c>", 0, 0, nullptr, 0},
        TCellCase{"<c r=\"AA10\"><v>1</v></c>", 26, 9, "1", 1.0}));

// Cells that hold a value the sheet cannot take are left out with a note naming the sheet
// and the cell; a shared string that does not exist is kept as the empty text, also noted.
// The sound cells around them are read.
TEST(XlsxSheetTest, CellsLeftOutAreNoted)
{
    struct TCase
    {
        const char* Cells;
        const char* Note; // nullptr: no note
    };
    // A reference that gives no place on a sheet is quoted as it stands in the file, while a cell
    // with a valid place is named without quotes. A cell without a reference can only be described
    // by the one before it, as in "after XFD1", where XFD is the last column.
    const std::vector<TCase> cases = {
        {"<c r=\"XFE1\"><v>1</v></c>",
         "Sheet \"S\", cell \"XFE1\": the place is not on a sheet (A1:XFD1048576)"},
        {"<c r=\"A1048577\" t=\"inlineStr\"><is><t>x</t></is></c>",
         "Sheet \"S\", cell \"A1048577\": the place is not on a sheet (A1:XFD1048576)"},
        {"<c r=\"a1\"><v>1</v></c>", "Sheet \"S\", cell \"a1\": the place is not on a sheet (A1:XFD1048576)"},
        {"<c r=\"XFD1\"><v>1</v></c><c><v>2</v></c>",
         "Sheet \"S\", cell after XFD1: the place is not on a sheet (A1:XFD1048576)"},
        {"<c r=\"B1\" t=\"s\"><v>2</v></c>",
         "Sheet \"S\", cell B1: shared string 2 does not exist (the book has 2)"},
        {"<c r=\"B1\" t=\"s\"><v>-1</v></c>", "Sheet \"S\", cell B1: \"-1\" is no shared-string index"},
        // Nothing is lost by a cell without a value, wherever it stands.
        {"<c r=\"XFE1\"/>", nullptr},
        {"<c r=\"B1\" t=\"s\"><v>1</v></c>", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Cells);
        // Two shared strings exist, so index 1 is the last good one and index 2 the first that
        // must be noted. Row 2 shows that the reading goes on.
        TOpened book(SheetXml(QStringLiteral("<row r=\"1\">") + QString::fromUtf8(c.Cells) +
                              QStringLiteral("</row><row r=\"2\"><c r=\"A2\"><v>5</v></c></row>")),
                     false, {QStringLiteral("s0"), QStringLiteral("s1")});
        ASSERT_TRUE(book.Ok);
        EXPECT_EQ(book.Value(0, 1), 5.0);
        EXPECT_EQ(book.Book.SkippedCells(), c.Note ? QStringList{QString::fromUtf8(c.Note)} : QStringList());
        EXPECT_EQ(book.Book.SkippedCellCount(), c.Note ? 1 : 0);
    }

    // A book full of such cells keeps a few notes and counts them all.
    QString row;
    // The cells carry no reference and so fill A3 to Y3. The book has no shared strings at all,
    // which makes index 9 wrong in all 25.
    for (int i = 0; i < 25; ++i)
        row += QStringLiteral("<c t=\"s\"><v>9</v></c>");
    TOpened many(SheetXml(QStringLiteral("<row r=\"3\">") + row + QStringLiteral("</row>")));
    ASSERT_TRUE(many.Ok);
    EXPECT_EQ(many.Book.SkippedCellCount(), 25);
    // The list stops at ten notes while the count goes on to 25. The first note is about A3, so
    // the earliest ones are kept, not the latest.
    EXPECT_EQ(many.Book.SkippedCells().size(), 10);
    EXPECT_EQ(many.Book.SkippedCells().front(),
              "Sheet \"S\", cell A3: shared string 9 does not exist (the book has 0)");
    // A cell kept without its shared string reads as the empty text.
    EXPECT_TRUE(many.Has(0, 2));
    // A null QString compares equal to an empty one, so this asks for an empty text; that the cell
    // exists is checked on the line before.
    EXPECT_EQ(many.Text(0, 2), QString());
}

TEST(XlsxCellRefTest, BoundsOfTheLargestSheet)
{
    struct
    {
        const char* Ref;
        bool Ok;
        int Col, Row;
    } cases[] = {
        {"A1", true, 0, 0},
        {"Z1", true, 25, 0},
        {"XFD1048576", true, 16383, 1048575},
        {"XFE1", false, 0, 0},
        {"AAAA1", false, 0, 0},
        {"A1048577", false, 0, 0},
        {"A99999999999", false, 0, 0},
        {"A-1", false, 0, 0},
        {"A+1", false, 0, 0},
        {"A 1", false, 0, 0},
        {"", false, 0, 0},
    };
    // ParseCellRef hands back the row before the column, the reverse of the table. When it refuses
    // a reference, the test does not look at the two outputs, so nothing here promises what they
    // then hold. XFD1048576 gives 16383 and 1048575, the largest indexes; the signs and the blank
    // must be refused although QString's own number parsing would accept them.
    for (const auto& c : cases) {
        int row = -7, col = -7;
        EXPECT_EQ(ParseCellRef(QString::fromUtf8(c.Ref), row, col), c.Ok) << c.Ref;
        if (c.Ok) {
            EXPECT_EQ(col, c.Col) << c.Ref;
            EXPECT_EQ(row, c.Row) << c.Ref;
        }
    }
}

TEST(XlsxCellTest2, StyleIndexKeepsItsLow16Bits)
{
    // 70000 = 65536 + 4464 and -1 = 65535 as 16-bit indices; only those two map to id 14.
    kvtest::TempDir dir;
    TBook book = MakeBook(
        {{QStringLiteral("S"), SheetXml(Row(1, QStringLiteral("<c r=\"A1\" s=\"70000\"><v>1</v></c>"
                                                              "<c r=\"B1\" s=\"-1\"><v>1</v></c>"
                                                              "<c r=\"C1\" s=\"x\"><v>1</v></c>")))}});
    // The table needs all 65536 entries so that both wrapped indexes meet a real one. 70000 keeps
    // 4464 and -1 keeps 65535; the other entries have format 0, so an index that was wrapped
    // differently would show a plain 1.
    QString xfs;
    for (int i = 0; i < 65536; ++i)
        xfs +=
            QStringLiteral("<xf numFmtId=\"%1\" xfId=\"%2\"/>").arg(i == 4464 || i == 65535 ? 14 : 0).arg(i);
    book.Set(
        QStringLiteral("xl/styles.xml"),
        (QStringLiteral("<styleSheet><cellXfs>") + xfs + QStringLiteral("</cellXfs></styleSheet>")).toUtf8());
    TWorkbook wb;
    ASSERT_TRUE(wb.Open(book.Save(dir), false));
    TWorksheet* sheet = wb.SelectSheet(0);
    EXPECT_EQ(sheet->GetCellString(0, 0), sheet->FormatNumber(1, 14));
    EXPECT_EQ(sheet->GetCellString(1, 0), sheet->FormatNumber(1, 14));
    // A style index that is no number does not drop the cell; it shows the plain number, as with
    // format 0.
    EXPECT_EQ(sheet->GetCellString(2, 0), QStringLiteral("1"));
    // Guards the checks above: if format 14 also showed 1 as "1", they would hold whatever style
    // was picked.
    EXPECT_NE(sheet->FormatNumber(1, 14), QStringLiteral("1"));
}

TEST(XlsxSheetTest, DateCellTakesTheBookDateFormat)
{
    // The ISO text is first turned into serial 45352, and style 2 of the test books then shows it
    // as a date. In the cell table the same text without a style shows the bare serial.
    TOpened book(SheetXml(Row(1, QStringLiteral("<c r=\"A1\" s=\"2\" t=\"d\"><v>2024-03-01</v></c>"))));
    ASSERT_TRUE(book.Ok);
    EXPECT_EQ(book.Value(0, 0), 45352.0);
    EXPECT_EQ(book.Text(0, 0), QStringLiteral("2024/03/01"));
}

// ---- widths, hidden rows and columns ----

TEST(XlsxSheetTest, ColumnWidths)
{
    // Widths are scaled by 2000 / 8.5 and cut to a whole number: 8.43 * 2000 / 8.5 = 1983.5 gives
    // 1983. Column B has no element and is filled with the default, because the list runs without
    // gaps up to C. The element for D has no width and so does not lengthen the list, which ends
    // at three.
    TOpened book(SheetXml(
        Row(1, NumberCell(QStringLiteral("A1"), 1)),
        QStringLiteral("<col min=\"1\" max=\"1\" width=\"8.5\"/><col min=\"3\" max=\"3\" width=\"8.43\"/>"
                       "<col min=\"4\" max=\"4\" style=\"1\"/>")));
    ASSERT_TRUE(book.Ok);
    EXPECT_EQ(book.Sheet->GetColWidth(0), 2000);
    EXPECT_EQ(book.Sheet->GetColWidth(1), 2000); // default, padded
    EXPECT_EQ(book.Sheet->GetColWidth(2), 1983);
    EXPECT_EQ(book.Sheet->ColWidths().size(), 3u);
}

// 16384 is the last column, XFD, so a range may end there but not one further. A range that starts
// below 1, lacks its start or runs backwards is dropped as a whole, not clipped, and the book
// still opens.
TEST(XlsxSheetTest, ColumnRangesOutsideTheSheetAreRefused)
{
    struct
    {
        const char* Cols;
        size_t Widths;
    } cases[] = {
        {"<col min=\"1\" max=\"16384\" width=\"3\"/>", 16384},
        {"<col min=\"1\" max=\"16385\" width=\"3\"/>", 0},
        {"<col min=\"1\" max=\"2147483647\" width=\"3\"/>", 0},
        {"<col min=\"0\" max=\"2\" width=\"3\"/>", 0},
        {"<col min=\"-5\" max=\"2\" width=\"3\"/>", 0},
        {"<col max=\"2\" width=\"3\"/>", 0},
        {"<col min=\"3\" max=\"2\" width=\"3\"/>", 0},
    };
    for (const auto& c : cases) {
        TOpened book(SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)), QString::fromUtf8(c.Cols)));
        ASSERT_TRUE(book.Ok) << c.Cols;
        EXPECT_EQ(book.Sheet->ColWidths().size(), c.Widths) << c.Cols;
    }
}

TEST(XlsxSheetTest, RepeatedColumnRangesCostNoMoreThanTheSheetHas)
{
    // Thousands of elements hiding every column: the reading stays quick and the hidden list
    // holds each column once.
    QString cols;
    // Taken one by one, these elements name 5000 * 16384, or almost 82 million, columns. The
    // changing width keeps the elements from being identical.
    for (int i = 0; i < 5000; ++i)
        cols += QStringLiteral("<col min=\"1\" max=\"16384\" width=\"%1\" hidden=\"1\"/>").arg(i % 9 + 1);
    TCpuTimer timer;
    TOpened book(SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)), cols), true);
    ASSERT_TRUE(book.Ok);
    // The bound is processor time and includes building and saving the book, so it is set wide; it
    // is there to catch work that grows with elements times columns.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(book.Book.HiddenCols().size(), 16384u);
    // Column A is hidden like the others, so its cell must not show up even though row 1 itself is
    // visible.
    EXPECT_FALSE(book.Has(0, 0));
}

TEST(XlsxSheetTest, OnlyTheFirstColsElementCountsAndBadWidthFails)
{
    QByteArray xml = SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)),
                              QStringLiteral("<col min=\"1\" max=\"1\" width=\"17\"/>"));
    // A second cols element is spliced in behind the first. Its width for column B must not
    // arrive, so the list keeps the single entry for column A.
    xml.replace("</cols>", "</cols><cols><col min=\"2\" max=\"2\" width=\"17\"/></cols>");
    TOpened twice(xml);
    ASSERT_TRUE(twice.Ok);
    EXPECT_EQ(twice.Sheet->ColWidths().size(), 1u);

    TOpened bad(SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)),
                         QStringLiteral("<col min=\"1\" max=\"1\" width=\"wide\"/>")));
    // Unlike a range outside the sheet, which is passed over, a width that is no number fails the
    // whole open and leaves the workbook without sheets.
    EXPECT_FALSE(bad.Ok);
    EXPECT_EQ(bad.Book.GetSheetCount(), 0);
}

TEST(XlsxSheetTest, HiddenRowsAndColumnsOutsideVisibleOnlyMode)
{
    // With visibleOnly left off, hidden rows and columns keep their cells and their places. The
    // width is the exception: 5 would give 1176, but the hidden column A stays at the default of
    // 2000.
    TOpened book(SheetXml(
        Row(1, NumberCell(QStringLiteral("A1"), 1) + NumberCell(QStringLiteral("B1"), 2)) +
            Row(2, NumberCell(QStringLiteral("A2"), 3), QStringLiteral(" hidden=\"1\"")),
        QStringLiteral(
            "<col min=\"1\" max=\"1\" width=\"5\" hidden=\"1\"/><col min=\"2\" max=\"2\" width=\"17\"/>")));
    ASSERT_TRUE(book.Ok);
    EXPECT_EQ(book.Value(0, 0), 1.0);
    EXPECT_EQ(book.Value(0, 1), 3.0);
    EXPECT_EQ(book.Sheet->GetColWidth(0), 2000); // the hidden column set nothing
    EXPECT_EQ(book.Sheet->GetColWidth(1), 4000);
}

struct THiddenCase
{
    const char* Flag;
    bool Hides;
};

void PrintTo(const THiddenCase& c, std::ostream* os)
{
    *os << "hidden=\"" << c.Flag << "\"";
}

class XlsxHiddenFlagTest : public ::testing::TestWithParam<THiddenCase>
{
};

// Only "1" and "true" hide; a row or column written hidden="0" or hidden="false" is shown.
TEST_P(XlsxHiddenFlagTest, RowsAndColumnsInVisibleOnlyMode)
{
    // The leading space is needed because the flag is pasted directly behind another attribute,
    // both in the row and in the col element.
    const QString flag = QStringLiteral(" hidden=\"%1\"").arg(QString::fromUtf8(GetParam().Flag));
    TOpened rows(SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)) +
                          Row(2, NumberCell(QStringLiteral("A2"), 2), flag) +
                          Row(3, NumberCell(QStringLiteral("A3"), 3))),
                 true);
    ASSERT_TRUE(rows.Ok);
    // When row 2 is hidden, A3 moves up into its place, so index 1 shows 3 instead of 2 and one
    // row fewer is counted. The column check below works the same way with B and C.
    EXPECT_EQ(rows.Value(0, 1), GetParam().Hides ? 3.0 : 2.0);
    EXPECT_EQ(rows.Sheet->GetRowCount(), GetParam().Hides ? 2 : 3);

    TOpened cols(SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1) + NumberCell(QStringLiteral("B1"), 2) +
                                     NumberCell(QStringLiteral("C1"), 3)),
                          QStringLiteral("<col min=\"2\" max=\"2\" width=\"5\"%1/>").arg(flag)),
                 true);
    ASSERT_TRUE(cols.Ok);
    EXPECT_EQ(cols.Value(1, 0), GetParam().Hides ? 3.0 : 2.0);
}

// The empty value and "yes" stand for text that is neither of the two accepted words; both leave
// the row or column visible.
INSTANTIATE_TEST_SUITE_P(Flags, XlsxHiddenFlagTest,
                         ::testing::Values(THiddenCase{"1", true}, THiddenCase{"true", true},
                                           THiddenCase{"0", false}, THiddenCase{"false", false},
                                           THiddenCase{"", false}, THiddenCase{"yes", false}));

TEST(XlsxSheetTest, VisibleOnlyModeMovesCellsPastHiddenOnes)
{
    // Row 3 is missing from the XML but is not hidden, so it keeps its place: A4 has index 3 and
    // moves up by one, past row 2 alone, to index 2.
    TOpened book(
        SheetXml(
            Row(1, NumberCell(QStringLiteral("A1"), 1) + NumberCell(QStringLiteral("C1"), 3)) +
                Row(2, NumberCell(QStringLiteral("A2"), 2), QStringLiteral(" hidden=\"1\"")) +
                Row(4, NumberCell(QStringLiteral("A4"), 4)),
            QStringLiteral(
                "<col min=\"2\" max=\"2\" width=\"5\" hidden=\"1\"/><col min=\"3\" max=\"3\" width=\"8.5\"/>")),
        true);
    ASSERT_TRUE(book.Ok);
    // The hidden lists hold zero-based positions as in the file, before anything is moved: 1
    // stands for column B and for row 2.
    EXPECT_EQ(book.Book.HiddenCols(), std::vector<int32_t>{1});
    EXPECT_EQ(book.Book.HiddenRows(), std::vector<int32_t>{1});
    EXPECT_EQ(book.Value(1, 0), 3.0); // C1 moved left past hidden B
    EXPECT_EQ(book.Value(0, 2), 4.0); // A4 moved up past hidden row 2
    // C's width moves left with C's cells, as in the .xls reader; B's is gone.
    EXPECT_EQ(book.Sheet->ColWidths(), (std::vector<int32_t>{2000, 2000}));
    // Here the first column is the hidden one, so the width of B moves into the first slot and no
    // entry remains for A.
    TOpened wide(SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)),
                          QStringLiteral("<col min=\"1\" max=\"1\" width=\"1\" hidden=\"1\"/>"
                                         "<col min=\"2\" max=\"2\" width=\"17\"/>")),
                 true);
    EXPECT_EQ(wide.Sheet->ColWidths(), (std::vector<int32_t>{4000}));
}

TEST(XlsxSheetTest, HiddenRowWithoutUsableNumberFailsInVisibleOnlyMode)
{
    // The values are no number, one below the first row and one past the last row, 1048576. In
    // visible-only mode such a hidden row fails the open; in normal mode the same XML must still
    // open.
    for (const char* r : {"x", "0", "1048577"}) {
        TOpened book(SheetXml(QStringLiteral("<row r=\"%1\" hidden=\"1\"><c r=\"A1\"><v>1</v></c></row>")
                                  .arg(QString::fromUtf8(r))),
                     true);
        EXPECT_FALSE(book.Ok) << r;
        TOpened normal(SheetXml(QStringLiteral("<row r=\"%1\" hidden=\"1\"><c r=\"A1\"><v>1</v></c></row>")
                                    .arg(QString::fromUtf8(r))));
        EXPECT_TRUE(normal.Ok) << r;
    }
}

// "r" is optional on rows and cells: each takes the place after the one before it.
TEST(XlsxSheetTest, RowsAndCellsWithoutReferenceFollowThePreviousOne)
{
    // An explicit reference resets the count for what follows: after B5 comes C5, and after row 5
    // comes row 6. A row without r starts its cells at column A again.
    const QString rows = QStringLiteral("<row><c><v>1</v></c><c><v>2</v></c></row>"
                                        "<row hidden=\"1\"><c><v>3</v></c></row>"
                                        "<row r=\"5\"><c r=\"B5\"><v>4</v></c><c><v>5</v></c></row>"
                                        "<row><c><v>6</v></c></row>");
    TOpened all(SheetXml(rows));
    ASSERT_TRUE(all.Ok);
    EXPECT_EQ(all.Value(0, 0), 1.0);
    EXPECT_EQ(all.Value(1, 0), 2.0);
    EXPECT_EQ(all.Value(0, 1), 3.0);
    EXPECT_EQ(all.Value(1, 4), 4.0);
    EXPECT_EQ(all.Value(2, 4), 5.0);
    EXPECT_EQ(all.Value(0, 5), 6.0);
    // In visible-only mode the hidden second row is left out and the rows after it move up.
    TOpened visible(SheetXml(rows), true);
    ASSERT_TRUE(visible.Ok);
    EXPECT_EQ(visible.Book.HiddenRows(), std::vector<int32_t>{1});
    EXPECT_EQ(visible.Value(1, 0), 2.0);
    // One hidden row lies before row 5, so its index 4 becomes 3 and that of row 6 becomes 4.
    EXPECT_EQ(visible.Value(2, 3), 5.0);
    EXPECT_EQ(visible.Value(0, 4), 6.0);
}

// ---- part structure ----

TEST(XlsxSheetTest, LargePartReadsEveryRow)
{
    QString rows;
    for (int r = 1; r <= 12000; ++r)
        rows += Row(r, NumberCell(QStringLiteral("A%1").arg(r), r) +
                           NumberCell(QStringLiteral("B%1").arg(r), -r));
    QString wide;
    for (int c = 0; c < 5000; ++c) {
        QString ref;
        // Turns a column number into letters, last letter first. There is no letter for zero,
        // hence the n - 1: for 27, 26 % 26 gives A, 26 / 26 leaves 1, which gives another A, and
        // the name is AA.
        for (int n = c + 1; n > 0; n = (n - 1) / 26)
            ref.prepend(QChar(u'A' + (n - 1) % 26));
        wide += NumberCell(ref + QStringLiteral("12001"), c);
    }
    rows += Row(12001, wide);
    const QByteArray xml = SheetXml(rows);
    // Keeps the part big: if the helpers ever wrote much shorter XML, the test would stop here
    // instead of passing on a small part.
    ASSERT_GT(xml.size(), 300 * 1024);
    TOpened book(xml);
    ASSERT_TRUE(book.Ok);
    EXPECT_EQ(book.Sheet->GetRowCount(), 12001);
    EXPECT_EQ(book.Value(1, 11999), -12000.0);
    // The last cell of the wide row is c = 4999, written with its own index as the value, so a
    // shift by one column would show.
    EXPECT_EQ(book.Value(4999, 12000), 4999.0);
}

TEST(XlsxSheetTest, PartEndingInsideARowKeepsTheCompleteRows)
{
    QByteArray xml =
        SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)) + Row(2, NumberCell(QStringLiteral("A2"), 2)) +
                 Row(3, NumberCell(QStringLiteral("A3"), 3) + NumberCell(QStringLiteral("B3"), 4)));
    // The searched text is 9 bytes long, so adding 12 cuts the part right after "<v" of B3, in the
    // middle of a tag.
    xml.truncate(xml.indexOf("<c r=\"B3\"") + 12);
    TOpened book(xml);
    ASSERT_TRUE(book.Ok);
    EXPECT_EQ(book.Value(0, 1), 2.0);
    // A3 was complete, yet it is gone too: a row counts when its end has been read, so nobody sees
    // a row with cells missing at its end.
    EXPECT_FALSE(book.Has(0, 2));
    EXPECT_EQ(book.Sheet->GetRowCount(), 2);
}

TEST(XlsxSheetTest, PrefixedWorksheetPartReads)
{
    // All elements carry the prefix x while the attributes have none, so the reader must not
    // compare element names together with their prefix. Width, number and inline text are each
    // covered.
    const QByteArray xml = "<?xml version=\"1.0\"?><x:worksheet "
                           "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<x:cols><x:col min=\"1\" max=\"1\" width=\"17\"/></x:cols><x:sheetData>"
                           "<x:row r=\"1\"><x:c r=\"A1\"><x:v>1.5</x:v></x:c><x:c r=\"B1\" "
                           "t=\"inlineStr\"><x:is><x:t>t</x:t></x:is></x:c>"
                           "</x:row></x:sheetData></x:worksheet>";
    TOpened book(xml);
    ASSERT_TRUE(book.Ok);
    EXPECT_EQ(book.Value(0, 0), 1.5);
    EXPECT_EQ(book.Text(1, 0), QStringLiteral("t"));
    EXPECT_EQ(book.Sheet->GetColWidth(0), 4000);
}

TEST(XlsxSheetTest, SheetWithoutCellsAndBrokenParts)
{
    // An empty sheetData still makes a sheet, one with zero rows. The part also has neither an XML
    // declaration nor a namespace, and must open nevertheless.
    TOpened empty(QByteArray("<worksheet><sheetData/></worksheet>"));
    ASSERT_TRUE(empty.Ok);
    EXPECT_EQ(empty.Sheet->GetRowCount(), 0);

    // Damage inside the rows (not a simple early end) makes the book unreadable.
    TOpened broken(SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)) +
                            QStringLiteral("<row r=\"2\"><c r=\"A2\"><v>2</x></c></row>")));
    EXPECT_FALSE(broken.Ok);
    // What follows the cells is not read.
    QByteArray trailing = SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)));
    // The replaced text must be exactly what SheetXml writes after the cells; replace changes
    // nothing when it finds no match, and the part would then hold no damage.
    trailing.replace("<pageMargins left=\"0.7\"/>", "<pageMargins left=\"0.7\"></junk>");
    TOpened tail(trailing);
    EXPECT_TRUE(tail.Ok);
}

// ---- shared strings and styles ----

TEST(XlsxSharedStringsTest, ItemsAndTheirTexts)
{
    // Cells refer to strings by position, so equal items must stay two entries and an empty si
    // must still take up a place. The runs of an item are joined into one text, phonetic text is
    // left out, and a comment or CDATA section inside t does not break the text. Blanks are kept
    // where xml:space asks for it. An unknown element before the items is passed over.
    struct
    {
        const char* Xml; // inside the sst element
        QStringList Strings;
    } cases[] = {
        {"<si><t>abc</t></si><si><t>abc</t></si>", {"abc", "abc"}},
        {"<si><r><t>ab</t></r><r><rPr><b/></rPr><t>c</t></r></si><si><t>next</t></si>", {"abc", "next"}},
        {"<si><t>abc</t><rPh sb=\"0\" eb=\"1\"><t>xyz</t></rPh><phoneticPr fontId=\"1\"/></si>", {"abc"}},
        {"<si><t></t></si><si/><si><t>a&amp;b</t></si>", {"", "", "a&b"}},
        {"<si><t xml:space=\"preserve\">  two  </t></si>", {"  two  "}},
        {"<si><t>a<!-- note -->b</t></si>", {"ab"}},
        {"<si><t><![CDATA[<x>]]></t></si>", {"<x>"}},
        {"<count/><si><t>after</t></si>", {"after"}},
    };
    for (const auto& c : cases) {
        const QByteArray xml =
            QByteArray("<?xml version=\"1.0\"?><sst "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">") +
            c.Xml + "</sst>";
        TWorkbook book;
        qint64 pos = 0;
        // The part reader is called directly, without a package, so a failure here points at the
        // XML handling and not at the zip or the relationships.
        ASSERT_TRUE(ReadXlsxSharedStrings(book, MemorySource(xml, pos))) << c.Xml;
        QStringList got;
        for (int i = 0; i < book.SharedStringCount(); ++i)
            got << book.SharedString(i);
        EXPECT_EQ(got, c.Strings) << c.Xml;
    }
}

TEST(XlsxSharedStringsTest, PrefixedPartReads)
{
    const QByteArray xml =
        "<x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:si><x:t>one</x:t></x:si><x:si><x:r><x:t>t</x:t></x:r><x:r><x:t>wo</x:t></x:r></x:si></x:sst>";
    TWorkbook book;
    qint64 pos = 0;
    ASSERT_TRUE(ReadXlsxSharedStrings(book, MemorySource(xml, pos)));
    ASSERT_EQ(book.SharedStringCount(), 2);
    EXPECT_EQ(book.SharedString(0), QStringLiteral("one"));
    // The text is split over two runs, "t" and "wo", so the prefix has to be handled inside runs
    // as well.
    EXPECT_EQ(book.SharedString(1), QStringLiteral("two"));
}

TEST(XlsxStylesTest, CellFormatsAndOwnNumberFormats)
{
    // The number formats stand behind the cell formats here, so the reader must not depend on the
    // order of the two. The second cellXfs element must add nothing.
    const QByteArray xml = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\" "
                           "applyNumberFormat=\"0\"/><xf/><xf numFmtId=\"abc\"/>"
                           "<xf numFmtId=\"164\"/></cellXfs>"
                           "<cellXfs><xf numFmtId=\"99\"/></cellXfs>"
                           "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy/mm/dd\"/><numFmt "
                           "numFmtId=\"165\" formatCode=\"0.00%\"/>"
                           "</numFmts></styleSheet>";
    TWorkbook book;
    qint64 pos = 0;
    ASSERT_TRUE(ReadXlsxStyles(book, MemorySource(xml, pos)));
    // An xf without a number format, or with one that is no number, counts as format 0 but keeps
    // its position, since cells refer to entries by index. applyNumberFormat="0" does not switch
    // format 14 off.
    EXPECT_EQ(book.XfFormats(), (std::vector<int32_t>{0, 14, 0, 0, 164}));
    // Every format the book defines is kept; one that shows no date has no pattern.
    ASSERT_EQ(book.NumberFormats().size(), 2u);
    EXPECT_EQ(book.NumberFormats()[0].Id, 164);
    EXPECT_FALSE(book.NumberFormats()[0].Pattern.isEmpty());
    EXPECT_EQ(book.NumberFormats()[1].Id, 165);
    EXPECT_TRUE(book.NumberFormats()[1].Pattern.isEmpty());

    TWorkbook bare;
    const QByteArray none = "<styleSheet><fonts/></styleSheet>";
    ASSERT_TRUE(ReadXlsxStyles(bare, MemorySource(none, pos)));
    EXPECT_TRUE(bare.XfFormats().empty());
}

// ---- workbook part and package ----

TEST(XlsxWorkbookTest, HiddenSheetsAndBookOrder)
{
    kvtest::TempDir dir;
    // One state is written "Hidden" with a capital letter and must still hide the sheet, so the
    // letter case of the state does not matter.
    TBook book = MakeBook({{QStringLiteral("A"), SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)))},
                           {QStringLiteral("B"), SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 2))),
                            QStringLiteral("Hidden")},
                           {QStringLiteral("C"), SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 3))),
                            QStringLiteral("veryHidden")}});
    const QString path = book.Save(dir);
    TOpened all(book, false);
    // In normal mode hidden sheets are listed like the others and in the order of the book.
    EXPECT_EQ(all.SheetNames(), (QStringList{"A", "B", "C"}));
    TOpened visible(book, true);
    // "veryHidden" sheets are hidden too.
    EXPECT_EQ(visible.SheetNames(), (QStringList{"A"}));
}

TEST(XlsxWorkbookTest, DateSystemOfTheBookIsRead)
{
    // A 1904 book keeps serial 0 for 1 January 1904; its date cells must show that date.
    for (const QString& flag : {QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("0"), QString()}) {
        SCOPED_TRACE(flag.toStdString());
        TBook book = MakeBook({{QStringLiteral("S"),
                                SheetXml(Row(1, QStringLiteral("<c r=\"A1\" s=\"2\"><v>0</v></c>")))}});
        QByteArray workbook = book.Get(QStringLiteral("xl/workbook.xml"));
        if (!flag.isNull())
            workbook.replace("<sheets>", "<workbookPr date1904=\"" + flag.toUtf8() + "\"/><sheets>");
        book.Set(QStringLiteral("xl/workbook.xml"), workbook);
        TOpened opened(book);
        ASSERT_TRUE(opened.Ok);
        const bool is1904 = flag == u"1" || flag == u"true";
        EXPECT_EQ(opened.Book.GetDate1904(), is1904);
        // Serial 0 is the start of the count. In the 1900 system that is 30 December 1899 here, so
        // the same cell shows dates about four years apart.
        EXPECT_EQ(opened.Text(0, 0), is1904 ? QStringLiteral("1904/01/01") : QStringLiteral("1899/12/30"));
    }
}

TEST(XlsxWorkbookTest, RelationshipsAreResolved)
{
    // Sheets and Rels replace the contents of the two parts, and Names lists the sheets expected,
    // in order. The sheet list decides the order, not the relationships. A relationship without a
    // Type passes as a worksheet, but one typed as a chart sheet is left out without failing the
    // book. Targets may be absolute and contain "..", ids match in any letter case, and a sheet
    // without a name gets an empty one.
    struct
    {
        const char* Case;
        QString Sheets;
        QString Rels;
        QString Prefix;
        QStringList Names;
    } cases[] = {
        {"order of the workbook part",
         "<sheets><sheet name=\"Two\" r:id=\"rId2\"/><sheet name=\"One\" r:id=\"rId1\"/></sheets>",
         "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
         "Target=\"worksheets/sheet2.xml\"/>",
         "r",
         {"Two", "One"}},
        {"chart sheet passed over",
         "<sheets><sheet name=\"Chart\" r:id=\"rId3\"/><sheet name=\"One\" r:id=\"rId1\"/></sheets>",
         "<Relationship Id=\"rId1\" Type=\"" + kWorksheetType +
             "\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId3\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" "
             "Target=\"chartsheets/sheet1.xml\"/>",
         "r",
         {"One"}},
        {"absolute targets",
         "<sheets><sheet name=\"One\" r:id=\"rId1\"/><sheet name=\"Two\" r:id=\"rId2\"/></sheets>",
         "<Relationship Id=\"rId1\" Target=\"/xl/worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" +
             kWorksheetType + "\" Target=\"/xl/worksheets/../worksheets/sheet2.xml\"/>",
         "r",
         {"One", "Two"}},
        {"id letter case",
         "<sheets><sheet name=\"One\" r:id=\"RID1\"/></sheets>",
         "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>",
         "r",
         {"One"}},
        {"another prefix",
         "<sheets><sheet name=\"One\" ns1:id=\"rId1\"/></sheets>",
         "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>",
         "ns1",
         {"One"}},
        {"no name",
         "<sheets><sheet r:id=\"rId1\"/></sheets>",
         "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>",
         "r",
         {""}},
        {"no sheets element",
         "<bookViews/>",
         "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>",
         "r",
         {}},
    };
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        // The names x and y and the original relationships are overwritten below; what remains in
        // use are the two worksheet parts that the targets point to.
        TBook book = MakeBook({{QStringLiteral("x"), SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)))},
                               {QStringLiteral("y"), SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 2)))}});
        book.Set(QStringLiteral("xl/workbook.xml"), Workbook(c.Sheets, c.Prefix));
        book.Set(QStringLiteral("xl/_rels/workbook.xml.rels"), Rels(c.Rels));
        if (c.Names.isEmpty()) {
            // Without sheets the tables are never needed.
            book.Remove(QStringLiteral("xl/sharedStrings.xml"));
            book.Remove(QStringLiteral("xl/styles.xml"));
        }
        TWorkbook wb;
        ASSERT_TRUE(wb.Open(book.Save(dir), false)) << c.Case;
        QStringList names;
        for (int i = 0; i < wb.GetSheetCount(); ++i)
            names << wb.GetSheetName(i);
        EXPECT_EQ(names, c.Names) << c.Case;
        // A listed name does not prove that its part was found, so A1 must also hold a number.
        // Both parts have one there.
        for (int i = 0; i < wb.GetSheetCount(); ++i)
            EXPECT_NE(wb.SelectSheet(i)->GetCellValue(0, 0), SheetNoValue) << c.Case;
    }
}

TEST(XlsxWorkbookTest, PackagesThatCannotBeRead)
{
    const TBook good =
        MakeBook({{QStringLiteral("S"), SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)))}});
    // Bytes is a function so that each case builds its package when its turn comes. The lambdas
    // that start from the good book change a copy of it, which leaves it intact for the check at
    // the end of each round.
    struct
    {
        const char* Case;
        std::function<QByteArray()> Bytes;
    } cases[] = {
        {"empty file", [] { return QByteArray(); }},
        {"not a zip", [] { return QByteArray("PK\x03\x04 this is not really an archive"); }},
        {"zip without members", [] { return kvtest::TZipWriter().Bytes(); }},
        {"no workbook part",
         [&] {
             TBook b = good;
             b.Remove(QStringLiteral("xl/workbook.xml"));
             return b.Zip();
         }},
        {"no relationships part",
         [&] {
             TBook b = good;
             b.Remove(QStringLiteral("xl/_rels/workbook.xml.rels"));
             return b.Zip();
         }},
        {"no worksheet part",
         [&] {
             TBook b = good;
             b.Remove(QStringLiteral("xl/worksheets/sheet1.xml"));
             return b.Zip();
         }},
        {"sheet without relationship",
         [&] {
             TBook b = good;
             // The relationships part of the good book is kept, and it has no entry rId9, so the
             // sheet points nowhere.
             b.Set(QStringLiteral("xl/workbook.xml"),
                   Workbook("<sheets><sheet name=\"S\" r:id=\"rId9\"/></sheets>"));
             return b.Zip();
         }},
        {"sheet without relationship id",
         [&] {
             TBook b = good;
             b.Set(QStringLiteral("xl/workbook.xml"), Workbook("<sheets><sheet name=\"S\"/></sheets>"));
             return b.Zip();
         }},
        {"workbook part not XML",
         [&] {
             TBook b = good;
             // The workbook part simply stops early. A worksheet part that does so keeps its
             // complete rows, but a cut sheet list must fail the book.
             b.Set(QStringLiteral("xl/workbook.xml"), "<workbook><sheets>");
             return b.Zip();
         }},
        {"damaged shared strings",
         [&] {
             TBook b = good;
             b.Set(QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>a</si></sst>");
             return b.Zip();
         }},
    };
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        TWorkbook wb;
        EXPECT_FALSE(wb.Open(dir.Write(QStringLiteral("b.xlsx"), c.Bytes()), false)) << c.Case;
        // A failed open must not leave sheets behind, not even those read before the damage was
        // met.
        EXPECT_EQ(wb.GetSheetCount(), 0) << c.Case;
        // The workbook stays usable: the next book reads.
        EXPECT_TRUE(wb.Open(good.Save(dir, QStringLiteral("good.xlsx")), false)) << c.Case;
        EXPECT_EQ(wb.SelectSheet(0)->GetCellValue(0, 0), 1.0) << c.Case;
    }
    TWorkbook missing;
    EXPECT_FALSE(missing.Open(QStringLiteral("/nonexistent/folder/book.xlsx"), false));
}

TEST(XlsxWorkbookTest, MissingTablesReadAsEmpty)
{
    kvtest::TempDir dir;
    TBook book = MakeBook(
        {{QStringLiteral("S"),
          SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1) +
                              QStringLiteral("<c r=\"B1\" t=\"inlineStr\"><is><t>x</t></is></c>")))}});
    // This reader opens a book without the two tables, while the folder reader refuses one that
    // lacks either. The cells here need neither: an unstyled number and an inline text.
    book.Remove(QStringLiteral("xl/sharedStrings.xml"));
    book.Remove(QStringLiteral("xl/styles.xml"));
    TWorkbook wb;
    ASSERT_TRUE(wb.Open(book.Save(dir), false));
    EXPECT_EQ(wb.SelectSheet(0)->GetCellValue(0, 0), 1.0);
    EXPECT_EQ(wb.SelectSheet(0)->GetCellString(1, 0), QStringLiteral("x"));
}

TEST(XlsxWorkbookTest, PartNamesIgnoreLetterCase)
{
    const TBook book =
        MakeBook({{QStringLiteral("S"), SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 7)))}},
                 {QStringLiteral("s")});
    // The first name of a pair is the one stored in the new book, the second the one to copy from.
    // The relationship still names the worksheet in its usual spelling, so that lookup must ignore
    // letter case too.
    const std::pair<const char*, const char*> parts[] = {
        {"XL/Workbook.xml", "xl/workbook.xml"},
        {"XL/_RELS/workbook.xml.rels", "xl/_rels/workbook.xml.rels"},
        {"xl/SharedStrings.XML", "xl/sharedStrings.xml"},
        {"xl/STYLES.xml", "xl/styles.xml"},
        {"XL/Worksheets/Sheet1.xml", "xl/worksheets/sheet1.xml"}};
    // Starts from an empty book, so the original spellings are not there to fall back on.
    TBook upper;
    for (const auto& [stored, original] : parts)
        upper.Set(QString::fromUtf8(stored), book.Get(QString::fromUtf8(original)));
    TOpened opened(upper);
    ASSERT_TRUE(opened.Ok);
    EXPECT_EQ(opened.Value(0, 0), 7.0);
}

// ---- hostile packages ----

TEST(XlsxHostileTest, ZipBombAndLyingSizesAreRefusedQuickly)
{
    const TBook good =
        MakeBook({{QStringLiteral("S"), SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)))}});
    // 16 MB of one repeated row deflates to far less than 1/200 of that.
    QByteArray rows;
    const QByteArray row = "<row><c r=\"A1\"><v>1</v></c></row>";
    rows.reserve(16 << 20);
    // Ends at the first whole row that reaches 16 MiB, so the XML stays well-formed and a refusal
    // cannot be put down to a cut row.
    while (rows.size() < (16 << 20))
        rows += row;
    const QByteArray bomb = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    // Declared is the size the archive states for the part. In the second case it is 10 bytes
    // while the part is longer and stored without compression, so there the refusal has to come
    // from the size and not from the ratio.
    struct
    {
        const char* Case;
        QByteArray Part;
        bool Deflate;
        qint64 Declared;
    } cases[] = {
        {"ratio beyond bounds", bomb, true, -1},
        {"size declared smaller than it is", SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1))), false,
         10},
    };
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        kvtest::TZipWriter zip;
        // The zip is put together by hand because compression and declared size have to be set for
        // one part. Shared strings and styles are left out, which by itself does not stop a book
        // from opening.
        zip.Add(QStringLiteral("xl/workbook.xml"),
                Workbook("<sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets>"));
        zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
                Rels("<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"));
        zip.Add(QStringLiteral("xl/worksheets/sheet1.xml"), c.Part, c.Deflate, c.Declared);
        TCpuTimer timer;
        TWorkbook wb;
        EXPECT_FALSE(wb.Open(dir.Write(QStringLiteral("bomb.xlsx"), zip.Bytes()), false)) << c.Case;
        // The time limit belongs to the test: a reader that unpacked and parsed everything before
        // refusing could still return false, only late.
        EXPECT_LT(timer.elapsed(), 5000) << c.Case;
    }
}

// A part that runs into one of the reader's own bounds says which bound, with the part's name;
// only a part that is plainly no XML keeps the general words.
TEST(XlsxHostileTest, APartBeyondABoundSaysWhichBound)
{
    const QByteArray sharedStrings = "<sst><si><t>a</t></si></sst>";
    const auto longText = [](qsizetype size) { return QByteArray(size, 'x'); };
    // Part and Said must both occur in the reason the workbook gives. The inline text is 32 MiB
    // and 10 bytes long, past the 16 MiB the message names, and 300 nested elements pass the limit
    // of 256. The last part is broken by a missing end tag and hits no bound, so it gets the
    // general message.
    struct
    {
        const char* Case;
        QByteArray Sheet;
        QByteArray SharedStrings;
        const char* Part;
        const char* Said;
    } cases[] = {
        {"an inline text cell over 32 MiB",
         "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
             longText((32 << 20) + 10) + "</t></is></c></row></sheetData></worksheet>",
         sharedStrings, "xl/worksheets/sheet1.xml", "longer than 16 MiB"},
        {"elements nested 300 deep",
         "<worksheet>" + QByteArray("<x>").repeated(300) + QByteArray("</x>").repeated(300) + "</worksheet>",
         sharedStrings, "xl/worksheets/sheet1.xml", "more than 256 levels deep"},
        {"no XML at all", "<worksheet><sheetData><row></worksheet>", sharedStrings,
         "xl/worksheets/sheet1.xml", "no well-formed XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        kvtest::TempDir dir;
        kvtest::TZipWriter zip;
        zip.Add(QStringLiteral("xl/workbook.xml"),
                Workbook("<sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets>"));
        zip.Add(QStringLiteral("xl/_rels/workbook.xml.rels"),
                Rels("<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"));
        // Stored, not deflated: a long run of one letter would be refused as a bomb before.
        zip.Add(QStringLiteral("xl/sharedStrings.xml"), c.SharedStrings, false);
        zip.Add(QStringLiteral("xl/worksheets/sheet1.xml"), c.Sheet, false);
        TWorkbook wb;
        // The open has to fail first, because the reason checked below describes a failure.
        ASSERT_FALSE(wb.Open(dir.Write(QStringLiteral("bound.xlsx"), zip.Bytes()), false));
        EXPECT_TRUE(wb.FailReason().contains(QLatin1String(c.Part))) << wb.FailReason().toStdString();
        EXPECT_TRUE(wb.FailReason().contains(QLatin1String(c.Said))) << wb.FailReason().toStdString();
    }
}

TEST(XlsxHostileTest, DocumentTypeDeclarationsAreRefused)
{
    // Each entity from lol2 on repeats the one before it ten times, so lol9 stands for 10 to the
    // power of 8 times "lol", 300 million characters out of about a thousand bytes.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>";
    // An external entity: resolving it would pull a file of the machine into the book's text.
    const QByteArray external =
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>";
    const TBook good =
        MakeBook({{QStringLiteral("S"), SheetXml(Row(1, NumberCell(QStringLiteral("A1"), 1)))}});
    struct
    {
        const char* Part;
        QByteArray Xml;
    } cases[] = {
        {"xl/worksheets/sheet1.xml", laughs + "<worksheet><sheetData><row><c r=\"A1\" "
                                              "t=\"str\"><v>&lol9;</v></c></row></sheetData></worksheet>"},
        {"xl/sharedStrings.xml", laughs + "<sst><si><t>&lol9;</t></si></sst>"},
        {"xl/styles.xml", external + "<styleSheet><cellXfs><xf numFmtId=\"&ext;\"/></cellXfs></styleSheet>"},
        {"xl/workbook.xml", external + "<workbook><sheets><sheet name=\"&ext;\"/></sheets></workbook>"},
    };
    // One part at a time is replaced in a copy of the good book, so the refusal comes from that
    // part. Together the cases cover worksheet, shared strings, styles and workbook, which shows
    // that the rule holds for all four.
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        TBook book = good;
        book.Set(QString::fromUtf8(c.Part), c.Xml);
        TCpuTimer timer;
        TWorkbook wb;
        EXPECT_FALSE(wb.Open(book.Save(dir), false)) << c.Part;
        // Tighter than the limit for the oversized part, since the declaration stands at the very
        // start and can be refused before any entity is expanded.
        EXPECT_LT(timer.elapsed(), 2000) << c.Part;
    }
}
