// The graph tabs of the main window and their commands.

#include "app/TabCommands.h"

#include "app/MainActions.h"
#include "app/Project.h"

#include "common/MessageDlg.h"
#include "controls/KvTabControl.h"
#include "select/Select.h"
#include "select/SettingHis.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSlider>

#include <algorithm>

Qt::KeyboardModifiers HeldKeys(Qt::KeyboardModifiers recorded,
                               const std::function<Qt::KeyboardModifiers()>& askDisplay)
{
    // The application's record (the keys the input events it took in carried) still holds Alt
    // after the user went to another window with Alt+Tab (the release goes there): a key it
    // holds is asked of the display server. One it does not hold was not held on any click or
    // key press the window took, and is not asked for: the answer would wait for the server to
    // finish what it was sent before (at a project's opening, the window's first picture).
    return recorded == Qt::NoModifier ? recorded : askDisplay();
}

TTabCommands::TTabCommands(QWidget& window, TProject& project, TMainActions& actions, TGraphTabBar& bar)
    : QObject(&window), m_window(window), m_project(project), m_actions(actions), m_bar(bar)
{
}

TTabCommands::~TTabCommands() = default;

void TTabCommands::Build()
{
    KeyModifiers = [] {
        return HeldKeys(QGuiApplication::keyboardModifiers(), &QGuiApplication::queryKeyboardModifiers);
    };
    m_actions.ActionInsertTab = MakeAction(m_window, "ActionInsertTab", QStringLiteral("&Insert Tab"), 0);
    m_actions.ActionInsTabAfter =
        MakeAction(m_window, "ActionInsTabAfter", QStringLiteral("Insert Tab (&After)"), 1);
    m_actions.ActionAddTab = MakeAction(m_window, "ActionAddTab", QStringLiteral("&Insert Tab"), 0);
    m_actions.ActionDeleteTab = MakeAction(m_window, "ActionDeleteTab", QStringLiteral("&Delete Tabs"));
    m_actions.ActionForwardTab =
        MakeAction(m_window, "ActionForwardTab", QStringLiteral("Move to &Forward"), -1);
    m_actions.ActionBackwardTab =
        MakeAction(m_window, "ActionBackwardTab", QStringLiteral("Move to &Backward"), 1);
    m_actions.ActionRenameTab = MakeAction(m_window, "ActionRenameTab", QStringLiteral("&Rename Tab"));
    m_actions.ActionTab = MakeAction(m_window, "ActionTab", QStringLiteral("&Tab"));
    for (QAction* a : {m_actions.ActionInsertTab, m_actions.ActionInsTabAfter, m_actions.ActionAddTab})
        connect(a, &QAction::triggered, this,
                [this, a] { ActionInsertTabExecute(a->property("Tag").toInt()); });
    for (QAction* a : {m_actions.ActionForwardTab, m_actions.ActionBackwardTab})
        connect(a, &QAction::triggered, this,
                [this, a] { ActionMoveTabExecute(a->property("Tag").toInt()); });
    connect(m_actions.ActionDeleteTab, &QAction::triggered, this, [this] { ActionDeleteTabExecute(); });
    connect(m_actions.ActionRenameTab, &QAction::triggered, this, [this] { m_bar.TabBar().GoEditTabName(); });
    connect(m_actions.ActionTab, &QAction::triggered, this, [this] { ActionTabExecute(); });

    const auto fill = [this](QMenu* menu) {
        for (QAction* a : {m_actions.ActionInsertTab, m_actions.ActionInsTabAfter, m_actions.ActionDeleteTab})
            menu->addAction(a);
        menu->addSeparator();
        for (QAction* a :
             {m_actions.ActionForwardTab, m_actions.ActionBackwardTab, m_actions.ActionRenameTab})
            menu->addAction(a);
        menu->addSeparator();
        menu->addAction(m_actions.ActionScaleTab);
        connect(menu, &QMenu::aboutToShow, this, [this] { ActionTabExecute(); });
    };
    m_actions.TabMenu = new QMenu(QStringLiteral("&Tab"), &m_window);
    m_actions.TabMenu->setObjectName(QStringLiteral("TabMenu"));
    fill(m_actions.TabMenu);
    m_actions.GraphMenu->insertMenu(m_actions.GraphMenu->actions().value(0), m_actions.TabMenu);
    m_actions.PopupMenu2 = new QMenu(&m_window);
    m_actions.PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    fill(m_actions.PopupMenu2);
    m_bar.TabBar().setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_bar.TabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_actions.PopupMenu2->popup(m_bar.TabBar().mapToGlobal(pos)); });

    m_bar.TabBar().OnChanging = [this](TKvTabControl*, bool& allow) { TabControl1Changing(allow); };
    m_bar.TabBar().OnChange = [this](TKvTabControl*) { TabControl1Change(); };
    m_bar.TabBar().OnTabClosing = [this](TKvTabControl*, int index, bool& allow) {
        TabControl1TabClosing(index, allow);
    };
    m_bar.TabBar().OnTabClosed = [this](TKvTabControl*, int index) { TabControl1TabClosed(index); };
    m_bar.TabBar().OnTabAdded = [this](TKvTabControl*, int index, const QString& name) {
        TabControl1TabAdded(index, name);
    };
    m_bar.TabBar().OnTabMoved = [this](TKvTabControl*, int, int to) { m_project.MoveCurrentTab(to); };
    m_bar.TabBar().OnTabRename = [this](TKvTabControl*, int index, const QString& name) {
        m_project.RenameTab(index, name);
    };
}

