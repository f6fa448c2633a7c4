#include "encoding/TextEncoding.h"

#include "EncodingTestUtil.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Shows a guess as (encoding, effective encoding) in failure messages.
void PrintTo(const EncodingGuess& g, std::ostream* os)
{
    *os << "(" << int(g.Encoding) << ", " << int(g.EffectiveEncoding) << ")";
}

namespace {

using enctest::Bytes;
using enctest::Hex;
using enctest::Iconv;

constexpr auto U = TextEncoding::Unknown;
constexpr auto Bin = TextEncoding::Binary;
constexpr auto Ansi = TextEncoding::Ansi;
constexpr auto Sjis = TextEncoding::ShiftJis;
constexpr auto Jis = TextEncoding::Jis;
constexpr auto Euc = TextEncoding::EucJp;
constexpr auto Utf8 = TextEncoding::Utf8;
constexpr auto U16Be = TextEncoding::Utf16Be;
constexpr auto U16Le = TextEncoding::Utf16Le;
constexpr auto U32Be = TextEncoding::Utf32Be;
constexpr auto U32Le = TextEncoding::Utf32Le;

std::string Repeat(const std::string& s, int times)
{
    std::string r;
    for (int i = 0; i < times; ++i)
        r += s;
    return r;
}

struct Case
{
    const char* What;
    std::string Text;
    EncodingGuess Expected;
};

const std::string kSjisNo = Bytes({0x82, 0xCC});           // の
// Reads the same in all three: a weightless character, then FD 41, which each of them rejects
// once (it also keeps the text from being well-formed UTF-8, which would decide before scoring).
const std::string kUnweighted = Bytes({0xE9, 0xBE, 0x80, 0xFD, 0x41});

TEST(DetectEncoding, Cases)
{
    const std::string esc = "\x1B";
    const Case cases[] = {
        {"empty", "", {U, Bin}},
        {"only 7-bit bytes", "x,y\r\n1,2\r\n", {Ansi, Ansi}},
        {"UTF-32LE mark wins over the UTF-16LE mark",
         Bytes({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0}),
         {U32Le, U32Le}},
        {"UTF-32BE mark", Bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 0x41}), {U32Be, U32Be}},
        {"UTF-8 mark", Bytes({0xEF, 0xBB, 0xBF, 0x41}), {Utf8, Utf8}},
        {"UTF-8 mark alone", Bytes({0xEF, 0xBB, 0xBF}), {Utf8, Utf8}},
        {"UTF-16BE mark", Bytes({0xFE, 0xFF, 0, 0x41}), {U16Be, U16Be}},
        {"UTF-16LE mark", Bytes({0xFF, 0xFE, 0x41, 0}), {U16Le, U16Le}},
        {"UTF-16LE mark before a zero pair at an odd place",
         Bytes({0xFF, 0xFE, 0x41, 0x00, 0x00, 0x30}),
         {U16Le, U16Le}},
        {"UTF-32BE without mark: zero pair at 0", Bytes({0, 0, 0, 0x41, 0, 0, 0, 0x42}), {U32Be, Bin}},
        {"UTF-32LE without mark: zero pair at 2", Bytes({0x42, 0x30, 0, 0}), {U32Le, Bin}},
        // The zeros fill the high half of every unit, whatever offset the first two in a row
        // fall at (1 for ASCII in UTF-32LE); as iconv writes it, without a mark.
        {"ASCII UTF-32LE without mark", Bytes({0x41, 0, 0, 0, 0x42, 0, 0, 0}), {U32Le, Bin}},
        {"ASCII UTF-32LE as iconv writes it", Iconv("t,a\r\n1,2\r\n", "UTF-32LE"), {U32Le, Bin}},
        {"ASCII UTF-32BE as iconv writes it", Iconv("t,a\r\n1,2\r\n", "UTF-32BE"), {U32Be, Bin}},
        {"Latin-1 UTF-32LE", Iconv("Temp\u00e9rature \u00b0C,\u00c5\r\n1,2\r\n", "UTF-32LE"), {U32Le, Bin}},
        {"Latin-1 UTF-32BE", Iconv("Temp\u00e9rature \u00b0C,\u00c5\r\n1,2\r\n", "UTF-32BE"), {U32Be, Bin}},
        {"CJK after ASCII, UTF-32LE", Iconv("t,\u96fb\u5727\r\n1,2\r\n", "UTF-32LE"), {U32Le, Bin}},
        {"CJK after ASCII, UTF-32BE", Iconv("t,\u96fb\u5727\r\n1,2\r\n", "UTF-32BE"), {U32Be, Bin}},
        {"ASCII UTF-32LE with mark", Iconv("\ufefft,a\r\n", "UTF-32LE"), {U32Le, U32Le}},
        {"Latin-1 UTF-32BE with mark", Iconv("\ufeffT \u00b0C\r\n", "UTF-32BE"), {U32Be, U32Be}},
        {"CJK UTF-32LE with mark", Iconv("\ufeff\u96fb\u5727\r\n", "UTF-32LE"), {U32Le, U32Le}},
        {"a zero character before ASCII UTF-32LE", Bytes({0, 0, 0, 0, 0x41, 0, 0, 0, 0x42, 0, 0, 0}), {U32Le, Bin}},
        // A zero character in UTF-16 text fills a half of a unit too; ASCII around it fills none.
        {"UTF-16LE ASCII", Iconv("t,a\r\n1,2\r\n", "UTF-16LE"), {U16Le, Bin}},
        {"UTF-16BE ASCII", Iconv("t,a\r\n1,2\r\n", "UTF-16BE"), {U16Be, Bin}},
        {"a lone zero first, the pair later at 4", Bytes({0x31, 0, 0x41, 0x42, 0, 0, 0, 0x43}), {U32Be, Bin}},
        {"a lone zero first, the pair later at 6",
         Bytes({0, 0x41, 0x42, 0x43, 0x44, 0x45, 0, 0}),
         {U32Le, Bin}},
        {"UTF-16LE letter", Bytes({0x41, 0}), {U16Le, Bin}},
        {"UTF-16BE letter", Bytes({0, 0x41}), {U16Be, Bin}},
        {"as many zeros even as odd gives big-endian", Bytes({0, 0x41, 0x41, 0}), {U16Be, Bin}},
        {"ESC $ B anywhere, even after 8-bit text",
         Repeat(kSjisNo, 10) + esc + "$B$\"" + esc + "(B",
         {Jis, Jis}},
        {"ESC ( I", "abc" + esc + "(I1", {Jis, Jis}},
        {"ESC $ ( D", "abc" + esc + "$(D\"/", {Jis, Jis}},
        {"only another escape sequence", "abc" + esc + "(Bdef", {Ansi, Ansi}},
        {"another escape sequence and SI",
         "abc" + esc +
             "(Bd\x0F"
             "1\x0E",
         {Jis, Jis}},
        {"SI alone",
         "ab\x0F"
         "1\x0E",
         {Jis, Jis}},
        {"equal scores, CR LF breaks", kUnweighted + "\r\nx", {Sjis, Sjis}},
        {"equal scores, LF CR breaks", kUnweighted + "\n\rx", {Sjis, Sjis}},
        {"equal scores, LF only", kUnweighted + "\nx", {Euc, Euc}},
        {"equal scores, CR only", kUnweighted + "\rx", {Sjis, Sjis}},
        {"equal scores, shift_jis named before UTF-8", "shift_jis UTF-8 " + kUnweighted, {Sjis, Sjis}},
        {"equal scores, UTF-8 named first", "UTF-8 SJIS euc " + kUnweighted, {Utf8, Utf8}},
        {"equal scores, EUC named before Shift-JIS", "EUC Shift-JIS " + kUnweighted, {Euc, Euc}},
        {"equal scores, only euc named", kUnweighted + " euc", {Euc, Euc}},
        {"equal scores, no names", kUnweighted, {Sjis, Sjis}},
        {"Shift_JIS and EUC-JP tie above UTF-8", Bytes({0xE9, 0xBE, 0x41}), {Euc, Euc}},
        // FD 80: a Shift_JIS error, a weightless EUC-JP pair, an unfinished UTF-8 sequence.
        {"UTF-8 tie with EUC-JP goes to EUC-JP", Bytes({0xFD, 0x80}), {Euc, Euc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.What) + " [" + Hex(c.Text) + "]");
        EXPECT_EQ(DetectEncoding(c.Text, 1024), c.Expected);
    }
}

