#pragma once

#include "select/DocumentEdit.h"
#include "model/LegendTables.h"
#include "platform/gfx/GraphicsTypes.h"
#include "platform/ui/GridTypes.h"
#include "select/AnnotationImages.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class TMemIniFile;
class TStringGridModel;
class TTableRowCursor;
class TTableRowMoves;

// The annotations of a graph page: free texts, arrows and image files, one row each in three
// tables. The rows are the model itself; the renderer draws them, the annotation window shows
// and edits them, the main window adds rows from mouse gestures and picks them by the
// rectangles the renderer leaves in them, and the project keeps them in four sections.
// The column layouts of the three tables are in model/LegendTables.h.

// The font a row of a text table holds, nullptr for a row without one (or outside the table).
TFont* TextRowFont(const TStringGridModel& grid, int row);
// An annotation row copied for pasting its style: its cells and, for a text row, its font.
// No cells: nothing copied.
struct TLegendRowCopy
{
    QStringList Cells;
    TFont Font;
};

// The annotation rows of a project. The open project owns one (TProject::Annotations); it needs
// no window, so tests and the renderer can make their own. The annotation window shows these
// tables and edits them.
class TAnnotations
{
public:
    TAnnotations();
    ~TAnnotations();
    TAnnotations(const TAnnotations&) = delete;
    TAnnotations& operator=(const TAnnotations&) = delete;

    // The three tables, the annotations' own for their whole life. Everyone reads them; only
    // the annotations' own edits, which run as the project's command, write them.
    const TStringGridModel* const StrGridText;
    const TStringGridModel* const StrGridArrow;
    const TStringGridModel* const StrGridFile;
    const TStringGridModel& Grid(TLegendKind kind) const;
    // The current row of a table, which the project stores with it; it goes along with its row
    // as rows come and go.
    int CurrentRow(TLegendKind kind) const;
    // Clamped to the table's scrollable rows; whoever shows the table hears of it
    // (Hooks.CurrentRowChanged), and how to bring it into sight.
    void SetCurrentRow(TLegendKind kind, int row, TRowReveal reveal = TRowReveal::Scroll);
    // Ends the cell editors of the windows that show the tables (Hooks.CloseCellEditors).
    void CloseCellEditors(bool keep);

    // "NoShow All": while set no annotation is drawn, whatever the rows' switches say.
    bool NoShow = false;

    // The pictures of the image rows' files, read once and again only when a file changes.
    TAnnotationImages Images;

    // The font of a text row. Every text row has one: a row that came without (a grid filled
    // by other means) is given a default font the moment it is asked for.
    TFont& TextFont(int row);
    // The same for reading only, as a drawing does: a row without a font of its own reads as
    // the default font and is not given one.
    const TFont& TextFontOrDefault(int row) const;

    // What the commands ask of the windows above. An unset hook accepts and does nothing.
    struct THooks
    {
        // Runs the parameter editor on the current row of the kind's table; true on OK. The row
        // may be one just added (AddingRow).
        std::function<bool(TLegendKind kind)> EditRow;
        // Draws a row on the view (its rectangle goes into the row).
        std::function<void(TLegendKind kind, int row)> DrawRow;
        // Takes an annotation off the view: the cells are the row as it was drawn.
        std::function<void(TLegendKind kind, const QStringList& cells)> EraseRow;
        // The project's one command for a change of the document; unset, the change is made
        // and nothing is marked.
        std::function<bool(const TDocumentEdit& edit)> Edit;
        // Whether a new row may go into the kind's table, which makes its column 0 (comma
        // text, as LegendOnList) `grown`: whoever keeps lines that grow with the rows (each
        // graph tab's record holds a switch per row) judges them and says why not. Unset: it
        // may.
        std::function<bool(TLegendKind kind, const QString& grown)> MayAddRow;
        // A row moved from one index to another: each graph tab's own on/off list follows it
        // (MoveOnListEntry).
        std::function<void(TLegendKind kind, int fromRow, int toRow)> RowMoved;
        // The current row of a table was put somewhere (CurrentRow): a grid that shows the table
        // shows it there too.
        std::function<void(TLegendKind kind, TRowReveal reveal)> CurrentRowChanged;
        // "NoShow All" took another value (the user's switch or a project read): a box that
        // shows it shows the new one.
        std::function<void()> NoShowChanged;
        // The windows' cell editors end: their text goes into the tables (keep: a save is about
        // to read them) or is dropped (the tables are about to hold another project).
        std::function<void(bool keep)> CloseCellEditors;
    };
    THooks Hooks;

    // ---- the annotation window's commands on one row (rows from 1; others do nothing) ----

