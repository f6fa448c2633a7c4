#include "platform/gfx/Images.h"

#include "platform/gfx/Metafile.h"

#include "platform/rtl/FileUtils.h"
#include "platform/sys/HugePageStretch.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <zlib.h>


#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

QImage::Format QtFormat(TPixelFormat format)
{
    switch (format) {
    case TPixelFormat::pf24bit:
        return QImage::Format_RGB888;
    // 32 bits keep an alpha channel, so icons and keyed PNG pictures draw with their holes.
    case TPixelFormat::pf32bit:
        return QImage::Format_ARGB32_Premultiplied;
    case TPixelFormat::pfDevice:
        break;
    }
    return QImage::Format_RGB32;
}

std::uint32_t Crc32(const QByteArray& bytes)
{
    return std::uint32_t(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

void AppendBigEndian32(QByteArray& out, std::uint32_t v)
{
    out.append(char(v >> 24));
    out.append(char(v >> 16));
    out.append(char(v >> 8));
    out.append(char(v));
}

void AppendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    QByteArray chunk(type, 4);
    chunk.append(data);
    AppendBigEndian32(png, std::uint32_t(data.size()));
    png.append(chunk);
    AppendBigEndian32(png, Crc32(chunk));
}

// PNG's Paeth predictor: of the pixel left (a), above (b) and above left (c), the one nearest
// a + b - c.
inline int Paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

inline unsigned Magnitude(std::uint8_t v)
{
    return unsigned(std::abs(int(std::int8_t(v))));
}

// The four filtered forms of bytes from .. to - 1 of a row, and the sum of magnitudes of each
// (the unfiltered form's too). `row` and `above` start three zero bytes before the row, so the
// pixel left of the first one reads as zeros.
void FilterSpan(const std::uint8_t* row, const std::uint8_t* above, std::size_t from, std::size_t to,
                std::uint8_t* const* forms, std::uint64_t* sums)
{
    for (std::size_t i = from; i < to; ++i) {
        const int x = row[i + 3], a = row[i], b = above[i + 3], c = above[i];
        const std::uint8_t f[4] = {std::uint8_t(x - a), std::uint8_t(x - b), std::uint8_t(x - ((a + b) >> 1)),
                                   std::uint8_t(x - Paeth(a, b, c))};
        sums[0] += Magnitude(std::uint8_t(x));
        for (int k = 0; k < 4; ++k) {
            forms[k][i] = f[k];
            sums[k + 1] += Magnitude(f[k]);
        }
    }
}

#if defined(__SSE2__)
// |v| of 16-bit lanes.
inline __m128i Abs16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// The Paeth predictor of eight 16-bit lanes: a where it is nearest a + b - c, else b, else c
// (ties in that order).
inline __m128i Paeth16(__m128i a, __m128i b, __m128i c)
{
    const __m128i pa = Abs16(_mm_sub_epi16(b, c));
    const __m128i pb = Abs16(_mm_sub_epi16(a, c));
    const __m128i pc = Abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
    // pick a where pa <= pb and pa <= pc; else b where pb <= pc; else c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bc = _mm_or_si128(_mm_and_si128(notB, c), _mm_andnot_si128(notB, b));
    return _mm_or_si128(_mm_and_si128(notA, bc), _mm_andnot_si128(notA, a));
}

// Sum of |byte| of sixteen bytes read as signed, added to `acc` (two 64-bit lanes).
inline __m128i AddMagnitudes(__m128i acc, __m128i v)
{
    const __m128i magnitude = _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v));
    return _mm_add_epi64(acc, _mm_sad_epu8(magnitude, _mm_setzero_si128()));
}

std::uint64_t Lanes(__m128i v)
{
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return lanes[0] + lanes[1];
}
#endif

