/*
 * Answers look-ups of environment variables and of the account's home folder, from the system or
 * from a replacement function when one is installed. The replacements are file-wide variables
 * without a lock, and their answers are returned unchanged.
 */
#include "platform/sys/SysEnv.h"

#include <QByteArray>
#include <QFile>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {
TEnvLookup g_envLookup;
std::function<QString()> g_homeLookup;
}

QString AccountHomeFolder()
{
    if (g_homeLookup)
        return g_homeLookup();
    struct passwd entry = {};
    struct passwd* found = nullptr;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fixed size.
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 16384);
    // A missing account is not an error to getpwuid_r: it returns 0 and leaves found null.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return QString();
    // pw_dir points into buffer, so the text is decoded before that goes.
    return QFile::decodeName(found->pw_dir);
}

void SetAccountHomeLookup(std::function<QString()> lookup)
{
    g_homeLookup = std::move(lookup);
}

std::optional<QString> GetEnv(const QString& name)
{
    if (g_envLookup)
        return g_envLookup(name);
    const QByteArray key = name.toLocal8Bit();
    const char* value = std::getenv(key.constData());
    if (!value)
        return std::nullopt;
    return QString::fromLocal8Bit(value);
}

void SetEnvLookup(TEnvLookup lookup)
{
    g_envLookup = std::move(lookup);
}

TScopedEnv::TScopedEnv(std::function<std::optional<QString>(const QString&)> lookup)
{
    SetEnvLookup(std::move(lookup));
}

TScopedEnv::~TScopedEnv()
{
    // Brings back the process's own environment, not a look-up installed before this object.
    SetEnvLookup({});
}
