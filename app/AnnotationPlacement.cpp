// Annotations placed with the mouse: the add commands, the reduced menu while a placement is under
// way, and the annotation window brought to the page of a kind.
#include "app/AnnotationPlacement.h"

#include "app/MainActions.h"
#include "app/Project.h"
#include "app/ViewMouse.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"

#include <QAction>
#include <QMenuBar>
#include <QWidget>

// All five arguments are held by reference and must stay alive while commands can still arrive.
// The window also becomes the QObject parent.
TAnnotationPlacement::TAnnotationPlacement(QWidget& window, TProject& project, TMainActions& actions,
                                           TPlacementSurface& surface, TToolWindowServices& tools)
    : QObject(&window), m_window(window), m_project(project), m_actions(actions), m_surface(surface),
      m_tools(tools)
{
}

TAnnotationPlacement::~TAnnotationPlacement() = default;

TLegendKind TAnnotationPlacement::KindOfPick(TPickCode code)
{
    // Text is the fallback: a code that is neither an image nor an arrow pick lands there, so the
    // caller must pass the pick of an annotation.
    return IsImagePick(code) ? TLegendKind::File : IsArrowPick(code) ? TLegendKind::Arrow : TLegendKind::Text;
}

// Call once, after the three add actions exist: they are dereferenced here, and a second call
// would connect each handler again.
void TAnnotationPlacement::Build()
{
    m_actions.CancelAddLegend = new QAction(QStringLiteral("&Cancel"), &m_window);
    m_actions.CancelAddLegend->setObjectName(QStringLiteral("CancelAddLegend"));
    m_actions.CancelAddLegend->setVisible(false);
    m_surface.PlacementMenuBar().addAction(m_actions.CancelAddLegend);
    connect(m_actions.CancelAddLegend, &QAction::triggered, this, [this] { CancelAddLegendClick(); });
    for (QAction* action : {m_actions.ActionAddArrow, m_actions.ActionAddText, m_actions.ActionAddFile}) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, action] {
            // The action's own toggle is undone: the command decides the checked state.
            action->setChecked(!action->isChecked());
            // From rest, Qt checks the clicked action, the line above unchecks it, and the command
            // sees it unchecked and starts the placement. On the next click it sees it checked and
            // cancels.
            ActionAddLegendExecute(action);
        });
    }
}

void TAnnotationPlacement::ActionAddLegendExecute(QAction* action)
{
    if (!action->isChecked()) {
        action->setChecked(true);
        // The hint is saved before "Cancel" overwrites it. One saved hint is enough, because
        // placement mode disables the other two add actions.
        SavedAddHint = action->toolTip();
        action->setToolTip(QStringLiteral("Cancel"));
        PendingAddAction = action;
        SetPlacementMode(false, action);
        m_surface.SetViewPlacement(action == m_actions.ActionAddArrow  ? TPlacement::Arrow
                                   : action == m_actions.ActionAddText ? TPlacement::Text
                                                                       : TPlacement::Image);
    } else {
        action->setChecked(false);
        action->setToolTip(SavedAddHint);
        PendingAddAction = nullptr;
        SetPlacementMode(true, nullptr);
        m_surface.SetViewPlacement(TPlacement::None);
    }
    m_surface.RepaintStatusBar();
}

void TAnnotationPlacement::CancelAddLegendClick()
{
    // The pending action is still checked, so the same command takes its cancelling branch.
    // Without a placement under way this does nothing.
    if (PendingAddAction)
        ActionAddLegendExecute(PendingAddAction);
}

void TAnnotationPlacement::SetPlacementMode(bool normal, QAction* action)
{
    // The reduced menu: the main menu's entries give way to "&Cancel".
    for (QAction* item : m_surface.PlacementMenuBar().actions())
        item->setVisible(item == m_actions.CancelAddLegend ? !normal : normal);
    // Disabling ActionCopy2ClipMeta also keeps paste off during a placement: the main timer
    // enables paste only while that action is enabled.
    for (QAction* a : {m_actions.ActionOpenKVX, m_actions.ActionNewKVX, m_actions.ActionOpenData,
                       m_actions.ActionPasteFromClip, m_actions.ActionPrint, m_actions.ActionCopy2ClipMeta,
                       m_actions.ActionCopy2ClipBMP, m_actions.ActionFileOutput, m_actions.ActionDraw,
                       m_actions.ActionOptionDlg, m_actions.ActionAddArrow, m_actions.ActionAddText,
                       m_actions.ActionAddFile})
        a->setEnabled(normal);
    m_surface.SetPlacementButtonsEnabled(normal);
    // This has to follow the loop, which has just disabled the pending action along with the
    // others; otherwise its button could not cancel.
    if (action)
        action->setEnabled(true);
}

void TAnnotationPlacement::ShowAnnotationPage(TLegendKind kind)
{
    m_tools.ShowAnnotationPage(kind);
}

void TAnnotationPlacement::SelectAnnotationRow(TPickCode code)
{
    const TLegendKind kind = KindOfPick(code);
    ShowAnnotationPage(kind);
    const TStringGridModel& grid = m_project.Annotations().Grid(kind);
    // A row at or beyond the grid's row count leaves the current row as it was, though the page
    // has already been shown.
    if (PickRow(code) < grid.RowCount())
        m_project.Annotations().SetCurrentRow(kind, PickRow(code));
}
