// A lean reading of a book: every sheet keeps its first rows only, knows its whole size, and
// hands every cell to a receiver as it is read.
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what the reading hands over, with the texts as the sheet shows them.
class TRecordingSink : public TSheetCellSink
{
public:
    struct TSeen
    {
        QString Sheet;
        int Col;
        int Row;
        double Value;
        QString Text;
        bool operator==(const TSeen&) const = default;
    };
    std::vector<TSeen> Cells;
    QStringList Ends;
    void SheetCell(const TWorksheet& sheet, int col, int row, const TSheetCell& cell,
                   const QString* text) override
    {
        Cells.push_back({sheet.GetName(), col, row, TWorksheet::CellValue(cell), sheet.CellText(cell, text)});
    }
    void SheetEnd(const TWorksheet& sheet) override { Ends << sheet.GetName(); }
};

// Rows 1 .. count: A a number, B an inline text, C a shared string.
QByteArray Rows(int count)
{
    QString rows;
    for (int r = 1; r <= count; ++r)
        rows += QStringLiteral(
                    "<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"B%1\" t=\"inlineStr\"><is><t>t%1</t></is>"
                    "</c><c r=\"C%1\" t=\"s\"><v>%3</v></c></row>")
                    .arg(r)
                    .arg(r * 0.5)
                    .arg(r % 2);
    return xlsxtest::SheetXml(rows);
}

} // namespace

TEST(LeanBook, KeepsTheFirstRowsAndHandsEveryCellOver)
{
    kvtest::TempDir dir;
    const int rows = BookKeptRows + 12;
    const QString path = xlsxtest::MakeBook({{"One", Rows(rows)}, {"Two", Rows(2)}},
                                            {QStringLiteral("even"), QStringLiteral("odd")})
                             .Save(dir, QStringLiteral("lean.xlsx"));
    TRecordingSink sink;
    TWorkbook book;
    ASSERT_TRUE(book.OpenLean(path, false, &sink)) << book.FailReason().toStdString();
    EXPECT_FALSE(book.IsWhole());

    // Every cell once, in file order, with its value and its text, then the sheet's end.
    ASSERT_EQ(sink.Cells.size(), size_t(3 * (rows + 2)));
    const auto last = sink.Cells[size_t(3 * rows - 1)];
    EXPECT_EQ(last, (TRecordingSink::TSeen{"One", 2, rows - 1, SheetNoValue, "even"}));
    EXPECT_EQ(sink.Cells[size_t(3 * rows - 2)],
              (TRecordingSink::TSeen{"One", 1, rows - 1, SheetNoValue, QStringLiteral("t%1").arg(rows)}));
    EXPECT_EQ(sink.Cells[size_t(3 * rows - 3)],
              (TRecordingSink::TSeen{"One", 0, rows - 1, rows * 0.5, "21"}));
    EXPECT_EQ(sink.Cells.back().Sheet, QStringLiteral("Two"));
    EXPECT_EQ(sink.Ends, QStringList({"One", "Two"}));

    // The sheet knows its whole size but holds only the kept rows.
    const TWorksheet* one = book.SelectSheet(0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetRowCount(), rows);
    EXPECT_EQ(one->GetColCount(), 3);
    EXPECT_EQ(one->GetCellValue(0, BookKeptRows - 1), BookKeptRows * 0.5);
    EXPECT_EQ(one->GetCellString(1, BookKeptRows - 1), QStringLiteral("t%1").arg(BookKeptRows));
    EXPECT_FALSE(one->HasCell(0, BookKeptRows));
    // Texts of rows not kept never joined the shared strings: the book's two and the kept rows' own.
    EXPECT_EQ(book.SharedStringCount(), 2 + BookKeptRows);
}

// A whole book serves a lean reading without sink; a lean book never serves a whole reading,
// nor a reading with a receiver, which must see the cells.
TEST(LeanBook, WhatAHeldBookServes)
{
    kvtest::TempDir dir;
    const QString path =
        xlsxtest::MakeBook({{"S", Rows(BookKeptRows + 1)}}, {QStringLiteral("a"), QStringLiteral("b")})
            .Save(dir, QStringLiteral("held.xlsx"));
    TWorkbook book;
    ASSERT_TRUE(book.Open(path, false));
    const TWorksheet* whole = book.SelectSheet(0);
    ASSERT_TRUE(book.OpenLean(path, false));
    EXPECT_EQ(book.SelectSheet(0), whole);
    EXPECT_TRUE(book.IsWhole());

    TRecordingSink sink;
    ASSERT_TRUE(book.OpenLean(path, false, &sink));
    EXPECT_EQ(sink.Cells.size(), size_t(3 * (BookKeptRows + 1)));
    EXPECT_FALSE(book.IsWhole());
    ASSERT_TRUE(book.Open(path, false));
    EXPECT_TRUE(book.IsWhole());
    EXPECT_TRUE(book.SelectSheet(0)->HasCell(0, BookKeptRows));
}
