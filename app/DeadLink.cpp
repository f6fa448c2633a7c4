/*
 * Tests the paths of a file list on worker threads and hands the results back to the thread the
 * checks object lives on. A start call copies the list, Launch runs the test over that copy, and
 * the closure the test returns is queued back to change the actions or the list. The workers share
 * one cancel flag, which the destructor sets before it joins them. Ended workers are otherwise
 * joined at the next launch or by WaitForAll.
 */
#include "app/DeadLink.h"

#include "common/FileQuery.h"
#include "platform/rtl/PathNames.h"
#include "platform/rtl/StringList.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace {

// One entry for each bit of the 64-bit mask.
constexpr int ChunkSize = 64;

// Judged by spelling alone: a share mounted under an ordinary path counts as local.
bool IsNetworkPath(const QString& path)
{
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

QStringList Items(const TStringList& list)
{
    QStringList items;
    for (int i = 0; i < list.Count(); ++i)
        items.append(list[i]);
    return items;
}

} // namespace

// With 100 entries and offset 64, entries 64 to 99 are tested into bits 0 to 35, so a dead entry
// 70 sets bit 6. An offset past the end gives 0.
std::uint64_t DeadLinkMask(const QStringList& entries, int offset, bool localOnly, std::uint32_t timeoutMs,
                           const std::atomic<bool>* cancel)
{
    std::uint64_t mask = 0;
    for (int i = 0; i < ChunkSize && offset + i < entries.size(); ++i) {
        // Looked at between entries only: a file test already running is not interrupted.
        if (cancel != nullptr && cancel->load())
            break;
        const QString& entry = entries[offset + i];
        bool dead = entry.isEmpty();
        if (!dead) {
            if (localOnly)
                dead = !IsNetworkPath(entry) && !QFileInfo(entry).isFile();
            else
                dead = !FileExistsTimed(entry, timeoutMs);
        }
        if (dead)
            mask |= std::uint64_t(1) << i;
    }
    return mask;
}

QStringList DeadLocalEntries(const QStringList& entries, const std::atomic<bool>* cancel)
{
    QStringList dead;
    for (int start = 0; start < entries.size(); start += ChunkSize) {
        // The time limit of 0 goes unused, since localOnly takes the untimed test. 130 entries
        // give starts 0, 64 and 128, the last chunk holding two.
        const std::uint64_t mask = DeadLinkMask(entries, start, true, 0, cancel);
        for (int j = 0; j < ChunkSize && start + j < entries.size(); ++j)
            if (mask & (std::uint64_t(1) << j))
                dead.append(entries[start + j]);
    }
    return dead;
}

TDeadLinkChecks::TDeadLinkChecks(QObject* parent) : QObject(parent) {}

TDeadLinkChecks::~TDeadLinkChecks()
{
    // Set before the join, so that workers skip their remaining entries instead of holding up the
    // destructor.
    m_cancel = true;
    Reap(true);
}

void TDeadLinkChecks::Launch(std::function<std::function<void()>()> work)
{
    Reap(false);
    auto worker = std::make_unique<TWorker>();
    // The worker record lives on the heap, so this pointer stays valid when the vector grows; Reap
    // frees it only after the join.
    TWorker* w = worker.get();
    QPointer<TDeadLinkChecks> self(this);
    w->Thread = std::thread([this, w, self, work = std::move(work)] {
        std::function<void()> apply = work();
        // The result goes to the user-interface thread; a window on its way out drops it.
        if (!m_cancel.load())
            QMetaObject::invokeMethod(
                this,
                [self, apply = std::move(apply)] {
                    if (self)
                        apply();
                },
                Qt::QueuedConnection);
        // Set last, so a join prompted by this flag has next to nothing to wait for.
        w->Done = true;
    });
    m_workers.push_back(std::move(worker));
}

void TDeadLinkChecks::Reap(bool all)
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (all || (*it)->Done.load()) {
            (*it)->Thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void TDeadLinkChecks::WaitForAll()
{
    Reap(true);
    // The join comes first: by then each result is in the event queue, and this delivers those
    // addressed to this object.
    QCoreApplication::sendPostedEvents(this);
}

void TDeadLinkChecks::StartCheck(const TStringList& list, const std::array<QAction*, 16>& actions,
                                 QAction* deadLinkAction)
{
    const QStringList entries = Items(list);
    std::array<QPointer<QAction>, 16> targets;
    for (size_t i = 0; i < actions.size(); ++i)
        targets[i] = actions[i];
    QPointer<QAction> deadLink(deadLinkAction);
    const std::uint32_t timeout = TimeoutMs;
    Launch([this, entries, targets, deadLink, timeout]() -> std::function<void()> {
        // Entries 16 to 63 have no action to grey out, but a dead one among them still enables
        // deadLinkAction.
        const std::uint64_t mask = DeadLinkMask(entries, 0, false, timeout, &m_cancel);
        return [entries, targets, deadLink, mask] {
            for (int i = 0; i < int(targets.size()) && i < entries.size(); ++i)
                if (targets[size_t(i)])
                    targets[size_t(i)]->setEnabled((mask & (std::uint64_t(1) << i)) == 0);
            if (deadLink)
                deadLink->setEnabled(mask != 0);
        };
    });
}

void TDeadLinkChecks::StartDelete(TStringList& list, std::function<void()> done)
{
    // The list is touched only when the result is applied, not by the worker.
    StartFind(list, [&list, done = std::move(done)](const QStringList& dead) {
        RemoveEntries(list, dead);
        if (done)
            done();
    });
}

void TDeadLinkChecks::StartFind(const TStringList& list, std::function<void(const QStringList& dead)> found)
{
    const QStringList entries = Items(list);
    Launch([this, entries, found = std::move(found)]() -> std::function<void()> {
        const QStringList dead = DeadLocalEntries(entries, &m_cancel);
        return [dead, found] {
            if (found)
                found(dead);
        };
    });
}

bool RemoveEntries(TStringList& list, const QStringList& entries)
{
    // Only the entries named go; entries added meanwhile stay.
    bool removed = false;
    for (const QString& entry : entries) {
        // Looked up afresh each time, because a deletion shifts the entries behind it. Each name
        // removes at most one entry.
        const int at = IndexOfPath(list, entry);
        if (at >= 0) {
            list.Delete(at);
            removed = true;
        }
    }
    return removed;
}
