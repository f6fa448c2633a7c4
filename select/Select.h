#pragma once

#include "common/MessageSink.h"
#include "data/DataServices.h"
#include "select/GraphTables.h"
#include "select/ProjectServices.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TDoubleTbl;
class TMemIniFile;
class TSettingHis;
class TStringGridModel;
class TStringList;

// The data selection model: the description of the graph that the renderer draws, held in
// the three tables of model/ (axis, block and page-layout table), the axis set and the
// five user equations. The open project owns one (TProject::Model); it needs no window, so
// tests and the renderer can make their own. The selection window shows these same tables
// and adopts them into its grids (AdoptGrids).
//
// Data reading reaches it through SelectionServices (block registration, equations) and the
// axis-table calls of the format builders. It reaches its own project only through the two
// interfaces whoever makes it hands in: ProjectServices (the bound project ini, the settings
// ini, the loaded data files, the modified mark and the paper size) and MainWindowServices
// (the validity limit, the data-file format, the status text). A model made without them
// answers as a model of no project: nothing saved, nothing loaded, the default limit.
class TGraphModel : public SelectionServices
{
public:
    explicit TGraphModel(ProjectServices* project = nullptr, MainWindowServices* main = nullptr);
    ~TGraphModel() override;
    TGraphModel(const TGraphModel&) = delete;
    TGraphModel& operator=(const TGraphModel&) = delete;

    // The three tables. They point at the model's own grids until AdoptGrids hands them over.
    TStringGridModel* StrGridAxis = nullptr;
    TStringGridModel* StrGridBlock = nullptr;
    TStringGridModel* StrGridPos = nullptr;
    // Moves the tables' contents (cells, objects, counts, current rows) into the given grids
    // (the window's), which the model uses from then on. The grids must outlive the model.
    void AdoptGrids(TStringGridModel& axis, TStringGridModel& block, TStringGridModel& pos);
    // Takes the tables back into the model's own grids (the window's grids are going).
    void ReleaseGrids();

    // The axis set: the axis-table row of each axis, -1 for none. A row feeds at most one
    // axis; the fed row shows the axis' marker in TAxisRow::AxisMark.
    int RowX = -1;
    std::array<int, PanelCount> RowY{-1, -1, -1, -1, -1};
    std::array<int, PanelCount> RowR{-1, -1, -1, -1, -1};
    int RowZ = -1;
    // The field of an axis.
    int& AxisField(TAxisId axis);
    int AxisField(TAxisId axis) const;

    // The stored user equations A to E, the one being edited and its edit box.
    std::array<QString, 5> UserEqu;
    int UserEquIndex = 0;
    struct TEquationEdit
    {
        QString Text;
        // A pending edit: typed since the equation was loaded or last committed.
        bool Modified = false;
    };
    TEquationEdit EditUserEqu;

    // The page of the selection window shown: 0 axis, 1 block, 2 page-layout table.
    int ActivePage = 0;

    // The grid the window's commands act on (one of the three tables).
    TStringGridModel* CurrentGrid = nullptr;

    // The parts above the model that follow its rows: the block tree and the graph tabs'
    // snapshots. An unset hook does nothing.
    struct THooks
    {
        // Block rows from firstRow on are new after a read: their tree nodes are due.
        std::function<void(int firstRow)> BlocksAdded;
        // A block row is about to leave the table (its tree node is in the object slot of
        // TBlockRow::color).
        std::function<void(int row)> BlockRowRemoving;
        // All block rows are gone.
        std::function<void()> BlocksCleared;
        // An axis row was deleted and `row` is the axis table's current row afterwards (layout
        // row `row` was deleted): every snapshot lowers its rows beyond it.
        std::function<void(int row)> AxisRowDeleted;
        std::function<void(int row)> LayoutRowDeleted;
        // A row was inserted after axis row `row` (layout row `row`): every snapshot raises its
        // rows above it by one.
        std::function<void(int row)> AxisRowInserted;
        std::function<void(int row)> LayoutRowInserted;
        // Layout row `from` was dragged to `to`: every snapshot keeps its layout
        // (MovedRowIndex).
        std::function<void(int from, int to)> LayoutRowMoved;
        // Cells of block row `row` changed (switch, style, pasted or restored texts): its tree
        // node and its cells are due for a repaint.
        std::function<void(int row)> BlockRowChanged;
        // A row paste went into block row `row`: its tree node becomes the selected one.
        std::function<void(int row)> BlockRowPasted;
        // The tables were read from a project or a tab's snapshot was applied: the current
        // layout (and with it the number of panels) or the equations may be others now.
        std::function<void()> SelectionRead;
    };
    THooks Hooks;
    // Where the model's messages to the user go (the main window); none shows nothing.
    TMessageSink* Messages = nullptr;

