#include "common/TempPaths.h"
#include "common/ZipFiles.h"

#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <zlib.h>

#include <cstdlib>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString SampleArchive(const kvtest::TempDir& dir)
{
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("readme.txt"), "top");
    zip.Add(QStringLiteral("data/run1.csv"), "1,2\n3,4\n");
    zip.Add(QStringLiteral("xl/workbook.xml"), "<workbook/>", false);
    zip.Add(QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet/>");
    return dir.Write(QStringLiteral("sample.zip"), zip.Bytes());
}

// Sets TMPDIR for the lifetime of the object.
class TTempDirOverride
{
public:
    explicit TTempDirOverride(const QString& dir)
        : FOld(qgetenv("TMPDIR")), FHad(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(dir));
    }
    ~TTempDirOverride()
    {
        if (FHad)
            qputenv("TMPDIR", FOld);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray FOld;
    bool FHad;
};

} // namespace

TEST(ZipFilesTest, ListsMemberNames)
{
    kvtest::TempDir dir;
    QStringList names{QStringLiteral("stale")};
    EXPECT_EQ(GetZipEntryNames(SampleArchive(dir), names), 4);
    EXPECT_EQ(names,
              (QStringList{"readme.txt", "data/run1.csv", "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));

    names = QStringList{QStringLiteral("stale")};
    EXPECT_EQ(GetZipEntryNames(dir.Write(QStringLiteral("plain.txt"), "not an archive"), names), 0);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(GetZipEntryNames(dir.File(QStringLiteral("missing.zip")), names), 0);
}

TEST(ZipFilesTest, ExtractsListedMembersAtTheirPaths)
{
    kvtest::TempDir dir;
    const QString archive = SampleArchive(dir);
    const QString target = dir.File(QStringLiteral("out/deeper"));
    const QStringList names{QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("data/run1.csv")};
    ASSERT_TRUE(ExtractZipFiles(archive, target, &names));
    EXPECT_EQ(ReadAll(target + QStringLiteral("/xl/worksheets/sheet1.xml")), "<worksheet/>");
    EXPECT_EQ(ReadAll(target + QStringLiteral("/data/run1.csv")), "1,2\n3,4\n");
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/readme.txt")));

    // A name the archive lacks fails; what came before it is already on disk.
    const QString second = dir.File(QStringLiteral("second"));
    const QStringList withMissing{QStringLiteral("readme.txt"), QStringLiteral("nothere.txt"),
                                  QStringLiteral("data/run1.csv")};
    EXPECT_FALSE(ExtractZipFiles(archive, second, &withMissing));
    EXPECT_EQ(ReadAll(second + QStringLiteral("/readme.txt")), "top");
    EXPECT_FALSE(QFileInfo::exists(second + QStringLiteral("/data/run1.csv")));
    // A member is named as a file is: another letter case names none.
    const QStringList otherCase{QStringLiteral("XL/Worksheets/Sheet1.xml")};
    EXPECT_FALSE(ExtractZipFiles(archive, dir.File(QStringLiteral("cased")), &otherCase));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("cased/XL/Worksheets/Sheet1.xml"))));

    EXPECT_FALSE(
        ExtractZipFiles(dir.File(QStringLiteral("missing.zip")), dir.File(QStringLiteral("third")), nullptr));
}

TEST(ZipFilesTest, ExtractsEverythingWithoutAList)
{
    kvtest::TempDir dir;
    const QString target = dir.File(QStringLiteral("all"));
    ASSERT_TRUE(ExtractZipFiles(SampleArchive(dir), target, nullptr));
    EXPECT_EQ(ReadAll(target + QStringLiteral("/readme.txt")), "top");
    EXPECT_EQ(ReadAll(target + QStringLiteral("/data/run1.csv")), "1,2\n3,4\n");
    EXPECT_EQ(ReadAll(target + QStringLiteral("/xl/worksheets/sheet1.xml")), "<worksheet/>");
}

TEST(ZipFilesTest, ExtractsOneMemberUnderItsBareName)
{
    kvtest::TempDir dir;
    const QString archive = SampleArchive(dir);
    const QString target = dir.File(QStringLiteral("flat/new"));
    ASSERT_TRUE(ExtractZipEntries(archive, target, QStringLiteral("data/run1.csv")));
    ASSERT_TRUE(ExtractZipEntries(archive, target, QStringLiteral("readme.txt")));
    EXPECT_EQ(ReadAll(target + QStringLiteral("/run1.csv")), "1,2\n3,4\n");
    EXPECT_EQ(ReadAll(target + QStringLiteral("/readme.txt")), "top");
    EXPECT_FALSE(ExtractZipEntries(archive, target, QStringLiteral("nothere.csv")));
}

