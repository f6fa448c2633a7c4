#include "encoding/TextEncoding.h"

#include "encoding/Analyzers.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

using namespace std::string_view_literals;

namespace {

constexpr std::size_t kWindowLength = 256;

EncodingGuess Same(TextEncoding e)
{
    return {e, e};
}
EncodingGuess Damaged(TextEncoding e)
{
    return {e, TextEncoding::Binary};
}

bool Contains(std::string_view t, std::string_view what)
{
    return t.find(what) != std::string_view::npos;
}

bool Contains(std::string_view t, char c)
{
    return !t.empty() && std::memchr(t.data(), c, t.size()) != nullptr;
}

// The byte order of UTF-32 text, told from where the zero bytes sit in its units (whole units of
// four bytes from the text's start): a character of the basic plane leaves the two high bytes of
// its unit zero, the last two in little-endian order and the first two in big-endian. Which pair
// of a unit the zeros fill is what tells the order, not where the first two zeros in a row fall:
// ASCII in UTF-32LE (41 00 00 00) has its first two at offset 1 of the unit. Units of four zeros
// tell no order; text of nothing else reads as big-endian (two zeros at a unit's start), as
// bytes of nothing but zeros always did. UTF-16 text puts no such pair in a unit unless it holds
// a zero character, so Unknown when no unit has one; the order most units show wins, the first
// one's on a tie.
TextEncoding Utf32ByUnitZeros(std::string_view t)
{
    const auto* s = reinterpret_cast<const unsigned char*>(t.data());
    // Texts without zeros are the common case and cost one memchr.
    if (std::memchr(s, 0, t.size()) == nullptr)
        return TextEncoding::Unknown;
    std::size_t littleEndian = 0;
    std::size_t bigEndian = 0;
    bool zeroUnit = false;
    TextEncoding first = TextEncoding::Unknown;
    for (std::size_t i = 0; i + 4 <= t.size(); i += 4) {
        const bool low = s[i] == 0 && s[i + 1] == 0;
        const bool high = s[i + 2] == 0 && s[i + 3] == 0;
        zeroUnit = zeroUnit || (low && high);
        if (low == high)
            continue;
        const TextEncoding order = high ? TextEncoding::Utf32Le : TextEncoding::Utf32Be;
        ++(high ? littleEndian : bigEndian);
        if (first == TextEncoding::Unknown)
            first = order;
    }
    if (littleEndian != bigEndian)
        return littleEndian > bigEndian ? TextEncoding::Utf32Le : TextEncoding::Utf32Be;
    if (first == TextEncoding::Unknown && zeroUnit)
        return TextEncoding::Utf32Be;
    return first;
}

// Whether the text designates JIS X 0208, JIS X 0201 katakana or JIS X 0212 anywhere.
bool HasJisDesignation(std::string_view t)
{
    const char* begin = t.data();
    const char* end = begin + t.size();
    const char* p = begin;
    while (p < end) {
        const auto* esc = static_cast<const char*>(std::memchr(p, 0x1B, std::size_t(end - p)));
        if (!esc)
            return false;
        const std::string_view rest(esc, std::size_t(end - esc));
        if (rest.starts_with(EscJisX0208) || rest.starts_with(EscJisKana) || rest.starts_with(EscJisX0212))
            return true;
        p = esc + 1;
    }
    return false;
}

std::size_t FindTrigger(std::string_view t)
{
    const auto* s = reinterpret_cast<const unsigned char*>(t.data());
    for (std::size_t i = 0; i < t.size(); ++i)
        if (IsDetectTriggerByte(s[i]))
            return i;
    return std::string_view::npos;
}

// Texts that read equally well in all three encodings: the line breaks and the encoding names
// that the text mentions decide. CR LF is the Windows habit and goes with Shift_JIS, bare LF the
// Unix habit and goes with EUC-JP.
TextEncoding DecideEqualScores(std::string_view t)
{
    if (Contains(t, '\n'))
        return Contains(t, "\r\n"sv) || Contains(t, "\n\r"sv) ? TextEncoding::ShiftJis : TextEncoding::EucJp;
    if (Contains(t, '\r'))
        return TextEncoding::ShiftJis;

    constexpr std::size_t none = std::string_view::npos;
    auto first = [&](std::initializer_list<std::string_view> names) {
        std::size_t best = none;
        for (std::string_view name : names)
            best = std::min(best, t.find(name));
        return best;
    };
    const std::size_t pU = t.find("UTF-8"sv);
    const std::size_t pS =
        first({"Shift_JIS"sv, "shift_jis"sv, "sjis"sv, "Shift-JIS"sv, "shift-jis"sv, "SJIS"sv});
    const std::size_t pE = first({"EUC"sv, "euc"sv});
    // npos is the largest value, so "absent" never comes first.
    if (pU != none && pU < pS && pU < pE)
        return TextEncoding::Utf8;
    if (pS != none && pS < pE)
        return TextEncoding::ShiftJis;
    if (pE != none)
        return TextEncoding::EucJp;
    return TextEncoding::ShiftJis;
}

} // namespace

