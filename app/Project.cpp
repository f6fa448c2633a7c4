#include "app/Project.h"

#include "common/IniLists.h"
#include "common/ProjectBounds.h"
#include "common/ProjectLines.h"
#include "common/PathReferences.h"
#include "common/TextHelpers.h"
#include "data/Archive.h"
#include "data/DataFiles.h"
#include "data/FileFormat.h"
#include "data/FormatPreview.h"
#include "data/ReadState.h"
#include "model/AxisTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/ui/GridModel.h"
#include "scale/rows/AxisRows.h"
#include "select/Select.h"

#include <QDir>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr int RecentLimit = 10;
const QString ReadingDataFileText = QStringLiteral("Now DataFile reading");

int CheckIndex(TMainCheck item)
{
    return static_cast<int>(item);
}

// The sections of a save, each written by the part of the project that holds it.
class TProjectWriter : public TProjectSections
{
public:
    explicit TProjectWriter(TProject& project) : m_project(project) {}
    void WriteTabs(TMemIniFile& ini) override { m_project.Tabs.Write(ini); }
    // The switches and the timer stored with the options are this project's own.
    void WriteOptions(TMemIniFile& ini) override { m_project.DrawOption.Write(ini, &m_project); }
    void WriteSelection(TMemIniFile& ini) override { m_project.Model().WriteSelection(ini); }
    void WriteLegends(TMemIniFile& ini) override { m_project.Annotations().WriteLegends(ini); }
    SelectionServices* Blocks() override { return &m_project.Model(); }

private:
    TProject& m_project;
};

} // namespace

TProject::TProject()
{
    // The switches as a fresh window shows them: everything on but the reversed order and the
    // printer's grey scale.
    m_checks.fill(true);
    m_checks[CheckIndex(TMainCheck::ReverseDraw)] = false;
    m_checks[CheckIndex(TMainCheck::SoftGrayScale)] = false;
    m_model.SetInvalidValueCheck(&DrawOption.InvalidValueCheck);
    Tabs.OnChange = [this] { Notify(TProjectChange::Tabs); };
    // A tab the user adds, deletes, moves, renames or chooses is saved with the project.
    Tabs.Edit = [this](const TDocumentEdit& edit) { return Edit(edit); };
    // A tab's record comes to hold the annotations' switches as they stand when it is left.
    Tabs.ShownOnLists = [this] { return ShownOnLists(); };
    FollowOwnRows();
}

void TProject::FollowOwnRows()
{
    // The project holds itself together with or without a window: a change of the annotations
    // marks this project, and the tabs' snapshots follow the rows of the model's tables and of
    // the annotations as they move, come and go.
    m_annotations.Hooks.Edit = [this](const TDocumentEdit& edit) { return Edit(edit); };
    // Every tab's record keeps a switch per annotation: a new one is taken only while each
    // record still makes a line the save takes.
    m_annotations.Hooks.MayAddRow = [this](TLegendKind kind, const QString& grown) {
        TLegendOnLists shown = ShownOnLists();
        shown[static_cast<size_t>(kind)] = grown;
        const QString why = Tabs.RecordsRefusal(shown);
        if (why.isEmpty())
            return true;
        const QString said = QStringLiteral("The annotation is not added: ") + why;
        SetStatusText(said);
        if (m_host != nullptr)
            m_host->ShowError(said);
        return false;
    };
    m_annotations.Hooks.RowMoved = [this](TLegendKind kind, int from, int to) {
        const QString shown = m_annotations.LegendOnList(kind);
        for (int i = 0; i < Tabs.Count(); ++i) {
            TSettingHis* his = Tabs.Setting(i);
            if (his == nullptr)
                continue;
            QString& list = kind == TLegendKind::Arrow ? his->LegendOnArrow
                            : kind == TLegendKind::File ? his->LegendOnFile
                                                        : his->LegendOnText;
            list = MoveOnListEntry(list, from, to, shown);
        }
    };
    TGraphModel::THooks& hooks = m_model.Hooks;
    hooks.AxisRowDeleted = [this](int row) { Tabs.AxisRowDeleted(row); };
    hooks.LayoutRowDeleted = [this](int row) { Tabs.LayoutRowDeleted(row); };
    hooks.AxisRowInserted = [this](int row) { Tabs.AxisRowInserted(row); };
    hooks.LayoutRowMoved = [this](int from, int to) { Tabs.LayoutRowMoved(from, to); };
    hooks.LayoutRowInserted = [this](int row) { Tabs.LayoutRowInserted(row); };
}

TProject::~TProject() = default;

void TProject::SetHost(TProjectHost* host)
{
    m_host = host;
}

void TProject::Notify(TProjectChange change, TMainCheck item)
{
    if (m_host != nullptr)
        m_host->ProjectChanged(change, item);
}

bool TProject::AddTab(int index, const QString& name)
{
    if (m_host != nullptr && !m_host->TabSettled())
        return false;
    CaptureCurrentTab();
    index = index < 0 || index > Tabs.Count() ? Tabs.Count() : index;
    TSettingHis his;
    CaptureTab(his);
    // Added and chosen, the new tab is one change.
    TFittedText fit;
    Edit(TDocumentEdit::Operation(QStringLiteral("tab added"), [&] {
        fit = Tabs.Insert(index, name, his);
        Tabs.SetCurrent(index);
        return true;
    }));
    if (const QString note = FittedTextNote(QStringLiteral("The tab name"), fit); !note.isEmpty())
        SetStatusText(note);
    return true;
}

