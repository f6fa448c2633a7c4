#pragma once

#include "app/WindowServices.h"
#include "dialogs/LegendWindow.h"
#include "dialogs/SelectWindow.h"

#include <array>

class TFormMain;

// The tool windows that show the main window's project (its graph model and annotation rows)
// beside the main window, keeping their places in its settings file. This is the window that
// owns them: the rest of the program reaches them through it, as the main window's tool
// windows role, from the moment it is made until it goes.
// They are made before the main window is first shown, so that its start finds them by name
// and restores where they were docked or floating. Until then they hold the design layout:
// the selection window docked on the right, the annotation window floating and hidden.
// The owner is made after the main window and goes before it, so the tool windows go while
// the project whose tables they show is still there.
class TToolWindows : public TToolWindowServices
{
public:
    explicit TToolWindows(TFormMain& main);
    ~TToolWindows();
    TToolWindows(const TToolWindows&) = delete;
    TToolWindows& operator=(const TToolWindows&) = delete;

    TSelectWindow Select;
    TLegendWindow Legend;

    void ShowSelectWindow(int page) override;
    void EditSelectionRow(int page) override;
    void ShowLegendWindow() override;
    void ShowAnnotationPage(TLegendKind kind) override;
    bool CellTextWaits() const override;
    void ViewScaleChanged() override;

private:
    // The grids that show the project's tables and edit their cells in place.
    std::array<TKvStrGrid*, 6> DocumentGrids() const;

    TToolWindowSite& m_site;
};
