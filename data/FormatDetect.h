#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TDataFileFormat;
class TStringGridModel;
struct TReadContext;

// What the format detection asks of the layers above data reading: the axis table of the graph
// model (kept by the project until the selection window holds it), and the format dialog, a
// window. Both come in with the read's context (TReadContext); without them the detection works
// on the record alone.
class AxisTableServices
{
public:
    virtual ~AxisTableServices() = default;
    // Resets the axis table to its five calculated columns.
    virtual void InitAxisGrid() = 0;
    // Appends one data-column row: title, and a and b as cells TAxisRow::SourceCol and
    // TAxisRow::SourceEnd.
    virtual void AddAxisColumn(const QString& title, int a, int b) = 0;
    // The axis table's rows as they stand, and a way to put them back, so a setup that fails
    // half-way leaves the table as it found it.
    virtual std::vector<QStringList> AxisRows() const = 0;
    virtual void SetAxisRows(const std::vector<QStringList>& rows) = 0;
};

class FormatDialogServices
{
public:
    virtual ~FormatDialogServices() = default;
    // Shows the format dialog for a freshly detected file (only OK closes it) and returns when
    // it has closed.
    virtual void ShowFormatDialog() = 0;
    // The dialog's preview grid and its "include next row" box, read after it closed.
    virtual const TStringGridModel* FormatPreviewGrid() = 0;
    virtual bool FormatNextLineChecked() = 0;
    // The preview's rows as they stand, and a way to put them back: a new project that fails
    // leaves the next dialog's preview as it found it.
    virtual std::vector<QStringList> FormatPreviewRows() { return {}; }
    virtual void SetFormatPreviewRows(const std::vector<QStringList>& rows) { (void)rows; }
};

// Both at once, for a host that answers both.
class FormatDetectServices : public AxisTableServices, public FormatDialogServices
{
};

// Works out how to read a data file opened without a project, fills the record and the axis
// table and lets the user confirm the guess in the format dialog. True when the format is set;
// a file that cannot be read is said to the context's sink, and a file that is neither
// delimited nor fixed-column text asks it whether to read it as binary records.
bool OpenDataFileAuto(const TReadContext& context, TDataFileFormat& format, const QString& path);

enum class TBinaryTest
{
    Text,
    Binary,
    Unreadable
};
// Looks for a byte 0 among the first 1000 bytes of a file.
TBinaryTest TestBinaryFile(const QString& path, QString* reason = nullptr);
// True when one of the first 1000 bytes is 0; an empty or unreadable file is not binary.
bool IsBinaryFile(const QString& path);
// True for a file whose zero bytes among its first 1000 are no sign of binary data: UTF-16 or
// UTF-32 text (with its byte-order mark or without; its first line is looked at whole, however
// long), lines of text with a stray few zeros, or followed by
// zeros to the file's end (a logger that sets its file's size ahead). Opened without a project,
// such a file is read as text.
bool IsTextDespiteZeros(const QString& path);

bool OpenBookFormat(const TReadContext& context, TDataFileFormat& format, const QString& path);
// True when the user defined at least two value fields.
bool SetBinaryFormat(const TReadContext& context, TDataFileFormat& format, const QString& path);
// True when comma, tab or space gives at least two cells, or the user took the file for binary
// records and that setup succeeded.
bool DetectCsvFormat(const TReadContext& context, TDataFileFormat& format, const QString& path);
// The largest cell count of the first 100 loaded lines cut by the delimiter (" " cuts at runs
// of spaces, tabs and commas).
int CountColumns(const TDataFileFormat& format, const QString& delimiter);
// One axis-table row per used column, named from the preview grid's name row. False, with the
// user told and the axis table untouched, when the titles of the data file at `path` are longer
// than a project keeps.
bool BuildColumnNames(const TReadContext& context, TDataFileFormat& format, const QString& path);

// The header line of a fixed-column text file: the 1-based line number (0 when there is none),
// whether it holds a tab, the bracket kind and the column just before the first bracket.
struct THeaderLine
{
    int Number = 0;
    bool HasTab = false;
    char Open = '[';
    char Close = ']';
    int NameEnd = -1;
};
THeaderLine FindHeaderLine(const TDataFileFormat& format);

// The columns a header line and the line under it describe.
struct THeaderColumn
{
    QString Title;
    int First = 0; // 0-based column of the opening bracket
    int Last = 0;  // 0-based column of the closing bracket
};
std::vector<THeaderColumn> HeaderColumns(const QString& header, const QString& nextLine, char open,
                                         char close);
