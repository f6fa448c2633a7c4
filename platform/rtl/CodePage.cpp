#include "platform/rtl/CodePage.h"

#include "platform/rtl/StrUtils.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <vector>

namespace {

std::atomic<int> g_ansiOverride{0};

// iconv names of the code pages that glibc converts for us. The ISO-2022-JP pages are built on
// top of 932 by hand, because the Windows forms of them carry the Microsoft extensions (circled
// digits, NEC row 13) that glibc's ISO-2022-JP refuses.
const char* IconvName(int codePage)
{
    switch (codePage) {
    case CodePages::ShiftJis: return "CP932";
    case CodePages::EucJp: return "EUC-JP";
    case CodePages::Western: return "CP1252";
    default: return nullptr;
    }
}

// One conversion descriptor per direction and code page for each thread; opening them costs
// more than converting a short cell text.
class TIconvCache
{
public:
    ~TIconvCache()
    {
        for (auto& e : m_entries)
            iconv_close(e.cd);
    }
    iconv_t Get(const char* to, const char* from)
    {
        for (auto& e : m_entries)
            if (e.to == to && e.from == from) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
                return e.cd;
            }
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            return cd;
        m_entries.push_back({to, from, cd});
        return cd;
    }

private:
    struct Entry {
        const char* to;
        const char* from;
        iconv_t cd;
    };
    std::vector<Entry> m_entries;
};

thread_local TIconvCache t_iconv;

// The five bytes that 1252 leaves undefined round-trip as the C1 controls of the same value,
// so that any byte string survives a trip through the Western code page.
bool IsWesternHole(unsigned value)
{
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

QString IconvDecode(const char* data, qsizetype size, int codePage, const char* name = nullptr)
{
    QString result;
    if (size <= 0)
        return result;
    iconv_t cd = t_iconv.Get("UTF-16LE", name != nullptr ? name : IconvName(codePage));
    if (cd == reinterpret_cast<iconv_t>(-1))
        return result;
    // Converted in pieces into the result: a buffer for the whole text beside the result would
    // double what a large text costs.
    std::vector<char16_t> out(static_cast<size_t>(std::min<qsizetype>(size, 1 << 16)) + 16);
    char* in = const_cast<char*>(data);
    size_t inLeft = static_cast<size_t>(size);
    result.reserve(size);
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size() * sizeof(char16_t);
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        int err = rc == static_cast<size_t>(-1) ? errno : 0;
        qsizetype produced = static_cast<qsizetype>((reinterpret_cast<char16_t*>(outPtr) - out.data()));
        result.append(QStringView(out.data(), produced));
        if (rc != static_cast<size_t>(-1))
            break;
        if (err == E2BIG)
            continue;
        if (err == EILSEQ) {
            auto byte = static_cast<unsigned char>(*in);
            if (codePage == CodePages::Western && IsWesternHole(byte))
                result.append(QChar(char16_t(byte)));
            else
                result.append(QChar(0xFFFD));
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        // EINVAL: the data end inside a character.
        result.append(QChar(0xFFFD));
        break;
    }
    return result;
}

QByteArray IconvEncode(QStringView text, int codePage)
{
    QByteArray result;
    if (text.isEmpty())
        return result;
    iconv_t cd = t_iconv.Get(IconvName(codePage), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return result;
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QString code units are handed to iconv as UTF-16LE");
    const char16_t* begin = text.utf16();
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(begin));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    std::vector<char> out(static_cast<size_t>(text.size()) * 2 + 16);
    result.reserve(text.size() * 2);
    for (;;) {
        char* outPtr = out.data();
        size_t outLeft = out.size();
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        int err = rc == static_cast<size_t>(-1) ? errno : 0;
        result.append(out.data(), outPtr - out.data());
        if (rc != static_cast<size_t>(-1) && inLeft == 0)
            break;
        if (err == E2BIG)
            continue;
        if (inLeft == 0)
            break;
        // A character the code page lacks (or a lone surrogate): one "?" for the whole character.
        qsizetype index = (reinterpret_cast<char16_t*>(in) - begin);
        char16_t unit = begin[index];
        qsizetype units = 1;
        if (QChar::isHighSurrogate(unit) && index + 1 < text.size() && QChar::isLowSurrogate(begin[index + 1]))
            units = 2;
        if (codePage == CodePages::Western && IsWesternHole(unit))
            result.append(static_cast<char>(unit));
        else
            result.append('?');
        in += units * sizeof(char16_t);
        inLeft -= static_cast<size_t>(units) * sizeof(char16_t);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (inLeft == 0)
            break;
    }
    return result;
}

QString DecodeUtf16(const char* data, qsizetype size, bool bigEndian)
{
    QString result;
    result.resize(size / 2);
    auto* out = reinterpret_cast<char16_t*>(result.data());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size / 2; ++i) {
        unsigned a = bytes[2 * i], b = bytes[2 * i + 1];
        out[i] = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    if (size % 2)
        result.append(QChar(0xFFFD));
    return result;
}

QByteArray EncodeUtf16(QStringView text, bool bigEndian)
{
    QByteArray result(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t u = text.utf16()[i];
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        result[2 * i] = bigEndian ? hi : lo;
        result[2 * i + 1] = bigEndian ? lo : hi;
    }
    return result;
}

QByteArray EncodeUtf32(QStringView text, bool bigEndian)
{
    QByteArray result;
    result.reserve(text.size() * 4);
    for (qsizetype i = 0; i < text.size();) {
        char32_t cp = NextCharacter(text, i);
        if (QChar::isSurrogate(cp))
            cp = 0xFFFD;
        char bytes[4] = {char(cp >> 24), char(cp >> 16 & 0xFF), char(cp >> 8 & 0xFF), char(cp & 0xFF)};
        if (!bigEndian)
            std::swap(bytes[0], bytes[3]), std::swap(bytes[1], bytes[2]);
        result.append(bytes, 4);
    }
    return result;
}

// ISO-2022-JP reading: the JIS X 0208 pairs are turned into their Shift_JIS codes and the text
// is decoded as 932, so the Microsoft extensions read as they do in 932 itself.
} // namespace

