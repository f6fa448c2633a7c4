#pragma once

// The C interface of the .lzh archive library (libunlha32.so). The program loads the library
// from its own folder for each listing and each extraction and finds these functions by name.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// An open archive as the listing functions know it; null when the archive could not be opened.
typedef void* UNLHA_HARC;

// One member as the listing delivers it: 1092 bytes, the name as NUL-terminated UTF-16 from
// byte 26. Names that do not fit are never delivered.
typedef struct TUnlhaMemberRecord
{
    uint32_t OriginalSize;   // bytes after extraction
    uint32_t CompressedSize; // bytes stored in the archive
    uint16_t Crc;            // CRC-16 of the extracted bytes
    char Method[6];          // compression method, "-lh5-" style, NUL-terminated
    uint32_t Timestamp;      // seconds since 1970, UTC
    uint16_t Reserved[3];
    char16_t FileName[533]; // stored name with "/" between folder levels
} TUnlhaMemberRecord;

// The largest member the library extracts (1 GiB).
#define UNLHA_MAX_MEMBER_SIZE (((uint64_t)1) << 30)

// Open mode the program passes; any mode opens the archive for listing.
#define UNLHA_MODE_LIST 0x2000

// Results: 0 success; UNLHA_NO_MORE_MEMBERS ends a listing; the others are failures.
#define UNLHA_OK 0
#define UNLHA_NO_MORE_MEMBERS (-1)
#define UNLHA_ERROR_HANDLE 0x8001      // not a handle this library gave out
#define UNLHA_ERROR_ARGUMENT 0x8002    // a null pointer where text or a record is needed
#define UNLHA_ERROR_COMMAND 0x8003     // command line not understood
#define UNLHA_ERROR_ARCHIVE 0x8004     // archive missing, unreadable or damaged
#define UNLHA_ERROR_NOT_FOUND 0x8005   // a named member is not in the archive
#define UNLHA_ERROR_MEMBER_NAME 0x8006 // a member whose name gives no safe file name
#define UNLHA_ERROR_DATA 0x8007        // member data damaged (decoding or checksum)
#define UNLHA_ERROR_TOO_LARGE 0x8008   // member larger than UNLHA_MAX_MEMBER_SIZE
#define UNLHA_ERROR_WRITE 0x8009       // the extracted file could not be written
#define UNLHA_ERROR_EXISTS 0x800A      // target exists and overwriting was not allowed
#define UNLHA_ERROR_NOT_DIRECT 0x800B  // the member cannot be read in pieces; extract it instead

UNLHA_HARC UnlhaOpenArchiveW(void* window, const char16_t* archivePath, uint32_t mode);
int UnlhaFindFirstW(UNLHA_HARC archive, const char16_t* pattern, TUnlhaMemberRecord* record);
int UnlhaFindNextW(UNLHA_HARC archive, TUnlhaMemberRecord* record);
int UnlhaCloseArchive(UNLHA_HARC archive);
// Runs one command: "e [switches] archive folder/ member...". Extracts each named member into
// the folder under the part of its name after the last "/". Switch letters: m and n (quiet;
// the library never shows anything), y (overwrite an existing file). No shell is involved.
int UnlhaW(void* window, const char16_t* commandLine, char16_t* output, uint32_t outputSize);

// A member open for reading its bytes in pieces; null when it could not be opened.
typedef void* UNLHA_HMEMBER;

// Opens the first member named memberName for reading its bytes front to back without a file:
// only a stored or -lh5- to -lh7- member whose header lies where the headers before it say
// (else *result is UNLHA_ERROR_NOT_DIRECT and the member is to be extracted). *size and *crc
// receive its size and stored CRC-16, which the caller checks (UnlhaUpdateCrc16); *result a
// UNLHA_ result code.
UNLHA_HMEMBER UnlhaOpenMemberW(const char16_t* archivePath, const char16_t* memberName, uint64_t* size,
                               uint16_t* crc, int* result);
// Fills buffer with up to size bytes, fewer only at the end of the member; 0 once all of it has
// come; a negated UNLHA_ result code when the data is damaged or the archive unreadable.
int64_t UnlhaReadMember(UNLHA_HMEMBER member, void* buffer, uint64_t size);
int UnlhaCloseMember(UNLHA_HMEMBER member);
// The CRC-16 the archive stores, of size bytes more, carried on from crc (0 for a fresh start).
uint16_t UnlhaUpdateCrc16(uint16_t crc, const void* data, uint64_t size);

typedef UNLHA_HARC (*TUnlhaOpenArchiveW)(void*, const char16_t*, uint32_t);
typedef int (*TUnlhaFindFirstW)(UNLHA_HARC, const char16_t*, TUnlhaMemberRecord*);
typedef int (*TUnlhaFindNextW)(UNLHA_HARC, TUnlhaMemberRecord*);
typedef int (*TUnlhaCloseArchive)(UNLHA_HARC);
typedef int (*TUnlhaW)(void*, const char16_t*, char16_t*, uint32_t);
typedef UNLHA_HMEMBER (*TUnlhaOpenMemberW)(const char16_t*, const char16_t*, uint64_t*, uint16_t*, int*);
typedef int64_t (*TUnlhaReadMember)(UNLHA_HMEMBER, void*, uint64_t);
typedef int (*TUnlhaCloseMember)(UNLHA_HMEMBER);
typedef uint16_t (*TUnlhaUpdateCrc16)(uint16_t, const void*, uint64_t);

#ifdef __cplusplus
}

static_assert(sizeof(TUnlhaMemberRecord) == 1092, "the member record is 1092 bytes");
static_assert(__builtin_offsetof(TUnlhaMemberRecord, FileName) == 26, "member names start at byte 26");
#endif
