/*
 * Checks the name rules of the archive code by calling its functions directly: how stored bytes
 * become text, which part of a member's path may become a file name, and how wildcard patterns
 * match. No archive or file is needed.
 */
#include "unlha/LhaArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TNameCase
{
    std::string Stored;
    std::u16string Expected;
};

TEST(UnlhaNames, StoredBytesDecodeAsUtf8ThenShiftJisThenBytes)
{
    const std::vector<TNameCase> cases = {
        {"plain.csv", u"plain.csv"},
        {"\xE6\xB8\xAC\xE5\xAE\x9A.csv", u"\u6E2C\u5B9A.csv"}, // UTF-8
        {"\x91\xAA\x92\xE8.csv", u"\u6E2C\u5B9A.csv"},         // the same name in Shift_JIS
        {"\xB1\xB2.csv", u"\uFF71\uFF72.csv"},                 // half-width kana, Shift_JIS
        {"\xC0\xAF.csv", u"\uFF80\uFF6F.csv"},                 // overlong UTF-8 is not UTF-8
        {"\x81\xFF", u"\u0081\u00FF"},                         // neither: one character a byte
        {"\xF0\x9F\x98\x80", u"\U0001F600"},                   // four-byte UTF-8
    };
    // In the overlong case, C0 AF is refused as UTF-8 and read as two Shift_JIS kana, not as a
    // slash.
    for (const TNameCase& c : cases)
        EXPECT_EQ(unlha::DecodeStoredName(c.Stored), c.Expected) << c.Stored;
}

TEST(UnlhaNames, ExtractedFileNameIsTheLastLevelOrNothing)
{
    EXPECT_EQ(unlha::ExtractedFileName(u"sub/dir/a.csv"), u"a.csv");
    EXPECT_EQ(unlha::ExtractedFileName(u"a.csv"), u"a.csv");
    EXPECT_EQ(unlha::ExtractedFileName(u"../../etc/x"), u"x");
    EXPECT_EQ(unlha::ExtractedFileName(u"dir\\a.csv"), u"dir\\a.csv"); // one name on this system
    // An empty result means there is nothing to extract to. The failure message shows the length
    // to tell the cases apart.
    for (const std::u16string unsafe : {u"", u"dir/", u"..", u"a/..", u"."})
        EXPECT_EQ(unlha::ExtractedFileName(unsafe), u"") << unsafe.size();
}

TEST(UnlhaNames, PatternsMatchWholeNames)
{
    // "*.*" matches even a name without a dot.
    EXPECT_TRUE(unlha::MatchesPattern(u"noext", u"*.*"));
    EXPECT_TRUE(unlha::MatchesPattern(u"a.csv", u"*.csv"));
    EXPECT_FALSE(unlha::MatchesPattern(u"a.csv.bak", u"*.csv"));
    EXPECT_TRUE(unlha::MatchesPattern(u"run12.csv", u"run??.*"));
    EXPECT_FALSE(unlha::MatchesPattern(u"run1.csv", u"run??.*"));
}

} // namespace
