// Books that are not whole: a copy or download that broke off, a part gone, a part whose bytes
// were damaged. Each is refused with what is wrong with it, never with the advice meant for a
// book too big for memory.

#include "platform/rtl/Exceptions.h"
#include "sheet/Workbook.h"

#include "tests/sheet/BiffBuilder.h"
#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/CompoundFileWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace xlsxtest;

namespace {

QByteArray SheetOfRows(int rows)
{
    QString xml;
    for (int r = 1; r <= rows; ++r)
        xml += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\"><v>%2</v></c></row>")
                   .arg(r)
                   .arg(r * 1.5);
    return SheetXml(xml);
}

// A small sound book as a zip writer of other programs lays it out: its parts in order, each
// with its local header and data, then the central directory and its end record.
QByteArray SoundBook()
{
    return MakeBook({{QStringLiteral("Data"), SheetOfRows(200)}}).Zip();
}

// The same book with the sheet part stored, so one changed digit leaves well-formed XML whose
// checksum no longer agrees.
QByteArray BookWithStoredSheet()
{
    return MakeBook({{QStringLiteral("Data"), SheetOfRows(50)}}).ZipStoring(QStringLiteral("xl/worksheets/sheet1.xml"));
}

// Where the named member's data begins in the archive.
qsizetype MemberData(const QByteArray& zip, const QByteArray& name)
{
    const qsizetype nameAt = zip.indexOf(name);
    const qsizetype header = nameAt < 0 ? -1 : zip.lastIndexOf("PK\x03\x04", nameAt);
    if (header < 0 || header + 30 != nameAt)
        return -1;
    const auto u16 = [&zip](qsizetype at) {
        return int(static_cast<unsigned char>(zip[at])) | int(static_cast<unsigned char>(zip[at + 1])) << 8;
    };
    return header + 30 + u16(header + 26) + u16(header + 28);
}

// The sound book with `part` stored and one letter of it changed: well-formed XML that reads
// as before, whose checksum no longer agrees.
QByteArray BookWithChangedPart(const QString& part)
{
    QByteArray bytes =
        MakeBook({{QStringLiteral("Data"), SheetOfRows(20)}}, {QStringLiteral("t")}).ZipStoring(part);
    const qsizetype data = MemberData(bytes, part.toUtf8());
    const qsizetype letters = data < 0 ? -1 : bytes.indexOf("UTF-8", data);
    if (letters < 0)
        return QByteArray();
    bytes.replace(letters, 5, "utf-8");
    return bytes;
}

QByteArray Without(const QString& part)
{
    TBook book = MakeBook({{QStringLiteral("Data"), SheetOfRows(20)}});
    book.Remove(part);
    return book.Zip();
}

struct TCutCase
{
    const char* Case;
    QByteArray Bytes;
    std::vector<const char*> Said;
};

void ExpectRefusedWithReason(const char* extension, const std::vector<TCutCase>& cases)
{
    for (const TCutCase& c : cases) {
        SCOPED_TRACE(c.Case);
        kvtest::TempDir dir;
        TWorkbook book;
        // A reader says why either in the book or in what it throws, as a reading of the
        // program takes both.
        QString reason;
        try {
            ASSERT_FALSE(
                book.Open(dir.Write(QStringLiteral("cut") + QLatin1String(extension), c.Bytes), false));
            reason = book.FailReason();
        } catch (const Exception& e) {
            reason = e.Message();
        }
        for (const char* said : c.Said)
            EXPECT_TRUE(reason.contains(QString::fromUtf8(said), Qt::CaseInsensitive))
                << "wanted \"" << said << "\" in: " << reason.toStdString();
        EXPECT_FALSE(reason.contains(QStringLiteral("too big"))) << reason.toStdString();
        EXPECT_FALSE(reason.contains(QStringLiteral("memory"))) << reason.toStdString();
    }
}

// A BIFF8 book of one sheet of `rows` rows of two numbers, in a compound document.
QByteArray XlsBook(int rows)
{
    biff::Stream s;
    s.bof(0x0005);
    const qint64 sheet = s.boundSheet(QStringLiteral("Data"), 0, 0);
    s.eof();
    s.patch32(sheet, static_cast<uint32_t>(s.pos()));
    s.bof(0x0010);
    for (int r = 0; r < rows; ++r)
        s.number(r, 0, r + 1).number(r, 1, 1.5 * (r + 1));
    s.eof();
    return s.data;
}

} // namespace

