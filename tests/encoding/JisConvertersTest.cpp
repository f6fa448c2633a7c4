/*
 * Checks, byte for byte, the converters between Shift_JIS, EUC-JP and ISO-2022-JP and the step
 * that widens half-width katakana. A converter works on a CodeConverter alone: it consumes bytes
 * from Pending, appends to Output and keeps the current character set in Mode, so a character or
 * escape cut off at the end of one call is left in Pending for the next. A finishing call then
 * deals with what remains there and, for JIS output, returns to ASCII. The tables mostly run one
 * call per row; later tests chain steps, feeding one Output into the next Pending.
 */
#include "encoding/JisConverters.h"

#include "encoding/CodeTables.h"

#include "EncodingTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using enctest::Bytes;
using enctest::Hex;
using enctest::Iconv;

using Convert = void (*)(CodeConverter&);

std::string Repeat(const std::string& s, int times)
{
    std::string r;
    for (int i = 0; i < times; ++i)
        r += s;
    return r;
}

class JisConverters : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so this runs before every one of them and the
    // initialisation is repeated within the process.
    void SetUp() override { InitEncodingTables(); }
};

// A std::string rather than a literal, so that + joins it to the literals after it and its hex
// escape cannot swallow a following hex digit such as A.
const std::string ESC = "\x1B";

struct Case
{
    const char* What;
    Convert Run;
    JisMode Mode;
    std::string Input;
    std::string Output;
    // Bytes the converter must leave unconsumed, such as a lone lead byte; empty means the whole
    // input was used.
    std::string Pending;
    JisMode ModeAfter;
};

void Check(const Case& c)
{
    SCOPED_TRACE(std::string(c.What) + " [" + Hex(c.Input) + "]");
    CodeConverter cv;
    cv.Mode = c.Mode;
    cv.Pending = c.Input;
    c.Run(cv);
    // Hex writes two digits per byte, so equal dumps mean equal bytes, and ESC, SO and NUL stay
    // readable in a failure.
    EXPECT_EQ(Hex(cv.Output), Hex(c.Output));
    EXPECT_EQ(Hex(cv.Pending), Hex(c.Pending));
    EXPECT_EQ(cv.Mode, c.ModeAfter);
}

