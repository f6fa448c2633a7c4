#pragma once

#include <QByteArray>
#include <QList>

namespace kvtest {

// One member of an .lzh archive written by LzhArchive: stored (-lh0-), or packed by the caller.
struct TLzhMember
{
    QByteArray Folder; // stored folder, "/" between levels; empty for the root
    QByteArray Name;   // stored file name bytes, as they go into the archive
    QByteArray Data;
    bool BadCrc = false; // store a checksum that does not match the data
    // Header level 0, 1 or 2. Level 0 joins the folder to the name with "\\"; level 1 keeps it in
    // an extended header, which the stored compressed size counts as that level demands.
    int Level = 2;
    QByteArray Method = "-lh0-";
    QByteArray Packed{}; // the bytes stored for a packed member (Data is what they unpack to)
};

// Data as -lh5- packed bytes of literals alone (every byte an 8-bit code, no matches): a member
// the -lh5- decoder unpacks, of any size, without an archiver at hand.
QByteArray LzhLiteralLh5(const QByteArray& data);

// The bytes of an archive with the members' headers and the end mark. Names go in exactly as
// given, so tests can make names no archiver would write.
QByteArray LzhArchive(const QList<TLzhMember>& members);

// CRC-16 (reflected 0xA001) as .lzh archives store it.
quint16 LzhCrc(const QByteArray& data);

} // namespace kvtest
