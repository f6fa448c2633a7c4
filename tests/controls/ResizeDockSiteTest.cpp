/*
 * Docks tool windows into TResizeDockSite objects on a real QMainWindow and checks the size, open
 * state and client order that the sites report. The DockLayout tests also pass this state through
 * an in-memory settings file: the names and the size go under the site's key, while a window has a
 * section under its object name. Settle() runs between a docking and the reading of positions,
 * because Qt finishes the layout from the event loop. When restoring, LoadDockLayout() comes
 * before LoadDockFormBounds().
 */
#include "controls/ResizeDockSite.h"

#include "common/IniPlacement.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>

#include <memory>

namespace {

// Runs the event loop three times so that work queued by one pass, such as a layout following a
// docking, gets a further pass.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A main window with the program's three dock sites and three tool windows, floating at first.
struct TMainWindowFixture
{
    // The application has to exist before any widget. Sites are made before the tool windows here;
    // the test at the end of the file reverses this order.
    TMainWindowFixture()
    {
        kvtest::EnsureApp();
        window = std::make_unique<QMainWindow>();
        window->setObjectName(u"main"_qs);
        window->setCentralWidget(new QLabel(u"graph"_qs));
        window->resize(1000, 700);
        siteR = new TResizeDockSite(window.get(), u"ResizeDockSiteR"_qs, TAlign::alRight);
        siteL = new TResizeDockSite(window.get(), u"ResizeDockSiteL"_qs, TAlign::alLeft);
        siteB = new TResizeDockSite(window.get(), u"ResizeDockSiteB"_qs, TAlign::alBottom);
        for (TResizeDockSite* site : {siteR, siteL, siteB}) {
            site->SetMinSize(100);
            site->SetVisible(true);
        }
        for (const char* name : {"FormSelect", "FormLegend", "FormFit"}) {
            auto* form = new QDockWidget(QString::fromLatin1(name), window.get());
            form->setObjectName(QString::fromLatin1(name));
            auto* content = new QLabel(QString::fromLatin1(name));
            // A small minimum lets the layout shrink a docked window to the 100 pixels reached in
            // the splitter test.
            content->setMinimumSize(20, 20);
            form->setWidget(content);
            form->setFloating(true);
            // Set after floating, so 300 by 200 is the floating size, which gives the docked width
            // when no dock width is set.
            form->resize(300, 200);
            forms.push_back(form);
        }
        window->show();
        Settle();
    }

    QDockWidget* Form(int i) const { return forms[std::size_t(i)]; }

