/*
 * Extends a string grid with its own scroll ranges, row and column edits, header sorting,
 * clipboard use, one-level undo and a fill handle. Mouse moves and presses set flags that say
 * whether a press sorts, fills or selects, and the release acts on those flags. Typing, cutting,
 * pasting and the built-in fills go to OnEditCells as a named batch when that handler is set, and
 * otherwise into the grid's own cells. The undo record holds a rectangle of former texts, so it
 * has to be taken before the cells change. Inserts and deletes run inside an update scope and
 * recompute the scroll ranges.
 */
#include "controls/KvStrGrid.h"

#include "common/GridHelpers.h"
#include "controls/HeaderSort.h"
#include "controls/PointerImages.h"
#include "platform/ui/Hints.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <numeric>

namespace {

// Keeps an update open for the length of a scope, also when an exception passes.
class TUpdateScope
{
public:
    explicit TUpdateScope(TKvStrGrid& grid) : m_grid(grid) { m_grid.BeginUpdate(); }
    ~TUpdateScope() { m_grid.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TKvStrGrid& m_grid;
};

// One clock serves all grids; while it is empty, TickCount reads the steady clock.
std::function<std::uint32_t()> g_pressClock;

std::uint32_t TickCount()
{
    if (g_pressClock)
        return g_pressClock();
    using namespace std::chrono;
    // Only the low 32 bits are kept, so the count wraps after about 49 days. Unsigned subtraction
    // still gives the right gap across the wrap: from 4294967290 to 4 it is 10.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Quotes a cell only when its text would otherwise break the table apart: a"b becomes "a""b",
// while plain text passes unchanged.
QString QuoteCopyCell(const QString& text, QChar delim)
{
    if (!text.contains(delim) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    // Line breaks are quoted too: a cell that spans lines must come back as one cell.
    QString out = text;
    // The inner quotes are doubled before the outer pair is added, or the outer pair would be
    // doubled as well.
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// A bold black plus, two pixels thick and 16 across with a white outline; with extra, a small
// plus at its upper right for a fill that swaps copying and counting. Hot spot at the centre.
QCursor MakeFillCursor(bool extra)
{
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // A one-pixel pen makes drawRect reach one pixel past the given width and height, which leaves
    // room for the white outline. The second bar's outline cuts across the first bar, so the last
    // fillRect paints the crossing black again.
    auto plus = [&](int cx, int cy, int half, int thick) {
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        p.drawRect(cx - half - 1, cy - thick / 2 - 1, 2 * half + 1, thick + 1);
        p.drawRect(cx - thick / 2 - 1, cy - half - 1, thick + 1, 2 * half + 1);
        p.fillRect(cx - half, cy - thick / 2, 2 * half, thick, Qt::black);
    };
    plus(15, 16, 8, 2);
    if (extra) {
        p.setPen(Qt::black);
        p.drawLine(24, 6, 30, 6);
        p.drawLine(27, 3, 27, 9);
    }
    p.end();
    return QCursor(image, 15, 16);
}

// The arrow pointer with a small triangle up and one down below its right side: a header
// click here sorts. Hot spot at the arrow's tip.
QCursor MakeSortCursor()
{
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    DrawArrowPointer(p);
    p.setPen(Qt::black);
    p.drawPolygon(QPolygon({QPoint(16, 18), QPoint(12, 22), QPoint(20, 22)}));
    p.drawPolygon(QPolygon({QPoint(12, 25), QPoint(20, 25), QPoint(16, 29)}));
    p.end();
    return QCursor(image, 0, 0);
}

const QCursor& FillCursor()
{
    // A QPixmap needs the application object, so the cursor is made at the first call and then
    // kept; a constant at file level would be made too early.
    static const QCursor cursor = MakeFillCursor(false);
    return cursor;
}

const QCursor& FillCopyCursor()
{
    static const QCursor cursor = MakeFillCursor(true);
    return cursor;
}

const QCursor& SortCursor()
{
    static const QCursor cursor = MakeSortCursor();
    return cursor;
}

} // namespace

// Replaces the clock for all grids at once, and an empty function brings back the steady clock. A
// grid that already exists keeps a press time read from the former clock, and its next press on
// the handle is measured against that.
void TKvStrGrid::SetPressClock(std::function<std::uint32_t()> clock)
{
    g_pressClock = std::move(clock);
}

TKvStrGrid::TKvStrGrid(QWidget* parent) : TStringGrid(parent)
{
    m_mouseDownTimer = TickCount();
    SetScrollBars(TScrollStyle::ssBoth);
}

TKvStrGrid::~TKvStrGrid() = default;

void TKvStrGrid::SetScrollBars(TScrollStyle style)
{
    // The style is stored before the range is updated, because ComputeRange reads it to decide
    // which directions may scroll.
    m_scrollBars = style;
    const bool v = style == TScrollStyle::ssBoth || style == TScrollStyle::ssVertical;
    const bool h = style == TScrollStyle::ssBoth || style == TScrollStyle::ssHorizontal;
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    UpdateScrollRange();
}

void TKvStrGrid::SetFixedRows(int value)
{
    // The scroll range begins at the first row that is not fixed, so it has to be computed again
    // once the base class has the new count.
    TStringGrid::SetFixedRows(value);
    UpdateScrollRange();
}

void TKvStrGrid::SetRowCount(int value)
{
    const int before = RowCount();
    TStringGrid::SetRowCount(value);
    // A new size has set the scroll range already, or left it to wait for more rows: the
    // grid's own count is set now.
    if (!SettleScrollBars() && RowCount() == before)
        UpdateScrollRange();
}

void TKvStrGrid::SetColCount(int value)
{
    TStringGrid::SetColCount(value);
    UpdateScrollRange();
}

void TKvStrGrid::FontToDefaultRowHeight(int space)
{
    // The canvas measures text with its own font, so it must take over the grid's font before
    // TextHeight is asked. The bracket and the g together cover the height above and below the
    // base line.
    Canvas.Font.Assign(Font);
    SetDefaultRowHeight(Canvas.TextHeight(QStringLiteral("[g")) + space + 1);
}

// ---- scrolling -------------------------------------------------------------------------------

int TKvStrGrid::PageCount(bool vertical) const
{
    // Counts lines from the last one backwards until the room is used up, then takes one off for
    // the line that used it up. With 100 pixels and rows of 30 the loop counts 4 and the result is
    // 3. A count of one is kept, so a single tall row still makes a page; the result is 0 only
    // without room or without scrollable lines.
    int room = vertical ? ClientHeight() - FixedHeight() : ClientWidth() - FixedWidth();
    const int fixed = vertical ? FixedRows() : FixedCols();
    int i = (vertical ? RowCount() : ColCount()) - 1;
    int k = 0;
    while (room > 0 && i >= fixed) {
        room -= vertical ? RowExtent(i) : ColExtent(i);
        ++k;
        --i;
    }
    return k >= 2 ? k - 1 : k;
}

// Besides returning the range, this moves the top row or left column back inside it, so calling it
// can scroll the grid. A direction that has no bar, or whose lines all show, gets the one-position
// range Min to Min.
TScrollRange TKvStrGrid::ComputeRange(bool vertical)
{
    TScrollRange r;
    const int fixed = vertical ? FixedRows() : FixedCols();
    const int count = vertical ? RowCount() : ColCount();
    const int visible = vertical ? VisibleRowCount() : VisibleColCount();
    const bool wanted = m_scrollBars == TScrollStyle::ssBoth ||
                        m_scrollBars == (vertical ? TScrollStyle::ssVertical : TScrollStyle::ssHorizontal);
    r.Min = fixed;
    if (wanted && count - fixed != visible) {
        r.Page = PageCount(vertical);
        r.Max = count - 1;
        // The last top line that still leaves a full page below it: with 21 rows and a page of 5
        // it is 16, which shows rows 16 to 20.
        const int hi = count - r.Page;
        if (hi >= fixed) {
            if (vertical)
                SetTopRow(std::clamp(TopRow(), fixed, hi));
            else
                SetLeftCol(std::clamp(LeftCol(), fixed, hi));
        }
    } else {
        r.Page = 1;
        r.Max = r.Min;
    }
    r.Pos = vertical ? TopRow() : LeftCol();
    return r;
}

void TKvStrGrid::UpdateScrollRange()
{
    m_scrollBarsDue = false;
    // ComputeRange may move the grid while the ranges are being built; a call that arrives here in
    // the meantime returns at once instead of starting over.
    if (m_applyingScroll)
        return;
    m_applyingScroll = true;
    m_vRange = ComputeRange(true);
    m_hRange = ComputeRange(false);
    // The positions are read again once both ranges are known, since computing one direction may
    // move the grid after the other's position was taken.
    m_vRange.Pos = TopRow();
    m_hRange.Pos = LeftCol();
    // QScrollBar reports value changes caused by setRange and setValue just like those caused by
    // the user, so the flag stays up while they come from here.
    m_inScrollUpdate = true;
    auto apply = [](QScrollBar* bar, const TScrollRange& r) {
        // A QScrollBar's maximum is its last position, not its last line, so the page is taken
        // off: Max 20 with a page of 5 gives 16, the same limit that ComputeRange clamps to. The
        // outer max keeps the range from turning over when the page is larger than what there is
        // to scroll.
        bar->setRange(r.Min, std::max(r.Min, r.Max - r.Page + 1));
        bar->setPageStep(std::max(1, r.Page));
        bar->setSingleStep(1);
        bar->setValue(r.Pos);
    };
    apply(verticalScrollBar(), m_vRange);
    apply(horizontalScrollBar(), m_hRange);
    m_inScrollUpdate = false;
    m_applyingScroll = false;
}

void TKvStrGrid::UpdateScrollPos()
{
    m_vRange.Pos = TopRow();
    m_hRange.Pos = LeftCol();
    TStringGrid::UpdateScrollPos();
}

void TKvStrGrid::UpdateScrollBars()
{
    UpdateScrollRange();
}

// Brings the wanted row into the permitted range and makes it the top row; the result tells
// whether the grid moved. The wheel, the scroll bar and the fill drag all come through here, so
// none of them has to check limits.
bool TKvStrGrid::ScrollToRow(int row)
{
    // The limits below are read from m_vRange, so a range that is still waiting has to be settled
    // first.
    SettleScrollBars();
    const int lo = m_vRange.Min;
    const int hi = m_vRange.Max - m_vRange.Page + 1;
    // std::clamp is undefined when its upper limit lies below its lower one, which can happen when
    // the page exceeds the scrollable rows.
    row = hi < lo ? lo : std::clamp(row, lo, hi);
    // A second limit goes by the rows visible at present: with 21 rows and 5 visible, a row of 16
    // or more ends as 16.
    if (row < FixedRows())
        row = FixedRows();
    else if (row + VisibleRowCount() >= RowCount())
        row = std::max(FixedRows(), RowCount() - VisibleRowCount());
    if (row == TopRow())
        return false;
    SetTopRow(row);
    UpdateScrollPos();
    return true;
}

bool TKvStrGrid::ScrollToCol(int col)
{
    const int lo = m_hRange.Min;
    const int hi = m_hRange.Max - m_hRange.Page + 1;
    col = hi < lo ? lo : std::clamp(col, lo, hi);
    if (col == LeftCol())
        return false;
    SetLeftCol(col);
    UpdateScrollPos();
    return true;
}

void TKvStrGrid::ScrollBarMoved(bool vertical, int value)
{
    if (vertical)
        ScrollToRow(value);
    else
        ScrollToCol(value);
}

bool TKvStrGrid::DoMouseWheelDown(TShiftState)
{
    return ScrollToRow(TopRow() + 1);
}

bool TKvStrGrid::DoMouseWheelUp(TShiftState)
{
    return ScrollToRow(TopRow() - 1);
}

void TKvStrGrid::showEvent(QShowEvent* event)
{
    TStringGrid::showEvent(event);
    UpdateScrollRange();
}

void TKvStrGrid::TopLeftChanged()
{
    // Widgets laid over the cells do not scroll by themselves, so they are placed anew after each
    // move of the top left cell.
    TStringGrid::TopLeftChanged();
    PlaceChildren();
}

void TKvStrGrid::PlaceChildren()
{
    // The lower edge of the fixed rows; a widget that starts above it is left where it is, so
    // controls placed in the header do not follow the current cell.
    const int bottom = FixedRows() > 0 ? RowStart(FixedRows() - 1) + RowHeights(FixedRows() - 1) : 0;
    const QObjectList children = viewport()->children();
    for (QObject* object : children) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child == InplaceEditor() || child->isWindow())
            continue;
        if (child->height() == 1) {
            // A one-pixel line under the current row marks it.
            const TRect cell = CellRect(LeftCol(), Row());
            // The cell was measured in the left column because the current column may be scrolled
            // away while its row is still in view. The line is hidden when the row's lower edge is
            // not inside the client area.
            const bool show = cell.Width() > 0 && cell.Bottom < ClientHeight();
            if (show)
                child->move(child->x(), cell.Bottom);
            child->setVisible(show);
            child->update();
            continue;
        }
        // Hidden widgets are passed over, so one that is hidden below when its cell leaves the
        // view is not shown again by this method when the cell returns.
        if (!child->isVisible() || child->y() < bottom)
            continue;
        const TRect cell = CellRect(Col(), Row());
        // The current cell is out of view. The grid takes the focus so that the keyboard does not
        // stay with a widget that has just been hidden.
        if (cell.IsEmpty()) {
            child->hide();
            setFocus();
            continue;
        }
        child->move(cell.Left, cell.Top);
        // An open list is a window of its own and would stay at the old place when the combo box
        // moves.
        if (auto* combo = qobject_cast<QComboBox*>(child))
            combo->hidePopup();
        child->update();
    }
}

// ---- updates and structure -------------------------------------------------------------------

void TKvStrGrid::BeginUpdate()
{
    // Updates may be nested: only the outermost one switches painting off, and only its matching
    // EndUpdate switches it on again.
    if (m_updateCount == 0)
        setUpdatesEnabled(false);
    ++m_updateCount;
}

void TKvStrGrid::EndUpdate()
{
    // An EndUpdate without an open update is ignored, so the count cannot fall below zero and
    // upset a later pair.
    if (m_updateCount <= 0)
        return;
    --m_updateCount;
    if (m_updateCount == 0) {
        setUpdatesEnabled(true);
        Refresh();
    }
}

void TKvStrGrid::Clear()
{
    TUpdateScope update(*this);
    // The loop starts at row 0, so the fixed rows are emptied too, while the size of the grid
    // stays as it is.
    for (int r = 0; r < RowCount(); ++r)
        ClearRowCells(r);
}

// Adds a row at the end and moves it to its place, which pushes the rows from there on down by
// one. A negative row means the current one.
void TKvStrGrid::InsertRow(int row)
{
    if (row < 0)
        row = Row();
    TUpdateScope update(*this);
    SetRowCount(RowCount() + 1);
    // Clamped after the count has grown, so that the position behind the old last row is valid: in
    // a grid of 5 rows, 5 and anything above it append.
    row = std::clamp(row, 0, RowCount() - 1);
    MoveRow(RowCount() - 1, row);
    ClearRowCells(row);
    SetRow(row);
    UpdateScrollRange();
}

// Works like InsertRow: the new column is added at the right and moved into place, and a negative
// col means the current column.
void TKvStrGrid::InsertColumn(int col)
{
    if (col < 0)
        col = Col();
    TUpdateScope update(*this);
    SetColCount(ColCount() + 1);
    col = std::clamp(col, 0, ColCount() - 1);
    MoveColumn(ColCount() - 1, col);
    for (int r = 0; r < RowCount(); ++r)
        SetCells(col, r, QString());
    SetCol(col);
    UpdateScrollRange();
}

void TKvStrGrid::DeleteRow(int row)
{
    // At least one scrollable row must remain, so the last one cannot be deleted.
    if (RowCount() <= FixedRows() + 1)
        return;
    if (row < 0)
        row = Row();
    if (row >= RowCount())
        return;
    TUpdateScope update(*this);
    const int top = TopRow();
    // Puts the former top row back on every way out, since the removal may scroll the grid. It is
    // declared after the update scope and so is destroyed before it, which means the position is
    // right before painting resumes. UpdateScrollRange then pulls back a top row that is now too
    // far down: with a page of 5, going from 21 to 20 rows turns 16 into 15.
    struct TRestore
    {
        TKvStrGrid& grid;
        int top;
        ~TRestore()
        {
            grid.SetTopRow(top);
            grid.UpdateScrollRange();
        }
    } restore{*this, top};
    if (row == RowCount() - 1) {
        SetRowCount(RowCount() - 1);
    } else {
        // The current row stays with its contents: with row 7 current, deleting row 3 makes it 6.
        // Deleting row 7 itself leaves 7, where the following row has moved up.
        const int current = Row();
        TStringGrid::DeleteRow(row);
        SetRow(row < current ? current - 1 : current);
    }
}

void TKvStrGrid::DeleteColumn(int col)
{
    if (ColCount() <= FixedCols() + 1)
        return;
    if (col < 0)
        col = Col();
    if (col >= ColCount())
        return;
    TUpdateScope update(*this);
    const int left = LeftCol();
    struct TRestore
    {
        TKvStrGrid& grid;
        int left;
        ~TRestore()
        {
            grid.SetLeftCol(left);
            grid.UpdateScrollRange();
        }
    } restore{*this, left};
    // Done before the column goes, because afterwards the same index would stand for another
    // column.
    if (col == m_sortCol)
        m_sortCol = -1;
    if (col == ColCount() - 1) {
        SetColCount(ColCount() - 1);
    } else {
        const int current = Col();
        TStringGrid::DeleteColumn(col);
        SetCol(col < current ? current - 1 : current);
    }
}

void TKvStrGrid::MoveRow(int fromIndex, int toIndex)
{
    TUpdateScope update(*this);
    TStringGrid::MoveRow(fromIndex, toIndex);
}

void TKvStrGrid::MoveColumn(int fromIndex, int toIndex)
{
    TUpdateScope update(*this);
    TStringGrid::MoveColumn(fromIndex, toIndex);
}

// Moving column 5 to 2 pushes columns 2 to 4 to the right, so a mark on 3 goes to 4. Moving column
// 1 to 4 pulls columns 2 to 4 to the left, so a mark on 3 goes to 2.
void TKvStrGrid::ColumnMoved(int fromIndex, int toIndex)
{
    // The sort mark stays on the column it was put on.
    if (fromIndex == m_sortCol)
        m_sortCol = toIndex;
    else if (m_sortCol < fromIndex && m_sortCol >= toIndex)
        ++m_sortCol;
    else if (fromIndex < m_sortCol && toIndex >= m_sortCol)
        --m_sortCol;
    TStringGrid::ColumnMoved(fromIndex, toIndex);
}

void TKvStrGrid::ExchangeRows(int row1, int row2, bool withFixedCols)
{
    if (row1 < 0 || row2 < 0 || row1 >= RowCount() || row2 >= RowCount() || row1 == row2)
        return;
    TStringGrid::ExchangeRows(row1, row2, withFixedCols ? 0 : FixedCols());
}

void TKvStrGrid::ExchangeCols(int col1, int col2, bool withFixedRows)
{
    if (col1 < 0 || col2 < 0 || col1 >= ColCount() || col2 >= ColCount() || col1 == col2)
        return;
    // The widths change places even when the header texts stay.
    const int w1 = ColWidths(col1);
    SetColWidths(col1, ColWidths(col2));
    SetColWidths(col2, w1);
    for (int r = withFixedRows ? 0 : FixedRows(); r < RowCount(); ++r) {
        const QString t = Cells(col1, r);
        SetCells(col1, r, Cells(col2, r));
        SetCells(col2, r, t);
    }
    // The mark belongs to a header cell, so it changes sides only when the header cells were
    // exchanged too.
    if (withFixedRows) {
        if (m_sortCol == col1)
            m_sortCol = col2;
        else if (m_sortCol == col2)
            m_sortCol = col1;
    }
}

void TKvStrGrid::SetSortEnabled(bool on)
{
    // Kept as set: it takes effect whenever the grid has a header row to click.
    m_sortEnabled = on;
    if (m_sortCol >= 0 && FixedRows() > 0)
        InvalidateCell(m_sortCol, 0);
}

// Without a sort column all rows count as equal, and a sort leaves them where they are. Reversing
// negates the whole result, so texts then come before numbers.
int TKvStrGrid::CompareRows(int row1, int row2) const
{
    if (m_sortCol < 0)
        return 0;
    const int result = CompareSortTexts(Cells(m_sortCol, row1), Cells(m_sortCol, row2), m_sortIgnoreCase);
    return m_sortReverse ? -result : result;
}

void TKvStrGrid::Sort()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The override cursor is a stack, so each push needs its pop; the destructor does it even when
    // a comparison throws.
    struct TRestoreCursor
    {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    CustomSort([](TKvStrGrid* grid, int row1, int row2) { return grid->CompareRows(row1, row2); });
}

// Sorts the scrollable rows in place with the given comparison, which gets row positions in the
// grid as it stands at that moment. Rows that compare equal may change their order: the texts 2,
// 2.0, 1 come out as 1, 2.0, 2, because the first exchange swaps the two ends.
void TKvStrGrid::CustomSort(const TGridSortCompare& compare)
{
    if (!compare)
        return;
    const int first = FixedRows();
    const int last = RowCount() - 1;
    if (last <= first)
        return;
    TUpdateScope update(*this);
    // ExchangeSort carries this position along with its row, so the user stays on the same row
    // after the sort.
    int current = Row();
    ExchangeSort(
        first, last, current, [&](int a, int b) { return compare(this, a, b); },
        [&](int a, int b) { ExchangeRows(a, b, m_sortWithFixed); });
    SetRow(current);
}

void TKvStrGrid::DrawSortMark(TColor markColor)
{
    if (!SortEnabled() || m_sortCol < 0 || m_sortCol >= ColCount())
        return;
    TRect r = CellRect(m_sortCol, 0);
    // A column wider than its visible rectangle is partly cut off, and no mark is drawn for it.
    if (r.IsEmpty() || ColWidths(m_sortCol) > r.Width())
        return;
    r.Left = r.Right - kSortZoneWidth;
    // In a cell from y = 0 to 20 with its right end at x = 100, the zone covers x 88 to 100 and y
    // 6 to 14. The triangle then has its tip at (94, 6) and its base from x 91 to 97 at y 12. For
    // a reversed sort the tip is at y 12 and the base at y 6.
    const int mid = (r.Top + r.Bottom) / 2;
    r.Top = mid - 4;
    r.Bottom = mid + 4;
    // Clears the ground with the brush as it stands, so it has to come before the brush takes the
    // mark's colour.
    Canvas.FillRect(r);
    Canvas.Pen.Color = markColor;
    Canvas.Brush.Color = markColor;
    const int cx = (r.Left + r.Right) / 2;
    const int y0 = m_sortReverse ? mid + 2 : mid - 4;
    const int y1 = m_sortReverse ? mid - 4 : mid + 2;
    const QPoint points[] = {QPoint(cx, y0), QPoint(cx - 3, y1), QPoint(cx + 3, y1)};
    Canvas.Polygon(points);
}

// ---- invalidation and colours ----------------------------------------------------------------

void TKvStrGrid::InvalidateRect(const TGridRect& range)
{
    InvalidateClientRect(BoxRect(range));
}

void TKvStrGrid::InvalidateCol(int col)
{
    // With fixed rows the range starts at 0 so that the header cell is repainted too. It ends past
    // the last full row to take in one that is cut off at the bottom.
    InvalidateRect(TGridRect{col, FixedRows() > 0 ? 0 : TopRow(), col, TopRow() + VisibleRowCount() + 1});
}

void TKvStrGrid::InvalidateRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    // As in InvalidateCol, the range takes in the fixed columns and a column that is cut off at
    // the right.
    InvalidateRect(TGridRect{FixedCols() > 0 ? 0 : LeftCol(), row, LeftCol() + VisibleColCount() + 1, row});
}

void TKvStrGrid::SetCanvasColor(int col, int row, TGridDrawState state)
{
    // The canvas keeps its colours from cell to cell, so the plain ones are set first. After that
    // the first match decides: a fixed cell, then a cell of the running fill, then a selected one.
    Canvas.Font.SetColor(Font.Color());
    Canvas.Brush.Color = Color;
    if (state & gdFixed) {
        Canvas.Brush.Color = FixedColor;
        return;
    }
    if (m_isFilling && m_fillRange.Contains(col, row)) {
        Canvas.Brush.Color = m_fillBaseRange.Contains(col, row) ? clHighlight : m_fillColor;
        Canvas.Font.SetColor(clHighlightText);
        return;
    }
    if (!(state & gdSelected))
        return;
    // The focused cell keeps the plain colours although it is selected, unless the options ask for
    // it to be highlighted or whole rows are selected.
    if ((state & gdFocused) && !(Options() & (goDrawFocusSelected | goRowSelect)))
        return;
    Canvas.Font.SetColor(clHighlightText);
    Canvas.Brush.Color = clHighlight;
}

void TKvStrGrid::SetEditText(int col, int row, const QString& value)
{
    if (!OnEditCells) {
        TStringGrid::SetEditText(col, row, value);
        return;
    }
    // With a handler the typed text is not written to the grid here; it goes out as a batch of one
    // cell, the same form that cuts and pastes use.
    OnEditCells(this, TCellTexts{QStringLiteral("cell typed"), {TGridCoord{col, row}}, {value}});
    if (OnSetEditText)
        OnSetEditText(this, col, row, value);
}

bool TKvStrGrid::HandToOwner(const QString& name, const TGridRect& record, const std::vector<TGridCoord>& cells,
                             const QStringList& texts)
{
    // The former texts are read before the handler runs, because it may change the very cells they
    // come from. They become the undo record only when it accepts, so a refused edit leaves the
    // previous record in place. They are gathered column by column, the order in which Undo reads
    // them.
    QStringList before;
    for (int c = record.Left; c <= record.Right; ++c)
        for (int r = record.Top; r <= record.Bottom; ++r)
            before.append(Cells(c, r));
    if (!OnEditCells(this, TCellTexts{name, cells, texts}))
        return false;
    m_undoStrings.Clear();
    for (const QString& text : before)
        m_undoStrings.Add(text);
    m_undoSelection = record;
    m_undoColCount = ColCount();
    m_undoRowCount = RowCount();
    InvalidateEditor();
    return true;
}

void TKvStrGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
    // The mark is drawn after the handler, so it lies on top of whatever the handler paints in the
    // header cell.
    if (SortEnabled() && col == m_sortCol && row == 0) {
        if (OnDrawCell)
            OnDrawCell(this, col, row, rect, state);
        DrawSortMark(clHighlight);
    } else if (m_isFilling && m_fillRange.Contains(col, row)) {
        if (DefaultDrawing) {
            SetCanvasColor(col, row, state);
            Canvas.FillRect(rect);
            // The ground is already filled, so the text is drawn with a clear brush. The canvas is
            // shared by all cells, hence the old style is put back afterwards.
            const TBrushStyle style = Canvas.Brush.Style;
            Canvas.Brush.Style = TBrushStyle::bsClear;
            TRect textRect(rect.Left + 2, rect.Top + 2, rect.Right, rect.Bottom);
            Canvas.TextRect(textRect, Cells(col, row), tfNoPrefix);
            Canvas.Brush.Style = style;
        }
        if (OnDrawCell)
            OnDrawCell(this, col, row, rect, state);
    } else {
        TStringGrid::DrawCell(col, row, rect, state);
    }
    if (!DefaultDrawing && (state & gdFocused) && hasFocus() &&
        !(Options() & (goDrawFocusSelected | goRowSelect)))
        Canvas.DrawFocusRect(rect);
}

