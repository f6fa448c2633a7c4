#pragma once

#include "data/Equation.h"
#include "platform/rtl/StringList.h"
#include "select/DocumentEdit.h"

#include <QString>

#include <memory>

class TAnnotations;
class TFont;
class TGraphModel;
class TStringGridModel;
struct TDrawOption;

// The pages of the parameter editor, by index: each edits one row of one table.
enum TEditPage : int
{
    epAxis = 0,     // selection model, axis table
    epBlock = 1,    // selection model, block table
    epPosition = 2, // selection model, page-layout table
    epText = 3,     // annotation window, text rows
    epArrow = 4,    // annotation window, arrow rows
    epImage = 5,    // annotation window, image rows
};
inline constexpr int EditPageCount = 6;

// What the editor needs of the windows above it: the tables it edits, the drawing options, the
// project's modified mark, the font chooser and a few facts of the selection window. Whoever
// opens the editor hands it the services of its own document; by default the services edit
// the tables of the graph model and the annotation rows they are given (none without), mark and
// read the project that model belongs to, and keep drawing options of their own.
class TEditDlgServices
{
public:
    TEditDlgServices();
    virtual ~TEditDlgServices();
    TEditDlgServices(const TEditDlgServices&) = delete;
    TEditDlgServices& operator=(const TEditDlgServices&) = delete;
    // The document whose tables the default Grid hands out.
    TGraphModel* Model = nullptr;
    TAnnotations* Legend = nullptr;
    // The table of a page; null when there is none (the page then loads and writes nothing).
    virtual const TStringGridModel* Grid(int page);
    // The row of a page's table the editor edits: the document's current row of that table (0
    // for a page of no document).
    virtual int CurrentRow(int page);
    virtual void SetCurrentRow(int page, int row);
    virtual TDrawOption& DrawOption();
    // The evaluator of the edited document, for range fields that hold an expression: the
    // model's by default, none without a model.
    virtual TEvaluateEquation Evaluator();
    // Device pixels per page unit of the main view (the preview draws at that scale).
    virtual double DrawingScale() { return 0.05; }
    // The document's one command for a change (the project's, through the model): the page's
    // cells, the row's font, a drawing option. True when the document changed.
    virtual bool Edit(const TDocumentEdit& edit);
    // Shows the font chooser on the font; true when the user confirmed a choice.
    virtual bool ChooseFont(TFont& font);
    // Folder the image paths are relative to (the data-file format's DataDir).
    virtual QString DataDir();
    // Number of Y panels of the current page layout (the selection window's Y labels enabled).
    virtual int LayoutPanelCount();
    // The block tree shows the block of the current block row anew: by default through the
    // model's notice of a changed block row, which the selection window follows.
    virtual void RepaintBlockNode();
    // The font object of a text row; null for a row that carries none.
    virtual TFont* TextRowFont(const TStringGridModel& grid, int row);
    // Why the axis row `row` may not take the cells `cells` (the whole row as OK would leave
    // it): the page drawn before could not be drawn with them. Empty when it may, and by
    // default: a document without a page has nothing to judge them by.
    virtual QString AxisChangeRefusal(int row, const TStringList& cells);

private:
    std::unique_ptr<TDrawOption> m_drawOption;
};

// The font chooser on a font; true when the user confirmed a choice (the font then holds it).
bool ExecFontDialog(TFont& font);
