#include "data/ReadState.h"

#include "common/IniLists.h"
#include "platform/rtl/PathNames.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StrUtils.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace {

const QString NullString = QStringLiteral("NULL_STRING");
// Untouched room costs address space only, yet a system that does not overcommit would
// refuse a huge mapping; past this much a block grows as it fills.
constexpr qint64 MaxReservedBytes = qint64(1) << 30;

qint64 g_readMemoryBound = 0;

qint64 SourceBytes(TReadState& s)
{
    if (s.SourceBytes < 0) {
        // Pasted text is bounded by what a paste takes; the bound's floor covers it.
        s.SourceBytes = s.Source == DataSources::Message && s.Stream != nullptr ? s.Stream->Size()
                        : s.Source == DataSources::File                         ? QFileInfo(s.Path).size()
                                                                                : 0;
    }
    return s.SourceBytes;
}

// Refuses the block a read is about to add when the blocks would pass the bound.
void CheckBlockBound(TReadState& s)
{
    const qint64 blocks = static_cast<qint64>(s.SeenNames.size()) + 1;
    const qint64 bound = ReadMemoryBound(SourceBytes(s));
    if (blocks * BlockHeldBytes(s.DataColumns + TDoubleTbl::CalcColumns) > bound)
        throw EReadError(BlockBoundText(blocks, bound, SourceBytes(s)));
}

} // namespace

qint64 ReadMemoryBound(qint64 sourceBytes)
{
    if (g_readMemoryBound > 0)
        return g_readMemoryBound;
    return MemoryBoundOfSource(sourceBytes);
}

void SetReadMemoryBound(qint64 bytes)
{
    g_readMemoryBound = std::max<qint64>(bytes, 0);
}

QString BlockBoundText(qint64 blocks, qint64 bound, qint64 sourceBytes)
{
    const QString source = sourceBytes > 0 ? QStringLiteral("data of %1").arg(ByteSizeText(sourceBytes))
                                           : QStringLiteral("a read");
    return QStringLiteral("The data names more than %1 blocks, which need more than %2 of memory, more than "
                          "%3 may fill memory with: it is not read.")
        .arg(blocks - 1)
        .arg(ByteSizeText(bound), source);
}

QStringView TNameSet::NameAt(std::uint32_t place) const
{
    const std::uint32_t at = place - 1;
    if (m_chunks[at >> ChunkBits] == nullptr)
        return m_texts[at >> ChunkBits];
    const char16_t* name = m_chunks[at >> ChunkBits].get() + (at & (ChunkUnits - 1));
    const std::size_t length = std::size_t(name[0]) | std::size_t(name[1]) << 16;
    return QStringView(name + 2, static_cast<qsizetype>(length));
}

std::size_t TNameSet::Find(QStringView name, std::size_t hash) const
{
    const std::size_t mask = m_places.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t place = m_places[slot];
        if (place == 0 || NameAt(place) == name)
            return slot;
    }
}

bool TNameSet::contains(QStringView name) const
{
    return m_count > 0 && m_places[Find(name, qHash(name))] != 0;
}

void TNameSet::Grow()
{
    std::vector<std::uint32_t> places(m_places.empty() ? 64 : 2 * m_places.size(), 0);
    const std::size_t mask = places.size() - 1;
    for (const std::uint32_t place : m_places) {
        if (place == 0)
            continue;
        std::size_t slot = qHash(NameAt(place)) & mask;
        while (places[slot] != 0)
            slot = (slot + 1) & mask;
        places[slot] = place;
    }
    m_places.swap(places);
}

void TNameSet::insert(QStringView name)
{
    Insert(name, nullptr);
}

void TNameSet::insert(const QString& name)
{
    Insert(name, &name);
}

void TNameSet::Insert(QStringView name, const QString* whole)
{
    const std::size_t hash = qHash(name);
    if (m_count > 0 && m_places[Find(name, hash)] != 0)
        return;
    if (static_cast<std::size_t>(m_count + 1) * 4 > m_places.size() * 3)
        Grow();
    // A name is a part of one line, far below the four billion characters its length holds.
    const auto length = static_cast<std::uint32_t>(name.size());
    const std::size_t units = 2 + static_cast<std::size_t>(length);
    if (whole != nullptr && units > ChunkUnits) {
        // A name of its own chunk that is a text already: the text is the chunk.
        if (m_chunks.size() + 1 >= (std::size_t(1) << (32 - ChunkBits)))
            throw std::length_error("block names");
        m_chunks.push_back(nullptr);
        m_texts.resize(m_chunks.size());
        m_texts.back() = *whole;
        m_used = ChunkUnits;
        m_places[Find(name, hash)] = static_cast<std::uint32_t>((m_chunks.size() - 1) << ChunkBits) + 1;
        ++m_count;
        return;
    }
    if (m_used + units > ChunkUnits || m_chunks.empty()) {
        // Places count chunks in the bits above ChunkBits; four billion characters of names
        // are far beyond what the block bound lets a read meet.
        if (m_chunks.size() + 1 >= (std::size_t(1) << (32 - ChunkBits)))
            throw std::length_error("block names");
        m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(std::max(units, ChunkUnits)));
        m_used = 0;
    }
    char16_t* at = m_chunks.back().get() + m_used;
    at[0] = static_cast<char16_t>(length & 0xFFFF);
    at[1] = static_cast<char16_t>(length >> 16);
    std::copy_n(reinterpret_cast<const char16_t*>(name.data()), name.size(), at + 2);
    const auto place = static_cast<std::uint32_t>(((m_chunks.size() - 1) << ChunkBits) | m_used) + 1;
    // A name longer than a chunk fills a chunk of its own: the next one starts afresh.
    m_used = units > ChunkUnits ? ChunkUnits : m_used + units;
    m_places[Find(name, hash)] = place;
    ++m_count;
}

