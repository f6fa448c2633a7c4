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
    AddClearHistory(*Actions.KReOpenKvx, Actions.ActionDelDeadlinkKVX, Actions.ActionDelAllKVX,
                    "ClearHistory1");
    AddClearHistory(*Actions.KReOpenData, Actions.ActionDelDeadlinkDATA, Actions.ActionDelAllDATA,
                    "ClearHistory2");

    // The open buttons' drop-down lists show the same actions; opening one refreshes only its
    // own list.
    Actions.PopupActionBarKVX = new QMenu(this);
    Actions.PopupActionBarKVX->setObjectName(QStringLiteral("PopupActionBarKVX"));
    for (QAction* a : Actions.ActionReOpenKvx)
        Actions.PopupActionBarKVX->addAction(a);
    AddClearHistory(*Actions.PopupActionBarKVX, Actions.ActionDelDeadlinkKVX, Actions.ActionDelAllKVX,
                    "ClearHistoryKVX");
    connect(Actions.PopupActionBarKVX, &QMenu::aboutToShow, this, [this] { Files.FileMenuExecute(1); });
    ToolButtonOpenKVX->setMenu(Actions.PopupActionBarKVX);

    Actions.PopupActionBarData = new QMenu(this);
    Actions.PopupActionBarData->setObjectName(QStringLiteral("PopupActionBarData"));
    for (QAction* a : Actions.ActionReOpenData)
        Actions.PopupActionBarData->addAction(a);
    AddClearHistory(*Actions.PopupActionBarData, Actions.ActionDelDeadlinkDATA, Actions.ActionDelAllDATA,
                    "ClearHistoryData");
    connect(Actions.PopupActionBarData, &QMenu::aboutToShow, this, [this] { Files.FileMenuExecute(2); });
    ToolButtonOpen->setMenu(Actions.PopupActionBarData);

    // The view's pop-up: what acts on the graph where the pointer is.
    Actions.PopupMenu1 = new QMenu(this);
    Actions.PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Actions.PopupMenu1->addAction(Actions.ActionAddArrow);
    Actions.PopupMenu1->addAction(Actions.ActionAddText);
    Actions.PopupMenu1->addAction(Actions.ActionAddFile);
    Actions.PopupMenu1->addAction(Actions.ActionLegendWindow);
    Actions.PopupMenu1->addSeparator();
    Actions.PopupMenu1->addAction(Actions.ActionPrint);
    QMenu* output = Actions.PopupMenu1->addMenu(QStringLiteral("Output(&Z)"));
    output->setObjectName(QStringLiteral("Print3"));
    output->addAction(Actions.ActionCopy2ClipMeta);
    output->addAction(Actions.ActionCopy2ClipBMP);
    output->addAction(Actions.ActionFileOutput);
    Actions.PopupMenu1->addSeparator();
    Actions.PopupMenu1->addAction(Actions.ActionBlockRevDraw);
    Actions.PopupMenu1->addAction(Actions.ActionPosEdit);
    Actions.PopupMenu1->addAction(Actions.ActionOptionDlg);
    Actions.PopupMenu1->addSeparator();
    Actions.PopupMenu1->addAction(Actions.BlockShow);
    Actions.PopupMenu1->addAction(Actions.TagShow);
    // A press that picks an element of the graph refuses the context menu (mouse editing
    // filters the event); a press on empty page opens it.
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Actions.PopupMenu1->popup(Image1->mapToGlobal(pos)); });
}
