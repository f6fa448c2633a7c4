/*
 * A pull reader for XML: each call of Next moves to the next start tag, end tag or text. Bytes
 * come from the source in chunks into one buffer, where FPos to FEnd is the unread part, and the
 * Scan methods look ahead by offsets from FPos before they consume a token. Names, values and text
 * are handed out as views into that buffer or into the unescape stores, so they hold only until
 * the next call of Next. FOpen keeps the names of the open elements and is checked at each end
 * tag. FState leaves sRunning once, for a good end, a truncated part or a failure, and from then
 * on Next returns false.
 */
#include "sheet/XmlScanner.h"

#include <algorithm>
#include <cstring>

namespace {

// Pieces read from the part at a time.
constexpr size_t kChunk = 64 * 1024;
// No token of a sound part comes near this (a cell holds at most 32767 characters); waiting
// for more means the part is damaged or hostile.
constexpr size_t kMaxToken = 16 * 1024 * 1024;
// Worksheets nest a handful of levels; thousands can only be an attack on the name stack.
constexpr size_t kMaxDepth = 256;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An "=" ends a name too, so that the attribute loop can stop right at it.
bool EndsName(char c)
{
    return IsSpace(c) || c == '/' || c == '>' || c == '=';
}

bool BadNameChar(char c)
{
    return c == '<' || c == '&' || c == '"' || c == '\'' || c == '?' || c == '!';
}

// Folds only the ASCII letters, so the result does not depend on the locale.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// Expects a code point that is already checked: no surrogate and nothing above 0x10FFFF. As an
// example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

TXmlScanner::TXmlScanner(const TXlsxSource& source) : FSource(source)
{
    FBuffer.resize(2 * kChunk);
}

// FLimit tells the caller which limit was hit; a plain Fail leaves it untouched.
bool TXmlScanner::FailOn(const char* limit)
{
    FLimit = limit;
    return Fail();
}

bool TXmlScanner::Fail()
{
    FState = sFailed;
    FToken = tNone;
    return false;
}

// Makes at least count unread bytes available from FPos. It may move or reallocate the buffer, so
// pointers and views taken before the call are invalid after it, while offsets from FPos still
// hold. False with FState still sRunning means the source ran out; a caller that needed the bytes
// must then set the final state itself.
bool TXmlScanner::Ensure(size_t count)
{
    while (FEnd - FPos < count) {
        if (FState != sRunning)
            return false;
        if (FSourceEnded) {
            // The part stops here. Inside the root element that is an early end; the caller
            // decides what an end outside it means.
            return false;
        }
        // Moving the unread bytes to the front reuses the space of consumed tokens, so the buffer
        // grows only when a single token needs it.
        if (FPos > 0) {
            std::memmove(FBuffer.data(), FBuffer.data() + FPos, FEnd - FPos);
            FEnd -= FPos;
            FPos = 0;
        }
        // The size is tested before doubling, so a buffer of exactly 16 MiB still grows once, to
        // 32 MiB, and the next request for room fails.
        if (FBuffer.size() - FEnd < kChunk) {
            if (FBuffer.size() > kMaxToken)
                return FailOn("one piece of its XML (a text, a tag) is longer than 16 MiB, more than "
                              "any cell of a sound book holds");
            FBuffer.resize(FBuffer.size() * 2);
        }
        const qint64 got = FSource(FBuffer.data() + FEnd, qint64(kChunk));
        if (got < 0)
            return Fail();
        // An empty read marks the end, and the next turn of the loop returns false. Whatever was
        // read before stays available.
        if (got == 0)
            FSourceEnded = true;
        FEnd += size_t(got);
    }
    return true;
}

// Takes and returns offsets from FPos, which stay right when Ensure moves the buffer. npos means
// either that the source ended or that reading failed; FState tells the two apart.
size_t TXmlScanner::FindByte(char c, size_t from)
{
    for (;;) {
        if (FPos + from < FEnd) {
            const void* hit = std::memchr(FBuffer.data() + FPos + from, c, FEnd - FPos - from);
            if (hit)
                return size_t(static_cast<const char*>(hit) - FBuffer.data()) - FPos;
            // Bytes already searched are skipped, so a long token arriving in many chunks is
            // scanned once and not again from its start.
            from = FEnd - FPos;
        }
        if (!Ensure(from + 1))
            return std::string_view::npos;
    }
}

size_t TXmlScanner::FindText(std::string_view text, size_t from)
{
    for (;;) {
        const size_t at = FindByte(text[0], from);
        // The whole text must be in the buffer before it is compared, since a chunk may end in the
        // middle of "-->". If the part ends first, no full match is possible.
        if (at == std::string_view::npos || !Ensure(at + text.size()))
            return std::string_view::npos;
        if (std::memcmp(FBuffer.data() + FPos + at, text.data(), text.size()) == 0)
            return at;
        // Only one byte is skipped after a miss, so that overlapping starts are found: in "--->"
        // the match for "-->" begins at the second dash.
        from = at + 1;
    }
}

// Names are compared as written, prefix included. A missing attribute and an empty one both give
// an empty view.
std::string_view TXmlScanner::Attribute(std::string_view name) const
{
    for (const TAttribute& a : FAttributes)
        if (a.Name == name)
            return a.Value;
    return {};
}

QString TXmlScanner::ToQString(std::string_view bytes) const
{
    return FLatin1 ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
                   : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Replaces the five named entities and the numeric references. On false, out may hold the part
// before the bad reference and must not be used.
bool TXmlScanner::Unescape(std::string_view raw, std::string& out) const
{
    out.clear();
    size_t i = 0;
    while (i < raw.size()) {
        const size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            break;
        }
        out.append(raw.substr(i, amp - i));
        const size_t semi = raw.find(';', amp);
        // The limit keeps a stray "&" from pairing with a distant semicolon. The longest code
        // point in hex, "&#x10FFFF;", has its semicolon only 9 characters after the "&".
        if (semi == std::string_view::npos || semi - amp > 12)
            return false;
        const std::string_view name = raw.substr(amp + 1, semi - amp - 1);
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty())
                return false;
            uint32_t cp = 0;
            for (char c : digits) {
                int d;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                else
                    return false;
                // "&#x41;" runs 4, then 4 * 16 + 1 = 65, the letter A. Testing the range after
                // each digit also keeps cp from overflowing, however many digits follow.
                cp = cp * (hex ? 16 : 10) + uint32_t(d);
                if (cp > 0x10FFFF)
                    return false;
            }
            // Zero and the surrogate range are not characters in XML.
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            // The output must stay in the encoding of the part, because ToQString later decodes it
            // by the same flag. Characters that Latin-1 lacks become "?".
            if (FLatin1)
                out += cp < 256 ? char(cp) : '?';
            else
                AppendUtf8(out, cp);
        } else {
            // Only the predefined entities exist here: there is no document type to declare
            // others, and none is ever expanded.
            return false;
        }
        i = semi + 1;
    }
    return true;
}