namespace {

using Iso2022Mode = TIso2022JpState::TMode;

// The length of the escape sequence that starts at b[i] (an ESC) and the mode it selects; 0 for
// an ESC that begins none of them.
qsizetype Iso2022Escape(const unsigned char* b, qsizetype i, qsizetype size, Iso2022Mode& mode)
{
    auto follows = [&](const char* seq) {
        qsizetype n = static_cast<qsizetype>(std::strlen(seq));
        return i + 1 + n <= size && std::memcmp(b + i + 1, seq, static_cast<size_t>(n)) == 0;
    };
    if (follows("(B") || follows("(J")) {
        mode = Iso2022Mode::Ascii;
        return 3;
    }
    if (follows("(I")) {
        mode = Iso2022Mode::Kana;
        return 3;
    }
    if (follows("$@") || follows("$B")) {
        mode = Iso2022Mode::Jis0208;
        return 3;
    }
    if (follows("$(D")) {
        mode = Iso2022Mode::Jis0212;
        return 4;
    }
    return 0;
}

} // namespace

void AdvanceIso2022Jp(const char* data, qsizetype size, TIso2022JpState& state)
{
    // Only escapes and the two shift bytes change the state, and none of their bytes can be a
    // part of a character, so the state follows from them alone.
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned c = b[i];
        if (c == 0x1B) {
            if (const qsizetype n = Iso2022Escape(b, i, size, state.Mode))
                i += n - 1;
        } else if (c == 0x0E || c == 0x0F) {
            state.ShiftOut = c == 0x0E;
        }
    }
}

QString DecodeIso2022Jp(const char* data, qsizetype size)
{
    TIso2022JpState state;
    return DecodeIso2022Jp(data, size, state);
}

