#include "select/AutoRange.h"

#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "model/OneLineTitle.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "scale/NiceRange.h"
#include "scale/rows/AxisRows.h"
#include "select/DocumentEdit.h"
#include "select/Select.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// How an axis takes the values of its column once mapped through factor and offset: as they
// are; only those above 0 (a logarithmic axis); or as days counted on without the break of
// date-times before 1900, whose time of day is a negative fraction (a time axis, AxisRecord.h).
enum class TRangeMapping
{
    Linear,
    Log,
    Time
};

// Widens lo..hi to the valid values of column col of a block, mapped. Where both stored
// extremes are valid and map in order (always on a linear axis; above 0 on a logarithmic one,
// where every value between them then does too; not below 0 on a time axis, where the days
// are the date-times themselves) they are the column's range. Otherwise the block's values
// that count lie somewhere among its rows and the extremes say nothing of where: the rows are
// read (the one case that costs a pass over the data).
void CollectColumnRange(const TDoubleTbl& table, int col, double factor, double offset, double limit,
                        TRangeMapping mapping, double& lo, double& hi)
{
    const double min = table.GetMin(col);
    const double max = table.GetMax(col);
    // A maximum below the minimum: the column holds no valid value.
    if (!(min <= max))
        return;
    const auto valid = [limit](double v) { return IsValidValue(v, limit); };
    const auto inOrder = [&](double v) {
        const double x = v * factor + offset;
        return valid(v) &&
               (mapping == TRangeMapping::Linear || (mapping == TRangeMapping::Log ? x > 0 : x >= 0));
    };
    const auto take = [&](double v) {
        if (!valid(v))
            return;
        double x = v * factor + offset;
        if (mapping == TRangeMapping::Log && !(x > 0))
            return;
        if (mapping == TRangeMapping::Time)
            x = ContinuousDays(x);
        if (x < lo)
            lo = x;
        if (x > hi)
            hi = x;
    };
    if (inOrder(min) && inOrder(max)) {
        take(min);
        take(max);
        return;
    }
    const double* cell = table.ColumnCells(col);
    if (cell == nullptr)
        return;
    for (int r = 0; r < table.GetRowCount(); ++r, cell += table.Stride())
        take(*cell);
}

// Whether `holds` is true of the table of some switched-on block that has column col.
template <class Judge>
bool AnySwitchedOnBlockWithColumn(const TGraphModel& model, int col, Judge holds)
{
    const TStringGridModel& blocks = *model.StrGridBlock;
    for (int r = TBlockRow::TemplateRow + 1; r < blocks.RowCount(); ++r) {
        if (!IsBlockOn(blocks.Cells(TBlockRow::sw, r)))
            continue;
        const TDoubleTbl* table = model.BlockTable(r);
        if (table != nullptr && col < table->ColCount && holds(*table))
            return true;
    }
    return false;
}

// Whether a switched-on block holds a number of a file in column col that equals a mark and
// so no value (one the limit reaches is beyond it instead: ColumnHasNumbersBeyondLimit).
bool ColumnHasMarkNumbers(const TGraphModel& model, int col, double limit)
{
    return AnySwitchedOnBlockWithColumn(model, col, [&](const TDoubleTbl& table) {
        for (const double mark : FileMarks::Marks)
            if (!LimitReachesMark(mark, limit) && table.EqualToMark(col, mark) > 0)
                return true;
        return false;
    });
}

// Whether a switched-on block has a number in column col beyond the validity limit that the
// axis would show were the limit raised (above 0 on a logarithmic axis, once mapped), in its
// cells or among the values its reading left out (a file's number equal to a mark the limit
// reaches among them).
bool ColumnHasNumbersBeyondLimit(const TGraphModel& model, int col, double factor, double offset, double limit,
                                 bool log)
{
    const auto counts = [&](double v) { return IsBeyondLimit(v, limit) && (!log || v * factor + offset > 0); };
    return AnySwitchedOnBlockWithColumn(model, col, [&](const TDoubleTbl& table) {
        // The reading keeps no sign of the values it left out: they count on any axis.
        if (table.LeftOutBeyondLimit(col) > 0)
            return true;
        for (const double mark : FileMarks::Marks)
            if (LimitReachesMark(mark, limit) && table.EqualToMark(col, mark) > 0)
                return true;
        int numbered = 0;
        double fill = MissingValue;
        if (table.ColumnRule(col, numbered, fill)) {
            // Rows numbering themselves hold 1 to `numbered`: those from the limit on lie beyond
            // it. The mapping is linear, so the first and the last of them tell whether any maps
            // above 0.
            if (numbered > 0) {
                const double first = std::max(1.0, std::ceil(limit));
                if (first <= numbered && (counts(first) || counts(double(numbered))))
                    return true;
            }
            return numbered < table.GetRowCount() && counts(fill);
        }
        const double* cell = table.ColumnCells(col);
        if (cell == nullptr)
            return false;
        for (int i = 0; i < table.GetRowCount(); ++i, cell += table.Stride())
            if (counts(*cell))
                return true;
        return false;
    });
}

