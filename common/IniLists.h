#pragma once

#include "platform/ui/GridTypes.h"

#include <QString>

#include <vector>

class QHeaderView;
class TStringGrid;
class TStringGridModel;
class TStringGridView;
class TMemIniFile;
class TStringList;

// Lists kept in an ini section: `Count` holds the number of entries and keys `0` to
// `Count` - 1 the entries. None of these opens, flushes or erases a file or a section.

// An entry as a list value stores it, and the entry a value stands for. A value enclosed in
// double quotes that reads as one comma-text field stands for that field, each doubled quote
// inside for one; any other value for itself. An entry is stored as it stands when it reads back
// so (and has no blank or control character at its ends, which the ini reader trims), else
// enclosed in double quotes with its own doubled. So every entry without a line break comes
// back as it was, and the values older files hold without a quote inside read as they did.
QString StoredListEntry(const QString& entry);
QString ReadListEntry(const QString& value);

// A single value (a file pattern, a title, a block template) as a key stores it, and the value
// a stored text stands for, in the same quoted form. A value with a blank or control character
// at an end, which the ini reader trims, is stored in double quotes with its own doubled; so is
// a value that would read back as such a quoted one. Any other value is stored as it stands,
// and a stored text stands for itself unless it is the quoted form of a value that needs the
// quotes: what older files hold reads as it did, a title in quotes ("Run 5") keeping them.
QString StoredValue(const QString& value);
QString ReadStoredValue(const QString& stored);
// The key's value read through ReadStoredValue; the default when the key is missing.
QString ReadValueKey(const TMemIniFile& ini, const QString& section, const QString& key,
                     const QString& defaultValue);
// Writes the value through StoredValue.
void WriteValueKey(TMemIniFile& ini, const QString& section, const QString& key, const QString& value);
// The line WriteValueKey writes.
QString ValueKeyLine(const QString& key, const QString& value);

// Empties the list and fills it from the section, each value read by ReadListEntry. Without a
// usable `Count` the entries are counted from key `0` up to the first missing or empty value.
// Returns the list.
TStringList& LoadStringList(const TMemIniFile& ini, TStringList& list, const QString& section);
// Writes `Count` and one key per entry; with quote every entry is enclosed in double quotes
// (inner ones doubled), without each as StoredListEntry stores it. Nothing is written without
// a list. Keys of an earlier, longer list stay behind `Count`.
void SaveStringList(TMemIniFile& ini, const TStringList* list, const QString& section, bool quote);

// Grid contents: `Count` (row count, fixed rows included), `Current` (current row) and one
// key per stored row from the first stored row on, each row's cells as comma text with every
// line break inside a cell written as the two characters "\n". An empty section stands for the
// grid's object name.

// Loads the stored rows into the grid. Without `Count` the rows are counted from the keys. A
// stored row of m fields sets cells 0 to m - 1 and empties cell m; cells behind stay. With
// fitColumns the grid ends with as many columns as the widest stored row (at least the fixed
// columns + 1). With restoreCurrent the stored current row is made current and shown.
void LoadGridCells(const TMemIniFile& ini, TStringGrid& grid, const QString& section, int firstRow,
                   bool restoreCurrent, bool fitColumns);
// Stores the grid's rows from firstRow on, each cut to columnLimit cells (negative: all); with
// trim the cells lose surrounding blanks and control characters first, in the grid as well.
void SaveGridCells(TMemIniFile& ini, TStringGrid& grid, const QString& section, int firstRow, int columnLimit,
                   bool trim);
