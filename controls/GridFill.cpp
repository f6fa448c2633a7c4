/*
 * Continues the contents of a base block of cells into the cells next to it, the way a
 * spreadsheet's fill handle does. The mouse position or the neighbouring data first gives a range
 * around the base. For each column or row the edge cell and the one behind it are then analysed
 * into a TFillSeries, whose Text(k) yields the cell k steps past the edge. Filling and the drag
 * hint use the same analysis, so the hint shows what would be written. Nothing is kept between
 * calls.
 */
#include "controls/GridFill.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

bool IsDigit(QChar c)
{
    // Only the ASCII digits count; QChar::isDigit would also accept the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsNumber(const QString& text)
{
    double v = 0;
    return TryStrToFloat(text, v);
}

// A run of characters as a number; false when it is not one.
bool ReadInt(const QString& text, int from, int count, int& value)
{
    bool ok = false;
    value = text.mid(from, count).toInt(&ok);
    return ok;
}

bool IsDateKind(int kind)
{
    // Relies on the date kinds standing next to each other in the enumeration, from
    // fkDateTimeSpace to fkDateDot.
    return kind >= fkDateTimeSpace && kind <= fkDateDot;
}

QString DatePattern(int kind)
{
    // The blank and the "T" are quoted so that they come out as they stand and are not read as
    // format letters. Minutes are "nn" because "mm" is the month.
    switch (kind) {
    case fkDateTimeSpace:
        return QStringLiteral("yyyy/mm/dd\" \"hh:nn:ss");
    case fkDateTimeT:
        return QStringLiteral("yyyy/mm/dd\"T\"hh:nn:ss");
    case fkIsoDateTime:
        return QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss");
    case fkDateSlash:
        return QStringLiteral("yyyy/mm/dd");
    case fkDateHyphen:
        return QStringLiteral("yyyy-mm-dd");
    default:
        return QStringLiteral("yyyy.mm.dd");
    }
}

} // namespace

QString TFillSeries::Text(int k) const
{
    // Num is the edge cell's own value, so k = 0 gives the edge and k = 1 the first filled cell:
    // with Num 8 and Delta 3 that is 11.
    const double value = Num + k * Delta;
    if (Kind == fkNumber) {
        QString number = FloatToStr(value);
        // Leading zeros are kept up to the width of the shorter sample: "007" and "008" continue
        // with "009", while "08" and "09" go on to "10".
        if (number.size() < NumLength)
            number = QString(NumLength - number.size(), QLatin1Char('0')) + number;
        return Str + number + StrB;
    }
    if (IsDateKind(Kind)) {
        // A step past the calendar's ends has no text; the cell is left empty rather than
        // letting the error reach the event loop.
        try {
            return FormatDateTime(DatePattern(Kind), value) + StrB;
        } catch (const std::exception&) {
            return QString();
        }
    }
    return Str;
}

