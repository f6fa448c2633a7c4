#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace kvtest {

// A tiny .zip writer for test archives and books. Members are stored or deflated; a member can
// also lie about its size in the archive's directory, the way a damaged or hostile archive
// does.
class TZipWriter
{
public:
    // declaredSize: the uncompressed size written into the headers; -1 writes the true size.
    // A size of 4 GiB or more goes into zip64 extra fields, as large members are written.
    void Add(const QString& name, const QByteArray& data, bool deflate = true, qint64 declaredSize = -1);
    QByteArray Bytes() const;
    // Writes the archive to path; false when the file cannot be written.
    bool Save(const QString& path) const;

    // Each member's headers carry the extra fields the common zip tool adds on Unix: the
    // extended time stamp ("UT", modification and access time in the member's own header, the
    // modification time alone in the directory) and the owner ("ux"). The member's own header
    // is then four bytes longer than its directory entry says of it.
    bool ToolExtras = false;

private:
    struct TMember
    {
        QByteArray Name;
        QByteArray Packed;
        quint32 Crc;
        quint64 Size;
        bool Deflate;
    };
    std::vector<TMember> FMembers;
};

// Raw deflate of data (no zlib header), as zip members carry it.
QByteArray RawDeflate(const QByteArray& data);

} // namespace kvtest
