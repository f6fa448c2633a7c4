#pragma once

#include "app/ProjectFile.h"
#include "app/ProjectTabs.h"
#include "data/DataFiles.h"
#include "data/DataServices.h"
#include "data/FormatDetect.h"
#include "data/ReadContext.h"
#include "draw/Series.h"
#include "select/DrawOption.h"
#include "select/Legend.h"
#include "select/ProjectServices.h"
#include "select/Select.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <vector>

class QWidget;

// Whether leaving a modified project may ask to save it. A question nobody can answer (no one
// sees the screen) keeps the work, as a refusal does, unless the caller was told to let the
// changes go (a close, a command that drops them): that takes it as No.
enum class TSaveQuestion
{
    Ask,
    // A remote command that must not show a dialog: a modified project stays.
    Refuse,
    // Asked; unanswered counts as No.
    AskElseNo
};

// The user's answer to "... is changed. Save?"; Unanswered when nobody could give one.
enum class TSaveAnswer
{
    Yes,
    No,
    Cancel,
    Unanswered
};

// What changed among the project's plain values: the window puts the new value into the
// widget that shows it.
enum class TProjectChange
{
    Modified,      // the save action's enabled state
    SplitRatio,    // the split slider
    LastOpen,      // "Last DataFiles Open at a time"
    Check,         // one of the drawing switches (TMainCheck) shown as check marks
    TimerInterval, // the main timer
    PageSize,      // PageAspect and PaperWidth: the view is laid out again
    Tabs,          // the graph tabs: their list, names or current tab (the tab bar)
};

// The window side of the project: what the project tells it and asks of it. The project never
// touches a widget, a message box or another window itself, so it runs without a window (tests
// use a small host, or none).
class TProjectHost
{
public:
    virtual ~TProjectHost() = default;

    // One call per change of a plain value (never for a value set to what it already was;
    // PageSize at every new page shape asked for); `item` names the switch for
    // TProjectChange::Check.
    virtual void ProjectChanged(TProjectChange change, TMainCheck item) { (void)change, (void)item; }
    // One change of the document was made (its steps told as one), named in words.
    virtual void DocumentEdited(const QString& what) { (void)what; }
    // Why axis rows may not take the cells `rows` (each row whole as a change would leave it),
    // judged by the page they would make; empty when they may, and where there is no page.
    virtual QString AxisRowsRefusal(const std::map<int, TStringList>& rows)
    {
        (void)rows;
        return QString();
    }

    // Messages and the save question. The window shows the messages through its one message
    // sink, which it also lends to the reads the project starts (Messages); none shows nothing.
    virtual TMessageSink* Messages() { return nullptr; }
    virtual void ShowError(const QString& text) { (void)text; }
    virtual void ShowWarning(const QString& text) { (void)text; }
    virtual TSaveAnswer AskSaveChanges(const QString& projectName)
    {
        (void)projectName;
        return TSaveAnswer::No;
    }
    // A new project's name is taken by the file at `path`: whether the user lets the new
    // project have it, so that its first save replaces that file; No names the new project
    // `freeName` instead. Nobody there to say yes keeps the file.
    virtual bool AskReplaceByNewProject(const QString& path, const QString& freeName)
    {
        (void)path, (void)freeName;
        return false;
    }

    // The steps of opening and closing that belong to the window and the other windows.
    // No project in the widgets any more (the project's own state is reset by the project).
    virtual void ProjectUnloaded() {}
    // The view's pictures of the previous project go.
    virtual void ClearView() {}
    // A project file is bound: caption and the commands that need a project.
    virtual void ProjectBound() {}
    // A project that failed half-way is gone: no tabs, the plain caption.
    virtual void ProjectDropped() {}
    // The current tab was put into the graph: the view draws it.
    virtual void DrawGraph() {}
    // Whether Alt is held at this moment: a tab chosen then keeps the block switches and
    // reverses the choice of putting its scales into the axis table.
    virtual bool AltHeld() { return false; }
    // Data was read: the commands that need data, and with draw a drawing of the page.
    virtual void DataRead(bool draw) { (void)draw; }
    // The page on the view no longer shows the project.
    virtual void InvalidateGraph() {}
    // The project's name or folder changed.
    virtual void ProjectRenamed() {}
    // Whether the graph may be taken into the current tab now (the window ends a tab name
    // being typed; a drag in the middle of a change refuses).
    virtual bool TabSettled() { return true; }