// Recognises a date by its length and separators: 10 characters for a date, 19 with a time, 25
// with a six-character tail such as "+09:00". The tail is handed back unread, to be appended to
// each filled cell. Each failure leaves kind at fkRepeat, so a caller never sees a date kind
// together with false.
bool FillDateTest(const QString& text, int& kind, TDateTime& value, QString& tail)
{
    kind = fkRepeat;
    value = 0;
    tail.clear();
    const int n = static_cast<int>(text.size());
    if (n != 10 && n != 19 && n != 25)
        return false;
    const QChar s1 = text[4];
    const QChar s2 = text[7];
    if (s1 == QLatin1Char('/') && s2 == QLatin1Char('/'))
        kind = fkDateSlash;
    else if (s1 == QLatin1Char('-') && s2 == QLatin1Char('-'))
        kind = fkDateHyphen;
    else if (s1 == QLatin1Char('.') && s2 == QLatin1Char('.'))
        kind = fkDateDot;
    // A text that only looks like a date by its digits, with none of the separators, is taken
    // as plain text: no form of the program writes such cells, and a number inside it should
    // still count.
    if (kind == fkRepeat)
        return false;
    if (n >= 19 && text[13] == QLatin1Char(':') && text[16] == QLatin1Char(':')) {
        const QChar sep = text[10];
        if (kind == fkDateSlash && sep == QLatin1Char(' '))
            kind = fkDateTimeSpace;
        else if (kind == fkDateSlash && sep == QLatin1Char('T'))
            kind = fkDateTimeT;
        else if (kind == fkDateHyphen && sep == QLatin1Char('T'))
            kind = fkIsoDateTime;
    }
    // The time parts stay 0 for a text of 10 characters, which makes its value midnight of that
    // day.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadInt(text, 0, 4, year) || !ReadInt(text, 5, 2, month) || !ReadInt(text, 8, 2, day)) {
        kind = fkRepeat;
        return false;
    }
    if (n >= 19 &&
        (!ReadInt(text, 11, 2, hour) || !ReadInt(text, 14, 2, minute) || !ReadInt(text, 17, 2, second))) {
        kind = fkRepeat;
        return false;
    }
    TDateTime date = 0, time = 0;
    // Digits in the right places are not enough: "2020/02/30" is turned down here and handled as
    // plain text.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time)) {
        kind = fkRepeat;
        return false;
    }
    value = ComposeDateTime(date, time);
    if (n == 25)
        tail = text.mid(19, 6);
    return true;
}

// Cuts the text common to both cells off their ends and leaves the differing cores in a and b.
// "A1-x" and "A2-x" give the suffix "-x", the prefix "A" and the cores "1" and "2".
void FillSplitAffixes(QString& a, QString& b, QString& prefix, QString& suffix)
{
    prefix.clear();
    suffix.clear();
    // Whole numbers must not be taken apart: "1.5" and "1.6" would otherwise split into the prefix
    // "1." and the cores "5" and "6".
    if (IsNumber(a) && IsNumber(b))
        return;
    const int n = static_cast<int>(std::min(a.size(), b.size()));
    const int na = static_cast<int>(a.size());
    const int nb = static_cast<int>(b.size());
    for (int i = 1; i <= n; ++i) {
        const QChar ca = a[na - i];
        const QChar cb = b[nb - i];
        // A digit ends the suffix even where both texts agree, so "x10" and "x20" keep their final
        // zero in the core.
        if (ca != cb || IsDigit(ca)) {
            suffix = a.right(i - 1);
            break;
        }
    }
    a.chop(suffix.size());
    b.chop(suffix.size());
    // This is the usual case for a lone cell, which is compared with itself. "item7" becomes the
    // prefix as a whole, and the digit trimming below gives the "7" back to the core.
    if (a == b) {
        prefix = a;
    } else {
        const int limit = n - static_cast<int>(suffix.size());
        for (int i = 0; i < limit; ++i) {
            if (a[i] != b[i]) {
                prefix = a.left(i);
                break;
            }
        }
    }
    // Digits shared at the end of the prefix belong to the number: "A10" and "A11" first agree on
    // "A1", which is cut back to "A" so that the cores are "10" and "11".
    int keep = static_cast<int>(prefix.size());
    while (keep > 0 && IsDigit(prefix[keep - 1]))
        --keep;
    prefix.truncate(keep);
    if (prefix.isEmpty())
        return;
    a.remove(0, prefix.size());
    b.remove(0, prefix.size());
}

