/*
 * Builds compound documents in memory, writes them to a temporary directory and reads them back
 * through TCompoundFile and the streams it opens. Intact documents must return the exact bytes
 * from regular sectors as well as from the mini stream. Damaged ones are made by patching single
 * fields of a small base document, and the expectations separate damage that spoils the whole
 * document from damage that costs one stream.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <functional>

#include "platform/rtl/CompoundFile.h"
#include "tests/support/CompoundFileWriter.h"
#include "tests/support/TestSupport.h"

namespace {

// The term i * 31 repeats every 256 bytes, so alone it would make all 512-byte sectors alike.
// Adding i >> 9 shifts each sector by one: with seed 1, byte 0 is 7 and byte 512 is 8. Sectors
// read in the wrong order therefore show up.
QByteArray Pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 31 + seed * 7 + (i >> 9)) & 0xFF);
    return b;
}

// Overwrites four bytes in little-endian order, the order of the format: 1000 is stored as E8 03
// 00 00.
void Put32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

QByteArray ReadAll(TStream& s)
{
    // Rewinds first, so the result does not depend on earlier reads.
    s.SetPosition(0);
    return s.ReadBytes(-1);
}

TEST(CompoundFile, ReadsRegularAndMiniStreamsByNameWithoutRegardToCase)
{
    kvtest::TempDir dir;
    const QByteArray big = Pattern(10000, 1);
    const QByteArray small = Pattern(100, 2);
    const QString path =
        dir.Write("book.xls", kvtest::WriteCompoundFile({{"Workbook", big}, {"SummaryInformation", small}}));
    EXPECT_TRUE(TCompoundFile::HasSignature(path));
    TCompoundFile cf;
    ASSERT_TRUE(cf.Open(path)) << cf.ErrorText().toStdString();
    EXPECT_EQ(cf.StreamNames(), (QStringList{"Workbook", "SummaryInformation"}));
    auto wb = cf.OpenStream("WORKBOOK");
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->Size(), big.size());
    EXPECT_EQ(ReadAll(*wb), big);
    auto si = cf.OpenStream("summaryinformation");
    ASSERT_TRUE(si);
    EXPECT_EQ(ReadAll(*si), small);
    // A name that is just part of "Workbook" must not match.
    EXPECT_FALSE(cf.OpenStream("Book"));
}

TEST(CompoundFile, SeeksAndShortReadsAcrossSectorBoundaries)
{
    kvtest::TempDir dir;
    const QByteArray big = Pattern(5000, 3);
    const QByteArray mini = Pattern(1000, 4);
    const QString path = dir.Write("b.xls", kvtest::WriteCompoundFile({{"Big", big}, {"Mini", mini}}));
    TCompoundFile cf;
    ASSERT_TRUE(cf.Open(path));
    for (const QString& name : {QStringLiteral("Big"), QStringLiteral("Mini")}) {
        auto s = cf.OpenStream(name);
        ASSERT_TRUE(s);
        const QByteArray& ref = name == "Big" ? big : mini;
        // The offsets lie on and next to the 64-byte mini sector and 512-byte sector boundaries,
        // and a 100-byte read from 500 crosses one. The last offset leaves 3 bytes, so the read
        // must return 3 and not fail.
        for (qint64 at :
             {qint64(0), qint64(63), qint64(64), qint64(500), qint64(511), qint64(512), ref.size() - 3}) {
            s->Seek(at, TSeekOrigin::soBeginning);
            char buf[100];
            const qint64 got = s->Read(buf, sizeof buf);
            const qint64 expect = std::min<qint64>(100, ref.size() - at);
            ASSERT_EQ(got, expect) << name.toStdString() << " at " << at;
            EXPECT_EQ(QByteArray(buf, static_cast<int>(got)), ref.mid(at, got))
                << name.toStdString() << " at " << at;
        }
        s->Seek(0, TSeekOrigin::soEnd);
        char c;
        EXPECT_EQ(s->Read(&c, 1), 0);
    }
}

TEST(CompoundFile, LargeDocumentWithTableExtensionSectors)
{
    // More than 109 allocation-table sectors: the rest are listed in extension sectors.
    kvtest::TempDir dir;
    // 8 MiB fill 16384 sectors of 512 bytes. A table sector lists 128 of them, so at least 128
    // table sectors are needed.
    const QByteArray huge = Pattern(8 * 1024 * 1024, 5);
    const QString path = dir.Write("huge.xls", kvtest::WriteCompoundFile({{"Workbook", huge}}));
    TCompoundFile cf;
    ASSERT_TRUE(cf.Open(path)) << cf.ErrorText().toStdString();
    auto s = cf.OpenStream("Workbook");
    ASSERT_TRUE(s);
    EXPECT_EQ(ReadAll(*s), huge);
}

// Base document for the damage table: sector 0 holds the allocation table, 1 the directory,
// 2 the mini allocation table, 3 the mini stream, 4-13 the stream "Workbook".
QByteArray BaseDocument()
{
    kvtest::CompoundStreamSpec wb{"Workbook", Pattern(5000, 6)};
    kvtest::CompoundStreamSpec small{"Small", Pattern(100, 7)};
    return kvtest::WriteCompoundFile({wb, small});
}

struct Damage
{
    const char* what;
    std::function<void(QByteArray&)> apply;
    bool opens;         // whether the document as a whole is still accepted
    bool workbookReads; // whether "Workbook" can still be opened
    bool smallReads;    // whether "Small" can still be opened
};

TEST(CompoundFile, RefusesDamagedDocuments)
{
    // Each table entry takes 4 bytes, so fat + 4 * 5 is the link of sector 5, the second sector of
    // "Workbook".
    const int fat = kvtest::CompoundSectorOffset(0);
    // Directory entries take 128 bytes: dir + 128 is "Workbook", with its size at offset 120, and
    // dir + 256 is "Small", with a sibling link at offset 72.
    const int dir = kvtest::CompoundSectorOffset(1);
    const int miniFat = kvtest::CompoundSectorOffset(2);
    // A size of 6000 fails because the ten sectors of "Workbook" hold just 5120 bytes. Cutting the
    // file at sector 8 spares "Small", which lies in sector 3. Chopping 100 bytes off the end does
    // no harm, since the stream uses 5000 of the 5120 bytes and the cut falls into the unused 120.
    const std::vector<Damage> cases = {
        {"intact", [](QByteArray&) {}, true, true, true},
        {"bad signature", [](QByteArray& b) { b[0] = 'X'; }, false, false, false},
        {"truncated header", [](QByteArray& b) { b.truncate(300); }, false, false, false},
        {"chain loops", [&](QByteArray& b) { Put32(b, fat + 4 * 5, 4); }, true, false, true},
        {"chain leaves the file", [&](QByteArray& b) { Put32(b, fat + 4 * 5, 1000); }, true, false, true},
        {"free sector inside a chain", [&](QByteArray& b) { Put32(b, fat + 4 * 5, 0xFFFFFFFF); }, true, false,
         true},
        {"size beyond its chain", [&](QByteArray& b) { Put32(b, dir + 128 + 120, 6000); }, true, false, true},
        {"size beyond the file", [&](QByteArray& b) { Put32(b, dir + 128 + 120, 0x7FFFFFFF); }, true, false,
         true},
        {"directory cycle", [&](QByteArray& b) { Put32(b, dir + 256 + 72, 1); }, false, false, false},
        {"directory sibling out of range", [&](QByteArray& b) { Put32(b, dir + 256 + 72, 77); }, false, false,
         false},
        {"mini chain loops", [&](QByteArray& b) { Put32(b, miniFat + 4, 1); }, true, true, false},
        {"mini chain out of range", [&](QByteArray& b) { Put32(b, miniFat + 4, 9999); }, true, true, false},
        {"table larger than the file", [](QByteArray& b) { Put32(b, 44, 0x00FFFFFF); }, false, false, false},
        {"directory start out of range", [](QByteArray& b) { Put32(b, 48, 999); }, false, false, false},
        {"directory chain loops", [&](QByteArray& b) { Put32(b, fat + 4 * 1, 1); }, false, false, false},
        {"unknown sector size", [](QByteArray& b) { b[30] = 20; }, false, false, false},
        {"file cut inside the stream", [](QByteArray& b) { b.truncate(kvtest::CompoundSectorOffset(8)); },
         true, false, true},
        {"last sector cut short", [](QByteArray& b) { b.chop(100); }, true, true, true},
    };
    kvtest::TempDir tmp;
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh in each round so that damages do not add up.
        QByteArray bytes = BaseDocument();
        c.apply(bytes);
        const QString path = tmp.Write("d.xls", bytes);
        TCompoundFile cf;
        ASSERT_EQ(cf.Open(path), c.opens);
        // A refused document must give a reason and must not hand out streams, even if the failure
        // came late in opening.
        if (!c.opens) {
            EXPECT_FALSE(cf.ErrorText().isEmpty());
            EXPECT_FALSE(cf.OpenStream("Workbook"));
            continue;
        }
        auto wb = cf.OpenStream("Workbook");
        EXPECT_EQ(static_cast<bool>(wb), c.workbookReads);
        if (wb) {
            EXPECT_EQ(ReadAll(*wb).size(), 5000);
        }
        EXPECT_EQ(static_cast<bool>(cf.OpenStream("Small")), c.smallReads);
    }
}

TEST(CompoundFile, PlainFilesAreNotCompoundDocuments)
{
    kvtest::TempDir dir;
    // 1200 bytes are more than a 512-byte header, so the refusal cannot come from the length
    // alone.
    const QString text = dir.Write("t.xls", QByteArray("a,b,c\n1,2,3\n").repeated(100));
    EXPECT_FALSE(TCompoundFile::HasSignature(text));
    TCompoundFile cf;
    EXPECT_FALSE(cf.Open(text));
    EXPECT_FALSE(cf.Open(dir.Path() + "/missing.xls"));
}

} // namespace
