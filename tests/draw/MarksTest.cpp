/*
 * Draws single plot marks onto a recording device and checks the recorded calls as text, down to
 * pixel coordinates, pen and brush. A shared helper sets the scale, pen and brush, draws one mark
 * at a fixed point and returns its lines. The canvas and the pass outlive each call, so tests also
 * read them afterwards for restored state. A last test compares the mark kinds at three sizes with
 * a stored recording.
 */
#include "draw/Marks.h"

#include "draw/DrawContext.h"
#include "select/GraphTables.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/support/GoldenFile.h"

namespace {

class MarksTest : public drawtest::RecordingContext
{
protected:
    // Draws one mark at page (1000, 1000) at scale 0.1 (device centre 100, 100).
    QStringList Draw(int kind, int size, int width)
    {
        // The recording is cleared after the brush setup, so the returned lines come from DrawMark
        // alone.
        Use(0.1, QPoint(0, 0));
        Canvas.Pen.Color = clRed;
        SetMarkBrush(Pass, kind, width);
        Device.Clear();
        DrawMark(Pass, QPoint(1000, 1000), kind, size);
        return Device.Lines();
    }
};

TEST_F(MarksTest, ShapesShareTheAreaOfTheCircle)
{
    // Size 120 at scale 0.1 with a 3-pixel pen: hp 1, r 11.
    EXPECT_TRUE(Draw(0, 120, 30).first().startsWith("Ellipse 89,89,111,111 pen(clRed,3,"));
    // A square with the circle's area has a half side of 11 * sqrt(pi) / 2 = 9.75; the corners lie
    // 9 pixels out.
    EXPECT_TRUE(Draw(1, 120, 30).first().startsWith("Polygon 91,91 91,109 109,109 109,91 "));
    EXPECT_TRUE(Draw(2, 120, 30).first().startsWith("Polygon 100,87 87,100 100,113 113,100 "));
    // Triangle apex up: h -8, b 14; apex down: h 8.
    EXPECT_TRUE(Draw(3, 120, 30).first().startsWith("Polygon 100,84 86,108 114,108 "));
    EXPECT_TRUE(Draw(4, 120, 30).first().startsWith("Polygon 100,116 86,92 114,92 "));
    // Star: R 18, the first vertex at the top.
    EXPECT_TRUE(Draw(11, 120, 30).first().startsWith("Polygon 100,82 "));
}

TEST_F(MarksTest, FilledKindsUseTheThinnestPenAndThePenColour)
{
    for (int kind : {6, 7, 8, 9, 10, 12}) {
        const QStringList lines = Draw(kind, 120, 40);
        ASSERT_EQ(lines.size(), 1) << kind;
        EXPECT_TRUE(lines[0].contains("pen(clRed,1,solid,copy) brush(clRed,solid)"))
            << kind << lines[0].toStdString();
    }
    // Kind 13 has to stay last: each Draw clears the recording, and the LineTo count below reads
    // what the final pass left.
    for (int kind : {0, 11, 13}) {
        const QStringList lines = Draw(kind, 120, 40);
        EXPECT_TRUE(lines[0].contains("pen(clRed,4,solid,copy) brush(clWhite,solid)")) << kind;
    }
    // The cross of kind 13 is drawn in the pen colour over the white circle.
    EXPECT_EQ(Calls("LineTo").size(), 2);
}

TEST_F(MarksTest, HalfFilledKindsRestoreTheBrushAfterTheirHalf)
{
    const QStringList lines = Draw(30, 120, 40);
    // The star, then five triangles from the centre with a one-pixel pen in the pen colour.
    ASSERT_EQ(lines.size(), 6);
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(lines[i].startsWith("Polygon 100,100 ") &&
                    lines[i].contains("pen(clRed,1,solid,copy) brush(clRed,solid)"))
            << lines[i].toStdString();
    // Recorded lines show the pen and brush only at each call, so restoration is checked on the
    // canvas itself.
    EXPECT_EQ(Canvas.Brush.Color, clWhite);
    EXPECT_EQ(Canvas.Pen.Width, 4);
}

TEST_F(MarksTest, WithAOnePixelPenTheRightHalfEndsAtTheCentre)
{
    // Width 0 gives the one-pixel pen: hp is 0 and r is 12, hence the box 88 to 112.
    const QStringList lines = Draw(14, 120, 0);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("Chord 88,88,112,112 100,112 100,88 ")) << lines[1].toStdString();
}

TEST_F(MarksTest, UnknownKindsDrawNothingButStillPlaceTheTag)
{
    for (int kind : {31, 99, 101, -1}) {
        // Reset to a point no mark uses, or the previous pass's value would satisfy the check
        // below.
        Pass.LastPenPoint = QPoint(-100, -100);
        EXPECT_TRUE(Draw(kind, 120, 40).isEmpty()) << kind;
        EXPECT_EQ(Pass.LastPenPoint, QPoint(1000, 1000)) << kind;
    }
}

TEST_F(MarksTest, TheHollowCircleLeavesTheBrushSolid)
{
    const QStringList lines = Draw(HollowCircleMark, 120, 40);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("brush(clWhite,clear)"));
    EXPECT_EQ(Canvas.Brush.Style, TBrushStyle::bsSolid);
}

TEST_F(MarksTest, GoldenEveryKindAtThreeSizes)
{
    QString text;
    // The bound is inclusive to add one extra pass, which draws the hollow circle under its own
    // kind number.
    for (int kind = 0; kind <= MarkKindCount; ++kind) {
        const int k = kind == MarkKindCount ? HollowCircleMark : kind;
        for (int size : {60, 120, 300}) {
            Draw(k, size, 40);
            text += QStringLiteral("# kind %1 size %2\n").arg(k).arg(size) + Device.Text();
        }
    }
    EXPECT_GOLDEN("draw", "marks.txt", text);
}

} // namespace
