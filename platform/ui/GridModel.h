#pragma once

#include "platform/gfx/GraphicsTypes.h"
#include "platform/ui/GridTypes.h"
#include "platform/ui/RowObject.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TStringList;

// Whoever shows a table hears of its changes here, once an operation (a bulk one reports once,
// not per cell). Reports come after the table changed. A table without listeners pays nothing
// but the test for them.
class TTableListener
{
public:
    virtual ~TTableListener();
    // Texts of a range of cells changed (objects need no repaint of their own).
    virtual void TableCellsChanged(const TGridRect& cells) = 0;
    // The row or column count changed (rows and columns added or dropped at the end).
    virtual void TableSizeChanged(int oldColCount, int oldRowCount) = 0;
    // The fixed row or column count changed.
    virtual void TableFixedChanged() = 0;
    virtual void TableRowMoved(int fromIndex, int toIndex) = 0;
    virtual void TableColumnMoved(int fromIndex, int toIndex) = 0;
    // Column `col` went; the columns after it moved left one (the count change follows).
    virtual void TableColumnDeleted(int col) = 0;
    // Rows went: entry i is the new index of old row i, -1 for a row that went. The count
    // change is reported after it.
    virtual void TableRowsDeleted(const std::vector<int>& newIndex) = 0;
    // Row i holds what row order[i] held.
    virtual void TableRowsPermuted(const std::vector<int>& order) = 0;
    virtual void TableRowsExchanged(int row1, int row2) = 0;
    // An empty row came in at `row` (the count change was reported before).
    virtual void TableRowInserted(int row) = 0;
    // The table is being destroyed: forget it.
    virtual void TableGoing() = 0;
};

// Where a row is after a report, as whoever keeps a current row places it: a moved row goes
// along and the rows between close up or make room; a row that was deleted becomes the row now
// in its place.
int RowAfterMove(int row, int fromIndex, int toIndex);
int RowAfterDeletion(int row, const std::vector<int>& newIndex);
int RowAfterPermutation(int row, const std::vector<int>& order);

// A text given as two texts: a lead and a part that follows it, the part between two marks
// ("weather", '(', "S1", ')' make "weather(S1)"; a mark of 0 is none). A table keeps such a
// text as its two texts, each held once: the cells of many texts that share a lead (a data
// file's name before each of its blocks' names) hold the lead's characters once, not once
// a cell.
struct TJoinedText
{
    QString Lead;
    char16_t Open = 0;
    QString Part;
    char16_t Close = 0;
    QString ToString() const;
};

// The texts of a table, each distinct text once, by a number that its cells hold: most tables
// repeat a few texts down their columns (a style in every row of a block list, the same
// numbers in a long data table), and a cell then costs its number, not a text of its own. A
// text held as joined keeps its lead and part as texts of their own and is made whole when
// read; it is the same text as a plain one of the same characters, whichever came first.
// Number 0 is the empty text, held by every empty cell and never let go.
class TTextPool
{
public:
    using TId = std::uint32_t;
    TTextPool();
    ~TTextPool();
    TTextPool(const TTextPool&) = delete;
    TTextPool& operator=(const TTextPool&) = delete;