    // Owns the sites and the tool windows as Qt children; the raw pointers below are valid only
    // while it lives.
    std::unique_ptr<QMainWindow> window;
    TResizeDockSite* siteR = nullptr;
    TResizeDockSite* siteL = nullptr;
    TResizeDockSite* siteB = nullptr;
    std::vector<QDockWidget*> forms;
};

TEST(ResizeDockSite, AlignIgnoresNoneAndClient)
{
    TMainWindowFixture f;
    for (TAlign align : {TAlign::alClient, TAlign::alNone}) {
        f.siteL->SetAlign(align);
        EXPECT_EQ(f.siteL->Align(), TAlign::alLeft);
    }
    f.siteL->SetAlign(TAlign::alTop);
    EXPECT_EQ(f.siteL->Align(), TAlign::alTop);
}

TEST(ResizeDockSite, OpensAtDockWidthAndClosesWhenEmpty)
{
    TMainWindowFixture f;
    QDockWidget* form = f.Form(0);
    // A width of 250 differs from the floating 300, so the result shows which of the two the site
    // used.
    SetLRDockWidth(*form, 250);
    EXPECT_FALSE(f.siteL->IsOpen());
    EXPECT_EQ(f.siteL->Width(), 0);

    f.siteL->ManualDock(*form, nullptr, TAlign::alNone);
    Settle();
    EXPECT_TRUE(f.siteL->IsOpen());
    EXPECT_EQ(f.siteL->Width(), 250);
    // The site reports the exact dock width, while the window itself gets what Qt's layout gives
    // it, hence the tolerance.
    EXPECT_NEAR(form->width(), 250, 2);
    EXPECT_EQ(f.window->dockWidgetArea(form), Qt::LeftDockWidgetArea);

    // Hiding the only window closes the site; showing it opens it again at the dock width.
    form->hide();
    Settle();
    EXPECT_FALSE(f.siteL->IsOpen());
    EXPECT_EQ(f.siteL->Width(), 0);
    form->show();
    Settle();
    EXPECT_TRUE(f.siteL->IsOpen());
    EXPECT_EQ(f.siteL->Width(), 250);

    // Undocking closes it.
    form->setFloating(true);
    Settle();
    EXPECT_FALSE(f.siteL->IsOpen());
    EXPECT_EQ(f.siteL->Width(), 0);
    EXPECT_TRUE(f.siteL->DockClients().empty());
}

TEST(ResizeDockSite, LeavingFixesTheDockWidthItHad)
{
    TMainWindowFixture f;
    QDockWidget* form = f.Form(0);
    // No dock width of its own: it docks at its floating width and keeps that width as its
    // dock width when it leaves, whatever its floating size becomes later.
    ASSERT_EQ(form->width(), 300);
    f.siteR->ManualDock(*form, nullptr, TAlign::alNone);
    Settle();
    EXPECT_EQ(f.siteR->Width(), 300);
    form->setFloating(true);
    Settle();
    SetUndockWidth(*form, 500);
    EXPECT_EQ(LRDockWidth(*form), 300);
}

// SplitterCanResize() takes the proposal by reference and may correct it. SplitterMoved() applies
// the last one, so 230 and 260 leave no trace and 280 wins.
TEST(ResizeDockSite, SplitterDragTakesLastProposedSize)
{
    TMainWindowFixture f;
    SetLRDockWidth(*f.Form(0), 200);
    f.siteR->ManualDock(*f.Form(0), nullptr, TAlign::alNone);
    Settle();
    ASSERT_EQ(f.siteR->Width(), 200);

    // A drag that proposed nothing changes nothing.
    f.siteR->SplitterMoved();
    EXPECT_EQ(f.siteR->Width(), 200);

    for (int proposed : {230, 260, 280}) {
        int size = proposed;
        f.siteR->SplitterCanResize(size);
    }
    f.siteR->SplitterMoved();
    Settle();
    EXPECT_EQ(f.siteR->Width(), 280);
    EXPECT_NEAR(f.Form(0)->width(), 280, 2);

    // Below the minimum the separator stops at it.
    int small = 40;
    // The proposal of 40 is below the minimum of 100 set by the fixture, so 100 is written back
    // into the variable and then applied.
    f.siteR->SplitterCanResize(small);
    EXPECT_EQ(small, 100);
    f.siteR->SplitterMoved();
    EXPECT_EQ(f.siteR->Width(), 100);
}

// The separator Qt draws between the centre and the site, dragged with the mouse.
TEST(ResizeDockSite, SeparatorDragResizesTheSite)
{
    TMainWindowFixture f;
    SetLRDockWidth(*f.Form(0), 200);
    f.siteR->ManualDock(*f.Form(0), nullptr, TAlign::alNone);
    Settle();
    ASSERT_NEAR(f.Form(0)->width(), 200, 2);

    QWidget* w = f.window.get();
    // Qt passes the button that caused an event apart from those held down: a move has no causing
    // button but keeps the left one held, and a release has none held any more. Handling events
    // after each step lets the layout follow the drag.
    const auto send = [w](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
        QApplication::processEvents();
    };
    // Somewhere in the gap between the centre and the docked window.
    const int gapX = (f.window->centralWidget()->geometry().right() + f.Form(0)->x()) / 2;
    // Window coordinates, as the events go to the main window. If the centre ended at 793 and the
    // docked window began at 800, the press would land at 796, between the two.
    QPoint p(gapX, f.Form(0)->y() + 50);
    send(QEvent::MouseButtonPress, p, Qt::LeftButton);
    // Four steps of 15 pixels move the separator 60 to the left. The site is on the right, so it
    // grows from 200 to 260.
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, p - QPoint(15 * step, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, p - QPoint(60, 0), Qt::NoButton);
    Settle();
    EXPECT_NEAR(f.Form(0)->width(), 260, 3);
    EXPECT_EQ(f.siteR->Width(), f.Form(0)->width());

    // A plain click changes nothing.
    const int before = f.siteR->Width();
    send(QEvent::MouseButtonPress, p, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, p, Qt::NoButton);
    EXPECT_EQ(f.siteR->Width(), before);
}

TEST(ResizeDockSite, BottomSiteUsesDockHeight)
{
    TMainWindowFixture f;
    // A bottom site takes its size from the dock height, here 150 against a floating height of
    // 200.
    SetTBDockHeight(*f.Form(2), 150);
    f.siteB->ManualDock(*f.Form(2), nullptr, TAlign::alNone);
    Settle();
    EXPECT_EQ(f.siteB->Height(), 150);
    EXPECT_NEAR(f.Form(2)->height(), 150, 2);
    EXPECT_EQ(f.window->dockWidgetArea(f.Form(2)), Qt::BottomDockWidgetArea);
}

TEST(DockLayout, SavedAndRestoredInOrder)
{
    // Outlives the block below, which destroys the first main window before the second is built,
    // as between two runs of the program.
    TMemIniFile ini;
    {
        TMainWindowFixture f;
        SetLRDockWidth(*f.Form(0), 260);
        f.siteR->ManualDock(*f.Form(0), nullptr, TAlign::alNone);
        f.siteR->ManualDock(*f.Form(1), f.Form(0), TAlign::alBottom);
        Settle();
        ASSERT_LT(f.Form(0)->y(), f.Form(1)->y());

        SaveDockLayout(ini, *f.siteR, u"main"_qs, u"DockClientR"_qs);
        SaveDockLayout(ini, *f.siteL, u"main"_qs, u"DockClientL"_qs);
        SaveDockFormBounds(ini, *f.Form(2));
        EXPECT_EQ(ini.ReadString(u"main"_qs, u"DockClientR"_qs, {}), u"FormSelect,FormLegend"_qs);
        // The default of -1 differs from the expected number here and in the checks below, so a
        // key that was not written fails them.
        EXPECT_EQ(ini.ReadInteger(u"main"_qs, u"DockClientR_W"_qs, -1), 260);
        EXPECT_EQ(ini.ReadString(u"main"_qs, u"DockClientL"_qs, u"x"_qs), QString());
        EXPECT_EQ(ini.ReadInteger(u"main"_qs, u"DockClientL_W"_qs, -1), 0);
        EXPECT_EQ(ini.ReadInteger(u"FormSelect"_qs, u"Docking"_qs, -1), 1);
        // A docked window's place is saved relative to its site, so the first one is at 0, 0.
        EXPECT_EQ(ini.ReadInteger(u"FormSelect"_qs, u"Left"_qs, -1), 0);
        EXPECT_EQ(ini.ReadInteger(u"FormSelect"_qs, u"Top"_qs, -1), 0);
        // The value 1 means below the previous window and 2 to its right, as
        // OrientationPlacesBesideThePreviousWindow shows.
        EXPECT_EQ(ini.ReadInteger(u"FormLegend"_qs, u"DockOrientation"_qs, -1), 1);
        EXPECT_GT(ini.ReadInteger(u"FormLegend"_qs, u"Top"_qs, -1), 0);
        EXPECT_EQ(ini.ReadInteger(u"FormFit"_qs, u"Docking"_qs, -1), 0);
        EXPECT_FALSE(ini.ValueExists(u"FormFit"_qs, u"DockOrientation"_qs));
        EXPECT_EQ(ini.ReadInteger(u"FormFit"_qs, u"Visible"_qs, -1), 1);
    }
    // The legend window is hidden by the user before the next start.
    ini.WriteInteger(u"FormLegend"_qs, u"Visible"_qs, 0);

    TMainWindowFixture g;
    // The layouts come first: they dock the listed windows, and LoadDockFormBounds() then leaves
    // those docked and deals with the floating FormFit.
    LoadDockLayout(ini, *g.siteR, u"main"_qs, u"DockClientR"_qs);
    LoadDockLayout(ini, *g.siteL, u"main"_qs, u"DockClientL"_qs);
    for (int i = 0; i < 3; ++i)
        LoadDockFormBounds(ini, *g.Form(i), {}, nullptr, true, nullptr);
    Settle();
    EXPECT_EQ(g.window->dockWidgetArea(g.Form(0)), Qt::RightDockWidgetArea);
    EXPECT_FALSE(g.Form(0)->isFloating());
    EXPECT_FALSE(g.Form(1)->isFloating());
    EXPECT_TRUE(g.Form(1)->isHidden());
    EXPECT_TRUE(g.Form(2)->isFloating());
    EXPECT_EQ(g.siteR->Width(), 260);
    EXPECT_NEAR(g.Form(0)->width(), 260, 2);
    EXPECT_FALSE(g.siteL->IsOpen());

    std::vector<QDockWidget*> expected{g.Form(0), g.Form(1)};
    EXPECT_EQ(g.siteR->DockClients(), expected);
    // Shown again, the legend sits below the selection window.
    g.Form(1)->show();
    Settle();
    EXPECT_LT(g.Form(0)->y(), g.Form(1)->y());
    EXPECT_EQ(g.Form(0)->x(), g.Form(1)->x());
}

TEST(DockLayout, SideBySideAndEqualPlacesKeepClientOrder)
{
    TMainWindowFixture f;
    SetTBDockHeight(*f.Form(0), 120);
    f.siteB->ManualDock(*f.Form(0), nullptr, TAlign::alNone);
    f.siteB->ManualDock(*f.Form(1), f.Form(0), TAlign::alRight);
    Settle();
    ASSERT_LT(f.Form(0)->x(), f.Form(1)->x());
    TMemIniFile ini;
    // Without names given, the section is the site's own name and the key is DockClient, with _H
    // added for the height.
    SaveDockLayout(ini, *f.siteB);
    EXPECT_EQ(ini.ReadString(u"ResizeDockSiteB"_qs, u"DockClient"_qs, {}), u"FormSelect,FormLegend"_qs);
    EXPECT_EQ(ini.ReadInteger(u"FormLegend"_qs, u"DockOrientation"_qs, -1), 2);
    EXPECT_EQ(ini.ReadInteger(u"ResizeDockSiteB"_qs, u"DockClient_H"_qs, -1), 120);
}

TEST(DockLayout, OrientationPlacesBesideThePreviousWindow)
{
    const struct
    {
        int orientation;
        bool right; // else below
    } cases[] = {{2, true}, {1, false}};
    // Each case gets its own main window and settings, as windows docked by the first case would
    // affect the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        TMainWindowFixture f;
        TMemIniFile ini;
        ini.WriteString(u"main"_qs, u"DockClientB"_qs, u"FormSelect,FormLegend"_qs);
        ini.WriteInteger(u"main"_qs, u"DockClientB_H"_qs, 300);
        ini.WriteInteger(u"FormSelect"_qs, u"Docking"_qs, 1);
        ini.WriteInteger(u"FormLegend"_qs, u"Docking"_qs, 1);
        ini.WriteInteger(u"FormLegend"_qs, u"DockOrientation"_qs, c.orientation);
        LoadDockLayout(ini, *f.siteB, u"main"_qs, u"DockClientB"_qs);
        Settle();
        const QRect a = f.Form(0)->geometry();
        const QRect b = f.Form(1)->geometry();
        EXPECT_EQ(f.window->dockWidgetArea(f.Form(1)), Qt::BottomDockWidgetArea);
        if (c.right) {
            EXPECT_GT(b.left(), a.right());
            EXPECT_EQ(b.top(), a.top());
        } else {
            EXPECT_GT(b.top(), a.bottom());
            EXPECT_EQ(b.left(), a.left());
        }
    }
}

