#pragma once

#include "common/MessageSink.h"
#include "data/DataServices.h"
#include "platform/ui/GridTypes.h"
#include "select/GraphTables.h"
#include "select/ProjectServices.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDoubleTbl;
class TMemIniFile;
class TSettingHis;
class TStringGridModel;
class TTableRowCursor;
class TTableRowMoves;
class TStringList;
struct TJoinedText;

// The data selection model: the description of the graph that the renderer draws, held in
// the three tables of model/ (axis, block and page-layout table), the axis set and the
// five user equations. The open project owns one (TProject::Model); it needs no window, so
// tests and the renderer can make their own. The model owns its tables and the current row of
// each (the current layout row is the layout drawn); the selection window's grids only show
// them.
//
// Data reading reaches it through SelectionServices (block registration, equations) and the
// axis-table calls of the format builders. It reaches its own project only through the two
// interfaces whoever makes it hands in: ProjectServices (the bound project ini, the settings
// ini, the loaded data files, the modified mark and the paper size) and MainWindowServices
// (the validity limit, the data-file format, the status text). A model made without them
// answers as a model of no project: nothing saved, nothing loaded, the default limit.
// The three tables, in the order of the selection window's pages.
enum class TGraphTable
{
    Axis,
    Block,
    Pos,
};

// Texts of consecutive block rows as comma text, entry i for row FirstRow + i: the rows a
// style copy changed, as they stood before it.
struct TBlockRowTexts
{
    int FirstRow = 0;
    QStringList Rows;
};

class TGraphModel : public SelectionServices
{
public:
    explicit TGraphModel(ProjectServices* project = nullptr, MainWindowServices* main = nullptr);
    ~TGraphModel() override;
    TGraphModel(const TGraphModel&) = delete;
    TGraphModel& operator=(const TGraphModel&) = delete;

    // The three tables, the model's own for its whole life. Everyone reads them; only the
    // model's own edits, which run as the project's command, write them.
    const TStringGridModel* const StrGridAxis;
    const TStringGridModel* const StrGridBlock;
    const TStringGridModel* const StrGridPos;
    // The current row of a table, which the project stores with it; that of the layout table
    // is the layout drawn. It goes along with its row as rows come, go and move.
    int CurrentRow(TGraphTable table) const;
    // Clamped to the table's scrollable rows; whoever shows the table hears of it
    // (Hooks.CurrentRowChanged), and how to bring it into sight. Another layout made current
    // marks the project, unless it is restored (TRowReveal::Restored) as a project is read.
    void SetCurrentRow(TGraphTable table, int row, TRowReveal reveal = TRowReveal::Scroll);

    // The axis set: the axis-table row of each axis, -1 for none. A row feeds at most one
    // axis; the fed row shows the axis' marker in TAxisRow::AxisMark.
    int RowX = -1;
    std::array<int, PanelCount> RowY{-1, -1, -1, -1, -1};
    std::array<int, PanelCount> RowR{-1, -1, -1, -1, -1};
    int RowZ = -1;
    // The table of a page.
    const TStringGridModel& Table(TGraphTable table) const;
    // The field of an axis.
    int& AxisField(TAxisId axis);
    int AxisField(TAxisId axis) const;

    // The stored user equations A to E.
    std::array<QString, 5> UserEqu;

    // The page of the selection window as the project stores it (key ActivePage of "Select
    // Form"): 0 axis, 1 block, 2 page-layout table. The window writes it when the user changes
    // page and shows it after a read; the model itself acts on no page.
    int StoredPage = 0;

