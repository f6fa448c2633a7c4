/*
 * Runs the dock window that shows the annotation model's three tables, one grid to a tab, and
 * turns clicks, drags, keys and menu items into commands of the model. The constructor adopts the
 * tables and installs hooks through which the model calls back; the destructor stores the column
 * widths and clears the hooks. A mouse press records its row, and the release compares that row
 * with its own to tell a click on a switch from a drag over several rows. Commands act on the grid
 * of the current page, and a page change passes through FormActivate, which puts that grid into
 * row selection.
 */
#include "dialogs/LegendWindow.h"

#include "common/GridHelpers.h"
#include "common/GridSort.h"
#include "common/IniLists.h"
#include "controls/KvStrGrid.h"
#include "platform/rtl/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QMenu>
#include <QTabWidget>

namespace {

const QString WindowSection = QStringLiteral("FormLegend");
// In page order: entry i belongs to Grids[i], both when widths are loaded and when they are saved,
// so the order here must follow the BuildGrid calls.
const std::array<QString, 3> WidthKeys = {QStringLiteral("ColWidthsText"), QStringLiteral("ColWidthsArrow"),
                                          QStringLiteral("ColWidthsFile")};
// A switch cell is drawn checked only when its text is exactly this; the comparison minds case, so
// "On" shows an empty box.
const QString On = QStringLiteral("on");

// Initial column widths, pixels.
const std::array<std::vector<int>, 3> InitialWidths = {
    std::vector<int>{20, 130, 40, 40, 40, 40, 40, 40, 40, 40, 40, 64, 64, 64, 64},
    std::vector<int>{20, 50, 50, 50, 50, 50, 50, 50, 50},
    // Columns 6 and 7 carry no heading and are kept practically hidden.
    std::vector<int>{20, 130, 40, 40, 40, 40, 2, 2, 40, 40, 40, 40}};

// Switches a grid between choosing whole rows and editing cells. goRowSelect is traded against
// goEditing and goAlwaysShowEditor, so the two modes never stand together and the options alone
// tell which one holds.
void SetRowSelectMode(TKvStrGrid& grid, bool rowSelect)
{
    // The open editor is committed before the editing options are taken away, so what was typed is
    // handed on rather than left in an editor that is going.
    if (rowSelect && grid.EditorMode())
        grid.CommitEditor();
    if (rowSelect)
        grid.SetOptions((grid.Options() | goRowSelect) & ~(goEditing | goAlwaysShowEditor));
    else
        grid.SetOptions((grid.Options() & ~goRowSelect) | goEditing | goAlwaysShowEditor);
    grid.SetScrollBars(rowSelect ? TScrollStyle::ssVertical : TScrollStyle::ssBoth);
    // Editable cells show so at once: the editor on the current cell, the row no longer chosen.
    if (!rowSelect && grid.hasFocus())
        grid.ShowEditor();
    grid.InvalidateGrid();
}

} // namespace

