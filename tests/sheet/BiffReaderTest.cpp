/*
 * Checks the spreadsheet reader against books put together record by record: a test lays out BIFF
 * records with Stream and Bytes, writes them to a temporary file, opens that through TWorkbook and
 * compares cells, widths, names and counts. The records go either into a named stream of a
 * compound file or straight into a plain file. Builders name a cell as row, column, but the
 * worksheet getters take column, row, so number(20, 0, 9) is checked with GetCellValue(0, 20).
 * Several tests open a second book with the same TWorkbook, which also shows that nothing of the
 * first one survives.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "sheet/BiffReader.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "tests/sheet/BiffBuilder.h"
#include "tests/support/CompoundFileWriter.h"
#include "tests/support/TestSupport.h"

using biff::Bytes;
using biff::Stream;

namespace {

// One sheet for Book8: its entry in the globals and the records of its own substream. The BOF and
// EOF around the body come from Book8, so a body writes neither for the sheet itself.
struct SheetSpec
{
    QString name;
    // 0 is a shown sheet; 1 and 2 are the two hidden states, and the reader leaves out both.
    int visibility = 0;
    int type = 0; // 0 worksheet, 2 chart
    // May be empty: the sheet then consists of its BOF and EOF alone.
    std::function<void(Stream&)> body;
};

// A BIFF8 book: globals (with extra records from `globals`), then one substream per sheet.
QByteArray Book8(const std::vector<SheetSpec>& sheets, const std::function<void(Stream&)>& globals = {},
                 int version = 0x0600)
{
    Stream s;
    // The globals substream comes first, and its records precede the sheet list.
    s.bof(0x0005, version);
    if (globals)
        globals(s);
    // A sheet's entry holds the stream offset of its BOF, which is unknown until the globals are
    // finished. boundSheet returns where that field lies, so that it can be filled in later.
    std::vector<qint64> patches;
    for (const SheetSpec& sh : sheets)
        patches.push_back(s.boundSheet(sh.name, sh.visibility, sh.type, version == 0x0600));
    // The last argument selects the form of the name: Unicode for BIFF8, a byte string in the ANSI
    // code page for BIFF5.
    s.eof();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Must run before the sheet's BOF is written, because s.pos() is then exactly the offset
        // at which that BOF will start.
        s.patch32(patches[i], static_cast<uint32_t>(s.pos()));
        // Any type but 0 gets a chart BOF, so the sheet list and the substream agree on what the
        // sheet is.
        s.bof(sheets[i].type == 0 ? 0x0010 : 0x0020, version);
        if (sheets[i].body)
            sheets[i].body(s);
        s.eof();
    }
    return s.data;
}

// Fixture with one TWorkbook that a test may open several times. Tests that compare two ways of
// opening, or loop over cases, make their own TWorkbook so that a result cannot be left over from
// an earlier Open.
class BiffReader : public testing::Test
{
protected:
    void SetUp() override { SetAnsiCodePageOverride(1252); }
    void TearDown() override { SetAnsiCodePageOverride(0); }

    // The stream name matters to the reader: it looks for "Workbook" or "Book". The counter gives
    // a new file name per call, so a book written earlier in the same test is not overwritten.
    QString WriteBook(const QByteArray& stream, const QString& streamName = QStringLiteral("Workbook"))
    {
        return dir.Write(QStringLiteral("b%1.xls").arg(++counter),
                         kvtest::WriteCompoundFile({{streamName, stream}}));
    }
    // Writes the bytes with no compound file around them, as BIFF2 to BIFF4 files are stored and
    // as damaged or foreign files may look.
    QString WritePlain(const QByteArray& bytes)
    {
        return dir.Write(QStringLiteral("p%1.xls").arg(++counter), bytes);
    }

    // With visibleOnly set, hidden rows and columns are dropped and the following ones move up
    // into their places; without it they stay at their own positions.
    bool Open(const QString& path, bool visibleOnly = false) { return book.Open(path, visibleOnly); }

    // The index counts the sheets that were kept, not the entries in the book. Fetch the sheet
    // again after another Open instead of holding on to the pointer.
    TWorksheet* Sheet(int i) { return book.SelectSheet(i); }

    kvtest::TempDir dir;
    TWorkbook book;
    int counter = 0;
};

// The two low bits of an RK number are flags: bit 0 divides by 100, bit 1 says the upper 30 bits
// are a signed integer. Otherwise those 30 bits are the top of a double whose remaining bits are
// zero.
TEST(DecodeRk, ScaledIntegerAndFloatForms)
{
    const uint32_t one = 0x3FF00000; // upper 32 bits of 1.0
    struct Case
    {
        uint32_t rk;
        double value;
    };
    // Traced: (100 << 2) | 3 is the integer 100 divided by 100, so 1.0. 0xFFFFFFFE has all 30
    // value bits set, so it is -1, which needs a sign-extending shift. The last two are the ends
    // of the 30-bit range, 2^29 - 1 and -2^29.
    for (const Case c : {Case{one, 1.0}, Case{one | 1, 0.01}, Case{(100u << 2) | 2, 100.0},
                         Case{(100u << 2) | 3, 1.0}, Case{0xFFFFFFFEu, -1.0}, Case{0xFFFFFFFFu, -0.01},
                         Case{(536870911u << 2) | 2, 536870911.0}, Case{0x80000002u, -536870912.0}}) {
        EXPECT_DOUBLE_EQ(DecodeRk(c.rk), c.value) << std::hex << c.rk;
    }
    // Scaled values come out as the nearest double to what the book shows, exactly.
    for (const auto& [hundredths, value] : {std::pair{35, 0.35}, std::pair{7, 0.07}, std::pair{-1234567, -12345.67},
                                            std::pair{29, 0.29}}) {
        // EXPECT_EQ, not EXPECT_DOUBLE_EQ, because the latter lets a few units in the last place
        // pass. Dividing by 100 rounds to the nearest double; multiplying by 0.01 may land next to
        // it. The cast to unsigned keeps the shift well defined for the negative value.
        EXPECT_EQ(DecodeRk((static_cast<uint32_t>(hundredths) << 2) | 3), value) << hundredths;
    }
}

TEST_F(BiffReader, Biff8BookWithCellsOfEveryKind)
{
    const QByteArray stream = Book8(
        {{"Data", 0, 0,
          [](Stream& s) {
              // LABELSST first: a LABEL adds its text to the shared strings too.
              s.rec(0x00FD, Bytes().u16(1).u16(0).u16(0).u32(1)); // "b"
              // The table holds two strings, so the valid indexes are 0 and 1. An index equal to
              // the count is the off-by-one case.
              s.rec(0x00FD, Bytes().u16(1).u16(1).u16(0).u32(2)); // index == count: no cell
              s.number(0, 0, 1.5).rk(0, 1, biff::RkInt(7)).label8(0, 2, QStringLiteral("x\u00e9\u4e00"));
              // Row 4, first column 2, then three pairs of format index and RK value. The number
              // of cells has to come from the record's length: trusting the last-column field of
              // 99 would run far past the three pairs.
              s.rec(0x00BD, Bytes()
                                .u16(4)
                                .u16(2)
                                .u16(0)
                                .u32(biff::RkInt(1))
                                .u16(0)
                                .u32(biff::RkInt(2))
                                .u16(0)
                                .u32(biff::RkInt(3))
                                .u16(99));                                // MULRK, last-column field wrong
              // Blank cells carry formatting but no content, so neither BLANK nor MULBLANK may
              // create a cell.
              s.rec(0x0201, Bytes().u16(2).u16(0).u16(0));                // BLANK
              s.rec(0x00BE, Bytes().u16(2).u16(1).u16(0).u16(0).u16(2));  // MULBLANK
              s.rec(0x0205, Bytes().u16(2).u16(3).u16(0).u8(1).u8(0));    // BOOLERR
              // Claims rows 0 to 9, while the next record puts a number in row 20. The cell must
              // still be read and the row count must follow the cells.
              s.rec(0x0200, Bytes().u32(0).u32(10).u16(0).u16(3).u16(0)); // DIMENSIONS: 10 rows
              s.number(20, 0, 9);
          }}},
        [](Stream& g) { g.rec(0x00FC, Bytes().u32(2).u32(2).ustr("a", 2).ustr("b", 2)); });
    ASSERT_TRUE(Open(WriteBook(stream)));
    ASSERT_EQ(book.GetSheetCount(), 1);
    TWorksheet* s = Sheet(0);
    EXPECT_EQ(s->GetName(), "Data");
    EXPECT_DOUBLE_EQ(s->GetCellValue(0, 0), 1.5);
    EXPECT_DOUBLE_EQ(s->GetCellValue(1, 0), 7);
    EXPECT_EQ(s->GetCellString(2, 0), QStringLiteral("x\u00e9\u4e00"));
    EXPECT_DOUBLE_EQ(s->GetCellValue(2, 4), 1);
    EXPECT_DOUBLE_EQ(s->GetCellValue(3, 4), 2);
    EXPECT_DOUBLE_EQ(s->GetCellValue(4, 4), 3);
    // Columns 2, 3 and 4 got the three values; column 5 would exist only if the wrong last-column
    // field had been believed.
    EXPECT_FALSE(s->HasCell(5, 4));
    EXPECT_EQ(s->GetCellString(0, 1), "b");
    EXPECT_FALSE(s->HasCell(1, 1));
    EXPECT_FALSE(s->HasCell(0, 2));
    EXPECT_FALSE(s->HasCell(1, 2));
    // The BOOLERR cell holds TRUE, yet the reader makes no cell of it. A boolean that is a
    // formula's result is treated differently and becomes text, see FormulaResults.
    EXPECT_FALSE(s->HasCell(3, 2));
    EXPECT_DOUBLE_EQ(s->GetCellValue(0, 20), 9);
    // The highest row used is 20, counted from zero, which gives 21 rows and not the 10 of
    // DIMENSIONS.
    EXPECT_EQ(s->GetRowCount(), 21);
}

TEST_F(BiffReader, FindsTheStreamByEitherNameAndPrefersWorkbook)
{
    const QByteArray one = Book8({{"One", 0, 0, [](Stream& s) { s.number(0, 0, 1); }}});
    const QByteArray two = Book8({{"Two", 0, 0, [](Stream& s) { s.number(0, 0, 2); }}}, {}, 0x0500);
    ASSERT_TRUE(Open(WriteBook(two, "Book")));
    EXPECT_EQ(Sheet(0)->GetName(), "Two");
    // "Book" is placed first in the compound file, so taking whichever stream comes first would
    // give sheet "Two".
    const QString both = dir.Write("both.xls", kvtest::WriteCompoundFile({{"Book", two}, {"Workbook", one}}));
    ASSERT_TRUE(Open(both));
    EXPECT_EQ(Sheet(0)->GetName(), "One");
}

TEST_F(BiffReader, FilesThatAreNotBooksReadAsFailures)
{
    const QString word =
        dir.Write("w.xls", kvtest::WriteCompoundFile({{"WordDocument", QByteArray(600, 'x')}}));
    EXPECT_FALSE(Open(word));
    EXPECT_EQ(book.GetSheetCount(), 0);
    EXPECT_FALSE(Open(WritePlain(QByteArray("a,b,c\n1,2,3\n").repeated(50))));
    EXPECT_EQ(book.GetSheetCount(), 0);
    // A zip package (an .ods, or an .xlsx renamed .xls) with a BOF id at an even offset
    // further on: a BIFF stream begins with its BOF, so this is no book.
    QByteArray zip("PK\x03\x04\x14\x00\x00\x00", 8);
    // At offset 8 this reads as record 0x0009 with length 4 and type 0x0010, the same shape as the
    // opening record of a BIFF2 worksheet. A search for a BOF further on would find it and take
    // the file for a book.
    zip += QByteArray("\x09\x00\x04\x00\x00\x00\x10\x00", 8) + QByteArray(200, 'z');
    EXPECT_FALSE(Open(WritePlain(zip)));
    EXPECT_EQ(book.GetSheetCount(), 0);
    // Nothing is copied anywhere for the reading.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"~$Biff_tmp*"}).isEmpty());
    // Content that is no book makes Open return false, but a file that cannot be opened at all
    // throws. Callers have to handle both.
    EXPECT_THROW(Open(dir.Path() + "/missing.xls"), EFileError);
}

TEST_F(BiffReader, Biff2WorksheetFileHasOneSheet)
{
    // BIFF2 has no globals and no sheet list, so the single sheet gets the name "Sheet1". Its cell
    // records carry three attribute bytes where later versions have a two-byte format index, which
    // puts the value one byte further on.
    Stream s;
    s.rec(0x0009, Bytes().u16(2).u16(0x0010));
    s.rec(0x0002, Bytes().u16(0).u16(0).u8(0).u8(0).u8(0).u16(0));     // INTEGER 0
    s.rec(0x0002, Bytes().u16(1).u16(0).u8(0).u8(0).u8(0).u16(65535)); // INTEGER 65535
    // The attribute bytes are nonzero here, and the text is still expected in format 0.
    s.rec(0x0003, Bytes().u16(2).u16(0).u8(0x3F).u8(0x3F).u8(0x3F).f64(2.5));
    // BIFF2 text has a one-byte length and is in the ANSI code page.
    s.rec(0x0004, Bytes().u16(3).u16(0).u8(0).u8(0).u8(0).bstr("caf\u00e9", 1));
    s.eof();
    ASSERT_TRUE(Open(WritePlain(s.data)));
    ASSERT_EQ(book.GetSheetCount(), 1);
    TWorksheet* sh = Sheet(0);
    EXPECT_EQ(sh->GetName(), "Sheet1");
    // INTEGER cells are numbers, so the data reader sees their values.
    EXPECT_DOUBLE_EQ(sh->GetCellValue(0, 0), 0);
    // The field is an unsigned 16-bit number; read as signed, 65535 would become -1.
    EXPECT_DOUBLE_EQ(sh->GetCellValue(0, 1), 65535);
    EXPECT_EQ(sh->GetCellString(0, 1), "65535");
    EXPECT_DOUBLE_EQ(sh->GetCellValue(0, 2), 2.5);
    EXPECT_EQ(sh->GetCellString(0, 2), sh->FormatNumber(2.5, 0));
    EXPECT_EQ(sh->GetCellString(0, 3), QStringLiteral("caf\u00e9"));
}

TEST_F(BiffReader, Biff5NamesAreByteStringsInTheAnsiCodePage)
{
    const QByteArray stream = Book8({{QStringLiteral("R\u00e9sum\u00e9"), 0, 0, {}}}, {}, 0x0500);
    ASSERT_TRUE(Open(WriteBook(stream, "Book")));
    EXPECT_EQ(Sheet(0)->GetName(), QStringLiteral("R\u00e9sum\u00e9"));
}

TEST_F(BiffReader, HiddenAndChartSheetsAreLeftOut)
{
    // Hidden, very hidden and chart sheets stand between and after the shown ones. A reader that
    // skipped their list entries but not their cells would put the 2 of "B" or the 4 of "D" into a
    // neighbour.
    const QByteArray stream = Book8({
        {"A", 0, 0, [](Stream& s) { s.number(0, 0, 1); }},
        {"B", 1, 0, [](Stream& s) { s.number(0, 0, 2).rec(0x0055, Bytes().u16(20)); }},
        {"C", 0, 0, [](Stream& s) { s.number(0, 0, 3); }},
        {"D", 0, 2, [](Stream& s) { s.number(0, 0, 4); }},
        {"E", 2, 0, [](Stream& s) { s.number(0, 0, 5); }},
    });
    // Opened without visibleOnly: hidden sheets are left out in either mode, and the flag affects
    // rows and columns.
    ASSERT_TRUE(Open(WriteBook(stream)));
    ASSERT_EQ(book.GetSheetCount(), 2);
    EXPECT_EQ(Sheet(0)->GetName(), "A");
    // "C" is the third entry in the book but has index 1, since left-out sheets take no index.
    EXPECT_EQ(Sheet(1)->GetName(), "C");
    EXPECT_DOUBLE_EQ(Sheet(0)->GetCellValue(0, 0), 1);
    EXPECT_DOUBLE_EQ(Sheet(1)->GetCellValue(0, 0), 3);
    EXPECT_EQ(Sheet(0)->GetRowCount(), 1);
    EXPECT_EQ(Sheet(1)->GetRowCount(), 1);
}

TEST_F(BiffReader, MoreWorksheetStreamsThanSheetsLeaveFinishedSheetsAlone)
{
    // Two worksheet substreams but only one announced sheet: the second one's cells belong
    // to no sheet and never reach the first, which is finished already.
    Stream s;
    s.bof(0x0005);
    const qint64 p = s.boundSheet("Only", 0, 0);
    s.eof();
    s.patch32(p, static_cast<uint32_t>(s.pos()));
    s.bof(0x0010).number(0, 0, 1).eof();
    // Cell (5, 5) lies outside the first sheet's single cell, so a leak would show both as an
    // extra cell and as six rows instead of one.
    s.bof(0x0010).number(5, 5, 2).eof();
    ASSERT_TRUE(Open(WriteBook(s.data)));
    ASSERT_EQ(book.GetSheetCount(), 1);
    EXPECT_FALSE(Sheet(0)->HasCell(5, 5));
    EXPECT_EQ(Sheet(0)->GetRowCount(), 1);
}

TEST_F(BiffReader, UnreadableBooks)
{
    struct Case
    {
        const char* what;
        QByteArray stream;
    };
    Stream biff4;
    // A BIFF4 workbook opens with a BOF of type 0x0100 and nests its sheets' BOFs inside, hence
    // the two EOFs at the end. The reader refuses this form, though it does read a single BIFF4
    // worksheet.
    biff4.rec(0x0409, Bytes().u16(0).u16(0x0100).u16(0));
    biff4.rec(0x0409, Bytes().u16(0).u16(0x0010).u16(0)).number(0, 0, 1).eof().eof();
    Stream longName;
    // The sheet's name claims 200 characters while the record holds three. Reading on would take
    // bytes of the following records into the name.
    longName.bof(0x0005, 0x0500).rec(0x0085, Bytes().u32(0).u8(0).u8(0).u8(200).latin("abc")).eof();
    const std::vector<Case> cases = {
        {"encrypted", Book8({{"S", 0, 0, [](Stream& s) { s.number(0, 0, 1); }}},
                            [](Stream& g) { g.rec(0x002F, Bytes().u16(1).raw(QByteArray(52, 'k'))); })},
        {"BIFF4 workbook", biff4.data},
        {"byte string past its record", longName.data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The label decides how the case is written, so renaming it would put the BIFF4 bytes into
        // a compound file and test something else.
        const bool plain = std::string(c.what) == "BIFF4 workbook";
        TWorkbook fresh;
        EXPECT_FALSE(fresh.Open(plain ? WritePlain(c.stream) : WriteBook(c.stream, "Book"), false));
        EXPECT_EQ(fresh.GetSheetCount(), 0);
    }
}

// Returns empty bytes if the fixture cannot be opened; no error is raised here.
QByteArray FixtureBytes(const QString& name)
{
    QFile f(kvtest::FixturePath("sheet", name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Records that claim more bytes than the stream holds: the reading ends at the stream's end
// and says the book is cut short; nothing is read as zeros from beyond it.
TEST_F(BiffReader, RecordsPastTheEndOfTheStreamEndTheReading)
{
    struct Case
    {
        const char* what;
        QByteArray stream;
        bool plain;
    };
    Stream sst;
    // The string takes 4 bytes (two of count, one of options, one character), which with the two
    // 32-bit counts makes 12 bytes of record data at the end of the stream.
    sst.bof(0x0005, 0x0600).rec(0x00FC, Bytes().u32(1).u32(0xFF00FCFFu).ustr("a", 2));
    QByteArray sstClaim = sst.data;
    // The record says 64,767 bytes; the stream has a few zeros behind the count.
    sstClaim[sst.data.size() - 14] = char(0xFF);
    sstClaim[sst.data.size() - 13] = char(0xFC);
    Stream cell;
    cell.bof(0x0010, 0x0600);
    // The header announces 14 bytes: row, column and format take 6 and the double 8. Only one byte
    // of the double is there, so the record ends 7 bytes short.
    QByteArray cellCut = cell.data + Bytes().u16(0x0203).u16(14).u16(0).u16(0).u16(0).u8(1).data;
    const std::vector<Case> cases = {
        {"66-byte book of the fuzzer", FixtureBytes("sst_past_stream_end.xls"), true},
        {"shared strings claiming past the end", sstClaim, false},
        {"number cell cut inside its value", cellCut, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWorkbook fresh;
        // A truncated book is reported by an exception with a message, not by the false that means
        // "no book". Returning at all, with either result, is therefore a failure.
        try {
            fresh.Open(c.plain ? WritePlain(c.stream) : WriteBook(c.stream), false);
            ADD_FAILURE() << "read as a book";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "The book ends inside a record: the file is cut short or damaged.");
        }
        // Whatever was read before the exception must be gone, so that a caller who catches it
        // does not find half a book.
        EXPECT_EQ(fresh.GetSheetCount(), 0);
        EXPECT_EQ(fresh.SharedStringCount(), 0);
    }
    // Bytes behind the last record that are too few for a header are padding, as before.
    const QString padded = WritePlain(Book8({{"S", 0, 0, [](Stream& s) { s.number(0, 0, 2); }}}) + "\0\0");
    ASSERT_TRUE(Open(padded));
    EXPECT_DOUBLE_EQ(Sheet(0)->GetCellValue(0, 0), 2);
}

// A book whose sheet refers to shared strings 0 to 3 from column 0 of rows 0 to 3. Row i thus
// shows string i, and references beyond the table test the handling of missing strings.
QByteArray SstWith(const std::function<void(Stream&)>& sst)
{
    return Book8({{"S", 0, 0,
                   [](Stream& s) {
                       for (int i = 0; i < 4; ++i)
                           s.rec(0x00FD, Bytes().u16(i).u16(0).u16(0).u32(static_cast<uint32_t>(i)));
                   }}},
                 sst);
}

TEST_F(BiffReader, SharedStringsAcrossContinueRecords)
{
    struct Case
    {
        const char* what;
        std::function<void(Stream&)> sst;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"8-bit start continued as UTF-16",
         [](Stream& g) {
             // The count says 10 characters, but only four fit here. Options 0 means one byte per
             // character.
             g.rec(0x00FC, Bytes().u32(2).u32(2).u16(10).u8(0).latin("abcd"));
             // A continuation that splits the characters starts with a new option byte. Here it is
             // 1, so the other six characters take two bytes each, and the width has to change in
             // the middle of the string.
             g.rec(0x003C, Bytes().u8(1).utf16(QStringLiteral("ef\u4e00hij")).ustr("next", 2));
         },
         {QStringLiteral("abcdef\u4e00hij"), "next"}},
        {"empty first string",
         [](Stream& g) { g.rec(0x00FC, Bytes().u32(2).u32(2).u16(0).u8(0).ustr("abc", 2)); },
         {"", "abc"}},
        {"runs and extension crossing into a continuation",
         [](Stream& g) {
             // Options 0x0C announce formatting runs and an extension after the text. Two runs of
             // 4 bytes are 8 bytes, of which 5 are here and 3 follow; the 6 extension bytes come
             // after those.
             g.rec(0x00FC,
                   Bytes().u32(2).u32(2).u16(3).u8(0x0C).u16(2).u32(6).latin("xyz").raw(QByteArray(5, 'r')));
             // No option byte stands at the start, because the break falls after the characters.
             // Taking one would shift everything by a byte and spoil "after".
             g.rec(0x003C, Bytes().raw(QByteArray(3, 'r')).raw(QByteArray(6, 'e')).ustr("after", 2));
         },
         {"xyz", "after"}},
        {"count field in the next record",
         [](Stream& g) {
             g.rec(0x00FC, Bytes().u32(2).u32(2).ustr("one", 2).u8(0));
             // Joining the lone 0 byte with the 3 that starts this record would give a count of
             // 0x0300, or 768 characters, instead of 3.
             g.rec(0x003C, Bytes().u16(3).u8(0).latin("two"));
         },
         // The lone byte at the end of the first record is not a count: the string starts in
         // the continuation, with no option byte in front of it there.
         {"one", "two"}},
        {"count claims more strings than the record holds",
         [](Stream& g) {
             // The counts are a claim and not a size to allocate for: the reading has to stop when
             // the record runs out and keep the two strings found.
             g.rec(0x00FC, Bytes().u32(4000000000u).u32(4000000000u).ustr("p", 2).ustr("q", 2));
         },
         {"p", "q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWorkbook fresh;
        ASSERT_TRUE(fresh.Open(WriteBook(SstWith(c.sst)), false));
        TWorksheet* s = fresh.SelectSheet(0);
        for (int i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(s->GetCellString(0, i), c.expected[i]) << i;
        // Needed beside the cell texts: an empty shared string and a missing one may look alike as
        // text, but the count shows that the empty one took its place in the table.
        EXPECT_EQ(fresh.SharedStringCount(), c.expected.size());
    }
}

// Text cells whose shared string is missing are left out, and the book says which: the
// sheet and the cell, the index and how many strings there are.
TEST_F(BiffReader, CellsOfMissingSharedStringsAreNotedAndTheRestIsRead)
{
    TWorkbook fresh;
    // Two strings for four cells: rows 0 and 1 resolve, rows 2 and 3 do not. The notes name cells
    // as a spreadsheet shows them, so column 0, row 2 is A3.
    ASSERT_TRUE(fresh.Open(
        WriteBook(SstWith([](Stream& g) { g.rec(0x00FC, Bytes().u32(2).u32(2).ustr("p", 2).ustr("q", 2)); })),
        false));
    TWorksheet* s = fresh.SelectSheet(0);
    EXPECT_EQ(s->GetCellString(0, 0), "p");
    EXPECT_EQ(s->GetCellString(0, 1), "q");
    EXPECT_FALSE(s->HasCell(0, 2));
    EXPECT_EQ(fresh.SkippedCellCount(), 2);
    EXPECT_EQ(fresh.SkippedCells(),
              QStringList({"Sheet \"S\", cell A3: shared string 2 does not exist (the book has 2)",
                           "Sheet \"S\", cell A4: shared string 3 does not exist (the book has 2)"}));
    // A sound book leaves no note from the one before.
    ASSERT_TRUE(fresh.Open(
        WriteBook(SstWith([](Stream& g) {
            g.rec(0x00FC, Bytes().u32(4).u32(4).ustr("a", 2).ustr("b", 2).ustr("c", 2).ustr("d", 2));
        })),
        false));
    EXPECT_EQ(fresh.SkippedCellCount(), 0);
    EXPECT_TRUE(fresh.SkippedCells().isEmpty());
}

TEST_F(BiffReader, FormatsAndTheXfMap)
{
    // The cells use entries 2, 3 and 4 of the format list below, where only 0 to 3 exist. Entry 4
    // tests the fallback to format 0.
    const QByteArray stream =
        Book8({{"S", 0, 0,
                [](Stream& s) { s.number(0, 0, 40000, 2).number(1, 0, 40000, 3).number(2, 0, 40000, 4); }}},
              [](Stream& g) {
                  g.rec(0x041E, Bytes().u16(164).ustr("yyyy-mm-dd", 2));
                  g.rec(0x041E, Bytes().u16(165).ustr("0.00", 2));
                  // Each XF record gives the format number for its position: 0 and 1 map to 0, 2
                  // to the built-in 14, 3 to the custom 164. Cells store the position and not the
                  // format number, so both steps are needed.
                  for (int f : {0, 0, 14, 164})
                      g.rec(0x00E0, Bytes().u16(0).u16(f).raw(QByteArray(16, '\0')));
              });
    ASSERT_TRUE(Open(WriteBook(stream)));
    ASSERT_EQ(book.NumberFormats().size(), 2u); // 165 too, with no pattern
    EXPECT_EQ(book.NumberFormats()[0].Id, 164);
    TWorksheet* s = Sheet(0);
    EXPECT_EQ(s->GetCellString(0, 0), s->FormatNumber(40000, 14));
    // Makes sure the check above means something: if formats 14 and 0 gave the same text, it would
    // pass without the XF lookup.
    EXPECT_NE(s->GetCellString(0, 0), s->FormatNumber(40000, 0));
    EXPECT_EQ(s->GetCellString(0, 1), s->FormatNumber(40000, 164));
    EXPECT_EQ(s->GetCellString(0, 2), s->FormatNumber(40000, 0));
}

TEST_F(BiffReader, DateSystemOfTheBookIsRecorded)
{
    // Record 0x0022 with value 1 selects the date system that counts from 1904.
    const QByteArray stream = Book8({{"S", 0, 0, [](Stream& s) { s.number(0, 0, 0, 0); }}},
                                    [](Stream& g) { g.rec(0x0022, Bytes().u16(1)); });
    ASSERT_TRUE(Open(WriteBook(stream)));
    EXPECT_TRUE(book.GetDate1904());
}

// A text written in the cell (a label or a formula's text result) keeps its letter case even
// when the shared strings hold it in another.
TEST_F(BiffReader, TextsKeepTheirCase)
{
    const QByteArray stream =
        Book8({{"S", 0, 0,
                [](Stream& s) {
                    s.rec(0x00FD, Bytes().u16(0).u16(0).u16(0).u32(0));
                    s.label8(1, 0, QStringLiteral("ABC"));
                    Bytes text;
                    // A formula's 8-byte result ending in 0xFFFF is not a number; type byte 0 says
                    // the text follows in a STRING record. That record names no cell, so the
                    // reader must remember the formula's row and column until it arrives.
                    text.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF);
                    s.formula(2, 0, text.data);
                    s.rec(0x0207, Bytes().ustr("Abc", 2));
                }}},
              [](Stream& g) { g.rec(0x00FC, Bytes().u32(1).u32(1).ustr("abc", 2)); });
    ASSERT_TRUE(Open(WriteBook(stream)));
    TWorksheet* s = Sheet(0);
    EXPECT_EQ(s->GetCellString(0, 0), "abc");
    // A table that found existing strings without regard to case would return "abc" here.
    EXPECT_EQ(s->GetCellString(0, 1), "ABC");
    EXPECT_EQ(s->GetCellString(0, 2), "Abc");
}

// Date cells of a 1904 book reach the callers as the program's date numbers; plain numbers and
// the texts stay as the book has them.
TEST_F(BiffReader, DateCellsOfA1904BookAreIn1900Numbers)
{
    // The same number twice, once through XF 1 (format 14, a date) and once through XF 0 (plain).
    // Only the date may be shifted.
    const QByteArray stream = Book8({{"S", 0, 0, [](Stream& s) { s.number(0, 0, 43904, 1).number(0, 1, 43904, 0); }}},
                                    [](Stream& g) {
                                        g.rec(0x0022, Bytes().u16(1));
                                        for (int f : {0, 14})
                                            g.rec(0x00E0, Bytes().u16(0).u16(f).raw(QByteArray(16, '\0')));
                                    });
    ASSERT_TRUE(Open(WriteBook(stream)));
    TWorksheet* s = Sheet(0);
    // The two date systems lie 1462 days apart: 43904 + 1462 = 45366. The stored value is changed
    // as well as the formatted text, so callers need not know the book's date system.
    EXPECT_EQ(s->GetCellValue(0, 0), 45366.0);
    EXPECT_EQ(s->GetCellString(0, 0), s->FormatNumber(45366, 14));
    EXPECT_EQ(s->GetCellValue(1, 0), 43904.0);
}

TEST_F(BiffReader, FormulaResults)
{
    // Builds the 8-byte result field of a formula. For results that are no numbers, byte 0 is the
    // type (0 text, 1 boolean, 2 error, 3 empty), byte 2 the boolean or error code, and the last
    // two bytes are 0xFF, a pattern that as a double would be a NaN.
    auto result = [](std::initializer_list<int> bytes) {
        QByteArray b;
        for (int v : bytes)
            b.append(static_cast<char>(v));
        return b;
    };
    Bytes num;
    num.f64(12.25);
    const QByteArray stream =
        Book8({{"S", 0, 0, [&](Stream& s) {
                    s.formula(0, 0, num.data);
                    s.formula(1, 0, result({1, 0, 1, 0, 0, 0, 0xFF, 0xFF}));
                    s.formula(2, 0, result({1, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
                    int row = 3;
                    // Rows 3 to 12 take one error code each, in the order of the list of expected
                    // texts. The last three are not defined codes and must still give a text.
                    for (int code : {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A, 0x01, 0x2B, 0x80})
                        s.formula(row++, 0, result({2, 0, code, 0, 0, 0, 0xFF, 0xFF}));
                    // The text result for row 20 arrives two records later, so the waiting formula
                    // has to outlast the record in between.
                    s.formula(20, 0, result({0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
                    s.rec(0x04BC, Bytes().raw(QByteArray(10, '\0'))); // SHRFMLA between formula and string
                    s.rec(0x0207, Bytes().ustr("abc", 2));
                    s.formula(21, 0, result({3, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
                }}});
    ASSERT_TRUE(Open(WriteBook(stream)));
    TWorksheet* s = Sheet(0);
    EXPECT_DOUBLE_EQ(s->GetCellValue(0, 0), 12.25);
    EXPECT_EQ(s->GetCellString(0, 1), "TRUE");
    EXPECT_EQ(s->GetCellString(0, 2), "FALSE");
    // Booleans from formulas are kept as text, so asking for a number yields the no-value marker
    // and not 1 or 0.
    EXPECT_EQ(s->GetCellValue(0, 1), SheetNoValue);
    EXPECT_EQ(s->GetCellValue(0, 2), SheetNoValue);
    const QStringList errors = {"#NULL!",           "#DIV/0!",         "#VALUE!", "#REF!",
                                "#NAME?",           "#NUM!",           "#N/A!",   "#Undefined Error",
                                "#Undefined Error", "#Undefined Error"};
    for (int i = 0; i < errors.size(); ++i)
        EXPECT_EQ(s->GetCellString(0, 3 + i), errors[i]) << i;
    EXPECT_EQ(s->GetCellString(0, 20), "abc");
    // Type 3 is an empty text: it makes no cell, and no STRING record follows it.
    EXPECT_FALSE(s->HasCell(0, 21));
}

TEST_F(BiffReader, StringWithoutAFormulaIsDropped)
{
    // A STRING record belongs to the formula before it. With none waiting there is no cell to put
    // it in, and the text must not land in (0, 0) or in the shared strings.
    const QByteArray stream =
        Book8({{"S", 0, 0, [](Stream& s) { s.rec(0x0207, Bytes().ustr("lost", 2)).number(3, 3, 1); }}});
    ASSERT_TRUE(Open(WriteBook(stream)));
    EXPECT_EQ(book.SharedStringCount(), 0);
    EXPECT_FALSE(Sheet(0)->HasCell(0, 0));
}

TEST_F(BiffReader, ShortRecordHandlersDoNotLoseTheNextRecord)
{
    // A LABEL whose string is followed by junk inside the record, and an unknown record.
    const QByteArray stream =
        Book8({{"S", 0, 0, [](Stream& s) {
                    // The handler needs only the start of this record. The next one has to be
                    // found from the length in the header and not from where the handler stopped,
                    // or the 20 extra bytes would be read as records.
                    s.rec(0x0204, Bytes().u16(0).u16(0).u16(0).ustr("a", 2).raw(QByteArray(20, 'j')));
                    s.rec(0x1234, Bytes().raw(QByteArray(7, 'z')));
                    s.number(1, 0, 5);
                }}});
    ASSERT_TRUE(Open(WriteBook(stream)));
    EXPECT_EQ(Sheet(0)->GetCellString(0, 0), "a");
    EXPECT_DOUBLE_EQ(Sheet(0)->GetCellValue(0, 1), 5);
}

// Writes a width for columns first to last, both included. Widths are in 1/256 of a character, and
// bit 0 of the options hides the columns. Returns the stream so that calls can be chained.
Stream& ColInfo(Stream& s, int first, int last, int width, bool hidden)
{
    return s.rec(0x007D, Bytes().u16(first).u16(last).u16(width).u16(0).u16(hidden ? 1 : 0).u16(0));
}

TEST_F(BiffReader, ColumnWidthsAndHiddenColumns)
{
    const QByteArray visible = Book8({{"S", 0, 0, [](Stream& s) {
                                           s.rec(0x0055, Bytes().u16(8));
                                           ColInfo(s, 2, 4, 1000, true);
                                           ColInfo(s, 5, 5, 3000, false);
                                           // Column 5 lies behind three hidden columns and moves
                                           // to 5 - 3 = 2 in visible-only mode; column 1 lies
                                           // before them and stays.
                                           s.number(0, 5, 1).number(0, 1, 2);
                                       }}});
    ASSERT_TRUE(Open(WriteBook(visible), true));
    EXPECT_EQ(book.HiddenCols(), (std::vector<int32_t>{2, 3, 4}));
    TWorksheet* s = Sheet(0);
    EXPECT_DOUBLE_EQ(s->GetCellValue(2, 0), 1);
    EXPECT_DOUBLE_EQ(s->GetCellValue(1, 0), 2);
    // The width moves along with its column: 3000 belonged to column 5.
    EXPECT_EQ(s->GetColWidth(2), 3000);

    TWorkbook normal;
    ASSERT_TRUE(normal.Open(WriteBook(visible), false));
    // A hidden column does not report its own 1000 but the default width: 8 * 256 + 341 = 2389.
    EXPECT_EQ(normal.SelectSheet(0)->GetColWidth(3), 2389);
    EXPECT_EQ(normal.SelectSheet(0)->GetColWidth(5), 3000);
    EXPECT_DOUBLE_EQ(normal.SelectSheet(0)->GetCellValue(5, 0), 1);

    const QByteArray noDefault = Book8({{"S", 0, 0, [](Stream& s) { ColInfo(s, 2, 4, 1000, true); }}});
    TWorkbook plain;
    ASSERT_TRUE(plain.Open(WriteBook(noDefault), false));
    // Without a default width record before it, a hidden column falls back to 64.
    EXPECT_EQ(plain.SelectSheet(0)->GetColWidth(2), 64);
}

// A width record over every column a book may name: the columns whose widths are kept take
// it, and the columns around a narrower record keep theirs.
TEST_F(BiffReader, AWidthOverAllColumnsReachesTheLastKept)
{
    const QByteArray stream = Book8({{"S", 0, 0, [](Stream& s) {
                                          // The last column is the largest 16-bit number. Widths
                                          // are kept up to column 16383, so the range has to be
                                          // cut there instead of being refused or written beyond
                                          // the end.
                                          ColInfo(s, 0, 0xFFFF, 1500, false);
                                          ColInfo(s, 3, 4, 700, false);
                                          ColInfo(s, 9, 2, 900, false); // backwards: nothing
                                          s.number(0, 0, 1);
                                      }}});
    ASSERT_TRUE(Open(WriteBook(stream), false));
    TWorksheet* sheet = Sheet(0);
    // Columns 2 and 5 border the narrower record, and 2 and 9 are the ends of the backwards one;
    // each must still have 1500.
    for (const auto& [col, width] : std::vector<std::pair<int, int>>{
             {0, 1500}, {2, 1500}, {3, 700}, {4, 700}, {5, 1500}, {9, 1500}, {16383, 1500}})
        EXPECT_EQ(sheet->GetColWidth(col), width) << col;
}

TEST_F(BiffReader, SheetWithoutDefaultWidthGetsTheStandardWidth)
{
    // No DEFCOLWIDTH: columns without their own width are 8 characters wide, and in
    // visible-only mode the remaining widths stay on their (shifted) columns.
    const QByteArray stream = Book8({{"S", 0, 0, [](Stream& s) {
                                          ColInfo(s, 1, 1, 1000, true);
                                          ColInfo(s, 2, 2, 3000, false);
                                          s.number(0, 2, 1);
                                      }}});
    ASSERT_TRUE(Open(WriteBook(stream), true));
    TWorksheet* visible = Sheet(0);
    EXPECT_EQ(visible->GetColWidth(0), 8 * 256 + 341);
    // Column 1 is hidden and removed, so column 2 with its 3000 takes its place.
    EXPECT_EQ(visible->GetColWidth(1), 3000);
    EXPECT_EQ(visible->GetColWidth(5), 8 * 256 + 341);
    EXPECT_DOUBLE_EQ(visible->GetCellValue(1, 0), 1);

    TWorkbook normal;
    ASSERT_TRUE(normal.Open(WriteBook(stream), false));
    EXPECT_EQ(normal.SelectSheet(0)->GetColWidth(0), 8 * 256 + 341);
    EXPECT_EQ(normal.SelectSheet(0)->GetColWidth(1), 64);  // hidden, before any DEFCOLWIDTH
    EXPECT_EQ(normal.SelectSheet(0)->GetColWidth(2), 3000);
}

TEST_F(BiffReader, HiddenRows)
{
    const QByteArray stream =
        Book8({{"S", 0, 0, [](Stream& s) {
                    // A ROW record for row 1; bit 0x20 of the options hides it.
                    s.rec(0x0208, Bytes().u16(1).u16(0).u16(2).u16(255).u16(0).u16(0).u32(0x20 | 0x100));
                    s.number(0, 0, 10).number(1, 0, 11).number(2, 0, 12);
                }}});
    ASSERT_TRUE(Open(WriteBook(stream), true));
    TWorksheet* s = Sheet(0);
    EXPECT_DOUBLE_EQ(s->GetCellValue(0, 0), 10);
    // Row 2 moves up to row 1, so the 11 of the hidden row must not appear, and two rows are left.
    EXPECT_DOUBLE_EQ(s->GetCellValue(0, 1), 12);
    EXPECT_EQ(s->GetRowCount(), 2);

    TWorkbook normal;
    ASSERT_TRUE(normal.Open(WriteBook(stream), false));
    EXPECT_DOUBLE_EQ(normal.SelectSheet(0)->GetCellValue(0, 1), 11);
}

TEST_F(BiffReader, HiddenFirstSheetLeavesNoTrace)
{
    // The hidden sheet sets a default width, column widths and a hidden row 0. Each would show in
    // the next sheet if it were not reset: a default of 30 characters, a width of 7777, or the
    // loss of the cell in row 0.
    const QByteArray stream = Book8({
        {"Hidden", 1, 0,
         [](Stream& s) {
             s.rec(0x0055, Bytes().u16(30));
             ColInfo(s, 0, 3, 7777, false);
             s.rec(0x0208, Bytes().u16(0).u16(0).u16(2).u16(255).u16(0).u16(0).u32(0x20));
             s.number(0, 0, 1);
         }},
        {"Shown", 0, 0,
         [](Stream& s) {
             s.rec(0x0055, Bytes().u16(10));
             ColInfo(s, 1, 1, 500, false).number(0, 0, 2);
         }},
    });
    ASSERT_TRUE(Open(WriteBook(stream), true));
    ASSERT_EQ(book.GetSheetCount(), 1);
    TWorksheet* s = Sheet(0);
    EXPECT_DOUBLE_EQ(s->GetCellValue(0, 0), 2);
    EXPECT_EQ(s->GetColWidth(0), 10 * 256 + 341);
    EXPECT_EQ(s->GetColWidth(1), 500);
}

TEST_F(BiffReader, ChartInsideAWorksheetChangesNoCells)
{
    const QByteArray stream = Book8({{"S", 0, 0, [](Stream& s) {
                                          s.number(0, 0, 1);
                                          // The embedded chart has its own BOF and EOF. Its
                                          // numbers are chart data: the first would overwrite the
                                          // 1 in (0, 0). Its EOF ends the chart alone, and the
                                          // sheet's own follows from Book8.
                                          s.bof(0x0020).number(0, 0, 99).number(4, 4, 98).eof();
                                      }}});
    ASSERT_TRUE(Open(WriteBook(stream)));
    EXPECT_DOUBLE_EQ(Sheet(0)->GetCellValue(0, 0), 1);
    EXPECT_FALSE(Sheet(0)->HasCell(4, 4));
}

TEST_F(BiffReader, OldHiddenRowsDoNotReachTheNextBook)
{
    const QByteArray hidden =
        Book8({{"S", 0, 0, [](Stream& s) {
                    s.rec(0x0208, Bytes().u16(0).u16(0).u16(2).u16(255).u16(0).u16(0).u32(0x20));
                    s.number(1, 0, 1);
                }}});
    // Leaves row 0 hidden in the reader's state; the same TWorkbook then opens a file of another
    // version, whose only cell is in row 0. If the old state remained, that cell would be dropped.
    ASSERT_TRUE(Open(WriteBook(hidden), true));
    Stream biff4;
    // A single BIFF4 worksheet has no globals substream, so resetting must not depend on reading
    // one.
    biff4.rec(0x0409, Bytes().u16(0).u16(0x0010).u16(0)).number(0, 0, 3).eof();
    ASSERT_TRUE(Open(WritePlain(biff4.data), true));
    EXPECT_DOUBLE_EQ(Sheet(0)->GetCellValue(0, 0), 3);
}

TEST_F(BiffReader, BookWrittenByAnotherProgram)
{
    // A book written by an independent BIFF8 writer: cells, dates, hidden sheet, hidden
    // column and width.
    const QString path = dir.File("xlwt.xls");
    const QString script = QStringLiteral(
        "import sys, xlwt, datetime\n"
        "b = xlwt.Workbook()\n"
        "s = b.add_sheet('First')\n"
        "s.write(0, 0, 'name'); s.write(0, 1, 'value')\n"
        "for i in range(1, 50): s.write(i, 0, 'r%d' % i); s.write(i, 1, i * 1.5)\n"
        "s.write(50, 1, 123456789)\n"
        "s.write(51, 1, datetime.date(2020, 2, 29), xlwt.easyxf(num_format_str='yyyy-mm-dd'))\n"
        "s.col(3).width = 5000\n"
        "s.col(2).hidden = True\n"
        "s.write(0, 3, 'wide')\n"
        "h = b.add_sheet('Secret'); h.write(0, 0, 'hidden'); h.visibility = 1\n"
        "t = b.add_sheet('Third'); t.write(2, 2, 7)\n"
        "b.save(sys.argv[1])\n");
    QProcess py;
    // With -c, the first argument after the script is sys.argv[1], the path the script saves to.
    py.start("/usr/bin/python3", {"-c", script, path});
    // Python that cannot be started or does not finish in time fails the test. A script that runs
    // but exits with an error, as when xlwt cannot be imported, skips it below.
    ASSERT_TRUE(py.waitForFinished(kvtest::CeilingMs));
    if (py.exitCode() != 0)
        GTEST_SKIP() << "python3-xlwt is not installed: " << py.readAllStandardError().toStdString();
    ASSERT_TRUE(Open(path));
    ASSERT_EQ(book.GetSheetCount(), 2);
    TWorksheet* s = Sheet(0);
    EXPECT_EQ(s->GetName(), "First");
    EXPECT_EQ(s->GetCellString(0, 0), "name");
    EXPECT_EQ(s->GetCellString(0, 49), "r49");
    // The script writes i * 1.5 in row i, so row 49 holds 73.5.
    EXPECT_DOUBLE_EQ(s->GetCellValue(1, 49), 73.5);
    EXPECT_DOUBLE_EQ(s->GetCellValue(1, 50), 123456789);
    EXPECT_DOUBLE_EQ(s->GetCellValue(1, 51), 43890); // 2020-02-29
    EXPECT_EQ(s->GetColWidth(3), 5000);
    // "Secret" lies between the two, is hidden and takes no index.
    EXPECT_EQ(Sheet(1)->GetName(), "Third");
    EXPECT_DOUBLE_EQ(Sheet(1)->GetCellValue(2, 2), 7);

    TWorkbook visible;
    ASSERT_TRUE(visible.Open(path, true));
    // Column 2 is hidden: "wide" moves from column 3 to column 2.
    EXPECT_EQ(visible.SelectSheet(0)->GetCellString(2, 0), "wide");
}

} // namespace
