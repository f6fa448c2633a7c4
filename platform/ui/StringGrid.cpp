/*
 * Turns Qt's events into operations on the grid view it inherits from, and paints the view's state
 * on the viewport. Mouse and key events become calls such as FocusCell, SetTopRow or MoveRow; the
 * view answers through hooks (SelectionMoved, TopLeftChanged, SizeChanged), and those bring the
 * repainting, the scroll bars and the cell editor up to date. One line edit, made on first use,
 * serves as the editor: m_editing says that a cell is being edited, m_editCell which one, and
 * m_editOriginal what text it started from. Typed text reaches the table only through
 * CommitEditor, so code that ends or moves an edit must commit first or mean to drop the text.
 */
#include "platform/ui/StringGrid.h"

#include "platform/gfx/PainterDevice.h"
#include "platform/ui/Hints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Grid lines between ordinary cells, and around fixed cells.
constexpr TColor kLineColor = clSilver;
constexpr TColor kFixedLineColor = clGray;
// A press this close to a column or row line starts sizing it.
constexpr int kSizingSlack = 3;

// Shift is not among the excluded modifiers, so capitals count as typing, while Ctrl, Alt and Meta
// combinations do not.
bool IsPrintable(const QKeyEvent* event)
{
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves with no button held would not arrive and UpdateSizingCursor could
    // not show the sizing cursor over a line.
    viewport()->setMouseTracking(true);
    // Qt no longer erases the background before a paint event, so PaintCells has to cover the
    // whole dirty area, including the space beyond the last row and column.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Font.SetName(QStringLiteral("DejaVu Sans"));
    Font.SetHeight(-12);
    // The view follows the thumb only when it is let go, unless thumb tracking is asked for.
    verticalScrollBar()->setTracking(false);
    horizontalScrollBar()->setTracking(false);
    // Values the grid sets itself arrive here as well; m_inScrollUpdate keeps them from being
    // taken for the user's scrolling and sent back to the view.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_inScrollUpdate)
            ScrollBarMoved(true, value);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_inScrollUpdate)
            ScrollBarMoved(false, value);
    });
    UpdateScrollBars();
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::SetHint(const QString& hint)
{
    m_hint = hint;
}

void TStringGrid::CancelHint()
{
    ReleaseHintWindow();
}

// Turning goEditing off, or goRowSelect on, while editing was enabled closes the editor through
// HideEditor, which still stores the typed text.
void TStringGrid::SetOptions(TGridOptions options)
{
    const bool wasEditing = Options() & goEditing;
    TStringGridView::SetOptions(options);
    verticalScrollBar()->setTracking(options & goThumbTracking);
    horizontalScrollBar()->setTracking(options & goThumbTracking);
    if (wasEditing && !CanEditNow())
        HideEditor();
}

// ---- editing ---------------------------------------------------------------------------------

void TStringGrid::EnsureEditor()
{
    // The editor is a child of the viewport, so CellRect's client coordinates fit it directly and
    // Qt deletes it with the viewport. The event filter lets the grid see its keys before the line
    // edit does.
    if (m_editor)
        return;
    m_editor = new QLineEdit(viewport());
    m_editor->setFrame(false);
    m_editor->hide();
    m_editor->installEventFilter(this);
    connect(m_editor, &QLineEdit::textChanged, this, [this] { NoteEditorText(); });
}

// Tells the handler only when the answer flips. With "12" as the original text, typing "123"
// reports once, "1234" reports nothing, and going back to "12" reports again. Code that changes
// m_editing or m_editOriginal calls this afterwards, since the line edit's own signal covers only
// changes of its text.
void TStringGrid::NoteEditorText()
{
    const bool waits = m_editor && m_editing && m_editor->text() != m_editOriginal;
    if (waits == m_textWaits)
        return;
    m_textWaits = waits;
    if (OnEditorTextWaitsChanged)
        OnEditorTextWaitsChanged(this);
}

// goRowSelect wins over goEditing: with whole rows selected, no cell can be edited.
bool TStringGrid::CanEditNow() const
{
    return (Options() & goEditing) && !(Options() & goRowSelect);
}

// Asks about visibility, not m_editing: an edited cell that is scrolled out of view has a hidden
// editor while its edit goes on.
bool TStringGrid::EditorMode() const
{
    return m_editor && m_editor->isVisible();
}

void TStringGrid::SetEditorMode(bool on)
{
    if (on)
        ShowEditor();
    else
        HideEditor();
}

// The handler works on a local copy, so what it changes shows in the editor and becomes the
// original text to compare with, without touching the table.
QString TStringGrid::GetEditText(int col, int row)
{
    QString value = Cells(col, row);
    if (OnGetEditText)
        OnGetEditText(this, col, row, value);
    return value;
}

// The cell is written before the handler runs. When the view shows a read-only table the write
// does nothing, yet the handler is still called and can pass the text on to the table's owner.
void TStringGrid::SetEditText(int col, int row, const QString& value)
{
    SetCells(col, row, value);
    if (OnSetEditText)
        OnSetEditText(this, col, row, value);
}

