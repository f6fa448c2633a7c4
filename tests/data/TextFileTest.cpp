#include "data/TextFile.h"

#include "encoding/TextEncoding.h"
#include "platform/rtl/CodePage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

QByteArray Utf32(const QString& text, bool bigEndian)
{
    QByteArray out;
    for (char32_t cp : text.toUcs4()) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            out.append(static_cast<char>((cp >> shift) & 0xFF));
        }
    }
    return out;
}

QStringList LinesOf(const TTextLines& lines)
{
    QStringList out;
    for (int i = 0; i < lines.Count(); ++i)
        out.append(lines.Strings(i));
    return out;
}

// Reads the file at `path`: it loads under its own name, with the encoding, the mark and the
// lines expected.
void ExpectLoads(const QString& path, TextEncoding encoding, bool hasBom, const QStringList& expected)
{
    TTextLines lines;
    TTextFileInfo info;
    ASSERT_TRUE(LoadTextFile(&lines, path, &info));
    EXPECT_EQ(info.FileName, path);
    EXPECT_EQ(info.Encoding, static_cast<int>(encoding));
    EXPECT_EQ(info.HasBom, hasBom);
    EXPECT_EQ(LinesOf(lines), expected);
}

QString Fixture(const char* name)
{
    return kvtest::FixturePath(QStringLiteral("data"), QString::fromLatin1(name));
}

const QString Japanese = QStringLiteral("測定データ　第一号");

struct TLoadCase
{
    const char* What;
    QByteArray Content;
    TextEncoding Encoding;
    bool HasBom;
    QStringList Lines;
};

} // namespace

TEST(LoadTextFile, MarksAndDetectedEncodings)
{
    const QString ab = QStringLiteral("a,b\r\n1,2\r\n");
    const QString jp = QStringLiteral("あい\nう");
    const QStringList abLines{QStringLiteral("a,b"), QStringLiteral("1,2")};
    const QStringList jpLines{QStringLiteral("あい"), QStringLiteral("う")};
    const TLoadCase cases[] = {
        {"UTF-8 mark is not part of the first line", Bytes({0xEF, 0xBB, 0xBF}) + ab.toUtf8(),
         TextEncoding::Utf8, true, abLines},
        {"UTF-32LE mark, not UTF-16LE and a NUL", Bytes({0xFF, 0xFE, 0, 0}) + Utf32(ab, false),
         TextEncoding::Utf32Le, true, abLines},
        {"UTF-32BE mark", Bytes({0, 0, 0xFE, 0xFF}) + Utf32(ab, true), TextEncoding::Utf32Be, true, abLines},
        {"UTF-16BE mark", Bytes({0xFE, 0xFF}) + Utf16(ab, true), TextEncoding::Utf16Be, true, abLines},
        {"UTF-16LE mark", Bytes({0xFF, 0xFE}) + Utf16(ab, false), TextEncoding::Utf16Le, true, abLines},
        {"UTF-8 mark alone gives no line", Bytes({0xEF, 0xBB, 0xBF}), TextEncoding::Utf8, true, {}},
        {"ASCII without mark reads through code page 932 unchanged",
         QByteArray("x\\y~z\t1\r\n2\r\n"),
         TextEncoding::Ansi,
         false,
         {QStringLiteral("x\\y~z\t1"), QStringLiteral("2")}},
        {"UTF-8 without mark",
         (Japanese + QStringLiteral("\r\nok")).toUtf8(),
         TextEncoding::Utf8,
         false,
         {Japanese, QStringLiteral("ok")}},
        {"UTF-16LE without mark", Utf16(ab, false), TextEncoding::Utf16Le, false, abLines},
        {"UTF-16BE without mark", Utf16(ab, true), TextEncoding::Utf16Be, false, abLines},
        // Found from its content, the file starts with its first character: nothing is
        // skipped as if a mark were there.
        {"UTF-32BE without mark keeps its first character", Utf32(ab, true), TextEncoding::Utf32Be, false,
         abLines},
        {"UTF-32LE without mark keeps its first character", Utf32(jp, false), TextEncoding::Utf32Le, false,
         jpLines},
    };
    kvtest::TempDir dir;
    int n = 0;
    for (const TLoadCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_NO_FATAL_FAILURE(
            ExpectLoads(dir.Write(QStringLiteral("f%1.txt").arg(n++), c.Content), c.Encoding, c.HasBom, c.Lines));
    }
}

