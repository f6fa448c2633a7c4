// The graph tabs of the main window: the tab bar shows the project's tabs, each with a snapshot
// of what makes its graph its own; leaving a tab stores the live graph into its snapshot,
// entering a tab puts its snapshot back. What the user does on the bar is told to the project.

#include "app/Main.h"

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

void TFormMain::BuildTabActions()
{
    KeyModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    Actions.ActionInsertTab = MakeAction("ActionInsertTab", QStringLiteral("&Insert Tab"), 0);
    Actions.ActionInsTabAfter = MakeAction("ActionInsTabAfter", QStringLiteral("Insert Tab (&After)"), 1);
    Actions.ActionAddTab = MakeAction("ActionAddTab", QStringLiteral("&Insert Tab"), 0);
    Actions.ActionDeleteTab = MakeAction("ActionDeleteTab", QStringLiteral("&Delete Tabs"));
    Actions.ActionForwardTab = MakeAction("ActionForwardTab", QStringLiteral("Move to &Forward"), -1);
    Actions.ActionBackwardTab = MakeAction("ActionBackwardTab", QStringLiteral("Move to &Backward"), 1);
    Actions.ActionRenameTab = MakeAction("ActionRenameTab", QStringLiteral("&Rename Tab"));
    Actions.ActionTab = MakeAction("ActionTab", QStringLiteral("&Tab"));
    for (QAction* a : {Actions.ActionInsertTab, Actions.ActionInsTabAfter, Actions.ActionAddTab})
        connect(a, &QAction::triggered, this,
                [this, a] { ActionInsertTabExecute(a->property("Tag").toInt()); });
    for (QAction* a : {Actions.ActionForwardTab, Actions.ActionBackwardTab})
        connect(a, &QAction::triggered, this,
                [this, a] { ActionMoveTabExecute(a->property("Tag").toInt()); });
    connect(Actions.ActionDeleteTab, &QAction::triggered, this, [this] { ActionDeleteTabExecute(); });
    connect(Actions.ActionRenameTab, &QAction::triggered, this, [this] { TabControl1->GoEditTabName(); });
    connect(Actions.ActionTab, &QAction::triggered, this, [this] { ActionTabExecute(); });

    const auto fill = [this](QMenu* menu) {
        for (QAction* a : {Actions.ActionInsertTab, Actions.ActionInsTabAfter, Actions.ActionDeleteTab})
            menu->addAction(a);
        menu->addSeparator();
        for (QAction* a : {Actions.ActionForwardTab, Actions.ActionBackwardTab, Actions.ActionRenameTab})
            menu->addAction(a);
        menu->addSeparator();
        menu->addAction(Actions.ActionScaleTab);
        connect(menu, &QMenu::aboutToShow, this, [this] { ActionTabExecute(); });
    };
    Actions.TabMenu = new QMenu(QStringLiteral("&Tab"), this);
    Actions.TabMenu->setObjectName(QStringLiteral("TabMenu"));
    fill(Actions.TabMenu);
    Actions.GraphMenu->insertMenu(Actions.GraphMenu->actions().value(0), Actions.TabMenu);
    Actions.PopupMenu2 = new QMenu(this);
    Actions.PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    fill(Actions.PopupMenu2);
    TabControl1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TabControl1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Actions.PopupMenu2->popup(TabControl1->mapToGlobal(pos)); });

    TabControl1->OnChanging = [this](TKvTabControl*, bool& allow) { TabControl1Changing(allow); };
    TabControl1->OnChange = [this](TKvTabControl*) { TabControl1Change(); };
    TabControl1->OnTabClosing = [this](TKvTabControl*, int index, bool& allow) {
        TabControl1TabClosing(index, allow);
    };
    TabControl1->OnTabClosed = [this](TKvTabControl*, int index) { TabControl1TabClosed(index); };
    TabControl1->OnTabAdded = [this](TKvTabControl*, int index, const QString& name) {
        TabControl1TabAdded(index, name);
    };
    TabControl1->OnTabMoved = [this](TKvTabControl*, int from, int to) { Project.Tabs.Move(from, to); };
    TabControl1->OnTabRename = [this](TKvTabControl*, int index, const QString& name, bool&) {
        // The bar puts the new text up itself (and marks the project modified).
        const QScopedValueRollback fromBar(m_tabBarEcho, TTabBarEcho::FromBar);
        Project.Tabs.Rename(index, name);
    };
    // The project's current tab follows the bar, whichever way the bar's tab changed.
    connect(TabControl1, &QTabBar::currentChanged, this, [this](int index) {
        if (m_tabBarEcho != TTabBarEcho::Showing)
            Project.Tabs.SetCurrent(index);
    });
}

void TFormMain::ShowProjectTabs()
{
    const TProjectTabs& tabs = Project.Tabs;
    const QScopedValueRollback showing(m_tabBarEcho, TTabBarEcho::Showing);
    while (TabControl1->TabCount() > tabs.Count())
        TabControl1->DeleteTab(TabControl1->TabCount() - 1);
    while (TabControl1->TabCount() < tabs.Count())
        TabControl1->InsertTab(TabControl1->TabCount(), QString());
    for (int i = 0; i < tabs.Count(); ++i)
        if (TabControl1->TabText(i) != tabs.Name(i))
            TabControl1->setTabText(i, tabs.Name(i));
    if (TabControl1->TabIndex() != tabs.Current())
        TabControl1->SetTabIndex(tabs.Current());
}

TSettingHis* TFormMain::TabSetting(int index) const
{
    return Project.Tabs.Setting(index);
}