// libpng's choice of a row filter: the one whose bytes, read as signed, sum to the least
// magnitude (the first of equal ones). Writes the filter's number and the filtered row to
// `out`. `row` and `above` start three zero bytes before the row; `scratch` holds four rows.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t length, std::uint8_t* scratch,
               std::uint8_t* out)
{
    std::uint8_t* const forms[4] = {scratch, scratch + length, scratch + 2 * length, scratch + 3 * length};
    std::uint64_t sums[5] = {0, 0, 0, 0, 0};
    std::size_t done = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, each filter on 16-bit lanes.
    __m128i acc[5] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                      _mm_setzero_si128()};
    const __m128i zero = _mm_setzero_si128();
    for (; done + 16 <= length; done += 16) {
        const auto load = [](const std::uint8_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const __m128i x = load(row + done + 3), a = load(row + done), b = load(above + done + 3),
                      c = load(above + done);
        const __m128i avg =
            _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
        const __m128i paeth = _mm_packus_epi16(
            Paeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero)),
            Paeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero)));
        const __m128i f[4] = {_mm_sub_epi8(x, a), _mm_sub_epi8(x, b), _mm_sub_epi8(x, avg),
                              _mm_sub_epi8(x, paeth)};
        acc[0] = AddMagnitudes(acc[0], x);
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(forms[k] + done), f[k]);
            acc[k + 1] = AddMagnitudes(acc[k + 1], f[k]);
        }
    }
    for (int k = 0; k < 5; ++k)
        sums[k] = Lanes(acc[k]);
#endif
    FilterSpan(row, above, done, length, forms, sums);
    int best = 0;
    for (int f = 1; f < 5; ++f)
        if (sums[f] < sums[best])
            best = f;
    out[0] = std::uint8_t(best);
    std::copy_n(best == 0 ? row + 3 : forms[best - 1], length, out + 1);
}

// Runs fn(0) .. fn(count - 1) on `workers` threads, this one among them, each taking the
// next part not yet taken, and waits for all; false when one of them failed (out of memory).
// Parts that cost unequal work (a page's margins pack far faster than its graph) so spread
// evenly over the threads.
template <class Fn> bool RunParts(int count, int workers, Fn&& fn)
{
    std::vector<char> failed(std::size_t(count), 0);
    std::atomic<int> next{0};
    const auto run = [&fn, &failed, &next, count] {
        for (int i = next++; i < count; i = next++) {
            try {
                fn(i);
            } catch (...) {
                failed[std::size_t(i)] = 1;
            }
        }
    };
    std::vector<std::thread> threads;
    try {
        for (int started = 1; started < std::min(workers, count); ++started)
            threads.emplace_back(run);
    } catch (...) {
        // Fewer threads take the same parts.
    }
    run();
    for (std::thread& t : threads)
        t.join();
    return std::find(failed.begin(), failed.end(), 1) == failed.end();
}

// The rows of an image as 8-bit RGB bytes, one row at a time: a 32-bit RGB picture (what the
// program draws on) is read in place, any other is converted once.
class TRgbRows
{
public:
    explicit TRgbRows(const QImage& image)
        : m_image(image.format() == QImage::Format_RGB32 ? image
                                                         : image.convertToFormat(QImage::Format_RGB888)),
          m_direct(m_image.format() == QImage::Format_RGB888)
    {
    }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    // Writes row y's bytes (3 a pixel) to `target`.
    void Row(int y, std::uint8_t* target) const
    {
        const int width = m_image.width();
        if (m_direct) {
            std::copy_n(m_image.constScanLine(y), 3 * std::size_t(width), target);
            return;
        }
        const auto* pixels = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            target[3 * x] = std::uint8_t(qRed(pixels[x]));
            target[3 * x + 1] = std::uint8_t(qGreen(pixels[x]));
            target[3 * x + 2] = std::uint8_t(qBlue(pixels[x]));
        }
    }

private:
    QImage m_image;
    bool m_direct;
};

constexpr int FilteredRun = 32;

// The working bytes of FilterRows for rows of `length` bytes: a run of filtered rows, the
// filters' forms of a row, and two rows each after three zero bytes.
std::size_t FilterScratchBytes(std::size_t length)
{
    return (length + 1) * FilteredRun + 4 * length + 2 * (length + 3);
}

