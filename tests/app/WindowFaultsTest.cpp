// The program's windows as a user meets them after start-up: what a new annotation, the
// window's placement and the editor's fields do right after the user's action, without a page
// change or a restart in between.
#include "tests/app/ProgramRun.h"
#include "tests/support/RemoteClient.h"

#include "app/Main.h"
#include "app/OptionDlg.h"
#include "controls/KvStrGrid.h"
#include "dialogs/SelectWindow.h"
#include "dialogs/EditDlg.h"
#include "dialogs/LegendWindow.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/support/ModelFixture.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDockWidget>
#include <QFontDialog>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

using kvtest::ProgramRun;

// Double click on a data row of the window's page, as the user does it.
void DoubleClickRow(TKvStrGrid& grid, int row)
{
    const TRect cell = grid.CellRect(1, row);
    const QPoint at((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

// An annotation added on the view can be used in the annotation window at once: the window
// shows the page of its kind, and that page takes the mouse (a double click opens the editor on
// the new row) without the user changing pages first.
TEST_F(ProgramRun, AnAddedAnnotationIsUsableAtOnceOnItsPage)
{
    Run([&](TFormMain& main) {
        main.Actions.ActionLegendWindow->trigger();
        TLegendWindow* window = AnnotationWindow;
        ASSERT_NE(window, nullptr);
        // The text page is shown while it has no row: it is disabled until a row comes.
        window->PageControl1->setCurrentIndex(int(TLegendKind::Text));
        QApplication::processEvents();
        ASSERT_FALSE(window->Grids[size_t(TLegendKind::Text)]->isEnabled());

        struct TCase
        {
            QAction* Add;
            TLegendKind Kind;
            int EditorPage;
        } cases[] = {
            {main.Actions.ActionAddText, TLegendKind::Text, epText},
            {main.Actions.ActionAddArrow, TLegendKind::Arrow, epArrow},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Add->objectName().toStdString());
            c.Add->trigger();
            DialogSeam::PushAnswer(mrOk); // the editor of the new annotation
            if (c.Kind == TLegendKind::Arrow) {
                QTest::mousePress(main.Image1, Qt::LeftButton, {}, QPoint(200, 200));
                QMouseEvent move(QEvent::MouseMove, QPoint(320, 260),
                                 main.Image1->mapToGlobal(QPoint(320, 260)), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QCoreApplication::sendEvent(main.Image1, &move);
                QTest::mouseRelease(main.Image1, Qt::LeftButton, {}, QPoint(320, 260));
            } else {
                QTest::mouseClick(main.Image1, Qt::LeftButton, {}, QPoint(200, 200));
            }
            QApplication::processEvents();
            ASSERT_EQ(DialogSeam::PendingAnswers(), 0) << "no annotation was added";

            EXPECT_EQ(window->PageControl1->currentIndex(), int(c.Kind));
            TKvStrGrid& grid = *window->Grids[size_t(c.Kind)];
            EXPECT_TRUE(grid.isEnabled());
            EXPECT_TRUE(grid.Options() & goRowSelect);

            const size_t shown = DialogSeam::Shown().size();
            DialogSeam::PushAnswer(mrCancel);
            DoubleClickRow(grid, 1);
            ASSERT_EQ(DialogSeam::Shown().size(), shown + 1) << "the double click opened no editor";
            EXPECT_EQ(main.EditServices.Editor().ActivePage(), c.EditorPage);
        }
    });
}

// The main window's placement as the settings file holds it after a start and its end.
QRect StoredMainBounds(const QString& iniPath)
{
    const TMemIniFile ini(iniPath);
    const QString main = QStringLiteral("main");
    return QRect(ini.ReadInteger(main, QStringLiteral("Left"), -99999),
                 ini.ReadInteger(main, QStringLiteral("Top"), -99999),
                 ini.ReadInteger(main, QStringLiteral("Width"), 0),
                 ini.ReadInteger(main, QStringLiteral("Height"), 0));
}

// The window comes back where it was: what the end stores is what the start restores, the same
// rectangle of the window (its client area), so start after start it does not move by its
// frame. A window manager frames the window only a moment after it shows, but every platform
// that reports a frame at all shows a mix of frame and client as a shift here.
TEST_F(ProgramRun, TheMainWindowStaysWhereItWasStartAfterStart)
{
    const QString iniPath = Dir.File(QStringLiteral("Kurvex.ini"));
    {
        TMemIniFile ini(iniPath);
        ini.WriteInteger(QStringLiteral("main"), QStringLiteral("Left"), 130);
        ini.WriteInteger(QStringLiteral("main"), QStringLiteral("Top"), 60);
        ini.WriteInteger(QStringLiteral("main"), QStringLiteral("Width"), 500);
        ini.WriteInteger(QStringLiteral("main"), QStringLiteral("Height"), 480);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const QRect first(130, 60, 500, 480);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        Run([&](TFormMain& main) {
            if (main.frameGeometry() == main.geometry())
                ADD_FAILURE() << "this platform reports no frame: the test cannot tell frame from client";
            EXPECT_EQ(main.geometry(), first);
        });
        EXPECT_EQ(StoredMainBounds(iniPath), first);
    }
}

// A stored place whose title bar would lie above the screen (as five starts of the climbing
// window left it) brings the whole frame back onto the screen; one on a monitor that is gone
// comes to the screen's corner.
TEST_F(ProgramRun, AStoredPlaceOffTheScreenBringsTheTitleBarBack)
{
    const QString iniPath = Dir.File(QStringLiteral("Kurvex.ini"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        int Left, Top;
    } cases[] = {{130, -20}, {130, -2}, {-5000, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Left << "," << c.Top);
        {
            TMemIniFile ini(iniPath);
            ini.WriteInteger(QStringLiteral("main"), QStringLiteral("Left"), c.Left);
            ini.WriteInteger(QStringLiteral("main"), QStringLiteral("Top"), c.Top);
            ini.WriteInteger(QStringLiteral("main"), QStringLiteral("Width"), 500);
            ini.WriteInteger(QStringLiteral("main"), QStringLiteral("Height"), 480);
            ASSERT_TRUE(ini.UpdateFile());
        }
        Run([&](TFormMain& main) {
            EXPECT_GE(main.frameGeometry().top(), screen.top());
            EXPECT_GE(main.frameGeometry().left(), screen.left());
            EXPECT_LT(main.geometry().top(), screen.top() + 100) << "moved further than needed";
        });
    }
}

// The X axis of the sample is a time axis: in its editor the user types a date and a time as
// they read, and OK keeps them; a text that is none of a number, a date or a time is refused
// with a message and the dialog stays open, so nothing of it reaches the graph.
TEST_F(ProgramRun, TheAxisEditorTakesDatesAndTimesAsTyped)
{
    Run([&](TFormMain& main) {
        QAction* item =
            kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"),
                                              QStringLiteral("&X Axis")});
        ASSERT_NE(item, nullptr);
        const int row = main.Project.Model().RowX;
        ASSERT_GE(row, 0);
        TStringGridModel& axes = kvtest::Writable(main.Project.Model(), TGraphTable::Axis);
        ASSERT_EQ(axes.Cells(TAxisRow::Kind, row), QStringLiteral("2"));

        auto type = [](QLineEdit* edit, const QString& text) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };

        // Typed as they read.
        QString typedPitch, typedMax;
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        QTimer::singleShot(0, &main, [&] {
            TEditDlg& dialog = main.EditServices.Editor();
            type(dialog.MaskEditPitch, QStringLiteral("12:00:00"));
            type(dialog.MaskEditMax, QStringLiteral("3/3/2026 00:00:00"));
            typedPitch = dialog.MaskEditPitch->text();
            typedMax = dialog.MaskEditMax->text();
            dialog.OKBtn->click();
            if (dialog.isVisible())
                dialog.reject();
        });
        item->trigger();
        EXPECT_EQ(typedPitch, QStringLiteral("12:00:00"));
        EXPECT_EQ(typedMax, QStringLiteral("3/3/2026 00:00:00"));
        // Stored as plain numbers, which every locale reads back the same.
        EXPECT_EQ(axes.Cells(TAxisRow::Pitch, row), QStringLiteral("0.5"));
        EXPECT_EQ(axes.Cells(TAxisRow::Max, row), QStringLiteral("46084"));
        EXPECT_DOUBLE_EQ(StrToValue(axes.Cells(TAxisRow::Pitch, row), -1, nullptr), 0.5);
        EXPECT_DOUBLE_EQ(StrToValue(axes.Cells(TAxisRow::Max, row), -1, nullptr),
                         StrToValue(QStringLiteral("2026-03-03"), -2, nullptr));
        EXPECT_TRUE(DialogSeam::ShownTexts().join(QString()).isEmpty()) << "a message came";

        // Not a value: refused, the editor stays open and the row keeps what it had.
        const QString minBefore = axes.Cells(TAxisRow::Min, row);
        bool stayedOpen = false;
        DialogSeam::PushAnswers({DialogSeam::ShowForReal, mrOk});
        QTimer::singleShot(0, &main, [&] {
            TEditDlg& dialog = main.EditServices.Editor();
            type(dialog.MaskEditMin, QStringLiteral("3/3/    :  :  /202"));
            dialog.OKBtn->click();
            stayedOpen = dialog.isVisible();
            dialog.reject();
        });
        item->trigger();
        EXPECT_TRUE(stayedOpen);
        QStringList messages = DialogSeam::ShownTexts();
        messages.removeAll(QString());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.front().contains(QStringLiteral("3/3/    :  :  /202")));
        EXPECT_EQ(axes.Cells(TAxisRow::Min, row), minBefore);
    });
}

