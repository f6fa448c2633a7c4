// The model's and the annotations' commands make their change inside the project's one command:
// when the project tells that the document was edited, the change is there already; a command
// refused, or one that finds nothing to change, marks nothing; one that changes marks once.
#include "app/Main.h"
#include "app/Project.h"
#include "platform/ui/GridModel.h"
#include "select/DrawOption.h"
#include "tests/app/ProgramRun.h"
#include "tests/app/ProjectPage.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>

#include <functional>
#include <memory>

namespace {

// Counts what the project tells its window, and looks at the document when told of an edit.
class TWatchingHost : public TProjectHost
{
public:
    // Edits told since the host was last reset. The test wants exactly one for a command that
    // changes something and none for the others, so a command telling twice fails as well.
    int Edited = 0;
    // Counts only the Modified notice; other kinds of project change pass by uncounted.
    int ModifiedShown = 0;
    // Whether the change was in the document when the edit was told (every time it was told).
    bool MadeWhenTold = true;
    // Empty until the loop sets it, and an empty std::function must not be called, hence the test
    // in DocumentEdited.
    std::function<bool()> Made;
    void ProjectChanged(TProjectChange change, TMainCheck) override
    {
        ModifiedShown += change == TProjectChange::Modified ? 1 : 0;
    }
    void DocumentEdited(const QString&) override
    {
        ++Edited;
        // The result is accumulated with &&, so one early telling keeps MadeWhenTold false even if
        // a later telling finds the change in place.
        if (Made)
            MadeWhenTold = MadeWhenTold && Made();
    }
};

class CommandsMakeTheirChange : public apptest::HeadlessProjects
{
protected:
    void SetUp() override
    {
        HeadlessProjects::SetUp();
        // Shows that the commands run without a window, so what is counted comes from the project
        // itself and not from a form reacting to it.
        ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }
};

TEST_F(CommandsMakeTheirChange, EachCommandMarksOnceWhatItChangedAndNothingElse)
{
    const std::unique_ptr<TProject> project = Open(QStringLiteral("sensors.kvx"));
    TGraphModel& model = project->Model();
    TAnnotations& notes = project->Annotations();
    TStringGridModel& axes = kvtest::Writable(model, TGraphTable::Axis);
    TStringGridModel& blocks = kvtest::Writable(model, TGraphTable::Block);
    TStringGridModel& layouts = kvtest::Writable(model, TGraphTable::Pos);
    TStringGridModel& texts = kvtest::Writable(notes, TLegendKind::Text);
    // The cases address rows by fixed numbers, so a project with too few rows has to stop the test
    // here instead of failing somewhere inside the table.
    ASSERT_GE(axes.RowCount(), TAxisRow::EquationRows + 3);
    ASSERT_GE(blocks.RowCount(), 3);
    ASSERT_GE(layouts.RowCount(), 4);
    ASSERT_GE(texts.RowCount(), 3);
    // AxisField gives the row that carries an axis and a negative number when none does. Y2 must
    // start on a row past the equations, because the cases below take it off its row and put it
    // back.
    ASSERT_GE(model.AxisField(TAxisId::Y2), TAxisRow::EquationRows);
    TWatchingHost host;
    project->SetHost(&host);

    // Shared by the lambdas through reference capture: Before stores a value, Effect compares with
    // it. A case with an empty Before sees what an earlier case left here, so the order of the
    // table matters.
    int count = 0;
    QString text;
    // The cases run from top to bottom on one project and build on each other: the equation
    // committed first is what makes the second commit of the same text a change of nothing. Moving
    // or removing a case can alter the outcome of those after it.
    const struct
    {
        const char* Name;
        // Before the command: what is to be compared after it.
        std::function<void()> Before;
        std::function<void()> Do;
        // Whether the command is expected to mark the project as modified; it also decides if one
        // telling or none is expected.
        bool Marks;
        // The command's own effect, looked at when the edit is told and after the command.
        std::function<bool()> Effect;
    } cases[] = {
        {"an equation row is never deleted", [&] { count = axes.RowCount(); },
         [&] { model.DeleteRow(TGraphTable::Axis, 2, TGraphModel::TDeleteCommand::Delete); }, false,
         [&] { return axes.RowCount() == count; }},
        {"an axis row deleted", [&] { count = axes.RowCount(); },
         [&] {
             // The first row past the equation rows, so the lowest one that may be deleted; the
             // case before tries row 2 and expects a refusal.
             model.DeleteRow(TGraphTable::Axis, TAxisRow::EquationRows, TGraphModel::TDeleteCommand::Delete);
         },
         true, [&] { return axes.RowCount() == count - 1; }},
        {"the caption row of the blocks is no block", [&] { count = blocks.RowCount(); },
         [&] { model.DeleteRow(TGraphTable::Block, 0, TGraphModel::TDeleteCommand::Delete); }, false,
         [&] { return blocks.RowCount() == count; }},
        {"a block row past the table", [&] { count = blocks.RowCount(); },
         [&] { model.DeleteRow(TGraphTable::Block, blocks.RowCount(), TGraphModel::TDeleteCommand::Delete); },
         false, [&] { return blocks.RowCount() == count; }},
        {"a layout row past the table", [&] { count = layouts.RowCount(); },
         [&] {
             model.DeleteRow(TGraphTable::Pos, layouts.RowCount() + 2, TGraphModel::TDeleteCommand::Delete);
         },
         false, [&] { return layouts.RowCount() == count; }},
        {"a layout row deleted", [&] { count = layouts.RowCount(); },
         [&] {
             model.DeleteRow(TGraphTable::Pos, layouts.RowCount() - 1, TGraphModel::TDeleteCommand::Delete);
         },
         true, [&] { return layouts.RowCount() == count - 1; }},
        {"blocks purged with none to purge", [&] { count = blocks.RowCount(); },
         [&] { model.PurgeBlocks(1); }, false, [&] { return blocks.RowCount() == count; }},
        {"an equation committed", [] {}, [&] { model.CommitUserEquation(1, QStringLiteral("%3*2")); }, true,
         [&] { return model.UserEqu[1] == QStringLiteral("%3*2"); }},
        {"the same equation committed again", [] {},
         [&] { model.CommitUserEquation(1, QStringLiteral("%3*2")); }, false,
         [&] { return model.UserEqu[1] == QStringLiteral("%3*2"); }},
        {"an axis cleared off its row", [&] { count = model.AxisField(TAxisId::Y2); },
         [&] { model.ClearAxisOfRow(model.AxisField(TAxisId::Y2)); }, true,
         [&] { return model.AxisField(TAxisId::Y2) < 0 && axes.Cells(TAxisRow::AxisMark, count).isEmpty(); }},
        {"the axis given back to that row", [] {}, [&] { model.AssignAxis(count, TAxisId::Y2); }, true,
         [&] {
             // Here count is still the row Y2 had before it was cleared, stored by the previous
             // case. The mark in the table and AxisField must agree again.
             return model.AxisField(TAxisId::Y2) == count && !axes.Cells(TAxisRow::AxisMark, count).isEmpty();
         }},
        {"the same axis given to the same row", [] {}, [&] { model.AssignAxis(count, TAxisId::Y2); }, false,
         [&] { return model.AxisField(TAxisId::Y2) == count; }},
        {"a block switched off", [] {}, [&] { model.SetBlockSwitch(1, false); }, true,
         [&] { return !IsBlockOn(blocks.Cells(TBlockRow::sw, 1)); }},
        {"the block switched off again", [] {}, [&] { model.SetBlockSwitch(1, false); }, false,
         [&] { return !IsBlockOn(blocks.Cells(TBlockRow::sw, 1)); }},
        {"a layout moved", [&] { text = layouts.Cells(TDrawFormatRow::Title, 1); },
         [&] { model.MoveLayoutRow(1, 3); }, true,
         [&] { return layouts.Cells(TDrawFormatRow::Title, 3) == text; }},
        {"a layout moved onto itself", [] {}, [&] { model.MoveLayoutRow(2, 2); }, false, [] { return true; }},
        {"another layout chosen", [] {}, [&] { model.SetCurrentRow(TGraphTable::Pos, 2); }, true,
         [&] { return model.CurrentRow(TGraphTable::Pos) == 2; }},
        {"the same layout chosen", [] {}, [&] { model.SetCurrentRow(TGraphTable::Pos, 2); }, false,
         [&] { return model.CurrentRow(TGraphTable::Pos) == 2; }},
        {"a layout row inserted", [&] { count = layouts.RowCount(); },
         [&] { model.InsertRowAfter(TGraphTable::Pos, 1); }, true,
         [&] { return layouts.RowCount() == count + 1 && model.CurrentRow(TGraphTable::Pos) == 2; }},
        {"a block row's style pasted onto itself", [] {},
         [&] { model.PasteRow(TGraphTable::Block, 1, model.CopyRowTexts(TGraphTable::Block, 1)); }, false,
         [] { return true; }},
        {"an annotation switched", [&] { text = texts.Cells(0, 1); },
         [&] { notes.ToggleLegendRow(TLegendKind::Text, 1); }, true,
         [&] { return texts.Cells(0, 1) != text; }},
        {"switches filled with what they hold", [&] { texts.SetCells(0, 2, texts.Cells(0, 1)); },
         [&] { notes.FillLegendSwitches(TLegendKind::Text, 1, 2); }, false, [] { return true; }},
        {"an annotation moved", [&] { text = texts.Cells(TLegendTextRow::Text, 1); },
         [&] { notes.MoveLegendRow(TLegendKind::Text, 1, 2); }, true,
         [&] { return texts.Cells(TLegendTextRow::Text, 2) == text; }},
        {"the annotations hidden", [] {}, [&] { notes.SetNoShow(!notes.NoShow); }, true, [] { return true; }},
        {"an annotation deleted", [&] { count = texts.RowCount(); },
         [&] { notes.KdeleteClick(TLegendKind::Text, 1); }, true,
         [&] { return texts.RowCount() == count - 1; }},
        {"a tab renamed to its own name", [] {}, [&] { project->RenameTab(0, project->Tabs.Name(0)); }, false,
         [] { return true; }},
        {"a tab renamed", [] {}, [&] { project->RenameTab(0, QStringLiteral("renamed")); }, true,
         [&] { return project->Tabs.Name(0) == QStringLiteral("renamed"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears the mark left by the previous case, so Modified() below speaks of this command
        // alone. The changes themselves stay in the project, as later cases need them.
        project->DiscardChanges();
        // Assigning a fresh value zeroes the counts and empties Made while the object keeps its
        // address, so the pointer given to SetHost stays good.
        host = TWatchingHost();
        c.Before();
        // Set only after Before has run, since Effect compares with the value Before stored.
        // Before must not mark the project itself: its telling would be counted with the
        // command's.
        host.Made = c.Effect;
        c.Do();
        // Asked directly as well, because a refused command tells nothing and MadeWhenTold would
        // then stay true without Effect having been looked at.
        EXPECT_TRUE(c.Effect());
        EXPECT_TRUE(host.MadeWhenTold) << "the change is made before the edit is told";
        EXPECT_EQ(project->Modified(), c.Marks);
        EXPECT_EQ(host.Edited, c.Marks ? 1 : 0) << "told once";
        EXPECT_EQ(host.ModifiedShown, c.Marks ? 1 : 0);
    }
    // The host is declared after the project and so is destroyed first; detaching it keeps the
    // project from holding a pointer to a dead object while it is torn down.
    project->SetHost(nullptr);
}

// The started program: the window's commands that change the document through the project's
// command mark it only when the saved bytes change.
class CommandsInTheProgram : public kvtest::ProgramRun
{
protected:
    // Saves and returns the bytes on disk. A successful save also leaves the project unmarked, so
    // each call sets a new starting point for the Modified() checks that follow.
    QByteArray SaveNow(TFormMain& main)
    {
        DialogSeam::Reset();
        // EXPECT and not ASSERT, as a fatal assertion can only be used in a function returning
        // void.
        EXPECT_TRUE(main.Project.Save());
        return kvtest::FileBytes(Dir.File(ProjectName));
    }
};

// OK in the option dialog with no field touched keeps every option as it was, a ratio finer
// than its field shows included: nothing is marked and the next save writes the same bytes.
TEST_F(CommandsInTheProgram, AnOptionsOkWithNoFieldTouchedChangesNothing)
{
    Run([&](TFormMain& main) {
        // Written straight into the options, past the dialog. If OK read the ratio back from a
        // field showing two decimals, for example, 0.333 would return as 0.33 and the checks below
        // would catch it.
        main.Project.DrawOption.SmallRatio = 0.333;
        main.Project.DrawOption.ShiftRatio = 0.125;
        const QByteArray before = SaveNow(main);
        // The dialog is opened anew with each page number, so a field that alters its option on OK
        // is caught whichever page it opens on.
        for (const int page : {0, 1, 2, 3, 4, 5}) {
            SCOPED_TRACE(page);
            DialogSeam::Reset();
            // The answer has to be queued before the dialog is executed, and after Reset, which
            // prepares the seam for this round.
            DialogSeam::PushAnswer(mrOk);
            main.Graph.ActionOptionDlgExecute(page);
            EXPECT_FALSE(main.Project.Modified());
            EXPECT_DOUBLE_EQ(main.Project.DrawOption.SmallRatio, 0.333);
            EXPECT_DOUBLE_EQ(main.Project.DrawOption.ShiftRatio, 0.125);
            // Comparing the bytes covers the options not checked by name above.
            EXPECT_EQ(SaveNow(main), before);
        }
    });
}

// A project whose split ratio is not the slider's first value opens unmarked: the slider shown
// at the project's ratio is no change of it. The user's move of the slider is one.
TEST_F(CommandsInTheProgram, TheSplitRatioSliderMarksOnlyTheUsersMove)
{
    QByteArray text = kvtest::FileBytes(Dir.File(ProjectName));
    // Two replacements are needed: "splitRatio=0" does not match inside "splitRatio0=0", where a 0
    // stands before the equals sign. The file is rewritten before Run, so the program opens it
    // with 40 in both.
    text.replace("splitRatio=0", "splitRatio=40").replace("splitRatio0=0", "splitRatio0=40");
    Dir.Write(ProjectName, text);
    Run([&](TFormMain& main) {
        // Also proves that the replacement found its text; otherwise the ratio would not be 40 and
        // the unmarked opening would show nothing.
        EXPECT_EQ(main.Project.File.SplitRatio, 40);
        EXPECT_EQ(main.JvxSlider1->value(), 40);
        EXPECT_FALSE(main.Project.Modified()) << "opened unmarked";
        main.JvxSlider1->setValue(60);
        // Lets events still waiting be handled before the project is looked at.
        QApplication::processEvents();
        EXPECT_EQ(main.Project.File.SplitRatio, 60);
        EXPECT_TRUE(main.Project.Modified());
        // Besides giving the bytes to search, the save clears the mark made by the move to 60,
        // without which the last check could not tell a new change from the old one.
        const QByteArray saved = SaveNow(main);
        EXPECT_TRUE(saved.contains("splitRatio=60")) << saved.toStdString();
        // QSlider emits valueChanged only when the value differs, so setting 60 over 60 sends no
        // such signal.
        main.JvxSlider1->setValue(60);
        QApplication::processEvents();
        EXPECT_FALSE(main.Project.Modified()) << "the same ratio again is no change";
    });
}

} // namespace
