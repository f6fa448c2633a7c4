#include "data/TextFile.h"

#include "common/StreamHelpers.h"
#include "encoding/TextEncoding.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

namespace {

// Page faults are the largest cost of taking in a big file on some machines: a 32 MB buffer
// is 8,192 small pages but 16 huge ones. Asking for huge pages is only advice; where the
// system has none nothing changes.
void AdviseHugePages(const void* data, qsizetype bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr qsizetype Worthwhile = qsizetype(4) << 20;
    if (bytes < Worthwhile)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto last =
        (reinterpret_cast<std::uintptr_t>(data) + static_cast<std::uintptr_t>(bytes)) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// The byte-order marks in the order they are tested: the UTF-32LE mark begins with the
// UTF-16LE one, so it has to be tried first.
struct TBom
{
    std::string_view Bytes;
    TextEncoding Encoding;
};
constexpr std::array<TBom, 5> Boms{{
    {Utf8Bom, TextEncoding::Utf8},
    {Utf32LeBom, TextEncoding::Utf32Le},
    {Utf32BeBom, TextEncoding::Utf32Be},
    {Utf16BeBom, TextEncoding::Utf16Be},
    {Utf16LeBom, TextEncoding::Utf16Le},
}};

constexpr qsizetype DetectStep = 1024;
// Stray zero bytes in text: none closer than this to the next, and at most one in this many
// bytes (a lone one in a short text too).
constexpr std::size_t StrayZeroDistance = 8;
constexpr std::size_t StrayZeroSpacing = 64;

// Wide text (UTF-16, UTF-32) followed by the zeros of a file laid out ahead of its data is told
// from the text alone: the run of zeros after it would read as a zero character of UTF-32.
// Shorter runs can be the zero bytes of the text's last unit, and the text is left as it is.
bool PaddedWideText(std::string_view head, std::size_t run, std::string& text)
{
    if (run < 4) {
        text.clear();
        return false;
    }
    text.assign(head);
    return true;
}

// Whether the zeros of the text sit where UTF-32 or UTF-16 puts them. UTF-32 text is whole
// units of code points, none above 0x10FFFF. UTF-16 text holds each 7-bit character as that
// byte and a zero in the unit's high half, so most of its zeros are such high halves. Zeros
// that a fault left in 8-bit text fall anywhere: a run of them gives at most one high half
// beside a character, and the rest of the text gives none.
bool ZerosOfWideText(std::string_view t)
{
    const auto* b = reinterpret_cast<const unsigned char*>(t.data());
    // Units of four zeros say nothing either way: a hole in 8-bit text is made of them.
    std::size_t units32 = 0, offBe = 0, offLe = 0;
    for (std::size_t i = 0; i + 4 <= t.size(); i += 4) {
        const unsigned char* u = b + i;
        if ((u[0] | u[1] | u[2] | u[3]) == 0)
            continue;
        ++units32;
        offBe += u[0] != 0 || u[1] > 0x10;
        offLe += u[3] != 0 || u[2] > 0x10;
    }
    // A damaged unit here and there is still UTF-32.
    if (units32 > 0 && std::min(offBe, offLe) * 100 <= units32)
        return true;
    for (const bool littleEndian : {true, false}) {
        std::size_t zeros = 0, highHalves = 0;
        for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
            const unsigned char low = littleEndian ? b[i] : b[i + 1];
            const unsigned char high = littleEndian ? b[i + 1] : b[i];
            zeros += (low == 0) + (high == 0);
            highHalves += high == 0 && low != 0;
        }
        if (highHalves >= 2 && highHalves * 2 > zeros)
            return true;
    }
    return false;
}

// Whether bytes left when the zeros are taken out read as text: no control character but the
// line and page breaks, tab, end-of-file mark and the shifts and escape of ISO-2022-JP.
// Binary data holds many others.
bool IsTextWithoutZeros(std::string_view t)
{
    for (const char c : t) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && !(b >= 0x09 && b <= 0x0F) && b != 0x1A && b != 0x1B)
            return false;
    }
    return true;
}

// Multi-byte Japanese text is decoded in pieces of about this size, cut after a line feed,
// so the converter's own working buffers stay small next to a large file.
constexpr qsizetype DecodeChunk = 1 << 20;

// Shift_JIS and EUC-JP never use a line feed byte inside a character, so pieces cut after a
// line feed decode exactly as the whole would. Pieces of plain ASCII skip the converter.
QString DecodeMultiByte(const char* data, qsizetype size, int codePage)
{
    QString out;
    out.reserve(size); // never more code units than bytes in these encodings
    AdviseHugePages(out.data(), size * 2);
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos + DecodeChunk;
        if (end >= size) {
            end = size;
        } else {
            const void* lf = std::memchr(data + end, '\n', static_cast<size_t>(size - end));
            end = lf ? static_cast<const char*>(lf) - data + 1 : size;
        }
        if (IsAsciiBytes(data + pos, end - pos))
            out.append(QLatin1StringView(data + pos, end - pos));
        else
            out.append(DecodeBytes(data + pos, end - pos, codePage));
        pos = end;
    }
    return out;
}

// UTF-8 gives at most one UTF-16 unit per byte, so the text is decoded straight into a
// buffer of that size rather than through a growing one.
QString DecodeUtf8(const char* data, qsizetype size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const qsizetype room = decoder.requiredSpace(size);
    QString out(room, Qt::Uninitialized);
    AdviseHugePages(out.constData(), room * 2);
    const QChar* end = decoder.appendToBuffer(out.data(), QByteArrayView(data, size));
    out.truncate(end - out.constData());
    return out;
}

// Lines held encoded are decoded in windows of at least this many bytes: big enough that the
// converter's set-up is nothing next to the work, small enough that the decoded window is
// nothing next to the file.
constexpr qsizetype DefaultDecodeWindow = qsizetype(1) << 20;
qsizetype g_decodeWindow = 0;

// The code pages whose line breaks are the bytes CR and LF, never part of another character,
// and whose decoding starts afresh after each of them: text cut after any break decodes as the
// whole would.
bool CutsAtByteBreaks(int codePage)
{
    return codePage == CodePages::ShiftJis || codePage == CodePages::EucJp || codePage == CodePages::Utf8 ||
           codePage == CodePages::Western;
}

