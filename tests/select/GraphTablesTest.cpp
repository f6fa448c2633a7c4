/*
 * Pins down the lookups and codings behind the graph tables: mark and line styles packed into one
 * integer, block flags judged per axis, axis markers and menu tags, name lists, and paper sizes
 * read from text cells. The tests share no state; they pass literal arguments to free functions
 * and compare the results with fixed numbers and spellings. A change to a packing, a flag bit or
 * the order of a list therefore shows here at once.
 */
#include "select/GraphTables.h"

#include <gtest/gtest.h>

namespace {

TEST(StyleCodes, PackAndUnpackRoundTrip)
{
    // The three fields sit side by side in decimal, the last two with three digits each: 3, 120,
    // 40 gives 3 120 040. A value above 999 in either of them would run into its neighbour.
    const TMarkStyle marks[] = {{3, 120, 40}, {0, 0, 0}, {30, 999, 999}, {99, 1, 2}};
    for (const TMarkStyle& m : marks) {
        SCOPED_TRACE(MarkCode(m));
        EXPECT_EQ(DecodeMarkCode(MarkCode(m)), m);
    }
    EXPECT_EQ(MarkCode({3, 120, 40}), 3120040);
    EXPECT_EQ(MarkNames[static_cast<size_t>(DecodeMarkCode(3120040).Kind)], QStringLiteral("3kaku"));

    // Here the fields take one, two, three and three digits: 5, 12, 40, 150 gives 5 12 040 150.
    // The third entry fills each digit and gives 999999999.
    const TLineStyle lines[] = {{5, 12, 40, 150}, {0, 0, 0, 0}, {9, 99, 999, 999}, {1, 2, 3, 4}};
    for (const TLineStyle& l : lines) {
        SCOPED_TRACE(LineCode(l));
        EXPECT_EQ(DecodeLineCode(LineCode(l)), l);
    }
    EXPECT_EQ(LineCode({5, 12, 40, 150}), 512040150);
    EXPECT_EQ(CurveNames[static_cast<size_t>(DecodeLineCode(512040150).Curve)],
              QStringLiteral("B-Spline(Close)"));
    // The largest code still fits a signed 32-bit integer.
    EXPECT_GT(LineCode({9, 99, 999, 999}), 0);
}

TEST(BlockFlags, VisibilityOnEachAxis)
{
    using namespace TBlockFlags;
    // The marks column asks for the mark bit when true and for the line bit when false. A right
    // axis uses the left bits until bfRightStyle is set, and then only its own. A no-show bit
    // counts only together with bfNoShowAxes. The tested no-show bits fit 0x10 shifted left by
    // twice the panel, and once more for the right axis: panel 3 gives 0x400 on the left and 0x800
    // on the right.
    const struct
    {
        const char* name;
        int flags;
        int panel;
        bool right;
        bool marks;
        bool shown;
    } cases[] = {
        {"marks on Y1", bfMark, 0, false, true, true},
        {"no line bit", bfMark, 0, false, false, false},
        {"right without own style uses left bits", bfMark | bfLine, 2, true, false, true},
        {"own right style, no right mark bit", bfRightStyle | 7, 0, true, true, false},
        {"own right style, no right line bit", bfRightStyle | 7, 4, true, false, false},
        {"own right style still draws on Y", bfRightStyle | 7, 0, false, true, true},
        {"own right style with right marks", bfRightStyle | bfRightMark, 1, true, true, true},
        {"no-show Y1 with master bit", bfNoShowAxes | 0x10 | 3, 0, false, true, false},
        {"no-show Y1 spares Y2", bfNoShowAxes | 0x10 | 3, 1, false, true, true},
        {"no-show Y1 spares R1", bfNoShowAxes | 0x10 | 3, 0, true, true, true},
        {"no-show bit without master bit", 0x10 | 3, 0, false, true, true},
        {"Y4 bit is 0x400", bfNoShowAxes | 0x400 | 3, 3, false, false, false},
        {"R4 bit is 0x800", bfNoShowAxes | 0x800 | 3, 3, true, false, false},
        {"Y5 bit is 0x1000", bfNoShowAxes | 0x1000 | 3, 4, false, true, false},
        {"R5 bit is 0x2000", bfNoShowAxes | 0x2000 | 3, 4, true, true, false},
        {"R3 bit is 0x200", bfNoShowAxes | 0x200 | 3, 2, true, true, false},
        {"panel outside the page", 3, 5, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BlockShownOnAxis(c.flags, c.panel, c.right, c.marks), c.shown);
    }
}

TEST(AxisSet, MarkersAndMenuTagsMapBothWays)
{
    // Left axes have their number as tag and right axes the same number negated, so the sign tells
    // the sides apart; X takes 0, and Z takes 100, away from both ranges.
    const struct
    {
        TAxisId axis;
        const char* marker;
        int tag;
    } cases[] = {
        {TAxisId::X, "X", 0},    {TAxisId::Y1, "Y1", 1},  {TAxisId::Y5, "Y5", 5},
        {TAxisId::R1, "R1", -1}, {TAxisId::R5, "R5", -5}, {TAxisId::Z, "Z", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        EXPECT_EQ(AxisMarker(c.axis), QString::fromLatin1(c.marker));
        EXPECT_EQ(AxisMenuTag(c.axis), c.tag);
        // Starts as Z so that a lookup that left it untouched would fail for each axis but Z
        // itself.
        TAxisId back = TAxisId::Z;
        ASSERT_TRUE(AxisFromMenuTag(c.tag, back));
        EXPECT_EQ(back, c.axis);
    }
    TAxisId none = TAxisId::X;
    // 7 lies in the gap between Y5 and Z, and -6 just past R5: tags outside the set are refused,
    // not moved to the nearest axis.
    EXPECT_FALSE(AxisFromMenuTag(7, none));
    EXPECT_FALSE(AxisFromMenuTag(-6, none));
}

TEST(Vocabularies, NamesAndShapes)
{
    EXPECT_EQ(MarkNames[14], QStringLiteral("cirlceR"));
    EXPECT_EQ(MarkNames[30], QStringLiteral("hoshiH"));
    EXPECT_EQ(MarkShape(21), TMarkShape::Square);
    EXPECT_EQ(MarkShape(29), TMarkShape::InvTriangle);
    EXPECT_EQ(MarkShape(31), TMarkShape::None);
    // In the fit names the number is one less than the index, checked at both ends: index 2 is fit
    // 1, index 8 is fit 7.
    EXPECT_EQ(CurveNames[2], QStringLiteral("1 LSQ fit"));
    EXPECT_EQ(CurveNames[8], QStringLiteral("7 LSQ fit"));
    EXPECT_EQ(TagOriginNames[DefaultTagOrigin], QStringLiteral("L / C"));
    EXPECT_EQ(TagOriginNames[7], QStringLiteral("C / T"));
    EXPECT_EQ(AxisKindNames[akTimeUser], QStringLiteral("Time(user format)"));
    // Column constants are used as indexes into these lists, so a column inserted in one place
    // only would shift the names.
    EXPECT_EQ(DrawFormatColumnNames[TDrawFormatRow::dyy], QStringLiteral("dyy"));
    EXPECT_EQ(DrawFormatColumnNames[TDrawFormatRow::dy4], QStringLiteral("dy4"));
    EXPECT_EQ(BlockColumnNames[TBlockRow::defaultName], QStringLiteral("defaultName"));
}

TEST(PaperSizes, CodesAndUserSizes)
{
    // Codes 0 to 3 ignore the width and height cells; code 4 uses them and judges each side alone.
    // A side that is empty, not a number or not positive takes the A4 vertical value, so "wide" by
    // 100 gives 210 by 100. Another code gives A4 vertical whole, whatever the cells hold.
    const struct
    {
        const char* name;
        const char* size;
        const char* width;
        const char* height;
        TPaperSize paper;
    } cases[] = {
        {"A4 vertical", "0", "", "", {210, 297}},
        {"A4 horizontal", "1", "", "", {297, 210}},
        {"A3 vertical", "2", "", "", {297, 420}},
        {"A3 horizontal", "3", "", "", {420, 297}},
        {"user", "4", "250", "180", {250, 180}},
        {"user, height empty", "4", "250", "", {250, 297}},
        {"user, width not a number", "4", "wide", "100", {210, 100}},
        // A zero or negative side would give the view an infinite aspect or a zero width.
        {"user, zero width", "4", "0", "100", {210, 100}},
        {"user, negative height", "4", "100", "-5", {100, 297}},
        {"user sizes ignored for A3", "2", "100", "100", {297, 420}},
        {"empty size cell", "", "", "", {210, 297}},
        {"size not a number", "x", "", "", {210, 297}},
        {"size out of range", "7", "100", "100", {210, 297}},
        {"negative size", "-1", "", "", {210, 297}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaperSizeOf(QString::fromLatin1(c.size), QString::fromLatin1(c.width),
                              QString::fromLatin1(c.height)),
                  c.paper);
    }
}

} // namespace
