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
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QTabBar>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <map>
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

// Every dialog the program has, in each state a user meets it in (each page of a paged dialog,
// the print dialog with its preview), handed to `look` with a name.
void ForEachDialog(TFormMain& form, const std::function<void(QWidget&, const char*)>& look)
{
    {
        TOptionDlg dialog(form, form.Project, form.Actions, form, form, form.Graph);
        dialog.FormActivate();
        look(dialog, "option dialog");
        // Every page, as each option command opens it.
        for (int page = 0; page < dialog.PageControl1->count(); ++page) {
            dialog.PageControl1->setCurrentIndex(page);
            look(dialog, qPrintable(dialog.PageControl1->tabText(page)));
        }
    }
    {
        TPrnSetDlg& dialog = *form.Output.PrnSetDlg;
        look(dialog, "print dialog");
        dialog.show();
        dialog.ButtonPreviewClick();
        look(dialog, "print dialog with its preview");
        dialog.PanelPreviewClick();
        dialog.hide();
    }
    {
        TEditDlg dialog(&form);
        for (int page = 0; page < EditPageCount; ++page) {
            dialog.SetActivePage(page);
            look(dialog, qPrintable(QStringLiteral("parameter editor page %1").arg(page)));
        }
    }
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> others = {
        {"data-file format dialog", [&] { return std::make_unique<TFormatFileDlg>(&form); }},
        {"line-list editor", [&] { return std::make_unique<TStListEditDlg>(&form); }},
        {"about box", [&] { return std::make_unique<TAboutBox>(&form); }},
        {"archive dialog", [&] { return std::make_unique<TArcOpenDlg>(&form); }},
    };
    for (const auto& [name, make] : others) {
        std::unique_ptr<QWidget> dialog = make();
        look(*dialog, name);
    }
}

TEST_F(DialogsFit, EveryDialogKeepsItsButtonsOnA1366x768Screen)
{
    OpenCsv();
    ForEachDialog(*Form, ExpectFits);
}

// The accelerator keys a window offers as it is shown: each control's caption with its letter
// (buttons, boxes, group titles, labels that lead to a control, the tabs of its tab bars).
std::vector<std::pair<QString, QString>> Accelerators(QWidget& window)
{
    std::vector<std::pair<QString, QString>> keys;
    const auto add = [&](const QString& caption) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty())
            keys.emplace_back(key.toString(), caption);
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->window() != &window)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            add(group->title());
        else if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->buddy() != nullptr)
            add(label->text());
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    add(tabs->tabText(i));
    }
    return keys;
}

// Alt and a letter reaches one control of a dialog: two captions with the same letter would leave
// the second (the print dialog's Copy behind Copies and Current Tab) out of the keyboard's reach.
TEST_F(DialogsFit, NoTwoControlsOfADialogShareAnAcceleratorKey)
{
    OpenCsv();
    ForEachDialog(*Form, [](QWidget& window, const char* name) {
        SCOPED_TRACE(name);
        window.show();
        QCoreApplication::processEvents();
        std::map<QString, QStringList> byKey;
        for (const auto& [key, caption] : Accelerators(window))
            byKey[key].append(caption);
        for (const auto& [key, captions] : byKey)
            EXPECT_EQ(captions.size(), 1) << key.toStdString() << " is shared by " << captions.join(u" | ").toStdString();
        window.hide();
    });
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
