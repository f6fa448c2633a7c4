/*
 * Gives read access to the named streams that sit directly under the root of a compound document,
 * a file laid out like a small file system in sectors. Open must succeed first: it reads the
 * header, then the sector allocation table, then the directory and last the mini stream with its
 * own table, each step needing the one before. OpenStream follows a stream's chain through one of
 * the two tables, turns it into a list of file offsets and hands that to a stream object, which
 * then reads without the tables. The streams share one file object and its position with the
 * document, so reads set the position first.
 */
#include "platform/rtl/CompoundFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"

namespace {

constexpr unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Sector numbers lie below this value; the numbers from here up are markers such as the two below.
// Open caps the sector count at it, so the range test in Chain also rejects markers.
constexpr std::uint32_t MaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
// Divides both accepted sector sizes evenly: 4 entries in 512 bytes, 32 in 4096, so no entry
// straddles two sectors.
constexpr int EntrySize = 128;
// The list starts at byte 76 of the header, and 76 + 4 * 109 = 512 ends it exactly at the end of
// the header buffer.
constexpr int HeaderDifatEntries = 109;

// Puts the number together byte by byte, low byte first, so neither the alignment of p nor the
// byte order of the machine matters: the bytes FE FF give 0xFFFE.
std::uint16_t U16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A stream inside the compound document: its bytes lie in fixed-size units (sectors or mini
// sectors) scattered over the file. Reads go through a one-sector cache, since the readers
// of such streams read field by field.
class TCompoundStream : public TReadOnlyStream
{
public:
    // The offsets are those of the units in stream order, and they must cover size bytes, which
    // OpenStream checks, because Read indexes them without a test. The unit and the sector size
    // must be powers of two, with the unit no larger than a sector.
    TCompoundStream(std::shared_ptr<TFileStream> file, std::vector<qint64> offsets, int unit, qint64 size,
                    int sectorSize)
        : TReadOnlyStream(size), m_file(std::move(file)), m_offsets(std::move(offsets)), m_unit(unit),
          m_sectorSize(sectorSize), m_cache(static_cast<std::size_t>(sectorSize))
    {
        // Finds the shift that matches the unit: 64 gives 6, 512 gives 9.
        while ((1 << m_unitShift) < m_unit)
            ++m_unitShift;
    }

    // Copies piece by piece, each ending at a unit boundary at the latest. With units of 64,
    // position 100 and count 50, the first piece is 28 bytes from offset 36 of unit 1, the second
    // 22 bytes from the start of unit 2. The result is less than count at the end of the stream,
    // and 0 once the position is there.
    qint64 Read(void* buffer, qint64 count) override
    {
        if (count <= 0 || m_position >= m_size)
            return 0;
        count = std::min(count, m_size - m_position);
        auto* out = static_cast<char*>(buffer);
        qint64 done = 0;
        while (done < count) {
            // Units are powers of two: shifts and masks, not divisions, on this hot path.
            const qint64 unitIndex = m_position >> m_unitShift;
            const qint64 within = m_position & (m_unit - 1);
            const qint64 piece = std::min<qint64>(m_unit - within, count - done);
            const qint64 fileOffset = m_offsets[static_cast<std::size_t>(unitIndex)] + within;
            // Rounds down to the start of the sector in the file. The header takes one full sector
            // and units are aligned within sectors, so a piece lies in a single sector and one
            // cached sector is enough for it.
            const qint64 sectorStart = fileOffset & ~qint64(m_sectorSize - 1);
            if (sectorStart != m_cachedSector)
                Fill(sectorStart);
            std::memcpy(out + done, m_cache.data() + (fileOffset - sectorStart),
                        static_cast<std::size_t>(piece));
            done += piece;
            m_position += piece;
        }
        return done;
    }

private:
    void Fill(qint64 sectorStart)
    {
        // The last sector of a file may be cut short; what is missing reads as zero bytes.
        std::fill(m_cache.begin(), m_cache.end(), 0);
        // The position has to be set for each fill, since other streams of the same document may
        // have moved it in between.
        m_file->SetPosition(sectorStart);
        m_file->Read(m_cache.data(), m_sectorSize);
        m_cachedSector = sectorStart;
    }

    // Shared ownership keeps the file open for this stream even after the document object is
    // closed, reopened or destroyed.
    std::shared_ptr<TFileStream> m_file;
    std::vector<qint64> m_offsets;
    int m_unit;
    int m_unitShift = 0;
    int m_sectorSize;
    std::vector<char> m_cache;
    // File offset of the sector in the cache; -1 matches no sector, so the first read fills it.
    qint64 m_cachedSector = -1;
};

} // namespace

TCompoundFile::TCompoundFile() = default;
TCompoundFile::~TCompoundFile() = default;

// Looks at the first eight bytes only, so true does not promise that Open will accept the file. A
// file that cannot be opened or is shorter than that gives false.
bool TCompoundFile::HasSignature(const QString& fileName)
{
    QFile file;
    if (!OpenRegularFile(file, fileName))
        return false;
    char head[8];
    return file.read(head, 8) == 8 && std::memcmp(head, Signature, 8) == 0;
}

// Stores the message and drops the file and the tables, so that after a failure StreamNames is
// empty and OpenStream gives null. It returns false so that callers can leave with its result.
bool TCompoundFile::Fail(const QString& text)
{
    m_error = text;
    m_file.reset();
    m_fat.clear();
    m_miniFat.clear();
    m_entries.clear();
    m_miniStreamSectors.clear();
    m_rootChildren.clear();
    return false;
}

bool TCompoundFile::ReadAt(qint64 offset, void* buffer, qint64 count) const
{
    if (offset < 0 || count < 0 || offset + count > m_fileSize)
        return false;
    m_file->SetPosition(offset);
    return m_file->Read(buffer, count) == count;
}

qint64 TCompoundFile::SectorOffset(std::uint32_t sector) const
{
    // Sector 0 follows the header: with 512-byte sectors, sector 3 starts at 512 + 3 * 512 = 2048.
    // The number is widened before the shift, as large files pass 32 bits.
    return m_headerSize + (static_cast<qint64>(sector) << m_sectorShift);
}

// Follows the links from start to the end marker and collects the sector numbers in order: with
// the table {1, 2, EndOfChain} and start 0, out is 0, 1, 2. A start that is itself the end marker
// succeeds with an empty list, so callers that need data must check the length. On false, out
// holds the part walked so far.
bool TCompoundFile::Chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t limit,
                          std::vector<std::uint32_t>& out) const
{
    out.clear();
    std::uint32_t current = start;
    while (current != EndOfChain) {
        if (current >= limit || current >= table.size())
            return false; // out of range, or a free/special marker inside a chain
        if (out.size() >= table.size())
            return false; // longer than the table itself: the chain loops
        out.push_back(current);
        current = table[current];
    }
    return true;
}

