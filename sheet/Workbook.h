#pragma once

#include <utility>

#include <QHash>
#include <QString>
#include <QStringList>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TWorkbook;
class TWorksheet;
class TSheetCellSink;
struct TSheetCell;

// Screen cursor ids as the rest of the program knows them.
constexpr int crDefault = 0;
constexpr int crHourGlass = -11;

// Where a workbook shows its busy cursor while it reads a book. The program points this at
// its window system at start; without a hook (tests, tools without a window) reading simply
// runs without a cursor change.
class TCursorHook
{
public:
    virtual ~TCursorHook() = default;
    virtual int GetCursor() const = 0;
    virtual void SetCursor(int cursor) = 0;
};
void SetSheetCursorHook(TCursorHook* hook);
TCursorHook* SheetCursorHook();

// One number format that a book defines itself: the date/time pattern made of its code and the
// id that the book's cells use for it.
struct TNumberFormat
{
    QString Pattern;
    int32_t Id = 0;
};

// The two book readers that Open hands a file to. They are looked up through this table so
// that tests can watch how Open drives a reading without a real book.
struct TBookReaders
{
    std::function<bool(TWorkbook&)> Biff;
    std::function<bool(TWorkbook&)> Xlsx;
};
TBookReaders& BookReaders();
// The readers that come with the program.
bool ReadBiffBook(TWorkbook& book);
bool ReadXlsxBook(TWorkbook& book);

// The most memory the reading of a book may fill: twice its file's size or 256 MiB, whichever
// is larger. A zip package inflates far beyond its size, so a small book could otherwise fill
// gigabytes. What counts is what the reading holds: the cells it stores, its shared strings and
// what a receiver of its cells keeps of them (ChargeBytes). A book over it fails with the
// reason. SetBookMemoryLimit(0) restores the limit by size; the tests set a small one.
qint64 BookMemoryLimit(qint64 fileBytes);
void SetBookMemoryLimit(qint64 bytes);
// The bound by size alone, which every read of data is held to (a book, a text of many blocks):
// twice the bytes of its source or 256 MiB, whichever is larger.
qint64 MemoryBoundOfSource(qint64 sourceBytes);
// A size as the messages about these bounds give it: "12 MiB", or "812 bytes" below a MiB.
QString ByteSizeText(qint64 size);

// What one stored cell costs: its value, kind and format, and its place.
constexpr qint64 BookStoredCellBytes = 24;
// The rows of every sheet that a lean reading keeps: what the format preview shows, its name
// row among them.
constexpr int BookKeptRows = 30;

// Read-only model of one spreadsheet book: its sheets and the book-level tables (shared
// strings, own number formats, cell-format map, hidden rows and columns of the sheet being
// read) that the readers fill and the sheets refer to.
class TWorkbook
{
public:
    TWorkbook();
    ~TWorkbook();
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    // Makes the workbook hold the book of that file, read in that mode. An empty name means
    // the file already held. The same unchanged file in the same mode answers true without
    // reading. A reading that fails (false or an exception, which passes on) leaves the
    // workbook closed: no sheets and no remembered file, so the next Open reads again.
    bool Open(const QString& name, bool visibleOnly);
    // The same, but every sheet keeps only its first BookKeptRows rows; the counts of rows and
    // columns are the whole sheet's. With a sink, every cell read also goes to it, and the book
    // is read whatever it held before. A whole book already held serves a reading without sink.
    bool OpenLean(const QString& name, bool visibleOnly, TSheetCellSink* sink = nullptr);
    // Whether the sheets hold all their cells (not a lean reading).
    bool IsWhole() const { return FKeptRows == INT_MAX; }

    // Adds what a receiver of the cells keeps of them to the memory of the reading; over the
    // limit the reading fails with the reason (thrown).
    void ChargeBytes(qint64 bytes);
    // The memory the last reading had filled when it ended or gave up.
    qint64 BytesHeld() const { return FBytesHeld; }

    // Called now and then while a book is read (every few thousand cells or shared strings),
    // so that a long reading can hand its thread to a window; null calls nothing. What it does
    // must not touch this workbook.
    void SetProgress(void (*progress)()) { FProgress = progress; }

