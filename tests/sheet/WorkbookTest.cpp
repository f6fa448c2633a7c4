/*
 * Exercises TWorkbook: opening a file through replaceable reader functions, deciding when a book
 * already held can be reused, placing cells around hidden rows and columns, selecting sheets and
 * keeping a byte buffer. The opening tests mostly install TFakeReaders, which swaps the global
 * readers and the cursor hook for its own and undoes this when destroyed. Its read counters, its
 * record of cursors and the names of the sheets it makes then tell whether a reading took place,
 * in which mode and under which cursor. The fake has to be alive during Open, since the installed
 * readers point back to it.
 */
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <stdexcept>
#include <vector>

namespace {

// Records every cursor change; starts as the default arrow.
class TFakeCursor : public TCursorHook
{
public:
    int Cursor = crDefault;
    std::vector<int> Changes;
    int GetCursor() const override { return Cursor; }
    void SetCursor(int cursor) override
    {
        Cursor = cursor;
        // Repeated values are recorded as well. A test that assigns Cursor directly leaves no
        // entry here, so Changes holds just what the code under test did.
        Changes.push_back(cursor);
    }
};

// Stands in for the two book readers while a test runs: each reading makes one indexed sheet
// named after the reader and the visible-only mode, unless the test asks for a failure.
class TFakeReaders
{
public:
    enum class TOutcome
    {
        Succeed,
        Fail,
        Throw
    };
    TOutcome Outcome = TOutcome::Succeed;
    int BiffReads = 0;
    int XlsxReads = 0;
    std::vector<int> CursorDuringRead;

