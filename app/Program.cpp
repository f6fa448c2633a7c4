#include "app/Program.h"

#include "app/Main.h"
#include "app/EditorBinding.h"
#include "app/MainLegend.h"
#include "app/StartUp.h"
#include "app/ToolWindows.h"
#include "common/IniPlacement.h"
#include "common/unreferenced/SettingsLayout.h"
#include "platform/gfx/Printer.h"
#include "platform/rtl/FormatSettings.h"
#include "select/Legend.h"
#include "select/Select.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>

#include <cstdio>
#include <cstdlib>

int RunKurvex(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kurvex"));
    QApplication::setOrganizationName(QStringLiteral("VESTRA"));
    // Numbers and dates in data files, grids and labels follow the user's own conventions.
    InitFormatSettingsFromLocale();

    // The checks and services that must be ready before any window (system version, settings
    // file, update check, equation library) come first, then the program-wide windows in
    // their fixed order.
    TStartUp start;
    start.ProgramDir = QCoreApplication::applicationDirPath();
    // Inside the organisation the file server updates the program; everywhere else the version
    // file on the home page is asked, and only a newer version is told (for ten seconds). It
    // runs once the command line is served (ServeProgram).
    start.UpdateCheck = [](TMessageSink* messages) { return ProgramUpdateCheck(*SettingsIni, messages); };
    start.UpdateCheckLater = true;
    const int code = RunStartUp(start);
    if (code != ContinueStart)
        return code;

    const int result = RunProgramWindows(
        start, [&start](TFormMain& formMain, TToolWindows&) { return ServeProgram(start, formMain); });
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
    if (!formMain.StartRemoteServer(QString(), &error))
        std::fprintf(stderr, "Kurvex: remote commands are off: %s\n", qPrintable(error));
    // The update check may wait on the network and ask the user: it comes after the files of
    // the command line are open and the commands of other processes that were already waiting
    // are answered.
    if (start.UpdateCheckLater && start.UpdateCheck && UpdateCheckWanted(*SettingsIni)) {
        formMain.AfterStart = [&start, &formMain] {
            if (!start.UpdateCheck(&formMain))
                return;
            // Ended by the update: the program goes, and its settings file stays as it was on
            // disk. A user who keeps a modified project open keeps the program too.
            const QString settingsFile = SettingsIni->FileName();
            SettingsIni->Rename(QString(), false);
            if (formMain.close())
                QCoreApplication::exit(2);
            else
                SettingsIni->Rename(settingsFile, false);
        };
    }
    return QApplication::exec();
}

int RunProgramWindows(TStartUp& start, const std::function<int(TFormMain&, TToolWindows&)>& run)
{
    return RunProgramModels(start,
                            [&run](TFormMain& formMain, TFormSelect& formSelect, TFormLegend& formLegend) {
                                // The windows that show and edit the models; they go before the
                                // models do.
                                TToolWindows toolWindows(formMain, formSelect, formLegend, SettingsIni);
                                return run(formMain, toolWindows);
                            });
}

int RunProgramModels(TStartUp& start, const std::function<int(TFormMain&, TFormSelect&, TFormLegend&)>& run)
{
    SettingsIni = start.Settings.release();
    // Helpers that store layouts by themselves write through it, so the end of the run keeps
    // what they wrote.
    SetProgramSettings(SettingsIni);
    // The printer comes from the program's folder when it first prints.
    SetPrinterLibraryDir(start.ProgramDir);
    int result = 0;
    {
        TFormMain formMain;
        // The graph model: data reading registers blocks and expands equations through it.
        TFormSelect formSelect;
        FormSelect = &formSelect;
        SetSelectionServices(&formSelect);
        // The annotation rows the page draws and the project keeps.
        TFormLegend formLegend;
        FormLegend = &formLegend;
        JoinLegendModel(formMain, formLegend);
        BindEditor(formMain, &formLegend);
        result = run(formMain, formSelect, formLegend);
        UnbindEditor(&formLegend);
        ReleaseEquationLibrary(start);
        // The main window goes last and writes the settings file on its way.
    }
    SetProgramSettings(nullptr);
    delete SettingsIni;
    SettingsIni = nullptr;
    return result;
}
