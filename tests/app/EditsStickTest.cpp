// What a user types or chooses in the program's windows is kept: an equation typed into the
// selection window is drawn and saved without another equation being chosen first.
#include "tests/app/ProgramRun.h"

#include "app/FileChooser.h"
#include "app/Main.h"
#include "app/OptionDlg.h"
#include "controls/KvStrGrid.h"
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "dialogs/EditDlg.h"
#include "dialogs/SelectWindow.h"
#include "platform/ui/GridModel.h"
#include "select/DrawOption.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/support/ModelFixture.h"

#include <QDockWidget>
#include <QFontDialog>
#include <QPushButton>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

using kvtest::ProgramRun;

TSelectWindow* SelectWindowOf(TFormMain& main)
{
    for (QDockWidget* dock : main.findChildren<QDockWidget*>()) {
        if (auto* window = dynamic_cast<TSelectWindow*>(dock))
            return window;
    }
    return nullptr;
}

// The line of the saved project that holds `key`, empty when there is none.
QString SavedLine(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(key + u'='))
            return line.trimmed();
    }
    return QString();
}

// Row A feeds Y2 (the key "2" on the axis table, as the user gives it), and an equation is
// typed into the box: the user's next step takes it, whichever step that is.
class TypedEquation
{
public:
    explicit TypedEquation(TFormMain& main) : Main(main), Select(*SelectWindowOf(main)), Model(main.Project.Model())
    {
        // The keyboard focus moves only within the active window.
        QApplication::setActiveWindow(&main);
        Select.PageControl1->setCurrentIndex(0);
        Select.FormActivate();
        Select.StrGridAxis->SetRow(0);
        Select.StrGridAxis->setFocus();
        QTest::keyClick(Select.StrGridAxis, Qt::Key_2);
    }
    void Type(const QString& text)
    {
        Select.EditUserEqu->setFocus();
        Select.EditUserEqu->selectAll();
        QTest::keyClicks(Select.EditUserEqu, text);
    }
    // Equation A's column in the first block, row `row`.
    double Computed(int row) const
    {
        const TDoubleTbl* table = Model.BlockTable(1);
        return table != nullptr ? table->GetValue(row, 0) : MissingValue;
    }
    TFormMain& Main;
    TSelectWindow& Select;
    TGraphModel& Model;
};

// The sample's first rows: temperatures 7.8 and 6.2, which panel 2 shows in Fahrenheit once
// the equation is taken, and no longer as the row numbers 1, 2, ...
TEST_F(ProgramRun, ATypedEquationIsDrawnByReDrawAndKeptBySave)
{
    Run([&](TFormMain& main) {
        ASSERT_NE(SelectWindowOf(main), nullptr);
        TypedEquation user(main);
        ASSERT_EQ(user.Model.RowY[1], 0) << "row A feeds Y2";
        ASSERT_DOUBLE_EQ(user.Computed(0), 1.0);

        user.Type(QStringLiteral("%3*1.8+32"));
        main.Actions.ActionDraw->trigger();
        EXPECT_TRUE(main.View.GraphValid);
        EXPECT_DOUBLE_EQ(user.Computed(0), 7.8 * 1.8 + 32);
        EXPECT_DOUBLE_EQ(user.Computed(1), 6.2 * 1.8 + 32);
        // Panel 2's axis ranges over the Fahrenheit values, not over 25 rows.
        EXPECT_GE(StrToValue(user.Model.StrGridAxis->Cells(TAxisRow::Min, 0), 0, nullptr), 40.0);
        EXPECT_LE(StrToValue(user.Model.StrGridAxis->Cells(TAxisRow::Max, 0), 0, nullptr), 80.0);

        ASSERT_TRUE(main.Actions.ActionSaveKVX->isEnabled());
        main.Actions.ActionSaveKVX->trigger();
        const QString project = Dir.File(QStringLiteral("sample.kvx"));
        EXPECT_EQ(SavedLine(project, QStringLiteral("UserEqu0")), QStringLiteral("UserEqu0=%3*1.8+32"));

        // Typed and saved with nothing drawn in between: the file holds what the box shows.
        user.Type(QStringLiteral("max(%3,10)"));
        ASSERT_TRUE(main.Actions.ActionSaveKVX->isEnabled()) << "typing is a change to save";
        main.Actions.ActionSaveKVX->trigger();
        EXPECT_EQ(SavedLine(project, QStringLiteral("UserEqu0")), QStringLiteral("UserEqu0=max(%3,10)"));
        EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled());
        // The comma parts the function's arguments: the first rows are below 10.
        EXPECT_DOUBLE_EQ(user.Computed(0), 10.0);
    });
}

