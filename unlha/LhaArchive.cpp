#include "unlha/LhaArchive.h"

#include "platform/rtl/FolderAt.h"
#include "unlha/LzhDecoder.h"
#include "unlha/Unlha.h"

extern "C" {
#include <lhasa.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <endian.h>
#include <unistd.h>

namespace unlha {

namespace {

// A strict UTF-8 reading: overlong forms, surrogates and values past U+10FFFF make the text
// no UTF-8 at all, so it falls through to Shift_JIS.
bool DecodeUtf8(const std::string& bytes, std::u16string& text)
{
    text.clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        char32_t cp;
        std::size_t extra;
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            extra = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            text.push_back(char16_t(0xD800 + (cp >> 10)));
            text.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            text.push_back(char16_t(cp));
        }
        i += extra + 1;
    }
    return true;
}

bool DecodeShiftJis(const std::string& bytes, std::u16string& text)
{
    text.clear();
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == iconv_t(-1))
        return false;
    std::string in = bytes;
    std::string out(bytes.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == std::size_t(-1) || inLeft != 0)
        return false;
    const std::size_t produced = out.size() - outLeft;
    for (std::size_t k = 0; k + 1 < produced; k += 2)
        text.push_back(
            char16_t(static_cast<unsigned char>(out[k]) | (static_cast<unsigned char>(out[k + 1]) << 8)));
    return true;
}

// The checksum of a level-2 header sits in an extended header of type 0, and the reader hands the
// header on with it blanked (the checksum is taken over the header so): blanked here too, so
// that the stored header compares equal. Archivers write it in every level-2 header.
void BlankHeaderChecksum(std::vector<unsigned char>& header)
{
    if (header.size() < 26 || header[20] != 2)
        return;
    std::size_t at = 24;
    std::size_t size = std::size_t(header[at]) | std::size_t(header[at + 1]) << 8;
    at += 2;
    // Each extended header: its type, its data, and the size of the next one (0 ends the list).
    while (size >= 3 && at + size <= header.size()) {
        if (header[at] == 0 && size >= 5) {
            header[at + 1] = 0;
            header[at + 2] = 0;
        }
        const std::size_t next = at + size - 2;
        size = std::size_t(header[next]) | std::size_t(header[next + 1]) << 8;
        at = next + 2;
    }
}

