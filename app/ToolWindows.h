#pragma once

#include "dialogs/LegendWindow.h"
#include "dialogs/SelectWindow.h"

class TFormMain;

// The tool windows that show the main window's project (its graph model and annotation rows)
// beside the main window, keeping their places in its settings file.
// They are made before the main window is first shown, so that its start finds them by name
// and restores where they were docked or floating; they go before their models do. Until
// then they hold the design layout: the selection window docked on the right, the annotation
// window floating and hidden.
class TToolWindows
{
public:
    explicit TToolWindows(TFormMain& main);
    ~TToolWindows();
    TToolWindows(const TToolWindows&) = delete;
    TToolWindows& operator=(const TToolWindows&) = delete;

    TSelectWindow Select;
    TLegendWindow Legend;

private:
    TFormMain& m_main;
};
