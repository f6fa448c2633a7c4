#pragma once

#include <QString>

// What data reading asks of the program-wide windows above it. The windows implement these
// and the program sets the instances at start; tests set small fakes. Without an instance the
// answers are those of an empty selection and default drawing options.

// The selection window.
class SelectionServices
{
public:
    virtual ~SelectionServices() = default;
    // User equation `index` (0 to 4, A to E) rewritten for the data table: literal text and
    // table column numbers taking turns, separated by ","; an empty equation stays empty.
    virtual QString ExpandUserEquation(int index) = 0;
};

// The main window and the drawing options it holds.
class MainWindowServices
{
public:
    virtual ~MainWindowServices() = default;
    // The magnitude limit of valid values (drawing option InvalidValueCheck).
    virtual double InvalidValueCheck() const = 0;
};

void SetSelectionServices(SelectionServices* services);
SelectionServices* GetSelectionServices();
void SetMainWindowServices(MainWindowServices* services);
MainWindowServices* GetMainWindowServices();

// The default of the drawing option InvalidValueCheck.
constexpr double DefaultInvalidValueCheck = 1e20;

// The current validity limit, read at every call: the user may change it in the options.
double InvalidValueCheck();

// User equation `index` in its expanded form; empty without a selection window.
QString ExpandUserEquation(int index);
