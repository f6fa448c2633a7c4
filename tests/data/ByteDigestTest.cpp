// The digest that proves a watched file's bytes read before are as they were: bytes given in
// parts of any length digest as the same bytes given at once (a range is read a buffer at a
// time, and a take-up's range may start anywhere in one), and a change of any one byte, wherever
// the parts were cut, gives another digest.
#include "data/ByteDigest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Bytes(std::size_t n)
{
    std::string bytes(n, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

std::uint64_t InParts(const std::string& bytes, const std::vector<std::size_t>& cuts)
{
    TByteDigest digest;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        digest.Add(bytes.data() + from, cut - from);
        from = cut;
    }
    digest.Add(bytes.data() + from, bytes.size() - from);
    return digest.Value();
}

} // namespace

TEST(ByteDigest, PartsDigestAsTheWholeAndEveryByteCounts)
{
    // A group of the digest is 128 bytes: cuts inside one, at its end, across several, and a
    // part that only fills a group begun by the part before.
    const struct
    {
        const char* What;
        std::size_t Size;
        std::vector<std::size_t> Cuts;
    } cases[] = {
        {"whole", 300, {}},
        {"a cut inside the first group", 300, {5}},
        {"a cut at a group's end", 300, {128}},
        {"a part that ends a group begun before, then more", 300, {100, 128}},
        {"a part inside a group begun before, then past it", 300, {100, 120, 290}},
        {"a part past a group begun before", 600, {100, 400}},
        {"byte by byte", 260, {}},
        {"shorter than a group", 40, {7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string bytes = Bytes(c.Size);
        std::vector<std::size_t> cuts = c.Cuts;
        if (std::string(c.What) == "byte by byte")
            for (std::size_t k = 1; k < c.Size; ++k)
                cuts.push_back(k);
        const std::uint64_t whole = DigestBytes(bytes.data(), bytes.size());
        EXPECT_EQ(InParts(bytes, cuts), whole);
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ 0x20);
            ASSERT_NE(InParts(changed, cuts), whole) << "a change at byte " << at << " was not seen";
        }
        // Bytes cut off or added at the end are another file, zeros too.
        EXPECT_NE(DigestBytes(bytes.data(), bytes.size() - 1), whole);
        EXPECT_NE(DigestBytes((bytes + std::string(1, '\0')).data(), bytes.size() + 1), whole);
    }
}
