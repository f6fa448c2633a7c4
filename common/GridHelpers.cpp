/*
 * Moves text between string grids and delimited text, switches a grid's editing on or off, and
 * draws cell text. Copying runs from the grid through GridToLines, which trims and quotes each
 * cell, to GridToText, which ends each line with CR LF, and on to the clipboard. Pasting goes the
 * other way: ReadDelimitedTable splits the text into rows of fields, and LinesToTable writes them
 * into the grid model, resizing it as its flags ask. The drawing functions are thin layers over
 * DrawTextInRectCore. Nothing is kept between calls, so the results depend on the arguments, the
 * grid, the canvas and the clipboard.
 */
#include "common/GridHelpers.h"

#include "common/Quoting.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/TextFit.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/StringGrid.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <functional>

namespace {

// Two characters, a backslash and the letter n, not a real line feed. A cell that held a line
// break stays on one line this way.
const QString kCellLineBreak = QStringLiteral("\\n");

// Cuts code units up to 32 (controls and the space) from both ends and leaves those inside the
// text alone. A text made up entirely of them comes back empty.
QString TrimControls(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 32)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Reads the text in one forward pass, collecting characters in `field` and fields in `row`. Rows
// may differ in length, and an empty text gives no rows at all. A blank line between two others
// gives a row with one empty field.
std::vector<QStringList> ReadDelimitedTable(const QString& text, const TTableTextRules& rules)
{
    std::vector<QStringList> rows;
    if (text.isEmpty())
        return rows;
    // One CR LF anywhere decides for the whole text: a bare LF then belongs to the cell.
    // "a\nb\r\nc" gives two rows, the first with a single field holding both a and b.
    const bool crlfRows = text.contains(QStringLiteral("\r\n"));
    const QString& delim = rules.Delimiter;
    const qsizetype n = text.size();

    // Length of the row end at i (0 when none): CR LF, a lone CR when the rules say so, and a
    // bare LF only in a text without CR LF rows.
    auto rowEnd = [&](qsizetype i) -> qsizetype {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                return 2;
            return rules.LoneCrEndsRow ? 1 : 0;
        }
        if (c == QLatin1Char('\n') && !crlfRows)
            return 1;
        return 0;
    };
    auto isDelim = [&](qsizetype i) {
        // An empty delimiter never matches, so each row becomes a single field. The test also
        // keeps the parser from advancing by zero characters forever.
        return !delim.isEmpty() && QStringView(text).mid(i).startsWith(delim);
    };
    // A quoted field is only one whose closing quote exists; a lone quote is an ordinary
    // character. Scanning on from an opening quote, doubled quotes pair up, so the closing
    // quote ends the first run of an odd number of quotes. One pass from the end finds it for
    // every position, so a text full of stray quotes still reads in linear time.
    std::vector<qsizetype> closeFrom;
    if (text.contains(QLatin1Char('"'))) {
        // closeFrom[p] is the index of the closing quote for a scan that starts at p, or -1 when
        // there is none. The extra entry at n stays -1, so a run of quotes reaching the end of the
        // text can look past itself.
        closeFrom.assign(static_cast<size_t>(n) + 1, -1);
        qsizetype run = 0;
        for (qsizetype p = n - 1; p >= 0; --p) {
            if (text.at(p) != QLatin1Char('"')) {
                run = 0;
                closeFrom[static_cast<size_t>(p)] = closeFrom[static_cast<size_t>(p) + 1];
                continue;
            }
            ++run;
            // Here `run` counts the quotes from p rightwards. An odd run closes with its last
            // quote; an even run is all pairs, so the answer is the one just after it. In "a""b"
            // with its outer quotes, positions 2 and 3 form an even run, so the search from 1
            // passes on to the quote at 5.
            closeFrom[static_cast<size_t>(p)] =
                (run % 2) ? p + run - 1 : closeFrom[static_cast<size_t>(p + run)];
        }
    }
    auto closingQuote = [&](qsizetype open) -> qsizetype {
        return open + 1 <= n && !closeFrom.empty() ? closeFrom[static_cast<size_t>(open) + 1] : -1;
    };