TLegendWindow::TLegendWindow(TAnnotations& model, TMemIniFile* settings, QWidget* parent)
    : QDockWidget(QStringLiteral("Text/Arrow/Image File Select Form"), parent), Model(model),
      m_settings(settings)
{
    setObjectName(QStringLiteral("FormLegend"));
    setMinimumSize(115, 115);
    PageControl1 = new QTabWidget(this);
    setWidget(PageControl1);
    BuildGrid(0, QStringLiteral("Text"));
    BuildGrid(1, QStringLiteral("Arrow"));
    BuildGrid(2, QStringLiteral("Image File"));
    for (size_t i = 0; i < Grids.size(); ++i) {
        TKvStrGrid& grid = *Grids[i];
        const auto kind = static_cast<TLegendKind>(i);
        grid.ShowTable(Model.Grid(kind));
        // Set before OnCurrentCellChosen is assigned, so showing the model's own row is not
        // reported back to it as a choice of the user.
        grid.SetRow(Model.CurrentRow(kind));
        // The row the user goes to is the annotations' current row, which the project stores.
        grid.OnCurrentCellChosen = [this, kind](TStringGrid* sender) {
            Model.SetCurrentRow(kind, sender->Row());
        };
        // What the user gives the cells goes to the document's command, which checks and writes
        // it; the grid writes nothing itself.
        grid.OnEditCells = [this, kind](TStringGrid*, const TKvStrGrid::TCellTexts& given) {
            return HandCellTexts(Model.Grid(kind), given.Name, given.Cells, given.Texts,
                                 [this](const TDocumentEdit& edit) { return Model.Edit(edit); });
        };
        // A row dragged elsewhere is moved by the annotations' command.
        grid.RowMover = [this, kind](int from, int to) { Model.DragLegendRow(kind, from, to); };
        // This replaces the whole option set. goEditing is not among the options, so each grid
        // starts in row selection; goRowMoving is what lets a row be dragged to RowMover.
        grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goColSizing |
                        goRowMoving | goRowSelect | goThumbTracking);
        grid.SetScrollBars(TScrollStyle::ssVertical);
        // Only the first grid measures its font, and the other two copy its row height, so grid 0
        // has to be set up before them.
        if (i == 0)
            grid.FontToDefaultRowHeight(2);
        else
            grid.SetDefaultRowHeight(Grids[0]->DefaultRowHeight());
        // The order of the three width steps matters: the initial widths go in first, the stored
        // ones over them, and column 0 is set last.
        for (size_t c = 0; c < InitialWidths[i].size(); ++c)
            grid.SetColWidths(static_cast<int>(c), InitialWidths[i][c]);
        if (m_settings)
            LoadGridColWidths(*m_settings, grid, WindowSection, WidthKeys[i], true);
        // A square switch cell, whatever was stored.
        grid.SetColWidths(0, grid.DefaultRowHeight());
    }

    CheckBoxNoShowLg = new QCheckBox(QStringLiteral("NoShow All"), PageControl1);
    // Set before toggled is connected, so showing the model's value does not send it back through
    // SetNoShow.
    CheckBoxNoShowLg->setChecked(Model.NoShow);
    PageControl1->setCornerWidget(CheckBoxNoShowLg, Qt::TopRightCorner);
    connect(CheckBoxNoShowLg, &QCheckBox::toggled, this, [this](bool on) { Model.SetNoShow(on); });

    PopupMenu1 = new QMenu(this);
    K2 = PopupMenu1->addAction(QStringLiteral("&Copy"), this, [this] { KCopyClick(); });
    K2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    KPaste = PopupMenu1->addAction(QStringLiteral("Paste(&V)"), this, [this] { KPasteClick(); });
    KPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    // Nothing has been copied yet. KCopyClick and a mouse release on a data row ask the model
    // again whether pasting is possible.
    KPaste->setEnabled(false);
    Delete1 = PopupMenu1->addAction(QStringLiteral("Delete"), this, [this] { KdeleteClick(); });
    Delete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    PopupMenu1->addSeparator();
    K1 = PopupMenu1->addAction(QStringLiteral("P&roperties..."), this, [this] { KeditClick(); });
    // The menu's keys work wherever the window has the focus, not only while the menu is open.
    for (QAction* a : {K2, KPaste, Delete1}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }

    Model.Hooks.CurrentRowChanged = [this](TLegendKind kind, TRowReveal reveal) {
        ShowCurrentRow(*Grids[static_cast<size_t>(kind)], Model.CurrentRow(kind), reveal);
    };
    // Shown only: the box follows a value the user did not set here (a project opened).
    Model.Hooks.NoShowChanged = [this] {
        // Without the blocker, setChecked would emit toggled and call SetNoShow with the value the
        // model has just announced.
        const QSignalBlocker quiet(CheckBoxNoShowLg);
        CheckBoxNoShowLg->setChecked(Model.NoShow);
    };

    // All three grids are told, not only the one on the current page; keep goes unchanged to each
    // CloseEditor.
    Model.Hooks.CloseCellEditors = [this](bool keep) {
        for (TKvStrGrid* grid : Grids)
            grid->CloseEditor(keep);
    };

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { FormActivate(); });
    // The window opens on the image page. FormActivate is called directly as well, so the page is
    // prepared whether or not setting the index emits a change.
    PageControl1->setCurrentIndex(static_cast<int>(TLegendKind::File));
    FormActivate();
    resize(350, 380);
}

TLegendWindow::~TLegendWindow()
{
    // The grids can still be read here: as child widgets they are deleted by the base class
    // destructor, which runs after this body.
    if (m_settings) {
        for (size_t i = 0; i < Grids.size(); ++i)
            SaveGridColWidths(*m_settings, *Grids[i], WindowSection, WidthKeys[i], true);
    }
    // The hooks captured this, so they must be emptied before the window is gone; a hook added in
    // the constructor needs its line here too.
    Model.Hooks.CurrentRowChanged = nullptr;
    Model.Hooks.NoShowChanged = nullptr;
    Model.Hooks.CloseCellEditors = nullptr;
}

