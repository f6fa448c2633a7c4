// The small commands of the main window: the tool windows, the Graph and View menus' states,
// the project-level checks, the recent lists' dead-link checks, help, the wheel and the
// split-ratio slider.

#include "app/Main.h"

#include "app/AboutBox.h"
#include "app/DeadLink.h"
#include "app/FitResult.h"
#include "app/ViewMouse.h"
#include "app/OptionDlg.h"
#include "app/Splash.h"
#include "common/MessageDlg.h"
#include "controls/KvTabControl.h"
#include "common/IniLists.h"
#include "common/Process.h"
#include "dialogs/EditDlg.h"
#include "dialogs/SelectWindow.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "update/WebUpdate.h"

#include <QAction>
#include <QComboBox>
#include <QTabWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

const QString SplitHint = QStringLiteral("Auto Split ratio(Opend line only)\n(0: serial, 100: max)");

} // namespace

void TFormMain::BuildCommands()
{
    Actions.ActionLSQresult = MakeAction("ActionLSQresult", QStringLiteral("Result of LSQ Fit(&2)"));
    Actions.ActionEnabledDocking =
        MakeAction("ActionEnabledDocking", QStringLiteral("Enabled Docking Control"));
    Actions.ActionEnabledDocking->setCheckable(true);
    Actions.ActionEnabledDocking->setChecked(true);
    Actions.ActionDelDeadlinkKVX =
        MakeAction("ActionDelDeadlinkKVX", QStringLiteral("&Delete Deadlink KVX files (local only)"));
    Actions.ActionDelDeadlinkDATA =
        MakeAction("ActionDelDeadlinkDATA", QStringLiteral("&Delete Deadlink data files (local only)"));
    for (QAction* a : {Actions.ActionDelDeadlinkKVX, Actions.ActionDelDeadlinkDATA})
        a->setEnabled(false);

    connect(Actions.ActionLSQresult, &QAction::triggered, this, [this] { FormLSQ->show(); });
    connect(Actions.ActionDelDeadlinkKVX, &QAction::triggered, this,
            [this] { DeadLinks->StartDelete(Project.ProjectHistory, [this] { Files.FileMenuExecute(1); }); });
    connect(Actions.ActionDelDeadlinkDATA, &QAction::triggered, this, [this] {
        // The data files' history is saved with the project: the entries found dead are taken
        // off it by the project's command.
        DeadLinks->StartFind(Project.File.DataFileHistory, [this](const QStringList& dead) {
            Project.Edit(TDocumentEdit::Operation(QStringLiteral("dead data files deleted"), [&] {
                return RemoveEntries(Project.File.DataFileHistory, dead);
            }));
            Files.FileMenuExecute(2);
        });
    });
    connect(Actions.BlockShow, &QAction::triggered, this, [this] { DrawBlockImage(); });
    connect(JvxSlider1, &QSlider::valueChanged, this, [this](int v) {
        JvxSlider1Change(v);
        // A drag redraws once, when the slider is let go; a key or a click on the track at once.
        if (!JvxSlider1->isSliderDown())
            JvxSlider1Changed();
    });
    connect(JvxSlider1, &QSlider::sliderReleased, this, [this] { JvxSlider1Changed(); });

    Actions.ViewMenu->addSeparator();
    Actions.ViewMenu->addAction(Actions.ActionLSQresult);
    Actions.ViewMenu->addAction(Actions.BlockShow);
    Actions.ViewMenu->addAction(Actions.TagShow);
    connect(Actions.ViewMenu, &QMenu::aboutToShow, this, [this] { ViewMenuExecute(); });
    Graph.Build();
    Actions.OptionMenu->addAction(Actions.ActionEnabledDocking);

    // The pages of the home page come first; they are offered only while an address is set.
    QAction* first = Actions.HelpMenu->actions().value(0);
    QAction* contents = new QAction(QStringLiteral("&Contents"), Actions.HelpMenu);
    contents->setObjectName(QStringLiteral("Contents2"));
    connect(contents, &QAction::triggered, this, [this] { OpenUrl(HomePageUrl(), this); });
    QAction* web = new QAction(QStringLiteral("Kurvex Page(&WEB Japanese Only)..."), Actions.HelpMenu);
    web->setObjectName(QStringLiteral("GoWeb"));
    connect(web, &QAction::triggered, this, [this] { OpenUrl(HomePageUrl(), this); });
    Actions.HelpMenu->insertActions(first, {contents, web});
    Actions.HelpMenu->insertSeparator(first);
    Actions.HelpMenu->addSeparator();
    const auto followHomePage = [contents, web] {
        const bool set = !HomePageUrl().trimmed().isEmpty();
        contents->setEnabled(set);
        web->setEnabled(set);
    };
    followHomePage();
    connect(Actions.HelpMenu, &QMenu::aboutToShow, this, followHomePage);
    QAction* about = Actions.HelpMenu->addAction(QStringLiteral("&About..."));
    about->setObjectName(QStringLiteral("About2"));
    connect(about, &QAction::triggered, this, [this] { About2Click(); });

    TabControl1->installEventFilter(this);
    ScrollBox1->installEventFilter(this);
    ScrollBox1->viewport()->installEventFilter(this);
    FormLSQ = std::make_unique<TFormLSQ>(Settings(), this);
    FormLSQ->hide();
    DeadLinks = std::make_unique<TDeadLinkChecks>();
}