TEST(CutBook, AnXlsxBookThatIsNotWholeSaysWhatIsWrongWithIt)
{
    const QByteArray sound = SoundBook();
    const qsizetype directory = sound.indexOf("PK\x01\x02");
    const qsizetype sheetData = MemberData(sound, "xl/worksheets/sheet1.xml");
    ASSERT_GT(directory, 0);
    ASSERT_GT(sheetData, 0);
    {
        // The fixture itself reads, so each case below fails only by what was done to it.
        kvtest::TempDir dir;
        TWorkbook book;
        ASSERT_TRUE(book.Open(dir.Write(QStringLiteral("sound.xlsx"), sound), false))
            << book.FailReason().toStdString();
    }

    QByteArray stored = BookWithStoredSheet();
    const qsizetype storedSheet = MemberData(stored, "xl/worksheets/sheet1.xml");
    const qsizetype digit = stored.indexOf("<v>4", storedSheet);
    ASSERT_GT(digit, 0);
    stored[digit + 3] = '7';

    QByteArray deflated = sound;
    for (qsizetype k = 0; k < 16; ++k)
        deflated[sheetData + 40 + k] = char(~deflated[sheetData + 40 + k]);

    ExpectRefusedWithReason(
        ".xlsx",
        {
            {"cut inside the sheet's compressed data",
             sound.left((sheetData + directory) / 2),
             {"cut short", "central directory"}},
            {"cut inside the central directory",
             sound.left(directory + 20),
             {"cut short", "central directory"}},
            {"every member whole, the central directory gone",
             sound.left(directory),
             {"cut short", "central directory"}},
            {"cut inside the first local header", sound.left(20), {"cut short"}},
            {"text named as a book", "t,volts\n1,2\n", {"no zip"}},
            {"a zip of no part", kvtest::TZipWriter().Bytes(), {"no part"}},
            {"the workbook part missing",
             Without(QStringLiteral("xl/workbook.xml")),
             {"\"xl/workbook.xml\"", "missing"}},
            {"the sheet part missing",
             Without(QStringLiteral("xl/worksheets/sheet1.xml")),
             {"\"xl/worksheets/sheet1.xml\"", "missing"}},
            {"a stored part whose checksum disagrees", stored, {"\"xl/worksheets/sheet1.xml\"", "checksum"}},
            {"the workbook part's checksum disagrees",
             BookWithChangedPart(QStringLiteral("xl/workbook.xml")),
             {"\"xl/workbook.xml\"", "checksum"}},
            {"the relationships part's checksum disagrees",
             BookWithChangedPart(QStringLiteral("xl/_rels/workbook.xml.rels")),
             {"\"xl/_rels/workbook.xml.rels\"", "checksum"}},
            {"the shared strings part's checksum disagrees",
             BookWithChangedPart(QStringLiteral("xl/sharedStrings.xml")),
             {"\"xl/sharedStrings.xml\"", "checksum"}},
            {"the styles part's checksum disagrees",
             BookWithChangedPart(QStringLiteral("xl/styles.xml")),
             {"\"xl/styles.xml\"", "checksum"}},
            {"a compressed part whose data is damaged",
             deflated,
             {"\"xl/worksheets/sheet1.xml\"", "damaged"}},
        });
}

TEST(CutBook, AnXlsBookThatIsNotWholeSaysWhatIsWrongWithIt)
{
    const QByteArray stream = XlsBook(400);
    const QByteArray sound = kvtest::WriteCompoundFile({{QStringLiteral("Workbook"), stream}});
    {
        kvtest::TempDir dir;
        TWorkbook book;
        ASSERT_TRUE(book.Open(dir.Write(QStringLiteral("sound.xls"), sound), false))
            << book.FailReason().toStdString();
    }
    ExpectRefusedWithReason(
        ".xls",
        {
            {"a compound document cut half way", sound.left(sound.size() / 2), {"cut short"}},
            {"a compound document cut at a sector's end",
             sound.left(sound.size() / 2 / 512 * 512),
             {"cut short"}},
            {"a compound document cut inside its header", sound.left(300), {"too short"}},
            {"a compound document cut inside its signature", sound.left(5), {"cut short"}},
            {"a plain record stream cut inside a record", stream.left(stream.size() / 2 + 3), {"cut short"}},
            {"text named as a book", "t,volts\n1,2\n", {"no Excel book"}},
        });
}
