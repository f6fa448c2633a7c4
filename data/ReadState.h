#pragma once

#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "data/ReadContext.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class SelectionServices;
class TDataFileFormat;
class TDoubleTbl;
class TStream;

// What every reader of a data source shares while it fills blocks: the working state of one
// read, the line step and the block switch. The dispatcher and the branches for binary
// records and books all build on this and on nothing of each other.

// Where ReadDataSource takes its data from.
namespace DataSources {
constexpr int File = 0;
constexpr int Clipboard = 1;
// Bytes another process sent to the main window.
constexpr int Message = 2;
// The file names the blocks of text read without a file bear.
inline constexpr char ClipboardName[] = "Clipboard";
inline constexpr char MessageName[] = "COPYDATAmessage";
} // namespace DataSources

// The line step of one read, shared by every reader of it: Tick counts the rows offered since
// the last reset and answers true for every Size-th one, starting with the first. Each read
// carries its own, so a read started while another one runs (a command of another process)
// neither moves nor restarts the other's count.
struct TLineStep
{
    std::int32_t Count = 0;
    std::int32_t Size = 1;

    // Takes the count, advances it and answers whether the taken count is a multiple of the
    // step.
    bool Tick();
    // A step below 1 (a hand-edited project) counts as 1, so every row is kept.
    std::int32_t Effective() const { return Size < 1 ? 1 : Size; }
};

// The name without blanks and control characters around it; "NULL_STRING" when nothing is
// left, which the selection window registers as the file's block without a name.
QString NullStringIfEmpty(const QString& name);
QString NullStringIfEmpty(QStringView name);

// A reason why a read cannot go on, as the user will read it after the file name.
class EReadError : public Exception
{
public:
    using Exception::Exception;
};

// The message of a read that failed: "Read error!!  ", the file's name, a blank line and why.
QString ReadErrorText(const QString& fileName, const QString& reason);
// Why a book failed when no reader said what is wrong with it: no matter of its size.
QString UnexplainedBookText();
// The message of a book that cannot be opened, naming the file of `path`, with why (the
// unexplained text when there is no reason).
QString BookReadErrorText(const QString& path, const QString& reason = QString());
// The message of a file that cannot be read, with the system's reason when there is one.
QString UnreadableFileText(const QString& path, const QString& reason);
// Why a read of a file that another program rewrote or cut shorter while it was read is no read.
QString FileChangedText();

// The block names a read has met. A file of short lines with a new name on each meets hundreds
// of thousands of them: their characters lie one name after another in chunks that never move,
// each after its length, and a table of their places finds them again. A set of strings held
// every name in an allocation of its own beside a node, twice what the chunks and the table
// take; one growing buffer held up to twice the names while it moved them.
class TNameSet
{
public:
    bool contains(QStringView name) const;
    // Adds the name unless the set holds it already. A name longer than a chunk given as a
    // text is held as that text, shared.
    void insert(QStringView name);
    void insert(const QString& name);
    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    void clear();

private:
    // The slot of m_places that holds the name, or the empty one it would take.
    std::size_t Find(QStringView name, std::size_t hash) const;
    QStringView NameAt(std::uint32_t place) const;
    void Grow();
    void Insert(QStringView name, const QString* whole);

    // Characters a chunk holds; a longer name has a chunk of its own.
    static constexpr int ChunkBits = 15;
    static constexpr std::size_t ChunkUnits = std::size_t(1) << ChunkBits;
    // Per name: its length in two units (low, high), then its characters.
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    // The names held as texts of their own, by chunk: where m_chunks has none.
    std::vector<QString> m_texts;
    // Units taken in the last chunk.
    std::size_t m_used = ChunkUnits;
    // Per slot: 0 for none, else 1 + the name's chunk (above ChunkBits) and its start in it. A
    // power of two of slots, at most three quarters of them taken.
    std::vector<std::uint32_t> m_places;
    qsizetype m_count = 0;
};

// The values of the rows a read left out (fewer than two valid values) that the drawing counts
// for their block, per data column: those beyond the validity limit, and the numbers of the
// file equal to a mark, one count for each mark (FileMarks::Marks) of a column.
struct TLeftOutValues
{
    std::vector<long long> Beyond;
    std::vector<long long> Marks;

    void Resize(std::size_t columns);
    // Counts the value of a column (below the size Resize gave) when it is beyond the limit or
    // a file's number equal to a mark.
    void Count(std::size_t column, double value, double limit);
    // Adds another block's counts (of as many columns or fewer).
    void Add(const TLeftOutValues& other);
};

