#pragma once

struct TReadState;

// The spreadsheet-book branch of a read (format type 2 from a data file): every sheet of the
// book at state.Path into blocks. A book that cannot be opened is reported, the file leaves
// the loaded-file lists, and the read ends normally.
void ReadBookSource(TReadState& state);
