/*
 * Checks TXmlScanner against small documents held in memory: the tokens it yields, and whether it
 * stops with a failure, a truncation or a wide-encoding flag. Most tests go through Scan, which
 * feeds the scanner in short reads and flattens its tokens into one string to compare. The
 * endless-token and Latin-1 tests drive a scanner directly, since they need a source of their own
 * or the decoded text. The outcome flags are read once Next has returned false.
 */
#include "sheet/XmlScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The tokens of a document as one line of text, read through a source that hands out at most
// step bytes per call, so that every token also gets cut across reads.
struct TScan
{
    std::string Tokens;
    bool Failed = false;
    bool Truncated = false;
    bool Wide = false;
};

// A step of 1 or 2 cuts tags, entities and markers at nearly each position, which exercises the
// scanner's handling of a token that is still incomplete.
TScan Scan(const std::string& xml, qint64 step)
{
    size_t pos = 0;
    const TXlsxSource source = [&](char* buffer, qint64 count) {
        // Bounded three ways: by the scanner's buffer, by the step and by what is left. At the end
        // n is 0, and that zero return tells the scanner the input is over.
        const size_t n = std::min<size_t>(size_t(std::min(count, step)), xml.size() - pos);
        std::memcpy(buffer, xml.data() + pos, n);
        pos += n;
        return qint64(n);
    };
    TXmlScanner x(source);
    TScan result;
    while (x.Next()) {
        switch (x.Token()) {
        case TXmlScanner::tStart:
            result.Tokens += "<" + std::string(x.LocalName());
            for (int i = 0; i < x.AttributeCount(); ++i)
                result.Tokens += " " + std::string(x.AttributeName(i)) + "=" + std::string(x.AttributeValue(i));
            result.Tokens += ">";
            break;
        case TXmlScanner::tEnd:
            result.Tokens += "</" + std::string(x.LocalName()) + ">";
            break;
        case TXmlScanner::tText:
            result.Tokens += "[" + std::string(x.Text()) + "]";
            break;
        default:
            break;
        }
    }
    result.Failed = x.Failed();
    result.Truncated = x.Truncated();
    result.Wide = x.WideEncoding();
    return result;
}

} // namespace

TEST(XmlScannerTest, TokensAreTheSameWhateverTheReadSize)
{
    // The expected strings also pin down that an empty element gives a start and an end, that a
    // prefix is dropped from element names but kept on attribute names, and that CDATA content
    // stays undecoded. The declaration, byte order mark, comments and instructions give no token.
    struct
    {
        const char* Xml;
        const char* Tokens;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\" y='two'><b/>text</a>", "<a x=1 y=two><b></b>[text]</a>"},
        {"\xEF\xBB\xBF<a/>", "<a></a>"},
        {"<x:a xmlns:x=\"u\"><x:b x:r=\"1\">v</x:b></x:a>", "<a xmlns:x=u><b x:r=1>[v]</b></a>"},
        {"<a v=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;\">&#x20AC;&amp;</a>", "<a v=<>&\"'AB>[\xE2\x82\xAC&]</a>"},
        {"<a><!-- c < > --><?pi x?><![CDATA[<b>&amp;]]></a>", "<a>[<b>&amp;]</a>"},
        {"<a\n  x = \"1\"\t/>", "<a x=1></a>"},
        {"<a></a  >\n<!-- after --> \n", "<a></a>"},
    };
    for (const auto& c : cases)
        for (qint64 step : {qint64(1), qint64(3), qint64(1 << 20)}) {
            const TScan scan = Scan(c.Xml, step);
            EXPECT_FALSE(scan.Failed) << c.Xml << " step " << step;
            EXPECT_FALSE(scan.Truncated) << c.Xml << " step " << step;
            EXPECT_EQ(scan.Tokens, c.Tokens) << c.Xml << " step " << step;
        }
}

