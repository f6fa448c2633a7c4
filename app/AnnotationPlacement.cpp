// Annotations placed with the mouse: the add commands, the reduced menu while a placement is under
// way, and the annotation window brought to the page of a kind.
#include "app/AnnotationPlacement.h"

#include "app/Main.h"
#include "app/MainMouse.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"

#include <QAction>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>

TAnnotationPlacement::TAnnotationPlacement(TFormMain& main) : QObject(&main), m_main(main) {}

TAnnotationPlacement::~TAnnotationPlacement() = default;

TLegendKind TAnnotationPlacement::KindOfPick(TPickCode code)
{
    return IsImagePick(code) ? TLegendKind::File : IsArrowPick(code) ? TLegendKind::Arrow : TLegendKind::Text;
}

void TAnnotationPlacement::Build()
{
    m_main.Actions.CancelAddLegend = new QAction(QStringLiteral("&Cancel"), &m_main);
    m_main.Actions.CancelAddLegend->setObjectName(QStringLiteral("CancelAddLegend"));
    m_main.Actions.CancelAddLegend->setVisible(false);
    m_main.menuBar()->addAction(m_main.Actions.CancelAddLegend);
    connect(m_main.Actions.CancelAddLegend, &QAction::triggered, this, [this] { CancelAddLegendClick(); });
    for (QAction* action :
         {m_main.Actions.ActionAddArrow, m_main.Actions.ActionAddText, m_main.Actions.ActionAddFile}) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, action] {
            // The action's own toggle is undone: the command decides the checked state.
            action->setChecked(!action->isChecked());
            ActionAddLegendExecute(action);
        });
    }
}

void TAnnotationPlacement::ActionAddLegendExecute(QAction* action)
{
    if (!action->isChecked()) {
        action->setChecked(true);
        SavedAddHint = action->toolTip();
        action->setToolTip(QStringLiteral("Cancel"));
        PendingAddAction = action;
        SetPlacementMode(false, action);
        m_main.ViewMouse().SetPlacement(action == m_main.Actions.ActionAddArrow  ? TPlacement::Arrow
                                        : action == m_main.Actions.ActionAddText ? TPlacement::Text
                                                                                 : TPlacement::Image);
    } else {
        action->setChecked(false);
        action->setToolTip(SavedAddHint);
        PendingAddAction = nullptr;
        SetPlacementMode(true, nullptr);
        m_main.ViewMouse().SetPlacement(TPlacement::None);
    }
    m_main.statusBar()->repaint();
}

void TAnnotationPlacement::CancelAddLegendClick()
{
    if (PendingAddAction)
        ActionAddLegendExecute(PendingAddAction);
}

void TAnnotationPlacement::SetPlacementMode(bool normal, QAction* action)
{
    // The reduced menu: the main menu's entries give way to "&Cancel".
    for (QAction* item : m_main.menuBar()->actions())
        item->setVisible(item == m_main.Actions.CancelAddLegend ? !normal : normal);
    for (QAction* a :
         {m_main.Actions.ActionOpenKVX, m_main.Actions.ActionNewKVX, m_main.Actions.ActionOpenData,
          m_main.Actions.ActionPasteFromClip, m_main.Actions.ActionPrint, m_main.Actions.ActionCopy2ClipMeta,
          m_main.Actions.ActionCopy2ClipBMP, m_main.Actions.ActionFileOutput, m_main.Actions.ActionDraw,
          m_main.Actions.ActionOptionDlg, m_main.Actions.ActionAddArrow, m_main.Actions.ActionAddText,
          m_main.Actions.ActionAddFile})
        a->setEnabled(normal);
    m_main.ToolButtonOpenKVX->setEnabled(normal);
    m_main.ToolButtonOpen->setEnabled(normal);
    m_main.ImageB->setEnabled(normal);
    if (action)
        action->setEnabled(true);
}

void TAnnotationPlacement::ShowAnnotationPage(TLegendKind kind)
{
    m_main.ShowAnnotationPage(kind);
}

void TAnnotationPlacement::SelectAnnotationRow(TPickCode code)
{
    const TLegendKind kind = KindOfPick(code);
    ShowAnnotationPage(kind);
    TStringGridModel& grid = m_main.Project.Annotations().Grid(kind);
    if (PickRow(code) < grid.RowCount())
        grid.SetRow(PickRow(code));
}
