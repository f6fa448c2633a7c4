#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

struct zip;
struct zip_file;

// Reading .zip archives (data archives and spreadsheet packages). Archives come from anywhere,
// so every size taken from one is bounded before it is trusted: a member that would inflate
// past MaxZipMemberSize, or past MaxZipRatio times its compressed size, is refused, and a
// member that delivers more bytes than its directory entry declared is treated as damaged.

constexpr qint64 MaxZipMemberSize = qint64(1) << 30;
constexpr qint64 MaxZipRatio = 200;

// The decompressed bytes of one member, read front to back.
class TZipEntryReader
{
public:
    ~TZipEntryReader();
    TZipEntryReader(const TZipEntryReader&) = delete;
    TZipEntryReader& operator=(const TZipEntryReader&) = delete;

    // Up to count bytes; 0 at the end; -1 when the data is damaged or breaks the bounds
    // (Error then says which).
    qint64 Read(char* buffer, qint64 count);
    // The size the archive's directory declares.
    qint64 Size() const { return FSize; }
    // Why the last Read gave -1, in words for the user; empty while nothing failed.
    const QString& Error() const { return FError; }

private:
    friend class TZipReader;
    TZipEntryReader(zip_file* file, qint64 size) : FFile(file), FSize(size) {}
    zip_file* FFile;
    qint64 FSize;
    qint64 FDelivered = 0;
    bool FFailed = false;
    QString FError;
};

class TZipReader
{
public:
    TZipReader() = default;
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // False when the file is missing, unreadable or not a zip archive; reason, when given, then
    // says which in words for the user (a file cut short before its central directory among them).
    bool Open(const QString& path, QString* reason = nullptr);
    void Close();
    bool IsOpen() const { return FArchive != nullptr; }

    int Count() const { return int(FNames.size()); }
    const QStringList& Names() const { return FNames; }
    // Position of the member stored under name, exactly as a file's name is compared: a member
    // "Data.csv" is never "data.csv". Of several entries of one name the last is the member, as
    // an archive that had a member added again is read by every other tool; -1 when there is
    // none.
    int Find(const QString& name) const;
    // The same for a part of a package (a book's parts), whose names ignore letter case: a name
    // stored exactly so wins over one that differs only in case.
    int FindPart(const QString& name) const;
    // Null when the member cannot be opened (encrypted, unknown method) or its declared sizes
    // are out of bounds; reason, when given, then says which in words for the user.
    std::unique_ptr<TZipEntryReader> OpenEntry(int index, QString* reason = nullptr) const;

private:
    friend class TZipMemberStream;
    zip* FArchive = nullptr;
    QStringList FNames;
};

// The bytes of one member for extracting it, read front to back. A deflated or stored member
// whose place in the file the archive's directory and the member's own header agree on is read
// straight from the file and inflated here in large steps, its size and checksum checked at
// the end; any other member (and one the library would refuse) goes through TZipEntryReader,
// with the same bounds either way. The library's layers cost a member of hundreds of megabytes
// more than half again the inflating itself.
class TZipMemberStream
{
public:
    ~TZipMemberStream();
    TZipMemberStream(const TZipMemberStream&) = delete;
    TZipMemberStream& operator=(const TZipMemberStream&) = delete;

    // The member stored under name (as TZipReader::Find picks it); null when the archive cannot
    // be opened or holds no such member, or the member cannot be read (reason then says why in
    // words for the user).
    static std::unique_ptr<TZipMemberStream> Open(const QString& archive, const QString& name,
                                                  QString* reason = nullptr);

    // Fills buffer with up to count bytes, fewer only at the end of the member; 0 once the
    // whole member has come and agrees with its size and checksum; -1 when the data is damaged
    // or breaks the bounds (Error then says why).
    qint64 Read(char* buffer, qint64 count);
    // The size the archive's directory declares.
    qint64 Size() const { return FSize; }
    const QString& Error() const { return FError; }
    // Whether the member is read straight from the file (not through the library).
    bool IsDirect() const { return FFd >= 0; }
    // A member read straight from the file: its checksum is left to the caller, who takes it
    // on another thread (ChecksumText tells a sum that does not agree).
    void LeaveChecksum() { FChecksumLeft = true; }
    quint32 StoredChecksum() const { return FCrc; }
    // The checksum of size bytes more, carried on from checksum (0 for a fresh start).
    static quint32 UpdateChecksum(quint32 checksum, const char* bytes, qint64 size);
    static QString ChecksumText();

private:
    TZipMemberStream() = default;
    qint64 Fail(const QString& why);
    qint64 ReadDirect(char* buffer, qint64 count);

    std::unique_ptr<TZipReader> FReader;
    std::unique_ptr<TZipEntryReader> FEntry; // the library's route
    qint64 FSize = 0;
    QString FError;
    bool FFailed = false;
    // The direct route.
    int FFd = -1;
    bool FDeflated = false;
    struct TInflate;
    std::unique_ptr<TInflate> FInflate;
    qint64 FPackedAt = 0;   // where the packed bytes not yet taken start in the file
    qint64 FPackedLeft = 0; // packed bytes not yet taken
    qint64 FDelivered = 0;
    quint32 FCrc = 0;       // stored checksum
    quint32 FRunningCrc = 0;
    bool FEnded = false;    // the deflated stream ended
    bool FChecksumLeft = false;
};

// Empties list and fills it with the stored names of the archive's members in archive order;
// returns the count. A missing file or one that is no archive gives 0.
int GetZipEntryNames(const QString& archive, QStringList& list);

// Extracts the listed members (picked by name as TZipReader::Find picks them) under folder at
// their stored paths, or every member when names is null. The folder is created when missing.
// A member whose name is absolute or climbs out of the folder with ".." is refused, and so is
// a place on the way that is a symbolic link: nothing is ever written outside the folder.
// False on any failure (reason, when given, says why); members extracted before it stay.
bool ExtractZipFiles(const QString& archive, const QString& folder, const QStringList* names,
                     QString* reason = nullptr);

// The name a member's file is given when it is extracted alone: the last level of its stored
// name, where "\" separates folders as "/" does (archivers on Windows write folders so).
// Empty when that level is no file name ("", "." or ".."): such a member is never written.
QString ZipMemberFileName(const QString& name);

// Extracts one member into folder itself under ZipMemberFileName(name). False on any failure;
// reason, when given, then says why in words for the user. A member refused part way leaves no
// file behind.
bool ExtractZipEntries(const QString& archive, const QString& folder, const QString& name,
                       QString* reason = nullptr);
// Extracts one member to the file at path (its folder must exist), replacing what is there; a
// symbolic link at path is not followed. The same failures as ExtractZipEntries.
bool ExtractZipMemberAs(const QString& archive, const QString& name, const QString& path,
                        QString* reason = nullptr);

// Deletes a folder with everything in it; a trailing separator is ignored. Symbolic links
// inside are removed, never followed. An empty path, the root, the home folder and the
// temporary folder itself are refused. True when the folder is gone.
bool DeleteFolderTree(const QString& folder);
