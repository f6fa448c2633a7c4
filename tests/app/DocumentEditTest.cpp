// Every change of the document goes through the project's one command: it checks the change,
// writes it, marks the project and tells the window once, however many steps the change takes.
// The tab commands act on the project's tabs with no window at all.
#include "app/Project.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/GridModel.h"
#include "tests/app/ProjectPage.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>

namespace {

// Counts what the project tells its window.
class TTellingHost : public TProjectHost
{
public:
    // Counts calls to DocumentEdited, which the project is expected to make once for each change
    // it takes and not at all for a refused or empty one.
    int Edited = 0;
    int ModifiedShown = 0;
    void ProjectChanged(TProjectChange change, TMainCheck) override
    {
        // Other kinds of change may be told as well; just the Modified kind is counted, so the
        // tests compare this counter with exactly 0 or 1.
        ModifiedShown += change == TProjectChange::Modified ? 1 : 0;
    }
    void DocumentEdited(const QString&) override { ++Edited; }
};

class DocumentEdit : public apptest::HeadlessProjects
{
protected:
    void SetUp() override
    {
        HeadlessProjects::SetUp();
        // The base fixture sets up first, then this proves that it left no window behind. A fatal
        // failure in SetUp keeps the test body from running, so a pass really is a pass without a
        // window.
        ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }
};

TEST_F(DocumentEdit, TheCommandChecksWritesMarksAndTellsOnce)
{
    const std::unique_ptr<TProject> project = Open(QStringLiteral("sensors.kvx"));
    TTellingHost host;
    project->SetHost(&host);
    // These references reach the project's own tables, so a text written by project->Edit can be
    // read back through them.
    TStringGridModel& blocks = kvtest::Writable(project->Model(), TGraphTable::Block);
    TStringGridModel& texts = kvtest::Writable(project->Annotations(), TLegendKind::Text);
    // Row 0 holds the captions, so the cases need a row 1 to edit.
    ASSERT_GE(blocks.RowCount(), 2);
    ASSERT_GE(texts.RowCount(), 2);
    // Only builds the edit: X is the column and Y the row, and no cell changes until the result is
    // passed to project->Edit.
    const auto cells = [](TStringGridModel& table, std::initializer_list<std::pair<TGridCoord, QString>> list) {
        TDocumentEdit edit = TDocumentEdit::CellTexts(QStringLiteral("cells"), table);
        for (const auto& [cell, text] : list)
            edit.Set(cell.X, cell.Y, text);
        return edit;
    };
    // Read before any case runs: name is the text that the operation case puts back, while caption
    // and note show that refused edits left their cells alone.
    const QString name = blocks.Cells(TBlockRow::BlockName, 1);
    const QString caption = blocks.Cells(TBlockRow::BlockName, 0);
    const QString note = texts.Cells(TLegendTextRow::Text, 1);
    // The order of the cases matters, as each starts from the cells the one before left. The edits
    // are functions so that they are built when their case runs, not when the table is.
    const struct
    {
        const char* Name;
        std::function<TDocumentEdit()> Edit;
        bool Changes;
        std::function<bool()> Written;
    } cases[] = {
        {"a block cell with a new text",
         [&] { return cells(blocks, {{{TBlockRow::BlockName, 1}, QStringLiteral("NEW NAME")}}); }, true,
         [&] { return blocks.Cells(TBlockRow::BlockName, 1) == QStringLiteral("NEW NAME"); }},
        {"the same text again",
         [&] { return cells(blocks, {{{TBlockRow::BlockName, 1}, QStringLiteral("NEW NAME")}}); }, false,
         [&] { return blocks.Cells(TBlockRow::BlockName, 1) == QStringLiteral("NEW NAME"); }},
        {"a caption cell is refused whole",
         [&] {
             // The first cell is valid and would change NEW NAME back to name; the caption cell
             // beside it has the whole edit refused, so NEW NAME must still be there afterwards.
             return cells(blocks, {{{TBlockRow::BlockName, 1}, name}, {{TBlockRow::BlockName, 0}, QStringLiteral("X")}});
         },
         false,
         [&] {
             return blocks.Cells(TBlockRow::BlockName, 0) == caption &&
                    blocks.Cells(TBlockRow::BlockName, 1) == QStringLiteral("NEW NAME");
         }},
        {"a cell past the last column is refused",
         [&] { return cells(blocks, {{{blocks.ColCount(), 1}, QStringLiteral("X")}}); }, false, [] { return true; }},
        {"fewer texts than cells are refused",
         [&] {
             TDocumentEdit edit = cells(texts, {{{TLegendTextRow::Text, 1}, QStringLiteral("X")}});
             // Adds a second cell without a text, giving two cells for one text. The note must
             // stay as it was, so not even the pair that matches is written.
             edit.Cells.push_back({TLegendTextRow::Text, 1});
             return edit;
         },
         false, [&] { return texts.Cells(TLegendTextRow::Text, 1) == note; }},
        {"an operation of two cell edits and a value of its own",
         [&] {
             // The two inner edits would each be told if made alone. Inside the operation they
             // count as one, so both counters must end at 1, not 2 or 3.
             return TDocumentEdit::Operation(QStringLiteral("two steps"), [&] {
                 project->Edit(cells(blocks, {{{TBlockRow::BlockName, 1}, name}}));
                 project->Edit(cells(texts, {{{TLegendTextRow::Text, 1}, QStringLiteral("STEP")}}));
                 // A value outside the tables, changed directly; returning true is how the
                 // operation reports that something changed.
                 project->File.BlockLeft += 100;
                 return true;
             });
         },
         true,
         [&] {
             return blocks.Cells(TBlockRow::BlockName, 1) == name &&
                    texts.Cells(TLegendTextRow::Text, 1) == QStringLiteral("STEP");
         }},
        {"an operation that changed nothing",
         [] { return TDocumentEdit::Operation(QStringLiteral("nothing"), [] { return false; }); }, false,
         [] { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears the modified mark but leaves the cells as they are: the second case still finds
        // the NEW NAME written by the first.
        project->DiscardChanges();
        // Zeroes the counters in place, so the project's pointer to the host stays valid. It comes
        // after DiscardChanges so that nothing told by that call is counted.
        host = TTellingHost();
        EXPECT_EQ(project->Edit(c.Edit()), c.Changes);
        EXPECT_TRUE(c.Written());
        EXPECT_EQ(project->Modified(), c.Changes);
        EXPECT_EQ(host.Edited, c.Changes ? 1 : 0);
        EXPECT_EQ(host.ModifiedShown, c.Changes ? 1 : 0);
    }
    // The host is declared after the project and so is destroyed first; detaching it keeps the
    // project from holding a pointer to a dead object.
    project->SetHost(nullptr);
}

// The menu's and the remote commands' tab commands, with no window: each acts on the
// project's tabs and the graph, is kept with the project, and is told once.
TEST_F(DocumentEdit, TheTabCommandsActOnTheProjectWithoutAWindow)
{
    const std::unique_ptr<TProject> project = Open(QStringLiteral("sensors.kvx"));
    TTellingHost host;
    project->SetHost(&host);
    TProjectTabs& tabs = project->Tabs;
    ASSERT_EQ(tabs.Count(), 1);
    const struct
    {
        const char* Name;
        std::function<bool()> Do;
        // What the command returns, which is not the same as a change: choosing the tab already
        // shown succeeds but marks nothing.
        bool Done;
        // Count and Current are the state after the step, and each step builds on the last. For
        // example, adding at 1 gives 2 tabs with 1 current, then adding at 0 gives 3 with 0
        // current.
        int Count;
        int Current;
        bool Marks;
    } steps[] = {
        {"a tab added after the first", [&] { return project->AddTab(1, QStringLiteral("second")); }, true, 2, 1, true},
        {"another before it", [&] { return project->AddTab(0, QStringLiteral("first")); }, true, 3, 0, true},
        {"renamed", [&] { return project->RenameTab(0, QStringLiteral("volts")); }, true, 3, 0, true},
        {"moved to the end", [&] { return project->MoveCurrentTab(2); }, true, 3, 2, true},
        {"moved past the end", [&] { return project->MoveCurrentTab(3); }, false, 3, 2, false},
        {"the first chosen", [&] { return project->ChooseTab(0); }, true, 3, 0, true},
        {"the tab shown chosen", [&] { return project->ChooseTab(0); }, true, 3, 0, false},
        {"a tab that is none chosen", [&] { return project->ChooseTab(5); }, false, 3, 0, false},
        {"the tab shown deleted", [&] { return project->DeleteTab(0); }, true, 2, 0, true},
        {"another deleted", [&] { return project->DeleteTab(1); }, true, 1, 0, true},
        {"the last tab stays", [&] { return project->DeleteTab(0); }, false, 1, 0, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        project->DiscardChanges();
        host = TTellingHost();
        EXPECT_EQ(s.Do(), s.Done);
        EXPECT_EQ(tabs.Count(), s.Count);
        EXPECT_EQ(tabs.Current(), s.Current);
        EXPECT_EQ(project->Modified(), s.Marks);
        // A command that fails or changes nothing must stay silent towards the window, too.
        EXPECT_EQ(host.Edited, s.Marks ? 1 : 0);
    }
    // What the commands left is what the saved project holds.
    ASSERT_TRUE(project->AddTab(1, QStringLiteral("kept")));
    ASSERT_TRUE(project->Save());
    project->SetHost(nullptr);
    // A second project object reads the file, so its tabs come from what Save wrote and not from
    // the first project's memory.
    const std::unique_ptr<TProject> reopened = Open(QStringLiteral("sensors.kvx"));
    ASSERT_EQ(reopened->Tabs.Count(), 2);
    EXPECT_EQ(reopened->Tabs.Name(1), QStringLiteral("kept"));
    // The tab shown is saved along with the names: adding "kept" at 1 made it the current one.
    EXPECT_EQ(reopened->Tabs.Current(), 1);
}

} // namespace
