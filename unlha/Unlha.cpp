/*
 * Puts a plain C surface over the library's C++ archive code, with opaque pointers as handles. A
 * listing opens an archive, which reads its members into memory, then walks them by find-first and
 * find-next until none is left and closes the handle. A second family opens one member, reads it
 * in pieces and closes it, while the command entry point extracts named members without a handle.
 * Both kinds of handle are entered in sets of live pointers guarded by one shared mutex, and a
 * handle is looked up there before it is followed.
 */
#include "unlha/Unlha.h"

#include "unlha/CommandLine.h"
#include "unlha/LhaArchive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#define UNLHA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One archive opened for listing: its members read at open, handed out one by one.
struct TOpenArchive
{
    // Find-first sets Pattern and puts Next back to 0; Next is the index of the first member not
    // yet looked at.
    std::vector<unlha::TMember> Members;
    std::u16string Pattern;
    std::size_t Next = 0;
};

// Handles this library gave out and has not closed yet. A handle the caller made up, or one
// already closed, is answered with an error instead of being followed.
std::mutex HandleLock;
std::set<TOpenArchive*> LiveHandles;

// The caller must hold HandleLock. The pointer serves just as a search key until the set confirms
// it, so a stale or invented handle is not dereferenced.
TOpenArchive* Live(UNLHA_HARC handle)
{
    auto* archive = static_cast<TOpenArchive*>(handle);
    return LiveHandles.count(archive) != 0 ? archive : nullptr;
}

std::u16string TextOf(const char16_t* text)
{
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// The name is copied without a length check: the caller must have made sure that it is shorter
// than FileName.
void Fill(TUnlhaMemberRecord& record, const unlha::TMember& member)
{
    // The zeros also supply the NUL after the name and after the method, and clear the reserved
    // fields.
    std::memset(&record, 0, sizeof record);
    // Sizes that need more than 32 bits are held at the largest value instead of wrapping: 5 GiB
    // is delivered as 4294967295, where a bare cast would give 1 GiB.
    record.OriginalSize =
        member.OriginalSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(member.OriginalSize);
    record.CompressedSize =
        member.CompressedSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(member.CompressedSize);
    record.Crc = member.Crc;
    // At most five of the six bytes are written, which keeps the last one as the terminator.
    std::memcpy(record.Method, member.Method.data(), std::min<std::size_t>(member.Method.size(), 5));
    record.Timestamp = member.Timestamp;
    std::memcpy(record.FileName, member.Name.data(), member.Name.size() * sizeof(char16_t));
}

// The next member that matches the pattern and whose name fits the record with its NUL; a
// longer name could only be delivered cut, and a cut name would find no member again.
int Deliver(TOpenArchive& archive, TUnlhaMemberRecord* record)
{
    // FileName holds 533 units, so a name of 532 still fits with its NUL and one of 533 is passed
    // over.
    constexpr std::size_t capacity = sizeof record->FileName / sizeof(char16_t);
    while (archive.Next < archive.Members.size()) {
        // Next moves on before the tests, so a member passed over is not tried again and the
        // following call resumes after the one delivered.
        const unlha::TMember& member = archive.Members[archive.Next++];
        if (member.Name.size() >= capacity || !unlha::MatchesPattern(member.Name, archive.Pattern))
            continue;
        Fill(*record, member);
        return UNLHA_OK;
    }
    return UNLHA_NO_MORE_MEMBERS;
}

} // namespace

UNLHA_EXPORT UNLHA_HARC UnlhaOpenArchiveW(void* /*window*/, const char16_t* archivePath, uint32_t /*mode*/)
{
    if (archivePath == nullptr || archivePath[0] == 0)
        return nullptr;
    auto archive = std::make_unique<TOpenArchive>();
    // The archive is read before the lock is taken, so a slow listing does not hold up calls on
    // other handles.
    if (!unlha::ListMembers(unlha::ToUtf8(archivePath), archive->Members))
        return nullptr;
    std::lock_guard<std::mutex> lock(HandleLock);
    // Ownership is given up only after the insert; should that throw, the unique_ptr still frees
    // the archive.
    LiveHandles.insert(archive.get());
    return archive.release();
}

UNLHA_EXPORT int UnlhaFindFirstW(UNLHA_HARC handle, const char16_t* pattern, TUnlhaMemberRecord* record)
{
    // The lock stays held through Deliver, so a close on another thread cannot free the archive
    // meanwhile.
    std::lock_guard<std::mutex> lock(HandleLock);
    TOpenArchive* archive = Live(handle);
    if (archive == nullptr)
        return UNLHA_ERROR_HANDLE;
    if (record == nullptr)
        return UNLHA_ERROR_ARGUMENT;
    archive->Pattern = TextOf(pattern);
    archive->Next = 0;
    return Deliver(*archive, record);
}

