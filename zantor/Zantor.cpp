#include "zantor/Zantor.h"

#include "zantor/ShapeCache.h"

extern "C" double ZantorCalcW(const char16_t* text, double fallback) noexcept
{
    try {
        if (text == nullptr || *text == u'\0')
            return fallback;
        // One cache per thread: the program calls from one thread, but a library must not
        // break when someone calls it from two.
        thread_local zantor::TShapeCache cache;
        return cache.Calc(text, fallback);
    } catch (...) {
        // Out of memory or anything the parser did not foresee: the caller only knows the
        // fallback as "no value".
        return fallback;
    }
}
