#pragma once

#include "sheet/XlsxParts.h"

#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace xlsxtest {

// One sheet of a test book: its name, state ("" for a shown sheet) and whole worksheet part.
struct TSheetSpec
{
    TSheetSpec(const QString& name, const QByteArray& xml, const QString& state = QString())
        : Name(name), Xml(xml), State(state)
    {
    }
    QString Name;
    QByteArray Xml;
    QString State;
};

// The parts of a book, kept by name so a test can replace or drop one before saving.
class TBook
{
public:
    void Set(const QString& name, const QByteArray& xml);
    void Remove(const QString& name);
    bool Has(const QString& name) const;
    QByteArray Get(const QString& name) const;
    QByteArray Zip() const;
    // The same with one part stored as it is, not deflated: a digit changed in it leaves
    // well-formed XML whose checksum no longer agrees.
    QByteArray ZipStoring(const QString& stored) const;
    QString Save(const kvtest::TempDir& dir, const QString& fileName = QStringLiteral("book.xlsx")) const;

private:
    std::vector<std::pair<QString, QByteArray>> FParts;
};

// A worksheet part around the given rows (the inside of sheetData) and cols (the inside of a
// cols element; none when empty).
QByteArray SheetXml(const QString& rows, const QString& cols = QString());
// A shared-strings part of plain items.
QByteArray SharedStringsXml(const QStringList& strings);
// A styles part with the cell formats 0 (general), 1 (id 14, a date) and 2 (id 164,
// "yyyy/mm/dd").
QByteArray DefaultStylesXml();
// A book of the given sheets, relationships in the usual relative form.
TBook MakeBook(const std::vector<TSheetSpec>& sheets, const QStringList& sharedStrings = {});

// A part source over bytes, for the part readers.
TXlsxSource MemorySource(const QByteArray& bytes, qint64& position);

} // namespace xlsxtest