    QString Text(TId id) const
    {
        const TChunk& chunk = *m_chunks[id >> ChunkBits];
        return chunk.IsJoined(id & ChunkMask) ? JoinedText(id) : chunk.Entries[id & ChunkMask].Text;
    }
    // The number of a text with one more holder; an entry is made for a text not held yet.
    TId Hold(const QString& text);
    TId Hold(const TJoinedText& text);
    // The first `units` UTF-16 units of a text (the whole text when it is no longer), never
    // half a surrogate pair; a joined text's start is made without making it whole.
    QString TextStart(TId id, qsizetype units) const;
    // The lead and part of a text held as joined; false for a plain one.
    bool Joined(TId id, TJoinedText& out) const;
    // One holder fewer; the text goes with its last one.
    void Release(TId id);
    // The number of a text held now, NoId for one that no cell holds.
    TId Find(const QString& text) const;
    TId Find(const TJoinedText& text) const;
    // One more than the highest number handed out so far.
    TId IdCount() const { return m_next; }
    // How many distinct texts are held (the leads and parts of joined ones among them), the
    // empty one aside.
    std::size_t Count() const { return m_used; }
    static constexpr TId NoId = 0xFFFFFFFFu;

private:
    static constexpr int ChunkBits = 6;
    static constexpr TId ChunkMask = (TId(1) << ChunkBits) - 1;
    // How a joined text is made: its lead's and part's numbers (plain texts both) and marks.
    struct TJoin
    {
        TId Lead;
        TId Part;
        char16_t Open;
        char16_t Close;
    };
    // Texts sit in chunks that never move, so a text keeps its place while the pool grows. An
    // entry holds a plain text or, in the same room, how a joined one is made: a block list of
    // a million names holds two joined texts a row.
    struct TChunk
    {
        union TEntry {
            TEntry() : Text() {}
            ~TEntry() {}
            QString Text;
            TJoin Join;
        };
        TChunk() = default;
        ~TChunk();
        TChunk(const TChunk&) = delete;
        TChunk& operator=(const TChunk&) = delete;
        bool IsJoined(TId slot) const { return ((Joined >> slot) & 1U) != 0; }
        TEntry Entries[std::size_t(1) << ChunkBits];
        std::uint32_t Holders[std::size_t(1) << ChunkBits] = {};
        // One bit an entry, set where it holds a join.
        std::uint64_t Joined = 0;
    };
    // A text as the pieces it is read from, in a row: a plain text is one piece.
    struct TPieces
    {
        QStringView Piece[4];
        int Count = 0;
        qsizetype Size() const;
    };
    static std::size_t HashOf(const TPieces& pieces);
    static bool SamePieces(const TPieces& a, const TPieces& b);
    TPieces PiecesOf(TId id) const;
    static TPieces PiecesOf(const TJoinedText& text);
    const TJoin* JoinOf(TId id) const
    {
        const TChunk& chunk = *m_chunks[id >> ChunkBits];
        return chunk.IsJoined(id & ChunkMask) ? &chunk.Entries[id & ChunkMask].Join : nullptr;
    }
    // The text of an entry known to be plain.
    const QString& PlainText(TId id) const { return m_chunks[id >> ChunkBits]->Entries[id & ChunkMask].Text; }
    QString JoinedText(TId id) const;
    // The number of the text the pieces make with one more holder, NoId when none holds it.
    TId HoldHeld(const TPieces& pieces, std::size_t hash);
    // A fresh entry for a text of that hash, with one holder and no text yet.
    TId NewEntry(std::size_t hash);
    std::uint32_t& Holders(TId id) { return m_chunks[id >> ChunkBits]->Holders[id & ChunkMask]; }
    // The look-up by text: an open table of numbers, probed in a line from the text's hash.
    static constexpr TId FreeSlot = 0xFFFFFFFFu;
    static constexpr TId GoneSlot = 0xFFFFFFFEu;
    std::size_t SlotOf(const TPieces& text, std::size_t hash) const;
    // Eight bits of a text's hash beside its slot, above those that pick the slot in all but
    // huge tables: most slots on a line of probes are told apart by them, without a look at
    // their texts.
    static std::uint8_t Tag(std::size_t hash) { return static_cast<std::uint8_t>(hash >> 24); }
    void Rehash(std::size_t size);
    std::vector<std::unique_ptr<TChunk>> m_chunks;
    std::vector<TId> m_freeIds;
    std::vector<TId> m_slots;
    std::vector<std::uint8_t> m_tags;
    std::size_t m_used = 0;
    std::size_t m_gone = 0;
    // The last long joined texts made whole, kept for their next readers: a block name of
    // megabytes is read at every paint of its cell and every page, as its shown name and its key
    // (two texts), and each would copy it again. Readers may be several at once; the lock is
    // taken for long texts only.
    static constexpr qsizetype KeptJoinedSize = 4096;
    struct TKeptJoined
    {
        TId Id = NoId;
        QString Text;
    };
    mutable QMutex m_keptMutex;
    mutable TKeptJoined m_kept[2]; // the one read last first
    TId m_next = 1;
};

