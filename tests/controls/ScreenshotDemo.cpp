// Not a check: draws the main window's furniture for a look by eye. Runs only when
// KURVEX_SCREENSHOT names the PNG to write, under a real display (xvfb-run and the xcb platform).
#include "controls/KvTabControl.h"
#include "controls/ResizeDockSite.h"

#include "common/IniPlacement.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

void Pump(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

TEST(Screenshot, MainWindowWithDockAndTabs)
{
    const QString out = qEnvironmentVariable("KURVEX_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set KURVEX_SCREENSHOT to a PNG path to draw the demo";
    kvtest::EnsureApp();

    QMainWindow window;
    window.setObjectName(u"main"_qs);
    window.setWindowTitle(u"Kurvex"_qs);
    auto* centre = new QWidget;
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new TKvTabControl;
    tabs->SetCloseButton(true);
    tabs->SetAllowTabMoving(true);
    tabs->SetAllowTabCopy(true);
    for (const char* name : {"Graph 1", "Pressure", "Temperature"})
        tabs->InsertTab(tabs->TabCount(), QString::fromLatin1(name));
    layout->addWidget(tabs);
    auto* graph = new QLabel(u"(graph area)"_qs);
    graph->setAlignment(Qt::AlignCenter);
    graph->setStyleSheet(u"background: white"_qs);
    layout->addWidget(graph, 1);
    window.setCentralWidget(centre);

    auto* siteR = new TResizeDockSite(&window, u"ResizeDockSiteR"_qs, TAlign::alRight);
    siteR->SetMinSize(100);
    siteR->SetVisible(true);
    auto* tool = new QDockWidget(u"Data selection"_qs, &window);
    tool->setObjectName(u"FormSelect"_qs);
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({u"Block"_qs, u"Rows"_qs});
    for (const char* block : {"sample.csv", "run-2.dat", "run-3.dat"})
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(block), u"120"_qs}));
    tool->setWidget(tree);
    SetLRDockWidth(*tool, 260);
    siteR->ManualDock(*tool, nullptr, TAlign::alNone);

    window.setGeometry(40, 40, 900, 560);
    window.show();
    Pump();

    // Hover the active first tab: its close button shows.
    tabs->SetTabIndex(0);
    const QPoint hover = tabs->tabRect(0).center();
    QCursor::setPos(tabs->mapToGlobal(hover));
    Pump();
    QMouseEvent move(QEvent::MouseMove, hover, tabs->mapToGlobal(hover), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(tabs, &move);
    Pump();
    ASSERT_TRUE(tabs->CloseButtonWidget()->isVisible());

    // Then the third tab is made active and renamed in place; the button stays where the
    // mouse last showed it until the mouse moves again.
    tabs->SetTabIndex(2);
    tabs->GoEditTabName();
    tabs->EditWindow()->setText(u"Temperature (K)"_qs);
    tabs->EditWindow()->end(false);
    Pump();

    const QPixmap shot = window.screen()->grabWindow(0);
    ASSERT_TRUE(shot.save(out, "PNG"));
    // The tab bar enlarged four times beside it, to look at the close button and the editor.
    const QRect bar(tabs->mapTo(&window, QPoint(0, 0)) + window.geometry().topLeft(), tabs->size());
    const QPixmap zoom = shot.copy(bar.adjusted(0, 0, 0, 4)).scaled(bar.width() * 4, (bar.height() + 4) * 4);
    ASSERT_TRUE(zoom.save(out + u".tabs.png"_qs, "PNG"));
}

} // namespace
