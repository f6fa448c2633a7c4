/*
 * Builds a whole .zip archive in memory for tests. Add packs a member at once and keeps its bytes,
 * checksum and declared size; Bytes lays the members out in the order they were added, gathers
 * their directory entries on the way and puts the directory and its closing record at the end.
 * Save writes that result to a file. Numbers go out low byte first, as the format wants them.
 */
#include "tests/support/ZipWriter.h"

#include <QFile>

#include <zlib.h>

namespace kvtest {

namespace {

void Put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, quint32 v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Put64(QByteArray& out, quint64 v)
{
    Put32(out, quint32(v & 0xFFFFFFFFu));
    Put32(out, quint32(v >> 32));
}

} // namespace

QByteArray RawDeflate(const QByteArray& data)
{
    z_stream z{};
    // A negative window size makes zlib write the bare deflate stream, without its own header and
    // trailer.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the most room the packed data can take, so the single Z_FINISH call can
    // complete; the buffer is cut to the bytes really written afterwards.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

void TZipWriter::Add(const QString& name, const QByteArray& data, bool deflate, qint64 declaredSize)
{
    TMember m;
    m.Name = name.toUtf8();
    m.Packed = deflate ? RawDeflate(data) : data;
    // Taken over the unpacked data, so it stays true when the declared size does not.
    m.Crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    m.Size = quint64(declaredSize < 0 ? data.size() : declaredSize);
    m.Deflate = deflate;
    FMembers.push_back(m);
}

QByteArray TZipWriter::Bytes() const
{
    QByteArray out;
    QByteArray central;
    for (const TMember& m : FMembers) {
        // Read before the header is appended: the directory entry must point at the header's first
        // byte.
        const quint32 offset = quint32(out.size());
        const bool zip64 = m.Size > 0xFFFFFFFFu;
        const auto extras = [this](bool isCentral) {
            QByteArray x;
            if (!ToolExtras)
                return x;
            const quint32 when = 1700000000;
            Put16(x, 0x5455); // "UT"
            // One flag byte and four bytes a time: 1 + 4 = 5 in the directory, 1 + 4 + 4 = 9 in
            // the member's own header.
            Put16(x, isCentral ? 5 : 9);
            x.append(char(3)); // modification and access time follow (the directory: only the first)
            Put32(x, when);
            if (!isCentral)
                Put32(x, when);
            Put16(x, 0x7875); // "ux"
            // A version byte, then two ids, each with a length byte and four bytes: 1 + 2 * 5 =
            // 11.
            Put16(x, 11);
            x.append(char(1));
            x.append(char(4));
            Put32(x, 1000);
            x.append(char(4));
            Put32(x, 1000);
            return x;
        };
        auto header = [&m, zip64, &extras](QByteArray& to, bool isCentral, quint32 localOffset) {
            const QByteArray extra = extras(isCentral);
            Put32(to, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral)
                Put16(to, zip64 ? 45 : 20);
            Put16(to, zip64 ? 45 : 20);
            Put16(to, 0x0800); // names are UTF-8
            Put16(to, m.Deflate ? 8 : 0);
            Put16(to, 0);    // time
            Put16(to, 0x21); // date: 1 January 1980
            Put32(to, m.Crc);
            Put32(to, zip64 ? 0xFFFFFFFFu : quint32(m.Packed.size()));
            Put32(to, zip64 ? 0xFFFFFFFFu : quint32(m.Size));
            Put16(to, quint32(m.Name.size()));
            // The zip64 field takes 2 + 2 + 8 + 8 = 20 bytes. This sum must match what is appended
            // below, or a reader looks for the packed data in the wrong place.
            Put16(to, quint32(extra.size()) + (zip64 ? 20 : 0));
            if (isCentral) {
                Put16(to, 0);
                Put16(to, 0);
                Put16(to, 0);
                Put32(to, 0);
                Put32(to, localOffset);
            }
            to.append(m.Name);
            if (zip64) {
                Put16(to, 0x0001);
                Put16(to, 16);
                Put64(to, m.Size);
                Put64(to, quint64(m.Packed.size()));
            }
            to.append(extra);
        };
        header(out, false, 0);
        out.append(m.Packed);
        header(central, true, offset);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, quint32(FMembers.size()));
    // The count goes in twice, for this disk and for the whole archive, which are the same here.
    Put16(out, quint32(FMembers.size()));
    Put32(out, quint32(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

bool TZipWriter::Save(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = Bytes();
    return file.write(bytes) == bytes.size();
}

} // namespace kvtest
