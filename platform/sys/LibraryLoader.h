#pragma once

#include <QString>

// Loads shared libraries and finds their functions. The program's run-time libraries live in
// its own folder and are only ever loaded from there by absolute path. Callers take the
// loader as an interface so a test can stand in a library that is missing or incomplete.
class TLibraryLoader
{
public:
    virtual ~TLibraryLoader() = default;
    // Loads the library at an absolute path; null when it cannot be loaded.
    virtual void* Load(const QString& path) = 0;
    // The address of an exported function; null when the library lacks it.
    virtual void* Symbol(void* handle, const char* name) = 0;
    virtual void Free(void* handle) = 0;
};

// The system's dynamic loader (dlopen).
class TDlLibraryLoader : public TLibraryLoader
{
public:
    void* Load(const QString& path) override;
    void* Symbol(void* handle, const char* name) override;
    void Free(void* handle) override;
};

// The loader every caller shares when it was given none.
TLibraryLoader& SystemLibraryLoader();
