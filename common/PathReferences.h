#pragma once

#include "platform/rtl/PathNames.h"

#include <QString>

// Names that project and settings files cannot keep. How names and paths are split, compared,
// expanded and resolved against the project is PathNames' alone.

// Whether the text holds a line break (CR or LF), which no line of a project or settings file
// can keep.
bool HoldsLineBreak(const QString& text);
// The path as a message shows it on one line: CR and LF as "\r" and "\n".
QString ShownPath(const QString& path);
// Why a file of that path cannot be opened, read into a project or saved to (its path holds a
// line break, or a character of code 0 or half a surrogate pair, as a name from an archive's
// list may), as a sentence to follow the shown path; empty when it can.
QString LineBreakRefusal(const QString& path);