// Which entry a name picks: the one stored under exactly that name, never one that differs in
// letter case (two members, as two files, whose names differ only so are two), and of several
// entries of one name the last (an archive a member was added to again). Every way of reading a
// member by its name picks the same one. A book's parts, whose names ignore letter case, take
// one that differs only so when none is stored exactly.
TEST(ZipFilesTest, ANamePicksTheExactAndLatestEntry)
{
    const struct
    {
        QStringList Stored;
        const char* Asked;
        int Picked;     // -1: none
        int PartPicked; // as a book's part
    } cases[] = {
        {{"Data.csv", "data.csv"}, "data.csv", 1, 1},
        {{"data.csv", "Data.csv"}, "data.csv", 0, 0},
        {{"Data.csv", "data.csv"}, "Data.csv", 0, 0},
        {{"data.csv", "data.csv"}, "data.csv", 1, 1},
        {{"data.csv", "Data.csv", "data.csv"}, "data.csv", 2, 2},
        {{"data.csv", "Data.csv", "data.csv"}, "Data.csv", 1, 1},
        {{"DATA.CSV"}, "data.csv", -1, 0},
        {{"Data.csv", "DATA.CSV", "x.csv"}, "data.csv", -1, 1},
        {{"site1\\data.csv"}, "site1\\data.csv", 0, 0},
        {{"site1\\data.csv"}, "site1/data.csv", -1, -1},
        {{"a.csv"}, "b.csv", -1, -1},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        const std::string what = c.Stored.join(u',').toStdString() + " asked " + c.Asked;
        kvtest::TZipWriter zip;
        for (int i = 0; i < c.Stored.size(); ++i)
            zip.Add(c.Stored[i], "entry " + QByteArray::number(i) + "\n");
        const QString archive = dir.Write(QStringLiteral("names.zip"), zip.Bytes());
        const QString asked = QString::fromLatin1(c.Asked);
        const QByteArray expected = "entry " + QByteArray::number(c.Picked) + "\n";

        TZipReader reader;
        ASSERT_TRUE(reader.Open(archive)) << what;
        ASSERT_EQ(reader.Names(), c.Stored) << what;
        EXPECT_EQ(reader.Find(asked), c.Picked) << what;
        EXPECT_EQ(reader.FindPart(asked), c.PartPicked) << what;

        QString reason;
        const std::unique_ptr<TZipMemberStream> stream = TZipMemberStream::Open(archive, asked, &reason);
        EXPECT_EQ(stream != nullptr, c.Picked >= 0) << what << ": " << reason.toStdString();
        if (stream) {
            QByteArray bytes(64, '\0');
            const qint64 got = stream->Read(bytes.data(), bytes.size());
            EXPECT_EQ(bytes.left(int(std::max<qint64>(got, 0))), expected) << what;
        }

        const QString out = dir.File(QStringLiteral("out"));
        EXPECT_EQ(ExtractZipEntries(archive, out, asked), c.Picked >= 0) << what;
        if (c.Picked >= 0) {
            EXPECT_EQ(ReadAll(out + u'/' + ZipMemberFileName(asked)), expected) << what;
        }
        EXPECT_TRUE(DeleteFolderTree(out) || c.Picked < 0) << what;
    }
}

// The file a member extracted alone is written as: its name's last level, "\\" separating
// folders as "/" does; nothing at all where that level is no file name.
TEST(ZipFilesTest, AMemberAloneIsWrittenUnderItsLastLevel)
{
    const struct
    {
        const char* Stored;
        const char* File;
    } cases[] = {
        {"data.csv", "data.csv"},
        {"site1\\data.csv", "data.csv"},
        {"a/b\\c.csv", "c.csv"},
        {"a\\b/c.csv", "c.csv"},
        {"C:\\logs\\run.csv", "run.csv"},
        {"..\\..\\up.csv", "up.csv"},
        {"dir/", ""},
        {"dir\\", ""},
        {"a\\..", ""},
        {"x\\.", ""},
        {"..", ""},
        {"", ""},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        const QString stored = QString::fromLatin1(c.Stored);
        EXPECT_EQ(ZipMemberFileName(stored), QString::fromLatin1(c.File)) << c.Stored;
        if (stored.isEmpty())
            continue;
        kvtest::TZipWriter zip;
        zip.Add(stored, "rows\n");
        const QString archive = dir.Write(QStringLiteral("one.zip"), zip.Bytes());
        const QString out = dir.File(QStringLiteral("alone"));
        QString reason;
        EXPECT_EQ(ExtractZipEntries(archive, out, stored, &reason), *c.File != 0) << c.Stored;
        // Whatever the name, the only thing in the folder is the member's file under that name.
        const QStringList expected = *c.File != 0 ? QStringList{QString::fromLatin1(c.File)} : QStringList();
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected)
            << c.Stored;
        QStringList beside =
            QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        beside.removeAll(QStringLiteral("alone"));
        EXPECT_EQ(beside, QStringList{QStringLiteral("one.zip")}) << c.Stored;
        DeleteFolderTree(out);
    }
}