TEST(XmlScannerTest, DocumentsThatAreNotWellFormedFail)
{
    // The character references are picked at the limits: code 0, a surrogate half and the first
    // value past U+10FFFF. An entity declared in a DOCTYPE must not make its reference acceptable.
    for (const char* xml : {
             "<a></b>",
             "<a><b></a></b>",
             "<a/><b/>",
             "text<a/>",
             "<a/>text",
             "<a x=1/>",
             "<a x=\"1\"y=\"2\"/>",
             "<a x=\"1\" x=\"2\"/>",
             "<a x=\"<\"/>",
             "<a>&unknown;</a>",
             "<a>&#0;</a>",
             "<a>&#xD800;</a>",
             "<a>&#x110000;</a>",
             "<a>& b</a>",
             "<a x=\"&lol;\"/>",
             "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
             "<a><!ELEMENT b ANY></a>",
             "<![CDATA[x]]><a/>",
             "< a/>",
             "</a>",
         }) {
        const TScan scan = Scan(xml, 1 << 20);
        EXPECT_TRUE(scan.Failed) << xml;
        EXPECT_FALSE(Scan(xml, 2).Tokens.size() > scan.Tokens.size() + 1000) << xml;
        // The verdict must not depend on the read size, so a document refused in one read is
        // refused in 2-byte reads too.
        EXPECT_TRUE(Scan(xml, 2).Failed) << xml;
    }
}

TEST(XmlScannerTest, EarlyEndIsTruncationNotFailure)
{
    // Each input is a correct beginning that merely stops, the empty one included. Callers can
    // thus tell a cut document from a malformed one.
    for (const char* xml : {"", "<a", "<a x=\"1", "<a><b>text", "<a><!-- c", "<a><![CDATA[x", "<a></a", "<?xml version"}) {
        const TScan scan = Scan(xml, 2);
        EXPECT_FALSE(scan.Failed) << xml;
        EXPECT_TRUE(scan.Truncated) << xml;
    }
}

TEST(XmlScannerTest, WideEncodingsAreRecognised)
{
    // The lengths are given because a zero byte would end a plain C string. The first text has a
    // byte order mark; the second has none and must be known by its zero bytes.
    const std::string utf16le("\xFF\xFE<\0a\0/\0>\0", 10);
    const std::string utf16be("\0<\0a\0/\0>", 9);
    for (const std::string& xml : {utf16le, utf16be}) {
        const TScan scan = Scan(xml, 4);
        EXPECT_TRUE(scan.Wide);
        EXPECT_FALSE(scan.Failed);
        EXPECT_TRUE(scan.Tokens.empty());
    }
}

TEST(XmlScannerTest, DeepNestingAndEndlessTokensAreRefused)
{
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";
    // The tags are never closed, but an early end alone would count as truncation, so Failed shows
    // that a depth limit was hit.
    EXPECT_TRUE(Scan(deep, 1 << 16).Failed);

    // A start tag that never closes: the scanner gives up instead of buffering without end.
    size_t served = 0;
    // The first call writes 6 bytes without looking at count, so the scanner must ask for at least
    // that many. Later calls fill the whole request and never report an end.
    const TXlsxSource endless = [&served](char* buffer, qint64 count) {
        if (served == 0) {
            std::memcpy(buffer, "<a x=\"", 6);
            served = 6;
            return qint64(6);
        }
        std::memset(buffer, 'x', size_t(count));
        served += size_t(count);
        return count;
    };
    TXmlScanner x(endless);
    // Ends only because the scanner gives up; without its limit on token size this loop would not
    // return.
    while (x.Next()) {
    }
    EXPECT_TRUE(x.Failed());
    EXPECT_LT(served, size_t(64) << 20);
}

TEST(XmlScannerTest, Latin1PartsDecodeAsDeclared)
{
    // The byte E9 followed by "<" is not valid UTF-8, so the text comes out right only if the
    // declared encoding is used.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>";
    size_t pos = 0;
    const TXlsxSource source = [&](char* buffer, qint64 count) {
        const size_t n = std::min<size_t>(size_t(count), xml.size() - pos);
        std::memcpy(buffer, xml.data() + pos, n);
        pos += n;
        return qint64(n);
    };
    TXmlScanner x(source);
    // The declaration yields no token, so the first Next gives the start tag and the second the
    // text.
    ASSERT_TRUE(x.Next());
    ASSERT_TRUE(x.Next());
    ASSERT_EQ(x.Token(), TXmlScanner::tText);
    EXPECT_EQ(x.ToQString(x.Text()), QStringLiteral("caf\u00E9"));
}
