// Arbitrary text as a table pasted from the clipboard: the HTML, XML Spreadsheet and plain
// text readers must never crash, hang or allocate without bound. The first byte chooses the
// reader, the rest is the text (UTF-8, as the clipboard's data is decoded).

#include "common/unreferenced/ClipboardTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    TStringList list;
    try {
        switch (data[0] % 4) {
        case 0:
            ParseHtmlTable(text, list, QStringLiteral("\\n"));
            break;
        case 1:
            ParseXmlSpreadsheet(text, list, QStringLiteral(" "));
            break;
        case 2:
            ParsePlainTable(text, list, QStringLiteral("<br>"));
            break;
        default:
            (void)DecodeHtmlEntities(text);
            (void)GetSsAttribute(text, QStringLiteral("Table"), QStringLiteral("ExpandedRowCount"));
            break;
        }
    } catch (const Exception&) {
        // A row or cell outside the declared table, an index that is no number: refused.
    }
    return 0;
}
