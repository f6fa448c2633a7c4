#include "scale/rows/AxisRows.h"

#include "data/CellValue.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "scale/NiceRange.h"

#include <cmath>

namespace {

QString Cell(const TStringList& row, int col)
{
    return col < row.Count() ? row.Strings(col) : QString();
}

void SetCell(TStringList& row, int col, const QString& text)
{
    while (row.Count() <= col) {
        row.Add(QString());
    }
    row.SetStrings(col, text);
}

// A strict integer cell; false names the cell in *message.
bool IntegerCell(const TStringList& row, int col, const char* name, int& value, QString* message)
{
    if (TryStrToInt(Cell(row, col), value)) {
        return true;
    }
    if (message) {
        *message =
            QStringLiteral("Axis \"%1\": the %2 cell \"%3\" is not an integer.")
                .arg(Cell(row, TAxisRow::Title).trimmed(), QLatin1String(name), Cell(row, col).trimmed());
    }
    return false;
}

} // namespace

QString RangeEndText(double value, double pitch)
{
    // Fifteen digits are the cells' usual form; an end they would move by a noticeable part of
    // a step (microsecond epoch times, a fraction of a millisecond of a date-time) takes the
    // digits it needs to read back where it was chosen.
    const double tolerance = std::fabs(pitch) * 1e-4;
    QString text = FloatToStr(value);
    for (int digits = 16; digits <= 17; ++digits) {
        double back = 0;
        if (TryStrToFloat(text, back) && (back == value || std::fabs(back - value) <= tolerance))
            break;
        text = FloatToStrF(value, ffGeneral, digits, 0);
    }
    return text;
}

bool ReadAxisRow(TDrawAxis& axis, const TStringList& row, const TDrawAxis* yAxis)
{
    TAxisRowValues v;
    v.Title = Cell(row, TAxisRow::Title);
    v.Factor = StrToValue(Cell(row, TAxisRow::Factor), 1);
    v.Offset = StrToValue(Cell(row, TAxisRow::Offset), 0);
    v.Max = StrToValue(Cell(row, TAxisRow::Max), MissingValue);
    v.Min = StrToValue(Cell(row, TAxisRow::Min), MissingValue);
    v.Pitch = StrToValue(Cell(row, TAxisRow::Pitch), MissingValue);
    v.SubCount = StrToIntDef(Cell(row, TAxisRow::SubCount), 5);
    v.Kind = StrToIntDef(Cell(row, TAxisRow::Kind), 0);
    v.MeanCount = StrToIntDef(Cell(row, TAxisRow::MeanCount), 0);
    return ReadAxisRow(axis, v, yAxis);
}

bool NiceAxisRange(TStringList& row, int intervals, bool linked, int linkedSubCount, double dataMin,
                   double dataMax, QString* message)
{
    if (message) {
        message->clear();
    }
    TNiceRangeCells cells;
    if (!IntegerCell(row, TAxisRow::Kind, "kind", cells.Kind, message) ||
        !IntegerCell(row, TAxisRow::AutoFlags, "automatic-range", cells.AutoFlags, message) ||
        !IntegerCell(row, TAxisRow::SubCount, "sub-division", cells.SubCount, message)) {
        return false;
    }
    cells.Min = StrToValue(Cell(row, TAxisRow::Min), 0);
    cells.Max = StrToValue(Cell(row, TAxisRow::Max), 0);
    cells.Pitch = StrToValue(Cell(row, TAxisRow::Pitch), 0);

    TNiceRangeRequest request;
    request.Intervals = intervals;
    request.Linked = linked;
    request.LinkedSubCount = linkedSubCount;
    request.DataMin = dataMin;
    request.DataMax = dataMax;
    request.InvalidValueCheck = InvalidValueCheck();
    TNiceRangeResult result;
    const TNiceRangeStatus status = NiceRange(cells, request, result);
    if (status != TNiceRangeStatus::Ok) {
        if (message) {
            const QString title = Cell(row, TAxisRow::Title).trimmed();
            if (status == TNiceRangeStatus::OutOfCalendar) {
                *message = QStringLiteral("Axis \"%1\": the time range reaches beyond the years 1 to 9999.")
                               .arg(title);
            } else if (status == TNiceRangeStatus::NoPitch) {
                *message = QStringLiteral("Axis \"%1\": no pitch fits the range.").arg(title);
            }
        }
        return false;
    }
    if (result.WritePitch) {
        SetCell(row, TAxisRow::Pitch, FloatToStr(result.Pitch));
    }
    if (result.WriteMin) {
        SetCell(row, TAxisRow::Min, RangeEndText(result.Min, result.Pitch));
    }
    if (result.WriteMax) {
        SetCell(row, TAxisRow::Max, RangeEndText(result.Max, result.Pitch));
    }
    if (result.WriteSubCount) {
        SetCell(row, TAxisRow::SubCount, IntToStr(result.SubCount));
    }
    return true;
}

bool TransformValue(const TDrawAxis& axis, double& value)
{
    return TransformValue(axis, value, InvalidValueCheck());
}