// Where the last read of a plain text file ended, kept with the project for the file's next
// watched re-read: a file that only grew since (a logger writing on) is read from there, with
// the state the read ended in, and its blocks take the new rows as a read of the whole file
// would have given them. Anything that casts doubt on the bytes read before, or on how they
// were read, reads the file whole.
struct TReadResume
{
    // The file: its identity, where its last whole line ended (the next read starts there; a
    // half line behind it was held back), and the bytes before that end.
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    qint64 End = 0;
    QByteArray Tail;
    // The file's size as it was read, a line without its end included: a file that has not grown
    // since and was changed was changed in place, and is read whole.
    qint64 Size = 0;
    // Its change time then (nanoseconds): a file of that size changed since is read whole.
    qint64 Changed = 0;
    // Digests of the bytes read, range after range from the file's start to End, each taken of
    // the very bytes the read parsed. A take-up compares those of the bytes before End, and a
    // further slice in turn, so that a change anywhere in what was read is found within a
    // bounded number of take-ups (see CanTakeUpRead).
    struct TDigest
    {
        qint64 From = 0;
        qint64 To = 0;
        std::uint64_t Value = 0;
    };
    std::vector<TDigest> Digests;
    // The digest of the file's first bytes (a header rewritten is read whole at once).
    TDigest HeadDigest;
    // Where the next slice compared starts.
    qint64 NextLook = 0;
    // How it was read: the format and the axis table's columns as one text, the encoding found
    // at its head and the code page its lines were decoded with (0: plain ASCII so far), and
    // the title line the graph took.
    QString Rule;
    std::int32_t Encoding = 0;
    int CodePage = 0;
    // The code page is that of a line after the file's first KiB, which is plain ASCII: the
    // encoding its head gave was revised there (the head still gives it, and no code page).
    bool Revised = false;
    // ISO-2022-JP: the escape state at End, where the next lines start.
    TIso2022JpState Shift;
    QString Title;
    // Where the read stood: the current block's name, the names met, the line step's count,
    // the values left out of blocks no row was kept for yet, and the rows offered so far.
    QString PreviousName;
    TNameSet SeenNames;
    std::int32_t StepCount = 0;
    QHash<QString, TLeftOutValues> LeftOut;
    qint64 Offered = 0;
    // The graph model as the read left it: its block rows and the current table's rows
    // (-1: there was no current table). Another count says the blocks changed meanwhile.
    int BlockRows = 0;
    qint64 CurrentRows = -1;
};

// The working state of one read, shared by the readers of every source type.
struct TReadState
{
    // What the read needs of the project, the model and the user, as its starter handed it in.
    TReadContext Context;
    TDataFileFormat* Format = nullptr;
    // The project's validity limit, taken once when the read starts: a row needs two values
    // below it.
    double Limit = 0;
    // The model's evaluator, for cells that hold an expression (the context's).
    TEvaluateEquation Evaluate = nullptr;
    // The cell texts this read has evaluated: a name column read as values repeats them.
    TEvaluatedTexts Evaluated;
    int Source = DataSources::File;
    TStream* Stream = nullptr;
    int FileIndex = -1;
    // The file read ("Clipboard" or "COPYDATAmessage" for the other sources).
    QString Path;
    QString MemberName;
    // The file name without folder and extension: the file part of every block's key.
    QString BaseName;
    // Block names started during this read (for books, during the current sheet).
    TNameSet SeenNames;
    QString PreviousName = QStringLiteral(" ");
    QString NewName;
    // The table that receives rows; none until the first block starts.
    TDoubleTbl* Table = nullptr;
    // Data columns of the axis table (its rows after the five calculated columns).
    int DataColumns = 0;
    // The row being built, in axis-table order; room for DataColumns + 1 values.
    std::vector<double> ValueBuffer;
    // Per data column: source column (delimited text, books) or first character (fixed
    // columns), and last character (fixed columns).
    std::vector<int> SourceColumns;
    std::vector<int> LastChars;
    int LargestSourceColumn = 0;
    // Rows carry block names (fixed columns: BlockMax >= BlockMin; others: csvBlockCol set).
    bool BlockNaming = false;
    // Per data column, how its cells are read when the column as a whole tells (its dates in
    // the other order, its times on one zone's clock); empty when every cell reads as written.
    std::vector<TColumnRule> ColumnRules;
    // Tables of this read's blocks left by a block switch and not yet recalculated (see
    // SwitchBlock); SettleTables does it, or the threads of a read in place once they have
    // written every row (TakeLeftTables).
    QSet<TDoubleTbl*> Unsettled;
    // The last names the read switched to, with their tables: names that take turns (a few
    // stations, a run of rows each) switch back to one of these without asking the graph
    // model again. Forgotten whenever the read forgets the names it met.
    struct TMetBlock
    {
        QString Name;
        TDoubleTbl* Table = nullptr;
        // Its table is among Unsettled already: leaving it again costs no look-up.
        bool Left = false;
    };
    std::array<TMetBlock, 16> MetBlocks;
    int NextMetBlock = 0;
    // The entry of the current table, -1 when there is none: names that take turns in a fixed
    // order find the next one in the entry after it.
    int CurrentMet = -1;
    void ForgetMetBlocks()
    {
        MetBlocks.fill({});
        CurrentMet = -1;
    }
    // The line step of this read: the format's, or the one a record count asks for.
    TLineStep LineStep;
    // The bytes of the source, for the bound of what its blocks may hold; -1 until asked.
    qint64 SourceBytes = -1;
    // Why a read that went through gave no row at all, when its reader can tell; said to the
    // user with the file's name.
    QString NoRow;
    // The source could not be read and its reader has said why: the read keeps what the
    // blocks held before it, as after a failure.
    bool GivenUp = false;
    // Values beyond the validity limit and numbers equal to a mark in rows the read left out,
    // per data column, by the block name of their row ("NULL_STRING" for none; empty without block names). They go to
    // their blocks' tables once the blocks of the read, or of a book's sheet, are all known
    // (SettleLeftOut).
    QHash<QString, TLeftOutValues> LeftOut;
    // A watched re-read of a file that only grew: where it takes up from (null: the whole
    // file is read). The read in place renews it for the next read (null: none can follow).
    std::shared_ptr<TReadResume> Resume;
    std::shared_ptr<TReadResume> Renewed;
    // A take-up: the rows each table it went on with held before it (null for any other
    // read, whose tables are all its own). Only those rows' extremes and calculated cells
    // stand; the rows after them are recalculated (SettleTable).
    const QHash<TDoubleTbl*, int>* TakenUpRows = nullptr;
};