// The axis as the user knows it: its title and the column it shows.
QString AxisName(const TStringList& row)
{
    const QString title = OneLineTitle(row.Strings(TAxisRow::Title));
    const QString column = QStringLiteral("column ") + row.Strings(TAxisRow::Tag).trimmed();
    return title.isEmpty() ? column : QStringLiteral("\"%1\" (%2)").arg(title, column);
}

// The ends the user gave (not ranged automatically) that lie beyond the validity limit, as
// "the maximum "1E30"" or both joined; empty when none does.
QString GivenEndsBeyondLimit(const TStringList& row, int flags, double limit, TEvaluateEquation evaluate)
{
    QStringList ends;
    for (const auto& [bit, column, name] : {std::tuple{int(TAxisAuto::Min), int(TAxisRow::Min), "minimum"},
                                            std::tuple{int(TAxisAuto::Max), int(TAxisRow::Max), "maximum"}}) {
        const QString text = row.Strings(column).trimmed();
        if ((flags & bit) == 0 && IsBeyondLimit(StrToValue(text, 0, evaluate), limit))
            ends.append(QStringLiteral("the %1 \"%2\"").arg(QLatin1String(name), text));
    }
    return ends.join(QStringLiteral(" and "));
}

// Why the range of an axis could not be formed where the range itself said nothing: no block
// to range over, a column without numbers (dates the reading did not convert), a column whose
// every number lies beyond the validity limit (told apart from one without numbers), a given end
// beyond the validity limit (named with the limit, which the user may raise), an end cell
// beyond what can be drawn, a logarithmic axis without a positive maximum.
QString WhyNoRange(const TStringList& row, bool log, bool anyOn, double lo, double hi, double limit,
                   TEvaluateEquation evaluate, bool beyondLimit, bool marks)
{
    int flags = 0;
    TryStrToInt(row.Strings(TAxisRow::AutoFlags), flags);
    const bool autoEnd = (flags & (TAxisAuto::Min | TAxisAuto::Max)) != 0;
    if (autoEnd && !anyOn) {
        return QStringLiteral("DrawBlock not selected.");
    }
    const QString axis = QStringLiteral("Axis ") + AxisName(row);
    // A file's number equal to a mark (which stands for a cell without a number) is no value at
    // any limit: said beside the limit, or alone.
    const QString asMark =
        QStringLiteral("equals a no-number mark (%1), which stands for a cell without a number")
            .arg(NoNumberMarksText(limit));
    if (autoEnd && !(lo <= hi) && beyondLimit) {
        return axis + QStringLiteral(": every number %1 this column lies beyond the validity limit \u00b1%2 "
                                     "(Option \u203a Else)%3.")
                          .arg(log ? QStringLiteral("above 0 in") : QStringLiteral("of"), FloatToStrExact(limit),
                               marks ? QStringLiteral(" or ") + asMark : QString());
    }
    if (autoEnd && !(lo <= hi) && marks) {
        return axis + QStringLiteral(": every number %1 this column %2.")
                          .arg(log ? QStringLiteral("above 0 in") : QStringLiteral("of"), asMark);
    }
    if (autoEnd && !(lo <= hi)) {
        return axis + (log ? QStringLiteral(": no switched-on block has a number above 0 in this column "
                                            "(a logarithmic axis shows only those).")
                           : QStringLiteral(": no switched-on block has a number in this column."));
    }
    const QString beyond = GivenEndsBeyondLimit(row, flags, limit, evaluate);
    if (!beyond.isEmpty()) {
        return axis + QStringLiteral(": %1 %2 beyond the validity limit \u00b1%3 (Option \u203a Else).")
                          .arg(beyond,
                               beyond.contains(QLatin1String(" and ")) ? QStringLiteral("lie")
                                                                       : QStringLiteral("lies"),
                               FloatToStrExact(limit));
    }
    if (log) {
        return axis + QStringLiteral(": a logarithmic axis needs a maximum above 0.");
    }
    return axis +
           QStringLiteral(": the minimum \"%1\" or the maximum \"%2\" is not a value that can be drawn.")
               .arg(row.Strings(TAxisRow::Min).trimmed(), row.Strings(TAxisRow::Max).trimmed());
}

} // namespace