// Units and names of Latin and Greek letters score higher as Shift_JIS half-width katakana than
// as UTF-8; well-formed UTF-8 is taken for what it is.
TEST(DetectEncoding, WellFormedUtf8WithoutMark)
{
    const Case cases[] = {
        {"micro sign in a fixed-column line", "\xC2\xB5" "A    1.25    3.50\n", {Utf8, Utf8}},
        {"degree sign", "T[\xC2\xB0" "C],p\r\n20,1\r\n", {Utf8, Utf8}},
        {"e acute and sharp s", "Caf\xC3\xA9,Stra\xC3\x9F" "e\n", {Utf8, Utf8}},
        {"Greek capital delta", "\xCE\x94t,x\n", {Utf8, Utf8}},
        {"a character cut off by the end of the sample", "x\xC3\xA9y\xE2\x82", {Utf8, Utf8}},
        // Not well-formed: the scoring decides as before.
        {"Latin-1 e acute", "caf\xE9,1\r\n", {Sjis, Sjis}},
        {"Shift_JIS", kSjisNo + "\r\n", {Sjis, Sjis}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.What) + " [" + Hex(c.Text) + "]");
        EXPECT_EQ(DetectEncoding(c.Text, 1024), c.Expected);
    }
    EXPECT_FALSE(IsMultiByteUtf8("a\xC0\xAF"));        // overlong
    EXPECT_FALSE(IsMultiByteUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(IsMultiByteUtf8("\xF4\x90\x80\x80")); // beyond U+10FFFF
    EXPECT_FALSE(IsMultiByteUtf8("plain ASCII"));
    EXPECT_TRUE(IsMultiByteUtf8("\xF0\x9F\x98\x80"));
}

