#include "unlha/LzhDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace unlha {

namespace {

// Symbols of the three code sets: literal bytes and match lengths, the lengths of the code of
// those, and match distances (one more than the window bits at most).
constexpr int CharCodes = 510;  // 256 bytes and lengths 3..256
constexpr int LengthCodes = 19; // code lengths 0..16, and three runs of zeros
constexpr int MostDistanceCodes = 17;
constexpr int MinMatch = 3;
constexpr int LongestCode = 16;

// Packed bytes are read this much at a time.
constexpr std::size_t InputBytes = std::size_t(1) << 20;
// Decoded bytes are handed out this much at a time; a match may run past it by its length.
constexpr std::size_t OutputBytes = std::size_t(1) << 20;
constexpr std::size_t LongestMatch = 256;

// A canonical Huffman code: codes of equal length count up by symbol, shorter codes first.
// Codes of up to TableBits bits are found with one look in Table; longer ones, rare, by
// their length.
template <int TableBits, int Symbols> struct TCode
{
    // Entry: symbol << 5 | code length; Slow for a longer code.
    static constexpr std::uint16_t Slow = 0xFFFF;
    std::array<std::uint16_t, std::size_t(1) << TableBits> Table{};
    std::array<std::uint16_t, LongestCode + 1> Count{};
    std::array<std::uint32_t, LongestCode + 1> First{}; // first code of each length
    std::array<std::uint16_t, LongestCode + 1> Base{};  // index in Sorted of that code's symbol
    std::array<std::uint16_t, Symbols> Sorted{};

    // One symbol and no bits: what a set of one symbol is written as.
    void Single(int symbol) { Table.fill(std::uint16_t(symbol << 5)); }

    // False when the lengths do not make a whole code (oversubscribed or incomplete).
    bool Build(const std::uint8_t* lengths, int count)
    {
        Count.fill(0);
        for (int s = 0; s < count; ++s)
            ++Count[lengths[s]];
        Count[0] = 0;
        std::uint32_t code = 0;
        std::uint16_t index = 0;
        for (int l = 1; l <= LongestCode; ++l) {
            First[l] = code;
            Base[l] = index;
            code = (code + Count[l]) << 1;
            index = std::uint16_t(index + Count[l]);
        }
        // The code is whole when its longest codes end exactly at the top of their range.
        if (code >> 1 != (std::uint32_t(1) << LongestCode))
            return false;
        std::array<std::uint16_t, LongestCode + 1> next = Base;
        std::array<std::uint32_t, LongestCode + 1> nextCode = First;
        Table.fill(Slow);
        for (int s = 0; s < count; ++s) {
            const int l = lengths[s];
            if (l == 0)
                continue;
            Sorted[next[l]++] = std::uint16_t(s);
            const std::uint32_t c = nextCode[l]++;
            if (l <= TableBits) {
                const std::uint32_t from = c << (TableBits - l);
                const std::uint32_t span = std::uint32_t(1) << (TableBits - l);
                std::fill_n(Table.begin() + from, span, std::uint16_t(s << 5 | l));
            }
        }
        return true;
    }
};

} // namespace

struct TLzhDecoder::TState
{
    int DistanceCodes = 14;
    int DistanceCountBits = 4;
    std::uint64_t Size = 0;
    std::uint64_t PackedLeft = 0;
    TInput Input;
    bool Failed = false;

    // Bits: the next Count bits of the data at the top of Bits.
    std::uint64_t Bits = 0;
    int Count = 0;
    std::vector<unsigned char> In;
    std::size_t InAt = 0;
    std::size_t InEnd = 0;
    std::uint64_t Overrun = 0; // zero bytes fed past the end of the data

    // The window and the bytes decoded since it: [0, Window) the last bytes before Pending.
    std::vector<unsigned char> Out;
    std::size_t Window = 0;
    std::size_t OutEnd = 0;  // decoded up to here
    std::size_t OutTaken = 0; // handed out up to here
    std::uint64_t Produced = 0;

    std::uint32_t BlockLeft = 0;
    TCode<12, CharCodes> Chars;
    TCode<8, LengthCodes> Lengths;
    TCode<8, MostDistanceCodes> Distances;

