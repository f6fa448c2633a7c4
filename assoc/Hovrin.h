#pragma once

#include <QStringList>

// Hovrin's exit codes: the file type was registered, or nothing was (every such refusal is said
// on the error output first, one line naming why).
inline constexpr int HovrinRegistered = 1;
inline constexpr int HovrinRefused = 2;

// The whole work of Hovrin on its arguments (those after the program name): "Associations"
// (any letter case), the program path, the extension, the type's identifier and its
// description register the file type (RegisterFileType); arguments after the fifth are
// ignored. HovrinRegistered when the type was registered; HovrinRefused for anything else (too
// few arguments, another command word, an empty or unusable extension, a folder another user
// could choose, a file that could not be written), after a line on the error output that says
// why. Nothing is shown; why a cache of the desktop was left as it was goes to the error output
// too.
int HovrinMain(const QStringList& args);