bool TXmlScanner::ReadDeclaration()
{
    // The result is ignored because a part shorter than four bytes is still looked at; only a
    // failed read matters here.
    Ensure(4);
    if (FState != sRunning)
        return false;
    // A byte order mark for UTF-16, or a zero among the first two bytes as in "<" written with two
    // bytes, means wide text that this byte scanner can't read. FWide reports that to the caller,
    // with sEnded in place of a failure.
    const size_t have = FEnd - FPos;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(FBuffer.data() + FPos);
    if (have >= 2 &&
        ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0 || b[1] == 0))) {
        FWide = true;
        FState = sEnded;
        return false;
    }
    if (have >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        FPos += 3;
    // The declaration is optional, so without one scanning goes on at the same place. The white
    // space test on the sixth byte keeps an instruction such as "<?xml-stylesheet" from being
    // taken for it.
    if (!Ensure(5) || std::memcmp(FBuffer.data() + FPos, "<?xml", 5) != 0 ||
        (Ensure(6) && !IsSpace(FBuffer[FPos + 5])))
        return FState == sRunning || FState == sEnded;
    const size_t close = FindText("?>", 5);
    if (close == std::string_view::npos) {
        if (FState == sRunning)
            FState = sTruncated;
        return false;
    }
    const std::string_view decl(FBuffer.data() + FPos, close);
    const size_t enc = decl.find("encoding");
    if (enc != std::string_view::npos) {
        const size_t q = decl.find_first_of("\"'", enc);
        if (q != std::string_view::npos) {
            const size_t e = decl.find(decl[q], q + 1);
            if (e != std::string_view::npos) {
                // The name is what stands between the first quote after "encoding" and its twin of
                // the same kind. A name outside this list leaves FLatin1 alone.
                const std::string_view name = decl.substr(q + 1, e - q - 1);
                FLatin1 = EqualsNoCase(name, "iso-8859-1") || EqualsNoCase(name, "latin1") ||
                          EqualsNoCase(name, "latin-1") || EqualsNoCase(name, "windows-1252");
            }
        }
    }
    FPos += close + 2;
    return true;
}