// A font button of the option dialog changes the font at once, and Cancel keeps it: the graph
// shows it and the project counts it as a change to save.
TEST_F(ProgramRun, AFontChangedInTheOptionDialogSurvivesCancel)
{
    Run([&](TFormMain& main) {
        const int size = main.Project.DrawOption.TagFont.Size();
        main.Project.DiscardChanges();
        bool fontDialogSeen = false;
        DialogSeam::PushAnswers({DialogSeam::ShowForReal, DialogSeam::ShowForReal});
        QTimer::singleShot(0, &main, [&] {
            auto* dialog = dynamic_cast<TOptionDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QTimer::singleShot(0, &main, [&] {
                auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
                fontDialogSeen = fonts != nullptr;
                if (!fonts)
                    return;
                QFont chosen = fonts->currentFont();
                chosen.setPointSize(size + 5);
                fonts->setCurrentFont(chosen);
                fonts->accept();
            });
            dialog->Control<QToolButton>("SpeedButton6")->click(); // the tag font
            dialog->CancelBtn->click();
        });
        main.Actions.ActionOptionDlg->trigger();
        EXPECT_TRUE(fontDialogSeen);
        EXPECT_EQ(main.Project.DrawOption.TagFont.Size(), size + 5);
        EXPECT_TRUE(main.Project.Modified());
    });
}

