// The library as the program sees it: loaded from the program's folder, entry points found by
// name, archives listed and members extracted through the C interface.
#include "unlha/LhaArchive.h"
#include "unlha/Unlha.h"

#include "tests/support/LzhWriter.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>

namespace {

using kvtest::TLzhMember;

// Callers whose text feeds a C call keep the result in a named variable, because c_str() points
// into the string and must stay valid for the whole call.
std::u16string U16(const QString& text)
{
    return text.toStdU16String();
}

class TUnlha
{
public:
    // The constructor can't report failure, so every pointer starts null and stays null when the
    // library or a name isn't found. Loaded() must be checked before any pointer is called.
    TUnlha()
    {
        const QString path = QDir(kvtest::BinDir()).absoluteFilePath("libunlha32.so");
        // RTLD_NOW binds all undefined functions at once, so a missing dependency shows up here
        // and not in the middle of a test. RTLD_LOCAL keeps the library's symbols out of later
        // lookups by other libraries, so its functions are reached through the handle with dlsym.
        FHandle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (FHandle == nullptr)
            return;
        Open = reinterpret_cast<TUnlhaOpenArchiveW>(dlsym(FHandle, "UnlhaOpenArchiveW"));
        FindFirst = reinterpret_cast<TUnlhaFindFirstW>(dlsym(FHandle, "UnlhaFindFirstW"));
        FindNext = reinterpret_cast<TUnlhaFindNextW>(dlsym(FHandle, "UnlhaFindNextW"));
        Close = reinterpret_cast<TUnlhaCloseArchive>(dlsym(FHandle, "UnlhaCloseArchive"));
        Command = reinterpret_cast<TUnlhaW>(dlsym(FHandle, "UnlhaW"));
    }
    ~TUnlha()
    {
        if (FHandle != nullptr)
            dlclose(FHandle);
    }
    bool Loaded() const { return FHandle && Open && FindFirst && FindNext && Close && Command; }

    // Member names in listing order; "<unreadable>" alone when the archive does not open.
    QStringList List(const QString& archive, const char16_t* pattern = u"*.*")
    {
        const std::u16string path = U16(archive);
        UNLHA_HARC harc = Open(nullptr, path.c_str(), UNLHA_MODE_LIST);
        if (harc == nullptr)
            return {"<unreadable>"};
        QStringList names;
        TUnlhaMemberRecord record;
        // Any non-zero code ends the loop, so the end of the listing and an error part way look
        // the same here. The caller sees the difference only as missing names. One record is
        // refilled on each step, so the name is copied out before FindNext runs.
        for (int rc = FindFirst(harc, pattern, &record); rc == 0; rc = FindNext(harc, &record))
            names << QString::fromUtf16(record.FileName);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which doesn't compile
        // in a function that returns a list.
        EXPECT_EQ(Close(harc), 0);
        return names;
    }

    // Returns the library's own code, 0 for success. With the default switches the line reads, for
    // example: e -mny "/t/a.lzh" "/t/out/" "m.csv". The quotes let paths hold spaces, and the
    // slash is added here, so callers pass the folder without one. Nothing is escaped: a caller
    // whose member name holds a quote must double it.
    int Extract(const QString& archive, const QString& folder, const QString& member,
                const QString& switches = "-mny")
    {
        const QString line = "e " + switches + " \"" + archive + "\" \"" + folder + "/\" \"" + member + "\"";
        const std::u16string text = U16(line);
        return Command(nullptr, text.c_str(), nullptr, 0);
    }