QString DecodeIso2022Jp(const char* data, qsizetype size, TIso2022JpState& state)
{
    using Mode = Iso2022Mode;
    QString result;
    QByteArray sjis;
    auto flush = [&] {
        result += IconvDecode(sjis.constData(), sjis.size(), CodePages::ShiftJis);
        sjis.clear();
    };
    Mode& mode = state.Mode;
    bool& shiftOut = state.ShiftOut;
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        unsigned c = b[i];
        if (c == 0x1B) {
            if (const qsizetype n = Iso2022Escape(b, i, size, mode)) {
                i += n;
                continue;
            }
        }
        if (c == 0x0E || c == 0x0F) {
            shiftOut = c == 0x0E;
            ++i;
            continue;
        }
        if (c < 0x21 || c >= 0x7F) {
            // Controls and blanks stand for themselves in every mode.
            sjis.append(static_cast<char>(c));
            ++i;
            continue;
        }
        if (shiftOut || mode == Mode::Kana) {
            sjis.append(static_cast<char>(c + 0x80));
            ++i;
            continue;
        }
        if (mode == Mode::Ascii) {
            sjis.append(static_cast<char>(c));
            ++i;
            continue;
        }
        if (i + 1 >= size || b[i + 1] < 0x21 || b[i + 1] > 0x7E) {
            flush();
            result.append(QChar(0xFFFD));
            ++i;
            continue;
        }
        unsigned c2 = b[i + 1];
        i += 2;
        if (mode == Mode::Jis0212) {
            flush();
            result.append(QChar(0xFFFD));
            continue;
        }
        unsigned s1 = ((c - 0x21) >> 1) + 0x81;
        if (s1 > 0x9F)
            s1 += 0x40;
        unsigned s2 = (c & 1) ? c2 + 0x1F + (c2 >= 0x60 ? 1 : 0) : c2 + 0x7E;
        sjis.append(static_cast<char>(s1));
        sjis.append(static_cast<char>(s2));
    }
    flush();
    return result;
}

namespace {

// Half-width katakana (U+FF61..U+FF9F) as their full-width forms, voiced marks combined.
QString WidenHalfWidthKana(const QString& text)
{
    auto isHalfKana = [](QChar ch) { return ch.unicode() >= 0xFF61 && ch.unicode() <= 0xFF9F; };
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isHalfKana(text[i])) {
            result.append(text[i++]);
            continue;
        }
        qsizetype start = i;
        while (i < text.size() && isHalfKana(text[i]))
            ++i;
        result += text.mid(start, i - start).normalized(QString::NormalizationForm_KC);
    }
    return result;
}

// The NEC-selected twin (ED40..EEFC) of an IBM-extension code of 932 (FA40..FC4B), or 0.
// Both decode to the same character, so the table is built by decoding the NEC block once.
unsigned NecSelectedCode(unsigned ibmCode)
{
    static const QHash<char16_t, unsigned> necByChar = [] {
        QHash<char16_t, unsigned> table;
        for (unsigned lead = 0xED; lead <= 0xEE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const QString ch = IconvDecode(bytes, 2, CodePages::ShiftJis);
                if (ch.size() == 1 && ch[0] != QChar(0xFFFD))
                    table.insert(ch[0].unicode(), lead << 8 | trail);
            }
        return table;
    }();
    const char bytes[2] = {static_cast<char>(ibmCode >> 8), static_cast<char>(ibmCode & 0xFF)};
    const QString ch = IconvDecode(bytes, 2, CodePages::ShiftJis);
    return ch.size() == 1 ? necByChar.value(ch[0].unicode(), 0) : 0;
}