// The most memory a read may fill with what its blocks hold beside their values: twice the
// size of the source or 256 MiB, whichever is larger. Values grow with the source's lines;
// a block does not: a file of short lines with a new name on each would otherwise fill
// memory many times its size. A read whose blocks would pass it is refused when the block
// that passes it is met. SetReadMemoryBound(0) restores the bound by size; the tests set a
// small one.
qint64 ReadMemoryBound(qint64 sourceBytes);
void SetReadMemoryBound(qint64 bytes);
// What a read makes the program hold for one block beside its values, the block's table
// having `columns` columns: its row in the block list (cell numbers into the grid's shared
// texts, its key and its name as read), the block's table and the row's hold of it, the
// block's node in the selection window's tree and view, and per column a word and its fill or a
// share of a record of the extremes. A block of one row of a ten-column table holds some 500
// bytes in the model and some 50 more in the tree and the view, one of three rows of seven
// columns some 460 beside its values; the charge covers both.
constexpr qint64 BlockHeldBytes(int columns)
{
    return 400 + 16 * static_cast<qint64>(columns < 0 ? 0 : columns);
}
// Why a read of `blocks` blocks is refused under `bound` for a source of `sourceBytes`.
QString BlockBoundText(qint64 blocks, qint64 bound, qint64 sourceBytes);

// Makes room in the single block of a read without block names for the rows that `candidates`
// lines or records can give under the line step, so a big block is laid out once.
void ReserveSingleBlock(TReadState& state, qint64 candidates);
// The same for the first block of a read with block names, when the read knows how many rows
// the whole source promises: most such files hold one name or a few long runs, and the first
// block is then laid out once rather than grown step by step. Untouched room costs address
// space only; the blocks after it are sized by the block before them (SwitchBlock).
void ReserveFirstBlock(TReadState& state, qint64 candidates);
// Makes room in `table` (none: nothing) for `rows` rows in all, when it has less (past 1 GiB a table
// grows as it fills). For a block that must grow while the read runs: sized for the rows it is
// due, it is laid out once or twice rather than grown by half again some thirty times, each
// time moving its cells. The rows a column carries to pages of its own are left in `moves`
// (TDoubleTbl::ReserveRows), for the thread that writes the next rows.
void ReserveDueRows(TDoubleTbl* table, qint64 rows, std::vector<TDoubleTbl::TCellsMove>& moves);

// The block switch every reader calls for each kept row while block naming is on. A name
// other than the previous one finishes the current table (recalculation), asks the graph
// model (`selection`, none: no table) for the new block's table (replaced afresh when the name is new to this
// read) and restarts the read's line step `lineStep`. Answers the table for the following rows. With
// recalcFinished off the caller recalculates the finished table itself, later.
TDoubleTbl* StartBlock(SelectionServices* selection, TDoubleTbl* table, QString& previousName,
                       const QString& newName, const QString& fileText, const QString& fileName,
                       const QString& sheetName, TNameSet& namesMet, TLineStep& lineStep,
                       bool recalcFinished = true);