// File > Re-open Data File reads a file again at once only when it changed since it was read: for
// an entry that is loaded and unchanged the user is asked, and No keeps the data the project
// holds. One that changed is read.
TEST_F(ProgramRun, ReopeningALoadedDataFileReadsItOnlyWhenItChanged)
{
    Run([&](TFormMain& main) {
        const QString csv = Dir.File(QStringLiteral("weather.csv"));
        ASSERT_GT(main.Project.File.DataFileHistory.Count(), 0);
        int entry = -1;
        for (int i = 0; i < main.Project.File.DataFileHistory.Count(); ++i)
            if (main.Project.File.DataFileHistory[i].endsWith(QStringLiteral("weather.csv")))
                entry = i;
        ASSERT_GE(entry, 0);
        TDoubleTbl* table = main.Project.Model().BlockTable(1);
        ASSERT_NE(table, nullptr);
        ASSERT_GT(table->GetRowCount(), 0);
        const int col = main.Project.Model().RowY[0];
        ASSERT_GE(col, 0);
        // What the project holds, told apart from what the file holds.
        table->SetValue(0, col, 12345.0);
        // The user is asked whether to read it again; No keeps what the project holds.
        DialogSeam::PushAnswer(mrNo);
        main.Actions.ActionReOpenData[size_t(entry)]->trigger();
        ASSERT_EQ(main.Project.Model().BlockTable(1)->GetValue(0, col), 12345.0)
            << "an unchanged file was read again";
        EXPECT_EQ(DialogSeam::ShownTexts().last(), QStringLiteral("weather.csv is already opened.\nRe-Open?"));

        // A copy put back with an older time is no change either.
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        DialogSeam::PushAnswer(mrNo);
        main.Actions.ActionReOpenData[size_t(entry)]->trigger();
        ASSERT_EQ(main.Project.Model().BlockTable(1)->GetValue(0, col), 12345.0);

        // The file is written again: the same entry reads it.
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        main.Actions.ActionReOpenData[size_t(entry)]->trigger();
        EXPECT_NE(main.Project.Model().BlockTable(1)->GetValue(0, col), 12345.0);
    });
}