// ISO-2022-JP breaks lines on the bytes CR and LF as well, but carries its escape state across
// them: a window is decoded from the state its first line starts in.
bool IsStatefulPage(int codePage)
{
    return codePage == CodePages::Iso2022Jp || codePage == CodePages::Iso2022JpKana;
}

// The bytes of one code unit: UTF-16 and UTF-32 break lines on the units CR and LF.
int UnitBytes(int codePage)
{
    switch (codePage) {
    case CodePages::Utf16Le:
    case CodePages::Utf16Be:
        return 2;
    case CodePages::Utf32Le:
    case CodePages::Utf32Be:
        return 4;
    default:
        return 1;
    }
}

bool IsBigEndianPage(int codePage)
{
    return codePage == CodePages::Utf16Be || codePage == CodePages::Utf32Be;
}

// The units of UTF-16 or UTF-32 bytes as numbers, for the line scans (any trailing part of a
// unit is not one).
struct TWideUnits
{
    const unsigned char* Data;
    qsizetype Count;
    int Unit;
    bool BigEndian;

    TWideUnits(const char* data, qsizetype bytes, int unit, bool bigEndian)
        : Data(reinterpret_cast<const unsigned char*>(data)), Count(bytes / unit), Unit(unit),
          BigEndian(bigEndian)
    {
    }
    qsizetype size() const { return Count; }
    char32_t operator[](qsizetype i) const
    {
        const unsigned char* p = Data + i * Unit;
        char32_t v = 0;
        for (int k = 0; k < Unit; ++k)
            v = v << 8 | p[BigEndian ? k : Unit - 1 - k];
        return v;
    }
};

// Shift_JIS through a table that the converter itself filled, once: what it gives for every
// byte alone and for every pair of bytes. The text comes out exactly as the converter gives it,
// without its cost per call, which bytes that are no character multiply (it stops at each and
// starts again).
struct TShiftJisTable
{
    bool Usable = true;
    std::array<char16_t, 256> Single{};
    std::array<bool, 256> Lead{};
    std::vector<char16_t> Pair = std::vector<char16_t>(256 * 256, 0); // 0: no character
};

const TShiftJisTable& ShiftJisTable()
{
    static const TShiftJisTable table = [] {
        TShiftJisTable t;
        for (int b = 0; b < 256; ++b) {
            const char one = static_cast<char>(b);
            const QString single = DecodeBytes(&one, 1, CodePages::ShiftJis);
            if (single.size() != 1)
                t.Usable = false;
            else
                t.Single[static_cast<size_t>(b)] = single.at(0).unicode();
            bool failedOtherwise = false; // a pair that is no character gave more than U+FFFD
            for (int u = 0; u < 256; ++u) {
                const char two[2] = {one, static_cast<char>(u)};
                // One unit: the pair is a character. Otherwise the first byte was no character
                // and the converter went on from the second.
                const QString pair = DecodeBytes(two, 2, CodePages::ShiftJis);
                if (pair.size() == 1 && pair.at(0).unicode() != 0) {
                    t.Pair[static_cast<size_t>(b * 256 + u)] = pair.at(0).unicode();
                    t.Lead[static_cast<size_t>(b)] = true;
                } else if (pair.size() != 2 || pair.at(0).unicode() != 0xFFFD) {
                    failedOtherwise = true;
                }
            }
            if (t.Lead[static_cast<size_t>(b)] && failedOtherwise)
                t.Usable = false;
        }
        return t;
    }();
    return table;
}

QString DecodeShiftJis(const char* data, qsizetype size)
{
    const TShiftJisTable& t = ShiftJisTable();
    if (!t.Usable)
        return DecodeBytes(data, size, CodePages::ShiftJis);
    QString out(size, Qt::Uninitialized);
    auto* o = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = p[i];
        if (t.Lead[b] && i + 1 < size) {
            const char16_t c = t.Pair[static_cast<size_t>(b) * 256 + p[i + 1]];
            if (c != 0) {
                *o++ = c;
                i += 2;
                continue;
            }
            *o++ = u'\uFFFD';
            ++i;
            continue;
        }
        *o++ = t.Single[b]; // a lead byte at the end gives what it gives alone
        ++i;
    }
    out.truncate(o - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

// Bytes of such a code page; plain ASCII skips the converter.
QString DecodeRegion(const char* data, qsizetype size, int codePage)
{
    if (IsAsciiBytes(data, size))
        return QString::fromLatin1(data, size);
    if (codePage == CodePages::Utf8)
        return DecodeUtf8(data, size);
    if (codePage == CodePages::ShiftJis)
        return DecodeShiftJis(data, size);
    return DecodeBytes(data, size, codePage);
}

// The whole file in one read into a buffer of its size; a file that shrinks meanwhile gives
// what was there, one that grows gives its size at the start.
bool ReadWholeFile(const QString& path, QByteArray& bytes, qint64 limit = 0)
{
    // Only a regular file has an end to read to: opening a named pipe would wait for a
    // writer, and a device may never end.
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const qint64 size = limit > 0 ? std::min(file.size(), limit) : file.size();
    bytes = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
    AdviseHugePages(bytes.constData(), bytes.size());
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(static_cast<qsizetype>(got));
    return true;
}

template <typename View> std::int32_t NoteLineBreak(const View& text)
{
    int crlf = 0, cr = 0, lf = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && crlf + cr + lf < 32; ++i) {
        const auto c = text[i];
        if (c == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (c == u'\n') {
            ++lf;
        }
    }
    if (cr > crlf && cr > lf)
        return 2;
    if (lf > crlf)
        return 1;
    return 0;
}

// Word-at-a-time scanning: a 64-bit word holds 8 bytes or 4 UTF-16 units.
template <typename Unit> struct TWordTraits;
template <> struct TWordTraits<char>
{
    static constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    static constexpr std::uint64_t Highs = 0x8080808080808080ULL;
};
template <> struct TWordTraits<char16_t>
{
    static constexpr std::uint64_t Ones = 0x0001000100010001ULL;
    static constexpr std::uint64_t Highs = 0x8000800080008000ULL;
};

// The top bit of every unit of w that is zero, exactly (no borrow runs between units).
template <typename Unit> inline std::uint64_t ZeroUnits(std::uint64_t w)
{
    using T = TWordTraits<Unit>;
    constexpr std::uint64_t Lows = ~T::Highs;
    return ~(((w & Lows) + Lows) | w | Lows);
}

template <typename Unit> inline std::uint64_t BreakUnits(std::uint64_t w)
{
    using T = TWordTraits<Unit>;
    return ZeroUnits<Unit>(w ^ (T::Ones * '\n')) | ZeroUnits<Unit>(w ^ (T::Ones * '\r'));
}

struct TScan
{
    qsizetype Breaks = 0; // CR and LF units: one more is an upper bound of the line count
    std::uint64_t Or = 0; // all units OR-ed together
};

template <typename Unit> TScan ScanUnits(const Unit* data, qsizetype n)
{
    constexpr qsizetype PerWord = 8 / sizeof(Unit);
    TScan scan;
    qsizetype i = 0;
    for (; i + PerWord <= n; i += PerWord) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        scan.Or |= w;
        // One bit per unit at its top; moved to the unit's bottom and summed by a multiply
        // (the sum never exceeds the unit count of a word, so it fits the top unit).
        constexpr int Bits = 8 * sizeof(Unit);
        scan.Breaks += static_cast<qsizetype>(
            ((BreakUnits<Unit>(w) >> (Bits - 1)) * TWordTraits<Unit>::Ones) >> (64 - Bits));
    }
    for (; i < n; ++i) {
        const auto c = static_cast<std::make_unsigned_t<Unit>>(data[i]);
        scan.Or |= c;
        scan.Breaks += c == '\n' || c == '\r';
    }
    return scan;
}

