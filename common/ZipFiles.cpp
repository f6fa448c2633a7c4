#include "common/ZipFiles.h"

#include "platform/rtl/PathNames.h"
#include "common/TempPaths.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/FolderAt.h"
#include "platform/rtl/JudgedFolder.h"
#include "platform/rtl/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The archive library is loaded when the first archive is opened, not with the program: most
// runs never open one, and it brings compression and cryptography libraries that would cost
// every start their loading.
struct TZipLibrary
{
    decltype(&::zip_fclose) Fclose = nullptr;
    decltype(&::zip_fread) Fread = nullptr;
    decltype(&::zip_file_strerror) FileStrerror = nullptr;
    decltype(&::zip_fdopen) Fdopen = nullptr;
    decltype(&::zip_get_num_entries) GetNumEntries = nullptr;
    decltype(&::zip_get_name) GetName = nullptr;
    decltype(&::zip_discard) Discard = nullptr;
    decltype(&::zip_stat_init) StatInit = nullptr;
    decltype(&::zip_stat_index) StatIndex = nullptr;
    decltype(&::zip_fopen_index) FopenIndex = nullptr;
    decltype(&::zip_strerror) Strerror = nullptr;
    decltype(&::zip_file_get_error) FileGetError = nullptr;
    decltype(&::zip_error_code_zip) ErrorCodeZip = nullptr;
    bool Loaded = false;
};

template <typename TFunction> void Bind(void* handle, const char* name, TFunction& function)
{
    function = reinterpret_cast<TFunction>(::dlsym(handle, name));
}

const TZipLibrary& Zip()
{
    // Made once, by whichever thread opens the first archive; never unloaded.
    static const TZipLibrary zip = [] {
        TZipLibrary library;
        void* handle = ::dlopen(KURVEX_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = ::dlerror();
            std::fprintf(stderr, "Kurvex: .zip archives cannot be read: %s\n",
                         why != nullptr ? why : KURVEX_LIBZIP_SONAME);
            return library;
        }
        Bind(handle, "zip_fclose", library.Fclose);
        Bind(handle, "zip_fread", library.Fread);
        Bind(handle, "zip_file_strerror", library.FileStrerror);
        Bind(handle, "zip_fdopen", library.Fdopen);
        Bind(handle, "zip_get_num_entries", library.GetNumEntries);
        Bind(handle, "zip_get_name", library.GetName);
        Bind(handle, "zip_discard", library.Discard);
        Bind(handle, "zip_stat_init", library.StatInit);
        Bind(handle, "zip_stat_index", library.StatIndex);
        Bind(handle, "zip_fopen_index", library.FopenIndex);
        Bind(handle, "zip_strerror", library.Strerror);
        Bind(handle, "zip_file_get_error", library.FileGetError);
        Bind(handle, "zip_error_code_zip", library.ErrorCodeZip);
        library.Loaded =
            library.Fclose != nullptr && library.Fread != nullptr && library.FileStrerror != nullptr &&
            library.Fdopen != nullptr && library.GetNumEntries != nullptr && library.GetName != nullptr &&
            library.Discard != nullptr && library.StatInit != nullptr && library.StatIndex != nullptr &&
            library.FopenIndex != nullptr && library.Strerror != nullptr && library.FileGetError != nullptr &&
            library.ErrorCodeZip != nullptr;
        return library;
    }();
    return zip;
}

} // namespace

TZipEntryReader::~TZipEntryReader()
{
    if (FFile)
        Zip().Fclose(FFile);
}

