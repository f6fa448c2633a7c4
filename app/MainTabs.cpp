// The graph tabs of the main window: each tab keeps a snapshot of what makes its graph its
// own; leaving a tab stores the live graph into it, entering a tab puts its snapshot back.

#include "app/Main.h"

#include "common/MessageDlg.h"
#include "controls/KvTabControl.h"
#include "model/ProjectSections.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "select/SettingHis.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSlider>

#include <algorithm>

namespace {

const QString SectionTabs = QLatin1String(ProjectSection::Tabs);
const QString SectionOlderTabs = QLatin1String(ProjectSection::SelectForm);
// A hand-edited count cannot make the window build tabs without end.
constexpr int TabLimit = 1000;

// A snapshot's rows after axis row (layout row) `row` was deleted: rows above move down, the
// deleted row is no longer fed.
void LowerRow(int& field, int row)
{
    if (field < 0)
        return;
    const int marker = field >= HiddenAxisMarker ? HiddenAxisMarker : 0;
    const int plain = field - marker;
    if (plain == row)
        field = -1;
    else if (plain > row)
        field = plain - 1 + marker;
}

// A row inserted after `row`: references beyond it move down by one; the hidden-axis marker
// stays on the moved value.
void RaiseRow(int& field, int row)
{
    if (field < 0)
        return;
    const int marker = field >= HiddenAxisMarker ? HiddenAxisMarker : 0;
    const int plain = field - marker;
    if (plain > row)
        field = plain + 1 + marker;
}

} // namespace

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
}

TSettingHis* TFormMain::TabSetting(int index) const
{
    if (index < 0 || index >= TabControl1->TabCount())
        return nullptr;
    return static_cast<TSettingHis*>(TabControl1->TabObject(index));
}

void TFormMain::FreeTabSettings()
{
    for (int i = 0; i < TabControl1->TabCount(); ++i) {
        delete TabSetting(i);
        TabControl1->SetTabObject(i, nullptr);
    }
}

void TFormMain::CaptureTab(TSettingHis& his)
{
    if (FormSelect != nullptr)
        FormSelect->CaptureSettingHis(his, Project.Checked(TMainCheck::ShowXAxis));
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
    if (his.IsEmpty() || FormSelect == nullptr)
        return;
    Project.SetChecked(TMainCheck::ShowXAxis, his.ScaleX.Row < HiddenAxisMarker);
    // The tab's scales go into the axis table when "every tab" is checked; Alt reverses that.
    const bool alt = KeyModifiers().testFlag(Qt::AltModifier);
    FormSelect->ApplySettingHis(his, blocks, Project.Checked(TMainCheck::ScaleEveryTab) != alt);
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
        FormSelect->ApplyPaperSize();
        ActionDrawExecute(true);
    }
}

void TFormMain::SetTabCount(int count)
{
    // Tabs come and go without the tab control's change events: the caller fills the new
    // snapshots (or keeps the captured live graph) and selects the tab to show.
    while (TabControl1->TabCount() > count) {
        delete TabSetting(0);
        TabControl1->DeleteTab(0);
    }
    while (TabControl1->TabCount() < count) {
        auto* his = new TSettingHis;
        CaptureTab(*his);
        TabControl1->InsertTab(0, QString(), his);
    }
    if (count > 0)
        TabControl1->SetTabIndex(0);
}

namespace {

// The tabs a section holds: its count, as the program writes it. A count past what the program
// ever holds was not written by it: then only the tabs up to the last stored record are made,
// so a damaged count makes no heap of empty tabs.
int StoredTabCount(const TMemIniFile& ini, const QString& section, int fallback)
{
    const int declared = ini.ReadInteger(section, QStringLiteral("HistoryCount"), fallback);
    if (declared <= TabLimit)
        return std::max(declared, 0);
    for (int n = TabLimit - 1; n >= 0; --n) {
        if (ini.ValueExists(section, QStringLiteral("History") + QString::number(n)))
            return n + 1;
    }
    return std::min(fallback, TabLimit);
}

} // namespace

