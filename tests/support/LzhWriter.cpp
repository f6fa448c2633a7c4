#include "tests/support/LzhWriter.h"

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

QByteArray LzhArchive(const QList<TLzhMember>& members)
{
    QByteArray out;
    for (const TLzhMember& m : members) {
        QByteArray header;
        Put16(header, 0); // total header size, patched below
        header.append("-lh0-");
        Put32(header, quint32(m.Data.size()));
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
        out.append(m.Data);
    }
    out.append('\0');
    return out;
}

} // namespace kvtest