UNLHA_EXPORT int UnlhaFindNextW(UNLHA_HARC handle, TUnlhaMemberRecord* record)
{
    std::lock_guard<std::mutex> lock(HandleLock);
    TOpenArchive* archive = Live(handle);
    if (archive == nullptr)
        return UNLHA_ERROR_HANDLE;
    if (record == nullptr)
        return UNLHA_ERROR_ARGUMENT;
    return Deliver(*archive, record);
}

UNLHA_EXPORT int UnlhaCloseArchive(UNLHA_HARC handle)
{
    TOpenArchive* archive;
    {
        std::lock_guard<std::mutex> lock(HandleLock);
        archive = Live(handle);
        if (archive == nullptr)
            return UNLHA_ERROR_HANDLE;
        // Taken out of the set under the lock, the handle is dead to other calls before its memory
        // goes; a second close gets UNLHA_ERROR_HANDLE.
        LiveHandles.erase(archive);
    }
    delete archive;
    return UNLHA_OK;
}

UNLHA_EXPORT int UnlhaW(void* /*window*/, const char16_t* commandLine, char16_t* output, uint32_t outputSize)
{
    if (output != nullptr && outputSize > 0)
        output[0] = 0;
    if (commandLine == nullptr)
        return UNLHA_ERROR_ARGUMENT;
    unlha::TCommand command;
    if (!unlha::ParseCommand(commandLine, command))
        return UNLHA_ERROR_COMMAND;
    const std::string archive = unlha::ToUtf8(command.Archive);
    const std::string folder = unlha::ToUtf8(command.Folder);
    // Members are extracted in command order and the first failure ends the run; those extracted
    // before it are not undone.
    for (const std::u16string& member : command.Members) {
        const int result = unlha::ExtractMember(archive, member, folder, command.Overwrite);
        if (result != UNLHA_OK)
            return result;
    }
    return UNLHA_OK;
}

namespace {

// Members open for reading in pieces, checked like the archive handles.
std::set<unlha::TMemberStream*> LiveMembers;

// The caller must hold HandleLock, as for Live. The set is separate from that of the archives, so
// an open archive's handle is not accepted here.
unlha::TMemberStream* LiveMember(UNLHA_HMEMBER handle)
{
    auto* member = static_cast<unlha::TMemberStream*>(handle);
    return LiveMembers.count(member) != 0 ? member : nullptr;
}

} // namespace

UNLHA_EXPORT UNLHA_HMEMBER UnlhaOpenMemberW(const char16_t* archivePath, const char16_t* memberName, uint64_t* size,
                                            uint16_t* crc, int* result)
{
    int ignored = 0;
    // The result pointer is optional; without it the code goes to a local, so the paths below need
    // no null check.
    int& code = result != nullptr ? *result : ignored;
    if (archivePath == nullptr || memberName == nullptr || size == nullptr || crc == nullptr) {
        code = UNLHA_ERROR_ARGUMENT;
        return nullptr;
    }
    auto member = std::make_unique<unlha::TMemberStream>();
    code = member->Open(unlha::ToUtf8(archivePath), memberName);
    // On failure the unique_ptr frees the stream, and size and crc keep the values the caller had
    // in them.
    if (code != UNLHA_OK)
        return nullptr;
    *size = member->Size();
    *crc = member->Crc();
    std::lock_guard<std::mutex> lock(HandleLock);
    LiveMembers.insert(member.get());
    return member.release();
}

UNLHA_EXPORT int64_t UnlhaReadMember(UNLHA_HMEMBER handle, void* buffer, uint64_t size)
{
    unlha::TMemberStream* member;
    {
        std::lock_guard<std::mutex> lock(HandleLock);
        member = LiveMember(handle);
    }
    // Error codes are positive constants, so they are negated here to stay apart from byte counts.
    if (member == nullptr)
        return -UNLHA_ERROR_HANDLE;
    if (buffer == nullptr && size > 0)
        return -UNLHA_ERROR_ARGUMENT;
    // One member is read by one thread at a time; only the handle check is shared.
    return member->Read(static_cast<unsigned char*>(buffer), std::size_t(std::min<uint64_t>(size, SIZE_MAX)));
}

UNLHA_EXPORT int UnlhaCloseMember(UNLHA_HMEMBER handle)
{
    unlha::TMemberStream* member;
    {
        std::lock_guard<std::mutex> lock(HandleLock);
        member = LiveMember(handle);
        if (member == nullptr)
            return UNLHA_ERROR_HANDLE;
        LiveMembers.erase(member);
    }
    delete member;
    return UNLHA_OK;
}

UNLHA_EXPORT uint16_t UnlhaUpdateCrc16(uint16_t crc, const void* data, uint64_t size)
{
    return unlha::UpdateCrc16(crc, static_cast<const unsigned char*>(data), std::size_t(size));
}