bool AutoRangeAxis(TGraphModel& model, int axisRow, int intervals, bool linked, int linkedSubCount,
                   QString* message, const TDrawAxis* linkedY)
{
    // The working form says why a row outside the table cannot be ranged.
    const TStringGridModel& axes = *model.StrGridAxis;
    const bool inTable = axisRow >= 0 && axisRow < axes.RowCount();
    TWorkingAxisRow work{inTable ? axes.Rows(axisRow) : TStringList(), {}, model.Evaluator()};
    if (!AutoRangeAxis(model, work, axisRow, intervals, linked, linkedSubCount, message, linkedY)) {
        return false;
    }
    TDocumentEdit edit = TDocumentEdit::CellTexts(QStringLiteral("automatic range"), axes);
    AddAxisChoice(edit, axes, axisRow, work.Chosen);
    if (!edit.Cells.empty())
        model.Edit(edit);
    return true;
}

void AddAxisChoice(TDocumentEdit& edit, const TStringGridModel& axes, int axisRow, const TAxisRowChoice& chosen)
{
    if (axisRow < 0 || axisRow >= axes.RowCount()) {
        return;
    }
    TStringList row = axes.Rows(axisRow);
    WriteChosenCells(chosen, row);
    for (const int col : {TAxisRow::Max, TAxisRow::Min, TAxisRow::Pitch, TAxisRow::SubCount}) {
        if (col < row.Count() && axes.Cells(col, axisRow) != row.Strings(col)) {
            edit.SetDrawn(col, axisRow, row.Strings(col));
        }
    }
}

bool AutoRangeAxis(const TGraphModel& model, TWorkingAxisRow& work, int axisRow, int intervals, bool linked,
                   int linkedSubCount, QString* message, const TDrawAxis* linkedY)
{
    if (message) {
        message->clear();
    }
    const TStringGridModel& axes = *model.StrGridAxis;
    if (axisRow < 0 || axisRow >= axes.RowCount()) {
        if (message) {
            *message = QStringLiteral("Axis row %1 is not in the axis table.").arg(axisRow);
        }
        return false;
    }
    const TStringList& row = work.Cells;
    const double factor = StrToValue(row.Strings(TAxisRow::Factor), 1.0, model.Evaluator());
    const double offset = StrToValue(row.Strings(TAxisRow::Offset), 0.0, model.Evaluator());
    int kind = 0;
    if (!TryStrToInt(row.Strings(TAxisRow::Kind), kind)) {
        if (message) {
            *message =
                QStringLiteral("Axis \"%1\": the kind cell \"%2\" is not an integer.")
                    .arg(OneLineTitle(row.Strings(TAxisRow::Title)), row.Strings(TAxisRow::Kind).trimmed());
        }
        return false;
    }
    // A right-hand axis is logarithmic exactly when its panel is, whatever its own kind.
    const bool log = linked ? linkedSubCount < 0 : kind == akLog || linkedSubCount < 0;

    const double limit = model.InvalidValueCheck();
    const TRangeMapping mapping = log                ? TRangeMapping::Log
                                  : IsTimeKind(kind) ? TRangeMapping::Time
                                                     : TRangeMapping::Linear;
    // The range starts beyond every value: started at +MissingValue and -MissingValue, it kept
    // those as its ends wherever the limit lets values beyond them count (data of 1e200 ranged
    // from 0).
    double lo = HUGE_VAL;
    double hi = -HUGE_VAL;
    bool anyOn = false;
    const TStringGridModel& blocks = *model.StrGridBlock;
    for (int r = TBlockRow::TemplateRow + 1; r < blocks.RowCount(); ++r) {
        if (!IsBlockOn(blocks.Cells(TBlockRow::sw, r))) {
            continue;
        }
        anyOn = true;
        const TDoubleTbl* table = model.BlockTable(r);
        if (table == nullptr || axisRow >= table->ColCount) {
            continue;
        }
        CollectColumnRange(*table, axisRow, factor, offset, limit, mapping, lo, hi);
    }
    // No value to range over: no end, whatever the limit lets through.
    if (!(lo <= hi)) {
        lo = NAN;
        hi = NAN;
    }

    if (!NiceAxisRange(work, intervals, linked, linkedSubCount, lo, hi, limit, message, linkedY)) {
        if (message && message->isEmpty()) {
            TStringList shown = row;
            WriteChosenCells(work.Chosen, shown);
            const bool beyond = anyOn && !(lo <= hi) &&
                                ColumnHasNumbersBeyondLimit(model, axisRow, factor, offset, limit, log);
            const bool marks = anyOn && !(lo <= hi) && ColumnHasMarkNumbers(model, axisRow, limit);
            *message = WhyNoRange(shown, log, anyOn, lo, hi, limit, model.Evaluator(), beyond, marks);
            // A calculated column without numbers: the equation's own fault is the news.
            if (axisRow < TAxisRow::EquationRows && anyOn && !(lo <= hi)) {
                const QString why = model.WhyEquationFails(axisRow);
                if (!why.isEmpty())
                    *message += u' ' + why;
            }
        }
        return false;
    }
    return true;
}
