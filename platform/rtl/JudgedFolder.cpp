#include "platform/rtl/JudgedFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deeper than any folder the program makes or unpacks; a deeper one is left rather than
// followed down without end.
constexpr int MostDepth = 64;

// Walks to the folder at `path` as the folder of a file in it: the walk's end is the folder
// itself, judged as a file's own folder, and the entry named after it is never looked into.
bool WalkToFolder(const QString& path, TPathTrust trust, TJudgedPath& at, QString* problem, bool* refused)
{
    TWalkOptions options;
    options.Trust = trust;
    options.FollowLast = false;
    const QString inside = (path.endsWith(u'/') ? path : path + u'/') + QStringLiteral(".kv-folder");
    return WalkPath(inside, options, at, problem, refused);
}

} // namespace

int OpenJudgedFolder(const QString& path, TPathTrust trust, QString* problem, bool* refused)
{
    TJudgedPath at;
    if (!WalkToFolder(path, trust, at, problem, refused))
        return -1;
    const int fd = ReopenFolder(at.Folder());
    if (fd < 0 && problem) {
        const int error = errno;
        *problem =
            QStringLiteral("%1 cannot be opened as a folder (%2).").arg(at.FolderPath(), SystemReason(error));
        errno = error;
    }
    return fd;
}

bool MakePrivateFolder(const QString& path, QString* problem)
{
    TJudgedPath at;
    if (!WalkToEntry(path, TPathTrust::Own, at, problem))
        return false;
    if (MakeFolderAt(at.Folder(), at.Name().constData(), 0700))
        return true;
    if (errno != EEXIST) {
        const int error = errno;
        if (problem)
            *problem = QStringLiteral("%1 cannot be made (%2).").arg(at.FilePath(), SystemReason(error));
        errno = error;
        return false;
    }
    // A folder of the user's own that others may look into is closed, not given up.
    const TDescriptor folder(OpenFolderAt(at.Folder(), at.Name().constData()));
    struct stat st = {};
    if (folder.IsOpen() && ::fstat(folder.Get(), &st) == 0 && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::fchmod(folder.Get(), st.st_mode & 0700);
    return true;
}

bool RemoveJudgedTree(const QString& path, TPathTrust trust, QString* problem)
{
    TJudgedPath at;
    if (!WalkToEntry(path, trust, at, problem))
        return false;
    if (!at.Exists()) {
        if (problem)
            *problem = QStringLiteral("%1 is not there.").arg(at.FilePath());
        errno = ENOENT;
        return false;
    }
    if (RemoveTreeAt(at.Folder(), at.Name().constData(), MostDepth))
        return true;
    const int error = errno;
    if (problem)
        *problem = QStringLiteral("%1 cannot be removed (%2).").arg(at.FilePath(), SystemReason(error));
    errno = error;
    return false;
}

bool ListJudgedFolder(const QString& path, TPathTrust trust, QStringList& names, QString* problem)
{
    names.clear();
    const TDescriptor folder(OpenJudgedFolder(path, trust, problem));
    std::vector<std::string> entries;
    if (!folder.IsOpen() || !ListFolderAt(folder.Get(), entries))
        return false;
    for (const std::string& entry : entries)
        names << QFile::decodeName(QByteArray::fromStdString(entry));
    return true;
}
