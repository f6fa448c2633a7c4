#pragma once

// The archive work behind the library's C interface: reading the member list of an .lzh file
// and extracting members, both bounded so that no archive can make the library run away.

#include "unlha/Unlha.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace unlha {

// Listing stops after this many members; an archive claiming more is not a data archive.
constexpr std::size_t MaxMembers = 100000;
// Members larger than this are not extracted.
constexpr std::uint64_t MaxMemberSize = UNLHA_MAX_MEMBER_SIZE;

struct TMember
{
    std::u16string Name; // folder levels joined by "/"
    std::string Method;
    std::uint64_t OriginalSize = 0;
    std::uint64_t CompressedSize = 0;
    std::uint16_t Crc = 0;
    std::uint32_t Timestamp = 0;
};

// The names stored in archives are bytes in whatever code the archiver used: UTF-8 when they
// form valid UTF-8, else Shift_JIS (the code of most .lzh archives), else one character per
// byte. Listing and extraction decode alike, so a listed name finds its member again.
std::u16string DecodeStoredName(const std::string& bytes);

// Reads the member list of an archive. Directories and symbolic links are not members a
// reader can open and are left out. False when the file is missing or not an .lzh archive; a
// list that breaks off at a damaged header keeps the members before it.
bool ListMembers(const std::string& archivePath, std::vector<TMember>& members);

// The file name a member is extracted under: the part of its name after the last "/".
// Empty when that part is no safe name inside a folder ("", "." or "..").
std::u16string ExtractedFileName(const std::u16string& memberName);

// Extracts the first member whose name equals memberName into folder (which must exist) under
// ExtractedFileName. The data is checked against the stored checksum before the file appears;
// an existing file of that name is replaced only when overwrite is set. Returns a UNLHA_
// result code.
int ExtractMember(const std::string& archivePath, const std::u16string& memberName, const std::string& folder,
                  bool overwrite);

// The bytes of one member read front to back into memory, straight from the archive: a stored
// member copied in large reads, an -lh5- to -lh7- member decoded from large reads. The checksum
// is left to the caller (Crc is the stored one), who may take it on another thread.
class TMemberStream
{
public:
    TMemberStream();
    ~TMemberStream();
    TMemberStream(const TMemberStream&) = delete;
    TMemberStream& operator=(const TMemberStream&) = delete;

    // A UNLHA_ result code: UNLHA_ERROR_NOT_DIRECT for a member that is to be extracted instead
    // (another method, a header not found where it should lie).
    int Open(const std::string& archivePath, const std::u16string& memberName);
    std::uint64_t Size() const;
    std::uint16_t Crc() const;
    // Up to size bytes, fewer only at the end; 0 once all has come; a negated UNLHA_ code when
    // the data is damaged or the archive got shorter.
    std::int64_t Read(unsigned char* buffer, std::size_t size);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Simple wildcard match of a whole name: "*" any run, "?" one character; "*.*" and an empty
// pattern match every name.
bool MatchesPattern(const std::u16string& name, const std::u16string& pattern);

// CRC-16 (reflected polynomial 0xA001, the checksum .lzh archives store) of size bytes, carried
// on from crc (0 for a fresh start).
std::uint16_t UpdateCrc16(std::uint16_t crc, const unsigned char* data, std::size_t size);

// UTF-16 to UTF-8 for file system paths; invalid surrogates become U+FFFD.
std::string ToUtf8(const std::u16string& text);

} // namespace unlha