    // The parts above the model that follow its rows: the block tree and the graph tabs'
    // snapshots. An unset hook does nothing.
    struct THooks
    {
        // Block rows from firstRow on are new after a read: their tree nodes are due.
        std::function<void(int firstRow)> BlocksAdded;
        // A block row is about to leave the table (the tree drops the node it keeps for the
        // row).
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
        // A project's equations were read: the equation box shows equation A, unmodified.
        std::function<void()> EquationsRead;
        // The axis table went back to its five equation rows: the equation box is emptied.
        std::function<void()> AxisTableReset;
        // Block rows came, went or changed places: whatever addresses them by position (the
        // window's one-level style undo) no longer fits.
        std::function<void()> BlockRowsRenumbered;
        // Whatever a window holds typed but not yet stored (the equation box) goes into the
        // model now: a drawing, a print, an export or a save is about to read it.
        std::function<void()> TakePendingEdits;
        // The windows' cell editors end: their text goes into the tables (keep: a save is about
        // to read them) or is dropped (the tables are about to hold another project).
        std::function<void(bool keep)> CloseCellEditors;
        // The model put the current row of a table somewhere (CurrentRow): a grid that shows the
        // table shows it there too.
        std::function<void(TGraphTable table, TRowReveal reveal)> CurrentRowChanged;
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
    // Appends a data-column row: title (as KeptTitleText keeps it), the two column keys, and the
    // saved settings of the bound project's "Axis" row with the same keys. Says whether the
    // title held a character the project cannot keep, which the row shows replaced, and whether
    // it was longer than a project keeps a title, which the row holds cut there.
    struct TTitleKept
    {
        bool Replaced = false;
        bool Cut = false;
    };
    TTitleKept AddAxisColumn(const QString& title, int key1, int key2);
    // The table's rows as they stand, and a way to put them back.
    std::vector<QStringList> AxisRows() const;
    void SetAxisRows(const std::vector<QStringList>& rows);
    // The table and the rows the axes are assigned to, taken before a setup that may fail (a
    // new project's format found for a file), and put back when it did: the window shows the
    // table as it was, with the equation box as it was.
    struct TAxisTableState
    {
        std::vector<QStringList> Rows;
        std::array<int, AxisIdCount> Fields{};
    };
    TAxisTableState AxisTableState() const;
    void RestoreAxisTable(const TAxisTableState& state);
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
    // "Select &Clear": the Y, R or Z axis fed by `row` loses it; X stays.
    void ClearAxisOfRow(int row);

    // Equation `index` with its tokens ("%x", "%A".."%E", "%1", "%2", ...) replaced by
    // "," column ",". A token that names no row stays.
    QString ExpandUserEquation(int index) override;
    // The same cut into literal parts and column numbers; a comma the user wrote stays in its
    // literal part.
    QStringList ExpandUserEquationParts(int index) override;
    // Why equation `index` gives no number in any block ("Equation A "...": ..."); empty when
    // it gives one somewhere, when it is empty and when no block has rows.
    QString WhyEquationFails(int index) const;
    // Stores `text` as equation `index` (0 to 4, A to E) and recomputes that calculated column
    // in every block; the project is modified. The status text says why the equation gives no
    // number, if it gives none.
    void CommitUserEquation(int index, const QString& text);
    // Asks the windows for what they hold typed but not stored (Hooks.TakePendingEdits). The
    // drawing, print, export and save call it first, so that what was typed is what they use.
    void TakePendingEdits();
    // Ends the cell editors of the windows that show the tables (Hooks.CloseCellEditors).
    void CloseCellEditors(bool keep);
    // Stores a zoomed range in an axis row, rounded outwards to whole sub-divisions; clears
    // the automatic minimum and maximum.
    void SetAxisRange(int row, double newMin, double newMax);

    // ---- block table ---------------------------------------------------------------------

    // The names are held as HeldNameText holds them (the key of the row made of them held so).
    TDoubleTbl* RegisterBlock(const QString& sourceKey, const QString& fileName, const QString& sheetName,
                              const QString& blockName, bool fresh) override;
    // How many blocks registered since the last call held a name that was not kept as the file
    // gave it (HeldNameText); the count starts over.
    int TakeNamesHeldOtherwise() { return std::exchange(m_namesHeld, 0); }
    void PurgeBlocks(int firstRow) override;
    void EmptyBlocks(int firstRow) override;
    void BeginKeptRead(const QString& wholeFile = QString()) override;
    bool EndKeptRead(bool failed, bool noRowRestores = true) override;
    int BlockRowCount() const override;
    bool HasBlocksOfFile(const QString& fileName) const override;
    bool HasUnreadBlocksOfFile(const QString& fileName) const override;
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
    // The block row whose key is `key`, -1 for none.
    int FindBlock(const QString& key) const;
    int FindBlock(const TJoinedText& key) const;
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
    // Delete a row of a table (rows from 1 on; others do nothing, and so do the equation rows
    // and the last layout). An axis row renumbers the rows after it and the axis fields beyond
    // it; a field that held the deleted row keeps its number, now the row after (or the new
    // last row). A block row takes its data table along, and with the last block of its file
    // the file off the loaded list. A layout row before or at the current one moves the
    // current layout one up (never onto the caption row).
    void DeleteAxisRow(int row);
    void DeleteBlockRow(int row, TDeleteCommand command);
    void DeleteLayoutRow(int row);
    void DeleteRow(TGraphTable table, int row, TDeleteCommand command = TDeleteCommand::Delete);

    // ---- editing commands -----------------------------------------------------------------
    // The window's gestures and menu commands on the tables, without the window: it reads the
    // mouse and the keys, keeps which row is current, what was copied and the undo, and calls
    // these with the rows they act on.

