#pragma once

#include "dialogs/LegendWindow.h"
#include "dialogs/SelectWindow.h"

class TFormLegend;
class TFormMain;
class TFormSelect;
class TMemIniFile;

// The tool windows that show the graph model and the annotation rows beside the main window.
// They are made before the main window is first shown, so that its start finds them by name
// and restores where they were docked or floating; they go before their models do. Until
// then they hold the design layout: the selection window docked on the right, the annotation
// window floating and hidden.
class TToolWindows
{
public:
    TToolWindows(TFormMain& main, TFormSelect& select, TFormLegend& legend, TMemIniFile* settings);
    ~TToolWindows();
    TToolWindows(const TToolWindows&) = delete;
    TToolWindows& operator=(const TToolWindows&) = delete;

    TSelectWindow Select;
    TLegendWindow Legend;

private:
    TFormMain& m_main;
};
