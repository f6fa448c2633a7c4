#include "common/MessageDlg.h"

#include "common/IniPlacement.h"
#include "platform/gfx/TextFit.h"
#include "platform/sys/SysInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>

namespace {

// The seam's state. Dialogs are modal and run on the user-interface thread only, so no lock.
std::deque<int> g_answers;
std::vector<TShownDialog> g_shown;
int g_unanswered = 0;
TMessageRedirect* g_redirect = nullptr;
// The countdowns' clock; empty: the real one.
std::function<qint64()> g_countdownNow;
int g_countdownStepMs = 1000;

qint64 CountdownNow()
{
    if (g_countdownNow)
        return g_countdownNow();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

struct TButtonInfo
{
    const char* Caption;
    int Result;
    QMessageBox::ButtonRole Role;
};

constexpr int kButtonCount = 12;

const TButtonInfo kButtons[kButtonCount] = {
    {"&Yes", mrYes, QMessageBox::YesRole},
    {"&No", mrNo, QMessageBox::NoRole},
    {"OK", mrOk, QMessageBox::AcceptRole},
    {"Cancel", mrCancel, QMessageBox::RejectRole},
    {"&Abort", mrAbort, QMessageBox::RejectRole},
    {"&Retry", mrRetry, QMessageBox::AcceptRole},
    {"&Ignore", mrIgnore, QMessageBox::AcceptRole},
    {"&All", mrAll, QMessageBox::YesRole},
    {"N&o to All", mrNoToAll, QMessageBox::NoRole},
    {"Yes to &All", mrYesToAll, QMessageBox::YesRole},
    {"&Help", mrHelp, QMessageBox::HelpRole},
    {"&Close", mrClose, QMessageBox::RejectRole},
};

bool IsOffscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Pops the scripted answer for the next window. nullopt means: show the window for real.
std::optional<int> TakeScriptedAnswer(TShownDialog& record)
{
    if (!g_answers.empty()) {
        const int answer = g_answers.front();
        g_answers.pop_front();
        if (answer == DialogSeam::ShowForReal)
            return std::nullopt;
        record.Scripted = true;
        return answer;
    }
    if (IsOffscreen()) {
        ++g_unanswered;
        record.Scripted = true;
        // Nobody sees this screen, but what the window had to say must not vanish: a failed
        // save or export would otherwise pass without a word.
        const QString what = record.Text.isEmpty() ? QStringLiteral("(window not shown)") : record.Text;
        std::fprintf(stderr, "%s: %s\n", qPrintable(record.Caption), qPrintable(what));
        std::fflush(stderr);
        return mrNone;
    }
    return std::nullopt;
}

// The one way a modal window goes through the seam: it is recorded, then answered from the
// queue or shown for real by `run`, and what the caller gets back is recorded with it.
int AnswerOrRun(TShownDialog record, const std::function<int()>& run)
{
    if (const std::optional<int> answer = TakeScriptedAnswer(record)) {
        record.Result = *answer;
        g_shown.push_back(record);
        return *answer;
    }
    // The window may open others while it is up, so its entry is found again by index.
    const std::size_t index = g_shown.size();
    g_shown.push_back(record);
    const int result = run();
    if (index < g_shown.size())
        g_shown[index].Result = result;
    return result;
}

// The first button the box shows in code order; with no set, or only codes that are no
// buttons, the box shows its own OK.
int FirstShownButton(TMsgDlgButtons buttons)
{
    for (int code = 0; code < kButtonCount; ++code) {
        if (HasButton(buttons, code))
            return code;
    }
    return mbOK;
}

QString KindCaption(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    return QGuiApplication::applicationDisplayName();
}

QMessageBox::Icon KindIcon(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

// A box grows to some width and then wraps its text at spaces; a word wider than that (a path,
// a file name) would run past the box's edge and lose its end, which is what tells one file
// from another. Such a word is shortened in its middle, between whole characters, so both of
// its ends show; the text holds no invisible marks, so what a screen reader reads or a copy
// takes is what the box shows.
QString FittedWords(const QString& text, const QFontMetrics& metrics, int room)
{
    const TTextMeasure width = MeasureOf(metrics);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QStringView word = QStringView(text).mid(i, end - i);
        out.append(FitsRoom(word, room, width) ? word.toString() : ElideMiddle(word, room, width));
        for (i = end; i < text.size() && text[i].isSpace(); ++i)
            out.append(text[i]);
    }
    return out;
}

// The widest line a message box's text takes on the screen it opens on: well inside the
// screen, so the box with its icon and frame fits beside the window it answers.
int MessageTextRoom(const QWidget* owner)
{
    const QScreen* screen = owner != nullptr && owner->screen() != nullptr ? owner->screen()
                                                                           : QGuiApplication::primaryScreen();
    const int across = screen != nullptr ? screen->availableGeometry().width() : 1024;
    return std::clamp(across * 2 / 5, 240, 800);
}

// The message box with the program's button codes, results, placement and countdown.
class TMessageForm : public QMessageBox
{
public:
    TMessageForm(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, int defaultButton,
                 QWidget* owner)
        : QMessageBox(owner)
    {
        setIcon(KindIcon(kind));
        setWindowTitle(KindCaption(kind));
        setText(FittedWords(text, fontMetrics(), MessageTextRoom(owner)));
        setTextFormat(Qt::PlainText);
        QAbstractButton* byCode[kButtonCount] = {};
        for (int code = 0; code < kButtonCount; ++code) {
            if (!HasButton(buttons, code))
                continue;
            QPushButton* b = addButton(QString::fromUtf8(kButtons[code].Caption), kButtons[code].Role);
            b->setProperty("kvModalResult", kButtons[code].Result);
            byCode[code] = b;
        }
        if (buttons == 0) {
            QPushButton* b = addButton(ButtonCaption(mbOK), QMessageBox::AcceptRole);
            b->setProperty("kvModalResult", mrOk);
            byCode[mbOK] = b;
        }
        if (QAbstractButton* def = (defaultButton >= 0 && defaultButton < kButtonCount) ? byCode[defaultButton] : nullptr)
            setDefaultButton(static_cast<QPushButton*>(def));
        // Escape presses Cancel when shown, else No, else OK.
        for (int code : {int(mbCancel), int(mbNo), int(mbOK)}) {
            if (byCode[code]) {
                setEscapeButton(byCode[code]);
                break;
            }
        }
        connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* b) {
            SetResult(b->property("kvModalResult").toInt());
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    }

    void SetPlacement(const QRect& reference, bool atCursor, QPoint cursor)
    {
        m_reference = reference;
        m_atCursor = atCursor;
        m_cursor = cursor;
    }

    void SetCountdown(unsigned timeoutMs, int closeResult)
    {
        m_timeoutMs = timeoutMs;
        m_closeResult = closeResult;
    }

    int Result() const { return m_resultSet ? m_result : mrCancel; }

protected:
    void showEvent(QShowEvent* e) override
    {
        // The box sizes itself only when it is shown; place it after that.
        QMessageBox::showEvent(e);
        if (!m_placed) {
            m_placed = true;
            Place();
            if (m_timeoutMs > 0) {
                m_baseCaption = windowTitle();
                m_startMs = CountdownNow();
                m_lastMs = 0;
                Tick();
            }
        }
    }

    void closeEvent(QCloseEvent* e) override
    {
        // The close box answers Cancel, whatever buttons the box has.
        if (!m_resultSet)
            SetResult(mrCancel);
        e->accept();
        QDialog::closeEvent(e);
    }

private:
    void SetResult(int result)
    {
        if (m_resultSet)
            return;
        m_result = result;
        m_resultSet = true;
        m_timer.stop();
    }

    void Place()
    {
        // Positions are those of the window frame, as for every other window of the program.
        const QRect frame = frameGeometry();
        const int w = frame.width();
        const int h = frame.height();
        QPoint topLeft;
        if (m_atCursor) {
            topLeft = m_cursor;
        } else {
            // Integer division truncates toward zero, so a box wider than its owner still
            // shares the owner's centre.
            topLeft = QPoint(m_reference.left() + (m_reference.width() - w) / 2,
                             m_reference.top() + (m_reference.height() - h) / 2);
        }
        move(FitRectToMonitor(QRect(topLeft, QSize(w, h))).topLeft());
    }

    // One step of the countdown, once a second. The test uses the time taken at the previous
    // step, so N seconds show N, N-1, ..., 0 and the box closes about N+1 seconds after it
    // appeared.
    void Tick()
    {
        if (m_resultSet)
            return;
        const quint64 now = static_cast<quint64>(std::max<qint64>(CountdownNow() - m_startMs, 0));
        if (m_lastMs >= m_timeoutMs) {
            SetResult(m_closeResult);
            done(0);
            return;
        }
        m_lastMs = now;
        const unsigned remaining =
            m_lastMs >= m_timeoutMs ? 0u : unsigned((m_timeoutMs - m_lastMs + 500) / 1000);
        setWindowTitle(CountdownCaption(m_baseCaption, remaining));
        m_timer.start(g_countdownStepMs);
    }

    QRect m_reference;
    bool m_atCursor = false;
    QPoint m_cursor;
    bool m_placed = false;

    quint64 m_timeoutMs = 0;
    int m_closeResult = mrNone;
    QString m_baseCaption;
    qint64 m_startMs = 0;
    quint64 m_lastMs = 0;
    QTimer m_timer;

    int m_result = mrCancel;
    bool m_resultSet = false;
};

QRect ReferenceRect(QWidget* owner)
{
    QWidget* ref = owner ? owner->window() : QApplication::activeWindow();
    if (ref)
        return ref->frameGeometry();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return QRect(QPoint(0, 0), screen->geometry().size());
    return QRect();
}

} // namespace

QString MessageText(const QString& text)
{
    if (text.size() <= MessageUnits)
        return text;
    return ElideMiddle(text, MessageUnits, [](const QString& part) { return int(part.size()); });
}

int ModalResultOfButton(int button)
{
    if (button < 0 || button >= kButtonCount)
        return mrNone;
    return kButtons[button].Result;
}

QString ButtonCaption(int button)
{
    if (button < 0 || button >= kButtonCount)
        return QString();
    return QString::fromUtf8(kButtons[button].Caption);
}

int EffectiveDefaultButton(TMsgDlgButtons buttons, int requestedDefault)
{
    if (buttons == 0)
        return mbOK;
    if (HasButton(buttons, requestedDefault) && requestedDefault < kButtonCount)
        return requestedDefault;
    // A countdown that runs out stands for nobody answering, which is what Escape says too.
    for (int code : {int(mbCancel), int(mbNo), int(mbOK)}) {
        if (HasButton(buttons, code))
            return code;
    }
    return FirstShownButton(buttons);
}

int InitialButton(TMsgDlgButtons buttons, int requestedDefault)
{
    if (HasButton(buttons, requestedDefault) && requestedDefault < kButtonCount)
        return requestedDefault;
    return FirstShownButton(buttons);
}

QString AutoCloseNote(unsigned seconds, bool japanese)
{
    if (japanese)
        return QStringLiteral("\n\n") + QString::number(seconds) + QStringLiteral("秒後に自動で閉じます");
    return QStringLiteral("\n\nThis dialog closes after ") + QString::number(seconds) +
           QStringLiteral(" seconds.");
}

QString CountdownCaption(const QString& baseCaption, unsigned remainingSeconds)
{
    return baseCaption + QStringLiteral(" (remain ") + QString::number(remainingSeconds) +
           QStringLiteral(" sec)");
}

int ShowMessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, QWidget* owner,
                   unsigned seconds)
{
    return ShowTimedMessageDlg(text, kind, buttons, mbOK, owner, seconds, false);
}

