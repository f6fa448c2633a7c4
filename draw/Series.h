#pragma once

#include "draw/DrawContext.h"
#include "select/GraphTables.h"

#include <QPoint>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class TDoubleTbl;
class TAnnotations;
class TStringList;
class TGraphModel;
struct TDrawAxis;
class TLineCarry;

// The series of a graph page: which block rows are drawn and in which order, how a data row
// becomes a point of a panel, and the lines and marks of the blocks. Everything reads the graph
// through a TGraphView, so a page can be drawn without any window.

// What a drawing reads of the graph: the model's tables and axis set, and the few settings of
// the main window that change the series. The validity limit is taken once per drawing.
struct TGraphView
{
    // Only read: what a drawing chooses comes back in its result (DrawResult.h).
    const TGraphModel* Model = nullptr;
    // Values whose magnitude is not below this are not drawn (the drawing option
    // InvalidValueCheck).
    double InvalidValueCheck = 1e20;
    // "&Reverse Draw order": blocks are visited from the last row to the first.
    bool ReverseDraw = false;
    // The line auto split ratio, 0 (never split) to 100.
    int SplitRatio = 0;
    // The annotation rows; none are drawn without them. Applying a drawing on the view writes
    // the hit rectangles of text and image rows into their cells.
    TAnnotations* Legend = nullptr;
    // The project's data folder, which relative image paths of annotations start from.
    QString DataDir;
    // Pixels per inch of the main window: an annotation image at scale 1 shows at its screen
    // size.
    int ScreenPixelsPerInch = 96;
    // The view's tag list: applying a drawing on the view refills it, one on another canvas
    // leaves it as it is. Null keeps the tags of each drawing to itself.
    TStringList* TagList = nullptr;
    // "Show &Tag": the queued tags are drawn.
    bool TagShow = false;
    // "Show &X Axis Scale/Title": the X labels and title under the bottom panel are drawn.
    bool ShowXAxisTexts = true;
    // Where the block list's box stands on the page (page units) when the list is drawn over
    // the page after it ("Show &Block List"); none: no list. The titles keep clear of it.
    std::optional<QPoint> BlockListAt;
    // The annotation rows' switches this drawing takes instead of the rows' own, per kind (text,
    // arrow, image) one entry a row from the header row on, as a graph tab keeps them: a tab
    // drawn without switching the document's rows. A row beyond a list (an empty list: every
    // row) reads its own switch.
    std::array<QStringList, 3> LegendOn;
    // The long lines as the last drawings of this view left them: a drawing whose axes and page
    // are those of one of them reads only the rows its tables gained since. Null: every drawing
    // reads every row.
    TLineCarry* LineCarry = nullptr;
};

// One block row as the series drawers read it.
struct TBlockRowData
{
    int Row = 0;
    int Flags = 0;
    const TDoubleTbl* Table = nullptr;
    // The row's cells but the key, file, sheet and name as read, which are empty.
    QStringList Cells;
};

// Block row of drawing step i (1 .. row count - 1): row i, or row count - i when reversed.
// True when the block is switched on (cell 0 exactly "on"), has a data table and its flags
// cell is an integer; a flags cell that is not one skips the row and is noted.
bool GetBlockRow(TDrawPass& pass, const TGraphView& view, int i, bool reverse, TBlockRowData& out);
// What GetBlockRow answers for step i in grid order, and the flags, without copying the cells.
bool GetBlockRowFlags(TDrawPass& pass, const TGraphView& view, int i, int& flags);
// Whether the block's value rectangle touches the plot area of panel k. On a logarithmic axis
// a block whose smallest value is not positive still shows its positive values.
bool IsBlockVisible(TDrawPass& pass, const TGraphView& view, const TDoubleTbl& table, int k);
// One data row as a point in axis space with the axis' moving mean over the n nearest valid
// values on each side (taken in data space); false when the row gives no point.
bool MeanValue(TDrawPass& pass, const TGraphView& view, double& x, double& y, const TDoubleTbl& table,
               int row, int xCol, int yCol, const TDrawAxis& axis);
// Axis values to a page point: x on AxisX, y on the given record.
QPoint DataToPoint(TDrawPass& pass, double x, double y, const TDrawAxis& axis);

// A line through page points, reduced per device pixel column: of the points that fall into
// one column only the first, the lowest, the highest and the last are kept, in their order.
// A polyline through the kept points covers the same device pixels as one through all of them;
// with a clip area the first step of a column back into the area from above and from below is
// kept too, as it draws the edge pixel where it enters.
std::vector<QPoint> ReduceToPixelColumns(TDrawPass& pass, const std::vector<QPoint>& points,
                                         const TClipArea* area = nullptr);