// Filters rows first .. last - 1 into consecutive filtered rows (filter byte and row bytes),
// handing them on in runs of a few dozen rows: fn(bytes, count). Works in `scratch`, of
// FilterScratchBytes, or in bytes of its own when that is null.
template <class Fn>
void FilterRows(const TRgbRows& rows, int level, int first, int last, std::uint8_t* scratch, Fn&& fn)
{
    const std::size_t length = 3 * std::size_t(rows.Width());
    const std::size_t rowBytes = length + 1;
    constexpr int run = FilteredRun;
    std::vector<std::uint8_t> own;
    if (scratch == nullptr) {
        own.resize(FilterScratchBytes(length));
        scratch = own.data();
    } else {
        std::fill_n(scratch, FilterScratchBytes(length), std::uint8_t(0));
    }
    std::uint8_t* const out = scratch;
    std::uint8_t* const forms = out + rowBytes * run;
    // Two rows, this one and the one above, each after three zero bytes: the filters read the
    // pixel left of the first as zeros. The row above the first is all zeros.
    std::uint8_t* above = forms + 4 * length;
    std::uint8_t* row = above + length + 3;
    if (first > 0)
        rows.Row(first - 1, above + 3);
    int filled = 0;
    for (int y = first; y < last; ++y) {
        rows.Row(y, row + 3);
        std::uint8_t* target = out + std::size_t(filled) * rowBytes;
        if (level == 0) {
            // Without packing, filtering gains nothing: the rows go as they are.
            target[0] = 0;
            std::copy_n(row + 3, length, target + 1);
        } else {
            FilterRow(row, above, length, forms, target);
        }
        std::swap(row, above);
        if (++filled == run || y + 1 == last) {
            fn(out, std::size_t(filled) * rowBytes);
            filled = 0;
        }
    }
}

// The packing state of the parts in flight (some 260 KiB a stream at the usual memory level,
// made anew for every part) and the rows they filter, laid out at once on huge pages, a
// stretch for each thread: from the heap, the threads' first parts faulted them in a small
// page at a time, which on some machines was a fifth of a first picture's packing. What a
// stretch cannot hold takes the heap's; without the room everything does.
class TStreamRoom
{
public:
    struct TStretch
    {
        char* Begin = nullptr;
        char* Next = nullptr;
        char* End = nullptr;
    };

    // `stretches` of the stream's state and `working` bytes more each.
    TStreamRoom(int stretches, std::size_t working)
    {
        constexpr std::size_t HugePage = THugePageStretch::HugePage;
        const std::size_t stretchBytes = (StateBytes + working + 63) / 64 * 64;
        const std::size_t bytes = stretchBytes * std::size_t(std::max(stretches, 0));
        if (bytes == 0 || g_streamRoomOff)
            return;
        m_room = THugePageStretch((bytes + HugePage - 1) / HugePage * HugePage);
        char* at = m_room.Data();
        if (at == nullptr)
            return;
        m_stretches.resize(std::size_t(stretches));
        for (TStretch& stretch : m_stretches) {
            stretch.Begin = at;
            stretch.End = at + stretchBytes;
            at += stretchBytes;
            m_free.push_back(&stretch);
        }
    }
    TStreamRoom(const TStreamRoom&) = delete;
    TStreamRoom& operator=(const TStreamRoom&) = delete;

    // A stretch for one stream, handed out from its start; null when none is free.
    TStretch* Take()
    {
        std::lock_guard lock(m_mutex);
        if (m_free.empty())
            return nullptr;
        TStretch* stretch = m_free.back();
        m_free.pop_back();
        stretch->Next = stretch->Begin;
        return stretch;
    }
    void Give(TStretch* stretch)
    {
        if (stretch == nullptr)
            return;
        std::lock_guard lock(m_mutex);
        m_free.push_back(stretch);
    }

    // The next `bytes` of a stretch; null when it has not that many left.
    static void* Carve(TStretch& stretch, std::size_t bytes)
    {
        bytes = (bytes + 63) / 64 * 64;
        if (std::size_t(stretch.End - stretch.Next) < bytes)
            return nullptr;
        char* p = stretch.Next;
        stretch.Next += bytes;
        return p;
    }