// An equation typed with blanks at its ends is saved as typed, and the project opened again
// through File > Open Project shows it so in the box and computes it as before.
TEST_F(ProgramRun, AnEquationTypedWithBlanksAtItsEndsComesBackAsTyped)
{
    Run([&](TFormMain& main) {
        ASSERT_NE(SelectWindowOf(main), nullptr);
        const QString typed = QStringLiteral("  %3*1.8+32 ");
        {
            TypedEquation user(main);
            user.Type(typed);
            main.Actions.ActionDraw->trigger();
            ASSERT_DOUBLE_EQ(user.Computed(0), 7.8 * 1.8 + 32);
        }
        const QString project = Dir.File(QStringLiteral("typed.kvx"));
        FileChooserSeam::PushAnswer({project});
        main.Actions.ActionSaveAsKVX->trigger();
        ASSERT_EQ(main.Project.File.Path(), project);
        EXPECT_EQ(SavedLine(project, QStringLiteral("UserEqu0")).toStdString(), "UserEqu0=\"  %3*1.8+32 \"");

        ASSERT_NO_FATAL_FAILURE(ReopenThroughTheMenu(main, project, 2));
        TSelectWindow& select = *SelectWindowOf(main);
        select.PageControl1->setCurrentIndex(0);
        select.FormActivate();
        select.StrGridAxis->SetRow(0);
        EXPECT_EQ(main.Project.Model().UserEqu[0].toStdString(), typed.toStdString());
        EXPECT_EQ(select.EditUserEqu->text().toStdString(), typed.toStdString());
        const TDoubleTbl* table = main.Project.Model().BlockTable(1);
        ASSERT_NE(table, nullptr);
        EXPECT_DOUBLE_EQ(table->GetValue(0, 0), 7.8 * 1.8 + 32);
        EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled()) << "opened as saved";
    });
}

// Enter and the focus leaving the box (Tab) take the equation as well; one that gives no number
// says why on the status bar, and so does the drawing of the panel it feeds.
TEST_F(ProgramRun, EnterOrTabTakesTheEquationAndABrokenOneSaysWhy)
{
    Run([&](TFormMain& main) {
        TypedEquation user(main);
        user.Type(QStringLiteral("%3+100"));
        QTest::keyClick(user.Select.EditUserEqu, Qt::Key_Return);
        EXPECT_EQ(user.Model.UserEqu[0], QStringLiteral("%3+100"));
        EXPECT_DOUBLE_EQ(user.Computed(0), 107.8);

        user.Type(QStringLiteral("max(%3,10"));
        EXPECT_EQ(user.Model.UserEqu[0], QStringLiteral("%3+100")) << "not taken while being typed";
        ASSERT_TRUE(user.Select.EditUserEqu->hasFocus());
        QTest::keyClick(user.Select.EditUserEqu, Qt::Key_Tab);
        EXPECT_FALSE(user.Select.EditUserEqu->hasFocus());
        EXPECT_EQ(user.Model.UserEqu[0], QStringLiteral("max(%3,10"));
        EXPECT_TRUE(main.StatusPanels[0]->text().startsWith(
            QStringLiteral("Equation A \"max(%3,10\" gives no number: it cannot be computed: row 1 reads")))
            << main.StatusPanels[0]->text().toStdString();

        DialogSeam::PushAnswer(mrOk);
        main.Actions.ActionDraw->trigger();
        EXPECT_TRUE(main.statusBar()->currentMessage().contains(QStringLiteral("Equation A \"max(%3,10\"")))
            << main.statusBar()->currentMessage().toStdString();
    });
}