TEST(DockLayout, EqualPlacesKeepTheSiteOrder)
{
    TMainWindowFixture f;
    f.siteL->ManualDock(*f.Form(1), nullptr, TAlign::alNone);
    f.siteL->ManualDock(*f.Form(0), nullptr, TAlign::alNone);
    // Tabbed together, both windows have the same place.
    f.window->tabifyDockWidget(f.Form(1), f.Form(0));
    Settle();
    ASSERT_EQ(f.siteL->ClientPos(*f.Form(0)), f.siteL->ClientPos(*f.Form(1)));
    TMemIniFile ini;
    SaveDockLayout(ini, *f.siteL);
    // With equal places only the docking order is left to decide, so the sorting by place has to
    // keep ties as they were.
    EXPECT_EQ(ini.ReadString(u"ResizeDockSiteL"_qs, u"DockClient"_qs, {}), u"FormLegend,FormSelect"_qs);
}

// A settings file naming a window that does not exist must not stop the others from docking.
TEST(DockLayout, UnknownNamesAreSkipped)
{
    TMainWindowFixture f;
    TMemIniFile ini;
    // Two unknown names and one empty entry stand among the known ones. FormGone even gets a
    // section saying it is docked, and still no window answers to it.
    ini.WriteString(u"main"_qs, u"DockClientR"_qs, u"FormGone,FormSelect,,FormAlsoGone,FormLegend"_qs);
    for (const char* name : {"FormSelect", "FormLegend"}) {
        ini.WriteInteger(QString::fromLatin1(name), u"Docking"_qs, 1);
        ini.WriteInteger(QString::fromLatin1(name), u"DockOrientation"_qs, 1);
    }
    ini.WriteInteger(u"FormGone"_qs, u"Docking"_qs, 1);
    LoadDockLayout(ini, *f.siteR, u"main"_qs, u"DockClientR"_qs);
    Settle();
    std::vector<QDockWidget*> expected{f.Form(0), f.Form(1)};
    EXPECT_EQ(f.siteR->DockClients(), expected);
    EXPECT_LT(f.Form(0)->y(), f.Form(1)->y());
}

