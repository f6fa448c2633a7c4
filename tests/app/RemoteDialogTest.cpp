// Commands of other processes while the user has a window of the program open: the program is
// started as its entry starts it and served as the entry serves it (ServeProgram: the window,
// its socket, the event loop), the option dialog is opened from its menu item and shown for
// real, and a second thread sends as another process does.

#include "app/RemoteServer.h"
#include "tests/app/ArchiveChoice.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/Samples.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/ZipWriter.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace kvtest {
namespace {

using kvtest::Utf16;

class RemoteUnderDialog : public ProgramRun
{
protected:
    // The program on the sample project, served by its own event loop; `body` runs inside it.
    void Serve(const std::function<void(TFormMain&)>& body)
    {
        TStartUp start;
        start.ProgramDir = BinDir();
        start.SettingsPath = Dir.File(QStringLiteral("Kurvex.ini"));
        start.SystemSupported = [] { return true; };
        start.ShowError = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
        ASSERT_EQ(RunStartUp(start), ContinueStart);
        RunProgramWindows(start, [&](TFormMain& main, TToolWindows&) {
            main.CommandLine = QStringList{Dir.File(QStringLiteral("sample.kvx"))};
            main.resize(1100, 720);
            QTimer::singleShot(0, &main, [&] {
                if (!kvtest::WaitUntil([&main] { return main.View.GraphValid; }))
                    ADD_FAILURE() << "the sample was not drawn";
                else
                    body(main);
                if (main.isVisible()) {
                    DialogSeam::Reset();
                    DialogSeam::PushAnswer(mrNo);
                    main.close();
                }
                QCoreApplication::exit(0);
            });
            return ServeProgram(start, main);
        });
    }
    QString Socket() const { return Dir.File(QStringLiteral("kurvex.sock")); }
};

// With the option dialog open, a command waits: it neither opens a project under the dialog,
// nor ends the program, nor exports. Once the dialog is closed it runs, and the sender has
// its answer. Opening another project after OK leaves that project as it was read: the dialog
// wrote into the project it was opened on.
TEST_F(RemoteUnderDialog, ACommandWaitsUntilTheUsersDialogCloses)
{
    ASSERT_TRUE(QFile::copy(Dir.File(QStringLiteral("sample.kvx")), Dir.File(QStringLiteral("second.kvx"))));
    const QString png = Dir.File(QStringLiteral("under dialog.png"));
    const struct
    {
        const char* Name;
        quint32 DwData;
        QString Payload;
        // What the command did, asked while the dialog is up and once it has closed.
        std::function<bool(TFormMain&)> Done;
    } cases[] = {
        {"open", 1001, Dir.File(QStringLiteral("second.kvx")),
         [](TFormMain& main) { return main.Project.File.Format.ProjectName == QLatin1String("second.kvx"); }},
        {"save, then end", 1005, QString(), [](TFormMain& main) { return !main.isVisible(); }},
        {"export", 1100, png, [&png](TFormMain&) { return QFileInfo(png).size() > 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::atomic<int> reply{-2};
        bool doneUnderDialog = true;
        bool heard = false;
        bool dialogUp = false;
        Serve([&](TFormMain& main) {
            DialogSeam::Reset();
            std::thread sender;
            QTimer::singleShot(100, &main, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                dialogUp = dialog != nullptr;
                if (dialog == nullptr)
                    return;
                sender = std::thread(
                    [&] { reply = SendRemoteCommand(Socket(), c.DwData, Utf16(c.Payload)); });
                // The command has come whole and had its chance to run under the dialog.
                heard = kvtest::WaitUntil([&main, &reply] { return main.Remote.HeldCommands() == 1 || reply != -2; });
                QApplication::processEvents();
                doneUnderDialog = reply != -2 || c.Done(main);
                // OK: the options go into the sample; the open that follows asks whether to
                // save it, and the answer is No.
                DialogSeam::PushAnswer(mrNo);
                qobject_cast<QDialog*>(dialog)->accept();
            });
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            MenuItem(main.menuBar(), {QStringLiteral("&Option"), QStringLiteral("&Option Dialog...")})
                ->trigger();
            kvtest::WaitUntil([&reply] { return reply != -2; });
            if (sender.joinable())
                sender.join();
            EXPECT_TRUE(dialogUp);
            EXPECT_TRUE(heard);
            EXPECT_FALSE(doneUnderDialog);
            EXPECT_EQ(reply, 1);
            EXPECT_TRUE(c.Done(main));
            if (c.DwData == 1001) {
                EXPECT_FALSE(main.Project.Modified());
            }
        });
    }
}

// The view's pop-up menu open as a right click opens it: an open command waits until the menu
// has closed, so no item of the menu acts on a project it was not opened on.
TEST_F(RemoteUnderDialog, ACommandWaitsUntilThePopupMenuCloses)
{
    ASSERT_TRUE(QFile::copy(Dir.File(QStringLiteral("sample.kvx")), Dir.File(QStringLiteral("second.kvx"))));
    std::atomic<int> reply{-2};
    Serve([&](TFormMain& main) {
        const auto opened = [&main] {
            return main.Project.File.Format.ProjectName == QLatin1String("second.kvx");
        };
        const QPoint at(200, 200);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, main.Image1->mapToGlobal(at));
        QCoreApplication::sendEvent(main.Image1, &rightClick);
        QApplication::processEvents();
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_EQ(menu, main.Actions.PopupMenu1) << "the view's menu did not open";

        std::thread sender([&] {
            reply = SendRemoteCommand(Socket(), 1001, Utf16(Dir.File(QStringLiteral("second.kvx"))));
        });
        // The command has come whole and had its chance to run under the menu.
        EXPECT_TRUE(kvtest::WaitUntil([&main, &reply] { return main.Remote.HeldCommands() == 1 || reply != -2; }));
        QApplication::processEvents();
        EXPECT_EQ(reply, -2) << "answered while the menu was open";
        EXPECT_FALSE(opened()) << "the project was replaced under the open menu";

        menu->close();
        kvtest::WaitUntil([&reply] { return reply != -2; });
        sender.join();
        EXPECT_EQ(reply, 1);
        EXPECT_TRUE(opened());
    });
}

// A project's sample data packed twice in one archive, as another process names it to the
// program without a member.
QString ArchiveOfTheSample(TempDir& dir)
{
    TZipWriter zip;
    const QByteArray weather = FileBytes(SamplesDir() + QStringLiteral("/weather.csv"));
    zip.Add(QStringLiteral("station.csv"), weather);
    zip.Add(QStringLiteral("other.csv"), weather);
    return dir.Write(QStringLiteral("pack.zip"), zip.Bytes());
}

// Open (1) naming an archive without a member opens the archive dialog on the window; Cancel
// there opens nothing, and the sender learns it: 0, the project as it was. Answered through the
// seam, and with the dialog shown for real and its Cancel button clicked; a member chosen in the
// shown dialog is read and answers 1.
TEST_F(RemoteUnderDialog, AnArchiveNamedWithoutAMemberAndCancelledAnswersZero)
{
    const QString pack = ArchiveOfTheSample(Dir);
    const QString member = pack + QStringLiteral("|station.csv");
    const struct
    {
        const char* Name;
        int Answer;
        QStringList Chosen;
        int Reply;
    } cases[] = {
        {"Cancel through the seam", mrCancel, {}, 0},
        {"Cancel in the dialog shown", DialogSeam::ShowForReal, {}, 0},
        {"a member chosen in the dialog shown", DialogSeam::ShowForReal, {QStringLiteral("station.csv")}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Serve([&](TFormMain& main) {
            const QStringList loadedBefore = main.Project.LoadedDataFiles();
            ASSERT_FALSE(main.Project.Modified());
            DialogSeam::Reset();
            DialogSeam::PushAnswer(c.Answer);
            std::unique_ptr<TArchiveChoice> choice;
            if (c.Answer == DialogSeam::ShowForReal)
                choice = std::make_unique<TArchiveChoice>(c.Chosen);
            std::atomic<int> reply{-2};
            std::thread sender([&] { reply = SendRemoteCommand(Socket(), 1001, Utf16(pack)); });
            kvtest::WaitUntil([&reply] { return reply != -2; });
            sender.join();
            EXPECT_EQ(reply, c.Reply);
            ASSERT_EQ(DialogSeam::Shown().size(), 1u) << "the archive dialog, and nothing else";
            EXPECT_EQ(DialogSeam::Shown()[0].Result, c.Chosen.isEmpty() ? mrCancel : mrOk);
            EXPECT_EQ(main.Project.LoadedDataFileIndex(member) >= 0, !c.Chosen.isEmpty());
            if (c.Chosen.isEmpty()) {
                EXPECT_EQ(main.Project.LoadedDataFiles(), loadedBefore);
                EXPECT_FALSE(main.Project.Modified());
            }
        });
    }
}

// The program on its own, as a script meets it where nobody sees the window: the archive
// dialog that opens for an archive named without a member has nobody to answer it, nothing
// is opened and the sender gets 0. A member named opens at once.
TEST(RemoteArchive, AnArchiveDialogNobodyAnswersOpensNothing)
{
    TempDir dir;
    const QString pack = ArchiveOfTheSample(dir);
    TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", nullptr, {QStringLiteral("QT_LOGGING_RULES=*.warning=false")}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_EQ(SendRemoteCommand(program.Socket(), 1001, Utf16(pack)), 0) << program.Stderr().toStdString();
    EXPECT_TRUE(program.Stderr().contains(QStringLiteral("(window not shown)")))
        << program.Stderr().toStdString();
    EXPECT_EQ(SendRemoteCommand(program.Socket(), 1001, Utf16(pack + QStringLiteral("|station.csv"))), 1)
        << program.Stderr().toStdString();
}

} // namespace
} // namespace kvtest
