#pragma once

#include "dialogs/BlockTree.h"
#include "platform/gfx/Color.h"
#include "platform/ui/GridTypes.h"
#include "select/Select.h"

#include <QDockWidget>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <QRect>

class QAction;
class QButtonGroup;
class QMimeData;
class QHelpEvent;
class QMouseEvent;
class QPainter;
class QGroupBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class QTreeView;
class TKvStrGrid;
class TMemIniFile;
class TStringGrid;
struct TRect;
struct THintInfo;

// The selection window: the dockable tool window "Select Form" that shows the graph model's
// three tables on the pages "Axis", "Block" and "Position", the blocks also as a tree of files,
// sheets and blocks, and edits them with the mouse, the keys and its popup menu. The tables
// themselves and every command that only changes them live in the model (TGraphModel); the
// window adopts the model's tables into its grids, reads the gestures and keeps the tree, and
// keeps what belongs to the user's work in it rather than to the document: the page shown, the
// row pressed last, the copied row, the one-level undo of a style copy and the equation typed
// but not yet stored.
class TSelectWindow : public QDockWidget
{
public:
    // Adopts the model's tables and restores the window's layout from `settings` (may be null).
    TSelectWindow(TGraphModel& model, TMemIniFile* settings, QWidget* parent = nullptr);
    // Stores the layout keys in the settings and clears the blocks.
    ~TSelectWindow() override;
    TSelectWindow(const TSelectWindow&) = delete;
    TSelectWindow& operator=(const TSelectWindow&) = delete;

    TGraphModel& Model;

    QTabWidget* PageControl1 = nullptr;
    TKvStrGrid* StrGridAxis = nullptr;
    TKvStrGrid* StrGridBlock = nullptr;
    TKvStrGrid* StrGridPos = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    // X, Y1..Y5, R1..R5, Z in TAxisId order (LabelX, LabelY1, ...).
    std::array<QLabel*, 12> AxisLabels{};
    QLineEdit* EditUserEqu = nullptr;
    // The choice of the equation edited: "A" .. "E".
    QGroupBox* RadioGroupUserEqu = nullptr;
    QButtonGroup* UserEquButtons = nullptr;

    QToolBar* ToolBar2 = nullptr;
    QAction* ToolButtonBlkStyle = nullptr;
    QAction* ToolButton5 = nullptr;
    QAction* ToolButtonExpand = nullptr;
    QAction* ToolButtonCollapse = nullptr;
    QAction* ToolButtonExpandAll = nullptr;
    QAction* ToolButtonCollapseAll = nullptr;
    QAction* ToolButtonBlkUp = nullptr;
    QAction* ToolButtonBlkDown = nullptr;
    QWidget* PanelTree = nullptr;
    QTreeView* TreeView1 = nullptr;
    // The nodes the tree shows: files, sheets and blocks.
    TBlockTreeModel* TreeModel = nullptr;
    // The header over the tree's columns: the tree column, "BlkName", "TagName", "Curve",
    // "sample".
    QHeaderView* HeaderControl1 = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* CopyGrid = nullptr;
    QAction* PasteGrid = nullptr;
    QAction* KCopy = nullptr;
    QAction* KPaste = nullptr;
    QAction* KNew = nullptr;
    QAction* KDelete = nullptr;
    QAction* KDeleteComplete = nullptr;
    QAction* N2 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* N1 = nullptr;
    QMenu* S1 = nullptr;
    // X, Y1..Y5, R1..R5, Z in TAxisId order (KAx, KAy1, ..., KAz).
    std::array<QAction*, 12> AxisItems{};
    QAction* KAclear = nullptr;
    QAction* N4 = nullptr;
    QAction* KProperty = nullptr;

    // ---- what the window needs of the program, settable by the main window and by tests ----

    // The screen view's scale (device pixels per page unit) and the graph's background colour,
    // for the style samples; 0 or less draws none.
    std::function<double()> DrawingScale;
    std::function<TColor()> BackgroundColor;
    // The keyboard's modifier state at the moment a drag is applied.
    std::function<Qt::KeyboardModifiers()> KeyState;
    // The parameter editor on the current row of page 0, 1 or 2: true when closed with OK;
    // asDefault tells whether the edited block style is to become the template. Unset: the
    // editor is not there and nothing happens.
    std::function<bool(int page, bool& asDefault)> EditRow;
    // Starts the drag of the axis label of `axis` (TAxisId order). Unset: a drag that the axis
    // table accepts as a drop on a row.
    std::function<void(int axis)> LabelDrag;

    // ---- the window's commands ----------------------------------------------------------

