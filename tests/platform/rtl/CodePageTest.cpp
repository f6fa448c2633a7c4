/*
 * Checks the conversion between QString and bytes for Japanese, Unicode and Western code pages,
 * first against tables of known results and then by round trips. Text that a page cannot hold
 * becomes question marks when encoded, and malformed bytes become U+FFFD when decoded, so losses
 * show up as replaced characters and not as errors. TEncoding offers the same conversions as an
 * object and adds byte order marks. The ANSI code page and the locale variables are process-wide
 * state, so the tests that depend on them set them first and give them back at the end.
 */
#include "platform/rtl/CodePage.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// fromHex skips characters that are not hex digits. The tables split their literals only to set
// escape sequences, characters and line ends apart; the compiler joins them into one string.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

using kvtest::ScopedAnsi;
using kvtest::ScopedEnv;

// One row type serves both directions: bytes is the expected result when encoding and the input
// when decoding.
struct EncodeCase {
    const char* name;
    int codePage;
    QString text;
    QByteArray bytes;
};

// In the JIS rows 1b2442 and 1b2849 switch to two-byte and half-width kana mode and 1b2842 returns
// to ASCII, so 漢ｶa needs three switches. 50220 widens half-width kana and merges a voiced mark
// into its base, while 50221 keeps them as they are. A surrogate pair counts as one character: a😀b
// in 932 gives 61 3f 62, with a single 3f.
TEST(CodePage, EncodesKnownBytes)
{
    const EncodeCase cases[] = {
        {"hiragana 932", 932, u"あ"_qs, Hex("82a0")},
        {"hiragana EUC", 20932, u"あ"_qs, Hex("a4a2")},
        {"hiragana JIS", 50220, u"あ"_qs, Hex("1b2442" "2422" "1b2842")},
        {"hiragana UTF-8", 65001, u"あ"_qs, Hex("e38182")},
        {"hiragana UTF-16LE", 1200, u"あ"_qs, Hex("4230")},
        {"hiragana UTF-16BE", 1201, u"あ"_qs, Hex("3042")},
        {"hiragana UTF-32LE", 12000, u"あ"_qs, Hex("42300000")},
        {"hiragana UTF-32BE", 12001, u"あ"_qs, Hex("00003042")},
        {"astral UTF-32BE", 12001, u"😀"_qs, Hex("0001f600")},
        {"half-width kana 932", 932, u"ｱ"_qs, Hex("b1")},
        {"half-width kana EUC", 20932, u"ｱ"_qs, Hex("8eb1")},
        {"half-width kana kept", 50221, u"ｱ"_qs, Hex("1b2849" "31" "1b2842")},
        {"half-width kana widened", 50220, u"ｱ"_qs, Hex("1b2442" "2522" "1b2842")},
        {"voiced half-width kana widened into one", 50220, u"ｶﾞ"_qs, Hex("1b2442" "252c" "1b2842")},
        {"wave dash of 932", 932, u"\uFF5E"_qs, Hex("8160")},
        {"circled digit of 932", 932, u"①"_qs, Hex("8740")},
        {"circled digit in JIS", 50220, u"①"_qs, Hex("1b2442" "2d21" "1b2842")},
        {"backslash stays in 932", 932, u"a\\b~"_qs, Hex("615c627e")},
        {"IBM extensions in JIS through their NEC twins", 50220, u"ⅰ纊"_qs, Hex("1b2442" "7c71" "7921" "1b2842")},
        {"user-defined area has no JIS form", 50220, u"\uE000"_qs, Hex("3f")},
        {"ASCII in JIS needs no escapes", 50220, u"ab\r\n"_qs, Hex("61620d0a")},
        {"JIS returns to ASCII before a line break", 50220, u"日\r\n"_qs, Hex("1b2442" "467c" "1b2842" "0d0a")},
        {"kanji then kana then ASCII", 50221, u"漢ｶa"_qs, Hex("1b2442" "3441" "1b2849" "36" "1b2842" "61")},
        {"Western accents", 1252, u"café €"_qs, Hex("636166e9" "2080")},
        {"Western holes map to C1 controls", 1252, u"\u0081\u008D\u008F\u0090\u009D"_qs, Hex("818d8f909d")},
        {"unrepresentable becomes one ? per character", 932, u"a😀b\u0391"_qs, Hex("613f62" "839f")},
        {"Greek not in 1252", 1252, u"Ωx"_qs, Hex("3f78")},
        {"kanji not in 1252", 1252, u"日本"_qs, Hex("3f3f")},
        {"empty", 932, QString(), QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing hex text instead of raw arrays keeps a mismatch readable in the failure
        // message.
        EXPECT_EQ(EncodeText(c.text, c.codePage).toHex(' '), c.bytes.toHex(' '));
    }
}

// In 932 the bytes 81 01 give U+FFFD and then U+0001, because a byte that cannot be a trail is
// read again on its own. Input that ends inside a character, such as 61 82, yields one U+FFFD for
// the rest. A code page that is not supported returns an empty string without a replacement
// character.
TEST(CodePage, DecodesKnownBytesAndReplacesBadOnes)
{
    const EncodeCase cases[] = {
        {"932 kana and kanji", 932, u"ｱ日本"_qs, Hex("b1" "93fa" "967b")},
        {"932 lone lead byte at the end", 932, u"a\uFFFD"_qs, Hex("6182")},
        {"932 invalid trail byte", 932, u"\uFFFD\u0001"_qs, Hex("8101")},
        {"EUC three-byte JIS X 0212", 20932, u"丂"_qs, Hex("8fb0a1")},
        {"JIS with SO/SI kana", 50220, u"aｱｲb"_qs, Hex("61" "0e" "3132" "0f" "62")},
        {"JIS Roman escape reads as ASCII", 50221, u"x"_qs, Hex("1b284a" "78")},
        {"JIS kana escape", 50220, u"ｱ"_qs, Hex("1b2849" "31" "1b2842")},
        {"JIS line break inside two-byte mode", 50220, u"あ\r\nい"_qs, Hex("1b2442" "2422" "0d0a" "2424" "1b2842")},
        {"JIS X 0212 pair has no 932 form", 50220, u"\uFFFDa"_qs, Hex("1b242844" "3021" "1b2842" "61")},
        {"JIS truncated pair", 50220, u"\uFFFD"_qs, Hex("1b2442" "24")},
        {"1252 every byte decodes", 1252, u"\u20AC\u0081\u00FF"_qs, Hex("8081ff")},
        {"UTF-8 invalid byte", 65001, u"a\uFFFDb"_qs, Hex("61ff62")},
        {"UTF-8 mark is not removed here", 65001, u"\uFEFFa"_qs, Hex("efbbbf61")},
        {"UTF-16LE odd byte at the end", 1200, u"a\uFFFD"_qs, Hex("610000")},
        {"UTF-32LE surrogate code point", 12000, u"\uFFFD"_qs, Hex("00d80000")},
        {"UTF-32BE beyond Unicode", 12001, u"\uFFFD"_qs, Hex("00110000")},
        {"unknown code page", 437, QString(), Hex("41")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeBytes(c.bytes, c.codePage), c.text);
    }
}

TEST(CodePage, JapaneseTextRoundTripsThroughEveryJapaneseAndUnicodePage)
{
    const QString text = u"データ・ファイル「測定値」１２３ abc\\~ 漢字ひらがなカタカナ、。\r\n2行目\tタブ"_qs;
    // Characters of the Microsoft extensions, which only some pages carry.
    const QString extended = u"①Ⅱ㈱ⅰ纊～"_qs;
    // 20932 is not in this list but is in the next one, whose text keeps to characters that all
    // nine pages share.
    for (int codePage : {932, 50220, 50221, 65001, 1200})
        EXPECT_TRUE(SurvivesCodePage(extended, codePage)) << codePage;
    for (int codePage : {932, 20932, 50220, 50221, 65001, 1200, 1201, 12000, 12001}) {
        SCOPED_TRACE(codePage);
        EXPECT_TRUE(SurvivesCodePage(text, codePage));
        // The same round trip through TEncoding, with a separate object for each direction, so
        // nothing can be carried over from encoding to decoding.
        EXPECT_EQ(TEncoding(codePage).GetString(TEncoding(codePage).GetBytes(text)), text);
    }
    // Half-width kana survive every page but the one that widens them.
    const QString kana = u"ﾃﾞｰﾀ"_qs;
    for (int codePage : {932, 20932, 50221, 65001})
        EXPECT_TRUE(SurvivesCodePage(kana, codePage)) << codePage;
    EXPECT_FALSE(SurvivesCodePage(kana, 50220));
    // The loss is in the width only: the four characters ﾃ, ﾞ, ｰ and ﾀ come back as the three of
    // データ, with the voiced mark merged into its base.
    EXPECT_EQ(DecodeBytes(EncodeText(kana, 50220), 50220), u"データ"_qs);
}

TEST(CodePage, SurvivalDependsOnTheAnsiCodePage)
{
    struct Case {
        QString text;
        bool western;
        bool japanese;
    } cases[] = {
        {u"plain ASCII 123"_qs, true, true},
        {u"café Müller"_qs, true, false},
        {u"αβγ ΔΣΩ"_qs, false, true}, // 932 carries the Greek alphabet
        {u"日本語"_qs, false, true},
        {u"한국어"_qs, false, false},
        {u"😀"_qs, false, false},
        {QString(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        {
            // Each override sits in a block of its own so that it ends before the next one starts.
            ScopedAnsi ansi(1252);
            EXPECT_EQ(SurvivesAnsiCodePage(c.text), c.western);
        }
        {
            ScopedAnsi ansi(932);
            EXPECT_EQ(SurvivesAnsiCodePage(c.text), c.japanese);
        }
    }
}

TEST(CodePage, JapaneseLocaleIsTheFirstSetVariable)
{
    // The order is LC_ALL, LC_MESSAGES, LANG, and the first with a non-empty value decides alone:
    // with LC_ALL set to C, a Japanese LANG has no effect. The value jam counts as Japanese too,
    // so the leading ja is enough there.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        bool japanese;
    } cases[] = {
        {"ja_JP.UTF-8", nullptr, nullptr, true},
        {nullptr, nullptr, "ja_JP.eucJP", true},
        {nullptr, "ja", "en_US.UTF-8", true},
        {"C", nullptr, "ja_JP.UTF-8", false},
        {"", "en_GB", "ja_JP.UTF-8", false}, // an empty variable counts as unset
        {"", "", "ja", true},
        {nullptr, nullptr, "jam", true},
        {nullptr, nullptr, "de_DE", false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + "/" + (c.lcMessages ? c.lcMessages : "-") + "/" +
                     (c.lang ? c.lang : "-"));
        // All three are controlled in each round, because one left over from the environment of
        // the test run could decide the answer.
        ScopedEnv a("LC_ALL", c.lcAll), m("LC_MESSAGES", c.lcMessages), l("LANG", c.lang);
        EXPECT_EQ(IsJapaneseLocale(), c.japanese);
    }
}

TEST(CodePage, AnsiOverrideAndAnsiEncodingFollowIt)
{
    {
        ScopedAnsi ansi(932);
        EXPECT_EQ(AnsiCodePage(), 932);
        EXPECT_EQ(TEncoding::ANSI().CodePage(), 932);
        EXPECT_EQ(TEncoding::ANSI().GetBytes(u"あ"_qs), Hex("82a0"));
        EXPECT_TRUE(IsAnsiLeadByte(0x82));
    }
    {
        ScopedAnsi ansi(1252);
        EXPECT_EQ(TEncoding::ANSI().CodePage(), 1252);
        EXPECT_EQ(TEncoding::ANSI().GetBytes(u"é"_qs), Hex("e9"));
        EXPECT_FALSE(IsAnsiLeadByte(0x82));
    }
    EXPECT_TRUE(TEncoding::ANSI().IsAnsi());
    // The encoding that follows the ANSI setting is expected to differ from one made for the fixed
    // page 1252.
    EXPECT_NE(TEncoding::ANSI(), TEncoding(1252));
}

TEST(CodePage, LeadBytesOf932)
{
    // The values sit on both sides of each range boundary: lead bytes of 932 run from 0x81 to 0x9F
    // and from 0xE0 to 0xFC. Between them, 0xA1 to 0xDF are half-width kana of one byte. For 20932
    // the answer is false even though its characters can take two or three bytes, so IsLeadByte
    // cannot be used to step through EUC text.
    struct Case {
        unsigned byte;
        bool lead;
    } cases[] = {{0x00, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true}, {0x9F, true},
                 {0xA0, false}, {0xA1, false}, {0xDF, false}, {0xE0, true},  {0xEF, true}, {0xFC, true},
                 {0xFD, false}, {0xFF, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(c.byte), 932), c.lead) << std::hex << c.byte;
        EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(c.byte), 1252));
        EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(c.byte), 20932));
    }
}

