/*
 * Pins down the text listing that a recording device builds from the calls a canvas makes on it.
 * One fixed drawing sequence is run on two separate devices whose listings must match, and the
 * first is then compared with a literal listing. The text sizes in that literal are measured at
 * run time through a canvas without a device, so the test doesn't depend on exact font metrics. A
 * second test covers text holding percent signs and a backslash.
 */
#include "platform/gfx/Images.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Drawing code of the kind the renderer runs: tools change between calls, text is measured and
// advanced, an image is placed.
void DrawSample(TCanvas& canvas)
{
    // Tool changes add no entry of their own; they show up in the next drawing entry that lists
    // that tool, here as pen(clRed,2,solid,copy).
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 2;
    canvas.MoveTo(10, 10);
    canvas.LineTo(50, 10);
    canvas.Pen.Style = TPenStyle::psDash;
    canvas.Pen.Width = 1;
    const QPoint points[] = {{0, 0}, {5, 5}, {10, 0}};
    canvas.Polyline(points);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Polygon(points);
    canvas.Pen = TPen();
    // Listed as 0x00FF8040, since red sits in the low byte: 64 is 0x40, 128 is 0x80, 255 is 0xFF.
    canvas.Brush = TBrush{RGBColor(64, 128, 255), TBrushStyle::bsSolid};
    canvas.Rectangle(1, 2, 30, 40);
    canvas.Ellipse(TRect(5, 5, 15, 25));
    canvas.Chord(0, 0, 20, 20, 20, 10, 0, 10);
    canvas.FillRect(TRect(0, 0, 3, 3));
    canvas.FrameRect(TRect(0, 0, 4, 4));
    canvas.Font.SetName(QStringLiteral("DejaVu Sans"));
    canvas.Font.SetHeight(-13);
    canvas.Font.SetStyle(fsBold | fsItalic);
    canvas.Font.SetColor(clNavy);
    canvas.TextOut(100, 200, QStringLiteral("x^2 \"quoted\""));
    canvas.Font.SetOrientation(900);
    canvas.Font.SetStyle(0);
    // Starts where the previous TextOut left the pen: x is 100 plus that text's width, y is still
    // 200.
    canvas.TextOut(canvas.PenPos().x(), canvas.PenPos().y(), QStringLiteral("up"));
    canvas.SetClipRect(TRect(0, 0, 100, 100));
    TBitmap image(4, 3);
    canvas.StretchDraw(TRect(0, 0, 8, 6), image);
    canvas.ResetClipRect();
    canvas.Pen.Mode = TPenMode::pmNot;
    // Neither the image nor the clip calls moved the pen, so this line starts at the end of "up".
    canvas.LineTo(0, 0);
    canvas.DrawFocusRect(TRect(1, 1, 9, 9));
    canvas.Refresh();
}

TEST(RecordingDevice, SameDrawingGivesTheSameListingEveryRun)
{
    kvtest::EnsureApp();
    TRecordingDevice first;
    TCanvas canvas1(&first);
    DrawSample(canvas1);
    TRecordingDevice second;
    TCanvas canvas2(&second);
    DrawSample(canvas2);
    EXPECT_EQ(first.Text(), second.Text());

    // The font settings must match those in DrawSample, or the sizes filled in below will differ.
    TCanvas measure;
    measure.Font.SetName(QStringLiteral("DejaVu Sans"));
    measure.Font.SetHeight(-13);
    measure.Font.SetStyle(fsBold | fsItalic);
    const QSize quoted = measure.TextExtent(QStringLiteral("x^2 \"quoted\""));
    measure.Font.SetStyle(0);
    const QSize up = measure.TextExtent(QStringLiteral("up"));

    // Each arg call fills every occurrence of the lowest marker left, so the calls must stay in
    // marker order. With widths 80 and 15, %3 becomes 180 and %6 becomes 195.
    const QString expected =
        QStringLiteral("MoveTo 10,10\n"
                       "LineTo 10,10 50,10 pen(clRed,2,solid,copy)\n"
                       "Polyline 0,0 5,5 10,0 pen(clRed,1,dash,copy)\n"
                       "Polygon 0,0 5,5 10,0 pen(clRed,1,dash,copy) brush(clWhite,clear)\n"
                       "Rectangle 1,2,30,40 pen(clBlack,1,solid,copy) brush(0x00FF8040,solid)\n"
                       "Ellipse 5,5,15,25 pen(clBlack,1,solid,copy) brush(0x00FF8040,solid)\n"
                       "Chord 0,0,20,20 20,10 0,10 pen(clBlack,1,solid,copy) brush(0x00FF8040,solid)\n"
                       "FillRect 0,0,3,3 brush(0x00FF8040,solid)\n"
                       "FrameRect 0,0,4,4 brush(0x00FF8040,solid)\n"
                       "TextOut 100,200 \"x^2 \\\"quoted\\\"\" size=%1x%2 font(\"DejaVu "
                       "Sans\",-13,clNavy,BI,1,0) brush(0x00FF8040,solid)\n"
                       "MoveTo %3,200\n"
                       "TextOut %3,200 \"up\" size=%4x%5 font(\"DejaVu Sans\",-13,clNavy,,1,900) "
                       "brush(0x00FF8040,solid)\n"
                       "MoveTo %6,200\n"
                       "ClipRect 0,0,100,100\n"
                       "DrawImage 0,0,8,6 from 0,0,4,3 image=4x3\n"
                       "ClipRect none\n"
                       "LineTo %6,200 0,0 pen(clBlack,1,solid,not)\n"
                       "DrawFocusRect 1,1,9,9\n"
                       "Refresh\n")
            .arg(quoted.width())
            .arg(quoted.height())
            .arg(100 + quoted.width())
            .arg(up.width())
            .arg(up.height())
            .arg(100 + quoted.width() + up.width());
    EXPECT_EQ(first.Text().toStdString(), expected.toStdString());
}

TEST(RecordingDevice, TextIsRecordedAsWritten)
{
    kvtest::EnsureApp();
    TRecordingDevice device;
    TCanvas canvas(&device);
    // Markers in the face and text would be replaced if the entry were built by chained arg calls.
    canvas.Font.SetName(QStringLiteral("Face %2"));
    canvas.TextOut(1, 2, QStringLiteral("50%1 \\ %3"));
    // TextOut is followed by the MoveTo that advances the pen, hence two entries.
    ASSERT_EQ(device.Lines().size(), 2);
    // The single backslash drawn is listed doubled.
    EXPECT_TRUE(device.Lines()[0].startsWith(QStringLiteral("TextOut 1,2 \"50%1 \\\\ %3\" size=")));
    EXPECT_TRUE(device.Lines()[0].contains(QStringLiteral("font(\"Face %2\",")));
}

} // namespace
