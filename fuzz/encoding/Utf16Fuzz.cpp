// The UTF-16 helpers on any bytes: lengths as promised, and big-endian text reads back as written.

#include "encoding/Utf16Text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string le = Utf16LeToWide(bytes);
    const std::u16string be = Utf16BeToWide(bytes);
    if (le.size() != (size + 1) / 2 || be.size() != le.size())
        std::abort();
    const std::string out = WideToUtf16Be(le);
    if (out.size() != 2 * le.size() || Utf16BeToWide(out) != le)
        std::abort();
    return 0;
}