    // Public so that tests can also call the entry points directly with null or stale arguments,
    // which List() and Extract() never pass.
    TUnlhaOpenArchiveW Open = nullptr;
    TUnlhaFindFirstW FindFirst = nullptr;
    TUnlhaFindNextW FindNext = nullptr;
    TUnlhaCloseArchive Close = nullptr;
    TUnlhaW Command = nullptr;

private:
    void* FHandle = nullptr;
};

QByteArray ReadAll(const QString& path)
{
    // The marker keeps a file that can't be opened apart from one that is there but empty. Both
    // would otherwise compare equal to an empty member.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The data files inside the two fixtures, as the archiver got them.
QByteArray Run1Csv()
{
    QByteArray text = "x,y\r\n";
    // Each row is i and its square with a CRLF end, from "1,1" to "100,10000". The fixtures must
    // hold exactly these bytes, since the test compares the whole file.
    for (int i = 1; i <= 100; ++i)
        text += QByteArray::number(i) + "," + QByteArray::number(i * i) + "\r\n";
    return text;
}

// Each test gets a fresh library handle and a fresh folder. The fatal assertion in SetUp() keeps
// the test body from running, so no test calls through a null pointer.
class UnlhaLibrary : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(lib.Loaded()) << "libunlha32.so with its five entry points"; }
    TUnlha lib;
    kvtest::TempDir dir;
};

TEST_F(UnlhaLibrary, ListsStoredAndCompressedArchivesInArchiveOrder)
{
    // This order isn't alphabetical, as "readme.txt" would sort before "run1.csv", so a library
    // that sorted its listing would fail. The "*.csv" listing also shows that a pattern without a
    // folder still finds a member inside one.
    const QStringList expected = {"run1.csv", "sub/dir/a.csv", "readme.txt"};
    EXPECT_EQ(lib.List(kvtest::FixturePath("data", "members_lh0.lzh")), expected);
    EXPECT_EQ(lib.List(kvtest::FixturePath("data", "members_lh5.lzh")), expected);
    EXPECT_EQ(lib.List(kvtest::FixturePath("data", "members_lh5.lzh"), u"*.csv"),
              QStringList({"run1.csv", "sub/dir/a.csv"}));
}

TEST_F(UnlhaLibrary, RecordHoldsTheNameAtByte26)
{
    const std::u16string path = U16(kvtest::FixturePath("data", "members_lh5.lzh"));
    UNLHA_HARC harc = lib.Open(nullptr, path.c_str(), UNLHA_MODE_LIST);
    ASSERT_NE(harc, nullptr);
    unsigned char raw[1092];
    // The filler is not zero, so a name the library left without its terminator can't look
    // finished by luck.
    std::memset(raw, 0xCC, sizeof raw);
    ASSERT_EQ(lib.FindFirst(harc, u"*.*", reinterpret_cast<TUnlhaMemberRecord*>(raw)), 0);
    // Closing comes before the name is read: the record is the caller's own memory and must stay
    // good without the handle.
    lib.Close(harc);
    QString name;
    // Reads the name byte by byte, low byte first, and not through the struct, so the layout
    // itself is tested. The bytes 72 00 give the letter r. The last pair starts at 1090, which
    // keeps at + 1 inside the buffer.
    for (int at = 26; at + 1 < 1092; at += 2) {
        const char16_t c = char16_t(raw[at] | (raw[at + 1] << 8));
        if (c == 0)
            break;
        name += QChar(c);
    }
    EXPECT_EQ(name, "run1.csv");
}

