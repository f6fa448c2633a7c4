#pragma once

class TWorkbook;

// Reads the book named by the workbook's file name (.xlsx/.xlsm) into the workbook, which Open
// has prepared with an empty sheet list: the sheets in book order (hidden ones left out in
// visible-only mode), shared strings, cell formats and the book's own date/time formats, then
// every sheet's cells, widths and hidden rows and columns. Parts are read straight out of the
// package. False when the package is cut short, empty, damaged or lacks a part it needs, with
// the reason in the book (naming the part); nothing is thrown but a shortage of memory.
bool ReadXlsxBook(TWorkbook& book);

// The same reading, but the needed parts are first extracted into a fresh working folder of
// its own under the temporary folder, which is removed again afterwards. A package that lacks
// its shared strings or styles part gives false here.
bool ReadXlsxBookViaFolder(TWorkbook& book);
