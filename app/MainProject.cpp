/*
 * Ties the project's plain values to the main window's widgets and carries out the project's
 * requests on that window. A toggled check mark goes through Project.Edit, whose operation sets
 * the value; a change reported by the project comes through ProjectChanged to ShowProjectValue,
 * which updates the widget. The host methods keep nothing but the reference to the window, and
 * mostly pass one call on. The message boxes turn the pressed button into the project's answer,
 * and the format methods copy rows out of and into the format dialog's grid.
 */
#include "app/Main.h"
#include "app/MainProjectHost.h"

#include "data/ReadYield.h"
#include "common/MessageDlg.h"
#include "common/PathReferences.h"
#include "controls/KvStrGrid.h"
#include "controls/KvTabControl.h"
#include "dialogs/FormatFileDlg.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

// ---------------------------------------------------------------------------------------------
// The widgets as views of the project's plain values

void TFormMain::FollowProject()
{
    // The switches' check marks show the project's switches. Every one of them is saved with
    // the project: a mark that comes to differ from its switch (the user's toggle in a menu, a
    // pop-up, the option dialog's box) goes to the project's command, which sets the switch;
    // the project telling the window back finds the mark already set, which changes nothing.
    for (const TMainCheck item :
         {TMainCheck::BlockShow, TMainCheck::TagShow, TMainCheck::ReverseDraw, TMainCheck::ScaleEveryTab,
          TMainCheck::ShowXAxis, TMainCheck::SoftGrayScale}) {
        QAction* action = Actions.CheckAction(item);
        // Set before the connect below, so taking over the project's value runs no edit.
        action->setChecked(Project.Checked(item));
        // Each call of FollowProject would add another connection, and one toggle would then run
        // the edit once for each.
        connect(action, &QAction::toggled, this, [this, item](bool on) {
            Project.Edit(TDocumentEdit::Operation(QStringLiteral("drawing switch"), [this, item, on] {
                // Compared before SetChecked, since afterwards the two are equal and the edit
                // would always report no change. A mark set from the project arrives here with its
                // switch already equal: switch on, mark off, setChecked(true) fires toggled, and
                // the operation returns false.
                const bool changed = Project.Checked(item) != on;
                Project.SetChecked(item, on);
                return changed;
            }));
        });
    }
    Actions.ActionLastDatafilesOpen->setChecked(Project.File.LastOpen);
    connect(Actions.ActionLastDatafilesOpen, &QAction::toggled, this, [this](bool on) {
        Project.Edit(TDocumentEdit::Operation(QStringLiteral("re-open switch"), [this, on] {
            const bool changed = Project.File.LastOpen != on;
            Project.SetLastOpen(on);
            return changed;
        }));
    });
    // The starting state; later changes come through ShowProjectValue.
    EnableSave();
    Timer1->setInterval(Project.TimerInterval());
}

void TFormMain::EnableSave()
{
    // Either condition is enough: text waiting in a cell enables Save even while Modified() is
    // false. The state is worked out only when this runs, so a change of either condition needs a
    // new call.
    Actions.ActionSaveKVX->setEnabled(Project.Modified() || Tools.CellTextWaits());
}

