#include "data/BookSource.h"

#include "platform/rtl/PathNames.h"
#include "common/TempPaths.h"
#include "common/TextHelpers.h"
#include "data/CellValue.h"
#include "data/DataReader.h"
#include "data/ReadState.h"
#include "data/ReadYield.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

void ReportUnreadableBook(const TReadState& s, const QString& reason)
{
    s.Context.FailRead(reason.isEmpty() ? UnexplainedBookText() : reason,
                       BookReadErrorText(s.Path, reason));
}

// Cells the book reader had to leave out: the sound rest is read, and the user learns what is
// missing and where.
void ReportSkippedCells(const TReadState& s, const TWorkbook& book)
{
    const int count = book.SkippedCellCount();
    if (count == 0)
        return;
    QString text = QStringLiteral("%1 of the book could not be read and %2 left out:")
                       .arg(CountedNoun(count, QStringLiteral("cell"), QStringLiteral("cells")))
                       .arg(count == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    for (const QString& note : book.SkippedCells())
        text += u'\n' + note;
    if (const int rest = count - static_cast<int>(book.SkippedCells().size()); rest > 0)
        text += QStringLiteral("\n... and %1 more.").arg(rest);
    s.Context.Tell(ReadErrorText(ExtractFileName(s.Path), text), mtWarning);
}

} // namespace

bool SheetHoldsData(const TWorksheet& sheet, bool reversed)
{
    if (sheet.GetRowCount() <= 0 || sheet.GetColCount() <= 0)
        return false;
    // Data below a thousand records of notes is not looked for: the look stays cheap on a
    // book held whole. Only the cells are looked at, never the empty places between them.
    constexpr int looked = 1000;
    const auto isNumber = [](const TSheetCell& cell) { return TWorksheet::CellValue(cell) != SheetNoValue; };
    if (!reversed) {
        for (int r = sheet.NextRowWithCells(0); r >= 0 && r < looked; r = sheet.NextRowWithCells(r + 1)) {
            int numbers = 0;
            sheet.ForEachCellInRow(r,
                                   [&](int, const TSheetCell& cell) { numbers += isNumber(cell) ? 1 : 0; });
            if (numbers >= 2)
                return true;
        }
        return false;
    }
    std::vector<int> numbers(static_cast<std::size_t>(std::min(sheet.GetColCount(), looked)), 0);
    bool found = false;
    sheet.ForEachCell([&](int col, int, const TSheetCell& cell) {
        if (col < looked && isNumber(cell) && ++numbers[static_cast<std::size_t>(col)] >= 2)
            found = true;
    });
    return found;
}

int FirstDataSheet(const TWorkbook& book, bool reversed)
{
    int firstWithCells = -1;
    for (int i = 0; i < book.GetSheetCount(); ++i) {
        const TWorksheet* sheet = book.Sheet(i);
        if (sheet == nullptr || sheet->GetRowCount() <= 0 || sheet->GetColCount() <= 0)
            continue;
        if (SheetHoldsData(*sheet, reversed))
            return i;
        if (firstWithCells < 0)
            firstWithCells = i;
    }
    return std::max(firstWithCells, 0);
}

bool OpenBook(TWorkbook& book, const QString& path, bool visibleOnly, QString& reason, TBookOpening how,
              TSheetCellSink* sink)
{
    reason.clear();
    // A big book takes a while: the reading gives the window its turns as a text read does.
    book.SetProgress(&ReadProgress);
    struct TProgressOff
    {
        TWorkbook& Book;
        ~TProgressOff() { Book.SetProgress(nullptr); }
    } progressOff{book};
    try {
        if (how == TBookOpening::Whole ? book.Open(path, visibleOnly)
                                       : book.OpenLean(path, visibleOnly, sink))
            return true;
        reason = book.FailReason();
        // The readers say what is wrong with a book; a failure they did not explain is still no
        // matter of its size.
        if (reason.isEmpty())
            reason = UnexplainedBookText();
        return false;
    } catch (const Exception& e) {
        reason = e.Message();
    } catch (const std::bad_alloc&) {
        // Only here is a book too big for the machine, and only here is the advice for that given.
        reason = QStringLiteral("There is not enough memory for the book. If the book is too big, delete "
                                "the sheets it does not need, or divide it into several books.");
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("An unexpected error stopped the reading.");
    }
    return false;
}

