/*
 * Turns the cell texts of one axis-table row into numbers, has NiceRange choose a range from them,
 * and turns the chosen numbers back into text. The forms that take a bare row wrap it in a
 * TWorkingAxisRow and call the working forms, where a chosen number takes precedence over the text
 * of its cell. Choices therefore pass from NiceAxisRange to ReadAxisRow as doubles, without
 * rounding through text; WriteChosenCells makes the text at the end. AxisEndsRefusal stands apart
 * from this path and judges an edited row by its texts alone.
 */
#include "scale/rows/AxisRows.h"

#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "model/OneLineTitle.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "scale/NiceRange.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace {

// Only the upper end is checked: a short row reads as empty cells, but col must not be negative.
QString Cell(const TStringList& row, int col)
{
    return col < row.Count() ? row.Strings(col) : QString();
}

// Pads the row first, since a cell must exist before it is set: column 8 of a row with 3 cells
// adds six empty ones.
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
                .arg(OneLineTitle(Cell(row, TAxisRow::Title)), QLatin1String(name), Cell(row, col).trimmed());
    }
    return false;
}

// The axis as the user knows it: its title and the column it shows.
QString AxisName(const TStringList& row)
{
    const QString title = OneLineTitle(Cell(row, TAxisRow::Title));
    const QString column = QStringLiteral("column ") + Cell(row, TAxisRow::Tag).trimmed();
    // The two-argument arg fills both places in one pass, so a "%2" typed in a title stays as it
    // is.
    return title.isEmpty() ? column : QStringLiteral("\"%1\" (%2)").arg(title, column);
}

} // namespace

QString AxisEndsRefusal(const TStringList& before, const TStringList& after, TEvaluateEquation evaluate)
{
    bool changed = false;
    for (const int col : {TAxisRow::AutoFlags, TAxisRow::Max, TAxisRow::Min, TAxisRow::Pitch, TAxisRow::Kind})
        changed = changed || Cell(before, col) != Cell(after, col);
    int kind = 0;
    int flags = 0;
    // A kind or flags cell that is no integer gets no refusal here; NiceAxisRange names such a
    // cell in its own message.
    if (!changed || !TryStrToInt(Cell(after, TAxisRow::Kind), kind) ||
        !TryStrToInt(Cell(after, TAxisRow::AutoFlags), flags))
        return QString();
    // With NaN for an unreadable cell, the == and <= tests below are false and refuse nothing. The
    // != test on the pitch would be true, hence its isnan check.
    const double none = std::numeric_limits<double>::quiet_NaN();
    const auto value = [&](int col) { return StrToValue(Cell(after, col), none, evaluate); };
    const auto text = [&](int col) { return Cell(after, col).trimmed(); };
    const QString axis = QStringLiteral("Axis ") + AxisName(after);
    // A set bit means an automatic end, which the data will replace, so only ends with a clear bit
    // are judged.
    const bool fixedMin = !(flags & TAxisAuto::Min);
    const bool fixedMax = !(flags & TAxisAuto::Max);
    if (fixedMin && fixedMax && value(TAxisRow::Min) == value(TAxisRow::Max))
        return axis + QStringLiteral(": Min and Max are both %1; an axis needs two ends apart.").arg(text(TAxisRow::Min));
    // Ends a few units of a double's last place apart leave no room for a step: the range would
    // take them for one value and draw another range around it.
    if (fixedMin && fixedMax && EndsReadAsOne(value(TAxisRow::Min), value(TAxisRow::Max)))
        return axis + QStringLiteral(": Min %1 and Max %2 lie too close together for the axis to tell them apart; "
                                     "an axis needs two ends apart.")
                          .arg(text(TAxisRow::Min), text(TAxisRow::Max));
    if (kind != akLog)
        return QString();
    const double pitch = value(TAxisRow::Pitch);
    if (!(flags & TAxisAuto::Pitch) && !std::isnan(pitch) && pitch != 1)
        return axis + QStringLiteral(": a logarithmic axis steps by whole decades, so its Pitch is 1 (or Auto), "
                                     "not %1.")
                          .arg(text(TAxisRow::Pitch));
    // Min comes first, so when both fixed ends are 0 or below the message names Min.
    for (const auto& [fixed, col, name] : {std::tuple{fixedMin, int(TAxisRow::Min), "Min"},
                                           std::tuple{fixedMax, int(TAxisRow::Max), "Max"}}) {
        if (fixed && value(col) <= 0)
            return axis + QStringLiteral(": a logarithmic axis shows only values above 0, so its %1 cannot be %2.")
                              .arg(QLatin1String(name), text(col));
    }
    return QString();
}