// The text numbers of a table's cells, row by row in one block. A long table's block lies in
// pages of its own, which grow by being remapped, not copied: a block list that a read of a
// million names grows a row at a time would otherwise hold its old cells beside the new ones
// at every step, twice the list at the top of the read. Fresh numbers are 0, the empty text.
class TTextIdBlock
{
public:
    using TId = TTextPool::TId;
    TTextIdBlock() = default;
    explicit TTextIdBlock(std::size_t count) { resize(count); }
    ~TTextIdBlock();
    TTextIdBlock(const TTextIdBlock&) = delete;
    TTextIdBlock& operator=(const TTextIdBlock&) = delete;

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    TId* begin() { return m_data; }
    TId* end() { return m_data + m_size; }
    TId& operator[](std::size_t i) { return m_data[i]; }
    const TId& operator[](std::size_t i) const { return m_data[i]; }
    // Room for `count` numbers in all; never less than there is.
    void reserve(std::size_t count);
    void resize(std::size_t count);
    void erase(TId* first, TId* last);
    void swap(TTextIdBlock& other) noexcept;

private:
    TId* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    bool m_mapped = false;
};

// A string table: the cell texts and row objects, the row and column counts and how many of
// them are fixed (header rows and columns), the look-ups by column and the row and column
// operations. It knows nothing of how it is shown: views (TStringGridView) lay themselves over
// it and hear of its changes, as many as like, and it may outlive all of them.
//
// Counts never drop below the fixed counts + 1, so every table keeps one scrollable row and
// column. Positions outside the table read as empty cells and writes to them are ignored.
class TStringGridModel
{
public:
    TStringGridModel();
    ~TStringGridModel();
    TStringGridModel(const TStringGridModel&) = delete;
    TStringGridModel& operator=(const TStringGridModel&) = delete;

    // Hearing of a table's changes changes nothing in it: a read-only table has listeners too.
    void AddListener(TTableListener* listener) const;
    void RemoveListener(TTableListener* listener) const;

