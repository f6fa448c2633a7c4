#include "sheet/Workbook.h"
#include "sheet/NumberDisplay.h"

#include "sheet/Worksheet.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

TCursorHook* gCursorHook = nullptr;

// Shows the hourglass for the lifetime of a reading and puts back what was shown before,
// also when the reader throws.
class TBusyCursor
{
public:
    TBusyCursor() : FHook(gCursorHook)
    {
        if (FHook) {
            FSaved = FHook->GetCursor();
            FHook->SetCursor(crHourGlass);
        }
    }
    ~TBusyCursor()
    {
        if (FHook)
            FHook->SetCursor(FSaved);
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TCursorHook* FHook;
    int FSaved = crDefault;
};

} // namespace

void SetSheetCursorHook(TCursorHook* hook)
{
    gCursorHook = hook;
}

TCursorHook* SheetCursorHook()
{
    return gCursorHook;
}

TBookReaders& BookReaders()
{
    static TBookReaders readers{ReadBiffBook, ReadXlsxBook};
    return readers;
}

TWorkbook::TWorkbook() = default;

TWorkbook::~TWorkbook()
{
    FreeSheets();
}

int32_t TWorkbook::FileStampOf(const QString& path)
{
    // A symbolic link gives its target's time.
    const qint32 age = path.isEmpty() ? -1 : FileAge(path);
    return age == -1 ? 0 : age;
}

namespace {

qint64 g_memoryLimit = 0;

} // namespace

QString ByteSizeText(qint64 size)
{
    return size >= (qint64(1) << 20) ? QStringLiteral("%1 MiB").arg((size + (1 << 19)) >> 20)
                                     : QStringLiteral("%1 bytes").arg(size);
}

qint64 MemoryBoundOfSource(qint64 sourceBytes)
{
    return std::max<qint64>(2 * std::max<qint64>(sourceBytes, 0), qint64(256) << 20);
}

qint64 BookMemoryLimit(qint64 fileBytes)
{
    if (g_memoryLimit > 0)
        return g_memoryLimit;
    return MemoryBoundOfSource(fileBytes);
}

void SetBookMemoryLimit(qint64 bytes)
{
    g_memoryLimit = std::max<qint64>(bytes, 0);
}

void TWorkbook::ChargeBytes(qint64 bytes)
{
    FBytesHeld += bytes;
    if (FBytesHeld > FByteLimit)
        RefuseOverLimit();
}

void TWorkbook::RefuseOverLimit()
{
    // The readers give up on any failure; the reason is what the user reads.
    FFailReason = QStringLiteral("The book needs more than %1 of memory, more than a book file of %2 may "
                                 "fill memory with: it is not read.")
                      .arg(ByteSizeText(FByteLimit), ByteSizeText(QFileInfo(FFileName).size()));
    throw Exception(FFailReason);
}

bool TWorkbook::Open(const QString& name, bool visibleOnly)
{
    return ReadBook(name, visibleOnly, INT_MAX, nullptr);
}

bool TWorkbook::OpenLean(const QString& name, bool visibleOnly, TSheetCellSink* sink)
{
    return ReadBook(name, visibleOnly, BookKeptRows, sink);
}

bool TWorkbook::ReadBook(const QString& nameIn, bool visibleOnly, int keptRows, TSheetCellSink* sink)
{
    const QString name = nameIn.isEmpty() ? FFileName : nameIn;
    const int32_t stamp = FileStampOf(name);
    // Only a book that is actually held can be "unchanged": after a failed reading nothing is
    // held, and the next call must read again. A receiver of cells gets them only by a reading,
    // and a lean book cannot answer for the whole one.
    if (FSheets && FFileName == name && FVisibleOnlyMode == visibleOnly && FFileStamp == stamp && !sink &&
        FKeptRows >= keptRows)
        return true;

    FFileName = name;
    FFileStamp = stamp;
    FVisibleOnlyMode = visibleOnly;
    FDate1904 = false;
    FFailReason.clear();
    ClearSkippedCells();
    ResetSheets();
    ClearSharedStrings();
    FKeptRows = keptRows;
    FSink = sink;
    FBytesHeld = 0;
    FByteLimit = BookMemoryLimit(QFileInfo(FFileName).size());
    FCountFirst = false;
    FCounting = false;
    FCountedSheet = nullptr;
    FStringsCounted = false;
    FCountSink = nullptr;

    TBusyCursor busy;
    bool ok = false;
    try {
        const QString ext = ExtractFileExt(FFileName);
        if (ext.compare(u".xlsx", Qt::CaseInsensitive) == 0 ||
            ext.compare(u".xlsm", Qt::CaseInsensitive) == 0)
            ok = ReadXlsx();
        else
            ok = ReadBiff();
    } catch (...) {
        FSink = nullptr;
        Close();
        throw;
    }
    // The receiver lives for this reading only.
    FSink = nullptr;
    if (FSheets)
        for (const auto& sheet : *FSheets)
            sheet->SetKeptRows(FKeptRows, nullptr);
    if (!ok)
        Close();
    return ok;
}