    // FSaved copies the current readers before the body replaces them. The new ones capture this,
    // so the object must stay where it is and live as long as they are installed.
    TFakeReaders() : FSaved(BookReaders())
    {
        SetSheetCursorHook(&Cursor);
        BookReaders().Biff = [this](TWorkbook& book) { return Read(book, BiffReads, "biff"); };
        BookReaders().Xlsx = [this](TWorkbook& book) { return Read(book, XlsxReads, "xlsx"); };
    }
    ~TFakeReaders()
    {
        // Without this, later tests would call lambdas whose object is gone, and the test of the
        // shipped readers would meet a fake. The cursor hook is set to null, not to an earlier
        // hook.
        BookReaders() = FSaved;
        SetSheetCursorHook(nullptr);
    }
    int Reads() const { return BiffReads + XlsxReads; }
    TFakeCursor Cursor;

private:
    bool Read(TWorkbook& book, int& counter, const char* kind)
    {
        // Counted before the outcome is looked at, so a reading that fails or throws counts too.
        ++counter;
        CursorDuringRead.push_back(Cursor.GetCursor());
        // The name carries the reader and the mode, for example "biff-visible", so a test can tell
        // from the sheet alone which reading produced it.
        TWorksheet* sheet = book.SetCurrentSheet(
            book.AddSheet(QString::fromUtf8(kind) + (book.GetVisibleOnlyMode() ? "-visible" : "-all")));
        // Has to come before AddNumberCell, because the book drops cells while this is off.
        book.SetSheetTakesCells(true);
        book.AddNumberCell(0, 0, 1.5, 0);
        // A failing reader breaks off in the middle of its sheet, before the index.
        if (Outcome == TOutcome::Fail)
            return false;
        if (Outcome == TOutcome::Throw)
            throw std::runtime_error("damaged book");
        sheet->BuildCellIndex();
        return true;
    }
    TBookReaders FSaved;
};

void SetModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    // ReadWrite keeps the file's content, and the file must be open for its time to be set. A
    // failed ASSERT here leaves this helper only; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

TEST(Workbook, NeverOpenedBookAnswersEmpty)
{
    TWorkbook book;
    EXPECT_EQ(book.GetSheetCount(), 0);
    EXPECT_EQ(book.SelectSheet(0), nullptr);
    EXPECT_EQ(book.GetSheetName(0), QString());
    EXPECT_EQ(book.MaxColCount(), 0);
    EXPECT_EQ(book.MaxRowCount(), 0);
    EXPECT_TRUE(book.GetSkipHiddenSheets());
}

TEST(Workbook, ExtensionChoosesTheReader)
{
    struct TCase
    {
        const char* Name;
        bool Xlsx;
    };
    // Only the last extension of the file name counts, in any letter case. A further ".bak", a dot
    // in the directory part or a trailing space all lead to the Biff reader, as does a name with
    // no extension. The files need not exist, because the fake readers never look at them.
    const TCase cases[] = {
        {"book.xlsx", true},      {"book.XLSX", true},      {"book.XlsM", true},   {"a.b.xlsm", true},
        {"book.xls", false},      {"book.ods", false},      {"book.csv", false},   {"book", false},
        {"book.xlsx.bak", false}, {"dir.xlsx/book", false}, {"book.xlsx ", false},
    };
    kvtest::TempDir dir;
    for (const TCase& c : cases) {
        TFakeReaders readers;
        TWorkbook book;
        EXPECT_TRUE(book.Open(dir.File(QString::fromUtf8(c.Name)), false)) << c.Name;
        EXPECT_EQ(readers.XlsxReads, c.Xlsx ? 1 : 0) << c.Name;
        EXPECT_EQ(readers.BiffReads, c.Xlsx ? 0 : 1) << c.Name;
    }
}

TEST(Workbook, SameUnchangedFileInSameModeIsNotReadAgain)
{
    kvtest::TempDir dir;
    const QString path = dir.Write(QStringLiteral("book.xls"), "data");
    TFakeReaders readers;
    TWorkbook book;
    ASSERT_TRUE(book.Open(path, false));
    ASSERT_EQ(readers.Reads(), 1);
    TWorksheet* sheet = book.SelectSheet(0);
    ASSERT_NE(sheet, nullptr);
    // Forgets the hourglass of the first reading, so that the check below sees only what the
    // second Open does. An answer from the held book must leave the cursor alone.
    readers.Cursor.Changes.clear();

    EXPECT_TRUE(book.Open(path, false));
    EXPECT_EQ(readers.Reads(), 1);
    EXPECT_EQ(book.SelectSheet(0), sheet);
    EXPECT_EQ(sheet->GetCellValue(0, 0), 1.5);
    EXPECT_TRUE(readers.Cursor.Changes.empty());

    // An empty name stands for the file already held.
    EXPECT_TRUE(book.Open(QString(), false));
    EXPECT_EQ(readers.Reads(), 1);
}

TEST(Workbook, AnotherModeNameOrStampReadsAgain)
{
    kvtest::TempDir dir;
    const QString path = dir.Write(QStringLiteral("Book.xls"), "data");
    // The even second matters: 10 and 11 both halve to 5 and share a step, while 12 gives 6 and
    // starts the next one.
    const QDateTime base(QDate(2024, 3, 15), QTime(13, 30, 10));
    SetModified(path, base);
    TFakeReaders readers;
    TWorkbook book;
    ASSERT_TRUE(book.Open(path, false));

    EXPECT_TRUE(book.Open(QString(), true)); // the held file in the other mode
    EXPECT_EQ(readers.Reads(), 2);
    // One sheet, not two: the sheets of the earlier reading are gone before the new one adds its
    // own.
    EXPECT_EQ(book.GetSheetCount(), 1);
    EXPECT_EQ(book.GetSheetName(0), QStringLiteral("biff-visible"));

    // A write inside the same two-second step goes unnoticed; one beyond it does not.
    SetModified(path, base.addSecs(1));
    EXPECT_TRUE(book.Open(path, true));
    EXPECT_EQ(readers.Reads(), 2);
    SetModified(path, base.addSecs(2));
    EXPECT_TRUE(book.Open(path, true));
    EXPECT_EQ(readers.Reads(), 3);

    // Names are compared with letter case.
    QString other = path;
    other.replace(QStringLiteral("Book.xls"), QStringLiteral("book.xls"));
    // The result is not checked, since on a file system that tells letter case apart no such file
    // exists. What counts is that a reading took place and the new spelling is held.
    book.Open(other, true);
    EXPECT_EQ(readers.Reads(), 4);
    EXPECT_EQ(book.GetFileName(), other);
}

TEST(Workbook, FileStampPacksTheWriteTimeInTwoSecondSteps)
{
    kvtest::TempDir dir;
    const QString path = dir.Write(QStringLiteral("b.xls"), "x");
    struct TCase
    {
        QDateTime Time;
        int32_t Stamp;
    };
    // The stamp has the layout of a DOS date and time: years since 1980 from bit 25, month from
    // bit 21, day from bit 16, hour from bit 11, minute from bit 5, and half the seconds below. So
    // 2024 gives 44 and second 11 gives 5. Unsigned shifts keep the packing defined even where a
    // later year would reach the sign bit. A time before 1980 cannot be packed and gives 0, the
    // same answer as for a missing file.
    const TCase cases[] = {
        {QDateTime(QDate(2024, 3, 15), QTime(13, 30, 11)),
         int32_t((44u << 25) | (3u << 21) | (15u << 16) | (13u << 11) | (30u << 5) | 5u)},
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)), int32_t((1u << 21) | (1u << 16))},
        {QDateTime(QDate(1979, 12, 31), QTime(23, 59, 58)), 0},
    };
    for (const TCase& c : cases) {
        SetModified(path, c.Time);
        EXPECT_EQ(TWorkbook::FileStampOf(path), c.Stamp) << c.Time.toString().toStdString();
    }
    EXPECT_EQ(TWorkbook::FileStampOf(dir.File(QStringLiteral("missing.xls"))), 0);
}