    // On becomes off (taken off the view) and anything else on (drawn); the project is
    // modified.
    void ToggleLegendRow(TLegendKind kind, int row);
    // The parameter editor on the row. On OK the old state leaves the view, the new one is
    // drawn and the row is switched on; Cancel leaves the row as it was, switch included.
    bool EditLegendRow(TLegendKind kind, int row);
    // The row (a text row with its font) as copied for pasting its style; empty for a row
    // outside the data rows. Whoever copies keeps it (the annotation window).
    TLegendRowCopy CopyLegendRow(TLegendKind kind, int row);
    // Whether a copied row is of this kind (has as many cells as the table has columns).
    bool CanPasteLegendStyle(TLegendKind kind, const TLegendRowCopy& copy) const;
    // The copied row's style cells (text rows: Width, Pos, Frame, Space, BackSW, color and the
    // font; arrows: Width, color, Type0, Type1; images: column 7, scale, Pos and the layer) onto
    // the row; never its text, position, angle, path or rectangle. False when nothing fits.
    bool PasteLegendStyle(TLegendKind kind, int row, const TLegendRowCopy& copy);
    // The switch text of fromRow written to every row from fromRow to toRow (either order);
    // the project is modified when a switch changed.
    void FillLegendSwitches(TLegendKind kind, int fromRow, int toRow);
    // Moves a row with its cells and font; the tabs' on-lists follow (Hooks.RowMoved) and the
    // project is modified, as the drawing order changed.
    void MoveLegendRow(TLegendKind kind, int fromRow, int toRow);
    // A row dragged in the window to another place: moved as MoveLegendRow moves it, but the
    // current row goes along with it.
    void DragLegendRow(TLegendKind kind, int fromRow, int toRow);
    // "NoShow All" set by the user: the project is modified when it changed.
    void SetNoShow(bool noShow);
    // A change of the annotations through the project's command (Hooks.Edit).
    bool Edit(const TDocumentEdit& edit);
    // How the save writes the rows of `table`, one of the annotation tables; none for another.
    TSavedRows SavedRows(const TStringGridModel& table) const;
    // Removes a row from the window: off the view, out of the table, the project modified.
    void KdeleteClick(TLegendKind kind, int row);

    // Column 0 of a table, header included, as comma text: a graph tab's own on/off choice.
    QString LegendOnList(TLegendKind kind) const;
    // Sets column 0 from such a list, entry k to row k; the header and rows the list does not
    // reach stay.
    void ApplyLegendOnList(TLegendKind kind, const QString& list);

    // New rows at a page position; each is made the last row of its table (the only, empty row
    // is reused), takes the first-row defaults or the style of the row above, and goes through
    // the editor. True when the user accepted it; a cancelled row leaves no trace, the
    // project's modified mark included.
    bool AddLegendText(int x, int y);
    bool AddLegendArrow(int x0, int y0, int x1, int y1);
    // The path is stored as given (a dropped file's full path, or empty for a click).
    bool AddLegendFile(int x, int y, const QString& path);

    // Removes a row (its font with it); the last row of a table is emptied instead.
    void DeleteLegendRow(TLegendKind kind, int row);
    // One empty row per table, each text row's font freed; the empty text row gets a fresh one.
    void ClearLegends();

    // Sections "Legend Text" (with key NoShow), "Legend Text Font" (FontName1, FontCharset1,
    // ... per text row), "Legend Arrow" and "Legend File": Count (rows plus the header row),
    // Current and one comma-text key per row. Line breaks inside a cell are stored as "\n".
    // Nothing is erased: keys of an earlier, longer save stay behind Count and are not read.
    void WriteLegends(TMemIniFile& ini);
    // Replaces every row from the sections. A text keeps its line breaks as "\n"; a text row
    // gets a font (missing keys keep the default), BackSW "0" and color white when those cells
    // are blank; an image scale written with a decimal comma gets a point. No other cell is
    // checked. Missing sections read as one empty row per table.
    void ReadLegends(const TMemIniFile& ini);

    // True while the editor runs on a row just added: it has no neighbours to step to yet.
    bool AddingRow() const { return m_addingRow; }

private:
    // The suite's fixtures write the tables directly (tests/support/ModelFixture.h).
    friend struct TGraphModelFixtures;
    // The tables as the annotations write them.
    const std::unique_ptr<TStringGridModel> m_text, m_arrow, m_file;
    TStringGridModel& Writable(TLegendKind kind) const;
    bool EditNewLegendRow(TLegendKind kind, int row);
    // The one way a row is added: asked of Hooks.MayAddRow first, then made (NewRow), filled by
    // `fill` and edited, as one change.
    bool AddRow(TLegendKind kind, const std::function<void(TStringGridModel& grid, int row)>& fill);
    // Runs a change as the project's one command: `apply` makes it and answers whether the
    // annotations differ now.
    bool Run(const QString& what, const std::function<bool()>& apply);
    void Erase(TLegendKind kind, int row);
    // The row a new annotation goes into, made current: the only, empty row is reused, else a
    // row is added (NewRowAdds).
    int NewRow(TLegendKind kind);
    bool NewRowAdds(TLegendKind kind) const;
    void ReleaseFont(int row);
    void SetupGrid(TStringGridModel& grid, int colCount, std::initializer_list<const char*> headings);

    std::array<std::unique_ptr<TTableRowCursor>, 3> m_current;
    // A stored current row (-1 for none) made current.
    void RestoreCurrentRow(TLegendKind kind, int row);
    bool m_addingRow = false;
    // A table's row moves, whoever made them: the tabs' on-lists follow. The command that moved
    // the row marks the project.
    void LegendRowMoved(TLegendKind kind, int fromRow, int toRow);
    // Set while MoveLegendRow or DragLegendRow moves a row.
    bool m_moving = false;
    std::array<std::unique_ptr<TTableRowMoves>, 3> m_rowMoves;
};

// The identifying column of a kind: its text is empty in a table that holds no annotation.
int LegendIdentifyingCol(TLegendKind kind);

// An on/off list (comma text, entry k for row k) after a row moved from one index to another:
// the moved entry goes with its row and the entries between shift by one, so each tab keeps
// its own choice for every row. A list that does not reach the moved rows (made before rows
// were added) is first filled up from shown, the table's column 0 after the move.
QString MoveOnListEntry(const QString& list, int fromRow, int toRow, const QString& shown);

// An image scale cell: "." or "," as the decimal separator (older files were written with the
// user's locale); false for text that is no number.
bool ReadLegendScale(const QString& cell, double& scale);
// The text of a scale, always with ".".
QString LegendScaleText(double scale);
