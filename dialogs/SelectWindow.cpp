/*
 * Runs the dock window with three pages, for the axis assignment, the data blocks and the page
 * layouts, where the blocks can be shown as a table or as a tree. The grids show the model's own
 * tables, and gestures, keys and menu items become model commands on the current row of
 * m_currentGrid, which FormActivate sets to match the page. The model answers through hooks that
 * keep nodes, buttons, axis labels and the equation line in step; they are installed once the
 * pages exist and cleared in the destructor. A press stores its row in m_mouseRow, and the release
 * reads it to tell a click from a drag. An equation being typed is held back under
 * m_equationEdited until FormDeactivate commits it.
 */
#include "dialogs/SelectWindow.h"

#include "common/GridHelpers.h"
#include "common/GridSort.h"
#include "common/IniLists.h"
#include "common/IniPlacement.h"
#include "controls/KvStrGrid.h"
#include "data/DataServices.h"
#include "draw/DrawContext.h"
#include "draw/StyleSample.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/gfx/TextFit.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Hints.h"
#include "select/ProjectServices.h"
#include "select/Select.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDrag>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

namespace {

// Serves both as the window's object name and as the settings section, so a change here would
// leave stored widths unread.
const QString FormSection = QStringLiteral("FormSelect");
// The data of an axis label's drag: the axis' index in TAxisId order.
const QString AxisLabelMime = QStringLiteral("application/x-kurvex-axis-label");
// These numbers are tab positions: they are compared with the tab widget's index, kept in
// Model.StoredPage and remembered with a copied row. The constructor must therefore add the pages
// in this order.
constexpr int AxisPage = 0;
constexpr int BlockPage = 1;
constexpr int PosPage = 2;
constexpr int PageCount = 3;
// Image indexes of a tree node: the check box of its switch.
constexpr int ImageOff = 0;
constexpr int ImageOn = 1;
constexpr int ImageRole = TBlockTreeModel::ImageRole;

// Applied up to the shorter of this list and the grid's column count. For the axis table the first
// two entries do not last, because RestoreLayout sets both columns to 26.
const std::array<int, 14> AxisDesignWidths = {18, 18, 316, 52, 51, 27, 51, 48, 40, 16, 15, 5, 4, 23};
const std::array<int, 14> PosDesignWidths = {216, 79, 79, 19, 14, 14, 10, 20, 43, 43, 64, 64, 64, 64};

QString CellOf(const TStringGridModel& g, int col, int row)
{
    return g.Cells(col, row);
}

// Spaces around the number are ignored, so " 12 " gives 12; a blank cell or one that holds no
// whole number gives the fallback instead of an error.
int IntCell(const TStringGridModel& g, int col, int row, int fallback)
{
    return StrToIntDef(g.Cells(col, row).trimmed(), fallback);
}

// The name of a curve kind; a cell that holds no kind shows nothing.
QString CurveName(const TStringGridModel& g, int row)
{
    // The fallback -1 sends an unreadable cell through the same range test as an unknown number,
    // and that test also guards the cast to an array index.
    const int kind = IntCell(g, TBlockRow::Curve, row, -1);
    if (kind < 0 || kind >= static_cast<int>(CurveNames.size()))
        return QString();
    return CurveNames[static_cast<size_t>(kind)];
}

// Turns down headings as well as the -1 that the mouse handlers start from when no cell is hit.
bool IsDataRow(const TStringGridModel& g, int row)
{
    return row >= g.FixedRows() && row < g.RowCount();
}

// A check box picture for the tree's node images.
QIcon MakeCheckIcon(bool checked)
{
    // 16 by 16 pixels, the icon size BuildBlockPage gives the tree, so the picture is shown
    // without scaling.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(2, 2, 11, 11);
    if (checked) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(4, 8, 7, 11);
        p.drawLine(7, 11, 12, 4);
    }
    return QIcon(pixmap);
}

// Every node shares the two pictures: a read of many blocks would paint one per node.
const QIcon& CheckIcon(bool checked)
{
    // Kept to the end of the process: pictures must not outlive the application object.
    static const QIcon* const on = new QIcon(MakeCheckIcon(true));
    static const QIcon* const off = new QIcon(MakeCheckIcon(false));
    return checked ? *on : *off;
}

// Climbs through the parents. A node counts as below itself, and a null node is below nothing, so
// a row without a node is not caught when a folder is deleted.
bool IsBelow(const TBlockTreeNode* node, const TBlockTreeNode* folder)
{
    for (const TBlockTreeNode* n = node; n != nullptr; n = n->Parent()) {
        if (n == folder)
            return true;
    }
    return false;
}

} // namespace

// Paints the block columns of a node that stands for a block row; the tree column and the
// folders keep the tree's own drawing. The check box of a node's switch is drawn from its image
// index rather than kept in the node: a picture held by every node costs each of them a record
// of its own, and a read of many blocks makes a node per block. A node that was never switched
// on holds nothing and shows unchecked.
class TBlockNodeDelegate : public QStyledItemDelegate
{
public:
    // The tree view becomes the delegate's parent and deletes it, so TreeView1 has to exist before
    // a delegate is made.
    TBlockNodeDelegate(TSelectWindow& window) : QStyledItemDelegate(window.TreeView1), m_window(window) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills the option from the model first; the icon is set afterwards so that
        // it stands.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != 0)
            return;
        // A node that yields no image gives an invalid value, which converts to 0, and that is
        // ImageOff: such a node shows an empty box.
        option->icon = CheckIcon(index.data(ImageRole).toInt() == ImageOn);
        option->features |= QStyleOptionViewItem::HasDecoration;
        const QIcon::Mode mode = !(option->state & QStyle::State_Enabled)  ? QIcon::Disabled
                                 : (option->state & QStyle::State_Selected) ? QIcon::Selected
                                                                            : QIcon::Normal;
        const QIcon::State state = (option->state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
        // The picture's own size, never beyond the room the tree gives it.
        option->decorationSize = option->decorationSize.boundedTo(
            option->icon.actualSize(option->decorationSize, mode, state));
    }

public:

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // A negative row means a folder, which has no block data to draw, so it goes to the
        // standard painting.
        const int row = m_window.NodeBlockRow(m_window.TreeModel->NodeOf(index));
        if (row < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        bool selected = option.state & QStyle::State_Selected;
        // During a drag the entries of m_dragPaint overrule the view's selection, so the rows
        // passed over look chosen while the real selection stays on the pressed node. TreeMouseUp
        // empties the map and the view's own state counts again.
        if (const auto it = m_window.m_dragPaint.find(row); it != m_window.m_dragPaint.end())
            selected = it->second;
        m_window.PaintNodeColumn(*painter, option.rect, index.column(), row, selected);
    }

private:
    TSelectWindow& m_window;
};

// Puts a grid into row selection, committing an open editor first so that its text is handed on
// before the editing options go. FormActivate calls this every time, so it has to leave a grid
// already in that mode as it is.
void SetGridRowSelect(TKvStrGrid& grid)
{
    if (grid.EditorMode())
        grid.CommitEditor();
    grid.SetOptions((grid.Options() | goRowSelect) & ~(goEditing | goAlwaysShowEditor));
    grid.SetScrollBars(TScrollStyle::ssVertical);
}

void ClearGridRowSelect(TKvStrGrid& grid)
{
    // Editing is allowed first, because ShowEditor below needs a grid whose options permit an
    // editor.
    grid.SetOptions((grid.Options() & ~goRowSelect) | goEditing | goAlwaysShowEditor);
    grid.SetScrollBars(TScrollStyle::ssBoth);
    // The editor stands on the current cell at once and the row is no longer shown chosen:
    // the user sees that the cells are editable now, before typing into one.
    if (grid.hasFocus())
        grid.ShowEditor();
    grid.InvalidateGrid();
}

// The option itself is the only record of the mode, so no separate flag can disagree with what the
// grid does.
bool IsRowSelect(const TStringGrid& grid)
{
    return grid.Options() & goRowSelect;
}

// ---- construction ------------------------------------------------------------------------------

TSelectWindow::TSelectWindow(TGraphModel& model, TMemIniFile* settings, QWidget* parent)
    : QDockWidget(parent), Model(model), m_settings(settings)
{
    setObjectName(FormSection);
    setWindowTitle(QStringLiteral("Select Form"));
    setMinimumSize(100, 100);
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(client);
    layout->addWidget(PageControl1);
    setWidget(client);

    // The pages come first, in tab order: the menu, the hooks and ShowModelTables all use the
    // grids, the tree and the labels made here.
    BuildAxisPage();
    BuildBlockPage();
    BuildPosPage();
    // A starting value only, so that the pointer is never null; FormActivate at the end replaces
    // it with the grid of the stored page.
    m_currentGrid = StrGridBlock;
    BuildMenu();
    InstallHooks();
    ShowModelTables();
    // Blocks read before the window existed get their nodes now.
    if (StrGridBlock->RowCount() > 1)
        ApplyTreeExpansion(BuildBlockTree(1));

    // The axis grid alone measures its font; the other two copy the height, so the three tables
    // have rows of one size.
    StrGridAxis->FontToDefaultRowHeight(2);
    StrGridBlock->SetDefaultRowHeight(StrGridAxis->DefaultRowHeight());
    StrGridPos->SetDefaultRowHeight(StrGridAxis->DefaultRowHeight());
    for (int c = 0; c < StrGridAxis->ColCount() && c < static_cast<int>(AxisDesignWidths.size()); ++c)
        StrGridAxis->SetColWidths(c, AxisDesignWidths[static_cast<size_t>(c)]);
    StrGridBlock->SetColWidths(1, 119);
    StrGridBlock->SetColWidths(2, 66);
    for (int c = 0; c < StrGridPos->ColCount() && c < static_cast<int>(PosDesignWidths.size()); ++c)
        StrGridPos->SetColWidths(c, PosDesignWidths[static_cast<size_t>(c)]);
    // Runs after the design widths are set, so that widths from the settings replace them and not
    // the other way round.
    RestoreLayout();

    // The page is set before currentChanged is connected, so restoring it does not write
    // StoredPage. A stored number outside the range is drawn in for the tab: 7 selects page 2, -1
    // selects page 0.
    PageControl1->setCurrentIndex(std::clamp(Model.StoredPage, 0, PageCount - 1));
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index < PageCount)
            Model.StoredPage = index;
        FormActivate();
    });
    FormActivate();
    // Sets the two move buttons for the current block row, which no click has done yet.
    StrGridBlockClick();
}

TSelectWindow::~TSelectWindow()
{
    // Widths are read from the grids and the tree's header, which still exist here; child widgets
    // are deleted only by the base class destructor.
    StoreLayout();
    // Every hook holds a captured this, so each one set in InstallHooks and ShowModelTables is
    // emptied here. A new hook needs its line in this list, or the model could call into a
    // destroyed window.
    Model.Hooks.BlocksAdded = nullptr;
    Model.Hooks.BlockRowRemoving = nullptr;
    Model.Hooks.BlocksCleared = nullptr;
    Model.Hooks.BlockRowChanged = nullptr;
    Model.Hooks.BlockRowsRenumbered = nullptr;
    Model.Hooks.EquationsRead = nullptr;
    Model.Hooks.AxisTableReset = nullptr;
    Model.Hooks.TakePendingEdits = nullptr;
    Model.Hooks.CloseCellEditors = nullptr;
    Model.Hooks.BlockRowPasted = nullptr;
    Model.Hooks.SelectionRead = nullptr;
    Model.Hooks.CurrentRowChanged = nullptr;
}