TEST(ZipFilesTest, MembersNeverLandOutsideTheFolder)
{
    kvtest::TempDir dir;
    const QString outside = dir.File(QStringLiteral("outside"));
    QDir().mkpath(outside);
    // A name of this run's own: a file of that name another run or user left proves nothing.
    const QString absolute = QStringLiteral("/tmp/escaped-absolute-%1.txt").arg(QFileInfo(dir.Path()).fileName());
    for (const QString& name : {QStringLiteral("../escaped.txt"), QStringLiteral("a/../../escaped.txt"), absolute,
                                QStringLiteral("..\\escaped.txt"), QStringLiteral("C:/escaped.txt")}) {
        kvtest::TZipWriter zip;
        zip.Add(name, "evil");
        const QString archive = dir.Write(QStringLiteral("evil.zip"), zip.Bytes());
        const QString target = dir.File(QStringLiteral("target"));
        EXPECT_FALSE(ExtractZipFiles(archive, target, nullptr)) << name.toStdString();
        const QStringList names{name};
        EXPECT_FALSE(ExtractZipFiles(archive, target, &names)) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("escaped.txt")))) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(absolute)) << name.toStdString();
    }
    // A symbolic link inside the folder does not lead the writing elsewhere.
    const QString target = dir.File(QStringLiteral("linked"));
    QDir().mkpath(target);
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), target + QStringLiteral("/file.txt")));
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("sub/planted.txt"), "evil");
    const QString viaFolder = dir.Write(QStringLiteral("via-folder.zip"), zip.Bytes());
    kvtest::TZipWriter zip2;
    zip2.Add(QStringLiteral("file.txt"), "evil");
    const QString viaFile = dir.Write(QStringLiteral("via-file.zip"), zip2.Bytes());
    EXPECT_FALSE(ExtractZipFiles(viaFolder, target, nullptr));
    EXPECT_FALSE(ExtractZipFiles(viaFile, target, nullptr));
    EXPECT_FALSE(ExtractZipEntries(viaFile, target, QStringLiteral("file.txt")));
    EXPECT_TRUE(QDir(outside).entryList(QDir::Files).isEmpty());
}

TEST(ZipFilesTest, OversizedMembersAreRefused)
{
    kvtest::TempDir dir;
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("zeros.bin"), QByteArray(8 << 20, '\0'));                   // far beyond 200:1
    zip.Add(QStringLiteral("liar.txt"), QByteArray("twenty bytes of text"), false, 5); // larger than declared
    const QString archive = dir.Write(QStringLiteral("bomb.zip"), zip.Bytes());
    EXPECT_FALSE(ExtractZipEntries(archive, dir.Path(), QStringLiteral("zeros.bin")));
    EXPECT_FALSE(ExtractZipEntries(archive, dir.Path(), QStringLiteral("liar.txt")));
}

TEST(ZipFilesTest, DeletesAFolderTree)
{
    kvtest::TempDir dir;
    for (const QString& suffix : {QStringLiteral("/"), QString()}) {
        const QString folder = dir.File(QStringLiteral("tree"));
        QDir().mkpath(folder + QStringLiteral("/a/b"));
        dir.Write(QStringLiteral("tree/a/b/file.txt"), "x");
        dir.Write(QStringLiteral("tree/.hidden"), "x");
        EXPECT_TRUE(DeleteFolderTree(folder + suffix)) << suffix.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << suffix.toStdString();
    }
    // Links inside are removed, their targets kept.
    const QString kept = dir.Write(QStringLiteral("kept.txt"), "keep");
    QDir().mkpath(dir.File(QStringLiteral("withlink")));
    ASSERT_TRUE(QFile::link(dir.Path(), dir.File(QStringLiteral("withlink/up"))));
    ASSERT_TRUE(QFile::link(kept, dir.File(QStringLiteral("withlink/kept"))));
    EXPECT_TRUE(DeleteFolderTree(dir.File(QStringLiteral("withlink"))));
    EXPECT_EQ(ReadAll(kept), "keep");
    EXPECT_FALSE(DeleteFolderTree(dir.File(QStringLiteral("never-was"))));
}