// Creates the grid of one page and wires its gestures to the window. Tabs are appended in call
// order, so index must equal the tab's position: CurrentKind turns the page number into a kind,
// and CurrentGrid uses that kind as the index into Grids.
void TLegendWindow::BuildGrid(int index, const QString& caption)
{
    auto* grid = new TKvStrGrid(PageControl1);
    // index must be 0, 1 or 2, since it picks both the name from this list and the slot in Grids
    // without a range check.
    grid->setObjectName(QStringList{QStringLiteral("StrGridText"), QStringLiteral("StrGridArrow"),
                                    QStringLiteral("StrGridFile")}[index]);
    grid->SetSortEnabled(false);
    grid->SetFixedSizeEnabled(false);
    grid->SetShowCellHint(true);
    grid->OnDrawCell = [this](TStringGrid* g, int c, int r, const TRect& rect, TGridDrawState s) {
        DrawCell(g, c, r, rect, s);
    };
    grid->OnDblClick = [this](TStringGrid*) { KeditClick(); };
    grid->OnKeyDown = [this](TStringGrid* g, int& key, TShiftState shift) { StrGridKeyDown(g, key, shift); };
    grid->OnMouseDown = [this](TStringGrid* g, TMouseButton b, TShiftState, int x, int y) {
        StrGridMouseDown(g, b, x, y);
    };
    grid->OnMouseMove = [](TStringGrid* g, TShiftState, int x, int y) { UpdateGridCellHint(*g, x, y); };
    grid->OnMouseUp = [this](TStringGrid* g, TMouseButton b, TShiftState, int x, int y) {
        StrGridMouseUp(g, b, x, y);
    };
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row of the last press decides, not the position in the request. A press on the heading
    // stores row 0, which IsDataRow turns down, so no menu appears.
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& pos) {
        // Only a data row opens the menu.
        if (IsDataRow(m_pressRow))
            PopupMenu1->popup(grid->viewport()->mapToGlobal(pos));
    });
    Grids[static_cast<size_t>(index)] = grid;
    PageControl1->addTab(grid, caption);
}

// Pages 1 and 2 give Arrow and File; any other index, also the -1 of a tab widget without a
// current page, gives Text, so the result can serve as an index into Grids.
TLegendKind TLegendWindow::CurrentKind() const
{
    const int page = PageControl1->currentIndex();
    return page == 1 ? TLegendKind::Arrow : page == 2 ? TLegendKind::File : TLegendKind::Text;
}

TKvStrGrid& TLegendWindow::CurrentGrid() const
{
    return *Grids[static_cast<size_t>(CurrentKind())];
}

// The direct FormActivate covers the case where kind is already shown and the tab widget emits no
// change. When it does emit one, FormActivate runs twice and ends in the same state.
void TLegendWindow::SetActivePage(TLegendKind kind)
{
    PageControl1->setCurrentIndex(static_cast<int>(kind));
    FormActivate();
}

void TLegendWindow::FormActivate()
{
    TKvStrGrid& grid = CurrentGrid();
    SetRowSelectMode(grid, true);
    // Two rows are the heading and one more, and that one counts as no annotation when its
    // identifying cell is empty. A table of three rows or more is taken as filled without looking
    // at its cells.
    const bool empty = grid.RowCount() <= 2 && grid.Cells(LegendIdentifyingCol(CurrentKind()), 1).isEmpty();
    grid.setEnabled(!empty);
}

// Row 0 is the heading, and -1 stands for no cell or no press yet; both fail. The upper bound is
// that of the current page's grid, so the row has to come from that grid.
bool TLegendWindow::IsDataRow(int row) const
{
    return row >= 1 && row < CurrentGrid().RowCount();
}

void TLegendWindow::KeditClick()
{
    const int row = CurrentGrid().Row();
    if (IsDataRow(row))
        Model.EditLegendRow(CurrentKind(), row);
    CurrentGrid().viewport()->update();
}

void TLegendWindow::KdeleteClick()
{
    const int row = CurrentGrid().Row();
    if (!IsDataRow(row))
        return;
    Model.KdeleteClick(CurrentKind(), row);
    // Deleting the last annotation can leave the table empty, and FormActivate then disables the
    // grid.
    FormActivate();
    CurrentGrid().viewport()->update();
}

void TLegendWindow::KCopyClick()
{
    TLegendRowCopy copy = Model.CopyLegendRow(CurrentKind(), CurrentGrid().Row());
    // A copy of no row keeps what was copied before.
    if (!copy.Cells.isEmpty())
        m_copy = std::move(copy);
    // Whether a style can be pasted depends on the page as well as on the copy, so the model is
    // asked even when nothing new was copied.
    KPaste->setEnabled(Model.CanPasteLegendStyle(CurrentKind(), m_copy));
}

