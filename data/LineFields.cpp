/*
 * Cuts a data line into fields kept as start and length pairs, then turns chosen fields into
 * doubles. Split points these spans into the caller's line; when it returns false, Adopt can fill
 * the same object from a list instead. Both set the storage kind, which Field and ParseRow later
 * use to decide where a cell's characters lie, so one of them must succeed first. ParseRow passes
 * each picked cell to CellValue, which tries a plain number, then the texts kept in the evaluated
 * store, and last FileCellValue.
 */
#include "data/LineFields.h"

#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Blanks of the comma-text rule: every control character and the space, but not code 0.
template <typename Char> bool IsListBlank(Char c)
{
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    return u >= 1 && u <= 32;
}

} // namespace

// Spans are offsets from `text`, so nothing is copied. A false return can come after some fields
// were already pushed, so the spans count only when the result is true.
template <typename Char>
bool TLineFields::SplitChars(const Char* text, qsizetype size, TDataFileType type, std::size_t maxFields)
{
    m_spans.clear();
    // No field is wanted, so the line is not scanned, even for quotes; only the type decides the
    // answer. The checks below run after a push and would miss a limit of 0.
    if (maxFields == 0)
        return type == DataFileTypes::Comma || type == DataFileTypes::Tab || type == DataFileTypes::Book ||
               type == DataFileTypes::Space;
    if (type == DataFileTypes::Comma || type == DataFileTypes::Tab) {
        // Every delimiter ends a field; a field wrapped in quotes would be unwrapped by the
        // list splitter, so any quote sends the line there. A quote only matters at the start
        // of a field, so fields after the last one kept cannot change the kept ones.
        const Char delimiter = type == DataFileTypes::Comma ? Char(',') : Char('\t');
        qsizetype start = 0;
        qsizetype i = 0;
        if constexpr (sizeof(Char) == 1) {
            // A line's bytes are looked at eight at a time, stopping only at a delimiter or a
            // quote: the cut costs little beside the cells' conversion.
            constexpr std::uint64_t Ones = 0x0101010101010101ULL;
            constexpr std::uint64_t Lows = 0x7F7F7F7F7F7F7F7FULL;
            // Gives 0x80 in each byte of w that is 0, and 0 in each other byte. The largest sum in
            // a byte is 0x7F + 0x7F = 0xFE, so no carry reaches the next byte and there are no
            // false hits. A byte 0 gives ~0x7F = 0x80; a byte 0x80 gives ~0xFF = 0.
            const auto zeroBytes = [](std::uint64_t w) { return ~(((w & Lows) + Lows) | w | Lows); };
            const std::uint64_t delimiters = Ones * static_cast<unsigned char>(delimiter);
            const std::uint64_t quotes = Ones * static_cast<unsigned char>('"');
            for (; i + 8 <= size; i += 8) {
                std::uint64_t w;
                std::memcpy(&w, text + i, 8);
                // XOR turns the bytes equal to the delimiter or the quote into 0, so one word
                // marks both.
                std::uint64_t hits = zeroBytes(w ^ delimiters) | zeroBytes(w ^ quotes);
                while (hits != 0) {
                    // The lowest set bit is the earliest character, given that the first byte
                    // loaded is the lowest one (little-endian). A hit in byte 2 sets bit 23, and
                    // 23 / 8 = 2.
                    const qsizetype at = i + __builtin_ctzll(hits) / 8;
                    if (text[at] == Char('"'))
                        return false;
                    m_spans.push_back({start, at - start});
                    if (m_spans.size() == maxFields)
                        return true;
                    start = at + 1;
                    // Drops the lowest hit, so hits are handled in text order and a quote behind
                    // the last kept field is not reached.
                    hits &= hits - 1;
                }
            }
        }
        // Takes the last 0 to 7 bytes of a byte line, or the whole of a UTF-16 line. `start`
        // carries over, as a field may begin in an earlier word.
        for (; i < size; ++i) {
            const Char c = text[i];
            if (c == delimiter) {
                m_spans.push_back({start, i - start});
                if (m_spans.size() == maxFields)
                    return true;
                start = i + 1;
            } else if (c == Char('"')) {
                return false;
            }
        }
        // What follows the last delimiter is a field even when empty: "a," gives {0,1} and {2,0},
        // and an empty line gives one empty field.
        m_spans.push_back({start, size - start});
        return true;
    }

    if (type == DataFileTypes::Book || type == DataFileTypes::Space) {
        // Comma text: fields end at a comma or a run of blanks, a comma right after blanks
        // belongs to them, a comma at the very end adds an empty field, and code 0 ends the
        // text.
        const auto ends = [&](qsizetype p) { return p >= size || text[p] == Char(0); };
        qsizetype pos = 0;
        // Leading blanks open no field, so a blank or empty line gives no fields and still
        // succeeds, unlike the comma and tab types.
        while (!ends(pos) && IsListBlank(text[pos]))
            ++pos;
        while (!ends(pos)) {
            const qsizetype start = pos;
            for (; !ends(pos); ++pos) {
                const Char c = text[pos];
                if (c == Char(',') || IsListBlank(c))
                    break;
                if (c == Char('"'))
                    return false;
            }
            m_spans.push_back({start, pos - start});
            if (m_spans.size() == maxFields)
                return true;
            while (!ends(pos) && IsListBlank(text[pos]))
                ++pos;
            // One comma at most is consumed per field, so "a , b" gives two fields while "a,,b"
            // gives three, the middle one empty.
            if (!ends(pos) && text[pos] == Char(',')) {
                // "a," gets an empty second field, but "a, " does not, as the comma is not the
                // last character there. The limit was checked just above, so this extra field
                // cannot exceed it.
                if (ends(pos + 1))
                    m_spans.push_back({pos, 0});
                ++pos;
                while (!ends(pos) && IsListBlank(text[pos]))
                    ++pos;
            }
        }
        return true;
    }
    return false;
}