void TNameSet::clear()
{
    std::vector<std::unique_ptr<char16_t[]>>().swap(m_chunks);
    std::vector<QString>().swap(m_texts);
    m_used = ChunkUnits;
    std::vector<std::uint32_t>().swap(m_places);
    m_count = 0;
}

bool TLineStep::Tick()
{
    const std::int32_t taken = Count;
    Count = static_cast<std::int32_t>(static_cast<std::uint32_t>(taken) + 1u);
    return taken % Effective() == 0;
}

QString NullStringIfEmpty(QStringView name)
{
    const QStringView trimmed = TrimView(name);
    return trimmed.isEmpty() ? NullString : trimmed.toString();
}

QString NullStringIfEmpty(const QString& name)
{
    const QStringView trimmed = TrimView(name);
    if (trimmed.isEmpty())
        return NullString;
    return trimmed.size() == name.size() ? name : trimmed.toString();
}

QString ReadErrorText(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Read error!!  ") + fileName + QStringLiteral("\n\n") + reason;
}

QString UnexplainedBookText()
{
    return QStringLiteral("The book is damaged, or of a kind that is not read here.");
}

QString BookReadErrorText(const QString& path, const QString& reason)
{
    return UnreadableFileText(path, reason.isEmpty() ? UnexplainedBookText() : reason);
}

QString FileChangedText()
{
    return QStringLiteral("The file changed while it was read: another program wrote to it meanwhile. "
                          "Open it again once it is written.");
}

QString UnreadableFileText(const QString& path, const QString& reason)
{
    return ReadErrorText(ExtractFileName(path), QStringLiteral("The file cannot be read.") +
                                                    (reason.isEmpty() ? QString() : u'\n' + reason));
}

namespace {

void ReserveRows(TReadState& s, qint64 candidates)
{
    if (s.Table == nullptr || candidates <= 0)
        return;
    const qint64 step = s.LineStep.Effective();
    // A file of many short lines that mostly give no row must not lay out room for them all.
    const qint64 rowBytes = static_cast<qint64>(sizeof(double)) * std::max(s.Table->ColCount, 1);
    const qint64 rows = std::min((candidates + step - 1) / step, MaxReservedBytes / rowBytes);
    s.Table->ReserveRows(static_cast<int>(std::min<qint64>(rows, INT_MAX)));
}

} // namespace

void ReserveSingleBlock(TReadState& s, qint64 candidates)
{
    if (!s.BlockNaming)
        ReserveRows(s, candidates);
}

void ReserveFirstBlock(TReadState& s, qint64 candidates)
{
    if (s.BlockNaming && s.SeenNames.size() == 1 && s.Table != nullptr && s.Table->GetRowCount() == 0)
        ReserveRows(s, candidates);
}

void ReserveDueRows(TDoubleTbl* table, qint64 rows, std::vector<TDoubleTbl::TCellsMove>& moves)
{
    if (table == nullptr || rows <= table->GetRowCount())
        return;
    const qint64 rowBytes = static_cast<qint64>(sizeof(double)) * std::max(table->ColCount, 1);
    table->ReserveRows(static_cast<int>(std::min({rows, MaxReservedBytes / rowBytes, qint64(INT_MAX)})), moves);
}