TEST(DetectEncoding, LimitBoundsTheExaminedBytes)
{
    EXPECT_EQ(DetectEncoding("abc", 0), (EncodingGuess{U, Bin}));
    // The UTF-16 zero lies beyond the limit: only "A" is examined.
    EXPECT_EQ(DetectEncoding(Bytes({0x41, 0x00}), 1), (EncodingGuess{Ansi, Ansi}));
    EXPECT_EQ(DetectEncoding(Bytes({0x41, 0x00}), 2), (EncodingGuess{U16Le, Bin}));
    // The limit is unsigned: a huge limit examines the whole text.
    EXPECT_EQ(DetectEncoding(Bytes({0x41, 0x00}), 0xFFFFFFFFu), (EncodingGuess{U16Le, Bin}));
    // An escape sequence past the limit is not seen.
    const std::string jis = "abcd\x1B$B$\"";
    EXPECT_EQ(DetectEncoding(jis, 4), (EncodingGuess{Ansi, Ansi}));
    EXPECT_EQ(DetectEncoding(jis, 7), (EncodingGuess{Jis, Jis}));
}

// Only 256 bytes from the first trigger byte (rounded down to a multiple of 4) are scored.
TEST(DetectEncoding, OnlyTheWindowIsScored)
{
    // 128 clean Shift_JIS characters fill the window; damage after it changes nothing.
    const std::string clean = "abc" + Repeat(kSjisNo, 128);
    const std::string damaged = clean + Repeat(Bytes({0xFD}), 200);
    EXPECT_EQ(DetectEncoding(damaged, 1024), (EncodingGuess{Sjis, Sjis}));
    // The same damage inside the window marks the text.
    const std::string early = "abc" + Repeat(kSjisNo, 120) + Repeat(Bytes({0xFD}), 16) + Repeat(kSjisNo, 8);
    EXPECT_EQ(DetectEncoding(early, 1024), (EncodingGuess{Sjis, Bin}));
    // The window starts at the multiple of 4 below the first trigger byte (here 0, not 3), so it
    // ends before the three broken bytes at 256..258; counted from 3 it would take them in.
    const std::string rounded = "abc" + Repeat(kSjisNo, 126) + "d" + Repeat(Bytes({0xFD}), 3);
    ASSERT_EQ(rounded.size(), 259u);
    EXPECT_EQ(DetectEncoding(rounded, 1024), (EncodingGuess{Sjis, Sjis}));
}