bool TLineFields::Split(QAnyStringView line, TDataFileType type, int maxFields)
{
    // Only the pointer is kept: the line's characters must outlive each later Field or ParseRow
    // call.
    m_text = line.data();
    // A negative limit counts as 0; cast directly, it would become a huge one.
    const std::size_t most = static_cast<std::size_t>(std::max(maxFields, 0));
    return line.visit([&](auto view) -> bool {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            m_kind = TKind::Latin1;
            return SplitChars(view.data(), view.size(), type, most);
        } else if constexpr (std::is_same_v<View, QStringView>) {
            m_kind = TKind::Utf16;
            return SplitChars(view.utf16(), view.size(), type, most);
        } else {
            return false;
        }
    });
}

void TLineFields::Adopt(const TStringList& list)
{
    m_kind = TKind::Owned;
    m_text = nullptr;
    m_spans.clear();
    m_owned.clear();
    m_owned.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        m_owned.push_back(list.Strings(i));
        // The span keeps Count() right and in step with m_owned; Field and ParseRow read the text
        // from m_owned itself.
        m_spans.push_back({0, m_owned.back().size()});
    }
}

// The index must lie in 0 to Count() - 1; unlike ParseRow's picks, it is not checked here.
QAnyStringView TLineFields::Field(int index) const
{
    const auto i = static_cast<std::size_t>(index);
    const TSpan span = m_spans[i];
    switch (m_kind) {
    case TKind::Latin1:
        return QLatin1StringView(static_cast<const char*>(m_text) + span.Start, span.Length);
    case TKind::Utf16:
        return QStringView(static_cast<const char16_t*>(m_text) + span.Start, span.Length);
    case TKind::Owned:
        break;
    }
    return QAnyStringView(m_owned[i]);
}

