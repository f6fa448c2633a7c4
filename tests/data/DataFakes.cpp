/*
 * Resolves the equation evaluator from a shared library in the BinDir() folder, giving null when
 * the library or its symbol is missing.
 */
#include "tests/data/DataFakes.h"

#include "tests/support/TestSupport.h"

#include <dlfcn.h>

namespace kvtest {

TEvaluateEquation LoadEquationLibrary()
{
    // Runs on the first call only, so a null result is kept too.
    static TEvaluateEquation calc = [] {
        const QByteArray path = (BinDir() + QStringLiteral("/libZantor.so")).toLocal8Bit();
        // The handle is never closed, which keeps the returned pointer valid.
        void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        return handle != nullptr ? reinterpret_cast<TEvaluateEquation>(dlsym(handle, "ZantorCalcW"))
                                 : TEvaluateEquation(nullptr);
    }();
    return calc;
}

} // namespace kvtest