// Ties each grid to its table in both directions: the grid shows the model's table and current
// row, the user's choice of a row and typed cells go to the model, and CurrentRowChanged brings
// the model's own row changes back.
void TSelectWindow::ShowModelTables()
{
    const std::array<std::pair<TKvStrGrid*, TGraphTable>, 3> grids{{{StrGridAxis, TGraphTable::Axis},
                                                                    {StrGridBlock, TGraphTable::Block},
                                                                    {StrGridPos, TGraphTable::Pos}}};
    for (const auto& entry : grids) {
        // Named copies: a lambda may not capture the names of a structured binding everywhere.
        TKvStrGrid* const grid = entry.first;
        const TGraphTable table = entry.second;
        grid->ShowTable(Model.Table(table));
        // Done before OnCurrentCellChosen is assigned, so the row the model already has is not
        // reported to it as new.
        grid->SetRow(Model.CurrentRow(table));
        // The row the user goes to is the model's current row (the layout row, the one drawn).
        grid->OnCurrentCellChosen = [this, table](TStringGrid* sender) {
            Model.SetCurrentRow(table, sender->Row());
        };
        // What the user gives the cells goes to the document's command, which checks and writes
        // it; the grid writes nothing itself.
        grid->OnEditCells = [this, table](TStringGrid*, const TKvStrGrid::TCellTexts& given) {
            return HandCellTexts(Model.Table(table), given.Name, given.Cells, given.Texts,
                                 [this](const TDocumentEdit& edit) { return Model.Edit(edit); });
        };
    }
    // The list of pairs is captured by value, since the local array is gone by the time the hook
    // is called.
    Model.Hooks.CurrentRowChanged = [this, grids](TGraphTable table, TRowReveal reveal) {
        for (const auto& [grid, shown] : grids) {
            if (shown == table)
                ShowCurrentRow(*grid, Model.CurrentRow(table), reveal);
        }
    };
}

// Sets up what the three grids have in common. The options are replaced as a whole, so a page
// builder that wants more, such as goRowMoving, has to add them after this call.
void TSelectWindow::SetupGrid(TKvStrGrid& grid)
{
    // The cells are painted by the OnDrawCell handler that each page builder assigns.
    grid.DefaultDrawing = false;
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goDrawFocusSelected |
                    goColSizing | goRowSelect | goThumbTracking);
    grid.SetScrollBars(TScrollStyle::ssVertical);
    grid.SetShowHint(true);
    // With tracking on, moves arrive without a button held, which the hints for cut-off cells
    // depend on.
    grid.viewport()->setMouseTracking(true);
    grid.setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter notes in m_keypad whether a key came from the number pad, which StrGridKeyDown
    // needs beside the key and shift state it is given.
    grid.installEventFilter(this);
    connect(&grid, &QWidget::customContextMenuRequested, this, [this, &grid](const QPoint& pos) {
        // Set by the mouse press that comes before the request; it is false when that press hit no
        // data row.
        if (!m_popupAuto)
            return;
        // The entries are brought up to date just before the menu opens, because they depend on
        // the page, the mode and the current row.
        PopupMenu1Popup();
        PopupMenu1->popup(grid.viewport()->mapToGlobal(pos));
    });
    grid.OnMouseDown = [this](TStringGrid* g, TMouseButton button, TShiftState, int x, int y) {
        StrGridMouseDown(g, button, x, y);
    };
    grid.OnMouseMove = [this](TStringGrid* g, TShiftState, int x, int y) { StrGridMouseMove(g, x, y); };
    grid.OnKeyDown = [this](TStringGrid* g, int& key, TShiftState shift) { StrGridKeyDown(g, key, shift); };
    grid.OnDblClick = [this](TStringGrid*) { PropertyClick(); };
}

// Builds the labels, the equation buttons, the table and the equation line. AxisLabels is filled
// in TAxisId order and the buttons carry the index of their equation as id; the mouse handlers
// rely on both to turn a position into an axis or an equation.
void TSelectWindow::BuildAxisPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetAxisSel"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* upper = new QHBoxLayout;
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(0);
    layout->addLayout(upper, 1);

    // Left of the table: the axis labels to drag onto a row, and the choice of the equation.
    auto* panel5 = new QWidget(page);
    panel5->setObjectName(QStringLiteral("Panel5"));
    panel5->setFixedWidth(65);
    auto* panelLayout5 = new QVBoxLayout(panel5);
    panelLayout5->setContentsMargins(0, 0, 0, 0);
    panelLayout5->setSpacing(0);
    // A doubled ampersand shows as one character; a single one would mark the next letter as a
    // shortcut.
    GroupBox1 = new QGroupBox(QStringLiteral("D&&D->"), panel5);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedHeight(105);
    auto* labels = new QGridLayout(GroupBox1);
    labels->setContentsMargins(4, 2, 2, 2);
    labels->setHorizontalSpacing(6);
    labels->setVerticalSpacing(0);
    // On the left the grid row is the axis index itself. On the right R1 is taken as the start and
    // put in row 1, so R1 stands beside Y1, R2 beside Y2 and so on.
    for (int i = 0; i < AxisIdCount; ++i) {
        const auto axis = static_cast<TAxisId>(i);
        auto* label = new QLabel(AxisMarker(axis), GroupBox1);
        label->setObjectName(QStringLiteral("Label") + AxisMarker(axis));
        label->setToolTip(QStringLiteral("D&D to Right List"));
        label->installEventFilter(this);
        // X and the Y axes in the left column, the right-hand axes beside them.
        if (axis >= TAxisId::R1 && axis <= TAxisId::R5)
            labels->addWidget(label, i - static_cast<int>(TAxisId::R1) + 1, 1);
        else if (axis != TAxisId::Z)
            labels->addWidget(label, i, 0);
        AxisLabels[static_cast<size_t>(i)] = label;
    }
    // The Z label is made but hidden, so AxisLabels has no null entry and the loops over it need
    // no test.
    AxisLabels[static_cast<size_t>(TAxisId::Z)]->setVisible(false);
    panelLayout5->addWidget(GroupBox1);
    panelLayout5->addStretch(1);
    RadioGroupUserEqu = new QGroupBox(QStringLiteral("User Trans."), panel5);
    RadioGroupUserEqu->setObjectName(QStringLiteral("RadioGroupUserEqu"));
    RadioGroupUserEqu->setToolTip(QStringLiteral("Select User Equ."));
    RadioGroupUserEqu->setFixedHeight(104);
    auto* radios = new QVBoxLayout(RadioGroupUserEqu);
    radios->setContentsMargins(4, 0, 2, 0);
    radios->setSpacing(0);
    UserEquButtons = new QButtonGroup(RadioGroupUserEqu);
    // The button's id is the equation's index and its letter counts on from A: index 0 shows A,
    // index 2 shows C.
    for (int i = 0; i < static_cast<int>(Model.UserEqu.size()); ++i) {
        auto* button = new QRadioButton(QString(QChar(u'A' + i)), RadioGroupUserEqu);
        radios->addWidget(button);
        UserEquButtons->addButton(button, i);
    }
    UserEquButtons->button(0)->setChecked(true);
    // idClicked comes from the user's clicks only. Checking a button from code, as
    // ShowUserEquation does, does not run BtnClick.
    connect(UserEquButtons, &QButtonGroup::idClicked, this, [this](int index) { BtnClick(index); });
    panelLayout5->addWidget(RadioGroupUserEqu);
    upper->addWidget(panel5);

    StrGridAxis = new TKvStrGrid(page);
    StrGridAxis->setObjectName(QStringLiteral("StrGridAxis"));
    StrGridAxis->SetDefaultColWidth(18);
    SetupGrid(*StrGridAxis);
    StrGridAxis->OnDrawCell = [this](TStringGrid* g, int c, int r, const TRect& rect, TGridDrawState s) {
        StrGridDrawCell(g, c, r, rect, s);
    };
    StrGridAxis->OnMouseUp = [this](TStringGrid* g, TMouseButton button, TShiftState, int x, int y) {
        StrGridAxisMouseUp(g, button, x, y);
    };
    // Axis labels are dropped on the table's rows.
    StrGridAxis->viewport()->setAcceptDrops(true);
    // Drag and drop events arrive at the viewport, while SetupGrid put the filter on the grid
    // itself, so the viewport needs one of its own.
    StrGridAxis->viewport()->installEventFilter(this);
    upper->addWidget(StrGridAxis, 1);

    auto* panel3 = new QWidget(page);
    panel3->setFixedHeight(27);
    auto* panelLayout = new QHBoxLayout(panel3);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    EditUserEqu = new QLineEdit(panel3);
    EditUserEqu->setToolTip(
        QStringLiteral("%1...%99  Data Value\n%x(%X)   X Axis Value\n   constants, functions"));
    // setText emits no textEdited, so filling the line from code does not count as typing.
    EditUserEqu->setText(Model.UserEqu[static_cast<size_t>(m_userEquIndex)]);
    // A keystroke that makes the text differ from the equation is a change of the project (so
    // that it can be saved, and the save takes the edit along), though not yet of the equation,
    // which takes the text when the typing ends.
    connect(EditUserEqu, &QLineEdit::textEdited, this, [this](const QString& text) {
        // FormDeactivate commits only while this is set; losing the focus without having typed
        // leaves the equation alone.
        m_equationEdited = true;
        Model.Edit(TDocumentEdit::Operation(QStringLiteral("equation typed"), [this, text] {
            return text != Model.UserEqu[static_cast<size_t>(m_userEquIndex)];
        }));
    });
    // Enter, or the focus going elsewhere (Tab, a click, another window): what was typed is
    // the equation from now on, its column computed anew.
    connect(EditUserEqu, &QLineEdit::editingFinished, this, [this] { FormDeactivate(); });
    panelLayout->addWidget(EditUserEqu);
    layout->addWidget(panel3);
    PageControl1->addTab(page, QStringLiteral("Axis"));
}

