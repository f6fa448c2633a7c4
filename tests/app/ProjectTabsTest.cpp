// The project's graph tabs without a window: the list operations keep every snapshot with its
// tab, and a saved project reopens with the same tabs in the same order.
#include "app/Project.h"
#include "app/ProjectTabs.h"

#include "tests/app/MainFixture.h"

#include <functional>
#include <map>
#include <vector>

namespace {

// A snapshot told apart from the others by its layout row.
TSettingHis Snapshot(int id)
{
    TSettingHis his;
    his.DrawFormat = id;
    return his;
}

// The list as "name:id" items, the current one in brackets.
QString Describe(const TProjectTabs& tabs)
{
    QStringList items;
    for (int i = 0; i < tabs.Count(); ++i) {
        const QString item = tabs.Name(i) + u':' + QString::number(tabs.Setting(i)->DrawFormat);
        items.append(i == tabs.Current() ? u'[' + item + u']' : item);
    }
    return items.join(u' ');
}

TEST(ProjectTabs, EveryOperationKeepsEachSnapshotWithItsTab)
{
    TProjectTabs tabs;
    int told = 0;
    tabs.OnChange = [&told] { ++told; };
    // Where each snapshot was put: it must stay there (tabs are moved, not their contents).
    std::map<int, const TSettingHis*> placed;
    const auto insert = [&](int index, const char* name, int id) {
        return [&, index, name, id](TProjectTabs& t) {
            t.Insert(index, QString::fromLatin1(name), Snapshot(id));
            for (int i = 0; i < t.Count(); ++i)
                if (t.Setting(i)->DrawFormat == id)
                    placed[id] = t.Setting(i);
        };
    };
    const struct
    {
        const char* Step;
        std::function<void(TProjectTabs&)> Do;
        const char* After;
        bool Told;
    } steps[] = {
        {"first insert becomes current", insert(0, "a", 1), "[a:1]", true},
        {"insert after", insert(1, "b", 2), "[a:1] b:2", true},
        {"insert past the end appends", insert(7, "c", 3), "[a:1] b:2 c:3", true},
        {"insert before the current keeps it", insert(0, "d", 4), "d:4 [a:1] b:2 c:3", true},
        {"current", [](TProjectTabs& t) { t.SetCurrent(2); }, "d:4 a:1 [b:2] c:3", true},
        {"current moved to the front", [](TProjectTabs& t) { t.Move(2, 0); }, "[b:2] d:4 a:1 c:3", true},
        {"current moved to the end", [](TProjectTabs& t) { t.Move(0, 3); }, "d:4 a:1 c:3 [b:2]", true},
        {"other moved back", [](TProjectTabs& t) { t.Move(1, 2); }, "d:4 c:3 a:1 [b:2]", true},
        {"other moved over the current", [](TProjectTabs& t) { t.Move(0, 3); }, "c:3 a:1 [b:2] d:4", true},
        {"rename", [](TProjectTabs& t) { t.Rename(2, QStringLiteral("B")); }, "c:3 a:1 [B:2] d:4", true},
        {"same name", [](TProjectTabs& t) { t.Rename(2, QStringLiteral("B")); }, "c:3 a:1 [B:2] d:4", false},
        {"remove before the current", [](TProjectTabs& t) { t.Remove(0); }, "a:1 [B:2] d:4", true},
        {"remove the current: the next", [](TProjectTabs& t) { t.Remove(1); }, "a:1 [d:4]", true},
        {"outside the tabs",
         [](TProjectTabs& t) {
             t.Move(0, 2);
             t.Remove(-1);
             t.SetCurrent(5);
         },
         "a:1 [d:4]", false},
        {"remove the last current: the one before", [](TProjectTabs& t) { t.Remove(1); }, "[a:1]", true},
        {"remove the only", [](TProjectTabs& t) { t.Remove(0); }, "", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Step);
        told = 0;
        s.Do(tabs);
        EXPECT_EQ(Describe(tabs).toStdString(), s.After);
        EXPECT_EQ(told, s.Told ? 1 : 0);
        for (int i = 0; i < tabs.Count(); ++i)
            EXPECT_EQ(tabs.Setting(i), placed[tabs.Setting(i)->DrawFormat]);
    }
    EXPECT_EQ(tabs.Current(), -1);
    EXPECT_EQ(tabs.Setting(0), nullptr);
}

// A project without a window: its host records how often the tabs were told.
class TTabsHost : public TProjectHost
{
public:
    int TabsTold = 0;
    QStringList Errors;
    void ProjectChanged(TProjectChange change, TMainCheck) override
    {
        TabsTold += change == TProjectChange::Tabs;
    }
    void ShowError(const QString& text) override { Errors.append(text); }
};

class ProjectTabsWithoutWindow : public ::testing::Test
{
protected:
    static void Install(TProject& project, TTabsHost& host) { project.SetHost(&host); }
    kvtest::TempDir Dir;
    kvtest::ProgramEnvironment Program{Dir};
};

TSettingHis Graph(int xRow, int yRow, int layout, const char* title, double factor)
{
    TSettingHis his;
    his.ScaleX.Row = xRow;
    his.ScaleY[0].Row = yRow;
    his.ScaleY[0].Factor = factor;
    his.DrawFormat = layout;
    his.TitleU = QString::fromLatin1(title);
    his.BlockLeft = 100 * layout;
    return his;
}

TEST_F(ProjectTabsWithoutWindow, ASavedProjectReopensWithTheSameTabsInOrder)
{
    const QString path = Dir.Write(QStringLiteral("p.kvx"), "[Kurvex]\r\nVersion=4.2.0.0\r\n");
    TProject project;
    TTabsHost host;
    Install(project, host);
    ASSERT_TRUE(project.Open(path, false, false));
    // A project file without tabs gets one that shows the graph as it stands.
    ASSERT_EQ(project.Tabs.Count(), 1);
    TProjectTabs& tabs = project.Tabs;
    tabs.Rename(0, QStringLiteral("gone"));
    // Rows among the equation rows A to E, which every project has.
    tabs.Insert(1, QStringLiteral("volts"), Graph(1, 2, 2, "V", 2.5));
    tabs.Insert(2, QStringLiteral("amps"), Graph(1, 3, 1, "A", 1.0));
    tabs.Insert(3, QStringLiteral("ohms"), Graph(1 + HiddenAxisMarker, 4, 3, "R", 4.0));
    ASSERT_TRUE(project.Save());
    // Deleted, moved and renamed after the first save: the second save holds the list as it
    // is now, not what the first left in the file.
    tabs.Remove(0);
    tabs.Move(1, 0);
    tabs.Rename(2, QStringLiteral("resistance"));
    // The tab chosen is put into the graph; the save takes the graph back into it.
    tabs.SetCurrent(2);
    project.ApplyCurrentTab();
    ASSERT_TRUE(project.Save());

    TProject reopened;
    TTabsHost reopenedHost;
    Install(reopened, reopenedHost);
    ASSERT_TRUE(reopened.Open(path, false, false));
    EXPECT_TRUE(reopenedHost.Errors.isEmpty());
    const TProjectTabs& back = reopened.Tabs;
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Current(), 2);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TSettingHis& was = *tabs.Setting(i);
        const TSettingHis& is = *back.Setting(i);
        EXPECT_EQ(back.Name(i), tabs.Name(i));
        EXPECT_EQ(is.ScaleX.Row, was.ScaleX.Row);
        EXPECT_EQ(is.ScaleY[0].Row, was.ScaleY[0].Row);
        EXPECT_EQ(is.ScaleY[0].Factor, was.ScaleY[0].Factor);
        EXPECT_EQ(is.DrawFormat, was.DrawFormat);
        EXPECT_EQ(is.TitleU, was.TitleU);
        EXPECT_EQ(is.BlockLeft, was.BlockLeft);
    }
    EXPECT_EQ(back.Name(0), QStringLiteral("amps"));
    EXPECT_EQ(back.Name(2), QStringLiteral("resistance"));
    // The tab shown hides its X axis: the switch says so.
    EXPECT_FALSE(reopened.Checked(TMainCheck::ShowXAxis));
    // The tabs read are told once, not once per tab.
    EXPECT_EQ(reopenedHost.TabsTold, 1);

    // Closing the project leaves no tabs.
    reopened.Close();
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(back.Current(), -1);
}