bool TWorkbook::ReadXlsx()
{
    const auto& reader = BookReaders().Xlsx;
    return reader ? reader(*this) : false;
}

bool TWorkbook::ReadBiff()
{
    const auto& reader = BookReaders().Biff;
    return reader ? reader(*this) : false;
}

void TWorkbook::Close()
{
    // A half-read book is worth nothing to the callers: its last sheet may lack its index and
    // its lists may be partly filled. Forget all of it.
    FreeSheets();
    FFileName.clear();
    FFileStamp = 0;
    FDate1904 = false;
    FSheetTakesCells = false;
    ClearSkippedCells();
    ClearSharedStrings();
    FNumberFormats.clear();
    FXfFormats.clear();
    FHiddenCols.clear();
    FHiddenRows.clear();
}

int TWorkbook::GetSheetCount() const
{
    return FSheets ? int(FSheets->size()) : 0;
}

TWorksheet* TWorkbook::SelectSheet(int index)
{
    if (FSheets && index >= 0 && index < int(FSheets->size()))
        FCurrentSheet = (*FSheets)[index].get();
    return FCurrentSheet;
}

QString TWorkbook::GetSheetName(int index)
{
    TWorksheet* sheet = SelectSheet(index);
    return sheet ? sheet->GetName() : QString();
}

int TWorkbook::MaxColCount() const
{
    int result = 0;
    if (FSheets)
        for (const auto& sheet : *FSheets)
            result = std::max(result, sheet->GetColCount());
    return result;
}

int TWorkbook::MaxRowCount() const
{
    int result = 0;
    if (FSheets)
        for (const auto& sheet : *FSheets)
            result = std::max(result, sheet->GetRowCount());
    return result;
}

void TWorkbook::ResetSheets()
{
    FreeSheets();
    FSheets = std::make_unique<std::vector<std::unique_ptr<TWorksheet>>>();
}

void TWorkbook::FreeSheets()
{
    FCurrentSheet = nullptr;
    FSheets.reset();
}

TWorksheet* TWorkbook::AddSheet(const QString& name)
{
    if (!FSheets)
        FSheets = std::make_unique<std::vector<std::unique_ptr<TWorksheet>>>();
    FSheets->push_back(std::make_unique<TWorksheet>(name, this));
    FSheets->back()->SetKeptRows(FKeptRows, FSink);
    return FSheets->back().get();
}

TWorksheet* TWorkbook::SetCurrentSheet(TWorksheet* sheet)
{
    FCurrentSheet = sheet;
    return sheet;
}

bool TWorkbook::MapVisibleCell(int& col, int& row) const
{
    if (!FSheetTakesCells)
        return false;
    if (!FVisibleOnlyMode)
        return true;
    // Both lists are ascending without repeats: the hidden entries before a position are found
    // by bisection, so a sheet with many hidden rows costs no more per cell than one without.
    auto shiftOf = [](const std::vector<int32_t>& hidden, int pos, int& shift) {
        const auto at = std::lower_bound(hidden.begin(), hidden.end(), pos);
        shift = static_cast<int>(at - hidden.begin());
        return at == hidden.end() || *at != pos;
    };
    int rowShift = 0;
    int colShift = 0;
    if (!shiftOf(FHiddenRows, row, rowShift) || !shiftOf(FHiddenCols, col, colShift))
        return false;
    row -= rowShift;
    col -= colShift;
    return true;
}