TFillSeries FillAnalysePair(const QString& a, const QString& b)
{
    TFillSeries s;
    int kindA = 0, kindB = 0;
    TDateTime dateA = 0, dateB = 0;
    QString tailA, tailB;
    const bool isDateA = FillDateTest(a, kindA, dateA, tailA);
    const bool isDateB = FillDateTest(b, kindB, dateB, tailB);
    // The step is the difference in days, fractions included, so 2020/01/30 followed by 2020/01/31
    // continues with 2020/02/01. Pattern and tail come from the second cell, the one at the edge.
    if (isDateA && isDateB) {
        s.Kind = kindB;
        s.Num = dateB;
        s.Delta = dateB - dateA;
        s.StrB = tailB;
        return s;
    }
    QString coreA = a;
    QString coreB = b;
    QString prefix, suffix;
    FillSplitAffixes(coreA, coreB, prefix, suffix);
    double numA = 0, numB = 0;
    if (TryStrToFloat(coreA, numA) && TryStrToFloat(coreB, numB)) {
        s.Kind = fkNumber;
        s.Str = prefix;
        s.StrB = suffix;
        s.Num = numB;
        s.Delta = numB - numA;
        // The shorter core sets the width, so "9" and "10" are continued without padding.
        s.NumLength = static_cast<int>(std::min(coreA.size(), coreB.size()));
        return s;
    }
    // No common pattern: the edge text is repeated unchanged.
    s.Kind = fkRepeat;
    s.Str = b;
    return s;
}

TFillSeries FillPrepareSeries(const QString& edge, const QString* neighbour, bool forward, bool ctrl)
{
    // The neighbour goes first because the series runs from it through the edge and onwards. With
    // Ctrl the edge text is repeated, whatever the pair showed.
    if (neighbour) {
        TFillSeries s = FillAnalysePair(*neighbour, edge);
        if (ctrl) {
            s.Kind = fkRepeat;
            s.Str = edge;
        }
        return s;
    }
    // Comparing the cell with itself separates its affixes from its number and gives a step of 0,
    // which is replaced below. The test for a countable kind relies on those kinds being greater
    // than fkRepeat.
    TFillSeries s = FillAnalysePair(edge, edge);
    if (s.Kind > fkRepeat) {
        s.Delta = forward ? 1 : -1;
        // A lone plain number or date is copied and Ctrl makes it count; a lone number inside
        // text counts and Ctrl copies it.
        const bool affixed = !(s.Str + s.StrB).isEmpty();
        // Text around the number and Ctrl cancel each other out: "5" is copied and counts with
        // Ctrl, "No.5" counts and is copied with Ctrl. A date with a tail such as "+09:00" has a
        // non-empty StrB, so it counts like a number inside text.
        if (affixed == ctrl)
            s.Delta = 0;
    }
    return s;
}

namespace {

enum class TFillWay
{
    Down,
    Up,
    Right,
    Left
};

// The series of one column (row) of the base range, prepared from its edge towards the fill.
TFillSeries SeriesAt(const TStringGridModel& grid, const TGridRect& base, TFillWay way, int index, bool ctrl)
{
    // The index is a column when filling down or up and a row when filling right or left; the
    // switch replaces only the other coordinate of both cells.
    int ec = index, er = index, nc = index, nr = index;
    bool hasNeighbour = false;
    switch (way) {
    case TFillWay::Down:
        er = base.Bottom;
        nr = base.Bottom - 1;
        hasNeighbour = base.Bottom > base.Top;
        break;
    case TFillWay::Up:
        // Filling up, the neighbour is the row below the edge, so the step points upwards: 3 above
        // 5 gives -2, and the next cell up is 1.
        er = base.Top;
        nr = base.Top + 1;
        hasNeighbour = base.Bottom > base.Top;
        break;
    case TFillWay::Right:
        ec = base.Right;
        nc = base.Right - 1;
        hasNeighbour = base.Right > base.Left;
        break;
    case TFillWay::Left:
        ec = base.Left;
        nc = base.Left + 1;
        hasNeighbour = base.Right > base.Left;
        break;
    }
    const QString& edge = grid.Cells(ec, er);
    const QString& neighbour = grid.Cells(nc, nr);
    const bool forward = way == TFillWay::Down || way == TFillWay::Right;
    // A base only one cell thick passes null, so a cell outside the base never influences the
    // series.
    return FillPrepareSeries(edge, hasNeighbour ? &neighbour : nullptr, forward, ctrl);
}

} // namespace

