#include "platform/sys/SysEnv.h"

#include <QByteArray>

#include <cstdlib>

namespace {
TEnvLookup g_envLookup;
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
    SetEnvLookup({});
}