bool TProject::DeleteTab(int index)
{
    if (index < 0 || index >= Tabs.Count() || Tabs.Count() < 2)
        return false;
    if (m_host != nullptr && !m_host->TabSettled())
        return false;
    const bool shown = index == Tabs.Current();
    Tabs.Remove(index);
    if (shown)
        ApplyCurrentTab();
    return true;
}

bool TProject::MoveCurrentTab(int to)
{
    const int from = Tabs.Current();
    if (from < 0 || to < 0 || to >= Tabs.Count())
        return false;
    Tabs.Move(from, to);
    return true;
}

QString TProject::PageTitleLine(bool upper, const QString& title)
{
    QString option = DrawOptionTitleLine(upper, title);
    QString tab = SettingHisTitleLine(upper, TProjectTabs::Limit - 1, title);
    return option.size() >= tab.size() ? option : tab;
}

bool TProject::RenameTab(int index, const QString& name)
{
    if (index < 0 || index >= Tabs.Count())
        return false;
    const QString note = FittedTextNote(QStringLiteral("The tab name"), Tabs.Rename(index, name));
    if (!note.isEmpty())
        SetStatusText(note);
    return true;
}

bool TProject::ChooseTab(int index)
{
    if (index < 0 || index >= Tabs.Count())
        return false;
    if (index == Tabs.Current())
        return true;
    if (m_host != nullptr && !m_host->TabSettled())
        return false;
    CaptureCurrentTab();
    Tabs.SetCurrent(index);
    ApplyCurrentTab();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Plain values

void TProject::SetModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    Notify(TProjectChange::Modified);
}

