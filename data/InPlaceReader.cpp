#include "data/InPlaceReader.h"

#include "data/Archive.h"
#include "data/ByteDigest.h"

#include "data/CellValue.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "data/LineFields.h"
#include "data/ReadYield.h"
#include "data/TextFile.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/sys/HugePageStretch.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"

#include <QLatin1StringView>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

int g_threadLimit = 0;
long long g_blockBytes = 0;
std::function<void()> g_firstBlockJoined;
long long g_longestLine = 0;

// A block of work: big enough that a thread's set-up is nothing next to it, small enough that
// the blocks in flight (bytes and parsed values alike) stay a few megabytes.
constexpr qint64 DefaultBlockBytes = qint64(1) << 20;
// A file of a few megabytes is cut finer, so that every thread gets at least two blocks and
// the joining thread starts on the first while the others are parsed; never below this.
constexpr qint64 LeastBlockBytes = qint64(256) << 10;
// Below this a second thread costs more than it saves: a megabyte of text is several
// milliseconds of parsing, a thread's start some tens of microseconds.
constexpr qint64 ParallelFromBytes = qint64(1) << 20;
constexpr int MostThreads = 4;
// How far the threads may run ahead of the blocks already joined into the table, per thread.
constexpr int BlocksAheadPerThread = 2;
// How long the joining thread waits for the next block before it looks whether the window is
// due a turn.
constexpr std::chrono::milliseconds ProgressWait(20);

// Far beyond a line of any data file (a million columns of numbers), and yet a line that the
// read holds whole costs no more than this.
constexpr qint64 DefaultLongestLine = qint64(64) << 20;

qint64 LongestLine()
{
    return g_longestLine > 0 ? g_longestLine : DefaultLongestLine;
}

int ThreadsFor(qint64 bytes)
{
    if (g_threadLimit > 0)
        return g_threadLimit;
    if (bytes < ParallelFromBytes)
        return 1;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, MostThreads);
}

qint64 BlockBytes(qint64 bytes)
{
    if (g_blockBytes > 0)
        return g_blockBytes;
    const int threads = ThreadsFor(bytes);
    if (threads <= 1)
        return DefaultBlockBytes;
    return std::clamp(bytes / (qint64(threads) * 2), LeastBlockBytes, DefaultBlockBytes);
}

// Room of the read's buffers, grown by the reading threads: from 64 KiB on in pages of its own,
// which go back to the system when the buffer goes. Through the heap, each thread's room would
// stay in a heap of that thread's, some 5 MiB a thread for the rest of the run.
constexpr std::size_t MappedRoomFrom = std::size_t(64) << 10;
constexpr std::size_t HugePage = THugePageStretch::HugePage;

// Room laid out once for the buffers a read's threads fill (the bytes of a block of work and
// its parsed values), on huge pages: faulted in 4 KiB at a time, a fresh read's buffers were a
// third of the time of a 1e5-row read on machines where a fresh page is dear; a huge page is
// one fault for 512 of them. The buffers are handed out one after another and given back with
// the room at the read's end. The room is the whole huge pages the buffers fill, no more: a huge
// page is held whole once written at all, and the rest of one the buffers do not fill would be
// held beside them all through the read. A buffer the room cannot hold (those beyond its whole
// pages, those the judgement of the lines left out, or all when the system gave no room) takes
// pages of its own as before.
class TReadRoom
{
public:
    explicit TReadRoom(std::size_t bytes)
    {
        const std::size_t size = bytes / HugePage * HugePage;
        if (size == 0 || g_readRoomOff)
            return;
        m_stretch = THugePageStretch(size);
        m_begin = m_stretch.Data();
        m_next = m_begin;
        m_end = m_begin != nullptr ? m_begin + size : nullptr;
    }
    TReadRoom(const TReadRoom&) = delete;
    TReadRoom& operator=(const TReadRoom&) = delete;

    // `bytes` of the room, or null when it has not that much left.
    void* Take(std::size_t bytes)
    {
        // Whole cache lines: two threads never write into one.
        bytes = (bytes + 63) / 64 * 64;
        std::lock_guard lock(m_mutex);
        if (static_cast<std::size_t>(m_end - m_next) < bytes)
            return nullptr;
        void* at = m_next;
        m_next += bytes;
        return at;
    }
    bool Holds(const void* p) const
    {
        const auto* c = static_cast<const char*>(p);
        return c >= m_begin && c < m_end;
    }

    // For the tests, which read with every buffer taking pages of its own.
    static void TurnOff(bool off) { g_readRoomOff = off; }

private:
    static inline bool g_readRoomOff = false;
    THugePageStretch m_stretch;
    char* m_begin = nullptr;
    char* m_end = nullptr;
    std::mutex m_mutex;
    char* m_next = nullptr;
};

void* AllocateRoom(std::size_t bytes, TReadRoom* room = nullptr)
{
    if (room != nullptr) {
        if (void* p = room->Take(bytes))
            return p;
    }
    if (bytes < MappedRoomFrom)
        return ::operator new(bytes);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
}

// A buffer of the room goes back with the room.
void FreeRoom(void* p, std::size_t bytes, const TReadRoom* room = nullptr) noexcept
{
    if (p == nullptr || (room != nullptr && room->Holds(p)))
        return;
    if (bytes < MappedRoomFrom)
        ::operator delete(p);
    else
        munmap(p, bytes);
}

template <class T> struct TRoomAllocator
{
    using value_type = T;
    TRoomAllocator() = default;
    explicit TRoomAllocator(TReadRoom* room) noexcept : Room(room) {}
    template <class U> TRoomAllocator(const TRoomAllocator<U>& other) noexcept : Room(other.Room) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateRoom(n * sizeof(T), Room)); }
    void deallocate(T* p, std::size_t n) noexcept { FreeRoom(p, n * sizeof(T), Room); }
    template <class U> bool operator==(const TRoomAllocator<U>& other) const noexcept { return Room == other.Room; }
    TReadRoom* Room = nullptr;
};
template <class T> using TRoomVector = std::vector<T, TRoomAllocator<T>>;

// Bytes read from the file: a buffer that keeps its room from block to block and is not
// cleared before it is filled, so no byte is written twice.
class TBytes
{
public:
    static constexpr std::size_t npos = std::size_t(-1);
    TBytes() = default;
    ~TBytes() { FreeRoom(m_data, m_capacity, m_room); }
    TBytes(const TBytes&) = delete;
    TBytes& operator=(const TBytes&) = delete;
    const char* data() const { return m_data; }
    char* data() { return m_data; }
    std::size_t size() const { return m_size; }
    char operator[](std::size_t i) const { return m_data[i]; }
    void clear() { m_size = 0; }
    // Room for n bytes, from `room` where it has them (the buffer keeps taking its room there).
    void reserve(std::size_t n, TReadRoom* room)
    {
        m_room = room;
        Grow(n, n);
    }
    // Makes the size n, keeping the bytes held; new bytes are undefined.
    void resize(std::size_t n)
    {
        Grow(n, std::max(n, m_capacity + m_capacity / 2));
        m_size = n;
    }
    std::size_t find(char c, std::size_t from = 0) const
    {
        if (from >= m_size)
            return npos;
        const void* p = std::memchr(m_data + from, c, m_size - from);
        return p != nullptr ? static_cast<std::size_t>(static_cast<const char*>(p) - m_data) : npos;
    }
    std::string_view view() const { return {m_data, m_size}; }

private:
    void Grow(std::size_t n, std::size_t capacity)
    {
        if (n <= m_capacity)
            return;
        char* grown = static_cast<char*>(AllocateRoom(capacity, m_room));
        if (m_size > 0)
            std::memcpy(grown, m_data, m_size);
        FreeRoom(m_data, m_capacity, m_room);
        m_data = grown;
        m_capacity = capacity;
    }

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    TReadRoom* m_room = nullptr;
};

// The open file, read by position from any thread. Mapping it would save a copy, but a file
// cut shorter while it is read (a logger starting afresh) would then stop the program; a read
// of such a file fails with the reason instead of ending on a fragment of it.
class TSourceFile
{
public:
    TSourceFile() = default;
    ~TSourceFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TSourceFile(const TSourceFile&) = delete;
    TSourceFile& operator=(const TSourceFile&) = delete;

    // Bytes held in memory (text another process sent), read where they lie; they must
    // outlive the read.
    void OpenMemory(const char* bytes, qint64 size)
    {
        m_memory = bytes;
        m_size = size;
    }
    // Only a regular file has an end to read to: a named pipe would wait for a writer.
    bool Open(const QString& path)
    {
        // An archive member still being extracted is read as it comes, to the size it will have.
        m_growing = MemberUnderExtraction(path);
        if (m_growing != nullptr) {
            m_fd = m_growing->Fd >= 0 ? ::fcntl(m_growing->Fd, F_DUPFD_CLOEXEC, 0) : -1;
            m_size = m_growing->Size;
            return m_fd >= 0;
        }
        m_fd = OpenRegularFile(path);
        struct stat st
        {
        };
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            return false;
        m_size = st.st_size;
        m_device = static_cast<std::uint64_t>(st.st_dev);
        m_inode = static_cast<std::uint64_t>(st.st_ino);
        m_changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        return true;
    }
    // Which file it is (both 0 for bytes in memory and a member being extracted).
    std::uint64_t Device() const { return m_device; }
    std::uint64_t Inode() const { return m_inode; }
    // Its change time when it was opened, in nanoseconds.
    qint64 Changed() const { return m_changed; }
    bool IsPlainFile() const { return m_memory == nullptr && m_growing == nullptr && m_fd >= 0; }
    // The size at the start: a file that grows meanwhile is read to that size.
    qint64 Size() const { return m_size; }
    // The read needs none of the bytes before `before` again: an archive member read while it
    // is inflated lets them go.
    void Release(qint64 before) const
    {
        if (m_growing != nullptr)
            m_growing->Release(before);
    }
    // Ends the file after its last line break: the line behind it is still being written.
    void EndAtLastLineBreak()
    {
        constexpr qint64 Chunk = 4096;
        qint64 end = m_size;
        while (end > 0) {
            const qint64 from = std::max<qint64>(0, end - Chunk);
            TBytes tail;
            ReadAppend(from, end - from, tail);
            const std::string_view bytes = tail.view();
            const std::size_t last = bytes.find_last_of("\r\n");
            if (last != std::string_view::npos) {
                m_size = from + static_cast<qint64>(last) + 1;
                return;
            }
            if (static_cast<qint64>(bytes.size()) < end - from)
                break; // the file was cut shorter meanwhile
            end = from;
        }
        m_size = 0;
    }

