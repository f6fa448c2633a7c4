#pragma once

#include "platform/rtl/IniFile.h"

#include <QtGlobal>

// Bounds of a project file that no real project comes near, in one place: the open refuses a
// file past one of them, the save writes no file the open would refuse, and the places that
// make a project (a data file read into a new one) refuse what would make one past them. A line
// of megabytes would be measured and drawn as a title or a cell, and every section, list entry
// and byte costs memory and work on every open and save.

// Characters (UTF-16 units) of one line of the file, key and value together.
constexpr qsizetype MaxProjectLineChars = 65536;
// Sections of the file.
constexpr qsizetype MaxProjectSections = 4096;
// Entries of a list section ("Count").
constexpr qint64 MaxProjectListCount = 1000000;
// Bytes of the file as it is written, byte-order mark included: a project document is held
// whole in memory, as every settings document is.
constexpr qint64 MaxProjectFileBytes = TMemIniFile::MaxFileBytes;
// Data columns a project keeps, one entry each in its format record: as many as a spreadsheet
// has columns.
constexpr int MaxFormatListEntries = 16384;
// Characters (code points) of a column title a project keeps. A title is stored within a line
// together with the rest of its row, quoted (each quote doubled) and nested in a tab's record;
// at this length even a title of quotes and characters beyond the BMP keeps its lines far
// inside the line bound. No data file names a column with pages of text.
constexpr qsizetype MaxColumnTitleChars = 4096;
// Bytes (UTF-8) of all the column titles of one data file together, each as long as it is kept.
// A new project writes each title once, in its axis table: they fill at most a quarter of the
// file, and leave room for the titles the user lets axes and tabs show again.
constexpr qint64 MaxColumnTitlesBytes = MaxProjectFileBytes / 4;
