#pragma once

// The program entry: builds the application object, runs the start-up sequence and the
// message loop, and returns the process exit code.
int RunKurvex(int argc, char** argv);
