// The project holds itself together with no window: an annotation-only edit marks it, and the
// tabs' snapshots follow the layout and annotation rows as they move, so the saved tab history
// names the layout the model draws and keeps each tab's own annotation choice.
#include "app/Project.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "tests/app/ProjectPage.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class WindowlessProject : public apptest::HeadlessProjects
{
protected:
    void SetUp() override
    {
        HeadlessProjects::SetUp();
        ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }
};

TEST_F(WindowlessProject, AnAnnotationOnlyEditMarksTheProject)
{
    const std::unique_ptr<TProject> project = Open(QStringLiteral("sensors.kvx"));
    TAnnotations& notes = project->Annotations();
    ASSERT_GE(notes.StrGridText->RowCount(), 3);
    const struct
    {
        const char* Name;
        std::function<void()> Do;
    } edits[] = {
        {"switch", [&] { notes.ToggleLegendRow(TLegendKind::Text, 1); }},
        {"move", [&] { notes.MoveLegendRow(TLegendKind::Text, 1, 2); }},
        {"NoShow All", [&] { notes.SetNoShow(!notes.NoShow); }},
        {"delete", [&] { notes.KdeleteClick(TLegendKind::Text, 2); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.Name);
        project->DiscardChanges();
        e.Do();
        EXPECT_TRUE(project->Modified());
    }
}

TEST_F(WindowlessProject, TheTabsFollowTheRowsThatMove)
{
    const std::unique_ptr<TProject> project = Open(QStringLiteral("sensors.kvx"));
    TGraphModel& model = project->Model();
    TAnnotations& notes = project->Annotations();
    ASSERT_EQ(project->Tabs.Count(), 1);
    TSettingHis& tab = *project->Tabs.Setting(0);
    const int drawn = model.CurrentRow(TGraphTable::Pos);
    ASSERT_EQ(tab.DrawFormat, drawn);
    const int other = drawn == 1 ? 3 : 1;
    model.MoveLayoutRow(drawn, other);
    EXPECT_EQ(model.CurrentRow(TGraphTable::Pos), other) << "the model draws the same layout";
    EXPECT_EQ(tab.DrawFormat, other) << "and the tab names it where it went";

    // The tab's own choice of annotation rows goes with the rows.
    kvtest::Writable(notes, TLegendKind::Text).SetCells(0, 1, QStringLiteral("on"));
    kvtest::Writable(notes, TLegendKind::Text).SetCells(0, 2, QStringLiteral("off"));
    tab.LegendOnText = notes.LegendOnList(TLegendKind::Text);
    notes.MoveLegendRow(TLegendKind::Text, 1, 2);
    EXPECT_TRUE(tab.LegendOnText.startsWith(notes.StrGridText->Cells(0, 0) + QStringLiteral(",off,on")))
        << tab.LegendOnText.toStdString();

    // Saved and reopened, the tab draws the layout the model drew.
    ASSERT_TRUE(project->Save());
    const std::unique_ptr<TProject> reopened = Open(QStringLiteral("sensors.kvx"));
    EXPECT_EQ(reopened->Model().CurrentRow(TGraphTable::Pos), other);
    EXPECT_EQ(reopened->Model().StrGridPos->RowCells(other), model.StrGridPos->RowCells(other));
}

// The layout chosen is the one the saved tab draws: the save takes the graph into the tab shown,
// window or none.
TEST_F(WindowlessProject, TheSavedTabNamesTheLayoutTheModelDraws)
{
    const std::unique_ptr<TProject> project = Open(QStringLiteral("sensors.kvx"));
    TGraphModel& model = project->Model();
    ASSERT_GE(model.StrGridPos->RowCount(), 3);
    const int other = model.CurrentRow(TGraphTable::Pos) == 1 ? 2 : 1;
    model.SetCurrentRow(TGraphTable::Pos, other);
    ASSERT_EQ(model.CurrentRow(TGraphTable::Pos), other);
    const QString drawn = apptest::DrawProjectPage(*project);
    ASSERT_TRUE(project->Save());

    const TMemIniFile saved(Dir.File(QStringLiteral("sensors.kvx")));
    TStringList history;
    history.SetCommaText(saved.ReadString(QStringLiteral("Tabs"), QStringLiteral("History0"), QString()));
    ASSERT_GT(history.Count(), 2);
    EXPECT_EQ(history[2], QString::number(other)) << history.CommaText().toStdString();
    const std::unique_ptr<TProject> reopened = Open(QStringLiteral("sensors.kvx"));
    EXPECT_EQ(reopened->Model().CurrentRow(TGraphTable::Pos), other);
    EXPECT_EQ(apptest::DrawProjectPage(*reopened).toStdString(), drawn.toStdString());
}

// What the user does to the tabs is kept with the project, with or without a window; a name
// given again or the tab shown chosen again changes nothing.
TEST_F(WindowlessProject, AnEditOfTheTabsMarksTheProject)
{
    const std::unique_ptr<TProject> project = Open(QStringLiteral("sensors.kvx"));
    TProjectTabs& tabs = project->Tabs;
    TSettingHis graph;
    project->CaptureTab(graph);
    const struct
    {
        const char* Name;
        std::function<void()> Do;
        bool Marks;
    } edits[] = {
        {"add", [&] { tabs.Insert(1, QStringLiteral("second"), graph); }, true},
        {"rename", [&] { tabs.Rename(1, QStringLiteral("volts")); }, true},
        {"rename to the same name", [&] { tabs.Rename(1, QStringLiteral("volts")); }, false},
        {"choose", [&] { tabs.SetCurrent(1); }, true},
        {"choose the tab shown", [&] { tabs.SetCurrent(1); }, false},
        {"move", [&] { tabs.Move(1, 0); }, true},
        {"delete", [&] { tabs.Remove(1); }, true},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.Name);
        project->DiscardChanges();
        e.Do();
        EXPECT_EQ(project->Modified(), e.Marks);
    }
    // Opening a project is no edit.
    const std::unique_ptr<TProject> reopened = Open(QStringLiteral("sensors.kvx"));
    EXPECT_FALSE(reopened->Modified());
}

} // namespace
