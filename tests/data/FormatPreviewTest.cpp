/*
 * Fills preview grids from text lines held in a format and from binary records in a device, then
 * compares the cells as strings. The text tests give the format its type and lines, lay out the
 * fixed part of the grid, run the fill and read rows back. The binary tests build the bytes in
 * memory and pass the skip count and value codes directly. The remaining tests check the code
 * parsing and the small text helpers.
 */
#include "data/FormatPreview.h"

#include "data/BinaryRecords.h"

#include "data/FileFormat.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>

namespace {

// Leaves one column and one row beyond the fixed ones. The counts go first so that the fixed part
// already fits in the grid when it is set.
void SetupGrid(TStringGridModel& grid, int fixedCols, int fixedRows)
{
    grid.SetColCount(fixedCols + 1);
    grid.SetRowCount(fixedRows + 1);
    grid.SetFixedCols(fixedCols);
    grid.SetFixedRows(fixedRows);
}

// Replaces the lines the format held; the caller still has to set the type.
void LoadLines(TDataFileFormat& format, int count, const QString& line)
{
    format.Lines = std::make_unique<TTextLines>();
    for (int i = 0; i < count; ++i)
        format.Lines->Add(line);
}

// Takes in the fixed columns too, so a comparison also fails when the grid has the wrong width.
QStringList Row(const TStringGridModel& grid, int row)
{
    QStringList out;
    for (int c = 0; c < grid.ColCount(); ++c)
        out.append(grid.Cells(c, row));
    return out;
}

} // namespace

TEST(FormatPreview, TextPreviewRowCountFollowsTheLinesUpToThirty)
{
    struct TCase { int lines; int rows; };
    // Two fixed rows come on top of the lines: 5 gives 7, 28 just reaches the limit of 30, and 100
    // is cut to it.
    for (const TCase c : {TCase{5, 7}, TCase{28, 30}, TCase{100, 30}}) {
        TDataFileFormat format;
        format.Type = DataFileTypes::Comma;
        LoadLines(format, c.lines, QStringLiteral("1,2,3"));
        TStringGridModel grid;
        SetupGrid(grid, 1, 2);
        FillTextPreview(format, grid, 30);
        EXPECT_EQ(grid.RowCount(), c.rows) << c.lines;
        // The fixed column numbers the lines from 1, so with 30 rows the last one, row 29, shows
        // 28.
        EXPECT_EQ(grid.Cells(0, grid.RowCount() - 1), QString::number(grid.RowCount() - 2));
    }
}

