#pragma once

#include "app/WindowServices.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class TProject;
class TSettingHis;
struct TMainActions;

// The modifier keys held at this moment, from the keys the application recorded from its input
// events and, only when that record holds one, the display server's own answer.
Qt::KeyboardModifiers HeldKeys(Qt::KeyboardModifiers recorded,
                               const std::function<Qt::KeyboardModifiers()>& askDisplay);

// The graph tabs of the main window: the tab bar shows the project's tabs, each with a snapshot
// of what makes its graph its own; leaving a tab stores the live graph into its snapshot,
// entering a tab puts its snapshot back. The tab menus and what the user does on the bar go to
// the project's tab commands; the bar changes only when it is shown the project's tabs again.
// Owned by the main window, whose tab bar and tab menus it wires.
class TTabCommands : public QObject
{
    Q_OBJECT

public:
    TTabCommands(QWidget& window, TProject& project, TMainActions& actions, TGraphTabBar& bar);
    ~TTabCommands() override;

    // Makes the tab commands, their menus, and wires the tab bar to the project's tabs.
    void Build();
    // The tab bar made to show the project's tabs: their number, names and current tab.
    void ShowProjectTabs();
    // Whether the tab shown may be left now (its graph then goes into its snapshot).
    bool CanLeaveTab();

    // The snapshot of tab `index`; null outside the tabs.
    TSettingHis* TabSetting(int index) const;
    // Whether Alt is held at this moment.
    bool AltHeld() const { return KeyModifiers().testFlag(Qt::AltModifier); }
    void TabControl1Changing(bool& allowChange);
    void TabControl1Change();
    void TabControl1TabClosing(int index, bool& allowClose);
    void TabControl1TabClosed(int index);
    void TabControl1TabAdded(int index, const QString& name);
    void ActionInsertTabExecute(int tag);
    void ActionDeleteTabExecute();
    void ActionMoveTabExecute(int tag);
    void ActionTabExecute();
    // The keys held at this moment (Alt, Ctrl change what tab commands do); tests set their own.
    std::function<Qt::KeyboardModifiers()> KeyModifiers;

private:
    QWidget& m_window;
    TProject& m_project;
    TMainActions& m_actions;
    TGraphTabBar& m_bar;
};
