/*
 * Feeds short byte strings one byte at a time to the Shift_JIS, EUC-JP and UTF-8 analyzers and
 * checks the error count, weight total and state left behind. The analyzer object carries the
 * progress from byte to byte, so Feed starts a fresh one for each input and returns it for
 * inspection. AnalyzerScore folds errors and total into one number; the byte class functions are
 * checked on their own.
 */
#include "encoding/Analyzers.h"

#include "EncodingTestUtil.h"

#include <gtest/gtest.h>

namespace {

using enctest::Bytes;
using enctest::Hex;

enum class Kind
{
    Sjis,
    Euc,
    Utf8
};

// The analyzer comes back as the last byte left it. Nothing closes an unfinished character, so a
// lone 0x82 in Shift_JIS ends with state 1 and no error.
EncodingAnalyzer Feed(Kind kind, const std::string& bytes)
{
    EncodingAnalyzer a;
    // Unsigned bytes keep 0x80 to 0xFF from turning negative where char is signed, and walking the
    // string by its length lets NUL bytes through.
    for (unsigned char b : bytes) {
        switch (kind) {
        case Kind::Sjis:
            SjisAnalyzerFeed(a, b);
            break;
        case Kind::Euc:
            EucAnalyzerFeed(a, b);
            break;
        case Kind::Utf8:
            Utf8AnalyzerFeed(a, b);
            break;
        }
    }
    return a;
}

struct Case
{
    const char* What;
    Kind Analyzer;
    std::string Input;
    std::int32_t Errors;
    std::int32_t Total;
    // 0 between characters; an input that stops inside one leaves another value, such as -1 after
    // E3 80 in UTF-8.
    std::int32_t State;
};

TEST(Analyzers, FeedCases)
{
    // A total of 395578 shows that an ideographic space was recognised, even after an error. The
    // overlong F0 83 80 80 carries the payloads 0, 3, 0, 0, and 3 << 12 is 0x3000, that same
    // space; C1 81 gives 0x41, which has no weight.
    const Case cases[] = {
        {"Shift_JIS ideographic space", Kind::Sjis, Bytes({0x81, 0x40}), 0, 395578, 0},
        {"EUC-JP ideographic space", Kind::Euc, Bytes({0xA1, 0xA1}), 0, 395578, 0},
        {"UTF-8 ideographic space", Kind::Utf8, Bytes({0xE3, 0x80, 0x80}), 0, 395578, 0},
        {"Shift_JIS half-width ｱ weighs as one byte", Kind::Sjis, Bytes({0xB1}), 0, 784, 0},
        {"EUC-JP half-width ｱ behind SS2", Kind::Euc, Bytes({0x8E, 0xB1}), 0, 784, 0},
        {"Shift_JIS lead then LF: the LF is rejected, not weighed", Kind::Sjis, Bytes({0x82, 0x0A}), 1, 0, 0},
        {"Shift_JIS rejected byte does not start the next character", Kind::Sjis,
         Bytes({0x82, 0x0A, 0x81, 0x40}), 1, 395578, 0},
        {"Shift_JIS 0xFD", Kind::Sjis, Bytes({0xFD}), 1, 0, 0},
        {"Shift_JIS 0xFE", Kind::Sjis, Bytes({0xFE}), 1, 0, 0},
        {"Shift_JIS 0xFF between characters", Kind::Sjis, Bytes({0x41, 0xFF, 0x41}), 1, 0, 0},
        {"Shift_JIS NUL after a lead byte", Kind::Sjis, Bytes({0x82, 0x00}), 1, 0, 0},
        {"Shift_JIS 0x80 and 0xA0 are accepted singles", Kind::Sjis, Bytes({0x80, 0xA0}), 0, 0, 0},
        {"Shift_JIS unfinished lead byte is no error", Kind::Sjis, Bytes({0x82}), 0, 0, 1},
        {"EUC-JP accepts 0xFF between characters", Kind::Euc, Bytes({0x41, 0xFF, 0x41}), 0, 0, 0},
        {"EUC-JP lead then ASCII is rejected", Kind::Euc, Bytes({0xA4, 0x41}), 1, 0, 0},
        {"EUC-JP SS3 skips two non-zero bytes", Kind::Euc, Bytes({0x8F, 0x01, 0xFF}), 0, 0, 0},
        {"EUC-JP SS3 then a character", Kind::Euc, Bytes({0x8F, 0xA2, 0xB7, 0xA1, 0xA1}), 0, 395578, 0},
        {"EUC-JP NUL inside SS3", Kind::Euc, Bytes({0x8F, 0x00, 0xA1, 0xA1}), 1, 395578, 0},
        {"EUC-JP NUL", Kind::Euc, Bytes({0x00}), 1, 0, 0},
        {"UTF-8 continuation byte at a start", Kind::Utf8, Bytes({0x80}), 1, 0, 0},
        {"UTF-8 0xBF at a start", Kind::Utf8, Bytes({0xBF}), 1, 0, 0},
        {"UTF-8 0xFE", Kind::Utf8, Bytes({0xFE}), 1, 0, 0},
        {"UTF-8 0xFF", Kind::Utf8, Bytes({0xFF}), 1, 0, 0},
        {"UTF-8 overlong form accepted, weighs 0", Kind::Utf8, Bytes({0xC1, 0x81}), 0, 0, 0},
        {"UTF-8 overlong form of a weighted character earns it", Kind::Utf8, Bytes({0xF0, 0x83, 0x80, 0x80}),
         0, 395578, 0},
        {"UTF-8 above 0xFFFF weighs 0", Kind::Utf8, Bytes({0xF0, 0x9F, 0x98, 0x80}), 0, 0, 0},
        {"UTF-8 six-byte form", Kind::Utf8, Bytes({0xFC, 0x80, 0x80, 0x83, 0x80, 0x80}), 0, 395578, 0},
        {"UTF-8 broken sequence drops the character", Kind::Utf8, Bytes({0xE3, 0x80, 0x41, 0xE3, 0x80, 0x80}),
         1, 395578, 0},
        {"UTF-8 7-bit text earns nothing", Kind::Utf8, "plain text", 0, 0, 0},
        {"UTF-8 unfinished sequence", Kind::Utf8, Bytes({0xE3, 0x80}), 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.What) + " [" + Hex(c.Input) + "]");
        const EncodingAnalyzer a = Feed(c.Analyzer, c.Input);
        EXPECT_EQ(a.errors, c.Errors);
        EXPECT_EQ(a.total, c.Total);
        EXPECT_EQ(a.state, c.State);
    }
}

