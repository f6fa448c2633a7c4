/*
 * Converts Japanese text between full and half width and between hiragana and katakana, looking at
 * UTF-16 units one by one. MapString checks the flags, then runs KanaCase and after it Narrow or
 * Widen; the single-purpose conversions go through it. Both width passes share one set of katakana
 * tables, built on first use and only read afterwards. ToHalfWidthExcept swaps protected parts out
 * before narrowing and back in after it, while HalfKanaToFullWidth cuts out the half-width kana
 * runs and widens only those.
 */
#include "common/unreferenced/KanaWidth.h"

#include "encoding/CodeTables.h"
#include "encoding/JisConverters.h"
#include "platform/rtl/StringList.h"

#include <QHash>

#include <mutex>

namespace {

constexpr char16_t kHalfKanaFirst = 0xFF61;
constexpr char16_t kHalfKanaLast = 0xFF9F;
constexpr char16_t kHalfVoicedMark = 0xFF9E;
constexpr char16_t kHalfSemiVoicedMark = 0xFF9F;

// The full-width currency and sign forms and their ordinary characters.
constexpr std::pair<char16_t, char16_t> kSignForms[] = {
    {0xFFE0, 0x00A2}, {0xFFE1, 0x00A3}, {0xFFE2, 0x00AC}, {0xFFE3, 0x00AF},
    {0xFFE4, 0x00A6}, {0xFFE5, 0x00A5}, {0xFFE6, 0x20A9},
};

// Half-width forms of a few box and arrow characters and their ordinary (full-width) ones.
constexpr std::pair<char16_t, char16_t> kHalfForms[] = {
    {0xFFE8, 0x2502}, {0xFFE9, 0x2190}, {0xFFEA, 0x2191}, {0xFFEB, 0x2192},
    {0xFFEC, 0x2193}, {0xFFED, 0x25A0}, {0xFFEE, 0x25CB},
};

// The katakana tables, built once from the encoding subsystem's JIS tables so the two never
// disagree about a kana.
struct TKanaTables
{
    // Indexed by the unit minus U+FF61, so U+FF76 is entry 21; the 63 entries include the two
    // voicing marks.
    char16_t Full[kHalfKanaLast - kHalfKanaFirst + 1] = {}; // plain full-width form
    QHash<char16_t, char16_t> Voiced;                       // half kana -> voiced full
    QHash<char16_t, char16_t> SemiVoiced;                   // half kana -> semi-voiced full
    QHash<char16_t, QString> ToHalf;                        // full form -> 1 or 2 half units
};

char16_t JisToUnicode(std::int32_t jis)
{
    // Setting the high bit of both bytes turns a JIS code into the EUC code the table is looked up
    // by: 0x2522 becomes 0xA5A2.
    return char16_t(CodeTableLookup(EucToUnicodeTable, jis | 0x8080));
}

const TKanaTables& KanaTables()
{
    static TKanaTables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        // Has to come before the first JisToUnicode, which reads these tables. Threads arriving
        // during the build wait in call_once, so none sees half-filled maps.
        InitEncodingTables();
        for (int k = 0; k <= kHalfKanaLast - kHalfKanaFirst; ++k) {
            const char16_t half = char16_t(kHalfKanaFirst + k);
            const char16_t full = JisToUnicode(KanaWidthTable[k]);
            tables.Full[k] = full;
            if (full && !tables.ToHalf.contains(full))
                tables.ToHalf.insert(full, QString(QChar(half)));
        }
        // The voicing maps are keyed by the 7-bit JIS X 0201 code: U+FF61 is 0x21.
        for (const auto& [code, jis] : DakutenKanaMap()) {
            // Code 0x36 gives U+FF76; its voiced form U+30AC then narrows to the two units U+FF76
            // U+FF9E.
            const char16_t half = char16_t(code + 0xFF40);
            const char16_t full = JisToUnicode(jis);
            tables.Voiced.insert(half, full);
            tables.ToHalf.insert(full, QString(QChar(half)) + QChar(kHalfVoicedMark));
        }
        for (const auto& [code, jis] : HandakutenKanaMap()) {
            const char16_t half = char16_t(code + 0xFF40);
            const char16_t full = JisToUnicode(jis);
            tables.SemiVoiced.insert(half, full);
            tables.ToHalf.insert(full, QString(QChar(half)) + QChar(kHalfSemiVoicedMark));
        }
    });
    return tables;
}

bool IsHalfKana(char16_t c)
{
    return c >= kHalfKanaFirst && c <= kHalfKanaLast;
}

// The two scripts lie 0x60 apart, so U+3042 and U+30A2 swap. Units outside the tested ranges stay,
// among them the long vowel mark U+30FC and all half-width katakana.
QString KanaCase(const QString& text, bool toKatakana)
{
    QString out = text;
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        if (toKatakana) {
            if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E)
                ch = QChar(char16_t(c + 0x60));
        } else if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE) {
            ch = QChar(char16_t(c - 0x60));
        }
    }
    return out;
}

