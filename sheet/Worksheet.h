#pragma once

#include "sheet/ChunkedArray.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TWorkbook;

// What the value getters give for a place without a number: no cell, or a text cell.
constexpr double SheetNoValue = 1e308;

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

    // Filling (readers, before BuildCellIndex).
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
    int GetColWidth(int col) const;
    void DropZeroWidths();
    const std::vector<int32_t>& ColWidths() const { return FColWidths; }

    // Reading (callers, after BuildCellIndex).
    QString GetName() const { return FName; }
    int GetRowCount() const { return FRowCount; }
    int GetColCount() const { return FColCount; }
    bool HasCell(int col, int row) const { return FindCell(col, row) != nullptr; }
    QString GetCellString(int col, int row) const;
    double GetCellValue(int col, int row) const;
    bool GetRowValues(double* values, int count, int row) const;
    bool GetColValues(double* values, int count, int col) const;
    bool GetRowStrings(QStringList& list, int row) const;
    bool GetColStrings(QStringList& list, int col) const;

    // The display text of a number under a number-format id.
    QString FormatNumber(double value, int formatId) const;

    // Bytes held for the cells and their index; lets the benchmark show what a sheet costs.
    size_t MemoryUsed() const;

private:
    enum class TCellKind : uint8_t
    {
        Number,
        Text,
        Bool
    };
    struct TCell
    {
        double Value; // number, or 1.0/0.0 for a boolean
        int32_t Ref;  // number: its format id; text: its shared-string position
        TCellKind Kind;
    };

    static uint64_t KeyOf(int col, int row) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }
    bool AddCellPos(int col, int row);
    const TCell* FindCell(int col, int row) const;
    // Position of the first cell whose key is not below key.
    size_t LowerBound(uint64_t key) const;
    // Position of the first cell of a row, or of the row after it when it has none.
    size_t RowStart(int row) const;
    QString CellText(const TCell& cell) const;
    static double CellValue(const TCell& cell);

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
    int FDefColWidth = 0;
    std::vector<int32_t> FColWidths;
};