// Appends the start of every line of data[0, n): lines end at CR LF, a lone CR or a lone LF.
template <typename Unit> void SplitUnits(const Unit* data, qsizetype n, std::vector<qsizetype>& starts)
{
    constexpr qsizetype PerWord = 8 / sizeof(Unit);
    if (n > 0)
        starts.push_back(0);
    qsizetype i = 0;
    while (i < n) {
        // Whole words without a break character go by at once.
        while (i + PerWord <= n) {
            std::uint64_t w;
            std::memcpy(&w, data + i, 8);
            if (BreakUnits<Unit>(w))
                break;
            i += PerWord;
        }
        const qsizetype stop = std::min(n, i + PerWord);
        for (; i < stop; ++i) {
            const Unit c = data[i];
            if (c != Unit('\n') && c != Unit('\r'))
                continue;
            if (c == Unit('\r') && i + 1 < n && data[i + 1] == Unit('\n'))
                ++i;
            ++i;
            if (i < n)
                starts.push_back(i);
            break;
        }
    }
}

template <typename Unit>
void BuildStarts(const Unit* data, qsizetype n, std::vector<qsizetype>& starts, qsizetype breaks)
{
    const auto count = static_cast<size_t>(breaks) + 1;
    starts.reserve(count);
    AdviseHugePages(starts.data(), static_cast<qsizetype>(count * sizeof(qsizetype)));
    SplitUnits(data, n, starts);
}

// The length of a line region without the line break that ends it.
template <typename Unit> qsizetype ContentLength(const Unit* region, qsizetype length)
{
    if (length >= 2 && region[length - 2] == Unit('\r') && region[length - 1] == Unit('\n'))
        return length - 2;
    if (length >= 1 && (region[length - 1] == Unit('\n') || region[length - 1] == Unit('\r')))
        return length - 1;
    return length;
}

// The CR and LF units of wide text: one more is an upper bound of its line count.
qsizetype CountWideBreaks(const TWideUnits& u)
{
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < u.size(); ++i) {
        const char32_t c = u[i];
        breaks += c == '\n' || c == '\r';
    }
    return breaks;
}

// Appends the byte offset of every line start of wide text, as SplitUnits does for its decoded
// form. A part of a unit at the end is a character of its own in UTF-16 (it decodes to
// U+FFFD) and nothing in UTF-32 (a file cut off), so only UTF-16 starts a line for it.
void SplitWide(const TWideUnits& u, qsizetype bytes, bool tailIsCharacter, std::vector<qsizetype>& starts)
{
    const qsizetype units = tailIsCharacter ? (bytes + u.Unit - 1) / u.Unit : u.size();
    if (units > 0)
        starts.push_back(0);
    for (qsizetype i = 0; i < u.size(); ++i) {
        const char32_t c = u[i];
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\r' && i + 1 < u.size() && u[i + 1] == '\n')
            ++i;
        if (i + 1 < units)
            starts.push_back((i + 1) * u.Unit);
    }
}

// The length in bytes of a wide line region without the break that ends it.
qsizetype WideContentLength(const TWideUnits& u, qsizetype bytes)
{
    const qsizetype n = u.size();
    if (n * u.Unit != bytes)
        return bytes; // a line that ends in a part of a unit has no break at its end
    if (n >= 2 && u[n - 2] == '\r' && u[n - 1] == '\n')
        return bytes - 2 * u.Unit;
    if (n >= 1 && (u[n - 1] == '\n' || u[n - 1] == '\r'))
        return bytes - u.Unit;
    return bytes;
}

// Whether ISO-2022-JP bytes shift or escape anywhere: without either they are ASCII text.
bool AnyShift(const char* data, qsizetype n)
{
    for (const char c : {'\x1B', '\x0E', '\x0F'}) {
        if (std::memchr(data, c, static_cast<size_t>(n)) != nullptr)
            return true;
    }
    return false;
}

} // namespace

bool IsAsciiBytes(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    std::uint64_t acc = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        acc |= word;
    }
    for (; i < size; ++i)
        acc |= p[i];
    return (acc & 0x8080808080808080ULL) == 0;
}

QAnyStringView TTextLines::Line(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const auto i = static_cast<size_t>(index);
    const qsizetype start = m_starts[i];
    const qsizetype end = i + 1 < m_starts.size() ? m_starts[i + 1] : Units();
    if (m_ascii) {
        const char* region = m_bytes.constData() + start;
        return QLatin1StringView(region, ContentLength(region, end - start));
    }
    if (m_codePage != 0) {
        // A line of plain ASCII reads as its bytes in every stateless byte code page.
        if (m_unit == 1 && !IsStatefulPage(m_codePage)) {
            const char* region = m_bytes.constData() + start;
            const qsizetype length = ContentLength(region, end - start);
            if (IsAsciiBytes(region, length))
                return QLatin1StringView(region, length);
        }
        return DecodedLine(index);
    }
    const char16_t* region = reinterpret_cast<const char16_t*>(m_buffer.constData()) + start;
    return QStringView(region, ContentLength(region, end - start));
}

