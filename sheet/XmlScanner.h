#pragma once

#include "sheet/XlsxParts.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// A small pull tokenizer for the worksheet parts of books, which can hold millions of cells: it
// works on the part's bytes as they come, makes no string per token and holds only the token
// being read. It checks what it reads: tags must nest and match, attribute syntax must be
// sound, only the five predefined entities and character references are known, and a document
// type declaration is refused outright, so no entity is ever expanded. Views it hands out stay
// valid until the next call of Next.
class TXmlScanner
{
public:
    enum TToken
    {
        tNone,
        tStart,
        tEnd,
        tText
    };

    explicit TXmlScanner(const TXlsxSource& source);

    // The next token; false at the end of the document, on a failure and when the part stops
    // early (Failed and Truncated tell which).
    bool Next();
    bool Failed() const { return FState == sFailed; }
    bool Truncated() const { return FState == sTruncated; }
    // When the scanning failed on one of its bounds rather than on bad XML, that bound in
    // words (a token longer than the scanner holds, elements nested too deeply); else empty.
    const char* LimitReason() const { return FLimit; }
    // True when the part is in a 16- or 32-bit encoding, which this scanner does not read.
    bool WideEncoding() const { return FWide; }

    TToken Token() const { return FToken; }
    bool IsStart() const { return FToken == tStart; }
    bool IsEnd() const { return FToken == tEnd; }
    // The element name of a start or end tag, without its prefix.
    std::string_view LocalName() const { return FLocalName; }
    // True for a start tag written as "<x/>"; its end tag follows as the next token.
    bool IsEmptyElement() const { return FEmptyElement; }

    // Attributes of the current start tag, names as written (prefix included), values with
    // their references resolved.
    int AttributeCount() const { return int(FAttributes.size()); }
    std::string_view AttributeName(int i) const { return FAttributes[size_t(i)].Name; }
    std::string_view AttributeValue(int i) const { return FAttributes[size_t(i)].Value; }
    // The value of the attribute of that name; empty when absent.
    std::string_view Attribute(std::string_view name) const;

    // The character data of the current text token (CDATA included), references resolved.
    std::string_view Text() const { return FText; }

    // Bytes of the part as text: UTF-8, or Latin-1 when the part declares that.
    QString ToQString(std::string_view bytes) const;

private:
    enum TState
    {
        sRunning,
        sEnded,
        sFailed,
        sTruncated
    };
    struct TAttribute
    {
        std::string_view Name;
        std::string_view Value;
    };

    bool Fail();
    bool FailOn(const char* limit);
    // Makes at least count bytes available from FPos on; false when the part ends first or
    // cannot be read (then the state says which).
    bool Ensure(size_t count);
    // The position of byte c at or after FPos + from, reading more as needed; npos when the
    // part ends first.
    size_t FindByte(char c, size_t from);
    size_t FindText(std::string_view text, size_t from);
    bool ReadDeclaration();
    bool ScanStart();
    bool ScanEnd();
    bool ScanMarkup();
    bool ScanText();
    // Resolves references in raw into the store at slot; false on an unknown or bad one.
    bool Unescape(std::string_view raw, std::string& out) const;

    const TXlsxSource& FSource;
    std::vector<char> FBuffer;
    size_t FPos = 0; // first unread byte
    size_t FEnd = 0; // end of the valid bytes
    bool FSourceEnded = false;
    TState FState = sRunning;
    const char* FLimit = "";
    bool FWide = false;
    bool FLatin1 = false;
    bool FStarted = false;
    bool FRootClosed = false;
    bool FPendingEnd = false;

    TToken FToken = tNone;
    std::string_view FLocalName;
    bool FEmptyElement = false;
    std::vector<TAttribute> FAttributes;
    std::vector<std::string> FValueStore;
    std::string_view FText;
    std::string FTextStore;
    // Qualified names of the open elements, so end tags can be checked.
    std::vector<std::string> FOpen;
};