// The file dialogs a menu command opens are titled with the command's caption as a title reads,
// without the menu's key marker ("Project Save &As..." showed its "&").
TEST_F(ProgramRun, FileDialogsAreTitledWithoutTheKeyMarker)
{
    Run([&](TFormMain& main) {
        const std::pair<QAction*, QString> cases[] = {
            {main.Actions.ActionFileOutput, QStringLiteral("File Output")},
            {main.Actions.ActionSaveAsKVX, QStringLiteral("Project Save As")},
        };
        for (const auto& [action, title] : cases) {
            SCOPED_TRACE(title.toStdString());
            FileChooserSeam::Reset();
            FileChooserSeam::PushAnswer({});
            action->trigger();
            ASSERT_EQ(FileChooserSeam::Asked().size(), 1u);
            EXPECT_EQ(FileChooserSeam::Asked().back().Title, title);
        }
    });
}

// A data file opened without a project asks for its format with Cancel disabled: Escape does
// not slip past that and end the dialog; OK makes the project.
TEST_F(ProgramRun, EscapeDoesNotAnswerTheNewProjectsFormatDialog)
{
    Run(
        [&](TFormMain& main) {
            const QString csv = Dir.Write(QStringLiteral("fresh.csv"), "t,u\r\n1,2\r\n3,4\r\n");
            bool stayedOpen = false;
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            QTimer::singleShot(0, &main, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                QTest::keyClick(dialog, Qt::Key_Escape);
                QApplication::processEvents();
                stayedOpen = dialog->isVisible();
                dialog->accept();
            });
            EXPECT_TRUE(main.Remote.OpenAnyFile(csv, false));
            EXPECT_TRUE(stayedOpen) << "Escape ended the dialog";
            EXPECT_TRUE(main.Project.IsOpen());
        },
        false);
}