TEST(FormatPreview, TextPreviewCutsLinesByTypeAndNumbersColumns)
{
    TDataFileFormat format;
    format.Type = DataFileTypes::Space;
    format.Lines = std::make_unique<TTextLines>();
    // Two blanks count as one delimiter and the comma as another, giving three fields. This longer
    // line sets the width; the shorter one below is padded with empty cells.
    format.Lines->Add(QStringLiteral("a  b,c"));
    format.Lines->Add(QStringLiteral("1"));
    TStringGridModel grid;
    SetupGrid(grid, 1, 2);
    FillTextPreview(format, grid, 30);
    EXPECT_EQ(Row(grid, 1), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(Row(grid, 2), (QStringList{QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(Row(grid, 3), (QStringList{QStringLiteral("2"), QStringLiteral("1"), QString(), QString()}));
}

TEST(FormatPreview, NarrowerFileAfterAWiderOneShowsOnlyItsOwnColumns)
{
    TStringGridModel grid;
    SetupGrid(grid, 1, 2);
    TDataFileFormat wide;
    wide.Type = DataFileTypes::Comma;
    LoadLines(wide, 3, QStringLiteral("1,2,3,4,5"));
    FillTextPreview(wide, grid, 30);
    // Narrowing proves nothing unless the grid was wide first: one fixed column and five fields.
    ASSERT_EQ(grid.ColCount(), 6);

    TDataFileFormat narrow;
    narrow.Type = DataFileTypes::Comma;
    LoadLines(narrow, 3, QStringLiteral("1,2"));
    // An empty flag, then 1: the flags row shows them in columns 1 and 2, after the blank fixed
    // cell.
    narrow.valueType->SetCommaText(QStringLiteral(",1"));
    FillTextPreview(narrow, grid, 30);
    FillFlagsRow(narrow, grid);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(Row(grid, 0), (QStringList{QString(), QString(), QStringLiteral("1")}));
}

TEST(FormatPreview, CodeNames)
{
    // A negative code is a count of skipped bytes, so -12 reads 12X; text that is no number comes
    // back unchanged.
    const std::pair<const char*, const char*> cases[] = {{"0", "float"}, {"1", "double"}, {"2", "short"},
                                                         {"3", "long"},  {"-4", "4X"},    {"-12", "12X"},
                                                         {"x", "x"}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(ValueTypeCodeName(QString::fromLatin1(code)), QString::fromLatin1(name)) << code;
}

TEST(FormatPreview, CodesMustBeIntegersNoAboveThree)
{
    std::vector<int> codes;
    int bad = -1;
    EXPECT_TRUE(ParseValueTypeCodes({QStringLiteral("0"), QStringLiteral(" -4"), QStringLiteral("3")}, codes, &bad));
    EXPECT_EQ(codes, (std::vector<int>{0, -4, 3}));
    // Four bytes of float, four skipped and four of long.
    EXPECT_EQ(BinaryRecordBytes(codes), 12);
    for (const char* wrong : {"1.5", "abc", "", "4"}) {
        EXPECT_FALSE(ParseValueTypeCodes({QStringLiteral("0"), QString::fromLatin1(wrong)}, codes, &bad)) << wrong;
        // The index counts from 0, and the valid code in front puts the refused one at 1.
        EXPECT_EQ(bad, 1) << wrong;
    }
}

TEST(FormatPreview, BinaryPreviewDecodesRecordsAfterTheSkippedBytes)
{
    // Two header bytes, then records of float, 4 skipped bytes, double.
    QByteArray data("HH");
    for (int i = 0; i < 3; ++i) {
        const float f = 1.5f + i;
        const double d = 1.0 / 3.0 * (i + 1);
        data.append(reinterpret_cast<const char*>(&f), 4);
        data.append("xxxx", 4);
        data.append(reinterpret_cast<const char*>(&d), 8);
    }
    // The buffer works on this array without copying it, so the array must outlive it.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TStringGridModel grid;
    SetupGrid(grid, 0, 2);
    grid.SetColCount(3);
    grid.SetRowCount(10);
    // Three records fill rows 2 to 4, so this text lies below them and must be cleared by the
    // fill.
    grid.SetCells(0, 6, QStringLiteral("stale"));
    FillBinaryPreview(buffer, 2, {0, -4, 1}, true, grid);
    // Skipped bytes keep a column but take no number, so the double is Value2.
    EXPECT_EQ(Row(grid, 0), (QStringList{QStringLiteral("Value1"), QStringLiteral("dummy"), QStringLiteral("Value2")}));
    // The double shows seven significant digits.
    EXPECT_EQ(Row(grid, 2), (QStringList{QStringLiteral("1.5"), QString(), QStringLiteral("0.3333333")}));
    EXPECT_EQ(Row(grid, 4), (QStringList{QStringLiteral("3.5"), QString(), QStringLiteral("1")}));
    EXPECT_EQ(Row(grid, 5), (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(grid.Cells(0, 6), QString());
}

TEST(FormatPreview, BinaryPreviewOfAnOversizedLayoutShowsNoValues)
{
    QByteArray data(64, '\x01');
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TStringGridModel grid;
    SetupGrid(grid, 0, 2);
    grid.SetColCount(2);
    grid.SetRowCount(4);
    // A record just larger than the read accepts.
    FillBinaryPreview(buffer, 0, {0, -static_cast<int>(MaxBinaryRecordSize)}, true, grid);
    // The headings come from the codes alone, so they appear even when no record can be read.
    EXPECT_EQ(Row(grid, 0), (QStringList{QStringLiteral("Value1"), QStringLiteral("dummy")}));
    EXPECT_EQ(Row(grid, 2), (QStringList{QString(), QString()}));
    EXPECT_EQ(buffer.pos(), 0);
}

TEST(FormatPreview, CaretAndProjectName)
{
    // Positions count from 0 and are shown from 1.
    EXPECT_EQ(CaretPositionText(0, 0), QStringLiteral("( 1 , 1 )"));
    EXPECT_EQ(CaretPositionText(4, 11), QStringLiteral("( 5 , 12 )"));
    // An existing extension is replaced; a name without one gets it appended.
    EXPECT_EQ(ProjectFileName(QStringLiteral("run.txt")), QStringLiteral("run.kvx"));
    EXPECT_EQ(ProjectFileName(QStringLiteral("run")), QStringLiteral("run.kvx"));
}