QByteArray EncodeIso2022Jp(const QString& text, bool keepHalfWidthKana)
{
    const QByteArray sjis = IconvEncode(keepHalfWidthKana ? text : WidenHalfWidthKana(text), CodePages::ShiftJis);
    enum class Mode { Ascii, Kana, Jis0208 };
    Mode mode = Mode::Ascii;
    QByteArray out;
    out.reserve(sjis.size() + 8);
    auto enter = [&](Mode m) {
        if (mode == m)
            return;
        mode = m;
        out.append(m == Mode::Ascii ? "\x1B(B" : m == Mode::Kana ? "\x1B(I" : "\x1B$B");
    };
    const auto* b = reinterpret_cast<const unsigned char*>(sjis.constData());
    for (qsizetype i = 0; i < sjis.size(); ++i) {
        unsigned c = b[i];
        if (c < 0x80) {
            enter(Mode::Ascii);
            out.append(static_cast<char>(c));
        } else if (c >= 0xA1 && c <= 0xDF) {
            if (keepHalfWidthKana) {
                enter(Mode::Kana);
                out.append(static_cast<char>(c - 0x80));
            } else {
                enter(Mode::Ascii);
                out.append('?');
            }
        } else if (IsLeadByte(static_cast<unsigned char>(c), CodePages::ShiftJis) && i + 1 < sjis.size()) {
            unsigned s2 = b[++i];
            if (c >= 0xFA) {
                // 932 writes the IBM extensions here, but they also have NEC-selected codes in
                // ED40..EEFC, which do lie on JIS rows (89..92); use those.
                const unsigned nec = NecSelectedCode(c << 8 | s2);
                if (nec) {
                    c = nec >> 8;
                    s2 = nec & 0xFF;
                }
            }
            if (c >= 0xF0) {
                // User-defined codes (and IBM extensions without a NEC twin) have no JIS position.
                enter(Mode::Ascii);
                out.append('?');
                continue;
            }
            unsigned row = (c <= 0x9F ? c - 0x71 : c - 0xB1) * 2 + 1;
            if (s2 > 0x7F)
                --s2;
            if (s2 >= 0x9E) {
                s2 -= 0x7D;
                ++row;
            } else {
                s2 -= 0x1F;
            }
            enter(Mode::Jis0208);
            out.append(static_cast<char>(row));
            out.append(static_cast<char>(s2));
        } else {
            enter(Mode::Ascii);
            out.append('?');
        }
    }
    enter(Mode::Ascii);
    return out;
}

int LocaleAnsiCodePage()
{
    static const int codePage = IsJapaneseLocale() ? CodePages::ShiftJis : CodePages::Western;
    return codePage;
}

} // namespace

QString DecodeUtf32(const char* data, qsizetype size, bool bigEndian, Utf32Tail tail)
{
    QString result;
    result.reserve(size / 4);
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i + 4 <= size; i += 4) {
        char32_t cp = bigEndian ? (char32_t(b[i]) << 24 | char32_t(b[i + 1]) << 16 | char32_t(b[i + 2]) << 8 | b[i + 3])
                                : (char32_t(b[i + 3]) << 24 | char32_t(b[i + 2]) << 16 | char32_t(b[i + 1]) << 8 | b[i]);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            result.append(QChar(0xFFFD));
        else if (cp >= 0x10000)
            result.append(QChar::fromUcs4(cp));
        else
            result.append(QChar(char16_t(cp)));
    }
    if (size % 4 != 0 && tail == Utf32Tail::Replace)
        result.append(QChar(0xFFFD));
    return result;
}

bool IsJapaneseLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::strncmp(value, "ja", 2) == 0;
    }
    return false;
}

int AnsiCodePage()
{
    int forced = g_ansiOverride.load(std::memory_order_relaxed);
    return forced ? forced : LocaleAnsiCodePage();
}

void SetAnsiCodePageOverride(int codePage)
{
    g_ansiOverride.store(codePage, std::memory_order_relaxed);
}

bool IsCodePageSupported(int codePage)
{
    switch (codePage) {
    case CodePages::ShiftJis:
    case CodePages::EucJp:
    case CodePages::Iso2022Jp:
    case CodePages::Iso2022JpKana:
    case CodePages::Utf8:
    case CodePages::Utf16Le:
    case CodePages::Utf16Be:
    case CodePages::Utf32Le:
    case CodePages::Utf32Be:
    case CodePages::Western:
        return true;
    default:
        return false;
    }
}