// A row step of the axis editor ("Save and Next Line", "Save and Before Line", Ctrl+PageDown)
// saves the row as OK does, so it refuses what OK refuses: the message, and the editor stays on
// the row with the row as it was. A limit that reads as a value is saved by the step.
TEST_F(ProgramRun, AnAxisRowStepRefusesWhatOKRefuses)
{
    Run([&](TFormMain& main) {
        QAction* item =
            kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"),
                                              QStringLiteral("&X Axis")});
        ASSERT_NE(item, nullptr);
        TStringGridModel& axes = kvtest::Writable(main.Project.Model(), TGraphTable::Axis);
        const int row = main.Project.Model().RowX;
        ASSERT_GE(row, 6);
        const QString max = axes.Cells(TAxisRow::Max, row);
        const QString project = Dir.File(QStringLiteral("sample.kvx"));
        const std::function<void(TEditDlg&)> steps[] = {
            [](TEditDlg& dialog) { dialog.ActionNextItem->trigger(); },
            [](TEditDlg& dialog) { dialog.ActionBeforeItem->trigger(); },
            [](TEditDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_PageDown, Qt::ControlModifier); },
        };
        for (const auto& step : steps) {
            DialogSeam::Reset();
            int stayedOn = -1;
            QString shownMax;
            DialogSeam::PushAnswers({DialogSeam::ShowForReal, mrOk});
            QTimer::singleShot(0, &main, [&] {
                TEditDlg& dialog = main.EditServices.Editor();
                QApplication::setActiveWindow(&dialog);
                dialog.MaskEditMax->setFocus();
                dialog.MaskEditMax->selectAll();
                QTest::keyClicks(dialog.MaskEditMax, QStringLiteral("tomorrow"));
                step(dialog);
                stayedOn = main.Project.Model().CurrentRow(TGraphTable::Axis);
                shownMax = dialog.MaskEditMax->text();
                dialog.reject();
            });
            item->trigger();
            EXPECT_EQ(stayedOn, row);
            EXPECT_EQ(shownMax, QStringLiteral("tomorrow"));
            QStringList messages = DialogSeam::ShownTexts();
            messages.removeAll(QString());
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages.front(), QStringLiteral("\"tomorrow\" is not a number, a date or a time."));
            EXPECT_EQ(axes.Cells(TAxisRow::Max, row), max);
        }
        // Nothing refused was saved either.
        DialogSeam::Reset();
        main.Project.Edit(TDocumentEdit::Made(QStringLiteral("a change")));
        main.Actions.ActionSaveKVX->trigger();
        EXPECT_FALSE(SavedLine(project, QString::number(row)).contains(QStringLiteral("tomorrow")));

        // A value the check takes goes with the step, and the editor moves on.
        int movedTo = -1;
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        QTimer::singleShot(0, &main, [&] {
            TEditDlg& dialog = main.EditServices.Editor();
            dialog.MaskEditPitch->setFocus();
            dialog.MaskEditPitch->selectAll();
            QTest::keyClicks(dialog.MaskEditPitch, QStringLiteral("12:00:00"));
            dialog.ActionNextItem->trigger();
            movedTo = main.Project.Model().CurrentRow(TGraphTable::Axis);
            dialog.reject();
        });
        item->trigger();
        EXPECT_EQ(movedTo, row + 1);
        EXPECT_DOUBLE_EQ(StrToValue(axes.Cells(TAxisRow::Pitch, row), -1, nullptr), 0.5);
    });
}