    int RowCount() const { return m_rowCount; }
    // A value not above FixedRows becomes FixedRows + 1. Rows are added or dropped at the end;
    // the objects of dropped rows are freed. A count that would take the table beyond 50
    // million cells is cut to fit.
    void SetRowCount(int value);
    int ColCount() const { return m_colCount; }
    void SetColCount(int value);
    int FixedRows() const { return m_fixedRows; }
    // A fixed count that would leave no scrollable row adds a row.
    void SetFixedRows(int value);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int value);

    // A cell's text (a copy that shares the table's characters, but for a joined text, which
    // is made whole here).
    QString Cells(int col, int row) const
    {
        if (row < 0 || row >= m_rowCount || col < 0 || col >= m_colCount)
            return QString();
        return m_pool.Text(m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_colCount) + static_cast<size_t>(col)]);
    }
    // The start of a cell's text, as TTextPool::TextStart: what a cell of a text of megabytes
    // shows is made without the whole text.
    QString CellStart(int col, int row, qsizetype units) const
    {
        if (row < 0 || row >= m_rowCount || col < 0 || col >= m_colCount)
            return QString();
        return m_pool.TextStart(
            m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_colCount) + static_cast<size_t>(col)], units);
    }
    // How many distinct non-empty texts the table holds (the leads and parts of joined texts
    // among them).
    std::size_t DistinctTexts() const { return m_pool.Count(); }
    void SetCells(int col, int row, const QString& text);
    // Writes a text kept as its lead and part; it reads as the whole text does.
    void SetCells(int col, int row, const TJoinedText& text);
    // Writes the text of another table's cell as that table keeps it (a joined text stays
    // joined).
    void CopyCell(int col, int row, const TStringGridModel& from, int fromCol, int fromRow);
    // The object a row holds, nullptr for none or a row outside the table; the typed form
    // answers nullptr also for an object of another type.
    TRowObject* RowObject(int row) const;
    template <class T>
    T* RowObject(int row) const
    {
        return dynamic_cast<T*>(RowObject(row));
    }
    // Gives a row its object, freeing the one it held; an object for a row outside the table
    // is freed at once.
    void SetRowObject(int row, std::unique_ptr<TRowObject> object);
    // Hands a row's object to the caller; the row holds none afterwards.
    std::unique_ptr<TRowObject> TakeRowObject(int row);
    // A copy of one row (column) as a list of texts; setting writes the list's entries from
    // column (row) 0 and leaves cells beyond the list (and the row objects) as they are.
    TStringList Rows(int row) const;
    void SetRows(int row, const TStringList& list);
    TStringList Cols(int col) const;
    void SetCols(int col, const TStringList& list);
    // The texts of one row from column 0 on, one entry a column (empty ones for a row outside
    // the table): the plain form the tables' row readers take.
    QStringList RowCells(int row) const;
    // Empties the texts of a whole row and frees its object.
    void ClearRowCells(int row);
    // The first row from `fromRow` on whose cell in column `col` is `text`, -1 for none. The
    // table keeps a hash of the column searched last, in step with every change of its cells
    // and rows, so a long table looked up row after row (a block per line of a data file) is
    // not scanned at every look-up. An empty text is looked for by a scan.
    int FindInColumn(int col, const QString& text, int fromRow = 0) const;
    // The same for a text given as a lead and a part, found without making it whole.
    int FindInColumn(int col, const TJoinedText& text, int fromRow = 0) const;

    // Moves a row (column) with its cells and object to another index.
    void MoveRow(int fromIndex, int toIndex);
    void MoveColumn(int fromIndex, int toIndex);
    // Removes a row (column) when the table keeps a scrollable one afterwards.
    void DeleteRow(int row);
    void DeleteColumn(int col);
    // Removes every row from `firstRow` on for which `drop` answers true, in one pass: the rows
    // kept move up in their order with their cells and objects. Rows that would leave the
    // table without a scrollable one stay (the last ones asked for). Answers how many rows
    // went.
    int DeleteRows(int firstRow, const std::function<bool(int row)>& drop);
    // Swaps two rows: their texts from column fromCol on and their objects (an object belongs
    // to the row's data, so it goes along also when leading columns stay).
    void ExchangeRows(int row1, int row2, int fromCol = 0);
    // Reorders the rows at once: row i receives what row order[i] held (texts from column
    // fromCol on, and the object), for every row of the table. An order that is not a
    // permutation of all rows changes nothing and answers false.
    bool PermuteRows(const std::vector<int>& order, int fromCol = 0);
    // Adds an empty row without object at `row`; the rows from there on move down one with
    // their objects. False when the table cannot grow or the row lies outside 0..RowCount().
    bool InsertBlankRow(int row);

