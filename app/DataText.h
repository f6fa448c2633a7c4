#pragma once

#include <QByteArray>
#include <QString>

class TProject;

// Reads text handed to the program as data into the open project: the clipboard's (source
// DataSources::Clipboard, no bytes) or the bytes another process sent (DataSources::Message).
// The blocks it gives are the project's now, saved with it as a file's are: the project is
// marked modified. Text with nothing in it reads no data, whatever earlier reads left on the
// page. Answers whether data were read; why not goes to `problem`, or without one into a box.
bool ReadDataText(TProject& project, int source, const QByteArray* bytes, QString* problem = nullptr);