void TFormMain::CaptureTab(TSettingHis& his)
{
    Project.Model().CaptureSettingHis(his, Project.Checked(TMainCheck::ShowXAxis));
    his.BlockLeft = Project.File.BlockLeft;
    his.BlockTop = Project.File.BlockTop;
    his.ShowBlock = Project.Checked(TMainCheck::BlockShow) ? 1 : 0;
    if (LegendSwitches) {
        his.LegendOnText = LegendSwitches(0);
        his.LegendOnArrow = LegendSwitches(1);
        his.LegendOnFile = LegendSwitches(2);
    }
    his.TitleU = Project.DrawOption.Title1;
    his.TitleL = Project.DrawOption.Title2;
    his.splitRatio = Project.File.SplitRatio;
}

void TFormMain::ApplyTab(TSettingHis& his, bool redraw, bool blocks)
{
    if (his.IsEmpty())
        return;
    Project.SetChecked(TMainCheck::ShowXAxis, his.ScaleX.Row < HiddenAxisMarker);
    // The tab's scales go into the axis table when "every tab" is checked; Alt reverses that.
    const bool alt = KeyModifiers().testFlag(Qt::AltModifier);
    Project.Model().ApplySettingHis(his, blocks, Project.Checked(TMainCheck::ScaleEveryTab) != alt);
    Project.File.BlockLeft = his.BlockLeft;
    Project.File.BlockTop = his.BlockTop;
    if (his.ShowBlock >= 0)
        Project.SetChecked(TMainCheck::BlockShow, his.ShowBlock != 0);
    if (SetLegendSwitches) {
        SetLegendSwitches(0, his.LegendOnText);
        SetLegendSwitches(1, his.LegendOnArrow);
        SetLegendSwitches(2, his.LegendOnFile);
    }
    Project.DrawOption.Title1 = his.TitleU;
    Project.DrawOption.Title2 = his.TitleL;
    // The slider shows the ratio without moving: no redraw of its own.
    Project.SetSplitRatio(std::clamp(his.splitRatio, 0, 100));
    if (redraw) {
        Project.Model().ApplyPaperSize();
        ActionDrawExecute(true);
    }
}

void TFormMain::TabControl1Changing(bool& allowChange)
{
    // While another operation shows a cursor of its own (a drag, a zoom) the live graph is in
    // the middle of a change: the tab change is refused at once rather than waited for on
    // the user-interface thread.
    const QCursor* cursor = QApplication::overrideCursor();
    if (cursor != nullptr && cursor->shape() != Qt::WaitCursor && cursor->shape() != Qt::ArrowCursor) {
        allowChange = false;
        return;
    }
    if (TSettingHis* his = TabSetting(TabControl1->TabIndex()))
        CaptureTab(*his);
}

void TFormMain::TabControl1Change()
{
    const int index = TabControl1->TabIndex();
    Project.Tabs.SetCurrent(index);
    if (TSettingHis* his = TabSetting(index))
        ApplyTab(*his, true, !KeyModifiers().testFlag(Qt::AltModifier));
}

void TFormMain::TabControl1TabClosing(int, bool& allowClose)
{
    if (KeyModifiers().testFlag(Qt::ControlModifier)) {
        allowClose = true;
        return;
    }
    allowClose =
        ShowMessageDlgAtCursorDef(QStringLiteral("Delete this Tab?"), mtConfirmation, mbYesNo, mbNo) == mrYes;
}

void TFormMain::TabControl1TabClosed(int index)
{
    // The bar takes the tab off itself, and shows the next one when it was current.
    const QScopedValueRollback fromBar(m_tabBarEcho, TTabBarEcho::FromBar);
    Project.Tabs.Remove(index);
}

void TFormMain::TabControl1TabAdded(int index, const QString& name)
{
    // A new tab starts as a copy of the graph shown.
    TSettingHis his;
    CaptureTab(his);
    const bool hadCurrent = Project.Tabs.Current() >= 0;
    Project.Tabs.Insert(index, name, his);
    if (KeyModifiers().testFlag(Qt::ControlModifier) && hadCurrent) {
        Project.Tabs.SetCurrent(index);
        TabControl1->GoEditTabName();
    }
}

void TFormMain::ActionInsertTabExecute(int tag)
{
    TabControl1->TabAdd(TabControl1->TabIndex() + tag, QString());
}

void TFormMain::ActionDeleteTabExecute()
{
    // The last tab stays: a project always shows one graph.
    if (TabControl1->TabCount() < 2)
        return;
    TabControl1->TabClose(TabControl1->TabIndex());
}

void TFormMain::ActionMoveTabExecute(int tag)
{
    TabControl1->TabMove(TabControl1->TabIndex() + tag);
}

void TFormMain::ActionTabExecute()
{
    const int index = TabControl1->TabIndex();
    Actions.ActionDeleteTab->setEnabled(TabControl1->TabCount() >= 2);
    Actions.ActionForwardTab->setEnabled(index > 0);
    Actions.ActionBackwardTab->setEnabled(index >= 0 && index < TabControl1->TabCount() - 1);
}

// Rows of the model's tables that move take the snapshots' references along; the model's
// messages come to this window.
void TFormMain::FollowModelRows()
{
    TGraphModel::THooks& hooks = Project.Model().Hooks;
    Project.Model().Messages = this;
    hooks.AxisRowDeleted = [this](int row) { Project.Tabs.AxisRowDeleted(row); };
    hooks.LayoutRowDeleted = [this](int row) { Project.Tabs.LayoutRowDeleted(row); };
    hooks.AxisRowInserted = [this](int row) { Project.Tabs.AxisRowInserted(row); };
    hooks.LayoutRowMoved = [this](int from, int to) { Project.Tabs.LayoutRowMoved(from, to); };
    hooks.LayoutRowInserted = [this](int row) { Project.Tabs.LayoutRowInserted(row); };
}