QStringView TTextLines::DecodedLine(int index) const
{
    const auto lineCount = m_starts.size();
    const auto first = static_cast<size_t>(index);
    if (index < m_windowFirst || first - static_cast<size_t>(m_windowFirst) >= m_windowStarts.size()) {
        // The window moves on to this line and the lines after it, whole lines only: they end
        // in a break (or the text's end), after which decoding starts afresh.
        const qsizetype want = g_decodeWindow > 0 ? g_decodeWindow : DefaultDecodeWindow;
        const qsizetype from = m_starts[first];
        auto last =
            static_cast<size_t>(std::lower_bound(m_starts.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                                                 m_starts.end(), from + want) -
                                m_starts.begin());
        const qsizetype to = last < lineCount ? m_starts[last] : m_bytes.size();
        m_window = QString(); // the old window goes before the next one is made
        m_windowStarts.clear();
        m_window = DecodeWindow(from, to);
        SplitUnits(reinterpret_cast<const char16_t*>(m_window.constData()), m_window.size(), m_windowStarts);
        if (m_windowStarts.size() != last - first) {
            // Decoding that took a break into a character would shift every line after it;
            // then the line is decoded alone.
            const qsizetype end = first + 1 < lineCount ? m_starts[first + 1] : m_bytes.size();
            m_window = DecodeWindow(from, end);
            m_windowStarts.assign(1, 0);
        }
        m_windowFirst = index;
    }
    const auto k = first - static_cast<size_t>(m_windowFirst);
    const qsizetype start = m_windowStarts[k];
    const qsizetype end = k + 1 < m_windowStarts.size() ? m_windowStarts[k + 1] : m_window.size();
    const char16_t* region = reinterpret_cast<const char16_t*>(m_window.constData()) + start;
    return QStringView(region, ContentLength(region, end - start));
}

QString TTextLines::DecodeWindow(qsizetype from, qsizetype to) const
{
    const char* data = m_bytes.constData();
    if (IsStatefulPage(m_codePage)) {
        // Windows are mostly decoded one after another: the state where the last one ended is
        // the start of the next; any other start is found from the text's start.
        if (from < m_stateAt) {
            m_stateAt = m_starts.empty() ? 0 : m_starts.front();
            m_state = m_startState;
        }
        AdvanceIso2022Jp(data + m_stateAt, from - m_stateAt, m_state);
        QString text = DecodeIso2022Jp(data + from, to - from, m_state);
        m_stateAt = to;
        return text;
    }
    if (m_unit == 4)
        return DecodeUtf32(data + from, to - from, IsBigEndianPage(m_codePage), Utf32Tail::Drop);
    if (m_unit == 2)
        return DecodeBytes(data + from, to - from, m_codePage);
    return DecodeRegion(data + from, to - from, m_codePage);
}

void TTextLines::HeldRegion(int index, qsizetype& start, qsizetype& contentEnd) const
{
    const auto i = static_cast<size_t>(index);
    start = m_starts[i];
    const qsizetype end = i + 1 < m_starts.size() ? m_starts[i + 1] : Units();
    if (m_unit > 1) {
        const char* region = m_bytes.constData() + start;
        contentEnd =
            start + WideContentLength(TWideUnits(region, end - start, m_unit, IsBigEndianPage(m_codePage)),
                                      end - start);
    } else if (m_ascii || m_codePage != 0) {
        contentEnd = start + ContentLength(m_bytes.constData() + start, end - start);
    } else {
        contentEnd = start + ContentLength(reinterpret_cast<const char16_t*>(m_buffer.constData()) + start,
                                           end - start);
    }
}

qsizetype TTextLines::HeldBytes(int index) const
{
    if (index < 0 || index >= Count())
        return 0;
    qsizetype start = 0, end = 0;
    HeldRegion(index, start, end);
    if (m_ascii || m_codePage != 0)
        return end - start;
    qsizetype bytes = 0;
    const char16_t* p = reinterpret_cast<const char16_t*>(m_buffer.constData());
    for (qsizetype i = start; i < end; ++i) {
        const char16_t c = p[i];
        // A surrogate pair is four bytes, two for each of its halves; a lone half reads as
        // U+FFFD, three.
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : QChar::isSurrogate(c) && i + 1 < end ? 2 : 3;
    }
    return bytes;
}

bool TTextLines::HeldHasText(int index) const
{
    if (index < 0 || index >= Count())
        return false;
    qsizetype start = 0, end = 0;
    HeldRegion(index, start, end);
    if (m_unit > 1) {
        const TWideUnits u(m_bytes.constData() + start, end - start, m_unit, IsBigEndianPage(m_codePage));
        for (qsizetype k = 0; k < u.size(); ++k) {
            if (u[k] > 32)
                return true;
        }
        return (end - start) % m_unit != 0; // a part of a unit reads as U+FFFD
    }
    // A byte above 32 is text in every code page held as bytes: alone, or as a part of a
    // character (or of no character, which reads as U+FFFD).
    if (m_ascii || m_codePage != 0) {
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.constData());
        return std::any_of(p + start, p + end, [](unsigned char c) { return c > 32; });
    }
    const char16_t* p = reinterpret_cast<const char16_t*>(m_buffer.constData());
    return std::any_of(p + start, p + end, [](char16_t c) { return c > 32; });
}

void TTextLines::Clear()
{
    m_ascii = false;
    m_codePage = 0;
    m_unit = 1;
    m_stateAt = 0;
    m_state = TIso2022JpState();
    m_startState = TIso2022JpState();
    m_bytes = QByteArray();
    m_buffer = QString();
    m_starts = {};
    m_window = QString();
    m_windowStarts = {};
    m_windowFirst = 0;
    m_keptIndex = -1;
    m_keptLine = QString();
}

QString TTextLines::Strings(int index) const
{
    if (index >= 0 && index == m_keptIndex)
        return m_keptLine;
    QString text = Line(index).toString();
    if (text.size() >= KeptLineUnits) {
        m_keptIndex = index;
        m_keptLine = text;
    }
    return text;
}

