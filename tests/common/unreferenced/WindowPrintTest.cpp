/*
 * Covers the way a window gets onto paper: fitting its proportions between the margins, setting up
 * the page, drawing a stretched bitmap and running the whole print. The fitting is pure arithmetic
 * and is checked by a table. The printing tests share one printer object, directed to PDF files in
 * temporary folders, so no device is needed. Messages go to a test sink, where they can be counted
 * and answered.
 */
#include "common/unreferenced/WindowPrint.h"

#include "common/MessageDlg.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Images.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/support/MessageSinks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QWidget>

namespace {

TEST(FitPrintRect, FitsTheAspectRatioIntoTheMargins)
{
    // In the first case the full height of 1000 allows a width of 1333; half of the 667 left over
    // shifts the picture by 333. Without centring it stays at the left edge.
    const struct
    {
        const char* name;
        int sw, sh, pw, ph, ox, oy, dpi;
        bool center;
        int top, bottom, left, right;
        // Positions count from the printable area, not the paper. With margins of 200 and 100
        // pixels and offsets of 50 and 20, the corner lies at 150, 80; a height of 840 then gives
        // a width of 1680 and a right edge of 1830. Zero margins lead to negative positions.
        TRect expected;
    } cases[] = {
        // 254 dpi: 10 mm are 100 pixels. The room is 2000 x 1000, wider in proportion than 800 x 600.
        {"height limits, centred", 800, 600, 2000, 1000, 0, 0, 254, true, 0, 0, 0, 0,
         TRect(333, 0, 1666, 1000)},
        {"height limits, left", 800, 600, 2000, 1000, 0, 0, 254, false, 0, 0, 0, 0, TRect(0, 0, 1333, 1000)},
        {"width limits, centred", 600, 800, 1000, 2000, 0, 0, 254, true, 0, 0, 0, 0,
         TRect(0, 333, 1000, 1666)},
        {"same ratio: no shift", 400, 200, 2000, 1000, 0, 0, 254, true, 0, 0, 0, 0, TRect(0, 0, 2000, 1000)},
        {"margins from the paper edge", 400, 200, 1900, 1000, 50, 20, 254, false, 10, 10, 20, 10,
         TRect(150, 80, 1830, 920)},
        {"zero margins at the paper edge", 100, 100, 1000, 1000, 50, 40, 254, false, 0, 0, 0, 0,
         TRect(-50, -40, 1030, 1040)},
        {"vertical margins use the horizontal resolution", 100, 100, 2000, 2000, 0, 0, 254, false, 10, 0, 0,
         0, TRect(0, 100, 1900, 2000)},
    };
    for (const auto& c : cases) {
        const TRect r = FitPrintRect(c.sw, c.sh, c.pw, c.ph, c.ox, c.oy, c.dpi, c.center, c.top, c.bottom,
                                     c.left, c.right);
        EXPECT_EQ(r, c.expected) << c.name;
    }
}

TEST(SetupPrinterPage, ChangesWhatItIsAskedFor)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    // This is the same printer that SetupPrinterPage changes, though it is not passed in. Its
    // settings carry over from one call to the next.
    QPrinter& printer = Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.File(u"out.pdf"_qs));
    SetupPrinterPage(1, 1, 3, false);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A3);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.copyCount(), 3);
    // Neither 2 nor 5 selects anything here, so paper and orientation keep their values from the
    // call before.
    SetupPrinterPage(2, 5, 2, false); // only the copies change
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A3);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.copyCount(), 2);
    // The count is cut to 16 bits, so 65540 leaves 4.
    SetupPrinterPage(0, 0, 65536 + 4, false); // a 16-bit count
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(printer.copyCount(), 4);
    printer.setOutputFileName(QString());
}

TEST(StretchDrawDIB, DrawsThePixelsStretched)
{
    kvtest::EnsureApp();
    TBitmap bitmap(4, 2);
    // The device records drawing calls as text, which lets the test check the call without
    // comparing pixels.
    TRecordingDevice device;
    TCanvas canvas(&device);
    EXPECT_TRUE(StretchDrawDIB(canvas, TRect(10, 20, 50, 40), bitmap));
    // Stops the test here, as front() on an empty list is undefined.
    ASSERT_FALSE(device.Lines().isEmpty());
    EXPECT_TRUE(device.Lines().front().startsWith(u"DrawImage"_qs)) << device.Lines().front().toStdString();
    // The bitmap is handed over in its own size, so the stretching is left to the drawing call.
    EXPECT_TRUE(device.Lines().front().contains(u"image=4x2"_qs)) << device.Lines().front().toStdString();
}

TEST(PrintBitmap, PrintsAWidgetIntoAFile)
{
    kvtest::EnsureApp();
    // Clears messages and answers left by earlier tests, which would spoil the counts below.
    DialogSeam::Reset();
    kvtest::TSeamSink sink;
    kvtest::TempDir dir;
    QPrinter& printer = Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = dir.File(u"window.pdf"_qs);
    printer.setOutputFileName(out);
    QWidget widget;
    widget.resize(300, 200);
    EXPECT_TRUE(PrintBitmap(&widget, true, 10, 10, 10, 10, &sink));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape); // wider than high
    EXPECT_GT(QFile(out).size(), 0);
    EXPECT_TRUE(DialogSeam::Shown().empty());

    // The landscape setting of the first print must not stick to the second.
    widget.resize(200, 200);
    EXPECT_TRUE(PrintBitmap(&widget, false, 0, 0, 0, 0, &sink));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait); // a square is portrait

    // A printer that cannot start its job is reported, not taken for a printed page.
    printer.setOutputFileName(dir.File(u"no/such/folder/x.pdf"_qs));
    // The answer has to be queued first, because the message is shown while PrintBitmap is still
    // running.
    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(PrintBitmap(&widget, false, 0, 0, 0, 0, &sink));
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_TRUE(DialogSeam::Shown()[0].Text.startsWith(u"Print error!!"_qs));
    // The printer outlives this test, so the path into the temporary folder is taken back.
    printer.setOutputFileName(QString());
    DialogSeam::Reset();
}

} // namespace