// Builds the table and the tree, two views of the same block table in one place on the page. One
// of them is hidden at a time, and TreeShown tells which.
void TSelectWindow::BuildBlockPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetBlkSel"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar2 = new QToolBar(page);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolButtonBlkStyle = ToolBar2->addAction(QStringLiteral("Table <-> Tree"));
    connect(ToolButtonBlkStyle, &QAction::triggered, this, [this] { ToolButtonBlkStyleClick(); });
    ToolButton5 = ToolBar2->addSeparator();
    // The triggered signal carries no modifier keys, so they are read at the moment of the click;
    // KeyState, when it is set, answers in place of the keyboard.
    const auto ctrlHeld = [this] {
        const Qt::KeyboardModifiers keys = KeyState ? KeyState() : QGuiApplication::queryKeyboardModifiers();
        return (keys & Qt::ControlModifier) != 0;
    };
    ToolButtonExpand = ToolBar2->addAction(QStringLiteral("Expand Node(+Ctrl: All)"));
    connect(ToolButtonExpand, &QAction::triggered, this,
            [this, ctrlHeld] { ToolButtonExpandClick(ctrlHeld()); });
    ToolButtonCollapse = ToolBar2->addAction(QStringLiteral("Collapse Node(+Ctrl: All)"));
    connect(ToolButtonCollapse, &QAction::triggered, this,
            [this, ctrlHeld] { ToolButtonCollapseClick(ctrlHeld()); });
    ToolButtonExpandAll = ToolBar2->addAction(QStringLiteral("Expand All Nodes"));
    connect(ToolButtonExpandAll, &QAction::triggered, this, [this] { ToolButtonExpandClick(true); });
    ToolButtonCollapseAll = ToolBar2->addAction(QStringLiteral("Collapse All Nodes"));
    connect(ToolButtonCollapseAll, &QAction::triggered, this, [this] { ToolButtonCollapseClick(true); });
    ToolBar2->addSeparator();
    ToolButtonBlkUp = ToolBar2->addAction(QStringLiteral("Move Forward"));
    connect(ToolButtonBlkUp, &QAction::triggered, this, [this] { ToolButtonBlkUpDownClick(true); });
    ToolButtonBlkDown = ToolBar2->addAction(QStringLiteral("Move Backward"));
    connect(ToolButtonBlkDown, &QAction::triggered, this, [this] { ToolButtonBlkUpDownClick(false); });
    // Both stay off until StrGridBlockClick or TreeView1Change has worked out whether the current
    // row or node can move.
    ToolButtonBlkUp->setEnabled(false);
    ToolButtonBlkDown->setEnabled(false);
    layout->addWidget(ToolBar2);

    StrGridBlock = new TKvStrGrid(page);
    StrGridBlock->setObjectName(QStringLiteral("StrGridBlock"));
    StrGridBlock->SetDefaultColWidth(36);
    SetupGrid(*StrGridBlock);
    // Added to the options SetupGrid has just set; a moved row goes to RowMover below.
    StrGridBlock->SetOptions(StrGridBlock->Options() | goRowMoving);
    StrGridBlock->OnDrawCell = [this](TStringGrid* g, int c, int r, const TRect& rect, TGridDrawState s) {
        StrGridBlockDrawCell(g, c, r, rect, s);
    };
    StrGridBlock->OnMouseUp = [this](TStringGrid*, TMouseButton button, TShiftState, int x, int y) {
        StrGridBlockMouseUp(button, x, y);
    };
    StrGridBlock->OnClick = [this](TStringGrid*) { StrGridBlockClick(); };
    // Moved rows leave the undo rows addressing other blocks.
    StrGridBlock->OnRowMoved = [this](TStringGrid*, int, int) { ClearUndo(); };
    StrGridBlock->RowMover = [this](int from, int to) { Model.MoveBlockRow(from, to); };
    layout->addWidget(StrGridBlock, 1);

    PanelTree = new QWidget(page);
    auto* treeLayout = new QVBoxLayout(PanelTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new QTreeView(PanelTree);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeModel = new TBlockTreeModel(*Model.StrGridBlock, TreeView1);
    // The model is set before the header is sized and before the selection is connected: setModel
    // brings the header its sections and gives the view a new selection model, so a connection
    // made earlier would stay with the old one.
    TreeView1->setModel(TreeModel);
    TreeView1->setIndentation(15);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setAllColumnsShowFocus(true);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets the view take one row's height for all of them instead of measuring each node, which
    // counts when many blocks are read.
    TreeView1->setUniformRowHeights(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed: mouse and tooltip events go to the viewport, key events to the tree
    // itself.
    TreeView1->viewport()->installEventFilter(this);
    TreeView1->installEventFilter(this);
    TreeView1->viewport()->setMouseTracking(true);
    TreeView1->setItemDelegate(new TBlockNodeDelegate(*this));
    HeaderControl1 = TreeView1->header();
    HeaderControl1->setObjectName(QStringLiteral("HeaderControl1"));
    HeaderControl1->setStretchLastSection(false);
    HeaderControl1->resizeSection(0, 120);
    for (int i = 1; i < 5; ++i)
        HeaderControl1->resizeSection(i, 50);
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { TreeView1Change(TreeModel->NodeOf(current)); });
    connect(TreeView1, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { TreeView1Change(TreeModel->NodeOf(index)); });
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1Popup();
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
    });
    treeLayout->addWidget(TreeView1);
    // The page starts as a table; RestoreLayout switches to the tree afterwards when the settings
    // ask for it.
    PanelTree->setVisible(false);
    layout->addWidget(PanelTree, 1);
    for (QAction* a :
         {ToolButton5, ToolButtonExpand, ToolButtonCollapse, ToolButtonExpandAll, ToolButtonCollapseAll})
        a->setVisible(false);
    PageControl1->addTab(page, QStringLiteral("Block"));
}

void TSelectWindow::BuildPosPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetPosSel"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    StrGridPos = new TKvStrGrid(page);
    StrGridPos->setObjectName(QStringLiteral("StrGridPos"));
    SetupGrid(*StrGridPos);
    // Added after SetupGrid, which would otherwise replace them: layout rows can be resized as
    // well as moved.
    StrGridPos->SetOptions(StrGridPos->Options() | goRowSizing | goRowMoving);
    // A layout dragged elsewhere is moved by the model's command, which keeps the one drawn.
    StrGridPos->RowMover = [this](int from, int to) { Model.MoveLayoutRow(from, to); };
    StrGridPos->OnDrawCell = [this](TStringGrid* g, int c, int r, const TRect& rect, TGridDrawState s) {
        StrGridDrawCell(g, c, r, rect, s);
    };
    StrGridPos->OnMouseUp = [this](TStringGrid*, TMouseButton, TShiftState, int x, int y) {
        StrGridPosMouseUp(x, y);
    };
    layout->addWidget(StrGridPos);
    PageControl1->addTab(page, QStringLiteral("Position"));
}

void TSelectWindow::BuildMenu()
{
    PopupMenu1 = new QMenu(this);
    // Makes one menu entry and, when a key is given, a window-wide shortcut beside it. Both run
    // the same command, but the shortcut goes through RunShortcut, so a disabled entry blocks its
    // key too.
    const auto item = [this](const QString& caption, const QKeySequence& key, std::function<void()> command) {
        QAction* a = PopupMenu1->addAction(caption);
        connect(a, &QAction::triggered, this, command);
        if (!key.isEmpty()) {
            // The menu shows the key; the window answers it while the item is enabled, whether
            // the menu is open or not.
            a->setShortcut(key);
            // The action's own key is confined to the menu widget. If it were active in the whole
            // window together with the QShortcut, Qt would find the key ambiguous and run neither
            // command.
            a->setShortcutContext(Qt::WidgetShortcut);
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, a, command] { RunShortcut(a, command); });
        }
        return a;
    };
    // Each letter picks one item in every state of the menu: C and V are the row's copy and
    // paste (as their keys), so the whole grid's commands and Select Clear take other letters.
    CopyGrid = item(QStringLiteral("Copy &Grid"), {}, [this] { CopyGridClick(); });
    PasteGrid = item(QStringLiteral("&Paste Grid"), {}, [this] { PasteGridClick(); });
    KCopy = item(QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { KCopyClick(); });
    KPaste = item(QStringLiteral("Paste(&V)"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { KPasteClick(); });
    KNew = item(QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { KNewClick(); });
    KDelete =
        item(QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { DeleteCommand(0); });
    KDeleteComplete = item(QStringLiteral("Complete Delete"), {}, [this] { DeleteCommand(1); });
    N2 = PopupMenu1->addSeparator();
    Undo1 = item(QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Undo1Click(); });
    N1 = PopupMenu1->addSeparator();
    S1 = PopupMenu1->addMenu(QStringLiteral("Axis &Select"));
    // The captions are worked out from the axis index: 3 gives Y3, and 7 gives R2, because the
    // right-hand axes start five places later.
    for (int i = 0; i < AxisIdCount; ++i) {
        const auto axis = static_cast<TAxisId>(i);
        QString caption = QStringLiteral("&X Axis");
        if (axis >= TAxisId::Y1 && axis <= TAxisId::Y5)
            caption = QStringLiteral("Y&%1 Axis").arg(i);
        else if (axis >= TAxisId::R1 && axis <= TAxisId::R5)
            caption = QStringLiteral("R%1 Axis").arg(i - 5);
        else if (axis == TAxisId::Z)
            caption = QStringLiteral("&Z Axis");
        QAction* a = S1->addAction(caption);
        a->setData(AxisMenuTag(axis));
        connect(a, &QAction::triggered, this, [this, axis] { KAxClick(axis); });
        AxisItems[static_cast<size_t>(i)] = a;
    }
    // Hidden rather than left out, so that AxisItems can still be indexed by TAxisId.
    AxisItems[static_cast<size_t>(TAxisId::Z)]->setVisible(false);
    KAclear = item(QStringLiteral("Select C&lear"), {}, [this] {
        // The row the commands act on is the current one, as for Space and Delete.
        Model.ClearAxisOfRow(StrGridAxis->Row());
        StrGridAxis->InvalidateGrid();
    });
    N4 = PopupMenu1->addSeparator();
    KProperty = item(QStringLiteral("P&roperty..."), QKeySequence(Qt::ALT | Qt::Key_Return),
                     [this] { PropertyClick(); });
}

// Asks whether the entry is enabled, not whether it is visible: an entry hidden for the current
// page still answers its key while it is enabled. Commands with a key therefore have to cope with
// any page, as KPasteClick does with its page test.
void TSelectWindow::RunShortcut(QAction* item, const std::function<void()>& command)
{
    if (item->isEnabled())
        command();
}

// Connects the model's announcements to the window. The lambdas capture this and use the grids and
// the tree, so they are installed after the pages are built and emptied in the destructor.
void TSelectWindow::InstallHooks()
{
    Model.Hooks.BlocksAdded = [this](int firstRow) {
        TBlockTreeNode* file = BuildBlockTree(firstRow);
        ApplyTreeExpansion(file);
        StrGridBlock->InvalidateGrid();
        TreeView1->viewport()->update();
    };
    Model.Hooks.BlockRowRemoving = [this](int row) {
        auto* node = BlockNode(row);
        // The row lets go of its node first, because RemoveNode leaves a node alone as long as
        // some row keeps it.
        SetBlockNode(row, nullptr);
        RemoveNode(node);
    };
    Model.Hooks.BlocksCleared = [this] {
        m_removingNodes = true;
        TreeModel->Clear();
        m_removingNodes = false;
    };
    Model.Hooks.BlockRowChanged = [this](int row) { RepaintBlockRow(row); };
    Model.Hooks.BlockRowsRenumbered = [this] { ClearUndo(); };
    Model.Hooks.EquationsRead = [this] {
        // The edit state is reset along with the text: what was being typed belonged to the
        // equations just replaced and must not be committed into the new ones.
        m_userEquIndex = 0;
        EditUserEqu->setText(Model.UserEqu[0]);
        m_equationEdited = false;
        ShowUserEquation();
    };
    Model.Hooks.AxisTableReset = [this] {
        EditUserEqu->clear();
        // Without this, the next loss of focus would commit the emptied line as an equation.
        m_equationEdited = false;
    };
    // Lets the model collect an equation that is still being typed, without waiting for the line
    // to lose the focus. With nothing typed the call does nothing.
    Model.Hooks.TakePendingEdits = [this] { FormDeactivate(); };
    Model.Hooks.CloseCellEditors = [this](bool keep) {
        for (TKvStrGrid* grid : {StrGridAxis, StrGridBlock, StrGridPos})
            grid->CloseEditor(keep);
    };
    Model.Hooks.BlockRowPasted = [this](int row) {
        if (TBlockTreeNode* node = BlockNode(row))
            SetCurrentNode(node);
    };
    // A read or a tab change brings its own layout: the axes it has no panel for are offered
    // at once, not only when the user next changes page.
    Model.Hooks.SelectionRead = [this] {
        // A project brings the page it was saved on: the window shows it, and the commands
        // work on that page's grid (with the page and the grid at odds a paste does nothing).
        if (PageControl1->currentIndex() != Model.StoredPage)
            FormActivate();
        // FormActivate would do this and the next step too, but it runs above only when the page
        // differs, so both are repeated here for a read that stays on the page.
        FollowPanelCount();
        ShowUserEquation();
        StrGridPos->InvalidateGrid();
    };
}