TEST(ZipFilesTest, RefusesFoldersThatMustNeverGo)
{
    kvtest::TempDir dir;
    const QString tmp = dir.File(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    TTempDirOverride override(tmp);
    for (const QString& folder : {QString(), QStringLiteral("/"), QStringLiteral("//"), QDir::homePath(),
                                  QDir::homePath() + QStringLiteral("/"), tmp, tmp + QStringLiteral("/"),
                                  tmp + QStringLiteral("/../tmp"), GetTempDir(), QDir::tempPath()})
        EXPECT_FALSE(DeleteFolderTree(folder)) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(tmp).isDir());
    EXPECT_TRUE(QFileInfo(QDir::homePath()).isDir());
}

namespace {

// Text that deflates as logger text does, long enough to take many reads.
QByteArray LoggerText(int rows)
{
    QByteArray text = "time,value\n";
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + ',' + QByteArray::number((i * 7919) % 1013 * 0.25) + '\n';
    return text;
}

// Reads a member stream to its end in steps of `step` bytes; the last result in `last`.
QByteArray ReadStream(TZipMemberStream& stream, qint64 step, qint64& last)
{
    QByteArray all;
    QByteArray buffer(int(step), '\0');
    for (;;) {
        last = stream.Read(buffer.data(), step);
        if (last > 0)
            all.append(buffer.constData(), int(last));
        if (last < step)
            return all;
    }
}

} // namespace

// A member read through its stream gives its bytes, whether it is deflated or stored, the second
// of three members (the directory is walked to the right entry), read in steps that do not
// divide it; a deflated or stored member is read straight from the file, not through the library.
TEST(ZipFilesTest, AMemberStreamGivesTheMembersBytes)
{
    kvtest::TempDir dir;
    const QByteArray text = LoggerText(40000);
    for (const bool deflate : {true, false}) {
        kvtest::TZipWriter zip;
        zip.Add(QStringLiteral("first.csv"), "a,b\n1,2\n");
        zip.Add(QStringLiteral("runs/Log.csv"), text, deflate);
        zip.Add(QStringLiteral("last.csv"), "c,d\n3,4\n");
        const QString path = dir.Write(QStringLiteral("m.zip"), zip.Bytes());
        for (const qint64 step : {qint64(7777), qint64(1) << 20}) {
            QString reason;
            const std::unique_ptr<TZipMemberStream> stream =
                TZipMemberStream::Open(path, QStringLiteral("runs/Log.csv"), &reason);
            ASSERT_TRUE(stream) << reason.toStdString();
            EXPECT_TRUE(stream->IsDirect()) << deflate;
            EXPECT_EQ(stream->Size(), text.size());
            qint64 last = -2;
            EXPECT_TRUE(ReadStream(*stream, step, last) == text) << deflate << ' ' << step;
            EXPECT_EQ(last, text.size() % step) << deflate << ' ' << step;
            EXPECT_EQ(stream->Read(nullptr, 0), 0);
        }
    }
    // An archive behind a stub (a self-extracting program, say) has its directory's offsets off
    // by the stub's length: whatever reads it, never other bytes than the member's.
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("log.csv"), text);
    const QString stubbed = dir.Write(QStringLiteral("stub.zip"), QByteArray(1000, 'M') + zip.Bytes());
    if (const std::unique_ptr<TZipMemberStream> stream = TZipMemberStream::Open(stubbed, QStringLiteral("log.csv"))) {
        qint64 last = -2;
        const QByteArray got = ReadStream(*stream, 65536, last);
        EXPECT_TRUE(last < 0 || got == text);
    }
}