    // Switches block row `row` on or off and returns the state stored: a block that draws
    // neither marks nor a line (or whose flags are not a number) stays "off". A changed switch
    // marks the project modified.
    bool SetBlockSwitch(int row, bool on);
    // The click on the switch and the Space key on a row: a block row is toggled, an axis row's
    // axis cleared (ClearAxisOfRow); a layout row is left alone.
    void ToggleRow(TGraphTable table, int row);
    // A drag from one block row to another. With ctrl the style of fromRow is copied to the
    // other rows of the range (with alt only column `col`), and the range's texts as they were
    // before are returned for an undo; without, every row of the range takes fromRow's switch
    // and nothing is returned. The template row takes no part.
    TBlockRowTexts ApplyRowDrag(int fromRow, int toRow, int col, bool ctrl, bool alt);
    // Puts block rows' texts back (an undo of a style copy) and leaves in `rows` the texts they
    // replaced, so that a second call redoes. The rows' names, keys and files stay as they
    // are, and so do their data tables; rows outside the block rows are skipped.
    void ExchangeBlockRowTexts(TBlockRowTexts& rows);
    // The texts of a row, every column; empty for a row outside the table.
    QStringList CopyRowTexts(TGraphTable table, int row) const;
    // Pastes a copied row's texts into a row of the same table: an axis row takes the scale
    // columns, a block row the style columns, a layout row every cell. Only texts go; false
    // for a caption row or a row outside the table.
    bool PasteRow(TGraphTable table, int row, const QStringList& texts);
    // Inserts a copy of a row's texts after it and makes the copy the table's current row
    // (page layouts; axis rows from equation E on). Block rows are never duplicated: a row
    // owns its data table and tree node. False when refused.
    bool InsertRowAfter(TGraphTable table, int row);
    // Fills a table from tab-separated text from its first scrollable cell, the row count
    // following the lines. Rows that go free their data tables and tree nodes; the axis table
    // keeps its five equation rows and the axes that fed rows beyond it lose them.
    void PasteTable(TGraphTable table, const QString& text);
    // Block rows `row1` and `row2` change places with their data tables (the Move buttons): the
    // drawing order follows the rows until the files are read again. The project keeps the
    // order of its files, not that of the blocks, so it is not modified.
    void ExchangeBlockRows(int row1, int row2);
    // A block row dragged to another place (the template row takes no part): no change of the
    // project either.
    void MoveBlockRow(int fromRow, int toRow);
    // The block rows in the order of their ranks (one a row; rows of equal rank by their file
    // names), as the block tree orders them. No change of the project either.
    void OrderBlockRows(const std::vector<int>& ranks);
    // What follows cells of one of the model's tables written through the project's command
    // (scale values kept as plain numbers, repaints, the paper); nothing for another table.
    void CellsWritten(const TStringGridModel& table, const TGridRect& cells);
    // A change of the document goes to the project's command (without a project it is made
    // and nothing is marked); true when the document changed.
    bool Edit(const TDocumentEdit& edit);
    // How the save writes the rows of `table`, one of the model's; none for another table.
    TSavedRows SavedRows(const TStringGridModel& table) const;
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
    // Moves a layout to another place in the table (the Move commands, a row dragged in a
    // window): the graph shown keeps its layout, and so does every tab (Hooks.LayoutRowMoved);
    // the project is modified. Caption and rows outside the table do nothing.
    void MoveLayoutRow(int fromRow, int toRow);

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
    // A model of no project holding copies of this one's tables, current rows, axis set and
    // equations, whose block rows borrow this model's data tables: another tab's snapshot
    // applied to it draws that tab's page (a print of several tabs) while this model, the one
    // the user edits, stays exactly as it is. Made for one drawing: it must not outlive this
    // model's data tables.
    std::unique_ptr<TGraphModel> DrawingCopy() const;

private:
    // The suite's fixtures write the tables directly (tests/support/ModelFixture.h).
    friend struct TGraphModelFixtures;
    ProjectServices* const m_project;
    MainWindowServices* const m_main;
    // The tables as the model writes them.
    const std::unique_ptr<TStringGridModel> m_axis, m_block, m_pos;
    TStringGridModel& Writable(TGraphTable table) const;
    void SetupGrids();
    // Runs a change of the model as the project's one command: `apply` makes it and answers
    // whether the document differs now. Without a bound project it is simply made.
    bool Run(const QString& what, const std::function<bool()>& apply);
    void TellBlockRowsRenumbered() const;
    // The expansion with the user's own commas kept apart from the ones it puts in.
    QString ExpandedEquation(int index) const;
    QStringList ExpandedEquationParts(int index) const;
    // The bound project's document; null while no project is bound.
    TMemIniFile* BoundProjectIni() const;
    // Takes the data file `fileName` off the project's loaded list (its last block went).
    void RemoveLoadedFileOf(const QString& fileName);
    // The template row as comma text. A read registers blocks by the thousand from one
    // template: its text is made again only after a cell of it changed.
    const QString& TemplateCommaText() const;
    // The template row as a project or the settings keep it: without the empty cells after its
    // last field, which read back empty as they are. Written, an empty field would come back as
    // a blank, and the next save of the file written would no longer write what this one wrote.
    QString StoredTemplateText() const;
    mutable std::vector<QString> m_templateCells;
    mutable QString m_templateText;
    // The texts a block's key and shown name start with, made from its file's name: the same
    // for every block of a read, so they are made once and held once by all its blocks' rows.
    struct TBlockLeads
    {
        bool Made = false;
        QString SourceKey, FileName, SheetName, Display;
        // The key's lead and the shown name's, escaped as a drawn text.
        QString Key, Shown;
    };
    const TBlockLeads& BlockLeads(const QString& sourceKey, const QString& fileName,
                                  const QString& sheetName);
    TBlockLeads m_blockLeads;
    int m_namesHeld = 0;
    std::array<std::unique_ptr<TTableRowCursor>, 3> m_current;
    // The layout table's row moves, whoever made them: the tabs follow. The command that
    // moved the row marks the project.
    void LayoutRowMoved(int fromRow, int toRow);
    // Set while MoveLayoutRow moves a row.
    bool m_movingLayout = false;
    std::unique_ptr<TTableRowMoves> m_layoutMoves;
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
        // A read of many names taking turns hands the same rows out again and again: each is
        // noted once.
        QSet<int> Handed;
        // The file (its %FILE% text) that the read takes whole; empty for none.
        QString WholeFile;
    } m_kept;
    // Rows of that file the last kept read did not meet, for the purge that follows it.
    std::vector<int> m_unmetRows;
};

