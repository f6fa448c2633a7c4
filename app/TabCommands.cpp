// The graph tabs of the main window and their commands.

#include "app/TabCommands.h"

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

TTabCommands::TTabCommands(TFormMain& main) : QObject(&main), m_main(main) {}

TTabCommands::~TTabCommands() = default;

void TTabCommands::Build()
{
    KeyModifiers = [] {
        return HeldKeys(QGuiApplication::keyboardModifiers(), &QGuiApplication::queryKeyboardModifiers);
    };
    m_main.Actions.ActionInsertTab = m_main.MakeAction("ActionInsertTab", QStringLiteral("&Insert Tab"), 0);
    m_main.Actions.ActionInsTabAfter =
        m_main.MakeAction("ActionInsTabAfter", QStringLiteral("Insert Tab (&After)"), 1);
    m_main.Actions.ActionAddTab = m_main.MakeAction("ActionAddTab", QStringLiteral("&Insert Tab"), 0);
    m_main.Actions.ActionDeleteTab = m_main.MakeAction("ActionDeleteTab", QStringLiteral("&Delete Tabs"));
    m_main.Actions.ActionForwardTab =
        m_main.MakeAction("ActionForwardTab", QStringLiteral("Move to &Forward"), -1);
    m_main.Actions.ActionBackwardTab =
        m_main.MakeAction("ActionBackwardTab", QStringLiteral("Move to &Backward"), 1);
    m_main.Actions.ActionRenameTab = m_main.MakeAction("ActionRenameTab", QStringLiteral("&Rename Tab"));
    m_main.Actions.ActionTab = m_main.MakeAction("ActionTab", QStringLiteral("&Tab"));
    for (QAction* a :
         {m_main.Actions.ActionInsertTab, m_main.Actions.ActionInsTabAfter, m_main.Actions.ActionAddTab})
        connect(a, &QAction::triggered, this,
                [this, a] { ActionInsertTabExecute(a->property("Tag").toInt()); });
    for (QAction* a : {m_main.Actions.ActionForwardTab, m_main.Actions.ActionBackwardTab})
        connect(a, &QAction::triggered, this,
                [this, a] { ActionMoveTabExecute(a->property("Tag").toInt()); });
    connect(m_main.Actions.ActionDeleteTab, &QAction::triggered, this, [this] { ActionDeleteTabExecute(); });
    connect(m_main.Actions.ActionRenameTab, &QAction::triggered, this,
            [this] { m_main.TabControl1->GoEditTabName(); });
    connect(m_main.Actions.ActionTab, &QAction::triggered, this, [this] { ActionTabExecute(); });

    const auto fill = [this](QMenu* menu) {
        for (QAction* a : {m_main.Actions.ActionInsertTab, m_main.Actions.ActionInsTabAfter,
                           m_main.Actions.ActionDeleteTab})
            menu->addAction(a);
        menu->addSeparator();
        for (QAction* a : {m_main.Actions.ActionForwardTab, m_main.Actions.ActionBackwardTab,
                           m_main.Actions.ActionRenameTab})
            menu->addAction(a);
        menu->addSeparator();
        menu->addAction(m_main.Actions.ActionScaleTab);
        connect(menu, &QMenu::aboutToShow, this, [this] { ActionTabExecute(); });
    };
    m_main.Actions.TabMenu = new QMenu(QStringLiteral("&Tab"), &m_main);
    m_main.Actions.TabMenu->setObjectName(QStringLiteral("TabMenu"));
    fill(m_main.Actions.TabMenu);
    m_main.Actions.GraphMenu->insertMenu(m_main.Actions.GraphMenu->actions().value(0),
                                         m_main.Actions.TabMenu);
    m_main.Actions.PopupMenu2 = new QMenu(&m_main);
    m_main.Actions.PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    fill(m_main.Actions.PopupMenu2);
    m_main.TabControl1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_main.TabControl1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_main.Actions.PopupMenu2->popup(m_main.TabControl1->mapToGlobal(pos));
    });

    m_main.TabControl1->OnChanging = [this](TKvTabControl*, bool& allow) { TabControl1Changing(allow); };
    m_main.TabControl1->OnChange = [this](TKvTabControl*) { TabControl1Change(); };
    m_main.TabControl1->OnTabClosing = [this](TKvTabControl*, int index, bool& allow) {
        TabControl1TabClosing(index, allow);
    };
    m_main.TabControl1->OnTabClosed = [this](TKvTabControl*, int index) { TabControl1TabClosed(index); };
    m_main.TabControl1->OnTabAdded = [this](TKvTabControl*, int index, const QString& name) {
        TabControl1TabAdded(index, name);
    };
    m_main.TabControl1->OnTabMoved = [this](TKvTabControl*, int from, int to) {
        m_main.Project.Tabs.Move(from, to);
    };
    m_main.TabControl1->OnTabRename = [this](TKvTabControl*, int index, const QString& name, bool&) {
        // The bar puts the new text up itself (and marks the project modified).
        const QScopedValueRollback fromBar(m_echo, TEcho::FromBar);
        m_main.Project.Tabs.Rename(index, name);
    };
    // The project's current tab follows the bar, whichever way the bar's tab changed.
    connect(m_main.TabControl1, &QTabBar::currentChanged, this, [this](int index) {
        if (m_echo != TEcho::Showing)
            m_main.Project.Tabs.SetCurrent(index);
    });
}