    bool FillInput()
    {
        InAt = 0;
        InEnd = 0;
        if (PackedLeft == 0)
            return false;
        const std::size_t want = std::size_t(std::min<std::uint64_t>(PackedLeft, In.size()));
        const std::size_t got = Input(In.data(), want);
        InEnd = std::min(got, want);
        PackedLeft -= InEnd;
        if (InEnd < want)
            PackedLeft = 0; // the data ends early; what is missing reads as zeros and is caught
        return InEnd > 0;
    }

    // At least 56 bits in Bits, at most 63 (zeros past the end of the data, counted in Overrun).
    void Refill()
    {
        if (InEnd - InAt >= 8) {
            std::uint64_t w;
            std::memcpy(&w, In.data() + InAt, 8);
            w = __builtin_bswap64(w);
            Bits |= w >> Count;
            const int take = (63 - Count) >> 3;
            InAt += std::size_t(take);
            Count += take * 8;
            return;
        }
        while (Count < 56) {
            if (InAt == InEnd && !FillInput()) {
                ++Overrun;
                Count += 8;
                continue;
            }
            Bits |= std::uint64_t(In[InAt++]) << (56 - Count);
            Count += 8;
        }
    }
    std::uint32_t Peek(int n) const { return std::uint32_t(Bits >> (64 - n)); }
    void Skip(int n)
    {
        Bits <<= n;
        Count -= n;
    }
    // n <= 16 bits; the caller makes sure they are there.
    std::uint32_t Take(int n)
    {
        if (n == 0)
            return 0;
        const std::uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    std::uint32_t Get(int n)
    {
        if (Count < 32)
            Refill();
        return Take(n);
    }

    template <int TableBits, int Symbols> int Decode(const TCode<TableBits, Symbols>& code)
    {
        const std::uint16_t e = code.Table[Peek(TableBits)];
        if (e != code.Slow) {
            Skip(e & 31);
            return e >> 5;
        }
        const std::uint32_t v = Peek(LongestCode);
        for (int l = TableBits + 1; l <= LongestCode; ++l) {
            const std::uint32_t c = (v >> (LongestCode - l)) - code.First[l];
            if (c < code.Count[l]) {
                Skip(l);
                return code.Sorted[code.Base[l] + c];
            }
        }
        return -1; // cannot happen with a whole code
    }

    // The lengths of the code-length code, or of the distance code: a count, then each length
    // in three bits, 7 and more as 7 and a run of ones. After the third of the code-length code
    // comes a run of up to three zero lengths.
    template <int Symbols> bool ReadShortLengths(TCode<8, Symbols>& code, int symbols, int countBits, int zerosAfter)
    {
        const std::uint32_t n = Get(countBits);
        if (n == 0) {
            const std::uint32_t only = Get(countBits);
            if (only >= std::uint32_t(symbols))
                return false;
            code.Single(int(only));
            return true;
        }
        if (n > std::uint32_t(symbols))
            return false;
        std::array<std::uint8_t, 32> lengths{};
        int i = 0;
        while (i < int(n)) {
            Refill();
            int l = int(Peek(3));
            if (l == 7) {
                // A run of ones after the three bits adds one each; a zero ends it.
                std::uint32_t rest = Peek(32) << 3;
                while (rest & 0x80000000u) {
                    ++l;
                    rest <<= 1;
                    if (l > LongestCode)
                        return false;
                }
                Skip(l - 3);
            } else {
                Skip(3);
            }
            lengths[std::size_t(i++)] = std::uint8_t(l);
            if (i == zerosAfter) {
                int zeros = int(Get(2));
                while (zeros-- > 0 && i < int(n))
                    lengths[std::size_t(i++)] = 0;
            }
        }
        return code.Build(lengths.data(), symbols);
    }

    bool ReadCharLengths()
    {
        const std::uint32_t n = Get(9);
        if (n == 0) {
            const std::uint32_t only = Get(9);
            if (only >= std::uint32_t(CharCodes))
                return false;
            Chars.Single(int(only));
            return true;
        }
        if (n > std::uint32_t(CharCodes))
            return false;
        std::array<std::uint8_t, CharCodes> lengths{};
        int i = 0;
        while (i < int(n)) {
            Refill();
            const int c = Decode(Lengths);
            if (c < 0)
                return false;
            if (c <= 2) {
                // Runs of zero lengths: one, 3..18, or 20..531.
                const int zeros = c == 0 ? 1 : c == 1 ? int(Take(4)) + 3 : int(Take(9)) + 20;
                if (zeros > int(n) - i)
                    return false;
                i += zeros;
            } else {
                lengths[std::size_t(i++)] = std::uint8_t(c - 2);
            }
        }
        return Chars.Build(lengths.data(), CharCodes);
    }

    bool ReadBlockHead()
    {
        const std::uint32_t codes = Get(16);
        // A count of 0 stands for 65536 codes, as the count wraps.
        BlockLeft = codes == 0 ? 65536 : codes;
        return ReadShortLengths(Lengths, LengthCodes, 5, 3) && ReadCharLengths() &&
               ReadShortLengths(Distances, DistanceCodes, DistanceCountBits, -1);
    }

    // Decodes until OutputBytes more are there or the member is whole.
    bool DecodeSome()
    {
        unsigned char* const out = Out.data();
        std::size_t at = OutEnd;
        const std::size_t stop = Window + OutputBytes;
        const std::uint64_t last = Size - Produced + at; // where the member ends in Out
        const std::size_t end = std::size_t(std::min<std::uint64_t>(stop, last));
        while (at < end) {
            if (BlockLeft == 0) {
                if (!ReadBlockHead())
                    return false;
            }
            --BlockLeft;
            if (Count < 48)
                Refill();
            const int c = Decode(Chars);
            if (c < 0)
                return false;
            if (c < 256) {
                out[at++] = static_cast<unsigned char>(c);
                continue;
            }
            const std::size_t length = std::size_t(c - 256 + MinMatch);
            const int p = Decode(Distances);
            if (p < 0)
                return false;
            const std::size_t distance = (p <= 1 ? std::size_t(p) : (std::size_t(1) << (p - 1)) + Take(p - 1)) + 1;
            if (length > last - at)
                return false; // the member would come out longer than its header says
            // at >= Window always, and the window holds what came before (blanks at the start).
            const unsigned char* from = out + at - distance;
            unsigned char* to = out + at;
            if (distance >= 8) {
                for (std::size_t k = 0; k < length; k += 8)
                    std::memcpy(to + k, from + k, 8);
            } else {
                for (std::size_t k = 0; k < length; ++k)
                    to[k] = from[k];
            }
            at += length;
        }
        Produced += at - OutEnd;
        OutEnd = at;
        // Bits read past the end of the data mean the data was cut short.
        const int buffered = Count / 8;
        return Overrun <= std::uint64_t(buffered);
    }
};

int TLzhDecoder::WindowBits(const std::string& method)
{
    if (method == "-lh5-")
        return 13;
    if (method == "-lh6-")
        return 15;
    if (method == "-lh7-")
        return 16;
    return 0;
}

TLzhDecoder::TLzhDecoder(int windowBits, std::uint64_t size, std::uint64_t packed, TInput input)
    : FState(std::make_unique<TState>())
{
    TState& s = *FState;
    s.DistanceCodes = windowBits + 1;
    s.DistanceCountBits = windowBits + 1 > 14 ? 5 : 4;
    s.Size = size;
    s.PackedLeft = packed;
    s.Input = std::move(input);
    s.In.resize(std::size_t(std::min<std::uint64_t>(packed, InputBytes)) + 8);
    s.Window = std::size_t(1) << windowBits;
    // Room for the window, a round of output and a match that runs past it; 8 more for copies
    // made eight bytes at a time.
    s.Out.assign(s.Window + OutputBytes + LongestMatch + 8, ' ');
    s.OutEnd = s.OutTaken = s.Window;
}

TLzhDecoder::~TLzhDecoder() = default;

std::ptrdiff_t TLzhDecoder::Read(unsigned char* buffer, std::size_t size)
{
    TState& s = *FState;
    if (s.Failed)
        return -1;
    std::size_t got = 0;
    while (got < size) {
        if (s.OutTaken == s.OutEnd) {
            if (s.Produced == s.Size)
                break;
            if (s.OutEnd >= s.Window + OutputBytes) {
                // The window's bytes go to the front for the next round.
                std::memmove(s.Out.data(), s.Out.data() + s.OutEnd - s.Window, s.Window);
                s.OutEnd = s.OutTaken = s.Window;
            }
            if (!s.DecodeSome()) {
                s.Failed = true;
                return -1;
            }
            continue;
        }
        const std::size_t n = std::min(size - got, s.OutEnd - s.OutTaken);
        std::memcpy(buffer + got, s.Out.data() + s.OutTaken, n);
        s.OutTaken += n;
        got += n;
    }
    return std::ptrdiff_t(got);
}

} // namespace unlha
