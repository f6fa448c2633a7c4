#pragma once

// A test program that checks that some work does not touch the heap includes this header in
// exactly one of its source files: it takes the C allocator's place (glibc lets the executable
// define malloc and friends) and counts the calls made on the calling thread while a
// TAllocationCount is alive, with the largest size asked for. Under the sanitizers their own
// allocator stands there instead and the tests skip (KURVEX_SANITIZE).

#include <cstddef>
// The C library declares the functions first, so that the definitions below match them.
#include <cstdlib>

namespace kvtest::alloc {

inline thread_local bool t_armed = false;
inline thread_local long t_allocations = 0;
inline thread_local size_t t_largest = 0;

[[maybe_unused]] inline void Count(size_t size)
{
    if (t_armed) {
        ++t_allocations;
        t_largest = size > t_largest ? size : t_largest;
    }
}

class TAllocationCount
{
public:
    TAllocationCount()
    {
        t_allocations = 0;
        t_largest = 0;
        t_armed = true;
    }
    ~TAllocationCount() { t_armed = false; }
    long Stop()
    {
        t_armed = false;
        return t_allocations;
    }
    size_t Largest() const { return t_largest; }
};

} // namespace kvtest::alloc

#ifndef KURVEX_SANITIZE
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

void* malloc(size_t size)
{
    kvtest::alloc::Count(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    kvtest::alloc::Count(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    kvtest::alloc::Count(size);
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size)
{
    kvtest::alloc::Count(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    kvtest::alloc::Count(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    kvtest::alloc::Count(size);
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
void free(void* p)
{
    __libc_free(p);
}
}
#endif