void TTextLines::SetText(QString text)
{
    Clear();
    m_buffer = std::move(text);
    const auto* data = reinterpret_cast<const char16_t*>(m_buffer.constData());
    BuildStarts(data, m_buffer.size(), m_starts, ScanUnits(data, m_buffer.size()).Breaks);
}

bool TTextLines::SetAsciiText(QByteArray&& bytes, qsizetype start)
{
    start = std::clamp<qsizetype>(start, 0, bytes.size());
    const char* data = bytes.constData() + start;
    const qsizetype n = bytes.size() - start;
    const TScan scan = ScanUnits(data, n);
    if (scan.Or & TWordTraits<char>::Highs)
        return false;
    Clear();
    m_ascii = true;
    // Lines start after the mark; their offsets count from the buffer's start.
    BuildStarts(data, n, m_starts, scan.Breaks);
    if (start > 0) {
        for (qsizetype& s : m_starts)
            s += start;
    }
    m_bytes = std::move(bytes);
    return true;
}

bool TTextLines::SetEncodedText(QByteArray&& bytes, qsizetype start, int codePage, const TIso2022JpState& shift)
{
    const int unit = UnitBytes(codePage);
    const bool stateful = IsStatefulPage(codePage);
    if (!CutsAtByteBreaks(codePage) && !stateful && unit == 1)
        return false;
    start = std::clamp<qsizetype>(start, 0, bytes.size());
    const char* data = bytes.constData() + start;
    const qsizetype n = bytes.size() - start;
    Clear();
    if (unit > 1) {
        const TWideUnits units(data, n, unit, IsBigEndianPage(codePage));
        m_codePage = codePage;
        m_unit = unit;
        m_starts.reserve(static_cast<size_t>(CountWideBreaks(units)) + 1);
        AdviseHugePages(m_starts.data(), static_cast<qsizetype>(m_starts.capacity() * sizeof(qsizetype)));
        SplitWide(units, n, unit == 2, m_starts);
    } else {
        const TScan scan = ScanUnits(data, n);
        const bool shifted = shift.Mode != TIso2022JpState::TMode::Ascii || shift.ShiftOut;
        if ((scan.Or & TWordTraits<char>::Highs) || (stateful && (shifted || AnyShift(data, n))))
            m_codePage = codePage;
        else
            m_ascii = true;
        BuildStarts(data, n, m_starts, scan.Breaks);
    }
    if (start > 0) {
        for (qsizetype& s : m_starts)
            s += start;
    }
    m_stateAt = start;
    if (stateful) {
        m_state = shift;
        m_startState = shift;
    }
    m_bytes = std::move(bytes);
    return true;
}

void TTextLines::SetDecodeWindow(qsizetype bytes)
{
    g_decodeWindow = std::max<qsizetype>(bytes, 0);
}

void TTextLines::MakeUtf16()
{
    if (m_codePage != 0) {
        const qsizetype from = m_starts.empty() ? m_bytes.size() : m_starts.front();
        m_stateAt = from;
        m_state = TIso2022JpState();
        SetText(DecodeWindow(from, m_bytes.size()));
        return;
    }
    if (!m_ascii)
        return;
    // ASCII maps one byte to one code unit, so every line starts where it did.
    m_buffer = QString::fromLatin1(m_bytes);
    m_bytes = QByteArray();
    m_ascii = false;
}

void TTextLines::Add(QStringView line)
{
    m_keptIndex = -1;
    m_keptLine = QString();
    MakeUtf16();
    m_starts.push_back(m_buffer.size());
    m_buffer.append(line);
    m_buffer.append(QLatin1StringView("\r\n"));
}

QString TTextLines::Text() const
{
    QString out;
    for (int i = 0; i < Count(); ++i) {
        out.append(Strings(i));
        out.append(QLatin1StringView("\r\n"));
    }
    return out;
}

int CodePageOfTextEncoding(std::int32_t encoding)
{
    switch (static_cast<TextEncoding>(encoding)) {
    case TextEncoding::Ansi:
    case TextEncoding::ShiftJis:
        return CodePages::ShiftJis;
    case TextEncoding::Jis:
        return CodePages::Iso2022JpKana;
    case TextEncoding::EucJp:
        return CodePages::EucJp;
    case TextEncoding::Iso2022Jp:
        return CodePages::Iso2022Jp;
    case TextEncoding::Utf8:
        return CodePages::Utf8;
    case TextEncoding::Utf16Be:
        return CodePages::Utf16Be;
    case TextEncoding::Utf16Le:
        return CodePages::Utf16Le;
    case TextEncoding::Utf32Be:
        return CodePages::Utf32Be;
    case TextEncoding::Utf32Le:
        return CodePages::Utf32Le;
    default:
        return 0;
    }
}

