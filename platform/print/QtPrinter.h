#pragma once

#include "platform/gfx/Printer.h"

class QPrinter;

// The program's printer on Qt's printing support. The list's last entry makes a PDF file instead
// of printing: its pages are made in memory and handed over when the job has ended well
// (TakeDocument), for the program to save as it saves every file; no file is opened here.
class TQtPrinter : public TPrinter
{
public:
    // The settings dialog runs through `runDialog` when it is given and not empty, else with
    // exec().
    explicit TQtPrinter(const std::function<int(QDialog&)>* runDialog = nullptr);
    ~TQtPrinter() override;

    // The system's printers followed by the PDF entry.
    QStringList Printers() const override;
    // The system's printers; tests put their own list here.
    static inline std::function<QStringList()> SystemPrinters;
    QString PrinterName() const override;
    bool PrintsToFile() const override;
    QByteArray TakeDocument() override;
    // Without a system printer the default is the PDF entry, and the list shows it chosen.
    int PrinterIndex() const override;
    void SetPrinterIndex(int index) override;
    bool HasSettings() const override { return true; }
    void SetPaper(int paper, int orientation, int copies) override;
    int Paper() const override;
    int Orientation() const override;
    int Copies() const override;
    int CopiesToDraw() const override;
    bool ShowPropertiesDialog(QWidget* parent) override;
    int PixelsPerInchX() const override;
    int PageWidth() const override;
    int PageHeight() const override;
    QPoint PhysicalOffset() const override;
    bool Monochrome() const override;
    bool BeginDoc(const QString& title) override;
    bool NewPage() override;
    bool EndDoc() override;
    void Abort() override;
    bool Printing() const override;
    TCanvas& Canvas() override { return m_canvas; }

    QPrinter& Device() { return *m_printer; }

private:
    void MakePrinter();

    const std::function<int(QDialog&)>* m_runDialog = nullptr;
    int m_index = -1;
    std::unique_ptr<QPrinter> m_printer;
    // The job of a file printer, while it runs.
    struct TFileJob;
    std::unique_ptr<TFileJob> m_fileJob;
    // The file of the last job that ended well, until taken.
    QByteArray m_document;
    std::unique_ptr<class QPainter> m_painter;
    std::unique_ptr<class TPainterDevice> m_device;
    TCanvas m_canvas;
};

// The printing library's entry (PrinterFactoryName).
extern "C" TPrinter* KurvexMakePrinter(const std::function<int(QDialog&)>* runDialog);