double CellValue(QStringView cell, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated)
{
    // A plain number never holds ":" or "/", so when it converts, StrToValue would have
    // reached the same conversion; only a separator that is itself ":" or "/" rules that out.
    const QChar separator = FormatSettings.DecimalSeparator;
    if (separator != u':' && separator != u'/') {
        double value = 0;
        if (TryStrToFloat(cell, value, separator))
            return FileNumber(value);
    }
    if (evaluated != nullptr && !evaluated->IsEmpty()) {
        if (const double* kept = evaluated->Find(cell, MissingValue, evaluate))
            return *kept;
    }
    return FileCellValue(cell, evaluate, evaluated);
}

double CellValue(QLatin1StringView cell, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated)
{
    const char16_t separator = FormatSettings.DecimalSeparator.unicode();
    // A separator above 0x7F does not fit the one-byte conversion: the cast to char would change
    // it. Such cells go on to the steps below.
    if (separator != u':' && separator != u'/' && separator <= 0x7F) {
        double value = 0;
        if (TryStrToFloat(cell.data(), cell.data() + cell.size(), value, static_cast<char>(separator)))
            return FileNumber(value);
    }
    // A name column read as values: its few texts are looked up before the date and time
    // forms are tried on them.
    if (evaluated != nullptr && !evaluated->IsEmpty()) {
        if (const double* kept = evaluated->Find(cell, MissingValue, evaluate))
            return *kept;
    }
    return FileCellValue(cell, evaluate, evaluated);
}

double CellValue(QAnyStringView cell, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated)
{
    return cell.visit([evaluate, evaluated](auto view) -> double {
        using View = decltype(view);
        // Other encodings are converted to a temporary QString, which lives until the call that
        // views it has returned.
        if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>)
            return CellValue(view, evaluate, evaluated);
        else
            return FileCellValue(QStringView(view.toString()), evaluate, evaluated);
    });
}

template <typename Char, typename Convert>
bool TLineFields::ParseChars(const Char* text, double* target, int targetCount, const int* picks,
                             double limit, Convert convert) const
{
    int valid = 0;
    const int count = Count();
    for (int k = 0; k < targetCount; ++k) {
        const int pick = picks[k];
        // A pick past the end is normal for a short line, or for one cut with a smaller maxFields.
        if (pick >= 0 && pick < count) {
            const TSpan span = m_spans[static_cast<std::size_t>(pick)];
            const double v = convert(text + span.Start, span.Length);
            target[k] = v;
            if (IsValidValue(v, limit))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}

// The kind is examined once per row, not per cell. Every target is written even when the result is
// false. With picks {2, -1, 0}, the line "1,2,3" gives 3, MissingValue and 1.
bool TLineFields::ParseRow(double* target, int targetCount, const int* picks, double limit,
                           TEvaluateEquation evaluate, TEvaluatedTexts* evaluated) const
{
    switch (m_kind) {
    case TKind::Latin1:
        return ParseChars(
            static_cast<const char*>(m_text), target, targetCount, picks, limit,
            [evaluate, evaluated](const char* p, qsizetype n) {
                return CellValue(QLatin1StringView(p, n), evaluate, evaluated);
            });
    case TKind::Utf16:
        return ParseChars(
            static_cast<const char16_t*>(m_text), target, targetCount, picks, limit,
            [evaluate, evaluated](const char16_t* p, qsizetype n) {
                return CellValue(QStringView(p, n), evaluate, evaluated);
            });
    case TKind::Owned:
        break;
    }
    // Same rules as ParseChars, but each adopted cell is a string of its own, so there is no
    // common text to offset into.
    int valid = 0;
    const int count = Count();
    for (int k = 0; k < targetCount; ++k) {
        const int pick = picks[k];
        if (pick >= 0 && pick < count) {
            target[k] = CellValue(QStringView(m_owned[static_cast<std::size_t>(pick)]), evaluate, evaluated);
            if (IsValidValue(target[k], limit))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}

bool ParseFieldRow(const TLineFields& fields, double* target, int targetCount, const int* picks, double limit,
                   TEvaluateEquation evaluate, TEvaluatedTexts* evaluated)
{
    return fields.ParseRow(target, targetCount, picks, limit, evaluate, evaluated);
}