QString TextEncodingName(std::int32_t encoding)
{
    if (encoding < 0 || encoding > 13)
        return {};
    const std::string_view name = TextEncodingDisplayName(static_cast<TextEncoding>(encoding));
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString DecodeTextBytes(const char* data, qsizetype size, std::int32_t encoding, bool hasBom)
{
    const int codePage = CodePageOfTextEncoding(encoding);
    if (codePage == 0 || size <= 0)
        return {};
    // Only a mark that is really there is skipped: a file recognised from its content starts
    // with its first character.
    if (hasBom) {
        const TextEncoding e = static_cast<TextEncoding>(encoding);
        for (const TBom& bom : Boms) {
            if (bom.Encoding == e) {
                const auto skip = std::min<qsizetype>(size, static_cast<qsizetype>(bom.Bytes.size()));
                data += skip;
                size -= skip;
                break;
            }
        }
    }
    switch (codePage) {
    case CodePages::Utf32Be:
        return DecodeUtf32(data, size, true, Utf32Tail::Drop);
    case CodePages::Utf32Le:
        return DecodeUtf32(data, size, false, Utf32Tail::Drop);
    case CodePages::ShiftJis:
    case CodePages::EucJp:
        return DecodeMultiByte(data, size, codePage);
    case CodePages::Utf8:
        return DecodeUtf8(data, size);
    default:
        return DecodeBytes(data, size, codePage);
    }
}

bool TextAroundZeros(std::string_view sample, std::string& text)
{
    text.clear();
    const std::size_t firstZero = sample.find('\0');
    if (firstZero == std::string_view::npos)
        return false;
    // Zeros up to the end of the sample: a file laid out ahead of its data.
    const std::size_t lastText = sample.find_last_not_of('\0');
    if (lastText == std::string_view::npos)
        return false; // nothing but zeros: no text to tell anything from
    const std::string_view head = sample.substr(0, lastText + 1);
    const std::size_t run = sample.size() - head.size();
    if (head.find('\0') == std::string_view::npos) {
        text.assign(head);
        return true;
    }
    // Zeros among the text. UTF-16 and UTF-32 text holds them in nearly every second or fourth
    // byte, and its other bytes are seldom UTF-8; a stray few in 7-bit or UTF-8 text stand
    // alone, far apart.
    std::size_t zeros = 0;
    std::size_t spots = 0; // runs of zeros
    bool close = false;
    std::size_t previous = std::string_view::npos;
    for (std::size_t i = firstZero; i < head.size(); ++i) {
        if (head[i] != '\0')
            continue;
        if (previous != std::string_view::npos && i - previous < StrayZeroDistance)
            close = true;
        spots += previous == std::string_view::npos || i != previous + 1;
        previous = i;
        ++zeros;
    }
    text.reserve(head.size() - zeros);
    for (const char c : head) {
        if (c != '\0')
            text.push_back(c);
    }
    const bool few = spots * StrayZeroSpacing <= head.size() + StrayZeroSpacing;
    if (!close && few &&
        (IsAsciiBytes(text.data(), static_cast<qsizetype>(text.size())) || IsMultiByteUtf8(text)))
        return true;
    // Zeros together, or among 8-bit text, are still a fault's when they are not where a wide
    // encoding puts them and the rest is text: a few places in the text, each maybe a run.
    if (few && !ZerosOfWideText(head) && IsTextWithoutZeros(text))
        return true;
    return PaddedWideText(head, run, text);
}

std::size_t FindEncodingByte(std::string_view bytes, std::size_t from)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    constexpr std::uint64_t Escapes = 0x1B * Ones;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = from;
    // Eight bytes at a time: a high bit, or a byte equal to ESC (a zero byte of word ^ ESCs).
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        const std::uint64_t esc = word ^ Escapes;
        if (((word | ((esc - Ones) & ~esc)) & Highs) != 0)
            break;
    }
    for (; i < size; ++i) {
        if (p[i] >= 0x80 || p[i] == 0x1B)
            return i;
    }
    return std::string_view::npos;
}

bool IsPlainAsciiBytes(const char* data, qsizetype size)
{
    return size <= 0 ||
           FindEncodingByte(std::string_view(data, static_cast<std::size_t>(size))) == std::string_view::npos;
}

namespace {

// The encoding of a sample as the first KiB of a file is judged: zero bytes that are no sign of
// a wide encoding left out.
std::int32_t DetectSampleEncoding(std::string_view sample)
{
    std::string cleaned;
    if (TextAroundZeros(sample, cleaned))
        return static_cast<std::int32_t>(
            DetectEncoding(cleaned, static_cast<std::uint32_t>(cleaned.size())).Encoding);
    return static_cast<std::int32_t>(
        DetectEncoding(sample, static_cast<std::uint32_t>(sample.size())).Encoding);
}

} // namespace

std::int32_t RevisedAsciiGuess(std::string_view bytes)
{
    const auto window = std::min<std::size_t>(bytes.size(), DetectStep);
    if (!IsAsciiBytes(bytes.data(), static_cast<qsizetype>(window)))
        return 0;
    return RevisedAsciiGuessFrom(bytes, window);
}

std::int32_t RevisedAsciiGuessFrom(std::string_view bytes, std::size_t from, std::size_t* lookedTo)
{
    if (lookedTo != nullptr)
        *lookedTo = bytes.size();
    for (;;) {
        const std::size_t at = FindEncodingByte(bytes, from);
        if (at == std::string_view::npos)
            return 0;
        // The line it stands in, from its start (not so far back that the byte is left out of
        // the sample).
        std::size_t lineStart = at;
        const std::size_t earliest = at > DetectStep / 2 ? at - DetectStep / 2 : 0;
        while (lineStart > earliest && bytes[lineStart - 1] != '\n' && bytes[lineStart - 1] != '\r')
            --lineStart;
        const std::string_view sample = bytes.substr(lineStart, DetectStep);
        const std::int32_t encoding = DetectSampleEncoding(sample);
        if (lookedTo != nullptr)
            *lookedTo = lineStart + DetectStep;
        switch (static_cast<TextEncoding>(encoding)) {
        case TextEncoding::Utf8:
        case TextEncoding::Jis:
        case TextEncoding::Iso2022Jp:
        case TextEncoding::EucJp:
        case TextEncoding::ShiftJis:
            return encoding;
        case TextEncoding::Ansi: {
            // An escape that designates no Japanese character set (a terminal's colour, say)
            // tells nothing, nor do the sample's other escapes: the look goes on at its next
            // 8-bit byte, else behind the sample (from its last bytes, where a designation may
            // have been cut off), so each byte is looked at about once.
            const std::size_t sampleEnd = lineStart + sample.size();
            std::size_t next = at + 1;
            while (next < sampleEnd && static_cast<unsigned char>(bytes[next]) < 0x80)
                ++next;
            from = next < sampleEnd ? next
                                    : std::max(at + 1, sampleEnd - std::min<std::size_t>(sample.size(), 3));
            break;
        }
        default:
            // Zeros of a wide encoding, or bytes that are no text: no guess is better than the
            // one from the start.
            return 0;
        }
    }
}

