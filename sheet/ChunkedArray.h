#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// An append-only array in blocks of fixed size. Growing it never moves what it holds, so a
// million appended cells cost one write each instead of the copies and fresh pages of a vector
// that doubles; the small blocks keep a sheet of one cell small.
template <typename T> class TChunkedArray
{
public:
    static constexpr size_t ChunkBits = 12;
    static constexpr size_t ChunkSize = size_t(1) << ChunkBits;
    static constexpr size_t ChunkMask = ChunkSize - 1;

    void PushBack(const T& value)
    {
        if ((FSize & ChunkMask) == 0)
            FChunks.emplace_back(new T[ChunkSize]); // uninitialised: pages are touched as they fill
        FChunks.back()[FSize & ChunkMask] = value;
        ++FSize;
    }
    T& operator[](size_t i) { return FChunks[i >> ChunkBits][i & ChunkMask]; }
    const T& operator[](size_t i) const { return FChunks[i >> ChunkBits][i & ChunkMask]; }
    T& Back() { return (*this)[FSize - 1]; }
    size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }
    void Clear()
    {
        std::vector<std::unique_ptr<T[]>>().swap(FChunks);
        FSize = 0;
    }
    void Swap(TChunkedArray& other)
    {
        FChunks.swap(other.FChunks);
        std::swap(FSize, other.FSize);
    }
    size_t MemoryUsed() const
    {
        return FChunks.size() * ChunkSize * sizeof(T) + FChunks.capacity() * sizeof(std::unique_ptr<T[]>);
    }

private:
    std::vector<std::unique_ptr<T[]>> FChunks;
    size_t FSize = 0;
};
