#include "app/Program.h"

#include "common/SysFacts.h"

#include "app/Main.h"
#include "app/EditorBinding.h"
#include "app/MainLegend.h"
#include "app/StartUp.h"
#include "app/ToolWindows.h"
#include "common/IniPlacement.h"
#include "common/unreferenced/HandOver.h"
#include "common/unreferenced/SettingsLayout.h"
#include "platform/gfx/Printer.h"
#include "platform/rtl/FormatSettings.h"
#include "select/Legend.h"
#include "select/Select.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <system_error>
#include <thread>

#include <dlfcn.h>

namespace {

// Reads the system's font configuration and builds its font list (fontconfig, which Qt draws
// text with and which is loaded with Qt) on a thread of its own while the application object
// connects to the display and the start's checks run; once the application object is made
// (`made`), the same thread fills Qt's font database from that list. The main window's first
// text would otherwise wait for both on this thread: a good part of a start. The library
// readies itself once, whichever thread asks first, and Qt's font database is shared by all
// threads behind its own lock; a system without the library skips this.
std::thread ReadFontConfigurationAhead(std::shared_future<void> made)
{
    using TInit = int (*)();
    const auto init = reinterpret_cast<TInit>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (init == nullptr)
        return std::thread();
    try {
        return std::thread([init, made] {
            init();
            made.wait();
            (void)QFontDatabase::families();
        });
    } catch (const std::system_error&) {
        return std::thread(); // no thread to spare: Qt reads it on its first text, as ever
    }
}

// The toolkit splits each larger fill of a picture (a gradient, a long line, an area of the
// window or the page) into pieces of a few dozen rows and hands them to its global pool of
// threads, waking one thread for each piece while the window's thread waits. All of the
// program's painting is on the window's thread and its heavy work (reading, marks, the PNG)
// has threads of its own, so those wakes cost more than the pieces save: on the first picture
// of the main window alone they took several milliseconds. One thread in the pool keeps the
// toolkit's own work going and hands it over once per fill.
void KeepToolkitPoolToOneThread()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace

int RunKurvex(int argc, char** argv)
{
    // First of all, while no other thread reads the environment: the toolkit's runtime folder,
    // which it makes at its start, is one the program judged, or there is none.
    const QString runtimeProblem = KeepToolkitRuntimeFromOthers(RemoteCommandFallbackFolder());
    if (!runtimeProblem.isEmpty()) {
        std::fprintf(stderr, "Kurvex: %s\n", qPrintable(runtimeProblem));
        std::fflush(stderr);
    }
    std::promise<void> applicationMade;
    std::thread fonts = ReadFontConfigurationAhead(applicationMade.get_future().share());
    const auto fontsRead = [&fonts] {
        if (fonts.joinable())
            fonts.join();
    };
    QApplication app(argc, argv);
    applicationMade.set_value();
    KeepToolkitPoolToOneThread();
    // What About shows and every saved file records is this run's version, whatever replaces
    // the program file meanwhile.
    RememberOwnVersion();
    QApplication::setApplicationName(QStringLiteral("Kurvex"));
    QApplication::setOrganizationName(QStringLiteral("VESTRA"));
    // Numbers and dates in data files, grids and labels follow the user's own conventions.
    InitFormatSettingsFromLocale();
    // Before any window: the toolkit saves its dialogs' state nowhere another user could choose.
    KeepToolkitSettingsFromOthers();

    // The checks and services that must be ready before any window (system version, settings
    // file, update check, equation library) come first, then the program-wide windows in
    // their fixed order.
    TStartUp start;
    start.ProgramDir = QCoreApplication::applicationDirPath();
    // Inside the organisation the file server updates the program before any window, so an
    // update that ends it leaves nothing half done and its refusal is said before anything
    // else; everywhere else the version file on the home page is asked, and only a newer
    // version is told (for ten seconds), once the command line is served (ServeProgram): that
    // check waits on the network and asks the user.
    bool webCheckLeft = false;
    start.UpdateCheck = [&start, &webCheckLeft](TMessageSink* messages) {
        return ProgramUpdateCheck(*start.Settings, messages, &webCheckLeft);
    };
    start.LateUpdateCheck = [&webCheckLeft](TMessageSink* messages) {
        return webCheckLeft && ProgramWebUpdateCheck(messages);
    };
    const int code = RunStartUp(start);
    // Before the first window lays out a text (a second reading of the configuration in
    // parallel would only double the work).
    fontsRead();
    if (code != ContinueStart)
        return code;

    const int result = RunProgramWindows(start, [&start](TFormMain& formMain, TToolWindows&) {
        const int served = ServeProgram(start, formMain);
        // Once the going window has written the settings file, what is left of the end is
        // taking the window and its widgets apart, which the system does at once when the
        // process goes; the socket is taken away first. A program that holds the clipboard
        // goes the long way (below).
        formMain.SettingsWritten = [&formMain, served] {
            if (QGuiApplication::clipboard()->ownsClipboard())
                return;
            formMain.Remote.StopRemoteServer();
            std::fflush(nullptr);
            std::_Exit(served);
        };
        return served;
    });
    // Everything the end must keep is kept by now: the project's questions are answered, the
    // windows are gone and the settings file is written. What the application object and the
    // static objects would still do is give memory back, close the display connection and
    // join idle worker threads, which the system does at once when the process goes. Only a
    // picture or text the program holds on the clipboard needs the application's own end: it
    // hands that over to the desktop's clipboard keeper so it can still be pasted.
    if (!QGuiApplication::clipboard()->ownsClipboard()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}

int ServeProgram(TStartUp& start, TFormMain& formMain)
{
    formMain.show();
    // Other processes of the user open, save, read data into and export from this window
    // through its socket for as long as it lives. A second copy of the program finds the
    // socket taken and runs without one.
    QString error;
    QStringList notices;
    if (!start.SettingsProblem.isEmpty())
        notices.append(start.SettingsProblem);
    notices.append(start.StartNotices);
    if (!formMain.Remote.StartRemoteServer(QString(), &error)) {
        notices.append(QStringLiteral("Remote commands are off: ") + error);
        std::fprintf(stderr, "Kurvex: remote commands are off: %s\n", qPrintable(error));
    } else if (const QString passedOver = RuntimeFolderProblem(); !passedOver.isEmpty()) {
        // A sender that looks for the socket in the runtime folder finds nothing there.
        const QString moved = QStringLiteral("Remote commands are served on %1, not in the runtime folder: %2.")
                                  .arg(RemoteCommandSocketPath(), passedOver);
        notices.append(moved);
        std::fprintf(stderr, "Kurvex: %s\n", qPrintable(moved));
    }
    // Said where a user at the window sees it, not only on an error output nobody may read.
    if (!notices.isEmpty())
        formMain.SayStartNotice(notices.join(u' '));
    // The update check may wait on the network and ask the user: it comes after the files of
    // the command line are open and the commands of other processes that were already waiting
    // are answered.
    TMemIniFile* settings = formMain.Settings();
    if (start.LateUpdateCheck && settings != nullptr && UpdateCheckWanted(*settings)) {
        formMain.AfterStart = [&start, &formMain, settings] {
            if (!start.LateUpdateCheck(&formMain))
                return;
            // Ended by the update: the program goes, and its settings file stays as it was on
            // disk. A user who keeps a modified project open keeps the program too.
            const QString settingsFile = settings->FileName();
            settings->Rename(QString(), false);
            if (formMain.close())
                QCoreApplication::exit(2);
            else
                settings->Rename(settingsFile, false);
        };
    }
    return QApplication::exec();
}

int RunProgramWindows(TStartUp& start, const std::function<int(TFormMain&, TToolWindows&)>& run)
{
    return RunProgramModels(start, [&run](TFormMain& formMain) {
        // The windows that show and edit the project's document; they go before it does.
        TToolWindows toolWindows(formMain);
        return run(formMain, toolWindows);
    });
}

int RunProgramModels(TStartUp& start, const std::function<int(TFormMain&)>& run)
{
    // The settings stay the start's for the whole run: the update check it runs later writes
    // them too.
    TMemIniFile* settings = start.Settings.get();
    // Helpers that store layouts by themselves write through it, so the end of the run keeps
    // what they wrote.
    SetProgramSettings(settings);
    // The printer comes from the program's folder when it first prints.
    SetPrinterLibraryDir(start.ProgramDir);
    int result = 0;
    {
        // The window and its project, which holds the graph model and the annotation rows.
        TFormMain formMain(settings);
        // The project computes through the start's binding, which it sees unbound at the end.
        formMain.Project.SetEvaluator(&start.Evaluate);
        JoinLegendModel(formMain);
        BindEditor(formMain);
        result = run(formMain);
        UnbindEditor(formMain);
        ReleaseEquationLibrary(start);
        // The main window goes last and writes the settings file on its way.
    }
    SetProgramSettings(nullptr);
    start.Settings.reset();
    return result;
}