// Every font button opens the chooser on the font as it is, and OK without a change keeps the
// font's family, size, weight and slant: a plain font is not offered as the family's first face
// (DejaVu Sans lists "Oblique" first), a bold one stays bold, an italic one italic. The buttons
// of the axis, block and text pages of the editor and of the option dialog, each opened where
// the user opens it.
TEST_F(ProgramRun, EveryFontButtonOffersTheFontAsItIs)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        TGraphModel& model = main.Project.Model();
        TAnnotations& legend = main.Project.Annotations();
        TDrawOption& options = main.Project.DrawOption;
        // The text "10 kΩ at 25 °C", plain DejaVu Sans 12.
        const int textRow = 2;
        ASSERT_EQ(legend.StrGridText->Cells(TLegendTextRow::Text, textRow), QStringLiteral("10 kΩ at 25 °C"));
        ASSERT_EQ(legend.TextFont(textRow).Name(), QStringLiteral("DejaVu Sans"));
        ASSERT_EQ(legend.TextFont(textRow).Size(), 12);
        ASSERT_EQ(legend.TextFont(textRow).Style(), 0);
        QAction* axisItem =
            kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"),
                                              QStringLiteral("&X Axis")});
        ASSERT_NE(axisItem, nullptr);
        TSelectWindow* select = SelectWindowOf(main);
        ASSERT_NE(select, nullptr);

        // Opens the dialog of a button as the user does; the button is pressed in it.
        const auto inEditor = [&main](QToolButton* TEditDlg::*button) {
            return [&main, button] { (main.EditServices.Editor().*button)->click(); };
        };
        const struct
        {
            const char* button;
            TFont* font;
            std::function<void()> open;
            std::function<void()> press;
            int dialogs; // dialogs shown for real: the one with the button, the chooser
        } buttons[] = {
            {"axis title", &options.AxisFont, [&] { axisItem->trigger(); }, inEditor(&TEditDlg::SpeedButton5), 2},
            {"axis scale", &options.ScaleFont, [&] { axisItem->trigger(); }, inEditor(&TEditDlg::SpeedButton4), 2},
            {"block list", &options.BlockFont,
             [&] {
                 select->PageControl1->setCurrentIndex(1);
                 select->FormActivate();
                 model.SetCurrentRow(TGraphTable::Block, 1);
                 select->PropertyClick();
             },
             inEditor(&TEditDlg::SpeedButton1), 2},
            {"block tag", &options.TagFont,
             [&] {
                 select->PageControl1->setCurrentIndex(1);
                 select->FormActivate();
                 model.SetCurrentRow(TGraphTable::Block, 1);
                 select->PropertyClick();
             },
             inEditor(&TEditDlg::SpeedButton3), 2},
            {"annotation text", &legend.TextFont(textRow),
             [&] { legend.EditLegendRow(TLegendKind::Text, textRow); }, inEditor(&TEditDlg::SpeedButton2), 2},
            {"option dialog", &options.TagFont, [&] { main.Actions.ActionOptionDlg->trigger(); },
             [] {
                 auto* dialog = dynamic_cast<TOptionDlg*>(QApplication::activeModalWidget());
                 if (dialog != nullptr)
                     dialog->Control<QToolButton>("SpeedButton6")->click();
             },
             2},
        };
        const struct
        {
            const char* name;
            TFontStyles style;
        } fonts[] = {{"bold", fsBold}, {"italic", fsItalic}, {"plain", 0}}; // plain last: the save below

        for (const auto& b : buttons) {
            for (const auto& f : fonts) {
                SCOPED_TRACE(std::string(b.button) + ", " + f.name);
                TFont& font = *b.font;
                font.SetName(QStringLiteral("DejaVu Sans"));
                font.SetSize(12);
                font.SetStyle(f.style);
                const TFont before = font;
                DialogSeam::Reset();
                DialogSeam::PushAnswers({DialogSeam::ShowForReal, DialogSeam::ShowForReal});
                bool chooserSeen = false;
                QFont offered;
                QTimer::singleShot(0, &main, [&] {
                    QWidget* dialog = QApplication::activeModalWidget();
                    QTimer::singleShot(0, &main, [&] {
                        auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
                        chooserSeen = chooser != nullptr;
                        if (chooser == nullptr)
                            return;
                        offered = chooser->currentFont();
                        chooser->accept();
                    });
                    b.press();
                    // The dialog with the button closes with OK.
                    if (auto* editor = dynamic_cast<TEditDlg*>(dialog))
                        editor->OKBtn->click();
                    else if (auto* option = dynamic_cast<TOptionDlg*>(dialog))
                        option->OKBtn->click();
                    if (dialog != nullptr && dialog->isVisible())
                        dialog->close();
                });
                b.open();
                ASSERT_TRUE(chooserSeen);
                EXPECT_EQ(offered.family(), QStringLiteral("DejaVu Sans"));
                EXPECT_EQ(offered.pointSize(), 12);
                EXPECT_EQ(offered.bold(), (f.style & fsBold) != 0) << offered.styleName().toStdString();
                EXPECT_EQ(offered.italic(), (f.style & fsItalic) != 0) << offered.styleName().toStdString();
                EXPECT_TRUE(font == before) << font.Name().toStdString() << " " << font.Size() << " "
                                            << int(font.Style());
            }
        }

        // The text, plain once more and taken through the chooser and the editor with OK, OK, is
        // saved plain.
        DialogSeam::Reset();
        main.Actions.ActionSaveKVX->setEnabled(true);
        main.Actions.ActionSaveKVX->trigger();
        EXPECT_EQ(SavedLine(Dir.File(QStringLiteral("sensors.kvx")), QStringLiteral("FontStyle2")),
                  QStringLiteral("FontStyle2="));
    });
}

