// Arbitrary bytes as one part of a book, straight into the part readers: the first byte picks
// the reader (and the visible-only mode for sheets), the rest is the part. Reaches the XML
// handling without the zip layer's checksums in the way.

#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "sheet/XlsxParts.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const char* part = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    // Odd read sizes cut tokens at every place.
    const qint64 step = 1 + (selector >> 4) * 97;
    size_t pos = 0;
    const TXlsxSource source = [&](char* buffer, qint64 count) {
        const size_t n = std::min<size_t>(size_t(std::min(count, step)), length - pos);
        std::memcpy(buffer, part + pos, n);
        pos += n;
        return qint64(n);
    };
    TWorkbook book;
    switch (selector % 5) {
    case 0: {
        book.ResetSheets();
        TWorksheet* sheet = book.SetCurrentSheet(book.AddSheet(QStringLiteral("F")));
        book.SetSheetTakesCells(true);
        book.AddSharedString(QStringLiteral("s"));
        ReadXlsxSheet(book, source);
        sheet->BuildCellIndex();
        for (int row = 0; row < std::min(sheet->GetRowCount(), 32); ++row)
            for (int col = 0; col < std::min(sheet->GetColCount(), 32); ++col)
                (void)sheet->GetCellString(col, row);
        break;
    }
    case 1:
        ReadXlsxSharedStrings(book, source);
        break;
    case 2:
        ReadXlsxStyles(book, source);
        break;
    case 3: {
        // The same bytes as both the workbook part and its relationships.
        size_t pos2 = 0;
        const TXlsxSource second = [&](char* buffer, qint64 count) {
            const size_t n = std::min<size_t>(size_t(count), length - pos2);
            std::memcpy(buffer, part + pos2, n);
            pos2 += n;
            return qint64(n);
        };
        TXlsxSheetList list;
        ReadXlsxWorkbook(book, source, second, list);
        break;
    }
    case 4: {
        const QString text = QString::fromUtf8(part, qsizetype(std::min<size_t>(length, 256)));
        int row = 0, col = 0;
        ParseCellRef(text, row, col);
        double value = 0;
        IsoToDateTime(text, value);
        (void)ResolveXlsxTarget(text);
        break;
    }
    }
    return 0;
}