// ---- settings ----------------------------------------------------------------------------------

void TSelectWindow::RestoreLayout()
{
    if (m_settings != nullptr) {
        // Axis widths from settings of file version 200 or lower are passed over, and the design
        // widths stay in force.
        if (ReadFileVersion(*m_settings) > 200)
            LoadGridColWidths(*m_settings, *StrGridAxis, FormSection, QStringLiteral("ColWidthsAxis"), true);
        LoadGridColWidths(*m_settings, *StrGridBlock, FormSection, QStringLiteral("ColWidthsBlock"), true);
        LoadGridColWidths(*m_settings, *StrGridPos, FormSection, QStringLiteral("ColWidthsPos"), false);
    }
    // These fixed columns are set after loading, so a stored width does not change them. Column 0
    // of the block table becomes as wide as a row is high, which gives the switch a square cell.
    StrGridAxis->SetColWidths(0, 26);
    StrGridAxis->SetColWidths(1, 26);
    StrGridBlock->SetColWidths(0, StrGridBlock->DefaultRowHeight());
    if (m_settings != nullptr) {
        LoadHeaderWidths(*m_settings, *HeaderControl1, FormSection, QStringLiteral("HeaderWidthsBlk"));
        // The tree is hidden at this point, so one toggle shows it. Calling this with the tree
        // already open would close it.
        if (m_settings->ReadBool(FormSection, QStringLiteral("BlockTree"), false))
            ToolButtonBlkStyleClick();
    }
    resize(350, 380);
}

void TSelectWindow::StoreLayout()
{
    // Without settings nothing is stored, just as RestoreLayout then reads nothing.
    if (m_settings == nullptr)
        return;
    m_settings->WriteBool(FormSection, QStringLiteral("BlockTree"), TreeShown());
    m_settings->DeleteKey(FormSection, QStringLiteral("ComboBoxUserSetSize"));
    SaveGridColWidths(*m_settings, *StrGridAxis, FormSection, QStringLiteral("ColWidthsAxis"), true);
    SaveGridColWidths(*m_settings, *StrGridBlock, FormSection, QStringLiteral("ColWidthsBlock"), true);
    SaveGridColWidths(*m_settings, *StrGridPos, FormSection, QStringLiteral("ColWidthsPos"), true);
    SaveHeaderWidths(*m_settings, *HeaderControl1, FormSection, QStringLiteral("HeaderWidthsBlk"));
}

void TSelectWindow::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // A docked window keeps the place its dock site gives it.
    if (m_settings != nullptr && HostDockSite(*this) == nullptr && !m_placed) {
        // The stored bounds are applied at the first showing outside a dock site only; later
        // showings leave the window where it was moved to.
        m_placed = true;
        LoadDockFormBounds(*m_settings, *this, QString(), nullptr, true, nullptr);
    }
    FormActivate();
}

void TSelectWindow::closeEvent(QCloseEvent* event)
{
    // Stored only while the window stands alone, since a docked window's place is that of its dock
    // site.
    if (m_settings != nullptr && HostDockSite(*this) == nullptr)
        SaveDockFormBounds(*m_settings, *this, QString());
    QDockWidget::closeEvent(event);
}

// ---- activation and mouse ------------------------------------------------------------------------

void TSelectWindow::FormActivate()
{
    // The page in the model wins over the tab shown, provided it is in range; with a number
    // outside 0 to 2 the tab stays as it is and decides what follows.
    if (PageControl1->currentIndex() != Model.StoredPage && Model.StoredPage >= 0 &&
        Model.StoredPage < PageCount) {
        // Without the blocker, currentChanged would call FormActivate again from within itself.
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(Model.StoredPage);
    }
    const int page = PageControl1->currentIndex();
    // Pages 0, 1 and 2 give 201, 202 and 203.
    m_helpContext = 201 + page;
    FollowPanelCount();
    if (page == AxisPage)
        m_currentGrid = StrGridAxis;
    else if (page == BlockPage)
        m_currentGrid = StrGridBlock;
    else if (page == PosPage)
        m_currentGrid = StrGridPos;
    // Every activation ends cell editing, so a caller that needs to know whether cells were being
    // edited must ask before this call, as PopupMenu1Popup does.
    if (auto* grid = m_currentGrid)
        SetGridRowSelect(*grid);
    // A project read since shows its equation A.
    ShowUserEquation();
}

// Offers the Y and R axes only as far as the current layout has panels. With 3 panels, k = 2 and 3
// enable Y2, R2, Y3 and R3, and the higher ones are disabled in the menu and among the labels. X,
// Y1 and R1 are not touched, and a cell without a number counts as one panel.
void TSelectWindow::FollowPanelCount()
{
    const int panels = IntCell(*StrGridPos, TDrawFormatRow::type, StrGridPos->Row(), 1);
    for (int k = 2; k <= PanelCount; ++k) {
        const bool on = panels >= k;
        const auto y = static_cast<size_t>(TAxisId::Y1) + static_cast<size_t>(k - 1);
        const auto r = static_cast<size_t>(TAxisId::R1) + static_cast<size_t>(k - 1);
        AxisItems[y]->setEnabled(on);
        AxisItems[r]->setEnabled(on);
        AxisLabels[y]->setEnabled(on);
        AxisLabels[r]->setEnabled(on);
    }
}

// Finds the cell under the mouse in the current grid, and succeeds only if both that row and the
// row pressed last are data rows, so a release after a press on the heading does nothing. col and
// row are filled in on failure too, so callers must look at the result first.
bool TSelectWindow::GetMouseCell(int x, int y, int& col, int& row) const
{
    col = -1;
    row = -1;
    if (m_currentGrid == nullptr)
        return false;
    const TStringGridView& g = *m_currentGrid;
    g.MouseToCell(x, y, col, row);
    return IsDataRow(g, row) && IsDataRow(g, m_mouseRow);
}

void TSelectWindow::StrGridMouseDown(TStringGrid* grid, TMouseButton, int x, int y)
{
    int col = -1;
    int row = -1;
    grid->MouseToCell(x, y, col, row);
    // Stored even when no data row was hit; the release then fails in GetMouseCell.
    m_mouseRow = row;
    // A right click beside the data rows opens no menu.
    m_popupAuto = IsDataRow(*grid, row);
    if (m_popupAuto)
        grid->SetRow(row);
}

// Besides the hints, this leaves a mark for the release: on the block table in row selection, any
// move sets goRangeSelect, which StrGridBlockMouseUp reads and clears. Moves without a button set
// it too, so the mark alone proves no drag and the release compares the rows as well.
void TSelectWindow::StrGridMouseMove(TStringGrid* grid, int x, int y)
{
    const TGridCoord cell = grid->MouseCoord(x, y);
    if (grid == StrGridBlock && cell.Y > 0 &&
        (cell.X == TBlockRow::BlockName || cell.X == TBlockRow::TagName))
        // The hint shows the name as the cell does.
        SetClippedCellHint(*grid, cell.X, cell.Y, BlockNameAsRead(grid->Cells(cell.X, cell.Y)), QString(), -1,
                           -1);
    else
        UpdateGridCellHint(*grid, x, y, -1, -1);
    // A release tells a drag from a click by this option.
    if (grid == StrGridBlock && IsRowSelect(*grid))
        grid->SetOptions(grid->Options() | goRangeSelect);
}

// On the pressed row, a left release in the switch column toggles the block. On another row,
// outside that column and after a move, the drag goes to the model with its column and the Ctrl
// and Alt keys, and what the model returns is kept for Undo.
void TSelectWindow::StrGridBlockMouseUp(TMouseButton button, int x, int y)
{
    if (!IsRowSelect(*StrGridBlock))
        return;
    const bool moved = StrGridBlock->Options() & goRangeSelect;
    // Cleared before the checks below can return, so the mark of this gesture does not last into
    // the next one.
    StrGridBlock->SetOptions(StrGridBlock->Options() & ~goRangeSelect);
    StrGridBlock->SetLeftCol(1);
    int col = -1;
    int row = -1;
    if (!GetMouseCell(x, y, col, row) || m_currentGrid != StrGridBlock)
        return;
    StrGridBlock->SetRow(row);
    if (button != TMouseButton::mbLeft)
        return;
    if (row == m_mouseRow) {
        if (col == TBlockRow::sw)
            ToggleCurrentRow();
    } else if (col != TBlockRow::sw && moved) {
        const Qt::KeyboardModifiers keys = KeyState ? KeyState() : QGuiApplication::queryKeyboardModifiers();
        KeepUndo(Model.ApplyRowDrag(m_mouseRow, row, col, keys & Qt::ControlModifier, keys & Qt::AltModifier));
    }
}

void TSelectWindow::StrGridAxisMouseUp(TStringGrid* grid, TMouseButton button, int x, int y)
{
    if (grid != m_currentGrid || !IsRowSelect(*grid))
        return;
    int col = -1;
    int row = -1;
    grid->MouseToCell(x, y, col, row);
    // Only the table's bounds are tested, not the fixed rows, because the equation rows begin at
    // row 0 and must be accepted.
    if (row < 0 || row >= grid->RowCount())
        return;
    grid->SetRow(row);
    // A click on an equation row makes it the equation edited.
    if (row < TAxisRow::EquationRows) {
        // Checking the button from code emits no idClicked, so BtnClick is called by hand.
        UserEquButtons->button(row)->setChecked(true);
        BtnClick(row);
    }
    // Pressed on the row of an axis and released on another: the axis moves along.
    TAxisId axis = TAxisId::X;
    // A drag needs the left button, two different rows and an axis on the pressed row. If that row
    // carries Y2 and the release is on row 12, AssignAxis receives 12 and Y2.
    if (button != TMouseButton::mbLeft || m_mouseRow == row || !Model.AxisOfRow(m_mouseRow, axis))
        return;
    Model.AssignAxis(row, axis);
    StrGridAxis->InvalidateGrid();
}

void TSelectWindow::StrGridPosMouseUp(int x, int y)
{
    // A click on a layout hands its paper to the view.
    int col = -1;
    int row = -1;
    if (!IsRowSelect(*StrGridPos) || m_currentGrid != StrGridPos || !GetMouseCell(x, y, col, row))
        return;
    // The row is made current first, so that the paper applied next is that of the layout clicked.
    StrGridPos->SetRow(row);
    Model.ApplyPaperSize();
}

void TSelectWindow::BtnClick(int index)
{
    if (index < 0 || index >= static_cast<int>(Model.UserEqu.size()))
        return;
    // The edit typed so far belongs to the equation shown until now.
    FormDeactivate();
    // Changed only after FormDeactivate has committed under the old index; the other way round,
    // the typed text would land in the newly chosen equation.
    m_userEquIndex = index;
    EditUserEqu->setText(Model.UserEqu[static_cast<size_t>(index)]);
    m_equationEdited = false;
    ShowUserEquation();
}

void TSelectWindow::FormDeactivate()
{
    // editingFinished also comes when the focus leaves an untouched line; the flag keeps that from
    // committing an equation again.
    if (!m_equationEdited)
        return;
    // Cleared before the commit: should the model ask for pending edits while it commits, the
    // second call finds none and does not commit twice.
    m_equationEdited = false;
    Model.CommitUserEquation(m_userEquIndex, EditUserEqu->text());
}

void TSelectWindow::ShowUserEquation()
{
    // A group gives null for an id that no button has. The isChecked test leaves a button alone
    // that already shows the right equation.
    if (QAbstractButton* button = UserEquButtons->button(m_userEquIndex);
        button != nullptr && !button->isChecked())
        button->setChecked(true);
}