    // Appends bytes from..from + count - 1 (cut at the size) to `to`; answers how many came.
    qint64 ReadAppend(qint64 from, qint64 count, TBytes& to) const
    {
        count = std::min(count, m_size - from);
        if (count <= 0)
            return 0;
        const std::size_t at = to.size();
        to.resize(at + static_cast<std::size_t>(count));
        if (m_memory != nullptr) {
            std::memcpy(to.data() + at, m_memory + from, static_cast<std::size_t>(count));
            return count;
        }
        qint64 got = 0;
        bool ended = m_growing == nullptr;
        while (got < count) {
            // A member inflated here has its newest bytes in memory, not yet (or only just) in
            // the file: taken from there.
            if (m_growing != nullptr) {
                const qint64 held = m_growing->CopyHeld(from + got, count - got, to.data() + at + got);
                if (held > 0) {
                    got += held;
                    continue;
                }
            }
            const ssize_t n =
                ::pread(m_fd, to.data() + at + got, static_cast<std::size_t>(count - got), from + got);
            if (n > 0) {
                got += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // A file is read to the size it had at the start: one that ends before it was cut
            // shorter meanwhile, and what was read of it belongs to no one state of it.
            if (m_growing == nullptr && n == 0)
                throw EReadError(FileChangedText());
            // Bytes the extraction has not written yet: waited for, until it ends; after its
            // end one more look takes what it wrote last.
            if (ended)
                break;
            // Bytes the read released are not read again; should a read look back all the
            // same, it fails rather than ending short.
            if (m_growing->Gone(from + got))
                throw EReadError(QStringLiteral("The archive member's bytes were let go before they were read."));
            QString failure;
            ended = !m_growing->Wait(failure, from + got);
            if (!failure.isEmpty())
                throw EReadError(failure);
        }
        to.resize(at + static_cast<std::size_t>(got));
        return got;
    }

private:
    int m_fd = -1;
    std::shared_ptr<TMemberExtraction> m_growing;
    const char* m_memory = nullptr;
    qint64 m_size = 0;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    qint64 m_changed = 0;
};

// True when no byte is more than a blank or a control character (zero bytes included).
bool IsBlankBytes(const char* p, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k) {
        if (static_cast<unsigned char>(p[k]) > 32)
            return false;
    }
    return true;
}

// The first CR or LF from pos on, or size: eight bytes at a time past the others. Inlined
// everywhere: called from the block edges as well, it was compiled as a function of its own,
// and the call on every line (its masks loaded again each time) cost the four reading threads
// of a ten-million-row file a quarter of a second of processor time between them.
[[gnu::always_inline]] inline std::size_t LineEnd(const char* text, std::size_t pos, std::size_t size)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Lows = 0x7F7F7F7F7F7F7F7FULL;
    const auto zeroBytes = [](std::uint64_t w) { return ~(((w & Lows) + Lows) | w | Lows); };
    while (pos + 8 <= size) {
        std::uint64_t w;
        std::memcpy(&w, text + pos, 8);
        const std::uint64_t hits = zeroBytes(w ^ (Ones * '\n')) | zeroBytes(w ^ (Ones * '\r'));
        if (hits != 0)
            return pos + static_cast<std::size_t>(__builtin_ctzll(hits) / 8);
        pos += 8;
    }
    while (pos < size && text[pos] != '\n' && text[pos] != '\r')
        ++pos;
    return pos;
}

// ISO-2022-JP, whose escapes carry a state from one line to the next.
bool IsIso2022Page(int codePage)
{
    return codePage == CodePages::Iso2022Jp || codePage == CodePages::Iso2022JpKana;
}

// Whether ISO-2022-JP bytes that start in `shift` read as their own ASCII characters: the state
// is the plain one, and no byte escapes, shifts or has its high bit set.
bool PlainIso2022Bytes(const char* p, std::size_t n, const TIso2022JpState& shift)
{
    return shift.Mode == TIso2022JpState::TMode::Ascii && !shift.ShiftOut &&
           IsPlainAsciiBytes(p, static_cast<qsizetype>(n)) && std::memchr(p, 0x0E, n) == nullptr &&
           std::memchr(p, 0x0F, n) == nullptr;
}

// What one read needs to parse a line, the same for every thread.
struct TLineRule
{
    const TDataFileFormat* Format = nullptr;
    bool Fixed = false;
    // The project's validity limit and the format's comment characters, read once for every
    // thread.
    double Limit = 0;
    QString SkipChars;
    // The model's evaluator, for cells that hold an expression.
    TEvaluateEquation Evaluate = nullptr;
    int UsedFields = INT_MAX;
    int Columns = 0;
    const int* Sources = nullptr;
    const int* LastChars = nullptr;
    // Rows carry block names: the fields joined with "," (delimited text), or the characters
    // NameStart .. NameStart + NameLength - 1 of the line (fixed columns).
    bool Naming = false;
    std::vector<int> NameFields;
    qint64 NameStart = 0;
    qint64 NameLength = 0;
    // What an empty name stands for.
    std::string NullName;
    // The code page that decodes a line that is not ASCII, as the loaded text decodes it; 0
    // when such a line ends the read in place (text another process sent).
    int CodePage = 0;
    // ISO-2022-JP: the escape state the first line read starts in (the state the bytes before
    // it ended in). Its blocks are read one after another, each from the state the last left.
    TIso2022JpState Shift;
};

// The kept rows from FirstRow on that carry one block name, up to the next run. The name is
// as the block switch takes it: trimmed, "NULL_STRING" for none. It lies in its rows' record
// (TBlockRows): as bytes in its names' characters when it came from an ASCII line, else
// decoded among its wide names. A block of work in a file with a new name on each line holds
// tens of thousands of runs, and a text of its own in each was the most of what the read held
// beside the tables.
struct TNameRun
{
    int FirstRow = 0;
    // Where the name's bytes start and how many there are; for a wide name, its index.
    std::uint32_t At = 0;
    std::uint32_t Length = 0;
    bool IsWide = false;
};

// The rows of one block: the values of data column k of every kept row, one after another.
struct TBlockRows
{
    std::vector<TRoomVector<double>> Columns;
    int Rows = 0;
    // With block names: the runs of rows of one name, in order (the first from row 0). Only
    // the first RunCount count; the others keep their room for the next block of work.
    TRoomVector<TNameRun> Runs;
    int RunCount = 0;
    std::basic_string<char, std::char_traits<char>, TRoomAllocator<char>> NameChars;
    std::vector<QString> WideNames;
    QLatin1StringView AsciiName(const TNameRun& run) const
    {
        return QLatin1StringView(NameChars.data() + run.At, static_cast<qsizetype>(run.Length));
    }
    QString NameText(const TNameRun& run) const
    {
        return run.IsWide ? WideNames[run.At] : QString(AsciiName(run));
    }
    template <typename View> bool IsName(const TNameRun& run, View name) const
    {
        if constexpr (std::is_same_v<View, QStringView>) {
            if (!run.IsWide)
                return SameName(name, AsciiName(run));
        }
        return run.IsWide ? WideNames[run.At] == name : AsciiName(run) == name;
    }
    // Whether the last run carries this name.
    template <typename View> bool LastRunIs(View name) const
    {
        return RunCount > 0 && IsName(Runs[static_cast<std::size_t>(RunCount) - 1], name);
    }
    bool NonAscii = false;
    // Where the block's first line starts, for a block that is not plain ASCII.
    qint64 LineStart = 0;
    std::exception_ptr Error;
    // The block's own bytes as read, and their digest (for a take-up's proof, TReadResume).
    TReadResume::TDigest Digest;
    // Once joined: the rows of each table whose cells are still to be written, with where
    // they go in the table (their stretch of Targets) and where they lie among the kept rows
    // (their stretch of Ranges). Only the first Pending count; the others keep their room for
    // the next block of work. Names that take turns (a few stations, a run of rows each) give
    // a table thousands of runs a block, gathered into one write: the table's cells are opened
    // and laid out once, not once a run.
    struct TWrite
    {
        const TDoubleTbl* Table = nullptr;
        int Count = 0; // 0 once written ahead of the others (WriteJoinedRows of its table)
        std::size_t FirstTarget = 0;
        std::size_t TargetCount = 0;
        std::size_t FirstRange = 0;
        std::size_t RangeCount = 0;
    };
    std::vector<TWrite> Writes;
    std::vector<TDoubleTbl::TRowsRange> Ranges;
    // While the join gathers: each run's kept rows and the table they go to (its slot), in
    // file order, and the tables met since the rows were last opened.
    struct TGathered
    {
        int Slot = 0;
        TDoubleTbl::TRowsRange Range;
    };
    std::vector<TGathered> Gathered;
    struct TSlot
    {
        TDoubleTbl* Table = nullptr;
        int Rows = 0;
        std::size_t FirstRange = 0;
        std::size_t RangeCount = 0;
    };
    std::vector<TSlot> Slots;
    std::vector<TDoubleTbl::TRowsTarget> Targets;
    int Pending = 0;
    // The rows of tables that grew in this join, to be carried to their new room, and the
    // table of each.
    std::vector<TDoubleTbl::TCellsMove> Moves;
    std::vector<const TDoubleTbl*> MoveTables;
    bool HasWrites() const { return Pending > 0 || !Moves.empty(); }
    TBlockRows() = default;
    TBlockRows(const TBlockRows&) = delete;
    TBlockRows& operator=(const TBlockRows&) = delete;
    // A join that failed part-way leaves its tables whole: what it left to carry is carried.
    ~TBlockRows() { TDoubleTbl::FinishMoves(Moves); }
    // The rows left out (fewer than two valid values) that hold a value beyond the validity
    // limit or a number equal to a mark, with their names: the join counts them for their
    // blocks. Made for the first one.
    std::unique_ptr<TBlockRows> LeftOut;
    // The numbers equal to a mark in kept rows, in row order: their cells hold the number they
    // stand for, and the join counts those of the rows the line step keeps for their blocks.
    struct TMarked
    {
        int Row = 0;
        int Column = 0;
        double Boxed = 0;
    };
    std::vector<TMarked> Marked;
};
// One thread's tools, kept from block to block.
struct TParser
{
    explicit TParser(const TLineRule& rule)
        : Rule(rule), Row(static_cast<std::size_t>(rule.Columns) + 1, MissingValue), Shift(rule.Shift)
    {
    }

    // Lines cut as the loaded text cuts them: at CR LF, a lone CR or a lone LF; a final break
    // adds no empty line. Every row that gives at least two valid values is kept.
    void ParseLines(const char* text, std::size_t size, TBlockRows& out)
    {
        std::size_t pos = 0;
        while (pos < size) {
            const std::size_t end = LineEnd(text, pos, size);
            if (static_cast<qint64>(end - pos) > LongestLine() && !IsBlankBytes(text + pos, end - pos))
                throw EReadError(LineTooLongText(LongestLine()));
            ParseLine(QLatin1StringView(text + pos, static_cast<qsizetype>(end - pos)), out);
            std::size_t next = end + 1;
            if (end < size && text[end] == '\r' && next < size && text[next] == '\n')
                ++next;
            pos = next;
        }
    }