    // zlib's allocation through a stretch (its opaque pointer); the heap's beyond it.
    static voidpf Allocate(voidpf opaque, uInt items, uInt size)
    {
        if (void* p = Carve(*static_cast<TStretch*>(opaque), std::size_t(items) * size))
            return p;
        return std::malloc(std::size_t(items) * size);
    }
    static void Free(voidpf opaque, voidpf p)
    {
        const auto* stretch = static_cast<TStretch*>(opaque);
        const auto* c = static_cast<const char*>(p);
        if (c < stretch->Begin || c >= stretch->End)
            std::free(p);
    }

    // For the tests, which pack with the heap's room as well.
    static void TurnOff(bool off) { g_streamRoomOff = off; }

private:
    // A stream at the usual memory level holds its window, two hash chains and its pending
    // bytes, 64 KiB each, and its state.
    static constexpr std::size_t StateBytes = std::size_t(288) << 10;
    static inline bool g_streamRoomOff = false;
    THugePageStretch m_room;
    std::vector<TStretch> m_stretches;
    std::mutex m_mutex;
    std::vector<TStretch*> m_free;
};

// The image data of an 8-bit RGB image: the filtered rows as one zlib stream at `level`. A
// big image is filtered and deflated in parts on several cores, each streaming its rows
// through a small buffer; each part starts with the 32 KB before it as its dictionary and
// ends on a byte boundary (a sync flush), so the parts joined are one stream, as one deflate
// would give it apart from where blocks end.
bool DeflateRows(const QImage& image, int level, QByteArray& stream)
{
    const TRgbRows rows(image);
    const int height = rows.Height();
    const std::size_t rowBytes = 1 + 3 * std::size_t(rows.Width());
    const std::size_t total = rowBytes * std::size_t(height);
    // A part is worth a thread of its own from about half a megabyte at the usual levels. The
    // highest levels (7 to 9, the program's default 9 among them) search their matches several
    // times longer a byte, so there a quarter of that is worth one, on up to eight cores; and
    // there the picture is cut into parts of that size, more than the threads, which take the
    // next one as they finish: a graph's dense lines cost many times what its white does, and
    // parts of equal rows kept the other threads waiting for the part with the most lines.
    const bool searching = level >= 7;
    const std::size_t partBytes = searching ? 128 * 1024 : 512 * 1024;
    const int mostThreads = searching ? 8 : 4;
    constexpr std::size_t window = 32768;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int workers = std::min(cores, mostThreads);
    // Every part has a row at least (a short picture of very long rows is one part).
    const std::size_t mostParts = searching ? 256 : std::size_t(workers);
    const int parts = std::min(height, int(std::clamp<std::size_t>(total / partBytes, 1, mostParts)));
    std::vector<int> firstRow(std::size_t(parts) + 1);
    for (int i = 0; i <= parts; ++i)
        firstRow[std::size_t(i)] = int(std::int64_t(height) * i / parts);

    std::vector<QByteArray> packed(static_cast<std::size_t>(parts));
    std::vector<uLong> sums(static_cast<std::size_t>(parts));
    std::vector<char> ok(std::size_t(parts), 0);
    const std::size_t scratchBytes = FilterScratchBytes(rowBytes - 1);
    TStreamRoom room(std::min(workers, parts), scratchBytes + window + rowBytes);
    const bool ran = RunParts(parts, workers, [&](int part) {
        const int first = firstRow[std::size_t(part)], last = firstRow[std::size_t(part) + 1];
        const bool final = part + 1 == parts;
        z_stream z{};
        TStreamRoom::TStretch* const stretch = room.Take();
        const auto giveBack = qScopeGuard([&] { room.Give(stretch); });
        if (stretch != nullptr) {
            z.zalloc = TStreamRoom::Allocate;
            z.zfree = TStreamRoom::Free;
            z.opaque = stretch;
        }
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;
        // The stream's state goes on every way out (before its stretch goes back).
        const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&z, deflateEnd);
        // The filters' working bytes after the stream's state, in its stretch where it holds them.
        std::uint8_t* const scratch =
            stretch != nullptr ? static_cast<std::uint8_t*>(TStreamRoom::Carve(*stretch, scratchBytes)) : nullptr;
        if (first > 0) {
            // The filtered rows just before the part, as the part before gives them.
            const int before =
                int(std::min<std::size_t>(std::size_t(first), (window + rowBytes - 1) / rowBytes));
            const std::size_t tailBytes = std::size_t(before) * rowBytes;
            std::vector<std::uint8_t> ownTail;
            auto* tail = stretch != nullptr ? static_cast<std::uint8_t*>(TStreamRoom::Carve(*stretch, tailBytes))
                                            : nullptr;
            if (tail == nullptr) {
                ownTail.resize(tailBytes);
                tail = ownTail.data();
            }
            std::size_t filled = 0;
            FilterRows(rows, level, first - before, first, scratch, [&](const std::uint8_t* bytes, std::size_t n) {
                std::copy_n(bytes, n, tail + filled);
                filled += n;
            });
            const std::size_t n = std::min(window, filled);
            deflateSetDictionary(&z, tail + filled - n, uInt(n));
        }
        QByteArray& out = packed[std::size_t(part)];
        out.resize(qsizetype(deflateBound(&z, uLong(std::size_t(last - first) * rowBytes)) + 64));
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        uLong sum = adler32(0, nullptr, 0);
        bool good = true;
        std::size_t fed = 0;
        const std::size_t partTotal = std::size_t(last - first) * rowBytes;
        FilterRows(rows, level, first, last, scratch, [&](const std::uint8_t* bytes, std::size_t n) {
            sum = adler32(sum, bytes, uInt(n));
            fed += n;
            z.next_in = const_cast<Bytef*>(bytes);
            z.avail_in = uInt(n);
            const bool end = fed == partTotal;
            const int result = deflate(&z, !end ? Z_NO_FLUSH : final ? Z_FINISH : Z_SYNC_FLUSH);
            good = good && z.avail_in == 0 && (end && final ? result == Z_STREAM_END : result == Z_OK);
        });
        out.resize(qsizetype(z.total_out));
        sums[std::size_t(part)] = sum;
        ok[std::size_t(part)] = good && fed == partTotal;
    });
    if (!ran || std::find(ok.begin(), ok.end(), 0) != ok.end())
        return false;

    // The zlib header: deflate with a 32 KB window, the level's class, no dictionary.
    const int levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78;
    int flg = levelClass << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    stream.clear();
    stream.append(char(cmf));
    stream.append(char(flg));
    uLong sum = sums[0];
    for (int i = 0; i < parts; ++i) {
        stream.append(packed[std::size_t(i)]);
        if (i > 0) {
            const std::size_t length =
                std::size_t(firstRow[std::size_t(i) + 1] - firstRow[std::size_t(i)]) * rowBytes;
            sum = adler32_combine(sum, sums[std::size_t(i)], z_off_t(length));
        }
    }
    AppendBigEndian32(stream, std::uint32_t(sum));
    return true;
}

} // namespace

