// A script that starts the program on a project and at once sends it commands, as the program's
// start runs it: the window, its socket and the event loop of ServeProgram.

#include "common/unreferenced/HandOver.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/RemoteClient.h"

#include <QFile>
#include <QImage>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class StartScript : public kvtest::ProgramRun
{
};

// The script connects as soon as the socket is there and exports the page twice, each command
// right after the answer to the one before. Both are answered with the page the program draws,
// and once the script is done the view shows that page too, whether the script came before the
// view's first drawing or after it.
TEST_F(StartScript, ExportsAtTheStartAreAnsweredAndTheViewThenShowsThePage)
{
    TStartUp start;
    start.ProgramDir = kvtest::BinDir();
    start.SettingsPath = Dir.File(QStringLiteral("Kurvex.ini"));
    start.SystemSupported = [] { return true; };
    start.ShowError = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    ASSERT_EQ(RunStartUp(start), ContinueStart);

    const QString socket = RemoteCommandSocketPath();
    ASSERT_FALSE(socket.isEmpty());
    const QString first = Dir.File(QStringLiteral("first.png"));
    const QString second = Dir.File(QStringLiteral("second.png"));
    std::atomic<int> firstAnswer{-2};
    std::atomic<int> secondAnswer{-2};
    std::atomic<bool> stop{false};
    std::thread script([&] {
        while (!stop && !QFile::exists(socket))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        firstAnswer = kvtest::SendRemoteCommand(socket, 100, first.toLatin1() + '\0');
        secondAnswer = kvtest::SendRemoteCommand(socket, 100, second.toLatin1() + '\0');
    });

    bool viewShowsThePage = false;
    RunProgramWindows(start, [&](TFormMain& main, TToolWindows&) {
        main.CommandLine = QStringList{Dir.File(QStringLiteral("sample.kvx"))};
        main.resize(1100, 720);
        QTimer ender;
        ender.setInterval(20);
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&ender, &QTimer::timeout, [&] {
            const bool answered = firstAnswer != -2 && secondAnswer != -2;
            if ((!answered || !main.View.GraphValid) && waited.elapsed() < kvtest::CeilingMs)
                return;
            ender.stop();
            if (main.View.GraphValid) {
                const QImage shown = main.Image1->Picture.copy();
                main.RedrawGraph();
                viewShowsThePage = main.Image1->Picture == shown;
            }
            DialogSeam::Reset();
            DialogSeam::PushAnswer(mrNo);
            main.close();
            QCoreApplication::exit(0);
        });
        ender.start();
        return ServeProgram(start, main);
    });
    stop = true;
    script.join();
    EXPECT_EQ(firstAnswer, 1);
    EXPECT_EQ(secondAnswer, 1);
    EXPECT_TRUE(viewShowsThePage);
    const QImage picture(first);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(QImage(second), picture);
}

} // namespace