namespace {

// A cell's value as the data reader holds it: a number cell's number through FileNumber, so
// that a number equal to a mark is told from the getters' mark for a text or a place without a
// cell.
double BookValue(const TSheetCell& cell)
{
    return cell.Kind == TSheetCellKind::Number ? FileNumber(cell.Value) : TWorksheet::CellValue(cell);
}

// The same for the picked places of a column the sheet's getter gave: only a mark can be a
// number cell's number equal to it, and the cell tells.
void BoxColumnNumbers(const TWorksheet& sheet, int col, double* values, int count,
                      const std::vector<int>& picks)
{
    for (const int p : picks) {
        if (p < 0 || p >= count || !IsNoNumber(values[p]))
            continue;
        if (const TSheetCell* cell = sheet.CellAt(col, p))
            values[p] = BookValue(*cell);
    }
}

// The first `count` places of a sheet row as the read holds them, from the row's own cells.
void ReadBookRow(const TWorksheet& sheet, int row, double* values, int count)
{
    std::fill(values, values + count, SheetNoValue);
    sheet.ForEachCellInRow(row, [&](int col, const TSheetCell& cell) {
        if (col < count)
            values[col] = BookValue(cell);
    });
}

// The records of a sheet that hold a cell, rows or, reversed, columns, in order: a record
// without one gives no value, so it is never a row, names no block and counts for no step.
// The walk costs what the sheet holds, whatever its extent.
class TRecordsWithCells
{
public:
    TRecordsWithCells(const TWorksheet& sheet, bool reversed)
        : Sheet(sheet), Reversed(reversed), Columns(reversed ? sheet.ColumnsWithCells() : std::vector<int>())
    {
    }
    int Count() const { return Reversed ? static_cast<int>(Columns.size()) : Sheet.RowsWithCells(); }
    // From `record` on, the first record that holds a cell; -1 when none does.
    int Next(int record) const
    {
        if (!Reversed)
            return Sheet.NextRowWithCells(record);
        const auto at = std::lower_bound(Columns.begin(), Columns.end(), record);
        return at == Columns.end() ? -1 : *at;
    }

private:
    const TWorksheet& Sheet;
    const bool Reversed;
    const std::vector<int> Columns;
};

// What a read does when a sheet begins: its block (unless cells name the blocks), and block
// names and the line step start afresh. `records` is how many records of the sheet hold cells
// (0: not known yet), room the block is given at once.
void BeginSheet(TReadState& s, const QString& sheetName, int records, int firstRecord)
{
    s.SeenNames.clear();
    s.LineStep.Count = 0;
    if (!s.BlockNaming) {
        RecalcTable(s.Table);
        SelectionServices* selection = s.Context.Selection;
        s.Table = selection != nullptr ? selection->RegisterBlock(s.BaseName + u'[' + sheetName + u']',
                                                                  s.BaseName, sheetName, QString(), true)
                                       : nullptr;
        if (s.Table != nullptr && records > firstRecord) {
            const qint64 step = s.LineStep.Effective();
            s.Table->ReserveRows(static_cast<int>((records - firstRecord + step - 1) / step));
        }
    }
    s.PreviousName = QStringLiteral(" ");
}

// One record that has its values picked into s.ValueBuffer: the block it starts when cells name
// the blocks, and the row on the line step. Answers the table that took the row, if any.
TDoubleTbl* TakeRecord(TReadState& s, const QString& sheetKey, const QString& sheetName, const QString& name)
{
    if (s.BlockNaming)
        s.Table = StartBlock(s.Context.Selection, s.Table, s.PreviousName, NullStringIfEmpty(name), sheetKey,
                             s.BaseName, sheetName, s.SeenNames, s.LineStep);
    if (s.LineStep.Tick() && s.Table != nullptr) {
        s.Table->AddRow(s.ValueBuffer.data(), s.DataColumns);
        return s.Table;
    }
    return nullptr;
}

// The read of a book that holds every cell: rows or, reversed, columns of every sheet.
bool ReadWholeBook(TReadState& s, TWorkbook& book)
{
    const TDataFileFormat& format = *s.Format;
    const bool reverse = format.ReverseCell;
    // One record of any sheet fits: no more of it than the largest source column in use is
    // ever picked.
    std::vector<double> record(
        static_cast<std::size_t>(std::max(
            1, std::min(reverse ? book.MaxRowCount() : book.MaxColCount(), s.LargestSourceColumn + 1))),
        SheetNoValue);
    const std::vector<int> nameCells = s.BlockNaming ? BlockNameColumns(format) : std::vector<int>();
    const int firstRecord = std::max(format.DummyLine, 0);
    QString name;
    bool anyRow = false;

    for (int i = 0; i < book.GetSheetCount(); ++i) {
        const TWorksheet* sheet = book.SelectSheet(i);
        if (sheet == nullptr)
            continue;
        const QString sheetName = sheet->GetName();
        const QString sheetKey = s.BaseName + u'[' + sheetName + u']';
        const TRecordsWithCells records(*sheet, reverse);
        // Cells past the largest source column in use are never picked.
        const int perRecord =
            std::min(reverse ? sheet->GetRowCount() : sheet->GetColCount(), s.LargestSourceColumn + 1);
        BeginSheet(s, sheetName, records.Count(), firstRecord);

        int walked = 0;
        for (int r = records.Next(firstRecord); r >= 0; r = records.Next(r + 1)) {
            if ((++walked & 4095) == 0)
                ReadProgress();
            if (reverse) {
                sheet->GetColValues(record.data(), perRecord, r);
                BoxColumnNumbers(*sheet, r, record.data(), perRecord, s.SourceColumns);
            } else {
                ReadBookRow(*sheet, r, record.data(), perRecord);
            }
            const auto recordName = [&]() -> const QString& {
                name.clear();
                for (const int k : nameCells) {
                    if (k < 0 || k >= perRecord)
                        continue;
                    if (!name.isEmpty())
                        name += u',';
                    name += reverse ? sheet->GetCellString(r, k) : sheet->GetCellString(k, r);
                }
                return name;
            };
            if (!PickColumns(record.data(), perRecord, s.ValueBuffer.data(), s.DataColumns,
                             s.SourceColumns.data(), s.Limit)) {
                NoteLeftOutRow(s, s.ValueBuffer.data(), recordName);
                continue;
            }
            if (s.BlockNaming)
                recordName();
            anyRow = true;
            TakeRecord(s, sheetKey, sheetName, name);
        }
        SettleLeftOut(s, sheetKey, sheetName);
    }
    return anyRow;
}

// The read of a book as it streams by: each row goes into its block as soon as the next one
// begins, so the book stores no more than its first rows. The row gives what the read of a
// whole book gives as long as the rows come in order, and as long as no picked or naming
// column lay past every cell the sheet had shown when a row was taken but within the sheet's
// final width (such a column gives "no value" rather than "missing", and names differently).
// Where either fails the stream says so, and the read is done again from the whole book.
class TBookRowStream : public TSheetCellSink
{
public:
    TBookRowStream(TReadState& s, TWorkbook& book)
        : S(s), Book(book), FirstRecord(std::max(s.Format->DummyLine, 0)),
          Width(std::max(0, s.LargestSourceColumn + 1)), Record(static_cast<std::size_t>(Width), SheetNoValue)
    {
        if (s.BlockNaming)
            for (const int k : BlockNameColumns(*s.Format))
                if (k >= 0 && k < Width)
                    NameCells.push_back(k);
        NameTexts.resize(NameCells.size());
        for (int i = 0; i < s.DataColumns; ++i) {
            const int p = s.SourceColumns[static_cast<std::size_t>(i)];
            if (p >= 0 && p < Width)
                Picks.push_back(p);
        }
    }