QByteArray EncodeText(const QString& text, int codePage)
{
    switch (codePage) {
    case CodePages::Utf8: return text.toUtf8();
    case CodePages::Utf16Le: return EncodeUtf16(text, false);
    case CodePages::Utf16Be: return EncodeUtf16(text, true);
    case CodePages::Utf32Le: return EncodeUtf32(text, false);
    case CodePages::Utf32Be: return EncodeUtf32(text, true);
    case CodePages::Iso2022Jp: return EncodeIso2022Jp(text, false);
    case CodePages::Iso2022JpKana: return EncodeIso2022Jp(text, true);
    case CodePages::ShiftJis:
    case CodePages::EucJp:
    case CodePages::Western: return IconvEncode(text, codePage);
    default: return {};
    }
}

QString DecodeBytes(const char* data, qsizetype size, int codePage)
{
    if (size <= 0)
        return {};
    switch (codePage) {
    case CodePages::Utf8: {
        // QString::fromUtf8 swallows a leading mark; here the caller decides about marks.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(data, size));
    }
    case CodePages::Utf16Le: return DecodeUtf16(data, size, false);
    case CodePages::Utf16Be: return DecodeUtf16(data, size, true);
    case CodePages::Utf32Le: return DecodeUtf32(data, size, false);
    case CodePages::Utf32Be: return DecodeUtf32(data, size, true);
    case CodePages::Iso2022Jp:
    case CodePages::Iso2022JpKana: return DecodeIso2022Jp(data, size);
    case CodePages::ShiftJis:
    case CodePages::EucJp:
    case CodePages::Western: return IconvDecode(data, size, codePage);
    default: return {};
    }
}

QString DecodeBytes(const QByteArray& bytes, int codePage)
{
    return DecodeBytes(bytes.constData(), bytes.size(), codePage);
}

namespace {

// Whether the locale's character set is taken as UTF-8: it is, or it names none but plain
// ASCII (C, POSIX), whose names are the file system's, and those are UTF-8.
bool LocaleTextIsUtf8(const char* codeset)
{
    const QByteArray name = QByteArray(codeset != nullptr ? codeset : "").toUpper();
    return name.isEmpty() || name == "UTF-8" || name == "UTF8" || name == "ANSI_X3.4-1968" || name == "ASCII" ||
           name == "US-ASCII";
}

} // namespace

QString LocaleTextCharset()
{
    if (const int forced = g_ansiOverride.load(std::memory_order_relaxed))
        return QStringLiteral("code page %1").arg(forced);
    const char* codeset = nl_langinfo(CODESET);
    return LocaleTextIsUtf8(codeset) ? QStringLiteral("UTF-8") : QString::fromLatin1(codeset);
}

QString DecodeLocaleText(const QByteArray& bytes)
{
    if (const int forced = g_ansiOverride.load(std::memory_order_relaxed))
        return DecodeBytes(bytes, forced);
    // The character set in force for this thread's locale; the program's start sets the
    // locale from the environment.
    const char* codeset = nl_langinfo(CODESET);
    if (LocaleTextIsUtf8(codeset))
        return DecodeBytes(bytes, CodePages::Utf8);
    // Any other set the system converts (EUC-JP, ISO-8859-15, ...); the name is the one the
    // locale gave, kept alive in a table for the conversion cache.
    static thread_local std::vector<QByteArray> names;
    auto it = std::find(names.begin(), names.end(), QByteArray(codeset));
    if (it == names.end())
        it = names.insert(names.end(), QByteArray(codeset));
    // A set the system cannot convert leaves the text to the ANSI code page rather than empty.
    if (t_iconv.Get("UTF-16LE", it->constData()) == reinterpret_cast<iconv_t>(-1))
        return DecodeBytes(bytes, AnsiCodePage());
    return IconvDecode(bytes.constData(), bytes.size(), 0, it->constData());
}

bool SurvivesCodePage(const QString& text, int codePage)
{
    return DecodeBytes(EncodeText(text, codePage), codePage) == text;
}

bool SurvivesAnsiCodePage(const QString& text)
{
    return SurvivesCodePage(text, AnsiCodePage());
}

