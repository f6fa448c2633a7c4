#include "common/FileQuery.h"
#include "platform/rtl/FileUtils.h"

#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utime.h>

namespace {

// Sets a file's last-write time to a local date and time.
void SetLocalMTime(const QString& path, int y, int mo, int d, int h, int mi, int s)
{
    const qint64 t = QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
    utimbuf times{static_cast<time_t>(t), static_cast<time_t>(t)};
    ASSERT_EQ(utime(path.toLocal8Bit().constData(), &times), 0);
}

// A file system that does not answer until the test lets it. Its state is shared with the
// hook, so workers the test abandoned can still finish after the object is gone.
class TSlowFileSystem
{
public:
    TSlowFileSystem()
        : m_state(std::make_shared<TState>())
    {
        SetFileQueryHook([state = m_state](const QString& path, int mode) {
            {
                std::unique_lock<std::mutex> lock(state->Mutex);
                // The ceiling only guards against a test that never lets go.
                state->Cv.wait_for(lock, std::chrono::milliseconds(kvtest::CeilingMs),
                                   [&state] { return state->Released; });
            }
            const int answer = QueryFile(path, mode);
            ++state->Finished;
            return answer;
        });
    }
    ~TSlowFileSystem()
    {
        Release();
        SetFileQueryHook({});
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_state->Mutex);
        m_state->Released = true;
        m_state->Cv.notify_all();
    }
    int Finished() const { return m_state->Finished.load(); }

private:
    struct TState
    {
        std::mutex Mutex;
        std::condition_variable Cv;
        bool Released = false;
        std::atomic<int> Finished{0};
    };
    std::shared_ptr<TState> m_state;
};

// The tick counter the waits are measured with, held by the test: every reading is a further
// 10 ms. From `first` on; it counts its readings. A wait that never ends is ended (the wait ends
// on an exception from its counter) after 100 000 readings, and its test fails.
class TTestTicks
{
public:
    explicit TTestTicks(std::uint32_t first = 1000) : m_state(std::make_shared<TState>())
    {
        m_state->First = first;
        SetTickSource([state = m_state] {
            if (state->Reads > 100000)
                throw std::runtime_error("a wait that does not end");
            const std::uint32_t now = state->First + 10u * static_cast<std::uint32_t>(state->Reads);
            ++state->Reads;
            return now;
        });
    }
    ~TTestTicks() { SetTickSource({}); }
    // Starts counting afresh.
    void Reset() { m_state->Reads = 0; }
    // How far the counter went between its first and its last reading since Reset().
    int Elapsed() const { return m_state->Reads > 0 ? 10 * (m_state->Reads - 1) : 0; }

private:
    struct TState
    {
        std::uint32_t First = 0;
        std::atomic<int> Reads{0};
    };
    std::shared_ptr<TState> m_state;
};

