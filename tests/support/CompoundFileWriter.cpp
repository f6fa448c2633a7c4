/*
 * Builds a compound document in memory in two passes. The first sorts streams by size, counts the
 * sectors each part needs and assigns their numbers in the allocation table; the second fills a
 * zeroed buffer at the offsets those numbers give. Sectors follow one another as allocation table,
 * extension sectors, directory, mini allocation table, mini stream and large streams. Each part is
 * contiguous, so the writing code computes positions from a first sector instead of following
 * chains.
 */
#include "CompoundFileWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kvtest {

namespace {

// The first four are marks in the allocation table. NoStream has the value of FreeSector but
// stands in directory entries, where it means no such neighbour.
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::uint32_t FatSector = 0xFFFFFFFD;
constexpr std::uint32_t DifatSector = 0xFFFFFFFC;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
// Must equal CompoundSectorSize, on which CompoundSectorOffset bases its positions.
constexpr int Sector = 512;
constexpr int Mini = 64;
constexpr int Cutoff = 4096;

// Low byte first, overwriting in place: the array must already reach past the field.
void Put16(QByteArray& b, int at, std::uint16_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void Put32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Rounds up: Ceil(513, 512) is 2 and Ceil(0, 512) is 0, so an empty part takes no sector.
int Ceil(int a, int b)
{
    return (a + b - 1) / b;
}

} // namespace

QByteArray WriteCompoundFile(const std::vector<CompoundStreamSpec>& streams)
{
    // Mini stream contents and each stream's first (mini) sector.
    QByteArray miniStream;
    std::vector<std::uint32_t> miniFat;
    std::vector<bool> isMini(streams.size());
    std::vector<std::uint32_t> start(streams.size(), EndOfChain);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const QByteArray& d = streams[i].data;
        // 4095 bytes still go to the mini stream, 4096 get sectors of their own.
        isMini[i] = d.size() < Cutoff;
        // An empty stream gets no mini sector and keeps EndOfChain as its start.
        if (!isMini[i] || d.isEmpty())
            continue;
        const int count = Ceil(static_cast<int>(d.size()), Mini);
        start[i] = static_cast<std::uint32_t>(miniFat.size());
        // Each entry names the mini sector after it. A first stream of 130 bytes takes 3 mini
        // sectors with the entries 1, 2 and EndOfChain.
        for (int k = 0; k < count; ++k)
            miniFat.push_back(k + 1 < count ? static_cast<std::uint32_t>(miniFat.size() + 1) : EndOfChain);
        QByteArray padded = d;
        // Padding to whole mini sectors keeps the next stream's start at a multiple of 64.
        padded.append(QByteArray(count * Mini - d.size(), '\0'));
        miniStream.append(padded);
    }
    const int entries = 1 + static_cast<int>(streams.size());
    const int dirSectors = Ceil(entries * 128, Sector);
    const int miniFatSectors = Ceil(static_cast<int>(miniFat.size()) * 4, Sector);
    const int miniStreamSectors = Ceil(static_cast<int>(miniStream.size()), Sector);
    int bigSectors = 0;
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (!isMini[i])
            bigSectors += Ceil(static_cast<int>(streams[i].data.size()), Sector);
    const int dataSectors = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;
    int fat = 1;
    int difat = 0;
    // The table must also cover its own sectors and the extension sectors, so its size is found by
    // trial. With 127 data sectors one table sector of 128 entries is just enough; with 128 it
    // takes two.
    for (;;) {
        // The header lists 109 table sectors; an extension sector lists 127, its last slot being
        // the link to the next one.
        difat = fat > 109 ? Ceil(fat - 109, Sector / 4 - 1) : 0;
        if (fat * (Sector / 4) >= dataSectors + fat + difat)
            break;
        ++fat;
    }
    const int total = fat + difat + dataSectors;
    std::vector<std::uint32_t> table(static_cast<std::size_t>(fat) * (Sector / 4), FreeSector);
    int next = 0;
    for (int i = 0; i < fat; ++i)
        table[next++] = FatSector;
    for (int i = 0; i < difat; ++i)
        table[next++] = DifatSector;
    // Takes the next count sectors as one run and returns the first. A count of 0 takes nothing
    // and returns EndOfChain. The order of the calls below therefore fixes the file's layout.
    auto chain = [&](int count) {
        const int first = next;
        for (int k = 0; k < count; ++k, ++next)
            table[next] = k + 1 < count ? static_cast<std::uint32_t>(next + 1) : EndOfChain;
        return count > 0 ? static_cast<std::uint32_t>(first) : EndOfChain;
    };
    const std::uint32_t dirStart = chain(dirSectors);
    const std::uint32_t miniFatStart = chain(miniFatSectors);
    const std::uint32_t miniStreamStart = chain(miniStreamSectors);
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (!isMini[i])
            start[i] = chain(Ceil(static_cast<int>(streams[i].data.size()), Sector));

