#pragma once

#include "data/DataReader.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "tests/data/DataFakes.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace kvtest {

// The selection window's block grid and axis table as the reader sees them, kept by the same
// rules as the window: block keys, display names from the format's iniBlockName, tables as
// wide as the axis table, and the purge of empty and "erase" rows added by a read.
class TFakeSelectionModel : public TFakeSelection
{
public:
    struct TBlockRow
    {
        QString Switch = QStringLiteral("on"); // cell 0
        QString Display;                       // cell 1
        QString Key;                           // cell 12
        std::unique_ptr<TDoubleTbl> Table;     // object of cell 12
    };
    // Row 0 is the template row.
    std::vector<TBlockRow> Blocks;
    // Cells 11 and 12 of the data rows of the axis table (rows 5 onward).
    std::vector<std::pair<QString, QString>> DataAxisRows;
    // Section "Block History": the switch cell a block key gets when its row is made.
    std::map<QString, QString> History;
    // Each registration: key and the new-to-this-read flag.
    std::vector<std::pair<QString, bool>> Registrations;
    std::vector<int> PurgeCalls;

    TFakeSelectionModel() { Blocks.resize(1); }

    // Data columns taking source columns 0, 1, ... (cell 12 "0").
    void SetSourceColumns(const std::vector<int>& columns);
    // Data columns of fixed-column text: first and last character of each field.
    void SetFields(const std::vector<std::pair<int, int>>& fields);

    TDoubleTbl* RegisterBlock(const QString& fileText, const QString& fileName, const QString& sheetName,
                              const QString& blockName, bool newToRead) override;
    void PurgeBlocks(int firstRow) override;
    int BlockRowCount() const override { return static_cast<int>(Blocks.size()); }
    int AxisRowCount() const override { return TDoubleTbl::CalcColumns + static_cast<int>(DataAxisRows.size()); }
    QString AxisCell(int col, int row) const override;

    // The row whose key is `key`; null when there is none.
    const TBlockRow* Find(const QString& key) const;
    // The keys of rows 1 onward, in row order.
    QStringList Keys() const;
    // Data column `dataColumn` of every row of the block with that key.
    std::vector<double> Column(const QString& key, int dataColumn) const;
};

class TFakeMainWindowModel : public TFakeMainWindow
{
public:
    bool AutoTitle = false;
    QString Title1;
    QStringList StatusTexts;
    QStringList SplashPaths;
    int HourglassDepth = 0;
    int HourglassBegins = 0;
    // Each removal: the index and how many dialogs had been shown by then.
    std::vector<std::pair<int, int>> Removals;

    void RemoveLoadedDataFile(int index) override;
    bool Title1Auto() const override { return AutoTitle; }
    void SetTitle1(const QString& title) override { Title1 = title; }
    void SetStatusText(const QString& text) override { StatusTexts.append(text); }
    void SetSplashPath(const QString& path) override { SplashPaths.append(path); }
    void BeginHourglass() override
    {
        ++HourglassDepth;
        ++HourglassBegins;
    }
    void EndHourglass() override { --HourglassDepth; }
};

// Installs the two windows, a fresh data-file format and the equation library for one test,
// and takes them away afterwards. The dialog seam starts empty.
class TReaderScope
{
public:
    TFakeSelectionModel Selection;
    TFakeMainWindowModel MainWindow;
    TDataFileFormat Format;

    TReaderScope();
    ~TReaderScope();
    TReaderScope(const TReaderScope&) = delete;
    TReaderScope& operator=(const TReaderScope&) = delete;
};

} // namespace kvtest
