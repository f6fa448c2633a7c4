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
    // Header level 0, 1 or 2. Level 0 joins the folder to the name with "\\"; level 1 keeps it in
    // an extended header, which the stored compressed size counts as that level demands.
    int Level = 2;
};

// The bytes of an archive with the members' headers and the end mark. Names go in exactly as
// given, so tests can make names no archiver would write.
QByteArray LzhArchive(const QList<TLzhMember>& members);

// CRC-16 (reflected 0xA001) as .lzh archives store it.
quint16 LzhCrc(const QByteArray& data);

} // namespace kvtest
