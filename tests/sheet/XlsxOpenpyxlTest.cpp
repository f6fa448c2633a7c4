// Books written by another generator (openpyxl), read back. Skipped when the Debian package
// python3-openpyxl is not installed.

#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace {

const char* const kScript = R"PY(
import sys, datetime
from openpyxl import Workbook
wb = Workbook(iso_dates=(sys.argv[2] == "iso"))
ws = wb.active
ws.title = "Data"
ws.append(["x", "y", "when", "flag"])
ws.append([1, 2.5, datetime.datetime(2024, 3, 1, 12, 0), True])
ws.append([2, -3.25, datetime.date(2020, 2, 29), False])
ws.append([3, 1e-7, datetime.datetime(1950, 6, 15, 6, 0), None])
ws["E1"] = "Gr\u00fc\u00dfe & <tags>"
ws.row_dimensions[3].hidden = True
ws.column_dimensions["B"].width = 17
ws.column_dimensions["C"].hidden = True
hidden = wb.create_sheet("Hidden")
hidden["A1"] = 42
hidden.sheet_state = "hidden"
last = wb.create_sheet("Last")
last["B2"] = 7
wb.save(sys.argv[1])
)PY";

// Writes a book with openpyxl; empty when openpyxl is not there.
QString MakeBook(const kvtest::TempDir& dir, const QString& mode)
{
    const QString script = dir.Write(QStringLiteral("make_book.py"), kScript);
    const QString book = dir.File(mode + QStringLiteral(".xlsx"));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script, book, mode});
    // waitForFinished also returns false when the interpreter could not be started. A failed
    // import ends Python with a non-zero exit code, so both give the null string that makes the
    // test skip.
    if (!python.waitForFinished(kvtest::CeilingMs) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        return QString();
    return book;
}

} // namespace

class XlsxOpenpyxlTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(XlsxOpenpyxlTest, ReadsBookWithAllItsParts)
{
    kvtest::TempDir dir;
    const QString path = MakeBook(dir, QString::fromUtf8(GetParam()));
    if (path.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";

    TWorkbook book;
    ASSERT_TRUE(book.Open(path, false));
    ASSERT_EQ(book.GetSheetCount(), 3);
    EXPECT_EQ(book.GetSheetName(1), QStringLiteral("Hidden"));
    TWorksheet* data = book.SelectSheet(0);
    EXPECT_EQ(data->GetCellString(0, 0), QStringLiteral("x"));
    EXPECT_EQ(data->GetCellString(4, 0), QStringLiteral("Gr\u00fc\u00dfe & <tags>"));
    EXPECT_EQ(data->GetCellValue(1, 1), 2.5);
    EXPECT_EQ(data->GetCellValue(1, 3), 1e-7);
    // 1 March 2024 is serial 45352 and noon adds half a day; below, the plain date has no fraction
    // and 6:00 adds a quarter. Both date styles must give the same numbers.
    EXPECT_DOUBLE_EQ(data->GetCellValue(2, 1), 45352.5);
    EXPECT_DOUBLE_EQ(data->GetCellValue(2, 2), 43890.0);
    EXPECT_DOUBLE_EQ(data->GetCellValue(2, 3), 18429.25);
    EXPECT_EQ(data->GetCellValue(3, 1), 1.0);
    EXPECT_EQ(data->GetCellString(3, 2), QStringLiteral("FALSE"));
    EXPECT_FALSE(data->HasCell(3, 3));
    // A date cell shows as a date, not as its serial.
    EXPECT_NE(data->GetCellString(2, 2), QStringLiteral("43890"));
    // The script's width of 17 comes out as 17 * 2000 / 8.5 = 4000.
    EXPECT_EQ(data->GetColWidth(1), 4000);
    EXPECT_EQ(book.SelectSheet(2)->GetCellValue(1, 1), 7.0);

    TWorkbook visible;
    ASSERT_TRUE(visible.Open(path, true));
    ASSERT_EQ(visible.GetSheetCount(), 2);
    EXPECT_EQ(visible.GetSheetName(1), QStringLiteral("Last"));
    TWorksheet* shown = visible.SelectSheet(0);
    // Row 3 and column C are hidden: the flag column moves left, the last row up.
    EXPECT_EQ(shown->GetCellString(2, 0), QStringLiteral("flag"));
    // The row starting with 3 is the fourth of the file, index 3; with the third row hidden it
    // lands at index 2, leaving three rows in all.
    EXPECT_EQ(shown->GetCellValue(0, 2), 3.0);
    EXPECT_EQ(shown->GetCellValue(1, 2), 1e-7);
    EXPECT_EQ(shown->GetRowCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(DateStyles, XlsxOpenpyxlTest, ::testing::Values("serial", "iso"));