    // Lines of which some are not ASCII: cut and decoded by the loaded text's own rules, so a
    // line reads here as it reads there (its characters, not its bytes, are the positions of
    // fixed columns).
    [[gnu::noinline]] void ParseEncodedLines(const char* text, std::size_t size, TBlockRows& out)
    {
        Encoded.SetEncodedText(QByteArray::fromRawData(text, static_cast<qsizetype>(size)), 0, Rule.CodePage,
                               Shift);
        const int count = Encoded.Count();
        for (int i = 0; i < count; ++i) {
            if (Encoded.HeldBytes(i) > LongestLine() && Encoded.HeldHasText(i))
                throw EReadError(LineTooLongText(LongestLine()));
            Encoded.Line(i).visit([&](auto line) {
                using View = decltype(line);
                if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>)
                    ParseLine(line, out);
                else
                    ParseLine(QStringView(line.toString()), out);
            });
        }
        Encoded.Clear();
    }

    // Inlined where the lines of ASCII blocks are cut: a call a line is a tenth of their parse.
    template <typename View>
    [[gnu::always_inline]] void ParseLine(View line, TBlockRows& out)
    {
        double* row = Row.data();
        if (Rule.Fixed) {
            if (!ParseFixedRow(line, row, Rule.Columns, Rule.Sources, Rule.LastChars, Rule.Limit,
                               Rule.SkipChars, Rule.Evaluate, &Evaluated)) {
                if (!IsEmptyOrCommentLine(line, Rule.SkipChars))
                    NoteLeftOut(line, out);
                return;
            }
        } else {
            if (!Fields.Split(line, Rule.Format->Type, Rule.UsedFields)) {
                SplitDataLine(*Rule.Format, line.toString(), List, Rule.UsedFields);
                Fields.Adopt(List);
            }
            if (!ParseFieldRow(Fields, row, Rule.Columns, Rule.Sources, Rule.Limit, Rule.Evaluate, &Evaluated)) {
                NoteLeftOut(line, out);
                return;
            }
        }
        if (Rule.Naming)
            NoteName(line, out);
        for (int k = 0; k < Rule.Columns; ++k) {
            double v = row[k];
            if (IsFileMark(v)) [[unlikely]]
                v = NoteMarked(out, k, v);
            out.Columns[static_cast<std::size_t>(k)].push_back(v);
        }
        ++out.Rows;
    }

    // A number equal to a mark in a kept row: noted for the join, and the number it stands for
    // to its cell.
    [[gnu::noinline]] static double NoteMarked(TBlockRows& out, int column, double boxed)
    {
        out.Marked.push_back({out.Rows, column, boxed});
        return FileMarkValue(boxed);
    }

    // A row left out whose values Row holds: when one of them is beyond the validity limit, the
    // row and its name go to out.LeftOut. Off the way of the rows kept.
    template <typename View> [[gnu::noinline]] void NoteLeftOut(View line, TBlockRows& out)
    {
        if (!AnyToCount(Row.data(), Rule.Columns, Rule.Limit))
            return;
        if (!out.LeftOut)
            out.LeftOut = std::make_unique<TBlockRows>();
        TBlockRows& left = *out.LeftOut;
        left.Columns.resize(static_cast<std::size_t>(Rule.Columns));
        if (Rule.Naming)
            NoteName(line, left);
        for (int k = 0; k < Rule.Columns; ++k)
            left.Columns[static_cast<std::size_t>(k)].push_back(Row[static_cast<std::size_t>(k)]);
        ++left.Rows;
    }

    // The block name of the row about to be kept, built as the line-by-line read builds it; a
    // name other than the one of the row before starts a run. A name that lies whole in the
    // line (one field, or fixed columns) is compared where it lies.
    void NoteName(QLatin1StringView line, TBlockRows& out)
    {
        std::string_view raw;
        if (Rule.Fixed) {
            if (Rule.NameStart < line.size()) {
                const qint64 n = std::min<qint64>(Rule.NameLength, line.size() - Rule.NameStart);
                raw = std::string_view(line.data() + Rule.NameStart, static_cast<std::size_t>(n));
            }
        } else if (Rule.NameFields.size() == 1) {
            const int k = Rule.NameFields.front();
            if (k >= 0 && k < Fields.Count()) {
                Name.clear();
                Fields.Field(k).visit([&](auto view) {
                    if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
                        raw = std::string_view(view.data(), static_cast<std::size_t>(view.size()));
                    } else {
                        AppendField(view);
                        raw = Name;
                    }
                });
            }
        } else {
            Name.clear();
            for (const int k : Rule.NameFields) {
                if (k < 0 || k >= Fields.Count())
                    continue;
                if (!Name.empty())
                    Name.push_back(',');
                AppendField(Fields.Field(k));
            }
            raw = Name;
        }
        std::size_t first = 0;
        std::size_t last = raw.size();
        while (first < last && static_cast<unsigned char>(raw[first]) <= 32)
            ++first;
        while (last > first && static_cast<unsigned char>(raw[last - 1]) <= 32)
            --last;
        NoteTrimmedName(first < last ? raw.substr(first, last - first) : std::string_view(Rule.NullName), out);
    }

    void NoteTrimmedName(std::string_view trimmed, TBlockRows& out)
    {
        const QLatin1StringView name(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
        if (out.LastRunIs(name))
            return;
        TNameRun& run = NewRun(out);
        run.IsWide = false;
        run.At = static_cast<std::uint32_t>(out.NameChars.size());
        run.Length = static_cast<std::uint32_t>(trimmed.size());
        out.NameChars.append(trimmed);
    }

    // The same for a decoded line.
    void NoteName(QStringView line, TBlockRows& out)
    {
        WideName.resize(0); // keeps the buffer for the next row
        if (Rule.Fixed) {
            // Columns, as the header's: a wide character takes two.
            if (Rule.NameLength > 0)
                WideName.append(
                    ColumnPart(line, Rule.NameStart, Rule.NameStart + Rule.NameLength - 1, AnsiCodePage()));
        } else {
            for (const int k : Rule.NameFields) {
                if (k < 0 || k >= Fields.Count())
                    continue;
                if (!WideName.isEmpty())
                    WideName += u',';
                Fields.Field(k).visit([&](auto view) {
                    using View = decltype(view);
                    if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>)
                        WideName.append(view);
                    else
                        WideName.append(view.toString());
                });
            }
        }
        qsizetype first = 0;
        qsizetype last = WideName.size();
        while (first < last && WideName[first].unicode() <= 32)
            ++first;
        while (last > first && WideName[last - 1].unicode() <= 32)
            --last;
        if (first == last) {
            NoteTrimmedName(Rule.NullName, out);
            return;
        }
        const QStringView trimmed = QStringView(WideName).mid(first, last - first);
        if (out.LastRunIs(trimmed))
            return;
        TNameRun& run = NewRun(out);
        run.IsWide = true;
        run.At = static_cast<std::uint32_t>(out.WideNames.size());
        out.WideNames.push_back(trimmed.toString());
    }

    static TNameRun& NewRun(TBlockRows& out)
    {
        if (out.RunCount == static_cast<int>(out.Runs.size()))
            out.Runs.emplace_back();
        TNameRun& run = out.Runs[static_cast<std::size_t>(out.RunCount++)];
        run.FirstRow = out.Rows;
        return run;
    }

    // The text is ASCII here: a field unquoted by the list splitter is too.
    void AppendField(QAnyStringView field)
    {
        field.visit([&](auto view) {
            using View = decltype(view);
            if constexpr (std::is_same_v<View, QLatin1StringView>) {
                Name.append(view.data(), static_cast<std::size_t>(view.size()));
            } else if constexpr (std::is_same_v<View, QStringView>) {
                for (const QChar c : view)
                    Name.push_back(static_cast<char>(c.unicode()));
            } else {
                Name.append(view.data(), static_cast<std::size_t>(view.size())); // UTF-8 of ASCII
            }
        });
    }

    const TLineRule& Rule;
    std::vector<double> Row;
    // The texts this thread has evaluated (a name column read as values).
    TEvaluatedTexts Evaluated;
    std::string Name;
    TLineFields Fields;
    TStringList List;
    TBytes Bytes;
    QString WideName;
    TTextLines Encoded;
    // ISO-2022-JP: the escape state where the lines parsed so far end.
    TIso2022JpState Shift;
};

// How much more of the file a block reads at a time while its last line runs on.
qint64 OverrunBytes(qint64 step)
{
    return std::clamp<qint64>(step, 256, 64 * 1024);
}

// The blocks of the data part of a file, from `first` to the file's end. Block i owns the
// lines that start in its nominal range; a line starts at `first`, after a LF or after a CR
// that no LF follows, so each block cuts its lines as the whole text would.
class TBlockPlan
{
public:
    TBlockPlan(const TSourceFile& file, qint64 first)
        : m_file(file), m_first(first), m_step(BlockBytes(std::max<qint64>(file.Size() - first, 0)))
    {
        const qint64 bytes = std::max<qint64>(file.Size() - first, 0);
        m_count = static_cast<int>((bytes + m_step - 1) / m_step);
    }
    int Count() const { return m_count; }
    qint64 Step() const { return m_step; }
    // The blocks' buffers take `room` (null for none), their values laid out for `rows` a block.
    void LayOut(TReadRoom* room, std::size_t rows)
    {
        m_room = room;
        m_blockRows = rows;
    }
    // The first byte block i reads.
    qint64 Base(int i) const
    {
        const qint64 nominal = m_first + static_cast<qint64>(i) * m_step;
        return i == 0 ? nominal : nominal - 1;
    }
    // Block i is joined: the blocks after it read nothing before their own base.
    void Done(int i) const
    {
        if (i + 1 < m_count)
            m_file.Release(Base(i + 1));
    }

    // Reads block i into the parser's bytes and parses its lines.
    void Parse(int i, TParser& parser, TBlockRows& out) const
    {
        // The record is reused from block to block: its room stays, so no block pays for
        // fresh pages. Its first block lays the room out for the rows a block is judged to
        // hold, in the read's room.
        const auto columnCount = static_cast<std::size_t>(parser.Rule.Columns);
        if (out.Columns.size() != columnCount) {
            out.Columns.clear();
            for (std::size_t k = 0; k < columnCount; ++k)
                out.Columns.emplace_back(TRoomAllocator<double>(m_room));
        }
        for (auto& column : out.Columns) {
            column.clear();
            column.reserve(m_blockRows);
        }
        out.Rows = 0;
        out.RunCount = 0;
        out.NameChars.clear();
        out.WideNames.clear();
        out.Marked.clear();
        if (out.LeftOut) {
            for (auto& column : out.LeftOut->Columns)
                column.clear();
            out.LeftOut->Rows = 0;
            out.LeftOut->RunCount = 0;
            out.LeftOut->NameChars.clear();
            out.LeftOut->WideNames.clear();
        }
        out.NonAscii = false;
        out.Error = nullptr;
        const qint64 nominal = m_first + static_cast<qint64>(i) * m_step;
        const qint64 nominalEnd = std::min(nominal + m_step, m_file.Size());
        // From the byte before the block: a line feed there starts a line at the block's start.
        const qint64 base = Base(i);
        TBytes& bytes = parser.Bytes;
        bytes.clear();
        // The block, the byte before it and a stretch of the line that runs over its end.
        bytes.reserve(static_cast<std::size_t>(m_step) + 1 + static_cast<std::size_t>(OverrunBytes(m_step)), m_room);
        m_file.ReadAppend(base, nominalEnd - base, bytes);
        // Digested as parsed: a change made once the read has them is a change the next take-up
        // can find.
        out.Digest.From = nominal;
        out.Digest.To = nominalEnd;
        out.Digest.Value = DigestBytes(bytes.data() + (nominal - base),
                                       static_cast<std::size_t>(std::max<qint64>(0, nominalEnd - nominal)));
        // Lines start after a LF, or after a CR that no LF follows: a file of lone CRs is cut
        // into its lines like any other.
        const std::size_t limit = static_cast<std::size_t>(nominalEnd - base);
        std::size_t start = 0;
        if (i > 0) {
            const std::size_t at = LineEnd(bytes.data(), 0, bytes.size());
            if (at >= bytes.size())
                return; // no line starts here
            start = at + 1;
            if (bytes[at] == '\r' && start < bytes.size() && bytes[start] == '\n')
                ++start;
            // A CR as the block's last byte: its line starts in the next block whatever follows.
            if (start >= limit || start >= bytes.size())
                return; // the line starting there belongs to the next block
        }
        // The last line runs to the first line break from the block's last byte on, its CR LF
        // whole, or to the end.
        std::size_t searched = std::min(std::max(start, limit - 1), bytes.size());
        std::size_t lastLine = start;
        for (std::size_t k = searched; k > start; --k) {
            if (bytes[k - 1] == '\n' || bytes[k - 1] == '\r') {
                lastLine = k;
                break;
            }
        }
        std::size_t end = bytes.size();
        for (;;) {
            const std::size_t at = LineEnd(bytes.data(), searched, bytes.size());
            if (at < bytes.size() && (bytes[at] == '\n' || at + 1 < bytes.size())) {
                end = at + 1;
                if (bytes[at] == '\r' && bytes[end] == '\n')
                    ++end;
                break;
            }
            if (at >= bytes.size()) {
                // A line without end (a gigabyte of "1,") would be held whole and cut into cells.
                if (static_cast<qint64>(bytes.size() - lastLine) > LongestLine()) {
                    end = SkipBlankLine(bytes, base, lastLine);
                    break;
                }
                searched = bytes.size();
            } else {
                searched = at; // a CR as the last byte held: the next byte tells whether a LF follows
            }
            const qint64 more = OverrunBytes(m_step);
            if (m_file.ReadAppend(base + static_cast<qint64>(bytes.size()), more, bytes) <= 0) {
                end = bytes.size();
                break;
            }
        }
        // Without a code page the file has been plain ASCII so far. A first 8-bit byte or escape
        // may revise its encoding (see RevisedAsciiGuess): the read goes the long way then, where
        // the whole text's encoding is known before a line is cut.
        if (parser.Rule.CodePage == 0) {
            if (!IsPlainAsciiBytes(bytes.data() + start, static_cast<qsizetype>(end - start))) {
                out.NonAscii = true;
                out.LineStart = base + static_cast<qint64>(start);
                return;
            }
        } else if (IsIso2022Page(parser.Rule.CodePage)) {
            // Lines of ISO-2022-JP read as their bytes only from the plain state, and while no
            // byte escapes or shifts; the state they end in is the next block's start.
            const char* const lines = bytes.data() + start;
            if (PlainIso2022Bytes(lines, end - start, parser.Shift))
                parser.ParseLines(lines, end - start, out);
            else
                parser.ParseEncodedLines(lines, end - start, out);
            AdvanceIso2022Jp(lines, static_cast<qsizetype>(end - start), parser.Shift);
            return;
        } else if (!IsAsciiBytes(bytes.data() + start, static_cast<qsizetype>(end - start))) {
            parser.ParseEncodedLines(bytes.data() + start, end - start, out);
            return;
        }
        parser.ParseLines(bytes.data() + start, end - start, out);
    }

private:
    // The line from `line` on has grown past the longest a read takes. A file written ahead of
    // its data (a logger's file laid out in advance, the zero bytes a crash leaves) ends in such
    // a run of zero bytes and blanks, which holds no row: it is passed over, unheld, to its line
    // feed, and the lines before it stay. A long line with text in it ends the read. Answers
    // where the block's lines end.
    std::size_t SkipBlankLine(TBytes& bytes, qint64 base, std::size_t line) const
    {
        if (!IsBlankBytes(bytes.data() + line, bytes.size() - line))
            throw EReadError(LineTooLongText(LongestLine()));
        qint64 pos = base + static_cast<qint64>(bytes.size());
        TBytes chunk;
        for (;;) {
            chunk.clear();
            const qint64 got = m_file.ReadAppend(pos, 64 * 1024, chunk);
            if (got <= 0)
                break;
            const std::size_t upTo = LineEnd(chunk.data(), 0, chunk.size());
            if (!IsBlankBytes(chunk.data(), upTo))
                throw EReadError(LineTooLongText(LongestLine()));
            if (upTo < chunk.size())
                break;
            pos += got;
        }
        bytes.resize(line);
        return line;
    }