// One open archive read front to back through the lhasa reader.
class TArchiveReader
{
public:
    explicit TArchiveReader(const std::string& path)
    {
        // Only a regular file: opening a pipe or a device would block or read without end.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return;
        }
        FSize = st.st_size;
        FFile = fdopen(fd, "rb");
        if (FFile == nullptr) {
            close(fd);
            return;
        }
        if (FSize == 1) {
            int first = std::fgetc(FFile);
            FOnlyEndMark = first == 0;
            std::rewind(FFile);
        }
        FStream = lha_input_stream_from_FILE(FFile);
        if (FStream != nullptr)
            FReader = lha_reader_new(FStream);
        if (FReader != nullptr)
            lha_reader_set_dir_policy(FReader, LHA_READER_DIR_PLAIN);
    }
    ~TArchiveReader()
    {
        if (FReader != nullptr)
            lha_reader_free(FReader);
        if (FStream != nullptr)
            lha_input_stream_free(FStream);
        if (FFile != nullptr)
            std::fclose(FFile);
    }
    TArchiveReader(const TArchiveReader&) = delete;
    TArchiveReader& operator=(const TArchiveReader&) = delete;

    bool IsOpen() const { return FReader != nullptr; }
    // An archive without members is the end mark alone.
    bool IsEmptyArchive() const { return FOnlyEndMark; }

    // The next member that is a file, or null at the end or at a damaged header.
    LHAFileHeader* NextFile(std::size_t& headersSeen)
    {
        while (headersSeen < MaxMembers) {
            LHAFileHeader* header = lha_reader_next_file(FReader);
            if (header == nullptr)
                return nullptr;
            ++headersSeen;
            if (lha_reader_current_is_fake(FReader))
                continue;
            // Headers and data follow each other without a gap, so the place of each is known
            // from the ones before. StoredDataAt checks it before anything is read from there.
            FHeaderAt = FNextHeaderAt;
            FNextHeaderAt = FHeaderAt + header->raw_data_len + header->compressed_length;
            if (std::strcmp(header->compress_method, LHA_COMPRESS_TYPE_DIR) == 0 ||
                header->filename == nullptr)
                continue;
            return header;
        }
        return nullptr;
    }

    std::size_t Read(void* buffer, std::size_t size) { return lha_reader_read(FReader, buffer, size); }

    // Where the data of the current member starts in the file, for reading it directly: only
    // when the header the reader decoded is found byte for byte where it should lie, and its
    // data lies inside the file. -1 otherwise (a self-extracting stub before the first header,
    // say), and the member is read through the library's reader.
    off_t DataAt(const LHAFileHeader& header)
    {
        const std::size_t length = header.raw_data_len;
        if (header.raw_data == nullptr || length == 0)
            return -1;
        const std::uint64_t dataAt = FHeaderAt + length;
        if (dataAt > std::uint64_t(FSize) || header.compressed_length > std::uint64_t(FSize) - dataAt)
            return -1;
        std::vector<unsigned char> stored(length);
        if (pread(fileno(FFile), stored.data(), length, off_t(FHeaderAt)) != ssize_t(length))
            return -1;
        BlankHeaderChecksum(stored);
        if (std::memcmp(stored.data(), header.raw_data, length) != 0)
            return -1;
        return off_t(dataAt);
    }
    int Descriptor() const { return fileno(FFile); }

private:
    std::FILE* FFile = nullptr;
    LHAInputStream* FStream = nullptr;
    LHAReader* FReader = nullptr;
    off_t FSize = 0;
    bool FOnlyEndMark = false;
    std::uint64_t FHeaderAt = 0;
    std::uint64_t FNextHeaderAt = 0;
};

TMember MemberOf(const LHAFileHeader& header)
{
    TMember member;
    std::string stored;
    if (header.path != nullptr) {
        stored = header.path;
        if (!stored.empty() && stored.back() != '/')
            stored.push_back('/');
    }
    stored += header.filename;
    member.Name = DecodeStoredName(stored);
    member.Method.assign(header.compress_method,
                         strnlen(header.compress_method, sizeof header.compress_method));
    member.OriginalSize = header.length;
    member.CompressedSize = header.compressed_length;
    member.Crc = header.crc;
    member.Timestamp = header.timestamp;
    return member;
}

// CRC-16 with the reflected polynomial 0xA001, the checksum .lzh archives store. Sixteen tables
// take sixteen bytes a step: table k gives the checksum of a byte followed by k zero bytes, so
// the sixteen lookups of one step are independent of each other. (Eight a step left the
// checksum a third of the time a decoded member took.)
using TCrcTables = std::array<std::array<std::uint16_t, 256>, 16>;
const TCrcTables& CrcTables()
{
    static const TCrcTables tables = [] {
        TCrcTables t{};
        for (unsigned n = 0; n < 256; ++n) {
            std::uint16_t c = std::uint16_t(n);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? std::uint16_t((c >> 1) ^ 0xA001) : std::uint16_t(c >> 1);
            t[0][n] = c;
        }
        for (std::size_t k = 1; k < t.size(); ++k) {
            for (unsigned n = 0; n < 256; ++n)
                t[k][n] = std::uint16_t((t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF]);
        }
        return t;
    }();
    return tables;
}

// Large blocks: a member of a gigabyte is then a thousand reads and writes, not hundreds of
// thousands of calls.
constexpr std::size_t CopyBlock = std::size_t(1) << 20;

