#include "common/ZipFiles.h"

#include "common/TempPaths.h"
#include "platform/rtl/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
        library.Loaded =
            library.Fclose != nullptr && library.Fread != nullptr && library.FileStrerror != nullptr &&
            library.Fdopen != nullptr && library.GetNumEntries != nullptr && library.GetName != nullptr &&
            library.Discard != nullptr && library.StatInit != nullptr && library.StatIndex != nullptr &&
            library.FopenIndex != nullptr && library.Strerror != nullptr;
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

bool TZipReader::Open(const QString& path)
{
    Close();
    int error = 0;
    // The library would open a named pipe and wait on it; a descriptor of a regular file only.
    if (!Zip().Loaded)
        return false;
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    FArchive = Zip().Fdopen(fd, 0, &error);
    if (!FArchive) {
        ::close(fd); // left to us when the library refuses it
        return false;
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
    for (int i = 0; i < FNames.size(); ++i)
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

// Makes folder/levels... one level at a time; a level that exists must be a real folder, not a
// symbolic link, so that a link planted in the folder cannot lead the writing elsewhere.
bool MakeLevels(const QString& folder, const QStringList& levels, int count, QString& path)
{
    path = ExcludeTrailingPathDelimiter(folder);
    for (int i = 0; i < count; ++i) {
        path += u'/' + levels[i];
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (lstat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (mkdir(native.constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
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

// Writes one member to path. A member refused part way (it breaks its bounds, its data is
// damaged, the disk is full) leaves no file: a half member would read as a shorter file.
bool WriteMember(const TZipReader& reader, int index, const QString& path, QString* reason)
{
    std::unique_ptr<TZipEntryReader> entry = reader.OpenEntry(index, reason);
    if (!entry)
        return false;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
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
        qint64 done = 0;
        while (done < got) {
            const ssize_t n = ::write(fd, buffer + done, size_t(got - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ok = Fail(reason, WriteFailure(path, errno));
                break;
            }
            done += n;
        }
        if (!ok)
            break;
    }
    if (::close(fd) != 0 && ok)
        ok = Fail(reason, WriteFailure(path, errno));
    if (!ok)
        ::unlink(native.constData());
    return ok;
}

// Extracts member index to folder/levels (the last level the file name).
bool ExtractTo(const TZipReader& reader, int index, const QString& folder, const QStringList& levels,
               bool isFolder, QString* reason)
{
    QString path;
    if (!MakeLevels(folder, levels, int(levels.size()) - (isFolder ? 0 : 1), path))
        return Fail(reason, QStringLiteral("The folder \"%1\" cannot be made.").arg(path));
    if (isFolder)
        return true;
    return WriteMember(reader, index, path + u'/' + levels.last(), reason);
}

QString UnsafeNameText(const QString& name)
{
    return QStringLiteral(
               "The member name \"%1\" leads out of the folder it is unpacked into; it is not unpacked.")
        .arg(name);
}

} // namespace

namespace {

bool PrepareFolder(const QString& folder, QString* reason)
{
    if (folder.isEmpty())
        return Fail(reason, QStringLiteral("No folder to unpack into."));
    if (!DirectoryExists(folder))
        ForceDirectories(folder);
    if (!DirectoryExists(folder))
        return Fail(reason, QStringLiteral("The folder \"%1\" cannot be made.").arg(folder));
    return true;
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
    if (!PrepareFolder(folder, reason))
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
            if (!ExtractTo(reader, index, folder, levels, false, reason))
                return false;
        }
        return true;
    }
    for (int i = 0; i < reader.Count(); ++i) {
        const QString& name = reader.Names()[i];
        const QStringList levels = SafeMemberLevels(name);
        if (levels.isEmpty())
            return Fail(reason, UnsafeNameText(name));
        if (!ExtractTo(reader, i, folder, levels, name.endsWith(u'/') || name.endsWith(u'\\'), reason))
            return false;
    }
    return true;
}

bool ExtractZipEntries(const QString& archive, const QString& folder, const QString& name, QString* reason)
{
    QString bare = name;
    bare.replace(u'\\', u'/');
    bare = bare.mid(bare.lastIndexOf(u'/') + 1);
    if (bare.isEmpty() || bare == u"." || bare == u"..")
        return Fail(reason, UnsafeNameText(name));
    if (!PrepareFolder(folder, reason))
        return false;
    TZipReader reader;
    if (!OpenArchive(reader, archive, reason))
        return false;
    const int index = reader.Find(name);
    if (index < 0)
        return Fail(reason, MissingMemberText(name));
    return WriteMember(reader, index, ExcludeTrailingPathDelimiter(folder) + u'/' + bare, reason);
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
    if (info.isSymLink())
        return QFile::remove(folder);
    if (!info.isDir())
        return false;
    // removeRecursively removes links inside as links; it never descends through them.
    return QDir(folder).removeRecursively();
}
