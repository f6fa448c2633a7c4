#pragma once

// The decoder of the static-Huffman .lzh methods -lh5- to -lh7- (-lh5- is what archivers write
// by default): table-driven, so that a member of hundreds of megabytes decodes at a few hundred
// megabytes a second, and strict, so that damaged data ends the decoding instead of running
// past the member.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace unlha {

class TLzhDecoder
{
public:
    // Fills a buffer with the next packed bytes; answers how many, 0 at the end of the data.
    using TInput = std::function<std::size_t(unsigned char* buffer, std::size_t size)>;

    // The window of each method in bits: 13 (-lh5-), 15 (-lh6-), 16 (-lh7-); 0 for a method this
    // decoder does not know.
    static int WindowBits(const std::string& method);

    // Decodes `size` bytes of a member packed with a window of windowBits bits, reading at most
    // `packed` bytes from input.
    TLzhDecoder(int windowBits, std::uint64_t size, std::uint64_t packed, TInput input);
    ~TLzhDecoder();
    TLzhDecoder(const TLzhDecoder&) = delete;
    TLzhDecoder& operator=(const TLzhDecoder&) = delete;

    // Up to `size` bytes of the member into buffer, fewer only at its end; 0 once all of it has
    // come; -1 when the data is damaged: a code that is not whole, a symbol out of its range, a
    // match past the member's end, or data that ends early. (A match that reaches back before
    // the member's start takes blanks, which the window starts as.)
    std::ptrdiff_t Read(unsigned char* buffer, std::size_t size);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace unlha
