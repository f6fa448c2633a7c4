// A message met while the command-line project opens is not left under the splash window,
// which stays on top: under a window manager that does not move the activation to the box, the
// splash would cover the box's text until the user pressed OK blindly.

#include "app/Splash.h"
#include "tests/app/ProgramRun.h"

#include <QMessageBox>

namespace {

class SplashMessages : public kvtest::ProgramRun
{
};

// Notes, as each message box comes on screen, whether a splash is shown at that moment. It
// looks before any activation moves: some window managers never move it to the box.
class TBoxWatch : public QObject
{
public:
    explicit TBoxWatch(std::function<void(QMessageBox*)> seen) : m_seen(std::move(seen))
    {
        qApp->installEventFilter(this);
    }
    ~TBoxWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                m_seen(box);
        return false;
    }

private:
    std::function<void(QMessageBox*)> m_seen;
};

// The sample project, started from the command line with its data file gone: the box that says
// so comes up for real, and at that moment no splash is on screen above it.
TEST_F(SplashMessages, ABoxOfTheCommandLineOpeningIsNotCoveredByTheSplash)
{
    ASSERT_TRUE(QFile::remove(Dir.File(QStringLiteral("weather.csv"))));
    TStartUp start;
    start.ProgramDir = kvtest::BinDir();
    start.SettingsPath = Dir.File(QStringLiteral("Kurvex.ini"));
    start.SystemSupported = [] { return true; };
    start.ShowError = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    ASSERT_EQ(RunStartUp(start), ContinueStart);
    int boxes = 0;
    QStringList covered;
    RunProgramWindows(start, [&](TFormMain& main, TToolWindows&) {
        main.CommandLine = QStringList{Dir.File(QStringLiteral("sample.kvx"))};
        main.resize(1100, 720);
        const TBoxWatch watch([&](QMessageBox* box) {
            ++boxes;
            if (main.Splash != nullptr && main.Splash->isVisible())
                covered.append(box->text());
        });
        std::function<void(QMessageBox*)> probe = [&](QMessageBox* box) {
            // Every box of the opening is looked at the same way.
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            kvtest::WhenBoxShown(probe);
            box->done(QMessageBox::Ok);
        };
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        kvtest::WhenBoxShown(probe);
        main.show();
        // The opening has shown its box and the splash has gone.
        kvtest::WaitUntil([&] { return boxes >= 1 && main.Splash == nullptr; });
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrNo);
        main.close();
        return 0;
    });
    EXPECT_GE(boxes, 1) << "the missing data file is told in a box";
    EXPECT_TRUE(covered.isEmpty()) << covered.join(u'\n').toStdString();
}

} // namespace