bool IsStoredMethod(const char* method)
{
    return std::strcmp(method, "-lh0-") == 0 || std::strcmp(method, "-lz4-") == 0;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Reads up to size bytes at `at` of fd, fewer only at the end of the file; advances at.
std::size_t ReadAt(int fd, unsigned char* to, std::size_t size, off_t& at)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, to + got, size - got, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
        at += n;
    }
    return got;
}

// Writes the current member's data to fd and checks it against the stored size and checksum.
// A stored member is a plain copy, read straight from the archive in large blocks; an -lh5- to
// -lh7- member goes through our own decoder, fed straight from the archive in large blocks too
// (the library's reader takes its bytes a few at a time); any other goes through the library's
// reader. Returns a UNLHA_ result code.
int CopyMemberData(TArchiveReader& reader, const LHAFileHeader& header, int fd)
{
    // No larger than the member needs (one byte more shows a member that decodes longer than
    // its header says), and not cleared: most members are small, and every byte is written
    // before it is read.
    const std::size_t bufferSize = std::size_t(std::min<std::uint64_t>(CopyBlock, std::uint64_t(header.length) + 1));
    const std::unique_ptr<unsigned char[]> bytes(new unsigned char[bufferSize]);
    const std::span<unsigned char> buffer(bytes.get(), bufferSize);
    std::uint16_t crc = 0;
    const int windowBits = TLzhDecoder::WindowBits(header.compress_method);
    const bool stored = IsStoredMethod(header.compress_method) && header.compressed_length == header.length;
    const off_t dataAt = stored || windowBits > 0 ? reader.DataAt(header) : -1;
    if (dataAt >= 0 && windowBits > 0) {
        off_t at = dataAt;
        TLzhDecoder decoder(windowBits, header.length, header.compressed_length,
                            [&reader, &at](unsigned char* to, std::size_t size) {
                                return ReadAt(reader.Descriptor(), to, size, at);
                            });
        for (;;) {
            const std::ptrdiff_t n = decoder.Read(buffer.data(), buffer.size());
            if (n < 0)
                return UNLHA_ERROR_DATA;
            crc = UpdateCrc16(crc, buffer.data(), std::size_t(n));
            if (n > 0 && !WriteAll(fd, buffer.data(), std::size_t(n)))
                return UNLHA_ERROR_WRITE;
            if (std::size_t(n) < buffer.size())
                break;
        }
        return crc == header.crc ? UNLHA_OK : UNLHA_ERROR_DATA;
    }
    if (dataAt >= 0) {
        std::uint64_t left = header.length;
        off_t at = dataAt;
        while (left > 0) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(left, CopyBlock));
            if (ReadAt(reader.Descriptor(), buffer.data(), want, at) < want)
                return UNLHA_ERROR_DATA; // the archive got shorter meanwhile
            crc = UpdateCrc16(crc, buffer.data(), want);
            if (!WriteAll(fd, buffer.data(), want))
                return UNLHA_ERROR_WRITE;
            left -= want;
        }
        return crc == header.crc ? UNLHA_OK : UNLHA_ERROR_DATA;
    }
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t n = reader.Read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        total += n;
        if (total > header.length)
            return UNLHA_ERROR_DATA;
        crc = UpdateCrc16(crc, buffer.data(), n);
        if (!WriteAll(fd, buffer.data(), n))
            return UNLHA_ERROR_WRITE;
    }
    return total == header.length && crc == header.crc ? UNLHA_OK : UNLHA_ERROR_DATA;
}


// The first member named memberName, checked as every extraction checks it. A UNLHA_ code.
int FindMember(TArchiveReader& reader, const std::u16string& memberName, LHAFileHeader*& header)
{
    if (!reader.IsOpen())
        return UNLHA_ERROR_ARCHIVE;
    std::size_t headersSeen = 0;
    header = nullptr;
    while ((header = reader.NextFile(headersSeen)) != nullptr) {
        if (MemberOf(*header).Name == memberName)
            break;
    }
    if (header == nullptr)
        return headersSeen > 0 || reader.IsEmptyArchive() ? UNLHA_ERROR_NOT_FOUND : UNLHA_ERROR_ARCHIVE;
    if (ExtractedFileName(memberName).empty())
        return UNLHA_ERROR_MEMBER_NAME;
    if (header->length > MaxMemberSize)
        return UNLHA_ERROR_TOO_LARGE;
    return UNLHA_OK;
}

} // namespace

