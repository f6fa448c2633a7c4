#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Conversion between UTF-16 text and the byte encodings the program reads and writes, named by
// their Windows code-page numbers because project and data files carry those numbers around.
namespace CodePages {
constexpr int ShiftJis = 932;      // Shift_JIS with the Microsoft extensions
constexpr int EucJp = 20932;
constexpr int Iso2022Jp = 50220;   // half-width katakana written as full-width
constexpr int Iso2022JpKana = 50221; // half-width katakana kept (ESC ( I)
constexpr int Utf8 = 65001;
constexpr int Utf16Le = 1200;
constexpr int Utf16Be = 1201;
constexpr int Utf32Le = 12000;
constexpr int Utf32Be = 12001;
constexpr int Western = 1252;
} // namespace CodePages

// True when the user's locale is Japanese: the first of LC_ALL, LC_MESSAGES and LANG that is
// set decides, and it is Japanese when it starts with "ja".
bool IsJapaneseLocale();

// The ANSI code page: 932 under a Japanese locale, else 1252. Read once from the locale;
// SetAnsiCodePageOverride lets tests pick one (0 goes back to the locale's).
int AnsiCodePage();
void SetAnsiCodePageOverride(int codePage);

// Text another process hands over in the system's 8-bit form (its "ANSI" text), decoded with
// the character set of the user's locale: UTF-8 under a UTF-8 locale, and under a locale that
// names none (C, POSIX). An override of the ANSI code page (tests) decides instead.
QString DecodeLocaleText(const QByteArray& bytes);
// The name of the character set DecodeLocaleText decodes with ("UTF-8", "ISO-8859-15" ...).
QString LocaleTextCharset();

// Code pages this build can convert (those listed in CodePages).
bool IsCodePageSupported(int codePage);

// Text to bytes. A character the code page cannot hold becomes "?"; no byte-order mark is
// written. An unknown code page gives empty bytes.
QByteArray EncodeText(const QString& text, int codePage);

// Text records of metafiles carry bytes in the character set of the font selected for them
// (its lfCharSet): ANSI_CHARSET (0) is 1252, DEFAULT_CHARSET (1) and any set not known here the
// ANSI code page, and the national sets their Windows code pages (Greek 161 is 1253, Cyrillic
// 204 is 1251, Shift_JIS 128 is 932, ...). The text as bytes of the set; nothing when the set
// lacks one of its characters.
std::optional<QByteArray> EncodeFontCharsetText(const QString& text, int charset);
// Bytes of such a record as text; bytes the set does not define become U+FFFD.
QString DecodeFontCharsetBytes(const char* data, qsizetype size, int charset);

// Bytes to text. Byte sequences that are invalid in the code page become U+FFFD; a byte-order
// mark is not removed (see TEncoding::GetString for that). An unknown code page gives "".
QString DecodeBytes(const char* data, qsizetype size, int codePage);
QString DecodeBytes(const QByteArray& bytes, int codePage);

// UTF-32 bytes to text. Code points that are no character (surrogates, above U+10FFFF) become
// U+FFFD. A group shorter than four bytes at the end becomes one U+FFFD (Replace), or is
// dropped (Drop) by readers that take such a tail for a cut-off file rather than text.
enum class Utf32Tail { Replace, Drop };
QString DecodeUtf32(const char* data, qsizetype size, bool bigEndian, Utf32Tail tail = Utf32Tail::Replace);

// ISO-2022-JP carries its state from one character to the next: the character set the last
// escape chose and whether a shift-out byte is in force. The decoding of a text cut in pieces
// hands the state on from one piece to the next, and AdvanceIso2022Jp finds the state at the
// start of a piece without decoding what lies before it.
struct TIso2022JpState
{
    enum class TMode
    {
        Ascii,
        Kana,
        Jis0208,
        Jis0212
    };
    TMode Mode = TMode::Ascii;
    bool ShiftOut = false;
};
QString DecodeIso2022Jp(const char* data, qsizetype size);
QString DecodeIso2022Jp(const char* data, qsizetype size, TIso2022JpState& state);
void AdvanceIso2022Jp(const char* data, qsizetype size, TIso2022JpState& state);

// True when the text comes back unchanged after a trip through the code page and back.
bool SurvivesCodePage(const QString& text, int codePage);
bool SurvivesAnsiCodePage(const QString& text);

// True when the byte starts a two-byte character in the code page (only 932 has such bytes
// among the single/double-byte pages; every other page answers false).
bool IsLeadByte(unsigned char byte, int codePage);
bool IsAnsiLeadByte(unsigned char byte);

// An encoding as the string lists and ini documents use it: a code page plus its byte-order
// mark. A default-made TEncoding is the ANSI code page, resolved when it is used, so a test
// that overrides the ANSI code page sees the change.
class TEncoding
{
public:
    TEncoding() = default;
    explicit TEncoding(int codePage) : m_codePage(codePage) {}

    static TEncoding ANSI() { return TEncoding(); }
    static TEncoding UTF8() { return TEncoding(CodePages::Utf8); }
    static TEncoding Unicode() { return TEncoding(CodePages::Utf16Le); }
    static TEncoding BigEndianUnicode() { return TEncoding(CodePages::Utf16Be); }

    // The code page in effect (the ANSI code page for the ANSI encoding).
    int CodePage() const;
    bool IsAnsi() const { return m_codePage == 0; }
    // Bytes per code unit of the line-break characters: 2 for UTF-16, 4 for UTF-32, else 1.
    int UnitSize() const;

    // Byte-order mark: EF BB BF, FF FE, FE FF, FF FE 00 00, 00 00 FE FF; empty for the others.
    QByteArray GetPreamble() const;
    QByteArray GetBytes(const QString& text) const;
    // Decodes the bytes; a leading byte-order mark of this encoding is dropped.
    QString GetString(const QByteArray& bytes) const;

    // The encoding whose byte-order mark starts the bytes (UTF-8, UTF-32LE before UTF-16LE,
    // UTF-32BE, UTF-16BE), with the mark's length; nothing when there is no mark.
    // The ini documents accept UTF-8 and UTF-16 marks only and pass allowUtf32 = false.
    static std::optional<TEncoding> DetectPreamble(const QByteArray& bytes, int* markLength,
                                                   bool allowUtf32 = true);

    friend bool operator==(const TEncoding& a, const TEncoding& b) { return a.m_codePage == b.m_codePage; }
    friend bool operator!=(const TEncoding& a, const TEncoding& b) { return !(a == b); }

private:
    int m_codePage = 0; // 0: the ANSI code page
};
