/*
 * Makes names acceptable to other systems, reads and compares file creation times, and moves,
 * copies, measures or picks files and folders. Deleting and measuring first expand the path into
 * directory entries, with wildcards allowed in the last part only; deleting then handles the
 * entries one by one, so one failure does not stop the rest. An entry goes into the trash by
 * reserving a name through its info file and then renaming, and a failed rename takes the info
 * file back. Creation times pass between the functions as 100-nanosecond counts in two halves,
 * read from an open descriptor. No state is kept between calls.
 */
#include "common/unreferenced/FileNames.h"

#include "common/FileQuery.h"
#include "common/MessageDlg.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/FolderAt.h"
#include "platform/rtl/JudgedFolder.h"
#include "platform/sys/SysEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::pair<char16_t, char16_t> kFileNameReplacements[] = {
    {u'\\', 0xFFE5}, {u'/', 0xFF0F}, {u':', 0xFF1A}, {u'*', 0xFF0A}, {u'?', 0xFF1F},
    {u'"', 0x201D},  {u'<', 0xFF1C}, {u'>', 0xFF1E}, {u'|', 0xFF5C},
};

// 100-nanosecond intervals from 1 January 1601 to 1 January 1970.
constexpr qint64 kUnixEpochInFileTime = 116444736000000000LL;

// A file descriptor closed when it goes.
class TFd
{
public:
    explicit TFd(int fd) : m_fd(fd) {}
    ~TFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor number a second time, possibly after it was given to
    // another file.
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

std::optional<TFileTime> BirthTimeOf(int fd)
{
    struct statx info = {};
    // The empty path with AT_EMPTY_PATH asks about the open descriptor itself, so a rename
    // meanwhile cannot switch files. The call may succeed without a birth time; the returned mask
    // tells whether the field was filled in.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME))
        return std::nullopt;
    const qint64 ticks =
        qint64(info.stx_btime.tv_sec) * 10000000 + info.stx_btime.tv_nsec / 100 + kUnixEpochInFileTime;
    return TFileTime{quint32(quint64(ticks) & 0xFFFFFFFFu), quint32(quint64(ticks) >> 32)};
}

bool HasWildcard(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')) ||
           name.contains(QLatin1Char('['));
}

// The entries a path names: itself, or with wildcards in its file name part every matching
// entry of its folder, in the order the file system lists them.
QStringList MatchingEntries(const QString& path)
{
    const QString name = ExtractFileName(path);
    if (!HasWildcard(name)) {
        // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
        // present and can be moved to the trash.
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        return {path};
    }
    const QString folder = ExtractFilePath(path);
    QStringList names;
    if (!ListJudgedFolder(folder.isEmpty() ? QStringLiteral(".") : folder, TPathTrust::Named, names))
        return {};
    // Pattern and entries are compared in their encoded file name form. With no flags set, a
    // leading * also matches names that begin with a dot.
    const QByteArray pattern = QFile::encodeName(name);
    QStringList matches;
    // The listing holds bare names, so the folder part is put back in front. It is empty when the
    // path had none, and the matches then stay relative like the path itself.
    for (const QString& entry : names)
        if (::fnmatch(pattern.constData(), QFile::encodeName(entry).constData(), 0) == 0)
            matches << folder + entry;
    return matches;
}

// One of the trash's two folders, made with what is missing above it and closed to others, and
// held open.
TDescriptor OpenTrashFolder(const QString& folder)
{
    if (!ForceTrustedDirectories(folder) || !MakePrivateFolder(folder))
        return TDescriptor();
    return TDescriptor(OpenJudgedFolder(folder, TPathTrust::Own));
}

// Moves one entry into the trash: the info file is created first, exclusively, so its name is
// ours; the entry then moves under the same name without ever replacing anything there. Each
// step goes through the folders as they were judged.
bool TrashOne(const QString& path)
{
    const QString trash = TrashFolder();
    const TDescriptor files = OpenTrashFolder(trash + QStringLiteral("files"));
    const TDescriptor infos = OpenTrashFolder(trash + QStringLiteral("info"));
    if (!files.IsOpen() || !infos.IsOpen())
        return false;
    // The trailing delimiter has to go first, or a folder given as docs/ would leave an empty base
    // name. The info file also needs the absolute path, as that is where a restore puts the entry
    // back.
    const QString absolute = ExcludeTrailingPathDelimiter(ExpandFileName(path));
    const QString base = ExtractFileName(absolute);
    if (base.isEmpty())
        return false;
    TJudgedPath entry;
    TWalkOptions options;
    // The last part is not followed, so a symbolic link is moved as a link and its target stays
    // where it is.
    options.FollowLast = false;
    if (!WalkPath(absolute, options, entry) || !entry.Exists())
        return false;
    // Percent-encoding keeps blanks, line feeds and non-ASCII characters from breaking the line
    // format, while slashes stay readable: /a b/c becomes /a%20b/c.
    const QByteArray info =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
    for (int n = 1; n <= 1000; ++n) {
        // The first try uses the plain name and later ones add a number: a.txt, a.txt.2, a.txt.3,
        // up to a.txt.1000. Both folders use the same name, which is how an info file finds its
        // entry.
        const QByteArray name = QFile::encodeName(n == 1 ? base : QStringLiteral("%1.%2").arg(base).arg(n));
        const QByteArray infoName = name + ".trashinfo";
        TDescriptor fd(CreateFileAt(infos.Get(), infoName.constData(), 0600));
        if (!fd.IsOpen()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd.Get(), info.constData(), size_t(info.size())) == info.size();
        const bool moved = written && RenameAt(entry.Folder(), entry.Name().constData(), files.Get(),
                                               name.constData(), false);
        if (moved)
            return true;
        // Saved before the removal below, which may itself change errno. The info file must go in
        // every failed case, as it would otherwise describe an entry that is not in the trash.
        const int error = errno;
        RemoveFileAt(infos.Get(), infoName.constData());
        if (written && error == EEXIST)
            continue; // a stray entry under that name: take the next one
        return false;
    }
    return false;
}

} // namespace

