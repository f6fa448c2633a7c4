#pragma once

#include "select/DocumentEdit.h"

#include <QString>
#include <QStringList>

class TMemIniFile;

// Main-window objects (menu items, actions) whose checked state is stored with the drawing
// options.
enum class TMainCheck
{
    BlockShow,     // "Show &Block List"
    TagShow,       // "Show &Tag"
    ReverseDraw,   // "&Reverse Draw order"
    ScaleEveryTab, // "Enabled change &Scale setting every tab"
    ShowXAxis,     // "Show &X Axis Scale/Title"
    SoftGrayScale, // grayscale for monotone printers
};

// What the graph model (the selection tables, the drawing options, the editing dialogs) asks of
// the project above it. The project implements it and hands itself to its model; tests hand in
// small fakes. A model given none answers as no project does: no documents, no loaded files,
// the switches as a fresh window shows them.
class ProjectServices
{
public:
    virtual ~ProjectServices() = default;
    // The one command every change of the document goes through: the edit is checked and
    // written, and the project it belongs to is marked modified and told once. True when the
    // document changed. Without a project the edit is written and nothing is marked.
    virtual bool Edit(const TDocumentEdit& edit) { return ApplyDocumentEdit(edit); }
    // The in-memory ini document of the bound project file; null while no project is bound.
    virtual TMemIniFile* BoundProjectIni() { return nullptr; }
    // The document whose section "Axis" new axis rows take their saved settings from: the
    // bound project's, except while a data file starts a new project, whose rows come from the
    // data's own project beside it (one made for that file) or else from the user's defaults,
    // never from the project it replaces or another file's project of the same name. Null when
    // there is none.
    virtual TMemIniFile* SavedAxisRowsIni() { return BoundProjectIni(); }
    // The application settings document; null when there is none.
    virtual TMemIniFile* SettingsIniFile() { return nullptr; }
    // The loaded data files, paths relative to the project folder, in list order.
    virtual QStringList LoadedDataFiles() const { return QStringList(); }
    // Exchanges entries i and j of the loaded data files and of their age stamps; nothing for an
    // index outside the lists.
    virtual void ExchangeLoadedDataFiles(int i, int j) { (void)i, (void)j; }
    // The page shape of the view: width / height, and the paper width in mm. The window lays
    // the view out again for it.
    virtual void SetPaperSize(double pageAspect, int paperWidth) { (void)pageAspect, (void)paperWidth; }

    // The main-window state kept with the drawing options. Without a project the checks read
    // their start-up state and the timer interval 1000 ms.
    virtual bool Checked(TMainCheck item) const
    {
        return item != TMainCheck::ReverseDraw && item != TMainCheck::SoftGrayScale;
    }
    virtual void SetChecked(TMainCheck item, bool checked) { (void)item, (void)checked; }
    // The main timer (clipboard watch and automatic re-reading), in ms.
    virtual int TimerInterval() const { return 1000; }
    virtual void SetTimerInterval(int ms) { (void)ms; }
    virtual void SetTimerEnabled(bool enabled) { (void)enabled; }
};
