/*
 * Checks the byte-level stream helpers: writing text in a chosen encoding, writing and reading
 * integers in either byte order, and finding or copying marked stretches of a stream. The expected
 * bytes are spelled out in hex, and most tests are tables of such cases. The search and copy tests
 * also check the stream position after each call, because callers walk through a stream by calling
 * again from where the last call stopped. Small buffers force the searches over block borders, and
 * a large generated sheet repeats the walk with big ones.
 */
#include "common/StreamHelpers.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Adjacent string literals are joined before the call, so the expected bytes can be written in
// groups, such as mark, letter and line break.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// A memory stream holding the bytes, standing at its beginning.
struct TFilledStream : TMemoryStream {
    explicit TFilledStream(const QByteArray& bytes)
    {
        WriteBytes(bytes);
        // Writing leaves the position behind the last byte, where a search would find nothing.
        SetPosition(0);
    }
};

// The text is taken apart into lines and joined again with CR LF, without a break after the last
// line. The result is the number of bytes written, mark included: for the UTF-16LE case 2 for the
// mark, 2 for a, 4 for CR LF and 2 for b, 10 in all. The mark needs a Unicode encoding and a text
// that is not empty, though a single line break is enough.
TEST(StreamHelpers, WritesTextWithoutItsLastLineBreak)
{
    struct Case {
        const char* name;
        QString text;
        int codePage;
        bool bom;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 without mark", u"a\r\nb"_qs, 65001, false, Hex("610d0a62")},
        {"UTF-16LE with mark", u"a\r\nb"_qs, 1200, true, Hex("fffe" "6100" "0d000a00" "6200")},
        {"UTF-16BE with mark", u"a\r\nb"_qs, 1201, true, Hex("feff" "0061" "000d000a" "0062")},
        {"UTF-32LE", u"a\nb"_qs, 12000, false, Hex("61000000" "0d000000" "0a000000" "62000000")},
        {"empty text writes no mark either", QString(), 65001, true, QByteArray()},
        {"one line break gives nothing", u"\r\n"_qs, 65001, false, QByteArray()},
        {"one line break with a mark leaves the mark", u"\r\n"_qs, 65001, true, Hex("efbbbf")},
        {"a final line break is dropped too", u"x\n"_qs, 65001, false, Hex("78")},
        {"lone CR and LF become CR LF between lines", u"a\rb\nc"_qs, 65001, false, Hex("610d0a620d0a63")},
        {"Shift_JIS", u"日本\r\n語"_qs, 932, false, Hex("93fa967b" "0d0a" "8cea")},
        {"ANSI never carries a mark", u"é"_qs, 1252, true, Hex("e9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream out;
        // A byte already in the stream shows that the text is added behind it and that the
        // returned size leaves it out.
        out.WriteBytes("<");
        EXPECT_EQ(WriteStringsToStream(c.text, TEncoding(c.codePage), &out, nullptr, nullptr, c.bom), c.bytes.size());
        EXPECT_EQ(out.Bytes().toHex(' '), (QByteArray("<") + c.bytes).toHex(' '));
        // Without a destination only the size is learnt.
        EXPECT_EQ(WriteStringsToStream(c.text, TEncoding(c.codePage), nullptr, nullptr, nullptr, c.bom), c.bytes.size());
    }
}

// The prefix field is the width in bytes of a length written before the text, 0 for none. The
// length counts encoded bytes, and bigEndian orders the bytes of the prefix.
TEST(StreamHelpers, LengthPrefixAndGivenWorkObjects)
{
    struct Case {
        const char* name;
        QString text;
        quint16 prefix;
        bool bigEndian;
        QByteArray bytes;
    } cases[] = {
        {"2-byte big-endian prefix", u"ab"_qs, 2, true, Hex("0002" "6162")},
        {"4-byte little-endian prefix", u"ab"_qs, 4, false, Hex("02000000" "6162")},
        {"prefix of an empty text stands alone", QString(), 2, false, Hex("0000")},
        {"no prefix", u"ab"_qs, 0, true, Hex("6162")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream out;
        // The negation gives 0 or 1, so the expected result is 2 for "ab" and 0 for the empty
        // text. The bytes of the prefix are not part of the returned size.
        EXPECT_EQ(EncodeTextToStream(c.text, TEncoding::UTF8(), &out, c.prefix, c.bigEndian), 2 * !c.text.isEmpty());
        EXPECT_EQ(out.Bytes(), c.bytes);
    }

    // A given work stream is emptied first and keeps the bytes; a given list keeps the lines
    // and its own line break decides what is cut.
    TMemoryStream work;
    work.WriteBytes("stale data");
    TStringList list;
    list.SetLineBreak(u"\n"_qs);
    TMemoryStream out;
    // The list's single line feed also joins the lines, in place of CR LF: x, LF and y are three
    // UTF-16 units, hence 6 bytes.
    EXPECT_EQ(WriteStringsToStream(u"x\ny"_qs, TEncoding::Unicode(), &out, &work, &list, false), 6);
    EXPECT_EQ(work.Bytes(), Hex("7800" "0a00" "7900"));
    EXPECT_EQ(out.Bytes(), work.Bytes());
    // Stops the test on a wrong count, since the next line reads the second entry.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], u"y"_qs);
}

// Up to four bytes, the low-order ones are kept and the flag sets their order: 65279 is 0xFEFF, so
// one byte gives ff and two give feff or fffe. Negative numbers are not sign-extended beyond four
// bytes, so -1 in five bytes starts with 00.
TEST(StreamHelpers, IntegerBytes)
{
    struct Case {
        qint32 value;
        int count;
        bool bigEndian;
        QByteArray bytes;
    } cases[] = {
        {65279, 4, true, Hex("0000feff")},
        {65279, 4, false, Hex("fffe0000")},
        {65279, 2, true, Hex("feff")},
        {65279, 2, false, Hex("fffe")},
        {65279, 1, true, Hex("ff")},
        {65279, 1, false, Hex("ff")},
        {65279, 0, true, QByteArray()},
        {0x0D0A, 3, true, Hex("000d0a")},
        {-1, 4, false, Hex("ffffffff")},
        // Counts above 4 are zero-extended and always written most significant first.
        {65279, 6, false, Hex("00000000feff")},
        {65279, 8, true, Hex("000000000000feff")},
        {-1, 5, false, Hex("00ffffffff")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " x" << c.count << (c.bigEndian ? " BE" : " LE"));
        TMemoryStream out;
        EXPECT_EQ(WriteIntBytes(out, c.value, c.count, c.bigEndian), c.bytes.size());
        EXPECT_EQ(out.Bytes().toHex(' '), c.bytes.toHex(' '));
    }

    // The 64-bit writer treats large counts differently: a count of 12 is clipped to 8 with no
    // zeros added, and the returned size says 8. Smaller counts again keep the low-order bytes.
    struct Case64 {
        quint64 value;
        int count;
        bool bigEndian;
        QByteArray bytes;
    } cases64[] = {
        {0x0102030405060708ull, 8, true, Hex("0102030405060708")},
        {0x0102030405060708ull, 8, false, Hex("0807060504030201")},
        {0x0102030405060708ull, 3, true, Hex("060708")},
        {0x0102030405060708ull, 3, false, Hex("080706")},
        {0x0102030405060708ull, 12, true, Hex("0102030405060708")}, // clipped
        {0x0102030405060708ull, 0, true, QByteArray()},
    };
    for (const auto& c : cases64) {
        TMemoryStream out;
        EXPECT_EQ(WriteInt64Bytes(out, c.value, c.count, c.bigEndian), c.bytes.size());
        EXPECT_EQ(out.Bytes(), c.bytes) << c.count << c.bigEndian;
    }

    EXPECT_EQ(ReadUInt32BE(Hex("0000feff").constData()), 65279u);
    // With the top bit set, the value must still come back as a large unsigned number.
    EXPECT_EQ(ReadUInt32BE(Hex("fffefdfc").constData()), 0xFFFEFDFCu);
}

// The search starts at the current position. A match leaves the stream on its first byte, a miss
// at the end of the data, so a caller who wants to try another pattern has to set the position
// back.
TEST(StreamHelpers, FindBytes)
{
    // 10 bytes per block (buffer 11) over "0123456789abc<row>...": the pattern straddles blocks.
    QByteArray data = "0123456789abc<row>xyz";
    struct Case {
        const char* name;
        QByteArray data;
        QByteArray pattern;
        int bufferLength;
        qint64 from;
        bool found;
        qint64 position;
    } cases[] = {
        {"across two blocks", data, "<row>", 11, 0, true, 13},
        {"in the first block", data, "345", 11, 0, true, 3},
        {"from the middle", data, "0", 11, 1, false, data.size()},
        {"after a zero byte", QByteArray("ab\0cd<x>", 8), "<x>", 0, 0, true, 5},
        {"pattern with a zero byte", QByteArray("a\0b a\0c", 7), QByteArray("a\0c", 3), 0, 0, true, 4},
        {"UTF-16 text", Hex("3c0072006f007700"), Hex("72006f00"), 0, 0, true, 2},
        {"missing", data, "</row>", 11, 0, false, data.size()},
        {"at the very end", data, "xyz", 8, 0, true, 18},
        {"empty stream", QByteArray(), "a", 0, 0, false, 0},
        {"pattern longer than the data", "ab", "abc", 0, 0, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFilledStream s(c.data);
        s.SetPosition(c.from);
        // The length is passed because a pattern may hold zero bytes. Cut at its first zero, the
        // pattern a, 0, c would shrink to a and match at 0 instead of 4.
        EXPECT_EQ(StreamFindBytes(s, c.pattern.constData(), static_cast<int>(c.pattern.size()), nullptr, c.bufferLength),
                  c.found);
        EXPECT_EQ(s.Position(), c.position);
    }

    // A zero pattern length means the zero-terminated length; a caller's buffer is used.
    TFilledStream s(data);
    std::vector<char> buffer(64);
    EXPECT_TRUE(StreamFindBytes(s, "abc", 0, buffer.data(), static_cast<int>(buffer.size())));
    EXPECT_EQ(s.Position(), 10);

    // A buffer that cannot hold the pattern and the overlap is refused instead of looping.
    for (int length : {2, 5, 6}) {
        TFilledStream t(data);
        // Starting at 3 shows that a refused call leaves the position alone, whereas a search that
        // misses moves to the end. Both return false, so the position is what tells them apart
        // here.
        t.SetPosition(3);
        EXPECT_FALSE(StreamFindBytes(t, "<row>", 5, nullptr, length)) << length;
        EXPECT_EQ(t.Position(), 3);
    }
    TFilledStream t(data);
    EXPECT_TRUE(StreamFindBytes(t, "<row>", 5, nullptr, 7)); // the smallest that moves on
    EXPECT_EQ(t.Position(), 13);
}

// The copy runs from the start marker through an end marker, both included, and leaves the source
// right behind it. The skip distance lets one call take several rows: the row at 7 ends at 23, but
// a skip of 20 passes that end marker and the copy goes on to 40. With a skip of 45 the search
// begins at 52 or later, behind the last end marker at 50, and falls back to that one. A failed
// call copies nothing and leaves the source at its end.
TEST(StreamHelpers, CopyBetweenMarkers)
{
    const QByteArray sheet = "<sheet><row r=1>a</row><row r=2>bb</row><row r=3>c</row></sheet>";
    struct Case {
        const char* name;
        QByteArray data;
        quint64 skip;
        bool result;
        QByteArray copied;
        qint64 positionAfter;
    } cases[] = {
        {"first end marker after the skip distance", sheet, 20, true, "<row r=1>a</row><row r=2>bb</row>", 40},
        {"skip 0 ends at the first end marker", sheet, 0, true, "<row r=1>a</row>", 23},
        {"skip beyond the data: up to the last end marker", sheet, 1000, true,
         "<row r=1>a</row><row r=2>bb</row><row r=3>c</row>", 56},
        {"skip lands behind the last end marker", sheet, 45, true, "<row r=1>a</row><row r=2>bb</row><row r=3>c</row>", 56},
        {"no end marker after the start", "<row r=1>a", 0, false, QByteArray(), 10},
        {"no start marker", "</row></row>", 0, false, QByteArray(), 12},
        {"markers after zero bytes", QByteArray("\0\0<row>\0</row>", 14), 0, true, QByteArray("<row>\0</row>", 12), 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFilledStream source(c.data);
        TMemoryStream out;
        // 4 and 6 are the lengths of the two markers. The buffer of 16 bytes is smaller than the
        // longer stretches, so these cannot be copied in one piece.
        EXPECT_EQ(StreamCopyBetween(source, "<row", "</row>", out, c.skip, 4, 6, nullptr, 16), c.result);
        EXPECT_EQ(out.Bytes(), c.copied);
        EXPECT_EQ(source.Position(), c.positionAfter);
    }

    // Repeated calls walk through the stream block by block.
    TFilledStream source(sheet);
    std::vector<QByteArray> blocks;
    for (;;) {
        // A new stream for each call keeps the rows apart. The loop ends when no start marker is
        // left behind the third row.
        TMemoryStream out;
        if (!StreamCopyBetween(source, "<row", "</row>", out, 0))
            break;
        blocks.push_back(out.Bytes());
    }
    EXPECT_EQ(blocks, (std::vector<QByteArray>{"<row r=1>a</row>", "<row r=2>bb</row>", "<row r=3>c</row>"}));

    // A caller's buffer shorter than the markers is not overrun, and empty markers find nothing.
    TFilledStream again(sheet);
    TMemoryStream out;
    char tiny[3];
    // A length of -1 takes the marker up to its terminating zero. The three bytes of the buffer
    // hold neither marker, yet the first row is copied in full.
    EXPECT_TRUE(StreamCopyBetween(again, "<row", "</row>", out, 0, -1, -1, tiny, 3));
    EXPECT_EQ(out.Bytes(), "<row r=1>a</row>");
    // Rows are still left at this position, so the failure comes from the empty end marker alone.
    EXPECT_FALSE(StreamCopyBetween(again, "<row", "", out, 0));
}

// A block ends at the first row end beyond the skip distance, so it gathers many whole rows, and
// the last one takes what remains. The rows make up roughly 790,000 bytes, about eleven blocks at
// a skip of 73,728, which leaves the check for more than 5 plenty of room.
TEST(StreamHelpers, CopyBetweenMarkersInLargeData)
{
    // Rows spread over many search blocks, cut the way the spreadsheet reader cuts its parts.
    QByteArray data = "<sheetData>";
    for (int i = 0; i < 20000; ++i)
        data += "<row r=\"" + QByteArray::number(i) + "\"><c><v>" + QByteArray::number(i * 7) + "</v></c></row>";
    data += "</sheetData>";
    TFilledStream source(data);
    TMemoryStream all;
    int blocks = 0;
    for (;;) {
        TMemoryStream out;
        if (!StreamCopyBetween(source, "<row", "</row>", out, 73728, 4, 6, nullptr, 77824))
            break;
        ++blocks;
        const QByteArray block = out.Bytes();
        // No row may be torn between two blocks, so that each block can be read by itself.
        EXPECT_TRUE(block.startsWith("<row") && block.endsWith("</row>"));
        all.WriteBytes(block);
    }
    EXPECT_GT(blocks, 5);
    // 11 and 12 are the lengths of the opening and closing sheetData tags, which lie outside the
    // markers and are not copied.
    EXPECT_EQ(all.Bytes(), data.mid(11, data.size() - 11 - 12)); // every row, each once, in order
}

} // namespace