    QStringList row;
    QString field;
    qsizetype i = 0;
    // A quote opens a quoted field only while fieldStart is true: at the start of the text, after
    // a delimiter or after a row end. rowOpen records that the current row has begun, so a final
    // row end adds no empty row.
    bool fieldStart = true;
    bool rowOpen = false;
    while (i < n) {
        if (fieldStart && text.at(i) == QLatin1Char('"')) {
            const qsizetype close = closingQuote(i);
            if (close >= 0) {
                for (qsizetype j = i + 1; j < close; ++j) {
                    const QChar c = text.at(j);
                    // Before the closing quote, quotes come in pairs: one goes into the field and
                    // the second is skipped. Delimiters and row ends in here are plain content.
                    if (c == QLatin1Char('"')) {
                        field += c;
                        // A CR LF inside the quotes becomes one marker, not two. A lone CR is kept
                        // as it is, even when line breaks are being escaped.
                        ++j;
                    } else if (rules.EscapeCellLineBreaks && c == QLatin1Char('\r') && j + 1 < close &&
                               text.at(j + 1) == QLatin1Char('\n')) {
                        ++j;
                        field += kCellLineBreak;
                    } else if (rules.EscapeCellLineBreaks && c == QLatin1Char('\n')) {
                        field += kCellLineBreak;
                    } else {
                        field += c;
                    }
                }
                // The field stays open after its closing quote, so ordinary characters before the
                // next delimiter are added to it: "a"b reads as ab. With fieldStart false, a
                // further quote there is an ordinary character.
                i = close + 1;
                fieldStart = false;
                rowOpen = true;
                continue;
            }
        }
        fieldStart = false;
        if (const qsizetype end = rowEnd(i)) {
            row.append(std::move(field));
            rows.push_back(std::move(row));
            row = QStringList();
            field = QString();
            i += end;
            fieldStart = true;
            rowOpen = false;
            continue;
        }
        // Set before the delimiter test, so a text ending in a delimiter still gets its last,
        // empty field: "a," with a comma delimiter gives a and an empty field.
        rowOpen = true;
        if (isDelim(i)) {
            row.append(std::move(field));
            field = QString();
            i += delim.size();
            fieldStart = true;
            continue;
        }
        const QChar c = text.at(i);
        // A CR or LF that gets this far did not end a row, so it is cell content. The LF may be
        // replaced by the marker; the CR goes in unchanged.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            field += rules.EscapeCellLineBreaks && c == QLatin1Char('\n') ? kCellLineBreak : QString(c);
            ++i;
            continue;
        }
        // A run of ordinary characters goes into the field in one piece.
        qsizetype j = i + 1;
        // The run stops at the delimiter's first character, which may turn out not to begin a
        // whole delimiter; the main loop decides that. Starting at i + 1 guarantees progress when
        // it does not.
        while (j < n) {
            const QChar d = text.at(j);
            if (d == QLatin1Char('\n') || d == QLatin1Char('\r') || (!delim.isEmpty() && d == delim.front()))
                break;
            ++j;
        }
        field += QStringView(text).mid(i, j - i);
        i = j;
    }
    // Keeps a last row that has no row end of its own.
    if (rowOpen || !row.isEmpty()) {
        row.append(field);
        rows.push_back(row);
    }
    return rows;
}

