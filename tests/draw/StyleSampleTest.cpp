#include "draw/StyleSample.h"

#include "draw/DrawContext.h"
#include "select/GraphTables.h"
#include "tests/draw/DrawTestHelpers.h"

namespace {

using namespace TBlockFlags;

class StyleSampleTest : public drawtest::RecordingContext
{
protected:
    // A block with a solid line of width 10 and circles of size 50 (width 10) in a 200-pixel
    // rectangle at scale 1; on the right a dashed type-1 line and squares.
    void Sample(int flags, bool outsideGraph, double scale = 1.0)
    {
        const int rightMark = MarkCode(TMarkStyle{1, 50, 10});
        const int rightLine = LineCode(TLineStyle{1, 0, 10, 20});
        DrawStyleSample(Pass, Canvas, scale, 0, 0, 200, 20, flags, clBlue, clRed, 0, 100, 10, 0, 50, 10,
                        rightMark, rightLine, 10, outsideGraph);
    }

    QStringList Lines() const
    {
        QStringList out;
        for (const QString& line : Calls("LineTo"))
            if (line.section(' ', 1, 1) != line.section(' ', 2, 2))
                out.append(line.section(' ', 1, 2));
        return out;
    }
};

TEST_F(StyleSampleTest, OwnStyleSpansTheWholeWidth)
{
    Sample(bfMark | bfLine, false);
    EXPECT_TRUE(Lines().contains("10,10 190,10"));
    const QStringList ellipses = Calls("Ellipse");
    ASSERT_EQ(ellipses.size(), 1);
    // Centred at 100: radius 50 less half of the 10-pixel pen.
    EXPECT_TRUE(ellipses[0].startsWith("Ellipse 55,-35,145,55 pen(clBlue,10,"));
    // The pen keeps the block's colour for the list's name.
    EXPECT_EQ(Canvas.Pen.Color, clBlue);
}

TEST_F(StyleSampleTest, RightStyleShowsOnlyWhereItCanBeSeen)
{
    const int flags = bfMark | bfLine | bfRightStyle | bfRightLine | bfRightMark;
    // In the block list of a page without right-hand axes: only the own style, full width.
    Sample(flags, false);
    EXPECT_EQ(Calls("Polygon").size(), 0);
    EXPECT_TRUE(Lines().contains("10,10 190,10"));
    // In the editor the two halves: own style left, right-hand style first, on the right.
    Device.Clear();
    Sample(flags, true);
    const QStringList polygons = Calls("Polygon");
    ASSERT_EQ(polygons.size(), 1);
    EXPECT_TRUE(polygons[0].contains("pen(clRed,"));
    EXPECT_TRUE(Lines().contains("10,10 95,10"));
    EXPECT_TRUE(Lines().first().startsWith("105,10 "));
    // In the list of a page whose panels have right-hand axes, the halves too.
    Device.Clear();
    Pass.AnyPanelHasRight = true;
    Sample(flags, false);
    EXPECT_EQ(Calls("Polygon").size(), 1);
}

TEST_F(StyleSampleTest, WideTypesDoubleThePenAndPitchZeroBecomesTen)
{
    DrawLineSample(Pass, Canvas, 1.0, QPoint(0, 5), QPoint(100, 5), 6, 100, 40);
    ASSERT_FALSE(Calls("LineTo").isEmpty());
    EXPECT_TRUE(Calls("LineTo").last().contains("pen(clBlack,80,"));
    // Type 6 is the pattern of type 1: with pitch 0, dashes of 10 with gaps of 10.
    Device.Clear();
    DrawLineSample(Pass, Canvas, 1.0, QPoint(0, 5), QPoint(100, 5), 6, 0, 4);
    const QStringList lines = Lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "0,5 10,5");
    EXPECT_EQ(lines[1], "20,5 30,5");
}

TEST_F(StyleSampleTest, SamplesRestoreTheDrawingContext)
{
    TRecordingDevice other;
    TCanvas page(&other);
    Pass.DrawCanvas = &page;
    Pass.DrawScale = 0.25;
    Pass.DrawOrigin = QPoint(3, 4);
    DrawMarkSample(Pass, Canvas, 1.0, QPoint(50, 50), 7, 20, 10);
    EXPECT_EQ(Pass.DrawCanvas, &page);
    EXPECT_EQ(Pass.DrawScale, 0.25);
    EXPECT_EQ(Pass.DrawOrigin, QPoint(3, 4));
    EXPECT_EQ(Calls("Polygon").size(), 1);
    EXPECT_TRUE(other.Lines().isEmpty());
}

TEST_F(StyleSampleTest, NoScaleNoSample)
{
    Sample(bfMark | bfLine, true, 0);
    Sample(bfMark | bfLine, true, -1);
    EXPECT_TRUE(Device.Lines().isEmpty());
}

} // namespace
