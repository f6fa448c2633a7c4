#pragma once

#include <QString>

#include <functional>
#include <QStringList>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <vector>

class QDialog;
class QWidget;

// The program's one message dialog and the one seam every modal window goes through.

// Dialog kind: selects the icon and the caption.
enum TMsgDlgType : std::uint8_t {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4,
};

// Button codes.
enum TMsgDlgBtn : std::uint8_t {
    mbYes = 0,
    mbNo = 1,
    mbOK = 2,
    mbCancel = 3,
    mbAbort = 4,
    mbRetry = 5,
    mbIgnore = 6,
    mbAll = 7,
    mbNoToAll = 8,
    mbYesToAll = 9,
    mbHelp = 10,
    mbClose = 11,
};

// A set of buttons: bit n stands for button code n.
using TMsgDlgButtons = std::uint16_t;

constexpr TMsgDlgButtons MsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
{
    TMsgDlgButtons set = 0;
    for (TMsgDlgBtn b : buttons)
        set = static_cast<TMsgDlgButtons>(set | (1u << b));
    return set;
}

constexpr bool HasButton(TMsgDlgButtons set, int button)
{
    return button >= 0 && button < 16 && (set & (1u << button)) != 0;
}

constexpr TMsgDlgButtons mbYesNo = MsgDlgButtons({mbYes, mbNo});
constexpr TMsgDlgButtons mbYesNoCancel = MsgDlgButtons({mbYes, mbNo, mbCancel});
constexpr TMsgDlgButtons mbOKCancel = MsgDlgButtons({mbOK, mbCancel});
constexpr TMsgDlgButtons mbOKOnly = MsgDlgButtons({mbOK});
constexpr TMsgDlgButtons mbAbortRetryIgnore = MsgDlgButtons({mbAbort, mbRetry, mbIgnore});

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;
constexpr int mrHelp = 9;
constexpr int mrAll = 12;
constexpr int mrNoToAll = 13;
constexpr int mrYesToAll = 14;

// The most UTF-16 units a message (a box, the status bar, the error output) shows of a text:
// every path the system can name fits whole.
constexpr int MessageUnits = 8192;
// The text as a message shows it: whole up to MessageUnits units, else cut in its middle between
// whole characters, its start and its end kept around an ellipsis, at a cost bounded by what is
// kept. A name of millions of characters in a message costs what is shown of it.
QString MessageText(const QString& text);

// The modal result a button gives; mrNone for a code that is no button.
int ModalResultOfButton(int button);

// The caption of a button ("&Yes", "OK", ...); empty for a code that is no button.
QString ButtonCaption(int button);

// The button a countdown that runs out presses: the requested default when it is shown, else
// the button Escape would press (Cancel, else No, else OK), else the first shown. An empty set
// counts as OK alone, as the dialog then shows OK.
int EffectiveDefaultButton(TMsgDlgButtons buttons, int requestedDefault);

// The button that has the focus and answers Enter in a dialog without countdown: the requested
// default when it is shown, else the first shown button (in code order).
int InitialButton(TMsgDlgButtons buttons, int requestedDefault);

// The note under the message of an auto-closing dialog, line feeds included.
QString AutoCloseNote(unsigned seconds, bool japanese);

// The caption of the countdown: base caption plus the seconds left.
QString CountdownCaption(const QString& baseCaption, unsigned remainingSeconds);

// Shows the message dialog modally and returns its modal result. `seconds` > 0 closes it by
// itself after that many seconds with the result of its default button, which is then also
// the one Enter presses (EffectiveDefaultButton); without a countdown Enter presses the
// InitialButton. The first three fix
// some arguments: OK as the requested default; over the owner (or the active window, or the
// primary screen) or at the mouse pointer.
int ShowMessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, QWidget* owner,
                   unsigned seconds = 0);
int ShowMessageDlgAtCursor(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                           unsigned seconds = 0);
int ShowMessageDlgAtCursorDef(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                              int defaultButton, unsigned seconds = 0);
int ShowTimedMessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                        int defaultButton, QWidget* owner, unsigned seconds, bool atCursor);

// While one lives, a message box that asks nothing (OK alone, or Yes and Yes to All that only
// say "go on") is not shown: its text goes to the sink and the caller gets the answer of its
// first button. Work done for another process runs under one: its sender learns of a failure
// at once from the answer, instead of waiting on a box nobody may be there to close. Boxes
// that ask a real question are still shown. Redirects nest; the innermost one takes the text.
class TMessageRedirect
{
public:
    explicit TMessageRedirect(std::function<void(const QString& text)> sink);
    ~TMessageRedirect();
    TMessageRedirect(const TMessageRedirect&) = delete;
    TMessageRedirect& operator=(const TMessageRedirect&) = delete;

    // Whether a box with these buttons asks nothing and so is taken.
    static bool Takes(TMsgDlgButtons buttons);
    // Hands the text to the sink; the answer of `button`.
    int Take(const QString& text, int button);
    // Hands a text said without a box to the innermost redirect living now; false when none
    // lives, and the caller says it itself.
    static bool TakeSaid(const QString& text);

private:
    std::function<void(const QString&)> m_sink;
    TMessageRedirect* m_outer;
};

// Runs any other modal window of the program through the same seam as the message dialog.
// Returns the dialog's result (QDialog::exec), or the scripted answer.
int ExecModalDialog(QDialog& dialog);

// One window that went through the seam, as the caller asked for it.
struct TShownDialog
{
    QString Caption;     // the window's caption before any countdown
    QString Text;        // message text, auto-close note included; empty for other windows
    int Kind = -1;       // TMsgDlgType; -1 for other windows
    TMsgDlgButtons Buttons = 0;
    int DefaultButton = -1; // the button Enter presses (and a countdown answers); -1 for other windows
    unsigned Seconds = 0;
    int Result = mrNone; // what the caller got back
    bool Scripted = false; // answered from the queue, not shown
};

// The seam for tests. Each modal window takes the next scripted answer and returns it without
// being shown. `ShowForReal` in the queue lets the next window open for real (for example to
// watch a countdown). When the queue is empty and the program runs on the offscreen platform,
// nobody could answer: the window is not shown, counts as unanswered and gives mrNone, so a
// test never blocks; its caption and text go to the error output instead.
namespace DialogSeam {

constexpr int ShowForReal = INT_MIN;

void PushAnswer(int result);
void PushAnswers(std::initializer_list<int> results);
// Clears the queue, the log and the unanswered count, and puts back the real countdown clock.
void Reset();
// The clock the countdowns run on: the milliseconds since any fixed point, read at each step,
// and how long a box waits between its steps. A test sets its own to run a countdown at its own
// pace; an empty `now` puts back the real clock and its steps of a second.
void SetCountdownClock(std::function<qint64()> now, int stepMs);
// Every window that went through the seam since the last Reset, oldest first.
const std::vector<TShownDialog>& Shown();
// The message texts of Shown(), oldest first.
QStringList ShownTexts();
// Answers still waiting in the queue.
int PendingAnswers();
// Windows that found the queue empty on the offscreen platform.
int UnansweredCount();

} // namespace DialogSeam
