#pragma once

#include "platform/gfx/Canvas.h"
#include "platform/gfx/GraphicsTypes.h"
#include "platform/ui/GridView.h"

#include <QAbstractScrollArea>
#include <QString>

#include <functional>

class QLineEdit;
class QKeyEvent;

// The string grid widget: a TStringGridView shown in a scroll area, over a table of its own or
// one it is given (SetTable). Every cell is painted
// through Canvas by DrawCell, which owners extend with OnDrawCell; the in-place editor edits the
// current cell while goEditing is set. Painting touches only the cells in the dirty area, so a
// grid of any length repaints in the time of one screenful.
//
// Key codes in KeyDown and OnKeyDown are Qt key codes.
class TStringGrid : public QAbstractScrollArea, public TStringGridView
{
public:
    using TDrawCellEvent =
        std::function<void(TStringGrid* sender, int col, int row, const TRect& rect, TGridDrawState state)>;
    using TSelectCellEvent = std::function<void(TStringGrid* sender, int col, int row, bool& canSelect)>;
    using TNotifyEvent = std::function<void(TStringGrid* sender)>;
    using TKeyEvent = std::function<void(TStringGrid* sender, int& key, TShiftState shift)>;
    using TMouseEvent =
        std::function<void(TStringGrid* sender, TMouseButton button, TShiftState shift, int x, int y)>;
    using TMouseMoveEvent = std::function<void(TStringGrid* sender, TShiftState shift, int x, int y)>;
    using TSetEditEvent = std::function<void(TStringGrid* sender, int col, int row, const QString& value)>;
    using TGetEditEvent = std::function<void(TStringGrid* sender, int col, int row, QString& value)>;
    using TMovedEvent = std::function<void(TStringGrid* sender, int fromIndex, int toIndex)>;

    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    // Valid for drawing inside DrawCell and OnDrawCell; measures text at any time.
    TCanvas Canvas;
    TFont Font;
    TColor Color = clWindow;
    TColor FixedColor = clBtnFace;
    bool DefaultDrawing = true;

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnTopLeftChanged;
    TKeyEvent OnKeyDown;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TSetEditEvent OnSetEditText;
    TGetEditEvent OnGetEditText;
    TMovedEvent OnRowMoved;
    TMovedEvent OnColumnMoved;
    // Another cell was made current (by the user or through FocusCell, SetRow, SetCol); not
    // told when the current row only goes along with its row as the table changes.
    TNotifyEvent OnCurrentCellChosen;

    // Tooltip text: the part before the first "|" shows while ShowHint is on.
    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show) { m_showHint = show; }
    // Takes down a tooltip that is on display.
    void CancelHint();

    void SetOptions(TGridOptions options) override;

    // The in-place editor; null until the grid first edits.
    QLineEdit* InplaceEditor() const { return m_editor; }
    bool EditorMode() const;
    void SetEditorMode(bool on);
    void ShowEditor();
    void HideEditor();
    // Writes the editor's text into its cell (through OnSetEditText) when it changed.
    void CommitEditor();
    // Ends editing: the text typed goes into its cell first (keep), or is dropped (the cell
    // it was typed over may hold another document's text by now).
    void CloseEditor(bool keep);
    // Reloads the editor from its cell and moves it over the current cell.
    void InvalidateEditor();
    // The editor holds text typed that its cell does not hold yet (what CommitEditor would
    // write); told through OnEditorTextWaitsChanged each time the answer turns.
    bool EditorTextWaits() const { return m_textWaits; }
    TNotifyEvent OnEditorTextWaitsChanged;
    // The text the editor starts from (OnGetEditText may change it).
    virtual QString GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const QString& value);

    TGridState GridState() const { return m_gridState; }

    void InvalidateCell(int col, int row) override;
    void InvalidateGrid() override;
    // Repaints a pixel rectangle of the client area.
    void InvalidateClientRect(const TRect& rect);
    // Repaints the whole grid now.
    void Refresh();

    // Paints the visible cells that meet the clip rectangle on a canvas; the widget's paint
    // event calls it, and so can a test or a benchmark with a canvas of their own.
    void PaintCells(TCanvas& canvas, const TRect& clip);

protected:
    // Draws one cell: with DefaultDrawing the cell's colours and text, then OnDrawCell.
    virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
    // Key handling of the grid; key becomes 0 once a key is used up.
    virtual void KeyDown(int& key, TShiftState shift);
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DblClick();
    // Wheel notches; true when the grid used them.
    virtual bool DoMouseWheelDown(TShiftState shift);
    virtual bool DoMouseWheelUp(TShiftState shift);
    // Which grid line lies under the mouse for sizing.
    virtual void CalcSizingState(int x, int y, TGridState& state, int& index);
    // Sizing ends at a mouse position: sets the new width or height.
    virtual void FinishSizing(int x, int y);
    // Brings the scroll bars up to date with counts, sizes and position.
    virtual void UpdateScrollBars();
    // A scroll bar was moved by the user to a value.
    virtual void ScrollBarMoved(bool vertical, int value);

public:
    // Puts the scroll bars' thumbs at the top row and the left column.
    virtual void UpdateScrollPos();

protected:
    void Click();

    bool SelectCell(int col, int row) override;
    void TopLeftChanged() override;
    void SizeChanged(int oldColCount, int oldRowCount) override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void RowMoved(int fromIndex, int toIndex) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void SelectionMoved(const TGridRect& oldSelection, TGridCoord oldCurrent) override;
    void CurrentCellChosen() override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The cell under the last left press, (-1, -1) when none.
    TGridCoord m_pressCell{-1, -1};
    TGridState m_gridState = TGridState::gsNormal;
    int m_sizingIndex = -1;
    int m_moveFrom = -1;
    int m_moveTo = -1;
    // Set while the grid itself moves its scroll bars, so their change signals are not taken
    // for the user's.
    bool m_inScrollUpdate = false;
    // Rows came at the end of the table and the scroll bars wait for them: a table that grows a
    // row at a time (a read of a block a line) sets them once, when the program next takes its
    // events, not once a row. Anything else the grid does sets them at once, these rows with it.
    bool m_scrollBarsDue = false;
    // Brings the bars up to date now when rows wait for them; true when they did.
    bool SettleScrollBars();

private:
    void EnsureEditor();
    void PlaceEditor();
    void NoteEditorText();
    bool HandleKeyEvent(QKeyEvent* event, bool fromEditor);
    void UpdateSizingCursor(int x, int y);
    bool CanEditNow() const;

    QLineEdit* m_editor = nullptr;
    bool m_editing = false;
    QString m_editOriginal;
    TGridCoord m_editCell{-1, -1};
    bool m_textWaits = false;
    QString m_hint;
    bool m_showHint = false;
};

// Modifier state of Qt keyboard modifiers and mouse buttons.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
