#pragma once

#include "data/DataFiles.h"
#include "data/DataReader.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "select/ProjectServices.h"
#include "select/Select.h"
#include "tests/data/DataFakes.h"
#include "tests/support/ReadContexts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kvtest {

// The program's graph model as the reader tests meet it: the real block and axis tables,
// plus a record of the reader's calls and a few ways to look at what it read.
class TReaderModel : public TGraphModel
{
public:
    // The model reads the validity limit `limit` points to (the default when null) and
    // computes with the equation library until it is handed another evaluator.
    explicit TReaderModel(const double* limit, ProjectServices* project = nullptr,
                          MainWindowServices* main = nullptr);

    // Each registration: the block key and the new-to-this-read flag.
    std::vector<std::pair<QString, bool>> Registrations;
    std::vector<int> PurgeCalls;
    // The registration (counted from 0) that runs out of memory; -1 for none.
    int OutOfMemoryAt = -1;

    // Data columns taking source columns 0, 1, ... (cell 12 "0").
    void SetSourceColumns(const std::vector<int>& columns);
    // Data columns of fixed-column text: first and last character of each field.
    void SetFields(const std::vector<std::pair<int, int>>& fields);
    // Data columns whose cells 11 and 12 hold these texts as they stand (numbers or not).
    void SetAxisKeys(const std::vector<std::pair<QString, QString>>& keys);

    TDoubleTbl* RegisterBlock(const QString& sourceKey, const QString& fileName, const QString& sheetName,
                              const QString& blockName, bool fresh) override;
    void PurgeBlocks(int firstRow) override;

    // The keys of the block rows, in row order.
    QStringList Keys() const;
    // The data table and the display name of the block with that key; null and empty when
    // there is none.
    const TDoubleTbl* Table(const QString& key) const;
    QString Display(const QString& key) const;
    // Data column `dataColumn` of every row of the block with that key.
    std::vector<double> Column(const QString& key, int dataColumn) const;
};

class TFakeMainWindowModel : public TFakeMainWindow, public ProjectServices
{
public:
    bool AutoTitle = false;
    QString Title1;
    QStringList StatusTexts;
    QStringList SplashPaths;
    int HourglassDepth = 0;
    int HourglassBegins = 0;
    // What the reads over this window came to (the scope's contexts point here).
    TReadOutcome Outcome;
    // The bound project; null while none is bound.
    std::unique_ptr<TMemIniFile> Project;

    bool Title1Auto() const override { return AutoTitle; }
    void SetTitle1(const QString& title) override { Title1 = title; }
    void SetStatusText(const QString& text) override { StatusTexts.append(text); }
    void SetSplashPath(const QString& path) override { SplashPaths.append(path); }
    void BeginHourglass() override
    {
        ++HourglassDepth;
        ++HourglassBegins;
    }
    void EndHourglass() override { --HourglassDepth; }
    TMemIniFile* BoundProjectIni() override { return Project.get(); }
};

// The model, the main window and a fresh data-file format of one test; the model computes
// with the equation library. The dialog seam starts empty.
class TReaderScope
{
public:
    // The evaluator the scope's model computes with: the real one, unless a test swaps it.
    TEvaluateEquation Evaluate = LoadEquationLibrary();
    TFakeMainWindowModel MainWindow;
    TReaderModel Selection{&MainWindow.Limit, &MainWindow, &MainWindow};
    TDataFileFormat Format;

    // A read over this main window into the scope's model, or into `model`; messages go to
    // `messages`, by default through the dialog seam.
    TReadContext Context(TMessageSink* messages = nullptr) { return Context(Selection, messages); }
    TReadContext Context(SelectionServices& model, TMessageSink* messages = nullptr)
    {
        TReadContext context = ReadContextOver(&MainWindow, &model, messages);
        context.Outcome = &MainWindow.Outcome;
        return context;
    }

    TReaderScope();
    ~TReaderScope();
    TReaderScope(const TReaderScope&) = delete;
    TReaderScope& operator=(const TReaderScope&) = delete;
};

// The project's side of a watched re-read as a read meets it: one loaded file, and where its
// last read ended (the resume a take-up starts from); Taken counts the resumes a read took.
class TLoadedFile : public DataFileServices
{
public:
    explicit TLoadedFile(const QString& path) { Files.Add(path); }
    TStringList Files, History;
    std::vector<std::int32_t> Ages{0};
    std::map<QString, std::shared_ptr<TReadResume>> Resumes;
    int Taken = 0;

    const TStringList& DataFiles() const override { return Files; }
    const std::vector<std::int32_t>& DataFileAges() const override { return Ages; }
    TStringList& DataFileHistory() override { return History; }
    bool IsProjectFile(const QString&, bool) override { return false; }
    std::shared_ptr<TReadResume> TakeReadResume(const QString& reference) override
    {
        std::shared_ptr<TReadResume> resume = std::move(Resumes[reference]);
        Resumes.erase(reference);
        Taken += resume != nullptr ? 1 : 0;
        return resume;
    }
    void KeepReadResume(const QString& reference, std::shared_ptr<TReadResume> resume) override
    {
        if (resume != nullptr)
            Resumes[reference] = std::move(resume);
    }

protected:
    TStringList& LoadedFiles() override { return Files; }
    std::vector<std::int32_t>& LoadedAges() override { return Ages; }
};

} // namespace kvtest
