#include "tests/support/LzhWriter.h"

#include <algorithm>

namespace kvtest {

namespace {

void Put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void Put32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// An extended header: type, data and the size of the next one, which the caller patches.
void PutExtension(QByteArray& header, char type, const QByteArray& data)
{
    const int sizeAt = header.size() - 2;
    const quint16 size = quint16(1 + data.size() + 2);
    header[sizeAt] = char(size & 0xFF);
    header[sizeAt + 1] = char(size >> 8);
    header.append(type);
    header.append(data);
    Put16(header, 0);
}

} // namespace

quint16 LzhCrc(const QByteArray& data)
{
    quint16 crc = 0;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

namespace {

QByteArray StoredBytes(const TLzhMember& m)
{
    return m.Method == "-lh0-" ? m.Data : m.Packed;
}

// Bits written first to last, each byte filled from its top bit.
struct TBitWriter
{
    QByteArray Out;
    quint32 Pending = 0;
    int Count = 0;
    void Put(quint32 value, int bits)
    {
        for (int k = bits - 1; k >= 0; --k) {
            Pending = Pending << 1 | ((value >> k) & 1);
            if (++Count == 8) {
                Out.append(char(Pending));
                Pending = 0;
                Count = 0;
            }
        }
    }
    QByteArray Done()
    {
        if (Count > 0)
            Put(0, 8 - Count);
        return Out;
    }
};

} // namespace

QByteArray LzhLiteralLh5(const QByteArray& data)
{
    TBitWriter bits;
    for (qsizetype at = 0; at < data.size();) {
        const qsizetype block = std::min<qsizetype>(data.size() - at, 0xFFFF);
        bits.Put(quint32(block), 16);
        // The code of the code lengths: one symbol, 10 (a length of 8), written with no bits.
        bits.Put(0, 5);
        bits.Put(10, 5);
        // 256 literal codes of 8 bits each: canonical, so each byte's code is the byte.
        bits.Put(256, 9);
        // The distance code: one symbol, never used.
        bits.Put(0, 4);
        bits.Put(0, 4);
        for (qsizetype i = 0; i < block; ++i)
            bits.Put(quint8(data[at + i]), 8);
        at += block;
    }
    return bits.Done();
}

namespace {

// Levels 0 and 1: a one-byte size of the base header (from its third byte on) and a one-byte sum
// of those bytes lead it.
QByteArray OldLevelHeader(const TLzhMember& m, quint16 crc)
{
    QByteArray name = m.Name;
    if (m.Level == 0 && !m.Folder.isEmpty()) {
        QByteArray folder = m.Folder;
        folder.replace('/', '\\');
        name = folder + (folder.endsWith('\\') ? "" : "\\") + name;
    }
    QByteArray extensions;
    if (m.Level == 1 && !m.Folder.isEmpty()) {
        QByteArray folder = m.Folder;
        folder.replace('/', char(0xFF));
        if (!folder.endsWith(char(0xFF)))
            folder.append(char(0xFF));
        extensions.append(char(0x02));
        extensions.append(folder);
        Put16(extensions, 0);
    }
    QByteArray base;
    base.append(m.Method);
    Put32(base, quint32(StoredBytes(m).size() + extensions.size()));
    Put32(base, quint32(m.Data.size()));
    Put32(base, 0x5A8C6B21u); // an MS-DOS date and time
    base.append(char(0x20));
    base.append(char(m.Level));
    base.append(char(name.size()));
    base.append(name);
    Put16(base, crc);
    if (m.Level == 1) {
        base.append('U');
        Put16(base, quint16(extensions.size()));
    }
    quint8 sum = 0;
    for (char c : base)
        sum = quint8(sum + quint8(c));
    QByteArray header;
    header.append(char(base.size()));
    header.append(char(sum));
    header.append(base);
    header.append(extensions);
    return header;
}

} // namespace

QByteArray LzhArchive(const QList<TLzhMember>& members)
{
    QByteArray out;
    for (const TLzhMember& m : members) {
        if (m.Level < 2) {
            const quint16 crc = quint16(LzhCrc(m.Data) ^ (m.BadCrc ? 0x5A5A : 0));
            out.append(OldLevelHeader(m, crc));
            out.append(StoredBytes(m));
            continue;
        }
        QByteArray header;
        Put16(header, 0); // total header size, patched below
        header.append(m.Method);
        Put32(header, quint32(StoredBytes(m).size()));
        Put32(header, quint32(m.Data.size()));
        Put32(header, 1700000000u);
        header.append(char(0x20));
        header.append(char(2)); // header level
        quint16 crc = LzhCrc(m.Data);
        if (m.BadCrc)
            crc ^= 0x5A5A;
        Put16(header, crc);
        header.append('U');
        Put16(header, 0); // size of the first extended header
        PutExtension(header, 0x01, m.Name);
        if (!m.Folder.isEmpty()) {
            QByteArray folder = m.Folder;
            folder.replace('/', char(0xFF));
            if (!folder.endsWith(char(0xFF)))
                folder.append(char(0xFF));
            PutExtension(header, 0x02, folder);
        }
        const quint16 total = quint16(header.size());
        header[0] = char(total & 0xFF);
        header[1] = char(total >> 8);
        out.append(header);
        out.append(StoredBytes(m));
    }
    out.append('\0');
    return out;
}

} // namespace kvtest