// The status bar's readout of the pointer shows a time axis's date and time whole, and another
// project opened leaves nothing of the values read off the graph before.
TEST_F(ProgramRun, TheReadoutShowsWholeValuesAndGoesWithItsGraph)
{
    Run([&](TFormMain& main) {
        QLabel* x = main.StatusPanels[2];
        QLabel* y = main.StatusPanels[4];
        const QRect plot = main.Image1->rect();
        for (const QPoint at : {plot.center(), plot.center() + QPoint(40, 30)}) {
            QMouseEvent move(QEvent::MouseMove, at, main.Image1->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(main.Image1, &move);
        }
        ASSERT_FALSE(x->text().isEmpty());
        ASSERT_TRUE(x->text().contains(u':')) << x->text().toStdString(); // a time axis
        EXPECT_LE(x->fontMetrics().horizontalAdvance(x->text()), x->contentsRect().width())
            << x->text().toStdString();
        EXPECT_FALSE(y->text().isEmpty());

        const QString other = Dir.File(QStringLiteral("other.kvx"));
        ASSERT_TRUE(QFile::copy(Dir.File(QStringLiteral("sample.kvx")), other));
        DialogSeam::PushAnswer(mrNo);
        ASSERT_TRUE(main.Project.Open(other, false, false));
        EXPECT_TRUE(x->text().isEmpty()) << x->text().toStdString();
        EXPECT_TRUE(y->text().isEmpty()) << y->text().toStdString();
    });
}

// A project saved with the selection window on its Position page opens on that page, whichever
// page the window showed before, and the keys of that page work on it at once: a layout row
// copied with Ctrl+C goes onto another with Ctrl+V, without a page change in between.
TEST_F(ProgramRun, AProjectOpensOnTheSelectionPageItWasSavedOn)
{
    Run([&](TFormMain& main) {
        ASSERT_NE(SelectWindow, nullptr);
        TSelectWindow& window = *SelectWindow;
        window.PageControl1->setCurrentIndex(1); // the Block page
        QApplication::processEvents();
        ASSERT_EQ(main.Project.Model().StoredPage, 1);

        QFile sample(Dir.File(QStringLiteral("sample.kvx")));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        QByteArray text = sample.readAll();
        ASSERT_TRUE(text.contains("[Select Form]\r\nActivePage=0"));
        text.replace("[Select Form]\r\nActivePage=0", "[Select Form]\r\nActivePage=2");
        const QString onPosition = Dir.Write(QStringLiteral("position.kvx"), text);
        DialogSeam::PushAnswer(mrNo);
        ASSERT_TRUE(main.Project.Open(onPosition, false, false));
        QApplication::processEvents();

        EXPECT_EQ(main.Project.Model().StoredPage, 2);
        EXPECT_EQ(window.PageControl1->currentIndex(), 2);
        EXPECT_EQ(window.CurrentGrid(), window.StrGridPos);

        TKvStrGrid& layouts = *window.StrGridPos;
        ASSERT_GE(layouts.RowCount(), 4);
        const QString from = layouts.Rows(2).CommaText();
        ASSERT_NE(from, layouts.Rows(3).CommaText()) << "the two rows must differ for the paste to show";
        layouts.SetRow(2);
        window.KCopy->trigger();
        layouts.SetRow(3);
        window.KPaste->trigger();
        EXPECT_EQ(layouts.Rows(3).CommaText().toStdString(), from.toStdString()) << "the paste did nothing";
    });
}

// With the size "Fit Width" the page follows the view's width whatever changes it: the docked
// selection window closed, taken out or shown again leaves the window as it is, yet the page
// widens into the room it left (no grey band beside it) or narrows to the room that remains
// (not cut on the right). The drawing scale follows the page.
TEST_F(ProgramRun, AFitWidthPageFollowsTheViewWhenTheDockedWindowComesAndGoes)
{
    enum class TWidth
    {
        Wider,
        Narrower
    };
    struct TStep
    {
        const char* What;
        std::function<void(TFormMain&)> Do;
        TWidth Page;
    };
    const auto expectFitted = [](TFormMain& main) {
        const int client = main.ScrollBox1->viewport()->width();
        EXPECT_LE(main.Image1->width(), client);
        EXPECT_GE(main.Image1->width(), client - main.ScrollBox1->verticalScrollBar()->width() - 2);
        EXPECT_EQ(main.ScrollBox1->widget()->width(), main.Image1->width());
    };
    const auto fitted = [](TFormMain& main) {
        const int client = main.ScrollBox1->viewport()->width();
        return main.Image1->width() <= client &&
               main.Image1->width() >= client - main.ScrollBox1->verticalScrollBar()->width() - 2 &&
               main.ScrollBox1->widget()->width() == main.Image1->width();
    };
    const auto runSteps = [&](TFormMain& main, const std::vector<TStep>& steps) {
        ASSERT_EQ(main.ComboBoxSize->currentIndex(), 0);
        ASSERT_NE(SelectWindow, nullptr);
        kvtest::WaitUntil([&] { return fitted(main); });
        const QSize window = main.size();
        expectFitted(main);
        for (const TStep& step : steps) {
            SCOPED_TRACE(step.What);
            const int before = main.Image1->width();
            const double scaleBefore = main.View.DrawingScale;
            step.Do(main);
            // The dock area settles its room in more than one pass of the event loop.
            kvtest::WaitUntil([&] {
                const int now = main.Image1->width();
                return fitted(main) && (step.Page == TWidth::Wider ? now > before : now < before);
            });
            EXPECT_EQ(main.size(), window) << "the window itself changed size";
            expectFitted(main);
            if (step.Page == TWidth::Wider) {
                EXPECT_GT(main.Image1->width(), before);
                EXPECT_GT(main.View.DrawingScale, scaleBefore);
            } else {
                EXPECT_LT(main.Image1->width(), before);
                EXPECT_LT(main.View.DrawingScale, scaleBefore);
            }
        }
    };
    const QString iniPath = Dir.File(QStringLiteral("Kurvex.ini"));
    const auto startWith = [&](bool selectShown) {
        TMemIniFile ini(iniPath);
        ini.WriteInteger(QStringLiteral("main"), QStringLiteral("CanvasSize"), 0);
        ini.WriteBool(QStringLiteral("FormSelect"), QStringLiteral("Visible"), selectShown);
        ASSERT_TRUE(ini.UpdateFile());
    };

    startWith(true);
    Run([&](TFormMain& main) {
        ASSERT_TRUE(SelectWindow->isVisible());
        // A first start shows the window apart from the main window; docking it is the first step.
        ASSERT_TRUE(SelectWindow->isFloating());
        runSteps(main,
                 {
                     {"docked", [this](TFormMain&) { SelectWindow->setFloating(false); }, TWidth::Narrower},
                     {"closed", [this](TFormMain&) { SelectWindow->close(); }, TWidth::Wider},
                     {"shown again", [](TFormMain& m) { m.Actions.ActionSelectWindow->trigger(); },
                      TWidth::Narrower},
                     {"taken out", [this](TFormMain&) { SelectWindow->setFloating(true); }, TWidth::Wider},
                     {"docked again", [this](TFormMain&) { SelectWindow->setFloating(false); },
                      TWidth::Narrower},
                 });
    });

    startWith(false);
    Run([&](TFormMain& main) {
        ASSERT_FALSE(SelectWindow->isVisible());
        ASSERT_FALSE(SelectWindow->isFloating());
        runSteps(main, {{"shown after a start without it",
                         [](TFormMain& m) { m.Actions.ActionSelectWindow->trigger(); }, TWidth::Narrower}});
    });
}

} // namespace

