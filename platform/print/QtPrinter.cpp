#include "platform/print/QtPrinter.h"

#include "platform/gfx/PainterDevice.h"

#include <QBuffer>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

QStringList SystemPrinterNames()
{
    return TQtPrinter::SystemPrinters ? TQtPrinter::SystemPrinters() : QPrinterInfo::availablePrinterNames();
}

} // namespace

// The file is made in memory: its pages go into the buffer as they are drawn.
struct TQtPrinter::TFileJob
{
    QBuffer Pages;
    std::unique_ptr<QPdfWriter> Pdf;
};

TQtPrinter::TQtPrinter(const std::function<int(QDialog&)>* runDialog) : m_runDialog(runDialog)
{
    MakePrinter();
}

TQtPrinter::~TQtPrinter()
{
    if (Printing())
        Abort();
}

void TQtPrinter::MakePrinter()
{
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (PrintsToFile()) {
        // The printer object keeps the file's settings and page geometry; the pages themselves
        // are made in memory (BeginDoc), never by the printer opening a file.
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        return;
    }
    const QStringList names = SystemPrinterNames();
    if (m_index >= 0 && m_index < names.size())
        m_printer->setPrinterName(names[m_index]);
}

QStringList TQtPrinter::Printers() const
{
    return SystemPrinterNames() << PdfPrinterName;
}

QString TQtPrinter::PrinterName() const
{
    if (PrintsToFile())
        return PdfPrinterName;
    if (m_index >= 0)
        return TPrinter::PrinterName();
    // The system's default, which Qt knows by name.
    return m_printer->printerName();
}

int TQtPrinter::PrinterIndex() const
{
    if (m_index < 0 && SystemPrinterNames().isEmpty())
        return 0;
    return m_index;
}

bool TQtPrinter::PrintsToFile() const
{
    const int systemCount = int(SystemPrinterNames().size());
    // Without any printer installed the file is the only place the pages can go.
    return m_index == systemCount || (m_index < 0 && systemCount == 0);
}

void TQtPrinter::SetPrinterIndex(int index)
{
    if (Printing())
        return;
    m_index = index >= 0 && index < Printers().size() ? index : -1;
    // A fresh printer object holds the driver's defaults.
    MakePrinter();
}

void TQtPrinter::SetPaper(int paper, int orientation, int copies)
{
    // A job under way keeps the settings it began with.
    if (Printing())
        return;
    if (paper == PaperA4)
        m_printer->setPageSize(QPageSize(QPageSize::A4));
    else if (paper == PaperA3)
        m_printer->setPageSize(QPageSize(QPageSize::A3));
    if (orientation == OrientPortrait)
        m_printer->setPageOrientation(QPageLayout::Portrait);
    else if (orientation == OrientLandscape)
        m_printer->setPageOrientation(QPageLayout::Landscape);
    m_printer->setCopyCount(std::max(1, copies));
}

int TQtPrinter::Paper() const
{
    const QPageSize::PageSizeId id = m_printer->pageLayout().pageSize().id();
    return id == QPageSize::A4 ? PaperA4 : id == QPageSize::A3 ? PaperA3 : 0;
}

int TQtPrinter::Orientation() const
{
    return m_printer->pageLayout().orientation() == QPageLayout::Landscape ? OrientLandscape : OrientPortrait;
}

int TQtPrinter::Copies() const
{
    return m_printer->copyCount();
}

int TQtPrinter::CopiesToDraw() const
{
    // A PDF file (and a print system without copies of its own) gets each copy as pages.
    return m_printer->supportsMultipleCopies() ? 1 : std::max(1, m_printer->copyCount());
}

bool TQtPrinter::ShowPropertiesDialog(QWidget* parent)
{
    QPageSetupDialog dialog(m_printer.get(), parent);
    return (m_runDialog && *m_runDialog ? (*m_runDialog)(dialog) : dialog.exec()) == QDialog::Accepted;
}

int TQtPrinter::PixelsPerInchX() const
{
    return m_printer->logicalDpiX();
}

int TQtPrinter::PageWidth() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).width();
}

int TQtPrinter::PageHeight() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).height();
}

QPoint TQtPrinter::PhysicalOffset() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).topLeft();
}

bool TQtPrinter::Monochrome() const
{
    return m_printer->colorMode() == QPrinter::GrayScale;
}

bool TQtPrinter::BeginDoc(const QString& title)
{
    if (Printing())
        return false;
    m_document.clear();
    m_printer->setDocName(title);
    QPaintDevice* target = m_printer.get();
    if (PrintsToFile()) {
        // In the page geometry and resolution the printer object reports.
        auto job = std::make_unique<TFileJob>();
        job->Pages.open(QIODevice::WriteOnly);
        job->Pdf = std::make_unique<QPdfWriter>(&job->Pages);
        job->Pdf->setResolution(m_printer->resolution());
        job->Pdf->setPageLayout(m_printer->pageLayout());
        job->Pdf->setTitle(title);
        job->Pdf->setCreator(title);
        target = job->Pdf.get();
        m_fileJob = std::move(job);
    }
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(target)) {
        m_painter.reset();
        m_fileJob.reset();
        return false;
    }
    m_device = std::make_unique<TPainterDevice>(m_painter.get(), TColorScheme::Page);
    m_canvas.SetDevice(m_device.get());
    return true;
}

bool TQtPrinter::NewPage()
{
    if (!Printing())
        return false;
    m_canvas.Refresh();
    return m_fileJob ? m_fileJob->Pdf->newPage() : m_printer->newPage();
}

bool TQtPrinter::EndDoc()
{
    if (!Printing())
        return false;
    m_canvas.SetDevice(nullptr);
    m_device.reset();
    const bool ended = m_painter->end();
    m_painter.reset();
    if (m_fileJob) {
        if (ended)
            m_document = m_fileJob->Pages.data();
        m_fileJob.reset();
    }
    return ended;
}

void TQtPrinter::Abort()
{
    if (!Printing())
        return;
    if (!m_fileJob)
        m_printer->abort();
    m_canvas.SetDevice(nullptr);
    m_device.reset();
    if (m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    // What the job made of the file goes with it.
    m_fileJob.reset();
    m_document.clear();
}

QByteArray TQtPrinter::TakeDocument()
{
    return std::exchange(m_document, QByteArray());
}

bool TQtPrinter::Printing() const
{
    return m_painter != nullptr;
}

TPrinter* KurvexMakePrinter(const std::function<int(QDialog&)>* runDialog)
{
    return new TQtPrinter(runDialog);
}