    // Sheet queries of the callers.
    int GetSheetCount() const;
    TWorksheet* SelectSheet(int index);
    // The sheet at index without selecting it; null outside the list.
    TWorksheet* Sheet(int index) const
    {
        return FSheets && index >= 0 && index < int(FSheets->size()) ? (*FSheets)[size_t(index)].get()
                                                                     : nullptr;
    }
    QString GetSheetName(int index);
    int MaxColCount() const;
    int MaxRowCount() const;
    TWorksheet* GetCurrentSheet() const { return FCurrentSheet; }

    const QString& GetFileName() const { return FFileName; }
    int32_t GetFileStamp() const { return FFileStamp; }
    bool GetVisibleOnlyMode() const { return FVisibleOnlyMode; }
    bool GetSkipHiddenSheets() const { return FSkipHiddenSheets; }

    // Reader side: sheets.
    void ResetSheets();
    void FreeSheets();
    // Appends a sheet that the workbook then owns.
    TWorksheet* AddSheet(const QString& name);
    TWorksheet* SetCurrentSheet(TWorksheet* sheet);

    // Reader side: cells of the current sheet, placed through the visible-only mode.
    void SetSheetTakesCells(bool takes) { FSheetTakesCells = takes; }
    bool GetSheetTakesCells() const { return FSheetTakesCells; }
    bool MapVisibleCell(int& col, int& row) const;
    void AddTextCell(int col, int row, const QString& text, int sharedIndex);
    void AddNumberCell(int col, int row, double value, uint16_t xf);
    void AddBoolCell(int col, int row, bool value);

    // Reader side: the size a sheet says it has before its cells (rows, and columns from A on
    // to its last). When its cells could need more memory than the book may take, the reader
    // stops (CountsFirst) and reads the sheet again between BeginCount and EndCount: its cells
    // are only counted, at the least each could cost, and over the limit the reading fails
    // with the reason before a cell is kept. A sheet that passes is then read as usual, its
    // size said or not: a size that says too little is caught by the count as the cells are
    // kept.
    void DeclareSheetSize(int64_t rows, int64_t cols);
    // The same for the count of strings a shared-string table says it holds: counted, each
    // string costs its characters and its end.
    void DeclareSharedStrings(int64_t count);
    bool CountsFirst() const { return FCountFirst; }
    bool IsCounting() const { return FCounting; }
    // cells: a sheet's cells are counted (the receiver of cells counts with them), else the
    // shared strings.
    void BeginCount(bool cells = true);
    void EndCount();

    // Reader side: a cell the reading had to leave out (a place outside A1:XFD1048576, a
    // shared string that does not exist). The book still opens with what is sound; the
    // callers tell the user. Noted only for sheets that take cells; the first few notes are
    // kept ("Sheet "S", cell B2: reason") and all are counted.
    void NoteSkippedCell(const QString& cell, const QString& reason);
    // The note of a text cell whose shared string is not in the list.
    void NoteMissingSharedString(const QString& cell, int64_t index);
    const QStringList& SkippedCells() const { return FSkippedCells; }
    int SkippedCellCount() const { return FSkippedCellCount; }
    // Why the last Open that answered false failed, in words for the user; empty when the
    // reader gave no reason. A reader sets it where it gives up.
    const QString& FailReason() const { return FFailReason; }
    void SetFailReason(const QString& reason) { FFailReason = reason; }
    // Why a part reader gave up, when it knows better than "damaged": the book reader says it
    // with the part's name. Taken (and cleared) by whoever words the failure.
    void SetPartFailCause(const QString& cause) { FPartFailCause = cause; }
    QString TakePartFailCause() { return std::exchange(FPartFailCause, QString()); }
    // The A1-style name of a place counted from 0 (column letters go on past XFD).
    static QString CellName(int col, int row);

    // Reader side: the book's date system. A book kept in the 1904 system counts its serials
    // from 1 January 1904; its cells whose format shows a date are shifted to the 1900 system
    // as they are added, so set this (and the formats) before the cells.
    void SetDate1904(bool date1904) { FDate1904 = date1904; }
    bool GetDate1904() const { return FDate1904; }

    // Shared strings: a text cell refers to one entry by its position.
    void ClearSharedStrings();
    int AddSharedString(const QString& text);
    // Position of the first entry equal to text, letter case included (a cell's text is shown
    // as the book wrote it); -1 when none.
    int FindSharedString(const QString& text) const;
    int SharedStringCount() const { return int(FSharedEnds.size()); }
    QString SharedString(int index) const;