QString RangeEndText(double value, double pitch)
{
    // Fifteen digits are the cells' usual form; an end they would move by a noticeable part of
    // a step (microsecond epoch times, a fraction of a millisecond of a date-time) takes the
    // digits it needs to read back where it was chosen.
    const double tolerance = std::fabs(pitch) * 1e-4;
    QString text = FloatToStr(value);
    // Each pass tests the text made before it: 15 digits, then 16; the 17-digit text needs no
    // test, as 17 digits identify a double. The sum 0.1 + 0.2 at pitch 0.1 has tolerance 0.00001
    // and stays "0.3"; at pitch 0 the tolerance is 0 and it takes all 17 digits.
    for (int digits = 16; digits <= 17; ++digits) {
        double back = 0;
        if (TryStrToFloat(text, back) && (back == value || std::fabs(back - value) <= tolerance))
            break;
        text = FloatToStrF(value, ffGeneral, digits, 0);
    }
    return text;
}

QString WorkingCellText(const TWorkingAxisRow& row, int col)
{
    const TAxisRowChoice& c = row.Chosen;
    if (col == TAxisRow::Min && c.Min)
        return RangeEndText(*c.Min, c.MinTextPitch);
    if (col == TAxisRow::Max && c.Max)
        return RangeEndText(*c.Max, c.MaxTextPitch);
    if (col == TAxisRow::Pitch && c.Pitch)
        return FloatToStr(*c.Pitch);
    if (col == TAxisRow::SubCount && c.SubCount)
        return IntToStr(*c.SubCount);
    return Cell(row.Cells, col);
}

void WriteChosenCells(const TAxisRowChoice& chosen, TStringList& row)
{
    // The working row has no cells of its own; that is harmless because write asks only for
    // columns that have a choice.
    const TWorkingAxisRow work{TStringList(), chosen};
    const auto write = [&](bool isChosen, int col) {
        if (isChosen)
            SetCell(row, col, WorkingCellText(work, col));
    };
    write(chosen.Pitch.has_value(), TAxisRow::Pitch);
    write(chosen.Min.has_value(), TAxisRow::Min);
    write(chosen.Max.has_value(), TAxisRow::Max);
    write(chosen.SubCount.has_value(), TAxisRow::SubCount);
}

bool NamesMoment(const QString& text)
{
    const QString trimmed = text.trimmed();
    double number = 0;
    // Plain numbers are ruled out first, because StrToValue reads them too and "5" would pass for
    // a moment.
    if (TryStrToFloat(QStringView(trimmed), number, FormatSettings.DecimalSeparator))
        return false;
    // Without an evaluator an expression falls back to NaN, so it does not count as a moment.
    return !std::isnan(StrToValue(trimmed, std::numeric_limits<double>::quiet_NaN(), nullptr));
}

double AxisEndValue(const QString& text, bool timeAxis, double fallback, TEvaluateEquation evaluate)
{
    const double value = StrToValue(text, fallback, evaluate);
    // Text that gives no value is not a moment either, so the fallback is returned without
    // conversion.
    return timeAxis && NamesMoment(text) ? ContinuousDays(value) : value;
}

bool ReadAxisRow(TDrawAxis& axis, const TStringList& row, const TDrawAxis* yAxis)
{
    return ReadAxisRow(axis, TWorkingAxisRow{row, {}}, yAxis);
}

bool ReadAxisRow(TDrawAxis& axis, const TWorkingAxisRow& row, const TDrawAxis* yAxis)
{
    const TStringList& cells = row.Cells;
    const TAxisRowChoice& chosen = row.Chosen;
    TAxisRowValues v;
    v.Title = Cell(cells, TAxisRow::Title);
    v.Factor = StrToValue(Cell(cells, TAxisRow::Factor), 1, row.Evaluate);
    v.Offset = StrToValue(Cell(cells, TAxisRow::Offset), 0, row.Evaluate);
    // The optional is tested, not its number, so a chosen 0 still wins over the cell.
    v.Max = chosen.Max ? *chosen.Max : StrToValue(Cell(cells, TAxisRow::Max), MissingValue, row.Evaluate);
    v.Min = chosen.Min ? *chosen.Min : StrToValue(Cell(cells, TAxisRow::Min), MissingValue, row.Evaluate);
    v.Pitch =
        chosen.Pitch ? *chosen.Pitch : StrToValue(Cell(cells, TAxisRow::Pitch), MissingValue, row.Evaluate);
    v.SubCount = chosen.SubCount ? *chosen.SubCount : StrToIntDef(Cell(cells, TAxisRow::SubCount), 5);
    v.Kind = StrToIntDef(Cell(cells, TAxisRow::Kind), 0);
    v.MeanCount = StrToIntDef(Cell(cells, TAxisRow::MeanCount), 0);
    return ReadAxisRow(axis, v, yAxis);
}

