#pragma once

#include "data/Equation.h"
#include "model/NoValue.h"
#include "platform/ui/RowObject.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The user equations that the calculated columns of a table compute, as the graph model that
// owns the table expands them.
class TColumnRuns;

class TUserEquations
{
public:
    virtual ~TUserEquations() = default;
    // User equation `index` (0 to 4, A to E) rewritten for the data table: literal text and
    // table column numbers taking turns, separated by ","; an empty equation stays empty.
    virtual QString ExpandUserEquation(int index) = 0;
    // The same cut into its parts: literal text at the even places, column numbers at the odd
    // ones; empty for an empty equation. The text above cannot tell a comma of the user's own
    // (between the arguments of mod, max, ...) from one the expansion put around a column
    // number; the parts can, and a user's comma stays in its literal part. By default the
    // text split at every ",".
    virtual QStringList ExpandUserEquationParts(int index);
};

// What a table takes from the document it belongs to rather than from its numbers. All are
// held by reference: the user may change the limit in the options and the equations in the
// model while the table lives, the evaluator is bound at start and unbound before its library
// goes, and the table reads them where it uses them.
struct TTableRules
{
    // The validity limit; null: DefaultInvalidValueCheck.
    const double* InvalidValueCheck = nullptr;
    // The equations; null: none, so every calculated column numbers the rows.
    TUserEquations* Equations = nullptr;
    // Where the equation evaluator is bound; null, or nothing bound there: no equation has a
    // value, and every calculated column with one stays without values.
    const TEvaluateEquation* Evaluator = nullptr;
};

// The numbers of one data block: one row per accepted data line, one double per column, and
// the extremes of every column over its valid values. Columns 0 to 4 are the calculated
// columns A to E (the user equations), data columns follow from column 5.
//
// Each column lives in a block of its own, and only the columns that vary are stored: a
// column whose rows all hold the same value (a data column no row has given a value, a text
// column of a book, which holds the reader's marker in every row), a calculated column without
// an equation (it numbers the rows) and one with no values are kept as a rule, not as cells. A
// million rows of three number columns and five text columns cost three million doubles and no
// more. A column that is asked for its cells in place (ColumnCells), written one cell at a
// time or given a row that differs from its rule is laid out then.
//
// A block row of the graph model holds its table as the row's object itself, with nothing
// between: a read of a block a line makes hundreds of thousands of them.
class TDoubleTbl final : public TRowObject
{
public:
    // Cells of the calculated columns at the start of every row.
    static constexpr int CalcColumns = 5;

    explicit TDoubleTbl(int colCount, TTableRules rules = {});
    ~TDoubleTbl() override;
    TDoubleTbl(const TDoubleTbl&) = delete;
    TDoubleTbl& operator=(const TDoubleTbl&) = delete;

    // Appends a row of count + 5 cells: values 0 .. count - 1 go to cells 5 .. count + 4; the
    // calculated cells hold MissingValue until the first recalculation. Answers the new row's
    // index.
    int AddRow(const double* values, int count);
    int AddRow(const std::vector<double>& values)
    {
        return AddRow(values.data(), static_cast<int>(values.size()));
    }
    // Appends `rows` rows at once, as that many AddRow calls with `count` values each would:
    // columns[k] holds the rows' values of data column k (cell k + 5), one after another.
    void AddRows(const double* const* columns, int count, int rows);

