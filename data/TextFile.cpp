#include "data/TextFile.h"

#include "common/StreamHelpers.h"
#include "encoding/TextEncoding.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

#include <QFile>

#include <array>
#include <cstring>
#include <new>
#include <string_view>

namespace {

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
// Multi-byte Japanese text is decoded in pieces of about this size, cut after a line feed,
// so the converter's own working buffers stay small next to a large file.
constexpr qsizetype DecodeChunk = 1 << 20;

bool IsAscii(const char* data, qsizetype size)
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

// Shift_JIS and EUC-JP never use a line feed byte inside a character, so pieces cut after a
// line feed decode exactly as the whole would. Pieces of plain ASCII skip the converter.
QString DecodeMultiByte(const char* data, qsizetype size, int codePage)
{
    QString out;
    out.reserve(size); // never more code units than bytes in these encodings
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos + DecodeChunk;
        if (end >= size) {
            end = size;
        } else {
            const void* lf = std::memchr(data + end, '\n', static_cast<size_t>(size - end));
            end = lf ? static_cast<const char*>(lf) - data + 1 : size;
        }
        if (IsAscii(data + pos, end - pos))
            out.append(QLatin1StringView(data + pos, end - pos));
        else
            out.append(DecodeBytes(data + pos, end - pos, codePage));
        pos = end;
    }
    return out;
}

QString DecodeUtf32ByHand(const char* data, qsizetype size, bool bigEndian)
{
    QString out;
    out.reserve(size / 4);
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i + 4 <= size; i += 4) {
        const char32_t cp = bigEndian ? ReadUInt32BE(b + i)
                                      : (char32_t(b[i + 3]) << 24 | char32_t(b[i + 2]) << 16
                                         | char32_t(b[i + 1]) << 8 | char32_t(b[i]));
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            out.append(QChar(QChar::ReplacementCharacter));
        else if (cp >= 0x10000)
            out.append(QChar::fromUcs4(cp));
        else
            out.append(QChar(char16_t(cp)));
    }
    // A group shorter than four bytes at the end is no character.
    return out;
}

std::int32_t NoteLineBreak(QStringView text)
{
    int crlf = 0, cr = 0, lf = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && crlf + cr + lf < 32; ++i) {
        const char16_t c = text[i].unicode();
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

} // namespace

QStringView TTextLines::Line(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const TSpan& s = m_lines[static_cast<size_t>(index)];
    return QStringView(m_buffer).mid(s.Start, s.Length);
}

void TTextLines::Clear()
{
    m_buffer = QString();
    m_lines = {};
}

void TTextLines::SetText(QString text)
{
    m_lines.clear();
    m_buffer = std::move(text);
    const char16_t* data = reinterpret_cast<const char16_t*>(m_buffer.constData());
    const qsizetype n = m_buffer.size();
    qsizetype lineStart = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = data[i];
        // Most characters are above CR; one comparison lets them through.
        if (c > u'\r' || (c != u'\n' && c != u'\r')) {
            ++i;
            continue;
        }
        m_lines.push_back({lineStart, i - lineStart});
        ++i;
        if (c == u'\r' && i < n && data[i] == u'\n')
            ++i;
        lineStart = i;
    }
    if (lineStart < n)
        m_lines.push_back({lineStart, n - lineStart});
}

void TTextLines::Add(QStringView line)
{
    const qsizetype start = m_buffer.size();
    m_buffer.append(line);
    m_lines.push_back({start, line.size()});
}

QString TTextLines::Text() const
{
    QString out;
    for (int i = 0; i < Count(); ++i) {
        out.append(Line(i));
        out.append(QLatin1StringView("\r\n"));
    }
    return out;
}

void SplitTextLines(QStringView text, std::vector<QStringView>& lines)
{
    const qsizetype n = text.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < n;) {
        const char16_t c = text[i].unicode();
        if (c != u'\n' && c != u'\r') {
            ++i;
            continue;
        }
        lines.push_back(text.mid(lineStart, i - lineStart));
        ++i;
        if (c == u'\r' && i < n && text[i] == u'\n')
            ++i;
        lineStart = i;
    }
    if (lineStart < n)
        lines.push_back(text.mid(lineStart));
}

int CodePageOfTextEncoding(std::int32_t encoding)
{
    switch (static_cast<TextEncoding>(encoding)) {
    case TextEncoding::Ansi:
    case TextEncoding::ShiftJis: return CodePages::ShiftJis;
    case TextEncoding::Jis: return CodePages::Iso2022JpKana;
    case TextEncoding::EucJp: return CodePages::EucJp;
    case TextEncoding::Iso2022Jp: return CodePages::Iso2022Jp;
    case TextEncoding::Utf8: return CodePages::Utf8;
    case TextEncoding::Utf16Be: return CodePages::Utf16Be;
    case TextEncoding::Utf16Le: return CodePages::Utf16Le;
    case TextEncoding::Utf32Be: return CodePages::Utf32Be;
    case TextEncoding::Utf32Le: return CodePages::Utf32Le;
    default: return 0;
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
    case CodePages::Utf32Be: return DecodeUtf32ByHand(data, size, true);
    case CodePages::Utf32Le: return DecodeUtf32ByHand(data, size, false);
    case CodePages::ShiftJis:
    case CodePages::EucJp: return DecodeMultiByte(data, size, codePage);
    default: return DecodeBytes(data, size, codePage);
    }
}

bool LoadTextFile(TTextLines* destination, const QString& path, TTextFileInfo* info)
{
    TTextFileInfo local;
    TTextFileInfo& rec = info ? *info : local;
    rec = TTextFileInfo{};
    rec.FileName = path;
    if (path.isEmpty() || !FileExists(path))
        return false;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
        file.close();

        const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
        for (const TBom& bom : Boms) {
            if (view.starts_with(bom.Bytes)) {
                rec.Encoding = static_cast<std::int32_t>(bom.Encoding);
                rec.HasBom = true;
                break;
            }
        }
        if (!rec.HasBom) {
            // The detector answers "unknown" only for no bytes at all, so the first step
            // decides for any file that has some; the loop is there for the rule's sake.
            const qsizetype size = bytes.size();
            for (qsizetype n = DetectStep;; n += DetectStep) {
                const auto limit = static_cast<std::uint32_t>(std::min(n, size));
                rec.Encoding = static_cast<std::int32_t>(DetectEncoding(view, limit).Encoding);
                if (rec.Encoding != 0 || n >= size)
                    break;
            }
        }
        if (destination)
            destination->Clear();
        if (rec.Encoding == 0)
            return true;
        QString text = DecodeTextBytes(bytes.constData(), bytes.size(), rec.Encoding, rec.HasBom);
        bytes = QByteArray(); // the bytes go before the line table is built
        rec.LineBreak = NoteLineBreak(text);
        if (destination)
            destination->SetText(std::move(text));
        return true;
    } catch (const std::bad_alloc&) {
        if (destination)
            destination->Clear();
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
                for (char32_t cp : lines.Line(i).toUcs4())
                    WriteIntBytes(stream, static_cast<qint32>(cp), 4, bigEndian);
                writeBreak();
            }
            return true;
        }
        const TEncoding encoding(CodePageOfTextEncoding(info.Encoding));
        for (int i = 0; i < lines.Count(); ++i) {
            WriteStringsToStream(lines.Strings(i), encoding, &stream, nullptr, nullptr, info.HasBom && i == 0);
            writeBreak();
        }
        return true;
    } catch (const Exception&) {
        return false;
    }
}
