// The main window's pop-up menus: the view's own, and the drop-down lists of the two open
// buttons with the "Clear History" items that the File menu's recent lists end with too.

#include "app/Main.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

QMenu* AddClearHistory(QMenu& list, QAction* deleteDeadLinks, QAction* clearAll, const char* name)
{
    list.addSeparator();
    QMenu* clear = list.addMenu(QStringLiteral("Clear &History"));
    clear->setObjectName(QString::fromLatin1(name));
    clear->addAction(deleteDeadLinks);
    clear->addAction(clearAll);
    return clear;
}

} // namespace

void TFormMain::BuildPopupMenus()
{
    // The File menu's recent lists: the 16 slots, then the history's own commands.
    AddClearHistory(*KReOpenKvx, ActionDelDeadlinkKVX, ActionDelAllKVX, "ClearHistory1");
    AddClearHistory(*KReOpenData, ActionDelDeadlinkDATA, ActionDelAllDATA, "ClearHistory2");

    // The open buttons' drop-down lists show the same actions; opening one refreshes only its
    // own list.
    PopupActionBarKVX = new QMenu(this);
    PopupActionBarKVX->setObjectName(QStringLiteral("PopupActionBarKVX"));
    for (QAction* a : ActionReOpenKvx)
        PopupActionBarKVX->addAction(a);
    AddClearHistory(*PopupActionBarKVX, ActionDelDeadlinkKVX, ActionDelAllKVX, "ClearHistoryKVX");
    connect(PopupActionBarKVX, &QMenu::aboutToShow, this, [this] { FileMenuExecute(1); });
    ToolButtonOpenKVX->setMenu(PopupActionBarKVX);

    PopupActionBarData = new QMenu(this);
    PopupActionBarData->setObjectName(QStringLiteral("PopupActionBarData"));
    for (QAction* a : ActionReOpenData)
        PopupActionBarData->addAction(a);
    AddClearHistory(*PopupActionBarData, ActionDelDeadlinkDATA, ActionDelAllDATA, "ClearHistoryData");
    connect(PopupActionBarData, &QMenu::aboutToShow, this, [this] { FileMenuExecute(2); });
    ToolButtonOpen->setMenu(PopupActionBarData);

    // The view's pop-up: what acts on the graph where the pointer is.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ActionAddArrow);
    PopupMenu1->addAction(ActionAddText);
    PopupMenu1->addAction(ActionAddFile);
    PopupMenu1->addAction(ActionLegendWindow);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ActionPrint);
    QMenu* output = PopupMenu1->addMenu(QStringLiteral("Output(&Z)"));
    output->setObjectName(QStringLiteral("Print3"));
    output->addAction(ActionCopy2ClipMeta);
    output->addAction(ActionCopy2ClipBMP);
    output->addAction(ActionFileOutput);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ActionBlockRevDraw);
    PopupMenu1->addAction(ActionPosEdit);
    PopupMenu1->addAction(ActionOptionDlg);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(BlockShow);
    PopupMenu1->addAction(TagShow);
    // A press that picks an element of the graph refuses the context menu (mouse editing
    // filters the event); a press on empty page opens it.
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Image1->mapToGlobal(pos)); });
}
