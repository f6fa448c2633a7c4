/*
 * Checks the sparse tables that hold character weights and the conversions between Shift_JIS,
 * EUC-JP and Unicode. CodeTableLookup gives 0 for an absent key, which lets CountEntries measure a
 * table by probing it. The tests set tables against each other, against hand-picked rows and
 * against the system's iconv, so a change to one table shows up in its counterparts. The kana maps
 * stand apart and are filled by InitEncodingTables.
 */
#include "encoding/CodeTables.h"

#include "EncodingTestUtil.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>

namespace {

// An entry with the value 0 would not be counted, as it cannot be told from an absent one. The
// loop variable needs more than 16 bits to get past 0xFFFF and end the loop.
int CountEntries(const SparseCodeTable& table)
{
    int n = 0;
    for (std::int32_t code = 0; code <= 0xFFFF; ++code)
        n += CodeTableLookup(table, code) != 0;
    return n;
}

// One character decoded by iconv, or nothing.
std::optional<std::int32_t> IconvDecode(const char* from, const std::string& bytes)
{
    // Naming the byte order keeps iconv from writing a byte order mark in front of the character.
    iconv_t cd = iconv_open("UTF-32LE", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in = bytes;
    // Room for two characters: exactly one leaves outLeft at 4, while an input that decodes to two
    // leaves 0 and is rejected below.
    unsigned char out[8];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0 || outLeft != 4)
        return std::nullopt;
    // Put together byte by byte, so the host's byte order does not matter: 00 30 00 00 gives
    // 0x3000.
    return std::int32_t(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
}

TEST(CodeTableLookup, OutOfRangeAndMissingBlocksGiveZero)
{
    EXPECT_EQ(CodeTableLookup(SjisWeightTable, 0x10000), 0);
    EXPECT_EQ(CodeTableLookup(SjisWeightTable, 0x18140), 0); // must not wrap onto 0x8140
    EXPECT_EQ(CodeTableLookup(SjisWeightTable, -1), 0);
    EXPECT_EQ(CodeTableLookup(SjisWeightTable, 0x2041), 0); // block without a node
    // Block 0x00 does exist, since 0xB1 in it weighs 784, so this key gets past the node and ends
    // at the missing leaf.
    EXPECT_EQ(CodeTableLookup(SjisWeightTable, 0x0041), 0); // run without a leaf
    EXPECT_EQ(SjisWeightTable.Nodes[0x20], nullptr);
}

// One character under its three keys. Two-byte codes are packed with the first byte high; a single
// byte stands as it is, as in 0xB1 against 0x8EB1 for half-width ｱ.
struct WeightRow
{
    std::int32_t Unicode;
    std::int32_t Sjis;
    std::int32_t Euc;
    std::int32_t Weight;
};

TEST(WeightTables, TellingRowsHaveTheirWeightsInAllThreeIndexings)
{
    const WeightRow rows[] = {
        {0x3000, 0x8140, 0xA1A1, 395578}, {0x306E, 0x82CC, 0xA4CE, 150324}, {0x30FC, 0x815B, 0xA1BC, 122124},
        {0x3044, 0x82A2, 0xA4A4, 109859}, {0x3057, 0x82B5, 0xA4B7, 102815}, {0x3002, 0x8142, 0xA1A3, 91442},
        {0x3067, 0x82C5, 0xA4C7, 90858},  {0x3001, 0x8141, 0xA1A2, 84908},  {0x3059, 0x82B7, 0xA4B9, 84100},
        {0x306B, 0x82C9, 0xA4CB, 83196},  {0x65E5, 0x93FA, 0xC6FC, 29567},  {0x30A2, 0x8341, 0xA5A2, 22537},
        {0xFF10, 0x824F, 0xA3B0, 9312},   {0xFF21, 0x8260, 0xA3C1, 2303},   {0xFF71, 0xB1, 0x8EB1, 784},
        {0x718A, 0x8C46, 0xB7A7, 100},
    };
    for (const WeightRow& r : rows) {
        SCOPED_TRACE(r.Unicode);
        EXPECT_EQ(CodeTableLookup(UnicodeWeightTable, r.Unicode), r.Weight);
        EXPECT_EQ(CodeTableLookup(SjisWeightTable, r.Sjis), r.Weight);
        EXPECT_EQ(CodeTableLookup(EucWeightTable, r.Euc), r.Weight);
    }
    EXPECT_EQ(CodeTableLookup(SjisWeightTable, 0xD5), 0); // ﾕ is not on the list
}

// The three indexings must hold the same characters with the same weights, else one encoding
// would be favoured for text that reads equally well in all of them.
TEST(WeightTables, IndexingsAgreeAndStayInRange)
{
    int entries = 0;
    int heaviest = 0;
    for (std::int32_t u = 0; u <= 0xFFFF; ++u) {
        const std::int32_t w = CodeTableLookup(UnicodeWeightTable, u);
        if (w == 0)
            continue;
        SCOPED_TRACE(u);
        ++entries;
        heaviest = std::max(heaviest, w);
        EXPECT_GE(u, 0x80) << "no 7-bit character has a weight";
        EXPECT_GE(w, 100);
        const std::int32_t sjis = CodeTableLookup(UnicodeToSjisTable, u);
        const std::int32_t euc = CodeTableLookup(UnicodeToEucTable, u);
        // Leaves the test at once, as the weight lookups below would mean nothing with 0 as their
        // key.
        ASSERT_NE(sjis, 0);
        ASSERT_NE(euc, 0);
        EXPECT_EQ(CodeTableLookup(SjisWeightTable, sjis), w);
        EXPECT_EQ(CodeTableLookup(EucWeightTable, euc), w);
    }
    // The loop starts from Unicode, so a weight found only under a Shift_JIS or EUC-JP key escapes
    // it; such an extra entry raises the count here.
    EXPECT_EQ(entries, CountEntries(SjisWeightTable));
    EXPECT_EQ(entries, CountEntries(EucWeightTable));
    EXPECT_NEAR(entries, 1700, 50);
    // AnalyzersTest.cpp expects the same number as the penalty per error, so one error cancels
    // even the heaviest character.
    EXPECT_EQ(heaviest, 395578);
}

TEST(ConversionTables, EntryCounts)
{
    EXPECT_EQ(CountEntries(SjisIbmToEucTable), 388);
    EXPECT_EQ(CountEntries(EucToSjisIbmTable), 388);
    EXPECT_EQ(CountEntries(SjisToUnicodeTable), 7787);
    EXPECT_EQ(CountEntries(UnicodeToSjisTable), 7396);
    EXPECT_EQ(CountEntries(EucToUnicodeTable), 7389);
    EXPECT_EQ(CountEntries(JisX0212ToUnicodeTable), 6067);
    // Less than the 7389 + 6067 = 13456 codes of the two tables above, since a character found in
    // both keeps a single code.
    EXPECT_EQ(CountEntries(UnicodeToEucTable), 13176);
}

TEST(ConversionTables, TellingEntries)
{
    struct Case
    {
        const char* What;
        const SparseCodeTable* Table;
        std::int32_t Key;
        std::int32_t Value;
    };
    // Keys of the JIS X 0212 table leave out the 0x8F that values in UnicodeToEucTable carry:
    // 0xA2B7 against 0x8FA2B7. The extra keys do not round-trip: U+2212 goes to 0x817C, which
    // comes back as U+FF0D.
    const Case cases[] = {
        {"≒ takes the JIS code, not NEC row 13", &UnicodeToSjisTable, 0x2252, 0x81E0},
        {"ⅰ takes the NEC-selected code, not IBM", &UnicodeToSjisTable, 0x2170, 0xEEEF},
        {"extra key: minus sign", &UnicodeToSjisTable, 0x2212, 0x817C},
        {"extra key: wave dash", &UnicodeToSjisTable, 0x301C, 0x8160},
        {"extra key: cent sign", &UnicodeToSjisTable, 0x00A2, 0x8191},
        {"IBM ￢ goes to row 2", &SjisIbmToEucTable, 0xFA54, 0xA2CC},
        {"IBM ∵ goes to row 2", &SjisIbmToEucTable, 0xFA5B, 0xA2E8},
        {"IBM ⅰ goes to row 92", &SjisIbmToEucTable, 0xFA40, 0xFCF1},
        {"inverse of ￢", &EucToSjisIbmTable, 0xA2CC, 0xFA54},
        {"code page 932 wave dash", &SjisToUnicodeTable, 0x8160, 0xFF5E},
        {"code page 932 minus", &SjisToUnicodeTable, 0x817C, 0xFF0D},
        {"half-width ｱ", &SjisToUnicodeTable, 0xB1, 0xFF71},
        {"half-width ｱ in EUC", &EucToUnicodeTable, 0x8EB1, 0xFF71},
        {"NEC row 13 ①", &EucToUnicodeTable, 0xADA1, 0x2460},
        {"NEC row 13 copy of ≒ is absent", &EucToUnicodeTable, 0xADF0, 0},
        {"NEC-selected copy of ￢ is absent", &EucToUnicodeTable, 0xFCFB, 0},
        {"JIS X 0212 tilde", &JisX0212ToUnicodeTable, 0xA2B7, 0x007E},
        {"tilde goes to JIS X 0212", &UnicodeToEucTable, 0x007E, 0x8FA2B7},
        {"JIS X 0208 wins over JIS X 0212", &UnicodeToEucTable, 0x65E5, 0xC6FC},
        {"user-defined area is absent", &SjisToUnicodeTable, 0xF040, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeTableLookup(*c.Table, c.Key), c.Value) << c.What;
}

// Every Shift_JIS entry agrees with the system's code page 932, and the IBM tables invert each
// other exactly.
TEST(ConversionTables, AgreeWithSystemCodePage932)
{
    for (std::int32_t code = 0; code <= 0xFFFF; ++code) {
        const std::int32_t u = CodeTableLookup(SjisToUnicodeTable, code);
        if (u == 0)
            continue;
        const std::string bytes =
            code < 0x100 ? std::string(1, char(code)) : std::string{char(code >> 8), char(code)};
        // If iconv does not know the code page, IconvDecode returns nullopt and the comparison
        // fails; ASSERT then stops at the first code instead of reporting thousands.
        ASSERT_EQ(IconvDecode("CP932", bytes), u) << std::hex << code;
        const std::int32_t euc = CodeTableLookup(SjisIbmToEucTable, code);
        if (euc != 0) {
            // The way back can return one code only, so two Shift_JIS codes sharing an EUC-JP code
            // would fail here.
            EXPECT_EQ(CodeTableLookup(EucToSjisIbmTable, euc), code);
            EXPECT_EQ(CodeTableLookup(EucToUnicodeTable, euc), u);
        }
    }
}

TEST(KanaMaps, FilledOnceWithTheVoicedForms)
{
    InitEncodingTables();
    // Copies, not references, so the comparison after the second InitEncodingTables call sets the
    // earlier contents against the current ones.
    const KanaCodeMap voiced = DakutenKanaMap();
    const KanaCodeMap semiVoiced = HandakutenKanaMap();
    EXPECT_EQ(voiced.size(), 21u);
    EXPECT_EQ(semiVoiced.size(), 5u);
    // Keys are half-width kana codes without their top bit, values are two-byte JIS codes. The
    // values follow no fixed step: 0x36 to 0x37 moves on by 2, but 0x41 to 0x42 by 3, because the
    // small ッ lies between.
    const std::pair<std::int32_t, std::int32_t> voicedRows[] = {
        {0x33, 0x2574}, {0x36, 0x252C}, {0x37, 0x252E}, {0x41, 0x2542}, {0x42, 0x2545}, // ﾁ->ヂ, ﾂ->ヅ
        {0x44, 0x2549}, {0x4A, 0x2550}, {0x4E, 0x255C}};
    for (const auto& [k, v] : voicedRows)
        EXPECT_EQ(voiced.at(k), v) << std::hex << k;
    EXPECT_EQ(semiVoiced.at(0x4A), 0x2551);
    EXPECT_EQ(semiVoiced.at(0x4E), 0x255D);

    InitEncodingTables();
    EXPECT_EQ(DakutenKanaMap(), voiced);
    EXPECT_EQ(HandakutenKanaMap(), semiVoiced);
}

} // namespace