    // The project the model belongs to, as it was handed in; null for none.
    ProjectServices* Project() const { return m_project; }
    // The project's data-file format record; null without a project.
    TDataFileFormat* DataFileFormat() const;
    // The validity limit of the document's values: the drawing option InvalidValueCheck of the
    // project the model belongs to, which the user may change at any time. The model's data
    // tables and its ranges read it where they use it, so the project points the model at its
    // option before the model makes a table; until then the model reads the default.
    void SetInvalidValueCheck(const double* limit)
    {
        m_limit = limit != nullptr ? limit : &DefaultInvalidValueCheck;
    }
    double InvalidValueCheck() const { return *m_limit; }
    // Where the model's tables find the equation evaluator: the binding the program makes at
    // start, handed down by the project, or a test's own; none until then. Held, not copied,
    // so a table sees the library bound and unbound.
    void SetEvaluator(const TEvaluateEquation* evaluator) { m_evaluator = evaluator; }
    // What every data table of the model reads from it: that limit, the user equations and the
    // evaluator.
    TTableRules TableRules() { return {m_limit, this, m_evaluator}; }
    // The evaluator bound there now, for the cells of the model's tables that hold an
    // expression; null when none is.
    TEvaluateEquation Evaluator() const override { return m_evaluator != nullptr ? *m_evaluator : nullptr; }

    // ---- axis table ----------------------------------------------------------------------

    // Sets up an existing axis row as a fresh row: its Tag, no marker, the title, factor 1,
    // offset 0, all automatic, range, pitch, sub-divisions, kind, keys and mean count 0.
    void InitAxisRow(int row, const QString& title);
    // Back to the five equation rows; assignments into them are removed, and so are those
    // beyond the new table (a field pointing past the table would otherwise let a later
    // assignment write outside it). Empties the equation edit box.
    void InitAxisGrid();
    // Appends a data-column row: title (line feeds kept as "\n"), the two column keys, and the
    // saved settings of the bound project's "Axis" row with the same keys.
    void AddAxisColumn(const QString& title, int key1, int key2);
    // The table's rows as they stand, and a way to put them back.
    std::vector<QStringList> AxisRows() const;
    void SetAxisRows(const std::vector<QStringList>& rows);
    // The saved axis rows of section "Axis" of the document the main window names for them
    // (the bound project's); empty without one.
    void ReadAxisSection(TStringList& list) const;

    // Removes one assignment: a field holding a row of the table loses it (marker emptied,
    // project modified); any other value is left as it is.
    void ClearAxisAssignment(int& field);
    // Makes `row` the row of the axis held in `field`: the row first leaves the axis it fed;
    // -1 or a row beyond the table leaves the axis without a row.
    void AssignAxis(int row, int& field, const QString& marker);
    void AssignAxis(int row, TAxisId axis) { AssignAxis(row, AxisField(axis), AxisMarker(axis)); }
    // The axis whose field holds `row`, in the order X, Y1..Y5, R1..R5, Z; false for none.
    bool AxisOfRow(int row, TAxisId& axis) const;
    // The menu command of an axis (Tag as the menu item's): the current axis row takes it.
    void KAxClick(int menuTag);
    // "Select &Clear": the Y, R or Z axis fed by `row` loses it; X stays.
    void KAclearClick(int row);

    // Equation `index` with its tokens ("%x", "%A".."%E", "%1", "%2", ...) replaced by
    // "," column ",". A token that names no row stays.
    QString ExpandUserEquation(int index) override;
    // The same cut into literal parts and column numbers; a comma the user wrote stays in its
    // literal part.
    QStringList ExpandUserEquationParts(int index) override;
    // Why equation `index` gives no number in any block ("Equation A "...": ..."); empty when
    // it gives one somewhere, when it is empty and when no block has rows.
    QString WhyEquationFails(int index) const;
    // The text typed into the equation box: a pending edit, and a change of the project (so
    // that it can be saved, and the save takes the edit along).
    void EditUserEquation(const QString& text);
    // Stores a pending equation edit and recomputes that calculated column in every block.
    // The drawing and the save call it first, so that what was typed is what they use.
    void FormDeactivate();
    // Makes equation `index` (0 to 4, A to E) the one edited: a pending edit is first stored
    // in the equation shown so far, then the chosen one is loaded unmodified.
    void BtnClick(int index);
    // Stores a zoomed range in an axis row, rounded outwards to whole sub-divisions; clears
    // the automatic minimum and maximum.
    void SetAxisRange(int row, double newMin, double newMax);