TEST(FileQuery, PackFileDate)
{
    struct Case { int y, mo, d, h, mi, s; std::uint32_t packed; };
    const Case cases[] = {
        {1980, 1, 1, 0, 0, 0, 0x00210000u},
        {1980, 1, 1, 0, 0, 59, 0x0021001Du},   // seconds in 2-second steps
        {2020, 6, 15, 12, 30, 44, (40u << 25) | (6u << 21) | (15u << 16) | (12u << 11) | (30u << 5) | 22u},
        {2043, 12, 31, 23, 59, 58, (63u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
        {2044, 1, 1, 0, 0, 0, (64u << 25) | (1u << 21) | (1u << 16)}, // bit 31: negative
        {2107, 12, 31, 23, 59, 58, (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
        {1979, 12, 31, 23, 59, 59, 0xFFFFFFFFu},  // no packed form: -1
        {2108, 1, 1, 0, 0, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(static_cast<std::uint32_t>(PackFileDate(c.y, c.mo, c.d, c.h, c.mi, c.s)), c.packed);
    }
    EXPECT_LT(PackFileDate(2044, 1, 1, 0, 0, 0), 0);
}

TEST(FileQuery, TickDiff)
{
    struct Case { std::uint32_t now, start, diff; };
    const Case cases[] = {
        {1000, 400, 600},
        {400, 400, 0},
        {5, 0xFFFFFFFBu, 9},      // wrapped: one less than the modular 10
        {0, 0xFFFFFFFFu, 0},
        {0xFFFFFFFFu, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TickDiff(c.now, c.start), c.diff) << c.now << " " << c.start;
}

TEST(FileQuery, AnswersForFilesFoldersAndOddDates)
{
    kvtest::TempDir dir;
    const QString recent = dir.Write(QStringLiteral("recent.txt"), "x");
    SetLocalMTime(recent, 2020, 6, 15, 12, 30, 44);
    const QString old = dir.Write(QStringLiteral("old.txt"), "x");
    SetLocalMTime(old, 1975, 3, 1, 8, 0, 0);
    const QString future = dir.Write(QStringLiteral("future.txt"), "x");
    SetLocalMTime(future, 2050, 1, 1, 8, 0, 0);
    const QString farFuture = dir.Write(QStringLiteral("far-future.txt"), "x");
    SetLocalMTime(farFuture, 2110, 5, 1, 8, 0, 0);
    const QString link = dir.File(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(recent, link));
    const QString missing = dir.File(QStringLiteral("missing.txt"));

    struct Case { QString path; int age; bool fileExists; bool folderExists; };
    const Case cases[] = {
        {recent, PackFileDate(2020, 6, 15, 12, 30, 44), true, false},
        {link, PackFileDate(2020, 6, 15, 12, 30, 44), true, false}, // links are followed
        {missing, -1, false, false},
        {dir.Path(), -1, false, true},
        {QString(), -1, false, false},
        // A file outside the packed range still exists; only its date is out of reach.
        {old, 0, true, false},
        {future, -1, true, false},
        // Past the packed range it is still "2044 or later", never "before 1980".
        {farFuture, -1, true, false},
    };
    // The answers are awaited whatever the load: the limit is the ceiling.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(FileAgeTimed(c.path, kvtest::CeilingMs), c.age);
        EXPECT_EQ(FileExistsTimed(c.path, kvtest::CeilingMs), c.fileExists);
        EXPECT_EQ(DirectoryExistsTimed(c.path, kvtest::CeilingMs), c.folderExists);
    }
    // No such mode: no answer, whenever the wait ends.
    EXPECT_EQ(RunFileCheckThread(recent, 2000, 7), kFileQueryNoAnswer);
}

// The waits run on the test's tick counter: each call gives up when its own limit has passed on
// that counter, not before, however fast or slow the machine is.
TEST(FileQuery, ReturnsAtTheTimeLimitWhenTheFileSystemHangs)
{
    kvtest::TempDir dir;
    const QString file = dir.Write(QStringLiteral("f.txt"), "x");
    TSlowFileSystem slow;
    TTestTicks ticks;
    const struct Case
    {
        const char* what;
        std::function<bool()> call;
        int limit;
    } cases[] = {
        {"a date", [&] { return RunFileCheckThread(file, 200, fqFileDate) == kFileQueryNoAnswer; }, 200},
        {"an age", [&] { return FileAgeTimed(file, 100) == -1; }, 100},
        {"a file", [&] { return !FileExistsTimed(file, 100); }, 100},
        {"a folder", [&] { return !DirectoryExistsTimed(dir.Path(), 100); }, 100},
        {"no time at all", [&] { return RunFileCheckThread(file, 0, fqFileExists) == kFileQueryNoAnswer; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ticks.Reset();
        EXPECT_TRUE(c.call());
        EXPECT_GE(ticks.Elapsed(), c.limit) << "waited its whole limit";
        EXPECT_LE(ticks.Elapsed(), c.limit + 10) << "and no longer";
    }
    // The calls came back although no worker has answered yet.
    EXPECT_EQ(slow.Finished(), 0);
    slow.Release();
}

TEST(FileQuery, AnAnswerJustAfterTheLimitIsDroppedSafely)
{
    // Workers that answer around the moment the caller gives up: each one must be freed once,
    // whichever side lets go last (ThreadSanitizer watches this one).
    kvtest::TempDir dir;
    const QString file = dir.Write(QStringLiteral("f.txt"), "x");
    auto answered = std::make_shared<std::atomic<int>>(0);
    SetFileQueryHook([answered](const QString& path, int mode) {
        std::this_thread::sleep_for(std::chrono::milliseconds(18));
        const int answer = QueryFile(path, mode);
        ++*answered;
        return answer;
    });
    int asked = 0;
    for (int timeout = 0; timeout < 40; timeout += 2, ++asked) {
        const int answer = RunFileCheckThread(file, static_cast<std::uint32_t>(timeout), fqFileExists);
        EXPECT_TRUE(answer == 1 || answer == kFileQueryNoAnswer) << answer;
    }
    // Every worker has answered before the test ends.
    EXPECT_TRUE(kvtest::PollUntil([&] { return answered->load() == asked; }));
    SetFileQueryHook({});
}

TEST(FileQuery, WaitEndsWhenTheTickCounterWraps)
{
    kvtest::TempDir dir;
    const QString file = dir.Write(QStringLiteral("f.txt"), "x");
    // The counter wraps 260 ms into the wait.
    TTestTicks ticks(0xFFFFFF00u);
    {
        TSlowFileSystem slow;
        EXPECT_EQ(RunFileCheckThread(file, 500, fqFileDate), kFileQueryNoAnswer);
        // Past the wrap one millisecond counts less: 510 on the counter are 509 waited.
        EXPECT_GE(ticks.Elapsed(), 510);
        EXPECT_LE(ticks.Elapsed(), 520);
    }
}

TEST(FileQuery, IsFileNewerComparesPackedDates)
{
    // The dates are awaited however long a look takes: the wait's clock stands still.
    SetTickSource([] { return 0u; });
    struct TRestore
    {
        ~TRestore() { SetTickSource({}); }
    } restore;
    kvtest::TempDir dir;
    struct Stamp { int h, mi, s; };
    struct Case { const char* name; Stamp first; Stamp second; bool newer; };
    const Case cases[] = {
        {"30 seconds", {12, 0, 30}, {12, 0, 0}, true},
        {"28 seconds", {12, 0, 28}, {12, 0, 0}, false},
        {"26 seconds across a minute", {12, 1, 24}, {12, 0, 58}, true},
        {"2 seconds across an hour", {13, 0, 0}, {12, 59, 58}, true},
        {"10 minutes", {12, 10, 0}, {12, 0, 0}, true},
        {"older", {12, 0, 0}, {12, 10, 0}, false},
        {"same", {12, 0, 0}, {12, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = dir.Write(QStringLiteral("a"), "a");
        const QString b = dir.Write(QStringLiteral("b"), "b");
        SetLocalMTime(a, 2021, 6, 1, c.first.h, c.first.mi, c.first.s);
        SetLocalMTime(b, 2021, 6, 1, c.second.h, c.second.mi, c.second.s);
        EXPECT_EQ(IsFileNewer(a, b), c.newer);
    }
    const QString a = dir.Write(QStringLiteral("a"), "a");
    EXPECT_TRUE(IsFileNewer(a, dir.File(QStringLiteral("missing"))));
    EXPECT_FALSE(IsFileNewer(dir.File(QStringLiteral("missing")), a));
    EXPECT_FALSE(IsFileNewer(dir.Path(), a)); // a folder has no file date
}

} // namespace
