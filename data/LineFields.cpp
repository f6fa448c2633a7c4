#include "data/LineFields.h"

#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"

namespace {

// Blanks of the comma-text rule: every control character and the space, but not code 0.
bool IsListBlank(char16_t c)
{
    return c >= 1 && c <= 32;
}

} // namespace

bool TLineFields::Split(QStringView line, TDataFileType type)
{
    m_fields.clear();
    const char16_t* text = line.utf16();
    const qsizetype size = line.size();

    if (type == DataFileTypes::Comma || type == DataFileTypes::Tab) {
        // Every delimiter ends a field; a field wrapped in quotes would be unwrapped by the
        // list splitter, so any quote sends the line there.
        const char16_t delimiter = type == DataFileTypes::Comma ? u',' : u'\t';
        qsizetype start = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = text[i];
            if (c == delimiter) {
                m_fields.emplace_back(text + start, i - start);
                start = i + 1;
            } else if (c == u'"') {
                return false;
            }
        }
        m_fields.emplace_back(text + start, size - start);
        return true;
    }

    if (type == DataFileTypes::Book || type == DataFileTypes::Space) {
        // Comma text: fields end at a comma or a run of blanks, a comma right after blanks
        // belongs to them, a comma at the very end adds an empty field, and code 0 ends the
        // text.
        qsizetype n = size;
        for (qsizetype i = 0; i < size; ++i) {
            if (text[i] == u'"')
                return false;
            if (text[i] == 0) {
                n = i;
                break;
            }
        }
        qsizetype pos = 0;
        while (pos < n && IsListBlank(text[pos]))
            ++pos;
        while (pos < n) {
            const qsizetype start = pos;
            while (pos < n && text[pos] != u',' && !IsListBlank(text[pos]))
                ++pos;
            m_fields.emplace_back(text + start, pos - start);
            while (pos < n && IsListBlank(text[pos]))
                ++pos;
            if (pos < n && text[pos] == u',') {
                if (pos == n - 1)
                    m_fields.emplace_back();
                ++pos;
                while (pos < n && IsListBlank(text[pos]))
                    ++pos;
            }
        }
        return true;
    }
    return false;
}

void TLineFields::Adopt(const TStringList& list)
{
    m_fields.clear();
    m_owned.clear();
    m_owned.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        m_owned.push_back(list.Strings(i));
    for (const QString& s : m_owned)
        m_fields.emplace_back(s);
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
