#include "app/AboutBox.h"
#include "app/FitResult.h"
#include "app/OptionDlg.h"
#include "app/PsetDlg.h"
#include "data/ArcOpenDlg.h"
#include "dialogs/EditDlg.h"
#include "dialogs/FormatFileDlg.h"
#include "dialogs/LegendWindow.h"
#include "dialogs/SelectWindow.h"
#include "dialogs/StListEdit.h"
#include "tests/app/MainFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace {

// What a window may take on a 1366 x 768 screen with a 32-pixel desktop panel, less the
// window manager's caption (30) and frame (4 each side).
constexpr int RoomWidth = 1366 - 8;
constexpr int RoomHeight = 768 - 32 - 30 - 8;

using DialogsFit = kvtest::MainWithModel;

// A window fits when the size its layout asks for (at least its minimum) fits the room, and
// at that size every button it shows lies wholly inside it.
void ExpectFits(QWidget& window, const char* name)
{
    SCOPED_TRACE(name);
    window.ensurePolished();
    if (window.layout() != nullptr)
        window.layout()->activate();
    const QSize hint =
        window.sizeHint().expandedTo(window.minimumSizeHint()).expandedTo(window.minimumSize());
    EXPECT_LE(hint.width(), RoomWidth);
    EXPECT_LE(hint.height(), RoomHeight);
    window.resize(hint);
    window.show();
    QCoreApplication::processEvents();
    // A fixed-size layout may have made it its own size: that is the size the user gets.
    EXPECT_LE(window.height(), RoomHeight);
    EXPECT_LE(window.width(), RoomWidth);
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&window))
            continue;
        const QRect r(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(window.rect().contains(r)) << button->text().toStdString() << " lies outside";
    }
    window.hide();
}

TEST_F(DialogsFit, EveryDialogKeepsItsButtonsOnA1366x768Screen)
{
    OpenCsv();
    {
        TOptionDlg dialog(*Form, Form->Project, Form->Actions, *Form, *Form, Form->Graph);
        dialog.FormActivate();
        ExpectFits(dialog, "option dialog");
        // Every page, as each option command opens it.
        for (int page = 0; page < dialog.PageControl1->count(); ++page) {
            dialog.PageControl1->setCurrentIndex(page);
            ExpectFits(dialog, qPrintable(dialog.PageControl1->tabText(page)));
        }
    }
    {
        TPrnSetDlg& dialog = *Form->Output.PrnSetDlg;
        ExpectFits(dialog, "print dialog");
        dialog.show();
        dialog.ButtonPreviewClick();
        ExpectFits(dialog, "print dialog with its preview");
        dialog.PanelPreviewClick();
    }
    {
        TEditDlg dialog(Form.get());
        for (int page = 0; page < EditPageCount; ++page) {
            dialog.SetActivePage(page);
            ExpectFits(dialog, qPrintable(QStringLiteral("parameter editor page %1").arg(page)));
        }
    }
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> others = {
        {"data-file format dialog", [this] { return std::make_unique<TFormatFileDlg>(Form.get()); }},
        {"line-list editor", [this] { return std::make_unique<TStListEditDlg>(Form.get()); }},
        {"about box", [this] { return std::make_unique<TAboutBox>(Form.get()); }},
        {"archive dialog", [this] { return std::make_unique<TArcOpenDlg>(Form.get()); }},
    };
    for (const auto& [name, make] : others) {
        std::unique_ptr<QWidget> dialog = make();
        ExpectFits(*dialog, name);
    }
}

// The fit-result window shows its "Clear at every drawing" box at its first width, not behind
// the tool bar's overflow button.
TEST_F(DialogsFit, FitResultShowsItsCheckBoxAtItsFirstWidth)
{
    TFormLSQ fit(Program.Settings.get());
    fit.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fit.CheckBoxClear->isVisible());
    const QRect box(fit.CheckBoxClear->mapTo(&fit, QPoint(0, 0)), fit.CheckBoxClear->size());
    EXPECT_TRUE(fit.rect().contains(box));
    EXPECT_LE(fit.width(), RoomWidth);
    fit.hide();
}

// The tool windows float at any size the user gives them; the smallest they allow fits.
TEST_F(DialogsFit, ToolWindowsAndTheMainWindowFitA1366x768Screen)
{
    OpenCsv();
    TSelectWindow select(*Model, nullptr);
    TAnnotations legend;
    TLegendWindow legendWindow(legend, nullptr);
    TFormLSQ fit(Program.Settings.get());
    for (QWidget* window : {static_cast<QWidget*>(&select), static_cast<QWidget*>(&legendWindow),
                            static_cast<QWidget*>(&fit), static_cast<QWidget*>(Form.get())}) {
        SCOPED_TRACE(window->objectName().toStdString());
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(least.width(), RoomWidth);
        EXPECT_LE(least.height(), RoomHeight);
    }
}

} // namespace