bool IsMultiByteUtf8(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    bool multiByte = false;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The range of the second byte depends on the first: that is what shuts out overlong
        // forms (E0, F0), surrogates (ED) and values beyond U+10FFFF (F4).
        int length;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            if (i + std::size_t(k) >= n)
                return true; // cut off by the end of the sample
            const unsigned char c = s[i + std::size_t(k)];
            if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80)
                return false;
        }
        multiByte = true;
        i += std::size_t(length);
    }
    return multiByte;
}

std::string_view TextEncodingDisplayName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Unknown:
        return "不明"sv;
    case TextEncoding::Binary:
        return "バイナリ"sv;
    case TextEncoding::Ansi:
        return "ANSI"sv;
    case TextEncoding::ShiftJis:
        return "シフトJIS"sv;
    case TextEncoding::Jis:
        return "JIS(半角カナ可)"sv;
    case TextEncoding::EucJp:
        return "EUC-JP"sv;
    case TextEncoding::Iso2022Jp:
        return "ISO-2022-JP"sv;
    case TextEncoding::Utf8:
        return "UTF-8"sv;
    case TextEncoding::Utf16Be:
        return "UTF-16BE"sv;
    case TextEncoding::Utf16Le:
        return "UTF-16LE"sv;
    case TextEncoding::Utf32Be:
        return "UTF-32BE"sv;
    case TextEncoding::Utf32Le:
        return "UTF-32LE"sv;
    case TextEncoding::Utf16:
        return "UTF-16"sv;
    case TextEncoding::Utf32:
        return "UTF-32"sv;
    }
    return {};
}

EncodingGuess DetectEncoding(std::string_view text, std::uint32_t limit)
{
    const std::size_t n = std::min<std::size_t>(text.size(), limit);
    if (n == 0)
        return Damaged(TextEncoding::Unknown);
    const std::string_view t = text.substr(0, n);

    // Byte-order marks; the UTF-32LE mark begins with the UTF-16LE one, so it goes first.
    if (t.starts_with(Utf32BeBom))
        return Same(TextEncoding::Utf32Be);
    if (t.starts_with(Utf32LeBom))
        return Same(TextEncoding::Utf32Le);
    if (t.starts_with(Utf8Bom))
        return Same(TextEncoding::Utf8);
    if (t.starts_with(Utf16BeBom))
        return Same(TextEncoding::Utf16Be);
    if (t.starts_with(Utf16LeBom))
        return Same(TextEncoding::Utf16Le);

    // Two zero bytes filling one half of a 4-byte unit are the high half of a UTF-32 unit.
    if (const TextEncoding utf32 = Utf32ByUnitZeros(t); utf32 != TextEncoding::Unknown)
        return Damaged(utf32);

    if (HasJisDesignation(t))
        return Same(TextEncoding::Jis);

    std::size_t m = FindTrigger(t);
    if (m == std::string_view::npos)
        return Same(TextEncoding::Ansi);
    // Start on a 4-byte boundary so that the zero counts below see whole UTF-16/32 units.
    m &= ~std::size_t(3);

    EncodingAnalyzer sjis;
    EncodingAnalyzer euc;
    EncodingAnalyzer utf8;
    std::uint32_t high = 0;
    std::uint32_t zeroEven = 0;
    std::uint32_t zeroOdd = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(t.data());
    const std::size_t end = std::min(n, m + kWindowLength);
    for (std::size_t l = m; l < end; ++l) {
        const std::uint32_t b = bytes[l];
        SjisAnalyzerFeed(sjis, b);
        EucAnalyzerFeed(euc, b);
        Utf8AnalyzerFeed(utf8, b);
        if (b >= 0x80)
            ++high;
        else if (b == 0)
            ++((l & 1) ? zeroOdd : zeroEven);
    }

    if (zeroEven + zeroOdd > 0)
        return Damaged(zeroEven < zeroOdd ? TextEncoding::Utf16Le : TextEncoding::Utf16Be);

    if (high == 0)
        return Same(Contains(t, ShiftIn) ? TextEncoding::Jis : TextEncoding::Ansi);

    // On this platform UTF-8 is the usual text encoding. Latin or Greek letters (µ, °, é, Δ)
    // score higher as Shift_JIS half-width katakana than as UTF-8, while Japanese text in
    // Shift_JIS or EUC-JP is never well-formed UTF-8 beyond a character or two: a sample that
    // is well-formed UTF-8 is taken for it before any scoring.
    if (IsMultiByteUtf8(t))
        return Same(TextEncoding::Utf8);

    const std::int32_t s = AnalyzerScore(sjis);
    const std::int32_t e = AnalyzerScore(euc);
    const std::int32_t u = AnalyzerScore(utf8);
    if (s == e && s == u)
        return Same(DecideEqualScores(t));

    TextEncoding winner;
    std::int32_t winnerErrors;
    if (e >= s) {
        winner = u > e ? TextEncoding::Utf8 : TextEncoding::EucJp;
        winnerErrors = u > e ? utf8.errors : euc.errors;
    } else {
        winner = u > s ? TextEncoding::Utf8 : TextEncoding::ShiftJis;
        winnerErrors = u > s ? utf8.errors : sjis.errors;
    }
    // Errors in one per cent of the examined length (not of the window) mark the text as damaged.
    if (std::uint64_t(std::uint32_t(winnerErrors)) * 100 >= n)
        return Damaged(winner);
    return Same(winner);
}