// A damaged member ends its stream with why, and its extraction leaves no file: a byte changed in
// a stored member (its checksum), a deflated member whose directory claims more or fewer bytes
// than it holds, and deflated data changed in the middle.
TEST(ZipFilesTest, AMemberStreamEndsDamagedMembersWithWhy)
{
    kvtest::TempDir dir;
    const QByteArray text = LoggerText(40000);
    const auto flipped = [](QByteArray bytes, qsizetype at) {
        for (int i = 0; i < 32; ++i)
            bytes[at + i] = char(bytes[at + i] ^ 0x5A);
        return bytes;
    };
    kvtest::TZipWriter stored, longer, shorter, deflated;
    stored.Add(QStringLiteral("log.csv"), text, false);
    longer.Add(QStringLiteral("log.csv"), text, true, text.size() + 100);
    shorter.Add(QStringLiteral("log.csv"), text, true, text.size() - 100);
    deflated.Add(QStringLiteral("log.csv"), text);
    const struct
    {
        const char* what;
        QByteArray archive;
        const char* reason;
    } cases[] = {
        {"stored, a byte changed", flipped(stored.Bytes(), 30 + 7 + text.size() / 2), "checksum"},
        {"claims more", longer.Bytes(), "ends before"},
        {"claims fewer", shorter.Bytes(), "holds more than"},
        {"deflated data changed", flipped(deflated.Bytes(), deflated.Bytes().size() / 2), "damaged"},
    };
    for (const auto& c : cases) {
        const QString path = dir.Write(QStringLiteral("bad.zip"), c.archive);
        const std::unique_ptr<TZipMemberStream> stream = TZipMemberStream::Open(path, QStringLiteral("log.csv"));
        ASSERT_TRUE(stream) << c.what;
        qint64 last = 0;
        ReadStream(*stream, 100000, last);
        EXPECT_EQ(last, -1) << c.what;
        EXPECT_TRUE(stream->Error().contains(QLatin1String(c.reason))) << c.what << ": " << stream->Error().toStdString();

        const QString out = dir.Path() + QStringLiteral("/out");
        QString reason;
        EXPECT_FALSE(ExtractZipEntries(path, out, QStringLiteral("log.csv"), &reason)) << c.what;
        EXPECT_EQ(reason, stream->Error()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/log.csv"))) << c.what;
    }
}

// Noise deflates into stored blocks inside the deflated data; they come whole through reads that
// end inside them and reads larger than a block.
TEST(ZipFilesTest, AMemberStreamGivesStoredBlocksOfDeflatedData)
{
    kvtest::TempDir dir;
    QByteArray noise(300000, Qt::Uninitialized);
    quint32 seed = 7;
    for (char& c : noise) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("noise.bin"), noise);
    const QString path = dir.Write(QStringLiteral("noise.zip"), zip.Bytes());
    for (const qint64 step : {qint64(7777), qint64(1) << 20}) {
        const std::unique_ptr<TZipMemberStream> stream = TZipMemberStream::Open(path, QStringLiteral("noise.bin"));
        ASSERT_TRUE(stream);
        EXPECT_TRUE(stream->IsDirect());
        qint64 last = -2;
        EXPECT_TRUE(ReadStream(*stream, step, last) == noise) << step << ": " << stream->Error().toStdString();
        EXPECT_EQ(last, noise.size() % step) << step;
    }
}

// A member whose deflated data stops before its last block is over ends its stream (it never
// waits for more) and its extraction with why, leaving no file: cut in the middle, and short of
// only its last byte.
TEST(ZipFilesTest, AMemberStreamEndsDeflatedDataCutShort)
{
    kvtest::TempDir dir;
    const QByteArray text = LoggerText(40000);
    const QByteArray packed = kvtest::RawDeflate(text);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size())));
    for (const qsizetype bytes : {packed.size() / 2, packed.size() - 1}) {
        // Written as a stored member of the first bytes, then marked deflated, with the text's
        // checksum and size, in the member's header and the directory's entry alike.
        kvtest::TZipWriter cut;
        cut.Add(QStringLiteral("log.csv"), packed.left(bytes), false);
        QByteArray archive = cut.Bytes();
        const auto put = [&archive](qsizetype at, quint32 value, int size) {
            for (int i = 0; i < size; ++i)
                archive[at + i] = char((value >> (8 * i)) & 0xFF);
        };
        for (const qsizetype at : {qsizetype(0), qsizetype(30 + 7 + bytes + 2)}) {
            put(at + 8, 8, 2);
            put(at + 14, crc, 4);
            put(at + 22, quint32(text.size()), 4);
        }
        const QString path = dir.Write(QStringLiteral("cut.zip"), archive);
        const std::unique_ptr<TZipMemberStream> stream = TZipMemberStream::Open(path, QStringLiteral("log.csv"));
        ASSERT_TRUE(stream) << bytes;
        EXPECT_TRUE(stream->IsDirect()) << bytes;
        qint64 last = 0;
        const QByteArray got = ReadStream(*stream, 100000, last);
        EXPECT_EQ(last, -1) << bytes;
        EXPECT_TRUE(stream->Error().contains(QLatin1String("ends early"))) << bytes << ": " << stream->Error().toStdString();
        EXPECT_TRUE(text.startsWith(got)) << bytes;

        const QString out = dir.Path() + QStringLiteral("/out");
        QString reason;
        EXPECT_FALSE(ExtractZipEntries(path, out, QStringLiteral("log.csv"), &reason)) << bytes;
        EXPECT_EQ(reason, stream->Error()) << bytes;
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/log.csv"))) << bytes;
    }
}
