#pragma once

#include "platform/ui/GridTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TStringGridModel;
class TStringList;

// One change of the document, as it goes to the project's one command: texts for cells of a
// document table (cell i of Cells takes Texts[i]), a named operation that makes its change
// itself and answers whether anything changed, or both (the cells first: a row's cells with
// what belongs to the row outside the table, as a text row's font). A table's caption rows are
// no cells of the document: only the scrollable rows take texts.
struct TDocumentEdit
{
    // What the change is, in words: the report's name for it.
    QString Name;
    // Cells: the table, the cells and their texts. The table is named as everyone holds it,
    // read-only; the command writes it.
    const TStringGridModel* Table = nullptr;
    std::vector<TGridCoord> Cells;
    QStringList Texts;
    // An operation: makes the change, true when the document differs now.
    std::function<bool()> Apply;
    // One more part of the operation, made after the parts before it.
    void Also(std::function<bool()> more)
    {
        if (!Apply) {
            Apply = std::move(more);
            return;
        }
        Apply = [first = std::move(Apply), more = std::move(more)] {
            const bool changed = first();
            return more() || changed;
        };
    }

    static TDocumentEdit Operation(const QString& name, std::function<bool()> apply)
    {
        TDocumentEdit edit;
        edit.Name = name;
        edit.Apply = std::move(apply);
        return edit;
    }
    // A change made already where no command could make it (a dialog that changes the drawing
    // options as the user works in it): the project is told of it all the same.
    static TDocumentEdit Made(const QString& name)
    {
        return Operation(name, [] { return true; });
    }
    // Cells of one table collected one by one, written in one go.
    static TDocumentEdit CellTexts(const QString& name, const TStringGridModel& table)
    {
        TDocumentEdit edit;
        edit.Name = name;
        edit.Table = &table;
        return edit;
    }
    void Set(int col, int row, const QString& text)
    {
        Cells.push_back(TGridCoord{col, row});
        Texts.push_back(text);
    }
    // A cell the drawing sets itself (an automatic axis limit, which every drawing writes
    // anew): written with the others, but a new text there is no change of the user's.
    void SetDrawn(int col, int row, const QString& text)
    {
        Drawn.push_back(static_cast<int>(Cells.size()));
        Set(col, row, text);
    }
    // The indexes of Cells set with SetDrawn.
    std::vector<int> Drawn;
};

// Why a cell edit cannot be written (no table, a cell outside its scrollable rows, texts that
// do not match the cells); empty when it can. An operation is always accepted.
QString DocumentEditRefusal(const TDocumentEdit& edit);
// Checks and writes an edit: refused edits write nothing. True when the document changed (a
// cell whose text differs, an operation that says so).
bool ApplyDocumentEdit(const TDocumentEdit& edit);
// Texts a grid was given for cells of `table` (typed, pasted, cut, filled, undone), sent to the
// document's command `edit` as one cell edit named `name`. True unless refused: whether a text
// differed is the command's to judge.
bool HandCellTexts(const TStringGridModel& table, const QString& name, const std::vector<TGridCoord>& cells,
                   const QStringList& texts, const std::function<bool(const TDocumentEdit&)>& edit);
// The cells an accepted cell edit covers, as one rectangle (for the repaint of what changed).
TGridRect DocumentEditBounds(const TDocumentEdit& edit);

// How the save writes a row of a document table: as one line of the project file, made from the
// row's cells (as the row would hold them). Tables saved otherwise have none.
struct TSavedRows
{
    // The table's name in a note ("axis table").
    QString Table;
    std::function<QString(int row, const TStringList& cells)> Line;
    // A column's name in a note, for a table whose caption row does not name it.
    std::function<QString(int col)> Column = {};
    // The widest text the program itself writes into a column (a number it chooses, a place it
    // draws: WidestNumberChars, WidestIntegerChars), 0 for a column only the user's texts go
    // into. A typed text is fitted to its row's line with every such cell at its widest, so no
    // later drawing, zoom or tab makes the row a line the save refuses.
    std::function<qsizetype(int col)> Widest = {};
    explicit operator bool() const { return static_cast<bool>(Line); }
};
// The edit with its texts judged by the line their row is saved as: where the row's line (its
// program's cells at their widest) would be one the save refuses, the texts of the edit in that
// row are fitted to it (FitTypedText, the longest first), and what was done to each is added to
// `notes`. A cell the drawing sets (SetDrawn) holds a number of the program's and is written
// whole, never cut. A row whose line the save would refuse whatever the edit wrote is the
// edit's to write as it stands.
TDocumentEdit FittedDocumentEdit(const TDocumentEdit& edit, const TSavedRows& rows, QStringList& notes);
