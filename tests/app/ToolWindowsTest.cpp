#include "app/FitResult.h"
#include "app/Main.h"
#include "app/ToolWindows.h"
#include "common/MessageDlg.h"
#include "dialogs/EditDlg.h"
#include "dialogs/EditWidgets.h"
#include "dialogs/SelectWindow.h"
#include "platform/ui/GridModel.h"
#include "common/IniPlacement.h"
#include "controls/ResizeDockSite.h"
#include "platform/rtl/IniFile.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

void Settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// One run of the program's windows on a settings file: the models, the main window and its
// tool windows made and shown as the program does, then closed the normal way, which writes
// the settings file.
class ToolWindowRuns : public ::testing::Test
{
protected:
    struct TRun
    {
        TFormMain& Main;
        TToolWindows& Tools;
        TDockSiteServices* SiteOf(const QDockWidget& form) const { return HostDockSite(form); }
    };

    void Run(const std::function<void(TRun&)>& body)
    {
        const kvtest::ProgramEnvironment program(Dir);
        {
            {
                TFormMain main(program.Settings.get());
                main.CommandLine.clear();
                {
                    TToolWindows tools(main);
                    main.resize(1000, 700);
                    main.show();
                    Settle();
                    TRun run{main, tools};
                    body(run);
                    Settle();
                    ASSERT_TRUE(main.FormCloseQuery());
                }
            }
        }
    }

    kvtest::TempDir Dir;
};

// Which site holds each tool window, and whether it is shown, is what the next start finds.
TEST_F(ToolWindowRuns, DockingSurvivesCloseAndRestart)
{
    Run([](TRun& r) {
        // A first start: the selection window docked on the right and shown, the others
        // hidden.
        EXPECT_EQ(r.SiteOf(r.Tools.Select), r.Main.ResizeDockSiteR);
        EXPECT_FALSE(r.Tools.Select.isHidden());
        EXPECT_TRUE(r.Tools.Legend.isHidden());
        EXPECT_TRUE(r.Main.FormLSQ->isHidden());
        EXPECT_TRUE(r.Main.Actions.ActionEnabledDocking->isChecked());

        r.Main.ResizeDockSiteL->ManualDock(r.Tools.Legend, nullptr, TAlign::alClient);
        r.Main.Tools.ShowLegendWindow();
        r.Main.ResizeDockSiteB->ManualDock(*r.Main.FormLSQ, nullptr, TAlign::alClient);
        r.Main.Actions.ActionLSQresult->trigger();
    });
    Run([](TRun& r) {
        EXPECT_EQ(r.SiteOf(r.Tools.Select), r.Main.ResizeDockSiteR);
        EXPECT_EQ(r.SiteOf(r.Tools.Legend), r.Main.ResizeDockSiteL);
        EXPECT_EQ(r.SiteOf(*r.Main.FormLSQ), r.Main.ResizeDockSiteB);
        for (QWidget* form : {static_cast<QWidget*>(&r.Tools.Select), static_cast<QWidget*>(&r.Tools.Legend),
                              static_cast<QWidget*>(r.Main.FormLSQ.get())})
            EXPECT_FALSE(form->isHidden()) << form->objectName().toStdString();
        EXPECT_TRUE(r.Main.ResizeDockSiteL->IsOpen());
        EXPECT_TRUE(r.Main.ResizeDockSiteB->IsOpen());

        // Taken out again: the selection window floats, the fit results are closed while
        // docked.
        r.Tools.Select.setFloating(true);
        r.Tools.Select.move(140, 90);
        r.Main.FormLSQ->close();
    });
    QPoint selectPlace;
    Run([&selectPlace](TRun& r) {
        EXPECT_TRUE(r.Tools.Select.isFloating());
        EXPECT_EQ(r.SiteOf(r.Tools.Select), nullptr);
        EXPECT_FALSE(r.Tools.Select.isHidden());
        selectPlace = r.Tools.Select.pos();
        EXPECT_EQ(r.SiteOf(r.Tools.Legend), r.Main.ResizeDockSiteL);
        EXPECT_TRUE(r.Main.FormLSQ->isHidden());
        EXPECT_FALSE(r.Main.ResizeDockSiteR->IsOpen());
    });
    EXPECT_EQ(selectPlace, QPoint(140, 90));
    const TMemIniFile written(Dir.File(QStringLiteral("Kurvex.ini")));
    EXPECT_EQ(written.ReadString(QStringLiteral("main"), QStringLiteral("DockClientL"), QString()),
              QStringLiteral("FormLegend"));
    EXPECT_FALSE(written.ReadBool(QStringLiteral("FormSelect"), QStringLiteral("Docking"), true));
    EXPECT_FALSE(written.ReadBool(QStringLiteral("FormLSQ"), QStringLiteral("Visible"), true));
}