void FillSeriesCells(const TStringGridModel& grid, TShiftState shift, const TGridRect& base, const TGridRect& range,
                     const std::function<void(int col, int row, const QString& text)>& put)
{
    const bool ctrl = shift & ssCtrl;
    const int lastRow = grid.RowCount() - 1;
    const int lastCol = grid.ColCount() - 1;
    // Only one direction is filled per call, the first that applies in the order down, up, right,
    // left. Targets are cut off at the grid's ends, and a range that does not reach beyond the
    // base puts nothing.
    if (range.Bottom > base.Bottom) {
        for (int c = base.Left; c <= base.Right; ++c) {
            const TFillSeries s = SeriesAt(grid, base, TFillWay::Down, c, ctrl);
            for (int r = base.Bottom + 1; r <= std::min(range.Bottom, lastRow); ++r)
                put(c, r, s.Text(r - base.Bottom));
        }
    } else if (range.Top < base.Top) {
        for (int c = base.Left; c <= base.Right; ++c) {
            const TFillSeries s = SeriesAt(grid, base, TFillWay::Up, c, ctrl);
            for (int r = base.Top - 1; r >= std::max(range.Top, 0); --r)
                put(c, r, s.Text(base.Top - r));
        }
    } else if (range.Right > base.Right) {
        for (int r = base.Top; r <= base.Bottom; ++r) {
            const TFillSeries s = SeriesAt(grid, base, TFillWay::Right, r, ctrl);
            for (int c = base.Right + 1; c <= std::min(range.Right, lastCol); ++c)
                put(c, r, s.Text(c - base.Right));
        }
    } else if (range.Left < base.Left) {
        for (int r = base.Top; r <= base.Bottom; ++r) {
            const TFillSeries s = SeriesAt(grid, base, TFillWay::Left, r, ctrl);
            for (int c = base.Left - 1; c >= std::max(range.Left, 0); --c)
                put(c, r, s.Text(base.Left - c));
        }
    }
}

void FillSeriesRange(TStringGridModel& grid, TShiftState shift, const TGridRect& base, const TGridRect& range)
{
    // The series of a column (row) is read from the base alone, which no write touches.
    FillSeriesCells(grid, shift, base, range,
                    [&grid](int col, int row, const QString& text) { grid.SetCells(col, row, text); });
}

QString FillSeriesHint(const TStringGridModel& grid, TShiftState shift, const TGridRect& base,
                       const TGridRect& range, int col, int row)
{
    const bool ctrl = shift & ssCtrl;
    // Unchanged columns mean a vertical fill, which includes a range equal to the base. A position
    // on the edge itself is step 0; one strictly between the edges has no hint.
    if (range.Left == base.Left && range.Right == base.Right) {
        if (row >= base.Bottom)
            return SeriesAt(grid, base, TFillWay::Down, col, ctrl).Text(row - base.Bottom);
        if (row <= base.Top)
            return SeriesAt(grid, base, TFillWay::Up, col, ctrl).Text(base.Top - row);
        return QString();
    }
    if (col >= base.Right)
        return SeriesAt(grid, base, TFillWay::Right, row, ctrl).Text(col - base.Right);
    if (col <= base.Left)
        return SeriesAt(grid, base, TFillWay::Left, row, ctrl).Text(base.Left - col);
    return QString();
}