void TLegendWindow::KPasteClick()
{
    if (Model.PasteLegendStyle(CurrentKind(), CurrentGrid().Row(), m_copy))
        CurrentGrid().viewport()->update();
}

// Remembers the pressed row for the release and for the context menu. It is stored even when it is
// no data row, so that those two can turn it down; only a data row becomes the current one.
void TLegendWindow::StrGridMouseDown(TStringGrid* grid, TMouseButton, int x, int y)
{
    int col = -1;
    grid->MouseToCell(x, y, col, m_pressRow);
    if (IsDataRow(m_pressRow))
        grid->SetRow(m_pressRow);
}

// Gives press and release their joint meaning. With the left button, column 0 of the pressed row
// toggles that switch, and a release on another row outside column 0 hands the span to the model:
// pressed on row 2 and released on row 5, it calls FillLegendSwitches with 2 and 5. Other buttons
// only move the current row and refresh Paste.
void TLegendWindow::StrGridMouseUp(TStringGrid* grid, TMouseButton button, int x, int y)
{
    // The leftmost column goes back to 1 before the position is turned into a cell, so the column
    // found is the one shown from now on.
    grid->SetLeftCol(1);
    int col = -1, row = -1;
    grid->MouseToCell(x, y, col, row);
    if (!IsDataRow(row) || !IsDataRow(m_pressRow))
        return;
    KPaste->setEnabled(Model.CanPasteLegendStyle(CurrentKind(), m_copy));
    grid->SetRow(row);
    if (button != TMouseButton::mbLeft)
        return;
    if (col == 0) {
        // A click on a switch switches it; a press on one switch released over another does
        // nothing.
        if (row == m_pressRow) {
            Model.ToggleLegendRow(CurrentKind(), row);
            grid->viewport()->update();
        }
        return;
    }
    if (row != m_pressRow) {
        Model.FillLegendSwitches(CurrentKind(), m_pressRow, row);
        grid->viewport()->update();
    }
}

// Handles the keys of row selection; a key that was used is set to 0. While cells are being edited
// only Alt+E is taken, which returns to row selection, and every other key is left as it came.
void TLegendWindow::StrGridKeyDown(TStringGrid* grid, int& key, TShiftState shift)
{
    auto& kv = static_cast<TKvStrGrid&>(*grid);
    const bool rowSelect = (grid->Options() & goRowSelect) != 0;
    if (!rowSelect) {
        if (key == Qt::Key_E && (shift & ssAlt)) {
            SetRowSelectMode(kv, true);
            key = 0;
        }
        return;
    }
    const int row = grid->Row();
    switch (key) {
    case Qt::Key_Space:
        Model.ToggleLegendRow(CurrentKind(), row);
        grid->viewport()->update();
        key = 0;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter alone is not taken; the parameter editor needs Shift or Alt with it.
        if (shift & (ssShift | ssAlt)) {
            KeditClick();
            key = 0;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The pages do not wrap round: Left on page 0 gives -1 and Right on page 2 gives 3, both
        // outside the range, so the page stays. The key counts as used all the same.
        const int page = PageControl1->currentIndex() + (key == Qt::Key_Right ? 1 : -1);
        if (page >= 0 && page < PageControl1->count())
            SetActivePage(static_cast<TLegendKind>(page));
        key = 0;
        break;
    }
    case Qt::Key_Up:
        // The test for row > 1 keeps Ctrl+Up from making the heading the current row.
        if ((shift & ssCtrl) && row > 1) {
            grid->SetRow(row - 1);
            key = 0;
        }
        break;
    case Qt::Key_Down:
        if ((shift & ssCtrl) && row < grid->RowCount() - 1) {
            grid->SetRow(row + 1);
            key = 0;
        }
        break;
    case Qt::Key_E:
        if (shift & ssAlt) {
            SetRowSelectMode(kv, false);
            key = 0;
        }
        break;
    default:
        break;
    }
}

void TLegendWindow::DrawCell(TStringGrid* grid, int col, int row, const TRect& rect, TGridDrawState state)
{
    auto* kv = static_cast<TKvStrGrid*>(grid);
    kv->SetCanvasColor(col, row, state);
    // Column 0 holds switches only below the fixed rows; its heading cell is drawn as text like
    // the rest.
    if (col == 0 && row >= grid->FixedRows()) {
        DrawCheckBoxCell(*grid, rect, grid->Cells(col, row) == On);
        return;
    }
    DrawGridCellText(*grid, rect, col, row, (state & gdFixed) ? 0 : -1, false);
}
