/*
 * Hands out the one printer the program shares, loading the library that makes it only when it is
 * first needed. ProgramPrinter returns the current pointer when one is set, else it keeps what
 * LoadPrinter gives. A failed load yields a TNoPrinter, so callers get a printer object either
 * way. The library folder is read only during loading, so it has to be set before that first call.
 */
#include "platform/gfx/Printer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

#include <dlfcn.h>

namespace {

// Where the printing library could not be loaded: no printers, and no job begins.
class TNoPrinter : public TPrinter
{
public:
    QStringList Printers() const override { return {}; }
    int PrinterIndex() const override { return -1; }
    // Ignored, so PrinterIndex stays at -1 and the inherited PrinterName returns an empty name.
    void SetPrinterIndex(int) override {}
    bool HasSettings() const override { return false; }
    void SetPaper(int, int, int) override {}
    int Paper() const override { return 0; }
    int Orientation() const override { return OrientPortrait; }
    int Copies() const override { return 1; }
    bool ShowPropertiesDialog(QWidget*) override { return false; }
    int PixelsPerInchX() const override { return 96; }
    int PageWidth() const override { return 0; }
    int PageHeight() const override { return 0; }
    QPoint PhysicalOffset() const override { return {}; }
    bool Monochrome() const override { return false; }
    bool BeginDoc(const QString&) override { return false; }
    bool NewPage() override { return false; }
    bool EndDoc() override { return false; }
    void Abort() override {}
    bool Printing() const override { return false; }
    TCanvas& Canvas() override { return m_canvas; }

private:
    TCanvas m_canvas;
};

// Owns only the loaded printer; CurrentPrinter may point to it or to one that a caller owns.
std::unique_ptr<TPrinter> OwnPrinter;
TPrinter* CurrentPrinter = nullptr;
QString LibraryDir;

std::unique_ptr<TPrinter> LoadPrinter()
{
    const QString dir = LibraryDir.isEmpty() ? QCoreApplication::applicationDirPath() : LibraryDir;
    const QString path = QDir(dir).absoluteFilePath(QString::fromLatin1(PrinterLibraryName));
    // Never unloaded: the printer lives until the program ends.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    // A missing entry gives null here, as a failed load does, so both reach the fallback below.
    auto make =
        handle != nullptr ? reinterpret_cast<TPrinterFactory>(::dlsym(handle, PrinterFactoryName)) : nullptr;
    if (make != nullptr)
        if (TPrinter* printer = make(&PrinterDialogRunner))
            return std::unique_ptr<TPrinter>(printer);
    // dlerror is asked only when dlopen failed; a missing entry and a factory that returned null
    // share the fixed text.
    std::fprintf(stderr, "Kurvex: printing is off: %s\n",
                 handle == nullptr ? ::dlerror() : "the printing library has no printer");
    return std::make_unique<TNoPrinter>();
}

} // namespace

const QString PdfPrinterName = QStringLiteral("Print to File (PDF)");

std::function<int(QDialog&)> PrinterDialogRunner;

TPrinter& ProgramPrinter()
{
    if (!CurrentPrinter) {
        OwnPrinter = LoadPrinter();
        CurrentPrinter = OwnPrinter.get();
    }
    return *CurrentPrinter;
}

void SetProgramPrinter(TPrinter* printer)
{
    // Takes no ownership. After null, the next ProgramPrinter call loads a printer again.
    CurrentPrinter = printer;
}

void SetPrinterLibraryDir(const QString& dir)
{
    LibraryDir = dir;
}
