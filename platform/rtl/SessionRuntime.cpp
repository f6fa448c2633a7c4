#include "platform/rtl/SessionRuntime.h"

#include <QtGlobal>

#include <mutex>
#include <optional>

namespace {

std::mutex KeptMutex;
std::optional<QString> Kept;

} // namespace

QString SessionRuntimeDir()
{
    {
        std::lock_guard<std::mutex> lock(KeptMutex);
        if (Kept)
            return *Kept;
    }
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

void KeepSessionRuntimeDir()
{
    std::lock_guard<std::mutex> lock(KeptMutex);
    if (!Kept)
        Kept = qEnvironmentVariable("XDG_RUNTIME_DIR");
}

void ForgetSessionRuntimeDirForTests()
{
    std::lock_guard<std::mutex> lock(KeptMutex);
    Kept.reset();
}