QString TProject::AxisEditRefusal(const TDocumentEdit& edit)
{
    const TStringGridModel& axes = *m_model.StrGridAxis;
    if (edit.Table != &axes || edit.Drawn.size() >= edit.Cells.size())
        return QString();
    // The rows as the edit would leave them, cells the drawing sets included.
    std::map<int, TStringList> rows;
    for (size_t i = 0; i < edit.Cells.size(); ++i) {
        const TGridCoord& cell = edit.Cells[i];
        TStringList& row = rows.try_emplace(cell.Y, axes.Rows(cell.Y)).first->second;
        while (row.Count() <= cell.X)
            row.Add(QString());
        row.SetStrings(cell.X, edit.Texts[static_cast<qsizetype>(i)]);
    }
    if (m_host != nullptr)
        if (const QString why = m_host->AxisRowsRefusal(rows); !why.isEmpty())
            return why;
    for (const auto& [row, cells] : rows) {
        const QString why = AxisEndsRefusal(axes.Rows(row), cells, m_model.Evaluator());
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

bool TProject::Edit(const TDocumentEdit& edit)
{
    const QString refusal = DocumentEditRefusal(edit);
    if (!refusal.isEmpty()) {
        SetStatusText(edit.Name + QStringLiteral(" not written: ") + refusal);
        return false;
    }
    // Axis cells the user gives (typed into the table, an editor's OK) take the axis editor's
    // judgement: ends the range would replace, a page or panel they would leave undrawable.
    if (const QString why = AxisEditRefusal(edit); !why.isEmpty()) {
        SetStatusText(edit.Name + QStringLiteral(" not written: ") + QString(why).replace(u'\n', u' '));
        if (m_host != nullptr)
            m_host->ShowError(why);
        return false;
    }
    // A text goes into a row only as the line the save writes that row can hold it: judged
    // here, where every road into a table meets, and said at once.
    QStringList notes;
    TDocumentEdit fitted;
    if (edit.Table != nullptr) {
        TSavedRows rows = m_model.SavedRows(*edit.Table);
        if (!rows)
            rows = m_annotations.SavedRows(*edit.Table);
        fitted = FittedDocumentEdit(edit, rows, notes);
    }
    const TDocumentEdit& taken = edit.Table != nullptr ? fitted : edit;
    bool changed = false;
    {
        const QScopedValueRollback depth(m_editDepth, m_editDepth + 1);
        changed = ApplyDocumentEdit(taken);
        if (changed && taken.Table != nullptr)
            m_model.CellsWritten(*taken.Table, DocumentEditBounds(taken));
    }
    m_editChanged = m_editChanged || changed;
    if (m_editDepth == 0 && m_editChanged) {
        m_editChanged = false;
        // The one place the mark is set: whatever changed the document came through here.
        SetModified(true);
        if (m_host != nullptr)
            m_host->DocumentEdited(edit.Name);
    }
    if (!notes.isEmpty())
        SetStatusText(notes.join(u' '));
    return changed;
}

void TProject::SetSplitRatio(int ratio)
{
    if (File.SplitRatio == ratio)
        return;
    File.SplitRatio = ratio;
    Notify(TProjectChange::SplitRatio);
}

void TProject::SetLastOpen(bool lastOpen)
{
    if (File.LastOpen == lastOpen)
        return;
    File.LastOpen = lastOpen;
    Notify(TProjectChange::LastOpen);
}

bool TProject::Checked(TMainCheck item) const
{
    const int i = CheckIndex(item);
    return i >= 0 && i < static_cast<int>(m_checks.size()) && m_checks[static_cast<size_t>(i)];
}

void TProject::SetChecked(TMainCheck item, bool checked)
{
    const int i = CheckIndex(item);
    if (i < 0 || i >= static_cast<int>(m_checks.size()) || m_checks[static_cast<size_t>(i)] == checked)
        return;
    m_checks[static_cast<size_t>(i)] = checked;
    Notify(TProjectChange::Check, item);
}

void TProject::SetTimerInterval(int ms)
{
    if (m_timerInterval == ms)
        return;
    m_timerInterval = ms;
    Notify(TProjectChange::TimerInterval);
}

void TProject::SetPaperSize(double pageAspect, int paperWidth)
{
    if (pageAspect > 0)
        PageAspect = pageAspect;
    if (paperWidth > 0)
        PaperWidth = paperWidth;
    // Told at every call: the caller asks for the view to be laid out again.
    Notify(TProjectChange::PageSize);
}

TGraphView TProject::GraphView()
{
    TGraphView view;
    view.Model = &m_model;
    view.InvalidValueCheck = DrawOption.InvalidValueCheck;
    view.ReverseDraw = Checked(TMainCheck::ReverseDraw);
    view.SplitRatio = File.SplitRatio;
    view.Legend = &m_annotations;
    view.DataDir = File.Format.DataDir;
    view.TagList = &TagList;
    view.TagShow = Checked(TMainCheck::TagShow);
    view.ShowXAxisTexts = Checked(TMainCheck::ShowXAxis);
    view.LineCarry = &m_lineCarry;
    if (Checked(TMainCheck::BlockShow))
        view.BlockListAt = QPoint(File.BlockLeft, File.BlockTop);
    return view;
}

// ---------------------------------------------------------------------------------------------
// The graph tabs

TLegendOnLists TProject::ShownOnLists() const
{
    return TLegendOnLists{m_annotations.LegendOnList(TLegendKind::Text), m_annotations.LegendOnList(TLegendKind::Arrow),
                          m_annotations.LegendOnList(TLegendKind::File)};
}

void TProject::CaptureTab(TSettingHis& his) const
{
    // Without data the block switches are the tab's as stored: no block is there to say
    // otherwise.
    const QString onList = his.onList;
    const QString offList = his.offList;
    m_model.CaptureSettingHis(his, Checked(TMainCheck::ShowXAxis));
    if (!File.DataTaken()) {
        his.onList = onList;
        his.offList = offList;
    }
    his.BlockLeft = File.BlockLeft;
    his.BlockTop = File.BlockTop;
    his.ShowBlock = Checked(TMainCheck::BlockShow) ? 1 : 0;
    const TLegendOnLists shown = ShownOnLists();
    his.LegendOnText = shown[0];
    his.LegendOnArrow = shown[1];
    his.LegendOnFile = shown[2];
    his.TitleU = DrawOption.Title1;
    his.TitleL = DrawOption.Title2;
    his.splitRatio = File.SplitRatio;
}

void TProject::ApplyTab(TSettingHis& his, bool blocks, bool altHeld)
{
    if (his.IsEmpty())
        return;
    // One step of the command: the tables' part and the annotations' switches are edits of
    // their own inside it; the block list's place and the titles saved with the project are
    // its own part.
    Edit(TDocumentEdit::Operation(QStringLiteral("tab applied"), [&] {
        SetChecked(TMainCheck::ShowXAxis, his.ScaleX.Row < HiddenAxisMarker);
        // The tab's scales go into the axis table when "every tab" is checked; Alt reverses that.
        m_model.ApplySettingHis(his, blocks, Checked(TMainCheck::ScaleEveryTab) != altHeld);
        const bool changed = File.BlockLeft != his.BlockLeft || File.BlockTop != his.BlockTop ||
                             DrawOption.Title1 != his.TitleU || DrawOption.Title2 != his.TitleL;
        File.BlockLeft = his.BlockLeft;
        File.BlockTop = his.BlockTop;
        if (his.ShowBlock >= 0)
            SetChecked(TMainCheck::BlockShow, his.ShowBlock != 0);
        // An on-list the tab does not hold leaves the annotations' switches as they are.
        for (const auto& [kind, list] : {std::pair{TLegendKind::Text, his.LegendOnText},
                                         std::pair{TLegendKind::Arrow, his.LegendOnArrow},
                                         std::pair{TLegendKind::File, his.LegendOnFile}}) {
            if (!list.isEmpty())
                m_annotations.ApplyLegendOnList(kind, list);
        }
        DrawOption.Title1 = his.TitleU;
        DrawOption.Title2 = his.TitleL;
        SetSplitRatio(std::clamp(his.splitRatio, 0, 100));
        return changed;
    }));
}

std::unique_ptr<TProject::TTabDrawing> TProject::TabDrawing(const TSettingHis& his, bool altHeld,
                                                            TGraphView view) const
{
    if (his.IsEmpty())
        return nullptr;
    auto drawing = std::make_unique<TTabDrawing>();
    drawing->Model = m_model.DrawingCopy();
    // What ApplyTab puts into the graph goes into the copies instead; applying may clamp the
    // snapshot's layout row, so it works on a snapshot of its own and the tab's stays as kept.
    TSettingHis tab = his;
    drawing->Model->ApplySettingHis(tab, true, Checked(TMainCheck::ScaleEveryTab) != altHeld);
    drawing->Option = DrawOption;
    drawing->Option.Title1 = his.TitleU;
    drawing->Option.Title2 = his.TitleL;
    view.Model = drawing->Model.get();
    view.ShowXAxisTexts = his.ScaleX.Row < HiddenAxisMarker;
    view.SplitRatio = std::clamp(his.splitRatio, 0, 100);
    const bool blockShown = his.ShowBlock >= 0 ? his.ShowBlock != 0 : Checked(TMainCheck::BlockShow);
    view.BlockListAt.reset();
    if (blockShown)
        view.BlockListAt = QPoint(his.BlockLeft, his.BlockTop);
    view.LegendOn = {};
    for (const auto& [kind, list] : {std::pair{TLegendKind::Text, his.LegendOnText},
                                     std::pair{TLegendKind::Arrow, his.LegendOnArrow},
                                     std::pair{TLegendKind::File, his.LegendOnFile}}) {
        TStringList on;
        on.SetCommaText(list);
        QStringList& taken = view.LegendOn[static_cast<size_t>(kind)];
        for (int i = 0; i < on.Count(); ++i)
            taken.append(on[i]);
    }
    drawing->View = view;
    return drawing;
}

void TProject::CaptureCurrentTab()
{
    if (TSettingHis* his = Tabs.Setting(Tabs.Current()))
        CaptureTab(*his);
}

void TProject::ApplyCurrentTab()
{
    TSettingHis* his = Tabs.Setting(Tabs.Current());
    if (his == nullptr || his->IsEmpty())
        return;
    const bool alt = m_host != nullptr && m_host->AltHeld();
    ApplyTab(*his, !alt, alt);
    m_model.ApplyPaperSize();
    if (m_host != nullptr)
        m_host->DrawGraph();
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

bool TProject::IsProjectFile(const QString& path, bool quiet)
{
    QString reason;
    const TProjectTest test = TestProjectFile(path, &reason);
    if (test == TProjectTest::Project)
        return true;
    if (!quiet && m_host != nullptr) {
        const QString tail = test == TProjectTest::Missing ? QStringLiteral("\n is not exist.")
                             : test == TProjectTest::NotProject
                                 ? QStringLiteral("\n is not Kurvex project file.")
                                 : u'\n' + reason;
        m_host->ShowError(path + tail);
    }
    return false;
}

bool TProject::RefusedName(const QString& path)
{
    const QString refusal = LineBreakRefusal(path);
    if (refusal.isEmpty())
        return false;
    if (m_host != nullptr)
        m_host->ShowError(ShownPath(path) + u'\n' + refusal.trimmed());
    return true;
}

QString TProject::ProjectRefusal(const QString& path)
{
    QString reason;
    const TProjectTest test = TestProjectFile(path, &reason);
    return test == TProjectTest::TooBig || test == TProjectTest::OverLimit ? reason : QString();
}

void TProject::TakePendingEdits()
{
    // An equation typed in its box and a text typed in a cell editor, Enter not pressed: what
    // the user sees is what is saved, and a text that changes a cell marks the project before
    // anyone asks whether it holds changes.
    Model().TakePendingEdits();
    Model().CloseCellEditors(true);
    m_annotations.CloseCellEditors(true);
}

bool TProject::OfferSave(TSaveQuestion mode)
{
    if (m_open)
        TakePendingEdits();
    const QString path = File.Path();
    if (m_modified && m_open) {
        // A caller that may not ask, or a question nobody answered, leaves a modified project
        // alone rather than lose its changes; whoever waits for the outcome learns why.
        const auto kept = [this](const QString& why) {
            Say(File.Format.ProjectName + QStringLiteral(" stays open with its changes not saved: ") + why);
            return false;
        };
        if (mode == TSaveQuestion::Refuse)
            return kept(QStringLiteral("nobody sees the window to be asked whether to save them."));
        TSaveAnswer answer =
            m_host != nullptr ? m_host->AskSaveChanges(File.Format.ProjectName) : TSaveAnswer::No;
        if (answer == TSaveAnswer::Unanswered && mode == TSaveQuestion::AskElseNo)
            answer = TSaveAnswer::No;
        if (answer == TSaveAnswer::Unanswered)
            return kept(QStringLiteral("nobody answered whether to save them."));
        if (answer == TSaveAnswer::Cancel)
            return kept(QStringLiteral("the question whether to save them was cancelled."));
        if (answer == TSaveAnswer::Yes) {
            AddRecentItem(ProjectHistory, path, RecentLimit);
            // A save that failed has shown why; the project stays open rather than be left.
            if (!File.IsBound() || !Save(QString(), true))
                return false;
        }
    }
    if (FileExists(path))
        AddRecentItem(ProjectHistory, path, RecentLimit);
    return true;
}

void TProject::Unload()
{
    // Whatever a cell editor still holds was offered for saving or given up: it belongs to the
    // rows that go, not to those that come.
    Model().CloseCellEditors(false);
    m_annotations.CloseCellEditors(false);
    File.DataFileHistory.Clear();
    m_resumes.clear();
    m_toldNotKept.clear();
    m_open = false;
    SetModified(false);
    if (m_host != nullptr)
        m_host->ProjectUnloaded();
}

void TProject::BindFile(const QString& source)
{
    // A project just bound counts as changed until it is read whole or saved: the binding is
    // the change.
    Edit(TDocumentEdit::Operation(QStringLiteral("new project"), [this, &source] {
        QString error;
        if (!File.Bind(source, &error))
            throw EFileError(error);
        m_open = true;
        return true;
    }));
    if (m_host != nullptr)
        m_host->ProjectBound();
}

void TProject::Close()
{
    // Nothing of a project that failed half-way stays: the window goes back to no project.
    Unload();
    File.Format.DataDir.clear();
    File.Format.ProjectName.clear();
    File.DataFiles.Clear();
    File.DataFileAges.clear();
    File.Watched.clear();
    m_resumes.clear();
    File.Ini.Clear();
    File.Ini.Rename(QString(), false);
    Tabs.Clear();
    if (m_host != nullptr)
        m_host->ProjectDropped();
}

void TProject::CloseBroken(const QString& message)
{
    Close();
    if (m_host != nullptr)
        m_host->ShowError(message);
}

void TProject::ReadSections(bool fromProjectFile)
{
    // A new project without a file of its own takes the user's defaults from the settings.
    TMemIniFile none;
    TMemIniFile& source = fromProjectFile ? File.Ini : m_settings != nullptr ? *m_settings : none;
    DrawOption.Read(source, this, &File.Format);
    m_model.ClearBlocks();
    // A data file starting a project keeps the axis table its reader builds and takes only the
    // other selection defaults.
    m_model.ReadSelection(source, m_readingWholeProject);
    m_annotations.ReadLegends(source);
}

void TProject::LoadTabs(bool fromProjectFile)
{
    // Tabs without a record of their own start as the graph stands.
    TSettingHis fresh;
    CaptureTab(fresh);
    if (!fromProjectFile) {
        Tabs.Clear();
        Tabs.SetCount(1, fresh);
        return;
    }
    const int showXAxis =
        Tabs.Read(File.Ini, fresh, File.SplitRatio, *m_model.StrGridAxis, m_model.Evaluator());
    if (showXAxis >= 0)
        SetChecked(TMainCheck::ShowXAxis, showXAxis != 0);
    ApplyCurrentTab();
}

bool TProject::Open(const QString& path, bool quiet, bool reread, TSaveQuestion mode)
{
    if (!IsProjectFile(path, quiet))
        return false;
    // The project's path goes into the settings file's recent list: a name no line can keep is
    // refused, quiet or not, before anything is left.
    if (RefusedName(path))
        return false;
    // Quiet or not, a modified project is offered for saving before it is replaced.
    if (!OfferSave(mode))
        return false;
    Unload();
    // Nothing of the project left stays on the view, whether or not the new one draws.
    if (m_host != nullptr)
        m_host->ClearView();
    File.SetPath(path);
    QDir::setCurrent(File.Format.DataDir);
    try {
        BindFile(File.Path());
        ReadFileFormat(File.Format, File.Ini, &m_model);
        m_readingWholeProject = true;
        ReadSections(true);
        const int ratio = File.SplitRatio;
        const bool lastOpen = File.LastOpen;
        File.ReadFrame();
        if (File.SplitRatio != ratio)
            Notify(TProjectChange::SplitRatio);
        if (File.LastOpen != lastOpen)
            Notify(TProjectChange::LastOpen);
        if (m_host != nullptr)
            m_host->InvalidateGraph();
        LoadTabs(true);
        const TStringList files = File.LastOpenFiles();
        if ((File.LastOpen || reread) && files.Count() > 0) {
            ReadDataFiles(ReadContext(), files, 0);
            if (m_host != nullptr)
                m_host->DataRead(true);
        }
    } catch (const std::exception& e) {
        CloseBroken(path + QStringLiteral("\n") + QString::fromUtf8(e.what()));
        return false;
    }
    SetModified(false);
    return true;
}

bool TProject::OpenData(const QString& reference)
{
    if (RefusedName(reference))
        return false;
    if (!OfferSave())
        return false;
    // The checks every read makes (the name, the file there and readable, no project file too
    // big to be one) and the member unpacked, said as a read into a project says them: the
    // detection then looks at what the read takes, and the member is unpacked once.
    TDataRead read(ReadContext(), TReadWay::Asked);
    if (!read.Open(reference))
        return false;
    QString file = read.Path();
    QString archive;
    QString member = reference;
    SplitArchivePath(member, archive);

    SetStatusText(ReadingDataFileText + QStringLiteral(" - ") + file);
    const QScopedValueRollback making(m_makingProject, true);
    // The new project's format is found from a fresh record: nothing of the project before (a
    // book's sheet settings and block-name template, a fixed-column file's comment characters
    // and block columns) is read into it. Should the new one not come about, the open project
    // keeps its own record whole: its name, which Edit Project Properties binds its next save
    // to, and the format its files are read by.
    TDataFileFormat openFormat = std::move(File.Format);
    File.Format = TDataFileFormat();
    const auto keepOpenProject = [&] { File.Format = std::move(openFormat); };
    // The detection builds the new project's axis rows and fills the format dialog's preview
    // with the file's cells. An open that fails leaves both as it found them: the selection
    // window shows the axes it showed, and the next format dialog no cell of this file.
    const TGraphModel::TAxisTableState axisBefore = m_model.AxisTableState();
    FormatDialogServices* const dialog = m_host != nullptr ? m_host->FormatDialog() : nullptr;
    const std::vector<QStringList> previewBefore =
        dialog != nullptr ? dialog->FormatPreviewRows() : std::vector<QStringList>();
    // Taking the axis rows from the project still open goes through its command, which marks it.
    const bool modifiedBefore = Modified();
    const auto leaveNothing = [&] {
        m_model.RestoreAxisTable(axisBefore);
        if (m_open && !modifiedBefore)
            SetModified(false);
        if (dialog != nullptr)
            dialog->SetFormatPreviewRows(previewBefore);
    };
    // The detection builds the new project's axis rows: their saved settings come from that
    // project's own file, not from the project still bound.
    const QString folder = ExtractFilePath(ExpandFileName(archive.isEmpty() ? file : archive));
    m_newProjectFolder = folder;
    m_newProjectData = archive.isEmpty() ? ExpandFileName(file) : ExpandFileName(archive) + u'|' + member;
    bool detected = false;
    bool ownFile = false;
    QString name;
    {
        const auto done = qScopeGuard([this] {
            m_newProjectFolder.clear();
            m_newProjectData.clear();
            m_newProjectLooked.clear();
            m_newProjectIni.reset();
        });
        TakeKeptTextNotes(QString());
        detected = OpenDataFileAuto(ReadContext(), File.Format, file);
        if (detected)
            name = NewProjectName(folder, ownFile);
    }
    SetStatusText(QString());
    // Without a name the user let it have (the question said so) there is no new project.
    if (!detected || name.isEmpty()) {
        keepOpenProject();
        leaveNothing();
        if (m_host != nullptr)
            m_host->InvalidateGraph();
        return false;
    }

    if (m_host != nullptr)
        m_host->ClearView();
    File.Format.DataDir = folder;
    QDir::setCurrent(File.Format.DataDir);
    Unload();
    try {
        // The data's own project lends the new one its graph (under the new name, when the user
        // kept that file); any other file of that name is neither read nor kept in the document.
        const QString source = ownFile ? folder + File.Format.ProjectName : QString();
        File.Format.ProjectName = name;
        BindFile(source);
        m_readingWholeProject = false;
        ReadSections(ownFile);
        LoadTabs(ownFile);
        BeginHourglass();
        const TReadResult got = read.File(reference, ReadFlags::NoRowFails, false);
        if (m_host != nullptr)
            m_host->DataRead(false);
        EndHourglass();
        // The project is made for the data: a file that could not be read, wherever in it the
        // read failed, or that gave no row, makes none, and nothing is bound for it (a save
        // would write a project of no data). The read has said why; the status bar keeps it.
        if (!got.GaveRows()) {
            Close();
            leaveNothing();
            if (m_host != nullptr)
                m_host->InvalidateGraph();
            SetStatusText(
                ReadErrorText(ExtractFileName(archive.isEmpty() ? file : member),
                              got.Reason.isEmpty() ? QStringLiteral("No row of data was read.") : got.Reason)
                    .simplified());
            return false;
        }
        // Said once the read has left the status bar: the titles on the page show the sign.
        const QStringList said = TakeKeptTextNotes(ExtractFileName(file));
        if (!said.isEmpty())
            SetStatusText(said.join(u' '));
    } catch (const std::exception& e) {
        EndHourglass();
        CloseBroken(reference + QStringLiteral("\n") + QString::fromUtf8(e.what()));
        return false;
    }
    if (m_host != nullptr)
        m_host->InvalidateGraph();
    return true;
}

namespace {

// Whether anything lies at the path: a file, a folder, a link (one that leads nowhere too).
bool NameTaken(const QString& path)
{
    return FileExists(path, false) || DirectoryExists(path, false);
}

} // namespace

TMemIniFile* TProject::NewProjectOwnFile(const QString& path)
{
    if (m_newProjectLooked == path)
        return m_newProjectIni.get();
    m_newProjectLooked = path;
    m_newProjectIni.reset();
    if (TestProjectFile(path) != TProjectTest::Project)
        return nullptr;
    try {
        auto ini = std::make_unique<TMemIniFile>(path);
        if (ProjectIsForData(*ini, m_newProjectData))
            m_newProjectIni = std::move(ini);
    } catch (const Exception&) {
    }
    return m_newProjectIni.get();
}

QString TProject::NewProjectName(const QString& folder, bool& ownFile)
{
    const QString proposed = File.Format.ProjectName;
    const QString path = folder + proposed;
    ownFile = false;
    if (!NameTaken(path))
        return proposed;
    ownFile = NewProjectOwnFile(path) != nullptr;
    const QString base = ChangeFileExt(proposed, QString());
    QString free;
    for (int n = 2; n < 1000 && free.isEmpty(); ++n) {
        const QString name = base + u'(' + QString::number(n) + QStringLiteral(").kvx");
        if (ProjectNameFault(name).isEmpty() && !NameTaken(folder + name))
            free = name;
    }
    // A file the save would refuse to replace (another user's, say) is not offered for replacing:
    // the new project takes the first free name.
    if (!SaveFileRefusal(path).isEmpty())
        return free;
    if (m_host != nullptr && m_host->AskReplaceByNewProject(path, free))
        return proposed;
    return free;
}

// ---------------------------------------------------------------------------------------------
// Saving

bool TProject::Save(const QString& newPath, bool withSender)
{
    TProjectHost fallback;
    TProjectHost& host = m_host != nullptr ? *m_host : fallback;
    // What is still being typed is saved as it stands.
    TakePendingEdits();
    if (!newPath.isEmpty() && RefusedName(newPath))
        return false;
    // The current tab's record is brought up to date first, so the saved tab draws what the
    // project draws; when the window refuses that the file holds the tab as it was, and the
    // user is told.
    const bool captured = host.TabSettled();
    if (captured)
        CaptureCurrentTab();
    TProjectWriter sections(*this);
    QString error;
    const bool saved = newPath.isEmpty() ? File.Save(sections, Tabs.Current(), withSender, &error)
                                         : File.SaveAs(newPath, sections, Tabs.Current(), &error);
    if (!saved) {
        host.ShowError(QStringLiteral("Project save failed.\n") +
                       (newPath.isEmpty() ? File.Path() : newPath) + QStringLiteral("\n") + error);
        return false;
    }
    if (!captured)
        host.ShowWarning(QStringLiteral("The current tab could not be brought up to date;\nthe project keeps "
                                        "that tab as it was before."));
    TellBlocksNotKept(host);
    host.ProjectRenamed();
    SetModified(false);
    return true;
}

bool TProject::SaveRefused(const QString& newPath, bool* exists)
{
    if (exists != nullptr)
        *exists = false;
    if (RefusedName(newPath))
        return true;
    const QString refusal = SaveFileRefusal(newPath, exists);
    if (refusal.isEmpty())
        return false;
    TProjectHost fallback;
    TProjectHost& host = m_host != nullptr ? *m_host : fallback;
    host.ShowError(QStringLiteral("Project save failed.\n") + newPath + QStringLiteral("\n") + refusal);
    return true;
}

QStringList TProject::BlocksOfNoFile() const
{
    const TStringGridModel& g = *m_model.StrGridBlock;
    // A loaded data file of the same name gives its blocks back at the next open.
    QSet<QString> files;
    for (int i = 0; i < File.DataFiles.Count(); ++i) {
        const QString& entry = File.DataFiles[i];
        const qsizetype bar = entry.indexOf(u'|');
        files.insert(ChangeFileExt(ExtractFileName(bar < 0 ? entry : entry.mid(bar + 1)), QString()));
    }
    QStringList keys;
    for (int r = TBlockRow::TemplateRow + 1; r < g.RowCount(); ++r) {
        const QString& file = g.Cells(TBlockRow::FileName, r);
        if ((file == QLatin1String(DataSources::ClipboardName) || file == QLatin1String(DataSources::MessageName)) &&
            !files.contains(file))
            keys.append(g.Cells(TBlockRow::defaultName, r));
    }
    return keys;
}

void TProject::TellBlocksNotKept(TProjectHost& host)
{
    const QStringList keys = BlocksOfNoFile();
    bool fresh = false;
    for (const QString& key : keys)
        fresh = fresh || !m_toldNotKept.contains(key);
    m_toldNotKept = QSet<QString>(keys.begin(), keys.end());
    // Told once for what was pasted: the next save of the same blocks knows it.
    if (!fresh)
        return;
    constexpr qsizetype Named = 5;
    QStringList shown;
    for (qsizetype i = 0; i < keys.size() && i < Named; ++i)
        shown.append(BlockNameAsRead(keys[i]));
    QString names = shown.join(QStringLiteral(", "));
    if (keys.size() > Named)
        names += QStringLiteral(" and %1 more").arg(keys.size() - Named);
    host.ShowWarning(QStringLiteral("The project file does not keep pasted data (nor data sent by another "
                                    "program), only which data files it reads:\n%1 (%2) will be "
                                    "missing when the project is opened again.\n"
                                    "To keep %3, save the data as a file and open that file.")
                         .arg(CountedNoun(keys.size(), QStringLiteral("block"), QStringLiteral("blocks")))
                         .arg(names)
                         .arg(keys.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
}

// ---------------------------------------------------------------------------------------------
// Services for data reading and the graph model

void TProject::RemoveLoadedDataFile(int index)
{
    if (index < 0 || index >= File.DataFiles.Count())
        return;
    Edit(TDocumentEdit::Operation(QStringLiteral("data file removed"), [&] {
        File.Watched.erase(File.DataFiles[index]);
        m_resumes.erase(File.DataFiles[index]);
        File.DataFiles.Delete(index);
        if (index < static_cast<int>(File.DataFileAges.size()))
            File.DataFileAges.erase(File.DataFileAges.begin() + index);
        return true;
    }));
}

void TProject::ExchangeLoadedDataFiles(int i, int j)
{
    const int n = File.DataFiles.Count();
    if (i < 0 || j < 0 || i >= n || j >= n || i == j)
        return;
    Edit(TDocumentEdit::Operation(QStringLiteral("data files exchanged"), [&] {
        File.DataFiles.Exchange(i, j);
        // Each file keeps its own stamp.
        auto& ages = File.DataFileAges;
        if (i < static_cast<int>(ages.size()) && j < static_cast<int>(ages.size()))
            std::swap(ages[static_cast<size_t>(i)], ages[static_cast<size_t>(j)]);
        return true;
    }));
}

void TProject::SetTitle1(const QString& title)
{
    // Judged as a column title is: a title line of megabytes would make a project that draws
    // but never saves.
    bool replaced = false;
    bool cut = false;
    const QString kept = KeptTitleText(title, &replaced, &cut);
    m_pageTitleReplaced = m_pageTitleReplaced || replaced;
    m_pageTitleCut = m_pageTitleCut || cut;
    Edit(TDocumentEdit::Operation(QStringLiteral("title from data"), [&] {
        if (DrawOption.Title1 == kept)
            return false;
        DrawOption.Title1 = kept;
        return true;
    }));
}

QStringList TProject::TakeKeptTextNotes(const QString& file)
{
    QStringList said;
    // Short, and what befell the titles before the file's name: the status bar shows a long
    // sentence cut in its middle.
    const auto replacedNote = [&](const QString& what) {
        said.append(QStringLiteral("%1 of %2 held a character no project file can keep (code 0, or half a "
                                   "surrogate pair), shown as \uFFFD.")
                        .arg(what, file));
    };
    const auto cutNote = [&](const QString& what, bool one) {
        said.append(QStringLiteral("%1 of %2 %3 cut to the %4 characters a project keeps.")
                        .arg(what, file, one ? QStringLiteral("was") : QStringLiteral("were"))
                        .arg(MaxColumnTitleChars));
    };
    if (m_pageTitleReplaced)
        replacedNote(QStringLiteral("The page title"));
    if (m_pageTitleCut)
        cutNote(QStringLiteral("The page title"), true);
    if (m_replacedTitles > 0)
        replacedNote(CountedNoun(m_replacedTitles, QStringLiteral("column title"), QStringLiteral("column titles")));
    if (m_cutTitles > 0)
        cutNote(CountedNoun(m_cutTitles, QStringLiteral("column title"), QStringLiteral("column titles")),
                m_cutTitles == 1);
    if (const int names = m_model.TakeNamesHeldOtherwise(); names > 0)
        said.append(QStringLiteral("%1 of %2 held a line break or a tab, left out, or a character no project "
                                   "file can keep, shown as \uFFFD.")
                        .arg(CountedNoun(names, QStringLiteral("block name"), QStringLiteral("block names")), file));
    m_pageTitleReplaced = false;
    m_pageTitleCut = false;
    m_replacedTitles = 0;
    m_cutTitles = 0;
    return said;
}

QStringList TProject::LoadedDataFiles() const
{
    QStringList files;
    for (int i = 0; i < File.DataFiles.Count(); ++i)
        files.append(File.DataFiles[i]);
    return files;
}

TMemIniFile* TProject::SettingsIniFile()
{
    return m_settings;
}

TMemIniFile* TProject::SavedAxisRowsIni()
{
    if (m_newProjectFolder.isEmpty())
        return BoundProjectIni();
    // The detection names the project (the format dialog may rename it), so the path is taken
    // at every row. A project of that name made from another file has rows of other columns.
    TMemIniFile* own = NewProjectOwnFile(m_newProjectFolder + File.Format.ProjectName);
    return own != nullptr ? own : m_settings;
}

void TProject::Say(const QString& text)
{
    TellUser(m_host != nullptr ? m_host->Messages() : nullptr,
             TUserMessage{text, mtWarning, mbOKOnly, TMessageOwner::Main, TMessageWay::Said});
}

void TProject::SetStatusText(const QString& text)
{
    if (m_host != nullptr)
        m_host->SetStatusText(text);
}

void TProject::SetSplashPath(const QString& path)
{
    if (m_host != nullptr)
        m_host->SetSplashPath(path);
}

void TProject::BeginHourglass()
{
    if (m_host != nullptr)
        m_host->BeginHourglass();
}

void TProject::EndHourglass()
{
    if (m_host != nullptr)
        m_host->EndHourglass();
}

void TProject::ReadSource(const TReadContext& context, int index, const QString& path, const QString& member)
{
    if (m_sourceRead) {
        m_sourceRead(index, path, member);
        return;
    }
    // Only what befalls this read's texts is said after it (text pasted or sent before says
    // nothing of its own).
    if (!m_makingProject)
        TakeKeptTextNotes(QString());
    DataFileServices::ReadSource(context, index, path, member);
    // Said once the read has left the status bar. A read that makes a new project says it
    // together with what befell the column titles, once the project stands.
    if (!m_makingProject) {
        const QStringList said = TakeKeptTextNotes(member.isEmpty() ? ExtractFileName(path) : member);
        if (!said.isEmpty())
            SetStatusText(said.join(u' '));
    }
}

std::shared_ptr<TReadResume> TProject::TakeReadResume(const QString& reference)
{
    const auto found = m_resumes.find(reference);
    if (found == m_resumes.end())
        return nullptr;
    std::shared_ptr<TReadResume> resume = std::move(found->second);
    m_resumes.erase(found);
    return resume;
}

void TProject::KeepReadResume(const QString& reference, std::shared_ptr<TReadResume> resume)
{
    // Only a file still loaded: one whose read took it off the lists has nothing to take up.
    if (resume == nullptr || IndexOfPath(File.DataFiles, reference) < 0)
        m_resumes.erase(reference);
    else
        m_resumes[reference] = std::move(resume);
}

TReadContext TProject::ReadContext()
{
    TReadContext context;
    context.Main = this;
    context.Selection = &m_model;
    context.Files = this;
    context.AxisTable = this;
    if (m_host != nullptr) {
        context.FormatDialog = m_host->FormatDialog();
        context.Messages = m_host->Messages();
    }
    return context;
}

void TProject::SetTimerEnabled(bool enabled)
{
    if (m_host != nullptr)
        m_host->SetTimerEnabled(enabled);
}

void TProject::InitAxisGrid()
{
    m_model.InitAxisGrid();
}

void TProject::AddAxisColumn(const QString& title, int a, int b)
{
    const TGraphModel::TTitleKept kept = m_model.AddAxisColumn(title, a, b);
    if (kept.Replaced)
        ++m_replacedTitles;
    if (kept.Cut)
        ++m_cutTitles;
}

std::vector<QStringList> TProject::AxisRows() const
{
    return m_model.AxisRows();
}

void TProject::SetAxisRows(const std::vector<QStringList>& rows)
{
    m_model.SetAxisRows(rows);
}

int TProject::LoadedDataFileIndex(const QString& path) const
{
    const QString full = ExpandFileName(path);
    for (int i = 0; i < File.DataFiles.Count(); ++i)
        if (ResolveDataPath(&File.Format, File.DataFiles[i], false) == full)
            return i;
    return -1;
}