private:
    // Index of a cell in the storage, -1 outside the table.
    std::ptrdiff_t CellIndex(int col, int row) const;
    void ReshapeColumns(int oldCount, int newCount);
    void CellsChanged(const TGridRect& cells)
    {
        if (!m_listeners.empty())
            TellCellsChanged(cells);
    }
    void TellCellsChanged(const TGridRect& cells);
    // Ends a deletion: tells where the rows went (newIndex is empty without listeners) and cuts
    // the count to the rows kept.
    void RowsDropped(int remaining, const std::vector<int>& newIndex);
    template <class F> void Tell(F&& f)
    {
        // By index: a listener may change the table (and so report again) while it is told.
        for (size_t i = 0; i < m_listeners.size(); ++i)
            f(*m_listeners[i]);
    }
    // Writes a cell's text number: the new text is held before the old one is let go, so a
    // text handed in from the table itself stays good.
    void StoreCell(std::size_t index, const QString& text) { StoreId(index, m_pool.Hold(text)); }
    void StoreId(std::size_t index, TTextPool::TId id);
    void ReleaseCell(std::size_t index)
    {
        m_pool.Release(m_cells[index]);
        m_cells[index] = 0;
    }
    // The look-up index of FindInColumn: for each text number of the column its first row
    // and how many rows hold it. Dropped by changes it cannot follow cheaply (rows moved or
    // deleted in the middle, columns changed) and built again by the next look-up.
    struct TKeyEntry
    {
        int FirstRow = 0;
        int Count = 0;
    };
    void BuildKeyIndex() const;
    int FindIdInColumn(int col, TTextPool::TId id, int fromRow) const;
    void DropKeyIndex();
    void KeyAdded(TTextPool::TId id, int row);
    void KeyRemoved(TTextPool::TId id, int row);
    void KeyChanged(int col, int row, TTextPool::TId id);

    TTextPool m_pool;
    // The text numbers of all cells row by row in one block: a long table costs one
    // allocation, not one per row. Row objects sit in a list made only when the first object
    // is set (then one entry a row), so tables of plain text do not pay for them.
    TTextIdBlock m_cells;
    std::vector<std::unique_ptr<TRowObject>> m_rowObjects;
    mutable std::vector<TTableListener*> m_listeners;
    int m_rowCount = 5;
    int m_colCount = 5;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    mutable int m_keyCol = -1;
    mutable bool m_keyIndexValid = false;
    mutable std::vector<TKeyEntry> m_keyIndex;
};

// The current row a document keeps of one of its tables, apart from any window that shows the
// table: it stays within the scrollable rows and goes with its row through the table's row
// operations, as a view's current row does.
class TTableRowCursor : public TTableListener
{
public:
    explicit TTableRowCursor(const TStringGridModel& table);
    ~TTableRowCursor() override;
    TTableRowCursor(const TTableRowCursor&) = delete;
    TTableRowCursor& operator=(const TTableRowCursor&) = delete;

    int Row() const { return m_row; }
    // Clamped to the scrollable rows.
    void SetRow(int row);

    void TableCellsChanged(const TGridRect&) override {}
    void TableSizeChanged(int, int) override { Clamp(); }
    void TableFixedChanged() override { Clamp(); }
    void TableRowMoved(int fromIndex, int toIndex) override
    {
        m_row = RowAfterMove(m_row, fromIndex, toIndex);
    }
    void TableColumnMoved(int, int) override {}
    void TableColumnDeleted(int) override {}
    void TableRowsDeleted(const std::vector<int>& newIndex) override;
    void TableRowsPermuted(const std::vector<int>& order) override
    {
        m_row = RowAfterPermutation(m_row, order);
    }
    void TableRowsExchanged(int, int) override {}
    void TableRowInserted(int row) override;
    void TableGoing() override { m_table = nullptr; }

private:
    void Clamp();
    const TStringGridModel* m_table;
    int m_row = 1;
};

// Passes each row move of a table on once, whoever moved the row (the document's own command
// or a view's drag): the one place a document hears that the order of its rows changed.
class TTableRowMoves : public TTableListener
{
public:
    using TMoved = std::function<void(int fromIndex, int toIndex)>;
    TTableRowMoves(const TStringGridModel& table, TMoved moved);
    ~TTableRowMoves() override;
    TTableRowMoves(const TTableRowMoves&) = delete;
    TTableRowMoves& operator=(const TTableRowMoves&) = delete;

    void TableCellsChanged(const TGridRect&) override {}
    void TableSizeChanged(int, int) override {}
    void TableFixedChanged() override {}
    void TableRowMoved(int fromIndex, int toIndex) override
    {
        if (m_moved)
            m_moved(fromIndex, toIndex);
    }
    void TableColumnMoved(int, int) override {}
    void TableColumnDeleted(int) override {}
    void TableRowsDeleted(const std::vector<int>&) override {}
    void TableRowsPermuted(const std::vector<int>&) override {}
    void TableRowsExchanged(int, int) override {}
    void TableRowInserted(int) override {}
    void TableGoing() override { m_table = nullptr; }

private:
    const TStringGridModel* m_table;
    TMoved m_moved;
};