    // Follows an activation or a page change: help context, the menu items and labels of the
    // panels the current layout has, the current grid, back to row selection. Idempotent.
    void FormActivate();
    // Enables the axis items and labels of Y2..Y5 and R2..R5 as far as the current layout
    // has panels.
    void FollowPanelCount();
    int HelpContext() const { return m_helpContext; }
    // The cell of the current grid under a client position; true when it and the row of the
    // last press are data rows.
    bool GetMouseCell(int x, int y, int& col, int& row) const;
    // Sets the shown and enabled states of the popup menu's items.
    void PopupMenu1Popup();
    // The Property command: the parameter editor for the current row of the active page.
    void PropertyClick();
    void CopyGridClick();
    void PasteGridClick();
    // The radio group's choice: equation `index` becomes the one in the edit box.
    void BtnClick(int index);
    // The radio group follows the equation shown in the edit box.
    void ShowUserEquation();
    // Stores a pending equation edit (the window's deactivation, Enter, another equation, and
    // before every drawing, print, export and save) and recomputes that calculated column.
    void FormDeactivate();
    // The equation the edit box shows (0 to 4, A to E) and whether it holds text typed since it
    // was loaded or last stored.
    int UserEquIndex() const { return m_userEquIndex; }
    bool EquationEdited() const { return m_equationEdited; }

    // The row commands of the popup menu and their keys, on the current row of the page shown.
    // Copy keeps the row's texts and its page; Paste puts them into a row of the same page
    // (false when refused); New inserts a copy after the row; Undo takes back the last style
    // copy of a drag, and a second Undo redoes it.
    void KCopyClick();
    bool KPasteClick();
    bool KNewClick();
    void Undo1Click();
    // The axis menu item of `axis`: the current axis row takes it.
    void KAxClick(TAxisId axis);
    // The click on the switch and the Space key on the current row.
    void ToggleCurrentRow();
    // The grid of the page shown, which the commands act on, and its table.
    TKvStrGrid* CurrentGrid() const { return m_currentGrid; }
    TGraphTable CurrentTable() const;
    // The row under the mouse at the last press in a grid or the tree, -1 for none.
    int MouseRow() const { return m_mouseRow; }
    // The page the copied row came from, -1 while nothing was copied.
    int CopyPage() const { return m_copyPage; }
    // Whether Undo has a style copy to take back: rows are addressed by position, so every
    // change of the block rows' order or number drops it.
    bool CanUndo() const { return !m_undo.Rows.isEmpty(); }
    const TBlockRowTexts& UndoRows() const { return m_undo; }
    // A press on the label of `axis`: it alone shows bold, and its drag starts at once.
    void LabelXMouseDown(int axis);
    // A label of `axis` (-1: not a label) over the axis table: true when accepted.
    bool StrGridAxisDragOver(int axis);
    // Dropped at (x, y) of the table: the row there takes the axis.
    void StrGridAxisDragDrop(int axis, int x, int y);
    // Shows the table or the tree on the Block page.
    void ToolButtonBlkStyleClick();
    bool TreeShown() const;
    // The move buttons follow the table's current row.
    void StrGridBlockClick();
    void ToolButtonBlkUpDownClick(bool forward);
    // The tree's expand and collapse buttons; allNodes as with Ctrl held.
    void ToolButtonExpandClick(bool allNodes);
    void ToolButtonCollapseClick(bool allNodes);

    // ---- the block tree -----------------------------------------------------------------

    // Adds the nodes of block rows from firstRow on; returns the file node of the last row.
    TBlockTreeNode* BuildBlockTree(int firstRow);
    // Expands the folders that hold a switched-on block and collapses the others; true when
    // nothing below the node is on.
    bool ApplyTreeExpansion(TBlockTreeNode* node);
    // The block row the node stands for, -1 for none (folders stand for none).
    int NodeBlockRow(const TBlockTreeNode* node) const;
    // The tree node that stands for block row `row`; null for the template row, a row outside
    // the table or a row the tree does not show yet.
    TBlockTreeNode* BlockNode(int row) const;
    // The check image of the node follows the row's switch.
    void UpdateNodeImage(TBlockTreeNode* node, int row);
    int NodeImage(const TBlockTreeNode* node) const;
    // Space or a click on the check image: the node's image flips, and so does the switch of
    // its row or of its direct children's rows.
    void ToggleNodeSwitch(TBlockTreeNode* node);
    // The node's text as the tree shows it, whether it is open, its line in the tree's
    // viewport (empty while hidden in a closed folder), and the tree's current node.
    QString NodeText(const TBlockTreeNode* node) const;
    bool NodeExpanded(const TBlockTreeNode* node) const;
    void SetNodeExpanded(TBlockTreeNode* node, bool expanded);
    QRect NodeRect(const TBlockTreeNode* node) const;
    TBlockTreeNode* CurrentNode() const;
    void SetCurrentNode(TBlockTreeNode* node);
    // Sorts the block rows into the tree's order and the loaded files into its file order.
    void ApplyTreeOrder();
    // Paints the block columns of the row's node as selected or not, whatever the tree's own
    // selection (a drag shows the rows it covers); the next release gives the tree back its
    // own painting.
    void RepaintBlockNode(int row, bool selected);
    // The style samples of every block row and node drawn again: the view's scale they are
    // drawn at has changed.
    void RepaintBlockStyles();
    // The hint of the tree: the full block or tag name under the mouse when its column cuts
    // it short, else empty.
    const QString& TreeHint() const { return m_treeHint; }
    // Lays the hint over the name column under the cursor (tree client coordinates in info).
    void TreeHintPos(QString& hintText, bool& canShow, THintInfo& info) const;
    void TreeView1Change(TBlockTreeNode* node);
    // The Block page's delete command on a tree node: a block node deletes its row, a folder
    // every row below it; folders left empty go too.
    void DeleteTreeNode(TBlockTreeNode* node);