bool IsLeadByte(unsigned char byte, int codePage)
{
    if (codePage != CodePages::ShiftJis)
        return false;
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsAnsiLeadByte(unsigned char byte)
{
    return IsLeadByte(byte, AnsiCodePage());
}

int TEncoding::CodePage() const
{
    return m_codePage ? m_codePage : AnsiCodePage();
}

int TEncoding::UnitSize() const
{
    switch (CodePage()) {
    case CodePages::Utf16Le:
    case CodePages::Utf16Be: return 2;
    case CodePages::Utf32Le:
    case CodePages::Utf32Be: return 4;
    default: return 1;
    }
}

QByteArray TEncoding::GetPreamble() const
{
    switch (CodePage()) {
    case CodePages::Utf8: return QByteArray("\xEF\xBB\xBF", 3);
    case CodePages::Utf16Le: return QByteArray("\xFF\xFE", 2);
    case CodePages::Utf16Be: return QByteArray("\xFE\xFF", 2);
    case CodePages::Utf32Le: return QByteArray("\xFF\xFE\x00\x00", 4);
    case CodePages::Utf32Be: return QByteArray("\x00\x00\xFE\xFF", 4);
    default: return {};
    }
}

QByteArray TEncoding::GetBytes(const QString& text) const
{
    return EncodeText(text, CodePage());
}

QString TEncoding::GetString(const QByteArray& bytes) const
{
    const QByteArray mark = GetPreamble();
    if (!mark.isEmpty() && bytes.startsWith(mark))
        return DecodeBytes(bytes.constData() + mark.size(), bytes.size() - mark.size(), CodePage());
    return DecodeBytes(bytes, CodePage());
}

std::optional<TEncoding> TEncoding::DetectPreamble(const QByteArray& bytes, int* markLength, bool allowUtf32)
{
    const int candidates[] = {CodePages::Utf8, CodePages::Utf32Le, CodePages::Utf32Be, CodePages::Utf16Be,
                              CodePages::Utf16Le};
    for (int codePage : candidates) {
        TEncoding encoding(codePage);
        if (!allowUtf32 && encoding.UnitSize() == 4)
            continue;
        const QByteArray mark = encoding.GetPreamble();
        if (bytes.startsWith(mark)) {
            if (markLength)
                *markLength = static_cast<int>(mark.size());
            return encoding;
        }
    }
    if (markLength)
        *markLength = 0;
    return std::nullopt;
}

namespace {

// The iconv name of a font character set's code page; null for the sets that mean the ANSI
// code page.
const char* FontCharsetIconvName(int charset)
{
    switch (charset) {
    case 0: return "CP1252";
    case 128: return "CP932";
    case 129: return "CP949";
    case 134: return "CP936";
    case 136: return "CP950";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 163: return "CP1258";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 204: return "CP1251";
    case 222: return "CP874";
    case 238: return "CP1250";
    default: return nullptr;
    }
}

} // namespace

std::optional<QByteArray> EncodeFontCharsetText(const QString& text, int charset)
{
    const char* name = FontCharsetIconvName(charset);
    if (name == nullptr)
        name = IconvName(AnsiCodePage());
    if (text.isEmpty())
        return QByteArray();
    iconv_t cd = t_iconv.Get(name, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char* in = reinterpret_cast<char*>(const_cast<ushort*>(text.utf16()));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    // No set takes more than two bytes for a UTF-16 unit.
    QByteArray out(text.size() * 2 + 16, '\0');
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const bool whole = rc != static_cast<size_t>(-1) && inLeft == 0 &&
                       iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
    // The descriptor is shared: it is left in its first state whatever happened.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv counts a character it had to approximate as irreversible: that is no whole text.
    if (!whole || rc != 0)
        return std::nullopt;
    out.truncate(outPtr - out.data());
    return out;
}

QString DecodeFontCharsetBytes(const char* data, qsizetype size, int charset)
{
    const char* name = FontCharsetIconvName(charset);
    if (name == nullptr)
        return DecodeBytes(data, size, AnsiCodePage());
    return IconvDecode(data, size, 0, name);
}
