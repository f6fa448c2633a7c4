#pragma once

#include <QString>

class TWorkbook;
class TWorksheet;
class TSheetCellSink;
struct TReadState;

// Whether a book is opened with every cell stored, or lean: only the first rows of every sheet,
// the rest handed to a receiver of cells if there is one.
enum class TBookOpening
{
    Whole,
    Lean
};

// Opens a book for reading. An exception of the reader (a folder, a pipe, a file without
// permission) is a false answer with its reason, so that no caller lets it escape; a book the
// reader refuses answers false with an empty reason.
bool OpenBook(TWorkbook& book, const QString& path, bool visibleOnly, QString& reason,
              TBookOpening how = TBookOpening::Whole, TSheetCellSink* sink = nullptr);

// Whether a sheet holds data as a read takes it: a row (a column when `reversed`) with two
// numbers among its first thousand.
bool SheetHoldsData(const TWorksheet& sheet, bool reversed);

// The index of the first sheet that holds data. Failing that the first sheet with a cell, failing that 0. The
// names and columns of a new project are taken from this sheet, not from an empty sheet or a
// sheet of notes before it.
int FirstDataSheet(const TWorkbook& book, bool reversed);

// The spreadsheet-book branch of a read (format type 2 from a data file): every sheet of the
// book at state.Path into blocks. A book that cannot be opened is reported, the file leaves
// the loaded-file lists, and the read ends normally.
void ReadBookSource(TReadState& state);
