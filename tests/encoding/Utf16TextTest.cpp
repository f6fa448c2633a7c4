/*
 * Checks the conversions between UTF-16 bytes and 16-bit strings: each reading case decodes the
 * same bytes in both byte orders, and the writing test goes out as big-endian and back.
 */
#include "encoding/Utf16Text.h"

#include "EncodingTestUtil.h"

#include <gtest/gtest.h>

namespace {

using enctest::Bytes;

TEST(Utf16Text, ReadsBothByteOrders)
{
    struct Case
    {
        const char* What;
        // Hides the Bytes function inside this struct only; the table below is outside it and
        // still calls the function.
        std::string Bytes;
        std::u16string Le;
        std::u16string Be;
    };
    const Case cases[] = {
        {"empty", "", u"", u""},
        {"two units", Bytes({0x41, 0x00, 0x42, 0x00}), u"AB", u"\x4100\x4200"},
        {"odd last byte becomes ?", Bytes({0x41, 0x00, 0x42}), u"A?", u"\x4100?"},
        {"big-endian two units", Bytes({0x00, 0x41, 0x00, 0x42}), u"\x4100\x4200", u"AB"},
        {"big-endian odd last byte", Bytes({0x00, 0x41, 0x00}), u"\x4100?", u"A?"},
        {"a mark stays in the text", Bytes({0xFF, 0xFE, 0x41, 0x00}),
         u"\xFEFF"
         u"A",
         u"\xFFFE\x4100"},
        {"a lone surrogate is copied", Bytes({0x3D, 0xD8}), u"\xD83D", u"\x3DD8"},
        {"a single byte", Bytes({0x41}), u"?", u"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Utf16LeToWide(c.Bytes), c.Le);
        EXPECT_EQ(Utf16BeToWide(c.Bytes), c.Be);
    }
}

TEST(Utf16Text, WritesBigEndianAndReadsItBack)
{
    EXPECT_EQ(WideToUtf16Be(u""), "");
    EXPECT_EQ(WideToUtf16Be(u"AB"), Bytes({0x00, 0x41, 0x00, 0x42}));
    EXPECT_EQ(WideToUtf16Be(u"\xD83D\xDE00"), Bytes({0xD8, 0x3D, 0xDE, 0x00}));
    using namespace std::string_literals;
    // The s suffix keeps the text after the embedded zero, which a plain literal would lose, so
    // the lone surrogate, the zero and FFFF all make the round trip.
    const std::u16string text = u"データ\xD800x\0y\xFFFF"s;
    EXPECT_EQ(Utf16BeToWide(WideToUtf16Be(text)), text);
    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
}

} // namespace