bool TCompoundFile::Open(const QString& fileName)
{
    // Used here as a reset: it clears the previous document and its error text.
    Fail(QString());
    try {
        // A failed open throws; the exception stops here and becomes the error text.
        m_file = std::make_shared<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
    } catch (const Exception& e) {
        return Fail(e.Message());
    }
    m_fileSize = m_file->Size();

    unsigned char header[512];
    if (!ReadAt(0, header, sizeof header))
        return Fail(QStringLiteral("The file is too short for a compound document."));
    if (std::memcmp(header, Signature, 8) != 0)
        return Fail(QStringLiteral("The file is not a compound document."));
    if (U16(header + 28) != 0xFFFE)
        return Fail(QStringLiteral("The compound document has an unknown byte order."));
    m_sectorShift = U16(header + 30);
    m_miniShift = U16(header + 32);
    // From here on the sector size is 512 or 4096 and the mini sector size 64, which the shifts,
    // masks and buffer sizes below rely on.
    if ((m_sectorShift != 9 && m_sectorShift != 12) || m_miniShift != 6)
        return Fail(QStringLiteral("The compound document has an unsupported sector size."));
    const qint64 sectorSize = qint64(1) << m_sectorShift;
    m_headerSize = sectorSize; // the header fills the first sector
    if (m_fileSize < m_headerSize)
        return Fail(QStringLiteral("The compound document is truncated."));
    // Rounds up so that a cut-short last sector counts: a file of 1300 bytes with 512-byte sectors
    // has (1300 - 512 + 511) / 512 = 2.
    m_sectorCount = static_cast<std::uint32_t>(
        std::min<qint64>((m_fileSize - m_headerSize + sectorSize - 1) / sectorSize, MaxRegularSector));
    m_miniCutoff = U32(header + 56);
    m_firstDirSector = U32(header + 48);
    m_firstMiniFatSector = U32(header + 60);
    m_miniFatSectorCount = U32(header + 64);

    const std::uint32_t fatSectors = U32(header + 44);
    const std::uint32_t firstDifat = U32(header + 68);
    const std::uint32_t difatSectors = U32(header + 72);
    // Keeps a damaged count from driving the loops and the reservation below beyond what the file
    // can hold.
    if (fatSectors > m_sectorCount || difatSectors > m_sectorCount)
        return Fail(QStringLiteral("The compound document's allocation table is larger than the file."));

    // The sectors of the allocation table: the first 109 are listed in the header, the rest in
    // a chain of extension sectors.
    std::vector<std::uint32_t> fatList;
    for (int i = 0; i < HeaderDifatEntries && fatList.size() < fatSectors; ++i)
        fatList.push_back(U32(header + 76 + 4 * i));
    // The last number of an extension sector is the link to the next one, which leaves 127 entries
    // in 512 bytes and 1023 in 4096.
    const int perDifat = static_cast<int>(sectorSize / 4) - 1;
    std::vector<unsigned char> sector(static_cast<std::size_t>(sectorSize));
    std::uint32_t difat = firstDifat;
    std::uint32_t difatRead = 0;
    while (fatList.size() < fatSectors) {
        // The count of sectors read also ends a chain that loops.
        if (difat >= m_sectorCount || difatRead >= difatSectors)
            return Fail(QStringLiteral("The compound document's allocation table is damaged."));
        if (!ReadAt(SectorOffset(difat), sector.data(), sectorSize))
            return Fail(QStringLiteral("The compound document is truncated."));
        for (int i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
            fatList.push_back(U32(sector.data() + 4 * i));
        difat = U32(sector.data() + 4 * perDifat);
        ++difatRead;
    }
    m_fat.clear();
    m_fat.reserve(static_cast<std::size_t>(fatSectors) * (sectorSize / 4));
    for (std::uint32_t s : fatList) {
        if (s >= m_sectorCount)
            return Fail(QStringLiteral("The compound document's allocation table is damaged."));
        std::fill(sector.begin(), sector.end(), 0);
        m_file->SetPosition(SectorOffset(s));
        m_file->Read(sector.data(), sectorSize); // a cut-short last sector reads as zeros
        for (qint64 i = 0; i < sectorSize / 4; ++i)
            m_fat.push_back(U32(sector.data() + 4 * i));
    }
    // Entries beyond the file's sectors describe nothing that exists.
    if (m_fat.size() > m_sectorCount)
        m_fat.resize(m_sectorCount);

    // The directory comes first because ReadMiniFat takes the place of the mini stream from the
    // root entry. Both have already called Fail when they return false.
    if (!ReadDirectory() || !ReadMiniFat())
        return false;
    return true;
}

// Loads the directory as one flat list. An entry's index in it is the number the left, right and
// child links use, so unused slots are kept too; skipping them would shift the numbers after them.
bool TCompoundFile::ReadDirectory()
{
    std::vector<std::uint32_t> chain;
    if (!Chain(m_fat, m_firstDirSector, m_sectorCount, chain) || chain.empty())
        return Fail(QStringLiteral("The compound document's directory is damaged."));
    const qint64 sectorSize = qint64(1) << m_sectorShift;
    std::vector<unsigned char> sector(static_cast<std::size_t>(sectorSize));
    m_entries.clear();
    for (std::uint32_t s : chain) {
        std::fill(sector.begin(), sector.end(), 0);
        m_file->SetPosition(SectorOffset(s));
        m_file->Read(sector.data(), sectorSize);
        for (qint64 at = 0; at + EntrySize <= sectorSize; at += EntrySize) {
            const unsigned char* e = sector.data() + at;
            Entry entry;
            // The stored length is in bytes and includes the closing zero: 10 gives 4 characters,
            // the maximum of 64 gives 31, and 0 gives an empty name.
            const int nameBytes = std::min<int>(U16(e + 64), 64);
            const int chars = std::max(nameBytes / 2 - 1, 0);
            for (int i = 0; i < chars; ++i) {
                const char16_t c = U16(e + 2 * i);
                if (c == 0)
                    break;
                entry.name.append(QChar(c));
            }
            entry.type = e[66];
            entry.left = U32(e + 68);
            entry.right = U32(e + 72);
            entry.child = U32(e + 76);
            entry.start = U32(e + 116);
            entry.size = U32(e + 120);
            // The upper half of the size is meaningful only in documents of 4096-byte sectors;
            // older writers leave garbage there.
            if (m_sectorShift == 12)
                entry.size |= static_cast<std::uint64_t>(U32(e + 124)) << 32;
            m_entries.push_back(entry);
        }
    }
    if (m_entries.empty() || m_entries[0].type != 5)
        return Fail(QStringLiteral("The compound document has no root entry."));
    if (!CollectChildren(0, m_rootChildren))
        return Fail(QStringLiteral("The compound document's directory is damaged."));
    return true;
}

// Walks the tree of siblings below root with a stack of its own, so a deep, lopsided tree costs no
// call depth. It follows left and right but not the child links of the entries found, so what lies
// inside nested storages is left out. An entry reached twice makes it fail.
bool TCompoundFile::CollectChildren(std::uint32_t root, std::vector<std::uint32_t>& out) const
{
    out.clear();
    std::vector<char> seen(m_entries.size(), 0);
    seen[root] = 1;
    std::vector<std::uint32_t> stack;
    if (m_entries[root].child != NoStream)
        stack.push_back(m_entries[root].child);
    while (!stack.empty()) {
        const std::uint32_t id = stack.back();
        stack.pop_back();
        if (id >= m_entries.size() || seen[id])
            return false; // out of range, or a cycle in the tree
        seen[id] = 1;
        out.push_back(id);
        const Entry& e = m_entries[id];
        if (e.right != NoStream)
            stack.push_back(e.right);
        if (e.left != NoStream)
            stack.push_back(e.left);
    }
    // Directory order: the tree is sorted by name length, then by upper-cased name.
    std::sort(out.begin(), out.end(), [this](std::uint32_t a, std::uint32_t b) {
        const QString& x = m_entries[a].name;
        const QString& y = m_entries[b].name;
        // Length decides before spelling, so "B" comes before "AA".
        if (x.size() != y.size())
            return x.size() < y.size();
        return x.toUpper() < y.toUpper();
    });
    return true;
}

bool TCompoundFile::ReadMiniFat()
{
    const Entry& root = m_entries[0];
    const qint64 sectorSize = qint64(1) << m_sectorShift;
    m_miniStreamSectors.clear();
    m_miniFat.clear();
    if (root.size == 0)
        return true;
    // The chain must cover the whole mini stream, because OpenStream indexes these sectors without
    // a further test.
    if (!Chain(m_fat, root.start, m_sectorCount, m_miniStreamSectors) ||
        static_cast<std::uint64_t>(m_miniStreamSectors.size()) * sectorSize < root.size)
        return Fail(QStringLiteral("The compound document's mini stream is damaged."));
    if (m_firstMiniFatSector == EndOfChain)
        return true;
    std::vector<std::uint32_t> chain;
    if (!Chain(m_fat, m_firstMiniFatSector, m_sectorCount, chain))
        return Fail(QStringLiteral("The compound document's mini allocation table is damaged."));
    std::vector<unsigned char> sector(static_cast<std::size_t>(sectorSize));
    for (std::uint32_t s : chain) {
        std::fill(sector.begin(), sector.end(), 0);
        m_file->SetPosition(SectorOffset(s));
        m_file->Read(sector.data(), sectorSize);
        for (qint64 i = 0; i < sectorSize / 4; ++i)
            m_miniFat.push_back(U32(sector.data() + 4 * i));
    }
    return true;
}

// Lists the streams directly under the root in the order CollectChildren left them; entries of
// other types are skipped.
QStringList TCompoundFile::StreamNames() const
{
    QStringList names;
    for (std::uint32_t id : m_rootChildren)
        if (m_entries[id].type == 2)
            names << m_entries[id].name;
    return names;
}

// Gives null when no document is open, when no stream has the name (case is ignored), or when its
// size or chain does not fit the file.
std::unique_ptr<TStream> TCompoundFile::OpenStream(const QString& name) const
{
    if (!m_file)
        return nullptr;
    const Entry* found = nullptr;
    for (std::uint32_t id : m_rootChildren) {
        const Entry& e = m_entries[id];
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0) {
            found = &e;
            break;
        }
    }
    if (!found)
        return nullptr;
    const qint64 sectorSize = qint64(1) << m_sectorShift;
    // The 64-bit size is capped before the cast to a signed type, so a huge value cannot turn
    // negative; the comparison that follows then notices the cap.
    const auto size =
        static_cast<qint64>(std::min<std::uint64_t>(found->size, static_cast<std::uint64_t>(m_fileSize)));
    if (static_cast<std::uint64_t>(size) != found->size)
        return nullptr; // larger than the whole file
    std::vector<std::uint32_t> chain;
    std::vector<qint64> offsets;
    // The comparison is strict: with a cutoff of 4096, a stream of 4095 bytes lies in mini sectors
    // and one of 4096 in regular sectors.
    if (found->size < m_miniCutoff) {
        const qint64 miniSize = qint64(1) << m_miniShift;
        const std::uint64_t miniSectors = (m_entries[0].size + miniSize - 1) / miniSize;
        // An empty stream's start is not looked at; it opens with no offsets, and Read returns 0
        // at once.
        if (size > 0 && !Chain(m_miniFat, found->start, miniSectors, chain))
            return nullptr;
        if (static_cast<qint64>(chain.size()) * miniSize < size)
            return nullptr;
        for (std::uint32_t m : chain) {
            // Mini sectors are numbered within the mini stream, which itself lies scattered over
            // regular sectors. With 512-byte sectors, mini sector 10 begins at byte 640, which is
            // byte 128 of the mini stream's second sector (host 1).
            const qint64 byte = static_cast<qint64>(m) * miniSize;
            const qint64 host = byte >> m_sectorShift;
            offsets.push_back(SectorOffset(m_miniStreamSectors[static_cast<std::size_t>(host)]) +
                              (byte & (sectorSize - 1)));
        }
        return std::make_unique<TCompoundStream>(m_file, std::move(offsets), static_cast<int>(miniSize), size,
                                                 static_cast<int>(sectorSize));
    }
    // A chain longer than the size needs is accepted, as Read stops at the size; a shorter one
    // would leave Read without offsets.
    if (!Chain(m_fat, found->start, m_sectorCount, chain) ||
        static_cast<qint64>(chain.size()) * sectorSize < size)
        return nullptr;
    for (std::uint32_t s : chain)
        offsets.push_back(SectorOffset(s));
    return std::make_unique<TCompoundStream>(m_file, std::move(offsets), static_cast<int>(sectorSize), size,
                                             static_cast<int>(sectorSize));
}