bool NiceAxisRange(TStringList& row, int intervals, bool linked, int linkedSubCount, double dataMin,
                   double dataMax, double invalidValueCheck, QString* message, const TDrawAxis* linkedY)
{
    TWorkingAxisRow work{row, {}};
    if (!NiceAxisRange(work, intervals, linked, linkedSubCount, dataMin, dataMax, invalidValueCheck, message,
                       linkedY))
        return false;
    // The choices were made on a copy, so the caller's row changes only here, after success.
    WriteChosenCells(work.Chosen, row);
    return true;
}

bool NiceAxisRange(TWorkingAxisRow& work, int intervals, bool linked, int linkedSubCount, double dataMin,
                   double dataMax, double invalidValueCheck, QString* message, const TDrawAxis* linkedY)
{
    // Cleared first so that an empty message after a failure means no reason was given;
    // AutoRangeAxis then supplies its own.
    if (message) {
        message->clear();
    }
    const TStringList& row = work.Cells;
    TAxisRowChoice& chosen = work.Chosen;
    TNiceRangeCells cells;
    if (!IntegerCell(row, TAxisRow::Kind, "kind", cells.Kind, message) ||
        !IntegerCell(row, TAxisRow::AutoFlags, "automatic-range", cells.AutoFlags, message)) {
        return false;
    }
    // Once a count is chosen its cell is not read, so a faulty text there no longer fails the
    // ranging.
    if (chosen.SubCount)
        cells.SubCount = *chosen.SubCount;
    else if (!IntegerCell(row, TAxisRow::SubCount, "sub-division", cells.SubCount, message))
        return false;
    // An unreadable end counts as 0 here, whereas ReadAxisRow gives it MissingValue.
    cells.Min = chosen.Min ? *chosen.Min : StrToValue(Cell(row, TAxisRow::Min), 0, work.Evaluate);
    cells.Max = chosen.Max ? *chosen.Max : StrToValue(Cell(row, TAxisRow::Max), 0, work.Evaluate);
    cells.Pitch = chosen.Pitch ? *chosen.Pitch : StrToValue(Cell(row, TAxisRow::Pitch), 0, work.Evaluate);

    TNiceRangeRequest request;
    request.Intervals = intervals;
    request.Linked = linked;
    request.LinkedSubCount = linkedSubCount;
    request.DataMin = dataMin;
    request.DataMax = dataMax;
    request.InvalidValueCheck = invalidValueCheck;
    request.LinkedY = linked ? linkedY : nullptr;
    TNiceRangeResult result;
    const TNiceRangeStatus status = NiceRange(cells, request, result);
    if (status != TNiceRangeStatus::Ok) {
        if (message) {
            const QString title = OneLineTitle(Cell(row, TAxisRow::Title));
            if (status == TNiceRangeStatus::OutOfCalendar) {
                *message = QStringLiteral("Axis \"%1\": the time range reaches beyond the years 1 to 9999.")
                               .arg(title);
            } else if (status == TNiceRangeStatus::NoPitch) {
                *message = QStringLiteral("Axis \"%1\": no pitch fits the range.").arg(title);
            }
        }
        // Leaves before any choice is stored, so those of an earlier ranging survive a failure.
        return false;
    }
    if (result.WritePitch) {
        chosen.Pitch = result.Pitch;
    }
    if (result.WriteMin) {
        chosen.Min = result.Min;
        // The end keeps the pitch of this ranging even when WritePitch is false, since
        // RangeEndText derives its tolerance from it.
        chosen.MinTextPitch = result.Pitch;
    }
    if (result.WriteMax) {
        chosen.Max = result.Max;
        chosen.MaxTextPitch = result.Pitch;
    }
    if (result.WriteSubCount) {
        chosen.SubCount = result.SubCount;
    }
    // Set on every success, unlike the optional choices above, so a flag from an earlier ranging
    // does not linger.
    chosen.AboveDecades = result.AboveDecades;
    chosen.BelowDecades = result.BelowDecades;
    return true;
}
