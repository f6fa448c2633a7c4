#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// File queries that must not hang the caller on a dead network path: each runs on a short-lived
// worker thread and the caller waits at most a given time.

// The answer of a query that has not answered (yet).
constexpr int kFileQueryNoAnswer = -10;

enum TFileQueryMode : int {
    fqFileDate = 0,     // packed local last-write time, -1 when not an existing file
    fqFileExists = 1,   // 1 when an existing file, else 0
    fqFolderExists = 2, // 1 when an existing folder, else 0
};

// The packed local last-write time of a file (links followed); -1 when it is not an existing
// file.
std::int32_t FileDateOf(const QString& path);

// The query a worker runs; tests replace it (for example by one that sleeps) to stand in for a
// file system that does not answer. Each worker keeps the query it was started with.
using TFileQuery = std::function<int(const QString& path, int mode)>;
void SetFileQueryHook(TFileQuery query);
// The real query.
int QueryFile(const QString& path, int mode);

// The millisecond tick counter the waits are measured with; tests replace it to make it wrap.
using TTickSource = std::function<std::uint32_t()>;
void SetTickSource(TTickSource source);
std::uint32_t GetTickCount32();

// Elapsed milliseconds from `start` to `now` on the 32-bit tick counter; when it wrapped, one
// less than the modular difference.
std::uint32_t TickDiff(std::uint32_t now, std::uint32_t start);

// Runs one query on a worker and waits at most timeoutMs. The answer of the mode, or
// kFileQueryNoAnswer when the worker did not answer in time; such a worker finishes on its own
// and its answer is dropped.
int RunFileCheckThread(const QString& path, std::uint32_t timeoutMs, int mode);

// The packed date of a file, or -1 (time-out, missing, not a file, or dated 2044 or later).
int FileAgeTimed(const QString& path, std::uint32_t timeoutMs);
// Whether the path is an existing file, whatever its date.
bool FileExistsTimed(const QString& path, std::uint32_t timeoutMs);
bool DirectoryExistsTimed(const QString& path, std::uint32_t timeoutMs);

// True when `first` is at least 15 packed units (30 seconds within a minute) newer than
// `second`, or when `second` is missing and `first` has a date.
bool IsFileNewer(const QString& first, const QString& second);