    // ---- block table ---------------------------------------------------------------------

    TDoubleTbl* RegisterBlock(const QString& sourceKey, const QString& fileName, const QString& sheetName,
                              const QString& blockName, bool fresh) override;
    void PurgeBlocks(int firstRow) override;
    void EmptyBlocks(int firstRow) override;
    void BeginKeptRead() override;
    bool EndKeptRead(bool failed, bool noRowRestores = true) override;
    int BlockRowCount() const override;
    bool HasBlocksOfFile(const QString& fileName) const override;
    int AxisRowCount() const override;
    QString AxisCell(int col, int row) const override;
    void ResetBlockTemplate(TMemIniFile& ini) override;
    void WriteBlockTemplate(TMemIniFile& ini) override;
    // Every block row goes, with its data table; row 0 stays as the template.
    void ClearBlocks();
    // The data table of a block row; null for the template row or a row without one.
    TDoubleTbl* BlockTable(int row) const;
    // Gives block row `row` its data table; the row owns it from now on and frees the one it
    // had. Nothing happens outside the block rows (the table is freed).
    void SetBlockTable(int row, std::unique_ptr<TDoubleTbl> table);
    // Hands the data table of block row `row` to the caller; the row is left without one.
    std::unique_ptr<TDoubleTbl> TakeBlockTable(int row);
    // Whether a window shows block row `row` by a node of its own (the model never owns one),
    // and the row letting go of it before the row itself goes.
    bool HasBlockNode(int row) const;
    void ForgetBlockNode(int row);
    // The block row whose key is `key`, -1 for none.
    int FindBlock(const QString& key) const;
    // Puts the loaded data files into the order of the given file names (names without folder
    // and extension, as the block tree shows them): for each name in turn the first entry from
    // its place on whose file name it is comes to that place. A name without an entry changes
    // nothing. A changed order marks the project modified.
    void OrderLoadedFiles(const QStringList& fileNames);

    enum class TDeleteCommand
    {
        NoSender,       // from PurgeBlocks and the tree's deletion handler
        Delete,         // "Delete": the block comes back at the next read
        CompleteDelete, // "Complete Delete": the row is kept in "Block History" as "erase"
    };
    // Deletes the current row of CurrentGrid (rows from 1 on). Axis rows renumber the rows
    // after and the axis fields; a field that pointed at the deleted row is cleared.
    void KDeleteClick(TDeleteCommand command);

    // ---- editing commands -----------------------------------------------------------------
    // The window's gestures and menu commands on the tables, without the window: it reads the
    // mouse and the keys and calls these.

    // Row under the mouse at the last press in a grid or the tree, -1 for none.
    int MouseRow = -1;
    // One-level undo of a style copy: comma text of block rows UndoFirstRow, UndoFirstRow + 1,
    // ... as they stood before it. Rows are addressed by position, so every change of the
    // rows' order or number empties it.
    QStringList UndoRows;
    int UndoFirstRow = 0;
    void ClearUndo();
    // The texts of the row copied last, and the page it came from (-1: nothing copied).
    QStringList CopyBuffer;
    int CopyPage = -1;

    // Switches block row `row` on or off and returns the state stored: a block that draws
    // neither marks nor a line (or whose flags are not a number) stays "off". A changed switch
    // marks the project modified.
    bool SetBlockSwitch(int row, bool on);
    // The click on the switch and the Space key: toggles the current block, clears the axis
    // of the current axis row, and does nothing on the page layouts.
    void ToggleCurrentRow();
    // A drag from one block row to another. With ctrl the style of fromRow is copied to the
    // other rows of the range (with alt only column `col`), keeping one level of undo;
    // without, every row of the range takes fromRow's switch. The template row takes no part.
    void ApplyRowDrag(int fromRow, int toRow, int col, bool ctrl, bool alt);
    // Exchanges the undo rows with the table, so a second Undo redoes.
    void Undo1Click();
    // Copies the current row's texts of CurrentGrid.
    void KCopyClick();
    // Pastes the copied row into the current row of the same page: an axis row takes the
    // scale columns, a block row the style columns, a layout row every cell. Only texts go;
    // false when nothing of this page was copied.
    bool KPasteClick();
    // Inserts a copy of the current row after it (page layouts; axis rows from equation E
    // on). Block rows are never duplicated: a row owns its data table and tree node. False
    // when refused.
    bool KNewClick();
    // Fills CurrentGrid from tab-separated text from its first scrollable cell, the row count
    // following the lines. Rows that go free their data tables and tree nodes; the axis table
    // keeps its five equation rows and the axes that fed rows beyond it lose them.
    void PasteGridText(const QString& text);
    // What the Property command does to block row `row` after the parameter editor closed
    // with OK: missing names filled from the key, switched on, and with asDefault its switch
    // and style copied to the template row.
    void FinishBlockProperty(int row, bool asDefault);

