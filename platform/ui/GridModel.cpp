#include "platform/ui/GridModel.h"

#include "platform/rtl/StringList.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>
#include <type_traits>

namespace {

// The most cells a grid holds. A pasted text with a million fields in a long table would
// otherwise ask for more memory than any machine has; such a count is cut to what fits.
constexpr long long kMaxCells = 50'000'000;

int CapCount(int value, int other)
{
    const long long most = std::max(1LL, kMaxCells / std::max(1, other));
    return static_cast<int>(std::min<long long>(value, most));
}

// Blocks from this size on get pages of their own. A block list that grows a row at a time
// passes it at some three thousand rows: below it the heap's realloc copies the block at every
// step, above it the pages are remapped, not copied.
constexpr std::size_t kBigBlock = std::size_t(256) << 10;

std::size_t PageRounded(std::size_t bytes)
{
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

void AdviseHugePages(void* p, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    // A long table is filled once, and on small pages most of that time goes into the first
    // touch of each page.
    madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace

TTextIdBlock::~TTextIdBlock()
{
    if (m_mapped)
        munmap(m_data, PageRounded(m_capacity * sizeof(TId)));
    else
        std::free(m_data);
}

void TTextIdBlock::reserve(std::size_t count)
{
    if (count <= m_capacity)
        return;
    const std::size_t bytes = count * sizeof(TId);
    void* p = nullptr;
    if (bytes < kBigBlock) {
        p = std::realloc(m_data, bytes);
        if (p == nullptr)
            throw std::bad_alloc();
    } else if (m_mapped) {
        p = mremap(m_data, PageRounded(m_capacity * sizeof(TId)), PageRounded(bytes), MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        AdviseHugePages(p, PageRounded(bytes));
    } else {
        p = mmap(nullptr, PageRounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        AdviseHugePages(p, PageRounded(bytes));
        if (m_size > 0)
            std::memcpy(p, m_data, m_size * sizeof(TId));
        std::free(m_data);
        m_mapped = true;
    }
    m_data = static_cast<TId*>(p);
    m_capacity = count;
}

void TTextIdBlock::resize(std::size_t count)
{
    reserve(count);
    if (count > m_size)
        std::memset(m_data + m_size, 0, (count - m_size) * sizeof(TId));
    m_size = count;
}

void TTextIdBlock::erase(TId* first, TId* last)
{
    std::memmove(first, last, static_cast<std::size_t>(end() - last) * sizeof(TId));
    m_size -= static_cast<std::size_t>(last - first);
}

void TTextIdBlock::swap(TTextIdBlock& other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_mapped, other.m_mapped);
}

QString TJoinedText::ToString() const
{
    QString s;
    s.reserve(Lead.size() + Part.size() + 2);
    s += Lead;
    if (Open != 0)
        s += QChar(Open);
    s += Part;
    if (Close != 0)
        s += QChar(Close);
    return s;
}

TTextPool::TTextPool()
{
    // Number 0, the empty text, is there from the start.
    m_chunks.push_back(std::make_unique<TChunk>());
}

TTextPool::~TTextPool() = default;

TTextPool::TChunk::~TChunk()
{
    for (TId i = 0; i <= ChunkMask; ++i)
        if (!IsJoined(i))
            Entries[i].Text.~QString();
}

qsizetype TTextPool::TPieces::Size() const
{
    qsizetype n = 0;
    for (int i = 0; i < Count; ++i)
        n += Piece[i].size();
    return n;
}

std::size_t TTextPool::HashOf(const TPieces& pieces)
{
    // A hash over the characters, whatever pieces they come in, so that a joined text and a
    // plain one of the same characters meet on the same line of probes. Four chains take the
    // characters in turn by their place in the whole text, so that a text of megabytes is
    // hashed four characters at a time rather than waiting on one multiplication a character.
    constexpr std::uint64_t Prime = 0x100000001b3ULL;
    std::uint64_t lane[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9ce484222325cbf2ULL,
                             0x2325cbf29ce48422ULL};
    std::size_t at = 0; // the place of the next character in the whole text
    for (int i = 0; i < pieces.Count; ++i) {
        const char16_t* c = pieces.Piece[i].utf16();
        const std::size_t n = static_cast<std::size_t>(pieces.Piece[i].size());
        std::size_t k = 0;
        for (; k < n && (at + k) % 4 != 0; ++k)
            lane[(at + k) % 4] = (lane[(at + k) % 4] ^ c[k]) * Prime;
        for (; k + 4 <= n; k += 4) {
            lane[0] = (lane[0] ^ c[k]) * Prime;
            lane[1] = (lane[1] ^ c[k + 1]) * Prime;
            lane[2] = (lane[2] ^ c[k + 2]) * Prime;
            lane[3] = (lane[3] ^ c[k + 3]) * Prime;
        }
        for (; k < n; ++k)
            lane[(at + k) % 4] = (lane[(at + k) % 4] ^ c[k]) * Prime;
        at += n;
    }
    std::uint64_t h = lane[0];
    for (int l = 1; l < 4; ++l)
        h = (h ^ (lane[l] + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2))) * Prime;
    h ^= static_cast<std::uint64_t>(at);
    // The slot is picked by the low bits and the tag by those above: mixed, every character
    // counts in both.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

bool TTextPool::SamePieces(const TPieces& a, const TPieces& b)
{
    if (a.Count == 1 && b.Count == 1)
        return a.Piece[0] == b.Piece[0];
    if (a.Size() != b.Size())
        return false;
    int ia = 0, ib = 0;
    qsizetype oa = 0, ob = 0;
    for (;;) {
        while (ia < a.Count && oa == a.Piece[ia].size()) {
            ++ia;
            oa = 0;
        }
        while (ib < b.Count && ob == b.Piece[ib].size()) {
            ++ib;
            ob = 0;
        }
        if (ia == a.Count || ib == b.Count)
            return ia == a.Count && ib == b.Count;
        const qsizetype n = std::min(a.Piece[ia].size() - oa, b.Piece[ib].size() - ob);
        if (a.Piece[ia].mid(oa, n) != b.Piece[ib].mid(ob, n))
            return false;
        oa += n;
        ob += n;
    }
}

TTextPool::TPieces TTextPool::PiecesOf(TId id) const
{
    TPieces p;
    const TJoin* join = JoinOf(id);
    if (join == nullptr) {
        p.Piece[p.Count++] = PlainText(id);
        return p;
    }
    // A joined text's lead and part are plain texts (Hold(TJoinedText) sees to it).
    p.Piece[p.Count++] = PlainText(join->Lead);
    if (join->Open != 0)
        p.Piece[p.Count++] = QStringView(&join->Open, 1);
    p.Piece[p.Count++] = PlainText(join->Part);
    if (join->Close != 0)
        p.Piece[p.Count++] = QStringView(&join->Close, 1);
    return p;
}

TTextPool::TPieces TTextPool::PiecesOf(const TJoinedText& text)
{
    TPieces p;
    p.Piece[p.Count++] = text.Lead;
    if (text.Open != 0)
        p.Piece[p.Count++] = QStringView(&text.Open, 1);
    p.Piece[p.Count++] = text.Part;
    if (text.Close != 0)
        p.Piece[p.Count++] = QStringView(&text.Close, 1);
    return p;
}

QString TTextPool::JoinedText(TId id) const
{
    const TPieces p = PiecesOf(id);
    const qsizetype size = p.Size();
    const bool keep = size >= KeptJoinedSize;
    if (keep) {
        const QMutexLocker lock(&m_keptMutex);
        if (m_kept[0].Id == id)
            return m_kept[0].Text;
        if (m_kept[1].Id == id) {
            std::swap(m_kept[0], m_kept[1]);
            return m_kept[0].Text;
        }
    }
    QString s;
    s.reserve(size);
    for (int i = 0; i < p.Count; ++i)
        s += p.Piece[i];
    if (keep) {
        const QMutexLocker lock(&m_keptMutex);
        m_kept[1] = std::move(m_kept[0]);
        m_kept[0] = TKeptJoined{id, s};
    }
    return s;
}

QString TTextPool::TextStart(TId id, qsizetype units) const
{
    const TPieces p = PiecesOf(id);
    if (p.Size() <= units)
        return Text(id);
    // Not in the middle of a pair: the start ends before its high half.
    qsizetype end = std::max<qsizetype>(units, 0);
    QString s;
    s.reserve(end);
    for (int i = 0; i < p.Count && s.size() < end; ++i)
        s += p.Piece[i].first(std::min(p.Piece[i].size(), end - s.size()));
    if (!s.isEmpty() && s.back().isHighSurrogate())
        s.chop(1);
    return s;
}

bool TTextPool::Joined(TId id, TJoinedText& out) const
{
    const TJoin* join = JoinOf(id);
    if (join == nullptr)
        return false;
    out.Lead = PlainText(join->Lead);
    out.Part = PlainText(join->Part);
    out.Open = join->Open;
    out.Close = join->Close;
    return true;
}

std::size_t TTextPool::SlotOf(const TPieces& text, std::size_t hash) const
{
    // The slot that holds the text, else the first free one on its line (a slot of a text that
    // went is passed over: the text may sit further on).
    const std::size_t mask = m_slots.size() - 1;
    const std::uint8_t tag = Tag(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const TId id = m_slots[i];
        if (id == FreeSlot || (m_tags[i] == tag && id != GoneSlot && SamePieces(PiecesOf(id), text)))
            return i;
    }
}

void TTextPool::Rehash(std::size_t size)
{
    std::vector<TId> old(size, FreeSlot);
    old.swap(m_slots);
    m_tags.assign(size, 0);
    m_gone = 0;
    const std::size_t mask = m_slots.size() - 1;
    for (const TId id : old) {
        if (id == FreeSlot || id == GoneSlot)
            continue;
        const std::size_t hash = HashOf(PiecesOf(id));
        std::size_t i = hash & mask;
        while (m_slots[i] != FreeSlot)
            i = (i + 1) & mask;
        m_slots[i] = id;
        m_tags[i] = Tag(hash);
    }
}

TTextPool::TId TTextPool::Find(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    if (m_slots.empty())
        return NoId;
    TPieces p;
    p.Piece[p.Count++] = text;
    const TId id = m_slots[SlotOf(p, HashOf(p))];
    return id == FreeSlot ? NoId : id;
}

TTextPool::TId TTextPool::Find(const TJoinedText& text) const
{
    const TPieces p = PiecesOf(text);
    if (p.Size() == 0)
        return 0;
    if (m_slots.empty())
        return NoId;
    const TId id = m_slots[SlotOf(p, HashOf(p))];
    return id == FreeSlot ? NoId : id;
}

TTextPool::TId TTextPool::HoldHeld(const TPieces& pieces, std::size_t hash)
{
    if (m_slots.empty())
        return NoId;
    const TId id = m_slots[SlotOf(pieces, hash)];
    if (id == FreeSlot)
        return NoId;
    ++Holders(id);
    return id;
}

TTextPool::TId TTextPool::NewEntry(std::size_t hash)
{
    // At most four slots in five taken (texts that went count), at most half after growing: the
    // tags tell most slots on a line of probes apart without a look at their texts, so a full
    // table costs a few bytes a text and a line stays cheap.
    if ((m_used + m_gone + 1) * 5 > m_slots.size() * 4)
        Rehash(std::max<std::size_t>(16, std::bit_ceil((m_used + 1) * 2)));
    TId id;
    if (!m_freeIds.empty()) {
        id = m_freeIds.back();
        m_freeIds.pop_back();
    } else {
        id = m_next++;
        if ((id >> ChunkBits) >= m_chunks.size())
            m_chunks.push_back(std::make_unique<TChunk>());
    }
    Holders(id) = 1;
    // The first slot of the line that is free or held a text that went.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i] != FreeSlot && m_slots[i] != GoneSlot)
        i = (i + 1) & mask;
    if (m_slots[i] == GoneSlot)
        --m_gone;
    m_slots[i] = id;
    m_tags[i] = Tag(hash);
    ++m_used;
    return id;
}

TTextPool::TId TTextPool::Hold(const QString& text)
{
    if (text.isEmpty())
        return 0;
    TPieces p;
    p.Piece[p.Count++] = text;
    const std::size_t hash = HashOf(p);
    if (const TId held = HoldHeld(p, hash); held != NoId)
        return held;
    const TId id = NewEntry(hash);
    // A text built by appending carries room to grow in; a table keeps its texts long, so it
    // keeps a text without that room.
    m_chunks[id >> ChunkBits]->Entries[id & ChunkMask].Text =
        text.capacity() > text.size() + 8 ? QString(text.constData(), text.size()) : text;
    return id;
}

TTextPool::TId TTextPool::Hold(const TJoinedText& text)
{
    if (text.Open == 0 && text.Close == 0) {
        if (text.Lead.isEmpty())
            return Hold(text.Part);
        if (text.Part.isEmpty())
            return Hold(text.Lead);
    }
    const TPieces p = PiecesOf(text);
    const std::size_t hash = HashOf(p);
    if (const TId held = HoldHeld(p, hash); held != NoId)
        return held;
    const TId lead = Hold(text.Lead);
    const TId part = Hold(text.Part);
    if (JoinOf(lead) != nullptr || JoinOf(part) != nullptr) {
        // A lead or part that is itself held joined (the same characters as another cell's
        // joined text): this text is kept whole rather than as a join of joins.
        Release(lead);
        Release(part);
        return Hold(text.ToString());
    }
    const TId id = NewEntry(hash);
    TChunk& chunk = *m_chunks[id >> ChunkBits];
    TChunk::TEntry& entry = chunk.Entries[id & ChunkMask];
    entry.Text.~QString();
    new (&entry.Join) TJoin{lead, part, text.Open, text.Close};
    chunk.Joined |= std::uint64_t(1) << (id & ChunkMask);
    return id;
}

void TTextPool::Release(TId id)
{
    if (id == 0 || --Holders(id) > 0)
        return;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = HashOf(PiecesOf(id)) & mask;
    while (m_slots[i] != id)
        i = (i + 1) & mask;
    m_slots[i] = GoneSlot;
    ++m_gone;
    --m_used;
    TChunk& chunk = *m_chunks[id >> ChunkBits];
    m_freeIds.push_back(id);
    TChunk::TEntry& entry = chunk.Entries[id & ChunkMask];
    if (!chunk.IsJoined(id & ChunkMask)) {
        entry.Text = QString();
        return;
    }
    // The entry goes back to an empty plain text before its parts are let go; its number may
    // come back for another text.
    {
        const QMutexLocker lock(&m_keptMutex);
        for (TKeptJoined& kept : m_kept)
            if (kept.Id == id)
                kept = TKeptJoined();
    }
    const TJoin join = entry.Join;
    new (&entry.Text) QString();
    chunk.Joined &= ~(std::uint64_t(1) << (id & ChunkMask));
    Release(join.Lead);
    Release(join.Part);
}

TRowObject::~TRowObject() = default;

TTableListener::~TTableListener() = default;

int RowAfterMove(int row, int fromIndex, int toIndex)
{
    if (row == fromIndex)
        return toIndex;
    if (fromIndex < row && row <= toIndex)
        return row - 1;
    if (toIndex <= row && row < fromIndex)
        return row + 1;
    return row;
}

int RowAfterDeletion(int row, const std::vector<int>& newIndex)
{
    if (row < 0)
        return row;
    if (row < static_cast<int>(newIndex.size()) && newIndex[static_cast<size_t>(row)] >= 0)
        return newIndex[static_cast<size_t>(row)];
    // The row went (or lay beyond the table): the row now in its place is the first kept one
    // after it, whose index is the count of kept rows before it.
    int kept = 0;
    const int end = std::min(row, static_cast<int>(newIndex.size()));
    for (int r = 0; r < end; ++r)
        kept += newIndex[static_cast<size_t>(r)] >= 0 ? 1 : 0;
    return kept;
}

int RowAfterPermutation(int row, const std::vector<int>& order)
{
    for (size_t to = 0; to < order.size(); ++to) {
        if (order[to] == row)
            return static_cast<int>(to);
    }
    return row;
}

TStringGridModel::TStringGridModel()
{
    m_cells.resize(static_cast<size_t>(m_rowCount) * static_cast<size_t>(m_colCount));
}

TStringGridModel::~TStringGridModel()
{
    // A listener forgets the table and may leave the list while it is told.
    const std::vector<TTableListener*> listeners = m_listeners;
    for (TTableListener* l : listeners)
        l->TableGoing();
}

void TStringGridModel::AddListener(TTableListener* listener) const
{
    if (listener != nullptr &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TStringGridModel::RemoveListener(TTableListener* listener) const
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void TStringGridModel::TellCellsChanged(const TGridRect& cells)
{
    Tell([&](TTableListener& l) { l.TableCellsChanged(cells); });
}

void TStringGridModel::SetRowCount(int value)
{
    if (value <= m_fixedRows)
        value = m_fixedRows + 1;
    value = std::max(m_fixedRows + 1, CapCount(value, m_colCount));
    if (value == m_rowCount)
        return;
    const int old = m_rowCount;
    // Rows dropped from the end leave the look-up index; rows added are empty and not in it.
    if (m_keyIndexValid && m_keyCol < m_colCount) {
        for (int r = old - 1; r >= value; --r)
            KeyRemoved(m_cells[static_cast<size_t>(r) * m_colCount + m_keyCol], r);
    }
    const size_t cells = static_cast<size_t>(value) * static_cast<size_t>(m_colCount);
    for (size_t i = cells; i < m_cells.size(); ++i)
        m_pool.Release(m_cells[i]);
    m_rowCount = value;
    // A table that grows a row at a time (a block list of a read that meets a million names)
    // grows by an eighth: doubling would leave up to as much room again unused, and hold the
    // old cells beside twice as many new ones while it moves them.
    if (cells > m_cells.capacity())
        m_cells.reserve(std::max(cells, m_cells.size() + m_cells.size() / 8));
    m_cells.resize(cells);
    if (!m_rowObjects.empty()) {
        // Likewise the objects' list, which a block list holds beside its cells.
        const auto rows = static_cast<size_t>(value);
        if (rows > m_rowObjects.capacity())
            m_rowObjects.reserve(std::max(rows, m_rowObjects.size() + m_rowObjects.size() / 8));
        m_rowObjects.resize(rows);
    }
    Tell([&](TTableListener& l) { l.TableSizeChanged(m_colCount, old); });
}

void TStringGridModel::SetColCount(int value)
{
    if (value <= m_fixedCols)
        value = m_fixedCols + 1;
    value = std::max(m_fixedCols + 1, CapCount(value, m_rowCount));
    if (value == m_colCount)
        return;
    const int old = m_colCount;
    DropKeyIndex();
    m_colCount = value;
    ReshapeColumns(old, value);
    Tell([&](TTableListener& l) { l.TableSizeChanged(old, m_rowCount); });
}

void TStringGridModel::SetFixedRows(int value)
{
    value = std::max(0, value);
    if (value == m_fixedRows)
        return;
    if (value >= m_rowCount)
        SetRowCount(value + 1);
    m_fixedRows = value;
    Tell([](TTableListener& l) { l.TableFixedChanged(); });
}

void TStringGridModel::SetFixedCols(int value)
{
    value = std::max(0, value);
    if (value == m_fixedCols)
        return;
    if (value >= m_colCount)
        SetColCount(value + 1);
    m_fixedCols = value;
    Tell([](TTableListener& l) { l.TableFixedChanged(); });
}

void TStringGridModel::SetCells(int col, int row, const QString& text)
{
    const std::ptrdiff_t i = CellIndex(col, row);
    if (i < 0)
        return;
    StoreCell(static_cast<size_t>(i), text);
    CellsChanged(TGridRect{col, row, col, row});
}

void TStringGridModel::SetCells(int col, int row, const TJoinedText& text)
{
    const std::ptrdiff_t i = CellIndex(col, row);
    if (i < 0)
        return;
    StoreId(static_cast<size_t>(i), m_pool.Hold(text));
    CellsChanged(TGridRect{col, row, col, row});
}

void TStringGridModel::CopyCell(int col, int row, const TStringGridModel& from, int fromCol, int fromRow)
{
    const std::ptrdiff_t at = from.CellIndex(fromCol, fromRow);
    TJoinedText joined;
    if (at >= 0 && from.m_pool.Joined(from.m_cells[static_cast<size_t>(at)], joined))
        SetCells(col, row, joined);
    else
        SetCells(col, row, from.Cells(fromCol, fromRow));
}

void TStringGridModel::StoreId(std::size_t index, TTextPool::TId id)
{
    const int col = static_cast<int>(index % static_cast<size_t>(m_colCount));
    KeyChanged(col, static_cast<int>(index / static_cast<size_t>(m_colCount)), id);
    m_pool.Release(m_cells[index]);
    m_cells[index] = id;
}

void TStringGridModel::RowsDropped(int remaining, const std::vector<int>& newIndex)
{
    // The rows kept sit at the top already; the count change cuts off the freed ones. The
    // listeners hear where the rows went before they hear of the new count.
    if (!m_listeners.empty())
        Tell([&](TTableListener& l) { l.TableRowsDeleted(newIndex); });
    SetRowCount(remaining);
}

std::ptrdiff_t TStringGridModel::CellIndex(int col, int row) const
{
    if (row < 0 || row >= m_rowCount || col < 0 || col >= m_colCount)
        return -1;
    return static_cast<std::ptrdiff_t>(row) * m_colCount + col;
}

void TStringGridModel::ReshapeColumns(int oldCount, int newCount)
{
    const int keep = std::min(oldCount, newCount);
    TTextIdBlock out(static_cast<size_t>(m_rowCount) *
                                                                       static_cast<size_t>(newCount));
    for (int r = 0; r < m_rowCount; ++r) {
        for (int c = 0; c < oldCount; ++c) {
            const TTextPool::TId id = m_cells[static_cast<size_t>(r) * oldCount + c];
            if (c < keep)
                out[static_cast<size_t>(r) * newCount + c] = id;
            else
                m_pool.Release(id);
        }
    }
    m_cells.swap(out);
}

TRowObject* TStringGridModel::RowObject(int row) const
{
    if (row < 0 || row >= m_rowCount || m_rowObjects.empty())
        return nullptr;
    return m_rowObjects[static_cast<size_t>(row)].get();
}

void TStringGridModel::SetRowObject(int row, std::unique_ptr<TRowObject> object)
{
    if (row < 0 || row >= m_rowCount)
        return;
    if (m_rowObjects.empty()) {
        if (!object)
            return;
        m_rowObjects.resize(static_cast<size_t>(m_rowCount));
    }
    m_rowObjects[static_cast<size_t>(row)] = std::move(object);
}

std::unique_ptr<TRowObject> TStringGridModel::TakeRowObject(int row)
{
    if (row < 0 || row >= m_rowCount || m_rowObjects.empty())
        return nullptr;
    return std::move(m_rowObjects[static_cast<size_t>(row)]);
}

TStringList TStringGridModel::Rows(int row) const
{
    TStringList list;
    if (row < 0 || row >= m_rowCount)
        return list;
    for (int c = 0; c < m_colCount; ++c)
        list.Add(Cells(c, row));
    return list;
}

QStringList TStringGridModel::RowCells(int row) const
{
    QStringList cells;
    cells.reserve(m_colCount);
    for (int c = 0; c < m_colCount; ++c)
        cells.append(Cells(c, row));
    return cells;
}

void TStringGridModel::SetRows(int row, const TStringList& list)
{
    if (row < 0 || row >= m_rowCount)
        return;
    const int n = std::min(list.Count(), m_colCount);
    for (int c = 0; c < n; ++c)
        StoreCell(static_cast<size_t>(CellIndex(c, row)), list[c]);
    if (n > 0)
        CellsChanged(TGridRect{0, row, n - 1, row});
}

TStringList TStringGridModel::Cols(int col) const
{
    TStringList list;
    if (col < 0 || col >= m_colCount)
        return list;
    for (int r = 0; r < m_rowCount; ++r)
        list.Add(Cells(col, r));
    return list;
}

void TStringGridModel::SetCols(int col, const TStringList& list)
{
    if (col < 0 || col >= m_colCount)
        return;
    if (col == m_keyCol)
        DropKeyIndex();
    const int n = std::min(list.Count(), m_rowCount);
    for (int r = 0; r < n; ++r)
        StoreCell(static_cast<size_t>(CellIndex(col, r)), list[r]);
    if (n > 0)
        CellsChanged(TGridRect{col, 0, col, n - 1});
}

void TStringGridModel::ClearRowCells(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    KeyChanged(m_keyCol, row, 0);
    for (int c = 0; c < m_colCount; ++c)
        ReleaseCell(static_cast<size_t>(CellIndex(c, row)));
    if (!m_rowObjects.empty())
        m_rowObjects[static_cast<size_t>(row)].reset();
    CellsChanged(TGridRect{0, row, m_colCount - 1, row});
}

int TStringGridModel::FindInColumn(int col, const QString& text, int fromRow) const
{
    return col < 0 || col >= m_colCount ? -1 : FindIdInColumn(col, m_pool.Find(text), fromRow);
}

int TStringGridModel::FindInColumn(int col, const TJoinedText& text, int fromRow) const
{
    return col < 0 || col >= m_colCount ? -1 : FindIdInColumn(col, m_pool.Find(text), fromRow);
}

int TStringGridModel::FindIdInColumn(int col, TTextPool::TId id, int fromRow) const
{
    fromRow = std::max(fromRow, 0);
    // A text no cell holds is in no row.
    if (id == TTextPool::NoId)
        return -1;
    const auto scan = [&]() {
        for (int r = fromRow; r < m_rowCount; ++r) {
            if (m_cells[static_cast<size_t>(r) * m_colCount + col] == id)
                return r;
        }
        return -1;
    };
    if (id == 0)
        return scan();
    if (col != m_keyCol) {
        m_keyCol = col;
        m_keyIndexValid = false;
    }
    if (!m_keyIndexValid)
        BuildKeyIndex();
    const TKeyEntry& e = id < m_keyIndex.size() ? m_keyIndex[id] : TKeyEntry();
    if (e.Count == 0)
        return -1;
    if (e.FirstRow >= fromRow)
        return e.FirstRow;
    // The first one lies before the rows asked about (a template row above the table, say).
    return e.Count == 1 ? -1 : scan();
}

void TStringGridModel::BuildKeyIndex() const
{
    m_keyIndex.assign(m_pool.IdCount(), TKeyEntry());
    for (int r = 0; r < m_rowCount; ++r) {
        const TTextPool::TId id = m_cells[static_cast<size_t>(r) * m_colCount + m_keyCol];
        if (id == 0)
            continue;
        TKeyEntry& e = m_keyIndex[id];
        if (e.Count++ == 0)
            e.FirstRow = r;
    }
    m_keyIndexValid = true;
}

void TStringGridModel::DropKeyIndex()
{
    m_keyIndexValid = false;
    std::vector<TKeyEntry>().swap(m_keyIndex);
}

void TStringGridModel::KeyAdded(TTextPool::TId id, int row)
{
    if (id == 0)
        return;
    // A text new to the table has a number beyond those indexed so far; the index grows as the
    // cells do, by an eighth.
    if (id >= m_keyIndex.size()) {
        if (id >= m_keyIndex.capacity())
            m_keyIndex.reserve(std::max<std::size_t>(id + 1, m_keyIndex.size() + m_keyIndex.size() / 8));
        m_keyIndex.resize(id + 1);
    }
    TKeyEntry& e = m_keyIndex[id];
    e.FirstRow = e.Count == 0 ? row : std::min(e.FirstRow, row);
    ++e.Count;
}

void TStringGridModel::KeyRemoved(TTextPool::TId id, int row)
{
    if (id == 0)
        return;
    if (id >= m_keyIndex.size() || m_keyIndex[id].Count == 0) {
        DropKeyIndex();
        return;
    }
    TKeyEntry& e = m_keyIndex[id];
    if (--e.Count == 0)
        e = TKeyEntry();
    else if (e.FirstRow == row)
        // Which of the others comes first is not known without a scan.
        DropKeyIndex();
}

void TStringGridModel::KeyChanged(int col, int row, TTextPool::TId id)
{
    if (!m_keyIndexValid || col != m_keyCol)
        return;
    const TTextPool::TId old = m_cells[static_cast<size_t>(row) * m_colCount + col];
    if (old == id)
        return;
    KeyRemoved(old, row);
    if (m_keyIndexValid)
        KeyAdded(id, row);
}

void TStringGridModel::MoveRow(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || fromIndex >= m_rowCount || toIndex < 0 || toIndex >= m_rowCount ||
        fromIndex == toIndex)
        return;
    DropKeyIndex();
    auto rotate = [&](auto& v, size_t width) {
        auto from = v.begin() + static_cast<std::ptrdiff_t>(fromIndex * width);
        auto to = v.begin() + static_cast<std::ptrdiff_t>(toIndex * width);
        const auto w = static_cast<std::ptrdiff_t>(width);
        if (fromIndex < toIndex)
            std::rotate(from, from + w, to + w);
        else
            std::rotate(to, from, from + w);
    };
    rotate(m_cells, static_cast<size_t>(m_colCount));
    if (!m_rowObjects.empty())
        rotate(m_rowObjects, 1);
    Tell([&](TTableListener& l) { l.TableRowMoved(fromIndex, toIndex); });
}

void TStringGridModel::MoveColumn(int fromIndex, int toIndex)
{
    if (fromIndex < 0 || fromIndex >= m_colCount || toIndex < 0 || toIndex >= m_colCount ||
        fromIndex == toIndex)
        return;
    DropKeyIndex();
    auto rotateRows = [&](auto& v) {
        for (int r = 0; r < m_rowCount; ++r) {
            auto row = v.begin() + static_cast<std::ptrdiff_t>(r) * m_colCount;
            auto from = row + fromIndex;
            auto to = row + toIndex;
            if (fromIndex < toIndex)
                std::rotate(from, from + 1, to + 1);
            else
                std::rotate(to, from, from + 1);
        }
    };
    rotateRows(m_cells);
    Tell([&](TTableListener& l) { l.TableColumnMoved(fromIndex, toIndex); });
}

void TStringGridModel::DeleteRow(int row)
{
    if (row < 0 || row >= m_rowCount || m_rowCount <= m_fixedRows + 1)
        return;
    // The rows below move up: cheaper to index again at the next look-up than to renumber.
    DropKeyIndex();
    for (int c = 0; c < m_colCount; ++c)
        ReleaseCell(static_cast<size_t>(row) * m_colCount + c);
    const auto first = m_cells.begin() + static_cast<std::ptrdiff_t>(row) * m_colCount;
    m_cells.erase(first, first + m_colCount);
    m_cells.resize(static_cast<size_t>(m_rowCount) * static_cast<size_t>(m_colCount));
    if (!m_rowObjects.empty()) {
        m_rowObjects.erase(m_rowObjects.begin() + row);
        m_rowObjects.emplace_back();
    }
    std::vector<int> newIndex;
    if (!m_listeners.empty()) {
        newIndex.resize(static_cast<size_t>(m_rowCount));
        for (int r = 0; r < m_rowCount; ++r)
            newIndex[static_cast<size_t>(r)] = r < row ? r : r == row ? -1 : r - 1;
    }
    RowsDropped(m_rowCount - 1, newIndex);
}

int TStringGridModel::DeleteRows(int firstRow, const std::function<bool(int row)>& drop)
{
    firstRow = std::max(firstRow, 0);
    // Rows are dropped from the bottom up while a scrollable row remains, as one delete after
    // another would drop them.
    std::vector<char> gone(static_cast<size_t>(std::max(m_rowCount - firstRow, 0)), 0);
    int remaining = m_rowCount;
    for (int row = m_rowCount - 1; row >= firstRow && remaining > m_fixedRows + 1; --row) {
        if (drop(row)) {
            gone[static_cast<size_t>(row - firstRow)] = 1;
            --remaining;
        }
    }
    const int count = m_rowCount - remaining;
    if (count == 0)
        return 0;
    DropKeyIndex();
    std::vector<int> newIndex;
    if (!m_listeners.empty()) {
        newIndex.resize(static_cast<size_t>(m_rowCount));
        for (int r = 0; r < m_rowCount; ++r)
            newIndex[static_cast<size_t>(r)] = r;
    }
    // The texts of the rows that go are let go first; the rows kept then move over them.
    for (int row = firstRow; row < m_rowCount; ++row) {
        if (!gone[static_cast<size_t>(row - firstRow)])
            continue;
        for (int c = 0; c < m_colCount; ++c)
            ReleaseCell(static_cast<size_t>(row) * m_colCount + c);
    }
    int to = firstRow;
    for (int from = firstRow; from < m_rowCount; ++from) {
        if (!newIndex.empty())
            newIndex[static_cast<size_t>(from)] = gone[static_cast<size_t>(from - firstRow)] ? -1 : to;
        if (gone[static_cast<size_t>(from - firstRow)])
            continue;
        if (to != from) {
            const auto src = static_cast<std::ptrdiff_t>(from) * m_colCount;
            const auto dst = static_cast<std::ptrdiff_t>(to) * m_colCount;
            std::copy(m_cells.begin() + src, m_cells.begin() + src + m_colCount, m_cells.begin() + dst);
            // The object of a dropped row that held this place is freed here.
            if (!m_rowObjects.empty())
                m_rowObjects[static_cast<size_t>(to)] = std::move(m_rowObjects[static_cast<size_t>(from)]);
        }
        ++to;
    }
    // The rows at the end hold what moved up or went: they are emptied before the count cuts
    // them off, and their texts are not let go a second time.
    for (int row = to; row < m_rowCount; ++row) {
        const auto at = static_cast<std::ptrdiff_t>(row) * m_colCount;
        std::fill(m_cells.begin() + at, m_cells.begin() + at + m_colCount, TTextPool::TId(0));
        if (!m_rowObjects.empty())
            m_rowObjects[static_cast<size_t>(row)].reset();
    }
    RowsDropped(remaining, newIndex);
    return count;
}

void TStringGridModel::ExchangeRows(int row1, int row2, int fromCol)
{
    if (row1 < 0 || row2 < 0 || row1 >= m_rowCount || row2 >= m_rowCount || row1 == row2)
        return;
    fromCol = std::max(fromCol, 0);
    if (m_keyCol >= fromCol)
        DropKeyIndex();
    for (int c = fromCol; c < m_colCount; ++c) {
        std::swap(m_cells[static_cast<size_t>(CellIndex(c, row1))],
                  m_cells[static_cast<size_t>(CellIndex(c, row2))]);
    }
    if (!m_rowObjects.empty())
        std::swap(m_rowObjects[static_cast<size_t>(row1)], m_rowObjects[static_cast<size_t>(row2)]);
    Tell([&](TTableListener& l) { l.TableRowsExchanged(row1, row2); });
}

bool TStringGridModel::PermuteRows(const std::vector<int>& order, int fromCol)
{
    if (order.size() != static_cast<size_t>(m_rowCount))
        return false;
    std::vector<char> seen(order.size(), 0);
    for (const int from : order) {
        if (from < 0 || from >= m_rowCount || seen[static_cast<size_t>(from)])
            return false;
        seen[static_cast<size_t>(from)] = 1;
    }
    fromCol = std::clamp(fromCol, 0, m_colCount);
    DropKeyIndex();
    const size_t rows = order.size();
    const size_t width = static_cast<size_t>(m_colCount);
    // Built beside the old storage and swapped in: a row's content is read before any row is
    // written, whatever the order.
    TTextIdBlock texts(m_cells.size());
    std::vector<std::unique_ptr<TRowObject>> objects(m_rowObjects.empty() ? 0 : rows);
    for (size_t to = 0; to < rows; ++to) {
        const auto from = static_cast<size_t>(order[to]);
        for (size_t c = 0; c < width; ++c) {
            const size_t source = (c < static_cast<size_t>(fromCol) ? to : from) * width + c;
            texts[to * width + c] = m_cells[source];
        }
        if (!objects.empty())
            objects[to] = std::move(m_rowObjects[from]);
    }
    m_cells.swap(texts);
    m_rowObjects.swap(objects);
    Tell([&](TTableListener& l) { l.TableRowsPermuted(order); });
    return true;
}

bool TStringGridModel::InsertBlankRow(int row)
{
    const int old = m_rowCount;
    if (row < 0 || row > old)
        return false;
    SetRowCount(old + 1);
    if (m_rowCount != old + 1)
        return false;
    if (row == old)
        return true;
    DropKeyIndex();
    const auto w = static_cast<std::ptrdiff_t>(m_colCount);
    // The new empty row sits at the end: it is turned to the front of the rows from `row` on.
    std::rotate(m_cells.begin() + row * w, m_cells.begin() + old * w, m_cells.end());
    if (!m_rowObjects.empty())
        std::rotate(m_rowObjects.begin() + row, m_rowObjects.begin() + old, m_rowObjects.end());
    Tell([&](TTableListener& l) { l.TableRowInserted(row); });
    return true;
}

void TStringGridModel::DeleteColumn(int col)
{
    if (col < 0 || col >= m_colCount || m_colCount <= m_fixedCols + 1)
        return;
    DropKeyIndex();
    // Shift the cells right of the column left by one in every row; the freed last column
    // is cut off by the count change below.
    for (int r = 0; r < m_rowCount; ++r) {
        ReleaseCell(static_cast<size_t>(r) * m_colCount + col);
        auto rowStart = m_cells.begin() + static_cast<std::ptrdiff_t>(r) * m_colCount;
        std::rotate(rowStart + col, rowStart + col + 1, rowStart + m_colCount);
    }
    Tell([&](TTableListener& l) { l.TableColumnDeleted(col); });
    SetColCount(m_colCount - 1);
}

TTableRowMoves::TTableRowMoves(const TStringGridModel& table, TMoved moved) : m_table(&table), m_moved(std::move(moved))
{
    m_table->AddListener(this);
}

TTableRowMoves::~TTableRowMoves()
{
    if (m_table != nullptr)
        m_table->RemoveListener(this);
}

TTableRowCursor::TTableRowCursor(const TStringGridModel& table) : m_table(&table)
{
    m_table->AddListener(this);
    Clamp();
}

TTableRowCursor::~TTableRowCursor()
{
    if (m_table != nullptr)
        m_table->RemoveListener(this);
}

void TTableRowCursor::SetRow(int row)
{
    m_row = row;
    Clamp();
}

void TTableRowCursor::Clamp()
{
    if (m_table != nullptr)
        m_row = std::clamp(m_row, m_table->FixedRows(), m_table->RowCount() - 1);
}

void TTableRowCursor::TableRowsDeleted(const std::vector<int>& newIndex)
{
    m_row = RowAfterDeletion(m_row, newIndex);
    Clamp();
}

void TTableRowCursor::TableRowInserted(int)
{
    // The current row keeps its place, as a view's does.
}