TEST(Workbook, FailedReadingLeavesTheBookClosedAndIsReportedAgain)
{
    kvtest::TempDir dir;
    const QString path = dir.Write(QStringLiteral("bad.xls"), "junk");
    TFakeReaders readers;
    readers.Outcome = TFakeReaders::TOutcome::Fail;
    TWorkbook book;
    EXPECT_FALSE(book.Open(path, false));
    // The fake had already added a sheet with a cell when it failed, so a count of 0 shows that
    // the half-read sheet was thrown away.
    EXPECT_EQ(book.GetSheetCount(), 0);
    EXPECT_EQ(book.SelectSheet(0), nullptr);
    EXPECT_EQ(book.GetFileName(), QString());
    EXPECT_EQ(book.MaxRowCount(), 0);

    // The same untouched file is read again, not answered from a half-read book.
    EXPECT_FALSE(book.Open(path, false));
    EXPECT_EQ(readers.Reads(), 2);
    EXPECT_FALSE(book.Open(QString(), false)); // nothing held: an empty name reads nothing good
    EXPECT_EQ(book.GetSheetCount(), 0);

    // Once the reader succeeds the book is held as usual.
    readers.Outcome = TFakeReaders::TOutcome::Succeed;
    EXPECT_TRUE(book.Open(path, false));
    EXPECT_EQ(book.SelectSheet(0)->GetCellValue(0, 0), 1.5);
}

TEST(Workbook, ReaderExceptionRestoresTheCursorAndReachesTheCaller)
{
    kvtest::TempDir dir;
    const QString path = dir.Write(QStringLiteral("bad.xlsx"), "junk");
    TFakeReaders readers;
    // A value other than the default arrow, so that restoring the earlier cursor can be told from
    // merely setting crDefault.
    readers.Cursor.Cursor = 7;
    readers.Outcome = TFakeReaders::TOutcome::Throw;
    TWorkbook book;
    EXPECT_THROW(book.Open(path, false), std::runtime_error);
    EXPECT_EQ(readers.Cursor.Cursor, 7);
    // Checked before the second Open, which would add another entry.
    EXPECT_EQ(readers.CursorDuringRead, std::vector<int>{crHourGlass});
    EXPECT_EQ(book.GetSheetCount(), 0);
    EXPECT_EQ(book.GetFileName(), QString());
    // The failure is not remembered as a held book: the same file goes to the reader again and
    // throws again.
    EXPECT_THROW(book.Open(path, false), std::runtime_error);
    EXPECT_EQ(readers.Reads(), 2);
}

