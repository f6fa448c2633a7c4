#pragma once

#include "platform/rtl/FormatSettings.h"

#include <QString>

#include <functional>

class QWidget;
class TMessageSink;

// Small queries about the running system and the build, the interface font and the help.

// The folders named by WINDIR and SYSTEMROOT, with a trailing separator ("/" when unset: this
// system has neither, so the program search finds nothing there that the root does not hold).
QString GetWinDir();
QString GetSystemRootDir();
// COMPUTERNAME, else the host name; USERNAME, else USER; empty when neither is known.
QString GetEnvComputerName();
QString GetEnvUserName();

// The day the program was built, at midnight.
TDateTime GetBuildDate();
// The same from a compiler date text such as "Jul  5 2020": a year that is no number gives
// 2009, a day that is no number 1, a month name that is not known December.
TDateTime BuildDateFromText(const QString& text);

// Gives the widget's font (the application's default font with none) the face "メイリオ" one
// point larger, or "Tahoma" at its size when that face is not installed. A font that already
// has the first face is left alone.
void ApplyModernUIFont(QWidget* control);

// Loads a shared library; null when it cannot be loaded. A name without a folder is taken from
// the program's own folder only, never searched for elsewhere. The library stays loaded.
void* LoadDll(const QString& fileName);

// True when the file's portable-executable header names the x64 machine type. Raises
// EFileError when the file cannot be opened.
bool IsExe64Bit(const QString& path);

// True when the text begins with "http" (so also "https").
bool IsHttpAddress(const QString& text);

// The application's help: a web address or a local help file.
void SetApplicationHelpFile(const QString& helpFile);
QString ApplicationHelpFile();
// Shows a local help file (its table of contents for context 0, else that topic where the
// viewer knows topics). Tests replace it; an empty function restores the desktop's viewer.
using THelpViewer = std::function<bool(const QString& helpFile, int context)>;
void SetHelpViewer(THelpViewer viewer);
// A help file on a web server is shown in the browser with the topic appended to its address;
// a local one through the help viewer. True when something was shown; a browser that cannot
// start is told to `messages`.
bool ShowHelpTopic(int context, const QString& topic, TMessageSink* messages);