void TStringGrid::ShowEditor()
{
    if (!CanEditNow())
        return;
    EnsureEditor();
    // The text is loaded only when an edit starts or the cell differs; calling this again on the
    // same cell keeps what was typed.
    if (!m_editing || m_editCell != Current()) {
        m_editCell = Current();
        m_editOriginal = GetEditText(Col(), Row());
        m_editor->setText(m_editOriginal);
        m_editing = true;
        // setText ran while m_editing could still be false, so the waiting state is worked out
        // again now that the edit has begun.
        NoteEditorText();
    }
    PlaceEditor();
}

void TStringGrid::PlaceEditor()
{
    if (!m_editor || !m_editing)
        return;
    const TRect r = CellRect(Col(), Row());
    // An empty rectangle means the cell is out of view. Only the widget is hidden; m_editing stays
    // set, so the editor comes back with its typed text when the cell is scrolled into view.
    if (r.IsEmpty()) {
        m_editor->hide();
        return;
    }
    m_editor->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    m_editor->setFont(RealizeFont(Font.Data()).Font);
    if (!m_editor->isVisible()) {
        m_editor->show();
        // The editor takes the focus only from the grid itself, so scrolling or resizing does not
        // pull it away from another control.
        if (hasFocus())
            m_editor->setFocus();
    }
}

// Writes to m_editCell, not to the current cell, because SelectionMoved calls this when the
// current cell has already moved on.
void TStringGrid::CommitEditor()
{
    if (!m_editor || !m_editing)
        return;
    const QString text = m_editor->text();
    if (text != m_editOriginal) {
        // Set before the text is stored: if a handler moves the focus and the editor's FocusOut
        // commits again, that nested call finds nothing changed and does not write twice.
        m_editOriginal = text;
        NoteEditorText();
        SetEditText(m_editCell.X, m_editCell.Y, text);
    }
}

// With keep the typed text is stored through HideEditor; without it the text is dropped and the
// cell keeps its old contents.
void TStringGrid::CloseEditor(bool keep)
{
    if (!m_editor)
        return;
    if (keep) {
        HideEditor();
        return;
    }
    // Cleared before the editor is hidden, because hiding a focused editor sends FocusOut, whose
    // CommitEditor would otherwise store the text that is to be dropped.
    m_editing = false;
    NoteEditorText();
    const bool hadFocus = m_editor->hasFocus();
    m_editor->hide();
    if (hadFocus)
        setFocus();
}

void TStringGrid::HideEditor()
{
    if (!m_editor)
        return;
    CommitEditor();
    m_editing = false;
    NoteEditorText();
    // Read before hiding, since a hidden widget loses the focus; the grid then takes it so that
    // the keyboard keeps working here.
    const bool hadFocus = m_editor->hasFocus();
    m_editor->hide();
    if (hadFocus)
        setFocus();
}

// Reloads the editor from the current cell and overwrites uncommitted typing. SelectionMoved
// therefore commits the old cell before calling this.
void TStringGrid::InvalidateEditor()
{
    if (!m_editor || !m_editing)
        return;
    m_editCell = Current();
    m_editOriginal = GetEditText(Col(), Row());
    m_editor->setText(m_editOriginal);
    NoteEditorText();
    PlaceEditor();
}

// ---- invalidation ----------------------------------------------------------------------------

void TStringGrid::InvalidateClientRect(const TRect& rect)
{
    // Nothing is queued while updates are disabled; Qt repaints the widget when they are enabled
    // again.
    if (!rect.IsEmpty() && updatesEnabled())
        viewport()->update(rect.ToQRect());
}

void TStringGrid::InvalidateCell(int col, int row)
{
    if (!updatesEnabled())
        return;
    const TRect r = CellRect(col, row);
    // CellRect leaves out the grid line, so the line's width is added to have the lines to the
    // right and below repainted too.
    if (!r.IsEmpty())
        viewport()->update(QRect(r.Left, r.Top, r.Width() + GridLineWidth(), r.Height() + GridLineWidth()));
}

void TStringGrid::InvalidateGrid()
{
    if (updatesEnabled())
        viewport()->update();
}

void TStringGrid::Refresh()
{
    // Paints at once, unlike InvalidateGrid, which queues the painting for the event loop.
    viewport()->repaint();
}

// ---- model hooks -----------------------------------------------------------------------------

bool TStringGrid::SelectCell(int col, int row)
{
    // A cell may become current unless a handler clears the flag.
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(this, col, row, can);
    return can;
}

// A bar limits the value to its own range. The flag keeps such a limited value from scrolling the
// view away from the position it has just taken.
void TStringGrid::UpdateScrollPos()
{
    m_inScrollUpdate = true;
    verticalScrollBar()->setValue(TopRow());
    horizontalScrollBar()->setValue(LeftCol());
    m_inScrollUpdate = false;
}