// Finds the last row for a fill that picks its own length; returning base.Bottom means there is
// nothing to extend. With the base in column 2 ending at row 2, column 2 empty below it and column
// 1 filled down to row 8, the result is 8.
int FillAutoExtentBottom(const TStringGridModel& grid, const TGridRect& base)
{
    const int last = grid.RowCount() - 1;
    // Also keeps the row below the base, read next, inside the grid.
    if (base.Bottom >= last)
        return last;
    auto filled = [&](int row) {
        int count = 0;
        for (int c = base.Left; c <= base.Right; ++c)
            if (!grid.Cells(c, row).isEmpty())
                ++count;
        return count;
    };
    const int width = base.Right - base.Left + 1;
    const int r = base.Bottom + 1;
    const int first = filled(r);
    // Data already fills the next row over the whole width of the base, so the range runs to the
    // end of that unbroken block.
    if (first == width) {
        int rr = r + 1;
        while (rr <= last && filled(rr) == width)
            ++rr;
        return rr - 1;
    }
    // A partly filled row stops the extension.
    if (first > 0)
        return base.Bottom;
    int ref = -1;
    // The next row is empty, so an adjacent column gives the length: the left one first, unless it
    // is a fixed column, then the right one.
    if (base.Left - 1 >= grid.FixedCols() && !grid.Cells(base.Left - 1, r).isEmpty())
        ref = base.Left - 1;
    else if (base.Right + 1 < grid.ColCount() && !grid.Cells(base.Right + 1, r).isEmpty())
        ref = base.Right + 1;
    if (ref < 0)
        return base.Bottom;
    int rr = r + 1;
    // Stops at the first row where the base's columns hold something or the guiding column has a
    // gap.
    while (rr <= last && filled(rr) == 0 && !grid.Cells(ref, rr).isEmpty())
        ++rr;
    return rr - 1;
}

bool IsOnFillHandle(const TStringGridView& grid, int x, int y)
{
    const TRect b = grid.BoxRect(grid.Selection());
    if (b.IsEmpty())
        return false;
    // Splits an 11-pixel square around the selection's lower right corner. With a line width of 1,
    // m is 5 and dx may run from -4 to 6.
    const int m = (11 - grid.GridLineWidth()) / 2;
    const int dx = x - b.Right;
    const int dy = y - b.Bottom;
    return -m < dx && dx <= 11 - m && -m < dy && dy <= 11 - m;
}

// Turns the mouse position into a range that extends the base in one direction only. The cell in
// col and row is changed along the way, so the caller gets back the cell the range was built from.
TGridRect FillDragRange(const TStringGridView& grid, TGridFillMode mode, const TGridRect& base,
                        const TGridRect& current, int& col, int& row, int x, int y)
{
    TGridRect range = base;
    // h and v are weights: the fill is horizontal when v is smaller than h, otherwise vertical.
    // Setting one to 0 forces a direction; a mouse straight above or below the base forces
    // vertical, one straight beside it horizontal.
    int h = 1;
    int v = 1;
    if ((grid.Options() & goRowSelect) || mode == TGridFillMode::fmVertical) {
        h = 0;
    } else if (mode == TGridFillMode::fmHorizontal) {
        v = 0;
    } else if (col >= base.Left && col <= base.Right) {
        h = 0;
    } else if (row >= base.Top && row <= base.Bottom) {
        v = 0;
    } else {
        // Off a corner the distances to the nearest edges decide, and a tie goes to vertical.
        const TRect b = grid.BoxRect(base);
        h = std::min(std::abs(x - b.Left), std::abs(x - b.Right));
        v = std::min(std::abs(y - b.Top), std::abs(y - b.Bottom));
    }
    // The cell under the mouse joins only once the mouse is past its middle.
    const TRect cell = grid.CellRect(col, row);
    if (!cell.IsEmpty()) {
        const int midX = (cell.Left + cell.Right) / 2;
        const int midY = (cell.Top + cell.Bottom) / 2;
        if (col > base.Right && x < midX)
            --col;
        else if (col < base.Left && x > midX)
            ++col;
        if (row > base.Bottom && y < midY)
            --row;
        else if (row < base.Top && y > midY)
            ++row;
    }
    if (v < h) {
        // The coordinate across the fill is held within the current range, which needs Top not to
        // exceed Bottom for std::clamp.
        row = std::clamp(row, current.Top, current.Bottom);
        // With a base of columns 2 to 4, column 6 moves the right side out and column 1 the left
        // side. Column 3 lies inside and moves Left to 3, a smaller range for which
        // FillSeriesCells puts nothing.
        if (col < base.Right)
            range.Left = col;
        else
            range.Right = col;
    } else {
        col = std::clamp(col, current.Left, current.Right);
        if (row < base.Bottom)
            range.Top = row;
        else
            range.Bottom = row;
    }
    return range;
}
