/*
 * Converts UTF-16 bytes to wide strings and back, unit by unit; both decoders share one
 * little-endian reader.
 */
#include "encoding/Utf16Text.h"

#include "encoding/TextEncoding.h"

namespace {

// i counts units, so 2 * i + 1 must lie inside bytes.
std::uint16_t ReadLe(std::string_view bytes, std::size_t i)
{
    // Unsigned casts keep bytes from 0x80 up from sign-extending into the other half.
    const auto lo = static_cast<unsigned char>(bytes[2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

} // namespace

std::u16string Utf16LeToWide(std::string_view bytes)
{
    const std::size_t units = bytes.size() / 2;
    std::u16string text;
    // One extra unit leaves room for the "?" of an odd last byte.
    text.reserve(units + 1);
    for (std::size_t i = 0; i < units; ++i)
        text += static_cast<char16_t>(ReadLe(bytes, i));
    if (bytes.size() % 2 != 0)
        text += WideReplacement;
    return text;
}

std::u16string Utf16BeToWide(std::string_view bytes)
{
    const std::size_t units = bytes.size() / 2;
    std::u16string text;
    text.reserve(units + 1);
    // Bytes 30 42 read as 0x4230 and swap to 0x3042.
    for (std::size_t i = 0; i < units; ++i)
        text += static_cast<char16_t>(SwapBytes16(ReadLe(bytes, i)));
    if (bytes.size() % 2 != 0)
        text += WideReplacement;
    return text;
}

std::string WideToUtf16Be(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(2 * text.size());
    for (char16_t u : text) {
        bytes += static_cast<char>(u >> 8);
        bytes += static_cast<char>(u & 0xFF);
    }
    return bytes;
}
