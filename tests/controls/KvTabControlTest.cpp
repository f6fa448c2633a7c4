/*
 * Drives a shown TKvTabControl with synthetic Qt events and direct calls, then checks captions,
 * active index and a text log of its notifications. The fixture starts every test afresh with tabs
 * A, B and C, A active. Handlers assigned in a test play the owner of the tabs: they can veto a
 * change, or take over an add, close, move or rename that the bar otherwise carries out itself.
 * Several tests clear the log first, since earlier steps may have written to it.
 */
#include "controls/KvTabControl.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include <stdexcept>

namespace {

// Three tabs A, B, C on a shown bar, the events recorded as text.
class TabControlTest : public ::testing::Test
{
protected:
    // OnChange is assigned after the tabs are made and A is activated, so the log starts empty.
    // The final event pass lets the bar lay itself out before tests ask for tab rectangles.
    void SetUp() override
    {
        tabs.resize(400, 30);
        for (const char* name : {"A", "B", "C"})
            tabs.InsertTab(tabs.TabCount(), QString::fromLatin1(name));
        tabs.SetTabIndex(0);
        tabs.SetCloseButton(true);
        tabs.SetAllowTabMoving(true);
        tabs.SetAllowTabCopy(true);
        tabs.OnChange = [this](TKvTabControl* t) { log << u"change %1"_qs.arg(t->TabIndex()); };
        tabs.show();
        QApplication::processEvents();
    }

    QStringList Texts() const
    {
        QStringList out;
        for (int i = 0; i < tabs.TabCount(); ++i)
            out << tabs.TabText(i);
        return out;
    }

    QPoint CentreOf(int index) const { return tabs.tabRect(index).center(); }
    QPoint LeftPartOf(int index) const { return tabs.tabRect(index).topLeft() + QPoint(2, 5); }
    QPoint RightPartOf(int index) const
    {
        const QRect r = tabs.tabRect(index);
        // QRect::right() is left plus width minus one, so this lies two pixels inside it: a tab at
        // x 0 with width 40 ends at 39 and gives 37.
        return QPoint(r.left() + r.width() - 3, r.top() + 5);
    }

    // Sends the move straight to the bar with no button held, so it counts as hovering; the real
    // pointer stays put.
    void MoveMouse(const QPoint& pos)
    {
        QMouseEvent move(QEvent::MouseMove, pos, tabs.mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&tabs, &move);
    }

