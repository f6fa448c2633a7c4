// Packed data of any shape for the -lh5- to -lh7- decoder: the first byte picks the method (its
// remainder by 3) and, with the next two, the claimed size (those two count 64 bytes each, the
// first byte divided by 3 adds to them); the rest is the packed data. The decoder must never give
// more than the claimed size, nor read outside the data it is fed.
#include "unlha/LzhDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    static const char* const methods[] = {"-lh5-", "-lh6-", "-lh7-"};
    const int bits = unlha::TLzhDecoder::WindowBits(methods[data[0] % 3]);
    const std::uint64_t claimed = (std::uint64_t(data[1]) | std::uint64_t(data[2]) << 8) * 64 + data[0] / 3;
    const std::uint8_t* packed = data + 3;
    const std::size_t packedSize = size - 3;
    std::size_t at = 0;
    unlha::TLzhDecoder decoder(bits, claimed, packedSize, [&](unsigned char* to, std::size_t count) {
        const std::size_t n = std::min(count, packedSize - at);
        std::memcpy(to, packed + at, n);
        at += n;
        return n;
    });
    std::vector<unsigned char> out(4099);
    std::uint64_t total = 0;
    for (;;) {
        const std::ptrdiff_t n = decoder.Read(out.data(), out.size());
        if (n < 0)
            break;
        total += std::uint64_t(n);
        if (total > claimed)
            std::abort();
        if (std::size_t(n) < out.size())
            break;
    }
    return 0;
}
