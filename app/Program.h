#pragma once

#include <functional>

class TFormMain;
class TToolWindows;
struct TStartUp;

// The program entry: builds the application object, runs the start-up sequence and the
// message loop, and returns the process exit code. Once the windows are gone and the settings
// written, it ends the process itself with that code, without tearing the application down,
// unless the program holds the clipboard.
int RunKurvex(int argc, char** argv);

// The main window's run: shows it (which opens the command line's files), serves other
// processes' commands, runs the start's update check when it was left for later, and runs the
// message loop; answers the exit code (2 when the update check ended the program).
int ServeProgram(TStartUp& start, TFormMain& formMain);

// After a start-up sequence that said to go on: hands its settings to the program, creates
// the main window (its project holds the graph model and the annotation rows) wired to the
// annotations and the parameter editor, runs `run` on it and answers its result. Afterwards
// the wiring is undone, the equation library released, the main window (which writes the
// settings file) destroyed, and the settings let go.
int RunProgramModels(TStartUp& start, const std::function<int(TFormMain&)>& run);

// RunProgramModels with the tool windows made as the program makes them (the selection and
// annotation windows, joined to the main window and to the parameter editor).
int RunProgramWindows(TStartUp& start, const std::function<int(TFormMain&, TToolWindows&)>& run);