// ---- keyboard and mouse ----------------------------------------------------------------------

bool TKvStrGrid::event(QEvent* event)
{
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the
    // key arrive as an ordinary press, so KeyDown handles it instead of a menu or window shortcut
    // with the same keys.
    if (event->type() == QEvent::ShortcutOverride && (Options() & goEditing) && !(Options() & goRowSelect)) {
        const auto* press = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = press->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        // Alt is let through only together with C, since KeyDown has a separate copy for
        // Ctrl+Alt+C.
        const bool ctrl = mods == Qt::ControlModifier || (mods == (Qt::ControlModifier | Qt::AltModifier) &&
                                                          press->key() == Qt::Key_C);
        switch (press->key()) {
        case Qt::Key_A:
        case Qt::Key_C:
        case Qt::Key_D:
        case Qt::Key_V:
        case Qt::Key_X:
        case Qt::Key_Z:
            if (ctrl) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return TStringGrid::event(event);
}

void TKvStrGrid::KeyDown(int& key, TShiftState shift)
{
    // The base class gets the key first and may set it to 0 to show that it is used up, so the
    // original value is kept for the switch.
    const int pressed = key;
    TStringGrid::KeyDown(key, shift);
    if (!(shift & ssCtrl) || key == 0)
        return;
    const bool editing = Options() & goEditing;
    switch (pressed) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        int target;
        // Ctrl+Up goes to the top visible row, or to the first scrollable row when the current one
        // is already there or just below. Ctrl+Down mirrors this at the bottom: with top row 10
        // and 5 rows visible it goes to 14, and from 13 or lower down in the grid to the last row.
        if (pressed == Qt::Key_Up) {
            target = TopRow();
            if (Row() <= TopRow() + 1)
                target = FixedRows();
        } else {
            target = TopRow() + std::max(1, VisibleRowCount()) - 1;
            if (Row() >= target - 1)
                target = RowCount() - 1;
        }
        target = std::clamp(target, FixedRows(), RowCount() - 1);
        if (target != Row()) {
            FocusCell(Col(), target, !(shift & ssShift));
            InvalidateEditor();
            Click();
        }
        key = 0;
        return;
    }
    case Qt::Key_A:
        SelectAll();
        break;
    case Qt::Key_C:
        // With Alt the whole table is copied including its fixed cells; without it only the
        // selection.
        if (shift & ssAlt)
            CopyToClipboard(QLatin1Char('\t'), false, false, true);
        else
            CopyToClipboard(QLatin1Char('\t'), false, true, false);
        break;
    case Qt::Key_D:
        // Returning here leaves key as it was, so a grid that cannot be edited does not use up the
        // keystroke.
        if (!editing)
            return;
        FillDown(Selection());
        break;
    case Qt::Key_V:
        if (!editing)
            return;
        // Pastes at the current cell and may add rows and columns for the text, but does not
        // remove any.
        PasteFromClipboard(QLatin1Char('\t'), false, true, false, true, true, true);
        break;
    case Qt::Key_X:
        if (!editing)
            return;
        CutToClipboard(QLatin1Char('\t'), false, true);
        break;
    case Qt::Key_Z:
        if (!editing)
            return;
        // Inside an open editor the typing is taken back, as copy and paste serve the editor
        // there. An editor with nothing typed to take back (in cell editing one is always
        // shown) leaves the key to the cells' one-level undo.
        if (EditorMode() && InplaceEditor()->isUndoAvailable())
            InplaceEditor()->undo();
        else
            Undo();
        break;
    default:
        return;
    }
    key = 0;
}

void TKvStrGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbLeft) {
        const TGridCoord cell = MouseCoord(x, y);
        // The press only notes that it began in a sort zone; the sort itself waits for MouseUp,
        // where FinishSortClick checks the position again.
        m_isSortPos = InHeaderSortZone(*this, SortEnabled(), m_sortWithFixed, cell.X, cell.Y, x);
        if (m_isSortPos)
            return;
        // m_isFillPos comes from the last mouse move without a button, not from the position of
        // this press.
        if (m_fillMode != TGridFillMode::fmNone && m_isFillPos) {
            FillPress(shift);
            return;
        }
        if (cell.X >= FixedCols() && cell.Y >= FixedRows()) {
            // Kept as the fixed corner of the rectangle that MouseMove selects while the button
            // stays down.
            m_mouseLeftDownPos = cell;
            if ((shift & ssShift) && (Options() & goRangeSelect)) {
                if (!hasFocus())
                    setFocus();
                SetAnchor(cell);
                return;
            }
        }
    }
    TStringGrid::MouseDown(button, shift, x, y);
}

void TKvStrGrid::MouseMove(TShiftState shift, int x, int y)
{
    TStringGrid::MouseMove(shift, x, y);
    if (m_fillMode != TGridFillMode::fmNone) {
        if (m_isFilling) {
            FillDrag(shift, x, y);
        } else if (!(shift & ssLeft)) {
            // Refreshed only while the left button is up, so during a drag it still tells whether
            // the press began on the handle.
            m_isFillPos = IsOnFillHandle(*this, x, y);
            if (m_isFillPos) {
                // The selection is taken as the fill's base while the mouse hovers over the
                // handle; FillPress starts from this rectangle.
                m_fillBaseRange = Selection();
                viewport()->setCursor(FillCursor());
            }
        }
    }
    if (!(shift & ssLeft) && !m_isFilling) {
        const TGridCoord cell = MouseCoord(x, y);
        if (InHeaderSortZone(*this, SortEnabled(), m_sortWithFixed, cell.X, cell.Y, x))
            viewport()->setCursor(SortCursor());
    }
    const TGridOptions o = Options();
    // This also ends the method during a fill, because FillPress has taken goRangeSelect out of
    // the options. Otherwise the drag would change the selection as well.
    if (!(o & goRangeSelect) || !(o & goEditing) || !(shift & ssLeft))
        return;
    const TGridCoord cell = MouseCoord(x, y);
    if (cell.X < FixedCols() || cell.Y < FixedRows())
        return;
    // MouseUp resets the corner to -1, -1, so a drag that began on a fixed cell selects nothing
    // here.
    if (m_mouseLeftDownPos.X < FixedCols() || m_mouseLeftDownPos.Y < FixedRows())
        return;
    const TGridRect wanted = GridRectFrom(cell, m_mouseLeftDownPos);
    if (Selection() != wanted)
        SetSelection(wanted);
}

void TKvStrGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (m_isSortPos) {
        m_isSortPos = false;
        FinishSortClick(button, x, y);
        return;
    }
    if (m_isFilling) {
        FillRelease(shift);
        return;
    }
    // A quick second press on the handle fills at once without starting a drag. Its release ends
    // here, as the base class was not given the press either.
    if (m_isFillPos && m_fillMode != TGridFillMode::fmNone)
        return;
    TStringGrid::MouseUp(button, shift, x, y);
    if (button == TMouseButton::mbLeft)
        m_mouseLeftDownPos = {-1, -1};
}

// With m_fixedSizeEnabled the search for a grid line covers the fixed rows and columns too, so
// that they can be sized like the others. The index found is kept for FinishSizing.
void TKvStrGrid::CalcSizingState(int x, int y, TGridState& state, int& index)
{
    if (!m_fixedSizeEnabled) {
        TStringGrid::CalcSizingState(x, y, state, index);
        return;
    }
    state = TGridState::gsNormal;
    index = -1;
    const int line = GridLineWidth();
    // A thin line gets a grip of about 7 pixels: with a width of 1, m is 3 and a position from 3
    // before the edge to 4 after it counts. A line wider than 6 is its own grip.
    const int w = line <= 6 ? 7 : line;
    const int m = line <= 6 ? (7 - line) / 2 : 0;
    auto search = [&](bool vertical, int pos) {
        const int fixed = vertical ? FixedRows() : FixedCols();
        const int count = vertical ? RowCount() : ColCount();
        const int limit = vertical ? ClientHeight() : ClientWidth();
        auto hit = [&](int edge) { return pos >= edge - m && pos <= edge + w - m; };
        // The scrollable lines are searched first, starting at the first visible one behind the
        // fixed area, and then the fixed ones from 0.
        int edge = vertical ? FixedHeight() : FixedWidth();
        for (int i = vertical ? TopRow() : LeftCol(); i < count && edge <= limit; ++i) {
            edge += (vertical ? RowHeights(i) : ColWidths(i)) + line;
            if (hit(edge))
                return i;
        }
        edge = 0;
        for (int i = 0; i < fixed; ++i) {
            edge += vertical ? RowHeights(i) : ColWidths(i);
            if (hit(edge))
                return i;
            edge += line;
        }
        return -1;
    };
    // Columns are sized only from the fixed rows, and rows only from the fixed columns. In the
    // corner where both meet, column sizing goes first when it is allowed, and rows are then not
    // tried.
    if ((Options() & goColSizing) && y < FixedHeight()) {
        index = search(false, x);
        if (index >= 0)
            state = TGridState::gsColSizing;
    } else if ((Options() & goRowSizing) && x < FixedWidth()) {
        index = search(true, y);
        if (index >= 0)
            state = TGridState::gsRowSizing;
    }
    m_sizingIndex1 = index;
}