    // Draws one cell of the axis or layout table, or of the block table, on the grid's canvas.
    void StrGridDrawCell(TStringGrid* grid, int col, int row, const TRect& rect, TGridDrawState state);
    void StrGridBlockDrawCell(TStringGrid* grid, int col, int row, const TRect& rect, TGridDrawState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Block row `row` is shown by `node` from now on (null: by none). The node belongs to the
    // tree; the window finds it by the row's block key, so it follows the row wherever rows are
    // moved or sorted.
    void SetBlockNode(int row, TBlockTreeNode* node);
    void BuildAxisPage();
    void BuildBlockPage();
    void BuildPosPage();
    void BuildMenu();
    void SetupGrid(TKvStrGrid& grid);
    void RestoreLayout();
    void StoreLayout();
    void InstallHooks();
    // The grids show the model's tables and their current rows, and tell the model the row the
    // user goes to.
    void ShowModelTables();
    void StrGridMouseDown(TStringGrid* grid, TMouseButton button, int x, int y);
    void StrGridMouseMove(TStringGrid* grid, int x, int y);
    void StrGridBlockMouseUp(TMouseButton button, int x, int y);
    void StrGridAxisMouseUp(TStringGrid* grid, TMouseButton button, int x, int y);
    void StrGridPosMouseUp(int x, int y);
    int DraggedLabel(const QMimeData* data) const;
    static void SetLabelBold(QLabel& label, bool bold);
    void StrGridKeyDown(TStringGrid* grid, int& key, TShiftState shift);
    void RunShortcut(QAction* item, const std::function<void()>& command);
    void KeepUndo(TBlockRowTexts before);
    void ClearUndo();
    void DeleteCommand(int tag);
    void RemoveNode(TBlockTreeNode* node);
    // Opens or closes the node and every folder below it.
    void SetSubtreeExpanded(TBlockTreeNode* node, bool expanded);
    void RepaintBlockRow(int row);
    bool TreeMouseDown(QMouseEvent* event);
    bool TreeMouseMove(QMouseEvent* event);
    bool TreeMouseUp(QMouseEvent* event);
    bool TreeDoubleClick(QMouseEvent* event);
    void ShowTreeHint(const QHelpEvent& event);
    // Header section (1 block name, 2 tag name) under tree x, -1 for neither.
    int NameSectionAt(int x) const;
    void PaintNodeColumn(QPainter& painter, const QRect& rect, int column, int row, bool selected);
    friend class TBlockNodeDelegate;

    TMemIniFile* m_settings;
    TKvStrGrid* m_currentGrid = nullptr;
    int m_mouseRow = -1;
    QStringList m_copyBuffer;
    int m_copyPage = -1;
    TBlockRowTexts m_undo;
    int m_userEquIndex = 0;
    bool m_equationEdited = false;
    int m_helpContext = 201;
    // The press of the last key event on a grid came from the numeric keypad.
    bool m_keypad = false;
    // Blocks the tree's own deletion handling while the window removes nodes itself.
    bool m_removingNodes = false;
    // The popup menu opens on a right click only over a data row.
    bool m_popupAuto = true;
    // The floating placement is read once, at the first showing.
    bool m_placed = false;
    // Block rows whose nodes a drag painted selected (true) or back (false).
    std::map<int, bool> m_dragPaint;
    // The block row under the mouse at the last move with the left button held; kept between
    // drags.
    int m_lastDragRow = -1;
    QString m_treeHint;
};

// Row selection (whole rows, no editing) and cell editing (editing, the editor always shown,
// both scroll bars) of a grid.
void SetGridRowSelect(TKvStrGrid& grid);
void ClearGridRowSelect(TKvStrGrid& grid);
bool IsRowSelect(const TStringGrid& grid);
