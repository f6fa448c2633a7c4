#include "platform/sys/LibraryLoader.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

void* TDlLibraryLoader::Load(const QString& path)
{
    // Only an absolute path: a bare name would let the dynamic loader search its paths, and a
    // library planted there would run inside the program.
    if (!QDir::isAbsolutePath(path))
        return nullptr;
    return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
}

void* TDlLibraryLoader::Symbol(void* handle, const char* name)
{
    if (handle == nullptr)
        return nullptr;
    return dlsym(handle, name);
}

void TDlLibraryLoader::Free(void* handle)
{
    if (handle != nullptr)
        dlclose(handle);
}

TLibraryLoader& SystemLibraryLoader()
{
    static TDlLibraryLoader loader;
    return loader;
}