// Errors of the winner in at least one per cent of the examined length mark the text damaged.
TEST(DetectEncoding, OnePerCentOfErrorsMarksTheTextDamaged)
{
    for (int errors : {2, 3}) {
        SCOPED_TRACE(errors);
        std::string text = Repeat(kSjisNo, 20) + Repeat(Bytes({0xFD}), errors);
        text += std::string(300 - text.size(), 'a');
        ASSERT_EQ(text.size(), 300u);
        const EncodingGuess g = DetectEncoding(text, 1024);
        EXPECT_EQ(g.Encoding, Sjis);
        EXPECT_EQ(g.EffectiveEncoding, errors == 3 ? Bin : Sjis);
    }
}

TEST(DetectEncoding, DisplayNames)
{
    EXPECT_EQ(TextEncodingDisplayName(TextEncoding::ShiftJis), "シフトJIS");
    EXPECT_EQ(TextEncodingDisplayName(TextEncoding::Jis), "JIS(半角カナ可)");
    EXPECT_EQ(TextEncodingDisplayName(TextEncoding::Utf32), "UTF-32");
    EXPECT_EQ(TextEncodingDisplayName(static_cast<TextEncoding>(99)), "");
}

// Prose of the kind that heads a data file, in every encoding the reader meets.
const char* const kProse =
    "今日は朝から雨が降っていたので、研究室で測定データの整理をしました。\n"
    "温度計の記録は2026年の春から続いていて、三つの装置の値を一枚のグラフに描くと、"
    "季節による変化がよく分かります。\n"
    "午後には雨も上がり、窓の外では子供たちが公園で遊んでいました。\n"
    "夕方、先生に結果を見せたところ、「縦軸を対数にしてみてはどうですか」と言われたので、"
    "明日もう一度描き直すつもりです。\n"
    "データファイルは全部で15個あり、それぞれ1000行ほどの数字が並んでいます。\n";

std::string WithBreaks(const std::string& text, const std::string& lineBreak)
{
    std::string r;
    for (char c : text) {
        if (c == '\n')
            r += lineBreak;
        else
            r += c;
    }
    return r;
}

struct RealCase
{
    const char* IconvName;
    std::string Bom;
    TextEncoding Expected;
    bool Clean; // whether the effective encoding is the same
};

TEST(DetectEncoding, RealJapaneseProse)
{
    const RealCase cases[] = {
        {"SHIFT_JIS", "", Sjis, true},  {"CP932", "", Sjis, true},
        {"EUC-JP", "", Euc, true},      {"ISO-2022-JP", "", Jis, true},
        {"UTF-8", "", Utf8, true},      {"UTF-8", Bytes({0xEF, 0xBB, 0xBF}), Utf8, true},
        {"UTF-16LE", "", U16Le, false}, {"UTF-16LE", Bytes({0xFF, 0xFE}), U16Le, true},
        {"UTF-16BE", "", U16Be, false}, {"UTF-16BE", Bytes({0xFE, 0xFF}), U16Be, true},
        {"UTF-32LE", "", U32Le, false}, {"UTF-32LE", Bytes({0xFF, 0xFE, 0, 0}), U32Le, true},
        {"UTF-32BE", "", U32Be, false}, {"UTF-32BE", Bytes({0, 0, 0xFE, 0xFF}), U32Be, true},
    };
    for (const char* lineBreak : {"\n", "\r\n"}) {
        const std::string prose = WithBreaks(kProse, lineBreak);
        for (const RealCase& c : cases) {
            const std::string bytes = c.Bom + Iconv(prose, c.IconvName);
            SCOPED_TRACE(std::string(c.IconvName) + (c.Bom.empty() ? "" : " with mark") +
                         (lineBreak[0] == '\r' ? ", CR LF" : ", LF") + ", " + std::to_string(bytes.size()) +
                         " bytes");
            ASSERT_GT(bytes.size(), 300u);
            // As the reader calls it: the first 1024 bytes at most.
            const EncodingGuess g = DetectEncoding(std::string_view(bytes).substr(0, 1024), 1024);
            EXPECT_EQ(g.Encoding, c.Expected);
            EXPECT_EQ(g.EffectiveEncoding, c.Clean ? c.Expected : Bin);
            // Any shorter prefix that holds some Japanese gives the same encoding.
            EXPECT_EQ(DetectEncoding(bytes, 200).Encoding, c.Expected);
        }
    }
}

} // namespace