QString Widen(const QString& text)
{
    const TKanaTables& tables = KanaTables();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x21 && c <= 0x7E) {
            out += QChar(char16_t(c + 0xFEE0));
        } else if (c == u' ') {
            out += QChar(char16_t(0x3000));
        } else if (IsHalfKana(c)) {
            // A mark is consumed together with its kana only when that kana has such a voiced
            // form: U+FF76 U+FF9E becomes the single U+30AC. Otherwise the kana is widened alone
            // and the mark takes its own turn in the loop. At the end of the text the 0 matches
            // neither mark.
            const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
            if (next == kHalfVoicedMark && tables.Voiced.contains(c)) {
                out += QChar(tables.Voiced.value(c));
                ++i;
            } else if (next == kHalfSemiVoicedMark && tables.SemiVoiced.contains(c)) {
                out += QChar(tables.SemiVoiced.value(c));
                ++i;
            } else {
                out += QChar(tables.Full[c - kHalfKanaFirst]);
            }
        } else {
            // Both loops compare the original unit, not the mapped one, so a replacement is never
            // mapped a second time.
            char16_t mapped = c;
            for (const auto& [wide, narrow] : kSignForms)
                if (c == narrow)
                    mapped = wide;
            for (const auto& [narrow, wide] : kHalfForms)
                if (c == narrow)
                    mapped = wide;
            out += QChar(mapped);
        }
    }
    return out;
}

QString Narrow(const QString& text)
{
    const TKanaTables& tables = KanaTables();
    QString out;
    // Only a starting size: a voiced kana yields two units, so the result can outgrow the text.
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0xFF01 && c <= 0xFF5E) {
            out += QChar(char16_t(c - 0xFEE0));
        } else if (c == 0x3000) {
            out += QLatin1Char(' ');
        } else if (const auto it = tables.ToHalf.constFind(c); it != tables.ToHalf.constEnd()) {
            out += it.value();
        } else {
            char16_t mapped = c;
            for (const auto& [wide, narrow] : kSignForms)
                if (c == wide)
                    mapped = narrow;
            for (const auto& [narrow, wide] : kHalfForms)
                if (c == wide)
                    mapped = narrow;
            out += QChar(mapped);
        }
    }
    return out;
}

const QString kKeptKana = QStringLiteral(
    "～ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    "ハヒフヘホマミムメモヤユヨラリルレロワヲンァィゥェォャュョッ、。ー「」");

} // namespace

QString MapString(const QString& text, unsigned flags)
{
    constexpr unsigned kKnown = LCMAP_HIRAGANA | LCMAP_KATAKANA | LCMAP_HALFWIDTH | LCMAP_FULLWIDTH;
    const bool hiragana = flags & LCMAP_HIRAGANA;
    const bool katakana = flags & LCMAP_KATAKANA;
    const bool half = flags & LCMAP_HALFWIDTH;
    const bool full = flags & LCMAP_FULLWIDTH;
    if (flags == 0 || (flags & ~kKnown) || (hiragana && katakana) || (half && full))
        return QString();
    QString out = text;
    // Kana go first so that hiragana, which have no half-width form here, can become half-width
    // katakana when both flags are set. In turn, half-width katakana with the hiragana and
    // full-width flags end as full-width katakana, since KanaCase passes them by.
    if (hiragana || katakana)
        out = KanaCase(out, katakana);
    if (half)
        out = Narrow(out);
    else if (full)
        out = Widen(out);
    return out;
}

QString ToFullWidth(const QString& text)
{
    return MapString(text, LCMAP_FULLWIDTH);
}

QString ToKatakana(const QString& text)
{
    return MapString(text, LCMAP_KATAKANA);
}

QString ToHiragana(const QString& text)
{
    return MapString(text, LCMAP_HIRAGANA);
}

QString ToHalfWidthExcept(const QString& text, const TStringList* protectedStrings,
                          const QString& protectedChars)
{
    QString work = text;
    const auto listMark = [](int i) { return QStringLiteral("\\exceptListNo%1\\").arg(i); };
    const auto charMark = [](qsizetype i) { return QStringLiteral("\\exceptStNo%1\\").arg(i); };
    const int entries = protectedStrings ? protectedStrings->Count() : 0;
    // List entries go before single characters, so a protected string is set aside whole even when
    // it contains protected characters. Skipped empty entries still use up their index, which
    // keeps the numbers equal in the restoring loop.
    for (int i = 0; i < entries; ++i)
        if (!protectedStrings->Strings(i).isEmpty())
            work.replace(protectedStrings->Strings(i), listMark(i));
    for (qsizetype i = 0; i < protectedChars.size(); ++i)
        work.replace(protectedChars[i], charMark(i + 1));
    work = MapString(work, LCMAP_HALFWIDTH);
    for (int i = 0; i < entries; ++i)
        if (!protectedStrings->Strings(i).isEmpty())
            work.replace(listMark(i), protectedStrings->Strings(i));
    for (qsizetype i = 0; i < protectedChars.size(); ++i)
        work.replace(charMark(i + 1), QString(protectedChars[i]));
    return work;
}

QString ToHalfWidthKeepKana(const QString& text)
{
    return ToHalfWidthExcept(text, nullptr, kKeptKana);
}

QString HalfKanaToFullWidth(const QString& text)
{
    QString out;
    qsizetype start = 0;
    // Here start is the beginning of the pending kana run. In "a", U+FF76, U+FF9E, "b" the run is
    // held until "b" arrives, then widened as one piece; unit by unit, the mark could not join its
    // kana.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsHalfKana(text[i].unicode()))
            continue;
        if (start < i)
            out += ToFullWidth(text.mid(start, i - start));
        out += text[i];
        start = i + 1;
    }
    // A run that reaches the end of the text has no following character to flush it.
    if (start < text.size())
        out += ToFullWidth(text.mid(start));
    return out;
}
