#include "app/ToolWindows.h"

#include "app/Main.h"
#include "common/IniPlacement.h"
#include "controls/KvStrGrid.h"
#include "controls/ResizeDockSite.h"
#include "dialogs/EditDlg.h"

#include <QCheckBox>

#include <QTabWidget>

TToolWindows::TToolWindows(TFormMain& main)
    : Select(main.Project.Model(), main.Settings(), &main),
      Legend(main.Project.Annotations(), main.Settings(), &main), m_site(main.Tools)
{
    main.ResizeDockSiteR->ManualDock(Select, nullptr, TAlign::alClient);
    // Hidden first: a visible dock widget that turns floating is shown as a window of its own
    // at once, which costs the start a window on the screen that it hides again.
    Legend.hide();
    Legend.setFloating(true);
    Select.DrawingScale = [&main] { return main.View.DrawingScale; };
    Select.BackgroundColor = [&main] { return main.Project.DrawOption.BackgroundColor(); };
    // The parameter editor on the current row of a page of the selection window; the menus
    // and the view's double click of the main window reach it through here too.
    Select.EditRow = [&main](int page, bool& asDefault) {
        TEditDlg& dialog = main.EditServices.Editor();
        const bool ok = ExecEditDlg(dialog, page);
        asDefault = dialog.CheckBoxDefault->isChecked();
        return ok;
    };
    // Text typed into a cell is the user's change before Enter stores it: Save is offered
    // for it from the first key.
    for (TKvStrGrid* grid : DocumentGrids())
        grid->OnEditorTextWaitsChanged = [&main](TStringGrid*) { main.EnableSave(); };
    m_site.JoinToolWindows(this);
}

std::array<TKvStrGrid*, 6> TToolWindows::DocumentGrids() const
{
    return {Select.StrGridAxis, Select.StrGridBlock, Select.StrGridPos,
            Legend.Grids[0],    Legend.Grids[1],     Legend.Grids[2]};
}

bool TToolWindows::CellTextWaits() const
{
    for (const TKvStrGrid* grid : DocumentGrids())
        if (grid->EditorTextWaits())
            return true;
    return false;
}

TToolWindows::~TToolWindows()
{
    // Nothing reaches the tool windows once they start to go. Then they go in a fixed order,
    // the reverse of their making: the annotation window, then the selection window.
    m_site.JoinToolWindows(nullptr);
    for (TKvStrGrid* grid : DocumentGrids())
        grid->OnEditorTextWaitsChanged = nullptr;
}

void TToolWindows::ShowSelectWindow(int page)
{
    if (page >= 0 && page < Select.PageControl1->count())
        Select.PageControl1->setCurrentIndex(page);
    Select.show();
    Select.raise();
}

void TToolWindows::EditSelectionRow(int page)
{
    // The block page shows the block row the main window chose before it opens.
    if (page == 1)
        Select.StrGridBlockClick();
    Select.PageControl1->setCurrentIndex(page);
    Select.FormActivate();
    Select.PropertyClick();
}

void TToolWindows::ShowLegendWindow()
{
    Legend.show();
    Legend.raise();
}

void TToolWindows::ShowAnnotationPage(TLegendKind kind)
{
    Legend.SetActivePage(kind);
}

void TToolWindows::ViewScaleChanged()
{
    Select.RepaintBlockStyles();
}