    // Where the cells of rows opened by OpenRows go: a column that holds cells, its first new
    // cell, and the data column whose values fill it (-1: it takes MissingValue); and the
    // fresh room of the column that these rows enter, made ready in one call before they are
    // written (none: Prepare and PrepareEnd null).
    struct TRowsTarget
    {
        double* Cells = nullptr;
        int Source = -1;
        double* Prepare = nullptr;
        double* PrepareEnd = nullptr;
    };
    // AddRows in two steps, so that the cells can be written by other threads: appends `rows`
    // rows of `count` data values and appends to `targets` where their cells lie (a reader
    // that opens many short runs keeps the targets of all of them in one list); the cells
    // hold nothing defined until WriteRows has filled them. columns[k] holds the rows' values
    // of data column k as they will be written: a column kept as a rule that these rows leave
    // one (all of them its value) gets no target. The targets stay good while the table only
    // opens rows that fit its room (HasRoomFor): growing it moves every stored column.
    void OpenRows(int rows, const double* const* columns, int count, std::vector<TRowsTarget>& targets);
    // Rows gathered from stretches of a reader's columns: rows From .. From + Count - 1 of
    // each column, the stretches one after another. A reader whose rows of this table lie
    // between rows of other tables (names that take turns) opens them all at once.
    struct TRowsRange
    {
        int From = 0;
        int Count = 0;
    };
    // OpenRows of the rows of `ranges`, in their order: columns[k] holds data column k of
    // every row the ranges count from.
    void OpenRows(std::span<const TRowsRange> ranges, const double* const* columns, int count,
                  std::vector<TRowsTarget>& targets);
    // Whether `rows` more rows fit the room already laid out, so that opening them moves no cell.
    bool HasRoomFor(int rows) const
    {
        return static_cast<std::size_t>(m_rowCount) + static_cast<std::size_t>(rows) <=
               static_cast<std::size_t>(m_capacity);
    }
    // Fills rows opened by OpenRows: columns[k] holds the rows' values of data column k.
    // Touches nothing but those cells, so any thread may call it.
    // `targets` are those one OpenRows call appended.
    static void WriteRows(std::span<const TRowsTarget> targets, const double* const* columns, int rows);
    // The same for rows opened from ranges: the ranges that OpenRows was given.
    static void WriteRows(std::span<const TRowsTarget> targets, const double* const* columns,
                          std::span<const TRowsRange> ranges);

    // Takes back the rows from `row` on, as if they had never been added.
    void DropRows(int row);

    // Values whose magnitude reaches the validity limit in rows the reading left out (a row
    // needs two valid values): no cell holds them, yet they are this block's data and are not
    // drawn, so the drawing counts them with the cells beyond the limit. Per column.
    void AddLeftOutBeyondLimit(int col, long long count);
    long long LeftOutBeyondLimit(int col) const;
    // Numbers of the file equal to `mark` (MissingValue or SheetNoValue, of either sign), per
    // column: in cells, which keep them as the mark and so hold no value, and in rows the
    // reading left out. The drawing leaves them out and says so: as beyond the limit where the
    // mark reaches it, else as equal to a mark. A row added with a file's number boxed
    // (FileNumber) keeps the number it stands for and is counted here.
    void AddEqualToMark(int col, double mark, long long count);
    long long EqualToMark(int col, double mark) const;

    // The stored cell when it is a valid value, else MissingValue; also MissingValue for a row
    // or column outside the table.
    double GetValue(int row, int col) const;
    // The limit this table's values are valid under, as it stands now.
    double InvalidValueCheck() const { return *m_rules->Limit; }
    // Stores the value unchanged. A row outside the table is a programming error and throws
    // std::out_of_range; a column outside the row is ignored.
    void SetValue(int row, int col, double value);

