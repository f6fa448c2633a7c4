// Printing as the program does it after its real start: the printer is the one the printing
// library beside the program makes on first use (no test printer is put in its place).
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "app/PsetDlg.h"
#include "platform/gfx/Printer.h"
#include "platform/print/QtPrinter.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

using kvtest::ProgramRun;

// The menu's Print opens the print dialog on the program's own printer. On a desktop without
// printers the list offers only the PDF file; the dialog's Properties opens the printer's page
// setup through the program's dialog seam, its Preview draws the page, and Print asks for the
// file's name and writes the page there.
TEST_F(ProgramRun, PrintPreviewAndPrinterSetupReachTheProgramsPrinter)
{
    SetProgramPrinter(nullptr);
    TQtPrinter::SystemPrinters = [] { return QStringList(); };
    const QString pdf = Dir.File(QStringLiteral("printed.pdf"));
    QStringList listed;
    bool previewDrawn = false;
    std::vector<TShownDialog> shown;
    Run([&](TFormMain& main) {
        QAction* print =
            kvtest::MenuItem(main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&Print...")});
        ASSERT_NE(print, nullptr);
        // The print dialog opens for real; the page setup it opens is answered by the seam.
        DialogSeam::PushAnswers({DialogSeam::ShowForReal, mrOk});
        FileChooserSeam::PushAnswer({pdf});
        QTimer::singleShot(0, &main, [&] {
            TPrnSetDlg* dialog = dynamic_cast<TPrnSetDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "the print dialog is not open";
                return;
            }
            for (int i = 0; i < dialog->ComboBox1->count(); ++i)
                listed.append(dialog->ComboBox1->itemText(i));
            dialog->ButtonProperty->click();
            dialog->ButtonPreview->click();
            previewDrawn = !dialog->ImagePreview->pixmap().isNull();
            dialog->OKBtn->click();
        });
        print->trigger();
        shown = DialogSeam::Shown();
    });
    TQtPrinter::SystemPrinters = nullptr;

    EXPECT_EQ(listed, QStringList{PdfPrinterName});
    EXPECT_TRUE(previewDrawn);
    // The print dialog, then the printer's own page setup from its Properties.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].Caption, QStringLiteral("Printer Setting Dialog"));
    EXPECT_TRUE(shown[1].Scripted);
    EXPECT_NE(shown[1].Caption, shown[0].Caption);
    ASSERT_EQ(FileChooserSeam::Asked().size(), 1u);
    EXPECT_EQ(FileChooserSeam::Asked().front().FileName, QStringLiteral("sample.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 1);
}

} // namespace