void TWorkbook::AddTextCell(int col, int row, const QString& text, int sharedIndex)
{
    Tick();
    const int bookCol = col;
    const int bookRow = row;
    if (FCurrentSheet && MapVisibleCell(col, row)) {
        if (FCounting)
            return CountCell(col, row, {0.0, sharedIndex, TSheetCellKind::Text});
        // Such a cell is kept (it reads as an empty text), but the user learns of it.
        if (sharedIndex >= SharedStringCount())
            NoteMissingSharedString(CellName(bookCol, bookRow), sharedIndex);
        if (FCurrentSheet->KeepsRow(row))
            ChargeBytes(BookStoredCellBytes);
        FCurrentSheet->AddText(col, row, text, sharedIndex);
    }
}

void TWorkbook::AddNumberCell(int col, int row, double value, uint16_t xf)
{
    Tick();
    if (FCurrentSheet && MapVisibleCell(col, row)) {
        const int32_t id = xf < FXfFormats.size() ? FXfFormats[xf] : 0;
        // Date-time cells of a 1904 book reach the callers in the program's own date numbers,
        // so a time axis shows the dates the book shows; plain numbers stay as written.
        if (FDate1904 && !NumberFormatPattern(this, id).isEmpty())
            value += Date1904Offset;
        if (FCounting)
            return CountCell(col, row, {value, id, TSheetCellKind::Number});
        if (FCurrentSheet->KeepsRow(row))
            ChargeBytes(BookStoredCellBytes);
        FCurrentSheet->AddNumber(col, row, value, id);
    }
}

void TWorkbook::AddBoolCell(int col, int row, bool value)
{
    Tick();
    if (FCurrentSheet && MapVisibleCell(col, row)) {
        if (FCounting)
            return CountCell(col, row, {value ? 1.0 : 0.0, 0, TSheetCellKind::Bool});
        if (FCurrentSheet->KeepsRow(row))
            ChargeBytes(BookStoredCellBytes);
        FCurrentSheet->AddBool(col, row, value);
    }
}

void TWorkbook::DeclareSheetSize(int64_t rows, int64_t cols)
{
    // A sheet already counted is read whatever it says.
    if (FCounting || FCountedSheet == FCurrentSheet || rows <= 0 || cols <= 0)
        return;
    // A sheet has at most 1,048,576 rows of 16,384 columns: no product below overflows.
    rows = std::min<int64_t>(rows, INT_MAX);
    cols = std::min<int64_t>(cols, INT_MAX);
    const int64_t kept = std::min<int64_t>(rows, FKeptRows);
    const int64_t most = FBytesHeld + kept * cols * BookStoredCellBytes + (FSink ? FSink->MostBytes(rows, cols) : 0);
    // The size is only a claim (a writer may say more than it wrote): it decides whether the
    // cells are counted first, never the refusal itself.
    FCountFirst = most > FByteLimit;
}

void TWorkbook::DeclareSharedStrings(int64_t count)
{
    if (FCounting || FStringsCounted || count <= 0)
        return;
    // What a string takes is not said, only how many there are: a guess of sixteen characters
    // each decides whether they are counted first, never the refusal itself.
    constexpr int64_t GuessedBytes = int64_t(sizeof(uint32_t)) + 16 * int64_t(sizeof(QChar));
    FCountFirst = FBytesHeld + std::min<int64_t>(count, INT_MAX) * GuessedBytes > FByteLimit;
}

void TWorkbook::BeginCount(bool cells)
{
    FCountFirst = false;
    FCounting = true;
    FCounted = 0;
    FCountSink = cells ? FSink : nullptr;
    if (cells)
        FCountedSheet = FCurrentSheet;
    else
        FStringsCounted = true;
    if (FCountSink)
        FCountSink->BeginCount();
}

void TWorkbook::EndCount()
{
    if (!FCounting)
        return;
    if (FCountSink)
        FCountSink->EndCount();
    FCounting = false;
    CheckCount();
}

void TWorkbook::CheckCount()
{
    if (FBytesHeld + FCounted + (FCountSink ? FCountSink->CountedBytes() : 0) > FByteLimit) {
        FCounting = false;
        RefuseOverLimit();
    }
}

void TWorkbook::CountCell(int col, int row, const TSheetCell& cell)
{
    if (FCurrentSheet->KeepsRow(row))
        FCounted += BookStoredCellBytes;
    if (FCountSink)
        FCountSink->CountCell(col, row, cell);
    CheckCount();
}