TEST(DockLayout, WildSizesDoNotBreakTheWindow)
{
    // Negative, zero, huge and not a number. The value 2000000000 still fits a 32-bit int, but
    // adding two of them would overflow it.
    for (const char* size : {"-50", "0", "2000000000", "x"}) {
        SCOPED_TRACE(size);
        TMainWindowFixture f;
        TMemIniFile ini;
        ini.WriteString(u"main"_qs, u"DockClientR"_qs, u"FormSelect,FormLegend"_qs);
        ini.WriteString(u"main"_qs, u"DockClientR_W"_qs, QString::fromLatin1(size));
        ini.WriteString(u"main"_qs, u"DockClientR_H"_qs, QString::fromLatin1(size));
        for (const char* name : {"FormSelect", "FormLegend"}) {
            const QString sec = QString::fromLatin1(name);
            ini.WriteInteger(sec, u"Docking"_qs, 1);
            ini.WriteInteger(sec, u"DockOrientation"_qs, 1);
            for (const char* key : {"Width", "Height", "LRDockWidth", "TBDockHeight", "Left", "Top"})
                ini.WriteString(sec, QString::fromLatin1(key), QString::fromLatin1(size));
        }
        LoadDockLayout(ini, *f.siteR, u"main"_qs, u"DockClientR"_qs);
        Settle();
        EXPECT_FALSE(f.Form(0)->isFloating());
        // Only limits are checked: no exact size is promised for such input, but neither the
        // docked window nor the site may be wider than the main window.
        EXPECT_LE(f.Form(0)->width(), f.window->width());
        EXPECT_GE(f.siteR->Width(), 0);
        EXPECT_LE(f.siteR->Width(), f.window->width());
    }
}