void TTabCommands::ShowProjectTabs()
{
    const TProjectTabs& tabs = m_main.Project.Tabs;
    const QScopedValueRollback showing(m_echo, TEcho::Showing);
    while (m_main.TabControl1->TabCount() > tabs.Count())
        m_main.TabControl1->DeleteTab(m_main.TabControl1->TabCount() - 1);
    while (m_main.TabControl1->TabCount() < tabs.Count())
        m_main.TabControl1->InsertTab(m_main.TabControl1->TabCount(), QString());
    for (int i = 0; i < tabs.Count(); ++i)
        if (m_main.TabControl1->TabText(i) != tabs.Name(i))
            m_main.TabControl1->setTabText(i, tabs.Name(i));
    if (m_main.TabControl1->TabIndex() != tabs.Current())
        m_main.TabControl1->SetTabIndex(tabs.Current());
}

void TTabCommands::MarkClean()
{
    m_main.TabControl1->SetModified(false);
}

bool TTabCommands::CanLeaveTab()
{
    return m_main.TabControl1->CanChange();
}

TSettingHis* TTabCommands::TabSetting(int index) const
{
    return m_main.Project.Tabs.Setting(index);
}

void TTabCommands::CaptureTab(TSettingHis& his)
{
    m_main.Project.Model().CaptureSettingHis(his, m_main.Project.Checked(TMainCheck::ShowXAxis));
    his.BlockLeft = m_main.Project.File.BlockLeft;
    his.BlockTop = m_main.Project.File.BlockTop;
    his.ShowBlock = m_main.Project.Checked(TMainCheck::BlockShow) ? 1 : 0;
    if (LegendSwitches) {
        his.LegendOnText = LegendSwitches(0);
        his.LegendOnArrow = LegendSwitches(1);
        his.LegendOnFile = LegendSwitches(2);
    }
    his.TitleU = m_main.Project.DrawOption.Title1;
    his.TitleL = m_main.Project.DrawOption.Title2;
    his.splitRatio = m_main.Project.File.SplitRatio;
}

void TTabCommands::ApplyTab(TSettingHis& his, bool redraw, bool blocks)
{
    if (his.IsEmpty())
        return;
    m_main.Project.SetChecked(TMainCheck::ShowXAxis, his.ScaleX.Row < HiddenAxisMarker);
    // The tab's scales go into the axis table when "every tab" is checked; Alt reverses that.
    const bool alt = KeyModifiers().testFlag(Qt::AltModifier);
    m_main.Project.Model().ApplySettingHis(his, blocks,
                                           m_main.Project.Checked(TMainCheck::ScaleEveryTab) != alt);
    m_main.Project.File.BlockLeft = his.BlockLeft;
    m_main.Project.File.BlockTop = his.BlockTop;
    if (his.ShowBlock >= 0)
        m_main.Project.SetChecked(TMainCheck::BlockShow, his.ShowBlock != 0);
    if (SetLegendSwitches) {
        SetLegendSwitches(0, his.LegendOnText);
        SetLegendSwitches(1, his.LegendOnArrow);
        SetLegendSwitches(2, his.LegendOnFile);
    }
    m_main.Project.DrawOption.Title1 = his.TitleU;
    m_main.Project.DrawOption.Title2 = his.TitleL;
    // The slider shows the ratio without moving: no redraw of its own.
    m_main.Project.SetSplitRatio(std::clamp(his.splitRatio, 0, 100));
    if (redraw) {
        m_main.Project.Model().ApplyPaperSize();
        m_main.ActionDrawExecute(true);
    }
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
    if (TSettingHis* his = TabSetting(m_main.TabControl1->TabIndex()))
        CaptureTab(*his);
}

void TTabCommands::TabControl1Change()
{
    const int index = m_main.TabControl1->TabIndex();
    m_main.Project.Tabs.SetCurrent(index);
    if (TSettingHis* his = TabSetting(index))
        ApplyTab(*his, true, !KeyModifiers().testFlag(Qt::AltModifier));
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
    // The bar takes the tab off itself, and shows the next one when it was current.
    const QScopedValueRollback fromBar(m_echo, TEcho::FromBar);
    m_main.Project.Tabs.Remove(index);
}

void TTabCommands::TabControl1TabAdded(int index, const QString& name)
{
    // A new tab starts as a copy of the graph shown.
    TSettingHis his;
    CaptureTab(his);
    const bool hadCurrent = m_main.Project.Tabs.Current() >= 0;
    m_main.Project.Tabs.Insert(index, name, his);
    if (KeyModifiers().testFlag(Qt::ControlModifier) && hadCurrent) {
        m_main.Project.Tabs.SetCurrent(index);
        m_main.TabControl1->GoEditTabName();
    }
}

void TTabCommands::ActionInsertTabExecute(int tag)
{
    m_main.TabControl1->TabAdd(m_main.TabControl1->TabIndex() + tag, QString());
}

void TTabCommands::ActionDeleteTabExecute()
{
    // The last tab stays: a project always shows one graph.
    if (m_main.TabControl1->TabCount() < 2)
        return;
    m_main.TabControl1->TabClose(m_main.TabControl1->TabIndex());
}

void TTabCommands::ActionMoveTabExecute(int tag)
{
    m_main.TabControl1->TabMove(m_main.TabControl1->TabIndex() + tag);
}

void TTabCommands::ActionTabExecute()
{
    const int index = m_main.TabControl1->TabIndex();
    m_main.Actions.ActionDeleteTab->setEnabled(m_main.TabControl1->TabCount() >= 2);
    m_main.Actions.ActionForwardTab->setEnabled(index > 0);
    m_main.Actions.ActionBackwardTab->setEnabled(index >= 0 && index < m_main.TabControl1->TabCount() - 1);
}
