#pragma once

#include "model/NoValue.h"
#include "sheet/ChunkedArray.h"

#include <QString>
#include <QStringList>

#include <climits>
#include <cstdint>
#include <vector>

class TWorkbook;
class TWorksheet;

// One cell as a sheet holds it.
enum class TSheetCellKind : uint8_t
{
    Number,
    Text,
    Bool
};
struct TSheetCell
{
    double Value; // number, or 1.0/0.0 for a boolean
    int32_t Ref;  // number: its format id; text: its shared-string position, -1 for its own text
    TSheetCellKind Kind;
};

// Takes the cells of a book as they are read, for a reading that keeps only the first rows of
// every sheet: what the rest holds reaches the receiver once and is not stored.
class TSheetCellSink
{
public:
    virtual ~TSheetCellSink() = default;
    // A cell in file order, at its place in the sheet. `text` is the cell's own text when it
    // refers to no shared string (it lives only for this call).
    virtual void SheetCell(const TWorksheet& sheet, int col, int row, const TSheetCell& cell,
                           const QString* text) = 0;
    // The sheet has been read to its end (also when its reading broke off).
    virtual void SheetEnd(const TWorksheet& sheet) = 0;

    // A sheet that says its size before its cells: the bytes the receiver would keep at most
    // of rows x cols cells. A sheet that might need more than the book may take is counted
    // before it is read.
    virtual int64_t MostBytes(int64_t rows, int64_t cols) const
    {
        (void)rows;
        (void)cols;
        return 0;
    }
    // That count: the sheet's cells come as SheetCell would get them, and the receiver only
    // works out the bytes it would keep of them at least, and keeps nothing. CountedBytes
    // answers for the cells so far (a lower bound of what the reading will keep).
    virtual void BeginCount() {}
    virtual void CountCell(int col, int row, const TSheetCell& cell)
    {
        (void)col;
        (void)row;
        (void)cell;
    }
    virtual void EndCount() {}
    virtual int64_t CountedBytes() const { return 0; }
};

// The cells and column widths of one sheet. Readers add cells in file order and then build the
// index once; from then on the sheet is only read. Memory grows with the number of cells, not
// with the extent of the sheet, so one cell far out costs no more than one cell at A1.
class TWorksheet
{
public:
    TWorksheet(const QString& name, TWorkbook* owner);
    ~TWorksheet();
    TWorksheet(const TWorksheet&) = delete;
    TWorksheet& operator=(const TWorksheet&) = delete;

    // Filling (readers, before BuildCellIndex). Only rows below the kept-row count are stored;
    // with a sink every cell also goes to it.
    void SetKeptRows(int rows, TSheetCellSink* sink)
    {
        FKeptRows = rows;
        FSink = sink;
    }
    bool KeepsRow(int row) const { return row < FKeptRows; }
    // Whether every cell read is stored, so that the getters answer for the whole sheet.
    bool IsWhole() const { return FKeptRows == INT_MAX; }
    void AddText(int col, int row, const QString& text, int sharedIndex);
    void AddNumber(int col, int row, double value, int formatId);
    void AddBool(int col, int row, bool value);
    // Makes the added cells findable. A later cell at the same place wins over an earlier one.
    // Cells added after this are dropped.
    void BuildCellIndex();
    void FreeCellIndex();
    bool IsIndexed() const { return FIndexed; }

    // Column widths.
    void SetDefColWidth(int width) { FDefColWidth = width; }
    void SetColWidth(int col, int width);
    // The same for the columns first to last; those beyond the widths kept are left out.
    void SetColWidths(int first, int last, int width);
    int GetColWidth(int col) const;
    void DropZeroWidths();
    const std::vector<int32_t>& ColWidths() const { return FColWidths; }

    // Reading (callers, after BuildCellIndex).
    QString GetName() const { return FName; }
    int GetRowCount() const { return FRowCount; }
    int GetColCount() const { return FColCount; }
    bool HasCell(int col, int row) const { return FindCell(col, row) != nullptr; }
    // The cell at a place, null for none.
    const TSheetCell* CellAt(int col, int row) const { return FindCell(col, row); }
    QString GetCellString(int col, int row) const;
    double GetCellValue(int col, int row) const;
    bool GetRowValues(double* values, int count, int row) const;
    bool GetColValues(double* values, int count, int col) const;
    bool GetRowStrings(QStringList& list, int row) const;
    bool GetColStrings(QStringList& list, int col) const;

    // The rows and columns that hold cells, for a walk that costs what the sheet holds rather
    // than its extent: one value far out makes a sheet a million rows long, not a million rows
    // of work. From `row` on, the first row that holds a cell; -1 when none does.
    int NextRowWithCells(int row) const;
    // The number of rows that hold a cell.
    int RowsWithCells() const { return FRowsWithCells; }
    // The columns that hold a cell, ascending.
    std::vector<int> ColumnsWithCells() const;
    // Each cell of the sheet, row by row, as f(col, row, cell).
    template <typename F> void ForEachCell(F&& f) const
    {
        if (!FIndexed)
            return;
        for (size_t i = 0; i < FKeys.Size(); ++i)
            f(int(uint32_t(FKeys[i])), int(FKeys[i] >> 32), FCells[i]);
    }
    // Each cell of a row, in column order, as f(col, cell).
    template <typename F> void ForEachCellInRow(int row, F&& f) const
    {
        if (!FIndexed || row < 0 || row >= FRowCount)
            return;
        size_t i = RowStart(row);
        for (; i < FKeys.Size() && int(FKeys[i] >> 32) == row; ++i)
            f(int(uint32_t(FKeys[i])), FCells[i]);
        FNextRowStart = i;
    }

    // The display text of a number under a number-format id.
    QString FormatNumber(double value, int formatId) const;
    // What a cell shows, and its number (SheetNoValue for a text); `text` is a text cell's own
    // text when it refers to no shared string.
    QString CellText(const TSheetCell& cell, const QString* text = nullptr) const;
    static double CellValue(const TSheetCell& cell)
    {
        return cell.Kind == TSheetCellKind::Text ? SheetNoValue : cell.Value;
    }

    // Bytes held for the cells and their index; lets the benchmark show what a sheet costs.
    size_t MemoryUsed() const;

private:
    using TCell = TSheetCell;
    using TCellKind = TSheetCellKind;

    static uint64_t KeyOf(int col, int row) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }
    void Place(int col, int row, const TCell& cell, const QString* text);
    const TCell* FindCell(int col, int row) const;
    // Position of the first cell whose key is not below key.
    size_t LowerBound(uint64_t key) const;
    // Position of the first cell of a row, or of the row after it when it has none.
    size_t RowStart(int row) const;

    TWorkbook* FOwner;
    QString FName;
    // Cells in the order they were added; after indexing sorted by place, one per place.
    TChunkedArray<TCell> FCells;
    // Row-major key of each cell's place, parallel to FCells.
    TChunkedArray<uint64_t> FKeys;
    bool FIndexed = false;
    // Where the row after the last one read by GetRowValues starts.
    mutable size_t FNextRowStart = 0;
    int FRowCount = 0;
    int FColCount = 0;
    int FRowsWithCells = 0;
    int FDefColWidth = 0;
    int FKeptRows = INT_MAX;
    TSheetCellSink* FSink = nullptr;
    std::vector<int32_t> FColWidths;
};