// ---- axis labels dragged onto the table ----------------------------------------------------------

void TSelectWindow::LabelXMouseDown(int axis)
{
    if (axis < 0 || axis >= AxisIdCount)
        return;
    // One label at a time shows which axis was dragged last.
    for (QLabel* label : AxisLabels) {
        if (label->font().bold()) {
            SetLabelBold(*label, false);
            break;
        }
    }
    SetLabelBold(*AxisLabels[static_cast<size_t>(axis)], true);
    // When set, LabelDrag is told the axis and no system drag is started.
    if (LabelDrag) {
        LabelDrag(axis);
        return;
    }
    auto* drag = new QDrag(AxisLabels[static_cast<size_t>(axis)]);
    auto* data = new QMimeData;
    data->setData(AxisLabelMime, QByteArray::number(axis));
    drag->setMimeData(data);
    // Runs until the label is dropped or the drag is given up. The drag owns its mime data and Qt
    // deletes the drag object afterwards, so nothing is freed here.
    drag->exec(Qt::CopyAction);
}

// Gives -1 for data of another format, for bytes that are no number and for an index outside the
// axes. StrGridAxisDragOver and StrGridAxisDragDrop both take -1 as nothing to drop.
int TSelectWindow::DraggedLabel(const QMimeData* data) const
{
    if (data == nullptr || !data->hasFormat(AxisLabelMime))
        return -1;
    bool ok = false;
    const int axis = data->data(AxisLabelMime).toInt(&ok);
    return ok && axis >= 0 && axis < AxisIdCount ? axis : -1;
}

bool TSelectWindow::StrGridAxisDragOver(int axis)
{
    if (axis < 0 || axis >= AxisIdCount)
        return false;
    SetLabelBold(*AxisLabels[static_cast<size_t>(axis)], true);
    return true;
}

void TSelectWindow::StrGridAxisDragDrop(int axis, int x, int y)
{
    if (axis < 0 || axis >= AxisIdCount)
        return;
    SetLabelBold(*AxisLabels[static_cast<size_t>(axis)], true);
    int col = -1;
    int row = -1;
    StrGridAxis->MouseToCell(x, y, col, row);
    if (row < 0 || row >= StrGridAxis->RowCount())
        return;
    // Comes before KAxClick, which assigns the axis to the table's current row.
    StrGridAxis->SetRow(row);
    KAxClick(static_cast<TAxisId>(axis));
}

void TSelectWindow::SetLabelBold(QLabel& label, bool bold)
{
    QFont font = label.font();
    // A drag over the table calls this at every mouse step; a label that already has the right
    // weight is not given its font anew.
    if (font.bold() == bold)
        return;
    font.setBold(bold);
    label.setFont(font);
}

// ---- keys ----------------------------------------------------------------------------------------

