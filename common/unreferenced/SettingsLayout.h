#pragma once

#include <QString>

class QWidget;
class TDockSiteServices;
class TMemIniFile;
class TStringGrid;
class TStringList;

// Window and grid layouts kept in the program's settings file by callers that hold no ini
// object: each member reads or writes the settings file for one call.
//
// While the program runs, its own settings object holds the file in memory and writes it whole
// at the end, so a value written into the file behind its back would be lost then. The members
// therefore go through that object once the program has registered it; without one (a helper
// program, a test) they open the settings file themselves and write it before returning.

// The program's settings object (not owned); null to go back to the file itself.
void SetProgramSettings(TMemIniFile* settings);
TMemIniFile* ProgramSettings();
// The settings file the members use without a program settings object; tests point it
// elsewhere (empty: the program's own settings file).
void SetSettingsFileOverride(const QString& path);
QString SettingsFileName();

// LoadFormBounds from the settings (an empty section: the form's name, its present position
// the default).
void LoadFormBoundsFromSettings(QWidget& form, const QString& section, int left, int top, int width,
                                int height, TDockSiteServices* dockSite);
void RestoreFormBounds(QWidget& form, TDockSiteServices* dockSite);
// Loads the bounds (defaults 0, 0), then moves the form `offset` pixels right and down.
void LoadFormBoundsOffset(QWidget& form, int offset, const QString& section);
void LoadFormBoundsOffsetFrom(const TMemIniFile& ini, QWidget& form, int offset, const QString& section);
void SaveFormBoundsToSettings(const QWidget& form, const QString& section);

void LoadGridCellsFromSettings(TStringGrid& grid, const QString& section, int firstRow, bool restoreCurrent,
                               bool adjustColCount);
void SaveGridCellsToSettings(TStringGrid& grid, const QString& section, int firstRow, int colCount,
                             bool trimCells);
void LoadGridColWidthsFromSettings(TStringGrid& grid, const QString& section, const QString& key,
                                   bool includeFixed);
QString SaveGridColWidthsToSettings(const TStringGrid& grid, const QString& section, const QString& key,
                                    bool includeFixed);

// Removes the keys "0", "1", ... of the section up to the first missing one ("Count" stays),
// then SaveStringList.
void ReplaceStringList(TMemIniFile& ini, const TStringList& list, const QString& section, bool quote);
