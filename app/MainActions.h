#pragma once

#include <array>

enum class TMainCheck;
class QAction;
class QMenu;
class QObject;
class QString;

// The main window's menus and commands, made once with the window (Main.cpp BuildActions,
// BuildMenus and the Build steps of the other window units) and owned by it as Qt children.
// They keep the names the program's commands are known by.
struct TMainActions
{
    // The menu bar's menus and their submenus.
    QMenu* FileMenu = nullptr;
    QMenu* ViewMenu = nullptr;
    QMenu* GraphMenu = nullptr;
    QMenu* OptionMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QMenu* KReOpenKvx = nullptr;
    QMenu* KReOpenData = nullptr;
    QMenu* KSize = nullptr;
    QMenu* Print1 = nullptr;
    QMenu* AxisMenu = nullptr;
    QMenu* TabMenu = nullptr;
    // The view's pop-up, the open buttons' drop-down lists of recent files and the tabs'
    // pop-up.
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupActionBarKVX = nullptr;
    QMenu* PopupActionBarData = nullptr;
    QMenu* PopupMenu2 = nullptr;

    // Settings and help.
    QAction* MIniSameDir = nullptr;
    QAction* associateEXT1 = nullptr;
    QAction* UpdateCheck = nullptr;
    QAction* AutoUpdateCheck = nullptr;

    // Check marks of the view and the graph; BlockShow, TagShow, ActionBlockRevDraw,
    // ActionScaleTab, ActionShowXaxis and ActionSoftGrayScale show the project's switches.
    QAction* BlockShow = nullptr;
    QAction* TagShow = nullptr;
    QAction* ActionShowToolbar = nullptr;
    QAction* ActionShowStatusbar = nullptr;
    QAction* ActionBlockRevDraw = nullptr;
    QAction* ActionScaleTab = nullptr;
    QAction* ActionShowXaxis = nullptr;
    QAction* ActionSoftGrayScale = nullptr;
    // The check mark that shows a drawing switch of the project.
    QAction* CheckAction(TMainCheck item) const;
    // The view sizes of the size box, as menu items.
    std::array<QAction*, 8> NSize{};

    // Files: the enabled state of ActionSaveKVX shows the project's modified mark (or text that
    // waits in a cell editor, TFormMain::EnableSave), the check of ActionLastDatafilesOpen its
    // re-open flag.
    QAction* ActionHistoryOpen = nullptr;
    QAction* ActionNewKVX = nullptr;
    QAction* ActionOpenKVX = nullptr;
    QAction* ActionLastDatafilesOpen = nullptr;
    QAction* ActionOpenData = nullptr;
    QAction* ActionSaveKVX = nullptr;
    QAction* ActionSaveAsKVX = nullptr;
    QAction* ActionEditKVX = nullptr;
    QAction* ActionDelAllKVX = nullptr;
    QAction* ActionDelAllDATA = nullptr;
    QAction* ActionDelDeadlinkKVX = nullptr;
    QAction* ActionDelDeadlinkDATA = nullptr;
    QAction* ActionExit = nullptr;
    std::array<QAction*, 16> ActionReOpenKvx{};
    std::array<QAction*, 16> ActionReOpenData{};

    // Output, drawing and annotations.
    QAction* ActionPrint = nullptr;
    QAction* ActionCopy2ClipMeta = nullptr;
    QAction* ActionCopy2ClipBMP = nullptr;
    QAction* ActionFileOutput = nullptr;
    QAction* ActionDraw = nullptr;
    QAction* ActionAddArrow = nullptr;
    QAction* ActionAddText = nullptr;
    QAction* ActionAddFile = nullptr;
    QAction* ActionPasteFromClip = nullptr;
    // The reduced menu's only item while a placement is under way.
    QAction* CancelAddLegend = nullptr;

    // Graph tabs.
    QAction* ActionInsertTab = nullptr;
    QAction* ActionInsTabAfter = nullptr;
    QAction* ActionAddTab = nullptr;
    QAction* ActionDeleteTab = nullptr;
    QAction* ActionForwardTab = nullptr;
    QAction* ActionBackwardTab = nullptr;
    QAction* ActionRenameTab = nullptr;
    QAction* ActionTab = nullptr;

    // The other windows and the graph's parameters.
    QAction* ActionLSQresult = nullptr;
    QAction* ActionSelectWindow = nullptr;
    QAction* ActionAxisSelect = nullptr;
    QAction* ActionBlockSelect = nullptr;
    QAction* ActionPosSelect = nullptr;
    QAction* ActionPosEdit = nullptr;
    QAction* ActionLegendWindow = nullptr;
    QAction* ActionEnabledDocking = nullptr;
    QAction* ActionOptionDlg = nullptr;
    // "&X Axis", "Y&1 Axis" .. "Y&5 Axis", "R1 Axis" .. "R5 Axis", in the axis order.
    std::array<QAction*, 11> AxisItems{};
};

// A command of the main window, known by its object name, with its menu tag; owned by `owner`.
QAction* MakeAction(QObject& owner, const char* name, const QString& caption, int tag = 0);