void TKvStrGrid::FinishSizing(int x, int y)
{
    if (!m_fixedSizeEnabled) {
        TStringGrid::FinishSizing(x, y);
        return;
    }
    const bool cols = m_gridState == TGridState::gsColSizing;
    if (!cols && m_gridState != TGridState::gsRowSizing)
        return;
    const int index = m_sizingIndex1;
    int start = cols ? ColumnStart(index) : RowStart(index);
    // In a right-to-left layout the position counts from the right edge: with a client width of
    // 300 and a start of 40, x = 200 gives 60, the same as x = 100 gives from left to right.
    int newSize = (cols ? (layoutDirection() == Qt::RightToLeft ? ClientWidth() - x : x) : y) - start;
    // A size of 1 or less is dropped and the old one stays, so a line cannot be dragged out of
    // sight.
    if (newSize <= 1)
        return;
    if (OnSizeChange)
        OnSizeChange(this, m_gridState, index, newSize);
    if (cols)
        SetColWidths(index, newSize);
    else
        SetRowHeights(index, newSize);
}

// ---- undo and clipboard ----------------------------------------------------------------------

void TKvStrGrid::UpdateUndoString(const TGridRect& rect)
{
    // Replaces the one undo record with the texts of rect and the present size of the grid. The
    // texts go in column by column, and Undo relies on that order.
    m_undoStrings.Clear();
    m_undoSelection = rect;
    m_undoColCount = ColCount();
    m_undoRowCount = RowCount();
    for (int c = rect.Left; c <= rect.Right; ++c)
        for (int r = rect.Top; r <= rect.Bottom; ++r)
            m_undoStrings.Add(Cells(c, r));
}

