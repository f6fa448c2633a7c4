#pragma once

#include <QString>

class TMessageSink;

// Finding a program file and starting the program the desktop associates with a file type.

// The first existing file among: folder + fileName (an empty folder means the program's own
// folder; the folder is joined as given, so it should end with a separator),
// GetSystemRootDir + fileName, GetWinDir + "System/" + fileName, GetWinDir + fileName, each
// non-empty folder of PATH (":"-separated, enclosing double quotes removed; each tried for at
// most 500 ms), and last the current folder, so that a file planted there never wins over the
// system's own. Empty when none exists or fileName is empty.
QString SearchFileInPath(const QString& fileName, const QString& folder);

// Opens the file with the program associated with the extension (with or without its dot;
// empty: the file's own), putting the file, quoted when it holds a blank, in place of every
// "%1" of the associated command line. A file name that begins with "-" is passed as "./..."
// so the program cannot take it for an option. With wait, returns when the program has ended.
// True when the program was started; one that cannot start is told to `messages`.
bool OpenWithAssociatedProgram(const QString& fileName, bool wait, const QString& extension,
                               TMessageSink* messages);
// Runs the associated command line of the extension as it stands; true when it started.
bool RunAssociatedProgram(const QString& extension, int showCmd, TMessageSink* messages);
