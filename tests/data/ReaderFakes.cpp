/*
 * Puts the real graph model under a test's control and records what a read does to it. The axis
 * setters fill the axis grid with the source columns or character fields to take, so they come
 * before the read. During the read, RegisterBlock and PurgeBlocks log their calls and go through
 * to TGraphModel. Afterwards the lookups lead from a block key to its row, table and values. The
 * scope ties model, main window and format together and resets the dialog seam at both ends.
 */
#include "tests/data/ReaderFakes.h"

#include <new>

#include "common/MessageDlg.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

namespace kvtest {

TReaderModel::TReaderModel(const double* limit, ProjectServices* project, MainWindowServices* main)
    : TGraphModel(project, main)
{
    SetInvalidValueCheck(limit);
    // The library of the built program, as the program's model has it.
    static const TEvaluateEquation library = LoadEquationLibrary();
    // Static, so the library loads once and its address stays valid from one model to the next.
    SetEvaluator(&library);
}

void TReaderModel::SetSourceColumns(const std::vector<int>& columns)
{
    InitAxisGrid();
    for (int c : columns)
        AddAxisColumn(QStringLiteral("c") + QString::number(c), c, 0);
}

void TReaderModel::SetFields(const std::vector<std::pair<int, int>>& fields)
{
    InitAxisGrid();
    for (const auto& [first, last] : fields)
        AddAxisColumn(QStringLiteral("f") + QString::number(first), first, last);
}

void TReaderModel::SetAxisKeys(const std::vector<std::pair<QString, QString>>& keys)
{
    InitAxisGrid();
    for (const auto& [first, last] : keys) {
        AddAxisColumn(QString(), 0, 0);
        // AddAxisColumn takes numbers, so the texts go straight into the cells of the row just
        // added, the last one.
        const int row = StrGridAxis->RowCount() - 1;
        kvtest::Writable(*this, TGraphTable::Axis).SetCells(TAxisRow::SourceCol, row, first);
        kvtest::Writable(*this, TGraphTable::Axis).SetCells(TAxisRow::SourceEnd, row, last);
    }
}

TDoubleTbl* TReaderModel::RegisterBlock(const QString& sourceKey, const QString& fileName,
                                        const QString& sheetName, const QString& blockName, bool fresh)
{
    // Throws before the base call, so no block is touched or logged: with OutOfMemoryAt at 2, two
    // logged registrations pass and the next call throws.
    if (OutOfMemoryAt >= 0 && static_cast<int>(Registrations.size()) == OutOfMemoryAt)
        throw std::bad_alloc();
    TDoubleTbl* table = TGraphModel::RegisterBlock(sourceKey, fileName, sheetName, blockName, fresh);
    for (int r = 1; r < StrGridBlock->RowCount(); ++r) {
        // Logs the key found in the returned table's row, not the one passed in.
        if (BlockTable(r) == table)
            Registrations.emplace_back(StrGridBlock->Cells(TBlockRow::defaultName, r), fresh);
    }
    return table;
}

void TReaderModel::PurgeBlocks(int firstRow)
{
    PurgeCalls.push_back(firstRow);
    TGraphModel::PurgeBlocks(firstRow);
}

QStringList TReaderModel::Keys() const
{
    QStringList keys;
    for (int r = 1; r < StrGridBlock->RowCount(); ++r)
        keys.append(StrGridBlock->Cells(TBlockRow::defaultName, r));
    return keys;
}

const TDoubleTbl* TReaderModel::Table(const QString& key) const
{
    return BlockTable(FindBlock(key));
}

QString TReaderModel::Display(const QString& key) const
{
    const int row = FindBlock(key);
    return row > 0 ? StrGridBlock->Cells(TBlockRow::BlockName, row) : QString();
}

std::vector<double> TReaderModel::Column(const QString& key, int dataColumn) const
{
    std::vector<double> values;
    if (const TDoubleTbl* table = Table(key)) {
        // Data columns start at CalcColumns, so dataColumn 0 reads that table column.
        for (int r = 0; r < table->GetRowCount(); ++r)
            values.push_back(table->GetValue(r, TDoubleTbl::CalcColumns + dataColumn));
    }
    return values;
}

TReaderScope::TReaderScope()
{
    EnsureApp();
    MainWindow.Format = &Format;
    // Replaces the shared library set by the model's constructor; Evaluate is declared before
    // Selection and so outlives it.
    Selection.SetEvaluator(&Evaluate);
    DialogSeam::Reset();
    Format.iniBlockName = QStringLiteral("%FILE%");
    Format.LineStep = 1;
    Format.LineMax = -5000;
    Format.valueType->Clear();
}

TReaderScope::~TReaderScope()
{
    DialogSeam::Reset();
}

} // namespace kvtest