TEST(CodePage, PreamblesAndTheirDetection)
{
    struct Case {
        int codePage;
        QByteArray mark;
        // Size in bytes of one code unit, not of one character: UTF-8 has 1 although あ takes three
        // bytes.
        int unit;
    } cases[] = {{65001, Hex("efbbbf"), 1},     {1200, Hex("fffe"), 2},    {1201, Hex("feff"), 2},
                 {12000, Hex("fffe0000"), 4}, {12001, Hex("0000feff"), 4}, {932, QByteArray(), 1},
                 {20932, QByteArray(), 1},      {50220, QByteArray(), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        TEncoding encoding(c.codePage);
        EXPECT_EQ(encoding.GetPreamble(), c.mark);
        EXPECT_EQ(encoding.UnitSize(), c.unit);
        // A leading mark of the encoding itself is dropped when decoding, once.
        const QByteArray body = encoding.GetBytes(u"x"_qs);
        // The mark is doubled to prove that just the first is removed: in UTF-8, efbbbf efbbbf 78
        // gives U+FEFF followed by x.
        EXPECT_EQ(encoding.GetString(c.mark + c.mark + body), c.mark.isEmpty() ? u"x"_qs : u"\uFEFFx"_qs);
    }

    // The UTF-32LE mark fffe0000 begins with the UTF-16LE mark fffe, so the longer one has to win
    // when both are allowed. If UTF-32 is not allowed, the same bytes have a two-byte mark and the
    // zeros after it belong to the text.
    struct DetectCase {
        const char* name;
        QByteArray bytes;
        bool allowUtf32;
        std::optional<int> codePage;
        int markLength;
    } detect[] = {
        {"UTF-8", Hex("efbbbf41"), true, 65001, 3},
        {"UTF-32LE before UTF-16LE", Hex("fffe0000"), true, 12000, 4},
        {"UTF-16LE when UTF-32 is not wanted", Hex("fffe0000"), false, 1200, 2},
        {"UTF-16LE text", Hex("fffe4100"), true, 1200, 2},
        {"UTF-32BE", Hex("0000feff"), true, 12001, 4},
        {"no mark when UTF-32BE is not wanted", Hex("0000feff"), false, std::nullopt, 0},
        {"UTF-16BE", Hex("feff0041"), true, 1201, 2},
        {"partial UTF-8 mark", Hex("efbb"), true, std::nullopt, 0},
        {"plain text", Hex("4142"), true, std::nullopt, 0},
        {"empty", QByteArray(), true, std::nullopt, 0},
    };
    for (const auto& c : detect) {
        SCOPED_TRACE(c.name);
        // Starts at a value that no row expects, so the check below also proves that the length is
        // set to 0 when no mark is found.
        int length = -1;
        auto found = TEncoding::DetectPreamble(c.bytes, &length, c.allowUtf32);
        // Must be an ASSERT: the comparison below reads the value of c.codePage, which exists only
        // if both sides agree.
        ASSERT_EQ(found.has_value(), c.codePage.has_value());
        if (found) {
            EXPECT_EQ(found->CodePage(), *c.codePage);
        }
        EXPECT_EQ(length, c.markLength);
    }
}

// This works because the five byte values that 1252 leaves undefined map to the C1 controls of the
// same number, so no byte turns into a replacement.
TEST(CodePage, EveryByteStringSurvivesTheWesternPage)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    EXPECT_EQ(EncodeText(DecodeBytes(all, 1252), 1252), all);
}

