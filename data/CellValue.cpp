#include "data/CellValue.h"

#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/Equation.h"
#include "data/FileFormat.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"

#include <type_traits>

namespace {

double TimeValue(QString text, double fallback)
{
    // A fraction of one or two digits (or none) after the seconds means milliseconds, so
    // "56.5" is 500 ms: pad it to three digits before the conversion reads it.
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0) {
        const qsizetype after = text.size() - dot - 1;
        if (after < 3)
            text.append(QString(3 - after, u'0'));
    }
    TDateTime value = 0;
    return TryStrToDateTime(text, value, FormatSettings) ? value : fallback;
}

// Reads `count` digits from pos (count 0: one or two), advancing pos; -1 when they are not there.
int ReadDigits(QStringView t, qsizetype& pos, int count)
{
    const int least = count == 0 ? 1 : count;
    const int most = count == 0 ? 2 : count;
    int value = 0;
    int n = 0;
    while (n < most && pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 0x80) {
        value = value * 10 + (t[pos].unicode() - u'0');
        ++pos;
        ++n;
    }
    return n >= least ? value : -1;
}

enum class IsoForm
{
    None,    // not written in the ISO 8601 form
    Invalid, // written in it, but no date of the calendar (2024-13-01)
    Valid,
};

// The ISO 8601 forms that loggers and other programs write whatever the locale: "2024-03-15",
// "2024-03-15 13:30", "2024-03-15T13:30:00" and "2024-03-15 13:30:00.250" (a fraction of any
// length, read to the millisecond). Blanks around the text are allowed, as around any number.
IsoForm ReadIsoDateTime(QStringView text, double& value)
{
    const QStringView t = text.trimmed();
    qsizetype pos = 0;
    const int year = ReadDigits(t, pos, 4);
    if (year < 0 || pos >= t.size() || t[pos] != u'-')
        return IsoForm::None;
    ++pos;
    const int month = ReadDigits(t, pos, 0);
    if (month < 0 || pos >= t.size() || t[pos] != u'-')
        return IsoForm::None;
    ++pos;
    const int day = ReadDigits(t, pos, 0);
    if (day < 0)
        return IsoForm::None;
    TDateTime date = 0;
    TDateTime time = 0;
    if (pos < t.size()) {
        if (t[pos] != u'T' && t[pos] != u' ')
            return IsoForm::None;
        ++pos;
        const int hour = ReadDigits(t, pos, 0);
        if (hour < 0 || pos >= t.size() || t[pos] != u':')
            return IsoForm::None;
        ++pos;
        const int minute = ReadDigits(t, pos, 2);
        if (minute < 0)
            return IsoForm::None;
        int second = 0;
        int msec = 0;
        if (pos < t.size() && t[pos] == u':') {
            ++pos;
            second = ReadDigits(t, pos, 2);
            if (second < 0)
                return IsoForm::None;
            if (pos < t.size() && (t[pos] == u'.' || t[pos] == u',')) {
                ++pos;
                int scale = 100;
                const qsizetype first = pos;
                for (; pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 0x80; ++pos) {
                    msec += (t[pos].unicode() - u'0') * scale;
                    scale /= 10;
                }
                if (pos == first)
                    return IsoForm::None;
            }
        }
        if (pos != t.size())
            return IsoForm::None;
        if (!TryEncodeTime(hour, minute, second, msec, time))
            return IsoForm::Invalid;
    }
    if (!TryEncodeDate(year, month, day, date))
        return IsoForm::Invalid;
    value = ComposeDateTime(date, time);
    return IsoForm::Valid;
}

// Three numbers joined by "/": a date in some order, never a quotient.
bool IsSlashDate(QStringView text)
{
    const QStringView t = text.trimmed();
    int parts = 1;
    bool digits = false;
    for (const QChar c : t) {
        if (c == u'/') {
            if (!digits)
                return false;
            ++parts;
            digits = false;
        } else if (c.isDigit() && c.unicode() < 0x80) {
            digits = true;
        } else {
            return false;
        }
    }
    return parts == 3 && digits;
}

double Evaluate(const QString& text, double fallback)
{
    if (EvaluateEquation == nullptr)
        return fallback;
    return EvaluateEquation(reinterpret_cast<const char16_t*>(text.utf16()), fallback);
}

} // namespace