void TStringGrid::TopLeftChanged()
{
    UpdateScrollPos();
    PlaceEditor();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TStringGrid::SizeChanged(int oldColCount, int oldRowCount)
{
    TStringGridView::SizeChanged(oldColCount, oldRowCount);
    // Each setting of the bars queues events of their own: rows added at the end wait for one.
    if (ColCount() == oldColCount && RowCount() > oldRowCount && oldRowCount > FixedRows()) {
        // However many rows are appended before the event loop runs again, one queued call serves
        // them: a thousand single additions set the bars once. Being bound to this object, the
        // call is dropped if the grid is destroyed first.
        if (!m_scrollBarsDue) {
            m_scrollBarsDue = true;
            QMetaObject::invokeMethod(this, [this] { SettleScrollBars(); }, Qt::QueuedConnection);
        }
    } else {
        // A call already queued then finds nothing due and returns without touching the bars.
        m_scrollBarsDue = false;
        UpdateScrollBars();
    }
    PlaceEditor();
}

// Does the postponed update now, for code that needs correct bars before the event loop gets to
// it. Returns whether an update was due.
bool TStringGrid::SettleScrollBars()
{
    if (!m_scrollBarsDue)
        return false;
    m_scrollBarsDue = false;
    UpdateScrollBars();
    return true;
}

// New widths alter how many columns fit and where the edited cell lies, so both the bars and the
// editor follow.
void TStringGrid::ColWidthsChanged()
{
    UpdateScrollBars();
    PlaceEditor();
}

void TStringGrid::RowHeightsChanged()
{
    UpdateScrollBars();
    PlaceEditor();
}

void TStringGrid::RowMoved(int fromIndex, int toIndex)
{
    if (OnRowMoved)
        OnRowMoved(this, fromIndex, toIndex);
}

void TStringGrid::ColumnMoved(int fromIndex, int toIndex)
{
    if (OnColumnMoved)
        OnColumnMoved(this, fromIndex, toIndex);
}

void TStringGrid::CurrentCellChosen()
{
    if (OnCurrentCellChosen)
        OnCurrentCellChosen(this);
}

// Called after the move: Current() and Selection() already give the new state, and the old one
// comes in as arguments.
void TStringGrid::SelectionMoved(const TGridRect& oldSelection, TGridCoord oldCurrent)
{
    if (m_editing && oldCurrent != Current()) {
        CommitEditor();
        if (Options() & goAlwaysShowEditor) {
            // With goAlwaysShowEditor the editor moves along and loads the new cell instead of
            // closing.
            InvalidateEditor();
        } else {
            m_editing = false;
            if (m_editor) {
                const bool hadFocus = m_editor->hasFocus();
                m_editor->hide();
                if (hadFocus)
                    setFocus();
            }
        }
    }
    const TGridRect now = Selection();
    // Both ranges are repainted as whole boxes, so cells leaving the selection lose their
    // highlight and cells entering it gain theirs.
    if (now != oldSelection) {
        InvalidateClientRect(BoxRect(oldSelection));
        InvalidateClientRect(BoxRect(now));
    }
    // The current cell is drawn differently from the rest of a range, so its old and new places
    // are repainted even when the range stays the same.
    if (oldCurrent != Current()) {
        InvalidateCell(oldCurrent.X, oldCurrent.Y);
        InvalidateCell(Col(), Row());
    }
}

// ---- scroll bars -----------------------------------------------------------------------------

void TStringGrid::UpdateScrollBars()
{
    // Whatever update was postponed is covered by this one.
    m_scrollBarsDue = false;
    // A plain grid scrolls between the first scrollable index and the last index that can
    // still stand at the top; the custom grid replaces this with its own ranges.
    m_inScrollUpdate = true;
    QScrollBar* v = verticalScrollBar();
    const int vPage = std::max(1, VisibleRowCount());
    // With 100 rows, one of them fixed, and 20 visible, the range is 1 to 80, and at 80 the last
    // page shows rows 80 to 99. When everything fits, both ends equal FixedRows() and the bar has
    // nothing to scroll.
    v->setRange(FixedRows(), std::max(FixedRows(), RowCount() - vPage));
    v->setPageStep(vPage);
    v->setValue(TopRow());
    QScrollBar* h = horizontalScrollBar();
    const int hPage = std::max(1, VisibleColCount());
    h->setRange(FixedCols(), std::max(FixedCols(), ColCount() - hPage));
    h->setPageStep(hPage);
    h->setValue(LeftCol());
    m_inScrollUpdate = false;
}

void TStringGrid::ScrollBarMoved(bool vertical, int value)
{
    if (vertical)
        SetTopRow(value);
    else
        SetLeftCol(value);
}

// ---- painting --------------------------------------------------------------------------------

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
    if (DefaultDrawing) {
        Canvas.Font.Assign(Font);
        if (state & gdFixed) {
            Canvas.Brush.Color = FixedColor;
        } else if ((state & gdSelected) &&
                   (!(state & gdFocused) || (Options() & (goDrawFocusSelected | goRowSelect)))) {
            // The current cell of a plain grid keeps the ordinary background, and PaintCells marks
            // it with a focus frame instead. goDrawFocusSelected or goRowSelect gives it the
            // highlight like the rest of the selection.
            Canvas.Brush.Color = clHighlight;
            Canvas.Font.SetColor(clHighlightText);
        } else {
            Canvas.Brush.Color = Color;
        }
        Canvas.Brush.Style = TBrushStyle::bsSolid;
        Canvas.FillRect(rect);
        const QString& text = Cells(col, row);
        if (!text.isEmpty()) {
            // The background is already filled, so the text is drawn with a clear brush; the solid
            // style is put back for whatever draws next.
            Canvas.Brush.Style = TBrushStyle::bsClear;
            TRect textRect(rect.Left + 2, rect.Top + 2, rect.Right, rect.Bottom);
            Canvas.TextRect(textRect, text, tfNoPrefix);
            Canvas.Brush.Style = TBrushStyle::bsSolid;
        }
    }
    // Runs after the default drawing and so paints over it. With DefaultDrawing off the handler is
    // the cell's only painter and has to fill the rectangle itself.
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}

