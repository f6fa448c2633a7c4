#include "tests/data/ReaderFakes.h"

#include "common/MessageDlg.h"
#include "platform/rtl/StringList.h"
#include "tests/support/TestSupport.h"

namespace kvtest {

void TFakeSelectionModel::SetSourceColumns(const std::vector<int>& columns)
{
    DataAxisRows.clear();
    for (int c : columns)
        DataAxisRows.emplace_back(QString::number(c), QStringLiteral("0"));
}

void TFakeSelectionModel::SetFields(const std::vector<std::pair<int, int>>& fields)
{
    DataAxisRows.clear();
    for (const auto& [first, last] : fields)
        DataAxisRows.emplace_back(QString::number(first), QString::number(last));
}

TDoubleTbl* TFakeSelectionModel::RegisterBlock(const QString& fileText, const QString& fileName,
                                               const QString& sheetName, const QString& blockName, bool newToRead)
{
    const QString name = blockName == QLatin1String("NULL_STRING") ? QString() : blockName;
    QString key = name.isEmpty() ? fileText : fileText + u'(' + name + u')';
    key.remove(u'\n').remove(u'\r').remove(u'\t');
    Registrations.emplace_back(key, newToRead);

    for (std::size_t r = 1; r < Blocks.size(); ++r) {
        if (Blocks[r].Key == key) {
            if (newToRead)
                Blocks[r].Table = std::make_unique<TDoubleTbl>(AxisRowCount());
            return Blocks[r].Table.get();
        }
    }
    TBlockRow row;
    if (auto it = History.find(key); it != History.end())
        row.Switch = it->second;
    const TDataFileFormat* format = ProjectDataFileFormat();
    QString display = format != nullptr ? format->iniBlockName : QString();
    display.replace(QStringLiteral("%FILE%"), fileName, Qt::CaseInsensitive);
    display.replace(QStringLiteral("%SHEET%"), sheetName);
    if (!name.isEmpty())
        display = display.isEmpty() ? name : display + u'(' + name + u')';
    row.Display = display;
    row.Key = key;
    row.Table = std::make_unique<TDoubleTbl>(AxisRowCount());
    Blocks.push_back(std::move(row));
    return Blocks.back().Table.get();
}

void TFakeSelectionModel::PurgeBlocks(int firstRow)
{
    PurgeCalls.push_back(firstRow);
    for (int r = static_cast<int>(Blocks.size()) - 1; r >= std::max(firstRow, 1); --r) {
        const TBlockRow& row = Blocks[static_cast<std::size_t>(r)];
        const bool empty = row.Table->GetRowCount() == 0;
        if (empty || row.Switch == QLatin1String("erase"))
            Blocks.erase(Blocks.begin() + r);
    }
}

QString TFakeSelectionModel::AxisCell(int col, int row) const
{
    const int data = row - TDoubleTbl::CalcColumns;
    if (data < 0 || data >= static_cast<int>(DataAxisRows.size()))
        return QString();
    const auto& cells = DataAxisRows[static_cast<std::size_t>(data)];
    return col == 11 ? cells.first : col == 12 ? cells.second : QString();
}

const TFakeSelectionModel::TBlockRow* TFakeSelectionModel::Find(const QString& key) const
{
    for (std::size_t r = 1; r < Blocks.size(); ++r) {
        if (Blocks[r].Key == key)
            return &Blocks[r];
    }
    return nullptr;
}

QStringList TFakeSelectionModel::Keys() const
{
    QStringList keys;
    for (std::size_t r = 1; r < Blocks.size(); ++r)
        keys.append(Blocks[r].Key);
    return keys;
}

std::vector<double> TFakeSelectionModel::Column(const QString& key, int dataColumn) const
{
    std::vector<double> values;
    if (const TBlockRow* row = Find(key)) {
        for (int r = 0; r < row->Table->GetRowCount(); ++r)
            values.push_back(row->Table->GetValue(r, TDoubleTbl::CalcColumns + dataColumn));
    }
    return values;
}

void TFakeMainWindowModel::RemoveLoadedDataFile(int index)
{
    Removals.emplace_back(index, static_cast<int>(DialogSeam::Shown().size()));
}

TReaderScope::TReaderScope()
{
    EnsureApp();
    SetSelectionServices(&Selection);
    SetMainWindowServices(&MainWindow);
    MainWindow.Format = &Format;
    EvaluateEquation = LoadEquationLibrary();
    DialogSeam::Reset();
    Format.iniBlockName = QStringLiteral("%FILE%");
    Format.LineStep = 1;
    Format.LineMax = -5000;
    Format.valueType->Clear();
}

TReaderScope::~TReaderScope()
{
    SetSelectionServices(nullptr);
    SetMainWindowServices(nullptr);
    EvaluateEquation = nullptr;
    DialogSeam::Reset();
}

} // namespace kvtest