    // The application must exist before the control is made.
    bool appReady = (kvtest::EnsureApp(), true);
    // Members are initialised in declaration order, so this must stay below appReady: a QWidget
    // made before the QApplication aborts the program.
    TKvTabControl tabs;
    QStringList log;
};

TEST_F(TabControlTest, CloseButtonOnlyOverActiveTabWithMoreThanOneTab)
{
    QToolButton* button = tabs.CloseButtonWidget();
    MoveMouse(CentreOf(1));
    EXPECT_TRUE(button->isHidden());
    MoveMouse(CentreOf(0));
    EXPECT_FALSE(button->isHidden());
    // Over the place the active tab keeps free beside its caption.
    const QWidget* room = tabs.tabButton(0, QTabBar::RightSide);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(button->geometry(), room->geometry());
    EXPECT_TRUE(tabs.tabRect(0).contains(button->geometry()));

    tabs.SetCloseButton(false);
    MoveMouse(CentreOf(0));
    EXPECT_TRUE(button->isHidden());

    tabs.SetCloseButton(true);
    tabs.DeleteTab(2);
    tabs.DeleteTab(1);
    MoveMouse(CentreOf(0));
    EXPECT_TRUE(button->isHidden());
}

// Follows the order of a close: OnTabClosing may refuse it, and only when it agrees does
// OnTabClosed run, whose handler does the removing.
TEST_F(TabControlTest, CloseButtonClickAsksThenCloses)
{
    bool allow = false;
    tabs.OnTabClosing = [&](TKvTabControl*, int index, bool& allowClose) {
        log << u"closing %1"_qs.arg(index);
        allowClose = allow;
    };
    // The owner takes the tab off its list and shows what is left.
    tabs.OnTabClosed = [&](TKvTabControl* t, int index) {
        log << u"closed %1"_qs.arg(index);
        t->DeleteTab(index);
    };
    MoveMouse(CentreOf(0));
    tabs.CloseButtonWidget()->click();
    EXPECT_EQ(Texts(), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_EQ(log, QStringList{u"closing 0"_qs});
    // Still under the pointer, over the tab that stayed.
    EXPECT_FALSE(tabs.CloseButtonWidget()->isHidden());

    allow = true;
    log.clear();
    MoveMouse(CentreOf(0));
    tabs.CloseButtonWidget()->click();
    EXPECT_EQ(Texts(), (QStringList{u"B"_qs, u"C"_qs}));
    // The log is compared whole, so it also shows that no change notification comes when the
    // handler deletes the tab, unlike the closing without a handler in the next test.
    EXPECT_EQ(log, (QStringList{u"closing 0"_qs, u"closed 0"_qs}));
    // The tab now under the pointer is the active one: the button is over its place.
    EXPECT_FALSE(tabs.CloseButtonWidget()->isHidden());
    EXPECT_EQ(tabs.CloseButtonWidget()->geometry(), tabs.tabButton(0, QTabBar::RightSide)->geometry());

    // Down to one tab the button goes, and a click that reaches it all the same closes nothing.
    tabs.DeleteTab(1);
    EXPECT_TRUE(tabs.CloseButtonWidget()->isHidden());
    log.clear();
    // QAbstractButton::click() works on a hidden button as long as it is enabled, so the control
    // itself has to ignore this one.
    tabs.CloseButtonWidget()->click();
    EXPECT_EQ(Texts(), (QStringList{u"B"_qs}));
    EXPECT_TRUE(log.isEmpty()) << log.join(u' ').toStdString();
}

// Without an OnTabClosed handler TabClose removes the tab itself. If that tab was active, the next
// active one takes its index, or the new last index when the closed tab was at the end.
TEST_F(TabControlTest, ClosingPicksTheNextActiveTab)
{
    const struct
    {
        int active;
        int closed;
        QStringList texts;
        // Index after the closing: with B active and closed in A, B, C, the value 1 means C, which
        // has moved down from 2.
        int newActive;
        bool change;
    } cases[] = {
        {2, 2, {u"A"_qs, u"B"_qs}, 1, true},
        {0, 0, {u"B"_qs, u"C"_qs}, 0, true},
        {1, 1, {u"A"_qs, u"C"_qs}, 1, true},
        {0, 2, {u"A"_qs, u"B"_qs}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed);
        while (tabs.TabCount() > 0)
            tabs.DeleteTab(0);
        for (const char* name : {"A", "B", "C"})
            tabs.InsertTab(tabs.TabCount(), QString::fromLatin1(name));
        tabs.SetTabIndex(c.active);
        log.clear();
        tabs.TabClose(c.closed);
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(tabs.TabIndex(), c.newActive);
        EXPECT_EQ(log.contains(u"change %1"_qs.arg(c.newActive)), c.change);
    }
}

// The values -1 and 3 are the nearest indexes outside the valid 0 to 2. Close, move and rename
// must return quietly there, without touching a tab or notifying.
TEST_F(TabControlTest, OutOfRangeIndexesDoNothing)
{
    for (int index : {-1, 3}) {
        EXPECT_FALSE(tabs.CanCloseTab(index));
        tabs.TabClose(index);
        tabs.TabMove(index);
        tabs.TabRename(index, u"X"_qs);
    }
    EXPECT_EQ(Texts(), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_TRUE(log.isEmpty());
}

// The bar shows its owner's tabs: a close the owner's handler did not carry out leaves them.
TEST_F(TabControlTest, AClosedHandlerThatFailsLeavesTheTabsToTheOwner)
{
    // TabClose lets the exception through to its caller. All three tabs remain, so it neither
    // removes the tab before calling the handler nor after the handler fails.
    tabs.OnTabClosed = [](TKvTabControl*, int) { throw std::runtime_error("handler"); };
    EXPECT_THROW(tabs.TabClose(1), std::runtime_error);
    EXPECT_EQ(Texts(), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
}

// Index 3 equals the tab count, the first position past the end, and gives the same result as -1
// and 99: the new tab goes last.
TEST_F(TabControlTest, AddAppendsOutOfRangeAndActivates)
{
    for (int index : {-1, 99, 3}) {
        SCOPED_TRACE(index);
        while (tabs.TabCount() > 3)
            tabs.DeleteTab(3);
        tabs.SetTabIndex(0);
        log.clear();
        tabs.TabAdd(index, u"D"_qs);
        EXPECT_EQ(Texts(), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs}));
        EXPECT_EQ(tabs.TabIndex(), 3);
        // Made active without a change notification.
        EXPECT_TRUE(log.isEmpty()) << log.join(u' ').toStdString();
    }
}

TEST_F(TabControlTest, AddHandlerInsertsAndChangingVetoStopsAdd)
{
    int object = 7;
    // With this handler set TabAdd inserts nothing of its own: the star shows that the caption
    // came from here, and a second insertion would give five tabs.
    tabs.OnTabAdded = [&](TKvTabControl* t, int index, const QString& name) {
        log << u"added %1 %2"_qs.arg(index).arg(name);
        // The owner adds the tab to its list, makes it current and shows it.
        t->InsertTab(index, name + u"*"_qs, &object);
        t->SetTabIndex(index);
    };
    tabs.TabAdd(1, u"N"_qs);
    EXPECT_EQ(Texts(), (QStringList{u"A"_qs, u"N*"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_EQ(tabs.TabObject(1), &object);
    EXPECT_EQ(tabs.TabIndex(), 1);
    EXPECT_TRUE(log.contains(u"added 1 N"_qs));

    tabs.OnChanging = [](TKvTabControl*, bool& allow) { allow = false; };
    tabs.TabAdd(0, u"Z"_qs);
    EXPECT_EQ(tabs.TabCount(), 4);
}

// TabMove takes only a target and moves the active tab. The target is the final index, not a gap:
// A moved to 2 in A, B, C gives B, C, A.
TEST_F(TabControlTest, MoveTakesTextAndObjectOrLeavesItToHandler)
{
    int objects[3] = {};
    for (int i = 0; i < 3; ++i)
        tabs.SetTabObject(i, &objects[i]);
    tabs.SetTabIndex(0);
    tabs.TabMove(2);
    EXPECT_EQ(Texts(), (QStringList{u"B"_qs, u"C"_qs, u"A"_qs}));
    EXPECT_EQ(tabs.TabObject(2), &objects[0]);
    EXPECT_EQ(tabs.TabIndex(), 2);

    // Once a handler is set the bar only reports the move, from 2 to 0, and the order stays until
    // the owner changes it.
    tabs.OnTabMoved = [&](TKvTabControl*, int from, int to) { log << u"moved %1 %2"_qs.arg(from).arg(to); };
    tabs.TabMove(0);
    EXPECT_EQ(Texts(), (QStringList{u"B"_qs, u"C"_qs, u"A"_qs}));
    EXPECT_TRUE(log.contains(u"moved 2 0"_qs));
}

// Without an owner the bar renames the tab itself; an owner's handler renames its own list's
// tab and shows it, or leaves it.
TEST_F(TabControlTest, RenameGoesToTheOwnerOrTheBar)
{
    tabs.GoEditTabName();
    ASSERT_NE(tabs.EditWindow(), nullptr);
    EXPECT_TRUE(tabs.EditWindow()->isVisible());
    tabs.TabRename(0, u"X"_qs);
    EXPECT_EQ(tabs.TabText(0), u"X"_qs);
    EXPECT_FALSE(tabs.EditWindow()->isVisible());

    bool take = false;
    tabs.OnTabRename = [&](TKvTabControl* t, int index, const QString& name) {
        log << u"rename %1 %2"_qs.arg(index).arg(name);
        if (take)
            t->setTabText(index, name);
    };
    tabs.TabRename(0, u"Y"_qs);
    EXPECT_EQ(tabs.TabText(0), u"X"_qs);
    take = true;
    tabs.TabRename(0, u"Z"_qs);
    EXPECT_EQ(tabs.TabText(0), u"Z"_qs);
    EXPECT_EQ(log, (QStringList{u"rename 0 Y"_qs, u"rename 0 Z"_qs}));
}

TEST_F(TabControlTest, EditorKeysCommitOrCancel)
{
    const auto press = [](QWidget* w, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    tabs.SetTabIndex(1);
    tabs.GoEditTabName();
    QLineEdit* editor = tabs.EditWindow();
    EXPECT_EQ(editor->text(), u"B"_qs);
    EXPECT_EQ(editor->geometry(), tabs.tabRect(1));
    editor->setText(u"Gone"_qs);
    press(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(tabs.TabText(1), u"B"_qs);

    tabs.GoEditTabName();
    editor->setText(u"Kept"_qs);
    press(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(tabs.TabText(1), u"Kept"_qs);

    // Changing tabs commits an open rename first.
    tabs.GoEditTabName();
    editor->setText(u"Again"_qs);
    // CanChange() is more than a query: it stores the open edit and hides the editor before it
    // answers.
    EXPECT_TRUE(tabs.CanChange());
    EXPECT_EQ(tabs.TabText(1), u"Again"_qs);
    EXPECT_FALSE(editor->isVisible());
}

// LastNewIndex() is the gap a drop would use, counted from 0 before the first tab to 3 after the
// third, or -1 for none.
TEST_F(TabControlTest, DragMoveRules)
{
    tabs.SetTabIndex(1);
    // Onto itself: refused, no divider.
    EXPECT_FALSE(tabs.DragOverAt(CentreOf(1), false));
    EXPECT_EQ(tabs.LastNewIndex(), -1);
    // Onto a tab before the active one: lands before it; after: lands after it.
    EXPECT_TRUE(tabs.DragOverAt(CentreOf(0), false));
    EXPECT_EQ(tabs.LastNewIndex(), 0);
    EXPECT_TRUE(tabs.DragOverAt(CentreOf(2), false));
    EXPECT_EQ(tabs.LastNewIndex(), 3);
    // Off the tabs: refused and the divider goes.
    EXPECT_FALSE(tabs.DragOverAt(QPoint(399, 5), false));
    EXPECT_EQ(tabs.LastNewIndex(), -1);

    tabs.DragOverAt(CentreOf(2), false);
    // Gap 3 is counted with B still in place, so B ends at index 2 once it is taken out.
    tabs.DragDropAt(CentreOf(2), false);
    EXPECT_EQ(Texts(), (QStringList{u"A"_qs, u"C"_qs, u"B"_qs}));
    EXPECT_EQ(tabs.LastNewIndex(), -1);

    tabs.DragOverAt(CentreOf(0), false);
    tabs.DragCanceled();
    EXPECT_EQ(tabs.LastNewIndex(), -1);

    tabs.SetAllowTabMoving(false);
    EXPECT_FALSE(tabs.DragOverAt(CentreOf(0), false));
    tabs.DragDropAt(CentreOf(0), false);
    EXPECT_EQ(Texts(), (QStringList{u"A"_qs, u"C"_qs, u"B"_qs}));
}

// For B at index 1 the left half gives gap 1 and the right half gap 2. The drop at 2 puts the copy
// behind the original and activates it.
TEST_F(TabControlTest, DragCopyByHalfOfTab)
{
    tabs.SetTabIndex(1);
    // With Ctrl the active tab itself is a target: the half under the mouse decides.
    EXPECT_TRUE(tabs.DragOverAt(LeftPartOf(1), true));
    EXPECT_EQ(tabs.LastNewIndex(), 1);
    EXPECT_TRUE(tabs.DragOverAt(RightPartOf(1), true));
    EXPECT_EQ(tabs.LastNewIndex(), 2);
    tabs.DragDropAt(RightPartOf(1), true);
    EXPECT_EQ(Texts(), (QStringList{u"A"_qs, u"B"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_EQ(tabs.TabIndex(), 2);

    tabs.SetAllowTabCopy(false);
    EXPECT_FALSE(tabs.DragOverAt(LeftPartOf(0), true));
    EXPECT_EQ(tabs.LastNewIndex(), -1);
}

// The same two events, a press on C and the Right key, are sent with the veto and again without
// it, so the handler is the only difference.
TEST_F(TabControlTest, ClickOnOtherTabCanBeVetoed)
{
    tabs.OnChanging = [](TKvTabControl*, bool& allow) { allow = false; };
    const QPoint p = CentreOf(2);
    QMouseEvent press(QEvent::MouseButtonPress, p, tabs.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&tabs, &press);
    EXPECT_EQ(tabs.TabIndex(), 0);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&tabs, &right);
    EXPECT_EQ(tabs.TabIndex(), 0);
    tabs.OnChanging = nullptr;
    QApplication::sendEvent(&tabs, &right);
    EXPECT_EQ(tabs.TabIndex(), 1);
    QApplication::sendEvent(&tabs, &press);
    EXPECT_EQ(tabs.TabIndex(), 2);
    EXPECT_TRUE(log.contains(u"change 2"_qs));
}

} // namespace
