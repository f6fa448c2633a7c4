// Arbitrary bytes as an .xlsx book: written to a file and opened in both modes, then every
// sheet is read back the way the data reader reads it.

#include "fuzz/ScratchFile.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include <QFile>
#include <QString>

#include <vector>

namespace {

QString BookPath()
{
    static const QString path = kvfuzz::ScratchFile(QStringLiteral("book.xlsx"));
    return path;
}

void ReadBack(TWorkbook& book)
{
    const int cols = std::min(book.MaxColCount(), 64);
    std::vector<double> values(size_t(cols) + 1);
    for (int s = 0; s < book.GetSheetCount(); ++s) {
        TWorksheet* sheet = book.SelectSheet(s);
        for (int row = 0; row < std::min(sheet->GetRowCount(), 64); ++row) {
            sheet->GetRowValues(values.data(), cols, row);
            for (int col = 0; col < cols; ++col)
                (void)sheet->GetCellString(col, row);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(BookPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    for (bool visibleOnly : {false, true}) {
        TWorkbook book;
        if (book.Open(BookPath(), visibleOnly))
            ReadBack(book);
    }
    return 0;
}