    // One sector more than total, for the header, which has no sector number: sector 0 begins at
    // byte 512.
    QByteArray out(Sector * (total + 1), '\0');
    static const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), sig, 8);
    Put16(out, 24, 0x003E);
    Put16(out, 26, 3);
    Put16(out, 28, 0xFFFE);
    // The sector sizes as powers of two, 2^9 = 512 and 2^6 = 64, so these two change together with
    // Sector and Mini.
    Put16(out, 30, 9);
    Put16(out, 32, 6);
    Put32(out, 44, static_cast<std::uint32_t>(fat));
    Put32(out, 48, dirStart);
    Put32(out, 56, Cutoff);
    Put32(out, 60, miniFatStart);
    Put32(out, 64, static_cast<std::uint32_t>(miniFatSectors));
    Put32(out, 68, difat > 0 ? static_cast<std::uint32_t>(fat) : EndOfChain);
    Put32(out, 72, static_cast<std::uint32_t>(difat));
    // The table occupies sectors 0 to fat - 1, so slot i simply holds i.
    for (int i = 0; i < 109; ++i)
        Put32(out, 76 + 4 * i, i < fat ? static_cast<std::uint32_t>(i) : FreeSector);
    // Extension sectors list the allocation-table sectors beyond the first 109.
    int listed = 109;
    for (int d = 0; d < difat; ++d) {
        const int at = CompoundSectorOffset(fat + d);
        for (int k = 0; k < Sector / 4 - 1; ++k, ++listed)
            Put32(out, at + 4 * k, listed < fat ? static_cast<std::uint32_t>(listed) : FreeSector);
        Put32(out, at + Sector - 4, d + 1 < difat ? static_cast<std::uint32_t>(fat + d + 1) : EndOfChain);
    }
    // Entry 130 lands in table sector 1 at byte 8, which is offset 1032.
    for (std::size_t i = 0; i < table.size(); ++i)
        Put32(out,
              CompoundSectorOffset(static_cast<int>(i / (Sector / 4))) +
                  4 * static_cast<int>(i % (Sector / 4)),
              table[i]);

    // Directory: the root, then the streams as a chain of right siblings.
    auto entry = [&](int index, const QString& name, int type, std::uint32_t right, std::uint32_t child,
                     std::uint32_t first, std::uint32_t size) {
        // Entries are 128 bytes, four to a sector: entry 5 is in the second directory sector at
        // byte 128.
        const int at =
            CompoundSectorOffset(static_cast<int>(dirStart) + index * 128 / Sector) + (index * 128) % Sector;
        for (int k = 0; k < name.size() && k < 31; ++k)
            Put16(out, at + 2 * k, name.at(k).unicode());
        // The length counts bytes including the closing zero, so "Root Entry" gives 22. Names are
        // cut at 31 characters to leave room for that zero, already present in the buffer.
        Put16(out, at + 64,
              static_cast<std::uint16_t>((std::min<int>(static_cast<int>(name.size()), 31) + 1) * 2));
        out[at + 66] = static_cast<char>(type);
        out[at + 67] = 1;
        Put32(out, at + 68, NoStream);
        Put32(out, at + 72, right);
        Put32(out, at + 76, child);
        Put32(out, at + 116, first);
        Put32(out, at + 120, size);
    };
    // The root entry's start and size describe the mini stream, padding included.
    entry(0, QStringLiteral("Root Entry"), 5, NoStream, streams.empty() ? NoStream : 1,
          miniStream.isEmpty() ? EndOfChain : miniStreamStart, static_cast<std::uint32_t>(miniStream.size()));
    // Stream i is entry i + 1, so its right sibling is entry i + 2. The size is the unpadded one,
    // which tells a reader where the data ends within the last sector.
    for (std::size_t i = 0; i < streams.size(); ++i)
        entry(static_cast<int>(i) + 1, streams[i].name, 2,
              i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : NoStream, NoStream, start[i],
              static_cast<std::uint32_t>(streams[i].data.size()));
    for (std::size_t i = 0; i < miniFat.size(); ++i)
        Put32(out,
              CompoundSectorOffset(static_cast<int>(miniFatStart) + static_cast<int>(i) * 4 / Sector) +
                  (static_cast<int>(i) * 4) % Sector,
              miniFat[i]);
    if (!miniStream.isEmpty())
        std::memcpy(out.data() + CompoundSectorOffset(static_cast<int>(miniStreamStart)),
                    miniStream.constData(), static_cast<std::size_t>(miniStream.size()));
    // The rest of a stream's last sector stays zero from the buffer's initial fill.
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (!isMini[i] && !streams[i].data.isEmpty())
            std::memcpy(out.data() + CompoundSectorOffset(static_cast<int>(start[i])),
                        streams[i].data.constData(), static_cast<std::size_t>(streams[i].data.size()));
    return out;
}

} // namespace kvtest