    // The extremes as of the last recalculation that covered the column. A maximum below the
    // minimum means the column had no valid value.
    // Inline: a page of many small blocks asks each block for its extremes on every panel.
    double GetMax(int col) const
    {
        if (col < 0 || col >= ColCount)
            return -MissingValue;
        const std::int32_t code = m_columns[col].Code;
        if (code >= 0)
            return code == 0 ? -MissingValue : static_cast<double>(code);
        const int kind = KindOf(code);
        return kind == Full ? RecordOf(col).Max : kind == FillExtremes ? UnitOf(code) : -MissingValue;
    }
    double GetMin(int col) const
    {
        if (col < 0 || col >= ColCount)
            return MissingValue;
        const std::int32_t code = m_columns[col].Code;
        if (code >= 0)
            return code == 0 ? MissingValue : 1.0;
        const int kind = KindOf(code);
        return kind == Full ? RecordOf(col).Min : kind == FillExtremes ? UnitOf(code) : MissingValue;
    }
    int GetRowCount() const { return m_rowCount; }
    // The stored cells of column col as they lie, one every Stride() doubles from row 0, for
    // drawers that walk every row (GetValue's tests are theirs to make); null for a column
    // outside the widest row. A column kept as a rule is laid out by this call and stays so.
    const double* ColumnCells(int col) const;
    int Stride() const { return 1; }
    // The extremes of runs of the column's rows, covering every row the table has now: made at
    // the first call, carried on over the rows added since the last one, summarised again from
    // where cells were written or rows taken back. Null for a column not held as cells. Only
    // for the one drawing that reads the table: the runs are the table's, not the caller's.
    const TColumnRuns* RunsOf(int col) const;
    // True when column col is held as cells rather than as a rule.
    bool IsColumnStored(int col) const;
    // The rule of a column not held as cells: rows below `numbered` hold their row number
    // (counted from 1), the others `fill`. False for a stored column or one outside the table.
    bool ColumnRule(int col, int& numbered, double& fill) const;
    // The bytes the stored cells of the rows take: a column that never held a value (a text
    // column of a book, a calculated column without equation) takes none.
    std::size_t StoredCellBytes() const;
    // Makes room for `rows` rows at once. A reader that knows how many rows are coming calls
    // it first: growing a big block step by step moves it in memory, and touching moved pages
    // again is slow on some virtual machines.
    void ReserveRows(int rows);
    // Rows of a column that a growth left to be carried from its old room to its new one: the
    // new room is not touched by the growth, so that the thread that fills it next makes its
    // fresh pages ready, not the one that grows tables one after another.
    struct TCellsMove
    {
        double* To = nullptr;
        double* From = nullptr;
        std::size_t Rows = 0;
    };
    // ReserveRows that appends to `moves` the rows it left to be carried, when a column leaves
    // its room on the heap for pages of its own (a column that stays on the heap or in its own
    // pages moves as before). Until FinishMoves has carried them, the rows already in the
    // table hold nothing defined: no one may read them, nor grow the table again. On a failure
    // the rows are carried before it goes on.
    void ReserveRows(int rows, std::vector<TCellsMove>& moves);
    // Carries the rows and frees their old room. Touches nothing but those cells, so any thread
    // may do it.
    static void FinishMoves(std::span<const TCellsMove> moves);

    // Recalculates the calculated columns from the rules' equations and refreshes extremes: -1 (any negative)
    // for the whole table, 0 to 4 for that calculated column alone (no deferral), 5 and above only refreshes
    // that column's extremes. A table without rows is left as it is.
    void Recalc(int col);
    // Recalculates a table that only gained rows since its last whole recalculation (rows
    // `from` on): the calculated columns of those rows, and the extremes extended by their
    // values. Leaves the table as Recalc(-1) would, at the cost of the rows added: a logger's
    // file taken up every second must not recompute a block of millions of rows for a few new
    // ones. From 0, or from beyond the rows (some were taken back since), the whole table.
    void RecalcFrom(int from);

    // Fills calculated column `col` from an expanded equation (literal, column number,
    // literal, ...). An empty equation numbers the rows 1, 2, 3, ... With deferral allowed, an
    // equation that reads a later calculated column only marks row 0 with -MissingValue and
    // leaves the rest for the second pass. A column number that is not an integer gives the
    // whole column MissingValue.
    void CalcColumn(const QString& equation, int col, bool deferralAllowed);
    // The same from the equation's parts (literal, column number, literal, ...); no parts
    // number the rows.
    void CalcColumnParts(const QStringList& parts, int col, bool deferralAllowed);

    // The value of an expanded equation, already split at ",", for one row.
    double EvalRowEquation(const QStringList& parts, int row);

