#pragma once

#include "app/WindowServices.h"
#include "model/LegendTables.h"
#include "model/PickCodes.h"

#include <QObject>
#include <QString>

class QAction;
class QWidget;
class TProject;
struct TMainActions;

// Annotations placed with the mouse: the add commands (arrow, text, image file), the reduced
// menu while a placement is under way, and the annotation window brought to the page and row of
// an annotation. Owned by the main window, whose menus and buttons it switches (the placement
// surface); the annotation window is reached through the tool windows role.
class TAnnotationPlacement : public QObject
{
    Q_OBJECT

public:
    TAnnotationPlacement(QWidget& window, TProject& project, TMainActions& actions,
                         TPlacementSurface& surface, TToolWindowServices& tools);
    ~TAnnotationPlacement() override;

    // Makes the reduced menu's "&Cancel" and wires the add commands.
    void Build();

    // The add action of a placement under way, and the hint it had before it read "Cancel".
    QAction* PendingAddAction = nullptr;
    QString SavedAddHint;
    // Starts the placement of the action's annotation, or cancels it when under way.
    void ActionAddLegendExecute(QAction* action);
    void CancelAddLegendClick();
    // Normal mode, or placement mode with only the given add action left enabled.
    void SetPlacementMode(bool normal, QAction* action);
    // Brings the annotation window to the page of the kind and makes that page usable.
    void ShowAnnotationPage(TLegendKind kind);
    // The annotation window's page and current row of a picked annotation.
    void SelectAnnotationRow(TPickCode code);
    // The annotation table a picked annotation lives in.
    static TLegendKind KindOfPick(TPickCode code);

private:
    QWidget& m_window;
    TProject& m_project;
    TMainActions& m_actions;
    TPlacementSurface& m_surface;
    TToolWindowServices& m_tools;
};