bool TSelectWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The labels and the axis grid get this filter while the pages are still being built. Until
    // the tree exists, events go straight to the base class, since the code below uses TreeView1
    // without a test.
    if (TreeView1 == nullptr)
        return QDockWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto label = std::find(AxisLabels.begin(), AxisLabels.end(), watched);
        if (label != AxisLabels.end()) {
            // A label of a panel the layout does not have cannot be pressed.
            if ((*label)->isEnabled())
                LabelXMouseDown(static_cast<int>(label - AxisLabels.begin()));
            return true;
        }
    }
    if (StrGridAxis != nullptr && watched == StrGridAxis->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // One cast serves both cases, as Qt derives the enter event from the move event.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (StrGridAxisDragOver(DraggedLabel(drag->mimeData())))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QPoint pos = drop->position().toPoint();
            StrGridAxisDragDrop(DraggedLabel(drop->mimeData()), pos.x(), pos.y());
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Noted before the grid handles the key, because StrGridKeyDown reads it to tell the 5 of
        // the number pad from the 5 of the main keys.
        m_keypad = key->modifiers() & Qt::KeypadModifier;
        if (watched == TreeView1) {
            if (key->key() == Qt::Key_Space) {
                if (TBlockTreeNode* node = CurrentNode())
                    ToggleNodeSwitch(node);
                TreeView1->viewport()->update();
                return true;
            }
            // Typing does not jump to nodes by their text.
            if (!key->text().isEmpty() && key->text().at(0).isPrint())
                return true;
        }
    }
    // The result of each handler decides who goes on: true keeps the event from the tree view,
    // false lets the view handle it as usual.
    if (watched == TreeView1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            ReleaseHintWindow();
            return TreeMouseDown(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return TreeMouseMove(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            return TreeMouseUp(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonDblClick:
            return TreeDoubleClick(static_cast<QMouseEvent*>(event));
        case QEvent::ToolTip:
            ShowTreeHint(*static_cast<QHelpEvent*>(event));
            return true;
        case QEvent::Leave:
            ReleaseHintWindow();
            break;
        default:
            break;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

// Handles the keys of all three grids. While cells are being edited only Alt+E and Alt with the
// number pad's 5 are taken, and they return to row selection. In row selection the keys common to
// the grids come first, and the letters, digits and function keys that pick an axis work on the
// axis table alone.
void TSelectWindow::StrGridKeyDown(TStringGrid* sender, int& key, TShiftState shift)
{
    auto* grid = static_cast<TKvStrGrid*>(sender);
    const bool alt = shift & ssAlt;
    const bool ctrl = shift & ssCtrl;
    const bool keypad = m_keypad;
    if (!IsRowSelect(*grid)) {
        if (alt && (key == Qt::Key_E || (key == Qt::Key_5 && keypad))) {
            SetGridRowSelect(*grid);
            key = 0;
        }
        return;
    }
    const bool axisGrid = grid == StrGridAxis;
    const auto axis = [&](TAxisId id) { KAxClick(id); };
    switch (key) {
    case Qt::Key_Space:
        ToggleCurrentRow();
        grid->InvalidateGrid();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shift & (ssShift | ssAlt))
            PropertyClick();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The pages wrap round. Left adds PageCount - 1 instead of taking one away, so the sum is
        // never negative: from page 0 it is (0 + 2) % 3 = 2, from page 2 it is 4 % 3 = 1.
        const int step = key == Qt::Key_Left ? PageCount - 1 : 1;
        key = 0;
        PageControl1->setCurrentIndex((PageControl1->currentIndex() + step) % PageCount);
        FormActivate();
        return;
    }
    case Qt::Key_Up:
        if (ctrl) {
            // Ctrl+Up stops at the first row below the headings; the key counts as used even when
            // the row does not move.
            if (grid->Row() > grid->FixedRows() && grid->Row() < grid->RowCount())
                grid->SetRow(grid->Row() - 1);
            key = 0;
        }
        return;
    case Qt::Key_Down:
        if (ctrl) {
            if (grid->Row() < grid->RowCount() - 1)
                grid->SetRow(grid->Row() + 1);
            key = 0;
        }
        return;
    default:
        break;
    }
    // Tested before the axis keys: Alt+5 on the number pad starts cell editing, while Alt+5 on the
    // main keys falls through and assigns R5.
    if (alt && (key == Qt::Key_E || (key == Qt::Key_5 && keypad))) {
        ClearGridRowSelect(*grid);
        key = 0;
        return;
    }
    if (!axisGrid)
        return;
    switch (key) {
    case Qt::Key_X:
    case Qt::Key_F9:
    case Qt::Key_0:
        axis(TAxisId::X);
        break;
    case Qt::Key_Y:
    case Qt::Key_F10:
        axis(TAxisId::Y1);
        break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5: {
        // The digit becomes an offset: key 3 gives k = 2, hence Y3, or R3 with Alt.
        const int k = key - Qt::Key_1;
        axis(static_cast<TAxisId>((alt ? static_cast<int>(TAxisId::R1) : static_cast<int>(TAxisId::Y1)) + k));
        break;
    }
    case Qt::Key_Z:
    case Qt::Key_F11:
        axis(TAxisId::Z);
        break;
    case Qt::Key_Delete:
        // Like Space and the menu: the current row.
        Model.ClearAxisOfRow(StrGridAxis->Row());
        StrGridAxis->InvalidateGrid();
        break;
    default:
        break;
    }
}

// ---- menu ----------------------------------------------------------------------------------------

void TSelectWindow::PopupMenu1Popup()
{
    // The mode is read before FormActivate, which puts the grid back into row selection; asked
    // afterwards, it would be lost which commands belong to editing.
    auto* before = m_currentGrid;
    const bool editing = before != nullptr && !IsRowSelect(*before);
    FormActivate();
    const int page = PageControl1->currentIndex();
    for (QAction* a : {KCopy, KDeleteComplete, N4, KProperty})
        a->setVisible(true);
    CopyGrid->setVisible(editing);
    PasteGrid->setVisible(editing);
    N1->setVisible(page == AxisPage);
    S1->menuAction()->setVisible(page == AxisPage);
    KAclear->setVisible(page == AxisPage);
    KDeleteComplete->setVisible(page == BlockPage);
    Undo1->setVisible(page == BlockPage);
    N2->setVisible(page == BlockPage);
    KDelete->setVisible(page == BlockPage || page == PosPage || (page == AxisPage && editing));
    KNew->setVisible(page == PosPage || (page == AxisPage && editing));
    if (page == AxisPage) {
        // Clearing is refused on the rows that hold X and the first Y axis, and on a row whose
        // mark is blank and so has nothing to clear.
        const int r = StrGridAxis->Row();
        KAclear->setEnabled(r != Model.RowX && r != Model.RowY[0] &&
                            !StrGridAxis->Cells(TAxisRow::AxisMark, r).trimmed().isEmpty());
        // Equation rows cannot be deleted. A new row goes in after the current one, so New is
        // offered from the last equation row on, which keeps it from landing between two
        // equations.
        if (r < TAxisRow::EquationRows)
            KDelete->setVisible(false);
        if (r < TAxisRow::EquationRows - 1)
            KNew->setVisible(false);
    }
    // A copied row fits only the table it came from, so Paste is off on the other pages.
    KPaste->setEnabled(m_copyPage == page);
    // A folder of the tree stands for no single row, so the commands that need one are hidden;
    // Delete stays, because DeleteCommand can remove a whole folder.
    if (page == BlockPage && TreeShown() && NodeBlockRow(CurrentNode()) < 0) {
        for (QAction* a : {KCopy, KDeleteComplete, N4, KProperty})
            a->setVisible(false);
    }
    Undo1->setEnabled(CanUndo());
    // Ctrl+Insert is refused on the Block page whatever the menu showed.
    KNew->setEnabled(page != BlockPage);
    // The last layout stays: every graph is drawn in one.
    KDelete->setEnabled(page != PosPage || StrGridPos->RowCount() > TDrawFormatRow::FixedRows + 1);
}

// Deletes the current row of the page's table; tag 1 asks for the complete delete, any other value
// for the plain one. With a folder current in the tree, the folder and the rows below it go
// instead, whatever the tag.
void TSelectWindow::DeleteCommand(int tag)
{
    if (PageControl1->currentIndex() == BlockPage && TreeShown()) {
        TBlockTreeNode* node = CurrentNode();
        if (node != nullptr && NodeBlockRow(node) < 0) {
            DeleteTreeNode(node);
            StrGridBlock->InvalidateGrid();
            return;
        }
    }
    Model.DeleteRow(CurrentTable(), m_currentGrid->Row(),
                    tag == 1 ? TGraphModel::TDeleteCommand::CompleteDelete : TGraphModel::TDeleteCommand::Delete);
    m_currentGrid->InvalidateGrid();
    // A deleted layout can leave another one current with a different number of panels, and a
    // deleted block changes which moves are possible, so the axis entries and the move buttons are
    // set again.
    FollowPanelCount();
    StrGridBlockClick();
}

void TSelectWindow::CopyGridClick()
{
    if (m_currentGrid != nullptr)
        // The block table's switch, in its fixed column, goes with the rows (PasteTable).
        CopyGridToClipboard(*m_currentGrid, false, m_currentGrid == StrGridBlock, false, false);
}

void TSelectWindow::PasteGridClick()
{
    Model.PasteTable(CurrentTable(), QGuiApplication::clipboard()->text());
    m_currentGrid->InvalidateGrid();
}

void TSelectWindow::KCopyClick()
{
    const QStringList texts = Model.CopyRowTexts(CurrentTable(), m_currentGrid->Row());
    // When there is nothing to copy, the row copied earlier stays available.
    if (texts.isEmpty())
        return;
    // The texts and their page are stored together, since KPasteClick trusts the page number to
    // tell which table the texts fit.
    m_copyBuffer = texts;
    m_copyPage = PageControl1->currentIndex();
}

bool TSelectWindow::KPasteClick()
{
    // The shortcut reaches Paste whatever the menu last showed: a row of another page (or
    // nothing) is not pasted.
    if (m_copyPage < 0 || m_copyPage != PageControl1->currentIndex())
        return false;
    if (!Model.PasteRow(CurrentTable(), m_currentGrid->Row(), m_copyBuffer))
        return false;
    m_currentGrid->InvalidateGrid();
    return true;
}

bool TSelectWindow::KNewClick()
{
    const int r = m_currentGrid->Row();
    if (!Model.InsertRowAfter(CurrentTable(), r))
        return false;
    // The copied row counts as the one pressed last, as if the new one had been made from it.
    m_mouseRow = r;
    m_currentGrid->InvalidateGrid();
    return true;
}

void TSelectWindow::Undo1Click()
{
    // Undo texts are kept for drags over block rows only, so the command does nothing on the other
    // pages, even when its key is pressed there.
    if (m_currentGrid != StrGridBlock)
        return;
    Model.ExchangeBlockRowTexts(m_undo);
    StrGridBlock->InvalidateGrid();
    TreeView1->viewport()->update();
}

// The common end of the axis menu, the axis keys and a dropped label: all of them assign to the
// current row of the axis table.
void TSelectWindow::KAxClick(TAxisId axis)
{
    Model.AssignAxis(StrGridAxis->Row(), axis);
    StrGridAxis->InvalidateGrid();
}

void TSelectWindow::ToggleCurrentRow()
{
    Model.ToggleRow(CurrentTable(), m_currentGrid->Row());
}

// Block is the answer for anything that is neither the axis nor the layout grid, so the result is
// always a valid table.
TGraphTable TSelectWindow::CurrentTable() const
{
    if (m_currentGrid == StrGridAxis)
        return TGraphTable::Axis;
    if (m_currentGrid == StrGridPos)
        return TGraphTable::Pos;
    return TGraphTable::Block;
}

// A drag that changed nothing returns no rows; the earlier undo texts then stay usable instead of
// being replaced by an empty set.
void TSelectWindow::KeepUndo(TBlockRowTexts before)
{
    if (!before.Rows.isEmpty())
        m_undo = std::move(before);
}

// The texts are held by row, so whatever renumbers or reorders the block rows has to call this, or
// Undo would write them into other blocks.
void TSelectWindow::ClearUndo()
{
    m_undo = TBlockRowTexts();
}

void TSelectWindow::PropertyClick()
{
    // The project's timer is off while the row editor is open and is switched on again however the
    // editor ends. The project may be null, so both calls are guarded.
    ProjectServices* project = Model.Project();
    if (project != nullptr)
        project->SetTimerEnabled(false);
    const int page = PageControl1->currentIndex();
    bool asDefault = false;
    // EditRow may be unset, and then nothing opens. A false result leaves the table as it is;
    // asDefault is filled in by the editor and passed on for block rows only.
    if (EditRow && EditRow(page, asDefault)) {
        if (page == BlockPage && m_currentGrid == StrGridBlock) {
            const int r = StrGridBlock->Row();
            Model.FinishBlockProperty(r, asDefault);
            StrGridBlock->InvalidateRow(r);
        } else if (page == PosPage) {
            Model.ApplyPaperSize();
        }
    }
    if (project != nullptr)
        project->SetTimerEnabled(true);
}

// ---- Block page: table and tree ------------------------------------------------------------------

bool TSelectWindow::TreeShown() const
{
    // isHidden tells whether the panel itself was hidden, whereas isVisible would also be false
    // while another page is in front or the window is closed. The answer therefore holds in
    // StoreLayout too.
    return !PanelTree->isHidden();
}

void TSelectWindow::ToolButtonBlkStyleClick()
{
    if (TreeShown()) {
        // Visibility changes before the buttons are worked out, because StrGridBlockClick returns
        // at once while the tree still counts as shown.
        PanelTree->setVisible(false);
        StrGridBlock->setVisible(true);
        StrGridBlockClick();
    } else {
        StrGridBlock->setVisible(false);
        PanelTree->setVisible(true);
        TreeView1Change(CurrentNode());
    }
    const bool tree = TreeShown();
    for (QAction* a :
         {ToolButton5, ToolButtonExpand, ToolButtonCollapse, ToolButtonExpandAll, ToolButtonCollapseAll})
        a->setVisible(tree);
}

void TSelectWindow::StrGridBlockClick()
{
    // While the tree is shown, TreeView1Change decides about the two buttons; rows that only
    // follow the tree must not overrule it.
    if (TreeShown())
        return;
    const int r = StrGridBlock->Row();
    const bool data = IsDataRow(*StrGridBlock, r) && r >= 1;
    // A row moves within the data rows only. With one heading and rows 1 to 3, row 1 can only go
    // down, row 3 only up, and row 2 both ways.
    ToolButtonBlkUp->setEnabled(data && r > StrGridBlock->FixedRows());
    ToolButtonBlkDown->setEnabled(data && r < StrGridBlock->RowCount() - 1);
}

// Moves the current item one place, forward meaning towards the top. In the table two neighbouring
// rows change places; in the tree a node moves among its siblings, and ApplyTreeOrder then puts
// the table's rows in the order of the tree.
void TSelectWindow::ToolButtonBlkUpDownClick(bool forward)
{
    if (!TreeShown()) {
        const int r = StrGridBlock->Row();
        const int target = r + (forward ? -1 : 1);
        if (r < 1 || target < 1 || target >= StrGridBlock->RowCount())
            return;
        Model.ExchangeBlockRows(r, target);
        StrGridBlock->SetRow(target);
        ClearUndo();
        StrGridBlockClick();
        return;
    }
    TBlockTreeNode* node = CurrentNode();
    if (node == nullptr)
        return;
    // A node without a parent is a file, whose siblings are the roots of the model. The target is
    // bounded by this count, so a node never leaves its folder.
    const int count = node->Parent() != nullptr ? node->Parent()->ChildCount() : TreeModel->RootCount();
    const int target = node->Index() + (forward ? -1 : 1);
    if (target < 0 || target >= count)
        return;
    // The node keeps its place in the view's expansion and selection as it moves.
    TreeModel->Move(node, target);
    SetCurrentNode(node);
    TreeView1Change(node);
    ApplyTreeOrder();
}

void TSelectWindow::ToolButtonExpandClick(bool allNodes)
{
    // With no current node the command is meant for the whole tree, as it is with Ctrl.
    TBlockTreeNode* n = CurrentNode();
    if (n == nullptr || allNodes) {
        TreeView1->expandAll();
        return;
    }
    // For a block, or a node that is already open, the command goes to the parent. An open file
    // has none, so nothing is left to do.
    if (n->ChildCount() == 0 || NodeExpanded(n))
        n = n->Parent();
    if (n == nullptr)
        return;
    SetSubtreeExpanded(n, true);
}

void TSelectWindow::ToolButtonCollapseClick(bool allNodes)
{
    TBlockTreeNode* n = CurrentNode();
    // The same step upwards for a block or a closed node. From a closed file it ends in null, and
    // then the whole tree is collapsed.
    if (n != nullptr && !allNodes && (n->ChildCount() == 0 || !NodeExpanded(n)))
        n = n->Parent();
    if (n == nullptr || allNodes)
        TreeView1->collapseAll();
    else
        SetSubtreeExpanded(n, false);
    // A null node switches both move buttons off; they come back with the next change of the
    // current node.
    TreeView1Change(nullptr);
}

// Does two things: sets the move buttons by the node's place among its siblings, and lets the
// table's current row follow the tree, so that commands written for the table work there too.
void TSelectWindow::TreeView1Change(TBlockTreeNode* node)
{
    if (node == nullptr) {
        ToolButtonBlkUp->setEnabled(false);
        ToolButtonBlkDown->setEnabled(false);
        return;
    }
    const int count = node->Parent() != nullptr ? node->Parent()->ChildCount() : TreeModel->RootCount();
    const int index = node->Index();
    ToolButtonBlkUp->setEnabled(index > 0);
    ToolButtonBlkDown->setEnabled(index >= 0 && index < count - 1);
    // Taken from the current node and not from the argument, because a collapse passes the node
    // that was closed, which need not be the current one.
    const int row = NodeBlockRow(CurrentNode());
    if (row >= 0) {
        m_currentGrid = StrGridBlock;
        StrGridBlock->SetRow(row);
    }
}

// ---- the tree's nodes ----------------------------------------------------------------------------

QString TSelectWindow::NodeText(const TBlockTreeNode* node) const
{
    return TreeModel->Text(node);
}

bool TSelectWindow::NodeExpanded(const TBlockTreeNode* node) const
{
    const QModelIndex index = TreeModel->IndexOf(node);
    return index.isValid() && TreeView1->isExpanded(index);
}

void TSelectWindow::SetNodeExpanded(TBlockTreeNode* node, bool expanded)
{
    const QModelIndex index = TreeModel->IndexOf(node);
    // An invalid index means the model does not hold the node; a node already in the wanted state
    // is left alone, so no needless signal is sent.
    if (index.isValid() && TreeView1->isExpanded(index) != expanded)
        TreeView1->setExpanded(index, expanded);
}

void TSelectWindow::SetSubtreeExpanded(TBlockTreeNode* node, bool expanded)
{
    SetNodeExpanded(node, expanded);
    // Blocks never have children: only files and sheets open and close.
    TBlockTreeModel::ForEachBelow(node, [&](TBlockTreeNode* n) {
        if (n->Level() != TBlockTreeNode::TLevel::Block)
            SetNodeExpanded(n, expanded);
    });
}

QRect TSelectWindow::NodeRect(const TBlockTreeNode* node) const
{
    // The whole line from the node's image on: its first column joined with the last one shown.
    const QModelIndex index = TreeModel->IndexOf(node);
    if (!index.isValid())
        return QRect();
    // logicalIndexAt expects a position in the viewport, so the scroll offset is taken off. With
    // an offset of 30 and a length of 320 the two positions are -29 and 289, which are pixels 1
    // and 319 of the whole header.
    const int offset = HeaderControl1->offset();
    const int first = HeaderControl1->logicalIndexAt(-offset + 1);
    const int last = HeaderControl1->logicalIndexAt(HeaderControl1->length() - offset - 1);
    return TreeView1->visualRect(index.siblingAtColumn(std::max(first, 0))) |
           TreeView1->visualRect(index.siblingAtColumn(std::max(last, 0)));
}

TBlockTreeNode* TSelectWindow::CurrentNode() const
{
    return TreeModel->NodeOf(TreeView1->currentIndex());
}

void TSelectWindow::SetCurrentNode(TBlockTreeNode* node)
{
    // A node the model does not hold gives an invalid index, and the current node then stays as it
    // was.
    const QModelIndex index = TreeModel->IndexOf(node);
    if (index.isValid())
        TreeView1->setCurrentIndex(index);
}

TBlockTreeNode* TSelectWindow::BuildBlockTree(int firstRow)
{
    // Build collects the nodes to open, and they are opened only after it has returned, since the
    // view can expand only nodes its model already holds.
    std::vector<TBlockTreeNode*> expand;
    TBlockTreeNode* file = TreeModel->Build(firstRow, expand, [this](int row) {
        // The same test as the table's check box and the renderer: exactly "on".
        return IsBlockOn(StrGridBlock->Cells(TBlockRow::sw, row)) ? ImageOn : ImageOff;
    });
    for (TBlockTreeNode* n : expand)
        SetNodeExpanded(n, true);
    return file;
}

// Opens a node when a block below it is switched on and closes its whole subtree otherwise; true
// means it was closed. In a file with two sheets of which only the second holds a block that is
// on, the first closes and returns true, the second opens and returns false, and that false opens
// the file. A null node returns false.
bool TSelectWindow::ApplyTreeExpansion(TBlockTreeNode* node)
{
    if (node == nullptr)
        return false;
    bool holdsOn = false;
    for (int i = 0; i < node->ChildCount(); ++i) {
        TBlockTreeNode* c = node->Child(i);
        if (c->ChildCount() > 0) {
            if (!ApplyTreeExpansion(c))
                holdsOn = true;
            continue;
        }
        const int row = NodeBlockRow(c);
        if (row >= 0 && IsBlockOn(StrGridBlock->Cells(TBlockRow::sw, row))) {
            SetNodeExpanded(node, true);
            return false;
        }
    }
    if (holdsOn) {
        SetNodeExpanded(node, true);
        return false;
    }
    SetSubtreeExpanded(node, false);
    return true;
}

// The range test lets callers pass any row, also -1 or the heading, and get null. SetBlockNode
// ignores such rows in the same way.
TBlockTreeNode* TSelectWindow::BlockNode(int row) const
{
    if (row < 1 || row >= StrGridBlock->RowCount())
        return nullptr;
    return TreeModel->NodeOfRow(row);
}

void TSelectWindow::SetBlockNode(int row, TBlockTreeNode* node)
{
    if (row < 1 || row >= StrGridBlock->RowCount())
        return;
    TreeModel->SetNodeOfRow(row, node);
}

// A negative result is how the rest of the window tells a folder from a node that stands for a
// block.
int TSelectWindow::NodeBlockRow(const TBlockTreeNode* node) const
{
    return TreeModel->FirstRowOf(node);
}

int TSelectWindow::NodeImage(const TBlockTreeNode* node) const
{
    return node != nullptr ? node->Image() : ImageOff;
}

// Brings a node's check picture in line with its row. Either argument may be missing: a null node
// is looked up from the row, a negative row from the node. If one of them still cannot be found,
// nothing happens.
void TSelectWindow::UpdateNodeImage(TBlockTreeNode* node, int row)
{
    if (node == nullptr && row >= 0 && row < StrGridBlock->RowCount())
        node = BlockNode(row);
    if (node != nullptr && row < 0)
        row = NodeBlockRow(node);
    if (node == nullptr || row < 0 || row >= StrGridBlock->RowCount())
        return;
    // The same test as the table's check box and the renderer: exactly "on".
    const int image = IsBlockOn(StrGridBlock->Cells(TBlockRow::sw, row)) ? ImageOn : ImageOff;
    // Only a difference is written. A node without an image already reads as ImageOff, so a block
    // that was never on gets no image and causes no repaint.
    if (image != NodeImage(node)) {
        TreeModel->SetImage(node, image);
        TreeView1->viewport()->update();
    }
}

// Flips a node's picture and writes the result into the table. For a folder its own picture
// decides, not the state of its blocks: an unchecked sheet becomes checked and every block
// directly in it is switched on, also those that were on before. Children that are folders
// themselves have no row and are passed over.
void TSelectWindow::ToggleNodeSwitch(TBlockTreeNode* node)
{
    if (node == nullptr)
        return;
    const int v = (NodeImage(node) + 1) % 2;
    TreeModel->SetImage(node, v);
    TreeView1->viewport()->update();
    const int row = NodeBlockRow(node);
    if (row >= 1) {
        Model.SetBlockSwitch(row, v == ImageOn);
        return;
    }
    for (int i = 0; i < node->ChildCount(); ++i) {
        const int r = NodeBlockRow(node->Child(i));
        if (r >= 1)
            Model.SetBlockSwitch(r, v == ImageOn);
    }
}

// Carries the order of the tree over to the block table and the list of files. The nodes are
// numbered as ForEach visits them, and each row ranks by its node's number: if B, b1, A, a1 get 0
// to 3, the row of b1 ranks 1 and that of a1 ranks 3, so b1 comes first.
void TSelectWindow::ApplyTreeOrder()
{
    std::unordered_map<const TBlockTreeNode*, int> order;
    int index = 0;
    TreeModel->ForEach([&](TBlockTreeNode* n) { order.emplace(n, index++); });
    const TStringGridModel& g = *Model.StrGridBlock;
    // Each row ranks where its node stands in the tree; rows the tree does not show go last.
    std::vector<int> ranks(static_cast<size_t>(g.RowCount()), index);
    for (int r = g.FixedRows(); r < g.RowCount(); ++r) {
        const auto it = order.find(BlockNode(r));
        if (it != order.end())
            ranks[static_cast<size_t>(r)] = it->second;
    }
    // The reordering is bracketed so that the grid takes the many row changes as one; each
    // BeginUpdate needs its EndUpdate.
    StrGridBlock->BeginUpdate();
    Model.OrderBlockRows(ranks);
    StrGridBlock->EndUpdate();
    // Row numbers now mean other blocks, so the kept texts no longer fit.
    ClearUndo();
    // The files are read again in the tree's order.
    QStringList files;
    for (int i = 0; i < TreeModel->RootCount(); ++i)
        files.append(NodeText(TreeModel->Root(i)));
    Model.OrderLoadedFiles(files);
}

void TSelectWindow::RemoveNode(TBlockTreeNode* node)
{
    // A folder, or a node that another row keeps as its own, stays.
    if (!TreeModel->Holds(node) || node->ChildCount() > 0 || TreeModel->Kept(node))
        return;
    m_removingNodes = true;
    // Read before the node is removed, since the node may not be used afterwards; the loop below
    // reads the next parent up for the same reason.
    TBlockTreeNode* parent = node->Parent();
    TreeModel->Remove(node);
    // Folders left empty go as well, at most two levels up, which are the sheet and its file. The
    // climb ends at the first folder that still has children or that a row keeps.
    for (int level = 0; level < 2 && parent != nullptr && parent->ChildCount() == 0 && !TreeModel->Kept(parent);
         ++level) {
        TBlockTreeNode* up = parent->Parent();
        TreeModel->Remove(parent);
        parent = up;
    }
    m_removingNodes = false;
}

// Deletes what a node stands for. For a block the row is deleted through the model, and its node
// is left to the BlockRowRemoving hook. A folder is taken out here together with all rows below
// it.
void TSelectWindow::DeleteTreeNode(TBlockTreeNode* node)
{
    if (!TreeModel->Holds(node))
        return;
    const int own = NodeBlockRow(node);
    if (own >= 0) {
        m_currentGrid = StrGridBlock;
        StrGridBlock->SetRow(own);
        Model.DeleteBlockRow(own, TGraphModel::TDeleteCommand::Delete);
        return;
    }
    // A folder: every row below it goes; the nodes go first, so no row points at a freed node.
    std::vector<int> rows;
    for (int r = 1; r < StrGridBlock->RowCount(); ++r) {
        if (IsBelow(BlockNode(r), node)) {
            rows.push_back(r);
            SetBlockNode(r, nullptr);
        }
    }
    m_removingNodes = true;
    TBlockTreeNode* parent = node->Parent();
    TreeModel->Remove(node);
    // The folder above goes too when this was its last child.
    if (parent != nullptr && parent->ChildCount() == 0)
        TreeModel->Remove(parent);
    m_removingNodes = false;
    // From the highest row down, so that deleting one does not shift those still to come: rows 2,
    // 3 and 5 are deleted as 5, 3, 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        m_currentGrid = StrGridBlock;
        StrGridBlock->SetRow(*it);
        // The delete goes ahead only if the grid really stands on the row; otherwise that row is
        // left out.
        if (StrGridBlock->Row() == *it)
            Model.DeleteBlockRow(*it, TGraphModel::TDeleteCommand::NoSender);
    }
}

void TSelectWindow::RepaintBlockStyles()
{
    for (int row = 1; row < StrGridBlock->RowCount(); ++row)
        RepaintBlockRow(row);
}

// Table and tree show the same block, so both are repainted, and the node's picture is brought up
// to date first.
void TSelectWindow::RepaintBlockRow(int row)
{
    UpdateNodeImage(nullptr, row);
    StrGridBlock->InvalidateRow(row);
    TreeView1->viewport()->update();
}

// Sees a press before the tree view does. It makes the node current and, if the node has a row,
// the table's row as well; a left press on the check picture toggles the switch and returns true,
// so the view does not take that press for one of its own.
bool TSelectWindow::TreeMouseDown(QMouseEvent* event)
{
    m_currentGrid = StrGridBlock;
    const QPoint pos = event->position().toPoint();
    TBlockTreeNode* node = TreeModel->NodeOf(TreeView1->indexAt(pos));
    if (node == nullptr)
        return false;
    const int row = NodeBlockRow(node);
    m_mouseRow = row;
    if (row >= StrGridBlock->FixedRows())
        StrGridBlock->SetRow(row);
    SetCurrentNode(node);
    // The check image lies left of the node's text.
    const QRect rect = NodeRect(node);
    // With icons 16 wide and a line that starts at x = 15, the border is 35, so positions 15 to 34
    // count as the check box.
    const int iconRight = rect.left() + TreeView1->iconSize().width() + 4;
    if (pos.x() >= rect.left() && pos.x() < iconRight && event->button() == Qt::LeftButton) {
        ToggleNodeSwitch(node);
        TreeView1->viewport()->update();
        return true;
    }
    return false;
}

// With the window handling the tree's presses, the view's own double-click signal never comes;
// a double click on a node that stands for a block opens the editor here.
bool TSelectWindow::TreeDoubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const int row = NodeBlockRow(TreeModel->NodeOf(TreeView1->indexAt(event->position().toPoint())));
    if (row < 1)
        return false;
    m_currentGrid = StrGridBlock;
    // PropertyClick works on the current row of the table, so that row is set first.
    StrGridBlock->SetRow(row);
    PropertyClick();
    return true;
}

