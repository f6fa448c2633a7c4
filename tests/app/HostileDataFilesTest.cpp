// Data files that cost more than they hold, or give nothing, opened by the program started as
// `main` starts it: each case ends with its reason on the error output of a program nobody sees
// (where its boxes go), within its memory bound, and with the program still answering a remote
// export.

#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/CompoundFileWriter.h"
#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

using kvtest::ExpectAnExport;
using kvtest::StartOn;
using kvtest::Utf16;

// The bound of a file: twice its size or 256 MiB, whichever is larger.
qint64 Bound(qint64 size)
{
    return std::max<qint64>(2 * size, qint64(256) << 20);
}

// The program started on `path` draws it (an export answers 1), says no error, and holds no more
// than the bound of the file.
void ExpectDrawnWithinBound(const kvtest::TempDir& dir, const QString& path)
{
    kvtest::TRunningKurvex program;
    StartOn(program, {path});
    ExpectAnExport(program, dir, 1);
    EXPECT_FALSE(program.Stderr().contains(QStringLiteral("Error"))) << program.Stderr().toStdString();
    if (kvtest::MemoryMeasured) {
        EXPECT_LE(program.PeakMemory(), Bound(QFileInfo(path).size()));
    }
}

// Appends `count` copies of `piece` to the file, a mebibyte at a time.
void AppendRepeated(const QString& path, const QByteArray& piece, qint64 count)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    const qint64 perChunk = std::max<qint64>(1, (1 << 20) / piece.size());
    const QByteArray chunk = piece.repeated(static_cast<qsizetype>(perChunk));
    for (qint64 done = 0; done < count; done += perChunk)
        ASSERT_EQ(file.write(done + perChunk <= count ? chunk
                                                      : piece.repeated(static_cast<qsizetype>(count - done))),
                  std::min(perChunk, count - done) * piece.size());
}

} // namespace

// A comma-separated file whose second line is a gigabyte of "1,": once held whole and cut into
// cells for half a minute and 2 GB, with no word; now refused at the longest line a read takes,
// said, and the program goes on within the bound of a small file.
TEST(HostileDataFiles, ALineOfAGigabyteIsRefusedWithItsReason)
{
    kvtest::TempDir dir;
    const QString path = dir.Write(QStringLiteral("long.csv"), "a,b\n");
    AppendRepeated(path, "1,", qint64(1) << 29);
    AppendRepeated(path, "\n1,2\n", 1);
    kvtest::TRunningKurvex program;
    StartOn(program, {path});
    EXPECT_TRUE(program.WaitForStderr(
        QStringLiteral("Read error!!  long.csv\n\nA line of the file is longer than 64 MiB")))
        << program.Stderr().toStdString();
    ExpectAnExport(program, dir, 0);
    if (kvtest::MemoryMeasured) {
        EXPECT_LE(program.PeakMemory(), Bound(0));
    }
    QFile::remove(path);
}