void TFormMain::LoadTabs()
{
    const TMemIniFile& ini = Project.File.Ini;
    const int older = StoredTabCount(ini, SectionOlderTabs, 0);
    const int count = StoredTabCount(ini, SectionTabs, 1);
    SetTabCount(std::min(older + count, TabLimit));
    TStringGridModel noAxes;
    const TStringGridModel& axes = FormSelect != nullptr ? *FormSelect->StrGridAxis : noAxes;
    for (int i = 0; i < TabControl1->TabCount(); ++i) {
        const bool newer = i < count;
        TSettingHis* his = TabSetting(i);
        const TSettingHisRead read = ReadSettingHis(*his, ini, newer ? SectionTabs : SectionOlderTabs,
                                                    newer ? i : i - count, Project.File.SplitRatio, axes);
        if (read.ShowXAxis >= 0)
            Project.SetChecked(TMainCheck::ShowXAxis, read.ShowXAxis != 0);
        TabControl1->setTabText(i, his->IsEmpty() ? QString() : read.Caption);
    }
    const int last = ini.ReadInteger(SectionTabs, QStringLiteral("lastTab"), 0);
    if (last >= 0 && last < TabControl1->TabCount())
        TabControl1->SetTabIndex(last);
    TabControl1Change();
}

void TFormMain::WriteTabs(TMemIniFile& ini)
{
    // The section is written whole, so records of tabs deleted since the last save go; the
    // index of the tab shown is already in it.
    const int last = ini.ReadInteger(SectionTabs, QStringLiteral("lastTab"), 0);
    ini.EraseSection(SectionTabs);
    ini.WriteInteger(SectionTabs, QStringLiteral("lastTab"), last);
    ini.WriteInteger(SectionTabs, QStringLiteral("HistoryCount"), TabControl1->TabCount());
    const TSettingHis none;
    for (int i = 0; i < TabControl1->TabCount(); ++i) {
        const TSettingHis* his = TabSetting(i);
        WriteSettingHis(his != nullptr ? *his : none, ini, SectionTabs, i, TabControl1->TabText(i));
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
    if (TSettingHis* his = TabSetting(TabControl1->TabIndex()))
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
    delete TabSetting(index);
    TabControl1->SetTabObject(index, nullptr);
}

void TFormMain::TabControl1TabAdded(int index, const QString& name)
{
    // A new tab starts as a copy of the graph shown.
    auto* his = new TSettingHis;
    CaptureTab(*his);
    const bool hadCurrent = TabControl1->TabIndex() >= 0;
    TabControl1->InsertTab(index, name, his);
    if (KeyModifiers().testFlag(Qt::ControlModifier) && hadCurrent) {
        TabControl1->SetTabIndex(index);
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

// Rows of the model's tables that go take the snapshots' references along.
void TFormMain::FollowModelRows()
{
    if (FormSelect == nullptr)
        return;
    FormSelect->Hooks.AxisRowDeleted = [this](int row) {
        for (int i = 0; i < TabControl1->TabCount(); ++i)
            if (TSettingHis* his = TabSetting(i))
                for (TAxisScaleRec* rec : his->FileOrder())
                    LowerRow(rec->Row, row);
    };
    // The tabs drawn in the deleted layout take the one before it; the first layout has none
    // before it and hands its tabs to the one that moves into its place.
    FormSelect->Hooks.LayoutRowDeleted = [this](int row) {
        for (int i = 0; i < TabControl1->TabCount(); ++i)
            if (TSettingHis* his = TabSetting(i); his != nullptr && his->DrawFormat >= row && his->DrawFormat > 1)
                --his->DrawFormat;
    };
    FormSelect->Hooks.AxisRowInserted = [this](int row) {
        for (int i = 0; i < TabControl1->TabCount(); ++i)
            if (TSettingHis* his = TabSetting(i))
                for (TAxisScaleRec* rec : his->FileOrder())
                    RaiseRow(rec->Row, row);
    };
    FormSelect->Hooks.LayoutRowMoved = [this](int from, int to) {
        for (int i = 0; i < TabControl1->TabCount(); ++i)
            if (TSettingHis* his = TabSetting(i))
                his->DrawFormat = MovedRowIndex(his->DrawFormat, from, to);
    };
    FormSelect->Hooks.LayoutRowInserted = [this](int row) {
        for (int i = 0; i < TabControl1->TabCount(); ++i)
            if (TSettingHis* his = TabSetting(i); his != nullptr && his->DrawFormat > row)
                ++his->DrawFormat;
    };
}