    const TSourceFile& m_file;
    qint64 m_first;
    qint64 m_step;
    int m_count = 0;
    TReadRoom* m_room = nullptr;
    std::size_t m_blockRows = 0;
};

// Writes the cells of the runs a join left to be written (see JoinRows). Touches nothing but
// those cells, so any thread may do it.
// With `table`, only the cells of that table, ahead of the others (which stay to be written).
void WriteJoinedRows(TBlockRows& rows, const TDoubleTbl* table = nullptr)
{
    for (std::size_t m = 0; m < rows.Moves.size(); ++m) {
        if (table == nullptr || rows.MoveTables[m] == table) {
            TDoubleTbl::FinishMoves(std::span(rows.Moves).subspan(m, 1));
            rows.Moves[m] = {};
        }
    }
    if (table == nullptr) {
        rows.Moves.clear();
        rows.MoveTables.clear();
    }
    std::vector<const double*> columns(rows.Columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k)
        columns[k] = rows.Columns[k].data();
    for (int w = 0; w < rows.Pending; ++w) {
        TBlockRows::TWrite& write = rows.Writes[static_cast<std::size_t>(w)];
        if (write.Count == 0 || (table != nullptr && write.Table != table))
            continue;
        TDoubleTbl::WriteRows(std::span(rows.Targets).subspan(write.FirstTarget, write.TargetCount), columns.data(),
                              std::span(rows.Ranges).subspan(write.FirstRange, write.RangeCount));
        write.Count = 0;
    }
    if (table == nullptr) {
        rows.Pending = 0;
        rows.Targets.clear();
        rows.Ranges.clear();
    }
}

// The rows a block of work left out for their values beyond the limit or equal to a mark,
// counted for the blocks their names give.
void NoteLeftOutRows(TReadState& s, const TBlockRows& left)
{
    const int runs = std::max(left.RunCount, 1);
    for (int r = 0; r < runs; ++r) {
        const int first = left.RunCount > 0 ? left.Runs[static_cast<std::size_t>(r)].FirstRow : 0;
        const int last =
            r + 1 < left.RunCount ? left.Runs[static_cast<std::size_t>(r) + 1].FirstRow : left.Rows;
        TLeftOutValues counts;
        counts.Resize(left.Columns.size());
        for (std::size_t k = 0; k < left.Columns.size(); ++k)
            for (int row = first; row < last; ++row)
                counts.Count(k, left.Columns[k][static_cast<std::size_t>(row)], s.Limit);
        QString key;
        if (left.RunCount > 0) {
            key = left.NameText(left.Runs[static_cast<std::size_t>(r)]);
        }
        NoteLeftOutCounts(s, key, counts);
    }
}

// Joins a block of work to the rows read before it, in file order: switches blocks where the
// rows' names change (as the line-by-line read switches them, row by row), counts the rows
// under the line step, which counts every kept row of a block in file order, moves the kept
// ones to the front and opens their rows in the tables. The cells are written afterwards
// (WriteJoinedRows), by whichever thread is free: the tables' new pages are touched first
// there, not by the thread that joins the blocks one after another. With `writeNow` they are
// written here.
//
// Names that take turns (a few stations, a run of rows each) switch between tables the read
// has met already: such a switch neither recalculates nor replaces a table, so the cells
// opened before it may still be in flight. Only a name new to the read (which may recalculate
// or replace tables) and a table that must grow (which moves its cells) wait: the cells this
// block opened (for a table that grows, those of that table) are written first, then `settle`
// waits until no rows joined before are being written. The rows a growth leaves to be carried
// to the table's new room go with the block's cells to the threads.
//
// What the join keeps from block to block: the rows the whole file promises (its lines, as
// judged by its first ones) and the rows offered so far (kept rows before the line step).
struct TJoinTotals
{
    qint64 Promised = 0;
    qint64 Offered = 0;
    // The digests of the blocks joined, in file order.
    std::vector<TReadResume::TDigest> Digests;
    // Where the first line of the block that ended the read, not plain ASCII, starts; -1 for none.
    qint64 NotAsciiFrom = -1;
    // ISO-2022-JP: the escape state where the blocks joined end.
    TIso2022JpState Shift;
};

// A table's share of the rows offered is trusted once it holds this many rows: before, a
// station met second in a file of eight that take turns holds two runs of the first hundred
// rows and would be laid out for a fifth of the file instead of an eighth.
constexpr qint64 ShareKnownRows = 1024;

// The rows a table is due by the end of the read when it goes on taking the share of the rows
// offered that it took so far (`rows` of them kept), with an eighth to spare. The
// promise is judged by the file's first lines and a share by the rows so far: a table too
// small after all grows again, by this judgement or by half again. Until its share is known
// a table is laid out for a few times the rows that tell it (its room is small and cheap to
// move), so that its room for the whole read is judged once, from a share it has shown.
qint64 DueRows(const TJoinTotals& totals, qint64 rows)
{
    if (totals.Promised <= 0 || totals.Offered <= 0)
        return 0;
    const double due = static_cast<double>(rows) * static_cast<double>(totals.Promised) /
                       static_cast<double>(totals.Offered);
    const auto spared = static_cast<qint64>(std::min(due * 1.125, static_cast<double>(totals.Promised) * 1.125));
    return rows < ShareKnownRows ? std::min(spared, 4 * ShareKnownRows) : spared;
}

// Opens in their tables the rows the join gathered since it last opened them (JoinRows): each
// table's rows at once, in file order. A table that must grow first has what this block
// opened in it written, and waits for the rows joined before.
template <typename Settle>
void OpenGathered(TBlockRows& rows, const double* const* columns, const TJoinTotals& totals, Settle& settle)
{
    if (rows.Slots.empty())
        return;
    // Each slot's ranges one after another, in file order.
    std::size_t at = rows.Ranges.size();
    for (TBlockRows::TSlot& slot : rows.Slots) {
        slot.FirstRange = at;
        at += slot.RangeCount;
        slot.RangeCount = 0;
    }
    rows.Ranges.resize(at);
    for (const TBlockRows::TGathered& gathered : rows.Gathered) {
        TBlockRows::TSlot& slot = rows.Slots[static_cast<std::size_t>(gathered.Slot)];
        rows.Ranges[slot.FirstRange + slot.RangeCount++] = gathered.Range;
    }
    for (const TBlockRows::TSlot& slot : rows.Slots) {
        TDoubleTbl* const table = slot.Table;
        if (!table->HasRoomFor(slot.Rows)) {
            // Only this table's cells move: what this block opened in it is written first (the
            // other tables' rows stay for the threads), then the rows joined before.
            WriteJoinedRows(rows, table);
            settle();
            ReserveDueRows(table, DueRows(totals, static_cast<qint64>(table->GetRowCount()) + slot.Rows), rows.Moves);
            rows.MoveTables.resize(rows.Moves.size(), table);
        }
        if (rows.Writes.size() == static_cast<std::size_t>(rows.Pending))
            rows.Writes.emplace_back();
        TBlockRows::TWrite& write = rows.Writes[static_cast<std::size_t>(rows.Pending)];
        write.Table = table;
        write.FirstTarget = rows.Targets.size();
        write.FirstRange = slot.FirstRange;
        write.RangeCount = slot.RangeCount;
        const auto ranges = std::span(rows.Ranges).subspan(slot.FirstRange, slot.RangeCount);
        table->OpenRows(ranges, columns, static_cast<int>(rows.Columns.size()), rows.Targets);
        write.TargetCount = rows.Targets.size() - write.FirstTarget;
        write.Count = slot.Rows;
        ++rows.Pending;
    }
    rows.Slots.clear();
    rows.Gathered.clear();
}

