/*
 * Checks how text is measured and where it lands, for upright and turned text and on bitmap,
 * recording and printer canvases. Tests on bitmaps draw and compare ink with the cell that
 * TextExtent reports; the rectangle layout is tested through a recording device, whose log lines
 * show the text, position and clip of each output. Expected positions are built from widths
 * measured on a canvas with the same font, so few font metrics are written out as numbers.
 */
#include "platform/gfx/Images.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/platform/gfx/GfxTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QPrinter>

#include <gtest/gtest.h>

using namespace gfxtest;

namespace {

class CanvasText : public ::testing::Test
{
protected:
    void SetUp() override { kvtest::EnsureApp(); }

    // Names one family so that the tests don't depend on the default font. The sign of the height
    // matters: positive is the height of the whole cell, negative that of the characters without
    // the internal leading.
    static void UseTestFont(TCanvas& canvas, int height)
    {
        canvas.Font.SetName(QStringLiteral("DejaVu Sans"));
        canvas.Font.SetHeight(height);
        canvas.Font.SetColor(clBlack);
    }
};

TEST_F(CanvasText, FontHeightSignChoosesCellOrCharacterHeight)
{
    TCanvas canvas;
    for (int h : {12, 20, 24, 37, 100}) {
        UseTestFont(canvas, h);
        EXPECT_EQ(canvas.TextHeight(QStringLiteral("Hg")), h) << "cell height " << h;
        UseTestFont(canvas, -h);
        const TRealizedFont& realized = RealizeFont(canvas.Font.Data());
        EXPECT_EQ(realized.Font.pixelSize(), h);
        EXPECT_GT(canvas.TextHeight(QStringLiteral("Hg")), h) << "character height " << h;
        // The cell is the character height plus the internal leading: at -20 the font is 20 pixels
        // and TextHeight is 20 plus that leading, while at +20 the whole cell is 20.
        EXPECT_EQ(canvas.TextHeight(QStringLiteral("Hg")) - realized.InternalLeading, h);
    }
}

TEST_F(CanvasText, SizeAndHeightFollowTheResolution)
{
    TFont font;
    font.SetPixelsPerInch(96);
    font.SetSize(9);
    // A size in points becomes a negative height: 9 * 96 / 72 = 12, hence -12. Backwards, the cell
    // height 20 gives 20 * 72 / 96 = 15, and the negative size marks it as a cell height.
    EXPECT_EQ(font.Height(), -12);
    EXPECT_EQ(font.Size(), 9);
    font.SetHeight(20);
    EXPECT_EQ(font.Size(), -15);

    TFont printerFont;
    printerFont.SetPixelsPerInch(600);
    TFont screenFont;
    screenFont.SetSize(10);
    // Assign keeps the target's resolution and the source's point size, so the height is worked
    // out again: 10 * 600 / 72 = 83.3, rounded to -83.
    printerFont.Assign(screenFont);
    EXPECT_EQ(printerFont.Size(), 10);
    EXPECT_EQ(printerFont.Height(), -83);
}

TEST_F(CanvasText, SolidBrushFillsExactlyTheTextCell)
{
    const struct
    {
        // In tenths of a degree, counter-clockwise: 900 makes the text run upwards.
        int Orientation;
        QPoint At;
    } cases[] = {{0, {30, 40}},    {0, {31, 45}},     {900, {40, 110}},
                 {900, {41, 115}}, {2700, {120, 20}}, {1800, {140, 100}}};
    for (const auto& c : cases) {
        TBitmap bitmap(160, 130);
        TCanvas& canvas = bitmap.Canvas();
        UseTestFont(canvas, -20);
        canvas.Font.SetOrientation(c.Orientation);
        canvas.Brush.Color = clRed;
        const QSize extent = canvas.TextExtent(QStringLiteral("Hxy"));
        canvas.TextOut(c.At.x(), c.At.y(), QStringLiteral("Hxy"));
        const QImage& image = bitmap.Image();
        const TRect ink = InkBounds(image);
        // Upright, the cell hangs right and down from the point; turned by 90 degrees it rises
        // from the point with the text's foot on the right; by 270 it runs down with its foot on
        // the left; by 180 it hangs left and up.
        const int w = extent.width();
        const int h = extent.height();
        const int x = c.At.x();
        const int y = c.At.y();
        const TRect expected = c.Orientation == 0      ? Bounds(x, y, w, h)
                               : c.Orientation == 900  ? TRect(x, y - w, x + h, y)
                               : c.Orientation == 2700 ? TRect(x - h, y, x, y + w)
                                                       : TRect(x - w, y - h, x, y);
        EXPECT_EQ(ink, expected) << c.Orientation;
        // The first check shows that no glyph pixel leaves the cell, this one that the brush
        // itself reaches all four edges.
        EXPECT_EQ(ColorBounds(image, qRgb(255, 0, 0)), expected) << c.Orientation;
    }
}

TEST_F(CanvasText, GlyphsSitInTheCellAndMoveWithTheirPoint)
{
    for (int orientation : {0, 900}) {
        TBitmap a(160, 130);
        TBitmap b(160, 130);
        for (TBitmap* bitmap : {&a, &b}) {
            UseTestFont(bitmap->Canvas(), -20);
            bitmap->Canvas().Font.SetOrientation(orientation);
            bitmap->Canvas().Brush.Style = TBrushStyle::bsClear;
        }
        const QSize extent = a.Canvas().TextExtent(QStringLiteral("HÉg"));
        const TRealizedFont& font = RealizeFont(a.Canvas().Font.Data());
        a.Canvas().TextOut(40, 100, QStringLiteral("HÉg"));
        b.Canvas().TextOut(47, 103, QStringLiteral("HÉg"));
        const TRect inkA = InkBounds(a.Image());
        const TRect inkB = InkBounds(b.Image());
        // The second text was drawn 7 to the right and 3 down, and its ink must move by just that,
        // with no change in shape from rounding.
        EXPECT_EQ(inkB, TRect(inkA.Left + 7, inkA.Top + 3, inkA.Right + 7, inkA.Bottom + 3)) << orientation;
        if (orientation == 0) {
            EXPECT_GE(inkA.Left, 40);
            EXPECT_LE(inkA.Right, 40 + extent.width());
            // The accent reaches into the internal leading, "g" down to the descent.
            EXPECT_GE(inkA.Top, 100);
            EXPECT_LE(inkA.Top, 100 + font.InternalLeading + 1);
            EXPECT_LE(inkA.Bottom, 100 + extent.height());
            EXPECT_GE(inkA.Bottom, 100 + font.Ascent + 2);
        } else {
            // Turned by 90 degrees, the top of the cell is its left edge and the text runs up from
            // y = 100. The leading is therefore looked for on the left, and the width limits the
            // top.
            EXPECT_GE(inkA.Left, 40);
            EXPECT_LE(inkA.Left, 40 + font.InternalLeading + 1);
            EXPECT_LE(inkA.Right, 40 + extent.height());
            EXPECT_LE(inkA.Bottom, 100);
            EXPECT_GE(inkA.Top, 100 - extent.width());
        }
    }
}

TEST_F(CanvasText, MeasuredWidthIsTheDrawnRun)
{
    for (int orientation : {0, 900}) {
        for (int height : {-11, -13, -20, 31}) {
            TBitmap whole(400, 400);
            TBitmap pieces(400, 400);
            for (TBitmap* bitmap : {&whole, &pieces}) {
                UseTestFont(bitmap->Canvas(), height);
                bitmap->Canvas().Font.SetOrientation(orientation);
                bitmap->Canvas().Brush.Style = TBrushStyle::bsClear;
            }
            // The cut between "of" and "fice" would split a ligature if one were formed.
            const QString first = QStringLiteral("Wavy lil ts: 1.25e-3 of");
            const QString second = QStringLiteral("fice fl");
            whole.Canvas().TextOut(20, 300, first + second);
            TCanvas& c = pieces.Canvas();
            c.TextOut(20, 300, first);
            // The pen moves to the right by the width of the text even when the text is turned and
            // runs upwards. That's why the turned case below can't continue from PenPos and works
            // out its next point as 300 minus the width.
            EXPECT_EQ(c.PenPos(), QPoint(20 + c.TextWidth(first), 300));
            if (orientation == 0)
                c.TextOut(c.PenPos().x(), 300, second);
            else
                c.TextOut(20, 300 - c.TextWidth(first), second);
            // Widths can add up, and the two images match, only if the cut changes neither the
            // advance nor the place of the characters around it.
            EXPECT_EQ(whole.Canvas().TextWidth(first + second), c.TextWidth(first) + c.TextWidth(second));
            EXPECT_EQ(pieces.Image(), whole.Image()) << "orientation " << orientation << " height " << height;
        }
    }
}

TEST_F(CanvasText, BlanksAtEitherEndAreMeasured)
{
    TCanvas canvas;
    UseTestFont(canvas, -20);
    const int a = canvas.TextWidth(QStringLiteral("a"));
    const int blank = canvas.TextWidth(QStringLiteral(" "));
    EXPECT_GT(blank, 0);
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("a ")), a + blank);
    // One blank before and two after make three, so blanks at the end aren't trimmed. Empty text
    // has no width but keeps the height of a line.
    EXPECT_EQ(canvas.TextWidth(QStringLiteral(" a  ")), a + 3 * blank);
    EXPECT_EQ(canvas.TextWidth(QString()), 0);
    EXPECT_EQ(canvas.TextExtent(QString()).height(), canvas.TextHeight(QStringLiteral("a")));
}

