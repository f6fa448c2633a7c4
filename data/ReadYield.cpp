/*
 * Lets a long read call a registered callback at intervals. SetReadYield stores the callbacks, the
 * interval and the calling thread; TReadUnderWay objects count nested reads, and yields happen
 * only while one is open. ReadProgress yields between steps on that thread, while RunYielding
 * moves a long step to a worker and yields as it waits.
 */
#include "data/ReadYield.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

std::function<void()> g_yield;
std::function<void()> g_ended;
int g_intervalMs = 40;
std::thread::id g_owner;
int g_depth = 0;
bool g_yielding = false;
QElapsedTimer g_sinceYield;

// g_yielding stops a callback that itself reaches ReadProgress or RunYielding from yielding again
// inside the first yield.
bool MayYield()
{
    return g_yield && g_depth > 0 && !g_yielding && std::this_thread::get_id() == g_owner;
}

void Yield()
{
    g_yielding = true;
    try {
        g_yield();
    } catch (...) {
        // A yield serves the window; whatever went wrong there is no fault of the read.
    }
    g_yielding = false;
    // Timed from the yield's end, so a callback slower than the interval does not make the next
    // ReadProgress yield at once.
    g_sinceYield.start();
}

} // namespace

TReadUnderWay::TReadUnderWay()
{
    if (g_depth++ == 0)
        g_sinceYield.start();
}

TReadUnderWay::~TReadUnderWay()
{
    // Nested reads end silently: with depth 2, the inner destructor leaves 1 and g_ended waits for
    // the outer one.
    if (--g_depth == 0 && g_ended && std::this_thread::get_id() == g_owner)
        g_ended();
}

bool ReadUnderWay()
{
    return g_depth > 0;
}

void ReadProgress()
{
    if (MayYield() && g_sinceYield.elapsed() >= g_intervalMs)
        Yield();
}

void SetReadYield(std::function<void()> yield, int intervalMs, std::function<void()> ended)
{
    g_yield = std::move(yield);
    g_ended = std::move(ended);
    g_intervalMs = std::max(0, intervalMs);
    g_owner = std::this_thread::get_id();
}

void RunYielding(const std::function<void()>& work)
{
    if (!MayYield()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            // ReadProgress called in here does nothing, since the worker is not g_owner.
            work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        changed.notify_all();
    });
    // At least 1 ms, or an interval of 0 would make the wait below spin.
    const auto step = std::chrono::milliseconds(std::max(1, g_intervalMs));
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, step, [&] { return done; }))
                break;
        }
        Yield();
    }
    // The join comes first: it ends the worker's use of these locals and makes its write to error
    // visible here.
    worker.join();
    if (error)
        std::rethrow_exception(error);
}
