#pragma once

#include <QStringList>

// The whole work of Hovrin on its arguments (those after the program name): "Associations"
// (any letter case), the program path, the extension, the type's identifier and its
// description register the file type (RegisterFileType); arguments after the fifth are
// ignored. 1 when the type was registered, 0 for anything else: too few arguments, another
// command word, an empty or unusable extension, a file that could not be written. Nothing is
// shown; only why a cache of the desktop was left as it was goes to the error output.
int HovrinMain(const QStringList& args);