int ShowMessageDlgAtCursor(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                           unsigned seconds)
{
    return ShowTimedMessageDlg(text, kind, buttons, mbOK, nullptr, seconds, true);
}

int ShowMessageDlgAtCursorDef(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                              int defaultButton, unsigned seconds)
{
    return ShowTimedMessageDlg(text, kind, buttons, defaultButton, nullptr, seconds, true);
}

int ShowTimedMessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                        int defaultButton, QWidget* owner, unsigned seconds, bool atCursor)
{
    // What the box shows, and what its sink or the error output takes in its place.
    const QString shown = MessageText(text);
    QString message = shown;
    if (seconds > 0)
        message += AutoCloseNote(seconds, IsJapaneseUI());
    // Only buttons the box shows can be the default: a countdown must never answer with a
    // button the user could not have pressed. Without one the user answers, and Enter presses
    // the focused button, the first when the requested default is not shown.
    const int def = seconds > 0 ? EffectiveDefaultButton(buttons, defaultButton)
                                : InitialButton(buttons, defaultButton);

    if (g_redirect != nullptr && g_redirect->Takes(buttons))
        return g_redirect->Take(shown, FirstShownButton(buttons));

    TShownDialog record;
    record.Caption = KindCaption(kind);
    record.Text = message;
    record.Kind = kind;
    record.Buttons = buttons;
    record.DefaultButton = def;
    record.Seconds = seconds;
    return AnswerOrRun(record, [&] {
        TMessageForm form(message, kind, buttons, def, owner);
        form.SetPlacement(atCursor ? QRect() : ReferenceRect(owner), atCursor, QCursor::pos());
        if (seconds > 0)
            form.SetCountdown(quint64(seconds) * 1000u, ModalResultOfButton(def));
        form.exec();
        return form.Result();
    });
}

