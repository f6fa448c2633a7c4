#include "common/FileQuery.h"

#include "platform/rtl/FileUtils.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

std::mutex g_hookMutex;
TFileQuery g_queryHook;
TTickSource g_tickSource;

TFileQuery CurrentQuery()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_queryHook ? g_queryHook : TFileQuery(&QueryFile);
}

// What the caller and its worker share. Held by both through shared pointers, so whichever
// lets go last frees it: an abandoned worker never touches freed memory and nothing is freed
// twice.
struct TFileAgeState
{
    QString Path;
    int Mode = 0;
    TFileQuery Query;
    std::atomic<int> Answer{kFileQueryNoAnswer};
};

void LowerThisThreadPriority()
{
    // One step below normal, as for any background chore; failure just leaves it normal.
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), current + 1);
}

void RunQuery(const std::shared_ptr<TFileAgeState>& state)
{
    LowerThisThreadPriority();
    int answer = kFileQueryNoAnswer;
    try {
        answer = state->Query(state->Path, state->Mode);
    } catch (...) {
        // A query that fails reads as "no such path".
        answer = state->Mode == fqFileDate ? -1 : 0;
    }
    if (state->Mode >= fqFileDate && state->Mode <= fqFolderExists)
        state->Answer.store(answer, std::memory_order_release);
}

} // namespace

// The packed local date-time of the timed queries. Before 1980 the packed form holds nothing
// and gives 0; after 2107 it holds nothing either, yet the date is later than every date from
// 2044 on, which already packs negative, so it reads as -1 like them.
static std::int32_t PackQueryDate(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1980)
        return 0;
    return PackFileDate(year, month, day, hour, minute, second);
}

std::int32_t FileDateOf(const QString& path)
{
    struct stat st {};
    const QByteArray name = path.toLocal8Bit();
    if (name.isEmpty() || stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    std::tm local {};
    const std::time_t t = st.st_mtime;
    if (!localtime_r(&t, &local))
        return -1;
    return PackQueryDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

int QueryFile(const QString& path, int mode)
{
    const QByteArray name = path.toLocal8Bit();
    struct stat st {};
    const bool exists = !name.isEmpty() && stat(name.constData(), &st) == 0;
    switch (mode) {
    case fqFileDate: return FileDateOf(path);
    case fqFileExists: return exists && S_ISREG(st.st_mode) ? 1 : 0;
    case fqFolderExists: return exists && S_ISDIR(st.st_mode) ? 1 : 0;
    default: return kFileQueryNoAnswer;
    }
}

void SetFileQueryHook(TFileQuery query)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_queryHook = std::move(query);
}

void SetTickSource(TTickSource source)
{
    g_tickSource = std::move(source);
}

std::uint32_t GetTickCount32()
{
    if (g_tickSource)
        return g_tickSource();
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t TickDiff(std::uint32_t now, std::uint32_t start)
{
    if (now >= start)
        return now - start;
    return 0xFFFFFFFFu - start + now;
}

int RunFileCheckThread(const QString& path, std::uint32_t timeoutMs, int mode)
{
    const std::uint32_t start = GetTickCount32();
    auto state = std::make_shared<TFileAgeState>();
    // The worker may outlive this call: give it a buffer of its own.
    state->Path = QString(path.constData(), path.size());
    state->Mode = mode;
    state->Query = CurrentQuery();
    const int initial = state->Answer.load();
    std::thread worker(RunQuery, state);

    int last = initial;
    try {
        while (last == initial && TickDiff(GetTickCount32(), start) < timeoutMs) {
            last = state->Answer.load(std::memory_order_acquire);
            if (last != initial)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } catch (...) {
        // Ends the wait; what was read stands.
    }
    if (last == initial) {
        // The worker keeps its own share of the state and ends when the file system answers.
        worker.detach();
        return initial;
    }
    worker.join();
    return last;
}

int FileAgeTimed(const QString& path, std::uint32_t timeoutMs)
{
    const int answer = RunFileCheckThread(path, timeoutMs, fqFileDate);
    return answer < 0 ? -1 : answer;
}

bool FileExistsTimed(const QString& path, std::uint32_t timeoutMs)
{
    // Existence on its own: a file dated before 1980 or after 2043 packs to 0 or a negative
    // date, yet it is there.
    return RunFileCheckThread(path, timeoutMs, fqFileExists) > 0;
}

bool DirectoryExistsTimed(const QString& path, std::uint32_t timeoutMs)
{
    return RunFileCheckThread(path, timeoutMs, fqFolderExists) > 0;
}

bool IsFileNewer(const QString& first, const QString& second)
{
    const int a = FileAgeTimed(first, 3000);
    if (a == -1)
        return false;
    const std::int32_t b = FileDateOf(second);
    if (b == -1)
        return true;
    return b <= a - 15;
}
