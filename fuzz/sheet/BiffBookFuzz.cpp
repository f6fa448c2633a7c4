// Arbitrary bytes as an .xls book: opening and reading every sheet must never crash, hang or
// allocate without bound.

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <unistd.h>

#include "platform/rtl/Exceptions.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path =
        QStringLiteral("%1/kurvex-fuzz-%2.xls").arg(QDir::tempPath()).arg(static_cast<qint64>(getpid()));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    for (bool visibleOnly : {false, true}) {
        TWorkbook book;
        try {
            if (!book.Open(path, visibleOnly))
                continue;
        } catch (const Exception&) {
            continue;
        }
        std::vector<double> values;
        for (int i = 0; i < book.GetSheetCount(); ++i) {
            TWorksheet* sheet = book.SelectSheet(i);
            const int cols = sheet->GetColCount();
            values.assign(static_cast<size_t>(std::min(cols, 4096)) + 1, 0.0);
            // Row counts can be large in a tiny input (one cell far down); sample the rows.
            const int rows = sheet->GetRowCount();
            const int budget = cols > 256 ? 4 : 4096;
            const int step = rows > budget ? rows / budget : 1;
            for (int r = 0; r < rows; r += step) {
                sheet->GetRowValues(values.data(), static_cast<int>(values.size()), r);
                QStringList texts;
                sheet->GetRowStrings(texts, r);
            }
        }
    }
    return 0;
}