QString MakeValidFileName(const QString& text, bool replace)
{
    QString out = text;
    // One pass per listed character over the whole text. No replacement is itself in the left
    // column, so the order of the pairs does not matter.
    for (const auto& [bad, wide] : kFileNameReplacements) {
        if (replace)
            out.replace(QChar(bad), QChar(wide));
        else
            out.remove(QChar(bad));
    }
    return out;
}

TFileTime DateTimeToFileTime(const QDateTime& moment)
{
    // A millisecond is 10000 intervals. The Unix epoch itself gives 116444736000000000, split into
    // the high half 0x019DB1DE and the low half 0xD53E8000.
    const quint64 ticks = quint64(moment.toMSecsSinceEpoch() * 10000 + kUnixEpochInFileTime);
    return TFileTime{quint32(ticks & 0xFFFFFFFFu), quint32(ticks >> 32)};
}

bool GetFileCreationTime(const QString& path, TFileTime& time)
{
    TFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    const std::optional<TFileTime> birth = BirthTimeOf(fd.Get());
    if (!birth)
        return false;
    // The caller's time is written only on success, so it keeps its old value on every false
    // return.
    time = *birth;
    return true;
}

bool SetFileCreationTime(const TFileTime& time, const QString& path)
{
    TFd fd(OpenJudgedFile(path, TPathTrust::Named, O_WRONLY, 0));
    if (!fd.IsOpen())
        return false;
    // Nothing can write a creation time here, so only a file that already has it succeeds.
    const std::optional<TFileTime> birth = BirthTimeOf(fd.Get());
    return birth && *birth == time;
}

bool CopyFileCreationTime(const QString& source, const QString& destination)
{
    TFileTime time;
    return GetFileCreationTime(source, time) && SetFileCreationTime(time, destination);
}

bool CopyIfNewer(const QString& source, const QString& destination)
{
    return IsFileNewer(source, destination) && CopyFile(source, destination, true);
}

QString TrashFolder()
{
    QString dataHome = GetEnv(QStringLiteral("XDG_DATA_HOME")).value_or(QString());
    // A relative XDG_DATA_HOME is ignored like an unset one; it would otherwise make the trash
    // depend on the current folder.
    if (dataHome.isEmpty() || !dataHome.startsWith(QLatin1Char('/')))
        dataHome = IncludeTrailingPathDelimiter(GetEnv(QStringLiteral("HOME")).value_or(QDir::homePath())) +
                   QStringLiteral(".local/share");
    return IncludeTrailingPathDelimiter(dataHome) + QStringLiteral("Trash/");
}

bool DeleteToRecycleBin(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QStringList entries = MatchingEntries(path);
    // Starts false when nothing matched, so an empty match is reported as a failure.
    bool all = !entries.isEmpty();
    for (const QString& entry : entries)
        all = TrashOne(entry) && all;
    return all;
}

bool SelectFolder(QString& folder, const QString& caption)
{
    // This happens before the dialog opens, so a caller's nonexistent folder comes back empty even
    // when the user cancels.
    if (!DirectoryExists(folder))
        folder.clear();
    QFileDialog dialog(nullptr, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    folder = chosen.first();
    return true;
}

qint64 GetFileSizeByName(const QString& path)
{
    if (path.isEmpty())
        return 0;
    const QStringList entries = MatchingEntries(path);
    if (entries.isEmpty())
        return 0;
    struct stat info;
    // Unlike the lstat used for matching, stat follows links, so a link to a file gives the size
    // of that file and a dangling link gives 0.
    if (::stat(QFile::encodeName(entries.first()).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return qint64(info.st_size);
}