// A project opened over another: a tab record that breaks off after its X row leaves the rest
// of the tab as a new tab starts, not as the tab of the project read before had it.
TEST_F(ProjectTabsWithoutWindow, ABrokenTabRecordTakesNothingFromTheProjectBefore)
{
    const QString first = Dir.Write(QStringLiteral("first.kvx"), "[Kurvex]\r\nVersion=4.2.0.0\r\n");
    const QString second =
        Dir.Write(QStringLiteral("second.kvx"), "[Kurvex]\r\nVersion=4.2.0.0\r\n[Tabs]\r\nlastTab=0\r\n"
                                                "HistoryCount=1\r\nHistory0=Bee,5\r\n");
    TProject project;
    TTabsHost host;
    Install(project, host);
    ASSERT_TRUE(project.Open(first, false, false));
    project.Tabs.Insert(0, QStringLiteral("volts"), Graph(1, 2, 2, "V", 2.5));
    project.Tabs.SetCurrent(0);
    project.ApplyCurrentTab();
    ASSERT_TRUE(project.Save());
    ASSERT_TRUE(project.Open(second, false, false));
    // The same file opened with no project before it.
    TProject alone;
    ASSERT_TRUE(alone.Open(second, false, false));
    ASSERT_EQ(project.Tabs.Count(), 1);
    ASSERT_EQ(alone.Tabs.Count(), 1);
    const TSettingHis& tab = *project.Tabs.Setting(0);
    const TSettingHis& fresh = *alone.Tabs.Setting(0);
    EXPECT_EQ(tab.ScaleX.Row, 5);
    EXPECT_EQ(tab.DrawFormat, fresh.DrawFormat);
    EXPECT_EQ(tab.ScaleY[0].Row, fresh.ScaleY[0].Row);
    EXPECT_EQ(tab.ScaleY[0].Factor, fresh.ScaleY[0].Factor);
    EXPECT_EQ(tab.BlockLeft, fresh.BlockLeft);
    EXPECT_EQ(tab.TitleU, fresh.TitleU);
    EXPECT_NE(tab.TitleU, QStringLiteral("V"));
}

} // namespace
