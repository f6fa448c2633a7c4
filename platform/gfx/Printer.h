#pragma once

#include "platform/gfx/Canvas.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QPrinter;
class QWidget;

// Paper codes the printer takes (the system's paper numbers) and orientations.
inline constexpr int PaperA4 = 9;
inline constexpr int PaperA3 = 8;
inline constexpr int OrientPortrait = 1;
inline constexpr int OrientLandscape = 2;

// The printer the program prints on: a list of printers with a current one, per printer a
// paper, an orientation and a copy count that the next job uses, and the pages of a job drawn
// on a canvas in printer pixels. Tests put a fake in its place.
class TPrinter
{
public:
    virtual ~TPrinter() = default;

    virtual QStringList Printers() const = 0;
    // -1 when the system's default printer is the current one.
    virtual int PrinterIndex() const = 0;
    // An index outside the list means the default printer; the paper settings go back to the
    // driver's defaults.
    virtual void SetPrinterIndex(int index) = 0;

    // False when the printer keeps no settings to write (nothing is changed then).
    virtual bool HasSettings() const = 0;
    // paper 0 (or anything else) and orientation 0 (or anything else) leave the field as it
    // is; copies is always taken.
    virtual void SetPaper(int paper, int orientation, int copies) = 0;
    virtual int Paper() const = 0;
    virtual int Orientation() const = 0;
    virtual int Copies() const = 0;
    // How many times the program itself draws each page: the copy count where the output makes
    // no copies of its own (a PDF file), else 1.
    virtual int CopiesToDraw() const { return 1; }
    // The driver's own settings dialog on the current settings; false when cancelled.
    virtual bool ShowPropertiesDialog(QWidget* parent) = 0;
    // The name of the current printer as the list shows it; empty when it is the system's
    // default and the list does not name it.
    virtual QString PrinterName() const
    {
        const QStringList names = Printers();
        const int index = PrinterIndex();
        return index >= 0 && index < names.size() ? names[index] : QString();
    }
    // Whether the current printer makes a file: the program names it before a job and saves it
    // itself, as it saves every file, once the job has ended well.
    virtual bool PrintsToFile() const { return false; }
    // The file a file printer made of its last job that ended well, handed over once; empty
    // for other printers, after a job that failed or was aborted, and once taken.
    virtual QByteArray TakeDocument() { return {}; }

    // Page geometry in printer pixels.
    virtual int PixelsPerInchX() const = 0;
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    // The unprintable margins at the left and top.
    virtual QPoint PhysicalOffset() const = 0;
    virtual bool Monochrome() const = 0;

    // A job: false when it could not be begun (or the page not started).
    virtual bool BeginDoc(const QString& title) = 0;
    virtual bool NewPage() = 0;
    virtual bool EndDoc() = 0;
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;
    // The canvas of the current page; valid between BeginDoc and EndDoc.
    virtual TCanvas& Canvas() = 0;
};

// The name under which the list offers writing the pages to a PDF file. It is the last entry,
// after the system's printers, so printing works on a desktop without any printer installed.
extern const QString PdfPrinterName;

// How the program runs a printer's settings dialog modally (through its dialog seam); empty
// runs it with exec().
extern std::function<int(QDialog&)> PrinterDialogRunner;

// The program-wide printer, made on first use by the printing library beside the program
// (PrinterLibraryName), so that a start that prints nothing loads no printing support. Without
// that library the program has a printer that lists none and begins no job. Tests may set
// their own printer, which stays theirs.
TPrinter& ProgramPrinter();
void SetProgramPrinter(TPrinter* printer);
// The folder the printing library is loaded from; empty: the program's own folder.
void SetPrinterLibraryDir(const QString& dir);

inline constexpr const char* PrinterLibraryName = "libKurvexPrint.so";
// The library's one entry: a new printer on Qt's printing support whose settings dialog runs
// through `runDialog` (which must outlive the printer).
inline constexpr const char* PrinterFactoryName = "KurvexMakePrinter";
using TPrinterFactory = TPrinter* (*)(const std::function<int(QDialog&)>* runDialog);
