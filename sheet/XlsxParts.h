#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

class TWorkbook;

// The part readers of .xlsx/.xlsm books. Each reads one part as a stream of bytes pulled from
// a source, so no part is ever held whole in memory, and each returns false when the part
// cannot be read (damaged data, not well-formed XML, a document type declaration, a value
// that must be read and cannot). Elements are matched by their local names, so parts written
// with a namespace prefix read the same as those without.

// Gives up to count bytes; 0 at the end of the part; -1 when the bytes cannot be read.
using TXlsxSource = std::function<qint64(char* buffer, qint64 count)>;

// The sheets to read, in book order: names and part names ("xl/worksheets/sheet1.xml") in
// step.
struct TXlsxSheetList
{
    QStringList Names;
    QStringList Parts;
};

// Fills list from the workbook part and its relationships part. Sheets whose relationship is
// not a worksheet (chart sheets, dialog sheets) are passed over, and so are hidden sheets in
// the book's visible-only mode. False also when a sheet refers to a relationship that does not
// exist, since its cells could not be found.
bool ReadXlsxWorkbook(TWorkbook& book, const TXlsxSource& workbookPart, const TXlsxSource& relsPart,
                      TXlsxSheetList& list);

// Replaces the book's shared strings with those of the part.
bool ReadXlsxSharedStrings(TWorkbook& book, const TXlsxSource& part);

// Replaces the book's cell-format map and own number formats with those of the part.
bool ReadXlsxStyles(TWorkbook& book, const TXlsxSource& part);

// Reads one worksheet part into the book's current sheet: column widths, hidden columns and
// rows, and cells. A part that breaks off inside its rows keeps every complete row before the
// break.
bool ReadXlsxSheet(TWorkbook& book, const TXlsxSource& part);

// "B3" -> column 1, row 2. Only upper-case letters count as column letters; false when the
// reference has no letters, lies outside the largest sheet (XFD1048576) or is not of that form.
bool ParseCellRef(QStringView ref, int& row, int& col);

// The part name a relationship target of the workbook part leads to: relative targets are
// resolved against "xl/", absolute ones against the package root, "." and ".." levels and
// percent escapes are resolved. Empty when the target leaves the package.
QString ResolveXlsxTarget(const QString& target);

// An ISO 8601 date, date-time or time ("2024-03-01", "2024-03-01T12:30:00.5Z", "12:30") as
// days since 30 December 1899 with the time of day as the fraction. A zone designator is
// accepted and ignored: the book's clock time is what the cell shows.
bool IsoToDateTime(QStringView text, double& value);
