#pragma once

#include "data/ReadState.h"

#include <QString>

class TStream;

// Reads one source into the tables of its blocks by the project's data-file format: a data
// file (fileIndex its entry in the loaded-file lists), the clipboard text or the bytes of
// `stream`. Blocks that this read added and left empty are dropped at the end. A read that
// fails shows why, names the file, and takes it off the loaded-file lists; rows read before
// the failure stay. When memberName is given, `path` is a temporary extraction and is deleted
// afterwards.
void ReadDataSource(int source, TStream* stream, int fileIndex, const QString& path,
                    const QString& memberName);