// `totals.Promised` is the rows the whole file promises: the room of the read's first named
// block, and with the rows offered the room of a table that must grow.
//
// The runs of one table are gathered: a switch to a name met lately only notes which table the
// rows that follow go to, and the rows gathered are opened in their tables (OpenGathered) at the
// block's end, or before a switch that asks the graph model for a table (which may recalculate
// or replace tables, and sizes a fresh one by the rows of the table left). Such switches to
// names met lately leave the read's previous name to be set once, where the rows are opened.
template <typename Settle>
void JoinRows(TReadState& s, TBlockRows& rows, TJoinTotals& totals, bool writeNow, Settle&& settle)
{
    rows.Pending = 0;
    rows.Targets.clear();
    rows.Ranges.clear();
    rows.Slots.clear();
    rows.Gathered.clear();
    if (rows.LeftOut && rows.LeftOut->Rows > 0)
        NoteLeftOutRows(s, *rows.LeftOut);
    if (rows.Rows == 0)
        return;
    const auto quiet = [&] {
        WriteJoinedRows(rows);
        settle();
    };
    // The previous name lags behind the current entry of the names met lately; set before
    // anything reads it, and whatever way the join ends.
    struct TNameDue
    {
        TReadState& State;
        bool Due = false;
        void Set()
        {
            if (Due)
                NameMetBlock(State);
            Due = false;
        }
        ~TNameDue() { Set(); }
    } nameDue{s};
    const int step = s.LineStep.Effective();
    const int runs = std::max(rows.RunCount, 1);
    // Room for a range a run and a target a column of every table at once: lists grown step
    // by step would copy themselves into fresh pages several times a block.
    rows.Gathered.reserve(static_cast<std::size_t>(runs));
    rows.Ranges.reserve(static_cast<std::size_t>(runs));
    // Where each column's kept rows start: the rows move within the columns, the columns stay.
    std::vector<const double*> columns(rows.Columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k)
        columns[k] = rows.Columns[k].data();
    QString name;
    int kept = 0; // rows moved to the front so far
    // The numbers equal to a mark of the rows kept, counted for the table of their run.
    std::size_t marked = 0;
    const auto keepMark = [&s](const TBlockRows::TMarked& mark) {
        if (s.Table != nullptr)
            s.Table->AddEqualToMark(TDoubleTbl::CalcColumns + mark.Column, FileMarkOf(mark.Boxed), 1);
    };
    for (int r = 0; r < runs; ++r) {
        const int first = rows.RunCount > 0 ? rows.Runs[static_cast<std::size_t>(r)].FirstRow : 0;
        const int last = r + 1 < rows.RunCount ? rows.Runs[static_cast<std::size_t>(r) + 1].FirstRow : rows.Rows;
        if (rows.RunCount > 0) {
            const TNameRun& run = rows.Runs[static_cast<std::size_t>(r)];
            const QString& previous =
                nameDue.Due ? s.MetBlocks[static_cast<std::size_t>(s.CurrentMet)].Name : s.PreviousName;
            if (!rows.IsName(run, QStringView(previous))) {
                const int met = run.IsWide ? FindMetBlock(s, QStringView(rows.WideNames[run.At]))
                                           : FindMetBlock(s, rows.AsciiName(run));
                if (met >= 0) {
                    EnterMetBlock(s, met);
                    nameDue.Due = true;
                } else {
                    OpenGathered(rows, columns.data(), totals, settle);
                    nameDue.Set();
                    name = rows.NameText(run);
                    if (!s.SeenNames.contains(name))
                        quiet();
                    SwitchBlock(s, name);
                    ReserveFirstBlock(s, totals.Promised);
                }
            }
        }
        totals.Offered += last - first;
        const int from = kept;
        if (step == 1) {
            s.LineStep.Count = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.LineStep.Count) +
                                                         static_cast<std::uint32_t>(last - first));
            if (kept != first) {
                for (auto& column : rows.Columns)
                    std::memmove(column.data() + kept, column.data() + first,
                                 static_cast<std::size_t>(last - first) * sizeof(double));
            }
            kept += last - first;
            for (; marked < rows.Marked.size() && rows.Marked[marked].Row < last; ++marked)
                keepMark(rows.Marked[marked]);
        } else {
            for (int row = first; row < last; ++row) {
                const bool tick = s.LineStep.Tick();
                for (; marked < rows.Marked.size() && rows.Marked[marked].Row <= row; ++marked)
                    if (tick && rows.Marked[marked].Row == row)
                        keepMark(rows.Marked[marked]);
                if (!tick)
                    continue;
                for (auto& column : rows.Columns)
                    column[static_cast<std::size_t>(kept)] = column[static_cast<std::size_t>(row)];
                ++kept;
            }
        }
        const int count = kept - from;
        if (count == 0 || s.Table == nullptr)
            continue;
        // The table's slot: names that take turns meet few tables between two openings.
        int slot = 0;
        const int slotCount = static_cast<int>(rows.Slots.size());
        while (slot < slotCount && rows.Slots[static_cast<std::size_t>(slot)].Table != s.Table)
            ++slot;
        if (slot == slotCount)
            rows.Slots.push_back({s.Table, 0, 0, 0});
        TBlockRows::TSlot& into = rows.Slots[static_cast<std::size_t>(slot)];
        into.Rows += count;
        if (!rows.Gathered.empty() && rows.Gathered.back().Slot == slot &&
            rows.Gathered.back().Range.From + rows.Gathered.back().Range.Count == from) {
            rows.Gathered.back().Range.Count += count;
        } else {
            rows.Gathered.push_back({slot, {from, count}});
            ++into.RangeCount;
        }
    }
    OpenGathered(rows, columns.data(), totals, settle);
    nameDue.Set();
    if (writeNow)
        WriteJoinedRows(rows);
}

// Where the data lines start: after the first `skip` lines from `from`. The first line's
// text goes to `firstLine` when asked, decoded in `codePage`: as much of it as a page title
// takes (TitleLineBytes after its leading blanks). False when a byte met is not
// ASCII and there is no code page to decode it.
bool SkipLines(const TSourceFile& file, qint64 from, qint64 skip, qint64& dataStart, QString* firstLine,
               int codePage, bool* allSkipped = nullptr)
{
    TBytes bytes;
    std::string first;
    qint64 firstLength = 0;
    qint64 pos = from;
    bool pendingCr = false;
    qint64 lines = 0;
    while ((lines < skip || pendingCr) && pos < file.Size()) {
        bytes.clear();
        const qint64 got = file.ReadAppend(pos, 64 * 1024, bytes);
        if (got <= 0)
            break;
        qint64 k = 0;
        for (; k < got && (lines < skip || pendingCr); ++k) {
            const char c = bytes[static_cast<std::size_t>(k)];
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n')
                    continue;
                if (lines >= skip)
                    break;
            }
            if (c == '\r' || c == '\n') {
                ++lines;
                pendingCr = c == '\r';
            } else if (lines == 0 && firstLine != nullptr) {
                // The title line is measured whole, but only the start the page title takes
                // is kept: its leading blanks left out, a line of any length costs that much.
                if (++firstLength > LongestLine())
                    throw EReadError(LineTooLongText(LongestLine()));
                if (!(first.empty() && IsTitleBlank(static_cast<unsigned char>(c))) &&
                    static_cast<qsizetype>(first.size()) < TitleLineBytes)
                    first.push_back(c);
            }
        }
        // Only the lines skipped: the data lines may revise the encoding later.
        if (codePage == 0 && !IsPlainAsciiBytes(bytes.data(), static_cast<qsizetype>(k)))
            return false;
        pos += k;
        if (k < got)
            break;
    }
    dataStart = lines < skip ? file.Size() : pos;
    if (allSkipped != nullptr)
        *allSkipped = lines >= skip;
    if (firstLine != nullptr) {
        const auto size = static_cast<qsizetype>(first.size());
        if (IsAsciiBytes(first.data(), size) &&
            !(IsIso2022Page(codePage) && !PlainIso2022Bytes(first.data(), first.size(), {}))) {
            *firstLine = QString::fromLatin1(first.data(), size);
        } else {
            // With its break, as the loaded text decodes it: a character cut short by the
            // break reads as it reads there.
            QByteArray bytes(first.data(), size);
            if (lines > 0)
                bytes += '\n';
            TTextLines line;
            line.SetEncodedText(std::move(bytes), 0, codePage);
            *firstLine = line.Line(0).toString();
        }
    }
    return true;
}

// The first byte that is more than a blank or a control character, from `from` on: -1 when
// there is none, -2 when a byte met first is not ASCII and `asciiOnly` is set. Any other byte
// above 32 is a part of a character (or of none, which reads as one), text all the same.
qint64 FindText(const TSourceFile& file, qint64 from, bool asciiOnly)
{
    TBytes bytes;
    for (qint64 pos = from; pos < file.Size();) {
        bytes.clear();
        const qint64 got = file.ReadAppend(pos, 64 * 1024, bytes);
        if (got <= 0)
            break;
        for (qint64 k = 0; k < got; ++k) {
            const auto c = static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)]);
            if (c >= 0x80 && asciiOnly)
                return -2;
            if (c > 32)
                return pos + k;
        }
        pos += got;
    }
    return -1;
}

// The blocks of a read on this thread alone: each is parsed and joined in turn. False when a
// block is not ASCII and the rule has no code page for it.
template <typename Joined>
bool ReadBlocksAlone(TReadState& s, const TBlockPlan& plan, const TLineRule& rule, TJoinTotals& totals,
                     Joined&& joined)
{
    TParser parser(rule);
    TBlockRows rows;
    for (int i = 0; i < plan.Count(); ++i) {
        plan.Parse(i, parser, rows);
        if (rows.NonAscii) {
            totals.NotAsciiFrom = rows.LineStart;
            return false;
        }
        totals.Digests.push_back(rows.Digest);
        totals.Shift = parser.Shift;
        JoinRows(s, rows, totals, true, [] {});
        plan.Done(i);
        joined(i);
        ReadProgress();
    }
    return true;
}

// The threads of a read and what they share: they parse the blocks ahead of the join, write the
// rows it joined into the tables and recalculate the tables it left. The joining thread takes
// the parsed blocks in order (TakeParsed) and hands each back once joined (HandJoined).
class TBlockThreads
{
public:
    TBlockThreads(const TBlockPlan& plan, const TLineRule& rule, int threads)
        : m_plan(plan), m_rule(rule), m_done(static_cast<std::size_t>(plan.Count())),
          m_ahead(threads * BlocksAheadPerThread)
    {
        try {
            for (int t = 0; t < threads; ++t)
                m_pool.emplace_back([this] { Work(); });
        } catch (...) {
            // The threads started end before the failure goes on.
            Finish();
            throw;
        }
    }
    ~TBlockThreads() { Finish(); }
    TBlockThreads(const TBlockThreads&) = delete;
    TBlockThreads& operator=(const TBlockThreads&) = delete;

    // Block i once parsed. The window is given its turn while it is parsed; the threads go on
    // meanwhile, and the window reads none of what they write.
    std::unique_ptr<TBlockRows> TakeParsed(int i)
    {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                if (m_changed.wait_for(lock, ProgressWait,
                                       [&] { return m_done[static_cast<std::size_t>(i)] != nullptr; }))
                    return std::move(m_done[static_cast<std::size_t>(i)]);
            }
            ReadProgress();
        }
    }

    // A joined block: its cells go to the threads to be written, or it is spare at once.
    void HandJoined(std::unique_ptr<TBlockRows> rows)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!rows->HasWrites()) {
                m_spare.push_back(std::move(rows));
                --m_held;
            } else {
                m_writes.push_back(std::move(rows));
                ++m_writing;
            }
        }
        m_changed.notify_all();
    }

    // Waits until no joined rows are being written.
    void WaitWritten()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_writing == 0; });
    }

    // Once every block is joined: the tables the read left, their rows all written, are
    // recalculated by every thread at once, this one too; the current table is the caller's.
    void SettleLeftTables(TReadState& s)
    {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_writing == 0; });
            m_settle = TakeLeftTables(s);
        }
        m_changed.notify_all();
        SettleTables();
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_settling == 0; });
        }
        if (m_settleError)
            std::rethrow_exception(m_settleError);
    }

    // The threads write what was joined before they end, so the rows opened in the tables all
    // hold their values, whatever way the read ends.
    void Finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_pool)
            t.join();
        m_pool.clear();
    }