// With docking switched off no dock site takes a window; switched on again every site does.
TEST_F(ToolWindowRuns, DisabledSitesTakeNoWindow)
{
    Run([](TRun& r) {
        for (TResizeDockSite* site : {r.Main.ResizeDockSiteR, r.Main.ResizeDockSiteL, r.Main.ResizeDockSiteB})
            site->SetEnabled(false);
        for (QDockWidget* form :
             {static_cast<QDockWidget*>(&r.Tools.Legend), static_cast<QDockWidget*>(r.Main.FormLSQ.get())})
            EXPECT_EQ(form->allowedAreas() &
                          (Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea),
                      Qt::NoDockWidgetArea);
        r.Main.ResizeDockSiteL->SetEnabled(true);
        EXPECT_EQ(r.Tools.Legend.allowedAreas(), Qt::LeftDockWidgetArea);
    });
}

// The main window's commands reach the tool windows through the window that owns them, each
// window on its page; once the owner has gone they reach nothing, and the main window goes
// after them without a tool window of its own left to take apart.
TEST_F(ToolWindowRuns, CommandsReachTheToolWindowsOnlyWhileTheirOwnerLives)
{
    const kvtest::ProgramEnvironment program(Dir);
    TFormMain main(program.Settings.get());
    main.CommandLine.clear();
    {
        TToolWindows tools(main);
        main.resize(1000, 700);
        main.show();
        Settle();
        tools.Select.hide();
        main.Graph.ActionSelectExecute(2);
        EXPECT_FALSE(tools.Select.isHidden());
        EXPECT_EQ(tools.Select.PageControl1->currentIndex(), 1);
        main.Graph.ActionSelectExecute(3);
        EXPECT_EQ(tools.Select.PageControl1->currentIndex(), 2);
        ASSERT_TRUE(tools.Legend.isHidden());
        main.Tools.ShowLegendWindow();
        EXPECT_FALSE(tools.Legend.isHidden());
        for (const TLegendKind kind : {TLegendKind::File, TLegendKind::Arrow}) {
            main.Tools.ShowAnnotationPage(kind);
            EXPECT_EQ(tools.Legend.CurrentKind(), kind);
        }
    }
    main.Graph.ActionSelectExecute(2);
    main.Tools.ShowLegendWindow();
    main.Tools.ShowAnnotationPage(TLegendKind::Text);
    for (QObject* child : main.children())
        EXPECT_TRUE(dynamic_cast<QDockWidget*>(child) == nullptr || child == main.FormLSQ.get())
            << child->objectName().toStdString();
    Settle();
    ASSERT_TRUE(main.FormCloseQuery());
}

// Two main windows each have their own parameter editor, made on their own document: the
// editor their selection window opens writes that window's tables only, and stays that
// window's from one opening to the next.
TEST(ParameterEditor, EachWindowEditsItsOwnDocument)
{
    kvtest::TempDir dir;
    const kvtest::ProgramEnvironment program(dir);
    TFormMain first(program.Settings.get());
    TFormMain second(program.Settings.get());
    first.CommandLine.clear();
    second.CommandLine.clear();
    TToolWindows firstTools(first);
    TToolWindows secondTools(second);
    EXPECT_NE(&first.EditServices.Editor(), &second.EditServices.Editor());
    EXPECT_EQ(&first.EditServices.Editor().Services(), &first.EditServices);

    // The title of the current axis row typed in the editor shown, and OK pressed.
    const auto retitle = [](TFormMain& main, TToolWindows& tools, const QString& title) {
        DialogSeam::Reset();
        DialogSeam::PushAnswers({DialogSeam::ShowForReal});
        QTimer::singleShot(0, &main, [&main, title] {
            TEditDlg& dialog = main.EditServices.Editor();
            EXPECT_TRUE(dialog.RowLoaded()) << dialog.LoadError().toStdString();
            dialog.JvComboEditTitle->setText(title);
            dialog.OKBtn->click();
            // Never left open, whatever went wrong.
            if (dialog.isVisible())
                dialog.reject();
        });
        bool asDefault = false;
        return tools.Select.EditRow(epAxis, asDefault);
    };
    TStringGridModel& firstAxes = kvtest::Writable(first.Project.Model(), TGraphTable::Axis);
    TStringGridModel& secondAxes = kvtest::Writable(second.Project.Model(), TGraphTable::Axis);
    first.Project.Model().SetCurrentRow(TGraphTable::Axis, 0);
    second.Project.Model().SetCurrentRow(TGraphTable::Axis, 0);
    const QString secondBefore = secondAxes.Cells(TAxisRow::Title, 0);
    const TEditDlg* firstEditor = &first.EditServices.Editor();

    ASSERT_TRUE(retitle(first, firstTools, QStringLiteral("first's")));
    EXPECT_EQ(firstAxes.Cells(TAxisRow::Title, 0), QStringLiteral("first's"));
    EXPECT_EQ(secondAxes.Cells(TAxisRow::Title, 0), secondBefore);
    EXPECT_TRUE(first.Project.Modified());
    EXPECT_FALSE(second.Project.Modified());

    ASSERT_TRUE(retitle(second, secondTools, QStringLiteral("second's")));
    EXPECT_EQ(secondAxes.Cells(TAxisRow::Title, 0), QStringLiteral("second's"));
    EXPECT_EQ(firstAxes.Cells(TAxisRow::Title, 0), QStringLiteral("first's"));
    EXPECT_EQ(&first.EditServices.Editor(), firstEditor);
    DialogSeam::Reset();
}

} // namespace