namespace {

// The memory of the last page pictures given up, kept for the next ones of the same size. A
// watched file redraws its page every second; mapping a page's memory afresh each time, having
// the system clear its huge pages and unmapping them again (every core the program ran on told
// to forget them) cost more processor time than drawing the new rows. Only a few pictures of
// the view's size are kept: a large export gives its memory back at once.
class TKeptStretches
{
public:
    static constexpr std::size_t MostKept = 2;
    static constexpr std::size_t MostBytes = std::size_t(32) << 20;

    // A kept stretch of exactly `bytes`, or none.
    std::unique_ptr<THugePageStretch> Take(std::size_t bytes)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto at = m_kept.begin(); at != m_kept.end(); ++at)
            if ((*at)->Size() == bytes) {
                std::unique_ptr<THugePageStretch> taken = std::move(*at);
                m_kept.erase(at);
                return taken;
            }
        return nullptr;
    }
    // Keeps `stretch`, giving back the oldest kept one where there are enough already.
    void Keep(std::unique_ptr<THugePageStretch> stretch)
    {
        if (stretch->Size() > MostBytes)
            return;
        std::unique_ptr<THugePageStretch> gone;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_kept.size() == MostKept) {
                gone = std::move(m_kept.front());
                m_kept.erase(m_kept.begin());
            }
            m_kept.push_back(std::move(stretch));
        }
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<THugePageStretch>> m_kept;
};

