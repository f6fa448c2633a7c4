#pragma once

#include <cstdint>
#include <map>

// Constant character tables keyed by a 16-bit code. A table is three levels deep so that a
// lookup is three indexed loads with no search: the high byte picks a node, bits 5-7 pick a
// leaf of 32 values, the low 5 bits the value. Blocks and runs without entries are null and
// cost no storage. A value of 0 means "no entry".

struct SparseCodeLeaf
{
    std::int32_t Values[32];
};

struct SparseCodeNode
{
    const SparseCodeLeaf* Leaves[8];
};

struct SparseCodeTable
{
    const SparseCodeNode* Nodes[256];
};

// The value stored for code, or 0 for a code without entry (also for any code outside 0..0xFFFF).
inline std::int32_t CodeTableLookup(const SparseCodeTable& table, std::int32_t code)
{
    if (static_cast<std::uint32_t>(code) > 0xFFFF)
        return 0;
    const SparseCodeNode* node = table.Nodes[code >> 8];
    if (!node)
        return 0;
    const SparseCodeLeaf* leaf = node->Leaves[(code & 0xFF) >> 5];
    if (!leaf)
        return 0;
    return leaf->Values[code & 31];
}

// Character weights for scoring text: the same characters with the same weights, keyed by
// their Shift_JIS code (half-width katakana as the single byte), their EUC-JP code (half-width
// katakana as 0x8E00 + byte) and their Unicode code point (by code page 932).
extern const SparseCodeTable SjisWeightTable;
extern const SparseCodeTable EucWeightTable;
extern const SparseCodeTable UnicodeWeightTable;

// Code page 932 IBM extensions (0xFA40..0xFC4B) <-> the EUC-JP code of the same character.
extern const SparseCodeTable SjisIbmToEucTable;
extern const SparseCodeTable EucToSjisIbmTable;

// Conversions between Shift_JIS (code page 932), EUC-JP, JIS X 0212 and Unicode. JIS X 0212
// codes are (0xA0 + row) * 256 + (0xA0 + cell); in UnicodeToEucTable they come back as
// 0x8F0000 + that code.
extern const SparseCodeTable SjisToUnicodeTable;
extern const SparseCodeTable UnicodeToSjisTable;
extern const SparseCodeTable EucToUnicodeTable;
extern const SparseCodeTable JisX0212ToUnicodeTable;
extern const SparseCodeTable UnicodeToEucTable;

// Half-width katakana (7-bit JIS X 0201 code) -> JIS X 0208 code of its voiced or semi-voiced
// full-width form. Both maps are empty until InitEncodingTables has run.
using KanaCodeMap = std::map<std::int32_t, std::int32_t>;
const KanaCodeMap& DakutenKanaMap();
const KanaCodeMap& HandakutenKanaMap();

// Fills the two kana maps on the first call; later calls do nothing. Not synchronised: the
// first call must finish before another thread calls it.
void InitEncodingTables();
