#pragma once

#include <cstdint>
#include <string_view>

// Encodings of a text file as the reader and the converters name them.
enum class TextEncoding : std::int32_t
{
    Unknown = 0, // not determined (only an empty text)
    Binary = 1,  // not text
    Ansi = 2,    // 7-bit text, no Japanese encoding found
    ShiftJis = 3,
    Jis = 4, // ISO-2022-JP allowing half-width katakana
    EucJp = 5,
    Iso2022Jp = 6, // ISO-2022-JP without half-width katakana
    Utf8 = 7,
    Utf16Be = 8,
    Utf16Le = 9,
    Utf32Be = 10,
    Utf32Le = 11,
    Utf16 = 12, // byte order not stated
    Utf32 = 13, // byte order not stated
};

// What DetectEncoding found: the encoding, and the encoding the text can be trusted to be
// (Binary when it looks damaged or binary, else the same encoding).
struct EncodingGuess
{
    TextEncoding Encoding = TextEncoding::Unknown;
    TextEncoding EffectiveEncoding = TextEncoding::Binary;

    friend bool operator==(const EncodingGuess&, const EncodingGuess&) = default;
};

// The name shown for an encoding, in UTF-8; empty for a code outside the list.
std::string_view TextEncodingDisplayName(TextEncoding encoding);

// Names the encoding of text from its first min(text.size(), limit) bytes: a byte-order mark,
// the pattern of zero bytes (UTF-32 in either byte order from the half of its units that the
// zeros fill, UTF-16 from the rest), ISO-2022-JP escape sequences, then a scored reading of at most 256
// bytes as Shift_JIS, EUC-JP and UTF-8. Plain 7-bit text is Ansi; only an empty text gives
// Unknown. Pure, allocation-free and bounded by the examined length.
EncodingGuess DetectEncoding(std::string_view text, std::uint32_t limit);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF)
// holding at least one multi-byte sequence. A sequence cut off by the end of the text counts
// as well-formed, since a sample may end inside a character. Shift_JIS and EUC-JP text breaks
// these rules within its first few characters, so such a sample is UTF-8.
bool IsMultiByteUtf8(std::string_view text);

// Byte strings shared by detection and the converters.
inline constexpr std::string_view EscAscii{"\x1B(B", 3};
inline constexpr std::string_view EscJisRoman{"\x1B(J", 3};
inline constexpr std::string_view EscJisX0208{"\x1B$B", 3};
inline constexpr std::string_view EscJisKana{"\x1B(I", 3};
inline constexpr std::string_view EscJisX0212{"\x1B$(D", 4};
// This program opens a run of shifted half-width katakana with 0x0F and closes it with 0x0E,
// the other way round from the ISO 2022 names of the two bytes. Detection and all the
// converters follow the same convention, so text written here reads back here.
inline constexpr char ShiftOut = '\x0E';
inline constexpr char ShiftIn = '\x0F';
inline constexpr std::string_view Utf32BeBom{"\0\0\xFE\xFF", 4};
inline constexpr std::string_view Utf32LeBom{"\xFF\xFE\0\0", 4};
inline constexpr std::string_view Utf8Bom{"\xEF\xBB\xBF", 3};
inline constexpr std::string_view Utf16BeBom{"\xFE\xFF", 2};
inline constexpr std::string_view Utf16LeBom{"\xFF\xFE", 2};
inline constexpr std::string_view NarrowReplacement{"?", 1};
inline constexpr char16_t WideReplacement = u'?';

// The bytes that start the scored window: NUL, SI, ESC and every byte 0x80..0xFF.
inline constexpr bool IsDetectTriggerByte(unsigned char b)
{
    return b == 0x00 || b == 0x0F || b == 0x1B || b >= 0x80;
}
