#include "data/LineFields.h"

#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"

#include <type_traits>

namespace {

// Blanks of the comma-text rule: every control character and the space, but not code 0.
template <typename Char> bool IsListBlank(Char c)
{
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    return u >= 1 && u <= 32;
}

} // namespace

template <typename Char> bool TLineFields::SplitChars(const Char* text, qsizetype size, TDataFileType type)
{
    m_spans.clear();
    if (type == DataFileTypes::Comma || type == DataFileTypes::Tab) {
        // Every delimiter ends a field; a field wrapped in quotes would be unwrapped by the
        // list splitter, so any quote sends the line there.
        const Char delimiter = type == DataFileTypes::Comma ? Char(',') : Char('\t');
        qsizetype start = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const Char c = text[i];
            if (c == delimiter) {
                m_spans.push_back({start, i - start});
                start = i + 1;
            } else if (c == Char('"')) {
                return false;
            }
        }
        m_spans.push_back({start, size - start});
        return true;
    }

    if (type == DataFileTypes::Book || type == DataFileTypes::Space) {
        // Comma text: fields end at a comma or a run of blanks, a comma right after blanks
        // belongs to them, a comma at the very end adds an empty field, and code 0 ends the
        // text.
        qsizetype n = size;
        for (qsizetype i = 0; i < size; ++i) {
            if (text[i] == Char('"'))
                return false;
            if (text[i] == Char(0)) {
                n = i;
                break;
            }
        }
        qsizetype pos = 0;
        while (pos < n && IsListBlank(text[pos]))
            ++pos;
        while (pos < n) {
            const qsizetype start = pos;
            while (pos < n && text[pos] != Char(',') && !IsListBlank(text[pos]))
                ++pos;
            m_spans.push_back({start, pos - start});
            while (pos < n && IsListBlank(text[pos]))
                ++pos;
            if (pos < n && text[pos] == Char(',')) {
                if (pos == n - 1)
                    m_spans.push_back({pos, 0});
                ++pos;
                while (pos < n && IsListBlank(text[pos]))
                    ++pos;
            }
        }
        return true;
    }
    return false;
}

bool TLineFields::Split(QAnyStringView line, TDataFileType type)
{
    m_text = line.data();
    return line.visit([&](auto view) -> bool {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            m_kind = TKind::Latin1;
            return SplitChars(view.data(), view.size(), type);
        } else if constexpr (std::is_same_v<View, QStringView>) {
            m_kind = TKind::Utf16;
            return SplitChars(view.utf16(), view.size(), type);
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
        m_spans.push_back({0, m_owned.back().size()});
    }
}

QAnyStringView TLineFields::Field(int index) const
{
    const auto i = static_cast<std::size_t>(index);
    const TSpan span = m_spans[i];
    switch (m_kind) {
    case TKind::Latin1: return QLatin1StringView(static_cast<const char*>(m_text) + span.Start, span.Length);
    case TKind::Utf16: return QStringView(static_cast<const char16_t*>(m_text) + span.Start, span.Length);
    case TKind::Owned: break;
    }
    return QAnyStringView(m_owned[i]);
}

double CellValue(QStringView cell)
{
    // A plain number never holds ":" or "/", so when it converts, StrToValue would have
    // reached the same conversion; only a separator that is itself ":" or "/" rules that out.
    const QChar separator = FormatSettings.DecimalSeparator;
    if (separator != u':' && separator != u'/') {
        double value = 0;
        if (TryStrToFloat(cell, value, separator))
            return value;
    }
    return StrToValue(cell, MissingValue);
}

double CellValue(QLatin1StringView cell)
{
    const char16_t separator = FormatSettings.DecimalSeparator.unicode();
    if (separator != u':' && separator != u'/' && separator <= 0x7F) {
        double value = 0;
        if (TryStrToFloat(cell.data(), cell.data() + cell.size(), value, static_cast<char>(separator)))
            return value;
    }
    return StrToValue(cell, MissingValue);
}

double CellValue(QAnyStringView cell)
{
    return cell.visit([](auto view) -> double {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>)
            return CellValue(view);
        else
            return StrToValue(view.toString(), MissingValue);
    });
}

bool ParseFieldRow(const TLineFields& fields, double* target, int targetCount, const int* picks)
{
    int valid = 0;
    const int count = fields.Count();
    for (int k = 0; k < targetCount; ++k) {
        const int pick = picks[k];
        if (pick >= 0 && pick < count) {
            target[k] = CellValue(fields.Field(pick));
            if (IsValidValue(target[k]))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}