// The editor on an existing annotation walks the rows with Before and Next and their keys; on
// a row just added the steps are hidden, and they come back for the next existing row.
TEST_F(ProgramRun, AnExistingAnnotationRowStepsAndANewOneDoesNot)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        TAnnotations& legend = main.Project.Annotations();
        TStringGridModel& texts = kvtest::Writable(legend, TLegendKind::Text);
        ASSERT_GE(texts.RowCount(), 3);
        struct
        {
            bool beforeShown = false, nextShown = false;
            int afterKey = -1, afterNext = -1, afterBefore = -1;
        } seen;
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        QTimer::singleShot(0, &main, [&] {
            TEditDlg& dialog = main.EditServices.Editor();
            QApplication::setActiveWindow(&dialog);
            seen.beforeShown = dialog.ActionBeforeItem->isVisible() && dialog.ToolButtonFwd->isVisible();
            seen.nextShown = dialog.ActionNextItem->isVisible() && dialog.ToolButtonNext->isVisible();
            QTest::keyClick(&dialog, Qt::Key_PageDown, Qt::ControlModifier);
            seen.afterKey = legend.CurrentRow(TLegendKind::Text);
            dialog.ToolButtonFwd->click();
            seen.afterBefore = legend.CurrentRow(TLegendKind::Text);
            dialog.ToolButtonNext->click();
            seen.afterNext = legend.CurrentRow(TLegendKind::Text);
            dialog.reject();
        });
        legend.EditLegendRow(TLegendKind::Text, 1);
        EXPECT_TRUE(seen.beforeShown);
        EXPECT_TRUE(seen.nextShown);
        EXPECT_EQ(seen.afterKey, 2);
        EXPECT_EQ(seen.afterBefore, 1);
        EXPECT_EQ(seen.afterNext, 2);

        // A row just added: no steps.
        bool stepsShown = true;
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        QTimer::singleShot(0, &main, [&] {
            TEditDlg& dialog = main.EditServices.Editor();
            stepsShown = dialog.ActionBeforeItem->isVisible() || dialog.ActionNextItem->isVisible();
            dialog.OKBtn->click();
        });
        ASSERT_TRUE(legend.AddLegendText(1000, 1000));
        EXPECT_FALSE(stepsShown);

        // The next existing row has them again.
        stepsShown = false;
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        QTimer::singleShot(0, &main, [&] {
            TEditDlg& dialog = main.EditServices.Editor();
            stepsShown = dialog.ActionBeforeItem->isVisible() && dialog.ActionNextItem->isVisible();
            dialog.reject();
        });
        legend.EditLegendRow(TLegendKind::Text, 1);
        EXPECT_TRUE(stepsShown);
    });
}

// Walking the block rows in the editor repaints each block's node in the selection window's
// tree as the row is left, so the tree shows the style just saved.
TEST_F(ProgramRun, WalkingTheBlockRowsRepaintsTheirTreeNodes)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        TSelectWindow* select = SelectWindowOf(main);
        ASSERT_NE(select, nullptr);
        TGraphModel& model = main.Project.Model();
        ASSERT_GE(model.StrGridBlock->RowCount(), 3);
        select->show();
        select->PageControl1->setCurrentIndex(1);
        select->FormActivate();
        if (!select->TreeShown())
            select->ToolButtonBlkStyleClick();
        ASSERT_TRUE(select->TreeShown());
        QApplication::processEvents();
        auto* node = select->BlockNode(1);
        ASSERT_NE(node, nullptr);
        const QRect nodeRect = select->NodeRect(node);
        ASSERT_FALSE(nodeRect.isEmpty());

        // The parts of the tree painted, from the step on.
        struct TPaints : QObject
        {
            QRegion Painted;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    Painted += static_cast<QPaintEvent*>(event)->region();
                return false;
            }
        } paints;
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        QTimer::singleShot(0, &main, [&] {
            TEditDlg& dialog = main.EditServices.Editor();
            QApplication::processEvents();
            select->TreeView1->viewport()->installEventFilter(&paints);
            dialog.ActionNextItem->trigger();
            QApplication::processEvents();
            select->TreeView1->viewport()->removeEventFilter(&paints);
            dialog.reject();
        });
        model.SetCurrentRow(TGraphTable::Block, 1);
        select->PropertyClick();
        EXPECT_TRUE(paints.Painted.intersects(nodeRect));
    });
}

} // namespace
