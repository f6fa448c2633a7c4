#include "common/ZipFiles.h"

#include "common/TempPaths.h"
#include "platform/rtl/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TZipEntryReader::~TZipEntryReader()
{
    if (FFile)
        zip_fclose(FFile);
}

qint64 TZipEntryReader::Read(char* buffer, qint64 count)
{
    if (FFailed)
        return -1;
    if (count <= 0)
        return 0;
    // Asking for one byte more than declared tells an honest end from a member that lies
    // about its size.
    const qint64 room = FSize - FDelivered + 1;
    const zip_int64_t got = zip_fread(FFile, buffer, zip_uint64_t(std::min(count, room)));
    if (got < 0 || FDelivered + got > FSize) {
        FFailed = true;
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
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    FArchive = zip_fdopen(fd, 0, &error);
    if (!FArchive) {
        ::close(fd); // left to us when the library refuses it
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(FArchive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(FArchive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        FNames.append(name ? QString::fromUtf8(name) : QString());
    }
    return true;
}

void TZipReader::Close()
{
    if (FArchive)
        zip_discard(FArchive);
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

std::unique_ptr<TZipEntryReader> TZipReader::OpenEntry(int index) const
{
    if (!FArchive || index < 0 || index >= FNames.size())
        return nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FArchive, zip_uint64_t(index), 0, &st) != 0)
        return nullptr;
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
        return nullptr;
    const quint64 size = st.size;
    const quint64 packed = st.comp_size;
    if (size > quint64(MaxZipMemberSize) || size > packed * quint64(MaxZipRatio))
        return nullptr;
    zip_file_t* file = zip_fopen_index(FArchive, zip_uint64_t(index), 0);
    if (!file)
        return nullptr;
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

bool WriteMember(const TZipReader& reader, int index, const QString& path)
{
    std::unique_ptr<TZipEntryReader> entry = reader.OpenEntry(index);
    if (!entry)
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const qint64 got = entry->Read(buffer, sizeof buffer);
        if (got < 0) {
            ok = false;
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
                ok = false;
                break;
            }
            done += n;
        }
        if (!ok)
            break;
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

// Extracts member index to folder/levels (the last level the file name).
bool ExtractTo(const TZipReader& reader, int index, const QString& folder, const QStringList& levels,
               bool isFolder)
{
    QString path;
    if (!MakeLevels(folder, levels, int(levels.size()) - (isFolder ? 0 : 1), path))
        return false;
    if (isFolder)
        return true;
    return WriteMember(reader, index, path + u'/' + levels.last());
}

} // namespace

bool ExtractZipFiles(const QString& archive, const QString& folder, const QStringList* names)
{
    if (folder.isEmpty())
        return false;
    if (!DirectoryExists(folder))
        ForceDirectories(folder);
    if (!DirectoryExists(folder))
        return false;
    TZipReader reader;
    if (!reader.Open(archive))
        return false;
    if (names) {
        for (const QString& name : *names) {
            const int index = reader.Find(name);
            const QStringList levels = SafeMemberLevels(name);
            if (index < 0 || levels.isEmpty() || name.endsWith(u'/'))
                return false;
            if (!ExtractTo(reader, index, folder, levels, false))
                return false;
        }
        return true;
    }
    for (int i = 0; i < reader.Count(); ++i) {
        const QString& name = reader.Names()[i];
        const QStringList levels = SafeMemberLevels(name);
        if (levels.isEmpty())
            return false;
        if (!ExtractTo(reader, i, folder, levels, name.endsWith(u'/') || name.endsWith(u'\\')))
            return false;
    }
    return true;
}

bool ExtractZipEntries(const QString& archive, const QString& folder, const QString& name)
{
    QString bare = name;
    bare.replace(u'\\', u'/');
    bare = bare.mid(bare.lastIndexOf(u'/') + 1);
    if (bare.isEmpty() || bare == u"." || bare == u".." || folder.isEmpty())
        return false;
    if (!DirectoryExists(folder))
        ForceDirectories(folder);
    if (!DirectoryExists(folder))
        return false;
    TZipReader reader;
    if (!reader.Open(archive))
        return false;
    const int index = reader.Find(name);
    if (index < 0)
        return false;
    return WriteMember(reader, index, ExcludeTrailingPathDelimiter(folder) + u'/' + bare);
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