TEST(Workbook, ReadingShowsTheHourglassAndPutsBackTheCursor)
{
    kvtest::TempDir dir;
    const QString path = dir.Write(QStringLiteral("b.xls"), "x");
    TFakeReaders readers;
    readers.Cursor.Cursor = 3;
    TWorkbook book;
    ASSERT_TRUE(book.Open(path, false));
    EXPECT_EQ(readers.CursorDuringRead, std::vector<int>{crHourGlass});
    // Exactly one change to the hourglass and one back. The starting 3 was assigned directly and
    // so is not in the list.
    EXPECT_EQ(readers.Cursor.Changes, (std::vector<int>{crHourGlass, 3}));
}

TEST(Workbook, DateSystemIsForgottenWhenAnotherBookIsRead)
{
    kvtest::TempDir dir;
    TFakeReaders readers;
    TWorkbook book;
    ASSERT_TRUE(book.Open(dir.File(QStringLiteral("a.xls")), false));
    // Set by hand in place of a reader. If it survived the next reading, that book's day numbers
    // would be counted from the wrong starting day.
    book.SetDate1904(true);
    ASSERT_TRUE(book.Open(dir.File(QStringLiteral("b.xls")), false));
    EXPECT_FALSE(book.GetDate1904());
}

TEST(Workbook, ShippedReadersReportAnUnreadableBook)
{
    kvtest::TempDir dir;
    TWorkbook book;
    // No TFakeReaders here, so the readers the program installs itself run on a one-byte file.
    // They must answer false, not throw, and leave no sheet behind.
    EXPECT_FALSE(book.Open(dir.Write(QStringLiteral("b.xls"), "x"), false));
    EXPECT_FALSE(book.Open(dir.Write(QStringLiteral("b.xlsx"), "x"), false));
    EXPECT_EQ(book.GetSheetCount(), 0);
}

TEST(Workbook, MapVisibleCell)
{
    struct TCase
    {
        bool Takes, VisibleOnly;
        int Col, Row;
        bool Accepted;
        int NewCol, NewRow;
    };
    // With rows 1 and 4 and column 0 hidden, an accepted cell moves up and left by the number of
    // hidden lines before it: column 2, row 5 has one hidden column and two hidden rows before it
    // and becomes 1, 3. A cell on a hidden line is refused, and so is any cell while the sheet
    // takes none. A refusal leaves both numbers as they were.
    const TCase cases[] = {
        {true, false, 7, 3, true, 7, 3}, // hidden lists ignored outside visible-only mode
        {true, true, 2, 5, true, 1, 3},    {true, true, 0, 2, false, 0, 2},  {true, true, 3, 4, false, 3, 4},
        {true, true, 1, 0, true, 0, 0},    {true, true, 5, 3, true, 4, 2},   {true, true, 1, 6, true, 0, 4},
        {false, false, 7, 3, false, 7, 3}, {false, true, 2, 5, false, 2, 5},
    };
    for (const TCase& c : cases) {
        // The mode comes from Open, so a fake reading sets it.
        TWorkbook book;
        TFakeReaders readers;
        kvtest::TempDir dir;
        ASSERT_TRUE(book.Open(dir.File(QStringLiteral("m.xls")), c.VisibleOnly));
        // Has to follow Open, because the fake reading turns this flag on.
        book.SetSheetTakesCells(c.Takes);
        book.HiddenRows() = {1, 4};
        book.HiddenCols() = {0};
        int col = c.Col, row = c.Row;
        EXPECT_EQ(book.MapVisibleCell(col, row), c.Accepted) << c.Col << "," << c.Row;
        EXPECT_EQ(col, c.NewCol);
        EXPECT_EQ(row, c.NewRow);
    }
}

