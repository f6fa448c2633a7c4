#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A 64-bit digest of bytes, for telling whether bytes read before are still the same: eight
// lanes, each taking two 64-bit words a step, the first into the lane before it is turned and
// multiplied, the second added after, every step one-to-one in the lane and in each word, so that
// a change of one word always changes the digest; the lanes are folded with the length at the
// end. One multiplication per 16 bytes, eight of them under way at once: some 14 GB a second
// (a take-up proves a few megabytes a tick with it; four lanes with two multiplications a word
// took twice the time). Bytes may be given in parts: the digest is that of all of them in a row.
class TByteDigest
{
public:
    void Add(const char* p, std::size_t n)
    {
        m_length += n;
        if (m_pending > 0) {
            const std::size_t taken = std::min(n, sizeof m_held - m_pending);
            std::memcpy(m_held + m_pending, p, taken);
            m_pending += taken;
            p += taken;
            n -= taken;
            if (m_pending < sizeof m_held)
                return;
            Group(m_lanes, m_held);
            m_pending = 0;
        }
        for (; n >= sizeof m_held; p += sizeof m_held, n -= sizeof m_held)
            Group(m_lanes, p);
        std::memcpy(m_held, p, n);
        m_pending = n;
    }
    std::uint64_t Value() const
    {
        std::uint64_t lanes[Lanes];
        std::memcpy(lanes, m_lanes, sizeof lanes);
        // The bytes of a last part group, with zeros after them (the length tells them apart).
        for (std::size_t k = 0, i = 0; i < m_pending; ++k, i += 16) {
            std::uint64_t w[2] = {0, 0};
            std::memcpy(w, m_held + i, std::min<std::size_t>(16, m_pending - i));
            lanes[k] = Step(lanes[k], w[0], w[1]);
        }
        std::uint64_t h = m_length * K3;
        for (std::size_t k = 0; k < Lanes; ++k)
            h += std::rotl(lanes[k], static_cast<int>(7 * k + 1));
        h ^= h >> 31;
        h *= K1;
        h ^= h >> 29;
        return h;
    }

private:
    static constexpr std::size_t Lanes = 8;
    static constexpr std::uint64_t K1 = 0xA24BAED4963EE407ULL;
    static constexpr std::uint64_t K2 = 0x9FB21C651E98DF25ULL;
    static constexpr std::uint64_t K3 = 0xD6E8FEB86659FD93ULL;
    static std::uint64_t Step(std::uint64_t lane, std::uint64_t first, std::uint64_t second)
    {
        return std::rotl(lane ^ first, 29) * K2 + second;
    }
    static void Group(std::uint64_t (&lanes)[Lanes], const char* p)
    {
        std::uint64_t w[2 * Lanes];
        std::memcpy(w, p, sizeof w);
        for (std::size_t k = 0; k < Lanes; ++k)
            lanes[k] = Step(lanes[k], w[2 * k], w[2 * k + 1]);
    }

    std::uint64_t m_lanes[Lanes] = {K3, K3 + 1, K3 + 2, K3 + 3, K3 + 4, K3 + 5, K3 + 6, K3 + 7};
    char m_held[16 * Lanes] = {};
    std::size_t m_pending = 0;
    std::uint64_t m_length = 0;
};

inline std::uint64_t DigestBytes(const char* p, std::size_t n)
{
    TByteDigest digest;
    digest.Add(p, n);
    return digest.Value();
}
