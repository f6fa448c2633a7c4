// DetectEncoding on any bytes: never fails, reads only the examined prefix, and answers with one
// of the codes detection may give.

#include "encoding/TextEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

bool IsDetectable(TextEncoding e)
{
    const int c = static_cast<int>(e);
    return (c >= 2 && c <= 5) || (c >= 7 && c <= 11);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks a limit, so that limits shorter than the text are covered too.
    std::uint32_t limit = 0xFFFFFFFFu;
    if (size > 0 && data[0] < 0x40) {
        limit = std::uint32_t(data[0]) * 17;
        ++data;
        --size;
    }
    // A copy of exactly the examined prefix: reading past it is caught by the address checker.
    const std::size_t n = std::min<std::size_t>(size, limit);
    std::unique_ptr<char[]> prefix(new char[n ? n : 1]);
    if (n)
        std::memcpy(prefix.get(), data, n);
    const EncodingGuess g = DetectEncoding(std::string_view(prefix.get(), n), limit);
    const EncodingGuess whole =
        DetectEncoding(std::string_view(reinterpret_cast<const char*>(data), size), limit);
    if (!(g == whole))
        std::abort();
    if (n == 0) {
        if (g.Encoding != TextEncoding::Unknown || g.EffectiveEncoding != TextEncoding::Binary)
            std::abort();
        return 0;
    }
    if (!IsDetectable(g.Encoding))
        std::abort();
    if (g.EffectiveEncoding != g.Encoding && g.EffectiveEncoding != TextEncoding::Binary)
        std::abort();
    return 0;
}