TMessageRedirect::TMessageRedirect(std::function<void(const QString& text)> sink)
    : m_sink(std::move(sink)), m_outer(g_redirect)
{
    g_redirect = this;
}

TMessageRedirect::~TMessageRedirect()
{
    g_redirect = m_outer;
}

bool TMessageRedirect::Takes(TMsgDlgButtons buttons)
{
    // No buttons at all shows OK alone.
    const TMsgDlgButtons goOn = MsgDlgButtons({mbOK, mbYes, mbYesToAll});
    return (buttons & ~goOn) == 0;
}

int TMessageRedirect::Take(const QString& text, int button)
{
    if (m_sink)
        m_sink(text);
    return ModalResultOfButton(button);
}

bool TMessageRedirect::TakeSaid(const QString& text)
{
    if (g_redirect == nullptr)
        return false;
    g_redirect->Take(MessageText(text), mbOK);
    return true;
}

int ExecModalDialog(QDialog& dialog)
{
    TShownDialog record;
    record.Caption = dialog.windowTitle();
    KeepDialogOnScreen(dialog);
    return AnswerOrRun(record, [&dialog] { return dialog.exec(); });
}

namespace DialogSeam {

void PushAnswer(int result)
{
    g_answers.push_back(result);
}

void PushAnswers(std::initializer_list<int> results)
{
    for (int r : results)
        g_answers.push_back(r);
}

void Reset()
{
    g_answers.clear();
    g_shown.clear();
    g_unanswered = 0;
    SetCountdownClock({}, 1000);
}

void SetCountdownClock(std::function<qint64()> now, int stepMs)
{
    g_countdownStepMs = now ? stepMs : 1000;
    g_countdownNow = std::move(now);
}

const std::vector<TShownDialog>& Shown()
{
    return g_shown;
}

QStringList ShownTexts()
{
    QStringList texts;
    for (const TShownDialog& d : g_shown)
        texts << d.Text;
    return texts;
}

int PendingAnswers()
{
    return static_cast<int>(g_answers.size());
}

int UnansweredCount()
{
    return g_unanswered;
}

} // namespace DialogSeam