TEST(Workbook, CellOperationsPlaceCellsThroughTheMode)
{
    kvtest::TempDir dir;
    TFakeReaders readers;
    TWorkbook book;
    ASSERT_TRUE(book.Open(dir.File(QStringLiteral("m.xls")), true));
    TWorksheet* sheet = book.SetCurrentSheet(book.AddSheet(QStringLiteral("second")));
    book.SetSheetTakesCells(true);
    book.HiddenRows() = {0};
    book.AddNumberCell(0, 0, 1, 0); // hidden row: dropped
    book.AddNumberCell(1, 1, 2, 0); // lands at row 0
    book.AddTextCell(2, 1, QStringLiteral("t"), -1);
    book.AddBoolCell(3, 2, true);
    book.SetSheetTakesCells(false);
    book.AddNumberCell(4, 4, 9, 0); // after the sheet's end: dropped
    sheet->BuildCellIndex();
    // The kept cells land in rows 0 and 1 and in columns 1 to 3, and the counts are the highest
    // index plus one.
    EXPECT_EQ(sheet->GetRowCount(), 2);
    EXPECT_EQ(sheet->GetColCount(), 4);
    EXPECT_EQ(sheet->GetCellValue(1, 0), 2.0);
    EXPECT_EQ(sheet->GetCellString(2, 0), QStringLiteral("t"));
    EXPECT_EQ(sheet->GetCellValue(3, 1), 1.0);
    EXPECT_EQ(book.MaxRowCount(), 2);
    EXPECT_EQ(book.MaxColCount(), 4);
}

TEST(Workbook, SheetSelection)
{
    TWorkbook book;
    book.ResetSheets();
    book.AddSheet(QStringLiteral("One"));
    TWorksheet* two = book.AddSheet(QStringLiteral("Two"));
    EXPECT_EQ(book.GetSheetCount(), 2);
    EXPECT_EQ(book.GetSheetName(5), QString()); // nothing current yet
    // Adding a sheet does not make it current; this call does, and the loop below relies on it. An
    // index out of range then falls back to the current sheet instead of giving null.
    EXPECT_EQ(book.SelectSheet(1), two);
    for (int index : {-1, 2, INT_MAX, INT_MIN}) {
        EXPECT_EQ(book.SelectSheet(index), two) << index;
        EXPECT_EQ(book.GetSheetName(index), QStringLiteral("Two")) << index;
    }
    EXPECT_EQ(book.GetSheetName(0), QStringLiteral("One"));
    // Asking for a name also selects: GetSheetName(0) above moved the current sheet from Two to
    // One. Code that loops over the names has to select its sheet again afterwards.
    EXPECT_EQ(book.GetCurrentSheet()->GetName(), QStringLiteral("One"));
    book.ResetSheets();
    EXPECT_EQ(book.GetCurrentSheet(), nullptr);
    EXPECT_EQ(book.GetSheetCount(), 0);
}

TEST(Workbook, EnsureBufferAllocatesOnceAndTerminates)
{
    TWorkbook book;
    book.EnsureBuffer(8239);
    uint8_t* first = book.Buffer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(book.BufferSize(), 8239);
    // Index 8239 lies just past the asked size, so the buffer holds one byte more for the
    // terminator. The mark shows that the next call writes the zero again even though it allocates
    // nothing.
    first[8239] = 0xAA;
    book.EnsureBuffer(8239);
    EXPECT_EQ(book.Buffer(), first);
    EXPECT_EQ(book.Buffer()[8239], 0);
    book.Buffer()[100] = 0xAA;
    book.EnsureBuffer(100); // smaller: same buffer, terminated at the asked size
    EXPECT_EQ(book.Buffer(), first);
    EXPECT_EQ(book.BufferSize(), 8239);
    EXPECT_EQ(book.Buffer()[100], 0);
    book.EnsureBuffer(-4); // nonsense size: no write before the buffer
    EXPECT_EQ(book.Buffer()[0], 0);
}

TEST(Workbook, SmallTextHelpers)
{
    // Both ends of the 16-bit range: zero gives a digit, not an empty text, and the top value does
    // not turn negative.
    EXPECT_EQ(UShortToText(0), QStringLiteral("0"));
    EXPECT_EQ(UShortToText(65535), QStringLiteral("65535"));
    EXPECT_EQ(CharToText(QChar(u'A')), QStringLiteral("A"));
}
