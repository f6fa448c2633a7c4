#pragma once

#include "common/ProjectBounds.h"
#include "data/TextFile.h"

#include <QString>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SelectionServices;
class TMemIniFile;
class TStream;
class TStringList;
class TWorkbook;

// The kind of data files a project reads (TDataFileFormat::Type).
using TDataFileType = std::int32_t;
namespace DataFileTypes {
constexpr TDataFileType FixedColumns = 0;
constexpr TDataFileType Comma = 1;
constexpr TDataFileType Book = 2;
constexpr TDataFileType Tab = 3;
constexpr TDataFileType Space = 4;
constexpr TDataFileType Binary = 5;
} // namespace DataFileTypes

// Where LoadFormatLines takes its lines from.
namespace LineSources {
constexpr int File = 0;
constexpr int Clipboard = 1;
constexpr int Stream = 2;
} // namespace LineSources

// How the data files of a project are read, and the reading state of the current source (its
// lines, the open book). One per project, held by the main window for the whole run; opening
// another project overwrites the fields, and a new project made from a data file starts from a
// record as the constructor makes it (assigned over the one the window holds), so that nothing
// of the project before (its type, sheet settings, block-name template, skip settings) is read
// into it.
class TDataFileFormat
{
public:
    // No type's settings: empty names, wild card, block-name template (the format dialog fills
    // in the type's own when it shows an empty one) and comment characters, nothing skipped,
    // every row taken, no block names, no lines loaded and an empty book.
    TDataFileFormat();
    ~TDataFileFormat();
    TDataFileFormat(const TDataFileFormat&) = delete;
    TDataFileFormat& operator=(const TDataFileFormat&) = delete;
    TDataFileFormat(TDataFileFormat&&) noexcept;
    TDataFileFormat& operator=(TDataFileFormat&&) noexcept;

    // The source the lines in Lines came from; empty when they came from the clipboard or a
    // stream, so those load afresh every time.
    QString LinesSource;
    // Lines holds only the start of LinesSource (a preview's).
    bool LinesCut = false;
    TDataFileType Type = DataFileTypes::FixedColumns;
    // The folder of the project and its data files, ending in a separator.
    QString DataDir;
    // The project file's name with extension, without folder.
    QString ProjectName;
    QString WildCard;
    // Block-name template with the placeholders "%FILE%" and "%SHEET%".
    QString iniBlockName;
    // Lines, rows (columns when ReverseCell) or bytes skipped at the start of a source.
    int DummyLine = 0;
    int LineStep = 1;
    // Binary records: 1 or more asks for a step giving about that many records per file.
    int LineMax = -5000;
    // Fixed columns: a line starting with one of these characters is a comment.
    QString SkipChar;
    // Fixed columns: 1-based first and last character of the block name (used when
    // BlockMax >= BlockMin).
    int BlockMin = 0;
    int BlockMax = 0;
    // Delimited text, books, binary records: 1-based columns that form the block name.
    std::unique_ptr<TStringList> csvBlockCol;
    // The preview row holding the column names (1-based, 0 or less for none). For fixed
    // columns any value but 1 takes a source's first line as its title; a fixed-column project
    // stores it. A new record starts at 1 so the first line of a fixed-column file is data
    // until a detection, the format dialog or a project says otherwise.
    int NameRow = 1;
    bool VisibleOnly = true;
    bool ReverseCell = false;
    // Binary records: one value-type code per field. Delimited text and books: one flag per
    // column, "0" used.
    std::unique_ptr<TStringList> valueType;
    std::unique_ptr<TWorkbook> Workbook;
    // The file the format dialog previews when it needs the file itself.
    QString DataFileName;
    // The lines of the current text source; null when none are loaded.
    std::unique_ptr<TTextLines> Lines;
};

// The texts of the format a user types, and the line of section "FormFile" each goes into as
// typed (the block columns as the comma text they are read as).
enum class TFormatText
{
    WildCard,
    BlockName,
    SkipChar,
    BlockCols,
};
QString FormatTextLine(TFormatText field, const QString& text);

// Section "FormFile" of the project: the common keys always, the others by Type. Keys the
// section holds from another type are left alone. Ends by storing the block template row of
// `blocks`, the graph model the format reads into (none: no template).
void WriteFileFormat(const TDataFileFormat& format, TMemIniFile& ini, SelectionServices* blocks);

// Reads section "FormFile". Every stored field starts from its default, so nothing of a
// project read before leaks into this one; DataDir and ProjectName come from the ini
// document's file name. NameRow is read for fixed columns, and kept as it is when the project
// does not hold it (one written before it was stored) or is of another type; DataFileName,
// Lines, LinesSource and Workbook are not touched. Ends by restoring the block template row of
// `blocks` (none: no template).
void ReadFileFormat(TDataFileFormat& format, TMemIniFile& ini, SelectionServices* blocks);

// Bounds of a stored format record that no real project comes near: the header, step and
// count keys, and the number of entries of the value-type and block-column lists
// (MaxFormatListEntries, with the project's other bounds).
constexpr qint64 MaxFormatCount = 1000000000;