// The block switch of a row of this read's file (not of a book sheet) named `rawName`: nothing
// when the trimmed name is the previous one, which is what StartBlock would decide, without
// making a string of it; else StartBlock with file and %FILE% BaseName and no sheet.
//
// A table left here is recalculated once, when the read ends (or before a block new to the
// read is registered, which may replace a table), not at every switch: rows of blocks that
// take turns line by line would otherwise recalculate their whole tables at every line.
void SwitchBlock(TReadState& state, QStringView rawName);
void SwitchBlock(TReadState& state, const QString& rawName);
// The block switch to a name the read switched to lately (one of its MetBlocks), the name as
// the switch takes it (trimmed, "NULL_STRING" for none): what SwitchBlock would do, without
// the graph model. False, and nothing done, for any other name.
bool SwitchToMetBlock(TReadState& state, QStringView name);
bool SwitchToMetBlock(TReadState& state, QLatin1StringView name);
// Whether a text and a name's Latin-1 bytes are the same characters, as QString's == tells,
// inline: names that take turns compare a short name a run, hundreds of thousands of times a read.
inline bool SameName(QStringView text, QLatin1StringView name)
{
    if (text.size() != name.size())
        return false;
    const char16_t* a = text.utf16();
    const char* b = name.data();
    for (qsizetype i = 0; i < name.size(); ++i)
        if (a[i] != static_cast<unsigned char>(b[i]))
            return false;
    return true;
}
// The same in two steps, for a reader that switches between names met lately many times in a
// row: the entry of MetBlocks that holds the name (-1: none), searched as SwitchToMetBlock
// searches it; and the switch to that entry but for PreviousName, which the caller sets from
// the entry (NameMetBlock) before anything reads it, once after many such switches rather
// than at each.
int FindMetBlock(const TReadState& state, QStringView name);
int FindMetBlock(const TReadState& state, QLatin1StringView name);
void EnterMetBlock(TReadState& state, int at);
// PreviousName set from the current entry of MetBlocks, when there is one.
void NameMetBlock(TReadState& state);

// The first row of `table` this read gave: 0 but for a table a take-up went on with.
int FirstRowOfRead(const TReadState& state, const TDoubleTbl* table);
// Recalculates a table the read filled: the rows it gave, or the whole table when they are all
// its rows. Nothing without a table.
void SettleTable(const TReadState& state, TDoubleTbl* table);
// Recalculates the tables SwitchBlock left, the current table among them, and forgets them.
void SettleTables(TReadState& state);
// A table left to be recalculated from its first row of the read on (RecalcFrom).
struct TLeftTable
{
    TDoubleTbl* Table = nullptr;
    int From = 0;
};
// The tables SwitchBlock left, but for the current one, taken off the tables SettleTables
// recalculates: the caller recalculates each (RecalcFrom) once its rows are all written. The
// tables are apart from each other and from the graph model, which the read leaves as it is
// while it runs, so several threads may do it, a table each.
std::vector<TLeftTable> TakeLeftTables(TReadState& state);

// Whether any of the n values of a row left out is one the drawing counts: beyond the limit
// (IsBeyondLimit) or a file's number equal to a mark (IsFileMark).
bool AnyToCount(const double* values, int n, double limit);

// Adds the values of a row left out that the drawing counts, among the n values, to `counts`.
void CountLeftOutRow(TLeftOutValues& counts, const double* values, int n, double limit);

// Counts the values of a row left out among state.DataColumns for block `key`.
void NoteLeftOutValues(TReadState& state, const double* values, const QString& key);

// A row the read leaves out, fewer than two of its values valid: the values among its
// state.DataColumns that are beyond the limit or equal to a mark are noted for the block
// `name` gives (the row's name as the block switch would take it; not asked for without block
// names). A row without such a value costs the scan of its values and no more.
template <typename Name> void NoteLeftOutRow(TReadState& state, const double* values, Name&& name)
{
    if (AnyToCount(values, state.DataColumns, state.Limit))
        NoteLeftOutValues(state, values, state.BlockNaming ? NullStringIfEmpty(name()) : QString());
}
// Adds counts of values left out to those of block `key`.
void NoteLeftOutCounts(TReadState& state, const QString& key, const TLeftOutValues& counts);

// Hands the values noted by NoteLeftOutRow to the tables of their blocks: without block
// names the current table, else the block of that name when a row of it was kept (this read,
// or this sheet of a book: `fileText` and `sheetName` as the block was registered with). A
// block no row was kept for has no table and shows nothing; its values go with the read.
// With `unplaced`, the values of blocks without a table go there instead, for a later read
// that may meet a row of them.
void SettleLeftOut(TReadState& state, const QString& fileText, const QString& sheetName,
                   QHash<QString, TLeftOutValues>* unplaced = nullptr);