// Text that is not held as plain bytes: an ISO-2022-JP file of long lines, and a UTF-8 file
// whose one line is 200 MiB of non-ASCII text. Each was once decoded whole beside its bytes (the
// line only to be refused then); now the first is read and drawn and the second refused with
// its reason, each within the bound of its file.
TEST(HostileDataFiles, EncodedTextCostsNoDecodedCopyBesideItsBytes)
{
    kvtest::TempDir dir;
    // Remarks in kanji that give no row: the file is large, what it holds is small.
    const QByteArray remark = "# \x1B$B" + QByteArray("0!").repeated(200) + "\x1B(B\r\n";
    QByteArray text = "t,v\r\n" + remark;
    for (int i = 0; i < 200; ++i)
        text += QByteArray::number(i) + "," + QByteArray::number(i % 17) + "\r\n";
    const QString jis = dir.Write(QStringLiteral("jis.csv"), text);
    AppendRepeated(jis, remark, (qint64(160) << 20) / remark.size());
    const QString longLine = dir.Write(QStringLiteral("long-utf8.csv"), "a,b\n1,2\n");
    AppendRepeated(longLine, "\xC3\xA9,", qint64(200) << 20 >> 1); // 200 MiB of "é,"
    AppendRepeated(longLine, "\n3,4\n", 1);
    const struct
    {
        QString Path;
        int Answer;
        const char* Says;
    } cases[] = {
        {jis, 1, nullptr},
        {longLine, 0, "A line of the file is longer than 64 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        kvtest::TRunningKurvex program;
        StartOn(program, {c.Path});
        if (c.Says != nullptr) {
            EXPECT_TRUE(program.WaitForStderr(QString::fromLatin1(c.Says))) << program.Stderr().toStdString();
        }
        ExpectAnExport(program, dir, c.Answer);
        const qint64 size = QFileInfo(c.Path).size();
        if (kvtest::MemoryMeasured) {
            EXPECT_LE(program.PeakMemory(), Bound(size))
                << "peak " << (program.PeakMemory() >> 20) << " MiB of a file of " << (size >> 20) << " MiB";
        }
        QFile::remove(c.Path);
    }
}

// The sample project over a station file of 128 MiB whose station names are not ASCII ("Ω-1"
// .. "Ω-8"): once read the long way, the whole text held with a table of its lines beside the
// values (some 340 MiB at its peak); now read from its bytes, drawn within its bound.
TEST(HostileDataFiles, AStationFileOfNamesThatAreNotAsciiIsDrawnWithinItsBound)
{
    kvtest::TempDir dir;
    const QString project = kvtest::CopySamples(dir);
    ASSERT_FALSE(project.isEmpty());
    const QString path = dir.File(QStringLiteral("weather.csv"));
    QByteArray chunk;
    for (int i = 0; i < 24000; ++i)
        chunk += "\xCE\xA9-" + QByteArray::number(i / 3000 + 1) + ",2024-05-01 " +
                 QByteArray::number(i / 60 % 24).rightJustified(2, '0') + ":" +
                 QByteArray::number(i % 60).rightJustified(2, '0') + "," + QByteArray::number(i % 97 * 0.25) +
                 "," + QByteArray::number(40 + i % 50) + "," + QByteArray::number(1000 + i % 23) + ".5\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(file.write("Station,Time,Temperature,Humidity,Pressure\n"), 0);
    }
    AppendRepeated(path, chunk, (qint64(128) << 20) / chunk.size());
    kvtest::TRunningKurvex program;
    StartOn(program, {project});
    ExpectAnExport(program, dir, 1);
    EXPECT_FALSE(program.Stderr().contains(QStringLiteral("Error"))) << program.Stderr().toStdString();
    if (kvtest::MemoryMeasured) {
        EXPECT_LE(program.PeakMemory(), Bound(QFileInfo(path).size()))
            << "peak " << (program.PeakMemory() >> 20) << " MiB of a file of " << (QFileInfo(path).size() >> 20)
            << " MiB";
    }
}

// A file laid out ahead of its data (a logger's), 256 MiB of zero bytes after the lines written
// so far: the lines are read and drawn, the zero bytes passed over without being held.
TEST(HostileDataFiles, ZeroBytesAfterTheDataAreNoLineOfIt)
{
    kvtest::TempDir dir;
    QByteArray text = "t,volts\n";
    for (int i = 0; i < 200; ++i)
        text += QByteArray::number(i) + "," + QByteArray::number(i * 0.5) + "\n";
    const QString path = dir.Write(QStringLiteral("ahead.csv"), text);
    {
        QFile file(path);
        ASSERT_TRUE(file.resize(text.size() + (qint64(256) << 20)));
    }
    ExpectDrawnWithinBound(dir, path);
}