void TWorkbook::NoteSkippedCell(const QString& cell, const QString& reason)
{
    if (!FSheetTakesCells || FCurrentSheet == nullptr || FCounting)
        return;
    // A damaged book may have millions of such cells: a few tell the user enough.
    constexpr int KeptNotes = 10;
    if (FSkippedCellCount < KeptNotes)
        FSkippedCells.append(
            QStringLiteral("Sheet \"%1\", cell %2: %3").arg(FCurrentSheet->GetName(), cell, reason));
    if (FSkippedCellCount < INT_MAX)
        ++FSkippedCellCount;
}

void TWorkbook::NoteMissingSharedString(const QString& cell, int64_t index)
{
    NoteSkippedCell(cell, QStringLiteral("shared string %1 does not exist (the book has %2)")
                              .arg(index)
                              .arg(SharedStringCount()));
}

void TWorkbook::ClearSkippedCells()
{
    FSkippedCells.clear();
    FSkippedCellCount = 0;
}

QString TWorkbook::CellName(int col, int row)
{
    QString letters;
    for (int64_t c = int64_t(col) + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + int((c - 1) % 26)));
    return letters + QString::number(int64_t(row) + 1);
}

void TWorkbook::ClearSharedStrings()
{
    FSharedText = QString();
    std::vector<uint32_t>().swap(FSharedEnds);
    FSharedLookup.clear();
    FSharedLookupBuilt = false;
}

int TWorkbook::AddSharedString(const QString& text)
{
    Tick();
    if (FCounting) {
        // Counted, not kept: its characters and its end at the least.
        FCounted += qint64(text.size()) * qint64(sizeof(QChar)) + qint64(sizeof(uint32_t));
        CheckCount();
        return -1;
    }
    // Each ends at a 32-bit offset: a text of four billion characters would need far more
    // memory than any book may take.
    if (FSharedText.size() + text.size() > qsizetype(UINT32_MAX)) {
        FFailReason =
            QStringLiteral("The book's shared strings hold more than four billion characters: it is "
                           "not read.");
        throw Exception(FFailReason);
    }
    // Its characters and where it ends. The characters count as written: the buffer grows in
    // place, and the room it has not filled yet is address space, not memory. The list of
    // ends is copied when it grows, so its room counts.
    const size_t endsBefore = FSharedEnds.capacity();
    const int index = int(FSharedEnds.size());
    FSharedText.append(text);
    FSharedEnds.push_back(uint32_t(FSharedText.size()));
    ChargeBytes(qint64(text.size()) * qint64(sizeof(QChar)) +
                qint64(FSharedEnds.capacity() - endsBefore) * qint64(sizeof(uint32_t)));
    // The search finds the first equal entry, so a later duplicate does not replace it.
    if (FSharedLookupBuilt && !FSharedLookup.contains(text))
        FSharedLookup.insert(text, index);
    return index;
}

QString TWorkbook::SharedString(int index) const
{
    if (index < 0 || index >= int(FSharedEnds.size()))
        return QString();
    const qsizetype start = index == 0 ? 0 : FSharedEnds[size_t(index) - 1];
    return FSharedText.mid(start, FSharedEnds[size_t(index)] - start);
}

int TWorkbook::FindSharedString(const QString& text) const
{
    // Books that number their texts never search; only build the lookup for the ones that do.
    if (!FSharedLookupBuilt) {
        FSharedLookup.reserve(qsizetype(FSharedEnds.size()));
        for (int i = 0; i < int(FSharedEnds.size()); ++i) {
            const QString text = SharedString(i);
            if (!FSharedLookup.contains(text))
                FSharedLookup.insert(text, i);
        }
        FSharedLookupBuilt = true;
    }
    return FSharedLookup.value(text, -1);
}

const QString* TWorkbook::FindNumberFormat(int32_t id) const
{
    for (const TNumberFormat& format : FNumberFormats)
        if (format.Id == id)
            return &format.Pattern;
    return nullptr;
}

void TWorkbook::EnsureBuffer(int size)
{
    size = std::max(size, 0);
    if (size > FBufferSize || !FBuffer) {
        FBuffer.reset(new uint8_t[size_t(size) + 1]);
        FBufferSize = size;
    }
    FBuffer[size] = 0;
}

QString UShortToText(uint16_t value)
{
    return QString::number(value);
}

QString CharToText(QChar c)
{
    return QString(c);
}