    void SheetCell(const TWorksheet& sheet, int col, int row, const TSheetCell& cell,
                   const QString* text) override
    {
        if (Broken)
            return;
        if (&sheet != Current)
            Enter(sheet);
        if (row != Row) {
            if (row < Row) {
                Broken = true;
                return;
            }
            Flush(sheet);
            Row = row;
        }
        if (row < FirstRecord || col >= Width)
            return;
        Record[static_cast<std::size_t>(col)] = BookValue(cell);
        for (std::size_t i = 0; i < NameCells.size(); ++i)
            if (NameCells[i] == col)
                NameTexts[i] = sheet.CellText(cell, text);
    }

    void SheetEnd(const TWorksheet& sheet) override
    {
        if (Broken)
            return;
        if (&sheet != Current)
            Enter(sheet);
        Flush(sheet);
        if (UncertainFrom < sheet.GetColCount())
            Broken = true;
        Current = nullptr;
    }

    // After the reading: the sheets that never showed a cell begin too, as blocks of their own.
    void Finish()
    {
        if (!Broken) {
            BeginUpTo(Book.GetSheetCount());
            SettleLeftOut(S, SheetKey, SheetName);
        }
    }

    // Takes back the rows this stream gave to the blocks.
    void Undo()
    {
        for (TDoubleTbl* table : Filled)
            table->DropRows(0);
        Filled.clear();
    }