struct TMemberStream::TState
{
    std::unique_ptr<TArchiveReader> Reader;
    std::unique_ptr<TLzhDecoder> Decoder;
    std::uint64_t Size = 0;
    std::uint16_t Crc = 0;
    off_t At = 0;            // a stored member: where its bytes not yet read start
    std::uint64_t Left = 0;  // a stored member: its bytes not yet read
    bool Failed = false;
};

TMemberStream::TMemberStream() : FState(std::make_unique<TState>()) {}
TMemberStream::~TMemberStream() = default;

int TMemberStream::Open(const std::string& archivePath, const std::u16string& memberName)
{
    TState& s = *FState;
    s.Reader = std::make_unique<TArchiveReader>(archivePath);
    LHAFileHeader* header = nullptr;
    if (const int found = FindMember(*s.Reader, memberName, header); found != UNLHA_OK)
        return found;
    const int windowBits = TLzhDecoder::WindowBits(header->compress_method);
    const bool stored = IsStoredMethod(header->compress_method) && header->compressed_length == header->length;
    const off_t dataAt = stored || windowBits > 0 ? s.Reader->DataAt(*header) : -1;
    if (dataAt < 0)
        return UNLHA_ERROR_NOT_DIRECT;
    s.Size = header->length;
    s.Crc = header->crc;
    s.At = dataAt;
    s.Left = header->length;
    if (windowBits > 0) {
        TArchiveReader* const reader = s.Reader.get();
        s.Decoder = std::make_unique<TLzhDecoder>(
            windowBits, header->length, header->compressed_length,
            [reader, at = dataAt](unsigned char* to, std::size_t size) mutable {
                return ReadAt(reader->Descriptor(), to, size, at);
            });
    }
    return UNLHA_OK;
}

std::uint64_t TMemberStream::Size() const { return FState->Size; }
std::uint16_t TMemberStream::Crc() const { return FState->Crc; }

std::int64_t TMemberStream::Read(unsigned char* buffer, std::size_t size)
{
    TState& s = *FState;
    if (s.Failed || !s.Reader)
        return -UNLHA_ERROR_DATA;
    if (s.Decoder) {
        const std::ptrdiff_t n = s.Decoder->Read(buffer, size);
        s.Failed = n < 0;
        return n < 0 ? -UNLHA_ERROR_DATA : std::int64_t(n);
    }
    const std::size_t want = std::size_t(std::min<std::uint64_t>(size, s.Left));
    const std::size_t got = ReadAt(s.Reader->Descriptor(), buffer, want, s.At);
    if (got < want) {
        s.Failed = true; // the archive got shorter meanwhile
        return -UNLHA_ERROR_DATA;
    }
    s.Left -= got;
    return std::int64_t(got);
}