// Every empty result is said: a file that gives no data names itself and the reason.
TEST(HostileDataFiles, AFileThatGivesNoDataSaysWhy)
{
    kvtest::TempDir dir;
    // A book whose record stream claims 4 GiB: its directory entry is found by its name.
    QByteArray bof;
    for (const int v : {0x0809, 16, 0x0600, 0x0010, 0, 0, 0, 0, 0, 0})
        bof.append(char(v & 0xFF)).append(char(v >> 8));
    QByteArray stream = bof + QByteArray(4096, '\0') + QByteArray("\x0A\x00\x00\x00", 4);
    QByteArray xls = kvtest::WriteCompoundFile({{QStringLiteral("Workbook"), stream}});
    const QByteArray name = Utf16(QStringLiteral("Workbook"));
    const qsizetype entry = xls.indexOf(name);
    ASSERT_GT(entry, 0);
    for (int k = 0; k < 4; ++k)
        xls[entry + 120 + k] = char(0xFF);
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        const char* Says;
    } cases[] = {
        {"names.csv", "t,volts\r\n",
         "No row of data was read: no line of the file holds a number in its data columns."},
        {"claims.xls", xls, "record stream does not fit the file"},
    };
    for (const auto& c : cases) {
        const QString path = dir.Write(QString::fromLatin1(c.Name), c.Bytes);
        kvtest::TRunningKurvex program;
        kvtest::ExpectSaidAtStart(program, dir, path, c.Says);
        EXPECT_TRUE(program.Stderr().contains(QString::fromLatin1(c.Name))) << program.Stderr().toStdString();
    }
}

// The program started on a link that leads to itself, as data or as a project: once said to be
// "… is not exist."; now the system's reason is said.
TEST(HostileDataFiles, ALoopOfLinksIsSaidAsALoopNotAsAMissingFile)
{
    kvtest::TempDir dir;
    for (const char* name : {"loop.csv", "loop.kvx"}) {
        SCOPED_TRACE(name);
        const QString path = dir.File(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::link(path, path));
        kvtest::TRunningKurvex program;
        kvtest::ExpectSaidAtStart(program, dir, path, "Too many levels of symbolic links");
        EXPECT_FALSE(program.Stderr().contains(QStringLiteral("is not exist"))) << program.Stderr().toStdString();
        EXPECT_TRUE(program.Stderr().contains(path + QStringLiteral(" cannot be opened: ")))
            << program.Stderr().toStdString();
    }
}

// A book of some megabytes whose one sheet inflates, within what a member may, to some 750 MB
// of rows of numbers: once held cell by cell (687 MiB for a 20 MiB book); now its rows stream
// into the block, and the program reads it and draws it within the bound of its file.
TEST(HostileDataFiles, ABookWhoseSheetInflatesIsReadWithinItsBound)
{
    kvtest::TempDir dir;
    const QByteArray row = "<row><c><v>1.5</v></c><c><v>2</v></c></row>";
    // 16 bytes of numbers a row: 17 Mi rows pass the 256 MiB bound.
    const qint64 rows = qint64(17) << 20;
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetData><row><c t=\"inlineStr\"><is><t>t</t></is></c>"
                       "<c t=\"inlineStr\"><is><t>volts</t></is></c></row>";
    // Every 16th row holds numbers that differ, so that the sheet packs about fifty to one,
    // within what a member may inflate to.
    quint64 seed = 12345;
    sheet.reserve(static_cast<qsizetype>(rows * (row.size() + 2)));
    for (qint64 i = 0; i < rows; i += 16) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        sheet += "<row><c><v>" + QByteArray::number(seed >> 20) + "</v></c><c><v>" +
                 QByteArray::number(seed & 0xFFFFFFFFFFULL) + "</v></c></row>";
        sheet += row.repeated(15);
    }
    sheet += "</sheetData></worksheet>";
    const QString path = xlsxtest::MakeBook({{"Data", sheet}}).Save(dir, QStringLiteral("inflates.xlsx"));
    sheet.clear();
    sheet.squeeze();
    ASSERT_LT(QFileInfo(path).size(), qint64(64) << 20);

    ExpectDrawnWithinBound(dir, path);
}
