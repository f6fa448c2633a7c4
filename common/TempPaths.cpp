#include "common/TempPaths.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/FolderAt.h"
#include "platform/rtl/JudgedFolder.h"
#include "platform/rtl/SessionRuntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough tries to walk through every random byte several times over; a folder where all of
// them clash (or that cannot be written at all) gives up instead of looping.
constexpr int kTempNameAttempts = 1024;

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The private folder in the user's cache folder, made when missing; empty with why in *problem.
QString CacheTempDir(QString* problem)
{
    QString cache = GetEnvironmentVariable(QStringLiteral("XDG_CACHE_HOME"));
    if (!cache.startsWith(u'/')) {
        const QString home = GetEnvironmentVariable(QStringLiteral("HOME"));
        if (!home.startsWith(u'/')) {
            *problem =
                QStringLiteral("There is no cache folder (neither XDG_CACHE_HOME nor HOME names one).");
            return QString();
        }
        cache = ExcludeTrailingPathDelimiter(home) + QStringLiteral("/.cache");
    }
    const QString folder = ExcludeTrailingPathDelimiter(cache) + QStringLiteral("/Kurvex");
    // The folders above are made only on a way nobody else can change, the last one closed to
    // others from the start.
    QString why;
    if (!ForceTrustedDirectories(cache + QStringLiteral("/x"), &why) || !MakePrivateFolder(folder, &why)) {
        *problem = why;
        return QString();
    }
    *problem = PrivateFolderProblem(folder);
    return problem->isEmpty() ? folder : QString();
}

// The folder SafeTempDir chooses; with `held`, also opened through the judged walk that chose it,
// so that what is done there afterwards happens in that very folder.
QString ChooseTempDir(QString* problem, TDescriptor* held)
{
    // Working beats refusing: a temporary folder that others can change, or one that is not
    // there, is not used, but the user's own private folder does the same service. Only when that
    // cannot be had either is the write refused, with every folder tried and why it did not
    // serve. The runtime folder comes first: the session makes it the user's alone and empties it
    // when the user logs out, so what a killed run left there does not stay; the cache folder
    // lasts on the disk.
    const QString temp = GetTempDir();
    QString tempProblem;
    TDescriptor tempFolder(OpenJudgedFolder(temp, TPathTrust::OwnInSticky, &tempProblem));
    if (tempFolder.IsOpen()) {
        if (held != nullptr)
            *held = std::move(tempFolder);
        return temp;
    }
    QStringList reasons{tempProblem};
    // A private folder passes the stricter judgement of the program's own files.
    const auto take = [held](const QString& folder, QString& why) {
        if (held != nullptr) {
            held->Reset(OpenJudgedFolder(folder, TPathTrust::Own, &why));
            if (!held->IsOpen())
                return QString();
        }
        return IncludeTrailingPathDelimiter(folder);
    };
    const QString runtime =
        KeptSessionRuntimeDir().value_or(GetEnvironmentVariable(QStringLiteral("XDG_RUNTIME_DIR")));
    if (runtime.startsWith(u'/')) {
        const QString folder = ExcludeTrailingPathDelimiter(runtime);
        QString why = PrivateFolderProblem(folder);
        const QString taken = why.isEmpty() ? take(folder, why) : QString();
        if (!taken.isEmpty())
            return taken;
        reasons << why;
    } else {
        reasons << QStringLiteral("XDG_RUNTIME_DIR names no folder.");
    }
    QString why;
    const QString cache = CacheTempDir(&why);
    const QString taken = cache.isEmpty() ? QString() : take(cache, why);
    if (!taken.isEmpty())
        return taken;
    reasons << why;
    if (problem != nullptr)
        *problem = reasons.join(u' ');
    return QString();
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

QString SafeTempDir(QString* problem)
{
    return ChooseTempDir(problem, nullptr);
}

int OpenSafeTempDir(QString* folder, QString* problem)
{
    TDescriptor held;
    const QString chosen = ChooseTempDir(problem, &held);
    if (folder != nullptr)
        *folder = chosen;
    return held.Release();
}

TTempFolder::TTempFolder(const QString& prefix, const QString& base)
{
    // The base is walked and judged as it is opened, and from then on known by its descriptor.
    QString folder = base;
    if (folder.isEmpty()) {
        FBaseFd = OpenSafeTempDir(&folder, &FProblem);
    } else {
        // Absolute and clean, so that the folder's name is the same however it is asked after.
        folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        FBaseFd = OpenJudgedFolder(folder, TPathTrust::OwnInSticky, &FProblem);
    }
    if (FBaseFd < 0)
        return;
    folder = ExcludeTrailingPathDelimiter(folder);
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        name = QFile::encodeName(prefix);
        for (int i = 0; i < 6; ++i)
            name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        if (MakeFolderAt(FBaseFd, name.constData(), 0700))
            break;
        if (errno != EEXIST) {
            FProblem = QStringLiteral("No folder can be made in %1 (%2).").arg(folder, SystemText(errno));
            name.clear();
            break;
        }
        name.clear();
    }
    if (name.isEmpty()) {
        if (FProblem.isEmpty())
            FProblem = QStringLiteral("No folder can be made in %1: every name tried is taken.").arg(folder);
        ::close(FBaseFd);
        FBaseFd = -1;
        return;
    }
    FName = QFile::decodeName(name);
    FPath = folder + u'/' + FName;
    // The folder as made, taken at once and without following a link: from here on it is known
    // by its descriptor. It must be the user's own, closed to everyone else, and still be what
    // the name names.
    FFd = OpenFolderAt(FBaseFd, name.constData());
    struct stat held = {};
    struct stat named = {};
    const bool sound =
        FFd >= 0 && ::fchmod(FFd, 0700) == 0 && ::fstat(FFd, &held) == 0 && S_ISDIR(held.st_mode) &&
        held.st_uid == ::geteuid() && (held.st_mode & 07777) == 0700 &&
        ::fstatat(FBaseFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named);
    if (!sound) {
        FProblem = QStringLiteral("%1 was not the folder just made for this program.").arg(FPath);
        if (FFd < 0)
            RemoveFolderAt(FBaseFd, name.constData()); // only an empty folder goes
        Remove();
        return;
    }
    // The descriptor's own name in /proc, where it is there and leads to this very folder.
    const QString through = QStringLiteral("/proc/self/fd/%1").arg(FFd);
    struct stat viaProc = {};
    if (::stat(QFile::encodeName(through).constData(), &viaProc) == 0 && SameFile(viaProc, held))
        FThrough = through;
}