void TStringGrid::PaintCells(TCanvas& canvas, const TRect& clip)
{
    // Draw cells through the grid's own canvas so owner-draw code finds it as it expects.
    TCanvasDevice* device = canvas.Device();
    Canvas.SetDevice(device);
    Canvas.Font.Assign(Font);
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    const int line = GridLineWidth();
    const TGridRect sel = Selection();
    const TGridCoord cur = Current();
    // The editor is a separate widget; its focus counts as the grid's, so the grid does not look
    // inactive during an edit.
    const bool focused = hasFocus() || (m_editor && m_editor->hasFocus());

    // Rows and columns in drawing order with their left (top) edges, clipped to the dirty area.
    auto collect = [&](bool vertical, std::vector<std::pair<int, int>>& out) {
        const int fixed = vertical ? FixedRows() : FixedCols();
        const int count = vertical ? RowCount() : ColCount();
        const int first = vertical ? TopRow() : LeftCol();
        const int limit = vertical ? std::min(ch, clip.Bottom) : std::min(cw, clip.Right);
        const int from = vertical ? clip.Top : clip.Left;
        // Fixed items come first, then those from the scroll position on. With one fixed row,
        // TopRow 5 and extents of 25, row 0 starts at 0, row 5 at 25 and row 6 at 50.
        int pos = 0;
        auto add = [&](int i) {
            const int extent = vertical ? RowExtent(i) : ColExtent(i);
            // Items that end before the dirty area, or have no extent, are not collected, but the
            // position still advances past them so that later items land in the right place.
            if (pos + extent > from && extent > 0)
                out.emplace_back(i, pos);
            pos += extent;
        };
        for (int i = 0; i < fixed && pos < limit; ++i)
            add(i);
        for (int i = first; i < count && pos < limit; ++i)
            add(i);
        return pos;
    };
    std::vector<std::pair<int, int>> rows;
    std::vector<std::pair<int, int>> cols;
    rows.reserve(64);
    cols.reserve(32);
    const int usedHeight = collect(true, rows);
    const int usedWidth = collect(false, cols);

    for (const auto& [row, y] : rows) {
        const int h = RowHeights(row);
        for (const auto& [col, x] : cols) {
            const int w = ColWidths(col);
            const TRect cell(x, y, x + w, y + h);
            const bool fixedCell = row < FixedRows() || col < FixedCols();
            TGridDrawState state = 0;
            if (fixedCell) {
                // A fixed cell gets neither the selected nor the focused state, even if the
                // selection were to include it.
                state |= gdFixed;
            } else {
                if (sel.Contains(col, row))
                    state |= gdSelected;
                if (col == cur.X && row == cur.Y)
                    state |= gdFocused;
            }
            // Owner drawing is kept inside its cell; the default drawing clips its own text.
            if (OnDrawCell)
                Canvas.SetClipRect(cell);
            DrawCell(col, row, cell, state);
            if (OnDrawCell)
                Canvas.ResetClipRect();
            if (!DefaultDrawing || !focused || fixedCell)
                continue;
            // The counterpart of the test in DrawCell: a current cell without the highlight gets
            // the frame. It is left out while the editor is visible, as the editor marks the cell
            // itself.
            if ((state & gdFocused) && !(Options() & (goDrawFocusSelected | goRowSelect)) && !EditorMode())
                Canvas.DrawFocusRect(cell);
        }
    }

    // Grid lines after each cell, drawn as long runs: one per line and kind of cell (fixed or
    // not), so a full view costs a few dozen fills rather than two per cell.
    if (line > 0 && !rows.empty() && !cols.empty()) {
        Canvas.Brush.Style = TBrushStyle::bsSolid;
        const TGridOptions o = Options();
        auto lineColor = [&](bool fixedCell, bool vertical) {
            const bool draw = fixedCell ? (o & (vertical ? goFixedVertLine : goFixedHorzLine))
                                        : (o & (vertical ? goVertLine : goHorzLine));
            // A line that is switched off still takes up its width, so it is painted in the grid's
            // own colour rather than skipped.
            return draw ? (fixedCell ? kFixedLineColor : kLineColor) : Color;
        };
        // Pixel spans of the fixed and the scrollable columns (rows) in view.
        auto spans = [&](const std::vector<std::pair<int, int>>& items, int fixedCount, bool vertical) {
            std::pair<int, int> fixedSpan{0, 0};
            std::pair<int, int> scrollSpan{0, 0};
            for (const auto& [i, pos] : items) {
                const int end = pos + (vertical ? RowExtent(i) : ColExtent(i));
                auto& span = i < fixedCount ? fixedSpan : scrollSpan;
                // Equal ends mean that nothing has been recorded yet. Three columns of extent 65,
                // the first one fixed, give a fixed span of 0 to 65 and a scrollable span of 65 to
                // 195.
                if (span.first == span.second)
                    span.first = pos;
                span.second = end;
            }
            return std::pair{fixedSpan, scrollSpan};
        };
        const auto [fixedColSpan, scrollColSpan] = spans(cols, FixedCols(), false);
        const auto [fixedRowSpan, scrollRowSpan] = spans(rows, FixedRows(), true);
        for (const auto& [row, y] : rows) {
            const int yl = y + RowHeights(row);
            const bool fixedRow = row < FixedRows();
            // Across the fixed columns a row's line has the fixed kind whatever the row; across
            // the scrollable columns the row itself decides.
            if (fixedColSpan.second > fixedColSpan.first) {
                Canvas.Brush.Color = lineColor(true, false);
                Canvas.FillRect(TRect(fixedColSpan.first, yl, fixedColSpan.second, yl + line));
            }
            if (scrollColSpan.second > scrollColSpan.first) {
                Canvas.Brush.Color = lineColor(fixedRow, false);
                Canvas.FillRect(TRect(scrollColSpan.first, yl, scrollColSpan.second, yl + line));
            }
        }
        // Drawn after the horizontal lines, so a vertical line's colour is the one seen where two
        // lines cross.
        for (const auto& [col, x] : cols) {
            const int xl = x + ColWidths(col);
            const bool fixedCol = col < FixedCols();
            if (fixedRowSpan.second > fixedRowSpan.first) {
                Canvas.Brush.Color = lineColor(true, true);
                Canvas.FillRect(TRect(xl, fixedRowSpan.first, xl + line, fixedRowSpan.second));
            }
            if (scrollRowSpan.second > scrollRowSpan.first) {
                Canvas.Brush.Color = lineColor(fixedCol, true);
                Canvas.FillRect(TRect(xl, scrollRowSpan.first, xl + line, scrollRowSpan.second));
            }
        }
    }
    Canvas.Brush.Style = TBrushStyle::bsSolid;
    Canvas.Brush.Color = Color;
    // The measured extent stops at the edge of the dirty area, so this fill can reach beyond that
    // area, over cells that were not collected. In a paint event Qt cuts the drawing to the
    // event's region; a device used elsewhere needs the same clipping.
    if (usedWidth < cw)
        Canvas.FillRect(TRect(usedWidth, 0, cw, ch));
    // Ends where the fill on the right begins, so the corner is not painted twice.
    if (usedHeight < ch)
        Canvas.FillRect(TRect(0, usedHeight, std::min(usedWidth, cw), ch));
    // The device is a local of paintEvent, so the canvas must not keep it after the painting ends.
    Canvas.SetDevice(nullptr);
}

void TStringGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    TPainterDevice device(&painter, TColorScheme::Desktop);
    TCanvas canvas(&device);
    PaintCells(canvas, TRect::FromQRect(event->rect()));
}

void TStringGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Set before the bars are updated, because their page sizes count the rows and columns that
    // fit this area.
    SetClientSize(viewport()->width(), viewport()->height());
    UpdateScrollBars();
    PlaceEditor();
}

// ---- keyboard --------------------------------------------------------------------------------

void TStringGrid::Click()
{
    if (OnClick)
        OnClick(this);
}

// The handler sees the key first and can swallow it by setting it to zero. The same zero tells
// HandleKeyEvent that the key was used here; a key left as it was goes on to typing or to the base
// class.
void TStringGrid::KeyDown(int& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    if (key == 0)
        return;
    const bool ctrl = shift & ssCtrl;
    const bool extend = (shift & ssShift) && (Options() & goRangeSelect);
    const bool editorFocused = m_editor && m_editor->hasFocus();
    TGridCoord target = Current();
    bool move = true;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With Ctrl held these keys belong to the grids that give them a meaning.
        if (ctrl)
            return;
        target.Y += key == Qt::Key_Up ? -1 : 1;
        break;
    case Qt::Key_Left:
        // In a focused editor, Left, Right, Home and End move the text cursor, so they are left to
        // the line edit; Up, Down and the page keys still change the cell.
        if (editorFocused)
            return;
        target.X -= 1;
        break;
    case Qt::Key_Right:
        if (editorFocused)
            return;
        target.X += 1;
        break;
    case Qt::Key_PageUp:
        // A page is at least one row, so the key still moves when no row fits whole. Overshooting
        // the first or last row is corrected by the clamp below.
        target.Y -= std::max(1, VisibleRowCount());
        break;
    case Qt::Key_PageDown:
        target.Y += std::max(1, VisibleRowCount());
        break;
    case Qt::Key_Home:
        if (editorFocused)
            return;
        if (ctrl)
            target.Y = FixedRows();
        target.X = FixedCols();
        break;
    case Qt::Key_End:
        if (editorFocused)
            return;
        if (ctrl)
            target.Y = RowCount() - 1;
        target.X = ColCount() - 1;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(Options() & goTabs))
            return;
        // Tab runs through the scrollable cells row by row and wraps at the ends. With columns 1
        // to 3, Tab on column 3 of row 2 goes to column 1 of row 3, and Shift+Tab goes back. At
        // the very first or last cell the target stays put.
        if (key == Qt::Key_Backtab || (shift & ssShift)) {
            if (target.X > FixedCols()) {
                target.X -= 1;
            } else if (target.Y > FixedRows()) {
                target.X = ColCount() - 1;
                target.Y -= 1;
            }
        } else if (target.X < ColCount() - 1) {
            target.X += 1;
        } else if (target.Y < RowCount() - 1) {
            target.X = FixedCols();
            target.Y += 1;
        }
        break;
    case Qt::Key_F2:
        move = false;
        if (CanEditNow()) {
            ShowEditor();
            // F2 opens the text for changing, so nothing is left selected; Enter selects it all,
            // so that typing replaces it.
            if (m_editor)
                m_editor->deselect();
            key = 0;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        move = false;
        if (CanEditNow()) {
            if (EditorMode() && !(Options() & goAlwaysShowEditor)) {
                HideEditor();
            } else {
                // Reached when the editor is closed or has to stay open. An open edit is stored
                // first, and then the editor is shown with its text selected.
                CommitEditor();
                ShowEditor();
                if (m_editor)
                    m_editor->selectAll();
            }
            key = 0;
        }
        break;
    case Qt::Key_Escape:
        move = false;
        if (m_editing && m_editor) {
            // Putting the original text back also clears the waiting state through textChanged,
            // and the commit on losing the focus then finds nothing to store.
            m_editor->setText(m_editOriginal);
            if (!(Options() & goAlwaysShowEditor)) {
                m_editing = false;
                m_editor->hide();
                setFocus();
            }
            key = 0;
        }
        break;
    default:
        move = false;
        break;
    }
    if (!move)
        return;
    // A movement key counts as used even at the edge of the grid, so it does not fall through to
    // the scroll area's own key handling.
    key = 0;
    target.X = std::clamp(target.X, FixedCols(), ColCount() - 1);
    target.Y = std::clamp(target.Y, FixedRows(), RowCount() - 1);
    if (target != Current()) {
        // Click follows only when the cell really became current; SelectCell may refuse it.
        if (FocusCell(target.X, target.Y, !extend))
            Click();
    } else if (!extend) {
        // A key that cannot move any further, such as Up in the first scrollable row, still
        // collapses a selected range onto the current cell unless it is being extended.
        FocusCell(target.X, target.Y, true);
    }
}