// Metafile text in the code page of its font's character set: whole or not at all.
TEST(CodePage, FontCharsetTextIsWholeOrNothing)
{
    // The override is process-wide and no guard object holds it here, so it has to be reset at the
    // end. The checks in between use EXPECT, which does not leave the function on failure, so the
    // reset is still reached.
    SetAnsiCodePageOverride(CodePages::Western);
    const struct
    {
        int Charset;
        QString Text;
        // No value means that the text was refused as a whole: k with an omega has no form in set
        // 0, and no question mark is written for it. Empty text is different, it succeeds with
        // empty bytes. In the rows, the literal is split after \xB0 because a hex escape would
        // take in the C that follows.
        std::optional<QByteArray> Bytes;
    } cases[] = {
        {0, u"25 \u00B0C"_qs,
         QByteArray("25 \xB0"
                    "C")},
        {1, u"25 \u00B0C"_qs,
         QByteArray("25 \xB0"
                    "C")},
        {0, u"k\u03A9"_qs, std::nullopt},
        {161, u"k\u03A9 \u00B0C"_qs,
         QByteArray("k\xD9 \xB0"
                    "C")},
        {204, u"\u0414a"_qs,
         QByteArray("\xC4"
                    "a")},
        {128, u"\u6E29"_qs, QByteArray("\x89\xB7")},
        {2, u"\u00E9"_qs, QByteArray("\xE9")}, // a set not known here: the ANSI code page
        {161, u""_qs, QByteArray()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeFontCharsetText(c.Text, c.Charset), c.Bytes)
            << c.Charset << " " << c.Text.toStdString();
        if (c.Bytes) {
            EXPECT_EQ(DecodeFontCharsetBytes(c.Bytes->constData(), c.Bytes->size(), c.Charset), c.Text);
        }
    }
    SetAnsiCodePageOverride(0);
}

TEST(CodePage, SupportedPages)
{
    for (int codePage : {932, 20932, 50220, 50221, 65001, 1200, 1201, 12000, 12001, 1252})
        EXPECT_TRUE(IsCodePageSupported(codePage)) << codePage;
    for (int codePage : {0, 437, 936, 1251})
        EXPECT_FALSE(IsCodePageSupported(codePage)) << codePage;
    // An unsupported page yields no bytes at all, not a question mark, so the result alone cannot
    // be told from that of empty text.
    EXPECT_TRUE(EncodeText(u"a"_qs, 437).isEmpty());
}

} // namespace