void TFormMain::ViewMenuExecute()
{
    Actions.ActionShowToolbar->setChecked(ToolBar1->isVisible());
    Actions.ActionShowStatusbar->setChecked(statusBar()->isVisible());
    const int index = ComboBoxSize->currentIndex();
    if (index >= 0 && index < 8)
        Actions.NSize[static_cast<size_t>(index)]->setChecked(true);
}

void TFormMain::About2Click()
{
    TAboutBox box(this);
    Timer1->stop();
    ExecModalDialog(box);
    Timer1->start();
}

void TFormMain::JvxSlider1Change(int value)
{
    // The value shows as the slider's tool tip at every step.
    JvxSlider1->setToolTip(QString::number(value));
    StatusPanels[0]->setText(SplitHint.section(u'\n', 0, 0));
}

void TFormMain::JvxSlider1Changed()
{
    // The ratio the slider was let go at (or moved to by a key) is the project's; the project
    // setting the slider to its own ratio changes nothing.
    Project.Edit(TDocumentEdit::Operation(QStringLiteral("split ratio"), [this] {
        const int before = Project.File.SplitRatio;
        Project.SetSplitRatio(JvxSlider1->value());
        return Project.File.SplitRatio != before;
    }));
    RedrawGraph();
}

void TFormMain::ScrollViewByWheel(int delta)
{
    const int step = ScrollBox1->viewport()->height() / 32;
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    bar->setValue(bar->value() + (delta < 0 ? step : -step));
}

void TFormMain::wheelEvent(QWheelEvent* event)
{
    ScrollViewByWheel(event->angleDelta().y());
    event->accept();
}

void TFormMain::mouseMoveEvent(QMouseEvent* event)
{
    if (MouseEditing != nullptr)
        ViewMouse().MoveOutside(false);
    QMainWindow::mouseMoveEvent(event);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the tabs or the view scrolls the graph, never the tabs.
    if (event->type() == QEvent::Wheel && (watched == TabControl1 || watched == ScrollBox1->viewport())) {
        ScrollViewByWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    // The view changes width without the window doing so when a docked tool window is shown,
    // closed or taken out: a page fitted to the width follows it like a window resize.
    if (event->type() == QEvent::Resize && watched == ScrollBox1)
        TabControl1Resize();
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::SetSplashPath(const QString& path)
{
    if (Splash != nullptr)
        Splash->SetComment(path);
}

void TFormMain::StartDeadLinkChecks(int which)
{
    if (which != 2)
        DeadLinks->StartCheck(Project.ProjectHistory, Actions.ActionReOpenKvx, Actions.ActionDelDeadlinkKVX);
    if (which != 1)
        DeadLinks->StartCheck(Project.File.DataFileHistory, Actions.ActionReOpenData,
                              Actions.ActionDelDeadlinkDATA);
}
