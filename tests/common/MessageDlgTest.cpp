/*
 * Checks message boxes: their texts and buttons, the answer each way of closing them gives, the
 * automatic closing after a countdown, and where they appear. Every dialog goes through
 * DialogSeam, which either returns a scripted answer without a window or, on ShowForReal, opens
 * the real box. As the call returns only after the box has closed, a test first registers an
 * action with WhenBoxShown, then pushes the answer, then shows the box. Answers, records and the
 * countdown clock are shared state, which the fixture resets before and after each test.
 */
#include "common/MessageDlg.h"

#include "platform/sys/SysEnv.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <map>

namespace {

class MessageDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        DialogSeam::Reset();
        // A countdown never runs out unless a test runs its clock: an answer the test gives
        // never races it.
        DialogSeam::SetCountdownClock([] { return qint64(0); }, 1000);
    }
    void TearDown() override { DialogSeam::Reset(); }
};

// The countdown's clock as the box's own timer moves it, at once: the box reads it at every
// step, and every step is a second later than the one before. Held, it stands still at 0 until
// Release(): a test looks at the box first. Read() is the time last read.
class TCountdownSteps
{
public:
    // The installed clock holds a pointer to this object, so the object must outlive every box
    // that reads it. Create it after SetUp, whose frozen clock it replaces.
    explicit TCountdownSteps(bool held = false) : m_held(held)
    {
        DialogSeam::SetCountdownClock(
            [this] {
                // The box's first two readings (when it appears and its first step) are both at 0.
                if (m_held || ++m_reads <= 2)
                    return m_last = 0;
                return m_last += 1000;
            },
            0);
    }
    void Release() { m_held = false; }
    qint64 Read() const { return m_last; }

private:
    bool m_held;
    int m_reads = 0;
    // Starts at -1 to tell a clock that was never read from one read at 0.
    qint64 m_last = -1;
};

// Every caption a message box gets, as it gets it.
class TCaptionLog : public QObject
{
public:
    // Listens on the application because the box is created inside the call under test, too late
    // for the test to attach a filter to it before the first caption is set.
    TCaptionLog() { QApplication::instance()->installEventFilter(this); }
    ~TCaptionLog() override { QApplication::instance()->removeEventFilter(this); }
    QStringList Captions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event is sent after the title has changed, so windowTitle() already gives the new
        // text. Other widgets' titles are ignored, and returning false lets the event go on to its
        // target.
        if (event->type() == QEvent::WindowTitleChange)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                Captions << box->windowTitle();
        return false;
    }
};

// Sets LANG alone and reports every other variable as unset, so the language of the texts does not
// depend on the machine running the tests.
std::optional<QString> EnglishEnv(const QString& name)
{
    if (name == QLatin1String("LANG"))
        return QStringLiteral("en_US.UTF-8");
    return std::nullopt;
}

std::optional<QString> JapaneseEnv(const QString& name)
{
    if (name == QLatin1String("LANG"))
        return QStringLiteral("ja_JP.UTF-8");
    return std::nullopt;
}

using kvtest::WhenBoxShown;

// Compares the whole text with its ampersand, so "&No" finds the button and "No" does not. Gives
// null when no button matches, which callers have to check for or rule out.
QPushButton* ButtonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// The button codes and the dialog results are separate numberings, so both are pinned as plain
// numbers. A code that stands for no button gives an empty caption and the result 0.
TEST(MessageDlgCodes, ButtonsMapToCaptionsAndResults)
{
    struct Case { int code; const char* caption; int result; };
    const Case cases[] = {
        {mbYes, "&Yes", 6},       {mbNo, "&No", 7},           {mbOK, "OK", 1},
        {mbCancel, "Cancel", 2},  {mbAbort, "&Abort", 3},     {mbRetry, "&Retry", 4},
        {mbIgnore, "&Ignore", 5}, {mbAll, "&All", 12},        {mbNoToAll, "N&o to All", 13},
        {mbYesToAll, "Yes to &All", 14}, {mbHelp, "&Help", 9}, {mbClose, "&Close", 8},
        {12, "", 0},              {-1, "", 0},                {255, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ButtonCaption(c.code), QString::fromUtf8(c.caption));
        EXPECT_EQ(ModalResultOfButton(c.code), c.result);
    }
}