// Zero bytes are no sign of a wide encoding by themselves: text followed by the zeros of a file
// laid out ahead of its data, or a stray few far apart in 7-bit or UTF-8 text, reads as the
// text it is, the zeros as characters of their lines. UTF-16 and UTF-32 text, with or without
// zeros after it, is still told by its own zeros.
TEST(LoadTextFile, ZeroBytesAmongAndAfterText)
{
    const QString ab = QStringLiteral("a,b\r\n1,2\r\n");
    const QStringList abLines{QStringLiteral("a,b"), QStringLiteral("1,2")};
    const QByteArray rows = "t,v\r\n1,2\r\n3,4\r\n5,6\r\n";
    const QString nul(1, QChar(0));
    QByteArray straysFarApart;
    for (int i = 0; i < 30; ++i)
        straysFarApart += QByteArray::number(i) + ",0.25,-1.5" + (i % 10 == 3 ? QByteArray(1, '\0') : "") + "\n";
    const TLoadCase cases[] = {
        {"rows, then 4 KiB of zeros", rows + QByteArray(4096, '\0'), TextEncoding::Ansi, false,
         {QStringLiteral("t,v"), QStringLiteral("1,2"), QStringLiteral("3,4"), QStringLiteral("5,6"),
          QString(4096, QChar(0))}},
        {"rows of UTF-8, then zeros", (Japanese + QStringLiteral("\r\n1,2\r\n")).toUtf8() + QByteArray(2000, '\0'),
         TextEncoding::Utf8, false, {Japanese, QStringLiteral("1,2"), QString(2000, QChar(0))}},
        {"one zero at a line's end", QByteArray("a,b\r\n1,2", 8) + QByteArray(1, '\0') + "\r\n3,4\r\n",
         TextEncoding::Ansi, false, {QStringLiteral("a,b"), QStringLiteral("1,2") + nul, QStringLiteral("3,4")}},
        {"one zero in UTF-8 text", (Japanese + QStringLiteral(",1")).toUtf8() + QByteArray(1, '\0') + "\n2,3\n",
         TextEncoding::Utf8, false, {Japanese + QStringLiteral(",1") + nul, QStringLiteral("2,3")}},
        {"a zero as the only byte after the text", QByteArray("1,2\n3,4\n") + QByteArray(1, '\0'),
         TextEncoding::Ansi, false, {QStringLiteral("1,2"), QStringLiteral("3,4"), nul}},
        {"three zeros in thirty lines", straysFarApart, TextEncoding::Ansi, false,
         QString::fromLatin1(straysFarApart).split(u'\n', Qt::SkipEmptyParts)},
        // Zeros close together, or many of them, are what wide text looks like.
        {"UTF-16LE text, then zeros", Utf16(ab, false) + QByteArray(64, '\0'), TextEncoding::Utf16Le, false,
         abLines + QStringList{QString(32, QChar(0))}},
        {"UTF-16BE text, then zeros", Utf16(ab, true) + QByteArray(64, '\0'), TextEncoding::Utf16Be, false,
         abLines + QStringList{QString(32, QChar(0))}},
        {"UTF-32LE text, then zeros", Utf32(QStringLiteral("あい\nう"), false) + QByteArray(64, '\0'),
         TextEncoding::Utf32Le, false, {QStringLiteral("あい"), QStringLiteral("う") + QString(16, QChar(0))}},
        {"zeros two apart", QByteArray("1,2\0\n\0", 6) + "3,4\n", TextEncoding::Utf16Le, false,
         {QString::fromUtf16(u"\u2c31\u0032"), QString::fromUtf16(u"\u2c33\u0a34")}},
        {"nothing but zeros", QByteArray(100, '\0'), TextEncoding::Utf32Be, false, {QString(25, QChar(0))}},
    };
    kvtest::TempDir dir;
    int n = 0;
    for (const TLoadCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_NO_FATAL_FAILURE(
            ExpectLoads(dir.Write(QStringLiteral("z%1.txt").arg(n++), c.Content), c.Encoding, c.HasBom, c.Lines));
    }
}

// Zeros together among 8-bit text (a fault's, in any place of a 4-byte unit, or a run of
// them) are no UTF-16 or UTF-32: the file reads as the text it is, in its own encoding, the
// zeros as characters of their line. Text whose zeros are where a wide encoding puts them is
// still read as that.
TEST(LoadTextFile, ZerosTogetherAmongTextAreNoWideEncoding)
{
    struct TCase
    {
        std::string What;
        QByteArray Content;
        TextEncoding Encoding;
        QStringList Lines;
    };
    std::vector<TCase> cases;
    const QByteArray rows = "\r\n12:00,7.8,1011.0\r\n13:00,6.2,1010.9\r\n14:00,6.0,1008.8\r\n";
    const QStringList rowLines{QStringLiteral("12:00,7.8,1011.0"), QStringLiteral("13:00,6.2,1010.9"),
                               QStringLiteral("14:00,6.0,1008.8")};
    // The pair starts at each place of a unit: where UTF-32BE, UTF-16, UTF-32LE would begin.
    for (int pad = 0; pad < 4; ++pad) {
        for (const int run : {2, 3, 4, 7, 600}) {
            const QByteArray header = "time" + QByteArray(pad, 'x') + ",temp,pressure";
            cases.push_back({"a run of " + std::to_string(run) + " after a header of " +
                                 std::to_string(header.size()) + " bytes",
                             header + QByteArray(run, '\0') + rows, TextEncoding::Ansi,
                             QStringList{QString::fromLatin1(header) + QString(run, QChar(0))} + rowLines});
        }
    }
    // 8-bit Japanese text with a pair of zeros reads in its own encoding.
    const QString title = QStringLiteral("気温の記録");
    cases.push_back({"Shift_JIS with a pair", TEncoding(932).GetBytes(title) + QByteArray(2, '\0') + rows,
                     TextEncoding::ShiftJis, QStringList{title + QString(2, QChar(0))} + rowLines});
    cases.push_back({"UTF-8 with a pair", title.toUtf8() + QByteArray(2, '\0') + rows, TextEncoding::Utf8,
                     QStringList{title + QString(2, QChar(0))} + rowLines});
    // Wide text without a mark.
    const QString text = QStringLiteral("time,temp\r\n12:00,7.8\r\n");
    const QStringList textLines{QStringLiteral("time,temp"), QStringLiteral("12:00,7.8")};
    cases.push_back({"UTF-16LE", Utf16(text, false), TextEncoding::Utf16Le, textLines});
    cases.push_back({"UTF-16BE", Utf16(text, true), TextEncoding::Utf16Be, textLines});
    cases.push_back({"UTF-16LE of Japanese", Utf16(title + QStringLiteral("\r\n1,2\r\n"), false),
                     TextEncoding::Utf16Le, {title, QStringLiteral("1,2")}});
    cases.push_back({"UTF-32BE", Utf32(QStringLiteral("1,2\n3,4\n"), true), TextEncoding::Utf32Be,
                     {QStringLiteral("1,2"), QStringLiteral("3,4")}});
    kvtest::TempDir dir;
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_NO_FATAL_FAILURE(
            ExpectLoads(dir.Write(QStringLiteral("p%1.csv").arg(n++), c.Content), c.Encoding, false, c.Lines));
    }
}