    // ---- page layouts --------------------------------------------------------------------

    // The user's default layouts from the settings ini, else the five built-in ones.
    void SetDefaultDrawFormats();
    // Hands the paper of the current layout row to the main window.
    void ApplyPaperSize();
    // The paper of layout row `row`.
    TPaperSize PaperSize(int row) const;

    // ---- project sections -----------------------------------------------------------------

    // Stores the selection (page, axis set, equations, axis and layout tables, block styles
    // that differ from the template) in sections "Select Form", "Axis Setting", "Axis",
    // "Draw Format" and "Block History". Records of blocks not loaded stay.
    void WriteSelection(TMemIniFile& ini);
    // Restores what WriteSelection stored, upgrading older files' time-axis ranges and single
    // equation. With loadAxisTable (a whole project) the axis table comes from the ini;
    // without (a new project's defaults) only its equation rows are taken from the bound
    // project. The block table is cut back to its template row.
    void ReadSelection(TMemIniFile& ini, bool loadAxisTable);

    // ---- graph-tab snapshots ---------------------------------------------------------------

    // The model's part of a tab's snapshot: the axis set with each row's scale cells (a hidden
    // X scale adds the marker to the X row), the layout row and the block switches.
    void CaptureSettingHis(TSettingHis& his, bool showXAxis) const;
    // Puts that part back: the axis set, the scales only with writeScales, the layout row (a
    // row beyond the table becomes the last, in the snapshot too) and, with blocks, the switches
    // of the blocks the lists name. An empty snapshot applies nothing and answers false.
    bool ApplySettingHis(TSettingHis& his, bool blocks, bool writeScales);

private:
    ProjectServices* const m_project;
    MainWindowServices* const m_main;
    void SetupGrids();
    void MarkModified() const;
    // The expansion with the user's own commas kept apart from the ones it puts in.
    QString ExpandedEquation(int index) const;
    QStringList ExpandedEquationParts(int index) const;
    // The bound project's document; null while no project is bound.
    TMemIniFile* BoundProjectIni() const;
    // Takes the data file `fileName` off the project's loaded list (its last block went).
    void RemoveLoadedFileOf(const QString& fileName);
    std::unique_ptr<TStringGridModel> m_ownAxis, m_ownBlock, m_ownPos;
    const double* m_limit = &DefaultInvalidValueCheck;
    const TEvaluateEquation* m_evaluator = nullptr;
    // A kept read: the block rows that existed at its start, the tables it replaced (row and
    // former table) and every row it handed a table to.
    struct TKeptRead
    {
        bool Active = false;
        int FirstNewRow = 0;
        std::vector<std::pair<int, std::unique_ptr<TDoubleTbl>>> Replaced;
        // The rows of Replaced, so that a re-read of many blocks does not search that list.
        QSet<int> ReplacedRows;
        std::vector<int> Handed;
    } m_kept;
};

// Where row `row` of a table is after row `from` was moved to `to`: the moved row goes along,
// the rows between close up or make room, the others stay.
int MovedRowIndex(int row, int from, int to);
// "A" .. "E" for rows 0..4, the decimal row - 4 after.
QString AxisRowTag(int row);
// "^", "_" and "@" escaped by a backslash; line feeds, carriage returns and tabs removed.
QString EscapeBlockName(const QString& text);
// A stored block name as a person reads it in a list or table that shows plain text: the
// backslashes that keep "^", "_" and "@" from being read as markup are dropped (any other
// backslash stays). The stored name keeps them for the drawing.
QString BlockNameAsRead(const QString& stored);
// Sets a grid row from comma text: the row is emptied, then filled from column 0; an empty
// field becomes a single space, fields beyond the last column are dropped.
void SetRowCommaText(TStringGridModel& grid, int row, const QString& text);
// The row's cells as comma text.
QString RowCommaText(const TStringGridModel& grid, int row);
// The version number of the program that wrote an ini document: key Version of section
// "Kurvex" without its dots, three digits (short texts padded with "0" on the right), 0 when
// absent or not a number.
int ReadFileVersion(const TMemIniFile& ini);
// Files older than version 3.11 stored the ranges of time axes in hours.
bool TimeAxesInHours(int version);
// A time axis' range and pitch cells from hours to days; cells that are no plain number and
// rows of other kinds stay as they are.
void UpgradeTimeAxisRow(TStringGridModel& grid, int row);