// The rule for a box with a countdown. A requested button that is shown is kept. Otherwise Cancel
// is taken, then No, then OK, and if none of these is shown, the first button. Yes/No/Cancel with
// OK requested gives Cancel, so running out of time never picks a button the user could not see.
TEST(MessageDlgCodes, DefaultButtonIsAlwaysOneOfTheShownButtons)
{
    struct Case { TMsgDlgButtons buttons; int requested; int expected; };
    const Case cases[] = {
        {mbYesNo, mbYes, mbYes},
        {mbYesNo, mbOK, mbNo},            // OK not shown: the button Escape would press
        {mbYesNoCancel, mbOK, mbCancel},
        {mbOKCancel, mbOK, mbOK},
        {mbOKCancel, mbRetry, mbCancel},
        {mbAbortRetryIgnore, mbOK, mbAbort}, // no Cancel/No/OK: first shown
        {MsgDlgButtons({mbHelp, mbClose}), mbOK, mbHelp},
        {0, mbYes, mbOK},                 // an empty set shows OK alone
        {MsgDlgButtons({mbOK}), 99, mbOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons << "/" << c.requested);
        EXPECT_EQ(EffectiveDefaultButton(c.buttons, c.requested), c.expected);
    }
}

TEST(MessageDlgCodes, WithoutCountdownTheFirstButtonStandsInForADefaultNotShown)
{
    struct Case { TMsgDlgButtons buttons; int requested; int expected; };
    const Case cases[] = {
        {mbYesNo, mbOK, mbYes},
        {mbYesNoCancel, mbOK, mbYes},
        {mbYesNoCancel, mbNo, mbNo},
        {mbAbortRetryIgnore, mbRetry, mbRetry},
        {MsgDlgButtons({mbHelp, mbClose}), mbOK, mbHelp},
        {0, mbYes, mbOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons << "/" << c.requested);
        EXPECT_EQ(InitialButton(c.buttons, c.requested), c.expected);
    }
}

// The note brings its own blank line, so it can be appended straight to a message. The second
// argument chooses Japanese.
TEST(MessageDlgCodes, AutoCloseNoteAndCountdownCaption)
{
    EXPECT_EQ(AutoCloseNote(10, true), QStringLiteral("\n\n10秒後に自動で閉じます"));
    EXPECT_EQ(AutoCloseNote(3, false), QStringLiteral("\n\nThis dialog closes after 3 seconds."));
    EXPECT_EQ(CountdownCaption(QStringLiteral("Confirm"), 0), QStringLiteral("Confirm (remain 0 sec)"));
}

TEST_F(MessageDlgTest, ScriptedAnswersAreReturnedInOrderAndTextsRecorded)
{
    // Has to be in place before the first box, since captions and notes follow the language.
    TScopedEnv env(EnglishEnv);
    DialogSeam::PushAnswers({mrYes, mrCancel});
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("first"), mtConfirmation, mbYesNo, nullptr), mrYes);
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("second"), mtWarning, mbOKCancel, nullptr, 5), mrCancel);
    EXPECT_EQ(DialogSeam::PendingAnswers(), 0);
    // The recorded text is the one a user would have seen, so the second includes the note for its
    // 5 seconds and the first, without a countdown, has none.
    EXPECT_EQ(DialogSeam::ShownTexts(),
              QStringList({QStringLiteral("first"),
                           QStringLiteral("second\n\nThis dialog closes after 5 seconds.")}));
    const auto& shown = DialogSeam::Shown();
    // Stops the test before the elements are indexed if a record is missing.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Caption, QStringLiteral("Confirm"));
    EXPECT_EQ(shown[0].DefaultButton, mbYes) << "no countdown: the first button";
    EXPECT_EQ(shown[1].DefaultButton, mbOK);
    EXPECT_EQ(shown[1].Caption, QStringLiteral("Warning"));
    EXPECT_EQ(shown[1].Seconds, 5u);
    EXPECT_EQ(DialogSeam::UnansweredCount(), 0);
}

TEST_F(MessageDlgTest, JapaneseNoteEndsTheMessage)
{
    TScopedEnv env(JapaneseEnv);
    DialogSeam::PushAnswer(mrOk);
    ShowMessageDlg(QStringLiteral("msg"), mtInformation, mbOKOnly, nullptr, 10);
    EXPECT_EQ(DialogSeam::ShownTexts().value(0), QStringLiteral("msg\n\n10秒後に自動で閉じます"));
}

