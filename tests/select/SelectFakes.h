#pragma once

#include "data/DataServices.h"
#include "data/FileFormat.h"
#include "platform/rtl/IniFile.h"
#include "select/ProjectServices.h"
#include "select/Select.h"
#include "tests/support/MessageSinks.h"
#include "tests/support/ReadContexts.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class TStringGridModel;

namespace kvtest {

// The main window as the selection model sees it: the bound project and settings documents,
// the loaded data files, the modified mark, the paper size and the option checks. It records
// what the model asked of it.
class TModelMainWindow : public MainWindowServices, public ProjectServices
{
public:
    double Limit = DefaultInvalidValueCheck;
    double InvalidValueCheck() const override { return Limit; }
    TDataFileFormat Format;
    TDataFileFormat* DataFileFormat() override { return &Format; }

    // Null: no project bound.
    std::unique_ptr<TMemIniFile> Project = std::make_unique<TMemIniFile>();
    TMemIniFile* BoundProjectIni() override { return Project.get(); }
    std::unique_ptr<TMemIniFile> Settings;
    TMemIniFile* SettingsIniFile() override { return Settings.get(); }

    int ModifiedMarks = 0;
    // Each change of the document marks once.
    bool Edit(const TDocumentEdit& edit) override
    {
        const bool changed = ApplyDocumentEdit(edit);
        ModifiedMarks += changed ? 1 : 0;
        return changed;
    }

    QStringList DataFiles;
    QStringList LoadedDataFiles() const override { return DataFiles; }
    void RemoveLoadedDataFile(int index) override
    {
        if (index >= 0 && index < DataFiles.size())
            DataFiles.removeAt(index);
    }
    void ExchangeLoadedDataFiles(int i, int j) override { DataFiles.swapItemsAt(i, j); }

    double PageAspect = 210.0 / 297.0;
    int PaperWidth = 210;
    void SetPaperSize(double aspect, int width) override
    {
        PageAspect = aspect;
        PaperWidth = width;
    }

    QStringList StatusTexts;
    void SetStatusText(const QString& text) override { StatusTexts.append(text); }

    std::map<TMainCheck, bool> Checks{{TMainCheck::BlockShow, true},    {TMainCheck::TagShow, true},
                                      {TMainCheck::ReverseDraw, false}, {TMainCheck::ScaleEveryTab, true},
                                      {TMainCheck::ShowXAxis, true},    {TMainCheck::SoftGrayScale, false}};
    bool Checked(TMainCheck item) const override { return Checks.at(item); }
    void SetChecked(TMainCheck item, bool checked) override { Checks[item] = checked; }
    int Interval = 1000;
    bool TimerEnabled = false;
    int TimerInterval() const override { return Interval; }
    void SetTimerInterval(int ms) override { Interval = ms; }
    void SetTimerEnabled(bool enabled) override { TimerEnabled = enabled; }
};

// A model given its main window as its project and that project's validity limit.
class TModelScope
{
public:
    TModelMainWindow Main;
    // The model's messages go through the dialog seam, as the main window shows them.
    TSeamSink Seam;
    TGraphModel Model{&Main, &Main};
    // A read over the main window into the model, its messages through the dialog seam.
    TReadContext Context() { return ReadContextOver(&Main, &Model, &Seam); }
    TModelScope();
    ~TModelScope();
    TModelScope(const TModelScope&) = delete;
    TModelScope& operator=(const TModelScope&) = delete;

    // Appends data-column rows named "c1", "c2", ... with keys (0, 0), (1, 0), ...
    void AddDataColumns(int count);
};

// Cells `from` .. `to` of one row, as a list.
QStringList RowCells(const TStringGridModel& grid, int row, int from, int to);
// An ini document from its text.
std::unique_ptr<TMemIniFile> IniFromText(const QString& text);

} // namespace kvtest