bool TXmlScanner::Next()
{
    if (FState != sRunning)
        return false;
    FAttributes.clear();
    FText = {};
    FEmptyElement = false;
    // FLocalName still holds the name from the start tag, as nothing has touched the buffer since.
    // The caller thus sees a start and an end for "<x/>" just as for "<x></x>".
    if (FPendingEnd) {
        // The end of an element written as "<x/>".
        FPendingEnd = false;
        FToken = tEnd;
        FOpen.pop_back();
        FRootClosed = FOpen.empty();
        return true;
    }
    FToken = tNone;
    if (!FStarted) {
        FStarted = true;
        if (!ReadDeclaration())
            return false;
    }
    // A Scan method returning false with FState still sRunning has consumed something that yields
    // no token, such as a comment, so the loop goes on. False with another state ends the scan.
    for (;;) {
        if (!Ensure(1)) {
            // Running out of bytes between tokens is a good end only once the root element has
            // closed.
            if (FState == sRunning)
                FState = FRootClosed ? sEnded : sTruncated;
            return false;
        }
        bool produced;
        if (FBuffer[FPos] != '<') {
            produced = ScanText();
        } else {
            if (!Ensure(2)) {
                if (FState == sRunning)
                    FState = sTruncated;
                return false;
            }
            const char c = FBuffer[FPos + 1];
            produced = c == '/' ? ScanEnd() : (c == '!' || c == '?') ? ScanMarkup() : ScanStart();
        }
        if (FState != sRunning)
            return false;
        if (produced)
            return true;
    }
}

// Text reaches the caller in pieces: a comment, an instruction or a CDATA section splits it, so
// "a<!-- -->b" arrives as two tokens that the caller has to join.
bool TXmlScanner::ScanText()
{
    const size_t lt = FindByte('<', 0);
    if (FState != sRunning)
        return false;
    const size_t length = lt == std::string_view::npos ? FEnd - FPos : lt;
    const std::string_view raw(FBuffer.data() + FPos, length);
    // Consuming the text leaves its bytes in place, so raw stays valid until something calls
    // Ensure again.
    FPos += length;
    if (FOpen.empty()) {
        // Between the prolog and the root, or after it, only white space may stand.
        if (!std::all_of(raw.begin(), raw.end(), IsSpace))
            return Fail();
        return false;
    }
    if (lt == std::string_view::npos) {
        // The part ends inside an element.
        FState = sTruncated;
        return false;
    }
    // Text without references is handed out straight from the buffer; only the rest pays for a
    // copy into FTextStore.
    if (raw.find('&') == std::string_view::npos) {
        FText = raw;
    } else {
        if (!Unescape(raw, FTextStore))
            return Fail();
        FText = FTextStore;
    }
    FToken = tText;
    return true;
}

