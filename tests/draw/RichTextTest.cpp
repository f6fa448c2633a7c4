#include "draw/RichText.h"

#include "draw/DrawContext.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/support/GoldenFile.h"

#include "select/DrawOption.h"

#include <limits>

namespace {

TFont Font(int points, TFontStyles style = 0)
{
    TFont font;
    font.SetSize(points);
    font.SetStyle(style);
    font.SetColor(clBlack);
    return font;
}

TEST(RichTextMarkup, RunsAndLevels)
{
    struct Case
    {
        QString line;
        QStringList runs;
        QString levels;
    };
    const Case cases[] = {
        {"x^2@ + y_i@", {"x", "2", " + y", "i"}, "0102"},
        {"a^b^c@d", {"a", "b^c", "d"}, "010"},
        {"50\\@", {"50@"}, "0"},
        {"a\\^b", {"a^b"}, "0"},
        {"a\\", {"a"}, "0"},
        {"\\\\x", {"\\x"}, "0"},
        {"@home", {"@home"}, "0"},
        {"m_2", {"m", "2"}, "02"},
        {"^@", {}, ""},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        QStringList runs{"stale"};
        EXPECT_EQ(ParseRichText(c.line, runs), c.levels) << c.line.toStdString();
        EXPECT_EQ(runs, c.runs) << c.line.toStdString();
    }
}

TEST(RichTextMarkup, CommentsAndLines)
{
    EXPECT_EQ(StripComment("E = mc^2 // note"), "E = mc^2");
    EXPECT_EQ(StripComment("ratio 1//2"), "ratio 1");
    EXPECT_EQ(StripComment("kept  "), "kept  ");
    EXPECT_EQ(RichTextLines("Line1\\nLine2\\n"), QStringList({"Line1", "Line2", ""}));
    EXPECT_EQ(RichTextLines("\"quoted\"\\nb"), QStringList({"quoted", "b"}));
    EXPECT_EQ(RichTextLines(""), QStringList({""}));
}

class RichTextTest : public drawtest::RecordingContext
{
};

TEST_F(RichTextTest, ItalicLinesMeasureWiderByTheirSlant)
{
    int sup = -1;
    int sub = -1;
    const int plain = MeasureRichText(Pass, "Wide", Font(10), sup, sub, 0.2835);
    const int italic = MeasureRichText(Pass, "Wide", Font(10, fsItalic), sup, sub, 0.2835);
    const int italicRuns = MeasureCanvas(Pass).TextWidth("Wide");
    // Height 100: the slant adds trunc(26.795 + width).
    EXPECT_EQ(italic, int(100 * 0.26795 + italicRuns));
    EXPECT_GT(plain, 0);
    // No raised or lowered run: the shifts are left alone.
    EXPECT_EQ(sup, -1);
    EXPECT_EQ(sub, -1);
    MeasureRichText(Pass, "a^2@b_3", Font(10), sup, sub, 0.2835);
    // Small height trunc(100 x 0.58) = 57 (0.58 is a little less in binary), shifted by half.
    EXPECT_EQ(sup, 28);
    EXPECT_EQ(sub, 28);
}

TEST_F(RichTextTest, LinesTakeTheirHeightAndGap)
{
    // Line height 100 pixels: three lines take 100 x 3 + 12 x 2 = 324 pixels; the rectangle
    // is one pixel larger on every side.
    Use(0.2835, QPoint(0, 0));
    const TRect r = DrawRichText(Pass, QPoint(1000, 1000), 6, 0, "Line1\\nLine2\\n", Font(10), false, clWhite,
                                 false, 0, 0, -1);
    EXPECT_EQ(r.Height(), 324 + 2);
    EXPECT_EQ(r.Top, 283 - 1);
    // With origin 0 the block's bottom, the bottom of the empty third line, is on the anchor.
    const TRect b = DrawRichText(Pass, QPoint(1000, 1000), 0, 0, "Line1\\nLine2\\n", Font(10), false, clWhite,
                                 false, 0, 0, -1);
    EXPECT_EQ(b.Bottom, 283 + 1);
    EXPECT_EQ(Calls("TextOut").size(), 4);
}

TEST_F(RichTextTest, CentreOriginCentresTheBlockAtAnyAngle)
{
    Use(0.2835, QPoint(0, 0));
    const TRect flat =
        DrawRichText(Pass, QPoint(2000, 2000), 4, 0, "Centre", Font(10), true, clWhite, false, 0, 0, -1);
    EXPECT_NEAR((flat.Left + flat.Right) / 2.0, 567, 1);
    EXPECT_NEAR((flat.Top + flat.Bottom) / 2.0, 567, 1);
    const TRect up =
        DrawRichText(Pass, QPoint(2000, 2000), 4, 90, "Centre", Font(10), true, clWhite, false, 0, 0, -1);
    EXPECT_NEAR((up.Left + up.Right) / 2.0, 567, 1);
    EXPECT_NEAR((up.Top + up.Bottom) / 2.0, 567, 1);
    // Turned by 90 degrees the block stands upright: as tall as the flat one is wide.
    EXPECT_EQ(up.Height(), flat.Width());
    EXPECT_EQ(up.Width(), flat.Height());
}

TEST_F(RichTextTest, FrameTouchesTheTextAndTheResultIsOnePixelLarger)
{
    Use(0.2835, QPoint(0, 0));
    const TRect r =
        DrawRichText(Pass, QPoint(1000, 1000), 6, 0, "Framed", Font(10), false, clYellow, true, 10, 0, -1);
    const QStringList polygons = Calls("Polygon");
    ASSERT_EQ(polygons.size(), 1);
    const int w = MeasureCanvas(Pass).TextWidth("Framed");
    EXPECT_TRUE(polygons[0].startsWith(QStringLiteral("Polygon 283,283 %1,283 %1,383 283,383 ").arg(283 + w)))
        << polygons[0].toStdString();
    EXPECT_EQ(r, TRect(282, 282, 283 + w + 1, 384));
    // The text cells are filled with the background, the frame is drawn in the font colour.
    EXPECT_TRUE(polygons[0].contains("pen(clBlack,2,solid,copy) brush(clYellow,solid)"));
    EXPECT_TRUE(Calls("TextOut").first().contains("brush(clYellow,solid)"));
}

TEST_F(RichTextTest, FrameSpaceMovesTheFrameOutwards)
{
    Use(0.2835, QPoint(0, 0));
    const TRect tight =
        DrawRichText(Pass, QPoint(1000, 1000), 6, 0, "Framed", Font(10), true, clWhite, true, 10, 0, -1);
    const TRect loose =
        DrawRichText(Pass, QPoint(1000, 1000), 6, 0, "Framed", Font(10), true, clWhite, true, 10, 100, -1);
    // 100 page units at this scale are 28.35 pixels on each side: the frame's corner moves
    // from 283 to trunc(283 - 28.35) = 254.
    EXPECT_EQ(tight.Left, 282);
    EXPECT_EQ(loose.Left, 253);
    EXPECT_EQ(loose.Top, 253);
    EXPECT_NEAR(loose.Right, tight.Right + 28, 1);
}

TEST_F(RichTextTest, SuperscriptOnTheFirstLineRaisesTheBlock)
{
    Use(0.2835, QPoint(0, 0));
    const TRect plain =
        DrawRichText(Pass, QPoint(1000, 1000), 6, 0, "ab\\ncd", Font(10), true, clWhite, false, 0, 0, -1);
    const TRect first =
        DrawRichText(Pass, QPoint(1000, 1000), 6, 0, "a^b@\\ncd", Font(10), true, clWhite, false, 0, 0, -1);
    const TRect later =
        DrawRichText(Pass, QPoint(1000, 1000), 6, 0, "ab\\nc^d@", Font(10), true, clWhite, false, 0, 0, -1);
    EXPECT_EQ(first.Top, plain.Top - 28);
    EXPECT_EQ(later.Top, plain.Top);
    // A subscript anywhere lowers the block's bottom.
    const TRect sub =
        DrawRichText(Pass, QPoint(1000, 1000), 6, 0, "ab\\nc_d@", Font(10), true, clWhite, false, 0, 0, -1);
    EXPECT_EQ(sub.Bottom, plain.Bottom + 28);
}

TEST_F(RichTextTest, MaximumWidthShrinksTheFont)
{
    Use(0.2835, QPoint(0, 0));
    const TRect wide =
        DrawRichText(Pass, QPoint(0, 0), 6, 0, "A long axis title", Font(10), true, clWhite, false, 0, 0, -1);
    Device.Clear();
    // Half the width in page units.
    const int half = int(wide.Width() / 2 / 0.2835);
    const TRect narrow = DrawRichText(Pass, QPoint(0, 0), 6, 0, "A long axis title", Font(10), true, clWhite,
                                      false, 0, 0, half);
    EXPECT_LE(narrow.Width() - 2, int(half * 0.2835));
    EXPECT_GT(narrow.Width(), wide.Width() / 3);
    EXPECT_LT(narrow.Height(), wide.Height());
    // The canvas keeps the shrunk height for what follows.
    EXPECT_LT(Canvas.Font.Height(), 100);
}

// A cell height cap draws the block no taller, measured at that height; a width limit then
// shrinks it further, and a cap above the font's own height changes nothing.
TEST_F(RichTextTest, MaximumHeightCapsTheFont)
{
    Use(0.2835, QPoint(0, 0));
    const QString text = QStringLiteral("12*10^-6");
    const int own = RichTextCellHeight(Pass, text, Font(10), -1);
    EXPECT_EQ(RichTextCellHeight(Pass, text, Font(10), -1, own + 5), own);
    EXPECT_EQ(RichTextCellHeight(Pass, text, Font(10), -1, own - 7), own - 7);
    const TRect full = RichTextBounds(Pass, QPoint(0, 0), 6, 0, text, Font(10), false, 0, -1);
    const TRect capped = RichTextBounds(Pass, QPoint(0, 0), 6, 0, text, Font(10), false, 0, -1, own - 7);
    EXPECT_LT(capped.Width(), full.Width());
    EXPECT_LT(capped.Height(), full.Height());
    const int narrow = int(capped.Width() / 2 / 0.2835);
    EXPECT_LT(RichTextCellHeight(Pass, text, Font(10), narrow, own - 7), own - 7);
    Device.Clear();
    const TRect drawn =
        DrawRichText(Pass, QPoint(0, 0), 6, 0, text, Font(10), true, clWhite, false, 0, 0, -1, own - 7);
    EXPECT_EQ(drawn, capped);
    EXPECT_EQ(Canvas.Font.Height(), own - 7);
}

TEST_F(RichTextTest, EmptyTextDrawsNothingAndReturnsTheAnchor)
{
    Use(0.5, QPoint(10, 20));
    EXPECT_EQ(DrawRichText(Pass, QPoint(100, 100), 4, 0, "  // only a comment", Font(10), false, clWhite,
                           true, 10, 0, -1),
              TRect(40, 30, 40, 30));
    EXPECT_TRUE(Device.Lines().isEmpty());
}

// A project may keep its raise, size and line-gap ratios at the extremes of a double: a decade
// label's exponent is then raised or lowered beyond any device coordinate, and the block's
// rectangle, one pixel larger on every side, was computed from a corner already at the smallest
// int; a small run's height stood at the smallest int and its raise negated it; a line's gap
// stood at the largest int and the next line was placed past it. The rectangle keeps its sides
// in order (a wrapped side turns the box inside out) at every angle and origin, and drawing the
// text there goes through.
TEST_F(RichTextTest, RatiosAtTheExtremesOfADoubleGiveABoxInOrder)
{
    const double largest = std::numeric_limits<double>::max();
    const double denormal = std::numeric_limits<double>::denorm_min();
    const struct
    {
        const char* What;
        double Small;
        double Shift;
        double Gap;
    } cases[] = {
        {"raised by the largest double", 0.58, largest, 0.12},
        {"raised by the largest negative double", 0.58, -largest, 0.12},
        {"small by the smallest denormal", denormal, 0.5, 0.12},
        {"small by the largest double", largest, largest, 0.12},
        {"both negative", -largest, -largest, 0.12},
        {"lines apart by the largest double", 0.58, 0.5, largest},
        {"lines apart by the largest negative double", 0.58, 0.5, -largest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TDrawOption option;
        option.SmallRatio = c.Small;
        option.ShiftRatio = c.Shift;
        option.LFratio = c.Gap;
        for (const double scale : {0.2835, 1e6}) {
            for (const int angle : {0, 45, 90, -90, 180}) {
                for (const int origin : {0, 4, 5, 8}) {
                    Use(scale, QPoint(-7, 9));
                    SetCurrentDrawOption(Pass, &option);
                    const QString text = QStringLiteral("10^0@\\n10_1@");
                    const TRect bounds =
                        RichTextBounds(Pass, QPoint(0, 0), origin, angle, text, Font(10), true, 5, -1);
                    EXPECT_LE(bounds.Left, bounds.Right) << "angle " << angle << " origin " << origin;
                    EXPECT_LE(bounds.Top, bounds.Bottom) << "angle " << angle << " origin " << origin;
                    const TRect drawn = DrawRichText(Pass, QPoint(0, 0), origin, angle, text, Font(10), true,
                                                     clWhite, true, 10, 5, -1);
                    EXPECT_EQ(drawn, bounds);
                    SetCurrentDrawOption(Pass, nullptr);
                }
            }
        }
    }
}

TEST_F(RichTextTest, GoldenNineOriginsAtThreeAngles)
{
    QString text;
    for (int angle : {0, 45, 90}) {
        for (int origin = 0; origin < 9; ++origin) {
            Use(0.2, QPoint(0, 0));
            const TRect r =
                DrawRichText(Pass, QPoint(5000, 5000), origin, angle, "x^2@ + y_i@ = 50\\@\\nsecond // note",
                             Font(12), origin % 2 == 0, clYellow, origin == 4, 10, 50, -1);
            text += QStringLiteral("# angle %1 origin %2 -> %3\n").arg(angle).arg(origin).arg(RectText(r)) +
                    Device.Text();
        }
    }
    EXPECT_GOLDEN("draw", "rich_text.txt", text);
}

} // namespace