// Shift_JIS and EUC-JP to ISO-2022-JP.
TEST_F(JisConverters, ToJis)
{
    // How much a bad character costs varies, though each gives one ?. In Shift_JIS FA 30 only the
    // lead is lost and 30 survives as 0; FC 80 is a well-formed pair without a character, so both
    // bytes go; a broken EUC 8F sequence takes three. The ? is ASCII, so kanji mode is left before
    // it is written.
    const Convert sjis = ConvertSjisToJis;
    const Convert euc = ConvertEucToJis;
    // A designation is written only where the character set changes, so B1 82 A0 B2 needs three.
    // In hex, 82 A0 works out as (82-81)*2+21 = 23, raised to 24 because the trail is at least 9F,
    // and A0-7E = 22. F0 40 follows the same sums with C1 for the high leads: (F0-C1)*2+21 = 7F
    // and 40-1F = 21. FA 40 would give row byte 93 that way, outside seven bits, which is why the
    // IBM codes have their own mapping to 7C 71.
    const Case cases[] = {
        {"nothing pending", sjis, ModeJisX0208, "", "", "", ModeJisX0208},
        {"a lone lead byte waits", sjis, ModeAscii, Bytes({0x82}), "", Bytes({0x82}), ModeAscii},
        {"letter then あ", sjis, ModeAscii, Bytes({0x41, 0x82, 0xA0}),
         Bytes({0x41}) + ESC + "$B" + Bytes({0x24, 0x22}), "", ModeJisX0208},
        {"half-width ｱ", sjis, ModeAscii, Bytes({0xB1}), ESC + "(I1", "", ModeKatakana},
        {"IBM extension ⅰ goes to row 92", sjis, ModeAscii, Bytes({0xFA, 0x40}),
         ESC + "$B" + Bytes({0x7C, 0x71}), "", ModeJisX0208},
        {"IBM extension ￢ goes to row 2", sjis, ModeAscii, Bytes({0xFA, 0x54}),
         ESC + "$B" + Bytes({0x22, 0x4C}), "", ModeJisX0208},
        {"bad pair: only the lead byte is lost", sjis, ModeAscii, Bytes({0xFA, 0x30}), "?0", "", ModeAscii},
        {"an empty IBM cell is one ? for the whole pair", sjis, ModeAscii, Bytes({0xFC, 0x80, 0x41}), "?A", "",
         ModeAscii},
        {"bad pair in kanji mode switches back first", sjis, ModeJisX0208, Bytes({0x82, 0x0A}), ESC + "(B?\n",
         "", ModeAscii},
        {"user-defined area by the arithmetic", sjis, ModeAscii, Bytes({0xF0, 0x40}),
         ESC + "$B" + Bytes({0x7F, 0x21}), "", ModeJisX0208},
        {"unused single bytes pass", sjis, ModeAscii, Bytes({0x80, 0xA0, 0xFD, 0xFF}),
         Bytes({0x80, 0xA0, 0xFD, 0xFF}), "", ModeAscii},
        {"NUL in ASCII text", sjis, ModeAscii, std::string("a\0b", 3), std::string("a\0b", 3), "", ModeAscii},
        {"leaving mode 4 for ASCII writes SO", sjis, ModeShiftKatakana, "A", Bytes({0x0E, 0x41}), "",
         ModeAscii},
        {"kana then kanji then kana", sjis, ModeAscii, Bytes({0xB1, 0x82, 0xA0, 0xB2}),
         ESC + "(I1" + ESC + "$B$\"" + ESC + "(I2", "", ModeKatakana},
        {"EUC half-width ｱ", euc, ModeAscii, Bytes({0x8E, 0xB1}), ESC + "(I1", "", ModeKatakana},
        {"EUC JIS X 0212", euc, ModeAscii, Bytes({0x8F, 0xA2, 0xAF}), ESC + "$(D\"/", "", ModeJisX0212},
        {"EUC lead then ASCII", euc, ModeAscii, Bytes({0xA4, 0x41}), "?A", "", ModeAscii},
        {"EUC SS2 with a byte above katakana is a pair", euc, ModeAscii, Bytes({0x8E, 0xE0}),
         ESC + "$B" + Bytes({0x0E, 0x60}), "", ModeJisX0208},
        {"EUC broken SS3 loses all three bytes", euc, ModeAscii, Bytes({0x8F, 0xA2, 0x41, 0x42}), "?B", "",
         ModeAscii},
        {"EUC SS3 with two bytes waits", euc, ModeAscii, Bytes({0x41, 0x8F, 0xA2}), "A", Bytes({0x8F, 0xA2}),
         ModeAscii},
        {"EUC lone lead byte waits", euc, ModeAscii, Bytes({0xA4}), "", Bytes({0xA4}), ModeAscii},
        {"EUC あ", euc, ModeAscii, Bytes({0xA4, 0xA2}), ESC + "$B$\"", "", ModeJisX0208},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST_F(JisConverters, FinishReturnsToAsciiAndFlushes)
{
    struct Finish
    {
        JisMode Mode;
        std::string Pending;
        std::string Output;
    };
    // The switch back comes before the leftovers, and each leftover byte becomes its own ?: 8F A2
    // in kanji mode gives ESC ( B and then two. Text already in ASCII gets no escape, and
    // ModeShiftKatakana is closed by the single byte SO (0E).
    const Finish cases[] = {
        {ModeAscii, "", ""},
        {ModeJisX0208, "", ESC + "(B"},
        {ModeKatakana, "", ESC + "(B"},
        {ModeJisX0212, "", ESC + "(B"},
        {ModeShiftKatakana, "", Bytes({0x0E})},
        {ModeAscii, Bytes({0x82}), "?"},
        {ModeJisX0208, Bytes({0x8F, 0xA2}), ESC + "(B??"},
    };
    for (const Finish& f : cases) {
        CodeConverter cv;
        cv.Mode = f.Mode;
        cv.Pending = f.Pending;
        FinishJisOutput(cv);
        EXPECT_EQ(Hex(cv.Output), Hex(f.Output)) << int(f.Mode);
        EXPECT_EQ(cv.Mode, ModeAscii);
        EXPECT_TRUE(cv.Pending.empty());
    }
    // Mode is left at its default here; the expected 41 with no escape before it depends on that
    // default being ASCII.
    CodeConverter cv;
    cv.Pending = Bytes({0x41, 0x82, 0xA0});
    ConvertSjisToJis(cv);
    FinishJisOutput(cv);
    EXPECT_EQ(Hex(cv.Output), Hex(Bytes({0x41, 0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42})));
}

// ISO-2022-JP to Shift_JIS and EUC-JP.
TEST_F(JisConverters, FromJis)
{
    // Printable characters in the JIS literals stand for code bytes: $" is 24 22, |q is 7C 71, -!
    // is 2D 21 and "/ is 22 2F. Some literals are split after a hex escape because the escape
    // takes every hex digit that follows, so \x0F1 would be one oversized character.
    const Convert sjis = ConvertJisToSjis;
    const Convert euc = ConvertJisToEuc;
    const std::string hiraganaA = ESC + "$B$\"" + ESC + "(BA";
    // EUC output is the JIS pair with both top bits set, 24 22 to A4 A2, with 8F in front for JIS
    // X 0212; katakana is 8E and one byte. Shift_JIS packs two rows into a lead byte: 2D 21 gives
    // (2D+1)/2+70 = 87 and 21+1F = 40. In kanji mode a shift byte (0E or 0F) is recognised on its
    // own, before pairing, whereas CR LF is taken as a pair: 0D 0A becomes 8D 8A in EUC.
    const Case cases[] = {
        {"あ then A", sjis, ModeAscii, hiraganaA, Bytes({0x82, 0xA0, 0x41}), "", ModeAscii},
        {"EUC: あ then A", euc, ModeAscii, hiraganaA, Bytes({0xA4, 0xA2, 0x41}), "", ModeAscii},
        {"row 92 comes out as the IBM code", sjis, ModeAscii, ESC + "$B|q", Bytes({0xFA, 0x40}), "",
         ModeJisX0208},
        {"EUC: row 92", euc, ModeAscii, ESC + "$B|q", Bytes({0xFC, 0xF1}), "", ModeJisX0208},
        {"row 13 by the arithmetic", sjis, ModeAscii, ESC + "$B-!", Bytes({0x87, 0x40}), "", ModeJisX0208},
        {"row 92 ￢ keeps its NEC-selected code", sjis, ModeJisX0208, "|{|q", Bytes({0xEE, 0xF9, 0xFA, 0x40}),
         "", ModeJisX0208},
        {"an empty row 92 cell is one ? and the next pair stays aligned", sjis, ModeJisX0208, "|o|q",
         "?" + Bytes({0xFA, 0x40}), "", ModeJisX0208},
        {"shifted katakana", sjis, ModeAscii,
         "\x0F"
         "1\x0E"
         "A",
         Bytes({0xB1, 0x41}), "", ModeAscii},
        {"EUC: shifted katakana", euc, ModeAscii,
         "\x0F"
         "1\x0E"
         "A",
         Bytes({0x8E, 0xB1, 0x41}), "", ModeAscii},
        {"designated katakana", sjis, ModeAscii, ESC + "(I1" + ESC + "(B", Bytes({0xB1}), "", ModeAscii},
        {"EUC: designated katakana", euc, ModeAscii, ESC + "(I1" + ESC + "(B", Bytes({0x8E, 0xB1}), "",
         ModeAscii},
        {"ESC ( J returns to one-byte text", sjis, ModeJisX0208, ESC + "(JA", "A", "", ModeAscii},
        // Taken as a switch to one-byte text here too: reading the rest as kanji pairs garbles it.
        {"EUC: ESC ( J returns to one-byte text", euc, ModeJisX0208, ESC + "(JAB", "AB", "", ModeAscii},
        {"1978 designation is dropped", sjis, ModeAscii, ESC + "$@A", "A", "", ModeAscii},
        {"1978 designation keeps kanji mode", sjis, ModeJisX0208, ESC + "$@$\"", Bytes({0x82, 0xA0}), "",
         ModeJisX0208},
        {"JIS X 0212 has no Shift_JIS form", sjis, ModeAscii, ESC + "$(D\"/" + ESC + "(B", "?", "",
         ModeAscii},
        {"EUC: JIS X 0212", euc, ModeAscii, ESC + "$(D\"/" + ESC + "(B", Bytes({0x8F, 0xA2, 0xAF}), "",
         ModeAscii},
        {"ESC $ waits", sjis, ModeAscii, "A" + ESC + "$", "A", ESC + "$", ModeAscii},
        {"ESC $ ( waits", sjis, ModeAscii, "A" + ESC + "$(", "A", ESC + "$(", ModeAscii},
        {"ESC $ ( then other than D drops three bytes", sjis, ModeAscii, ESC + "$(QA", "QA", "", ModeAscii},
        {"a lone kanji byte waits", sjis, ModeJisX0208, "$\"$", Bytes({0x82, 0xA0}), "$", ModeJisX0208},
        {"a lone JIS X 0212 byte waits", euc, ModeJisX0212, "\"", "", "\"", ModeJisX0212},
        // A complete last character is converted at once, not held back.
        {"two bytes in JIS X 0212 mode", euc, ModeJisX0212, "\"/", Bytes({0x8F, 0xA2, 0xAF}), "",
         ModeJisX0212},
        {"Shift_JIS: two bytes in JIS X 0212 mode", sjis, ModeJisX0212, "\"/", "?", "", ModeJisX0212},
        {"one katakana byte in shifted mode", sjis, ModeShiftKatakana, "1", Bytes({0xB1}), "",
         ModeShiftKatakana},
        {"EUC: one katakana byte in shifted mode", euc, ModeShiftKatakana, "1", Bytes({0x8E, 0xB1}), "",
         ModeShiftKatakana},
        {"a last shift byte in kanji mode is complete", sjis, ModeJisX0208, "\x0E", "", "", ModeAscii},
        {"EUC: a last shift byte in JIS X 0212 mode", euc, ModeJisX0212, "\x0F", "", "", ModeShiftKatakana},
        {"line break inside kanji mode is a pair", sjis, ModeJisX0208, "\r\n", Bytes({0xB7, 0x29}), "",
         ModeJisX0208},
        {"EUC: line break inside kanji mode", euc, ModeJisX0208, "\r\n", Bytes({0x8D, 0x8A}), "",
         ModeJisX0208},
        {"NUL in ASCII text", sjis, ModeAscii, std::string("a\0b", 3), std::string("a\0b", 3), "", ModeAscii},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST_F(JisConverters, SplitEscapeSequenceCompletesOnTheNextCall)
{
    for (Convert run : {ConvertJisToSjis, ConvertJisToEuc}) {
        CodeConverter cv;
        // After ESC $ ( the next byte decides: D selects JIS X 0212, while another, like the Q in
        // the table above, makes the three bytes drop. The converter has to keep all three, since
        // the next call sees nothing but Pending.
        cv.Pending = ESC + "$(";
        run(cv);
        EXPECT_EQ(cv.Pending, ESC + "$(");
        // Pending is now ESC $ ( D 22 2F, a full designation and one pair, so one call uses it up.
        // Output is not compared because the targets differ: ? for Shift_JIS, 8F A2 AF for EUC.
        cv.Pending += "D\"/";
        run(cv);
        EXPECT_EQ(cv.Mode, ModeJisX0212);
        EXPECT_TRUE(cv.Pending.empty());
    }
}

// Half-width katakana widening.
TEST_F(JisConverters, WidenKana)
{
    struct Widen
    {
        const char* What;
        // Input and output have separate states: while Mode says that katakana is being read,
        // OutputMode may say that kanji pairs are being written, and each stream has its own
        // escapes.
        JisMode Mode;
        JisMode OutputMode;
        std::string Input;
        std::string Output;
        std::string Pending;
        JisMode OutputModeAfter;
    };
    // A mark moves the code along the katakana row: 36 alone is 25 2B and 36 5E gives 25 2C, while
    // 4A 5F goes from 25 4F two up to 25 51. 33 5E does not follow this and jumps from 25 26 to 25
    // 74. Where no joined form exists, as for 36 5F, base and mark are written one after the
    // other. A final 36 could still take a mark, so it stays in Pending and not even its ESC $ B
    // is written yet.
    const Widen cases[] = {
        {"ｱ then ASCII", ModeAscii, ModeAscii, ESC + "(I1" + ESC + "(BA", ESC + "$B%\"" + ESC + "(BA", "",
         ModeAscii},
        {"ｶﾞ joins into ガ", ModeAscii, ModeAscii, ESC + "(I6^", ESC + "$B%,", "", ModeJisX0208},
        {"ﾊﾟ between the shift bytes", ModeAscii, ModeAscii, "\x0FJ_\x0E", ESC + "$B%Q", "", ModeJisX0208},
        {"ｶﾟ has no joined form", ModeAscii, ModeJisX0208, ESC + "(I6_", "%+!,", "", ModeJisX0208},
        {"ｳﾞ joins into ヴ", ModeAscii, ModeJisX0208, ESC + "(I3^", "%t", "", ModeJisX0208},
        {"ﾂﾞ joins into ヅ", ModeAscii, ModeJisX0208, ESC + "(IB^", "%E", "", ModeJisX0208},
        {"ﾎﾟ joins into ポ", ModeAscii, ModeJisX0208, ESC + "(IN_", "%]", "", ModeJisX0208},
        {"punctuation and marks alone", ModeAscii, ModeJisX0208, ESC + "(I!\"#$%^_", "!#!V!W!\"!&!+!,", "",
         ModeJisX0208},
        {"a katakana that may take a mark waits", ModeAscii, ModeAscii, ESC + "(I6", "", "6", ModeAscii},
        {"the same in shifted mode", ModeAscii, ModeAscii,
         "\x0F"
         "6",
         "", "6", ModeAscii},
        {"bytes outside katakana become ?", ModeAscii, ModeAscii, ESC + "(I\r\n", "??", "", ModeAscii},
        {"kanji pass with a fresh designation", ModeAscii, ModeAscii, ESC + "$B$\"", ESC + "$B$\"", "",
         ModeJisX0208},
        {"a lone kanji byte waits", ModeJisX0208, ModeJisX0208, "$\"$", "$\"", "$", ModeJisX0208},
        {"JIS X 0212 designation is not known", ModeAscii, ModeAscii, ESC + "$(DA", "DA", "", ModeAscii},
        {"leaving mode 4 output writes SO", ModeAscii, ModeShiftKatakana, "A", Bytes({0x0E, 0x41}), "",
         ModeAscii},
    };
    for (const Widen& c : cases) {
        SCOPED_TRACE(std::string(c.What) + " [" + Hex(c.Input) + "]");
        CodeConverter cv;
        cv.Mode = c.Mode;
        cv.OutputMode = c.OutputMode;
        cv.Pending = c.Input;
        WidenJisKana(cv);
        EXPECT_EQ(Hex(cv.Output), Hex(c.Output));
        EXPECT_EQ(Hex(cv.Pending), Hex(c.Pending));
        EXPECT_EQ(cv.OutputMode, c.OutputModeAfter);
    }
}

// The end of the input: a katakana that waited for a mark is widened alone, and the text ends in
// ASCII; a final shift byte is complete whenever it arrives.
TEST_F(JisConverters, FinishWidenedKana)
{
    struct Finish
    {
        const char* What;
        std::string Input;
        std::string Output;
    };
    // The ? for an unfinished pair is ASCII, so ESC ( B comes before it. A waiting 36 is first
    // written as 25 2B under its own designation, and the return to ASCII follows.
    const Finish cases[] = {
        {"a waiting katakana", ESC + "(I6", ESC + "$B%+" + ESC + "(B"},
        {"the same in shifted mode", "\x0F" "6\x0E", ESC + "$B%+" + ESC + "(B"},
        {"kanji text ends in ASCII", ESC + "$B$\"", ESC + "$B$\"" + ESC + "(B"},
        {"an unfinished pair becomes ?", ESC + "$B$\"$", ESC + "$B$\"" + ESC + "(B?"},
        {"ASCII needs no switch", "ab", "ab"},
    };
    for (const Finish& c : cases) {
        SCOPED_TRACE(std::string(c.What) + " [" + Hex(c.Input) + "]");
        CodeConverter cv;
        cv.Pending = c.Input;
        WidenJisKana(cv);
        FinishWidenJisKana(cv);
        EXPECT_EQ(Hex(cv.Output), Hex(c.Output));
        EXPECT_TRUE(cv.Pending.empty());
        EXPECT_EQ(cv.OutputMode, ModeAscii);
    }
    // A final SO fed on its own is a shift, not an unfinished character.
    CodeConverter split;
    split.Pending = "\x0F" "1";
    WidenJisKana(split);
    // The 0E arrives alone, after the 31 has been fed. If it were held back as half of a pair, the
    // finish would add a ? as in the table above; the expected text has none.
    split.Pending += "\x0E";
    WidenJisKana(split);
    FinishWidenJisKana(split);
    EXPECT_EQ(Hex(split.Output), Hex(ESC + "$B%\"" + ESC + "(B"));
}

TEST_F(JisConverters, KanaWidthTableMatchesTheJisRows)
{
    const std::pair<int, int> rows[] = {{0x21, 0x2123}, {0x22, 0x2156}, {0x23, 0x2157}, {0x24, 0x2122},
                                        {0x25, 0x2126}, {0x26, 0x2572}, {0x27, 0x2521}, {0x30, 0x213C},
                                        {0x31, 0x2522}, {0x5D, 0x2573}, {0x5E, 0x212B}, {0x5F, 0x212C}};
    for (const auto& [k, jis] : rows)
        EXPECT_EQ(KanaWidthTable[k - 0x21], jis) << std::hex << k;
    // Every entry is the full-width form that the system's converters give for the half-width
    // character (EUC-JP 8E xx against the JIS X 0208 code of the katakana).
    const char* halfWidth = "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";
    const char* fullWidth =
        "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
    const std::string half = Iconv(halfWidth, "EUC-JP");
    const std::string full = Iconv(fullWidth, "EUC-JP");
    // Both strings take two bytes per character in EUC-JP, so one offset addresses matching
    // characters. The sizes must agree first, because the loop is bounded by half but reads full
    // as well.
    ASSERT_EQ(half.size(), full.size());
    for (std::size_t i = 0; i + 1 < half.size(); i += 2) {
        // For ｱ and ア the bytes are 8E B1 and A5 A2: B1-80 = 31 picks the entry, and A5 A2 without
        // the top bits is the expected 2522.
        const int k = static_cast<unsigned char>(half[i + 1]) - 0x80;
        const int jis = ((static_cast<unsigned char>(full[i]) & 0x7F) << 8) |
                        (static_cast<unsigned char>(full[i + 1]) & 0x7F);
        EXPECT_EQ(KanaWidthTable[k - 0x21], jis) << std::hex << k;
    }
}

// Converting input as it arrives, one byte per call, gives the same text as converting it whole.
TEST_F(JisConverters, ByteByByteEqualsWhole)
{
    const std::string sjisText = Iconv("表計算のデータ、ｶﾀｶﾅ、ⅰⅱ。\r\nx=1", "CP932");
    const std::string eucText = Iconv("表計算のデータ、ｶﾀｶﾅ、丂。\r\nx=1", "EUC-JP");
    // Passes through kanji, designated and shifted katakana, JIS X 0212 and ESC ( J, and ends in
    // ASCII so that each repeated copy starts in the same state as the first.
    const std::string jisText = ESC + "$B$\"" + ESC + "(I12" + ESC + "(B" +
                                "ab\x0F"
                                "34\x0E"
                                "c" +
                                ESC + "$(D\"/" + ESC + "(J" + "x" + ESC + "$B" + "-!" + ESC + "(B";
    struct Run
    {
        const char* What;
        Convert Step;
        Convert Finish;
        std::string Input;
    };
    const Run runs[] = {
        {"Shift_JIS to JIS", ConvertSjisToJis, FinishJisOutput, sjisText},
        {"EUC-JP to JIS", ConvertEucToJis, FinishJisOutput, eucText},
        {"JIS to Shift_JIS", ConvertJisToSjis, FlushPending, jisText},
        {"JIS to EUC-JP", ConvertJisToEuc, FlushPending, jisText},
        {"kana widening", WidenJisKana, FinishWidenJisKana, ESC + "(I6^61N_" + ESC + "(Bab"},
        {"kana widening ending in shifted kana", WidenJisKana, FinishWidenJisKana,
         "\x0F"
         "16\x0E"
         "a\x0F"
         "6"},
        // Long inputs fill the output chunks of a call; where a chunk ends must not show.
        {"Shift_JIS to JIS, long", ConvertSjisToJis, FinishJisOutput, Repeat(sjisText, 60)},
        {"EUC-JP to JIS, long", ConvertEucToJis, FinishJisOutput, Repeat(eucText, 60)},
        {"JIS to Shift_JIS, long", ConvertJisToSjis, FlushPending, Repeat(jisText, 60)},
        {"JIS to EUC-JP, long", ConvertJisToEuc, FlushPending, Repeat(jisText, 60)},
        {"kana widening, long", WidenJisKana, FinishWidenJisKana, Repeat(ESC + "(I6^61N_" + ESC + "(Bab", 150)},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.What);
        CodeConverter whole;
        whole.Pending = r.Input;
        r.Step(whole);
        r.Finish(whole);
        CodeConverter pieces;
        for (char c : r.Input) {
            // The new byte lands behind whatever the last call left, so each escape, pair and
            // katakana with its mark gets cut at every possible place.
            pieces.Pending += c;
            r.Step(pieces);
        }
        r.Finish(pieces);
        EXPECT_EQ(Hex(pieces.Output), Hex(whole.Output));
    }
}

// Real text through the converters agrees with the system's own conversions.
TEST_F(JisConverters, RealTextRoundTrips)
{
    const char* text = "測定結果の一覧表です。\n温度は２５．３℃、湿度は４０％でした。\n"
                       "Sample data: 1.5, 2.25\n「縦軸」を対数目盛りにする。①②③\n";
    // CP932 is used because ①②③ are NEC row 13 characters: ① is 87 40 here and 2D 21 in JIS.
    const std::string sjis = Iconv(text, "CP932");
    // The Microsoft flavour of EUC-JP knows the NEC row 13 characters such as ①.
    const std::string euc = Iconv(text, "EUC-JP-MS");

    CodeConverter toJis;
    toJis.Pending = sjis;
    ConvertSjisToJis(toJis);
    FinishJisOutput(toJis);

    CodeConverter fromEuc;
    fromEuc.Pending = euc;
    ConvertEucToJis(fromEuc);
    FinishJisOutput(fromEuc);
    EXPECT_EQ(Hex(fromEuc.Output), Hex(toJis.Output));

    CodeConverter back;
    back.Pending = toJis.Output;
    ConvertJisToSjis(back);
    FlushPending(back);
    // The original bytes must return, which suits only characters with a single code: FA 54, for
    // one, becomes 22 4C, and that is 81 CA by the arithmetic.
    EXPECT_EQ(Hex(back.Output), Hex(sjis));

    CodeConverter toEuc;
    toEuc.Pending = toJis.Output;
    ConvertJisToEuc(toEuc);
    FlushPending(toEuc);
    EXPECT_EQ(Hex(toEuc.Output), Hex(euc));
}

TEST_F(JisConverters, WidenedKanaReadsAsFullWidth)
{
    CodeConverter toJis;
    // ﾃﾞ and ﾊﾟ are two characters each here and one each in the expected text; the space makes
    // the JIS text leave katakana and enter it again.
    toJis.Pending = Iconv("ﾃﾞｰﾀﾌｧｲﾙ ﾊﾟﾗﾒｰﾀ", "CP932");
    ConvertSjisToJis(toJis);
    FinishJisOutput(toJis);

    CodeConverter wide;
    wide.Pending = toJis.Output;
    WidenJisKana(wide);
    FinishWidenJisKana(wide);

    CodeConverter back;
    back.Pending = wide.Output;
    ConvertJisToSjis(back);
    FlushPending(back);
    EXPECT_EQ(Hex(back.Output), Hex(Iconv("データファイル パラメータ", "CP932")));
}

} // namespace