    // What data reading asks of the window.
    virtual void SetStatusText(const QString& text) { (void)text; }
    virtual void SetSplashPath(const QString& path) { (void)path; }
    virtual void BeginHourglass() {}
    virtual void EndHourglass() {}
    virtual void SetTimerEnabled(bool enabled) { (void)enabled; }
    // The format dialog a new data file's detected format is confirmed in; none takes the guess.
    virtual FormatDialogServices* FormatDialog() { return nullptr; }
};

// The open project: the bound project file with its data-file format and loaded files, the
// document (the graph model and the annotation rows), the drawing options, the graph tabs, the recent
// projects, the tag list, the page's shape, and the plain values the window shows in widgets (modified, split
// ratio, re-open flag, the drawing switches, the timer interval). It opens, starts from a data file, saves
// and closes projects, and answers data reading's questions; the window is a view of it, told of each change
// through its host. A plain class, not a QObject: one host interface keeps the project free of Qt's object
// model, so it is made and tested without an application object or a window.
class TProject : public MainWindowServices,
                 public ProjectServices,
                 public DataFileServices,
                 public AxisTableServices
{
public:
    TProject();
    ~TProject() override;
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    // The window, or null for none (then nothing is shown or asked: a save question is
    // answered No).
    void SetHost(TProjectHost* host);
    TProjectHost* Host() const { return m_host; }

    // The project file: document, data-file format, loaded files, frame keys.
    TProjectFile File;
    // The document the project draws and keeps: the graph model (axis, block and page-layout
    // tables, axis set, equations) and the annotation rows. The windows show and edit these.
    // The widest line of the project file a page title goes into: its option's, or a tab's
    // under the widest key a tab's record may have.
    static QString PageTitleLine(bool upper, const QString& title);
    TGraphModel& Model() { return m_model; }
    const TGraphModel& Model() const { return m_model; }
    // Where the equation evaluator the project's tables, reads and drawings compute with is
    // bound (the program's binding made at start, or a test's own); none until it is given.
    void SetEvaluator(const TEvaluateEquation* evaluator) { m_model.SetEvaluator(evaluator); }
    TAnnotations& Annotations() { return m_annotations; }
    const TAnnotations& Annotations() const { return m_annotations; }
    // The program's settings file (the user's defaults, the windows' places), owned by the
    // program; null for none (a new project then starts from built-in defaults).
    TMemIniFile* Settings() const { return m_settings; }
    void SetSettings(TMemIniFile* settings) { m_settings = settings; }
    TDrawOption DrawOption;
    // The graph tabs and their snapshots; the window's tab bar shows them (each change is told
    // as TProjectChange::Tabs).
    TProjectTabs Tabs;
    // Recent project files, newest first.
    TStringList ProjectHistory;
    TStringList TagList;
    // The graph as the project holds it now, into a snapshot: the axes and the layout the
    // model draws, the block list, the annotations switched on, the titles and the split ratio
    // (a new tab starts as a copy of it).
    void CaptureTab(TSettingHis& his) const;
    // A snapshot back into the graph; with blocks, the blocks are switched as it lists them;
    // with altHeld, the choice of putting its scales into the axis table is reversed. A
    // snapshot without an X row changes nothing.
    void ApplyTab(TSettingHis& his, bool blocks, bool altHeld);
    // A tab's page as its snapshot says, without touching the graph: the copy of the graph
    // model the snapshot was applied to, the drawing options with the tab's titles, and a view
    // (made from `view`, a view of this project) with the tab's axis texts, split ratio, block
    // list and annotation switches, which reads the copy. With altHeld the choice of taking the
    // snapshot's scales is reversed, as applying it does. Null for a snapshot without an X row,
    // which applies nothing.
    struct TTabDrawing
    {
        std::unique_ptr<TGraphModel> Model;
        TDrawOption Option;
        TGraphView View;
    };
    std::unique_ptr<TTabDrawing> TabDrawing(const TSettingHis& his, bool altHeld, TGraphView view) const;
    // The current tab's snapshot brought up to date with the graph.
    void CaptureCurrentTab();
    // The current tab's snapshot into the graph, as choosing the tab puts it, and drawn.
    void ApplyCurrentTab();
    // ---- the tab commands (the menu, the tab bar, remote commands): each acts on Tabs and
    // the graph; each is refused (false) while the graph cannot be left (the host's
    // TabSettled) or for an index outside the tabs.
    // A new tab at `index` (past the end appends) named `name`, a copy of the graph shown; it
    // becomes the current tab.
    bool AddTab(int index, const QString& name);
    // The tab goes; the last tab stays. When it was shown, the tab in its place is put into the
    // graph.
    bool DeleteTab(int index);
    // The current tab goes to position `to`.
    bool MoveCurrentTab(int to);
    bool RenameTab(int index, const QString& name);
    // The graph goes into the snapshot of the tab shown, tab `index`'s snapshot into the graph.
    bool ChooseTab(int index);
    // The page's shape: width / height, and the paper width in mm.
    double PageAspect = 0.7070707070707071;
    int PaperWidth = 210;

    // What a drawing of the page reads: the model, the annotations, the drawing switches, the
    // data folder and the tag list. The screen's resolution is left at its default; a window
    // puts in its own.
    TGraphView GraphView();

    // ---- plain values; each setter tells the host when the value changes -------------
    // Whether the document holds changes not saved. It is set by Edit alone, and cleared
    // where the project is read or saved whole, or its changes are let go.
    bool Modified() const { return m_modified; }
    // The changes made are let go: the project reads as unmodified (a discard asked for, a
    // failed read that put everything back, a window that starts).
    void DiscardChanges() { SetModified(false); }
    void SetSplitRatio(int ratio);
    void SetLastOpen(bool lastOpen);
    // A project is open: bound, its data commands live.
    bool IsOpen() const { return m_open; }
    // What a read of this project's data needs: the project, the graph model, and the host's
    // format dialog and message sink.
    TReadContext ReadContext();
    // The entry of a file (a full or relative path) in the loaded data files; -1 when it is none
    // of them.
    int LoadedDataFileIndex(const QString& path) const;

    // ---- operations ----------------------------------------------------------------
    // Whether the path names a project file; unless quiet the reason goes to the host.
    bool IsProjectFile(const QString& path, bool quiet) override;
    QString ProjectRefusal(const QString& path) override;
    // Offers a modified open project for saving and remembers it among the recent ones; false
    // when the user cancelled, a save failed, or the changes would be left with nobody to
    // answer (mode refuses, or the question went unanswered). A project kept so says why, on the
    // status bar and the error output.
    bool OfferSave(TSaveQuestion mode = TSaveQuestion::Ask);
    // What the windows hold typed but not stored (an equation, a cell editor's text) goes into
    // the document; a save and the question whether to save take it first.
    void TakePendingEdits();
    // Opens a project file: the previous project is offered for saving, then replaced; with
    // reread (or the project's own flag) its last data files are read and drawn.
    bool Open(const QString& path, bool quiet, bool reread, TSaveQuestion mode = TSaveQuestion::Ask);
    // Starts a new project from a data file (an archive member as "archive|member"): the format
    // is detected and confirmed, the project is named beside the data and the file is read.
    // A name another file has is taken only when the user says so (else the first free one of
    // "name(2).kvx", "name(3).kvx" ...); only a project made for this data file, or for none,
    // gives the new one its graph, and the file itself is never written before a save.
    // Answers the read's own outcome: a file that cannot be read, wherever in it the read
    // fails, or that gives no row, makes no project (the window is left with none, the reason
    // said and kept on the status bar).
    bool OpenData(const QString& reference);
    // Saves to the bound path (withSender: with the list of loaded files), or as newPath when
    // one is given; false after the host was told why.
    bool Save(const QString& newPath = QString(), bool withSender = true);
    // Whether a save as newPath would be refused before a byte is written (a name no project
    // line can keep, a folder another user could change, a file of another user's at the name);
    // the host is told why, as the save would tell it. Asked before the user is asked to
    // replace a file: *exists tells whether a file is there that the save would replace.
    bool SaveRefused(const QString& newPath, bool* exists = nullptr);
    // The blocks whose values came from text without a file (the clipboard, another process),
    // by their keys: a project file keeps what its data files are, not their values, so these
    // are not there when the project is opened again.
    QStringList BlocksOfNoFile() const;
    // Tells, at a save, of blocks of no file that no save told of before.
    void TellBlocksNotKept(TProjectHost& host);
    bool SaveAs(const QString& newPath) { return Save(newPath, true); }
    // Back to no project: nothing bound, no files, the window emptied.
    void Close();
    // Close, then the message.
    void CloseBroken(const QString& message);
    // The state of no open project while the file stays bound: the data-file history and the
    // modified mark go, and the window disables what needs a project.
    void Unload();

    // ---- MainWindowServices: data reading's questions; the window's part goes to the host --
    double InvalidValueCheck() const override { return DrawOption.InvalidValueCheck; }
    TDataFileFormat* DataFileFormat() override { return &File.Format; }
    void RemoveLoadedDataFile(int index) override;
    bool Title1Auto() const override { return DrawOption.Title1Auto; }
    // The title a read takes from its data (the upper title set to follow the data): a change
    // of the project when it differs.
    void SetTitle1(const QString& title) override;
    // What befell the texts a read took into the project (the page title, column titles), one
    // short sentence each naming `file`; the counts start over.
    QStringList TakeKeptTextNotes(const QString& file);
    void SetStatusText(const QString& text) override;
    // Why something asked for was not done, without a box: on the status bar and the error
    // output (through the host's message sink; none says nothing).
    void Say(const QString& text);
    void SetSplashPath(const QString& path) override;
    void BeginHourglass() override;
    void EndHourglass() override;

    // ---- ProjectServices: the graph model's questions ------------------------------------
    // Every change of the document: the graph model's tables, the annotations, the tabs, the
    // drawing options and the lists saved with the project. Edits made while another one runs
    // (the steps of an operation) are told once, when the outermost one ends.
    bool Edit(const TDocumentEdit& edit) override;
    // Why an edit of axis cells the user gives cannot be written; empty when it can, and for
    // every other edit.
    QString AxisEditRefusal(const TDocumentEdit& edit);
    TMemIniFile* BoundProjectIni() override { return File.IsBound() ? &File.Ini : nullptr; }
    TMemIniFile* SavedAxisRowsIni() override;
    TMemIniFile* SettingsIniFile() override;
    QStringList LoadedDataFiles() const override;
    void ExchangeLoadedDataFiles(int i, int j) override;
    void SetPaperSize(double pageAspect, int paperWidth) override;
    bool Checked(TMainCheck item) const override;
    void SetChecked(TMainCheck item, bool checked) override;
    int TimerInterval() const override { return m_timerInterval; }
    void SetTimerInterval(int ms) override;
    void SetTimerEnabled(bool enabled) override;

    // ---- DataFileServices ----------------------------------------------------------------
    const TStringList& DataFiles() const override { return File.DataFiles; }
    const std::vector<std::int32_t>& DataFileAges() const override { return File.DataFileAges; }
    TStringList& DataFileHistory() override { return File.DataFileHistory; }
    void DataFileReading(const QString& reference, const TFileSignature& signature) override
    {
        File.Watched[reference] = {signature, false};
    }
    std::shared_ptr<TReadResume> TakeReadResume(const QString& reference) override;
    void KeepReadResume(const QString& reference, std::shared_ptr<TReadResume> resume) override;
    void DataFileRead() override { File.FilesRead = true; }
    bool ProjectModified() const override { return Modified(); }
    void ForgetDataFile(int index) override { RemoveLoadedDataFile(index); }
    void ReadSource(const TReadContext& context, int index, const QString& path, const QString& member) override;
    // What a read of one of this project's files does instead of data reading's own reader, for
    // a test that watches the reads as they start; empty for the reader itself.
    using TSourceRead = std::function<void(int index, const QString& path, const QString& member)>;
    void SetSourceRead(TSourceRead read) { m_sourceRead = std::move(read); }

    // ---- AxisTableServices: the model's axis table
    void InitAxisGrid() override;
    void AddAxisColumn(const QString& title, int a, int b) override;
    std::vector<QStringList> AxisRows() const override;
    void SetAxisRows(const std::vector<QStringList>& rows) override;

protected:
    // DataFileServices: the loaded-file lists as its steps change them, each step made through
    // Edit, and a failed read's changes let go.
    TStringList& LoadedFiles() override { return File.DataFiles; }
    std::vector<std::int32_t>& LoadedAges() override { return File.DataFileAges; }
    void ChangeDataFiles(const QString& name, const std::function<bool()>& change) override
    {
        Edit(TDocumentEdit::Operation(name, change));
    }
    void LetGoChanges() override { DiscardChanges(); }

private:
    TSourceRead m_sourceRead;
    // Where the last read of each loaded file ended, by its reference, for the watched re-read
    // of a file that only grew. Goes with the file's entry and with the project.
    std::map<QString, std::shared_ptr<TReadResume>> m_resumes;
    void FollowOwnRows();
    // The annotations' switches as a capture of the graph takes them into a tab.
    TLegendOnLists ShownOnLists() const;

    void Notify(TProjectChange change, TMainCheck item = TMainCheck::BlockShow);
    // Only the project sets its mark: Edit sets it, a read or save whole clears it.
    void SetModified(bool modified);
    // Whether a path is refused because no line of the project or settings file could keep it
    // (it holds a line break); the host is told why.
    bool RefusedName(const QString& path);
    // The drawing options, the model's sections and the annotations, from the project file or
    // from the user's defaults.
    void ReadSections(bool fromProjectFile);
    // Binds the project file, its document read from `source` (nothing when empty); throws
    // with the reason when it cannot be read.
    void BindFile(const QString& source);
    // While a data file starts a project: the project file at `path` when it was made for that
    // data file (or names none), read once; null for any other file or none.
    TMemIniFile* NewProjectOwnFile(const QString& path);
    // The name the new project from a data file takes in `folder`: the proposed one when no
    // file has it or the user lets the new project replace that file, else the first free one.
    // `ownFile` is set when the file of the proposed name is the data's own project. Empty when
    // no free name is left.
    QString NewProjectName(const QString& folder, bool& ownFile);
    // The graph tabs from the project file, or one tab showing the graph as it stands.
    void LoadTabs(bool fromProjectFile);

    TProjectHost* m_host = nullptr;
    TMemIniFile* m_settings = nullptr;
    // The model asks its questions of this project, never of another one open beside it.
    TGraphModel m_model{this, this};
    TAnnotations m_annotations;
    // The long lines of the graph as the last drawings left them (see TGraphView::LineCarry).
    TLineCarry m_lineCarry;
    bool m_modified = false;
    // Edit in progress: how deep edits run inside each other, and whether one of them changed
    // the document (told when the outermost one ends).
    int m_editDepth = 0;
    bool m_editChanged = false;
    bool m_open = false;
    std::array<bool, 6> m_checks{};
    int m_timerInterval = 1000;
    // Set while a whole project is read (its axis table included), clear while a data file
    // starts a project.
    bool m_readingWholeProject = false;
    // Titles of the new project's data columns that held a character the project cannot keep.
    int m_replacedTitles = 0;
    int m_cutTitles = 0;
    // The page title a read took from its data held such a character, or was longer than a
    // project keeps a title.
    bool m_pageTitleReplaced = false;
    bool m_pageTitleCut = false;
    // Set while a data file makes a new project: it says all of that at its end.
    bool m_makingProject = false;
    // The blocks of no file a save has told the user it does not keep.
    QSet<QString> m_toldNotKept;
    // While a data file's format is detected for a new project: the folder that project will
    // live in, the data file (full path, or archive "|" member), and the project file looked
    // at there with its document when it is the data's own.
    QString m_newProjectFolder;
    QString m_newProjectData;
    QString m_newProjectLooked;
    std::unique_ptr<TMemIniFile> m_newProjectIni;
};