namespace {

// Which of the two marks of a time or a date the text holds; a ":" decides at once.
template <typename View> void FindMarks(View text, bool& colon, bool& slash)
{
    colon = slash = false;
    for (const auto c : text) {
        if (c == u':') {
            colon = true;
            return;
        }
        if (c == u'/')
            slash = true;
    }
}

} // namespace

double StrToValue(QStringView text, double fallback)
{
    bool colon, slash;
    FindMarks(text, colon, slash);
    double iso = 0;
    if (colon) {
        switch (ReadIsoDateTime(text, iso)) {
        case IsoForm::Valid:
            return iso;
        case IsoForm::Invalid:
            return fallback;
        case IsoForm::None:
            return TimeValue(text.toString(), fallback);
        }
    }
    if (slash) {
        TDateTime value = 0;
        if (TryStrToDateTime(text.toString(), value, FormatSettings))
            return value;
        // A date written in another order than the locale's ("1/31/2024" where dates read
        // year/month/day) is not a value here, and surely not 1 / 31 / 2024.
        if (IsSlashDate(text))
            return fallback;
    }
    double number = 0;
    if (TryStrToFloat(text, number, FormatSettings.DecimalSeparator))
        return number;
    // "2024-03-15" is a date, not 2024 - 3 - 15.
    switch (ReadIsoDateTime(text, iso)) {
    case IsoForm::Valid:
        return iso;
    case IsoForm::Invalid:
        return fallback;
    case IsoForm::None:
        break;
    }
    return Evaluate(text.toString(), fallback);
}

double StrToValue(QLatin1StringView text, double fallback)
{
    bool colon, slash;
    FindMarks(text, colon, slash);
    const char16_t separator = FormatSettings.DecimalSeparator.unicode();
    if (colon || slash || separator > 0x7F)
        return StrToValue(QString(text), fallback);
    // The common case: a plain number read straight from the bytes.
    double number = 0;
    if (TryStrToFloat(text.data(), text.data() + text.size(), number, static_cast<char>(separator)))
        return number;
    return StrToValue(QString(text), fallback);
}

double StrToValue(const QString& text, double fallback)
{
    return StrToValue(QStringView(text), fallback);
}

bool PickColumns(const double* source, int sourceCount, double* target, int targetCount, const int* picks)
{
    int valid = 0;
    for (int k = 0; k < targetCount; ++k) {
        if (picks[k] >= 0 && picks[k] < sourceCount) {
            target[k] = source[picks[k]];
            if (IsValidValue(target[k]))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}

bool ParseCellRow(const TStringList& cells, double* target, int targetCount, const int* picks)
{
    int valid = 0;
    for (int k = 0; k < targetCount; ++k) {
        if (picks[k] >= 0 && picks[k] < cells.Count()) {
            target[k] = StrToValue(cells.Strings(picks[k]), MissingValue);
            if (IsValidValue(target[k]))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}

namespace {

template <typename View>
bool ParseFixedFields(View line, double* target, int targetCount, const int* starts, const int* ends)
{
    if (line.isEmpty())
        return false;
    if (const TDataFileFormat* format = ProjectDataFileFormat()) {
        if (format->SkipChar.contains(QChar(line.front())))
            return false;
    }
    int valid = 0;
    for (int k = 0; k < targetCount; ++k) {
        // A field that starts inside the line is read up to the line's end: a header's last
        // bracket often lies beyond shorter data lines.
        if (starts[k] < line.size()) {
            const qsizetype length = ends[k] >= starts[k] ? ends[k] - starts[k] + 1 : 0;
            target[k] = StrToValue(line.mid(starts[k], length), MissingValue);
            if (IsValidValue(target[k]))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}

} // namespace

bool ParseFixedRow(QAnyStringView line, double* target, int targetCount, const int* starts, const int* ends)
{
    return line.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>) {
            return ParseFixedFields(view, target, targetCount, starts, ends);
        } else {
            // UTF-8 text counts characters, not bytes.
            const QString text = view.toString();
            return ParseFixedFields(QStringView(text), target, targetCount, starts, ends);
        }
    });
}