// Finds which of the two name columns lies under x, or -1. Both comparisons are strict: a column
// at 120 with a width of 50 answers for 121 to 169, not for its edges.
int TSelectWindow::NameSectionAt(int x) const
{
    for (int section : {1, 2}) {
        const int left = HeaderControl1->sectionViewportPosition(section);
        if (left < x && x < left + HeaderControl1->sectionSize(section))
            return section;
    }
    return -1;
}

bool TSelectWindow::TreeMouseMove(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = NodeBlockRow(TreeModel->NodeOf(TreeView1->indexAt(pos)));
    // Over a folder or empty space there is nothing to mark. The move is kept from the view only
    // while the left button is down, so that the view starts no selection of its own.
    if (row < 1)
        return (event->buttons() & Qt::LeftButton) != 0;
    // Only a name its column cuts short gets a hint; a name that fits leaves none behind.
    const int section = NameSectionAt(pos.x());
    QString hint;
    if (section > 0) {
        const QString name = BlockNameAsRead(
            StrGridBlock->Cells(section == 1 ? TBlockRow::BlockName : TBlockRow::TagName, row));
        // The 4 pixels are the margins PaintNodeColumn leaves, two on each side, so a name gets a
        // hint just when its column cannot show all of it.
        if (!FitsRoom(name, HeaderControl1->sectionSize(section) - 4, MeasureOf(TreeView1->fontMetrics())))
            hint = name;
    }
    // The open hint is closed only when the text changes, so it stays while the mouse moves within
    // one name.
    if (hint != m_treeHint) {
        m_treeHint = hint;
        ReleaseHintWindow();
    }
    if (!(event->buttons() & Qt::LeftButton))
        return false;
    // The row behind is uncovered when the mouse turns back towards the pressed row. Pressed on 3
    // and moving from 6 to 5, (5 - 3) * (5 - 6) is -2, so row 6 is painted as not chosen; moving
    // from 5 to 6, 3 * 1 is 3, and row 5 stays marked.
    RepaintBlockNode(row, true);
    // Back towards the pressed row: the row left behind is no longer covered.
    if (m_lastDragRow > 0 && m_lastDragRow != row &&
        static_cast<long long>(row - m_mouseRow) * (row - m_lastDragRow) <= 0)
        RepaintBlockNode(m_lastDragRow, false);
    m_lastDragRow = row;
    // The drag is the window's: the tree's selection stays on the pressed node.
    return true;
}