TEST_F(MessageDlgTest, UnscriptedDialogOffscreenNeverBlocks)
{
    // On a platform with a real screen the dialogs below would wait for a user and hang the run,
    // so the test refuses to go on there.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("nobody answers"), mtError, mbOKOnly, nullptr), mrNone);
    QDialog other;
    other.setWindowTitle(QStringLiteral("Other"));
    // Other dialogs pass through the same seam as message boxes, so both count as unanswered:
    // hence 2 below. A pushed answer then serves either kind.
    EXPECT_EQ(ExecModalDialog(other), mrNone);
    EXPECT_EQ(DialogSeam::UnansweredCount(), 2);
    DialogSeam::PushAnswer(QDialog::Accepted);
    EXPECT_EQ(ExecModalDialog(other), int(QDialog::Accepted));
    EXPECT_EQ(DialogSeam::Shown().back().Caption, QStringLiteral("Other"));
}

// The countdown runs out on a box without OK: the answer is the default button shown (Yes),
// never OK; the caption counts 1, then 0, and the box closes two seconds after it appeared, by
// the countdown's own clock.
TEST_F(MessageDlgTest, OneSecondAutoCloseCountsDownAndAnswersTheDefaultButton)
{
    TScopedEnv env(EnglishEnv);
    // Held, so that the box cannot run out before the action below has read its text and default
    // button.
    TCountdownSteps clock(true);
    TCaptionLog log;
    QString defaultCaption;
    QString text;
    WhenBoxShown([&](QMessageBox* box) {
        text = box->text();
        if (QPushButton* def = box->defaultButton())
            defaultCaption = def->text();
        // Comes last in the action: from here on the countdown moves.
        clock.Release();
    });
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    const int result = ShowMessageDlgAtCursorDef(QStringLiteral("Go on?"), mtConfirmation, mbYesNo, mbYes, 1);
    EXPECT_EQ(result, mrYes);
    EXPECT_EQ(defaultCaption, QStringLiteral("&Yes"));
    EXPECT_EQ(text, QStringLiteral("Go on?\n\nThis dialog closes after 1 seconds."));
    // The filter leaves out titles without a countdown, so a plain caption set first would not
    // disturb the comparison.
    EXPECT_EQ(log.Captions.filter(QStringLiteral("remain")),
              QStringList({QStringLiteral("Confirm (remain 1 sec)"), QStringLiteral("Confirm (remain 0 sec)")}));
    // With one second the readings at 0 show "remain 1", the one at 1000 shows "remain 0", and the
    // one at 2000 closes the box. Zero is thus displayed for a full second.
    EXPECT_EQ(clock.Read(), 2000) << "closed at the step two seconds after it appeared";
    EXPECT_EQ(DialogSeam::Shown().back().Result, mrYes);
}

// ShowMessageDlg fixes OK as the default; with Yes/No and a countdown that runs out, the box
// must still answer a button it shows.
TEST_F(MessageDlgTest, AutoCloseWithoutOkButtonNeverAnswersOk)
{
    TScopedEnv env(EnglishEnv);
    // Not held, as nothing about the open box is examined; the countdown may run at once.
    TCountdownSteps clock;
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    const int result = ShowMessageDlg(QStringLiteral("Delete?"), mtConfirmation, mbYesNo, nullptr, 1);
    EXPECT_NE(result, mrOk);
    // OK is requested but not shown, and the set has no Cancel, so No is the next choice.
    EXPECT_EQ(result, mrNo);
}

// Escape and the close box differ. On Yes/No, Escape presses No, whereas closing the window gives
// Cancel even though the box has no such button. Callers must therefore expect mrCancel from any
// set of buttons.
TEST_F(MessageDlgTest, ButtonsEscapeAndCloseBoxGiveTheirResults)
{
    struct Case {
        const char* name;
        TMsgDlgButtons buttons;
        std::function<void(QMessageBox*)> act;
        int expected;
    };
    auto click = [](const char* caption) {
        return [caption](QMessageBox* box) {
            QPushButton* b = ButtonWithText(box, QString::fromUtf8(caption));
            ASSERT_NE(b, nullptr);
            b->click();
        };
    };
    auto escape = [](QMessageBox* box) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Sent straight to the box and handled before the call returns, so it does not depend on
        // which window has the keyboard focus.
        QApplication::sendEvent(box, &key);
    };
    auto closeBox = [](QMessageBox* box) { box->close(); };
    const Case cases[] = {
        {"click No", mbYesNoCancel, click("&No"), mrNo},
        {"click Retry", mbAbortRetryIgnore, click("&Retry"), mrRetry},
        {"click Yes to All", MsgDlgButtons({mbYesToAll, mbNoToAll}), click("Yes to &All"), mrYesToAll},
        {"Escape with Cancel", mbYesNoCancel, escape, mrCancel},
        {"Escape with No", mbYesNo, escape, mrNo},
        {"Escape with OK", mbOKOnly, escape, mrOk},
        {"close box", mbYesNo, closeBox, mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Registered before the box is shown, because ShowMessageDlg does not return until the box
        // has closed.
        WhenBoxShown(c.act);
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        EXPECT_EQ(ShowMessageDlg(QStringLiteral("q"), mtConfirmation, c.buttons, nullptr), c.expected);
    }
}