TKeptStretches& KeptStretches()
{
    // Never destroyed: a picture may be given up by a static at the program's end.
    static auto* kept = new TKeptStretches;
    return *kept;
}

// A picture's own memory mapping, given up with the picture: kept for the next one.
void UnmapPicture(void* info)
{
    KeptStretches().Keep(std::unique_ptr<THugePageStretch>(static_cast<THugePageStretch*>(info)));
}

} // namespace

void SetPackingRoomOff(bool off)
{
    TStreamRoom::TurnOff(off);
}

QImage NewPagePicture(QSize size)
{
    constexpr std::size_t HugePage = THugePageStretch::HugePage;
    QImage picture;
    const std::size_t rowBytes = 4 * std::size_t(std::max(size.width(), 0));
    const std::size_t bytes = rowBytes * std::size_t(std::max(size.height(), 0));
    if (bytes >= HugePage / 2) {
        const std::size_t stretchBytes = (bytes + HugePage - 1) / HugePage * HugePage;
        THugePageStretch* stretch = KeptStretches().Take(stretchBytes).release();
        if (stretch == nullptr)
            stretch = new (std::nothrow) THugePageStretch(stretchBytes);
        if (stretch != nullptr && stretch->Data() != nullptr)
            picture = QImage(reinterpret_cast<uchar*>(stretch->Data()), size.width(), size.height(),
                             qsizetype(rowBytes), QImage::Format_RGB32, UnmapPicture, stretch);
        if (picture.isNull())
            delete stretch;
    }
    if (picture.isNull()) {
        picture = QImage(size, QImage::Format_RGB32);
        if (!picture.isNull())
            picture.fill(Qt::white);
        return picture;
    }
    // The first write to a huge page has the system clear it first, which costs more than the
    // white written after: the page is whitened in as many bands of rows as it spans huge
    // pages (up to four), each band by a thread of its own.
    const int parts = int(std::clamp<std::size_t>((bytes + HugePage - 1) / HugePage, 1, 4));
    uchar* bits = picture.bits();
    const int height = picture.height();
    const bool filled = RunParts(parts, parts, [&](int part) {
        const int first = int(std::int64_t(height) * part / parts);
        const int last = int(std::int64_t(height) * (part + 1) / parts);
        std::fill_n(reinterpret_cast<quint32*>(bits + qsizetype(first) * qsizetype(rowBytes)),
                    std::size_t(last - first) * (rowBytes / 4), quint32(0xffffffff));
    });
    if (!filled)
        picture.fill(Qt::white);
    return picture;
}

TBitmap::TBitmap() : m_device(std::make_unique<TPainterDevice>(&m_image, TColorScheme::Page)), m_canvas(m_device.get()) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : TBitmap()
{
    m_format = format;
    SetSize(width, height);
}

TBitmap::~TBitmap()
{
    m_device->End();
}

void TBitmap::Rebuild(QImage image)
{
    // The device draws on m_image itself, so the canvas and its tools carry on with the new
    // pixels; only an open painter has to be closed first.
    m_device->End();
    m_image = std::move(image);
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == m_image.width() && height == m_image.height())
        return;
    m_device->End();
    QImage resized;
    // A size read from a file could ask for any amount of memory; past the cap the bitmap stays
    // empty, as after any failed allocation.
    constexpr std::int64_t MaxPixels = std::int64_t(1) << 28;
    if (width > 0 && height > 0 && std::int64_t(width) * height <= MaxPixels) {
        resized = QImage(width, height, QtFormat(m_format));
        if (!resized.isNull()) {
            resized.fill(Qt::white);
            if (!m_image.isNull()) {
                QPainter p(&resized);
                p.drawImage(0, 0, m_image);
            }
        }
    }
    Rebuild(resized);
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == m_format)
        return;
    m_format = format;
    m_device->End();
    if (!m_image.isNull())
        Rebuild(m_image.convertToFormat(QtFormat(format)));
}

const QImage& TBitmap::Image()
{
    m_device->End();
    return m_image;
}

void TBitmap::Assign(const QImage& image)
{
    m_device->End();
    Rebuild(image.isNull() ? QImage() : image.convertToFormat(QtFormat(m_format)));
}