void TKvStrGrid::Undo()
{
    if (!CanUndo())
        return;
    if (OnEditCells) {
        // The owner's table keeps its size: the record's texts go back where they were, or
        // nowhere when the table no longer has those cells.
        std::vector<TGridCoord> cells;
        QStringList texts;
        int index = 0;
        const TGridRect rect = m_undoSelection;
        for (int c = rect.Left; c <= rect.Right; ++c) {
            for (int r = rect.Top; r <= rect.Bottom && index < m_undoStrings.Count(); ++r, ++index) {
                cells.push_back(TGridCoord{c, r});
                texts.append(m_undoStrings[index]);
            }
        }
        // HandToOwner records the present texts before it hands these over, so once the handler
        // accepts, another Undo brings back the undone edit.
        HandToOwner(QStringLiteral("cells undone"), rect, cells, texts);
        return;
    }
    TUpdateScope update(*this);
    // The size goes back first, which removes the rows and columns that a paste has added. Cells
    // outside the former size were not recorded, so only the recorded rectangle is left to
    // restore.
    SetColCount(m_undoColCount);
    SetRowCount(m_undoRowCount);
    int index = 0;
    const TGridRect& rect = m_undoSelection;
    for (int c = rect.Left; c <= rect.Right; ++c) {
        for (int r = rect.Top; r <= rect.Bottom && index < m_undoStrings.Count(); ++r, ++index) {
            // Each present text takes the place of the one restored, so a second Undo puts the
            // newer texts of the recorded cells back.
            const QString now = Cells(c, r);
            SetCells(c, r, m_undoStrings[index]);
            m_undoStrings.SetStrings(index, now);
        }
    }
    InvalidateEditor();
}

void TKvStrGrid::SelectAll()
{
    if (Options() & goRangeSelect)
        SetSelection(TGridRect{FixedCols(), FixedRows(), ColCount() - 1, RowCount() - 1});
}

TGridRect TKvStrGrid::CopyRange(bool bSelected, bool withFixed) const
{
    // The selection wins over withFixed, which matters only when the whole table is asked for.
    if (bSelected)
        return Selection();
    if (withFixed)
        return TGridRect{0, 0, ColCount() - 1, RowCount() - 1};
    return TGridRect{FixedCols(), FixedRows(), ColCount() - 1, RowCount() - 1};
}

QString TKvStrGrid::RangeText(const TGridRect& range, QChar delim, bool bReverse) const
{
    // Here a zero delimiter stands for a comma, unlike in PasteText, where it leaves each line as
    // one field.
    if (delim.unicode() == 0)
        delim = QLatin1Char(',');
    QString text;
    auto addLine = [&](const QStringList& cells) {
        // A line made of a single empty cell would be blank and hard to tell from no line at all,
        // so it is written as a pair of quotes.
        if (cells.size() == 1 && cells.front().isEmpty())
            text += QStringLiteral("\"\"");
        else
            text += cells.join(delim);
        text += QStringLiteral("\r\n");
    };
    const int right = std::min(range.Right, ColCount() - 1);
    const int bottom = std::min(range.Bottom, RowCount() - 1);
    // Normally each row becomes a line; with bReverse each column does. Rows a, b and c, d give
    // the lines a, b and c, d, or a, c and b, d when reversed.
    if (!bReverse) {
        for (int r = range.Top; r <= bottom; ++r) {
            QStringList cells;
            for (int c = range.Left; c <= right; ++c)
                cells.append(QuoteCopyCell(Cells(c, r), delim));
            addLine(cells);
        }
    } else {
        for (int c = range.Left; c <= right; ++c) {
            QStringList cells;
            for (int r = range.Top; r <= bottom; ++r)
                cells.append(QuoteCopyCell(Cells(c, r), delim));
            addLine(cells);
        }
    }
    return text;
}

void TKvStrGrid::CopyToClipboard(QChar delim, bool bReverse, bool bSelected, bool withFixed)
{
    const TGridRect s = Selection();
    // With the editor open on a single cell, the copy is left to the editor.
    if (EditorMode() && s.Left == s.Right && s.Top == s.Bottom) {
        InplaceEditor()->copy();
        return;
    }
    const TGridRect range = CopyRange(bSelected, withFixed);
    if (range.Left < 0 || range.Top < 0)
        return;
    QApplication::clipboard()->setText(RangeText(range, delim, bReverse));
}

void TKvStrGrid::CutToClipboard(QChar delim, bool bReverse, bool bSelected)
{
    // The copy must come first, since EditCells empties the same cells afterwards.
    CopyToClipboard(delim, bReverse, bSelected, false);
    const TGridRect range = CopyRange(bSelected, false);
    std::vector<TGridCoord> cells;
    for (int c = std::max(0, range.Left); c <= std::min(range.Right, ColCount() - 1); ++c)
        for (int r = std::max(0, range.Top); r <= std::min(range.Bottom, RowCount() - 1); ++r)
            cells.push_back(TGridCoord{c, r});
    // The list holds one empty text for each cell, because EditCells matches the two lists by
    // index.
    EditCells(QStringLiteral("cells cut"), range, cells, QStringList(static_cast<qsizetype>(cells.size())));
}