std::int32_t ClassifyTextBytes(std::string_view bytes, bool& hasBom, qsizetype& markLength)
{
    hasBom = false;
    markLength = 0;
    for (const TBom& bom : Boms) {
        if (bytes.starts_with(bom.Bytes)) {
            hasBom = true;
            markLength = static_cast<qsizetype>(bom.Bytes.size());
            return static_cast<std::int32_t>(bom.Encoding);
        }
    }
    // Zero bytes that are no sign of a wide encoding (see TextAroundZeros) are left out of what
    // the detector sees.
    std::string cleaned;
    if (TextAroundZeros(bytes.substr(0, static_cast<size_t>(std::min<qsizetype>(
                                            static_cast<qsizetype>(bytes.size()), DetectStep))),
                        cleaned))
        return static_cast<std::int32_t>(
            DetectEncoding(cleaned, static_cast<std::uint32_t>(cleaned.size())).Encoding);
    // The detector answers "unknown" only for no bytes at all, so the first step decides for
    // any file that has some; the loop is there for the rule's sake.
    const auto size = static_cast<qsizetype>(bytes.size());
    std::int32_t encoding = 0;
    for (qsizetype n = DetectStep;; n += DetectStep) {
        const auto limit = static_cast<std::uint32_t>(std::min(n, size));
        encoding = static_cast<std::int32_t>(DetectEncoding(bytes, limit).Encoding);
        if (encoding != 0 || n >= size)
            break;
    }
    // A guess from plain ASCII is revised by the first line that is not.
    const auto guessed = static_cast<TextEncoding>(encoding);
    if (guessed == TextEncoding::Ansi || guessed == TextEncoding::ShiftJis ||
        guessed == TextEncoding::EucJp) {
        if (const std::int32_t revised = RevisedAsciiGuess(bytes); revised != 0)
            return revised;
    }
    return encoding;
}

bool ReadsAsciiAsBytes(std::int32_t encoding)
{
    const int codePage = CodePageOfTextEncoding(encoding);
    return codePage == CodePages::ShiftJis || codePage == CodePages::EucJp || codePage == CodePages::Utf8;
}

namespace {

// Where the text after `markLength` ends when it is taken up to the end of its last line
// break (markLength when it holds none). Wide code units are looked at whole: a byte 0x0A may
// be half of another character there.
qsizetype LastLineEnd(const QByteArray& bytes, qsizetype markLength, int codePage)
{
    const int unit = UnitBytes(codePage);
    if (unit <= 1) {
        const qsizetype feed = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        return feed >= markLength ? feed + 1 : markLength;
    }
    const bool bigEndian = IsBigEndianPage(codePage);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype at = markLength + (bytes.size() - markLength) / unit * unit - unit; at >= markLength;
         at -= unit) {
        std::uint32_t value = 0;
        for (int k = 0; k < unit; ++k)
            value |= std::uint32_t(p[at + k]) << (8 * (bigEndian ? unit - 1 - k : k));
        if (value == '\n' || value == '\r')
            return at + unit;
    }
    return markLength;
}

// How much of the bytes becomes lines: all of them, the whole lines of the head of a longer
// file, or the text up to its last line break (a file another program is still writing).
enum class TTextTake
{
    All,
    HeadLines,
    WholeLines,
};

// The bytes of a text, their encoding told by a mark or by the content, cut into lines on
// them (decoded a window of lines at a time when asked for). `rec` receives the encoding, the
// mark and the line break. *cut tells whether bytes were left out by `take`.
void TakeTextBytes(TTextLines& lines, QByteArray&& bytes, TTextFileInfo& rec, TTextTake take, bool* cut)
{
    qsizetype markLength = 0;
    rec.Encoding = ClassifyTextBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                     rec.HasBom, markLength);
    lines.Clear();
    if (rec.Encoding == 0)
        return;
    const auto enc = static_cast<TextEncoding>(rec.Encoding);
    // The rest of the code unit after a line break's byte: CR and LF are bytes 0x0D and 0x0A
    // in every encoding read here (never part of a multi-byte character).
    const qsizetype unitRest = enc == TextEncoding::Utf16Le   ? 1
                               : enc == TextEncoding::Utf32Le ? 3
                                                              : 0;
    if (take == TTextTake::HeadLines) {
        // Only whole lines of the head.
        const qsizetype feed = bytes.lastIndexOf('\n');
        if (feed > markLength && feed + 1 + unitRest <= bytes.size())
            bytes.truncate(feed + 1 + unitRest);
        if (cut)
            *cut = true;
    } else if (take == TTextTake::WholeLines) {
        const qsizetype end = LastLineEnd(bytes, markLength, CodePageOfTextEncoding(rec.Encoding));
        if (end < bytes.size()) {
            bytes.truncate(end);
            if (cut)
                *cut = true;
        }
    }

    // The text keeps its bytes and a line is decoded only when it is asked for: a file
    // costs its size, not its decoded copy beside it.
    const int codePage = CodePageOfTextEncoding(rec.Encoding);
    if (const int unit = UnitBytes(codePage); unit > 1) {
        rec.LineBreak = NoteLineBreak(TWideUnits(bytes.constData() + markLength, bytes.size() - markLength, unit,
                                                 IsBigEndianPage(codePage)));
        if (lines.SetEncodedText(std::move(bytes), markLength, codePage))
            return;
    } else if (ReadsAsciiAsBytes(rec.Encoding) || IsStatefulPage(codePage)) {
        // These break lines on the bytes CR and LF, which are never a part of a character.
        rec.LineBreak = NoteLineBreak(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))
                                          .substr(static_cast<size_t>(markLength)));
        if (lines.SetEncodedText(std::move(bytes), markLength, codePage))
            return;
    }
    QString text = DecodeTextBytes(bytes.constData(), bytes.size(), rec.Encoding, rec.HasBom);
    bytes = QByteArray(); // the bytes go before the line table is built
    rec.LineBreak = NoteLineBreak(QStringView(text));
    lines.SetText(std::move(text));
}

} // namespace

bool LoadTextFile(TTextLines* destination, const QString& path, TTextFileInfo* info, qint64 headBytes,
                  bool* cut, bool wholeLines)
{
    if (cut)
        *cut = false;
    TTextFileInfo local;
    TTextFileInfo& rec = info ? *info : local;
    rec = TTextFileInfo{};
    rec.FileName = path;
    if (path.isEmpty() || !FileExists(path))
        return false;
    TTextLines scratch;
    TTextLines& lines = destination ? *destination : scratch;
    try {
        QByteArray bytes;
        if (!ReadWholeFile(path, bytes, headBytes))
            return false;
        const bool head = headBytes > 0 && QFileInfo(path).size() > bytes.size();
        const TTextTake take = head ? TTextTake::HeadLines : wholeLines ? TTextTake::WholeLines : TTextTake::All;
        TakeTextBytes(lines, std::move(bytes), rec, take, cut);
        return true;
    } catch (const std::bad_alloc&) {
        lines.Clear();
        return false;
    }
}