TEST_F(CanvasText, MeasuresTheSameOnEveryDevice)
{
    TBitmap bitmap(10, 10);
    TRecordingDevice recorder;
    TCanvas recording(&recorder);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    kvtest::TempDir dir;
    printer.setOutputFileName(dir.File(QStringLiteral("page.pdf")));
    QPainter painter(&printer);
    TPainterDevice printerDevice(&painter, TColorScheme::Page);
    TCanvas onPrinter(&printerDevice);
    EXPECT_EQ(onPrinter.Font.PixelsPerInch(), printer.logicalDpiY());

    const QString text = QStringLiteral("Axis title (mm) 日本");
    for (TCanvas* canvas : {&bitmap.Canvas(), &recording, &onPrinter}) {
        // The height is given in device pixels, so the printer's higher resolution must not change
        // the measurements. A size in points would give each device a different pixel height.
        UseTestFont(*canvas, -40);
        EXPECT_EQ(canvas->TextExtent(text), bitmap.Canvas().TextExtent(text));
    }
    onPrinter.TextOut(100, 100, text);
    EXPECT_EQ(onPrinter.PenPos(), QPoint(100 + bitmap.Canvas().TextWidth(text), 100));
    // Finishes the PDF while the printer and the temporary folder are still in scope.
    painter.end();
}