// Enter on the real box: without a countdown it presses the first button when OK (the fixed
// default of ShowMessageDlg) is not shown; a countdown box keeps the button it would answer.
TEST_F(MessageDlgTest, EnterPressesTheFirstButtonUnlessACountdownRuns)
{
    struct Case { const char* name; TMsgDlgButtons buttons; unsigned seconds; int expected; };
    const Case cases[] = {
        {"yes/no", mbYesNo, 0, mrYes},
        {"yes/no/cancel", mbYesNoCancel, 0, mrYes},
        {"ok/cancel", mbOKCancel, 0, mrOk},
        {"yes/no, countdown", mbYesNo, 30, mrNo},
        {"yes/no/cancel, countdown", mbYesNoCancel, 30, mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString focused;
        // Reads the default button before pressing Enter; afterwards the box closes.
        WhenBoxShown([&focused](QMessageBox* box) {
            if (QPushButton* def = box->defaultButton())
                focused = def->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        EXPECT_EQ(ShowMessageDlg(QStringLiteral("q"), mtConfirmation, c.buttons, nullptr, c.seconds), c.expected);
        // The recorded default must be the one the real box had, so tests with scripted answers
        // can rely on the record.
        EXPECT_EQ(focused, ButtonCaption(DialogSeam::Shown().back().DefaultButton));
    }
}

TEST_F(MessageDlgTest, CentredOverOwnerEvenWhenTheOwnerIsSmaller)
{
    QWidget owner;
    // Far smaller than any box with text, and placed where a centred box can stick out on all
    // sides and still be on the screen.
    owner.setGeometry(300, 300, 40, 30);
    owner.show();
    QRect boxRect;
    WhenBoxShown([&](QMessageBox* box) {
        // The geometry has to be taken while the box is open, with its frame, as the owner's frame
        // is what it is centred over.
        boxRect = box->frameGeometry();
        box->close();
    });
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    ShowMessageDlg(QStringLiteral("A message longer than its tiny owner window"), mtInformation,
                   mbOKOnly, &owner);
    const QRect ownerRect = owner.frameGeometry();
    // If the box were not wider than its owner, the checks below would not show the case meant
    // here.
    ASSERT_GT(boxRect.width(), ownerRect.width());
    // The difference is negative for a wider box: with a width of 240 over an owner of 40 at x
    // 300, the left edge is 300 + (40 - 240) / 2 = 200.
    EXPECT_EQ(boxRect.left(), ownerRect.left() + (ownerRect.width() - boxRect.width()) / 2);
    EXPECT_EQ(boxRect.top(), ownerRect.top() + (ownerRect.height() - boxRect.height()) / 2);
    EXPECT_LT(boxRect.left(), ownerRect.left());
}

TEST_F(MessageDlgTest, KeptInsideTheMonitorWorkArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // An owner in the bottom-right corner: centring would push the box off the monitor.
    owner.setGeometry(area.right() - 20, area.bottom() - 20, 20, 20);
    owner.show();
    QRect boxRect;
    WhenBoxShown([&](QMessageBox* box) {
        boxRect = box->frameGeometry();
        box->close();
    });
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    ShowMessageDlg(QStringLiteral("Corner"), mtInformation, mbOKOnly, &owner);
    EXPECT_TRUE(area.contains(boxRect)) << boxRect.x() << "," << boxRect.y();
    // Inside alone is not enough. The box must touch the right and bottom edges, which shows it
    // was moved no further than needed. QRect's right() and bottom() are the last pixels within,
    // so equal values mean flush edges.
    EXPECT_EQ(boxRect.right(), area.right());
    EXPECT_EQ(boxRect.bottom(), area.bottom());
}

} // namespace

namespace {

TEST_F(MessageDlgTest, WithoutOwnerCentredOverTheActiveWindowElseTheScreen)
{
    QWidget active;
    active.setGeometry(100, 120, 500, 400);
    active.show();
    // Makes the window the active one explicitly instead of waiting for the platform to do so.
    QApplication::setActiveWindow(&active);
    QRect boxRect;
    WhenBoxShown([&](QMessageBox* box) {
        boxRect = box->frameGeometry();
        box->close();
    });
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    ShowMessageDlg(QStringLiteral("over the active window"), mtInformation, mbOKOnly, nullptr);
    const QRect ref = active.frameGeometry();
    EXPECT_EQ(boxRect.left(), ref.left() + (ref.width() - boxRect.width()) / 2);
    EXPECT_EQ(boxRect.top(), ref.top() + (ref.height() - boxRect.height()) / 2);

    // Hidden and no longer active, so neither an owner nor an active window is left to centre
    // over.
    active.hide();
    QApplication::setActiveWindow(nullptr);
    WhenBoxShown([&](QMessageBox* box) {
        boxRect = box->frameGeometry();
        box->close();
    });
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    ShowMessageDlg(QStringLiteral("on the screen"), mtInformation, mbOKOnly, nullptr);
    // Here the full screen is the reference, not the work area used for keeping boxes inside. The
    // expected values assume a primary screen that starts at 0, 0.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(boxRect.left(), (screen.width() - boxRect.width()) / 2);
    EXPECT_EQ(boxRect.top(), (screen.height() - boxRect.height()) / 2);
}

TEST_F(MessageDlgTest, AtTheCursorNearTheEdgeMovesIntoTheWorkArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Shows the same message each time, so the size measured from the first box also holds for the
    // later ones. Returns the frame as it was while the box was open.
    auto showAt = [](QPoint cursor) {
        QCursor::setPos(cursor);
        QRect boxRect;
        WhenBoxShown([&](QMessageBox* box) {
            boxRect = box->frameGeometry();
            box->close();
        });
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        ShowMessageDlgAtCursor(QStringLiteral("at the pointer"), mtWarning, mbOKOnly);
        return boxRect;
    };
    const QPoint inside(area.left() + 10, area.top() + 20);
    QCursor::setPos(inside);
    // Some platforms ignore setPos. The box would then open elsewhere and the positions below
    // would mean nothing.
    if (QCursor::pos() != inside)
        GTEST_SKIP() << "the platform cannot move the pointer";
    const QRect plain = showAt(inside);
    // With room on all sides the top-left corner sits exactly at the pointer.
    EXPECT_EQ(plain.topLeft(), inside);
    const int w = plain.width();
    const int h = plain.height();

    // Near the bottom-right corner, centre still on the monitor: pulled back inside.
    const QRect corner = showAt(QPoint(area.right() - w / 2 - 5, area.bottom() - h / 2 - 5));
    EXPECT_EQ(corner.right(), area.right());
    EXPECT_EQ(corner.bottom(), area.bottom());
    // So close to the edge that the centre lies off every monitor: the top-left corner.
    const QRect off = showAt(QPoint(area.right() - 2, area.bottom() - 2));
    EXPECT_EQ(off.topLeft(), QPoint(0, 0));
}

TEST_F(MessageDlgTest, AnswerBeforeTheCountdownEndsAndNoCountdownWithoutSeconds)
{
    TScopedEnv env(EnglishEnv);
    // The countdown's clock stands still until the answer, then runs out at its next step: a
    // box that the answer did not close would close by the countdown and answer Yes.
    bool answered = false;
    DialogSeam::SetCountdownClock([&answered] { return answered ? qint64(1) << 40 : qint64(0); }, 0);
    QString caption;
    WhenBoxShown([&](QMessageBox* box) {
        caption = box->windowTitle();
        ButtonWithText(box, QStringLiteral("&No"))->click();
        // Set after the click, so that the countdown could run out only if the click had failed to
        // close the box.
        answered = true;
    });
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    EXPECT_EQ(ShowMessageDlgAtCursorDef(QStringLiteral("q"), mtConfirmation, mbYesNo, mbYes, 5), mrNo);
    // The caption shows the full 5 seconds from the start, before any of them has passed.
    EXPECT_EQ(caption, QStringLiteral("Confirm (remain 5 sec)"));

    QString text;
    WhenBoxShown([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        box->close();
    });
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    // Zero seconds means no countdown: no remaining time in the caption and no note in the text.
    // The clock still reads far ahead from the first part, so a countdown started by mistake would
    // run out at its next step.
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("plain"), mtInformation, mbOKOnly, nullptr, 0), mrCancel);
    EXPECT_EQ(caption, QStringLiteral("Information"));
    EXPECT_EQ(text, QStringLiteral("plain"));
}

} // namespace