namespace {

QString MiB(quint64 bytes)
{
    // Whole MiB where the size is that large, so a huge claim reads as what it is.
    if (bytes >= (quint64(1) << 20))
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

qint64 TZipEntryReader::Read(char* buffer, qint64 count)
{
    if (FFailed)
        return -1;
    if (count <= 0)
        return 0;
    // Asking for one byte more than declared tells an honest end from a member that lies
    // about its size.
    const qint64 room = FSize - FDelivered + 1;
    const zip_int64_t got = Zip().Fread(FFile, buffer, zip_uint64_t(std::min(count, room)));
    if (got < 0) {
        FFailed = true;
        if (Zip().ErrorCodeZip(Zip().FileGetError(FFile)) == ZIP_ER_CRC) {
            FError = TZipMemberStream::ChecksumText();
            return -1;
        }
        const char* why = Zip().FileStrerror(FFile);
        FError = QStringLiteral("The member's data is damaged (%1).")
                     .arg(why != nullptr ? QString::fromLocal8Bit(why) : QStringLiteral("unknown error"));
        return -1;
    }
    if (FDelivered + got > FSize) {
        FFailed = true;
        FError =
            QStringLiteral("The member holds more than the %1 the archive declares for it; it is not read.")
                .arg(MiB(quint64(FSize)));
        return -1;
    }
    FDelivered += got;
    return got;
}

TZipReader::~TZipReader()
{
    Close();
}

namespace {

// Why the archive library refused a file, in words for the user. A file that begins as a zip
// but has no end record was cut short: the central directory is written last, so a copy or a
// download that broke off loses it first.
QString OpenRefusal(int fd, int error)
{
    switch (error) {
    case ZIP_ER_NOZIP: {
        char head[4] = {};
        const ssize_t got = ::pread(fd, head, sizeof head, 0);
        if (got == 0)
            return QStringLiteral("The file is empty.");
        static constexpr char LocalHeader[4] = {'P', 'K', '\x03', '\x04'};
        if (got > 0 && std::memcmp(head, LocalHeader, std::size_t(got)) == 0)
            return QStringLiteral("The file is cut short: it begins as a zip archive, but the central "
                                  "directory that ends every complete one is missing.");
        return QStringLiteral("The file is no zip archive.");
    }
    case ZIP_ER_INCONS:
        return QStringLiteral("The zip archive is damaged: its central directory does not agree with its "
                              "members.");
    case ZIP_ER_MEMORY:
        return QStringLiteral("There is not enough memory for the zip archive's directory.");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("The file cannot be read.");
    default:
        return QStringLiteral("The zip archive cannot be opened: it is damaged, or of a kind not read "
                              "here (archive error %1).")
            .arg(error);
    }
}

} // namespace

bool TZipReader::Open(const QString& path, QString* reason)
{
    Close();
    const auto refuse = [reason](const QString& why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    int error = 0;
    // The library would open a named pipe and wait on it; a descriptor of a regular file only.
    if (!Zip().Loaded)
        return refuse(QStringLiteral(".zip archives cannot be read: the archive library is missing."));
    QString unopened;
    const int fd = OpenRegularFile(path, &unopened);
    if (fd < 0)
        return refuse(unopened);
    FArchive = Zip().Fdopen(fd, 0, &error);
    if (!FArchive) {
        const QString why = OpenRefusal(fd, error);
        ::close(fd); // left to us when the library refuses it
        return refuse(why);
    }
    const zip_int64_t count = Zip().GetNumEntries(FArchive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = Zip().GetName(FArchive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        FNames.append(name ? QString::fromUtf8(name) : QString());
    }
    return true;
}

void TZipReader::Close()
{
    if (FArchive)
        Zip().Discard(FArchive);
    FArchive = nullptr;
    FNames.clear();
}

int TZipReader::Find(const QString& name) const
{
    // From the end: an entry added again later replaces the one before it.
    for (int i = int(FNames.size()) - 1; i >= 0; --i)
        if (SamePath(FNames[i], name))
            return i;
    return -1;
}

int TZipReader::FindPart(const QString& name) const
{
    const int exact = Find(name);
    if (exact >= 0)
        return exact;
    for (int i = int(FNames.size()) - 1; i >= 0; --i)
        if (FNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::unique_ptr<TZipEntryReader> TZipReader::OpenEntry(int index, QString* reason) const
{
    const auto refuse = [reason](const QString& text) {
        if (reason != nullptr)
            *reason = text;
        return nullptr;
    };
    if (!FArchive || index < 0 || index >= FNames.size())
        return refuse(QStringLiteral("The member is not in the archive."));
    zip_stat_t st;
    Zip().StatInit(&st);
    if (Zip().StatIndex(FArchive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_COMP_SIZE))
        return refuse(QStringLiteral("The archive's directory entry of the member is damaged."));
    const quint64 size = st.size;
    const quint64 packed = st.comp_size;
    if (size > quint64(MaxZipMemberSize))
        return refuse(QStringLiteral("The member claims %1 unpacked; members of more than %2 are not read.")
                          .arg(MiB(size), MiB(quint64(MaxZipMemberSize))));
    if (size > packed * quint64(MaxZipRatio))
        return refuse(
            QStringLiteral("The member claims %1 unpacked from %2 packed, more than %3 times its packed "
                           "size; it is not read.")
                .arg(MiB(size), MiB(packed))
                .arg(MaxZipRatio));
    zip_file_t* file = Zip().FopenIndex(FArchive, zip_uint64_t(index), 0);
    if (!file)
        return refuse(QStringLiteral("The member cannot be unpacked (%1).")
                          .arg(QString::fromLocal8Bit(Zip().Strerror(FArchive))));
    return std::unique_ptr<TZipEntryReader>(new TZipEntryReader(file, qint64(size)));
}

int GetZipEntryNames(const QString& archive, QStringList& list)
{
    list.clear();
    TZipReader reader;
    if (reader.Open(archive))
        list = reader.Names();
    return int(list.size());
}

namespace {

// The folder levels of a member name, or an empty list when the name must not be written:
// absolute names, drive names, empty names and any ".." or "." level. Backslashes count as
// separators too, since archives made on Windows sometimes carry them.
QStringList SafeMemberLevels(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') ||
        (name.size() >= 2 && name[1] == u':'))
        return {};
    QString path = name;
    path.replace(u'\\', u'/');
    QStringList levels = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& level : levels)
        if (level == u".." || level == u"." || level.contains(QChar(0)))
            return {};
    return levels;
}

// Opens folder/levels... one level at a time, each from the descriptor of the one before, making
// what is missing; a level that is there must be a real folder, not a symbolic link, so that a
// link planted in the folder cannot lead the writing elsewhere. `path` names the level reached.
TDescriptor OpenLevels(int folder, const QString& folderPath, const QStringList& levels, int count,
                       QString& path)
{
    path = ExcludeTrailingPathDelimiter(folderPath);
    TDescriptor at(ReopenFolder(folder));
    for (int i = 0; i < count && at.IsOpen(); ++i) {
        path += u'/' + levels[i];
        const QByteArray name = QFile::encodeName(levels[i]);
        if (!MakeFolderAt(at.Get(), name.constData(), 0755) && errno != EEXIST)
            return TDescriptor();
        at.Reset(OpenFolderAt(at.Get(), name.constData()));
    }
    return at;
}

bool Fail(QString* reason, const QString& text)
{
    if (reason != nullptr)
        *reason = text;
    return false;
}

QString WriteFailure(const QString& path, int error)
{
    return QStringLiteral("Cannot write \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Writes one member to path. A member refused part way (it breaks its bounds, its data is
// damaged, the disk is full) leaves no file: a half member would read as a shorter file.
// Closes a file a member was written to (`name` in the folder held at `folder`): a write that
// failed, or a close that fails, takes the file away, so no part of a member is left looking
// whole. Answers whether all went well.
bool CloseWritten(int fd, int folder, const QByteArray& name, const QString& path, bool ok, QString* reason)
{
    if (::close(fd) != 0 && ok)
        ok = Fail(reason, WriteFailure(path, errno));
    if (!ok)
        RemoveFileAt(folder, name.constData());
    return ok;
}

// The member's file `name` in the folder held at `folder`, replacing what is there; a link under
// the name is not written through.
int OpenMemberFile(int folder, const QByteArray& name)
{
    return OpenFileForWritingAt(folder, name.constData(), true, 0644);
}

bool WriteMember(const TZipReader& reader, int index, int folder, const QByteArray& name, const QString& path,
                 QString* reason)
{
    std::unique_ptr<TZipEntryReader> entry = reader.OpenEntry(index, reason);
    if (!entry)
        return false;
    const int fd = OpenMemberFile(folder, name);
    if (fd < 0)
        return Fail(reason, WriteFailure(path, errno));
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const qint64 got = entry->Read(buffer, sizeof buffer);
        if (got < 0) {
            ok = Fail(reason, entry->Error());
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(fd, buffer, std::size_t(got))) {
            ok = Fail(reason, WriteFailure(path, errno));
            break;
        }
    }
    return CloseWritten(fd, folder, name, path, ok, reason);
}

// Extracts member index to folder/levels (the last level the file name), the folder held at
// `folder` and named `folderPath`.
bool ExtractTo(const TZipReader& reader, int index, int folder, const QString& folderPath,
               const QStringList& levels, bool isFolder, QString* reason)
{
    QString path;
    const TDescriptor at =
        OpenLevels(folder, folderPath, levels, int(levels.size()) - (isFolder ? 0 : 1), path);
    if (!at.IsOpen())
        return Fail(reason, QStringLiteral("The folder \"%1\" cannot be made.").arg(path));
    if (isFolder)
        return true;
    return WriteMember(reader, index, at.Get(), QFile::encodeName(levels.last()), path + u'/' + levels.last(),
                       reason);
}

QString UnsafeNameText(const QString& name)
{
    return QStringLiteral(
               "The member name \"%1\" leads out of the folder it is unpacked into; it is not unpacked.")
        .arg(name);
}

} // namespace

namespace {

// The folder to unpack into, made when missing, walked as every write walks and held open: what
// is unpacked goes where the walk judged, whatever the folder's name leads to afterwards.
TDescriptor PrepareFolder(const QString& folder, QString* reason)
{
    if (folder.isEmpty()) {
        Fail(reason, QStringLiteral("No folder to unpack into."));
        return TDescriptor();
    }
    if (!DirectoryExists(folder))
        ForceDirectories(folder);
    QString problem;
    bool refused = false;
    TDescriptor held(OpenJudgedFolder(folder, TPathTrust::Named, &problem, &refused));
    if (!held.IsOpen())
        Fail(reason, refused ? problem : QStringLiteral("The folder \"%1\" cannot be made.").arg(folder));
    return held;
}

// Writes the member `name` of the archive to the file `file` in the folder held at `folder`,
// replacing what is there; `path` names it in messages.
bool WriteMemberStream(const QString& archive, const QString& name, int folder, const QByteArray& file,
                       const QString& path, QString* reason)
{
    const std::unique_ptr<TZipMemberStream> stream = TZipMemberStream::Open(archive, name, reason);
    if (!stream)
        return false;
    const int fd = OpenMemberFile(folder, file);
    if (fd < 0)
        return Fail(reason, WriteFailure(path, errno));
    bool ok = true;
    const std::size_t bufferSize = std::size_t(std::clamp<qint64>(stream->Size() + 1, 1, qint64(1) << 20));
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    for (;;) {
        const qint64 got = stream->Read(buffer.get(), qint64(bufferSize));
        if (got < 0) {
            ok = Fail(reason, stream->Error());
            break;
        }
        if (got > 0 && !WriteAll(fd, buffer.get(), std::size_t(got))) {
            ok = Fail(reason, WriteFailure(path, errno));
            break;
        }
        if (got < qint64(bufferSize))
            break;
    }
    return CloseWritten(fd, folder, file, path, ok, reason);
}

bool OpenArchive(TZipReader& reader, const QString& archive, QString* reason)
{
    if (reader.Open(archive))
        return true;
    return Fail(reason, QStringLiteral("\"%1\" cannot be opened as a zip archive.").arg(archive));
}

QString MissingMemberText(const QString& name)
{
    return QStringLiteral("The archive holds no member \"%1\".").arg(name);
}

} // namespace

bool ExtractZipFiles(const QString& archive, const QString& folder, const QStringList* names, QString* reason)
{
    const TDescriptor held = PrepareFolder(folder, reason);
    if (!held.IsOpen())
        return false;
    TZipReader reader;
    if (!OpenArchive(reader, archive, reason))
        return false;
    if (names) {
        for (const QString& name : *names) {
            const int index = reader.Find(name);
            if (index < 0)
                return Fail(reason, MissingMemberText(name));
            const QStringList levels = SafeMemberLevels(name);
            if (levels.isEmpty() || name.endsWith(u'/'))
                return Fail(reason, UnsafeNameText(name));
            if (!ExtractTo(reader, index, held.Get(), folder, levels, false, reason))
                return false;
        }
        return true;
    }
    for (int i = 0; i < reader.Count(); ++i) {
        const QString& name = reader.Names()[i];
        const QStringList levels = SafeMemberLevels(name);
        if (levels.isEmpty())
            return Fail(reason, UnsafeNameText(name));
        if (!ExtractTo(reader, i, held.Get(), folder, levels, name.endsWith(u'/') || name.endsWith(u'\\'),
                       reason))
            return false;
    }
    return true;
}

QString ZipMemberFileName(const QString& name)
{
    const QString bare = name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    if (bare.isEmpty() || bare == u"." || bare == u"..")
        return QString();
    return bare;
}

bool ExtractZipEntries(const QString& archive, const QString& folder, const QString& name, QString* reason)
{
    const QString bare = ZipMemberFileName(name);
    if (bare.isEmpty())
        return Fail(reason, UnsafeNameText(name));
    const TDescriptor held = PrepareFolder(folder, reason);
    if (!held.IsOpen())
        return false;
    return WriteMemberStream(archive, name, held.Get(), QFile::encodeName(bare),
                             ExcludeTrailingPathDelimiter(folder) + u'/' + bare, reason);
}

bool ExtractZipMemberAs(const QString& archive, const QString& name, const QString& path, QString* reason)
{
    // The file's folder as the walk judged it; the file itself is the last part, a link there
    // not followed.
    TJudgedPath at;
    TWalkOptions options;
    options.FollowLast = false;
    if (!WalkPath(path, options, at))
        return Fail(reason, WriteFailure(path, errno));
    return WriteMemberStream(archive, name, at.Folder(), at.Name(), path, reason);
}

bool DeleteFolderTree(const QString& folderIn)
{
    QString folder = folderIn;
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return false;
    // Compare where the path really leads, so "/tmp/.." or a link to the home folder is
    // recognised for what it is.
    const QString target = info.isSymLink() ? info.absoluteFilePath() : info.canonicalFilePath();
    const auto same = [&target](const QString& other) {
        const QString canonical = QFileInfo(other).canonicalFilePath();
        return !canonical.isEmpty() && canonical == target;
    };
    if (target.isEmpty() || target == u"/" || same(QDir::rootPath()) || same(QDir::homePath()) ||
        same(ExcludeTrailingPathDelimiter(GetTempDir())) || same(QDir::tempPath()))
        return false;
    if (!info.isSymLink() && !info.isDir())
        return false;
    // A link is removed as a link, and so is every link inside: nothing is followed.
    return RemoveJudgedTree(folder, TPathTrust::Named);
}

namespace {

quint32 Get16(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8;
}

quint32 Get32(const unsigned char* p)
{
    return Get16(p) | Get16(p + 2) << 16;
}

quint64 Get64(const unsigned char* p)
{
    return quint64(Get32(p)) | quint64(Get32(p + 4)) << 32;
}

bool ReadAt(int fd, qint64 at, std::size_t count, unsigned char* to)
{
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, to + got, count - got, off_t(at + qint64(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

// What the archive's own headers say of one member.
struct TDirectoryEntry
{
    quint32 Method = 0;
    quint32 Flags = 0;
    quint32 Crc = 0;
    quint64 Packed = 0;
    quint64 Size = 0;
    quint64 HeaderAt = 0;
    QByteArray Name;
};

// The directory is read whole to find one entry: bounded, so that no archive makes it big.
constexpr quint64 MostDirectoryBytes = quint64(64) << 20;

// The entry at `index` of the archive's central directory, in the order the library numbers
// the members. False when the directory cannot be found or read as expected.
bool FindDirectoryEntry(int fd, qint64 fileSize, int index, TDirectoryEntry& entry)
{
    // The end record: 22 bytes and a comment of at most 65535 bytes at the end of the file.
    const qint64 tailSize = std::min<qint64>(fileSize, 22 + 65535);
    std::vector<unsigned char> tail(std::size_t(tailSize > 0 ? tailSize : 0));
    if (tailSize < 22 || !ReadAt(fd, fileSize - tailSize, tail.size(), tail.data()))
        return false;
    qint64 end = -1;
    for (qint64 k = tailSize - 22; k >= 0; --k) {
        const unsigned char* p = tail.data() + k;
        if (Get32(p) == 0x06054b50 && k + 22 + qint64(Get16(p + 20)) == tailSize) {
            end = k;
            break;
        }
    }
    if (end < 0)
        return false;
    const unsigned char* e = tail.data() + end;
    quint64 count = Get16(e + 10);
    quint64 dirSize = Get32(e + 12);
    quint64 dirAt = Get32(e + 16);
    if (count == 0xFFFF || dirSize == 0xFFFFFFFFu || dirAt == 0xFFFFFFFFu) {
        // Zip64: a locator just before the end record leads to the larger record.
        const qint64 locatorAt = fileSize - tailSize + end - 20;
        unsigned char locator[20];
        if (locatorAt < 0 || !ReadAt(fd, locatorAt, sizeof locator, locator) || Get32(locator) != 0x07064b50)
            return false;
        const quint64 recordAt = Get64(locator + 8);
        unsigned char record[56];
        if (recordAt > quint64(fileSize) || !ReadAt(fd, qint64(recordAt), sizeof record, record) ||
            Get32(record) != 0x06064b50)
            return false;
        count = Get64(record + 32);
        dirSize = Get64(record + 40);
        dirAt = Get64(record + 48);
    }
    if (quint64(index) >= count || dirSize > MostDirectoryBytes || dirAt > quint64(fileSize) ||
        dirSize > quint64(fileSize) - dirAt)
        return false;
    std::vector<unsigned char> dir(static_cast<std::size_t>(dirSize));
    if (!ReadAt(fd, qint64(dirAt), dir.size(), dir.data()))
        return false;
    std::size_t at = 0;
    for (int i = 0;; ++i) {
        if (at + 46 > dir.size() || Get32(dir.data() + at) != 0x02014b50)
            return false;
        const unsigned char* h = dir.data() + at;
        const std::size_t nameLength = Get16(h + 28), extraLength = Get16(h + 30), commentLength = Get16(h + 32);
        const std::size_t next = at + 46 + nameLength + extraLength + commentLength;
        if (next > dir.size())
            return false;
        if (i < index) {
            at = next;
            continue;
        }
        entry.Flags = Get16(h + 8);
        entry.Method = Get16(h + 10);
        entry.Crc = Get32(h + 16);
        entry.Packed = Get32(h + 20);
        entry.Size = Get32(h + 24);
        entry.HeaderAt = Get32(h + 42);
        entry.Name = QByteArray(reinterpret_cast<const char*>(h + 46), qsizetype(nameLength));
        // Values too large for their fields are in the zip64 extra field, in this order.
        const unsigned char* x = h + 46 + nameLength;
        const unsigned char* xEnd = x + extraLength;
        while (x + 4 <= xEnd) {
            const std::size_t length = Get16(x + 2);
            if (x + 4 + length > xEnd)
                break;
            if (Get16(x) == 0x0001) {
                const unsigned char* v = x + 4;
                const unsigned char* vEnd = v + length;
                for (quint64* field : {&entry.Size, &entry.Packed, &entry.HeaderAt}) {
                    if (*field != 0xFFFFFFFFu)
                        continue;
                    if (v + 8 > vEnd)
                        return false;
                    *field = Get64(v);
                    v += 8;
                }
            }
            x += 4 + length;
        }
        return true;
    }
}

// Words for what the inflate found wrong in a member's deflated data.
QString InflateErrorText(int rc)
{
    switch (rc) {
    case ISAL_INVALID_BLOCK:
        return QStringLiteral("invalid block");
    case ISAL_INVALID_SYMBOL:
        return QStringLiteral("invalid code");
    case ISAL_INVALID_LOOKBACK:
        return QStringLiteral("invalid distance too far back");
    default:
        return QStringLiteral("inflate error %1").arg(rc);
    }
}

} // namespace

// The inflater's state, kept out of the header. A read in place waits for the one thread that
// inflates, so this is the quickest inflate at hand: about a third of zlib's time on logger text.
struct TZipMemberStream::TInflate
{
    inflate_state State;
    // Packed bytes are taken in large reads: a few hundred calls for a member of hundreds of
    // megabytes.
    std::unique_ptr<unsigned char[]> Input{new unsigned char[std::size_t(1) << 20]};
    static constexpr std::size_t InputBytes = std::size_t(1) << 20;
    TInflate()
    {
        // Raw deflate with the whole window; the checksum is taken apart (it may belong to
        // another thread).
        isal_inflate_init(&State);
        State.crc_flag = ISAL_DEFLATE;
        State.hist_bits = 0;
    }
};

TZipMemberStream::~TZipMemberStream()
{
    if (FFd >= 0)
        ::close(FFd);
}

std::unique_ptr<TZipMemberStream> TZipMemberStream::Open(const QString& archive, const QString& name,
                                                         QString* reason)
{
    std::unique_ptr<TZipMemberStream> stream(new TZipMemberStream);
    stream->FReader = std::make_unique<TZipReader>();
    TZipReader& reader = *stream->FReader;
    if (!OpenArchive(reader, archive, reason))
        return nullptr;
    const int index = reader.Find(name);
    if (index < 0) {
        ::Fail(reason, MissingMemberText(name));
        return nullptr;
    }
    // The library's checks come first (bounds, encryption, method), and its route stays for
    // whatever the direct one does not take.
    stream->FEntry = reader.OpenEntry(index, reason);
    if (!stream->FEntry)
        return nullptr;
    stream->FSize = stream->FEntry->Size();

    zip_stat_t st;
    Zip().StatInit(&st);
    if (Zip().StatIndex(reader.FArchive, zip_uint64_t(index), 0, &st) != 0)
        return stream;
    const bool known = (st.valid & ZIP_STAT_CRC) && (st.valid & ZIP_STAT_COMP_METHOD) &&
                       (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_NONE &&
                       (st.comp_method == ZIP_CM_DEFLATE || st.comp_method == ZIP_CM_STORE);
    if (!known)
        return stream;
    const int fd = OpenRegularFile(archive);
    if (fd < 0)
        return stream;
    struct stat fileStat;
    TDirectoryEntry entry;
    bool direct = ::fstat(fd, &fileStat) == 0 && FindDirectoryEntry(fd, fileStat.st_size, index, entry) &&
                  (entry.Flags & 1) == 0 && entry.Method == st.comp_method && entry.Crc == st.crc &&
                  entry.Packed == st.comp_size && entry.Size == st.size;
    qint64 dataAt = 0;
    if (direct) {
        // The member's own header: its name as the directory has it, and the data right behind.
        unsigned char local[30];
        direct = entry.HeaderAt <= quint64(fileStat.st_size) &&
                 ReadAt(fd, qint64(entry.HeaderAt), sizeof local, local) && Get32(local) == 0x04034b50 &&
                 Get16(local + 8) == entry.Method && Get16(local + 26) == quint32(entry.Name.size());
        if (direct) {
            QByteArray localName(entry.Name.size(), Qt::Uninitialized);
            direct = ReadAt(fd, qint64(entry.HeaderAt) + 30, std::size_t(localName.size()),
                            reinterpret_cast<unsigned char*>(localName.data())) &&
                     localName == entry.Name;
            dataAt = qint64(entry.HeaderAt) + 30 + entry.Name.size() + qint64(Get16(local + 28));
            direct = direct && quint64(dataAt) <= quint64(fileStat.st_size) &&
                     entry.Packed <= quint64(fileStat.st_size) - quint64(dataAt);
        }
    }
    if (!direct) {
        ::close(fd);
        return stream;
    }
    if (entry.Method == ZIP_CM_DEFLATE)
        stream->FInflate = std::make_unique<TInflate>();
    stream->FFd = fd;
    stream->FDeflated = entry.Method == ZIP_CM_DEFLATE;
    stream->FPackedAt = dataAt;
    stream->FPackedLeft = qint64(entry.Packed);
    stream->FCrc = entry.Crc;
    stream->FEntry.reset();
    return stream;
}

quint32 TZipMemberStream::UpdateChecksum(quint32 checksum, const char* bytes, qint64 size)
{
    return crc32_gzip_refl(checksum, reinterpret_cast<const unsigned char*>(bytes), quint64(size));
}

QString TZipMemberStream::ChecksumText()
{
    return QStringLiteral("The member's data is damaged (its checksum does not agree).");
}

qint64 TZipMemberStream::Fail(const QString& why)
{
    FFailed = true;
    FError = why;
    return -1;
}

qint64 TZipMemberStream::Read(char* buffer, qint64 count)
{
    if (FFailed)
        return -1;
    if (count <= 0)
        return 0;
    if (FFd < 0) {
        qint64 got = 0;
        while (got < count) {
            const qint64 n = FEntry->Read(buffer + got, count - got);
            if (n < 0)
                return Fail(FEntry->Error());
            if (n == 0)
                break;
            got += n;
        }
        return got;
    }
    const qint64 got = ReadDirect(buffer, count);
    if (got < 0)
        return got;
    if (!FChecksumLeft)
        FRunningCrc = UpdateChecksum(FRunningCrc, buffer, got);
    FDelivered += got;
    if (FDelivered > FSize)
        return Fail(QStringLiteral("The member holds more than the %1 the archive declares for it; it is not read.")
                        .arg(MiB(quint64(FSize))));
    if (got < count) {
        if (FDelivered < FSize)
            return Fail(QStringLiteral("The member's data is damaged (it ends before the %1 the archive "
                                       "declares for it).")
                            .arg(MiB(quint64(FSize))));
        if (!FChecksumLeft && FRunningCrc != FCrc)
            return Fail(ChecksumText());
    }
    return got;
}

qint64 TZipMemberStream::ReadDirect(char* buffer, qint64 count)
{
    // One byte more than declared is asked for, so a member that holds more is told from an
    // honest end.
    count = std::min(count, FSize - FDelivered + 1);
    if (!FDeflated) {
        const qint64 want = std::min(count, FPackedLeft);
        if (want > 0 && !ReadAt(FFd, FPackedAt, std::size_t(want), reinterpret_cast<unsigned char*>(buffer)))
            return Fail(QStringLiteral("The member's data is damaged (the archive ends inside it)."));
        FPackedAt += want;
        FPackedLeft -= want;
        return want;
    }
    inflate_state& z = FInflate->State;
    qint64 got = 0;
    while (got < count && !FEnded) {
        if (z.avail_in == 0 && FPackedLeft > 0) {
            const std::size_t want = std::size_t(std::min<qint64>(FPackedLeft, qint64(TInflate::InputBytes)));
            if (!ReadAt(FFd, FPackedAt, want, FInflate->Input.get()))
                return Fail(QStringLiteral("The member's data is damaged (the archive ends inside it)."));
            FPackedAt += qint64(want);
            FPackedLeft -= qint64(want);
            z.next_in = FInflate->Input.get();
            z.avail_in = quint32(want);
        }
        const quint32 room = quint32(std::min<qint64>(count - got, qint64(1) << 30));
        const quint32 inBefore = z.avail_in;
        z.next_out = reinterpret_cast<unsigned char*>(buffer + got);
        z.avail_out = room;
        const int rc = isal_inflate(&z);
        got += qint64(room - z.avail_out);
        if (rc != ISAL_DECOMP_OK)
            return Fail(QStringLiteral("The member's data is damaged (%1).").arg(InflateErrorText(rc)));
        if (z.block_state == ISAL_BLOCK_FINISH) {
            FEnded = true;
        } else if (z.avail_out > 0 && z.avail_in == 0 && FPackedLeft == 0) {
            // Room left, every packed byte taken, and the last block not over.
            return Fail(QStringLiteral("The member's data is damaged (the deflated data ends early)."));
        } else if (z.avail_out == room && z.avail_in == inBefore) {
            // Neither a byte taken nor one given: the next call would do the same.
            return Fail(QStringLiteral("The member's data is damaged (inflate error)."));
        }
    }
    return got;
}