namespace {

// The annotation window's "NoShow All" box shows the project opened, whichever the program
// showed before: the user who unticks it gets the annotations back, and the project keeps that.
TEST_F(ProgramRun, TheNoShowBoxShowsTheProjectOpened)
{
    QByteArray hidden = kvtest::FileBytes(Dir.File(QStringLiteral("sensors.kvx")));
    ASSERT_TRUE(hidden.contains("NoShow=0\r\nCount=3"));
    hidden.replace("NoShow=0\r\nCount=3", "NoShow=1\r\nCount=3");
    const QString hiding = Dir.Write(QStringLiteral("hiding.kvx"), hidden);
    Run([&](TFormMain& main) {
        QCheckBox& box = *AnnotationWindow->CheckBoxNoShowLg;
        ASSERT_FALSE(box.isChecked());
        const struct
        {
            const char* Name;
            QString Path;
            bool NoShow;
        } opened[] = {{"hiding", hiding, true}, {"showing", Dir.File(ProjectName), false}};
        for (const auto& o : opened) {
            SCOPED_TRACE(o.Name);
            ASSERT_TRUE(main.Remote.HandleCopyData(1001, kvtest::Utf16(o.Path)));
            EXPECT_EQ(main.Project.Annotations().NoShow, o.NoShow);
            EXPECT_EQ(box.isChecked(), o.NoShow);
            EXPECT_FALSE(main.Project.Modified()) << "showing the value opened is no change";
        }
        ASSERT_TRUE(main.Remote.HandleCopyData(1001, kvtest::Utf16(hiding)));
        box.click();
        EXPECT_FALSE(main.Project.Annotations().NoShow);
        EXPECT_TRUE(main.Project.Modified());
    });
}

} // namespace