void TSelectWindow::RepaintBlockNode(int row, bool selected)
{
    // Written before the repaint is asked for, because the delegate looks the row up here when it
    // paints.
    m_dragPaint[row] = selected;
    auto* node = row >= 0 && row < StrGridBlock->RowCount()
                     ? BlockNode(row)
                     : nullptr;
    if (TreeModel->Holds(node)) {
        const QRect rect = NodeRect(node);
        TreeView1->viewport()->update(QRect(0, rect.top(), TreeView1->viewport()->width(), rect.height()));
    }
}

// Moves the hint onto the name it completes: over a name column it starts at the cell's corner,
// one pixel up and to the left; elsewhere it starts at the mouse. Beside all nodes the place given
// by the caller stays.
void TSelectWindow::TreeHintPos(QString&, bool&, THintInfo& info) const
{
    const TBlockTreeNode* node = TreeModel->NodeOf(TreeView1->indexAt(info.CursorPos));
    if (node == nullptr)
        return;
    const QRect rect = NodeRect(node);
    const int section = NameSectionAt(info.CursorPos.x());
    const int left = section > 0 ? HeaderControl1->sectionViewportPosition(section) : info.CursorPos.x();
    const int top = section > 0 ? rect.top() : info.CursorPos.y();
    info.HintPos = TreeView1->viewport()->mapToGlobal(QPoint(left - 1, top - 1));
}

void TSelectWindow::ShowTreeHint(const QHelpEvent& event)
{
    QString text = m_treeHint;
    bool canShow = !text.isEmpty();
    // The place 20 pixels below the mouse is only the starting value, which TreeHintPos replaces
    // when a node lies under the mouse.
    THintInfo info{TreeView1, event.pos(), event.globalPos() + QPoint(0, 20)};
    if (canShow)
        TreeHintPos(text, canShow, info);
    if (canShow)
        ActivateHintWindow(info.HintPos, text, TreeView1->font());
    else
        ReleaseHintWindow();
}

bool TSelectWindow::TreeMouseUp(QMouseEvent* event)
{
    // The tree paints its own selection again.
    if (!m_dragPaint.empty()) {
        m_dragPaint.clear();
        TreeView1->viewport()->update();
    }
    const int row = NodeBlockRow(TreeModel->NodeOf(TreeView1->indexAt(event->position().toPoint())));
    // A release on the pressed row, on a folder or beside the nodes is no drag, and the view
    // handles it as usual.
    if (row < 1 || row == m_mouseRow)
        return false;
    const Qt::KeyboardModifiers keys = KeyState ? KeyState() : QGuiApplication::queryKeyboardModifiers();
    // The tree names no grid column, so -1 is passed where the table passes the column of the
    // release.
    KeepUndo(Model.ApplyRowDrag(m_mouseRow, row, -1, keys & Qt::ControlModifier, keys & Qt::AltModifier));
    TreeView1->viewport()->update();
    // A drag leaves the selection on the node it started from.
    return true;
}

// ---- drawing -------------------------------------------------------------------------------------

void TSelectWindow::StrGridDrawCell(TStringGrid* grid, int col, int row, const TRect& rect,
                                    TGridDrawState state)
{
    static_cast<TKvStrGrid*>(grid)->SetCanvasColor(col, row, state);
    DrawGridCellText(*grid, rect, col, row, (state & gdFixed) ? 0 : -1, false);
}

void TSelectWindow::StrGridBlockDrawCell(TStringGrid* grid, int col, int row, const TRect& rect,
                                         TGridDrawState state)
{
    auto& g = *static_cast<TKvStrGrid*>(grid);
    g.SetCanvasColor(col, row, state);
    // The bits of this cell steer the row's look: a name without its bit is written in silver, and
    // the curve's name appears only with bfLine.
    const int flags = IntCell(g, TBlockRow::dSW, row, 0);
    // A name is made only as far as the cell can show it, and a little beyond so that its cut
    // shows (an escape's backslash is a unit the cell does not show): it may run to megabytes.
    const qsizetype shownUnits = 2 * (ShownUnits(std::max(rect.Width(), 0)) + 2);
    QString text;
    if (row == 0) {
        // A column beyond the list of names gets an empty heading.
        if (col < static_cast<int>(BlockColumnNames.size()))
            text = BlockColumnNames[static_cast<size_t>(col)];
    } else {
        switch (col) {
        case TBlockRow::sw:
            DrawCheckBoxCell(g, rect, IsBlockOn(g.Cells(col, row)));
            return;
        case TBlockRow::BlockName:
            text = BlockNameAsRead(g.Table().CellStart(col, row, shownUnits));
            if (!(flags & TBlockFlags::bfListed))
                g.Canvas.Font.SetColor(clSilver);
            break;
        case TBlockRow::TagName:
            text = BlockNameAsRead(g.Table().CellStart(col, row, shownUnits));
            if (!(flags & TBlockFlags::bfTag))
                g.Canvas.Font.SetColor(clSilver);
            break;
        case TBlockRow::Curve:
            // The curve's name is written in the curve's own colour; a cell that holds no number
            // gives 0.
            g.Canvas.Font.SetColor(IntCell(g, TBlockRow::color, row, 0));
            if (flags & TBlockFlags::bfLine)
                text = CurveName(g, row);
            break;
        case TBlockRow::Mk: {
            // The sample lies on the background that BackgroundColor names, or on white when that
            // function is not set. Cells without a number fall back to values that can still be
            // drawn: width 1 for line and mark, size 10 for the mark.
            g.Canvas.Brush.Color = BackgroundColor ? BackgroundColor() : clWhite;
            g.Canvas.FillRect(rect);
            TDrawPass pass;
            DrawStyleSample(pass, g.Canvas, DrawingScale ? DrawingScale() : 0.0, rect.Left, rect.Top,
                            rect.Right, rect.Bottom, flags, IntCell(g, TBlockRow::color, row, 0),
                            IntCell(g, TBlockRow::Rcolor, row, 0), IntCell(g, TBlockRow::Ln, row, 0),
                            IntCell(g, TBlockRow::LnP, row, 1), IntCell(g, TBlockRow::LnW, row, 1),
                            IntCell(g, TBlockRow::Mk, row, 0), IntCell(g, TBlockRow::MkSz, row, 10),
                            IntCell(g, TBlockRow::MkW, row, 1), IntCell(g, TBlockRow::RMarkCode, row, 0),
                            IntCell(g, TBlockRow::RLineCode, row, 0), 2, true);
            return;
        }
        default:
            break;
        }
    }
    DrawCellText(g, rect, text, (state & gdFixed) ? 0 : -1,
                 row > 0 && (col == TBlockRow::BlockName || col == TBlockRow::TagName));
}

// Draws columns 1 to 4 of a block's node: name, tag, curve name and style sample. Texts, flags and
// fallback values match those of StrGridBlockDrawCell, so a change to one of them belongs in both.
// The painter's state is saved and restored, since the view goes on painting with it.
void TSelectWindow::PaintNodeColumn(QPainter& painter, const QRect& rect, int column, int row, bool selected)
{
    const TStringGridModel& g = *StrGridBlock;
    const int flags = IntCell(g, TBlockRow::dSW, row, 0);
    const QPalette& pal = TreeView1->palette();
    painter.save();
    // Large marks stay inside their own node.
    painter.setClipRect(rect);
    painter.fillRect(rect, pal.color(QPalette::Base));
    const QRect inner = rect.adjusted(2, 1, -2, 0);
    const auto write = [&](const QString& text, const QColor& colour) {
        painter.setPen(colour);
        // Only the start the node shows is laid out: a name may run to megabytes.
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         ShownPart(text, inner.width(), TShownSide::Start));
    };
    const QColor grey = pal.color(QPalette::Disabled, QPalette::Text);
    switch (column) {
    case 1:
        write(BlockNameAsRead(CellOf(g, TBlockRow::BlockName, row)),
              (flags & TBlockFlags::bfListed) ? pal.color(QPalette::Text) : grey);
        break;
    case 2:
        write(BlockNameAsRead(CellOf(g, TBlockRow::TagName, row)),
              (flags & TBlockFlags::bfTag) ? pal.color(QPalette::Text) : grey);
        break;
    case 3:
        if (flags & TBlockFlags::bfLine)
            write(CurveName(g, row), ColorToQColor(IntCell(g, TBlockRow::color, row, 0), TColorScheme::Page));
        break;
    case 4: {
        const QRect sample = rect.adjusted(2, 0, -2, 0);
        painter.fillRect(sample, ColorToQColor(BackgroundColor ? BackgroundColor() : clWhite, TColorScheme::Page));
        TPainterDevice device(&painter, TColorScheme::Page);
        TCanvas canvas(&device);
        TDrawPass pass;
        // QRect's right() and bottom() name the last pixel inside, so one is added to pass the
        // edge beyond it: a sample that starts at 122 and is 46 wide has right() 167 and is passed
        // as 168.
        DrawStyleSample(pass, canvas, DrawingScale ? DrawingScale() : 0.0, sample.left(), sample.top(),
                        sample.right() + 1, sample.bottom() + 1, flags, IntCell(g, TBlockRow::color, row, 0),
                        IntCell(g, TBlockRow::Rcolor, row, 0), IntCell(g, TBlockRow::Ln, row, 0),
                        IntCell(g, TBlockRow::LnP, row, 1), IntCell(g, TBlockRow::LnW, row, 1),
                        IntCell(g, TBlockRow::Mk, row, 0), IntCell(g, TBlockRow::MkSz, row, 10),
                        IntCell(g, TBlockRow::MkW, row, 1), IntCell(g, TBlockRow::RMarkCode, row, 0),
                        IntCell(g, TBlockRow::RLineCode, row, 0), 2, true);
        break;
    }
    default:
        break;
    }
    // A chosen node is marked by a line above and one below instead of a filled background, so the
    // sample and the curve's name keep their own colours.
    if (selected) {
        painter.setPen(pal.color(QPalette::Highlight));
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    painter.restore();
}