bool TBitmap::DrawOn(TCanvas& canvas, const TRect& rect) const
{
    if (m_image.isNull())
        return false;
    // Our own canvas may still have a painter open on these pixels; what it drew is already in
    // the buffer, so reading it here is safe.
    return canvas.DrawImage(rect, m_image, Bounds(0, 0, m_image.width(), m_image.height()));
}

bool TBitmap::LoadFromFile(const QString& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return false;
    QImageReader reader(&file);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    Assign(image);
    return !m_image.isNull();
}

namespace {

bool EncodeFailed(QString* error, const QString& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

} // namespace

bool TBitmap::SaveToFile(const QString& path, QString* error)
{
    const QImage& image = Image();
    if (image.isNull())
        return EncodeFailed(error, QStringLiteral("The picture is empty."));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return EncodeFailed(error, writer.errorString());
    return SaveFileBytes(path, bytes, error);
}

bool TPicture::LoadFromFile(const QString& path)
{
    m_graphic.reset();
    const QString ext = QFileInfo(path).suffix().toLower();
    QByteArray format;
    if (ext == QLatin1String("bmp"))
        format = "bmp";
    else if (ext == QLatin1String("ico"))
        format = "ico";
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        format = "jpeg";
    else if (ext == QLatin1String("png"))
        format = "png";
    else if (ext == QLatin1String("emf") || ext == QLatin1String("wmf")) {
        auto metafile = std::make_unique<TMetafile>();
        if (!metafile->LoadFromFile(path))
            return false;
        m_graphic = std::move(metafile);
        return true;
    } else
        return false;
    QFile file;
    if (!OpenRegularFile(file, path))
        return false;
    QImageReader reader(&file, format);
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    auto bitmap = std::make_unique<TBitmap>();
    if (image.hasAlphaChannel())
        bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    bitmap->Assign(image);
    if (bitmap->Empty())
        return false;
    m_graphic = std::move(bitmap);
    return true;
}

bool SaveJpegFile(const QImage& image, const QString& path, int quality, QString* error)
{
    if (image.isNull())
        return EncodeFailed(error, QStringLiteral("The picture is empty."));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return EncodeFailed(error, writer.errorString());
    return SaveFileBytes(path, bytes, error);
}

bool SavePngFile(const QImage& image, const QString& path, int compressionLevel,
                 std::optional<TColor> transparentColor, QString* error)
{
    if (image.isNull())
        return EncodeFailed(error, QStringLiteral("The picture is empty."));
    const int level = std::clamp(compressionLevel, 0, 9);
    QByteArray stream;
    if (!DeflateRows(image, level, stream))
        return EncodeFailed(error, QStringLiteral("The picture cannot be compressed."));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    AppendBigEndian32(header, std::uint32_t(image.width()));
    AppendBigEndian32(header, std::uint32_t(image.height()));
    // 8 bits a channel, RGB, deflate, adaptive filters, not interlaced.
    header.append("\x08\x02\x00\x00\x00", 5);
    AppendChunk(png, "IHDR", header);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray density;
        AppendBigEndian32(density, std::uint32_t(image.dotsPerMeterX()));
        AppendBigEndian32(density, std::uint32_t(image.dotsPerMeterY()));
        density.append(char(1)); // per metre
        AppendChunk(png, "pHYs", density);
    }
    if (transparentColor) {
        // A colour key: the pixels of exactly this colour are transparent.
        QByteArray key;
        const TColor rgbKey = ColorToRGB(*transparentColor, TColorScheme::Page);
        for (int channel : {GetRValue(rgbKey), GetGValue(rgbKey), GetBValue(rgbKey)}) {
            key.append(char(0));
            key.append(char(channel));
        }
        AppendChunk(png, "tRNS", key);
    }
    constexpr qsizetype chunkBytes = 1 << 16;
    for (qsizetype at = 0; at < stream.size(); at += chunkBytes)
        AppendChunk(png, "IDAT", stream.mid(at, chunkBytes));
    AppendChunk(png, "IEND", QByteArray());
    return SaveFileBytes(path, png, error);
}
