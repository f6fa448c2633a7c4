#pragma once

#include "common/MessageDlg.h"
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
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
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

// How a watched file is read: the block-name column (0 for none), the line step and the
// equations.
struct TWatchRule
{
    int NameColumn = 0;
    int LineStep = 1;
    std::array<QString, 5> Equations;
    // The lines before the data (a title line among them).
    int HeaderLines = 1;
};

// The fixture of the tests of a watched re-read that takes a file up where its last read ended:
// a file written in steps, read as the watcher reads it, and judged against a read of the whole
// file. `Look` is what the tests compare of the blocks a read leaves.
template <auto Look> class TWatchedReadTest : public ::testing::Test
{
protected:
    TReaderScope Scope;
    TempDir Dir;

    void SetUp() override
    {
        ASSERT_NE(Scope.Evaluate, nullptr) << "libZantor.so missing from the program folder";
        DialogSeam::Reset();
    }

    // Comma-separated text below the rule's header lines; the name (when there is one) in
    // field 0, the time and two readings after it.
    void SetRule(TReaderModel& model, const TWatchRule& rule)
    {
        TDataFileFormat& f = Scope.Format;
        ClearFormatLines(f);
        f.LinesSource.clear();
        f.Type = DataFileTypes::Comma;
        f.DummyLine = rule.HeaderLines;
        f.LineStep = rule.LineStep;
        f.csvBlockCol->Clear();
        if (rule.NameColumn > 0)
            f.csvBlockCol->Add(QString::number(rule.NameColumn));
        model.SetSourceColumns({1, 2, 3});
        model.UserEqu = rule.Equations;
    }

    // A watched re-read, as the timer makes it. Answers whether it read the file whole: a
    // take-up goes on in the current block of the read before, a whole read starts the file's
    // first block afresh.
    bool Read(TReaderModel& model, TLoadedFile& files, const QString& path)
    {
        const std::size_t before = model.Registrations.size();
        const TReadOutcome outcome = ReadAnyway(model, files, path);
        EXPECT_FALSE(outcome.Failed) << outcome.Reason.toStdString();
        EXPECT_LT(before, model.Registrations.size()) << "the read registered no block";
        return before < model.Registrations.size() && model.Registrations[before].second;
    }

    // A read (by default a watched re-read) whose outcome the test judges itself.
    TReadOutcome ReadAnyway(TReaderModel& model, TLoadedFile& files, const QString& path,
                            TReadWay way = TReadWay::Watched)
    {
        TReadContext context = Scope.Context(model);
        context.Files = &files;
        context.Way = way;
        context.HoldUnfinishedLine = way == TReadWay::Watched;
        Scope.MainWindow.Outcome = {};
        ReadDataSource(context, DataSources::File, nullptr, 0, path, QString());
        return Scope.MainWindow.Outcome;
    }

    // What a read of the whole file as it stands leaves, into a model of its own.
    auto WholeRead(const QString& path, const TWatchRule& rule)
    {
        TReaderModel model{&Scope.MainWindow.Limit};
        SetRule(model, rule);
        TLoadedFile files(path);
        Read(model, files, path);
        return Look(model);
    }

    static void Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(mode));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A logger's file as the watcher follows it: the blocks it reads into and the project's side.
    struct TFollowed
    {
        TFollowed(const QString& path, const double* limit) : Model(limit), Files(path), Path(path) {}
        TReaderModel Model;
        TLoadedFile Files;
        QString Path;
    };

    // The file `name` in the test's folder, written as `first` and read once by the watcher
    // under `rule`.
    std::unique_ptr<TFollowed> FirstRead(const TWatchRule& rule, const QByteArray& first,
                                         const QString& name = QStringLiteral("logger.csv"))
    {
        const QString path = Dir.Path() + u'/' + name;
        auto followed = std::make_unique<TFollowed>(path, &Scope.MainWindow.Limit);
        SetRule(followed->Model, rule);
        Write(path, first, QIODevice::WriteOnly | QIODevice::Truncate);
        Read(followed->Model, followed->Files, path);
        return followed;
    }

    // The watcher's next read of the followed file under `rule`, which must leave what a read of
    // the whole file as it stands leaves. Answers whether it read the file whole.
    bool NextRead(TFollowed& followed, const TWatchRule& rule)
    {
        const bool whole = Read(followed.Model, followed.Files, followed.Path);
        EXPECT_EQ(Look(followed.Model), WholeRead(followed.Path, rule));
        return whole;
    }
};

} // namespace kvtest
