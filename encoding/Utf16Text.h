#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// UTF-16 byte strings <-> wide strings. Code units are copied as they are: no byte-order mark is
// added, removed or interpreted, and unpaired surrogates pass like any other unit. An odd last
// byte cannot form a unit and becomes "?".

inline constexpr std::uint16_t SwapBytes16(std::uint16_t u)
{
    return static_cast<std::uint16_t>(((u & 0xFF) << 8) | (u >> 8));
}

std::u16string Utf16LeToWide(std::string_view bytes);
std::u16string Utf16BeToWide(std::string_view bytes);
std::string WideToUtf16Be(std::u16string_view text);
