#pragma once

#include <QByteArray>
#include <QList>

namespace kvtest {

// One member of a stored (-lh0-) .lzh archive written by LzhArchive.
struct TLzhMember
{
    QByteArray Folder; // stored folder, "/" between levels; empty for the root
    QByteArray Name;   // stored file name bytes, as they go into the archive
    QByteArray Data;
    bool BadCrc = false; // store a checksum that does not match the data
};

// The bytes of an archive with level-2 headers and the end mark. Names go in exactly as
// given, so tests can make names no archiver would write.
QByteArray LzhArchive(const QList<TLzhMember>& members);

// CRC-16 (reflected 0xA001) as .lzh archives store it.
quint16 LzhCrc(const QByteArray& data);

} // namespace kvtest