void TTabCommands::ShowProjectTabs()
{
    // The bar's own steps here are silent: showing the project's tabs tells the project
    // nothing.
    const TProjectTabs& tabs = m_project.Tabs;
    while (m_bar.TabBar().TabCount() > tabs.Count())
        m_bar.TabBar().DeleteTab(m_bar.TabBar().TabCount() - 1);
    while (m_bar.TabBar().TabCount() < tabs.Count())
        m_bar.TabBar().InsertTab(m_bar.TabBar().TabCount(), QString());
    for (int i = 0; i < tabs.Count(); ++i)
        if (m_bar.TabBar().TabText(i) != tabs.Name(i))
            m_bar.TabBar().setTabText(i, tabs.Name(i));
    if (m_bar.TabBar().TabIndex() != tabs.Current())
        m_bar.TabBar().SetTabIndex(tabs.Current());
}

bool TTabCommands::CanLeaveTab()
{
    return m_bar.TabBar().CanChange();
}

TSettingHis* TTabCommands::TabSetting(int index) const
{
    return m_project.Tabs.Setting(index);
}

void TTabCommands::TabControl1Changing(bool& allowChange)
{
    // While another operation shows a cursor of its own (a drag, a zoom) the live graph is in
    // the middle of a change: the tab change is refused at once rather than waited for on
    // the user-interface thread.
    const QCursor* cursor = QApplication::overrideCursor();
    if (cursor != nullptr && cursor->shape() != Qt::WaitCursor && cursor->shape() != Qt::ArrowCursor) {
        allowChange = false;
        return;
    }
    m_project.CaptureCurrentTab();
}

void TTabCommands::TabControl1Change()
{
    // The bar shows the tab the user went to; the graph was taken into the tab left.
    m_project.Tabs.SetCurrent(m_bar.TabBar().TabIndex());
    m_project.ApplyCurrentTab();
}

void TTabCommands::TabControl1TabClosing(int, bool& allowClose)
{
    if (KeyModifiers().testFlag(Qt::ControlModifier)) {
        allowClose = true;
        return;
    }
    allowClose =
        ShowMessageDlgAtCursorDef(QStringLiteral("Delete this Tab?"), mtConfirmation, mbYesNo, mbNo) == mrYes;
}

void TTabCommands::TabControl1TabClosed(int index)
{
    m_project.DeleteTab(index);
}

void TTabCommands::TabControl1TabAdded(int index, const QString& name)
{
    // A new tab starts as a copy of the graph shown; with Ctrl its name is typed at once.
    const bool hadCurrent = m_project.Tabs.Current() >= 0;
    if (m_project.AddTab(index, name) && KeyModifiers().testFlag(Qt::ControlModifier) && hadCurrent)
        m_bar.TabBar().GoEditTabName();
}

void TTabCommands::ActionInsertTabExecute(int tag)
{
    const int at = m_project.Tabs.Current() + tag;
    TabControl1TabAdded(at < 0 ? 0 : at, QString());
}

void TTabCommands::ActionDeleteTabExecute()
{
    // The last tab stays: a project always shows one graph.
    const int index = m_project.Tabs.Current();
    if (m_project.Tabs.Count() < 2)
        return;
    m_project.DeleteTab(index);
}

void TTabCommands::ActionMoveTabExecute(int tag)
{
    m_project.MoveCurrentTab(m_project.Tabs.Current() + tag);
}

void TTabCommands::ActionTabExecute()
{
    const TProjectTabs& tabs = m_project.Tabs;
    const int index = tabs.Current();
    m_actions.ActionDeleteTab->setEnabled(tabs.Count() >= 2);
    m_actions.ActionForwardTab->setEnabled(index > 0);
    m_actions.ActionBackwardTab->setEnabled(index >= 0 && index < tabs.Count() - 1);
}
