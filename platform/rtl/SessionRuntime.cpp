/*
 * Holds one process-wide value behind a mutex; readers get a copy, so nothing they hold depends on
 * the lock.
 */
#include "platform/rtl/SessionRuntime.h"

#include <QtGlobal>

#include <mutex>

namespace {

std::mutex KeptMutex;
std::optional<QString> Kept;

} // namespace

std::optional<QString> KeptSessionRuntimeDir()
{
    std::lock_guard<std::mutex> lock(KeptMutex);
    return Kept;
}

void KeepSessionRuntimeDir()
{
    std::lock_guard<std::mutex> lock(KeptMutex);
    // An unset variable is kept too, so later calls change nothing.
    if (!Kept)
        Kept = qEnvironmentVariable("XDG_RUNTIME_DIR");
}

void ForgetSessionRuntimeDirForTests()
{
    std::lock_guard<std::mutex> lock(KeptMutex);
    Kept.reset();
}