// No layout is loaded here, so FormSelect is docked only by the ManualDock() call, and loading its
// bounds must neither undock nor move it.
TEST(DockLayout, NoDockLeavesDockedWindowsAndFloatsTheOthers)
{
    TMainWindowFixture f;
    f.siteL->ManualDock(*f.Form(0), nullptr, TAlign::alNone);
    Settle();
    TMemIniFile ini;
    ini.WriteInteger(u"FormSelect"_qs, u"Docking"_qs, 1);
    ini.WriteInteger(u"FormFit"_qs, u"Docking"_qs, 0);
    ini.WriteInteger(u"FormFit"_qs, u"Left"_qs, 5000);
    ini.WriteInteger(u"FormFit"_qs, u"Top"_qs, 5000);
    LoadDockFormBounds(ini, *f.Form(0), {}, nullptr, true, nullptr);
    LoadDockFormBounds(ini, *f.Form(2), {}, nullptr, true, nullptr);
    Settle();
    EXPECT_FALSE(f.Form(0)->isFloating());
    EXPECT_EQ(f.window->dockWidgetArea(f.Form(0)), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(f.Form(2)->isFloating());
    // Off every monitor: brought back to the origin.
    EXPECT_EQ(f.Form(2)->pos(), QPoint(0, 0));
}

} // namespace

namespace {

// Windows made before the sites are destroyed before them; their last hide must not reach a
// main window that is half gone.
TEST(ResizeDockSite, MainWindowClosesWithWindowsMadeFirst)
{
    // Built without the fixture, because that makes the sites before the windows. Qt deletes
    // children in the order they were added, so both windows here go before the site.
    kvtest::EnsureApp();
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new QLabel(u"graph"_qs));
    auto* docked = new QDockWidget(u"a"_qs, window.get());
    auto* floating = new QDockWidget(u"b"_qs, window.get());
    auto* site = new TResizeDockSite(window.get(), u"R"_qs, TAlign::alRight);
    site->ManualDock(*docked, nullptr, TAlign::alNone);
    site->ManualDock(*floating, docked, TAlign::alBottom);
    window->show();
    // Floating one of the two covers both kinds at shutdown: a window still in the site and one
    // that has left it.
    floating->setFloating(true);
    Settle();
    // QPointer turns null when its object is destroyed, so the test can ask about the objects
    // after the raw pointers have gone stale.
    const QPointer<QDockWidget> dockedAlive(docked), floatingAlive(floating);
    const QPointer<TResizeDockSite> siteAlive(site);
    window.reset();
    Settle();
    // Everything went with the main window, the floating window too, and nothing the site had
    // scheduled for them is left to run on what is gone.
    EXPECT_TRUE(dockedAlive.isNull());
    EXPECT_TRUE(floatingAlive.isNull());
    EXPECT_TRUE(siteAlive.isNull());
    // A floating dock widget is a top-level window, so one that survived would be listed here
    // under its title.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->windowTitle(), u"b"_qs) << "no window of the closed main window stays";
}

} // namespace