THeadLoad LoadTextHead(TTextLines& destination, const QString& path, int lines, qint64 longest, bool* cut)
{
    if (cut)
        *cut = false;
    destination.Clear();
    // Only a regular file has an end to read to (ReadWholeFile).
    struct stat st
    {
    };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return THeadLoad::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return THeadLoad::Unreadable;
    try {
        constexpr qint64 ChunkBytes = qint64(1) << 20;
        // Line breaks are counted on the bytes: CR LF, a lone CR or a lone LF, as the lines are
        // cut. In UTF-16 and UTF-32 the bytes of a break count twice (or a character's byte may
        // look like one), so the count may run ahead of the lines: they are counted again once
        // cut, and the file is read again for more when they fall short.
        for (qint64 wanted = lines;; wanted *= 2) {
            if (!file.seek(0))
                return THeadLoad::Unreadable;
            // The bytes are read where they are kept, room made for the head of the file at
            // once (up to a bound, since only the head may be wanted), so that a line of
            // megabytes is neither copied from a buffer nor moved as the room grows.
            QByteArray bytes;
            bytes.reserve(static_cast<qsizetype>(std::clamp<qint64>(file.size() + 1, ChunkBytes, 32 * ChunkBytes)));
            qint64 breaks = 0;
            bool afterCr = false;
            qint64 lineBytes = 0;  // bytes of the line under way
            bool lineBlank = true; // it holds nothing but blanks, control characters and zeros
            bool dropped = false;  // blank bytes past the bound were not kept
            bool atEnd = false;
            // A CR at the end of what was read may be the first half of a CR LF.
            while (breaks < wanted || (breaks == wanted && afterCr)) {
                const qsizetype kept = bytes.size();
                if (bytes.capacity() < kept + ChunkBytes)
                    bytes.reserve(std::max<qsizetype>(2 * bytes.capacity(), kept + ChunkBytes));
                bytes.resize(kept + ChunkBytes);
                const qint64 n = file.read(bytes.data() + kept, ChunkBytes);
                if (n < 0)
                    return THeadLoad::Unreadable;
                if (n == 0) {
                    bytes.resize(kept);
                    atEnd = true;
                    break;
                }
                char* const chunk = bytes.data() + kept;
                const auto* p = reinterpret_cast<const unsigned char*>(chunk);
                qint64 keepFrom = 0; // the chunk's bytes from here on are kept
                qint64 keptTo = 0;   // and go here, behind those kept before
                const auto keep = [&](qint64 end) {
                    if (keptTo != keepFrom)
                        std::memmove(chunk + keptTo, chunk + keepFrom, static_cast<std::size_t>(end - keepFrom));
                    keptTo += end - keepFrom;
                };
                for (qint64 i = 0; i < n; ++i) {
                    const unsigned char c = p[i];
                    if (c == '\n' || c == '\r') {
                        if (!(c == '\n' && afterCr))
                            ++breaks;
                        afterCr = c == '\r';
                        lineBytes = 0;
                        lineBlank = true;
                        continue;
                    }
                    afterCr = false;
                    ++lineBytes;
                    lineBlank = lineBlank && c <= 32;
                    // Only the lines asked for are held to the bound; the one after them is
                    // read no further than the end of this chunk.
                    if (lineBytes <= longest || breaks >= wanted)
                        continue;
                    if (!lineBlank)
                        return THeadLoad::LineTooLong;
                    // A blank run past the bound (zeros laid out ahead of a logger's data, say)
                    // tells nothing the bytes before it do not: it is passed over, not kept.
                    keep(i);
                    qint64 j = i;
                    while (j < n && p[j] <= 32 && p[j] != '\n' && p[j] != '\r')
                        ++j;
                    lineBytes += j - i - 1;
                    i = j - 1;
                    keepFrom = j;
                    dropped = true;
                }
                keep(n);
                bytes.resize(kept + static_cast<qsizetype>(keptTo));
            }
            if (!atEnd && file.pos() >= file.size())
                atEnd = true;
            TTextFileInfo rec;
            bool headCut = false;
            TakeTextBytes(destination, std::move(bytes), rec, atEnd ? TTextTake::All : TTextTake::HeadLines,
                          &headCut);
            if (atEnd || destination.Count() >= lines) {
                if (cut)
                    *cut = headCut || dropped;
                return THeadLoad::Loaded;
            }
            destination.Clear();
        }
    } catch (const std::bad_alloc&) {
        destination.Clear();
        return THeadLoad::Unreadable;
    }
}

bool LoadTextBytes(TTextLines& destination, QByteArray bytes, TTextFileInfo* info)
{
    TTextFileInfo local;
    TTextFileInfo& rec = info ? *info : local;
    rec = TTextFileInfo{};
    try {
        TakeTextBytes(destination, std::move(bytes), rec, TTextTake::All, nullptr);
        return true;
    } catch (const std::bad_alloc&) {
        destination.Clear();
        return false;
    }
}

bool SaveTextFile(const TTextLines& lines, const TTextFileInfo& info)
{
    const auto enc = static_cast<TextEncoding>(info.Encoding);
    const bool utf32 = enc == TextEncoding::Utf32Be || enc == TextEncoding::Utf32Le;
    const bool bigEndian = enc == TextEncoding::Utf16Be || enc == TextEncoding::Utf32Be;
    const int unit = utf32 ? 4 : (enc == TextEncoding::Utf16Be || enc == TextEncoding::Utf16Le) ? 2 : 1;
    try {
        TFileStream stream(info.FileName, fmCreate | fmShareExclusive);
        auto writeBreak = [&] {
            if (info.LineBreak != 1)
                WriteIntBytes(stream, '\r', unit, bigEndian);
            if (info.LineBreak != 2)
                WriteIntBytes(stream, '\n', unit, bigEndian);
        };
        if (utf32) {
            WriteIntBytes(stream, 0xFEFF, 4, bigEndian);
            for (int i = 0; i < lines.Count(); ++i) {
                for (char32_t cp : lines.Strings(i).toUcs4())
                    WriteIntBytes(stream, static_cast<qint32>(cp), 4, bigEndian);
                writeBreak();
            }
            return true;
        }
        const TEncoding encoding(CodePageOfTextEncoding(info.Encoding));
        for (int i = 0; i < lines.Count(); ++i) {
            WriteStringsToStream(lines.Strings(i), encoding, &stream, nullptr, nullptr,
                                 info.HasBom && i == 0);
            writeBreak();
        }
        return true;
    } catch (const Exception&) {
        return false;
    }
}