void TKvStrGrid::PasteFromClipboard(QChar delim, bool bReverse, bool bFromCurrentCell, bool withFixed,
                                    bool bSetRowCount, bool bSetColCount, bool bSizeUpOnly)
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText())
        return;
    const QString text = mime->text();
    // Only a text without line breaks belongs in the open editor. Text with any line break,
    // LF alone as other programs here write it too, is a table and goes into the cells, just as
    // with the editor closed; a single copied cell ("abc" and its line end) fills one cell.
    if (EditorMode() && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) {
        InplaceEditor()->paste();
        return;
    }
    PasteText(text, delim, bReverse, bFromCurrentCell, withFixed, bSetRowCount, bSetColCount, bSizeUpOnly);
}

void TKvStrGrid::PasteText(const QString& text, QChar delim, bool bReverse, bool bFromCurrentCell,
                           bool withFixed, bool bSetRowCount, bool bSetColCount, bool bSizeUpOnly)
{
    TTableTextRules rules;
    // A zero delimiter is a character that never occurs: every line stays one field.
    rules.Delimiter = QString(delim);
    const std::vector<QStringList> lines = ReadDelimitedTable(text, rules);
    const int n = static_cast<int>(lines.size());

    // The paste starts at the first scrollable cell, at the current cell, or at the corner of the
    // whole table; the current cell wins over withFixed.
    int r0 = FixedRows();
    int c0 = FixedCols();
    if (bFromCurrentCell) {
        r0 = Row();
        c0 = Col();
    } else if (withFixed) {
        r0 = 0;
        c0 = 0;
    }

    if (OnEditCells) {
        // A document's table is not grown by a paste: its rows and columns are what the
        // document holds. Text that reaches beyond them is refused as a whole by the owner.
        std::vector<TGridCoord> cells;
        QStringList texts;
        // Starts as the single first cell and grows to the right and down with each field, so it
        // ends as the rectangle that HandToOwner records for Undo.
        TGridRect bounds{c0, r0, c0, r0};
        for (int i = 0; i < n; ++i) {
            const QStringList& fields = lines[static_cast<size_t>(i)];
            for (int j = 0; j < fields.size(); ++j) {
                const TGridCoord cell = bReverse ? TGridCoord{c0 + i, r0 + j} : TGridCoord{c0 + j, r0 + i};
                cells.push_back(cell);
                texts.append(fields[j]);
                bounds.Right = std::max(bounds.Right, cell.X);
                bounds.Bottom = std::max(bounds.Bottom, cell.Y);
            }
        }
        if (!cells.empty())
            HandToOwner(QStringLiteral("cells pasted"), bounds, cells, texts);
        return;
    }

    TUpdateScope update(*this);
    if (!bReverse) {
        // Records all columns from c0 on, because the lines may differ in length, but only rows
        // that exist already. Rows added by the paste need no record, as Undo cuts the grid back
        // to its former size.
        UpdateUndoString(TGridRect{c0, r0, ColCount() - 1, std::min(RowCount() - 1, r0 + n - 1)});
        if (bSetColCount && bSizeUpOnly && bSetRowCount) {
            // The columns only grow here, so they can be raised at once, before the rows are
            // added: widening a long grid moves every cell.
            int widest = 0;
            for (const QStringList& fields : lines)
                widest = std::max(widest, static_cast<int>(fields.size()));
            if (ColCount() < c0 + widest)
                SetColCount(c0 + widest);
        }
        // With bSizeUpOnly the count is only raised: 4 lines at row 3 make a grid of 5 rows 7 rows
        // long and leave one of 10 alone. Without it the count becomes exactly 7 in both cases.
        if (bSetRowCount) {
            if (!bSizeUpOnly || r0 + n > RowCount())
                SetRowCount(r0 + n);
        }
        // When the columns are to fit the text, the target starts with one column and follows the
        // widest line so far: with c0 = 1, lines of 2 and 3 fields give 3 and then 4 columns.
        int target = ColCount();
        if (bSetColCount && !bSizeUpOnly)
            target = c0 + 1;
        for (int i = 0; i < n && r0 + i < RowCount(); ++i) {
            const QStringList& fields = lines[static_cast<size_t>(i)];
            if (bSetColCount) {
                target = std::max(target, c0 + static_cast<int>(fields.size()));
                if (ColCount() != target)
                    SetColCount(target);
            }
            // Fields that reach past the last column are dropped when the column count may not
            // change.
            for (int j = 0; j < fields.size() && c0 + j < ColCount(); ++j)
                SetCells(c0 + j, r0 + i, fields[j]);
        }
    } else {
        UpdateUndoString(TGridRect{c0, r0, std::min(ColCount() - 1, c0 + n - 1), RowCount() - 1});
        // The lines are columns here, so bSetRowCount, which follows the number of lines, sets the
        // column count.
        if (bSetRowCount && (!bSizeUpOnly || c0 + n > ColCount()))
            SetColCount(c0 + n);
        // Cut back to one row from r0 on, so that the loop below can raise the count to the
        // longest line.
        if (bSetColCount && !bSizeUpOnly)
            SetRowCount(r0 + 1);
        for (int k = 0; k < n && c0 + k < ColCount(); ++k) {
            const QStringList& fields = lines[static_cast<size_t>(k)];
            const int nf = static_cast<int>(fields.size());
            if ((bSetRowCount || bSetColCount) && RowCount() < r0 + nf)
                SetRowCount(r0 + nf);
            for (int j = 0; j < nf && r0 + j < RowCount(); ++j)
                SetCells(c0 + k, r0 + j, fields[j]);
        }
    }
    InvalidateEditor();
}

void TKvStrGrid::FillDown(const TGridRect& rect)
{
    std::vector<TGridCoord> cells;
    QStringList texts;
    for (int c = std::max(0, rect.Left); c <= std::min(rect.Right, ColCount() - 1); ++c) {
        // The first row of the rectangle is the source and is not written; a rectangle one row
        // high gives no cells to fill.
        const QString top = Cells(c, rect.Top);
        for (int r = rect.Top + 1; r <= std::min(rect.Bottom, RowCount() - 1); ++r) {
            cells.push_back(TGridCoord{c, r});
            texts.append(top);
        }
    }
    EditCells(QStringLiteral("cells filled"), rect, cells, texts);
}

// The common way out for cut and fill: cells[i] receives texts[i], so both lists must have the
// same length. record must cover all the cells, since Undo restores only what lies inside it.
void TKvStrGrid::EditCells(const QString& name, const TGridRect& record, const std::vector<TGridCoord>& cells,
                           const QStringList& texts)
{
    if (OnEditCells) {
        if (!cells.empty())
            HandToOwner(name, record, cells, texts);
        return;
    }
    // The grid's own edits overwrite cells like a paste does, so they are taken back the same way.
    UpdateUndoString(record);
    TUpdateScope update(*this);
    for (std::size_t i = 0; i < cells.size(); ++i)
        SetCells(cells[i].X, cells[i].Y, texts[static_cast<qsizetype>(i)]);
    InvalidateEditor();
}

// ---- fill handle -----------------------------------------------------------------------------

void TKvStrGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a quick pair arrives as a double click. On the handle it is the press
    // that fills down by itself; on a sort zone it is one more click, so quick clicks each sort.
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        const TGridCoord cell = MouseCoord(p.x(), p.y());
        if (InHeaderSortZone(*this, SortEnabled(), m_sortWithFixed, cell.X, cell.Y, p.x())) {
            m_isSortPos = true;
            return;
        }
        if (m_fillMode != TGridFillMode::fmNone && m_isFillPos && !m_isFilling) {
            FillPress(ShiftStateOf(event->modifiers(), event->buttons()));
            return;
        }
    }
    TStringGrid::mouseDoubleClickEvent(event);
}

void TKvStrGrid::FillPress(TShiftState shift)
{
    const std::uint32_t now = TickCount();
    // A press at least 500 ms after the last one on the handle starts a drag; a quicker one fills
    // down by itself. With a press at 1000, one at 1400 fills and one at 1500 drags.
    if (now - m_mouseDownTimer >= 500) {
        m_isFilling = true;
        m_fillRange = m_fillBaseRange;
        // FillRelease needs to know whether the option was on before it is taken away here.
        m_fillHadRangeSelect = Options() & goRangeSelect;
        SetOptions(Options() & ~TGridOptions(goRangeSelect));
        viewport()->setCursor(FillCursor());
    } else if (OnFillDblClick) {
        OnFillDblClick(this, m_fillBaseRange);
    } else if (Options() & goEditing) {
        m_fillRange = m_fillBaseRange;
        m_fillRange.Bottom = FillAutoExtentBottom(Table(), m_fillBaseRange);
        // A handler writes the cells itself, so the record has to be taken before it runs.
        // FillAuto needs no such call, because EditCells takes care of undo.
        if (OnFill) {
            UpdateUndoString(m_fillRange);
            OnFill(this, shift, m_fillBaseRange, m_fillRange);
        } else {
            FillAuto(shift, m_fillBaseRange, m_fillRange);
        }
        SetSelection(m_fillRange);
    }
    m_mouseDownTimer = now;
}

void TKvStrGrid::FillDrag(TShiftState shift, int x, int y)
{
    const TGridCoord cell = MouseCoord(x, y);
    // Over a fixed cell or outside the cells the drag keeps the range it had.
    if (cell.X < FixedCols() || cell.Y < FixedRows())
        return;
    int col = cell.X;
    int row = cell.Y;
    const TGridRect range = FillDragRange(*this, m_fillMode, m_fillBaseRange, m_fillRange, col, row, x, y);
    viewport()->setCursor((shift & ssCtrl) ? FillCopyCursor() : FillCursor());
    if (range != m_fillRange) {
        // Both ranges are repainted, since cells that have left the old one must lose their fill
        // colour.
        InvalidateRect(m_fillRange);
        InvalidateRect(range);
        m_fillRange = range;
    }

    QString hint;
    // With an OnFill handler the built-in series need not match what will be written, so only
    // OnFillHint may supply a text; without it no hint is shown.
    if (!OnFill)
        FillHint(shift, m_fillBaseRange, m_fillRange, col, row, hint);
    else if (OnFillHint)
        OnFillHint(this, shift, m_fillBaseRange, m_fillRange, col, row, hint);
    if (!hint.isEmpty()) {
        const TRect r = CellRect(col, row);
        ActivateHintWindow(viewport()->mapToGlobal(QPoint(r.Right - 6, r.Bottom - 6)), hint, font());
    } else {
        ReleaseHintWindow();
    }

    // Dragging against an edge scrolls one line per move; the short pause keeps the scroll
    // from racing away while the mouse shakes there.
    const int edge = DefaultRowHeight();
    bool scrolled = false;
    // At most one direction scrolls for each move, tried in the order left, up, right, down. With
    // a default row height of 20 and a client width of 300, the side zones are x below 20 and x
    // above 280. Scrolling up goes by the top row instead of a distance in pixels.
    if (m_fillMode != TGridFillMode::fmVertical && x < edge && LeftCol() > FixedCols())
        scrolled = ScrollToCol(LeftCol() - 1);
    else if (m_fillMode != TGridFillMode::fmHorizontal && row == TopRow() && TopRow() > FixedRows())
        scrolled = ScrollToRow(TopRow() - 1);
    else if (m_fillMode != TGridFillMode::fmVertical && x > ClientWidth() - edge && col < ColCount() - 1)
        scrolled = ScrollToCol(LeftCol() + 1);
    else if (m_fillMode != TGridFillMode::fmHorizontal && y > ClientHeight() - edge && row < RowCount() - 1)
        scrolled = ScrollToRow(TopRow() + 1);
    if (scrolled)
        QThread::msleep(10);
}

void TKvStrGrid::FillRelease(TShiftState shift)
{
    ReleaseHintWindow();
    // A release with the range still equal to the base writes nothing and leaves the undo record
    // alone.
    if (m_fillRange != m_fillBaseRange) {
        if (OnFill) {
            UpdateUndoString(m_fillRange);
            OnFill(this, shift, m_fillBaseRange, m_fillRange);
            SetSelection(m_fillRange);
        } else if (Options() & goEditing) {
            FillAuto(shift, m_fillBaseRange, m_fillRange);
            SetSelection(m_fillRange);
        }
    }
    InvalidateRect(m_fillRange);
    m_isFilling = false;
    // Only what the drag took away is given back: a grid without range selection stays so.
    if (m_fillHadRangeSelect)
        SetOptions(Options() | goRangeSelect);
}

void TKvStrGrid::FillAuto(TShiftState shift, const TGridRect& baseRange, const TGridRect& range)
{
    std::vector<TGridCoord> cells;
    QStringList texts;
    // All texts are worked out before EditCells writes the first, so the series is computed from
    // the cells as they were.
    FillSeriesCells(Table(), shift, baseRange, range, [&](int col, int row, const QString& text) {
        cells.push_back(TGridCoord{col, row});
        texts.append(text);
    });
    EditCells(QStringLiteral("cells filled"), range, cells, texts);
}

void TKvStrGrid::FillHint(TShiftState shift, const TGridRect& baseRange, const TGridRect& range, int col,
                          int row, QString& hint)
{
    hint = FillSeriesHint(Table(), shift, baseRange, range, col, row);
}

// ---- header sorting --------------------------------------------------------------------------

void TKvStrGrid::FinishSortClick(TMouseButton button, int x, int y)
{
    if (button != TMouseButton::mbLeft)
        return;
    const TGridCoord cell = MouseCoord(x, y);
    // The release must lie in a sort zone too, so moving off before letting go cancels the click.
    // The column under the release is the one sorted.
    if (!InHeaderSortZone(*this, SortEnabled(), m_sortWithFixed, cell.X, cell.Y, x))
        return;
    // A click on the marked column turns the direction round. Another column takes over the
    // present direction: after a reversed sort by column 2, a click on column 4 sorts that one
    // reversed as well.
    if (m_sortCol == cell.X)
        m_sortReverse = !m_sortReverse;
    else
        m_sortCol = cell.X;
    // The whole header row is repainted, because the mark may have left one cell for another.
    InvalidateRow(0);
    // A handler takes the place of the built-in sort; the column and direction are already updated
    // when it is called.
    if (OnSort)
        OnSort(this, m_sortCol, m_sortReverse, m_sortIgnoreCase, m_sortWithFixed);
    else
        Sort();
}
