#include "data/BookSource.h"

#include "common/MessageDlg.h"
#include "common/TempPaths.h"
#include "data/CellValue.h"
#include "data/DataReader.h"
#include "data/ReadState.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <vector>

namespace {

void ReportUnreadableBook(const TReadState& s, const QString& reason)
{
    MainWindowServices* main = GetMainWindowServices();
    ShowMessageDlg(BookReadErrorText(s.Path, reason), mtError, mbOKOnly,
                   main != nullptr ? main->MessageOwner() : nullptr);
    if (main != nullptr)
        main->RemoveLoadedDataFile(s.FileIndex);
}

// Cells the book reader had to leave out: the sound rest is read, and the user learns what is
// missing and where.
void ReportSkippedCells(const TReadState& s, const TWorkbook& book)
{
    const int count = book.SkippedCellCount();
    if (count == 0)
        return;
    QString text = QStringLiteral("%1 cell(s) of the book could not be read and were left out:").arg(count);
    for (const QString& note : book.SkippedCells())
        text += u'\n' + note;
    if (const int rest = count - static_cast<int>(book.SkippedCells().size()); rest > 0)
        text += QStringLiteral("\n... and %1 more.").arg(rest);
    MainWindowServices* main = GetMainWindowServices();
    ShowMessageDlg(ReadErrorText(ExtractFileName(s.Path), text), mtWarning, mbOKOnly,
                   main != nullptr ? main->MessageOwner() : nullptr);
}

} // namespace

bool OpenBook(TWorkbook& book, const QString& path, bool visibleOnly, QString& reason)
{
    reason.clear();
    try {
        if (book.Open(path, visibleOnly))
            return true;
        reason = book.FailReason();
        return false;
    } catch (const Exception& e) {
        reason = e.Message();
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("There is not enough memory for the book.");
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("An unexpected error stopped the reading.");
    }
    return false;
}

void ReadBookSource(TReadState& s)
{
    TDataFileFormat& format = *s.Format;
    // The book held from the last read counts as unchanged within one two-second step of its
    // file date; a watched book, saved again by its program within that step, is read anew.
    if (!format.Workbook || InWatchedRead())
        format.Workbook = std::make_unique<TWorkbook>();
    TWorkbook& book = *format.Workbook;
    QString reason;
    if (!OpenBook(book, s.Path, format.VisibleOnly, reason)) {
        // A book caught while its program saves it is tried again, without a box in between.
        if (InWatchedRead())
            throw EReadError(reason.isEmpty() ? QStringLiteral("The book cannot be read.") : reason);
        ReportUnreadableBook(s, reason);
        return;
    }
    ReportSkippedCells(s, book);

    const bool reverse = format.ReverseCell;
    // One record of any sheet fits: a row is at most the widest sheet, a column at most the
    // longest one.
    std::vector<double> record(
        static_cast<std::size_t>(std::max(1, reverse ? book.MaxRowCount() : book.MaxColCount())),
        SheetNoValue);
    const std::vector<int> nameCells = s.BlockNaming ? BlockNameColumns(format) : std::vector<int>();
    SelectionServices* selection = GetSelectionServices();
    const int firstRecord = std::max(format.DummyLine, 0);
    QString name;
    bool anyRow = false;

    for (int i = 0; i < book.GetSheetCount(); ++i) {
        const TWorksheet* sheet = book.SelectSheet(i);
        if (sheet == nullptr)
            continue;
        const QString sheetName = sheet->GetName();
        const QString sheetKey = s.BaseName + u'[' + sheetName + u']';
        // Block names and the line step start afresh in every sheet.
        s.SeenNames.clear();
        LineStepCount = 0;

        const int records = reverse ? sheet->GetColCount() : sheet->GetRowCount();
        // Cells past the largest source column in use are never picked.
        const int perRecord =
            std::min(reverse ? sheet->GetRowCount() : sheet->GetColCount(), s.LargestSourceColumn + 1);

        if (!s.BlockNaming) {
            RecalcTable(s.Table);
            s.Table = selection != nullptr
                          ? selection->RegisterBlock(sheetKey, s.BaseName, sheetName, QString(), true)
                          : nullptr;
            if (s.Table != nullptr && records > firstRecord) {
                const qint64 step = std::max(LineStepSize, 1);
                s.Table->ReserveRows(static_cast<int>((records - firstRecord + step - 1) / step));
            }
        }
        s.PreviousName = QStringLiteral(" ");

        for (int r = firstRecord; r < records; ++r) {
            if (reverse)
                sheet->GetColValues(record.data(), perRecord, r);
            else
                sheet->GetRowValues(record.data(), perRecord, r);
            if (!PickColumns(record.data(), perRecord, s.ValueBuffer.data(), s.DataColumns,
                             s.SourceColumns.data()))
                continue;
            if (s.BlockNaming) {
                name.clear();
                for (const int k : nameCells) {
                    if (k < 0 || k >= perRecord)
                        continue;
                    if (!name.isEmpty())
                        name += u',';
                    name += reverse ? sheet->GetCellString(r, k) : sheet->GetCellString(k, r);
                }
                s.Table = StartBlock(s.Table, s.PreviousName, NullStringIfEmpty(name), sheetKey, s.BaseName,
                                     sheetName, s.SeenNames);
            }
            anyRow = true;
            if (LineStepTick() && s.Table != nullptr)
                s.Table->AddRow(s.ValueBuffer.data(), s.DataColumns);
        }
    }
    if (!anyRow)
        s.NoRow =
            book.GetSheetCount() == 0
                ? QStringLiteral("No row of data was read: the book holds no sheet to read.")
                : QStringLiteral("No row of data was read: no row of the book's sheets has numbers in two of "
                                 "the data columns or more.");
}
