/*
 * Prints a picture of a widget or of the primary screen on one shared printer. PrintBitmap sets up
 * the page first, captures the source, works out the target rectangle from the page's measures and
 * then draws through a canvas on the printer's painter. The steps depend on that order, because
 * the paper and its orientation decide the measures the fitting uses. Failures to capture, start
 * or draw are reported through the message sink, not thrown to the caller.
 */
#include "common/unreferenced/WindowPrint.h"

#include "common/MessageDlg.h"
#include "common/MessageSink.h"
#include "common/SysFacts.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Images.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/rtl/FileUtils.h"

#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

#include <cerrno>

namespace {

void ShowPrintError(const QString& text, TMessageSink* messages)
{
    TellUser(messages, TUserMessage{text, mtError, mbOKOnly, TMessageOwner::Active});
}

QString ErrorText(int code)
{
    // With no error code left behind, the general I/O error is named, since code 0 would describe
    // a success.
    return GetSystemErrorText(code != 0 ? code : EIO);
}

// The picture of the control, or of the whole screen; null when the window system refuses it.
QImage Capture(QWidget* control)
{
    if (control)
        return control->grab().toImage();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

// The size in the window system's units. A capture on a scaled display can hold more pixels, but
// this size serves only for the orientation and the aspect ratio.
QSize SourceSize(QWidget* control)
{
    if (control)
        return control->size();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

} // namespace

QPrinter& Printer()
{
    // Created on the first call, so no printing system is touched until something needs the
    // printer.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void SetupPrinterPage(int paperIndex, int orientationIndex, int copies, bool showDialog)
{
    QPrinter& printer = Printer();
    if (!printer.isValid())
        return;
    if (paperIndex == 0)
        printer.setPageSize(QPageSize(QPageSize::A4));
    else if (paperIndex == 1)
        printer.setPageSize(QPageSize(QPageSize::A3));
    if (orientationIndex == 0)
        printer.setPageOrientation(QPageLayout::Portrait);
    else if (orientationIndex == 1)
        printer.setPageOrientation(QPageLayout::Landscape);
    // The low 16 bits are read as a signed number: 70000 becomes 4464, while 40000 turns negative
    // and is raised to 1, as is 0.
    printer.setCopyCount(std::max(1, int(qint16(copies & 0xFFFF))));
    if (showDialog) {
        QPageSetupDialog dialog(&printer);
        ExecModalDialog(dialog);
    }
}

bool StretchDrawDIB(TCanvas& canvas, const TRect& rect, TBitmap& bitmap)
{
    const QImage& image = bitmap.Image();
    if (!image.isNull()) {
        const QImage copy = image.convertToFormat(QImage::Format_RGB888);
        if (!copy.isNull() && canvas.DrawImage(rect, copy, TRect(0, 0, copy.width(), copy.height())))
            return true;
    }
    return canvas.StretchDraw(rect, bitmap);
}

TRect FitPrintRect(int sourceWidth, int sourceHeight, int pageWidth, int pageHeight, int offsetX, int offsetY,
                   int dpi, bool center, int topMargin, int bottomMargin, int leftMargin, int rightMargin)
{
    // Millimetres to device pixels, cut to whole pixels: 10 mm at 600 dpi is 236.
    const auto pixels = [dpi](int mm) { return int(double(mm) * dpi / 25.4); };
    const int left = pixels(leftMargin);
    const int right = pixels(rightMargin);
    const int top = pixels(topMargin);
    const int bottom = pixels(bottomMargin);
    // The offset is counted on both sides, so the unprintable border is taken to be equally wide
    // left and right. With a page width of 4760, an offset of 100 and margins of 236 each, the
    // room is 4760 + 200 - 472 = 4488.
    const int roomWidth = pageWidth + 2 * offsetX - left - right;
    const int roomHeight = pageHeight + 2 * offsetY - top - bottom;
    // Margins count from the paper's edge but drawing starts at the printable area, hence the
    // subtraction. A margin smaller than the offset gives a negative position.
    int x = left - offsetX;
    int y = top - offsetY;
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return TRect(x, y, x, y);
    int width = 0;
    int height = 0;
    // Compares the two aspect ratios by cross-multiplying, in 64 bits so that large sizes do not
    // overflow. A source of 800 x 600 in a room of 4000 x 6000 gives 2400000 < 4800000, so the
    // width limits: the picture becomes 4000 x 3000 and centring moves it down by 1500.
    if (qint64(sourceHeight) * roomWidth < qint64(sourceWidth) * roomHeight) {
        width = roomWidth;
        height = int(double(roomWidth) / sourceWidth * sourceHeight);
        if (center)
            y += (roomHeight - height) / 2;
    } else {
        height = roomHeight;
        width = int(double(roomHeight) / sourceHeight * sourceWidth);
        if (center)
            x += (roomWidth - width) / 2;
    }
    return TRect(x, y, x + width, y + height);
}

bool PrintBitmap(QWidget* control, bool center, int topMargin, int bottomMargin, int leftMargin,
                 int rightMargin, TMessageSink* messages)
{
    const QSize source = SourceSize(control);
    SetupPrinterPage(0, source.width() > source.height() ? 1 : 0, 1, false);
    QPrinter& printer = Printer();

    // Cleared so that a message built from errno below does not report an error left over from
    // earlier work.
    errno = 0;
    TBitmap bitmap;
    const QImage picture = Capture(control);
    if (picture.isNull() || source.isEmpty()) {
        ShowPrintError(QStringLiteral("Print error!! (BitBlt function)\n") + ErrorText(errno), messages);
        return false;
    }
    bitmap.Assign(picture);

    // Device pixels of the printable area and its distance from the paper's edge.
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const TRect target =
        FitPrintRect(source.width(), source.height(), page.width(), page.height(), page.left() - paper.left(),
                     page.top() - paper.top(), printer.resolution(), center, topMargin, bottomMargin,
                     leftMargin, rightMargin);

    // The job carries the program's name; set before it begins, where every printing system
    // takes it.
    printer.setDocName(ChangeFileExt(ExtractFileName(GetProgramPath()), QString()));
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowPrintError(QStringLiteral("Print error!!"), messages);
        return false;
    }
    bool drawn = false;
    try {
        TPainterDevice device(&painter, TColorScheme::Page);
        TCanvas canvas(&device);
        drawn = StretchDrawDIB(canvas, target, bitmap);
        device.End();
    } catch (...) {
        // The job is aborted before the painter ends, because ending the painter normally would
        // hand the unfinished page on to be printed.
        printer.abort();
        painter.end();
        ShowPrintError(QStringLiteral("Print error!!"), messages);
        return false;
    }
    if (!drawn)
        ShowPrintError(QStringLiteral("Print error!! (PrintBitmap function)\n") + ErrorText(errno), messages);
    if (!painter.end())
        return false;
    return drawn;
}
