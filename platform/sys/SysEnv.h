#pragma once

#include <QString>

#include <functional>
#include <optional>

// Every look-up of an environment variable by the system helpers goes through here, so tests
// can run the helpers against a made-up environment instead of the real one.
using TEnvLookup = std::function<std::optional<QString>(const QString& name)>;

// The value of an environment variable; nullopt when it is not set. A variable set to the
// empty text is set.
std::optional<QString> GetEnv(const QString& name);

// Replaces the environment the helpers see; an empty function restores the process's own.
// Not thread-safe: set it before the helpers run.
void SetEnvLookup(TEnvLookup lookup);

// The home folder of the account the program runs as, from the system's user database (not
// from HOME); empty when the account has none there.
QString AccountHomeFolder();
// Tests: replaces the user database's answer; an empty function restores it.
void SetAccountHomeLookup(std::function<QString()> lookup);

// Test helper: the helpers see only the given variables while the object lives.
class TScopedEnv
{
public:
    explicit TScopedEnv(std::function<std::optional<QString>(const QString&)> lookup);
    ~TScopedEnv();
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;
};