    // At most, every picked column of every row a number the block keeps.
    int64_t MostBytes(int64_t rows, int64_t cols) const override
    {
        int64_t picked = 0;
        for (const int p : Picks)
            if (p < cols)
                ++picked;
        return rows * picked * int64_t(sizeof(double));
    }

    // The count of a sheet before it is read works out what its block will keep at least: the
    // rows that give two valid values or more (every step-th of them), each with a double for
    // every picked column that holds two different values (a column of one value, a text
    // column among them, is kept as that value). Values that are no number count as one kind,
    // so what is counted never exceeds what is kept. Blocks named by cells split the rows into
    // blocks whose columns may each hold one value: no least is worked out for them.
    void BeginCount() override
    {
        DryRow = -1;
        DryTaken = 0;
        DryBytes = 0;
        DryRecord.assign(Record.size(), SheetNoValue);
        DryFirst.assign(Picks.size(), 0.0);
        DryVaries.assign(Picks.size(), false);
    }

    void CountCell(int col, int row, const TSheetCell& cell) override
    {
        if (S.BlockNaming)
            return;
        if (row != DryRow) {
            DryFlush();
            DryRow = row;
        }
        if (row >= FirstRecord && col >= 0 && col < Width)
            DryRecord[static_cast<std::size_t>(col)] = TWorksheet::CellValue(cell);
    }

    void EndCount() override
    {
        if (!S.BlockNaming)
            DryFlush();
    }

    int64_t CountedBytes() const override { return DryBytes; }

    bool IsBroken() const { return Broken; }
    // A failure of a block's table while the book was read passes on to the read.
    void RethrowTableError() const
    {
        if (TableError)
            std::rethrow_exception(TableError);
    }
    bool AnyRow() const { return Taken; }

private:
    void BeginUpTo(int end)
    {
        for (; Begun < end; ++Begun) {
            const TWorksheet* sheet = Book.Sheet(Begun);
            // The sheet before is done: its left-out values go to its blocks.
            SettleLeftOut(S, SheetKey, SheetName);
            SheetName = sheet != nullptr ? sheet->GetName() : QString();
            SheetKey = S.BaseName + u'[' + SheetName + u']';
            // The number of rows is not known yet: the block grows as they come.
            BeginSheet(S, SheetName, 0, FirstRecord);
            Remember(S.Table);
        }
    }

    void Enter(const TWorksheet& sheet)
    {
        int index = Begun;
        while (index < Book.GetSheetCount() && Book.Sheet(index) != &sheet)
            ++index;
        if (index >= Book.GetSheetCount() || index < Begun - 1) {
            Broken = true;
            return;
        }
        BeginUpTo(index + 1);
        Current = &sheet;
        Row = -1;
        UncertainFrom = INT_MAX;
        Clear();
    }

    void Clear()
    {
        std::fill(Record.begin(), Record.end(), SheetNoValue);
        for (QString& text : NameTexts)
            text.clear();
    }