TEST(Analyzers, ScoreChargesThePenaltyPerError)
{
    EncodingAnalyzer a = Feed(Kind::Sjis, Bytes({0xFF}));
    EXPECT_EQ(AnalyzerScore(a), -395578);
    // The two characters earn 150324 + 395578 = 545902 and the 0xFF between them costs 395578,
    // which leaves 150324.
    a = Feed(Kind::Sjis, Bytes({0x82, 0xCC, 0xFF, 0x81, 0x40}));
    EXPECT_EQ(AnalyzerScore(a), 150324);
}

// A text valid in all three encodings whose characters carry no weight scores 0 everywhere.
TEST(Analyzers, UnweightedTextScoresZeroEverywhere)
{
    // E9 BE 80 is U+9F80 in UTF-8, a rare kanji pair and the unused single byte 0x80 in
    // Shift_JIS, and the same in EUC-JP.
    const std::string text = Bytes({0xE9, 0xBE, 0x80, 0xE9, 0xBE, 0x80});
    for (Kind k : {Kind::Sjis, Kind::Euc, Kind::Utf8}) {
        const EncodingAnalyzer a = Feed(k, text);
        // Checked apart from the score, because one error and one ideographic space would also add
        // up to 0.
        EXPECT_EQ(a.errors, 0);
        EXPECT_EQ(AnalyzerScore(a), 0);
    }
}

TEST(Analyzers, ByteClasses)
{
    for (std::uint32_t b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(IsSjisLeadByte(b), (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
        EXPECT_EQ(IsSjisTrailByte(b), (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC));
        EXPECT_EQ(IsEucLeadByte(b), b == 0x8E || (b >= 0x90 && b <= 0x9F) || (b >= 0xA1 && b <= 0xFE));
    }
    // 0x8F opens a three-byte character, for which the analyzer skips two bytes, so it must not
    // count as the lead of a pair.
    EXPECT_FALSE(IsEucLeadByte(0x8F));
    // Both ends of each length range; 0 marks a byte that cannot start a sequence. 0xC0 still
    // gives 2, in line with the analyzer accepting overlong forms.
    const std::pair<std::uint32_t, int> lengths[] = {
        {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
        {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 0}, {0xFF, 0}};
    for (const auto& [b, k] : lengths)
        EXPECT_EQ(Utf8SequenceLength(b), k) << std::hex << b;
}

} // namespace