namespace {

// The current table is left by a block switch: it waits for the read's end (or for a block
// new to the read) to be recalculated.
void LeaveTable(TReadState& s)
{
    if (s.Table == nullptr)
        return;
    if (s.CurrentMet >= 0) {
        TReadState::TMetBlock& current = s.MetBlocks[static_cast<std::size_t>(s.CurrentMet)];
        if (current.Table == s.Table) {
            if (current.Left)
                return;
            current.Left = true;
        }
    }
    s.Unsettled.insert(s.Table);
}

template <typename Name> int FindMet(const TReadState& s, Name name)
{
    // From the entry after the current one: stations that write in a fixed order are met in
    // the order their entries were made.
    const int count = static_cast<int>(s.MetBlocks.size());
    for (int k = 1; k <= count; ++k) {
        const int at = (s.CurrentMet + k + count) % count;
        const TReadState::TMetBlock& met = s.MetBlocks[static_cast<std::size_t>(at)];
        if (met.Table == nullptr)
            continue;
        if constexpr (std::is_same_v<Name, QLatin1StringView>) {
            if (SameName(met.Name, name))
                return at;
        } else if (met.Name == name) {
            return at;
        }
    }
    return -1;
}

} // namespace

int FindMetBlock(const TReadState& s, QStringView name)
{
    return FindMet(s, name);
}

int FindMetBlock(const TReadState& s, QLatin1StringView name)
{
    return FindMet(s, name);
}

void EnterMetBlock(TReadState& s, int at)
{
    // As StartBlock switches to a name it met: the table left waits for the read's end.
    LeaveTable(s);
    s.Table = s.MetBlocks[static_cast<std::size_t>(at)].Table;
    s.CurrentMet = at;
    s.LineStep.Count = 0;
}

void NameMetBlock(TReadState& s)
{
    if (s.CurrentMet >= 0)
        s.PreviousName = s.MetBlocks[static_cast<std::size_t>(s.CurrentMet)].Name;
}

namespace {

template <typename Name> bool SwitchToMet(TReadState& s, Name name)
{
    const int at = FindMet(s, name);
    if (at < 0)
        return false;
    EnterMetBlock(s, at);
    NameMetBlock(s);
    return true;
}

} // namespace

bool SwitchToMetBlock(TReadState& s, QStringView name)
{
    return SwitchToMet(s, name);
}

bool SwitchToMetBlock(TReadState& s, QLatin1StringView name)
{
    return SwitchToMet(s, name);
}

namespace {

// The block of the name, the name held as `whole` where that is it (a name is shared, not
// copied: it may run to megabytes).
void SwitchBlockTo(TReadState& s, QStringView rawName, const QString* whole)
{
    const QStringView trimmed = TrimView(rawName);
    if (trimmed.isEmpty() ? s.PreviousName == NullString : trimmed == s.PreviousName)
        return;
    if (SwitchToMetBlock(s, trimmed.isEmpty() ? QStringView(NullString) : trimmed))
        return;
    const qint64 finishedRows = s.Table != nullptr ? s.Table->GetRowCount() : 0;
    const QString name = whole != nullptr ? NullStringIfEmpty(*whole) : NullStringIfEmpty(trimmed);
    LeaveTable(s);
    // A block new to the read may take the place of a table the read filled already (names
    // that differ only in what a block key drops): every table left is finished before, and
    // the tables of the names met lately are asked for again.
    if (!s.SeenNames.contains(name)) {
        CheckBlockBound(s);
        SettleTables(s);
        if (NameHeldOtherwise(name))
            s.ForgetMetBlocks();
    }
    s.Table = StartBlock(s.Context.Selection, s.Table, s.PreviousName, name, s.BaseName, s.BaseName,
                         QString(), s.SeenNames, s.LineStep, false);
    s.CurrentMet = -1;
    if (s.Table != nullptr) {
        s.MetBlocks[static_cast<std::size_t>(s.NextMetBlock)] = {s.PreviousName, s.Table, false};
        s.CurrentMet = s.NextMetBlock;
        s.NextMetBlock = (s.NextMetBlock + 1) % static_cast<int>(s.MetBlocks.size());
    }
    // The blocks of one file tend to be alike (a logger's channels), so a fresh block gets
    // room for as many rows as the block before it and is laid out once. Only the block just
    // finished counts: one large block followed by many small ones over-reserves once.
    if (s.Table != nullptr && s.Table->GetRowCount() == 0 && finishedRows > 0) {
        const qint64 rowBytes = static_cast<qint64>(sizeof(double)) * std::max(s.Table->ColCount, 1);
        s.Table->ReserveRows(static_cast<int>(std::min(finishedRows, MaxReservedBytes / rowBytes)));
    }
}

} // namespace

void SwitchBlock(TReadState& s, QStringView rawName)
{
    SwitchBlockTo(s, rawName, nullptr);
}

void SwitchBlock(TReadState& s, const QString& rawName)
{
    SwitchBlockTo(s, rawName, &rawName);
}

int FirstRowOfRead(const TReadState& s, const TDoubleTbl* table)
{
    return s.TakenUpRows != nullptr ? s.TakenUpRows->value(const_cast<TDoubleTbl*>(table), 0) : 0;
}

void SettleTable(const TReadState& s, TDoubleTbl* table)
{
    if (table != nullptr)
        table->RecalcFrom(FirstRowOfRead(s, table));
}