    // Why an expanded equation gives no value in this table, in words for the user; empty when
    // it gives a value in one of the first rows that hold every column it reads, when it is
    // empty (it numbers the rows) and for a table without rows.
    QString WhyNoValue(const QStringList& parts);

private:
    // An expanded equation ready for many rows: Literals.size() == Columns.size() + 1.
    struct TCompiled
    {
        std::vector<std::u16string> Literals;
        std::vector<int> Columns;
    };
    // One column, in eight bytes: a file may hold a million tables of a few rows, most of whose
    // columns are rules that number the rows or hold no value. Without cells the column holds a
    // rule: rows below Numbered hold their row number (counted from 1), the others its fill,
    // compared by its bits (a NaN fill stays one). A rule whose fill is MissingValue and whose
    // extremes are none or 1 and a whole number k (the row numbers 1 to k) needs no more: Code
    // holds k (0: none). Any other column holds room of its own after the columns, in units of
    // eight bytes, which a Code below 0 tells: -1 - Code is its first unit times 4 plus its
    // kind. A rule whose extremes are its fill's own (both the fill, or none) keeps its fill
    // alone in one unit (kinds FillExtremes and FillNoExtremes): a block of one row holds such
    // a rule in every column with a value. Any other column has a record (TRecord, three
    // units, kind Full). A column of cells has Numbered StoredHeap or StoredMapped and always a
    // record, which says where its cells lie.
    struct TColumn
    {
        std::int32_t Numbered = 0;
        std::int32_t Code = 0;
    };
    static constexpr std::int32_t StoredHeap = -1;
    static constexpr std::int32_t StoredMapped = -2; // big columns are mapped pages of their own
    struct TRecord
    {
        union {
            double* Cells; // a column of cells
            double Fill;   // a rule
        };
        double Max;
        double Min;
    };
    // The run summaries the tables of one set of rules were asked for, by table.
    struct TRunsByTable;
    // What a table takes from its rules, shared by every table made with the same ones.
    struct TSharedRules
    {
        const double* Limit;
        TUserEquations* Equations;
        const TEvaluateEquation* Evaluator;
        std::size_t Uses;
        // Few tables are drawn from runs (big ones), and a table of a few rows has no room for
        // a pointer to its own: theirs are kept here, beside what the tables share.
        TRunsByTable* Runs;
    };
    static const TSharedRules* AcquireRules(const TTableRules& rules);
    static void ReleaseRules(const TSharedRules* rules);

    // The room of the columns lies in the block of the columns, after them, one stretch of
    // units for each column whose Code is below 0 and no more, one after another. A wide table
    // keeps the count of its units in one more column's place between the columns and the
    // room: summed over the columns, a row that gives each of thousands of columns room of its
    // own would cost their number squared. A narrow one sums them, and so stays small.
    static constexpr int Full = 0;
    static constexpr int FillExtremes = 1;
    static constexpr int FillNoExtremes = 2;
    static int KindOf(std::int32_t code) { return (-1 - code) & 3; }
    static int UnitAt(std::int32_t code) { return (-1 - code) >> 2; }
    static std::int32_t CodeOf(int unit, int kind) { return -1 - (unit * 4 + kind); }
    static int UnitsOf(std::int32_t code) { return code >= 0 ? 0 : KindOf(code) == Full ? 3 : 1; }
    static constexpr int TalliedWidth = 64;
    static int TallyOf(int width) { return width > TalliedWidth ? 1 : 0; }
    // Bytes of the block before the units.
    static std::size_t HeadBytes(int width)
    {
        return (static_cast<std::size_t>(width) + static_cast<std::size_t>(TallyOf(width))) * sizeof(TColumn);
    }
    double* Units() const { return reinterpret_cast<double*>(m_columns + m_width + TallyOf(m_width)); }
    double& UnitOf(std::int32_t code) const { return Units()[UnitAt(code)]; }
    TRecord& RecordOf(int col) const
    {
        return *reinterpret_cast<TRecord*>(Units() + UnitAt(m_columns[col].Code));
    }
    int UnitCount() const;
    void SetUnitCount(int units) const
    {
        if (TallyOf(m_width) != 0)
            m_columns[m_width].Code = units;
    }
    // Makes room for `count` units at unit `at` (the end, or where a column's room grows), or
    // takes them back, moving the room after them and the codes that tell it. Moves the block.
    void InsertUnits(int at, int count) const;
    void RemoveUnits(int at, int count) const;
    // Gives column col a record of its own holding what the column holds now. Moves the block.
    TRecord& OwnRecord(int col) const;
    // Takes back the record of a rule that needs none, or the part of it a fill alone does
    // without.
    void Compact(int col) const;
    static bool IsStored(const TColumn& column) { return column.Numbered < 0; }
    double* CellsOf(int col) const { return RecordOf(col).Cells; }
    double FillOf(int col) const
    {
        const std::int32_t code = m_columns[col].Code;
        return code >= 0 ? MissingValue : UnitOf(code);
    }
    void SetFill(int col, double fill) const;
    void SetExtremes(int col, double max, double min);