bool TXmlScanner::ScanMarkup()
{
    // Sets sTruncated when the part ends before the closing mark, unless a failure has already set
    // the state.
    const auto endAt = [this](std::string_view close, size_t from) {
        const size_t at = FindText(close, from);
        if (at == std::string_view::npos && FState == sRunning)
            FState = sTruncated;
        return at;
    };
    if (FBuffer[FPos + 1] == '?') {
        const size_t at = endAt("?>", 2);
        if (at == std::string_view::npos)
            return false;
        FPos += at + 2;
        return false;
    }
    if (!Ensure(4)) {
        if (FState == sRunning)
            FState = sTruncated;
        return false;
    }
    if (std::memcmp(FBuffer.data() + FPos, "<!--", 4) == 0) {
        // The search starts behind the opening mark, so the dashes of "<!--" can't count as part
        // of the closing "-->".
        const size_t at = endAt("-->", 4);
        if (at == std::string_view::npos)
            return false;
        FPos += at + 3;
        return false;
    }
    if (Ensure(9) && std::memcmp(FBuffer.data() + FPos, "<![CDATA[", 9) == 0) {
        if (FOpen.empty())
            return Fail();
        const size_t at = endAt("]]>", 9);
        if (at == std::string_view::npos)
            return false;
        // A CDATA section is passed on raw, without Unescape, because "&" has no special meaning
        // inside it.
        FText = std::string_view(FBuffer.data() + FPos + 9, at - 9);
        FPos += at + 3;
        FToken = tText;
        return true;
    }
    // With fewer than nine bytes left the markup may be a CDATA opening cut short, so the part
    // counts as truncated and not as malformed.
    if (FState == sRunning && FEnd - FPos < 9 && FSourceEnded) {
        FState = sTruncated;
        return false;
    }
    // A document type declaration, or markup that has no place in a part.
    return Fail();
}

