#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/Streams.h"

// A read-only reader of compound documents (the container format of .xls books and other
// office files: a small file system of sectors, allocation tables and a directory tree).
//
// Everything the file says about itself is checked before it is used: sector numbers out of
// range, allocation chains that loop or run past the file, directory trees with cycles and
// stream sizes larger than their chains make Open fail, so a damaged file is refused instead
// of read as garbage or followed for ever.
class TCompoundFile
{
public:
    TCompoundFile();
    ~TCompoundFile();
    TCompoundFile(const TCompoundFile&) = delete;
    TCompoundFile& operator=(const TCompoundFile&) = delete;

    // True when the first bytes of the file carry the compound-document signature.
    static bool HasSignature(const QString& fileName);

    // Opens the file read-only and checks header, allocation tables and directory. False when
    // the file cannot be opened, is not a compound document or is damaged (see ErrorText).
    bool Open(const QString& fileName);
    const QString& ErrorText() const { return m_error; }

    // The names of the streams directly under the root storage, in directory order.
    QStringList StreamNames() const;
    // The stream of that name under the root storage, the name matched without regard to
    // letter case; null when there is none or its sectors are damaged.
    std::unique_ptr<TStream> OpenStream(const QString& name) const;

private:
    struct Entry
    {
        QString name;
        int type = 0;
        std::uint32_t left = 0;
        std::uint32_t right = 0;
        std::uint32_t child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    bool Fail(const QString& text);
    bool ReadAt(qint64 offset, void* buffer, qint64 count) const;
    qint64 SectorOffset(std::uint32_t sector) const;
    // The sectors of the chain from start on, checked against the table; false on damage.
    bool Chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t limit,
               std::vector<std::uint32_t>& out) const;
    bool ReadFat();
    bool ReadDirectory();
    bool ReadMiniFat();
    bool CollectChildren(std::uint32_t root, std::vector<std::uint32_t>& out) const;

    std::shared_ptr<TFileStream> m_file;
    qint64 m_fileSize = 0;
    int m_sectorShift = 9;
    int m_miniShift = 6;
    std::uint32_t m_miniCutoff = 4096;
    qint64 m_headerSize = 512;
    std::uint32_t m_sectorCount = 0;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_miniStreamSectors;
    std::vector<std::uint32_t> m_rootChildren;
    QString m_error;
    // Header fields kept between the steps of Open.
    std::uint32_t m_firstDirSector = 0;
    std::uint32_t m_firstMiniFatSector = 0;
    std::uint32_t m_miniFatSectorCount = 0;
};