TEST(LoadTextFile, JapaneseFilesWithoutMark)
{
    const QStringList expected{Japanese, QStringLiteral("時刻,温度,圧力"),
                               QStringLiteral("12:00:00,25.5,1013"), QStringLiteral("テスト終了")};
    const struct
    {
        const char* File;
        TextEncoding Encoding;
        QStringList Lines;
    } cases[] = {
        {"sjis_no_mark.txt", TextEncoding::ShiftJis, expected},
        {"eucjp_no_mark.txt", TextEncoding::EucJp, expected},
        // The detector names every escape-sequence text JIS; its code page reads plain
        // ISO-2022-JP as well.
        {"iso2022jp.txt", TextEncoding::Jis, expected},
        // Half-width katakana after ESC ( I stay half-width.
        {"jis_kana.txt", TextEncoding::Jis, {QStringLiteral("試験 ｱｲｳ"), QStringLiteral("1,2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        ASSERT_NO_FATAL_FAILURE(ExpectLoads(Fixture(c.File), c.Encoding, false, c.Lines));
    }
}

TEST(LoadTextFile, EmptyFileClearsAndMissingFileKeeps)
{
    kvtest::TempDir dir;
    TTextLines lines;
    lines.Add(u"old");

    EXPECT_FALSE(LoadTextFile(&lines, dir.File(QStringLiteral("missing.txt"))));
    EXPECT_EQ(LinesOf(lines), QStringList{QStringLiteral("old")});
    EXPECT_FALSE(LoadTextFile(&lines, dir.Path())) << "a folder is no file";
    EXPECT_EQ(lines.Count(), 1);
    // A named pipe without a writer must not keep the loader waiting.
    const QString fifo = dir.File(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(LoadTextFile(&lines, fifo));
    EXPECT_EQ(lines.Count(), 1);

    TTextFileInfo info;
    EXPECT_TRUE(LoadTextFile(&lines, dir.Write(QStringLiteral("empty.txt"), {}), &info));
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(info.Encoding, 0);

    EXPECT_TRUE(LoadTextFile(nullptr, dir.Write(QStringLiteral("x.txt"), "1,2\n"), &info));
    EXPECT_EQ(info.Encoding, static_cast<int>(TextEncoding::Ansi));
}

TEST(LoadTextFile, Utf32ByHand)
{
    kvtest::TempDir dir;
    // A character above U+FFFF becomes a surrogate pair; a code point that no character has
    // becomes the replacement character; a short group at the end is dropped.
    QByteArray content = Bytes({0xFF, 0xFE, 0, 0}) + Utf32(QString::fromUcs4(U"\U0001F600x\n"), false);
    content += Bytes({0x00, 0xD8, 0, 0, 0x00, 0x00, 0x11, 0x00, 0x41, 0x00});
    TTextLines lines;
    ASSERT_TRUE(LoadTextFile(&lines, dir.Write(QStringLiteral("u32.txt"), content)));
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Strings(0), QString::fromUcs4(U"\U0001F600x"));
    EXPECT_EQ(lines.Strings(1), QString(2, QChar(QChar::ReplacementCharacter)));
}

TEST(LoadTextFile, LineBreaks)
{
    const struct
    {
        const char* What;
        QByteArray Content;
        QStringList Lines;
        int LineBreak;
    } cases[] = {
        {"CR LF, lone CR and lone LF all end a line", "a\r\nb\rc\nd", {"a", "b", "c", "d"}, 0},
        {"a final break adds no empty line", "a\n\nb\n", {"a", "", "b"}, 1},
        {"a break alone is one empty line", "\r", {""}, 2},
        {"CR LF wins a tie with LF", "a\r\nb\nc", {"a", "b", "c"}, 0},
        {"CR must outnumber both others", "a\rb\nc\r\nd\r", {"a", "b", "c", "d"}, 2},
        {"CR LF pairs counted as one break", "a\r\n\r\n\n", {"a", "", ""}, 0},
    };
    kvtest::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTextLines lines;
        TTextFileInfo info;
        ASSERT_TRUE(LoadTextFile(&lines, dir.Write(QStringLiteral("b%1.txt").arg(n++), c.Content), &info));
        EXPECT_EQ(LinesOf(lines), c.Lines);
        EXPECT_EQ(info.LineBreak, c.LineBreak);
    }
}

TEST(LoadTextFile, ShiftJisPastTheDecodingPiece)
{
    // Long Shift_JIS text is decoded piece by piece, cut after line feeds; a piece must never
    // end inside a two-byte character, and pieces of plain ASCII must read as the rest does.
    QString text;
    for (int i = 0; text.size() < 1'300'000; ++i)
        text += (i % 7 == 0 ? QStringLiteral("温度\\%1～\r\n") : QStringLiteral("%1,x~\\\r\n")).arg(i);
    text += QStringLiteral("ｶﾅ最後");
    const QByteArray bytes = EncodeText(text, CodePages::ShiftJis);
    kvtest::TempDir dir;
    TTextLines lines;
    TTextFileInfo info;
    ASSERT_TRUE(LoadTextFile(&lines, dir.Write(QStringLiteral("long.txt"), bytes), &info));
    EXPECT_EQ(info.Encoding, static_cast<int>(TextEncoding::ShiftJis));
    TTextLines expected;
    expected.SetText(DecodeBytes(bytes, CodePages::ShiftJis));
    ASSERT_EQ(lines.Count(), expected.Count());
    EXPECT_EQ(lines.Text(), expected.Text());
    EXPECT_EQ(lines.Strings(lines.Count() - 1), QStringLiteral("ｶﾅ最後"));
}

namespace {

QByteArray FixtureBytes(const char* name)
{
    QFile file(Fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Text whose first KiB (and more) is plain ASCII and whose Japanese comes later is read in the
// encoding that Japanese is in, as its first non-ASCII line tells, by a file's load and by bytes
// another process sends alike: UTF-8, ISO-2022-JP (7-bit bytes, with a "," inside its names that
// must not cut the line: 岡 is "2,"), EUC-JP, Shift_JIS. An escape that designates no Japanese character set
// revises nothing, and the look goes on behind it.
TEST(LoadTextFile, JapaneseAfterAnAsciiStartRevisesTheGuess)
{
    const QByteArray written = FixtureBytes("late_japanese_utf8.csv");
    ASSERT_TRUE(written.contains(QStringLiteral("\n福岡管区気象台,").toUtf8())); // after the ASCII rows
    const QStringList asWritten = QString::fromUtf8(written).split(u'\n', Qt::SkipEmptyParts);
    const QByteArray ascii(6000, 'a');
    const QString late = QStringLiteral("温度,静岡地方気象台");
    const QString colour = QStringLiteral("\x1B[31mred\x1B[0m");
    const struct
    {
        const char* What;
        QByteArray Bytes;
        TextEncoding Encoding;
        QStringList Lines;
    } cases[] = {
        {"iconv -t ISO-2022-JP", FixtureBytes("late_japanese_iso2022jp.csv"), TextEncoding::Jis, asWritten},
        {"iconv -t EUC-JP", FixtureBytes("late_japanese_eucjp.csv"), TextEncoding::EucJp, asWritten},
        {"as written (UTF-8)", written, TextEncoding::Utf8, asWritten},
        {"Shift_JIS after 6000 bytes",
         ascii + "\n" + EncodeText(late, CodePages::ShiftJis),
         TextEncoding::ShiftJis,
         {QString::fromLatin1(ascii), late}},
        {"EUC-JP after 6000 bytes",
         ascii + "\n" + EncodeText(late, CodePages::EucJp),
         TextEncoding::EucJp,
         {QString::fromLatin1(ascii), late}},
        {"ISO-2022-JP after 6000 bytes",
         ascii + "\n" + EncodeText(late, CodePages::Iso2022Jp),
         TextEncoding::Jis,
         {QString::fromLatin1(ascii), late}},
        {"a terminal's colour, then EUC-JP",
         ascii + "\n" + colour.toLatin1() + "\n" + ascii + "\n" + EncodeText(late, CodePages::EucJp),
         TextEncoding::EucJp,
         {QString::fromLatin1(ascii), colour, QString::fromLatin1(ascii), late}},
        {"a terminal's colour alone",
         ascii + "\n" + colour.toLatin1(),
         TextEncoding::Ansi,
         {QString::fromLatin1(ascii), colour}},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_FALSE(c.Bytes.isEmpty());
        ASSERT_TRUE(IsAsciiBytes(c.Bytes.constData(), 1024));
        ASSERT_NO_FATAL_FAILURE(ExpectLoads(dir.Write(QStringLiteral("late.txt"), c.Bytes), c.Encoding, false, c.Lines));

        TTextLines sent;
        TTextFileInfo sentInfo;
        ASSERT_TRUE(LoadTextBytes(sent, c.Bytes, &sentInfo));
        EXPECT_EQ(sentInfo.Encoding, static_cast<int>(c.Encoding));
        EXPECT_EQ(LinesOf(sent), c.Lines);
    }
}

// Lines of every kind a byte code page holds: plain ASCII, characters of two and three bytes,
// bytes that are no character (a lead byte right before each kind of break, a lone trail byte),
// empty lines, every break, and a last line without one.
QByteArray MixedLines(int codePage)
{
    QByteArray bytes;
    for (int i = 0; i < 60; ++i) {
        const QByteArray number = QByteArray::number(i);
        switch (i % 6) {
        case 0:
            bytes += number + ",1.5";
            break;
        case 1:
            bytes += EncodeText(QStringLiteral("温度%1,ｶﾅ").arg(i), codePage);
            break;
        case 2:
            bytes += number + "\x81";
            break;
        case 3:
            bytes += "\xE3\x81" + number;
            break;
        case 4:
            break;
        default:
            bytes += "\x8F\xA1" + number + "\xFF";
            break;
        }
        bytes += i % 4 == 0 ? "\r\n" : i % 4 == 1 ? "\n" : i % 4 == 2 ? "\r" : "\r\n";
    }
    bytes += EncodeText(QStringLiteral("最後"), codePage) + "\x82";
    return bytes;
}

namespace {

// Holds `bytes` (a mark of `markSize` bytes, then text of the code page) as encoded lines and
// reads them in order, backwards and jumping about, so that the decoded window moves every way:
// each line is the line of the whole text decoded at once.
void ExpectHeldAsDecoded(TTextLines& lines, QByteArray bytes, qsizetype markSize, int codePage,
                         const TTextLines& expected)
{
    ASSERT_TRUE(lines.SetEncodedText(std::move(bytes), markSize, codePage));
    EXPECT_TRUE(lines.IsEncoded());
    ASSERT_EQ(lines.Count(), expected.Count());
    for (int i = 0; i < lines.Count(); ++i)
        EXPECT_EQ(lines.Line(i).toString(), expected.Strings(i)) << "line " << i;
    for (int i = lines.Count() - 1; i >= 0; i -= 3)
        EXPECT_EQ(lines.Line(i).toString(), expected.Strings(i)) << "line " << i;
    for (int i = 0; i < lines.Count(); i += 7)
        EXPECT_EQ(lines.Line((i * 13) % lines.Count()).toString(),
                  expected.Strings((i * 13) % lines.Count()));
}

} // namespace

TEST(TextLines, EncodedLinesReadAsTheWholeTextDecoded)
{
    for (const int codePage : {CodePages::ShiftJis, CodePages::EucJp, CodePages::Utf8}) {
        const QByteArray bytes = "\xEF\xBB\xBF" + MixedLines(codePage);
        TTextLines expected;
        expected.SetText(DecodeBytes(bytes.mid(3), codePage));
        // Windows of one line, of a few, and of the whole text; the lines asked for in order,
        // backwards, and jumping about, so the window moves every way.
        for (const qsizetype window : {qsizetype(1), qsizetype(40), qsizetype(0)}) {
            SCOPED_TRACE(testing::Message() << "code page " << codePage << ", window " << window);
            TTextLines::SetDecodeWindow(window);
            TTextLines lines;
            ASSERT_NO_FATAL_FAILURE(ExpectHeldAsDecoded(lines, bytes, 3, codePage, expected));
            // Appending decodes the rest once; every line stays where it was.
            lines.Add(u"añadido");
            EXPECT_FALSE(lines.IsEncoded());
            ASSERT_EQ(lines.Count(), expected.Count() + 1);
            EXPECT_EQ(lines.Text(), expected.Text() + QStringLiteral("añadido\r\n"));
        }
        TTextLines::SetDecodeWindow(0);
    }
    // A code page that is not known here is not held this way.
    TTextLines lines;
    for (const int codePage : {0, 437}) {
        QByteArray input = "1,2";
        EXPECT_FALSE(lines.SetEncodedText(std::move(input), 0, codePage));
        EXPECT_EQ(input, "1,2");
    }
}

// Lines of the encodings whose units are wider than a byte, or that carry a state from one
// character to the next: characters of every size, units whose bytes look like line breaks,
// a character set chosen on one line and still in force on the next, units that are no
// character, every break, and an end that cuts a unit.
QByteArray WideOrStatefulLines(int codePage)
{
    const bool utf16 = codePage == CodePages::Utf16Le || codePage == CodePages::Utf16Be;
    const bool utf32 = codePage == CodePages::Utf32Le || codePage == CodePages::Utf32Be;
    const bool big = codePage == CodePages::Utf16Be || codePage == CodePages::Utf32Be;
    auto unit = [&](quint32 value) {
        QByteArray b;
        const int n = utf32 ? 4 : 2;
        for (int k = 0; k < n; ++k)
            b += char(value >> (8 * (big ? n - 1 - k : k)));
        return b;
    };
    QByteArray bytes;
    for (int i = 0; i < 60; ++i) {
        const QString number = QString::number(i);
        const QString breakText = i % 4 == 1   ? QStringLiteral("\n")
                                  : i % 4 == 2 ? QStringLiteral("\r")
                                               : QStringLiteral("\r\n");
        if (utf16 || utf32) {
            switch (i % 5) {
            case 0:
                bytes += EncodeText(number + QStringLiteral(",1.5") + breakText, codePage);
                break;
            case 1: // U+0A0D and U+0D0A hold the bytes of a break; U+1D11E takes two UTF-16 units
                bytes +=
                    EncodeText(QStringLiteral("\u0A0D\u0D0A\U0001D11E温度") + number + breakText, codePage);
                break;
            case 2: // a lone surrogate, a code point beyond Unicode, a mark inside the text
                bytes += unit(0xD800) + (utf32 ? unit(0x110000) : QByteArray()) +
                         EncodeText(QStringLiteral("\uFEFF") + number + breakText, codePage);
                break;
            case 3:
                bytes += EncodeText(breakText, codePage);
                break;
            default:
                bytes += EncodeText(QStringLiteral("ｶﾅ,") + number + breakText, codePage);
                break;
            }
        } else {
            switch (i % 5) {
            case 0:
                bytes += number.toLatin1() + ",1.5" + breakText.toLatin1();
                break;
            case 1: // kanji whose mode runs on over the break into the next line
                bytes += "\x1B$B29Ey" + breakText.toLatin1() + "3L\x1B(B" + number.toLatin1();
                bytes += breakText.toLatin1();
                break;
            case 2: // half-width kana by shift-out, still shifted on the next line
                bytes += "\x0E" + QByteArray("6E") + breakText.toLatin1() + "6E\x0F" + number.toLatin1() +
                         breakText.toLatin1();
                break;
            case 3: // kana by escape, an escape that is none, a lone byte in the kanji set
                bytes +=
                    "\x1B(I6\x1B(B\x1B%x" + number.toLatin1() + "\x1B$B!" + breakText.toLatin1() + "\x1B(B";
                break;
            default:
                bytes += EncodeText(QStringLiteral("ｶﾅ,温度") + number + breakText, codePage);
                break;
            }
        }
    }
    if (utf16 || utf32)
        bytes += EncodeText(QStringLiteral("最後"), codePage) + QByteArray(utf32 ? 3 : 1, 'x');
    else
        bytes += "\x1B$B29"; // ends in the kanji set
    return bytes;
}

TEST(TextLines, WideAndStatefulLinesReadAsTheWholeTextDecoded)
{
    const struct
    {
        const char* Name;
        int CodePage;
        QByteArray Mark;
    } cases[] = {
        {"UTF-16LE", CodePages::Utf16Le, "\xFF\xFE"},
        {"UTF-16BE", CodePages::Utf16Be, "\xFE\xFF"},
        {"UTF-16LE unmarked", CodePages::Utf16Le, ""},
        {"UTF-32LE", CodePages::Utf32Le, QByteArray("\xFF\xFE\x00\x00", 4)},
        {"UTF-32BE", CodePages::Utf32Be, QByteArray("\x00\x00\xFE\xFF", 4)},
        {"ISO-2022-JP", CodePages::Iso2022Jp, ""},
        {"JIS with kana", CodePages::Iso2022JpKana, ""},
    };
    for (const auto& c : cases) {
        const QByteArray text = WideOrStatefulLines(c.CodePage);
        const QByteArray bytes = c.Mark + text;
        const bool utf32 = c.CodePage == CodePages::Utf32Le || c.CodePage == CodePages::Utf32Be;
        // A file cut inside a UTF-32 unit drops the cut unit; anything else decodes as it is.
        const QString whole = utf32 ? DecodeUtf32(text.constData(), text.size(),
                                                  c.CodePage == CodePages::Utf32Be, Utf32Tail::Drop)
                                    : DecodeBytes(text, c.CodePage);
        TTextLines expected;
        expected.SetText(whole);
        for (const qsizetype window : {qsizetype(1), qsizetype(40), qsizetype(0)}) {
            SCOPED_TRACE(testing::Message() << c.Name << ", window " << window);
            TTextLines::SetDecodeWindow(window);
            TTextLines lines;
            ASSERT_NO_FATAL_FAILURE(ExpectHeldAsDecoded(lines, bytes, c.Mark.size(), c.CodePage, expected));
            for (int i = 0; i < lines.Count(); ++i) {
                // Measured as held, never below what the line decodes to, nor text-free where it
                // holds text.
                const QString line = expected.Strings(i);
                EXPECT_GE(lines.HeldBytes(i), line.size()) << "line " << i;
                const bool hasText =
                    std::any_of(line.begin(), line.end(), [](QChar ch) { return ch.unicode() > 32; });
                if (hasText) {
                    EXPECT_TRUE(lines.HeldHasText(i)) << "line " << i;
                }
            }
            lines.Add(u"añadido");
            EXPECT_FALSE(lines.IsEncoded());
            EXPECT_EQ(lines.Text(), expected.Text() + QStringLiteral("añadido\r\n"));
        }
        TTextLines::SetDecodeWindow(0);

        // A file of these bytes is held the same way, its breaks noted from its units.
        kvtest::TempDir dir;
        TTextLines loaded;
        TTextFileInfo info;
        ASSERT_TRUE(LoadTextFile(&loaded, dir.Write(QStringLiteral("wide.txt"), bytes), &info)) << c.Name;
        const bool iso2022 = c.CodePage == CodePages::Iso2022Jp || c.CodePage == CodePages::Iso2022JpKana;
        if (!c.Mark.isEmpty() || iso2022) {
            const int found = CodePageOfTextEncoding(info.Encoding);
            EXPECT_TRUE(found == c.CodePage ||
                        (iso2022 && (found == CodePages::Iso2022Jp || found == CodePages::Iso2022JpKana)))
                << c.Name << " found as " << found;
            EXPECT_TRUE(loaded.IsEncoded()) << c.Name;
            EXPECT_EQ(loaded.Text(), expected.Text()) << c.Name;
            // The breaks are noted as in the same text written as UTF-8.
            TTextFileInfo utf8;
            ASSERT_TRUE(LoadTextFile(nullptr, dir.Write(QStringLiteral("utf8.txt"), whole.toUtf8()), &utf8));
            EXPECT_EQ(info.LineBreak, utf8.LineBreak) << c.Name;
        }
    }
}

TEST(TextLines, ShiftJisLinesReadAsTheConverterGivesThem)
{
    // Every pair of bytes, each followed by a third byte that tells where the converter went on
    // after it, and random bytes: the lines held as Shift_JIS bytes read as the whole text
    // decoded by the converter at once.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        for (int u = 0; u < 256; ++u)
            bytes.append(char(b)).append(char(u)).append(char(0x80 + (b + u) % 0x60));
    }
    quint32 seed = 77;
    for (int i = 0; i < (1 << 20); ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes += char(seed >> 24);
    }
    bytes += '\x83'; // a lead byte at the very end
    TTextLines expected;
    expected.SetText(DecodeBytes(bytes, CodePages::ShiftJis));
    TTextLines lines;
    QByteArray input = bytes;
    ASSERT_TRUE(lines.SetEncodedText(std::move(input), 0, CodePages::ShiftJis));
    ASSERT_EQ(lines.Count(), expected.Count());
    int differing = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        if (lines.Line(i).toString() != expected.Strings(i) && ++differing <= 3)
            ADD_FAILURE() << "line " << i << " differs";
    }
}

TEST(LoadTextFile, DataFollowedByJunkKeepsItsBytesAndReadsAsBefore)
{
    // A fixed-column file with random bytes after it: the lines are cut on the bytes, and each
    // decodes as the whole file decoded at once did.
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes +=
            QByteArray::number(i).rightJustified(6) + QByteArray::number(i * 0.5).rightJustified(8) + "\r\n";
    quint32 seed = 12345;
    for (int i = 0; i < 3 << 20; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes += char(seed >> 24);
    }
    kvtest::TempDir dir;
    TTextLines lines;
    TTextFileInfo info;
    ASSERT_TRUE(LoadTextFile(&lines, dir.Write(QStringLiteral("junk.dat"), bytes), &info));
    EXPECT_EQ(info.Encoding, static_cast<int>(TextEncoding::Ansi));
    EXPECT_TRUE(lines.IsEncoded());
    TTextLines expected;
    expected.SetText(DecodeTextBytes(bytes.constData(), bytes.size(), info.Encoding, info.HasBom));
    ASSERT_EQ(lines.Count(), expected.Count());
    EXPECT_EQ(lines.Line(299).toString(), QStringLiteral("   299   149.5"));
    for (int i = 0; i < lines.Count(); ++i) {
        if (lines.Line(i).toString() != expected.Strings(i)) {
            ADD_FAILURE() << "line " << i << " differs";
            break;
        }
    }
}

TEST(TextLines, ViewsAndAppends)
{
    TTextLines lines;
    lines.SetText(QStringLiteral("1\r\n22"));
    lines.Add(u"a\nb");
    EXPECT_FALSE(lines.IsAscii());
    EXPECT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.Line(1), u"22");
    EXPECT_EQ(lines[2], u"a\nb");
    EXPECT_TRUE(lines.Line(3).isEmpty());
    EXPECT_TRUE(lines.Line(-1).isEmpty());
    EXPECT_EQ(lines.Text(), QStringLiteral("1\r\n22\r\na\nb\r\n"));
    lines.Clear();
    EXPECT_TRUE(lines.IsEmpty());
}

// A line of megabytes, asked for again by each step of the format's detection and its preview,
// is made a text once and then shared; lines given anew read as given, in every way of holding.
TEST(TextLines, LongLineIsMadeATextOnce)
{
    const QByteArray longLine(1 << 20, 'N');
    TTextLines lines;
    ASSERT_TRUE(lines.SetAsciiText(QByteArray(longLine + ",volts\r\n1,2\r\n")));
    const QString first = lines.Strings(0);
    EXPECT_EQ(first, QString::fromLatin1(longLine + ",volts"));
    EXPECT_EQ(lines.Strings(0).constData(), first.constData()) << "made anew";
    EXPECT_EQ(lines.Strings(1), QStringLiteral("1,2"));

    const QString other = QString(1 << 20, u'W') + QStringLiteral(",amps");
    struct Case
    {
        const char* Name;
        std::function<void(TTextLines&)> Give;
    };
    const Case cases[] = {
        {"text", [&](TTextLines& l) { l.SetText(other + QStringLiteral("\n1,2")); }},
        {"ascii", [&](TTextLines& l) { ASSERT_TRUE(l.SetAsciiText(QByteArray(other.toLatin1() + "\n1,2"))); }},
        {"encoded", [&](TTextLines& l) { ASSERT_TRUE(l.SetEncodedText(QByteArray(other.toUtf8() + "\n1,2"), 0, CodePages::Utf8)); }},
        {"cleared and added", [&](TTextLines& l) { l.Clear(); l.Add(other); l.Add(u"1,2"); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lines.Strings(0), QString::fromLatin1(longLine + ",volts")) << c.Name;
        c.Give(lines);
        EXPECT_EQ(lines.Strings(0), other) << c.Name;
        EXPECT_EQ(lines.Strings(1), QStringLiteral("1,2")) << c.Name;
        lines.SetText(QString::fromLatin1(longLine + ",volts"));
    }
}

TEST(TextLines, AsciiBytesAreKeptAsTheyAre)
{
    // Lines long enough to be scanned a word at a time, with breaks at every place in a word.
    QByteArray bytes = "mark";
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        const QByteArray line = QByteArray(i % 11, 'x') + QByteArray::number(i);
        bytes += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
        expected.append(QString::fromLatin1(line));
    }
    bytes += "tail";
    expected.append(QStringLiteral("tail"));

    TTextLines lines;
    QByteArray input = bytes;
    ASSERT_TRUE(lines.SetAsciiText(std::move(input), 4));
    EXPECT_TRUE(lines.IsAscii());
    EXPECT_EQ(LinesOf(lines), expected);

    // Any byte above 127, wherever it is, keeps the text out and leaves the bytes alone.
    for (qsizetype at : {qsizetype(4), bytes.size() / 2, bytes.size() - 1}) {
        QByteArray high = bytes;
        high[at] = '\xC0';
        TTextLines other;
        EXPECT_FALSE(other.SetAsciiText(std::move(high), 4)) << at;
        EXPECT_EQ(high.size(), bytes.size());
        EXPECT_EQ(other.Count(), 0);
    }

    // Appending turns the list into UTF-16 without moving a line.
    lines.Add(u"温度");
    EXPECT_FALSE(lines.IsAscii());
    expected.append(QStringLiteral("温度"));
    EXPECT_EQ(LinesOf(lines), expected);
}

TEST(TextFileWriter, RoundTripsEveryEncoding)
{
    TTextLines lines;
    lines.Add(Japanese);
    lines.Add(u"");
    lines.Add(u"時刻,温度,圧力");
    const struct
    {
        TextEncoding Encoding;
        bool HasBom;
        int LineBreak;
    } cases[] = {
        {TextEncoding::ShiftJis, false, 0}, {TextEncoding::EucJp, false, 1},
        {TextEncoding::Utf8, true, 2},      {TextEncoding::Utf8, false, 0},
        {TextEncoding::Utf16Le, true, 1},   {TextEncoding::Utf16Be, true, 0},
        {TextEncoding::Utf32Le, false, 0},  {TextEncoding::Utf32Be, false, 1},
    };
    kvtest::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(TextEncodingName(static_cast<int>(c.Encoding)).toStdString());
        TTextFileInfo out;
        out.FileName = dir.File(QStringLiteral("w%1.txt").arg(n++));
        out.Encoding = static_cast<int>(c.Encoding);
        out.HasBom = c.HasBom;
        out.LineBreak = c.LineBreak;
        ASSERT_TRUE(SaveTextFile(lines, out));
        TTextLines back;
        TTextFileInfo in;
        ASSERT_TRUE(LoadTextFile(&back, out.FileName, &in));
        EXPECT_EQ(in.Encoding, out.Encoding);
        // UTF-32 always carries its mark.
        const bool utf32 = c.Encoding == TextEncoding::Utf32Le || c.Encoding == TextEncoding::Utf32Be;
        EXPECT_EQ(in.HasBom, c.HasBom || utf32);
        EXPECT_EQ(in.LineBreak, c.LineBreak);
        EXPECT_EQ(back.Text(), lines.Text());
    }
    EXPECT_EQ(TextEncodingName(3), QStringLiteral("シフトJIS"));
    EXPECT_EQ(TextEncodingName(14), QString());
}

// A file still being written is taken up to its last line break, in every encoding: a wide
// character whose low byte is a line feed (U+010A) is no line break, a lone CR is one.
TEST(LoadTextFile, WholeLinesOfAFileStillBeingWritten)
{
    kvtest::TempDir dir;
    const QString text = QStringLiteral("1,2\r\n3,4\n5,\u010A6");
    const struct
    {
        const char* Name;
        QByteArray Bytes;
    } files[] = {
        {"ASCII", QByteArray("1,2\r\n3,4\n5,6")},
        {"UTF-8", text.toUtf8()},
        {"UTF-16LE", Bytes({0xFF, 0xFE}) + Utf16(text, false)},
        {"UTF-16BE", Bytes({0xFE, 0xFF}) + Utf16(text, true)},
        {"UTF-32LE", Bytes({0xFF, 0xFE, 0, 0}) + Utf32(text, false)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.Name);
        const QString path = dir.Write(QString::fromLatin1(file.Name), file.Bytes);
        TTextLines lines;
        bool held = false;
        ASSERT_TRUE(LoadTextFile(&lines, path, nullptr, 0, &held, true));
        EXPECT_TRUE(held);
        ASSERT_EQ(lines.Count(), 2);
        EXPECT_EQ(lines.Strings(1), QStringLiteral("3,4"));
        // Whole, the last line is read as it stands.
        ASSERT_TRUE(LoadTextFile(&lines, path, nullptr, 0, &held, false));
        EXPECT_FALSE(held);
        EXPECT_EQ(lines.Count(), 3);
    }
    const QString ended = dir.Write(QStringLiteral("cr.txt"), "1,2\r3,4\r");
    TTextLines lines;
    bool held = true;
    ASSERT_TRUE(LoadTextFile(&lines, ended, nullptr, 0, &held, true));
    EXPECT_FALSE(held);
    EXPECT_EQ(lines.Count(), 2);
}

// The lines at a file's start, each whole however long, in every encoding and with every line
// break: as many as asked for are the file's own lines, and the load says whether the file
// goes on behind them.
TEST(LoadTextHead, TheLinesAskedForAreLoadedWhole)
{
    kvtest::TempDir dir;
    const QString longLine = QStringLiteral("x").repeated(3 << 20) + QStringLiteral(",\u010A");
    // Latin-1 and CJK among ASCII: UTF-32 without a mark is told from the half of its units its
    // zeros fill.
    QStringList expected{QStringLiteral("t,a \u00e9 \u96fb"), longLine};
    for (int i = 0; i < 8; ++i)
        expected.append(QString::number(i) + u',' + QString::number(i * i));
    const QString crlf = expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const struct
    {
        const char* Name;
        QByteArray Bytes;
    } files[] = {
        {"UTF-8 LF", expected.join(u'\n').toUtf8()},
        {"UTF-8 CR", expected.join(u'\r').toUtf8() + "\r"},
        {"UTF-8 CR LF", crlf.toUtf8()},
        {"UTF-16LE", Bytes({0xFF, 0xFE}) + Utf16(crlf, false)},
        {"UTF-16BE", Bytes({0xFE, 0xFF}) + Utf16(crlf, true)},
        {"UTF-32LE", Bytes({0xFF, 0xFE, 0, 0}) + Utf32(crlf, false)},
        {"UTF-32BE", Bytes({0, 0, 0xFE, 0xFF}) + Utf32(crlf, true)},
        {"UTF-32LE without mark", Utf32(crlf, false)},
        {"UTF-32BE without mark", Utf32(crlf, true)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.Name);
        const QString path = dir.Write(QStringLiteral("head.txt"), file.Bytes);
        for (const int asked : {1, 2, 4, 10, 20}) {
            SCOPED_TRACE(asked);
            TTextLines lines;
            bool cut = false;
            ASSERT_EQ(LoadTextHead(lines, path, asked, qint64(16) << 20, &cut), THeadLoad::Loaded);
            ASSERT_GE(lines.Count(), std::min<int>(asked, expected.size()));
            for (int i = 0; i < std::min<int>(asked, expected.size()); ++i)
                EXPECT_EQ(lines.Strings(i), expected[i]) << i;
            // Lines read beyond those asked for are whole too; a cut load holds fewer than all.
            for (int i = asked; i < lines.Count() - 1; ++i)
                EXPECT_EQ(lines.Strings(i), expected[i]) << i;
            EXPECT_EQ(cut, lines.Count() < expected.size());
        }
        TTextLines lines;
        EXPECT_EQ(LoadTextHead(lines, path, 2, qint64(1) << 20), THeadLoad::LineTooLong);
        EXPECT_TRUE(lines.IsEmpty());
        EXPECT_EQ(LoadTextHead(lines, path, 1, qint64(1) << 20), THeadLoad::Loaded);
    }
    TTextLines lines;
    EXPECT_EQ(LoadTextHead(lines, dir.File(QStringLiteral("missing.txt")), 1, 100), THeadLoad::Unreadable);
}
