/*
 * Loads and saves window bounds, grid cells and column widths in the program's settings. Most
 * functions pass a small piece of work to WithSettings, which picks the registered settings object
 * or opens the settings file for that one call. The registered pointer and the file override are
 * shared state that each call looks at afresh, so a change takes effect from the next call.
 * LoadFormBoundsOffsetFrom and ReplaceStringList work instead on an ini object the caller
 * supplies.
 */
#include "common/unreferenced/SettingsLayout.h"

#include "common/IniLists.h"
#include "common/IniLocation.h"
#include "common/IniPlacement.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"

#include <QWidget>

namespace {

// Not owned: whoever registers an object must keep it alive until another one or null is
// registered.
TMemIniFile* g_programSettings = nullptr;
QString g_settingsFileOverride;

// Runs one read or write on the settings: through the program's object when registered, else on
// the file, which a write then updates before the call returns.
template <typename F> void WithSettings(bool writes, F&& work)
{
    // A registered object wins over the file override, as the file name is not even asked for.
    // UpdateFile is not called on this path, so writing the object out is left to its owner.
    if (g_programSettings) {
        work(*g_programSettings);
        return;
    }
    TMemIniFile ini(SettingsFileName());
    work(ini);
    // The local object ends with this call, so changes not written here would be lost; reads skip
    // this and leave the file alone.
    if (writes)
        ini.UpdateFile();
}

// Added to the position just restored, so it must run after loading: a window restored at (100,
// 80) with offset 20 ends at (120, 100).
void MoveBy(QWidget& form, int offset)
{
    form.move(form.x() + offset, form.y() + offset);
}

} // namespace

void SetProgramSettings(TMemIniFile* settings)
{
    g_programSettings = settings;
}

TMemIniFile* ProgramSettings()
{
    return g_programSettings;
}

void SetSettingsFileOverride(const QString& path)
{
    g_settingsFileOverride = path;
}

QString SettingsFileName()
{
    if (!g_settingsFileOverride.isEmpty())
        return g_settingsFileOverride;
    return GetIniFileName(false, kMakerFolder, false);
}

void LoadFormBoundsFromSettings(QWidget& form, const QString& section, int left, int top, int width,
                                int height, TDockSiteServices* dockSite)
{
    WithSettings(false, [&](TMemIniFile& ini) {
        LoadFormBounds(ini, form, section, left, top, width, height, dockSite);
    });
}

void RestoreFormBounds(QWidget& form, TDockSiteServices* dockSite)
{
    LoadFormBoundsFromSettings(form, QString(), 0, 0, 0, 0, dockSite);
}

void LoadFormBoundsOffset(QWidget& form, int offset, const QString& section)
{
    LoadFormBoundsFromSettings(form, section, 0, 0, 0, 0, nullptr);
    MoveBy(form, offset);
}

void LoadFormBoundsOffsetFrom(const TMemIniFile& ini, QWidget& form, int offset, const QString& section)
{
    LoadFormBounds(ini, form, section, 0, 0, 0, 0, nullptr);
    MoveBy(form, offset);
}

void SaveFormBoundsToSettings(const QWidget& form, const QString& section)
{
    WithSettings(true, [&](TMemIniFile& ini) { SaveFormBounds(ini, form, section); });
}

void LoadGridCellsFromSettings(TStringGrid& grid, const QString& section, int firstRow, bool restoreCurrent,
                               bool adjustColCount)
{
    WithSettings(false, [&](TMemIniFile& ini) {
        LoadGridCells(ini, grid, section, firstRow, restoreCurrent, adjustColCount);
    });
}

void SaveGridCellsToSettings(TStringGrid& grid, const QString& section, int firstRow, int colCount,
                             bool trimCells)
{
    WithSettings(true,
                 [&](TMemIniFile& ini) { SaveGridCells(ini, grid, section, firstRow, colCount, trimCells); });
}

void LoadGridColWidthsFromSettings(TStringGrid& grid, const QString& section, const QString& key,
                                   bool includeFixed)
{
    WithSettings(false, [&](TMemIniFile& ini) { LoadGridColWidths(ini, grid, section, key, includeFixed); });
}

QString SaveGridColWidthsToSettings(const TStringGrid& grid, const QString& section, const QString& key,
                                    bool includeFixed)
{
    // WithSettings returns nothing, so the lambda fills this by reference; that works because the
    // lambda runs before WithSettings returns.
    QString text;
    WithSettings(true,
                 [&](TMemIniFile& ini) { text = SaveGridColWidths(ini, grid, section, key, includeFixed); });
    return text;
}

void ReplaceStringList(TMemIniFile& ini, const TStringList& list, const QString& section, bool quote)
{
    // Clears the old entries first, since a shorter new list would leave the tail behind: with
    // keys 0 to 4 stored and two new items, 2 to 4 would survive. Counting stops at the first
    // missing number, so keys beyond a gap stay. Nothing is flushed to the file here.
    for (int i = 0; ini.ValueExists(section, QString::number(i)); ++i)
        ini.DeleteKey(section, QString::number(i));
    SaveStringList(ini, &list, section, quote);
}