// Why section "FormFile" of the document cannot be used to read data files, naming the key;
// empty when it can. A key holding a whole number outside its range (a negative or huge
// header, a step below 1, a number too large for the field), a value-type or block-column list
// longer than the bounds, and for binary records a layout that is no layout (an entry that is
// no number, an unknown value type, a record larger than a record may be) are faults. A key
// that is missing or holds no number is none: it reads as its default.
QString FileFormatRecordFault(const TMemIniFile& ini);

// Prepares the record for a new data file: folder, project name (DataFileProjectName),
// a wild card made from the file name, the reading defaults of a new file and the usual
// comment characters. Type, the block settings and the book flags are the caller's.
void InitFileFormatFromPath(TDataFileFormat& format, const QString& path);

// The cells of one line by the record's Type (comma or tab with quoted fields, or the
// comma-text parse for books and space-separated text), handed one at a time to `field` until
// it returns false. Other types are not cut into cells and hand none.
void ForEachDataLineField(const TDataFileFormat& format, QStringView line,
                          const std::function<bool(QStringView)>& field);
// The same cells kept in the list, which holds nothing else afterwards (no cells for a type
// that is not cut). Returns the list. Only the first maxFields cells are kept, and the line is
// cut no further.
TStringList& SplitDataLine(const TDataFileFormat& format, const QString& line, TStringList& list,
                           int maxFields = INT_MAX);

// Fills the list with the fields of a delimited line. A field whose first character other
// than blanks is a double quote is quoted: it runs to the closing quote, delimiters inside it
// stay, a doubled quote is one quote, and what follows the closing quote up to the next
// delimiter is kept as it stands (a quote left open runs to the line's end). Any other field
// is taken as written, quotes and all. n delimiters outside quotes give n + 1 fields, of which
// the first maxFields are kept.
void SplitQuotedFields(QStringView line, QChar delimiter, TStringList& list, int maxFields = INT_MAX);
// The same fields handed one at a time to `field` (none is kept) until it returns false; how
// many were handed. A line of millions of fields costs one.
qsizetype ForEachQuotedField(QStringView line, QChar delimiter, const std::function<bool(QStringView)>& field);

// The text types: fixed columns, comma, tab and space.
bool IsTextFileType(TDataFileType type);
// A fixed-column file takes its first line as the graph's title unless that line names the
// columns.
bool HasTitleLine(const TDataFileFormat& format);
// The bytes of a title line a read takes, after its leading blanks: more characters than a
// project keeps of a title in any encoding a line is read in (four bytes a character at most,
// or a shift of code set before each), so that a longer line is cut where a project cuts a
// title, and a title line of any length costs no more than this.
constexpr qsizetype TitleLineBytes = (MaxColumnTitleChars + 1) * 8;
// Whether a byte (or a character) is one of the blanks a title line is trimmed of. ESC is not:
// in ISO-2022 text it begins the shift of code set that the characters after it need.
constexpr bool IsTitleBlank(char32_t c)
{
    return c <= 32 && c != 0x1B;
}
// The text of a title line as the page title takes it: trimmed, at most the part of its start
// that TitleLineBytes holds decoded.
QString TitleLineText(QAnyStringView line);
// The first line that can hold data: after the title line and the dummy lines. A negative
// count (outside what the format dialog allows) skips nothing.
int FirstDataLine(const TDataFileFormat& format);

// Keeps the entries of csvBlockCol that read as positive integers, as plain decimal text.
void NormalizeBlockCols(TDataFileFormat& format);
// The block-name columns of csvBlockCol, 0-based; an entry that is no number gives -1.
std::vector<int> BlockNameColumns(const TDataFileFormat& format);

// Loads the lines of a source into format.Lines: a file (kept when the same file is asked
// for again), the clipboard's text or a stream from its position to its end. False when a
// file could not be read; its lines are then empty and the record does not claim to hold
// that file, so the next call tries again. With headOnly a file gives only its first
// FormatHeadLines lines, each whole however long, as the format detection and its preview look
// at them; a later call without it reads the whole. One of those lines longer than the longest
// line a read takes refuses the file: false, with the reason in *refusal when given. With
// lineHeld given, the file is one another program is still writing: it is loaded afresh, up to
// its last line break, and *lineHeld tells whether a last line without its line end was left
// out.
bool LoadFormatLines(TDataFileFormat& format, const QString& sourceName, int sourceKind,
                     TStream* stream = nullptr, bool headOnly = false, bool* lineHeld = nullptr,
                     QString* refusal = nullptr);
// The lines at a file's start that the format detection looks at (a header line among the first
// 200 and the line under it; the delimiters in the first 100) and its preview shows.
constexpr int FormatHeadLines = 201;
// How much of a file the fixed-column preview of the format dialog shows.
constexpr qint64 FormatPreviewBytes = qint64(1) << 20;

// Loads the lines of the file LinesSource names when none are held: a read that took the file
// straight from its bytes leaves them for whoever shows them, and a preview shows only the
// start of the file (FormatHeadLines). False when that file cannot be read.
bool LoadDeferredFormatLines(TDataFileFormat& format);

// Drops the loaded lines. LinesSource stays as it is.
void ClearFormatLines(TDataFileFormat& format);