private:
    // Recalculates tables from the list until it is empty.
    void SettleTables()
    {
        for (;;) {
            TLeftTable table;
            {
                std::lock_guard lock(m_mutex);
                if (m_settle.empty())
                    return;
                table = m_settle.back();
                m_settle.pop_back();
                ++m_settling;
            }
            std::exception_ptr error;
            try {
                table.Table->RecalcFrom(table.From);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                --m_settling;
                if (error && !m_settleError)
                    m_settleError = error;
            }
            m_changed.notify_all();
        }
    }

    // What a thread does: writes joined rows first (a joined record holds its room until it is
    // written), else recalculates tables left, else parses the next block while few enough are
    // ahead of the join.
    void Work()
    {
        TParser parser(m_rule);
        for (;;) {
            std::unique_ptr<TBlockRows> rows;
            int i = -1;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] {
                    return !m_writes.empty() || !m_settle.empty() || m_stop ||
                           (m_next < m_plan.Count() && m_held < m_ahead);
                });
                if (m_writes.empty() && !m_settle.empty()) {
                    lock.unlock();
                    SettleTables();
                    continue;
                }
                if (!m_writes.empty()) {
                    rows = std::move(m_writes.back());
                    m_writes.pop_back();
                } else if (m_stop) {
                    return;
                } else {
                    i = m_next++;
                    ++m_held;
                    if (!m_spare.empty()) {
                        rows = std::move(m_spare.back());
                        m_spare.pop_back();
                    }
                }
            }
            if (i < 0)
                Write(std::move(rows));
            else
                Parse(i, parser, std::move(rows));
        }
    }

    void Write(std::unique_ptr<TBlockRows> rows)
    {
        WriteJoinedRows(*rows);
        {
            std::lock_guard lock(m_mutex);
            m_spare.push_back(std::move(rows));
            --m_held;
            --m_writing;
        }
        m_changed.notify_all();
    }

    void Parse(int i, TParser& parser, std::unique_ptr<TBlockRows> rows)
    {
        if (rows == nullptr)
            rows = std::make_unique<TBlockRows>();
        try {
            m_plan.Parse(i, parser, *rows);
        } catch (...) {
            rows->Error = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            m_done[static_cast<std::size_t>(i)] = std::move(rows);
        }
        m_changed.notify_all();
    }

    const TBlockPlan& m_plan;
    const TLineRule& m_rule;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<TBlockRows>> m_done;   // parsed, by block
    std::vector<std::unique_ptr<TBlockRows>> m_writes; // joined, their cells to be written
    std::vector<std::unique_ptr<TBlockRows>> m_spare;  // written, for the next blocks
    const int m_ahead;
    int m_next = 0;
    int m_held = 0;    // records out of the spare list: parsed, joined or being written
    int m_writing = 0; // records joined whose cells are not written yet
    bool m_stop = false;
    // Tables whose rows are all written, to be recalculated (once every block is joined), and
    // how many are being recalculated; the first failure of one.
    std::vector<TLeftTable> m_settle;
    int m_settling = 0;
    std::exception_ptr m_settleError;
    std::vector<std::thread> m_pool;
};

// The read's room: the bytes of a block of work for each thread, and the values of the rows a
// block is judged to hold for each record of parsed rows, judged by the rows the file's first
// lines promise, with a little to spare: on huge pages the room laid out is held whether it is
// written or not. Bounded: a judgement gone wrong (a file that starts with many blank lines)
// lays out no more than this, and the buffers beyond take pages of their own.
constexpr std::size_t MostReadRoom = std::size_t(64) << 20;

struct TReadRoomPlan
{
    std::size_t Bytes = 0;
    std::size_t BlockRows = 0;
};

TReadRoomPlan PlanReadRoom(qint64 step, qint64 dataBytes, qint64 promised, int threads, int records, int columns)
{
    TReadRoomPlan plan;
    if (step <= 0 || dataBytes <= 0 || threads <= 0 || records <= 0 || columns <= 0)
        return plan;
    const auto block = static_cast<double>(std::min(step, dataBytes));
    const double rows = promised > 0 ? static_cast<double>(promised) * block / static_cast<double>(dataBytes) : 0;
    // A kept row takes two bytes at least.
    const std::size_t cells = static_cast<std::size_t>(records) * static_cast<std::size_t>(columns);
    const std::size_t bytesPart =
        static_cast<std::size_t>(threads) * static_cast<std::size_t>(step + 1 + OverrunBytes(step) + 64);
    std::size_t blockRows = static_cast<std::size_t>(std::min(rows * (1 + 1.0 / 32) + 16, block / 2 + 16));
    if (bytesPart >= MostReadRoom)
        return plan;
    const std::size_t mostRows = (MostReadRoom - bytesPart) / (cells * sizeof(double));
    blockRows = std::min(blockRows, mostRows > 8 ? mostRows - 8 : 0);
    plan.BlockRows = blockRows;
    plan.Bytes = bytesPart + cells * ((blockRows * sizeof(double) + 63) / 64 * 64);
    return plan;
}

// Drives the blocks: the threads parse them, this thread joins them in order, and the threads
// write the joined rows into the table. Answers false when a block is not ASCII and the rule
// has no code page for it; the rows joined so far stay and the caller takes them back.
bool ReadBlocks(TReadState& s, const TSourceFile& file, qint64 dataStart, const TLineRule& rule,
                qint64 promised, TJoinTotals& totals)
{
    // The tests' step once the first block is joined.
    const auto joined = [](int i) {
        if (i == 0 && g_firstBlockJoined)
            g_firstBlockJoined();
    };
    TBlockPlan plan(file, dataStart);
    const int count = plan.Count();
    totals.Shift = rule.Shift;
    if (count == 0)
        return true;
    // ISO-2022-JP is read one block after the other: each starts in the state the last ended in.
    const int threads =
        IsIso2022Page(rule.CodePage) ? 1 : std::min(ThreadsFor(file.Size() - dataStart), count);
    if (threads <= 1)
        return ReadBlocksAlone(s, plan, rule, totals, joined);

    // Declared before the threads and their records, so it goes after them.
    const TReadRoomPlan roomPlan = PlanReadRoom(plan.Step(), file.Size() - dataStart, promised, threads,
                                                threads * BlocksAheadPerThread, rule.Columns);
    TReadRoom room(roomPlan.Bytes);
    plan.LayOut(&room, roomPlan.BlockRows);
    TBlockThreads pool(plan, rule, threads);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<TBlockRows> rows = pool.TakeParsed(i);
        if (rows->Error)
            std::rethrow_exception(rows->Error);
        if (rows->NonAscii) {
            totals.NotAsciiFrom = rows->LineStart;
            return false;
        }
        totals.Digests.push_back(rows->Digest);
        plan.Done(i);
        JoinRows(s, *rows, totals, false, [&] { pool.WaitWritten(); });
        pool.HandJoined(std::move(rows));
        joined(i);
        ReadProgress();
    }
    pool.SettleLeftTables(s);
    return true;
}

} // namespace

void SetReadRoomOff(bool off)
{
    TReadRoom::TurnOff(off);
}

void SetFirstBlockJoined(std::function<void()> step)
{
    g_firstBlockJoined = std::move(step);
}

void SetInPlaceReadLimits(int threads, long long blockBytes)
{
    g_threadLimit = threads;
    g_blockBytes = std::max(blockBytes, 0LL);
}

long long LongestLineBytes()
{
    return LongestLine();
}

void SetLongestLine(long long bytes)
{
    g_longestLine = std::max(bytes, 0LL);
}

QString LineTooLongText(long long longest)
{
    const QString size = longest >= (1LL << 20) ? QStringLiteral("%1 MiB").arg(longest >> 20)
                                                : QStringLiteral("%1 bytes").arg(longest);
    return QStringLiteral(
               "A line of the file is longer than %1: it is no line of data, and the file is not read.")
        .arg(size);
}