    // Equation `index` of the table's rules, expanded and cut into its parts; empty without
    // equations.
    QStringList Equation(int index) const;
    static bool Compile(const QStringList& parts, TCompiled& out);
    double EvalCompiled(const TCompiled& eq, int row);
    void RefreshExtremes(int col);
    // RefreshExtremes for rows `from` on, the extremes so far standing for the rows before.
    void ExtendExtremes(int col, int from);
    // The extremes of the column's cells from row `from` on, beside mx and mn, set.
    void TakeExtremes(int col, int from, double mx, double mn);
    // CalcColumnParts for rows `from` on. False when the column waits for the second pass (an
    // equation that reads a later calculated column, deferral allowed): from row 0 it marks
    // row 0 for it, as CalcColumnParts does, from a later row it touches nothing.
    bool CalcRows(const QStringList& parts, int col, int from, bool deferralAllowed);
    // Whether a calculated column whose row 0 holds `row0` is computed again in the second
    // pass: it holds the deferral mark, or lies below the limit's negative. The mark is named:
    // a limit raised above it would otherwise leave a deferred column never computed.
    bool TakesSecondPass(double row0) const { return row0 == -MissingValue || row0 < -*m_rules->Limit; }
    void RefreshAllExtremes();
    void Widen(int width);
    void Reserve(std::size_t rows, std::vector<TCellsMove>* moves = nullptr);
    // Lays out the cells of a column kept as a rule, holding what the rule gave.
    void Materialize(int col) const;
    // Turns a column back into a rule: rows below `numbered` number themselves, the others
    // hold MissingValue.
    void MakeRule(int col, int numbered);
    // Whether a column kept as a rule takes a new row of value v without being laid out: v is
    // its fill, or no row lies under the fill yet and v becomes it.
    bool TakesIntoRule(int col, double v) const;
    double Cell(int col, int row) const
    {
        const TColumn column = m_columns[col];
        if (IsStored(column))
            return CellsOf(col)[row];
        return row < column.Numbered ? row + 1.0 : FillOf(col);
    }
    // Forgets the table's counts of values left out.
    void DropLeftOut();
    // The counts above: mark -1 for the values beyond the limit, else the mark's index in
    // FileMarks::Marks.
    void AddCount(int col, int mark, long long count);
    long long CountOf(int col, int mark) const;
    // Counts a boxed number of the file in column col; answers the number it stands for.
    double KeepFileMark(int col, double boxed);
    // Forgets the runs of column col (-1: every column) from row `row` on: the cells there
    // changed or were taken back.
    void ForgetRunsFrom(int col, int row) const;
    // Stores a cell without a word to the runs: for the writers that tell them once for all
    // the rows they write.
    void WriteCell(int row, int col, double value);
    static double* AllocateCells(std::size_t doubles, bool& mapped);
    static void FreeCells(double* cells, std::size_t doubles, bool mapped);
    static double* GrowCells(double* cells, std::size_t used, std::size_t from, std::size_t to, bool& mapped,
                             std::vector<TCellsMove>* moves = nullptr);
    static std::u16string& EquationText();

    const TSharedRules* m_rules;
    // The columns, then their records: one block of memory for all of them.
    mutable TColumn* m_columns = nullptr;
    int m_rowCount = 0;
    int m_capacity = 0; // rows every stored column has room for
    int m_width;        // columns: as wide as the widest row, at least CalcColumns

public:
    // Column count fixed at creation: the row count of the axis table.
    const int ColCount;
};

// Recalculates a whole table; nothing without a table.
void RecalcTable(TDoubleTbl* table);