std::uint16_t UpdateCrc16(std::uint16_t crc, const unsigned char* data, std::size_t size)
{
    const TCrcTables& t = CrcTables();
    while (size >= 16) {
        std::uint64_t w, v;
        std::memcpy(&w, data, 8);
        std::memcpy(&v, data + 8, 8);
        w = le64toh(w) ^ crc;
        v = le64toh(v);
        crc = std::uint16_t(t[15][w & 0xFF] ^ t[14][(w >> 8) & 0xFF] ^ t[13][(w >> 16) & 0xFF] ^
                            t[12][(w >> 24) & 0xFF] ^ t[11][(w >> 32) & 0xFF] ^ t[10][(w >> 40) & 0xFF] ^
                            t[9][(w >> 48) & 0xFF] ^ t[8][w >> 56] ^ t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^
                            t[5][(v >> 16) & 0xFF] ^ t[4][(v >> 24) & 0xFF] ^ t[3][(v >> 32) & 0xFF] ^
                            t[2][(v >> 40) & 0xFF] ^ t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56]);
        data += 16;
        size -= 16;
    }
    while (size >= 8) {
        std::uint64_t w;
        std::memcpy(&w, data, 8);
        w = le64toh(w) ^ crc;
        crc = std::uint16_t(t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^
                            t[4][(w >> 24) & 0xFF] ^ t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^
                            t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56]);
        data += 8;
        size -= 8;
    }
    for (; size > 0; --size, ++data)
        crc = std::uint16_t((crc >> 8) ^ t[0][(crc ^ *data) & 0xFF]);
    return crc;
}

std::u16string DecodeStoredName(const std::string& bytes)
{
    std::u16string text;
    if (DecodeUtf8(bytes, text) || DecodeShiftJis(bytes, text))
        return text;
    text.clear();
    for (unsigned char b : bytes)
        text.push_back(char16_t(b));
    return text;
}

std::string ToUtf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool ListMembers(const std::string& archivePath, std::vector<TMember>& members)
{
    members.clear();
    TArchiveReader reader(archivePath);
    if (!reader.IsOpen())
        return false;
    std::size_t headersSeen = 0;
    while (LHAFileHeader* header = reader.NextFile(headersSeen))
        members.push_back(MemberOf(*header));
    return headersSeen > 0 || reader.IsEmptyArchive();
}

std::u16string ExtractedFileName(const std::u16string& memberName)
{
    const std::size_t slash = memberName.rfind(u'/');
    std::u16string name = slash == std::u16string::npos ? memberName : memberName.substr(slash + 1);
    if (name.empty() || name == u"." || name == u".." || name.find(u'\0') != std::u16string::npos)
        return std::u16string();
    return name;
}

int ExtractMember(const std::string& archivePath, const std::u16string& memberName, const std::string& folder,
                  bool overwrite)
{
    TArchiveReader reader(archivePath);
    LHAFileHeader* header = nullptr;
    if (const int found = FindMember(reader, memberName, header); found != UNLHA_OK)
        return found;
    const std::u16string fileName = ExtractedFileName(memberName);

    // The folder is opened once and everything after goes through its descriptor: the file is
    // made, named and, when anything fails, removed there, so a folder renamed or swapped for a
    // link meanwhile receives nothing.
    const TDescriptor dir(OpenNamedFolder(folder.c_str()));
    if (!dir.IsOpen())
        return UNLHA_ERROR_WRITE;
    const std::string target = ToUtf8(fileName);

    // The data goes to a fresh private file first and takes its name only once it is whole and
    // its checksum agrees: a damaged member never leaves a half file behind, and a symbolic
    // link planted under the target name is replaced, never written through.
    std::string temp;
    const int fd = CreateFreshFileAt(dir.Get(), ".unlha-", 0600, temp);
    if (fd < 0)
        return UNLHA_ERROR_WRITE;

    int result = CopyMemberData(reader, *header, fd);
    if (close(fd) != 0 && result == UNLHA_OK)
        result = UNLHA_ERROR_WRITE;

    if (result == UNLHA_OK && !RenameAt(dir.Get(), temp.c_str(), dir.Get(), target.c_str(), overwrite))
        result = !overwrite && errno == EEXIST ? UNLHA_ERROR_EXISTS : UNLHA_ERROR_WRITE;
    if (result != UNLHA_OK)
        RemoveFileAt(dir.Get(), temp.c_str());
    return result;
}

bool MatchesPattern(const std::u16string& name, const std::u16string& pattern)
{
    if (pattern.empty() || pattern == u"*.*")
        return true;
    // Iterative match with one back-track point per "*".
    std::size_t n = 0, p = 0, starP = std::u16string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace unlha