namespace {

// How much of the file's start and of the bytes before a read's end a take-up compares.
constexpr qint64 ResumeSampleBytes = 4096;

QByteArray BytesAt(const TSourceFile& file, qint64 from, qint64 count)
{
    TBytes bytes;
    file.ReadAppend(from, count, bytes);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The encoding a read finds at the head of the file, and the code page it decodes lines that
// are not ASCII with (0: such a line sends the read the long way).
struct THeadEncoding
{
    std::int32_t Encoding = 0;
    qsizetype MarkLength = 0;
    bool AsciiStart = true;
    int CodePage = 0;
};

THeadEncoding HeadEncoding(const TSourceFile& file, bool fromMemory)
{
    THeadEncoding found;
    TBytes head;
    file.ReadAppend(0, ResumeSampleBytes, head);
    bool hasBom = false;
    found.Encoding = ClassifyTextBytes(head.view(), hasBom, found.MarkLength);
    // A file whose first KiB is plain ASCII may turn out to be UTF-8, EUC-JP, Shift_JIS or
    // ISO-2022-JP further on, which the loaded text finds out from the whole file: such a file
    // is read here while it stays plain ASCII, and the long way from its start once a byte
    // could revise that, so no line is cut before its encoding is known.
    found.AsciiStart =
        IsAsciiBytes(head.view().data(), static_cast<qsizetype>(std::min<std::size_t>(head.size(), 1024)));
    // ISO-2022-JP is all 7-bit bytes: its escapes, not its first KiB, tell it.
    const int codePage = CodePageOfTextEncoding(found.Encoding);
    found.CodePage = !fromMemory && (!found.AsciiStart || IsIso2022Page(codePage)) ? codePage : 0;
    return found;
}

// The code pages whose lines break on the bytes CR and LF, which are never a part of a
// character there, and whose lines decode each on its own: a read may start at any line.
bool TakesUpLines(int codePage)
{
    return codePage == CodePages::ShiftJis || codePage == CodePages::EucJp || codePage == CodePages::Utf8;
}

// The code pages a read in place reads, and a take-up goes on in: those above, and ISO-2022-JP,
// whose lines break on CR and LF too, read from the escape state the bytes before them ended in.
bool ReadsInPlace(int codePage)
{
    return TakesUpLines(codePage) || IsIso2022Page(codePage);
}

// The encoding a file turns out to have whose first KiB, and every byte before `from`, is plain
// ASCII: the first line after the first KiB that is not decides it, as it decides it for the
// loaded text (RevisedAsciiGuess). 0 when the bytes held do not decide it, as when that line's
// sample runs past the bytes read (a file still being written, whose next bytes may judge it
// otherwise), or they name none of the encodings read in place.
std::int32_t RevisedEncoding(const TSourceFile& file, qint64 from)
{
    constexpr qint64 Chunk = 64 * 1024;
    TBytes bytes;
    qint64 at = -1;
    for (qint64 pos = std::max<qint64>(from, 1024); at < 0 && pos < file.Size(); pos += Chunk) {
        bytes.clear();
        const qint64 got = file.ReadAppend(pos, Chunk, bytes);
        if (got <= 0)
            break;
        const std::size_t found = FindEncodingByte(bytes.view());
        if (found != std::string_view::npos)
            at = pos + static_cast<qint64>(found);
    }
    if (at < 0)
        return 0;
    // From half a KiB before it, where the line it stands in may start.
    const qint64 base = std::max<qint64>(0, at - 512);
    bytes.clear();
    file.ReadAppend(base, (at - base) + Chunk, bytes);
    std::size_t lookedTo = 0;
    const std::int32_t revised =
        RevisedAsciiGuessFrom(bytes.view(), static_cast<std::size_t>(at - base), &lookedTo);
    if (lookedTo > bytes.size() || !ReadsInPlace(CodePageOfTextEncoding(revised)))
        return 0;
    return revised;
}

// Where the rows after a take-up start: at the end of the last line read, past the LF of a
// CR LF whose CR ended it.
qint64 TakeUpStart(const TSourceFile& file, const TReadResume& resume)
{
    qint64 start = resume.End;
    if (!resume.Tail.isEmpty() && resume.Tail.back() == '\r' && start < file.Size() &&
        BytesAt(file, start, 1) == QByteArrayLiteral("\n"))
        ++start;
    return start;
}

// The proof that the bytes a take-up stands on are as they were read. Each take-up compares the
// digest of the file's first 64 KiB (a header rewritten), the digests of the last megabyte or so
// before the old end (a file rewritten with more rows differs there first) and those of a further
// slice of the file, the slices taking turns from the head to the end: a change anywhere in what
// was read is found within TakeUpLookRounds take-ups, and the file is then read whole. A slice is
// a sixteenth of the file, at least a megabyte and at most MostLookBytes: a file of more than
// 128 MiB takes a turn per 8 MiB of it (some 43 at ten million rows of a logger), for a slice of
// 23 MiB a tick cost it more processor time than its new rows. (The head's first range of
// digests, a megabyte, compared at every take-up, was a tenth of the proof's time.)
constexpr qint64 TakeUpHeadBytes = 64 * 1024;
constexpr qint64 TakeUpLookRounds = 16;
constexpr qint64 LeastLookBytes = qint64(1) << 20;
constexpr qint64 MostLookBytes = qint64(8) << 20;
// The digests of the bytes before the old end are taken again as ranges of this size, however
// small the take-ups that read them: their number stays that of the file's megabytes.
constexpr qint64 DigestRangeBytes = qint64(1) << 20;
qint64 g_lookBytes = 0;

using TDigests = std::vector<TReadResume::TDigest>;

// The bytes a comparison reads at a time, into one buffer the thread keeps for every take-up: a
// buffer of the whole range (a megabyte or more) took pages of its own at every tick, and
// faulting them in and handing them back (every core the program ran on told to forget them)
// cost many times the reading and the digests; a buffer of 32 KiB cost twice the system's time
// of one of 128 KiB in the calls that fill it.
constexpr qint64 CompareChunkBytes = 128 * 1024;

TBytes& CompareBuffer()
{
    thread_local TBytes buffer;
    buffer.reserve(static_cast<std::size_t>(CompareChunkBytes), nullptr);
    return buffer;
}

// Digests of ranges of the file, taken from its bytes as they are read in the file's order, a
// chunk at a time: each range ends with the chunk that holds its last byte, however far the
// chunks run past it. Bytes between ranges count for none.
class TRangeWalk
{
public:
    // The ranges [first, last) of `ranges`, in the file's order, are compared with their digests.
    TRangeWalk(const TDigests& ranges, std::size_t first, std::size_t last)
        : m_ranges(&ranges), m_next(first), m_last(last)
    {
    }
    // New ranges of `size` bytes each are taken from `from` to `to`, into `taken`.
    TRangeWalk(qint64 from, qint64 to, qint64 size, TDigests& taken)
        : m_taken(&taken), m_from(from), m_to(to), m_size(size)
    {
    }
    // The file's bytes [at, at + n); false as soon as a range compared differs.
    bool Feed(qint64 at, const char* p, qint64 n)
    {
        for (;;) {
            qint64 from = 0, to = 0;
            if (!Current(from, to) || from >= at + n)
                return true;
            const qint64 begin = std::max(from, at);
            const qint64 end = std::min(to, at + n);
            if (end > begin)
                m_digest.Add(p + (begin - at), static_cast<std::size_t>(end - begin));
            if (to > at + n)
                return true;
            if (!Close(from, to))
                return false;
        }
    }
    // Every range was fed whole.
    bool Done() const
    {
        qint64 from = 0, to = 0;
        return !Current(from, to);
    }

private:
    bool Current(qint64& from, qint64& to) const
    {
        if (m_taken != nullptr) {
            from = m_from;
            to = std::min(m_to, m_from + m_size);
            return from < m_to;
        }
        if (m_next >= m_last)
            return false;
        from = (*m_ranges)[m_next].From;
        to = (*m_ranges)[m_next].To;
        return true;
    }
    bool Close(qint64 from, qint64 to)
    {
        const std::uint64_t value = m_digest.Value();
        m_digest = TByteDigest();
        if (m_taken != nullptr) {
            m_taken->push_back({from, to, value});
            m_from = to;
            return true;
        }
        return value == (*m_ranges)[m_next++].Value;
    }

    const TDigests* m_ranges = nullptr;
    std::size_t m_next = 0, m_last = 0;
    TDigests* m_taken = nullptr;
    qint64 m_from = 0, m_to = 0, m_size = 0;
    TByteDigest m_digest;
};

// Reads the file's bytes [from, to) a chunk at a time into `buffer` and feeds each chunk to the
// walks; false when the file ends before `to` or a walk finds a range changed.
bool WalkBytes(const TSourceFile& file, qint64 from, qint64 to, TBytes& buffer,
               std::initializer_list<TRangeWalk*> walks)
{
    for (qint64 at = from; at < to; at += CompareChunkBytes) {
        const qint64 count = std::min(CompareChunkBytes, to - at);
        buffer.clear();
        if (file.ReadAppend(at, count, buffer) != count)
            return false;
        for (TRangeWalk* walk : walks) {
            if (!walk->Feed(at, buffer.data(), count))
                return false;
        }
    }
    for (const TRangeWalk* walk : walks) {
        if (!walk->Done())
            return false;
    }
    return true;
}

// Whether the bytes of digests [first, last) are as they were; `buffer` is the one to read into.
bool SameBytes(const TSourceFile& file, const TDigests& digests, std::size_t first, std::size_t last,
               TBytes& buffer)
{
    if (first >= last)
        return true;
    TRangeWalk walk(digests, first, last);
    return WalkBytes(file, digests[first].From, digests[last - 1].To, buffer, {&walk});
}

// The digest of the file's first bytes, to `to`, taken as a take-up compares it.
TReadResume::TDigest HeadDigest(const TSourceFile& file, qint64 to)
{
    TDigests taken;
    TRangeWalk walk(0, to, to, taken);
    if (to <= 0 || !WalkBytes(file, 0, to, CompareBuffer(), {&walk}) || taken.size() != 1)
        return {};
    return taken.front();
}

// The bytes before the old end compared, and the digests of the last ranges (a take-up each,
// some of them a few lines) taken again as whole ranges of DigestRangeBytes, from the same
// reading of the bytes: a change made between a comparison and a second reading would
// otherwise be taken into the new digests unseen.
bool SameEnd(const TSourceFile& file, TDigests& digests, TBytes& buffer)
{
    std::size_t first = digests.size();
    const qint64 end = digests.empty() ? 0 : digests.back().To;
    while (first > 0 && end - digests[first - 1].From <= DigestRangeBytes)
        --first;
    if (first == digests.size())
        first = digests.empty() ? 0 : digests.size() - 1;
    if (first == digests.size())
        return true;
    if (digests.size() - first == 1)
        return SameBytes(file, digests, first, digests.size(), buffer);
    const qint64 from = digests[first].From;
    const qint64 to = digests.back().To;
    TRangeWalk compared(digests, first, digests.size());
    TDigests taken;
    TRangeWalk retaken(from, to, DigestRangeBytes, taken);
    if (!WalkBytes(file, from, to, buffer, {&compared, &retaken}))
        return false;
    digests.resize(first);
    digests.insert(digests.end(), taken.begin(), taken.end());
    return true;
}

// The digests of the next slice in turn.
bool SameSlice(const TSourceFile& file, TReadResume& resume, TBytes& bytes)
{
    const TDigests& digests = resume.Digests;
    if (digests.empty())
        return true;
    const qint64 slice =
        g_lookBytes > 0 ? g_lookBytes : std::clamp(resume.End / TakeUpLookRounds, LeastLookBytes, MostLookBytes);
    // The range that holds the next look, and on from there, round the file's end to its head.
    auto at = std::upper_bound(digests.begin(), digests.end(), resume.NextLook,
                               [](qint64 pos, const TReadResume::TDigest& d) { return pos < d.From; });
    std::size_t k = at == digests.begin() ? 0 : static_cast<std::size_t>(at - digests.begin()) - 1;
    qint64 looked = 0;
    for (std::size_t n = 0; n < digests.size() && looked < slice; ++n) {
        if (!SameBytes(file, digests, k, k + 1, bytes))
            return false;
        looked += digests[k].To - digests[k].From;
        k = k + 1 < digests.size() ? k + 1 : 0;
    }
    resume.NextLook = digests[k].From;
    return true;
}

} // namespace

void SetTakeUpLookBytes(long long bytes)
{
    g_lookBytes = std::max(bytes, 0LL);
}

bool CanTakeUpRead(const TReadState& s, TReadResume& resume)
{
    if (g_threadLimit < 0 || s.Format == nullptr || s.DataColumns < 2 || s.Context.Selection == nullptr ||
        s.Source != DataSources::File || !s.MemberName.isEmpty() || !IsTextFileType(s.Format->Type) ||
        (resume.CodePage != 0 && !ReadsInPlace(resume.CodePage)))
        return false;
    try {
        TSourceFile file;
        if (!file.Open(s.Path) || !file.IsPlainFile() || file.Device() != resume.Device ||
            file.Inode() != resume.Inode)
            return false;
        // A file cut shorter, or changed since that read (its change time moved) without growing,
        // was changed in place: nothing says which of its bytes changed. (One unchanged since is
        // taken up, reading nothing: a write seen by the read but not yet by the watcher.)
        if (file.Size() < resume.Size || (file.Size() == resume.Size && file.Changed() != resume.Changed))
            return false;
        if (s.Context.HoldUnfinishedLine)
            file.EndAtLastLineBreak();
        // The bytes read before are still there, as they were: the file only grew.
        TBytes& bytes = CompareBuffer();
        if (file.Size() < resume.End ||
            BytesAt(file, resume.End - resume.Tail.size(), static_cast<qint64>(resume.Tail.size())) !=
                resume.Tail ||
            !SameBytes(file, {resume.HeadDigest}, 0, resume.HeadDigest.To > 0 ? 1 : 0, bytes) ||
            !SameEnd(file, resume.Digests, bytes) || !SameSlice(file, resume, bytes))
            return false;
        // The whole file would be read as the part read before was. Its first KiB, the same,
        // gives the same guess of the encoding, and the code page was settled by the bytes read
        // before, or is settled by the new ones below. A file shorter then has a first KiB of
        // new bytes now: its head must give the encoding it gave.
        if (resume.End < 1024) {
            const THeadEncoding head = HeadEncoding(file, false);
            if (head.Encoding != resume.Encoding || head.CodePage != resume.CodePage)
                return false;
        }
        if (resume.CodePage != 0)
            return true;
        // Plain ASCII so far: the first byte that is not revises the encoding, and the take-up
        // reads on in the revised one, when the bytes it has decide it as a whole read would.
        for (qint64 pos = resume.End; pos < file.Size();) {
            bytes.clear();
            const qint64 got = file.ReadAppend(pos, CompareChunkBytes, bytes);
            if (got <= 0)
                return false;
            if (const std::size_t at = FindEncodingByte(bytes.view()); at != std::string_view::npos)
                return RevisedEncoding(file, pos + static_cast<qint64>(at)) != 0;
            pos += got;
        }
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool ReadTextFileInPlace(TReadState& s)
{
    // Text another process sent is read where it lies in the message's memory; an archive
    // member from its extracted copy.
    auto* const memory = s.Source == DataSources::Message ? dynamic_cast<TBytesStream*>(s.Stream) : nullptr;
    // A read without block names has its single table already; one with names gets its
    // tables from the graph model as the names come.
    if (g_threadLimit < 0 || s.Format == nullptr || s.DataColumns < 2 ||
        (s.BlockNaming ? s.Context.Selection == nullptr : s.Table == nullptr) ||
        (s.Source != DataSources::File && memory == nullptr))
        return false;
    TDataFileFormat& format = *s.Format;
    if (!IsTextFileType(format.Type))
        return false;

    TSourceFile file;
    if (memory != nullptr)
        file.OpenMemory(memory->Bytes().constData(), memory->Size());
    else if (!file.Open(s.Path))
        return false;
    const qint64 openedSize = file.Size();
    if (memory == nullptr && s.Context.HoldUnfinishedLine)
        file.EndAtLastLineBreak();
    // A take-up of a file that only grew: its caller found the bytes read before unchanged
    // (CanTakeUpRead), and its blocks stand where that read left them. The file changed again
    // since, if anything does not fit now.
    const TReadResume* const resume = s.Resume.get();
    if (resume != nullptr && (memory != nullptr || !file.IsPlainFile() || file.Size() < resume->End))
        throw EReadError(FileChangedText());
    if (file.Size() <= 0)
        return false;
    // A file that holds nothing would otherwise read as a file without rows and no word said.
    // Text of a file that is not all ASCII is read here too, decoded line by line as its loaded
    // text would be; text another process sent is read here only when it is ASCII. A take-up
    // reads by the encoding the read before settled (CanTakeUpRead).
    const THeadEncoding found = HeadEncoding(file, memory != nullptr);
    const std::int32_t encoding = resume != nullptr ? resume->Encoding : found.Encoding;
    const qsizetype markLength = found.MarkLength;
    if (encoding == 0 ||
        !(ReadsAsciiAsBytes(encoding) || (memory == nullptr && IsIso2022Page(CodePageOfTextEncoding(encoding)))))
        return false;
    // A take-up reads in the code page the read before settled.
    const int codePage = resume != nullptr ? resume->CodePage : found.CodePage;
    const qint64 text = resume != nullptr ? resume->End : FindText(file, markLength, codePage == 0);
    if (text == -2)
        return false;

    // The lines are not loaded: whoever needs them next loads them from this file. Lines of
    // sent text are never kept for another read.
    if (memory != nullptr) {
        format.Lines.reset();
        format.LinesSource.clear();
    } else if (!(format.Lines && format.LinesSource == s.Path)) {
        format.Lines.reset();
        format.LinesSource = s.Path;
    }
    // Sent text that holds nothing is told by the caller, who knows whom to tell.
    if (text == -1 && memory != nullptr)
        return false;
    if (text == -1)
        throw EReadError(
            QStringLiteral("The file holds no data: it is empty or holds only blanks and zero bytes."));

    const bool title = HasTitleLine(format);
    const qint64 skip = FirstDataLine(format);
    qint64 dataStart = markLength;
    QString firstLine;
    bool allSkipped = true;
    if (resume != nullptr) {
        dataStart = TakeUpStart(file, *resume);
        firstLine = resume->Title;
    } else if (!SkipLines(file, markLength, skip, dataStart, title ? &firstLine : nullptr, codePage,
                          &allSkipped)) {
        return false;
    }
    if (title) {
        if (MainWindowServices* main = s.Context.Main; main != nullptr && main->Title1Auto())
            main->SetTitle1(Trim(firstLine));
    }

    TLineRule rule;
    rule.Format = &format;
    rule.Fixed = format.Type == DataFileTypes::FixedColumns;
    rule.Limit = s.Limit;
    rule.Evaluate = s.Evaluate;
    rule.SkipChars = format.SkipChar;
    rule.Columns = s.DataColumns;
    rule.Sources = s.SourceColumns.data();
    rule.LastChars = s.LastChars.data();
    rule.CodePage = codePage;
    // ISO-2022-JP: the state the lines before the data (a title line among them) leave, or the
    // one the read before ended in.
    if (resume != nullptr) {
        rule.Shift = resume->Shift;
    } else if (IsIso2022Page(codePage) && dataStart > markLength) {
        TBytes head;
        file.ReadAppend(markLength, dataStart - markLength, head);
        AdvanceIso2022Jp(head.data(), static_cast<qsizetype>(head.size()), rule.Shift);
    }
    // Only the fields up to the last one a column or the block name takes are cut.
    int usedFields = s.LargestSourceColumn;
    if (s.BlockNaming) {
        rule.Naming = true;
        rule.NullName = NullStringIfEmpty(QString()).toStdString();
        if (rule.Fixed) {
            rule.NameStart = std::max(format.BlockMin, 1) - 1;
            rule.NameLength = static_cast<qint64>(format.BlockMax) - format.BlockMin + 1;
        } else {
            rule.NameFields = BlockNameColumns(format);
            for (const int k : rule.NameFields)
                usedFields = std::max(usedFields, k);
        }
    }
    rule.UsedFields = usedFields < INT_MAX ? usedFields + 1 : INT_MAX;

    // Room for the rows the file's lines promise, judged by its first lines, so a big table is
    // laid out once.
    qint64 promised = 0;
    {
        TBytes sample;
        const qint64 sampled = file.ReadAppend(dataStart, 256 * 1024, sample);
        if (sampled > 0) {
            // Lines, not line-end bytes: a CR LF ends one line, and counted as two it laid out
            // twice the room for a file written with CR LF.
            const std::string_view bytes = sample.view();
            std::size_t breaks = 0;
            for (std::size_t k = 0; k < bytes.size(); ++k) {
                const char c = bytes[k];
                breaks += c == '\n' || (c == '\r' && (k + 1 == bytes.size() || bytes[k + 1] != '\n'));
            }
            const double lines = static_cast<double>(breaks + 1) *
                                 static_cast<double>(file.Size() - dataStart) / static_cast<double>(sampled);
            promised = static_cast<qint64>(std::min(lines * 1.02 + 16, 1e15));
            // A table taken up grows by its share of the rows offered, as any table that
            // outgrows its room (see DueRows).
            if (resume == nullptr)
                ReserveSingleBlock(s, promised);
        }
    }
    const int firstRow = s.Table != nullptr ? s.Table->GetRowCount() : 0;
    const std::int32_t stepCount = s.LineStep.Count;
    TJoinTotals totals;
    if (resume != nullptr)
        totals.Offered = resume->Offered;
    totals.Promised = totals.Offered + promised;
    bool read = ReadBlocks(s, file, dataStart, rule, promised, totals);
    // A file plain ASCII so far whose encoding a later line revises: the rows before that line
    // read alike in any encoding read here, and the rest reads on in the revised one, as the
    // loaded text reads the whole file. The bytes of the line that ran over from the last block
    // joined into that one are digested on their own.
    // (A member being extracted has let the bytes before that line go: it reads the long way.)
    bool revised = resume != nullptr && resume->Revised;
    if (!read && file.IsPlainFile() && rule.CodePage == 0 && totals.NotAsciiFrom >= 0) {
        if (const std::int32_t later = RevisedEncoding(file, totals.NotAsciiFrom); later != 0) {
            const qint64 joinedTo = totals.Digests.empty() ? dataStart : totals.Digests.back().To;
            if (totals.NotAsciiFrom > joinedTo) {
                const QByteArray between = BytesAt(file, joinedTo, totals.NotAsciiFrom - joinedTo);
                totals.Digests.push_back(
                    {joinedTo, totals.NotAsciiFrom,
                     DigestBytes(between.constData(), static_cast<std::size_t>(between.size()))});
            }
            rule.CodePage = CodePageOfTextEncoding(later);
            revised = true;
            totals.NotAsciiFrom = -1;
            const qint64 from = totals.Digests.empty() ? dataStart : totals.Digests.back().To;
            // ISO-2022-JP from the state the bytes before leave: no escape is among them, but a
            // shift byte may be.
            if (IsIso2022Page(rule.CodePage)) {
                rule.Shift = TIso2022JpState();
                TBytes before;
                for (qint64 at = markLength; at < from; at += 64 * 1024) {
                    before.clear();
                    file.ReadAppend(at, std::min<qint64>(64 * 1024, from - at), before);
                    AdvanceIso2022Jp(before.data(), static_cast<qsizetype>(before.size()), rule.Shift);
                }
            }
            read = ReadBlocks(s, file, from, rule, promised, totals);
        }
    }
    if (read) {
        // A read that ended after a whole line of a file of its own can be taken up where it
        // ended, once the file has grown. A read that took a last line without its line end
        // (asked for, while a logger was writing it) cannot: that line may still grow.
        // Only a file of its own is looked at again: an archive member read while it is inflated
        // has let its last bytes go with its last block.
        const bool ownFile = memory == nullptr && file.IsPlainFile() && s.MemberName.isEmpty() && allSkipped &&
                             (rule.CodePage == 0 || ReadsInPlace(rule.CodePage));
        const qint64 end = file.Size();
        const QByteArray tail = ownFile ? BytesAt(file, std::max<qint64>(0, end - ResumeSampleBytes),
                                                  std::min(end, ResumeSampleBytes))
                                        : QByteArray();
        const bool wholeLines = s.Context.HoldUnfinishedLine || tail.endsWith('\n') || tail.endsWith('\r');
        if (ownFile && wholeLines) {
            auto renewed = std::make_shared<TReadResume>();
            renewed->Device = file.Device();
            renewed->Inode = file.Inode();
            renewed->End = end;
            renewed->Size = openedSize;
            renewed->Changed = file.Changed();
            // The digests of the bytes read: those the take-up stood on and its own, or the
            // whole file's (the head and dummy lines, and the blocks).
            if (resume != nullptr) {
                renewed->Digests = resume->Digests;
                renewed->NextLook = resume->NextLook;
                if (dataStart > resume->End) {
                    const QByteArray between = BytesAt(file, resume->End, dataStart - resume->End);
                    renewed->Digests.push_back(
                        {resume->End, dataStart,
                         DigestBytes(between.constData(), static_cast<std::size_t>(between.size()))});
                }
            } else if (dataStart > 0) {
                const QByteArray head = BytesAt(file, 0, dataStart);
                renewed->Digests.push_back(
                    {0, dataStart, DigestBytes(head.constData(), static_cast<std::size_t>(head.size()))});
            }
            renewed->Digests.insert(renewed->Digests.end(), totals.Digests.begin(), totals.Digests.end());
            renewed->HeadDigest = HeadDigest(file, std::min(end, TakeUpHeadBytes));
            renewed->Tail = tail;
            renewed->Encoding = encoding;
            renewed->CodePage = rule.CodePage;
            renewed->Shift = totals.Shift;
            renewed->Revised = revised;
            renewed->Title = title ? firstLine : QString();
            renewed->Offered = totals.Offered;
            // Without the head's digest no take-up could tell a header rewritten.
            if (renewed->HeadDigest.To == std::min(end, TakeUpHeadBytes))
                s.Renewed = std::move(renewed);
        }
        return true;
    }
    // The bytes after a take-up were plain ASCII when it was judged: they are not now.
    if (resume != nullptr)
        throw EReadError(FileChangedText());
    // Sent text that is not all ASCII reads the long way, from the start.
    s.LineStep.Count = stepCount;
    s.LeftOut.clear();
    if (!s.BlockNaming) {
        s.Table->DropRows(firstRow);
        return false;
    }
    // Every block met so far is met again, first as new to the read, which starts its table
    // afresh: the rows read here go with it.
    s.SeenNames.clear();
    s.ForgetMetBlocks();
    s.Unsettled.clear();
    s.PreviousName = QStringLiteral(" ");
    s.Table = nullptr;
    return false;
}