// The item is read only for Check; the other changes ignore it.
void TFormMain::ShowProjectValue(TProjectChange change, TMainCheck item)
{
    switch (change) {
    case TProjectChange::Modified:
        EnableSave();
        break;
    // The braces end the blocker's life with this case; without them the later labels would jump
    // past its initialisation, which C++ forbids.
    case TProjectChange::SplitRatio: {
        // Shown only: a value set from the project is no move of the user's.
        const QSignalBlocker block(JvxSlider1);
        JvxSlider1->setValue(Project.File.SplitRatio);
        break;
    }
    case TProjectChange::LastOpen:
        // Signals stay on here: if the mark differs, toggled runs the edit from FollowProject,
        // which finds the value already equal and reports no change.
        Actions.ActionLastDatafilesOpen->setChecked(Project.File.LastOpen);
        break;
    case TProjectChange::Check:
        // An item that has no action is passed over.
        if (QAction* action = Actions.CheckAction(item))
            action->setChecked(Project.Checked(item));
        break;
    case TProjectChange::TimerInterval:
        // A running QTimer starts its wait anew with the new interval; a stopped one stays
        // stopped.
        Timer1->setInterval(Project.TimerInterval());
        break;
    case TProjectChange::PageSize:
        TabControl1Resize();
        break;
    case TProjectChange::Tabs:
        Tabs.ShowProjectTabs();
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The host

void TMainProjectHost::ProjectChanged(TProjectChange change, TMainCheck item)
{
    m_main.ShowProjectValue(change, item);
}

void TMainProjectHost::DocumentEdited(const QString&)
{
    m_main.DropZoomNotShown();
}

QString TMainProjectHost::AxisRowsRefusal(const std::map<int, TStringList>& rows)
{
    // While a read fills the tables there is no page to judge by yet.
    return ReadUnderWay() ? QString() : m_main.AxisChangeRefusal(rows);
}

TMessageSink* TMainProjectHost::Messages()
{
    // The window itself is the sink, so the caller must not delete it.
    return &m_main;
}

void TMainProjectHost::ShowError(const QString& text)
{
    m_main.Tell(TUserMessage{text, mtError, mbOKOnly, TMessageOwner::Main, TMessageWay::Box});
}

void TMainProjectHost::ShowWarning(const QString& text)
{
    m_main.Tell(TUserMessage{text, mtWarning, mbOKOnly, TMessageOwner::Main, TMessageWay::Box});
}

TSaveAnswer TMainProjectHost::AskSaveChanges(const QString& projectName)
{
    // Whatever is not Cancel, Yes or mrNone ends as No, so a further button in this box would need
    // its own branch below.
    const int answer =
        m_main.Tell(TUserMessage{projectName + QStringLiteral(" is changed.\nSave?"), mtInformation,
                                 mbYesNoCancel, TMessageOwner::Active, TMessageWay::Box});
    // No answer at all comes only from a box nobody could see.
    return answer == mrCancel ? TSaveAnswer::Cancel
           : answer == mrYes  ? TSaveAnswer::Yes
           : answer == mrNone ? TSaveAnswer::Unanswered
                              : TSaveAnswer::No;
}

bool TMainProjectHost::AskReplaceByNewProject(const QString& path, const QString& freeName)
{
    // Asked as Save As asks before it replaces a file, with what No does instead; Enter keeps
    // the file.
    const QString text =
        ShownPath(path) +
        QStringLiteral(" already exists.\nDo you want to replace it with the new project?\n") +
        (freeName.isEmpty() ? QStringLiteral("With No, no new project is made.")
                            : QStringLiteral("With No, the new project is named ") + freeName + u'.');
    TUserMessage question{text, mtWarning, mbYesNo, TMessageOwner::Active, TMessageWay::Box};
    question.DefaultButton = mbNo;
    // Only an explicit Yes allows the replacement; No and a box that ends without an answer both
    // give false.
    return m_main.Tell(question) == mrYes;
}

void TMainProjectHost::ProjectUnloaded()
{
    m_main.DisableProjectUI();
}

void TMainProjectHost::ClearView()
{
    m_main.ClearViewPictures();
}

void TMainProjectHost::ProjectBound()
{
    m_main.EnableProjectUI();
}

void TMainProjectHost::ProjectDropped()
{
    m_main.ShowNoProject();
}

void TMainProjectHost::DrawGraph()
{
    m_main.ActionDrawExecute(true);
}

bool TMainProjectHost::AltHeld()
{
    return m_main.Tabs.AltHeld();
}

void TMainProjectHost::DataRead(bool draw)
{
    // Runs with or without a draw, and ahead of it.
    m_main.EnableDataUI();
    if (draw)
        m_main.ActionDrawExecute(true);
}

void TMainProjectHost::InvalidateGraph()
{
    // Only marks the graph as out of date; nothing is redrawn here.
    m_main.View.GraphValid = false;
}

void TMainProjectHost::ProjectRenamed()
{
    m_main.UpdateCaption();
}

bool TMainProjectHost::TabSettled()
{
    return m_main.Tabs.CanLeaveTab();
}

void TMainProjectHost::SetStatusText(const QString& text)
{
    m_main.SetStatusText(text);
}

void TMainProjectHost::SetSplashPath(const QString& path)
{
    m_main.SetSplashPath(path);
}

void TMainProjectHost::BeginHourglass()
{
    m_main.BeginHourglass();
}

void TMainProjectHost::EndHourglass()
{
    m_main.EndHourglass();
}

void TMainProjectHost::SetTimerEnabled(bool enabled)
{
    m_main.SetTimerEnabled(enabled);
}

void TMainProjectHost::ShowFormatDialog()
{
    m_main.Files.ActionEditKVXExecute(false);
}

const TStringGridModel* TMainProjectHost::FormatPreviewGrid()
{
    // Points at the dialog's own table, not a copy, so it must not be kept beyond the dialog's
    // life.
    return &m_main.FormatFileDlg->StrGrid1->Table();
}

bool TMainProjectHost::FormatNextLineChecked()
{
    return m_main.FormatFileDlg->CheckBoxNextLine->isChecked();
}

std::vector<QStringList> TMainProjectHost::FormatPreviewRows()
{
    // The rows are copied from index 0, fixed rows included, which is the same numbering
    // SetFormatPreviewRows writes by.
    const TStringGridModel& grid = m_main.FormatFileDlg->StrGrid1->Table();
    std::vector<QStringList> rows;
    rows.reserve(static_cast<size_t>(grid.RowCount()));
    for (int r = 0; r < grid.RowCount(); ++r)
        rows.push_back(grid.RowCells(r));
    return rows;
}

void TMainProjectHost::SetFormatPreviewRows(const std::vector<QStringList>& rows)
{
    TStringGridModel& grid = *m_main.FormatFileDlg->StrGrid1->WritableTable();
    // At least one column beyond the fixed ones remains, and the longest row decides the rest.
    // With one fixed column and rows of 3 and 5 cells, cols goes 2, 3, 5; with no rows it stays 2.
    int cols = grid.FixedCols() + 1;
    for (const QStringList& row : rows)
        cols = std::max(cols, static_cast<int>(row.size()));
    // Sized before the cells are written. With one fixed row and an empty list the grid still gets
    // 2 rows, both blanked below.
    grid.SetRowCount(std::max(static_cast<int>(rows.size()), grid.FixedRows() + 1));
    grid.SetColCount(cols);
    // Goes over the whole grid, not just the given rows, so no old text survives.
    // QStringList::value gives an empty string past a row's end: in 5 columns, a row of 3 cells
    // clears columns 3 and 4.
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            grid.SetCells(c, r, r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)].value(c) : QString());
}