    void Flush(const TWorksheet& sheet)
    {
        if (Row < FirstRecord || Broken)
            return;
        // What the sheet has shown of its width so far; its final width is at least this.
        const int perRecord = std::min(sheet.GetColCount(), Width);
        const auto recordName = [&]() -> const QString& {
            Name.clear();
            for (std::size_t i = 0; i < NameCells.size(); ++i) {
                const int k = NameCells[i];
                if (k >= perRecord) {
                    UncertainFrom = std::min(UncertainFrom, k);
                    continue;
                }
                if (!Name.isEmpty())
                    Name += u',';
                Name += NameTexts[i];
            }
            return Name;
        };
        if (!PickColumns(Record.data(), perRecord, S.ValueBuffer.data(), S.DataColumns,
                         S.SourceColumns.data(), S.Limit)) {
            // Left out as the whole read leaves it out: a picked column past the width shown so
            // far is no value in either. Its name cells are as uncertain as a kept row's.
            NoteLeftOutRow(S, S.ValueBuffer.data(), recordName);
        } else {
            for (const int p : Picks)
                if (p >= perRecord)
                    UncertainFrom = std::min(UncertainFrom, p);
            recordName();
            Taken = true;
            TDoubleTbl* table = nullptr;
            try {
                table = TakeRecord(S, SheetKey, SheetName, Name);
            } catch (...) {
                // The reader would take any failure for a damaged book; the read says what it was.
                TableError = std::current_exception();
                Broken = true;
                throw;
            }
            if (table != nullptr) {
                Remember(table);
                // What the block holds now beyond what was counted: the cells its table
                // stores (a calculated column without equation stores none).
                if (table != CountedTable) {
                    CountedTable = table;
                    Counted = &Charged[table];
                }
                const std::size_t held = table->StoredCellBytes();
                if (held > *Counted) {
                    Book.ChargeBytes(qint64(held - *Counted));
                    *Counted = held;
                }
            }
        }
        Clear();
    }

    void DryFlush()
    {
        if (DryRow < FirstRecord) {
            DryRow = -1;
            return;
        }
        int valid = 0;
        for (const int p : Picks)
            if (IsValidValue(DryRecord[static_cast<std::size_t>(p)], S.Limit))
                ++valid;
        if (valid > 1) {
            // A value that is no number (a text, an empty cell, one beyond the limit) as one kind.
            const auto kind = [this](double v) {
                return IsValidValue(v, S.Limit) && v != SheetNoValue ? v : SheetNoValue;
            };
            int varying = 0;
            for (std::size_t i = 0; i < Picks.size(); ++i) {
                const double v = kind(DryRecord[static_cast<std::size_t>(Picks[i])]);
                if (DryTaken == 0)
                    DryFirst[i] = v;
                else if (!DryVaries[i] && std::memcmp(&v, &DryFirst[i], sizeof v) != 0)
                    DryVaries[i] = true;
                varying += DryVaries[i] ? 1 : 0;
            }
            ++DryTaken;
            const int64_t rows = DryTaken / std::max<int64_t>(1, S.LineStep.Effective());
            DryBytes = rows * varying * int64_t(sizeof(double));
        }
        for (const int p : Picks)
            DryRecord[static_cast<std::size_t>(p)] = SheetNoValue;
        DryRow = -1;
    }

    void Remember(TDoubleTbl* table)
    {
        if (table != nullptr && (Filled.empty() || Filled.back() != table) &&
            std::find(Filled.begin(), Filled.end(), table) == Filled.end())
            Filled.push_back(table);
    }

    TReadState& S;
    TWorkbook& Book;
    const int FirstRecord;
    // Columns a record can pick from: up to the largest source column in use.
    const int Width;
    std::vector<double> Record;
    std::vector<int> Picks;
    std::vector<int> NameCells;
    std::vector<QString> NameTexts;
    QString Name;
    QString SheetName;
    QString SheetKey;
    const TWorksheet* Current = nullptr;
    int Begun = 0;
    int Row = -1;
    // The first picked or naming column that lay past the sheet's width when a row was taken.
    int UncertainFrom = INT_MAX;
    bool Broken = false;
    bool Taken = false;
    std::vector<TDoubleTbl*> Filled;
    // What each block's table was counted at, and the one of the rows coming now.
    std::unordered_map<const TDoubleTbl*, std::size_t> Charged;
    const TDoubleTbl* CountedTable = nullptr;
    std::size_t* Counted = nullptr;
    std::exception_ptr TableError;
    // The count of a sheet before its reading.
    std::vector<double> DryRecord;
    std::vector<double> DryFirst;
    std::vector<bool> DryVaries;
    int DryRow = -1;
    int64_t DryTaken = 0;
    int64_t DryBytes = 0;
};

// The stream begins a sheet's block, and so replaces what the block held, before it knows that
// the book reads to its end. Until the read ends the replaced tables are set aside, so that a
// book that fails gives the user back the rows of its last read. A read of a file that keeps
// them already, for the whole read, needs no second keeping.
class TKeptBookRead
{
public:
    TKeptBookRead(SelectionServices* selection, bool keptAlready) : Selection(keptAlready ? nullptr : selection)
    {
        if (Selection != nullptr)
            Selection->BeginKeptRead();
    }
    ~TKeptBookRead() { End(true); }
    TKeptBookRead(const TKeptBookRead&) = delete;
    TKeptBookRead& operator=(const TKeptBookRead&) = delete;