void SettleTables(TReadState& s)
{
    for (TDoubleTbl* table : std::as_const(s.Unsettled))
        SettleTable(s, table);
    s.Unsettled.clear();
    for (TReadState::TMetBlock& met : s.MetBlocks)
        met.Left = false;
}

std::vector<TLeftTable> TakeLeftTables(TReadState& s)
{
    std::vector<TLeftTable> left;
    left.reserve(static_cast<std::size_t>(s.Unsettled.size()));
    for (TDoubleTbl* table : std::as_const(s.Unsettled))
        if (table != s.Table)
            left.push_back({table, FirstRowOfRead(s, table)});
    const bool current = s.Unsettled.contains(s.Table);
    s.Unsettled.clear();
    if (current)
        s.Unsettled.insert(s.Table);
    for (TReadState::TMetBlock& met : s.MetBlocks)
        met.Left = current && met.Table == s.Table && met.Table != nullptr;
    return left;
}

TDoubleTbl* StartBlock(SelectionServices* selection, TDoubleTbl* table, QString& previousName,
                       const QString& newName, const QString& fileText, const QString& fileName,
                       const QString& sheetName, TNameSet& namesMet, TLineStep& lineStep,
                       bool recalcFinished)
{
    if (newName == previousName)
        return table;
    if (recalcFinished)
        RecalcTable(table);
    const bool isNew = !namesMet.contains(newName);
    TDoubleTbl* next = selection != nullptr
                           ? selection->RegisterBlock(fileText, fileName, sheetName, newName, isNew)
                           : nullptr;
    previousName = newName;
    if (isNew)
        namesMet.insert(newName);
    lineStep.Count = 0;
    return next;
}

void TLeftOutValues::Resize(std::size_t columns)
{
    if (Beyond.size() < columns)
        Beyond.resize(columns, 0);
    if (Marks.size() < 2 * columns)
        Marks.resize(2 * columns, 0);
}

void TLeftOutValues::Add(const TLeftOutValues& other)
{
    Resize(std::max(other.Beyond.size(), other.Marks.size() / 2));
    for (std::size_t k = 0; k < other.Beyond.size(); ++k)
        Beyond[k] += other.Beyond[k];
    for (std::size_t k = 0; k < other.Marks.size(); ++k)
        Marks[k] += other.Marks[k];
}

bool AnyToCount(const double* values, int n, double limit)
{
    for (int k = 0; k < n; ++k)
        if (IsBeyondLimit(values[k], limit) || IsFileMark(values[k]))
            return true;
    return false;
}

void TLeftOutValues::Count(std::size_t column, double value, double limit)
{
    if (IsBeyondLimit(value, limit))
        ++Beyond[column];
    else if (IsFileMark(value))
        ++Marks[2 * column + (FileMarkOf(value) == SheetNoValue ? 1 : 0)];
}

void CountLeftOutRow(TLeftOutValues& counts, const double* values, int n, double limit)
{
    counts.Resize(static_cast<std::size_t>(std::max(n, 0)));
    for (int k = 0; k < n; ++k)
        counts.Count(static_cast<std::size_t>(k), values[k], limit);
}

void NoteLeftOutValues(TReadState& s, const double* values, const QString& key)
{
    CountLeftOutRow(s.LeftOut[key], values, s.DataColumns, s.Limit);
}

void NoteLeftOutCounts(TReadState& s, const QString& key, const TLeftOutValues& add)
{
    s.LeftOut[key].Add(add);
}

void SettleLeftOut(TReadState& s, const QString& fileText, const QString& sheetName,
                   QHash<QString, TLeftOutValues>* unplaced)
{
    for (auto it = s.LeftOut.cbegin(); it != s.LeftOut.cend(); ++it) {
        TDoubleTbl* table = nullptr;
        if (!s.BlockNaming || it.key() == s.PreviousName)
            table = s.Table;
        else if (s.SeenNames.contains(it.key()) && s.Context.Selection != nullptr)
            table = s.Context.Selection->RegisterBlock(fileText, s.BaseName, sheetName, it.key(), false);
        if (table == nullptr) {
            if (unplaced != nullptr)
                unplaced->insert(it.key(), it.value());
            continue;
        }
        const TLeftOutValues& counts = it.value();
        for (std::size_t k = 0; k < counts.Beyond.size(); ++k)
            table->AddLeftOutBeyondLimit(TDoubleTbl::CalcColumns + static_cast<int>(k), counts.Beyond[k]);
        for (std::size_t k = 0; k < counts.Marks.size(); ++k)
            table->AddEqualToMark(TDoubleTbl::CalcColumns + static_cast<int>(k / 2), FileMarks::Marks[k % 2],
                                  counts.Marks[k]);
    }
    s.LeftOut.clear();
}