// Returns true when the key is used up. For a key from the editor, false lets the line edit handle
// it, so ordinary typing there is not treated as the start of a new edit.
bool TStringGrid::HandleKeyEvent(QKeyEvent* event, bool fromEditor)
{
    int key = event->key();
    const TShiftState shift = ShiftStateOf(event->modifiers());
    KeyDown(key, shift);
    if (key == 0)
        return true;
    if (!fromEditor && CanEditNow() && IsPrintable(event)) {
        // Typing over a cell replaces its text, as in any spreadsheet.
        ShowEditor();
        // The editor stays hidden when the current cell has no visible rectangle; the character is
        // then dropped, but the key still counts as used.
        if (m_editor && m_editor->isVisible()) {
            // Replaced as a typed edit, so the editor's own undo brings the old text back.
            m_editor->selectAll();
            m_editor->insert(event->text());
            m_editor->setFocus();
        }
        return true;
    }
    return false;
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKeyEvent(event, false))
        QAbstractScrollArea::keyPressEvent(event);
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress)
            return HandleKeyEvent(static_cast<QKeyEvent*>(event), true);
        if (event->type() == QEvent::FocusOut) {
            auto* fe = static_cast<QFocusEvent*>(event);
            // Opening a popup, such as the line edit's context menu, also takes the focus; the
            // edit goes on then and its text is not stored yet.
            if (fe->reason() != Qt::PopupFocusReason)
                CommitEditor();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TStringGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (CanEditNow() && (Options() & goAlwaysShowEditor))
        ShowEditor();
    // The focus frame depends on the grid having the focus, so the current cell is repainted here
    // and again when the focus leaves.
    InvalidateCell(Col(), Row());
}

void TStringGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    InvalidateCell(Col(), Row());
}

// ---- mouse -----------------------------------------------------------------------------------

void TStringGrid::CalcSizingState(int x, int y, TGridState& state, int& index)
{
    state = TGridState::gsNormal;
    index = -1;
    // Walks the edges in the order they appear on screen and returns the item whose right or
    // bottom edge lies within the slack. A first column 64 wide is found from x = 61 to 67, on
    // both sides of its line.
    auto search = [&](bool vertical, int pos) {
        const int fixed = vertical ? FixedRows() : FixedCols();
        const int count = vertical ? RowCount() : ColCount();
        const int first = vertical ? TopRow() : LeftCol();
        const int limit = vertical ? ClientHeight() : ClientWidth();
        int edge = 0;
        auto hit = [&](int i) {
            edge += vertical ? RowHeights(i) : ColWidths(i);
            const bool found = std::abs(pos - edge) <= kSizingSlack;
            edge += GridLineWidth();
            return found;
        };
        for (int i = 0; i < fixed; ++i)
            if (hit(i))
                return i;
        for (int i = first; i < count && edge < limit; ++i)
            if (hit(i))
                return i;
        return -1;
    };
    // Columns are sized from the fixed rows and rows from the fixed columns. Where the two areas
    // meet, the columns take precedence if goColSizing is set.
    if ((Options() & goColSizing) && y < FixedHeight()) {
        index = search(false, x);
        if (index >= 0)
            state = TGridState::gsColSizing;
    } else if ((Options() & goRowSizing) && x < FixedWidth()) {
        index = search(true, y);
        if (index >= 0)
            state = TGridState::gsRowSizing;
    }
}

// The size changes once, when the button is released. A column that starts at 65 and is let go at
// 165 becomes 100 wide; the lower limit of 1 keeps it from being dragged away to nothing.
void TStringGrid::FinishSizing(int x, int y)
{
    if (m_gridState == TGridState::gsColSizing) {
        SetColWidths(m_sizingIndex, std::max(1, x - ColumnStart(m_sizingIndex)));
    } else if (m_gridState == TGridState::gsRowSizing) {
        const int start = RowStart(m_sizingIndex);
        SetRowHeights(m_sizingIndex, std::max(1, y - start));
    }
}

void TStringGrid::UpdateSizingCursor(int x, int y)
{
    // During a drag the cursor stays as it was when the drag began.
    if (m_gridState != TGridState::gsNormal)
        return;
    TGridState state;
    int index;
    CalcSizingState(x, y, state, index);
    if (state == TGridState::gsColSizing)
        viewport()->setCursor(Qt::SplitHCursor);
    else if (state == TGridState::gsRowSizing)
        viewport()->setCursor(Qt::SplitVCursor);
    else
        viewport()->unsetCursor();
}

void TStringGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbLeft) {
        // A focused editor keeps the focus, so a press on the grid does not take it away from
        // there.
        if (!hasFocus() && !(m_editor && m_editor->hasFocus()))
            setFocus();
        TGridState state;
        int index;
        CalcSizingState(x, y, state, index);
        // A press near a line sizes even where the same cell could start a row or column move, so
        // sizing is tested first.
        if (state != TGridState::gsNormal) {
            m_gridState = state;
            m_sizingIndex = index;
        } else {
            const TGridCoord cell = MouseCoord(x, y);
            const bool fixedRow = cell.Y >= 0 && cell.Y < FixedRows();
            const bool fixedCol = cell.X >= 0 && cell.X < FixedCols();
            if (cell.X >= 0 && fixedCol && !fixedRow && (Options() & goRowMoving)) {
                m_gridState = TGridState::gsRowMoving;
                // Both start at the pressed row, so a press and release without a move leaves the
                // row where it is.
                m_moveFrom = m_moveTo = cell.Y;
            } else if (cell.X >= 0 && fixedRow && !fixedCol && (Options() & goColMoving)) {
                m_gridState = TGridState::gsColMoving;
                m_moveFrom = m_moveTo = cell.X;
            } else if (cell.X >= 0 && !fixedRow && !fixedCol) {
                const bool extend = (shift & ssShift) && (Options() & goRangeSelect);
                // A drag selection starts only if the pressed cell was accepted. With Shift the
                // anchor stays, and the range grows to the pressed cell.
                if (FocusCell(cell.X, cell.Y, !extend)) {
                    if (Options() & goRangeSelect)
                        m_gridState = TGridState::gsSelecting;
                }
            }
        }
    }
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TStringGrid::MouseMove(TShiftState shift, int x, int y)
{
    switch (m_gridState) {
    case TGridState::gsSelecting: {
        const TGridCoord cell =
            MouseCoord(std::clamp(x, 0, ClientWidth() - 1), std::clamp(y, 0, ClientHeight() - 1));
        if (cell.X >= FixedCols() && cell.Y >= FixedRows() && cell != Current())
            FocusCell(cell.X, cell.Y, false);
        break;
    }
    case TGridState::gsRowMoving: {
        // Only the height of the pointer matters, so the row is looked up at the left edge however
        // far the pointer strays sideways.
        const TGridCoord cell = MouseCoord(0, std::clamp(y, 0, ClientHeight() - 1));
        // Over a fixed row, or below the last row, the previous target is kept, so a row cannot be
        // dropped among the fixed ones.
        if (cell.Y >= FixedRows())
            m_moveTo = cell.Y;
        break;
    }
    case TGridState::gsColMoving: {
        const TGridCoord cell = MouseCoord(std::clamp(x, 0, ClientWidth() - 1), 0);
        if (cell.X >= FixedCols())
            m_moveTo = cell.X;
        break;
    }
    default:
        UpdateSizingCursor(x, y);
        break;
    }
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TStringGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbLeft) {
        switch (m_gridState) {
        case TGridState::gsColSizing:
        case TGridState::gsRowSizing:
            // Has to run before the state is reset below, because FinishSizing reads from it
            // whether a column or a row is being sized.
            FinishSizing(x, y);
            break;
        case TGridState::gsRowMoving:
            if (m_moveTo != m_moveFrom && m_moveTo >= 0)
                MoveRow(m_moveFrom, m_moveTo);
            break;
        case TGridState::gsColMoving:
            if (m_moveTo != m_moveFrom && m_moveTo >= 0)
                MoveColumn(m_moveFrom, m_moveTo);
            break;
        case TGridState::gsSelecting:
            Click();
            break;
        default:
            break;
        }
        m_gridState = TGridState::gsNormal;
    }
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TStringGrid::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
    // m_pressCell is (-1, -1) when the double click missed the cells, and that fails the test just
    // as a fixed cell does, so the editor opens only for a scrollable cell.
    if (CanEditNow() && m_pressCell.X >= FixedCols() && m_pressCell.Y >= FixedRows())
        ShowEditor();
}

bool TStringGrid::DoMouseWheelDown(TShiftState)
{
    const int old = TopRow();
    // Stops once the last page is in view: with 100 rows and 20 visible, the top row goes no
    // further than 80. The result says whether the view moved.
    SetTopRow(std::min(TopRow() + 1, std::max(FixedRows(), RowCount() - std::max(1, VisibleRowCount()))));
    return TopRow() != old;
}

bool TStringGrid::DoMouseWheelUp(TShiftState)
{
    const int old = TopRow();
    SetTopRow(TopRow() - 1);
    return TopRow() != old;
}

namespace {

TMouseButton ButtonOf(Qt::MouseButton b)
{
    if (b == Qt::RightButton)
        return TMouseButton::mbRight;
    if (b == Qt::MiddleButton)
        return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
}

} // namespace

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Recorded before MouseDown, which may scroll the pressed cell into view and so put another
    // cell under the same point.
    if (event->button() == Qt::LeftButton)
        m_pressCell = MouseCoord(p.x(), p.y());
    MouseDown(ButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    MouseMove(ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // On a release Qt no longer lists the released button among those held, so the shift state
    // lacks it and the button is passed separately.
    MouseUp(ButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so MouseDown does not run for it and the
    // pressed cell has to be noted here.
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        m_pressCell = MouseCoord(p.x(), p.y());
        DblClick();
    }
}

void TStringGrid::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 units for one notch of an ordinary wheel, so a delta of -240 scrolls down two
    // rows.
    const int notches = event->angleDelta().y() / 120;
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    bool used = false;
    // The call stands before "|| used" so that it runs for each notch; the other way round,
    // scrolling would stop after the first step that moved.
    for (int i = 0; i < std::abs(notches); ++i)
        used = (notches < 0 ? DoMouseWheelDown(shift) : DoMouseWheelUp(shift)) || used;
    // A whole notch is accepted even at the end of the table, so a surrounding scroll area does
    // not start moving instead.
    event->setAccepted(used || notches != 0);
}

bool TStringGrid::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text = m_hint;
        bool canShow = m_showHint && !ShortHint(text).isEmpty();
        // The hint is proposed 20 pixels below the pointer; the handler can move it, for example
        // over a clipped cell.
        THintInfo info{this, help->pos(), help->globalPos() + QPoint(0, 20)};
        if (canShow && ShowHintHandler())
            ShowHintHandler()(text, canShow, info);
        // The text is shortened after the handler has run, so a text the handler supplies may also
        // carry a part after the bar.
        if (canShow)
            ActivateHintWindow(info.HintPos, ShortHint(text), RealizeFont(Font.Data()).Font);
        else
            ReleaseHintWindow();
        // Handled here in full, so Qt does not show a tooltip of its own as well.
        return true;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        ReleaseHintWindow();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