    // A book that read stands, rows or none, as a read of the whole book would leave it.
    void End(bool failed)
    {
        if (Selection != nullptr)
            Selection->EndKeptRead(failed, false);
        Selection = nullptr;
    }

private:
    SelectionServices* Selection;
};

// Puts the read back where it stood before the book's first sheet.
void RestartRead(TReadState& s, TDoubleTbl* table)
{
    s.Table = table;
    s.LeftOut.clear();
    s.SeenNames.clear();
    s.PreviousName = QStringLiteral(" ");
    s.LineStep.Count = 0;
}

// A book that cannot be read leaves the blocks as its last read left them and says why. The
// tables the read had begun went with that restore, so the read goes on from the table it
// started with, not from one that no longer exists.
void GiveUp(TReadState& s, TKeptBookRead& kept, TDoubleTbl* tableBefore, const QString& reason)
{
    // A book caught while its program saves it is tried again, without a box in between.
    if (s.Context.Way == TReadWay::Watched)
        throw EReadError(reason.isEmpty() ? UnexplainedBookText() : reason);
    kept.End(true);
    s.GivenUp = true;
    RestartRead(s, tableBefore);
    ReportUnreadableBook(s, reason);
}

} // namespace

void ReadBookSource(TReadState& s)
{
    TDataFileFormat& format = *s.Format;
    TDoubleTbl* const tableBefore = s.Table;
    bool anyRow = false;
    bool read = false;
    QString reason;

    SelectionServices* selection = s.Context.Selection;
    TKeptBookRead kept(selection, s.Context.KeptRead);
    if (!format.ReverseCell) {
        const int firstRow = selection != nullptr ? selection->BlockRowCount() : 1;
        // Whatever an earlier reading held goes first: the stream needs none of it.
        format.Workbook = std::make_unique<TWorkbook>();
        TBookRowStream stream(s, *format.Workbook);
        try {
            read =
                OpenBook(*format.Workbook, s.Path, format.VisibleOnly, reason, TBookOpening::Lean, &stream);
            stream.RethrowTableError();
            if (read)
                stream.Finish();
        } catch (...) {
            stream.Undo();
            throw;
        }
        if (!read) {
            stream.Undo();
            GiveUp(s, kept, tableBefore, reason);
            return;
        }
        if (stream.IsBroken()) {
            // The rows of this book need the whole of it: read it again, every cell kept. The
            // blocks the stream began go, so that the blocks stand in the order the rows give.
            stream.Undo();
            if (selection != nullptr)
                selection->PurgeBlocks(firstRow);
            RestartRead(s, tableBefore);
            read = false;
            format.Workbook = std::make_unique<TWorkbook>();
        } else {
            ReportSkippedCells(s, *format.Workbook);
            anyRow = stream.AnyRow();
        }
    }
    if (!read) {
        // The book held from the last read counts as unchanged within one two-second step of its
        // file date; a watched book, saved again by its program within that step, is read anew.
        if (!format.Workbook || s.Context.Way == TReadWay::Watched)
            format.Workbook = std::make_unique<TWorkbook>();
        TWorkbook& book = *format.Workbook;
        if (!OpenBook(book, s.Path, format.VisibleOnly, reason, TBookOpening::Whole)) {
            GiveUp(s, kept, tableBefore, reason);
            return;
        }
        ReportSkippedCells(s, book);
        anyRow = ReadWholeBook(s, book);
    }
    kept.End(false);
    if (!anyRow)
        s.NoRow =
            format.Workbook->GetSheetCount() == 0
                ? QStringLiteral("No row of data was read: the book holds no sheet to read.")
                : QStringLiteral("No row of data was read: no row of the book's sheets has numbers in two of "
                                 "the data columns or more.");
}