TTempFolder::~TTempFolder()
{
    Remove();
}

QString TTempFolder::Through() const
{
    return FThrough.isEmpty() ? FPath : FThrough;
}

bool TTempFolder::HasFile(const QString& name) const
{
    struct stat st = {};
    return FFd >= 0 && ::fstatat(FFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode);
}

bool TTempFolder::StillNamed() const
{
    struct stat held = {};
    struct stat named = {};
    return FFd >= 0 && FBaseFd >= 0 && ::fstat(FFd, &held) == 0 &&
           ::fstatat(FBaseFd, QFile::encodeName(FName).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(named.st_mode) && SameFile(held, named);
}

bool TTempFolder::RemoveFile(const QString& name) const
{
    return FFd >= 0 && RemoveFileAt(FFd, QFile::encodeName(name).constData());
}

int TTempFolder::CreateFile(const QString& name) const
{
    if (FFd < 0) {
        errno = EBADF;
        return -1;
    }
    return CreateFileAt(FFd, QFile::encodeName(name).constData(), 0644);
}

void TTempFolder::Remove()
{
    if (FFd >= 0) {
        // Made by this program and held since: what it holds is the program's own.
        constexpr int MostDepth = 64;
        EmptyFolderAt(FFd, MostDepth);
        if (StillNamed())
            RemoveFolderAt(FBaseFd, QFile::encodeName(FName).constData());
        ::close(FFd);
        FFd = -1;
    }
    if (FBaseFd >= 0) {
        ::close(FBaseFd);
        FBaseFd = -1;
    }
    FThrough.clear();
}

QString GetTempDir()
{
    QString dir = GetEnvironmentVariable(QStringLiteral("TMPDIR"));
    if (dir.isEmpty())
        dir = QStringLiteral("/tmp");
    return IncludeTrailingPathDelimiter(dir);
}

TTempNameSources DefaultTempNameSources()
{
    TTempNameSources sources;
    sources.TickCount = [] {
        timespec now {};
        clock_gettime(CLOCK_BOOTTIME, &now);
        const quint64 ms = static_cast<quint64>(now.tv_sec) * 1000u + static_cast<quint64>(now.tv_nsec) / 1000000u;
        return static_cast<quint32>(ms);
    };
    // A well-seeded generator: the names need not be secret, but they should not be easy to
    // occupy in advance either.
    sources.Random = [] { return static_cast<int>(QRandomGenerator::global()->bounded(32768)); };
    return sources;
}

QString MakeTempFileName(const QString& prefix, const QString& extension)
{
    return MakeTempFileName(prefix, extension, DefaultTempNameSources());
}

QString MakeTempFileName(const QString& prefix, const QString& extension, const TTempNameSources& given)
{
    TTempNameSources sources = DefaultTempNameSources();
    if (given.TickCount)
        sources.TickCount = given.TickCount;
    if (given.Random)
        sources.Random = given.Random;
    QString dir;
    const TDescriptor folder(OpenSafeTempDir(&dir));
    if (!folder.IsOpen())
        return QString();
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const quint32 tick = sources.TickCount();
        const unsigned byte = static_cast<unsigned>(sources.Random()) % 256u;
        const QString name = prefix + QStringLiteral("%1").arg(tick, 8, 16, QLatin1Char('0')).toUpper() +
                             QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper() + extension;
        // Made exclusively in the folder as it was judged: a symbolic link planted under the
        // name, dangling or not, counts as taken.
        const int fd = CreateFileAt(folder.Get(), QFile::encodeName(name).constData(), 0600);
        if (fd >= 0) {
            ::close(fd);
            return dir + name;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

bool CopyOrMoveFile(const QString& source, const QString& destination, bool move)
{
    if (!FileExists(source))
        return false;
    return move ? MoveFile(source, destination) : CopyFile(source, destination, true);
}

QString GetLongPathText(const QString& path)
{
    return path;
}

QString EscapeAmpersands(const QString& text)
{
    QString result = text;
    result.replace(u'&', QStringLiteral("&&"));
    return result;
}
