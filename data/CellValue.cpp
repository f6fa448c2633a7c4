#include "data/CellValue.h"

#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/Equation.h"
#include "data/FileFormat.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"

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

double StrToValue(QStringView text, double fallback)
{
    bool colon = false, slash = false;
    for (QChar c : text) {
        if (c == u':') {
            colon = true;
            break;
        }
        if (c == u'/')
            slash = true;
    }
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

double StrToValue(const QString& text, double fallback)
{
    return StrToValue(QStringView(text), fallback);
}

bool PickColumns(const double* source, int sourceCount, double* target, int targetCount, const int* picks)
{
    int valid = 0;
    for (int k = 0; k < targetCount; ++k) {
        if (picks[k] < sourceCount) {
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
        if (picks[k] < cells.Count()) {
            target[k] = StrToValue(cells.Strings(picks[k]), MissingValue);
            if (IsValidValue(target[k]))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}

bool ParseFixedRow(QStringView line, double* target, int targetCount, const int* starts, const int* ends)
{
    if (line.isEmpty())
        return false;
    if (const TDataFileFormat* format = ProjectDataFileFormat()) {
        if (format->SkipChar.contains(line.front()))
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