// Makes a scrollable row current (the column stays) and scrolls it into view: rows of the first
// page show that page, others land about mid-page. Rows outside the grid's scrollable rows and
// a disabled grid change nothing.
void ShowGridRow(TStringGrid& grid, int row);
// Makes the row that the grid's table's owner chose current in the grid: a restored row as
// ShowGridRow shows it (as long as the grid is enabled), any other scrolled into view.
void ShowCurrentRow(TStringGrid& grid, int row, TRowReveal reveal);
// Every scrollable cell loses its leading and trailing characters of codes 0 to 32.
void TrimGridCells(TStringGridModel& grid);
// The same on a table (the section is given). Loading answers the stored current row when it
// is one of the table's scrollable rows, else -1; saving stores the current row it is given.
// The cells of `storedColumns` keep every "\n" as stored, not as a line break: texts whose "\n"
// is the renderer's line-break markup (titles, annotation texts), or no line break at all (a
// file name written on Windows, "pics\north.png").
int LoadGridCells(const TMemIniFile& ini, TStringGridModel& table, const QString& section, int firstRow,
                  bool fitColumns, const std::vector<int>& storedColumns = {});
void SaveGridCells(TMemIniFile& ini, const TStringGridModel& table, const QString& section, int firstRow,
                   int columnLimit, bool trim, int currentRow);
// A row's cells as a saved table stores them, one line under the row's number: the value
// (each cell's line breaks as "\n", the cells as comma text) and the whole line.
QString StoredRowText(const TStringList& cells);
QString StoredRowLine(int row, const TStringList& cells);
// The same on a view without a window (not disabled).
void ShowGridRow(TStringGridView& grid, int row);

// Column widths of a grid as comma text under one key; an empty section or key stands for the
// grid's object name and that name followed by "ColWidths". Without includeFixed the fixed
// columns are left out. An entry that is not an integer gives the column width 0.
void LoadGridColWidths(const TMemIniFile& ini, TStringGrid& grid, const QString& section, const QString& key,
                       bool includeFixed);
// Returns the text written.
QString SaveGridColWidths(TMemIniFile& ini, const TStringGrid& grid, const QString& section,
                          const QString& key, bool includeFixed);

// A title taken from a data file as a project's table keeps it: each line break (CR LF, a lone
// CR or LF) as the two characters "\n" that titles draw as a line break, and each character no
// project line can hold (code 0, half a surrogate pair) as U+FFFD, the sign for a character
// that could not be kept. `replaced`, when given, tells whether such a character was there.
QString HeldTitleText(const QString& title, bool* replaced = nullptr);
// The title as a project's axis table keeps it: held as above, then cut after the characters
// (code points) a project keeps of a title, never between the two characters that stand for a
// line break (the first of them goes too). `replaced` as above, for the part kept alone: a
// character past the cut is not in the table. `cut`, when given, tells whether the title was
// longer than a project keeps. Whatever makes a project from titles measures them by this, so
// what it counts is what the table holds.
QString KeptTitleText(const QString& title, bool* replaced = nullptr, bool* cut = nullptr);

// A name taken from a data file (a book's sheet, a block named by its cells, the file's own)
// as a project's block table keeps it: each line break and tab left out, as the keys of the
// blocks always left them out, and each character no project line can hold (code 0, half a
// surrogate pair) as U+FFFD. `changed`, when given, tells whether a character was left out or
// replaced. Whatever takes such a name into a project holds it by this, so that every record
// that holds it can be saved and reads back equal.
QString HeldNameText(const QString& name, bool* changed = nullptr);
// Whether HeldNameText changes the name; quick for the names of a read, which seldom do.
bool NameHeldOtherwise(QStringView name);

// A cell's text as a grid row stores it (line breaks as "\n") and back (each "\n" a CR LF).
QString EscapeCellLineBreaks(const QString& cell);
QString UnescapeCellLineBreaks(const QString& field);

// Section widths of a header, as comma text under one key. An empty section or key stands for
// the header's object name, and that name followed by "Widths". An entry that is not an
// integer leaves that section's width as it is.
void LoadHeaderWidths(const TMemIniFile& ini, QHeaderView& header, const QString& section,
                      const QString& key);
void SaveHeaderWidths(TMemIniFile& ini, const QHeaderView& header, const QString& section,
                      const QString& key);