QString QuoteClipboardCell(const QString& text)
{
    // A result that differs from the text is taken as already quoted. The code below handles what
    // was left unchanged although it holds a carriage return.
    const QString quoted = QuoteIfNeeded(text, QLatin1Char('\t'), QLatin1Char('"'));
    if (quoted != text || !text.contains(QLatin1Char('\r')))
        return quoted;
    // A carriage return would end the row on the way back.
    QString out = text;
    // Inner quotes are doubled because ReadDelimitedTable turns each pair back into one.
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// ---- editing switch --------------------------------------------------------------------------

void SetGridEditable(TStringGrid& grid, bool editable, bool alsoAlwaysShow)
{
    // Without alsoAlwaysShow the goAlwaysShowEditor option keeps its present state; with it, both
    // options are set or cleared together.
    TGridOptions options = grid.Options();
    TGridOptions flags = goEditing;
    if (alsoAlwaysShow)
        flags |= goAlwaysShowEditor;
    if (editable)
        options |= flags;
    else
        options &= ~flags;
    grid.SetOptions(options);

    // Stepping off the current cell and back lets the grid show or hide its editor for the
    // new options.
    const int r = grid.Row();
    const int c = grid.Col();
    // From the last row or column the step goes to the first one that is not fixed. With just one
    // such row or column the step stays where it is.
    grid.SetRow(r >= grid.RowCount() - 1 ? grid.FixedRows() : r + 1);
    grid.SetCol(c >= grid.ColCount() - 1 ? grid.FixedCols() : c + 1);
    grid.SetRow(r);
    grid.SetCol(c);
    grid.SetCells(grid.Col(), grid.Row(), grid.Cells(grid.Col(), grid.Row()));
    // Asks the grid's options rather than alsoAlwaysShow, so an always-show option that was set
    // earlier also brings the editor up. An editable grid without that option gets neither call.
    if (editable && (grid.Options() & goAlwaysShowEditor))
        grid.ShowEditor();
    else if (!editable)
        grid.HideEditor();
    grid.InvalidateEditor();
}

// ---- copy ------------------------------------------------------------------------------------

void GridToLines(const TStringGridView& grid, TStringList& lines, bool withFixedRows, bool withFixedCols,
                 bool transposed, bool selectionOnly)
{
    // Earlier contents of `lines` are dropped. The bounds below are inclusive, so a grid with no
    // cells past its fixed ones yields nothing when those are left out.
    lines.Clear();
    int top = withFixedRows ? 0 : grid.FixedRows();
    int left = withFixedCols ? 0 : grid.FixedCols();
    int bottom = grid.RowCount() - 1;
    int right = grid.ColCount() - 1;
    // The selection replaces all four bounds, so the two fixed flags have no effect here.
    if (selectionOnly) {
        const TGridRect s = grid.Selection();
        top = s.Top;
        left = s.Left;
        bottom = s.Bottom;
        right = s.Right;
    }
    // Trimming comes before quoting, so a break or tab at the edge of a cell is gone before quotes
    // are considered.
    auto field = [&](int col, int row) { return QuoteClipboardCell(TrimControls(grid.Cells(col, row))); };
    if (!transposed) {
        for (int r = top; r <= bottom; ++r) {
            QStringList fields;
            for (int c = left; c <= right; ++c)
                fields.append(field(c, r));
            lines.Add(fields.join(QLatin1Char('\t')));
        }
    } else {
        // Each grid column becomes one line, with its rows as the fields.
        for (int c = left; c <= right; ++c) {
            QStringList fields;
            for (int r = top; r <= bottom; ++r)
                fields.append(field(c, r));
            lines.Add(fields.join(QLatin1Char('\t')));
        }
    }
}

// The last line gets its CR LF too; ReadDelimitedTable does not turn that into an additional row.
QString GridToText(const TStringGridView& grid, bool withFixedRows, bool withFixedCols, bool transposed,
                   bool selectionOnly)
{
    TStringList lines;
    GridToLines(grid, lines, withFixedRows, withFixedCols, transposed, selectionOnly);
    QString text;
    for (int i = 0; i < lines.Count(); ++i) {
        text += lines[i];
        text += QStringLiteral("\r\n");
    }
    return text;
}

void CopyGridToClipboard(const TStringGridView& grid, bool withFixedRows, bool withFixedCols, bool transposed,
                         bool selectionOnly)
{
    QGuiApplication::clipboard()->setText(
        GridToText(grid, withFixedRows, withFixedCols, transposed, selectionOnly));
}

// ---- paste -----------------------------------------------------------------------------------

namespace {

// Writes from `start`, or from the first cell the fixed flags leave when there is none.
void LinesToTable(TStringGridModel& grid, const std::vector<QStringList>& lines, bool withFixedRows,
                  bool withFixedCols, bool growLines, bool growFields, bool transposed, bool keepSize,
                  const TGridCoord* start)
{
    // A given start cell overrides the fixed flags, and it may lie anywhere in the grid.
    int r0 = withFixedRows ? 0 : grid.FixedRows();
    int c0 = withFixedCols ? 0 : grid.FixedCols();
    if (start != nullptr) {
        r0 = start->Y;
        c0 = start->X;
    }
    // Transposed paste mirrors the plain one: lines run along the columns, fields down the rows.
    const int a0 = transposed ? c0 : r0;
    // a0 is the first position along the lines and b0 the first along the fields. For a start at
    // column 2, row 5, a transposed paste has a0 = 2 and b0 = 5; a plain one has them the other
    // way round. The lambdas below hide the same swap, so the rest of the function is written once
    // for both directions.
    const int b0 = transposed ? r0 : c0;
    auto lineCount = [&] { return transposed ? grid.ColCount() : grid.RowCount(); };
    auto setLineCount = [&](int v) { transposed ? grid.SetColCount(v) : grid.SetRowCount(v); };
    auto fieldCount = [&] { return transposed ? grid.RowCount() : grid.ColCount(); };
    auto setFieldCount = [&](int v) { transposed ? grid.SetRowCount(v) : grid.SetColCount(v); };
    auto write = [&](int line, int field, const QString& text) {
        if (transposed)
            grid.SetCells(line, field, text);
        else
            grid.SetCells(field, line, text);
    };

    const int n = static_cast<int>(lines.size());
    if (growLines && growFields) {
        // Every line is written and the field count only grows while they are, so it can be
        // raised at once before the lines are added: widening a long grid moves every cell.
        int widest = 0;
        for (const QStringList& fields : lines)
            widest = std::max(widest, static_cast<int>(fields.size()));
        if (fieldCount() < b0 + widest)
            setFieldCount(b0 + widest);
    }
    // Without keepSize the count becomes exactly what the text needs, which also removes surplus
    // lines; with it the grid can grow but not shrink. When growLines is off, lines that do not
    // fit are dropped by the loop below.
    if (growLines) {
        // An empty text asks for no scrollable line; the grid's count rule keeps one.
        if (!keepSize)
            setLineCount(a0 + n);
        else if (lineCount() < a0 + n)
            setLineCount(a0 + n);
    }
    // The field count to end with. With keepSize it starts from the present count and can only
    // rise; otherwise it starts one past b0 and rises to the widest line written. With b0 = 1 and
    // lines of 2 and 4 fields, a grid of 8 ends at 5, or stays at 8 with keepSize.
    int target = fieldCount();
    if (growFields && !keepSize)
        target = b0 + 1;
    for (int i = 0; i < n && a0 + i < lineCount(); ++i) {
        const QStringList& fields = lines[static_cast<size_t>(i)];
        const int nf = static_cast<int>(fields.size());
        if (growFields) {
            // Still needed when growLines is off, because the widening above is then skipped.
            if (fieldCount() < b0 + nf)
                setFieldCount(b0 + nf);
            target = std::max(target, b0 + nf);
        }
        // Fields past the edge are dropped. A line shorter than the grid leaves the old text in
        // its remaining cells.
        for (int k = 0; k < nf && b0 + k < fieldCount(); ++k)
            write(a0 + i, b0 + k, fields[k]);
    }
    // Shrinking waits until the widest written line is known.
    if (growFields && fieldCount() != target)
        setFieldCount(target);
}

} // namespace

void LinesToGrid(TStringGridView& grid, const std::vector<QStringList>& lines, bool withFixedRows,
                 bool withFixedCols, bool growLines, bool growFields, bool transposed, bool atCurrentCell,
                 bool keepSize)
{
    // A view without a writable table is left untouched.
    if (grid.WritableTable() == nullptr)
        return;
    // Copied before the table is resized, so the paste keeps the starting cell it had on entry.
    const TGridCoord current = grid.Current();
    LinesToTable(*grid.WritableTable(), lines, withFixedRows, withFixedCols, growLines, growFields, transposed,
                 keepSize, atCurrentCell ? &current : nullptr);
}

// Works on a bare table, which has no current cell here, so writing starts at the first cell the
// fixed flags allow.
void LinesToGrid(TStringGridModel& table, const std::vector<QStringList>& lines, bool withFixedRows,
                 bool withFixedCols, bool growLines, bool growFields, bool transposed, bool keepSize)
{
    LinesToTable(table, lines, withFixedRows, withFixedCols, growLines, growFields, transposed, keepSize,
                 nullptr);
}

void PasteTextToGrid(TStringGridView& grid, const QString& text, bool withFixedRows, bool withFixedCols,
                     const QString& delimiter, bool growLines, bool growFields, bool transposed,
                     bool atCurrentCell, bool keepSize)
{
    // With these rules a line break that stays inside a cell arrives as the two-character marker,
    // while a lone CR outside quotes starts a new row.
    TTableTextRules rules;
    rules.Delimiter = delimiter;
    rules.LoneCrEndsRow = true;
    rules.EscapeCellLineBreaks = true;
    LinesToGrid(grid, ReadDelimitedTable(text, rules), withFixedRows, withFixedCols, growLines, growFields,
                transposed, atCurrentCell, keepSize);
}

void PasteClipboardToGrid(TStringGridView& grid, bool withFixedRows, bool withFixedCols,
                          const QString& delimiter, bool growLines, bool growFields, bool transposed,
                          bool atCurrentCell, bool keepSize)
{
    // An empty text is not skipped: it gives no rows, yet with growLines set and keepSize off the
    // grid is still cut down.
    const QString text = QGuiApplication::clipboard()->text();
    PasteTextToGrid(grid, text, withFixedRows, withFixedCols, delimiter, growLines, growFields, transposed,
                    atCurrentCell, keepSize);
}

// ---- drawing ---------------------------------------------------------------------------------

int CellTextHorizontalMargin(int h)
{
    // A sixth of the text height, rounded to the nearest pixel and at least 2: a height of 12
    // gives 2 and 15 gives 3.
    return std::max(2, static_cast<int>(h * 2 / 12.0 + 0.5));
}

// Gives 2 when the rectangle has at least 4 pixels to spare, else 1, even when the text is taller
// than the rectangle. A height of 13 in 16 leaves 3, and half of that is cut to 1.
int CellTextVerticalMargin(int h, int rectHeight)
{
    if (rectHeight >= h + 4)
        return 2;
    return std::max(1, (rectHeight - h) / 2);
}

void DrawTextInRectCore(TCanvas& canvas, int h, const TRect& rect, const QString& text, int alignment,
                        bool ellipsis)
{
    // A height below 1 means the one of the canvas font, whose sign is turned round.
    if (h < 1)
        h = -canvas.Font.Height();
    const int v = CellTextVerticalMargin(h, rect.Height());
    const int m = CellTextHorizontalMargin(h);
    const bool multiLine = text.contains(QLatin1Char('\n'));
    // The text starts one pixel above the vertical margin and has no margin at the bottom.
    TRect textRect(rect.Left + m, rect.Top + v - 1, rect.Right - m, rect.Bottom);

    // Must come before the brush is made clear below, as the background is painted with the
    // caller's brush.
    canvas.FillRect(rect);
    // Alignment 0 centres, 1 goes right and other values go left. A single line too wide for its
    // room is set left, so that its beginning stays visible; text with line breaks keeps the
    // alignment asked for.
    if (!multiLine && (alignment == 0 || alignment == 1) &&
        !FitsRoom(text, textRect.Width(), MeasureOf(canvas.Font.Data())))
        alignment = -1;
    TTextFormat format = tfNoPrefix;
    if (alignment == 1)
        format |= tfRight;
    else if (alignment == 0)
        format |= tfCenter;
    if (multiLine)
        format |= tfWordBreak;
    if (ellipsis)
        format |= tfWordEllipsis | tfEndEllipsis;
    // The rectangle is filled already; the text goes over it without a box of its own.
    const TBrushStyle style = canvas.Brush.Style;
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextRect(textRect, text, format);
    // The caller's brush style is put back, so later drawing on this canvas is not affected.
    canvas.Brush.Style = style;
}

void DrawTextInRect(TCanvas& canvas, const TRect& rect, const QString& text, int alignment, bool ellipsis)
{
    DrawTextInRectCore(canvas, -canvas.Font.Height(), rect, text, alignment, ellipsis);
}

void DrawCellText(TStringGrid& grid, const TRect& rect, const QString& text, int alignment, bool ellipsis)
{
    DrawTextInRect(grid.Canvas, rect, text, alignment, ellipsis);
}

// Takes the text from the grid itself; `rect` need not be the cell's own place, since it is used
// as given.
void DrawGridCellText(TStringGrid& grid, const TRect& rect, int col, int row, int alignment, bool ellipsis)
{
    DrawCellText(grid, rect, grid.Cells(col, row), alignment, ellipsis);
}
