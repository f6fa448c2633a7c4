#pragma once

#include <QString>

class TDataFileFormat;
class TMemIniFile;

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
    // The block template row (row 0 of the block grid), stored with the data-file format in
    // section "Block History", key "default", and restored from there.
    virtual void WriteBlockTemplate(TMemIniFile& ini) { (void)ini; }
    virtual void ResetBlockTemplate(TMemIniFile& ini) { (void)ini; }
};

// The main window and the drawing options it holds.
class MainWindowServices
{
public:
    virtual ~MainWindowServices() = default;
    // The magnitude limit of valid values (drawing option InvalidValueCheck).
    virtual double InvalidValueCheck() const = 0;
    // The project's data-file format record; null when there is none.
    virtual TDataFileFormat* DataFileFormat() { return nullptr; }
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

// The project's data-file format record; null without a main window.
TDataFileFormat* ProjectDataFileFormat();

// The block template row through the selection window; nothing without one.
void WriteBlockTemplate(TMemIniFile& ini);
void ResetBlockTemplate(TMemIniFile& ini);