// A solid or dashed line through the points clipped to the panel of the axis; solid lines go
// through the pixel reduction first. closed joins the last point back to the first.
void DrawSeriesLine(TDrawPass& pass, const std::vector<QPoint>& points, int lineType, int pitch,
                    const TDrawAxis& axis, bool closed);

// The curve of one run of points (axis space) in the given curve kind; a run of one point
// draws nothing. LastPenPoint starts afresh with every run. Least-squares fits append their
// coefficients to the memo (when given).
void DrawFitCurve(TDrawPass& pass, int lineType, int curveKind, int pitch, QStringList* memo,
                  const TDrawAxis& axis, int count, const double* xs, const double* ys);
// Cuts an open curve into runs where the points jump far (the view's split ratio) and draws
// each run as its own curve.
void DrawBlockRuns(TDrawPass& pass, const TGraphView& view, int lineType, int curveKind, int pitch,
                   const TDrawAxis& axis, int count, const double* xs, const double* ys);

// The values a page leaves out because their magnitude reaches the validity limit, for one
// axis-table row (data or calculated column), and the numbers of the files that equal a mark of
// a cell without a number (one within the limit: one beyond it counts as beyond).
struct TValuesBeyondLimit
{
    int Row = -1;
    long long Count = 0;
    long long Marks = 0;
};
// How many of `rows` cells, one every `stride` doubles from `cells`, hold a value whose
// magnitude reaches the limit (NaN and MissingValue are no value); on `threads` threads, or
// as many as the rows are worth when 0.
long long CountBeyondLimit(const double* cells, std::size_t rows, std::size_t stride, double limit,
                           int threads);
// Counts them over the switched-on blocks: in the X column, and in the column of every Y or
// right-hand axis asked for (ranged, hasRight) that shows the block as a line or as marks, with the
// values of rows the reading left out that its tables noted, and the files' numbers equal to a
// mark that the tables counted. Cells that hold no value (MissingValue) are none of them. Rows
// in axis-table order, with a count above 0.
std::vector<TValuesBeyondLimit> CountValuesBeyondLimit(TDrawPass& pass, const TGraphView& view,
                                                       const std::array<bool, PanelCount>& ranged,
                                                       const std::array<bool, PanelCount>& hasRight);

// For the length of one drawing (an object on the stack of the page drawer): the solid open
// polylines of the blocks on every ranged panel are reduced before the panels are drawn, in
// one pass over each block's table for all of them, so a table of a million rows is read once
// however many panels and axes show it. DrawBlockLines draws such a line from its kept points
// when nothing it depends on changed since; any other line it reads from the table as before.
// A block of a few rows is left to it: reading its rows again costs less than keeping them.
// The panels' Y rows (borrowed ones included) and axes must be set as they will be drawn.
struct TPreparedLineSet;
class TPreparedBlockLines
{
public:
    TPreparedBlockLines(TDrawPass& pass, const TGraphView& view, const std::array<bool, PanelCount>& ranged,
                        const std::array<bool, PanelCount>& hasRight);
    ~TPreparedBlockLines();
    TPreparedBlockLines(const TPreparedBlockLines&) = delete;
    TPreparedBlockLines& operator=(const TPreparedBlockLines&) = delete;
    using TLines = TPreparedLineSet;

private:
    TDrawPass& m_pass;
    std::unique_ptr<TLines> m_lines;
    TLines* m_saved;
};

// The lines of big tables as a view's drawings prepared them, kept from one drawing to the next:
// a logger's file re-read every second draws its millions of rows at the cost of the rows it
// gained. A kept line is taken up again only while its table's first rows are as they were
// (their runs' epochs) and everything its reduction depends on is the same; what the last few
// drawings did not use is let go.
class TLineCarry
{
public:
    TLineCarry();
    ~TLineCarry();
    TLineCarry(const TLineCarry&) = delete;
    TLineCarry& operator=(const TLineCarry&) = delete;
    // The lines the last drawing went on from instead of reading their tables from the start.
    int LastTakenUp() const;
    struct TImpl;

private:
    std::unique_ptr<TImpl> m;
    friend class TPreparedBlockLines;
};

// The Y row panel k shows: its own, or while the page draws the panels the one it borrows.
int PanelRowY(TDrawPass& pass, const TGraphModel& model, int k);

// The lines and curves of every switched-on block on panel k, then their marks.
void DrawBlockLines(TDrawPass& pass, const TGraphView& view, int k);
void DrawBlockMarks(TDrawPass& pass, const TGraphView& view, int k);