    // The book's own number formats, converted to date/time patterns.
    std::vector<TNumberFormat>& NumberFormats() { return FNumberFormats; }
    const std::vector<TNumberFormat>& NumberFormats() const { return FNumberFormats; }
    void AddNumberFormat(const QString& pattern, int32_t id) { FNumberFormats.push_back({pattern, id}); }
    // The pattern of the first entry with that id; nullptr when the book defines none.
    const QString* FindNumberFormat(int32_t id) const;

    // The cell-format map: entry i is the number-format id of the book's cell format i.
    std::vector<int32_t>& XfFormats() { return FXfFormats; }
    // Hidden rows and columns of the sheet being read, ascending and without repeats.
    std::vector<int32_t>& HiddenRows() { return FHiddenRows; }
    std::vector<int32_t>& HiddenCols() { return FHiddenCols; }

    // The record buffer of the book reader: at least size bytes plus a terminating zero.
    void EnsureBuffer(int size);
    uint8_t* Buffer() const { return FBuffer.get(); }
    int BufferSize() const { return FBufferSize; }

    // Turns a book's own format code into a date/time pattern; empty when the code shows no
    // date or time.
    static QString ConvertExcelFormat(QString code);

    // The file stamp that Open compares: the last-write time packed as a DOS date-time,
    // 0 for a missing file or a time outside 1980..2107.
    static int32_t FileStampOf(const QString& path);

private:
    QString FFailReason;
    QString FPartFailCause;
    bool ReadXlsx();
    bool ReadBiff();
    // Forgets the book after a failed reading.
    void Close();
    void ClearSkippedCells();

    QString FFileName;
    int32_t FFileStamp = 0;
    bool FVisibleOnlyMode = false;
    bool FSkipHiddenSheets = true;
    bool FSheetTakesCells = false;
    bool FDate1904 = false;
    TWorksheet* FCurrentSheet = nullptr;
    // Null until the first reading: a book that was never opened has no sheet list.
    std::unique_ptr<std::vector<std::unique_ptr<TWorksheet>>> FSheets;
    // All shared strings one after the other in one buffer, and where each ends: a book of
    // millions of short texts costs their characters and one 32-bit number each.
    QString FSharedText;
    std::vector<uint32_t> FSharedEnds;
    // Case-folded text -> first position, so that a text cell added by its text finds its
    // entry without a walk over the whole list. Built at the first search.
    mutable QHash<QString, int> FSharedLookup;
    mutable bool FSharedLookupBuilt = false;
    std::vector<TNumberFormat> FNumberFormats;
    std::vector<int32_t> FXfFormats;
    std::vector<int32_t> FHiddenCols;
    std::vector<int32_t> FHiddenRows;
    QStringList FSkippedCells;
    int FSkippedCellCount = 0;
    // Memory held by this reading, and how much the book's file size allows (a book filled
    // without a file has no such bound).
    qint64 FBytesHeld = 0;
    qint64 FByteLimit = INT64_MAX;
    [[noreturn]] void RefuseOverLimit();
    // A cell of a sheet being counted, and the least it will cost when it is read.
    void CountCell(int col, int row, const TSheetCell& cell);
    // Over the limit with what is counted, the reading fails with the reason.
    void CheckCount();
    bool FCountFirst = false;
    bool FCounting = false;
    qint64 FCounted = 0;
    const TWorksheet* FCountedSheet = nullptr;
    bool FStringsCounted = false;
    // Whether the count is of cells, and so the receiver's.
    TSheetCellSink* FCountSink = nullptr;
    bool ReadBook(const QString& name, bool visibleOnly, int keptRows, TSheetCellSink* sink);
    int FKeptRows = INT_MAX;
    TSheetCellSink* FSink = nullptr;
    void (*FProgress)() = nullptr;
    unsigned FTicks = 0;
    void Tick()
    {
        if (FProgress != nullptr && (++FTicks & 4095u) == 0)
            FProgress();
    }
    int FBufferSize = 0;
    std::unique_ptr<uint8_t[]> FBuffer;
};

// The unsigned decimal text of a 16-bit value.
QString UShortToText(uint16_t value);
// The text of a single character.
QString CharToText(QChar c);
