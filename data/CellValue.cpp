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
    if (colon)
        return TimeValue(text.toString(), fallback);
    if (slash) {
        TDateTime value = 0;
        if (TryStrToDateTime(text.toString(), value, FormatSettings))
            return value;
    }
    double number = 0;
    if (TryStrToFloat(text, number, FormatSettings.DecimalSeparator))
        return number;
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
    return Evaluate(QString(text), fallback);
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
        if (ends[k] < line.size()) {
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
