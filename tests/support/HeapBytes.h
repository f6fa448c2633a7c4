#pragma once

// Apart from TestSupport.h: the tests that count allocations declare the allocator's functions
// themselves, which the C library's header would declare again.
#include <cstddef>

#include <malloc.h>

namespace kvtest {

// The heap's bytes in use: its blocks and the big ones it maps apart, whichever way the allocator
// chose for them.
inline std::size_t HeapBytesHeld()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace kvtest