TEST_F(UnlhaLibrary, ExtractsOneMemberWithoutItsFolders)
{
    for (const char* fixture : {"members_lh0.lzh", "members_lh5.lzh"}) {
        // A new folder for each fixture, or files from the first archive could satisfy the checks
        // on the second.
        kvtest::TempDir out;
        const QString archive = kvtest::FixturePath("data", fixture);
        ASSERT_EQ(lib.Extract(archive, out.Path(), "run1.csv"), 0) << fixture;
        EXPECT_EQ(ReadAll(out.File("run1.csv")), Run1Csv()) << fixture;
        ASSERT_EQ(lib.Extract(archive, out.Path(), "sub/dir/a.csv"), 0) << fixture;
        EXPECT_TRUE(ReadAll(out.File("a.csv")).startsWith("a,b\r\n10,1.5\r\n")) << fixture;
        EXPECT_FALSE(QFileInfo::exists(out.File("sub"))) << fixture;
        // Nothing but the two members is left: no private temporary file stays behind.
        EXPECT_EQ(QDir(out.Path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList({"a.csv", "run1.csv"}))
            << fixture;
    }
}

// Bytes no run of which repeats soon, so a block copied twice or out of place shows.
QByteArray Scrambled(int size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out) {
        // The arithmetic wraps at 32 bits, which is well defined for unsigned values, and the same
        // seed gives the same bytes on every run. The top byte is taken because the low byte of
        // such a generator repeats every 256 steps.
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return out;
}

// This calls the checksum function directly, not through the loaded library, and compares it with
// the test writer's own sum.
TEST(UnlhaChecksum, ManyBytesAStepAgreesWithTheBitwiseSum)
{
    const QByteArray data = Scrambled(200, 7);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    // Every length up to a few steps of sixteen and of eight, from aligned and unaligned starts,
    // and carried on in two pieces of which the first ends mid-step.
    for (int start : {0, 1, 3}) {
        // With start 0 the longest piece is 72 bytes, which is four steps of sixteen and one of
        // eight. Size 0 is included and must leave the sum at its starting value.
        for (int size = 0; size + start <= 72; ++size) {
            const QByteArray piece = data.mid(start, size);
            EXPECT_EQ(unlha::UpdateCrc16(0, bytes + start, std::size_t(size)), kvtest::LzhCrc(piece))
                << start << "+" << size;
        }
    }
    // 13 is no multiple of 8, so the second call has to pick up from a sum that stopped between
    // steps. 13 + 187 covers all 200 bytes.
    const std::uint16_t first = unlha::UpdateCrc16(0, bytes, 13);
    EXPECT_EQ(unlha::UpdateCrc16(first, bytes + 13, 187), kvtest::LzhCrc(data));
}

TEST_F(UnlhaLibrary, StoredMembersOfEveryHeaderLevelExtractWhole)
{
    // Members larger than the block a copy takes at once, among small and empty ones, behind
    // headers of every level: each must come out as it went in, wherever its data lies.
    const QList<TLzhMember> members = {
        {"", "zero.csv", "1,2\r\n", false, 0},   {"day1", "one.bin", Scrambled((1 << 20) + 77, 1), false, 1},
        {"", "plain1.csv", "3,4\r\n", false, 1}, {"day/2", "two.bin", Scrambled((2 << 20) + 5, 2), false, 2},
        {"", "empty.csv", "", false, 2},         {"old", "three.bin", Scrambled(70000, 3), false, 0},
    };
    // Each large member has its own seed, so data taken from the wrong member can't compare equal.
    const QByteArray archive = kvtest::LzhArchive(members);
    // A self-extracting archive carries a program before its first header.
    const QByteArray stub = "#!/bin/sh\necho this is the unpacking program\nexit 0\n" + QByteArray(200, '\0');
    for (const QByteArray& lead : {QByteArray(), stub}) {
        const QString path = dir.Write("levels.lzh", lead + archive);
        const QStringList names = lib.List(path);
        // Fatal, because names[i] and members[i] are paired by position below and a shorter
        // listing would be indexed past its end.
        ASSERT_EQ(names.size(), members.size()) << names.join(' ').toStdString();
        for (int i = 0; i < members.size(); ++i) {
            kvtest::TempDir out;
            ASSERT_EQ(lib.Extract(path, out.Path(), names[i]), 0) << names[i].toStdString();
            // Looked up by the bare name: "day1/one.bin" has to arrive as "one.bin".
            const QByteArray got = ReadAll(out.File(QString::fromLatin1(members[i].Name)));
            // The comparison is wrapped in EXPECT_TRUE so that a failure doesn't print up to two
            // megabytes of binary data.
            EXPECT_TRUE(got == members[i].Data)
                << names[i].toStdString() << " with a stub: " << !lead.isEmpty();
        }
    }
    // A stored member whose data the archive no longer holds whole is damaged, however it is
    // read.
    const QString cut = dir.Write("cut.lzh", archive.left(archive.indexOf("two.bin") + 4000));
    kvtest::TempDir out;
    EXPECT_EQ(lib.Extract(cut, out.Path(), "day/2/two.bin"), UNLHA_ERROR_DATA);
    QByteArray flipped = archive;
    // The first "two.bin" is the name in that member's header, and its data runs for 2097157
    // bytes, so 300000 bytes further on is well inside it. One bit changes and the length does
    // not, so only the checksum can reveal the damage.
    flipped[flipped.indexOf("two.bin") + 300000] ^= 0x10;
    EXPECT_EQ(lib.Extract(dir.Write("flipped.lzh", flipped), out.Path(), "day/2/two.bin"), UNLHA_ERROR_DATA);
    EXPECT_TRUE(QDir(out.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(UnlhaLibrary, NamesThatClimbOutStayInsideTheFolder)
{
    const QString archive = dir.Write("evil.lzh", kvtest::LzhArchive({
                                                      {"..", "up.csv", "1,2\r\n"},
                                                      {"/tmp", "abs.csv", "3,4\r\n"},
                                                      {"../../x", "..", "5,6\r\n"},
                                                      {"", "q\"uote.csv", "7,8\r\n"},
                                                  }));
    // Climbing levels are dropped from the names as they are read; what is left still names
    // folders, which extraction drops too.
    EXPECT_EQ(lib.List(archive), QStringList({"up.csv", "/tmp/abs.csv", "x/..", "q\"uote.csv"}));
    // The target is a subfolder so that a name climbing one level would land in the test's own
    // folder, where the checks below can see it.
    QDir(dir.Path()).mkdir("out");
    const QString out = dir.File("out");
    EXPECT_EQ(lib.Extract(archive, out, "up.csv"), 0);
    EXPECT_EQ(ReadAll(out + "/up.csv"), "1,2\r\n");
    EXPECT_FALSE(QFileInfo::exists(dir.File("up.csv")));
    EXPECT_EQ(lib.Extract(archive, out, "/tmp/abs.csv"), 0);
    EXPECT_EQ(ReadAll(out + "/abs.csv"), "3,4\r\n");
    // The last level is "..", which leaves no file name to write, so the call is refused and no
    // substitute name is made up.
    EXPECT_EQ(lib.Extract(archive, out, "x/.."), UNLHA_ERROR_MEMBER_NAME);
    // The quote is doubled inside the quoted run, so the name arrives whole.
    EXPECT_EQ(lib.Extract(archive, out, "q\"\"uote.csv"), 0);
    EXPECT_EQ(ReadAll(out + "/q\"uote.csv"), "7,8\r\n");
    // The subfolder and the archive are still the only entries, so no extraction wrote beside
    // them.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"evil.lzh", "out"}));
}

TEST_F(UnlhaLibrary, OverwritesOnlyWhenAskedAndNeverThroughALink)
{
    const QString archive = dir.Write("a.lzh", kvtest::LzhArchive({{"", "m.csv", "new\r\n"}}));
    QDir(dir.Path()).mkdir("out");
    const QString out = dir.File("out");
    const QString victim = dir.Write("victim.txt", "keep");
    // The link stands where the member will go. Opening that path for writing would follow it and
    // replace "keep" with the member's text.
    QFile::link(victim, out + "/m.csv");

    EXPECT_EQ(lib.Extract(archive, out, "m.csv", "-mn"), UNLHA_ERROR_EXISTS);
    EXPECT_EQ(ReadAll(victim), "keep");
    // Overwriting has to replace the link itself: the victim keeps its text and the path becomes a
    // plain file.
    EXPECT_EQ(lib.Extract(archive, out, "m.csv", "-mny"), 0);
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_FALSE(QFileInfo(out + "/m.csv").isSymLink());
    EXPECT_EQ(ReadAll(out + "/m.csv"), "new\r\n");
}

TEST_F(UnlhaLibrary, DamagedAndUnreadableArchivesFail)
{
    kvtest::TempDir out;
    const QByteArray good = kvtest::LzhArchive({{"", "m.csv", "1,2\r\n3,4\r\n"}});
    // The header can be read and only the data disagrees with its checksum, so the expected code
    // is the data error, not the archive error.
    const QString badCrc = dir.Write("crc.lzh", kvtest::LzhArchive({{"", "m.csv", "1,2\r\n", true}}));
    // The header still announces ten bytes of data, but the last six bytes of the archive are
    // gone.
    const QString cut = dir.Write("cut.lzh", good.left(good.size() - 6));
    const QString junk = dir.Write("junk.lzh", "this is no archive at all, just text");
    // A single zero byte opens as an archive without members: the listing is empty and extraction
    // reports not found. A file of no bytes at all, further down, is unreadable instead.
    const QString empty = dir.Write("empty.lzh", QByteArray(1, '\0'));
    const QString missing = dir.File("missing.lzh");

    EXPECT_EQ(lib.Extract(badCrc, out.Path(), "m.csv"), UNLHA_ERROR_DATA);
    EXPECT_EQ(lib.Extract(cut, out.Path(), "m.csv"), UNLHA_ERROR_DATA);
    EXPECT_EQ(lib.Extract(junk, out.Path(), "m.csv"), UNLHA_ERROR_ARCHIVE);
    EXPECT_EQ(lib.Extract(missing, out.Path(), "m.csv"), UNLHA_ERROR_ARCHIVE);
    EXPECT_EQ(lib.Extract(empty, out.Path(), "m.csv"), UNLHA_ERROR_NOT_FOUND);
    EXPECT_EQ(lib.Extract(kvtest::FixturePath("data", "members_lh5.lzh"), out.Path(), "nope.csv"),
              UNLHA_ERROR_NOT_FOUND);
    // The target folder doesn't exist. Extraction must not create it, which the empty folder check
    // below confirms.
    EXPECT_EQ(lib.Extract(kvtest::FixturePath("data", "members_lh5.lzh"), out.File("no/such"), "run1.csv"),
              UNLHA_ERROR_WRITE);
    // A failed extraction leaves nothing behind, not even half a file.
    EXPECT_TRUE(QDir(out.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    EXPECT_EQ(lib.List(junk), QStringList({"<unreadable>"}));
    EXPECT_EQ(lib.List(missing), QStringList({"<unreadable>"}));
    EXPECT_EQ(lib.List(dir.Write("zero.lzh", "")), QStringList({"<unreadable>"}));
    EXPECT_EQ(lib.List(empty), QStringList());
    EXPECT_EQ(lib.List(dir.Path()), QStringList({"<unreadable>"})); // a folder is no archive
}

TEST_F(UnlhaLibrary, RefusesHandlesItDidNotGiveOut)
{
    TUnlhaMemberRecord record;
    // Its address is a non-null pointer the library never returned, so it has to be recognised as
    // foreign and not read as an archive.
    int bogus = 0;
    EXPECT_EQ(lib.FindFirst(&bogus, u"*.*", &record), UNLHA_ERROR_HANDLE);
    EXPECT_EQ(lib.FindNext(nullptr, &record), UNLHA_ERROR_HANDLE);
    EXPECT_EQ(lib.Close(&bogus), UNLHA_ERROR_HANDLE);

    const std::u16string path = U16(kvtest::FixturePath("data", "members_lh0.lzh"));
    UNLHA_HARC harc = lib.Open(nullptr, path.c_str(), UNLHA_MODE_LIST);
    ASSERT_NE(harc, nullptr);
    // A null record is the caller's mistake and must not spoil the handle, which still closes with
    // 0 on the next line.
    EXPECT_EQ(lib.FindFirst(harc, u"*.*", nullptr), UNLHA_ERROR_ARGUMENT);
    EXPECT_EQ(lib.Close(harc), 0);
    // The pointer value was valid until the close above, so this checks that closing makes the
    // library forget it.
    EXPECT_EQ(lib.FindNext(harc, &record), UNLHA_ERROR_HANDLE);
    EXPECT_EQ(lib.Close(harc), UNLHA_ERROR_HANDLE);
    EXPECT_EQ(lib.Open(nullptr, nullptr, UNLHA_MODE_LIST), nullptr);
    EXPECT_EQ(lib.Command(nullptr, nullptr, nullptr, 0), UNLHA_ERROR_ARGUMENT);
    // The rest of the line is well formed, so the unknown command letter is the only reason left
    // to refuse it.
    EXPECT_EQ(lib.Command(nullptr, u"x -mny a b/ c", nullptr, 0), UNLHA_ERROR_COMMAND);
}

TEST_F(UnlhaLibrary, NamesTooLongForTheRecordAreLeftOut)
{
    // The name has 544 characters. The record read above has 1092 bytes with the name from byte
    // 26, room for 533 at most. The short member comes second, to show that the listing goes on
    // after a skipped one.
    const QByteArray longName = QByteArray(540, 'n') + ".csv";
    const QString archive = dir.Write("long.lzh", kvtest::LzhArchive({
                                                      {"", longName, "1,2\r\n"},
                                                      {"", "short.csv", "3,4\r\n"},
                                                  }));
    EXPECT_EQ(lib.List(archive), QStringList({"short.csv"}));
}

} // namespace

// Archives another archiver wrote (the archive fuzz target's seeds): stored and -lh5-, -lh6-,
// -lh7- members behind headers of levels 0, 1 and 2, and members in a folder. Every one lists
// its two members and extracts them to the same bytes, those the stored archives hold as they
// are.
TEST_F(UnlhaLibrary, ArchivesOfEveryMethodAndHeaderLevelAnotherArchiverWroteExtractAlike)
{
    const QDir seeds(kvtest::SourceDir() + QStringLiteral("/fuzz/unlha/corpus/fuzz_unlha_archive"));
    const QStringList archives = seeds.entryList({QStringLiteral("level*.lzh")}, QDir::Files);
    // Fixes the number of seeds, since an empty or moved folder would let the loop pass without
    // testing anything. Adding or removing a level*.lzh seed means changing this number.
    ASSERT_EQ(archives.size(), 14);
    QByteArray weather, sensors;
    for (const QString& name : archives) {
        SCOPED_TRACE(name.toStdString());
        const QString path = seeds.filePath(name);
        const QStringList members = lib.List(path);
        ASSERT_EQ(members.size(), 2) << members.join(u' ').toStdString();
        // Only the end is compared, because some archives keep this member in a folder.
        EXPECT_TRUE(members[0].endsWith(QStringLiteral("weather.csv"))) << members[0].toStdString();
        EXPECT_EQ(members[1], QStringLiteral("sensors.csv"));
        kvtest::TempDir out;
        for (const QString& member : members)
            ASSERT_EQ(lib.Extract(path, out.Path(), member), 0) << member.toStdString();
        const QByteArray w = ReadAll(out.File(QStringLiteral("weather.csv")));
        const QByteArray s = ReadAll(out.File(QStringLiteral("sensors.csv")));
        // A stored member lies in the archive byte for byte, so finding the extracted text there
        // checks it without relying on any decoder.
        if (name.contains(QStringLiteral("lh0"))) {
            const QByteArray stored = ReadAll(path);
            EXPECT_TRUE(stored.contains(w) && stored.contains(s));
        }
        EXPECT_TRUE(w.startsWith("Station,Time,") && w.count('\n') == 40) << w.left(40).toStdString();
        EXPECT_TRUE(s.startsWith("Sensor,") && s.count('\n') == 20) << s.left(40).toStdString();
        // The first archive sets the reference, and each later one must give the same bytes.
        if (weather.isEmpty()) {
            weather = w;
            sensors = s;
        }
        EXPECT_TRUE(w == weather && s == sensors);
    }
}
