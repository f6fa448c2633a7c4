#include "common/TempPaths.h"

#include "platform/rtl/FileUtils.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Enough tries to walk through every random byte several times over; a folder where all of
// them clash (or that cannot be written at all) gives up instead of looping.
constexpr int kTempNameAttempts = 1024;

bool IsAbsoluteForm(const QString& path)
{
    return path.startsWith(u'/') || path.startsWith(u"\\\\") || path.indexOf(u':') == 1;
}

} // namespace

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
    const QString dir = GetTempDir();
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const quint32 tick = sources.TickCount();
        const unsigned byte = static_cast<unsigned>(sources.Random()) % 256u;
        const QString name = dir + prefix + QStringLiteral("%1").arg(tick, 8, 16, QLatin1Char('0')).toUpper() +
                             QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper() + extension;
        // O_EXCL also refuses a symbolic link planted under the name, dangling or not.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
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

QString ExpandPathFrom(const QString& path, const QString& base)
{
    if (path.isEmpty())
        return QString();
    if (IsAbsoluteForm(path))
        return path;
    if (base.isEmpty())
        return ExpandFileName(path);
    if (IsAbsoluteForm(base)) {
        // Resolved as if base were the current folder; a base that cannot be entered leaves
        // the current folder in charge, as changing into it would have.
        if (!DirectoryExists(ToSlashPath(base)))
            return ExpandFileName(path);
        return ExpandFileName(IncludeTrailingPathDelimiter(base) + path);
    }
    return ExpandFileName(IncludeTrailingPathDelimiter(base) + path);
}

QString EscapeAmpersands(const QString& text)
{
    QString result = text;
    result.replace(u'&', QStringLiteral("&&"));
    return result;
}
