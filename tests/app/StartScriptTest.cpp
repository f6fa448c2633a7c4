// A script that starts the program on a project and at once sends it commands, as the program's
// start runs it: the window, its socket and the event loop of ServeProgram.

#include "common/unreferenced/HandOver.h"
#include "data/ReadYield.h"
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

// A project made from a data file and saved by a script before its page was ever drawn (a start
// on a data file draws at the user's Draw) draws, opened again, the very page the data draws:
// its axes keep their automatic ranges, whatever ends the unseen page had, and nothing in it
// awaits saving.
TEST_F(StartScript, AProjectSavedBeforeItsPageWasDrawnReopensToThePageOfItsData)
{
    struct TCase
    {
        const char* Name;
        QByteArray Data;
    };
    QByteArray numbers = "x,level,count\n";
    QByteArray logger = "time,temperature\n";
    for (int i = 0; i < 40; ++i) {
        numbers += QByteArray::number(-3.7 + i * 0.61) + ',' +
                   QByteArray::number((i * i) % 17 * 0.013 - 0.05) + ',' +
                   QByteArray::number(1000 + i * i * 250) + '\n';
        logger += QStringLiteral("2024-05-%1 %2:30,%3\n")
                      .arg(1 + i / 8)
                      .arg(i % 8 * 3, 2, 10, QChar(u'0'))
                      .arg(12.5 + (i * 7) % 11)
                      .toLatin1();
    }
    // The start has read its file (the format taken as offered).
    const auto read = [](TFormMain& main) { return main.Project.IsOpen() && !ReadUnderWay(); };
    const TCase cases[] = {{"numbers", numbers}, {"logger", logger}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString data = Dir.File(QString::fromLatin1(c.Name) + QStringLiteral(".csv"));
        const QString project = Dir.File(QString::fromLatin1(c.Name) + QStringLiteral(".kvx"));
        Dir.Write(QString::fromLatin1(c.Name) + QStringLiteral(".csv"), c.Data);

        // The page the data draws at the user's Draw.
        QImage fromData;
        TStartUp dataStart;
        dataStart.SettingsPath = Dir.File(QStringLiteral("Kurvex.ini"));
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk);
        ServeThenClose(dataStart, {data}, read, [&](TFormMain& main) {
            main.Actions.ActionDraw->trigger();
            if (main.View.GraphValid)
                fromData = main.Image1->Picture.copy();
        });
        ASSERT_FALSE(fromData.isNull()) << "the data's page was not drawn";
        ASSERT_FALSE(QFile::exists(project));

        // Another start on the data, saved and closed by a script before anything is drawn.
        bool drawnBeforeSave = true;
        std::atomic<int> saved{-2};
        TStartUp saveStart;
        saveStart.SettingsPath = Dir.File(QStringLiteral("Kurvex.ini"));
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk);
        ServeThenClose(saveStart, {data}, read, [&](TFormMain& main) {
            drawnBeforeSave = main.View.GraphValid;
            std::thread script(
                [&] { saved = kvtest::SendRemoteCommand(RemoteCommandSocketPath(), 2, QByteArray()); });
            kvtest::WaitUntil([&] { return saved != -2; });
            script.join();
        });
        EXPECT_FALSE(drawnBeforeSave);
        ASSERT_EQ(saved, 1);
        ASSERT_TRUE(QFile::exists(project));

        // The page the project draws as it opens.
        QImage reopened;
        bool awaitsSaving = true;
        TStartUp projectStart;
        projectStart.SettingsPath = Dir.File(QStringLiteral("Kurvex.ini"));
        DialogSeam::Reset();
        ServeThenClose(projectStart, {project}, read, [&](TFormMain& main) {
            if (main.View.GraphValid)
                reopened = main.Image1->Picture.copy();
            awaitsSaving = main.Actions.ActionSaveKVX->isEnabled();
        });
        EXPECT_FALSE(awaitsSaving);
        EXPECT_TRUE(reopened == fromData) << "the reopened project draws another page";
    }
}

} // namespace
