#pragma once

#include <QObject>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QAction;
class TStringList;

// Which of the entries from `offset` on (at most 64) are dead, bit i for entry offset + i: an
// empty text, or a file the test does not find. With localOnly, paths on network shares (a
// leading "\\" or "//") count as alive untested and the others are tested without a time
// limit; otherwise each test may take at most timeoutMs, and one that has not answered by
// then counts as dead. `cancel` stops the walk early (the rest counts as alive).
std::uint64_t DeadLinkMask(const QStringList& entries, int offset, bool localOnly, std::uint32_t timeoutMs,
                           const std::atomic<bool>* cancel = nullptr);
// The dead local entries of a whole list, walked in chunks of 64.
QStringList DeadLocalEntries(const QStringList& entries, const std::atomic<bool>* cancel = nullptr);

// Takes the entries named off the list (those it holds); true when one went.
bool RemoveEntries(TStringList& list, const QStringList& entries);

// The dead-link checks of the recent lists. Each runs on a worker of its own over a copy of
// the list taken when it starts, so the user-interface thread may change the list meanwhile;
// the result is applied on the user-interface thread. Destroying the object stops and waits
// for every worker: none outlives the window that owns it.
class TDeadLinkChecks : public QObject
{
public:
    explicit TDeadLinkChecks(QObject* parent = nullptr);
    ~TDeadLinkChecks() override;
    TDeadLinkChecks(const TDeadLinkChecks&) = delete;
    TDeadLinkChecks& operator=(const TDeadLinkChecks&) = delete;

    // Greys out the actions of dead entries (the actions already show the list) and enables
    // deadLinkAction exactly when some tested entry is dead.
    void StartCheck(const TStringList& list, const std::array<QAction*, 16>& actions,
                    QAction* deadLinkAction);
    // Removes the dead local entries from the list (which must outlive this object); then
    // calls done, when given.
    void StartDelete(TStringList& list, std::function<void()> done = {});
    // Finds the dead local entries of the list as it is now and hands them to `found` on the
    // user-interface thread, which decides what becomes of them.
    void StartFind(const TStringList& list, std::function<void(const QStringList& dead)> found);
    // Waits until every worker has ended and its result is applied (for tests).
    void WaitForAll();
    // The longest one test may take in a check.
    std::uint32_t TimeoutMs = 500;

private:
    struct TWorker
    {
        std::thread Thread;
        std::atomic<bool> Done{false};
    };
    void Launch(std::function<std::function<void()>()> work);
    void Reap(bool all);

    std::atomic<bool> m_cancel{false};
    std::vector<std::unique_ptr<TWorker>> m_workers;
};
