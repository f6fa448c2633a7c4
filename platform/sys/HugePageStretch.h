#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <utility>

// Fresh memory that starts on a huge-page boundary and asks the system for huge pages: on some
// machines memory written for the first time costs a fault a small page, on a huge page one
// for 512 of them, and only a stretch aligned to a huge page gets them. The mapping is one huge
// page longer than the stretch, to hold it aligned wherever the system puts it; it goes with
// the object. Empty (Data() null) when the system gave no room; asking for huge pages is only
// advice, and where the system has none the stretch is small pages as any.
class THugePageStretch
{
public:
    static constexpr std::size_t HugePage = std::size_t(2) << 20;

    THugePageStretch() = default;
    // `bytes` of room, whole huge pages best (a part of one is held whole once written).
    explicit THugePageStretch(std::size_t bytes)
    {
        if (bytes == 0)
            return;
        void* p = mmap(nullptr, bytes + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return;
        m_map = p;
        m_mapBytes = bytes + HugePage;
        m_data = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(p) + HugePage - 1) & ~(HugePage - 1));
        m_size = bytes;
#ifdef MADV_HUGEPAGE
        madvise(m_data, bytes, MADV_HUGEPAGE);
#endif
    }
    ~THugePageStretch()
    {
        if (m_map != nullptr)
            munmap(m_map, m_mapBytes);
    }
    THugePageStretch(THugePageStretch&& other) noexcept
        : m_map(std::exchange(other.m_map, nullptr)),
          m_mapBytes(std::exchange(other.m_mapBytes, 0)),
          m_data(std::exchange(other.m_data, nullptr)),
          m_size(std::exchange(other.m_size, 0))
    {
    }
    THugePageStretch& operator=(THugePageStretch&& other) noexcept
    {
        if (this != &other) {
            THugePageStretch gone(std::move(*this));
            m_map = std::exchange(other.m_map, nullptr);
            m_mapBytes = std::exchange(other.m_mapBytes, 0);
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    THugePageStretch(const THugePageStretch&) = delete;
    THugePageStretch& operator=(const THugePageStretch&) = delete;

    char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    void* m_map = nullptr;
    std::size_t m_mapBytes = 0;
    char* m_data = nullptr;
    std::size_t m_size = 0;
};
