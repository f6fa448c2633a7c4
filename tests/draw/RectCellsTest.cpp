/*
 * Checks that a rectangle written to table cells reads back unchanged, in the order top, left,
 * bottom, right from a base index, and that a text block's size follows from its lines, gaps and
 * scale.
 */
#include "draw/RectCells.h"

#include "draw/DrawContext.h"
#include "draw/RichText.h"
#include "platform/rtl/StringList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(RectCells, TopComesFirstAtTheBase)
{
    QStringList row(15);
    WriteRectCells(row, 1, 2, 3, 4, 0);
    EXPECT_EQ(row[8], "2");
    EXPECT_EQ(row[9], "1");
    EXPECT_EQ(row[10], "4");
    EXPECT_EQ(row[11], "3");
    TRect r;
    ReadRectCells(row, r, 0);
    EXPECT_EQ(r, TRect(1, 2, 3, 4));
}

TEST(RectCells, TagEntriesUseTheFirstFourFields)
{
    TStringList entry;
    // Base -8 cancels the offset of 8 seen with base 0, so the top lands in entry 0 and the right
    // side in entry 3; the empty list grows to four.
    WriteRectCells(entry, -10, 20, 300, 4000, -8);
    ASSERT_EQ(entry.Count(), 4);
    EXPECT_EQ(entry[0], "20");
    EXPECT_EQ(entry[3], "300");
    TRect r;
    ReadRectCells(entry, r, -8);
    EXPECT_EQ(r, TRect(-10, 20, 300, 4000));
}

TEST(RectCells, CellsThatAreNotIntegersReadAsZero)
{
    // Only cell 8, the top, holds an integer; the row ends at index 10, so the right side has no
    // cell at all.
    const QStringList row{"on", "", "", "", "", "", "", "", "12", "x", "1.5"};
    // Starting from 9 shows that an unreadable cell overwrites its side with 0.
    TRect r(9, 9, 9, 9);
    ReadRectCells(row, r, 0);
    EXPECT_EQ(r, TRect(0, 12, 0, 0));
}

TEST(TextBlock, HeightCountsLinesAndGaps)
{
    TDrawPass Pass;
    kvtest::EnsureApp();
    TFont font;
    font.SetSize(10);
    // trunc(10 x 35.278 x 0.0567) = 20 pixels: three lines and two gaps of trunc(0.5 + 2.4).
    const QSize size = MeasureTextBlock(Pass, "one\\ntwo\\nthree", font, 0.0567);
    // 3 x 20 + 2 x 2 = 64.
    EXPECT_EQ(size.height(), 64);
    int sup = 0;
    int sub = 0;
    // The widest line, "three", sets the block's width.
    EXPECT_EQ(size.width(), MeasureRichText(Pass, "three", font, sup, sub, 0.0567));
    // The comment takes no room.
    EXPECT_EQ(MeasureTextBlock(Pass, "one\\ntwo\\nthree // a long comment", font, 0.0567), size);
    // Scale 0 means the current scale.
    const double saved = Pass.DrawScale;
    Pass.DrawScale = 0.0567;
    EXPECT_EQ(MeasureTextBlock(Pass, "one\\ntwo\\nthree", font, 0), size);
    Pass.DrawScale = saved;
}

} // namespace
