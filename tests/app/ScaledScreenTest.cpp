// The program on a small laptop screen at 150 % scale: 1366 x 768 display pixels, the toolkit
// scaled by 1.5, under a window manager. A dialog opened there lies on the screen with its
// buttons on it, as the X server places it.
#include "tests/app/ManagedDisplay.h"
#include "tests/app/ProgramRun.h"

#include "app/Main.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <list>
#include <optional>

namespace {

using kvtest::ProgramRun;

constexpr double Scale = 1.5;
const QRect Screen(0, 0, 1366, 768);

// The program as ProgramRun runs it, on a display of the test's own at 150 %.
class ScaledScreen : public kvtest::ProgramOnDisplay
{
protected:
    std::vector<std::pair<const char*, std::optional<QString>>> Environment() const override
    {
        return {{"QT_SCALE_FACTOR", QStringLiteral("1.5")},
                {"QT_AUTO_SCREEN_SCALE_FACTOR", QStringLiteral("0")},
                {"QT_SCREEN_SCALE_FACTORS", std::nullopt},
                {"QT_ENABLE_HIGHDPI_SCALING", std::nullopt}};
    }
};

// Where a widget of the window lies on the screen in display pixels, the window's inside being
// where the X server has it.
QRect OnScreen(const QWidget& widget, const QRect& windowInside)
{
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    return QRect(windowInside.topLeft() + QPoint(qRound(at.x() * Scale), qRound(at.y() * Scale)),
                 QSize(qRound(widget.width() * Scale), qRound(widget.height() * Scale)));
}

// Checks the modal window the program opens next, once the window manager has framed and
// placed it: its inside and its title bar on the screen, every button it shows on the screen
// and inside it, as the X server has them. Saves the screen as a picture into the folder
// KURVEX_SHOTS names, when it names one. Then closes the window.
class TOnScreenCheck
{
public:
    explicit TOnScreenCheck(const char* name) : m_name(name) {}
    bool Seen() const { return m_watch.Seen; }

private:
    void Check(QWidget& dialog)
    {
        std::optional<QRect> inside;
        EXPECT_TRUE(kvtest::WaitUntil([&] {
            inside = kvtest::ServerRect(dialog);
            return dialog.windowHandle() != nullptr && dialog.windowHandle()->isExposed() && inside &&
                   dialog.frameGeometry() != dialog.geometry();
        }));
        if (!inside) {
            ADD_FAILURE() << "the X server does not know the window";
        } else {
            EXPECT_TRUE(Screen.contains(*inside))
                << "its inside is " << inside->width() << " x " << inside->height() << " at " << inside->x() << ", "
                << inside->y();
            const int titleBar = qRound((dialog.geometry().top() - dialog.frameGeometry().top()) * Scale);
            EXPECT_GE(inside->top() - titleBar, Screen.top()) << "its title bar lies above the screen";
            int buttons = 0;
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (!button->isVisibleTo(&dialog) || button->window() != &dialog)
                    continue;
                ++buttons;
                const QRect place = OnScreen(*button, *inside);
                EXPECT_TRUE(Screen.contains(place) && inside->contains(place))
                    << button->text().toStdString() << " at " << place.x() << ", " << place.y();
            }
            EXPECT_GT(buttons, 0);
        }
        const QString shots = qEnvironmentVariable("KURVEX_SHOTS");
        if (!shots.isEmpty())
            dialog.screen()->grabWindow(0).save(shots + u'/' + QString::fromLatin1(m_name) + QStringLiteral(".png"));
        if (auto* box = qobject_cast<QDialog*>(&dialog))
            box->reject();
        else
            dialog.close();
    }

    const char* m_name;
    kvtest::TModalWatch m_watch{[this](QWidget& dialog) { Check(dialog); }};
};

// The dialogs a user opens from the main window: each lies on the screen with its buttons.
TEST_F(ScaledScreen, EveryDialogLiesOnTheScreenWithItsButtonsOnIt)
{
    Run([&](TFormMain& main) {
        ASSERT_DOUBLE_EQ(main.devicePixelRatioF(), Scale);
        const auto menu = [&main](QStringList path) {
            return [&main, path] {
                QAction* item = kvtest::MenuItem(main.menuBar(), path);
                ASSERT_NE(item, nullptr) << path.join(u'>').toStdString();
                item->trigger();
            };
        };
        const std::pair<const char*, std::function<void()>> openings[] = {
            {"axis-editor", menu({QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), QStringLiteral("&X Axis")})},
            {"position-editor", [&] { main.Actions.ActionPosEdit->trigger(); }},
            {"options", [&] { main.Actions.ActionOptionDlg->trigger(); }},
            {"print", [&] { main.Actions.ActionPrint->trigger(); }},
            {"format", [&] { main.Actions.ActionEditKVX->trigger(); }},
            {"about", [&] { main.About2Click(); }},
        };
        for (const auto& [name, open] : openings) {
            SCOPED_TRACE(name);
            DialogSeam::Reset();
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            TOnScreenCheck check(name);
            open();
            EXPECT_TRUE(check.Seen()) << "no window opened";
        }
    });
}

} // namespace