TEST_F(CanvasText, TextInARectangle)
{
    TRecordingDevice recorder;
    TCanvas canvas(&recorder);
    UseTestFont(canvas, -12);
    const int cell = canvas.TextHeight(QStringLiteral("x"));
    // The rectangle is made from the wider of the two expected lines plus 2 pixels, so two words
    // fit in a line and a third doesn't, whatever the font's widths are.
    const int w = std::max(canvas.TextWidth(QStringLiteral("alpha beta")),
                           canvas.TextWidth(QStringLiteral("gamma delta")));

    // Word wrap breaks at blanks; calc-rect reports the size and draws nothing.
    TRect rect(0, 0, w + 2, 100);
    const QString text = QStringLiteral("alpha beta gamma delta");
    EXPECT_EQ(canvas.TextRect(rect, text, tfWordBreak | tfCalcRect), 2 * cell);
    EXPECT_EQ(rect.Bottom, 2 * cell);
    EXPECT_EQ(rect.Right, w);
    EXPECT_TRUE(recorder.Lines().isEmpty());

    TRect box(10, 20, 10 + w + 2, 120);
    canvas.TextRect(box, text, tfWordBreak);
    ASSERT_EQ(recorder.Lines().size(), 2);
    EXPECT_TRUE(recorder.Lines()[0].startsWith(QStringLiteral("TextOut 10,20 \"alpha beta\"")));
    EXPECT_TRUE(
        recorder.Lines()[1].startsWith(QStringLiteral("TextOut 10,%1 \"gamma delta\"").arg(20 + cell)));
    // The clip is the box itself: its right edge is 10 + w + 2, which is 12 + w.
    EXPECT_TRUE(recorder.Lines()[1].endsWith(QStringLiteral("clip=10,20,%1,120").arg(12 + w)));

    // Line feeds always break; right and centre alignment per line.
    recorder.Clear();
    TRect aligned(0, 0, 200, 100);
    canvas.TextRect(aligned, QStringLiteral("ab\r\nabcd"), tfRight);
    const int ab = canvas.TextWidth(QStringLiteral("ab"));
    const int abcd = canvas.TextWidth(QStringLiteral("abcd"));
    // Two lines and not three: the carriage return and line feed together are one break.
    ASSERT_EQ(recorder.Lines().size(), 2);
    EXPECT_TRUE(recorder.Lines()[0].startsWith(QStringLiteral("TextOut %1,0 ").arg(200 - ab)));
    EXPECT_TRUE(recorder.Lines()[1].startsWith(QStringLiteral("TextOut %1,%2 ").arg(200 - abcd).arg(cell)));
    recorder.Clear();
    canvas.TextRect(aligned, QStringLiteral("ab"), tfCenter);
    EXPECT_TRUE(recorder.Lines()[0].startsWith(QStringLiteral("TextOut %1,0 ").arg((200 - ab) / 2)));

    // Ampersands: kept with no-prefix, otherwise "&&" is one and a single one disappears.
    recorder.Clear();
    canvas.TextRect(aligned, QStringLiteral("R&&D &Tools"), tfNoPrefix);
    canvas.TextRect(aligned, QStringLiteral("R&&D &Tools"), tfLeft);
    ASSERT_EQ(recorder.Lines().size(), 2);
    EXPECT_TRUE(recorder.Lines()[0].contains(QStringLiteral("\"R&&D &Tools\"")));
    EXPECT_TRUE(recorder.Lines()[1].contains(QStringLiteral("\"R&D Tools\"")));

    // End ellipsis shortens a line until it fits with the three dots.
    recorder.Clear();
    // Just wide enough for five letters and the dots. One letter more would be too wide, and one
    // fewer would mean the text was cut too early.
    TRect narrow(0, 0, canvas.TextWidth(QStringLiteral("alpha...")), 30);
    canvas.TextRect(narrow, QStringLiteral("alphabetical"), tfEndEllipsis | tfNoPrefix);
    ASSERT_EQ(recorder.Lines().size(), 1);
    EXPECT_TRUE(recorder.Lines()[0].contains(QStringLiteral("\"alpha...\"")))
        << recorder.Lines()[0].toStdString();
}

} // namespace
