/*
 * Checks that the recent-file menus, their drop-down twins and the view's pop-up show the state of
 * the project behind them. The tests write the history lists directly, so a menu keeps its old
 * look until something refreshes it: FileMenuExecute for the File menu and both lists, or a
 * drop-down's aboutToShow signal for its own list. The results are then read from the QAction
 * objects held in Form->Actions. No menu is opened by mouse; signals and triggers stand in for the
 * user.
 */
#include "platform/rtl/StringList.h"
#include "tests/app/MainFixture.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

using MainPopups = kvtest::MainWithModel;

// Replaces the list with count made-up paths: stem "p" and count 2 give /nowhere/p0 and
// /nowhere/p1. A count of 0 leaves the list empty.
void FillList(TStringList& list, int count, const QString& stem)
{
    list.Clear();
    for (int i = 0; i < count; ++i)
        list.Add(QStringLiteral("/nowhere/%1%2").arg(stem).arg(i));
}

// The "Clear History" sub-menu of a recent list: the dead-link command, then clearing all.
QList<QAction*> ClearHistoryItems(const QMenu& list)
{
    for (QAction* a : list.actions())
        if (a->menu() != nullptr && a->text() == QStringLiteral("Clear &History"))
            return a->menu()->actions();
    // An empty result makes a comparison fail cleanly, but a caller that takes last() needs the
    // sub-menu to be there.
    return {};
}

// A recent list can be opened and cleared when it has entries; the data list also needs a
// bound project. The File menu and both drop-down lists show the same state.
TEST_F(MainPopups, RecentListsEnableByTheirEntriesAndTheProject)
{
    struct TCase
    {
        int Projects;
        int DataFiles;
        bool Bound;
        bool ProjectsOpen;
        bool DataOpen;
    };
    // Rows without a project must come before those with one, because the loop binds the project
    // once and does not unbind it.
    const TCase cases[] = {
        {0, 0, false, false, false}, {2, 0, false, true, false}, {2, 3, false, true, false},
        {0, 3, true, false, true},   {2, 0, true, true, false},  {16, 1, true, true, true},
    };
    bool bound = false;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Projects << " projects, " << c.DataFiles << " data files, bound " << c.Bound);
        if (c.Bound && !bound) {
            OpenCsv();
            bound = true;
        }
        ASSERT_EQ(Form->Project.File.IsBound(), c.Bound);
        // Filled after any OpenCsv, so the counts are those of the row whatever the opening did to
        // the histories.
        FillList(Form->Project.ProjectHistory, c.Projects, QStringLiteral("p"));
        FillList(Form->Project.File.DataFileHistory, c.DataFiles, QStringLiteral("d"));
        Form->Files.FileMenuExecute(0);
        EXPECT_EQ(Form->Actions.KReOpenKvx->isEnabled(), c.ProjectsOpen);
        EXPECT_EQ(Form->Actions.ActionDelAllKVX->isEnabled(), c.ProjectsOpen);
        EXPECT_EQ(Form->Actions.KReOpenData->isEnabled(), c.DataOpen);
        EXPECT_EQ(Form->Actions.ActionDelAllDATA->isEnabled(), c.DataOpen);
        // Visibility follows the count alone. In the row {2, 3, false} the data entries 0 to 2 are
        // expected visible although their menu is disabled for want of a project.
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(Form->Actions.ActionReOpenKvx[size_t(i)]->isVisible(), i < c.Projects) << i;
            EXPECT_EQ(Form->Actions.ActionReOpenData[size_t(i)]->isVisible(), i < c.DataFiles) << i;
        }
    }
}

TEST_F(MainPopups, EachListEndsWithItsOwnClearHistory)
{
    struct TCase
    {
        QMenu* List;
        QAction* DeadLinks;
        QAction* ClearAll;
    };
    // The File menu's list and its drop-down twin must hold the very same two actions, so enabling
    // or disabling one shows in both places.
    const TCase cases[] = {
        {Form->Actions.KReOpenKvx, Form->Actions.ActionDelDeadlinkKVX, Form->Actions.ActionDelAllKVX},
        {Form->Actions.PopupActionBarKVX, Form->Actions.ActionDelDeadlinkKVX, Form->Actions.ActionDelAllKVX},
        {Form->Actions.KReOpenData, Form->Actions.ActionDelDeadlinkDATA, Form->Actions.ActionDelAllDATA},
        {Form->Actions.PopupActionBarData, Form->Actions.ActionDelDeadlinkDATA,
         Form->Actions.ActionDelAllDATA},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.List->objectName().toStdString());
        // Comparing the lists also fixes the order and rules out extra items.
        EXPECT_EQ(ClearHistoryItems(*c.List), (QList<QAction*>{c.DeadLinks, c.ClearAll}));
        // Only there: the list itself holds the recent entries and the sub-menu.
        EXPECT_FALSE(c.List->actions().contains(c.DeadLinks));
    }
    EXPECT_EQ(Form->ToolButtonOpenKVX->menu(), Form->Actions.PopupActionBarKVX);
    EXPECT_EQ(Form->ToolButtonOpen->menu(), Form->Actions.PopupActionBarData);
}