// Where row `row` of a table is after row `from` was moved to `to`: the moved row goes along,
// the rows between close up or make room, the others stay.
int MovedRowIndex(int row, int from, int to);
// "A" .. "E" for rows 0..4, the decimal row - 4 after.
QString AxisRowTag(int row);
// "^", "_" and "@" escaped by a backslash; line feeds, carriage returns and tabs removed.
QString EscapeBlockName(const QString& text);
// The plain key of a block's record in "Block History", the form older versions read, made
// from the block's key: without "=" and line breaks, with a backslash before a name that would
// make its line a comment or a section header, and in the quoted form of a stored value
// (StoredValue) when blanks at its ends would be trimmed from the line.
QString BlockHistoryKey(QString key);
// The exact key of a block's record: "\~" and the block's key with every character a key line
// would change or take (capital and other case-folded letters, "=", the backslash, control and
// format characters, a blank at the end) written as a backslash and its small letter (A to Z)
// or as "\{hex}" with its code. Two blocks never share it, in any letter case.
QString ExactBlockHistoryKey(const QString& blockKey);
// The key of user equation `index` (0 for A) in the axis setting section.
QString UserEquKey(int index);
// Whether the document keeps block records apart by exact keys: one that older versions wrote
// found a block's record in any letter case, and under its key with "=" left out.
bool HoldsExactBlockKeys(const TMemIniFile& ini);
void MarkExactBlockKeys(TMemIniFile& ini);
// The block's stored record: under its exact key, else under its plain key as written (letter
// case included) when that key stands for its name alone; in a document of an older version,
// else as that version found it. `otherwise` when there is none.
QString StoredBlockRecord(const TMemIniFile& ini, const QString& blockKey, const QString& otherwise);
// The same for a key given as its file's text and the block's name.
QString StoredBlockRecord(const TMemIniFile& ini, const TJoinedText& blockKey, const QString& otherwise);
// The key, as the document holds it, of the line StoredBlockRecord reads; null when none.
QString StoredBlockRecordKey(const TMemIniFile& ini, const QString& blockKey);
// Turns the records of `older`, the "Block History" of a document of an older version as it
// stood before a save, into records of the exact form in `ini`, the document being saved (which
// holds the mark of exact keys): a record that only the older lookup found (under a key of
// another letter case, or without the "=" of its block's name) goes to the key its block, named
// by the record's defaultName field, finds now, whether or not that block is loaded. Blocks in
// `written` (the loaded ones, whose rows the save has just stored) and blocks that already find
// a record of their own are left as they are; so is the template's line.
void CarryOlderBlockRecords(TMemIniFile& ini, const TMemIniFile& older, const QString& templateKey,
                            const QSet<QString>& written);
// Keeps the record of the block (none: drops the line it holds). A block keeps the line it
// holds; a new line stands under the plain key unless that key would find a line of another
// name, or lose part of the name, and else under the exact key.
void StoreBlockRecord(TMemIniFile& ini, const QString& blockKey, const QString* record);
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