// Works in two passes. The first walks the tag to its ">" and notes offsets only, since each
// Ensure may move the buffer; the second builds the views when no more reading is needed. FPos
// moves only after the whole tag has been accepted.
bool TXmlScanner::ScanStart()
{
    if (FOpen.size() >= kMaxDepth)
        return FailOn("its elements nest more than 256 levels deep");
    // A document has one root element, so a start tag after it has closed is an error.
    if (FRootClosed)
        return Fail();
    struct TSpan
    {
        size_t NameAt, NameLen, ValueAt, ValueLen;
    };
    // Kept per thread so that its memory is reused from tag to tag. The contents matter only
    // within one call.
    thread_local std::vector<TSpan> spans;
    spans.clear();
    size_t i = 1;
    // A shortfall always leaves FState other than sRunning. The loops below rely on this: they
    // test FState to learn whether they stopped at a character or at the end of the part.
    const auto need = [this, &i](size_t extra) {
        if (Ensure(i + extra))
            return true;
        if (FState == sRunning)
            FState = sTruncated;
        return false;
    };
    // Element name.
    while (true) {
        if (!need(1))
            return false;
        const char c = FBuffer[FPos + i];
        if (EndsName(c))
            break;
        if (BadNameChar(c))
            return Fail();
        ++i;
    }
    // The name starts at offset 1, right after the "<".
    const size_t nameLen = i - 1;
    if (nameLen == 0)
        return Fail();
    bool empty = false;
    for (;;) {
        const size_t spaceStart = i;
        while (need(1) && IsSpace(FBuffer[FPos + i]))
            ++i;
        if (FState != sRunning)
            return false;
        const char c = FBuffer[FPos + i];
        if (c == '>') {
            ++i;
            break;
        }
        if (c == '/') {
            if (!need(2))
                return false;
            if (FBuffer[FPos + i + 1] != '>')
                return Fail();
            i += 2;
            empty = true;
            break;
        }
        if (i == spaceStart)
            return Fail(); // attributes are separated by white space
        const size_t attrAt = i;
        while (need(1) && !EndsName(FBuffer[FPos + i])) {
            if (BadNameChar(FBuffer[FPos + i]))
                return Fail();
            ++i;
        }
        if (FState != sRunning)
            return false;
        const size_t attrLen = i - attrAt;
        while (need(1) && IsSpace(FBuffer[FPos + i]))
            ++i;
        if (FState != sRunning)
            return false;
        if (attrLen == 0 || FBuffer[FPos + i] != '=')
            return Fail();
        ++i;
        while (need(1) && IsSpace(FBuffer[FPos + i]))
            ++i;
        if (FState != sRunning)
            return false;
        const char quote = FBuffer[FPos + i];
        if (quote != '"' && quote != '\'')
            return Fail();
        // The value ends only at the same kind of quote, so the other kind may stand inside it.
        const size_t close = FindByte(quote, i + 1);
        if (close == std::string_view::npos) {
            if (FState == sRunning)
                FState = sTruncated;
            return false;
        }
        // For <c r="A1"> the name r is at 3 with length 1, the quote at 5 and its twin at 8,
        // giving a value at 6 with length 8 - 5 - 1 = 2.
        spans.push_back({attrAt, attrLen, i + 1, close - i - 1});
        i = close + 1;
    }

    // The whole tag is in the buffer now: make the views.
    const char* base = FBuffer.data() + FPos;
    const std::string_view name(base + 1, nameLen);
    const size_t colon = name.rfind(':');
    FLocalName = colon == std::string_view::npos ? name : name.substr(colon + 1);
    // The store must have its full size before the loop takes views of its strings; growing it
    // later would move them and leave earlier values dangling. It doesn't shrink, so the strings
    // are reused by later tags.
    if (FValueStore.size() < spans.size())
        FValueStore.resize(spans.size());
    for (size_t k = 0; k < spans.size(); ++k) {
        const std::string_view attrName(base + spans[k].NameAt, spans[k].NameLen);
        std::string_view value(base + spans[k].ValueAt, spans[k].ValueLen);
        // Checked on the raw value, so a bare "<" is refused while "&lt;" is allowed.
        if (value.find('<') != std::string_view::npos)
            return Fail();
        if (value.find('&') != std::string_view::npos) {
            if (!Unescape(value, FValueStore[k]))
                return Fail();
            value = FValueStore[k];
        }
        // An attribute name may appear once in a tag. The comparison is pairwise, which suits the
        // short lists of attributes in a worksheet.
        for (const TAttribute& earlier : FAttributes)
            if (earlier.Name == attrName)
                return Fail();
        FAttributes.push_back({attrName, value});
    }
    // The full name with its prefix goes on the stack, since ScanEnd compares full names; only
    // FLocalName drops the prefix.
    FOpen.emplace_back(name);
    FPos += i;
    FToken = tStart;
    FEmptyElement = empty;
    // Makes the next call of Next deliver the end of "<x/>" and take the name off the stack again.
    FPendingEnd = empty;
    return true;
}

bool TXmlScanner::ScanEnd()
{
    const size_t gt = FindByte('>', 2);
    if (gt == std::string_view::npos) {
        if (FState == sRunning)
            FState = sTruncated;
        return false;
    }
    std::string_view name(FBuffer.data() + FPos + 2, gt - 2);
    // White space may stand before the ">", as in "</row >", but not before the name.
    while (!name.empty() && IsSpace(name.back()))
        name.remove_suffix(1);
    // The empty test must come first, since back() needs an element. Names have to match with
    // their prefixes, so "</b:row>" does not close "<a:row>".
    if (FOpen.empty() || name != FOpen.back())
        return Fail();
    const size_t colon = name.rfind(':');
    FLocalName = colon == std::string_view::npos ? name : name.substr(colon + 1);
    FOpen.pop_back();
    // Once the last open element is gone, only white space, comments and instructions are still
    // accepted.
    FRootClosed = FOpen.empty();
    FPos += gt + 1;
    FToken = tEnd;
    return true;
}