// Opening a drop-down list refreshes only its own list; clearing from there empties it.
TEST_F(MainPopups, DropDownRefreshesAndClearsOnlyItsOwnList)
{
    OpenCsv();
    FillList(Form->Project.ProjectHistory, 3, QStringLiteral("p"));
    FillList(Form->Project.File.DataFileHistory, 2, QStringLiteral("d"));
    // Brings both menus to a known state, 3 projects and 2 data files, which the checks for a
    // stale project list below rely on.
    Form->Files.FileMenuExecute(0);

    Form->Project.ProjectHistory.Clear();
    FillList(Form->Project.File.DataFileHistory, 5, QStringLiteral("d"));
    emit Form->Actions.PopupActionBarData->aboutToShow();
    // Index 4 is the fifth entry, visible only if the refresh saw the new count of 5 instead of
    // the earlier 2.
    EXPECT_TRUE(Form->Actions.ActionReOpenData[4]->isVisible());
    EXPECT_TRUE(Form->Actions.KReOpenKvx->isEnabled()) << "the project list was not refreshed";
    EXPECT_TRUE(Form->Actions.ActionReOpenKvx[2]->isVisible());

    emit Form->Actions.PopupActionBarKVX->aboutToShow();
    EXPECT_FALSE(Form->Actions.KReOpenKvx->isEnabled());
    EXPECT_FALSE(Form->Actions.ActionReOpenKvx[0]->isVisible());

    // The last item is the one that clears all. No refresh is requested afterwards, so the command
    // itself must bring the menu up to date.
    ClearHistoryItems(*Form->Actions.PopupActionBarData).last()->trigger();
    EXPECT_EQ(Form->Project.File.DataFileHistory.Count(), 0);
    EXPECT_FALSE(Form->Actions.ActionReOpenData[0]->isVisible());
    EXPECT_FALSE(Form->Actions.ActionDelAllDATA->isEnabled());
}

// The view's pop-up offers the graph's commands in the state the project gives them, and a
// context request on the view opens it.
TEST_F(MainPopups, ViewPopupFollowsTheProjectState)
{
    // Walks the menu anew on each call, so it reports the state of that moment. A std::function
    // holds the walk because it calls itself for sub-menus.
    const auto enabledItems = [this] {
        QStringList names;
        const std::function<void(const QMenu&)> walk = [&](const QMenu& menu) {
            for (QAction* a : menu.actions()) {
                // A sub-menu's own entry is not listed, and its items are looked at even if that
                // entry is disabled.
                if (a->menu() != nullptr)
                    walk(*a->menu());
                else if (!a->isSeparator() && a->isEnabled())
                    names.append(a->objectName());
            }
        };
        walk(*Form->Actions.PopupMenu1);
        return names;
    };
    const QStringList always{QStringLiteral("ActionLegendWindow"), QStringLiteral("ActionBlockRevDraw"),
                             QStringLiteral("ActionPosEdit"),      QStringLiteral("ActionOptionDlg"),
                             QStringLiteral("BlockShow"),          QStringLiteral("TagShow")};
    const QStringList withData{QStringLiteral("ActionAddArrow"),      QStringLiteral("ActionAddText"),
                               QStringLiteral("ActionAddFile"),       QStringLiteral("ActionPrint"),
                               QStringLiteral("ActionCopy2ClipMeta"), QStringLiteral("ActionCopy2ClipBMP"),
                               QStringLiteral("ActionFileOutput")};
    // Still without a project: the commands that need data must be off, while the others are
    // already on.
    for (const QString& name : withData)
        EXPECT_FALSE(enabledItems().contains(name)) << name.toStdString();
    for (const QString& name : always)
        EXPECT_TRUE(enabledItems().contains(name)) << name.toStdString();

    OpenCsv();
    Form->EnableDataUI();
    for (const QString& name : withData + always)
        EXPECT_TRUE(enabledItems().contains(name)) << name.toStdString();

    emit Form->Image1->customContextMenuRequested(QPoint(5, 5));
    // Reached only if the pop-up opens without blocking; a menu run in its own event loop would
    // hold the test at the signal.
    EXPECT_TRUE(Form->Actions.PopupMenu1->isVisible());
    Form->Actions.PopupMenu1->close();
}

} // namespace
