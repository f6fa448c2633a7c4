/*
 * Builds small XLSX workbooks for tests as lists of named XML parts. MakeBook wires the given
 * sheets into a TBook along with the workbook, relationship, shared string and style parts, and
 * SheetXml can supply the XML for each sheet. A test may then replace or remove parts before Zip,
 * ZipStoring or Save packs what is left. MemorySource serves bytes through a read callback, so a
 * reader can be fed without a file on disk.
 */
#include "tests/sheet/XlsxTestBooks.h"

#include <algorithm>
#include <cstring>

namespace xlsxtest {

void TBook::Set(const QString& name, const QByteArray& xml)
{
    // Replacing in place keeps names unique and the part's position, which is also its order in
    // the archive. Removing a part and setting it again moves it to the end.
    for (auto& part : FParts)
        if (part.first == name) {
            part.second = xml;
            return;
        }
    FParts.emplace_back(name, xml);
}

void TBook::Remove(const QString& name)
{
    FParts.erase(
        std::remove_if(FParts.begin(), FParts.end(), [&name](const auto& p) { return p.first == name; }),
        FParts.end());
}

bool TBook::Has(const QString& name) const
{
    return std::any_of(FParts.begin(), FParts.end(), [&name](const auto& p) { return p.first == name; });
}

// A missing part and a part with no content both give an empty array; Has tells them apart.
QByteArray TBook::Get(const QString& name) const
{
    for (const auto& part : FParts)
        if (part.first == name)
            return part.second;
    return QByteArray();
}

QByteArray TBook::Zip() const
{
    kvtest::TZipWriter zip;
    for (const auto& part : FParts)
        zip.Add(part.first, part.second);
    return zip.Bytes();
}

// Passes false as Add's third argument for the named part and true for the others. A name that
// matches no part gives true throughout.
QByteArray TBook::ZipStoring(const QString& stored) const
{
    kvtest::TZipWriter zip;
    for (const auto& part : FParts)
        zip.Add(part.first, part.second, part.first != stored);
    return zip.Bytes();
}

QString TBook::Save(const kvtest::TempDir& dir, const QString& fileName) const
{
    return dir.Write(fileName, Zip());
}

// Both arguments go in as raw markup, so the caller must escape any text inside them.
QByteArray SheetXml(const QString& rows, const QString& cols)
{
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
    // The schema wants cols ahead of sheetData and does not allow it to be empty, so it is left
    // out when there are no columns.
    if (!cols.isEmpty())
        xml += QStringLiteral("<cols>") + cols + QStringLiteral("</cols>");
    xml += QStringLiteral("<sheetData>") + rows +
           QStringLiteral("</sheetData><pageMargins left=\"0.7\"/></worksheet>");
    return xml.toUtf8();
}

// Cells refer to these strings by zero-based position, so order and duplicates are kept.
QByteArray SharedStringsXml(const QStringList& strings)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                 "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    for (const QString& s : strings)
        xml += QStringLiteral("<si><t>") + s.toHtmlEscaped() + QStringLiteral("</t></si>");
    return (xml + QStringLiteral("</sst>")).toUtf8();
}

// A cell's s attribute indexes cellXfs from zero: 0 is the general format, 1 the built-in date
// format 14, and 2 the custom format 164, yyyy/mm/dd.
QByteArray DefaultStylesXml()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy/mm/dd\"/></numFmts>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"164\"/></cellXfs></styleSheet>");
}

TBook MakeBook(const std::vector<TSheetSpec>& sheets, const QStringList& sharedStrings)
{
    TBook book;
    QString workbook = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>");
    QString rels = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (size_t i = 0; i < sheets.size(); ++i) {
        // One number ties the pieces together: sheets[0] gets sheetId 1 and rId1, whose target
        // worksheets/sheet1.xml, relative to xl/, is the part xl/worksheets/sheet1.xml.
        const QString n = QString::number(i + 1);
        // The three values are filled in by a single arg call, so a sheet name containing text
        // like %2 is not expanded again. An empty State omits the attribute.
        workbook +=
            QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"%3/>")
                .arg(sheets[i].Name.toHtmlEscaped(), n,
                     sheets[i].State.isEmpty() ? QString()
                                               : QStringLiteral(" state=\"%1\"").arg(sheets[i].State));
        rels += QStringLiteral(
                    "<Relationship Id=\"rId%1\" "
                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                    "Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(n);
        book.Set(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n), sheets[i].Xml);
    }
    workbook += QStringLiteral("</sheets></workbook>");
    rels += QStringLiteral("</Relationships>");
    book.Set(QStringLiteral("[Content_Types].xml"), QByteArrayLiteral("<Types/>"));
    book.Set(QStringLiteral("xl/workbook.xml"), workbook.toUtf8());
    book.Set(QStringLiteral("xl/_rels/workbook.xml.rels"), rels.toUtf8());
    book.Set(QStringLiteral("xl/sharedStrings.xml"), SharedStringsXml(sharedStrings));
    book.Set(QStringLiteral("xl/styles.xml"), DefaultStylesXml());
    return book;
}

// The callback holds references to both arguments, so they must outlive it. The caller can read
// position to see how far reading has got.
TXlsxSource MemorySource(const QByteArray& bytes, qint64& position)
{
    position = 0;
    return [&bytes, &position](char* buffer, qint64 count) {
        // Clamps to what remains: with 10 bytes and position 8, a request for 4 copies 2, and the
        // next call returns 0 to signal the end.
        const qint64 n = std::min<qint64>(count, bytes.size() - position);
        std::memcpy(buffer, bytes.constData() + position, size_t(n));
        position += n;
        return n;
    };
}

} // namespace xlsxtest
