// Books that are not whole (a copy that broke off, a part gone, a part whose bytes changed),
// opened in the program started as `main` starts it, named on its command line or opened again
// into their project by another process: once all said "If the book is too big, Delete the
// unnecessary sheet…"; now the user reads what is wrong with the file.

#include "tests/app/HostileRun.h"
#include "tests/sheet/BiffBuilder.h"
#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using kvtest::StartOn;
using kvtest::Utf16;

QByteArray SheetOfRows(int rows)
{
    QString xml = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>t</t></is></c>"
                                 "<c r=\"B1\" t=\"inlineStr\"><is><t>volts</t></is></c></row>");
    for (int r = 2; r <= rows; ++r)
        xml += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\"><v>%2</v></c></row>")
                   .arg(r)
                   .arg(r * 1.5);
    return xlsxtest::SheetXml(xml);
}

xlsxtest::TBook Book()
{
    return xlsxtest::MakeBook({{QStringLiteral("Data"), SheetOfRows(300)}});
}

// The same book with its sheet stored and one digit of it changed: well-formed XML whose
// checksum no longer agrees.
QByteArray BookWithAChangedDigit()
{
    QByteArray bytes = Book().ZipStoring(QStringLiteral("xl/worksheets/sheet1.xml"));
    const qsizetype digit = bytes.indexOf("<v>4");
    if (digit > 0)
        bytes[digit + 3] = '7';
    return bytes;
}

// An .xls book's record stream, as older programs wrote it without a compound document, cut
// short where a record ends: it lacks the record that ends its sheet.
QByteArray XlsStreamCutAtARecord(int rows)
{
    biff::Stream s;
    s.bof(0x0010);
    for (int r = 0; r < rows; ++r)
        s.number(r, 0, r + 1).number(r, 1, 1.5 * (r + 1));
    return s.data;
}

// Once the program has begun to say that `said` cannot be read, what it said, the error output
// whole: the export answers only after the box has closed.
QString SaidOf(kvtest::TRunningKurvex& program, const kvtest::TempDir& dir, const QString& said, int answer)
{
    EXPECT_TRUE(program.WaitForStderr(said)) << program.Stderr().toStdString();
    kvtest::ExpectAnExport(program, dir, answer);
    return program.Stderr();
}

void ExpectReason(const QString& said, const char* reason)
{
    EXPECT_TRUE(said.contains(QString::fromUtf8(reason))) << "wanted \"" << reason << "\" in:\n"
                                                          << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("too big"))) << said.toStdString();
}

} // namespace

// A new data file named on the command line: the box (on a screen nobody sees, the error
// output) says what is wrong with the book.
TEST(CutBookRun, ABookThatIsNotWholeSaysWhatIsWrongWithItWhenOpened)
{
    kvtest::TempDir dir;
    const QByteArray sound = Book().Zip();
    xlsxtest::TBook noSheet = Book();
    noSheet.Remove(QStringLiteral("xl/worksheets/sheet1.xml"));
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        const char* Reason;
    } cases[] = {
        {"copy-broke-off.xlsx", sound.left(sound.size() * 2 / 3),
         "The file is cut short: it begins as a zip archive"},
        {"no-sheet.xlsx", noSheet.Zip(), "The part \"xl/worksheets/sheet1.xml\" the book needs is missing"},
        {"changed.xlsx", BookWithAChangedDigit(), "its checksum does not agree"},
        // Two sheets, their parts swapped in the relationships part, as a spreadsheet program
        // wrote the book and a transfer damaged it: once read as the other sheet's data.
        {"changed-relationships.xlsx",
         kvtest::Bytes(kvtest::FixturePath(QStringLiteral("app/books"), QStringLiteral("damaged_rels.xlsx"))),
         "\"xl/_rels/workbook.xml.rels\" of the book: The member's data is damaged (its checksum does not "
         "agree)"},
        {"copy-broke-off.xls", XlsStreamCutAtARecord(200), "The book ends before its last sheet does"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromLatin1(c.Name);
        const QString path = dir.Write(name, c.Bytes);
        kvtest::TRunningKurvex program;
        StartOn(program, {path});
        ExpectReason(SaidOf(program, dir, QStringLiteral("Read error!!  ") + name, 0), c.Reason);
    }
}

// A book drawn in its project, cut short by a copy over it that broke off, opened again by
// another process: the command answers 0, the reason is said, and the page of the good read
// stays.
TEST(CutBookRun, ABookCutShortOpenedAgainIntoItsProjectSaysSo)
{
    kvtest::TempDir dir;
    const QByteArray sound = Book().Zip();
    const QString path = dir.Write(QStringLiteral("logger.xlsx"), sound);
    kvtest::TRunningKurvex program;
    StartOn(program, {path});
    kvtest::ExpectAnExport(program, dir, 1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(sound.left(sound.size() / 2)), sound.size() / 2);
    file.close();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(path)), 0)
        << program.Stderr().toStdString();
    // Said on the status bar, which the error output repeats on one line.
    ExpectReason(SaidOf(program, dir, QStringLiteral("Read error!! logger.xlsx"), 1),
                 "The file is cut short: it begins as a zip archive");
}
