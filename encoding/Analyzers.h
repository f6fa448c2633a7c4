#pragma once

#include "encoding/CodeTables.h"

#include <cstdint>

// Byte-at-a-time scorers that tell how plausibly a run of bytes reads as Shift_JIS, EUC-JP or
// UTF-8. Each assembles characters, adds the weight of every completed one and counts the bytes
// that break the encoding's rules. They keep no end-of-input step: a character left unfinished
// when feeding stops is neither weighed nor counted as an error.

struct EncodingAnalyzer
{
    std::int32_t errors = 0;  // rejected bytes
    std::int32_t total = 0;   // sum of the weights of completed characters
    std::int32_t state = 0;   // 0 between characters; see the feeds
    std::int32_t pending = 0; // the code being assembled
};

// The weight of the heaviest character (the ideographic space): one broken byte outweighs
// any single character.
inline constexpr std::int32_t ErrorPenalty = 395578;

namespace encoding_detail {

struct ByteClassTable
{
    bool Member[256];
};

constexpr ByteClassTable MakeByteClass(int lo1, int hi1, int lo2, int hi2, int lo3 = 1, int hi3 = 0)
{
    ByteClassTable t{};
    for (int b = 0; b < 256; ++b)
        t.Member[b] = (b >= lo1 && b <= hi1) || (b >= lo2 && b <= hi2) || (b >= lo3 && b <= hi3);
    return t;
}

inline constexpr ByteClassTable kSjisLead = MakeByteClass(0x81, 0x9F, 0xE0, 0xFC);
inline constexpr ByteClassTable kSjisTrail = MakeByteClass(0x40, 0x7E, 0x80, 0xFC);
inline constexpr ByteClassTable kEucLead = MakeByteClass(0x8E, 0x8E, 0x90, 0x9F, 0xA1, 0xFE);

} // namespace encoding_detail

inline bool IsSjisLeadByte(std::uint32_t b)
{
    return b < 256 && encoding_detail::kSjisLead.Member[b];
}
inline bool IsSjisTrailByte(std::uint32_t b)
{
    return b < 256 && encoding_detail::kSjisTrail.Member[b];
}
inline bool IsEucLeadByte(std::uint32_t b)
{
    return b < 256 && encoding_detail::kEucLead.Member[b];
}
inline bool IsEucSs3(std::uint32_t b)
{
    return b == 0x8F;
}
inline bool IsEucTrailByte(std::uint32_t b)
{
    return b >= 0x80 && b <= 0xFF;
}

// Length of a UTF-8 sequence by its first byte; 0 when the byte cannot begin one. The old 5- and
// 6-byte forms are still counted as sequences.
inline int Utf8SequenceLength(std::uint32_t b)
{
    if (b < 0x80)
        return 1;
    if (b < 0xC0)
        return 0;
    if (b < 0xE0)
        return 2;
    if (b < 0xF0)
        return 3;
    if (b < 0xF8)
        return 4;
    if (b < 0xFC)
        return 5;
    if (b < 0xFE)
        return 6;
    return 0;
}

// The bits of a sequence's first byte that belong to the code point, by sequence length 1..6.
inline std::uint32_t Utf8PayloadMask(int length)
{
    static constexpr std::uint32_t kMasks[7] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    return length >= 1 && length <= 6 ? kMasks[length] : 0;
}

// Weights only add up within a bounded window, but a long feed must not overflow either.
inline void AddWeight(EncodingAnalyzer& a, std::int32_t weight)
{
    a.total = std::int32_t(std::uint32_t(a.total) + std::uint32_t(weight));
}

// A rejected byte is consumed: it never starts the next character, and the unfinished character
// before it is dropped unweighed.
inline void RejectByte(EncodingAnalyzer& a)
{
    a.state = 0;
    a.errors = std::int32_t(std::uint32_t(a.errors) + 1);
}

inline void SjisAnalyzerFeed(EncodingAnalyzer& a, std::uint32_t b)
{
    if (b == 0 || b >= 0xFD) {
        RejectByte(a);
        return;
    }
    if (a.state == 0) {
        a.pending = std::int32_t(b);
        if (IsSjisLeadByte(b))
            a.state = 1;
        else
            AddWeight(a, CodeTableLookup(SjisWeightTable, a.pending)); // only half-width katakana weigh
        return;
    }
    if (IsSjisTrailByte(b)) {
        a.pending = a.pending * 256 + std::int32_t(b);
        AddWeight(a, CodeTableLookup(SjisWeightTable, a.pending));
        a.state = 0;
    } else {
        RejectByte(a);
    }
}

inline void EucAnalyzerFeed(EncodingAnalyzer& a, std::uint32_t b)
{
    if (b == 0) {
        RejectByte(a);
        return;
    }
    if (a.state == 0) {
        a.pending = std::int32_t(b);
        if (IsEucLeadByte(b))
            a.state = 1;
        else if (IsEucSs3(b))
            a.state = -2;
        // Any other byte is a one-byte character: no weight, no error.
        return;
    }
    if (a.state == 1) {
        if (b >= 0x80) {
            a.pending = a.pending * 256 + std::int32_t(b);
            AddWeight(a, CodeTableLookup(EucWeightTable, a.pending));
            a.state = 0;
        } else {
            RejectByte(a);
        }
        return;
    }
    // The two bytes of a JIS X 0212 character after SS3 are skipped; the weights know none.
    a.state += 1;
}

inline void Utf8AnalyzerFeed(EncodingAnalyzer& a, std::uint32_t b)
{
    if (b == 0) {
        RejectByte(a);
        return;
    }
    if (a.state == 0) {
        const int k = Utf8SequenceLength(b);
        if (k == 0) {
            RejectByte(a);
            return;
        }
        // 7-bit text leaves the state at 0 and earns nothing: it says nothing for UTF-8.
        a.pending = std::int32_t(b & Utf8PayloadMask(k));
        a.state = 1 - k;
        return;
    }
    if ((b & 0xC0) == 0x80) {
        // Unsigned shift: a 6-byte form may push bits out of the top; such values weigh 0 anyway.
        a.pending = std::int32_t((std::uint32_t(a.pending) << 6) | (b & 0x3F));
        a.state += 1;
        // Overlong forms and surrogates are weighed by the value they decode to.
        if (a.state == 0)
            AddWeight(a, CodeTableLookup(UnicodeWeightTable, a.pending));
    } else {
        RejectByte(a);
    }
}

// total - errors * ErrorPenalty, in 32-bit arithmetic as the comparison of the scores expects.
inline std::int32_t AnalyzerScore(const EncodingAnalyzer& a)
{
    return std::int32_t(std::uint32_t(a.total) - std::uint32_t(a.errors) * std::uint32_t(ErrorPenalty));
}
