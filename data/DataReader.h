#pragma once

#include "data/ReadContext.h"
#include "data/ReadState.h"

#include <QString>

class TStream;

// Reads one source into the tables of its blocks by the project's data-file format: a data
// file (fileIndex its entry in the loaded-file lists), the clipboard text or the bytes of
// `stream`. Blocks that this read added and left empty are dropped at the end. A read of a
// file that fails (a member found damaged once it is inflated whole, a file another program
// rewrote or cut shorter while it was read) says why through the context (FailRead: a box for a
// read asked for, the outcome alone otherwise), names the file, and leaves the blocks as they
// were before it: none of its rows stay. The loaded-file lists are put back by whoever started
// the read (TDataRead). When memberName is given, `path` is a temporary extraction and is
// deleted afterwards.
//
// The clipboard and another process's text are said too when they give no row at all.
void ReadDataSource(const TReadContext& context, int source, TStream* stream, int fileIndex,
                    const QString& path, const QString& memberName);
